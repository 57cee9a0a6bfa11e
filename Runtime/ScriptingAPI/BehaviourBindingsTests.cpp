// QuarnEngine.Behaviour, MonoBehaviour and ScriptableObject from a script's
// side, through the wrappers: the enabled state, delayed calls across
// frames of the delayed-call manager, the layout flag, printing, and
// creating script objects.
#include "Runtime/ScriptingAPI/BehaviourBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace qe = QuarnEngine;
using apitest::Journal;
using apitest::RaisedBy;

namespace
{
// Fixture for scripts driven through their wrappers. Receivers write their calls to the shared
// Journal as "object.method", for example "Hero.Tick", and time moves only when a test calls
// Frame, so the tests can state exactly which pass runs a delayed call.
class ScriptingAPI_Behaviour : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        // The base goes first, and the journal is then emptied because the tests compare its whole
        // contents and entries left by an earlier test would fail them.
        apitest::ScriptingAPITest::SetUp();
        Journal().clear();
    }

    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

    // A receiver script on an active game object named "Hero".
    qe::MonoBehaviour* MakeReceiver(const char* name = "Hero", bool active = true)
    {
        GameObject* gameObject = MakeGameObject(name, nullptr, active);
        std::string error;
        Component* added = AddComponent(*gameObject, CLASS_MonoBehaviour, mr::ClassOf<apitest::ReceiverScript>(), &error);
        EXPECT_NE(nullptr, added) << error;
        m_Native = static_cast<MonoBehaviour*>(added);
        return static_cast<qe::MonoBehaviour*>(WrapperOf(added));
    }

    // One frame of the delayed-call manager after the clock moved on.
    void Frame(double seconds)
    {
        // The clock moves before the pass, so a call that falls due within the step runs in this
        // same frame. Frame(0.0) runs a pass without moving time.
        m_Time.time += seconds;
        RunDelayedCalls();
    }

    // The native side of the receiver made last. Each MakeReceiver call overwrites it, so a test
    // with two receivers must save what it needs from the first.
    MonoBehaviour* m_Native = nullptr;
};
}  // namespace

TEST_F(ScriptingAPI_Behaviour, EnabledAndActiveAndEnabled)
{
    qe::MonoBehaviour* script = MakeReceiver();
    // Kept in a local because making the second receiver below replaces m_Native.
    MonoBehaviour* native = m_Native;
    EXPECT_TRUE(script->get_enabled().IsTrue());
    EXPECT_TRUE(script->get_isActiveAndEnabled().IsTrue());
    script->set_enabled(Bool::From(false));
    EXPECT_FALSE(native->GetEnabled());
    EXPECT_FALSE(script->get_isActiveAndEnabled().IsTrue());
    // A managed bool is a byte, and any non-zero value counts as true. The 7 is normalised on the
    // way in, so the read-back gives exactly 1.
    script->set_enabled(Bool{7});
    EXPECT_TRUE(script->get_enabled().IsTrue());
    EXPECT_EQ(1, script->get_enabled().value);

    // On an inactive game object the two properties part: the behaviour's own flag stays true
    // while the combined one is false.
    qe::MonoBehaviour* sleeping = MakeReceiver("Sleeper", false);
    EXPECT_TRUE(sleeping->get_enabled().IsTrue());
    EXPECT_FALSE(sleeping->get_isActiveAndEnabled().IsTrue());

    EXPECT_TRUE(script->get_useGUILayout().IsTrue());
    script->set_useGUILayout(Bool::From(false));
    EXPECT_FALSE(native->GetUseGUILayout());
    EXPECT_FALSE(script->get_useGUILayout().IsTrue());

    // Only the native object goes. The managed wrapper can still be called, and must raise instead
    // of reaching freed memory.
    DestroyObjectWithChecks(native);
    ManagedObject* raised = RaisedBy([&] { script->get_enabled(); });
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
    EXPECT_EQ("", apitest::MessageOf(raised));
}

TEST_F(ScriptingAPI_Behaviour, InvokeRunsInALaterPassOfDelayedCallsNeverAtOnce)
{
    qe::MonoBehaviour* script = MakeReceiver();
    // Even with no delay the call is only queued: the journal stays empty and the invoke counts as
    // pending until a pass runs, for which a frame of zero seconds is enough.
    script->Invoke(Text("Tick"), 0.0f);
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(script->IsInvoking(Text("Tick")).IsTrue());
    Frame(0.0);
    EXPECT_EQ(std::vector<std::string>{"Hero.Tick"}, Journal());
    // A single invoke is gone once it ran.
    EXPECT_FALSE(script->IsInvoking(Text("Tick")).IsTrue());
    EXPECT_FALSE(script->IsInvokingAny().IsTrue());
    // A further frame shows that the single invoke was not scheduled again.
    Frame(1.0);
    EXPECT_EQ(1u, Journal().size());

    Journal().clear();
    // Due after 1.5 s: the first frame reaches 1.0 s and runs nothing, the second reaches 2.0 s
    // and runs it.
    script->Invoke(Text("Tock"), 1.5f);
    Frame(1.0);
    EXPECT_TRUE(Journal().empty());
    Frame(1.0);
    EXPECT_EQ(std::vector<std::string>{"Hero.Tock"}, Journal());

    // A method the script lacks does nothing when due.
    Journal().clear();
    // Captured before the invoke is made, so a message from either the scheduling or the failed
    // lookup would be seen.
    LogCapture log;
    script->Invoke(Text("Nothing"), 0.0f);
    Frame(0.1);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(0u, log.Size());
}

