// The serialized mesh: the bytes the writer produces (uncompressed,
// compressed, object copies), round trips through every reader, hand-built
// big-endian and older-layout streams, and stored meshes that do not fit
// their data.
#include "Runtime/Meshes/Mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

using namespace meshtest;

namespace
{
// A stream built value by value in either byte order.
struct MeshStreamBuilder
{
    // Has to be set before the first value is added, because bytes are produced at once and never
    // reordered.
    bool bigEndian = false;
    std::vector<uint8_t> bytes;

    void U8(uint8_t value) { bytes.push_back(value); }
    void U32(uint32_t value)
    {
        // Emits the highest byte first for big-endian and the lowest first otherwise. The value
        // 0x0103 becomes 00 00 01 03 or 03 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
    }
    void F32(float value)
    {
        // Goes through the bit pattern so that floats follow the same byte order rule as integers.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }
    // Ignores bigEndian: the caller supplies bytes exactly as they should stand in the stream,
    // including the index bytes of SmallMesh.
    void Raw(std::initializer_list<uint8_t> values) { bytes.insert(bytes.end(), values); }
    // Pads to a multiple of four counted from the start of the stream, the counterpart of
    // transfer.Align() in Mesh::Transfer.
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    // A mesh named "m" with one triangle-list submesh over indexBytes,
    // vertexCount zero positions and empty everything else.
    void SmallMesh(std::initializer_list<uint8_t> indexBytes, uint32_t indexCount, uint32_t vertexCount)
    {
        // The name is a 4-byte length, one character and three padding bytes, so the submesh count
        // starts at offset 8.
        U32(1);
        U8('m');
        Align();
        U32(1);  // one submesh
        // From here the 44-byte submesh: first byte, index count, topology, first vertex, vertex
        // count and six floats of bounds. Its vertex count stays 0, which fits any number of
        // vertices.
        U32(0);
        U32(indexCount);
        U32(0);
        U32(0);
        U32(0);
        for (int i = 0; i < 6; ++i)
            F32(0.0f);
        // One zero count each for the vertices, shapes, channels and full weights.
        for (int i = 0; i < 4; ++i)
            U32(0);  // blend shapes
        U32(0);      // bind poses
        U32(0);      // bone hashes
        U32(0);      // root bone
        Raw({0, 1, 0, 0});  // compression, readable, keep vertices, keep indices
        // This counts bytes, not indices, because m_IndexBuffer is a byte array.
        U32(static_cast<uint32_t>(indexBytes.size()));
        Raw(indexBytes);
        Align();
        U32(0);  // skin
        U32(vertexCount > 0 ? 1 : 0);  // channels
        U32(vertexCount);
        U32(8);
        // These four bytes and the 28 zeros after them describe the channels. With the channel
        // mask, the vertex count, the value 8 and the data size, each 4 bytes, the vertex data
        // takes 48 bytes before its contents.
        Raw({0, 0, 0, static_cast<uint8_t>(vertexCount > 0 ? 3 : 0)});  // positions: stream 0, Float x 3
        for (int i = 0; i < 28; ++i)
            U8(0);
        // Three 4-byte floats per vertex. The total is a multiple of four, so the Align after the
        // vertex data adds nothing.
        U32(vertexCount * 12);
        for (uint32_t i = 0; i < vertexCount * 12; ++i)
            U8(0);
        for (int i = 0; i < 164; ++i)
            U8(0);  // compressed mesh
        // The local bounds: centre and extent, three floats each.
        for (int i = 0; i < 6; ++i)
            F32(0.0f);
        U32(0);  // usage
        // Zero counts for the convex and the triangle collision arrays. Both must be present,
        // because a plain binary reader expects each field.
        U32(0);
        U32(0);
    }
};

std::vector<uint8_t> MeshBytes(Mesh& mesh, TransferOptions options = kNoTransferOptions)
{
    return serializetest::WriteObjectBytes(mesh, options);
}

// Describes the current layout of the given mesh, for use with ReadMeshWithTree. The tree is reset
// first, so one can be reused.
void BuildMeshTree(Mesh& mesh, TypeTree& tree)
{
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &mesh, static_cast<int32_t>(sizeof(Mesh)));
    mesh.Transfer_TypeTreeBuild(transfer);
}

// Reports just whether the stream could be read. A mesh that ValidateReadGeometry rejects still
// gives true, so callers have to look at the mesh or the log as well.
bool ReadMeshWithTree(const TypeTree& tree, const std::vector<uint8_t>& bytes, Mesh& mesh,
                      TransferOptions options = kNoTransferOptions)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()), options);
    // The reader has to be attached to the bytes before the transfer runs. The source and the
    // caller's vector must both outlive the read.
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    mesh.Transfer_TypeTreeRead(transfer);
    return !transfer.GetCachedReader().HasFailed();
}

// A quad with four vertices and two triangles: six 16-bit indices, 12 bytes of index buffer. The
// four-letter name is part of the contract too, since kQuadIndexBufferOffset depends on its
// length. A failing ASSERT here leaves this helper but not the calling test.
void FillSerializedSample(Mesh& mesh)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    const std::vector<float> uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    const std::vector<ColorRGBA32> colors = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
    ASSERT_TRUE(mesh.SetVertices(positions.data(), 4));
    ASSERT_TRUE(mesh.SetNormals(normals.data(), 4));
    ASSERT_TRUE(mesh.SetUVs(0, uvs.data(), 2, 4));
    ASSERT_TRUE(mesh.SetColors32(colors.data(), 4));
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh.SetTriangles(triangles, 6, 0));
    mesh.SetName("quad");
}

