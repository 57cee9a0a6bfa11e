/*
 * Draws a scene's render nodes into depth, either through the shadow-caster pass of each
 * material's shader or with the passes of a replacement shader, and fills a camera's depth and
 * depth-normals textures that way. Preparation turns nodes or a given entry list into one item per
 * drawable material slot, packs a sort key for each and schedules a sort job. Execution waits on
 * that job's fence, draws the items in order through a batch drawer and releases the pass. A pass
 * holds a reference on its scene, when it has one, until it is destroyed. Outside code gets in
 * through hook tables that the install function fills.
 */
#include "Runtime/Camera/RenderLoops/DepthPasses.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/IntroSort.h"
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
enum : uint32_t
{
    kDepthCastShadowsOnly = 3,
};
enum : int32_t
{
    // The limit is inclusive: a slot with queue 2500 is kept and one with 2501 is dropped.
    kDepthPassQueueLimit = 2500,
    kDepthDefaultShaderQueue = 2000,
};

// Bits of the per-item state the depth draw compares.
enum : uint32_t
{
    // The flags start at bit 15 because the draw loop stores the subshader index in bits 0 to 14
    // of the same word.
    kDepthStateMirrored = 1u << 15,
    kDepthStateLODFading = 1u << 16,
    kDepthStateLODFadeNegative = 1u << 17,
};

// Without build settings batching counts as enabled. A caller can still turn it off for one depth
// pass with noBatching.
bool DepthPassDynamicBatching()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings == nullptr || settings->enableDynamicBatching;
}

int32_t CurrentShadowProjection()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().shadowProjection : 0;
}

// Applies only the third row of the view matrix to the centre of the bounds, which gives
// view-space z. Points in front of the camera come out negative: a centre 10 units ahead gives
// -10.
float ViewDepth(const Matrix4x4f& view, const RenderNode& node)
{
    const Vector3f c = node.rendererData.worldAABB.m_Center;
    return view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
}

// Returns null for a missing material array, for a slot past materialCount and for a slot whose
// shared data is null, so callers need just one test before they skip the slot.
const SharedMaterialData* SlotMaterial(const RenderNode& node, uint32_t slot)
{
    if (node.materials == nullptr || static_cast<int32_t>(slot) >= node.materialCount)
        return nullptr;
    return node.materials[slot].sharedData;
}

// Does not check the slot against a count, so call it only for a slot that SlotMaterial has
// accepted. Nodes without a subset table draw subset 0.
uint32_t SlotSubset(const RenderNode& node, uint32_t slot)
{
    return node.subsetIndices != nullptr ? static_cast<uint32_t>(node.subsetIndices[slot]) : 0u;
}

// A missing shader, or one with no runtime data, counts as queue 2000 and so stays under the depth
// pass limit.
int32_t ShaderQueue(const Shader* shader)
{
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->renderQueue : static_cast<int32_t>(kDepthDefaultShaderQueue);
}

// The shader and subshader a depth item of the slot draws with; false when
// the slot draws nothing (no subshader, no shadow-caster pass).
bool ChooseDepthShader(const ReplacementPassState& state, const SharedMaterialData& material, Shader*& outShader,
                       int& outSubShader)
{
    // A replacement shader overrides the material's own, and its subshader is matched through the
    // tag and the material. Without one, the material's shader must exist and have runtime data,
    // and its already chosen subshader is used.
    if (state.shader != nullptr)
    {
        outShader = state.shader;
        outSubShader = FindReplacementSubShader(*state.shader, state.tagID, material);
    }
    else
    {
        outShader = material.shader;
        if (outShader == nullptr || outShader->GetRuntimeShader() == nullptr)
            return false;
        outSubShader = outShader->GetChosenSubShaderIndex();
    }
    if (outSubShader < 0)
        return false;
    int passIndex = 0;
    // The pass index is thrown away here. The draw loop asks for the caster pass again and uses
    // the index it gets then.
    return outShader->GetShadowCasterPass(outSubShader, passIndex) != nullptr;
}

