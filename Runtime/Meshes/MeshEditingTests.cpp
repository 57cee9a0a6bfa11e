/*
 * Exercises the editing calls of Mesh through the fixture's helpers: setting vertices, channels
 * and indices, changing the submesh count, recalculating bounds and normals, clearing, and copying
 * with a transform. A test typically builds a small mesh, makes one edit, and reads the result
 * back through getters, raw channel bytes or the index buffer. Vertices are set before triangles,
 * because indices are checked against the current vertex count. Refused edits are checked twice:
 * LogCapture must hold the exact message, and the data must be as it was before the call. Byte
 * offsets in the expectations rest on the index buffer storing two bytes per index.
 */
#include "Runtime/Meshes/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

using namespace meshtest;

class Meshes_MeshEditing : public MeshTest
{
protected:
    // A mesh of n vertices and one triangle submesh.
    Mesh* MeshWithTriangles(uint32_t n, const std::vector<uint32_t>& triangles)
    {
        Mesh* mesh = MakeMesh();
        const std::vector<Vector3f> positions = Positions(n);
        // EXPECT is used here because the ASSERT macros of googletest return without a value and
        // so cannot be used in a function that returns a pointer. A failed setup is reported, but
        // the test goes on with the mesh as it is.
        EXPECT_TRUE(mesh->SetVertices(positions.data(), n));
        EXPECT_TRUE(mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0));
        return mesh;
    }
};

namespace
{
// Copies one vertex's raw stored bytes for one channel, so tests can see the storage itself rather
// than values converted by the Extract calls. The length follows the channel's format and
// dimension: 12 bytes for three floats, 4 for byte colours. The channel must be present and the
// vertex in range, since neither is checked here.
std::vector<uint8_t> ChannelBytes(Mesh& mesh, ShaderChannel channel, uint32_t vertex)
{
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    // The cast is only there to call GetChannelPointer on const data; the bytes are read and not
    // written.
    const uint8_t* p = const_cast<VertexData&>(data).GetChannelPointer(channel, vertex);
    return std::vector<uint8_t>(p, p + GetChannelSize(info));
}

// Collects the byte offset at which the submeshes start in the index buffer, in submesh order, so
// that one comparison shows how an edit to one submesh moved the others.
std::vector<uint32_t> FirstBytes(const Mesh& mesh)
{
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        out.push_back(mesh.GetSubMesh(i).firstByte);
    return out;
}
}  // namespace

// Pins both ends of the allowed vertex count: 65535 is accepted in silence and 65536 is refused
// with one error. The lower end is set by the triangles, as a mesh may not drop a vertex that an
// index still refers to.
TEST_F(Meshes_MeshEditing, VertexCountLimitsAndShrinkingBelowAUsedIndex)
{
    Mesh* mesh = MakeMesh();
    {
        const std::vector<Vector3f> most = Positions(65535);
        LogCapture capture;
        EXPECT_TRUE(mesh->SetVertices(most.data(), 65535));
        EXPECT_EQ(65535u, mesh->GetVertexCount());
        EXPECT_TRUE(capture.Messages().empty());
    }
    {
        const std::vector<Vector3f> tooMany = Positions(65536);
        // A capture of its own for this block means the single entry expected below can only come
        // from the refused call.
        LogCapture capture;
        EXPECT_FALSE(mesh->SetVertices(tooMany.data(), 65536));
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", capture.Messages()[0]);
        EXPECT_EQ(LogType_Error, capture.Types()[0]);
        // The refused call must leave the earlier 65535 vertices in place, not an empty or cut
        // mesh.
        EXPECT_EQ(65535u, mesh->GetVertexCount());
    }

    // The highest index is 5, so at least 6 vertices are needed. Vertices 3 and 4 are unused,
    // which shows that the limit comes from the highest index and not from the number of distinct
    // vertices.
    Mesh* used = MeshWithTriangles(6, {0, 1, 5});
    const std::vector<Vector3f> before = ReadPositions(*used);
    const std::vector<Vector3f> fewer = Positions(5);
    LogCapture capture;
    EXPECT_FALSE(used->SetVertices(fewer.data(), 5));
    EXPECT_EQ((std::vector<std::string>{"Mesh.vertices is too small. The supplied vertex array has less vertices than "
                                        "are referenced by the triangles array."}),
              capture.Messages());
    EXPECT_EQ(before, ReadPositions(*used));
    // Shrinking to exactly what is used is fine.
    const std::vector<Vector3f> six = Positions(6);
    EXPECT_TRUE(used->SetVertices(six.data(), 6));
}

