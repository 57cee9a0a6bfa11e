/*
 * Checks the worker count arithmetic and runs real task lists on the thread group, with and
 * without a limiter. CountingWorker is shared by a list's records: threads draw tasks from one
 * atomic counter and note who ran them, so the tests can tell that the work was finished and where
 * it ran.
 */
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

namespace
{
TEST(HLRTThreadGroupTest, WorkerCountsFollowTheProcessorsAndTheCPUShare)
{
    const struct
    {
        int processors;
        float usage;
        int expected;
    } cases[] = {{4, 25.0f, 1}, {8, 25.0f, 2}, {4, 150.0f, 4}, {2, 40.0f, 1}, {6, 50.0f, 3},
                 {4, 0.0f, 1},  {4, -10.0f, 1}, {1, 100.0f, 1}, {8, 100.0f, 8}, {3, 99.0f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeWorkerThreadCount(c.processors, c.usage), c.expected) << c.processors << " at " << c.usage;
}

// Counts the tasks it hands out and which threads ran them.
class CountingWorker : public Enlighten::IThreadWorker
{
public:
    explicit CountingWorker(int tasks)
        : m_Left(tasks)
    {
    }
    bool ExecuteNextTask(Geo::s32 threadIndex) override
    {
        // fetch_sub returns the value before the subtraction: 1 means the last task is taken, 0 or
        // less that none is left. Each refusal lowers the counter further, hence <= and not ==.
        if (m_Left.fetch_sub(1) <= 0)
            return false;
        m_Done.fetch_add(1);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Threads.insert(Thread::GetCurrentThreadID());
        m_Indices.insert(threadIndex);
        return true;
    }
    std::atomic<int> m_Left;
    std::atomic<int> m_Done{0};
    std::mutex m_Mutex;
    std::set<Thread::ThreadID> m_Threads;
    std::set<int> m_Indices;
};

TEST(HLRTThreadGroupTest, TaskListsRunOnTheWorkersAndReturnWhenAllAreDone)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    EXPECT_EQ(group->GetNumThreads(), 3);
    group->DestroyThreads();  // never created: nothing happens
    EXPECT_EQ(group->GetRunningThreadCount(), 0u);
    // Capturing starts before CreateThreads, which prints the setup line; the workers print theirs
    // as they start.
    FilesTest::ConsoleCapture console;
    group->CreateThreads();
    EXPECT_EQ(group->GetRunningThreadCount(), 3u);
    for (int round = 0; round < 20; ++round)
    {
        CountingWorker worker(500);
        std::vector<Enlighten::TaskRecord> records;
        for (int i = 0; i < 3; ++i)
            records.push_back(Enlighten::TaskRecord{&worker, nullptr, i});
        group->ExecuteTaskList(records.data());
        // Every task ran before the call returned, none on the caller.
        EXPECT_EQ(worker.m_Done.load(), 500);
        EXPECT_EQ(worker.m_Threads.count(Thread::GetCurrentThreadID()), 0u);
        // Only an upper bound, as a quick thread may drain the counter before another has woken.
        EXPECT_LE(worker.m_Indices.size(), 3u);
    }
    // Joins the workers, so their start-up lines are in the console text before it is searched.
    group->DestroyThreads();
    EXPECT_EQ(group->GetRunningThreadCount(), 0u);
    EXPECT_NE(console.Get().find("Setting up 3 worker threads for Enlighten.\n"), std::string::npos);
    EXPECT_NE(console.Get().find("  Thread -> id: "), std::string::npos);
    group->Release();
}

// A limiter that stops each thread after its first task.
class StopAfterOne : public Enlighten::ITaskLimiter
{
public:
    bool MustStop() override { return true; }
};

TEST(HLRTThreadGroupTest, ALimiterStopsAThreadsTasks)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(2);
    FilesTest::ConsoleCapture console;
    group->CreateThreads();
    CountingWorker worker(100);
    StopAfterOne limiter;
    Enlighten::TaskRecord records[2] = {{&worker, &limiter, 0}, {&worker, &limiter, 1}};
    group->ExecuteTaskList(records);
    // Two threads run one task each and stop, leaving 98. It also shows that the limiter is asked
    // after a task, since asking first would give 0.
    EXPECT_EQ(worker.m_Done.load(), 2);
    group->Release();  // its destructor stops the threads
}
}  // namespace