// The range must lie inside the vector; no check is made, so tests assert the size first where it
// could be too short.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The stream offset just past the settings bytes of a mesh named "quad"
// without blend shapes or bones and with one submesh.
constexpr size_t kQuadIndexBufferOffset = 4 + 4 + 4 + 44 + 16 + 4 + 4 + 4 + 4;
}  // namespace

class Meshes_MeshSerialization : public MeshTest
{
};

// Checks fixed positions in the written bytes first, then reads them back by two routes and writes
// each copy again. Comparing the second writing with the first covers fields that have no
// expectation of their own.
TEST_F(Meshes_MeshSerialization, UncompressedMeshCarriesItsDataAndAnEmptyCompressedForm)
{
    Mesh* mesh = MakeMesh();
    FillSerializedSample(*mesh);
    const std::vector<uint8_t> bytes = MeshBytes(*mesh);
    // A new mesh holds no blend-shape weights.
    EXPECT_TRUE(mesh->GetBlendShapeData().fullWeights.empty());
    // Index buffer: count 12, the bytes.
    uint32_t count;
    // The offset adds up to 88: name 8, submesh count 4, submesh 44, four blend-shape counts 16,
    // bind-pose count, bone-hash count and root bone 12, settings 4.
    std::memcpy(&count, &bytes[kQuadIndexBufferOffset], 4);
    EXPECT_EQ(12u, count);
    // After the vertex data: 164 zero bytes, then AABB (24), usage (4) and two
    // empty baked arrays.
    ASSERT_GT(bytes.size(), 164u + 24 + 4 + 8);
    // Counted back from the end, which avoids having to know the size of the vertex data in the
    // middle.
    const size_t compressedAt = bytes.size() - 8 - 4 - 24 - 164;
    EXPECT_EQ(std::vector<uint8_t>(164, 0), Slice(bytes, compressedAt, 164));
    EXPECT_EQ(std::vector<uint8_t>(8, 0), Slice(bytes, bytes.size() - 8, 8));

    // The second argument is the mesh that was written, needed just by the type-tree reader to
    // build its tree; the third receives the result. The lambdas capture nothing, so they convert
    // to plain function pointers.
    struct Reader
    {
        const char* name;
        bool (*read)(const std::vector<uint8_t>&, Mesh&, Mesh&);
    };
    const Reader readers[] = {
        {"binary",
         [](const std::vector<uint8_t>& b, Mesh&, Mesh& target) {
             return !serializetest::ReadBytes<BinaryReadTransfer>(b, target).failed;
         }},
        {"type tree",
         [](const std::vector<uint8_t>& b, Mesh& source, Mesh& target) {
             TypeTree tree;
             BuildMeshTree(source, tree);
             return ReadMeshWithTree(tree, b, target);
         }},
    };
    for (const Reader& reader : readers)
    {
        Mesh* copy = MakeMesh();
        ASSERT_TRUE(reader.read(bytes, *mesh, *copy)) << reader.name;
        EXPECT_STREQ("quad", copy->GetName());
        EXPECT_EQ(mesh->GetChannelsMask(), copy->GetChannelsMask()) << reader.name;
        EXPECT_EQ(ReadPositions(*mesh), ReadPositions(*copy)) << reader.name;
        EXPECT_EQ(Indices(*mesh, 0), Indices(*copy, 0)) << reader.name;
        // Byte equality is stricter than the checks above: it also covers settings, bounds,
        // colours and texture coordinates.
        EXPECT_EQ(bytes, MeshBytes(*copy)) << reader.name;
    }
}

// Compression moves the geometry from the plain fields to the compressed one, except when the
// object is serialized for a copy. All three streams come from one mesh: bytes is taken before the
// compression level is set, packed and copyBytes after it.
TEST_F(Meshes_MeshSerialization, CompressedMeshTravelsInsideItsCompressedFormUnlessCopied)
{
    Mesh* mesh = MakeMesh();
    FillSerializedSample(*mesh);
    std::vector<uint8_t> bytes = MeshBytes(*mesh);
    // Another name for the same mesh, not a second object.
    Mesh* compressed = mesh;
    compressed->SetMeshCompression(2);

    const std::vector<uint8_t> packed = MeshBytes(*compressed);
    // Empty index buffer, skin and 48-byte vertex data.
    std::vector<uint8_t> emptyUncompressed(4 + 4 + 48, 0);
    // Everything in the placeholders is zero except one value. The first 8 skips the index and
    // skin counts, the second skips the channel mask and vertex count, which gives the same layout
    // that SmallMesh writes by hand.
    emptyUncompressed[8 + 8] = 8;
    EXPECT_EQ(emptyUncompressed, Slice(packed, kQuadIndexBufferOffset, emptyUncompressed.size()));
    uint32_t storedVertexItems;
    // The compressed form follows the 56 placeholder bytes. Its first value counts vertex
    // components: 4 positions of 3 floats make 12.
    std::memcpy(&storedVertexItems, &packed[kQuadIndexBufferOffset + emptyUncompressed.size()], 4);
    EXPECT_EQ(12u, storedVertexItems);

    Mesh* back = MakeMesh();
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(packed, *back).failed);
    EXPECT_EQ(4u, back->GetVertexCount());
    EXPECT_EQ(Indices(*mesh, 0), Indices(*back, 0));
    const std::vector<Vector3f> a = ReadPositions(*mesh), b = ReadPositions(*back);
    // Positions are quantised on the way, so they are compared within a tolerance and not for
    // equality.
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(0.0f, Magnitude(a[i] - b[i]), 1e-4f);

    // An object copy carries the full data and an empty compressed form.
    const std::vector<uint8_t> copyBytes = MeshBytes(*compressed, kSerializeForCopy);
    // Sixteen bytes are the count and the 12 index bytes, which must be the same as before
    // compression was switched on.
    EXPECT_EQ(Slice(bytes, kQuadIndexBufferOffset, 16), Slice(copyBytes, kQuadIndexBufferOffset, 16));
    Mesh* copy = MakeMesh();
    // The reader needs the copy option as well. The stored compression level is still 2, and
    // without the option the full data would be read as placeholders and thrown away.
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(copyBytes, *copy, kSerializeForCopy).failed);
    // Exact equality holds here because a copy bypasses the quantisation.
    EXPECT_EQ(ReadPositions(*compressed), ReadPositions(*copy));
}

