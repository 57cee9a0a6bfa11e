/*
 * Runs the animation event dispatch against script classes whose handlers append one line per call
 * to the shared Journal(). The QUARN_DEFINE_MANAGED_TYPE blocks give the handlers the names that
 * events look up, and RegisterTestAssembly puts the types into one assembly. The fixture places
 * two scripts on one game object; a test fires an event at it, then compares the journal and the
 * captured log entries with the expected ones. The journal keeps growing within a test, so the
 * tests that loop over cases clear it before each dispatch.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Animation/Bindings/AnimationEventDispatch.h"
#include "Runtime/Animation/Bindings/Testing/BindingsTestSupport.h"

namespace bindtest
{
const char* const kTestAssemblyName = "AnimationBindingsTests.dll";

namespace
{
// The name of the script component's game object.
std::string OwnerName(ManagedObject* self)
{
    // The cast to MonoBehaviour is unchecked, so self must be the managed object of a script
    // component. One without a native side gives "(none)" instead of a null access.
    Object* native = static_cast<Object*>(ManagedObjectGetNative(self));
    return native != nullptr ? static_cast<MonoBehaviour*>(native)->GetName() : "(none)";
}

// Entries have the form "Animated.TakeInt=7". The owner's name comes first, so the journal shows
// which game object received the call.
void Note(ManagedObject* self, const std::string& entry)
{
    Journal().push_back(OwnerName(self) + "." + entry);
}

std::string TextOf(ManagedString* text)
{
    // Null and empty stay distinguishable: a null string reads "null", an empty one adds nothing.
    // The case with empty data relies on this when it expects "TakeText=".
    return text != nullptr ? mr::StringToUtf8(text) : "null";
}

std::string NumberText(float value)
{
    char buffer[32];
    // %g drops trailing zeros: 2.5 gives "2.5" and 0 gives "0", where std::to_string would give
    // "2.500000" and "0.000000". The expected strings depend on the short form.
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
    return buffer;
}

std::string ObjectText(QuarnEngine::Object* object)
{
    if (object == nullptr)
        return "null";
    // The native object is looked up by its instance ID, so an ID that no longer leads to an
    // object reads "(gone)" and no stale pointer is followed.
    Object* native = Object::IDToPointer(GetInstanceIDFromManagedObject(object));
    return native != nullptr ? native->GetName() : "(gone)";
}

// Step fills the MoveNext slot, which the type definition of WalkIterator publishes as a virtual
// method; the coroutine reaches Step that way.
const mr::IteratorVTable kWalkIteratorTable = {{}, &WalkIterator::Step};
}  // namespace

void EventScript::Plain()
{
    Note(this, "Plain");
}
void EventScript::TakeInt(int32_t value)
{
    Note(this, "TakeInt=" + std::to_string(value));
}
void EventScript::TakeFloat(float value)
{
    Note(this, "TakeFloat=" + NumberText(value));
}
void EventScript::TakeMood(Mood value)
{
    // Written as a number, so the value needs no named enumerator: the int parameter 7 gives
    // "TakeMood=7".
    Note(this, "TakeMood=" + std::to_string(static_cast<int32_t>(value)));
}
void EventScript::TakeText(ManagedString* value)
{
    Note(this, "TakeText=" + TextOf(value));
}
void EventScript::TakeEvent(QuarnEngine::AnimationEvent* value)
{
    if (value == nullptr)
    {
        Note(this, "TakeEvent=null");
        return;
    }
    // The order is time, function, string, object, float, int and options, then the labelled
    // source, sender, state path and clip as ID/weight. The sender is reduced to "null" or "set"
    // because a pointer's value would differ from run to run. Changing the order or a label breaks
    // the expected strings of the event object test.
    Note(this, "TakeEvent=" + NumberText(value->m_Time) + "," + TextOf(value->m_FunctionName) + "," +
                   TextOf(value->m_StringParameter) + "," + ObjectText(value->m_ObjectReferenceParameter) + "," +
                   NumberText(value->m_FloatParameter) + "," + std::to_string(value->m_IntParameter) + "," +
                   std::to_string(value->m_MessageOptions) + ",source " + std::to_string(value->m_Source) +
                   ",sender " + (value->m_StateSender == nullptr ? "null" : "set") + ",state " +
                   std::to_string(value->m_AnimatorStateInfo.m_FullPath) + ",clip " +
                   std::to_string(value->m_AnimatorClipInfo.m_ClipInstanceID) + "/" +
                   NumberText(value->m_AnimatorClipInfo.m_Weight));
}
void EventScript::TakeGameObject(QuarnEngine::GameObject* value)
{
    Note(this, "TakeGameObject=" + ObjectText(value));
}
void EventScript::TakeTwo(int32_t a, int32_t b)
{
    Note(this, "TakeTwo=" + std::to_string(a) + "," + std::to_string(b));
}
void EventScript::TakeDouble(double value)
{
    Note(this, "TakeDouble=" + std::to_string(value));
}
System::Collections::IEnumerator* EventScript::Walk()
{
    // No step of the iterator runs here, so "Walk" stands in the journal before the first "Walk
    // step 0".
    Note(this, "Walk");
    WalkIterator* iterator = mr::New<WalkIterator>();
    return reinterpret_cast<System::Collections::IEnumerator*>(iterator);
}
void EventScript::Raise()
{
    // Journalled before raising, since the raise does not return: the entry proves that the
    // handler was entered.
    Note(this, "Raise");
    mr::RaiseNamed("System", "InvalidOperationException", "the handler failed");
}
void EventScript::Vanish()
{
    Note(this, "Vanish");
    // Asks for the component's own destruction from inside its handler, the case the dispatcher
    // has to refuse. The leading :: picks the native Object, not the managed QuarnEngine::Object.
    DestroyObjectWithChecks(static_cast<::Object*>(ManagedObjectGetNative(this)));
}
void OtherEventScript::TakeInt(int32_t value)
{
    // The "Other." prefix tells the two scripts apart, because both sit on the same game object
    // and so share the owner name.
    Note(this, "Other.TakeInt=" + std::to_string(value));
}

Bool WalkIterator::Step(mr::Iterator* self)
{
    WalkIterator* iterator = static_cast<WalkIterator*>(self);
    // The count before the increment selects the step: calls 0 and 1 journal "Walk step 0" and
    // "Walk step 1", yield null and return true; call 2 journals "Walk done" and returns false,
    // which ends the iteration.
    const int32_t index = iterator->taken++;
    if (index < 2)
    {
        Journal().push_back("Walk step " + std::to_string(index));
        iterator->current = nullptr;
        return Bool::From(true);
    }
    Journal().push_back("Walk done");
    iterator->state = -1;
    return Bool::From(false);
}

void RegisterTestAssembly()
{
    // Each type added here has its QUARN_DEFINE_MANAGED_TYPE block below, which supplies the
    // managed name, base and members. A new test type needs both.
    mr::RegisterAssembly(kTestAssemblyName, [](mr::AssemblyBuilder& assembly) {
        assembly.Add<Mood>();
        assembly.Add<WalkIterator>();
        assembly.Add<EventScript>();
        assembly.Add<OtherEventScript>();
        assembly.Add<FieldScript>();
        assembly.Add<DerivedFieldScript>();
        assembly.Add<OtherFieldScript>();
    });
}
}  // namespace bindtest

QUARN_DEFINE_MANAGED_TYPE(bindtest::Mood)
{
    builder.Name("BindTests", "Mood").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
}
QUARN_DEFINE_MANAGED_TYPE(bindtest::WalkIterator)
{
    builder.Name("BindTests", "<Walk>c__Iterator0").Base<mr::Iterator>().VTable(&bindtest::kWalkIteratorTable);
    builder.Field("taken", &bindtest::WalkIterator::taken);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}
QUARN_DEFINE_MANAGED_TYPE(bindtest::EventScript)
{
    typedef bindtest::EventScript S;
    builder.Name("BindTests", "EventScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // An event finds a handler by the name given here, so a C++ method that is not listed cannot
    // be called. TakeTwo and TakeDouble are listed although events cannot call them: they must be
    // found first to be refused, unlike the unknown "NoSuchMethod".
    builder.Method("Plain", &S::Plain).Method("TakeInt", &S::TakeInt).Method("TakeFloat", &S::TakeFloat);
    builder.Method("TakeMood", &S::TakeMood).Method("TakeText", &S::TakeText).Method("TakeEvent", &S::TakeEvent);
    builder.Method("TakeGameObject", &S::TakeGameObject).Method("TakeTwo", &S::TakeTwo);
    builder.Method("TakeDouble", &S::TakeDouble).Method("Walk", &S::Walk).Method("Raise", &S::Raise);
    builder.Method("Vanish", &S::Vanish);
}
QUARN_DEFINE_MANAGED_TYPE(bindtest::OtherEventScript)
{
    builder.Name("BindTests", "OtherEventScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("TakeInt", &bindtest::OtherEventScript::TakeInt);
}
QUARN_DEFINE_MANAGED_TYPE(bindtest::FieldScript)
{
    typedef bindtest::FieldScript S;
    builder.Name("BindTests", "FieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("speed", &S::speed, kFieldAttrPublic).Field("visible", &S::visible, kFieldAttrPublic);
    builder.Field("target", &S::target, kFieldAttrPublic).Field("count", &S::count, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(bindtest::DerivedFieldScript)
{
    // Declares no field of its own; what it has comes from FieldScript through the base.
    builder.Name("BindTests", "DerivedFieldScript").Base<bindtest::FieldScript>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(bindtest::OtherFieldScript)
{
    builder.Name("BindTests", "OtherFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("weight", &bindtest::OtherFieldScript::weight, kFieldAttrPublic);
}

using namespace bindtest;

namespace
{
// Has to match the dispatcher's message word for word, with the method as the first %s and the
// class as the second.
const char kRefusal[] =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter "
    "can only be: string, float, int, enum, Object and AnimationEvent.";

std::string RefusalText(const char* method, const char* className)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), kRefusal, method, className);
    return buffer;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, so it gives false without a length check.
    // Only the beginning is compared, which allows the logged text to go on after the message.
    return text.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

// Sets up an "Animated" game object with an EventScript followed by an OtherEventScript. The order
// matters: the TakeInt case expects the journal entries in component order.
class AnimationBindings_EventDispatch : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        // A failed ASSERT in the base's SetUp leaves only that function. Without this test the
        // set-up would go on with an engine that is not ready.
        if (HasFatalFailure())
            return;
        m_Animated = &MakeNode("Animated")->GetGameObject();
        m_Script = AddScript(*m_Animated, mr::ClassOf<EventScript>());
        m_Other = AddScript(*m_Animated, mr::ClassOf<OtherEventScript>());
        ASSERT_NE(nullptr, m_Script);
        ASSERT_NE(nullptr, m_Other);
        // The animator stands for any component of the game object.
        m_Animator = m_Animated->GetTransform();
    }

    bool Dispatch(AnimationEvent& event, AnimatorClipInfo* clip = nullptr, AnimatorStateInfo* state = nullptr)
    {
        // The legacy state is null in every call made through this helper, which is why the
        // expected event texts say "sender null".
        return DispatchAnimationEvent(event, m_Animator, nullptr, state, clip);
    }

    static AnimationEvent EventNamed(const char* name)
    {
        // Each field gets a value of its own, so the journal reveals which one a handler was
        // given: 7 can only be the int parameter, 3 the options, 2.5 the float and 0.5 the time.
        AnimationEvent event;
        event.time = 0.5f;
        event.functionName = name;
        event.data = "hello";
        event.floatParameter = 2.5f;
        event.intParameter = 7;
        event.messageOptions = 3;
        return event;
    }

    GameObject* m_Animated = nullptr;
    MonoBehaviour* m_Script = nullptr;
    MonoBehaviour* m_Other = nullptr;
    Object* m_Animator = nullptr;
};

TEST_F(AnimationBindings_EventDispatch, EachParameterFormReceivesItsPartOfTheEvent)
{
    GameObject* prop = &MakeNode("Prop")->GetGameObject();
    Texture2D* texture = Make<Texture2D>();
    texture->SetName("Picture");
    // Disabled components are called too.
    m_Script->SetEnabled(false);
    struct Case
    {
        const char* function;
        Object* reference;
        const char* data;
        std::vector<std::string> journal;
        // Null means that the log must stay empty; otherwise it names the method in the one
        // expected refusal.
        const char* refusedMethod;
    };
    // TakeInt is declared by both scripts and gives two entries. A GameObject parameter takes null
    // for an empty reference and Prop for a matching one, but the texture is refused. TakeTwo and
    // TakeDouble are refused for their signatures, while a name that no script declares passes
    // silently.
    const Case cases[] = {
        {"Plain", nullptr, "hello", {"Animated.Plain"}, nullptr},
        {"TakeInt", nullptr, "hello", {"Animated.TakeInt=7", "Animated.Other.TakeInt=7"}, nullptr},
        {"TakeFloat", nullptr, "hello", {"Animated.TakeFloat=2.5"}, nullptr},
        {"TakeMood", nullptr, "hello", {"Animated.TakeMood=7"}, nullptr},
        {"TakeText", nullptr, "hello", {"Animated.TakeText=hello"}, nullptr},
        {"TakeText", nullptr, "", {"Animated.TakeText="}, nullptr},
        {"TakeGameObject", nullptr, "hello", {"Animated.TakeGameObject=null"}, nullptr},
        {"TakeGameObject", prop, "hello", {"Animated.TakeGameObject=Prop"}, nullptr},
        {"TakeGameObject", texture, "hello", {}, "TakeGameObject"},
        {"TakeTwo", nullptr, "hello", {}, "TakeTwo"},
        {"TakeDouble", nullptr, "hello", {}, "TakeDouble"},
        {"NoSuchMethod", nullptr, "hello", {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.function) + " " + (c.reference != nullptr ? c.reference->GetName() : ""));
        AnimationEvent event = EventNamed(c.function);
        event.data = c.data;
        event.objectReferenceParameter = PPtr<Object>(c.reference);
        Journal().clear();
        // Created anew per case, so the entries counted below belong to this dispatch alone.
        ScriptLogRecorder log;
        // True also for the refused and the unknown method: the result tells whether the game
        // object was active, not whether something was called.
        EXPECT_TRUE(Dispatch(event));
        EXPECT_EQ(c.journal, Journal());
        if (c.refusedMethod != nullptr)
        {
            // Fatal on purpose, because the checks that follow read entries[0].
            ASSERT_EQ(1u, log.entries.size()) << "once per component that has the method";
            EXPECT_TRUE(StartsWith(log.entries[0].text, RefusalText(c.refusedMethod, "EventScript")))
                << log.entries[0].text;
            EXPECT_NE(0, log.entries[0].mode & kLogModeError);
            EXPECT_EQ(m_Script->GetInstanceID(), log.entries[0].instanceID);
        }
        else
        {
            // The streamed text is evaluated only when the check fails, which means that an entry
            // exists; an empty list is not indexed.
            EXPECT_TRUE(log.entries.empty()) << log.entries[0].text;
        }
        EXPECT_EQ(nullptr, event.sourceClipInfo) << "cleared after the calls";
    }
}

TEST_F(AnimationBindings_EventDispatch, AnEventObjectCarriesTheEventAndTheAnimatorsRecords)
{
    GameObject* prop = &MakeNode("Prop")->GetGameObject();
    // A texture serves as the clip, since the record holds just an instance ID and a weight and
    // the test needs an ID that leads to a living object.
    Texture2D* clip = Make<Texture2D>();
    AnimationEvent event = EventNamed("TakeEvent");
    event.objectReferenceParameter = PPtr<Object>(prop);
    AnimatorStateInfo state{};
    state.m_FullPath = 1234;
    AnimatorClipInfo liveClip{clip->GetInstanceID(), 0.25f};
    // No object is expected under this ID. The handler then receives clip ID 0 but still the
    // weight 0.5 and source 2, while a null record gives source 0 and "0/0".
    AnimatorClipInfo goneClip{987654, 0.5f};
    struct Case
    {
        AnimatorClipInfo* clip;
        AnimatorStateInfo* state;
        std::string expected;
    };
    const Case cases[] = {
        {&liveClip, &state,
         "Animated.TakeEvent=0.5,TakeEvent,hello,Prop,2.5,7,3,source 2,sender null,state 1234,clip " +
             std::to_string(clip->GetInstanceID()) + "/0.25"},
        {&goneClip, nullptr, "Animated.TakeEvent=0.5,TakeEvent,hello,Prop,2.5,7,3,source 2,sender null,state 0,clip 0/0.5"},
        {nullptr, nullptr, "Animated.TakeEvent=0.5,TakeEvent,hello,Prop,2.5,7,3,source 0,sender null,state 0,clip 0/0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Journal().clear();
        EXPECT_TRUE(Dispatch(event, c.clip, c.state));
        EXPECT_EQ(std::vector<std::string>{c.expected}, Journal());
    }
}

TEST_F(AnimationBindings_EventDispatch, AnInactiveGameObjectGetsNothing)
{
    AnimationEvent event = EventNamed("TakeInt");
    m_Animated->SetActive(false);
    EXPECT_FALSE(Dispatch(event));
    EXPECT_TRUE(Journal().empty());
    // Without an animator there is no game object to ask, which counts as inactive.
    EXPECT_FALSE(DispatchAnimationEvent(event, nullptr, nullptr, nullptr, nullptr));
    m_Animated->SetActive(true);
    EXPECT_TRUE(Dispatch(event));
    // One entry from each of the two scripts; the refused dispatches before left the journal
    // empty.
    EXPECT_EQ(2u, Journal().size());
}

TEST_F(AnimationBindings_EventDispatch, AReturnedEnumeratorRunsAsACoroutineInLaterFrames)
{
    AnimationEvent event = EventNamed("Walk");
    EXPECT_TRUE(Dispatch(event));
    // The first step already runs inside the dispatch, before a frame has passed.
    EXPECT_EQ((std::vector<std::string>{"Animated.Walk", "Walk step 0"}), Journal());
    // Two frames would be enough to reach "Walk done"; the others show that a finished iterator is
    // not stepped again.
    for (int frame = 0; frame < 4; ++frame)
        RunFrame();
    EXPECT_EQ((std::vector<std::string>{"Animated.Walk", "Walk step 0", "Walk step 1", "Walk done"}), Journal());
}

TEST_F(AnimationBindings_EventDispatch, ARaisingHandlerIsLoggedAndTheNextComponentStillRuns)
{
    // The second script handles the same name after the raising one.
    AddScript(*m_Animated, mr::ClassOf<EventScript>());
    AnimationEvent event = EventNamed("Raise");
    ScriptLogRecorder log;
    EXPECT_TRUE(Dispatch(event));
    // The entries come from m_Script and the script added above; OtherEventScript has no Raise and
    // adds nothing.
    EXPECT_EQ((std::vector<std::string>{"Animated.Raise", "Animated.Raise"}), Journal());
    ASSERT_EQ(2u, log.entries.size());
    EXPECT_NE(std::string::npos, log.entries[0].text.find("the handler failed")) << log.entries[0].text;
    EXPECT_EQ(m_Script->GetInstanceID(), log.entries[0].instanceID);
}

TEST_F(AnimationBindings_EventDispatch, ImmediateDestructionIsRefusedDuringTheCall)
{
    AnimationEvent event = EventNamed("Vanish");
    ScriptLogRecorder log;
    EXPECT_TRUE(Dispatch(event));
    EXPECT_EQ(std::vector<std::string>{"Animated.Vanish"}, Journal());
    EXPECT_EQ(m_Script, Object::IDToPointer(m_Script->GetInstanceID())) << "still alive";
    EXPECT_FALSE(IsImmediateDestroyBlocked()) << "the previous value is back";
    bool refused = false;
    // The whole log is searched, so the test depends neither on the refusal's position nor on
    // other entries around it.
    for (const ScriptLogRecorder::Entry& entry : log.entries)
        refused |= entry.text.find("Destroying components immediately is not permitted") != std::string::npos;
    EXPECT_TRUE(refused);
}
