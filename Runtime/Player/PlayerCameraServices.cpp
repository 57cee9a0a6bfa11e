/*
 * Connects the player loop, the screenshot code and the scripts' render callbacks to the cameras
 * and the renderer scene. InstallPlayerCameraServices places three file-wide objects and two
 * functions in global slots, and the rest of the player calls through those. Most methods look
 * their manager up at the moment of the call and do nothing when it is absent, so a player without
 * cameras or textures can still run its frames. Uninstalling gives up a slot if it still holds
 * what was put there.
 */
#include "Runtime/Player/PlayerCameraServices.h"

#include "Runtime/Textures/Substance/SubstanceProcessingSystem.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Culling/RendererSceneInstall.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/SceneManager/PlayerSceneLoading.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/ProbeProxyVolumeManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The slots keep the addresses of these objects, so they need to live as long as the program;
// uninstalling also compares against the addresses to recognise its own entries.
PlayerCameraRendering s_Rendering;
PlayerCameraScreenshots s_Screenshots;
PlayerScriptRenderHooks s_ScriptRenderHooks;

// Resolved again on every call, so a camera destroyed since its ID was handed out comes back as
// null and the callers skip it.
Camera* FindCamera(InstanceID id)
{
    return PPtr<Camera>::FromInstanceID(id).Dereference();
}

// The managed Camera class's pre-render and post-render events.
void FireManagedCameraRender(Camera& camera, bool post)
{
    // Passed by address as the single argument, so it has to be a local that outlives the call.
    const int32_t cameraID = camera.GetInstanceID();
    InvokeCoreStaticMethod(post ? kCoreMethodCameraFireOnPostRender : kCoreMethodCameraFireOnPreRender, &cameraID, 1);
}
}  // namespace

// Motion vectors need the last position of the objects and of the camera, so both are saved
// together, and neither is when no camera asks for them.
void PlayerCameraRendering::StorePreviousFrameMatrices()
{
    CameraManager* cameras = GetCameraManagerPtr();
    if (cameras == nullptr || !cameras->AnyCameraNeedsMotionVectors())
        return;
    if (RendererSceneServices* scene = GetRendererSceneServices())
        scene->SavePreviousMatrices();
    cameras->SavePreviousViewProjections();
}

void PlayerCameraRendering::UpdateVisibility()
{
    if (RendererSceneServices* scene = GetRendererSceneServices())
        scene->EndFrameVisibility();
}

void PlayerCameraRendering::ReleaseUnusedTemporaryRenderTextures()
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->PurgeUnused(TempRenderTexturePool::kFrameMaxAge);
}

// Uses an age limit of its own for the pooled textures, separate from the per-frame one. The
// device is asked for after checking that it exists, because GetGfxDevice returns a reference and
// has no way to say there is none.
void RefreshRenderingAfterSceneLoad()
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->PurgeUnused(TempRenderTexturePool::kSceneLoadMaxAge);
    if (HasGfxDevice())
        GetGfxDevice().ForgetCachedState();
}

// The procedural processing system's frame: results taken, requests handed
// over, generated outputs uploaded.
void PlayerCameraRendering::ProcessProceduralMaterialQueue()
{
    if (SubstanceProcessingSystem* system = SubstanceProcessingSystem::Get())
        system->Update(0);
}

void PlayerCameraRendering::PrepareRenderers()
{
    PrepareSceneForRendering();
}

// The frame's skinning of every skinned mesh renderer in the scene: on the
// device for those it skins, the others as one asynchronous device command.
// The first frame that skins anything says how many went each way.
void PlayerCameraRendering::UpdateSkinnedMeshes()
{
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    // The qualifier is needed: inside this method the bare name would find the method itself.
    Quarn::UpdateSkinnedMeshes(1, &skinned);
    static bool s_Reported = false;
    // The flag stays unset on frames that skin nothing, so the report waits for the first frame
    // that has something to count, then is not repeated in this process.
    if (s_Reported || skinned.empty())
        return;
    s_Reported = true;
    size_t onDevice = 0;
    for (SkinnedMeshRenderer* renderer : skinned)
        onDevice += renderer->SkinnedOnDevice() ? 1 : 0;
    // With five renderers of which two skin on the device, this prints 3 and 2.
    PrintConsole("Player: %zu skinned meshes skin on the CPU and %zu on the device\n", skinned.size() - onDevice,
                 onDevice);
}