// Edits a written stream to hold one matrix with distinct elements, so a transposed read could not
// go unnoticed.
TEST_F(Meshes_MeshSerialization, BindPosesAreStoredRowByRow)
{
    Mesh* mesh = MakeMesh();
    FillSerializedSample(*mesh);
    std::vector<uint8_t> bytes = MeshBytes(*mesh);
    // Insert one bind pose: count 1 then the sixteen stream values 0..15.
    const size_t at = 4 + 4 + 4 + 44 + 16;
    // A 4-byte count of 1 and sixteen floats; the other three count bytes are already zero.
    std::vector<uint8_t> matrix(4 + 64);
    matrix[0] = 1;
    for (int k = 0; k < 16; ++k)
    {
        const float value = static_cast<float>(k);
        std::memcpy(&matrix[4 + 4 * k], &value, 4);
    }
    // Replaces the old zero count, 4 bytes, with the 68 new ones. What follows moves by 64 bytes,
    // so the 4-byte alignment of later fields is kept.
    bytes.erase(bytes.begin() + at, bytes.begin() + at + 4);
    bytes.insert(bytes.begin() + at, matrix.begin(), matrix.end());
    Mesh* read = MakeMesh();
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read).failed);
    ASSERT_EQ(1u, read->GetBindPoses().size());
    const Matrix4x4f& pose = read->GetBindPoses()[0];
    // Stream element 3 is row 0, column 3, which lands at 3 * 4 + 0 = 12 in memory. Had the stream
    // been copied straight across, pose[12] would be 12.
    EXPECT_EQ(3.0f, pose[12]);   // e03
    EXPECT_EQ(7.0f, pose[13]);   // e13
    EXPECT_EQ(11.0f, pose[14]);  // e23
    EXPECT_EQ(1.0f, pose[4]);    // e01
    // Writing applies the same mapping in reverse, so the stream comes back unchanged.
    EXPECT_EQ(bytes, MeshBytes(*read));
}

// The numbers are chosen so that the order of swapping and validating shows. Read correctly, the
// index is 0x0102 = 258, just below the 259 vertices; left unswapped it would be 0x0201 = 513 and
// the mesh would be refused.
TEST_F(Meshes_MeshSerialization, BigEndianIndicesAreSwappedAfterReading)
{
    MeshStreamBuilder stream;
    stream.bigEndian = true;
    stream.SmallMesh({0x01, 0x02}, 1, 0x0103);
    Mesh* mesh = MakeMesh();
    ASSERT_FALSE(serializetest::ReadBytes<SwappedBinaryReadTransfer>(stream.bytes, *mesh).failed);
    EXPECT_STREQ("m", mesh->GetName());
    EXPECT_EQ(0x0103u, mesh->GetVertexCount());
    ASSERT_EQ(2u, mesh->GetIndexBuffer().size());
    // Copied out with memcpy, since the index buffer is an array of bytes.
    uint16_t index;
    std::memcpy(&index, mesh->GetIndexBuffer().data(), 2);
    EXPECT_EQ(0x0102, index);

    // With fewer vertices the index refers past them: refused, left empty.
    MeshStreamBuilder small;
    small.bigEndian = true;
    small.SmallMesh({0x01, 0x02}, 1, 4);
    Mesh* refused = MakeMesh();
    LogCapture log;
    // The result is ignored on purpose: the stream itself is well formed, and the refusal shows in
    // the log and in the empty mesh.
    serializetest::ReadBytes<SwappedBinaryReadTransfer>(small.bytes, *refused);
    EXPECT_TRUE(log.Contains("is corrupt and was left empty"));
    EXPECT_EQ(0u, refused->GetVertexCount());
}

