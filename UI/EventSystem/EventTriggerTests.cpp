// The event trigger delivered to by the event execution: entries run by kind
// number in list order, a callback that removes entries, the stored listener
// of configured data calling a script's method, and the old accessor.
#include "UI/Testing/UIHarness.h"

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/EventSystem/EventTrigger.h"

namespace uitest
{
// A script whose method a stored listener names.
struct TriggerListener : QuarnEngine::MonoBehaviour
{
    // Printed in the logged line, which shows that the call reached this instance.
    int32_t label;

    // The stored listener finds this method by name and by its single record argument, so both
    // must stay as they are.
    void OnTriggered(QuarnEngine::UI::EventRecordBase* record);
};
}  // namespace uitest

QUARN_DECLARE_MANAGED_TYPE(uitest::TriggerListener);

namespace
{
using namespace uitest;
using QuarnEngine::UI::EventExecution;
using QuarnEngine::UI::EventTrigger;
using QuarnEngine::UI::PointerEventRecord;
using QuarnEngine::UI::TriggerEntry;
using QuarnEngine::UI::UIEventKind;
using namespace QuarnEngine::Events;
typedef std::vector<std::string> Lines;
typedef EventActionOf<ManagedObject*> RecordAction;

// The log shared by all callbacks here. It is created at first use and emptied by SetUp, so each
// test starts with no lines.
Lines& Calls()
{
    static Lines calls;
    return calls;
}

// The target of an entry's delegate; its tag tells which entry ran.
struct EntryTag : ManagedObject
{
    int32_t tag;
};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(EntryTag);

namespace
{
// Lets CalledAndRemovesAll reach the trigger, since a callback receives just its tag object and
// the record.
EventTrigger* s_Trigger = nullptr;

void Called(EntryTag* target, ManagedObject* record)
{
    // Tag 1 with a record gives "entry 1 record"; with a null record it gives "entry 1 none".
    Calls().push_back("entry " + std::to_string(target->tag) + (record != nullptr ? " record" : " none"));
}
// Removes every entry of its trigger.
void CalledAndRemovesAll(EntryTag* target, ManagedObject* record)
{
    // Logged before the list is cleared, so the line proves that this entry ran.
    Called(target, record);
    s_Trigger->get_triggers()->Clear();
}

void AddTriggerTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TriggerListener>();
    assembly.Add<EntryTag>();
}
// The comma expression registers the classes during static initialization, before a test starts
// the player, and then yields true.
const bool s_TriggerTestClassesAdded = (AddUITestClasses(&AddTriggerTestClasses), true);

class UI_EventTrigger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_TriggerTestClassesAdded);
        // When an assertion fails here the world is not made and the test body is skipped, but
        // TearDown still runs. Resetting the empty pointer there does nothing.
        ASSERT_EQ(StartUIPlayer(), "");
        m_World = std::make_unique<UIWorld>();
        Calls().clear();
    }
    void TearDown() override
    {
        // Dropped before the world goes, so that it does not outlast the trigger it points to.
        s_Trigger = nullptr;
        m_World.reset();
    }

    // Builds an entry with one run-time listener and appends it to the trigger, so the order of
    // the calls is the list order. The tag object is the delegate's target and comes back as the
    // first argument of the callback.
    static TriggerEntry* Entry(EventTrigger* trigger, UIEventKind kind, int32_t tag,
                               void (*call)(EntryTag*, ManagedObject*) = &Called)
    {
        // Made through its constructor, because AddListener below needs the callback list to
        // exist.
        TriggerEntry* entry = static_cast<TriggerEntry*>(mr::ObjectNewConstructed(mr::ClassOf<TriggerEntry>()));
        entry->kind = static_cast<int32_t>(kind);
        EntryTag* target = mr::New<EntryTag>();
        target->tag = tag;
        entry->listeners->AddListener(mr::DelegateFromFunction<RecordAction>(target, call));
        trigger->get_triggers()->Add(entry);
        return entry;
    }

    std::unique_ptr<UIWorld> m_World;
};

