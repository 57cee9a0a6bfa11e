#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <functional>
#include <map>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

namespace
{
using physics2dtest::Physics2DTest;
using physics2dtest::TestClock;

class Physics2D_Manager : public Physics2DTest
{
};

// Colliders as the manager sees them, by address.
class ColliderAccessDouble : public Collider2DAccess
{
public:
    struct Record
    {
        InstanceID id = 0;
        bool enabled = true;
        int32_t layer = 0;
        int refilters = 0;
    };

    ColliderAccessDouble() : m_Previous(SetCollider2DAccess(this)) {}
    ~ColliderAccessDouble() override { SetCollider2DAccess(m_Previous); }

    Collider2D* Add(InstanceID id, int32_t layer = 0)
    {
        // Distinct addresses with a collider's alignment; never dereferenced.
        Collider2D* collider = reinterpret_cast<Collider2D*>(&m_Storage[kSlotBytes * m_Count++]);
        records[collider].id = id;
        records[collider].layer = layer;
        return collider;
    }

    InstanceID GetInstanceID(const Collider2D& c) override { return records[&c].id; }
    bool IsEnabled(const Collider2D& c) override { return records[&c].enabled; }
    int32_t GetLayer(const Collider2D& c) override { return records[&c].layer; }
    void Refilter(Collider2D& c) override { ++records[&c].refilters; }

