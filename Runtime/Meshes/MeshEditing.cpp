// Mesh editing: the operations scripts and engine code build and read meshes
// with. Every mutating operation makes the payload private first and ends by
// marking what changed (dirty bits, "OnDidModifyMesh", bounds messages).
//
// Ranges of submeshes that leave the index buffer count as empty for every
// reader here; indices at or past the vertex count (possible only in data
// that was not validated by SetIndices) are skipped by bounds and normals.
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/TriangleStrips.h"

namespace
{
constexpr uint32_t kVertexBit = 1u << kShaderChannelVertex;

// The refusal texts.
const char kVerticesTooLarge[] = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const char kVerticesTooSmall[] =
    "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.";
// The placeholder takes the channel's name from GetShaderChannelName.
const char kChannelOutOfBounds[] =
    "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
const char kTrianglesNull[] = "failed setting triangles. triangles is NULL";
const char kSetSubMeshOutOfBounds[] = "Failed setting triangles. Submesh index is out of bounds.";
const char kTrianglesNotMultipleOf3[] =
    "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.";
const char kIndicesOutOfBounds[] =
    "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d";
const char kGetTrianglesOutOfBounds[] = "Failed getting triangles. Submesh index is out of bounds.";
const char kTopologyLinesOrPoints[] = "Failed getting triangles. Submesh topology is lines or points.";
const char kGetIndicesOutOfBounds[] = "Failed getting indices. Submesh index is out of bounds.";

// Grows a box point by point. The limits start inverted, so the first point replaces both: x
// values 1 and then -2 give a span of -2 to 1.
struct MinMax
{
    Vector3f minimum = Vector3f(1e30f, 1e30f, 1e30f);
    Vector3f maximum = Vector3f(-1e30f, -1e30f, -1e30f);
    bool any = false;

    void Encapsulate(const Vector3f& p)
    {
        minimum = min(minimum, p);
        maximum = max(maximum, p);
        any = true;
    }
    // Without any point the limits are still inverted, so a default AABB is returned instead of a
    // box made from them.
    AABB Box() const { return any ? AABB::FromMinMax(minimum, maximum) : AABB(); }
};

// The position i counts indices, not bytes; the flag decides how wide each one is read.
inline uint32_t ReadIndex(const void* indices, uint32_t i, bool sixteenBit)
{
    return sixteenBit ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
}

// A vertex-data view of caller memory holding one channel in a given format.
bool ExtractChannel(const VertexData& source, ShaderChannel channel, void* destination, VertexChannelFormat format,
                    uint8_t dimension)
{
    // On a missing channel the destination is left untouched, so callers that ignore the result
    // must fill or size it themselves beforehand.
    if (!source.GetChannel(channel).IsValid() || destination == nullptr)
        return false;
    const uint32_t count = source.GetVertexCount();
    // The view points at the caller's memory, so CopyChannels writes there directly in the
    // requested format. The memory must hold one element for each vertex of the source.
    VertexData view;
    if (!view.InitSingleChannelView(destination, count, channel, format, dimension))
        return false;
    VertexData::CopyChannels(count, ShaderChannelMask(channel), source, view);
    return true;
}
}  // namespace

// ---- Vertex count and channels ----

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t forcedChannels,
                          const ChannelFormat* formats)
{
    // Passes on the present stream layout, so a plain resize keeps channels in the streams they
    // already use.
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    ResizeVertices(vertexCount, wantedChannels, forcedChannels, formats, streams);
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t forcedChannels,
                          const ChannelFormat* formats, const uint32_t* streamMasks)
{
    const uint32_t current = GetChannelsMask();
    // An equal count and mask are not enough to stop here when channels are forced, because a
    // forced channel may be getting a new format.
    if (vertexCount == GetVertexCount() && forcedChannels == 0 && wantedChannels == current)
        return;
    // The payload may be shared with other meshes, so it is made private before anything in it
    // changes.
    if (!UnshareMeshData())
        return;
    if (formats == nullptr)
        formats = DefaultVertexChannelFormats;
    const uint32_t colorBit = ShaderChannelMask(kShaderChannelColor);
    // The byte-order state describes packed colour bytes. Once an existing colour channel is
    // forced into another format it no longer applies.
    if ((forcedChannels & colorBit) != 0 && (current & colorBit) != 0 &&
        formats[kShaderChannelColor].format != static_cast<uint8_t>(VertexChannelFormat::Color))
        ClearColorByteOrder();

    // Only missing channels are added, and forced ones are set even when present. With current
    // 0b0011, wanted 0b0110 and nothing forced, set is 0b0100 and remove is 0b0001.
    const uint32_t set = forcedChannels | (wantedChannels & ~current);
    const uint32_t remove = current & ~wantedChannels;
    if (!m_SharedData->m_VertexData.Resize(vertexCount, set, remove, streamMasks, formats))
        return;
    dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skin;
    // Skin influences run parallel to the vertices, so a non-empty array follows the new count,
    // with added entries zeroed. A mesh without skin stays without.
    if (!skin.empty() && skin.size() != vertexCount)
    {
        BoneInfluence zero;
        std::memset(&zero, 0, sizeof(zero));
        skin.resize_initialized(vertexCount, zero);
    }
    m_StateFlags |= kVerticesDirty;
}

