/*
 * Turns a pass's 27 state values into device state objects, binds them, and keeps the pass's stage
 * programs and hashes. Each value is resolved as a literal or through the material and global
 * sheets, clamped, and written into four descriptions from which the device makes its objects.
 * CollectReferencedProperties must run after the values change, because the dynamic flag it sets
 * decides whether BindStates uses the sets cached by EnsureStateObjects or builds new ones. The
 * stage programs are reference counted, and their failed keyword masks are gathered in one list
 * behind its own lock.
 */
#include "Runtime/Shaders/PassState.h"

#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <climits>
#include <cstring>

namespace Tintwork
{
namespace
{
const uint32_t kStateHashSeed = 0x9747B28Cu;
// Lists up to this length are hashed from a stack array of 496 * 4 = 1984 bytes; longer ones need
// a temporary heap array.
const int kStateKeyStackValues = 496;

// The order CollectReferencedProperties visits the values in.
const int kReferenceVisitOrder[kPassStateValueCount] = {0,  1,  2,  3,  6,  7,  4,  5,  8,  9,  10, 11, 12, 13,
                                                        14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};

float LookUpFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global, FastPropertyName name)
{
    // The lookup demands both outputs, but only the first float is wanted here. The pointer is
    // dereferenced unchecked, so this relies on the lookup yielding a readable value for unknown
    // names too.
    int count = 0;
    uint64_t source = 0;
    return *FindShaderFloat(material, global, name, &count, &source);
}

float EvaluateValue(const StateValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    // Handle -1 marks a literal, so neither sheet is touched and both may be null for a pass made
    // of literals.
    if (value.propertyHandle == -1)
        return value.value;
    return LookUpFloat(material, global, FastPropertyName(value.propertyHandle));
}

// Truncated towards zero; NaN gives 0, values beyond int32 its limits.
int32_t ToInteger(float value)
{
    // NaN is the only value that differs from itself. It has to be caught first because it would
    // fail both range tests below and reach the cast, which is undefined for it.
    if (!(value == value))
        return 0;
    // The float literal rounds up to 2147483648, one past INT32_MAX, so the comparison must
    // include equality to keep that value away from the cast.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)value;
}

// Clamped as a float, then truncated; NaN gives the low end (0 for every
// range here).
int32_t Clamped(float value, int32_t low, int32_t high)
{
    // Written as a negated comparison so that NaN, which fails every ordering, lands here as well.
    // With low 0, both -3 and -0.5 give 0.
    if (!(value >= (float)low))
        return low;
    // Testing before the cast keeps huge inputs such as 1e30 from overflowing the integer. With
    // high 10, 12.7 gives 10, while 4.9 passes through and truncates to 4.
    if (value > (float)high)
        return high;
    return (int32_t)value;
}

// Decides from the stored values alone, without reading a sheet. A group with any property
// reference counts as changed even if that property currently holds the default, so the answer
// does not vary with the material.
bool IsGroupAtDefault(const StateValue* group)
{
    // Compare, pass, fail, depth-fail. These must match the start values the constructor gives the
    // three groups, or an untouched pass would enable stencil.
    const float defaults[4] = {8.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        if (group[i].propertyHandle != -1 || group[i].value != defaults[i])
            return false;
    }
    return true;
}

struct StencilFace
{
    uint8_t compare, pass, fail, depthFail;
};

// False (nothing written) when the group is at its default.
bool ReadStencilGroup(const StateValue* group, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                      StencilFace& out)
{
    if (IsGroupAtDefault(group))
        return false;
    // Here 8 is the upper end of the compare range, while the three operations stop at 7. A group
    // of 12, 9, -1, 7 becomes 8, 7, 0, 7.
    out.compare = (uint8_t)Clamped(EvaluateValue(group[0], material, global), 0, 8);
    out.pass = (uint8_t)Clamped(EvaluateValue(group[1], material, global), 0, 7);
    out.fail = (uint8_t)Clamped(EvaluateValue(group[2], material, global), 0, 7);
    out.depthFail = (uint8_t)Clamped(EvaluateValue(group[3], material, global), 0, 7);
    return true;
}

// A linear search, which also keeps the lists in first-seen order; ComputeStateKey depends on the
// order of the shader's list.
bool ContainsName(const dynamic_array<FastPropertyName>& list, FastPropertyName name)
{
    for (FastPropertyName listed : list)
    {
        if (listed == name)
            return true;
    }
    return false;
}

bool ContainsMask(const dynamic_array<ShaderKeywordMask>& masks, const ShaderKeywordMask& mask)
{
    for (const ShaderKeywordMask& listed : masks)
    {
        if (listed == mask)
            return true;
    }
    return false;
}
}  // namespace

