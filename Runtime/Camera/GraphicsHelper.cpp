/*
 * Serves three separate jobs of the drawing code: clearing the current target, drawing a textured
 * unit quad, and gathering shader parameter values for a set of stage programs. Clearing picks
 * between the device's own clear and a quad drawn with the clear shader, and the quad path puts
 * back the matrices and wireframe state it changes. The blit quad changes no such state and relies
 * on what the caller has set. Parameter gathering draws nothing: it fills a caller's buffer and
 * returns pointers into it.
 */
#include "Runtime/Camera/GraphicsHelper.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

namespace GraphicsHelper
{
namespace
{
const float kClearQuadDepth = -100.0f;
const float kBlitQuadDepth = 0.1f;
}  // namespace

void ClearTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererMetal)
    {
        const GfxDeviceCaps& caps = GetGraphicsCapabilities();
        const RectInt viewport = device.GetViewportRect();
        // On a 64 by 64 target, a viewport of (0, 0, 64, 64) is whole, but (1, 0, 64, 64) is not,
        // although its size matches.
        const bool wholeTarget = viewport.x == 0 && viewport.y == 0 && viewport.width == device.GetBoundTargetWidth() &&
                                 viewport.height == device.GetBoundTargetHeight();
        if ((!caps.hasPartialClears && !wholeTarget) || caps.alwaysClearWithQuad)
        {
            DrawClearQuad(clearFlags, color, context);
            return;
        }
    }
    device.ClearTarget(clearFlags, color, depth, stencil);
}

void DrawClearQuad(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context)
{
    // 1.
    Shader* shader = Shader::GetClearShader();
    Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    Tintwork::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // The exact count makes every value of clearFlags & 7, 0 to 7, a valid pass index. Returning
    // here also leaves the device state untouched.
    if (subShader == nullptr || subShader->GetPassCount() != kClearShaderPassCount)
        return;
    GfxDevice& device = GetGfxDevice();
    // 2.
    SavedDeviceMatrices matrices(device);
    SetPixelProjection(device, -1.0f, 100.0f);
    // 3.
    subShader->GetPass(static_cast<int>(clearFlags & 7))->MakeCurrent(0, nullptr, context, shader, nullptr, nullptr);
    // 4.
    const bool wireframe = device.GetFillWireframe();
    // In wireframe mode only the quad's edges would be filled and the inside left uncleared.
    device.SetFillWireframe(false);
    // 5.
    device.ImmBegin(kPrimitiveQuads, nullptr);
    // Set once before the vertices, so all four corners carry the clear colour.
    device.ImmColor(color.r, color.g, color.b, color.a);
    device.ImmVertex(0.0f, 0.0f, kClearQuadDepth);
    device.ImmVertex(0.0f, 1.0f, kClearQuadDepth);
    device.ImmVertex(1.0f, 1.0f, kClearQuadDepth);
    device.ImmVertex(1.0f, 0.0f, kClearQuadDepth);
    device.ImmEnd();
    // 6.
    device.SetFillWireframe(wireframe);
    matrices.Restore();
}

void DrawBlitQuad(GfxDevice& device, bool flipV, float x, float y, float width, float height)
{
    const float u0 = x;
    const float u1 = x + width;
    // For y 0.5 and height 0.25, vA is 0.5 and vB is 0.75; with flipV they trade places. vA goes
    // to the corners at y 0 and vB to those at y 1.
    float vA = y;
    float vB = y + height;
    if (flipV)
    {
        vA = y + height;
        vB = y;
    }
    device.ImmBegin(kPrimitiveQuads, nullptr);
    device.ImmColor(1.0f, 1.0f, 1.0f, 1.0f);
    // In immediate mode a coordinate applies to the vertices that follow it, so each one must
    // precede its vertex.
    device.ImmTexCoordAllUnits(u0, vA, 0.0f);
    device.ImmVertex(0.0f, 0.0f, kBlitQuadDepth);
    device.ImmTexCoordAllUnits(u0, vB, 0.0f);
    device.ImmVertex(0.0f, 1.0f, kBlitQuadDepth);
    device.ImmTexCoordAllUnits(u1, vB, 0.0f);
    device.ImmVertex(1.0f, 1.0f, kBlitQuadDepth);
    device.ImmTexCoordAllUnits(u1, vA, 0.0f);
    device.ImmVertex(1.0f, 0.0f, kBlitQuadDepth);
    device.ImmEnd();
}

void PrepareStageParameters(dynamic_array<uint8_t>& valueBuffer, GpuProgram* outPrograms[kStageCount],
                            const GpuProgramParameters* outParameters[kStageCount],
                            const uint8_t* outValues[kStageCount], Tintwork::SubProgram* const stagePrograms[kStageCount],
                            const ShaderPropertySheet* properties, ShaderPassContext& context)
{
    size_t offsets[kStageCount];
    // The sheet may be null; the context's properties are passed along with it.
    const SheetPropertyLookup lookup(properties, &context.properties);
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        // Cleared for each stage first, so a stage without a program leaves no stale pointer with
        // the caller.
        outPrograms[stage] = nullptr;
        outParameters[stage] = nullptr;
        outValues[stage] = nullptr;
        offsets[stage] = 0;
        Tintwork::SubProgram* program = stagePrograms[stage];
        if (program == nullptr)
            continue;
        // Values are appended after what the buffer already holds: with 3 bytes in it, the first
        // program starts at offset 3.
        offsets[stage] = valueBuffer.size();
        // Required by the call, but its result is not used here.
        bool needsPerDrawTextures = false;
        WritePreparedValues(program->GetParameters(), lookup, valueBuffer, nullptr, needsPerDrawTextures);
        outPrograms[stage] = program->GetGpuProgram();
        outParameters[stage] = &program->GetParameters();
    }
    // Appending may have moved the buffer: pointers only now.
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        // The parameters pointer marks a used stage. The offset could not, since 0 is also the
        // valid start of the first program in an empty buffer. The pointers stay good only until
        // the caller next grows the buffer.
        if (outParameters[stage] != nullptr)
            outValues[stage] = valueBuffer.data() + offsets[stage];
    }
}
}  // namespace GraphicsHelper