// Sets four channels on 2 vertices, then grows to 4 through SetVertices alone. Vertices 0 and 1
// must keep their channel data, while 2 and 3 get fill bytes: 0xFF for colour, which reads as
// opaque white, and zero for normals and UVs.
TEST_F(Meshes_MeshEditing, GrowingFillsNewColoursWith0xFFAndOtherChannelsWithZero)
{
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = Positions(2);
    const std::vector<Vector3f> normals(2, Vector3f(0, 1, 0));
    const std::vector<ColorRGBA32> colors(2, ColorRGBA32(10, 20, 30, 40));
    // Two vertices with two components each make 4 floats.
    const std::vector<float> uvs(4, 0.5f);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 2));
    ASSERT_TRUE(mesh->SetNormals(normals.data(), 2));
    ASSERT_TRUE(mesh->SetColors32(colors.data(), 2));
    ASSERT_TRUE(mesh->SetUVs(0, uvs.data(), 2, 2));

    const std::vector<Vector3f> more = Positions(4);
    ASSERT_TRUE(mesh->SetVertices(more.data(), 4));
    EXPECT_EQ(more, ReadPositions(*mesh));
    for (uint32_t v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        const bool kept = v < 2;
        const std::vector<uint8_t> color =
            kept ? std::vector<uint8_t>({10, 20, 30, 40}) : std::vector<uint8_t>(4, 0xFF);
        EXPECT_EQ(color, ChannelBytes(*mesh, kShaderChannelColor, v));
        const std::vector<uint8_t> normal = ChannelBytes(*mesh, kShaderChannelNormal, v);
        const std::vector<uint8_t> uv = ChannelBytes(*mesh, kShaderChannelTexCoord0, v);
        if (!kept)
        {
            // The sizes are 3 floats for a normal and 2 floats for this UV set, so 12 and 8 bytes.
            EXPECT_EQ(std::vector<uint8_t>(12, 0), normal);
            EXPECT_EQ(std::vector<uint8_t>(8, 0), uv);
        }
    }
    std::vector<Vector3f> readNormals(4);
    mesh->ExtractNormalArray(readNormals.data());
    // Vertex 1 is the last one from before the growth, so its normal shows that the old data was
    // carried into the larger layout.
    EXPECT_EQ(Vector3f(0, 1, 0), readNormals[1]);
}

// SetVertices refreshes the local box only if the count differs from the current one. Replacing
// positions with the same number of vertices leaves the old box, and the caller has to use
// RecalculateBounds afterwards.
TEST_F(Meshes_MeshEditing, BoundsAreRecomputedOnlyWhenTheVertexCountChanges)
{
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> a = {Vector3f(-1, 0, 0), Vector3f(3, 2, 0), Vector3f(0, 0, 4)};
    ASSERT_TRUE(mesh->SetVertices(a.data(), 3));
    // The box takes the smallest and largest value per axis across the points: x from -1 to 3, y
    // from 0 to 2, z from 0 to 4.
    EXPECT_EQ(AABB::FromMinMax(Vector3f(-1, 0, 0), Vector3f(3, 2, 4)), mesh->GetLocalAABB());
    const std::vector<Vector3f> b = {Vector3f(10, 10, 10), Vector3f(11, 11, 11), Vector3f(12, 12, 12)};
    ASSERT_TRUE(mesh->SetVertices(b.data(), 3));
    // None of the new points lies inside this box, yet it stays, because the count went from 3 to
    // 3.
    EXPECT_EQ(AABB::FromMinMax(Vector3f(-1, 0, 0), Vector3f(3, 2, 4)), mesh->GetLocalAABB());
    mesh->RecalculateBounds();
    EXPECT_EQ(AABB::FromMinMax(Vector3f(10, 10, 10), Vector3f(12, 12, 12)), mesh->GetLocalAABB());
}

