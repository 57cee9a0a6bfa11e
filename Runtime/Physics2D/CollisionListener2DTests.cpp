#include <gtest/gtest.h>

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_world.h>
#include <algorithm>
#include <box2d/b2_fixture.h>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Runtime/Physics2D/Testing/Physics2DMessageRecorder.h"

using namespace physics2dtest;

namespace
{
class Physics2D_Contacts : public Physics2DTest
{
protected:
    bool WithColliderHandlers() const override { return true; }
    void RegisterMoreClasses() override { MessageRecorder::RegisterClass(); }
    void AddMoreHandlers() override { MessageRecorder::AddHandlers(); }

    void SetUp() override
    {
        Physics2DTest::SetUp();
        InstallCollisionListener2D();
        RecordedMessages().clear();
    }
    void TearDown() override
    {
        Physics2DTest::TearDown();
        UninstallCollisionListener2D();
        RecordedMessages().clear();
        MessageRecorder::OnMessage() = nullptr;
    }

    template<class T>
    T* AddCollider(Transform& transform, const Vector2f& offset = Vector2f(0.0f, 0.0f))
    {
        T* collider = Make<T>();
        collider->Reset();
        transform.GetGameObject().AddComponentInternal(collider);
        collider->SetOffset(offset);
        collider->AwakeFromLoad(4);
        return collider;
    }
    BoxCollider2D* AddBox(Transform& transform, const Vector2f& size)
    {
        BoxCollider2D* box = AddCollider<BoxCollider2D>(transform);
        box->SetSize(size);
        return box;
    }
    void Listen(Transform& transform) { transform.GetGameObject().AddComponentInternal(Make<MessageRecorder>()); }

    // A wide static ground at y = 0 and a dynamic unit box resting on it.
    void MakeRestingBox()
    {
        ground = MakeNode("ground");
        groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
        Listen(*ground);
        hero = MakeNode("hero");
        hero->SetPosition(Vector3f(0.0f, 0.99f, 0.0f));
        heroBody = AddBody(*hero);
        heroBox = AddBox(*hero, Vector2f(1.0f, 1.0f));
        Listen(*hero);
    }

    std::vector<std::string> Heard()
    {
        std::vector<std::string> names;
        for (const RecordedMessage& m : RecordedMessages())
            names.push_back(m.message + "@" + m.receiver);
        RecordedMessages().clear();
        return names;
    }

    Transform* ground = nullptr;
    Transform* hero = nullptr;
    Rigidbody2D* heroBody = nullptr;
    BoxCollider2D* groundBox = nullptr;
    BoxCollider2D* heroBox = nullptr;
};

typedef std::vector<std::string> MessageList;

TEST_F(Physics2D_Contacts, EnterThenStayPerStepThenExitAfterLeaving)
{
    MakeRestingBox();
    Step();
    // The ground's collider was made first: it is collider A of the pair.
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionEnter2D@ground", "OnCollisionEnter2D@hero"}));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground", "OnCollisionStay2D@hero"}));
    EXPECT_EQ(GetCollisionListener2D().GetPairCount(), 1u);
    // Lifted clear by the collider's own offset: the pair is kept through
    // the rebuild and ends at the next pass.
    heroBox->SetOffset(Vector2f(0.0f, 3.0f));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionExit2D@ground", "OnCollisionExit2D@hero"}));
    EXPECT_EQ(GetCollisionListener2D().GetPairCount(), 0u);
    EXPECT_EQ(GetCollisionListener2D().GetTouchingPairCount(), 0u);
    Step();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Physics2D_Contacts, TouchingAndLeavingWithinOneStepGivesEnterThenExit)
{
    MakeRestingBox();
    // The library's step alone: the contact begins; it then ends before any
    // pass has reported it.
    world->Step(0.02f, 8, 3);
    b2Contact* contact = world->GetContactList();
    ASSERT_NE(contact, nullptr);
    ASSERT_TRUE(contact->IsTouching());
    GetCollisionListener2D().EndContact(contact);
    ASSERT_NE(GetCollisionListener2D().FindPair(*groundBox, *heroBox), nullptr);
    EXPECT_EQ(GetCollisionListener2D().FindPair(*groundBox, *heroBox)->state, ContactPair2D::kEnteredAndExited);
    GetCollisionListener2D().ProcessContacts();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionEnter2D@ground", "OnCollisionEnter2D@hero", "OnCollisionExit2D@ground",
                                    "OnCollisionExit2D@hero"}));
    EXPECT_EQ(GetCollisionListener2D().GetPairCount(), 0u);
}

TEST_F(Physics2D_Contacts, AColliderOnAChildHearsItselfAndItsBodyThroughTheRigidBody)
{
    ground = MakeNode("ground");
    groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
    hero = MakeNode("hero");
    hero->SetPosition(Vector3f(0.0f, 0.99f, 0.0f));
    heroBody = AddBody(*hero);
    Listen(*hero);
    Transform* foot = MakeNode("foot", hero);
    heroBox = AddBox(*foot, Vector2f(1.0f, 1.0f));
    Listen(*foot);
    Step();
    std::vector<std::string> heard = Heard();
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (MessageList{"OnCollisionEnter2D@foot", "OnCollisionEnter2D@hero"}));
}

