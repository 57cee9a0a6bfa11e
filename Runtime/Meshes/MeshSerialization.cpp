// The serialized form of Mesh (class version 8) and the conversion of older
// stored layouts (version 5 and lower: one array per vertex attribute;
// submesh version 1: a strip flag instead of a topology).
//
// Stored meshes are untrusted: after a read the counts, ranges and index
// values are checked against the data (ValidateReadGeometry) before anything
// expands or uploads them; a mesh that fails is logged and left without
// geometry.
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The Vector3f records inside AABB and BlendShapeVertex carry this flag.
constexpr TransferMetaFlags kCompactVectorMask = static_cast<TransferMetaFlags>(0x200000);

// Non-owning view of a vector that lives elsewhere. Transfers work through the pointer, so a read
// lands directly in the owner's x, y and z. The pointer must be set and its target alive for the
// whole call; TransferMeshVector3 ensures both by building the view on its own stack.
struct MeshVector3Field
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

// Sends an existing vector as a nested record of three floats. The flags belong to the record as a
// whole, while its x, y and z are sent without any.
template<class TransferFunction>
void TransferMeshVector3(TransferFunction& transfer, Vector3f& value, const char* name, TransferMetaFlags flags)
{
    MeshVector3Field field{&value};
    transfer.Transfer(field, name, flags);
}

// The same kind of view for a box: two nested vectors, 24 bytes in a plain binary stream. Both
// vectors carry kCompactVectorMask whatever flags the caller gives the box itself.
struct MeshAABBField
{
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferMeshVector3(transfer, box->m_Center, "m_Center", kCompactVectorMask);
        TransferMeshVector3(transfer, box->m_Extent, "m_Extent", kCompactVectorMask);
    }
    AABB* box;
};

// The default suits a box nested in another record, as in SubMesh; Mesh::Transfer passes
// kHideInEditorMask for the mesh's own bounds.
template<class TransferFunction>
void TransferMeshAABB(TransferFunction& transfer, AABB& box, const char* name,
                      TransferMetaFlags flags = kNoTransferFlags)
{
    MeshAABBField field{&box};
    transfer.Transfer(field, name, flags);
}

// Older per-attribute arrays.
struct StoredVector2
{
    // These must stay the sole data members, in this order: ReadOlderVertexArrays copies
    // sizeof(StoredVector2), 8 bytes, per vertex straight into the texture coordinate channel.
    float x = 0.0f, y = 0.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct StoredVector3
{
    // Twelve contiguous bytes, copied unchanged into the position and normal channels, so an added
    // member would spill into the neighbouring vertex attribute.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct StoredVector4
{
    // Sixteen bytes per tangent, with w last; copied as a block like the two smaller records.
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

// Four colour bytes as one unsigned int; a big-endian file swaps it twice so
// the bytes land as stored.
struct StoredColorRGBA
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version of the colour record itself, separate from the mesh's version.
        transfer.SetVersion(2);
        transfer.Transfer(rgba, "rgba");
        // Stored bytes 01 02 03 04 become 04 03 02 01 in memory when the transfer swaps the
        // integer; this second swap restores 01 02 03 04. Without it the first and last colour
        // components would trade places, and so would the middle two.
        if (transfer.IsReading() && transfer.ConvertEndianess())
            SwapEndianBytes(rgba);
    }
};

// The stream holds the matrix row by row (e<row><column>).
const char* const kMatrixElementNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                             "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
}  // namespace

// Whatever is not redefined here comes from the int32_t traits. kIsBasicType has to be hidden with
// false because a matrix is sent as sixteen named elements, not as one value.
template<>
struct SerializeTraits<Matrix4x4f> : SerializeTraits<int32_t>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& matrix, TransferFunction& transfer)
    {
        // k counts in stream order, row by row, while the matrix is indexed column by column: k %
        // 4 is the column and k / 4 the row. For k = 7 (e13) the index is 3 * 4 + 1 = 13; for k =
        // 1 (e01) it is 4.
        for (int k = 0; k < 16; ++k)
            transfer.Transfer(matrix[(k % 4) * 4 + k / 4], kMatrixElementNames[k]);
    }
};

