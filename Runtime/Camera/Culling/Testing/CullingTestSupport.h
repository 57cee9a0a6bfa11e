// Test support for culling: a plain (non-object) renderer, scene node lists
// built from boxes, a script-like component that journals "OnPreCull" and
// "OnWillRenderObject" and acts from inside them, recording light and
// shadow-caster culling services, and a fixture with cameras, component
// renderers, the renderer scene, the LOD group manager and the global job
// queue. Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/LODGroupManager.h"
#include "Runtime/Camera/Culling/LightCullingServices.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/Culling/RendererSceneInstall.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"

namespace cullingtest
{
enum : int32_t { kCullingScriptClassID = 1220 };

// A renderer that is no object: type, layer and cast-shadows mode as given;
// counts its main-thread fills.
class PlainRenderer : public BaseRenderer
{
public:
    explicit PlainRenderer(RendererType type = kRendererMesh, uint32_t layer = 0) : BaseRenderer(type), layer(layer)
    {
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
    }
    int FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request) override
    {
        ++mainThreadFills;
        return BaseRenderer::FillRenderNode(nodes, request);
    }
    uint32_t GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialID(int) const override { return kInstanceIDNone; }
    void UpdateTransformAndBounds() override {}
    void SetCastShadows(uint32_t mode) { m_RendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, mode); }

    uint32_t layer;
    std::atomic<int> mainThreadFills{0};
};

// Scene nodes and bounds for a set of renderers (one node each).
struct NodeSet
{
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;

    void Add(BaseRenderer* renderer, uint32_t layer, const AABB& box)
    {
        RendererSceneNode node{};
        node.renderer = renderer;
        node.layer = layer;
        node.staticIndex = -1;
        nodes.push_back(node);
        bounds.push_back(box);
    }
    CullingNodeList List() const { return CullingNodeList{bounds.data(), nodes.data(), nodes.size()}; }
};

// The journal of culling messages: "<game object>:precull" and
// "<game object>:willrender".
inline std::vector<std::string>& CullingJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

// A component standing in for a script: receives "OnPreCull" and
// "OnWillRenderObject" (the latter only when it asks for it) and runs its
// hooks from inside them.
class CullingScript : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(CullingScript, Component, kCullingScriptClassID)
public:
    CullingScript(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<CullingScript>(false); }
    static void InitializeClass()
    {
        GetMessageHandler().AddMessageHandler(kCullingScriptClassID, kOnPreCull, &OnPreCull, kMessageParameterNone);
        GetMessageHandler().AddMessageHandler(kCullingScriptClassID, kOnWillRenderObject, &OnWillRender,
                                              kMessageParameterNone);
    }
    uint32_t GetMessageInterest() const override { return wantsWillRender ? kInterestWillRenderObject : kInterestNone; }

    bool wantsWillRender = false;
    std::function<void()> onPreCull;
    std::function<void()> onWillRender;

private:
    static void OnPreCull(Object* receiver, int, MessageData&)
    {
        CullingScript* script = static_cast<CullingScript*>(receiver);
        CullingJournal().push_back(std::string(script->GetGameObject().GetName()) + ":precull");
        if (script->onPreCull)
            script->onPreCull();
    }
    static void OnWillRender(Object* receiver, int, MessageData&)
    {
        CullingScript* script = static_cast<CullingScript*>(receiver);
        CullingJournal().push_back(std::string(script->GetGameObject().GetName()) + ":willrender");
        if (script->onWillRender)
            script->onWillRender();
    }
};

// Light and shadow-caster culling that write their calls into one log
// ("cull lights <camera ID>", "active lights", "shadow casters", "wait
// shadows", "release shadows", "release lights", "copy lights", "per-object
// lights", "release per-object lights").
struct FakeActiveLights
{
    int copies = 0;
};

class RecordingLightCulling : public LightCullingServices, public ShadowCasterCullingServices
{
public:
    RecordingLightCulling()
        : m_PreviousLights(SetLightCullingServices(this)), m_PreviousShadows(SetShadowCasterCullingServices(this))
    {
    }
    ~RecordingLightCulling() override
    {
        SetLightCullingServices(m_PreviousLights);
        SetShadowCasterCullingServices(m_PreviousShadows);
    }
    RecordingLightCulling(const RecordingLightCulling&) = delete;
    RecordingLightCulling& operator=(const RecordingLightCulling&) = delete;

