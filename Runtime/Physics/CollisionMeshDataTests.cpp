// Collision mesh extraction: welding, strips, the refusals with their
// messages; and cooking the result into kit meshes with the module's
// cooking object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
// Builds the meshes the tests share: a cube whose corners are repeated per face, and small pieces
// with a chosen topology.
class Physics_CollisionMesh : public meshtest::MeshTest
{
protected:
    // A unit cube as a renderer has it: four vertices per face, 24 in all.
    Mesh* MakeCube()
    {
        std::vector<Vector3f> positions;
        std::vector<uint32_t> triangles;
        for (int axis = 0; axis < 3; ++axis)
        {
            for (float side : {-0.5f, 0.5f})
            {
                const uint32_t first = static_cast<uint32_t>(positions.size());
                for (int corner = 0; corner < 4; ++corner)
                {
                    float c[3];
                    // The face lies across axis at side, and the two bits of corner choose the
                    // signs on the other two axes. For axis 0 and side -0.5, corner 1 is (-0.5,
                    // 0.5, -0.5) and corner 2 is (-0.5, -0.5, 0.5).
                    c[axis] = side;
                    c[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
                    c[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
                    positions.push_back(Vector3f(c[0], c[1], c[2]));
                }
                // Two triangles share the diagonal from corner 1 to corner 2, so six faces give 12
                // triangles and 36 indices.
                for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u})
                    triangles.push_back(first + i);
            }
        }
        Mesh* mesh = MakeMesh();
        mesh->SetName("Cube");
        EXPECT_TRUE(mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        EXPECT_TRUE(mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0));
        return mesh;
    }
    // The topology is passed as a plain number. The callers below use 0 for triangles, 1 for a
    // strip, 2 for quads and 3 for lines.
    Mesh* MakeWithIndices(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices, int32_t topology)
    {
        Mesh* mesh = MakeMesh();
        mesh->SetName("Piece");
        EXPECT_TRUE(mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        EXPECT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, topology, kMeshIndices16Bit));
        return mesh;
    }
};

// Each cube corner belongs to three faces, so 24 vertices weld to 24 / 3 = 8, while the index
// count stays at 36.
TEST_F(Physics_CollisionMesh, ACubeOfTwentyFourVerticesWeldsToEight)
{
    Mesh* cube = MakeCube();
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices, remap;
    ASSERT_TRUE(ExtractCollisionMesh(*cube, vertices, indices, remap));
    ASSERT_EQ(vertices.size(), 8u);
    ASSERT_EQ(remap.size(), 24u);
    ASSERT_EQ(indices.size(), 36u);
    for (uint32_t i = 0; i < 24; ++i)
    {
        Vector3f original[24];
        cube->ExtractVertexArray(original);
        // remap leads from a vertex of the mesh to its welded one, and the position must come back
        // exactly, not just nearly.
        const Vector3f& welded = vertices[remap[i]];
        EXPECT_TRUE(welded.x == original[i].x && welded.y == original[i].y && welded.z == original[i].z) << i;
    }
    for (uint16_t index : indices)
        EXPECT_LT(index, 8u);
    EXPECT_EQ(remap[0], 0u) << "welded vertices keep the order they first appear in";
}

// The first three positions differ from one another in at least one coordinate, so the first call
// reports that nothing merged but still fills remap with 0, 1, 2.
TEST_F(Physics_CollisionMesh, DistinctPositionsStayAndNegativeZeroWeldsWithZero)
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices, remap;
    vertices.push_back(Vector3f(0.0f, 1.0f, 2.0f));
    vertices.push_back(Vector3f(1.0f, 1.0f, 2.0f));
    vertices.push_back(Vector3f(0.0f, 2.0f, 2.0f));
    for (uint16_t i : {0, 1, 2})
        indices.push_back(i);
    EXPECT_FALSE(WeldVertices(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 3u);
    EXPECT_EQ(remap[0], 0u);
    EXPECT_EQ(remap[1], 1u);
    EXPECT_EQ(remap[2], 2u);
    EXPECT_EQ(indices[2], 2u);
    // Differs from vertex 0 only in the sign of its zero. It must merge into vertex 0, and index 3
    // must be rewritten to 0.
    vertices.push_back(Vector3f(-0.0f, 1.0f, 2.0f));
    indices.push_back(3);
    EXPECT_TRUE(WeldVertices(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 3u);
    EXPECT_EQ(remap[3], 0u);
    EXPECT_EQ(indices[3], 0u);
}

// The strip 0, 1, 2, 3 holds the triangles (0, 1, 2) and (1, 2, 3). The second is turned to (2, 1,
// 3) so that both face the same way. The four positions are distinct, so welding does not change
// the numbers.
TEST_F(Physics_CollisionMesh, AStripBecomesTrianglesWithEverySecondTurned)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    Mesh* strip = MakeWithIndices(positions, {0, 1, 2, 3}, 1);
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices, remap;
    ASSERT_TRUE(ExtractCollisionMesh(*strip, vertices, indices, remap));
    ASSERT_EQ(indices.size(), 6u);
    const uint16_t expected[] = {0, 1, 2, 2, 1, 3};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], expected[i]) << i;
}

