// Serializable events over a test assembly: the order of stored and runtime
// listeners, changes during an invocation, nesting and the shared argument
// array, destroyed targets, the argument checks of the typed calls, removal,
// and the resolution of stored listeners by mode and state.
#include "ScriptingAPI/SerializedEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace EventTests
{
using namespace QuarnEngine;
using namespace QuarnEngine::Events;

// The one log that all receivers write to, reached from managed methods and plain functions alike.
// A line is "id:Method(argument)", so comparing the whole vector checks which listeners ran, in
// what order and with what values.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Has a method of its own so that a lookup on a Receiver must walk up to a base class to find
// BaseMethod.
struct ReceiverBase : QuarnEngine::Object
{
    int32_t id;

    void BaseMethod() { Journal().push_back(std::to_string(id) + ":BaseMethod"); }
};

// Has a method for each kind of stored argument, and some that a lookup has to refuse or treat
// specially: OnlyWithOne, Hidden and StaticOne. The expected lines in the tests depend on the
// exact text written here.
struct Receiver : ReceiverBase
{
    void OnVoid() { Journal().push_back(std::to_string(id) + ":OnVoid"); }
    void OnInt(int32_t value) { Journal().push_back(std::to_string(id) + ":OnInt(" + std::to_string(value) + ")"); }
    // std::to_string prints a float with six decimals, so 0.25f is journalled as "0.250000"; the
    // expected lines rely on that.
    void OnFloat(float value) { Journal().push_back(std::to_string(id) + ":OnFloat(" + std::to_string(value) + ")"); }
    void OnBool(::Bool value) { Journal().push_back(std::to_string(id) + ":OnBool(" + std::to_string(value.value) + ")"); }
    void OnString(ManagedString* value)
    {
        Journal().push_back(std::to_string(id) + ":OnString(" + (value != nullptr ? mr::StringToUtf8(value) : "null") + ")");
    }
    void OnObject(QuarnEngine::Object* value) { Journal().push_back(std::to_string(id) + ":OnObject(" + Describe(value) + ")"); }
    void OnCamera(Camera* value) { Journal().push_back(std::to_string(id) + ":OnCamera(" + Describe(value) + ")"); }
    void OnlyWithOne(int32_t) { Journal().push_back(std::to_string(id) + ":OnlyWithOne"); }
    // The parameters are plain objects because the event form used with it is closed over
    // System.Object. The casts are unchecked: the first argument has to be a string and the second
    // an engine object or null.
    void OnPair(ManagedObject* first, ManagedObject* second)
    {
        Journal().push_back(std::to_string(id) + ":OnPair(" + mr::StringToUtf8(static_cast<ManagedString*>(first)) + ", " +
                            Describe(static_cast<QuarnEngine::Object*>(second)) + ")");
    }
    void Hidden() { Journal().push_back(std::to_string(id) + ":Hidden"); }
    static void StaticOne() { Journal().push_back("StaticOne"); }

    // Null is handled first because the other branches read the object's class. A receiver is told
    // by its id ("receiver 2"), any other engine object by its class name ("Camera").
    static std::string Describe(QuarnEngine::Object* value)
    {
        if (value == nullptr)
            return "null";
        if (mr::IsInstance(value, mr::ClassOf<Receiver>()) != nullptr)
            return "receiver " + std::to_string(static_cast<Receiver*>(value)->id);
        return value->klass->name;
    }
};

// Not an engine object.
struct Plain : ManagedObject
{
    void OnVoid() { Journal().push_back("plain:OnVoid"); }
};

// Closed forms get a named class of their own here, the way a script declares an event field.
struct FloatEvent : SerializedEventOf<float> {};
struct BoolEvent : SerializedEventOf<::Bool> {};
struct ObjectEvent : SerializedEventOf<ManagedObject*> {};

// The derived classes add no state, so running the form's Construct is all their managed
// constructors do. NewEvent reaches these functions through ObjectNewConstructed.
void ConstructFloatEvent(ManagedObject* self) { static_cast<FloatEvent*>(self)->Construct(); }
void ConstructBoolEvent(ManagedObject* self) { static_cast<BoolEvent*>(self)->Construct(); }
void ConstructObjectEvent(ManagedObject* self) { static_cast<ObjectEvent*>(self)->Construct(); }
}  // namespace EventTests

QUARN_DECLARE_MANAGED_TYPE(EventTests::ReceiverBase);
QUARN_DECLARE_MANAGED_TYPE(EventTests::Receiver);
QUARN_DECLARE_MANAGED_TYPE(EventTests::Plain);
QUARN_DECLARE_MANAGED_TYPE(EventTests::FloatEvent);
QUARN_DECLARE_MANAGED_TYPE(EventTests::BoolEvent);
QUARN_DECLARE_MANAGED_TYPE(EventTests::ObjectEvent);

