// Rigid bodies on the kit: defaults and the mass clamps, the first stored
// layout, constraints, forces by mode, rotation checks, re-creation across
// deactivation, kinematic moves through the transform, a box falling onto a
// static box and coming to rest, and interpolation between fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/BatchDelete.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using namespace physx;
using physicstest::PhysicsComponentTest;

class Physics_Rigidbody : public PhysicsComponentTest
{
};

// Counts actors, not shapes. A body with its colliders adds one, as does a collider without a
// body, while an actor kept outside the scene adds nothing.
PxU32 SceneActorCount()
{
    return GetPxScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC) +
           GetPxScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
}

// The listener and the delete thread outlive a test body that a failed ASSERT ends early, so they
// are undone here and not only at the end of the test.
class Physics_BatchDelete : public PhysicsComponentTest
{
protected:
    void TearDown() override
    {
        // The listener goes first: its data pointer refers to a local of the test body, which no
        // longer exists by now. The thread is stopped before the base class takes the physics
        // fixture down.
        SetBatchDeleteListener(nullptr, nullptr);
        StopBatchDeleteThread();
        PhysicsComponentTest::TearDown();
    }
};

// The first stored layout, written by hand. It has a single m_FreezeRotation flag where the class
// now keeps a constraint mask. The drag, interpolation and freeze values differ from those of a
// new body, so a field that was not read shows up in the test.
struct RigidbodyV1
{
    // Names the type tree after the real class, so the bytes pass as a stored Rigidbody.
    static const char* GetTypeString() { return "Rigidbody"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_UseGravity, "m_UseGravity");
        transfer.Transfer(m_IsKinematic, "m_IsKinematic");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_FreezeRotation, "m_FreezeRotation");
        // The four one-byte fields above fill exactly four bytes, so the integer that follows
        // starts on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    }
    PPtr<GameObject> m_GameObject;
    // Zero lies below the smallest allowed mass of 1e-7, so the loaded object depends on
    // CheckConsistency to raise it.
    float m_Mass = 0.0f;
    float m_Drag = 0.5f;
    float m_AngularDrag = 0.25f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = 1;
    bool m_FreezeRotation = true;
    int32_t m_CollisionDetection = 0;
};
}  // namespace

TEST_F(Physics_Rigidbody, DefaultsClampsAndTheFirstLayout)
{
    Rigidbody* body = Add<Rigidbody>(*MakeNode("body"));
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->GetDrag(), 0.0f);
    EXPECT_EQ(body->GetAngularDrag(), 0.05f);
    EXPECT_TRUE(body->GetUseGravity());
    EXPECT_FALSE(body->GetIsKinematic());
    EXPECT_EQ(body->GetConstraints(), 0);
    EXPECT_EQ(body->GetCollisionDetectionMode(), 0);
    EXPECT_EQ(body->GetInterpolation(), 0);
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_TRUE(body->IsInScene());
    // The back pointer leads from a kit actor to its body, so it has to be set as soon as the
    // actor exists.
    EXPECT_EQ(body->GetActor()->userData, body);

    // One value below the range, one above it and one inside: 0 becomes 1e-7, 2e9 becomes 1e9 and
    // 3 stays 3. Only the first pair names its type; the other braces take the type deduced from
    // it.
    for (auto [given, stored] : {std::pair{0.0f, 1e-7f}, {2e9f, 1e9f}, {3.0f, 3.0f}})
    {
        body->SetMass(given);
        EXPECT_FLOAT_EQ(body->GetMass(), stored) << given;
    }
    {
        LogCapture log;
        // NaN fails every ordered comparison, so clamping to a range does not settle it. It takes
        // the default of 1 instead, with one log entry.
        body->SetMass(NAN);
        EXPECT_FLOAT_EQ(body->GetMass(), 1.0f) << "a mass that is not a number gets the default";
        EXPECT_EQ(log.Entries().size(), 1u);
    }

    RigidbodyV1 older;
    TypeTree tree;
    serializetest::BuildTypeTree(older, tree);
    Rigidbody* loaded = Make<Rigidbody>();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *loaded));
    loaded->CheckConsistency();
    // The old flag was true, so it turns into all three rotation bits: 16 + 32 + 64 = 112.
    EXPECT_EQ(loaded->GetConstraints(), Rigidbody::kFreezeRotation);
    EXPECT_EQ(loaded->GetDrag(), 0.5f);
    EXPECT_EQ(loaded->GetInterpolation(), 1);
    Rigidbody* written = Make<Rigidbody>();
    written->Reset();
    // The current layout takes 36 bytes in all. Adding or dropping a four-byte field changes this
    // sum, and then data already stored needs a conversion like the one tested above.
    EXPECT_EQ(serializetest::WriteObjectBytes(*written).size(), 12u + 12u + 4u + 8u);
}