bool Mesh::SetChannelFormat(ShaderChannel channel, VertexChannelFormat format, uint8_t dimension)
{
    const int index = static_cast<int>(channel);
    if (index < 0 || index >= kShaderChannelCount)
        return false;
    const ChannelInfo& info = GetVertexData().GetChannel(channel);
    // A channel that already matches returns before the payload is unshared, so repeated calls
    // with the same format cost no copy.
    if (info.IsValid() && GetChannelFormat(info) == format && info.dimension == dimension)
        return true;
    if (!UnshareMeshData())
        return false;
    VertexData& vertexData = m_SharedData->m_VertexData;
    ChannelFormat formats[kShaderChannelCount];
    // Starts from the formats in use and replaces one entry, so the new layout leaves the other
    // channels' formats as they are.
    vertexData.GetChannelFormats(formats);
    formats[index].format = static_cast<uint8_t>(format);
    formats[index].dimension = dimension;
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    if (!vertexData.Resize(vertexData.GetVertexCount(), ShaderChannelMask(channel), 0, streams, formats))
        return false;
    m_StateFlags |= kVerticesDirty;
    return true;
}

void Mesh::RemoveChannel(ShaderChannel channel)
{
    // The presence test comes first, so removing an absent channel does not split a shared
    // payload.
    if (!HasChannel(channel) || !UnshareMeshData())
        return;
    VertexData& vertexData = m_SharedData->m_VertexData;
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    // No channel is added here, so no formats are supplied.
    vertexData.Resize(vertexData.GetVertexCount(), 0, ShaderChannelMask(channel), streams, nullptr);
    m_StateFlags |= kVerticesDirty;
}

// Copies tightly packed elements into a channel, byte for byte. The caller must already have made
// the payload private and set a format whose element is elementSize bytes; nothing is converted
// here.
void Mesh::WriteChannel(ShaderChannel channel, const void* source, uint32_t elementSize, uint32_t count)
{
    VertexData& vertexData = m_SharedData->m_VertexData;
    uint8_t* destination = vertexData.GetChannelPointer(channel, 0);
    if (destination == nullptr)
        return;
    const uint32_t stride = vertexData.GetChannelStride(channel);
    // Bounds the writes to the vertices that exist, in case a preceding resize did not reach the
    // requested count.
    count = std::min(count, vertexData.GetVertexCount());
    const uint8_t* from = static_cast<const uint8_t*>(source);
    // The two pointers advance by different steps, because channels can be interleaved: with
    // 12-byte positions in a 24-byte stride, the source moves 12 bytes while the destination moves
    // 24.
    for (uint32_t v = 0; v < count; ++v, destination += stride, from += elementSize)
        std::memcpy(destination, from, elementSize);
}

void Mesh::LogChannelOutOfBounds(ShaderChannel channel)
{
    LogFormat(kLogModeError, 0, kChannelOutOfBounds, GetShaderChannelName(channel));
}

bool Mesh::SetChannelArray(ShaderChannel channel, VertexChannelFormat format, uint8_t dimension, const void* source,
                           uint32_t elementSize, uint32_t count)
{
    // Passing nothing is how a caller deletes a channel, so it counts as success and skips the
    // size check.
    if (source == nullptr || count == 0)
    {
        RemoveChannel(channel);
        return true;
    }
    // Tested before unsharing, so a refused array leaves the mesh and its sharing as they were.
    if (count != GetVertexCount())
    {
        LogChannelOutOfBounds(channel);
        return false;
    }
    // The order matters: the payload is made private, then the channel gets the source's format,
    // and only then do the raw bytes fit what WriteChannel copies into.
    if (!UnshareMeshData() || !SetChannelFormat(channel, format, dimension))
        return false;
    WriteChannel(channel, source, elementSize, count);
    return true;
}

