// Hinge joints on the kit: the limit conversion and the clamps, a hinged
// door swinging within its limits, the kit joint kind the spring and motor
// choose, a self connection refused, a joint breaking with one
// "OnJointBreak", and the stored form with the older bounce fields.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using namespace physx;
using physicstest::PhysicsComponentTest;
using Quarn::HingeJoint;
using Quarn::JointLimits;

// Fixture for the hinge tests. Doors share one geometry so that their angle can be read straight
// from the body's position, and each carries a recorder whose messages the break test counts.
class Physics_Joint : public PhysicsComponentTest
{
protected:
    // A unit box body at (1, 0, 0) hinged to the world at the origin about Z:
    // gravity swings it down.
    HingeJoint* Door(Transform*& node, const char* name = "door")
    {
        // The node sits at x = 1 and the anchor below is -1 in its space, so the hinge lands on
        // the world origin (1 - 1 = 0). AngleOf depends on this.
        node = MakeNode(name, Vector3f(1.0f, 0.0f, 0.0f));
        // The body goes on before the hinge: a joint without a Rigidbody on its game object makes
        // no kit joint and logs an error.
        Add<Rigidbody>(*node);
        Add<BoxCollider>(*node, [](BoxCollider& b) { b.SetSize(Vector3f(1.8f, 0.2f, 0.2f)); });
        AddRecorder(*node, kInterestNone);
        return Add<HingeJoint>(*node, [](HingeJoint& h) {
            h.SetAnchor(Vector3f(-1.0f, 0.0f, 0.0f));
            h.SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
        });
    }

    // The door's angle about Z in degrees.
    static float AngleOf(const Transform& node)
    {
        // Holds only while the hinge is at the origin and the axis is Z. A new door at (1, 0, 0)
        // reads 0, one hanging straight down at (0, -1, 0) reads -90, and the result wraps at 180
        // degrees.
        const Vector3f p = node.GetPosition();
        return std::atan2(p.y, p.x) * 180.0f / 3.14159265f;
    }
};

constexpr float kRadians = 3.14159265f / 180.0f;

struct JointStoredVector3
{
    // The type string, not the C++ name, goes into the type tree, so this stand-alone struct is
    // stored as an ordinary vector.
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Carries the current type's string but two bounce fields in place of one. Their values differ
// (0.3 and 0.7) so that the test can tell which of them was taken.
struct OldLimits
{
    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(minBounce, "minBounce");
        transfer.Transfer(maxBounce, "maxBounce");
    }
    float min = -10.0f, max = 20.0f, minBounce = 0.3f, maxBounce = 0.7f;
};

// An older hinge record: the limits with a bounce for each end.
struct OldHinge
{
    static const char* GetTypeString() { return "HingeJoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Axis, "m_Axis");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        // The bool before this takes a single byte, so the stream is padded before the floats of
        // the limits.
        transfer.Align();
        transfer.Transfer(m_Limits, "m_Limits");
        transfer.Transfer(m_BreakForce, "m_BreakForce");
    }
    PPtr<GameObject> m_GameObject;
    JointStoredVector3 m_Axis{0.0f, 1.0f, 0.0f};
    bool m_UseLimits = true;
    OldLimits m_Limits;
    float m_BreakForce = 50.0f;
};
}  // namespace

TEST(Physics_JointLimits, KitAnglesContactDistancesAndClamps)
{
    // The kit's angles run the other way, so the limits are negated and change places: -30..60
    // becomes lower -60, upper 30. Angles stop at 177 degrees either way, which brings both ends
    // of the third case to -177. The contact distance is 0.2 when none is set, 1e-5 in the case
    // with bounciness, and a set one is converted to radians (30 degrees is about 0.524).
    struct Case
    {
        JointLimits limits;
        float lowerDegrees, upperDegrees, contact;
    } cases[] = {
        {{-30.0f, 60.0f, 0.0f, 0.2f, 0.0f}, -60.0f, 30.0f, 0.2f},
        {{0.0f, 90.0f, 0.5f, 0.2f, 0.0f}, -90.0f, 0.0f, 1e-5f},
        {{200.0f, 1e39f, 0.0f, 0.2f, 0.0f}, -177.0f, -177.0f, 0.2f},
        {{-90.0f, 90.0f, 0.0f, 0.2f, 30.0f}, -90.0f, 90.0f, 30.0f * kRadians},
    };
    for (const Case& c : cases)
    {
        // Clamping comes first, as the third case's 1e39f lies beyond the largest float.
        const JointLimits clamped = Quarn::ClampJointLimits(c.limits);
        float lower = 0.0f, upper = 0.0f;
        HingeJoint::KitLimitAngles(clamped, lower, upper);
        EXPECT_FLOAT_EQ(lower, c.lowerDegrees * kRadians) << c.limits.min;
        EXPECT_FLOAT_EQ(upper, c.upperDegrees * kRadians) << c.limits.min;
        EXPECT_FLOAT_EQ(HingeJoint::KitContactDistance(clamped), c.contact) << c.limits.min;
    }
    // Reversed ends are exchanged, not collapsed to one value, and the negative bounciness rises
    // to 0.
    const JointLimits swapped = Quarn::ClampJointLimits({30.0f, -30.0f, -1.0f, 0.2f, 0.0f});
    EXPECT_EQ(swapped.min, -30.0f);
    EXPECT_EQ(swapped.max, 30.0f);
    EXPECT_EQ(swapped.bounciness, 0.0f);
    EXPECT_EQ(Quarn::ClampJointLimits({0.0f, 1e39f, 0.0f, 0.2f, 0.0f}).max, 3.4028233e38f);
    EXPECT_EQ(Quarn::ClampJointSpring({1.0f, 1.0f, 400.0f}).targetPosition, 180.0f);
}

