// The kit's slot pools: slots taken back start clean objects, the scene's
// lists and queries see only the live ones, blocks go back to the host
// when the pool is trimmed empty and never while a slot is in use, and
// threads taking and giving slots at once get distinct slots.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "Kits/Physics3D/KitObjects.h"
#include "Kits/Physics3D/KitPool.h"
#include "Kits/Physics3D/Testing/PhysicsKitTestSupport.h"

namespace physkittest
{
namespace
{
// Google Test calls SetUp before each test body, so every test here begins with a world already
// started. The tests take physics, scene, material, allocator and errors from KitWorld.
class Physics3DKit_Pools : public KitWorld
{
protected:
    void SetUp() override { Start(); }
};

// Compares bytes, which is stricter than ==: 0.0f and -0.0f differ, and a NaN equals itself when
// its bits match. Padding would be compared too, so it suits types whose bytes are all value.
template<class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// What a shape's getters answer, compared field by field.
void ExpectSameShapeState(const PxShape& fresh, const PxShape& reused)
{
    EXPECT_EQ(reused.getGeometryType(), fresh.getGeometryType());
    EXPECT_EQ(reused.getFlags(), fresh.getFlags());
    EXPECT_TRUE(SameBits(reused.getLocalPose(), fresh.getLocalPose()));
    const PxFilterData freshSimulation = fresh.getSimulationFilterData(), reusedSimulation = reused.getSimulationFilterData();
    const PxFilterData freshQuery = fresh.getQueryFilterData(), reusedQuery = reused.getQueryFilterData();
    EXPECT_TRUE(SameBits(reusedSimulation, freshSimulation));
    EXPECT_TRUE(SameBits(reusedQuery, freshQuery));
    EXPECT_EQ(reused.getContactOffset(), fresh.getContactOffset());
    EXPECT_EQ(reused.getRestOffset(), fresh.getRestOffset());
    EXPECT_EQ(reused.userData, nullptr);
    PxMaterial* freshMaterial = nullptr;
    PxMaterial* reusedMaterial = nullptr;
    // Both pointers start null, so a getter that writes nothing is compared as null and not as an
    // unset value.
    fresh.getMaterials(&freshMaterial, 1);
    reused.getMaterials(&reusedMaterial, 1);
    EXPECT_EQ(reusedMaterial, freshMaterial);
}

// Makes untouched objects first, changes others through their setters, releases them and makes new
// ones. The address shows that the slot came back, and the getters must then answer as the
// untouched objects do. A field that a constructor leaves unset would show the last object's value
// here.
TEST_F(Physics3DKit_Pools, AReleasedActorsSlotIsTakenBackAndItsObjectStartsClean)
{
    const PxTransform at(PxVec3(1.0f, 2.0f, 3.0f));
    const PxBoxGeometry box(0.5f, 0.5f, 0.5f);
    // Never-used objects to compare with (the pools may hand out blocks
    // left by earlier worlds, so these are made before any release here).
    PxRigidStatic* freshStatic = physics->createRigidStatic(at);
    PxShape* freshShape = freshStatic->createShape(box, *material);
    PxRigidDynamic* freshDynamic = physics->createRigidDynamic(at);

    // A static actor and its shape, changed in every way the host can.
    PxRigidStatic* used = physics->createRigidStatic(PxTransform(PxVec3(9.0f, 0.0f, 0.0f)));
    used->setName("used");
    used->userData = used;
    used->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    PxShape* usedShape = used->createShape(PxSphereGeometry(2.0f), *material);
    usedShape->userData = used;
    usedShape->setLocalPose(PxTransform(PxVec3(0.0f, 1.0f, 0.0f)));
    usedShape->setSimulationFilterData(PxFilterData(1, 2, 3, 4));
    usedShape->setQueryFilterData(PxFilterData(5, 6, 7, 8));
    usedShape->setContactOffset(0.5f);
    usedShape->setRestOffset(0.25f);
    usedShape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    scene->addActor(*used);
    // Only the addresses outlive the release. They are compared later and not read through.
    const void* usedSlot = used;
    const void* usedShapeSlot = usedShape;
    // The shape was made by the actor and goes with it, so this one call has to give back two
    // slots, one in each pool. Nothing may be made between here and the next creations, or it
    // would take those slots first.
    used->release();

    PxRigidStatic* reused = physics->createRigidStatic(at);
    EXPECT_EQ(static_cast<const void*>(reused), usedSlot) << "the released slot is taken first";
    EXPECT_EQ(reused->getName(), nullptr);
    EXPECT_EQ(reused->userData, nullptr);
    EXPECT_EQ(reused->getActorFlags(), freshStatic->getActorFlags());
    EXPECT_EQ(reused->getScene(), nullptr);
    EXPECT_EQ(reused->getNbShapes(), 0u);
    EXPECT_EQ(reused->getNbConstraints(), 0u);
    EXPECT_TRUE(SameBits(reused->getGlobalPose(), freshStatic->getGlobalPose()));
    // Made with the same box and material as freshShape, so any difference between the two can
    // only come from what the slot held before.
    PxShape* reusedShape = reused->createShape(box, *material);
    EXPECT_EQ(static_cast<const void*>(reusedShape), usedShapeSlot);
    EXPECT_EQ(reusedShape->getActor(), reused);
    ExpectSameShapeState(*freshShape, *reusedShape);

    // A dynamic actor with its body state changed.
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0.0f, 5.0f, 0.0f)));
    body->createShape(box, *material);
    body->setMass(4.0f);
    body->setMassSpaceInertiaTensor(PxVec3(2.0f, 3.0f, 4.0f));
    body->setCMassLocalPose(PxTransform(PxVec3(0.1f, 0.0f, 0.0f)));
    body->setLinearDamping(0.5f);
    body->setAngularDamping(0.75f);
    body->setMaxAngularVelocity(3.0f);
    body->setSleepThreshold(0.25f);
    body->setSolverIterationCounts(9, 3);
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    scene->addActor(*body);
    // The target is set while the body is kinematic and in the scene, as PhysX requires. The flag
    // is then cleared, so that the velocities below are given to an ordinary dynamic body.
    body->setKinematicTarget(PxTransform(PxVec3(0.0f, 6.0f, 0.0f)));
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
    body->setLinearVelocity(PxVec3(1.0f, 2.0f, 3.0f));
    body->setAngularVelocity(PxVec3(0.5f, 0.0f, 0.0f));
    Steps(2);
    // Added after the last step, so no step uses them up and they are still waiting in the body
    // when it is released.
    body->addForce(PxVec3(10.0f, 0.0f, 0.0f), PxForceMode::eFORCE, true);
    body->addTorque(PxVec3(0.0f, 10.0f, 0.0f), PxForceMode::eIMPULSE, true);
    const void* bodySlot = body;
    body->release();

    PxRigidDynamic* again = physics->createRigidDynamic(at);
    EXPECT_EQ(static_cast<const void*>(again), bodySlot);
    EXPECT_EQ(again->getNbShapes(), 0u);
    EXPECT_EQ(again->getScene(), nullptr);
    // At this point neither body has a shape, a set mass or a scene, so the two must agree on
    // every default, down to the bits of their vectors and poses.
    EXPECT_EQ(again->getMass(), freshDynamic->getMass());
    EXPECT_EQ(again->getInvMass(), freshDynamic->getInvMass());
    EXPECT_TRUE(SameBits(again->getMassSpaceInertiaTensor(), freshDynamic->getMassSpaceInertiaTensor()));
    EXPECT_TRUE(SameBits(again->getCMassLocalPose(), freshDynamic->getCMassLocalPose()));
    EXPECT_TRUE(SameBits(again->getGlobalPose(), freshDynamic->getGlobalPose()));
    EXPECT_TRUE(SameBits(again->getLinearVelocity(), freshDynamic->getLinearVelocity()));
    EXPECT_TRUE(SameBits(again->getAngularVelocity(), freshDynamic->getAngularVelocity()));
    EXPECT_EQ(again->getLinearDamping(), freshDynamic->getLinearDamping());
    EXPECT_EQ(again->getAngularDamping(), freshDynamic->getAngularDamping());
    EXPECT_EQ(again->getMaxAngularVelocity(), freshDynamic->getMaxAngularVelocity());
    EXPECT_EQ(again->getSleepThreshold(), freshDynamic->getSleepThreshold());
    EXPECT_EQ(again->getWakeCounter(), freshDynamic->getWakeCounter());
    EXPECT_EQ(again->isSleeping(), freshDynamic->isSleeping());
    EXPECT_EQ(again->getRigidBodyFlags(), freshDynamic->getRigidBodyFlags());
    PxTransform target;
    // The slot's last body was given a target at height 6, and a target left over from it would
    // make this answer true.
    EXPECT_FALSE(again->getKinematicTarget(target));
    PxU32 positionIterations = 0, velocityIterations = 0, freshPosition = 0, freshVelocity = 0;
    again->getSolverIterationCounts(positionIterations, velocityIterations);
    freshDynamic->getSolverIterationCounts(freshPosition, freshVelocity);
    EXPECT_EQ(positionIterations, freshPosition);
    EXPECT_EQ(velocityIterations, freshVelocity);
    // The step reads its accumulators: a reused body given no force stays
    // put (its slot's last body had a force and a torque waiting).
    again->createShape(box, *material);
    scene->addActor(*again);
    // Gravity would move the body by itself and hide what the check is about. The other actors
    // this test made at the same pose were not added to the scene, so they cannot push it either.
    again->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    Step();
    EXPECT_TRUE(SameBits(again->getLinearVelocity(), PxVec3(0.0f)));
    EXPECT_TRUE(SameBits(again->getGlobalPose().p, at.p));

    // The casts give the braced list one element type, which the loop needs because static and
    // dynamic actors are different types.
    for (PxRigidActor* actor : {static_cast<PxRigidActor*>(freshStatic), static_cast<PxRigidActor*>(reused),
                                static_cast<PxRigidActor*>(freshDynamic), static_cast<PxRigidActor*>(again)})
        actor->release();
}

