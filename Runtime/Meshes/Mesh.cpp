/*
 * Runs a mesh's life from creation through loading, editing and notification to tear-down.
 * Geometry sits in one reference-counted payload and device buffers in a second counted holder;
 * writers go through the Unshare methods first, so whoever acquired a reference keeps reading the
 * old block. Users and listeners hang on two circular intrusive lists whose heads are members of
 * the mesh; edits reported to SetChannelsDirty reach the users as a message. MainThreadCleanup
 * must come before destruction for anyone to be told, because the destructor unlinks silently; it
 * nulls both shared pointers, which keeps the destructor from releasing them again.
 */
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Geometry/MeshServicesInterface.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Process/RuntimeStatic.h"
#include "Runtime/Core/Utilities/HandleAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Serialize/SerializedCopy.h"

namespace
{
// Indexed directly by channel number, so the order has to match the ShaderChannel values: tangents
// come last, after the four uv sets.
const char* const kShaderChannelNames[kShaderChannelCount] = {
    "vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents",
};

// The global mesh handle table, with its slot array under DynamicArray.
struct MeshHandleTable
{
    MeshHandleTable() : allocator(kMemDynamicArray) {}
    HandleAllocator allocator;
};
RuntimeStatic<MeshHandleTable> s_MeshHandles(kMemResource, 16, "Meshes", "MeshHandleTable");

// What the engine core reads of meshes.
class MeshServices : public MeshServicesInterface
{
public:
    uint32_t GetMeshUsageFlags(const Mesh& mesh) const override { return mesh.GetMeshUsageFlags(); }
};
MeshServices s_MeshServices;

void InstallMeshServices(void*)
{
    SetMeshServicesInterface(&s_MeshServices);
}
void RemoveMeshServices(void*)
{
    // Clears the interface only while it is still this one, so another implementation installed
    // meanwhile stays in place.
    if (GetMeshServicesInterface() == &s_MeshServices)
        SetMeshServicesInterface(nullptr);
}
// The constant exists for its initializer: the call during static initialization registers the
// install and remove functions.
[[maybe_unused]] const int s_MeshServicesRegistered =
    RegisterRuntimeInitCleanupStatic(0, &InstallMeshServices, &RemoveMeshServices, 0, nullptr);

template<class T>
void MakeListHead(IntrusiveListNode<T>& head)
{
    head.prev = &head;
    head.next = &head;
}

// Unlinks every node (clearing its links) and leaves the head empty.
template<class T>
void UnlinkAll(IntrusiveListNode<T>& head)
{
    // Each removal moves head.next on to the following node, which is what ends the loop. The null
    // test covers a head whose own links were cleared.
    while (head.next != &head && head.next != nullptr)
        head.next->RemoveFromList();
}

template<class T>
size_t CountList(const IntrusiveListNode<T>& head)
{
    size_t count = 0;
    for (const IntrusiveListNode<T>* node = head.next; node != &head && node != nullptr; node = node->next)
        ++count;
    return count;
}
}  // namespace

const char* GetShaderChannelName(ShaderChannel channel)
{
    const int index = static_cast<int>(channel);
    return index >= 0 && index < kShaderChannelCount ? kShaderChannelNames[index] : "";
}

HandleAllocator* GetMeshHandleAllocator()
{
    MeshHandleTable* table = s_MeshHandles.GetIfCreated();
    return table != nullptr ? &table->allocator : nullptr;
}

// A new mesh starts with both dirty bits set, so its first upload sends vertices and indices.
// Handle 0 means no slot; one is requested in AwakeFromLoad, not here.
Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SharedData(SharedMeshData::Create()),
      m_RenderingData(SharedMeshRenderingData::Create()), m_MeshCompression(0), m_IsReadable(true),
      m_KeepVertices(false), m_KeepIndices(false), m_StateFlags(kVerticesDirty | kIndicesDirty),
      m_BoneNameHashes(label), m_Scratch(label), m_RootBoneNameHash(0), m_MaxBoneIndex(kBoneIndexUnknown),
      m_BoneBuffers{nullptr, nullptr, nullptr}, m_MeshUsageFlags(0), m_MeshHandle(0), m_ObjectUsers(nullptr),
      m_Listeners(nullptr), m_Owner(kInstanceIDNone)
{
    MakeListHead(m_ObjectUsers);
    MakeListHead(m_Listeners);
    // Submesh 0 exists from the start, even without geometry, so code that addresses the first
    // submesh has an element to work on.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    m_CollisionShapes.Release();
    UnlinkAll(m_ObjectUsers);
    UnlinkAll(m_Listeners);
    m_ObjectUsers.prev = m_ObjectUsers.next = nullptr;
    m_Listeners.prev = m_Listeners.next = nullptr;
    // A mesh destroyed without its clean-up (never registered) still frees
    // its device buffers and gives its references back.
    if (m_RenderingData != nullptr && UnshareRenderingData())
        m_RenderingData->FreeBuffers();
    FreeBoneBuffers();
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
    if (m_RenderingData != nullptr)
        m_RenderingData->Release(kMemVertexData);
    m_SharedData = nullptr;
    m_RenderingData = nullptr;
    ReleaseHandle();
}

