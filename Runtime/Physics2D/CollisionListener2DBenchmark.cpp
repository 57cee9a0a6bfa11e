// 1,000 bodies (boxes and circles, 100 of them in 20 hinge chains of five links)
// settling into a polygon valley, 100 of them with a component that hears
// every collision message: the manager's whole fixed step (world step with
// the contact listener, write-back, break tests, contact messages) against
// the library's step of the same world rebuilt with Box2D calls alone. Both
// run the same 300 steps from the same start.
#include <benchmark/benchmark.h>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_world.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

namespace
{
// One scene class serves two benchmarks. The constructor of ValleyWorld builds the valley, chains
// and loose pieces through engine components, and the first benchmark times Step() on that scene.
// The second copies the scene's b2World with CloneWithLibraryCalls before anything has stepped,
// times the copy, then steps the source untimed as often and compares body by body through the
// pointer pairs the clone handed back. A difference turns the run into an error, so a reported
// library time stands for the same simulation.
enum : int32_t
{
    kCountingReceiverClassID = 1311,
    // Used as the iteration count, so one timed iteration is one step and the reported time is the
    // mean over the whole fall and settling.
    kSettlingSteps = 300,
    kBodies = 1000,
    kChains = 20,
    kLinks = 5,
    kReceivers = 100,
};

// Shared by all receivers and never cleared by them; the benchmark that reports it sets it to zero
// first.
int64_t s_MessagesHeard = 0;

class CountingReceiver : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(CountingReceiver, Component, kCountingReceiverClassID)
public:
    CountingReceiver(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<CountingReceiver>(false); }
    // Does nothing but count, so the time measured is that of finding and sending the messages,
    // not of handling them.
    static void Hear(Object*, int, MessageData&) { ++s_MessagesHeard; }
};

class ValleyWorld : public physics2dtest::Physics2DTest
{
public:
    // SetUp is called by hand because no test runner drives this fixture here. Called from this
    // constructor's body, virtual calls made under it reach this class's overrides; from a base
    // constructor they would not.
    ValleyWorld()
    {
        SetUp();
        Joint2D::InitializeClass();
        InstallCollisionListener2D();

        Transform* ground = MakeNode("valley");
        PolygonCollider2D* polygon = Make<PolygonCollider2D>();
        polygon->Reset();
        ground->GetGameObject().AddComponentInternal(polygon);
        Polygon2D::TPaths paths(kMemTempAlloc);
        Polygon2D::TPath outline(kMemTempAlloc);
        // Counter-clockwise and concave: the floor is lowest at (0, 2), rises to y = 4 at x = -40
        // and 40, then steep walls climb to y = 40 at x = -55 and 55.
        for (Vector2f p : {Vector2f(-60, 0), Vector2f(60, 0), Vector2f(60, 40), Vector2f(55, 40), Vector2f(40, 4),
                           Vector2f(0, 2), Vector2f(-40, 4), Vector2f(-55, 40), Vector2f(-60, 40)})
            outline.push_back(p);
        paths.push_back(outline);
        polygon->SetPaths(paths);
        polygon->AwakeFromLoad(4);

        // Runs on through both loops, because AddShape picks the shape and the receivers from it.
        // The chains use 0 to 99 and the loose pieces 100 to 999.
        int made = 0;
        // The chains hang from the world at the top.
        for (int c = 0; c < kChains; ++c)
        {
            Rigidbody2D* previous = nullptr;
            for (int l = 0; l < kLinks; ++l)
            {
                Transform* link = MakeNode("link");
                // Chains stand 4 apart from x = -38 to x = 38; the links of each go down from y =
                // 60 in steps of 1.2 to y = 55.2.
                link->SetPosition(Vector3f(-38.0f + 4.0f * static_cast<float>(c), 60.0f - 1.2f * l, 0.0f));
                Rigidbody2D* body = AddBody(*link);
                AddShape(*link, made);
                HingeJoint2D* hinge = Make<HingeJoint2D>();
                hinge->Reset();
                link->GetGameObject().AddComponentInternal(hinge);
                // Half the 1.2 spacing, so the hinge lies midway between two link centres: link 1
                // at y = 58.8 has its anchor at 59.4, which is 0.6 below link 0.
                hinge->SetAnchor(Vector2f(0.0f, 0.6f));
                if (previous != nullptr)
                    hinge->SetConnectedBody(previous->GetInstanceID());
                hinge->AwakeFromLoad(4);
                previous = body;
                ++made;
            }
        }
        // Lays 900 pieces in rows of 48. The integer division i / 48 is the row: i = 899 gives row
        // 18, column 35, so y = 36.8, still below the lowest chain link.
        for (int i = 0; made < kBodies; ++i, ++made)
        {
            Transform* node = MakeNode("piece");
            node->SetPosition(Vector3f(-45.0f + 1.9f * static_cast<float>(i % 48), 8.0f + 1.6f * (i / 48), 0.0f));
            AddBody(*node);
            AddShape(*node, made);
        }
    }
    // TearDown goes first, while the listener and the joint class are still set up; those two are
    // then undone in the reverse of the constructor's order.
    ~ValleyWorld() override
    {
        TearDown();
        UninstallCollisionListener2D();
        Joint2D::CleanupClass();
    }
    // The test base class leaves this pure virtual; an empty body is needed to create a
    // ValleyWorld directly.
    void TestBody() override {}
    void RegisterMoreClasses() override
    {
        Joint2D::RegisterClass();
        AnchoredJoint2D::RegisterClass();
        HingeJoint2D::RegisterClass();
        CountingReceiver::RegisterClass();
    }
    void AddMoreHandlers() override
    {
        for (const MessageIdentifier* message :
             {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D, &kOnTriggerEnter2D, &kOnTriggerStay2D,
              &kOnTriggerExit2D})
            GetMessageHandler().AddMessageHandler(kCountingReceiverClassID, *message, &CountingReceiver::Hear,
                                                  message->parameterType);
    }
    bool WithColliderHandlers() const override { return true; }

