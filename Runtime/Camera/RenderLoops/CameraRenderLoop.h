#pragma once

// The camera render loop: what one camera render does with its visible render
// nodes once culling is done.
//
// PrepareRenderLoopContext makes the camera's RenderLoopContext over the
// culling's shared renderer scene; RunCameraRenderLoop splits the visible
// nodes into an opaque and a transparent list of RenderObjectEntry records
// (one per material slot) and runs the passes of the camera in a fixed order:
// the path's opaque pass, the skybox, motion vectors, the opaque image
// effects, the transparent forward pass and the depth passes over the
// transparent list; ReleaseCameraRenderLoop returns the frame's textures to
// the temporary pool and drops the context.
//
// The passes themselves live in other parts of the engine and are reached
// through RenderLoopPassHooks, installed at start-up by whoever provides
// them. A hook left null skips its step; the deferred paths fall back to the
// forward pass while their hooks are null.
//
// Threads: the loop runs on the main thread. The context is shared with the
// jobs the passes start (the sort job, the draw ranges): each job holds a
// reference, and the entry lists are complete before the first job starts.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

class Camera;
class CommandBufferEventLists;
class ImageFilters;
class RenderTexture;
class Shader;
class SharedMaterialData;
class ShaderPropertySheet;
class ShadowMapCache;
class SharedRendererScene;
struct CameraCullingResults;
struct CameraRenderLoop;
struct RenderNode;

// A growable list of entries. The loop's lists use the job-temporary label
// (capacity doubles from 1 when full); the legacy deferred path's leftover
// list uses the temporary label.
typedef dynamic_array<RenderObjectEntry> RenderObjectList;

// Queues: up to and including kOpaqueQueueLimit an entry is opaque.
enum : int32_t
{
    kOpaqueQueueLimit = 2500,
};

// Built-in texture slots of CameraRenderLoop::textures.
enum RenderLoopTextureSlot : int
{
    // GetTexture answers the device's active render texture for this index.
    kRenderLoopActiveTexture = 1,
    // The camera answers its current target for this index.
    kRenderLoopCameraTarget = 2,
    kRenderLoopGBuffer0 = 10,
    kRenderLoopGBuffer1 = 11,
    kRenderLoopGBuffer2 = 12,
    kRenderLoopGBuffer3 = 13,
    kRenderLoopReflections = 14,
    kRenderLoopMotionVectors = 15,
    kRenderLoopTextureCount = 16,
};

// Camera set-up flags the passes hand back to the camera when they have to
// set its matrices and target again (the camera render flags).
enum : uint32_t
{
    kCameraSetupTarget = 4,
    kCameraSetupSecondTemporary = 32,
    kCameraSetupNoTargetCopy = 128,
};

// What a pass that replaces shaders draws with: a replacement shader (null:
// each material's own) and a shader tag ID that selects its subshader (-1:
// none, the first subshader).
struct ReplacementPassState
{
    Shader* shader;
    int32_t tagID;
};

// The state one camera render shares with its passes and their jobs.
// Counted: made with a count of 1 by PrepareRenderLoopContext in
// job-temporary memory, dropped by ReleaseCameraRenderLoop; every job that
// reads it holds a reference (AddRef / Release).
class RenderLoopContext : public ThreadSharedObject
{
public:
    RenderLoopContext();
    // Releases the shared scene it retained (if any) and frees both lists.
    ~RenderLoopContext() override;

    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    // The camera being rendered.
    Camera* camera;
    // Copy of the culling's snapshot (which also carries the shadow culling
    // values: cull sphere, shadow planes and shadow distance); its pointer
    // to the culling parameters is cleared in the copy.
    CameraRenderData renderData;
    // The camera's shadow-map cache, for the forward loop's shadow stage.
    ShadowMapCache* shadowMapCache;
    // Column-major.
    Matrix4x4f worldToCamera;
    // x, y, width, height in pixels: the active target's full size when the
    // camera renders into a texture other than its own target, else the
    // camera's pixel rectangle.
    float viewportRect[4];
    // World position of the camera's transform.
    Vector3f cameraPosition;
    // 1: entries are keyed by view-space depth (orthographic cameras, or
    // transparency sort mode 2); 0: by negated squared distance.
    uint8_t sortByViewDepth;
    // Retained for the life of the context.
    SharedRendererScene* sharedScene;
    // The shared scene's render nodes (node array and count of valid nodes).
    RenderNode* nodes;
    uint32_t nodeCount;
    // Projector nodes after the valid nodes.
    uint32_t projectorNodeCount;
    // Set by a deferred loop that drew the projector nodes of the opaque
    // queues after its lighting: the forward loop then leaves them out.
    bool opaqueProjectorsDrawn;
    RenderObjectList opaqueList;
    RenderObjectList transparentList;
    // Handed to the depth pass over entry lists: no shader, tag -1.
    ReplacementPassState depthPassState;
    CameraRenderLoop* owner;
    // Copy of the reflection-probe manager's culling data, made when the
    // loop runs; hasReflectionProbes is false without a manager.
    ReflectionProbeCullingData reflectionProbes;
    bool hasReflectionProbes;
};

