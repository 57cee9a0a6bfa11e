/*
 * Computes skinned vertices for registered renderers and hands the result to the draw.
 * UpdateSkinnedMeshes walks a shared registry: mode 0 takes renderers with a cloth, mode 1 the
 * others. For each renderer PrepareSkin builds one SkinJobData record with bone matrices, blend
 * weights and source vertices. SubmitSkinning then either runs the device's skinning or queues an
 * async command whose job writes into the mapped vertex buffer. FillRenderNode waits for that
 * command before it emits a draw. Bones come from the renderer's own list of transforms or, if
 * that list is empty, from the skeleton of an animator found on the object or above it.
 */
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/TransformKernels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SkinJob.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Player/Services/AnimationModuleInterface.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Serialize/TransferFunctions.h"

const char* const kBoneInfluencesDoNotMatchBonesMessage = "Bone influences do not match bones.";
const char* const kBonesDoNotMatchBindposeMessage = "Bones do not match bindpose.";

namespace Quarn
{
namespace
{
// PrepareSkin counts a channel as active only when its weight is strictly above this, so a tiny
// rest weight doesn't by itself cause blend-shape work or rule out the device's skinning.
const float kActiveBlendWeight = 0.0001f;
// Command entries kept on the stack; more come from the temporary allocator.
const int kStackCommandEntries = 24;

// The list is built on the first call. It holds plain pointers and owns nothing, so a renderer
// must take itself out before it dies; the destructor and WillUnregister both do.
dynamic_array<SkinnedMeshRenderer*>& Registry()
{
    static dynamic_array<SkinnedMeshRenderer*> renderers(kMemRenderer);
    return renderers;
}

// The stream-0 layout the kernels read: float positions, and float normals
// and tangents when present, all in stream 0.
struct SkinLayout
{
    // All offsets and the stride are in bytes. An offset of 0 belongs to an absent channel or to
    // the positions, so test hasNormals and hasTangents, not the offset.
    int32_t stride = 0;
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

bool IsFloatChannel(const ChannelInfo& channel, uint8_t dimension)
{
    return channel.stream == 0 && GetChannelFormat(channel) == VertexChannelFormat::Float &&
           channel.dimension == dimension;
}

// Fills out only when it returns true. Positions must be three floats at offset 0 of stream 0.
// Normals and tangents may be missing, but if present they must be three and four floats in stream
// 0. Any other format makes PrepareSkin give up on the mesh.
bool GetSkinLayout(const VertexData& data, SkinLayout& out)
{
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    if (!position.IsValid() || !IsFloatChannel(position, 3) || position.offset != 0)
        return false;
    const ChannelInfo& normal = data.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = data.GetChannel(kShaderChannelTangent);
    if (normal.IsValid() && !IsFloatChannel(normal, 3))
        return false;
    if (tangent.IsValid() && !IsFloatChannel(tangent, 4))
        return false;
    out.stride = data.GetStream(0).stride;
    out.hasNormals = normal.IsValid();
    out.hasTangents = tangent.IsValid();
    out.normalOffset = out.hasNormals ? normal.offset : 0;
    out.tangentOffset = out.hasTangents ? tangent.offset : 0;
    return out.stride > 0;
}

// Positions, then normals, then tangents, nothing else: what the device's
// skinning reads and writes.
bool IsPackedForDevice(const SkinLayout& layout)
{
    // The running stride is the offset the next channel must have. Positions take 12 bytes, so
    // normals must start at 12 and tangents at 24, and the stride must be 40 with all three.
    // Without normals the tangents must start at 12 and the stride be 28. Padding or an extra
    // channel in stream 0 makes the final comparison fail.
    int32_t stride = 12;
    if (layout.hasNormals)
    {
        if (layout.normalOffset != stride)
            return false;
        stride += 12;
    }
    if (layout.hasTangents)
    {
        if (layout.tangentOffset != stride)
            return false;
        stride += 16;
    }
    return layout.stride == stride;
}

// Every blend-shape vertex index below the vertex count, every frame run
// inside the mesh's frames and deltas.
bool BlendShapesFitMesh(const BlendShapeData& shapes, uint32_t vertexCount)
{
    for (const MeshBlendShapeChannel& channel : shapes.channels)
    {
        // Negative values are ruled out first, so the casts to size_t can't turn them into huge
        // numbers, and the sums are made in size_t so that they don't overflow a signed int. The
        // run must fit both the frames and their full weights, as the two arrays are indexed
        // alike.
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            static_cast<size_t>(channel.frameIndex) + static_cast<size_t>(channel.frameCount) > shapes.shapes.size() ||
            static_cast<size_t>(channel.frameIndex) + static_cast<size_t>(channel.frameCount) > shapes.fullWeights.size())
            return false;
    }
    for (const MeshBlendShape& shape : shapes.shapes)
    {
        if (static_cast<size_t>(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
            return false;
        for (uint32_t k = 0; k < shape.vertexCount; ++k)
        {
            if (shapes.vertices[shape.firstVertex + k].index >= vertexCount)
                return false;
        }
    }
    return true;
}

// The stored bounds: "AABB" of "m_Center" and "m_Extent", each a
// "Vector3f" of "x", "y", "z".
struct StoredSkinVector3
{
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->z, "z");
    }
    Vector3f* value;
};

struct StoredSkinBounds
{
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StoredSkinVector3 center{&box->m_Center};
        StoredSkinVector3 extent{&box->m_Extent};
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(extent, "m_Extent");
    }
    AABB* box;
};

void FinishRecordOnFailure(SkinJobData* record)
{
    SkinJobData::Release(record);
}

// The first animator on the object or its parents.
Object* FindAnimatorAbove(Transform* transform, Transform*& outAnimatorTransform)
{
    for (Transform* node = transform; node != nullptr; node = node->GetParent())
    {
        GameObject* go = node->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (Component* animator = go->QueryComponentByClass(CLASS_Animator))
        {
            outAnimatorTransform = node;
            return animator;
        }
    }
    outAnimatorTransform = nullptr;
    return nullptr;
}

// CRC-32 of the names from the animator's child down to the transform,
// joined by "/".
uint32_t HashPathBelow(Transform* animatorTransform, Transform* transform)
{
    dynamic_array<const char*> names(kMemTempAlloc);
    for (Transform* node = transform; node != nullptr && node != animatorTransform; node = node->GetParent())
    {
        GameObject* go = node->GetGameObjectPtr();
        names.push_back(go != nullptr ? go->GetName() : "");
    }
    uint32_t crc = CRC32Begin();
    for (size_t i = names.size(); i > 0; --i)
    {
        const char* name = names[i - 1];
        crc = CRC32Update(crc, name, std::strlen(name));
        if (i > 1)
            crc = CRC32Update(crc, "/", 1);
    }
    return CRC32End(crc);
}

// An animator skin-matrix job record (48 bytes, job-temporary, 16-byte
// aligned); the callback frees it and gives back the mesh data.
SkinningJobRecord* NewAnimatorSkinJob(Object* animator, const dynamic_array<uint16_t>& skeletonIndices,
                                      int32_t rootIndex, int32_t boneCount, SharedMeshData* meshData, int32_t raw,
                                      Matrix4x4f* output)
{
    // The record stores a raw pointer to the storage of skeletonIndices, not a copy. That array
    // must not be resized or freed until the job has run, which is why UnbindFromAnimator waits on
    // m_SkinFence before clearing it.
    void* memory = MallocLabeled(sizeof(SkinningJobRecord), 16, kMemTempJobAlloc);
    SkinningJobRecord* record = static_cast<SkinningJobRecord*>(memory);
    *record = SkinningJobRecord{animator, skeletonIndices.data(), rootIndex, boneCount, meshData, raw, output};
    return record;
}
}  // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererDefault, label, mode), m_Bones(label), m_Quality(0), m_BlendShapeWeights(label),
      m_SkinnedBuffer(nullptr), m_PoseBuffer(nullptr), m_GpuChannels(0), m_GpuStride(0), m_BufferMode(0), m_BufferSize(0), m_PendingCommand(0), m_Skinned(false),
      m_Registered(false), m_SkeletonIndices(label), m_RootSkeletonIndex(0), m_Animator(nullptr)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Unbinding comes first: it waits for a running pose job that reads m_SkeletonIndices and
    // takes the callback holding this pointer off the animator. After a WillUnregister the three
    // calls find nothing left to do, so running both is harmless.
    UnbindFromAnimator();
    Unregister();
    ReleaseSkinnedBuffer();
}

