#pragma once

// Test support for the 3D physics kit: host callbacks that count and check
// (a counting allocator, an error recorder), two CPU dispatchers (one that
// runs every task at once on the submitting thread, one over a job queue of
// its own with a chosen number of workers), a completion task like the
// engine's, and a world fixture that brings up the foundation, physics and
// one scene and checks at the end that every block was given back.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Physics3D/PxPhysicsAPI.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace physkittest
{
using namespace physx;

// Every block 16-byte aligned from the C library, counted; can be told to
// fail from the nth allocation on.
class CountingAllocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        const long n = m_Allocations.fetch_add(1);
        if (m_FailFrom >= 0 && n >= m_FailFrom)
            return nullptr;
        void* block = std::aligned_alloc(16, (size + 15) & ~static_cast<size_t>(15));
        if (block != nullptr)
            m_Live.fetch_add(1);
        return block;
    }
    void deallocate(void* ptr) override
    {
        if (ptr == nullptr)
            return;
        m_Live.fetch_sub(1);
        std::free(ptr);
    }
    long Live() const { return m_Live.load(); }
    long Allocations() const { return m_Allocations.load(); }
    void FailFrom(long n) { m_FailFrom = n; }

private:
    std::atomic<long> m_Live{0};
    std::atomic<long> m_Allocations{0};
    long m_FailFrom = -1;
};

class RecordingErrors : public PxErrorCallback
{
public:
    struct Entry
    {
        PxErrorCode::Enum code;
        std::string message;
    };
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back({code, message});
    }
    std::vector<Entry> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<Entry> out;
        out.swap(m_Entries);
        return out;
    }
    // The number of reports with the code whose text holds the fragment.
    int Count(PxErrorCode::Enum code, const char* fragment = "")
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int n = 0;
        for (const Entry& e : m_Entries)
            n += e.code == code && e.message.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

// Runs each task on the submitting thread before returning.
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

// The engine's way: each task becomes one job of a queue (here one of the
// dispatcher's own with the given number of workers); the waiting thread
// helps by running queued jobs.
class JobQueueDispatcher : public PxCpuDispatcher
{
public:
    explicit JobQueueDispatcher(unsigned workers)
        : m_Queue(new JobQueue(workers, 0, -1, 0, "PhysicsKitTest", "PhysicsKitTest Worker"))
    {
    }
    ~JobQueueDispatcher() override { m_Queue->Stop(JobQueue::kStopWhenOutOfWork); }

    void submitTask(PxBaseTask& task) override
    {
        JobFence fence;
        m_Queue->ScheduleJob(fence, &RunTask, &task);
    }
    PxU32 getWorkerCount() const override { return m_Queue->GetWorkerCount(); }
    bool Help() { return m_Queue->RunOneJob(); }

private:
    static void RunTask(void* data)
    {
        PxBaseTask* task = static_cast<PxBaseTask*>(data);
        task->run();
        task->release();
    }
    std::unique_ptr<JobQueue> m_Queue;
};

class CompletionTask : public PxLightCpuTask
{
public:
    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }
    bool Done() const { return m_Done.load(std::memory_order_acquire); }
    void Reset() { m_Done.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_Done{false};
};

// Records what the scene reports, in order, as text lines.
class RecordingEvents : public PxSimulationEventCallback
{
public:
    void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            broken.push_back(constraints[i].externalReference);
    }
    void onWake(PxActor** actors, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            woken.push_back(actors[i]);
    }
    void onSleep(PxActor** actors, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            slept.push_back(actors[i]);
    }
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 nbPairs) override
    {
        for (PxU32 i = 0; i < nbPairs; ++i)
        {
            Contact c;
            c.actors[0] = header.actors[0];
            c.actors[1] = header.actors[1];
            c.headerFlags = header.flags.bits();
            c.shapes[0] = pairs[i].shapes[0];
            c.shapes[1] = pairs[i].shapes[1];
            c.events = pairs[i].events.bits();
            c.flags = pairs[i].flags.bits();
            PxContactPairPoint points[16];
            const PxU32 n = pairs[i].extractContacts(points, 16);
            c.points.assign(points, points + n);
            contacts.push_back(c);
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            triggers.push_back(pairs[i]);
    }

    struct Contact
    {
        PxRigidActor* actors[2];
        PxU16 headerFlags;
        PxShape* shapes[2];
        PxU16 events;
        PxU16 flags;
        std::vector<PxContactPairPoint> points;
    };
    std::vector<void*> broken;
    std::vector<PxActor*> woken, slept;
    std::vector<Contact> contacts;
    std::vector<PxTriggerPair> triggers;
    void Clear()
    {
        broken.clear();
        woken.clear();
        slept.clear();
        contacts.clear();
        triggers.clear();
    }
};

