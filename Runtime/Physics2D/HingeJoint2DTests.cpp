/*
 * Drives hinges through a real Box2D world and checks the joint that results, covering creation,
 * refusal, clamping, breaking, deletion and the stored layout. The fixture registers the joint
 * classes and installs the collision listener, and its AddHinge helper takes a hinge through
 * reset, attachment, setup and awake. Tests then compare the component's own values with those of
 * the live revolute joint, or with the world's joint count and the breakable list. That list, the
 * recorded messages and the listener outlive a single hinge, so SetUp and TearDown put them in
 * order around each test.
 */
#include <gtest/gtest.h>

#include <box2d/b2_body.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_world.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Testing/Physics2DMessageRecorder.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

using namespace physics2dtest;

namespace
{
const float kJointInfinity = std::numeric_limits<float>::infinity();

// A hinge whose type takes no connected body.
class PinnedHinge2D : public HingeJoint2D
{
    // The name given here is the one that appears in the warning checked below, and 1321 is the
    // class ID this type is declared with.
    QUARN_DECLARE_OBJECT_CLASS(PinnedHinge2D, HingeJoint2D, 1321)
public:
    PinnedHinge2D(MemoryLabel label, ObjectCreationMode mode) : HingeJoint2D(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<PinnedHinge2D>(false); }
    // The one behaviour that differs from a plain hinge. Creation is inherited, so this type still
    // gets a joint, held to the ground.
    bool CanSetConnectedBody() const override { return false; }
};

class Physics2D_HingeJoint2D : public Physics2DTest
{
protected:
    bool WithColliderHandlers() const override { return true; }
    void RegisterMoreClasses() override
    {
        // Registered base first, down to the type derived from HingeJoint2D.
        Joint2D::RegisterClass();
        AnchoredJoint2D::RegisterClass();
        HingeJoint2D::RegisterClass();
        PinnedHinge2D::RegisterClass();
        MessageRecorder::RegisterClass();
    }
    void AddMoreHandlers() override { MessageRecorder::AddHandlers(); }

    void SetUp() override
    {
        Physics2DTest::SetUp();
        Joint2D::InitializeClass();
        InstallCollisionListener2D();
        // The recorder's list is shared between tests. A message left from an earlier one would
        // shift the indexes that the break test reads.
        RecordedMessages().clear();
    }
    void TearDown() override
    {
        // The base tears down first, while the listener and the joint class state are still in
        // place. Those two are then undone in the reverse order of SetUp.
        Physics2DTest::TearDown();
        UninstallCollisionListener2D();
        Joint2D::CleanupClass();
        RecordedMessages().clear();
        // The hook is shared like the list, so a callback set by one test would otherwise run in
        // the next.
        MessageRecorder::OnMessage() = nullptr;
    }

    // A hinge added as AddComponent adds one; setup runs before its awake.
    HingeJoint2D* AddHinge(Transform& transform, const std::function<void(HingeJoint2D&)>& setup = nullptr)
    {
        HingeJoint2D* hinge = Make<HingeJoint2D>();
        // Reset comes before setup, since it puts the motor, the limits and their switches back to
        // defaults and would wipe what setup chose.
        hinge->Reset();
        transform.GetGameObject().AddComponentInternal(hinge);
        if (setup)
            setup(*hinge);
        // The joint is built during this call, so values given in setup shape the first joint and
        // need no rebuild. Mode 4 lacks bit 0x10, so the hinge's own re-apply branch is skipped.
        hinge->AwakeFromLoad(4);
        return hinge;
    }