void SkinnedMeshRenderer::Register()
{
    // The flag keeps a renderer that is awakened more than once from being listed twice, which
    // would have it skinned twice in one update.
    if (m_Registered)
        return;
    Registry().push_back(this);
    m_Registered = true;
}

void SkinnedMeshRenderer::Unregister()
{
    if (!m_Registered)
        return;
    dynamic_array<SkinnedMeshRenderer*>& list = Registry();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
    m_Registered = false;
}

const dynamic_array<SkinnedMeshRenderer*>& SkinnedMeshRenderer::GetRegistered()
{
    // This is the live list, not a snapshot. Registering or unregistering a renderer while
    // iterating over it changes the array under the loop.
    return Registry();
}

void SkinnedMeshRenderer::ReleaseSkinnedBuffer()
{
    // A pending command still writes to the mapped vertex buffer, so it has to finish before the
    // reference to that buffer is dropped.
    FinishPendingSkinning();
    if (m_SkinnedBuffer != nullptr)
        m_SkinnedBuffer->Release(kMemGeometry);
    m_SkinnedBuffer = nullptr;
    if (m_PoseBuffer != nullptr && HasGfxDevice())
        GetGfxDevice().FreeSkinMatrixBuffer(m_PoseBuffer);
    m_PoseBuffer = nullptr;
    m_BufferMode = 0;
    m_BufferSize = 0;
    // With the flag down FillRenderNode skips the renderer, so nothing is drawn until a later
    // update has skinned into a new buffer.
    m_Skinned = false;
}

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Register();
    MarkBoundsDirty();
}

void SkinnedMeshRenderer::WillUnregister()
{
    UnbindFromAnimator();
    Unregister();
    ReleaseSkinnedBuffer();
    Renderer::WillUnregister();
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh.Dereference();
}

void SkinnedMeshRenderer::SetMesh(InstanceID mesh)
{
    // Another mesh names other bones.
    UnbindFromAnimator();
    m_Mesh.SetInstanceID(mesh);
    // The buffer still holds the old mesh's vertices, so the renderer isn't drawn until the next
    // skinning. The buffer itself is kept, and PrepareSkin sizes it again if the new mesh needs
    // another size.
    m_Skinned = false;
    MarkBoundsDirty();
}

// Falls back to the object's own transform when no root bone is set or it no longer resolves. The
// result can still be null, so each caller checks it.
Transform* SkinnedMeshRenderer::GetRootBoneTransform() const
{
    if (Transform* root = m_RootBone.Dereference())
        return root;
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransform()) : nullptr;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float weight)
{
    // A negative index is ignored. An index past the end grows the array with zeros: setting index
    // 3 on an empty array gives four weights, the first three 0. The index isn't checked against
    // the mesh here; PrepareSkin looks only at as many weights as the mesh has channels.
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized(static_cast<size_t>(index) + 1, 0.0f);
    m_BlendShapeWeights[static_cast<size_t>(index)] = weight;
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& box)
{
    m_AABB = box;
    MarkBoundsDirty();
}

