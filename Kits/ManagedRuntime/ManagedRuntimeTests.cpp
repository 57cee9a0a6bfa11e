/*
 * Checks how the runtime starts, stops and starts again, and how threads join and leave it. The
 * runtime is one state for the whole process, so a test that shuts it down starts it again before
 * it ends. The thread tests do their work on short-lived threads and compare the attached count
 * before and after, so a record left behind shows up.
 */
#include "Kits/ManagedRuntime/ManagedRuntime.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
class ManagedRuntime_Start : public ManagedRuntimeFixture {};
class ManagedRuntime_Thread : public ManagedRuntimeFixture {};
}

TEST_F(ManagedRuntime_Start, AStartedRuntimeHasItsDomainFoldersAndArguments)
{
    EXPECT_TRUE(mr::RuntimeIsStarted());
    ASSERT_NE(nullptr, mr::DomainGet());
    EXPECT_STREQ("MORVIK Root Domain", mr::DomainGet()->friendlyName);
    EXPECT_STREQ("v2.0.50727", mr::DomainGet()->runtimeVersion);
    EXPECT_EQ(mr::DomainGet(), mr::DomainGet());
    EXPECT_EQ(::testing::TempDir(), mr::RuntimeDataFolder());
    ASSERT_EQ(2, mr::RuntimeArgumentCount());
    EXPECT_STREQ("-batchmode", mr::RuntimeArguments()[1]);
    ASSERT_NE(nullptr, mr::ThreadCurrent()); // the main thread attached at start
    EXPECT_EQ(mr::DomainGet(), mr::ThreadCurrent()->domain);

    // Starting again answers true at once.
    EXPECT_TRUE(mr::RuntimeStart("/no/such/folder", "/no/such/folder", 0, nullptr));
}

TEST_F(ManagedRuntime_Start, FoldersThatCannotBeSetUpFailTheStart)
{
    // The start-up checks run before anything is changed, so a started
    // runtime can be asked through a second, stopped view: shut down, try, restart.
    const std::string folder = ::testing::TempDir();
    // A plain file exists but is no folder, so it tests more than a missing path would.
    const std::string file = folder + "/managed-runtime-start-file";
    FILE* handle = fopen(file.c_str(), "w");
    ASSERT_NE(nullptr, handle);
    fclose(handle);

    // A started runtime answers true before it looks at the folders, so the checks can only be
    // reached after a shutdown.
    mr::RuntimeShutdown();
    EXPECT_FALSE(mr::RuntimeIsStarted());
    {
        LogCapture log;
        EXPECT_FALSE(mr::RuntimeStart("/no/such/folder", folder.c_str(), 0, nullptr));
        EXPECT_TRUE(log.Contains("The managed runtime cannot start: its data folder '/no/such/folder' is not an existing folder."));
        // The data folder is valid here, so the start gets as far as the configuration folder and
        // fails there.
        EXPECT_FALSE(mr::RuntimeStart(folder.c_str(), file.c_str(), 0, nullptr));
        EXPECT_TRUE(log.Contains("its configuration folder"));
        // Null and the empty path are refused before the file system is asked.
        EXPECT_FALSE(mr::RuntimeStart(nullptr, folder.c_str(), 0, nullptr));
        EXPECT_FALSE(mr::RuntimeStart("", folder.c_str(), 0, nullptr));
    }
    EXPECT_FALSE(mr::RuntimeIsStarted());

    // A restart finds the loaded images ready and works as before.
    const char* argv[] = {"ManagedRuntimeTests", "-batchmode"};
    // Passes two arguments with "-batchmode" second, as the test of a started runtime expects.
    // ASSERT, because the lines below need a running runtime.
    ASSERT_TRUE(mr::RuntimeStart(folder.c_str(), folder.c_str(), 2, argv));
    EXPECT_NE(nullptr, mr::ThreadCurrent());
    EXPECT_NE(nullptr, mr::ClassOf<TestNode>());
    TestFinalizerLog::Reset();
    mr::New<TestFinalizable>()->id = 1;
    // The shutdown ended the earlier finalizer thread, so this collection works with the one the
    // restart made.
    mr::GCCollectAndFinalize();
    remove(file.c_str());
}