// Filters one material slot and appends it to the pass. Slots with no material, with a queue above
// the limit or with no caster pass leave no item, so the item count can be lower than the slot
// count.
void AddDepthItem(DepthPass& pass, const ReplacementPassState& state, uint32_t nodeIndex, uint32_t slot,
                  float depth)
{
    const RenderNode& node = pass.nodes[nodeIndex];
    const SharedMaterialData* material = SlotMaterial(node, slot);
    if (material == nullptr)
        return;
    // A custom queue of zero or more on the material wins over the shader's queue. The fallback
    // reads the material's own shader even when a replacement is active, so replacing shaders does
    // not change which slots pass the limit.
    const int32_t custom = node.materials[slot].customRenderQueue;
    const int32_t queue = custom >= 0 ? custom : ShaderQueue(material->shader);
    if (queue > kDepthPassQueueLimit)
        return;
    Shader* shader = nullptr;
    int subShader = -1;
    if (!ChooseDepthShader(state, *material, shader, subShader))
        return;
    DepthPassItem item;
    item.sortKey = MakeDepthSortKey(static_cast<uint32_t>(subShader), node.staticBatchMeshID, depth, material->owner,
                                    node.meshID, slot);
    item.nodeIndex = nodeIndex;
    item.subShaderIndex = static_cast<uint32_t>(subShader);
    item.shader = shader;
    item.materialSlot = slot;
    item.lodFade = node.lodFade;
    pass.items.push_back(item);
}

// Unlike the depth variant, this tests neither the render queue nor the presence of a caster pass.
// A slot is kept as soon as the replacement shader has a subshader that matches its material.
void AddReplacementItem(ReplacementPass& pass, Shader& replacement, int32_t tagID, uint32_t nodeIndex, uint32_t slot,
                        float depth)
{
    const RenderNode& node = pass.nodes[nodeIndex];
    const SharedMaterialData* material = SlotMaterial(node, slot);
    if (material == nullptr)
        return;
    const int subShader = FindReplacementSubShader(replacement, tagID, *material);
    if (subShader < 0)
        return;
    ReplacementPassItem item;
    item.sortKey = MakeDepthSortKey(static_cast<uint32_t>(subShader), node.staticBatchMeshID, depth, material->owner,
                                    node.meshID, slot);
    item.nodeIndex = nodeIndex;
    item.subShaderIndex = static_cast<uint32_t>(subShader);
    item.shader = &replacement;
    item.materialSlot = slot;
    item.lodFade = node.lodFade;
    // These two values are compared on their own, outside the packed key: layeringKey ahead of it
    // and canvasSortIndex after it.
    item.sortingKey = node.rendererData.layeringKey;
    item.batchOrder = node.canvasSortIndex;
    pass.items.push_back(item);
}

// Stateless wrapper that turns the compare function into a type, so the sort job can build its
// comparator with Less() and has no function pointer to carry.
struct DepthLess
{
    bool operator()(const DepthPassItem& a, const DepthPassItem& b) const { return CompareDepthPassItems(a, b); }
};
struct ReplacementLess
{
    bool operator()(const ReplacementPassItem& a, const ReplacementPassItem& b) const
    {
        return CompareReplacementPassItems(a, b);
    }
};

// Job payload for sorting items in place. It borrows the array's storage, so the array must not
// grow, shrink or be freed between scheduling and the sync on the fence.
template <typename T, typename Less>
struct ItemSortJob
{
    T* items;
    size_t count;

    static void Run(void* userData)
    {
        ItemSortJob* job = static_cast<ItemSortJob*>(userData);
        introsort::Sort(job->items, job->count, Less());
        // The job frees itself once the sort is done. The scheduling code must not touch the
        // pointer after handing it over.
        QUARN_DELETE(job, kMemTempJobAlloc);
    }
};

// Captures the data pointer and size at the time of the call, so call it after the last item has
// been pushed.
template <typename T, typename Less>
void ScheduleItemSort(dynamic_array<T>& items, JobFence& fence)
{
    typedef ItemSortJob<T, Less> Job;
    Job* job = QUARN_NEW(Job, kMemTempJobAlloc)();
    job->items = items.data();
    job->count = items.size();
    ScheduleJob(fence, &Job::Run, job);
}

