// One camera's opaque pass on the recording device with logging off. 32
// point lights over a lit object: legacy deferred lighting (normals pass,
// the lights into the light buffer, final pass) against deferred shading
// (the G-buffer, the same lights into the lighting target, final pass);
// both draw the 32 lights as quads tested against the stencil. And 64 point
// lights over 16 lit objects: deferred shading against the forward loop,
// which lights each object with its base pass and one additional pass per
// light.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <new>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredLighting.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

namespace legacydeferredbench
{
// Times whole camera renders of a small synthetic scene, with the device's call recording off
// while the clock runs. LegacyBenchScene is built before the timed loop and swaps its own class
// tables, screen, device, hooks and graphics settings into process-wide slots. Its destructor puts
// the previous ones back, so two scenes may nest but must not interleave. A render prepares the
// loop context, gives it the scene's nodes, builds the object lists, runs one path and releases
// the loop. The two 64-light benchmarks then render once more with recording on to report a call
// count.
const int kLegacyBenchLightCount = 32;

// The 64 x 64 size is the one Render and RenderForward write into their viewports; change the
// three together.
class LegacyBenchScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 64; }
    int32_t GetHeight() const override { return 64; }
};

// A shader of one subshader with passes of the light modes.
Shader* MakeLegacyBenchShader(std::vector<std::unique_ptr<shadertest::ScopedShader>>& keep, const char* name,
                              std::vector<int32_t> modes, int path)
{
    Tintwork::RuntimeShader* runtime = QUARN_NEW(Tintwork::RuntimeShader, kMemShader)();
    Tintwork::SubShader* subShader = QUARN_NEW(Tintwork::SubShader, kMemShader)();
    for (int32_t mode : modes)
    {
        // Passes are added in the order of modes, so a mode's position is its pass index. The two
        // deferred lighting shaders pass two modes because their materials are drawn with pass 0
        // or pass 1, depending on the camera's dynamic range.
        Tintwork::Pass* pass = QUARN_NEW(Tintwork::Pass, kMemShader)();
        pass->lightMode = mode;
        subShader->AddPass(pass);
        if (mode == kLightModeForwardAdd)
            subShader->hasForwardAddPass = true;
    }
    runtime->AddSubShader(subShader);
    // Maps just the requested path to the single subshader at index 0. A shader that serves
    // several paths needs the other entries filled in by the caller, as the constructor does for
    // Bench/Lit.
    runtime->pathSubShaders[path] = 0;
    runtime->activeSubShader = 0;
    // keep holds pointers, so a growing vector moves those and leaves the ScopedShader objects
    // where they are. The returned shader comes from the entry just added, so keep must outlive
    // its use.
    keep.emplace_back(new shadertest::ScopedShader(name, runtime));
    return keep.back()->shader;
}

// A camera, the deferred paths' materials, lit objects in a row and point
// lights reaching all of them (32 and one object unless asked), in a class
// registry of its own. Every object lists every light for the forward loop.
class LegacyBenchScene
{
public:
    explicit LegacyBenchScene(int lightCount = kLegacyBenchLightCount, int objectCount = 1)
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        // Swapped in before the first RegisterClass, so the registrations below go into the fresh
        // tables and the process's own stay untouched. Base classes are registered ahead of the
        // classes derived from them, and the derived ranges are built once the list is complete.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        Camera::RegisterClass();
        GraphicsSettings::RegisterClass();
        Material::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        Camera::InitializeClass();
        GetMessageHandler().ResolveAll();
        m_PreviousScreen = ExchangeScreenManager(new LegacyBenchScreen());
        CameraManager::Create();
        // Remembers whether the queue is this scene's own. The destructor destroys it just in that
        // case, so a queue that was already running survives the benchmark.
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();