TEST_F(Physics2D_Contacts, OneRecordForAColliderPairTouchingThroughTwoPieces)
{
    ground = MakeNode("ground");
    PolygonCollider2D* polygon = Make<PolygonCollider2D>();
    polygon->Reset();
    ground->GetGameObject().AddComponentInternal(polygon);
    // A shallow dip in the top edge: two convex pieces meeting under the box.
    Polygon2D::TPaths paths(kMemTempAlloc);
    Polygon2D::TPath outline(kMemTempAlloc);
    for (Vector2f p : {Vector2f(-3.0f, -1.0f), Vector2f(3.0f, -1.0f), Vector2f(3.0f, 0.0f), Vector2f(0.0f, -0.2f),
                       Vector2f(-3.0f, 0.0f)})
        outline.push_back(p);
    paths.push_back(outline);
    polygon->SetPaths(paths);
    polygon->AwakeFromLoad(4);
    ASSERT_GE(polygon->GetFixtures().size(), 2u);
    Listen(*ground);
    hero = MakeNode("hero");
    hero->SetPosition(Vector3f(0.0f, 0.33f, 0.0f));
    heroBody = AddBody(*hero);
    heroBox = AddBox(*hero, Vector2f(1.0f, 1.0f));
    Listen(*hero);

    Step();
    const ContactPair2D* pair = GetCollisionListener2D().FindPair(*polygon, *heroBox);
    ASSERT_NE(pair, nullptr);
    EXPECT_GE(pair->fixtureContacts, 2);
    EXPECT_EQ(GetCollisionListener2D().GetTouchingPairCount(), 1u) << "one index entry however many pieces touch";
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionEnter2D@ground", "OnCollisionEnter2D@hero"}));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground", "OnCollisionStay2D@hero"}));
}

TEST_F(Physics2D_Contacts, SleepingPairHasNoStay)
{
    MakeRestingBox();
    for (int i = 0; i < 100 && !heroBody->IsBodySleeping(); ++i)
        Step();
    ASSERT_TRUE(heroBody->IsBodySleeping());
    RecordedMessages().clear();
    Step();
    EXPECT_TRUE(Heard().empty());
    heroBody->SetAwake(false);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground", "OnCollisionStay2D@hero"}));
}

TEST_F(Physics2D_Contacts, DisablingOrDeactivatingATouchingColliderSendsNoExit)
{
    MakeRestingBox();
    Step();
    Heard();
    heroBox->SetEnabled(false);
    Step();
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(GetCollisionListener2D().GetPairCount(), 0u);

    heroBox->SetEnabled(true);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionEnter2D@ground", "OnCollisionEnter2D@hero"}));
    ground->GetGameObject().SetActive(false);
    Step();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Physics2D_Contacts, OffsetChangeWhileTouchingKeepsThePair)
{
    MakeRestingBox();
    Step();
    Heard();
    heroBox->SetOffset(Vector2f(0.05f, 0.0f));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground", "OnCollisionStay2D@hero"}));
}

TEST_F(Physics2D_Contacts, TriggersReceiveTheOtherCollider)
{
    MakeRestingBox();
    heroBox->SetIsTrigger(true);
    Step();
    ASSERT_EQ(RecordedMessages().size(), 2u);
    EXPECT_EQ(RecordedMessages()[0].message, "OnTriggerEnter2D");
    EXPECT_EQ(RecordedMessages()[0].receiver, "ground");
    EXPECT_EQ(RecordedMessages()[0].object, heroBox);
    EXPECT_EQ(RecordedMessages()[1].receiver, "hero");
    EXPECT_EQ(RecordedMessages()[1].object, groundBox);
}