void Mesh::RegisterClass()
{
    NamedObject::RegisterClass();
    RegisterObjectClass<Mesh>(false);
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UploadAndMaybeUnload();
    // A mesh awoken again keeps the slot it has. When the table does not exist the handle stays 0,
    // and a later awakening tries again.
    if (m_MeshHandle == 0)
    {
        if (HandleAllocator* handles = GetMeshHandleAllocator())
            m_MeshHandle = handles->AllocateIndex();
    }
}

void Mesh::PostReadData()
{
    m_CollisionShapes.CreateRequested(this);
}

void Mesh::ReleaseHandle()
{
    // Both MainThreadCleanup and the destructor come through here; the zero test keeps the slot
    // from being given back twice, when it might already belong to another mesh.
    if (m_MeshHandle == 0)
        return;
    if (HandleAllocator* handles = GetMeshHandleAllocator())
        handles->FreeIndex(m_MeshHandle);
    m_MeshHandle = 0;
}

void Mesh::MainThreadCleanup()
{
    // A null payload marks a mesh that was already cleaned up, so a second call sends no second
    // message. The message goes out before anything is released, while receivers can still read
    // the geometry.
    if (m_SharedData != nullptr)
        SendMeshMessage(kOnDidModifyMeshDelete);
    UnlinkAll(m_ObjectUsers);

    // A call-back may unlink its own node; the next one is taken first.
    for (IntrusiveListNode<MeshListenerNode>* node = m_Listeners.next; node != &m_Listeners;)
    {
        IntrusiveListNode<MeshListenerNode>* next = node->next;
        MeshListenerNode* listener = node->owner;
        if (listener->meshDeleted != nullptr)
            listener->meshDeleted(listener->userData, *this);
        node = next;
    }
    UnlinkAll(m_Listeners);

    m_CollisionShapes.Release();

    // Device buffers: the holder is made private before its buffers go, so a
    // draw still holding it keeps what it reads.
    if (m_RenderingData != nullptr && UnshareRenderingData())
        m_RenderingData->FreeBuffers();
    FreeBoneBuffers();
    // With the device buffers gone nothing uploaded is current any more, so both parts count as
    // dirty.
    m_StateFlags |= kVerticesDirty | kIndicesDirty;

    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
    if (m_RenderingData != nullptr)
        m_RenderingData->Release(kMemVertexData);
    m_SharedData = nullptr;
    m_RenderingData = nullptr;
    ReleaseHandle();
}

// The extra reference raises the count above 1, which makes the next edit move the mesh to a copy
// instead of changing what the caller reads.
SharedMeshData* Mesh::AcquireSharedMeshData()
{
    m_SharedData->AddRef();
    return m_SharedData;
}

SharedMeshRenderingData* Mesh::AcquireSharedMeshRenderingData()
{
    m_RenderingData->AddRef();
    return m_RenderingData;
}

// With a job holding a reference the count is 2: the mesh clones, gives up its share (leaving the
// job's 1) and continues on the copy. Pointers and references taken from the payload before this
// call may then belong to the old block, so fetch them afterwards.
bool Mesh::UnshareMeshData()
{
    if (m_SharedData->GetRefCount() == 1)
        return true;
    SharedMeshData* copy = m_SharedData->Clone();
    if (copy == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Mesh: the shared mesh data could not be copied; the change is refused");
        return false;
    }
    // Released only once the copy exists, so a failed clone leaves the mesh with its payload
    // intact.
    m_SharedData->Release(kMemVertexData);
    m_SharedData = copy;
    return true;
}

bool Mesh::UnshareRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return true;
    SharedMeshRenderingData* copy = m_RenderingData->Clone();
    // Fails without a log entry; the clean-up paths then skip freeing buffers and just give their
    // reference back.
    if (copy == nullptr)
        return false;
    m_RenderingData->Release(kMemVertexData);
    m_RenderingData = copy;
    return true;
}

