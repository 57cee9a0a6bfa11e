#pragma once

// The depth and replacement passes: two small render loops that draw the
// camera's geometry into its depth texture and depth-normals texture, and
// that serve whole-scene replacement rendering.
//
// The depth pass draws every opaque material slot (queue 2500 or less) with
// the shadow-caster pass of its subshader (or of its shader's fallback); the
// replacement pass draws every material slot with all passes of the
// replacement shader's subshader that a tag ("RenderType", say) selects for
// the material. Each takes its drawables either from the visible render
// nodes of a cull (one item per material slot) or from an entry list (one
// item per entry). The items are sorted in one job, then drawn as one range
// after the sort's fence.
//
// Order: depth items by sortKey; replacement items by sorting key, sortKey,
// then batch order descending. Equal keys are ordered by node index, then
// material slot, so two runs over the same scene issue the same device calls.
//
// Memory: a pass record and its items live in job-temporary memory for one
// pass. Threads: items are built on the main thread, the sort runs as a job,
// the draw runs on the calling thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

class Shader;
class SharedRendererScene;
class ShaderPropertySheet;
struct RenderNode;
struct RenderObjectEntry;
struct ShaderPassContext;

// Bit fields of the 64-bit sort key of depth and replacement items.
enum : uint32_t
{
    kDepthKeySubShaderShift = 59,     // 5 bits
    kDepthKeyStaticBatchShift = 51,   // 8 bits
    kDepthKeyCoarseDepthShift = 41,   // 10 bits
    kDepthKeyMaterialShift = 36,      // 5 bits: bits 1-5 of the material's instance ID
    kDepthKeyMeshShift = 20,          // 16 bits, the top 4 OR-ed with the material bits
    kDepthKeySlotShift = 16,          // 4 bits
};

// Bits 22-31 of the bit pattern of a depth value (sign, exponent and top
// mantissa bit). View-space depths in front of the camera are negative, so
// ascending keys run near to far. A value that is not finite (damaged
// bounds) counts as infinitely far (-infinity, bits 0x3FE), so its item
// sorts after every finite depth instead of where its NaN bits would put it.
uint32_t GetCoarseDepthBits(float depth);

// The sort key of an item (fields above).
uint64_t MakeDepthSortKey(uint32_t subShaderIndex, uint32_t staticBatchMeshID, float depth,
                          int32_t materialInstanceID, uint32_t meshID, uint32_t materialSlot);

struct DepthPassItem
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    uint32_t subShaderIndex;
    // The replacement shader of the pass's replacement state when it has one,
    // else the slot's shader.
    Shader* shader;
    uint32_t materialSlot;
    float lodFade;
};

struct ReplacementPassItem
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    uint32_t subShaderIndex;
    Shader* shader;
    uint32_t materialSlot;
    float lodFade;
    // The node's layering key and batch order.
    uint32_t sortingKey;
    uint16_t batchOrder;
};

// The orders of the two sorts (strict total orders).
bool CompareDepthPassItems(const DepthPassItem& a, const DepthPassItem& b);
bool CompareReplacementPassItems(const ReplacementPassItem& a, const ReplacementPassItem& b);

// What a pass draws from: the render nodes (a node queue's array and its
// count of valid nodes) and the view.
struct DepthPassSource
{
    const RenderNode* nodes = nullptr;
    uint32_t nodeCount = 0;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    // Retained by the pass record when set.
    SharedRendererScene* scene = nullptr;
};

// The pass records. Made with a count of 1 in job-temporary memory; the
// execution releases them.
class DepthPass : public ThreadSharedObject
{
public:
    DepthPass();
    // Releases the shared scene and frees the items.
    ~DepthPass() override;
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    SharedRendererScene* scene;
    const RenderNode* nodes;
    uint32_t nodeCount;
    dynamic_array<DepthPassItem> items;
    JobFence sortFence;
    Matrix4x4f worldToCamera;
    // The quality level's shadow projection (0 close fit, 1 stable fit).
    int32_t shadowProjection;
    bool dynamicBatching;
};

class ReplacementPass : public ThreadSharedObject
{
public:
    ReplacementPass();
    ~ReplacementPass() override;
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    SharedRendererScene* scene;
    const RenderNode* nodes;
    uint32_t nodeCount;
    dynamic_array<ReplacementPassItem> items;
    JobFence sortFence;
    Matrix4x4f worldToCamera;
    bool dynamicBatching;
};

// --- Preparation: the record with its items, the sort scheduled ---
// From nodes: every valid node (none that only casts shadows, for the depth
// pass), every material slot. From entries: one item per entry. The
// replacement pass's tag name selects the replacement subshader ("" or null:
// the first subshader for every material).
DepthPass* PrepareDepthPass(const DepthPassSource& source, const RenderObjectEntry* entries, size_t entryCount,
                            bool fromEntries, const ReplacementPassState& state, bool noBatching);
ReplacementPass* PrepareReplacementPass(const DepthPassSource& source, const RenderObjectEntry* entries,
                                        size_t entryCount, bool fromEntries, Shader* replacementShader,
                                        const char* tagName);

// --- Execution: waits for the sort, draws, releases the record ---
void ExecuteDepthPass(DepthPass* pass);
void ExecuteReplacementPass(ReplacementPass* pass);

// --- The passes as their callers use them ---
// Nothing without visible nodes or entries. `properties` is the global
// shader property sheet the draws see (the pass draws with a copy of the
// global pass context).
void RenderDepthPassFromNodes(SharedRendererScene& scene, const Matrix4x4f& worldToCamera,
                              const ReplacementPassState& state, bool noBatching, ShaderPropertySheet* properties);
void RenderDepthPass(const RenderObjectList& entries, const DepthPassSource& source,
                     const ReplacementPassState& state, bool noBatching, ShaderPropertySheet* properties);
void RenderReplacementPassFromNodes(SharedRendererScene& scene, const Matrix4x4f& worldToCamera, Shader* shader,
                                    const char* tagName, ShaderPropertySheet* properties);
void RenderReplacementPass(const RenderObjectList& entries, const DepthPassSource& source, Shader* shader,
                           const char* tagName, ShaderPropertySheet* properties);

// The camera's depth textures (the camera render sequence's hooks).
// RenderCameraDepthTexture gives back the previous texture of its kind,
// takes a temporary of the camera's pixel size ("Camera DepthTexture":
// depth format with a 24-bit depth buffer; "Camera DepthNormalsTexture":
// ARGB32 with a 16- or 24-bit one, only when the graphics settings' depth-
// normals shader resolves), point filtered, clears it (white, or
// (0.5, 0.5, 1, 1) for depth-normals), sets the camera up, raises its camera
// events around the pass and sets the global textures "_CameraDepthTexture"
// and "_LastCameraDepthTexture" (or the DepthNormals pair).
void RenderCameraDepthTexture(Camera& camera, CameraCullingResults& results, SharedRendererScene& scene,
                              ShaderPassContext& context, bool depthNormals);
// Both textures of the camera back to the temporary pool.
void ReleaseCameraDepthTextures(Camera& camera);

// Puts the passes into the render loop's depth and replacement hooks and the
// camera's depth-texture hooks (start-up and shut-down, main thread).
void InstallDepthPasses();
void UninstallDepthPasses();