QUARN_DEFINE_MANAGED_TYPE(EventTests::ReceiverBase)
{
    builder.Name("EventTests", "ReceiverBase").Base<QuarnEngine::Object>().Attributes(kTypeAttrPublic);
    builder.Field("id", &EventTests::ReceiverBase::id, kFieldAttrPublic);
    builder.Method("BaseMethod", &EventTests::ReceiverBase::BaseMethod);
}
QUARN_DEFINE_MANAGED_TYPE(EventTests::Receiver)
{
    typedef EventTests::Receiver R;
    builder.Name("EventTests", "Receiver").Base<EventTests::ReceiverBase>().Attributes(kTypeAttrPublic);
    builder.Method("OnVoid", &R::OnVoid).Method("OnInt", &R::OnInt).Method("OnFloat", &R::OnFloat).Method("OnBool", &R::OnBool);
    builder.Method("OnString", &R::OnString).Method("OnObject", &R::OnObject).Method("OnCamera", &R::OnCamera);
    builder.Method("OnlyWithOne", &R::OnlyWithOne).Method("OnPair", &R::OnPair);
    // Registered as private to show that a stored listener may name a method that is not public.
    builder.Method("Hidden", &R::Hidden, kMethodAttrPrivate);
    builder.Method("StaticOne", &R::StaticOne);
}
QUARN_DEFINE_MANAGED_TYPE(EventTests::Plain)
{
    builder.Name("EventTests", "Plain").Attributes(kTypeAttrPublic);
    builder.Method("OnVoid", &EventTests::Plain::OnVoid);
}
QUARN_DEFINE_MANAGED_TYPE(EventTests::FloatEvent)
{
    builder.Name("EventTests", "FloatEvent").Base<QuarnEngine::Events::SerializedEventOf<float>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&EventTests::ConstructFloatEvent);
}
QUARN_DEFINE_MANAGED_TYPE(EventTests::BoolEvent)
{
    builder.Name("EventTests", "BoolEvent").Base<QuarnEngine::Events::SerializedEventOf<::Bool>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&EventTests::ConstructBoolEvent);
}
QUARN_DEFINE_MANAGED_TYPE(EventTests::ObjectEvent)
{
    builder.Name("EventTests", "ObjectEvent").Base<QuarnEngine::Events::SerializedEventOf<ManagedObject*>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&EventTests::ConstructObjectEvent);
}

namespace EventTests
{
namespace
{
bool EnsureEventTestAssembly()
{
    // The static makes registration happen once per process however many tests run; a failure is
    // kept too, and then every test of the fixture stops in SetUp.
    static const bool loaded = [] {
        if (LoadQuarnEngineForTests() == nullptr)
            return false;
        mr::RegisterAssembly("EventTests.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<ReceiverBase>();
            assembly.Add<Receiver>();
            assembly.Add<Plain>();
            assembly.Add<FloatEvent>();
            assembly.Add<BoolEvent>();
            assembly.Add<ObjectEvent>();
        });
        return mr::ImageLoad("EventTests") != nullptr;
    }();
    return loaded;
}

// A live engine object: its native pointer set (never followed here).
void* const kLiveNative = reinterpret_cast<void*>(uintptr_t(0x10));

// T has to derive from QuarnEngine::Object. Without the pointer the object counts as destroyed,
// and a listener on it would be skipped without a message.
template<class T>
T* NewLive()
{
    T* object = mr::New<T>();
    object->m_CachedPtr = kLiveNative;
    return object;
}

Receiver* NewReceiver(int32_t id)
{
    Receiver* receiver = NewLive<Receiver>();
    receiver->id = id;
    return receiver;
}

ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

// Builds the exact parameter list for FindCompatibleMethod, in the order given; an empty list asks
// for a parameterless method. A method that is not found comes back as null, and a null target
// raises from the lookup.
MethodInfo* MethodOf(ManagedObject* target, const char* name, std::initializer_list<ManagedClass*> parameters)
{
    auto* types = static_cast<ManagedArrayOf<System::Type*>*>(mr::ArrayNew(mr::ClassOf<System::Type>(), static_cast<int32_t>(parameters.size())));
    int32_t i = 0;
    for (ManagedClass* klass : parameters)
        types->Data()[i++] = baselib::TypeOf(klass);
    return SerializedEventBase::FindCompatibleMethod(target, Text(name), types);
}

// Stands in for scene data: the record goes straight into the event's list, and OnAfterDeserialize
// then drops the calls made so far. Nothing is resolved until the next invocation, so a caller can
// still change the returned record. Construct provides the argument record and a state in which
// the listener is called.
StoredListener* AddStored(SerializedEventBase* event, QuarnEngine::Object* target, const char* method, StoredListenerMode mode)
{
    StoredListener* listener = mr::New<StoredListener>();
    listener->Construct();
    listener->m_Target = target;
    listener->m_MethodName = Text(method);
    listener->m_Mode = mode;
    event->m_StoredListeners->m_Calls->Add(listener);
    event->OnAfterDeserialize();
    return listener;
}

// Runs the managed constructor, which mr::New leaves to the caller; the event needs it for its
// call list, its stored group and its type name.
template<class E>
E* NewEvent()
{
    return static_cast<E*>(mr::ObjectNewConstructed(mr::ClassOf<E>()));
}

// A function delegate whose target is the receiver.
void JournalVoid(Receiver* receiver) { receiver->OnVoid(); }
void JournalFloat(Receiver* receiver, float value) { receiver->OnFloat(value); }

class ScriptingAPI_SerializedEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on classes
        // that were not loaded.
        ASSERT_TRUE(EnsureEventTestAssembly());
        // A test may end with lines it never took, as the allocation test does; they must not show
        // up in the next one.
        Journal().clear();
    }
    // Swapping empties the journal, so each check sees just the lines written since the previous
    // Take.
    static std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(Journal());
        return taken;
    }
};
}  // namespace

