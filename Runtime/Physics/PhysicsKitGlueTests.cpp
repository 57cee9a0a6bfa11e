// The kit glue: the memory stream's growth and reads, the error levels, the
// allocator's alignment, and kit tasks run as engine jobs while the main
// thread helps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Physics/PhysicsKitGlue.h"

namespace
{
using namespace physx;

// Follows both growth rules: 10 bytes into an empty stream add the fixed 4096, then 5000 bytes no
// longer fit and add twice their size. Reading must stop at 5010 although the capacity is 14096.
TEST(Physics_MemoryStream, AnOwnedStreamGrowsInStepsAndReadsOnlyWhatWasWritten)
{
    basetest::EnsureObjectCore();
    MemoryStream stream(nullptr, 0);
    std::vector<uint8_t> ten(10, 7), big(5000, 9);
    EXPECT_EQ(stream.write(ten.data(), 10), 10u);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    EXPECT_EQ(stream.write(big.data(), 5000), 5000u);
    EXPECT_EQ(stream.GetCapacity(), 4096u + 10000u);
    EXPECT_EQ(stream.GetWrittenLength(), 5010u);
    std::vector<uint8_t> back(8000, 0);
    EXPECT_EQ(stream.read(back.data(), 8000), 5010u) << "reads stop at what was written";
    EXPECT_EQ(back[9], 7);
    // Index 10 is the first byte of the second write, so the old contents were carried over when
    // the buffer grew.
    EXPECT_EQ(back[10], 9);
    EXPECT_EQ(back[5009], 9);
    EXPECT_EQ(stream.read(back.data(), 1), 0u);
    stream.Rewind();
    EXPECT_EQ(stream.read(back.data(), 4), 4u);
}

// Nothing is written here, so the written length stays 0 and the read limit has to come from the
// size given to the constructor.
TEST(Physics_MemoryStream, ACallersBufferIsReadToItsEnd)
{
    uint8_t bytes[40];
    for (int i = 0; i < 40; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    MemoryStream stream(bytes, sizeof(bytes));
    uint8_t out[100] = {};
    EXPECT_EQ(stream.read(out, 100), 40u);
    EXPECT_EQ(out[39], 39);
    EXPECT_EQ(stream.read(out, 100), 0u);
}

TEST(Physics_ErrorStream, EachKitCodeGoesToTheLogAsItsLevelSays)
{
    basetest::EnsureObjectCore();
    // Messages logged once are remembered across tests; without this an earlier identical message
    // could swallow the single entry expected for eDEBUG_INFO.
    ClearLogOnceMessages();
    // Each case reports the same message several times and states how many entries must arrive:
    // three debug infos leave one, two invalid parameters leave two.
    struct Case
    {
        PxErrorCode::Enum code;
        int reports;
        size_t logged;
        LogType type;
    } cases[] = {
        {PxErrorCode::eDEBUG_WARNING, 1, 0, LogType_Log},
        {PxErrorCode::ePERF_WARNING, 1, 0, LogType_Log},
        {PxErrorCode::eDEBUG_INFO, 3, 1, LogType_Log},  // once
        {PxErrorCode::eINVALID_PARAMETER, 2, 2, LogType_Error},
        {PxErrorCode::eOUT_OF_MEMORY, 1, 1, LogType_Error},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the entry counts separate.
        LogCapture capture;
        for (int i = 0; i < c.reports; ++i)
            GetPhysicsErrorStream().reportError(c.code, "kit says", "KitFile.cpp", 12);
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), c.logged) << c.code;
        for (const LogCapture::Entry& e : entries)
        {
            EXPECT_EQ(e.message, "kit says");
            EXPECT_EQ(e.type, c.type) << c.code;
        }
    }
}

TEST(Physics_Allocator, BlocksAreAlignedTo16Bytes)
{
    basetest::EnsureObjectCore();
    for (size_t size : {1u, 15u, 100u, 4096u})
    {
        void* block = GetNovodexAllocator().allocate(size, "test", __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        // Writes the whole block, so that its full size is used and not just its address checked.
        std::memset(block, 0xAB, size);
        GetNovodexAllocator().deallocate(block);
    }
}

// A scene stepped the engine's way: its tasks become jobs of the engine's
// queue, and the completion task is waited for by helping.
TEST(Physics_JobDispatcher, AStepRunsAsEngineJobsWhileTheMainThreadHelps)
{
    basetest::EnsureObjectCore();
    // The queue may already exist from another test; only the one that created it destroys it at
    // the end.
    const bool ownQueue = !IsJobQueueCreated();
    if (ownQueue)
        CreateJobQueue();
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetNovodexAllocator(), GetPhysicsErrorStream());
    ASSERT_NE(foundation, nullptr);
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    PxInitExtensions(*physics);
    PxMaterial* material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
    desc.filterShader = &PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    PxScene* scene = physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(GetPhysxJobDispatcher().getWorkerCount(), GetJobQueueThreadCount());
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0.0f, 10.0f, 0.0f)));
    ball->createShape(PxSphereGeometry(0.5f), *material);
    PxRigidBodyExt::setMassAndUpdateInertia(*ball, 1.0f);
    scene->addActor(*ball);
    CompletionTask& completion = GetPhysicsCompletionTask();
    // Sixty steps of 1/60 make one second. The closed form gives a fall of 0.5 * 9.81 = 4.905, and
    // updating velocity before position gives 9.81 / 3600 * 1830 = 4.987; both lie within the 0.1
    // allowed around 4.9.
    for (int i = 0; i < 60; ++i)
    {
        // The order matters: Prepare takes a reference, simulate makes the task depend on the
        // step, and removeReference drops the caller's hold so that the task can run once the step
        // is done.
        completion.Prepare(*scene);
        scene->simulate(1.0f / 60.0f, &completion);
        completion.removeReference();
        completion.WaitHelping();
        EXPECT_TRUE(completion.IsDone());
        // The completion task only signals the end of the work; fetchResults closes the step, and
        // the next simulate needs that.
        ASSERT_TRUE(scene->fetchResults(true));
    }
    EXPECT_STREQ(completion.getName(), "Completion Task");
    // A second of free fall: about 4.9 units.
    EXPECT_NEAR(ball->getGlobalPose().p.y, 10.0f - 4.9f, 0.1f);
    // Objects go before what made them: scene and material before the physics object, and the
    // foundation last.
    scene->release();
    material->release();
    PxCloseExtensions();
    physics->release();
    foundation->release();
    if (ownQueue)
        DestroyJobQueue();
}
}  // namespace
