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
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>

class ShaderPropertySheet;
struct ShaderTextureEntry;
struct ShaderTexturePropertyDesc;
class Matrix4x4f;
struct Vector4f;

// Source words are the device's (GpuProgramParameters.h): the source
// (ShaderPropertySource) in the high 32 bits, the position in the low 32:
// for a sheet the index within its section (textures: the entry's value
// offset), for a built-in its table index, 0 otherwise.
inline ShaderPropertySource GetPropertySource(uint64_t word)
{
    return static_cast<ShaderPropertySource>(word >> 32);
}
inline uint32_t GetPropertySourcePosition(uint64_t word)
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

// The look-up the device's prepared values read: a material sheet and the
// global sheet (either may be null) with the device's built-in values and
// the defaults; every name answers.
class SheetPropertyLookup : public ShaderPropertyLookup
{
public:
    SheetPropertyLookup(const ShaderPropertySheet* material, const ShaderPropertySheet* global)
        : m_Material(material), m_Global(global)
    {
    }

    const float* FindFloat(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override;
    const float* FindVector(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override;
    const float* FindMatrix(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override;
    bool FindTexture(int32_t nameID, int32_t dimension, int32_t unit, int32_t sampler, GfxTextureBinding& outBinding,
                     uint64_t& outSource) const override;
    bool FindBuffer(int32_t nameID, uint32_t& outValue, uint64_t& outSource) const override;

private:
    const ShaderPropertySheet* m_Material;
    const ShaderPropertySheet* m_Global;
};

// One sheet's own entries: a name the sheet does not hold answers nothing.
class SheetEntriesLookup : public ShaderPropertyLookup
{
public:
    explicit SheetEntriesLookup(const ShaderPropertySheet& sheet) : m_Sheet(sheet) {}

    const float* FindFloat(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override;
    const float* FindVector(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override;
    const float* FindMatrix(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override;
    // The sheet's texture of that name whatever its dimension.
    bool FindTexture(int32_t nameID, int32_t dimension, int32_t unit, int32_t sampler, GfxTextureBinding& outBinding,
                     uint64_t& outSource) const override;
    bool FindBuffer(int32_t nameID, uint32_t& outValue, uint64_t& outSource) const override;

private:
    const ShaderPropertySheet& m_Sheet;
};

// Writes "_Time", "_SinTime", "_CosTime", "_PiTime", "quarn_DeltaTime" and
// the four colour-space vectors into the global device's built-in values.
// A negative time takes the time manager's time since level load; the frame
// and smoothed deltas are clamped to [0.005, 0.2]. Nothing without a device.
void SetShaderTimeValues(float time);
