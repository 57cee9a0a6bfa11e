#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/TriggerModule.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Particles/Testing/ParticlePhysics2DTestSupport.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/Physics2DModuleInterface.h"

namespace
{
using particlestest::ParticleMessageReceiver;

struct PlacedParticle
{
    Vector3f position;
    Vector3f velocity;
};

class Particles_Physics2D : public particlestest::ParticlePhysics2DTest
{
protected:
    // A system that emits nothing, holding the given particles (size 0.2,
    // lifetimes far longer than the test), with its trigger module set up.
    ParticleSystem* TriggerSystem(const char* name, const std::function<void(TriggerModule&)>& setup)
    {
        return AddSystem(*MakeNode(name), [&](ParticleSystem& s) {
            s.GetEmissionModule().rate.scalar = 0.0f;
            s.GetMainSettings().moveWithTransform = false;
            TriggerModule& trigger = static_cast<TriggerModule&>(s.GetModule(kParticleTriggerModule));
            trigger.enabled = true;
            setup(trigger);
        });
    }

    void Place(ParticleSystem& system, const std::vector<PlacedParticle>& particles)
    {
        ParticleBuffer& b = system.GetBuffer();
        b.Reserve(64);
        b.Resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                b.position[axis][i] = particles[i].position[axis];
                b.velocity[axis][i] = particles[i].velocity[axis];
                b.animatedVelocity[axis][i] = 0.0f;
            }
            b.size[0][i] = 0.2f;
            b.rotation[2][i] = 0.0f;
            b.color[i] = ColorRGBA32(255, 255, 255, 255);
            b.randomSeed[i] = static_cast<uint32_t>(i);
            b.agePercent[i] = 0.0f;
            b.invStartLifetime[i] = 0.001f;
        }
        if (b.usesTriggerBits)
            b.RegrowTriggerBits(particles.size());
    }

    // The trigger box of the trigger tests: 2 x 2 around the origin.
    BoxCollider2D* TriggerBox()
    {
        return AddBox("trigger", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(2.0f, 2.0f), true);
    }

    // A node at the position whose forward axis points down: the direction
    // its system emits in.
    Transform* DownwardNode(const char* name, const Vector3f& position)
    {
        Transform* node = MakeNode(name);
        node->SetPosition(position);
        node->SetRotation(Quaternionf(0.70710678f, 0.0f, 0.0f, 0.70710678f));
        return node;
    }

    // Rate particles a second of size 0.2 at the given speed, born over a
    // line of the given width across the node (the box shape), or at the
    // node when the width is 0 (no shape).
    static void EmitDownwards(ParticleSystem& s, float rate, float speed, float width)
    {
        s.GetMainSettings().moveWithTransform = false;
        s.GetEmissionModule().rate.scalar = rate;
        s.GetInitialModule().startSpeed.scalar = speed;
        s.GetInitialModule().startSize.scalar = 0.2f;
        ShapeModule& shape = s.GetShapeModule();
        shape.enabled = width > 0.0f;
        shape.type = kShapeBox;
        shape.boxX = width;
        shape.boxY = 0.0f;
        shape.boxZ = 0.0f;
    }
};
}  // namespace

