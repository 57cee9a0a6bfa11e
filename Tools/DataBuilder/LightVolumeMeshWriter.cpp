/*
 * Builds the closed meshes that stand for light volumes, two spheres made from an icosahedron and
 * one pyramid, and stores each as a binary Mesh record in a serialized file. Geometry is generated
 * as shared corners with triangle indices, scaled where it must enclose the unit sphere, and wound
 * outwards before normals are derived from a point inside. The record writer then packs indices
 * and vertices into a set of plain structs that mirror the stored mesh. Their Transfer methods fix
 * the field order of the record, so those calls must not be reordered.
 */
#include "Tools/DataBuilder/LightVolumeMeshWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// Corners shared between faces, and three indices into them per triangle.
struct VolumeGeometry
{
    std::vector<Vector3f> positions;
    std::vector<uint32_t> triangles;
};

// Turns every triangle so that (b - a) x (c - a) points out of the volume,
// the front faces the light draws keep under back-face culling; `inside` is
// a point within the volume.
void WindFrontFacesOutwards(VolumeGeometry& g, const Vector3f& inside)
{
    // A trailing group of fewer than three indices is left alone.
    for (size_t t = 0; t + 2 < g.triangles.size(); t += 3)
    {
        const Vector3f& a = g.positions[g.triangles[t]];
        const Vector3f& b = g.positions[g.triangles[t + 1]];
        const Vector3f& c = g.positions[g.triangles[t + 2]];
        const Vector3f centre = (a + b + c) * (1.0f / 3.0f);
        // In a convex volume the way from an inner point to a face's centre runs along the outward
        // normal, so a negative product means the face is turned inwards. Swapping two corners
        // reverses the cross product. A product of 0 leaves the face as it is, so the inner point
        // must not lie in a face's plane.
        if (Dot(Cross(b - a, c - a), centre - inside) < 0.0f)
            std::swap(g.triangles[t + 1], g.triangles[t + 2]);
    }
}

// The twelve corners are the cyclic arrangements of (0, ±1, ±p) with p the golden ratio, about
// 1.618, pushed onto the unit sphere. The index list holds 20 faces.
VolumeGeometry Icosahedron()
{
    const float p = (1.0f + std::sqrt(5.0f)) * 0.5f;
    VolumeGeometry g;
    const float v[12][3] = {{-1, p, 0}, {1, p, 0},  {-1, -p, 0}, {1, -p, 0}, {0, -1, p},  {0, 1, p},
                            {0, -1, -p}, {0, 1, -p}, {p, 0, -1},  {p, 0, 1},  {-p, 0, -1}, {-p, 0, 1}};
    for (const auto& q : v)
        g.positions.push_back(Normalize(Vector3f(q[0], q[1], q[2])));
    g.triangles = {0, 11, 5, 0, 5, 1,  0, 1, 7,  0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
                   3, 9, 4, 3, 4, 2,  3, 2, 6,  3, 6, 8,  3, 8, 9,   4, 9, 5, 2, 4, 11, 6, 2, 10,  8, 6, 7, 9, 8, 1};
    return g;
}

