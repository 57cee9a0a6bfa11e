#pragma once

// BaseRenderer: the part of every drawable thing that culling and the render
// loops read (world matrix, bounds, lightmap and probe settings, flags, the
// material list), and RenderNode, the flat per-frame record one visible
// renderer becomes for one camera or light. The Renderer component contains
// a BaseRenderer; the transient intermediate renderers derive from it.
//
// RendererData is the leading block of every renderer and is copied
// verbatim into the front of its node; it is plain data so that the copy is
// one block copy. The fill steps (CopyToRenderNode, FillRenderNodeProbes,
// FillRenderNodeMaterials[NoLoad], ClearRenderNodeProbes) run on job
// threads except where noted; FillRenderNode itself, UpdateTransformAndBounds
// and FillRenderNodeMaterials run on the main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Callbacks/GlobalCallbackList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Lighting/LightProbes.h"

class BaseRenderer;
class Camera;
class LightmapSettings;
class Object;
class PageAllocator;
class SharedMaterialData;
class ShaderPropertySheet;
struct LightProbeData;

// Index of a renderer's node in the renderer scene; -1 when not registered.
typedef int SceneHandle;
enum : SceneHandle { kInvalidSceneHandle = -1 };

// The 6-bit tag in the renderer flags. 0 to 8 are component renderers.
enum RendererType : uint32_t
{
    kRendererDefault = 0,
    kRendererMesh = 1,
    kRendererSprite = 3,
    kRendererParticle = 7,
    kRendererLastComponentType = 8,
    kRendererCanvasBatch = 9,
    kRendererTypeCount = 10,
};

// The 24-bit renderer flag word.
enum RendererFlagBits : uint32_t
{
    kRendererTypeMask = 0x3Fu,
    kCastShadowsShift = 6,
    kCastShadowsMask = 0x3u << kCastShadowsShift,
    kReceiveShadowsBit = 1u << 8,
    // The renderer draws its own motion vectors (the alternate draw callback).
    kOwnMotionVectorDrawBit = 1u << 9,
    kMotionVectorsBit = 1u << 10,
    // Some camera saw the renderer since it last became invisible.
    kVisibleBit = 1u << 11,
    // FillRenderNode leaves the light-probe sample zero and carries only the
    // tetrahedron hint.
    kCustomProbeSampleBit = 1u << 12,
    kReflectionProbeUsageShift = 13,
    kReflectionProbeUsageMask = 0x3u << kReflectionProbeUsageShift,
    kLightProbeUsageShift = 15,
    kLightProbeUsageMask = 0x3u << kLightProbeUsageShift,
    kRendererFlagsMask = 0x00FFFFFFu,
};

enum LightProbeUsage : uint32_t
{
    kLightProbeUsageOff = 0,
    kLightProbeUsageBlendProbes = 1,
    kLightProbeUsageProxyVolume = 2,
};

// Lightmap numbers: 0xFFFF none; 0xFFFE or more counts as no lightmap for
// probe decisions.
enum : uint16_t
{
    kNoLightmap = 0xFFFF,
    kLightmapIndexNotLightmapped = 0xFFFE,
};

// ((layer value + 0x8000) << 16) + (order + 0x8000), both taken as signed
// 16-bit, modulo 2^32: (0, 0) gives 0x80008000.
inline uint32_t ComputeLayeringKey(int16_t sortingLayerValue, int16_t sortingOrder)
{
    return (static_cast<uint32_t>(static_cast<int32_t>(sortingLayerValue) + 0x8000) << 16) +
           static_cast<uint32_t>(static_cast<int32_t>(sortingOrder) + 0x8000);
}
enum : uint32_t { kDefaultLayeringKey = 0x80008000u };

struct RendererData
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    // Always localAABB transformed by worldMatrix.
    AABB worldAABB;
    AABB localAABB;
    // Bit 0 uniform scale, 1 non-uniform scale, 2 odd number of negative
    // scale axes (flips the front face).
    uint32_t transformType;
    uint32_t layeringKey;
    // The per-renderer property block (counted; released by the class that
    // set it); may be null.
    ShaderPropertySheet* customProperties;
    Vector4f lightmapST;
    Vector4f dynamicLightmapST;
    uint16_t lightmapIndex;
    uint16_t dynamicLightmapIndex;
    int32_t lightProbeTetHint;
    uint32_t rendererFlags;

    RendererType GetRendererType() const { return static_cast<RendererType>(rendererFlags & kRendererTypeMask); }
    uint32_t GetCastShadows() const { return (rendererFlags & kCastShadowsMask) >> kCastShadowsShift; }
    bool GetReceiveShadows() const { return (rendererFlags & kReceiveShadowsBit) != 0; }
    bool GetMotionVectors() const { return (rendererFlags & kMotionVectorsBit) != 0; }
    bool IsVisibleFlagSet() const { return (rendererFlags & kVisibleBit) != 0; }
    uint32_t GetLightProbeUsage() const { return (rendererFlags & kLightProbeUsageMask) >> kLightProbeUsageShift; }
    uint32_t GetReflectionProbeUsage() const
    {
        return (rendererFlags & kReflectionProbeUsageMask) >> kReflectionProbeUsageShift;
    }
    void SetFlagField(uint32_t mask, uint32_t shift, uint32_t value)
    {
        rendererFlags = (rendererFlags & ~mask) | ((value << shift) & mask);
    }
    void SetFlag(uint32_t bit, bool on) { rendererFlags = on ? (rendererFlags | bit) : (rendererFlags & ~bit); }
};