TEST_F(Physics2D_Contacts, CollisionViewsFromBothSides)
{
    MakeRestingBox();
    Step();
    ASSERT_EQ(RecordedMessages().size(), 2u);
    const Collision2DView& fromGround = RecordedMessages()[0].collision;
    const Collision2DView& fromHero = RecordedMessages()[1].collision;
    // The ground (A's side) sees the hero as the other party; the normal
    // points from the other party towards the receiver.
    EXPECT_EQ(fromGround.otherCollider, heroBox);
    EXPECT_EQ(fromGround.otherRigidbody, heroBody);
    EXPECT_EQ(fromGround.receivingCollider, groundBox);
    EXPECT_EQ(fromHero.otherCollider, groundBox);
    EXPECT_EQ(fromHero.otherRigidbody, nullptr);
    EXPECT_GE(fromGround.pointCount, 1);
    EXPECT_NEAR(fromHero.normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(fromGround.normal.y, -fromHero.normal.y);
    EXPECT_EQ(fromGround.relativeVelocity.y, -fromHero.relativeVelocity.y);
    EXPECT_TRUE(fromHero.enabled);
}

TEST_F(Physics2D_Contacts, ChangeStopsCallbacksEndsAReportWhoseColliderChanged)
{
    struct Case
    {
        bool stops;
        size_t expected;
    } cases[] = {{true, 1u}, {false, 2u}};
    for (const Case& c : cases)
    {
        RecordedMessages().clear();
        settings->SetChangeStopsCallbacks(c.stops);
        MakeRestingBox();
        BoxCollider2D* other = heroBox;
        MessageRecorder::OnMessage() = [other](const RecordedMessage& m) {
            if (m.receiver == "ground")
                other->SetEnabled(false);
        };
        Step();
        MessageRecorder::OnMessage() = nullptr;
        EXPECT_EQ(RecordedMessages().size(), c.expected) << c.stops;
        ground->GetGameObject().SetActive(false);
        hero->GetGameObject().SetActive(false);
    }
}

TEST_F(Physics2D_Contacts, ImmediateDestructionIsRefusedDuringThePass)
{
    MakeRestingBox();
    BoxCollider2D* target = heroBox;
    MessageRecorder::OnMessage() = [target](const RecordedMessage& m) {
        if (m.receiver == "hero")
            DestroyObjectWithChecks(target);
    };
    SetImmediateDestroyBlocked(false);
    LogCapture log;
    Step();
    MessageRecorder::OnMessage() = nullptr;
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Destroying components immediately is not permitted during physics trigger/contact, "
                                 "animation event callbacks or OnValidate. You must use Destroy instead.");
    EXPECT_NE(Object::IDToPointer(target->GetInstanceID()), nullptr);
    EXPECT_FALSE(IsImmediateDestroyBlocked());
}

// The listener keeps from pass to pass which receivers hear which message;
// a message still reaches exactly the game objects the dispatch would find
// at the moment of sending: receivers added and removed, support switched
// off and on again between steps.
TEST_F(Physics2D_Contacts, ReceiversChangedBetweenStepsAreHeardExactly)
{
    ground = MakeNode("ground");
    groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
    hero = MakeNode("hero");
    hero->SetPosition(Vector3f(0.0f, 0.99f, 0.0f));
    heroBody = AddBody(*hero);
    heroBox = AddBox(*hero, Vector2f(1.0f, 1.0f));
    MessageRecorder* heroEar = Make<MessageRecorder>();
    hero->GetGameObject().AddComponentInternal(heroEar);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionEnter2D@hero"}));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@hero"}));

    // The ground heard nothing so far.
    Listen(*ground);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground", "OnCollisionStay2D@hero"}));

    MessageHandler& handler = GetMessageHandler();
    handler.SetMessageSupported(kMessageRecorderClassID, kOnCollisionStay2D.messageID, false);
    Step();
    EXPECT_TRUE(Heard().empty());
    // Another message's support changes nothing for the stays.
    handler.SetMessageSupported(kMessageRecorderClassID, kOnCollisionEnter2D.messageID, false);
    Step();
    EXPECT_TRUE(Heard().empty());
    handler.SetMessageSupported(kMessageRecorderClassID, kOnCollisionStay2D.messageID, true);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground", "OnCollisionStay2D@hero"}));
    handler.SetMessageSupported(kMessageRecorderClassID, kOnCollisionEnter2D.messageID, true);

    DestroyObjectWithChecks(heroEar);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground"}));
}

