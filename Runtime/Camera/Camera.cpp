/*
 * Implements the camera component: its stored settings, its matrices, its render target, its
 * registration with the camera manager and the conversions between world, screen and viewport
 * space. Setters change a parameter and raise dirty flags; the matrix getters rebuild on demand,
 * so even const methods write to the caches. A matrix is either implicit, built from transform and
 * parameters, or set by the user and kept until it is reset. The aspect follows the pixel
 * rectangle of the current target in the same way unless SetAspect fixed it. Conversions go
 * through the cached matrices and their lazily computed inverses.
 */
#include "Runtime/Camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const TransferMetaFlags kFieldOfViewMetaFlags = 0x800;
const ColorRGBAf kDefaultBackgroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
const char* const kTargetTextureReleasedMessage = "Releasing render texture that is set as Camera.targetTexture!";
const char* const kTargetBufferReleasedMessage =
    "Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!";
// Conversions fail when w or the depth is this close to 0.
const float kClipWEpsilon = 0.0000001f;
const float kDepthEpsilon = 0.000001f;

// The cast relies on InitializeClass registering this handler for CLASS_Camera.
void HandleTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}

// An asymmetric perspective frustum shifts x or y in proportion to depth, and that factor sits in
// the third column. With left -1 and right 3, element (0, 2) is (3 - 1) / (3 + 1) = 0.5; a
// symmetric frustum gives exactly 0.
bool IsOffCenter(const Matrix4x4f& projection)
{
    return projection.Get(0, 2) != 0.0f || projection.Get(1, 2) != 0.0f;
}

// A last row of (0, 0, 0, 1) leaves w at 1 for points, so there is no perspective divide. It is
// also applied to a clip-to-world matrix, because the inverse of such a matrix has the same last
// row.
bool IsOrthographicMatrix(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}

// The screen size from the screen manager; 0 x 0 without one.
void GetScreenSize(float& outWidth, float& outHeight)
{
    // Without a screen manager the size is 0 x 0, which gives an empty pixel rectangle and,
    // through ResetAspect, an aspect of 1.
    ScreenManager* screen = GetScreenManagerPtr();
    outWidth = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    outHeight = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}
}  // namespace

// A new camera has every matrix implicit and dirty, so the first getter call builds it from the
// parameters. The shadow map cache made here belongs to the camera until the destructor hands it
// back.
Camera::Camera(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_ClearFlags(kClearSkybox),
      m_BackGroundColor(kDefaultBackgroundColor),
      m_NormalizedViewPortRect{0.0f, 0.0f, 1.0f, 1.0f},
      m_NearClip(0.3f),
      m_FarClip(1000.0f),
      m_FieldOfView(60.0f),
      m_Orthographic(false),
      m_OrthographicSize(5.0f),
      m_Depth(0.0f),
      m_CullingMask(0xFFFFFFFFu),
      m_RenderingPath(kRenderPathUsePlayerSettings),
      m_TargetDisplay(0),
      m_TargetEye(3),
      m_HDR(false),
      m_OcclusionCulling(true),
      m_StereoConvergence(10.0f),
      m_StereoSeparation(0.022f),
      m_StereoMirrorMode(false),
      m_EventMask(0xFFFFFFFFu),
      m_LayerCullSpherical(false),
      m_DepthTextureMode(0),
      m_OpaqueSortMode(0),
      m_TransparencySortMode(0),
      m_CameraType(kCameraTypeGame),
      m_RenderLoop(nullptr),
      m_DestroyRenderLoop(nullptr),
      m_TargetColorBufferCount(1),
      m_TargetDepthBuffer(nullptr),
      m_CameraToWorldValid(false),
      m_ClipToWorldValid(false),
      m_ClipToWorldInvertible(false),
      m_DirtyWorldToCameraMatrix(true),
      m_DirtyProjectionMatrix(true),
      m_DirtyWorldToClipMatrix(true),
      m_DirtyRegularProjectionMatrix(true),
      m_ImplicitWorldToCameraMatrix(true),
      m_ImplicitProjectionMatrix(true),
      m_ImplicitRegularProjectionMatrix(true),
      m_ImplicitAspect(true),
      m_Aspect(1.0f),
      m_Velocity(Vector3f::zero),
      m_LastPosition(Vector3f::zero),
      m_IsRendering(false),
      m_IsCulling(false),
      m_UsingHDR(false),
      m_CurrentTarget(kInstanceIDNone),
      m_ShadowMapCache(CreateShadowMapCache())
{
    std::fill(m_LayerCullDistances, m_LayerCullDistances + kNumLayers, 0.0f);
    std::fill(m_TargetColorBuffers, m_TargetColorBuffers + kMaxColorRenderTargets, nullptr);
    std::fill(m_TargetBufferOwners, m_TargetBufferOwners + kMaxColorRenderTargets, kInstanceIDNone);
    // These identities are mostly overwritten by the first getter call, since the dirty flags are
    // up. The previous view-projection stays identity until SavePreviousViewProjection runs.
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_RegularProjectionMatrix.SetIdentity();
    m_PreviousViewProjection.SetIdentity();
    for (int eye = 0; eye < 2; ++eye)
    {
        m_StereoViewMatrices[eye].SetIdentity();
        m_StereoProjectionMatrices[eye].SetIdentity();
    }
}

Camera::~Camera()
{
    // After MainThreadCleanup the loop is already null and this does nothing; it matters for a
    // camera that was given a loop but never went through that cleanup.
    SetRenderLoop(nullptr, nullptr);
    DestroyShadowMapCache(m_ShadowMapCache);
}

// Takes over the loop together with the function that destroys it. The old loop goes first,
// through its own destroyer, so passing the loop already held would leave a pointer to a destroyed
// object. With a null destroyer the loop is never destroyed from here and its lifetime stays with
// the caller.
void Camera::SetRenderLoop(CameraRenderLoop* loop, RenderLoopDestroyer destroy)
{
    if (m_RenderLoop != nullptr && m_DestroyRenderLoop != nullptr)
        m_DestroyRenderLoop(m_RenderLoop);
    m_RenderLoop = loop;
    m_DestroyRenderLoop = destroy;
}

// One body serves every transfer direction. The order of the calls and the name strings, spaces
// included, define the stored layout, so renaming a member must not change its string.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kFieldOfViewMetaFlags);
    transfer.Transfer(m_Orthographic, "orthographic");
    // Pads after the single bool so that the float that follows starts on an aligned position.
    // Removing it would shift every later field in binary data.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    // Goes through a 32-bit local and is copied back afterwards, so that a transfer that reads
    // also reaches the member.
    int32_t targetEye = m_TargetEye;
    transfer.Transfer(targetEye, "m_TargetEye");
    m_TargetEye = targetEye;
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Camera)

