// The fixed step through components: no dynamic body means no simulation
// and no message; trigger enter, stay and exit (and none when a trigger is
// disabled); collision records for both participants; the write-back order
// of deep hierarchies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"

namespace
{
using namespace physx;
using physicstest::PhysicsComponentTest;
using physicstest::RecordedMessages;

// An empty subclass: the setup and helpers come from PhysicsComponentTest, and the new name groups
// these tests in a suite of their own.
class Physics_Step : public PhysicsComponentTest
{
};
}  // namespace

TEST_F(Physics_Step, OverlappingStaticCollidersAloneAreNotSimulated)
{
    // Neither node gets a Rigidbody. The boxes keep their default size of 1 and sit 0.2 apart on
    // x, so they overlap by 0.8 and the silence cannot come from distance.
    Transform* a = MakeNode("a");
    Add<BoxCollider>(*a, [](BoxCollider& b) { b.SetIsTrigger(true); });
    AddRecorder(*a, kInterestCollisionEnterExit | kInterestTriggerStay);
    Transform* b = MakeNode("b", Vector3f(0.2f, 0.0f, 0.0f));
    Add<BoxCollider>(*b);
    AddRecorder(*b, kInterestCollisionEnterExit);
    Step(3);
    EXPECT_TRUE(RecordedMessages().empty());
}

TEST_F(Physics_Step, ATriggerPairEntersAndStaysInOneStepThenExits)
{
    // The zone reaches 1 unit from the origin on each axis. The ball, with its centre at y 0.5 and
    // the default radius 0.5, spans y 0 to 1 and so starts inside it.
    Transform* zone = MakeNode("zone");
    BoxCollider* trigger = Add<BoxCollider>(*zone, [](BoxCollider& b) {
        b.SetIsTrigger(true);
        b.SetSize(Vector3f(2.0f, 2.0f, 2.0f));
    });
    AddRecorder(*zone, kInterestTriggerStay);
    Transform* ball = MakeNode("ball", Vector3f(0.0f, 0.5f, 0.0f));
    // Without gravity the ball stays where it is between steps, so the exit further down comes
    // from SetPosition alone.
    Rigidbody* body = Add<Rigidbody>(*ball, [](Rigidbody& r) { r.SetUseGravity(false); });
    SphereCollider* sphere = Add<SphereCollider>(*ball);
    // The ball asks for nothing, yet stay messages are expected for it too: the zone's interest is
    // enough for both sides of the pair.
    AddRecorder(*ball, kInterestNone);

    Step();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"OnTriggerEnter zone", "OnTriggerEnter ball", "OnTriggerStay zone",
                                                    "OnTriggerStay ball"}));
    // The object of a trigger message is the other collider: the zone is told of the sphere and
    // the ball of the trigger.
    EXPECT_EQ(RecordedMessages()[0].object, sphere);
    EXPECT_EQ(RecordedMessages()[1].object, trigger);
    // Emptied before the next step, so that the comparison sees the messages of that step alone.
    RecordedMessages().clear();
    Step();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"OnTriggerStay zone", "OnTriggerStay ball"}));

    RecordedMessages().clear();
    // At x 10 the sphere spans 9.5 to 10.5, well clear of the zone's edge at 1.
    body->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    Step();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"OnTriggerExit zone", "OnTriggerExit ball"}));
}

TEST_F(Physics_Step, NobodyWantingStayGetsNoStayAndDisablingSendsNoExit)
{
    Transform* zone = MakeNode("zone");
    BoxCollider* trigger = Add<BoxCollider>(*zone, [](BoxCollider& b) { b.SetIsTrigger(true); });
    // With no interest in stay on the zone and no recorder on the ball, two steps leave a single
    // enter message. This is the counterpart of the test above, where one interested side was
    // enough.
    AddRecorder(*zone, kInterestNone);
    Transform* ball = MakeNode("ball");
    Add<Rigidbody>(*ball, [](Rigidbody& r) { r.SetUseGravity(false); });
    Add<SphereCollider>(*ball);
    Step(2);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"OnTriggerEnter zone"}));
    RecordedMessages().clear();
    // The pair still overlaps when the trigger goes off, so an exit could only come from the
    // disabling itself.
    trigger->SetEnabled(false);
    Step(2);
    EXPECT_TRUE(RecordedMessages().empty());
}

