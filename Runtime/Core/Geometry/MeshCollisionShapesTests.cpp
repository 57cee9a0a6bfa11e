/*
 * Drives MeshCollisionShapes against a fake physics module and fake mesh services, which the
 * fixture installs before each test and swaps out afterwards. The fake module records each cook
 * and release and hands out addresses as handles, so the tests can check which call was made, with
 * what arguments and how often. Usage flags travel from a FakeMesh through the fake services into
 * CreateRequested. Tests that remove a module do so through the same global setters, and the
 * fixture's teardown still puts back what was there before the test.
 */
#include "Runtime/Core/Geometry/MeshCollisionShapes.h"

#include "Runtime/Core/Geometry/MeshServicesInterface.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Stand-ins for the meshes and physics modules, which live above the core.
// A fake mesh is only ever seen through the opaque Mesh pointer.
struct FakeMesh
{
    uint32_t usageFlags;
};

// The result may only be passed around or given to FakeMeshServices, which casts it back; there is
// no real Mesh behind the pointer.
Mesh* AsMesh(FakeMesh& mesh)
{
    return reinterpret_cast<Mesh*>(&mesh);
}

class FakeMeshServices : public MeshServicesInterface
{
public:
    uint32_t GetMeshUsageFlags(const Mesh& mesh) const override
    {
        return reinterpret_cast<const FakeMesh&>(mesh).usageFlags;
    }
};

class FakePhysics : public IPhysics
{
public:
    // The arguments of one CreateMeshCollisionData call, in a form that stays valid after the
    // caller's matrix is gone.
    struct Cook
    {
        Mesh* mesh;
        bool convex;
        bool identityTransform;
        int transformFlags;
    };

    PhysicsKitMesh* CreateMeshCollisionData(Mesh* mesh, bool convex, const Matrix4x4f* transform, int transformFlags) override
    {
        // Recorded before the failure test, so failed attempts count as cooks too. The matrix is
        // compared byte for byte with the identity, and a null transform is recorded as not
        // identity.
        cooks.push_back({mesh, convex, transform && std::memcmp(transform->m_Data, Matrix4x4f::identity.m_Data, sizeof(transform->m_Data)) == 0, transformFlags});
        if (failCooking)
            return nullptr;
        // The handle is just the address of an int that nobody reads. The index uses the size
        // after the push, so the first cook gets element 1, the second element 2 and the eighth
        // element 0; handles repeat only after eight cooks.
        return reinterpret_cast<PhysicsKitMesh*>(&kitObjects[cooks.size() % kKitObjects]);
    }
    // Baked data is not built here; the test of baked shapes passes its own handle straight to
    // SetBaked.
    PhysicsKitMesh* CreateMeshFromBakedData(int, const void*, size_t) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsKitMesh* triangleMesh) override { releasedTriangles.push_back(triangleMesh); }
    void ReleaseConvexMesh(PhysicsKitMesh* convexMesh) override { releasedConvexes.push_back(convexMesh); }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }

    static const int kKitObjects = 8;
    int kitObjects[kKitObjects] = {};
    // Makes cooking return null, as the interface allows when the kit builds nothing.
    bool failCooking = false;
    std::vector<Cook> cooks;
    // Triangle and convex releases are kept apart so that a handle given to the wrong release
    // function shows up.
    std::vector<PhysicsKitMesh*> releasedTriangles;
    std::vector<PhysicsKitMesh*> releasedConvexes;
};

// Owns the fakes and keeps them installed for the length of one test. Shapes that are local to a
// test body are destroyed before TearDown, so their destructors still reach the fake module unless
// the test removed it.
class Core_MeshCollisionShapes : public testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousPhysics = SetIPhysics(&physics);
        m_PreviousMeshes = SetMeshServicesInterface(&meshes);
    }
    void TearDown() override
    {
        // Puts back the saved pointers before the fakes are destroyed, so the globals are not left
        // pointing at them.
        SetIPhysics(m_PreviousPhysics);
        SetMeshServicesInterface(m_PreviousMeshes);
    }

    FakePhysics physics;
    FakeMeshServices meshes;

