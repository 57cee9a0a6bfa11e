#pragma once

// ShaderPropertySheet: the typed list of shader property values a draw
// binds: a material's current values, a shader's defaults, the global
// shader properties of the pass context, per-draw values.
//
// Per property it stores the FastPropertyName handle, a 32-bit descriptor
// and the value bytes, grouped in sections by type (float, vector, matrix,
// texture, and a fifth section nothing fills) in three flat arrays, so that
// a lookup is a short linear scan, a copy is three block copies, a sheet can
// be hashed for state caching and flattened into one block for the render
// thread. Section t holds the properties with b[t] <= index < b[t+1]; a
// name occurs at most once per section.
//
// Descriptor: bits 0-19 the value's byte offset, 20-29 the array element
// count (0 = a plain property), bit 30 the colour mark, bit 31 the auxiliary
// mark of the vectors derived from a texture property. A value's offset
// never changes once given (values are appended), so callers may keep
// offsets; an index shifts when a property is added to an earlier section,
// but an index counted from its section's start does not.
//
// Colours are entered in gamma space. A colour-marked value is stored
// linearised while the active colour space is linear (converted on every
// set, whether or not that call marks it) and converted back by
// GetFloatAt and GetVectorAt.
//
// A sheet is filled by one thread and then shared read-only (by reference
// count, or copied in flat form); no operation locks.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstddef>
#include <cstdint>

class TexturePropertySource;
struct BuiltinTextureSlot;

enum ShaderPropertyType : int32_t
{
    kShaderPropFloat = 0,     // 4 bytes
    kShaderPropVector = 1,    // 16 bytes
    kShaderPropMatrix = 2,    // 64 bytes, column-major
    kShaderPropTexture = 3,   // a 28-byte ShaderTextureEntry
    kShaderPropBuffer = 4,    // filled by nothing
    kShaderPropTypeCount = 5,
};

enum PropertySetFlags : uint32_t
{
    kPropertySetNone = 0,
    // Mark the property as a colour (an existing mark is never removed).
    kPropertySetColor = 1,
    // The caller knows the property is absent: append without looking.
    kPropertySetKnownAbsent = 2,
};

enum ShaderPropertyDescriptorBits : uint32_t
{
    kPropertyOffsetMask = 0x000FFFFFu,
    kPropertyArrayCountShift = 20,
    kPropertyArrayCountMask = 0x3FFu,
    kPropertyColorMark = 0x40000000u,
    kPropertyAuxiliaryMark = 0x80000000u,
    // Offsets must fit 20 bits: no value starts at or beyond this.
    kPropertyValueLimit = 0x00100000u,
};
// The most elements an array property holds.
constexpr int kMaxPropertyArraySize = 1023;

// The value of a texture property: seven 32-bit words.
struct ShaderTextureEntry
{
    GfxTextureId textureId;       // 0 = none
    int32_t dimension;            // of the bound texture; 0 = none
    int32_t acceptedDimension;    // 6 accepts every dimension
    FastPropertyName defaultName; // the shader's default texture for it; -1 = none
    // Indices of the "_ST", "_TexelSize" and "_HDR" vectors, counted from the
    // start of the vector section; -1 = not yet found.
    int32_t scaleOffsetIndex;
    int32_t texelSizeIndex;
    int32_t hdrIndex;
};
static_assert(sizeof(ShaderTextureEntry) == 28, "texture entries are seven words");

// A texture that is not a texture object, prepared by the render loops.
struct TextureBindingDesc
{
    int32_t textureId;
    int32_t dimension;
    float texelSize[4];
    float hdrDecode[4];
};