// Renderers queued for a single frame are normally dropped once it is drawn. A frame that draws
// nothing has to drop them too, or they would pile up until the next drawn one.
void PlayerCameraRendering::UpdateCamerasWithoutRendering()
{
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->ClearIntermediateRenderers();
}

// Covers the off-screen cameras, despite the name; those on screen are drawn per display by
// RenderDisplayCameras.
void PlayerCameraRendering::RenderAllCameras()
{
    // The proxy volumes' coefficients are ready before any camera renders.
    if (ProbeProxyVolumeManager* volumes = GetProbeProxyVolumeManager())
        volumes->Update();
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->RenderOffscreenCameras();
}

void PlayerCameraRendering::SetBackBufferActive()
{
    // Without render textures nothing else is ever bound.
    if (RenderTextureServices* textures = GetRenderTextureServices())
        textures->SetBackBufferActive();
}

void PlayerCameraRendering::RenderDisplayCameras(int32_t displayIndex)
{
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->RenderCameras(displayIndex);
}

void PlayerCameraRendering::ReleaseIntermediateRenderers()
{
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->ClearIntermediateRenderers();
}

// Appends to the array without clearing it. IDs that no longer resolve are left out, so fewer
// entries than on-screen IDs may be added.
void PlayerCameraScreenshots::GetOnScreenCameras(dynamic_array<ScreenshotCamera>& outCameras)
{
    CameraManager* cameras = GetCameraManagerPtr();
    if (cameras == nullptr)
        return;
    for (InstanceID id : cameras->GetOnscreenCameras())
    {
        if (Camera* camera = FindCamera(id))
            outCameras.push_back(ScreenshotCamera{id, camera->GetNormalizedViewportRect()});
    }
}

void PlayerCameraScreenshots::SetNormalizedViewportRect(InstanceID id, const Rectf& rect)
{
    if (Camera* camera = FindCamera(id))
        camera->SetNormalizedViewportRect(rect);
}

void PlayerCameraScreenshots::ResetProjectionMatrix(InstanceID id)
{
    if (Camera* camera = FindCamera(id))
        camera->ResetProjectionMatrix();
}

// On false the four outputs are untouched, so the caller has to check the result before reading
// them. The size is that of the camera's own rectangle in pixels, not of the whole screen.
bool PlayerCameraScreenshots::GetProjection(InstanceID id, float& outPixelWidth, float& outPixelHeight,
                                            Matrix4x4f& outProjection, bool& outOrthographic)
{
    Camera* camera = FindCamera(id);
    if (camera == nullptr)
        return false;
    const Rectf rect = camera->GetPixelRect();
    outPixelWidth = rect.width;
    outPixelHeight = rect.height;
    outProjection = camera->GetProjectionMatrix();
    outOrthographic = camera->GetOrthographic();
    return true;
}

void PlayerCameraScreenshots::SetProjectionMatrix(InstanceID id, const Matrix4x4f& projection)
{
    if (Camera* camera = FindCamera(id))
        camera->SetProjectionMatrix(projection);
}

void PlayerScriptRenderHooks::AddRenderObject(BehaviourListNode& node)
{
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->AddRenderObjectBehaviour(node);
}

namespace
{
// The script image effects' callback: every script component registers the
// scripting bridge's one callback, kept here.
ScriptImageFilterCallback s_ScriptImageFilter = nullptr;

// Adapts the filter list's callback, which takes any Object, to the scripts' one. The unchecked
// cast holds because AddImageFilter registers this function with a MonoBehaviour as the context.
void CallScriptImageFilter(Object& context, RenderTexture* source, RenderTexture* destination)
{
    if (s_ScriptImageFilter != nullptr)
        s_ScriptImageFilter(static_cast<MonoBehaviour&>(context), source, destination);
}
}  // namespace