TEST_F(Physics_Rigidbody, FreezingRotationZeroesInertiaAndSpinAndClearingWakes)
{
    Transform* node = MakeNode("spinner");
    Rigidbody* body = Add<Rigidbody>(*node);
    Add<BoxCollider>(*node);
    // The spin is set before the freeze, so the checks below show that SetConstraints also removes
    // motion the body already has.
    body->SetAngularVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body->SetConstraints(Rigidbody::kFreezeRotation);
    // The kit reads a zero inertia component as infinite inertia about that axis, so torques and
    // contacts cannot turn the body.
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    body->SetAngularVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0.0f, 0.0f, 0.0f)) << "frozen components";

    // Put to sleep by hand, so that being awake afterwards can only come from clearing the
    // constraints.
    body->GetActor()->putToSleep();
    body->SetConstraints(0);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_GT(body->GetInertiaTensor().x, 0.0f) << "the shapes' inertia again";
}

TEST_F(Physics_Rigidbody, ForcesFollowTheModeTable)
{
    // With mass 3, no gravity and a step of 0.02 s, each row can be worked out. Impulse: 3 / 3 =
    // 1. Velocity change: 3 * 3 = 9 as an impulse, and 9 / 3 = 3. Force: 150 / 3 * 0.02 = 1.
    // Acceleration: 50 * 3 = 150 as a force, so again 1. The last row is the zero vector, which
    // leaves the body at rest.
    struct Case
    {
        int32_t mode;
        Vector3f force;
        Vector3f velocityAfterStep;
    } cases[] = {
        {Rigidbody::kImpulse, {3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {Rigidbody::kVelocityChange, {3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}},
        {Rigidbody::kForce, {150.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {Rigidbody::kAcceleration, {50.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {Rigidbody::kForce, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Transform* node = MakeNode("pushed");
        Rigidbody* body = Add<Rigidbody>(*node, [](Rigidbody& b) {
            b.SetMass(3.0f);
            b.SetUseGravity(false);
        });
        body->AddForce(c.force, c.mode);
        Step();
        EXPECT_NEAR(body->GetVelocity().x, c.velocityAfterStep.x, 1e-4f) << c.mode;
        // Each row ends by removing its body, because the next one is created at the same place.
        DestroyObjectWithChecks(&node->GetGameObject());
    }

    Transform* node = MakeNode("kinematic");
    Rigidbody* kinematic = Add<Rigidbody>(*node, [](Rigidbody& b) { b.SetIsKinematic(true); });
    kinematic->AddForce(Vector3f(1.0f, 0.0f, 0.0f), Rigidbody::kImpulse);
    Step();
    EXPECT_EQ(kinematic->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    // The last argument makes the game object inactive, so the body has an actor but is not in the
    // scene. The kit accepts forces only for actors in a scene, so AddForce has to return before
    // it reaches the kit.
    Transform* outside = MakeNode("outside", Vector3f(0.0f, 0.0f, 0.0f), nullptr, false);
    Rigidbody* away = Add<Rigidbody>(*outside);
    EXPECT_FALSE(away->IsInScene());
    away->AddForce(Vector3f(1.0f, 0.0f, 0.0f), Rigidbody::kImpulse);
    EXPECT_EQ(away->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(Physics_Rigidbody, RotationsMustBeNearlyUnitLength)
{
    Rigidbody* body = Add<Rigidbody>(*MakeNode("turned"));
    LogCapture log;
    // Length 2 is off by 1, far above the limit of 0.01, so the call logs an error and leaves the
    // pose alone. Length 1.005 below is off by 0.005 and passes without a new entry.
    body->MoveRotation(Quaternionf(0.0f, 0.0f, 0.0f, 2.0f));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Rotation quaternions must be unit length.");
    EXPECT_EQ(body->GetRotation(), Quaternionf::identity());
    body->MoveRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.005f));
    EXPECT_EQ(log.Entries().size(), 1u) << "1.005 is accepted";
    EXPECT_FALSE(IsValidBodyRotation(Quaternionf(NAN, 0.0f, 0.0f, 1.0f)));
}

TEST_F(Physics_Rigidbody, DeactivationKeepsTheStateAndActivationBringsTheCollidersBack)
{
    Transform* node = MakeNode("body");
    // Without gravity the velocities set below can be compared exactly after the body returns.
    Rigidbody* body = Add<Rigidbody>(*node, [](Rigidbody& b) { b.SetUseGravity(false); });
    BoxCollider* box = Add<BoxCollider>(*node);
    body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body->SetAngularVelocity(Vector3f(0.5f, 0.0f, 0.0f));
    body->SetSolverIterationCount(9);
    body->SetInertiaTensor(Vector3f(2.0f, 3.0f, 4.0f));
    // Written straight to the kit actor, past the body's own setters. No field of Rigidbody holds
    // this value, so it survives only if re-creation reads it back from the old actor.
    body->GetActor()->setSleepThreshold(0.25f);

    node->GetGameObject().SetActive(false);
    EXPECT_FALSE(body->IsInScene());
    EXPECT_EQ(box->GetShape(), nullptr);
    node->GetGameObject().SetActive(true);
    ASSERT_TRUE(body->IsInScene());
    ASSERT_NE(box->GetShape(), nullptr) << "ForceRecreateCollider on activation";
    EXPECT_EQ(box->GetRigidbody(), body);
    EXPECT_EQ(body->GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0.5f, 0.0f, 0.0f));
    // The box shape returns together with the body and has an inertia of its own, which must not
    // replace a tensor that was set by hand.
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(2.0f, 3.0f, 4.0f)) << "explicit inertia kept";
    // The kit call fills in both counts; only the position count was changed above.
    PxU32 position = 0, velocity = 0;
    body->GetActor()->getSolverIterationCounts(position, velocity);
    EXPECT_EQ(position, 9u);
    EXPECT_EQ(body->GetActor()->getSleepThreshold(), 0.25f);

    // The body destroyed alone: its collider becomes static.
    DestroyObjectWithChecks(body);
    // The game object is still active, so the collider has to make a new shape on a static actor
    // once the body's actor is gone.
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetShape()->getActor()->getType(), PxActorType::eRIGID_STATIC);
}

TEST_F(Physics_Rigidbody, ABoxFallsOntoAStaticBoxAndComesToRest)
{
    // Centre -0.5 and height 1 put the top face at y = 0. A crate one unit high therefore rests
    // with its centre at 0.5.
    Transform* ground = MakeNode("ground", Vector3f(0.0f, -0.5f, 0.0f));
    Add<BoxCollider>(*ground, [](BoxCollider& b) { b.SetSize(Vector3f(10.0f, 1.0f, 10.0f)); });
    Transform* crate = MakeNode("crate", Vector3f(0.0f, 3.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*crate);
    Add<BoxCollider>(*crate);
    AddRecorder(*crate, kInterestCollisionEnterExit);

    // Ten steps are 0.2 s, in which the crate drops about 0.2 under a gravity near 9.8. It has 2.5
    // to go before it rests, so it is still in the air here.
    Step(10);
    EXPECT_LT(crate->GetPosition().y, 3.0f) << "written back while falling";
    EXPECT_FLOAT_EQ(crate->GetPosition().y, body->GetPosition().y);
    int steps = 0;
    // The limit of 500 steps, 10 s of simulation, ends the loop if the crate never falls asleep;
    // the check after it then fails instead of the test hanging.
    while (!body->IsSleeping() && steps < 500)
    {
        Step();
        ++steps;
    }
    EXPECT_TRUE(body->IsSleeping()) << "comes to rest";
    EXPECT_NEAR(crate->GetPosition().y, 0.5f, 0.02f) << "on the ground's top face";
    ASSERT_FALSE(physicstest::RecordedMessages().empty());
    const physicstest::RecordedMessage& first = physicstest::RecordedMessages()[0];
    EXPECT_EQ(first.message, "OnCollisionEnter");
    EXPECT_EQ(first.receiver, "crate");
    EXPECT_GT(first.collision.contactCount, 0);
}

TEST_F(Physics_Rigidbody, AKinematicBodyMovedThroughItsTransformKeepsThatPose)
{
    Transform* node = MakeNode("platform");
    Rigidbody* body = Add<Rigidbody>(*node, [](Rigidbody& b) { b.SetIsKinematic(true); });
    Add<BoxCollider>(*node);
    // Falls freely 20 units away, too far to touch the platform, so the step also has a moving
    // body to handle while the platform keeps its pose.
    Add<Rigidbody>(*MakeNode("other", Vector3f(20.0f, 0.0f, 0.0f)));
    node->SetPositionNotify(Vector3f(0.0f, 2.0f, 0.0f));
    // The change notice marks the body at once, before any step runs. The manager can then tell a
    // pose that came from the Transform from one that the simulation produced.
    EXPECT_TRUE(body->IsPoseFromTransform());
    // A kinematic actor reaches its target only when the scene is stepped, so the body's own
    // position is checked after this call.
    Step();
    EXPECT_EQ(node->GetPosition(), Vector3f(0.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(body->GetPosition().y, 2.0f) << "the kinematic target reached";
}

TEST_F(Physics_Rigidbody, InterpolationBlendsBetweenTheLastTwoSteps)
{
    Transform* node = MakeNode("smooth");
    Rigidbody* body = Add<Rigidbody>(*node, [](Rigidbody& b) {
        b.SetUseGravity(false);
        b.SetInterpolation(Rigidbody::kInterpolate);
    });
    body->SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    Step();
    ASSERT_NE(body->GetInterpolationRecord(), nullptr);
    // The record holds the pose from before the step, here x = 0, while the actor already has the
    // new one, x = 1 * 0.02 = 0.02.
    const float before = body->GetInterpolationRecord()->position.x;
    const float after = body->GetPosition().x;
    EXPECT_EQ(before, 0.0f);
    EXPECT_GT(after, 0.0f);
    // 0.01 s into a step of 0.02 s gives a blend factor of 0.5, so the Transform shows x = 0.01.
    // Only the Transform is moved. RestoreSimulatedPoses then puts the simulated pose back, so
    // that a blended pose is not taken for a real one.
    PhysicsManager::InterpolateBodiesAt(0.01f, 0.02f);
    EXPECT_NEAR(node->GetPosition().x, 0.5f * after, 1e-5f) << "halfway between the steps";
    PhysicsManager::RestoreSimulatedPoses();
    EXPECT_FLOAT_EQ(node->GetPosition().x, after);

    body->SetInterpolation(Rigidbody::kExtrapolate);
    PhysicsManager::InterpolateBodiesAt(0.01f, 0.02f);
    // Extrapolation starts from the newest pose and adds velocity times time: 0.02 + 1 * 0.01 =
    // 0.03.
    EXPECT_NEAR(node->GetPosition().x, after + 0.01f, 1e-5f) << "ahead by the velocity";
}

// The module interface's state record: read right after it was set it gives
// the same position and rotation and the set velocities with the frozen
// components zeroed; a bad rotation is refused with the body's own error
// while the rest applies; a component that is no rigid body is refused.
TEST_F(Physics_Rigidbody, TheModuleInterfaceSetsAndReadsTheStateRecord)
{
    ASSERT_NE(GetIPhysics(), nullptr);
    IPhysics& physics = *GetIPhysics();
    Transform* node = MakeNode("crate");
    Rigidbody* body = Add<Rigidbody>(*node);
    Add<BoxCollider>(*node);
    // The three bits add up to 112, the same mask as kFreezeRotation.
    body->SetConstraints(Rigidbody::kFreezeRotationX | Rigidbody::kFreezeRotationY | Rigidbody::kFreezeRotationZ);

    RigidbodyState state;
    state.position = Vector3f(1.0f, 2.0f, 3.0f);
    state.rotation = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    state.velocity = Vector3f(0.0f, 4.0f, -1.0f);
    state.angularVelocity = Vector3f(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(physics.SetRigidbodyState(*body, state));
    RigidbodyState back;
    ASSERT_TRUE(physics.GetRigidbodyState(*body, back));
    EXPECT_EQ(back.position, state.position);
    // The rotation is compared with a tolerance because normalising may change its last bits;
    // position and velocity must come back exactly.
    EXPECT_NEAR(back.rotation.y, state.rotation.y, 1e-6f);
    EXPECT_NEAR(back.rotation.w, state.rotation.w, 1e-6f);
    EXPECT_EQ(back.velocity, state.velocity);
    EXPECT_EQ(back.angularVelocity, Vector3f(0.0f, 0.0f, 0.0f)) << "frozen components";

    RigidbodyState bad = state;
    bad.position = Vector3f(5.0f, 0.0f, 0.0f);
    // Length 3 is refused, but the record is not applied all or nothing: the new position still
    // takes effect.
    bad.rotation = Quaternionf(0.0f, 0.0f, 0.0f, 3.0f);
    {
        LogCapture log;
        physics.SetRigidbodyState(*body, bad);
        EXPECT_TRUE(log.Contains("Rotation quaternions must be unit length."));
    }
    physics.GetRigidbodyState(*body, back);
    EXPECT_EQ(back.position, bad.position);
    EXPECT_NEAR(back.rotation.y, state.rotation.y, 1e-6f) << "the rotation was refused";

    BoxCollider* box = Add<BoxCollider>(*MakeNode("box"));
    EXPECT_FALSE(physics.GetRigidbodyState(*box, back));
    EXPECT_FALSE(physics.SetRigidbodyState(*box, state));
}

// Setting position and rotation together leaves the body as the two setters
// called one after the other do, bit for bit: the kit's pose, a kinematic
// body's target, the interpolation record's reset and the errors, for
// valid and refused parts on dynamic and kinematic bodies.
TEST_F(Physics_Rigidbody, PositionAndRotationTogetherMatchTheTwoSetters)
{
    // The squared length is 0.01 + 0.49 + 0.04 + 0.4761 = 1.0161, so the length is about 1.008.
    // That is within the limit of 0.01 and still far enough from 1 for a missing normalisation to
    // change the bits.
    const Quaternionf turned(0.1f, 0.7f, -0.2f, 0.69f);  // not quite unit: normalised on the way
    struct Case
    {
        const char* what;
        Vector3f position;
        Quaternionf rotation;
        bool kinematic;
        uint8_t interpolation;
    } cases[] = {
        {"both valid", Vector3f(1.0f, 2.0f, 3.0f), turned, false, 0},
        {"both valid, interpolated", Vector3f(-4.0f, 0.5f, 7.25f), turned, false, 1},
        {"position not finite", Vector3f(NAN, 0.0f, 0.0f), turned, false, 1},
        {"rotation refused", Vector3f(5.0f, 6.0f, 7.0f), Quaternionf(0.0f, 0.0f, 0.0f, 3.0f), false, 1},
        {"both refused", Vector3f(INFINITY, 0.0f, 0.0f), Quaternionf(NAN, 0.0f, 0.0f, 1.0f), false, 0},
        {"kinematic", Vector3f(1.0f, 2.0f, 3.0f), turned, true, 1},
        {"kinematic, rotation refused", Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 3.0f), true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Body 0 gets the two separate calls and body 1 the combined one; everything else about
        // them is the same.
        Rigidbody* bodies[2];
        size_t errors[2];
        for (int i = 0; i < 2; ++i)
        {
            bodies[i] = Add<Rigidbody>(*MakeNode("body", Vector3f(0.5f, 1.5f, -2.0f)));
            bodies[i]->SetIsKinematic(c.kinematic);
            bodies[i]->SetInterpolation(c.interpolation);
            // Starts at 45 degrees about Z rather than at identity, so a refused rotation that
            // reset the pose would be noticed.
            bodies[i]->SetRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
            // A new record already has reset set to 1, and the calls during set-up may set it too.
            // Clearing it shows whether the calls under test mark it themselves.
            if (PhysicsInterpolationRecord* record = bodies[i]->GetInterpolationRecord())
                record->reset = 0;
            // Opened after the set-up, so only messages from the calls under test are counted.
            LogCapture log;
            if (i == 0)
            {
                bodies[i]->SetPosition(c.position);
                bodies[i]->SetRotation(c.rotation);
            }
            else
                bodies[i]->SetPositionAndRotation(c.position, c.rotation);
            errors[i] = log.Entries().size();
        }
        EXPECT_EQ(errors[0], errors[1]);
        const PxTransform pose0 = bodies[0]->GetActor()->getGlobalPose();
        const PxTransform pose1 = bodies[1]->GetActor()->getGlobalPose();
        // PxTransform is seven floats without padding, so comparing the bytes is valid. It is
        // stricter than ==, which treats 0 and -0 as equal.
        EXPECT_EQ(std::memcmp(&pose0, &pose1, sizeof(PxTransform)), 0);
        // Both start from the same pose, so the byte comparison still holds when neither body has
        // a target and nothing is written to them.
        PxTransform target0(PxVec3(0.0f)), target1(PxVec3(0.0f));
        EXPECT_EQ(bodies[0]->GetActor()->getKinematicTarget(target0), bodies[1]->GetActor()->getKinematicTarget(target1));
        EXPECT_EQ(std::memcmp(&target0, &target1, sizeof(PxTransform)), 0);
        // An ASSERT, because the next check looks at the first record only and then dereferences
        // both.
        ASSERT_EQ(bodies[0]->GetInterpolationRecord() != nullptr, bodies[1]->GetInterpolationRecord() != nullptr);
        if (bodies[0]->GetInterpolationRecord() != nullptr)
            EXPECT_EQ(bodies[0]->GetInterpolationRecord()->reset, bodies[1]->GetInterpolationRecord()->reset);
        EXPECT_EQ(bodies[0]->IsSleeping(), bodies[1]->IsSleeping());
    }
}

// The module interface's material answer: a collider without a stored
// material answers 0, and a component that is no collider answers 0 too.
TEST_F(Physics_Rigidbody, TheModuleInterfaceAnswersACollidersMaterial)
{
    ASSERT_NE(GetIPhysics(), nullptr);
    IPhysics& physics = *GetIPhysics();
    Transform* node = MakeNode("crate");
    Rigidbody* body = Add<Rigidbody>(*node);
    BoxCollider* box = Add<BoxCollider>(*node);
    // The two checks belong together: the interface gives the collider's own stored id, and for
    // this box that id is 0.
    EXPECT_EQ(physics.GetColliderMaterial(*box), box->GetMaterial().GetInstanceID());
    EXPECT_EQ(physics.GetColliderMaterial(*box), 0);
    EXPECT_EQ(physics.GetColliderMaterial(*body), 0) << "a body is no collider";
}

TEST_F(Physics_BatchDelete, ADestroyedLevelLeavesTheSceneAndTheIgnoreListsBeforeTheDeleteThreadFreesIt)
{
    // What the batch-delete thread frees must already be out of the kit's
    // scene and of other colliders' lists when it is handed over: the main
    // thread goes on changing both meanwhile.
    Transform* ground = MakeNode("ground", Vector3f(0.0f, -0.5f, 0.0f));
    BoxCollider* groundBox = Add<BoxCollider>(*ground, [](BoxCollider& b) { b.SetSize(Vector3f(50.0f, 1.0f, 50.0f)); });
    // What the listener saw at the last hand-over. The listener is a lambda without captures
    // passed as a plain function, so its state travels through the data pointer.
    struct Seen
    {
        PxU32 actorsAtHandOver = 0;
        bool groundStillIgnores = false;
        BoxCollider* ground = nullptr;
        BoxCollider* sleeper = nullptr;
        int batches = 0;
    } seen;
    seen.ground = groundBox;
    SetBatchDeleteListener(
        [](int32_t, void* data) {
            Seen& s = *static_cast<Seen*>(data);
            s.actorsAtHandOver = SceneActorCount();
            // The sleeper is handed over but not yet freed at this point, so its address can still
            // be looked up in the ground's list.
            s.groundStillIgnores = s.ground->IsIgnoring(s.sleeper);
            ++s.batches;
        },
        &seen);

    constexpr int kRounds = 12;
    constexpr int kBodies = 8;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        // The first round frees on this thread (no delete thread yet), the
        // others on the delete thread.
        if (round == 1)
            StartBatchDeleteThread();
        Transform* level = MakeNode("level");
        for (int i = 0; i < kBodies; ++i)
        {
            Transform* node = MakeNode("crate", Vector3f(static_cast<float>(i) * 2.0f, 2.0f, 0.0f), level);
            Add<Rigidbody>(*node);
            Add<BoxCollider>(*node);
        }
        // A body and collider under an inactive game object: never
        // deactivated, ignored by the ground.
        Transform* asleep = MakeNode("asleep", Vector3f(0.0f, 5.0f, 0.0f), level, false);
        Add<Rigidbody>(*asleep);
        // Replaced in every round before the level is destroyed, because the previous sleeper has
        // been freed with its level.
        seen.sleeper = Add<BoxCollider>(*asleep);
        // Set from both sides, so each collider's list names the other. Destroying the sleeper has
        // to clear the entry in the ground's list, since the ground lives on through all rounds.
        groundBox->SetIgnoreCollision(seen.sleeper, true);
        seen.sleeper->SetIgnoreCollision(groundBox, true);
        Step(2);
        // The ground plus eight crates make 9. The sleeper's game object is inactive, so its actor
        // is not counted. The crates stand 2 apart and do not touch.
        ASSERT_EQ(SceneActorCount(),
                  static_cast<PxU32>(1 + kBodies));

        // Compared with a count taken just before, because destroying the posts may add batches of
        // its own. The listener must have run by the time DestroyObjectWithChecks returns.
        const int batchesBefore = seen.batches;
        DestroyObjectWithChecks(&level->GetGameObject());
        ASSERT_GT(seen.batches, batchesBefore);
        EXPECT_EQ(seen.actorsAtHandOver, 1u) << "only the ground's actor is left when the level is handed over";
        EXPECT_FALSE(seen.groundStillIgnores);

        // While the thread frees that level: static colliders come and go.
        for (int i = 0; i < 4; ++i)
            DestroyObjectWithChecks(Add<BoxCollider>(*MakeNode("post", Vector3f(-5.0f, 0.0f, static_cast<float>(i)))));
        // Steps the scene while the delete thread may still be busy with the level, so anything
        // the kit still held of it would be used here.
        Step();
    }
    // Stopped before the final count, so no freeing is still under way; only the ground's actor
    // may be left after twelve rounds.
    StopBatchDeleteThread();
    EXPECT_EQ(SceneActorCount(), 1u);
}
