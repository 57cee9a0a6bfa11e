#pragma once

// The forward render loop: draws one list of RenderObjectEntry records with
// the forward (and vertex-lit) passes of their shaders. It runs for the
// opaque list of the forward path, for the transparent list of every path
// and for the opaque objects a deferred path leaves to forward rendering.
//
// Preparation (main thread, RunForwardRenderLoop): one ForwardShaderRenderLoop
// record per list; each entry gets its subshader (written back into the
// caller's list), its per-object light block (PerObjectLights.h) and one
// RenderSortItem per pass it draws; the shadow receivers of shadow-casting
// lights are collected; then the items are sorted in a job.
//
// Execution (RunForwardExecution): shadows of the list's lights while the
// sort runs, the list's camera events (10/11 opaque, 16/17 transparent),
// then the draw ranges run after the sort fence on the calling thread
// (ForwardDrawBody), and the record is released.
//
// The camera events and the camera set-up go through the camera render
// loop's pass hooks (CameraRenderLoop.h). Camera clear, ambient values and
// shadow maps belong to layers above; they are reached through
// ForwardRenderLoopServices. With none installed those steps are skipped and
// no light has shadows in the list. InstallForwardRenderLoop puts
// RunForwardRenderLoop into the camera render loop's forward hook.
//
// Memory: the record and its arrays live in job-temporary memory for one
// list. Threads: preparation and execution run on the main thread; the sort
// job only reads entries and nodes and writes the items.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Lighting/Lights/LightCulling.h"

class Camera;
struct CameraCullingResults;
class SharedLightmapSettingsData;
class SharedMaterialData;
struct ActiveLight;
struct LightProbeContext;
struct PerObjectLightLists;
struct PerObjectLights;
struct RenderNode;
struct ShaderPassContext;

// What one forward list reads of the camera render it belongs to. All it
// points to stays alive and unchanged until the list has been drawn.
struct ForwardRenderInputs
{
    // The camera rendered (handed to the services; may be null).
    Camera* camera = nullptr;
    const RenderNode* nodes = nullptr;
    uint32_t nodeCount = 0;
    // Projector nodes after them (nodes nodeCount .. nodeCount +
    // projectorNodeCount - 1), drawn at their render queue (RenderNode::layer).
    uint32_t projectorNodeCount = 0;
    // Those of the opaque queues were drawn already (by a deferred loop after
    // its lighting): the loop leaves them out.
    bool opaqueProjectorsDrawn = false;
    // The camera's active lights and the per-object light lists over the
    // nodes (either null: no object gets lights), and the fence of the jobs
    // computing the lists (null: complete).
    const ActiveLights* lights = nullptr;
    const PerObjectLightLists* lightLists = nullptr;
    JobFence* lightListFence = nullptr;
    // Ambient probe and light probes (null: black ambient, no probes).
    const LightProbeContext* probes = nullptr;
    // The lightmaps the nodes index (null: none).
    const SharedLightmapSettingsData* lightmaps = nullptr;
    Vector4f lightmapDecode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector4f dynamicLightmapDecode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    // The camera's viewport in pixels: x, y, width, height.
    Vector4f viewportRect = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    // 0 vertex lit; any other value lit per pixel.
    int32_t renderingPath = 1;
    // Opaque items are bucketed by depth (RenderObjectSort.h).
    bool depthBucketSort = false;
    // The camera can have shadows, and the box range they are received in
    // (null: no object is within range).
    bool cameraHasShadows = false;
    const ShadowRangeInputs* shadowRange = nullptr;
    // Lightmaps are decoded as RGBM.
    bool rgbmLightmaps = false;
    // The reflection probes objects choose from (null: no probe values are
    // handed to the device).
    const ReflectionProbeCullingData* reflectionProbes = nullptr;
    // The culling the list's lights come from (their shadow-caster records);
    // null: no light gets a new shadow map.
    CameraCullingResults* cullingResults = nullptr;
};

// What the preparation settles; the quality level's values unless the
// caller overrides them (tests).
struct ForwardLoopQuality
{
    int32_t pixelLightCount = 4;
    float shadowDistance = 0.0f;
    int32_t shadows = 0;
    int32_t shadowProjection = 0;
    bool softVegetation = false;
};
// The current quality level's values (defaults without quality settings).
// One culled light with shadows in a list.
struct ShadowedLight
{
    const ActiveLight* light;
    // The texture to sample (a shadow map, or the main directional light's
    // screen-space texture).
    TextureBindingInfo shadowTexture;
    void* stereoShadowTexture;
    Matrix4x4f worldToShadow;
    Vector3f receiverBoundsMin;
    Vector3f receiverBoundsMax;
    // The light's cached shadow map of the camera, when one exists.
    void* cachedShadowMap;
    // The shadow-caster culling result when the map must be rendered.
    void* casterCulling;
    uint8_t releaseAfterList;
    // The texture is the light's screen-space mask (sampled with
    // SHADOWS_SCREEN at the pixel), not its map.
    uint8_t screenSpace;
};