// Inside a pass too: what a receiver changes is seen by the next send, of
// the same report or a later one.
TEST_F(Physics2D_Contacts, ReceiversChangedInsideThePassAreHeardFromTheNextSend)
{
    ground = MakeNode("ground");
    groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
    Listen(*ground);
    hero = MakeNode("hero");
    hero->SetPosition(Vector3f(0.0f, 0.99f, 0.0f));
    heroBody = AddBody(*hero);
    heroBox = AddBox(*hero, Vector2f(1.0f, 1.0f));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionEnter2D@ground"}));

    // The ground's message adds a receiver to the hero, whose send follows
    // in the same report.
    MessageRecorder* added = nullptr;
    Transform* heroNode = hero;
    MessageRecorder::OnMessage() = [&added, heroNode](const RecordedMessage& m) {
        if (m.receiver == "ground" && added == nullptr)
        {
            added = static_cast<MessageRecorder*>(ClassRegistry::CreateObject(
                kMessageRecorderClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
            heroNode->GetGameObject().AddComponentInternal(added);
        }
    };
    Step();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground", "OnCollisionStay2D@hero"}));

    // The ground's message switches the stays off.
    MessageRecorder::OnMessage() = [](const RecordedMessage& m) {
        if (m.receiver == "ground")
            GetMessageHandler().SetMessageSupported(kMessageRecorderClassID, kOnCollisionStay2D.messageID, false);
    };
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground"}));
    GetMessageHandler().SetMessageSupported(kMessageRecorderClassID, kOnCollisionStay2D.messageID, true);

    // A receiver destroyed inside the pass is refused and hears the rest of
    // it; destroyed after the pass it hears no more.
    MessageRecorder::OnMessage() = [&added](const RecordedMessage& m) {
        if (m.receiver == "ground")
            DestroyObjectWithChecks(added);
    };
    SetImmediateDestroyBlocked(false);
    {
        LogCapture log;
        Step();
        EXPECT_EQ(log.Messages().size(), 1u);
    }
    MessageRecorder::OnMessage() = nullptr;
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground", "OnCollisionStay2D@hero"}));
    DestroyObjectWithChecks(added);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@ground"}));
}

// Pairs none of whose receivers hear their stay are left out of the walk
// while nothing changes; a message that gives one a receiver, or changes
// one, inside the pass finds it as it was when the pass began: awake pairs
// are heard from then on, in the same pass, after the pairs heard from its
// start; a pair asleep at the start, or removed by then, is not.
TEST_F(Physics2D_Contacts, UnheardPairsGivenAReceiverInsideThePassAreHeardAsTheyWereAtItsStart)
{
    Transform* floor = MakeNode("floor");
    AddBox(*floor, Vector2f(40.0f, 1.0f));
    std::vector<Transform*> nodes;
    std::vector<Rigidbody2D*> bodies;
    std::vector<BoxCollider2D*> boxes;
    for (const char* name : {"loud", "quiet", "sleeper", "waker", "gone"})
    {
        Transform* node = MakeNode(name);
        node->SetPosition(Vector3f(-12.0f + 6.0f * static_cast<float>(nodes.size()), 0.99f, 0.0f));
        bodies.push_back(AddBody(*node));
        bodies.back()->SetSleepingMode(Rigidbody2D::kNeverSleep);
        boxes.push_back(AddBox(*node, Vector2f(1.0f, 1.0f)));
        nodes.push_back(node);
    }
    Listen(*nodes[0]);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionEnter2D@loud"}));
    for (int i = 0; i < 3; ++i)
    {
        Step();
        EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@loud"})) << i;
    }

    // Between steps: the sleeper sleeps through the next step, the waker
    // is awake at its start.
    bodies[2]->SetSleepingMode(Rigidbody2D::kStartAwake);
    bodies[2]->SetAwake(true);
    ASSERT_TRUE(bodies[2]->IsBodySleeping());

    // Inside the loud box's stay: the quiet box falls asleep, the sleeper
    // and the waker swap, the last box's collider is switched off, and
    // every one of them is given a receiver.
    bool done = false;
    MessageRecorder::OnMessage() = [&](const RecordedMessage& m) {
        if (m.receiver != "loud" || done)
            return;
        done = true;
        bodies[1]->SetAwake(true);
        bodies[2]->SetAwake(false);
        bodies[3]->SetAwake(true);
        boxes[4]->SetEnabled(false);
        for (size_t i = 1; i < nodes.size(); ++i)
            Listen(*nodes[i]);
    };
    Step();
    MessageRecorder::OnMessage() = nullptr;
    ASSERT_TRUE(done);
    const std::vector<RecordedMessage> heard = RecordedMessages();
    MessageList names = Heard();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "OnCollisionStay2D@loud");
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (MessageList{"OnCollisionStay2D@loud", "OnCollisionStay2D@quiet", "OnCollisionStay2D@waker"}));
    for (size_t i = 1; i < heard.size(); ++i)
    {
        EXPECT_EQ(heard[i].collision.pointCount, 2);
        EXPECT_NEAR(heard[i].collision.normal.y, 1.0f, 1e-4f);
    }

    // Heard from their own receivers from now on, the sleeper again once
    // awake; the switched-off box has no pair.
    bodies[1]->SetAwake(false);
    bodies[3]->SetAwake(false);
    Step();
    EXPECT_EQ(Heard().size(), 4u);
}

// A receiver that removes its pair's record inside the pass: the report
// goes on from its own copy of the record as it was.
TEST_F(Physics2D_Contacts, AReportOutlivesItsRecordRemovedInsideThePass)
{
    settings->SetChangeStopsCallbacks(false);
    MakeRestingBox();
    heroBox->SetIsTrigger(true);
    Step();
    Heard();
    Transform* heroNode = hero;
    MessageRecorder::OnMessage() = [heroNode](const RecordedMessage& m) {
        if (m.receiver == "ground")
            heroNode->GetGameObject().SetActive(false);
    };
    Step();
    MessageRecorder::OnMessage() = nullptr;
    ASSERT_EQ(RecordedMessages().size(), 2u);
    EXPECT_EQ(RecordedMessages()[0].message, "OnTriggerStay2D");
    EXPECT_EQ(RecordedMessages()[0].object, heroBox);
    EXPECT_EQ(RecordedMessages()[1].message, "OnTriggerStay2D");
    EXPECT_EQ(RecordedMessages()[1].receiver, "hero");
    EXPECT_EQ(RecordedMessages()[1].object, groundBox);
    EXPECT_EQ(GetCollisionListener2D().GetPairCount(), 0u);
}