TEST_F(Particles_Physics2D, ParticlesFallingOntoBoxesBounceAndEachBodySendsOneMessagePairPerFrame)
{
    ParticleMessageReceiver* left =
        AddReceiver(AddBox("left", Vector3f(-1.5f, 0.0f, 0.0f), Vector2f(2.9f, 1.0f), false)->GetGameObject());
    ParticleMessageReceiver* right =
        AddReceiver(AddBox("right", Vector3f(1.5f, 0.0f, 0.0f), Vector2f(2.9f, 1.0f), false)->GetGameObject());
    Transform* node = DownwardNode("emitter", Vector3f(0.0f, 4.0f, 0.0f));
    ParticleMessageReceiver* own = AddReceiver(node->GetGameObject());
    ParticleSystem* system = AddSystem(*node, [](ParticleSystem& s) {
        EmitDownwards(s, 200.0f, 5.0f, 5.0f);
        CollisionModule& collision = s.GetCollisionModule();
        collision.enabled = true;
        collision.type = CollisionModule::kTypeWorld;
        collision.collisionMode = CollisionModule::kMode2D;
        collision.collisionMessages = true;
    });

    int framesWithBoth = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        own->messages.clear();
        left->messages.clear();
        right->messages.clear();
        Frame(0.02f);
        std::map<std::string, int> perBody;
        for (const std::string& message : own->messages)
            ++perBody[message];
        for (const auto& [message, count] : perBody)
            EXPECT_EQ(count, 1) << message << " in frame " << frame;
        // Looked up without adding: the count of bodies must stay what arrived.
        const auto seen = [&perBody](const char* message) {
            const auto found = perBody.find(message);
            return found != perBody.end() ? found->second : 0;
        };
        EXPECT_EQ(seen("collision:left"), static_cast<int>(left->messages.size()));
        EXPECT_EQ(seen("collision:right"), static_cast<int>(right->messages.size()));
        for (const std::string& message : left->messages)
            EXPECT_EQ(message, "collision:emitter");
        EXPECT_LE(perBody.size(), 2u);
        framesWithBoth += seen("collision:left") > 0 && seen("collision:right") > 0 ? 1 : 0;
    }
    EXPECT_GT(framesWithBoth, 10);

    // Particles that met a box left it upwards: above its top, rising.
    const ParticleBuffer& b = system->GetBuffer();
    size_t rising = 0;
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        if (b.velocity[1][i] > 0.0f)
        {
            ++rising;
            EXPECT_GT(b.position[1][i], 0.5f);
        }
    }
    EXPECT_GT(rising, 20u);
}

TEST_F(Particles_Physics2D, AReceiverThatDestroysTheSystemEndsItsFinish)
{
    ParticleMessageReceiver* floor =
        AddReceiver(AddBox("floor", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(20.0f, 1.0f), false)->GetGameObject());
    Transform* node = DownwardNode("doomed", Vector3f(0.0f, 1.0f, 0.0f));
    ParticleMessageReceiver* own = AddReceiver(node->GetGameObject());
    ParticleSystem* system = AddSystem(*node, [](ParticleSystem& s) {
        EmitDownwards(s, 100.0f, 5.0f, 0.0f);
        CollisionModule& collision = s.GetCollisionModule();
        collision.enabled = true;
        collision.type = CollisionModule::kTypeWorld;
        collision.collisionMode = CollisionModule::kMode2D;
        collision.collisionMessages = true;
        s.GetModule(kParticleTriggerModule).enabled = true;
    });
    const InstanceID id = system->GetInstanceID();
    // The trigger message comes every frame; the system goes at its first
    // collision message, which comes before the trigger's in the frame.
    own->action = [&]() {
        if (own->messages.back().rfind("collision:", 0) != 0)
            return;
        if (Object* object = Object::IDToPointer(id))
            DeleteObject(object);
    };
    for (int frame = 0; frame < 20 && Object::IDToPointer(id) != nullptr; ++frame)
    {
        own->messages.clear();
        Frame(0.02f);
    }
    ASSERT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(own->messages, std::vector<std::string>{"collision:floor"})
        << "neither the other half of the pair nor the trigger message";
    EXPECT_TRUE(floor->messages.empty());
    Frame(0.02f);
}