// Accepts null for sources that name no shared scene. In that case the pass keeps nothing alive,
// and the caller must keep the node array valid until execution ends.
void RetainScene(SharedRendererScene* scene)
{
    if (scene != nullptr)
        scene->AddRef();
}

bool IsBatchable(const RenderNode& node)
{
    return (node.nodeFlags & kRenderNodeBatchable) != 0;
}

// One range over every item: the copy of the global pass context the draw
// body works with.
void CopyGlobalContext(ShaderPassContext& passContext)
{
    if (ShaderPassContext* global = GetGlobalShaderPassContext())
        passContext.CopyFrom(*global);
}

// What must match between neighbouring items for them to share one applied pass. Material, shader
// and pass are compared by address. For stateWord, subshader 1 on a mirrored node with lodFade
// -0.25 gives 1 | 0x8000 | 0x10000 | 0x20000 = 0x38001.
struct DepthItemState
{
    const SharedMaterialData* material;
    const Shader* shader;
    const Tintwork::Pass* pass;
    uint32_t stateWord;
};

// Draws the sorted items, applying a pass only where the state changes and letting the drawer
// collect the nodes in between. The sort must be finished before this runs, since it reads the
// items directly.
void DepthDrawBody(DepthPass& pass)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext passContext(kMemTempJobAlloc);
    CopyGlobalContext(passContext);

    BatchDrawer drawer(device);
    drawer.Start(pass.nodes, pass.dynamicBatching);
    LODFadeTracker lodFade;
    lodFade.Begin(drawer);
    device.SetCameraViewMatrix(pass.worldToCamera);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // Only x, y and z are cleared; w keeps its current value. This comes before the first
    // ApplyPass, so that the caster passes draw with zero in those three components.
    Vector4f bias = builtins.GetVectorParam(kShaderVecQuarnLightShadowBias);
    bias.x = 0.0f;
    bias.y = 0.0f;
    bias.z = 0.0f;
    builtins.SetVectorParam(kShaderVecQuarnLightShadowBias, bias);
    // Sets the light flags on the local context for the whole loop; the call after the last flush
    // clears them again.
    SetPassLightFlags(passContext, kLightDirectional, 1, pass.shadowProjection, false, false);

    DepthItemState previous{};
    bool havePrevious = false;
    uint32_t previousHash = 0;
    for (const DepthPassItem& item : pass.items)
    {
        const RenderNode& node = pass.nodes[item.nodeIndex];
        const SharedMaterialData* material = SlotMaterial(node, item.materialSlot);
        int passIndex = 0;
        Tintwork::Pass* caster = item.shader->GetShadowCasterPass(static_cast<int>(item.subShaderIndex), passIndex);
        // Looked up again at draw time, so a slot whose material or caster pass is no longer there
        // is skipped and leaves the previous state untouched.
        if (material == nullptr || caster == nullptr)
            continue;
        DepthItemState state{material, item.shader, caster, item.subShaderIndex & 0x7FFFu};
        if ((node.rendererData.transformType & GfxDevice::kTransformFlagMirrored) != 0)
            state.stateWord |= kDepthStateMirrored;
        if (node.lodFade != 0.0f)
            state.stateWord |= kDepthStateLODFading;
        if (node.lodFade < 0.0f)
            state.stateWord |= kDepthStateLODFadeNegative;
        lodFade.Set(drawer, node.lodFade);

        // The sort key holds shortened fields, so neighbours with equal keys can still differ. The
        // real state decides instead, together with the hash of the node's properties. For items
        // with materials A, A, B and all else equal, the pass is applied twice: once for both A
        // nodes and once for B.
        const bool changed = !havePrevious || state.material != previous.material ||
                             state.shader != previous.shader || state.pass != previous.pass ||
                             state.stateWord != previous.stateWord || node.propertiesHash != previousHash;
        if (changed)
        {
            // Nodes already collected belong to the pass applied earlier, so they must be drawn
            // before the keyword, the transform sign or the pass changes.
            drawer.Flush();
            SetLODFadeKeyword(passContext, node.lodFade);
            device.SetWorldTransformSign((state.stateWord & kDepthStateMirrored) != 0);
            drawer.ApplyPass(passContext, *material, item.shader, *caster, passIndex, !IsBatchable(node), nullptr);
            previous = state;
            havePrevious = true;
            previousHash = node.propertiesHash;
        }
        else if (item.shader->IsBatchingDisabled(node.lodFade))
        {
            // The state is the same, so the pass need not be applied again, but this shader does
            // not allow merging at this fade. Flushing before each add keeps its nodes in separate
            // draws.
            drawer.Flush();
        }
        drawer.Add(item.nodeIndex, SlotSubset(node, item.materialSlot));
    }
    // Draws the last run, which no later state change would flush.
    drawer.Flush();
    ClearPassLightFlags(passContext);
}