// Runs one contract over the channel setters by way of a table: a matching count stores, a wrong
// count is refused with an error and no change, and null removes the channel. Bad UV sets and
// dimensions are then tried on their own, since they are refused without a message.
TEST_F(Meshes_MeshEditing, ChannelSettersCheckTheCountRemoveOnNullAndIgnoreBadUVSetsSilently)
{
    const std::vector<Vector3f> three(3, Vector3f(0, 0, 1));
    const std::vector<Vector4f> tangents(3, Vector4f(1, 0, 0, 1));
    const std::vector<ColorRGBA32> colors32(3, ColorRGBA32(1, 2, 3, 4));
    const std::vector<ColorRGBAf> colors(3, ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    // Twelve floats serve 3 vertices at the largest dimension of 4; cases with smaller dimensions
    // read just the front of the array.
    const std::vector<float> uvs(12, 0.25f);
    struct Case
    {
        const char* name;
        ShaderChannel channel;
        std::function<bool(Mesh&, uint32_t)> set;  // with a count
        std::function<bool(Mesh&)> clear;           // with null
    };
    // The null calls pass a count of 0 in some rows and 3 in others, since removal must work with
    // either. The two colour rows share a name because both setters report the same text, and the
    // four UV rows cover dimensions 1 to 4.
    const Case cases[] = {
        {"normals", kShaderChannelNormal, [&](Mesh& m, uint32_t n) { return m.SetNormals(three.data(), n); },
         [](Mesh& m) { return m.SetNormals(nullptr, 3); }},
        {"tangents", kShaderChannelTangent, [&](Mesh& m, uint32_t n) { return m.SetTangents(tangents.data(), n); },
         [](Mesh& m) { return m.SetTangents(nullptr, 0); }},
        {"colors", kShaderChannelColor, [&](Mesh& m, uint32_t n) { return m.SetColors32(colors32.data(), n); },
         [](Mesh& m) { return m.SetColors32(nullptr, 0); }},
        {"colors", kShaderChannelColor, [&](Mesh& m, uint32_t n) { return m.SetColors(colors.data(), n); },
         [](Mesh& m) { return m.SetColors(nullptr, 0); }},
        {"uv", kShaderChannelTexCoord0, [&](Mesh& m, uint32_t n) { return m.SetUVs(0, uvs.data(), 2, n); },
         [](Mesh& m) { return m.SetUVs(0, nullptr, 2, 0); }},
        {"uv2", kShaderChannelTexCoord1, [&](Mesh& m, uint32_t n) { return m.SetUVs(1, uvs.data(), 3, n); },
         [](Mesh& m) { return m.SetUVs(1, nullptr, 3, 3); }},
        {"uv3", kShaderChannelTexCoord2, [&](Mesh& m, uint32_t n) { return m.SetUVs(2, uvs.data(), 4, n); },
         [](Mesh& m) { return m.SetUVs(2, nullptr, 4, 0); }},
        {"uv4", kShaderChannelTexCoord3, [&](Mesh& m, uint32_t n) { return m.SetUVs(3, uvs.data(), 1, n); },
         [](Mesh& m) { return m.SetUVs(3, nullptr, 1, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new mesh for each row keeps a channel left by one setter from hiding a failure in the
        // next.
        Mesh* mesh = MakeMesh();
        const std::vector<Vector3f> positions = Positions(3);
        ASSERT_TRUE(mesh->SetVertices(positions.data(), 3));
        ASSERT_TRUE(c.set(*mesh, 3));
        ASSERT_TRUE(mesh->HasChannel(c.channel));
        // Vertex 2 is the last one, and a setter that wrongly accepted a count of 2 could leave it
        // changed.
        const std::vector<uint8_t> before = ChannelBytes(*mesh, c.channel, 2);
        {
            LogCapture capture;
            // The mesh has 3 vertices, so a count of 2 does not match. The pointer is valid, which
            // separates this refusal from removal by null.
            EXPECT_FALSE(c.set(*mesh, 2));
            EXPECT_EQ(std::vector<std::string>{"Mesh." + std::string(c.name) +
                                               " is out of bounds. The supplied array needs to be the same size as "
                                               "the Mesh.vertices array."},
                      capture.Messages());
            ASSERT_EQ(1u, capture.Entries().size());
            EXPECT_EQ(LogType_Error, capture.Types()[0]);
        }
        EXPECT_EQ(before, ChannelBytes(*mesh, c.channel, 2));
        EXPECT_TRUE(c.clear(*mesh));
        EXPECT_FALSE(mesh->HasChannel(c.channel));
        // Removing a channel can change the vertex layout, so the positions are read again to show
        // that they survive it.
        EXPECT_EQ(positions, ReadPositions(*mesh));
    }

    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = Positions(3);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 3));
    LogCapture capture;
    // UV sets 0 to 3 are valid, so these values lie just below, just above and well above the
    // range.
    for (int uvSet : {-1, 4, 7})
        EXPECT_FALSE(mesh->SetUVs(uvSet, uvs.data(), 2, 3)) << uvSet;
    // Dimensions 1 to 4 are valid; 0 and 5 are the nearest values outside.
    for (int dimension : {0, 5})
        EXPECT_FALSE(mesh->SetUVs(0, uvs.data(), dimension, 3)) << dimension;
    EXPECT_TRUE(capture.Messages().empty());
    // Just the lowest mask bit, the position channel, may be set: none of the refused calls may
    // have added a UV channel.
    EXPECT_EQ(kShaderChannelsAll & 1u, mesh->GetChannelsMask());
}

// The last colour setter used decides the storage format and the kColorsInDeviceOrder flag. Both
// Extract calls work with either format, so the test stores one kind and reads the other in both
// directions.
TEST_F(Meshes_MeshEditing, ColourSettersStoreBytesOrFloatsAndReadEitherWay)
{
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = Positions(2);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 2));
    const std::vector<ColorRGBA32> bytes = {ColorRGBA32(255, 0, 51, 102), ColorRGBA32(0, 255, 0, 255)};
    ASSERT_TRUE(mesh->SetColors32(bytes.data(), 2));
    EXPECT_EQ(static_cast<uint8_t>(VertexChannelFormat::Color), mesh->GetVertexData().GetChannel(kShaderChannelColor).format);
    EXPECT_NE(0, mesh->GetStateFlags() & Mesh::kColorsInDeviceOrder);
    std::vector<ColorRGBAf> floats(2);
    mesh->ExtractColorArray(floats.data());
    EXPECT_FLOAT_EQ(1.0f, floats[0].r);
    // Bytes become floats by division by 255, so 51 reads as 0.2 and 102 as 0.4.
    EXPECT_FLOAT_EQ(51.0f / 255.0f, floats[0].b);
    EXPECT_FLOAT_EQ(102.0f / 255.0f, floats[0].a);

    const std::vector<ColorRGBAf> asFloats = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0)};
    ASSERT_TRUE(mesh->SetColors(asFloats.data(), 2));
    EXPECT_EQ(static_cast<uint8_t>(VertexChannelFormat::Float), mesh->GetVertexData().GetChannel(kShaderChannelColor).format);
    // Float colours have no packed byte order, so the flag set by SetColors32 must be cleared. If
    // it stayed, it would describe bytes that are no longer stored.
    EXPECT_EQ(0, mesh->GetStateFlags() & Mesh::kColorsInDeviceOrder);
    std::vector<ColorRGBA32> read(2);
    mesh->ExtractColorArray32(read.data());
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255).GetUInt32(), read[0].GetUInt32());
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 0).GetUInt32(), read[1].GetUInt32());
}