PassState::PassState()
    : m_Sets(kMemShader), m_Programs{}, m_ReferencedProperties(kMemShader), m_FailedMasks(kMemShader),
      m_UnusableProgram(false), m_DynamicState(false)
{
    for (StateValue& value : values)
        value = StateValue{0.0f, -1};
    // The loop has just zeroed everything, so these non-zero start values have to come after it.
    values[kStateStencilReadMask].value = 255.0f;
    values[kStateStencilWriteMask].value = 255.0f;
    values[kStateStencilBoth].value = 8.0f;
    values[kStateStencilFront].value = 8.0f;
    values[kStateStencilBack].value = 8.0f;
    stencilRef = StateValue{0.0f, -1};
}

PassState::~PassState()
{
    // Drops the reference SetStageProgram took for each filled slot.
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

// Walks the values in the fixed visit order and rebuilds the pass's own list from scratch, while
// the shader's list is shared between calls and only grows. The stencil reference is not visited:
// BindStates evaluates it at each bind, so it needs no place in the key.
void PassState::CollectReferencedProperties(const ShaderPropertySheet* shaderDefaults,
                                            dynamic_array<FastPropertyName>& shaderStateProperties)
{
    m_ReferencedProperties.clear();
    m_DynamicState = false;
    for (int index : kReferenceVisitOrder)
    {
        const FastPropertyName name(values[index].propertyHandle);
        // Literals carry handle -1 and drop out here. Built-in names are skipped too, so they
        // neither enter a list nor make the state dynamic.
        if (!name.IsValid() || name.IsBuiltin())
            continue;
        if (!ContainsName(m_ReferencedProperties, name))
            m_ReferencedProperties.push_back(name);
        if (!ContainsName(shaderStateProperties, name))
            shaderStateProperties.push_back(name);
        // Looked up as a float on purpose: a property declared only as a vector still makes the
        // state dynamic. Without a defaults sheet, every reference that gets this far does.
        if (shaderDefaults == nullptr || shaderDefaults->FindPropertyIndex(name, kShaderPropFloat) < 0)
            m_DynamicState = true;
    }
}

void PassState::BuildDescriptions(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                  PassStateDescriptions& out) const
{
    // Resolves one value against the two sheets. Each use below picks its own conversion, so that
    // clamping happens while the value is still a float.
    auto value = [&](int index) { return EvaluateValue(values[index], material, global); };

    out.blend = GfxBlendStateDesc{};
    out.blend.srcBlend = (uint8_t)Clamped(value(kStateBlendSrc), 0, 10);
    out.blend.dstBlend = (uint8_t)Clamped(value(kStateBlendDst), 0, 10);
    out.blend.srcBlendAlpha = (uint8_t)Clamped(value(kStateBlendSrcAlpha), 0, 10);
    out.blend.dstBlendAlpha = (uint8_t)Clamped(value(kStateBlendDstAlpha), 0, 10);
    out.blend.blendOp = (uint8_t)Clamped(value(kStateBlendOp), 0, 35);
    out.blend.blendOpAlpha = (uint8_t)Clamped(value(kStateBlendOpAlpha), 0, 35);
    out.blend.renderTargetWriteMask = (uint32_t)Clamped(value(kStateColorMask), 0, 15);
    // Switches are truncated before the test, so 0.5 is off and -1 is on.
    out.blend.alphaToMask = ToInteger(value(kStateAlphaToMask)) != 0 ? 1 : 0;

    out.depth = GfxDepthStateDesc{};
    out.depth.depthWrite = ToInteger(value(kStateZWrite)) != 0 ? 1 : 0;
    out.depth.depthFunc = (uint8_t)Clamped(value(kStateZTest), 0, 8);

    out.raster = GfxRasterStateDesc{};
    out.raster.cullMode = Clamped(value(kStateCull), 0, 2);
    out.raster.depthBias = ToInteger(value(kStateDepthBias));
    // The one value that is neither clamped nor truncated.
    out.raster.slopeScaledDepthBias = value(kStateSlopeDepthBias);

    out.stencil = GfxStencilStateDesc{};
    // Masks wrap instead of clamping: 511 keeps 255, but 256 becomes 0.
    out.stencil.readMask = (uint8_t)(ToInteger(value(kStateStencilReadMask)) & 0xFF);
    out.stencil.writeMask = (uint8_t)(ToInteger(value(kStateStencilWriteMask)) & 0xFF);
    // A face whose group stays at its default is not written below, so its compare function has to
    // be set here; the value 8 matches the group default.
    out.stencil.stencilFuncFront = 8;
    out.stencil.stencilFuncBack = 8;

    const StateValue* both = &values[kStateStencilBoth];
    const StateValue* front = &values[kStateStencilFront];
    const StateValue* back = &values[kStateStencilBack];
    const StateValue* frontGroup = front;
    const StateValue* backGroup = back;
    // A changed shared group replaces the group of each face that is not culled; a culled face
    // keeps its own. With the shared group at its default, both faces use their own groups.
    if (!IsGroupAtDefault(both))
    {
        // Uses the clamped cull mode, so the choice agrees with the raster description even for
        // out-of-range input, and the default branch can only mean 2.
        switch (out.raster.cullMode)
        {
        case 0:
            frontGroup = both;
            backGroup = both;
            break;
        case 1:
            frontGroup = front;
            backGroup = both;
            break;
        default:
            frontGroup = both;
            backGroup = back;
            break;
        }
    }
    // Reused for both faces. It is read only after ReadStencilGroup returns true, which means all
    // four fields were written.
    StencilFace face;
    if (ReadStencilGroup(frontGroup, material, global, face))
    {
        out.stencil.stencilFuncFront = face.compare;
        out.stencil.stencilPassOpFront = face.pass;
        out.stencil.stencilFailOpFront = face.fail;
        out.stencil.stencilZFailOpFront = face.depthFail;
        out.stencil.stencilEnable = 1;
    }
    // Either face alone is enough to enable stencil; the other then keeps compare 8 and zero
    // operations.
    if (ReadStencilGroup(backGroup, material, global, face))
    {
        out.stencil.stencilFuncBack = face.compare;
        out.stencil.stencilPassOpBack = face.pass;
        out.stencil.stencilFailOpBack = face.fail;
        out.stencil.stencilZFailOpBack = face.depthFail;
        out.stencil.stencilEnable = 1;
    }
}

void PassState::BuildStateObjects(GfxDevice& device, const ShaderPropertySheet* material,
                                  const ShaderPropertySheet* global, StateObjectSet& out) const
{
    PassStateDescriptions descriptions;
    BuildDescriptions(material, global, descriptions);
    out.blend = device.MakeBlendStateObject(descriptions.blend);
    out.depth = device.MakeDepthStateObject(descriptions.depth);
    out.raster = device.MakeRasterStateObject(descriptions.raster);
    out.stencil = device.MakeStencilStateObject(descriptions.stencil);
}

// Searches the sets by key alone. The sheets are read only when the key is new, so the caller must
// pass a key that reflects the values in them.
bool PassState::EnsureStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    for (const StateObjectSet& set : m_Sets)
    {
        if (set.key == key)
            return false;
    }
    StateObjectSet set = {};
    BuildStateObjects(GetGfxDevice(), material, global, set);
    set.key = key;
    // Appending may move the array, so references from GetStateObjectSet must not be held across
    // this call.
    m_Sets.push_back(set);
    return true;
}

