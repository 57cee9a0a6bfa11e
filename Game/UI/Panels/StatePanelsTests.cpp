// The sensor state panel, the registered object panel and the registered
// level items on real frames of the gameplay harness: three sensor entries
// over two targets, the change event that never disables, the registered
// panel's arrival cases (back from one of its levels after 2 s, from
// elsewhere with and without the saved mark, every level done), and a
// registered item found by its id and telling its object of its state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/DirectorTestScene.h"

#include "Game/UI/Panels/StatePanels.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/RegisteredItem.h"
#include "Game/World/Props/TwoEndCarrier.h"

namespace qe = QuarnEngine;
using directortest::DirectorScene;
using directortest::HubLog;
using qe::Vector2;
using strings = std::vector<std::string>;

namespace
{
class GameUI_StatePanels : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        scene = std::make_unique<DirectorScene>(*world);
        world->Frames(1);
    }
    void TearDown() override
    {
        scene.reset();
        gameuitest::GameUiWorldTest::TearDown();
    }

    // A switch that never wakes (its object stays inactive).
    SwitchObject* MakeSwitch(int32_t state, bool occupied)
    {
        qe::GameObject* holder = world->MakeObject("Switch", Vector2(0.0f, 0.0f));
        holder->SetActive(Bool::From(false));
        SwitchObject* sensor = holder->AddComponent<SwitchObject>();
        sensor->state = state;
        sensor->occupant = occupied ? hero : nullptr;
        return sensor;
    }
    // Registered items 101 to 104 on objects "Gate<id>" with a recorder.
    void MakeItems()
    {
        for (int32_t id = 101; id <= 104; ++id)
        {
            const std::string name = "Gate" + std::to_string(id);
            qe::GameObject* holder = world->MakeObject(name.c_str(), Vector2(0.0f, 0.0f));
            holder->AddComponent<directortest::ItemChangeRecorder>();
            holder->AddComponent<RegisteredItem>()->id = id;
        }
        world->Frames(1);
    }
    static void SetDone(int32_t levelId)
    {
        DirectorScene::SetRecord(levelId, 1, 1);
        LevelStateManager::Instance()->GetLevelRecord(levelId)->doneFlag = Bool::From(true);
    }

    std::unique_ptr<DirectorScene> scene;
    Hero* hero = nullptr;
};
}  // namespace

TEST_F(GameUI_StatePanels, TheSensorPanelSwitchesOnlyTheTargetsItHasAndItsChangeEventNeverDisables)
{
    hero = scene->MakeHero();
    qe::GameObject* host = world->MakeObject("SensorPanel", Vector2(0.0f, 0.0f));
    SensorStatePanel* panel = host->AddComponent<SensorStatePanel>();
    ASSERT_NE(panel->sensorLinks, nullptr);
    ASSERT_NE(panel->targets, nullptr);
    SwitchObject* sensors[3] = {MakeSwitch(1, true), MakeSwitch(0, false), MakeSwitch(1, false)};
    EmptyUiBehaviourB* targets[2] = {};
    for (SwitchObject* sensor : sensors)
        panel->sensorLinks->Add(sensor);
    for (EmptyUiBehaviourB*& target : targets)
    {
        target = world->MakeObject("Target", Vector2(0.0f, 0.0f))->AddComponent<EmptyUiBehaviourB>();
        EXPECT_EQ(target->value, -1);
        panel->targets->Add(target);
    }
    world->Frames(1);

    directortest::Post(uievent::SensorReleased);
    EXPECT_TRUE(targets[0]->get_enabled().IsTrue());
    EXPECT_FALSE(targets[1]->get_enabled().IsTrue());

    // The change: state 1 with nothing attached enables; an occupied or an
    // off switch leaves its target as it is.
    targets[0]->set_enabled(Bool::From(false));
    directortest::Post(uievent::SensorStateChanged);
    EXPECT_FALSE(targets[0]->get_enabled().IsTrue()) << "occupied";
    EXPECT_FALSE(targets[1]->get_enabled().IsTrue()) << "off";
    sensors[1]->state = 1;
    targets[0]->set_enabled(Bool::From(true));
    sensors[0]->state = 0;
    directortest::Post(uievent::SensorStateChanged);
    EXPECT_TRUE(targets[1]->get_enabled().IsTrue());
    EXPECT_TRUE(targets[0]->get_enabled().IsTrue()) << "never disabled";

    // The events are the circle sensors' own.
    EXPECT_STREQ(uievent::SensorReleased, "CarrierReleased");
    EXPECT_STREQ(uievent::SensorStateChanged, "CarrierStarted");
}

TEST_F(GameUI_StatePanels, TheRegisteredPanelHighlightsTheNextLevelOnReturnAndTheFirstFromElsewhereOnlyWithTheMark)
{
    struct Case
    {
        const char* what;
        int32_t previous;
        std::vector<int32_t> done;
        bool mark;
        const char* atOnce;   // the item told at once, or null
        const char* later;    // the item told after 2 s, or null
    };
    const Case cases[] = {
        {"back from the second of the four", 102, {101, 102}, false, nullptr, "Gate103 item 103 state 1"},
        {"back from the first, nothing done", 101, {}, true, nullptr, "Gate101 item 101 state 1"},
        {"from elsewhere with the mark", 201, {101}, true, "Gate101 item 101 state 1", nullptr},
        {"from elsewhere without the mark", 201, {}, false, nullptr, nullptr},
        {"every level done", 102, {101, 102, 103, 104}, true, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene.reset();
        scene = std::make_unique<DirectorScene>(*world);
        MakeItems();
        HubLog().clear();
        for (int32_t level : c.done)
            SetDone(level);
        if (c.mark)
            DirectorScene::SaveSeenStory(kRegisteredPanelMark);
        LevelStateManager::Instance()->previousLevel = c.previous;
        qe::GameObject* host = world->MakeObject("RegisteredPanel", Vector2(0.0f, 0.0f));
        RegisteredObjectPanel* panel = host->AddComponent<RegisteredObjectPanel>();
        EXPECT_EQ(panel->IndexOf(103), 2);
        EXPECT_EQ(panel->IndexOf(201), -1);
        world->Frames(1);
        EXPECT_EQ(HubLog(), c.atOnce != nullptr ? strings{c.atOnce} : strings{});
        HubLog().clear();
        world->Frames(95);
        EXPECT_TRUE(HubLog().empty()) << "not before 2 s";
        world->Frames(10);
        EXPECT_EQ(HubLog(), c.later != nullptr ? strings{c.later} : strings{});
        world->DestroyNow(host);
    }
}

TEST_F(GameUI_StatePanels, ARegisteredItemRegistersAtStartAndIsFoundByItsId)
{
    LevelController* controller = LevelController::Instance();
    const int32_t before = controller->GetRegisteredItems()->get_Count();
    MakeItems();
    EXPECT_EQ(controller->GetRegisteredItems()->get_Count(), before + 4);
    auto* found = mr::As<RegisteredItem>(controller->FindRegisteredItem(103));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(mr::StringToUtf8(found->get_gameObject()->get_name()), "Gate103");
    EXPECT_EQ(controller->FindRegisteredItem(105), nullptr);
    HubLog().clear();
    found->SetState(4);
    EXPECT_EQ(found->GetState(), 4);
    EXPECT_EQ(HubLog(), (strings{"Gate103 item 103 state 4"}));
}
