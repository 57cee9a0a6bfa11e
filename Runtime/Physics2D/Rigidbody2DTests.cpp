/*
 * Checks how Rigidbody2D carries its stored fields, mass, constraints, velocity and transform
 * changes over to a Box2D body. The first two tests work on a bare component without a game
 * object, since they concern only stored data. The others attach a body to a node through AddBody,
 * whose callback sets fields before AwakeFromLoad runs, and then compare the component's getters
 * with the b2Body's own values. Step() advances the clock by 0.02 s and simulates once, so the
 * expected distances and speeds come from multiplying by 0.02 or by its inverse, 50.
 */
#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <cmath>

#include "Runtime/Core/GameObjects/AnimatorMoveMessage.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using physics2dtest::Physics2DTest;

// Gives the suite its own name and inherits all its set-up. GoogleTest builds a new fixture object
// for each test, so the world, manager and settings are set up again and body or joint counts
// start from the same state.
class Physics2D_Rigidbody2D : public Physics2DTest
{
};

// The stored form of the first layout: a yes/no fixed angle.
struct RigidbodyV1
{
    // Returns the name of the real class, so that the type tree built from this struct describes a
    // Rigidbody2D and not a separate type.
    static const char* GetTypeString() { return "Rigidbody2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version, the field names and their order make up the old layout that the type-tree
        // read has to match. Changing any of them makes the test cover a layout other than version
        // 1.
        transfer.SetVersion(1);
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_SleepingMode, "m_SleepingMode");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
        transfer.Transfer(m_FixedAngle, "m_FixedAngle");
        transfer.Align();
    }
    // These defaults are deliberately outside the accepted values: mass 0 and modes 3, 5 and 2
    // give CheckConsistency something to correct in each field.
    float m_Mass = 0.0f;
    uint8_t m_Interpolate = 3;
    uint8_t m_SleepingMode = 5;
    uint8_t m_CollisionDetection = 2;
    bool m_FixedAngle = true;
};


// Attaches a circle and leaves the body's mass data as it was. SetDensity in Box2D only stores the
// value, so the caller has to run Rigidbody2D::ResetMassData before the new fixture counts.
b2Fixture* AddCircle(b2Body* body, float radius, float density, b2Vec2 center = b2Vec2(0.0f, 0.0f))
{
    // A local shape is enough here, because CreateFixture clones it into the body's world.
    b2CircleShape circle;
    circle.m_radius = radius;
    circle.m_p = center;
    b2FixtureDef def;
    def.shape = &circle;
    // Fixtures start without density so that the library's own mass reset
    // does not run; the rigid body's rule applies afterwards.
    def.density = 0.0f;
    b2Fixture* fixture = body->CreateFixture(&def);
    fixture->SetDensity(density);
    return fixture;
}
}  // namespace

TEST_F(Physics2D_Rigidbody2D, DefaultsWriteTheGoldenBytes)
{
    Rigidbody2D* body = Make<Rigidbody2D>();
    body->Reset();
    std::vector<uint8_t> expected;
    // Append takes its width from the argument's type, so the int32_t and int64_t casts fix how
    // many bytes are written: 4 + 8 here, and 40 for the whole expectation.
    physics2dtest::Append(expected, int32_t(0));  // m_GameObject
    physics2dtest::Append(expected, int64_t(0));
    // The loop variable's type matters: the braces hold ints, and converting each to uint8_t makes
    // Append add one byte instead of four.
    for (uint8_t value : {0, 0, 0, 0})  // m_UseAutoMass and its padding
        physics2dtest::Append(expected, value);
    for (float value : {1.0f, 0.0f, 0.05f, 1.0f})
        physics2dtest::Append(expected, value);
    for (uint8_t value : {0, 0, 1, 0})
        physics2dtest::Append(expected, value);
    physics2dtest::Append(expected, int32_t(0));
    EXPECT_EQ(serializetest::WriteObjectBytes(*body), expected);
}

TEST_F(Physics2D_Rigidbody2D, VersionOneFixedAngleAndTheConsistencyClamps)
{
    Rigidbody2D* body = Make<Rigidbody2D>();
    for (bool fixedAngle : {true, false})
    {
        SCOPED_TRACE(fixedAngle);
        RigidbodyV1 older;
        older.m_FixedAngle = fixedAngle;
        TypeTree tree;
        serializetest::BuildTypeTree(older, tree);
        body->Reset();
        // Starts from the opposite of what the old data says, so the check passes only if the read
        // changes the bit. With fixedAngle true the bit starts clear and must become set; with
        // false it starts set and must be cleared.
        body->SetConstraints(fixedAngle ? 0 : Rigidbody2D::kFreezeRotation);
        ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *body));
        body->CheckConsistency();
        EXPECT_EQ((body->GetConstraints() & Rigidbody2D::kFreezeRotation) != 0, fixedAngle);
        EXPECT_EQ(body->GetInterpolate(), 0) << "3 becomes 0";
        EXPECT_EQ(body->GetSleepingMode(), 1) << "5 becomes 1";
        EXPECT_EQ(body->GetCollisionDetection(), 0) << "2 becomes 0";
        // A stored mass of 0 is raised to the smallest accepted mass, 0.0001.
        EXPECT_EQ(body->GetMass(), 1e-4f);
    }
}

