/*
 * Turns a renderer into the RenderNode that the render loops read, and gives back what such a node
 * holds. A fill runs in a fixed order: refresh dirty bounds, copy the renderer's data block, then
 * add probes, then materials, because the copy sets defaults that the later steps overwrite. The
 * node owns counted references to its property block and material data, and ReleaseRenderNode
 * drops them. Its arrays are never freed one by one, since they live in the page allocator. Runs
 * of renderers with the same material share one look-up through RenderNodeMaterialRun, which
 * batches the reference counting.
 */
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Indexed directly by the renderer type tag, so the array needs one list for each value below
// kRendererTypeCount.
RendererCullCallbackList s_CullCallbacks[kRendererTypeCount];

const size_t kMinNodePageSize = 32 * 1024;

// The two arrays of a node with materialCount slots; false when the
// allocator has no memory left (the arrays are then null).
bool AllocateMaterialArrays(PageAllocator& allocator, RenderNode& node)
{
    const size_t count = static_cast<size_t>(node.materialCount);
    node.materials = static_cast<RenderNodeMaterial*>(AllocateRenderNodeMemory(allocator, count * sizeof(RenderNodeMaterial)));
    // Rounds the byte count up to a multiple of 8: three slots need 12 bytes and take (12 + 7) &
    // ~7 = 16.
    const size_t subsetBytes = (count * sizeof(int32_t) + 7) & ~size_t(7);
    node.subsetIndices = node.materials != nullptr ? static_cast<int32_t*>(AllocateRenderNodeMemory(allocator, subsetBytes)) : nullptr;
    if (node.materials == nullptr || node.subsetIndices == nullptr)
    {
        node.materials = nullptr;
        node.subsetIndices = nullptr;
        // With the count at 0, loops over the slots and ReleaseRenderNode skip this node, so
        // nobody indexes the null arrays.
        node.materialCount = 0;
        return false;
    }
    return true;
}

// Drops one reference for each of the first count entries, all of which must have been written.
// The pointers are nulled so that a second pass finds no reference to drop.
void ReleaseMaterialEntries(RenderNodeMaterial* materials, int count)
{
    RendererMaterialServices* services = GetRendererMaterialServices();
    if (services == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        services->ReleaseSharedData(materials[i].sharedData);
        materials[i].sharedData = nullptr;
    }
}

void SetDefaultMaterialEntry(RenderNodeMaterial& entry, RendererMaterialServices* services)
{
    // The default data is retained for each slot that uses it, so release can treat default and
    // ordinary entries alike.
    entry.sharedData = services != nullptr ? services->RetainDefaultSharedData() : nullptr;
    entry.customRenderQueue = -1;
}

ForcedReflectionProbeQuery s_ForcedReflectionProbeQuery = nullptr;

// Probe bounds from the anchor (its world position with the world AABB's
// extent) or the world AABB. reflectionProbe0 and reflectionProbe1 carry the
// forced probe's index and importance: -1 unless the anchor carries a placed
// cube probe, whose renderer keeps its world AABB.
void GetProbeAnchorBounds(const Transform* anchor, const AABB& worldAABB, AABB& outBounds, RenderNode& node)
{
    node.reflectionProbe0 = -1;
    node.reflectionProbe1 = -1;
    if (anchor == nullptr)
    {
        outBounds = worldAABB;
        return;
    }
    int16_t index = -1;
    int16_t importance = -1;
    if (s_ForcedReflectionProbeQuery != nullptr && s_ForcedReflectionProbeQuery(*anchor, index, importance))
    {
        outBounds = worldAABB;
        node.reflectionProbe0 = index;
        node.reflectionProbe1 = importance;
        return;
    }
    // The anchor moves the box but does not resize it: an anchor at (5, 0, 0) and a renderer
    // extent of (1, 2, 1) give a box centred on the anchor with that same extent.
    outBounds = AABB(anchor->GetPosition(), worldAABB.m_Extent);
}
}  // namespace

// Returns the query that was installed before, so a caller can put it back later.
ForcedReflectionProbeQuery SetForcedReflectionProbeQuery(ForcedReflectionProbeQuery query)
{
    ForcedReflectionProbeQuery previous = s_ForcedReflectionProbeQuery;
    s_ForcedReflectionProbeQuery = query;
    return previous;
}

