// The kit against Debian's Bullet on the same work, one thread each:
// 500 boxes dropped in a loose lattice onto a ground box settle for 300
// steps of 1/60 s (friction 0.6, no bounce, mass 1; the kit with the
// engine's solver counts of 6 and 1, Bullet with its default solver); and
// 10,000 closest-hit rays into 1,000 still boxes (the kit's scene ray cast
// against Bullet's collision world ray test over its dynamic tree).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Kits/Physics3D/PxPhysicsAPI.h"

namespace
{
using namespace physx;

// Times the kit and Bullet on two workloads, settling a pile of boxes and casting rays into still
// ones. Both sides draw their input from the same functions, BoxStart for the pile and RayBox and
// MakeRays for the rays, so a change there changes both alike. The templates Settle and CastRays
// drive whichever world they are given: a pile world offers Step and MeanHeight, a ray world
// offers Cast. Building the worlds stays outside the measured time, and each run also reports
// result figures for comparing the two sides.
const int kBoxes = 500;
const int kSteps = 300;
const PxReal kStep = 1.0f / 60.0f;

class Allocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to the next 16: 20 becomes 32, and 32 stays 32.
        return std::aligned_alloc(16, (size + 15) & ~static_cast<size_t>(15));
    }
    void deallocate(void* ptr) override { std::free(ptr); }
};

class Errors : public PxErrorCallback
{
public:
    // Drops every report, so the kit's messages never reach the benchmark's output.
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

class InlineDispatcher : public PxCpuDispatcher
{
public:
    // Runs the task on the submitting thread before returning, which keeps the kit's side to one
    // thread. The release must follow the run, as it tells the task system that the task is
    // finished.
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
    // The digits of i pick the cell: box 237 has x 7, z 3 and layer 2, so it starts at (3.75, 4,
    // -2.25). Subtracting 6.75, half of 9 * 1.5, centres the lattice on the origin.
    const int x = i % 10, z = (i / 10) % 10, layer = i / 100;
    position = PxVec3(static_cast<PxReal>(x) * 1.5f - 6.75f, 1.0f + static_cast<PxReal>(layer) * 1.5f,
                      static_cast<PxReal>(z) * 1.5f - 6.75f);
    // The right-hand turn applies first: a tilt about x of up to 0.3 radians, then a turn about y
    // of up to 0.36. The periods 13 and 7 share no factor, so neighbours differ. Box 237 gets 0.09
    // about y and 0.3 about x.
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
        // Centred half a unit down with a half height of 0.5, so the ground's top face lies at y =
        // 0, and a box lying flat on it has its centre at 0.5.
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
            // Must come after createShape, because the inertia is worked out from the shapes the
            // body has.
            PxRigidBodyExt::setMassAndUpdateInertia(*box, 1.0f);
            box->setSolverIterationCounts(6, 1);
            scene->addActor(*box);
            boxes.push_back(box);
        }
    }
    // Releases in reverse order of creation: the scene and material before the physics that made
    // them, the extensions while the physics still exists, and the foundation last.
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
        // simulate only starts the step; fetchResults(true) waits for it to end and makes the new
        // poses visible, so both calls are needed before the next step or a read of the poses.
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    // The lattice starts with a mean of 4, from layers at 1, 2.5, 4, 5.5 and 7, so a settled pile
    // shows up as a clearly lower figure.
    double MeanHeight() const
    {
        double sum = 0.0;
        for (const PxRigidDynamic* b : boxes)
            sum += b->getGlobalPose().p.y;
        return sum / kBoxes;
    }

    // The foundation and the scene keep using these three objects, so they are members: they
    // outlive the releases made in the destructor's body.
    Allocator allocator;
    Errors errors;
    InlineDispatcher dispatcher;
    PxFoundation* foundation;
    PxPhysics* physics;
    PxMaterial* material;
    PxScene* scene;
    // Holds the dynamic boxes only, without the ground, so MeanHeight can divide by kBoxes.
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
        // Mass 0 makes a body static in Bullet. The ground is added first and so takes index 0 in
        // bodies, which MeanHeight relies on.
        AddBody(&groundShape, groundPose, 0.0f);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        // One inertia serves all the boxes, since they share one shape and one mass.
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
    // Each body leaves the world before it is deleted, so the world never holds a dangling
    // pointer. Bullet does not delete motion states, so the one made in AddBody is deleted here,
    // before the body that leads to it.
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
    // With zero substeps allowed, Bullet advances by exactly the time given, in a single step,
    // instead of saving time up and interpolating; each call therefore matches one kit step.
    void Step() { world.stepSimulation(kStep, 0, kStep); }
    double MeanHeight() const
    {
        double sum = 0.0;
        // Starts at 1 to leave out the ground.
        for (size_t i = 1; i < bodies.size(); ++i)
            sum += bodies[i]->getWorldTransform().getOrigin().y();
        return sum / kBoxes;
    }

    // The order of these members matters: the world is built from pointers to the four above it,
    // so they must be constructed before it and destroyed after it.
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
        // Every iteration needs a fresh lattice, as a settled pile would cost far less to step.
        // The world lives on the heap so that both its construction and its deletion can fall
        // inside the paused stretches.
        World* world = new World();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            world->Step();
        state.PauseTiming();
        // Read before the world is deleted; the counter shows the value of the last iteration.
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
// --- rays ----------------------------------------------------------------------

