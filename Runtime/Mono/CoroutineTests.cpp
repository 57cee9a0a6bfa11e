/*
 * Tests the coroutine scheduler by comparing a journal of what ran, and in which order, with the
 * expected lines. A test describes a coroutine as a plan, a named list of functions that make the
 * yielded objects, and then starts a script method that returns an iterator over the plan selected
 * last. Each step of the iterator writes a line to the journal, between the lines of the script's
 * own FixedUpdate, Update and LateUpdate. The plans, the selected index, the journal and the hooks
 * are shared by the whole program, so a plan must be selected before the start that uses it, and
 * the fixture clears the plans and the journal before each test.
 */
#include "Runtime/Mono/Coroutine.h"

#include <algorithm>
#include <thread>

#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/Testing/ScriptTestSupport.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Player/Services/WWW.h"

using namespace scripttest;
using monotest::ScriptingLogRecorder;

// --- The coroutine script of the test assembly ---

namespace scripttest
{
// Iterators keep an index into this list, not a pointer, so adding a plan while others are running
// does no harm. A yield maker must not add one, though: Step holds a reference into the vector
// while the maker runs.
std::vector<CoroutinePlan>& CoroutinePlans()
{
    static std::vector<CoroutinePlan> s_Plans;
    return s_Plans;
}

// Stays as it is until it is set again, so several starts in a row run separate iterators over the
// same plan.
int32_t& NextCoroutinePlan()
{
    static int32_t s_Next = 0;
    return s_Next;
}

namespace
{
const mr::IteratorVTable kPlanIteratorTable = {{}, &PlanIterator::Step};

// The plan is fixed here, when the script method is called. Selecting another one later does not
// affect an iterator that already exists.
ScriptEnumerator* NewPlanIterator()
{
    PlanIterator* iterator = static_cast<PlanIterator*>(ManagedObjectNew(mr::ClassOf<PlanIterator>()));
    iterator->plan = NextCoroutinePlan();
    return reinterpret_cast<ScriptEnumerator*>(iterator);
}
}  // namespace

// A plan with n yields takes n + 1 calls. With one yield, the first call writes "c step 0" and
// answers true, the second writes "c done" and answers false.
Bool PlanIterator::Step(mr::Iterator* self)
{
    PlanIterator* iterator = static_cast<PlanIterator*>(self);
    const CoroutinePlan& plan = CoroutinePlans().at(iterator->plan);
    if (iterator->taken >= static_cast<int32_t>(plan.yields.size()))
    {
        iterator->state = -1;
        iterator->current = nullptr;
        ScriptJournal().push_back(plan.name + " done");
        return Bool::From(false);
    }
    const int32_t index = iterator->taken++;
    ScriptJournal().push_back(plan.name + " step " + std::to_string(index));
    // An empty function stands for yielding null, which is why plans can be written as {nullptr}.
    // The step's line is already in the journal by now, so anything the yielded object sets off is
    // recorded after it.
    ManagedObject* value = plan.yields[index] ? plan.yields[index]() : nullptr;
    iterator->current = value;
    return Bool::From(true);
}

void CoroutineScript::FixedUpdate()
{
    ScriptJournal().push_back("FixedUpdate");
}
// The hook is copied and erased before it is called. It therefore runs in one Update only, and it
// may install a new hook under the same name without destroying the function being executed.
void CoroutineScript::Update()
{
    ScriptJournal().push_back("Update");
    auto hook = ScriptHooks().find("Update");
    if (hook != ScriptHooks().end())
    {
        const std::function<void()> action = hook->second;
        ScriptHooks().erase(hook);
        action();
    }
}
void CoroutineScript::LateUpdate()
{
    ScriptJournal().push_back("LateUpdate");
}
ScriptEnumerator* CoroutineScript::Walk()
{
    return NewPlanIterator();
}
// Same body as Walk. The second name lets a test start coroutines that a stop by the name "Walk"
// does not match.
ScriptEnumerator* CoroutineScript::Other()
{
    return NewPlanIterator();
}
}  // namespace scripttest

