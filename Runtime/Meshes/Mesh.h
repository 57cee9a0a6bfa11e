// Mesh (class 43): triangle geometry as an asset. Vertex channels, a 16-bit
// index buffer cut into submeshes, bind poses and bone influences live in a
// reference-counted SharedMeshData that jobs and the render thread read
// through references of their own; blend shapes, bounds, settings, the
// objects that use the mesh and its listeners live on the Mesh.
//
// Every edit first makes the payload private (UnshareMeshData): when another
// reference is alive the mesh moves to a deep copy and the holders keep the
// snapshot they took. A mesh edited every frame with nobody holding its
// payload edits in place.
//
// Editing refuses bad input with the logged texts of each operation and
// leaves the mesh unchanged; nothing here throws. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/MeshCollisionShapes.h"
#include "Runtime/Meshes/BlendShapeData.h"
#include "Runtime/Meshes/SharedMeshData.h"

struct MessageIdentifier;
struct MeshDrawBuffers;
class Matrix4x4f;
class VertexBuffer;
struct ColorRGBA32;
struct ColorRGBAf;
struct Vector2f;
struct Vector4f;

// At most this many vertices; the refusal text names 65000.
constexpr uint32_t kMeshMaxVertexCount = 65535;

// A typed walk over one channel: a pointer to vertex 0's components and the
// stream's stride in bytes. Null with stride 0 when the channel cannot serve
// the request.
template<class T>
struct StrideIterator
{
    T* pointer = nullptr;
    uint32_t stride = 0;

    T& operator*() const { return *pointer; }
    T* operator->() const { return pointer; }
    T& operator[](uint32_t vertex) const
    {
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pointer) + static_cast<size_t>(vertex) * stride);
    }
    StrideIterator& operator++()
    {
        pointer = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pointer) + stride);
        return *this;
    }
    bool operator==(const StrideIterator& other) const { return pointer == other.pointer; }
    bool operator!=(const StrideIterator& other) const { return pointer != other.pointer; }
    bool IsNull() const { return pointer == nullptr; }
};

// A listener of one mesh: its two call-backs run when the mesh is modified
// and when it is deleted. Embedded by its owner; unlinks itself when
// destroyed.
struct MeshListenerNode
{
    typedef void (*Callback)(void* userData, Mesh& mesh);

    MeshListenerNode(void* userData_, Callback meshDeleted_, Callback meshModified_)
        : link(this), userData(userData_), meshDeleted(meshDeleted_), meshModified(meshModified_)
    {
    }

    IntrusiveListNode<MeshListenerNode> link;
    void* userData;
    Callback meshDeleted;
    Callback meshModified;
};

// The kinds Mesh::NotifyUsers passes on.
enum MeshNotifyKind : int32_t
{
    kMeshNotifyDeleted = 0,
    kMeshNotifyModified = 1,
};

// Options of Mesh::SetIndices.
enum MeshSetIndicesOptions : uint32_t
{
    kMeshIndicesNone = 0,
    // The source holds 16-bit indices (else 32-bit).
    kMeshIndices16Bit = 1 << 0,
    // Marks the cooked collision shapes out of date.
    kMeshIndicesMarkCollisionStale = 1 << 1,
    // Resizes the submesh's range only: no validation, no copy.
    kMeshIndicesResizeOnly = 1 << 2,
    // The first submesh covers every vertex and takes the mesh's bounds.
    kMeshIndicesWholeMeshRange = 1 << 3,
    // The submesh's bounds are left as they are.
    kMeshIndicesSkipBounds = 1 << 4,
};

