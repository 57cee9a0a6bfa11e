// Toggles and toggle groups on code-built canvases: taps through the
// standalone input module, flags set from code, and each toggle's value
// event recorded in the order raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UI/Controls/Toggle.h"
#include "UI/Controls/ToggleGroup.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/Testing/ControlDoubles.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::UI::Toggle;
using qe::UI::ToggleGroup;

namespace
{
const bool s_ToggleDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

std::vector<std::string>& ToggleJournal()
{
    static std::vector<std::string> lines;
    return lines;
}
void RecordValue(Toggle* toggle, ::Bool on)
{
    ToggleJournal().push_back(mr::StringToUtf8(toggle->get_name()) + (on.IsTrue() ? ":on" : ":off"));
}
typedef std::vector<std::string> Lines;

class UI_Toggle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ToggleDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        scene = std::make_unique<uitest::ControlScene>();
        ToggleJournal().clear();
    }
    void TearDown() override { scene.reset(); }

    // A toggle whose check mark is a child graphic, recording its events.
    Toggle* MakeToggle(const char* name, Vector2 centre, ToggleGroup* group = nullptr, bool on = false)
    {
        Toggle* toggle = scene->Make<Toggle>(name, centre);
        uitest::TestGraphic* check = uitest::MakeGraphic(*scene->world, "Check", toggle->get_gameObject(), Vector2(10.0f, 10.0f));
        toggle->SetGraphic(check);
        toggle->m_IsOn = ::Bool::From(on);
        if (group != nullptr)
            toggle->SetGroup(group);
        toggle->GetOnValueChanged()->AddListener(mr::DelegateFromFunction<qe::Events::EventActionOf<::Bool>>(toggle, &RecordValue));
        return toggle;
    }
    ToggleGroup* MakeGroup(bool allowSwitchOff)
    {
        ToggleGroup* group = scene->world->MakeObject("Group", scene->canvas->get_gameObject())->AddComponent<ToggleGroup>();
        group->SetAllowSwitchOff(::Bool::From(allowSwitchOff));
        return group;
    }
    static float CheckAlpha(Toggle* toggle) { return uitest::ShownColour(toggle->GetGraphic()).a; }
    Lines Take()
    {
        Lines lines = ToggleJournal();
        ToggleJournal().clear();
        return lines;
    }

    std::unique_ptr<uitest::ControlScene> scene;
};
}  // namespace

TEST_F(UI_Toggle, ATapFlipsTheFlagAndFadesTheCheckMark)
{
    Toggle* toggle = MakeToggle("Toggle", Vector2(160.0f, 240.0f));
    scene->world->Frames(1);
    EXPECT_EQ(CheckAlpha(toggle), 0.0f);
    scene->world->TouchDown(2, 1, Vector2(160.0f, 240.0f));
    scene->world->TouchUp(3, 1, Vector2(160.0f, 240.0f));
    scene->world->Frames(3);
    EXPECT_TRUE(toggle->GetIsOn().IsTrue());
    EXPECT_EQ(Take(), (Lines{"Toggle:on"}));
    const float midFade = CheckAlpha(toggle);
    EXPECT_GT(midFade, 0.0f);
    EXPECT_LT(midFade, 1.0f) << "a 0.1 s fade";
    scene->world->Frames(6);
    EXPECT_EQ(CheckAlpha(toggle), 1.0f);

    // The same value raises nothing; a submit flips it back; a toggle that
    // cannot interact does not flip; a null click raises.
    toggle->SetIsOn(::Bool::From(true));
    EXPECT_TRUE(Take().empty());
    qe::UI::EventExecution::Execute(toggle->get_gameObject(), scene->system->GetEventRecordCache(), qe::UI::UIEventKind::Submit);
    EXPECT_EQ(Take(), (Lines{"Toggle:off"}));
    toggle->SetInteractable(::Bool::From(false));
    qe::UI::EventExecution::Execute(toggle->get_gameObject(), scene->system->GetEventRecordCache(), qe::UI::UIEventKind::Submit);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(uitest::RaisedClassName([&] { toggle->ToggleTable()->HandlePointerClick(toggle, nullptr); }),
              "NullReferenceException");
}