// Foundation, physics (with extensions), one material and one scene; the
// teardown releases them and checks that every block went back.
class KitWorld : public ::testing::Test
{
public:
    // workers < 0: the inline dispatcher.
    void Start(int workers = -1, PxSimulationFilterShader shader = &PxDefaultSimulationFilterShader,
               PxSceneFlags sceneFlags = PxSceneFlags(PxSceneFlag::eENABLE_CCD))
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        ASSERT_TRUE(PxInitExtensions(*physics));
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        if (workers >= 0)
            jobs.reset(new JobQueueDispatcher(static_cast<unsigned>(workers)));
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
        desc.filterShader = shader;
        desc.cpuDispatcher = jobs ? static_cast<PxCpuDispatcher*>(jobs.get()) : &inlineDispatcher;
        desc.flags = sceneFlags;
        desc.simulationEventCallback = &events;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }

    void TearDown() override
    {
        if (foundation == nullptr)
            return;
        if (scene != nullptr)
            scene->release();
        if (material != nullptr)
            material->release();
        if (physics != nullptr)
        {
            PxCloseExtensions();
            physics->release();
        }
        jobs.reset();
        foundation->release();
        scene = nullptr;
        material = nullptr;
        physics = nullptr;
        foundation = nullptr;
        EXPECT_EQ(allocator.Live(), 0) << "blocks not given back to the allocator";
    }

    // One step the way the engine makes it: a completion task, the waiting
    // thread helping until it has run, then the blocking fetch.
    void Step(PxReal dt = 1.0f / 60.0f)
    {
        completion.Reset();
        completion.setContinuation(*scene->getTaskManager(), nullptr);
        scene->simulate(dt, &completion);
        completion.removeReference();
        while (!completion.Done())
        {
            if (!jobs || !jobs->Help())
                std::this_thread::yield();
        }
        ASSERT_TRUE(scene->fetchResults(true));
    }
    void Steps(int count, PxReal dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            Step(dt);
    }

    PxRigidStatic* AddGround(PxReal top = 0.0f, PxMaterial* m = nullptr)
    {
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0.0f, top - 0.5f, 0.0f)));
        ground->createShape(PxBoxGeometry(50.0f, 0.5f, 50.0f), m != nullptr ? *m : *material);
        scene->addActor(*ground);
        return ground;
    }
    PxRigidDynamic* AddBody(const PxGeometry& geometry, const PxTransform& pose, PxReal mass = 1.0f,
                            PxMaterial* m = nullptr)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(pose);
        body->createShape(geometry, m != nullptr ? *m : *material);
        PxRigidBodyExt::setMassAndUpdateInertia(*body, mass);
        scene->addActor(*body);
        return body;
    }

    CountingAllocator allocator;
    RecordingErrors errors;
    InlineDispatcher inlineDispatcher;
    std::unique_ptr<JobQueueDispatcher> jobs;
    RecordingEvents events;
    CompletionTask completion;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
};

// A world outside a fixture (several in one test, one after the other).
struct LocalWorld : KitWorld
{
    void TestBody() override {}
    ~LocalWorld() override { TearDown(); }
};

// A stream over a byte vector, for cooking and reading meshes.
class ByteStream : public PxOutputStream, public PxInputStream
{
public:
    PxU32 write(const void* src, PxU32 count) override
    {
        const PxU8* p = static_cast<const PxU8*>(src);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    PxU32 read(void* dest, PxU32 count) override
    {
        const size_t left = bytes.size() - position;
        const PxU32 n = static_cast<PxU32>(left < count ? left : count);
        if (n > 0)
            std::memcpy(dest, bytes.data() + position, n);
        position += n;
        return n;
    }
    std::vector<PxU8> bytes;
    size_t position = 0;
};
}  // namespace physkittest
