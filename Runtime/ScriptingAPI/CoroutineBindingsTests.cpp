// Coroutines from a script's side, through MonoBehaviour's members and their
// internal calls, over frames of the delayed-call manager: starting by
// enumerator and by name, the refusals, stopping by name, enumerator, handle
// and all, the managed handle's release, SetupCoroutine's helpers and the
// real-time yield instruction.
#include "Runtime/ScriptingAPI/CoroutineBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "ScriptingAPI/Coroutines.h"

namespace qe = QuarnEngine;
using apitest::Journal;
using apitest::MessageOf;
using apitest::RaisedBy;
typedef System::Collections::IEnumerator IEnumerator;

// --- The coroutine script of the test assembly ---

namespace apitest
{
// The iterator every coroutine method of the script returns; kind picks its
// steps.
struct StepIterator : mr::Iterator
{
    // A StepKind value, stored as a plain 32-bit integer so that it can be registered as a managed
    // field.
    int32_t kind;
    // How many times Step has run; its old value is the index of the current step.
    int32_t taken;
    // The argument handed to Take; the other kinds leave it null and never read it.
    ManagedObject* value;

    // Static, because the iterator's function table holds a plain function pointer and passes the
    // object as an argument.
    static Bool Step(mr::Iterator* self);
};

// The coroutine methods only build an iterator and return it. Nothing reaches the journal until
// somebody steps that iterator, which lets the tests tell calling a method from starting a
// coroutine.
struct CoroutineScript : QuarnEngine::MonoBehaviour
{
    // Yields null twice.
    IEnumerator* Counter();
    // Finishes in its first step.
    IEnumerator* Immediate();
    // Yields WaitForSeconds (1) once.
    IEnumerator* Sleeper();
    // Journals its argument, then yields null once.
    IEnumerator* Take(ManagedObject* value);
    // Yields RealtimeWait (1) once.
    IEnumerator* RealtimeSleeper();
    // A plain method.
    void Poke(ManagedObject* value);
    // A private one, reached by InvokeMember.
    void Hidden();
};

namespace
{
enum StepKind
{
    kCounter,
    kImmediate,
    kSleeper,
    kTake,
    kRealtimeSleeper,
};

// The inherited part of the table stays empty; Step fills the slot that the type definition below
// registers as MoveNext.
const mr::IteratorVTable kStepIteratorTable = {{}, &StepIterator::Step};

// Only kind and value are set here. The step count is not, so this relies on mr::New returning
// zeroed memory. The cast leaves the address alone: the enumerator is the same object seen through
// another type.
IEnumerator* NewSteps(StepKind kind, ManagedObject* value = nullptr)
{
    StepIterator* iterator = mr::New<StepIterator>();
    iterator->kind = kind;
    iterator->value = value;
    return reinterpret_cast<IEnumerator*>(iterator);
}

// The cast is unchecked, so a value that is not null must be a managed string.
std::string TextOf(ManagedObject* value)
{
    return value != nullptr ? mr::StringToUtf8(static_cast<ManagedString*>(value)) : "null";
}

// Returning true tells the caller that current holds a yielded value. A null there means a wait
// until the next frame, and a wait object brings its own rule.
Bool Yield(StepIterator* iterator, ManagedObject* current)
{
    iterator->current = current;
    return Bool::From(true);
}

// Ends the iteration: the entry is journalled during the last step, current is cleared so that no
// earlier yield object stays visible, and false reports the end.
Bool Finish(StepIterator* iterator, const std::string& entry)
{
    Journal().push_back(entry);
    iterator->state = -1;
    iterator->current = nullptr;
    return Bool::From(false);
}
}  // namespace

Bool StepIterator::Step(mr::Iterator* self)
{
    StepIterator* iterator = static_cast<StepIterator*>(self);
    // The post-increment makes the first step index 0. Counter therefore yields at 0 and 1 and
    // finishes at 2, which is three steps for two yields.
    const int32_t index = iterator->taken++;
    switch (iterator->kind)
    {
    case kCounter:
        if (index < 2)
        {
            Journal().push_back("Counter " + std::to_string(index));
            return Yield(iterator, nullptr);
        }
        return Finish(iterator, "Counter done");
    case kImmediate:
        return Finish(iterator, "Immediate done");
    case kSleeper:
        if (index == 0)
        {
            Journal().push_back("Sleeper waits");
            // The wait is one second of the fixture's clock, so a single Frame(2.0) is more than
            // enough to pass it.
            qe::WaitForSeconds* wait = mr::New<qe::WaitForSeconds>();
            wait->m_Seconds = 1.0f;
            return Yield(iterator, wait);
        }
        return Finish(iterator, "Sleeper woke");
    case kTake:
        if (index == 0)
        {
            Journal().push_back("Take=" + TextOf(iterator->value));
            return Yield(iterator, nullptr);
        }
        return Finish(iterator, "Take done");
    case kRealtimeSleeper:
        if (index == 0)
        {
            // The wait is built inside the step, so its end is measured from the moment the
            // coroutine first runs and not from when the iterator was made.
            qe::RealtimeWait* wait = mr::New<qe::RealtimeWait>();
            wait->Construct(1.0f);
            return Yield(iterator, wait);
        }
        return Finish(iterator, "RealtimeSleeper woke");
    }
    // Reached only by a kind outside the cases above; it ends the iteration without a journal
    // entry.
    return Bool::From(false);
}

IEnumerator* CoroutineScript::Counter()
{
    return NewSteps(kCounter);
}
IEnumerator* CoroutineScript::Immediate()
{
    return NewSteps(kImmediate);
}
IEnumerator* CoroutineScript::Sleeper()
{
    return NewSteps(kSleeper);
}
IEnumerator* CoroutineScript::Take(ManagedObject* value)
{
    return NewSteps(kTake, value);
}
IEnumerator* CoroutineScript::RealtimeSleeper()
{
    return NewSteps(kRealtimeSleeper);
}
void CoroutineScript::Poke(ManagedObject* value)
{
    Journal().push_back("Poke=" + TextOf(value));
}
void CoroutineScript::Hidden()
{
    Journal().push_back("Hidden");
}

void AddCoroutineTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<StepIterator>();
    assembly.Add<CoroutineScript>();
}
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::StepIterator);
QUARN_DECLARE_MANAGED_TYPE(apitest::CoroutineScript);

