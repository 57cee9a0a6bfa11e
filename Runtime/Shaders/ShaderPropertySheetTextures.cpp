// Texture properties of a property sheet: the 28-byte entry and its three
// auxiliary vectors, the property name followed by "_ST" (tiling scale and
// offset), "_TexelSize" (1/width, 1/height, width, height) and "_HDR"
// (decode values of HDR-encoded textures). The entry keeps the vectors'
// indices counted from the start of the vector section, which stay valid
// because vectors are only ever appended to their section.
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Shaders/TexturePropertySource.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Positions of the auxiliary indices among the entry's seven 4-byte words: four words come first
// (id, dimension, accepted dimension, default name), then these three.
enum AuxiliaryWord
{
    kScaleOffsetWord = 4,
    kTexelSizeWord = 5,
    kHDRWord = 6,
};

// Indexed by word - kScaleOffsetWord, so the order must match the enum above.
const char* const kAuxiliarySuffix[3] = {"_ST", "_TexelSize", "_HDR"};

const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);
// Equals what GetShaderTextureHDRDecodeValues yields for a usage mode without a case of its own.
// The two should change together.
const Vector4f kDefaultHDRDecode(1.0f, 0.01f, 0.0f, 0.0f);

// Accepts any dimension and has no auxiliary vectors yet: -1 makes the first write look them up by
// name.
const ShaderTextureEntry kFreshTextureEntry = {0, 0, kTexDimMatchAll, FastPropertyName(), -1, -1, -1};

// Returns a reference into the entry, and so into the sheet's value buffer. It must not be held
// across a call that can add a property, because that may move the buffer.
int32_t& EntryWord(ShaderTextureEntry& entry, int word)
{
    switch (word)
    {
    case kScaleOffsetWord:
        return entry.scaleOffsetIndex;
    case kTexelSizeWord:
        return entry.texelSizeIndex;
    default:
        return entry.hdrIndex;
    }
}

// The name of a dimension code; a code outside the table is written as its
// number into the buffer instead of being read past the six names.
const char* DimensionName(int dimension, char (&buffer)[16])
{
    // The position in the table is the dimension code, so 4 reads "cubemap". The caller owns the
    // buffer because the returned pointer may refer to it; the longest int, 11 characters with its
    // sign, fits in 16.
    static const char* const kNames[6] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    if (dimension < 0 || dimension > 5)
    {
        std::snprintf(buffer, sizeof(buffer), "%d", dimension);
        return buffer;
    }
    return kNames[dimension];
}

// Stores first and checks afterwards: a mismatch is reported but the texture stays assigned. A
// cubemap (4) given to a property that accepts 2D (2) logs an error, and the entry still holds the
// cubemap's id and dimension.
void StoreCheckedTexture(GfxTextureId& outId, int32_t& outDimension, int32_t acceptedDimension, GfxTextureId textureId,
                         int dimension, FastPropertyName name)
{
    outId = textureId;
    outDimension = dimension;
    // Id 0 with dimension 0 means clearing the property, which is no mismatch whatever dimension
    // was declared.
    if (textureId == 0 && dimension == 0)
        return;
    if (acceptedDimension != kTexDimMatchAll && acceptedDimension != dimension)
    {
        char given[16];
        char declared[16];
        LogFormat(kLogModeError, 0, "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                  DimensionName(dimension, given), DimensionName(acceptedDimension, declared), name.GetName());
    }
}

// The text of `name` followed by `suffix`, in a stack buffer when it fits.
class SuffixedName
{
public:
    SuffixedName(FastPropertyName name, const char* suffix)
    {
        const char* base = name.GetName();
        const size_t baseLength = std::strlen(base);
        const size_t suffixLength = std::strlen(suffix);
        // Counts the terminator. "_MainTex" with "_TexelSize" needs 8 + 10 + 1 = 19 bytes and
        // stays in the buffer; a base name of 118 characters would need 129 and goes to the heap.
        const size_t size = baseLength + suffixLength + 1;
        m_Text = size <= sizeof(m_Buffer) ? m_Buffer : static_cast<char*>(QUARN_MALLOC(kMemTempAlloc, size));
        std::memcpy(m_Text, base, baseLength);
        // The extra byte copies the suffix's terminator, which ends the joined text.
        std::memcpy(m_Text + baseLength, suffix, suffixLength + 1);
    }
    ~SuffixedName()
    {
        if (m_Text != m_Buffer)
            QUARN_FREE(kMemTempAlloc, m_Text);
    }
    // m_Text may point into the object's own buffer or own a heap block, so a memberwise copy
    // would refer to the other object's buffer or free the block twice.
    SuffixedName(const SuffixedName&) = delete;
    SuffixedName& operator=(const SuffixedName&) = delete;

    const char* Get() const { return m_Text; }

private:
    char m_Buffer[128];
    char* m_Text;
};
}