QUARN_DEFINE_MANAGED_TYPE(scripttest::PlanIterator)
{
    builder.Name("", "<Plan>c__Iterator0").Base<mr::Iterator>().VTable(&kPlanIteratorTable);
    builder.Field("plan", &PlanIterator::plan).Field("taken", &PlanIterator::taken);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::CoroutineScript)
{
    builder.Name("", "CoroutineScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("FixedUpdate", &CoroutineScript::FixedUpdate).Method("Update", &CoroutineScript::Update);
    builder.Method("LateUpdate", &CoroutineScript::LateUpdate);
    builder.Method("Walk", &CoroutineScript::Walk).Method("Other", &CoroutineScript::Other);
}

namespace
{
typedef std::function<ManagedObject*()> YieldMaker;

ManagedObject* NewWaitForSeconds(float seconds)
{
    QuarnEngine::WaitForSeconds* wait =
        static_cast<QuarnEngine::WaitForSeconds*>(ManagedObjectNew(mr::ClassOf<QuarnEngine::WaitForSeconds>()));
    wait->m_Seconds = seconds;
    return wait;
}

// The object is made when the step runs, not when the plan is written, so each yield gets a wait
// object of its own.
template<class T>
YieldMaker YieldNew()
{
    return [] { return ManagedObjectNew(mr::ClassOf<T>()); };
}

// A test operation completed by the test.
class TestOperation : public AsyncOperation
{
public:
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    // Setting this resumes nobody by itself; the test also calls InvokeCompletionCallbacks.
    bool done = false;
};

// A download completed by the test.
class TestDownload : public WWW
{
public:
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.0f; }
    const char* GetUrl() const override { return "file:///test"; }
    const uint8_t* GetPartialData() const override { return nullptr; }
    size_t GetPartialSize() const override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    // Setting this is enough: the test then runs a frame, and the waiting coroutine is resumed
    // within it.
    bool done = false;
};

class Mono_Coroutine : public ScriptComponentTest
{
protected:
    // The scheduler is installed for every test, because one of them removes it. The frame at the
    // end uses up the component's start call, so tests can expect a pending count of exactly zero
    // once their own coroutines are gone.
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        InstallCoroutineScheduler();
        CoroutinePlans().clear();
        m_Object = MakeGameObject("A");
        m_Script = AddScript(*m_Object, mr::ClassOf<CoroutineScript>());
        ASSERT_NE(nullptr, m_Script);
        RunFrame();  // Start's delayed pass
        ScriptJournal().clear();
    }
    // The plans outlive the base fixture's tear-down, so an iterator stepped during it would still
    // find its plan.
    void TearDown() override
    {
        ScriptComponentTest::TearDown();
        CoroutinePlans().clear();
    }

    // Adds a plan and makes it the one the next started method returns.
    int32_t Plan(const std::string& name, std::vector<YieldMaker> yields)
    {
        // The returned index lets a yield maker select this plan again later, when other plans
        // have been added after it.
        CoroutinePlans().push_back(CoroutinePlan{name, std::move(yields)});
        NextCoroutinePlan() = static_cast<int32_t>(CoroutinePlans().size() - 1);
        return NextCoroutinePlan();
    }
    // The returned pointer is borrowed. It stays valid only while a pending step, a wait or a
    // managed object holds the record, so a test must not read it after the coroutine ended or was
    // stopped.
    Coroutine* Start(const char* method = "Walk") { return StartCoroutineByName(*m_Script, method, nullptr); }
    // What the collector does with a dropped managed Coroutine: its finalizer
    // lets go of the record.
    static void FinalizeManaged(ManagedObject* managed) { managed->klass->finalizer(managed); }
    // The "--" line marks the frame boundary, so an expected journal shows in which frame a step
    // ran as well as in which order.
    void Frame()
    {
        ScriptJournal().push_back("--");
        RunFrame();
    }

    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Script = nullptr;
};