QUARN_DEFINE_MANAGED_TYPE(apitest::StepIterator)
{
    // The vtable given here is the one whose MoveNext slot is named at the end of this definition;
    // the two must stay in step for managed calls to reach Step.
    builder.Name("ApiTests", "<Steps>c__Iterator0").Base<mr::Iterator>().VTable(&apitest::kStepIteratorTable);
    builder.Field("kind", &apitest::StepIterator::kind).Field("taken", &apitest::StepIterator::taken);
    builder.Field("value", &apitest::StepIterator::value);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::CoroutineScript)
{
    typedef apitest::CoroutineScript S;
    builder.Name("ApiTests", "CoroutineScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Counter", &S::Counter).Method("Immediate", &S::Immediate).Method("Sleeper", &S::Sleeper);
    builder.Method("Take", &S::Take).Method("RealtimeSleeper", &S::RealtimeSleeper).Method("Poke", &S::Poke);
    // The private attribute matters to the InvokeMember test, which expects the method to be found
    // in spite of it.
    builder.Method("Hidden", &S::Hidden, kMethodAttrPrivate);
}

namespace
{
// Returns a reference to a static, so a test sets the time by assigning to the call. The value
// outlives a test, so each user has to set its own start. The times used, such as 0.25 and 10.5,
// are exact in a float, which keeps comparisons at the boundary free of rounding.
float& FakeRealtime()
{
    static float seconds = 0.0f;
    return seconds;
}
// A plain function, so that its address can be given to TimeManager::SetClock.
double FakeClock()
{
    return FakeRealtime();
}

// Each test gets one game object, "Hero", with one script component, and reads results from three
// places: the journal for the order of steps, CountCoroutines for what the component still lists,
// and LiveRecords for native records not yet freed. The last two can differ, since a managed
// handle keeps a record alive after its coroutine has ended.
class ScriptingAPI_Coroutine : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        // The journal is shared by all tests, so entries from an earlier one must be dropped.
        Journal().clear();
        // The record count is not tied to a component, so the starting value is kept and later
        // counts are taken relative to it.
        m_RecordsBefore = CountLiveCoroutineRecords();
        GameObject* gameObject = MakeGameObject("Hero");
        std::string error;
        Component* added = AddComponent(*gameObject, CLASS_MonoBehaviour, mr::ClassOf<apitest::CoroutineScript>(), &error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
        // pointers without checking them.
        ASSERT_NE(nullptr, added) << error;
        m_Native = static_cast<MonoBehaviour*>(added);
        m_Script = static_cast<apitest::CoroutineScript*>(WrapperOf(added));
    }

    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