    std::map<const Collider2D*, Record> records;

private:
    Collider2DAccess* m_Previous;
    static constexpr size_t kSlotBytes = 16;
    alignas(16) char m_Storage[kSlotBytes * 8] = {};
    int m_Count = 0;
};

Quaternionf AxisAngle(float x, float y, float z, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(x * s, y * s, z * s, std::cos(radians * 0.5f));
}

void ExpectNear(const Quaternionf& a, const Quaternionf& b, float tolerance = 1e-5f)
{
    // q and -q are one rotation.
    const float sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

int s_CallOrder = 0;
int s_JointsCalledAt = 0;
int s_ContactsCalledAt = 0;
bool s_BlockedDuringContacts = false;
void BreakJoints() { s_JointsCalledAt = ++s_CallOrder; }
void ProcessContacts()
{
    s_ContactsCalledAt = ++s_CallOrder;
    s_BlockedDuringContacts = IsImmediateDestroyBlocked();
}
}  // namespace

TEST_F(Physics2D_Manager, ABodyFallsAndIsWrittenBack)
{
    Transform* node = MakeNode("faller");
    node->SetPosition(Vector3f(1.0f, 2.0f, 7.0f));
    Rigidbody2D* body = AddBody(*node);
    ASSERT_NE(body->GetBody(), nullptr);
    EXPECT_EQ(manager->CountDepthList(0), 1u);
    for (int i = 0; i < 10; ++i)
        Step();
    const Vector3f position = node->GetPosition();
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_LT(position.y, 2.0f - 0.15f);
    EXPECT_EQ(position.z, 7.0f) << "z stays the transform's";
    EXPECT_EQ(position.y, body->GetBody()->GetPosition().y);
    EXPECT_EQ(body->GetPoseB().position.y, position.y);
    EXPECT_EQ(body->GetPoseC().position.y, position.y);
}

// A falling body that does not turn keeps the tilt its transform has out of
// the plane; a new tilt of the same turn about z is kept from the next step
// on, not the rotation worked out before it.
TEST_F(Physics2D_Manager, TheWriteBackKeepsEachNewTiltOfAnUnturnedBody)
{
    Transform* node = MakeNode("tilted");
    const Quaternionf first(0.2f, 0.0f, 0.0f, 0.9797959f);
    const Quaternionf second(0.0f, 0.3f, 0.0f, 0.9539392f);
    node->SetRotation(first);
    Rigidbody2D* body = AddBody(*node);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_NEAR(node->GetRotation().x, first.x, 1e-6f);
    node->SetRotationNotify(second);
    const float angle = body->GetBody()->GetAngle();
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(body->GetBody()->GetAngle(), angle);
    const Quaternionf rotation = node->GetRotation();
    EXPECT_NEAR(rotation.x, second.x, 1e-6f);
    EXPECT_NEAR(rotation.y, second.y, 1e-6f);
}

// The write-back of root bodies leaves the rigid body's own change handler
// out; afterwards the handler is back, so a script's move reaches the body.
TEST_F(Physics2D_Manager, AfterAWriteBackOfRootBodiesAScriptMoveStillReachesTheBody)
{
    Transform* node = MakeNode("root");
    Rigidbody2D* body = AddBody(*node);
    ASSERT_EQ(manager->CountDepthList(0), 1u);
    Step();
    ASSERT_FALSE(body->IsBodySleeping());
    EXPECT_TRUE(GetMessageHandler().HasMessage(CLASS_Rigidbody2D, kOnTransformChanged.messageID));
    node->SetPositionNotify(Vector3f(8.0f, 9.0f, 0.0f));
    EXPECT_EQ(body->GetBody()->GetPosition().x, 8.0f);
    EXPECT_EQ(body->GetBody()->GetPosition().y, 9.0f);
}

TEST_F(Physics2D_Manager, ChainsAreWrittenParentsFirstDeepOnesInTheLastList)
{
    for (int depth : {1, 10, 70})
    {
        SCOPED_TRACE(depth);
        std::vector<Rigidbody2D*> chain = MakeChain(depth, static_cast<float>(depth));
        // Each child starts with a sideways push its parent lacks, so that a
        // wrong order would show.
        for (size_t i = 1; i < chain.size(); ++i)
            chain[i]->SetVelocity(Vector2f(0.5f * static_cast<float>(i), 0.0f));
        for (int i = 0; i < 5; ++i)
            Step();
        for (Rigidbody2D* body : chain)
        {
            const Vector3f position = body->GetTransformPtr()->GetPosition();
            EXPECT_NEAR(position.x, body->GetBody()->GetPosition().x, 2e-5f);
            EXPECT_NEAR(position.y, body->GetBody()->GetPosition().y, 2e-5f);
        }
    }
    EXPECT_EQ(manager->CountDepthList(0), 3u);
    EXPECT_EQ(manager->CountDepthList(9), 2u);
    EXPECT_EQ(manager->CountDepthList(62), 1u);
    EXPECT_EQ(manager->CountDepthList(63), 7u) << "depths 63 to 69";
}

TEST_F(Physics2D_Manager, WriteBackKeepsATiltAboutX)
{
    Transform* node = MakeNode("tilted");
    const Quaternionf tilt = AxisAngle(1.0f, 0.0f, 0.0f, 0.5f);
    node->SetRotation(tilt);
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) { b.SetGravityScale(0.0f); });
    body->GetBody()->SetAngularVelocity(10.0f);
    Step();
    const float angle = body->GetBody()->GetAngle();
    EXPECT_GT(angle, 0.19f);
    ExpectNear(node->GetRotation(), AxisAngle(0.0f, 0.0f, 1.0f, angle) * tilt);
}

TEST_F(Physics2D_Manager, ASleepingBodyKeepsWhatAScriptSet)
{
    Transform* node = MakeNode("sleeper");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) { b.SetSleepingMode(Rigidbody2D::kStartAsleep); });
    ASSERT_TRUE(body->IsBodySleeping());
    node->SetPosition(Vector3f(5.0f, 5.0f, 0.0f));
    const Vector3f poseC = body->GetPoseC().position;
    Step();
    EXPECT_EQ(node->GetPosition().x, 5.0f);
    EXPECT_EQ(node->GetPosition().y, 5.0f);
    EXPECT_EQ(body->GetPoseC().position.x, poseC.x);
    EXPECT_EQ(body->GetPoseC().position.y, poseC.y);
}

TEST_F(Physics2D_Manager, ANonFinitePoseStartsAgainAtTheOrigin)
{
    Transform* node = MakeNode("broken");
    node->SetPosition(Vector3f(3.0f, 4.0f, 2.0f));
    Rigidbody2D* body = AddBody(*node);
    body->GetBody()->SetLinearVelocity(b2Vec2(NAN, 0.0f));
    Step();
    EXPECT_EQ(node->GetPosition().x, 0.0f);
    EXPECT_EQ(node->GetPosition().y, 0.0f);
    EXPECT_EQ(node->GetPosition().z, 2.0f);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->GetBody()->GetAngle(), 0.0f);
}