// A texture property of a shader's property list: what a fresh sheet entry
// takes from it.
struct ShaderTexturePropertyDesc
{
    int32_t dimension;
    const char* defaultTextureName;  // null = none
};

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    // Empty, under `label` (Shader for shader defaults and the global
    // context, Material for material data, the owner's label elsewhere).
    explicit ShaderPropertySheet(MemoryLabel label);
    // A copy of `source` whose arrays allocate under `label`.
    ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& source);
    // Frees the arrays unless they are borrowed.
    ~ShaderPropertySheet() override;

    // Whether the sheet holds per-draw data beyond its values: never for a
    // plain sheet.
    virtual bool HasDynamicData(const void* context) const;

    // Replaces everything but the memory label with the source's.
    void CopyFrom(const ShaderPropertySheet& source);
    // Boundaries, value size and hashes become 0. With keepMemory the arrays
    // keep their capacity; without it they are freed (borrowed ones only
    // dropped).
    void Clear(bool keepMemory);
    // Capacity for at least n names and descriptors.
    void Reserve(size_t n);

    // --- Lookup ---

    // The absolute index of the property in section `type`, or -1.
    int FindPropertyIndex(FastPropertyName name, ShaderPropertyType type) const;
    // The value offset of the property in section `type`, or -1.
    int FindValueOffset(FastPropertyName name, ShaderPropertyType type) const;
    bool HasProperty(FastPropertyName name) const;

    // The value at an absolute index, converted back to gamma space when
    // the property is colour-marked and the colour space is linear (vectors:
    // x, y, z). An index outside the section answers 0.
    float GetFloatAt(int index) const;
    Vector4f GetVectorAt(int index) const;

    // --- Setting values (each adds the property when it is absent) ---

    void SetFloat(FastPropertyName name, float value, uint32_t flags = kPropertySetNone);
    void SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags = kPropertySetNone);
    // Adds the property with `defaultValue` when absent, then sets one
    // component (0-3; converted as a colour channel when colour-marked).
    void SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue, uint32_t flags,
                            float value);
    // Flag 2 is honoured; a matrix is never a colour.
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags = kPropertySetNone);
    // An array property of type 0-2: `count` elements of `elementSize` bytes
    // from `source` (zeros when null). The first set caps at 1023 elements; a
    // later set never grows it (warnings name the property). Returns the
    // property's index; -1 for a count of 0, a bad type, or a sheet whose
    // values are full.
    int SetArray(FastPropertyName name, ShaderPropertyType type, const void* source, size_t elementSize, int count);
    // Sets the vector at an absolute index of `source` here under the same
    // name (flags 0), then adds the source's colour and auxiliary marks.
    void CopyVectorFrom(const ShaderPropertySheet& source, int sourceIndex);

    // The one routine that grows the sheet: appends a property at the end of
    // section `type` with `size` value bytes (left uninitialised) and the
    // descriptor bits `flagBits`. Returns the new absolute index and value
    // offset, or -1 and -1 when the value would start beyond the 20-bit
    // offset limit (logged; nothing is added).
    int AddProperty(FastPropertyName name, ShaderPropertyType type, size_t size, int arrayCount, uint32_t flagBits,
                    int* outOffset);

    // --- Texture properties ---

    // Adds a texture entry (fresh, or from the shader's description) with
    // its three auxiliary vectors "_ST" (1, 1, 0, 0), "_TexelSize"
    // (1, 1, 1, 1) and "_HDR" (1, 0.01, 0, 0); returns its value offset, or
    // -1 when the sheet is full.
    int AddTexture(FastPropertyName name, const ShaderTexturePropertyDesc* desc);
    int FindOrAddTexture(FastPropertyName name);
    // Binds a texture object (its stored ID) or nothing.
    void SetTexture(FastPropertyName name, const TexturePropertySource* texture);
    // The same, then stores the tiling scale and offset.
    void SetTextureWithScaleOffset(FastPropertyName name, const TexturePropertySource* texture, const float scale[2],
                                   const float offset[2]);
    // The same with the texture's active ID and its data size (GUI textures).
    void SetActiveTextureWithScaleOffset(FastPropertyName name, const TexturePropertySource* texture,
                                         const float scale[2], const float offset[2]);
    void SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2]);
    // Words 0 and 1 only (a fresh entry without auxiliary vectors when
    // absent).
    void SetTextureId(FastPropertyName name, GfxTextureId textureId, int dimension);
    // A render target of the render loops: 2D with the given sizes.
    void SetTextureFromIdAndSize(FastPropertyName name, GfxTextureId textureId, int width, int height,
                                 float texelWidth, float texelHeight);
    void SetTextureBinding(FastPropertyName name, const TextureBindingDesc* binding);
    // Overwrites all seven words (an entry saved earlier from this sheet).
    void SetTextureEntry(FastPropertyName name, const ShaderTextureEntry& entry);
    // Copies one texture property with its auxiliary vectors; nothing when
    // the source does not hold it.
    void CopyTextureFrom(const ShaderPropertySheet& source, FastPropertyName name);

    // --- Hash and flat form ---

    // Hash of names, descriptors and values (and the layout hash of names
    // and descriptors), stored in the sheet; 0 for an empty sheet.
    uint32_t ComputeHash();
    size_t GetFlatSize() const;
    // Writes GetFlatSize() bytes.
    void WriteFlat(void* destination) const;
    // Makes the sheet use the block in place (borrowed: never freed here; the
    // block must outlive the sheet's use of it). A block whose header,
    // sizes or value offsets do not hold together leaves the sheet empty and
    // answers false.
    bool ReadFlat(const void* block, size_t size);

    // --- Raw access (the property look-up reads sections directly) ---

    int GetSectionBegin(ShaderPropertyType type) const { return m_Begin[type]; }
    int GetSectionEnd(ShaderPropertyType type) const { return m_Begin[type + 1]; }
    int GetPropertyCount() const { return m_Begin[kShaderPropTypeCount]; }
    const FastPropertyName* GetNames() const { return m_Names.data(); }
    const uint32_t* GetDescriptors() const { return m_Descriptors.data(); }
    const uint8_t* GetValueData() const { return m_Values.data(); }
    size_t GetValueSize() const { return m_Values.size(); }
    static int GetOffset(uint32_t descriptor) { return static_cast<int>(descriptor & kPropertyOffsetMask); }
    static int GetArrayCount(uint32_t descriptor)
    {
        return static_cast<int>((descriptor >> kPropertyArrayCountShift) & kPropertyArrayCountMask);
    }
    const ShaderTextureEntry* GetTextureEntryAt(int offset) const;

    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    bool OwnsStorage() const { return m_Values.owns_data() && m_Names.owns_data() && m_Descriptors.owns_data(); }
    // Set by the render loops on the global context's sheet while they run
    // command buffers; 1 at construction, copied with the sheet.
    uint8_t GetCommandBufferFlag() const { return m_CommandBufferFlag; }
    void SetCommandBufferFlag(uint8_t flag) { m_CommandBufferFlag = flag; }