// Overwrites one 4-byte value at a time in an otherwise good stream, so each case reaches one
// particular check of ValidateReadGeometry. The second part cuts the stream short and exercises
// the failed-read path instead.
TEST_F(Meshes_MeshSerialization, StoredMeshesThatDoNotFitTheirDataAreLeftEmpty)
{
    Mesh* good = MakeMesh();
    FillSerializedSample(*good);
    const std::vector<uint8_t> bytes = MeshBytes(*good);
    struct Case
    {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* message;
    };
    // The submesh begins after the name length, the name and the submesh count. Within it, offset
    // 0 is the first byte, 4 the index count, 8 the topology and 16 the vertex count.
    const size_t submesh = 4 + 4 + 4;
    // An index count of 100 needs 200 bytes where the buffer has 12, and 50 vertices exceed the 4
    // present. The last case replaces two 16-bit indices at once: 9 and 0.
    const Case cases[] = {
        {"submesh past the buffer", submesh + 4, 100, "a submesh lies outside the index buffer"},
        {"odd first byte", submesh, 1, "a submesh lies outside the index buffer"},
        {"unknown topology", submesh + 8, 9, "unknown topology"},
        {"vertex range", submesh + 16, 50, "vertex range"},
        {"index past the vertices", kQuadIndexBufferOffset + 4, 0x00000009, "an index refers past the last vertex"},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, so the changes do not add up.
        std::vector<uint8_t> spoiled = bytes;
        std::memcpy(&spoiled[c.offset], &c.value, 4);
        Mesh* mesh = MakeMesh();
        LogCapture log;
        serializetest::ReadBytes<BinaryReadTransfer>(spoiled, *mesh);
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        EXPECT_EQ(0u, mesh->GetVertexCount()) << c.name;
        EXPECT_TRUE(mesh->GetIndexBuffer().empty()) << c.name;
    }
    // A truncated stream fails and leaves nothing behind.
    for (size_t cut : {size_t(10), bytes.size() / 2, bytes.size() - 30})
    {
        Mesh* mesh = MakeMesh();
        LogCapture log;
        // The cuts fall in different parts. After 10 bytes the submesh count is incomplete; 30
        // bytes before the end lies inside the bounds, so the index buffer has already been read
        // in full and has to be cleared again.
        std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        serializetest::ReadBytes<BinaryReadTransfer>(truncated, *mesh);
        EXPECT_TRUE(mesh->GetIndexBuffer().empty()) << cut;
    }
}

// ---- Older layouts ----

namespace
{
// Written under the same type and field names that the mesh reader uses, since the type tree built
// from these records is what the reader matches against.
struct OldVec3
{
    float x, y, z;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
    }
};
struct OldVec2
{
    float x, y;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
    }
};
// Declares version 2 like the reader's colour record.
struct OldColor
{
    uint32_t rgba;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(rgba, "rgba");
    }
};
// Sets no version, so its tree node counts as version 1 and the reader takes the isTriStrip path.
// It has no bounds either; the reader copes with the absent field.
struct OldSubMesh
{
    uint32_t firstByte = 0, indexCount = 0;
    // Version 1 has no use for this value; it is here so that a test can show the strip flag
    // overriding it.
    int32_t topology = 0;
    uint32_t firstVertex = 0, vertexCount = 0;
    uint32_t isTriStrip = 0;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(firstByte, "firstByte");
        t.Transfer(indexCount, "indexCount");
        t.Transfer(topology, "topology");
        t.Transfer(firstVertex, "firstVertex");
        t.Transfer(vertexCount, "vertexCount");
        t.Transfer(isTriStrip, "isTriStrip");
    }
};

// A version-5 mesh: per-attribute arrays instead of m_VertexData.
struct OldMesh
{
    std::string name = "old";
    dynamic_array<OldSubMesh> subMeshes{kMemTempAlloc};
    uint8_t compression = 0;
    // Controls whether the compression field exists at all, in the tree as well as in the bytes.
    // It must therefore be set before ReadOldMesh builds either of them.
    bool withCompression = false;
    dynamic_array<uint8_t> indexBuffer = dynamic_array<uint8_t>(kMemTempAlloc);
    dynamic_array<OldVec3> vertices{kMemTempAlloc};
    dynamic_array<OldVec2> uv{kMemTempAlloc};
    dynamic_array<OldVec3> normals{kMemTempAlloc};
    dynamic_array<OldColor> colors{kMemTempAlloc};
    static const char* GetTypeString() { return "Mesh"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(name, "m_Name");
        t.Align();
        // The highest version for which the reader still looks for one array per attribute.
        t.SetVersion(5);
        t.Transfer(subMeshes, "m_SubMeshes");
        if (withCompression)
            t.Transfer(compression, "m_MeshCompression");
        t.Align();
        t.Transfer(indexBuffer, "m_IndexBuffer");
        t.Align();
        // Second texture coordinates, tangents and the skin are left out, so reading also covers
        // arrays missing from the tree.
        t.Transfer(vertices, "m_Vertices");
        t.Transfer(uv, "m_UV");
        t.Transfer(normals, "m_Normals");
        t.Transfer(colors, "m_Colors");
    }
};

// Tree and bytes are made from the same object, so they describe each other even when the optional
// compression field is present.
bool ReadOldMesh(OldMesh& old, Mesh& mesh)
{
    TypeTree tree;
    serializetest::BuildTypeTree(old, tree);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(old);
    return ReadMeshWithTree(tree, bytes, mesh);
}
}  // namespace

