// The kit's foundation and objects: host callbacks, materials, the checks
// of what the host passes, mass from shapes, and tasks.
#include <cmath>
#include <vector>

#include "Kits/Physics3D/KitObjects.h"
#include "Kits/Physics3D/Testing/PhysicsKitTestSupport.h"

namespace physkittest
{
namespace
{
// At most one foundation exists at a time: a second create returns null while the first stands.
// The wrong version is refused without leaving one behind, so the next create succeeds.
TEST(Physics3DKit_Foundation, OneFoundationPerProcessAndOnlyTheKitsVersion)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION + 1, allocator, errors), nullptr);
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER, "version"), 1);
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(PxGetFoundationPtr(), foundation);
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_OPERATION, "exists already"), 1);
    EXPECT_EQ(PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale(), true), nullptr);
    foundation->release();
    EXPECT_EQ(PxGetFoundationPtr(), nullptr);
    EXPECT_EQ(allocator.Live(), 0);
}

TEST(Physics3DKit_Foundation, TheErrorLevelFiltersReportsByCode)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    // The level is a bit mask: each code but eINVALID_PARAMETER stays on. Filtering silences the
    // report only, so the NaN pose is still refused with null.
    foundation->setErrorLevel(static_cast<PxErrorCode::Enum>(PxErrorCode::eMASK_ALL & ~PxErrorCode::eINVALID_PARAMETER));
    EXPECT_EQ(physics->createRigidStatic(PxTransform(PxVec3(NAN, 0.0f, 0.0f))), nullptr);
    EXPECT_TRUE(errors.Take().empty());
    foundation->setErrorLevel();
    EXPECT_EQ(physics->createRigidStatic(PxTransform(PxVec3(NAN, 0.0f, 0.0f))), nullptr);
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER, "createRigidStatic"), 1);
    physics->release();
    foundation->release();
    EXPECT_EQ(allocator.Live(), 0);
}

// Fixture whose world is started before each test, so a test can use physics, scene, material,
// errors and allocator at once.
class Physics3DKit_Objects : public KitWorld
{
protected:
    void SetUp() override { Start(); }
};

TEST_F(Physics3DKit_Objects, EveryBlockComesFromTheAllocatorAndAFailedOneIsReported)
{
    const long before = allocator.Allocations();
    PxRigidDynamic* body = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(0.0f, 1.0f, 0.0f)));
    AddGround();
    Steps(10);
    EXPECT_GT(allocator.Allocations(), before);
    // Actors and shapes take the free slots of their pools' blocks first:
    // the ones made past those need a new block.
    std::vector<PxRigidDynamic*> filling;
    while (kit::RigidDynamicSlots().FreeSlots() > 0)
        filling.push_back(physics->createRigidDynamic(PxTransform()));
    while (kit::ShapeSlots().FreeSlots() > 0)
        ASSERT_NE(filling.front()->createShape(PxSphereGeometry(1.0f), *material), nullptr);
    // The argument is the count reached so far, which makes the very next allocation the first to
    // fail. Were a free slot left, the creations below would succeed without touching the
    // allocator.
    allocator.FailFrom(allocator.Allocations());
    EXPECT_EQ(physics->createRigidDynamic(PxTransform()), nullptr);
    EXPECT_EQ(body->createShape(PxSphereGeometry(1.0f), *material), nullptr);
    EXPECT_EQ(errors.Count(PxErrorCode::eOUT_OF_MEMORY), 2);
    allocator.FailFrom(-1);
    for (PxRigidDynamic* actor : filling)
        actor->release();
}

TEST_F(Physics3DKit_Objects, MaterialsCombineByTheHigherModeAndKeepTheirOrder)
{
    // With 0.2 and 0.8 each mode gives its own result: average 0.5, minimum 0.2, product 0.16,
    // maximum 0.8. PhysX ranks the modes average, min, multiply, max, and the higher of the two
    // decides, whichever argument it is: the last row passes it first.
    struct Case
    {
        PxCombineMode::Enum a, b;
        PxReal expected;
    } cases[] = {
        {PxCombineMode::eAVERAGE, PxCombineMode::eAVERAGE, 0.5f},
        {PxCombineMode::eMIN, PxCombineMode::eAVERAGE, 0.2f},
        {PxCombineMode::eAVERAGE, PxCombineMode::eMULTIPLY, 0.16f},
        {PxCombineMode::eMAX, PxCombineMode::eMIN, 0.8f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(kit::CombineMaterialValues(0.2f, c.a, 0.8f, c.b), c.expected);

    PxMaterial* second = physics->createMaterial(0.0f, 0.0f, 1.0f);
    second->setFlag(PxMaterialFlag::eDISABLE_FRICTION, true);
    PxMaterial* listed[4] = {};
    ASSERT_EQ(physics->getNbMaterials(), 2u);
    ASSERT_EQ(physics->getMaterials(listed, 4), 2u);
    EXPECT_EQ(listed[0], material);
    EXPECT_EQ(listed[1], second);
    EXPECT_TRUE(second->getFlags().isSet(PxMaterialFlag::eDISABLE_FRICTION));

    // Restitution must lie in 0 to 1, and friction must be finite and not negative. Each call is
    // reported, and the values stay those given to createMaterial: 1, 0 and 0.
    second->setRestitution(1.5f);
    second->setStaticFriction(-1.0f);
    second->setDynamicFriction(INFINITY);
    EXPECT_EQ(second->getRestitution(), 1.0f);
    EXPECT_EQ(second->getStaticFriction(), 0.0f);
    EXPECT_EQ(second->getDynamicFriction(), 0.0f);
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER), 3);

    // A material in use by a shape lives on after its release.
    PxRigidStatic* holder = physics->createRigidStatic(PxTransform());
    PxShape* shape = holder->createShape(PxSphereGeometry(1.0f), *second);
    // Release gives up the caller's hold: the count drops to one at once, while the shape keeps
    // the material. From here it is reached through the shape, not through second.
    second->release();
    EXPECT_EQ(physics->getNbMaterials(), 1u);
    PxMaterial* used = nullptr;
    ASSERT_EQ(shape->getMaterials(&used, 1), 1u);
    EXPECT_EQ(used->getRestitution(), 1.0f);
    holder->release();
}

