// Cooking and reading back convex and triangle meshes, and refusing bad streams.
#include <cmath>

#include "Kits/Physics3D/Testing/PhysicsKitTestSupport.h"

namespace physkittest
{
namespace
{
// Checks cooking by round trip: points or triangles are cooked into a byte stream, the physics
// object builds a mesh from those bytes, and the mesh is compared with its source. The fixture
// adds a cooking object to the world of KitWorld, whose physics object, foundation and error
// record the tests share. Refusals are checked from both ends, as cooking that returns false and
// as a stream that yields a null mesh, with the reports counted in the error record.
class Physics3DKit_Cooking : public KitWorld
{
protected:
    void SetUp() override
    {
        // Has to come first, because the lines below dereference physics and foundation.
        Start();
        PxCookingParams params(physics->getTolerancesScale());
        params.targetPlatform = PxPlatform::eARM;
        cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, params);
        ASSERT_NE(cooking, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp failed, so the pointer may still be null.
        // Cooking goes before the base class tears down, since the foundation must outlive every
        // other kit object.
        if (cooking != nullptr)
            cooking->release();
        KitWorld::TearDown();
    }

    std::vector<PxU8> CookConvex(const std::vector<PxVec3>& points, PxU16 limit = 256)
    {
        PxConvexMeshDesc desc;
        desc.points.count = static_cast<PxU32>(points.size());
        desc.points.stride = sizeof(PxVec3);
        // The description only points into the caller's vector, which has to stay alive and
        // unresized until cooking returns.
        desc.points.data = points.data();
        desc.flags = PxConvexFlags(PxConvexFlag::eCOMPUTE_CONVEX);
        desc.vertexLimit = limit;
        ByteStream out;
        // An ASSERT cannot be used in a function that returns a value, so after a failed cook the
        // caller still gets whatever bytes were written.
        EXPECT_TRUE(cooking->cookConvexMesh(desc, out));
        return out.bytes;
    }

    // A cube of side 2 with a point in the middle of each face and one inside.
    static std::vector<PxVec3> CubePoints()
    {
        std::vector<PxVec3> points;
        // The three low bits of i pick the signs of x, y and z: i = 5 gives (1, -1, 1).
        for (int i = 0; i < 8; ++i)
            points.push_back(PxVec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
        // This point lies on the face y = 1 and the next one inside the cube, so neither may
        // become a hull vertex: ten points go in and eight vertices are expected.
        points.push_back(PxVec3(0.0f, 1.0f, 0.0f));
        points.push_back(PxVec3(0.2f, 0.1f, -0.3f));
        return points;
    }

    PxCooking* cooking = nullptr;
};

TEST_F(Physics3DKit_Cooking, AConvexHullKeepsTheOuterPointsAndItsVolume)
{
    ByteStream in;
    in.bytes = CookConvex(CubePoints());
    PxConvexMesh* mesh = physics->createConvexMesh(in);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNbVertices(), 8u);
    PxReal mass;
    PxMat33 inertia;
    PxVec3 center;
    mesh->getMassInformation(mass, inertia, center);
    // The mass is taken at density 1, so it equals the volume, 2 * 2 * 2 = 8.
    EXPECT_NEAR(mass, 8.0f, 1e-4f);
    EXPECT_NEAR(center.magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR(inertia(0, 0), 8.0f / 12.0f * 8.0f, 1e-3f);  // m (b^2 + c^2) / 12 with b = c = 2
    EXPECT_NEAR(inertia(0, 1), 0.0f, 1e-4f);
    EXPECT_EQ(mesh->getLocalBounds().minimum, PxVec3(-1.0f));
    EXPECT_EQ(physics->getNbConvexMeshes(), 1u);
    mesh->release();
    EXPECT_EQ(physics->getNbConvexMeshes(), 0u);
    EXPECT_EQ(cooking->getParams().targetPlatform, PxPlatform::eARM);
    // The constructor sets 0.025 times scale.length, so this value expects a length scale of 1.
    EXPECT_FLOAT_EQ(cooking->getParams().skinWidth, 0.025f);
}

TEST_F(Physics3DKit_Cooking, AHullOfManyPointsStaysWithinTheVertexLimit)
{
    std::vector<PxVec3> sphere;
    for (int i = 0; i < 2000; ++i)
    {
        // Equal steps in z, offset by half a step, run from -0.9995 to 0.9995. The poles are never
        // hit, and r below puts each point on the unit sphere.
        const PxReal z = -1.0f + 2.0f * (static_cast<PxReal>(i) + 0.5f) / 2000.0f;
        const PxReal r = PxSqrt(1.0f - z * z);
        const PxReal phi = 2.39996323f * static_cast<PxReal>(i);
        sphere.push_back(PxVec3(r * PxCos(phi), r * PxSin(phi), z));
    }
    ByteStream in;
    in.bytes = CookConvex(sphere, 64);
    PxConvexMesh* mesh = physics->createConvexMesh(in);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->getNbVertices(), 64u);
    PxReal mass;
    PxMat33 inertia;
    PxVec3 center;
    mesh->getMassInformation(mass, inertia, center);
    // The hull lies inside the ball, so its volume stays under 4.19; the lower bound catches a
    // hull whose 64 vertices are badly spread.
    EXPECT_GT(mass, 3.4f);  // most of the unit ball's 4.19
    EXPECT_LT(mass, 4.19f);
    mesh->release();
}

TEST_F(Physics3DKit_Cooking, FlatOrNonFinitePointsCookNothing)
{
    PxConvexMeshDesc desc;
    // All five points have y = 0, so they span an area but no volume.
    std::vector<PxVec3> flat = {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 0, 1), PxVec3(1, 0, 1), PxVec3(0.5f, 0, 0.5f)};
    desc.points.count = static_cast<PxU32>(flat.size());
    desc.points.stride = sizeof(PxVec3);
    desc.points.data = flat.data();
    desc.flags = PxConvexFlags(PxConvexFlag::eCOMPUTE_CONVEX);
    ByteStream out;
    EXPECT_FALSE(cooking->cookConvexMesh(desc, out));
    // The description still points at this vector's storage, so the changed coordinate is seen
    // without filling it in again.
    flat[1].x = NAN;
    EXPECT_FALSE(cooking->cookConvexMesh(desc, out));
    desc.flags = PxConvexFlags();
    EXPECT_FALSE(cooking->cookConvexMesh(desc, out));
    // One report for each of the three refused calls above.
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER), 3);
}