TEST_F(ScriptingAPI_Behaviour, InvokeRepeatingTakesAZeroRateAsOnceAndRefusesTinyOnes)
{
    qe::MonoBehaviour* script = MakeReceiver();
    // Due at 1 s with a rate of 0. The four frames reach 4 s, yet the journal holds one entry.
    script->InvokeRepeating(Text("Tick"), 1.0f, 0.0f);
    for (int frame = 0; frame < 4; ++frame)
        Frame(1.0);
    EXPECT_EQ(std::vector<std::string>{"Hero.Tick"}, Journal());

    Journal().clear();
    // First due at 0.5 s and then every second, so each of the frames at 1, 2 and 3 s finds one
    // call due, which gives three entries. The invoke stays pending until it is cancelled.
    script->InvokeRepeating(Text("Tock"), 0.5f, 1.0f);
    for (int frame = 0; frame < 3; ++frame)
        Frame(1.0);
    EXPECT_EQ(std::vector<std::string>(3, "Hero.Tock"), Journal());
    EXPECT_TRUE(script->IsInvoking(Text("Tock")).IsTrue());
    // Cancelled here also because the loop below expects no pending invoke at all after each
    // refusal.
    script->CancelInvoke(Text("Tock"));
    EXPECT_FALSE(script->IsInvokingAny().IsTrue());

    // The limit itself is refused along with smaller and negative rates; the 0.0000101 after the
    // loop lies just above it and is accepted.
    for (float rate : {-1.0f, 0.00001f, 0.000005f})
    {
        SCOPED_TRACE(rate);
        ManagedObject* raised = RaisedBy([&] { script->InvokeRepeating(Text("Tick"), 0.0f, rate); });
        EXPECT_EQ("QuarnException", apitest::ClassNameOf(raised));
        EXPECT_EQ("Invoke repeat rate has to be larger than 0.00001F)", apitest::MessageOf(raised));
        EXPECT_FALSE(script->IsInvokingAny().IsTrue());
    }
    script->InvokeRepeating(Text("Tick"), 0.0f, 0.0000101f);
    EXPECT_TRUE(script->IsInvoking(Text("Tick")).IsTrue());
}

TEST_F(ScriptingAPI_Behaviour, CancellingIsByExactNameAndKeepsOtherDelayedCalls)
{
    qe::MonoBehaviour* script = MakeReceiver();
    // The ID is taken while the object lives. After its destruction the pointer could not be used,
    // but the ID can still be looked up.
    const InstanceID scriptID = m_Native->GetInstanceID();
    qe::MonoBehaviour* other = MakeReceiver("Other");
    script->Invoke(Text("Tick"), 1.0f);
    script->Invoke(Text("Tock"), 1.0f);
    other->Invoke(Text("Tick"), 1.0f);

    // Neither a different case nor a trailing space matches, so the pending "Tick" survives both
    // calls.
    script->CancelInvoke(Text("tick"));
    script->CancelInvoke(Text("Tick "));
    EXPECT_TRUE(script->IsInvoking(Text("Tick")).IsTrue());
    script->CancelInvoke(Text("Tick"));
    EXPECT_FALSE(script->IsInvoking(Text("Tick")).IsTrue());
    EXPECT_TRUE(script->IsInvoking(Text("Tock")).IsTrue());
    // The other receiver has an invoke of the same name, which must survive because cancelling is
    // limited to one behaviour.
    EXPECT_TRUE(other->IsInvoking(Text("Tick")).IsTrue());

    // Cancelling all of them keeps the object's other delayed calls: here
    // its own destruction.
    qe::Object::Destroy(script, 2.0f);
    script->Invoke(Text("Tick"), 1.0f);
    script->CancelAllInvokes();
    EXPECT_FALSE(script->IsInvokingAny().IsTrue());
    EXPECT_TRUE(other->IsInvokingAny().IsTrue());
    // One step past both remaining due times: the other receiver's Tick at 1 s and the delayed
    // destruction at 2 s. Hero's own Tick and Tock were cancelled, so neither may show in the
    // journal.
    Frame(3.0);
    EXPECT_EQ(std::vector<std::string>{"Other.Tick"}, Journal());
    // The leading :: picks the native Object, not the managed wrapper class of that name in qe.
    EXPECT_EQ(nullptr, ::Object::IDToPointer(scriptID));
}