typedef std::vector<std::string> Lines;

// --- Order and changes during an invocation ---

struct MutatingStep
{
    SerializedEvent* event;
    EventAction* c;
    EventAction* d;
    // Set at the first call, so that the second invocation does not add D once more.
    bool done;
};
// A delegate made from a function carries only its receiver, so whatever else the listener needs
// reaches it through this global. The test fills it before invoking.
MutatingStep g_Step;

// Changes the event from inside its own invocation. Both changes touch the runtime calls only, and
// the list being walked stays as it was.
void MutateDuringB(Receiver* receiver)
{
    receiver->OnVoid();
    if (g_Step.done)
        return;
    g_Step.done = true;
    g_Step.event->AddListener(g_Step.d);
    g_Step.event->RemoveListener(g_Step.c);
}

TEST_F(ScriptingAPI_SerializedEvents, StoredThenRuntimeInOrderChangesDuringACallShowNextTime)
{
    SerializedEvent* event = NewEvent<SerializedEvent>();
    AddStored(event, NewReceiver(1), "OnVoid", StoredListenerMode::Void);  // A
    EventAction* b = mr::DelegateFromFunction<EventAction>(NewReceiver(2), &MutateDuringB);
    EventAction* c = mr::DelegateFromFunction<EventAction>(NewReceiver(3), &JournalVoid);
    EventAction* d = mr::DelegateFromFunction<EventAction>(NewReceiver(4), &JournalVoid);
    event->AddListener(b);
    event->AddListener(c);
    g_Step = MutatingStep{event, c, d, false};

    event->Invoke();
    // The first walk goes over A, B, C. While B runs, D is added and C removed, but the prepared
    // list is rebuilt only when the second Invoke starts, and then holds A, B, D.
    EXPECT_EQ((Lines{"1:OnVoid", "2:OnVoid", "3:OnVoid"}), Take());  // D not yet, C still
    event->Invoke();
    EXPECT_EQ((Lines{"1:OnVoid", "2:OnVoid", "4:OnVoid"}), Take());

    // Removing all listeners keeps the stored one.
    event->RemoveAllListeners();
    event->Invoke();
    EXPECT_EQ((Lines{"1:OnVoid"}), Take());
}

struct NestedStep
{
    FloatEvent* event;
    // Counts the calls of the nesting listener. Only the call that finds 0 invokes again, which
    // limits the recursion to one level.
    int depth;
};
NestedStep g_Nested;

void InvokeAgainOnce(Receiver* receiver, float value)
{
    receiver->OnFloat(value);
    if (g_Nested.depth++ == 0)
        g_Nested.event->Invoke(9.0f);
}

// The listener is added before the nested Invoke, so that the inner invocation finds a changed
// list and has to rebuild it while the outer walk stands at index 0.
void AddThenInvokeOnce(Receiver* receiver, float value)
{
    receiver->OnFloat(value);
    if (g_Nested.depth++ == 0)
    {
        g_Nested.event->AddListener(mr::DelegateFromFunction<EventActionOf<float>>(NewReceiver(7), &JournalFloat));
        g_Nested.event->Invoke(2.0f);
    }
}