// Shows which refusal wins when several apply. Null with a nonzero count comes before a bad
// submesh, and a bad submesh before a count that is not a multiple of 3. One mesh is used for all
// rows, so an accepted row becomes the starting state of the next.
TEST_F(Meshes_MeshEditing, SetIndicesRefusalsInTheirOrder)
{
    Mesh* mesh = MeshWithTriangles(4, {0, 1, 2});
    const uint32_t seven[] = {0, 1, 2, 3, 0, 1, 2};
    // The mesh has 4 vertices, so 3 is the last valid index and 4 is the first one beyond.
    const uint32_t beyond[] = {0, 1, 4};
    struct Case
    {
        const char* name;
        const uint32_t* indices;
        uint32_t count;
        int submesh;
        int32_t topology;
        const char* message;  // null: accepted
    };
    // The multiple-of-3 rule applies to triangle lists. Seven quad indices are accepted although
    // they do not fill whole quads, and the count stays at 7. Null is accepted with a count of 0
    // and empties the submesh.
    const Case cases[] = {
        {"null with a count", nullptr, 3, 0, kPrimitiveTriangles, "failed setting triangles. triangles is NULL"},
        {"null before a bad submesh", nullptr, 3, 5, kPrimitiveTriangles, "failed setting triangles. triangles is NULL"},
        {"submesh past the count", seven, 3, 1, kPrimitiveTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {"negative submesh", seven, 3, -1, kPrimitiveTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {"bad submesh before a bad count", seven, 7, 3, kPrimitiveTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {"7 triangle indices", seven, 7, 0, kPrimitiveTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"7 quad indices", seven, 7, 0, kPrimitiveQuads, nullptr},
        {"7 strip indices", seven, 7, 0, kPrimitiveTriangleStrip, nullptr},
        {"an index past the vertices", beyond, 3, 0, kPrimitiveTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
        {"null with no indices", nullptr, 0, 0, kPrimitiveTriangles, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken anew in each round, because accepted rows change the submesh: the out-of-range
        // row, for instance, must leave the 7 strip indices of the row before it.
        const std::vector<uint32_t> before = Indices(*mesh, 0);
        const int32_t topologyBefore = mesh->GetSubMesh(0).topology;
        LogCapture capture;
        const bool accepted = mesh->SetIndices(c.indices, c.count, c.submesh, c.topology, kMeshIndicesNone);
        EXPECT_EQ(c.message == nullptr, accepted);
        if (c.message != nullptr)
        {
            EXPECT_EQ(std::vector<std::string>{c.message}, capture.Messages());
            EXPECT_EQ(before, Indices(*mesh, 0));
            EXPECT_EQ(topologyBefore, mesh->GetSubMesh(0).topology);
        }
        else
        {
            EXPECT_EQ(c.count, mesh->GetSubMesh(0).indexCount);
            EXPECT_EQ(c.topology, mesh->GetSubMesh(0).topology);
        }
    }
}

// Submeshes lie back to back in one index buffer, so resizing one must shift the start of those
// after it and keep their contents. With two bytes per index, 6 indices fill 12 bytes and the next
// submesh starts at byte 12.
TEST_F(Meshes_MeshEditing, SubmeshRangesFollowEachOther)
{
    Mesh* mesh = MeshWithTriangles(8, {0, 1, 2, 2, 3, 0});
    // Three submeshes over one of 6 indices: the new ones start at its end.
    mesh->SetSubMeshCount(3);
    ASSERT_EQ(3u, mesh->GetSubMeshCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 12, 12}), FirstBytes(*mesh));
    EXPECT_EQ(0u, mesh->GetSubMesh(1).indexCount);
    EXPECT_EQ(0u, mesh->GetSubMesh(2).indexCount);

    const uint32_t second[] = {4, 5, 6};
    const uint32_t third[] = {7, 6, 5, 4, 5, 6};
    ASSERT_TRUE(mesh->SetTriangles(second, 3, 1));
    ASSERT_TRUE(mesh->SetTriangles(third, 6, 2));
    // Submesh 1 now holds 3 indices, 6 bytes, so submesh 2 starts at 12 + 6 = 18.
    EXPECT_EQ((std::vector<uint32_t>{0, 12, 18}), FirstBytes(*mesh));

    // Growing and shrinking submesh 1 moves submesh 2 by the size change.
    const uint32_t longer[] = {4, 5, 6, 6, 7, 4, 1, 2, 3};
    ASSERT_TRUE(mesh->SetTriangles(longer, 9, 1));
    // Nine indices take 18 bytes, which puts submesh 2 at 12 + 18 = 30. Its indices are read back
    // as well, since moving the offset without the data would yield wrong triangles.
    EXPECT_EQ((std::vector<uint32_t>{0, 12, 30}), FirstBytes(*mesh));
    EXPECT_EQ(std::vector<uint32_t>(third, third + 6), Indices(*mesh, 2));
    ASSERT_TRUE(mesh->SetTriangles(second, 3, 1));
    EXPECT_EQ((std::vector<uint32_t>{0, 12, 18}), FirstBytes(*mesh));
    EXPECT_EQ(std::vector<uint32_t>(third, third + 6), Indices(*mesh, 2));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 3, 0}), Indices(*mesh, 0));
    // The size is in bytes: 6 + 3 + 6 = 15 indices make 30. Nothing may be left over from the
    // longer version of submesh 1.
    EXPECT_EQ(30u, mesh->GetIndexBuffer().size());

    const SubMesh& ranged = mesh->GetSubMesh(2);
    // The indices of submesh 2 run from 4 to 7, so its range starts at vertex 4 and spans 7 - 4 +
    // 1 = 4 vertices.
    EXPECT_EQ(4u, ranged.firstVertex);
    EXPECT_EQ(4u, ranged.vertexCount);

    // Fewer submeshes cut the buffer where the first removed one started.
    mesh->SetSubMeshCount(2);
    EXPECT_EQ(18u, mesh->GetIndexBuffer().size());
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(0u, mesh->GetSubMeshCount());
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
}

