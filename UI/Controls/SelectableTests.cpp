// The selectable base and the button on code-built canvases: touches
// through the event system's standalone input module on real frames, and
// events delivered to the controls by the event system's delivery.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/UI/CanvasGroup.h"
#include "ScriptingAPI/Mathf.h"
#include "Tools/DataBuilder/Animation/ControllerWriter.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/ControlRecords.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/Graphics/Image.h"
#include "UI/Testing/ControlDoubles.h"

namespace qe = QuarnEngine;
using qe::Color;
using qe::Vector2;
using qe::UI::Button;
using qe::UI::NavigationMode;
using qe::UI::Selectable;
using qe::UI::SelectionState;
using qe::UI::UIEventKind;

namespace
{
// The comma operator runs the registration while statics are initialised and then yields true, so
// the double classes are added before any SetUp starts the UI player. The tests assert this flag
// first.
const bool s_ControlDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// The looks the tests expect from the default transition colours at multiplier 1, written as 8-bit
// steps: 200 / 255 is 0.7843 and 245 / 255 is 0.9608, the red values the first test reads from the
// defaults. kDisabled is the pressed grey with alpha 128 / 255, about 0.502.
const Color kPressed(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f);
const Color kHighlighted(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f);
const Color kDisabled(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 128.0f / 255.0f);

::testing::AssertionResult SameColour(Color expected, Color actual)
{
    // The tolerance absorbs float rounding yet is far below one 8-bit step (1 / 255, about
    // 0.0039), so 200 and 201 still count as different colours.
    const float tolerance = 1e-4f;
    if (std::fabs(expected.r - actual.r) < tolerance && std::fabs(expected.g - actual.g) < tolerance &&
        std::fabs(expected.b - actual.b) < tolerance && std::fabs(expected.a - actual.a) < tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.r << ", " << expected.g << ", " << expected.b << ", "
                                         << expected.a << "), shown (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ", " << actual.a << ")";
}

// A file-level counter, because the listeners are plain functions and carry no test object. SetUp
// clears it; a test that submits several times clears it again itself.
int s_Clicks = 0;
void CountClick(Button*)
{
    ++s_Clicks;
}
// Locks the button from inside its own click, so the code that raised the click finds the button
// no longer interactable when the listener returns.
void ClickAndLock(Button* button)
{
    ++s_Clicks;
    button->SetInteractable(::Bool::From(false));
}

class UI_Selectable : public ::testing::Test
{
protected:
    // A fatal assertion here makes GoogleTest skip the test body but still call TearDown, where
    // resetting an empty scene pointer does nothing.
    void SetUp() override
    {
        ASSERT_TRUE(s_ControlDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        scene = std::make_unique<uitest::ControlScene>();
        s_Clicks = 0;
    }
    void TearDown() override { scene.reset(); }

    // The button is passed as the delegate's target and arrives as CountClick's argument, which
    // ignores it: with several buttons in a scene the count would be their sum.
    Button* MakeButton(const char* name, Vector2 centre)
    {
        Button* button = scene->Make<Button>(name, centre);
        button->GetOnClick()->AddListener(mr::DelegateFromFunction<qe::Events::EventAction>(button, &CountClick));
        return button;
    }
    // Makes a record with only the button filled in. A test that needs an object under the press
    // must set pressedObject itself, since no input module runs for these records.
    qe::UI::PointerEventRecord* Pointer(qe::UI::PointerButton which)
    {
        qe::UI::PointerEventRecord* record = qe::UI::PointerEventRecord::New(scene->system);
        record->button = which;
        return record;
    }
    // The event system's selection, which is separate from the flag a control keeps for itself
    // (GetHasSelection). Some tests below make the two disagree on purpose.
    qe::GameObject* Selected() { return scene->system->get_currentSelectedObject(); }

    // Built anew for each test, so controls and the selection do not carry over. The tests borrow
    // its world, system and canvas, which must not be used after TearDown.
    std::unique_ptr<uitest::ControlScene> scene;
};
}  // namespace

TEST_F(UI_Selectable, RecordDefaultsComeFromBytesAndCompareAsTheControlsDo)
{
    const qe::UI::TransitionColors colours = qe::UI::TransitionColors::GetDefault();
    // EXPECT_EQ on floats is exact, so these defaults must match to the last bit; a value that is
    // merely close fails.
    EXPECT_EQ(colours.m_HighlightedColor.r, 0.9607843f);
    EXPECT_EQ(colours.m_PressedColor.r, 0.78431374f);
    EXPECT_EQ(colours.m_DisabledColor.a, 0.5019608f);
    EXPECT_EQ(colours.m_TintMultiplier, 1.0f);
    EXPECT_EQ(colours.m_FadeDuration, 0.1f);

    // A copy, so that one field at a time can differ from the default. Adding 1e-6 to 0.784 moves
    // the float by more than a dozen representable steps, so the colours really differ and only a
    // tolerant comparison calls them equal.
    qe::UI::TransitionColors nudged = colours;
    nudged.m_PressedColor.g += 1e-6f;
    EXPECT_TRUE(nudged.Equals(colours)) << "a colour within the tolerance";
    // nextafter gives the very next float above 0.1, the smallest difference there is. The colour
    // nudge is still in place but was just shown to be ignored, so the fade alone makes the
    // records unequal.
    nudged.m_FadeDuration = std::nextafter(0.1f, 1.0f);
    EXPECT_FALSE(nudged.Equals(colours)) << "the floats compare exactly";

    // A destroyed neighbour equals none.
    Selectable* neighbour = scene->Make<Selectable>("Neighbour", Vector2(100.0f, 100.0f));
    qe::UI::Navigation withNeighbour = qe::UI::Navigation::GetDefault();
    // The record keeps this pointer after the neighbour is destroyed, as nothing in the test
    // clears the field. Equals must therefore look at whether the object is alive and not only at
    // whether the pointer is null.
    withNeighbour.m_SelectOnLeft = neighbour;
    const qe::UI::Navigation without = qe::UI::Navigation::GetDefault();
    EXPECT_FALSE(withNeighbour.Equals(without));
    scene->world->DestroyNow(neighbour->get_gameObject());
    EXPECT_TRUE(withNeighbour.Equals(without));

    // The triggers object is held by reference: renaming refreshes nothing.
    Selectable* control = scene->Make<Selectable>("Control", Vector2(200.0f, 200.0f));
    qe::UI::AnimationTriggers* triggers = control->GetAnimationTriggers();
    EXPECT_EQ(mr::StringToUtf8(triggers->m_PressedTrigger), "Pressed");
    // Writes into the control's own object, not into a copy. The getter then has to return the
    // same pointer, so whoever holds the triggers object sees later edits.
    triggers->m_PressedTrigger = mr::StringFromUtf8("Pushed");
    EXPECT_EQ(control->GetAnimationTriggers(), triggers);
}

TEST_F(UI_Selectable, ATapPressesHighlightsOnSelectionAndClicksOnce)
{
    Button* button = MakeButton("Button", Vector2(160.0f, 240.0f));
    scene->world->Frames(1);
    EXPECT_EQ(button->GetSelectionState(), SelectionState::Normal);
    EXPECT_TRUE(SameColour(Color::White(), uitest::ShownColour(button->GetTargetGraphic())));

    // The touch lands on the button's centre, so the raycast and the input module must find the
    // button themselves; nothing is delivered to it by hand in this test.
    scene->world->TouchDown(2, 1, Vector2(160.0f, 240.0f));
    scene->world->Frames(6);
    // By now the button is both pressed and selected, and Pressed wins over the highlight that the
    // selection alone would give.
    EXPECT_EQ(button->GetSelectionState(), SelectionState::Pressed);
    EXPECT_TRUE(SameColour(kPressed, uitest::ShownColour(button->GetTargetGraphic()))) << "after the 0.1 s fade";
    EXPECT_EQ(Selected(), button->get_gameObject()) << "a press selects a navigable control";
    // The press must not count as a click; the listener runs only once the finger has been lifted
    // over the same button.
    EXPECT_EQ(s_Clicks, 0);

    scene->world->TouchUp(8, 1, Vector2(160.0f, 240.0f));
    scene->world->Frames(6);
    EXPECT_EQ(s_Clicks, 1);
    EXPECT_EQ(button->GetSelectionState(), SelectionState::Highlighted) << "the finger is gone, the selection stays";
    EXPECT_TRUE(SameColour(kHighlighted, uitest::ShownColour(button->GetTargetGraphic())));
}

TEST_F(UI_Selectable, OnlyThePrimaryButtonPressesOrClicks)
{
    Button* button = MakeButton("Button", Vector2(160.0f, 240.0f));
    scene->world->Frames(1);
    for (qe::UI::PointerButton which : {qe::UI::PointerButton::Right, qe::UI::PointerButton::Middle})
    {
        // One record serves the whole enter, down, click and exit sequence. The exit at the end of
        // the pass matters: without it the second button kind would start with the pointer already
        // inside.
        qe::UI::PointerEventRecord* record = Pointer(which);
        qe::UI::EventExecution::Execute(button->get_gameObject(), record, UIEventKind::PointerEnter);
        qe::UI::EventExecution::Execute(button->get_gameObject(), record, UIEventKind::PointerDown);
        qe::UI::EventExecution::Execute(button->get_gameObject(), record, UIEventKind::PointerClick);
        EXPECT_FALSE(button->GetPointerDown().IsTrue());
        EXPECT_EQ(button->GetSelectionState(), SelectionState::Highlighted) << "the enter counts, the press does not";
        // The tap test shows that a left press selects the button, so an empty selection here
        // proves that the press was turned away before it reached that step.
        EXPECT_EQ(Selected(), nullptr);
        EXPECT_EQ(s_Clicks, 0);
        qe::UI::EventExecution::Execute(button->get_gameObject(), record, UIEventKind::PointerExit);
    }
    // A left click on a button that cannot interact does nothing either.
    button->SetInteractable(::Bool::From(false));
    qe::UI::EventExecution::Execute(button->get_gameObject(), Pointer(qe::UI::PointerButton::Left), UIEventKind::PointerClick);
    EXPECT_EQ(s_Clicks, 0);

    // Null records raise the null-reference error.
    const auto* table = button->ButtonTable();
    EXPECT_EQ(uitest::RaisedClassName([&] { table->HandlePointerClick(button, nullptr); }), "NullReferenceException");
    EXPECT_EQ(uitest::RaisedClassName([&] { table->HandlePointerDown(button, nullptr); }), "NullReferenceException");
    EXPECT_EQ(uitest::RaisedClassName([&] { table->HandlePointerUp(button, nullptr); }), "NullReferenceException");
}

// Checks ShouldHighlight alone by setting the three flags directly. With no fade and no event
// involved, a failing row points at the rule itself.
TEST_F(UI_Selectable, HighlightFollowsThePressObject)
{
    Selectable* control = scene->Make<Selectable>("Control", Vector2(160.0f, 240.0f));
    Selectable* other = scene->Make<Selectable>("Other", Vector2(60.0f, 60.0f));
    scene->world->Frames(1);
    enum Press { kThis, kOther, kNone };
    // One row of the truth table: the control's three flags, the object the record says was
    // pressed, and the expected answer.
    struct Case
    {
        bool down, inside, selected;
        Press press;
        bool highlight;
    };
    // A selected control highlights whatever was pressed. Otherwise a held pointer highlights only
    // outside the control and only if the press began on it, while a free pointer highlights
    // inside it if the press object is this control or none. Down and inside together give false,
    // since that is the pressed look: {true, true, false, kThis} expects no highlight.
    const Case cases[] = {
        {true, false, false, kThis, true},   {true, false, false, kOther, false}, {false, true, false, kThis, true},
        {false, true, false, kOther, false}, {false, true, false, kNone, true},   {false, false, false, kNone, false},
        {true, true, false, kThis, false},   {false, false, true, kOther, true},
    };
    for (const Case& c : cases)
    {
        qe::UI::PointerEventRecord* record = Pointer(qe::UI::PointerButton::Left);
        record->pressedObject = c.press == kThis ? control->get_gameObject() : c.press == kOther ? other->get_gameObject() : nullptr;
        // All three flags are written for each row, so no row depends on what the one before it
        // left behind.
        control->SetPointerDown(::Bool::From(c.down));
        control->SetPointerInside(::Bool::From(c.inside));
        control->SetHasSelection(::Bool::From(c.selected));
        EXPECT_EQ(control->ShouldHighlight(record).IsTrue(), c.highlight)
            << "down " << c.down << " inside " << c.inside << " selected " << c.selected << " press " << c.press;
    }
    // Another kind of record: the selection or the pointer inside.
    control->SetPointerDown(::Bool::From(false));
    control->SetPointerInside(::Bool::From(true));
    control->SetHasSelection(::Bool::From(false));
    // The system's cached record is not a pointer record, so no press object can be consulted.
    // With down and selection held false, the inside flag alone flips the answer from true to
    // false.
    EXPECT_TRUE(control->ShouldHighlight(scene->system->GetEventRecordCache()).IsTrue());
    control->SetPointerInside(::Bool::From(false));
    EXPECT_FALSE(control->ShouldHighlight(scene->system->GetEventRecordCache()).IsTrue());
}

TEST_F(UI_Selectable, LosingInteractionDeselectsShowsDisabledAndKeepsTheStoredState)
{
    Button* button = MakeButton("Button", Vector2(160.0f, 240.0f));
    scene->world->Frames(1);
    // Selection alone is enough to highlight: no pointer has entered the button. The frames that
    // follow outlast the default 0.1 s fade, so later colour checks see the final tint.
    button->Select();
    scene->world->Frames(8);
    ASSERT_EQ(Selected(), button->get_gameObject());
    EXPECT_EQ(button->GetSelectionState(), SelectionState::Highlighted);

    button->SetInteractable(::Bool::From(false));
    // Checked before another frame runs, so the deselection must happen inside SetInteractable and
    // not in a later update.
    EXPECT_EQ(Selected(), nullptr);
    scene->world->Frames(8);
    EXPECT_TRUE(SameColour(kDisabled, uitest::ShownColour(button->GetTargetGraphic())));
    EXPECT_EQ(button->GetSelectionState(), SelectionState::Highlighted) << "Disabled is shown, never stored";
    EXPECT_FALSE(button->GetHasSelection().IsTrue()) << "the deselect still cleared the flag";

    // Nothing is selected any more and the pointer is not inside, yet the button returns to the
    // highlight, because the shown look comes from the stored state, which the lock did not
    // change.
    button->SetInteractable(::Bool::From(true));
    scene->world->Frames(8);
    EXPECT_TRUE(SameColour(kHighlighted, uitest::ShownColour(button->GetTargetGraphic()))) << "the stored state again";

    // Disabling resets the look at once; enabling with the selection shows
    // the highlight at once.
    button->set_enabled(::Bool::From(false));
    EXPECT_TRUE(SameColour(Color::White(), uitest::ShownColour(button->GetTargetGraphic())));
    // The flag is set by hand and the event system's selection stays empty, so the highlight that
    // follows can come only from the enable step reading the control's own flag.
    button->SetHasSelection(::Bool::From(true));
    button->set_enabled(::Bool::From(true));
    EXPECT_TRUE(SameColour(kHighlighted, uitest::ShownColour(button->GetTargetGraphic())));
}

// Groups are read from the control's object upwards. A locked group blocks the control, and a
// group that ignores its parents ends the walk after its own flag has been read.
TEST_F(UI_Selectable, CanvasGroupsAboveDecideInteraction)
{
    struct Case
    {
        const char* what;
        // Groups on the parent (interactable flags) and on the control's own
        // object (interactable, ignore parents); an object takes one group.
        std::vector<bool> parentGroups;
        std::vector<std::pair<bool, bool>> ownGroups;
        bool allowed;
    };
    // The two ignoring rows show the order of those steps. {false, true} on the control under an
    // unlocked parent is refused, as its own lock counts before the walk stops. {true, true} under
    // a locked parent is allowed, because the walk never reaches the parent's lock.
    const Case cases[] = {
        {"no group", {}, {}, true},
        {"a locked parent", {false}, {}, false},
        {"an own locked group", {}, {{false, false}}, false},
        {"an own locked group that ignores its parents", {true}, {{false, true}}, false},
        {"an own group ignoring the locked parent", {false}, {{true, true}}, true},
        {"an own interactable group under a locked parent", {false}, {{true, false}}, false},
    };
    for (const Case& c : cases)
    {
        qe::GameObject* parent = scene->world->MakeObject(c.what, scene->canvas->get_gameObject());
        parent->AddComponent<qe::RectTransform>();
        for (bool interactable : c.parentGroups)
            parent->AddComponent<qe::CanvasGroup>()->set_interactable(::Bool::From(interactable));
        // The control exists before its own group is added below, so it awakes without that group
        // and has to look at its groups again to take it into account.
        Selectable* control = scene->Make<Selectable>("Control", Vector2(160.0f, 240.0f), Vector2(40.0f, 40.0f), parent);
        for (const auto& [interactable, ignoreParents] : c.ownGroups)
        {
            qe::CanvasGroup* group = control->get_gameObject()->AddComponent<qe::CanvasGroup>();
            group->set_interactable(::Bool::From(interactable));
            static_cast<::UI::CanvasGroup*>(ManagedObjectGetNative(group))->SetIgnoreParentGroups(ignoreParents);
        }
        scene->world->Frames(1);
        // Calling the handler by hand tests the walk apart from the engine's message; the delivery
        // of that message is checked after the loop.
        control->Table()->OnCanvasGroupChanged(control);
        EXPECT_EQ(control->CanInteract().IsTrue(), c.allowed) << c.what;
        // Removes the control together with its parent, so the next case starts with an empty spot
        // at the same position.
        scene->world->DestroyNow(parent);
    }

    // A group changed from a script reaches the control through the engine's
    // message, and the look follows.
    qe::GameObject* parent = scene->world->MakeObject("Panel", scene->canvas->get_gameObject());
    parent->AddComponent<qe::RectTransform>();
    qe::CanvasGroup* group = parent->AddComponent<qe::CanvasGroup>();
    Button* button = scene->Make<Button>("Button", Vector2(160.0f, 240.0f), Vector2(40.0f, 40.0f), parent);
    scene->world->Frames(1);
    // Here the handler is not called by hand: the new flag must travel from the group to the
    // button on its own, and the button must then fade to the disabled tint.
    group->set_interactable(::Bool::From(false));
    scene->world->Frames(8);
    EXPECT_FALSE(button->CanInteract().IsTrue());
    EXPECT_TRUE(SameColour(kDisabled, uitest::ShownColour(button->GetTargetGraphic())));
}

TEST_F(UI_Selectable, NavigationFindsTheBestScoredNeighbour)
{
    Selectable* origin = scene->Make<Selectable>("Origin", Vector2(160.0f, 240.0f));
    Selectable* above = scene->Make<Selectable>("Above", Vector2(160.0f, 320.0f));
    scene->world->Frames(1);
    // The offset to the other control is (0, 80), whose dot product with right (1, 0) is 0. A
    // candidate must lie strictly on the side asked for, so zero is not enough.
    EXPECT_EQ(origin->FindNeighbourRight(), nullptr) << "straight up lies sideways of right (dot 0)";
    EXPECT_EQ(origin->FindNeighbourUp(), above);
    EXPECT_EQ(above->FindNeighbourDown(), origin);

    // Two candidates with the same score: the earlier-enabled one wins.
    Selectable* upperRight = scene->Make<Selectable>("UpperRight", Vector2(260.0f, 280.0f));
    Selectable* lowerRight = scene->Make<Selectable>("LowerRight", Vector2(260.0f, 200.0f));
    (void)lowerRight;
    EXPECT_EQ(origin->FindNeighbourRight(), upperRight);

    // Nearer candidates that are not navigable or cannot interact are never
    // chosen.
    Selectable* unnavigable = scene->Make<Selectable>("Unnavigable", Vector2(200.0f, 240.0f));
    qe::UI::Navigation none = qe::UI::Navigation::GetDefault();
    none.m_Mode = NavigationMode::None;
    unnavigable->SetNavigation(none);
    Selectable* locked = scene->Make<Selectable>("Locked", Vector2(210.0f, 240.0f));
    locked->SetInteractable(::Bool::From(false));
    EXPECT_EQ(origin->FindNeighbourRight(), upperRight);
    // An ordinary control straight to the right at distance 60. It was enabled last and still
    // wins, which shows that the enabling order settles ties only.
    Selectable* near = scene->Make<Selectable>("Near", Vector2(220.0f, 240.0f));
    EXPECT_EQ(origin->FindNeighbourRight(), near);

    // A horizontal-only control finds nothing up or down; Explicit answers
    // its stored neighbour, null or not interactable alike.
    qe::UI::Navigation horizontal = qe::UI::Navigation::GetDefault();
    horizontal.m_Mode = NavigationMode::Horizontal;
    origin->SetNavigation(horizontal);
    EXPECT_EQ(origin->FindNeighbourUp(), nullptr);
    EXPECT_EQ(origin->FindNeighbourRight(), near);
    qe::UI::Navigation fixed = qe::UI::Navigation::GetDefault();
    fixed.m_Mode = NavigationMode::Explicit;
    // The locked control is refused by the search but returned here, so a caller in Explicit mode
    // may receive a neighbour that cannot interact.
    fixed.m_SelectOnUp = locked;
    origin->SetNavigation(fixed);
    // The right-hand neighbour was left unset, and Explicit mode does not fall back to the search
    // although Near is still there to be found.
    EXPECT_EQ(origin->FindNeighbourRight(), nullptr);
    EXPECT_EQ(origin->FindNeighbourUp(), locked);

    // A move event from the event system selects the neighbour found; one
    // towards nothing leaves the selection.
    origin->SetNavigation(qe::UI::Navigation::GetDefault());
    origin->Select();
    qe::UI::AxisEventRecord* move = qe::UI::AxisEventRecord::New(scene->system);
    move->direction = qe::UI::NavigationDirection::Right;
    qe::UI::EventExecution::Execute(origin->get_gameObject(), move, UIEventKind::Move);
    EXPECT_EQ(Selected(), near->get_gameObject());
    move->direction = qe::UI::NavigationDirection::Up;
    // The move goes to Above, the highest control in the scene at y 320, so no candidate lies
    // upwards. It is not the selected control either, and the selection must stay on Near.
    qe::UI::EventExecution::Execute(above->get_gameObject(), move, UIEventKind::Move);
    EXPECT_EQ(Selected(), near->get_gameObject());
}

TEST_F(UI_Selectable, TheSearchAndTheCanvasGroupWalkAllocateNothing)
{
    qe::GameObject* panel = scene->world->MakeObject("Panel", scene->canvas->get_gameObject());
    panel->AddComponent<qe::RectTransform>();
    // Gives the walk a group to collect; without one the test would pass without touching the
    // reused list.
    panel->AddComponent<qe::CanvasGroup>();
    Selectable* origin = scene->Make<Selectable>("Origin", Vector2(20.0f, 240.0f), Vector2(10.0f, 10.0f), panel);
    // The candidates run from (40, 200) to (285, 249), all to the right of the origin at x 20, so
    // each search has 50 controls to score.
    for (int i = 0; i < 50; ++i)
        scene->Make<Selectable>("Candidate", Vector2(40.0f + 5.0f * i, 200.0f + i), Vector2(4.0f, 4.0f));
    scene->world->Frames(1);
    // The first walk grows the reused group list.
    origin->Table()->OnCanvasGroupChanged(origin);
    // Read only after the list has grown to its working size. From here on the managed heap must
    // not grow by a single byte over ten searches and ten walks.
    const size_t before = mr::GCTotalAllocatedBytes();
    for (int i = 0; i < 10; ++i)
    {
        // The result is checked so that a search giving up early cannot pass as one that allocates
        // nothing.
        EXPECT_NE(origin->FindNeighbourRight(), nullptr);
        origin->Table()->OnCanvasGroupChanged(origin);
    }
    EXPECT_EQ(mr::GCTotalAllocatedBytes() - before, 0u);
}

TEST_F(UI_Selectable, ASubmitShowsThePressedLookForOneFadeOnUnscaledTime)
{
    // The zero fade takes the path with nothing to wait for, and 0.1 the path where a coroutine
    // must hold the pressed look for a while.
    for (float fade : {0.0f, 0.1f})
    {
        Button* button = MakeButton("Button", Vector2(160.0f, 240.0f));
        qe::UI::TransitionColors colours = button->GetColors();
        colours.m_FadeDuration = fade;
        button->SetColors(colours);
        scene->world->Frames(1);
        // With scaled time stopped, a wait on scaled time would never end and the button would
        // stay pressed; coming back to white below proves that the fade and the wait use unscaled
        // time.
        scene->world->SetTimeScale(0.0f);
        s_Clicks = 0;
        qe::UI::EventExecution::Execute(button->get_gameObject(), scene->system->GetEventRecordCache(), UIEventKind::Submit);
        // The click is raised during the submit itself: no frame has run yet.
        EXPECT_EQ(s_Clicks, 1) << fade;
        if (fade == 0.0f)
        {
            EXPECT_TRUE(SameColour(Color::White(), uitest::ShownColour(button->GetTargetGraphic())))
                << "no fade: the coroutine ends at once on the stored state";
        }
        // The pressed look is brief, so the red channel is sampled on each frame and the lowest
        // value kept. It starts at 1.0, the red of the white look, and has to fall to about 0.784.
        float darkest = 1.0f;
        for (int frame = 0; frame < 20; ++frame)
        {
            scene->world->Frames(1);
            darkest = std::min(darkest, uitest::ShownColour(button->GetTargetGraphic()).r);
        }
        if (fade > 0.0f)
            EXPECT_NEAR(darkest, kPressed.r, 0.01f) << "the pressed look at time scale 0";
        // Nothing selected the button and no pointer is over it, so its stored state is still
        // Normal and the look must end on white.
        EXPECT_TRUE(SameColour(Color::White(), uitest::ShownColour(button->GetTargetGraphic()))) << fade;
        // The time scale belongs to the world and not to the button, so it must be put back before
        // the next pass and the part after the loop.
        scene->world->SetTimeScale(1.0f);
        scene->world->DestroyNow(button->get_gameObject());
    }

    // A listener that locks the button: one click, no pressed look, no
    // coroutine: the disabled look follows.
    Button* locking = scene->Make<Button>("Locking", Vector2(160.0f, 240.0f));
    locking->GetOnClick()->AddListener(mr::DelegateFromFunction<qe::Events::EventAction>(locking, &ClickAndLock));
    scene->world->Frames(1);
    s_Clicks = 0;
    qe::UI::EventExecution::Execute(locking->get_gameObject(), scene->system->GetEventRecordCache(), UIEventKind::Submit);
    scene->world->Frames(10);
    EXPECT_EQ(s_Clicks, 1);
    EXPECT_TRUE(SameColour(kDisabled, uitest::ShownColour(locking->GetTargetGraphic())));
}

TEST_F(UI_Selectable, ASpriteSwapSetsTheImagesOverrideSprite)
{
    // Built by hand because the order of components counts: the image has to be there before the
    // selectable is added, whose awake looks for it.
    qe::GameObject* object = scene->world->MakeObject("Swapped", scene->canvas->get_gameObject());
    object->AddComponent<qe::RectTransform>()->set_sizeDelta(Vector2(40.0f, 40.0f));
    object->AddComponent<qe::CanvasRenderer>();
    qe::UI::Image* image = object->AddComponent<qe::UI::Image>();
    Selectable* control = object->AddComponent<Selectable>();
    ASSERT_EQ(control->GetImage(), image) << "awake took the image as the target graphic";
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, 4, ::Bool::From(false));
    // Each call makes a new sprite over the same texture. The checks compare pointers, so three
    // separate objects are needed to tell the states apart even though they look alike.
    auto sprite = [&] {
        return qe::Sprite::Create(texture, qe::Rect(0.0f, 0.0f, 4.0f, 4.0f), Vector2(0.5f, 0.5f), 100.0f, 0,
                                  Quarn::kSpriteMeshTypeFullRect, qe::Vector4(0, 0, 0, 0));
    };
    qe::UI::SpriteState sprites = {};
    sprites.m_HighlightedSprite = sprite();
    sprites.m_PressedSprite = sprite();
    sprites.m_DisabledSprite = sprite();
    control->SetSpriteState(sprites);
    control->SetTransition(qe::UI::TransitionKind::SpriteSwap);
    scene->world->Frames(1);
    EXPECT_EQ(image->GetOverrideSprite(), nullptr) << "normal shows the image's own sprite";
    control->Select();
    // A swap has no fade, so the override is checked straight after each call with no frame
    // between.
    EXPECT_EQ(image->GetOverrideSprite(), sprites.m_HighlightedSprite);
    control->SetInteractable(::Bool::From(false));
    EXPECT_EQ(image->GetOverrideSprite(), sprites.m_DisabledSprite);
    control->set_enabled(::Bool::From(false));
    EXPECT_EQ(image->GetOverrideSprite(), nullptr) << "disabling restores the own sprite at once";
    scene->world->DestroyNow(texture);
}