const int kRayBoxes = 1000;
const int kRays = 10000;
// Longest distance a cast looks; Bullet's hit fractions are also scaled by it.
const PxReal kRayLength = 100.0f;

// A fixed sequence of numbers in [0, 1).
struct Sequence
{
    explicit Sequence(unsigned seed) : state(seed) {}
    // The state wraps modulo 2^32 by unsigned arithmetic. Its upper 24 bits fit a float exactly,
    // so the result stays below 1, at most 16777215 / 16777216. Seed 3 gives state 1018897798,
    // then 3980069 after the shift, and returns about 0.2372.
    PxReal Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<PxReal>(state >> 8) / 16777216.0f;
    }
    unsigned state;
};

// Box i: somewhere in a 60-unit cube, sizes from 0.25 to 1.25, turned.
void RayBox(Sequence& seq, PxVec3& position, PxQuat& rotation, PxVec3& half)
{
    // Each call takes ten numbers from the sequence, so a box depends on all the calls before it.
    // Two worlds get the same boxes only if they start from the same seed and make the same calls.
    position = PxVec3(seq.Next() * 60.0f - 30.0f, seq.Next() * 60.0f - 30.0f, seq.Next() * 60.0f - 30.0f);
    // The 0.1 added to y keeps the axis from having zero length, which could not be normalised.
    rotation = PxQuat(seq.Next() * 6.0f, PxVec3(seq.Next(), seq.Next() + 0.1f, seq.Next()).getNormalized());
    // These are half extents, so the full edges run from 0.5 up to 2.5.
    half = PxVec3(0.25f + seq.Next(), 0.25f + seq.Next(), 0.25f + seq.Next());
}

struct Ray
{
    PxVec3 origin, dir;
};

std::vector<Ray> MakeRays()
{
    Sequence seq(7u);
    std::vector<Ray> rays;
    for (int i = 0; i < kRays; ++i)
    {
        Ray r;
        // Origins fill a 70-unit cube, a little larger than the one holding the box centres, so
        // some rays start outside the field.
        r.origin = PxVec3(seq.Next() * 70.0f - 35.0f, seq.Next() * 70.0f - 35.0f, seq.Next() * 70.0f - 35.0f);
        // The small offset on z leaves a usable direction even when all three draws are exactly
        // 0.5. Unit length matters, because both casts treat distance along the ray as length.
        r.dir = PxVec3(seq.Next() - 0.5f, seq.Next() - 0.5f, seq.Next() - 0.5f + 1e-3f).getNormalized();
        rays.push_back(r);
    }
    return rays;
}