// Stores four topologies side by side and reads them in two ways. Indices returns what was stored,
// whatever the topology, while Triangles turns quads and strips into a triangle list and reports
// the line submesh.
TEST_F(Meshes_MeshEditing, TrianglesAndIndicesOfEveryTopology)
{
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = Positions(8);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 8));
    mesh->SetSubMeshCount(4);
    const uint16_t quads[] = {0, 1, 2, 3, 4, 5};
    const uint16_t strip[] = {0, 1, 2, 3};
    const uint16_t lines[] = {6, 7};
    const uint16_t triangles[] = {7, 6, 5};
    // The 16-bit flag has to match the element type of the array; the 32-bit arrays in the other
    // tests go in without it.
    ASSERT_TRUE(mesh->SetIndices(quads, 6, 0, kPrimitiveQuads, kMeshIndices16Bit));
    ASSERT_TRUE(mesh->SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, kMeshIndices16Bit));
    ASSERT_TRUE(mesh->SetIndices(lines, 2, 2, kPrimitiveLines, kMeshIndices16Bit));
    ASSERT_TRUE(mesh->SetIndices(triangles, 3, 3, kPrimitiveTriangles, kMeshIndices16Bit));

    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5}), Indices(*mesh, 0));
    EXPECT_EQ((std::vector<uint32_t>{6, 7}), Indices(*mesh, 2));

    // Expected conversion: quad 0 1 2 3 splits into 0 1 2 and 0 2 3. Strip 0 1 2 3 gives 0 1 2 and
    // then 2 1 3, where the swap keeps the second triangle facing the same way.
    LogCapture capture;
    // One whole quad of six indices (two dropped), the strip, no lines, the triangle.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 1, 2, 2, 1, 3, 7, 6, 5}), Triangles(*mesh));
    EXPECT_EQ(std::vector<std::string>{"Failed getting triangles. Submesh topology is lines or points."}, capture.Messages());

    struct Case
    {
        int submesh;
        const char* message;
    };
    for (const Case& c : {Case{4, "Failed getting indices. Submesh index is out of bounds."},
                          Case{-1, "Failed getting indices. Submesh index is out of bounds."}})
    {
        LogCapture refusal;
        EXPECT_TRUE(Indices(*mesh, c.submesh).empty());
        EXPECT_EQ(std::vector<std::string>{c.message}, refusal.Messages());
    }
    for (int submesh : {4, -2})
    {
        // A capture per round keeps the message of one bad submesh from being counted with the
        // next.
        LogCapture refusal;
        dynamic_array<uint32_t> out(kMemTempAlloc);
        mesh->AppendTriangles(out, submesh);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(std::vector<std::string>{"Failed getting triangles. Submesh index is out of bounds."}, refusal.Messages());
    }
}

