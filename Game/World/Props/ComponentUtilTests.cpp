// The event-trigger callbacks on the gameplay harness, delivered by the UI
// layer's event execution: Get adds one ComponentUtil per object and returns
// it again; its seven handlers raise their callbacks with the object (the
// fifth then its data callback with the event record), every target in the
// order added, a missing callback skipped; its overrides leave the base
// trigger's entries alone, which run for its other kinds and which a plain
// EventTrigger runs by kind; and the UI component's IsActiveAndEnabled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/World/Props/ComponentUtil.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/EventSystem/EventTrigger.h"
#include "UI/EventSystem/UIComponent.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::UI::EventExecution;
using QuarnEngine::UI::EventRecordBase;
using QuarnEngine::UI::EventTrigger;
using QuarnEngine::UI::PointerEventRecord;
using QuarnEngine::UI::TriggerEntry;
using QuarnEngine::UI::UIEventKind;
using QuarnEngine::Vector2;
// The listeners of a trigger entry take a ManagedObject rather than an event record, which is why
// CallbackOnRecord below casts before it records.
typedef QuarnEngine::Events::EventActionOf<ManagedObject*> RecordAction;

namespace
{
// One log shared by the callbacks, held in a function so that it exists at its first use. It
// outlives a single test, so SetUp empties it, and tests that raise several events clear it in
// between.
std::vector<std::string>& CallbackCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The callbacks' targets: each records its name, then what it was given.
struct CallbackTarget : ManagedObject
{
    ManagedString* name;
};

std::string TargetTag(CallbackTarget* target) { return mr::StringToUtf8(target->name); }
// Logs the target's name, then the object's: target h1 called with the object Button leaves "h1
// Button". A null object is logged as "null" instead of being read.
void CallbackOnObject(CallbackTarget* target, QuarnEngine::GameObject* object)
{
    CallbackCalls().push_back(TargetTag(target) + " " + (object != nullptr ? mr::StringToUtf8(object->get_name()) : "null"));
}
// Logs whether a record arrived, not what is in it: target d5 leaves "d5 data" for a record and
// "d5 no data" for null.
void CallbackOnData(CallbackTarget* target, EventRecordBase* data) { CallbackCalls().push_back(TargetTag(target) + (data != nullptr ? " data" : " no data")); }
void CallbackOnRecord(CallbackTarget* target, ManagedObject* data) { CallbackOnData(target, static_cast<EventRecordBase*>(data)); }

// A record of the class the kind takes.
EventRecordBase* RecordFor(UIEventKind kind)
{
    if (kind == UIEventKind::Select)
        return EventRecordBase::New(nullptr);
    // Kinds other than Select get a pointer record. It derives from the base record, so it also
    // suits a handler that asks for no more than the base.
    return PointerEventRecord::New(nullptr);
}

// Makes a new target on each call, so delegates built on the same function can be told apart in
// the log by name.
CallbackTarget* CallbackTargetNamed(const std::string& name)
{
    CallbackTarget* target = mr::New<CallbackTarget>();
    target->name = mr::StringFromUtf8(name.c_str());
    return target;
}

class World_ComponentUtil : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        // The world is made after the player has started, and the log is cleared last so that
        // nothing recorded during set-up counts in the test.
        world = std::make_unique<GameplayWorld>();
        CallbackCalls().clear();
    }
    void TearDown() override { world.reset(); }

    // An entry of the kind on the trigger's own list.
    static void AddEntry(EventTrigger* trigger, UIEventKind kind, const std::string& name)
    {
        // The entry has to come out constructed: its listeners object is used below without being
        // assigned here.
        TriggerEntry* entry = static_cast<TriggerEntry*>(mr::ObjectNewConstructed(mr::ClassOf<TriggerEntry>()));
        entry->kind = static_cast<int32_t>(kind);
        entry->listeners->AddListener(mr::DelegateFromFunction<RecordAction>(CallbackTargetNamed(name), &CallbackOnRecord));
        trigger->get_triggers()->Add(entry);
    }

    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

