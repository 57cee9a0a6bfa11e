#pragma once

// GpuProgramParameters: what a GPU program reads. The back end's reflection
// adds the property names it reads as scalars, vectors and matrices
// (globally and per constant buffer), the textures and buffers it binds and
// where the per-object built-in matrices go; MakeReady then sorts each value
// list and sizes the prepared values.
//
// Prepared values: before a draw the values of those properties are looked
// up and written into one compact byte stream that the back end uploads
// (and that the threaded device carries in its command stream). All words
// are 32-bit, little-endian, without padding:
//   1. The global value list, then each constant buffer's list in order. A
//      list is its scalars, then its vectors, then its matrices, each written
//      as a header word (element count, at least 1, in the upper 16 bits; the
//      parameter's index within its list in the lower 16 bits) followed by
//      that many elements of 4, 16 or 64 bytes; then the terminator 0xFFFF.
//      A constant buffer with its skip flag set is the terminator alone.
//   2. The texture count T, then T bindings of 12 bytes (GfxTextureBinding).
//   3. For each buffer parameter, its index and its 32-bit value.
//   4. The end word 0xFFFFFFFF.
// The stream is written into the caller's growable buffer, reserved once
// with the size estimate; no parameter allocates.
//
// Property names are the shader layer's handles (FastPropertyName): an own
// index below 0x40000000, or a built-in vector (| 0x40000000), matrix
// (| 0x80000000) or texture (| 0xC0000000); -1 is unset. The shader layer
// installs its name registry and implements ShaderPropertyLookup. Main
// thread, or the job that owns the property sheets being read.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class GfxDevice;

// ValueParameter::flags bit 0.
enum { kValueParameterMatrix = 1 };

struct ValueParameter
{
    int32_t nameID;
    int32_t location;
    int32_t arraySize;  // 0 or 1: not an array
    int32_t type;
    uint8_t rows;
    uint8_t columns;
    uint8_t flags;      // bit 0: matrix
};

struct TextureParameter
{
    int32_t nameID;
    int32_t location;
    int32_t samplerLocation;
    int32_t dimension;  // 6: any
};

struct BufferParameter
{
    int32_t nameID;
    int32_t location;
    int32_t value1;
    int32_t value2;
};

struct ConstantBufferParameters
{
    ConstantBufferParameters() : values(kMemDefault) {}

    int32_t nameID = -1;
    dynamic_array<ValueParameter> values;
    int32_t sizeBytes = 0;
    int32_t bindIndex = -1;  // -1: none
    bool skip = false;
    int32_t scalarCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
};

// Where a per-object built-in matrix goes.
struct BuiltinMatrixBinding
{
    int32_t location = -1;  // -1: the program does not read it
    uint16_t rows = 0;
    uint16_t columns = 0;
    // Its constant buffer's name ID | (size in bytes << 16); 0 for the global list.
    uint32_t constantBufferWord = 0;
    uint8_t flag = 0;  // bit 1 of the flags it was added with
};

enum { kPerObjectMatrixCount = 6 };

struct GpuProgramParameters
{
    GpuProgramParameters();

    // Valid after MakeReady.
    int32_t scalarCount;
    int32_t vectorCount;
    int32_t matrixCount;
    int32_t preparedValuesSize;

    dynamic_array<ValueParameter> values;
    dynamic_array<TextureParameter> textures;
    dynamic_array<BufferParameter> buffers;
    dynamic_array<ConstantBufferParameters> constantBuffers;
    // Indexed like the per-object matrix names (BuiltinShaderParams.h).
    BuiltinMatrixBinding builtinMatrices[kPerObjectMatrixCount];
};

// --- The shader layer's name registry ---

// The handle of a property name (FastPropertyName::SetName: a new name is
// registered). Installed by the shader layer at its start-up (null
// uninstalls; the previous function is returned). While none is installed,
// built-in names get their tagged handles and every other name -1.
typedef int32_t (*ShaderPropertyNameFunction)(const char* name);
ShaderPropertyNameFunction SetShaderPropertyNameFunction(ShaderPropertyNameFunction function);
ShaderPropertyNameFunction GetShaderPropertyNameFunction();
int32_t GetShaderPropertyNameID(const char* name);

// --- Building the description ---

