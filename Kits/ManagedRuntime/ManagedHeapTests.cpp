#include "Kits/ManagedRuntime/ManagedHeap.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Core/Threads/Thread.h"

#if QUARN_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
class ManagedRuntime_Heap : public ManagedRuntimeFixture {};

// The collector scans stacks conservatively, so a stale copy of a pointer in
// a dead frame may keep an object. Objects whose death a test checks are made
// on a short-lived attached thread: its stack is gone when the check runs.
template<class F>
void RunOnAttachedThread(F body)
{
    std::thread worker([&body] {
        ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
        body();
        mr::ThreadDetach(self);
    });
    worker.join();
}

// Clears dead frames below the caller, where earlier tests left pointers to
// addresses that new objects may reuse.
__attribute__((noinline)) void ScrubStack()
{
    volatile char area[64 * 1024];
    memset(const_cast<char*>(area), 0, sizeof(area));
}

void Collect()
{
    ScrubStack();
    mr::GCCollect();
}

// A chain of nodes watched through weak handles only.
__attribute__((noinline)) TestNode* MakeChain(int length, uint32_t* weakHandles)
{
    TestNode* head = nullptr;
    for (int i = 0; i < length; ++i)
    {
        TestNode* node = mr::New<TestNode>();
        node->value = i;
        node->next = head;
        node->payload = mr::StringFromUtf8("payload");
        weakHandles[i] = mr::GCHandleNewWeak(node);
        head = node;
    }
    return head;
}

int CountAlive(const uint32_t* weakHandles, int count)
{
    int alive = 0;
    for (int i = 0; i < count; ++i)
        alive += mr::GCHandleGetTarget(weakHandles[i]) != nullptr ? 1 : 0;
    return alive;
}

void FreeAll(const uint32_t* handles, int count)
{
    for (int i = 0; i < count; ++i)
        mr::GCHandleFree(handles[i]);
}

// A conservative collector may keep a dead object for a while through a
// stale word somewhere; a root that really still holds keeps it every time.
bool CollectUntilDead(const uint32_t* weakHandles, int count)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        RunOnAttachedThread([] {
            for (int i = 0; i < 1000; ++i)
                mr::New<TestNode>();
        });
        Collect();
        if (CountAlive(weakHandles, count) == 0)
            return true;
    }
    return false;
}

enum { kChain = 16 };
}

TEST_F(ManagedRuntime_Heap, NewObjectsAreZeroFilledWithTheirClassAndNoConstructorRun)
{
    TestConstructed* object = static_cast<TestConstructed*>(mr::ObjectNew(mr::ClassOf<TestConstructed>()));
    EXPECT_EQ(mr::ClassOf<TestConstructed>(), object->klass);
    EXPECT_EQ(nullptr, object->monitor);
    EXPECT_EQ(0, object->constructedValue);

    ManagedObject* exception = reinterpret_cast<ManagedObject*>(1);
    EXPECT_TRUE(mr::ObjectConstructCatch(object, &exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(42, object->constructedValue);

    // Classes that cannot be made this way raise.
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ObjectNew(mr::ClassOf<System::IDisposable>()); }));
    EXPECT_EQ(mr::ClassOf<System::MissingMethodException>(), exception->klass);
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ObjectNew(mr::ClassOf<ManagedString>()); }));
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ObjectNew(nullptr); }));
    EXPECT_EQ(mr::ClassOf<System::ArgumentNullException>(), exception->klass);
}

TEST_F(ManagedRuntime_Heap, TheCollectorMarksWithTheSameThreadsOnEveryMachine)
{
    if (std::getenv("GC_MARKERS") != nullptr)
        GTEST_SKIP() << "GC_MARKERS sets the marking threads of this run";
    EXPECT_EQ(mr::kHeapMarkingThreads, mr::HeapMarkingThreadCount());
}