TEST_F(Physics2D_Rigidbody2D, MassRule)
{
    Transform* node = MakeNode("mass");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) { b.SetMass(3.0f); });
    b2Body* b2 = body->GetBody();
    EXPECT_EQ(b2->GetMass(), 3.0f);
    EXPECT_EQ(b2->GetInertia(), 1.0f) << "no fixture with mass: inertia 1";

    // An off-centre circle: inertia about its centre scaled to the body's mass.
    AddCircle(b2, 1.0f, 2.0f, b2Vec2(1.0f, 0.0f));
    // Needed because AddCircle leaves the mass untouched; without it the body would keep the
    // inertia of 1 checked above.
    body->ResetMassData();
    // Mass of the circle from its density: 2 * pi * 1^2, about 6.283.
    const double summed = 2.0 * M_PI;
    const double central = summed * 0.5;  // m r^2 / 2
    EXPECT_EQ(b2->GetMass(), 3.0f);
    // GetInertia in Box2D is taken about the body origin, so mass times squared centre distance, 3
    // * 1^2, is subtracted first. What remains is pi * (3 / (2 * pi)) = 1.5, so the raw value is
    // about 4.5.
    EXPECT_NEAR(b2->GetInertia() - 3.0f * 1.0f, central * (3.0 / summed), 1e-4);
    EXPECT_NEAR(b2->GetLocalCenter().x, 1.0f, 1e-6f);

    body->SetUseAutoMass(true);
    body->ResetMassData();
    EXPECT_NEAR(body->GetMass(), summed, 1e-5) << "auto-mass writes the sum back";
    EXPECT_EQ(b2->GetMass(), body->GetMass());

    body->SetConstraints(Rigidbody2D::kFreezeRotation);
    EXPECT_TRUE(b2->IsFixedRotation());
    // The library reports the inertia about the body origin.
    EXPECT_NEAR(b2->GetInertia() - b2->GetMass() * 1.0f, 0.0f, 1e-5f) << "fixed rotation: inertia 0";
    EXPECT_NEAR(b2->GetMass(), summed, 1e-5) << "the library's reset did not stay";
}

TEST_F(Physics2D_Rigidbody2D, SetMassOnAnAutoMassBodyWarns)
{
    Transform* node = MakeNode("auto");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) { b.SetUseAutoMass(true); });
    // Taken before the call, because the auto-computed mass is what must survive the refused
    // SetMass(50).
    const float before = body->GetMass();
    LogCapture log;
    body->SetMass(50.0f);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Mass cannot be set on the rigid-body when it is using auto-mass.");
    EXPECT_EQ(body->GetMass(), before);
}

TEST_F(Physics2D_Rigidbody2D, FreezingXAndYHoldsThePositionYetRotates)
{
    Transform* node = MakeNode("pinned");
    node->SetPosition(Vector3f(2.0f, 3.0f, 0.0f));
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) {
        b.SetConstraints(Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezePositionY);
    });
    // One joint for each frozen axis; the deactivation test below freezes only x and counts one.
    EXPECT_EQ(world->GetJointCount(), 2);
    body->GetBody()->SetAngularVelocity(2.0f);
    // Unopposed, this speed would carry the body 4 units along x during the 50 steps, which span
    // one second, while gravity pulls along y. The joints have to hold against both.
    body->SetVelocity(Vector2f(4.0f, 0.0f));
    for (int i = 0; i < 50; ++i)
        Step();
    EXPECT_NEAR(node->GetPosition().x, 2.0f, 1e-2f);
    EXPECT_NEAR(node->GetPosition().y, 3.0f, 1e-2f);
    // One second at 2 rad/s gives roughly 2 rad before damping, so 0.5 leaves ample room and still
    // proves that rotation is free.
    EXPECT_GT(std::fabs(body->GetBody()->GetAngle()), 0.5f);

    body->SetConstraints(0);
    // The joints go as soon as the constraints are cleared, with no step in between.
    EXPECT_EQ(world->GetJointCount(), 0);
}