class Mesh : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Mesh, NamedObject, CLASS_Mesh)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    // State flag bits.
    enum : uint8_t
    {
        kVerticesDirty = 1 << 0,
        kIndicesDirty = 1 << 1,
        kDynamic = 1 << 2,
        kStreamHint = 1 << 3,
        kColorsInDeviceOrder = 1 << 4,
    };
    // The maximum-bone-index cache before a scan and after a negative index.
    enum : int32_t
    {
        kBoneIndexUnknown = -1,
        kBoneIndexInvalid = -2,
    };

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    // Registers class 43 (base NamedObject first) with its factory.
    static void RegisterClass();

    // Before destruction, on the main thread: see MainThreadCleanup.
    void WillUnregister() override { MainThreadCleanup(); }
    // UploadAndMaybeUnload, then, when the mesh has none, a slot of the
    // global mesh handle table.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Cooks the collision shapes the usage flags ask for.
    void PostReadData() override;
    bool ClassQueryFlag() const override { return true; }

    // Tells the users and listeners that the mesh goes away, frees the
    // device buffers, releases both shared references (leaving them null)
    // and gives the handle slot back. Safe to call twice.
    void MainThreadCleanup();

    // ---- Payload ----
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    bool HasSharedMeshData() const { return m_SharedData != nullptr; }
    // A reference of the caller's own; release it with
    // ThreadSharedObject::Release(kMemVertexData) on any thread.
    SharedMeshData* AcquireSharedMeshData();
    SharedMeshRenderingData* AcquireSharedMeshRenderingData();
    // Copy on write: nothing when this mesh holds the only reference, else
    // the mesh moves to a deep copy. False only when memory ran out (the
    // mesh then keeps the shared payload and the edit is refused).
    bool UnshareMeshData();
    bool UnshareRenderingData();

    // The skinning layout (131, 124, 0, 0) for a mesh with bone weights or
    // blend-shape channels; else the current streams, stream 0 taking every
    // channel the others do not hold.
    void GetStreamsLayout(uint32_t streamMasks[kMaxVertexStreams]) const;

    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    uint32_t GetChannelsMask() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    bool HasChannel(ShaderChannel channel) const;
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->m_SubMeshes[index]; }
    // The submesh's first index; null when its range does not lie inside
    // the index buffer (a range that leaves the buffer counts as empty).
    const uint16_t* GetSubMeshIndexData(uint32_t index) const;
    // The indices of submesh index that lie inside the buffer: its count,
    // or 0 when its range leaves the buffer.
    uint32_t GetSubMeshIndexCount(uint32_t index) const;
    const dynamic_array<uint8_t>& GetIndexBuffer() const { return m_SharedData->m_IndexBuffer; }

    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    // Whether a mesh that is not readable keeps its vertex block or its index
    // bytes after the upload.
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    // 0 stores the mesh as it is; 1 to 3 store it compressed at that level.
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    uint8_t GetStateFlags() const { return m_StateFlags; }
    // Forgets that anything is dirty (the upload code, and tests).
    void ClearDirtyFlags() { m_StateFlags &= ~(kVerticesDirty | kIndicesDirty); }

    const dynamic_array<BoneInfluence>& GetSkin() const { return m_SharedData->m_Skin; }
    dynamic_array<BoneInfluence>& GetSkinForWriting();
    // The payload's index bytes and vertex data for writing (the payload is
    // made private first). Whoever writes marks the mesh dirty.
    dynamic_array<uint8_t>& GetIndexBufferForWriting();
    VertexData& GetVertexDataForWriting();
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_SharedData->m_BindPose; }
    // The payload's bind poses for writing (the payload is made private first).
    dynamic_array<Matrix4x4f>& GetBindPosesForWriting();
    // One CRC-32 of a bone's name per bind pose (the names an animator's
    // skeleton knows the bones by), and the root bone's (0 when unnamed).
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    dynamic_array<uint32_t>& GetBoneNameHashesForWriting() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    BlendShapeData& GetBlendShapeDataForWriting() { return m_Shapes; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    uint32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(uint32_t flags) { m_MeshUsageFlags = flags; }
    const MeshCollisionShapes& GetCollisionShapes() const { return m_CollisionShapes; }
    uint32_t GetMeshHandle() const { return m_MeshHandle; }
    InstanceID GetOwnerInstanceID() const { return m_Owner; }
    void SetOwnerInstanceID(InstanceID owner) { m_Owner = owner; }
    int32_t GetMaxBoneIndexCache() const { return m_MaxBoneIndex; }

    // Typed channel access: {vertex 0, stride}, or {null, 0} unless the
    // channel is stored in the format with at least the minimum dimension.
    // The end is the same at vertex m_VertexCount. Pointers into the payload:
    // write only after UnshareMeshData.
    template<class T>
    StrideIterator<T> GetChannelBegin(ShaderChannel channel, VertexChannelFormat format, uint32_t minDimension)
    {
        StrideIterator<T> it;
        it.pointer = reinterpret_cast<T*>(GetChannelPointer(channel, format, minDimension, 0, it.stride));
        return it;
    }
    template<class T>
    StrideIterator<T> GetChannelEnd(ShaderChannel channel, VertexChannelFormat format, uint32_t minDimension)
    {
        StrideIterator<T> it;
        it.pointer = reinterpret_cast<T*>(GetChannelPointer(channel, format, minDimension, GetVertexCount(), it.stride));
        return it;
    }

    // ---- Device buffers (MeshGpuBuffers.cpp; main thread) ----
    const SharedMeshRenderingData& GetSharedMeshRenderingData() const { return *m_RenderingData; }
    bool IsDirty() const { return (m_StateFlags & (kVerticesDirty | kIndicesDirty)) != 0; }
    // Uploads what is dirty: a vertex buffer per stream with channels (freed
    // for streams without), the vertex format of the layout, and the index
    // buffer (strip and quad submeshes expanded into a temporary copy whose
    // converted ranges the submeshes record). The payload snapshot the
    // device reads is handed to GfxDevice::DropSharedMeshData. Clears the
    // dirty bits. False, with nothing changed, when there is no device.
    bool UploadToDevice();
    // Clears the skin cache, converts channel formats the device cannot
    // read, uploads what is dirty; then a mesh that is not readable and has
    // no bone weights frees its vertex block (unless it keeps its vertices:
    // channel records and vertex count stay) and its index bytes (unless it
    // keeps its indices). Nothing is freed when the upload could not run.
    void UploadAndMaybeUnload();
    // Float16 channels without half-float vertex support and Byte channels
    // without byte vertex support become Float (normals Float x 3), all in
    // one resize with the stream layout of GetStreamsLayout; marks the
    // vertices dirty when anything changed. Then SyncColorByteOrder.
    void ConvertUnsupportedChannelFormats();
    // The draw buffers for the requested channels, with the streams of an
    // additional mesh (or null); a readable mesh, or one that keeps its
    // vertices, uploads first when dirty. False when nothing is uploaded.
    bool GetDrawBuffers(MeshDrawBuffers& out, uint32_t requestedChannels, Mesh* additionalMesh);
    // A device vertex buffer holding GetBoneWeights(kind) for every vertex
    // (4, 16 or 32 bytes each), made once and kept until the next vertex
    // upload or ClearSkinCache; null without weights or without an uploaded
    // index buffer.
    VertexBuffer* GetBoneBuffer(int kind);
    void FreeBoneBuffers();

    // ---- Users and listeners ----
    // Objects that draw or use this mesh (mesh renderers link themselves).
    void AddObjectUser(IntrusiveListNode<Object>& node);
    // The same at the head of the list.
    void AddObjectUserFirst(IntrusiveListNode<Object>& node);
    // Whether the node is on this mesh's user list.
    bool HasObjectUser(const IntrusiveListNode<Object>& node) const;
    void AddListener(MeshListenerNode& node);
    size_t GetObjectUserCount() const;
    size_t GetListenerCount() const;
    // Sends the message with data {43, this mesh} to every user whose class
    // handles it.
    void SendMeshMessage(const MessageIdentifier& message);
    // Modified (1) or deleted (0) call-backs of every listener.
    void NotifyUsers(MeshNotifyKind kind);

    // Sets vertices dirty when any channel changed and indices dirty when
    // they changed; positions or indices mark the cooked collision shapes out
    // of date and free the scratch array; then "OnDidModifyMesh".
    void SetChannelsDirty(uint32_t changedChannels, bool indicesChanged);
    void ClearSkinCache();
    // The per-vertex bone data device skinning reads: kind 1 the first bone
    // index (4 bytes), kind 2 the first two weights scaled to sum 1 with
    // their two bone indices (BoneInfluence2), kind 4 the skin itself. Kinds
    // 1 and 2 are built once into the payload's caches (made private first).
    // A vertex whose first two weights sum to 0 gives weights (1, 0). Null
    // for an empty skin or another kind.
    const void* GetBoneWeights(int kind);
    void MarkDynamic() { m_StateFlags |= kDynamic; }
    void SyncColorByteOrder();
    void ClearColorByteOrder() { m_StateFlags &= ~kColorsInDeviceOrder; }
    void SwapIndexBytes();

    // Whether every bone index of the skin is below boneCount (cached; a
    // negative index answers false until ClearSkinCache).
    bool CheckBoneIndices(int32_t boneCount);

    // ---- Instances for mesh filters ----
    // MeshFilter.mesh: a mesh already owned by the filter is returned as it
    // is. Otherwise (after logging the edit-mode error when the world is not
    // playing) a mesh with vertices is copied into a new registered mesh
    // (every serialized field, as an object copy) named "<name> Instance";
    // a mesh without vertices, or a new empty one when mesh is null, is
    // named after the filter and awoken with mode 4. Either is then owned by
    // the filter. Null only when no mesh could be made.
    static Mesh* InstantiateForFilter(Mesh* mesh, Object& filter);

    // ---- Vertex count and channels ----
    // Gives the vertex data exactly the wanted channels at the count (see
    // the editing notes in Mesh.cpp). formats null: the default formats.
    void ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t forcedChannels = 0,
                        const ChannelFormat* formats = nullptr);
    void ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t forcedChannels,
                        const ChannelFormat* formats, const uint32_t* streamMasks);
    bool SetChannelFormat(ShaderChannel channel, VertexChannelFormat format, uint8_t dimension);
    void RemoveChannel(ShaderChannel channel);

    // ---- Setting channel arrays (n elements) ----
    bool SetVertices(const Vector3f* positions, uint32_t count);
    bool SetNormals(const Vector3f* normals, uint32_t count);
    bool SetTangents(const Vector4f* tangents, uint32_t count);
    // Dimension floats per element; uvSet above 3 or a dimension outside 1-4
    // is ignored without a message.
    bool SetUVs(int uvSet, const float* values, int dimension, uint32_t count);
    bool SetColors32(const ColorRGBA32* colors, uint32_t count);
    bool SetColors(const ColorRGBAf* colors, uint32_t count);

    // ---- Reading channel arrays (destination holds vertex-count elements) ----
    void ExtractVertexArray(Vector3f* destination) const;
    void ExtractNormalArray(Vector3f* destination) const;
    void ExtractColorArray32(ColorRGBA32* destination) const;
    void ExtractColorArray(ColorRGBAf* destination) const;
    void ExtractUVArray(int uvSet, float* destination, int dimension) const;
    // Any channel as dimension floats per vertex (conversion from the stored
    // format); false when the channel is absent or the dimension is not 1-4.
    bool ExtractChannelFloats(ShaderChannel channel, float* destination, int dimension) const;

    // ---- Indices ----
    void GetTriangles(dynamic_array<uint32_t>& output) const;
    void AppendTriangles(dynamic_array<uint32_t>& output, int submesh) const;
    void GetIndices(dynamic_array<uint32_t>& output, int submesh) const;
    bool SetIndices(const void* indices, uint32_t count, int submesh, int32_t topology, uint32_t options);
    bool SetTriangles(const uint32_t* indices, uint32_t count, int submesh, bool calculateBounds = true);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds = true);
    void RecalculateSubMeshVertexRange(uint32_t submesh);

    // ---- Bounds, normals, clearing, copying ----
    void RecalculateBounds();
    void SetBounds(const AABB& box);
    void RecalculateNormals();
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& transform);

