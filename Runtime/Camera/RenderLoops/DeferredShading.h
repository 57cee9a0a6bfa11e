#pragma once

// Deferred shading: the opaque pass of rendering path 3.
//
// RunDeferredShadingLoop sorts the camera's opaque list and classifies every
// object on a job (objects without a Deferred pass, and with a mixed main
// light the lightmapped and probe-lit ones, go to the forward list), draws
// the Deferred passes of the others into a four-target G-buffer ("Deferred
// GBuffer", texture slots 10-13, published as _CameraGBufferTexture0-3)
// writing a stencil code per pixel, makes the camera's depth textures, adds
// the default reflection, lights every visible light into the lighting
// target (G-buffer target 3, the camera's own target in HDR) with
// stencil-masked light volumes and finally, in LDR, composes the lighting
// target into the camera's target.
//
// The pieces the legacy deferred lighting path shares live here too: the
// light-layer stencil table, the forward opaque depth, the depth copy, the
// depth-normals combine and the light-volume draws.
//
// Threads: main thread, except the sort and the classification jobs, which
// read the loop's copy of the list and the context's nodes only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;
class Material;
class RenderTexture;
struct ActiveLight;
struct ActiveLights;
struct CameraCullingResults;
struct RenderNode;
struct RenderObjectEntry;
class SharedLightData;

// ---------------------------------------------------------------------------
// Stencil codes

// The code every G-buffer draw writes (write mask 0xEF: bit 4 is the light
// volumes' scratch bit and is never written by the G-buffer).
enum DeferredStencilBits : uint32_t
{
    kDeferredStencilCovered = 0x80,
    kDeferredStencilNotLightmapped = 0x40,
    kDeferredStencilBeyondShadows = 0x20,
    kDeferredStencilLightVolume = 0x10,
    kDeferredStencilLayerBits = 0x0F,
    kDeferredStencilWriteMask = 0xEF,
};

// Up to four layers that some light leaves out, each with a stencil bit
// (the first 3, then 2, 1, 0); the others have none (-1).
struct LightLayerStencilTable
{
    uint32_t layerMask;
    int8_t bits[32];
    int32_t count;
};

// Walks layers 0-31: each layer of the mask counts; the first four get bits
// 3, 2, 1, 0.
void BuildLightLayerStencilTable(LightLayerStencilTable& table, uint32_t mask);
// The layers some light leaves out: the complement of the AND of the
// culling masks of the lights (lights whose mask is 0 do not count). The
// global light list's lights when lights is null (none without a list).
uint32_t GetLightExcludedLayers(const ActiveLights* lights);
// The stencil bits of the layers the culling mask leaves out; 0 for -1.
uint32_t LightStencilMaskFromCullingMask(uint32_t cullingMask, const LightLayerStencilTable& table);
// 128 | (lightmapped or probe-lit ? 0 : 64) | (within shadow distance ? 0 :
// 32) | the layer's bit.
uint32_t ComputeDeferredStencilCode(bool lightmappedOrProbeLit, bool withinShadowDistance, uint32_t layer,
                                    const LightLayerStencilTable& table);
// The G-buffer stencil: on, read 255, write 239, always / replace / keep /
// keep on both faces.
GfxStencilStateDesc MakeGBufferStencilDesc();

// ---------------------------------------------------------------------------
// Sort and classification

// The deferred order of two entries: layering key, queue, (with buckets)
// the top 8 bits of the distance key, lightmap word, static batch (larger
// first), material, mesh and subset (larger first), distance (larger
// first).
bool CompareDeferredObjects(const RenderObjectEntry& a, const RenderObjectEntry& b, const RenderNode* nodes,
                            bool depthBucket);
// The introspective sort by CompareDeferredObjects.
void SortDeferredObjects(RenderObjectEntry* objects, size_t count, const RenderNode* nodes, bool depthBucket);

// The subshader an entry draws its Deferred passes with: its chosen one, or
// its shader's deferred subshader; -1 for none.
int GetDeferredSubShaderIndex(const RenderObjectEntry& entry);

// Per sorted object.
enum DeferredObjectFlags : uint8_t
{
    kDeferredWithinShadowDistance = 1u << 0,
    kDeferredDrawnForward = 1u << 1,
};