// One per camera; created with the camera (all fields zero) and destroyed
// with it.
struct CameraRenderLoop
{
    // The current render's context; null between renders.
    RenderLoopContext* context;
    // By built-in texture index (RenderLoopTextureSlot). Cleared when a
    // render starts; what the passes put here goes back to the temporary
    // pool in ReleaseCameraRenderLoop.
    RenderTexture* textures[kRenderLoopTextureCount];
    // The camera's image effects: those that run after the opaque geometry
    // and those at the end of the camera (ImageFilters.h; made on the first
    // registration, destroyed with the loop; null for none).
    ImageFilters* imageFilters;
    // The camera's command buffers at its 23 events (RenderingCommandBuffer.h;
    // made when the first buffer is added, destroyed with the loop; null for
    // none).
    CommandBufferEventLists* commandBuffers;
    // The camera's depth and depth-normals textures of the current render
    // (temporaries, given back by the camera's release of its temporaries,
    // not by ReleaseCameraRenderLoop); null when none was made.
    RenderTexture* depthTexture;
    RenderTexture* depthNormalsTexture;

    void SetTexture(int index, RenderTexture* texture);
    // Index 1 answers the render texture active on the device, any other
    // index its slot; null outside 0-15.
    RenderTexture* GetTexture(int index) const;
};

// What a deferred path's opaque pass hands back besides its leftover list.
struct DeferredPassOutput
{
    RenderTexture* depthTexture;
    RenderTexture* depthNormalsTexture;
    // The depth texture is a separate resolved copy ("Deferred Depth") that
    // can be made current on its own.
    bool depthResolved;
};

// The passes the render loop runs. Every member may be null: the step is
// skipped (the deferred paths then run the forward pass on the opaque list).
// Install once at start-up on the main thread, by assigning the members of
// GetRenderLoopPassHooks(); reset to null at shut-down.
struct RenderLoopPassHooks
{
    // Draws one entry list with the forward passes: opaque or transparent
    // comparator, after a deferred path (forward-only objects), whether the
    // camera's target is cleared first, and the camera set-up flags used
    // when the target has to be set again. The loop may write each entry's
    // subShaderIndex. Called for the opaque list of the forward path (opaque,
    // clear; flags 0), the transparent list of every path (all off; flags 0)
    // and the leftovers of a deferred path (opaque, after-deferred; flags
    // 128).
    void (*forwardLoop)(RenderLoopContext& context, RenderObjectList& entries, CameraCullingResults& results,
                        bool opaque, bool afterDeferred, bool clearTarget, uint32_t cameraSetupFlags);
    // The deferred shading and the legacy deferred lighting opaque passes:
    // draw the opaque list and append the entries they leave to forward
    // rendering to leftovers (empty on entry); fill output.
    void (*deferredShading)(RenderLoopContext& context, RenderObjectList& opaqueList, CameraCullingResults& results,
                            RenderObjectList& leftovers, DeferredPassOutput& output);
    void (*legacyDeferredLighting)(RenderLoopContext& context, RenderObjectList& opaqueList,
                                   CameraCullingResults& results, RenderObjectList& leftovers,
                                   DeferredPassOutput& output);
    // The camera's skybox between the opaque and the transparent geometry,
    // with its command-buffer events.
    void (*skybox)(Camera& camera);
    // The motion-vector pass.
    void (*motionVectors)(RenderLoopContext& context, CameraCullingResults& results);
    // The middle of one image-effect stage: takes the stage's source from
    // the effect chain (copying the camera's target into it) and runs the
    // stage's effects on it. The loop raises the command-buffer events
    // around it.
    void (*imageEffects)(CameraRenderLoop& loop, RenderTexture* source, bool opaqueStage);
    // The camera's command buffers at one camera event.
    void (*cameraEvent)(Camera& camera, int32_t event);
    // The depth pass over an entry list with a replacement state, the
    // no-batching flag and the global shader properties.
    void (*depthPass)(RenderLoopContext& context, const RenderObjectList& entries, const ReplacementPassState& state,
                      bool noBatching, ShaderPropertySheet* properties);
    // The replacement pass over an entry list: the passes of the shader's
    // subshader selected by the tag name.
    void (*replacementPass)(RenderLoopContext& context, const RenderObjectList& entries, Shader* shader,
                            const char* tagName, ShaderPropertySheet* properties);
    // Sets the camera's matrices and target again (camera set-up flags).
    void (*setupCamera)(Camera& camera, uint32_t flags);
    // The render settings' fog switch; both null while no render settings
    // exist (fog is then left alone).
    bool (*getFog)();
    void (*setFog)(bool on);
};

