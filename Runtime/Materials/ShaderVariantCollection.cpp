/*
 * Readies each listed shader variant by drawing the same zeroed triangle with its pass. WarmUp
 * first makes sure a device frame is open, then obtains one vertex chunk, and walks the variants
 * only if it got that chunk. FindWarmUpPass picks the pass for each variant, and the vertex
 * declaration comes from a format slot registered during static initialization. Device matrices
 * are put back before a frame started here is finished.
 */
#include "Runtime/Materials/ShaderVariantCollection.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstring>

namespace
{
// The format pointer in this slot may be null, and the draw then passes a null declaration.
StaticVertexFormatSlot s_WarmUpFormat;
// The variable exists so that Register runs during static initialization. The mask 159 is 31 +
// 128, that is bits 0 to 4 and bit 7.
[[maybe_unused]] const bool s_WarmUpFormatRegistered =
    StaticVertexFormatSlot::Register(s_WarmUpFormat, ShaderVariantCollection::kWarmUpChannelMask);

// The first pass of the variant's type in the first subshader within the
// LOD that has one; null when none has.
Tintwork::Pass* FindWarmUpPass(const Tintwork::RuntimeShader& runtime, int32_t passType)
{
    const int32_t maximumLOD = Shader::GetGlobalMaximumLOD();
    for (const Tintwork::SubShader* subShader : runtime.subShaders)
    {
        if (subShader->lod > maximumLOD || subShader->passes.empty())
            continue;
        for (Tintwork::Pass* pass : subShader->passes)
        {
            if (pass->lightMode == passType)
                return pass;
        }
    }
    return nullptr;
}
}  // namespace

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set before any work, so a call that leaves early, on an empty collection or an unusable
    // device, also counts as the one warm-up.
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    bool startedFrame = false;
    if (!device.IsInsideFrame())
    {
        device.StartFrame();
        if (!device.IsValidState())
        {
            device.FinishFrame();
            return;
        }
        startedFrame = true;
    }

    DynamicVBO* vbo = nullptr;
    DynamicVBOChunkHandle chunk;
    bool haveChunk = false;
    if (device.GetRenderer() != kGfxRendererNull)
    {
        vbo = device.GetOrCreateDynamicVBO();
        if (vbo != nullptr && vbo->GetChunk(kWarmUpVertexStride, 3, 0, DynamicVBO::kPrimitiveTriangles, chunk) &&
            chunk.vertexData != nullptr)
        {
            // Clears 3 * 60 = 180 bytes, so all three corners have the same position. The chunk is
            // filled and released once, and every variant's draw below reuses it.
            std::memset(chunk.vertexData, 0, 3 * kWarmUpVertexStride);
            vbo->ReleaseChunk(chunk, 3, 0);
            haveChunk = true;
        }
    }

    if (haveChunk)
    {
        SavedDeviceMatrices savedMatrices(device);
        SetPixelProjection(device, -1.0f, 100.0f);
        // The variants' keywords go into a local copy, so the global pass context keeps its own.
        ShaderPassContext context(kMemTempAlloc);
        if (const ShaderPassContext* global = GetGlobalShaderPassContext())
            context.CopyFrom(*global);

        for (const auto& entry : m_Shaders)
        {
            Shader* shader = entry.first.Dereference();
            Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            if (runtime == nullptr)
                continue;
            for (const Variant& variant : entry.second)
            {
                if (variant.passType < 0 || variant.passType >= kShaderLightModeCount)
                    continue;
                Tintwork::Pass* pass = FindWarmUpPass(*runtime, variant.passType);
                if (pass == nullptr || pass->type != Tintwork::kPassTypeNormal)
                    continue;
                // Assigned and not OR-ed, so neither the global keywords nor those of the previous
                // variant select the program.
                context.keywords = variant.keywords;
                const ShaderChannelBindings* bindings =
                    pass->MakeCurrent(0, runtime->GetDefaultProperties(), context, shader, nullptr, nullptr);
                if (bindings == nullptr)
                    continue;
                VertexDeclaration* declaration =
                    s_WarmUpFormat.format != nullptr
                        ? s_WarmUpFormat.format->GetVertexDeclaration(bindings->channelMask, nullptr)
                        : nullptr;
                vbo->DrawChunk(chunk, *bindings, kWarmUpChannelMask, declaration, nullptr, 0);
            }
        }
        savedMatrices.Restore();
    }

    if (startedFrame)
        device.FinishFrame();
}