struct DeferredClassifyInputs
{
    const RenderNode* nodes = nullptr;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    float shadowDistance = 0.0f;
    // The main light is mixed (its lightmapping mode 1).
    bool mainLightMixed = false;
    bool probesHaveTetrahedra = false;
    bool probesPresent = false;
};

struct DeferredClassification
{
    DeferredClassification();
    dynamic_array<uint8_t> flags;
    Vector3f receiverMin;
    Vector3f receiverMax;
    // Some object handed to the forward list receives shadows within the
    // shadow distance.
    bool forwardReceivers;
};

// Classifies the sorted objects: flags, receiver bounds, the forward list
// (objects without a deferred subshader, and with a mixed main light the
// lightmapped and probe-lit ones, which are marked drawn forward).
void ClassifyDeferredObjects(const RenderObjectEntry* objects, size_t count, const DeferredClassifyInputs& inputs,
                             DeferredClassification& out, RenderObjectList& forwardList);
// Whether the node is lightmapped (baked index below 0xFFFE) or lit by
// light probes.
bool IsDeferredNodeLightmappedOrProbeLit(const RenderNode& node, bool probesHaveTetrahedra, bool probesPresent);

// ---------------------------------------------------------------------------
// Lights

// 2 for an area light; 0 without a baked index; 1 when mixed (lightmapping
// mode 1); 2 otherwise.
int32_t ComputeLightBakeState(const SharedLightData& light);

enum DeferredLightVolume : int32_t
{
    kLightVolumeQuad = 0,
    kLightVolumeIcosahedron = 1,
    kLightVolumeIcosphere = 2,
    kLightVolumePyramid = 3,
};

// How one light is drawn.
struct DeferredLightPlan
{
    int32_t bakeState;
    bool asQuad;
    bool needsStencilMark;
    uint32_t stencilMask;
    int32_t volume;
    // The volume holds the camera's near plane but not its far plane: front
    // faces culled, depth function greater.
    bool insideVolume;
    int32_t passCount;
};
DeferredLightPlan PlanDeferredLight(const ActiveLight& light, const LightLayerStencilTable& table);
// The light pass's stencil state for pass i and its reference.
GfxStencilStateDesc MakeLightPassStencilDesc(const DeferredLightPlan& plan, int pass, int& outReference);
// The stencil pre-pass that marks bit 4 inside the light's volume.
GfxStencilStateDesc MakeLightStencilMarkDesc(uint32_t lightMask);

// Names of the built-in light-volume meshes (class 43 in the built-in
// resources).
extern const char* const kLightVolumeMeshNames[3];

// ---------------------------------------------------------------------------
// The loop

// The process-wide deferred shading material (graphics settings' deferred
// shader, at least two passes), or null.
Material* GetDeferredShadingMaterial();
// The deferred reflections material (at least one pass), or null.
Material* GetDeferredReflectionsMaterial();

// The loop for one camera: draws the opaque list, appends what it leaves to
// forward rendering to forwardList and fills output (depth texture, depth
// normals, whether the depth is a separate copy). Without a usable deferred
// material nothing happens.
void RunDeferredShadingLoop(RenderLoopContext& context, RenderObjectList& opaqueList, CameraCullingResults& results,
                            RenderObjectList& forwardList, DeferredPassOutput& output);

// The forward list's depth into the current depth surface with G-buffer
// target 0 as colour (only the shadow receivers with a caster pass when
// onlyReceivers).
void RenderForwardOpaqueDepth(RenderLoopContext& context, RenderTexture* colorTarget, GfxRenderSurface* depthSurface,
                              const RenderObjectList& forwardList, bool onlyReceivers);
// "Camera DepthNormals" from the depth and G-buffer normals through
// "Hidden/Internal-CombineDepthNormals"; null without the shader.
RenderTexture* CombineDepthNormals(RenderLoopContext& context);

// Installs RunDeferredShadingLoop in the render loop's deferred shading hook
// and the deferred-node light query; Uninstall takes both out and drops the
// process-wide materials.
void InstallDeferredShading();
void UninstallDeferredShading();

// Whether a device can run deferred shading: four colour targets and depth
// textures.
bool DeviceCanRunDeferredShading();