// The installed hooks (all null until something installs them).
RenderLoopPassHooks& GetRenderLoopPassHooks();

// Camera events the loop raises for command buffers.
enum RenderLoopCameraEvent : int32_t
{
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
};

// Makes the camera's context over the culling's shared scene (retained) and
// stores it in loop.context. Called after culling, before
// RunCameraRenderLoop.
RenderLoopContext* PrepareRenderLoopContext(Camera& camera, SharedRendererScene& scene, CameraRenderLoop& loop);

// Builds the entry lists from the visible nodes and runs the camera's passes.
// path (Camera::RenderingPath, as culling resolved it): 3 deferred shading,
// 2 legacy deferred lighting, any other forward (0 the vertex-lit variant).
// The device's wireframe setting is the same after the call as before it.
// Nothing happens without a prepared context.
void RunCameraRenderLoop(CameraRenderLoop& loop, int32_t path, CameraCullingResults& results,
                         ShadowMapCache* shadowMapCache);

// The entry-list half of RunCameraRenderLoop: fills the context's view
// values from its camera, clears the texture slots and appends one entry per
// material slot of each node (none for nodes that only cast shadows, none
// for slots without a matching replacement subshader).
void BuildRenderObjectLists(RenderLoopContext& context, Shader* replacementShader, int32_t replacementTag);

// One image-effect stage: command-buffer events 12/13 (opaque stage) or
// 18/19 (final stage) around the effects.
void RenderImageEffects(CameraRenderLoop& loop, RenderTexture* source, bool opaqueStage);

// The forward pass and the depth passes over a deferred path's leftover
// list; nothing for an empty list. Deferred shading turns fog off around
// them.
void RenderForwardOnlyObjects(int32_t path, RenderLoopContext& context, CameraCullingResults& results,
                              bool depthResolved, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                              RenderObjectList& list);

// The depth and depth-normals passes over a list, into textures a deferred
// path made; nothing without a depth texture or with an empty list.
void RenderDepthTexturesFromList(RenderLoopContext& context, RenderTexture* depthTexture,
                                 RenderTexture* depthNormalsTexture, const RenderObjectList& list, bool depthResolved,
                                 bool skipDepth, bool keepTargets, ShaderPropertySheet* properties);

// The subshader of the replacement shader that serves a material: the first
// one for tag -1, else the first whose value of the tag is the material's
// (its own override, else its shader's). -1: none serves it.
int FindReplacementSubShader(const Shader& replacement, int32_t tagID, const SharedMaterialData& material);

// Whether opaque lists of this context's camera are bucketed by depth: the
// camera's opaque sort mode and the device's capability flag.
bool RenderLoopUsesDepthBucketSort(const RenderLoopContext& context);

// After the camera's work: texture slots back to the temporary pool and
// cleared, the frame's grab-pass textures returned, the context released and
// the pointer cleared.
void ReleaseCameraRenderLoop(CameraRenderLoop& loop);