TEST_F(ManagedRuntime_Heap, ObjectsLiveExactlyAsLongAsAHandleOrAStaticHoldsThem)
{
    static ManagedObject* s_Root = nullptr;
    mr::RegisterStaticRoot(&s_Root);
    TestStatics& statics = mr::ClassStatics<TestStatics>(mr::ClassOf<TestStaticsOwner>());
    enum RootKind { kPinnedHandle, kStaticRoot, kClassStatic };

    // A stale word somewhere in the roots (a page's address in a static, for
    // one) can keep a node that happens to sit where it points: a released
    // chain must die, and if one is kept, the next chains (at other
    // addresses) must; a root that really held would keep every one.
    for (RootKind kind : {kPinnedHandle, kStaticRoot, kClassStatic})
    {
        SCOPED_TRACE(kind);
        bool died = false;
        for (int chain = 0; chain < 3 && !died; ++chain)
        {
            uint32_t weak[kChain];
            uint32_t strong = 0;
            RunOnAttachedThread([&] {
                TestNode* head = MakeChain(kChain, weak);
                if (kind == kPinnedHandle)
                    strong = mr::GCHandleNewPinned(head);
                else if (kind == kStaticRoot)
                    s_Root = head;
                else
                    statics.node = head;
            });
            Collect();
            Collect();
            // Read on another thread, so that no copy of a pointer stays behind here.
            RunOnAttachedThread([&] {
                EXPECT_EQ(kChain, CountAlive(weak, kChain));
                int expected = kChain - 1;
                for (TestNode* node = static_cast<TestNode*>(mr::GCHandleGetTarget(weak[kChain - 1])); node != nullptr;
                     node = node->next)
                {
                    EXPECT_EQ(expected--, node->value);
                    EXPECT_TRUE(mr::StringEqualsUtf8(static_cast<ManagedString*>(node->payload), "payload"));
                }
                EXPECT_EQ(-1, expected);
            });

            mr::GCHandleFree(strong);
            s_Root = nullptr;
            statics.node = nullptr;
            died = CollectUntilDead(weak, kChain);
            FreeAll(weak, kChain);
        }
        EXPECT_TRUE(died) << "three released chains in a row were kept";
    }
}

TEST_F(ManagedRuntime_Heap, ObjectsSurviveWhileTheStackOfAnAttachedThreadHoldsThem)
{
    uint32_t weak[kChain];
    std::mutex mutex;
    std::condition_variable changed;
    int stage = 0;
    std::thread holder([&] {
        ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
        {
            TestNode* volatile head = MakeChain(kChain, weak);
            std::unique_lock<std::mutex> lock(mutex);
            stage = 1;
            changed.notify_all();
            changed.wait(lock, [&] { return stage == 2; });
            EXPECT_EQ(kChain - 1, head->value);
        }
        mr::ThreadDetach(self);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stage == 1; });
    }
    Collect();
    Collect();
    EXPECT_EQ(kChain, CountAlive(weak, kChain));
    {
        std::lock_guard<std::mutex> lock(mutex);
        stage = 2;
    }
    changed.notify_all();
    holder.join();
    FreeAll(weak, kChain);
}

TEST_F(ManagedRuntime_Heap, UnreachableObjectsAreCollected)
{
    uint32_t weak[kChain];
    RunOnAttachedThread([&] { MakeChain(kChain, weak); });
    EXPECT_TRUE(CollectUntilDead(weak, kChain));
    FreeAll(weak, kChain);
}

namespace
{
__attribute__((noinline)) void MakeFinalizables(int32_t firstId, int count, bool throwing)
{
    for (int i = 0; i < count; ++i)
    {
        if (throwing)
            mr::New<TestThrowingFinalizable>()->id = firstId + i;
        else
            mr::New<TestFinalizable>()->id = firstId + i;
    }
}

// Stale words may delay a collection (see CollectUntilDead).
// Until the ids first to last were finalized that many times.
void CollectAndFinalizeUntil(int32_t first, int32_t last, int finalized)
{
    for (int attempt = 0; attempt < 5 && TestFinalizerLog::CountBetween(first, last) < finalized; ++attempt)
    {
        RunOnAttachedThread([] {
            for (int i = 0; i < 1000; ++i)
                mr::New<TestNode>();
        });
        ScrubStack();
        mr::GCCollectAndFinalize();
    }
}

void MakeFinalizablesOnThread(int32_t firstId, int count, bool throwing)
{
    RunOnAttachedThread([=] { MakeFinalizables(firstId, count, throwing); });
}
}