// Both dirty flags start at 1, so the first fill or bounds getter calls UpdateTransformAndBounds.
// The constructor cannot do that itself, because the function is pure virtual here.
BaseRenderer::BaseRenderer(RendererType type)
    : m_TransformDirty(1),
      m_BoundsDirty(1),
      m_LightProbeVolumeOverride(kInstanceIDNone),
      m_ProbeAnchor(kInstanceIDNone),
      m_SceneHandle(kInvalidSceneHandle)
{
    // Value initialisation clears the block first, which leaves customProperties null; the lines
    // below set just the fields whose default is not zero.
    m_RendererData = RendererData();
    m_RendererData.worldMatrix.SetIdentity();
    m_RendererData.previousWorldMatrix.SetIdentity();
    m_RendererData.layeringKey = kDefaultLayeringKey;
    m_RendererData.lightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_RendererData.dynamicLightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_RendererData.lightmapIndex = kNoLightmap;
    m_RendererData.dynamicLightmapIndex = kNoLightmap;
    m_RendererData.lightProbeTetHint = -1;
    // A mesh renderer (type 1) starts with 0x1 | 0x40 | 0x100 | 0x400 = 0x541. Both probe usage
    // fields are 0 and the visible bit is clear.
    m_RendererData.rendererFlags =
        (static_cast<uint32_t>(type) & kRendererTypeMask) | (1u << kCastShadowsShift) | kReceiveShadowsBit | kMotionVectorsBit;
}

BaseRenderer::~BaseRenderer() = default;

int BaseRenderer::FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request)
{
    // The refresh has to precede CopyToRenderNode, which copies the matrices and boxes as they
    // stand; a later refresh would leave old values in the node.
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformAndBounds();
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
    }
    RenderNode& node = nodes[request.nodeIndex];
    CopyToRenderNode(*this, node, request.lodFade);
    // No lighting settings feed probe sampling yet: no light probes.
    const LightProbeContext context;
    // Runs after the copy because it corrects the flags in the node's own block and replaces the
    // probe defaults that the copy wrote.
    FillRenderNodeProbes(*this, m_RendererData, context, node);
    FillRenderNodeMaterials(*this, *request.allocator, node);
    // Node memory is reused, so these fields are cleared explicitly. A leftover cleanupCallback
    // would be called by ReleaseRenderNode.
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.alternateDrawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.nodeFlags = 0;
    return static_cast<int>(request.nodeIndex);
}

void BaseRenderer::InvokeCullCallbacks()
{
    RendererCullCallbackList* list = GetRendererCullCallbacks(GetRendererType());
    if (list == nullptr)
        return;
    Camera* camera = GetCurrentCamera();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The list expects an array of renderer pointers, so a local pointer serves as an array of
    // one. It is valid only during the call.
    BaseRenderer* self = this;
    list->Invoke(&self, 1, camera, camera != nullptr ? camera->GetWorldToCameraMatrix() : identity);
}

void BaseRenderer::BecameVisible()
{
    m_RendererData.SetFlag(kVisibleBit, true);
}

void BaseRenderer::BecameInvisible()
{
    m_RendererData.SetFlag(kVisibleBit, false);
}

void BaseRenderer::SavePreviousWorldMatrix()
{
    // Copies the matrix without refreshing a dirty transform. Call it before the next
    // UpdateTransformAndBounds, or the older pose is already overwritten.
    m_RendererData.previousWorldMatrix = m_RendererData.worldMatrix;
}

AABB BaseRenderer::GetWorldBounds()
{
    // One update serves both flags, since it recomputes the matrix and both boxes. They are
    // cleared only after the call, so an override can still see which one was set.
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformAndBounds();
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
    }
    return m_RendererData.worldAABB;
}

AABB BaseRenderer::GetLocalBounds()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformAndBounds();
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
    }
    return m_RendererData.localAABB;
}

// Leaves materialCount, the arrays, probeBounds, reflectionProbe1, customData, the callbacks and
// nodeFlags unwritten; the caller's later steps must set them before the node is used or released.
void CopyToRenderNode(BaseRenderer& renderer, RenderNode& node, float lodFade)
{
    const RendererData& data = renderer.GetRendererData();
    // The node's reference to the property block is taken before the node's
    // fields are written: the locked add then waits for no stores into the
    // node's memory, which is new each frame.
    ShaderPropertySheet* const properties = data.customProperties;
    if (properties != nullptr)
        properties->AddRef();

    node.meshID = 0;
    node.staticBatchMeshID = 0;
    node.sortingFudge = 0.0f;
    node.canvasSortIndex = 0;
    node.keywordMask = 0;
    node.lightProbeProxyVolume = -1;
    node.reflectionProbe0 = -1;
    // The node's memory may hold a previous frame's sample.
    node.lightProbeSample = LightProbeSample();

    // This also copies the customProperties pointer, which is why the node needed a reference of
    // its own. ReleaseRenderNode gives that reference back.
    std::memcpy(&node.rendererData, &data, sizeof(RendererData));
    if (properties != nullptr)
    {
        node.propertiesHash = properties->GetHash();
        node.propertiesLayoutHash = properties->GetLayoutHash();
    }
    else
    {
        node.propertiesHash = 0;
        node.propertiesLayoutHash = 0;
    }

    node.producerKind = 0;
    node.lodFade = lodFade;
    node.layer = renderer.GetLayer();
    Object* object = renderer.GetRendererObject();
    // Canvas batches (type 9) and renderers without an object get kInstanceIDNone.
    node.instanceID = data.GetRendererType() <= kRendererLastComponentType && object != nullptr ? object->GetInstanceID()
                                                                                               : kInstanceIDNone;
    node.renderer = &renderer;
}