TEST_F(Physics3DKit_Objects, SettersRefuseNonFiniteValuesAndKeepTheOldOnes)
{
    PxRigidDynamic* body = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(0.0f, 1.0f, 0.0f)), 2.0f);
    PxShape* shape = nullptr;
    body->getShapes(&shape, 1);
    const PxReal nan = NAN, inf = INFINITY;
    // Each call from here to setGravity passes one bad value and must report exactly once; adding
    // or removing a call changes the 16 expected below.
    body->setGlobalPose(PxTransform(PxVec3(nan, 0.0f, 0.0f)));
    // Finite, but the rotation has length 2, and a pose needs a unit quaternion.
    body->setGlobalPose(PxTransform(PxVec3(0.0f), PxQuat(0.0f, 0.0f, 0.0f, 2.0f)));
    body->setLinearVelocity(PxVec3(inf, 0.0f, 0.0f));
    body->setAngularVelocity(PxVec3(0.0f, nan, 0.0f));
    body->setMass(nan);
    body->setMass(-1.0f);
    body->setMassSpaceInertiaTensor(PxVec3(1.0f, inf, 1.0f));
    body->setCMassLocalPose(PxTransform(PxVec3(0.0f, nan, 0.0f)));
    body->addForce(PxVec3(nan, 0.0f, 0.0f));
    body->setLinearDamping(nan);
    body->setSleepThreshold(-1.0f);
    shape->setGeometry(PxBoxGeometry(nan, 1.0f, 1.0f));
    shape->setGeometry(PxBoxGeometry(0.0f, 1.0f, 1.0f));
    // A valid sphere, refused because the shape was made as a box: setGeometry cannot change the
    // type.
    shape->setGeometry(PxSphereGeometry(1.0f));
    shape->setLocalPose(PxTransform(PxVec3(inf, 0.0f, 0.0f)));
    scene->setGravity(PxVec3(0.0f, nan, 0.0f));
    EXPECT_EQ(errors.Count(PxErrorCode::eINVALID_PARAMETER), 16);
    EXPECT_EQ(body->getGlobalPose(), PxTransform(PxVec3(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(body->getLinearVelocity(), PxVec3(0.0f));
    EXPECT_EQ(body->getAngularVelocity(), PxVec3(0.0f));
    EXPECT_EQ(body->getMass(), 2.0f);
    EXPECT_TRUE(body->getMassSpaceInertiaTensor().isFinite());
    PxBoxGeometry box;
    ASSERT_TRUE(shape->getBoxGeometry(box));
    EXPECT_EQ(box.halfExtents, PxVec3(0.5f));
    EXPECT_EQ(scene->getGravity(), PxVec3(0.0f, -9.81f, 0.0f));
    // Stepping shows whether a bad value reached the simulation without showing in the getters: a
    // NaN would spread to the pose.
    Steps(30);
    EXPECT_TRUE(body->getGlobalPose().isFinite());
    // Shapes take spheres, boxes and capsules only, and a trigger is not simulated.
    EXPECT_EQ(body->createShape(PxTriangleMeshGeometry(), *material), nullptr);
    EXPECT_EQ(body->createShape(PxSphereGeometry(1.0f), *material,
                                PxShapeFlags(static_cast<PxU8>(PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE))),
              nullptr);
}

TEST_F(Physics3DKit_Objects, MassAndInertiaComeFromTheShapes)
{
    // A 2 x 4 x 6 box of mass 12: inertia m/12 (b^2 + c^2) per axis.
    PxRigidDynamic* box = physics->createRigidDynamic(PxTransform());
    box->createShape(PxBoxGeometry(1.0f, 2.0f, 3.0f), *material);
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*box, 12.0f));
    EXPECT_FLOAT_EQ(box->getMass(), 12.0f);
    const PxVec3 i = box->getMassSpaceInertiaTensor();
    // The mass frame may list the principal axes in any order, so the moments are sorted first;
    // the middle one is the sum less the smallest and the largest. With m/12 = 1 they are 4 + 16 =
    // 20, 4 + 36 = 40 and 16 + 36 = 52.
    const PxVec3 sorted(PxMin(i.x, PxMin(i.y, i.z)), i.x + i.y + i.z - PxMin(i.x, PxMin(i.y, i.z)) - PxMax(i.x, PxMax(i.y, i.z)),
                        PxMax(i.x, PxMax(i.y, i.z)));
    EXPECT_NEAR(sorted.x, 20.0f, 1e-4f);
    EXPECT_NEAR(sorted.y, 40.0f, 1e-4f);
    EXPECT_NEAR(sorted.z, 52.0f, 1e-4f);

    // Two spheres of radius 1, one off to the side: the centre lies between
    // them; a trigger adds nothing.
    PxRigidDynamic* pair = physics->createRigidDynamic(PxTransform());
    pair->createShape(PxSphereGeometry(1.0f), *material);
    PxShape* side = pair->createShape(PxSphereGeometry(1.0f), *material);
    side->setLocalPose(PxTransform(PxVec3(4.0f, 0.0f, 0.0f)));
    PxShape* trigger = pair->createShape(PxSphereGeometry(3.0f), *material,
                                         PxShapeFlags(static_cast<PxU8>(PxShapeFlag::eTRIGGER_SHAPE)));
    trigger->setLocalPose(PxTransform(PxVec3(-10.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*pair, 2.0f));
    const PxTransform cm = pair->getCMassLocalPose();
    // The two equal spheres, at 0 and 4, balance at 2. Had the trigger counted by volume, 27 times
    // that of one sphere and at -10, the centre would be near -9.2.
    EXPECT_NEAR(cm.p.x, 2.0f, 1e-5f);
    // About the axis through both centres: 2/5 m r^2; across it 2/5 m r^2 + m d^2.
    const PxVec3 m = cm.q.rotate(pair->getMassSpaceInertiaTensor()).abs();
    EXPECT_NEAR(m.x, 0.8f, 1e-4f);
    EXPECT_NEAR(m.y, 0.8f + 8.0f, 1e-3f);

    PxRigidDynamic* empty = physics->createRigidDynamic(PxTransform());
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*empty, 1.0f));
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*box, 0.0f));
    box->release();
    pair->release();
    empty->release();
}