TEST_F(Mono_Coroutine, EachWaitResumesAtItsPointOfTheFrame)
{
    // Started inside Update; then `frames` more frames.
    struct Case
    {
        const char* name;
        YieldMaker yield;
        int frames;
        std::vector<std::string> expected;
    };
    // The seconds case in numbers: the yield at time t is due at t + 0.03. The next frame is at t
    // + 0.02, too early, and the one after at t + 0.04 resumes it. The fixed-update case needs a
    // second frame because this frame's fixed step is over by the time Update starts the
    // coroutine.
    const std::vector<Case> cases = {
        {"null: the next frame after Update, not this frame's LateUpdate pass", nullptr, 1,
         {"FixedUpdate", "Update", "c step 0", "LateUpdate", "--", "FixedUpdate", "Update", "c done", "LateUpdate"}},
        {"any other object: the next frame", [] { return ManagedObjectNew(mr::ClassOf<HitRecord>()); }, 1,
         {"FixedUpdate", "Update", "c step 0", "LateUpdate", "--", "FixedUpdate", "Update", "c done", "LateUpdate"}},
        {"seconds 0: never in the frame of the yield", [] { return NewWaitForSeconds(0.0f); }, 1,
         {"FixedUpdate", "Update", "c step 0", "LateUpdate", "--", "FixedUpdate", "Update", "c done", "LateUpdate"}},
        {"seconds 0.03 at 0.02 per frame: two frames later", [] { return NewWaitForSeconds(0.03f); }, 2,
         {"FixedUpdate", "Update", "c step 0", "LateUpdate", "--", "FixedUpdate", "Update", "LateUpdate", "--", "FixedUpdate",
          "Update", "c done", "LateUpdate"}},
        {"fixed update: after the next fixed step", YieldNew<QuarnEngine::WaitForFixedUpdate>(), 1,
         {"FixedUpdate", "Update", "c step 0", "LateUpdate", "--", "FixedUpdate", "c done", "Update", "LateUpdate"}},
        {"end of frame: after this frame's LateUpdate", YieldNew<QuarnEngine::WaitForEndOfFrame>(), 1,
         {"FixedUpdate", "Update", "c step 0", "LateUpdate", "c done", "--", "FixedUpdate", "Update", "LateUpdate"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptJournal().clear();
        Plan("c", {c.yield});
        Coroutine* started = nullptr;
        // Starting from inside Update leaves LateUpdate and the end-of-frame pass of the same
        // frame still to come. A wait that resumed too early would show up before the first "--".
        ScriptHooks()["Update"] = [&] { started = Start(); };
        RunFrame();
        EXPECT_NE(nullptr, started);
        for (int i = 0; i < c.frames; ++i)
            Frame();
        EXPECT_EQ(c.expected, ScriptJournal());
        EXPECT_EQ(0, CountCoroutines(*m_Script));
    }
}

TEST_F(Mono_Coroutine, ACoroutineThatNeverYieldsFinishesInsideTheStart)
{
    // With no yields the first MoveNext already answers false, so both starts give null. The plan
    // stays selected, hence two "c done" lines.
    Plan("c", {});
    EXPECT_EQ(nullptr, Start());
    EXPECT_EQ(nullptr, StartCoroutineManaged(*m_Script, "Walk", nullptr));
    EXPECT_EQ((std::vector<std::string>{"c done", "c done"}), ScriptJournal());
    EXPECT_EQ(0, CountCoroutines(*m_Script));

    Plan("d", {nullptr});
    ManagedObject* managed = StartCoroutineManaged(*m_Script, "Walk", nullptr);
    ASSERT_NE(nullptr, managed);
    Coroutine* record = static_cast<Coroutine*>(ManagedObjectGetNative(managed));
    EXPECT_TRUE(record->heldByManaged);
    EXPECT_EQ(1, record->refCount);  // the pending step's; the creator's went
    // The managed object's finalizer: the record goes with its last
    // reference.
    FinalizeManaged(managed);
}

TEST_F(Mono_Coroutine, ANestedEnumeratorResumesTheOuterWithinItsLastStep)
{
    const int32_t inner = Plan("inner", {nullptr});
    // Adding the outer plan selects it, so the inner one has to be selected again at the moment
    // the outer step makes its nested iterator.
    Plan("outer", {[inner] {
                       NextCoroutinePlan() = inner;
                       return reinterpret_cast<ManagedObject*>(NewPlanIterator());
                   },
                   nullptr});
    ASSERT_NE(nullptr, Start());
    EXPECT_EQ((std::vector<std::string>{"outer step 0", "inner step 0"}), ScriptJournal());
    // Both records are in the list, but only the inner has a pending step. The outer can be
    // resumed only by the inner's end.
    EXPECT_EQ(2, CountCoroutines(*m_Script));
    Frame();
    EXPECT_EQ((std::vector<std::string>{"outer step 0", "inner step 0", "--", "FixedUpdate", "Update", "inner done",
                                        "outer step 1", "LateUpdate"}),
              ScriptJournal());
    EXPECT_EQ(1, CountCoroutines(*m_Script));
    Frame();
    // The frame's last line is "LateUpdate", so the outer's end is the line before it.
    EXPECT_EQ("outer done", ScriptJournal()[ScriptJournal().size() - 2]);
    EXPECT_EQ(0, CountCoroutines(*m_Script));
}

TEST_F(Mono_Coroutine, StoppingTheInnerOfANestedWaitLeavesTheOuterUnresumed)
{
    const int32_t inner = Plan("inner", {nullptr, nullptr});
    ManagedObject* innerEnumerator = nullptr;
    Plan("outer", {[&] {
                       NextCoroutinePlan() = inner;
                       innerEnumerator = reinterpret_cast<ManagedObject*>(NewPlanIterator());
                       return innerEnumerator;
                   },
                   nullptr});
    ASSERT_NE(nullptr, Start());
    // The inner still has a yield left, so this interrupts it midway and cancels its pending step.
    StopCoroutineByEnumerator(*m_Script, innerEnumerator);
    // Three frames are what both would need if nothing were stopped: inner step 1, then inner done
    // with outer step 1, then outer done. That none of these lines appears shows that neither was
    // resumed.
    Frame();
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"outer step 0", "inner step 0", "--", "FixedUpdate", "Update", "LateUpdate", "--",
                                        "FixedUpdate", "Update", "LateUpdate", "--", "FixedUpdate", "Update", "LateUpdate"}),
              ScriptJournal());
    EXPECT_EQ(0, CountCoroutines(*m_Script));  // the outer lost the link's reference: released, never resumed
}