// One material slot of a node: the material's shared render data (counted)
// and its custom render queue (-1 for none and for empty slots).
struct RenderNodeMaterial
{
    SharedMaterialData* sharedData;
    int32_t customRenderQueue;
};

struct RenderNode;
struct ShaderChannelBindings;
// Draw callbacks get the channel bindings of the pass made current and the
// subset (submesh) the material slot being drawn names.
typedef void (*RenderNodeDrawCallback)(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings,
                                       int subsetIndex);
// One entry of a run drawn with one material pass: the node and the subset
// (submesh) its material slot names.
struct BatchRunEntry
{
    uint32_t nodeIndex;
    uint32_t subsetIndex;
};
// A run of nodes with the same callbacks, handed to their batch draw
// callback: the entries in draw order, their count, and whether the pass lets
// dynamic batching merge the nodes' geometry.
struct BatchRunRecord
{
    const BatchRunEntry* entries;
    int count;
    bool dynamicBatching;
};
typedef void (*RenderNodeBatchDrawCallback)(const RenderNode* nodes, const BatchRunRecord& run,
                                            const ShaderChannelBindings& bindings);
typedef void (*RenderNodeCleanupCallback)(RenderNode* nodes, int nodeIndex);

enum RenderNodeFlags : uint32_t
{
    // The node may be drawn in a run through batchDrawCallback.
    kRenderNodeBatchable = 1u << 0,
    // The node is not statically batched (set by the mesh renderer's fill).
    kRenderNodeNotStaticBatched = 1u << 1,
};

struct RenderNode
{
    // Copy of the renderer's block; customProperties retained once more.
    RendererData rendererData;
    // 0 for nodes filled from renderers, 1 for projector nodes.
    uint32_t producerKind;
    uint32_t layer;
    // 0 or less: no material arrays.
    int32_t materialCount;
    uint32_t meshID;
    uint32_t staticBatchMeshID;
    float lodFade;
    // Subtracted from the sort distance (particle renderers).
    float sortingFudge;
    uint32_t propertiesHash;
    uint32_t propertiesLayoutHash;
    int16_t lightProbeProxyVolume;
    uint16_t canvasSortIndex;
    int16_t reflectionProbe0;
    int16_t reflectionProbe1;
    // Where probes are sampled.
    AABB probeBounds;
    // Written only for light probe usage 1 or 2 (cleared by the copy).
    LightProbeSample lightProbeSample;
    // Per-frame memory of the node's queue.
    RenderNodeMaterial* materials;
    int32_t* subsetIndices;
    void* customData;
    RenderNodeDrawCallback drawCallback;
    RenderNodeDrawCallback alternateDrawCallback;
    RenderNodeBatchDrawCallback batchDrawCallback;
    RenderNodeCleanupCallback cleanupCallback;
    uint32_t nodeFlags;
    // Built-in shader keywords this node's draws switch on, bit i for keyword
    // index i (indices below 32), on top of the material's and without
    // touching it: the draw loop enables them for the node's passes only.
    // 0 for most nodes.
    uint32_t keywordMask;
    // The renderer object's instance ID for types 0 to 8, else 0.
    InstanceID instanceID;
    BaseRenderer* renderer;
};

struct RenderNodeFillRequest
{
    BaseRenderer* renderer;
    float lodFade;
    uint32_t nodeIndex;
    // Material and subset arrays come from it.
    PageAllocator* allocator;
};

// The render loop's snapshot of the scene's probe lighting: the ambient probe
// and, when the scene has light probes with positions, references to the
// asset's data, baked coefficients, baked occlusion and real-time
// coefficients (all null otherwise), with the GI settings' indirect output
// scale that real-time coefficients are weighted by. FillRenderNode uses an
// empty context until the render loops fill one. The referenced arrays must
// outlive the context's use; any thread may read a filled context.
struct LightProbeContext
{
    enum : uint32_t
    {
        // The light-probe asset exists and has positions.
        kProbesPresent = 1u << 0,
        // kProbesPresent and the asset has cells.
        kTetrahedraPresent = 1u << 1,
    };