// ---- Setting channel arrays ----

bool Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    if (count > kMeshMaxVertexCount)
    {
        LogFormat(kLogModeError, GetInstanceID(), kVerticesTooLarge);
        return false;
    }
    // A null pointer is accepted with a count of 0, which empties the vertex array.
    if (positions == nullptr && count > 0)
        return false;
    const uint32_t previous = GetVertexCount();
    // Only shrinking can leave an index without its vertex. Going from 4 vertices to 3 is refused
    // if an index 3 remains anywhere in the buffer, whichever submesh it belongs to, so callers
    // replace or clear the indices first.
    if (count < previous)
    {
        // The scan only reads, so it runs on the possibly shared payload and a refusal causes no
        // copy.
        const dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(buffer.data());
        const size_t indexCount = buffer.size() / 2;
        for (size_t i = 0; i < indexCount; ++i)
        {
            if (indices[i] >= count)
            {
                LogFormat(kLogModeError, GetInstanceID(), kVerticesTooSmall);
                return false;
            }
        }
    }
    if (!UnshareMeshData())
        return false;

    if (count != previous)
    {
        // The position bit is added to the mask so that a mesh without positions gains that
        // channel in the same resize.
        ResizeVertices(count, GetChannelsMask() | kVertexBit);
        const uint32_t others = GetChannelsMask() & ~kVertexBit;
        // Vertices appended to existing ones get default values in the other channels. Growing
        // from 4 to 6 fills 2 vertices starting at vertex 4; positions are left out because they
        // are written below.
        if (count > previous && previous != 0 && others != 0)
            m_SharedData->m_VertexData.SetDefaultChannelValues(previous, count - previous, others);
    }
    // Must precede the write, which copies whole Vector3f elements and so needs three floats for
    // each vertex.
    if (!SetChannelFormat(kShaderChannelVertex, VertexChannelFormat::Float, 3))
        return false;
    WriteChannel(kShaderChannelVertex, positions, sizeof(Vector3f), count);
    SetChannelsDirty(kVertexBit, false);
    // Bounds follow only a changed count here. A caller that moves the same number of vertices
    // calls RecalculateBounds itself when the boxes have to follow.
    if (count != previous)
        RecalculateBounds();
    return true;
}