// A particle staying inside for three frames is listed as entering once,
// on the first.
TEST_F(Particles_Physics2D, TriggerListsAnEntryOnceOverThreeFrames)
{
    BoxCollider2D* box = TriggerBox();
    ParticleSystem* system = TriggerSystem("enter", [&](TriggerModule& t) {
        t.collisionShape[2] = PPtr<Component>(box);
        t.inside = TriggerModule::kActionIgnore;
        t.enter = TriggerModule::kActionCallback;
    });
    ParticleMessageReceiver* receiver = AddReceiver(system->GetGameObject());
    std::vector<size_t> listed;
    receiver->action = [&]() { listed.push_back(system->GetBuffer().triggerLists[2].size()); };
    Place(*system, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0)}, {Vector3f(5, 5, 0), Vector3f(0, 0, 0)}});
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.02f);
    EXPECT_EQ(listed, (std::vector<size_t>{1, 0, 0}));
    EXPECT_EQ(system->GetParticleCount(), 2u);
    EXPECT_TRUE(system->GetBuffer().triggerLists[2].empty()) << "cleared after the finish";
}

// Exit kills: the particle that passes through dies once out, the one that
// never entered lives.
TEST_F(Particles_Physics2D, TriggerKillsLeaversOnly)
{
    BoxCollider2D* box = TriggerBox();
    ParticleSystem* system = TriggerSystem("exit", [&](TriggerModule& t) {
        t.collisionShape[0] = PPtr<Component>(box);
        t.inside = TriggerModule::kActionIgnore;
        t.exit = TriggerModule::kActionKill;
    });
    Place(*system, {{Vector3f(0.5f, 0, 0), Vector3f(20, 0, 0)}, {Vector3f(5, 5, 0), Vector3f(0, 0, 0)}});
    Frame(0.02f);  // inside, at 0.9
    Frame(0.02f);  // crossing the edge to 1.3: still touching
    EXPECT_EQ(system->GetParticleCount(), 2u);
    Frame(0.02f);  // out at 1.7
    ASSERT_EQ(system->GetParticleCount(), 1u);
    EXPECT_EQ(system->GetBuffer().position[0][0], 5.0f);
}

// Every shape removed while particles were inside: all of them are listed
// as having left.
TEST_F(Particles_Physics2D, TriggerListsEveryParticleInsideAsLeftWhenTheShapesAreRemoved)
{
    BoxCollider2D* box = TriggerBox();
    ParticleSystem* system = TriggerSystem("removed", [&](TriggerModule& t) {
        t.collisionShape[5] = PPtr<Component>(box);
        t.inside = TriggerModule::kActionIgnore;
        t.exit = TriggerModule::kActionCallback;
    });
    ParticleMessageReceiver* receiver = AddReceiver(system->GetGameObject());
    std::vector<size_t> exits;
    receiver->action = [&]() { exits.push_back(system->GetBuffer().triggerLists[3].size()); };
    Place(*system, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
                    {Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0)},
                    {Vector3f(5, 5, 0), Vector3f(0, 0, 0)}});
    Frame(0.02f);
    static_cast<TriggerModule&>(system->GetModule(kParticleTriggerModule)).collisionShape[5] = PPtr<Component>();
    Frame(0.02f);
    Frame(0.02f);
    EXPECT_EQ(exits, (std::vector<size_t>{0, 2, 0}));
}

// All actions ignored: nothing is tested, the message still comes every
// frame.
TEST_F(Particles_Physics2D, TriggerSendsItsMessageWithAllActionsIgnored)
{
    BoxCollider2D* box = TriggerBox();
    ParticleSystem* system = TriggerSystem("idle", [&](TriggerModule& t) {
        t.collisionShape[0] = PPtr<Component>(box);
        t.inside = TriggerModule::kActionIgnore;
    });
    ParticleMessageReceiver* receiver = AddReceiver(system->GetGameObject());
    Place(*system, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0)}});
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.02f);
    EXPECT_EQ(receiver->messages, std::vector<std::string>(4, "trigger"));
    EXPECT_FALSE(system->GetBuffer().usesTriggerBits);
    EXPECT_EQ(system->GetParticleCount(), 1u);
}