// Bits of ForwardShaderRenderLoop::flags.
enum ForwardLoopFlags : uint8_t
{
    kForwardLoopShadows = 1u << 0,
    kForwardLoopDynamicBatching = 1u << 1,
    kForwardLoopAlwaysSet = 1u << 2,
    kForwardLoopSoftShadows = 1u << 3,
};

class ForwardShaderRenderLoop : public ThreadSharedObject
{
public:
    ForwardShaderRenderLoop();
    // Frees the arrays.
    ~ForwardShaderRenderLoop() override;

    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    // The camera render's context, retained for the record's life (null
    // when the list was not started from one).
    RenderLoopContext* context;
    ForwardRenderInputs inputs;
    // The main directional light whose shadows the list uses, or null.
    const ActiveLight* mainShadowLight;
    TextureBindingInfo spotCookie;
    TextureBindingInfo attenuationTexture;
    // A copy of the entry list taken before the subshaders are chosen.
    dynamic_array<RenderObjectEntry> entries;
    // Per entry: byte offset of its light block in lightRecords, or -1 when
    // the entry has none.
    dynamic_array<int32_t> lightRecordOffsets;
    dynamic_array<uint8_t> lightRecords;
    dynamic_array<RenderSortItem> items;
    ShadowedLight mainLightShadows;
    Vector3f receiverBoundsMin;
    Vector3f receiverBoundsMax;
    dynamic_array<ShadowedLight> additionalLightShadows;
    float shadowFadeParams[2];
    int32_t shadowProjection;
    // The quality values the list was prepared with.
    ForwardLoopQuality quality;
    uint8_t flags;
    bool depthBucketSort;

    // The entry's light block, or null.
    const PerObjectLights* GetLightRecord(int32_t entryIndex) const;
};

// The state of one drawn item that the draw bodies compare between
// consecutive items.
struct ForwardItemState
{
    enum : uint32_t
    {
        kSubShaderMask = 0x7FFFu,
        kMirrored = 1u << 15,
        kLODFading = 1u << 16,
        kLODFadeNegative = 1u << 17,
        kReceivesShadows = 1u << 18,
    };

    const SharedMaterialData* material;
    const Shader* shader;
    const Tintwork::Pass* pass;
    uint32_t stateWord;
    // Baked lightmap index in the low half, real-time in the high half.
    uint32_t lightmapWord;
    // The node's own keywords (RenderNode::keywordMask).
    uint32_t keywordMask;
    const PerObjectLights* lights;
};

// Material, shader, state word, lightmap word and node keywords from the
// entry and its node; pass and light block null.
void BuildForwardItemState(ForwardItemState& state, const RenderNode& node, const RenderObjectEntry& entry);
// Whether two consecutive items need the state to be set anew: another
// material, shader, pass, state word, lightmap word or node keywords; either
// light block missing; or blocks that differ in main light, counts, a light,
// or a pixel or vertex fade by more than 1e-6.
bool ForwardItemStateDiffers(const ForwardItemState& previous, const ForwardItemState& next);

// Adds a receiver's box to the light's record of the list, making one
// unless the light is local and too far to have shadows: farther along the
// viewing direction (third row of worldToCamera) than shadowRange plus its
// range.
void AddShadowReceiver(const Vector3f& boundsMin, const Vector3f& boundsMax, const ActiveLight& light,
                       const Matrix4x4f& worldToCamera, dynamic_array<ShadowedLight>& records, float shadowRange);

// The shadow values of a light for the passes that follow: nothing without
// a texture; else "quarn_WorldToShadow0" = the matrix, "_ShadowMapTexture" =
// the texture, for a point light "_LightPositionRange", "_LightShadowData"
// and "quarn_LightmapFade" from the light's strength and the list's fade
// values, and the four "_ShadowOffsets" of half a texel.
void SetLightShadowProperties(const ForwardShaderRenderLoop& loop, const SharedLightData& light,
                              const TextureBindingInfo& texture, const Matrix4x4f& worldToShadow,
                              ShaderPassContext& passContext);