struct KitRayWorld
{
    KitRayWorld()
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.filterShader = &PxDefaultSimulationFilterShader;
        desc.cpuDispatcher = &dispatcher;
        scene = physics->createScene(desc);
        // The seed must equal the one in BulletRayWorld, or the two sides would be casting into
        // different boxes.
        Sequence seq(3u);
        for (int i = 0; i < kRayBoxes; ++i)
        {
            PxVec3 p, h;
            PxQuat q;
            RayBox(seq, p, q, h);
            PxRigidStatic* box = physics->createRigidStatic(PxTransform(p, q));
            box->createShape(PxBoxGeometry(h), *material);
            scene->addActor(*box);
        }
        PxRaycastBuffer warm;  // builds the query tree before the timing
        scene->raycast(PxVec3(0.0f), PxVec3(1.0f, 0.0f, 0.0f), 1.0f, warm);
    }
    ~KitRayWorld()
    {
        scene->release();
        material->release();
        physics->release();
        foundation->release();
    }
    // The distance to the closest box, or -1.
    PxReal Cast(const Ray& r)
    {
        PxRaycastBuffer hit;
        // The block is read only when the cast reports a hit. A distance of 0 is still a hit,
        // which is why -1 marks a miss.
        return scene->raycast(r.origin, r.dir, kRayLength, hit) ? hit.block.distance : -1.0f;
    }

    Allocator allocator;
    Errors errors;
    InlineDispatcher dispatcher;
    PxFoundation* foundation;
    PxPhysics* physics;
    PxMaterial* material;
    PxScene* scene;
};

struct BulletRayWorld
{
    BulletRayWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration)
    {
        Sequence seq(3u);
        for (int i = 0; i < kRayBoxes; ++i)
        {
            PxVec3 p, h;
            PxQuat q;
            RayBox(seq, p, q, h);
            btBoxShape* shape = new btBoxShape(btVector3(h.x, h.y, h.z));
            // Bullet gives convex shapes a collision margin by default; with it at zero the box is
            // described by its plain half extents.
            shape->setMargin(0.0f);
            btCollisionObject* object = new btCollisionObject();
            object->setCollisionShape(shape);
            object->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z)));
            world.addCollisionObject(object);
            // A collision object only points to its shape and does not own it, so the shapes are
            // kept here for the destructor to delete.
            shapes.push_back(shape);
            objects.push_back(object);
        }
        world.updateAabbs();
    }
    // The objects go before the shapes, because an object still refers to its shape while it is
    // being removed from the world.
    ~BulletRayWorld()
    {
        for (btCollisionObject* o : objects)
        {
            world.removeCollisionObject(o);
            delete o;
        }
        for (btBoxShape* s : shapes)
            delete s;
    }
    PxReal Cast(const Ray& r)
    {
        const btVector3 from(r.origin.x, r.origin.y, r.origin.z);
        // Bullet takes two end points and answers with a fraction of the way between them. As the
        // direction has unit length, a fraction of 0.25 means a distance of 25.
        const btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * kRayLength;
        btCollisionWorld::ClosestRayResultCallback hit(from, to);
        world.rayTest(from, to, hit);
        return hit.hasHit() ? hit.m_closestHitFraction * kRayLength : -1.0f;
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    std::vector<btBoxShape*> shapes;
    std::vector<btCollisionObject*> objects;
};

// The number of rays that hit and the sum of their distances are reported
// beside the time, so both sides can be seen to have done the same work.
// They differ a little: Bullet's default ray test against a convex shape
// is approximate (its distances come out a few thousandths short, and
// about one ray in two hundred grazing an edge counts as a hit), where the
// kit's ray-box test is exact.
template<class World>
void CastRays(benchmark::State& state)
{
    // The world and the rays are built once, ahead of the loop, so only the casts are timed; the
    // casts leave the boxes where they are, so every iteration repeats the same work.
    World world;
    const std::vector<Ray> rays = MakeRays();
    int hits = 0;
    double total = 0.0;
    for (auto _ : state)
    {
        // Cleared on each pass, so the counters describe one pass over the rays however many
        // iterations run.
        hits = 0;
        total = 0.0;
        for (const Ray& r : rays)
        {
            const PxReal d = world.Cast(r);
            if (d >= 0.0f)
            {
                ++hits;
                total += d;
            }
        }
        // Marks the sum as used, so the compiler cannot drop the casts that feed it.
        benchmark::DoNotOptimize(total);
    }
    state.counters["hits"] = hits;
    state.counters["distanceSum"] = total;
}

void BM_Physics3DKit_10000RaysInto1000Boxes(benchmark::State& state)
{
    CastRays<KitRayWorld>(state);
}
BENCHMARK(BM_Physics3DKit_10000RaysInto1000Boxes)->Unit(benchmark::kMillisecond);

void BM_Bullet_10000RaysInto1000Boxes(benchmark::State& state)
{
    CastRays<BulletRayWorld>(state);
}
BENCHMARK(BM_Bullet_10000RaysInto1000Boxes)->Unit(benchmark::kMillisecond);
}  // namespace
