// Callable objects and static events as the API's classes use them: the
// order a combined list invokes in, the native-call form (UTF-8 strings,
// float arrays by their first element, booleans as 32-bit integers), and
// adding to and removing from a static event field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedNativeCall.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/StaticEvent.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace CallableTests
{
// Step and OtherStep have the same signature but are separate managed types, which lets a test
// offer one where the other is expected.
struct Step : mr::DelegateOf<void, int32_t> {};
struct OtherStep : mr::DelegateOf<void, int32_t> {};
// Shaped like the engine's log, sample and device callbacks.
struct LogCallback : mr::DelegateOf<void, ManagedString*, ManagedString*, int32_t> {};
struct SampleCallback : mr::DelegateOf<void, ManagedArrayOf<float>*> {};
struct FlagCallback : mr::DelegateOf<Bool, Bool> {};

struct Counter : ManagedObject
{
    // Tells the targets apart in the journal, so an entry shows which object a bound part ran on.
    int32_t id;
};

struct EventsStatics
{
    // The event's whole state: null while nobody listens, otherwise a single delegate or a
    // combined list.
    Step* stepped;
};
// The managed class "CallableTests.Events" (another C++ name, so that it
// never meets the engine's Events namespace in a translation unit).
struct EventSource : ManagedObject {};
}

QUARN_DECLARE_MANAGED_TYPE(CallableTests::Step);
QUARN_DECLARE_MANAGED_TYPE(CallableTests::OtherStep);
QUARN_DECLARE_MANAGED_TYPE(CallableTests::LogCallback);
QUARN_DECLARE_MANAGED_TYPE(CallableTests::SampleCallback);
QUARN_DECLARE_MANAGED_TYPE(CallableTests::FlagCallback);
QUARN_DECLARE_MANAGED_TYPE(CallableTests::Counter);
QUARN_DECLARE_MANAGED_TYPE(CallableTests::EventSource);

QUARN_DEFINE_MANAGED_TYPE(CallableTests::Step) { mr::DescribeDelegate(builder, "CallableTests", "Step"); }
QUARN_DEFINE_MANAGED_TYPE(CallableTests::OtherStep) { mr::DescribeDelegate(builder, "CallableTests", "OtherStep"); }
QUARN_DEFINE_MANAGED_TYPE(CallableTests::LogCallback) { mr::DescribeDelegate(builder, "CallableTests", "LogCallback"); }
QUARN_DEFINE_MANAGED_TYPE(CallableTests::SampleCallback) { mr::DescribeDelegate(builder, "CallableTests", "SampleCallback"); }
QUARN_DEFINE_MANAGED_TYPE(CallableTests::FlagCallback) { mr::DescribeDelegate(builder, "CallableTests", "FlagCallback"); }
QUARN_DEFINE_MANAGED_TYPE(CallableTests::Counter)
{
    builder.Name("CallableTests", "Counter").Field("id", &CallableTests::Counter::id);
}
QUARN_DEFINE_MANAGED_TYPE(CallableTests::EventSource)
{
    builder.Name("CallableTests", "Events").Statics<CallableTests::EventsStatics>();
    builder.StaticField("stepped", &CallableTests::EventsStatics::stepped);
}

using namespace CallableTests;