TEST_F(ScriptingAPI_Behaviour, PrintLogsTheMessageAtLogLevel)
{
    LogCapture log;
    // ValueBox takes the address of the value, so the number needs a variable of its own.
    const int32_t five = 5;
    qe::MonoBehaviour::Print(Text("hello"));
    qe::MonoBehaviour::Print(nullptr);
    qe::MonoBehaviour::Print(mr::ValueBox(mr::ClassOf<int32_t>(), &five));
    qe::MonoBehaviour::Print(WrapperOf(MakeGameObject("Hero")));
    EXPECT_EQ((std::vector<std::string>{"hello", "Null", "5", "Hero (QuarnEngine.GameObject)"}), log.Messages());
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(LogType_Log, entry.type);
}

TEST_F(ScriptingAPI_Behaviour, ScriptObjectsMadeWithNewWarnOnceAndWork)
{
    LogCapture log;
    // The constructor runs here with no native object bound, which is the case that warns and then
    // creates one for the existing managed object.
    apitest::NewableSettings* settings = static_cast<apitest::NewableSettings*>(mr::ObjectNewConstructed(mr::ClassOf<apitest::NewableSettings>()));
    ASSERT_EQ(1u, log.Size());
    EXPECT_EQ("ApiTests.NewableSettings must be instantiated using the ScriptableObject.CreateInstance method instead of new "
              "NewableSettings.",
              log.Messages()[0]);
    MonoBehaviour* native = static_cast<MonoBehaviour*>(settings->GetNativePointer());
    ASSERT_NE(nullptr, native);
    // The link must hold in both directions: the wrapper points to the native object, and that
    // object's instance is the very one made with new, not a second one.
    EXPECT_EQ(settings, native->GetInstance());
    EXPECT_EQ(1, settings->awakened);
    settings->set_name(Text("Made"));
    EXPECT_STREQ("Made", native->GetName());

    // Made by the engine: bound before the constructor runs, so no warning.
    qe::ScriptableObject* made = qe::ScriptableObject::CreateInstance(quarnapi::TypeOf<apitest::NewableSettings>());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(mr::ClassOf<apitest::NewableSettings>(), made->klass);
    EXPECT_EQ(1, static_cast<apitest::NewableSettings*>(made)->awakened);
    apitest::NewableSettings* typed = qe::ScriptableObject::CreateInstance<apitest::NewableSettings>();
    ASSERT_NE(nullptr, typed);
    // Still the one warning from the object made with new; neither CreateInstance form added
    // another.
    EXPECT_EQ(1u, log.Size());
    EXPECT_EQ(nullptr, qe::ScriptableObject::CreateInstanceFromType(nullptr));
    // The two settings classes are unrelated, so the checked cast must raise and name both types
    // in full.
    ManagedObject* cast = RaisedBy([&] { quarnapi::CastEngineObject<apitest::TestSettings>(typed); });
    EXPECT_EQ("InvalidCastException", apitest::ClassNameOf(cast));
    EXPECT_EQ("Unable to cast object of type 'ApiTests.NewableSettings' to type 'ApiTests.TestSettings'.", apitest::MessageOf(cast));

    // The casts to qe::Object give the list one element type, which a braced list in a range-based
    // for needs. Destroying goes through the native pointer of each.
    for (qe::Object* object : {static_cast<qe::Object*>(settings), static_cast<qe::Object*>(made), static_cast<qe::Object*>(typed)})
        DestroyObjectWithChecks(static_cast<::Object*>(object->GetNativePointer()));
}

TEST_F(ScriptingAPI_Behaviour, CreateInstanceByNameNeedsAScriptObjectScript)
{
    // ReceiverScript gets a MonoScript as well, so that its refusal below comes from its base
    // class and not from an unknown name.
    for (ManagedClass* klass : {mr::ClassOf<apitest::NewableSettings>(), mr::ClassOf<apitest::ReceiverScript>()})
    {
        MonoScript* script = Make<MonoScript>();
        script->InitFromClass(klass);
        script->AwakeFromLoad(kAwakeFromLoadClone);
    }
    qe::ScriptableObject* made = qe::ScriptableObject::CreateInstance(Text("NewableSettings"));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(mr::ClassOf<apitest::NewableSettings>(), made->klass);
    EXPECT_EQ(1, static_cast<apitest::NewableSettings*>(made)->awakened);
    DestroyObjectWithChecks(static_cast<::Object*>(made->GetNativePointer()));

    // Capturing starts after the successful creation, so the list compared below holds just the
    // two refusals, in call order. Both give null and raise nothing.
    LogCapture log;
    EXPECT_EQ(nullptr, qe::ScriptableObject::CreateInstance(Text("Nowhere")));
    EXPECT_EQ(nullptr, qe::ScriptableObject::CreateInstance(Text("ReceiverScript")));
    EXPECT_EQ((std::vector<std::string>{
                  "Instance of Nowhere couldn't be created because there is no script with that name.",
                  "Instance of ReceiverScript couldn't be created. The the script class needs to derive from ScriptableObject."}),
              log.Messages());
}