void SetTexturePropertyChecked(ShaderTextureEntry& entry, GfxTextureId textureId, int dimension, FastPropertyName name)
{
    StoreCheckedTexture(entry.textureId, entry.dimension, entry.acceptedDimension, textureId, dimension, name);
}

void SetTexturePropertyChecked(BuiltinTextureSlot& slot, GfxTextureId textureId, int dimension, FastPropertyName name)
{
    StoreCheckedTexture(slot.textureId, slot.dimension, slot.acceptedDimension, textureId, dimension, name);
}

// Fills four decode values from the usage mode and colour space. The nonzero-space factors are the
// gamma ones raised to 2.2: 2^2.2 = 4.594794 and 5^2.2 = 34.493244. For example, mode 2 gives (5,
// 1, 0, 0) in space 0 and (34.493244, 2.2, 0, 0) otherwise.
void GetShaderTextureHDRDecodeValues(int32_t usageMode, int32_t colorSpace, float outValues[4])
{
    float x = 1.0f, y = 0.01f, z = 0.0f;
    switch (usageMode)
    {
    case 1:
    case 7:
        x = colorSpace == 0 ? 2.0f : 4.594794f;
        break;
    case 2:
    case 5:
        x = colorSpace == 0 ? 5.0f : 34.493244f;
        y = colorSpace == 0 ? 1.0f : 2.2f;
        break;
    // This mode does not depend on the colour space and is the one case that sets z.
    case 4:
        x = 2.0f;
        z = -1.0f;
        break;
    default:
        break;
    }
    outValues[0] = x;
    outValues[1] = y;
    outValues[2] = z;
    outValues[3] = 0.0f;
}

// --- Default textures ---

namespace
{
const int kDefaultTextureDimensionCount = 7;

// Entry i has dimension i and id 0 until SetDefaultTextureForDimension supplies a texture. The
// table is shared by the whole program and has no locking here.
ShaderTextureEntry s_DefaultTextureEntries[kDefaultTextureDimensionCount] = {
    {0, 0, kTexDimMatchAll, FastPropertyName(), -1, -1, -1}, {0, 1, kTexDimMatchAll, FastPropertyName(), -1, -1, -1},
    {0, 2, kTexDimMatchAll, FastPropertyName(), -1, -1, -1}, {0, 3, kTexDimMatchAll, FastPropertyName(), -1, -1, -1},
    {0, 4, kTexDimMatchAll, FastPropertyName(), -1, -1, -1}, {0, 5, kTexDimMatchAll, FastPropertyName(), -1, -1, -1},
    {0, 6, kTexDimMatchAll, FastPropertyName(), -1, -1, -1},
};
}

void SetDefaultTextureForDimension(int dimension, GfxTextureId textureId)
{
    // A dimension outside the table is ignored, whereas the getters below fall back to entry 0.
    if (dimension >= 0 && dimension < kDefaultTextureDimensionCount)
        s_DefaultTextureEntries[dimension].textureId = textureId;
}

GfxTextureId GetDefaultTextureIdForDimension(int dimension)
{
    return GetDefaultTextureEntryForDimension(dimension).textureId;
}

// Returns a reference to the shared entry, so a default texture set later shows through it.
const ShaderTextureEntry& GetDefaultTextureEntryForDimension(int dimension)
{
    if (dimension < 0 || dimension >= kDefaultTextureDimensionCount)
        dimension = 0;
    return s_DefaultTextureEntries[dimension];
}

// --- Entries and auxiliary vectors ---

int ShaderPropertySheet::AddFreshTextureEntry(FastPropertyName name)
{
    int offset;
    // AddProperty reports failure with a negative result. On success this method returns the byte
    // offset of the value, not the property index.
    if (AddProperty(name, kShaderPropTexture, sizeof(ShaderTextureEntry), 0, 0, &offset) < 0)
        return -1;
    std::memcpy(ValueAt(offset), &kFreshTextureEntry, sizeof(ShaderTextureEntry));
    return offset;
}