namespace
{
// Shared record of which callbacks ran and in what order. It outlives a single test, so SetUp
// empties it.
std::vector<std::string>& CallableJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

// The bound object arrives as the first parameter, ahead of the delegate's own argument: id 1
// invoked with 7 writes "counter 1:7".
void CounterStep(Counter* counter, int32_t value)
{
    CallableJournal().push_back("counter " + std::to_string(counter->id) + ":" + std::to_string(value));
}
void StaticStep(int32_t value) { CallableJournal().push_back("static:" + std::to_string(value)); }
// Raises before writing anything, so it leaves no journal entry of its own.
void RaisingStep(int32_t) { mr::RaiseNamed("System", "InvalidOperationException", "step refused"); }

// What the native callbacks received.
struct NativeCallSeen
{
    std::string condition;
    std::string trace;
    // Null is recorded apart from the text, because a null string and an empty one both leave an
    // empty std::string above.
    bool conditionNull = false;
    bool traceNull = false;
    // Starts at -1, a value the tests never pass, so a callback that did not run cannot look like
    // one that received 0.
    int32_t type = -1;
    const float* samples = nullptr;
    int32_t flag = -1;
};
NativeCallSeen g_NativeCallSeen;

void NativeLogCallback(const char* condition, const char* trace, int32_t type)
{
    g_NativeCallSeen.conditionNull = condition == nullptr;
    g_NativeCallSeen.traceNull = trace == nullptr;
    // Copies the text during the call, since the converted strings are freed once the call ends.
    // Building a std::string from a null pointer is not allowed, hence the fallback.
    g_NativeCallSeen.condition = condition != nullptr ? condition : "";
    g_NativeCallSeen.trace = trace != nullptr ? trace : "";
    g_NativeCallSeen.type = type;
    CallableJournal().push_back("native log");
}
void NativeRaisingLog(const char*, const char*, int32_t)
{
    mr::RaiseNamed("System", "InvalidOperationException", "callee failed");
}
void NativeSampleCallback(float* samples)
{
    g_NativeCallSeen.samples = samples;
    // Writes the second element, so a non-null array must hold at least two; the test passes four.
    if (samples != nullptr)
        samples[1] = 0.5f;
}
int32_t NativeFlagCallback(int32_t flag)
{
    g_NativeCallSeen.flag = flag;
    // Answers 5 rather than 1 for true, so the test also shows that any nonzero native result is
    // not taken for false merely because it is not 1.
    return flag != 0 ? 5 : 0;
}

bool EnsureCallableTestAssembly()
{
    // The static local runs this once per process. The outcome is kept: after a failed load each
    // later call returns false without trying again, and the assembly is not registered twice.
    static const bool loaded = [] {
        // The engine's assembly has to load first; if it does not, nothing is registered.
        if (LoadQuarnEngineForTests() == nullptr)
            return false;
        mr::RegisterAssembly("CallableTests.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<Step>();
            assembly.Add<OtherStep>();
            assembly.Add<LogCallback>();
            assembly.Add<SampleCallback>();
            assembly.Add<FlagCallback>();
            assembly.Add<Counter>();
            assembly.Add<EventSource>();
        });
        // Registration alone is not enough, so the image is loaded by its name without the
        // extension and the result decides success.
        return mr::ImageLoad("CallableTests") != nullptr;
    }();
    return loaded;
}

class ScriptingAPI_CallableObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test touches managed
        // types that failed to load.
        ASSERT_TRUE(EnsureCallableTestAssembly());
        CallableJournal().clear();
        // Puts the sentinels back, so values left by an earlier test cannot satisfy a later check.
        g_NativeCallSeen = NativeCallSeen();
    }
    static Counter* NewCounter(int32_t id)
    {
        Counter* counter = mr::New<Counter>();
        counter->id = id;
        return counter;
    }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
};
}  // namespace

TEST_F(ScriptingAPI_CallableObject, ACombinedListInvokesInTheOrderOfCombination)
{
    Step* first = mr::DelegateFromFunction<Step>(NewCounter(1), &CounterStep);
    Step* second = mr::DelegateFromStatic<Step>(&StaticStep);
    Step* third = mr::DelegateFromFunction<Step>(NewCounter(3), &CounterStep);
    // Combination is nested to build a list of three: counter 1, the static function, counter 3.
    // The static part in the middle shows that bound and unbound parts share one order.
    Step* all = mr::Combine(mr::Combine(first, second), third);
    all->Invoke(7);
    EXPECT_EQ((std::vector<std::string>{"counter 1:7", "static:7", "counter 3:7"}), CallableJournal());

    // A list combined onto a list keeps both orders; removing a part keeps
    // the rest in place.
    CallableJournal().clear();
    // Puts counter 3 in front of the list that already ends with it, giving 3, 1, static, 3.
    // Duplicates are kept, and each occurrence is invoked.
    mr::Combine(third, all)->Invoke(1);
    EXPECT_EQ((std::vector<std::string>{"counter 3:1", "counter 1:1", "static:1", "counter 3:1"}), CallableJournal());
    CallableJournal().clear();
    // Works on the original three-part list, which the combination above left unchanged; only
    // counters 1 and 3 answer.
    mr::Remove(all, second)->Invoke(2);
    EXPECT_EQ((std::vector<std::string>{"counter 1:2", "counter 3:2"}), CallableJournal());

    // A part that raises stops the parts after it; the exception reaches the caller.
    CallableJournal().clear();
    // The raising part sits between counters 1 and 3. Only "counter 1:3" is journaled, so the work
    // done before the exception stays and counter 3 is never reached.
    Step* stopping = mr::Combine(mr::Combine(first, mr::DelegateFromStatic<Step>(&RaisingStep)), third);
    EXPECT_EQ("InvalidOperationException", ManagedClassNameOf(ManagedExceptionRaisedBy([&] { stopping->Invoke(3); })));
    EXPECT_EQ((std::vector<std::string>{"counter 1:3"}), CallableJournal());
}