    // The cast is sound because CreateJoint builds from a revolute definition. A null joint stays
    // null, so tests assert on it before using the result.
    b2RevoluteJoint* Revolute(HingeJoint2D& hinge) { return static_cast<b2RevoluteJoint*>(hinge.GetJoint()); }
};

TEST_F(Physics2D_HingeJoint2D, WithoutAConnectedBodyPinsTheBodyToTheWorldPointUnderItsAnchor)
{
    Transform* node = MakeNode("pendulum");
    node->SetPosition(Vector3f(2.0f, 3.0f, 0.0f));
    node->SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    AddBody(*node);
    // The expected point is the position plus the scaled anchor: x = 2 + 0.5 * 2 = 3 and y = 3 + 0
    // * 1 = 3.
    HingeJoint2D* hinge = AddHinge(*node, [](HingeJoint2D& h) { h.SetAnchor(Vector2f(0.5f, 0.0f)); });
    ASSERT_NE(hinge->GetJoint(), nullptr);
    // The anchor is scaled by the transform's lossy scale.
    EXPECT_EQ(hinge->GetConnectedAnchor(), Vector2f(3.0f, 3.0f));
    EXPECT_EQ(hinge->GetJoint()->GetBodyB(), GetPhysics2DGroundBody());
    // The body hangs off-centre and swings under gravity. Thirty steps give the pin time to drift,
    // and the tolerance of 0.02 leaves room for the solver's small position error.
    for (int i = 0; i < 30; ++i)
        Step();
    const b2Vec2 anchor = hinge->GetJoint()->GetAnchorA();
    EXPECT_NEAR(anchor.x, 3.0f, 0.02f);
    EXPECT_NEAR(anchor.y, 3.0f, 0.02f);
}

TEST_F(Physics2D_HingeJoint2D, RefusedJoints)
{
    Transform* node = MakeNode("self");
    Rigidbody2D* body = AddBody(*node);
    {
        // This scope ends the first capture before the second case starts its own, so the messages
        // of the two refusals do not mix.
        LogCapture log;
        HingeJoint2D* hinge = AddHinge(*node, [body](HingeJoint2D& h) { h.SetConnectedBody(body->GetInstanceID()); });
        EXPECT_EQ(hinge->GetJoint(), nullptr);
        ASSERT_FALSE(log.Messages().empty());
        EXPECT_EQ(log.Messages().back(), "Cannot create 2D joint on 'self' as it connects to itself.\n");
    }
    EXPECT_EQ(world->GetJointCount(), 0);

    Transform* bare = MakeNode("bare");
    LogCapture log;
    HingeJoint2D* hinge = AddHinge(*bare);
    EXPECT_EQ(hinge->GetJoint(), nullptr);
    ASSERT_FALSE(log.Messages().empty());
    // The number of messages is left open; what matters is that there is at least one and that
    // each gives this reason and no other.
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message, "Cannot create 2D joint on 'bare' as it has no Rigidbody2D.\n");
}

TEST_F(Physics2D_HingeJoint2D, AJointTypeWithoutAConnectedBodyRefusesOneWithAWarning)
{
    Transform* node = MakeNode("pinned");
    AddBody(*node);
    Rigidbody2D* other = AddBody(*MakeNode("other"));
    PinnedHinge2D* pinned = Make<PinnedHinge2D>();
    pinned->Reset();
    node->GetGameObject().AddComponentInternal(pinned);
    pinned->AwakeFromLoad(4);
    // Refusing a connected body does not stop creation: the joint must exist first, or the pointer
    // comparison at the end would prove nothing.
    ASSERT_NE(pinned->GetJoint(), nullptr);
    b2Joint* before = pinned->GetJoint();
    // Capturing starts after creation, so the single expected message can only come from the
    // SetConnectedBody call.
    LogCapture log;
    pinned->SetConnectedBody(other->GetInstanceID());
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "The connected body for the 'PinnedHinge2D' type cannot be set.");
    EXPECT_EQ(pinned->GetConnectedBodyInstanceID(), kInstanceIDNone);
    EXPECT_EQ(pinned->GetJoint(), before) << "the joint is left as it was";
}