// Each triangle split in four, the new corners pushed out onto the sphere.
VolumeGeometry Subdivided(const VolumeGeometry& in)
{
    VolumeGeometry g;
    g.positions = in.positions;
    // New corners by edge. Two neighbouring triangles meet the same edge in opposite directions,
    // so the key is sorted, and both get the same corner instead of two that coincide. An
    // icosahedron has 30 edges, which gives 12 + 30 = 42 corners and 80 triangles.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
    auto middle = [&](uint32_t a, uint32_t b) {
        const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
        auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        // The sum need not be halved, since Normalize removes the length. It must not be zero, so
        // the two ends of an edge may not be opposite points of the sphere.
        g.positions.push_back(Normalize(g.positions[a] + g.positions[b]));
        const uint32_t index = static_cast<uint32_t>(g.positions.size() - 1);
        middles[key] = index;
        return index;
    };
    for (size_t t = 0; t + 2 < in.triangles.size(); t += 3)
    {
        const uint32_t a = in.triangles[t];
        const uint32_t b = in.triangles[t + 1];
        const uint32_t c = in.triangles[t + 2];
        const uint32_t ab = middle(a, b);
        const uint32_t bc = middle(b, c);
        const uint32_t ca = middle(c, a);
        // Three triangles at the old corners, then the one in the middle, each running the same
        // way round as the triangle it came from.
        g.triangles.insert(g.triangles.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    return g;
}

// Scales a sphere of corners on the unit sphere so that its nearest face
// plane lies at distance 1.
void ScaleToHoldTheUnitSphere(VolumeGeometry& g)
{
    // Corners on the unit sphere cannot give a face plane farther out than 1, so 1 is a sound
    // starting value. Taking the absolute distance makes the result independent of the winding,
    // which is settled only later.
    float nearest = 1.0f;
    for (size_t t = 0; t + 2 < g.triangles.size(); t += 3)
    {
        const Vector3f& a = g.positions[g.triangles[t]];
        const Vector3f n = Normalize(Cross(g.positions[g.triangles[t + 1]] - a, g.positions[g.triangles[t + 2]] - a));
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    // Flat faces cut inside the sphere their corners lie on, so the corners have to move outwards.
    // For the plain icosahedron the nearest plane is at about 0.795, and its corners end up at a
    // radius of about 1.258. A face plane through the origin would make this a division by zero.
    for (Vector3f& p : g.positions)
        p = p * (1.0f / nearest);
}

// The apex is at the origin and the square base at z = 1, reaching from -1 to 1 in x and y. Four
// triangles form the sides and the last two the base, which closes the volume.
VolumeGeometry Pyramid()
{
    VolumeGeometry g;
    g.positions = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    g.triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3};
    return g;
}

// ---------------------------------------------------------------------------
// The stored mesh record: the fields of the engine's Mesh (class version 8)
// in its order, most of them empty.

struct StoredVector3
{
    // The order of the Transfer calls, here and in the structs below, is the order of the values
    // in the record.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// A box as its centre and half its size, not as its two extreme corners.
struct StoredAABB
{
    StoredVector3 m_Center;
    StoredVector3 m_Extent;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

// A range of the index buffer with the vertices it touches. The meshes written here have a single
// sub mesh starting at the buffer's beginning, so firstByte stays 0.
struct StoredSubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    StoredAABB localAABB;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version belongs to this struct and is set before its first field is transferred.
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

// Blend shapes, bind poses, skin and the baked collision meshes are always
// empty here: their arrays are written as counts of 0.
struct StoredBlendShapeData
{
    std::vector<int32_t> vertices;
    std::vector<int32_t> shapes;
    std::vector<int32_t> channels;
    std::vector<float> fullWeights;
    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }
};

// Where one vertex attribute lies within a vertex: offset is in bytes and dimension counts
// components. The fields are filled by position in a braced list, so their order matters to that
// code too.
struct StoredChannel
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

// The vertex block: channels in channel order (position 0, normal 1 of 8),
// the block's size, then its bytes.
struct StoredVertexData
{
    // A bit mask with one bit per channel: channels 0 and 1 together give 1 + 2 = 3.
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    // All eight entries are written, used or not; the unused ones stay zero.
    std::vector<StoredChannel> m_Channels = std::vector<StoredChannel>(8);
    std::vector<uint8_t> bytes;
    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kHideInEditorMask);
        transfer.Transfer(m_VertexCount, "m_VertexCount", kHideInEditorMask);
        transfer.Transfer(m_Channels, "m_Channels", kHideInEditorMask);
        // The size goes out ahead of the bytes, from a local since the transfer takes a pointer to
        // it. With at most 65536 vertices of 24 bytes the value fits an int32_t easily.
        int32_t byteCount = static_cast<int32_t>(bytes.size());
        transfer.TransferTypeless(&byteCount, "m_DataSize", kHideInEditorMask);
        transfer.TransferTypelessData(byteCount, bytes.data());
    }
};

struct StoredPackedFloats
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        // The byte array can end at any offset and the bit size is a single byte, so each is
        // followed by an alignment; without them the fields after would be displaced.
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// The integer form has no range or start, yet it goes by the same type name as the float form.
struct StoredPackedInts
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// The compressed form, empty: the uncompressed one carries the data.
struct StoredCompressedMesh
{
    // All of these keep their defaults, but they are still transferred in full, since the fields
    // after them in the mesh depend on their space being there.
    StoredPackedFloats m_Vertices, m_UV, m_Normals, m_Tangents;
    StoredPackedInts m_Weights, m_NormalSigns, m_TangentSigns;
    StoredPackedFloats m_FloatColors;
    StoredPackedInts m_BoneIndices, m_Triangles;
    uint32_t m_UVInfo = 0;
    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};

// Default values are what an uncompressed, unskinned mesh needs, so the record writer sets only
// the name, sub mesh, index buffer, vertex data and bounds.
struct StoredMesh
{
    std::string m_Name;
    std::vector<StoredSubMesh> m_SubMeshes;
    StoredBlendShapeData m_Shapes;
    std::vector<int32_t> m_BindPose;
    std::vector<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    std::vector<uint8_t> m_IndexBuffer;
    std::vector<int32_t> m_Skin;
    StoredVertexData m_VertexData;
    StoredCompressedMesh m_CompressedMesh;
    StoredAABB m_LocalAABB;
    uint32_t m_MeshUsageFlags = 0;
    std::vector<uint8_t> m_BakedConvexCollisionMesh;
    std::vector<uint8_t> m_BakedTriangleCollisionMesh;

    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
        // The version call comes after the name, which is transferred first.
        transfer.SetVersion(8);
        transfer.Transfer(m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
        transfer.Transfer(m_Shapes, "m_Shapes", kHideInEditorMask);
        transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHideInEditorMask);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHideInEditorMask);
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHideInEditorMask);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kHideInEditorMask);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHideInEditorMask);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHideInEditorMask);
        // Four single-byte fields end here, ahead of the index buffer.
        transfer.Align();
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
        // The index buffer is an array of bytes, two per index: one triangle takes 6 bytes, so
        // padding is needed before the next count.
        transfer.Align();
        transfer.Transfer(m_Skin, "m_Skin", kHideInEditorMask);
        transfer.Transfer(m_VertexData, "m_VertexData", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(m_CompressedMesh, "m_CompressedMesh", kHideInEditorMask);
        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);
        transfer.Transfer(m_BakedConvexCollisionMesh, "m_BakedConvexCollisionMesh", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(m_BakedTriangleCollisionMesh, "m_BakedTriangleCollisionMesh", kHideInEditorMask);
        transfer.Align();
    }
};