TEST_F(Mono_Coroutine, YieldingACoroutineWaitsForItOrContinuesAtOnceWhenItFinished)
{
    Plan("first", {nullptr});
    ManagedObject* first = StartCoroutineManaged(*m_Script, "Walk", nullptr);
    ASSERT_NE(nullptr, first);
    // The waiter fills the single place for a continuation on "first", so the next coroutine that
    // yields the same object is refused.
    Plan("waiter", {[first] { return first; }, nullptr});
    ASSERT_NE(nullptr, Start());
    {
        ScriptingLogRecorder log;
        Plan("second waiter", {[first] { return first; }});
        EXPECT_EQ(nullptr, Start());  // not resumed: nothing holds it
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for "
                  "another coroutine!",
                  FullText(log.Entries()[0]));
        EXPECT_EQ(m_Script->GetInstanceID(), log.Entries()[0].instanceID);
    }
    Frame();
    EXPECT_EQ((std::vector<std::string>{"first step 0", "waiter step 0", "second waiter step 0", "--", "FixedUpdate",
                                        "Update", "first done", "waiter step 1", "LateUpdate"}),
              ScriptJournal());

    // Finished now: yielding it continues in the same step.
    ScriptJournal().clear();
    // The managed object still holds the finished record, so its done flag can be read. The late
    // coroutine goes from step 0 to step 1 inside Start and then waits on its null yield.
    Plan("late", {[first] { return first; }, nullptr});
    ASSERT_NE(nullptr, Start());
    EXPECT_EQ((std::vector<std::string>{"late step 0", "late step 1"}), ScriptJournal());
    FinalizeManaged(first);
}