TEST_F(ScriptingAPI_CallableObject, TheNativeCallFormPassesStringsAsUtf8)
{
    LogCallback* callback = mr::DelegateForFunctionPointer<LogCallback>(reinterpret_cast<void*>(&NativeLogCallback));
    // The text mixes ASCII with a two-byte and a four-byte UTF-8 sequence. The four-byte one needs
    // a surrogate pair in UTF-16, so a conversion handling single code units would damage it. The
    // empty trace must arrive as a non-null pointer.
    callback->Invoke(Text("Caf\xc3\xa9 \xf0\x9f\x8e\xb2 ready"), Text(""), 2);
    EXPECT_EQ("Caf\xc3\xa9 \xf0\x9f\x8e\xb2 ready", g_NativeCallSeen.condition);
    EXPECT_FALSE(g_NativeCallSeen.traceNull);
    EXPECT_EQ("", g_NativeCallSeen.trace);
    EXPECT_EQ(2, g_NativeCallSeen.type);

    // The other half of that distinction: a null managed string arrives as a null pointer, not as
    // empty text.
    callback->Invoke(nullptr, Text("trace"), 0);
    EXPECT_TRUE(g_NativeCallSeen.conditionNull);
    EXPECT_EQ("trace", g_NativeCallSeen.trace);

    // A native part sits in a combined list like any other.
    LogCallback* managed = mr::DelegateFromStatic<LogCallback>(+[](ManagedString*, ManagedString*, int32_t) { CallableJournal().push_back("managed log"); });
    CallableJournal().clear();
    // The managed part is first in the combination and so journals first; the native part follows
    // with its arguments converted as before.
    mr::Combine(managed, callback)->Invoke(Text("a"), Text("b"), 3);
    EXPECT_EQ((std::vector<std::string>{"managed log", "native log"}), CallableJournal());

    // A callee that raises: the exception passes, and the copies are freed
    // all the same (the sanitizer builds see a leak otherwise).
    LogCallback* raising = mr::DelegateForFunctionPointer<LogCallback>(reinterpret_cast<void*>(&NativeRaisingLog));
    EXPECT_EQ("InvalidOperationException", ManagedClassNameOf(ManagedExceptionRaisedBy([&] { raising->Invoke(Text("lost"), Text("too"), 1); })));

    // Native code hands over no null function.
    EXPECT_EQ("ArgumentNullException",
              ManagedClassNameOf(ManagedExceptionRaisedBy([] { mr::DelegateForFunctionPointer<LogCallback>(nullptr); })));
}

TEST_F(ScriptingAPI_CallableObject, TheNativeCallFormPassesFloatArraysByTheirFirstElementAndBooleansAs32Bits)
{
    auto* samples = static_cast<ManagedArrayOf<float>*>(mr::ArrayNew(mr::ClassOf<float>(), 4));
    SampleCallback* fill = mr::DelegateForFunctionPointer<SampleCallback>(reinterpret_cast<void*>(&NativeSampleCallback));
    fill->Invoke(samples);
    // Equal addresses mean the native function got the array's own storage, not a copy, which is
    // why its write to index 1 shows up in the managed array.
    EXPECT_EQ(samples->Data(), g_NativeCallSeen.samples);
    EXPECT_EQ(0.5f, samples->Data()[1]) << "the native writes into the managed array";
    // A null array is passed as a null pointer; the callback checks for it before writing.
    fill->Invoke(nullptr);
    EXPECT_EQ(nullptr, g_NativeCallSeen.samples);

    FlagCallback* flag = mr::DelegateForFunctionPointer<FlagCallback>(reinterpret_cast<void*>(&NativeFlagCallback));
    // Each row gives the byte stored in the Bool, the integer the native side must see and the
    // expected result. A stored 2 is passed as 1, the callback returns 5, and that comes back as
    // true.
    const struct
    {
        uint8_t stored;
        int32_t passed;
        bool result;
    } cases[] = {{0, 0, false}, {1, 1, true}, {2, 1, true}, {255, 1, true}};
    for (const auto& c : cases)
    {
        Bool value;
        // Copies the raw byte in, because a conversion from C++ bool could only produce 0 or 1 and
        // the rows with 2 and 255 would test nothing new.
        std::memcpy(&value, &c.stored, 1);
        const Bool result = flag->Invoke(value);
        EXPECT_EQ(c.passed, g_NativeCallSeen.flag) << int(c.stored);
        EXPECT_EQ(c.result, result.IsTrue()) << int(c.stored);
    }
}