void FillRenderNodeProbes(BaseRenderer& renderer, RendererData& data, const LightProbeContext& context, RenderNode& node)
{
    // A missing anchor, a dead one, or an ID that names something other than a Transform ends up
    // null here, and the renderer's world box is used instead.
    const Transform* anchor = dynamic_cast<const Transform*>(InstanceIDToObject(renderer.GetProbeAnchor()));
    GetProbeAnchorBounds(anchor, data.worldAABB, node.probeBounds, node);

    // No light probe proxy volume exists in this system: the look-up finds
    // none.
    node.lightProbeProxyVolume = -1;

    uint32_t usage = data.GetLightProbeUsage();
    if (usage == kLightProbeUsageProxyVolume && node.lightProbeProxyVolume == -1)
    {
        usage = kLightProbeUsageBlendProbes;
        // Only the node's copy is downgraded; the renderer keeps its own setting. In the flag
        // word, usage 2 (0x10000) becomes usage 1 (0x8000).
        node.rendererData.SetFlagField(kLightProbeUsageMask, kLightProbeUsageShift, usage);
    }
    // The node keeps the cleared sample from CopyToRenderNode, and the renderer's tetrahedron hint
    // is left unchanged.
    if (usage != kLightProbeUsageBlendProbes && usage != kLightProbeUsageProxyVolume)
        return;

    LightProbeSample& sample = node.lightProbeSample;
    // The hint is passed on as it is, with no search and no write-back.
    if ((data.rendererFlags & kCustomProbeSampleBit) != 0)
    {
        sample = LightProbeSample();
        sample.tetrahedronIndex = data.lightProbeTetHint;
        return;
    }

    const Vector3f position = anchor != nullptr ? anchor->GetPosition() : data.worldAABB.m_Center;
    sample = LightProbeSample();
    if (context.probes == nullptr || context.probes->m_Tetrahedralization.m_Tetrahedra.empty())
    {
        sample.tetrahedronIndex = -1;
    }
    else
    {
        // The search is handed the cell of the previous fill as its starting value. What cell
        // holds afterwards goes into the sample and becomes the next hint.
        int32_t cell = data.lightProbeTetHint;
        Vector4f weights;
        float t = 0.0f;
        context.probes->FindTetrahedron(position, cell, weights, t);
        sample.weights[0] = weights.x;
        sample.weights[1] = weights.y;
        sample.weights[2] = weights.z;
        sample.weights[3] = weights.w;
        sample.t = t;
        sample.tetrahedronIndex = cell;
    }
    // Written to the renderer's block, not the node's copy, so that it lasts until the next fill.
    // Without probes the hint becomes -1. Because of this write, one renderer must not be filled
    // by two threads at once.
    data.lightProbeTetHint = sample.tetrahedronIndex;
}

bool FillRenderNodeMaterials(BaseRenderer& renderer, PageAllocator& allocator, RenderNode& node)
{
    node.materialCount = renderer.GetMaterialCount();
    // Having no slots and running out of memory end the same way: null arrays and a result of
    // true, meaning there is nothing left to fill.
    if (node.materialCount <= 0 || !AllocateMaterialArrays(allocator, node))
    {
        node.materials = nullptr;
        node.subsetIndices = nullptr;
        return true;
    }
    RendererMaterialServices* services = GetRendererMaterialServices();
    for (int i = 0; i < node.materialCount; ++i)
    {
        RenderNodeMaterial& entry = node.materials[i];
        const InstanceID material = renderer.GetMaterialID(i);
        int32_t queue = -1;
        // The reference returned here belongs to the node. A null result, whether from an empty
        // slot, absent services or a failed look-up, falls through to the default entry.
        SharedMaterialData* data = services != nullptr && material != kInstanceIDNone
                                       ? services->RetainSharedData(material, queue)
                                       : nullptr;
        if (data != nullptr)
        {
            entry.sharedData = data;
            entry.customRenderQueue = queue;
        }
        else
        {
            SetDefaultMaterialEntry(entry, services);
        }
        node.subsetIndices[i] = renderer.GetSubsetIndex(i);
    }
    return true;
}

