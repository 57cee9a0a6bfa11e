#pragma once

// The deferred shading loop's record and the steps its two source files
// share. Included by DeferredShading.cpp, DeferredLights.cpp and their tests.

#include <vector>

#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"

class Camera;
class Material;
class SharedLightmapSettingsData;
class ForwardShaderRenderLoop;
struct ShaderChannelBindings;
struct ShaderPassContext;

// Device comparison functions, stencil operations and blend factors the
// loop uses.
enum : uint8_t
{
    kDeferredCompareEqual = 3,
    kDeferredCompareLessEqual = 4,
    kDeferredCompareGreater = 5,
    kDeferredCompareNotEqual = 6,
    kDeferredCompareAlways = 8,
    kDeferredStencilKeep = 0,
    kDeferredStencilZero = 1,
    kDeferredStencilReplace = 2,
    kDeferredStencilInvert = 5,
    kDeferredBlendZero = 0,
    kDeferredBlendOne = 1,
    kDeferredBlendDstColor = 2,
};

// Point filtering of a texture.
enum : int { kTextureFilterPoint = 0 };

// Camera events of the deferred loop.
enum : int32_t
{
    kCameraEventGBufferStart = 4,
    kCameraEventGBufferEnd = 5,
    kCameraEventLightingStart = 6,
    kCameraEventLightingEnd = 7,
    kCameraEventFinalPassStart = 8,
    kCameraEventFinalPassEnd = 9,
    kCameraEventReflectionsStart = 21,
    kCameraEventReflectionsEnd = 22,
};

// One camera's deferred shading: the shared record of the G-buffer's
// ranges (job-temporary memory, one call; given back through the device).
struct DeferredRenderLoop : GfxDeviceAsyncCommand::Arg
{
    DeferredRenderLoop();

    RenderLoopContext* context;
    // The loop's copy of the opaque list, sorted by the sort job.
    dynamic_array<RenderObjectEntry> objects;
    DeferredClassification classification;
    RenderObjectList* forwardList;
    LightLayerStencilTable lightLayerStencil;
    Material* deferredMaterial = nullptr;
    Material* reflectionsMaterial = nullptr;
    bool reflectionsEnabled;
    bool dynamicBatching;
    bool hdr;
    // The camera's current target; null for the screen.
    RenderTexture* cameraTarget;
    // Targets 0-3; target 3 is the camera's target in HDR.
    RenderTexture* gbuffer[4];
    // G-buffer records drawn (one per range of at least 128 objects).
    int gbufferRecords = 0;
    const SharedLightmapSettingsData* lightmaps = nullptr;
    Vector4f lightmapDecode;
    Vector4f dynamicLightmapDecode;
    LightProbeContext probes;
    SphericalHarmonicsL2 ambientSH;
    // The light shadow fade vector F.
    Vector4f shadowFade = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);

    GfxRenderSurface* CameraColorSurface() const;
    GfxRenderSurface* CameraDepthSurface() const;
    int Width() const;
    int Height() const;
    // The target the lights add into.
    RenderTexture* LightingTarget() const { return hdr ? cameraTarget : gbuffer[3]; }
    GfxRenderSurface* LightingColorSurface() const
    {
        return hdr || gbuffer[3] == nullptr ? CameraColorSurface() : gbuffer[3]->GetColorSurface();
    }
};

// One range of the G-buffer's objects (sorted positions first to end): its
// own copy of the global pass context, the G-buffer stencil state and a
// reference on the camera's context, dropped once the device ran it.
struct DeferredRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    DeferredRenderLoopScratch() : passContext(kMemTempJobAlloc) {}
    ~DeferredRenderLoopScratch() override;
    void ReleaseReferences() override;

    ShaderPassContext passContext;
    RenderLoopContext* context = nullptr;
    const DeviceStencilState* gbufferStencil = nullptr;
    bool mainLightMixed = false;
    uint32_t first = 0;
    uint32_t end = 0;
};