TEST_F(ScriptingAPI_CallableObject, AStaticEventCombinesRemovesAndIsNullWhenEmpty)
{
    // A reference to the static field itself, so the event helpers change the stored value. The
    // field outlives the test, hence the reset to null before use.
    Step*& field = mr::StaticsOf<EventSource, EventsStatics>().stepped;
    field = nullptr;
    Step* first = mr::DelegateFromFunction<Step>(NewCounter(1), &CounterStep);
    Step* second = mr::DelegateFromStatic<Step>(&StaticStep);
    // Adding to an empty event stores the delegate itself, which the pointer comparison checks.
    // The next two additions make the list first, second, first.
    quarnapi::AddToEvent(field, first);
    EXPECT_EQ(first, field);
    quarnapi::AddToEvent(field, second);
    quarnapi::AddToEvent(field, first);
    field->Invoke(4);
    EXPECT_EQ((std::vector<std::string>{"counter 1:4", "static:4", "counter 1:4"}), CallableJournal());

    // Removing takes the last occurrence out.
    CallableJournal().clear();
    quarnapi::RemoveFromEvent(field, first);
    field->Invoke(5);
    EXPECT_EQ((std::vector<std::string>{"counter 1:5", "static:5"}), CallableJournal());
    quarnapi::RemoveFromEvent(field, second);
    // The second removal finds no match and must leave the event alone; what remains is the
    // original first delegate, not a one-element list around it.
    quarnapi::RemoveFromEvent(field, second);
    EXPECT_EQ(first, field);
    quarnapi::RemoveFromEvent(field, first);
    EXPECT_EQ(nullptr, field);
    // Adding null to an empty event is accepted and leaves it empty.
    quarnapi::AddToEvent(field, static_cast<Step*>(nullptr));
    EXPECT_EQ(nullptr, field);
}

TEST_F(ScriptingAPI_CallableObject, AStaticEventRefusesAValueOfAnotherCallableType)
{
    Step*& field = mr::StaticsOf<EventSource, EventsStatics>().stepped;
    field = nullptr;
    // What reflection or an unchecked cast might hand over.
    Step* foreign = reinterpret_cast<Step*>(mr::DelegateFromStatic<OtherStep>(&StaticStep));
    // With an empty event there is nothing to combine with, so the type check has to come from
    // AddToEvent itself. The field must still be null afterwards.
    ManagedObject* raised = ManagedExceptionRaisedBy([&] { quarnapi::AddToEvent(field, foreign); });
    EXPECT_EQ("InvalidCastException", ManagedClassNameOf(raised));
    EXPECT_EQ("Specified cast is not valid.", ManagedExceptionMessageOf(raised));
    EXPECT_EQ(nullptr, field);

    // Onto a stored value the runtime's combine refuses it first.
    Step* own = mr::DelegateFromStatic<Step>(&StaticStep);
    // With a Step already stored, the same foreign value fails with a different exception, and the
    // stored delegate must survive the failed addition.
    quarnapi::AddToEvent(field, own);
    EXPECT_EQ("ArgumentException", ManagedClassNameOf(ManagedExceptionRaisedBy([&] { quarnapi::AddToEvent(field, foreign); })));
    EXPECT_EQ(own, field);
    // Empties the shared static field, so no listener is left behind for code that runs later.
    field = nullptr;
}