bool Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    // A failure returns before the dirty bit and the message, so listeners hear only of changes
    // that took place. Removing the normals with a null array counts as such a change.
    if (!SetChannelArray(kShaderChannelNormal, VertexChannelFormat::Float, 3, normals, sizeof(Vector3f), count))
        return false;
    m_StateFlags |= kVerticesDirty;
    SendMeshMessage(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    if (!SetChannelArray(kShaderChannelTangent, VertexChannelFormat::Float, 4, tangents, sizeof(Vector4f), count))
        return false;
    m_StateFlags |= kVerticesDirty;
    SendMeshMessage(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetUVs(int uvSet, const float* values, int dimension, uint32_t count)
{
    if (uvSet < 0 || uvSet > 3 || dimension < 1 || dimension > 4)
        return false;
    const ShaderChannel channel = static_cast<ShaderChannel>(kShaderChannelTexCoord0 + uvSet);
    // The element size follows the dimension: two components are read as 8 bytes per vertex, so
    // values must be packed without padding.
    if (!SetChannelArray(channel, VertexChannelFormat::Float, static_cast<uint8_t>(dimension), values,
                         static_cast<uint32_t>(dimension) * sizeof(float), count))
        return false;
    SetChannelsDirty(ShaderChannelMask(channel), false);
    return true;
}

bool Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    if (!SetChannelArray(kShaderChannelColor, VertexChannelFormat::Color, 4, colors, sizeof(ColorRGBA32), count))
        return false;
    // The byte-order state has to match the bytes just stored. With the channel removed there are
    // none, so it is cleared instead of synchronised.
    if (colors == nullptr || count == 0)
        ClearColorByteOrder();
    else
        SyncColorByteOrder();
    m_StateFlags |= kVerticesDirty;
    SendMeshMessage(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    if (!SetChannelArray(kShaderChannelColor, VertexChannelFormat::Float, 4, colors, sizeof(ColorRGBAf), count))
        return false;
    // Float colours have no packed byte order, so a state left from earlier 32-bit colours must
    // go.
    ClearColorByteOrder();
    m_StateFlags |= kVerticesDirty;
    SendMeshMessage(kOnDidModifyMesh);
    return true;
}

// ---- Reading channel arrays ----

void Mesh::ExtractVertexArray(Vector3f* destination) const
{
    ExtractChannel(GetVertexData(), kShaderChannelVertex, destination, VertexChannelFormat::Float, 3);
}

void Mesh::ExtractNormalArray(Vector3f* destination) const
{
    ExtractChannel(GetVertexData(), kShaderChannelNormal, destination, VertexChannelFormat::Float, 3);
}

void Mesh::ExtractColorArray32(ColorRGBA32* destination) const
{
    ExtractChannel(GetVertexData(), kShaderChannelColor, destination, VertexChannelFormat::Color, 4);
}

void Mesh::ExtractColorArray(ColorRGBAf* destination) const
{
    ExtractChannel(GetVertexData(), kShaderChannelColor, destination, VertexChannelFormat::Float, 4);
}

void Mesh::ExtractUVArray(int uvSet, float* destination, int dimension) const
{
    if (uvSet < 0 || uvSet > 3)
        return;
    ExtractChannelFloats(static_cast<ShaderChannel>(kShaderChannelTexCoord0 + uvSet), destination, dimension);
}

bool Mesh::ExtractChannelFloats(ShaderChannel channel, float* destination, int dimension) const
{
    // The range check also makes the narrowing of dimension to uint8_t below lossless.
    if (dimension < 1 || dimension > 4 || !HasChannel(channel))
        return false;
    return ExtractChannel(GetVertexData(), channel, destination, VertexChannelFormat::Float,
                          static_cast<uint8_t>(dimension));
}

// ---- Indices ----

void Mesh::GetTriangles(dynamic_array<uint32_t>& output) const
{
    // Cleared once here because AppendTriangles only adds. A submesh of lines or points logs an
    // error and adds nothing, while the others still contribute.
    output.clear();
    for (uint32_t i = 0; i < GetSubMeshCount(); ++i)
        AppendTriangles(output, static_cast<int>(i));
}

void Mesh::AppendTriangles(dynamic_array<uint32_t>& output, int submesh) const
{
    if (submesh < 0 || static_cast<uint32_t>(submesh) >= GetSubMeshCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), kGetTrianglesOutOfBounds);
        return;
    }
    const SubMesh& subMesh = GetSubMesh(submesh);
    const uint16_t* indices = GetSubMeshIndexData(submesh);
    // Without index data the count is forced to 0, so none of the cases below reads through the
    // null pointer.
    const uint32_t count = indices != nullptr ? GetSubMeshIndexCount(submesh) : 0;
    switch (subMesh.topology)
    {
        case kPrimitiveTriangles:
            for (uint32_t i = 0; i < count; ++i)
                output.push_back(indices[i]);
            break;
        case kPrimitiveQuads:
            // Each quad is split along its first and third corner: 3, 4, 5, 6 becomes 3, 4, 5 and
            // 3, 5, 6, which keeps the winding. One to three indices left over at the end are
            // dropped.
            for (uint32_t q = 0; q + 4 <= count; q += 4)
            {
                const uint32_t quad[6] = {indices[q], indices[q + 1], indices[q + 2],
                                          indices[q], indices[q + 2], indices[q + 3]};
                for (uint32_t index : quad)
                    output.push_back(index);
            }
            break;
        case kPrimitiveTriangleStrip:
            if (count > 0)
                AppendStripAsTriangles(indices, count, output);
            break;
        default:
            LogFormat(kLogModeError, GetInstanceID(), kTopologyLinesOrPoints);
            break;
    }
}

void Mesh::GetIndices(dynamic_array<uint32_t>& output, int submesh) const
{
    output.clear();
    if (submesh < 0 || static_cast<uint32_t>(submesh) >= GetSubMeshCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), kGetIndicesOutOfBounds);
        return;
    }
    const uint16_t* indices = GetSubMeshIndexData(submesh);
    const uint32_t count = indices != nullptr ? GetSubMeshIndexCount(submesh) : 0;
    output.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        output.push_back(indices[i]);
}