// Converts three combinations of arrays and checks the resulting channels, vertex count and
// contents, including arrays whose length differs from the number of positions.
TEST_F(Meshes_MeshSerialization, OlderPerAttributeArraysBecomeVertexData)
{
    struct Case
    {
        const char* name;
        uint32_t vertices, uv, normals, colors;
        uint32_t mask;
        uint32_t vertexCount;
    };
    // The mask has bit 0x01 for positions, 0x02 for normals, 0x04 for colours and 0x08 for the
    // first texture coordinates. Hence 0x0B is 1 + 2 + 8, and 0x05 is positions with colours.
    // Normals without positions keep their channel but give no vertices.
    const Case cases[] = {
        {"vertices, normals, uv", 3, 3, 3, 0, 0x0B, 3},
        {"normals only", 0, 0, 3, 0, 0x02, 0},
        {"short colours", 4, 0, 0, 2, 0x05, 4},
    };
    for (const Case& c : cases)
    {
        OldMesh old;
        for (uint32_t i = 0; i < c.vertices; ++i)
            old.vertices.push_back(OldVec3{float(i), float(i) + 0.5f, 1.0f});
        for (uint32_t i = 0; i < c.uv; ++i)
            old.uv.push_back(OldVec2{0.25f * float(i), 1.0f});
        for (uint32_t i = 0; i < c.normals; ++i)
            old.normals.push_back(OldVec3{0, 1, 0});
        // On a little-endian machine 0x04030201 is stored as 01 02 03 04, so red is 1 in the first
        // colour and 2 in the second.
        for (uint32_t i = 0; i < c.colors; ++i)
            old.colors.push_back(OldColor{0x04030201u + i});
        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(ReadOldMesh(old, *mesh)) << c.name;
        EXPECT_EQ(c.mask, mesh->GetChannelsMask()) << c.name;
        EXPECT_EQ(c.vertexCount, mesh->GetVertexCount()) << c.name;
        if (c.vertices > 0)
        {
            const std::vector<Vector3f> positions = ReadPositions(*mesh);
            // Vertex 2 was built as (2, 2 + 0.5, 1); looking beyond vertex 0 also shows that the
            // stride was applied.
            EXPECT_EQ(Vector3f(2, 2.5f, 1), positions[2]) << c.name;
        }
        if (c.colors > 0)
        {
            // Sized by the vertices, not by the stored colours, because extraction yields one
            // colour per vertex.
            std::vector<ColorRGBA32> colors(c.vertices);
            mesh->ExtractColorArray32(colors.data());
            EXPECT_EQ(1, colors[0].r);
            EXPECT_EQ(2, colors[1].r);  // 0x04030202
            // Just two colours were stored for four vertices, so the remaining ones read as zero.
            EXPECT_EQ(0, colors[2].r);
            EXPECT_EQ(0, colors[3].a);
        }
    }
}

// Both halves read layouts that lack something current: first the submesh version with a strip
// flag, then a compressed mesh without its compressed field.
TEST_F(Meshes_MeshSerialization, OlderSubmeshStripFlagAndMissingCompressedForm)
{
    for (uint32_t strip : {0u, 1u})
    {
        OldMesh old;
        for (int i = 0; i < 3; ++i)
            old.vertices.push_back(OldVec3{float(i), 0, 0});
        const uint16_t indices[] = {0, 1, 2};
        // Three 16-bit indices as raw bytes; the six bytes are padded to eight by the Align that
        // follows the buffer.
        old.indexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 6);
        OldSubMesh subMesh;
        subMesh.indexCount = 3;
        subMesh.vertexCount = 3;
        subMesh.topology = 7;  // not usable in version 1
        subMesh.isTriStrip = strip;
        old.subMeshes.push_back(subMesh);
        // Version-1 submeshes: the tree's SubMesh node has version 1 by default.
        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(ReadOldMesh(old, *mesh));
        ASSERT_EQ(1u, mesh->GetSubMeshCount());
        // The stored 7 must not come through: it lies outside the valid topologies and would have
        // the mesh refused.
        EXPECT_EQ(static_cast<int32_t>(strip), mesh->GetSubMesh(0).topology);
        EXPECT_EQ(3u, mesh->GetVertexCount());
    }

    // Compressed, without m_CompressedMesh: nothing is decoded, no error.
    OldMesh old;
    old.withCompression = true;
    old.compression = 2;
    // This position is never looked at: with compression 2 the reader expects placeholders in the
    // plain fields and does not go through the older arrays.
    old.vertices.push_back(OldVec3{1, 2, 3});
    Mesh* mesh = MakeMesh();
    LogCapture log;
    ASSERT_TRUE(ReadOldMesh(old, *mesh));
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    // A missing compressed form is not treated as corruption; the mesh just ends up with no
    // geometry.
    EXPECT_EQ(0u, log.Size());
}