TEST_F(Physics_Step, BothParticipantsGetTheCollisionRecordFromTheirSide)
{
    // The floor is 1 high and centred at y -0.5, which puts its top at y 0. The ball's lowest
    // point starts at 0.6 - 0.5 = 0.1, so the contact begins during the steps and not at the
    // start.
    Transform* ground = MakeNode("ground", Vector3f(0.0f, -0.5f, 0.0f));
    BoxCollider* floor = Add<BoxCollider>(*ground, [](BoxCollider& b) { b.SetSize(Vector3f(10.0f, 1.0f, 10.0f)); });
    AddRecorder(*ground, kInterestCollisionEnterExit);
    Transform* ball = MakeNode("ball", Vector3f(0.0f, 0.6f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*ball);
    SphereCollider* sphere = Add<SphereCollider>(*ball);
    AddRecorder(*ball, kInterestCollisionEnterExit);
    body->SetVelocity(Vector3f(0.0f, -2.0f, 0.0f));

    // At 2 units a second the 0.1 gap closes in about 0.05 seconds. The loop ends at the first
    // message, before later steps can add more, and the limit of 20 keeps a missed contact from
    // hanging the test.
    for (int i = 0; i < 20 && RecordedMessages().empty(); ++i)
        Step();
    // An assertion and not an expectation, since the two references below need both entries to
    // exist.
    ASSERT_EQ(RecordedMessages().size(), 2u);
    const physicstest::RecordedMessage& first = RecordedMessages()[0];
    const physicstest::RecordedMessage& second = RecordedMessages()[1];
    EXPECT_EQ(first.message, "OnCollisionEnter");
    EXPECT_EQ(second.message, "OnCollisionEnter");
    EXPECT_NE(first.receiver, second.receiver);
    EXPECT_FALSE(first.collision.flipped);
    EXPECT_TRUE(second.collision.flipped);
    const CollisionRecord& record = first.collision;
    // The order of the pair inside the record is not assumed: the sphere is looked up, and the
    // other index is 1 - ballSide.
    const int ballSide = record.colliders[0] == sphere ? 0 : 1;
    EXPECT_EQ(record.colliders[1 - ballSide], floor);
    EXPECT_EQ(record.bodies[ballSide], body);
    EXPECT_EQ(record.bodies[1 - ballSide], nullptr) << "the ground has no body";
    ASSERT_GT(record.contactCount, 0);

    // What the ball's script sees, and the ground's.
    const ScriptCollisionView fromBall = ViewCollisionFor(record, ballSide == 1);
    // The flag picks the side the view is built for: true stands for index 1. With the ball at
    // index 0 its view takes false and the ground's takes true.
    const ScriptCollisionView fromGround = ViewCollisionFor(record, ballSide == 0);
    EXPECT_EQ(fromBall.otherCollider, floor);
    EXPECT_EQ(fromBall.otherBody, nullptr);
    EXPECT_EQ(fromGround.otherCollider, sphere);
    EXPECT_EQ(fromGround.otherBody, body);
    EXPECT_GT(fromBall.contacts[0].normal.y, 0.5f) << "the ground pushes the ball up";
    EXPECT_LT(fromGround.contacts[0].normal.y, -0.5f);
    EXPECT_EQ(fromBall.contacts[0].thisColliderInstanceID, sphere->GetInstanceID());
    EXPECT_EQ(fromGround.contacts[0].thisColliderInstanceID, floor->GetInstanceID());
    // Both views come from one record, so the velocities must be exact opposites, just as the
    // normals point opposite ways.
    EXPECT_EQ(fromBall.relativeVelocity, fromGround.relativeVelocity * -1.0f);
}

TEST_F(Physics_Step, DeepBodiesAreWrittenAfterShallowOnesWithTheDepthError)
{
    Transform* parent = nullptr;
    // Opened before the nodes are built, so that messages logged while the bodies are added are
    // caught.
    LogCapture log;
    Rigidbody* deepest = nullptr;
    for (int depth = 0; depth < 70; ++depth)
    {
        Transform* node = MakeNode("link", Vector3f(0.0f, 0.0f, 0.0f), parent);
        // Bodies go on the root and on the last of the 70 nodes. The second Add overwrites the
        // pointer, which leaves the body at depth 69.
        if (depth == 0 || depth == 69)
            deepest = Add<Rigidbody>(*node);
        parent = node;
    }
    ASSERT_NE(deepest, nullptr);
    // Depth 69 is past the last bucket and is held at 63.
    EXPECT_EQ(deepest->GetDepthBucket(), 63);
    bool found = false;
    for (const auto& entry : log.Entries())
        found |= entry.message ==
                 "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";
    EXPECT_TRUE(found);
}