// Draws every pass of each item's subshader, one node at a time. State is set per item with no
// comparison to the item before, so the sorted order shows up directly as draw order.
void ReplacementDrawBody(ReplacementPass& pass)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext passContext(kMemTempJobAlloc);
    CopyGlobalContext(passContext);

    BatchDrawer drawer(device);
    drawer.Start(pass.nodes, pass.dynamicBatching);
    device.SetCameraViewMatrix(pass.worldToCamera);
    for (const ReplacementPassItem& item : pass.items)
    {
        const RenderNode& node = pass.nodes[item.nodeIndex];
        const SharedMaterialData* material = SlotMaterial(node, item.materialSlot);
        const Tintwork::RuntimeShader* runtime = item.shader->GetRuntimeShader();
        // The index was recorded at preparation. It is checked against the shader's current
        // subshader count before being used to fetch the subshader.
        if (material == nullptr || runtime == nullptr ||
            static_cast<int>(item.subShaderIndex) >= runtime->GetSubShaderCount())
            continue;
        SetLODFadeDirect(device, passContext, node.lodFade);
        device.SetWorldTransformSign((node.rendererData.transformType & GfxDevice::kTransformFlagMirrored) != 0);
        const Tintwork::SubShader& subShader = *runtime->GetSubShader(static_cast<int>(item.subShaderIndex));
        const uint32_t subset = SlotSubset(node, item.materialSlot);
        for (int p = 0; p < subShader.GetPassCount(); ++p)
            drawer.DrawNodeWithPass(passContext, *material, item.shader, *subShader.GetPass(p), p, nullptr,
                                    item.nodeIndex, subset, false);
    }
    drawer.Flush();
}

// Takes no reference itself. The node pointer belongs to the scene's queue, and the scene pointer
// is passed along so that preparation can retain it.
DepthPassSource SourceOf(SharedRendererScene& scene, const Matrix4x4f& worldToCamera)
{
    DepthPassSource source;
    source.nodes = scene.queue.GetNodes();
    source.nodeCount = scene.queue.GetNodeCount();
    source.worldToCamera = worldToCamera;
    source.scene = &scene;
    return source;
}
}  // namespace

// ---------------------------------------------------------------------------
// Keys and orders

uint32_t GetCoarseDepthBits(float depth)
{
    // View space looks down -z: the farthest depth in front is -infinity,
    // whose bits sort after every finite depth.
    if (!std::isfinite(depth))
        depth = -INFINITY;
    // The top ten bits of the float are the sign, the 8 exponent bits and one mantissa bit, which
    // gives two buckets per power of two. -1 gives 766, -2 gives 768, -3 gives 769 and -10 gives
    // 772, so nearer nodes in front sort first. Positive depths have a clear sign bit and sort
    // before all negative ones.
    uint32_t bits;
    std::memcpy(&bits, &depth, sizeof(bits));
    return (bits >> 22) & 0x3FFu;
}