int ShaderPropertySheet::AddTexture(FastPropertyName name, const ShaderTexturePropertyDesc* desc)
{
    // Creates the entry, applies the optional description, then gives each auxiliary vector its
    // default. A vector that cannot be added keeps index -1 in the entry, and the texture itself
    // remains.
    const int offset = AddFreshTextureEntry(name);
    if (offset < 0)
        return -1;
    if (desc != nullptr)
    {
        // This pointer is used only before the auxiliary writes, which can move the value buffer.
        ShaderTextureEntry* entry = TextureEntryAt(offset);
        entry->textureId = 0;
        entry->dimension = 0;
        entry->acceptedDimension = desc->dimension;
        entry->defaultName = desc->defaultTextureName != nullptr
                                 ? GetPropertyNameRegistry().Resolve(desc->defaultTextureName)
                                 : FastPropertyName();
    }
    // The fresh entry holds -1 for each index, so these calls find or create the vectors by name.
    // A vector such as "_MainTex_ST" that was set before the texture is therefore reused and
    // overwritten with the default.
    WriteAuxiliaryVector(offset, kScaleOffsetWord, name, kDefaultScaleOffset);
    WriteAuxiliaryVector(offset, kTexelSizeWord, name, kDefaultTexelSize);
    WriteAuxiliaryVector(offset, kHDRWord, name, kDefaultHDRDecode);
    return offset;
}

int ShaderPropertySheet::FindOrAddTexture(FastPropertyName name)
{
    const int offset = FindValueOffset(name, kShaderPropTexture);
    if (offset >= 0)
    {
        // The entry may lie in a borrowed block, and callers write through the result, so the
        // sheet takes its own storage first. Returning an offset rather than a pointer keeps the
        // result usable after that move.
        MakeStorageOwned();
        return offset;
    }
    return AddTexture(name, nullptr);
}

// Returns the vector's index counted from the start of the vector section, or -1 when it cannot be
// added. With the section starting at property 2, a vector found at property 5 yields 3; adding
// another float later shifts both numbers by one and leaves 3 correct.
int ShaderPropertySheet::FindOrAddAuxiliaryVector(FastPropertyName name, int word)
{
    const SuffixedName text(name, kAuxiliarySuffix[word - kScaleOffsetWord]);
    const FastPropertyName vectorName = GetPropertyNameRegistry().Resolve(text.Get());
    const int index = FindPropertyIndex(vectorName, kShaderPropVector);
    if (index >= 0)
    {
        // The vector may have been created by an ordinary set, so it gets the auxiliary mark now
        // that a texture refers to it.
        m_Descriptors[index] |= kPropertyAuxiliaryMark;
        return index - m_Begin[kShaderPropVector];
    }
    int offset;
    const int added = AddProperty(vectorName, kShaderPropVector, sizeof(Vector4f), 0, kPropertyAuxiliaryMark, &offset);
    if (added < 0)
        return -1;
    // The caller writes the value.
    return added - m_Begin[kShaderPropVector];
}

void ShaderPropertySheet::WriteAuxiliaryVector(int entryOffset, int word, FastPropertyName name, const Vector4f& value)
{
    // The index kept in the entry avoids building and resolving the suffixed name on later writes.
    int index = EntryWord(*TextureEntryAt(entryOffset), word);
    const int vectorCount = m_Begin[kShaderPropVector + 1] - m_Begin[kShaderPropVector];
    // An index from an entry that was set from elsewhere may not fit this
    // sheet: find the vector again by name then.
    if (index < 0 || index >= vectorCount)
    {
        index = FindOrAddAuxiliaryVector(name, word);
        // Without room for the vector its value is dropped, and the entry's index is left as it
        // was.
        if (index < 0)
            return;
        // Adding may have moved the value buffer: find the entry again.
        EntryWord(*TextureEntryAt(entryOffset), word) = index;
    }
    // The section start is read here, after any addition, and turns the section index back into a
    // property index. The value is copied as is, with no colour conversion.
    const uint32_t descriptor = m_Descriptors[m_Begin[kShaderPropVector] + index];
    std::memcpy(ValueAt(GetOffset(descriptor)), &value, sizeof(value));
}

void ShaderPropertySheet::WriteScaleOffset(int entryOffset, FastPropertyName name, float sx, float sy, float ox,
                                           float oy)
{
    const float kEpsilon = 0.000001f;
    // Snaps near-default values to exact ones, but as pairs: (1.0000005, 1) becomes (1, 1), while
    // (1.0000005, 2) is stored unchanged. The offset pair is treated the same way around 0.
    if (std::fabs(sx - 1.0f) <= kEpsilon && std::fabs(sy - 1.0f) <= kEpsilon)
        sx = sy = 1.0f;
    if (std::fabs(ox) <= kEpsilon && std::fabs(oy) <= kEpsilon)
        ox = oy = 0.0f;
    WriteAuxiliaryVector(entryOffset, kScaleOffsetWord, name, Vector4f(sx, sy, ox, oy));
}