void SkinnedMeshRenderer::UpdateLocalBounds()
{
    // The local box is the stored one and isn't derived from the mesh or the current pose. It
    // changes through SetLocalAABB, loading, or the cloth bounds in UploadClothVertices.
    m_RendererData.localAABB = m_AABB;
}

void SkinnedMeshRenderer::UpdateTransformAndBounds()
{
    if (m_TransformDirty)
    {
        if (Transform* root = GetRootBoneTransform())
        {
            // PrepareSkin brings vertices into the root's space with the inverse that also leaves
            // out scale, so the draw must use the matching matrix without scale. Scale in the
            // bones' own matrices is already in the vertices; taking it from the root here as well
            // would apply it twice.
            m_RendererData.worldMatrix = root->GetLocalToWorldMatrixNoScale();
            m_RendererData.transformType = static_cast<uint32_t>(root->GetWorldTransformType());
        }
        else
        {
            m_RendererData.worldMatrix.SetIdentity();
            m_RendererData.transformType = 0;
        }
    }
    if (m_BoundsDirty)
        UpdateLocalBounds();
    TransformBounds(m_RendererData.localAABB, m_RendererData.worldMatrix, m_RendererData.worldAABB);
}

// Writes count world matrices to out, from the bone list or from the bound animator. It returns
// true only with a usable pose, and out may be partly written or untouched on false. It runs
// synchronously, so the matrices are complete on return.
bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int32_t count) const
{
    if (count < 0)
        return false;
    if (m_Bones.empty())
    {
        // The bound animator's skeleton, at once.
        Mesh* mesh = GetMesh();
        SkinningPoseCallback callback = GetSkinningPoseCallback();
        if (mesh == nullptr || mesh->GetBindPoses().empty() || m_Animator == nullptr || callback == nullptr ||
            static_cast<size_t>(count) > m_SkeletonIndices.size())
            return false;
        if (count == 0)
            return false;
        // The pose is read on this thread, so both the renderer's own job and whatever the
        // animator's fence stands for must be done first.
        SyncFence(m_SkinFence);
        if (IAnimation* animation = GetIAnimation())
        {
            if (JobFence* poseFence = animation->GetPoseReaderFence(m_Animator))
                WaitForFence(*poseFence);
        }
        // The callback is called directly instead of being scheduled. No mesh data is passed, so
        // there is no reference for it to give back.
        callback(NewAnimatorSkinJob(m_Animator, m_SkeletonIndices, m_RootSkeletonIndex, count, nullptr, 1, out));
        // The skeleton's pose is in the animator's space.
        Component* animator = static_cast<Component*>(m_Animator);
        if (GameObject* go = animator->GetGameObjectPtr())
        {
            if (Transform* transform = static_cast<Transform*>(go->GetTransform()))
            {
                const Matrix4x4f toWorld = transform->GetLocalToWorldMatrix();
                for (int32_t i = 0; i < count; ++i)
                    out[i] = toWorld * out[i];
            }
        }
        return true;
    }
    if (static_cast<size_t>(count) > m_Bones.size())
        return false;
    // A missing bone gets the identity matrix so the other bones can still move the mesh. The call
    // fails only if not one bone resolves, or if count is 0, and then PrepareSkin drops the
    // renderer for this update.
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (Transform* bone = m_Bones[static_cast<size_t>(i)].Dereference())
        {
            bone->GetLocalToWorldMatrixInto(out[i]);
            any = true;
        }
        else
        {
            out[i].SetIdentity();
        }
    }
    return any;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& rootWorldToLocal, Matrix4x4f* out,
                                                int32_t count) const
{
    if (!GetBoneWorldMatrices(out, count))
        return false;
    Mesh* mesh = GetMesh();
    const bool bindPoses = mesh != nullptr && mesh->GetBindPoses().size() >= static_cast<size_t>(count);
    // The array out is both input and result: it holds the bones' world matrices on entry and the
    // finished skin matrices on return. The bind poses take part only when there is one for each
    // requested bone; otherwise the matrices just go from world space to the root's space.
    if (bindPoses)
        MultiplyMatrixArrayWithBase4x4(&rootWorldToLocal, out, mesh->GetBindPoses().data(), out,
                                       static_cast<size_t>(count));
    else
    {
        for (int32_t i = 0; i < count; ++i)
            MultiplyMatrices4x4(&rootWorldToLocal, &out[i], &out[i]);
    }
    return true;
}

void SkinnedMeshRenderer::UnbindFromAnimator()
{
    // A scheduled pose job reads m_SkeletonIndices and the animator, so it must be over before
    // either is let go. The callback is removed with the same function and user pointer it was
    // added with.
    SyncFence(m_SkinFence);
    if (m_Animator != nullptr)
        m_Animator->RemoveEventCallback(&SkinnedMeshRenderer::OnAnimatorEvent, this);
    m_Animator = nullptr;
    m_SkeletonIndices.clear_dealloc();
    m_RootSkeletonIndex = 0;
}

// Clearing the indices is enough to recover: with an empty bone list, the next PrepareSkin or
// PrepareSkinning sees no indices and calls BindToAnimator again.
void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object* sender, int32_t eventKind)
{
    (void)sender;
    // The animator drops its runtime data: the skeleton nodes mean nothing.
    if (eventKind == 3)
        static_cast<SkinnedMeshRenderer*>(userData)->UnbindFromAnimator();
}