uint64_t MakeDepthSortKey(uint32_t subShaderIndex, uint32_t staticBatchMeshID, float depth,
                          int32_t materialInstanceID, uint32_t meshID, uint32_t materialSlot)
{
    // Each field is masked to its width so that a large value cannot spill into its neighbour; the
    // price is that different values can share a key. Together the fields use 48 bits: 5, 8, 10,
    // 5, 16 and 4.
    uint64_t key = static_cast<uint64_t>(subShaderIndex & 0x1Fu) << kDepthKeySubShaderShift;
    key |= static_cast<uint64_t>(staticBatchMeshID & 0xFFu) << kDepthKeyStaticBatchShift;
    key |= static_cast<uint64_t>(GetCoarseDepthBits(depth)) << kDepthKeyCoarseDepthShift;
    // Bit 0 of the instance ID is dropped and the next five are kept, so IDs 4 and 68 both give 2.
    // The cast to unsigned makes the shift well defined for negative IDs.
    key |= static_cast<uint64_t>((static_cast<uint32_t>(materialInstanceID) >> 1) & 0x1Fu) << kDepthKeyMaterialShift;
    key |= static_cast<uint64_t>(meshID & 0xFFFFu) << kDepthKeyMeshShift;
    key |= static_cast<uint64_t>(materialSlot & 0xFu) << kDepthKeySlotShift;
    return key;
}

// Node index and slot settle equal keys, so the result does not depend on the order in which items
// were added. Only two items for the same slot of the same node compare as equal.
bool CompareDepthPassItems(const DepthPassItem& a, const DepthPassItem& b)
{
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    if (a.nodeIndex != b.nodeIndex)
        return a.nodeIndex < b.nodeIndex;
    return a.materialSlot < b.materialSlot;
}

// The layering key outranks everything, including depth and material. Among items with equal
// packed keys, the higher batchOrder comes first, the reverse of the other fields.
bool CompareReplacementPassItems(const ReplacementPassItem& a, const ReplacementPassItem& b)
{
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey;
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    if (a.batchOrder != b.batchOrder)
        return a.batchOrder > b.batchOrder;
    if (a.nodeIndex != b.nodeIndex)
        return a.nodeIndex < b.nodeIndex;
    return a.materialSlot < b.materialSlot;
}

// ---------------------------------------------------------------------------
// Records

DepthPass::DepthPass()
    : scene(nullptr),
      nodes(nullptr),
      nodeCount(0),
      items(kMemTempJobAlloc),
      worldToCamera(Matrix4x4f::identity),
      shadowProjection(0),
      dynamicBatching(false)
{
}

// Gives back the reference taken at preparation. The null test matches RetainScene, which skips a
// missing scene.
DepthPass::~DepthPass()
{
    if (scene != nullptr)
        scene->Release();
}

ReplacementPass::ReplacementPass()
    : scene(nullptr), nodes(nullptr), nodeCount(0), items(kMemTempJobAlloc), worldToCamera(Matrix4x4f::identity),
      dynamicBatching(false)
{
}

ReplacementPass::~ReplacementPass()
{
    if (scene != nullptr)
        scene->Release();
}

// ---------------------------------------------------------------------------
// Preparation and execution

DepthPass* PrepareDepthPass(const DepthPassSource& source, const RenderObjectEntry* entries, size_t entryCount,
                            bool fromEntries, const ReplacementPassState& state, bool noBatching)
{
    // Builds the pass on the calling thread; only the sort goes to a job. The scene is retained
    // before its node pointer is stored, so the nodes outlive the caller's own hold on the scene.
    DepthPass* pass = QUARN_NEW(DepthPass, kMemTempJobAlloc)();
    RetainScene(source.scene);
    pass->scene = source.scene;
    pass->nodes = source.nodes;
    pass->nodeCount = source.nodeCount;
    pass->worldToCamera = source.worldToCamera;
    pass->shadowProjection = CurrentShadowProjection();
    pass->dynamicBatching = DepthPassDynamicBatching() && !noBatching;
    if (fromEntries)
    {
        pass->items.reserve(entryCount);
        for (size_t i = 0; i < entryCount; ++i)
        {
            const RenderObjectEntry& entry = entries[i];
            // Entries whose node index lies outside the source's node array are skipped. Their
            // distanceKey takes the place of the computed view depth in the sort key.
            if (entry.nodeIndex < pass->nodeCount)
                AddDepthItem(*pass, state, entry.nodeIndex, entry.materialSlot, entry.distanceKey);
        }
    }
    else
    {
        // Room for one item per node is a first guess; nodes with several materials can make the
        // array grow. That is harmless here because the sort has not been scheduled yet.
        pass->items.reserve(pass->nodeCount);
        for (uint32_t n = 0; n < pass->nodeCount; ++n)
        {
            const RenderNode& node = pass->nodes[n];
            // Renderers that only cast shadows are not visible to the camera and must not write
            // its depth. This test applies to the node walk; the entry list is taken as given.
            if (node.rendererData.GetCastShadows() == kDepthCastShadowsOnly)
                continue;
            const float depth = ViewDepth(pass->worldToCamera, node);
            for (int32_t j = 0; j < node.materialCount; ++j)
                AddDepthItem(*pass, state, n, static_cast<uint32_t>(j), depth);
        }
    }
    ScheduleItemSort<DepthPassItem, DepthLess>(pass->items, pass->sortFence);
    return pass;
}