TEST_F(Physics_Joint, AHingedDoorSwingsWithinItsLimits)
{
    Transform* node = nullptr;
    HingeJoint* hinge = Door(node);
    ASSERT_NE(hinge->GetKitJoint(), nullptr);
    EXPECT_EQ(hinge->GetKitJoint()->getJointType(), PxJointConcreteType::eREVOLUTE);
    float breakForce = 0.0f, breakTorque = 0.0f;
    hinge->GetKitJoint()->getBreakForce(breakForce, breakTorque);
    EXPECT_EQ(breakForce, 3.4028235e38f) << "an infinite break force goes to the kit as the largest float";

    Step(20);
    // Copied before the second door exists, so the comparison at the end uses the angle after 20
    // steps whatever happens later.
    const float free = AngleOf(*node);
    EXPECT_LT(free, -10.0f) << "gravity swings the door down";
    EXPECT_NEAR(Magnitude(node->GetPosition()), 1.0f, 0.05f) << "about the hinge";

    // Limits -30..20: falling clockwise, the door stops at -30 degrees (the
    // kit's upper limit, 30 degrees with its angles running the other way).
    Transform* limitedNode = nullptr;
    HingeJoint* limited = Door(limitedNode, "limited");
    limited->SetLimits({-30.0f, 20.0f, 0.0f, 0.2f, 0.0f});
    limited->SetUseLimits(true);
    // Long enough for the door to fall and settle, since the checks allow only 3 degrees either
    // side of -30.
    Step(120);
    EXPECT_GT(AngleOf(*limitedNode), -33.0f) << "held at the limit";
    EXPECT_LT(AngleOf(*limitedNode), -27.0f);
    EXPECT_LT(free, -33.0f) << "while the door without limits swung further";
}

TEST_F(Physics_Joint, TheSpringAloneUsesTheSixAxisJointAndASelfConnectionIsRefused)
{
    Transform* node = nullptr;
    HingeJoint* hinge = Door(node);
    hinge->SetUseSpring(true);
    hinge->SetSpring({10.0f, 1.0f, 0.0f});
    EXPECT_TRUE(hinge->UsesSixAxisJoint());
    // The kit joint is fetched again after each switch: the two kinds are different kit classes,
    // so a pointer kept from before would not be the joint now in use.
    EXPECT_EQ(hinge->GetKitJoint()->getJointType(), PxJointConcreteType::eD6);
    hinge->SetUseMotor(true);
    EXPECT_FALSE(hinge->UsesSixAxisJoint()) << "spring and motor: the revolute joint";
    EXPECT_EQ(hinge->GetKitJoint()->getJointType(), PxJointConcreteType::eREVOLUTE);

    // Capture starts here, so the refused connection is entry 0 and the joint without a body adds
    // the second.
    LogCapture log;
    Rigidbody* own = node->GetGameObject().QueryComponent<Rigidbody>();
    hinge->SetConnectedBody(PPtr<Rigidbody>(own));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "It is illegal for a joint to connect a rigid body to itself.");
    // The refusal keeps the previous value, which for a door is no body, meaning the world.
    EXPECT_EQ(hinge->GetConnectedBody().GetInstanceID(), kInstanceIDNone);

    // No body on the game object: no kit joint, one error.
    Transform* bare = MakeNode("bare");
    HingeJoint* lonely = Add<HingeJoint>(*bare);
    // The total below must still be two, so repeated attempts to create the joint may report the
    // missing body only once.
    lonely->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(lonely->GetKitJoint(), nullptr);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(Physics_Joint, ABrokenJointSendsOnJointBreakOnceAndGoes)
{
    Transform* node = nullptr;
    HingeJoint* hinge = Door(node);
    // Taken before stepping because the break destroys the component. Afterwards the hinge pointer
    // must not be used, and only a lookup by ID can show that it is gone.
    const InstanceID id = hinge->GetInstanceID();
    // Holding the falling door takes more than this force, so the hinge gives way within the ten
    // steps.
    hinge->SetBreakForce(1.0f);
    Step(10);
    EXPECT_EQ(Object::IDToPointer(id), nullptr) << "destroyed by the step";
    int breaks = 0;
    // Goes through the whole record without stopping at the first match, so a second break message
    // would fail the count.
    for (const physicstest::RecordedMessage& m : physicstest::RecordedMessages())
    {
        if (m.message == "OnJointBreak")
        {
            ++breaks;
            EXPECT_GT(m.value, 1.0f);
        }
    }
    EXPECT_EQ(breaks, 1);
}

TEST_F(Physics_Joint, OlderLimitsTakeTheLargerBounce)
{
    OldHinge older;
    TypeTree tree;
    // The tree and the bytes come from the same old record, so the reader can match fields by name
    // and see that the bounce is stored in the older way.
    serializetest::BuildTypeTree(older, tree);
    HingeJoint* hinge = Make<HingeJoint>();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *hinge));
    EXPECT_FLOAT_EQ(hinge->GetLimits().bounciness, 0.7f);
    EXPECT_EQ(hinge->GetLimits().max, 20.0f);
    EXPECT_TRUE(hinge->GetUseLimits());
    EXPECT_EQ(hinge->GetBreakForce(), 50.0f);
    EXPECT_EQ(hinge->GetAxis(), Vector3f(0.0f, 1.0f, 0.0f));

    // The current form round-trips.
    HingeJoint* copy = Make<HingeJoint>();
    // No type tree is passed this time, so the 0.7 survives only if the first read put it into the
    // current bounciness field and that field is written.
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(serializetest::WriteObjectBytes(*hinge), *copy).failed);
    EXPECT_FLOAT_EQ(copy->GetLimits().bounciness, 0.7f);
    EXPECT_EQ(copy->GetBreakForce(), 50.0f);
}