// The defaults kill inside: a particle moving in dies at the end of the
// frame it enters, still present (at 100 %) for the message.
TEST_F(Particles_Physics2D, TriggerKillsEnteringParticlesAtTheEndOfTheirFrameByDefault)
{
    BoxCollider2D* box = TriggerBox();
    ParticleSystem* system = TriggerSystem("inside", [&](TriggerModule& t) {
        t.collisionShape[1] = PPtr<Component>(box);
    });
    ParticleMessageReceiver* receiver = AddReceiver(system->GetGameObject());
    std::vector<float> ages;
    receiver->action = [&]() {
        const ParticleBuffer& b = system->GetBuffer();
        ages.push_back(b.GetCount() == 1 ? b.agePercent[0] : -1.0f);
    };
    Place(*system, {{Vector3f(-1.5f, 0, 0), Vector3f(10, 0, 0)}});
    Frame(0.02f);  // at -1.3
    Frame(0.02f);  // at -1.1
    EXPECT_EQ(system->GetParticleCount(), 1u);
    Frame(0.02f);  // crosses into the box
    EXPECT_EQ(system->GetParticleCount(), 0u);
    ASSERT_EQ(ages.size(), 3u);
    EXPECT_LT(ages[1], 1.0f);
    EXPECT_EQ(ages[2], 100.0f);
}

// A trigger receiver that destroys the death sub-emitter: the kills that
// follow record nothing for it (and read nothing of it).
TEST_F(Particles_Physics2D, TriggerKillsAfterTheReceiverDestroyedTheSubEmitter)
{
    BoxCollider2D* box = TriggerBox();
    ParticleSystem* child = AddSystem(*MakeNode("child"), [](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 0.0f;
        s.GetMainSettings().playOnAwake = false;
    });
    ParticleSystem* system = TriggerSystem("parent", [&](TriggerModule& t) {
        t.collisionShape[0] = PPtr<Component>(box);
    });
    SubModule& sub = static_cast<SubModule&>(system->GetModule(kParticleSubModule));
    sub.enabled = true;
    sub.subEmitterDeath = PPtr<ParticleSystem>(child);
    ParticleMessageReceiver* receiver = AddReceiver(system->GetGameObject());
    const InstanceID childID = child->GetInstanceID();
    receiver->action = [&]() {
        if (Object* object = Object::IDToPointer(childID))
            DeleteObject(object);
    };
    Place(*system, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0)}});
    Frame(0.02f);
    EXPECT_EQ(Object::IDToPointer(childID), nullptr);
    EXPECT_EQ(system->GetParticleCount(), 0u) << "killed inside";
    EXPECT_EQ(system->GetState().subEmitterRequestCount, 0u);
}

namespace
{
// Forwards every operation to the 2D module and notes whether a particle
// query came from the main thread.
class ThreadNotingPhysics2D : public IPhysics2D
{
public:
    explicit ThreadNotingPhysics2D(IPhysics2D& inner) : m_Inner(inner) {}

    void Simulate() override { m_Inner.Simulate(); }
    void Interpolate() override { m_Inner.Interpolate(); }
    ScriptingObjectPtr CreateScriptCollision2D(const void* record) override
    {
        return m_Inner.CreateScriptCollision2D(record);
    }
    bool GetRayIntersection(const Physics2DRay& ray, int32_t layerMask, RaycastHit2D& outHit, float distance) override
    {
        Note();
        return m_Inner.GetRayIntersection(ray, layerMask, outHit, distance);
    }
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override { return m_Inner.GetHitGameObject(hit); }
    int32_t BatchCircleCast(const BatchCircleCastRequest2D* requests, int32_t requestCount,
                            BatchCircleCastResult2D* outResults, int32_t layerMask, int32_t limit) override
    {
        Note();
        return m_Inner.BatchCircleCast(requests, requestCount, outResults, layerMask, limit);
    }
    int32_t CollidersFromInstanceIDs(const int32_t* instanceIDs, int32_t count, Collider2D** outColliders) override
    {
        Note();
        return m_Inner.CollidersFromInstanceIDs(instanceIDs, count, outColliders);
    }
    void TestSegmentsAgainstColliders(ParticleSegment2D* segments, int32_t segmentCount, Collider2D* const* colliders,
                                      int32_t colliderCount) override
    {
        Note();
        m_Inner.TestSegmentsAgainstColliders(segments, segmentCount, colliders, colliderCount);
    }

