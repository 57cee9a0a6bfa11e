// A mesh's device buffers: the upload of dirty vertex streams and indices,
// the unload of CPU copies a non-readable mesh does not keep, the conversion
// of channel formats the device cannot read, the draw buffers of a draw and
// the bone-weight buffers of device skinning. Main thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/StripAndQuadExpansion.h"

#include <algorithm>
#include <cstring>

namespace
{
// FillBuffer's flag: the data stays valid until the device consumed it.
const uint32_t kFillPassByPointer = 1;

bool HasStripOrQuadSubMeshes(const dynamic_array<SubMesh>& subMeshes)
{
    for (const SubMesh& subMesh : subMeshes)
    {
        if (subMesh.topology == kPrimitiveTriangleStrip || subMesh.topology == kPrimitiveQuads)
            return true;
    }
    return false;
}

// 1 + the highest stream a channel of the layout uses; 0 without channels.
int LayoutStreamCount(const VertexChannelLayout& layout)
{
    int count = 0;
    for (const ChannelInfo& channel : layout.channels)
    {
        // Dimension 0 marks a channel the layout does not have. Channels in streams 0 and 2 give
        // 3: the gap counts, because the result bounds stream positions.
        if (channel.dimension != 0)
            count = std::max(count, channel.stream + 1);
    }
    return count;
}

int BoneBufferSlot(int kind)
{
    switch (kind)
    {
        case 4: return 0;
        case 2: return 1;
        case 1: return 2;
        default: return -1;
    }
}

// Bytes per vertex: 3 vertices take 96, 48 or 12. Unknown kinds would get 4 here, so GetBoneBuffer
// rules them out through the slot first.
uint32_t BoneRecordSize(int kind)
{
    return kind == 4 ? 32u : kind == 2 ? 16u : 4u;
}
}  // namespace

// Lists the mesh's streams, then the additional mesh's, then default streams, and asks the format
// for the declaration that matches this order. Without vertices or a vertex format it returns
// false with out cleared. No reference is taken on the buffers, so the caller keeps the rendering
// data alive while it uses out.
bool FillMeshDrawBuffers(const SharedMeshData* payload, const SharedMeshRenderingData* renderingData,
                         const SharedMeshData* additionalPayload,
                         const SharedMeshRenderingData* additionalRenderingData, uint32_t requestedChannels,
                         VertexBuffer* stream0Replacement, MeshDrawBuffers& out)
{
    out.Clear();
    if (payload == nullptr || renderingData == nullptr || renderingData->m_VertexFormat == nullptr ||
        payload->m_VertexData.GetVertexCount() == 0)
        return false;
    MeshVertexFormat* format = renderingData->m_VertexFormat;
    out.indexBuffer = renderingData->m_IndexBuffer;
    out.indexByteCount = out.indexBuffer != nullptr ? renderingData->m_IndexByteCount : 0;

    // The mesh's streams keep their positions, so that the stream numbers
    // of the declaration are positions in the list.
    const int ownStreams = std::min(LayoutStreamCount(format->GetLayout()), static_cast<int>(kMaxVertexStreams));
    for (int s = 0; s < ownStreams && out.streamCount < MeshDrawBuffers::kMaxStreams; ++s)
        out.streams[out.streamCount++] = renderingData->m_Streams[s];
    // Only the buffer is exchanged. The stride stays that of the mesh's stream 0, so the
    // replacement needs vertices of the same size.
    if (stream0Replacement != nullptr)
    {
        if (out.streamCount == 0)
            out.streamCount = 1;
        out.streams[0].buffer = stream0Replacement;
    }

    uint32_t available = payload->m_VertexData.GetChannelMask();
    const MeshVertexFormat* extra = nullptr;
    if (additionalPayload != nullptr && additionalRenderingData != nullptr &&
        additionalRenderingData->m_VertexFormat != nullptr)
    {
        // A mesh that has neither streams nor a replacement gets an empty entry at position 0, so
        // that the first extra stream still lands at 1.
        extra = additionalRenderingData->m_VertexFormat;
        // The declaration numbers the extra streams from 1 + the mesh's
        // highest stream (1 at least).
        while (out.streamCount < std::max(1, ownStreams) && out.streamCount < MeshDrawBuffers::kMaxStreams)
            out.streams[out.streamCount++] = GfxVertexStream{};
        const int extraStreams = LayoutStreamCount(extra->GetLayout());
        for (int s = 0; s < extraStreams && s < kMaxVertexStreams && out.streamCount < MeshDrawBuffers::kMaxStreams; ++s)
            out.streams[out.streamCount++] = additionalRenderingData->m_Streams[s];
        available |= additionalPayload->m_VertexData.GetChannelMask();
    }

    // Default streams: at most two more, appended only while room is left.
    GfxVertexStream defaults[MeshDrawBuffers::kMaxStreams + 2];
    // total starts at the present count and grows with each default stream, from 1 to 3 when two
    // are added. The scratch array has two entries to spare; the copy back below keeps the list
    // within kMaxStreams.
    int total = out.streamCount;
    std::memcpy(defaults, out.streams, sizeof(GfxVertexStream) * static_cast<size_t>(out.streamCount));
    format->AddDefaultStreams(defaults, total, static_cast<int>(payload->m_VertexData.GetVertexCount()),
                              requestedChannels, available, extra);
    for (int s = out.streamCount; s < total && s < MeshDrawBuffers::kMaxStreams; ++s)
        out.streams[s] = defaults[s];
    out.streamCount = std::min(total, static_cast<int>(MeshDrawBuffers::kMaxStreams));

    out.declaration = format->GetVertexDeclaration(requestedChannels, extra);
    bool anyStream = false;
    for (int s = 0; s < out.streamCount; ++s)
        anyStream = anyStream || out.streams[s].buffer != nullptr;
    return out.indexBuffer != nullptr || anyStream;
}