TEST_F(ScriptingAPI_SerializedEvents, NestedInvocationsShareTheArgumentArrayAndRebuildInPlace)
{
    // The inner value reaches the outer listeners not yet run.
    FloatEvent* event = NewEvent<FloatEvent>();
    event->AddListener(mr::DelegateFromFunction<EventActionOf<float>>(NewReceiver(1), &InvokeAgainOnce));
    event->AddListener(mr::DelegateFromFunction<EventActionOf<float>>(NewReceiver(2), &JournalFloat));
    g_Nested = NestedStep{event, 0};
    event->Invoke(1.0f);
    // The outer call puts 1 into the shared array and receiver 1 reads it. The nested call
    // overwrites it with 9 and runs both receivers. Back in the outer walk, receiver 2 reads the
    // same array and so gets 9, not 1, which makes its line appear twice.
    EXPECT_EQ((Lines{"1:OnFloat(1.000000)", "1:OnFloat(9.000000)", "2:OnFloat(9.000000)", "2:OnFloat(9.000000)"}), Take());

    // A listener that adds one and invokes again: the inner walk rebuilds
    // the list in place, the outer one goes on by index over it.
    FloatEvent* second = NewEvent<FloatEvent>();
    second->AddListener(mr::DelegateFromFunction<EventActionOf<float>>(NewReceiver(5), &AddThenInvokeOnce));
    second->AddListener(mr::DelegateFromFunction<EventActionOf<float>>(NewReceiver(6), &JournalFloat));
    g_Nested = NestedStep{second, 0};
    second->Invoke(1.0f);
    // The outer walk starts with two calls, 5 and 6. The nested one rebuilds the list to 5, 6, 7
    // and runs all three with 2. The outer walk then goes on at index 1, reads a count of 3, and
    // runs 6 and 7, again with 2 from the shared array.
    EXPECT_EQ((Lines{"5:OnFloat(1.000000)", "5:OnFloat(2.000000)", "6:OnFloat(2.000000)", "7:OnFloat(2.000000)",
                     "6:OnFloat(2.000000)", "7:OnFloat(2.000000)"}),
              Take());
}

TEST_F(ScriptingAPI_SerializedEvents, DestroyedTargetsAreSkippedSilently)
{
    SerializedEvent* event = NewEvent<SerializedEvent>();
    Receiver* stored = NewReceiver(1);
    Receiver* runtime = NewReceiver(2);
    AddStored(event, stored, "OnVoid", StoredListenerMode::Void);
    event->AddListener(mr::DelegateFromFunction<EventAction>(runtime, &JournalVoid));
    // A target that is no engine object is always alive.
    SerializedEvent* plainEvent = NewEvent<SerializedEvent>();
    Plain* plain = mr::New<Plain>();
    // Made through reflection over the method record, so the delegate's target is the Plain object
    // itself, which has no native pointer to test.
    plainEvent->AddListener(static_cast<EventAction*>(
        baselib::DelegateCreateDelegate(baselib::TypeOf(mr::ClassOf<EventAction>()), plain,
                                        baselib::MethodInfoFor(mr::ClassFindMethod(mr::ClassOf<Plain>(), "OnVoid", 0)))));
    // Resolves the stored listener while its target is alive, so that the later invocation has to
    // notice the destroyed target on a call already made.
    event->Invoke();
    plainEvent->Invoke();
    EXPECT_EQ((Lines{"1:OnVoid", "2:OnVoid", "plain:OnVoid"}), Take());

    // Destroyed after the stored call was made: both skipped.
    stored->m_CachedPtr = nullptr;
    runtime->m_CachedPtr = nullptr;
    event->Invoke();
    EXPECT_EQ(Lines{}, Take());

    // Destroyed before the stored listener is resolved: not usable.
    stored->m_CachedPtr = kLiveNative;
    SerializedEvent* fresh = NewEvent<SerializedEvent>();
    Receiver* gone = NewReceiver(3);
    AddStored(fresh, gone, "OnVoid", StoredListenerMode::Void);
    // AddStored resolves nothing, so the target is already gone when the first invocation looks at
    // the record.
    gone->m_CachedPtr = nullptr;
    fresh->Invoke();
    // A count of 0 shows that no call was made at all, unlike the case above, where the calls
    // exist and are skipped one by one.
    EXPECT_EQ(0, fresh->m_Calls->m_StoredCalls->size);
    EXPECT_EQ(Lines{}, Take());
}

