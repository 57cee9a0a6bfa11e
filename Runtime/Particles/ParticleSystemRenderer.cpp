/*
 * Draws the particles of the ParticleSystem on the same game object and keeps the two components
 * in step. Settings and mesh radius go to the system as traits, while world bounds are handed in
 * from outside. FillRenderNode copies the prepared m_Geometry into a block owned by the render
 * node, and the draw callbacks work from that block. Billboards in the same buffer chunk are
 * gathered into shared draws; Mesh nodes are drawn one by one. The renderer also links itself into
 * its meshes' user lists, and those links must be cut before it goes away.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace Quarn
{
namespace
{
// A submesh's topology: a triangle strip.
constexpr int32_t kSubMeshTriangleStrip = 1;
// The Vector3f node of m_Pivot.
constexpr TransferMetaFlags kPivotMetaFlags = 0x200000u;

StaticVertexFormatSlot s_ParticleVertexFormat;
// The bool exists for its initializer, which registers the slot and its channel mask during static
// initialization. It stands after the slot because objects in one file are initialized in order of
// declaration.
const bool s_ParticleVertexFormatRegistered =
    StaticVertexFormatSlot::Register(s_ParticleVertexFormat, kParticleVertexChannelMask);

VertexDeclaration* ParticleVertexDeclaration(uint32_t passChannels)
{
    // Takes the slot's format once that is filled; until then the layout is looked up by mask on
    // each call and not stored in the slot. Without a format the result is null.
    MeshVertexFormat* format = s_ParticleVertexFormat.format;
    if (format == nullptr)
    {
        VertexChannelLayout layout;
        // The builder is given just layout.channels, so without this the rest of the structure
        // would reach GetVertexFormat uninitialized.
        std::memset(&layout, 0, sizeof(layout));
        BuildChannelLayoutFromMask(kParticleVertexChannelMask, DefaultVertexChannelFormats, layout.channels);
        format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    }
    return format != nullptr ? format->GetVertexDeclaration(passChannels) : nullptr;
}

void HandleMeshDeleted(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(static_cast<Mesh*>(data.GetObject()));
}

const ParticleNodeData* NodeParticleData(const RenderNode& node)
{
    return static_cast<const ParticleNodeData*>(node.customData);
}
}  // namespace

// ---------------------------------------------------------------------------
// Construction

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticle, label, mode),
      m_MaxMeshRadius(0.0f),
      m_WorldBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
{
    for (int i = 0; i < kMaxMeshes; ++i)
    {
        m_CachedMeshes[i] = nullptr;
        m_MeshUserNodes[i].owner = this;
    }
    m_RendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, 0);
    m_RendererData.SetFlag(kReceiveShadowsBit, false);
    m_RendererData.SetFlagField(kReflectionProbeUsageMask, kReflectionProbeUsageShift, 0);
    // Not renderable until a particle system is found on the game object.
    SetRendererActive(false);
    m_Geometry.drawMatrix.SetIdentity();
    m_Geometry.cachedViewMatrix.SetIdentity();
    m_Geometry.cachedClipMatrix.SetIdentity();
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    UnlinkMeshNodes();
}

// The nodes are members of this object but sit in lists that belong to the meshes, so a node left
// linked would dangle once the renderer is destroyed. Both WillUnregister and the destructor call
// this, so unlinking a node twice has to be harmless.
void ParticleSystemRenderer::UnlinkMeshNodes()
{
    for (int i = 0; i < kMaxMeshes; ++i)
        m_MeshUserNodes[i].RemoveFromList();
}

void ParticleSystemRenderer::WillUnregister()
{
    UnlinkMeshNodes();
    Renderer::WillUnregister();
}

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Meshes come before the link, because RefreshSystemLink copies the m_MaxMeshRadius computed
    // here.
    RefreshMeshes();
    RefreshSystemLink();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    ParticleRendererSettings& s = m_Settings;
    // Not greater than 0 (NaN included) becomes 0.
    s.minParticleSize = s.minParticleSize > 0.0f ? s.minParticleSize : 0.0f;
    // The argument order matters: std::max returns its first argument when the comparison is
    // false, so a NaN maximum becomes the minimum. With a minimum of 0.5, a maximum of 0.2 also
    // ends at 0.5.
    s.maxParticleSize = std::max(s.minParticleSize, s.maxParticleSize);
    if (!(s.maxParticleSize >= s.minParticleSize))
        s.maxParticleSize = s.minParticleSize;
    // The negated test sends NaN to 0 together with the negatives: -1 gives 0, NaN gives 0, 3
    // gives 1.
    s.normalDirection = !(s.normalDirection >= 0.0f) ? 0.0f : std::min(s.normalDirection, 1.0f);
}

// Puts the stored settings and references back to their defaults. The cached meshes, triangle
// lists and user nodes are rebuilt by RefreshMeshes, not here.
void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_Settings = ParticleRendererSettings();
    for (int i = 0; i < kMaxMeshes; ++i)
        m_Meshes[i] = PPtr<Mesh>();
    m_MaxMeshRadius = 0.0f;
    m_WorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemRenderer::RegisterClass()
{
    RegisterObjectClass<ParticleSystemRenderer>(true);
}

void ParticleSystemRenderer::InitializeClass()
{
    // Nodes are filled on the main thread (FillRenderNode): the geometry
    // preparation before them runs there too.
    RenderNodeQueue::RegisterFillCallbacks(kRendererParticle, &DefaultMainThreadFill, nullptr);
    if (MessageHandler* handler = GetMessageHandlerPtr())
    {
        // The handler is added just while registrations are being collected; a call outside that
        // phase leaves the class without news of deleted meshes.
        if (handler->IsCollectingRegistrations())
            handler->AddMessageHandler(CLASS_ParticleSystemRenderer, kOnDidModifyMeshDelete, &HandleMeshDeleted,
                                       kOnDidModifyMeshDelete.parameterType);
    }
}

// ---------------------------------------------------------------------------
// System, bounds and meshes

ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const
{
    // Looked up on each call and not cached, so a system added or removed later is noticed.
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr
               ? static_cast<ParticleSystem*>(gameObject->GetComponentExactClass(CLASS_ParticleSystem))
               : nullptr;
}

// Starts from the system's current traits and overwrites the renderer's own fields, so whatever
// else the traits carry is kept. Finding a system is also what makes the renderer active; without
// one the call returns early and a new renderer stays inactive.
void ParticleSystemRenderer::RefreshSystemLink()
{
    ParticleSystem* system = GetParticleSystem();
    if (system == nullptr)
        return;
    ParticleRendererTraits traits = system->GetRendererTraits();
    traits.hasRenderer = true;
    traits.renderMode = m_Settings.renderMode;
    traits.velocityScale = m_Settings.velocityScale;
    traits.lengthScale = m_Settings.lengthScale;
    traits.maxMeshRadius = m_MaxMeshRadius;
    traits.pivot = m_Settings.pivot;
    system->SetRendererTraits(traits);
    SetRendererActive(true);
    MarkBoundsDirty();
}

void ParticleSystemRenderer::SetSettings(const ParticleRendererSettings& settings)
{
    m_Settings = settings;
    RefreshSystemLink();
}

void ParticleSystemRenderer::SetWorldBounds(const AABB& bounds)
{
    m_WorldBounds = bounds;
    MarkBoundsDirty();
}

// The matrix and the local box are refreshed when their dirty flags are set, the world box on each
// call. The world box is copied as given and not derived from the matrix.
void ParticleSystemRenderer::UpdateTransformAndBounds()
{
    if (m_TransformDirty)
    {
        if (Transform* transform = GetTransformForRendering())
        {
            transform->GetLocalToWorldMatrixInto(m_RendererData.worldMatrix);
            m_RendererData.transformType = static_cast<uint32_t>(transform->GetWorldTransformType());
        }
        else
        {
            m_RendererData.worldMatrix.SetIdentity();
            m_RendererData.transformType = 0;
        }
    }
    if (m_BoundsDirty)
        UpdateLocalBounds();
    // Particles are already in world space.
    m_RendererData.worldAABB = m_WorldBounds;
}

void ParticleSystemRenderer::UpdateLocalBounds()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform =
        gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    if (transform == nullptr)
    {
        m_RendererData.localAABB = m_WorldBounds;
        return;
    }
    // The usual direction is reversed: the world box is known and the local one is derived through
    // the inverse matrix. Under a node scaled by 2, a world half-size of 1 becomes 0.5. With
    // rotation the result is the box around the turned corners, so it can be larger than the
    // particles need.
    TransformBoundsByCorners(m_WorldBounds, transform->GetWorldToLocalMatrix(), m_RendererData.localAABB);
}

void ParticleSystemRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    // A system that left the update while unseen catches up.
    if (ParticleSystem* system = GetParticleSystem())
        system->Uncull();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->TryCull();
}

// Packs the usable meshes, those with exactly one submesh, to the front of m_CachedMeshes.
// References A, none, B, none become A, B, null, null; triangle lists and user nodes follow the
// packed index, while m_Meshes keeps its gaps.
void ParticleSystemRenderer::RefreshMeshes()
{
    m_MaxMeshRadius = 0.0f;
    int accepted = 0;
    // Emptied first because the duplicate search below compares cached pointers. If the set went
    // from A, B to just B, a stale entry 1 would make B look listed; node 1 is then released at
    // the end and nothing would link B to this renderer.
    for (int j = 0; j < kMaxMeshes; ++j)
        m_CachedMeshes[j] = nullptr;
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        Mesh* mesh = m_Meshes[j].Dereference();
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
        {
            // accepted never exceeds j, so node j is not one already given to a mesh accepted in
            // this pass.
            m_MeshUserNodes[j].RemoveFromList();
            continue;
        }
        m_CachedMeshes[accepted] = mesh;
        // A strip is drawn from its triangle list.
        dynamic_array<uint16_t>& triangles = m_MeshTriangleLists[accepted];
        triangles.clear();
        const uint16_t* indices = mesh->GetSubMeshIndexData(0);
        if (mesh->GetSubMesh(0).topology == kSubMeshTriangleStrip && indices != nullptr)
        {
            const uint32_t count = mesh->GetSubMesh(0).indexCount;
            // Three indices per triangle: the strip 0 1 2 3 holds two triangles and needs 6
            // entries. For a mesh that is not a strip the list stays empty.
            triangles.resize_uninitialized(3 * static_cast<size_t>(CountTrianglesInStrip(indices, count)));
            StripToTriangles(indices, count, triangles.data());
        }
        bool listed = false;
        for (int n = 0; n < kMaxMeshes; ++n)
        {
            // A mesh used in two slots needs one link, since OnMeshDeleted clears each slot that
            // holds it.
            if (m_MeshUserNodes[n].IsInList() && n != accepted && m_CachedMeshes[n] == mesh)
                listed = true;
        }
        if (!listed)
        {
            m_MeshUserNodes[accepted].RemoveFromList();
            mesh->AddObjectUser(m_MeshUserNodes[accepted]);
        }
        // The length of the half-size is the distance from the box center to a corner: extents 1,
        // 2, 2 give 3.
        m_MaxMeshRadius = std::max(m_MaxMeshRadius, Magnitude(mesh->GetLocalAABB().m_Extent));
        ++accepted;
    }
    for (int j = accepted; j < kMaxMeshes; ++j)
    {
        m_MeshUserNodes[j].RemoveFromList();
        m_MeshTriangleLists[j].clear();
    }
    RefreshSystemLink();
}

// Leaves a null gap in place of the mesh. Nothing is repacked and the radius keeps its value until
// the next RefreshMeshes, so users of m_CachedMeshes have to expect null between entries.
void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    for (int i = 0; i < kMaxMeshes; ++i)
    {
        if (m_CachedMeshes[i] == mesh)
        {
            m_CachedMeshes[i] = nullptr;
            m_MeshUserNodes[i].RemoveFromList();
        }
    }
}

// ---------------------------------------------------------------------------
// Render nodes

int ParticleSystemRenderer::FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request)
{
    const int index = BaseRenderer::FillRenderNode(nodes, request);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    void* memory = AllocateRenderNodeMemory(*request.allocator, sizeof(ParticleNodeData));
    if (memory == nullptr)
    {
        // The base class has already taken the node, so it is given back when its data block
        // cannot be allocated.
        ReleaseRenderNode(nodes, index);
        return -1;
    }
    ParticleNodeData* data = new (memory) ParticleNodeData();
    if (Camera* camera = GetCurrentCamera())
        data->cameraToWorld = camera->GetCameraToWorldMatrix();
    else
        data->cameraToWorld.SetIdentity();
    // Copied into the node, so later changes to m_Geometry do not alter the offsets and counts it
    // draws with.
    data->chunk = m_Geometry.chunk;
    data->vertexByteOffset = m_Geometry.vertexByteOffset;
    data->indexByteOffset = m_Geometry.indexByteOffset;
    data->particleCount = m_Geometry.particleCount;
    data->drawMatrix = m_Geometry.drawMatrix;
    data->meshBatches = m_Geometry.meshBatches;
    data->cachedViewMatrix = m_Geometry.cachedViewMatrix;
    data->cachedClipMatrix = m_Geometry.cachedClipMatrix;
    data->cachedCameraKey = m_Geometry.cachedCameraKey;
    data->renderMode = m_Settings.renderMode;
    node.customData = data;
    node.sortingFudge = m_Settings.sortingFudge;
    node.drawCallback = &DrawParticleNode;
    node.batchDrawCallback = &DrawParticleNodes;
    node.nodeFlags = kRenderNodeBatchable;
    return index;
}

// One Mesh node: its model matrix, its constants, one range per batch.
static void DrawMeshParticleNode(GfxDevice& device, DynamicVBO& vbo, const RenderNode& node, const ParticleNodeData& data,
                                 const ShaderChannelBindings& bindings)
{
    const ParticleMeshBatchTable& table = data.meshBatches;
    if (table.meshCount == 0 || table.batchCount == 0 || table.vertexFormat == nullptr || table.vertexStride == 0)
        return;
    VertexDeclaration* declaration = table.vertexFormat->GetVertexDeclaration(bindings.channelMask);
    if (declaration == nullptr)
        return;
    device.SetModelMatrix(data.drawMatrix);
    if (ShaderPropertySheet* properties = node.rendererData.customProperties)
        device.UploadProgramConstantsFromBlock(*properties);
    // The table's batchCount has to stay within kParticleMeshMaxBatches, the size of this array.
    DynamicVBODrawRange ranges[kParticleMeshMaxBatches];
    int rangeCount = 0;
    int32_t vertexStart = 0, indexStart = 0;
    // The table stores running ends, so a batch's size is its end minus the previous end. With
    // vertex ends 100 and 250, the second batch has 150 vertices and starts 100 strides after
    // vertexByteOffset. Index offsets count 2 bytes per index.
    for (int b = 0; b < table.batchCount; ++b)
    {
        const int32_t vertices = table.batchEndVertex[b] - vertexStart;
        const int32_t indices = table.batchEndIndex[b] - indexStart;
        if (vertices > 0 && indices > 0)
            ranges[rangeCount++] = DynamicVBODrawRange{
                table.vertexStride, data.vertexByteOffset + static_cast<uint32_t>(vertexStart) * table.vertexStride,
                static_cast<uint32_t>(vertices), data.indexByteOffset + 2u * static_cast<uint32_t>(indexStart),
                static_cast<uint32_t>(indices)};
        // Moved on for skipped batches too, because the next size is measured from here.
        vertexStart = table.batchEndVertex[b];
        indexStart = table.batchEndIndex[b];
    }
    if (rangeCount > 0)
        vbo.DrawChunk(data.chunk, bindings, static_cast<uint32_t>(table.channelMask), declaration, ranges, rangeCount);
}

void DrawParticleNode(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings, int)
{
    // Wraps the single node as a run of one, so both callbacks share the same drawing code.
    const BatchRunEntry entry{static_cast<uint32_t>(nodeIndex), 0};
    DrawParticleNodes(nodes, BatchRunRecord{&entry, 1, false}, bindings);
}

void DrawParticleNodes(const RenderNode* nodes, const BatchRunRecord& run, const ShaderChannelBindings& bindings)
{
    if (!HasGfxDevice() || run.count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetOrCreateDynamicVBO();
    if (vbo == nullptr)
        return;
    // Mesh nodes: each on its own. Billboards: world-space vertices, one
    // draw per run of nodes in the same chunk.
    bool matrixSet = false;
    VertexDeclaration* declaration = nullptr;
    DynamicVBODrawRange stackRanges[DynamicVBO::kStackDrawRanges];
    dynamic_array<DynamicVBODrawRange> heapRanges(kMemTempAlloc);
    DynamicVBODrawRange* ranges = stackRanges;
    int capacity = DynamicVBO::kStackDrawRanges;
    int rangeCount = 0;
    const DynamicVBOChunkHandle* openChunk = nullptr;
    // Draws the ranges gathered so far from the open chunk, then forgets both. It has to run
    // before the chunk or the model matrix changes, because queued ranges are not drawn until this
    // point.
    auto flush = [&]() {
        if (rangeCount > 0 && openChunk != nullptr)
        {
            if (declaration == nullptr)
                declaration = ParticleVertexDeclaration(bindings.channelMask);
            vbo->DrawChunk(*openChunk, bindings, kParticleVertexChannelMask, declaration, ranges, rangeCount);
        }
        rangeCount = 0;
        openChunk = nullptr;
    };
    auto push = [&](const DynamicVBODrawRange& range) {
        if (rangeCount == capacity)
        {
            capacity *= 2;
            // The first growth copies the full stack array; later ones rely on the resize keeping
            // its elements. The pointer is taken again each time because the storage may have
            // moved.
            heapRanges.resize_uninitialized(static_cast<size_t>(capacity));
            if (ranges == stackRanges)
                std::memcpy(heapRanges.data(), stackRanges, sizeof(stackRanges));
            ranges = heapRanges.data();
        }
        ranges[rangeCount++] = range;
    };
    for (int e = 0; e < run.count; ++e)
    {
        const RenderNode& node = nodes[run.entries[e].nodeIndex];
        const ParticleNodeData* data = NodeParticleData(node);
        // Nodes with nothing to draw, or whose chunk is no longer valid, are passed over without
        // closing the open run.
        if (data == nullptr || data->particleCount == 0 || data->chunk.vertexData == nullptr ||
            !vbo->IsChunkValid(data->chunk))
            continue;
        if (data->renderMode == kParticleRenderMesh)
        {
            // Billboards queued earlier are drawn first, both to keep the node order and because
            // they need the identity matrix that the mesh draw replaces. Clearing matrixSet
            // afterwards brings the identity back for the next billboard.
            flush();
            DrawMeshParticleNode(device, *vbo, node, *data, bindings);
            matrixSet = false;
            continue;
        }
        // One DrawChunk call covers a single chunk, so a new chunkId ends the run.
        if (openChunk != nullptr && openChunk->chunkId != data->chunk.chunkId)
            flush();
        if (!matrixSet)
        {
            Matrix4x4f identity;
            identity.SetIdentity();
            device.SetModelMatrix(identity);
            matrixSet = true;
        }
        if (ShaderPropertySheet* properties = node.rendererData.customProperties)
            device.UploadProgramConstantsFromBlock(*properties);
        openChunk = &data->chunk;
        uint32_t remaining = data->particleCount;
        uint32_t byte = data->vertexByteOffset;
        while (remaining > 0)
        {
            // A node with more quads than one range may hold is split, and its vertex offset moves
            // on by the bytes used. A particle is 4 vertices and 6 indices, so 10 particles make
            // 40 and 60. The index offset stays 0 in each range; the vertex offset alone selects
            // the quads.
            const uint32_t quads = std::min<uint32_t>(remaining, kParticleMaxQuadsPerRange);
            push(DynamicVBODrawRange{kParticleVertexStride, byte, 4 * quads, 0, 6 * quads});
            byte += quads * kParticleQuadBytes;
            remaining -= quads;
        }
    }
    // Draws the last run, which no later node has closed.
    flush();
}

// ---------------------------------------------------------------------------
// The system's side

void SetParticleRendererWorldBounds(GameObject& gameObject, const AABB& bounds)
{
    // A game object without a renderer is allowed; the bounds are then dropped.
    if (Component* component = gameObject.GetComponentExactClass(CLASS_ParticleSystemRenderer))
        static_cast<ParticleSystemRenderer*>(component)->SetWorldBounds(bounds);
}

void RefreshParticleRendererOf(GameObject& gameObject)
{
    if (Component* component = gameObject.GetComponentExactClass(CLASS_ParticleSystemRenderer))
        static_cast<ParticleSystemRenderer*>(component)->RefreshSystemLink();
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    // The strings are the stored names, so renaming one cuts the link to data already saved. The
    // mesh radius and cached meshes are not stored; AwakeFromLoad rebuilds them from the four
    // references.
    Super::Transfer(transfer);
    transfer.Transfer(m_Settings.renderMode, "m_RenderMode");
    transfer.Transfer(m_Settings.sortMode, "m_SortMode");
    transfer.Transfer(m_Settings.minParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_Settings.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_Settings.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_Settings.velocityScale, "m_VelocityScale");
    transfer.Transfer(m_Settings.lengthScale, "m_LengthScale");
    transfer.Transfer(m_Settings.sortingFudge, "m_SortingFudge");
    transfer.Transfer(m_Settings.normalDirection, "m_NormalDirection");
    transfer.Transfer(m_Settings.renderAlignment, "m_RenderAlignment");
    transfer.Transfer(m_Settings.pivot, "m_Pivot", kPivotMetaFlags);
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)
}  // namespace Quarn