bool FillRenderNodeMaterialsNoLoad(BaseRenderer& renderer, PageAllocator& allocator, RenderNode& node)
{
    node.materialCount = renderer.GetMaterialCount();
    if (node.materialCount <= 0 || !AllocateMaterialArrays(allocator, node))
    {
        node.materials = nullptr;
        node.subsetIndices = nullptr;
        return true;
    }
    RendererMaterialServices* services = GetRendererMaterialServices();
    for (int i = 0; i < node.materialCount; ++i)
    {
        RenderNodeMaterial& entry = node.materials[i];
        const InstanceID material = renderer.GetMaterialID(i);
        // An empty slot needs no loading, so it can take the default entry on a job thread too and
        // does not make the fill fail.
        if (material == kInstanceIDNone)
        {
            SetDefaultMaterialEntry(entry, services);
        }
        else
        {
            int32_t queue = -1;
            SharedMaterialData* data = services != nullptr ? services->TryRetainBuiltSharedData(material, queue) : nullptr;
            // Entry i is not written yet, so only the i entries before it are released: a failure
            // at slot 2 of 3 releases slots 0 and 1.
            if (data == nullptr)
            {
                // Not loaded or not built: the main thread fills this one.
                ReleaseMaterialEntries(node.materials, i);
                // The node still has its count and arrays, with entries that were never written.
                // It must be filled again before it is drawn or passed to ReleaseRenderNode.
                return false;
            }
            entry.sharedData = data;
            entry.customRenderQueue = queue;
        }
        node.subsetIndices[i] = renderer.GetSubsetIndex(i);
    }
    return true;
}

void RenderNodeMaterialRun::Flush()
{
    // Adds the references owed in one call. If five nodes in a row share a material, the first
    // took its reference through the look-up and the other four are added here. Until then that
    // first reference keeps the data alive for all five.
    if (pendingReferences > 0 && entry.sharedData != nullptr)
    {
        if (RendererMaterialServices* services = GetRendererMaterialServices())
            services->AddSharedDataReferences(entry.sharedData, pendingReferences);
    }
    pendingReferences = 0;
}

void RenderNodeMaterialRun::Forget()
{
    // Must come before the entry is reset, because the flush needs entry.sharedData to know where
    // the owed references go.
    Flush();
    material = kInstanceIDNone;
    entry = RenderNodeMaterial{nullptr, -1};
}

namespace
{
// The row's entry for a renderer of one slot holding the row's material.
bool TakeRunMaterial(BaseRenderer& renderer, PageAllocator& allocator, RenderNode& node, RenderNodeMaterialRun& run)
{
    // Anything but a single slot with the remembered material returns false, which sends the
    // caller to the full fill.
    if (run.entry.sharedData == nullptr || renderer.GetMaterialCount() != 1 ||
        renderer.GetMaterialID(0) != run.material)
        return false;
    node.materialCount = 1;
    // True here means the node is settled, not that it has materials: its count is now 0. No
    // reference is owed, as no entry was written.
    if (!AllocateMaterialArrays(allocator, node))
        return true;
    node.materials[0] = run.entry;
    // The node now holds a pointer whose reference is not yet counted; Flush makes up for it.
    ++run.pendingReferences;
    node.subsetIndices[0] = renderer.GetSubsetIndex(0);
    return true;
}

// A node of one slot holding a material becomes the row's.
void RememberRunMaterial(BaseRenderer& renderer, const RenderNode& node, RenderNodeMaterialRun& run)
{
    // Settles the previous material first, even when the new node turns out not to be one that can
    // be remembered.
    run.Forget();
    if (node.materialCount != 1 || node.materials == nullptr || node.materials[0].sharedData == nullptr)
        return;
    const InstanceID material = renderer.GetMaterialID(0);
    if (material == kInstanceIDNone)
        return;
    // The ID is the renderer's own, even if the look-up failed and the entry holds the default
    // data. Later renderers with that ID then share the default as well.
    run.material = material;
    run.entry = node.materials[0];
}
}  // namespace