// Each add registers the name and appends a record; a name list, when given,
// also receives the name's handle when it is unset (-1) or an own name
// (below 0x40000000). constantBufferIndex -1 is the global list. A value
// whose array size is negative or above 0xFFFF, a list already holding
// 0xFFFF records, or a constant buffer that does not exist is refused with
// an error (a prepared-value header cannot describe them).

// Adds a constant buffer; returns its index.
int AddConstantBuffer(GpuProgramParameters& params, const char* name, int32_t sizeBytes, int32_t bindIndex);
// {name, location, array size, type, rows 1, columns = dimension, flags 0}.
void AddVectorParameter(GpuProgramParameters& params, const char* name, int32_t location, int32_t arraySize,
                        int32_t type, int32_t dimension, int constantBufferIndex, dynamic_array<int32_t>* nameList);
// A per-object built-in matrix name fills that matrix's binding instead of
// adding a record.
void AddValueParameter(GpuProgramParameters& params, const char* name, int32_t location, int32_t arraySize,
                       int32_t type, int32_t rows, int32_t columns, int constantBufferIndex, uint32_t flags,
                       dynamic_array<int32_t>* nameList);
// AddValueParameter with flags 1.
void AddMatrixParameter(GpuProgramParameters& params, const char* name, int32_t location, int32_t arraySize,
                        int32_t type, int32_t rows, int32_t columns, int constantBufferIndex,
                        dynamic_array<int32_t>* nameList);
void AddTextureParameter(GpuProgramParameters& params, const char* name, int32_t location, int32_t samplerLocation,
                         int32_t dimension, dynamic_array<int32_t>* nameList);
void AddBufferParameter(GpuProgramParameters& params, const char* name, int32_t location,
                        dynamic_array<int32_t>* nameList, int32_t value1, int32_t value2);

// Sorts each value list by rows, then columns, then flag bit 0 (clear first;
// records that compare equal keep their order), counts its scalars (the
// leading records of one column), vectors (the following ones up to the
// first matrix) and matrices (the rest), and computes the size estimate:
// over all lists, per scalar 8 bytes (4 + 4 x array size for an array), per
// vector 20 (4 + 16 x n), per matrix 68 (4 + 64 x n), plus 4 per list; plus
// 12 per texture, 20 per buffer and 8.
void MakeReady(GpuProgramParameters& params);

// The OpenGL ES program's value cache: each value parameter's offset in
// floats (global list first, then constant buffer by constant buffer; rows x
// columns x max(array size, 1) each) and the cache of current values, sized
// to the total and filled with 0x7FC00000 (a NaN, which differs from every
// first value).
struct GpuProgramValueCache
{
    GpuProgramValueCache() : offsets(kMemGfxDevice), values(kMemGfxDevice) {}
    dynamic_array<uint32_t> offsets;
    dynamic_array<uint32_t> values;
};
void ComputeValueLocations(const GpuProgramParameters& params, GpuProgramValueCache& out);

// --- Looking values up ---

// Where a value came from: the high 32 bits of a lookup's source word; the
// low 32 bits are its position there (an index within the sheet's section,
// a texture's value offset, or a built-in index).
enum ShaderPropertySource : uint32_t
{
    kPropertySourceMaterial = 0,  // the material's sheet
    kPropertySourceGlobal = 1,    // the global sheet
    kPropertySourceBuiltin = 2,   // the device's built-in values
    kPropertySourceUnnamed = 3,   // the name was -1: nothing looked up
    kPropertySourceDefault = 4,   // not found: a default
};

inline uint64_t MakePropertySourceWord(uint32_t source, uint32_t position)
{
    return ((uint64_t)source << 32) | position;
}

// The shader layer's property lookup (its material, per-object and global
// sheets and the device's built-in values), or one sheet's own entries.
// Values are floats: 1 per scalar element, 4 per vector, 16 per matrix
// (column-major). A lookup that finds nothing answers null (false); the full
// lookup always answers, with its defaults and source 4.
class ShaderPropertyLookup
{
public:
    virtual ~ShaderPropertyLookup() {}