// The mesh box covers all vertices, used or not, and also where blend shapes can move them. A
// submesh box covers just the vertices its indices refer to and leaves the deltas out.
TEST_F(Meshes_MeshEditing, BoundsIncludeBlendShapeDeltasAndEachSubmeshItsOwnVertices)
{
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                             Vector3f(5, 5, 5)};
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 4));
    mesh->SetSubMeshCount(2);
    const uint32_t first[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(first, 3, 0));
    BlendShapeVertex delta;
    // Applied to vertex 1 at (1, 0, 0), this delta gives (1, 0, -4), which pulls the minimum z of
    // the mesh box down to -4. The maximum of (5, 5, 5) comes from vertex 3, which no triangle
    // uses.
    delta.vertex = Vector3f(0, 0, -4);
    delta.index = 1;
    mesh->GetBlendShapeDataForWriting().vertices.push_back(delta);
    mesh->RecalculateBounds();
    EXPECT_EQ(AABB::FromMinMax(Vector3f(0, 0, -4), Vector3f(5, 5, 5)), mesh->GetLocalAABB());
    EXPECT_EQ(AABB::FromMinMax(Vector3f(0, 0, 0), Vector3f(1, 1, 0)), mesh->GetSubMesh(0).localAABB);
    // A submesh without indices gets a default box, not one around the whole mesh.
    EXPECT_EQ(AABB(), mesh->GetSubMesh(1).localAABB);

    Mesh* empty = MakeMesh();
    // Starts from a box that differs from the default, so the check shows that recalculating
    // without vertices really resets it.
    empty->SetBounds(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    empty->RecalculateBounds();
    EXPECT_EQ(AABB(), empty->GetLocalAABB());
}

// The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), which must come out with
// length 1. Vertex 3 belongs to no triangle, so its sum is a zero vector; it has to stay zero, as
// dividing by its length would give NaN.
TEST_F(Meshes_MeshEditing, RecalculatedNormalsAreUnitFaceNormalsAndUnusedVerticesStayZero)
{
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0),
                                             Vector3f(9, 9, 9)};
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 4));
    const uint32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0));
    mesh->RecalculateNormals();
    std::vector<Vector3f> normals(4);
    mesh->ExtractNormalArray(normals.data());
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(Vector3f(0, 0, 1), normals[v]) << v;
    EXPECT_EQ(Vector3f(0, 0, 0), normals[3]);
    EXPECT_NE(0, mesh->GetStateFlags() & Mesh::kVerticesDirty);
}

// Fills a mesh with normals, a second submesh and a blend shape channel, then clears it. The
// argument decides only whether the channel layout survives; vertices, indices and blend shapes go
// in both cases.
TEST_F(Meshes_MeshEditing, ClearKeepsOrDropsTheChannelsAndLeavesOneEmptySubmesh)
{
    for (bool keep : {true, false})
    {
        SCOPED_TRACE(keep);
        Mesh* mesh = MeshWithTriangles(3, {0, 1, 2});
        const std::vector<Vector3f> normals(3, Vector3f(0, 1, 0));
        ASSERT_TRUE(mesh->SetNormals(normals.data(), 3));
        mesh->SetSubMeshCount(2);
        mesh->GetBlendShapeDataForWriting().channels.push_back(MeshBlendShapeChannel());
        // The setup calls dirty the mesh too, so the flags are reset here to make sure those found
        // at the end come from Clear.
        mesh->ClearDirtyFlags();
        mesh->Clear(keep);
        EXPECT_EQ(0u, mesh->GetVertexCount());
        // The value 3 is bits 0 and 1, positions and normals: the channels stay declared although
        // there are no vertices.
        EXPECT_EQ(keep ? 3u : 0u, mesh->GetChannelsMask());
        ASSERT_EQ(1u, mesh->GetSubMeshCount());
        EXPECT_EQ(0u, mesh->GetSubMesh(0).indexCount);
        EXPECT_TRUE(mesh->GetIndexBuffer().empty());
        EXPECT_TRUE(mesh->GetBlendShapeData().channels.empty());
        EXPECT_EQ(Mesh::kVerticesDirty | Mesh::kIndicesDirty, mesh->GetStateFlags() & 3);
    }
}