TEST_F(ManagedRuntime_Heap, FinalizersRunOnTheFinalizerThreadAndTheirExceptionsAreContained)
{
    TestFinalizerLog::Reset();
    LogCapture log;
    MakeFinalizablesOnThread(100, 4, true);
    MakeFinalizablesOnThread(200, 8, false);
    CollectAndFinalizeUntil(100, 299, 12);

    EXPECT_EQ(12, TestFinalizerLog::CountBetween(100, 299));
    EXPECT_TRUE(TestFinalizerLog::AllOnFinalizerThread());
    for (int32_t id : {100, 103, 200, 207})
        EXPECT_TRUE(TestFinalizerLog::SawId(id)) << id;
    EXPECT_EQ(4, log.Count("Unhandled managed exception (finalizer): System.InvalidOperationException: finalizer failure"));

    // The finalizer loop goes on after them.
    TestFinalizerLog::Reset();
    MakeFinalizablesOnThread(300, 2, false);
    CollectAndFinalizeUntil(300, 399, 2);
    EXPECT_EQ(2, TestFinalizerLog::CountBetween(300, 399));
}

TEST_F(ManagedRuntime_Heap, TheReachableBlockWalkReadsNoObjectWhileItsFinalizerWritesIt)
{
    // Objects waiting for their finalizer are among the blocks the walk
    // reads, and their finalizers write them on the finalizer thread while
    // the walk goes on (a stress test for the thread-sanitizer suite).
    TestFinalizerLog::Reset();
    constexpr int kRounds = 6;
    constexpr int kPerRound = 64;
    uintptr_t sum = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        MakeFinalizablesOnThread(1000 + round * kPerRound, kPerRound, false);
        for (int walk = 0; walk < 2; ++walk)
        {
            mr::HeapForEachReachableBlock(
                [](const void* block, size_t bytes, void* userData) {
                    const uintptr_t* words = static_cast<const uintptr_t*>(block);
                    for (size_t i = 0; i < bytes / sizeof(uintptr_t); ++i)
                        *static_cast<uintptr_t*>(userData) += words[i];
                },
                &sum);
        }
    }
    CollectAndFinalizeUntil(1000, 1000 + kRounds * kPerRound - 1, kRounds * kPerRound);
    EXPECT_EQ(kRounds * kPerRound, TestFinalizerLog::CountBetween(1000, 1000 + kRounds * kPerRound - 1));
    EXPECT_NE(0u, sum);
}

TEST_F(ManagedRuntime_Heap, CollectionsThatAllocationsStartStopEveryThreadWhileTheFinalizerThreadIsBusy)
{
    // Several threads allocate finalizable objects and garbage, so that
    // collections start inside allocations while the finalizer thread takes
    // the collector's lock for each object it finalizes and the other
    // threads wait for it in their allocations. Every thread must answer the
    // collection's stop request wherever it waits (a stress test for the
    // thread-sanitizer suite, whose runtime holds signals back from a thread
    // blocked on a plain mutex).
    TestFinalizerLog::Reset();
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    constexpr int kFinalizablesPerRound = 256;
    constexpr int32_t kFirstId = 100000;
    const size_t collectionsBefore = mr::GCCollectionCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t] {
            ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
            for (int round = 0; round < kRounds; ++round)
            {
                MakeFinalizables(kFirstId + (t * kRounds + round) * kFinalizablesPerRound, kFinalizablesPerRound, false);
                for (int i = 0; i < 2000; ++i)
                    mr::New<TestNode>()->payload = mr::StringFromUtf8("garbage that fills the heap");
            }
            mr::ThreadDetach(self);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    constexpr int kAll = kThreads * kRounds * kFinalizablesPerRound;
    CollectAndFinalizeUntil(kFirstId, kFirstId + kAll - 1, kAll);
    // Each object is finalized once at most; a stale word somewhere may keep
    // a few of so many for longer (the collector is conservative).
    const int finalized = TestFinalizerLog::CountBetween(kFirstId, kFirstId + kAll - 1);
    EXPECT_LE(finalized, kAll);
    EXPECT_GE(finalized, kAll - kAll / 100);
    EXPECT_TRUE(TestFinalizerLog::AllOnFinalizerThread());
    // The allocations themselves collected, not only the explicit calls.
    EXPECT_GT(mr::GCCollectionCount() - collectionsBefore, 5u);
}