namespace
{
// Five skinned vertices, so positions, normals and tangents share stream 0
// and colours and two UV sets stream 1 (which starts at byte 208, after
// padding); the second UV set is Float16. A triangle submesh and a strip.
void FillFileSample(Mesh& mesh)
{
    BoneInfluence none;
    std::memset(&none, 0, sizeof(none));
    // The skin is given its five records before any vertex attribute is set, and the real weights
    // are filled in at the end.
    mesh.GetSkinForWriting().resize_initialized(5, none);
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uv0, uv1;
    for (int i = 0; i < 5; ++i)
    {
        // Most of the values vary with the vertex number, so vertices that were mixed up or read
        // with a wrong stride would show in the comparisons.
        const float f = static_cast<float>(i);
        positions.push_back(Vector3f(0.5f * f, 1.0f - 0.25f * f, 0.125f * f - 0.3f));
        normals.push_back(Normalize(Vector3f(0.2f * f - 0.4f, 0.6f, i % 2 == 0 ? 0.7f : -0.7f)));
        tangents.push_back(Vector4f(0.6f, 0.0f, 0.8f, i % 2 == 0 ? 1.0f : -1.0f));
        colors.push_back(ColorRGBA32(static_cast<uint8_t>(10 * i), 200, static_cast<uint8_t>(255 - i), 128));
        uv0.insert(uv0.end(), {0.25f * f, 1.0f - 0.25f * f});
        uv1.insert(uv1.end(), {0.5f, 0.125f * f});
    }
    ASSERT_TRUE(mesh.SetVertices(positions.data(), 5));
    ASSERT_TRUE(mesh.SetNormals(normals.data(), 5));
    ASSERT_TRUE(mesh.SetTangents(tangents.data(), 5));
    ASSERT_TRUE(mesh.SetColors32(colors.data(), 5));
    ASSERT_TRUE(mesh.SetUVs(0, uv0.data(), 2, 5));
    ASSERT_TRUE(mesh.SetUVs(1, uv1.data(), 2, 5));
    // The coordinates are set as floats first and converted here, which gives the byte-swapping
    // code 2-byte components to handle as well.
    ASSERT_TRUE(mesh.SetChannelFormat(kShaderChannelTexCoord1, VertexChannelFormat::Float16, 2));
    dynamic_array<BoneInfluence>& skin = mesh.GetSkinForWriting();
    ASSERT_EQ(5u, skin.size());
    for (int i = 0; i < 5; ++i)
    {
        // Runs from 0.1 to 0.5, so the two weights add up to 1, and the second bone differs from
        // the first except at vertex 2.
        const float second = 0.1f * static_cast<float>(i + 1);
        skin[i].weight[0] = 1.0f - second;
        skin[i].weight[1] = second;
        skin[i].boneIndex[0] = i;
        skin[i].boneIndex[1] = 4 - i;
    }
    // The second submesh has to exist before SetIndices can address it below.
    mesh.SetSubMeshCount(2);
    const uint32_t triangles[] = {0, 1, 2, 2, 3, 4};
    // With the six triangle indices this makes 11, or 22 bytes, so the padding after the index
    // buffer is not zero here.
    const uint32_t strip[] = {4, 3, 2, 1, 0};
    ASSERT_TRUE(mesh.SetTriangles(triangles, 6, 0));
    ASSERT_TRUE(mesh.SetIndices(strip, 5, 1, kPrimitiveTriangleStrip, kMeshIndicesNone));
    mesh.SetName("fileSample");
}

// Takes the buffer as it is, including the gap between the two streams, so a comparison covers
// padding as well as attributes.
std::vector<uint8_t> VertexBytes(const Mesh& mesh)
{
    const VertexData& data = mesh.GetVertexData();
    return std::vector<uint8_t>(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
}

// The mesh at path ID 1 of a file the data builder wrote, read by the file
// reader (binary or type-tree read, swapping for big-endian files).
bool ReadMeshFromFile(const std::vector<uint8_t>& file, Mesh& mesh)
{
    // Reference-counted and given back through Release on either outcome. The result says that the
    // file opened and holds a mesh; whether the mesh's content was accepted has to be checked by
    // the caller.
    SerializedAssetFile* opened = QUARN_NEW(SerializedAssetFile, kMemSerialization)();
    const bool ok = opened->OpenFromMemory(file.data(), file.size(), "memory.assets", ResourceImageGroup(), 0) ==
                        kSerializedFileOpened &&
                    opened->GetClassID(1) == CLASS_Mesh;
    if (ok)
        opened->ReadObject(1, 1, true, nullptr, nullptr, mesh);
    opened->Release();
    return ok;
}
}  // namespace

// Reads the same mesh from 12 files: three compression settings, two byte orders, with and without
// type trees. Uncompressed data must match byte for byte, while compressed data must be close to
// the source and identical across the four files of one setting.
TEST_F(Meshes_MeshSerialization, DataBuilderFilesRoundTripInBothByteOrdersCompressedOrNot)
{
    Mesh* source = MakeMesh();
    FillFileSample(*source);
    // If the sample were ever laid out in a single stream, the test would silently cover less, so
    // this is asserted first.
    ASSERT_NE(0u, source->GetVertexData().GetStream(1).channelMask) << "two vertex streams";

    for (uint8_t compression : {uint8_t(0), uint8_t(1), uint8_t(3)})
    {
        source->SetMeshCompression(compression);
        // Reset for each compression setting, since different settings need not decode to the same
        // bytes.
        std::vector<uint8_t> firstVertexBytes;
        for (bool bigEndian : {false, true})
        {
            for (bool typeTrees : {true, false})
            {
                SCOPED_TRACE(::testing::Message() << "compression " << int(compression)
                                                  << (bigEndian ? ", big-endian" : ", little-endian")
                                                  << (typeTrees ? ", type trees" : ", no type trees"));
                SerializedFileBuilder builder(kSerializedFileVersionCurrent, bigEndian);
                builder.SetWriteTypeTrees(typeTrees);
                builder.AddObject(1, *source);
                std::vector<uint8_t> file;
                ASSERT_TRUE(builder.Write(file));

                LogCapture log;
                Mesh* read = MakeMesh();
                ASSERT_TRUE(ReadMeshFromFile(file, *read));
                // The first message is fetched just when the expectation fails, and then there is
                // at least one to fetch.
                EXPECT_EQ(0u, log.Size()) << log.Messages()[0];
                EXPECT_STREQ("fileSample", read->GetName());
                EXPECT_EQ(compression, read->GetMeshCompression());
                ASSERT_EQ(5u, read->GetVertexCount());
                EXPECT_EQ(source->GetIndexBuffer().size(), read->GetIndexBuffer().size());
                EXPECT_EQ(Indices(*source, 0), Indices(*read, 0));
                EXPECT_EQ(Indices(*source, 1), Indices(*read, 1));
                ASSERT_EQ(2u, read->GetSubMeshCount());
                EXPECT_EQ(int32_t(kPrimitiveTriangleStrip), read->GetSubMesh(1).topology);
                ASSERT_EQ(5u, read->GetSkin().size());
                if (compression == 0)
                {
                    // Every vertex byte and skin value as written.
                    EXPECT_EQ(VertexBytes(*source), VertexBytes(*read));
                    EXPECT_EQ(0, std::memcmp(source->GetSkin().data(), read->GetSkin().data(),
                                             5 * sizeof(BoneInfluence)));
                }
                else
                {
                    // Quantised, and the same in every file form.
                    if (firstVertexBytes.empty())
                        firstVertexBytes = VertexBytes(*read);
                    // The first file of a setting is compared with itself; the other three have to
                    // reproduce it exactly, whatever their byte order.
                    EXPECT_EQ(firstVertexBytes, VertexBytes(*read));
                    const std::vector<Vector3f> a = ReadPositions(*source), b = ReadPositions(*read);
                    for (size_t i = 0; i < a.size(); ++i)
                        EXPECT_NEAR(0.0f, Magnitude(a[i] - b[i]), 0.01f) << i;
                    for (int i = 0; i < 5; ++i)
                    {
                        // Weights are quantised, so they may be off by up to one part in 31,
                        // whereas bone indices have to survive exactly.
                        EXPECT_NEAR(source->GetSkin()[i].weight[1], read->GetSkin()[i].weight[1], 1.0f / 31) << i;
                        EXPECT_EQ(source->GetSkin()[i].boneIndex[1], read->GetSkin()[i].boneIndex[1]) << i;
                    }
                }
                std::vector<ColorRGBA32> sourceColors(5), readColors(5);
                source->ExtractColorArray32(sourceColors.data());
                read->ExtractColorArray32(readColors.data());
                // A tolerance of 0 for uncompressed colours makes this an exact check; compressed
                // ones may differ by 20 steps of 255.
                for (int i = 0; i < 5; ++i)
                    EXPECT_NEAR(sourceColors[i].r, readColors[i].r, compression == 0 ? 0 : 20) << i;
            }
        }
    }
}

namespace
{
// Builds kit meshes from baked bytes: a convex one, never a triangle one.
class BakedMeshPhysics : public IPhysics
{
public:
    PhysicsKitMesh* CreateMeshCollisionData(Mesh*, bool, const Matrix4x4f*, int) override { return nullptr; }
    PhysicsKitMesh* CreateMeshFromBakedData(int kind, const void* bytes, size_t byteCount) override
    {
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        // The bytes are copied because the mesh reader clears and reuses its array for the second
        // collision mesh.
        built.push_back({kind, std::vector<uint8_t>(b, b + byteCount)});
        // The address of a plain int serves as a handle: it is compared and passed around but
        // never used as a real kit mesh. Returning null for triangles covers a module that cannot
        // build the shape.
        return kind == kPhysicsMeshConvex ? reinterpret_cast<PhysicsKitMesh*>(&convexObject) : nullptr;
    }
    void ReleaseTriangleMesh(PhysicsKitMesh*) override {}
    // Counted so that the test can tell one release from none or two.
    void ReleaseConvexMesh(PhysicsKitMesh*) override { ++convexReleases; }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }

    std::vector<std::pair<int, std::vector<uint8_t>>> built;
    int convexObject = 0;
    int convexReleases = 0;
};
}  // namespace

// Puts baked bytes into a stream by hand, because a writer always leaves both arrays empty, and
// follows them into the physics module and back out through another write.
TEST_F(Meshes_MeshSerialization, BakedCollisionMeshesAreBuiltByThePhysicsModuleAndWrittenEmpty)
{
    Mesh* mesh = MakeMesh();
    FillSerializedSample(*mesh);
    std::vector<uint8_t> bytes = MeshBytes(*mesh);
    // The two empty baked arrays at the end become {1, 2, 3} (convex) and
    // {4, 5} (triangles).
    bytes.resize(bytes.size() - 8);
    // Each array is a little-endian count, its bytes and padding: 3, then 1 2 3 and one zero, then
    // 2, then 4 5 and two zeros.
    for (uint8_t value : {3, 0, 0, 0, 1, 2, 3, 0, 2, 0, 0, 0, 4, 5, 0, 0})
        bytes.push_back(value);

    // Without a physics module the arrays are read and dropped.
    {
        Mesh* read = MakeMesh();
        ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read).failed);
        EXPECT_EQ(nullptr, read->GetCollisionShapes().GetConvexMesh());
        EXPECT_EQ(4u, read->GetVertexCount());
    }

    BakedMeshPhysics physics;
    // Installed for the rest of the test. The object has to stay installed until the mesh has
    // released the shape it was given.
    IPhysics* previous = SetIPhysics(&physics);
    Mesh* read = MakeMesh();
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read).failed);
    // The convex array comes first in the stream, so it is also the first call recorded.
    ASSERT_EQ(2u, physics.built.size());
    EXPECT_EQ(int(kPhysicsMeshConvex), physics.built[0].first);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), physics.built[0].second);
    EXPECT_EQ(int(kPhysicsMeshTriangle), physics.built[1].first);
    EXPECT_EQ((std::vector<uint8_t>{4, 5}), physics.built[1].second);
    EXPECT_EQ(reinterpret_cast<PhysicsKitMesh*>(&physics.convexObject), read->GetCollisionShapes().GetConvexMesh());
    EXPECT_EQ(nullptr, read->GetCollisionShapes().GetTriangleMesh());
    EXPECT_EQ(Indices(*mesh, 0), Indices(*read, 0));

    // Written again, both arrays are empty; a read of that leaves the shape.
    const std::vector<uint8_t> again = MeshBytes(*read);
    EXPECT_EQ(std::vector<uint8_t>(8, 0), Slice(again, again.size() - 8, 8));
    // Read into the same mesh, which already has a convex shape. The empty arrays cause no further
    // calls, so the count stays at 2 and the shape is kept.
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(again, *read).failed);
    EXPECT_EQ(2u, physics.built.size());
    EXPECT_EQ(reinterpret_cast<PhysicsKitMesh*>(&physics.convexObject), read->GetCollisionShapes().GetConvexMesh());

    // Releases the shape while the test module is still installed, so that the release is counted
    // there and not sent to the previous module.
    read->MainThreadCleanup();
    EXPECT_EQ(1, physics.convexReleases);
    SetIPhysics(previous);
}