// The class ID is compared before the component is cast to Camera, so a call for another kind of
// component is ignored, as is one without a callback.
void PlayerScriptRenderHooks::AddImageFilter(Component& camera, MonoBehaviour& behaviour,
                                             ScriptImageFilterCallback callback, bool opaque, bool transformsToLDR)
{
    if (camera.GetClassID() != CLASS_Camera || callback == nullptr)
        return;
    // One slot serves all script filters: the latest callback is used for those added earlier too,
    // which relies on every caller passing the same one.
    s_ScriptImageFilter = callback;
    GetOrCreateCameraImageFilters(static_cast<Camera&>(camera))
        .AddFilter(ImageFilter{&behaviour, CallScriptImageFilter, transformsToLDR, opaque});
}

// A filter is found by its behaviour together with CallScriptImageFilter, the pair it was added
// with, so the callback argument is not needed. The lookup here does not create a filter list for
// a camera that has none.
void PlayerScriptRenderHooks::RemoveImageFilter(Component& camera, MonoBehaviour& behaviour, ScriptImageFilterCallback)
{
    if (camera.GetClassID() != CLASS_Camera)
        return;
    if (ImageFilters* filters = GetCameraImageFilters(static_cast<Camera&>(camera)))
        filters->RemoveFilter(&behaviour, CallScriptImageFilter);
}

// Behaviours of other classes can be in the list, so the ID is checked before the cast.
void PlayerScriptRenderHooks::SendRenderObject(Behaviour& behaviour)
{
    if (behaviour.GetClassID() == CLASS_MonoBehaviour)
        static_cast<MonoBehaviour&>(behaviour).RenderObject();
}

// The script hooks object fills two slots, since it implements both interfaces. Anything added
// here needs its counterpart in UninstallPlayerCameraServices.
void InstallPlayerCameraServices()
{
    InstallRendererSceneServices();
    SetPlayerLoopRendering(&s_Rendering);
    SetScreenshotSceneServices(&s_Screenshots);
    SetScriptRenderHost(&s_ScriptRenderHooks);
    SetRenderObjectMessageServices(&s_ScriptRenderHooks);
    SetSceneLoadRenderingRefresh(&RefreshRenderingAfterSceneLoad);
    GetCameraRenderHooks().fireManagedRender = &FireManagedCameraRender;
}

void PlayerCameraRendering::ProcessPendingShaderChanges()
{
    Shader::ProcessPendingShaderFixups();
}

// Each slot is compared before it is cleared, so a service that someone else installed in the
// meantime stays in place.
void UninstallPlayerCameraServices()
{
    if (GetPlayerLoopRendering() == &s_Rendering)
        SetPlayerLoopRendering(nullptr);
    if (GetScreenshotSceneServices() == &s_Screenshots)
        SetScreenshotSceneServices(nullptr);
    if (GetScriptRenderHost() == &s_ScriptRenderHooks)
        SetScriptRenderHost(nullptr);
    if (GetRenderObjectMessageServices() == &s_ScriptRenderHooks)
        SetRenderObjectMessageServices(nullptr);
    // The previous function is learned by swapping in null; if it turns out to be another one, it
    // is put back.
    SceneLoadRenderingRefresh refresh = SetSceneLoadRenderingRefresh(nullptr);
    if (refresh != &RefreshRenderingAfterSceneLoad)
        SetSceneLoadRenderingRefresh(refresh);
    if (GetCameraRenderHooks().fireManagedRender == &FireManagedCameraRender)
        GetCameraRenderHooks().fireManagedRender = nullptr;
    // Released last, the reverse of the install order, where the renderer scene comes first.
    UninstallRendererSceneServices();
}
