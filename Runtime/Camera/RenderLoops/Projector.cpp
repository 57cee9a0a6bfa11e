/*
 * Turns a projector into a render node that draws other nodes' geometry again with the projector's
 * material. The component keeps its settings in range and its entry in the camera manager's set up
 * to date. During extraction AddProjectorNode resolves the component, and AddProjectorNodeFor
 * computes the matrices, collects the nodes the frustum touches and stores it all in a
 * page-allocated record that the node's customData points to. DrawProjectorNode later reads that
 * record, so the node array must keep its order between the two steps. The node's cleanup callback
 * gives back the one reference the record holds.
 */
#include "Runtime/Camera/RenderLoops/Projector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/RenderNodeDrawUtilities.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
const uint32_t kProjectorQueueWithoutMaterial = 2001;

// The node's record in the queue's pages; the node's customData points to it.
struct ProjectorDrawRecord
{
    // Stays the first member: GetProjectorNodeIndices casts customData to this type and reads
    // header.draw before it knows whose record it is.
    RenderNodeCustomDraw header;
    // The record owns one reference, taken in AddProjectorNodeFor and given back in
    // ReleaseProjectorNode.
    SharedMaterialData* sharedData;
    ProjectorMatrices matrices;
    // A plain pointer without a reference of its own, so the material has to stay alive until the
    // node has been drawn.
    Material* material;
    int32_t subShaderIndex;
    int32_t passCount;
    uint32_t count;
    // Positions in the node array the record was built from, in a page block of their own.
    uint32_t* indices;
};

// Gives back the reference but frees no memory, since the record and its indices lie in the
// allocator's pages. Clearing the pointer makes a second call do nothing.
void ReleaseProjectorNode(RenderNode* nodes, int nodeIndex)
{
    RenderNode& node = nodes[nodeIndex];
    ProjectorDrawRecord* record = static_cast<ProjectorDrawRecord*>(node.customData);
    if (record != nullptr && record->sharedData != nullptr)
    {
        record->sharedData->Release(kMemMaterial);
        record->sharedData = nullptr;
    }
}

// A box is outside a plane when d + n.c + |n|.e < 0.
bool BoxOutsideAnyPlane(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& n = planes[i].normal;
        const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y +
                            std::fabs(n.z) * box.m_Extent.z;
        if (planes[i].distance + Dot(n, box.m_Center) + reach < 0.0f)
            return true;
    }
    return false;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity with its first row (0, 0, 1, 0): x takes z.
Matrix4x4f ZToX()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

void* AllocateFromPages(PageAllocator& allocator, size_t bytes)
{
    // The allocator starts a page of the request's size (at least 32 KB)
    // when the current one is short.
    return allocator.Allocate(std::max<size_t>(bytes, 8), 16);
}

uint32_t RenderQueueOf(Material* material)
{
    if (material == nullptr)
        return kProjectorQueueWithoutMaterial;
    // A negative custom queue means that none is set, and the shader's queue applies.
    if (material->GetCustomRenderQueue() >= 0)
        return static_cast<uint32_t>(material->GetCustomRenderQueue());
    Shader* shader = material->GetShader();
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? static_cast<uint32_t>(runtime->renderQueue) : kProjectorQueueWithoutMaterial;
}
}  // namespace

// ---------------------------------------------------------------------------
// Matrices

void CalculateProjectorMatrices(const ProjectorSettings& s, const Matrix4x4f& W, ProjectorMatrices& out)
{
    Matrix4x4f P;
    if (s.orthographic)
        P.SetOrtho(-s.aspectRatio * s.orthographicSize, s.aspectRatio * s.orthographicSize, -s.orthographicSize,
                   s.orthographicSize, s.nearClip, s.farClip);
    else
        P.SetPerspective(s.fieldOfView, s.aspectRatio, s.nearClip, s.farClip);
    // The projector looks along its local +z while the projection expects the view along -z, so z
    // is flipped before P.
    const Matrix4x4f F = Scale(1.0f, 1.0f, -1.0f);
    const Matrix4x4f R = ZToX();
    // Read from right to left. The frustum's edges come out of P at x / w = -1 and 1; halving x
    // and y beforehand makes that -0.5 and 0.5. The translation comes before the divide, so it
    // adds 0.5 * w, which gives 0 and 1 after it. Halving ahead of P works because the frustum is
    // symmetric in x and y.
    out.projector = Translate(0.5f, 0.5f, 0.0f) * P * F * Scale(0.5f, 0.5f, 1.0f) * W;
    // x becomes local z / far: with a far plane of 100, a point 25 units along the axis gets 0.25.
    const float overFar = 1.0f / s.farClip;
    out.distance = R * Scale(overFar, overFar, overFar) * W;
    // x becomes (z - near) / (far - near), the translation being applied before the scale. With
    // near 10 and far 110, a point at 60 gives 50 / 100 = 0.5. The far plane must differ from the
    // near one, which SetSettings sees to for a component.
    const float overRange = 1.0f / (s.farClip - s.nearClip);
    out.clip = R * Scale(overRange, overRange, overRange) * Translate(-s.nearClip, -s.nearClip, -s.nearClip) * W;
    // Takes world space straight to clip space, without the shift to 0..1, because
    // CollectProjectorNodes extracts its culling planes from it.
    out.viewProjection = P * F * W;
}