    // One frame of the delayed-call manager after the clock moved on.
    void Frame(double seconds = 0.0)
    {
        // The clock moves before the delayed calls run, so a wait that falls due within this step
        // ends in the same frame. The "--" goes in first, so whatever follows it in the journal
        // belongs to this frame.
        m_Time.time += seconds;
        Journal().push_back("--");
        RunDelayedCalls();
    }
    // What the collector does with a dropped managed Coroutine.
    static void Finalize(ManagedObject* managed)
    {
        // A null is accepted, because a start that finishes at once or is refused returns no
        // handle.
        if (managed != nullptr)
            managed->klass->finalizer(managed);
    }
    // Records created since SetUp and not yet freed, whether the engine or a managed handle keeps
    // them.
    int LiveRecords() const { return CountLiveCoroutineRecords() - m_RecordsBefore; }

    // The native component and, below it, the managed wrapper of that same component.
    MonoBehaviour* m_Native = nullptr;
    apitest::CoroutineScript* m_Script = nullptr;
    int m_RecordsBefore = 0;
};
}  // namespace

TEST_F(ScriptingAPI_Coroutine, StartedByEnumeratorOrNameTheyStepOncePerFrame)
{
    // The first step runs inside StartCoroutine, which is why "Counter 0" and "Take=seven" come
    // before the first "--". Frame one then gives "Counter 1" and "Take done", frame two "Counter
    // done", and frame three nothing.
    qe::Coroutine* byEnumerator = m_Script->StartCoroutine(m_Script->Counter());
    qe::Coroutine* byName = m_Script->StartCoroutine(Text("Take"), Text("seven"));
    ASSERT_NE(nullptr, byEnumerator);
    ASSERT_NE(nullptr, byName);
    EXPECT_NE(nullptr, byEnumerator->m_Ptr);
    EXPECT_EQ(2, CountCoroutines(*m_Native));
    Frame();
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"Counter 0", "Take=seven", "--", "Counter 1", "Take done", "--", "Counter done", "--"}),
              Journal());
    // Both coroutines have left the component's list, but their records last until the handles are
    // finalised.
    EXPECT_EQ(0, CountCoroutines(*m_Native));
    Finalize(byEnumerator);
    Finalize(byName);
    EXPECT_EQ(0, LiveRecords());
}

TEST_F(ScriptingAPI_Coroutine, AnEnumeratorThatFinishesInItsFirstStepGivesNull)
{
    EXPECT_EQ(nullptr, m_Script->StartCoroutine(m_Script->Immediate()));
    EXPECT_EQ(nullptr, m_Script->StartCoroutine(Text("Immediate")));
    EXPECT_EQ((std::vector<std::string>{"Immediate done", "Immediate done"}), Journal());
    // No handle was returned, so there is nothing to finalise and the records must already be
    // gone.
    EXPECT_EQ(0, LiveRecords());
}

