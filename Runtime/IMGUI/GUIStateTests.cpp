// The GUI state: a component call's reset, control IDs that stay stable
// between the layout pass and the event pass, Tab focus across components,
// the current-display stack, the current event and the event types GUI code
// reads.
#include "Runtime/IMGUI/GUIState.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"

namespace
{
using imguitest::MakeEvent;

class IMGUI_GUIState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateGUIDisplayStates();
        state = GetGUIDisplayState(0);
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override { DestroyGUIDisplayStates(); }

    // One component pass on the event: the hints in order (a negative hint
    // asks a passive control), the IDs handed out.
    std::vector<int32_t> Pass(BehaviourGUIState& component, InputEventRecord& event, const std::vector<int32_t>& hints)
    {
        state->SetCurrentEvent(&event);
        state->BeginComponentCall(&component);
        std::vector<int32_t> ids;
        for (int32_t hint : hints)
            ids.push_back(state->GetControlID(hint < 0 ? -hint : hint, hint < 0 ? kGUIFocusPassive : kGUIFocusKeyboard));
        state->EndComponentCall();
        return ids;
    }

    GUIDisplayState* state = nullptr;
};

TEST_F(IMGUI_GUIState, AComponentCallResetsTheStateButKeepsTheEntries)
{
    BehaviourGUIState component;
    InputEventRecord event = MakeEvent(InputEventRecord::kKeyDown);
    state->keyboardControl = 0;
    Pass(component, event, {5, 6});
    EXPECT_NE(component.firstFocusable, -1);

    state->color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    state->backgroundColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    state->enabled = 0;
    state->changed = 1;
    state->depth = 7;
    state->BeginComponentCall(&component);
    EXPECT_EQ(state->color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(state->backgroundColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(state->contentColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(state->enabled, 1);
    EXPECT_EQ(state->changed, 0);
    EXPECT_EQ(state->depth, 1);
    EXPECT_EQ(state->callDepth, 1);
    EXPECT_EQ(state->componentState, &component);
    EXPECT_EQ(component.tabPhase, 1);
    EXPECT_EQ(component.firstFocusable, -1);
    EXPECT_EQ(component.lastFocusable, -1);
    EXPECT_EQ(component.beforeFocus, -1);
    EXPECT_EQ(component.afterFocus, -1);
    EXPECT_FALSE(component.holdsFocus);
    EXPECT_EQ(component.cursor, 0u);
    EXPECT_EQ(component.entries.size(), 2u);
    state->EndComponentCall();
    EXPECT_EQ(state->callDepth, 0);
    EXPECT_EQ(state->componentState, nullptr);
}

TEST_F(IMGUI_GUIState, ControlIDsStayTheSameBetweenTheLayoutAndTheEventPass)
{
    BehaviourGUIState component;
    InputEventRecord layout = MakeEvent(InputEventRecord::kLayout);
    InputEventRecord down = MakeEvent(InputEventRecord::kMouseDown);
    const std::vector<int32_t> first = Pass(component, layout, {7, 7, -9});
    // The event pass takes a branch that adds one more control at its end.
    const std::vector<int32_t> second = Pass(component, down, {7, 7, -9, 11});
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(second.begin(), second.begin() + 3), first);
    EXPECT_EQ(second[3], first[2] + 1) << "a fresh ID for the control drawn only in the event pass";

    // From then on the branch is taken in both passes: its entry is kept.
    EXPECT_EQ(Pass(component, layout, {7, 7, -9, 11}), second);
    EXPECT_EQ(Pass(component, down, {7, 7, -9, 11}), second);

    // Every ID comes from the shared counter.
    EXPECT_EQ(GetGUIControlState()->nextControlID, second[3] + 1);
}

TEST_F(IMGUI_GUIState, OutsideACallAFreshIDAUsedEventMinusOneAndRectanglesOnlyOnRealEvents)
{
    const int32_t next = GetGUIControlState()->nextControlID;
    EXPECT_EQ(state->GetControlID(3, kGUIFocusKeyboard), next);
    EXPECT_EQ(state->GetControlID(3, kGUIFocusKeyboard), next + 1);

    BehaviourGUIState component;
    InputEventRecord used = MakeEvent(InputEventRecord::kUsed);
    EXPECT_EQ(Pass(component, used, {3, 3}), (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(component.entries.empty());

    const Rectf rect{1.0f, 2.0f, 3.0f, 4.0f};
    struct Case
    {
        int32_t type;
        int32_t focusType;
        bool stored;
    };
    const Case cases[] = {
        {InputEventRecord::kLayout, kGUIFocusKeyboard, false},
        {InputEventRecord::kRepaint, kGUIFocusPassive, false},
        {InputEventRecord::kRepaint, kGUIFocusNative, false},
        {InputEventRecord::kRepaint, kGUIFocusKeyboard, true},
        {InputEventRecord::kMouseDown, 3, true},
    };
    for (const Case& c : cases)
    {
        BehaviourGUIState fresh;
        InputEventRecord event = MakeEvent(c.type);
        state->SetCurrentEvent(&event);
        state->BeginComponentCall(&fresh);
        state->GetControlID(1, c.focusType, &rect);
        state->EndComponentCall();
        ASSERT_EQ(fresh.entries.size(), 1u);
        EXPECT_EQ(fresh.entries[0].rect == rect, c.stored) << c.type << " " << c.focusType;
        EXPECT_EQ(fresh.entries[0].keyboardFocusable, IsKeyboardFocusable(c.focusType));
    }
}

TEST_F(IMGUI_GUIState, TabMovesFocusForwardAndBackwardAcrossComponentsAndWraps)
{
    // Two components front first: the first has a passive control and two
    // focusable ones, the second two focusable ones.
    BehaviourGUIState front;
    BehaviourGUIState back;
    InputEventRecord layout = MakeEvent(InputEventRecord::kLayout);
    const std::vector<int32_t> a = Pass(front, layout, {-1, 2, 3});
    const std::vector<int32_t> b = Pass(back, layout, {4, 5});
    BehaviourGUIState* order[] = {&front, &back};

    // A key-down pass of both with the given focus, then one Tab step.
    auto tab = [&](int32_t focus, bool forward) {
        InputEventRecord key = MakeEvent(InputEventRecord::kKeyDown);
        state->keyboardControl = focus;
        Pass(front, key, {-1, 2, 3});
        Pass(back, key, {4, 5});
        return NextKeyboardControl(order, 2, forward);
    };
    struct Case
    {
        int32_t focus;
        bool forward;
        int32_t expected;
    };
    const Case cases[] = {
        {0, true, a[1]},      // no focus: the front component's first
        {0, false, b[1]},     // no focus: the back component's last
        {a[1], true, a[2]},   // the holder's next
        {a[2], true, b[0]},   // on to the next component
        {b[1], true, a[1]},   // the last wraps to the first
        {b[0], false, a[2]},  // back to the previous component's last
        {a[1], false, b[1]},  // the first wraps to the last
        {a[0], true, a[1]},   // a passive control holds no focus
    };
    for (const Case& c : cases)
        EXPECT_EQ(tab(c.focus, c.forward), c.expected) << c.focus << (c.forward ? " forward" : " backward");

    // The only component: its last wraps to its own first.
    InputEventRecord key = MakeEvent(InputEventRecord::kKeyDown);
    state->keyboardControl = a[2];
    Pass(front, key, {-1, 2, 3});
    BehaviourGUIState* only[] = {&front};
    EXPECT_EQ(NextKeyboardControl(only, 1, true), a[1]);
    EXPECT_EQ(NextKeyboardControl(only, 0, true), 0);
}

TEST_F(IMGUI_GUIState, TabFindsNothingWithoutFocusableControlsAndSkipsDisabledGUI)
{
    BehaviourGUIState passive;
    BehaviourGUIState disabled;
    InputEventRecord key = MakeEvent(InputEventRecord::kKeyDown);
    state->keyboardControl = 0;
    Pass(passive, key, {-1, -2});
    BehaviourGUIState* none[] = {&passive};
    EXPECT_EQ(NextKeyboardControl(none, 1, true), 0);
    EXPECT_EQ(NextKeyboardControl(none, 1, false), 0);

    // GUI switched off inside the component's pass: no Tab bookkeeping.
    state->SetCurrentEvent(&key);
    state->BeginComponentCall(&disabled);
    state->enabled = 0;
    state->GetControlID(8, kGUIFocusKeyboard);
    state->EndComponentCall();
    EXPECT_EQ(disabled.firstFocusable, -1);
    BehaviourGUIState enabled;
    const std::vector<int32_t> ids = Pass(enabled, key, {9});
    BehaviourGUIState* order[] = {&disabled, &enabled};
    EXPECT_EQ(NextKeyboardControl(order, 2, true), ids[0]);
    EXPECT_EQ(NextKeyboardControl(order, 2, false), ids[0]);
}

TEST_F(IMGUI_GUIState, TheDisplayStackRefusesItsHundredAndTwentyNinthEntryAndIgnoresAnEmptyPop)
{
    EXPECT_EQ(GetCurrentGUIDisplay(), 0);
    PopGUIDisplay();
    EXPECT_EQ(GetGUIDisplayStackDepth(), 0);
    for (int i = 0; i < kGUIDisplayStackSize; ++i)
        ASSERT_TRUE(PushGUIDisplay(i % kGUIDisplayCount));
    EXPECT_EQ(GetCurrentGUIDisplay(), (kGUIDisplayStackSize - 1) % kGUIDisplayCount);
    imguitest::LogCapture log;
    EXPECT_FALSE(PushGUIDisplay(3));
    EXPECT_EQ(log.Count("refused"), 1u);
    EXPECT_EQ(GetGUIDisplayStackDepth(), kGUIDisplayStackSize);
    for (int i = 0; i < kGUIDisplayStackSize; ++i)
        PopGUIDisplay();
    PopGUIDisplay();
    EXPECT_EQ(GetGUIDisplayStackDepth(), 0);

    ASSERT_TRUE(PushGUIDisplay(5));
    EXPECT_EQ(GetCurrentGUIState(), GetGUIDisplayState(5));
    EXPECT_EQ(GetCurrentGUIState()->displayIndex, 5);
    PopGUIDisplay();
    EXPECT_EQ(GetGUIDisplayState(8), nullptr);
    EXPECT_EQ(GetGUIDisplayState(-1), nullptr);
}

TEST_F(IMGUI_GUIState, ASetCurrentEventFreesTheStatesOwnRecordOnce)
{
    EXPECT_TRUE(state->ownsEvent);
    EXPECT_EQ(state->GetCurrentEvent().type, InputEventRecord::kIgnore);
    InputEventRecord master = MakeEvent(InputEventRecord::kRepaint);
    state->SetCurrentEvent(&master);
    EXPECT_FALSE(state->ownsEvent);
    EXPECT_EQ(&state->GetCurrentEvent(), &master);
    state->SetCurrentEvent(&master);
    InputEventRecord other = MakeEvent(InputEventRecord::kLayout);
    state->SetCurrentEvent(&other);
    EXPECT_EQ(&state->GetCurrentEvent(), &other);
}

TEST_F(IMGUI_GUIState, GUICodeReadsFilteredTypes)
{
    struct Case
    {
        int32_t type;
        int32_t insideEnabled;
        int32_t outsideEnabled;
        int32_t disabled;
    };
    const int32_t kIgnore = InputEventRecord::kIgnore;
    const Case cases[] = {
        {0, 0, kIgnore, kIgnore},   {1, 1, kIgnore, kIgnore},   {2, 2, 2, kIgnore},
        {3, 3, 3, kIgnore},         {4, 4, 4, kIgnore},         {5, 5, 5, kIgnore},
        {6, 6, 6, kIgnore},         {7, 7, 7, 7},               {8, 8, 8, 8},
        {9, 9, kIgnore, kIgnore},   {10, 10, kIgnore, kIgnore}, {11, 11, 11, 11},
        {12, 12, 12, 12},           {13, 13, 13, kIgnore},      {14, 14, 14, kIgnore},
        {15, 15, 15, kIgnore},      {16, 16, kIgnore, kIgnore},
    };
    const Vector2f zero(0.0f, 0.0f);
    for (const Case& c : cases)
    {
        InputEventRecord event = MakeEvent(c.type, 20.0f, 20.0f);
        state->clipStack.Begin(event);
        state->enabled = 1;
        EXPECT_EQ(GetFilteredEventType(*state, c.type), c.insideEnabled) << c.type;
        state->enabled = 0;
        EXPECT_EQ(GetFilteredEventType(*state, c.type), c.disabled) << c.type;
        state->clipStack.Push(event, Rectf{50.0f, 50.0f, 10.0f, 10.0f}, zero, zero, false);
        state->enabled = 1;
        EXPECT_EQ(GetFilteredEventType(*state, c.type), c.outsideEnabled) << c.type;
        state->clipStack.Reset();
    }
}

TEST_F(IMGUI_GUIState, AControlReadsTheEventAsTheHotControlLetsIt)
{
    const int32_t kIgnore = InputEventRecord::kIgnore;
    const int32_t kHot = 40, kFocused = 41, kOther = 42;
    struct Case
    {
        int32_t type;
        int32_t control;
        bool enabled;
        bool inside;
        int32_t expected;
    };
    const Case cases[] = {
        {InputEventRecord::kKeyDown, kOther, true, true, InputEventRecord::kKeyDown},
        {InputEventRecord::kKeyDown, kOther, true, false, kIgnore},
        {InputEventRecord::kKeyDown, kFocused, true, false, InputEventRecord::kKeyDown},
        {InputEventRecord::kScrollWheel, kHot, true, false, InputEventRecord::kScrollWheel},
        {InputEventRecord::kKeyUp, kHot, false, true, kIgnore},
        {InputEventRecord::kMouseUp, kOther, true, false, kIgnore},
        {InputEventRecord::kMouseUp, kHot, true, false, InputEventRecord::kMouseUp},
        {InputEventRecord::kMouseDrag, kFocused, true, false, kIgnore},
        {InputEventRecord::kMouseMove, kOther, true, true, InputEventRecord::kMouseMove},
        {InputEventRecord::kMouseDown, kHot, false, true, kIgnore},
        {InputEventRecord::kRepaint, kOther, false, false, InputEventRecord::kRepaint},
        {13, kOther, false, false, 13},
        {16, kOther, true, false, 16},
    };
    const Vector2f zero(0.0f, 0.0f);
    state->keyboardControl = kFocused;
    for (const Case& c : cases)
    {
        InputEventRecord event = MakeEvent(c.type, 20.0f, 20.0f);
        state->clipStack.Begin(event);
        if (!c.inside)
            state->clipStack.Push(event, Rectf{50.0f, 50.0f, 10.0f, 10.0f}, zero, zero, false);
        state->enabled = c.enabled ? 1 : 0;
        state->controlState->hotControl = kHot;
        EXPECT_EQ(GetEventTypeForControl(*state, c.type, c.control), c.expected)
            << c.type << " control " << c.control << (c.enabled ? " enabled" : " disabled")
            << (c.inside ? " inside" : " outside");
        // Without a hot control the filtered type.
        state->controlState->hotControl = 0;
        EXPECT_EQ(GetEventTypeForControl(*state, c.type, c.control), GetFilteredEventType(*state, c.type));
        state->clipStack.Reset();
    }
}
}  // namespace