ReplacementPass* PrepareReplacementPass(const DepthPassSource& source, const RenderObjectEntry* entries,
                                        size_t entryCount, bool fromEntries, Shader* replacementShader,
                                        const char* tagName)
{
    ReplacementPass* pass = QUARN_NEW(ReplacementPass, kMemTempJobAlloc)();
    RetainScene(source.scene);
    pass->scene = source.scene;
    pass->nodes = source.nodes;
    pass->nodeCount = source.nodeCount;
    pass->worldToCamera = source.worldToCamera;
    pass->dynamicBatching = DepthPassDynamicBatching();
    // With no replacement shader the pass stays empty but is still sorted and returned, so callers
    // can execute it as usual and nothing is drawn.
    if (replacementShader != nullptr)
    {
        // A null or empty tag name becomes tag ID -1, which is passed on to the subshader search.
        const int32_t tagID = tagName != nullptr && tagName[0] != '\0' ? GetShaderTagID(tagName) : -1;
        if (fromEntries)
        {
            pass->items.reserve(entryCount);
            for (size_t i = 0; i < entryCount; ++i)
            {
                const RenderObjectEntry& entry = entries[i];
                if (entry.nodeIndex < pass->nodeCount)
                    AddReplacementItem(*pass, *replacementShader, tagID, entry.nodeIndex, entry.materialSlot,
                                       entry.distanceKey);
            }
        }
        else
        {
            pass->items.reserve(pass->nodeCount);
            for (uint32_t n = 0; n < pass->nodeCount; ++n)
            {
                const RenderNode& node = pass->nodes[n];
                const float depth = ViewDepth(pass->worldToCamera, node);
                for (int32_t j = 0; j < node.materialCount; ++j)
                    AddReplacementItem(*pass, *replacementShader, tagID, n, static_cast<uint32_t>(j), depth);
            }
        }
    }
    ScheduleItemSort<ReplacementPassItem, ReplacementLess>(pass->items, pass->sortFence);
    return pass;
}

void ExecuteDepthPass(DepthPass* pass)
{
    // The job writes to the items until the fence completes, so neither drawing nor release may
    // come before this wait.
    SyncFence(pass->sortFence);
    DepthDrawBody(*pass);
    // Gives up the caller's hold on the pass. The pointer must not be used after this function
    // returns.
    pass->Release();
}

void ExecuteReplacementPass(ReplacementPass* pass)
{
    SyncFence(pass->sortFence);
    ReplacementDrawBody(*pass);
    pass->Release();
}

void RenderDepthPassFromNodes(SharedRendererScene& scene, const Matrix4x4f& worldToCamera,
                              const ReplacementPassState& state, bool noBatching, ShaderPropertySheet*)
{
    // An empty scene returns before a pass is allocated or a job scheduled.
    if (scene.queue.GetNodeCount() == 0)
        return;
    ExecuteDepthPass(PrepareDepthPass(SourceOf(scene, worldToCamera), nullptr, 0, false, state, noBatching));
}

void RenderDepthPass(const RenderObjectList& entries, const DepthPassSource& source,
                     const ReplacementPassState& state, bool noBatching, ShaderPropertySheet*)
{
    if (entries.empty())
        return;
    ExecuteDepthPass(PrepareDepthPass(source, entries.data(), entries.size(), true, state, noBatching));
}

void RenderReplacementPassFromNodes(SharedRendererScene& scene, const Matrix4x4f& worldToCamera, Shader* shader,
                                    const char* tagName, ShaderPropertySheet*)
{
    if (scene.queue.GetNodeCount() == 0)
        return;
    ExecuteReplacementPass(PrepareReplacementPass(SourceOf(scene, worldToCamera), nullptr, 0, false, shader, tagName));
}