// Records erased from the middle of the pass's order (exits inside the
// pass, a body switched off between steps) leave every other record in the
// order once: each pair still touching is heard exactly once per step.
TEST_F(Physics2D_Contacts, PairsErasedAnywhereInTheOrderLeaveEveryOtherPairHeardOncePerStep)
{
    Transform* floor = MakeNode("floor");
    AddBox(*floor, Vector2f(40.0f, 1.0f));
    const int boxes = 12;
    std::vector<Transform*> nodes;
    std::vector<BoxCollider2D*> colliders;
    for (int i = 0; i < boxes; ++i)
    {
        Transform* node = MakeNode(("box" + std::to_string(i)).c_str());
        node->SetPosition(Vector3f(-16.5f + 3.0f * static_cast<float>(i), 0.99f, 0.0f));
        AddBody(*node);
        colliders.push_back(AddBox(*node, Vector2f(1.0f, 1.0f)));
        Listen(*node);
        nodes.push_back(node);
    }
    Step();
    Heard();
    Step();
    ASSERT_EQ(Heard().size(), static_cast<size_t>(boxes));
    ASSERT_EQ(GetCollisionListener2D().GetPairCount(), static_cast<size_t>(boxes));

    auto count = [](const MessageList& heard, const std::string& entry) {
        return std::count(heard.begin(), heard.end(), entry);
    };
    const std::vector<int> lifted = {0, 3, 6, 11};
    for (int i : lifted)
        colliders[static_cast<size_t>(i)]->SetOffset(Vector2f(0.0f, 3.0f));
    nodes[4]->GetGameObject().SetActive(false);
    Step();
    MessageList heard = Heard();
    for (int i = 0; i < boxes; ++i)
    {
        const std::string name = "box" + std::to_string(i);
        const bool gone = std::find(lifted.begin(), lifted.end(), i) != lifted.end();
        EXPECT_EQ(count(heard, "OnCollisionExit2D@" + name), gone ? 1 : 0) << name;
        EXPECT_EQ(count(heard, "OnCollisionStay2D@" + name), gone || i == 4 ? 0 : 1) << name;
    }
    const size_t left = static_cast<size_t>(boxes) - lifted.size() - 1;
    EXPECT_EQ(GetCollisionListener2D().GetPairCount(), left);
    Step();
    heard = Heard();
    EXPECT_EQ(heard.size(), left);
    for (int i = 0; i < boxes; ++i)
    {
        const std::string name = "box" + std::to_string(i);
        const bool gone = i == 4 || std::find(lifted.begin(), lifted.end(), i) != lifted.end();
        EXPECT_EQ(count(heard, "OnCollisionStay2D@" + name), gone ? 0 : 1) << name;
    }
}

// A collider moved under another rigid body keeps its pair (rebuilt,
// continuing) and is heard through the new body, though no component list
// changed.
TEST_F(Physics2D_Contacts, AColliderMovedUnderAnotherBodyIsHeardThroughTheNewBody)
{
    ground = MakeNode("ground");
    groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
    Transform* quiet = MakeNode("quiet");
    quiet->SetPosition(Vector3f(0.0f, 0.99f, 0.0f));
    AddBody(*quiet);
    Transform* loud = MakeNode("loud");
    loud->SetPosition(Vector3f(0.0f, 0.99f, 0.0f));
    AddBody(*loud);
    Listen(*loud);
    Transform* foot = MakeNode("foot", quiet);
    heroBox = AddBox(*foot, Vector2f(1.0f, 1.0f));
    Step();
    Step();
    EXPECT_TRUE(Heard().empty());

    foot->SetParent(loud);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnCollisionStay2D@loud"}));
    ASSERT_NE(GetCollisionListener2D().FindPair(*groundBox, *heroBox), nullptr);
    EXPECT_EQ(GetCollisionListener2D().FindPair(*groundBox, *heroBox)->rigidbodyB,
              loud->GetGameObject().QueryComponent<Rigidbody2D>());
}