// Copies an engine vector into the struct whose transfer is defined here, which keeps the stored
// layout independent of the engine type.
StoredVector3 Stored(const Vector3f& v)
{
    StoredVector3 out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}

// The box of the points, as the mesh computes its bounds: the corners'
// mean and half their difference.
StoredAABB BoundsOf(const std::vector<Vector3f>& points)
{
    StoredAABB box;
    // Without points the box stays at zero; the loop's starting limits would otherwise give a
    // meaningless one.
    if (points.empty())
        return box;
    Vector3f low(1e30f, 1e30f, 1e30f);
    Vector3f high(-1e30f, -1e30f, -1e30f);
    for (const Vector3f& p : points)
    {
        low = min(low, p);
        high = max(high, p);
    }
    // The pyramid's corners span (-1, -1, 0) to (1, 1, 1), so its centre is (0, 0, 0.5) and its
    // extent (1, 1, 0.5).
    box.m_Center = Stored((high + low) * 0.5f);
    box.m_Extent = Stored((high - low) * 0.5f);
    return box;
}

// Appends the float's bits lowest byte first, whatever the byte order of the machine running the
// tool: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Works on its own copy and returns it, so it can be used directly inside an initializer and
// leaves the caller's geometry unchanged.
VolumeGeometry Finished(VolumeGeometry g, const Vector3f& inside)
{
    WindFrontFacesOutwards(g, inside);
    return g;
}
}  // namespace

std::vector<LightVolumeGeometry> MakeLightVolumeGeometry()
{
    // Subdivision comes before scaling, because it puts new corners at radius 1; splitting an
    // already scaled icosahedron would leave old and new corners at different radii.
    VolumeGeometry icosphere = Subdivided(Icosahedron());
    ScaleToHoldTheUnitSphere(icosphere);
    VolumeGeometry icosahedron = Icosahedron();
    ScaleToHoldTheUnitSphere(icosahedron);
    const Vector3f centre(0.0f, 0.0f, 0.0f);
    // The pyramid needs a point truly inside it. The origin is its apex and lies in the planes of
    // all four sides, so the winding test would give 0 there, and the apex would have no direction
    // for its normal.
    const Vector3f pyramidInside(0.0f, 0.0f, 0.75f);
    // Each entry pairs a volume's name, identifier and inner point with its finished geometry; the
    // empty members are filled in the loop below.
    const std::pair<LightVolumeGeometry, VolumeGeometry> made[] = {
        {{"icosphere", kLightVolumeIcosphereIdentifier, centre, {}, {}, {}}, Finished(icosphere, centre)},
        {{"icosahedron", kLightVolumeIcosahedronIdentifier, centre, {}, {}, {}}, Finished(icosahedron, centre)},
        {{"pyramid", kLightVolumePyramidIdentifier, pyramidInside, {}, {}, {}}, Finished(Pyramid(), pyramidInside)},
    };
    std::vector<LightVolumeGeometry> out;
    for (const auto& [volume, geometry] : made)
    {
        LightVolumeGeometry g = volume;
        g.positions = geometry.positions;
        g.triangles = geometry.triangles;
        // One normal per shared corner, pointing away from the inner point rather than at right
        // angles to a face. The pyramid's apex gets (0, 0, -1).
        for (const Vector3f& p : g.positions)
            g.normals.push_back(Normalize(p - g.inside));
        out.push_back(g);
    }
    return out;
}

