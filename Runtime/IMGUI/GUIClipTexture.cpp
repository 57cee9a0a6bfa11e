/*
 * Builds the matrix that maps a clip rectangle onto the clip texture and hands it to the device
 * for the GUI shaders.
 */
#include "Runtime/IMGUI/GUIClipTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"

Matrix4x4f ComputeGUIClipTextureMatrix(const Rectf& rect)
{
    Matrix4x4f matrix;
    matrix.SetZero();
    // Written as negated comparisons so that a NaN size also lands here: NaN > 0 is false, while a
    // test for <= 0 would let it through.
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f))
    {
        matrix.Get(0, 3) = -1.0f;
        matrix.Get(1, 3) = -1.0f;
        matrix.Get(2, 3) = 1.0f;
        matrix.Get(3, 3) = 1.0f;
        return matrix;
    }
    const float sx = 0.875f / rect.width;
    const float sy = 0.875f / rect.height;
    matrix.Get(0, 0) = sx;
    matrix.Get(0, 3) = 0.0625f - rect.x * sx;
    matrix.Get(1, 1) = sy;
    matrix.Get(1, 3) = 0.0625f - rect.y * sy;
    matrix.Get(2, 3) = 1.0f;
    matrix.Get(3, 3) = 1.0f;
    return matrix;
}

void LoadGUIClipTextureMatrix(const Rectf& rect)
{
    if (!HasGfxDevice())
        return;
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatQuarnGUIClipTextureMatrix,
                                                          ComputeGUIClipTextureMatrix(rect));
}
