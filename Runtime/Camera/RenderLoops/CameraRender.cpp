/*
 * Takes a camera from culling results to a finished picture. The camera manager comes in through
 * the installed frame sequence, which culls and then calls RenderCulled, while RenderOnDemand and
 * RenderToCubemap cull for themselves and can put the previous device state back afterwards.
 * RenderCulled draws depth textures, has SetupRender choose the target and fill the shader values,
 * runs the camera's render loop, applies image effects and then releases the temporaries. Sky,
 * halos, GUI and managed callbacks are reached through one shared table of function pointers,
 * where a null entry means that step is skipped. InstallCameraRenderSequence has to run before the
 * manager and the render loop can reach this code.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"

#include <cmath>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/CameraCulling.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/BillboardCamera.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/GraphicsHelper.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"
#include "Runtime/Camera/RenderLoops/Skybox.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Value-initialised, so each pointer starts null, and the calls made here test for that first.
// GetCameraRenderHooks hands out this same object, so an entry filled in elsewhere takes effect at
// once.
CameraRenderHooks s_Hooks = {};

// A null result stands for "no render texture". Callers then fall back to the camera's explicit
// buffers or to the back buffer.
RenderTexture* ResolveRenderTexture(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    return PPtr<RenderTexture>::FromInstanceID(id).Dereference();
}

bool IsCameraEnabled(const Camera& camera)
{
    return camera.GetEnabled();
}

void RaiseEvent(Camera& camera, int32_t event)
{
    if (RenderLoopPassHooks& hooks = GetRenderLoopPassHooks(); hooks.cameraEvent != nullptr)
        hooks.cameraEvent(camera, event);
}

void SendCameraMessage(Camera& camera, const MessageIdentifier& message)
{
    MessageData data;
    camera.SendMessage(message, data);
}

// The deleter GetRenderLoop registers with the camera. The loop's own resources go first, while
// the filters and command buffers they may refer to still exist, and the temporaries are released
// while the buffers are still in their set. Only the command buffers need a null test, because
// methods are called on them; deleting null filters does nothing.
void DestroyRenderLoop(CameraRenderLoop* loop)
{
    ReleaseCameraRenderLoop(*loop);
    delete loop->imageFilters;
    if (loop->commandBuffers != nullptr)
    {
        loop->commandBuffers->ReleaseTemporaries();
        loop->commandBuffers->RemoveAll();
        delete loop->commandBuffers;
    }
    delete loop;
}

// Missing quality settings count as anti-aliasing off, so their absence does not block HDR in
// SetupRender. AreSoftParticlesOn goes the other way and treats missing settings as off for its
// feature.
bool IsQualityAntiAliasingOff()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality == nullptr || quality->GetCurrent().antiAliasing == 0;
}

bool AreSoftParticlesOn()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softParticles;
}

// After RenderCulled's loop: the post-render messages, the mirrored winding
// reset and the shader system's pending work.
void FinishCameraRender(Camera& camera, uint32_t flags)
{
    // Only the messages depend on the flag. The winding reset and the finishing hook run for
    // silent renders too, so a mirrored winding does not carry over into the next camera.
    if ((flags & kRenderFlagNoMessages) == 0)
    {
        SendCameraMessage(camera, kOnPostRender);
        if (s_Hooks.fireManagedRender != nullptr)
            s_Hooks.fireManagedRender(camera, true);
    }
    GetGfxDevice().SetMirroredModelWinding(false);
    if (s_Hooks.cameraFinished != nullptr)
        s_Hooks.cameraFinished(camera);
}

// RenderCulled calls this only without a replacement shader. It passes the view matrix the loop
// was set up with, so halos and flares line up even when the caller supplied its own matrices.
void RenderHalosAndFlares(Camera& camera, CameraCullingResults& results, ShaderPassContext& context,
                          const Matrix4x4f& worldToCamera)
{
    if (s_Hooks.renderHalos != nullptr)
        s_Hooks.renderHalos(camera, results, context, worldToCamera);
    if (s_Hooks.renderFlares != nullptr)
        s_Hooks.renderFlares(camera, worldToCamera);
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->InvokeOnRenderObject();
}

// The device state a scripted render puts back.
struct SavedRenderState
{
    RectInt viewport;
    RenderTexture* active;
    bool srgbOutput;
    // Kept as an ID rather than a pointer because the render in between can run scripts that
    // destroy the camera. Restore looks it up again and copes with null.
    InstanceID currentCamera;
    Matrix4x4f view;
    Matrix4x4f model;
    Matrix4x4f projection;

    // Must run before the caller changes the current camera or the target, since it records
    // whatever is current at that moment.
    void Save(GfxDevice& device)
    {
        viewport = device.GetViewportRect();
        active = RenderTexture::GetActive(0);
        srgbOutput = device.IsSRGBOutputEnabled();
        CameraManager* manager = GetCameraManagerPtr();
        currentCamera = manager != nullptr ? manager->GetCurrentCameraID() : kInstanceIDNone;
        view = device.GetCameraViewMatrix();
        model = device.GetModelMatrix();
        projection = device.GetCameraProjection();
    }

    // The restored current camera (when it still exists) sets up its render
    // again without touching the target; the saved target, viewport and
    // matrices win over what it set.
    void Restore(GfxDevice& device, ShaderPassContext& context)
    {
        Camera* camera = PPtr<Camera>::FromInstanceID(currentCamera).Dereference();
        if (CameraManager* manager = GetCameraManagerPtr())
            manager->SetCurrentCamera(camera);
        // Shader keywords and built-in shader values are not among the saved fields, so they are
        // rebuilt by running the setup again. Flags of 0 leave out kRenderFlagSetTarget and
        // kRenderFlagPrepareImageFilters, so no filter targets are prepared and step 6 of
        // SetupRender is skipped.
        if (camera != nullptr)
            CameraRender::SetupRender(*camera, context, CameraRender::GetCameraMatrices(*camera), 0);
        // The target is bound before the viewport is set, the same order SetupRender uses.
        RenderTexture::SetActive(active, 0, -1, 0, 0);
        device.SetViewportRect(viewport.x, viewport.y, viewport.width, viewport.height);
        device.EnableSRGBOutput(srgbOutput);
        device.SetCameraViewMatrix(view);
        device.SetCameraProjection(projection);
        device.SetModelMatrix(model);
    }
};

// Lets the render loop set the camera up again in the middle of a render. It uses the camera's own
// matrices, not ones a caller may have handed to RenderCulled, and does nothing without a global
// pass context.
void SetupCameraHook(Camera& camera, uint32_t flags)
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        CameraRender::SetupRender(camera, *context, CameraRender::GetCameraMatrices(camera), flags);
}

// The frame's culling and render of one camera, for the camera manager.
class FrameRenderSequence : public CameraRenderSequence
{
public:
    // Results are created and deleted by this class, so allocation and release stay a matching
    // pair whatever the manager does in between.
    CameraCullingResults* CreateCullingResults() override { return new CameraCullingResults(); }
    void DestroyCullingResults(CameraCullingResults* results) override { delete results; }
    void CullForRendering(Camera& camera, CameraCullingResults& results) override
    {
        CameraCulling::Cull(camera, results, false);
    }
    void RenderCulled(Camera& camera, CameraCullingResults& results, uint32_t renderFlags) override
    {
        if (ShaderPassContext* context = GetGlobalShaderPassContext())
            CameraRender::RenderCulled(camera, results, *context, nullptr, renderFlags);
    }
};

// A single static object whose address also serves as identity: UninstallCameraRenderSequence
// compares against it to see whether this sequence is still the installed one.
FrameRenderSequence s_FrameSequence;

// What the forward loop asks of the camera layer: the camera's clear. Ambient
// values and shadows belong to render settings and shadow maps, which answer
// here as the forward loop expects with none of them installed (nothing
// applied, no cookie, no light with shadows).
class CameraForwardServices : public ForwardRenderLoopServices
{
public:
    void ClearCamera(Camera& camera) override
    {
        if (ShaderPassContext* context = GetGlobalShaderPassContext())
            CameraRender::Clear(camera, *context);
    }
    void ApplyAmbient() override {}
    void GetSpotCookie(TextureBindingInfo&) override {}
    bool PrepareShadowedLight(ForwardShaderRenderLoop&, ShadowedLight&) override { return false; }
    void RenderShadowedLight(ForwardShaderRenderLoop&, ShadowedLight&, ShaderPassContext&) override {}
    void ReleaseShadowedLight(ShadowedLight&) override {}
};

CameraForwardServices s_ForwardServices;

// The forward path's screen-space shadows of the main directional light read
// the camera's depth texture: without a replacement shader, with cascaded
// shadow maps on the active graphics tier, a culled main directional light
// that has shadows, a device with depth textures and a projection that is
// not off-centre.
bool MainLightShadowsNeedDepthTexture(const Camera& camera, const CameraCullingResults& results)
{
    if (results.replacementShader != kInstanceIDNone)
        return false;
    GraphicsSettings* settings = TryGetGraphicsSettings();
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (settings == nullptr || !settings->UsesCascadedShadowMaps(caps.activeTier))
        return false;
    const ActiveLights* lights = results.activeLights;
    if (lights == nullptr || !lights->hasMainLight || lights->lights.empty())
        return false;
    // With hasMainLight set, the main light is the first entry of the list, so the emptiness test
    // above has to come before this access.
    const ActiveLight& main = lights->lights[0];
    if (main.lightType != kLightDirectional || main.lightData == nullptr || main.lightData->m_Shadows.m_Type == 0)
        return false;
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    // In a perspective matrix these two entries hold the sideways shift of the frustum. Left -1
    // and right 1 give 0 / 2 = 0, which is centred, while left -1 and right 3 give 2 / 4 = 0.5,
    // which is off-centre.
    const bool offCenter = projection.Get(0, 2) != 0.0f || projection.Get(1, 2) != 0.0f;
    return caps.hasDepthTextures && !offCenter;
}
}  // namespace

CameraRenderHooks& GetCameraRenderHooks()
{
    return s_Hooks;
}

namespace CameraRender
{
// Creates the loop on first use and leaves it owned by the camera together with its deleter, so
// callers must not delete the reference they get. Code that only wants to release things asks the
// camera directly and avoids creating a loop.
CameraRenderLoop& GetRenderLoop(Camera& camera)
{
    if (camera.GetRenderLoop() == nullptr)
        camera.SetRenderLoop(new CameraRenderLoop(), DestroyRenderLoop);
    return *camera.GetRenderLoop();
}

// Returns a snapshot. One render works from the same three values throughout, even if a callback
// moves the camera halfway.
CameraMatrices GetCameraMatrices(const Camera& camera)
{
    CameraMatrices matrices;
    matrices.worldToCamera = camera.GetWorldToCameraMatrix();
    matrices.projection = camera.GetProjectionMatrix();
    matrices.position = camera.GetPosition();
    return matrices;
}

// Expects results that CameraCulling has already filled, and null matrices mean the camera's own.
// The order inside matters: messages first, then matrices and depth textures, then setup and loop,
// then effects, and the release of temporaries last.
void RenderCulled(Camera& camera, CameraCullingResults& results, ShaderPassContext& context,
                  const CameraMatrices* matrices, uint32_t renderFlags)
{
    // These exits come before any state is touched, so a refused render leaves camera, device and
    // manager as they were.
    if (!camera.IsValidForRendering() || !results.culled || !HasGfxDevice())
        return;
    if (camera.IsRendering())
    {
        LogFormat(kLogModeWarning, camera.GetInstanceID(),
                  "Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                  "(Camera.CopyFrom) if you wish to do this.");
        return;
    }
    // A frame opened here stays open when the function returns. RenderOnDemand and RenderToCubemap
    // therefore open their own frame beforehand, so that they know whether to finish it.
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.StartFrame();

    // Set before the first callback, so that an OnPreRender handler which renders this same camera
    // runs into the check above instead of recursing without end.
    camera.SetIsRendering(true);
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->SetCurrentCamera(&camera);
    if (s_Hooks.preRender != nullptr)
        s_Hooks.preRender(camera);

    if ((renderFlags & kRenderFlagNoMessages) == 0)
    {
        RendererScene* scene = GetRendererScene();
        if (scene != nullptr)
            scene->SetRendering(true);
        SendCameraMessage(camera, kOnPreRender);
        if (s_Hooks.fireManagedRender != nullptr)
            s_Hooks.fireManagedRender(camera, false);
        if (scene != nullptr)
            scene->SetRendering(false);
    }

    SharedRendererScene* sharedScene = results.GetSharedRendererScene();
    // Read after the pre-render messages, so a camera moved by a handler is drawn from its new
    // place. The culling results still date from before the messages.
    const CameraMatrices used = matrices != nullptr ? *matrices : GetCameraMatrices(camera);

    // Drawing depth textures changes the device's target and can change its matrices, so it comes
    // before SetupRender, which then sets what the loop starts from.
    UpdateDepthTextures(camera, results, context);
    SetupRender(camera, context, used, renderFlags | kRenderFlagPrepareImageFilters);

    CameraRenderLoop& loop = GetRenderLoop(camera);
    // Validity is tested a second time because handlers have run since the first test. The
    // fallback clear needs kRenderFlagSetTarget: without it SetupRender bound no target and the
    // clear would hit whatever happens to be active. The post-render message is sent inside this
    // branch, so it goes out only when the loop ran.
    if (camera.IsValidForRendering() && sharedScene != nullptr)
    {
        // The forward pass clears the target before it draws; without one
        // nothing is drawn, but the camera still clears its target.
        if (GetRenderLoopPassHooks().forwardLoop == nullptr && (renderFlags & kRenderFlagSetTarget) != 0)
            Clear(camera, context);
        PrepareRenderLoopContext(camera, *sharedScene, loop);
        RunCameraRenderLoop(loop, results.sceneCullingParameters.renderingPath, results,
                            &camera.GetShadowMapCache());
        FinishCameraRender(camera, renderFlags);
    }

    // A handler may have disabled the camera during the loop, which then skips halos, flares and
    // effects. Renders on demand carry kRenderFlagEvenIfDisabled and carry on. The same question
    // is asked again further down because the effects run in between.
    const bool afterLoop = (renderFlags & kRenderFlagEvenIfDisabled) != 0 || IsCameraEnabled(camera);
    if (afterLoop)
    {
        if (results.replacementShader == kInstanceIDNone)
            RenderHalosAndFlares(camera, results, context, used.worldToCamera);
        RenderImageEffects(loop, ResolveRenderTexture(camera.GetTargetTexture()), false);
    }

    // SetupRender may have pointed the current target at a filter temporary. It goes back to the
    // real target before ReleaseTemporaries frees that texture. Clearing the rendering mark here
    // lets the GUI layer and the finished event render this camera again.
    camera.SetCurrentTarget(camera.GetTargetTexture());
    camera.SetIsRendering(false);

    if ((renderFlags & kRenderFlagEvenIfDisabled) != 0 || IsCameraEnabled(camera))
    {
        if ((renderFlags & kRenderFlagNoMessages) == 0 && s_Hooks.renderGUILayer != nullptr)
            s_Hooks.renderGUILayer(camera);
        RaiseEvent(camera, kCameraEventFinished);
    }

    // Outstanding jobs of these results have to end before the shadow maps and temporaries they
    // may still be using are released.
    results.WaitForJobs();
    ReleaseTemporaries(camera, &results);
}

// Also called by SavedRenderState::Restore and the render loop's setup hook, so it must give a
// complete setup when run repeatedly on one camera. The matrices argument decides the view and
// projection, while target, clear flags and HDR come from the camera.
void SetupRender(Camera& camera, ShaderPassContext& context, const CameraMatrices& matrices, uint32_t renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();

    // 1. HDR: a supported HDR render-texture format, the camera asks for it,
    // and no anti-aliasing unless the path is deferred.
    const int32_t path = camera.GetRenderingPath();
    const bool deferred = path == Camera::kRenderPathDeferredLighting || path == Camera::kRenderPathDeferredShading;
    const int hdrFormat = device.GetDefaultHDRRenderTextureFormat();
    // The range tests guard the index into the format table and must stay ahead of it. With
    // quality anti-aliasing at 4, a forward camera that asks for HDR gets false, while a deferred
    // one with the same settings gets true.
    bool hdr = caps.hasRenderTextures && hdrFormat >= 0 && hdrFormat < kGfxRenderTextureFormatCount &&
               caps.supportsRenderTextureFormat[hdrFormat] && camera.GetHDR() &&
               (IsQualityAntiAliasingOff() || deferred);
    camera.SetUsingHDR(hdr);
    if (hdr)
        context.keywords.Enable(kKeywordHDROn);
    else
        context.keywords.Disable(kKeywordHDROn);

    // 2. Gamma colour space.
    const ShaderKeyword gamma = GetShaderKeywordIndex("QUARN_COLORSPACE_GAMMA");
    // Value 1 is the linear colour space, the one for which GetClearColor converts. Any other
    // value turns the gamma keyword on, and the else branch is needed because the keyword would
    // otherwise stay set from an earlier camera.
    if (GetActiveColorSpace() != 1)
        context.keywords.Enable(gamma);
    else
        context.keywords.Disable(gamma);

    // 3. An intermediate target is needed when the camera has image filters
    // (the deferred paths, which would need one too, are not part of this
    // engine: their cameras render forward).
    RenderTexture* target = ResolveRenderTexture(camera.GetTargetTexture());
    ImageFilters* filters = GetCameraImageFilters(camera);
    const bool intermediate = filters != nullptr && filters->HasFilters();
    // Passed to the filters so that their first target can match the sample count of the final
    // texture. Without a target texture the count is 1.
    const int samples = target != nullptr ? target->GetAntiAliasing() : 1;
    // 4.
    if ((renderFlags & kRenderFlagPrepareImageFilters) != 0 && filters != nullptr)
        filters->Prepare(intermediate, hdr, samples);
    // 5. The current target: the filters' temporary (the second one with
    // kRenderFlagSecondTemporary), else the target texture (or the camera's
    // buffers, or the back buffer). A camera that keeps what its target
    // holds (depth-only and no clearing) starts from a copy of it.
    RenderTexture* temporary = nullptr;
    // The filters pointer is known to be set when intermediate is true. The target it returns can
    // still be null, and the camera then draws straight into its own target. Prepare has to come
    // first, since it is what sets these targets up.
    if (intermediate)
        temporary = (renderFlags & kRenderFlagSecondTemporary) != 0 ? filters->GetSecondTarget()
                                                                     : filters->GetFirstTarget();
    if (temporary != nullptr)
    {
        camera.SetCurrentTarget(temporary->GetInstanceID());
        const uint32_t clearFlags = static_cast<uint32_t>(camera.GetClearFlags());
        // With depth-only clearing the colours already in the target belong in the picture, so
        // they are copied in for the filters to see. Solid colour or skybox cameras overwrite them
        // anyway, and without a target texture there is nothing to copy from.
        if (target != nullptr && (renderFlags & kRenderFlagNoTargetCopy) == 0 &&
            (clearFlags == Camera::kClearDepthOnly || clearFlags == Camera::kClearNothing))
            Graphics::BlitCopy(target, temporary);
    }
    else
    {
        camera.SetCurrentTarget(camera.GetTargetTexture());
    }

    // 6. Target and viewport.
    if ((renderFlags & kRenderFlagSetTarget) != 0 && temporary != nullptr)
    {
        // The temporary is filled from its origin over its full size. The camera's pixel rectangle
        // describes a place in the final target and is used only in the branch below.
        RenderTexture::SetActive(temporary, 0, -1, 0, 0);
        device.SetViewportRect(0, 0, temporary->GetWidth(), temporary->GetHeight());
    }
    else if ((renderFlags & kRenderFlagSetTarget) != 0)
    {
        if (target != nullptr)
        {
            RenderTexture::SetActive(target, 0, -1, 0, 0);
        }
        else
        {
            // Both arrays have room for kMaxColorRenderTargets entries, so the camera's buffer
            // count must not exceed that number.
            GfxRenderSurface* colors[kMaxColorRenderTargets];
            const int count = camera.GetTargetColorBufferCount();
            // Becomes true when at least one colour buffer is neither null nor the screen surface.
            // A camera whose only buffer is the screen surface takes the plain back buffer path,
            // and so does one that has no depth buffer.
            bool explicitBuffers = false;
            for (int i = 0; i < count; ++i)
            {
                colors[i] = camera.GetTargetColorBuffer(i);
                explicitBuffers |= colors[i] != nullptr && colors[i] != device.GetScreenColorSurface();
            }
            if (explicitBuffers && camera.GetTargetDepthBuffer() != nullptr)
            {
                RenderTexture* owners[kMaxColorRenderTargets];
                for (int i = 0; i < count; ++i)
                    owners[i] = ResolveRenderTexture(camera.GetTargetBufferOwner(i));
                RenderTexture::SetActiveTargets(count, colors, camera.GetTargetDepthBuffer(), owners, 0, -1, 0, 0);
            }
            else
            {
                RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            }
        }
        // Set after the target is bound, so the rectangle applies to the surface just chosen.
        const RectInt viewport = camera.GetPixelRectInt();
        device.SetViewportRect(viewport.x, viewport.y, viewport.width, viewport.height);
    }

    // 7. Device matrices.
    device.SetCameraProjection(matrices.projection);
    device.SetCameraViewMatrix(matrices.worldToCamera);

    // 8.
    SetCameraShaderProperties(camera, context, matrices);

    // 9. Billboards face this camera.
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool faceCameraPosition = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
    SetBillboardCameraParams(context.keywords, device.GetBuiltinParamValues(), faceCameraPosition,
                             matrices.worldToCamera, matrices.position);
}

// Expects SetupRender to have set the device's view and projection already, because the frustum
// planes and the flip sign are taken from the device. Position, view and projection come from the
// argument, but near, far, orthographic size and aspect come from the camera, so custom matrices
// do not change the depth parameters.
void SetCameraShaderProperties(Camera& camera, ShaderPassContext& context, const CameraMatrices& matrices)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();

    // 1.
    const Vector3f& p = matrices.position;
    values.SetVectorParam(kShaderVecWorldSpaceCameraPos, Vector4f(p.x, p.y, p.z, 0.0f));

    // 2. World-to-local of the camera: the view matrix with its z flip
    // undone.
    Matrix4x4f unflip;
    // View space looks down negative z. A point 5 units in front of the camera has view z -5, and
    // negating the third row gives it local z 5.
    unflip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f worldToLocal = unflip * matrices.worldToCamera;
    Matrix4x4f localToWorld;
    // A matrix without an inverse, such as one with a zero scale, would leave nothing usable to
    // upload, so identity takes its place. The inverse projection below is handled the same way.
    if (!InvertMatrix4x4Full(worldToLocal, localToWorld))
        localToWorld.SetIdentity();
    values.SetMatrixParam(kShaderMatQuarnWorldToCamera, worldToLocal);
    values.SetMatrixParam(kShaderMatQuarnCameraToWorld, localToWorld);

    // 3. Mirror in y of the rotation part.
    Matrix4x4f rotation = worldToLocal;
    // Clearing the translation column leaves only directions. For an unrotated camera the product
    // is then the diagonal 1, -1, 1.
    rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    context.properties.SetMatrix(FastPropertyName("_Reflection"), mirror * rotation);

    // 4.
    UpdateDeviceFrustumPlanes(device);

    // 5-7.
    const float zNear = camera.GetProjectionNear();
    const float zFar = camera.GetProjectionFar();
    // Holds the flip sign, near, far and 1 / far. Near 0.3 and far 1000 on an unflipped device
    // give (1, 0.3, 1000, 0.001). A far plane of 0 yields 1 in the last place instead of dividing
    // by zero.
    values.SetVectorParam(kShaderVecProjectionParams,
                          Vector4f(device.IsProjectionFlipped() ? -1.0f : 1.0f, zNear, zFar,
                                   zFar == 0.0f ? 1.0f : 1.0f / zFar));
    const Rectf rect = camera.GetPixelRect();
    // The last two values are one plus the size of a pixel: 1920 by 1080 gives about 1.00052 and
    // 1.00093. Both sides of the rectangle must be non-zero.
    values.SetVectorParam(kShaderVecScreenParams,
                          Vector4f(rect.width, rect.height, 1.0f + 1.0f / rect.width, 1.0f + 1.0f / rect.height));
    // Lets shaders linearise depth with one division. For near 1 and far 100 the vector is (-99,
    // 100, -0.99, 1): 1 / (x * d + y) is 0.01 at d = 0 and 1 at d = 1, while 1 / (z * d + w) runs
    // from 1 to 100. The near plane must not be 0.
    const float r = zFar / zNear;
    values.SetVectorParam(kShaderVecZBufferParams, Vector4f(1.0f - r, r, (1.0f - r) / zFar, r / zFar));

    // 8.
    const Matrix4x4f& projection = matrices.projection;
    // A bottom row of 0, 0, 0, 1 keeps w at 1, which is what makes a projection orthographic; a
    // perspective one has -1 in the third column. Testing the matrix rather than the camera's
    // setting keeps this right for matrices supplied by a caller.
    const bool orthographicProjection = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                                        projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    const float size = camera.GetOrthographicSize();
    // Half width and half height of the orthographic view: size 5 at an aspect of 1.6 gives 8 and
    // 5.
    values.SetVectorParam(kShaderVecQuarnOrthoParams,
                          Vector4f(size * camera.GetAspect(), size, 0.0f, orthographicProjection ? 1.0f : 0.0f));

    // 9.
    Matrix4x4f inverseProjection;
    if (!InvertMatrix4x4Full(projection, inverseProjection))
        inverseProjection.SetIdentity();
    values.SetMatrixParam(kShaderMatQuarnCameraProjection, projection);
    values.SetMatrixParam(kShaderMatQuarnCameraInvProjection, inverseProjection);
}

// Works on whichever target is active, so SetupRender or the caller must have bound it before.
void Clear(Camera& camera, ShaderPassContext& context, bool colorOnly)
{
    // True only when a sky will really be drawn. A skybox camera without a material is handled
    // like a solid colour one, so its background is not left uncleared.
    const bool skybox = s_Hooks.hasSkyboxMaterial != nullptr && s_Hooks.hasSkyboxMaterial(camera);
    int32_t kind = camera.GetClearFlags();
    ColorRGBAf color;
    if (skybox && kind == Camera::kClearSkybox)
    {
        color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        color = GetClearColor(camera.GetBackgroundColor(), GetActiveColorSpace());
    }

    // Bit 1 is colour and 6 covers depth and stencil. A skybox leaves the colours to the sky drawn
    // later, hence 6. With colorOnly, 7 becomes 1 and 6 becomes 0, so a camera with a sky clears
    // nothing in that mode. A camera that clears nothing returns before the scissor is touched.
    uint32_t mask;
    switch (kind)
    {
        case Camera::kClearSkybox: mask = skybox ? 6u : 7u; break;
        case Camera::kClearSolidColor: mask = 7u; break;
        case Camera::kClearDepthOnly: mask = 6u; break;
        default: return;
    }
    if (colorOnly)
        mask &= 1u;

    GfxDevice& device = GetGfxDevice();
    // Limits the clear to the camera's own rectangle, so that with two cameras side by side one
    // does not wipe the other's half. It is turned off afterwards, or later draws would be clipped
    // as well.
    device.SetScissorBox(camera.GetPixelRectInt());
    GraphicsHelper::ClearTarget(mask, color, 1.0f, 0, context);
    device.TurnOffScissor();
}

// In linear space the three colour channels are converted and alpha is copied unchanged, since it
// is coverage and not a colour. A grey of 0.5 becomes about 0.214.
ColorRGBAf GetClearColor(const ColorRGBAf& background, int32_t colorSpace)
{
    if (colorSpace != 1)
        return background;
    return ColorRGBAf(GammaToLinearSpace(background.r), GammaToLinearSpace(background.g), GammaToLinearSpace(background.b),
                      background.a);
}

void RenderCameraSkybox(Camera& camera)
{
    // The same conditions under which Clear leaves the colours alone, so the two must stay in
    // step. Otherwise the target would keep stale colours or be painted twice.
    if (camera.GetClearFlags() != Camera::kClearSkybox || s_Hooks.hasSkyboxMaterial == nullptr ||
        !s_Hooks.hasSkyboxMaterial(camera))
        return;
    RaiseEvent(camera, kCameraEventSkyboxStart);
    if (s_Hooks.drawSkybox != nullptr)
        s_Hooks.drawSkybox(camera);
    RaiseEvent(camera, kCameraEventSkyboxEnd);
}

// Decides which depth textures this camera needs, switches the soft particle keyword to match and
// has the hook draw them. The textures stay until ReleaseTemporaries gives them back at the end of
// the render.
void UpdateDepthTextures(Camera& camera, CameraCullingResults& results, ShaderPassContext& context)
{
    // Switched off first because keywords outlive a camera, and several early returns below would
    // otherwise leave the previous camera's setting in force.
    context.keywords.Disable(kKeywordSoftParticlesOn);
    const bool softParticles = !camera.GetOrthographic() && AreSoftParticlesOn();
    const int32_t path = results.sceneCullingParameters.renderingPath;
    const bool deferred = path == Camera::kRenderPathDeferredLighting || path == Camera::kRenderPathDeferredShading;
    if (softParticles && deferred)
        context.keywords.Enable(kKeywordSoftParticlesOn);

    // A deferred path asks for a depth texture unless the device keeps the
    // deferred depth itself; a forward path asks for one when the cascaded
    // shadows of its main directional light are collected from it.
    uint32_t mode = camera.GetDepthTextureMode() & (Camera::kDepthTextureDepth | Camera::kDepthTextureDepthNormals);
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (deferred)
        mode |= Camera::kDepthTextureDepth;
    else if (MainLightShadowsNeedDepthTexture(camera, results))
        mode |= Camera::kDepthTextureDepth;
    // A deferred path ends up with the plain depth texture alone: a request for depth with normals
    // becomes Depth. A forward camera with no request of its own gets Depth when its main light's
    // shadows need it, and otherwise keeps mode 0.
    if (deferred)
        mode &= ~static_cast<uint32_t>(Camera::kDepthTextureDepthNormals);
    // Leaving here keeps soft particles off on a forward path, where they need the depth texture
    // that is not going to be drawn.
    if (mode == 0 || !caps.hasRenderTextures || !camera.IsValidForRendering() || !caps.hasDepthTextures)
        return;
    if ((mode & Camera::kDepthTextureDepth) != 0 && softParticles)
        context.keywords.Enable(kKeywordSoftParticlesOn);
    if (s_Hooks.renderDepthTexture == nullptr)
        return;
    SharedRendererScene* scene = results.GetSharedRendererScene();
    if (scene == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    const GfxRendererType renderer = device.GetRenderer();
    const bool gles = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                      renderer == kGfxRendererOpenGLCore;
    // The two kinds are checked separately, so a forward camera that asks for both gets both,
    // plain depth first.
    for (const bool normals : {false, true})
    {
        if ((mode & (normals ? Camera::kDepthTextureDepthNormals : Camera::kDepthTextureDepth)) == 0)
            continue;
        s_Hooks.renderDepthTexture(camera, results, *scene, context, normals);
        // These devices lose the camera's target while drawing the texture.
        if (gles)
            RenderTexture::SetActive(ResolveRenderTexture(camera.GetCurrentTarget()), 0, -1, 0, 0);
    }
}

// The results may be null, in which case only the resources tied to the camera itself are
// released. It asks the camera for its loop directly, so cleaning up a camera that has none does
// not create one.
void ReleaseTemporaries(Camera& camera, CameraCullingResults* results)
{
    if (CameraRenderLoop* loop = camera.GetRenderLoop())
        ReleaseCameraRenderLoop(*loop);
    // The temporaries the camera's lights' shadow events made.
    if (results != nullptr && results->activeLights != nullptr)
    {
        for (const ActiveLight& light : results->activeLights->lights)
        {
            if (light.lightData == nullptr)
                continue;
            for (int event = 0; event < kLightEventCount; ++event)
                for (RenderingCommandBuffer* buffer : light.lightData->m_CommandBuffers[event])
                    if (buffer != nullptr)
                        buffer->ReleaseTemporaries();
        }
    }
    if (s_Hooks.releaseDepthTextures != nullptr)
        s_Hooks.releaseDepthTextures(camera);
    // The render loop filled this cache through the pointer RenderCulled gave it. Emptying it here
    // means shadow maps do not outlast the render they were made for.
    ClearShadowMapCache(camera.GetShadowMapCache());
}

// Renders one camera immediately, outside the manager's sequence. The state is saved before the
// current camera changes and restored before the frame is finished, so a call made during another
// camera's render lets that one continue.
void RenderOnDemand(Camera& camera, uint32_t renderFlags, InstanceID replacementShader, const char* replacementTag)
{
    if (!HasGfxDevice())
        return;
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();

    PrepareSceneForRendering();
    if (camera.GetCameraType() != Camera::kCameraTypePreview && s_Hooks.onDemandRender != nullptr)
        s_Hooks.onDemandRender(camera);

    const bool saveState = (renderFlags & kRenderFlagNoStateSave) == 0;
    SavedRenderState saved;
    if (saveState)
        saved.Save(device);

    if (CameraManager* manager = GetCameraManagerPtr())
        manager->SetCurrentCamera(&camera);
    // Comes before culling because the frustum depends on the aspect, and the target's size may
    // have changed since the last render.
    if (camera.IsAspectAutomatic())
        camera.ResetAspect();

    CameraCullingResults results;
    CameraCulling::CullOnDemand(camera, replacementShader, replacementTag != nullptr ? replacementTag : "", results);

    // Only a frame opened by this call is finished at the end. When called inside a running frame,
    // finishing it here would end it for the caller too.
    bool startedFrame = false;
    if (!device.IsInsideFrame())
    {
        device.StartFrame();
        startedFrame = true;
    }
    if (device.IsValidState())
    {
        camera.UpdateVelocity();
        // An explicit call is meant to draw disabled cameras as well. A replacement shader render
        // also keeps the pre-render and post-render messages quiet.
        uint32_t flags = renderFlags | kRenderFlagEvenIfDisabled;
        if (replacementShader != kInstanceIDNone)
            flags |= kRenderFlagNoMessages;
        RenderCulled(camera, results, *context, nullptr, flags);
        if (RendererSceneServices* scene = GetRendererSceneServices())
            scene->ClearCameraIntermediateRenderers(camera);
    }
    // Also when the device could not render: what this call changed goes
    // back.
    if (saveState)
        saved.Restore(device, *context);
    if (startedFrame)
        device.FinishFrame();
}

// Renders the faces chosen by the mask through a square temporary and moves each into the target.
// Bit n stands for face n, so a mask of 5 draws faces 0 and 2, and 63 draws them all. Each return
// of false comes before the camera has been modified.
bool RenderToCubemap(Camera& camera, Texture* target, int32_t faceMask)
{
    const InstanceID id = camera.GetInstanceID();
    Cubemap* cubemap = dynamic_cast<Cubemap*>(target);
    RenderTexture* cube = nullptr;
    // A Cubemap gets its pixels read back, hence the tests for readability and format. A cube
    // render texture is filled by a blit per face and only needs the right dimension.
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            LogFormat(kLogModeError, id, "Unable to render to cubemap, make sure it's marked as'Readable'");
            return false;
        }
        const TextureFormat format = cubemap->GetTextureFormat();
        if (format != kTexFormatRGB24 && format != kTexFormatARGB32)
        {
            LogFormat(kLogModeError, id, "Unsupported cubemap format - needs to be ARGB32 or RGB24");
            return false;
        }
    }
    else
    {
        cube = dynamic_cast<RenderTexture*>(target);
        if (cube == nullptr)
        {
            LogFormat(kLogModeError, id, "A valid Cubemap texture or render texture must be provided");
            return false;
        }
        if (cube->GetDimension() != kTexDimCube)
        {
            LogFormat(kLogModeError, id, "Render texture must be a cubemap");
            return false;
        }
    }
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (!caps.hasRenderTextures || !caps.hasCubeRenderTextures || !HasGfxDevice() || context == nullptr)
        return false;

    GfxDevice& device = GetGfxDevice();
    const bool startedFrame = !device.IsInsideFrame();
    if (startedFrame)
        device.StartFrame();
    PrepareSceneForRendering();

    const int size = target->GetWidth();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Takes colour format and sample count from a cube render texture, while a Cubemap gets the
    // default format and one sample. A missing pool ends in the same error as a failed allocation,
    // so the pool can be used without a test at the end.
    RenderTexture* temporary =
        pool != nullptr ? pool->GetTempBuffer(size, size, 2, cube != nullptr ? cube->GetColorFormat() : kRTFormatDefault,
                                              0, kTempBufferReadWriteDefault, 0,
                                              cube != nullptr ? cube->GetAntiAliasing() : 1)
                        : nullptr;
    if (temporary == nullptr)
    {
        LogFormat(kLogModeError, id, "Error while rendering to cubemap - failed to get temporary render texture");
        // The frame opened above is not left open.
        if (startedFrame)
            device.FinishFrame();
        return false;
    }

    SavedRenderState saved;
    saved.Save(device);
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->SetCurrentCamera(&camera);
    const InstanceID savedTarget = camera.GetTargetTexture();
    // The stored path is the camera's own setting, whereas GetRenderingPath gives the one in
    // effect. Writing the latter back could turn a default into a fixed choice.
    const int32_t savedPath = camera.GetStoredRenderingPath();
    const float savedFieldOfView = camera.GetFieldOfView();
    const float savedAspect = camera.GetAspect();
    const bool savedAutomaticAspect = camera.IsAspectAutomatic();
    // At 90 degrees and aspect 1 each face spans exactly one side of a cube, since tan(45) = 1, so
    // neighbouring faces meet without gap or overlap.
    camera.SetFieldOfView(90.0f);
    camera.SetAspect(1.0f);
    camera.SetTargetTexture(temporary->GetInstanceID());
    const int32_t path = camera.GetRenderingPath();
    if (path == Camera::kRenderPathDeferredLighting || path == Camera::kRenderPathDeferredShading)
        camera.SetRenderingPath(Camera::kRenderPathForward);

    // An ordinary view matrix contains a z flip and has determinant -1. The face rotations below
    // have determinant +1, which reverses the apparent triangle order, so the winding is flipped
    // for the length of the loop.
    const bool flipWasOn = GetRenderLoopWindingFlip();
    SetRenderLoopWindingFlip(true);
    Matrix4x4f translation;
    const Vector3f position = camera.GetPosition();
    // Moves the camera to the origin before the face rotation is applied. The third row of each
    // rotation is the reverse of the viewing direction: for face 0 a point 2 units along +x
    // becomes (0, 0, -2), which is straight ahead. The faces thus look along +x, -x, +y, -y, +z
    // and -z.
    translation.SetTranslate(Vector3f(-position.x, -position.y, -position.z));
    // Rows of each face's rotation.
    static const float kFaceRows[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        RenderTexture::SetActive(temporary, 0, -1, 0, 0);
        const float(*rows)[3] = kFaceRows[face];
        Matrix4x4f rotation;
        rotation.SetRows(Vector3f(rows[0][0], rows[0][1], rows[0][2]), Vector3f(rows[1][0], rows[1][1], rows[1][2]),
                         Vector3f(rows[2][0], rows[2][1], rows[2][2]));
        camera.SetWorldToCameraMatrix(rotation * translation);

        // Every face looks elsewhere, so it is culled on its own, after its view matrix is set.
        // The results live for one pass of the loop, and the render and its messages are repeated
        // for each face drawn.
        CameraCullingResults results;
        CameraCulling::CullOnDemand(camera, kInstanceIDNone, "", results);
        camera.UpdateVelocity();
        RenderCulled(camera, results, *context, nullptr, kRenderFlagEvenIfDisabled | kRenderFlagSetTarget);
        if (RendererSceneServices* scene = GetRendererSceneServices())
            scene->ClearCameraIntermediateRenderers(camera);

        if (cubemap != nullptr)
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, 0);
        else if (s_Hooks.blitToCubeFace != nullptr)
            s_Hooks.blitToCubeFace(temporary, cube, face);
    }

    // The camera's own settings go back before saved.Restore, because the camera that was current
    // may be this very one and its setup reads them. The target must also stop naming the
    // temporary before that is returned to the pool.
    camera.SetTargetTexture(savedTarget);
    camera.SetRenderingPath(savedPath);
    camera.SetFieldOfView(savedFieldOfView);
    // Automatic aspect is a mode and not a number. Writing the old number back would leave the
    // camera fixed to it when its target changes size.
    if (savedAutomaticAspect)
        camera.ResetAspect();
    else
        camera.SetAspect(savedAspect);
    camera.ResetWorldToCameraMatrix();
    saved.Restore(device, *context);
    SetRenderLoopWindingFlip(flipWasOn);
    pool->ReleaseTempBuffer(temporary);
    // The pixels read back so far sit in the cubemap's own data, so one upload after the last face
    // covers them together.
    if (cubemap != nullptr)
        cubemap->UploadTexture(true);
    if (startedFrame)
        device.FinishFrame();
    return true;
}
}  // namespace CameraRender

namespace
{
// The sky of a camera: the render settings' skybox material (cameras have no
// sky of their own in this player).
Material* GetCameraSkyboxMaterial(Camera&)
{
    // Without render settings there is no sky, and Clear then falls back to the background colour.
    RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return nullptr;
    return static_cast<Material*>(DereferenceInstanceIDOfClass(settings->GetSkyboxMaterialID(), CLASS_Material));
}

bool CameraHasSkyboxMaterial(Camera& camera)
{
    return GetCameraSkyboxMaterial(camera) != nullptr;
}

void DrawCameraSkybox(Camera& camera)
{
    Material* material = GetCameraSkyboxMaterial(camera);
    if (material == nullptr)
        return;
    SkyboxLighting lighting;
    // The material came from the render settings, so they are known to exist at this point.
    lighting.sun = GetRenderSettings()->GetSun();
    RenderSkybox(material, camera, lighting);
}
}  // namespace

// Hooks are overwritten without a check, while the forward services are set only when none are
// present, so services installed earlier win. The remaining entries of s_Hooks are left as they
// are.
void InstallCameraRenderSequence()
{
    SetCameraRenderSequence(&s_FrameSequence);
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    hooks.setupCamera = SetupCameraHook;
    hooks.skybox = CameraRender::RenderCameraSkybox;
    s_Hooks.renderGUILayer = RenderCameraGUILayer;
    s_Hooks.hasSkyboxMaterial = CameraHasSkyboxMaterial;
    s_Hooks.drawSkybox = DrawCameraSkybox;
    if (GetForwardRenderLoopServices() == nullptr)
        SetForwardRenderLoopServices(&s_ForwardServices);
}

// Each entry is cleared only if it still holds what the install step put there, so a replacement
// set since then survives. Calling this twice, or without an install, changes nothing.
void UninstallCameraRenderSequence()
{
    if (GetCameraRenderSequence() == &s_FrameSequence)
        SetCameraRenderSequence(nullptr);
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    if (hooks.setupCamera == SetupCameraHook)
        hooks.setupCamera = nullptr;
    if (hooks.skybox == CameraRender::RenderCameraSkybox)
        hooks.skybox = nullptr;
    if (s_Hooks.renderGUILayer == RenderCameraGUILayer)
        s_Hooks.renderGUILayer = nullptr;
    if (s_Hooks.hasSkyboxMaterial == CameraHasSkyboxMaterial)
        s_Hooks.hasSkyboxMaterial = nullptr;
    if (s_Hooks.drawSkybox == DrawCameraSkybox)
        s_Hooks.drawSkybox = nullptr;
    if (GetForwardRenderLoopServices() == &s_ForwardServices)
        SetForwardRenderLoopServices(nullptr);
}