    using physics2dtest::Physics2DTest::Step;
    int32_t ContactCount() const { return world->GetContactCount(); }

    // The same bodies, fixtures and joints made by the library's calls alone,
    // in the order the engine made them: the library keeps its lists newest
    // first, and the order of bodies, fixtures (their broad-phase proxies)
    // and joints decides the solver's order, so a copy made in list order
    // would step a different world.
    std::unique_ptr<b2World> CloneWithLibraryCalls(std::vector<std::pair<const b2Body*, b2Body*>>* pairs = nullptr) const
    {
        // The copy gets the world settings that affect stepping, but no contact listener and no
        // user data, so stepping it runs no engine code.
        std::unique_ptr<b2World> copy(new b2World(world->GetGravity()));
        copy->SetAllowSleeping(world->GetAllowSleeping());
        copy->SetWarmStarting(world->GetWarmStarting());
        copy->SetContinuousPhysics(world->GetContinuousPhysics());
        copy->SetSubStepping(world->GetSubStepping());
        std::vector<const b2Body*> sources;
        for (const b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
            sources.push_back(body);
        std::vector<std::pair<const b2Body*, b2Body*>> bodies;
        for (auto source = sources.rbegin(); source != sources.rend(); ++source)
        {
            const b2Body* body = *source;
            b2BodyDef def;
            def.type = body->GetType();
            def.position = body->GetPosition();
            def.angle = body->GetAngle();
            def.linearVelocity = body->GetLinearVelocity();
            def.angularVelocity = body->GetAngularVelocity();
            def.linearDamping = body->GetLinearDamping();
            def.angularDamping = body->GetAngularDamping();
            def.gravityScale = body->GetGravityScale();
            def.allowSleep = body->IsSleepingAllowed();
            def.awake = body->IsAwake();
            def.fixedRotation = body->IsFixedRotation();
            def.bullet = body->IsBullet();
            b2Body* made = copy->CreateBody(&def);
            std::vector<const b2Fixture*> fixtures;
            for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
                fixtures.push_back(fixture);
            // A collider made and then loaded builds its fixtures twice
            // (the second time after dropping the first ones); the copy does
            // the same, which leaves its broad-phase tree in the same shape.
            for (int round = 0; round < 2; ++round)
            {
                std::vector<b2Fixture*> firstRound;
                for (auto it = fixtures.rbegin(); it != fixtures.rend(); ++it)
                {
                    const b2Fixture* fixture = *it;
                    b2FixtureDef fixtureDef;
                    // Pointing at the source's shape is enough, since CreateFixture clones it into
                    // the new body.
                    fixtureDef.shape = fixture->GetShape();
                    fixtureDef.density = fixture->GetDensity();
                    fixtureDef.friction = fixture->GetFriction();
                    fixtureDef.restitution = fixture->GetRestitution();
                    fixtureDef.restitutionThreshold = fixture->GetRestitutionThreshold();
                    fixtureDef.isSensor = fixture->IsSensor();
                    fixtureDef.filter = fixture->GetFilterData();
                    firstRound.push_back(made->CreateFixture(&fixtureDef));
                }
                if (round == 0)
                    for (b2Fixture* fixture : firstRound)
                        made->DestroyFixture(fixture);
            }
            // Creating and destroying fixtures makes the library recompute mass from density, so
            // the source's own mass, centre and inertia are set after the last fixture. Bodies of
            // other types are left out because SetMassData ignores them.
            if (body->GetType() == b2_dynamicBody)
            {
                b2MassData mass;
                body->GetMassData(&mass);
                made->SetMassData(&mass);
            }
            bodies.emplace_back(body, made);
        }
        // Maps a source body to its copy by linear search, null if absent. Static bodies are in
        // the list too, so a joint whose other end is the world's side also finds both bodies.
        auto find = [&bodies](const b2Body* body) {
            for (auto& pair : bodies)
                if (pair.first == body)
                    return pair.second;
            return static_cast<b2Body*>(nullptr);
        };
        std::vector<b2Joint*> joints;
        for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
            joints.push_back(joint);
        for (auto it = joints.rbegin(); it != joints.rend(); ++it)
        {
            if ((*it)->GetType() != e_revoluteJoint)
                continue;
            // Local anchors and the reference angle are taken over as stored. Working them out
            // again from world positions could round differently and break the bitwise match.
            b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(*it);
            b2RevoluteJointDef def;
            def.bodyA = find(revolute->GetBodyA());
            def.bodyB = find(revolute->GetBodyB());
            def.localAnchorA = revolute->GetLocalAnchorA();
            def.localAnchorB = revolute->GetLocalAnchorB();
            def.referenceAngle = revolute->GetReferenceAngle();
            def.collideConnected = revolute->GetCollideConnected();
            def.enableLimit = revolute->IsLimitEnabled();
            def.lowerAngle = revolute->GetLowerLimit();
            def.upperAngle = revolute->GetUpperLimit();
            def.enableMotor = revolute->IsMotorEnabled();
            def.motorSpeed = revolute->GetMotorSpeed();
            def.maxMotorTorque = revolute->GetMaxMotorTorque();
            copy->CreateJoint(&def);
        }
        // The pointers belong to the two worlds, so the caller may use them only while both are
        // alive.
        if (pairs != nullptr)
            *pairs = bodies;
        return copy;
    }

private:
    void AddShape(Transform& node, int index)
    {
        if (index % 2 == 0)
        {
            BoxCollider2D* box = Make<BoxCollider2D>();
            box->Reset();
            node.GetGameObject().AddComponentInternal(box);
            box->AwakeFromLoad(4);
        }
        else
        {
            CircleCollider2D* circle = Make<CircleCollider2D>();
            circle->Reset();
            node.GetGameObject().AddComponentInternal(circle);
            circle->AwakeFromLoad(4);
        }
        // The stride is 1000 / 100 = 10, giving indices 0, 10, ... 990. These are all even, so
        // every receiver sits on a box; 10 of them are on chain links.
        if (index % (kBodies / kReceivers) == 0)
            node.GetGameObject().AddComponentInternal(Make<CountingReceiver>());
    }
};

void BM_CollisionListener2D_SimulateSettlingValley(benchmark::State& state)
{
    ValleyWorld world;
    s_MessagesHeard = 0;
    for (auto _ : state)
        world.Step();
    state.counters["messages"] = static_cast<double>(s_MessagesHeard);
    // An item is one body in one step: 300 steps of 1,000 bodies make 300,000 items.
    state.SetItemsProcessed(state.iterations() * kBodies);
}
// The count is fixed because the cost of a step changes as the pile forms; a count chosen by
// elapsed time would let the two benchmarks cover different stretches of the settling.
BENCHMARK(BM_CollisionListener2D_SimulateSettlingValley)->Iterations(kSettlingSteps)->Unit(benchmark::kMillisecond);

void BM_CollisionListener2D_LibraryStepSettlingValley(benchmark::State& state)
{
    ValleyWorld source;
    std::vector<std::pair<const b2Body*, b2Body*>> pairs;
    // Must come before the source's first step: contacts and the impulses stored in contacts and
    // joints are not copied, so a clone of a world already under way would start from a different
    // solver state.
    std::unique_ptr<b2World> world = source.CloneWithLibraryCalls(&pairs);
    // Step length, velocity iterations and position iterations have to match those of the engine's
    // own step, or the comparison below fails.
    for (auto _ : state)
        world->Step(0.02f, 8, 3);
    state.SetItemsProcessed(state.iterations() * kBodies);

    // Untimed: the engine steps its own world as often, and every body must
    // end where the copy's did, bit for bit; otherwise the two sides did not
    // simulate the same world and the ratio means nothing.
    for (int64_t i = 0; i < static_cast<int64_t>(state.iterations()); ++i)
        source.Step();
    int64_t diverged = 0;
    for (const auto& pair : pairs)
    {
        const b2Vec2 a = pair.first->GetPosition(), b = pair.second->GetPosition();
        const float angleA = pair.first->GetAngle(), angleB = pair.second->GetAngle();
        // memcmp compares the bits: unlike ==, it tells 0.0 from -0.0 and accepts identical NaNs.
        // The sleep state is checked as well, since a body can rest at the same place in both
        // worlds yet be awake in one.
        if (std::memcmp(&a, &b, sizeof(a)) != 0 || std::memcmp(&angleA, &angleB, sizeof(float)) != 0 ||
            pair.first->IsAwake() != pair.second->IsAwake())
            ++diverged;
    }
    // One differing body is enough to fail the run. The contact count also catches worlds whose
    // bodies agree but whose contact lists do not.
    if (diverged != 0 || world->GetContactCount() != source.ContactCount())
        state.SkipWithError("the library's copy did not step the same world as the engine");
    state.counters["contacts"] = static_cast<double>(world->GetContactCount());
}
BENCHMARK(BM_CollisionListener2D_LibraryStepSettlingValley)->Iterations(kSettlingSteps)->Unit(benchmark::kMillisecond);
}  // namespace
