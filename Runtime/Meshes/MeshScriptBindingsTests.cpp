/*
 * Drives the script bindings against real meshes and checks the returned arrays, the exact log
 * texts and the state left behind. Meshes come from the fixture's Created, which remembers them
 * for deletion. The refusal tests are tables of calls run in a loop, each under its own
 * LogCapture, followed by checks that the mesh or the output arrays did not change.
 */
#include "Runtime/Meshes/MeshScriptBindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

using namespace meshtest;

class Meshes_MeshScriptBindings : public MeshTest
{
protected:
    // Use this rather than calling InternalCreate directly in a test, or the mesh is not deleted
    // at teardown.
    Mesh* Created()
    {
        Mesh* mesh = MeshBindings::InternalCreate();
        if (mesh != nullptr)
            m_Scripted.push_back(mesh->GetInstanceID());
        return mesh;
    }
    void TearDown() override
    {
        // Looking each mesh up by ID skips one that is already gone, where a stored pointer would
        // dangle. This runs before the base teardown, while the fixture is still set up.
        for (InstanceID id : m_Scripted)
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        MeshTest::TearDown();
    }

private:
    std::vector<InstanceID> m_Scripted;
};

namespace
{
// The bindings take the format as a plain int32_t, hence the casts.
constexpr int32_t kByteColors = static_cast<int32_t>(VertexChannelFormat::Color);
constexpr int32_t kFloats = static_cast<int32_t>(VertexChannelFormat::Float);
}  // namespace

TEST_F(Meshes_MeshScriptBindings, ScriptCreatedMeshesAreRegisteredAwakeAndReadable)
{
    Mesh* mesh = Created();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(mesh, Object::IDToPointer(mesh->GetInstanceID()));
    EXPECT_NE(0u, mesh->GetMeshHandle());
    EXPECT_TRUE(MeshBindings::GetCanAccess(*mesh));
    EXPECT_EQ(1, MeshBindings::GetSubMeshCount(*mesh));
}

// Writes three vertices' worth of channels, then reads them back in shapes that differ from the
// stored ones: byte colours as floats, and uv triples as pairs and quads.
TEST_F(Meshes_MeshScriptBindings, ChannelArraysGoToTheirSettersAndComeBackInTheAskedShape)
{
    Mesh* mesh = Created();
    const std::vector<Vector3f> positions = Positions(3);
    MeshBindings::SetArrayForChannelImpl(*mesh, kShaderChannelVertex, kFloats, 3, positions.data(), 3);
    ASSERT_EQ(3, MeshBindings::GetVertexCount(*mesh));

    // The last colour has alpha 0, so a lost or defaulted alpha shows up in the float comparison
    // below.
    const ColorRGBA32 bytes[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 0)};
    MeshBindings::SetArrayForChannelImpl(*mesh, kShaderChannelColor, kByteColors, 4, bytes, 3);
    // Shows that the format argument chose the byte setter, since the stored channel keeps the
    // byte format.
    EXPECT_EQ(kByteColors, mesh->GetVertexData().GetChannel(kShaderChannelColor).format);
    const float uv3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    MeshBindings::SetArrayForChannelImpl(*mesh, kShaderChannelTexCoord1, kFloats, 3, uv3, 3);
    // Dimensions outside 2-4 do nothing for uv sets.
    MeshBindings::SetArrayForChannelImpl(*mesh, kShaderChannelTexCoord2, kFloats, 1, uv3, 3);
    EXPECT_FALSE(MeshBindings::HasChannel(*mesh, kShaderChannelTexCoord2));
    EXPECT_TRUE(MeshBindings::HasChannel(*mesh, kShaderChannelTexCoord1));
    EXPECT_FALSE(MeshBindings::HasChannel(*mesh, kShaderChannelNone));

    struct Case
    {
        const char* name;
        int32_t channel, format, dimension;
        // The expected return value: false where the script side would receive null.
        bool array;
        size_t bytes;
    };
    // Sizes are for 3 vertices: quads take 3 * 4 * 4 = 48 bytes, and absent normals still take 3 *
    // 3 * 4 = 36. The last two cases lie just outside the allowed dimensions 2 to 4.
    const Case cases[] = {
        {"byte colours", kShaderChannelColor, kByteColors, 4, true, 12},
        {"float colours", kShaderChannelColor, kFloats, 4, true, 48},
        {"uv2 as pairs", kShaderChannelTexCoord1, kFloats, 2, true, 24},
        {"uv2 as quads", kShaderChannelTexCoord1, kFloats, 4, true, 48},
        {"positions", kShaderChannelVertex, kFloats, 3, true, 36},
        {"absent normals", kShaderChannelNormal, kFloats, 3, true, 36},
        {"a single float", kShaderChannelTexCoord1, kFloats, 1, false, 0},
        {"five floats", kShaderChannelVertex, kFloats, 5, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> out(kMemTempAlloc);
        EXPECT_EQ(c.array, MeshBindings::GetAllocArrayFromChannelImpl(*mesh, c.channel, c.format, c.dimension, out));
        EXPECT_EQ(c.bytes, out.size());
    }
    dynamic_array<uint8_t> out(kMemTempAlloc);
    ASSERT_TRUE(MeshBindings::GetAllocArrayFromChannelImpl(*mesh, kShaderChannelColor, kFloats, 4, out));
    const float* colors = reinterpret_cast<const float*>(out.data());
    // Byte 255 reads back as 1.0, so the third colour becomes 0, 0, 1, 0.
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0}), std::vector<float>(colors, colors + 12));
    ASSERT_TRUE(MeshBindings::GetAllocArrayFromChannelImpl(*mesh, kShaderChannelTexCoord1, kFloats, 2, out));
    const float* pairs = reinterpret_cast<const float*>(out.data());
    // Reading triples as pairs drops each third value: 1, 2, 3 gives 1, 2, and the next pair
    // starts at 4, not at 3.
    EXPECT_EQ((std::vector<float>{1, 2, 4, 5, 7, 8}), std::vector<float>(pairs, pairs + 6));
}