TEST_F(UI_Selectable, TransitionsOutsideTheKnownValuesShowNothingOrBlack)
{
    Selectable* control = scene->Make<Selectable>("Control", Vector2(160.0f, 240.0f));
    scene->world->Frames(1);
    // The second argument asks for the change at once, which is why the colour can be read without
    // running a frame. A state with no colour of its own falls back to black.
    control->ApplyStateTransition(static_cast<SelectionState>(7), ::Bool::From(true));
    EXPECT_TRUE(SameColour(Color::Black(), uitest::ShownColour(control->GetTargetGraphic())));
    control->SetTransition(static_cast<qe::UI::TransitionKind>(9));
    // The black left by the step above serves as the marker: a tint applied here would have turned
    // it into the pressed grey.
    control->ApplyStateTransition(SelectionState::Pressed, ::Bool::From(true));
    EXPECT_TRUE(SameColour(Color::Black(), uitest::ShownColour(control->GetTargetGraphic()))) << "no transition applied";

    // The multiplier scales every channel, alpha included.
    control->SetTransition(qe::UI::TransitionKind::ColorTint);
    qe::UI::TransitionColors colours = control->GetColors();
    // Doubling gives (0.4, 0.8, 0.2, 0.6). Each channel is below 0.5 beforehand, so no product
    // reaches 1 and clamping cannot hide a missing multiplication.
    colours.m_DisabledColor = Color(0.2f, 0.4f, 0.1f, 0.3f);
    colours.m_TintMultiplier = 2.0f;
    control->SetColors(colours);
    control->ApplyStateTransition(SelectionState::Disabled, ::Bool::From(true));
    EXPECT_TRUE(SameColour(Color(0.4f, 0.8f, 0.2f, 0.6f), uitest::ShownColour(control->GetTargetGraphic())));
}