// ---------------------------------------------------------------------------
// The component

Projector::Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Projector::~Projector()
{
    // Covers a projector destroyed while still registered; RemoveFromManager clears the flag, so a
    // normal removal is not repeated.
    if (m_InManager)
    {
        if (CameraManager* manager = GetCameraManagerPtr())
            manager->RemoveProjector(GetInstanceID());
    }
}

void Projector::Reset()
{
    Super::Reset();
    m_Settings = ProjectorSettings();
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    // Runs the stored values through the same limits. The argument is then m_Settings itself, so
    // SetSettings must not count on settings keeping the unchecked values once it starts to
    // correct them.
    SetSettings(m_Settings);
}

void Projector::SetSettings(const ProjectorSettings& settings)
{
    m_Settings = settings;
    ProjectorSettings& s = m_Settings;
    // Written as !(x > 0) and not x <= 0 so that NaN is caught as well; infinity needs the second
    // test.
    if (!(s.nearClip > 0.0f) || !std::isfinite(s.nearClip))
        s.nearClip = 0.01f;
    // Follows the near plane because it compares with the corrected value: near 5 and far 2 give a
    // far plane of 5.01.
    if (!(s.farClip > s.nearClip) || !std::isfinite(s.farClip))
        s.farClip = s.nearClip + 0.01f;
    if (!(s.aspectRatio > 0.0f) || !std::isfinite(s.aspectRatio))
        s.aspectRatio = 1.0f;
    if (!(s.orthographicSize > 0.0f) || !std::isfinite(s.orthographicSize))
        s.orthographicSize = 0.01f;
    // NaN would pass through the clamp, so it is replaced by 60 first; 0 becomes 0.01 and 200
    // becomes 179.
    s.fieldOfView = std::isfinite(s.fieldOfView) ? std::clamp(s.fieldOfView, 0.01f, 179.0f) : 60.0f;
    // The material may have changed, and with it the queue, so a registered projector is entered
    // again with the current one.
    if (m_InManager)
    {
        if (CameraManager* manager = GetCameraManagerPtr())
            manager->AddProjector(GetInstanceID(), GetRenderQueue());
    }
}

uint32_t Projector::GetRenderQueue() const
{
    return RenderQueueOf(PPtr<Material>::FromInstanceID(m_Settings.material).Dereference());
}

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ProjectorSettings& s = m_Settings;
    // The order of the transfers and their names are the stored format, so changing either affects
    // existing data. The second Align follows the one-byte bool, to put the next float on an
    // aligned offset.
    transfer.Align();
    transfer.Transfer(s.nearClip, "m_NearClipPlane");
    transfer.Transfer(s.farClip, "m_FarClipPlane");
    transfer.Transfer(s.fieldOfView, "m_FieldOfView");
    transfer.Transfer(s.aspectRatio, "m_AspectRatio");
    transfer.Transfer(s.orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(s.orthographicSize, "m_OrthographicSize");
    // The settings hold a bare instance ID and a bare mask, so both go through temporaries of the
    // serialized types. The temporaries are copied back on reading. Values read here stay
    // unchecked until CheckConsistency runs.
    PPtr<Material> material = PPtr<Material>::FromInstanceID(s.material);
    transfer.Transfer(material, "m_Material");
    BitField ignore(s.ignoreLayers);
    transfer.Transfer(ignore, "m_IgnoreLayers");
    if constexpr (TransferFunction::IsReading())
    {
        s.material = material.GetInstanceID();
        s.ignoreLayers = ignore.m_Bits;
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Projector)

void Projector::AddToManager()
{
    CameraManager* manager = GetCameraManagerPtr();
    if (manager == nullptr)
        return;
    manager->AddProjector(GetInstanceID(), GetRenderQueue());
    // Set after the registration, so that without a manager the flag stays false and neither
    // SetSettings nor the destructor tries to update an entry.
    m_InManager = true;
}

void Projector::RemoveFromManager()
{
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->RemoveProjector(GetInstanceID());
    m_InManager = false;
}

void Projector::RegisterClass()
{
    RegisterObjectClass<Projector>(false);
}

// ---------------------------------------------------------------------------
// Render nodes

void CollectProjectorNodes(const ProjectorMatrices& matrices, uint32_t ignoreLayers, const RenderNode* nodes,
                           uint32_t count, dynamic_array<uint32_t>& out)
{
    out.clear();
    // viewProjection starts from world space, so the planes are in world space too and can be
    // tested against worldAABB directly.
    Plane planes[kPlaneFrustumCount];
    ExtractFrustumPlanes(matrices.viewProjection, planes);
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[i];
        // The mask holds one bit per layer: layer 8 is skipped when bit 256 is set. Masking with
        // 31 keeps the shift within the 32 bits.
        if ((ignoreLayers & (1u << (node.layer & 31))) != 0)
            continue;
        if (BoxOutsideAnyPlane(node.rendererData.worldAABB, planes, kPlaneFrustumCount))
            continue;
        out.push_back(i);
    }
}