// Sends only the parts flagged dirty and clears the flags at the end, so an early return of false
// leaves the mesh dirty and a later call can try again.
bool Mesh::UploadToDevice()
{
    if (!HasGfxDevice() || m_SharedData == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();

    // The converted ranges of strip and quad submeshes are written into the
    // payload: a payload a reader still holds is copied first.
    const bool uploadIndices = (m_StateFlags & kIndicesDirty) != 0;
    const bool expand = uploadIndices && HasStripOrQuadSubMeshes(m_SharedData->m_SubMeshes) &&
                        m_SharedData->GetIndexCount() > 0;
    // This comes before the snapshot is acquired, whose own reference would make the payload count
    // as held by a reader.
    if (expand && !UnshareMeshData())
        return false;
    // 1.
    SharedMeshData* snapshot = AcquireSharedMeshData();
    const int usage = (m_StateFlags & kDynamic) != 0 ? 1 : 0;
    const int mode = (m_StateFlags & kStreamHint) != 0 ? 1 : 0;
    if (!UnshareRenderingData())
    {
        // No fill has used the snapshot yet, so its reference is given back directly and not
        // through the device.
        snapshot->Release(kMemVertexData);
        return false;
    }
    SharedMeshRenderingData& rendering = *m_RenderingData;

    // 2.
    if ((m_StateFlags & kVerticesDirty) != 0)
    {
        FreeBoneBuffers();
        const VertexData& vertexData = snapshot->m_VertexData;
        const uint32_t vertexCount = vertexData.GetVertexCount();
        // Null with vertices left means the CPU copy was unloaded. Null with a count of 0 is an
        // emptied mesh, which does enter the loop and frees the buffer of each stream.
        const uint8_t* block = vertexData.GetDataPtr();
        // A vertex block freed by an unload has nothing to upload: the
        // buffers keep what they hold.
        if (block != nullptr || vertexCount == 0)
        {
            for (int s = 0; s < kMaxVertexStreams; ++s)
            {
                const StreamInfo& stream = vertexData.GetStream(s);
                if (stream.channelMask != 0 && vertexCount > 0)
                {
                    GfxVertexStream& entry = rendering.m_Streams[s];
                    if (entry.buffer == nullptr)
                        entry.buffer = device.NewVertexBuffer();
                    // Widened before the multiplication, so the product cannot wrap at 32 bits; 3
                    // positions of 12 bytes give 36.
                    const uint64_t size = static_cast<uint64_t>(stream.stride) * vertexCount;
                    // The device may still read the block after this call returns. The snapshot
                    // reference, passed on by DropSharedMeshData after the last fill, keeps the
                    // block alive for it.
                    device.FillBuffer(entry.buffer, usage, mode, size, block + stream.offset, kFillPassByPointer);
                    device.LabelBuffer(entry.buffer, GetName());
                    entry.stride = stream.stride;
                }
                else
                    rendering.FreeVertexBuffer(s);
            }
            rendering.m_VertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vertexData.GetChannelLayout());
        }
    }

    // 3.
    if (uploadIndices)
    {
        const uint32_t indexCount = snapshot->GetIndexCount();
        if (indexCount < 1)
            rendering.FreeIndexBuffer();
        else
        {
            rendering.CreateIndexBuffer();
            if (expand)
            {
                // The expansion goes into a scratch copy, so the payload keeps its original
                // indices. Two quads, 8 indices, gain 12 triangle indices behind them: 20 indices
                // or 40 bytes, the converted range starting at byte 16.
                dynamic_array<uint16_t> indices(kMemTempAlloc);
                indices.resize_uninitialized(indexCount);
                std::memcpy(indices.data(), snapshot->m_IndexBuffer.data(), static_cast<size_t>(indexCount) * 2);
                ExpandStripAndQuadIndices(snapshot->m_SubMeshes, indices);
                const uint64_t bytes = static_cast<uint64_t>(indices.size()) * 2;
                // Flag 0, because the scratch array is destroyed at the end of this block and
                // cannot be read later.
                device.FillBuffer(rendering.m_IndexBuffer, usage, mode, bytes, indices.data(), 0);
                rendering.m_IndexByteCount = static_cast<uint32_t>(bytes);
            }
            else
            {
                const uint64_t bytes = static_cast<uint64_t>(indexCount) * 2;
                device.FillBuffer(rendering.m_IndexBuffer, usage, mode, bytes, snapshot->m_IndexBuffer.data(),
                                  kFillPassByPointer);
                rendering.m_IndexByteCount = static_cast<uint32_t>(bytes);
            }
            device.LabelBuffer(rendering.m_IndexBuffer, GetName());
        }
    }

    // 4.
    device.DropSharedMeshData(snapshot);
    // 5.
    m_StateFlags &= ~(kVerticesDirty | kIndicesDirty);
    FreeBoneBuffers();
    return true;
}

