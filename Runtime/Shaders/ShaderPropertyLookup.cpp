/*
 * Finds the value behind a shader property name. The free functions try the device's built-in
 * tables for built-in names, then two property sheets in order, and end in a default, so they
 * always produce a value plus a source word telling where it came from. SheetPropertyLookup offers
 * this chain to the device with the material sheet ahead of the global one. SheetEntriesLookup
 * reads a single sheet without defaults and reports missing names, which is what the per-object
 * writer registered at the end relies on. SetShaderTimeValues fills the built-in vectors for time
 * and colour space that these look-ups then return.
 */
#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TexturePropertySource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Look-ups return the addresses of these defaults, so they need static storage and must never
// change.
const float kZeroFloat = 0.0f;
const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const ComputeBufferID kNoBuffer = 0;

// The device's built-in values, or null without a device.
const BuiltinShaderParamValues* DeviceBuiltins()
{
    // Callers treat null like an unknown built-in and use their default, so look-ups also work
    // before a device exists.
    return HasGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
}

// The index of `name` in one section of a sheet, or -1.
inline int FindInSection(const ShaderPropertySheet* sheet, FastPropertyName name, ShaderPropertyType type)
{
    if (sheet == nullptr)
        return -1;
    const FastPropertyName* names = sheet->GetNames();
    // A linear scan of the names between the section's bounds. The result is an index into the
    // whole name and descriptor arrays; callers subtract the section's begin when they need the
    // position within the section. The type has to match too, because the same name in another
    // section is not seen.
    for (int i = sheet->GetSectionBegin(type), end = sheet->GetSectionEnd(type); i < end; ++i)
    {
        if (names[i] == name)
            return i;
    }
    return -1;
}

// Scans the two sheets in order; answers the value's address and count.
const void* FindInSheets(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name,
                         ShaderPropertyType type, int* outCount, uint64_t* outSource)
{
    // The position in this array doubles as the source: 0 and 1 are cast to ShaderPropertySource
    // below, so the order sets both the priority and what is reported.
    const ShaderPropertySheet* sheets[2] = {first, second};
    for (int s = 0; s < 2; ++s)
    {
        const int index = FindInSection(sheets[s], name, type);
        if (index < 0)
            continue;
        const uint32_t descriptor = sheets[s]->GetDescriptors()[index];
        const int count = ShaderPropertySheet::GetArrayCount(descriptor);
        // A descriptor count of 0 marks a property that is not an array and is reported as one
        // element; a count of 4 stays 4.
        if (outCount != nullptr)
            *outCount = count == 0 ? 1 : count;
        *outSource = MakePropertySourceWord(static_cast<ShaderPropertySource>(s),
                                      static_cast<uint32_t>(index - sheets[s]->GetSectionBegin(type)));
        return sheets[s]->GetValueData() + ShaderPropertySheet::GetOffset(descriptor);
    }
    // Neither output has been written when nothing is found, so the caller has to fill them
    // through Fallback.
    return nullptr;
}

// Completes a look-up that found nothing: one element, index 0, and a source that keeps an invalid
// name (unnamed) apart from a valid name without a value (default). Buffers have no count and pass
// null for it.
template<class T>
const T* Fallback(const T* value, ShaderPropertySource source, int* outCount, uint64_t* outSource)
{
    if (outCount != nullptr)
        *outCount = 1;
    *outSource = MakePropertySourceWord(source, 0);
    return value;
}

// The device texture a built-in texture handle stands for, when it holds a
// texture of a matching dimension.
const BuiltinTextureSlot* MatchingBuiltinTexture(FastPropertyName name, int requestedDimension)
{
    const BuiltinShaderParamValues* builtins = DeviceBuiltins();
    // Callers check IsBuiltin first; the index means nothing for other names.
    const int index = name.BuiltinIndex();
    if (builtins == nullptr || index >= kShaderTexCount)
        return nullptr;
    const BuiltinTextureSlot& slot = builtins->GetTextures()[index];
    // An empty slot or another dimension counts as no match, so the caller can go on searching. A
    // request for kTexDimMatchAll accepts whatever the slot holds.
    if (slot.textureId == 0 || (requestedDimension != kTexDimMatchAll && requestedDimension != slot.dimension))
        return nullptr;
    return &slot;
}

