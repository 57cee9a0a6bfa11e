#pragma once

// Property look-up: when a program's parameters are written, a pass's render
// state is evaluated or a material's state key is computed, each value is
// looked up by name in a fixed order: the material's sheet, then the global
// sheet of the pass context, and for built-in names the graphics device's
// built-in value storage; what none of them holds answers a default. The
// source word tells the caller where a value came from, so that it can cache
// the place without scanning again. Look-ups never fail, never allocate, and
// only read (either sheet may be null).
//
// SetShaderTimeValues writes the built-in time and colour-space vectors of
// the global device once per frame, on the main thread before rendering.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>

class ShaderPropertySheet;
struct ShaderTextureEntry;
struct ShaderTexturePropertyDesc;
class Matrix4x4f;
struct Vector4f;

// Source word: the source in the high 32 bits, the position in the low 32.
enum ShaderLookupSource : uint32_t
{
    kLookupFirstSheet = 0,   // position: index within the section (textures: the value offset)
    kLookupSecondSheet = 1,  // the same
    kLookupBuiltin = 2,      // position: the built-in index
    kLookupNoName = 3,       // the name was -1
    kLookupDefault = 4,      // nothing held it
};

inline uint64_t MakeLookupSource(ShaderLookupSource source, uint32_t position)
{
    return (static_cast<uint64_t>(source) << 32) | position;
}
inline ShaderLookupSource GetLookupSource(uint64_t word)
{
    return static_cast<ShaderLookupSource>(word >> 32);
}
inline uint32_t GetLookupPosition(uint64_t word)
{
    return static_cast<uint32_t>(word);
}

// Each answers the value (a default when nothing holds it: 0, the zero
// vector, the identity matrix) and, where asked, its element count (1 for a
// plain value, the array count otherwise).
//
// A built-in name answers the device's value: as a float the x component of
// the built-in vector of that index; as a vector or matrix the built-in
// value with the table's array count.
const float* FindShaderFloat(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name,
                             int* outCount, uint64_t* outSource);
const Vector4f* FindShaderVector(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                 FastPropertyName name, int* outCount, uint64_t* outSource);
const Matrix4x4f* FindShaderMatrix(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                   FastPropertyName name, int* outCount, uint64_t* outSource);
// The fifth section (no built-in branch); an entry counts only when its
// value is non-zero.
const ComputeBufferID* FindShaderBuffer(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                        FastPropertyName name, uint64_t* outSource);

// The texture a name binds, as look-ups find it: a sheet entry or a device
// built-in texture (their first two words).
struct FoundShaderTexture
{
    GfxTextureId textureId;
    int32_t dimension;
};

// A requested dimension of 6 matches every texture. Order: a built-in name's
// device texture; each sheet's entry when it holds a texture of a matching
// dimension, else the device texture its default name stands for when that
// matches; finally the default texture of the requested dimension.
FoundShaderTexture FindShaderTexture(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                     FastPropertyName name, int requestedDimension, uint64_t* outSource);

// The binding of a found texture at a unit: its ID, or when that is 0 the
// default texture of its bound dimension. The sampler index goes into the
// binding's second word.
void ResolveTextureBinding(const FoundShaderTexture& texture, int unit, int sampler, GfxTextureBinding* outBinding);

// The first four words of a fresh texture value for a shader's texture
// property: no texture, the property's accepted dimension and the handle of
// its default texture name.
void MakeTexturePropertyDefault(const ShaderTexturePropertyDesc& desc, ShaderTextureEntry* outEntry);

// Writes "_Time", "_SinTime", "_CosTime", "_PiTime", "quarn_DeltaTime" and
// the four colour-space vectors into the global device's built-in values.
// A negative time takes the time manager's time since level load; the frame
// and smoothed deltas are clamped to [0.005, 0.2]. Nothing without a device.
void SetShaderTimeValues(float time);