// Messages are compared whole, so a change of wording in the extraction has to be made here too.
TEST_F(Physics_CollisionMesh, RefusalsNameTheMeshAndTheCause)
{
    const std::vector<Vector3f> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case
    {
        const char* what;
        Mesh* mesh;
        const char* message;
    };
    // The x values differ, so no two of these positions are equal. The bad vertex is number 7,
    // which none of the indices 0, 1, 2 uses: the check must cover all vertices, not just those a
    // triangle refers to.
    std::vector<Vector3f> withNaN(8, Vector3f(0.5f, 0.5f, 0.5f));
    for (int i = 0; i < 8; ++i)
        withNaN[i].x = static_cast<float>(i);
    withNaN[7].y = std::nanf("");
    Mesh* hidden = MakeCube();
    // With its vertex data freed the mesh counts as not accessible, but it still has its name for
    // the message.
    hidden->GetVertexDataForWriting().FreeData();
    const Case cases[] = {
        {"quads", MakeWithIndices(square, {0, 1, 2, 3}, 2),
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's "
         "Import Settings. Mesh asset path \"\" Mesh name \"Piece\""},
        {"lines", MakeWithIndices(square, {0, 1, 1, 2}, 3),
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". Mesh asset path \"\" Mesh name \"Piece\""},
        {"NaN", MakeWithIndices(withNaN, {0, 1, 2}, 0),
         "Failed extracting collision mesh because vertex at index 7 contains a non-finite value (7.000000, nan, "
         "0.500000). Mesh asset path \"\" Mesh name \"Piece\""},
        {"not kept", hidden,
         "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. Mesh asset path "
         "\"\" Mesh name \"Cube\""},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so that the count below covers this one extraction.
        LogCapture capture;
        dynamic_array<Vector3f> vertices;
        dynamic_array<uint16_t> indices, remap;
        EXPECT_FALSE(ExtractCollisionMesh(*c.mesh, vertices, indices, remap)) << c.what;
        const std::vector<std::string> messages = capture.Messages();
        // Leaves the test when the count is wrong, so messages[0] is never read from an empty
        // list.
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0], c.message) << c.what;
    }
    // An empty mesh: false, and nothing said.
    LogCapture capture;
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices, remap;
    EXPECT_FALSE(ExtractCollisionMesh(*MakeMesh(), vertices, indices, remap));
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(Physics_CollisionMesh, CookingMakesKitMeshesAndLeavesTheParametersAsTheyWere)
{
    // The module has to be started before the kit's cooking and physics objects are asked for, and
    // it is the start-up that installs the interface used further down.
    InitializePhysicsModule();
    ASSERT_NE(GetPxCooking(), nullptr);
    Mesh* cube = MakeCube();
    // The result is a void pointer, so the cast has to match the convex argument: true gives a
    // PxConvexMesh, false a PxTriangleMesh. The caller releases it.
    auto* convex = static_cast<physx::PxConvexMesh*>(CreatePxMeshFromMesh(*cube, true, nullptr, 0));
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(convex->getNbVertices(), 8u);
    convex->release();
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    // Flags of 1 are not 0, so the scale is applied, and bit 4 is clear, so the triangles are not
    // flipped. Doubling the size merges no vertices, which leaves 12 triangles and 8 vertices.
    auto* triangles = static_cast<physx::PxTriangleMesh*>(CreatePxMeshFromMesh(*cube, false, &twice, 1));
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getNbTriangles(), 12u);
    EXPECT_EQ(triangles->getNbVertices(), 8u);
    triangles->release();
    // A mesh whose extraction fails makes nothing.
    EXPECT_EQ(CreatePxMeshFromMesh(*MakeMesh(), true, nullptr, 0), nullptr);

    // Cooking for a given platform involves the parameters of the shared cooking object, so the
    // value is noted here and compared after the call.
    const physx::PxPlatform::Enum before = GetPxCooking()->getParams().targetPlatform;
    dynamic_array<uint8_t> bytes;
    CookMeshToBuffer(*cube, false, physx::PxPlatform::ePC, bytes);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(GetPxCooking()->getParams().targetPlatform, before);
    // Reads the cooked bytes back through the kit, which shows that they form a complete triangle
    // mesh and not merely some output.
    MemoryStream back(bytes.data(), static_cast<uint32_t>(bytes.size()));
    physx::PxTriangleMesh* read = GetPxPhysics()->createTriangleMesh(back);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getNbTriangles(), 12u);
    read->release();

    // The module interface builds both kinds from cooked blocks, and says
    // the default gravity.
    IPhysics* module = GetIPhysics();
    ASSERT_NE(module, nullptr) << "installed by the module's start-up";
    // bytes still holds the triangle mesh cooked above, so the kind passed here has to be the
    // triangle one.
    PhysicsKitMesh* fromTriangles = module->CreateMeshFromBakedData(kPhysicsMeshTriangle, bytes.data(), bytes.size());
    ASSERT_NE(fromTriangles, nullptr);
    module->ReleaseTriangleMesh(fromTriangles);
    // Replaces the contents of bytes with a convex mesh; from here on the buffer goes with
    // kPhysicsMeshConvex.
    CookMeshToBuffer(*cube, true, physx::PxPlatform::ePC, bytes);
    PhysicsKitMesh* fromConvex = module->CreateMeshFromBakedData(kPhysicsMeshConvex, bytes.data(), bytes.size());
    ASSERT_NE(fromConvex, nullptr);
    module->ReleaseConvexMesh(fromConvex);
    // Only the first 3 bytes are offered, too few for a mesh, and the answer must be null.
    EXPECT_EQ(module->CreateMeshFromBakedData(kPhysicsMeshConvex, bytes.data(), 3), nullptr) << "a cut block";
    // Null must be accepted, and so must a block allocated under kMemDefault.
    module->FreeMemory(nullptr);
    module->FreeMemory(MallocLabeled(64, 16, kMemDefault));
    EXPECT_EQ(module->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));

    // bytes is still full from the convex cooking, so finding it empty shows that a failed cooking
    // clears the buffer.
    CookMeshToBuffer(*MakeMesh(), false, physx::PxPlatform::ePC, bytes);
    EXPECT_TRUE(bytes.empty());
    CleanupPhysicsModule();
    EXPECT_EQ(GetIPhysics(), nullptr) << "removed by its clean-up";
}
}  // namespace