TEST_F(Physics2D_HingeJoint2D, LimitsAreAppliedSmallerToLarger)
{
    Transform* node = MakeNode("limited");
    AddBody(*node);
    HingeJoint2D* hinge = AddHinge(*node);
    JointAngleLimits2D limits;
    // Given the wrong way round on purpose. SetLimits stores 90 and -90 as they are and sorts them
    // only on the way to the joint.
    limits.m_LowerAngle = 90.0f;
    limits.m_UpperAngle = -90.0f;
    hinge->SetLimits(limits);
    ASSERT_NE(Revolute(*hinge), nullptr);
    EXPECT_TRUE(Revolute(*hinge)->IsLimitEnabled());
    EXPECT_FLOAT_EQ(Revolute(*hinge)->GetLowerLimit(), -90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(Revolute(*hinge)->GetUpperLimit(), 90.0f * 0.017453292f);
    // The first checks went through SetLimits on a live joint. Building the joint again goes
    // through the definition in CreateJoint, which has to sort by itself.
    hinge->ReCreate(false);
    EXPECT_FLOAT_EQ(Revolute(*hinge)->GetLowerLimit(), -90.0f * 0.017453292f);

    JointMotor2D motor;
    // Both values lie outside their ranges: 2e6 is cut to 1e6 and -5 is raised to 0. SetMotor also
    // switches the motor on, which the last check reads from the joint.
    motor.m_MotorSpeed = 2e6f;
    motor.m_MaximumMotorForce = -5.0f;
    hinge->SetMotor(motor);
    EXPECT_EQ(hinge->GetMotor().m_MotorSpeed, 1e6f);
    EXPECT_EQ(hinge->GetMotor().m_MaximumMotorForce, 0.0f);
    EXPECT_TRUE(Revolute(*hinge)->IsMotorEnabled());
}

TEST_F(Physics2D_HingeJoint2D, ConsistencyChecks)
{
    // This hinge is never attached or awakened, so it has no joint and the setters only store. The
    // defaults and the ranges are tested without a world body.
    HingeJoint2D* hinge = Make<HingeJoint2D>();
    hinge->Reset();
    EXPECT_EQ(hinge->GetBreakForce(), kJointInfinity);
    EXPECT_TRUE(hinge->GetAutoConfigureConnectedAnchor());
    EXPECT_EQ(hinge->GetMotor().m_MaximumMotorForce, 10000.0f);
    EXPECT_EQ(hinge->GetLimits().m_UpperAngle, 359.0f);

    hinge->SetBreakForce(-3.0f);
    // One bad component costs the whole vector: (NaN, 1) and (2, infinity) both end as (0, 0), not
    // as (0, 1) or (2, 0).
    hinge->SetAnchor(Vector2f(std::numeric_limits<float>::quiet_NaN(), 1.0f));
    hinge->SetConnectedAnchor(Vector2f(2.0f, kJointInfinity));
    hinge->CheckConsistency();
    EXPECT_EQ(hinge->GetBreakForce(), 0.0f);
    EXPECT_EQ(hinge->GetAnchor(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(hinge->GetConnectedAnchor(), Vector2f(0.0f, 0.0f));

    JointMotor2D motor;
    motor.m_MotorSpeed = -5e6f;
    motor.m_MaximumMotorForce = 5e6f;
    JointAngleLimits2D limits;
    limits.m_LowerAngle = -2e6f;
    limits.m_UpperAngle = 2e6f;
    // CheckConsistency is not called again after this, so the clamped values below come from the
    // setters themselves.
    hinge->SetMotor(motor);
    hinge->SetLimits(limits);
    EXPECT_EQ(hinge->GetMotor().m_MotorSpeed, -1e6f);
    EXPECT_EQ(hinge->GetMotor().m_MaximumMotorForce, 1e6f);
    EXPECT_EQ(hinge->GetLimits().m_LowerAngle, -1e6f);
    EXPECT_EQ(hinge->GetLimits().m_UpperAngle, 1e6f);
    EXPECT_TRUE(hinge->GetUseMotor());
    EXPECT_TRUE(hinge->GetUseLimits());
}

TEST_F(Physics2D_HingeJoint2D, AnimatedPropertiesReapplyMotorAndLimitsKeepingTheSwitches)
{
    Transform* node = MakeNode("animated");
    AddBody(*node);
    HingeJoint2D* hinge = AddHinge(*node);
    ASSERT_NE(Revolute(*hinge), nullptr);
    EXPECT_FALSE(Revolute(*hinge)->IsMotorEnabled());
    // With bit 0x10 set, SetMotor and SetLimits run and turn both switches on for a moment. The
    // checks show that they end off, in the component and in the joint alike.
    hinge->AwakeFromLoad(0x10);
    EXPECT_FALSE(hinge->GetUseMotor());
    EXPECT_FALSE(hinge->GetUseLimits());
    EXPECT_FALSE(Revolute(*hinge)->IsMotorEnabled());
    EXPECT_FALSE(Revolute(*hinge)->IsLimitEnabled());
    // The values reach the joint even while the switches are off: a torque of 10000 and an upper
    // limit of 359 degrees, about 6.266 radians.
    EXPECT_FLOAT_EQ(Revolute(*hinge)->GetMaxMotorTorque(), 10000.0f);
    EXPECT_FLOAT_EQ(Revolute(*hinge)->GetUpperLimit(), 359.0f * 0.017453292f);
}

TEST_F(Physics2D_HingeJoint2D, BreakRuleForceFirstThenSignedTorque)
{
    Transform* node = MakeNode("rule");
    AddBody(*node);
    HingeJoint2D* hinge = AddHinge(*node);
    struct Case
    {
        float breakForce, breakTorque, force, torque;
        bool breaks;
    } cases[] = {
        {kJointInfinity, kJointInfinity, 1e9f, 1e9f, false},
        {kJointInfinity, 100.0f, 0.0f, -500.0f, false},
        {kJointInfinity, 100.0f, 0.0f, 500.0f, true},
        {10.0f, kJointInfinity, 11.0f, 0.0f, true},
        {10.0f, kJointInfinity, 9.0f, 1e9f, false},
        {10.0f, 100.0f, 6.0f, 0.0f, false},
        {10.0f, 100.0f, 0.0f, 101.0f, true},
    };
    for (const Case& c : cases)
    {
        hinge->SetBreakForce(c.breakForce);
        hinge->SetBreakTorque(c.breakTorque);
        // The factors 0.6 and 0.8 make a vector whose length is exactly the force. For 11 the
        // parts are 6.6 and 8.8, both under the threshold of 10, yet the joint breaks. For 9 they
        // are 5.4 and 7.2, which add up to 12.6, yet it holds. So the length decides, not a
        // component or a sum.
        EXPECT_EQ(hinge->ShouldBreak(Vector2f(c.force * 0.6f, c.force * 0.8f), c.torque), c.breaks)
            << c.breakForce << " " << c.breakTorque << " " << c.force << " " << c.torque;
    }
}

TEST_F(Physics2D_HingeJoint2D, InfiniteThresholdsAreNeverTested)
{
    Transform* node = MakeNode("free");
    AddBody(*node);
    AddHinge(*node);
    // The first hinge keeps its infinite defaults and is not listed although its joint is live.
    // One finite threshold, here the torque of 5, is enough to list the second.
    EXPECT_EQ(Joint2D::GetBreakableJointCount(), 0u);
    Transform* other = MakeNode("weak");
    AddBody(*other);
    AddHinge(*other, [](HingeJoint2D& h) { h.SetBreakTorque(5.0f); });
    EXPECT_EQ(Joint2D::GetBreakableJointCount(), 1u);
}

TEST_F(Physics2D_HingeJoint2D, AJointDeletedWithoutDeactivationLeavesTheWorldAndTheBreakableListAsItUnregisters)
{
    // Taken off its game object and deleted at once: the joint's own
    // clean-up (with its ID still valid) must undo what the world and the
    // breakable list hold, since its destructor may run on the batch-delete
    // thread.
    Transform* node = MakeNode("weak");
    AddBody(*node);
    HingeJoint2D* hinge = AddHinge(*node, [](HingeJoint2D& h) { h.SetBreakTorque(5.0f); });
    ASSERT_NE(hinge->GetJoint(), nullptr);
    ASSERT_EQ(Joint2D::GetBreakableJointCount(), 1u);
    // Taken before the deletion, as the check is on the difference: exactly this hinge's joint
    // must go.
    const int joints = world->GetJointCount();
    GameObject& go = node->GetGameObject();
    // The hinge is detached while its joint is live, so no deactivation has destroyed the joint by
    // the time DeleteObject runs.
    go.RemoveComponentAtIndex(static_cast<size_t>(go.GetComponentIndex(hinge)));
    DeleteObject(hinge);
    EXPECT_EQ(Joint2D::GetBreakableJointCount(), 0u);
    EXPECT_EQ(world->GetJointCount(), joints - 1);
}

TEST_F(Physics2D_HingeJoint2D, ABrokenJointHearsOfItBeforeTheStepsCollisionsAndIsGone)
{
    Transform* ground = MakeNode("ground");
    BoxCollider2D* groundBox = Make<BoxCollider2D>();
    groundBox->Reset();
    ground->GetGameObject().AddComponentInternal(groundBox);
    groundBox->SetSize(Vector2f(10.0f, 1.0f));
    groundBox->AwakeFromLoad(4);

    Transform* node = MakeNode("weight");
    // Close enough to the ground box for contact to begin in the very first step, the only one
    // this test takes.
    node->SetPosition(Vector3f(0.0f, 0.99f, 0.0f));
    AddBody(*node, [](Rigidbody2D& b) {
        b.SetUseAutoMass(false);
        b.SetMass(10.0f);
    });
    BoxCollider2D* box = Make<BoxCollider2D>();
    box->Reset();
    node->GetGameObject().AddComponentInternal(box);
    box->AwakeFromLoad(4);
    // Added to the same game object as the hinge, since the test expects both the break and the
    // collision message to be recorded there.
    node->GetGameObject().AddComponentInternal(Make<MessageRecorder>());
    // Pinned a little above: the pin pulls the weight up against gravity and
    // the ground, so the reaction is well beyond the threshold.
    HingeJoint2D* hinge = AddHinge(*node, [](HingeJoint2D& h) {
        // Automatic configuration would place the connected anchor under the body and leave
        // nothing to pull. Turned off, the anchor stays at y = 2 while the body starts at 0.99.
        h.SetAutoConfigureConnectedAnchor(false);
        h.SetConnectedAnchor(Vector2f(0.0f, 2.0f));
        h.SetBreakForce(1.0f);
        // The ground collider hangs on the ground body the hinge holds to.
        h.SetEnableCollision(true);
    });
    ASSERT_NE(hinge->GetJoint(), nullptr);
    // The hinge is destroyed during the step, so its ID is taken now and looked up afterwards.
    const InstanceID id = hinge->GetInstanceID();
    Step();
    // Two messages are required before entries 0 and 1 are read; a shorter list stops the test
    // here.
    ASSERT_GE(RecordedMessages().size(), 2u) << (RecordedMessages().empty() ? "" : RecordedMessages()[0].message);
    EXPECT_EQ(RecordedMessages()[0].message, "OnJointBreak2D");
    EXPECT_EQ(RecordedMessages()[0].object, hinge);
    EXPECT_EQ(RecordedMessages()[1].message, "OnCollisionEnter2D");
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(world->GetJointCount(), 0);
    EXPECT_EQ(Joint2D::GetBreakableJointCount(), 0u);
}

TEST_F(Physics2D_HingeJoint2D, ReferenceAngleSurvivesDisableAndIsRecomputedForANewConnectedBody)
{
    Transform* a = MakeNode("a");
    AddBody(*a);
    Transform* b = MakeNode("b");
    // A turn about z by 0.5 radians, as a quaternion holds the sine and cosine of half the angle,
    // 0.25. With body a unturned, the reference angle is 0.5 - 0.
    b->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f)));
    Rigidbody2D* bodyB = AddBody(*b);
    HingeJoint2D* hinge = AddHinge(*a, [bodyB](HingeJoint2D& h) { h.SetConnectedBody(bodyB->GetInstanceID()); });
    ASSERT_NE(Revolute(*hinge), nullptr);
    const float reference = Revolute(*hinge)->GetReferenceAngle();
    EXPECT_NEAR(reference, 0.5f, 1e-5f);
    // Turning the body under the live joint separates the two outcomes: a kept angle reads 0.5, a
    // freshly measured one 1.5.
    bodyB->GetBody()->SetTransform(bodyB->GetBody()->GetPosition(), 1.5f);
    hinge->SetEnabled(false);
    EXPECT_EQ(hinge->GetJoint(), nullptr);
    EXPECT_TRUE(hinge->HasSavedReferenceAngle());
    hinge->SetEnabled(true);
    // Compared exactly, because the float is saved and handed back with no arithmetic in between.
    EXPECT_EQ(Revolute(*hinge)->GetReferenceAngle(), reference);
    // Setting the same body again still counts as a change of connection: the saved 0.5 is dropped
    // and the angle is measured anew as 1.5 - 0.
    hinge->SetConnectedBody(bodyB->GetInstanceID());
    EXPECT_NEAR(Revolute(*hinge)->GetReferenceAngle(), 1.5f, 1e-5f);
}

