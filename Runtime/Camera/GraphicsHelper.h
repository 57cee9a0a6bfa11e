// GraphicsHelper: small drawing services that cameras, render loops, command
// buffers, blits and the global-illumination code share: clearing the
// current target (with the clear shader's quad on Metal where the device
// clear cannot be used), drawing the textured unit quad of a blit, and
// collecting the parameter values of a pass's stage programs into one buffer
// before the device switches programs. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class GfxDevice;
class GpuProgram;
class ShaderPassContext;
class ShaderPropertySheet;
struct ColorRGBAf;
struct GpuProgramParameters;
namespace Tintwork
{
class SubProgram;
}

namespace GraphicsHelper
{
enum : int32_t
{
    kStageCount = 6,
    kClearShaderPassCount = 8,
};

// Clears the current target (clear flags: bit 0 colour, bit 1 depth, bit 2
// stencil). On Metal the quad of DrawClearQuad stands in for the device
// clear when the device cannot clear part of a target and the viewport is
// not the whole bound target, or when it asks for quad clears always.
void ClearTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil, ShaderPassContext& context);
// The quad form of the clear: pass (clearFlags & 7) of the clear shader over
// the unit square at z -100, wireframe off. Nothing without a clear shader
// or when its active subshader has other than eight passes.
void DrawClearQuad(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context);
// The unit quad with texture coordinates from the rectangle; flipV swaps the
// rectangle's lower and upper v. The caller sets matrices and the pass.
void DrawBlitQuad(GfxDevice& device, bool flipV, float x, float y, float width, float height);
// For each of the six stages: null outputs without a stage program;
// otherwise the program's values are appended to the buffer and its GPU
// program and parameters returned. The value pointers are set only after
// all six stages (appending may move the buffer).
void PrepareStageParameters(dynamic_array<uint8_t>& valueBuffer, GpuProgram* outPrograms[kStageCount],
                            const GpuProgramParameters* outParameters[kStageCount],
                            const uint8_t* outValues[kStageCount], Tintwork::SubProgram* const stagePrograms[kStageCount],
                            const ShaderPropertySheet* properties, ShaderPassContext& context);
}  // namespace GraphicsHelper