// Writes one mesh with a single sub mesh and 16-bit indices. The result is empty when the normals
// do not match the positions in number, when there are too many positions, or when an index is out
// of range, so callers can tell failure by the size.
std::vector<uint8_t> WriteTriangleMeshRecord(const std::string& name, const std::vector<Vector3f>& positions,
                                             const std::vector<Vector3f>& normals,
                                             const std::vector<uint32_t>& triangles)
{
    // 0x10000 positions are still allowed, as their highest index, 65535, just fits 16 bits.
    if (normals.size() != positions.size() || positions.size() > 0x10000u)
        return {};
    StoredMesh mesh;
    mesh.m_Name = name;
    StoredSubMesh subMesh;
    subMesh.indexCount = static_cast<uint32_t>(triangles.size());
    if (!triangles.empty())
    {
        uint32_t lowest = triangles[0];
        uint32_t highest = triangles[0];
        // Only corners that triangles refer to count for the sub mesh's box, while the mesh's own
        // box below covers all positions. Repeated corners do not change the result.
        std::vector<Vector3f> used;
        for (uint32_t index : triangles)
        {
            if (index >= positions.size())
                return {};
            lowest = std::min(lowest, index);
            highest = std::max(highest, index);
            used.push_back(positions[index]);
            // Low byte first: index 258 is stored as 2, 1.
            mesh.m_IndexBuffer.push_back(static_cast<uint8_t>(index));
            mesh.m_IndexBuffer.push_back(static_cast<uint8_t>(index >> 8));
        }
        subMesh.firstVertex = lowest;
        // The range includes unreferenced vertices in between: indices from 4 to 9 give a first
        // vertex of 4 and a count of 6.
        subMesh.vertexCount = highest - lowest + 1;
        subMesh.localAABB = BoundsOf(used);
    }
    mesh.m_SubMeshes.push_back(subMesh);

    // Positions (channel 0) and normals (channel 1), three floats each, in
    // stream 0 at offsets 0 and 12.
    StoredVertexData& vertices = mesh.m_VertexData;
    vertices.m_CurrentChannels = positions.empty() ? 0u : 3u;
    vertices.m_VertexCount = static_cast<uint32_t>(positions.size());
    if (!positions.empty())
    {
        // The normal starts at byte 12, after three floats of 4 bytes, so a vertex takes 24 bytes.
        // This has to match the order in which the loop below appends the values.
        vertices.m_Channels[0] = StoredChannel{0, 0, 0, 3};
        vertices.m_Channels[1] = StoredChannel{0, 12, 0, 3};
    }
    // Position and normal alternate vertex by vertex; the 42 corners of the icosphere take 42 x 24
    // = 1008 bytes.
    for (size_t i = 0; i < positions.size(); ++i)
    {
        for (const Vector3f* v : {&positions[i], &normals[i]})
        {
            PutFloat(vertices.bytes, v->x);
            PutFloat(vertices.bytes, v->y);
            PutFloat(vertices.bytes, v->z);
        }
    }
    mesh.m_LocalAABB = BoundsOf(positions);

    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    // The cached writer needs its sink before the first transfer, and CompleteWriting must run
    // before bytes is copied out, or data still held in the cache could be absent from the record.
    transfer.GetCachedWriter().Init(&sink);
    mesh.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Adds one Mesh object per volume under its fixed identifier, so calling it twice on one builder
// would add the same identifiers again. The generated volumes meet the record writer's conditions:
// one normal per corner, and indices within the corners.
void AddLightVolumeMeshes(SerializedFileBuilder& builder)
{
    for (const LightVolumeGeometry& g : MakeLightVolumeGeometry())
    {
        const std::vector<uint8_t> record = WriteTriangleMeshRecord(g.name, g.positions, g.normals, g.triangles);
        builder.AddRawObject(g.identifier, CLASS_Mesh, record.data(), record.size());
    }
}