void PassState::BindStates(GfxDevice& device, const ShaderPassContext& context, const ShaderPropertySheet* material,
                           int32_t key)
{
    const ShaderPropertySheet* global = &context.properties;
    StateObjectSet fresh = {};
    const StateObjectSet* set = nullptr;
    // The cached sets of a dynamic state are ignored even when the key matches, since the key does
    // not vouch for its values.
    if (!m_DynamicState)
    {
        for (const StateObjectSet& cached : m_Sets)
        {
            if (cached.key == key)
            {
                set = &cached;
                break;
            }
        }
        // An unknown key falls back to the first set, whose values may differ from this
        // material's.
        if (set == nullptr && !m_Sets.empty())
            set = &m_Sets[0];
    }
    // Reached for a dynamic state or a pass without any set. The result lives in a local for this
    // bind and is not added to the cache.
    if (set == nullptr)
    {
        BuildStateObjects(device, material, global, fresh);
        fresh.key = key;
        set = &fresh;
    }

    device.BindBlendState(set->blend);
    device.BindDepthState(set->depth);
    device.BindRasterState(set->raster);
    // Evaluated at each bind and passed beside the stencil object, so materials that differ only
    // in the reference can share one set.
    const int reference = ToInteger(EvaluateValue(stencilRef, material, global));
    if (context.bindStencilState != 0)
        device.BindStencilState(set->stencil, reference);
    else
        device.SetExtraStencilRefBits(reference);
}

// ---------------------------------------------------------------------------
// Stage programs