void RenderReplacementPass(const RenderObjectList& entries, const DepthPassSource& source, Shader* shader,
                           const char* tagName, ShaderPropertySheet*)
{
    if (entries.empty())
        return;
    ExecuteReplacementPass(PrepareReplacementPass(source, entries.data(), entries.size(), true, shader, tagName));
}

// ---------------------------------------------------------------------------
// The camera's depth textures

namespace
{
// Gives the camera a fresh pooled texture in the size of its pixel rectangle. The slot is a
// reference to the field in the camera's render loop, so the stored pointer is what
// ReleaseCameraDepthTextures later finds.
RenderTexture* TakeCameraTexture(Camera& camera, RenderTexture*& slot, int depthFormat, int colorFormat,
                                 const char* name)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    if (slot != nullptr)
    {
        // The old buffer goes back first, so rendering twice without a release in between does not
        // leak it. The slot is cleared at once and stays null if the new allocation fails.
        pool->ReleaseTempBuffer(slot);
        slot = nullptr;
    }
    const RectInt rect = camera.GetPixelRectInt();
    RenderTexture* texture = pool->GetTempBuffer(rect.width, rect.height, depthFormat, colorFormat);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    slot = texture;
    return texture;
}

void RaiseCameraRenderEvent(Camera& camera, int32_t event)
{
    CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (hooks.cameraEvent != nullptr)
        hooks.cameraEvent(camera, event);
}

void SetGlobalTexturePair(ShaderPassContext& context, const char* name, const char* lastName, RenderTexture& texture)
{
    context.properties.SetTextureId(FastPropertyName(name), texture.GetTextureID(), texture.GetDimension());
    context.properties.SetTextureId(FastPropertyName(lastName), texture.GetTextureID(), texture.GetDimension());
}

// Returns null when there are no graphics settings, when the record's mode is 0 or when the shader
// reference does not resolve. The caller then leaves out the depth-normals texture altogether.
Shader* ResolveDepthNormalsShader()
{
    GraphicsSettings* settings = TryGetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& record = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    if (record.m_Mode == 0)
        return nullptr;
    return PPtr<Shader>::FromInstanceID(record.m_Shader.instanceID).Dereference();
}
}  // namespace

void RenderCameraDepthTexture(Camera& camera, CameraCullingResults& results, SharedRendererScene& scene,
                              ShaderPassContext& context, bool depthNormals)
{
    CameraRenderLoop& loop = CameraRender::GetRenderLoop(camera);
    GfxDevice& device = GetGfxDevice();
    Shader* depthNormalsShader = nullptr;
    if (depthNormals)
    {
        // Resolved before a texture is taken, so a missing shader leaves the camera's existing
        // texture and the active target alone.
        depthNormalsShader = ResolveDepthNormalsShader();
        if (depthNormalsShader == nullptr)
            return;
    }
    PlayerSettings* player = TryGetPlayerSettings();
    // Applies to the depth-normals target, which has a colour format plus its own depth buffer.
    // Missing player settings mean 24 bits; the depth texture uses 24 bits regardless.
    const int normalsDepth = player != nullptr && player->uiUse16BitDepthBuffer ? kDepthFormat16 : kDepthFormat24;
    RenderTexture* texture =
        depthNormals ? TakeCameraTexture(camera, loop.depthNormalsTexture, normalsDepth, kRTFormatARGB32,
                                         "Camera DepthNormalsTexture")
                     : TakeCameraTexture(camera, loop.depthTexture, kDepthFormat24, kRTFormatDepth,
                                         "Camera DepthTexture");
    if (texture == nullptr)
        return;
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    const ColorRGBAf clear = depthNormals ? ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    device.ClearTarget(kGfxClearAll, clear, 1.0f, 0);
    const CameraMatrices matrices = CameraRender::GetCameraMatrices(camera);
    CameraRender::SetupRender(camera, context, matrices, 0);
    // Every early return lies above this point, so a start event is always followed by its
    // matching end event.
    RaiseCameraRenderEvent(camera, depthNormals ? kCameraEventDepthNormalsStart : kCameraEventDepthTextureStart);
    if (depthNormals)
    {
        RenderReplacementPassFromNodes(scene, matrices.worldToCamera, depthNormalsShader, "RenderType",
                                       &context.properties);
    }
    else
    {
        // An unset ID and a shader that no longer resolves both end as null. The tag is then -1
        // and the materials draw with their own shaders.
        Shader* replacement = results.replacementShader != kInstanceIDNone
                                  ? PPtr<Shader>::FromInstanceID(results.replacementShader).Dereference()
                                  : nullptr;
        const ReplacementPassState state{replacement, replacement != nullptr ? results.replacementTag : -1};
        RenderDepthPassFromNodes(scene, matrices.worldToCamera, state, false, &context.properties);
    }
    // The last item drawn may have been mirrored, so the sign is reset for whatever is drawn next.
    device.SetWorldTransformSign(false);
    if (depthNormals)
        SetGlobalTexturePair(context, "_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture", *texture);
    else
        SetGlobalTexturePair(context, "_CameraDepthTexture", "_LastCameraDepthTexture", *texture);
    // Raised after the texture is published under both names, so a handler for the end event can
    // already find it in the context.
    RaiseCameraRenderEvent(camera, depthNormals ? kCameraEventDepthNormalsEnd : kCameraEventDepthTextureEnd);
}