// Replaces one submesh's indices inside the buffer shared by all submeshes. The checks run before
// the buffer is touched, so a refusal keeps the old indices. Then the submesh's byte range is
// resized, the later submeshes are moved along, the indices are written, and the vertex range and
// bounds are derived from them.
bool Mesh::SetIndices(const void* indices, uint32_t count, int submesh, int32_t topology, uint32_t options)
{
    const bool resizeOnly = (options & kMeshIndicesResizeOnly) != 0;
    const bool sixteenBit = (options & kMeshIndices16Bit) != 0;
    if (!UnshareMeshData())
        return false;
    // Null indices are an error only when there is something to copy. A resize-only call just
    // makes room, so it needs no data and skips the index validation too.
    if (indices == nullptr && count > 0 && !resizeOnly)
    {
        LogFormat(kLogModeError, GetInstanceID(), kTrianglesNull);
        return false;
    }
    if (submesh < 0 || static_cast<uint32_t>(submesh) >= GetSubMeshCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), kSetSubMeshOutOfBounds);
        return false;
    }
    // Only triangle lists have their count checked. Quads with a remainder are stored as given,
    // and AppendTriangles ignores the incomplete last one.
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        LogFormat(kLogModeError, GetInstanceID(), kTrianglesNotMultipleOf3);
        return false;
    }
    const uint32_t vertexCount = GetVertexCount();
    if (!resizeOnly)
    {
        // The whole array is checked before any write, so one bad index cannot leave a
        // half-replaced submesh. The check also bounds the values that are narrowed to 16 bits
        // further down.
        for (uint32_t i = 0; i < count; ++i)
        {
            if (ReadIndex(indices, i, sixteenBit) >= vertexCount)
            {
                LogFormat(kLogModeError, GetInstanceID(), kIndicesOutOfBounds, static_cast<int>(count),
                          static_cast<int>(vertexCount));
                return false;
            }
        }
    }

    // Resize the submesh's byte range. A recorded range that leaves the
    // buffer holds nothing: it becomes an empty range at the buffer's end,
    // so no other submesh's indices are taken for its own.
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    SubMesh& target = subMeshes[submesh];
    const size_t size = buffer.size();
    uint32_t oldFirstIndex, oldCount;
    const bool inside = GetSubMeshIndexRange(static_cast<uint32_t>(submesh), oldFirstIndex, oldCount);
    // A range that does not lie inside starts at the end of the buffer, rounded down to an even
    // byte so 16-bit access stays aligned: a size of 7 gives offset 6.
    const size_t first = inside ? static_cast<size_t>(oldFirstIndex) * 2 : (size & ~static_cast<size_t>(1));
    const size_t oldBytes = inside ? static_cast<size_t>(oldCount) * 2 : 0;
    const size_t newBytes = static_cast<size_t>(count) * 2;
    if (newBytes > oldBytes)
    {
        const size_t grow = newBytes - oldBytes;
        // The buffer grows first, because the tail is about to move past the old end. With 3
        // indices at byte 0 growing to 6 in a 14-byte buffer, the size becomes 20, the 8 tail
        // bytes move from 6 to 12, and bytes 6 to 11 are zeroed.
        buffer.resize_uninitialized(size + grow);
        // A size that did not change as asked means the growth failed. No submesh record has been
        // altered yet, so returning here keeps them in step with the buffer.
        if (buffer.size() != size + grow)
            return false;
        // Fetched after the resize, which may have moved the storage.
        uint8_t* data = buffer.data();
        std::memmove(data + first + newBytes, data + first + oldBytes, size - first - oldBytes);
        std::memset(data + first + oldBytes, 0, grow);
    }
    else if (newBytes < oldBytes)
    {
        const size_t shrink = oldBytes - newBytes;
        uint8_t* data = buffer.data();
        // The tail is pulled down before the buffer is cut; the other way round its last bytes
        // would be lost. Source and destination can overlap, hence memmove.
        std::memmove(data + first, data + first + shrink, size - first - shrink);
        buffer.resize_uninitialized(size - shrink);
    }
    target.firstByte = static_cast<uint32_t>(first);
    target.indexCount = count;
    target.topology = topology;
    // Later submeshes are laid end to end. Each offset is built from the one before, so the loop
    // must run upwards: a submesh at byte 0 with 6 indices puts the next at byte 12.
    for (size_t j = static_cast<size_t>(submesh) + 1; j < subMeshes.size(); ++j)
        subMeshes[j].firstByte = subMeshes[j - 1].firstByte + 2 * subMeshes[j - 1].indexCount;

    if (!resizeOnly && count > 0)
    {
        // Taken from the resized buffer, as an earlier pointer could refer to released storage.
        uint16_t* destination = reinterpret_cast<uint16_t*>(buffer.data() + first);
        if (sixteenBit)
            std::memcpy(destination, indices, newBytes);
        else
            for (uint32_t i = 0; i < count; ++i)
                destination[i] = static_cast<uint16_t>(static_cast<const uint32_t*>(indices)[i]);
    }

    // The shortcut avoids scanning the indices: submesh 0 is recorded as using all vertices and
    // takes the mesh's own box.
    if ((options & kMeshIndicesWholeMeshRange) != 0)
    {
        subMeshes[0].firstVertex = 0;
        subMeshes[0].vertexCount = vertexCount;
        subMeshes[0].localAABB = m_LocalAABB;
    }
    else
    {
        // Reads the indices back from the buffer, so it has to come after they are written.
        RecalculateSubMeshVertexRange(submesh);
        // Callers that skip the bounds keep the submesh's previous box, and neither the bounds
        // message nor the user notification goes out from here.
        if ((options & kMeshIndicesSkipBounds) == 0)
        {
            subMeshes[submesh].localAABB = ComputeSubMeshBounds(submesh);
            SendMeshMessage(kOnDidModifyMeshBounds);
            NotifyUsers(kMeshNotifyModified);
        }
    }
    // Collision data is marked stale only on request; SetTriangles requests it on each call, while
    // direct callers of SetIndices pass the option themselves.
    if ((options & kMeshIndicesMarkCollisionStale) != 0)
        m_CollisionShapes.MarkStale();
    SetChannelsDirty(0, true);
    return true;
}