TEST_F(Physics2D_Manager, CollidersHearNoTransformChangeDuringWriteBack)
{
    Transform* parent = MakeNode("parent");
    AddBody(*parent);
    Transform* child = MakeNode("child", parent);
    physics2dtest::CountingCollider* collider = AddCountingCollider(*child);
    // The three shapes and the two test classes.
    ASSERT_EQ(manager->GetColliderClassIDs().size(), 5u);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(collider->changes, 0);
    EXPECT_TRUE(manager->AreTransformMessagesEnabled());
    const int message = kOnTransformChanged.messageID;
    EXPECT_TRUE(GetMessageHandler().HasMessage(physics2dtest::kTestColliderClassID, message));
    EXPECT_FALSE(GetMessageHandler().HasMessage(physics2dtest::kSilentColliderClassID, message))
        << "a class without a handler gets none";
    child->SetPositionNotify(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(collider->changes, 1) << "messages are on again after the step";
}

TEST_F(Physics2D_Manager, InterpolationOnASteppedClock)
{
    Transform* node = MakeNode("smooth");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) {
        b.SetInterpolate(Rigidbody2D::kInterpolate);
        b.SetGravityScale(0.0f);
    });
    body->SetVelocity(Vector2f(10.0f, 0.0f));
    Step();
    Step();
    ASSERT_EQ(manager->CountInterpolationList(), 1u);
    const float a = body->GetPoseA().position.x;
    const float c = body->GetPoseC().position.x;
    ASSERT_NEAR(c - a, 0.2f, 1e-5f);
    struct Case
    {
        double delta;
        float expected;
    };
    for (const Case& k : {Case{-0.01, a}, Case{0.0, a}, Case{0.01, 0.5f * c + 0.5f * a}, Case{0.03, c}})
    {
        SCOPED_TRACE(k.delta);
        TestClock().currentTime = TestClock().fixedTime + k.delta;
        manager->Interpolate();
        EXPECT_NEAR(node->GetPosition().x, k.expected, 1e-5f);
        EXPECT_NEAR(body->GetPoseB().position.x, k.expected, 1e-5f);
    }
    // The interpolation's own writes do not teleport the body.
    EXPECT_EQ(body->GetBody()->GetPosition().x, c);

    body->SetInterpolate(Rigidbody2D::kExtrapolate);
    Step();
    const float c2 = body->GetPoseC().position.x;
    TestClock().currentTime = TestClock().fixedTime + 0.03;
    manager->Interpolate();
    EXPECT_NEAR(node->GetPosition().x, c2 + 0.3f, 1e-5f) << "extrapolation is not clamped";
}

TEST_F(Physics2D_Manager, InterpolationStaysExactAfterHoursOfPlay)
{
    Transform* node = MakeNode("late");
    Rigidbody2D* body = AddBody(*node, [](Rigidbody2D& b) {
        b.SetInterpolate(Rigidbody2D::kInterpolate);
        b.SetGravityScale(0.0f);
    });
    body->SetVelocity(Vector2f(10.0f, 0.0f));
    TestClock().fixedTime = 36000.0;
    Step();
    Step();
    const float a = body->GetPoseA().position.x, c = body->GetPoseC().position.x;
    TestClock().currentTime = TestClock().fixedTime + 0.005;
    manager->Interpolate();
    EXPECT_NEAR(node->GetPosition().x, 0.25f * c + 0.75f * a, 1e-4f);
}