// In a plain binary stream a record takes 44 bytes: five 4-byte fields and a 24-byte box. The
// ranges it holds are taken as stored here and are compared with the buffers later, in
// ValidateReadGeometry.
template<>
struct SerializeTraits<SubMesh> : SerializeTraits<int32_t>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    static void Transfer(SubMesh& subMesh, TransferFunction& transfer)
    {
        // Has to come before the IsOldVersion query below, which concerns this record and not the
        // mesh.
        transfer.SetVersion(2);
        transfer.Transfer(subMesh.firstByte, "firstByte");
        transfer.Transfer(subMesh.indexCount, "indexCount");
        transfer.Transfer(subMesh.topology, "topology");
        transfer.Transfer(subMesh.firstVertex, "firstVertex");
        transfer.Transfer(subMesh.vertexCount, "vertexCount");
        TransferMeshAABB(transfer, subMesh.localAABB, "localAABB");
        // Compiled for readers alone, so isTriStrip never enters a stream or a type tree produced
        // from this record.
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.IsOldVersion(1))
            {
                // Starts at zero so that a record without the flag reads as a triangle list.
                uint32_t isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                // Overrides whatever the topology field delivered, since the strip flag is what
                // counts in version 1. A stored topology of 7 with the flag set ends as 1, inside
                // the range 0 to 5 that ValidateReadGeometry accepts.
                subMesh.topology = isTriStrip != 0 ? 1 : 0;
            }
        }
    }
};

// Each array element is a field of its own with the index in its name. The order, weights before
// bone indices, must match the memory order of BoneInfluence, because TransferSkin moves the same
// records as raw blocks for two of the transfers.
template<>
struct SerializeTraits<BoneInfluence> : SerializeTraits<int32_t>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    static void Transfer(BoneInfluence& influence, TransferFunction& transfer)
    {
        transfer.Transfer(influence.weight[0], "weight[0]");
        transfer.Transfer(influence.weight[1], "weight[1]");
        transfer.Transfer(influence.weight[2], "weight[2]");
        transfer.Transfer(influence.weight[3], "weight[3]");
        transfer.Transfer(influence.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(influence.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(influence.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(influence.boneIndex[3], "boneIndex[3]");
    }
};

namespace
{
// The stored skin record (four float weights, then four int bone indices) is
// the memory record, so the plain binary reader and writer move the whole
// skin as one block; the other transfers go record by record.
static_assert(sizeof(BoneInfluence) == 32, "a stored skin record is 32 bytes");

// Three routes to the same layout: a count followed by 32-byte records. A change to the
// BoneInfluence traits must be mirrored in the memory record, or the block routes and the field
// route would disagree about the stream.
template<class TransferFunction>
void TransferSkin(TransferFunction& transfer, dynamic_array<BoneInfluence>& skin)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        CachedStreamReader& reader = transfer.GetCachedReader();
        // The count comes from the stream and has to be checked before the cast below, where a
        // negative value would turn into an enormous size. A refused count leaves the skin empty.
        if (!reader.ValidateCount(count, sizeof(BoneInfluence)))
        {
            skin.resize_uninitialized(0);
            return;
        }
        // No initial values are needed, as the block read that follows covers every record.
        skin.resize_uninitialized(static_cast<size_t>(count));
        if (count > 0)
            reader.Read(skin.data(), static_cast<size_t>(count) * sizeof(BoneInfluence));
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        int32_t count = static_cast<int32_t>(skin.size());
        transfer.TransferBasicData(count);
        if (count > 0)
            transfer.GetCachedWriter().Write(skin.data(), skin.size() * sizeof(BoneInfluence));
    }
    else
    {
        // Byte-swapping reads come this way too: a block copy would leave each 4-byte weight and
        // index in file order.
        transfer.Transfer(skin, "m_Skin", kHideInEditorMask);
    }
}
}  // namespace