// Points, normals and tangents follow different rules. Points take the full matrix, tangents its
// scale without the move, and normals the inverse transpose, which keeps them perpendicular to the
// surface when the scale is uneven. The slanted normal matters: one along an axis would look the
// same under a wrong rule.
TEST_F(Meshes_MeshEditing, CopyTransformedMovesPointsAndTurnsNormalsByTheInverseTranspose)
{
    Mesh* source = MeshWithTriangles(3, {0, 1, 2});
    const Vector3f slanted = Normalize(Vector3f(1, 1, 0));
    const std::vector<Vector3f> normals(3, slanted);
    const std::vector<Vector4f> tangents(3, Vector4f(1, 1, 0, -1));
    ASSERT_TRUE(source->SetNormals(normals.data(), 3));
    ASSERT_TRUE(source->SetTangents(tangents.data(), 3));

    // Scale x by 2 and move by (10, 0, 0).
    Matrix4x4f transform;
    transform.SetIdentity();
    transform.Get(0, 0) = 2.0f;
    // Row 0, column 3 holds the x translation. Directions must ignore it, so a normal or tangent
    // affected by the 10 would fail the checks below.
    transform.Get(0, 3) = 10.0f;

    Mesh* copy = MakeMesh();
    copy->CopyTransformed(*source, transform);
    ASSERT_EQ(3u, copy->GetVertexCount());
    EXPECT_EQ(source->GetChannelsMask(), copy->GetChannelsMask());
    const std::vector<Vector3f> moved = ReadPositions(*copy);
    const std::vector<Vector3f> original = ReadPositions(*source);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(Vector3f(original[v].x * 2 + 10, original[v].y, original[v].z), moved[v]);

    std::vector<Vector3f> turned(3);
    copy->ExtractNormalArray(turned.data());
    // The inverse transpose halves x: (0.5, 1, 0) normalised.
    const Vector3f expectedNormal = Normalize(Vector3f(0.5f * slanted.x, slanted.y, 0));
    EXPECT_TRUE(CompareApproximately(expectedNormal, turned[0], 1e-6f));
    StrideIterator<Vector4f> tangent = copy->GetChannelBegin<Vector4f>(kShaderChannelTangent, VertexChannelFormat::Float, 4);
    // A tangent lies in the surface and stretches with it, so (1, 1, 0) becomes (2, 1, 0) before
    // normalising, the opposite of what happens to the normal.
    const Vector3f expectedTangent = Normalize(Vector3f(2, 1, 0));
    EXPECT_TRUE(CompareApproximately(expectedTangent, Vector3f(tangent->x, tangent->y, tangent->z), 1e-6f));
    // The fourth component is a handedness sign and not a coordinate, so it has to pass through
    // unscaled.
    EXPECT_EQ(-1.0f, tangent->w);
    EXPECT_EQ(Indices(*source, 0), Indices(*copy, 0));
    // The copy takes over the source's box as it is, in source coordinates; the box does not
    // follow the moved points.
    EXPECT_EQ(source->GetLocalAABB(), copy->GetLocalAABB());
}