// Looks up the animator's skeleton node for each bone name hash of the mesh. Since it unbinds
// first and sets m_Animator last, an early return at any step leaves the renderer cleanly unbound,
// with no indices and no callback. Callers tell success by m_SkeletonIndices not being empty.
void SkinnedMeshRenderer::BindToAnimator()
{
    // 1.
    UnbindFromAnimator();
    Mesh* mesh = GetMesh();
    if (mesh == nullptr || !mesh->HasSharedMeshData())
        return;
    // 2.
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    if (hashes.size() != mesh->GetBindPoses().size())
    {
        LogFormat(kLogModeError, mesh->GetInstanceID(), "%s", kBonesDoNotMatchBindposeMessage);
        return;
    }
    // 3.
    GameObject* go = GetGameObjectPtr();
    Transform* own = go != nullptr ? static_cast<Transform*>(go->GetTransform()) : nullptr;
    Transform* animatorTransform = nullptr;
    Object* animator = FindAnimatorAbove(own, animatorTransform);
    IAnimation* animation = GetIAnimation();
    if (animator == nullptr || animation == nullptr)
        return;
    SyncFence(m_SkinFence);
    // 4.
    int32_t rootIndex = 0;
    if (animatorTransform != own)
    {
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        if (rootHash == 0)
            rootHash = HashPathBelow(animatorTransform, own);
        if (rootHash == 0)
            return;
        uint16_t node = 0;
        if (!animation->ResolveSkeletonBones(animator, &rootHash, 1, &node))
            return;
        rootIndex = node;
    }
    // 5.
    m_SkeletonIndices.resize_uninitialized(hashes.size());
    if (!animation->ResolveSkeletonBones(animator, hashes.data(), static_cast<int32_t>(hashes.size()),
                                         m_SkeletonIndices.data()))
    {
        m_SkeletonIndices.clear_dealloc();
        return;
    }
    m_RootSkeletonIndex = rootIndex;
    // 6.
    m_Animator = animator;
    animator->AddEventCallback(&SkinnedMeshRenderer::OnAnimatorEvent, this);
}

// Starts a job that writes the skin matrices into record.boneMatrices and returns without waiting.
// On false nothing was scheduled and no mesh reference was taken, so the caller just releases the
// record. On true the matrices may be read only after record.dependencyFence is done.
bool SkinnedMeshRenderer::ScheduleAnimatorSkinJob(SkinJobData& record, Mesh& mesh)
{
    SkinningPoseCallback callback = GetSkinningPoseCallback();
    IAnimation* animation = GetIAnimation();
    if (callback == nullptr || animation == nullptr || m_Animator == nullptr ||
        m_SkeletonIndices.size() < static_cast<size_t>(record.boneCount))
        return false;
    // m_SkinFence can track one job, so the previous one must finish before the fence is
    // overwritten.
    SyncFence(m_SkinFence);
    SkinningJobRecord* job = NewAnimatorSkinJob(m_Animator, m_SkeletonIndices, m_RootSkeletonIndex, record.boneCount,
                                                mesh.AcquireSharedMeshData(), 0, record.boneMatrices);
    // After whatever reads the animator's pose now; this job becomes the
    // last reader.
    JobFence* poseFence = animation->GetPoseReaderFence(m_Animator);
    if (poseFence != nullptr)
    {
        // The job waits for the earlier reader, and its fence then replaces the animator's.
        // Whoever waits on that fence afterwards also waits for this job, and through it for the
        // readers before it.
        ScheduleJobDepends(m_SkinFence, callback, job, *poseFence);
        *poseFence = m_SkinFence;
    }
    else
    {
        ScheduleJob(m_SkinFence, callback, job);
    }
    record.dependencyFence = m_SkinFence;
    return true;
}

int32_t SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // A quality of 0 defers to the current quality settings, or to 4 without settings. The result
    // is 1, 2 or 4: a value such as 3 or 255 ends up as 4.
    int32_t perVertex = m_Quality;
    if (perVertex == 0)
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        perVertex = quality != nullptr ? quality->GetCurrent().blendWeights : 4;
    }
    return perVertex == 1 || perVertex == 2 ? perVertex : 4;
}

// Builds a record with finished matrices and weights but no source or destination, for a caller
// that skins by itself. The given matrix takes world space to the space wanted for the result. A
// non-null record belongs to the caller, who returns it through ReleaseSkinning.
SkinJobData* SkinnedMeshRenderer::PrepareSkinning(const Matrix4x4f& matrix)
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr || !mesh->HasSharedMeshData())
        return nullptr;
    const int32_t bones = static_cast<int32_t>(mesh->GetBindPoses().size());
    // The skin must have an entry for each vertex and name only existing bones, as a consumer of
    // the record would otherwise read past the weights or the matrices.
    if (bones <= 0 || mesh->GetSkin().size() < mesh->GetVertexCount() || !mesh->CheckBoneIndices(bones))
        return nullptr;
    if (m_Bones.empty() && m_SkeletonIndices.empty())
        BindToAnimator();
    const int32_t perVertex = GetBonesPerVertex();
    const void* weights = mesh->GetBoneWeights(perVertex);
    if (weights == nullptr)
        return nullptr;
    SkinJobData* record = SkinJobData::Allocate(bones, 0, 0);
    if (!CalculateSkinMatrices(matrix, record->boneMatrices, bones))
    {
        SkinJobData::Release(record);
        return nullptr;
    }
    record->boneCount = bones;
    record->bonesPerVertex = perVertex;
    record->boneWeights = weights;
    record->vertexCount = static_cast<int32_t>(mesh->GetVertexCount());
    // The weights live in the mesh's data, kept with the record.
    record->payload = mesh->AcquireSharedMeshData();
    return record;
}

void SkinnedMeshRenderer::ReleaseSkinning(SkinJobData* record)
{
    SkinJobData::Release(record);
}

// Needs m_PoseBuffer to exist already, which is why PrepareSkin creates that buffer just before
// asking. A cloth rules the device out because its vertices are needed in CPU memory.
bool SkinnedMeshRenderer::CanUseGPUSkinning() const
{
    const PlayerSettings* settings = TryGetPlayerSettings();
    return m_Cloth == nullptr && m_PoseBuffer != nullptr && settings != nullptr && settings->gpuSkinning &&
           GetGraphicsCapabilities().hasGPUSkinning;
}