TEST_F(Physics2D_HingeJoint2D, DestroyingTheBodyDropsTheJoint)
{
    Transform* node = MakeNode("holder");
    AddBody(*node);
    HingeJoint2D* hinge = AddHinge(*node);
    ASSERT_NE(hinge->GetJoint(), nullptr);
    Rigidbody2D* body = node->GetGameObject().QueryComponent<Rigidbody2D>();
    // Deactivating the game object takes body and hinge out together. The hinge must not keep a
    // pointer to a joint that has left the world.
    node->GetGameObject().SetActive(false);
    EXPECT_EQ(hinge->GetJoint(), nullptr);
    EXPECT_EQ(world->GetJointCount(), 0);
    (void)body;
}

// The joint's stored fields as files of the fourth and third layouts wrote
// them (the third named the collision flag "m_CollideConnected").
struct StoredHinge
{
    // Bears the real component's type name, so the tree built from this struct stands for a stored
    // HingeJoint2D.
    static const char* GetTypeString() { return "HingeJoint2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version picks the field names and the field count, so it must be set before the tree
        // and the bytes are made; both come from this one method and have to agree.
        transfer.SetVersion(version);
        transfer.Transfer(enableCollision, version >= 4 ? "m_EnableCollision" : "m_CollideConnected");
        transfer.Align();
        if (version >= 4)
        {
            transfer.Transfer(autoConfigure, "m_AutoConfigureConnectedAnchor");
            transfer.Align();
        }
        transfer.Transfer(breakTorque, "m_BreakTorque");
    }
    int version = 4;
    bool enableCollision = true;
    bool autoConfigure = true;
    float breakTorque = 7.0f;
};