// Writes broken ranges straight into the shared data and expects the readers to treat such a
// submesh as empty, without a log message and without disturbing submesh 0. A later SetTriangles
// must make the submesh usable again.
TEST_F(Meshes_MeshEditing, SubmeshRangesThatLeaveTheIndexDataReadAsEmpty)
{
    Mesh* mesh = MeshWithTriangles(4, {0, 1, 2, 1, 2, 3});
    mesh->SetSubMeshCount(2);
    struct Range
    {
        const char* name;
        uint32_t firstByte, indexCount;
    };
    // The buffer has 6 indices, 12 bytes. Offset 6 with 6 indices would end at byte 18. Offset 1
    // with 3 indices would end at 7 and fit, but splits the two-byte indices. For the last row,
    // 0x80000003 doubled in 32 bits wraps to 6, so a check done in 32-bit arithmetic would let it
    // pass.
    const Range ranges[] = {
        {"past the end", 100, 3},
        {"running over the end", 6, 6},
        {"odd byte offset", 1, 3},
        {"count that wraps when doubled", 0, 0x80000003u},
    };
    for (const Range& r : ranges)
    {
        SCOPED_TRACE(r.name);
        // As a stored file could describe it: written behind the mesh's back.
        SharedMeshData* payload = mesh->AcquireSharedMeshData();
        payload->m_SubMeshes[1].firstByte = r.firstByte;
        payload->m_SubMeshes[1].indexCount = r.indexCount;
        payload->m_SubMeshes[1].topology = kPrimitiveTriangles;
        // Gives back the reference taken by AcquireSharedMeshData, so the two calls must stay
        // paired.
        payload->Release(kMemVertexData);

        LogCapture capture;
        EXPECT_EQ(nullptr, mesh->GetSubMeshIndexData(1));
        EXPECT_EQ(0u, mesh->GetSubMeshIndexCount(1));
        EXPECT_TRUE(Indices(*mesh, 1).empty());
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 1, 2, 3}), Triangles(*mesh));
        mesh->RecalculateBounds();
        EXPECT_EQ(AABB(), mesh->GetSubMesh(1).localAABB);
        // The vertex range is derived from the indices, so a range that cannot be read has to give
        // a count of 0.
        mesh->RecalculateSubMeshVertexRange(1);
        EXPECT_EQ(0u, mesh->GetSubMesh(1).vertexCount);
        mesh->RecalculateNormals();
        EXPECT_TRUE(capture.Messages().empty());

        // Setting its indices puts it back at the end of the data.
        const uint32_t again[] = {3, 2, 1};
        ASSERT_TRUE(mesh->SetTriangles(again, 3, 1));
        // Submesh 0 fills the first 12 bytes, so byte 12 is the end of the remaining data. The
        // broken offset must not be used as the place to insert.
        EXPECT_EQ(12u, mesh->GetSubMesh(1).firstByte);
        EXPECT_EQ((std::vector<uint32_t>{3, 2, 1}), Indices(*mesh, 1));
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 1, 2, 3}), Indices(*mesh, 0));
        EXPECT_EQ(18u, mesh->GetIndexBuffer().size());
        // Dropping submesh 1 cuts the buffer back to 12 bytes, and adding it again gives an empty
        // submesh, so the next range starts from the same state.
        mesh->SetSubMeshCount(1);
        mesh->SetSubMeshCount(2);
    }
}

// Follows one submesh through the SetIndices options. The MeshUser records the messages the mesh
// sends, which shows whether an edit announced new bounds as well as changed data.
TEST_F(Meshes_MeshEditing, SetIndicesOptionsResizeOnlyWholeMeshRangeAndSkippedBounds)
{
    Mesh* mesh = MeshWithTriangles(4, {0, 1, 2});
    MeshUser* user = MakeUser(*mesh);

    // Resize only: no validation, no copy; new bytes are zero.
    ASSERT_TRUE(mesh->SetIndices(nullptr, 6, 0, kPrimitiveTriangles, kMeshIndicesResizeOnly));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 0, 0}), Indices(*mesh, 0));

    // 16-bit source, whole-mesh range: submesh 0 covers every vertex and takes the mesh's box.
    const uint16_t sixteen[] = {3, 2, 1};
    // Setup and earlier edits may have left messages, so the list is emptied to hold only those of
    // the next call.
    user->received.clear();
    ASSERT_TRUE(mesh->SetIndices(sixteen, 3, 0, kPrimitiveTriangles, kMeshIndices16Bit | kMeshIndicesWholeMeshRange));
    EXPECT_EQ((std::vector<uint32_t>{3, 2, 1}), Indices(*mesh, 0));
    EXPECT_EQ(0u, mesh->GetSubMesh(0).firstVertex);
    // The indices use vertices 1 to 3 only, but the option skips that search and takes the range
    // from 0 over all 4 vertices.
    EXPECT_EQ(4u, mesh->GetSubMesh(0).vertexCount);
    EXPECT_EQ(mesh->GetLocalAABB(), mesh->GetSubMesh(0).localAABB);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user->received);

    // Skipped bounds: the range is recomputed, the box and its message are not.
    const uint32_t low[] = {0, 1, 0};
    user->received.clear();
    ASSERT_TRUE(mesh->SetTriangles(low, 3, 0, false));
    EXPECT_EQ(0u, mesh->GetSubMesh(0).firstVertex);
    EXPECT_EQ(2u, mesh->GetSubMesh(0).vertexCount);
    // Vertices 0 and 1 alone would give a smaller box. The mesh's box is still here from the step
    // before, which shows that passing false left it alone.
    EXPECT_EQ(mesh->GetLocalAABB(), mesh->GetSubMesh(0).localAABB);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user->received);
    user->received.clear();
    ASSERT_TRUE(mesh->SetTriangles(low, 3, 0, true));
    // With true, the box shrinks to vertices 0 and 1, at (0, 0, 0) and (1, 2, 3). The bounds
    // message comes first, then the one for the mesh, and the comparison depends on that order.
    EXPECT_EQ(AABB::FromMinMax(Vector3f(0, 0, 0), Vector3f(1, 2, 3)), mesh->GetSubMesh(0).localAABB);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshBounds", "OnDidModifyMesh"}), user->received);
}