TEST_F(ManagedRuntime_Start, RecordsFinalizersHandedToTheMainThreadAreReleasedAtShutdown)
{
    // A finalizer hands its object's native record to the main thread; the
    // shutdown comes before the frame that would release it.
    static int s_Released;
    // Static, so the records stay valid after the posting thread has ended. The weights differ so
    // that the sum tells which releases ran: 3 is both, 1 or 2 is only one.
    static int s_Weights[2] = {1, 2};
    s_Released = 0;
    std::thread([] {
        for (int& weight : s_Weights)
            mr::PostNativeRelease([](void* record) { s_Released += *static_cast<int*>(record); }, &weight);
    }).join();
    // Posting only queues the release; nothing has run it yet.
    EXPECT_EQ(0, s_Released);

    // Runs on the main thread, the only one on which RuntimeShutdown empties the queue.
    mr::RuntimeShutdown();
    EXPECT_EQ(3, s_Released) << "both releases ran during the shutdown";

    const std::string folder = ::testing::TempDir();
    const char* argv[] = {"ManagedRuntimeTests", "-batchmode"};
    ASSERT_TRUE(mr::RuntimeStart(folder.c_str(), folder.c_str(), 2, argv));
}

namespace
{
// Filled in by the worker and read by the test after join, so it needs no lock.
struct WorkerResult
{
    ManagedThread* first = nullptr;
    ManagedThread* second = nullptr;
    bool detachedAfter = false;
    uint32_t weak = 0;
    bool survived = false;
};
}

TEST_F(ManagedRuntime_Thread, AttachingReturnsTheRecordAndTheThreadsStackKeepsObjects)
{
    WorkerResult result;
    const int attachedBefore = mr::ThreadAttachedCount();
    std::thread worker([&result] {
        EXPECT_EQ(nullptr, mr::ThreadCurrent());
        result.first = mr::ThreadAttach(mr::DomainGet());
        // A second attach gives the same record and is not counted: the single detach below undoes
        // both.
        result.second = mr::ThreadAttach(mr::DomainGet());
        {
            // Only this thread's stack refers to the node while another
            // thread collects.
            TestNode* volatile node = mr::New<TestNode>();
            // The pointer itself is volatile, which keeps the reference in the worker's stack
            // memory, where the collector looks for it.
            node->value = 77;
            // A weak handle does not keep the node alive, so it can tell whether the collection
            // took it.
            result.weak = mr::GCHandleNewWeak(node);
            std::thread collector([] {
                ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
                mr::GCCollect();
                mr::ThreadDetach(self);
            });
            // The worker waits here while the other thread collects, so its stack is scanned from
            // outside.
            collector.join();
            result.survived = mr::GCHandleGetTarget(result.weak) != nullptr && node->value == 77;
        }
        mr::ThreadDetach(result.first);
        result.detachedAfter = mr::ThreadCurrent() == nullptr;
    });
    worker.join();

    ASSERT_NE(nullptr, result.first);
    EXPECT_EQ(result.first, result.second);
    EXPECT_TRUE(result.survived);
    EXPECT_TRUE(result.detachedAfter);
    // The collecting thread detached itself too, so the count is back where it began.
    EXPECT_EQ(attachedBefore, mr::ThreadAttachedCount());
    EXPECT_EQ(mr::ThreadCurrent(), mr::ThreadAttach(nullptr)); // attached already: its record, whatever the domain
    mr::GCHandleFree(result.weak);
}

TEST_F(ManagedRuntime_Thread, AThreadThatEndsAttachedIsDetachedAndCollectionsGoOn)
{
    const int attachedBefore = mr::ThreadAttachedCount();
    for (int i = 0; i < 4; ++i)
    {
        // Ends without a ThreadDetach; the thread's exit has to do it.
        std::thread worker([] { EXPECT_NE(nullptr, mr::ThreadAttach(mr::DomainGet())); });
        worker.join();
    }
    // Four threads came and went; a record kept for each would leave the count four too high.
    EXPECT_EQ(attachedBefore, mr::ThreadAttachedCount());
    // Every thread the collector stops answers: the collection ends.
    mr::GCCollect();
    TestNode* node = mr::New<TestNode>();
    EXPECT_NE(nullptr, node);
}

TEST_F(ManagedRuntime_Thread, ThreadEntriesReportEscapingExceptions)
{
    // Both fields start at the opposite of the expected result, so a callback that never ran or a
    // call that reported nothing fails the test.
    struct Seen
    {
        bool attached = false;
        bool completed = true;
    };
    Seen seen;
    LogCapture log;
    std::thread worker([&seen] {
        // The callback captures nothing; its state travels through the user pointer.
        seen.completed = mr::RunAttached([](void* user) {
            static_cast<Seen*>(user)->attached = mr::ThreadCurrent() != nullptr;
            mr::RaiseNamed("System", "NotImplementedException", "from a thread");
        }, &seen);
        // The thread is detached again even though the callback ended with an exception.
        EXPECT_EQ(nullptr, mr::ThreadCurrent());
    });
    worker.join();
    EXPECT_TRUE(seen.attached);
    EXPECT_FALSE(seen.completed);
    EXPECT_TRUE(log.Contains("Unhandled managed exception (thread): System.NotImplementedException: from a thread"));
}