TEST_F(Physics2D_HingeJoint2D, StoredLayouts)
{
    for (int version : {4, 3})
    {
        SCOPED_TRACE(version);
        StoredHinge stored;
        stored.version = version;
        TypeTree tree;
        serializetest::BuildTypeTree(stored, tree);
        HingeJoint2D* hinge = Make<HingeJoint2D>();
        hinge->Reset();
        // Reset has left automatic configuration on, and layout 3 holds no such field. The false
        // expected for it below therefore comes from reading the older version, not from a
        // default.
        ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(stored), *hinge));
        EXPECT_TRUE(hinge->GetEnableCollision());
        EXPECT_EQ(hinge->GetBreakTorque(), 7.0f);
        EXPECT_EQ(hinge->GetAutoConfigureConnectedAnchor(), version >= 4);
    }

    HingeJoint2D* hinge = Make<HingeJoint2D>();
    hinge->Reset();
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, hinge, static_cast<int32_t>(sizeof(HingeJoint2D)));
    hinge->Transfer_TypeTreeBuild(transfer);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    // The saved reference angle is absent from this list: it is runtime state and must not enter
    // the stored layout.
    const char* const names[] = {"m_GameObject", "m_Enabled", "m_EnableCollision", "m_ConnectedRigidBody",
                                 "m_BreakForce", "m_BreakTorque", "m_AutoConfigureConnectedAnchor", "m_Anchor",
                                 "m_ConnectedAnchor", "m_UseMotor", "m_Motor", "m_UseLimits", "m_AngleLimits"};
    // Equal lengths are asserted first, so the loop cannot read past the end of names.
    ASSERT_EQ(fields.size(), std::size(names));
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_STREQ(fields[i].Name(), names[i]) << i;
    // Indexes follow the list above: 2 is m_EnableCollision, 3 is m_ConnectedRigidBody and 7 is
    // m_Anchor. A field inserted earlier shifts them all.
    EXPECT_EQ(fields[2].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(fields[3].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(fields[7].GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 4);
}
}  // namespace
