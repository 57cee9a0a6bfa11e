// The event-trigger callbacks on the gameplay harness: Get adds one
// ComponentUtil per object and returns it again; its seven handlers raise
// their callbacks with the object (the fifth then its data callback with
// the event data), every target in the order added, a missing callback
// skipped; its overrides leave the base trigger's entries alone, which a
// plain EventTrigger runs by kind; and the UI component's IsActive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/World/Props/ComponentUtil.h"
#include "Game/World/Props/EventTrigger.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::EventSystems::BaseEventData;
using QuarnEngine::EventSystems::EventTrigger;
using QuarnEngine::EventSystems::EventTriggerCallback;
using QuarnEngine::EventSystems::EventTriggerEntry;
using QuarnEngine::EventSystems::EventTriggerType;
using QuarnEngine::Vector2;

namespace
{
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
void CallbackOnObject(CallbackTarget* target, QuarnEngine::GameObject* object)
{
    CallbackCalls().push_back(TargetTag(target) + " " + (object != nullptr ? mr::StringToUtf8(object->get_name()) : "null"));
}
void CallbackOnData(CallbackTarget* target, BaseEventData* data) { CallbackCalls().push_back(TargetTag(target) + (data != nullptr ? " data" : " no data")); }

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
        world = std::make_unique<GameplayWorld>();
        CallbackCalls().clear();
    }
    void TearDown() override { world.reset(); }

    // An entry of the kind on the trigger's own list.
    static void AddEntry(EventTrigger* trigger, EventTriggerType kind, const std::string& name)
    {
        EventTriggerEntry* entry = mr::New<EventTriggerEntry>();
        entry->eventID = kind;
        entry->callback = mr::DelegateFromFunction<EventTriggerCallback>(CallbackTargetNamed(name), &CallbackOnData);
        trigger->triggers->Add(entry);
    }

    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

namespace
{
// A UI component that keeps the base's IsActive.
struct PlainUiComponent : QuarnEngine::EventSystems::UIComponent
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
    builder.Name("GameWorldTests", "PlainUiComponent").Base<QuarnEngine::EventSystems::UIComponent>().Attributes(kTypeAttrPublic);
}
namespace
{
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
    EXPECT_EQ(ComponentUtil::Get(button), util);
    EXPECT_EQ(button->GetComponents<ComponentUtil>()->length, 1);
    EXPECT_NE(util->triggers, nullptr) << "the trigger's own list is there";
    EXPECT_EQ(util->handler1Callback, nullptr) << "every callback null until set";
    EXPECT_EQ(util->handler5DataCallback, nullptr);
}

TEST_F(World_ComponentUtil, EachHandlerRaisesItsCallbackAndTheFifthItsDataAfterIt)
{
    QuarnEngine::GameObject* button = world->MakeObject("Button", Vector2(0.0f, 0.0f));
    ComponentUtil* util = ComponentUtil::Get(button);
    BaseEventData* data = mr::New<BaseEventData>();
    // Raised with nothing set: nothing happens.
    for (int32_t kind = 0; kind < QuarnEngine::EventSystems::kEventTriggerKindCount; ++kind)
        EventTrigger::Raise(util, static_cast<EventTriggerType>(kind), data);
    EXPECT_TRUE(CallbackCalls().empty());

    GameObjectCallback* ComponentUtil::*const callbacks[] = {&ComponentUtil::handler1Callback, &ComponentUtil::handler2Callback,
                                                             &ComponentUtil::handler3Callback, &ComponentUtil::handler4Callback,
                                                             &ComponentUtil::handler5Callback, &ComponentUtil::handler6Callback,
                                                             &ComponentUtil::handler7Callback};
    for (int i = 0; i < 7; ++i)
    {
        const std::string name = "h" + std::to_string(i + 1);
        util->*callbacks[i] = mr::DelegateFromFunction<GameObjectCallback>(CallbackTargetNamed(name), &CallbackOnObject);
        util->*callbacks[i] = mr::Combine(util->*callbacks[i], mr::DelegateFromFunction<GameObjectCallback>(CallbackTargetNamed(name + "'"), &CallbackOnObject));
    }
    util->handler5DataCallback = mr::DelegateFromFunction<EventDataCallback>(CallbackTargetNamed("d5"), &CallbackOnData);
    // The base trigger's own entries are not run by the overrides.
    AddEntry(util, EventTriggerType::PointerDown, "entry");

    struct Case
    {
        EventTriggerType kind;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {EventTriggerType::PointerClick, {"h1 Button", "h1' Button"}},
        {EventTriggerType::PointerDown, {"h2 Button", "h2' Button"}},  // the press
        {EventTriggerType::PointerEnter, {"h3 Button", "h3' Button"}},
        {EventTriggerType::PointerExit, {"h4 Button", "h4' Button"}},
        {EventTriggerType::PointerUp, {"h5 Button", "h5' Button", "d5 data"}},  // the release
        {EventTriggerType::Drag, {"h6 Button", "h6' Button"}},
        {EventTriggerType::Select, {"h7 Button", "h7' Button"}},
    };
    for (const Case& c : cases)
    {
        CallbackCalls().clear();
        EventTrigger::Raise(util, c.kind, data);
        EXPECT_EQ(CallbackCalls(), c.calls) << static_cast<int>(c.kind);
    }
    CallbackCalls().clear();
    EventTrigger::Raise(util, EventTriggerType::PointerUp, nullptr);
    EXPECT_EQ(CallbackCalls(), (std::vector<std::string>{"h5 Button", "h5' Button", "d5 no data"}));
    CallbackCalls().clear();
    EventTrigger::Raise(util, static_cast<EventTriggerType>(7), data);
    EXPECT_TRUE(CallbackCalls().empty()) << "a kind outside the table";
}

TEST_F(World_ComponentUtil, APlainTriggerRunsItsEntriesByKindInOrder)
{
    QuarnEngine::GameObject* panel = world->MakeObject("Panel", Vector2(0.0f, 0.0f));
    EventTrigger* trigger = panel->AddComponent<EventTrigger>();
    AddEntry(trigger, EventTriggerType::PointerDown, "down1");
    AddEntry(trigger, EventTriggerType::PointerUp, "up");
    AddEntry(trigger, EventTriggerType::PointerDown, "down2");
    trigger->triggers->Add(nullptr);
    EventTrigger::Raise(trigger, EventTriggerType::PointerDown, mr::New<BaseEventData>());
    EXPECT_EQ(CallbackCalls(), (std::vector<std::string>{"down1 data", "down2 data"}));
    CallbackCalls().clear();
    EventTrigger::Raise(trigger, EventTriggerType::Select, nullptr);
    EXPECT_TRUE(CallbackCalls().empty());
    EventTrigger::Raise(trigger, EventTriggerType::PointerUp, nullptr);
    EXPECT_EQ(CallbackCalls(), (std::vector<std::string>{"up no data"}));
}

TEST_F(World_ComponentUtil, AUiComponentIsActiveWhileEnabledAndActiveInTheHierarchy)
{
    QuarnEngine::GameObject* parent = world->MakeObject("Canvas", Vector2(0.0f, 0.0f));
    PlainUiComponent* ui = world->MakeObject("Label", Vector2(0.0f, 0.0f), parent)->AddComponent<PlainUiComponent>();
    EXPECT_TRUE(ui->IsActive().IsTrue());
    ui->set_enabled(Bool::From(false));
    EXPECT_FALSE(ui->IsActive().IsTrue());
    ui->set_enabled(Bool::From(true));
    parent->SetActive(Bool::From(false));
    EXPECT_FALSE(ui->IsActive().IsTrue()) << "its parent inactive";
}