    const LightProbeData* probes = nullptr;
    const dynamic_array<SphericalHarmonicsL2>* bakedCoefficients = nullptr;
    const dynamic_array<LightProbeOcclusion>* bakedOcclusion = nullptr;
    const dynamic_array<SphericalHarmonicsL2>* realtimeCoefficients = nullptr;
    SphericalHarmonicsL2 ambientProbe;
    float indirectOutputScale = 1.0f;
    uint32_t flags = 0;

    // Copies the ambient probe and the indirect output scale (1 without
    // settings) and refers to the light-probe asset of the settings (none
    // without settings, asset or positions); sets the flags.
    void Init(const LightmapSettings* settings, const SphericalHarmonicsL2& ambient);
    bool HasProbes() const { return (flags & kProbesPresent) != 0; }
    bool HasTetrahedra() const { return (flags & kTetrahedraPresent) != 0; }

    // A probe's baked coefficients (zero past their count), plus its
    // real-time coefficients x the indirect output scale when an attached
    // array covers the index.
    void GetProbeSH(int32_t probeIndex, SphericalHarmonicsL2& out) const;
    // The probes of the sample's cell (four, or three for a hull cell)
    // weighted; zero for a cell index outside the cells.
    void InterpolateSH(const LightProbeSample& sample, SphericalHarmonicsL2& out) const;
    // The baked occlusion of a light (by its baked index) at a probe: the
    // probe's occlusion when its baked light index is the light's, else 1;
    // 1 without a light (hasLight false) or occlusion data.
    float GetProbeOcclusion(int32_t probeIndex, bool hasLight, int32_t lightBakedIndex) const;
    // The sum over the sample's cell's probes of weight x (the probe's
    // occlusion under the rule above, else 1); 1 without occlusion data or
    // a valid cell.
    float InterpolateOcclusion(const LightProbeSample& sample, bool hasLight, int32_t lightBakedIndex) const;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();

    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Fills the node of one visible renderer and returns its index; -1 when
    // there is nothing to draw (no node). Main thread.
    virtual int FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request);
    // Runs this renderer's type's cull callback list for it alone, with the
    // current camera and its world-to-camera matrix (none and the identity
    // without one).
    virtual void InvokeCullCallbacks();
    virtual void BecameVisible();
    virtual void BecameInvisible();
    virtual uint32_t GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    // 0 for an empty slot.
    virtual InstanceID GetMaterialID(int slot) const = 0;
    virtual int GetSubsetIndex(int slot) const { return slot; }
    virtual InstanceID GetStaticBatchMeshID() const { return kInstanceIDNone; }
    virtual void SavePreviousWorldMatrix();
    // Recomputes worldMatrix, transformType, localAABB and worldAABB; does
    // not clear the dirty flags (its callers do).
    virtual void UpdateTransformAndBounds() = 0;
    // Whether GetWorldBounds may run on a job thread now: true only when it
    // would read nothing but this renderer's transform chain and write
    // nothing but this renderer's own matrix and boxes (nothing to load or
    // resolve). The renderer scene refreshes such bounds in jobs.
    virtual bool CanRefreshBoundsOffMainThread() const { return false; }
    // The object a component renderer is (its instance ID goes into nodes
    // of types 0 to 8); null for renderers that are not objects.
    virtual Object* GetRendererObject() const { return nullptr; }

    // Refreshes a dirty transform or bounds first.
    AABB GetWorldBounds();
    AABB GetLocalBounds();

    RendererType GetRendererType() const { return m_RendererData.GetRendererType(); }
    RendererData& GetRendererData() { return m_RendererData; }
    const RendererData& GetRendererData() const { return m_RendererData; }
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    // The scene stores the new handle when it moves the node.
    virtual void SetSceneHandle(SceneHandle handle) { m_SceneHandle = handle; }
    bool IsInScene() const { return m_SceneHandle != kInvalidSceneHandle; }

    bool IsTransformDirty() const { return m_TransformDirty != 0; }
    bool IsBoundsDirty() const { return m_BoundsDirty != 0; }
    void SetTransformDirty() { m_TransformDirty = 1; }
    void SetBoundsDirtyFlag() { m_BoundsDirty = 1; }

    InstanceID GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(InstanceID transform) { m_ProbeAnchor = transform; }
    InstanceID GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }
    void SetLightProbeVolumeOverride(InstanceID gameObject) { m_LightProbeVolumeOverride = gameObject; }