TEST_F(Mono_Coroutine, YieldingAFinishedCoroutineInALongLoopDoesNotDeepenTheStack)
{
    Plan("quick", {nullptr});
    ManagedObject* finished = StartCoroutineManaged(*m_Script, "Walk", nullptr);
    Frame();
    ASSERT_TRUE(static_cast<Coroutine*>(ManagedObjectGetNative(finished))->done);
    // Every one of these yields continues at once, so all the steps run inside one Start. If each
    // continuation were a nested call, the stack would grow 200,000 levels deep.
    std::vector<YieldMaker> yields(200000, [finished] { return finished; });
    // The closing null yield makes the loop wait for a frame, so Start returns a record. It also
    // adds the last of the 200,001 journal lines.
    yields.push_back(nullptr);
    Plan("loop", std::move(yields));
    ScriptJournal().clear();
    ASSERT_NE(nullptr, Start());
    EXPECT_EQ(200001u, ScriptJournal().size());
    FinalizeManaged(finished);
}

TEST_F(Mono_Coroutine, StopByNameStopsTheFirstAndCancelsThePendingStepsOfAll)
{
    Plan("o1", {nullptr});
    ManagedObject* other1 = StartCoroutineManaged(*m_Script, "Other", nullptr);
    Plan("o2", {nullptr, nullptr});
    ManagedObject* other2 = StartCoroutineManaged(*m_Script, "Other", nullptr);
    // w1 and w2 each wait for another coroutine and so have no delayed call of their own. Only w3,
    // which yields null, has a pending step that the stop can cancel.
    Plan("w1", {[other1] { return other1; }, nullptr});
    Coroutine* w1 = Start("Walk");
    Plan("w2", {[other2] { return other2; }, nullptr});
    Coroutine* w2 = Start("Walk");
    Plan("w3", {nullptr, nullptr});
    Coroutine* w3 = Start("Walk");
    ASSERT_TRUE(other1 && other2 && w1 && w2 && w3);
    ScriptJournal().clear();

    // w3's pending step is cancelled (its last reference: it is gone); w1,
    // the first "Walk" of the list, is stopped; w2 waits on.
    StopCoroutineByName(*m_Script, "Walk");
    // Five were running. w3 went with its cancelled step and w1 was stopped, which leaves o1, o2
    // and w2.
    EXPECT_EQ(3, CountCoroutines(*m_Script));
    Frame();
    Frame();
    Frame();
    // The end of o1 resumes nobody, since w1 is gone. The end of o2 one frame later resumes w2
    // within the same pass.
    EXPECT_EQ((std::vector<std::string>{"--", "FixedUpdate", "Update", "o1 done", "o2 step 1", "LateUpdate", "--",
                                        "FixedUpdate", "Update", "o2 done", "w2 step 1", "LateUpdate", "--", "FixedUpdate",
                                        "Update", "w2 done", "LateUpdate"}),
              ScriptJournal());
    EXPECT_EQ(0, CountCoroutines(*m_Script));
    FinalizeManaged(other1);
    FinalizeManaged(other2);
}