// One displaced vertex of a blend shape. The index names the mesh vertex it applies to, and
// ValidateReadGeometry refuses a mesh where it reaches the vertex count.
template<>
struct SerializeTraits<BlendShapeVertex> : SerializeTraits<int32_t>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    static void Transfer(BlendShapeVertex& vertex, TransferFunction& transfer)
    {
        TransferMeshVector3(transfer, vertex.vertex, "vertex", kCompactVectorMask);
        TransferMeshVector3(transfer, vertex.normal, "normal", kCompactVectorMask);
        TransferMeshVector3(transfer, vertex.tangent, "tangent", kCompactVectorMask);
        transfer.Transfer(vertex.index, "index");
    }
};

// firstVertex and vertexCount select a range of BlendShapeData's vertices, not of the mesh's own
// vertices.
template<>
struct SerializeTraits<MeshBlendShape> : SerializeTraits<int32_t>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    static void Transfer(MeshBlendShape& shape, TransferFunction& transfer)
    {
        transfer.Transfer(shape.firstVertex, "firstVertex");
        transfer.Transfer(shape.vertexCount, "vertexCount");
        transfer.Transfer(shape.hasNormals, "hasNormals");
        transfer.Transfer(shape.hasTangents, "hasTangents");
        // The fields take 4 + 4 + 1 + 1 = 10 bytes; padding to 12 puts the next record back on a
        // 4-byte boundary. Without it the second shape of an array would be read two bytes off.
        transfer.Align();
    }
};

// frameIndex and frameCount select a run of entries in the shapes array. Both are signed, so
// ValidateReadGeometry tests them for negative values as well as for the upper end.
template<>
struct SerializeTraits<MeshBlendShapeChannel> : SerializeTraits<int32_t>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    static void Transfer(MeshBlendShapeChannel& channel, TransferFunction& transfer)
    {
        transfer.Transfer(channel.name, "name");
        transfer.Transfer(channel.nameHash, "nameHash");
        transfer.Transfer(channel.frameIndex, "frameIndex");
        transfer.Transfer(channel.frameCount, "frameCount");
    }
};

namespace
{
// View of the four blend-shape arrays, which refer to each other: channels point into shapes,
// shapes point into vertices, and fullWeights holds one entry per shape. A plain binary stream
// carries no names, so their order is part of the format. With all four empty, the record is four
// zero counts, 16 bytes.
struct BlendShapeDataField
{
    static const char* GetTypeString() { return "BlendShapeData"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data->vertices, "vertices");
        transfer.Transfer(data->shapes, "shapes");
        transfer.Transfer(data->channels, "channels");
        transfer.Transfer(data->fullWeights, "fullWeights");
    }
    BlendShapeData* data;
};

