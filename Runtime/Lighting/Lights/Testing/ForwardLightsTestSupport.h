// Test support for the per-object forward lights and the light shader
// setup: a fixture with a recording device installed as the global one, a
// pass context, and active lights built by hand (each entry holding its own
// reference to its light's record). Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/Testing/LightsTestSupport.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace lightstest
{
class ForwardLightTest : public LightTest
{
protected:
    void TearDown() override
    {
        ReleaseActiveLights(m_Active);
        LightTest::TearDown();
    }

    // A light of that type and colour (intensity 1) at 'position', facing
    // +z; render mode set on its record too.
    Light* MakeForwardLight(int32_t type, const Vector3f& position, const ColorRGBAf& colour,
                            int32_t renderMode = kLightRenderModeAuto)
    {
        Light* light = MakeLight(type, position);
        light->GetWritableLightData().m_RenderMode = renderMode;
        light->SetColor(colour);
        return light;
    }

    // Appends an active-light entry for the light, as culling would fill it.
    // Entries must all be added before blocks refer to them.
    ActiveLight& AddActive(Light* light, int32_t bakeKind = 0)
    {
        SharedLightData* data = light->GetSharedLightData();
        data->AddRef();
        ActiveLight entry{};
        entry.lightData = data;
        entry.shadowCasterIndex = -1;
        entry.isVisible = 1;
        entry.bakeKind = bakeKind;
        entry.cullingMask = data->m_CullingMask;
        entry.hasCookie = data->m_HasCookie;
        entry.renderMode = data->m_RenderMode;
        entry.lightType = data->m_Type;
        entry.screenRect[0] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        entry.screenRect[1] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        entry.importance = data->GetImportance();
        entry.fade = 1.0f;
        m_Active.lights.push_back(entry);
        return m_Active.lights.back();
    }

    // A node of a box of half size 'half' at 'position' on layer 0, not
    // lightmapped, probes off.
    static RenderNode MakeLitNode(const Vector3f& position, float half = 0.5f)
    {
        RenderNode node{};
        RendererData& data = node.rendererData;
        data.worldMatrix.SetTranslate(position);
        data.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(half, half, half));
        data.worldAABB = AABB(position, Vector3f(half, half, half));
        data.lightmapIndex = 0xFFFF;
        data.dynamicLightmapIndex = 0xFFFF;
        node.lightProbeSample = LightProbeSample();
        return node;
    }

    // Builds one block into m_Buffer (emptied first) and returns it.
    const PerObjectLights& Build(const std::vector<ObjectLightEntry>& list, const RenderNode& node, uint32_t bits,
                                 uint32_t maxPixelLights, bool filterExcluded = false)
    {
        m_Buffer.clear();
        PerObjectLightSettings settings{PerObjectLightSettings::MakeFlags(bits, maxPixelLights), &m_Probes};
        BuildPerObjectLights(m_Buffer, list.data(), static_cast<uint32_t>(list.size()), m_Active, node,
                             filterExcluded, settings);
        return GetPerObjectLightsAt(m_Buffer, 0);
    }

    // Indices into m_Active of the block's per-pixel and vertex lights.
    std::vector<int> PixelIndices(const PerObjectLights& block) const
    {
        return IndicesOf(block.GetPixelLights(), block.pixelLightCount);
    }
    std::vector<int> VertexIndices(const PerObjectLights& block) const
    {
        return IndicesOf(block.GetVertexLights(), block.vertexLightCount);
    }
    int IndexOf(const ActiveLight* light) const
    {
        return light == nullptr ? -1 : static_cast<int>(light - m_Active.lights.data());
    }

    BuiltinShaderParamValues& Builtins() { return m_Device.GetBuiltinParamValues(); }

    RecordingGfxDevice m_Device;
    ScopedGlobalGfxDevice m_DeviceScope{m_Device};
    ShaderPassContext m_Pass{kMemShader};
    ActiveLights m_Active;
    LightProbeContext m_Probes;
    dynamic_array<uint8_t> m_Buffer = dynamic_array<uint8_t>(kMemTempAlloc);

private:
    std::vector<int> IndicesOf(const ActiveLight* const* lights, int count) const
    {
        std::vector<int> indices;
        for (int i = 0; i < count; ++i)
            indices.push_back(IndexOf(lights[i]));
        return indices;
    }
};
}  // namespace lightstest