TEST_F(Mono_Coroutine, StopByEnumeratorAndByRecord)
{
    Plan("a", {nullptr, nullptr});
    ManagedObject* a = StartCoroutineManaged(*m_Script, "Walk", nullptr);
    Plan("b", {nullptr, nullptr});
    Coroutine* b = Start("Walk");
    ASSERT_TRUE(a && b);
    // A null argument matches nothing, so both coroutines must still be there afterwards.
    StopCoroutineByEnumerator(*m_Script, nullptr);
    StopCoroutineRecord(*m_Script, nullptr);
    EXPECT_EQ(2, CountCoroutines(*m_Script));
    StopCoroutineRecord(*m_Script, b);
    // The record of a can be read here because its managed object holds it, whatever happens to
    // its pending step.
    StopCoroutineByEnumerator(*m_Script, static_cast<Coroutine*>(ManagedObjectGetNative(a))->enumerator);
    EXPECT_EQ(0, CountCoroutines(*m_Script));
    EXPECT_EQ(0u, m_Delayed->GetCallCount());
    ScriptJournal().clear();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"--", "FixedUpdate", "Update", "LateUpdate"}), ScriptJournal());
    FinalizeManaged(a);
}

TEST_F(Mono_Coroutine, DeactivationStopsEveryCoroutine)
{
    // Both starts below use this plan, each through an iterator of its own.
    Plan("walk", {nullptr, YieldNew<QuarnEngine::WaitForFixedUpdate>(), nullptr});
    ASSERT_NE(nullptr, Start());
    ASSERT_NE(nullptr, Start("Other"));
    m_Object->SetActive(false);
    EXPECT_EQ(0, CountCoroutines(*m_Script));
    EXPECT_EQ(0u, m_Delayed->GetCallCount());
    // Reactivating must not bring the stopped coroutines back. The next frame's journal therefore
    // holds the script's own messages and no step.
    m_Object->SetActive(true);
    ScriptJournal().clear();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"--", "FixedUpdate", "Update", "LateUpdate"}), ScriptJournal());
}

TEST_F(Mono_Coroutine, RefusedStartsLogTheirMessages)
{
    Plan("walk", {nullptr});
    struct Case
    {
        const char* name;
        std::function<ManagedObject*()> start;
        std::string message;
        int line;
    };
    const std::vector<Case> cases = {
        {"unknown method", [&] { return StartCoroutineManaged(*m_Script, "Missing", nullptr); },
         "Coroutine 'Missing' couldn't be started!", 885},
        {"by name, inactive", [&] {
             // The object is deactivated inside the case itself. The loop activates it again
             // before each case, so the cases do not depend on their order.
             m_Object->SetActive(false);
             return StartCoroutineManaged(*m_Script, "Walk", nullptr);
         },
         "Coroutine 'Walk' couldn't be started because the the game object 'A' is inactive!", 878},
        {"from an enumerator, inactive", [&] {
             m_Object->SetActive(false);
             return StartCoroutineAuto(*m_Script, reinterpret_cast<ManagedObject*>(NewPlanIterator()));
         },
         "Coroutine couldn't be started because the the game object 'A' is inactive!", 738},
        {"not an enumerator", [&] { return StartCoroutineAuto(*m_Script, ManagedObjectNew(mr::ClassOf<HitRecord>())); },
         "Coroutine couldn't be started!", 675},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Object->SetActive(true);
        ScriptingLogRecorder log;
        EXPECT_EQ(nullptr, c.start());
        // Exactly one entry is allowed: a refused start must report itself once, with the
        // component as the message's context.
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(c.message, log.Entries()[0].message);
        EXPECT_EQ(c.line, log.Entries()[0].line);
        EXPECT_EQ(m_Script->GetInstanceID(), log.Entries()[0].instanceID);
    }
    EXPECT_EQ(0, CountCoroutines(*m_Script));
}

