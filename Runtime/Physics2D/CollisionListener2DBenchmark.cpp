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

#include <memory>
#include <vector>

#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

namespace
{
enum : int32_t
{
    kCountingReceiverClassID = 1311,
    kSettlingSteps = 300,
    kBodies = 1000,
    kChains = 20,
    kLinks = 5,
    kReceivers = 100,
};

int64_t s_MessagesHeard = 0;

class CountingReceiver : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(CountingReceiver, Component, kCountingReceiverClassID)
public:
    CountingReceiver(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<CountingReceiver>(false); }
    static void Hear(Object*, int, MessageData&) { ++s_MessagesHeard; }
};

class ValleyWorld : public physics2dtest::Physics2DTest
{
public:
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
        for (Vector2f p : {Vector2f(-60, 0), Vector2f(60, 0), Vector2f(60, 40), Vector2f(55, 40), Vector2f(40, 4),
                           Vector2f(0, 2), Vector2f(-40, 4), Vector2f(-55, 40), Vector2f(-60, 40)})
            outline.push_back(p);
        paths.push_back(outline);
        polygon->SetPaths(paths);
        polygon->AwakeFromLoad(4);

        int made = 0;
        // The chains hang from the world at the top.
        for (int c = 0; c < kChains; ++c)
        {
            Rigidbody2D* previous = nullptr;
            for (int l = 0; l < kLinks; ++l)
            {
                Transform* link = MakeNode("link");
                link->SetPosition(Vector3f(-38.0f + 4.0f * static_cast<float>(c), 60.0f - 1.2f * l, 0.0f));
                Rigidbody2D* body = AddBody(*link);
                AddShape(*link, made);
                HingeJoint2D* hinge = Make<HingeJoint2D>();
                hinge->Reset();
                link->GetGameObject().AddComponentInternal(hinge);
                hinge->SetAnchor(Vector2f(0.0f, 0.6f));
                if (previous != nullptr)
                    hinge->SetConnectedBody(previous->GetInstanceID());
                hinge->AwakeFromLoad(4);
                previous = body;
                ++made;
            }
        }
        for (int i = 0; made < kBodies; ++i, ++made)
        {
            Transform* node = MakeNode("piece");
            node->SetPosition(Vector3f(-45.0f + 1.9f * static_cast<float>(i % 48), 8.0f + 1.6f * (i / 48), 0.0f));
            AddBody(*node);
            AddShape(*node, made);
        }
    }
    ~ValleyWorld() override
    {
        TearDown();
        UninstallCollisionListener2D();
        Joint2D::CleanupClass();
    }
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

    // The same bodies, fixtures and joints made by the library's calls alone.
    std::unique_ptr<b2World> CloneWithLibraryCalls() const
    {
        std::unique_ptr<b2World> copy(new b2World(world->GetGravity()));
        std::vector<std::pair<const b2Body*, b2Body*>> bodies;
        for (const b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        {
            b2BodyDef def;
            def.type = body->GetType();
            def.position = body->GetPosition();
            def.angle = body->GetAngle();
            def.linearDamping = body->GetLinearDamping();
            def.angularDamping = body->GetAngularDamping();
            def.gravityScale = body->GetGravityScale();
            def.allowSleep = body->IsSleepingAllowed();
            def.fixedRotation = body->IsFixedRotation();
            def.bullet = body->IsBullet();
            b2Body* made = copy->CreateBody(&def);
            for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            {
                b2FixtureDef fixtureDef;
                fixtureDef.shape = fixture->GetShape();
                fixtureDef.density = fixture->GetDensity();
                fixtureDef.friction = fixture->GetFriction();
                fixtureDef.restitution = fixture->GetRestitution();
                fixtureDef.restitutionThreshold = fixture->GetRestitutionThreshold();
                fixtureDef.isSensor = fixture->IsSensor();
                fixtureDef.filter = fixture->GetFilterData();
                made->CreateFixture(&fixtureDef);
            }
            if (body->GetType() == b2_dynamicBody)
            {
                b2MassData mass;
                body->GetMassData(&mass);
                made->SetMassData(&mass);
            }
            bodies.emplace_back(body, made);
        }
        auto find = [&bodies](const b2Body* body) {
            for (auto& pair : bodies)
                if (pair.first == body)
                    return pair.second;
            return static_cast<b2Body*>(nullptr);
        };
        for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        {
            if (joint->GetType() != e_revoluteJoint)
                continue;
            b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(joint);
            b2RevoluteJointDef def;
            def.bodyA = find(revolute->GetBodyA());
            def.bodyB = find(revolute->GetBodyB());
            def.localAnchorA = revolute->GetLocalAnchorA();
            def.localAnchorB = revolute->GetLocalAnchorB();
            def.referenceAngle = revolute->GetReferenceAngle();
            def.collideConnected = revolute->GetCollideConnected();
            copy->CreateJoint(&def);
        }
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
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_CollisionListener2D_SimulateSettlingValley)->Iterations(kSettlingSteps)->Unit(benchmark::kMillisecond);

void BM_CollisionListener2D_LibraryStepSettlingValley(benchmark::State& state)
{
    ValleyWorld source;
    std::unique_ptr<b2World> world = source.CloneWithLibraryCalls();
    for (auto _ : state)
        world->Step(0.02f, 8, 3);
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_CollisionListener2D_LibraryStepSettlingValley)->Iterations(kSettlingSteps)->Unit(benchmark::kMillisecond);
}  // namespace