// The result is never 0, the value m_BufferMode has while the buffer's storage isn't set up, so
// storing 0 there forces a new fill. It is never 3 either, the mode PrepareSkin uses for buffers
// the device skins into.
int SkinnedMeshRenderer::ChooseVertexBufferMode(const GfxDevice& device)
{
    switch (device.GetRenderer())
    {
        case kGfxRendererNone:
            return 2;
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore:
            return GetGraphicsCapabilities().supportsStreamingBuffers ? 2 : 1;
        default:
            return 1;
    }
}

SkinJobData* SkinnedMeshRenderer::PrepareSkin(uint32_t flags)
{
    // 1.
    Mesh* mesh = GetMesh();
    if (mesh == nullptr || !mesh->HasSharedMeshData() || mesh->GetSubMeshCount() == 0)
        return nullptr;
    int32_t bones = static_cast<int32_t>(mesh->GetBindPoses().size());
    // 2. Active blend shapes: the highest channel with a weight above the
    // threshold, and every channel below it.
    const BlendShapeData& shapes = mesh->GetBlendShapeData();
    // Scanning runs from the top down and stops at the first active weight. With weights 0, 50, 0
    // on three channels active becomes 2; with 50, 0, 30 it becomes 3 and the zero in the middle
    // goes along. Weights beyond the mesh's channels are ignored.
    const size_t scanned = std::min(shapes.channels.size(), m_BlendShapeWeights.size());
    int32_t active = 0;
    for (size_t i = scanned; i > 0; --i)
    {
        if (m_BlendShapeWeights[i - 1] > kActiveBlendWeight)
        {
            active = static_cast<int32_t>(i);
            break;
        }
    }
    const uint32_t vertexCount = mesh->GetVertexCount();
    if (active > 0 && !BlendShapesFitMesh(shapes, vertexCount))
    {
        LogFormat(kLogModeError, GetInstanceID(), "%s", kBoneInfluencesDoNotMatchBonesMessage);
        return nullptr;
    }
    // 3.
    if (bones > 0)
    {
        if (!mesh->CheckBoneIndices(bones))
        {
            LogFormat(kLogModeError, GetInstanceID(), "%s", kBoneInfluencesDoNotMatchBonesMessage);
            return nullptr;
        }
        // Bind poses without skin weights are treated as a mesh without bones, so its blend shapes
        // or cloth can still work. The same happens below when no animator can be bound.
        if (mesh->GetSkin().empty())
            bones = 0;
        else if (m_Bones.empty())
        {
            // Without a bone list the bones are an animator's skeleton.
            if (m_SkeletonIndices.empty())
                BindToAnimator();
            if (m_SkeletonIndices.empty())
                bones = 0;
        }
    }
    // A mesh that has blend channels goes on even with all weights at rest, since its vertices
    // must still reach the skinned buffer, which is the one FillRenderNode draws from.
    if (bones == 0 && active == 0 && mesh->GetBlendShapeData().channels.empty() && m_Cloth == nullptr)
        return nullptr;
    SkinLayout layout;
    const VertexData& vertices = mesh->GetVertexData();
    if (vertexCount == 0 || vertices.GetDataPtr() == nullptr || !GetSkinLayout(vertices, layout))
        return nullptr;

    // The device's skinning: only for bones without active blend shapes on
    // a packed layout, with the mesh's device buffers at hand.
    bool gpu = false;
    VertexBuffer* boneBuffer = nullptr;
    GfxBuffer* sourceBuffer = nullptr;
    // Device skinning replaces the CPU job entirely, so each condition must hold; if one fails,
    // gpu stays false and the CPU path takes over without an error. An active blend shape is
    // enough to switch to the CPU for this update.
    if (bones > 0 && (flags & kPrepareMayUseGpu) != 0 && active == 0 && IsPackedForDevice(layout) && HasGfxDevice())
    {
        const PlayerSettings* settings = TryGetPlayerSettings();
        if (m_PoseBuffer == nullptr && settings != nullptr && settings->gpuSkinning &&
            GetGraphicsCapabilities().hasGPUSkinning)
            m_PoseBuffer = GetGfxDevice().NewSkinMatrixBuffer();
        if (CanUseGPUSkinning())
        {
            // Pending mesh changes are uploaded before the two buffers are fetched, so the device
            // reads current vertices and weights.
            if (mesh->IsDirty())
                mesh->UploadToDevice();
            boneBuffer = mesh->GetBoneBuffer(GetBonesPerVertex());
            sourceBuffer = mesh->GetSharedMeshRenderingData().m_Streams[0].buffer;
            gpu = boneBuffer != nullptr && sourceBuffer != nullptr;
        }
    }
    // 4.
    // Without bones a cloth's record still has its one matrix (below).
    SkinJobData* record = SkinJobData::Allocate(bones, active, bones == 0 && m_Cloth != nullptr ? 1 : 0);
    record->skinOnDevice = gpu;
    record->boneCount = bones;
    record->blendChannelCount = active;
    record->vertexCount = static_cast<int32_t>(vertexCount);
    // 5.
    if (bones > 0)
    {
        const int32_t perVertex = GetBonesPerVertex();
        record->bonesPerVertex = perVertex;
        record->boneWeights = mesh->GetBoneWeights(perVertex);
        Transform* root = GetRootBoneTransform();
        const Matrix4x4f rootWorldToLocal =
            root != nullptr ? root->GetWorldToLocalMatrixNoScale() : Matrix4x4f().SetIdentity();
        bool matrices = false;
        if (record->boneWeights == nullptr)
            matrices = false;
        else if (!m_Bones.empty())
            matrices = CalculateSkinMatrices(rootWorldToLocal, record->boneMatrices, bones);
        else
            // The animator's job writes them; the skinning job waits for it.
            matrices = ScheduleAnimatorSkinJob(*record, *mesh);
        // The record holds no mesh reference yet at this point, as the payload is set further
        // down, so releasing it is all the cleanup needed.
        if (!matrices)
        {
            FinishRecordOnFailure(record);
            return nullptr;
        }
    }
    else if (m_Cloth != nullptr)
    {
        // The root's world rotation, with the signs of its scale and no
        // translation.
        Transform* root = GetRootBoneTransform();
        Matrix4x4f& m = record->boneMatrices[0];
        m.SetIdentity();
        if (root != nullptr)
        {
            QuaternionToMatrix(root->GetRotation(), m);
            const Vector3f scale = root->GetWorldScaleLossy();
            // Only the sign of the scale counts, not its size. A scale of (-2, 1, 3) gives signs
            // -1, 1, 1, which flips the first column and keeps a mirrored root mirrored. A scale
            // of 0 counts as positive.
            const float signs[3] = {scale.x < 0.0f ? -1.0f : 1.0f, scale.y < 0.0f ? -1.0f : 1.0f,
                                    scale.z < 0.0f ? -1.0f : 1.0f};
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    m.Get(row, column) *= signs[column];
        }
    }
    // 6.
    if (active > 0)
    {
        std::memcpy(record->blendWeights, m_BlendShapeWeights.data(), sizeof(float) * static_cast<size_t>(active));
        record->blendShapes = &mesh->GetBlendShapeData();
    }
    // 7. The source is the mesh's payload, kept alive by the record.
    record->payload = mesh->AcquireSharedMeshData();
    // The pointer is taken from the acquired payload, not from the mesh, so it stays valid for a
    // job that runs after this function returns. The stream's own offset is added because stream 0
    // needn't begin at the start of the data.
    record->source = record->payload->m_VertexData.GetDataPtr() + record->payload->m_VertexData.GetStream(0).offset;
    record->sourceStride = layout.stride;
    record->destinationStride = layout.stride;
    // 8.
    if ((flags & kPrepareKeepVertexBuffer) == 0 && HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_SkinnedBuffer == nullptr)
        {
            m_SkinnedBuffer = SharedGfxBuffer::Create(device.NewVertexBuffer());
            m_BufferMode = 0;
            m_BufferSize = 0;
        }
        else
        {
            SharedGfxBuffer* own = SharedGfxBuffer::Unshare(m_SkinnedBuffer);
            // When Unshare hands back another buffer, the remembered mode and size describe the
            // old one. Zeroing them makes the comparison below fail, so the new buffer gets its
            // storage.
            if (own != m_SkinnedBuffer)
            {
                m_BufferMode = 0;
                m_BufferSize = 0;
            }
            m_SkinnedBuffer = own;
        }
        const int mode = gpu ? 3 : ChooseVertexBufferMode(device);
        // The cast comes before the multiplication so that the product is made in 64 bits. A
        // stride of 40 with 1000 vertices gives 40000 bytes. Storage is set up again only if size
        // or mode changed, for instance when a renderer moves between device and CPU skinning.
        const uint64_t size = static_cast<uint64_t>(layout.stride) * vertexCount;
        GfxBuffer* buffer = m_SkinnedBuffer->GetBuffer();
        if (buffer != nullptr && (mode != m_BufferMode || size != m_BufferSize))
        {
            device.FillBuffer(buffer, mode, 0, size, nullptr, 0);
            m_BufferMode = mode;
            m_BufferSize = size;
        }
    }
    // 9.
    if (gpu)
    {
        record->deviceBuffer = boneBuffer;
        // The lowest bit is set without a test because GetSkinLayout accepts no mesh without
        // positions. SubmitSkinning reads this mask and m_GpuStride later, so they must stay as
        // they are until it has run.
        m_GpuChannels = 1u | (layout.hasNormals ? 1u << kShaderChannelNormal : 0u) |
                        (layout.hasTangents ? 1u << kShaderChannelTangent : 0u);
        m_GpuStride = layout.stride;
    }
    record->hasNormals = layout.hasNormals;
    record->hasTangents = layout.hasTangents;
    record->normalOffset = layout.normalOffset;
    record->tangentOffset = layout.tangentOffset;
    if ((flags & kPrepareCpuVertices) != 0)
    {
        // The record points straight into m_ClothVertices, and a resize may move that storage. A
        // job on an earlier record must therefore be over before this runs; mode 0 of
        // UpdateSkinnedMeshes waits for its jobs within the same call.
        m_ClothVertices.resize_uninitialized(static_cast<size_t>(layout.stride) * vertexCount);
        record->destination = m_ClothVertices.data();
    }
    return record;
}