        device.SetRecording(false);
        m_DeviceScope.reset(new ScopedGlobalGfxDevice(device));
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        // Written after SetRenderTextureCaps, so this value is the one that stands.
        GetGraphicsCapabilities().maxMRTs = 4;
        // Has to be read before CreateGlobal: afterwards the context exists either way, and the
        // destructor could not tell whether it should destroy it.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        m_PreviousHooks = GetRenderLoopPassHooks();
        // Clears hooks left by earlier code in the process. Render calls the two loops directly
        // and does not need them installed.
        GetRenderLoopPassHooks() = RenderLoopPassHooks{};
        TempRenderTexturePool::Create();
        settings = Create<GraphicsSettings>();
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kGraphicsSettings);
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
        settings->m_Deferred.m_Shader.instanceID =
            MakeLegacyBenchShader(m_Shaders, "Hidden/Bench-Deferred", {kLightModeAlways, kLightModeAlways},
                                  kRenderPathForward)
                ->GetInstanceID();
        settings->m_LegacyDeferred.m_Shader.instanceID =
            MakeLegacyBenchShader(m_Shaders, "Hidden/Bench-Legacy", {kLightModeAlways, kLightModeAlways},
                                  kRenderPathForward)
                ->GetInstanceID();
        settings->m_DeferredReflections.m_Shader.instanceID = kInstanceIDNone;

        // The objects: a Deferred pass, the two pre-pass passes and the two
        // forward passes.
        Shader* lit = MakeLegacyBenchShader(m_Shaders, "Bench/Lit",
                                            {kLightModeDeferred, kLightModePrepassBase, kLightModePrepassFinal,
                                             kLightModeForwardBase, kLightModeForwardAdd},
                                            kRenderPathPrepass);
        Tintwork::RuntimeShader* runtime = lit->GetRuntimeShader();
        // MakeLegacyBenchShader mapped the pre-pass path; these two lines send the deferred and
        // forward paths to the same subshader. One material can then be drawn by the three loops,
        // each picking its passes by light mode.
        runtime->pathSubShaders[kRenderPathDeferred] = 0;
        runtime->pathSubShaders[kRenderPathForward] = 0;
        m_Material = SharedMaterialData::Create();
        m_Material->shader = lit;
        m_Material->owner = 1;
        // The nodes store the address of this member, so they share one material slot and must not
        // be used after the scene is gone.
        m_Slot = RenderNodeMaterial{m_Material, -1};
        for (int i = 0; i < objectCount; ++i)
        {
            RenderNode node{};
            // Centres lie 0.3 apart along x. The halving is integer division: 16 objects run from
            // i - 8 = -8 to 7, so x goes from -2.4 to 2.1, and a single object sits at x = 0.
            const Vector3f centre(0.3f * static_cast<float>(i - objectCount / 2), 0.0f, 5.0f);
            node.rendererData.worldMatrix.SetTranslate(centre);
            node.rendererData.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
            node.rendererData.lightmapIndex = kNoLightmap;
            node.rendererData.dynamicLightmapIndex = kNoLightmap;
            node.rendererData.layeringKey = kDefaultLayeringKey;
            // With shadows received, the object's stencil value lacks the 32 bit that
            // ComputeLegacyDeferredStencil adds for objects without them.
            node.rendererData.rendererFlags = kReceiveShadowsBit;
            // The value-initialised node holds 0 here, which would read as the first index, so the
            // absence of a proxy volume and of probes is written out as -1.
            node.lightProbeProxyVolume = -1;
            node.reflectionProbe0 = -1;
            node.reflectionProbe1 = -1;
            node.materialCount = 1;
            node.materials = &m_Slot;
            nodes.push_back(node);
        }

        for (int i = 0; i < lightCount; ++i)
        {
            // The reference from Create is kept by the entry in lights, and the destructor gives
            // it back with one Release per light.
            SharedLightData* data = SharedLightData::Create();
            data->Reset();
            data->m_Type = 2;
            // Ranges differ from light to light: 2.0 to 5.1 for 32 lights, 2.0 to 8.3 for 64.
            // Precalc comes after the type and range are set, so that what it derives matches
            // them.
            data->m_Range = 2.0f + 0.1f * static_cast<float>(i);
            data->Precalc();
            ActiveLight light{};
            light.lightData = data;
            light.lightType = 2;
            light.isVisible = 1;
            light.cullingMask = 0xFFFFFFFFu;
            light.shadowCasterIndex = -1;
            // Both rectangles span the full 0 to 1 range, so no light is narrowed to a part of the
            // screen.
            light.screenRect[0] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
            light.screenRect[1] = light.screenRect[0];
            lights.lights.push_back(light);
        }
        results.activeLights = &lights;
        for (int n = 0; n < objectCount; ++n)
        {
            // Object n's entries run from offsets[n] up to, but not including, offsets[n + 1].
            // With 16 objects and 64 lights the offsets are 0, 64, 128 and so on up to 960.
            lightLists.offsets.push_back(static_cast<uint32_t>(lightLists.entries.size()));
            // The second value falls by one per light, from 100 to 37 with 64 lights, so each
            // object's list is in descending order and stays positive.
            for (int i = 0; i < lightCount; ++i)
                lightLists.entries.push_back(ObjectLightEntry{static_cast<uint32_t>(i), 100.0f - static_cast<float>(i)});
        }
        // The closing offset, 1024 for 16 x 64, gives the last object an end. Without it the list
        // would have one offset too few.
        lightLists.offsets.push_back(static_cast<uint32_t>(lightLists.entries.size()));
        probes.ambientProbe.SetZero();

        GameObject* go = Create<GameObject>();
        Transform* transform = Create<Transform>();
        camera = Create<Camera>();
        go->AddComponentInternal(transform);
        go->AddComponentInternal(camera);
        camera->Reset();
        // Activated last, when the transform and the reset camera are both attached.
        go->SetActive(true);
        // Placement new into aligned job memory, so the scene is given up through Release in the
        // destructor and not with delete.
        scene = new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SharedRendererScene), 16)) SharedRendererScene();
    }

    ~LegacyBenchScene()
    {
        ReleaseCameraRenderLoop(loop);
        scene->Release();
        for (ActiveLight& light : lights.lights)
            light.lightData->Release();
        lights.lights.clear();
        m_Material->Release(kMemMaterial);
        // Both uninstalls drop process-wide materials made from this scene's settings and shaders,
        // so they run while the created objects, m_Shaders and the class tables still exist.
        UninstallLegacyDeferredLighting();
        UninstallDeferredShading();
        // Goes from the newest object to the oldest: camera, transform, game object, settings.
        // Looking up the ID skips an object that has already gone along with another one, where a
        // stored pointer would dangle.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, m_PreviousSettings);
        // The pool is destroyed before m_DeviceScope is reset, so its targets are freed while the
        // device that made them is still the global one.
        TempRenderTexturePool::Destroy();
        GetRenderLoopPassHooks() = m_PreviousHooks;
        m_Shaders.clear();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        m_DeviceScope.reset();
        if (m_OwnQueue)
            DestroyJobQueue();
        CameraManager::Destroy();
        // ExchangeScreenManager returns the manager it takes out, which is the LegacyBenchScreen
        // made in the constructor; the previous manager is back in place.
        delete ExchangeScreenManager(m_PreviousScreen);
        Camera::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        Material::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        // The class cleanups above work on this scene's tables, so the exchange follows them, and
        // the tables are destroyed once they are no longer current.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // One camera render of the path; its targets go back to the pool.
    void Render(bool legacy)
    {
        RenderLoopContext* context = PrepareRenderLoopContext(*camera, *scene, loop);
        // The nodes must be set before BuildRenderObjectLists, which fills context->opaqueList
        // from them. This setup is inside the timed loop, so the result covers list building as
        // well as drawing.
        context->nodes = nodes.data();
        context->nodeCount = static_cast<uint32_t>(nodes.size());
        BuildRenderObjectLists(*context, nullptr, -1);
        context->viewportRect[2] = 64.0f;
        context->viewportRect[3] = 64.0f;
        context->renderData.shadowDistance = 20.0f;
        RenderObjectList forwardList(kMemTempJobAlloc);
        DeferredPassOutput output{};
        if (legacy)
            RunLegacyDeferredLoop(*context, context->opaqueList, results, forwardList, output);
        else
            RunDeferredShadingLoop(*context, context->opaqueList, results, forwardList, output);
        benchmark::DoNotOptimize(output.depthTexture);
        // Releasing on each pass lets the next iteration start from the same state and reuse
        // pooled targets.
        ReleaseCameraRenderLoop(loop);
    }

    // One camera render of the same objects and lights through the forward
    // loop: each object's base pass and an additional pass for each light
    // (as many pixel lights as there are lights).
    void RenderForward()
    {
        RenderLoopContext* context = PrepareRenderLoopContext(*camera, *scene, loop);
        context->nodes = nodes.data();
        context->nodeCount = static_cast<uint32_t>(nodes.size());
        BuildRenderObjectLists(*context, nullptr, -1);
        ForwardRenderInputs inputs;
        inputs.camera = camera;
        inputs.nodes = nodes.data();
        inputs.nodeCount = static_cast<uint32_t>(nodes.size());
        inputs.lights = &lights;
        inputs.lightLists = &lightLists;
        inputs.probes = &probes;
        inputs.worldToCamera = context->worldToCamera;
        inputs.viewportRect = Vector4f(0.0f, 0.0f, 64.0f, 64.0f);
        ForwardLoopQuality quality;
        // The limit equals the number of lights, so none is dropped from per-pixel lighting. With
        // 64 lights and 16 objects that makes 1024 additional passes.
        quality.pixelLightCount = static_cast<int32_t>(lights.lights.size());
        JobFence sortFence;
        // Preparation and execution share sortFence: the sort started here may still be running on
        // return, so the fence must be handed on to RunForwardExecution.
        ForwardShaderRenderLoop* forward = PrepareForwardRenderLoop(
            inputs, context->opaqueList.data(), context->opaqueList.size(), true, quality, sortFence);
        const ActiveLight* mainLight = PrepareShadowedLights(*forward, nullptr);
        RunForwardExecution(forward, sortFence, mainLight, false, true, true, 0);
        ReleaseCameraRenderLoop(loop);
    }

    // Declared first and therefore destroyed last, after the members that may still refer to the
    // device.
    RecordingGfxDevice device;
    GraphicsSettings* settings = nullptr;
    Camera* camera = nullptr;
    CameraRenderLoop loop{};
    SharedRendererScene* scene = nullptr;
    CameraCullingResults results;
    ActiveLights lights;
    PerObjectLightLists lightLists;
    LightProbeContext probes;
    std::vector<RenderNode> nodes;

private:
    template<class T>
    T* Create()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        // Keeps the ID and not the pointer, so the destructor can find out whether the object
        // still exists.
        m_Created.push_back(object->GetInstanceID());
        return object;
    }

    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    ScreenManager* m_PreviousScreen = nullptr;
    std::unique_ptr<ScopedGlobalGfxDevice> m_DeviceScope;
    std::vector<std::unique_ptr<shadertest::ScopedShader>> m_Shaders;
    std::vector<InstanceID> m_Created;
    RenderLoopPassHooks m_PreviousHooks;
    Object* m_PreviousSettings = nullptr;
    SharedMaterialData* m_Material = nullptr;
    RenderNodeMaterial m_Slot{};
    bool m_CreatedContext = false;
    bool m_OwnQueue = false;
};

