/*
 * Checks the worker set-up, the restart rules and the hand-over of completions to the thread that
 * runs them. Most tests build their own queue on the stack, usually with one worker, and play the
 * main thread by calling ExecuteMainThreadJobs once per simulated frame. Two tests add producer
 * threads, one with a steady queue and one with shut-downs in between. The last test uses the
 * shared instance instead.
 */
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
struct BackgroundCompletionLog
{
    BackgroundJobQueue* queue = nullptr;
    std::vector<std::string> calls;
};

// The user data of one completion: where to write its name and, when requeue is set, which call to
// queue from inside the callback. The structs must outlive the frames that run them, since the
// queue keeps plain pointers.
struct BackgroundCompletionCall
{
    BackgroundCompletionLog* log;
    const char* name;
    BackgroundCompletionCall* requeue;
};

void RecordBackgroundCompletion(void* userData)
{
    BackgroundCompletionCall* call = static_cast<BackgroundCompletionCall*>(userData);
    call->log->calls.push_back(call->name);
    // Queues from within a running completion, which works because the list's mutex is not held
    // during the callbacks.
    if (call->requeue != nullptr)
        call->log->queue->QueueMainThreadCompletion(&RecordBackgroundCompletion, call->requeue);
}
}  // namespace

TEST(Jobs_BackgroundJobQueue, WorkerQueueIsConfiguredForLowPriorityBackgroundWork)
{
    // No count is given, so the pool gets one worker per processor, as checked below.
    BackgroundJobQueue queue;
    ASSERT_TRUE(queue.IsInitialized());
    const JobQueue* workers = queue.GetWorkerQueue();
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(workers->GetWorkerCount(), unsigned(GetProcessorCount()));
    EXPECT_STREQ(workers->GetName(), "Background Workers");
    EXPECT_STREQ(workers->GetThreadName(), "BackgroundWorker");
    EXPECT_EQ(workers->GetOptions(), 2);
    for (unsigned i = 0; i < workers->GetWorkerCount(); ++i)
        EXPECT_EQ(workers->GetWorker(i)->GetPriority(), 0);

    // An explicit count overrides the processor count.
    BackgroundJobQueue single(1);
    EXPECT_EQ(single.GetWorkerQueue()->GetWorkerCount(), 1u);
}

TEST(Jobs_BackgroundJobQueue, InitTwiceFailsAndShutdownAllowsInitAgain)
{
    BackgroundJobQueue queue(1);
    // The constructor has already initialised the queue, so this call must change nothing and
    // report false.
    EXPECT_FALSE(queue.Init());
    queue.Shutdown();
    EXPECT_FALSE(queue.IsInitialized());
    EXPECT_EQ(queue.GetWorkerQueue(), nullptr);
    // A second shut-down finds the flag cleared and returns before touching the null worker queue.
    queue.Shutdown();
    EXPECT_TRUE(queue.Init());
    EXPECT_NE(queue.GetWorkerQueue(), nullptr);
}

TEST(Jobs_BackgroundJobQueue, CompletionsRunInOrderOnceEachAndRequeuedOnesWaitForNextFrame)
{
    BackgroundJobQueue queue(1);
    BackgroundCompletionLog log;
    log.queue = &queue;
    // Declared before the call that points to it; it is queued by the first completion and not by
    // the test.
    BackgroundCompletionCall later{&log, "later", nullptr};
    BackgroundCompletionCall first{&log, "first", &later};
    BackgroundCompletionCall second{&log, "second", nullptr};
    queue.QueueMainThreadCompletion(&RecordBackgroundCompletion, &first);
    queue.QueueMainThreadCompletion(&RecordBackgroundCompletion, &second);

    queue.ExecuteMainThreadJobs();
    // "later" entered the list after this frame's batch was swapped out, so it is absent until the
    // next call.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "second"}));
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "second", "later"}));
    // An extra frame shows that completions which ran are not kept.
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(log.calls.size(), 3u);
}

TEST(Jobs_BackgroundJobQueue, CompletionsAreIgnoredAfterShutdown)
{
    BackgroundJobQueue queue(1);
    BackgroundCompletionLog log;
    log.queue = &queue;
    BackgroundCompletionCall pending{&log, "pending", nullptr};
    BackgroundCompletionCall afterShutdown{&log, "after", nullptr};
    queue.QueueMainThreadCompletion(&RecordBackgroundCompletion, &pending);
    queue.Shutdown();
    queue.QueueMainThreadCompletion(&RecordBackgroundCompletion, &afterShutdown);
    queue.ExecuteMainThreadJobs();
    EXPECT_TRUE(log.calls.empty());
    // The restart proves that the pending completion was discarded at shut-down and not merely
    // held back while the queue was off.
    queue.Init();
    queue.ExecuteMainThreadJobs();
    EXPECT_TRUE(log.calls.empty());
}