// The mesh is filled while still readable, since the same setters refuse once the flag is cleared.
// What was stored then serves to show that the refused calls changed nothing.
TEST_F(Meshes_MeshScriptBindings, UnreadableMeshesRefuseScriptAccessWithTheirTexts)
{
    Mesh* mesh = Created();
    mesh->SetName("Rock");
    const std::vector<Vector3f> positions = Positions(3);
    const int32_t triangle[] = {0, 1, 2};
    MeshBindings::SetArrayForChannelImpl(*mesh, kShaderChannelVertex, kFloats, 3, positions.data(), 3);
    MeshBindings::SetTrianglesImpl(*mesh, 0, triangle, 3, true);
    mesh->SetIsReadable(false);

    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // Shared by the getter cases through reference captures and checked after each case, so a
    // refused read that left elements behind would fail.
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The triangle setter passes a count of 0: if the gate let it through, submesh 0 would lose
    // the 3 indices that are checked after the loop.
    const Case cases[] = {
        {"set normals", [&] { MeshBindings::SetArrayForChannelImpl(*mesh, kShaderChannelNormal, kFloats, 3, positions.data(), 3); },
         "Not allowed to access normals on mesh 'Rock'"},
        {"get uv", [&] { MeshBindings::GetAllocArrayFromChannelImpl(*mesh, kShaderChannelTexCoord0, kFloats, 2, bytes); },
         "Not allowed to access uv on mesh 'Rock'"},
        {"get indices", [&] { MeshBindings::GetIndicesImpl(*mesh, 0, indices); },
         "Not allowed to access triangles/indices on mesh 'Rock'"},
        {"get triangles", [&] { MeshBindings::GetTrianglesImpl(*mesh, -1, indices); },
         "Not allowed to access triangles/indices on mesh 'Rock'"},
        {"set triangles", [&] { MeshBindings::SetTrianglesImpl(*mesh, 0, triangle, 0, true); },
         "Not allowed to access triangles/indices on mesh 'Rock'"},
        {"bounds", [&] { MeshBindings::RecalculateBounds(*mesh); }, "Not allowed to call RecalculateBounds() on mesh 'Rock'"},
        {"normals", [&] { MeshBindings::RecalculateNormals(*mesh); }, "Not allowed to call RecalculateNormals() on mesh 'Rock'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        c.call();
        // Comparing the whole list requires exactly one message per call, so a second or missing
        // log also fails.
        EXPECT_EQ(std::vector<std::string>{c.message}, capture.Messages());
        EXPECT_TRUE(indices.empty());
        EXPECT_TRUE(bytes.empty());
    }
    EXPECT_FALSE(mesh->HasChannel(kShaderChannelNormal));
    EXPECT_EQ(3u, mesh->GetSubMesh(0).indexCount);
    // Kept out of the table because this refusal logs nothing; only the state flag shows it.
    MeshBindings::MarkDynamic(*mesh);
    EXPECT_EQ(0, mesh->GetStateFlags() & Mesh::kDynamic);
    // Repeating the call on the readable mesh shows that readability alone held the flag back.
    mesh->SetIsReadable(true);
    MeshBindings::MarkDynamic(*mesh);
    EXPECT_NE(0, mesh->GetStateFlags() & Mesh::kDynamic);
}

TEST_F(Meshes_MeshScriptBindings, SubmeshIndicesAndCountsAreCheckedBeforeTheMesh)
{
    Mesh* mesh = Created();
    // Four vertices make index 3 the highest valid one, so the triangle 3, 2, 1 is accepted.
    const std::vector<Vector3f> positions = Positions(4);
    MeshBindings::SetArrayForChannelImpl(*mesh, kShaderChannelVertex, kFloats, 3, positions.data(), 4);
    // Starting from three submeshes makes the collapse to one visible in the count.
    MeshBindings::SetSubMeshCount(*mesh, 3);
    const int32_t triangle[] = {3, 2, 1};
    // -1: the whole mesh becomes one submesh first.
    MeshBindings::SetTrianglesImpl(*mesh, -1, triangle, 3, true);
    EXPECT_EQ(1, MeshBindings::GetSubMeshCount(*mesh));
    dynamic_array<uint32_t> out(kMemTempAlloc);
    MeshBindings::GetTrianglesImpl(*mesh, -1, out);
    EXPECT_EQ((std::vector<uint32_t>{3, 2, 1}), std::vector<uint32_t>(out.begin(), out.end()));

    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // The mesh now has one submesh, so 1 is the first index past the end. For indices -1 is
    // already an error, while triangles need -2, as -1 asks for all of them.
    const Case cases[] = {
        {"indices past the count", [&] { MeshBindings::GetIndicesImpl(*mesh, 1, out); },
         "Failed getting indices. Submesh index is out of bounds."},
        {"negative indices", [&] { MeshBindings::GetIndicesImpl(*mesh, -1, out); },
         "Failed getting indices. Submesh index is out of bounds."},
        {"triangles past the count", [&] { MeshBindings::GetTrianglesImpl(*mesh, 1, out); },
         "Failed getting triangles. Submesh index is out of bounds."},
        {"triangles below -1", [&] { MeshBindings::GetTrianglesImpl(*mesh, -2, out); },
         "Failed getting triangles. Submesh index is out of bounds."},
        {"negative count", [&] { MeshBindings::SetSubMeshCount(*mesh, -1); }, "subMeshCount can't be set to negative value"},
        {"negative triangle index", [&] {
             // Seen as unsigned, -1 is 4294967295, far beyond the 4 vertices, so the mesh refuses
             // the whole array.
             const int32_t bad[] = {0, -1, 2};
             MeshBindings::SetTrianglesImpl(*mesh, 0, bad, 3, true);
         },
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        c.call();
        EXPECT_EQ(std::vector<std::string>{c.message}, capture.Messages());
        // After each refusal the single submesh and its triangle must be as before, including
        // after the rejected triangle array.
        EXPECT_EQ(1, MeshBindings::GetSubMeshCount(*mesh));
        EXPECT_EQ((std::vector<uint32_t>{3, 2, 1}), Indices(*mesh, 0));
    }
}