TEST_F(ScriptingAPI_SerializedEvents, TypedCallsCheckTheirArguments)
{
    Receiver* receiver = NewReceiver(1);
    // The last parameter only lets the compiler deduce T; it is null and never read. The managed
    // class is passed separately because it can differ from the class of ListenerCallOf<T>, as it
    // does for strings.
    auto newCall = [&]<class T>(ManagedClass* klass, const char* method, ManagedClass* parameter, T*) {
        ListenerCallOf<T>* call = static_cast<ListenerCallOf<T>*>(mr::ObjectNew(klass));
        call->ConstructFromMethod(receiver, MethodOf(receiver, method, {parameter}));
        return static_cast<ListenerCallBase*>(call);
    };
    ListenerCallBase* boolCall = newCall(mr::ClassOf<ListenerCallOf<::Bool>>(), "OnBool", mr::ClassOf<::Bool>(), static_cast<::Bool*>(nullptr));
    ListenerCallBase* floatCall = newCall(mr::ClassOf<ListenerCallOf<float>>(), "OnFloat", mr::ClassOf<float>(), static_cast<float*>(nullptr));
    ManagedClass* stringClass = mr::ClassOf<ManagedString>();
    // Instances over reference classes share the C++ form over ManagedObject*. The managed class
    // is therefore made from the generic definition with String as its argument, and it is this
    // class that makes the call refuse a receiver.
    ListenerCallBase* stringCall =
        newCall(mr::ClassInflateGeneric(mr::ClassOf<ListenerCallOf<ManagedObject*>>()->genericDefinition, &stringClass, 1), "OnString",
                stringClass, static_cast<ManagedObject**>(nullptr));
    // The array is as long as the list, since the number of elements is itself something the calls
    // check. A null element stays null.
    auto array = [](std::initializer_list<ManagedObject*> elements) {
        auto* made = static_cast<ArgumentArray*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(elements.size())));
        int32_t i = 0;
        for (ManagedObject* element : elements)
            made->Data()[i++] = element;
        return made;
    };
    int32_t seven = 7;
    float half = 0.5f;
    ::Bool yes = ::Bool::From(true);
    ManagedObject* boxedInt = mr::ValueBox(mr::ClassOf<int32_t>(), &seven);
    ManagedObject* boxedFloat = mr::ValueBox(mr::ClassOf<float>(), &half);
    ManagedObject* boxedBool = mr::ValueBox(mr::ClassOf<::Bool>(), &yes);
    struct Case
    {
        const char* name;
        ListenerCallBase* call;
        ArgumentArray* arguments;
        const char* raised;    // class of the exception, "" for none
        const char* message;   // part of its message
        const char* journal;   // what the call did, "" for nothing
    };
    // The argument check lets null pass, so what follows depends on the type: a bool can't be
    // taken out of null and raises NullReferenceException, while a string listener is called with
    // null. Two elements are refused even though the first would fit, and a box of another value
    // type is not converted: an int is no bool, and a bool is no float.
    const Case cases[] = {
        {"bool", boolCall, array({boxedBool}), "", "", "1:OnBool(1)"},
        {"two elements", boolCall, array({boxedBool, boxedBool}), "ArgumentException", "", ""},
        {"an int for a bool", boolCall, array({boxedInt}), "ArgumentException", "System.Int32", ""},
        {"null for a bool", boolCall, array({nullptr}), "NullReferenceException", "", ""},
        {"float", floatCall, array({boxedFloat}), "", "", "1:OnFloat(0.500000)"},
        {"a bool for a float", floatCall, array({boxedBool}), "ArgumentException", "System.Single", ""},
        {"string", stringCall, array({Text("hi")}), "", "", "1:OnString(hi)"},
        {"null for a string", stringCall, array({nullptr}), "", "", "1:OnString(null)"},
        {"a receiver for a string", stringCall, array({receiver}), "ArgumentException", "EventTests.Receiver", ""},
        {"no array", floatCall, nullptr, "NullReferenceException", "", ""},
    };
    for (const Case& c : cases)
    {
        ManagedObject* raised = ManagedExceptionRaisedBy([&] { c.call->Invoke(c.arguments); });
        EXPECT_EQ(std::string(c.raised), raised != nullptr ? ManagedClassNameOf(raised) : "") << c.name;
        // An empty message part is found at position 0 of any text, so rows without one check the
        // exception's class alone.
        if (raised != nullptr)
            EXPECT_NE(std::string::npos, ManagedExceptionMessageOf(raised).find(c.message)) << c.name << ": " << ManagedExceptionMessageOf(raised);
        const Lines journal = Take();
        // Taken in the raising cases as well: a refused call must not have reached the receiver.
        EXPECT_EQ(c.journal[0] != 0 ? Lines{c.journal} : Lines{}, journal) << c.name;
    }

    // Construction: the target first, then the method.
    MethodInfo* onVoid = MethodOf(receiver, "OnVoid", {});
    // Both arguments are null here, so the name "target" in the exception proves that the target
    // is checked before the method.
    ManagedObject* noTarget = ManagedExceptionRaisedBy([&] { mr::New<ListenerCall>()->ConstructFromMethod(nullptr, nullptr); });
    ASSERT_NE(nullptr, noTarget);
    EXPECT_EQ("ArgumentNullException", ManagedClassNameOf(noTarget));
    EXPECT_EQ("target", mr::StringToUtf8(mr::ExceptionGetParamName(noTarget)));
    ManagedObject* noMethod = ManagedExceptionRaisedBy([&] { mr::New<ListenerCall>()->ConstructFromMethod(receiver, nullptr); });
    ASSERT_NE(nullptr, noMethod);
    EXPECT_EQ("method", mr::StringToUtf8(mr::ExceptionGetParamName(noMethod)));
    ListenerCall* call = mr::New<ListenerCall>();
    call->ConstructFromMethod(receiver, onVoid);
    EXPECT_TRUE(call->Matches(receiver, onVoid).IsTrue());
    // The other receiver has the same id and class and would look equal by content, yet it is a
    // different object.
    EXPECT_FALSE(call->Matches(NewReceiver(1), onVoid).IsTrue());  // identity, not equality
}