void PassState::SetStageProgram(int stage, Program* program)
{
    if (program == nullptr || stage < 0 || stage >= kProgramKindCount)
        return;
    // The slot keeps whatever program it held before; only the flag records the rejected one.
    if (!program->IsUsable())
    {
        m_UnusableProgram = true;
        return;
    }
    {
        ScopedWriteLock lock(m_FailedLock);
        program->CopyFailedMasks(m_FailedMasks);
    }
    // The new reference is taken before the old one is released, so setting the program already in
    // the slot cannot destroy it.
    program->AddRef();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    program->UpdateShadowVariantsFlag();
}

Program* PassState::GetStageProgram(int stage) const
{
    return stage >= 0 && stage < kProgramKindCount ? m_Programs[stage] : nullptr;
}

void PassState::RemoveFailedVariants()
{
    // Works on a copy, so the lock is not held while the programs change their variants.
    dynamic_array<ShaderKeywordMask> failed(kMemShader);
    CopyFailedMasks(failed);
    bool anyFailed = false;
    for (Program* program : m_Programs)
    {
        if (program != nullptr && program->HasFailedVariant(failed))
            anyFailed = true;
    }
    // Leaves every program untouched unless at least one of them really holds a failed variant.
    if (!anyFailed)
        return;
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        // Applied to all stages, not just the one that failed, so that no stage keeps a variant
        // for keywords another stage has lost.
        program->RemoveVariants(failed);
        if (!program->IsUsable())
            m_UnusableProgram = true;
    }
}

// Adds to the caller's list without clearing it and skips masks already there, so lists from
// several sources can be merged.
void PassState::CopyFailedMasks(dynamic_array<ShaderKeywordMask>& out) const
{
    ScopedReadLock lock(m_FailedLock);
    for (const ShaderKeywordMask& mask : m_FailedMasks)
    {
        if (!ContainsMask(out, mask))
            out.push_back(mask);
    }
}

// ---------------------------------------------------------------------------
// Keys

uint32_t ComputeStateKey(const dynamic_array<FastPropertyName>& stateProperties, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* global)
{
    const size_t count = stateProperties.size();
    if (count == 0)
        return 0;
    uint32_t stackWords[kStateKeyStackValues];
    dynamic_array<uint32_t> heapWords(kMemTempAlloc);
    uint32_t* words = stackWords;
    // For example, 600 properties need 2400 bytes and take the heap path.
    if (count > (size_t)kStateKeyStackValues)
    {
        heapWords.resize_uninitialized(count);
        // A size that does not match means the allocation failed. The result is then 0, the same
        // key an empty list gives.
        if (heapWords.size() != count)
            return 0;
        words = heapWords.data();
    }
    for (size_t i = 0; i < count; ++i)
    {
        const float value = LookUpFloat(material, global, stateProperties[i]);
        // Copies the bits rather than the number, so 0.0 and -0.0 produce different keys although
        // they compare equal.
        std::memcpy(&words[i], &value, sizeof(uint32_t));
    }
    return MurmurHash2A(words, count * sizeof(uint32_t), kStateHashSeed);
}

uint32_t ComputePassParameterHash(const PassState& pass, const ShaderKeywordMask& requested,
                                  const ShaderPropertySheet* material, const ShaderPassContext& context)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The address stands for the pass, so the hash is meaningful only while the pass is alive and
    // within one run.
    const uint64_t identity = (uint64_t)(uintptr_t)&pass;
    buffer.resize_uninitialized(sizeof(identity) + sizeof(requested.words));
    if (buffer.size() != sizeof(identity) + sizeof(requested.words))
        return 0;
    std::memcpy(buffer.data(), &identity, sizeof(identity));
    // Follows the 8 identity bytes, which makes a fixed 24-byte head before the variable part.
    std::memcpy(buffer.data() + sizeof(identity), requested.words, sizeof(requested.words));

    const SheetPropertyLookup lookup(material, &context.properties);
    for (int stage = 0; stage < kProgramKindCount; ++stage)
    {
        Program* program = pass.GetStageProgram(stage);
        if (program == nullptr)
            continue;
        ShaderKeywordMask used;
        int32_t status = kSubProgramFine;
        SubProgram* subProgram = program->GetMatchingSubProgram(requested, used, status);
        // A stage whose variant is missing or cannot run adds no bytes; the remaining stages are
        // still hashed.
        if (subProgram == nullptr || status != kSubProgramFine)
            continue;
        bool needsPerDrawTextures = false;
        // Appends to the buffer, so the stage order is part of the hash. The per-draw texture flag
        // is required by the call and not used here.
        WritePreparedValues(subProgram->GetParameters(), lookup, buffer, nullptr, needsPerDrawTextures);
    }
    return MurmurHash2A(buffer.data(), buffer.size(), kStateHashSeed);
}
}  // namespace Tintwork