    int onMain = 0;
    int elsewhere = 0;

private:
    void Note()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++(Thread::CurrentThreadIsMainThread() ? onMain : elsewhere);
    }

    IPhysics2D& m_Inner;
    std::mutex m_Lock;
};
}  // namespace

// Eight systems colliding with the 2D world and four testing a trigger, all
// updated in the same frames while plain systems update on jobs: the 2D
// module is asked only from the main thread, and the particles still bounce.
TEST_F(Particles_Physics2D, SystemsOfManyJobsAskThe2DWorldOnlyFromTheMainThread)
{
    AddBox("floor", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(40.0f, 1.0f), false);
    BoxCollider2D* trigger = TriggerBox();
    ThreadNotingPhysics2D noting(*GetIPhysics2D());
    IPhysics2D* module = SetIPhysics2D(&noting);
    JobQueue queue(4, 262144, -1, 3, "Particle test jobs", "Particle worker");
    GetParticleSystemManager().SetQueue(&queue);
    std::vector<ParticleSystem*> colliding;
    for (int i = 0; i < 8; ++i)
    {
        Transform* node = DownwardNode("colliding", Vector3f(-16.0f + 4.0f * static_cast<float>(i), 2.0f, 0.0f));
        colliding.push_back(AddSystem(*node, [](ParticleSystem& s) {
            EmitDownwards(s, 200.0f, 5.0f, 2.0f);
            CollisionModule& collision = s.GetCollisionModule();
            collision.enabled = true;
            collision.type = CollisionModule::kTypeWorld;
            collision.collisionMode = CollisionModule::kMode2D;
        }));
    }
    for (int i = 0; i < 4; ++i)
    {
        Transform* node = DownwardNode("testing", Vector3f(0.0f, 1.5f, 0.0f));
        AddSystem(*node, [&](ParticleSystem& s) {
            EmitDownwards(s, 100.0f, 5.0f, 2.0f);
            TriggerModule& t = static_cast<TriggerModule&>(s.GetModule(kParticleTriggerModule));
            t.enabled = true;
            t.collisionShape[0] = PPtr<Component>(trigger);
            t.inside = TriggerModule::kActionKill;
        });
    }
    std::vector<ParticleSystem*> plain;
    for (int i = 0; i < 8; ++i)
        plain.push_back(AddSystem(*DownwardNode("plain", Vector3f(0.0f, 0.0f, 0.0f)), [](ParticleSystem& s) {
            EmitDownwards(s, 300.0f, 5.0f, 2.0f);
        }));
    for (int frame = 0; frame < 40; ++frame)
        Frame(0.02f);
    ParticleSystem::SyncJobs(false);
    GetParticleSystemManager().SetQueue(nullptr);
    queue.Stop(JobQueue::kStopImmediately);
    SetIPhysics2D(module);
    EXPECT_GT(noting.onMain, 0);
    EXPECT_EQ(0, noting.elsewhere);
    for (ParticleSystem* system : colliding)
    {
        size_t rising = 0;
        const ParticleBuffer& b = system->GetBuffer();
        for (size_t i = 0; i < b.GetCount(); ++i)
            rising += b.velocity[1][i] > 0.0f ? 1u : 0u;
        EXPECT_GT(rising, 0u);
    }
    // Every system emits downwards, so a rising particle is one that
    // bounced: the plain systems, which meet nothing, have none.
    for (ParticleSystem* system : plain)
    {
        const ParticleBuffer& b = system->GetBuffer();
        ASSERT_GT(b.GetCount(), 0u);
        for (size_t i = 0; i < b.GetCount(); ++i)
            EXPECT_LT(b.velocity[1][i], 0.0f);
    }
}