TEST_F(Physics2D_Manager, IgnoredPairs)
{
    ColliderAccessDouble access;
    Collider2D* low = access.Add(10);
    Collider2D* high = access.Add(20);
    manager->IgnoreCollision(low, low, true);
    manager->IgnoreCollision(low, nullptr, true);
    EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
    EXPECT_EQ(access.records[low].refilters, 0);

    manager->IgnoreCollision(high, low, true);
    EXPECT_TRUE(manager->IsCollisionIgnored(low, high));
    EXPECT_TRUE(manager->IsCollisionIgnored(high, low));
    EXPECT_EQ(manager->GetIgnoredPairCount(), 1u);
    EXPECT_EQ(access.records[low].refilters, 1);
    EXPECT_EQ(access.records[high].refilters, 1);

    manager->IgnoreCollision(low, high, false);
    EXPECT_FALSE(manager->IsCollisionIgnored(low, high));
    EXPECT_EQ(access.records[low].refilters, 2);
    manager->IgnoreCollision(low, high, false);
    EXPECT_EQ(access.records[low].refilters, 2) << "un-ignoring an absent pair refilters nothing";

    manager->IgnoreCollision(low, high, true);
    manager->RemoveIgnoredPairsOf(high);
    EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
}

TEST_F(Physics2D_Manager, ContactFilterRulesInOrder)
{
    ColliderAccessDouble access;
    Collider2D* a = access.Add(1, 3);
    Collider2D* b = access.Add(2, 5);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* dynamicBody = world->CreateBody(&def);
    def.type = b2_staticBody;
    b2Body* staticBody = world->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.userData.pointer = reinterpret_cast<uintptr_t>(a);
    b2Fixture* onDynamic = dynamicBody->CreateFixture(&fixture);
    b2Fixture* onStatic = staticBody->CreateFixture(&fixture);
    fixture.userData.pointer = reinterpret_cast<uintptr_t>(b);
    b2Fixture* onStaticB = staticBody->CreateFixture(&fixture);

    EXPECT_FALSE(Physics2DShouldCollide(onStatic, onStaticB)) << "no dynamic body, no sensor";
    onStatic->SetSensor(true);
    EXPECT_TRUE(Physics2DShouldCollide(onStatic, onStaticB)) << "a sensor";
    onStatic->SetSensor(false);

    onStaticB->GetUserData().pointer = reinterpret_cast<uintptr_t>(b);
    EXPECT_TRUE(Physics2DShouldCollide(onDynamic, onStaticB));
    access.records[b].enabled = false;
    EXPECT_FALSE(Physics2DShouldCollide(onDynamic, onStaticB)) << "a disabled collider";
    access.records[b].enabled = true;
    settings->SetLayerCollisionEntry(3, ~(1u << 5));
    EXPECT_FALSE(Physics2DShouldCollide(onDynamic, onStaticB)) << "the layer matrix";
    settings->SetLayerCollisionEntry(3, ~0u);
    manager->IgnoreCollision(a, b, true);
    EXPECT_FALSE(Physics2DShouldCollide(onDynamic, onStaticB)) << "an ignored pair";
    manager->IgnoreCollision(a, b, false);
    EXPECT_TRUE(Physics2DShouldCollide(onDynamic, onStaticB));
    world->DestroyBody(dynamicBody);
    world->DestroyBody(staticBody);
}

TEST_F(Physics2D_Manager, JointsThenContactsWithDestructionBlocked)
{
    const Physics2DStepHooks previous = GetPhysics2DStepHooks();
    Physics2DStepHooks hooks;
    hooks.breakJoints = &BreakJoints;
    hooks.processContacts = &ProcessContacts;
    SetPhysics2DStepHooks(hooks);
    s_CallOrder = 0;
    SetImmediateDestroyBlocked(false);
    Step();
    SetPhysics2DStepHooks(previous);
    EXPECT_EQ(s_JointsCalledAt, 1);
    EXPECT_EQ(s_ContactsCalledAt, 2);
    EXPECT_TRUE(s_BlockedDuringContacts);
    EXPECT_FALSE(IsImmediateDestroyBlocked()) << "restored";
}

TEST_F(Physics2D_Manager, AnEmptyWorldIsMadeAfreshAfterASceneChange)
{
    settings->SetGravity(Vector2f(0.0f, -3.0f));
    ResetPhysics2DWorldIfEmpty();
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, -3.0f);
    EXPECT_EQ(GetPhysics2DWorld()->GetBodyCount(), 1);

    Transform* node = MakeNode("survivor");
    AddBody(*node);
    b2World* before = GetPhysics2DWorld();
    settings->SetGravity(Vector2f(0.0f, -5.0f));
    ResetPhysics2DWorldIfEmpty();
    EXPECT_EQ(GetPhysics2DWorld(), before);
    EXPECT_EQ(before->GetGravity().y, -3.0f) << "a world with a body survives";
}

