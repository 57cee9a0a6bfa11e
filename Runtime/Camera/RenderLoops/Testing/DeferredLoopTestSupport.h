// Test support for the two deferred loops on the recording device: shaders
// of light-mode passes, the camera events the loops fire, and a camera test
// with the graphics settings, the temporary pool, the global pass context,
// nodes of one material each and the top-level calls the device recorded.
// Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredLighting.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace deferredtest
{
// A shader of one subshader whose passes have the light modes; the
// subshader serves the render paths given (kRenderPath...).
class PassShader
{
public:
    PassShader(const char* name, const std::vector<int32_t>& lightModes, const std::vector<int>& paths)
    {
        Tintwork::RuntimeShader* runtime = QUARN_NEW(Tintwork::RuntimeShader, kMemShader)();
        Tintwork::SubShader* subShader = QUARN_NEW(Tintwork::SubShader, kMemShader)();
        for (int32_t mode : lightModes)
        {
            Tintwork::Pass* pass = QUARN_NEW(Tintwork::Pass, kMemShader)();
            pass->lightMode = mode;
            subShader->AddPass(pass);
        }
        runtime->AddSubShader(subShader);
        for (int path : paths)
            runtime->pathSubShaders[path] = 0;
        runtime->activeSubShader = 0;
        m_Scoped.reset(new shadertest::ScopedShader(name, runtime));
    }
    Shader* get() const { return m_Scoped->shader; }

private:
    std::unique_ptr<shadertest::ScopedShader> m_Scoped;
};

// The camera events the loops fired ("event N"), and what tests add.
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

inline void RecordEvent(Camera&, int32_t event)
{
    Events().push_back("event " + std::to_string(event));
}

// Projector nodes at a queue that note their draws among the events
// ("projector N").
inline void RecordProjectorDraw(const RenderNode*, int nodeIndex, ShaderPassContext&)
{
    Events().push_back("projector " + std::to_string(nodeIndex));
}
inline RenderNode RecordedProjectorNode(uint32_t queue)
{
    static RenderNodeCustomDraw draw{RecordProjectorDraw};
    RenderNode node{};
    node.producerKind = 1;
    node.layer = queue;
    node.customData = &draw;
    return node;
}

// Forward services that give every shadowed light a map, collected into a
// screen-space mask or not as the test says.
class MaskOrMapShadowServices : public ForwardRenderLoopServices
{
public:
    void ClearCamera(Camera&) override {}
    void ApplyAmbient() override {}
    void GetSpotCookie(TextureBindingInfo&) override {}
    bool PrepareShadowedLight(ForwardShaderRenderLoop&, ShadowedLight&) override { return true; }
    void RenderShadowedLight(ForwardShaderRenderLoop&, ShadowedLight& record, ShaderPassContext&) override
    {
        // Any texture: the device records its binding only.
        record.shadowTexture = TextureBindingInfo{1, kTexDim2D, 1.0f / 64.0f, 1.0f / 64.0f, 64.0f, 64.0f,
                                                  Vector4f(1.0f, 1.0f, 0.0f, 0.0f)};
        record.screenSpace = screenSpace ? 1 : 0;
    }
    void ReleaseShadowedLight(ShadowedLight&) override {}
    bool screenSpace = false;
};

class DeferredLoopTest : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override
    {
        Material::RegisterClass();
        Texture2D::RegisterClass();
    }
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        m_DeviceScope.reset(new ScopedGlobalGfxDevice(device));
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        m_PreviousHooks = GetRenderLoopPassHooks();
        GetRenderLoopPassHooks() = RenderLoopPassHooks{};
        GetRenderLoopPassHooks().cameraEvent = RecordEvent;
        Events().clear();
        settings = Make<GraphicsSettings>();
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kGraphicsSettings);
        TempRenderTexturePool::Create();
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
        camera = MakeCamera("Main");
        loop = CameraRenderLoop{};
        scene = new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SharedRendererScene), 16)) SharedRendererScene();
    }
    void TearDown() override
    {
        CleanupBuiltinTextures();
        ReleaseCameraRenderLoop(loop);
        if (scene != nullptr)
            scene->Release();
        for (SharedMaterialData* material : m_Materials)
            material->Release(kMemMaterial);
        m_Materials.clear();
        for (ActiveLight& light : lights.lights)
            light.lightData->Release();
        lights.lights.clear();
        UninstallLegacyDeferredLighting();
        UninstallDeferredShading();
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, m_PreviousSettings);
        TempRenderTexturePool::Destroy();
        GetRenderLoopPassHooks() = m_PreviousHooks;
        m_Shaders.clear();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        m_DeviceScope.reset();
        cameratest::CameraTest::TearDown();
        Material::CleanupClass();
    }

    Shader* MakeShader(const char* name, const std::vector<int32_t>& lightModes, const std::vector<int>& paths)
    {
        m_Shaders.emplace_back(new PassShader(name, lightModes, paths));
        return m_Shaders.back()->get();
    }

    // A node at world z (in front of the camera for z > 0) drawing one
    // material (the previous object's when asked), receiving shadows.
    void AddObject(Shader* shader, float z, uint32_t layer = 0, bool lightmapped = false,
                   bool sharePreviousMaterial = false)
    {
        SharedMaterialData* material = nullptr;
        if (sharePreviousMaterial && !m_Materials.empty())
        {
            material = m_Materials.back();
        }
        else
        {
            material = SharedMaterialData::Create();
            material->shader = shader;
            material->owner = static_cast<InstanceID>(m_Materials.size() + 1);
            m_Materials.push_back(material);
        }
        m_Slots.emplace_back(1, RenderNodeMaterial{material, -1});
        RenderNode node{};
        node.rendererData.worldAABB = AABB(Vector3f(0.0f, 0.0f, z), Vector3f(0.5f, 0.5f, 0.5f));
        node.rendererData.lightmapIndex = lightmapped ? 0 : kNoLightmap;
        node.rendererData.dynamicLightmapIndex = kNoLightmap;
        node.rendererData.rendererFlags = kReceiveShadowsBit;
        node.lightProbeProxyVolume = -1;
        node.layer = layer;
        node.materialCount = 1;
        node.materials = m_Slots.back().data();
        nodes.push_back(node);
    }

    // The camera's context over the nodes, 64 x 64; the lists are built
    // unless the camera render loop builds them itself.
    RenderLoopContext& PrepareContext(bool buildLists = true)
    {
        RenderLoopContext* context = PrepareRenderLoopContext(*camera, *scene, loop);
        context->nodes = nodes.data();
        context->nodeCount = static_cast<uint32_t>(nodes.size());
        if (buildLists)
            BuildRenderObjectLists(*context, nullptr, -1);
        context->viewportRect[2] = 64.0f;
        context->viewportRect[3] = 64.0f;
        return *context;
    }

    // The texts of the top-level calls named.
    std::vector<std::string> Calls(std::initializer_list<const char*> names) const
    {
        std::vector<std::string> out;
        for (const RecordedGfxCall& call : device.GetCalls())
        {
            if (call.depth != 0)
                continue;
            for (const char* name : names)
            {
                if (std::string(call.name) == name)
                    out.push_back(call.ToString());
            }
        }
        return out;
    }

    jobstest::GlobalQueueScope m_JobQueue;
    RecordingGfxDevice device;
    std::unique_ptr<ScopedGlobalGfxDevice> m_DeviceScope;
    std::vector<std::unique_ptr<PassShader>> m_Shaders;
    GraphicsSettings* settings = nullptr;
    Object* m_PreviousSettings = nullptr;
    RenderLoopPassHooks m_PreviousHooks;
    Camera* camera = nullptr;
    CameraRenderLoop loop;
    SharedRendererScene* scene = nullptr;
    CameraCullingResults results;
    ActiveLights lights;
    std::vector<RenderNode> nodes;
    std::vector<std::vector<RenderNodeMaterial>> m_Slots;
    std::vector<SharedMaterialData*> m_Materials;
    bool m_CreatedContext = false;
};
// A deferred loop fixture whose shadowed lights get a map from
// MaskOrMapShadowServices, under the default quality level (soft shadows
// within a distance).
template <class Loop>
class DeferredShadowsTest : public Loop
{
protected:
    void RegisterMoreClasses() override
    {
        Loop::RegisterMoreClasses();
        QualitySettings::RegisterClass();
    }
    void SetUp() override
    {
        Loop::SetUp();
        quality = this->template Make<QualitySettings>();
        quality->Reset();
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, quality);
        m_Previous = SetForwardRenderLoopServices(&services);
    }
    void TearDown() override
    {
        SetForwardRenderLoopServices(m_Previous);
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, nullptr);
        Loop::TearDown();
    }

    // Which of the three shadow keywords each immediate draw of the device
    // sees, from now until Stop.
    void RecordShadowKeywords()
    {
        shadowKeywordsSeen.clear();
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        this->device.scripts.ImmBegin = [this, &global](int, const ShaderChannelBindings*) {
            std::vector<bool> on;
            for (ShaderKeyword keyword : kShadowKeywords)
                on.push_back(global.keywords.IsEnabled(keyword));
            shadowKeywordsSeen.push_back(on);
        };
    }
    void StopRecordingShadowKeywords() { this->device.scripts.ImmBegin = nullptr; }
    // The three keywords with only the one given on.
    static std::vector<bool> OnlyShadowKeyword(ShaderKeyword expected)
    {
        std::vector<bool> only;
        for (ShaderKeyword keyword : kShadowKeywords)
            only.push_back(keyword == expected);
        return only;
    }

    static constexpr ShaderKeyword kShadowKeywords[] = {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube};
    QualitySettings* quality = nullptr;
    MaskOrMapShadowServices services;
    ForwardRenderLoopServices* m_Previous = nullptr;
    std::vector<std::vector<bool>> shadowKeywordsSeen;
};

// A case of the shadow keyword a deferred light's draw sees.
struct ShadowKeywordCase
{
    const char* name;
    int32_t type;
    bool screenSpace;
    ShaderKeyword expected;
};
}  // namespace deferredtest