TEST_F(Physics2D_Contacts, KinematicSensorsMeetStaticColliders)
{
    // The library makes no contact between two bodies that are not dynamic;
    // the listener's own pass finds the sensor's overlaps. The zone's collider
    // is younger: its lower instance ID makes it collider A.
    ground = MakeNode("ground");
    groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
    Listen(*ground);
    Transform* zone = MakeNode("zone");
    zone->SetPosition(Vector3f(0.0f, 0.5f, 0.0f));
    AddBody(*zone, [](Rigidbody2D& b) { b.SetIsKinematic(true); });
    BoxCollider2D* zoneBox = AddBox(*zone, Vector2f(1.0f, 1.0f));
    zoneBox->SetIsTrigger(true);
    Listen(*zone);
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnTriggerEnter2D@zone", "OnTriggerEnter2D@ground"}));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnTriggerStay2D@zone", "OnTriggerStay2D@ground"}));
    zoneBox->SetOffset(Vector2f(0.0f, 5.0f));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnTriggerExit2D@zone", "OnTriggerExit2D@ground"}));
    Step();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Physics2D_Contacts, StaticSensorsMeetOnlyOtherBodiesTheyReach)
{
    // Static colliders without a body share the static body: a trigger among
    // them never meets them. A kinematic box far from it is skipped by the
    // pass, and met once it moves in (by its offset), also by a trigger past
    // the others. The crate's collider is the youngest: collider A.
    ground = MakeNode("ground");
    groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
    Transform* pad = MakeNode("pad");
    pad->SetPosition(Vector3f(2.0f, 1.0f, 0.0f));
    AddBox(*pad, Vector2f(1.0f, 1.0f))->SetIsTrigger(true);
    Listen(*pad);
    Transform* far = MakeNode("far");
    far->SetPosition(Vector3f(400.0f, 0.0f, 0.0f));
    AddBox(*far, Vector2f(1.0f, 1.0f))->SetIsTrigger(true);
    Listen(*far);
    Transform* crate = MakeNode("crate");
    crate->SetPosition(Vector3f(-200.0f, 1.0f, 0.0f));
    AddBody(*crate, [](Rigidbody2D& b) { b.SetIsKinematic(true); });
    BoxCollider2D* crateBox = AddBox(*crate, Vector2f(1.0f, 1.0f));
    Listen(*crate);
    Step();
    Step();
    EXPECT_TRUE(Heard().empty());
    crateBox->SetOffset(Vector2f(202.5f, 0.0f));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnTriggerEnter2D@crate", "OnTriggerEnter2D@pad"}));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnTriggerStay2D@crate", "OnTriggerStay2D@pad"}));
    crateBox->SetOffset(Vector2f(600.4f, -1.0f));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnTriggerExit2D@crate", "OnTriggerExit2D@pad", "OnTriggerEnter2D@crate",
                                    "OnTriggerEnter2D@far"}));
    crateBox->SetOffset(Vector2f(0.0f, 0.0f));
    Step();
    EXPECT_EQ(Heard(), (MessageList{"OnTriggerExit2D@crate", "OnTriggerExit2D@far"}));
}

// Stands in front of the engine's listener and works out, at pre-solve time,
// each collider pair's geometry in its record's sense from the library's
// contact and bodies as they are at that moment.
struct PreSolveWitness : public b2ContactListener
{
    struct Geometry
    {
        Collider2D* colliderA;
        Collider2D* colliderB;
        b2Vec2 normal;
        b2Vec2 points[2];
        int32_t pointCount;
        b2Vec2 relativeVelocity;
    };

    void BeginContact(b2Contact* contact) override { GetCollisionListener2D().BeginContact(contact); }
    void EndContact(b2Contact* contact) override { GetCollisionListener2D().EndContact(contact); }
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override
    {
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        Collider2D* a = reinterpret_cast<Collider2D*>(contact->GetFixtureA()->GetUserData().pointer);
        Collider2D* b = reinterpret_cast<Collider2D*>(contact->GetFixtureB()->GetUserData().pointer);
        const b2Body* bodyA = contact->GetFixtureA()->GetBody();
        const b2Body* bodyB = contact->GetFixtureB()->GetBody();
        const ContactPair2D* record = GetCollisionListener2D().FindPair(*a, *b);
        if (record == nullptr)
        {
            GetCollisionListener2D().PreSolve(contact, oldManifold);
            return;
        }
        const bool swapped = record->colliderA != a;
        if (swapped)
        {
            std::swap(a, b);
            std::swap(bodyA, bodyB);
        }
        const float sign = swapped ? -1.0f : 1.0f;
        const b2Vec2 p = manifold.points[0];
        auto velocityAt = [&p](const b2Body* body) {
            const b2Vec2 r = p - body->GetWorldCenter();
            const b2Vec2 v = body->GetLinearVelocity();
            const float omega = body->GetAngularVelocity();
            return b2Vec2(v.x - omega * r.y, v.y + omega * r.x);
        };
        Geometry geometry{a, b, b2Vec2(sign * manifold.normal.x, sign * manifold.normal.y),
                          {manifold.points[0], manifold.points[1]}, contact->GetManifold()->pointCount,
                          velocityAt(bodyB) - velocityAt(bodyA)};
        last.erase(std::remove_if(last.begin(), last.end(),
                                  [&](const Geometry& g) { return g.colliderA == a && g.colliderB == b; }),
                   last.end());
        last.push_back(geometry);
        GetCollisionListener2D().PreSolve(contact, oldManifold);
    }

    std::vector<Geometry> last;
};

// A receiver's view of a contact is the witnessed geometry, bit for bit, seen
// from its side (side A's receiver sees the record negated).
void ExpectViewOfGeometry(const Collision2DView& view, const PreSolveWitness::Geometry& seen)
{
    const float sign = view.receivingCollider == seen.colliderA ? -1.0f : 1.0f;
    EXPECT_EQ(view.pointCount, seen.pointCount);
    EXPECT_EQ(view.normal.x, sign * seen.normal.x);
    EXPECT_EQ(view.normal.y, sign * seen.normal.y);
    EXPECT_EQ(view.relativeVelocity.x, sign * seen.relativeVelocity.x);
    EXPECT_EQ(view.relativeVelocity.y, sign * seen.relativeVelocity.y);
    for (int i = 0; i < seen.pointCount; ++i)
    {
        EXPECT_EQ(view.points[i].x, seen.points[i].x);
        EXPECT_EQ(view.points[i].y, seen.points[i].y);
    }
}