// `name` is the built-in that supplied the texture, which can be an entry's default name and not
// the name that was asked for.
FoundShaderTexture FoundBuiltin(const BuiltinTextureSlot& slot, FastPropertyName name, uint64_t* outSource)
{
    *outSource = MakePropertySourceWord(kPropertySourceBuiltin, static_cast<uint32_t>(name.BuiltinIndex()));
    return FoundShaderTexture{slot.textureId, slot.dimension};
}
}

// An invalid name and a built-in one are settled before the sheets are looked at, so a sheet entry
// can never override a built-in float. A built-in without a device or outside the vector table
// gives zero.
const float* FindShaderFloat(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name,
                             int* outCount, uint64_t* outSource)
{
    if (!name.IsValid())
        return Fallback(&kZeroFloat, kPropertySourceUnnamed, outCount, outSource);
    if (name.IsBuiltin())
    {
        const BuiltinShaderParamValues* builtins = DeviceBuiltins();
        const int index = name.BuiltinIndex();
        if (builtins == nullptr || index >= kShaderVecCount)
            return Fallback(&kZeroFloat, kPropertySourceDefault, outCount, outSource);
        if (outCount != nullptr)
            *outCount = 1;
        *outSource = MakePropertySourceWord(kPropertySourceBuiltin, static_cast<uint32_t>(index));
        // There is no separate table of built-in floats: the value is the x component of the
        // vector with that index, which is why the range check uses kShaderVecCount.
        return &builtins->GetVectors()[index].x;
    }
    if (const void* value = FindInSheets(first, second, name, kShaderPropFloat, outCount, outSource))
        return static_cast<const float*>(value);
    return Fallback(&kZeroFloat, kPropertySourceDefault, outCount, outSource);
}

const Vector4f* FindShaderVector(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                 FastPropertyName name, int* outCount, uint64_t* outSource)
{
    if (!name.IsValid())
        return Fallback(&kZeroVector, kPropertySourceUnnamed, outCount, outSource);
    if (name.IsBuiltin())
    {
        const BuiltinShaderParamValues* builtins = DeviceBuiltins();
        const int index = name.BuiltinIndex();
        if (builtins == nullptr || index >= kShaderVecCount)
            return Fallback(&kZeroVector, kPropertySourceDefault, outCount, outSource);
        // Some built-ins may span several table entries, so the count comes from the index and the
        // returned address is that of the first element.
        if (outCount != nullptr)
            *outCount = GetBuiltinVectorCount(index);
        *outSource = MakePropertySourceWord(kPropertySourceBuiltin, static_cast<uint32_t>(index));
        return &builtins->GetVectors()[index];
    }
    if (const void* value = FindInSheets(first, second, name, kShaderPropVector, outCount, outSource))
        return static_cast<const Vector4f*>(value);
    return Fallback(&kZeroVector, kPropertySourceDefault, outCount, outSource);
}

// Follows the same steps as the vector look-up, but the default is the identity matrix, so a
// transform that was never set leaves positions unchanged where zeros would collapse them.
const Matrix4x4f* FindShaderMatrix(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                   FastPropertyName name, int* outCount, uint64_t* outSource)
{
    if (!name.IsValid())
        return Fallback(&Matrix4x4f::identity, kPropertySourceUnnamed, outCount, outSource);
    if (name.IsBuiltin())
    {
        const BuiltinShaderParamValues* builtins = DeviceBuiltins();
        const int index = name.BuiltinIndex();
        if (builtins == nullptr || index >= kShaderMatCount)
            return Fallback(&Matrix4x4f::identity, kPropertySourceDefault, outCount, outSource);
        if (outCount != nullptr)
            *outCount = GetBuiltinMatrixCount(index);
        *outSource = MakePropertySourceWord(kPropertySourceBuiltin, static_cast<uint32_t>(index));
        return &builtins->GetMatrices()[index];
    }
    if (const void* value = FindInSheets(first, second, name, kShaderPropMatrix, outCount, outSource))
        return static_cast<const Matrix4x4f*>(value);
    return Fallback(&Matrix4x4f::identity, kPropertySourceDefault, outCount, outSource);
}