bool Mesh::SetTriangles(const uint32_t* indices, uint32_t count, int submesh, bool calculateBounds)
{
    uint32_t options = kMeshIndicesMarkCollisionStale;
    if (!calculateBounds)
        options |= kMeshIndicesSkipBounds;
    return SetIndices(indices, count, submesh, kPrimitiveTriangles, options);
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    if (!UnshareMeshData())
        return;
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    const size_t current = subMeshes.size();
    // Zero submeshes means zero indices, so both arrays give their memory back.
    if (count == 0)
    {
        buffer.clear_dealloc();
        subMeshes.clear_dealloc();
    }
    else if (count < current)
    {
        // Submeshes lie in order, so everything from the first removed one onwards goes. If
        // submesh 1 starts at byte 6, reducing to one submesh leaves 6 bytes. The minimum keeps a
        // recorded offset past the end from enlarging the buffer.
        const size_t cut = std::min<size_t>(subMeshes[count].firstByte, buffer.size());
        buffer.resize_uninitialized(cut);
        subMeshes.resize_uninitialized(count);
    }
    else if (count > current)
    {
        // Added submeshes all start at the current end of the buffer. They may share that offset,
        // because SetIndices recomputes the offsets of those behind the one it fills.
        SubMesh added;
        added.firstByte = static_cast<uint32_t>(buffer.size());
        subMeshes.resize_initialized(count, added);
        if (recalculateBounds)
            RecalculateBounds();
    }
}

// Finds the span of vertices a submesh touches. The payload must already be private and the
// submesh index valid, as neither is checked here.
void Mesh::RecalculateSubMeshVertexRange(uint32_t submesh)
{
    SubMesh& subMesh = m_SharedData->m_SubMeshes[submesh];
    const uint16_t* indices = GetSubMeshIndexData(submesh);
    const uint32_t count = indices != nullptr ? GetSubMeshIndexCount(submesh) : 0;
    if (count == 0)
    {
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        return;
    }
    uint32_t lowest = indices[0];
    uint32_t highest = indices[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        lowest = std::min<uint32_t>(lowest, indices[i]);
        highest = std::max<uint32_t>(highest, indices[i]);
    }
    subMesh.firstVertex = lowest;
    // Both ends are included: indices 3, 4, 5, 6 give a first vertex of 3 and a count of 4. Unused
    // vertices in between are counted as well.
    subMesh.vertexCount = highest - lowest + 1;
}

// ---- Bounds, normals, clearing, copying ----

AABB Mesh::ComputeSubMeshBounds(uint32_t submesh) const
{
    // The cast only serves to obtain the channel iterator; the positions are read, not written.
    Mesh& self = const_cast<Mesh&>(*this);
    StrideIterator<Vector3f> positions = self.GetChannelBegin<Vector3f>(kShaderChannelVertex, VertexChannelFormat::Float, 3);
    const uint16_t* indices = GetSubMeshIndexData(submesh);
    const uint32_t count = indices != nullptr ? GetSubMeshIndexCount(submesh) : 0;
    // Without positions or indices the result is a default AABB, the same as when no index refers
    // to an existing vertex.
    if (positions.IsNull() || count == 0)
        return AABB();
    const uint32_t vertexCount = GetVertexCount();
    MinMax box;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (indices[i] < vertexCount)
            box.Encapsulate(positions[indices[i]]);
    }
    return box.Box();
}