TEST_F(Physics2D_Rigidbody2D, AMoveDrivesOneStepThenRestoresTheVelocity)
{
    Transform* node = MakeNode("mover");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) { b.SetGravityScale(0.0f); });
    body->SetVelocity(Vector2f(1.0f, 0.0f));
    node->SetPosition(Vector3f(0.5f, 0.0f, 0.0f));
    // SetPosition is followed by a direct call to the handler, so the test picks the change bits
    // itself. With these bits the change becomes a pending move, unlike the SetPositionNotify call
    // in the teleport test.
    body->OnTransformChanged(0x20 | 0x1);
    EXPECT_TRUE(body->IsLinearMovePending());
    EXPECT_EQ(body->GetBody()->GetPosition().x, 0.0f) << "no teleport";
    EXPECT_EQ(body->GetVelocity().x, 1.0f) << "scripts see the saved velocity";
    Step();
    // Reaching 0.5 in one step takes a driving speed of 25. The body's own velocity of 1 is set
    // aside meanwhile; if it were added, the result would be 0.52.
    EXPECT_NEAR(body->GetBody()->GetPosition().x, 0.5f, 1e-5f);
    EXPECT_FALSE(body->IsLinearMovePending());
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 1.0f);
}

TEST_F(Physics2D_Rigidbody2D, SetVelocityDuringAMoveChangesTheRestoredValue)
{
    Transform* node = MakeNode("mover");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) { b.SetGravityScale(0.0f); });
    body->MovePosition(Vector2f(0.2f, 0.0f));
    // The driving speed is 0.2 * 50 = 10. It must stay on the b2Body until the step is done, or
    // the move would miss its target.
    const float driving = body->GetBody()->GetLinearVelocity().x;
    body->SetVelocity(Vector2f(0.0f, 3.0f));
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, driving);
    Step();
    EXPECT_NEAR(body->GetBody()->GetPosition().x, 0.2f, 1e-5f);
    // The velocity set during the move replaces the saved one, so (0, 3) is in force after the
    // step and nothing of the driving speed is left.
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().y, 3.0f);
}

TEST_F(Physics2D_Rigidbody2D, AScriptMoveTeleportsAndResetsInterpolation)
{
    Transform* node = MakeNode("teleport");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) { b.SetInterpolate(Rigidbody2D::kInterpolate); });
    Step();
    Step();
    // Makes the later check meaningful: the pose has to be valid before the teleport for its
    // invalidation to show.
    ASSERT_TRUE(body->IsInterpolationPoseValid());
    node->SetPositionNotify(Vector3f(9.0f, 8.0f, 0.0f));
    EXPECT_EQ(body->GetBody()->GetPosition().x, 9.0f);
    EXPECT_EQ(body->GetBody()->GetPosition().y, 8.0f);
    EXPECT_FALSE(body->IsInterpolationPoseValid());
    // The stored poses already hold the new place, so interpolation cannot blend from the old one.
    EXPECT_EQ(body->GetPoseA().position.x, 9.0f);
    EXPECT_EQ(body->GetPoseC().position.y, 8.0f);
}

TEST_F(Physics2D_Rigidbody2D, AParentsWriteBackMovesKinematicButNotAwakeDynamicChildren)
{
    Transform* parent = MakeNode("parent");
    Rigidbody2D* parentBody = AddBody(*parent, [](Rigidbody2D& b) { b.SetGravityScale(0.0f); });
    Transform* dynamicChild = MakeNode("dynamic", parent);
    Rigidbody2D* dynamicBody = AddBody(*dynamicChild, [](Rigidbody2D& b) { b.SetGravityScale(0.0f); });
    Transform* kinematicChild = MakeNode("kinematic", parent);
    Rigidbody2D* kinematicBody = AddBody(*kinematicChild, [](Rigidbody2D& b) { b.SetIsKinematic(true); });
    parentBody->SetVelocity(Vector2f(50.0f, 0.0f));
    Step();
    // 50 units/s over 0.02 s moves the parent by 1. Both children sit at the origin and have no
    // velocity, so any movement of theirs comes from the parent.
    EXPECT_NEAR(parent->GetPosition().x, 1.0f, 1e-5f);
    EXPECT_EQ(dynamicBody->GetBody()->GetPosition().x, 0.0f);
    EXPECT_EQ(dynamicChild->GetPosition().x, 0.0f) << "its own result is written after its parent's";
    EXPECT_NEAR(kinematicBody->GetBody()->GetPosition().x, 1.0f, 1e-5f) << "follows the parent";
}

TEST_F(Physics2D_Rigidbody2D, GravityScaleZeroDoesNotWake)
{
    Transform* node = MakeNode("sleeper");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) { b.SetSleepingMode(Rigidbody2D::kStartAsleep); });
    ASSERT_TRUE(body->IsBodySleeping());
    body->SetGravityScale(0.0f);
    EXPECT_TRUE(body->IsBodySleeping());
    EXPECT_EQ(body->GetBody()->GetGravityScale(), 0.0f);
    // Box2D's own SetGravityScale does not wake a body, so the waking seen here is done by the
    // component, and only for the non-zero scale.
    body->SetGravityScale(2.0f);
    EXPECT_FALSE(body->IsBodySleeping());
}