// Must run after the record's job has finished and before the record is released. Positions,
// normals and tangents are pointers into one interleaved array that share a stride; for an absent
// channel null is passed.
void SkinnedMeshRenderer::HandVerticesToCloth(const SkinJobData& record)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr || m_Cloth == nullptr || m_ClothVertices.empty())
        return;
    uint8_t* vertices = m_ClothVertices.data();
    physics->UpdateClothSkinning(m_Cloth, vertices, record.hasNormals ? vertices + record.normalOffset : nullptr,
                                 record.hasTangents ? vertices + record.tangentOffset : nullptr,
                                 record.destinationStride, false);
}

// Copies the cloth's CPU vertices into the skinned vertex buffer, then refreshes the bounds from
// the cloth. It needs m_ClothVertices, which a PrepareSkin with kPrepareCpuVertices sizes, and
// does nothing when that is empty.
void SkinnedMeshRenderer::UploadClothVertices()
{
    if (m_ClothVertices.empty() || m_SkinnedBuffer == nullptr || !HasGfxDevice())
        return;
    m_SkinnedBuffer = SharedGfxBuffer::Unshare(m_SkinnedBuffer);
    GfxBuffer* buffer = m_SkinnedBuffer->GetBuffer();
    if (buffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const uint64_t size = m_ClothVertices.size();
    if (m_BufferSize != size)
    {
        device.FillBuffer(buffer, m_BufferMode != 0 ? m_BufferMode : ChooseVertexBufferMode(device), 0, size, nullptr, 0);
        m_BufferSize = size;
    }
    // If the buffer can't be mapped, m_Skinned keeps its old value, so a renderer that was never
    // skinned stays undrawn. The bounds below are updated either way.
    if (void* mapped = device.BeginBufferWrite(buffer, 0, size))
    {
        std::memcpy(mapped, m_ClothVertices.data(), size);
        device.FinishBufferWrite(buffer, size);
        m_Skinned = true;
        m_SkinnedOnDevice = false;
    }
    IPhysics* physics = GetIPhysics();
    Vector3f center, extent;
    if (physics != nullptr && m_Cloth != nullptr && physics->GetClothWorldBounds(m_Cloth, center, extent))
    {
        Transform* root = GetRootBoneTransform();
        AABB local(center, extent);
        // The cloth reports its box in world space while m_AABB is kept relative to the root, so
        // the box is moved into the root's space. Without a root it is used as it is.
        if (root != nullptr)
            TransformBounds(AABB(center, extent), root->GetWorldToLocalMatrix(), local);
        m_AABB = local;
        // The bounds are whole again; the base recomputes the world box.
        MarkBoundsDirty();
    }
}

void UploadClothSkinnedMeshes(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    for (SkinnedMeshRenderer* renderer : renderers)
        renderer->UploadClothVertices();
}

// A handle of 0 means nothing is pending, so repeated calls cost nothing. It has to run before the
// vertex buffer is released, drawn from or given to another command.
void SkinnedMeshRenderer::FinishPendingSkinning()
{
    if (m_PendingCommand == 0)
        return;
    if (HasGfxDevice())
        GetGfxDevice().FinishAsyncCommand(m_PendingCommand);
    m_PendingCommand = 0;
}

// Takes over the record in every case: it is released here, or it travels with the command entry
// to SkinAsyncCommandJob. Only the CPU path adds an entry, so entries needs room for at most one
// per record and entryCount may end up lower than the number of records.
void SkinnedMeshRenderer::SubmitSkinning(SkinJobData* record, bool lastOnGpu, GfxAsyncCommandArgs* entries,
                                         int& entryCount)
{
    // The earlier command may still use m_CommandOutput, which is reset further down, so it is
    // completed first.
    FinishPendingSkinning();
    if (record == nullptr)
        return;
    if (m_SkinnedBuffer == nullptr || m_SkinnedBuffer->GetBuffer() == nullptr || !HasGfxDevice())
    {
        SkinJobData::Release(record);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (record->skinOnDevice)
    {
        // The bone matrices are whole once the record's fence is done.
        SyncFence(record->dependencyFence);
        device.WriteSkinMatrices(m_PoseBuffer, record->boneMatrices, record->boneCount);
        Mesh* mesh = GetMesh();
        GfxBuffer* source = mesh != nullptr ? mesh->GetSharedMeshRenderingData().m_Streams[0].buffer : nullptr;
        if (source != nullptr)
        {
            GPUSkinningInfo info = {static_cast<GfxBuffer*>(record->deviceBuffer),
                                    static_cast<uint32_t>(record->vertexCount), static_cast<uint32_t>(m_GpuStride)};
            device.RunGpuSkinning(info, source, m_PoseBuffer, m_SkinnedBuffer->GetBuffer(),
                                  static_cast<uint32_t>(record->vertexCount),
                                  static_cast<uint32_t>(record->bonesPerVertex), m_GpuChannels, lastOnGpu);
            m_Skinned = true;
            m_SkinnedOnDevice = true;
        }
        SkinJobData::Release(record);
        return;
    }
    m_SkinnedOnDevice = false;
    GfxAsyncCommandArgs& entry = entries[entryCount++];
    entry = GfxAsyncCommandArgs();
    entry.handle = device.AllocateAsyncCommandHandle();
    entry.userData = record;
    // The device writes the mapped pointer here before the job reads it.
    m_CommandOutput = GfxAsyncCommandOutput();
    // The device is given the address of a member, so the renderer must stay in place until the
    // command is finished. ReleaseSkinnedBuffer, which the destructor calls, waits for it.
    entry.output = &m_CommandOutput;
    entry.vertexBuffer = m_SkinnedBuffer->GetBuffer();
    entry.vertexOffset = 0;
    entry.vertexSize = m_BufferSize;
    m_PendingCommand = entry.handle;
    // Set as soon as the command is queued, before any vertex is written. That works because
    // FillRenderNode calls FinishPendingSkinning before the buffer is drawn.
    m_Skinned = true;
}

// Runs once for each queued entry and owns the record passed as userData. The mapped pointer is
// known only now, so it is handed to SkinJob through outputOverride instead of being set in
// PrepareSkin.
void SkinAsyncCommandJob(GfxAsyncCommandOutput* output, void* userData)
{
    SkinJobData* record = static_cast<SkinJobData*>(userData);
    record->outputOverride = output != nullptr ? output->vertexData : nullptr;
    if (record->outputOverride == nullptr)
    {
        // Nothing was mapped: the record goes without skinning.
        SkinJobData::Release(record);
        return;
    }
    SkinJob(record);
}

// Returns the node's index, or a negative value or kMeshFillSkipped when nothing is to be drawn. A
// renderer without finished or queued skinning is skipped, because its buffer has no valid
// vertices yet.
int SkinnedMeshRenderer::FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request)
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr || !m_Skinned || m_SkinnedBuffer == nullptr)
        return kMeshFillSkipped;
    // The draw reads what the skinning job wrote.
    FinishPendingSkinning();
    if (mesh->IsDirty())
        mesh->UploadToDevice();
    const int index = BaseRenderer::FillRenderNode(nodes, request);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    void* memory = AllocateRenderNodeMemory(*request.allocator, sizeof(MeshRenderingData));
    if (memory == nullptr)
    {
        // The base has already filled the node, so it is given back before skipping; otherwise a
        // node without draw data would stay in use.
        ReleaseRenderNode(nodes, index);
        return kMeshFillSkipped;
    }
    MeshRenderingData* data = new (memory) MeshRenderingData();
    // The skinned buffer is passed along with the mesh, so the draw takes its vertices from this
    // renderer's own result. For that reason the node has no batch callback and isn't marked as
    // part of a static batch.
    data->Init(*mesh, nullptr, GetInstanceID(), m_SkinnedBuffer, nullptr);
    node.meshID = mesh->GetMeshHandle();
    node.staticBatchMeshID = 0;
    node.customData = data;
    node.nodeFlags = kRenderNodeNotStaticBatched;
    node.drawCallback = &MeshRenderNodeDraw;
    node.alternateDrawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = &MeshRenderNodeRelease;
    return index;
}