namespace
{
// A UI component that keeps the base's IsActiveAndEnabled.
struct PlainUiComponent : QuarnEngine::UI::UIComponent
{
};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(CallbackTarget);
QUARN_DECLARE_MANAGED_TYPE(PlainUiComponent);
QUARN_DEFINE_MANAGED_TYPE(CallbackTarget)
{
    builder.Name("GameWorldTests", "CallbackTarget").Attributes(kTypeAttrPublic);
    builder.Field("name", &CallbackTarget::name);
}
QUARN_DEFINE_MANAGED_TYPE(PlainUiComponent)
{
    builder.Name("GameWorldTests", "PlainUiComponent").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
}
namespace
{
// Runs during static initialisation, ahead of the tests: the comma expression registers the two
// test classes and then yields true as the constant's value.
const bool s_CallbackTargetAdded = (gameplaytest::AddGameplayTestClasses([](mr::AssemblyBuilder& assembly) {
                                        assembly.Add<CallbackTarget>();
                                        assembly.Add<PlainUiComponent>();
                                    }),
                                    true);
}

TEST_F(World_ComponentUtil, GetAddsOneAndReturnsItAgain)
{
    ASSERT_TRUE(s_CallbackTargetAdded);
    QuarnEngine::GameObject* button = world->MakeObject("Button", Vector2(0.0f, 0.0f));
    ComponentUtil* util = ComponentUtil::Get(button);
    ASSERT_NE(util, nullptr);
    // The second Get has to find the component the first one added; the count of 1 below shows
    // that no further one was put on the object.
    EXPECT_EQ(ComponentUtil::Get(button), util);
    EXPECT_EQ(button->GetComponents<ComponentUtil>()->length, 1);
    EXPECT_NE(util->get_triggers(), nullptr) << "the trigger's own list is there";
    EXPECT_EQ(util->handler1Callback, nullptr) << "every callback null until set";
    EXPECT_EQ(util->handler5DataCallback, nullptr);
}

TEST_F(World_ComponentUtil, EachHandlerRaisesItsCallbackAndTheFifthItsDataAfterIt)
{
    QuarnEngine::GameObject* button = world->MakeObject("Button", Vector2(0.0f, 0.0f));
    ComponentUtil* util = ComponentUtil::Get(button);
    // Raised with nothing set: nothing happens.
    for (int32_t kind = 0; kind < QuarnEngine::UI::kUIEventKindCount; ++kind)
        EventExecution::Execute(button, RecordFor(static_cast<UIEventKind>(kind)), static_cast<UIEventKind>(kind));
    // The loop also raised the kinds ComponentUtil does not override. The trigger has no entries
    // yet, so those leave the log empty too.
    EXPECT_TRUE(CallbackCalls().empty());

    GameObjectCallback* ComponentUtil::*const callbacks[] = {&ComponentUtil::handler1Callback, &ComponentUtil::handler2Callback,
                                                             &ComponentUtil::handler3Callback, &ComponentUtil::handler4Callback,
                                                             &ComponentUtil::handler5Callback, &ComponentUtil::handler6Callback,
                                                             &ComponentUtil::handler7Callback};
    // Index 0 is handler1Callback, so the names count from i + 1: i = 4 sets handler5Callback with
    // the targets h5 and h5'.
    for (int i = 0; i < 7; ++i)
    {
        const std::string name = "h" + std::to_string(i + 1);
        util->*callbacks[i] = mr::DelegateFromFunction<GameObjectCallback>(CallbackTargetNamed(name), &CallbackOnObject);
        // Combine's result has to be stored back in the field. The first target stays in front, so
        // h1 is expected in the log before h1'.
        util->*callbacks[i] = mr::Combine(util->*callbacks[i], mr::DelegateFromFunction<GameObjectCallback>(CallbackTargetNamed(name + "'"), &CallbackOnObject));
    }
    util->handler5DataCallback = mr::DelegateFromFunction<EventDataCallback>(CallbackTargetNamed("d5"), &CallbackOnData);
    // The base trigger's own entries are not run by the overrides; they run
    // for the trigger's other kinds.
    AddEntry(util, UIEventKind::PointerDown, "entry");
    // The cases below check both sides: PointerDown expects h2 and h2' with no "entry" line, and
    // Scroll expects "scroll entry data".
    AddEntry(util, UIEventKind::Scroll, "scroll entry");

    struct Case
    {
        UIEventKind kind;
        std::vector<std::string> calls;
    };
    // The log expected for each kind, in exact order. Submit has neither an override nor an entry,
    // so its list is empty although the trigger still receives the event.
    const Case cases[] = {
        {UIEventKind::PointerClick, {"h1 Button", "h1' Button"}},
        {UIEventKind::PointerDown, {"h2 Button", "h2' Button"}},  // the press
        {UIEventKind::PointerEnter, {"h3 Button", "h3' Button"}},
        {UIEventKind::PointerExit, {"h4 Button", "h4' Button"}},
        {UIEventKind::PointerUp, {"h5 Button", "h5' Button", "d5 data"}},  // the release
        {UIEventKind::Drag, {"h6 Button", "h6' Button"}},
        {UIEventKind::Select, {"h7 Button", "h7' Button"}},
        {UIEventKind::Scroll, {"scroll entry data"}},
        {UIEventKind::Submit, {}},
    };
    for (const Case& c : cases)
    {
        CallbackCalls().clear();
        // The result tells that a receiver was found, not that a callback ran, so it is true for
        // Submit as well.
        EXPECT_TRUE(EventExecution::Execute(button, RecordFor(c.kind), c.kind).IsTrue()) << "the trigger receives every kind";
        EXPECT_EQ(CallbackCalls(), c.calls) << static_cast<int>(c.kind);
    }
    CallbackCalls().clear();
    QuarnEngine::UI::EventTrigger* trigger = util;
    // Calls the release slot directly, which allows a null record: the two object callbacks run as
    // before, and the data callback is still called, with null.
    trigger->TriggerTable()->HandlePointerUp(trigger, nullptr);
    EXPECT_EQ(CallbackCalls(), (std::vector<std::string>{"h5 Button", "h5' Button", "d5 no data"}));
    CallbackCalls().clear();
    bool refused = false;
    try
    {
        // The seven overridden kinds and the ten others make 17, numbered 0 to 16, so 17 is the
        // first value past the end. The call has to raise and leave the log empty.
        EventExecution::Execute(button, RecordFor(UIEventKind::PointerClick), static_cast<UIEventKind>(17));
    }
    catch (const mr::RaisedException&)
    {
        refused = true;
    }
    EXPECT_TRUE(refused) << "a kind outside the table";
    EXPECT_TRUE(CallbackCalls().empty());
}

TEST_F(World_ComponentUtil, APlainTriggerRunsItsEntriesByKindInOrder)
{
    QuarnEngine::GameObject* panel = world->MakeObject("Panel", Vector2(0.0f, 0.0f));
    EventTrigger* trigger = panel->AddComponent<EventTrigger>();
    AddEntry(trigger, UIEventKind::PointerDown, "down1");
    AddEntry(trigger, UIEventKind::PointerUp, "up");
    AddEntry(trigger, UIEventKind::PointerDown, "down2");
    // A null entry in the list has to be passed over by the runs that follow.
    trigger->get_triggers()->Add(nullptr);
    EventExecution::Execute(panel, PointerEventRecord::New(nullptr), UIEventKind::PointerDown);
    // The "up" entry stands between the two in the list; it is skipped by its kind, and the others
    // keep their list order.
    EXPECT_EQ(CallbackCalls(), (std::vector<std::string>{"down1 data", "down2 data"}));
    CallbackCalls().clear();
    EventExecution::Execute(panel, EventRecordBase::New(nullptr), UIEventKind::Select);
    EXPECT_TRUE(CallbackCalls().empty());
    // Runs the entries without going through a handler, with the kind given as a number. The null
    // record reaches the listener as it is, hence "up no data".
    trigger->RunTriggers(static_cast<int32_t>(UIEventKind::PointerUp), nullptr);
    EXPECT_EQ(CallbackCalls(), (std::vector<std::string>{"up no data"}));
}

TEST_F(World_ComponentUtil, AUiComponentIsActiveWhileEnabledAndActiveInTheHierarchy)
{
    QuarnEngine::GameObject* parent = world->MakeObject("Canvas", Vector2(0.0f, 0.0f));
    // The component sits on a child object, so that the parent's state can be changed without
    // touching the component or its own object.
    PlainUiComponent* ui = world->MakeObject("Label", Vector2(0.0f, 0.0f), parent)->AddComponent<PlainUiComponent>();
    EXPECT_TRUE(ui->IsActiveAndEnabled().IsTrue());
    ui->set_enabled(Bool::From(false));
    EXPECT_FALSE(ui->IsActiveAndEnabled().IsTrue());
    // Enabled again first, so that the false expected below comes from the inactive parent alone.
    ui->set_enabled(Bool::From(true));
    parent->SetActive(Bool::From(false));
    EXPECT_FALSE(ui->IsActiveAndEnabled().IsTrue()) << "its parent inactive";
}