TEST_F(Physics2D_Rigidbody2D, NonFiniteInputsNeverReachTheWorld)
{
    Transform* node = MakeNode("nan");
    node->SetPosition(Vector3f(NAN, 1.0f, 0.0f));
    Rigidbody2D* body = AddBody(*node);
    EXPECT_EQ(body->GetBody()->GetPosition().x, 0.0f) << "a non-finite transform starts at the origin";
    // The node's y was a valid 1, yet 0 is expected: one bad component discards the whole
    // position.
    EXPECT_EQ(body->GetBody()->GetPosition().y, 0.0f);
    body->SetVelocity(Vector2f(INFINITY, 0.0f));
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 0.0f);
}

TEST_F(Physics2D_Rigidbody2D, DeactivationRemovesTheBody)
{
    Transform* node = MakeNode("gone");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) {
        b.SetInterpolate(Rigidbody2D::kInterpolate);
        b.SetConstraints(Rigidbody2D::kFreezePositionX);
    });
    Step();
    // The rigid body plus one body the world already holds, which is why one remains after
    // deactivation.
    EXPECT_EQ(world->GetBodyCount(), 2);
    EXPECT_EQ(world->GetJointCount(), 1);
    node->GetGameObject().SetActive(false);
    // The b2Body is destroyed with the deactivation, so a pointer obtained from GetBody() earlier
    // must not be used afterwards.
    EXPECT_EQ(body->GetBody(), nullptr);
    EXPECT_EQ(world->GetBodyCount(), 1);
    EXPECT_EQ(world->GetJointCount(), 0);
    // The node has no parent, so its body was listed at depth 0; a leftover entry there or in the
    // interpolation list would refer to a body that is gone.
    EXPECT_EQ(manager->CountDepthList(0), 0u);
    EXPECT_EQ(manager->CountInterpolationList(), 0u);
    node->GetGameObject().SetActive(true);
    body->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_NE(body->GetBody(), nullptr);
}

TEST_F(Physics2D_Rigidbody2D, RootMotionMovesKinematicBodiesAndDrivesDynamicOnes)
{
    // Passes the move by pointer, so the receiver's write to handled is visible to the caller and
    // still set if the same move is sent again.
    auto send = [](Transform& node, AnimatorMoveBuiltinData& move) {
        MessageData data;
        data.SetPointer(&move, kMessageParameterAnimatorMoveBuiltin);
        node.GetGameObject().SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    };
    // A quaternion holds half the angle: sin and cos of pi/4 describe a turn of pi/2 about z, the
    // angle expected below.
    const Quaternionf quarterTurn(0.0f, 0.0f, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f));

    Transform* kinematicNode = MakeNode("kinematic");
    Rigidbody2D* kinematic = AddBody(*kinematicNode, [](Rigidbody2D& b) { b.SetIsKinematic(true); });
    AnimatorMoveBuiltinData move;
    move.deltaPosition = Vector3f(0.5f, -0.25f, 0.0f);
    move.rotation = quarterTurn;
    send(*kinematicNode, move);
    EXPECT_TRUE(move.handled);
    // The kinematic body is moved at once, without a step.
    EXPECT_EQ(kinematic->GetBody()->GetPosition().x, 0.5f);
    EXPECT_EQ(kinematic->GetBody()->GetPosition().y, -0.25f);
    EXPECT_NEAR(kinematic->GetBody()->GetAngle(), 0.5f * 3.14159265f, 1e-5f);
    send(*kinematicNode, move);
    // Applying the move a second time would give 1.0.
    EXPECT_EQ(kinematic->GetBody()->GetPosition().x, 0.5f) << "a handled move is left alone";

    Transform* dynamicNode = MakeNode("dynamic");
    Rigidbody2D* dynamic = AddBody(*dynamicNode);
    dynamic->SetVelocity(Vector2f(0.0f, -3.0f));
    AnimatorMoveBuiltinData walk;
    walk.deltaPosition = Vector3f(0.1f, 0.2f, 0.0f);
    walk.gravityWeight = 1.0f;
    walk.rotation = Quaternionf();
    send(*dynamicNode, walk);
    EXPECT_TRUE(walk.handled);
    EXPECT_NEAR(dynamic->GetBody()->GetLinearVelocity().x, 5.0f, 1e-5f) << "delta x inverse delta time";
    // Without the gravity weight, the delta would ask for 0.2 * 50 = 10 upwards.
    EXPECT_EQ(dynamic->GetBody()->GetLinearVelocity().y, -3.0f) << "full gravity weight keeps the body's own fall";
    EXPECT_TRUE(dynamic->IsAngularMovePending());
}