// Releases half of a row of boxes and makes as many new ones in their slots. The scene's actor
// list and a ray along the row must then both show exactly the 40 live boxes, with no trace of the
// released ones.
TEST_F(Physics3DKit_Pools, TheScenesListsAndQueriesSeeOnlyLiveActorsAcrossReuse)
{
    std::vector<PxRigidStatic*> made;
    // The box's x is kept in userData as an integer, so a hit can be traced to its box without
    // comparing pointers, which reuse makes ambiguous. The positions are whole numbers, so the
    // cast loses nothing.
    auto addBox = [&](PxReal x) {
        PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(x, 0.0f, 0.0f)));
        actor->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
        actor->userData = reinterpret_cast<void*>(static_cast<intptr_t>(x));
        scene->addActor(*actor);
        return actor;
    };
    // The centres run from x = 2 to x = 80 in steps of 2. With half extents of 0.5 there is a gap
    // of 1 between neighbours, so each box is a separate hit.
    for (int i = 0; i < 40; ++i)
        made.push_back(addBox(2.0f + 2.0f * static_cast<PxReal>(i)));
    // Every other box goes; as many come back at the far end, in the
    // released ones' slots.
    std::vector<PxRigidStatic*> live;
    for (size_t i = 0; i < made.size(); ++i)
    {
        // The boxes at x = 2, 6, up to 78 go, and the 20 at x = 4, 8, up to 80 stay.
        if (i % 2 == 0)
            made[i]->release();
        else
            live.push_back(made[i]);
    }
    for (int i = 0; i < 20; ++i)
        live.push_back(addBox(100.0f + 2.0f * static_cast<PxReal>(i)));

    ASSERT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), live.size());
    std::vector<PxActor*> listed(live.size());
    ASSERT_EQ(scene->getActors(PxActorTypeSelectionFlag::eRIGID_STATIC, listed.data(), static_cast<PxU32>(listed.size())),
              live.size());
    // A new box may sit in a lower slot than an older one, so a list ordered by address would fail
    // here.
    for (size_t i = 0; i < live.size(); ++i)
        EXPECT_EQ(listed[i], live[i]) << "the list keeps the order of making, reused slots last";

    // 64 places hold all 40 hits in one batch. With a smaller buffer the touches would come in
    // several batches, and nbTouches would count only the latest.
    PxRaycastHit touches[64];
    PxRaycastBuffer ray(touches, 64);
    // eNO_BLOCK turns every hit into a touch. Without it the box at x = 4 would block the ray and
    // hide the others. The length of 1000 reaches well past the last box at x = 138.
    scene->raycast(PxVec3(0.0f), PxVec3(1, 0, 0), 1000.0f, ray, PxHitFlags(PxHitFlag::eDEFAULT),
                   PxQueryFilterData(PxQueryFlags(PxQueryFlag::eSTATIC) | PxQueryFlag::eNO_BLOCK));
    ASSERT_EQ(ray.getNbTouches(), live.size());
    std::vector<intptr_t> hitAt, expected;
    for (PxU32 i = 0; i < ray.getNbTouches(); ++i)
        hitAt.push_back(reinterpret_cast<intptr_t>(ray.getTouch(i).actor->userData));
    for (PxRigidStatic* actor : live)
        expected.push_back(reinterpret_cast<intptr_t>(actor->userData));
    // Sorting both lists leaves the order out of the comparison, while a box that was missed or
    // hit twice still shows.
    std::sort(hitAt.begin(), hitAt.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hitAt, expected);
}

