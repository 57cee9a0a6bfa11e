/*
 * Drives a PreloadManager through its whole life and checks the order of events, the reference
 * counts and the state of the loading thread. Scripted operations and completion callbacks write
 * lines into one locked journal, from the loading thread as well as the main thread, and the tests
 * compare those lines with the expected sequence. Queuing does not start the thread, so a test can
 * set up a full queue before an Update, a blocking completion or a wait sets it going. Flags and
 * gates on an operation hold it at a chosen point, which makes the interleavings repeatable
 * without measuring time. The fixture keeps one reference to each operation it makes and stops the
 * manager before giving them up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"

namespace
{
// Lines from the loading thread and the main thread, in the order written.
class Journal
{
public:
    // Perform calls this on the loading thread while the main thread may be adding or reading
    // lines, hence the lock.
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.push_back(line);
    }
    // Returns a copy made under the lock, so the caller can go through it while the loading thread
    // goes on adding lines.
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }
    // Matches whole lines only: "perform next" is not found through a line "perform nextOne". Use
    // Filter for prefixes.
    bool Contains(const std::string& line) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& entry : m_Lines)
        {
            if (entry == line)
                return true;
        }
        return false;
    }
    // Only the lines that start with prefix.
    std::vector<std::string> Filter(const std::string& prefix) const
    {
        // No lock is taken here, because Lines() takes it and std::mutex is not recursive: locking
        // around that call would deadlock. The loop runs over the copy.
        std::vector<std::string> result;
        for (const std::string& line : Lines())
        {
            // A line shorter than the prefix compares unequal, so it is left out. The prefix "c"
            // picks up both "complete held" and "cleanup held", while "complete" leaves the
            // cleanup lines out.
            if (line.compare(0, prefix.size(), prefix) == 0)
                result.push_back(line);
        }
        return result;
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
};

// An operation whose every answer is set by the test. Perform runs on the loading thread and the
// integration steps on the main thread. The two flags that tests flip while an operation is under
// way are atomic; the plain ones read by the manager are set before the operation is queued.
class TestOperation : public PreloadManagerOperation
{
public:
    // The destroyed flag is optional. When given, it must outlive the operation, since the
    // destructor writes through it.
    TestOperation(Journal& journal, const std::string& name, bool* destroyed = nullptr)
        : m_Journal(journal), m_Name(name), m_Destroyed(destroyed)
    {
    }
    ~TestOperation() override
    {
        if (m_Destroyed != nullptr)
            *m_Destroyed = true;
    }

    void Perform() override
    {
        // An empty std::function means there is no gate, and Perform goes straight through.
        if (performGate)
        {
            // Polls with a short sleep and no upper bound: Perform does not return, and its thread
            // stays here, until the gate answers true.
            while (!performGate())
                Thread::Sleep(0.0005);
        }
        // Written after the gate has opened, so a "perform" line marks the end of the loading
        // work, not its start.
        m_Journal.Add("perform " + m_Name);
    }
    bool IntegrateTimeSliced(int budgetMs) override
    {
        // Kept for the tests, which read from it the budget that the latest integration step was
        // given.
        lastBudget = budgetMs;
        // The hook runs before the flag is read, so a hook that sets integrationFinished makes
        // this same call report the end.
        if (onIntegrateTimeSliced)
            onIntegrateTimeSliced();
        return integrationFinished.load();
    }
    void IntegrateMainThread() override
    {
        // Journalled before the hook, so whatever a nested load writes from inside onIntegrate
        // comes after this line.
        m_Journal.Add("integrate " + m_Name);
        if (onIntegrate)
            onIntegrate();
    }
    bool MustCompleteNextFrame() override { return mustCompleteNextFrame; }
    bool CanContinueBeforeIntegration() override { return canContinue; }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }

    const std::string& GetName() const { return m_Name; }

    // The three hooks are optional. Those that capture locals of a test by reference may only run
    // while that test's body is still active.
    std::function<bool()> performGate;
    std::function<void()> onIntegrate;
    std::function<void()> onIntegrateTimeSliced;
    // While false, every time-sliced step reports that there is more to do, which keeps a
    // performed operation from completing.
    std::atomic<bool> integrationFinished{true};
    // Starts true, so an operation activates by itself unless a test holds it back.
    std::atomic<bool> allowActivation{true};
    bool mustCompleteNextFrame = false;
    bool canContinue = true;
    // Stays -1 until the first time-sliced step, a value no budget in these tests has.
    int lastBudget = -1;

private:
    Journal& m_Journal;
    std::string m_Name;
    bool* m_Destroyed;
};

// The userData of both callbacks. It has to live until the cleanup callback has run, so the
// fixture owns the records and not the operations.
struct CallbackRecord
{
    Journal* journal;
    std::string name;
};

void RecordComplete(Object*, void* userData)
{
    CallbackRecord* record = static_cast<CallbackRecord*>(userData);
    record->journal->Add("complete " + record->name);
}

// Only writes a line and leaves the record alone: the fixture deletes it later, and freeing it
// here would delete it twice.
void RecordCleanup(void* userData)
{
    CallbackRecord* record = static_cast<CallbackRecord*>(userData);
    record->journal->Add("cleanup " + record->name);
}

// Bounded: runs frames until the condition holds, giving the loading thread
// a moment between frames.
bool UpdateUntil(PreloadManager& manager, const std::function<bool()>& condition, int maxFrames = 5000)
{
    // The condition is looked at before each frame, so no further Update runs once it holds. Tests
    // that wait for kStatusPerformed rely on this to catch an operation before the next frame can
    // integrate it.
    for (int frame = 0; frame < maxFrames; ++frame)
    {
        if (condition())
            return true;
        manager.Update();
        Thread::Sleep(0.001);
    }
    // The last frame may have been the one that fulfilled the condition, so it is checked once
    // more.
    return condition();
}

// Ownership in the fixture: m_Operations holds one counted reference for each entry, m_Records
// owns its records, and m_Target is an object made through the base fixture.
class Serialize_PreloadManager : public basetest::ObjectCoreTest
{
protected:
    void TearDown() override
    {
        // The stop comes first: it ends the loading thread and makes the manager give up its
        // references while the operations, the records and the callback target still exist.
        // Releasing first would leave running work with fewer references than it counts on.
        m_Manager.Stop();
        for (TestOperation* operation : m_Operations)
            operation->Release();
        m_Operations.clear();
        basetest::ObjectCoreTest::TearDown();
    }

    // The test keeps the creator's reference until TearDown.
    TestOperation* MakeOperation(const std::string& name, int priority = 0)
    {
        // A new operation starts with one reference, the creator's. Being listed in m_Operations
        // is what gets it released in TearDown, so a test must not release it as well.
        TestOperation* operation = new TestOperation(m_Journal, name);
        operation->SetPriority(priority);
        m_Operations.push_back(operation);
        return operation;
    }

    // Completion callbacks need a live target.
    void WatchCallbacks(TestOperation* operation)
    {
        // Created on first need and shared by all watched operations of the test.
        if (m_Target == nullptr)
            m_Target = Create<basetest::TestBase>();
        // The name is copied into the record, so the callbacks can still journal it after the
        // operation itself is gone.
        m_Records.push_back(new CallbackRecord{&m_Journal, operation->GetName()});
        operation->SetCompletionCallback(&RecordComplete, m_Target, m_Records.back(), &RecordCleanup);
    }

    // Runs after TearDown, whose Stop has already let the outstanding cleanups use their records.
    ~Serialize_PreloadManager() override
    {
        for (CallbackRecord* record : m_Records)
            delete record;
    }

    PreloadManager m_Manager;
    Journal m_Journal;
    std::vector<TestOperation*> m_Operations;
    std::vector<CallbackRecord*> m_Records;
    Object* m_Target = nullptr;
};
}  // namespace

// Each pair is a thread priority and the expected budget in milliseconds. Only 0, 2 and 4 have
// budgets of their own (2, 10 and 50); 1, 3 and values outside the range, such as 7 and -1, give
// 4.
TEST(Serialize_PreloadManagerBudget, BudgetFollowsTheLoadingThreadPriority)
{
    const int cases[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {7, 4}, {-1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(PreloadManager::GetIntegrationBudgetMs(c[0]), c[1]) << "priority " << c[0];
}

// Follows one operation from an idle manager to its release, checking at each step whether the
// thread runs and who holds references: 1 after creation, 2 while queued, 1 again once integrated.
TEST_F(Serialize_PreloadManager, ThreadStartsOnTheFirstIntegrationThatFindsSomethingQueued)
{
    // The Thread object exists before it is started, so its name and priority can be read while it
    // is not running.
    Thread& thread = m_Manager.GetLoadingThread();
    EXPECT_STREQ(thread.GetName(), "QuarnPreload");
    EXPECT_EQ(thread.GetPriority(), 1);
    EXPECT_FALSE(thread.IsRunning());

    m_Manager.Update();
    EXPECT_FALSE(thread.IsRunning()) << "nothing queued: no thread";
    EXPECT_FALSE(m_Manager.HasPendingOperations());
    EXPECT_EQ(m_Manager.GetFrontInProgressOperation(), nullptr);

    TestOperation* operation = MakeOperation("a");
    m_Manager.QueueOperation(operation);
    EXPECT_EQ(operation->GetRefCount(), 2) << "the manager holds a reference";
    EXPECT_TRUE(m_Manager.HasPendingOperations());
    EXPECT_FALSE(thread.IsRunning()) << "queuing alone does not start the thread";

    // A stopping integration never starts it.
    EXPECT_FALSE(m_Manager.IntegrateFrontOperation(PreloadManager::kIntegrateStopping, 100));
    EXPECT_FALSE(thread.IsRunning());

    // The first Update in here finds the queued operation and starts the thread. The rest are
    // frames that give it time to perform.
    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return operation->IsDone(); }));
    EXPECT_TRUE(thread.IsRunning());
    // 0x40000 is 262144. The size is checked only once the thread is running.
    EXPECT_EQ(thread.GetTempAllocatorSize(), 0x40000u);
    EXPECT_EQ(operation->lastBudget, 4) << "priority 1 integrates within 4 ms";
    EXPECT_EQ(operation->GetRefCount(), 1) << "released once integrated";
    EXPECT_EQ(operation->GetStatus(), PreloadManagerOperation::kStatusDone);
    EXPECT_FALSE(m_Manager.HasPendingOperations());
}

// Priorities 0, 5, 5 are queued in that order. The two fives go first and keep their queuing
// order, and the zero comes last although it was queued first.
TEST_F(Serialize_PreloadManager, HighestPriorityIsTakenFirstThenQueuingOrder)
{
    TestOperation* first = MakeOperation("first", 0);
    TestOperation* second = MakeOperation("second", 5);
    TestOperation* third = MakeOperation("third", 5);
    // All three are queued before anything starts the thread. Otherwise it could take "first"
    // while it was still alone in the queue.
    for (TestOperation* operation : {first, second, third})
        m_Manager.QueueOperation(operation);
    m_Manager.CompleteAllBlocking();

    EXPECT_EQ(m_Journal.Filter("perform"),
              (std::vector<std::string>{"perform second", "perform third", "perform first"}));
    EXPECT_EQ(m_Journal.Filter("integrate"),
              (std::vector<std::string>{"integrate second", "integrate third", "integrate first"}));
    for (TestOperation* operation : {first, second, third})
    {
        EXPECT_TRUE(operation->IsDone());
        // A blocking completion does not use the budget of the thread's priority: priority 1 would
        // have given 4.
        EXPECT_EQ(operation->lastBudget, PreloadManager::kUnlimitedBudget);
    }
}

// Two separate rules meet here: the thread may go on to perform "later", because canContinue is
// true, but integration goes strictly from the front, which "held" occupies.
TEST_F(Serialize_PreloadManager, HeldBackActivationHoldsBackEverythingTakenLater)
{
    TestOperation* held = MakeOperation("held");
    TestOperation* later = MakeOperation("later");
    held->allowActivation = false;
    WatchCallbacks(held);
    WatchCallbacks(later);
    m_Manager.QueueOperation(held);
    m_Manager.QueueOperation(later);

    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return later->GetStatus() == PreloadManagerOperation::kStatusPerformed; }));
    // Further frames with both operations performed show that the wait is not just a matter of
    // timing.
    for (int frame = 0; frame < 5; ++frame)
        m_Manager.Update();
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(later->IsDone()) << "performed later, so it waits behind the held operation";
    EXPECT_EQ(m_Manager.GetFrontInProgressOperation(), held);
    EXPECT_TRUE(m_Journal.Filter("integrate").empty());

    // Blocking completion forces activation and keeps the order.
    m_Manager.CompleteAllBlocking();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(later->IsDone());
    EXPECT_EQ(m_Journal.Filter("integrate"), (std::vector<std::string>{"integrate held", "integrate later"}));
    // The prefix "c" catches both kinds of callback, which shows that each cleanup follows its own
    // completion before the next operation completes.
    EXPECT_EQ(m_Journal.Filter("c"), (std::vector<std::string>{"complete held", "cleanup held", "complete later",
                                                                 "cleanup later"}));
}

TEST_F(Serialize_PreloadManager, AllowingActivationLetsUpdateCompleteTheHeldOperation)
{
    TestOperation* held = MakeOperation("held");
    held->allowActivation = false;
    m_Manager.QueueOperation(held);
    // Once performed, activation is the only thing missing, so the two single Updates below differ
    // in nothing but the flag.
    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return held->GetStatus() == PreloadManagerOperation::kStatusPerformed; }));
    m_Manager.Update();
    EXPECT_FALSE(held->IsDone());
    held->SetAllowSceneActivation(true);
    m_Manager.Update();
    EXPECT_TRUE(held->IsDone());
}

// The urgent operation is neither first nor last in the queue, so the test covers both what stands
// before it and what comes after it.
TEST_F(Serialize_PreloadManager, OperationThatMustCompleteNextFrameMakesUpdateCompleteEverything)
{
    TestOperation* before = MakeOperation("before");
    TestOperation* urgent = MakeOperation("urgent");
    TestOperation* after = MakeOperation("after");
    urgent->mustCompleteNextFrame = true;
    before->allowActivation = false;  // forced by the blocking completion
    // -1 would remain if the hook never ran, and then the comparison with 4 fails.
    int priorityDuring = -1;
    after->onIntegrate = [&] { priorityDuring = m_Manager.GetLoadingThread().GetPriority(); };
    for (TestOperation* operation : {before, urgent, after})
        m_Manager.QueueOperation(operation);

    // A single Update has to start the thread and see all three through, without help from
    // UpdateUntil.
    m_Manager.Update();
    EXPECT_TRUE(before->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_TRUE(after->IsDone());
    EXPECT_FALSE(m_Manager.HasPendingOperations());
    EXPECT_EQ(priorityDuring, 4) << "the loading thread runs at the highest priority while blocking";
    EXPECT_EQ(m_Manager.GetLoadingThread().GetPriority(), 1) << "and is put back afterwards";
}

// With canContinue false the thread may not take another operation between performing this one and
// its integration. Activation is held back as well, to make that gap last.
TEST_F(Serialize_PreloadManager, OperationThatCannotContinueKeepsTheThreadWaitingUntilIntegrated)
{
    TestOperation* exclusive = MakeOperation("exclusive");
    TestOperation* next = MakeOperation("next");
    exclusive->canContinue = false;
    exclusive->allowActivation = false;
    m_Manager.QueueOperation(exclusive);
    m_Manager.QueueOperation(next);

    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return exclusive->GetStatus() == PreloadManagerOperation::kStatusPerformed; }));
    // Frames go by with the operation held back; the thread must not move on.
    for (int frame = 0; frame < 20; ++frame)
    {
        m_Manager.Update();
        Thread::Sleep(0.001);
    }
    EXPECT_FALSE(m_Journal.Contains("perform next"));
    EXPECT_EQ(next->GetStatus(), PreloadManagerOperation::kStatusQueued);

    exclusive->allowActivation = true;
    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return next->IsDone(); }));
    // The full journal is compared, not a filtered part: "perform next" must come after "integrate
    // exclusive", where operations that can continue might be performed back to back.
    EXPECT_EQ(m_Journal.Lines(), (std::vector<std::string>{"perform exclusive", "integrate exclusive",
                                                           "perform next", "integrate next"}));
}

TEST_F(Serialize_PreloadManager, IntegrationThatIsNotFinishedKeepsTheFront)
{
    TestOperation* slow = MakeOperation("slow");
    TestOperation* quick = MakeOperation("quick");
    // Here the front is kept by an unfinished time-sliced step. Activation is allowed all along,
    // unlike in the tests with a held operation.
    slow->integrationFinished = false;
    m_Manager.QueueOperation(slow);
    m_Manager.QueueOperation(quick);
    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return quick->GetStatus() == PreloadManagerOperation::kStatusPerformed; }));
    // Priority 0 stands for 2 ms in the budget table, so a lastBudget of 2 proves that the
    // priority is read anew and not remembered from the start.
    m_Manager.GetLoadingThread().SetPriority(0);
    m_Manager.Update();
    EXPECT_EQ(slow->lastBudget, 2) << "the budget follows the loading thread's priority";
    EXPECT_FALSE(slow->IsDone());
    EXPECT_FALSE(quick->IsDone());

    slow->integrationFinished = true;
    m_Manager.Update();
    EXPECT_TRUE(slow->IsDone());
    EXPECT_TRUE(quick->IsDone()) << "one frame completes as many as the budget allows";
}

TEST_F(Serialize_PreloadManager, IntegrationNestedInTheTimeSlicedStepCompletesTheOperationOnce)
{
    TestOperation* operation = MakeOperation("nested");
    WatchCallbacks(operation);
    // Keeps the frames inside UpdateUntil from completing the operation before the nesting hook is
    // in place.
    operation->integrationFinished = false;
    m_Manager.QueueOperation(operation);
    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return operation->GetStatus() == PreloadManagerOperation::kStatusPerformed; }));

    // As when a woken object loads the next scene synchronously from
    // inside the current integration.
    bool nested = false;
    // The nested integration reaches the same operation and so this same hook. The flag ends the
    // recursion at the second entry.
    operation->onIntegrateTimeSliced = [&] {
        if (nested)
            return;
        nested = true;
        // The order is: the outer step calls the hook, the inner integration finds
        // integrationFinished true and completes the operation, then the outer step returns true
        // as well. The manager must notice that the operation is already done, or it would be
        // integrated and released twice.
        m_Manager.IntegrateFrontOperation(2, INT32_MAX);
    };
    operation->integrationFinished = true;
    m_Manager.Update();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(m_Manager.HasPendingOperations());
    // One line each for integration and completion is the proof that the outer call did not repeat
    // the inner one's work.
    EXPECT_EQ(m_Journal.Filter("integrate "), std::vector<std::string>{"integrate nested"});
    EXPECT_EQ(m_Journal.Filter("complete "), std::vector<std::string>{"complete nested"});
    // The test still holds the creator's reference, released in TearDown.
    EXPECT_EQ(operation->GetRefCount(), 1);
}

// No Update comes before the stop, so the thread never ran and both operations are still queued.
TEST_F(Serialize_PreloadManager, StopDiscardsWhatWasNeverPerformedWithItsCleanupOnly)
{
    bool destroyed = false;
    // Made by hand and not through MakeOperation, because the test gives up the creator's
    // reference itself. TearDown would otherwise release an operation that is already destroyed.
    TestOperation* owned = new TestOperation(m_Journal, "owned", &destroyed);
    TestOperation* kept = MakeOperation("kept");
    WatchCallbacks(owned);
    WatchCallbacks(kept);
    m_Manager.QueueOperation(owned);
    m_Manager.QueueOperation(kept);
    owned->Release();  // only the manager holds it now

    m_Manager.Stop();
    EXPECT_TRUE(destroyed) << "the manager's reference was its last";
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_EQ(kept->GetStatus(), PreloadManagerOperation::kStatusQueued);
    // The cleanups come in queuing order, and there is no "complete" line for either operation.
    EXPECT_EQ(m_Journal.Lines(), (std::vector<std::string>{"cleanup owned", "cleanup kept"}));
    EXPECT_FALSE(m_Manager.HasPendingOperations());
    EXPECT_FALSE(m_Manager.GetLoadingThread().IsRunning());
}

TEST_F(Serialize_PreloadManager, StopIntegratesWhatTheThreadTookDiscardsTheRestAndCanStartAgain)
{
    TestOperation* taken = MakeOperation("taken");
    TestOperation* waiting = MakeOperation("waiting");
    TestOperation* alsoWaiting = MakeOperation("alsoWaiting");
    // Performing lasts until the stop has begun, so the other two are still
    // queued then; activation is forced by the stop.
    Thread& thread = m_Manager.GetLoadingThread();
    // The gate opens only on the quit signal, so "taken" cannot finish performing before Stop has
    // begun. That makes the test independent of how fast the thread is.
    taken->performGate = [&thread] { return thread.IsQuitSignaled(); };
    taken->allowActivation = false;
    for (TestOperation* operation : {taken, waiting, alsoWaiting})
    {
        WatchCallbacks(operation);
        m_Manager.QueueOperation(operation);
    }
    // The operation becomes the front in progress as soon as the thread takes it, while Perform is
    // still waiting at the gate.
    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return m_Manager.GetFrontInProgressOperation() == taken; }));

    m_Manager.Stop();
    EXPECT_TRUE(taken->IsDone());
    EXPECT_EQ(waiting->GetStatus(), PreloadManagerOperation::kStatusQueued);
    EXPECT_EQ(alsoWaiting->GetStatus(), PreloadManagerOperation::kStatusQueued);
    for (TestOperation* operation : {taken, waiting, alsoWaiting})
        EXPECT_EQ(operation->GetRefCount(), 1) << operation->GetName();
    // What the thread had taken is finished completely, callbacks included, before the remaining
    // ones are discarded with their cleanup lines.
    EXPECT_EQ(m_Journal.Lines(),
              (std::vector<std::string>{"perform taken", "integrate taken", "complete taken", "cleanup taken",
                                        "cleanup waiting", "cleanup alsoWaiting"}));
    EXPECT_FALSE(thread.IsRunning());

    // Stopping twice is harmless; a later operation starts the thread again.
    m_Manager.Stop();
    TestOperation* again = MakeOperation("again");
    m_Manager.QueueOperation(again);
    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return again->IsDone(); }));
    EXPECT_TRUE(thread.IsRunning());
}

TEST_F(Serialize_PreloadManager, LoadWaitedOnWhileTheStopForcesAnActivationStillLetsTheStopEnd)
{
    // Like a scene whose scripts load the next scene synchronously while the
    // stop forces its activation: that load starts the loading thread again.
    TestOperation* activated = MakeOperation("activated");
    TestOperation* loadedMeanwhile = MakeOperation("loadedMeanwhile");
    activated->allowActivation = false;
    // Runs on the main thread from inside Stop. It queues a new operation and waits for it, which
    // needs a working loading thread in the middle of the shutdown.
    activated->onIntegrate = [&] {
        m_Manager.QueueOperation(loadedMeanwhile);
        m_Manager.CompleteAllBlocking();
    };
    m_Manager.QueueOperation(activated);
    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return activated->GetStatus() == PreloadManagerOperation::kStatusPerformed; }));

    m_Manager.Stop();
    EXPECT_TRUE(activated->IsDone());
    EXPECT_TRUE(loadedMeanwhile->IsDone());
    // The outer Stop has to end the thread that the nested load needed as well, and not only the
    // one it found at its start.
    EXPECT_FALSE(m_Manager.GetLoadingThread().IsRunning());
    EXPECT_FALSE(m_Manager.HasPendingOperations());
}

namespace
{
// Plain pointers to things the test owns; they must stay valid until the cleanup has run.
struct RequeueOnCleanup
{
    PreloadManager* manager;
    TestOperation* operation;
    Journal* journal;
};

// Called while Stop is discarding, so the queue grows under the loop that empties it.
void RequeueCleanup(void* userData)
{
    RequeueOnCleanup* requeue = static_cast<RequeueOnCleanup*>(userData);
    requeue->journal->Add("cleanup first");
    requeue->manager->QueueOperation(requeue->operation);
}
}  // namespace

TEST_F(Serialize_PreloadManager, OperationQueuedByACleanupDuringStopIsDiscardedToo)
{
    TestOperation* first = MakeOperation("first");
    TestOperation* queuedLate = MakeOperation("queuedLate");
    // Gives the late operation a cleanup line of its own, which is how the journal shows that it
    // was discarded and not just forgotten.
    WatchCallbacks(queuedLate);
    RequeueOnCleanup requeue = {&m_Manager, queuedLate, &m_Journal};
    first->SetCompletionCallback(&RecordComplete, Create<basetest::TestBase>(), &requeue, &RequeueCleanup);
    m_Manager.QueueOperation(first);

    m_Manager.Stop();
    EXPECT_FALSE(m_Manager.HasPendingOperations()) << "nothing may stay queued in a stopped manager";
    EXPECT_EQ(queuedLate->GetRefCount(), 1);
    EXPECT_EQ(m_Journal.Lines(), (std::vector<std::string>{"cleanup first", "cleanup queuedLate"}));
}

namespace
{
// The callback takes no arguments, so the count is kept at file scope. It is atomic because the
// wake is counted while the main thread may be busy elsewhere.
std::atomic<int> s_WakeCount{0};
void CountWake()
{
    ++s_WakeCount;
}

// Records how the loading thread attaches to and detaches from the scripting runtime. The domain
// is just the address of a member: a distinct non-null value to compare, not something to look
// into.
class DomainBridge : public basetest::FakeScriptingBridge
{
public:
    ScriptingDomainPtr ManagedDomainGet() override { return reinterpret_cast<ScriptingDomainPtr>(&m_Domain); }
    void ManagedThreadAttach(ScriptingDomainPtr domain) override
    {
        attachedDomain = domain;
        attachedOnMainThread = Thread::CurrentThreadIsMainThread();
        ++attaches;
    }
    void ManagedThreadDetach() override { ++detaches; }

    std::atomic<ScriptingDomainPtr> attachedDomain{nullptr};
    // Starts as true, the wrong answer, so the test fails if no attach ever happens.
    std::atomic<bool> attachedOnMainThread{true};
    std::atomic<int> attaches{0};
    std::atomic<int> detaches{0};

private:
    int m_Domain = 0;
};
}  // namespace

TEST_F(Serialize_PreloadManager, LoadingThreadJoinsTheScriptingRuntimeAndReportsEveryWake)
{
    DomainBridge bridge;
    basetest::ScopedScriptingBridge scoped(&bridge);
    // The counter is static and keeps its value between tests, so it is reset before the callback
    // is registered.
    s_WakeCount = 0;
    GetEngineEventCallbackTable().loadingThreadWoke.Register(&CountWake);

    for (const char* name : {"a", "b", "c"})
        m_Manager.QueueOperation(MakeOperation(name));
    m_Manager.CompleteAllBlocking();
    // Three operations queued in advance are expected to give exactly three wakes, one for each.
    EXPECT_EQ(s_WakeCount.load(), 3);
    m_Manager.Stop();
    EXPECT_EQ(s_WakeCount.load(), 4) << "the stop wakes it once more";

    // The callback table is global: a callback left registered would go on counting in later
    // tests.
    GetEngineEventCallbackTable().loadingThreadWoke.Unregister(&CountWake);
    // Read after Stop, when the thread has ended, so the one attach and the one detach have both
    // taken place.
    EXPECT_EQ(bridge.attachedDomain.load(), bridge.ManagedDomainGet());
    EXPECT_FALSE(bridge.attachedOnMainThread.load());
    EXPECT_EQ(bridge.attaches.load(), 1);
    EXPECT_EQ(bridge.detaches.load(), 1);
}

namespace
{
// Keeps the arguments of each call in order, time slice first and buffer size second.
class RecordingUploadService : public AsyncUploadService
{
public:
    void ServiceAsyncUploads(int32_t timeSliceMs, int32_t bufferSizeMB) override
    {
        calls.push_back({timeSliceMs, bufferSizeMB});
    }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

class FixedQuality : public QualityLevelUploadSettings
{
public:
    int32_t GetAsyncUploadTimeSlice() override { return timeSlice; }
    int32_t GetAsyncUploadBufferSize() override { return bufferSize; }
    int32_t timeSlice = 2;
    int32_t bufferSize = 16;
};

// Remembers the stopping flag of each step, so the length of the list tells how often it was
// stepped and the entries tell in which mode.
class BusySubstanceSystem : public SubstanceSystem
{
public:
    void IncrementLoadCounter() override { ++loads; }
    bool IsWorkInProgress() override { return busy; }
    void MainThreadStep(bool stopping) override { steps.push_back(stopping); }
    std::atomic<int> loads{0};
    bool busy = true;
    std::vector<bool> steps;
};
}  // namespace

TEST_F(Serialize_PreloadManager, EveryIntegrationServicesUploadsAndProceduralMaterials)
{
    RecordingUploadService device;
    FixedQuality quality;
    BusySubstanceSystem substances;
    // Each setter returns the service it replaces. These have to be put back at the end, because
    // the fakes are locals and the global pointers would outlive them.
    AsyncUploadService* previousDevice = SetAsyncUploadService(&device);
    QualityLevelUploadSettings* previousQuality = SetQualityLevelUploadSettings(&quality);
    SubstanceSystem* previousSubstances = SetSubstanceSystem(&substances);

    // Nothing queued still services them.
    EXPECT_FALSE(m_Manager.IntegrateFrontOperation(0, 4));
    // Changed between two integrations, so the second upload call shows {5, 32} only if the
    // settings are asked for each time.
    quality.timeSlice = 5;
    quality.bufferSize = 32;
    EXPECT_FALSE(m_Manager.IntegrateFrontOperation(PreloadManager::kIntegrateStopping, 4));
    substances.busy = false;
    EXPECT_FALSE(m_Manager.IntegrateFrontOperation(0, 4));
    // Three integrations give three upload calls, but only two substance steps: the third came
    // after busy was cleared. The second step carries true because that integration was a stopping
    // one.
    EXPECT_EQ(device.calls, (std::vector<std::pair<int32_t, int32_t>>{{2, 16}, {5, 32}, {5, 32}}));
    EXPECT_EQ(substances.steps, (std::vector<bool>{false, true})) << "stepped only while busy, told about stopping";

    // Without quality settings there is no level to take the settings from.
    SetQualityLevelUploadSettings(nullptr);
    EXPECT_FALSE(m_Manager.IntegrateFrontOperation(0, 4));
    // The count stays at 3: without quality settings the upload service is not called at all.
    EXPECT_EQ(device.calls.size(), 3u);

    SetAsyncUploadService(previousDevice);
    SetQualityLevelUploadSettings(previousQuality);
    SetSubstanceSystem(previousSubstances);
}

TEST_F(Serialize_PreloadManager, SingletonIsCreatedOnFirstUseAndDestroyedOnRequest)
{
    StopPreloadManager();  // harmless whether or not one exists
    DestroyPreloadManager();
    // The pointer getter only looks and does not create a manager; GetPreloadManager does.
    EXPECT_EQ(GetPreloadManagerPtr(), nullptr);
    PreloadManager& manager = GetPreloadManager();
    EXPECT_EQ(GetPreloadManagerPtr(), &manager);
    EXPECT_EQ(&GetPreloadManager(), &manager);

    TestOperation* queued = MakeOperation("queued");
    WatchCallbacks(queued);
    manager.QueueOperation(queued);
    DestroyPreloadManager();
    EXPECT_EQ(GetPreloadManagerPtr(), nullptr);
    EXPECT_EQ(queued->GetRefCount(), 1) << "destroying stops, which discards what was queued";
    EXPECT_EQ(m_Journal.Lines(), (std::vector<std::string>{"cleanup queued"}));
}

namespace
{
// A loading step that takes a while: the gate opens only after many looks,
// so the main thread reaches its integration point well before the loading
// thread is done (how long that is does not matter to the tests).
std::function<bool()> SlowGate()
{
    // Shared, because std::function copies its target and all copies have to count together; a
    // std::atomic could not be copied itself. fetch_add returns the value before adding, so looks
    // 1 to 100 see 0 to 99 and answer false, and look 101 opens the gate. Each call of SlowGate
    // starts a new count.
    auto looks = std::make_shared<std::atomic<int>>(0);
    return [looks] { return looks->fetch_add(1) >= 100; };
}
}  // namespace

// Three different reasons for a frame to end early are put into one Update: a slow loading step,
// an integration that needs several steps, and a thread that waits for an integration.
TEST_F(Serialize_PreloadManager, AtFixedFramesOneUpdateIntegratesEverythingQueuedHoweverSlowTheLoadingThread)
{
    m_Manager.SetIntegrateAtFixedFrames(true);
    EXPECT_TRUE(m_Manager.GetIntegrateAtFixedFrames());
    TestOperation* slow = MakeOperation("slow");
    TestOperation* streamed = MakeOperation("streamed");
    TestOperation* chained = MakeOperation("chained");
    slow->performGate = SlowGate();
    // An integration that needs several looks (objects streamed while the
    // loading thread works) is finished within the same frame too.
    streamed->integrationFinished = false;
    // The first two steps report unfinished. The third sets the flag before it is read and so
    // reports the end, all within the one Update.
    int looks = 0;
    streamed->onIntegrateTimeSliced = [&] {
        if (++looks == 3)
            streamed->integrationFinished = true;
    };
    // An operation that cannot go on before its integration releases the
    // loading thread for the next within the frame.
    slow->canContinue = false;
    WatchCallbacks(slow);
    WatchCallbacks(chained);
    for (TestOperation* operation : {slow, streamed, chained})
        m_Manager.QueueOperation(operation);

    m_Manager.Update();
    for (TestOperation* operation : {slow, streamed, chained})
        EXPECT_TRUE(operation->IsDone()) << operation->GetName();
    EXPECT_EQ(streamed->lastBudget, PreloadManager::kUnlimitedBudget);
    EXPECT_FALSE(m_Manager.HasPendingOperations());
    EXPECT_EQ(m_Journal.Filter("integrate"),
              (std::vector<std::string>{"integrate slow", "integrate streamed", "integrate chained"}));
    // "streamed" is missing here because its callbacks are not watched, not because it did not
    // complete.
    EXPECT_EQ(m_Journal.Filter("complete"), (std::vector<std::string>{"complete slow", "complete chained"}));
    EXPECT_EQ(m_Manager.GetLoadingThread().GetPriority(), 1) << "the loading thread keeps its priority";

    // Off again, a frame integrates only what is ready within its budget.
    m_Manager.SetIntegrateAtFixedFrames(false);
    TestOperation* later = MakeOperation("later");
    later->performGate = SlowGate();
    later->canContinue = false;
    m_Manager.QueueOperation(later);
    // Several frames are allowed again, and the budget returns to the 4 ms of priority 1.
    ASSERT_TRUE(UpdateUntil(m_Manager, [&] { return later->IsDone(); }));
    EXPECT_EQ(later->lastBudget, 4);
}

TEST_F(Serialize_PreloadManager, AtFixedFramesAHeldBackOperationEndsTheFrameOnceTheLoadingThreadHasSettled)
{
    m_Manager.SetIntegrateAtFixedFrames(true);
    // The held operation lets the thread go on: the frame ends only when the
    // ones behind it are performed as well, so what the game sees of them
    // (their progress, their status) does not depend on the thread's pace.
    TestOperation* held = MakeOperation("held");
    TestOperation* behind = MakeOperation("behind");
    held->allowActivation = false;
    held->performGate = SlowGate();
    behind->performGate = SlowGate();
    m_Manager.QueueOperation(held);
    m_Manager.QueueOperation(behind);

    // A single Update returns only after both gates have opened, although nothing could be
    // integrated because "held" is at the front.
    m_Manager.Update();
    EXPECT_EQ(held->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    EXPECT_EQ(behind->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    m_Manager.Update();
    EXPECT_FALSE(held->IsDone()) << "activation stays the game's";
    EXPECT_FALSE(behind->IsDone());

    // A held operation that keeps the thread waiting: the frame ends with it
    // performed and the next one not taken.
    TestOperation* exclusive = MakeOperation("exclusive");
    TestOperation* next = MakeOperation("next");
    held->allowActivation = true;
    exclusive->allowActivation = false;
    exclusive->canContinue = false;
    exclusive->performGate = SlowGate();
    next->performGate = SlowGate();
    m_Manager.QueueOperation(exclusive);
    m_Manager.QueueOperation(next);
    // This frame integrates "held" and "behind", waits for "exclusive" to be performed, and then
    // has to end: the thread waits for an integration that the game holds back, so waiting for
    // "next" would never finish.
    m_Manager.Update();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
    EXPECT_EQ(exclusive->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    EXPECT_EQ(next->GetStatus(), PreloadManagerOperation::kStatusQueued);
    EXPECT_FALSE(m_Journal.Contains("perform next"));

    exclusive->allowActivation = true;
    // With activation allowed, one frame integrates "exclusive", which frees the thread, and then
    // still waits for "next" and integrates it.
    m_Manager.Update();
    EXPECT_TRUE(exclusive->IsDone());
    EXPECT_TRUE(next->IsDone());
    EXPECT_EQ(m_Journal.Filter("integrate"), (std::vector<std::string>{"integrate held", "integrate behind",
                                                                          "integrate exclusive", "integrate next"}));
}

// The setting is kept apart from the manager: it is passed on to the one that exists and survives
// its destruction for the one created next.
TEST_F(Serialize_PreloadManager, FixedFramesOfTheSingletonHoldNowAndForAManagerCreatedLater)
{
    // Starts without a singleton, as an earlier test may have left one behind.
    DestroyPreloadManager();
    EXPECT_FALSE(GetPreloadManagerFixedFrames());
    EXPECT_FALSE(GetPreloadManager().GetIntegrateAtFixedFrames());
    SetPreloadManagerFixedFrames(true);
    EXPECT_TRUE(GetPreloadManager().GetIntegrateAtFixedFrames());
    DestroyPreloadManager();
    EXPECT_TRUE(GetPreloadManager().GetIntegrateAtFixedFrames());
    // Put back to false because the setting outlives the manager and would change how later tests
    // run.
    SetPreloadManagerFixedFrames(false);
    EXPECT_FALSE(GetPreloadManagerFixedFrames());
    EXPECT_FALSE(GetPreloadManager().GetIntegrateAtFixedFrames());
    DestroyPreloadManager();
}

TEST_F(Serialize_PreloadManager, WaitingForTheFrontBlocksUntilItIsPerformedThenFramesIntegrateIt)
{
    // Nothing pending: returns at once, and starts no thread.
    m_Manager.WaitUntilFrontPerformed();
    EXPECT_FALSE(m_Manager.GetLoadingThread().IsRunning());

    TestOperation* first = MakeOperation("first");
    TestOperation* second = MakeOperation("second");
    first->performGate = SlowGate();
    second->performGate = SlowGate();
    WatchCallbacks(first);
    WatchCallbacks(second);
    m_Manager.QueueOperation(first);
    m_Manager.QueueOperation(second);

    // Queued only: the wait starts the thread, then sleeps until the notice.
    m_Manager.WaitUntilFrontPerformed();
    EXPECT_TRUE(m_Manager.GetLoadingThread().IsRunning());
    // Performed but not yet done: the wait itself integrates nothing and leaves that to the
    // frames.
    EXPECT_EQ(first->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    EXPECT_TRUE(m_Journal.Contains("perform first"));
    // Performed already: no wait.
    m_Manager.WaitUntilFrontPerformed();

    // Frames and waits taking turns, as a loading screen with nothing else to
    // do runs them, end both loads in order.
    int frames = 0;
    // In the usual course the first frame integrates "first", the wait lasts until "second" is
    // performed, and the second frame integrates that one. The bound of 100 turns a lack of
    // progress into a failed check instead of an endless loop.
    while (!second->IsDone() && frames < 100)
    {
        m_Manager.Update();
        m_Manager.WaitUntilFrontPerformed();
        ++frames;
    }
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    EXPECT_LT(frames, 100);
    EXPECT_EQ(m_Journal.Filter("complete"), (std::vector<std::string>{"complete first", "complete second"}));
    // Everything is integrated by now, so the wait must return at once even though the thread is
    // running this time.
    m_Manager.WaitUntilFrontPerformed();
}
