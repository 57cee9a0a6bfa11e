// Test support for shadow-caster culling: random boxes as a node list of
// plain renderers, a camera with quality settings (shadow distance), lights
// and their hand-built active-light entries. Included by tests and
// benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/Camera/Culling/CameraCulling.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

namespace shadowtest
{
// Boxes of random size and place in a cube of half size `spread` around
// `centre`: layers 0-3, cast-shadows mode 0-3, every fifth lightmapped.
struct RandomCasters
{
    std::vector<std::unique_ptr<cullingtest::PlainRenderer>> renderers;
    cullingtest::NodeSet set;

    RandomCasters(int count, uint32_t seed, const Vector3f& centre, float spread)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> place(-spread, spread);
        std::uniform_real_distribution<float> size(0.1f, 3.0f);
        for (int i = 0; i < count; ++i)
        {
            const uint32_t layer = static_cast<uint32_t>(random() % 4);
            auto renderer = std::make_unique<cullingtest::PlainRenderer>(kRendererMesh, layer);
            renderer->SetCastShadows(static_cast<uint32_t>(random() % 4));
            const Vector3f position = centre + Vector3f(place(random), place(random), place(random));
            const Vector3f extent(size(random), size(random), size(random));
            RendererData& data = renderer->GetRendererData();
            data.worldMatrix.SetTranslate(position);
            data.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), extent);
            data.worldAABB = AABB(position, extent);
            data.lightmapIndex = i % 5 == 0 ? 3 : kNoLightmap;
            set.Add(renderer.get(), layer, data.worldAABB);
            renderers.push_back(std::move(renderer));
        }
    }
};

// The culling fixture with lights and quality settings.
class ShadowCasterTest : public cullingtest::CullingTest
{
protected:
    void RegisterMoreClasses() override
    {
        cullingtest::CullingTest::RegisterMoreClasses();
        Light::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Cubemap::RegisterClass();
        QualitySettings::RegisterClass();
    }
    void InitializeMoreClasses() override
    {
        cullingtest::CullingTest::InitializeMoreClasses();
        Light::InitializeClass();
    }
    void SetUp() override
    {
        cullingtest::CullingTest::SetUp();
        m_Quality = Make<QualitySettings>();
        m_Quality->Reset();
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, m_Quality);
        QualitySetting& level = m_Quality->m_QualitySettings[m_Quality->GetCurrentIndex()];
        level.shadowDistance = 60.0f;
        level.shadowProjection = 0;
    }
    void TearDown() override
    {
        ReleaseActiveLights(m_Active);
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, nullptr);
        cullingtest::CullingTest::TearDown();
        Light::CleanupClass();
    }

    // A light with shadows (hard) of that type; directional and spot lights
    // face `forward`.
    Light* MakeShadowLight(int32_t type, const Vector3f& position, const Quaternionf& rotation, float range,
                           float spotAngle = 60.0f)
    {
        GameObject* go = Make<GameObject>();
        go->SetName("Light");
        Transform* transform = Make<Transform>();
        Light* light = Make<Light>();
        go->AddComponentInternal(transform);
        go->AddComponentInternal(light);
        transform->SetPositionAndRotation(position, rotation);
        light->Reset();
        SharedLightData& data = light->GetWritableLightData();
        data.m_Type = type;
        data.m_Range = range;
        data.m_SpotAngle = spotAngle;
        data.m_Shadows.m_Type = 1;
        data.m_CullingMask = 0x7;  // layers 0-2
        light->UpdateAfterChange();
        go->SetActive(true);
        return light;
    }

    // An entry for the light as culling fills it (casts shadows, no sphere
    // index: the light's own position and range are used).
    ActiveLight& AddActive(Light* light)
    {
        SharedLightData* data = light->GetSharedLightData();
        data->AddRef();
        ActiveLight entry{};
        entry.lightData = data;
        entry.shadowCasterIndex = -1;
        entry.castsShadows = 1;
        entry.isVisible = 1;
        entry.lightType = data->m_Type;
        entry.lightIndex = -1;
        entry.cullingMask = data->m_CullingMask;
        m_Active.lights.push_back(entry);
        return m_Active.lights.back();
    }

    // The camera's snapshot, culling parameters and scene parameters over
    // one node list (dynamic renderers).
    void PrepareCamera(Camera& camera, const cullingtest::NodeSet& set)
    {
        FillCameraRenderData(camera, kInstanceIDNone, -1, nullptr, false, m_Data);
        CameraCulling::SetupCullingParameters(camera, m_Parameters);
        m_Scene = SceneCullingParameters{};
        m_Scene.parameters = &m_Parameters;
        m_Scene.renderers[kCullingListDynamicRenderers] = set.List();
        m_Scene.alwaysSet = true;
        m_Scene.renderingPath = 1;
    }

    QualitySettings* m_Quality = nullptr;
    ActiveLights m_Active;
    CameraRenderData m_Data;
    CullingParameters m_Parameters;
    SceneCullingParameters m_Scene;
};
}  // namespace shadowtest