// Conversion can make the vertices dirty and so precedes the upload, and CPU data is freed only
// when no upload is outstanding; a failed one returns early. Bone weights keep both copies,
// whatever the keep flags say.
void Mesh::UploadAndMaybeUnload()
{
    if (m_SharedData == nullptr)
        return;
    // 1.
    ClearSkinCache();
    ConvertUnsupportedChannelFormats();
    if (IsDirty() && !UploadToDevice())
        return;
    // 2.
    if (m_IsReadable || !m_SharedData->m_Skin.empty())
        return;
    // 3.
    if (!UnshareMeshData())
        return;
    // Readers of the old payload keep their data, since the frees act on the mesh's private one.
    // Vertex count and channel layout outlive FreeData; only the data pointer becomes null, which
    // the upload and the conversion test for.
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.FreeData();
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.clear_dealloc();
}

// Rewrites half-float and byte channels as floats where the device cannot read them and marks the
// vertices dirty for the upload that follows. The payload must exist; UploadAndMaybeUnload checks
// that before the call.
void Mesh::ConvertUnsupportedChannelFormats()
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    const VertexData& vertexData = m_SharedData->m_VertexData;
    ChannelFormat formats[kShaderChannelCount];
    vertexData.GetChannelFormats(formats);
    uint32_t convert = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = vertexData.GetChannel(static_cast<ShaderChannel>(c));
        if (!channel.IsValid())
            continue;
        const VertexChannelFormat format = GetChannelFormat(channel);
        const bool unsupported = (format == VertexChannelFormat::Float16 && !caps.hasHalfFloatVertexData) ||
                                 (format == VertexChannelFormat::Byte && !caps.hasByteVertexData);
        if (!unsupported)
            continue;
        formats[c].format = static_cast<uint8_t>(VertexChannelFormat::Float);
        // A normal of four halves becomes three floats, 8 bytes to 12. Other channels keep their
        // dimension, so a tangent keeps its fourth component.
        formats[c].dimension = c == kShaderChannelNormal ? 3 : channel.dimension;
        convert |= 1u << c;
    }
    // A vertex block freed by an unload has nothing to convert.
    if (convert != 0 && vertexData.GetDataPtr() != nullptr && UnshareMeshData())
    {
        uint32_t streams[kMaxVertexStreams];
        GetStreamsLayout(streams);
        // Fetched again from the mesh, because UnshareMeshData may have replaced the payload
        // vertexData refers to.
        VertexData& own = m_SharedData->m_VertexData;
        if (own.Resize(own.GetVertexCount(), convert, 0, streams, formats))
            m_StateFlags |= kVerticesDirty;
    }
    SyncColorByteOrder();
}

// A dirty mesh that is neither readable nor keeps its vertices is not uploaded from here. Neither
// is the additional mesh, which contributes what its last upload left. If the upload fails, the
// rendering data already there is used.
bool Mesh::GetDrawBuffers(MeshDrawBuffers& out, uint32_t requestedChannels, Mesh* additionalMesh)
{
    // 1.
    if ((m_IsReadable || m_KeepVertices) && IsDirty())
        UploadToDevice();
    // 2.-4.
    const SharedMeshData* additionalPayload = nullptr;
    const SharedMeshRenderingData* additionalRendering = nullptr;
    if (additionalMesh != nullptr && additionalMesh->m_SharedData != nullptr)
    {
        additionalPayload = additionalMesh->m_SharedData;
        additionalRendering = additionalMesh->m_RenderingData;
    }
    return FillMeshDrawBuffers(m_SharedData, m_RenderingData, additionalPayload, additionalRendering,
                               requestedChannels, nullptr, out);
}