// The trigger transition on a real animator: a controller whose states
// "Normal", "Highlighted", "Pressed" and "Disabled" are each entered from
// every state by the trigger of their name, the transitions listed in that
// order. The four triggers are reset before one is set, so that a
// highlight followed by a press within one frame enters "Pressed", which a
// highlight trigger still set would have overtaken (its transition comes
// first).
TEST_F(UI_Selectable, TriggerTransitionsResetTheOthersBeforeSettingTheirOwn)
{
    // The order of this list is part of the test: it fixes the order of the transitions, and
    // Highlighted has to come before Pressed.
    const char* const states[] = {"Normal", "Highlighted", "Pressed", "Disabled"};
    ControllerDesc desc;
    desc.name = "SelectableStates";
    std::vector<ControllerTransitionDesc> transitions;
    for (const char* state : states)
    {
        desc.parameters.push_back(ControllerParameterDesc{state, 9});
        ControllerTransitionDesc transition;
        transition.destination = state;
        transition.conditions = {ControllerConditionDesc{1, state}};
        transitions.push_back(transition);
    }
    ControllerLayerDesc layer;
    // Idle has no trigger leading to it, so finding the animator in Normal later shows that the
    // trigger fired and not that the machine merely started there.
    layer.states.push_back(ControllerStateDesc{"Idle", -1, 1.0f, false, transitions});
    for (const char* state : states)
        layer.states.push_back(ControllerStateDesc{state, -1, 1.0f, false, transitions});
    desc.layers = {layer};
    auto* controller = static_cast<AnimatorController*>(
        ClassRegistry::CreateObject(CLASS_AnimatorController, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    ASSERT_NE(controller, nullptr);
    // The order matters: the controller is reset to a valid empty one, then filled from the
    // description, and only then awakened, so that the awake step sees the finished data.
    controller->Reset();
    std::string error;
    ASSERT_TRUE(WriteAnimatorController(desc, *controller, &error)) << error;
    controller->AwakeFromLoad(kAwakeFromLoadFromFile);

    Selectable* control = scene->Make<Selectable>("Animated", Vector2(160.0f, 240.0f));
    control->SetTransition(qe::UI::TransitionKind::Animation);
    qe::Animator* animator = control->get_gameObject()->AddComponent<qe::Animator>();
    ASSERT_NE(animator, nullptr);
    ::Animator* native = static_cast<::Animator*>(ManagedObjectGetNative(animator));
    // (The state query below reads whichever animator this names.)
    native->SetController(controller);
    // Finds the state by comparing name hashes. An unmatched state is reported as Idle, and a
    // failed query as none, so the two cannot be confused in a failure message.
    auto current = [&] {
        AnimatorStateInfo info = {};
        if (!native->GetAnimatorStateInfo(0, false, info))
            return std::string("none");
        for (const char* state : states)
            if (info.m_Name == ::Animator::StringToHash(state, std::strlen(state)))
                return std::string(state);
        return std::string("Idle");
    };
    // The animator runs from its first frame; a state applied now reaches it.
    scene->world->Frames(2);
    control->ApplyStateTransition(SelectionState::Normal, ::Bool::From(true));
    scene->world->Frames(2);
    EXPECT_EQ(current(), "Normal");

    control->ApplyStateTransition(SelectionState::Highlighted, ::Bool::From(true));
    control->ApplyStateTransition(SelectionState::Pressed, ::Bool::From(true));
    // One frame: one transition.
    scene->world->Frames(1);
    EXPECT_EQ(current(), "Pressed") << "the highlight trigger was reset by the press";
    // A highlight trigger left set would be used up on this second frame and move the animator on
    // to Highlighted, so the state is checked once more.
    scene->world->Frames(1);
    EXPECT_EQ(current(), "Pressed");

    // Goes through the control's own reaction to being locked and not through
    // ApplyStateTransition, so the whole path to the trigger is covered.
    control->SetInteractable(::Bool::From(false));
    scene->world->Frames(2);
    EXPECT_EQ(current(), "Disabled");
    // From here until native is pointed at the second animator, the state query must not be
    // called, because it would read the animator just destroyed.
    scene->world->DestroyNow(control->get_gameObject());

    // Old scene data without a triggers object (the field stays null when it
    // is read): awake gives the control the default one, so its trigger
    // transitions run.
    Selectable* old = scene->Make<Selectable>("Old", Vector2(160.0f, 240.0f));
    old->m_AnimationTriggers = nullptr;
    // Making the control has already run awake once with its triggers in place, so awake is called
    // again by hand to meet the null field.
    old->Table()->Awake(old);
    ASSERT_NE(old->GetAnimationTriggers(), nullptr);
    EXPECT_EQ(mr::StringToUtf8(old->GetAnimationTriggers()->m_PressedTrigger), "Pressed");
    old->SetTransition(qe::UI::TransitionKind::Animation);
    qe::Animator* oldAnimator = old->get_gameObject()->AddComponent<qe::Animator>();
    native = static_cast<::Animator*>(ManagedObjectGetNative(oldAnimator));
    native->SetController(controller);
    scene->world->Frames(2);
    // An empty class name means that no managed exception was raised; without the triggers object
    // this call would have had no trigger name to read.
    EXPECT_EQ(uitest::RaisedClassName([&] { old->ApplyStateTransition(SelectionState::Pressed, ::Bool::From(true)); }), "");
    scene->world->Frames(2);
    EXPECT_EQ(current(), "Pressed");

    scene->world->DestroyNow(old->get_gameObject());
    // The controller was created outside the scene, so the test has to destroy it, and does so
    // last, after both animators that used it are gone.
    DestroyObjectByInstanceID(controller->GetInstanceID());
}

// A white button on the OpenGL ES device over a black clear: its centre
// pixel at the normal look, pressed (the pressed grey) and not interactable
// (the disabled alpha over black).
TEST(UI_SelectableGLES, AButtonsTintReachesTheFrame)
{
    ASSERT_TRUE(s_ControlDoublesAdded);
    // The returned text is the reason why graphics could not start, and empty means ready. A
    // machine without a usable device skips the test and does not fail it.
    const std::string& graphics = uitest::StartUIGraphics();
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    uitest::ControlScene scene(true);
    scene.world->UseDisplaySizedScreen();
    qe::Camera* camera = scene.world->MakeCamera("Camera", 0.0f);
    auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
    nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
    // An opaque black background keeps the sums below simple: a blended pixel is just the tint
    // times its alpha, with nothing added from behind.
    nativeCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    Button* button = scene.Make<Button>("Button", Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f));
    // The scene places by screen pixels of the 320 x 480 screen; here the
    // screen is the display, so the button goes to its centre.
    button->GetTargetGraphic()->GetRectTransform()->set_anchoredPosition(Vector2(0.0f, 0.0f));
    const int centre = uitest::kDisplaySize / 2;
    // Reads the centre pixel of the frame and drops its alpha, because the disabled look is judged
    // by how far the blend darkens the colour.
    auto shown = [&] {
        uint8_t rgba[4] = {};
        EXPECT_TRUE(scene.world->FramePixel(centre, centre, rgba));
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
    };
    scene.world->Frames(3);
    EXPECT_EQ(shown(), (std::vector<int>{255, 255, 255})) << "normal";

    // The press as the input module delivers it.
    qe::UI::PointerEventRecord* press = qe::UI::PointerEventRecord::New(scene.system);
    press->button = qe::UI::PointerButton::Left;
    press->pressedObject = button->get_gameObject();
    // The enter has to come before the press: a control that is held down with the pointer outside
    // shows the highlight, so the down event alone would not give the pressed grey.
    qe::UI::EventExecution::Execute(button->get_gameObject(), press, UIEventKind::PointerEnter);
    qe::UI::EventExecution::Execute(button->get_gameObject(), press, UIEventKind::PointerDown);
    scene.world->Frames(8);
    for (int channel : shown())
        EXPECT_NEAR(channel, 200, 2) << "pressed";

    // The pointer is still down and inside, yet the disabled look must win. The expected value is
    // 200 * 128 / 255, about 100.4, and the margin of 3 leaves room for rounding in the blend.
    button->SetInteractable(::Bool::From(false));
    scene.world->Frames(8);
    // 200 at alpha 128/255 over black.
    for (int channel : shown())
        EXPECT_NEAR(channel, 100, 3) << "disabled";
}