TEST_F(UI_Toggle, AGroupKeepsOneToggleOnAndRaisesTheOthersFirst)
{
    struct Case
    {
        const char* what;
        bool allowSwitchOff;
        // The toggle set and its new flag.
        int target;
        bool value;
        Lines events;
        std::vector<bool> flags;
    };
    // Toggles A, B, C; A is on.
    const Case cases[] = {
        {"turning B on turns A off first", false, 1, true, {"A:off", "B:on"}, {false, true, false}},
        {"the last one on stays on and says so", false, 0, false, {"A:on"}, {true, false, false}},
        {"switching off allowed", true, 0, false, {"A:off"}, {false, false, false}},
        {"the same value", false, 0, true, {}, {true, false, false}},
    };
    for (const Case& c : cases)
    {
        ToggleGroup* group = MakeGroup(c.allowSwitchOff);
        Toggle* toggles[3] = {MakeToggle("A", Vector2(60.0f, 240.0f), group, true), MakeToggle("B", Vector2(160.0f, 240.0f), group),
                              MakeToggle("C", Vector2(260.0f, 240.0f), group)};
        scene->world->Frames(1);
        Take();
        toggles[c.target]->SetIsOn(::Bool::From(c.value));
        EXPECT_EQ(Take(), c.events) << c.what;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(toggles[i]->GetIsOn().IsTrue(), c.flags[i]) << c.what << ", toggle " << i;
            scene->world->DestroyNow(toggles[i]->get_gameObject());
        }
        scene->world->DestroyNow(group->get_gameObject());
    }
}

TEST_F(UI_Toggle, OnlyEnabledTogglesAreMembers)
{
    ToggleGroup* group = MakeGroup(false);
    Toggle* a = MakeToggle("A", Vector2(60.0f, 240.0f), group, true);
    Toggle* b = MakeToggle("B", Vector2(160.0f, 240.0f), group);
    scene->world->Frames(1);
    ASSERT_EQ(group->toggles->get_Count(), 2);

    // A disabled member that is turned on leaves the group's others on.
    b->set_enabled(::Bool::From(false));
    EXPECT_EQ(group->toggles->get_Count(), 1);
    EXPECT_EQ(b->GetGroup(), group) << "the group stays stored";
    b->SetIsOn(::Bool::From(true));
    EXPECT_TRUE(a->GetIsOn().IsTrue());
    EXPECT_EQ(Take(), (Lines{"B:on"}));

    // Enabling it again into the group it had does not notify the group; a
    // new group does.
    b->set_enabled(::Bool::From(true));
    EXPECT_TRUE(a->GetIsOn().IsTrue());
    ToggleGroup* other = MakeGroup(false);
    a->SetGroup(other);
    b->SetGroup(other);
    EXPECT_FALSE(a->GetIsOn().IsTrue()) << "joining with the flag on notified the new group";
    EXPECT_EQ(Take(), (Lines{"A:off"}));
    EXPECT_EQ(group->toggles->get_Count(), 0) << "both left their old group's list";

    // A toggle outside the list is refused, naming both.
    std::string message;
    try
    {
        group->NotifyToggleOn(b);
    }
    catch (const mr::RaisedException& raised)
    {
        EXPECT_STREQ(mr::ObjectGetClass(raised.Exception())->name, "ArgumentException");
        message = mr::StringToUtf8(mr::ExceptionGetMessage(raised.Exception()));
    }
    EXPECT_EQ(message, "Toggle B is not part of ToggleGroup Group");

    // SetAllTogglesOff turns every member off in a group without switch-off
    // and keeps the setting.
    other->SetAllTogglesOff();
    EXPECT_FALSE(a->GetIsOn().IsTrue());
    EXPECT_FALSE(b->GetIsOn().IsTrue());
    EXPECT_FALSE(other->GetAllowSwitchOff().IsTrue());
    EXPECT_FALSE(other->AnyTogglesOn().IsTrue());
    EXPECT_EQ(Take(), (Lines{"B:off"}));
}