// Draws one range's Deferred passes into the bound G-buffer (the device
// runs it through RunAsyncScratches with the loop record).
void DeferredGBufferJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);
// Objects per G-buffer range for n objects over k jobs: at least 128, and
// one range for every object when k is 1.
uint32_t DeferredGBufferRangeSize(uint32_t objectCount, uint32_t jobCount);

// Makes the camera's target (its colour and depth surfaces) the one active
// target with the setup flags.
void ActivateCameraTarget(DeferredRenderLoop& loop, uint32_t flags);
// False when the pool could not give a target: nothing was drawn (the
// classification has finished).
bool RenderDeferredGBuffer(DeferredRenderLoop& loop, JobFence& classification, bool mainLightMixed);
void CopyDeferredDepthTexture(DeferredRenderLoop& loop, int depthFormat, GfxTextureId& depthTextureID,
                              DeferredPassOutput& output);
// One reflection the reflections pass draws: the cube (texture 0 when none
// resolves), its decode vector and box (w 1), its position with the box
// projection in w; probeIndex is the cube probe's index in the culling data
// (-1 for the default reflection).
struct DeferredReflectionDraw
{
    int32_t probeIndex = -1;
    GfxTextureId texture = 0;
    Vector4f hdr = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4f boxMin;
    Vector4f boxMax;
    Vector4f probePosition;
};
// The default reflection (an infinite box) first, then the context's cube
// probes by importance (the lower first), at one importance the larger box
// first; only the default without probe data.
void CollectDeferredReflectionDraws(const RenderLoopContext& context, std::vector<DeferredReflectionDraw>& out);
// Draws the reflections into the "Deferred Reflections" target (null in
// outTarget when the pool gives none, after a warning).
void RenderDeferredReflections(DeferredRenderLoop& loop, RenderTexture*& outTarget);
// Adds the reflections into the lighting target with the material's second
// pass; nothing without one or without a target.
void CombineDeferredReflections(DeferredRenderLoop& loop, RenderTexture* reflections);
void RenderDeferredLights(DeferredRenderLoop& loop, CameraCullingResults& results);
void RenderDeferredFinalPass(DeferredRenderLoop& loop);
// Draws one pass of the material over the whole active target (a unit
// quad under a pixel projection).
void DrawFullTargetPass(Material& material, int pass, ShaderPassContext& passContext);
// The light-volume meshes and the stencil-write material.
void ReleaseDeferredLightResources();

// Shared with the legacy deferred lighting path: the built-in light-volume
// meshes looked up again when missing; whether a volume's mesh exists; a
// light's quad or volume drawn with the pass's bindings; the shadow record
// of the camera's lights (maps cached for the forward pass when
// loop.classification.forwardReceivers is set), released by the caller.
void LoadDeferredLightVolumes();
bool HasDeferredLightVolume(int32_t volume);
void DrawDeferredLightGeometry(const Camera& camera, const ActiveLight& light, const DeferredLightPlan& plan,
                               const ShaderChannelBindings* bindings);
ForwardShaderRenderLoop* MakeDeferredShadowRecord(DeferredRenderLoop& loop, CameraCullingResults& results);

// How one light is drawn: the material and its pass, the target (with the
// camera's depth), the receivers' bounds its shadow map covers, and whether
// the light sets its blend by the camera's range (DstColor, Zero in low and
// One, One in high dynamic range; otherwise the pass's own blend holds).
struct DeferredLightDraw
{
    Material* material = nullptr;
    int materialPass = 0;
    bool blendByDynamicRange = false;
    GfxRenderSurface* color = nullptr;
    RenderTexture* owner = nullptr;
    Rectf viewport;
    Vector3f receiverMin;
    Vector3f receiverMax;
};
// One light of either deferred path: its values, its shadow map through the
// forward loop's shadow services, the stencil mark of its volume when it
// needs one, then its passes tested against the objects' stencil codes (a
// light whose volume mesh is missing is a quad over its rectangle).
void DrawDeferredLight(DeferredRenderLoop& loop, const ActiveLight& light, ForwardShaderRenderLoop& shadowRecord,
                       const DeferredLightDraw& draw);