    void CullLights(const SceneCullingParameters& parameters, InstanceID camera, CameraCullingResults&) override
    {
        log.push_back("cull lights " + std::to_string(camera));
        lastCullingMask = parameters.parameters->cullingMask;
    }
    void BuildActiveLights(Camera&, CameraCullingResults& results) override
    {
        log.push_back("active lights");
        results.activeLights = reinterpret_cast<ActiveLights*>(new FakeActiveLights());
    }
    ActiveLights* CopyActiveLights(const ActiveLights&) override
    {
        log.push_back("copy lights");
        return reinterpret_cast<ActiveLights*>(new FakeActiveLights());
    }
    void ReleaseActiveLights(ActiveLights* lights) override
    {
        log.push_back("release lights");
        delete reinterpret_cast<FakeActiveLights*>(lights);
    }
    PerObjectLightLists* ComputePerObjectLights(int32_t renderPath, const RenderNodeQueue& queue, const ActiveLights&,
                                                JobFence&) override
    {
        log.push_back("per-object lights " + std::to_string(queue.GetNodeCount()));
        return reinterpret_cast<PerObjectLightLists*>(&perObjectToken);
    }
    void ReleasePerObjectLights(PerObjectLightLists*) override { log.push_back("release per-object lights"); }

    void CullShadowCasters(Camera&, CameraCullingResults& results) override
    {
        log.push_back("shadow casters");
        results.shadowCullRecords = reinterpret_cast<ShadowCasterCullRecord*>(&shadowToken);
        results.shadowCullRecordCount = 1;
    }
    void WaitForShadowCasterJobs(CameraCullingResults&) override
    {
        log.push_back("wait shadows");
        if (onWaitShadows)
            onWaitShadows();
    }
    void ReleaseShadowCasterRecords(CameraCullingResults& results) override
    {
        log.push_back("release shadows");
        results.shadowCullRecords = nullptr;
        results.shadowCullRecordCount = 0;
    }

    std::vector<std::string> log;
    uint32_t lastCullingMask = 0xDEADu;
    std::function<void()> onWaitShadows;

private:
    int perObjectToken = 0;
    int shadowToken = 0;
    LightCullingServices* m_PreviousLights;
    ShadowCasterCullingServices* m_PreviousShadows;
};

// Cameras and component renderers on game objects with real transforms,
// the renderer scene, the LOD group manager and the global job queue.
class CullingTest : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override
    {
        Renderer::RegisterClass();
        renderertest::TestRenderer::RegisterClass();
        renderertest::TestScript::RegisterClass();
        CullingScript::RegisterClass();
    }

    void InitializeMoreClasses() override
    {
        Renderer::InitializeClass();
        renderertest::TestScript::InitializeClass();
        CullingScript::InitializeClass();
    }

    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        // The renderer scene, its LOD group manager and the intermediate
        // renderer pools, as the player installs them.
        InstallRendererSceneServices();
        CullingJournal().clear();
        renderertest::VisibilityJournal().clear();
    }

    void TearDown() override
    {
        cameratest::CameraTest::TearDown();
        UninstallRendererSceneServices();
        Renderer::CleanupClass();
    }

    // A renderer at `position` (unit box) on its own game object with a
    // culling script; registered in the scene.
    renderertest::TestRenderer* MakeSceneRenderer(const char* name, const Vector3f& position, uint32_t layer = 0,
                                                  CullingScript** outScript = nullptr, bool wantsWillRender = false)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        go->SetLayer(layer);
        Transform* transform = Make<Transform>();
        renderertest::TestRenderer* renderer = Make<renderertest::TestRenderer>();
        CullingScript* script = Make<CullingScript>();
        script->wantsWillRender = wantsWillRender;
        go->AddComponentInternal(transform);
        go->AddComponentInternal(renderer);
        go->AddComponentInternal(script);
        renderer->Reset();
        transform->SetPosition(position);
        go->SetActive(true);
        Renderer::ProcessPendingSceneRefresh(true);
        if (outScript != nullptr)
            *outScript = script;
        return renderer;
    }

    // A camera with a culling script on its game object.
    Camera* MakeScriptedCamera(const char* name, CullingScript** outScript)
    {
        Camera* camera = MakeCamera(name);
        CullingScript* script = Make<CullingScript>();
        camera->GetGameObject().AddComponentInternal(script);
        *outScript = script;
        return camera;
    }

    // The names of the game objects of the visible dynamic renderers.
    static std::vector<std::string> VisibleNames(const CameraCullingResults& results)
    {
        std::vector<std::string> names;
        const VisibleIndexList& visible = results.visible[kCullingListDynamicRenderers];
        const RendererSceneNode* nodes = results.sceneCullingParameters.renderers[kCullingListDynamicRenderers].nodes;
        for (uint32_t i = 0; i < visible.count; ++i)
        {
            auto* renderer = dynamic_cast<Renderer*>(nodes[visible.indices[i]].renderer);
            names.push_back(renderer != nullptr ? renderer->GetGameObject().GetName() : "?");
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    jobstest::GlobalQueueScope m_Jobs;
};
}  // namespace cullingtest