void Camera::Reset()
{
    // Puts back the defaults of the fields listed here. Others, such as the culling mask and the
    // target texture, keep their values.
    Super::Reset();
    m_NormalizedViewPortRect = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_BackGroundColor = kDefaultBackgroundColor;
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_OpaqueSortMode = 0;
    m_TransparencySortMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kClearSkybox;
    // The fields above were assigned directly and not through the setters, so the flags have to be
    // raised by hand.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtyRegularProjectionMatrix =
        true;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored data can hold any integer, so the path is forced into the range of known values.
    m_RenderingPath = std::clamp(m_RenderingPath, static_cast<int32_t>(kRenderPathUsePlayerSettings),
                                 static_cast<int32_t>(kRenderPathDeferredShading));
    // A perspective projection breaks down as the near distance reaches 0, whereas an orthographic
    // camera may have a near plane at or behind its position.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Runs after the near plane is fixed, because it builds on it: near 0 and far 0 become 0.01
    // and 0.02 for a perspective camera. Far minus near, a divisor in the projections, therefore
    // cannot be 0 at ordinary scales.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have replaced the depth or the target, so a camera already in the manager is
    // registered anew, unless the mode asks to keep the registration.
    if ((mode & kAwakeKeepRegistration) == 0)
        ReregisterWhenAdded();
    // Image effects of the game object's scripts re-register through the
    // scripting bridge when it adds them (awake-mode bit 4); no image-effect
    // chain exists in this layer yet.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtyRegularProjectionMatrix =
        true;
    // The loaded viewport rectangle or target may give another pixel size. An aspect fixed by
    // SetAspect is left alone.
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::WillUnregister()
{
    // Comes before the base class so that the cleanup still sees the camera as the renderer scene
    // and the texture services know it.
    MainThreadCleanup();
    Super::WillUnregister();
}

// Drops what has to be given up on the main thread. The stored target reference keeps its id; only
// the current target and the render loop are cleared.
void Camera::MainThreadCleanup()
{
    // Command buffers and the per-render temporaries belong to the render
    // sequence, which keeps none for a camera it never saw; the LOD states
    // culling kept go through the renderer scene.
    if (RendererSceneServices* scene = GetRendererSceneServices())
        scene->ForgetCamera(*this);
    if (HasResolvedTargetTexture())
    {
        if (RenderTextureServices* textures = GetRenderTextureServices())
            textures->Release(m_TargetTexture.instanceID);
    }
    m_CurrentTarget = kInstanceIDNone;
    // The render loop hands its textures back to the shared pool, which only
    // the main thread may touch: the destructor may run on the batch-delete
    // thread.
    SetRenderLoop(nullptr, nullptr);
}

void Camera::AddToManager()
{
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->RegisterCamera(*this);
    // The aspect has to be current before SavePreviousViewProjection below reads the projection.
    if (m_ImplicitAspect)
        ResetAspect();
    // Starts the velocity history at the present position. Starting from zero, a camera added at x
    // = 100 would report 5000 units per second on its first update at 50 frames per second.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
    SavePreviousViewProjection();
}

void Camera::RemoveFromManager()
{
    if (RendererSceneServices* scene = GetRendererSceneServices())
        scene->ClearCameraIntermediateRenderers(*this);
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->UnregisterCamera(*this);
}

void Camera::ReregisterWhenAdded()
{
    // A camera not yet added needs nothing here, as AddToManager registers it later with the
    // values it has then.
    CameraManager* manager = GetCameraManagerPtr();
    if (!IsAddedToManager() || manager == nullptr)
        return;
    manager->UnregisterCamera(*this);
    manager->RegisterCamera(*this);
}

Transform* Camera::GetTransformPtr() const
{
    // Returns null for a camera without a game object; callers then fall back to position zero or
    // an identity transform.
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransform()) : nullptr;
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

// Only the view and its product with the projection depend on the transform. The cached inverses
// are dropped later, when the getters rebuild those matrices. A view set by the user survives,
// since its getter merely lowers the flag.
void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// ---------------------------------------------------------------------------
// Parameters

void Camera::MarkProjectionDirty()
{
    // The three flags go up together because both projections come from the same parameters and
    // the clip matrix contains one of them.
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_DirtyRegularProjectionMatrix = true;
}

void Camera::SetNear(float value)
{
    // Stored as given: the limits on the clip planes are applied in CheckConsistency, not in the
    // setters.
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetFieldOfView(float value)
{
    m_FieldOfView = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetDepth(float value)
{
    // Depth is no input of any matrix, so nothing becomes dirty.
    m_Depth = value;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

// Fixes the aspect, so that later changes of viewport or target no longer alter it, until
// ResetAspect is called.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    // A viewport over the left half of a 1920 x 1080 target gives 960 / 1080, about 0.89. A zero
    // height gives 1 instead of a division by zero.
    const Rectf rect = GetPixelRect();
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    // This also discards an aspect set by the user, which is why the other methods test
    // m_ImplicitAspect before they call ResetAspect.
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

// ---------------------------------------------------------------------------
// Render target

bool Camera::HasResolvedTargetTexture() const
{
    // A non-null id is not enough: the texture services must exist and still know it as a render
    // texture.
    if (m_TargetTexture.IsNull())
        return false;
    RenderTextureServices* textures = GetRenderTextureServices();
    return textures != nullptr && textures->IsRenderTexture(m_TargetTexture.instanceID);
}

// Finds the surfaces for the id and leaves the change itself to SetTargetBuffers. An id that is
// none or does not resolve gets the screen's surfaces, and without a graphics device both stay
// null.
void Camera::SetTargetTexture(InstanceID renderTexture)
{
    GfxRenderSurface* color = nullptr;
    GfxRenderSurface* depth = nullptr;
    RenderTextureServices* textures = GetRenderTextureServices();
    if (renderTexture != kInstanceIDNone && textures != nullptr && textures->IsRenderTexture(renderTexture))
    {
        color = textures->GetColorSurface(renderTexture);
        depth = textures->GetDepthSurface(renderTexture);
    }
    else if (HasGfxDevice())
    {
        color = GetGfxDevice().GetScreenColorSurface();
        depth = GetGfxDevice().GetScreenDepthSurface();
    }
    // The id is passed as its own owner list of one entry, so the screen surfaces end up with no
    // owner. GetTargetSize relies on that to tell them from explicit buffers.
    SetTargetBuffers(renderTexture, 1, &color, depth, &renderTexture);
}

void Camera::SetTargetBuffers(InstanceID renderTexture, int32_t count, GfxRenderSurface* const* colorSurfaces,
                              GfxRenderSurface* depthSurface, const InstanceID* owningTextures)
{
    // A count of 0 becomes 1, so colorSurfaces must hold at least one entry.
    count = std::clamp(count, 1, static_cast<int32_t>(kMaxColorRenderTargets));
    if (renderTexture == m_TargetTexture.instanceID)
    {
        // The same texture means the same target. With no texture, however, both the screen and
        // explicit buffers share the empty id, so the surfaces themselves have to be compared.
        if (renderTexture != kInstanceIDNone)
            return;
        bool same = count == m_TargetColorBufferCount && depthSurface == m_TargetDepthBuffer;
        for (int32_t i = 0; same && i < count; ++i)
            same = colorSurfaces[i] == m_TargetColorBuffers[i];
        if (same)
            return;
    }

    CameraManager* manager = GetCameraManagerPtr();
    // Read before anything changes, because re-registering below first removes the camera from the
    // manager.
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCameraID() == GetInstanceID();
    const bool hadTarget = !m_TargetTexture.IsNull() || m_TargetBufferOwners[0] != kInstanceIDNone;

    m_TargetTexture.instanceID = renderTexture;
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
    {
        // Slots past count are cleared, so no surface of an earlier, larger set stays behind.
        m_TargetColorBuffers[i] = i < count ? colorSurfaces[i] : nullptr;
        m_TargetBufferOwners[i] = i < count && owningTextures != nullptr ? owningTextures[i] : kInstanceIDNone;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depthSurface;

    // The new target may have another size, so a derived aspect is refreshed before the camera is
    // registered again.
    if (m_ImplicitAspect)
        ResetAspect();
    ReregisterWhenAdded();

    const bool hasTarget = !m_TargetTexture.IsNull() || m_TargetBufferOwners[0] != kInstanceIDNone;
    // Makes the camera current again only when it moved from one texture or owned buffer to
    // another. A change to or from the screen does not do this.
    if (wasCurrent && hadTarget && hasTarget && manager != nullptr)
        manager->SetCurrentCamera(this);
}

void Camera::OnRenderTextureReleased(InstanceID renderTexture)
{
    if (renderTexture == kInstanceIDNone || renderTexture != m_TargetTexture.instanceID)
        return;
    // The camera falls back to the screen first, so it no longer refers to the released texture
    // when the error is logged.
    SetTargetTexture(kInstanceIDNone);
    DebugLog(kTargetTextureReleasedMessage, 0, "", 0, kLogModeError, GetInstanceID());
}

void Camera::OnRenderBufferReleased(GfxRenderSurface* surface, InstanceID renderTexture)
{
    // A null surface never matches, although the depth buffer of the camera may be null as well.
    bool explicitBuffer = surface != nullptr && surface == m_TargetDepthBuffer;
    for (int32_t i = 0; !explicitBuffer && surface != nullptr && i < m_TargetColorBufferCount; ++i)
        explicitBuffer = m_TargetColorBuffers[i] == surface;
    const bool isTargetTexture = renderTexture != kInstanceIDNone && renderTexture == m_TargetTexture.instanceID;
    if (!explicitBuffer && !isTargetTexture)
        return;

    m_TargetColorBuffers[0] = nullptr;
    m_TargetDepthBuffer = nullptr;
    m_TargetColorBufferCount = 1;
    // Logged only for buffers set without a target texture; the release of a target texture has
    // its own message in OnRenderTextureReleased.
    if (explicitBuffer && !isTargetTexture && m_TargetTexture.IsNull())
        DebugLog(kTargetBufferReleasedMessage, 0, "", 0, kLogModeError, GetInstanceID());
}

// ---------------------------------------------------------------------------
// Rendering queries

bool Camera::IsValidForRendering() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    // The comparisons are written as negated successes so that a NaN, which fails every
    // comparison, counts as invalid.
    if (!(r.width > 0.00001f) || !(r.height > 0.00001f))
        return false;
    // The rectangle must overlap the unit square. With x = -0.5 and width 0.5 the right edge is 0,
    // so nothing would be visible and the camera is refused.
    if (!(r.x < 1.0f) || !(r.x + r.width > 0.0f) || !(r.y < 1.0f) || !(r.y + r.height > 0.0f))
        return false;
    if (!(m_FarClip > m_NearClip))
        return false;
    // An orthographic camera needs only a size that is not nearly zero, of either sign. A
    // perspective one also needs its near plane in front of it.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 0.000001f;
}

int32_t Camera::GetRenderingPath() const
{
    // Resolves the wanted path to one the device and the projection allow, with forward as the
    // fallback. The player settings are asked only when the camera has no choice of its own, and
    // forward stands in when there are none.
    int32_t path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
    {
        PlayerSettings* settings = TryGetPlayerSettings();
        path = settings != nullptr ? settings->GetMobileRenderingPath() : kRenderPathForward;
    }
    if (path == kRenderPathVertexLit || path == kRenderPathForward)
        return path;
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (path == kRenderPathDeferredLighting && !caps.hasDeferredLighting)
        return kRenderPathForward;
    if (path == kRenderPathDeferredShading && !caps.hasDeferredShading)
    {
        // Deferred shading needs four colour targets and depth textures.
        if (!m_WarnedNoDeferredShading)
        {
            // Remembered per camera, so that a query made again and again does not repeat the
            // warning.
            m_WarnedNoDeferredShading = true;
            LogFormat(kLogModeWarning, GetInstanceID(),
                      "The device cannot render with deferred shading (four render targets and depth textures); "
                      "the camera renders forward");
        }
        return kRenderPathForward;
    }
    if (path != kRenderPathDeferredLighting && path != kRenderPathDeferredShading)
        return kRenderPathForward;
    // The deferred paths are used only with render textures and a centred perspective projection.
    // A custom off-centre matrix therefore sends the camera to forward.
    if (m_Orthographic || !caps.hasRenderTextures || IsOffCenter(GetProjectionMatrix()))
        return kRenderPathForward;
    return path;
}

// ---------------------------------------------------------------------------
// Matrices

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && !m_ImplicitWorldToCameraMatrix)
    {
        // A user matrix is kept as set.
        m_DirtyWorldToCameraMatrix = false;
        m_CameraToWorldValid = false;
    }
    if (m_DirtyWorldToCameraMatrix)
    {
        // The transform looks along +z but camera space looks along -z. A point 5 units ahead is
        // (0, 0, 5) in local space and gets z = -5 here.
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Transform* transform = GetTransformPtr();
        Matrix4x4f worldToLocal;
        if (transform != nullptr)
            worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        else
            worldToLocal.SetIdentity();
        m_WorldToCameraMatrix = flipZ * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
        // The inverse belongs to the old matrix; GetCameraToWorldCached computes it again when
        // next asked.
        m_CameraToWorldValid = false;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && !m_ImplicitProjectionMatrix)
        m_DirtyProjectionMatrix = false;  // a user matrix is kept as set
    if (m_DirtyProjectionMatrix)
    {
        // The orthographic size is half the visible height: size 5 with aspect 2 covers -10 to 10
        // across and -5 to 5 upwards.
        if (m_Orthographic)
            m_ProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                        -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_ProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

// Gives a centred projection even when the user has set an off-centre one. It is built from the
// parameters, unless SetProjectionMatrix stored a centred matrix here.
const Matrix4x4f& Camera::GetRegularProjectionMatrix() const
{
    if (m_DirtyRegularProjectionMatrix && !m_ImplicitRegularProjectionMatrix)
        m_DirtyRegularProjectionMatrix = false;
    if (m_DirtyRegularProjectionMatrix)
    {
        if (m_Orthographic)
            m_RegularProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                               -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_RegularProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtyRegularProjectionMatrix = false;
    }
    return m_RegularProjectionMatrix;
}

// Returns a copy with another near plane and leaves the cache as it is. In the orthographic case
// only the two depth terms change: near 1 and far 11 give -0.2 and -1.2, so z = -1 maps to -1 and
// z = -11 to 1.
Matrix4x4f Camera::GetRegularProjectionMatrix(float zNear) const
{
    Matrix4x4f result = GetRegularProjectionMatrix();
    if (IsOrthographicMatrix(result))
    {
        result.Get(2, 2) = -2.0f / (m_FarClip - zNear);
        result.Get(2, 3) = -(zNear + m_FarClip) / (m_FarClip - zNear);
    }
    else
    {
        result.AdjustDepthRange(GetProjectionNear(), zNear, m_FarClip);
    }
    return result;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // The product has a flag of its own because the other getters lower theirs. If a caller reads
    // the projection alone after a change, only m_DirtyWorldToClipMatrix still tells that the
    // product is old.
    if (m_DirtyWorldToClipMatrix || m_DirtyWorldToCameraMatrix || m_DirtyProjectionMatrix)
    {
        const Matrix4x4f& projection = GetProjectionMatrix();
        const Matrix4x4f& view = GetWorldToCameraMatrix();
        // The projection stands on the left, so a point is taken to camera space first and then to
        // clip space.
        MultiplyMatrices4x4(&projection, &view, &m_WorldToClipMatrix);
        m_DirtyWorldToClipMatrix = false;
        m_ClipToWorldValid = false;
    }
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCameraToWorldCached() const
{
    // Must run before the validity test, since rebuilding the view is what marks the old inverse
    // invalid.
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    if (!m_CameraToWorldValid)
    {
        // A user matrix may have no inverse; identity then stands in, and callers are not told.
        if (!InvertMatrix4x4Full(worldToCamera, m_CameraToWorldMatrix))
            m_CameraToWorldMatrix.SetIdentity();
        m_CameraToWorldValid = true;
    }
    return m_CameraToWorldMatrix;
}

bool Camera::GetClipToWorld(const Matrix4x4f*& outMatrix) const
{
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    if (!m_ClipToWorldValid)
    {
        // A failed inversion is cached too, so a singular matrix is not inverted on each call. The
        // out pointer is set even then and refers to a member, so callers must check the result
        // and not keep the pointer across changes.
        m_ClipToWorldInvertible = InvertMatrix4x4Full(worldToClip, m_ClipToWorldMatrix);
        m_ClipToWorldValid = true;
    }
    outMatrix = &m_ClipToWorldMatrix;
    return m_ClipToWorldInvertible;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    return GetCameraToWorldCached();
}

// The matrix stays in force, whatever the transform does, until ResetWorldToCameraMatrix or a
// restore. The inverse is dropped here directly, because with the dirty flag down the getter would
// not do it.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    m_CameraToWorldValid = false;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    // A centred matrix also serves as the regular projection. An off-centre one leaves the regular
    // projection as it was.
    if (!IsOffCenter(matrix))
    {
        m_RegularProjectionMatrix = matrix;
        m_ImplicitRegularProjectionMatrix = false;
        m_DirtyRegularProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    m_ImplicitRegularProjectionMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyRegularProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SaveMatrices(SavedMatrices& out) const
{
    // Uses the getters rather than the members, so that pending changes are in the saved matrices.
    // The implicit flags are saved beside them to tell which matrices were set by the user.
    out.worldToCamera = GetWorldToCameraMatrix();
    out.projection = GetProjectionMatrix();
    out.regularProjection = GetRegularProjectionMatrix();
    out.implicitWorldToCamera = m_ImplicitWorldToCameraMatrix;
    out.implicitProjection = m_ImplicitProjectionMatrix;
    out.implicitRegularProjection = m_ImplicitRegularProjectionMatrix;
}

void Camera::RestoreMatrices(const SavedMatrices& saved)
{
    m_WorldToCameraMatrix = saved.worldToCamera;
    m_ProjectionMatrix = saved.projection;
    m_RegularProjectionMatrix = saved.regularProjection;
    m_ImplicitWorldToCameraMatrix = saved.implicitWorldToCamera;
    m_ImplicitProjectionMatrix = saved.implicitProjection;
    m_ImplicitRegularProjectionMatrix = saved.implicitRegularProjection;
    m_CameraToWorldValid = false;
    m_ClipToWorldValid = false;
    // Raising all flags does not lose restored user matrices: their getters see that they are not
    // implicit and only lower the flag. Implicit matrices are rebuilt from the present parameters,
    // and the clip matrix is multiplied anew.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtyRegularProjectionMatrix =
        true;
}

void Camera::SavePreviousViewProjection()
{
    // A copy, because the device converts it in place to its own clip conventions; the cached
    // projection must stay in the form the conversions expect.
    Matrix4x4f projection = GetProjectionMatrix();
    if (HasGfxDevice())
        GetBackendGfxDevice().ToApiProjection(projection, GetGraphicsCapabilities().clipDepthMinusOneToOne, true);
    m_PreviousViewProjection = projection * GetWorldToCameraMatrix();
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    // Moving 0.5 units in a frame of 0.02 seconds gives 0.5 * 50 = 25 units per second. Without a
    // time manager the result is the plain movement. The last position moves along, so a second
    // call in the same frame yields zero.
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;
}

float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    // The near plane is read from the matrix only when it is a user matrix without shear or
    // rotation terms; otherwise the parameter is the answer.
    if (m_ImplicitProjectionMatrix || m.Get(0, 1) != 0.0f || m.Get(0, 2) != 0.0f || m.Get(1, 0) != 0.0f ||
        m.Get(1, 2) != 0.0f || m.Get(2, 0) != 0.0f || m.Get(2, 1) != 0.0f)
        return m_NearClip;
    // The sum of the fourth and third rows is the near plane in camera space. For near 1 and far 3
    // the rows end in (-1, 0) and (-2, -3), their sum is (-3, -3), and 3 / 3 gives 1.
    const Vector3f normal(m.Get(3, 0) + m.Get(2, 0), m.Get(3, 1) + m.Get(2, 1), m.Get(3, 2) + m.Get(2, 2));
    return -(m.Get(3, 3) + m.Get(2, 3)) / Magnitude(normal);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || m.Get(0, 1) != 0.0f || m.Get(0, 2) != 0.0f || m.Get(1, 0) != 0.0f ||
        m.Get(1, 2) != 0.0f || m.Get(2, 0) != 0.0f || m.Get(2, 1) != 0.0f)
        return m_FarClip;
    // The far plane is the fourth row minus the third. With the same near 1 and far 3 that is (1,
    // 3), and 3 / 1 gives 3.
    const Vector3f normal(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(normal);
}

// ---------------------------------------------------------------------------
// Viewport

void Camera::GetTargetSize(float& outWidth, float& outHeight) const
{
    int32_t width = 0;
    int32_t height = 0;
    RenderTextureServices* textures = GetRenderTextureServices();
    // The order decides which size counts: target texture, explicit buffer, other display, screen.
    // A texture whose size cannot be read falls through to the next source.
    if (!m_TargetTexture.IsNull() && textures != nullptr && textures->GetSize(m_TargetTexture.instanceID, width, height))
    {
        outWidth = static_cast<float>(width);
        outHeight = static_cast<float>(height);
        return;
    }
    // The owner is tested too, because SetTargetTexture stores the screen's surface in this slot
    // without an owner, and that case has to go on to the display and screen sizes.
    if (m_TargetColorBuffers[0] != nullptr && m_TargetBufferOwners[0] != kInstanceIDNone)
    {
        outWidth = static_cast<float>(m_TargetColorBuffers[0]->width);
        outHeight = static_cast<float>(m_TargetColorBuffers[0]->height);
        return;
    }
    if (m_TargetDisplay != 0 && GetDisplayRenderingSize(m_TargetDisplay, width, height))
    {
        outWidth = static_cast<float>(width);
        outHeight = static_cast<float>(height);
        return;
    }
    GetScreenSize(outWidth, outHeight);
}

Rectf Camera::GetPixelRect() const
{
    float width = 0.0f;
    float height = 0.0f;
    GetTargetSize(width, height);
    const Rectf& v = m_NormalizedViewPortRect;
    // Both edges are computed before either is clipped. With x = -0.25 and width 0.5 on 800 pixels
    // they are -200 and 200, which leaves 0 to 200. Clipping x first would wrongly give a width of
    // 400.
    float x0 = v.x * width;
    float y0 = v.y * height;
    float x1 = x0 + v.width * width;
    float y1 = y0 + v.height * height;
    x0 = std::max(x0, 0.0f);
    y0 = std::max(y0, 0.0f);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    // A rectangle wholly outside the target would have a negative size after clipping, so it
    // becomes empty.
    return Rectf{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// ---------------------------------------------------------------------------
// Conversions

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* outOk) const
{
    const RectInt viewport = GetPixelRectInt();
    const Matrix4x4f& clip = GetWorldToClipMatrix();
    const Vector4f clipPoint = clip.MultiplyVector4(Vector4f(point, 1.0f));
    // For a perspective camera w is 0 in the plane through the eye, where no screen position
    // exists. Points behind the camera are not refused; they come back with a negative z.
    if (std::fabs(clipPoint.w) <= kClipWEpsilon)
    {
        if (outOk != nullptr)
            *outOk = false;
        return Vector3f::zero;
    }
    const float inverseW = 1.0f / clipPoint.w;
    Vector3f result;
    // Maps -1..1 to the viewport: with x = 100, width 800 and a clip position of 0.5 the pixel is
    // 100 + 1.5 * 400 = 700.
    result.x = static_cast<float>(viewport.x) + (clipPoint.x * inverseW + 1.0f) * static_cast<float>(viewport.width) * 0.5f;
    result.y = static_cast<float>(viewport.y) + (clipPoint.y * inverseW + 1.0f) * static_cast<float>(viewport.height) * 0.5f;
    // The z axis of the camera points backwards, so the negated dot product is the distance in
    // front of the camera in world units, not a depth buffer value.
    result.z = -Dot(point - GetPosition(), GetCameraToWorldCached().GetAxisZ());
    if (outOk != nullptr)
        *outOk = true;
    return result;
}

bool Camera::ScreenToWorldPointImpl(const Vector3f& point, const RectInt& viewport, Vector3f& outPoint) const
{
    outPoint = Vector3f::zero;
    const Matrix4x4f* clipToWorldPtr = nullptr;
    if (!GetClipToWorld(clipToWorldPtr))
        return false;
    const Matrix4x4f& clipToWorld = *clipToWorldPtr;
    const Matrix4x4f& cameraToWorld = GetCameraToWorldCached();
    // The reverse of the mapping in WorldToScreenPoint: pixel 700 gives 600 * 2 / 800 - 1 = 0.5.
    // The viewport must not be empty, as its size is the divisor.
    const float nx = (point.x - static_cast<float>(viewport.x)) * 2.0f / static_cast<float>(viewport.width) - 1.0f;
    const float ny = (point.y - static_cast<float>(viewport.y)) * 2.0f / static_cast<float>(viewport.height) - 1.0f;
    // The depth of 0.95 only picks some point q on the line through the pixel; the code below
    // moves it to the distance asked for.
    const Vector4f transformed = clipToWorld.MultiplyVector4(Vector4f(nx, ny, 0.95f, 1.0f));
    if (std::fabs(transformed.w) <= kClipWEpsilon)
        return false;
    const float inverseW = 1.0f / transformed.w;
    const Vector3f q(transformed.x * inverseW, transformed.y * inverseW, transformed.z * inverseW);
    const Vector3f position = GetPosition();
    const Vector3f forwardAxis = cameraToWorld.GetAxisZ();
    const float d = -Dot(q - position, forwardAxis);
    // The perspective branch divides by d, so a point level with the camera has no usable answer.
    if (std::fabs(d) < kDepthEpsilon)
        return false;
    if (IsOrthographicMatrix(clipToWorld))
    {
        // Along the view direction (-third axis) until the distance is z.
        outPoint = q - forwardAxis * (point.z - d);
    }
    else
    {
        // All points of the pixel lie on a line through the camera, so scaling by the ratio of
        // distances is enough: q at distance 4 and a wanted z of 10 stretch the offset by 2.5.
        outPoint = position + (q - position) * (point.z / d);
    }
    return true;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, bool* outOk) const
{
    Vector3f result;
    const bool ok = ScreenToWorldPointImpl(point, GetPixelRectInt(), result);
    if (outOk != nullptr)
        *outOk = ok;
    return result;
}

Ray Camera::ScreenPointToRay(const Vector3f& point) const
{
    const RectInt viewport = GetPixelRectInt();
    const Vector3f position = GetPosition();
    // Returned when a conversion fails: it starts at the camera and runs along the world's z axis,
    // not along the view.
    const Ray failed{position, Vector3f(0.0f, 0.0f, 1.0f)};
    Vector3f origin;
    if (!ScreenToWorldPointImpl(Vector3f(point.x, point.y, m_NearClip), viewport, origin))
        return failed;
    // Orthographic rays are parallel, so the view direction serves for every pixel and only the
    // origin differs.
    if (m_Orthographic)
    {
        const Vector3f forward = -GetCameraToWorldCached().GetAxisZ();
        return Ray{origin, Normalize(forward)};
    }
    Vector3f farPoint;
    // The second point lies 1000 units beyond the near plane whatever the far plane is, which
    // keeps the two points well apart for the direction.
    if (!ScreenToWorldPointImpl(Vector3f(point.x, point.y, m_NearClip + 1000.0f), viewport, farPoint))
        return failed;
    return Ray{origin, Normalize(farPoint - origin)};
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    // The success flag is not asked for, so a point that cannot be projected is treated as screen
    // point zero.
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf r = GetPixelRect();
    // Pixel 500 in a rectangle at x = 100 with width 800 gives 0.5. The rectangle must not be
    // empty. The z value, a distance in world units, passes through unchanged.
    return Vector3f((point.x - r.x) / r.width, (point.y - r.y) / r.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf r = GetPixelRect();
    return Vector3f(r.x + point.x * r.width, r.y + point.y * r.height, point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    const float nx = 2.0f * point.x - 1.0f;
    const float ny = 2.0f * point.y - 1.0f;
    const float nz = 2.0f * (point.z - m_NearClip) / m_FarClip - 1.0f;
    Matrix4x4f inverseProjection;
    if (!InvertMatrix4x4Full(GetProjectionMatrix(), inverseProjection))
        return Vector3f(0.0f, 0.0f, point.z);
    // Only x and y are taken from the unprojected point; the z returned is the caller's own. If
    // the matrix cannot be inverted or w is nearly 0, the point lies on the camera's axis.
    const Vector4f v = inverseProjection.MultiplyVector4(Vector4f(nx, ny, nz, 1.0f));
    if (std::fabs(v.w) > kClipWEpsilon)
        return Vector3f(v.x / v.w, v.y / v.w, point.z);
    return Vector3f(0.0f, 0.0f, point.z);
}

float Camera::GetFrustumWidthAtFar() const
{
    // Measures between the two bottom corners of the viewport at the far distance. With a field of
    // view of 60 degrees, aspect 1 and far 1000 that is 2 * 1000 * tan(30 degrees), about 1155.
    const Rectf r = GetPixelRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Distance(left, right);
}

// ---------------------------------------------------------------------------
// Class

void Camera::RegisterClass()
{
    RegisterObjectClass<Camera>(true);
    // Lets data that names the field "is ortho graphic" load into the one Transfer calls
    // "orthographic".
    RegisterAllowedNameConversion(GetClassStringStatic(), "is ortho graphic", "orthographic");
}

void Camera::InitializeClass()
{
    // Without this registration a moved camera would keep its old view matrix, since
    // TransformChanged is reached through the message. The parameter type matches the int that
    // HandleTransformChanged takes.
    if (MessageHandler* handler = GetMessageHandlerPtr())
        handler->AddMessageHandler(CLASS_Camera, kOnTransformChanged, &HandleTransformChanged, kMessageParameterInt);
}

void Camera::CleanupClass()
{
}