private:
    uint8_t* GetChannelPointer(ShaderChannel channel, VertexChannelFormat format, uint32_t minDimension,
                               uint32_t vertex, uint32_t& stride);
    // Where submesh index's indices lie inside the index buffer; false (0,
    // 0) for a range that leaves it.
    bool GetSubMeshIndexRange(uint32_t index, uint32_t& firstIndex, uint32_t& count) const;
    AABB ComputeSubMeshBounds(uint32_t submesh) const;
    // The out-of-bounds refusal of the channel setters.
    static void LogChannelOutOfBounds(ShaderChannel channel);
    // Copies count elements of elementSize bytes into the channel (which
    // holds that many bytes per vertex) with the stream's stride.
    void WriteChannel(ShaderChannel channel, const void* source, uint32_t elementSize, uint32_t count);
    bool SetChannelArray(ShaderChannel channel, VertexChannelFormat format, uint8_t dimension, const void* source,
                         uint32_t elementSize, uint32_t count);
    void FreeScratch() { m_Scratch.clear_dealloc(); }
    // A read mesh whose counts, ranges or indices do not fit its data: logs
    // why and leaves the mesh without geometry. False then.
    bool ValidateReadGeometry();
    void ClearReadGeometry();
    void ReleaseHandle();

    SharedMeshData* m_SharedData;
    SharedMeshRenderingData* m_RenderingData;
    uint8_t m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    uint8_t m_StateFlags;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    // Freed on every change of positions or indices; nothing fills it yet.
    dynamic_array<uint8_t> m_Scratch;
    uint32_t m_RootBoneNameHash;
    int32_t m_MaxBoneIndex;
    // Device buffers of bone data for device skinning (four-bone, two-bone,
    // one-bone); null until asked for.
    VertexBuffer* m_BoneBuffers[3];
    MeshCollisionShapes m_CollisionShapes;
    uint32_t m_MeshUsageFlags;
    uint32_t m_MeshHandle;
    IntrusiveListNode<Object> m_ObjectUsers;
    IntrusiveListNode<MeshListenerNode> m_Listeners;
    InstanceID m_Owner;
};

// The names of the channels as messages use them, indexed by channel:
// "vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents".
const char* GetShaderChannelName(ShaderChannel channel);

// The global mesh handle table: slots given out by Mesh::AwakeFromLoad.
// Null before the start-up table ran and after its clean-up.
class HandleAllocator;
HandleAllocator* GetMeshHandleAllocator();