// Collision records carry the contact's normal, points and relative velocity
// as the library showed them just before solving, bit for bit, whatever the
// library's fixture order, on every step of a spinning box's bounce.
TEST_F(Physics2D_Contacts, CollisionGeometryIsThePreSolveContactsBitForBit)
{
    for (int scene = 0; scene < 4; ++scene)
    {
        // A box ground or a ground of two polygon pieces, made before or
        // after the box that lands on it.
        const bool groundFirst = scene % 2 == 0;
        const bool pieces = scene >= 2;
        SCOPED_TRACE(scene);
        Transform* made[2] = {nullptr, nullptr};
        Polygon2D::TPaths paths(kMemTempAlloc);
        for (int i = 0; i < 2; ++i)
        {
            if ((i == 0) == groundFirst)
            {
                ground = made[i] = MakeNode("ground");
                if (pieces)
                {
                    PolygonCollider2D* polygon = AddCollider<PolygonCollider2D>(*ground);
                    Polygon2D::TPath outline(kMemTempAlloc);
                    for (Vector2f p : {Vector2f(-3.0f, -1.0f), Vector2f(3.0f, -1.0f), Vector2f(3.0f, 0.5f),
                                       Vector2f(0.3f, 0.3f), Vector2f(-3.0f, 0.5f)})
                        outline.push_back(p);
                    paths.push_back(outline);
                    polygon->SetPaths(paths);
                    polygon->AwakeFromLoad(4);
                    ASSERT_GE(polygon->GetFixtures().size(), 2u);
                }
                else
                {
                    groundBox = AddBox(*ground, Vector2f(10.0f, 1.0f));
                }
                Listen(*ground);
            }
            else
            {
                hero = made[i] = MakeNode("hero");
                hero->SetPosition(Vector3f(0.3f, 1.05f, 0.0f));
                hero->SetRotation(Quaternionf(0.0f, 0.0f, 0.2f, 0.9797959f));
                heroBody = AddBody(*hero);
                heroBox = AddBox(*hero, Vector2f(1.0f, 1.0f));
                Listen(*hero);
            }
        }
        // A spinning crate under the box: a pair of two moving bodies.
        Transform* crate = MakeNode("crate");
        crate->SetPosition(Vector3f(0.3f, 2.3f, 0.0f));
        Rigidbody2D* crateBody = AddBody(*crate);
        AddBox(*crate, Vector2f(1.0f, 1.0f));
        Listen(*crate);
        crateBody->GetBody()->SetAngularVelocity(-3.0f);
        heroBody->GetBody()->SetLinearVelocity(b2Vec2(2.0f, -3.0f));
        heroBody->GetBody()->SetAngularVelocity(4.0f);
        PreSolveWitness witness;
        world->SetContactListener(&witness);
        RecordedMessages().clear();

        int checked = 0;
        for (int step = 0; step < 8; ++step)
        {
            Step();
            for (const RecordedMessage& m : RecordedMessages())
            {
                const Collision2DView& view = m.collision;
                ASSERT_NE(view.receivingCollider, nullptr);
                const PreSolveWitness::Geometry* seen = nullptr;
                for (const PreSolveWitness::Geometry& g : witness.last)
                    if ((g.colliderA == view.receivingCollider && g.colliderB == view.otherCollider) ||
                        (g.colliderB == view.receivingCollider && g.colliderA == view.otherCollider))
                        seen = &g;
                ASSERT_NE(seen, nullptr) << m.message << "@" << m.receiver;
                ExpectViewOfGeometry(view, *seen);
                ++checked;
            }
            RecordedMessages().clear();
        }
        EXPECT_GE(checked, 4);
        world->SetContactListener(&GetCollisionListener2D());
        for (Transform* node : {made[0], made[1], crate})
            DestroyObjectWithChecks(&node->GetGameObject());
        Step();
        RecordedMessages().clear();
    }
}