// Mode 0 skins renderers with a cloth into CPU memory and waits for the jobs; mode 1 starts
// skinning for the rest and may return before it is done. The list filled by mode 0 is the kind
// UploadClothSkinnedMeshes works on. outList is cleared first, so it is empty after any early
// return.
void UpdateSkinnedMeshes(int mode, dynamic_array<SkinnedMeshRenderer*>* outList)
{
    if (outList != nullptr)
        outList->clear();
    if ((mode != 0 && mode != 1) || !HasGfxDevice())
        return;
    const dynamic_array<SkinnedMeshRenderer*>& registered = Registry();
    if (registered.empty())
        return;
    if (mode == 0)
    {
        // Cloth: jobs into each renderer's CPU vertex array; each cloth gets
        // its vertices once its job has run.
        dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
        dynamic_array<SkinJobData*> records(kMemTempAlloc);
        for (SkinnedMeshRenderer* renderer : registered)
        {
            if (renderer->GetCloth() == nullptr || !renderer->ShouldBeInScene())
                continue;
            renderer->FinishPendingSkinning();
            if (SkinJobData* record = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareCpuVertices))
            {
                // The record is still read after the job, by HandVerticesToCloth, so the job
                // mustn't free it; the loop below releases it instead.
                record->releaseAfterRun = false;
                renderers.push_back(renderer);
                records.push_back(record);
            }
        }
        dynamic_array<JobFence> fences(kMemTempAlloc);
        // All fences exist before the first job is scheduled, so the array doesn't move while jobs
        // refer to them. Scheduling all jobs before waiting for the first lets them run side by
        // side.
        fences.resize_initialized(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            ScheduleJob(fences[i], &SkinJob, records[i]);
        for (size_t i = 0; i < records.size(); ++i)
        {
            SyncFence(fences[i]);
            renderers[i]->HandVerticesToCloth(*records[i]);
            SkinJobData::Release(records[i]);
        }
        if (outList != nullptr)
            *outList = renderers;
        return;
    }
    // 1-2.
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinJobData*> records(kMemTempAlloc);
    renderers.reserve(registered.size());
    records.reserve(registered.size());
    for (SkinnedMeshRenderer* renderer : registered)
    {
        if (!renderer->ShouldBeInScene() || renderer->GetCloth() != nullptr)
            continue;
        if (SkinJobData* record = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareMayUseGpu))
        {
            renderers.push_back(renderer);
            records.push_back(record);
        }
    }
    // The last record the device skins runs the device's queue.
    size_t lastGpu = records.size();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i]->skinOnDevice)
            lastGpu = i;
    if (records.empty())
        return;
    // 4. The command entries, on the stack for a few renderers.
    const int count = static_cast<int>(records.size());
    GfxAsyncCommandArgs stackEntries[kStackCommandEntries];
    GfxAsyncCommandArgs* entries = stackEntries;
    void* block = nullptr;
    // With up to 24 records the stack array is enough; the 25th moves all entries to the temporary
    // allocator. The size follows the number of records, an upper bound, as device-skinned ones
    // use no entry.
    if (count > kStackCommandEntries)
    {
        block = MallocLabeled(sizeof(GfxAsyncCommandArgs) * static_cast<size_t>(count), 16, kMemTempAlloc);
        entries = new (block) GfxAsyncCommandArgs[static_cast<size_t>(count)];
    }
    int entryCount = 0;
    for (int i = 0; i < count; ++i)
        renderers[static_cast<size_t>(i)]->SubmitSkinning(records[static_cast<size_t>(i)],
                                                          static_cast<size_t>(i) == lastGpu, entries, entryCount);
    if (entryCount > 0)
        GetGfxDevice().RunAsyncCommand(&SkinAsyncCommandJob, entries, entryCount);
    if (block != nullptr)
        FreeLabeled(block, kMemTempAlloc);
    // 5.
    if (outList != nullptr)
        *outList = renderers;
}

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings are the names the values are stored under, so changing one breaks the match with
    // data saved earlier.
    transfer.Transfer(m_Quality, "m_Quality");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones");
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    // The wrapper points at m_AABB, so loading writes into the member directly and the box keeps
    // its own stored type and field names.
    StoredSkinBounds bounds{&m_AABB};
    transfer.Transfer(bounds, "m_AABB");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

void SkinnedMeshRenderer::RegisterClass()
{
    RegisterObjectClass<SkinnedMeshRenderer>(true);
}
}  // namespace Quarn