bool FillRenderNodeMaterials(BaseRenderer& renderer, PageAllocator& allocator, RenderNode& node,
                             RenderNodeMaterialRun& run)
{
    if (TakeRunMaterial(renderer, allocator, node, run))
        return true;
    const bool filled = FillRenderNodeMaterials(renderer, allocator, node);
    RememberRunMaterial(renderer, node, run);
    return filled;
}

bool FillRenderNodeMaterialsNoLoad(BaseRenderer& renderer, PageAllocator& allocator, RenderNode& node,
                                   RenderNodeMaterialRun& run)
{
    if (TakeRunMaterial(renderer, allocator, node, run))
        return true;
    const bool filled = FillRenderNodeMaterialsNoLoad(renderer, allocator, node);
    // After a failed fill the node's entries may be unwritten, so they must not be read. The run
    // keeps its earlier material and can still match the next renderer.
    if (filled)
        RememberRunMaterial(renderer, node, run);
    return filled;
}

void ClearRenderNodeProbes(RenderNode& node)
{
    // Clears bits 13 to 16 (mask 0x1E000) in the node's copy only, so the renderer's own probe
    // settings survive. The bounds and the light-probe sample stay as they were.
    node.rendererData.rendererFlags &= ~(kLightProbeUsageMask | kReflectionProbeUsageMask);
    node.lightProbeProxyVolume = -1;
    node.canvasSortIndex = 0xFFFF;
    node.reflectionProbe0 = -1;
    node.reflectionProbe1 = -1;
}

void ReleaseRenderNode(RenderNode* nodes, int nodeIndex)
{
    RenderNode& node = nodes[nodeIndex];
    // Runs first, while the property block and the materials are still held, so the callback can
    // use them.
    if (node.cleanupCallback != nullptr)
        node.cleanupCallback(nodes, nodeIndex);
    if (ShaderPropertySheet* properties = node.rendererData.customProperties)
    {
        properties->Release(kMemShader);
        node.rendererData.customProperties = nullptr;
    }
    // The null check covers nodes whose arrays were never allocated. Only the references are
    // dropped; the array memory stays with the page allocator.
    if (node.materials != nullptr && node.materialCount > 0)
        ReleaseMaterialEntries(node.materials, node.materialCount);
}

void* AllocateRenderNodeMemory(PageAllocator& allocator, size_t size)
{
    // Rounds up as the aligned allocation below will, so the check counts the padding. With 32700
    // bytes used of 32768, a request for 68 seems to fit exactly, but it would start at 32704 and
    // end at 32772, so a new page is taken.
    const int used = (allocator.GetUsedBytes() + 7) & ~7;
    if (allocator.GetCurrentPage() == nullptr ||
        static_cast<size_t>(used) + size > static_cast<size_t>(allocator.GetPageCapacity()))
    {
        if (!allocator.NewPage(size > kMinNodePageSize ? size : kMinNodePageSize))
            return nullptr;
    }
    return allocator.Allocate(size, 8);
}

Object* InstanceIDToObject(InstanceID id)
{
    // The none ID is answered here, without a look-up.
    return id == kInstanceIDNone ? nullptr : Object::IDToPointer(id);
}

uint32_t ComputeTransformType(const Matrix4x4f& matrix, float tolerance)
{
    const float sx = Magnitude(matrix.GetAxisX());
    const float sy = Magnitude(matrix.GetAxisY());
    const float sz = Magnitude(matrix.GetAxisZ());
    uint32_t type = 0;
    // Bits 0 and 1 exclude each other: scale (2, 2, 2) gives 1 and (1, 2, 1) gives 2. Uniform
    // scale is tested against 1 on the x axis alone, because the three lengths already agree
    // within the tolerance.
    if (std::fabs(sx - sy) > tolerance || std::fabs(sx - sz) > tolerance)
        type |= 2u;
    else if (std::fabs(sx - 1.0f) > tolerance)
        type |= 1u;
    // Axis lengths lose their sign, so mirroring is read from the determinant. Scale (-1, 1, 1)
    // gives 4 and (-2, -2, -2) gives 1 | 4 = 5, while (-1, -1, 1) gives 0 because two flips cancel
    // out.
    if (matrix.GetDeterminant3x3() < 0.0f)
        type |= 4u;
    return type;
}

RendererCullCallbackList* GetRendererCullCallbacks(uint32_t rendererType)
{
    // The 6-bit type tag can hold values up to 63 but the array has only 10 lists, so larger
    // values must be stopped here. Callers have to handle the null.
    return rendererType < kRendererTypeCount ? &s_CullCallbacks[rendererType] : nullptr;
}