void ShaderPropertySheet::ApplyTextureObject(int entryOffset, FastPropertyName name,
                                             const TexturePropertySource* texture, bool useStoredId)
{
    // Clearing keeps the accepted dimension, the default name and the scale and offset, so a
    // texture set later has the same declaration and tiling.
    if (texture == nullptr)
    {
        ShaderTextureEntry* entry = TextureEntryAt(entryOffset);
        entry->textureId = 0;
        entry->dimension = 0;
        WriteAuxiliaryVector(entryOffset, kTexelSizeWord, name, kDefaultTexelSize);
        WriteAuxiliaryVector(entryOffset, kHDRWord, name, kDefaultHDRDecode);
        return;
    }

    // The flag selects the id and the size together: stored id with device size, or active id with
    // data size. The dimension and texel size come from the same calls either way.
    const GfxTextureId id = useStoredId ? texture->GetTextureID() : texture->GetActiveTextureID();
    // The entry is looked up anew for this call and not kept, since the auxiliary writes below may
    // move the buffer.
    SetTexturePropertyChecked(*TextureEntryAt(entryOffset), id, texture->GetDimension(), name);

    const int width = useStoredId ? texture->GetDeviceWidth() : texture->GetDataWidth();
    const int height = useStoredId ? texture->GetDeviceHeight() : texture->GetDataHeight();
    WriteAuxiliaryVector(entryOffset, kTexelSizeWord, name,
                         Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), static_cast<float>(width),
                                  static_cast<float>(height)));

    // The texture's own colour space counts only when the active space is 1; otherwise the gamma
    // values are used. A texture of usage mode 1 stored with space 1 gets 4.594794 in linear space
    // and 2 in gamma space.
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? texture->GetStoredColorSpace() : 0;
    Vector4f hdr;
    GetShaderTextureHDRDecodeValues(texture->GetUsageMode(), colorSpace, hdr.GetPtr());
    WriteAuxiliaryVector(entryOffset, kHDRWord, name, hdr);
}

// --- Setters ---

void ShaderPropertySheet::SetTexture(FastPropertyName name, const TexturePropertySource* texture)
{
    const int offset = FindOrAddTexture(name);
    if (offset >= 0)
        ApplyTextureObject(offset, name, texture, true);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(FastPropertyName name, const TexturePropertySource* texture,
                                                    const float scale[2], const float offset[2])
{
    const int entryOffset = FindOrAddTexture(name);
    if (entryOffset < 0)
        return;
    // The texture goes first, then the tiling. ApplyTextureObject does not touch the scale and
    // offset, so the order affects which vectors are created first but not their values.
    ApplyTextureObject(entryOffset, name, texture, true);
    WriteScaleOffset(entryOffset, name, scale[0], scale[1], offset[0], offset[1]);
}

void ShaderPropertySheet::SetActiveTextureWithScaleOffset(FastPropertyName name, const TexturePropertySource* texture,
                                                          const float scale[2], const float offset[2])
{
    const int entryOffset = FindOrAddTexture(name);
    if (entryOffset < 0)
        return;
    // Passing false uses the active texture id and data size, the one difference from
    // SetTextureWithScaleOffset.
    ApplyTextureObject(entryOffset, name, texture, false);
    WriteScaleOffset(entryOffset, name, scale[0], scale[1], offset[0], offset[1]);
}

void ShaderPropertySheet::SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2])
{
    // An absent texture is added with id 0 and default vectors, so tiling may be set before any
    // texture.
    const int entryOffset = FindOrAddTexture(name);
    if (entryOffset >= 0)
        WriteScaleOffset(entryOffset, name, scale[0], scale[1], offset[0], offset[1]);
}

void ShaderPropertySheet::SetTextureId(FastPropertyName name, GfxTextureId textureId, int dimension)
{
    // Avoids FindOrAddTexture on purpose of layout: a new property gets its entry alone, with
    // indices of -1, and existing auxiliary vectors keep their values.
    int offset = FindValueOffset(name, kShaderPropTexture);
    if (offset >= 0)
        MakeStorageOwned();
    else
        offset = AddFreshTextureEntry(name);
    if (offset >= 0)
        SetTexturePropertyChecked(*TextureEntryAt(offset), textureId, dimension, name);
}