TEST_F(Mono_Coroutine, AnAsynchronousOperationResumesOnCompletionAndOnlyOnce)
{
    TestOperation* operation = new TestOperation();
    QuarnEngine::AsyncOperation* managed =
        static_cast<QuarnEngine::AsyncOperation*>(ManagedObjectNew(mr::ClassOf<QuarnEngine::AsyncOperation>()));
    managed->m_Ptr = operation;
    Plan("load", {[managed] { return managed; }, nullptr});
    ASSERT_NE(nullptr, Start());
    {
        ScriptingLogRecorder log;
        // The refused second yield does not end this coroutine. It falls back to the next frame,
        // which is why "again done" appears below while "load" is still waiting.
        Plan("again", {[managed] { return managed; }});
        ASSERT_NE(nullptr, Start());
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation "
                  "can only be yielded once.",
                  log.Entries()[0].message);
    }
    Frame();
    EXPECT_EQ((std::vector<std::string>{"load step 0", "again step 0", "--", "FixedUpdate", "Update", "again done",
                                        "LateUpdate"}),
              ScriptJournal());
    operation->done = true;
    // The callback runs the waiting step directly. "load step 1" is the journal's last line
    // without a frame in between.
    operation->InvokeCompletionCallbacks();
    EXPECT_EQ("load step 1", ScriptJournal().back());

    // Already done: the next frame.
    ScriptJournal().clear();
    Plan("done", {[managed] { return managed; }});
    ASSERT_NE(nullptr, Start());
    Frame();
    // "load done" comes first because its null yield was queued during the completion callback,
    // before "done" was started.
    EXPECT_EQ((std::vector<std::string>{"done step 0", "--", "FixedUpdate", "Update", "load done", "done done", "LateUpdate"}),
              ScriptJournal());
    // The managed object holds the creator's reference; its finalizer drops it.
    FinalizeManaged(managed);
}

TEST_F(Mono_Coroutine, ADownloadResumesOnTheFrameAfterItIsDoneAndAStopEndsTheWait)
{
    ASSERT_NE(nullptr, GetCoreManagedClasses().www);
    TestDownload* download = new TestDownload();
    QuarnEngine::WWW* managed = static_cast<QuarnEngine::WWW*>(ManagedObjectNew(mr::ClassOf<QuarnEngine::WWW>()));
    managed->m_Ptr = download;
    // Counts exact matches, so the test can look for single steps and ignore the frame messages
    // around them.
    auto count = [](const std::string& line) {
        return std::count(ScriptJournal().begin(), ScriptJournal().end(), line);
    };

    Plan("fetch", {[managed] { return managed; }, nullptr});
    ASSERT_NE(nullptr, Start());
    // One reference is the test's own from the creation, the other belongs to the wait.
    EXPECT_EQ(2, download->GetRefCount());  // the wait's
    Frame();
    Frame();
    EXPECT_EQ(0, count("fetch step 1"));
    // Nothing notifies the scheduler here. The change has to be noticed during the next frame,
    // which then also drops the wait's reference.
    download->done = true;
    Frame();
    EXPECT_EQ(1, count("fetch step 1"));
    EXPECT_EQ(1, download->GetRefCount());
    Frame();
    EXPECT_EQ(1, count("fetch done"));

    // Already done: the next frame, without a wait.
    ScriptJournal().clear();
    Plan("done", {[managed] { return managed; }});
    ASSERT_NE(nullptr, Start());
    // No reference was added, so the coroutine did not register a wait for a download that was
    // already finished.
    EXPECT_EQ(1, download->GetRefCount());
    Frame();
    EXPECT_EQ(1, count("done done"));

    // Stopped while it waits: the wait and its references go, and the end
    // of the download resumes nothing.
    download->done = false;
    ScriptJournal().clear();
    Plan("stopped", {[managed] { return managed; }, nullptr});
    Coroutine* stopped = Start();
    ASSERT_NE(nullptr, stopped);
    EXPECT_EQ(2, download->GetRefCount());
    StopCoroutineRecord(*m_Script, stopped);
    EXPECT_EQ(1, download->GetRefCount());
    EXPECT_EQ(0, CountCoroutines(*m_Script));
    download->done = true;
    Frame();
    EXPECT_EQ(0, count("stopped step 1"));

    // Every coroutine of the owner stopped while one waits: the wait goes too.
    download->done = false;
    Plan("orphan", {[managed] { return managed; }, nullptr});
    ASSERT_NE(nullptr, Start());
    EXPECT_EQ(2, download->GetRefCount());
    m_Script->StopAllCoroutines();
    EXPECT_EQ(1, download->GetRefCount());

    // The managed object lets go of the pointer first, because the test drops the last reference
    // itself and nothing may reach the download through the object afterwards.
    managed->m_Ptr = nullptr;
    download->Release();
}