int AddProjectorNodeFor(const ProjectorSettings& settings, const Matrix4x4f& worldToLocal, uint32_t projectorLayer,
                        uint32_t cullingMask, uint32_t layerValue, uint32_t nodeIndex, RenderNode* nodes,
                        PageAllocator& allocator)
{
    Material* material = PPtr<Material>::FromInstanceID(settings.material).Dereference();
    if (material == nullptr)
        return 0;
    if ((cullingMask & (1u << (projectorLayer & 31))) == 0)
        return 0;
    ProjectorMatrices matrices;
    CalculateProjectorMatrices(settings, worldToLocal, matrices);
    dynamic_array<uint32_t> touched(kMemTempAlloc);
    // Looks at the nodes ahead of the projector's own slot, which is not filled in yet. The result
    // is in ascending order, and so is the later drawing.
    CollectProjectorNodes(matrices, settings.ignoreLayers, nodes, nodeIndex, touched);
    if (touched.empty())
        return 0;

    // Rounds the size up to a multiple of 8 bytes: three indices take 12 bytes and get 16. The
    // copy is needed because touched ends with this function while the node is drawn later.
    uint32_t* indices = static_cast<uint32_t*>(AllocateFromPages(allocator, (touched.size() * 4 + 7) & ~size_t(7)));
    ProjectorDrawRecord* record =
        static_cast<ProjectorDrawRecord*>(AllocateFromPages(allocator, sizeof(ProjectorDrawRecord)));
    // Tested before RetainSharedData, so that a failed allocation leaves no reference to give back
    // and the node slot untouched.
    if (indices == nullptr || record == nullptr)
        return 0;
    std::memcpy(indices, touched.data(), touched.size() * sizeof(uint32_t));
    Shader* shader = material->GetShader();
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    new (record) ProjectorDrawRecord();
    record->header.draw = &DrawProjectorNode;
    record->sharedData = material->RetainSharedData();
    record->matrices = matrices;
    record->material = material;
    record->subShaderIndex = 0;
    // Without a runtime shader or subshader the count is 0: the node is still added, but draws
    // nothing.
    record->passCount = runtime != nullptr && !runtime->subShaders.empty() ? runtime->subShaders[0]->GetPassCount() : 0;
    record->count = static_cast<uint32_t>(touched.size());
    record->indices = indices;

    RenderNode& node = nodes[nodeIndex];
    // Clears whatever the slot held, including drawCallback and materials, and so has to come
    // before the fields are set.
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    node.producerKind = 1;
    // For a projector node this field carries the render queue, not a game object layer;
    // DrawProjectorNodesInQueues reads it back as such.
    node.layer = layerValue;
    node.customData = record;
    node.cleanupCallback = &ReleaseProjectorNode;
    return 1;
}

int AddProjectorNode(uint32_t layerValue, uint32_t nodeIndex, InstanceID projectorID, RenderNodeQueue& queue,
                     PageAllocator& allocator)
{
    // The cast gives null for an ID that resolves to another type of object, and the node is then
    // skipped.
    Projector* projector = dynamic_cast<Projector*>(Object::IDToPointer(projectorID));
    Camera* camera = GetCurrentCamera();
    if (projector == nullptr || camera == nullptr)
        return 0;
    GameObject* go = projector->GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return 0;
    return AddProjectorNodeFor(projector->GetSettings(), transform->GetWorldToLocalMatrixNoScale(), go->GetLayer(),
                               camera->GetCullingMask(), layerValue, nodeIndex, queue.GetNodes(), allocator);
}

const uint32_t* GetProjectorNodeIndices(const RenderNode& node, uint32_t& outCount)
{
    outCount = 0;
    if (node.producerKind != 1 || node.customData == nullptr)
        return nullptr;
    const ProjectorDrawRecord* record = static_cast<const ProjectorDrawRecord*>(node.customData);
    // producerKind 1 alone does not prove a projector node, so the draw function serves as the
    // record's type mark.
    if (record->header.draw != &DrawProjectorNode)
        return nullptr;
    outCount = record->count;
    return record->indices;
}