void ShaderPropertySheet::SetTextureFromIdAndSize(FastPropertyName name, GfxTextureId textureId, int width, int height,
                                                  float texelWidth, float texelHeight)
{
    const int offset = FindOrAddTexture(name);
    if (offset < 0)
        return;
    // A nonzero id is taken as a 2D texture and checked against the declared dimension; id 0
    // clears the entry and resets the texel size, ignoring the sizes passed in.
    if (textureId != 0)
    {
        SetTexturePropertyChecked(*TextureEntryAt(offset), textureId, kTexDim2D, name);
        WriteAuxiliaryVector(offset, kTexelSizeWord, name,
                             Vector4f(texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height)));
    }
    else
    {
        ShaderTextureEntry* entry = TextureEntryAt(offset);
        entry->textureId = 0;
        entry->dimension = 0;
        WriteAuxiliaryVector(offset, kTexelSizeWord, name, kDefaultTexelSize);
    }
    // No usage mode is known for a bare id, so the decode values return to the default in both
    // cases.
    WriteAuxiliaryVector(offset, kHDRWord, name, kDefaultHDRDecode);
}

void ShaderPropertySheet::SetTextureBinding(FastPropertyName name, const TextureBindingDesc* binding)
{
    const int offset = FindOrAddTexture(name);
    if (offset < 0)
        return;
    // A null binding and one with id 0 are treated alike: both clear the texture and reset the
    // texel size and decode vectors, leaving the tiling alone.
    if (binding != nullptr && binding->textureId != 0)
    {
        SetTexturePropertyChecked(*TextureEntryAt(offset), static_cast<GfxTextureId>(binding->textureId),
                                  binding->dimension, name);
        WriteAuxiliaryVector(offset, kTexelSizeWord, name, Vector4f(binding->texelSize));
        WriteAuxiliaryVector(offset, kHDRWord, name, Vector4f(binding->hdrDecode));
        return;
    }
    ShaderTextureEntry* entry = TextureEntryAt(offset);
    entry->textureId = 0;
    entry->dimension = 0;
    WriteAuxiliaryVector(offset, kTexelSizeWord, name, kDefaultTexelSize);
    WriteAuxiliaryVector(offset, kHDRWord, name, kDefaultHDRDecode);
}

void ShaderPropertySheet::SetTextureEntry(FastPropertyName name, const ShaderTextureEntry& entry)
{
    const ShaderTextureEntry copy = entry;  // `entry` may point into this sheet
    // The whole entry is replaced, including the accepted dimension, without a dimension check.
    // Its vector indices come along unchanged, which is why WriteAuxiliaryVector tests their range
    // before using them.
    const int offset = FindOrAddTexture(name);
    if (offset >= 0)
        std::memcpy(ValueAt(offset), &copy, sizeof(copy));
}

void ShaderPropertySheet::CopyTextureFrom(const ShaderPropertySheet& source, FastPropertyName name)
{
    const ShaderTextureEntry* found = source.GetTextureEntryAt(source.FindValueOffset(name, kShaderPropTexture));
    if (found == nullptr)
        return;
    // Taken by value because adding to this sheet can move the buffer that found points into when
    // source is this same sheet.
    const ShaderTextureEntry sourceEntry = *found;
    const int offset = FindOrAddTexture(name);
    if (offset < 0)
        return;
    ShaderTextureEntry* entry = TextureEntryAt(offset);
    entry->textureId = sourceEntry.textureId;
    entry->dimension = sourceEntry.dimension;
    entry->acceptedDimension = sourceEntry.acceptedDimension;
    entry->defaultName = sourceEntry.defaultName;
    // The source's indices count within its own vector section and mean nothing here. With -1, the
    // next auxiliary write looks the vector up by name in this sheet.
    entry->scaleOffsetIndex = -1;
    entry->texelSizeIndex = -1;
    entry->hdrIndex = -1;
    // CopyVectorFrom expects a property index, so the section start is added: a section starting
    // at 2 and a stored index of 1 give property 3.
    const int sourceVectors = source.m_Begin[kShaderPropVector];
    for (int32_t word : {sourceEntry.scaleOffsetIndex, sourceEntry.texelSizeIndex, sourceEntry.hdrIndex})
    {
        // An index of -1 means the source entry has no such vector, so whatever this sheet holds
        // under that name stays.
        if (word != -1)
            CopyVectorFrom(source, sourceVectors + word);
    }
}