// Rebuilds the mesh box from every vertex, used by an index or not, and then each submesh box from
// the vertices its indices name.
void Mesh::RecalculateBounds()
{
    if (!UnshareMeshData())
        return;
    StrideIterator<Vector3f> positions = GetChannelBegin<Vector3f>(kShaderChannelVertex, VertexChannelFormat::Float, 3);
    const uint32_t vertexCount = GetVertexCount();
    MinMax box;
    if (!positions.IsNull())
    {
        for (uint32_t v = 0; v < vertexCount; ++v)
            box.Encapsulate(positions[v]);
        // Blend shape entries are offsets from the base vertex, so each is added to it before
        // widening the box: a vertex at x = 1 with an offset of 2 extends it to 3. Each entry
        // counts at full weight and on its own.
        for (const BlendShapeVertex& delta : m_Shapes.vertices)
        {
            if (delta.index < vertexCount)
                box.Encapsulate(positions[delta.index] + delta.vertex);
        }
    }
    m_LocalAABB = box.Box();
    // The submesh boxes come from base positions alone, so they can be smaller than the mesh box
    // when shapes push vertices outwards.
    for (uint32_t i = 0; i < GetSubMeshCount(); ++i)
        m_SharedData->m_SubMeshes[i].localAABB = ComputeSubMeshBounds(i);
    // Sent once all boxes are stored, so a listener that reads them sees the new values.
    SendMeshMessage(kOnDidModifyMeshBounds);
    NotifyUsers(kMeshNotifyModified);
}

// Replaces the mesh's own box and leaves the submesh boxes alone. The box is a member of the mesh,
// not of the payload, so no unsharing is needed.
void Mesh::SetBounds(const AABB& box)
{
    m_LocalAABB = box;
    SendMeshMessage(kOnDidModifyMeshBounds);
    NotifyUsers(kMeshNotifyModified);
}

void Mesh::RecalculateNormals()
{
    const uint32_t vertexCount = GetVertexCount();
    if (vertexCount == 0 || !UnshareMeshData())
        return;
    const ChannelFormat& positionFormat = DefaultVertexChannelFormats[kShaderChannelVertex];
    const ChannelFormat& normalFormat = DefaultVertexChannelFormats[kShaderChannelNormal];
    // The loops below go through Vector3f iterators, so both channels are first put into the
    // default formats. This also creates the normal channel when the mesh has none.
    if (!SetChannelFormat(kShaderChannelVertex, static_cast<VertexChannelFormat>(positionFormat.format),
                          positionFormat.dimension) ||
        !SetChannelFormat(kShaderChannelNormal, static_cast<VertexChannelFormat>(normalFormat.format),
                          normalFormat.dimension))
        return;

    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    // Gives quads and strips as plain triangles, so a single loop covers these topologies.
    GetTriangles(triangles);
    // Fetched after the format changes, since relaying out the vertex data would leave earlier
    // iterators pointing at old storage.
    StrideIterator<Vector3f> positions = GetChannelBegin<Vector3f>(kShaderChannelVertex, VertexChannelFormat::Float, 3);
    StrideIterator<Vector3f> normals = GetChannelBegin<Vector3f>(kShaderChannelNormal, VertexChannelFormat::Float, 3);
    if (positions.IsNull() || normals.IsNull())
        return;
    // The faces are summed into this channel, so old normals have to be cleared first.
    for (uint32_t v = 0; v < vertexCount; ++v)
        normals[v] = Vector3f::zero;
    for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
    {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        // The cross product is left unnormalised; its length is twice the triangle's area, so
        // larger faces weigh more at shared vertices. Corners (0,0,0), (1,0,0) and (0,1,0) give
        // (0,0,1).
        const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const float length = Magnitude(normals[v]);
        // A vertex without faces, or whose faces cancel out, has length 0 and keeps a zero normal
        // instead of being divided by zero.
        if (length > 0.0f)
            normals[v] = normals[v] / length;
    }
    m_StateFlags |= kVerticesDirty;
    SendMeshMessage(kOnDidModifyMesh);
}

