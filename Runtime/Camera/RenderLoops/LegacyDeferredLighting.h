#pragma once

// Legacy deferred lighting: the opaque pass of rendering path 2 (the light
// pre-pass).
//
// RunLegacyDeferredLoop sorts the camera's opaque list in place, draws the
// PrepassBase passes into "Deferred NormalsSpec" (texture slot 7) while
// marking every pixel's stencil with the object's bits, makes the camera's
// depth textures, draws every light into "Light Buffer" (slot 8) with the
// graphics settings' legacy deferred material (pass 0 for a low dynamic
// range camera, pass 1 for a high dynamic range one) as a screen quad or its
// volume, restricted by the stencil marks, and finally draws every object
// again with its PrepassFinal passes, reading the light buffer as
// _LightBuffer. Objects whose shader has no legacy deferred subshader go to
// the forward list. Fog is left as the scene has it.
//
// The light buffer of a low dynamic range camera holds exp2(-light), so that
// lights multiply into it (cleared to 1: no light); a high dynamic range one
// holds the light, added (cleared to 0).
//
// Threads: main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Core/Math/Color.h"

class Material;
class RenderTexture;
struct CameraCullingResults;
struct LightLayerStencilTable;
struct RenderNode;
struct RenderObjectEntry;

// Texture slots of the path.
enum : int
{
    kRenderLoopLegacyNormals = 7,
    kRenderLoopLegacyLightBuffer = 8,
};

// The legacy deferred order of two entries: layering key, queue, (with
// buckets) the top 8 bits of the distance key, lightmap word, static batch
// (larger first), material, mesh and subset (larger first), distance (larger
// first), batch order (larger first).
bool CompareLegacyDeferredObjects(const RenderObjectEntry& a, const RenderObjectEntry& b, const RenderNode* nodes,
                                  bool depthBucketSort);
// The introspective sort by CompareLegacyDeferredObjects.
void SortLegacyDeferredObjects(RenderObjectEntry* objects, size_t count, const RenderNode* nodes,
                               bool depthBucketSort);
// Whether the path buckets by depth: opaque sort mode 1 yes, any other
// non-zero mode no, 0 unless the device skips depth buckets.
bool LegacyDeferredUsesDepthBuckets(int opaqueSortMode, bool deviceSkipsDepthBuckets);

// The stencil value the normals pass writes for an object: 128 | (neither
// lightmapped nor probe-lit ? 64) | (not receiving shadows ? 32) | the
// layer's bit.
uint32_t ComputeLegacyDeferredStencil(bool lightmappedOrProbeLit, bool receivesShadows, uint32_t layer,
                                      const LightLayerStencilTable& table);

// The subshader an entry draws its pre-pass passes with: its chosen one, or
// its shader's legacy deferred subshader; -1 for none.
int GetLegacyDeferredSubShaderIndex(const RenderObjectEntry& entry);

// The colour the light buffer starts from: (1, 1, 1, 1) in low dynamic
// range (exp2 of no light), (0, 0, 0, 0) in high.
ColorRGBAf LegacyLightBufferClearColor(bool hdr);

// The process-wide legacy deferred material (graphics settings' legacy
// deferred shader, at least two passes), or null.
Material* GetLegacyDeferredMaterial();

// The loop for one camera: draws the opaque list, appends what it leaves to
// forward rendering to forwardList and fills output (the depth texture made,
// the depth normals, whether the depth is already resolved). A pool target
// that cannot be made ends the path for the camera with one error and hands
// the whole opaque list to forwardList.
void RunLegacyDeferredLoop(RenderLoopContext& context, RenderObjectList& opaqueList, CameraCullingResults& results,
                           RenderObjectList& forwardList, DeferredPassOutput& output);

// Installs RunLegacyDeferredLoop in the render loop's legacy deferred hook;
// Uninstall takes it out and drops the process-wide material.
void InstallLegacyDeferredLighting();
void UninstallLegacyDeferredLighting();

// Whether a device can run legacy deferred lighting: render textures and
// depth textures.
bool DeviceCanRunLegacyDeferredLighting();
