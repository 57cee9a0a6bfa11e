/*
 * Culls sphere sets against a box frustum and checks which state changes reach managed listeners,
 * in which order and on which thread. MakeGroup ties a managed group to a native one;
 * CullCullingGroups then works through the registry for one camera, and the listeners write what
 * they receive into a shared journal that the tests compare as text. The journal is read straight
 * after the cull, so the callbacks must have run before that call returns. The later tests follow
 * a native group out of the registry, once through Dispose and once through the finalizer's
 * report, which needs the main thread's call queue to run.
 */
#include "Runtime/ScriptingAPI/CullingGroupBindings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedCullingGroup.h"

namespace qe = QuarnEngine;

namespace
{
// One journal serves the whole process and has no lock, so listeners may write to it only from the
// thread that culls and reads it.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

void RecordA(qe::CullingGroupEvent event)
{
    // The entry reads listener, sphere index, old state, new state: "A 2 0>128" is sphere 2 going
    // from state 0 to 128, which is the visible bit 0x80.
    Journal().push_back("A " + std::to_string(event.m_Index) + " " + std::to_string(event.m_PrevState) + ">" +
                        std::to_string(event.m_ThisState));
}
void RecordB(qe::CullingGroupEvent event)
{
    Journal().push_back("B " + std::to_string(event.m_Index) + " " + std::to_string(event.m_PrevState) + ">" +
                        std::to_string(event.m_ThisState));
}
void Throw(qe::CullingGroupEvent event)
{
    // The entry is written before the raise, so the journal shows how many events were delivered
    // up to the exception.
    Journal().push_back("throw " + std::to_string(event.m_Index));
    mr::RaiseNamed("System", "InvalidOperationException", "a listener failed");
}

// A box frustum |x|, |y|, |z| <= 10.
CullingParameters BoxFrustum()
{
    CullingParameters parameters{};
    const Vector3f normals[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                 Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    // Normals point inward and a point is inside where dot(normal, p) + distance >= 0. Plane 0
    // with normal (1, 0, 0) and distance 10 therefore keeps x >= -10, and plane 1 keeps x <= 10.
    for (int i = 0; i < 6; ++i)
        parameters.cullingPlanes[i] = Plane{normals[i], 10.0f};
    parameters.cullingPlaneCount = 6;
    return parameters;
}

class ScriptingAPI_CullingGroups : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        InitializeCullingGroups();
        InstallCullingGroupScripting();
        // The journal outlives the fixture, so entries of an earlier test would otherwise show up
        // in the next comparison.
        Journal().clear();
    }
    void TearDown() override
    {
        CleanupCullingGroups();
        UninstallCullingGroupScripting();
        apitest::ScriptingAPITest::TearDown();
    }
    // A managed group with a native one for `camera`, listening through fn.
    qe::CullingGroup* MakeGroup(InstanceID camera, void (*listener)(qe::CullingGroupEvent),
                                std::vector<BoundingSphere> spheres)
    {
        qe::CullingGroup* managed = static_cast<qe::CullingGroup*>(apitest::KeepForProcess(mr::New<qe::CullingGroup>()));
        managed->m_OnStateChanged = mr::DelegateFromStatic<qe::CullingGroupStateChanged>(listener);
        CullingGroup* native = CreateManagedCullingGroup(managed);
        native->SetTargetCamera(camera);
        native->SetSpheres(spheres.data(), static_cast<int32_t>(spheres.size()));
        return managed;
    }
    // Gives null once the managed group has let go of its native one, so a test that needs the
    // pointer later has to take it before the disposal.
    static CullingGroup* NativeOf(qe::CullingGroup* managed) { return static_cast<CullingGroup*>(managed->m_Ptr); }

    jobstest::GlobalQueueScope m_Jobs;
    // Built anew with the fixture for each test, so a test may move a plane without affecting the
    // others.
    CullingParameters m_Frustum = BoxFrustum();
};

