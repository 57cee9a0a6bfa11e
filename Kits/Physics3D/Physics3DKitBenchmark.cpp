// The kit against Debian's Bullet on the same work, one thread each:
// 500 boxes dropped in a loose lattice onto a ground box settle for 300
// steps of 1/60 s (friction 0.6, no bounce, mass 1; the kit with the
// engine's solver counts of 6 and 1, Bullet with its default solver).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Kits/Physics3D/PxPhysicsAPI.h"

namespace
{
using namespace physx;

const int kBoxes = 500;
const int kSteps = 300;
const PxReal kStep = 1.0f / 60.0f;

class Allocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~static_cast<size_t>(15));
    }
    void deallocate(void* ptr) override { std::free(ptr); }
};

class Errors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

class InlineDispatcher : public PxCpuDispatcher
{
public:
    void submitTask(PxBaseTask& task) override
    {
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
};

// Where box i starts: ten by ten, five layers 1.5 apart, a little turned
// (no two touch).
void BoxStart(int i, PxVec3& position, PxQuat& rotation)
{
    const int x = i % 10, z = (i / 10) % 10, layer = i / 100;
    position = PxVec3(static_cast<PxReal>(x) * 1.5f - 6.75f, 1.0f + static_cast<PxReal>(layer) * 1.5f,
                      static_cast<PxReal>(z) * 1.5f - 6.75f);
    rotation = PxQuat(0.03f * static_cast<PxReal>(i % 13), PxVec3(0.0f, 1.0f, 0.0f)) *
               PxQuat(0.05f * static_cast<PxReal>(i % 7), PxVec3(1.0f, 0.0f, 0.0f));
}

struct KitWorld
{
    KitWorld()
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        PxInitExtensions(*physics);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
        desc.filterShader = &PxDefaultSimulationFilterShader;
        desc.cpuDispatcher = &dispatcher;
        desc.flags = PxSceneFlags(PxSceneFlag::eENABLE_CCD);
        scene = physics->createScene(desc);
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0.0f, -0.5f, 0.0f)));
        ground->createShape(PxBoxGeometry(50.0f, 0.5f, 50.0f), *material);
        scene->addActor(*ground);
        for (int i = 0; i < kBoxes; ++i)
        {
            PxVec3 p;
            PxQuat q;
            BoxStart(i, p, q);
            PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(p, q));
            box->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
            PxRigidBodyExt::setMassAndUpdateInertia(*box, 1.0f);
            box->setSolverIterationCounts(6, 1);
            scene->addActor(*box);
            boxes.push_back(box);
        }
    }
    ~KitWorld()
    {
        scene->release();
        material->release();
        PxCloseExtensions();
        physics->release();
        foundation->release();
    }
    void Step()
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    double MeanHeight() const
    {
        double sum = 0.0;
        for (const PxRigidDynamic* b : boxes)
            sum += b->getGlobalPose().p.y;
        return sum / kBoxes;
    }

    Allocator allocator;
    Errors errors;
    InlineDispatcher dispatcher;
    PxFoundation* foundation;
    PxPhysics* physics;
    PxMaterial* material;
    PxScene* scene;
    std::vector<PxRigidDynamic*> boxes;
};

struct BulletWorld
{
    BulletWorld()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration), box(btVector3(0.5f, 0.5f, 0.5f)),
          groundShape(btVector3(50.0f, 0.5f, 50.0f))
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        btTransform groundPose;
        groundPose.setIdentity();
        groundPose.setOrigin(btVector3(0.0f, -0.5f, 0.0f));
        AddBody(&groundShape, groundPose, 0.0f);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        box.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kBoxes; ++i)
        {
            PxVec3 p;
            PxQuat q;
            BoxStart(i, p, q);
            btTransform pose(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
            AddBody(&box, pose, 1.0f, inertia);
        }
    }
    ~BulletWorld()
    {
        for (btRigidBody* body : bodies)
        {
            world.removeRigidBody(body);
            delete body->getMotionState();
            delete body;
        }
    }
    void AddBody(btCollisionShape* shape, const btTransform& pose, btScalar mass, const btVector3& inertia = btVector3(0, 0, 0))
    {
        btRigidBody::btRigidBodyConstructionInfo info(mass, new btDefaultMotionState(pose), shape, inertia);
        info.m_friction = 0.6f;
        info.m_restitution = 0.0f;
        btRigidBody* body = new btRigidBody(info);
        world.addRigidBody(body);
        bodies.push_back(body);
    }
    void Step() { world.stepSimulation(kStep, 0, kStep); }
    double MeanHeight() const
    {
        double sum = 0.0;
        for (size_t i = 1; i < bodies.size(); ++i)
            sum += bodies[i]->getWorldTransform().getOrigin().y();
        return sum / kBoxes;
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape box;
    btBoxShape groundShape;
    std::vector<btRigidBody*> bodies;
};

// The mean height the boxes come to rest at is reported beside the time,
// so that both sides can be seen to have done the same settling.
template<class World>
void Settle(benchmark::State& state)
{
    double height = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        World* world = new World();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            world->Step();
        state.PauseTiming();
        height = world->MeanHeight();
        delete world;
        state.ResumeTiming();
    }
    state.counters["meanHeight"] = height;
}

void BM_Physics3DKit_Settle500BoxesFor300Steps(benchmark::State& state)
{
    Settle<KitWorld>(state);
}
BENCHMARK(BM_Physics3DKit_Settle500BoxesFor300Steps)->Unit(benchmark::kMillisecond);

void BM_Bullet_Settle500BoxesFor300Steps(benchmark::State& state)
{
    Settle<BulletWorld>(state);
}
BENCHMARK(BM_Bullet_Settle500BoxesFor300Steps)->Unit(benchmark::kMillisecond);
}  // namespace