TEST_F(ManagedRuntime_Heap, AThreadStoppedByACollectionKeepsItsSignalMask)
{
    // A collection stops every registered thread with a signal, whether the
    // thread runs code or waits. Afterwards the thread has the signal mask it
    // had before: a thread left with the collector's signals blocked would
    // never answer a later stop, and that collection would abort the process.
    enum class While
    {
        Running,
        Waiting
    };
    for (While mode : {While::Running, While::Waiting})
    {
        SCOPED_TRACE(mode == While::Running ? "running" : "waiting");
        std::atomic<bool> attached{false};
        std::atomic<bool> done{false};
        std::mutex mutex;
        std::condition_variable wake;
        bool maskKept = false;
        std::thread worker([&] {
            ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
            sigset_t before;
            pthread_sigmask(SIG_BLOCK, nullptr, &before);
            attached.store(true);
            if (mode == While::Running)
            {
                while (!done.load())
                {
                }
            }
            else
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return done.load(); });
            }
            sigset_t after;
            pthread_sigmask(SIG_BLOCK, nullptr, &after);
            bool same = true;
            for (int signal = 1; signal < NSIG; ++signal)
                same = same && sigismember(&before, signal) == sigismember(&after, signal);
            maskKept = same;
            // Put the mask back, so that a failure is reported here instead
            // of aborting the next collection.
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            mr::ThreadDetach(self);
        });
        while (!attached.load())
            std::this_thread::yield();
        mr::GCCollect();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done.store(true);
        }
        wake.notify_all();
        worker.join();
        EXPECT_TRUE(maskKept);
    }
}

namespace
{
__attribute__((noinline)) void MakeInheritedFinalizables(int32_t firstId, int count)
{
    RunOnAttachedThread([=] {
        for (int i = 0; i < count; ++i)
            mr::New<TestInheritedFinalizable>()->id = firstId + i;
    });
}
}

TEST_F(ManagedRuntime_Heap, AClassWithoutAFinalizerOfItsOwnRunsItsBasesFinalizer)
{
    EXPECT_EQ(mr::ClassOf<TestFinalizable>()->finalizer, mr::ClassOf<TestInheritedFinalizable>()->finalizer);
    TestFinalizerLog::Reset();
    MakeInheritedFinalizables(500, 3);
    CollectAndFinalizeUntil(500, 599, 3);
    EXPECT_EQ(3, TestFinalizerLog::CountBetween(500, 599));
    for (int32_t id : {500, 501, 502})
        EXPECT_TRUE(TestFinalizerLog::SawId(id)) << id;
}

TEST_F(ManagedRuntime_Heap, NativeReleasesPostedFromAFinalizerRunOnTheMainThread)
{
    struct Record
    {
        bool released = false;
        bool onMainThread = false;
    };
    static Record record;
    record = Record();
    std::thread poster([] {
        mr::PostNativeRelease([](void* user) {
            Record* r = static_cast<Record*>(user);
            r->released = true;
            r->onMainThread = Thread::CurrentThreadIsMainThread();
        }, &record);
    });
    poster.join();
    EXPECT_FALSE(record.released);
    GetMainThreadCallQueue().RunPending();
    EXPECT_TRUE(record.released);
    EXPECT_TRUE(record.onMainThread);
}