private:
    IPhysics* m_PreviousPhysics = nullptr;
    MeshServicesInterface* m_PreviousMeshes = nullptr;
};
}

TEST_F(Core_MeshCollisionShapes, BothRequestBitsCookBothShapesOnceAfterReading)
{
    // 0x6 is 0x2 | 0x4, the convex and the triangle bit together.
    FakeMesh mesh{0x6};
    MeshCollisionShapes shapes;
    EXPECT_EQ(nullptr, shapes.GetTriangleMesh());
    EXPECT_EQ(nullptr, shapes.GetConvexMesh());
    EXPECT_FALSE(shapes.IsStale());

    shapes.CreateRequested(AsMesh(mesh));
    ASSERT_EQ(2u, physics.cooks.size());
    EXPECT_FALSE(physics.cooks[0].convex);  // 0x4 first: the triangle mesh
    EXPECT_TRUE(physics.cooks[1].convex);   // then 0x2: the convex mesh
    for (const FakePhysics::Cook& cook : physics.cooks)
    {
        EXPECT_EQ(AsMesh(mesh), cook.mesh);
        EXPECT_TRUE(cook.identityTransform);
        EXPECT_EQ(0, cook.transformFlags);
    }
    PhysicsKitMesh* triangle = shapes.GetTriangleMesh();
    PhysicsKitMesh* convex = shapes.GetConvexMesh();
    EXPECT_NE(nullptr, triangle);
    EXPECT_NE(nullptr, convex);
    EXPECT_NE(triangle, convex);

    // Reading again keeps what exists.
    shapes.CreateRequested(AsMesh(mesh));
    // Still two: both slots are filled, so the second request makes no cook call.
    EXPECT_EQ(2u, physics.cooks.size());
    EXPECT_EQ(triangle, shapes.GetTriangleMesh());
    EXPECT_EQ(convex, shapes.GetConvexMesh());
}

