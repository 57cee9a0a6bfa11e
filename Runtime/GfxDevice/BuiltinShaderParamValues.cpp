/*
 * Gives every built-in value a defined start, so nothing uninitialised is read.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Vector4f& v : m_Vectors)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // Must follow the zeroing loop, which would overwrite it.
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecQuarnLightPosition0 + i].x = 1.0f;
    for (Matrix4x4f& m : m_Matrices)
        m.SetZero();
    for (BuiltinTextureSlot& slot : m_Textures)
        slot = {0, 0, kTextureDimensionAny, -1};
}