TEST_F(ScriptingAPI_Coroutine, RefusalsRaiseBeforeAnythingStarts)
{
    Transform* transform = MakeNode("Plain");
    // A live wrapper of the wrong class: it gets past the missing-target check and reaches the
    // script-component check.
    ManagedObject* notAScript = WrapperOf(transform);
    // A handle that never went through a start has no native pointer, which makes it look like a
    // released one.
    ManagedObject* handle = mr::New<qe::Coroutine>();
    // Each call is kept as a function and run later inside RaisedBy, so one loop can check every
    // exception.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* exceptionClass;
        const char* message;
    };
    // The casts on nullptr choose the overload under test. Null arguments expect the message
    // "(null)", while a missing target expects an empty one.
    const std::vector<Case> cases = {
        {"null routine", [&] { m_Script->StartCoroutine(static_cast<IEnumerator*>(nullptr)); }, "NullReferenceException", "(null)"},
        {"null name", [&] { m_Script->StartCoroutine(static_cast<ManagedString*>(nullptr)); }, "NullReferenceException", "(null)"},
        {"stop null routine", [&] { m_Script->StopCoroutine(static_cast<IEnumerator*>(nullptr)); }, "NullReferenceException", "(null)"},
        {"stop null handle", [&] { m_Script->StopCoroutine(static_cast<qe::Coroutine*>(nullptr)); }, "NullReferenceException", "(null)"},
        {"stop released handle", [&] { m_Script->StopCoroutine(static_cast<qe::Coroutine*>(handle)); }, "NullReferenceException", "(null)"},
        {"start on a transform", [&] { MonoBehaviourStartCoroutineAuto(notAScript, m_Script->Counter()); }, "ArgumentException",
         "Coroutines can only be started from a MonoBehaviour"},
        {"start by name on a transform", [&] { MonoBehaviourStartCoroutine(notAScript, Text("Counter"), nullptr); }, "ArgumentException",
         "Coroutines can only be started from a MonoBehaviour"},
        {"stop enumerator on a transform", [&] { MonoBehaviourStopCoroutineViaEnumeratorAuto(notAScript, m_Script->Counter()); },
         "ArgumentException", "Coroutines can only be stopped on a MonoBehaviour"},
        {"missing target", [&] { MonoBehaviourStopAllCoroutines(nullptr); }, "NullReferenceException", ""},
    };
    for (const Case& c : cases)
    {
        ManagedObject* raised = RaisedBy(c.call);
        EXPECT_EQ(c.exceptionClass, apitest::ClassNameOf(raised)) << c.what;
        EXPECT_EQ(c.message, MessageOf(raised)) << c.what;
    }
    // The Counter iterators built for the refused calls were never stepped, so not even a first
    // entry may appear.
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(0, CountCoroutines(*m_Native));
    // Stopping by name asks nothing of the target's class.
    EXPECT_EQ(nullptr, RaisedBy([&] { MonoBehaviourStopCoroutine(notAScript, nullptr); }));
}

TEST_F(ScriptingAPI_Coroutine, AnInactiveObjectOrAMissingMethodLogsAndGivesNull)
{
    LogCapture log;
    // The unknown name is tried while the object is still active, so the message is about the
    // method. After SetActive(false) both ways of starting report the inactive object, and only
    // the start by name quotes the method.
    EXPECT_EQ(nullptr, m_Script->StartCoroutine(Text("Nope")));
    m_Native->GetGameObject().SetActive(false);
    EXPECT_EQ(nullptr, m_Script->StartCoroutine(m_Script->Counter()));
    EXPECT_EQ(nullptr, m_Script->StartCoroutine(Text("Counter")));
    EXPECT_EQ((std::vector<std::string>{"Coroutine 'Nope' couldn't be started!",
                                        "Coroutine couldn't be started because the the game object 'Hero' is inactive!",
                                        "Coroutine 'Counter' couldn't be started because the the game object 'Hero' is inactive!"}),
              log.Messages());
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(LogType_Error, entry.type);
    EXPECT_EQ(0, LiveRecords());
}

TEST_F(ScriptingAPI_Coroutine, StopByNameRemovesTheFirstAndCancelsEveryTimedWaitOfThatName)
{
    qe::Coroutine* first = m_Script->StartCoroutine(Text("Sleeper"));
    qe::Coroutine* second = m_Script->StartCoroutine(Text("Sleeper"));
    qe::Coroutine* counter = m_Script->StartCoroutine(Text("Counter"));
    ASSERT_TRUE(first != nullptr && second != nullptr && counter != nullptr);
    // All three are listed: two sleepers, each with a timed wait pending, and the counter waiting
    // for the next frame.
    EXPECT_EQ(3, CountCoroutines(*m_Native));

    // One call takes the count from 3 to 1, although only the first sleeper is stopped as such.
    m_Script->StopCoroutine(Text("Sleeper"));
    // The first is out of the list; the second lost its only pending step.
    EXPECT_EQ(1, CountCoroutines(*m_Native));
    // Two seconds would end a one-second wait, so the lack of "Sleeper woke" in the journal shows
    // that both waits were cancelled. The counter shares the component and still runs to its end.
    Frame(2.0);
    Frame(2.0);
    Frame(2.0);
    EXPECT_EQ((std::vector<std::string>{"Sleeper waits", "Sleeper waits", "Counter 0", "--", "Counter 1", "--", "Counter done", "--"}),
              Journal());
    // The managed handles keep their records until they are finalised.
    EXPECT_EQ(3, LiveRecords());
    Finalize(first);
    Finalize(second);
    Finalize(counter);
    EXPECT_EQ(0, LiveRecords());
}