TEST_F(UI_EventTrigger, EveryEntryOfTheKindRunsInListOrder)
{
    QuarnEngine::GameObject* holder = m_World->MakeObject("holder");
    EventTrigger* trigger = holder->AddComponent<EventTrigger>();
    TriggerEntry* fresh = static_cast<TriggerEntry*>(mr::ObjectNewConstructed(mr::ClassOf<TriggerEntry>()));
    EXPECT_EQ(fresh->kind, static_cast<int32_t>(UIEventKind::PointerClick)) << "a new entry is a click's";
    ASSERT_NE(fresh->listeners, nullptr);

    Entry(trigger, UIEventKind::PointerDown, 1);
    Entry(trigger, UIEventKind::Scroll, 2);
    Entry(trigger, UIEventKind::PointerDown, 3);
    // A null fourth entry: the walk meets it after entry 3 and must pass over it.
    trigger->get_triggers()->Add(nullptr);
    EXPECT_TRUE(EventExecution::Execute(holder, PointerEventRecord::New(nullptr), UIEventKind::PointerDown).IsTrue());
    // Entry 2 is for Scroll and stays silent, so the tags seen are 1 and 3.
    EXPECT_EQ(Calls(), (Lines{"entry 1 record", "entry 3 record"}));
    Calls().clear();
    // The result tells that the object receives this kind of event, not that a callback ran.
    EXPECT_TRUE(EventExecution::Execute(holder, QuarnEngine::UI::AxisEventRecord::New(nullptr), UIEventKind::Move).IsTrue());
    EXPECT_TRUE(Calls().empty()) << "the trigger receives the move; no entry has its number";
    EXPECT_EQ(trigger->get_delegates(), trigger->get_triggers());
}

TEST_F(UI_EventTrigger, ACallbackThatRemovesEntriesEndsTheWalkAtTheListsEnd)
{
    QuarnEngine::GameObject* holder = m_World->MakeObject("holder");
    EventTrigger* trigger = holder->AddComponent<EventTrigger>();
    s_Trigger = trigger;
    Entry(trigger, UIEventKind::Drop, 1, &CalledAndRemovesAll);
    Entry(trigger, UIEventKind::Drop, 2);
    Entry(trigger, UIEventKind::Drop, 3);
    EventExecution::Execute(holder, PointerEventRecord::New(nullptr), UIEventKind::Drop);
    // Entry 1 runs at index 0 and empties the list. The index becomes 1, the count now reads 0,
    // and the walk ends before entries 2 and 3.
    EXPECT_EQ(Calls(), (Lines{"entry 1 record"}));
    EXPECT_TRUE(LoggedExceptions().empty()) << (LoggedExceptions().empty() ? "" : LoggedExceptions()[0]);
}

TEST_F(UI_EventTrigger, AStoredListenerCallsTheScriptsMethodWithTheRecord)
{
    QuarnEngine::GameObject* holder = m_World->MakeObject("holder");
    EventTrigger* trigger = holder->AddComponent<EventTrigger>();
    TriggerListener* script = m_World->MakeObject("listener")->AddComponent<TriggerListener>();
    script->label = 7;
    // The entry as a scene's data gives it: a kind number and a stored
    // listener naming the script's method, read in.
    TriggerEntry* entry = static_cast<TriggerEntry*>(mr::ObjectNewConstructed(mr::ClassOf<TriggerEntry>()));
    entry->kind = static_cast<int32_t>(UIEventKind::Submit);
    StoredListener* stored = mr::New<StoredListener>();
    stored->Construct();
    stored->m_Target = script;
    stored->m_MethodName = mr::StringFromUtf8("OnTriggered");
    // This mode passes the event's own argument on, so it goes through the trigger's method lookup
    // and its call over the record's class.
    stored->m_Mode = StoredListenerMode::EventDefined;
    entry->listeners->m_StoredListeners->m_Calls->Add(stored);
    // The listener was put straight into the stored list, so the hook that follows a read is
    // called by hand, after the list is filled.
    entry->listeners->OnAfterDeserialize();
    trigger->get_triggers()->Add(entry);

    QuarnEngine::UI::EventRecordBase* record = QuarnEngine::UI::EventRecordBase::New(nullptr);
    EXPECT_TRUE(EventExecution::Execute(holder, record, UIEventKind::Submit).IsTrue());
    // The 7 is the script's label, so the method ran on the stored target and was given the
    // record.
    EXPECT_EQ(Calls(), (Lines{"listener 7 record"}));
    EXPECT_TRUE(LoggedExceptions().empty()) << (LoggedExceptions().empty() ? "" : LoggedExceptions()[0]);
}
}  // namespace

// Defined down here because it writes to Calls, which is declared in the unnamed namespace above.
void uitest::TriggerListener::OnTriggered(QuarnEngine::UI::EventRecordBase* record)
{
    Calls().push_back("listener " + std::to_string(label) + (record != nullptr ? " record" : " none"));
}

QUARN_DEFINE_MANAGED_TYPE(uitest::TriggerListener)
{
    builder.Name("ManagedUITests", "TriggerListener").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("label", &uitest::TriggerListener::label);
    // The name must equal the stored listener's m_MethodName in the test, or the lookup cannot
    // find the method.
    builder.Method("OnTriggered", &uitest::TriggerListener::OnTriggered);
}

QUARN_DEFINE_MANAGED_TYPE(EntryTag)
{
    builder.Name("ManagedUITests", "EntryTag").Attributes(kTypeAttrPublic);
    builder.Field("tag", &EntryTag::tag);
}