protected:
    RendererData m_RendererData;
    uint8_t m_TransformDirty;
    uint8_t m_BoundsDirty;
    InstanceID m_LightProbeVolumeOverride;
    InstanceID m_ProbeAnchor;
    SceneHandle m_SceneHandle;
};

// --- The fill steps ---

// Node defaults, the RendererData copy (property block retained once more,
// its hashes copied), layer, LOD fade, instance ID and back pointer; the
// light-probe sample is cleared.
void CopyToRenderNode(BaseRenderer& renderer, RenderNode& node, float lodFade);
// Whether the anchor's game object carries a cube reflection probe placed in
// this frame's probe culling data, with that probe's index and importance.
// The reflection-probe manager installs it (null removes); while none is
// installed no anchor forces a probe.
class Transform;
typedef bool (*ForcedReflectionProbeQuery)(const Transform& anchor, int16_t& outIndex, int16_t& outImportance);
ForcedReflectionProbeQuery SetForcedReflectionProbeQuery(ForcedReflectionProbeQuery query);

// Probe bounds, the forced reflection probe (reflectionProbe0 its index,
// reflectionProbe1 its importance, both -1 for none), proxy volume and the
// light-probe sample (written back into the renderer's tetrahedron hint).
void FillRenderNodeProbes(BaseRenderer& renderer, RendererData& data, const LightProbeContext& context,
                          RenderNode& node);
// Material and subset arrays from the allocator. Main thread: loads
// materials and rebuilds dirty shared data; an empty or unresolvable slot
// draws with the default material, queue -1. Returns true.
bool FillRenderNodeMaterials(BaseRenderer& renderer, PageAllocator& allocator, RenderNode& node);
// The same for job threads: only live materials with built shared data.
// When a material is not loaded or not built, everything retained so far is
// released and the result is false (the main thread fills the renderer).
bool FillRenderNodeMaterialsNoLoad(BaseRenderer& renderer, PageAllocator& allocator, RenderNode& node);
// A row of node fills on one thread (a fill job's run of one renderer type):
// a renderer whose one material slot holds the material the row's previous
// node took shares that node's entry, without a look-up, and the row's
// references to it are added in one step when the row moves on to another
// material, at Flush and at the end. Flush before releasing a node of the
// row; Forget after (the remembered entry may be gone).
struct RenderNodeMaterialRun
{
    InstanceID material = kInstanceIDNone;
    RenderNodeMaterial entry = {nullptr, -1};
    int32_t pendingReferences = 0;

    RenderNodeMaterialRun() = default;
    ~RenderNodeMaterialRun() { Flush(); }
    RenderNodeMaterialRun(const RenderNodeMaterialRun&) = delete;
    RenderNodeMaterialRun& operator=(const RenderNodeMaterialRun&) = delete;
    void Flush();
    void Forget();
};
// FillRenderNodeMaterials and FillRenderNodeMaterialsNoLoad within a row.
bool FillRenderNodeMaterials(BaseRenderer& renderer, PageAllocator& allocator, RenderNode& node,
                             RenderNodeMaterialRun& run);
bool FillRenderNodeMaterialsNoLoad(BaseRenderer& renderer, PageAllocator& allocator, RenderNode& node,
                                   RenderNodeMaterialRun& run);
// Light and reflection probe usage 0 in the node's flags, proxy volume and
// canvas sort index -1 (one 32-bit word), both reflection probe indices -1.
void ClearRenderNodeProbes(RenderNode& node);
// Releases what a filled node holds: its cleanup callback, the property
// block (label Shader) and every material's shared data. What a node queue
// does for each node when it is cleared.
void ReleaseRenderNode(RenderNode* nodes, int nodeIndex);

// A block of per-frame node memory (8-byte aligned) from the allocator: a
// page too small for it is replaced by a new page of max(size, 32 KB). Null
// when the allocator's pool has no page left.
void* AllocateRenderNodeMemory(PageAllocator& allocator, size_t size);

// The live object of an instance ID, without loading; null for 0 or an ID
// with no live object.
Object* InstanceIDToObject(InstanceID id);

// The transform flags of a matrix (bit 0 uniform scale, bit 1 non-uniform
// scale, bit 2 an odd number of negative scale axes); scales within the
// tolerance of 1 give no scale bit.
uint32_t ComputeTransformType(const Matrix4x4f& matrix, float tolerance);

// Per-type cull callbacks: called with the visible renderers of one type,
// their count, the camera and its world-to-camera matrix.
typedef GlobalCallbackList<BaseRenderer* const*, int, Camera*, const Matrix4x4f&> RendererCullCallbackList;
// The list of a renderer type (0-9); null for other types.
RendererCullCallbackList* GetRendererCullCallbacks(uint32_t rendererType);