TEST_F(Core_MeshCollisionShapes, EachRequestBitCooksOnlyItsShape)
{
    struct Case
    {
        uint32_t flags;
        bool triangle;
        bool convex;
    };
    // Expected results per flag value, covering neither bit, each bit alone, unrelated bits and
    // all bits set.
    const Case cases[] = {
        {0x0, false, false},
        {0x2, false, true},
        {0x4, true, false},
        {0x1 | 0x8 | 0x10, false, false},  // other usage bits ask for nothing
        {0xFFFFFFFF, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        // The fake lives for the whole test, so cooks of the previous case must be dropped before
        // counting.
        physics.cooks.clear();
        FakeMesh mesh{c.flags};
        MeshCollisionShapes shapes;
        shapes.CreateRequested(AsMesh(mesh));
        EXPECT_EQ(c.triangle, shapes.GetTriangleMesh() != nullptr);
        EXPECT_EQ(c.convex, shapes.GetConvexMesh() != nullptr);
        // The bools add up as integers: 0x4 gives 1 + 0 = 1 cook, and all bits set give 1 + 1 = 2.
        EXPECT_EQ(static_cast<size_t>(c.triangle + c.convex), physics.cooks.size());
        // Checks the kind as well as the number, so a single cook of the wrong shape fails the
        // case.
        for (const FakePhysics::Cook& cook : physics.cooks)
            EXPECT_TRUE(cook.convex ? c.convex : c.triangle);
    }
}

TEST_F(Core_MeshCollisionShapes, FailedCookingLeavesTheShapeToBeTriedAgain)
{
    FakeMesh mesh{0x6};
    MeshCollisionShapes shapes;
    physics.failCooking = true;
    shapes.CreateRequested(AsMesh(mesh));
    EXPECT_EQ(nullptr, shapes.GetTriangleMesh());
    EXPECT_EQ(nullptr, shapes.GetConvexMesh());
    // With both slots null there is nothing that could be out of date, so the flag stays off.
    shapes.MarkStale();
    EXPECT_FALSE(shapes.IsStale());

    physics.failCooking = false;
    shapes.CreateRequested(AsMesh(mesh));
    // Two failed attempts plus two successful ones, since the null slots were asked for again.
    EXPECT_EQ(4u, physics.cooks.size());
    EXPECT_NE(nullptr, shapes.GetTriangleMesh());
    EXPECT_NE(nullptr, shapes.GetConvexMesh());
}

TEST_F(Core_MeshCollisionShapes, OnlyExistingShapesGoStale)
{
    MeshCollisionShapes shapes;
    shapes.MarkStale();
    EXPECT_FALSE(shapes.IsStale());

    // 0x2 asks for the convex mesh alone; one existing shape is enough for MarkStale to take
    // effect.
    FakeMesh mesh{0x2};
    shapes.CreateRequested(AsMesh(mesh));
    shapes.MarkStale();
    EXPECT_TRUE(shapes.IsStale());

    // Resets the handles and the flag together, which also leaves the destructor nothing to
    // release.
    shapes.Clear();
    EXPECT_FALSE(shapes.IsStale());
    EXPECT_EQ(nullptr, shapes.GetConvexMesh());
    EXPECT_TRUE(physics.releasedConvexes.empty()); // Clear forgets, it does not release
}

TEST_F(Core_MeshCollisionShapes, ReleaseGivesEachShapeToItsOwnReleaseOnce)
{
    FakeMesh mesh{0x6};
    {
        // The inner scope ends the object's life before the last checks, so the destructor's
        // releases can be counted.
        MeshCollisionShapes shapes;
        shapes.CreateRequested(AsMesh(mesh));
        PhysicsKitMesh* triangle = shapes.GetTriangleMesh();
        PhysicsKitMesh* convex = shapes.GetConvexMesh();

        shapes.Release();
        ASSERT_EQ(1u, physics.releasedTriangles.size());
        ASSERT_EQ(1u, physics.releasedConvexes.size());
        EXPECT_EQ(triangle, physics.releasedTriangles[0]);
        EXPECT_EQ(convex, physics.releasedConvexes[0]);
        EXPECT_EQ(nullptr, shapes.GetTriangleMesh());
        EXPECT_EQ(nullptr, shapes.GetConvexMesh());

        // Both slots are null by now, so this returns at once and the counts stay at one.
        shapes.Release();
        EXPECT_EQ(1u, physics.releasedTriangles.size());
        EXPECT_EQ(1u, physics.releasedConvexes.size());

        // Recooked after a data replacement, then left for the destructor.
        shapes.CreateRequested(AsMesh(mesh));
    }
    // One release by the explicit call and one by the destructor for each kind.
    EXPECT_EQ(2u, physics.releasedTriangles.size());
    EXPECT_EQ(2u, physics.releasedConvexes.size());
}

TEST_F(Core_MeshCollisionShapes, WithoutAPhysicsModuleNothingIsCooked)
{
    // Replaces the fixture's fake for this test; TearDown restores the pointer saved in SetUp, not
    // this null.
    SetIPhysics(nullptr);
    LogCapture log;
    FakeMesh mesh{0x6};
    MeshCollisionShapes shapes;
    shapes.CreateRequested(AsMesh(mesh));
    shapes.MarkStale();
    // Returns at the empty check, before the module is looked up, so the missing module is not
    // logged.
    shapes.Release();
    EXPECT_EQ(nullptr, shapes.GetTriangleMesh());
    EXPECT_EQ(nullptr, shapes.GetConvexMesh());
    EXPECT_FALSE(shapes.IsStale());
    EXPECT_TRUE(physics.cooks.empty());
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(Core_MeshCollisionShapes, MissingMeshOrMeshServicesIsAnError)
{
    LogCapture log;
    MeshCollisionShapes shapes;
    // Physics and mesh services are both installed here, so the null mesh is what ends the call.
    shapes.CreateRequested(nullptr);
    EXPECT_TRUE(log.Contains("MeshCollisionShapes: no mesh given; no collision shapes cooked"));

    // Physics stays installed, since without it CreateRequested would return silently before it
    // reached this check.
    SetMeshServicesInterface(nullptr);
    FakeMesh mesh{0x6};
    shapes.CreateRequested(AsMesh(mesh));
    EXPECT_TRUE(log.Contains("MeshCollisionShapes: no mesh services are installed; no collision shapes cooked"));
    EXPECT_TRUE(physics.cooks.empty());
    // The two refusals must be logged as errors, and nothing of another type may be logged beside
    // them.
    for (LogType type : log.Types())
        EXPECT_EQ(LogType_Error, type);
}

TEST_F(Core_MeshCollisionShapes, ShapesOutlivingThePhysicsModuleAreDropped)
{
    FakeMesh mesh{0x6};
    MeshCollisionShapes shapes;
    shapes.CreateRequested(AsMesh(mesh));
    // Removed while both handles are held, which is the order of events that Release has to
    // survive.
    SetIPhysics(nullptr);

    LogCapture log;
    shapes.Release();
    EXPECT_TRUE(log.Contains("MeshCollisionShapes: the physics module stopped before its collision meshes were released; dropping them"));
    EXPECT_EQ(nullptr, shapes.GetTriangleMesh());
    EXPECT_EQ(nullptr, shapes.GetConvexMesh());
    // The fake still exists but is no longer installed, so a release reaching it would mean the
    // handles went through a stale pointer.
    EXPECT_TRUE(physics.releasedTriangles.empty());
    EXPECT_TRUE(physics.releasedConvexes.empty());
}

TEST_F(Core_MeshCollisionShapes, ABakedShapeReplacesAndReleasesTheOneHeldAndIsNotCookedAgain)
{
    FakeMesh mesh{0x6};
    MeshCollisionShapes shapes;
    shapes.CreateRequested(AsMesh(mesh));
    PhysicsKitMesh* cookedConvex = shapes.GetConvexMesh();
    PhysicsKitMesh* cookedTriangle = shapes.GetTriangleMesh();
    ASSERT_NE(nullptr, cookedConvex);

    // A local variable supplies an address that differs from the fake's own kit objects. It ends
    // before shapes does, but the destructor hands on just the address and the fake stores it
    // without reading it.
    int bakedObject = 0;
    PhysicsKitMesh* baked = reinterpret_cast<PhysicsKitMesh*>(&bakedObject);
    shapes.SetBaked(baked, true);
    EXPECT_EQ(baked, shapes.GetConvexMesh());
    // The cooked mesh was released as convex, and the baked one that took its slot was not.
    EXPECT_EQ((std::vector<PhysicsKitMesh*>{cookedConvex}), physics.releasedConvexes);
    shapes.SetBaked(baked, true);
    EXPECT_EQ(1u, physics.releasedConvexes.size()) << "the same shape again is no replacement";

    // The module built no triangle mesh: the shape is empty and cooked on
    // the next request; the baked convex one stays.
    shapes.SetBaked(nullptr, false);
    EXPECT_EQ((std::vector<PhysicsKitMesh*>{cookedTriangle}), physics.releasedTriangles);
    EXPECT_EQ(nullptr, shapes.GetTriangleMesh());
    // Counted here so that the next request can be shown to add exactly one cook, the triangle
    // mesh; the convex slot is filled by the baked handle and is skipped.
    const size_t cooks = physics.cooks.size();
    shapes.CreateRequested(AsMesh(mesh));
    ASSERT_EQ(cooks + 1, physics.cooks.size());
    EXPECT_FALSE(physics.cooks.back().convex);
    EXPECT_EQ(baked, shapes.GetConvexMesh());
}