TEST_F(ScriptingAPI_SerializedEvents, AnActionAddedTwiceIsRemovedWholeByOneRemoval)
{
    Receiver* receiver = NewReceiver(1);
    FloatEvent* event = NewEvent<FloatEvent>();
    // Over a method record and over a C++ function.
    auto* byMethod = static_cast<EventActionOf<float>*>(baselib::DelegateCreateDelegate(
        baselib::TypeOf(mr::ClassOf<EventActionOf<float>>()), receiver, MethodOf(receiver, "OnFloat", {mr::ClassOf<float>()})));
    auto* byFunction = mr::DelegateFromFunction<EventActionOf<float>>(receiver, &JournalFloat);
    // Each round leaves the event empty again, so the second starts like the first. Adding twice
    // makes two runtime calls, and a single RemoveListener takes both, because removal goes by
    // target and method rather than by call.
    for (EventActionOf<float>* action : {byMethod, byFunction})
    {
        event->AddListener(action);
        event->AddListener(action);
        event->Invoke(1.0f);
        EXPECT_EQ(2u, Take().size());
        event->RemoveListener(action);
        event->Invoke(1.0f);
        EXPECT_EQ(Lines{}, Take());
    }
    // Removal reads the target and method out of the delegate, so a null one raises instead of
    // being ignored.
    ManagedObject* raised = ManagedExceptionRaisedBy([&] { event->RemoveListener(nullptr); });
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(raised));
}

TEST_F(ScriptingAPI_SerializedEvents, UnchangedInvocationsReuseTheirCallsAndAllocateAtMostTheBox)
{
    SerializedEvent* event = NewEvent<SerializedEvent>();
    Receiver* receiver = NewReceiver(1);
    AddStored(event, receiver, "OnVoid", StoredListenerMode::Void);
    event->AddListener(mr::DelegateFromFunction<EventAction>(receiver, &JournalVoid));
    // The first invocation resolves the stored listener and builds the list, both of which
    // allocate; the byte count is therefore taken after it.
    event->Invoke();
    ManagedObject* storedCall = event->m_Calls->m_StoredCalls->get_Item(0);
    ManagedArray* prepared = event->m_Calls->m_PreparedCalls->items;
    const size_t before = mr::GCTotalAllocatedBytes();
    for (int i = 0; i < 1000; ++i)
        event->Invoke();
    // Exactly equal: without arguments there is nothing to box. The journal's strings live on the
    // C++ heap and are not part of this count.
    EXPECT_EQ(before, mr::GCTotalAllocatedBytes());
    EXPECT_EQ(storedCall, event->m_Calls->m_StoredCalls->get_Item(0));
    EXPECT_EQ(prepared, event->m_Calls->m_PreparedCalls->items);
    // Two listeners times 1001 invocations, counting the one before the loop.
    EXPECT_EQ(2002u, Take().size());

    FloatEvent* floats = NewEvent<FloatEvent>();
    AddStored(floats, receiver, "OnFloat", StoredListenerMode::EventDefined);
    // The warm-up for the typed event: resolving the listener must not count towards the bytes per
    // invocation.
    floats->Invoke(1.0f);
    const size_t floatsBefore = mr::GCTotalAllocatedBytes();
    for (int i = 0; i < 10000; ++i)
        floats->Invoke(static_cast<float>(i));
    const size_t invoked = mr::GCTotalAllocatedBytes() - floatsBefore;
    // The same number of boxed floats alone.
    const size_t boxesBefore = mr::GCTotalAllocatedBytes();
    // Measures what the boxes alone cost instead of assuming their size, so the comparison holds
    // whatever a boxed float takes on the heap.
    for (int i = 0; i < 10000; ++i)
    {
        const float value = static_cast<float>(i);
        mr::ValueBox(mr::ClassOf<float>(), &value);
    }
    const size_t boxes = mr::GCTotalAllocatedBytes() - boxesBefore;
    // The collector counts what threads take in chunks of their free lists
    // (4 KB): a few chunks of slack, far below a second object per
    // invocation (160 KB at least).
    EXPECT_LE(invoked, boxes + 16384) << boxes;

    // A read drops the stored calls; the next invocation resolves them anew.
    event->OnAfterDeserialize();
    // The calls are dropped by the read itself, not at the next invocation.
    EXPECT_EQ(0, event->m_Calls->m_StoredCalls->size);
    event->Invoke();
    EXPECT_NE(storedCall, event->m_Calls->m_StoredCalls->get_Item(0));
}

// --- Stored listeners ---