TEST_F(Physics3DKit_Cooking, ATriangleMeshKeepsItsTrianglesWithTheirRemapTable)
{
    // A strip of quads with one degenerate and one out-of-range triangle, 16-bit indices.
    std::vector<PxVec3> points;
    // Points go in pairs along x: i = 4 gives (2, 0, 0) and i = 5 gives (2, 0, 1).
    for (int i = 0; i < 20; ++i)
        points.push_back(PxVec3(static_cast<PxReal>(i / 2), 0.0f, static_cast<PxReal>(i % 2)));
    std::vector<PxU16> triangles;
    // Each triangle takes three consecutive points, so i runs from 0 to 17 and makes 18 triangles.
    for (PxU16 i = 0; i + 2 < 20; ++i)
    {
        triangles.push_back(i);
        triangles.push_back(static_cast<PxU16>(i + 1));
        triangles.push_back(static_cast<PxU16>(i + 2));
    }
    // The first of these repeats index 3 and the second names point 99 of 20. They become
    // triangles 18 and 19, so 20 go in and 18 should come out.
    triangles.insert(triangles.end(), {3, 3, 4, 0, 1, 99});
    PxTriangleMeshDesc desc;
    desc.points.count = static_cast<PxU32>(points.size());
    desc.points.stride = sizeof(PxVec3);
    desc.points.data = points.data();
    desc.triangles.count = static_cast<PxU32>(triangles.size() / 3);
    // Three indices of two bytes each; this has to agree with the 16-bit flag set below.
    desc.triangles.stride = 6;
    desc.triangles.data = triangles.data();
    desc.flags = PxMeshFlags(PxMeshFlag::e16_BIT_INDICES);
    ByteStream in;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, in));
    PxTriangleMesh* mesh = physics->createTriangleMesh(in);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNbTriangles(), 18u);
    EXPECT_TRUE(mesh->getTriangleMeshFlags().isSet(PxTriangleMeshFlag::eHAS_16BIT_TRIANGLE_INDICES));
    const PxU16* cooked = static_cast<const PxU16*>(mesh->getTriangles());
    const PxU32* remap = mesh->getTrianglesRemap();
    // Cooking may reorder triangles, so each is compared through the remap table. Eighteen entries
    // can mark all 18 slots only if none repeats, which the final count checks.
    std::vector<bool> seen(18, false);
    for (PxU32 t = 0; t < 18; ++t)
    {
        ASSERT_LT(remap[t], 18u);  // the two bad triangles (18 and 19) are gone
        seen[remap[t]] = true;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cooked[t * 3 + k], triangles[remap[t] * 3 + k]);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 18);
    mesh->release();
}

TEST_F(Physics3DKit_Cooking, ABrokenStreamMakesNoMesh)
{
    const std::vector<PxU8> good = CookConvex(CubePoints());
    // Each row damages one place in a good stream. The offset of the last row is a sum: 24 bytes,
    // then 8 vertices of 12 bytes, then 7 more, which is byte 127. A change in the stream's layout
    // means these offsets must be worked out again.
    struct Case
    {
        const char* name;
        size_t offset;  // byte changed, or the length cut to
        int value;      // -1: cut the stream there
    } cases[] = {
        {"empty", 0, -1},
        {"mark", 0, 'X'},
        {"version", 4, 9},
        {"vertex count", 12, 255},
        {"polygon count", 16, 2},
        {"cut in the vertices", 40, -1},
        {"vertex not finite", 27, 0xFF},
        {"cut at the end", good.size() - 1, -1},
        {"index beyond the vertices", good.size() - 1, 200},
        {"plane turned", 24 + 8 * 12 + 7, 0x3F},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy, so damage from one case does not reach the next.
        ByteStream in;
        in.bytes = good;
        if (c.value < 0)
            in.bytes.resize(c.offset);
        else
            in.bytes[c.offset] = static_cast<PxU8>(c.value);
        // Without this the reports of earlier cases would add up, and the count of 1 below would
        // hold only for the first.
        errors.Take();
        EXPECT_EQ(physics->createConvexMesh(in), nullptr) << c.name;
        EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER, "not valid"), 1) << c.name;
    }
    EXPECT_EQ(physics->getNbConvexMeshes(), 0u);
    ByteStream none;
    // A height field is refused as an invalid operation, not as the invalid parameter that a
    // damaged convex stream gives.
    EXPECT_EQ(physics->createHeightField(none), nullptr);
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_OPERATION, "height"), 1);
}
}  // namespace
}  // namespace physkittest