// Two separate matters on one mesh: the size and padding of blend-shape records, then the handling
// of the colour-order flag by a writer.
TEST_F(Meshes_MeshSerialization, BlendShapeRecordsArePaddedToTwelveBytesAndTheColourOrderFlagSurvivesWriting)
{
    Mesh* mesh = MakeMesh();
    FillSerializedSample(*mesh);
    // Measured before the shapes are added, so the expectation below covers just what they
    // contribute.
    const size_t plainSize = MeshBytes(*mesh).size();
    BlendShapeData& shapes = mesh->GetBlendShapeDataForWriting();
    MeshBlendShape first, second;
    // The two shapes have opposite flags, so a record read at the wrong offset, or flags that
    // changed places, would show.
    first.hasNormals = true;
    second.hasTangents = true;
    shapes.shapes = {first, second};
    // One weight per shape is required; with any other number the read below would be refused.
    shapes.fullWeights = {1.0f, 0.5f};

    // Two 12-byte shapes and two full weights.
    const std::vector<uint8_t> bytes = MeshBytes(*mesh);
    EXPECT_EQ(plainSize + 2 * 12 + 2 * 4, bytes.size());
    TypeTree tree;
    BuildMeshTree(*mesh, tree);
    bool found = false;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        if (std::strcmp(node.Type(), "MeshBlendShape") == 0)
        {
            found = true;
            // The node holds the size of the fields, 4 + 4 + 1 + 1, without the two padding bytes
            // that each record takes in the stream.
            EXPECT_EQ(10, node.GetNode()->m_ByteSize);
        }
    }
    EXPECT_TRUE(found);
    for (bool typeTree : {false, true})
    {
        Mesh* read = MakeMesh();
        // Both readers have to skip the padding: the type-tree one starts from a node size of 10,
        // the binary one just follows the Align call.
        ASSERT_TRUE(typeTree ? ReadMeshWithTree(tree, bytes, *read)
                             : !serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read).failed);
        ASSERT_EQ(2u, read->GetBlendShapeData().shapes.size()) << typeTree;
        EXPECT_TRUE(read->GetBlendShapeData().shapes[0].hasNormals);
        EXPECT_FALSE(read->GetBlendShapeData().shapes[0].hasTangents);
        EXPECT_FALSE(read->GetBlendShapeData().shapes[1].hasNormals);
        EXPECT_TRUE(read->GetBlendShapeData().shapes[1].hasTangents);
        EXPECT_EQ(0.5f, read->GetBlendShapeData().fullWeights[1]);
    }

    // Colours kept in device order are written in stored order (the same
    // bytes here) and the flag is set again afterwards.
    const bool previous = GetGraphicsCapabilities().vertexColorsInDeviceOrder;
    // The capability is global, so it is switched on just around the call that consults it and
    // then put back for other tests.
    GetGraphicsCapabilities().vertexColorsInDeviceOrder = true;
    mesh->SyncColorByteOrder();
    GetGraphicsCapabilities().vertexColorsInDeviceOrder = previous;
    ASSERT_NE(0, mesh->GetStateFlags() & Mesh::kColorsInDeviceOrder);
    // Compared with the stream written before the flag was set, which shows that the colour order
    // does not change what is stored.
    EXPECT_EQ(bytes, MeshBytes(*mesh));
    EXPECT_NE(0, mesh->GetStateFlags() & Mesh::kColorsInDeviceOrder);
}