TEST_F(ScriptingAPI_SerializedEvents, StoredListenersResolveByModeAndState)
{
    Receiver* receiver = NewReceiver(1);
    Camera* camera = NewLive<Camera>();
    Receiver* other = NewReceiver(2);
    struct Case
    {
        const char* name;
        const char* method;
        // Kept as a plain number so that a row can hold 7, which no StoredListenerMode names.
        int32_t mode;
        int32_t state;
        const char* typeName;
        QuarnEngine::Object* object;
        const char* journal;  // "" when nothing is called
    };
    // Object rows look for a method with exactly the class that the type name resolves to.
    // "QuarnEngine.Camera" finds OnCamera, and an object that is no camera is passed as null.
    // "Nowhere.Thing" falls back to QuarnEngine.Object and so finds OnObject. The test class does
    // resolve, but no OnObject takes a Receiver, so nothing is called.
    const Case cases[] = {
        {"event's own float", "OnFloat", 0, 2, "", nullptr, "1:OnFloat(0.250000)"},
        {"void", "OnVoid", 1, 2, "", nullptr, "1:OnVoid"},
        {"state 1", "OnVoid", 1, 1, "", nullptr, "1:OnVoid"},
        {"state 0", "OnVoid", 1, 0, "", nullptr, ""},
        {"a base class's method", "BaseMethod", 1, 2, "", nullptr, "1:BaseMethod"},
        {"a private method", "Hidden", 1, 2, "", nullptr, "1:Hidden"},
        {"only with one parameter", "OnlyWithOne", 1, 2, "", nullptr, ""},
        {"static", "StaticOne", 1, 2, "", nullptr, ""},
        {"constructor", ".ctor", 1, 2, "", nullptr, ""},
        {"a root object method", "GetType", 1, 2, "", nullptr, ""},
        {"unknown method", "Missing", 1, 2, "", nullptr, ""},
        {"int", "OnInt", 3, 2, "", nullptr, "1:OnInt(42)"},
        {"float", "OnFloat", 4, 2, "", nullptr, "1:OnFloat(0.500000)"},
        {"string", "OnString", 5, 2, "", nullptr, "1:OnString(stored)"},
        {"bool", "OnBool", 6, 2, "", nullptr, "1:OnBool(1)"},
        {"engine class without assembly", "OnCamera", 2, 2, "QuarnEngine.Camera", camera, "1:OnCamera(Camera)"},
        {"with its assembly", "OnCamera", 2, 2, "QuarnEngine.Camera, QuarnEngine", camera, "1:OnCamera(Camera)"},
        {"an unrelated object", "OnCamera", 2, 2, "QuarnEngine.Camera", other, "1:OnCamera(null)"},
        {"unknown type", "OnObject", 2, 2, "Nowhere.Thing", other, "1:OnObject(receiver 2)"},
        {"no type", "OnObject", 2, 2, "", camera, "1:OnObject(Camera)"},
        {"type of a test class", "OnObject", 2, 2, "EventTests.Receiver, EventTests", other, ""},
        {"unknown mode", "OnVoid", 7, 2, "", nullptr, ""},
    };
    for (const Case& c : cases)
    {
        // A new event for each row, so no stored listener of an earlier row can add a line.
        FloatEvent* event = NewEvent<FloatEvent>();
        StoredListener* listener = AddStored(event, receiver, c.method, static_cast<StoredListenerMode>(c.mode));
        listener->m_CallState = static_cast<StoredListenerState>(c.state);
        // Every row gets all the stored arguments, each with a telling value, so taking the wrong
        // one would show in the journal. The stored float is 0.5 and the event's own is 0.25,
        // which tells Float mode from EventDefined.
        listener->m_Arguments->m_IntArgument = 42;
        listener->m_Arguments->m_FloatArgument = 0.5f;
        listener->m_Arguments->m_StringArgument = Text("stored");
        listener->m_Arguments->m_BoolArgument = ::Bool::From(true);
        listener->m_Arguments->m_ObjectArgumentTypeName = Text(c.typeName);
        listener->m_Arguments->m_ObjectArgument = c.object;
        ManagedObject* raised = ManagedExceptionRaisedBy([&] { event->Invoke(0.25f); });
        // A listener that can't be resolved is passed over: the row expects an empty journal and
        // no exception.
        EXPECT_EQ(nullptr, raised) << c.name << ": " << ManagedExceptionMessageOf(raised);
        EXPECT_EQ(c.journal[0] != 0 ? Lines{c.journal} : Lines{}, Take()) << c.name;
    }

    // A missing argument record raises out of the invocation that resolves it.
    FloatEvent* event = NewEvent<FloatEvent>();
    AddStored(event, receiver, "OnInt", StoredListenerMode::Int)->m_Arguments = nullptr;
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(ManagedExceptionRaisedBy([&] { event->Invoke(0.0f); })));
}

void JournalPair(Receiver* receiver, ManagedObject* first, ManagedObject* second) { receiver->OnPair(first, second); }