TEST_F(ManagedRuntime_Heap, BoxingCopiesTheValueAfterTheHeader)
{
    const int32_t value = -123456;
    ManagedObject* boxed = mr::ValueBox(mr::ClassOf<int32_t>(), &value);
    EXPECT_EQ(mr::ClassOf<int32_t>(), boxed->klass);
    EXPECT_EQ(value, *static_cast<int32_t*>(mr::ObjectUnbox(boxed)));
    EXPECT_EQ(reinterpret_cast<char*>(boxed) + 16, mr::ObjectUnbox(boxed));

    // A managed boolean keeps the byte it was given.
    const Bool two{2};
    ManagedObject* boxedBool = mr::ValueBox(mr::ClassOf<Bool>(), &two);
    EXPECT_EQ(2, static_cast<Bool*>(mr::ObjectUnbox(boxedBool))->value);

    const TestPair pair{boxed, 7, mr::StringFromUtf8("second")};
    ManagedObject* boxedPair = mr::ValueBox(mr::ClassOf<TestPair>(), &pair);
    EXPECT_EQ(0, memcmp(&pair, mr::ObjectUnbox(boxedPair), sizeof(pair)));

    // A reference class "boxes" to the object stored at the address.
    ManagedObject* node = mr::New<TestNode>();
    EXPECT_EQ(node, mr::ValueBox(mr::ClassOf<TestNode>(), &node));

    // Checked unboxing: enums and their underlying type unbox as each other.
    const TestColor green = TestColor::Green;
    ManagedObject* boxedColor = mr::ValueBox(mr::ClassOf<TestColor>(), &green);
    EXPECT_EQ(1, *static_cast<int32_t*>(mr::ObjectUnboxChecked(boxedColor, mr::ClassOf<int32_t>())));
    ManagedObject* exception = nullptr;
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { mr::ObjectUnboxChecked(boxed, mr::ClassOf<int64_t>()); }));
    EXPECT_EQ(mr::ClassOf<System::InvalidCastException>(), exception->klass);
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ObjectUnboxChecked(nullptr, mr::ClassOf<int32_t>()); }));
    EXPECT_EQ(mr::ClassOf<System::NullReferenceException>(), exception->klass);
}

TEST_F(ManagedRuntime_Heap, LeakCheckerFollowsManagedObjectsToNativeRecordsAndStillFindsLeaks)
{
#if QUARN_ADDRESS_SANITIZER
    // A native record whose only owner is a managed wrapper kept by a handle,
    // as the engine's objects are.
    uint32_t handle = 0;
    RunOnAttachedThread([&] {
        TestEngineObject* wrapper = mr::New<TestEngineObject>();
        wrapper->cachedPtr = malloc(4000);
        handle = mr::GCHandleNewStrong(wrapper);
    });
    // A native block nothing reaches: made on a thread that is gone, its
    // address kept only in a disguised form.
    const uintptr_t kDisguise = 0x5A5A5A5A5A5A5A5Au;
    uintptr_t disguised = 0;
    std::thread([&disguised, kDisguise] { disguised = reinterpret_cast<uintptr_t>(malloc(3000)) ^ kDisguise; }).join();
    ScrubStack();

    mr::HeapRegisterWithLeakChecker();
    EXPECT_NE(0, __lsan_do_recoverable_leak_check()) << "the unreachable block is a leak";
    free(reinterpret_cast<void*>(disguised ^ kDisguise));
    EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << "the record the managed wrapper holds is not";

    TestEngineObject* wrapper = static_cast<TestEngineObject*>(mr::GCHandleGetTarget(handle));
    ASSERT_NE(wrapper, nullptr);
    free(wrapper->cachedPtr);
    wrapper->cachedPtr = nullptr;
    mr::GCHandleFree(handle);
#else
    GTEST_SKIP() << "not an AddressSanitizer build";
#endif
}