const ProjectorMatrices* GetProjectorNodeMatrices(const RenderNode& node)
{
    uint32_t count = 0;
    // A null list can stand for "not a projector node" because AddProjectorNodeFor adds no node
    // with an empty list.
    if (GetProjectorNodeIndices(node, count) == nullptr)
        return nullptr;
    return &static_cast<const ProjectorDrawRecord*>(node.customData)->matrices;
}

uint32_t DrawProjectorNodesInQueues(const RenderNode* nodes, uint32_t nodeCount, uint32_t projectorNodeCount,
                                    int32_t startQueue, int32_t queueLimit, ShaderPassContext& context)
{
    if (nodes == nullptr)
        return 0;
    uint32_t drawn = 0;
    for (uint32_t p = 0; p < projectorNodeCount; ++p)
    {
        const uint32_t index = nodeCount + p;
        const int32_t queue = static_cast<int32_t>(nodes[index].layer);
        // The range is half open: with 0 and 2500, a node in queue 2001 is drawn and one in queue
        // 2500 is left for the next range.
        if (nodes[index].producerKind != 1 || queue < startQueue || queue >= queueLimit)
            continue;
        DrawCustomRenderNode(nodes, static_cast<int>(index), context);
        ++drawn;
    }
    return drawn;
}

void DrawProjectorNode(const RenderNode* nodes, int nodeIndex, ShaderPassContext& context)
{
    const ProjectorDrawRecord* record = static_cast<const ProjectorDrawRecord*>(nodes[nodeIndex].customData);
    if (record == nullptr || record->material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Saved because the loop sets a world matrix for every listed node; both matrices are put back
    // at the end for the draws that follow.
    const Matrix4x4f savedView = device.GetCameraViewMatrix();
    const Matrix4x4f savedModel = device.GetModelMatrix();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    for (uint32_t k = 0; k < record->count; ++k)
    {
        const RenderNode& node = nodes[record->indices[k]];
        const Matrix4x4f& M = node.rendererData.worldMatrix;
        // The stored matrices start from world space. Multiplying by the node's world matrix makes
        // them start from its object space, so they have to be set anew for each node before its
        // passes.
        builtins.SetMatrixParam(kShaderMatQuarnProjector, record->matrices.projector * M);
        builtins.SetMatrixParam(kShaderMatQuarnProjectorDistance, record->matrices.distance * M);
        builtins.SetMatrixParam(kShaderMatQuarnProjectorClip, record->matrices.clip * M);
        SetDeviceWorldMatrix(device, node, node.rendererData.transformType);
        // A node without a draw callback has no geometry to repeat; a projector node, zeroed when
        // it was added, is one such case.
        if (node.drawCallback == nullptr)
            continue;
        for (int32_t pass = 0; pass < record->passCount; ++pass)
        {
            const ShaderChannelBindings* bindings = record->material->ActivatePass(pass, context, record->subShaderIndex);
            if (bindings == nullptr)
                continue;
            // Sub-meshes are drawn once per pass: two nodes of three materials under a two-pass
            // projector make 2 * 2 * 3 = 12 draws.
            for (int32_t m = 0; m < node.materialCount; ++m)
            {
                const SharedMaterialData* own = node.materials != nullptr ? node.materials[m].sharedData : nullptr;
                const Tintwork::RuntimeShader* runtime =
                    own != nullptr && own->shader != nullptr ? own->shader->GetRuntimeShader() : nullptr;
                // The node's own shader decides this, not the projector's. A slot without a shader
                // counts as accepting projectors.
                if (runtime != nullptr && runtime->ignoreProjector)
                    continue;
                // Without a subset table the material slot number is the sub-mesh number.
                const int subset = node.subsetIndices != nullptr ? node.subsetIndices[m] : m;
                node.drawCallback(nodes, static_cast<int>(record->indices[k]), *bindings, subset);
            }
        }
    }
    device.SetCameraViewMatrix(savedView);
    device.SetModelMatrix(savedModel);
}

// ---------------------------------------------------------------------------
// Installation

void InstallProjectors()
{
    SetAddProjectorNodeFunc(&AddProjectorNode);
}

void UninstallProjectors()
{
    // Setting null is the way to learn which function was installed. If it was another one, it is
    // put back, so uninstalling removes nothing but this file's own step.
    AddProjectorNodeFunc previous = SetAddProjectorNodeFunc(nullptr);
    if (previous != &AddProjectorNode)
        SetAddProjectorNodeFunc(previous);
}