TEST_F(ScriptingAPI_Coroutine, StopByEnumeratorByHandleAndAll)
{
    // The iterator is kept because stopping by enumerator needs the very object that was started;
    // a new Counter() would be a different one.
    IEnumerator* routine = m_Script->Counter();
    qe::Coroutine* byEnumerator = m_Script->StartCoroutine(routine);
    qe::Coroutine* byHandle = m_Script->StartCoroutine(Text("Sleeper"));
    qe::Coroutine* taking = m_Script->StartCoroutine(Text("Take"), Text("a"));
    qe::Coroutine* counting = m_Script->StartCoroutine(Text("Counter"));
    EXPECT_EQ(4, CountCoroutines(*m_Native));
    // Stopping by enumerator and by handle removes one coroutine each, 4 down to 2. The second
    // Counter stays, since it runs on its own iterator.
    m_Script->StopCoroutine(routine);
    m_Script->StopCoroutine(byHandle);
    EXPECT_EQ(2, CountCoroutines(*m_Native));
    m_Script->StopAllCoroutines();
    EXPECT_EQ(0, CountCoroutines(*m_Native));
    // A second call with nothing left to stop must do no harm.
    m_Script->StopAllCoroutines();
    // Drops the entries of the four first steps, so that only what happens after the stops is
    // compared.
    Journal().clear();
    Frame(2.0);
    EXPECT_EQ(std::vector<std::string>{"--"}, Journal());
    for (qe::Coroutine* handle : {byEnumerator, byHandle, taking, counting})
        Finalize(handle);
    EXPECT_EQ(0, LiveRecords());
}

TEST_F(ScriptingAPI_Coroutine, DestroyingTheComponentLeavesNoRecord)
{
    // Two held by the engine alone (as a Start coroutine is), one also by a
    // managed Coroutine, one stopped by name while its step is pending.
    ASSERT_NE(nullptr, StartCoroutineByName(*m_Native, "Sleeper", nullptr));
    ASSERT_NE(nullptr, StartCoroutineByName(*m_Native, "Sleeper", nullptr));
    ASSERT_NE(nullptr, StartCoroutineByName(*m_Native, "Counter", nullptr));
    // Unlike the three started through the native function, this one also has a managed handle, so
    // its record has two holders.
    qe::Coroutine* held = m_Script->StartCoroutine(Text("Sleeper"));
    EXPECT_EQ(4, LiveRecords());
    m_Script->StopCoroutine(Text("Counter"));
    // The counter had no managed handle, so stopping it frees its record at once: 4 becomes 3.
    EXPECT_EQ(3, LiveRecords());
    // The component goes with its game object, so neither m_Native nor m_Script may be used after
    // this line.
    DestroyObjectWithChecks(&m_Native->GetGameObject());
    Frame(2.0);
    EXPECT_EQ(1, LiveRecords());  // the managed handle's
    Finalize(held);
    EXPECT_EQ(0, LiveRecords());
    // The two-second frame would have woken the sleepers; nothing after "--" means that no pending
    // step outlived the component.
    EXPECT_EQ((std::vector<std::string>{"Sleeper waits", "Sleeper waits", "Counter 0", "Sleeper waits", "--"}), Journal());
}