TEST_F(Physics2D_Manager, TheColliderSlotsFindNothingWithoutColliders)
{
    RaycastHit2D hit;
    EXPECT_FALSE(manager->GetRayIntersection(Physics2DRay{}, -1, hit, 10.0f));
    EXPECT_EQ(manager->GetHitGameObject(hit), nullptr);
    EXPECT_EQ(manager->CreateScriptCollision2D(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// The write-back's notices to a body's own game object are left out while
// nothing there hears them; whatever changes, a component that hears them
// hears every write-back.

namespace
{
enum : int32_t
{
    kListenerAClassID = 1320,
    kListenerBClassID = 1321,
};

int s_HeardA = 0;
int s_HeardB = 0;
std::function<void()> s_OnHeardA;

class ListenerA : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(ListenerA, Component, kListenerAClassID)
public:
    ListenerA(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ListenerA>(false); }
    static void Hear(Object*, int, MessageData&)
    {
        ++s_HeardA;
        if (s_OnHeardA)
            s_OnHeardA();
    }
};

class ListenerB : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(ListenerB, Component, kListenerBClassID)
public:
    ListenerB(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ListenerB>(false); }
    static void Hear(Object*, int, MessageData&) { ++s_HeardB; }
};

class Physics2D_WriteBackNotices : public Physics2DTest
{
protected:
    void RegisterMoreClasses() override
    {
        ListenerA::RegisterClass();
        ListenerB::RegisterClass();
    }
    void AddMoreHandlers() override
    {
        GetMessageHandler().AddMessageHandler(kListenerAClassID, kOnTransformChanged, &ListenerA::Hear,
                                              kMessageParameterInt);
        GetMessageHandler().AddMessageHandler(kListenerBClassID, kOnTransformChanged, &ListenerB::Hear,
                                              kMessageParameterInt);
    }
    void SetUp() override
    {
        Physics2DTest::SetUp();
        s_HeardA = s_HeardB = 0;
        s_OnHeardA = nullptr;
    }
    void TearDown() override
    {
        s_OnHeardA = nullptr;
        Physics2DTest::TearDown();
    }
    static void SwitchB(bool supported)
    {
        GetMessageHandler().SetMessageSupported(kListenerBClassID, kOnTransformChanged.messageID, supported);
    }
};
}  // namespace

TEST_F(Physics2D_WriteBackNotices, AListenerHearsEveryWriteBackWhateverChangesBetweenSteps)
{
    // Falling: written back every step.
    Transform* node = MakeNode("falling");
    AddBody(*node);
    Transform* child = MakeNode("child", node);
    Step();
    Step();

    ListenerA* own = Make<ListenerA>();
    node->GetGameObject().AddComponentInternal(own);
    Step();
    EXPECT_EQ(s_HeardA, 1) << "added after the body was found without one";
    Step();
    EXPECT_EQ(s_HeardA, 2);

    GetMessageHandler().SetMessageSupported(kListenerAClassID, kOnTransformChanged.messageID, false);
    Step();
    EXPECT_EQ(s_HeardA, 2);
    GetMessageHandler().SetMessageSupported(kListenerAClassID, kOnTransformChanged.messageID, true);
    Step();
    EXPECT_EQ(s_HeardA, 3);

    DestroyObjectWithChecks(own);
    Step();
    EXPECT_EQ(s_HeardA, 3);

    // A child's listener hears its parent's write-backs.
    child->GetGameObject().AddComponentInternal(Make<ListenerB>());
    Step();
    Step();
    EXPECT_EQ(s_HeardB, 2);
}

// Support switched while the messages are off, by a listener of the
// write-back itself or of the interpolation: the bodies written after it,
// and the next write-backs, hear as the bits now say.
TEST_F(Physics2D_WriteBackNotices, SupportSwitchedDuringAWriteBackOrAnInterpolationIsFollowed)
{
    Transform* first = MakeNode("first");
    AddBody(*first);
    first->GetGameObject().AddComponentInternal(Make<ListenerA>());
    Transform* second = MakeNode("second");
    second->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    AddBody(*second);
    second->GetGameObject().AddComponentInternal(Make<ListenerB>());
    SwitchB(false);
    Step();
    Step();
    EXPECT_EQ(s_HeardA, 2);
    EXPECT_EQ(s_HeardB, 0);

    // The first body is written first; its listener switches B on.
    s_OnHeardA = [] { SwitchB(true); };
    Step();
    EXPECT_EQ(s_HeardA, 3);
    EXPECT_EQ(s_HeardB, 1) << "the second body is written after the switch";
    s_OnHeardA = nullptr;
    Step();
    EXPECT_EQ(s_HeardB, 2);

    // The interpolation's write of an interpolated body switches B off.
    SwitchB(false);
    Step();
    EXPECT_EQ(s_HeardB, 2);
    Transform* smooth = MakeNode("smooth");
    smooth->SetPosition(Vector3f(-5.0f, 0.0f, 0.0f));
    AddBody(*smooth, [](Rigidbody2D& b) { b.SetInterpolate(Rigidbody2D::kInterpolate); });
    smooth->GetGameObject().AddComponentInternal(Make<ListenerA>());
    Step();
    Step();
    s_OnHeardA = [] { SwitchB(true); };
    const int heardBefore = s_HeardA;
    TestClock().currentTime = TestClock().fixedTime + 0.01;
    manager->Interpolate();
    s_OnHeardA = nullptr;
    ASSERT_GT(s_HeardA, heardBefore) << "the interpolation wrote the smooth body";
    const int heardB = s_HeardB;
    Step();
    EXPECT_EQ(s_HeardB, heardB + 1);
}

// A childless root body is written through what the write-back kept of its
// transform's record; a child coming or going between steps, or during a
// write-back by a listener of an earlier body, moves the record and the
// child hears every write of its parent after it came.
TEST_F(Physics2D_WriteBackNotices, ARootBodyIsWrittenWhereItsTransformIsAsChildrenComeAndGo)
{
    Transform* first = MakeNode("first");
    Rigidbody2D* firstBody = AddBody(*first);
    first->GetGameObject().AddComponentInternal(Make<ListenerA>());
    Transform* second = MakeNode("second");
    second->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody2D* secondBody = AddBody(*second);
    Step();
    Step();
    auto expectWritten = [&](const char* when) {
        EXPECT_EQ(first->GetPosition().y, firstBody->GetBody()->GetPosition().y) << when;
        EXPECT_EQ(second->GetPosition().y, secondBody->GetBody()->GetPosition().y) << when;
        EXPECT_EQ(second->GetPosition().x, 5.0f) << when;
    };
    expectWritten("childless");

    // Reparenting is heard by itself; each count starts after it.
    Transform* child = MakeNode("child");
    child->GetGameObject().AddComponentInternal(Make<ListenerB>());
    ASSERT_TRUE(child->SetParent(second, Transform::kWorldPositionStays));
    int heard = s_HeardB;
    Step();
    EXPECT_EQ(s_HeardB, heard + 1) << "the child hears its parent's write";
    expectWritten("with a child");

    ASSERT_TRUE(child->SetParent(nullptr, Transform::kWorldPositionStays));
    heard = s_HeardB;
    Step();
    EXPECT_EQ(s_HeardB, heard) << "a root of its own, not moved";
    expectWritten("after the child left");

    // The first body's listener gives the second one its child back, inside
    // the write-back, before the second body is written; the child brings
    // more nodes than the second body's record holds, so the record is
    // replaced.
    for (int i = 0; i < 4; ++i)
        MakeNode("grandchild", child);
    int heardAtReparent = -1;
    s_OnHeardA = [&] {
        child->SetParent(second, Transform::kWorldPositionStays);
        heardAtReparent = s_HeardB;
    };
    Step();
    s_OnHeardA = nullptr;
    EXPECT_EQ(child->GetParent(), second);
    EXPECT_EQ(s_HeardB, heardAtReparent + 1) << "written after the child came back";
    expectWritten("with the child back");
    heard = s_HeardB;
    Step();
    EXPECT_EQ(s_HeardB, heard + 1);
    expectWritten("a step later");
}