TEST_F(Mono_Coroutine, AReleaseFromAnotherThreadIsPostedToTheMainThread)
{
    Plan("walk", {nullptr, nullptr});
    ManagedObject* managed = StartCoroutineManaged(*m_Script, "Walk", nullptr);
    ASSERT_NE(nullptr, managed);
    Coroutine* record = static_cast<Coroutine*>(ManagedObjectGetNative(managed));
    // The object lets go of its record as its finalizer does.
    ManagedObjectSetNative(managed, nullptr);
    std::thread finalizer([record] { CoroutineReleaseFromManaged(record); });
    finalizer.join();
    // The thread has ended, yet the flag is still set: the call only queued the release. Reading
    // the flag after the join cannot race with the thread.
    EXPECT_TRUE(record->heldByManaged);
    GetMainThreadCallQueue().RunPending();
    // Reading the record is still valid, because its pending step holds a reference after the
    // managed object's one is gone.
    EXPECT_FALSE(record->heldByManaged);
}

TEST_F(Mono_Coroutine, TheSchedulerIsTheComponentsCoroutinePair)
{
    Plan("start", {nullptr});
    // Start and stop go through the component here, not through the scheduler's own functions, so
    // they work only if the installed pair is the scheduler's.
    EXPECT_NE(nullptr, m_Script->CallMethodAndStartCoroutine(m_Script->FindInstanceMethod("Walk")));
    EXPECT_EQ(1, CountCoroutines(*m_Script));
    m_Script->StopAllCoroutines();
    EXPECT_EQ(0, CountCoroutines(*m_Script));
    RemoveCoroutineScheduler();
    EXPECT_EQ(nullptr, GetCoroutineStartFunction());
}
}  // namespace

namespace
{
TEST_F(Mono_Coroutine, AComponentDeletedWithoutDeactivationLeavesNoRecordPointingAtIt)
{
    MonoBehaviour* detached = MakeDetached(mr::ClassOf<CoroutineScript>(), "D");
    Plan("d", {nullptr, nullptr});
    // Walk uses nothing of its instance, so a temporary script object is enough to get an
    // enumerator.
    ManagedObject* enumerator = reinterpret_cast<ManagedObject*>(CoroutineScript().Walk());
    Coroutine* record = CreateCoroutine(*detached, enumerator, nullptr);
    ASSERT_NE(nullptr, record);
    // The managed object's hold keeps the record alive through the deletion below, so that its
    // fields can be checked afterwards.
    ManagedObject* managed = WrapCoroutine(record);
    // Compared as a difference, since creating the component may have left calls of its own in the
    // queue.
    const size_t pending = m_Delayed->GetCallCount();
    DeleteObject(detached);
    // Its pending step was cancelled and the record left the list.
    EXPECT_EQ(pending - 1, m_Delayed->GetCallCount());
    EXPECT_FALSE(record->inList);
    EXPECT_TRUE(record->done);
    // A step left in the queue would run now, with its owner already deleted.
    Frame();
    FinalizeManaged(managed);
}
}  // namespace