void Mesh::Clear(bool keepVertexLayout)
{
    if (!UnshareMeshData())
        return;
    // Read before the channels are dropped, so the dirty marking at the end still names those that
    // were there.
    const uint32_t channels = GetChannelsMask();
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    subMeshes.clear();
    // A cleared mesh keeps one default submesh, so submesh 0 can be filled by SetIndices without
    // calling SetSubMeshCount first.
    subMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_SharedData->m_IndexBuffer.clear_dealloc();

    VertexData& vertexData = m_SharedData->m_VertexData;
    if (vertexData.GetVertexCount() > 0)
    {
        if (keepVertexLayout)
        {
            uint32_t streams[kMaxVertexStreams];
            // Resizes to no vertices while adding and removing no channel, so the layout is ready
            // for the next SetVertices.
            vertexData.GetStreamMasks(streams);
            vertexData.Resize(0, 0, 0, streams, nullptr);
        }
        else
        {
            vertexData.Clear();
            m_StateFlags |= kVerticesDirty;
        }
    }
    if (!m_SharedData->m_Skin.empty())
        m_SharedData->m_Skin.clear_dealloc();
    ClearColorByteOrder();
    ClearSkinCache();
    SetChannelsDirty(channels, true);
}

// Takes over the source's vertices, indices, submeshes and skin, then transforms positions,
// normals and tangents in place in this mesh's private payload. The source's payload is acquired
// on entry, so each way out has to release it exactly once.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& transform)
{
    // Hold the source's payload: it stays the same while this mesh changes.
    SharedMeshData* from = const_cast<Mesh&>(source).AcquireSharedMeshData();
    if (!UnshareMeshData())
    {
        from->Release(kMemVertexData);
        return;
    }
    // If both meshes still point at one payload, there is nothing to copy, and assigning its
    // arrays to themselves is avoided.
    const bool samePayload = from == m_SharedData;
    VertexData& vertexData = m_SharedData->m_VertexData;
    if (!samePayload && !vertexData.CopyWithChannels(from->m_VertexData, kShaderChannelsAll))
    {
        from->Release(kMemVertexData);
        return;
    }

    const uint32_t vertexCount = vertexData.GetVertexCount();
    StrideIterator<Vector3f> positions = GetChannelBegin<Vector3f>(kShaderChannelVertex, VertexChannelFormat::Float, 3);
    if (!positions.IsNull())
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[v] = transform.MultiplyPoint3(positions[v]);

    StrideIterator<Vector3f> normals = GetChannelBegin<Vector3f>(kShaderChannelNormal, VertexChannelFormat::Float, 3);
    if (!normals.IsNull())
    {
        // Normals need the inverse transpose to stay perpendicular under uneven scaling. A scale
        // of 2 along x turns (1,1,0) into (0.5,1,0) before normalising, where the plain matrix
        // would give (2,1,0).
        Matrix3x3f normalMatrix(transform);
        normalMatrix.InvertTranspose();
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const Vector3f n = normalMatrix.MultiplyVector3(normals[v]);
            const float length = Magnitude(n);
            normals[v] = length > 0.0f ? n / length : n;
        }
    }

    StrideIterator<Vector4f> tangents = GetChannelBegin<Vector4f>(kShaderChannelTangent, VertexChannelFormat::Float, 4);
    if (!tangents.IsNull())
    {
        // Tangents lie along the surface, so they take the plain 3x3 part of the transform, not
        // the inverse transpose.
        const Matrix3x3f tangentMatrix(transform);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const Vector4f t = tangents[v];
            const Vector3f d = tangentMatrix.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            const float length = Magnitude(d);
            const Vector3f unit = length > 0.0f ? d / length : d;
            // Only the direction is transformed and normalised; w is carried over unchanged.
            tangents[v] = Vector4f(unit, t.w);
        }
    }

    if (!samePayload)
    {
        m_SharedData->m_IndexBuffer.assign(from->m_IndexBuffer.begin(), from->m_IndexBuffer.end());
        m_SharedData->m_SubMeshes.assign(from->m_SubMeshes.begin(), from->m_SubMeshes.end());
        m_SharedData->m_Skin.assign(from->m_Skin.begin(), from->m_Skin.end());
    }
    // The colour bytes came from the source, so the flag for their byte order must as well. This
    // mesh's other state flags are kept.
    m_StateFlags = static_cast<uint8_t>((m_StateFlags & ~kColorsInDeviceOrder) |
                                        (source.m_StateFlags & kColorsInDeviceOrder));
    m_LocalAABB = source.m_LocalAABB;
    // Read before the release below, after which the payload may no longer exist.
    const uint32_t channels = from->m_VertexData.GetChannelMask();
    from->Release(kMemVertexData);

    // Cached collision shapes and skin data were built from the old geometry, so both are
    // invalidated along with the channels and indices.
    m_CollisionShapes.MarkStale();
    SetChannelsDirty(channels, true);
    ClearSkinCache();
}