TEST_F(ScriptingAPI_Coroutine, SetupCoroutineStepsIteratorsAndCallsMethodsByName)
{
    // Starts at neither 0 nor 1, so that both results show up as real writes: 1 after a yield and
    // 0 after a finish.
    uint8_t moved = 7;
    quarnapi::SetupCoroutineInvokeMoveNext(m_Script->Counter(), &moved);
    EXPECT_EQ(1, moved);
    quarnapi::SetupCoroutineInvokeMoveNext(m_Script->Immediate(), &moved);
    EXPECT_EQ(0, moved);
    // The null address is refused before the iterator is stepped, which is why the final journal
    // holds "Counter 0" only once.
    ManagedObject* raised = RaisedBy([&] { quarnapi::SetupCoroutineInvokeMoveNext(m_Script->Counter(), nullptr); });
    ASSERT_EQ("ArgumentException", apitest::ClassNameOf(raised));
    EXPECT_EQ("returnValueAddress", mr::StringToUtf8(static_cast<System::ArgumentException*>(raised)->paramName));
    EXPECT_EQ("NullReferenceException",
              apitest::ClassNameOf(RaisedBy([&] { quarnapi::SetupCoroutineInvokeMoveNext(nullptr, &moved); })));

    quarnapi::SetupCoroutineInvokeMember(m_Script, Text("Poke"), Text("x"));
    quarnapi::SetupCoroutineInvokeMember(m_Script, Text("Hidden"), nullptr);
    // Invoking Counter by name returns its iterator unstepped, so this adds no journal entry.
    ManagedObject* returned = quarnapi::SetupCoroutineInvokeMember(m_Script, Text("Counter"), nullptr);
    EXPECT_NE(nullptr, returned);
    EXPECT_EQ("NullReferenceException",
              apitest::ClassNameOf(RaisedBy([&] { quarnapi::SetupCoroutineInvokeMember(nullptr, Text("Poke"), nullptr); })));
    // A null value counts as no argument at all. It suits Hidden above, which takes none, but
    // finds no match for Poke, which takes one.
    EXPECT_EQ("MissingMethodException",
              apitest::ClassNameOf(RaisedBy([&] { quarnapi::SetupCoroutineInvokeMember(m_Script, Text("Poke"), nullptr); })));
    EXPECT_EQ((std::vector<std::string>{"Counter 0", "Immediate done", "Poke=x", "Hidden"}), Journal());
}

TEST_F(ScriptingAPI_Coroutine, RealtimeWaitEndsOnceTheRealTimeReachesItsEnd)
{
    // The time manager on a clock of the test's own.
    TimeManager::RegisterClass();
    sceneloadtest::RegisterPlayerClassTree();
    // Built after both registrations, so that the class ranges cover what they added.
    ClassRegistry::BuildDerivedRanges();
    TimeManager* time = Make<TimeManager>();
    ASSERT_NE(nullptr, time);
    FakeRealtime() = 0.0f;
    time->SetClock(&FakeClock);
    // The clock is installed and set to 0 before the reset, so real time counts from zero on the
    // fake clock.
    time->ResetTime(false);
    // The frames stay the fixture's clock's.
    SetTimeManagerInterface(&m_Time);
    GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
    // Both waits are constructed at 10.0, so they end at 10.0 and 10.5.
    FakeRealtime() = 10.0f;
    qe::RealtimeWait* now = mr::New<qe::RealtimeWait>();
    now->Construct(0.0f);
    qe::RealtimeWait* later = mr::New<qe::RealtimeWait>();
    later->Construct(0.5f);
    // The end itself counts as reached: a wait of zero seconds is over at once.
    EXPECT_FALSE(now->get_KeepWaiting().IsTrue());
    EXPECT_TRUE(later->get_KeepWaiting().IsTrue());
    // 10.25 is still short of 10.5, so the wait goes on; at exactly 10.5 below it stops.
    FakeRealtime() = 10.25f;
    EXPECT_TRUE(later->MoveNext().IsTrue());
    FakeRealtime() = 10.5f;
    EXPECT_FALSE(later->MoveNext().IsTrue());

    // Yielded from a coroutine, it is stepped every frame until it ends.
    FakeRealtime() = 0.0f;
    // Started at 0.0, so the wait ends at 1.0. The frames run at 0.0, 0.5 and 1.0, and only the
    // third wakes it. Frame() gets no seconds here, which shows that the wait follows the
    // real-time clock and not the fixture's.
    qe::Coroutine* waiting = m_Script->StartCoroutine(Text("RealtimeSleeper"));
    ASSERT_NE(nullptr, waiting);
    Frame();
    FakeRealtime() = 0.5f;
    Frame();
    FakeRealtime() = 1.0f;
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"--", "--", "--", "RealtimeSleeper woke", "--"}), Journal());
    Finalize(waiting);
    EXPECT_EQ(0, LiveRecords());
    // The manager context outlives the test, so the entry is cleared to leave no pointer to this
    // time manager behind.
    GetManagerContext().SetManager(ManagerContext::kTimeManager, nullptr);
}