    virtual const float* FindFloat(int32_t nameID, int32_t& outCount, uint64_t& outSource) const = 0;
    virtual const float* FindVector(int32_t nameID, int32_t& outCount, uint64_t& outSource) const = 0;
    virtual const float* FindMatrix(int32_t nameID, int32_t& outCount, uint64_t& outSource) const = 0;
    // The texture for the name and dimension (6 matches every texture) as a
    // binding at that unit and sampler.
    virtual bool FindTexture(int32_t nameID, int32_t dimension, int32_t unit, int32_t sampler,
                             GfxTextureBinding& outBinding, uint64_t& outSource) const = 0;
    virtual bool FindBuffer(int32_t nameID, uint32_t& outValue, uint64_t& outSource) const = 0;
};

// The property look-up of the pass being made current, for a device that
// prepares the values itself in SetShadersMainThread (the threaded client):
// the shader layer opens a scope with it around that call, on the calling
// thread. Null outside such a scope.
class PassPropertyLookupScope
{
public:
    explicit PassPropertyLookupScope(const ShaderPropertyLookup* lookup);
    ~PassPropertyLookupScope();
    PassPropertyLookupScope(const PassPropertyLookupScope&) = delete;
    PassPropertyLookupScope& operator=(const PassPropertyLookupScope&) = delete;

private:
    const ShaderPropertyLookup* m_Previous;
};
const ShaderPropertyLookup* GetPassPropertyLookup();

// --- Prepared values ---

// A value that a recorded display list refreshes later: where its elements
// sit in the stream and where they came from.
struct ParamPatch
{
    int32_t sourceIndex;  // -1 for a default, else the position in its source
    int32_t nameID;       // built-in textures: their built-in handle
    uint64_t offset;      // of the first element within the output buffer
    uint16_t count;
    uint16_t value0;      // textures: the parameter's location
    uint16_t value1;      // textures: its sampler location
};

enum ParamPatchKind
{
    kParamPatchScalar = 0,
    kParamPatchVector = 1,
    kParamPatchMatrix = 2,
    kParamPatchTexture = 3,
    kParamPatchBuffer = 4,
    kParamPatchKindCount = 5,
};

struct ParamPatchList
{
    ParamPatchList() : patches(kMemGfxThread) {}
    dynamic_array<ParamPatch> patches;
    uint32_t elementCount = 0;
};

struct ParamPatchLists
{
    ParamPatchList lists[kParamPatchKindCount];
};

// Appends the stream to `out`. Every value comes from the lookup: elements
// found are copied (at most the array size), the rest are zero; textures and
// buffers are resolved by name (a texture the lookup leaves unresolved binds
// texture 0). With patch lists, each value from the global sheet, the
// built-in values or a default adds a patch to the list of its kind (and its
// element count to the list's total); a texture from a default adds none and
// sets outNeedsPerDrawTextures instead. Returns the offset within `out` of
// the texture count.
size_t WritePreparedValues(const GpuProgramParameters& params, const ShaderPropertyLookup& lookup,
                           dynamic_array<uint8_t>& out, ParamPatchLists* patchLists, bool& outNeedsPerDrawTextures);

// The same layout from one sheet's own entries: a value is written only when
// the sheet holds its name, with the smaller of its array size and the
// sheet's count; textures and buffers only when the sheet holds them.
// Returns the offset within `out` of the texture count.
size_t WriteValuesFromSheet(const GpuProgramParameters& params, const ShaderPropertyLookup& sheetEntries,
                            dynamic_array<uint8_t>& out);

// The values of one property sheet written as a stream for the parameters
// (WriteValuesFromSheet over the sheet's own entries): what devices upload
// for per-object property overrides (GfxDevice::UploadProgramConstants). The
// shader layer, which knows sheets, installs the writer at its start-up
// (null uninstalls; the previous one is returned). False when none is
// installed or the sheet holds nothing.
class ShaderPropertySheet;
typedef bool (*SheetValueWriter)(const GpuProgramParameters& params, const ShaderPropertySheet& sheet,
                                 dynamic_array<uint8_t>& out);
SheetValueWriter SetSheetValueWriter(SheetValueWriter writer);
SheetValueWriter GetSheetValueWriter();
bool WriteSheetValuesForDevice(const GpuProgramParameters& params, const ShaderPropertySheet& sheet,
                               dynamic_array<uint8_t>& out);

// The texture section of a stream (the count word and its bindings, 4-byte
// aligned): when the count is not 0 the bindings go to the device's
// BindTextureUnits for the stage.
void ApplyTextureBindings(const uint8_t* textureSection, GfxDevice& device, ShaderStage stage);