TEST_F(ScriptingAPI_SerializedEvents, TwoArgumentEventsPassBothArgumentsToStoredAndRuntimeListeners)
{
    typedef SerializedEventOf<ManagedObject*, ManagedObject*> PairEvent;
    PairEvent* event = NewEvent<PairEvent>();
    // In EventDefined mode the lookup uses the event's own parameter types, here two
    // System.Object, which is why OnPair is declared with plain objects.
    AddStored(event, NewReceiver(1), "OnPair", StoredListenerMode::EventDefined);
    event->AddListener(mr::DelegateFromFunction<EventActionOf<ManagedObject*, ManagedObject*>>(NewReceiver(2), &JournalPair));
    event->Invoke(Text("go"), NewReceiver(3));
    EXPECT_EQ((Lines{"1:OnPair(go, receiver 3)", "2:OnPair(go, receiver 3)"}), Take());
    // A call of two arguments refuses an array of one.
    ListenerCallBase* call = static_cast<ListenerCallBase*>(event->m_Calls->m_StoredCalls->get_Item(0));
    // The single element is null, which an argument check would let pass, so the exception comes
    // from the number of elements.
    auto* one = static_cast<ArgumentArray*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 1));
    EXPECT_EQ("ArgumentException", ManagedClassNameOf(ManagedExceptionRaisedBy([&] { call->Invoke(one); })));
}

TEST_F(ScriptingAPI_SerializedEvents, FindCompatibleMethodStopsBelowTheRootAndNeedsATarget)
{
    Plain* plain = mr::New<Plain>();
    EXPECT_NE(nullptr, MethodOf(plain, "OnVoid", {}));
    // ToString and GetHashCode belong to System.Object and Plain declares neither. The walk ends
    // below the root class, so they are not found although the object has them.
    EXPECT_EQ(nullptr, MethodOf(plain, "ToString", {}));
    EXPECT_EQ(nullptr, MethodOf(plain, "GetHashCode", {}));
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(ManagedExceptionRaisedBy([] { MethodOf(nullptr, "OnVoid", {}); })));
}

TEST_F(ScriptingAPI_SerializedEvents, TypeNamesAreTrimmedToClassAndAssembly)
{
    // The parts to cut may come in any order and need not all be there: the second row has the
    // culture before the version, the third only the key token. A name without an assembly and an
    // empty one stay as they are.
    const struct
    {
        const char* stored;
        const char* trimmed;
    } cases[] = {
        {"QuarnEngine.Camera, QuarnEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", "QuarnEngine.Camera, QuarnEngine"},
        {"Game.Door, Game, Culture=neutral, Version=1.2.3.4", "Game.Door, Game"},
        {"Game.Door, Game, PublicKeyToken=null", "Game.Door, Game"},
        {"QuarnEngine.Camera, QuarnEngine", "QuarnEngine.Camera, QuarnEngine"},
        {"QuarnEngine.Camera", "QuarnEngine.Camera"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        StoredArgument* argument = mr::New<StoredArgument>();
        argument->m_ObjectArgumentTypeName = Text(c.stored);
        argument->TrimTypeName();
        EXPECT_EQ(c.trimmed, mr::StringToUtf8(argument->m_ObjectArgumentTypeName)) << c.stored;
    }
    // A record whose name was never set: trimming has to leave null as null and not turn it into
    // an empty string.
    StoredArgument* none = mr::New<StoredArgument>();
    none->TrimTypeName();
    EXPECT_EQ(nullptr, none->m_ObjectArgumentTypeName);
}

TEST_F(ScriptingAPI_SerializedEvents, EventsNameTheirClassAndKeepTheirFormsRegistered)
{
    FloatEvent* event = NewEvent<FloatEvent>();
    // The constructor stores the full name of the object's own class, FloatEvent, and not that of
    // the generic form whose Construct it runs.
    EXPECT_EQ("EventTests.FloatEvent, EventTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
              mr::StringToUtf8(event->m_TypeName));
    // The class name appears twice, separated by a space, and without the assembly part that
    // m_TypeName carries.
    EXPECT_EQ("EventTests.FloatEvent EventTests.FloatEvent", mr::StringToUtf8(mr::ObjectToString(event)));
    // The number after the backtick is the count of type parameters, so these names ask for the
    // generic definitions and not for closed instances.
    const char* const forms[] = {"EventAction", "EventAction`1", "EventAction`2", "EventAction`3", "EventAction`4",
                                 "ListenerCall", "ListenerCall`4", "CachedArgumentCall`1", "ListenerCallList",
                                 "SerializedEventBase", "SerializedEvent", "SerializedEvent`4", "StoredArgument",
                                 "StoredListener", "StoredListenerGroup"};
    for (const char* form : forms)
        EXPECT_NE(nullptr, mr::ClassFromName("QuarnEngine.Events", form)) << form;
    // The scene events' three action forms.
    EXPECT_NE(nullptr, mr::ClassFromName("QuarnEngine.Events", "SceneAction"));
    EXPECT_NE(nullptr, mr::ClassFromName("QuarnEngine.Events", "SceneLoadModeAction"));
    EXPECT_NE(nullptr, mr::ClassFromName("QuarnEngine.Events", "SceneChangeAction"));
}
}  // namespace EventTests