// The arrays of a version-5 (or older) mesh, converted into vertex data.
template<class TransferFunction>
void ReadOlderVertexArrays(TransferFunction& transfer, Mesh& mesh)
{
    dynamic_array<StoredVector3> vertices(kMemTempAlloc);
    dynamic_array<StoredVector2> uv(kMemTempAlloc);
    dynamic_array<StoredVector2> uv1(kMemTempAlloc);
    dynamic_array<StoredVector4> tangents(kMemTempAlloc);
    dynamic_array<StoredVector3> normals(kMemTempAlloc);
    dynamic_array<StoredColorRGBA> colors(kMemTempAlloc);
    // An array that the stored type tree does not contain simply stays empty and adds no channel
    // below.
    transfer.Transfer(vertices, "m_Vertices", kHideInEditorMask);
    transfer.Transfer(uv, "m_UV", kHideInEditorMask);
    transfer.Transfer(uv1, "m_UV1", kHideInEditorMask);
    transfer.Transfer(tangents, "m_Tangents", kHideInEditorMask);
    transfer.Transfer(normals, "m_Normals", kHideInEditorMask);
    transfer.Transfer(colors, "m_Colors", kHideInEditorMask);

    // Positions alone decide the vertex count; longer or shorter arrays for the other attributes
    // never change it.
    const uint32_t n = static_cast<uint32_t>(vertices.size());
    uint32_t mask = 0;
    if (n != 0)
        mask |= ShaderChannelMask(kShaderChannelVertex);
    // Channels follow from non-empty arrays even when there are no positions: normals alone give
    // mask 0x02 with zero vertices.
    if (!tangents.empty())
        mask |= ShaderChannelMask(kShaderChannelTangent);
    if (!normals.empty())
        mask |= ShaderChannelMask(kShaderChannelNormal);
    if (!uv.empty())
        mask |= ShaderChannelMask(kShaderChannelTexCoord0);
    if (!uv1.empty())
        mask |= ShaderChannelMask(kShaderChannelTexCoord1);
    if (!colors.empty())
        mask |= ShaderChannelMask(kShaderChannelColor);

    // A mesh read twice may hold the same channels in other formats: the
    // defaults are forced then, so every array can be copied.
    uint32_t forced = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ShaderChannel channel = static_cast<ShaderChannel>(c);
        const ChannelInfo& info = mesh.GetVertexData().GetChannel(channel);
        // Matters just for channels that are both wanted and already present. The copies below
        // write elements of fixed size, so a channel kept in a smaller format would be overrun
        // into its neighbour.
        if ((mask & ShaderChannelMask(channel)) != 0 && info.IsValid() &&
            (info.format != DefaultVertexChannelFormats[c].format ||
             info.dimension != DefaultVertexChannelFormats[c].dimension))
            forced |= ShaderChannelMask(channel);
    }
    uint32_t streams[kMaxVertexStreams];
    // Passes the mesh's current stream layout on to the resize.
    mesh.GetStreamsLayout(streams);
    // Skipped when count, channels and formats already fit, in which case the arrays overwrite the
    // existing vertices in place.
    if (forced != 0 || mesh.GetVertexCount() != n || mesh.GetChannelsMask() != mask)
        mesh.ResizeVertices(n, mask, forced, DefaultVertexChannelFormats, streams);
    // Covers a resize that did not give the requested count as well as a mesh without positions;
    // the copies rely on room for n vertices.
    if (mesh.GetVertexCount() != n || n == 0)
        return;

    // Taken after the resize, so the channel pointers below refer to the final buffer.
    VertexData& vertexData = mesh.GetVertexDataForWriting();
    auto copy = [&](ShaderChannel channel, const void* source, size_t count, size_t elementSize) {
        uint8_t* out = vertexData.GetChannelPointer(channel);
        if (out == nullptr)
            return;
        // Attributes sharing a stream are interleaved, so the step between vertices is the
        // stream's stride and not the element size.
        const uint32_t stride = vertexData.GetChannelStride(channel);
        // A short array fills just its first vertices: two colours for four vertices leave the
        // last two as the resize made them. Surplus elements are ignored.
        const size_t copies = std::min<size_t>(n, count);
        for (size_t i = 0; i < copies; ++i)
            std::memcpy(out + i * stride, static_cast<const uint8_t*>(source) + i * elementSize, elementSize);
    };
    copy(kShaderChannelVertex, vertices.data(), vertices.size(), sizeof(StoredVector3));
    copy(kShaderChannelNormal, normals.data(), normals.size(), sizeof(StoredVector3));
    copy(kShaderChannelTexCoord0, uv.data(), uv.size(), sizeof(StoredVector2));
    copy(kShaderChannelTexCoord1, uv1.data(), uv1.size(), sizeof(StoredVector2));
    copy(kShaderChannelTangent, tangents.data(), tangents.size(), sizeof(StoredVector4));
    copy(kShaderChannelColor, colors.data(), colors.size(), sizeof(StoredColorRGBA));
}
}  // namespace

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Set after the base class has transferred its own fields, so that it marks the layout of
    // Mesh.
    transfer.SetVersion(8);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // No references: only the payload and the colour order are touched.
        UnshareMeshData();
        return;
    }
    else
    {
        // Compile-time constants, so that calls such as SwapIndexBytes or DecompressMesh are
        // compiled just for the transfers that need them.
        constexpr bool kReading = TransferFunction::IsReading();
        constexpr bool kWriting = TransferFunction::IsWriting();
        // 2. Readers and writers work on a private payload.
        UnshareMeshData();
        // 3. Colours into stored order (the same bytes on this platform).
        const bool colorsInDeviceOrder = (m_StateFlags & kColorsInDeviceOrder) != 0;
        // Stays cleared until step 7, which means that compressing and decompressing in step 6
        // also run with the colours marked as being in stored order.
        m_StateFlags &= ~kColorsInDeviceOrder;

        // 4. Submeshes, blend shapes, skinning and settings.
        transfer.Transfer(m_SharedData->m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
        BlendShapeDataField shapes{&m_Shapes};
        transfer.Transfer(shapes, "m_Shapes", kHideInEditorMask);
        transfer.Transfer(m_SharedData->m_BindPose, "m_BindPose", kHideInEditorMask);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHideInEditorMask);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHideInEditorMask);
        // Has to be transferred before step 5, because a reader picks its branch there by the
        // value it has just read.
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHideInEditorMask);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kHideInEditorMask);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHideInEditorMask);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHideInEditorMask);
        // The four settings before this take one byte each, so they already fill a 4-byte unit.
        transfer.Align();

        // 5. The uncompressed form, or empty placeholders.
        const bool uncompressedCarriesData = m_MeshCompression == 0 || transfer.IsSerializingForCopy();
        // Reader and writer must reach the same answer. A mesh with compression 2 written with the
        // copy option holds its full data here, and a reader without that option would take those
        // fields for placeholders.
        if (uncompressedCarriesData)
        {
            transfer.Transfer(m_SharedData->m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
            // The index buffer goes as bytes, so a single 16-bit index needs two bytes of padding
            // before the skin count.
            transfer.Align();
            if constexpr (kReading)
            {
                // Because the buffer is transferred as bytes, a swapping reader leaves each 16-bit
                // index in file order. The swap must happen before ValidateReadGeometry compares
                // the indices with the vertex count.
                if (transfer.ConvertEndianess())
                    SwapIndexBytes();
            }
            TransferSkin(transfer, m_SharedData->m_Skin);
            bool olderArrays = false;
            // Asked just of the type-tree reader; for the other transfers olderArrays stays false
            // and the current layout is assumed.
            if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
                olderArrays = transfer.IsVersionSmallerOrEqual(5);
            if (olderArrays)
            {
                if constexpr (kReading)
                    ReadOlderVertexArrays(transfer, *this);
            }
            else
            {
                transfer.Transfer(m_SharedData->m_VertexData, "m_VertexData", kHideInEditorMask);
                if constexpr (kReading)
                {
                    // Done here, after the whole block is in, because swapping the vertex bytes
                    // needs the channel formats that arrive with them.
                    if (transfer.ConvertEndianess())
                        m_SharedData->m_VertexData.SwapEndianness();
                }
            }
        }
        else
        {
            // The same fields in the same order as the full form, kept in locals: a writer emits
            // them empty, and a reader discards what it finds, leaving the payload to
            // DecompressMesh.
            dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
            dynamic_array<BoneInfluence> skin(kMemTempAlloc);
            VertexData vertexData;
            transfer.Transfer(indexBuffer, "m_IndexBuffer", kHideInEditorMask);
            transfer.Align();
            TransferSkin(transfer, skin);
            transfer.Transfer(vertexData, "m_VertexData", kHideInEditorMask);
        }
        transfer.Align();

        // 6. The compressed form.
        {
            CompressedMesh compressed;
            if constexpr (kWriting)
            {
                // When the uncompressed form carries the data, the compressed one is still
                // written, but empty, so the stream has the same fields either way.
                if (!uncompressedCarriesData)
                    CompressMesh(compressed, *this, GetMeshCompressionSettings(m_MeshCompression));
            }
            transfer.Transfer(compressed, "m_CompressedMesh", kHideInEditorMask);
            if constexpr (kReading)
            {
                // A mesh stored before this field existed has nothing to decode. DidReadLastField
                // refers to the latest transfer, so no other field may be transferred in between.
                bool present = true;
                if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
                    present = transfer.DidReadLastField();
                // A partly read form is not expanded: after a failure the geometry is cleared at
                // the end instead.
                if (!uncompressedCarriesData && present && !transfer.HasFailed())
                    DecompressMesh(compressed, *this);
            }
        }

        // 7. Colours back into device order.
        if (colorsInDeviceOrder)
            m_StateFlags |= kColorsInDeviceOrder;

        // 8. Bounds and usage.
        TransferMeshAABB(transfer, m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);

        // 9. Baked collision meshes: always written empty. A reader hands
        // each non-empty array to the physics module, whose result becomes
        // that collision shape; an empty array leaves the shape as it was.
        {
            dynamic_array<uint8_t> baked(kMemTempAlloc);
            const auto adoptBaked = [&](bool convex) {
                if constexpr (kReading)
                {
                    IPhysics* physics = GetIPhysics();
                    // Without a physics module the bytes have still been consumed, so the stream
                    // position stays right; they are just not used.
                    if (baked.empty() || physics == nullptr || transfer.HasFailed())
                        return;
                    // The result is handed over as it comes, including null when the module builds
                    // nothing.
                    m_CollisionShapes.SetBaked(
                        physics->CreateMeshFromBakedData(convex ? kPhysicsMeshConvex : kPhysicsMeshTriangle,
                                                         baked.data(), baked.size()),
                        convex);
                }
                else
                {
                    (void)convex;
                }
            };
            transfer.Transfer(baked, "m_BakedConvexCollisionMesh", kHideInEditorMask);
            transfer.Align();
            adoptBaked(true);
            // One array serves both transfers. If the second leaves it untouched, the convex bytes
            // must not be there to be taken for a triangle mesh.
            baked.clear();
            transfer.Transfer(baked, "m_BakedTriangleCollisionMesh", kHideInEditorMask);
            transfer.Align();
            adoptBaked(false);
        }

        if constexpr (kReading)
        {
            // Everything from here concerns derived state: data cached from the previous geometry
            // is dropped and both buffers are marked dirty, before the new content is either
            // accepted or cleared.
            ClearSkinCache();
            m_StateFlags |= kVerticesDirty | kIndicesDirty;
            // After a failed read the arrays may be half filled, so they are cleared without being
            // examined. A complete read may still hold values that do not fit together, which is
            // what validation looks for.
            if (transfer.HasFailed())
                ClearReadGeometry();
            else
                ValidateReadGeometry();
        }
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Mesh)

