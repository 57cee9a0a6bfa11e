#pragma once

// Camera (class 20): the component that turns the scene into an image. It
// owns the viewing parameters (projection, viewport, clipping planes, culling
// mask, clear mode, render target, rendering path), the matrices derived from
// them and its transform, and the conversions between world, screen and
// viewport coordinates. While it is enabled on an active game object it is
// registered with the CameraManager, which culls and renders it every frame
// (through the render sequence the layers above install, CameraServices.h).
//
// Matrices are column-major; camera space is right-handed: the transform's
// forward axis becomes camera-space -z. Each derived matrix is rebuilt when
// read after a change that dirtied it (see the setters); a matrix set by the
// user is kept as set until it is reset.
//
// Render textures are held as references (RenderTextureReference) and
// resolved through the texture layer's RenderTextureServices; with none
// installed no target resolves and the camera draws to the screen.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ObjectReference.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct CameraRenderLoop;
class ShadowMapCache;
class Transform;

class Camera : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(Camera, Behaviour, CLASS_Camera)
    // The behaviour part, then the stored fields in order: "m_ClearFlags",
    // "m_BackGroundColor", "m_NormalizedViewPortRect", "near clip plane",
    // "far clip plane", "field of view" (meta flag 0x800), "orthographic"
    // (then aligned), "orthographic size", "m_Depth", "m_CullingMask",
    // "m_RenderingPath", "m_TargetTexture", "m_TargetDisplay", "m_TargetEye",
    // "m_HDR", "m_OcclusionCulling" (then aligned), "m_StereoConvergence",
    // "m_StereoSeparation", "m_StereoMirrorMode". A stored "is ortho graphic"
    // is read into "orthographic".
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum ClearFlags
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    enum RenderingPath
    {
        kRenderPathUsePlayerSettings = -1,
        kRenderPathVertexLit = 0,
        kRenderPathForward = 1,
        kRenderPathDeferredLighting = 2,
        kRenderPathDeferredShading = 3,
    };
    enum DepthTextureModeBits
    {
        kDepthTextureDepth = 1,
        kDepthTextureDepthNormals = 2,
        kDepthTextureMotionVectors = 4,
    };
    enum CameraType
    {
        kCameraTypeGame = 1,
        kCameraTypePreview = 4,
    };
    // Awake-mode bits the camera tests.
    enum
    {
        kAwakeKeepRegistration = 1,
        kAwakeReaddImageEffects = 4,
    };
    enum { kNumLayers = 32 };

    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    // The behaviour's awake (which may add the camera), then: unless
    // awake-mode bit 1 is set a camera that is added is unregistered and
    // registered again (a changed depth or target takes effect); all matrices
    // become dirty and an automatic aspect is recomputed.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The component check, then silent repairs: the rendering path clamped to
    // -1..3; a perspective near plane below 0.01 raised to 0.01; a far plane
    // below near + 0.01 raised to near + 0.01.
    void CheckConsistency() override;
    // The documented defaults (background (49, 77, 121, 0) / 255, near 0.3,
    // far 1000, field of view 60, size 5, path -1, target eye 3, ...).
    void Reset() override;
    // Before the object goes: MainThreadCleanup.
    void WillUnregister() override;
    // Enters the camera manager; the automatic aspect is recomputed, the last
    // position becomes the current one with velocity 0, and the previous
    // view-projection is stored.
    void AddToManager() override;
    // Destroys the intermediate renderers queued for this camera, then leaves
    // the camera manager.
    void RemoveFromManager() override;
    // Releases the target texture (when it resolves) and the render loop, and
    // forgets the per-frame state; called once before destruction.
    void MainThreadCleanup();

    // --- Stored parameters ---
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    float GetFieldOfView() const { return m_FieldOfView; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetDepth() const { return m_Depth; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    uint32_t GetEventMask() const { return m_EventMask; }
    int32_t GetClearFlags() const { return static_cast<int32_t>(m_ClearFlags); }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    InstanceID GetTargetTexture() const { return m_TargetTexture.instanceID; }
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    bool GetHDR() const { return m_HDR; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    int32_t GetStoredRenderingPath() const { return m_RenderingPath; }

    // Store the value and mark the projection dirty.
    void SetNear(float value);
    void SetFar(float value);
    void SetFieldOfView(float value);
    void SetOrthographicSize(float value);
    void SetOrthographic(bool value);
    // Store the value.
    void SetDepth(float value);
    void SetClearFlags(int32_t flags) { m_ClearFlags = static_cast<uint32_t>(flags); }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
    void SetTargetEye(int32_t eye) { m_TargetEye = eye; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    // Stores the rect; an automatic aspect is recomputed.
    void SetNormalizedViewportRect(const Rectf& rect);

    // --- Runtime state ---
    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(uint32_t mode) { m_DepthTextureMode = mode; }
    int32_t GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    // The 32 per-layer cull distances (0: the far plane).
    void SetLayerCullDistances(const float* distances)
    {
        for (int i = 0; i < kNumLayers; ++i)
            m_LayerCullDistances[i] = distances[i];
    }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    void SetOcclusionCulling(bool occlusion) { m_OcclusionCulling = occlusion; }
    InstanceID GetReplacementShader() const { return m_ReplacementShader.instanceID; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool IsRendering() const { return m_IsRendering; }
    void SetIsRendering(bool rendering) { m_IsRendering = rendering; }
    bool IsCulling() const { return m_IsCulling; }
    void SetIsCulling(bool culling) { m_IsCulling = culling; }
    InstanceID GetCurrentTarget() const { return m_CurrentTarget; }
    void SetCurrentTarget(InstanceID target) { m_CurrentTarget = target; }
    // The shadow maps of this camera's lights during one render (stereo: both
    // eyes); the render loops clear it when the render ends.
    ShadowMapCache& GetShadowMapCache() const { return *m_ShadowMapCache; }
    // Whether the last render set-up decided on HDR.
    bool GetUsingHDR() const { return m_UsingHDR; }
    void SetUsingHDR(bool hdr) { m_UsingHDR = hdr; }
    // The render loop of this camera: made by the render sequence (a layer
    // above) on the first render, opaque here, destroyed with the camera
    // through the function given with it. Null before the first render.
    CameraRenderLoop* GetRenderLoop() const { return m_RenderLoop; }
    typedef void (*RenderLoopDestroyer)(CameraRenderLoop* loop);
    void SetRenderLoop(CameraRenderLoop* loop, RenderLoopDestroyer destroy);

    // --- Render target ---
    // Colour and depth surface of the texture (the back buffer's when none),
    // then SetTargetBuffers with count 1 and the texture as owner.
    void SetTargetTexture(InstanceID renderTexture);
    // Explicit colour surfaces (count 1..8, each with the render texture that
    // owns it) and one depth surface. Setting the target texture it already
    // has, or the same buffers again, does nothing. A changed target moves
    // the camera between the manager's lists; an automatic aspect is
    // recomputed.
    void SetTargetBuffers(InstanceID renderTexture, int32_t count, GfxRenderSurface* const* colorSurfaces,
                          GfxRenderSurface* depthSurface, const InstanceID* owningTextures);
    int32_t GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    GfxRenderSurface* GetTargetColorBuffer(int32_t index) const { return m_TargetColorBuffers[index]; }
    GfxRenderSurface* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    InstanceID GetTargetBufferOwner(int32_t index) const { return m_TargetBufferOwners[index]; }
    // True when the target texture resolves to a render texture.
    bool HasResolvedTargetTexture() const;

    // A render texture is being destroyed: when it is this camera's target,
    // the target is reset to none with the error "Releasing render texture
    // that is set as Camera.targetTexture!".
    void OnRenderTextureReleased(InstanceID renderTexture);
    // A surface of a render texture is being released: when it is one of the
    // explicit buffers or its texture is the target, the explicit buffers are
    // reset; a surface set with SetTargetBuffers on a camera without a target
    // texture also logs "Releasing render texture whose render buffer is set
    // as Camera's target buffer with Camera.SetTargetBuffers!".
    void OnRenderBufferReleased(GfxRenderSurface* surface, InstanceID renderTexture);

    // --- Rendering queries ---
    // Viewport inside the unit square with a positive size, far > near, and a
    // usable field of view or orthographic size.
    bool IsValidForRendering() const;
    // The path actually used: -1 takes the player setting; a deferred path
    // the device lacks, an orthographic camera, missing render textures or
    // an off-centre projection give forward (1).
    int32_t GetRenderingPath() const;
    // Always false: this system has no stereo device or stereo screen.
    bool UsesStereo() const { return false; }

    // --- Matrices ---
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetRegularProjectionMatrix() const;
    // The regular projection with its depth range rebuilt for another near
    // plane and the camera's far plane.
    Matrix4x4f GetRegularProjectionMatrix(float zNear) const;
    // A copy of world-to-clip, refreshed on every read.
    Matrix4x4f GetCullingMatrix() const { return GetWorldToClipMatrix(); }
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    bool IsProjectionMatrixAutomatic() const { return m_ImplicitProjectionMatrix; }
    bool IsWorldToCameraMatrixAutomatic() const { return m_ImplicitWorldToCameraMatrix; }

    struct SavedMatrices
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f regularProjection;
        bool implicitWorldToCamera;
        bool implicitProjection;
        bool implicitRegularProjection;
    };
    void SaveMatrices(SavedMatrices& out) const;
    void RestoreMatrices(const SavedMatrices& saved);

    // previous view-projection := API projection (second row negated, depth
    // to 0..1 unless the device's clip depth is -1..1) x world-to-camera.
    void SavePreviousViewProjection();
    const Matrix4x4f& GetPreviousViewProjection() const { return m_PreviousViewProjection; }
    // velocity := (position - last position) x the time manager's inverse
    // frame delta; last position := position.
    void UpdateVelocity();

    float GetAspect() const { return m_Aspect; }
    bool IsAspectAutomatic() const { return m_ImplicitAspect; }
    // Explicit aspect: automatic off, projection dirty.
    void SetAspect(float aspect);
    // Aspect := pixel-rect width / height (1 for a zero height); automatic on.
    void ResetAspect();

    // The normalized viewport on the target (target texture, else first
    // explicit colour buffer, else a non-zero target display the platform
    // reports, else the screen), clipped to the target.
    Rectf GetPixelRect() const;
    RectInt GetPixelRectInt() const { return RoundRectToRectInt(GetPixelRect()); }
    // The size GetPixelRect clips to.
    void GetTargetSize(float& outWidth, float& outHeight) const;

    // Near and far as the projection sees them: the stored planes unless a
    // user projection without rotation or skew says otherwise.
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    // The transform's world position (origin when detached).
    Vector3f GetPosition() const;

    // --- Conversions (screen points in pixels, z = distance in front) ---
    // (0, 0, 0) when the point is on the camera plane.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* outOk = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point, bool* outOk = nullptr) const;
    Ray ScreenPointToRay(const Vector3f& point) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    float GetFrustumWidthAtFar() const;

    // The handler of "OnTransformChanged": world-to-camera and world-to-clip
    // become dirty.
    void TransformChanged();

    static void RegisterClass();
    // Class start-up: the "OnTransformChanged" handler. Clean-up: nothing.
    static void InitializeClass();
    static void CleanupClass();

private:
    Transform* GetTransformPtr() const;
    void MarkProjectionDirty();
    void ReregisterWhenAdded();
    // Transforms (x, y, 0.95, 1) of the viewport rect through clip-to-world.
    bool ScreenToWorldPointImpl(const Vector3f& point, const RectInt& viewport, Vector3f& outPoint) const;
    // The inverses the conversions use, kept until the matrix they invert is
    // rebuilt or replaced. GetClipToWorld is false for a singular matrix.
    const Matrix4x4f& GetCameraToWorldCached() const;
    bool GetClipToWorld(const Matrix4x4f*& outMatrix) const;

    // Stored.
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    float m_FieldOfView;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    BitField m_CullingMask;
    int32_t m_RenderingPath;
    RenderTextureReference m_TargetTexture;
    int32_t m_TargetDisplay;
    int32_t m_TargetEye;
    bool m_HDR;
    bool m_OcclusionCulling;
    float m_StereoConvergence;
    float m_StereoSeparation;
    bool m_StereoMirrorMode;

    // Runtime.
    uint32_t m_EventMask;
    float m_LayerCullDistances[kNumLayers];
    bool m_LayerCullSpherical;
    uint32_t m_DepthTextureMode;
    int32_t m_OpaqueSortMode;
    int32_t m_TransparencySortMode;
    int32_t m_CameraType;
    ShaderReference m_ReplacementShader;
    std::string m_ReplacementTag;
    CameraRenderLoop* m_RenderLoop;
    RenderLoopDestroyer m_DestroyRenderLoop;

    GfxRenderSurface* m_TargetColorBuffers[kMaxColorRenderTargets];
    InstanceID m_TargetBufferOwners[kMaxColorRenderTargets];
    int32_t m_TargetColorBufferCount;
    GfxRenderSurface* m_TargetDepthBuffer;

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_RegularProjectionMatrix;
    mutable Matrix4x4f m_CameraToWorldMatrix;
    mutable Matrix4x4f m_ClipToWorldMatrix;
    mutable bool m_CameraToWorldValid;
    mutable bool m_ClipToWorldValid;
    mutable bool m_ClipToWorldInvertible;
    Matrix4x4f m_PreviousViewProjection;
    Matrix4x4f m_StereoViewMatrices[2];
    Matrix4x4f m_StereoProjectionMatrices[2];
    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    mutable bool m_DirtyRegularProjectionMatrix;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitRegularProjectionMatrix;
    bool m_ImplicitAspect;
    float m_Aspect;

    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    bool m_IsRendering;
    bool m_IsCulling;
    bool m_UsingHDR;
    // The camera asked for deferred shading on a device without it and was
    // told once.
    mutable bool m_WarnedNoDeferredShading = false;
    InstanceID m_CurrentTarget;
    ShadowMapCache* m_ShadowMapCache;
};
