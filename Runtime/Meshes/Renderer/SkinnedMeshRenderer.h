#pragma once

// SkinnedMeshRenderer (class 137, a Renderer): draws its mesh deformed every
// frame by its bones and blend-shape weights from a vertex buffer of its
// own, with the mesh's index buffer.
//
// Stored fields: m_Mesh, m_Bones (transforms, one per bind pose of the
// mesh), m_RootBone (the space the skinned vertices come out in; the
// renderer's own transform when it does not resolve), m_Quality (bones per
// vertex, 0 = the quality level's), m_BlendShapeWeights (one per channel,
// as the mesh's full weights count them) and m_AABB (the local bounds, in
// the root bone's space).
//
// Every live renderer is on a process-wide list. Once a frame,
// UpdateSkinnedMeshes(1) prepares a skin job record for each renderer that
// is in the scene (PrepareSkin: the checks, the bone matrices from the bone
// transforms, the active blend weights, the source stream and the vertex
// buffer) and hands all records to the device as one asynchronous command
// whose jobs skin into the mapped vertex buffers (SubmitSkinning). The
// renderer's draw waits for its pending command first.
//
// A renderer without a bone list whose mesh has bind poses binds itself to
// the first animator on its object or above (BindToAnimator): the mesh's
// bone-name hashes become skeleton nodes of the animator, and each frame a
// job of the animation module (the skinning pose callback) writes the bone
// matrices from the animator's pose before the skinning job reads them. The
// animator's release of its runtime data unbinds the renderer.
//
// With the player setting gpuSkinning and a device that reports GPU
// skinning, a renderer without active blend shapes whose mesh keeps
// positions, normals and tangents packed in stream 0 skins on the device:
// its bone matrices go to a pose buffer of its own (WriteSkinMatrices) and
// the device writes the skinned vertices into its vertex buffer
// (RunGpuSkinning; the frame's last such renderer runs the device's
// queue).
//
// A renderer with a cloth (linked by the cloth's set-up) is skinned by the
// physics manager's cloth step instead (UpdateSkinnedMeshes(0)): on the
// CPU into a vertex array of its own, which goes to the cloth through the
// physics module (IPhysics::UpdateClothSkinning), comes back with the
// simulated positions and normals, and is copied into the vertex buffer
// by UploadClothSkinnedMeshes. Main thread.

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/Meshes/Renderer/Renderer.h"

class Cloth;
class GfxDevice;
class GPUSkinPoseBuffer;
class Matrix4x4f;
class Mesh;
class SharedGfxBuffer;
class Transform;
struct SkinJobData;

extern const char* const kBoneInfluencesDoNotMatchBonesMessage;  // "Bone influences do not match bones."
extern const char* const kBonesDoNotMatchBindposeMessage;        // "Bones do not match bindpose."