// Returns both textures to the pool. The slots are cleared even without a pool, so no stale
// pointer remains and a second call does nothing.
void ReleaseCameraDepthTextures(Camera& camera)
{
    CameraRenderLoop* loop = camera.GetRenderLoop();
    if (loop == nullptr)
        return;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    for (RenderTexture** slot : {&loop->depthTexture, &loop->depthNormalsTexture})
    {
        if (*slot != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(*slot);
        *slot = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Hooks

namespace
{
// The same packing for a render loop context. Its shared scene may be null, which preparation and
// the pass destructors allow for.
DepthPassSource SourceOf(const RenderLoopContext& context)
{
    DepthPassSource source;
    source.nodes = context.nodes;
    source.nodeCount = context.nodeCount;
    source.worldToCamera = context.worldToCamera;
    source.scene = context.sharedScene;
    return source;
}

void DepthPassHook(RenderLoopContext& context, const RenderObjectList& entries, const ReplacementPassState& state,
                   bool noBatching, ShaderPropertySheet* properties)
{
    RenderDepthPass(entries, SourceOf(context), state, noBatching, properties);
}

void ReplacementPassHook(RenderLoopContext& context, const RenderObjectList& entries, Shader* shader,
                         const char* tagName, ShaderPropertySheet* properties)
{
    RenderReplacementPass(entries, SourceOf(context), shader, tagName, properties);
}
}  // namespace

// Overwrites whatever the four hooks held before, without saving it, so uninstalling sets them to
// null and does not bring back an earlier handler.
void InstallDepthPasses()
{
    RenderLoopPassHooks& loopHooks = GetRenderLoopPassHooks();
    loopHooks.depthPass = DepthPassHook;
    loopHooks.replacementPass = ReplacementPassHook;
    CameraRenderHooks& cameraHooks = GetCameraRenderHooks();
    cameraHooks.renderDepthTexture = RenderCameraDepthTexture;
    cameraHooks.releaseDepthTextures = ReleaseCameraDepthTextures;
}

void UninstallDepthPasses()
{
    RenderLoopPassHooks& loopHooks = GetRenderLoopPassHooks();
    // Each hook is cleared only while it still points to the function installed here, so a handler
    // that someone else has set since then stays in place.
    if (loopHooks.depthPass == DepthPassHook)
        loopHooks.depthPass = nullptr;
    if (loopHooks.replacementPass == ReplacementPassHook)
        loopHooks.replacementPass = nullptr;
    CameraRenderHooks& cameraHooks = GetCameraRenderHooks();
    if (cameraHooks.renderDepthTexture == RenderCameraDepthTexture)
        cameraHooks.renderDepthTexture = nullptr;
    if (cameraHooks.releaseDepthTextures == ReleaseCameraDepthTextures)
        cameraHooks.releaseDepthTextures = nullptr;
}