// What a forward list hands to the layers above.
class ForwardRenderLoopServices
{
public:
    virtual ~ForwardRenderLoopServices() {}
    // Clears the camera's target by its clear flags.
    virtual void ClearCamera(Camera& camera) = 0;
    // The render settings' ambient values onto the device.
    virtual void ApplyAmbient() = 0;
    // The render settings' default spot cookie.
    virtual void GetSpotCookie(TextureBindingInfo& outSpotCookie) = 0;
    // Shadows of one light of the list: true with a cached shadow map or a
    // caster culling result stored in the record. Nothing installed: none.
    virtual bool PrepareShadowedLight(ForwardShaderRenderLoop& loop, ShadowedLight& record) = 0;
    // Renders or fetches the record's shadow map into its shadowTexture.
    virtual void RenderShadowedLight(ForwardShaderRenderLoop& loop, ShadowedLight& record,
                                     ShaderPassContext& passContext) = 0;
    // Gives back what PrepareShadowedLight kept in the record.
    virtual void ReleaseShadowedLight(ShadowedLight& record) = 0;
};
// Installs the services (null: none); returns the previous ones.
ForwardRenderLoopServices* SetForwardRenderLoopServices(ForwardRenderLoopServices* services);
ForwardRenderLoopServices* GetForwardRenderLoopServices();

// Camera events a forward list fires.
enum ForwardCameraEvent
{
    kCameraEventForwardOpaqueStart = 10,
    kCameraEventForwardOpaqueEnd = 11,
    kCameraEventForwardTransparentStart = 16,
    kCameraEventForwardTransparentEnd = 17,
};

ForwardLoopQuality GetForwardLoopQuality();

// Preparation of one list: the record with its light blocks, items and
// shadow receivers, and the scheduled sort (fence in outSortFence). The
// chosen subshaders are written into `entries`. Returns the record (one
// reference for the caller).
//
// Per entry: an entry without a chosen subshader takes its shader's forward
// subshader, or, on the vertex-lit path or without one, the vertex-lit
// subshader for lightmapped or other objects (none: no light block, no
// items). The light block is built from the node's light list with the
// quality level's pixel light limit (0 on the vertex-lit path). Passes are
// drawn when their soft-vegetation requirement is met and, for a vertex-lit
// subshader, mode Always, Vertex (not lightmapped), VertexLM or
// VertexLMRGBM (lightmapped, by the decoding); otherwise Always, ForwardBase,
// or ForwardAdd when the object has additional pixel lights. Shadow
// receivers are collected only for opaque lists of a camera with shadows
// while the quality level has shadows.
ForwardShaderRenderLoop* PrepareForwardRenderLoop(const ForwardRenderInputs& inputs, RenderObjectEntry* entries,
                                                  size_t entryCount, bool opaque, const ForwardLoopQuality& quality,
                                                  JobFence& outSortFence);

// Looks the list's shadowed lights up through the services; returns the
// main light to use, or null (no services: always null).
const ActiveLight* PrepareShadowedLights(ForwardShaderRenderLoop& loop, const ActiveLight* mainLight);

// The execution: shadows, events, the draw after the sort fence, release
// of the record (the caller's reference).
void RunForwardExecution(ForwardShaderRenderLoop* loop, JobFence& sortFence, const ActiveLight* mainShadowLight,
                         bool afterDeferred, bool clearTarget, bool opaque, uint32_t cameraSetupFlags);

// Preparation then execution with the current quality level.
void RunForwardRenderLoop(const ForwardRenderInputs& inputs, RenderObjectEntry* entries, size_t entryCount,
                          bool opaque, bool afterDeferred, bool clearTarget, uint32_t cameraSetupFlags);
// The same for one list of a camera render: the inputs come from the
// context (its shared scene's nodes, active lights and per-object light
// lists, its view values and shadow range), the culling results (the
// rendering path) and the lightmap settings. The record holds a reference
// on the context.
void RunForwardRenderLoop(RenderLoopContext& context, RenderObjectList& entries, CameraCullingResults& results,
                          bool opaque, bool afterDeferred, bool clearTarget, uint32_t cameraSetupFlags);

// Puts RunForwardRenderLoop into the camera render loop's forward hook, and
// takes it out again (start-up and shut-down, main thread).
void InstallForwardRenderLoop();
void UninstallForwardRenderLoop();

// One draw range of the sorted items.
struct ForwardDrawRange
{
    uint32_t first;
    uint32_t end;
    bool last;
    // The list's render queues: [0, 2501) for the opaque list, [2501, 5000)
    // for the transparent one. A projector node whose queue lies in them is
    // drawn once in the list: before the first item of a higher queue, or
    // after the last item.
    int32_t startQueue = 0;
    int32_t queueLimit = 2501;
};
// Draws the items of a range, in order, through one batch drawer: an item
// whose state differs from the previous one (ForwardItemStateDiffers, the
// node's property hash), an additive item, or the item after one, flushes
// and sets its lights anew: base passes get the object's main and vertex
// lights and its SH, vertex-lit passes their vertex lights, other passes no
// lights and zero SH; each is then made current and the node queued. An
// additive item draws the node alone once per additional pixel light, each
// inside the light's scissor (local lights), which is restored after it.
void ForwardDrawBody(const ForwardDrawRange& range, ForwardShaderRenderLoop& loop);