namespace Quarn
{
class SkinnedMeshRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, CLASS_SkinnedMeshRenderer)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Finishes a pending command, gives the vertex buffer back and leaves
    // the list; then the renderer's clean-up.
    void WillUnregister() override;
    // The stored bounds.
    void UpdateLocalBounds() override;
    // The world matrix is the root bone's without scale (the skinned
    // vertices' space); the bounds follow it.
    void UpdateTransformAndBounds() override;
    // No node without a mesh or before the first skinning; else the base
    // fill and the mesh's fields with the skinned buffer as stream 0.
    int FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request) override;

    Mesh* GetMesh() const;
    void SetMesh(InstanceID mesh);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const dynamic_array<PPtr<Transform>>& bones) { m_Bones = bones; }
    void SetRootBone(InstanceID transform) { m_RootBone.SetInstanceID(transform); }
    // The live transform the root bone names, else the renderer's own.
    Transform* GetRootBoneTransform() const;
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t bonesPerVertex) { m_Quality = bonesPerVertex; }
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    // Grows the weight list to the index when needed.
    void SetBlendShapeWeight(int32_t index, float weight);
    const AABB& GetLocalAABB() const { return m_AABB; }
    void SetLocalAABB(const AABB& box);

    // The bones' world matrices (identity for a bone that is gone); false
    // when count exceeds the bone list or no bone resolves. Without a bone
    // list, the bound animator's skeleton nodes (its global pose, taken to
    // world space by the animator's transform), run at once; false when
    // unbound or no skinning pose callback is installed.
    bool GetBoneWorldMatrices(Matrix4x4f* out, int32_t count) const;
    // rootWorldToLocal x bone world x bind pose, per bone.
    bool CalculateSkinMatrices(const Matrix4x4f& rootWorldToLocal, Matrix4x4f* out, int32_t count) const;

    // Unbinds, then binds the mesh's bone-name hashes to the skeleton of
    // the first animator on this object or its parents: "Bones do not
    // match bindpose." (an error with the mesh's ID) when the hashes do not
    // count the bind poses; the root skeleton node is 0 on the animator's
    // own object, else the mesh's root-bone hash or the CRC-32 of this
    // transform's path below the animator. Any failure leaves the renderer
    // unbound (the skeleton index map empty).
    void BindToAnimator();
    // Waits for the bone-matrix job, empties the map and leaves the
    // animator's listeners.
    void UnbindFromAnimator();
    // The animator's event listener: its release of its runtime data
    // unbinds.
    static void OnAnimatorEvent(void* userData, Object* sender, int32_t eventKind);
    const dynamic_array<uint16_t>& GetSkeletonIndices() const { return m_SkeletonIndices; }
    int32_t GetRootSkeletonIndex() const { return m_RootSkeletonIndex; }
    Object* GetBoundAnimator() const { return m_Animator; }
    // The bone-matrix job's fence (empty when none runs).
    const JobFence& GetSkinFence() const { return m_SkinFence; }

    // For emitters on the skinned surface: a record of the current pose in
    // the space of matrix (bones per vertex from the quality, the mesh's bone
    // data for it, matrix x bone world x bind pose per bone) that the caller
    // reads and frees with ReleaseSkinning; null when the mesh has no bind
    // poses or bone weights, its bone indices do not fit, or the bones do
    // not resolve.
    SkinJobData* PrepareSkinning(const Matrix4x4f& matrix);
    // Waits for the record's job, gives back its mesh data, frees it (null
    // allowed).
    static void ReleaseSkinning(SkinJobData* record);
    // The bones per vertex skinning uses: the renderer's quality, else the
    // quality level's blendWeights (1, 2 or 4).
    int32_t GetBonesPerVertex() const;

    // Flags of PrepareSkin.
    enum : uint32_t
    {
        kPrepareKeepVertexBuffer = 1,
        // The record skins into the renderer's CPU vertex array (cloth).
        kPrepareCpuVertices = 2,
        // The device may skin (the frame's skinning).
        kPrepareMayUseGpu = 8,
    };
    // No cloth, a pose buffer, the player setting gpuSkinning and the
    // device's GPU skinning.
    bool CanUseGPUSkinning() const;
    // A filled record for this frame's skinning, or null (nothing to skin,
    // a failed check, bones that do not resolve).
    SkinJobData* PrepareSkin(uint32_t flags);
    // Finishes the previous command, then either hands the record's
    // matrices to the device and has it skin (the record is freed; the
    // last GPU record of the frame runs the device's queue), or appends the
    // command entry that skins the record into the vertex buffer (the
    // record goes with it).
    void SubmitSkinning(SkinJobData* record, bool lastOnGpu, GfxAsyncCommandArgs* entries, int& entryCount);
    void FinishPendingSkinning();
    SharedGfxBuffer* GetSkinnedBuffer() const { return m_SkinnedBuffer; }
    GPUSkinPoseBuffer* GetPoseBuffer() const { return m_PoseBuffer; }
    // Whether the last skinning ran on the device.
    bool SkinnedOnDevice() const { return m_SkinnedOnDevice; }
    // The vertex buffer's usage mode on the current device: 2 without a
    // renderer type and on the OpenGL family with streaming buffers, else 1.
    static int ChooseVertexBufferMode(const GfxDevice& device);

    // The cloth simulating this renderer's mesh (null for none); set by the
    // cloth, which the renderer does not own.
    void SetCloth(Cloth* cloth) { m_Cloth = cloth; }
    Cloth* GetCloth() const { return m_Cloth; }
    // The vertices the cloth skinning wrote (and the cloth wrote back).
    const dynamic_array<uint8_t>& GetClothVertices() const { return m_ClothVertices; }
    // Gives the record's skinned vertices to the cloth through the physics
    // module; nothing without a module.
    void HandVerticesToCloth(const SkinJobData& record);
    // The CPU vertex array into the vertex buffer; the bounds from the
    // cloth's world bounds in the root bone's space.
    void UploadClothVertices();

    static void RegisterClass();
    // The renderers on the list, in the order they joined it.
    static const dynamic_array<SkinnedMeshRenderer*>& GetRegistered();

private:
    void Register();
    void Unregister();
    void ReleaseSkinnedBuffer();
    // Schedules the animation module's job that writes the bone matrices
    // of this frame's record from the animator's pose; false when it cannot.
    bool ScheduleAnimatorSkinJob(SkinJobData& record, Mesh& mesh);

    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    int32_t m_Quality;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB;

    SharedGfxBuffer* m_SkinnedBuffer;
    // The device's bone matrices for GPU skinning (null until needed).
    GPUSkinPoseBuffer* m_PoseBuffer;
    // Of the record skinning on the device: the channels written (bit 0
    // positions, 1 normals, 7 tangents), the source stride.
    uint32_t m_GpuChannels;
    int32_t m_GpuStride;
    int m_BufferMode;
    uint64_t m_BufferSize;
    uint32_t m_PendingCommand;
    // Where the pending command's mapped memory is handed to its job.
    GfxAsyncCommandOutput m_CommandOutput;
    bool m_Skinned;
    bool m_SkinnedOnDevice = false;
    bool m_Registered;

    // The binding to an animator's skeleton: one node per mesh bone.
    dynamic_array<uint16_t> m_SkeletonIndices;
    int32_t m_RootSkeletonIndex;
    Object* m_Animator;
    mutable JobFence m_SkinFence;

    Cloth* m_Cloth = nullptr;
    dynamic_array<uint8_t> m_ClothVertices;
};

// Mode 1, once a frame: skins every listed renderer without a cloth that
// is in the scene through one asynchronous device command. Mode 0, the
// cloth step: skins every one with a cloth through jobs into its CPU vertex
// array, waits for each and hands the vertices to its cloth. outList, when
// given, receives the renderers skinned. Other modes skin nothing. Needs a
// device.
void UpdateSkinnedMeshes(int mode, dynamic_array<SkinnedMeshRenderer*>* outList = nullptr);
// After the cloth step: the renderers' CPU vertex arrays into their
// vertex buffers.
void UploadClothSkinnedMeshes(const dynamic_array<SkinnedMeshRenderer*>& renderers);

// The asynchronous command's job: the record skins into the mapped memory.
void SkinAsyncCommandJob(GfxAsyncCommandOutput* output, void* record);
}  // namespace Quarn

using Quarn::SkinnedMeshRenderer;
using Quarn::UpdateSkinnedMeshes;
using Quarn::UploadClothSkinnedMeshes;