void Mesh::GetStreamsLayout(uint32_t streamMasks[kMaxVertexStreams]) const
{
    // Skinning and blend shapes rewrite positions, normals and tangents, so these share stream 0
    // and the unchanging colors and uvs go to stream 1. The masks are 1 + 2 + 128 = 131 and 4 + 8
    // + 16 + 32 + 64 = 124.
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
    {
        streamMasks[0] = ShaderChannelMask(kShaderChannelVertex) | ShaderChannelMask(kShaderChannelNormal) |
                         ShaderChannelMask(kShaderChannelTangent);
        streamMasks[1] = ShaderChannelMask(kShaderChannelColor) | ShaderChannelMask(kShaderChannelTexCoord0) |
                         ShaderChannelMask(kShaderChannelTexCoord1) | ShaderChannelMask(kShaderChannelTexCoord2) |
                         ShaderChannelMask(kShaderChannelTexCoord3);
        streamMasks[2] = 0;
        streamMasks[3] = 0;
        return;
    }
    m_SharedData->m_VertexData.GetStreamMasks(streamMasks);
    // Stream 0 also claims channels the mesh does not have yet, so a channel added later has a
    // stream. If stream 1 holds 124 and the others nothing, stream 0 gets 131 even when only
    // positions are stored.
    streamMasks[0] = kShaderChannelsAll & ~(streamMasks[1] | streamMasks[2] | streamMasks[3]);
}

bool Mesh::HasChannel(ShaderChannel channel) const
{
    const int index = static_cast<int>(channel);
    return index >= 0 && index < kShaderChannelCount && m_SharedData->m_VertexData.GetChannel(channel).IsValid();
}

// The index must be below the submesh count; it is not checked. The outputs are zeroed first, so a
// refused range reads as empty.
bool Mesh::GetSubMeshIndexRange(uint32_t index, uint32_t& firstIndex, uint32_t& count) const
{
    firstIndex = 0;
    count = 0;
    const SubMesh& subMesh = m_SharedData->m_SubMeshes[index];
    const uint64_t size = m_SharedData->m_IndexBuffer.size();
    // Summed in 64 bits, so a large offset and count cannot wrap round to a small end that would
    // pass the test. With firstByte 12 and 6 indices the end is 24: a 24-byte buffer is just
    // enough, and the first index is 12 / 2 = 6.
    const uint64_t end = static_cast<uint64_t>(subMesh.firstByte) + static_cast<uint64_t>(subMesh.indexCount) * 2;
    // An odd start would split the 16-bit indices, so it is refused like a range that leaves the
    // buffer.
    if ((subMesh.firstByte & 1) != 0 || end > size)
        return false;
    firstIndex = subMesh.firstByte / 2;
    count = subMesh.indexCount;
    return true;
}