// Makes the buffer of a kind on first use and returns the cached one until FreeBoneBuffers runs.
// An unsupported kind, a missing device, missing weights or a mesh without an index buffer give
// null.
VertexBuffer* Mesh::GetBoneBuffer(int kind)
{
    const int slot = BoneBufferSlot(kind);
    if (slot < 0 || !HasGfxDevice())
        return nullptr;
    if (m_BoneBuffers[slot] != nullptr)
        return m_BoneBuffers[slot];
    const void* weights = GetBoneWeights(kind);
    if (weights == nullptr)
        return nullptr;
    MeshDrawBuffers buffers;
    // A dirty mesh may be uploaded in this call, so the slot is filled only afterwards; filled
    // earlier, it would be freed again by the upload.
    if (!GetDrawBuffers(buffers, GetChannelsMask(), nullptr) || buffers.indexBuffer == nullptr)
        return nullptr;
    // The draw-buffer step may have uploaded, which frees bone buffers and
    // may move the caches: ask for the weights again.
    weights = GetBoneWeights(kind);
    if (weights == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* buffer = device.NewVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    const uint64_t size = static_cast<uint64_t>(GetSkin().size()) * BoneRecordSize(kind);
    // Flag 0 leaves the device with no claim on the weights after the call, so the skin cache may
    // be cleared while the buffer lives on.
    device.FillBuffer(buffer, 0, 0, size, weights, 0);
    m_BoneBuffers[slot] = buffer;
    return buffer;
}

void Mesh::FreeBoneBuffers()
{
    for (VertexBuffer*& buffer : m_BoneBuffers)
    {
        if (buffer != nullptr && HasGfxDevice())
            GetGfxDevice().FreeBuffer(buffer);
        buffer = nullptr;
    }
}

// --- Render-node data ---

void MeshRenderingData::Init(Mesh& mesh, Mesh* additionalMesh, InstanceID renderer, SharedGfxBuffer* replacement,
                             SharedGfxBuffer* second)
{
    // Each pointer kept here gets a reference of its own, which Release gives back. The members
    // are overwritten without a release, so a node in use is released before it is set up again.
    payload = mesh.AcquireSharedMeshData();
    renderingData = mesh.AcquireSharedMeshRenderingData();
    if (additionalMesh != nullptr && additionalMesh->HasSharedMeshData())
    {
        additionalPayload = additionalMesh->AcquireSharedMeshData();
        additionalRenderingData = additionalMesh->AcquireSharedMeshRenderingData();
    }
    else
    {
        additionalPayload = nullptr;
        additionalRenderingData = nullptr;
    }
    rendererInstanceID = renderer;
    stream0Replacement = replacement;
    secondBuffer = second;
    if (replacement != nullptr)
        replacement->AddRef();
    if (second != nullptr)
        second->AddRef();
}

// The loops run over the addresses of the members, so each one becomes null after its release and
// a second call changes nothing.
void MeshRenderingData::Release()
{
    for (SharedMeshData** data : {&payload, &additionalPayload})
    {
        if (*data != nullptr)
            (*data)->Release(kMemVertexData);
        *data = nullptr;
    }
    for (SharedMeshRenderingData** data : {&renderingData, &additionalRenderingData})
    {
        if (*data != nullptr)
            (*data)->Release(kMemVertexData);
        *data = nullptr;
    }
    for (SharedGfxBuffer** buffer : {&stream0Replacement, &secondBuffer})
    {
        if (*buffer != nullptr)
            (*buffer)->Release(kMemGeometry);
        *buffer = nullptr;
    }
    rendererInstanceID = kInstanceIDNone;
}

bool MeshRenderingData::GetDrawBuffers(uint32_t requestedChannels, MeshDrawBuffers& out) const
{
    // Uses only the references Init took and uploads nothing. Without a replacement the null
    // leaves the mesh's own stream 0 in place.
    VertexBuffer* replacement =
        stream0Replacement != nullptr ? static_cast<VertexBuffer*>(stream0Replacement->GetBuffer()) : nullptr;
    return FillMeshDrawBuffers(payload, renderingData, additionalPayload, additionalRenderingData,
                               requestedChannels, replacement, out);
}