void BM_LegacyDeferredLights32(benchmark::State& state)
{
    LegacyBenchScene scene;
    for (auto _ : state)
        scene.Render(true);
}
BENCHMARK(BM_LegacyDeferredLights32)->Unit(benchmark::kMicrosecond);

void BM_DeferredShadingLights32(benchmark::State& state)
{
    LegacyBenchScene scene;
    for (auto _ : state)
        scene.Render(false);
}
BENCHMARK(BM_DeferredShadingLights32)->Unit(benchmark::kMicrosecond);

const int kForwardBenchLightCount = 64;
const int kForwardBenchObjectCount = 16;

// The recorded calls of the name in one more render, recording on.
template<class Render>
double CountRecordedCalls(LegacyBenchScene& scene, const char* name, Render render)
{
    scene.device.SetRecording(true);
    // Calls recorded earlier stay in the list, so counting starts at this index and covers just
    // the render that follows.
    const size_t before = scene.device.GetCalls().size();
    render();
    double count = 0.0;
    const std::vector<RecordedGfxCall>& calls = scene.device.GetCalls();
    // Depth 0 keeps top-level calls and leaves out those recorded inside another call, so an
    // operation is not counted twice. The name is compared by its text, not by its pointer.
    for (size_t i = before; i < calls.size(); ++i)
        count += calls[i].depth == 0 && std::string(calls[i].name) == name ? 1.0 : 0.0;
    scene.device.SetRecording(false);
    return count;
}

void BM_DeferredShadingPointLights64(benchmark::State& state)
{
    LegacyBenchScene scene(kForwardBenchLightCount, kForwardBenchObjectCount);
    for (auto _ : state)
        scene.Render(false);
    // A stencil state bound per object, per light and around the lights.
    state.counters["stencil binds"] = CountRecordedCalls(scene, "BindStencilState", [&] { scene.Render(false); });
}
BENCHMARK(BM_DeferredShadingPointLights64)->Unit(benchmark::kMicrosecond);

void BM_ForwardAdditivePointLights64(benchmark::State& state)
{
    LegacyBenchScene scene(kForwardBenchLightCount, kForwardBenchObjectCount);
    for (auto _ : state)
        scene.RenderForward();
    // One light's scissor per object and light: 16 x 64.
    state.counters["light passes"] = CountRecordedCalls(scene, "SetScissorBox", [&] { scene.RenderForward(); });
}
BENCHMARK(BM_ForwardAdditivePointLights64)->Unit(benchmark::kMicrosecond);
}  // namespace legacydeferredbench