TEST(Jobs_BackgroundJobQueue, CompletionsQueuedFromManyThreadsAllRunOnce)
{
    BackgroundJobQueue queue(1);
    struct Producer
    {
        BackgroundJobQueue* queue;
        int* counter;
    };
    // A plain int is enough, because the completions that raise it all run on this thread, inside
    // ExecuteMainThreadJobs.
    int counter = 0;
    // Shared by the four threads, which only read its two pointers.
    Producer producer{&queue, &counter};
    const int kThreads = 4;
    const int kPerThread = 500;
    Thread threads[kThreads];
    for (Thread& thread : threads)
    {
        thread.Run(
            [](void* userData) -> void* {
                Producer* p = static_cast<Producer*>(userData);
                for (int i = 0; i < kPerThread; ++i)
                    p->queue->QueueMainThreadCompletion([](void* c) { ++*static_cast<int*>(c); }, p->counter);
                return nullptr;
            },
            &producer);
    }
    // These frames overlap with the producers, so swapping the list is exercised while others
    // append to it. How many completions they catch depends on timing.
    for (int frame = 0; frame < 20; ++frame)
        queue.ExecuteMainThreadJobs();
    for (Thread& thread : threads)
        thread.WaitForExit();
    // After the joins nothing more can arrive, so one last frame collects the rest: 4 * 500 = 2000
    // in total.
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(counter, kThreads * kPerThread);
}

TEST(Jobs_BackgroundJobQueue, CompletionsQueuedWhileTheQueueShutsDownAndRestartsRunAtMostOnce)
{
    BackgroundJobQueue queue(1);
    // State shared by the producers, the completions and the test; the counters and the stop flag
    // are atomic because several threads touch them.
    struct Shared
    {
        BackgroundJobQueue* queue;
        std::atomic<int> ran{0};
        std::atomic<int> queued{0};
        std::atomic<bool> stop{false};
    };
    Shared shared;
    shared.queue = &queue;
    const int kThreads = 3;
    const int kMaxPerThread = 20000;
    Thread threads[kThreads];
    for (Thread& thread : threads)
    {
        thread.Run(
            [](void* userData) -> void* {
                Shared* s = static_cast<Shared*>(userData);
                // Ends on the stop flag or after 20000 rounds, so a producer finishes even if the
                // flag is set late.
                for (int i = 0; i < kMaxPerThread && !s->stop.load(); ++i)
                {
                    // Counted first: a completion may run before the call returns.
                    s->queued.fetch_add(1);
                    s->queue->QueueMainThreadCompletion(
                        [](void* c) { static_cast<Shared*>(c)->ran.fetch_add(1, std::memory_order_relaxed); }, s);
                }
                return nullptr;
            },
            &shared);
    }
    // Frames with shut-downs and restarts in between, then frames until some
    // completion ran (bounded: the producers stop on their own).
    for (int frame = 0; frame < 200; ++frame)
    {
        queue.ExecuteMainThreadJobs();
        // True at frames 25, 75, 125 and 175, which gives four shut-downs with producers possibly
        // still at work.
        if (frame % 50 == 25)
        {
            queue.Shutdown();
            // Runs nothing, as the queue is off and its list was emptied.
            queue.ExecuteMainThreadJobs();
            EXPECT_TRUE(queue.Init());
        }
    }
    // Gives up once all 3 * 20000 = 60000 attempts are counted, so the loop ends even if each
    // completion so far was dropped.
    while (shared.ran.load() == 0 && shared.queued.load() < kThreads * kMaxPerThread)
        queue.ExecuteMainThreadJobs();
    shared.stop.store(true);
    for (Thread& thread : threads)
        thread.WaitForExit();
    queue.ExecuteMainThreadJobs();
    // Not an equality: completions that were dropped by a shut-down or refused while the queue was
    // off are counted as queued but never run.
    EXPECT_LE(shared.ran.load(), shared.queued.load());

    // Once the producers are done, the queue is drained: a new batch runs
    // whole, and only once.
    const int before = shared.ran.load();
    for (int i = 0; i < 10; ++i)
        queue.QueueMainThreadCompletion([](void* c) { static_cast<Shared*>(c)->ran.fetch_add(1); }, &shared);
    queue.ExecuteMainThreadJobs();
    // A second frame would raise the count past ten if the batch were run again.
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(shared.ran.load(), before + 10);
}

TEST(Jobs_BackgroundJobQueue, TheSingleInstanceIsCreatedOnFirstUseOnly)
{
    // Other code in the same process may already have created the instance, so both null and an
    // existing one are accepted.
    BackgroundJobQueue* existing = GetBackgroundJobQueuePtr();
    BackgroundJobQueue& instance = GetBackgroundJobQueue();
    EXPECT_TRUE(existing == nullptr || existing == &instance);
    EXPECT_EQ(GetBackgroundJobQueuePtr(), &instance);
    EXPECT_EQ(&GetBackgroundJobQueue(), &instance);
    // Matches the 16-byte alignment requested when the instance's memory is allocated.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&instance) % 16, 0u);
}