// The pools keep their blocks while a slot is in use and give them all
// back once trimmed empty; slots are aligned and distinct, a block's
// slots taken in address order.
TEST_F(Physics3DKit_Pools, BlocksGoBackOnlyWhenNoSlotIsInUse)
{
    kit::SlotPool pool(40, "test slots");
    // 40 is rounded up to the next multiple of 16, so that every slot in a block starts on a
    // 16-byte boundary.
    EXPECT_EQ(pool.SlotSize(), 48u);
    // The world holds blocks of its own, so the checks count from this number and not from zero.
    const long blocksBefore = allocator.Live();
    std::vector<void*> slots;
    // One slot more than a block holds, which makes the pool ask for a second block and leaves all
    // but one of that block's slots free.
    for (size_t i = 0; i < pool.SlotsPerBlock() + 1; ++i)
        slots.push_back(pool.Take());
    EXPECT_EQ(pool.BlockCount(), 2u);
    EXPECT_EQ(allocator.Live(), blocksBefore + 2);
    EXPECT_EQ(pool.SlotsInUse(), slots.size());
    EXPECT_EQ(pool.FreeSlots(), pool.SlotsPerBlock() - 1);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(slots[i]) % 16u, 0u);
        // The step from the last slot of the first block to the first slot of the second is left
        // out, because the host may put the two blocks anywhere.
        if (i > 0 && i < pool.SlotsPerBlock())
            EXPECT_EQ(static_cast<char*>(slots[i]) - static_cast<char*>(slots[i - 1]), 48);
    }
    EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());

    // This was the only slot taken from the second block, so that block is now wholly unused. Trim
    // still keeps it, because it frees either every block or none.
    pool.Give(slots.back());
    slots.pop_back();
    EXPECT_FALSE(pool.Trim()) << "slots in use";
    EXPECT_EQ(allocator.Live(), blocksBefore + 2);
    for (void* slot : slots)
        pool.Give(slot);
    EXPECT_TRUE(pool.Trim());
    EXPECT_EQ(pool.BlockCount(), 0u);
    EXPECT_EQ(pool.FreeSlots(), 0u);
    EXPECT_EQ(allocator.Live(), blocksBefore);

    // A failed block is the host's report, and the pool stays usable.
    allocator.FailFrom(allocator.Allocations());
    EXPECT_EQ(pool.Take(), nullptr);
    // The name given to the constructor is what lets the report tell which pool ran out.
    EXPECT_EQ(errors.Count(PxErrorCode::eOUT_OF_MEMORY, "test slots"), 1);
    allocator.FailFrom(-1);
    void* slot = pool.Take();
    EXPECT_NE(slot, nullptr);
    pool.Give(slot);
    // SlotPool has no destructor that frees its blocks, so a local pool has to be trimmed before
    // it goes out of scope.
    EXPECT_TRUE(pool.Trim());
}