// Appends its number to a shared list when run, so the list shows which tasks ran and in what
// order.
class CountingTask : public PxLightCpuTask
{
public:
    explicit CountingTask(std::vector<int>& order, int name) : m_Order(order), m_Name(name) {}
    void run() override { m_Order.push_back(m_Name); }
    const char* getName() const override { return "CountingTask"; }

private:
    // Held by reference and pushed to without a lock: the list must outlive the task, and tasks
    // sharing it must not run at the same time.
    std::vector<int>& m_Order;
    int m_Name;
};

// A task runs when its reference count falls to zero, and then drops the reference it holds on its
// continuation.
TEST(Physics3DKit_Tasks, AFanOfTasksReleasesItsContinuationOnceAllHaveRun)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    InlineDispatcher dispatcher;
    PxTaskManager* manager = PxTaskManager::createTaskManager(&dispatcher);
    std::vector<int> order;
    CountingTask last(order, 9), a(order, 1), b(order, 2);
    // Set up before a and b, since each of them adds a reference to it. It has a manager but no
    // continuation of its own.
    last.setContinuation(*manager, nullptr);
    a.setContinuation(&last);
    b.setContinuation(&last);
    // One of its own, one for a and one for b.
    EXPECT_EQ(last.getReference(), 3);
    last.removeReference();
    EXPECT_TRUE(order.empty());
    a.removeReference();
    EXPECT_EQ(order, std::vector<int>({1}));
    // An extra reference holds b back: its count goes 1, 2, 1, so the first removal runs nothing.
    b.addReference();
    b.removeReference();
    EXPECT_EQ(order, std::vector<int>({1}));
    // Down to 0: b runs and drops the final reference on last, which runs within the same call.
    b.removeReference();
    EXPECT_EQ(order, std::vector<int>({1, 2, 9}));
    manager->release();
    // Without a dispatcher a task runs on the thread that frees it.
    PxTaskManager* bare = PxTaskManager::createTaskManager(nullptr);
    CountingTask alone(order, 5);
    alone.setContinuation(*bare, nullptr);
    alone.removeReference();
    EXPECT_EQ(order.back(), 5);
    bare->release();
    foundation->release();
    EXPECT_EQ(allocator.Live(), 0);
}
}  // namespace
}  // namespace physkittest