const uint16_t* Mesh::GetSubMeshIndexData(uint32_t index) const
{
    uint32_t first, count;
    const dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    // An empty submesh starting exactly at the buffer's end passes the range test, yet has no
    // index to point at; it gets null too.
    if (!GetSubMeshIndexRange(index, first, count) || buffer.empty() ||
        m_SharedData->m_SubMeshes[index].firstByte >= buffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(buffer.data()) + first;
}

uint32_t Mesh::GetSubMeshIndexCount(uint32_t index) const
{
    uint32_t first, count;
    // The return value can be ignored because count is already 0 on failure.
    GetSubMeshIndexRange(index, first, count);
    return count;
}

dynamic_array<BoneInfluence>& Mesh::GetSkinForWriting()
{
    // Must precede the member access, since it may replace m_SharedData. The returned reference is
    // good only until the payload is next replaced, so don't keep it across another edit.
    UnshareMeshData();
    return m_SharedData->m_Skin;
}

dynamic_array<Matrix4x4f>& Mesh::GetBindPosesForWriting()
{
    UnshareMeshData();
    return m_SharedData->m_BindPose;
}

dynamic_array<uint8_t>& Mesh::GetIndexBufferForWriting()
{
    UnshareMeshData();
    return m_SharedData->m_IndexBuffer;
}

VertexData& Mesh::GetVertexDataForWriting()
{
    UnshareMeshData();
    return m_SharedData->m_VertexData;
}

// The format must match exactly, as nothing is converted, while the dimension is only a minimum: a
// request for 2 components accepts a channel storing 4. The vertex may equal the vertex count,
// which is how GetChannelEnd forms its end position.
uint8_t* Mesh::GetChannelPointer(ShaderChannel channel, VertexChannelFormat format, uint32_t minDimension,
                                 uint32_t vertex, uint32_t& stride)
{
    stride = 0;
    const int index = static_cast<int>(channel);
    if (index < 0 || index >= kShaderChannelCount)
        return nullptr;
    VertexData& vertexData = m_SharedData->m_VertexData;
    const ChannelInfo& info = vertexData.GetChannel(channel);
    if (!info.IsValid() || GetChannelFormat(info) != format || info.dimension < minDimension)
        return nullptr;
    uint8_t* pointer = vertexData.GetChannelPointer(channel, vertex);
    if (pointer != nullptr)
        stride = vertexData.GetChannelStride(channel);
    return pointer;
}

void Mesh::AddObjectUser(IntrusiveListNode<Object>& node)
{
    // Taking the node off its present list first lets a user move from one mesh to another, or be
    // added twice, without being linked in two places.
    node.RemoveFromList();
    node.prev = m_ObjectUsers.prev;
    node.next = &m_ObjectUsers;
    // The old tail is reached through the head's prev, so it must be linked to the new node before
    // that pointer is overwritten.
    m_ObjectUsers.prev->next = &node;
    m_ObjectUsers.prev = &node;
}

void Mesh::AddObjectUserFirst(IntrusiveListNode<Object>& node)
{
    node.RemoveFromList();
    node.prev = &m_ObjectUsers;
    node.next = m_ObjectUsers.next;
    m_ObjectUsers.next->prev = &node;
    m_ObjectUsers.next = &node;
}

bool Mesh::HasObjectUser(const IntrusiveListNode<Object>& node) const
{
    for (const IntrusiveListNode<Object>* user = m_ObjectUsers.next; user != &m_ObjectUsers; user = user->next)
    {
        if (user == &node)
            return true;
    }
    return false;
}

void Mesh::AddListener(MeshListenerNode& listener)
{
    IntrusiveListNode<MeshListenerNode>& node = listener.link;
    node.RemoveFromList();
    node.prev = m_Listeners.prev;
    node.next = &m_Listeners;
    m_Listeners.prev->next = &node;
    m_Listeners.prev = &node;
}

size_t Mesh::GetObjectUserCount() const
{
    return CountList(m_ObjectUsers);
}

size_t Mesh::GetListenerCount() const
{
    return CountList(m_Listeners);
}

void Mesh::SendMeshMessage(const MessageIdentifier& message)
{
    MessageHandler* handler = GetMessageHandlerPtr();
    // Without a message handler, or with an identifier that has no index yet, the message is
    // dropped silently.
    if (handler == nullptr || !message.HasIndex())
        return;
    MessageData data;
    data.SetObject(this, CLASS_Mesh);
    for (IntrusiveListNode<Object>* node = m_ObjectUsers.next; node != &m_ObjectUsers;)
    {
        // Read before delivery, because a receiver may unlink its own node while handling the
        // message.
        IntrusiveListNode<Object>* next = node->next;
        Object* receiver = node->owner;
        if (receiver != nullptr)
        {
            const int32_t classID = receiver->GetCachedClassID();
            if (handler->HasMessage(classID, message.messageID))
                handler->DeliverMessage(classID, receiver, message.messageID, data);
        }
        node = next;
    }
}

// Walks the listeners only; object users are reached through SendMeshMessage. Listeners stay
// linked afterwards, even for the deleted kind.
void Mesh::NotifyUsers(MeshNotifyKind kind)
{
    for (IntrusiveListNode<MeshListenerNode>* node = m_Listeners.next; node != &m_Listeners;)
    {
        IntrusiveListNode<MeshListenerNode>* next = node->next;
        MeshListenerNode* listener = node->owner;
        // Any kind other than modified selects the deleted call-back. Either may be null when a
        // listener has no interest in it.
        MeshListenerNode::Callback callback = kind == kMeshNotifyModified ? listener->meshModified : listener->meshDeleted;
        if (callback != nullptr)
            callback(listener->userData, *this);
        node = next;
    }
}

void Mesh::SetChannelsDirty(uint32_t changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        m_StateFlags |= kVerticesDirty;
    if (indicesChanged)
        m_StateFlags |= kIndicesDirty;
    // Collision shapes depend on positions and triangles alone, so a change of colors or uvs
    // leaves the cooked shapes valid.
    if ((changedChannels & ShaderChannelMask(kShaderChannelVertex)) != 0 || indicesChanged)
    {
        m_CollisionShapes.MarkStale();
        FreeScratch();
    }
    // Sent on every call, even with an empty mask and unchanged indices. Listener call-backs are
    // not run from here.
    SendMeshMessage(kOnDidModifyMesh);
}

void Mesh::ClearSkinCache()
{
    FreeScratch();
    // The caches live in the payload: a job may still read them.
    if (!m_SharedData->m_TwoBoneCache.empty() || !m_SharedData->m_OneBoneCache.empty())
    {
        UnshareMeshData();
        m_SharedData->m_TwoBoneCache.clear_dealloc();
        m_SharedData->m_OneBoneCache.clear_dealloc();
    }
    // The remembered maximum describes the old skin; unknown makes CheckBoneIndices scan again.
    m_MaxBoneIndex = kBoneIndexUnknown;
    FreeBoneBuffers();
}

void Mesh::SyncColorByteOrder()
{
    const ChannelInfo& color = m_SharedData->m_VertexData.GetChannel(kShaderChannelColor);
    // The bit is recomputed both ways, so a color channel that was removed or stored in another
    // format loses it as well.
    if (color.IsValid() && GetChannelFormat(color) == VertexChannelFormat::Color &&
        GetGraphicsCapabilities().vertexColorsInDeviceOrder)
        m_StateFlags |= kColorsInDeviceOrder;
    else
        m_StateFlags &= ~kColorsInDeviceOrder;
}

void Mesh::SwapIndexBytes()
{
    if (!UnshareMeshData())
        return;
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    // Swaps the two bytes of each 16-bit index, so 0x1234 becomes 0x3412 and a second call
    // restores it. A lone trailing byte stays as it is.
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

// Caches the largest index rather than the answer, so one scan serves different bone counts. A
// skin using bones 0, 3 and 7 stores 7: it passes for 8 bones and fails for 7.
bool Mesh::CheckBoneIndices(int32_t boneCount)
{
    if (m_MaxBoneIndex == kBoneIndexInvalid)
        return false;
    if (m_MaxBoneIndex != kBoneIndexUnknown)
        return m_MaxBoneIndex < boneCount;
    // Stored before the scan so that the early return on a negative index leaves the failure
    // remembered; a full scan overwrites it.
    m_MaxBoneIndex = kBoneIndexInvalid;
    // Starting from 0 means an empty skin passes for any positive bone count but not for 0.
    int32_t maximum = 0;
    for (const BoneInfluence& influence : m_SharedData->m_Skin)
    {
        for (int32_t bone : influence.boneIndex)
        {
            if (bone < 0)
                return false;
            maximum = std::max(maximum, bone);
        }
    }
    m_MaxBoneIndex = maximum;
    return maximum < boneCount;
}

Mesh* Mesh::InstantiateForFilter(Mesh* mesh, Object& filter)
{
    const InstanceID owner = filter.GetInstanceID();
    // 1.
    if (mesh != nullptr && mesh->m_Owner == owner)
        return mesh;
    // 2.
    if (!IsWorldPlaying())
        LogFormat(kLogModeError, owner,
                  "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please "
                  "use MeshFilter.sharedMesh instead.");
    // 3.
    if (mesh != nullptr && mesh->HasSharedMeshData() && mesh->GetVertexCount() > 0)
    {
        Mesh* copy = static_cast<Mesh*>(
            ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        if (copy == nullptr)
            return nullptr;
        CopySerialized(*mesh, *copy);
        // Named after the field copy, so that the copy cannot overwrite the new name.
        std::string name = mesh->GetName();
        name += " Instance";
        copy->SetName(name.c_str());
        // Ownership is what the first test looks for: passing this copy in again for the same
        // filter returns it without another copy.
        copy->m_Owner = owner;
        return copy;
    }
    // 4.
    if (mesh == nullptr)
    {
        mesh = static_cast<Mesh*>(
            ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        if (mesh == nullptr)
            return nullptr;
    }
    // A mesh without vertices that was passed in is renamed and taken over itself, not copied, so
    // other holders of it see the change.
    mesh->SetName(filter.GetName());
    mesh->m_Owner = owner;
    // Gives the mesh its upload and, if it has none, its handle slot.
    mesh->AwakeFromLoad(kAwakeFromLoadClone);
    return mesh;
}