// Differs from the value look-ups in two ways: built-in names get no special path, and an entry
// holding 0 counts as unset.
const ComputeBufferID* FindShaderBuffer(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                        FastPropertyName name, uint64_t* outSource)
{
    if (!name.IsValid())
        return Fallback(&kNoBuffer, kPropertySourceUnnamed, nullptr, outSource);
    const ShaderPropertySheet* sheets[2] = {first, second};
    for (int s = 0; s < 2; ++s)
    {
        const int index = FindInSection(sheets[s], name, kShaderPropBuffer);
        if (index < 0)
            continue;
        const ComputeBufferID* value = reinterpret_cast<const ComputeBufferID*>(
            sheets[s]->GetValueData() + ShaderPropertySheet::GetOffset(sheets[s]->GetDescriptors()[index]));
        // An empty entry must not hide the next sheet. With 0 in the first sheet and 7 in the
        // second, the result is 7 with the second sheet as its source.
        if (*value == 0)
            continue;
        *outSource = MakePropertySourceWord(static_cast<ShaderPropertySource>(s),
                                      static_cast<uint32_t>(index - sheets[s]->GetSectionBegin(kShaderPropBuffer)));
        return value;
    }
    return Fallback(&kNoBuffer, kPropertySourceDefault, nullptr, outSource);
}

// A built-in name is tried first but, unlike for floats, vectors and matrices, falls through to
// the sheets when the device has no matching texture. The last resort is the default texture for
// the requested dimension.
FoundShaderTexture FindShaderTexture(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                     FastPropertyName name, int requestedDimension, uint64_t* outSource)
{
    if (name.IsBuiltin())
    {
        if (const BuiltinTextureSlot* slot = MatchingBuiltinTexture(name, requestedDimension))
            return FoundBuiltin(*slot, name, outSource);
    }
    const ShaderPropertySheet* sheets[2] = {first, second};
    for (int s = 0; s < 2; ++s)
    {
        const int index = FindInSection(sheets[s], name, kShaderPropTexture);
        if (index < 0)
            continue;
        // For textures the source word carries the byte offset of the entry, while the other kinds
        // carry the index within the section. Code that reads the source word has to tell the two
        // apart.
        const int offset = ShaderPropertySheet::GetOffset(sheets[s]->GetDescriptors()[index]);
        const ShaderTextureEntry& entry =
            *reinterpret_cast<const ShaderTextureEntry*>(sheets[s]->GetValueData() + offset);
        // A set texture of the wrong dimension is passed over just like an empty one.
        if (entry.textureId != 0 && (requestedDimension == kTexDimMatchAll || requestedDimension == entry.dimension))
        {
            *outSource = MakePropertySourceWord(static_cast<ShaderPropertySource>(s), static_cast<uint32_t>(offset));
            return FoundShaderTexture{entry.textureId, entry.dimension};
        }
        // The entry's own default is tried before the next sheet. A first-sheet entry without a
        // texture but with a matching built-in default therefore ends the search, even if the
        // second sheet has a texture.
        if (entry.defaultName.IsBuiltin())
        {
            if (const BuiltinTextureSlot* slot = MatchingBuiltinTexture(entry.defaultName, requestedDimension))
                return FoundBuiltin(*slot, entry.defaultName, outSource);
        }
    }
    // Chosen by the requested dimension, as no entry that matched is left to take one from.
    const ShaderTextureEntry& fallback = GetDefaultTextureEntryForDimension(requestedDimension);
    *outSource = MakePropertySourceWord(kPropertySourceDefault, 0);
    return FoundShaderTexture{fallback.textureId, fallback.dimension};
}