TEST_F(ScriptingAPI_CullingGroups, ChangesReachTheManagedCallbackInTwoBatches)
{
    // Sphere 0 is inside and sphere 1 lies 30 beyond the x <= 10 plane. Sphere 2 spans y 7 to 11,
    // so it crosses the top plane and still counts as visible.
    qe::CullingGroup* group =
        MakeGroup(3, &RecordA, {{Vector3f(0, 0, 0), 1.0f}, {Vector3f(40, 0, 0), 1.0f}, {Vector3f(0, 9, 0), 2.0f}});
    CullCullingGroups(*GetCullingGroupRegistry(), m_Frustum, 3);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A 0 0>128", "A 2 0>128"}));

    // Sphere 2 leaves, sphere 1 comes in: the newly visible first.
    BoundingSphere moved[3] = {{Vector3f(0, 0, 0), 1.0f}, {Vector3f(5, 0, 0), 1.0f}, {Vector3f(0, 30, 0), 2.0f}};
    // New spheres start from state 0: the first hand-over reports all
    // visible ones again.
    NativeOf(group)->SetSpheres(moved, 3);
    Journal().clear();
    CullCullingGroups(*GetCullingGroupRegistry(), m_Frustum, 3);
    // Sphere 2 is now outside, but its state restarted at 0 as well, so its leaving is no change
    // and gives no event.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A 0 0>128", "A 1 0>128"}));

    m_Frustum.cullingPlanes[0].distance = -2.0f;  // x >= 2: sphere 0 leaves
    Journal().clear();
    CullCullingGroups(*GetCullingGroupRegistry(), m_Frustum, 3);
    // Sphere 0 is at -2 from the moved plane, further out than its radius 1. Sphere 1 is at +3 and
    // stays visible, and sphere 2 stays hidden, so neither is reported.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A 0 128>0"}));
}

TEST_F(ScriptingAPI_CullingGroups, AThrowingCallbackIsLoggedAndLaterGroupsStillGetTheirEvents)
{
    // Two visible spheres give this batch two events, so a missing "throw 1" proves that the rest
    // of the batch was dropped.
    MakeGroup(3, &Throw, {{Vector3f(0, 0, 0), 1.0f}, {Vector3f(1, 0, 0), 1.0f}});
    MakeGroup(4, &RecordA, {{Vector3f(0, 0, 0), 1.0f}});
    MakeGroup(3, &RecordB, {{Vector3f(2, 0, 0), 1.0f}});
    LogCapture log;
    CullCullingGroups(*GetCullingGroupRegistry(), m_Frustum, 3);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"throw 0", "B 0 0>128"}))
        << "the exception stops its own batch; the other camera's group hears nothing";
    bool logged = false;
    // Searches for the exception's message inside the logged text, which may carry more than that
    // message.
    for (const std::string& message : log.Messages())
        logged = logged || message.find("a listener failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ScriptingAPI_CullingGroups, DisposeDestroysTheNativeGroup)
{
    qe::CullingGroup* first = MakeGroup(1, &RecordA, {{Vector3f(), 1.0f}});
    qe::CullingGroup* second = MakeGroup(1, &RecordB, {{Vector3f(), 1.0f}});
    // Taken before the disposal, to compare the identity of the group that remains in the
    // registry.
    CullingGroup* kept = NativeOf(second);
    ASSERT_EQ(GetCullingGroupRegistry()->size(), 2u);
    quarnapi::CullingGroupDispose(first);
    EXPECT_EQ(first->m_Ptr, nullptr);
    ASSERT_EQ(GetCullingGroupRegistry()->size(), 1u);
    EXPECT_EQ((*GetCullingGroupRegistry())[0], kept) << "the last group moved into the hole";
    quarnapi::CullingGroupDispose(first);  // again: nothing
    CullCullingGroups(*GetCullingGroupRegistry(), m_Frustum, 1);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"B 0 0>128"}));
}

TEST_F(ScriptingAPI_CullingGroups, TheFinalizerThreadPostsTheDestructionToTheMainThread)
{
    std::vector<BoundingSphere> spheres;
    // The x positions cycle through -15 to 14; those from -10 to 10 are visible, 21 of every 30.
    // The large set lengthens each cull, which makes an overlap with the other thread likelier.
    for (int i = 0; i < 5000; ++i)
        spheres.push_back(BoundingSphere{Vector3f(static_cast<float>(i % 30) - 15.0f, 0, 0), 0.5f});
    qe::CullingGroup* doomed = MakeGroup(2, &RecordA, spheres);
    MakeGroup(2, &RecordB, spheres);
    LogCapture log;

    // The report comes from another thread while the main thread culls.
    std::atomic<bool> reported{false};
    std::thread finalizer([&] {
        CullingGroupBindingFinalizerFailure(doomed);
        reported = true;
    });
    while (!reported)
        CullCullingGroups(*GetCullingGroupRegistry(), m_Frustum, 2);
    // The join must come before the read of m_Ptr below, which is a plain field that the other
    // thread's call clears.
    finalizer.join();
    EXPECT_EQ(doomed->m_Ptr, nullptr);
    EXPECT_EQ(GetCullingGroupRegistry()->size(), 2u) << "the registry is the main thread's";

    // Only here does the posted destruction run, which takes the registry from 2 groups to 1.
    GetMainThreadCallQueue().RunPending();
    EXPECT_EQ(GetCullingGroupRegistry()->size(), 1u);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
              "likely result in a crash.");
    EXPECT_FALSE(entries[0].isMainThread);
    EXPECT_EQ(entries[0].type, LogType_Error);
}
}  // namespace
