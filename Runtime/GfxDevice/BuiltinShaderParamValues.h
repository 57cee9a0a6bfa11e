#pragma once

// The values programs read for the built-in parameters (indexed as in
// BuiltinShaderParams.h), kept by the graphics device: 123 vectors, 19
// matrices (column-major) and 25 texture slots. Plain data; the device that
// owns a block is its only user.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The texture a built-in texture name stands for: the first four words of a
// shader texture property's value, laid out alike so that the same checked
// setter fills both.
struct BuiltinTextureSlot
{
    GfxTextureId textureId;      // 0 = none
    int32_t dimension;           // of the bound texture; 0 = none
    int32_t acceptedDimension;   // 6 = accepts every dimension
    int32_t defaultNameHandle;   // -1 = none
};
static_assert(sizeof(BuiltinTextureSlot) == 16, "texture slots are four words");

enum { kTextureDimensionAny = 6 };

class BuiltinShaderParamValues
{
public:
    // All zero except the x component of the eight light positions (1.0);
    // texture slots {0, 0, 6, -1}.
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(BuiltinVectorParam index) const { return m_Vectors[index]; }
    Vector4f& GetWritableVectorParam(BuiltinVectorParam index) { return m_Vectors[index]; }
    void SetVectorParam(BuiltinVectorParam index, const Vector4f& value) { m_Vectors[index] = value; }

    const Matrix4x4f& GetMatrixParam(BuiltinMatrixParam index) const { return m_Matrices[index]; }
    Matrix4x4f& GetWritableMatrixParam(BuiltinMatrixParam index) { return m_Matrices[index]; }
    void SetMatrixParam(BuiltinMatrixParam index, const Matrix4x4f& value) { m_Matrices[index] = value; }

    const BuiltinTextureSlot& GetTextureParam(BuiltinTextureParam index) const { return m_Textures[index]; }
    BuiltinTextureSlot& GetWritableTextureParam(BuiltinTextureParam index) { return m_Textures[index]; }

    // The whole arrays, in index order.
    const Vector4f* GetVectors() const { return m_Vectors; }
    const Matrix4x4f* GetMatrices() const { return m_Matrices; }
    const BuiltinTextureSlot* GetTextures() const { return m_Textures; }

private:
    Vector4f m_Vectors[kShaderVecCount];
    Matrix4x4f m_Matrices[kShaderMatCount];
    BuiltinTextureSlot m_Textures[kShaderTexCount];
};