void ResolveTextureBinding(const FoundShaderTexture& texture, int unit, int sampler, GfxTextureBinding* outBinding)
{
    outBinding->unit = unit;
    outBinding->flags = static_cast<uint32_t>(sampler);
    // An ID of 0 is swapped for the default texture of the same dimension. The sampler travels in
    // the flags field.
    outBinding->textureId =
        texture.textureId != 0 ? texture.textureId : GetDefaultTextureIdForDimension(texture.dimension);
}

void MakeTexturePropertyDefault(const ShaderTexturePropertyDesc& desc, ShaderTextureEntry* outEntry)
{
    // With ID 0 the entry counts as unset, so FindShaderTexture goes on to the default name
    // resolved below. The declared dimension is kept only as the accepted one until a texture is
    // assigned.
    outEntry->textureId = 0;
    outEntry->dimension = 0;
    outEntry->acceptedDimension = desc.dimension;
    outEntry->defaultName = desc.defaultTextureName != nullptr
                                ? GetPropertyNameRegistry().Resolve(desc.defaultTextureName)
                                : FastPropertyName();
}

// A negative time asks for the time since the level was loaded, or 0 without a time manager; any
// other value is used as given. Nothing is written without a device.
void SetShaderTimeValues(float time)
{
    if (!HasGfxDevice())
        return;
    const TimeManager* timeManager = GetTimeManagerPtr();
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    if (timeManager != nullptr)
    {
        if (time < 0.0f)
            time = static_cast<float>(timeManager->GetTimeSinceLevelLoad());
        deltaTime = timeManager->GetDeltaTime();
        smoothDeltaTime = timeManager->GetSmoothDeltaTime();
    }
    else if (time < 0.0f)
    {
        time = 0.0f;
    }
    // The lower bound keeps the reciprocals below finite: a paused frame with a delta of 0 gives
    // 0.005 and 1 / 0.005 = 200. The upper bound limits one long frame to 0.2, with a reciprocal
    // of 5.
    const float dt = std::clamp(deltaTime, 0.005f, 0.2f);
    const float sdt = std::clamp(smoothDeltaTime, 0.005f, 0.2f);
    const float t = time;
    const float pi = 3.1415927f;

    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // For t = 20 this gives 1, 20, 40 and 60.
    values.SetVectorParam(kShaderVecTime, Vector4f(t / 20.0f, t, t * 2.0f, t * 3.0f));
    // Sine and cosine use the same four rates, from t / 8 up to t, so matching components belong
    // to the same angle.
    values.SetVectorParam(kShaderVecSinTime,
                          Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    values.SetVectorParam(kShaderVecCosTime,
                          Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // Wraps multiples of t into the range from 0 up to pi, so they stay small however long the
    // level runs. For t = 4 the first component is about 0.858.
    values.SetVectorParam(kShaderVecPiTime, Vector4f(std::fmod(t, pi), std::fmod(t * 2.0f, pi),
                                                     std::fmod(t * 3.0f, pi), std::fmod(t * 4.0f, pi)));
    values.SetVectorParam(kShaderVecQuarnDeltaTime, Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));

    // The colour space is read on every call, so after a switch the constants are right from the
    // next call on. Both branches must set the same four vectors, or one would keep its value from
    // the other space.
    if (GetActiveColorSpace() == 1)
    {
        const float b = 0.039999984f;
        values.SetVectorParam(kShaderVecQuarnColorSpaceGrey, Vector4f(0.21404114f, 0.21404114f, 0.21404114f, 0.5f));
        values.SetVectorParam(kShaderVecQuarnColorSpaceDouble, Vector4f(4.594794f, 4.594794f, 4.594794f, 2.0f));
        // The last component is the rest up to one, here about 0.96; in the other branch it is
        // about 0.779.
        values.SetVectorParam(kShaderVecQuarnColorSpaceDielectricSpec, Vector4f(b, b, b, 1.0f - b));
        values.SetVectorParam(kShaderVecQuarnColorSpaceLuminance,
                              Vector4f(0.039681915f, 0.45802179f, 0.0060965396f, 1.0f));
    }
    else
    {
        const float b = 0.2209163f;
        values.SetVectorParam(kShaderVecQuarnColorSpaceGrey, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
        values.SetVectorParam(kShaderVecQuarnColorSpaceDouble, Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
        values.SetVectorParam(kShaderVecQuarnColorSpaceDielectricSpec, Vector4f(b, b, b, 1.0f - b));
        // The last component also tells the branches apart: 0 here, 1 above.
        values.SetVectorParam(kShaderVecQuarnColorSpaceLuminance, Vector4f(0.22f, 0.707f, 0.071f, 0.0f));
    }
}

// --- The device's look-up interface ---

const float* SheetPropertyLookup::FindFloat(int32_t nameID, int32_t& outCount, uint64_t& outSource) const
{
    // The material sheet goes first, so its value hides a global one of the same name.
    return FindShaderFloat(m_Material, m_Global, FastPropertyName(nameID), &outCount, &outSource);
}

const float* SheetPropertyLookup::FindVector(int32_t nameID, int32_t& outCount, uint64_t& outSource) const
{
    // FindShaderVector ends in a table, a sheet or the zero vector and never in null, so the
    // result can be dereferenced without a check. FindMatrix relies on the same rule with the
    // identity matrix.
    return FindShaderVector(m_Material, m_Global, FastPropertyName(nameID), &outCount, &outSource)->GetPtr();
}

const float* SheetPropertyLookup::FindMatrix(int32_t nameID, int32_t& outCount, uint64_t& outSource) const
{
    return FindShaderMatrix(m_Material, m_Global, FastPropertyName(nameID), &outCount, &outSource)->GetPtr();
}

bool SheetPropertyLookup::FindTexture(int32_t nameID, int32_t dimension, int32_t unit, int32_t sampler,
                                      GfxTextureBinding& outBinding, uint64_t& outSource) const
{
    const FoundShaderTexture found = FindShaderTexture(m_Material, m_Global, FastPropertyName(nameID), dimension,
                                                       &outSource);
    ResolveTextureBinding(found, unit, sampler, &outBinding);
    // Always true, because the search ends in a default texture at worst.
    return true;
}

bool SheetPropertyLookup::FindBuffer(int32_t nameID, uint32_t& outValue, uint64_t& outSource) const
{
    // A buffer found nowhere is reported as 0 and still counts as found, so callers recognise it
    // by its value or source, not by the result.
    outValue = *FindShaderBuffer(m_Material, m_Global, FastPropertyName(nameID), &outSource);
    return true;
}

namespace
{
// A value the sheet holds in a section, with its element count.
const float* FindSheetEntry(const ShaderPropertySheet& sheet, int32_t nameID, ShaderPropertyType type,
                            int32_t& outCount, uint64_t& outSource)
{
    // Looks at this one sheet only: built-in names get no special treatment and there is no
    // default. Null leaves both outputs untouched, so they may be read only after a hit.
    const int index = FindInSection(&sheet, FastPropertyName(nameID), type);
    if (index < 0)
        return nullptr;
    const uint32_t descriptor = sheet.GetDescriptors()[index];
    const int count = ShaderPropertySheet::GetArrayCount(descriptor);
    outCount = count == 0 ? 1 : count;
    // Always reported as the material source, whichever sheet the caller passed in.
    outSource = MakePropertySourceWord(kPropertySourceMaterial, static_cast<uint32_t>(index - sheet.GetSectionBegin(type)));
    return reinterpret_cast<const float*>(sheet.GetValueData() + ShaderPropertySheet::GetOffset(descriptor));
}
}

const float* SheetEntriesLookup::FindFloat(int32_t nameID, int32_t& outCount, uint64_t& outSource) const
{
    return FindSheetEntry(m_Sheet, nameID, kShaderPropFloat, outCount, outSource);
}

const float* SheetEntriesLookup::FindVector(int32_t nameID, int32_t& outCount, uint64_t& outSource) const
{
    return FindSheetEntry(m_Sheet, nameID, kShaderPropVector, outCount, outSource);
}

const float* SheetEntriesLookup::FindMatrix(int32_t nameID, int32_t& outCount, uint64_t& outSource) const
{
    return FindSheetEntry(m_Sheet, nameID, kShaderPropMatrix, outCount, outSource);
}

bool SheetEntriesLookup::FindTexture(int32_t nameID, int32_t dimension, int32_t unit, int32_t sampler,
                                     GfxTextureBinding& outBinding, uint64_t& outSource) const
{
    const int offset = m_Sheet.FindValueOffset(FastPropertyName(nameID), kShaderPropTexture);
    // A missing name shows up here as a null entry; the offset itself is not tested.
    const ShaderTextureEntry* entry = m_Sheet.GetTextureEntryAt(offset);
    if (entry == nullptr)
        return false;
    // The byte offset again, matching what FindShaderTexture stores for textures.
    outSource = MakePropertySourceWord(kPropertySourceMaterial, static_cast<uint32_t>(offset));
    // The stored entry is bound whatever dimension was asked for, and its default name is not
    // tried. An ID of 0 becomes the default texture for the entry's own dimension.
    ResolveTextureBinding(FoundShaderTexture{entry->textureId, entry->dimension}, unit, sampler, &outBinding);
    return true;
}

bool SheetEntriesLookup::FindBuffer(int32_t nameID, uint32_t& outValue, uint64_t& outSource) const
{
    const ShaderPropertySheet& sheet = m_Sheet;
    const int index = FindInSection(&sheet, FastPropertyName(nameID), kShaderPropBuffer);
    if (index < 0)
        return false;
    // Copies the raw handle out of the sheet's byte storage. Unlike FindShaderBuffer, a stored 0
    // is returned as a hit, so an override can clear a buffer.
    std::memcpy(&outValue, sheet.GetValueData() + ShaderPropertySheet::GetOffset(sheet.GetDescriptors()[index]),
                sizeof(outValue));
    outSource = MakePropertySourceWord(kPropertySourceMaterial,
                                       static_cast<uint32_t>(index - sheet.GetSectionBegin(kShaderPropBuffer)));
    return true;
}

namespace
{
// Per-object property overrides as the devices upload them: the sheet's own
// entries only; a sheet without properties writes nothing.
bool WriteSheetValues(const GpuProgramParameters& params, const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& out)
{
    // False tells the caller that nothing was appended to `out`.
    if (sheet.GetPropertyCount() == 0)
        return false;
    // SheetEntriesLookup and not SheetPropertyLookup: with the latter, parameters the object does
    // not override would be found as global or default values.
    const SheetEntriesLookup entries(sheet);
    WriteValuesFromSheet(params, entries, out);
    return true;
}

// The writer is passed as a function pointer, so the device code can use it without depending on
// the sheet look-ups in this layer.
void InstallSheetValueWriter(void*)
{
    SetSheetValueWriter(&WriteSheetValues);
}

void UninstallSheetValueWriter(void*)
{
    // Clears the pointer at cleanup, so the hook does not stay set between shutdown and the next
    // start.
    SetSheetValueWriter(nullptr);
}

// The variable exists only so that its initializer runs the registration while statics are set up;
// its value is never read.
[[maybe_unused]] const int s_SheetValueWriterRegistered =
    RegisterRuntimeInitCleanupStatic(0, &InstallSheetValueWriter, &UninstallSheetValueWriter, 0, nullptr);
}  // namespace