// Four threads hold 16 slots each, so at most 64 are in use at once, however many of the 200
// rounds overlap. The checks on the block count and on the distinct addresses rest on that number.
TEST_F(Physics3DKit_Pools, ThreadsTakingAndGivingAtOnceGetDistinctSlots)
{
    kit::SlotPool pool(64, "shared slots");
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    constexpr int kHeld = 16;
    std::vector<std::vector<void*>> seen(kThreads);
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference, which holds because the threads are joined before those locals go away.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                void* held[kHeld];
                for (void*& slot : held)
                {
                    slot = pool.Take();
                    // Each slot is marked with its holder; another holder's
                    // mark would be an overlap.
                    static_cast<int*>(slot)[4] = t;
                }
                for (void* slot : held)
                {
                    // All 16 slots are marked before any is checked, which gives another holder
                    // time to overwrite a mark. The mark is at byte 16 of the 64, clear of a free
                    // list pointer at the slot's start.
                    if (static_cast<int*>(slot)[4] != t)
                        overlap = true;
                    // Each thread writes only its own list and the outer vector is not resized, so
                    // this needs no lock.
                    seen[static_cast<size_t>(t)].push_back(slot);
                    pool.Give(slot);
                }
            }
        });
    }
    // The pool's counts and the lists in seen are final, and may be read here, only after every
    // thread has ended.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(pool.SlotsInUse(), 0u);
    EXPECT_EQ(pool.BlockCount(), 1u);
    std::set<void*> distinct;
    for (const std::vector<void*>& list : seen)
        distinct.insert(list.begin(), list.end());
    // The threads make 12,800 takes in all (4 x 200 x 16), yet no more than 64 addresses may
    // appear.
    EXPECT_LE(distinct.size(), static_cast<size_t>(kThreads * kHeld)) << "slots were reused, not leaked";
    EXPECT_TRUE(pool.Trim());
}
}  // namespace
}  // namespace physkittest
