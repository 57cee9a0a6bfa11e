// Test support for meshes drawn on a real OpenGL ES 3 device into a 32 x 32
// target: a flat-colour program, the start of a frame, and the pixels that
// tell whether a triangle on the left and a square on the right landed where
// they belong. Included by tests only.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <string>

namespace meshtest
{
// GLSL ES 3.00: the position moved by the built-in MVP, every fragment
// `colour` (a vec4 expression).
inline std::string FlatColourProgramGLES(const char* colour)
{
    return std::string("#version 300 es\n"
                       "#ifdef VERTEX\n"
                       "uniform highp mat4 glstate_matrix_mvp;\n"
                       "in highp vec4 in_POSITION0;\n"
                       "void main()\n"
                       "{\n"
                       "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                       "}\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "layout(location = 0) out mediump vec4 SV_Target0;\n"
                       "void main()\n"
                       "{\n"
                       "    SV_Target0 = ") +
           colour +
           ";\n"
           "}\n"
           "#endif\n";
}

// Starts a frame on a size x size target: identity camera, `model` as the
// model matrix, no culling, cleared to opaque black.
inline void StartUnculledFrameGLES(GfxDeviceGLES& device, const Matrix4x4f& model, int size)
{
    device.SetCameraProjection(Matrix4x4f::identity);
    device.SetCameraViewMatrix(Matrix4x4f::identity);
    device.SetModelMatrix(model);
    device.StartFrame();
    device.SetViewportRect(0, 0, size, size);
    GfxRasterStateDesc noCulling = {};
    device.BindRasterState(device.MakeRasterStateObject(noCulling));
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
}

// A pixel of the 32 x 32 target and whether a shape covers it: a triangle
// with corners (-0.9, -0.9), (-0.1, -0.9), (-0.5, 0.9) and a square from
// (0.1, -0.5) to (0.9, 0.5) in clip space.
struct TwoShapeProbe
{
    int x, y;
    bool inside;
};

inline constexpr TwoShapeProbe kTwoShapeProbes[] = {
    {8, 10, true},    // inside the triangle
    {2, 29, false},   // above the triangle's left side
    {14, 28, false},  // above its right side
    {24, 16, true},   // the square's centre
    {18, 10, true},   // near its lower-left corner (the square's first triangle)
    {29, 21, true},   // near its upper-right corner (the second one)
    {24, 27, false},  // above the square
    {24, 4, false},   // below it
    {16, 16, false},  // between the shapes
};
}  // namespace meshtest