// A pair that stops being pre-solved (its body sleeps) keeps the geometry of
// its last pre-solve, bit for bit, for the exit that comes steps later, while
// another pair's pre-solves go on every step.
TEST_F(Physics2D_Contacts, AQuietPairKeepsItsLastPreSolveGeometryForALaterExit)
{
    MakeRestingBox();
    heroBody->GetBody()->SetLinearVelocity(b2Vec2(0.5f, -1.0f));
    heroBody->GetBody()->SetAngularVelocity(1.5f);
    // Kept awake on the same ground, far from the hero.
    Transform* other = MakeNode("other");
    other->SetPosition(Vector3f(4.0f, 0.99f, 0.0f));
    Rigidbody2D* otherBody = AddBody(*other);
    AddBox(*other, Vector2f(1.0f, 1.0f));
    Listen(*other);
    otherBody->GetBody()->SetSleepingAllowed(false);
    PreSolveWitness witness;
    world->SetContactListener(&witness);

    Step();
    Step();
    RecordedMessages().clear();
    const PreSolveWitness::Geometry* seen = nullptr;
    for (const PreSolveWitness::Geometry& g : witness.last)
        if ((g.colliderA == groundBox && g.colliderB == heroBox) || (g.colliderA == heroBox && g.colliderB == groundBox))
            seen = &g;
    ASSERT_NE(seen, nullptr);
    const PreSolveWitness::Geometry last = *seen;

    // Asleep, the hero's contact is not pre-solved; the other one's is.
    heroBody->GetBody()->SetAwake(false);
    for (int step = 0; step < 4; ++step)
        Step();
    RecordedMessages().clear();
    heroBody->GetBody()->SetTransform(b2Vec2(0.0f, 30.0f), 0.0f);
    heroBody->GetBody()->SetAwake(true);
    Step();

    int exits = 0;
    for (const RecordedMessage& m : RecordedMessages())
    {
        if (m.message != "OnCollisionExit2D" || (m.receiver != "hero" && m.receiver != "ground"))
            continue;
        ++exits;
        ExpectViewOfGeometry(m.collision, last);
    }
    EXPECT_EQ(exits, 2);
    world->SetContactListener(&GetCollisionListener2D());
}

// A fixture pair listing the colliders the other way round (pieces of one
// collider can) gives the record's own sense: normal and relative velocity
// turned, the same points.
TEST_F(Physics2D_Contacts, AContactListedTheOtherWayRoundKeepsTheRecordsSense)
{
    MakeRestingBox();
    heroBody->GetBody()->SetLinearVelocity(b2Vec2(1.0f, -0.5f));
    heroBody->GetBody()->SetAngularVelocity(2.0f);
    Step();
    const ContactPair2D* pair = GetCollisionListener2D().FindPair(*groundBox, *heroBox);
    ASSERT_NE(pair, nullptr);
    ContactPair2D straight = *pair;
    straight.geometryPending = 1;
    straight.swapped = 0;
    ContactPair2D turned = straight;
    turned.swapped = 1;
    ResolveContactGeometry(straight);
    ResolveContactGeometry(turned);
    EXPECT_FALSE(straight.geometryPending);
    ASSERT_GE(straight.pointCount, 1);
    EXPECT_NE(straight.relativeVelocity.x, 0.0f);
    EXPECT_EQ(turned.normal.x, -straight.normal.x);
    EXPECT_EQ(turned.normal.y, -straight.normal.y);
    EXPECT_EQ(turned.relativeVelocity.x, -straight.relativeVelocity.x);
    EXPECT_EQ(turned.relativeVelocity.y, -straight.relativeVelocity.y);
    for (int i = 0; i < straight.pointCount; ++i)
    {
        EXPECT_EQ(turned.points[i].x, straight.points[i].x);
        EXPECT_EQ(turned.points[i].y, straight.points[i].y);
        EXPECT_EQ(turned.separations[i], straight.separations[i]);
    }
}

// The index of touching records: entries put in and taken out in any order
// (erasure shifts the entries after a hole back), each record found under
// its colliders either way round and nothing found once it is out.
TEST(Physics2D_ContactPairIndex, FindsEveryEntryThroughInsertionsAndErasures)
{
    const int count = 3000;
    std::vector<ContactPair2D> records(count);
    for (int i = 0; i < count; ++i)
    {
        // Colliders sharing addresses across records, as one collider
        // touching many others does.
        records[i].colliderA = reinterpret_cast<Collider2D*>(static_cast<uintptr_t>(0x1000 + 64 * (i % 37)));
        records[i].colliderB = reinterpret_cast<Collider2D*>(static_cast<uintptr_t>(0x100000 + 64 * i));
    }
    ContactPairIndex index;
    std::vector<bool> in(count, false);
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 6; ++round)
    {
        for (int k = 0; k < count; ++k)
        {
            const int i = static_cast<int>(next() % count);
            if (in[i])
                index.Erase(records[i]);
            else
                index.Insert(records[i]);
            in[i] = !in[i];
        }
        // Putting in a record already in changes nothing.
        for (int i = 0; i < count; i += 101)
            if (in[i])
                index.Insert(records[i]);
        size_t expected = 0;
        for (int i = 0; i < count; ++i)
        {
            const ContactPair2D* want = in[i] ? &records[i] : nullptr;
            ASSERT_EQ(index.Find(records[i].colliderA, records[i].colliderB), want) << round << " " << i;
            ASSERT_EQ(index.Find(records[i].colliderB, records[i].colliderA), want) << round << " " << i;
            expected += in[i] ? 1 : 0;
        }
        EXPECT_EQ(index.GetCount(), expected);
    }
    index.Clear();
    EXPECT_EQ(index.Find(records[0].colliderA, records[0].colliderB), nullptr);
}
}  // namespace