void Mesh::ClearReadGeometry()
{
    // Clearing must not reach a payload that another mesh also uses; if no private one can be had,
    // nothing is changed.
    if (!UnshareMeshData())
        return;
    m_SharedData->m_VertexData.Clear();
    m_SharedData->m_IndexBuffer.clear_dealloc();
    m_SharedData->m_Skin.clear_dealloc();
    m_SharedData->m_SubMeshes.clear_dealloc();
    // One default submesh remains, so a cleared mesh still has a submesh 0 with no indices.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
    m_SharedData->m_BindPose.clear_dealloc();
    // Blend shapes belong to the mesh itself, not to the shared payload, and their indices would
    // otherwise refer to vertices that are gone.
    m_Shapes.Clear();
    m_StateFlags &= ~kColorsInDeviceOrder;
    m_StateFlags |= kVerticesDirty | kIndicesDirty;
}

// Looks for the first inconsistency and stops there: each later check runs only while problem is
// null. The order matters, since the index scan depends on the even byte count established at the
// top. On failure the reason is logged, the geometry is cleared and false is returned; the
// transfer itself is not marked as failed.
bool Mesh::ValidateReadGeometry()
{
    const SharedMeshData& data = *m_SharedData;
    const uint32_t vertexCount = data.m_VertexData.GetVertexCount();
    const char* problem = nullptr;
    if ((data.m_IndexBuffer.size() & 1u) != 0)
        problem = "the index buffer has an odd byte count";
    for (size_t i = 0; problem == nullptr && i < data.m_SubMeshes.size(); ++i)
    {
        const SubMesh& subMesh = data.m_SubMeshes[i];
        // Computed in 64 bits because the stored values are arbitrary: firstByte 4 with indexCount
        // 0x7FFFFFFF would wrap to 2 in 32 bits and appear to fit.
        const uint64_t end = static_cast<uint64_t>(subMesh.firstByte) + 2ull * subMesh.indexCount;
        if ((subMesh.firstByte & 1u) != 0 || end > data.m_IndexBuffer.size())
            problem = "a submesh lies outside the index buffer";
        else if (subMesh.topology < 0 || subMesh.topology > 5)
            problem = "a submesh has an unknown topology";
        else if (static_cast<uint64_t>(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            problem = "a submesh's vertex range lies outside the vertices";
    }
    if (problem == nullptr)
    {
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data());
        const size_t count = data.m_IndexBuffer.size() / 2;
        // Scans the whole buffer, including indices that no submesh uses. With 4 vertices the
        // highest accepted index is 3, and with no vertices the buffer has to be empty.
        for (size_t i = 0; i < count; ++i)
        {
            if (indices[i] >= vertexCount)
            {
                problem = "an index refers past the last vertex";
                break;
            }
        }
    }
    // An empty skin is valid and means an unskinned mesh; otherwise there must be exactly one
    // record per vertex.
    if (problem == nullptr && !data.m_Skin.empty() && data.m_Skin.size() != vertexCount)
        problem = "the bone weights do not match the vertex count";
    for (size_t i = 0; problem == nullptr && i < data.m_Skin.size(); ++i)
        for (int32_t bone : data.m_Skin[i].boneIndex)
            if (bone < 0)
                problem = "a bone index is negative";
    for (size_t i = 0; problem == nullptr && i < m_Shapes.shapes.size(); ++i)
    {
        const MeshBlendShape& shape = m_Shapes.shapes[i];
        if (static_cast<uint64_t>(shape.firstVertex) + shape.vertexCount > m_Shapes.vertices.size())
            problem = "a blend shape lies outside its vertices";
    }
    for (size_t i = 0; problem == nullptr && i < m_Shapes.vertices.size(); ++i)
        if (m_Shapes.vertices[i].index >= vertexCount)
            problem = "a blend-shape vertex refers past the last vertex";
    // Holds for meshes without blend shapes too, where both arrays are empty.
    if (problem == nullptr && m_Shapes.fullWeights.size() != m_Shapes.shapes.size())
        problem = "the blend-shape weights do not match the shapes";
    for (size_t i = 0; problem == nullptr && i < m_Shapes.channels.size(); ++i)
    {
        const MeshBlendShapeChannel& channel = m_Shapes.channels[i];
        // The signs are tested before the casts. Otherwise frameIndex -1 with frameCount 1 would
        // become the largest 64-bit value plus one, wrap to 0 and pass.
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            static_cast<uint64_t>(channel.frameIndex) + static_cast<uint64_t>(channel.frameCount) >
                m_Shapes.shapes.size())
            problem = "a blend-shape channel lies outside the shapes";
    }
    if (problem == nullptr)
        return true;
    // Logged before clearing; problem points to a string literal, so it does not depend on the
    // data being removed.
    LogFormat(kLogModeError, GetInstanceID(), "Mesh '%s' is corrupt and was left empty: %s.", GetName(), problem);
    ClearReadGeometry();
    return false;
}