private:
    void MakeStorageOwned();
    int FindOrAddValue(FastPropertyName name, ShaderPropertyType type, size_t size, uint32_t flags, int* outIndex);
    uint8_t* ValueAt(int offset) { return m_Values.data() + offset; }
    ShaderTextureEntry* TextureEntryAt(int offset) { return reinterpret_cast<ShaderTextureEntry*>(ValueAt(offset)); }

    void ApplyTextureObject(int entryOffset, FastPropertyName name, const TexturePropertySource* texture,
                            bool useStoredId);
    void WriteScaleOffset(int entryOffset, FastPropertyName name, float sx, float sy, float ox, float oy);
    void WriteAuxiliaryVector(int entryOffset, int word, FastPropertyName name, const Vector4f& value);
    int FindOrAddAuxiliaryVector(FastPropertyName name, int word);
    int AddFreshTextureEntry(FastPropertyName name);

    int32_t m_Begin[kShaderPropTypeCount + 1];
    dynamic_array<FastPropertyName> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t> m_Values;
    uint32_t m_Hash;
    uint32_t m_LayoutHash;
    MemoryLabel m_Label;
    uint8_t m_CommandBufferFlag;
};

// One channel between gamma (sRGB) and linear space, in single precision.
// Gamma to linear: x <= 0.04045 gives x / 12.92, below 1 ((x + 0.055) /
// 1.055)^2.4, exactly 1 stays 1, above 1 x^2.2. Linear to gamma: x <= 0
// gives 0, x <= 0.0031308 gives 12.92 x, below 1 1.055 x^0.4166667 - 0.055,
// exactly 1 stays 1, above 1 x^0.45454547.
float GammaToLinearChannel(float value);
float LinearToGammaChannel(float value);

// Stores a texture ID and dimension in the first two words of a texture
// value. Unless both are 0, a dimension the value does not accept (word 2 is
// neither 6 nor the dimension) logs "Error assigning %s texture to %s
// texture property '%s': Dimensions must match"; the values stay stored.
void SetTexturePropertyChecked(ShaderTextureEntry& entry, GfxTextureId textureId, int dimension,
                               FastPropertyName name);
// The same for a built-in texture slot of the graphics device, whose four
// words are laid out as an entry's first four.
void SetTexturePropertyChecked(BuiltinTextureSlot& slot, GfxTextureId textureId, int dimension, FastPropertyName name);
