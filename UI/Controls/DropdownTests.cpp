// Drop-downs made by the default control factory on a code-built overlay
// canvas (320 x 480): taps through the standalone input module on the
// harness's frames, submits and cancels through the event system, the value
// events recorded in the order raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Controls/DefaultControlFactory.h"
#include "UI/Controls/Dropdown.h"
#include "UI/Controls/Toggle.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/Graphics/Image.h"
#include "UI/Testing/ControlDoubles.h"
#include "UI/Testing/TextDoubles.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::UI::DefaultControlFactory;
using qe::UI::Dropdown;
using qe::UI::DropdownListItem;

namespace
{
// The comma expression registers the test doubles during static initialisation, before a test can
// start the player, and leaves the flag true as proof that the call ran.
const bool s_DropdownDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// One journal serves the whole process, so the fixture empties it before each test and Take()
// empties it after each look.
std::vector<int32_t>& DropdownValueJournal()
{
    static std::vector<int32_t> values;
    return values;
}
// The delegate is bound to the drop-down, which arrives as the first argument. Only the value is
// kept, so the journal can't tell two drop-downs apart and the tests work with one at a time.
void RecordDropdownValue(Dropdown* dropdown, int32_t value)
{
    (void)dropdown;
    DropdownValueJournal().push_back(value);
}
typedef std::vector<int32_t> DropdownValues;
typedef std::vector<std::string> Lines;

// A null or destroyed object gives "(none)" instead of a call through a dead reference, so a
// missing object shows up as a failed comparison.
std::string DropdownObjectName(qe::Object* object)
{
    return qe::Object::op_Implicit(object).IsTrue() ? mr::StringToUtf8(object->get_name()) : std::string("(none)");
}

// The centre of a rect transform on the screen (an overlay canvas at scale
// 1: world units are screen pixels).
Vector2 DropdownScreenCentre(qe::RectTransform* rect)
{
    // Corners 0 and 2 lie on one diagonal, so their midpoint is the centre whatever the pivot.
    auto* corners = static_cast<ManagedArrayOf<qe::Vector3>*>(mr::ArrayNew(mr::ClassOf<qe::Vector3>(), 4));
    rect->FillWorldCornerPoints(corners);
    return Vector2((corners->Get(0).x + corners->Get(2).x) / 2.0f, (corners->Get(0).y + corners->Get(2).y) / 2.0f);
}

qe::RectTransform* DropdownTestRect(qe::Component* component)
{
    return mr::Cast<qe::RectTransform>(component->get_transform());
}

// The same reading as the fixture's ListAlpha, for the graphics test, which has no fixture. The
// list object must exist, shown or closing.
float DropdownListAlphaOf(Dropdown* dropdown)
{
    return dropdown->m_ListObject->GetComponent<qe::CanvasGroup>()->get_alpha();
}

class UI_Dropdown : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_DropdownDoublesAdded);
        // An empty string means the player started; other text becomes the failure message. A
        // fatal failure here keeps the test body from running, so bodies may use the scene
        // unchecked, and TearDown still runs and resets an empty pointer harmlessly.
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        scene = std::make_unique<uitest::ControlScene>();
        DropdownValueJournal().clear();
    }
    void TearDown() override { scene.reset(); }

    // A factory drop-down under the canvas, centred at the screen point,
    // recording its value events.
    Dropdown* MakeDropdown(Vector2 centre)
    {
        qe::GameObject* root = DefaultControlFactory::MakeDropdown(DefaultControlFactory::Resources{});
        DefaultControlFactory::AttachToParent(root, scene->canvas->get_gameObject());
        // The position is an offset from the canvas centre: the screen point (160, 300) less (160,
        // 240) becomes (0, 60).
        DropdownTestRect(root->get_transform())
            ->set_anchoredPosition(centre - Vector2(uitest::kScreenWidth / 2.0f, uitest::kScreenHeight / 2.0f));
        Dropdown* dropdown = root->GetComponent<Dropdown>();
        dropdown->GetOnValueChanged()->AddListener(
            mr::DelegateFromFunction<qe::Events::EventActionOf<int32_t>>(dropdown, &RecordDropdownValue));
        return dropdown;
    }
    void SetOptions(Dropdown* dropdown, int count)
    {
        // The options are added straight to the list behind the drop-down's back, so the caption
        // only follows through the refresh at the end. The stored value is not written here, and
        // no value event is expected from a change of options.
        dropdown->ClearOptions();
        for (int i = 0; i < count; ++i)
            dropdown->GetOptions()->Add(qe::UI::DropdownOption::New(mr::StringFromUtf8(("Option " + std::to_string(i)).c_str())));
        dropdown->RefreshShownValue();
    }
    void Tap(Vector2 at)
    {
        // The touch goes down in the next frame and up in the one after, and both frames run here.
        // From frame 5, the finger is down at 6 and up at 7, so the click has been handled when
        // this returns.
        const int frame = scene->world->FrameNumber() + 1;
        scene->world->TouchDown(frame, 1, at);
        scene->world->TouchUp(frame + 1, 1, at);
        scene->world->Frames(2);
    }
    // Sends the event straight to the target with the event system's cached record, without the
    // input module and regardless of what is selected.
    void Execute(qe::GameObject* target, qe::UI::UIEventKind kind)
    {
        qe::UI::EventExecution::Execute(target, scene->system->GetEventRecordCache(), kind);
    }
    static std::string Caption(Dropdown* dropdown) { return mr::StringToUtf8(dropdown->GetCaptionLabel()->GetText()); }
    static float ListAlpha(Dropdown* dropdown)
    {
        return dropdown->m_ListObject->GetComponent<qe::CanvasGroup>()->get_alpha();
    }
    // Names come in the order of the shown items, which is the order of the options, so one
    // comparison checks the count, order and text together.
    static Lines ItemNames(Dropdown* dropdown)
    {
        Lines names;
        for (int32_t i = 0; i < dropdown->m_ShownItems->get_Count(); ++i)
            names.push_back(DropdownObjectName(dropdown->m_ShownItems->get_Item(i)->get_gameObject()));
        return names;
    }
    static DropdownValues Take()
    {
        // This has to be a copy, not a reference, because the journal is cleared before the values
        // are returned. Each call therefore sees only the events raised since the one before.
        DropdownValues values = DropdownValueJournal();
        DropdownValueJournal().clear();
        return values;
    }

    std::unique_ptr<uitest::ControlScene> scene;
};
}  // namespace

// Follows one drop-down through a whole cycle: open by tap, choose, fade out, destruction, and
// open again by submit. The later steps rely on the value 2 chosen in the middle.
TEST_F(UI_Dropdown, ATapOpensTheListAndATapOnAnItemChoosesIt)
{
    Dropdown* dropdown = MakeDropdown(Vector2(160.0f, 300.0f));
    scene->world->Frames(1);
    EXPECT_EQ(Caption(dropdown), "One");
    EXPECT_FALSE(dropdown->m_ListTemplate->get_gameObject()->get_activeSelf().IsTrue());

    Tap(Vector2(160.0f, 300.0f));
    ASSERT_TRUE(dropdown->IsListShown().IsTrue());
    EXPECT_EQ(DropdownObjectName(dropdown->m_ListObject), "Dropdown List");
    EXPECT_EQ(ItemNames(dropdown), (Lines{"Item 0: One", "Item 1: Two", "Item 2: Three"}));
    EXPECT_EQ(DropdownObjectName(dropdown->m_ClickBlocker), "Blocker");
    EXPECT_EQ(dropdown->m_ListObject->GetComponent<qe::Canvas>()->get_sortingOrder(), 30000);
    // One order below the list, so that a tap on an item reaches the item and not the blocker.
    EXPECT_EQ(dropdown->m_ClickBlocker->GetComponent<qe::Canvas>()->get_sortingOrder(), 29999);
    EXPECT_FALSE(dropdown->m_ListTemplate->get_gameObject()->get_activeSelf().IsTrue());

    // The current item is on and selected, the first at the top, and up/down
    // lead from one item to the next.
    qe::UI::Toggle* first = dropdown->m_ShownItems->get_Item(0)->m_Toggle;
    qe::UI::Toggle* second = dropdown->m_ShownItems->get_Item(1)->m_Toggle;
    qe::UI::Toggle* third = dropdown->m_ShownItems->get_Item(2)->m_Toggle;
    EXPECT_TRUE(first->GetIsOn().IsTrue());
    EXPECT_FALSE(second->GetIsOn().IsTrue());
    EXPECT_EQ(scene->system->get_currentSelectedObject(), first->get_gameObject());
    // Screen y grows upwards, so the item nearer the top has the larger y.
    EXPECT_GT(DropdownScreenCentre(DropdownTestRect(first)).y, DropdownScreenCentre(DropdownTestRect(second)).y);
    EXPECT_GT(DropdownScreenCentre(DropdownTestRect(second)).y, DropdownScreenCentre(DropdownTestRect(third)).y);
    EXPECT_LT(DropdownScreenCentre(DropdownTestRect(first)).y, 300.0f) << "the list hangs below the control";
    // The middle item is the one with a neighbour on both sides, so it shows both links; the first
    // item then shows that navigation does not wrap round at the top.
    const qe::UI::Navigation navigation = second->GetNavigation();
    EXPECT_EQ(navigation.m_Mode, qe::UI::NavigationMode::Explicit);
    EXPECT_EQ(navigation.m_SelectOnUp, first);
    EXPECT_EQ(navigation.m_SelectOnDown, third);
    EXPECT_EQ(first->GetNavigation().m_SelectOnDown, second);
    EXPECT_EQ(first->GetNavigation().m_SelectOnUp, nullptr);

    // The fade in runs 0.15 s.
    EXPECT_GT(ListAlpha(dropdown), 0.0f);
    // Strictly between 0 and 1 means that the fade has started but not ended by the frame in which
    // the finger was lifted.
    EXPECT_LT(ListAlpha(dropdown), 1.0f);
    // Eight harness frames outlast the fade. The comparison with 1 is exact, so the fade must
    // finish on its end value and not just near it.
    scene->world->Frames(8);
    EXPECT_EQ(ListAlpha(dropdown), 1.0f);

    // The third item has index 2, which is the value and the single event expected below.
    Tap(DropdownScreenCentre(DropdownTestRect(third)));
    EXPECT_EQ(dropdown->GetValue(), 2);
    EXPECT_EQ(Take(), (DropdownValues{2}));
    EXPECT_EQ(Caption(dropdown), "Three");
    // The blocker goes at once, while the list lives on to fade, so the rest of the canvas can be
    // used again during the closing.
    EXPECT_EQ(dropdown->m_ClickBlocker, nullptr);
    // The selection returns to the control; left on the item, it would point at an object about to
    // be destroyed.
    EXPECT_EQ(scene->system->get_currentSelectedObject(), dropdown->get_gameObject());
    ASSERT_TRUE(dropdown->IsListShown().IsTrue()) << "closing: the list fades out first";
    qe::GameObject* closing = dropdown->m_ListObject;
    EXPECT_LT(ListAlpha(dropdown), 1.0f);
    // A show while closing does nothing.
    dropdown->ShowList();
    EXPECT_EQ(dropdown->m_ListObject, closing);
    // The destruction waits 0.15 s of real time after the hide, and nine frames are enough to pass
    // it.
    scene->world->Frames(9);
    EXPECT_FALSE(dropdown->IsListShown().IsTrue());
    // The managed reference is still held here, but it converts to false once the object it names
    // is destroyed, which tells destruction from a mere reset of the field.
    EXPECT_FALSE(qe::Object::op_Implicit(closing).IsTrue());
    EXPECT_EQ(dropdown->m_ShownItems->get_Count(), 0);

    // Open again by submit: the chosen item is the one on.
    Execute(dropdown->get_gameObject(), qe::UI::UIEventKind::Submit);
    ASSERT_TRUE(dropdown->IsListShown().IsTrue());
    // The item clones take their on state from the current value 2, not from the state of the
    // template's toggle or of the earlier list.
    EXPECT_TRUE(dropdown->m_ShownItems->get_Item(2)->m_Toggle->GetIsOn().IsTrue());
    EXPECT_FALSE(dropdown->m_ShownItems->get_Item(0)->m_Toggle->GetIsOn().IsTrue());
    EXPECT_TRUE(uitest::LoggedErrors().empty());
}

// Each round uses a new drop-down at value 0 and must leave the value, the caption and the journal
// as they were.
TEST_F(UI_Dropdown, EachWayOfClosingHidesTheListWithoutAValueEvent)
{
    enum class Close
    {
        TapTheCurrentItem,
        TapTheBlocker,
        CancelOnAnItem,
        CancelOnTheControl,
    };
    const struct
    {
        const char* what;
        Close close;
    } cases[] = {
        {"tapping the current item", Close::TapTheCurrentItem},
        {"tapping outside the list", Close::TapTheBlocker},
        {"cancel on an item", Close::CancelOnAnItem},
        {"cancel on the control", Close::CancelOnTheControl},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Dropdown* dropdown = MakeDropdown(Vector2(160.0f, 300.0f));
        scene->world->Frames(1);
        Tap(Vector2(160.0f, 300.0f));
        ASSERT_TRUE(dropdown->IsListShown().IsTrue());
        // The fade in has to finish first. Otherwise an alpha below 1 after the close could still
        // belong to the opening and would prove nothing.
        scene->world->Frames(8);
        DropdownListItem* current = dropdown->m_ShownItems->get_Item(0);
        switch (c.close)
        {
        // This item is already on, so the tap chooses index 0 again: the list closes, but the
        // value doesn't change and no event is raised.
        case Close::TapTheCurrentItem: Tap(DropdownScreenCentre(current->m_RectTransform)); break;
        // The point (20, 460) is in the upper left of the canvas, away from the control and its
        // list, so the blocker is what receives the tap.
        case Close::TapTheBlocker: Tap(Vector2(20.0f, 460.0f)); break;
        // The cancel goes to an item that is not the current one, which shows that closing this
        // way does not choose it.
        case Close::CancelOnAnItem: Execute(dropdown->m_ShownItems->get_Item(1)->get_gameObject(), qe::UI::UIEventKind::Cancel); break;
        case Close::CancelOnTheControl: Execute(dropdown->get_gameObject(), qe::UI::UIEventKind::Cancel); break;
        }
        EXPECT_EQ(dropdown->m_ClickBlocker, nullptr);
        EXPECT_LT(ListAlpha(dropdown), 1.0f) << "fading out";
        scene->world->Frames(9);
        EXPECT_FALSE(dropdown->IsListShown().IsTrue());
        EXPECT_EQ(dropdown->GetValue(), 0);
        EXPECT_TRUE(Take().empty());
        EXPECT_EQ(Caption(dropdown), "One");
        // The next round builds its drop-down at the same point, so this one must be gone before
        // the next tap.
        scene->world->DestroyNow(dropdown->get_gameObject());
        scene->world->Frames(1);
    }
}

// The fade and the delayed destruction run on real time: at time scale 0
// the list opens and closes as fast.
TEST_F(UI_Dropdown, AtTimeScaleZeroTheListStillFadesAndGoesOnRealTime)
{
    Dropdown* dropdown = MakeDropdown(Vector2(160.0f, 300.0f));
    scene->world->Frames(1);
    // Time stops before the list opens, so both the opening and the closing run wholly at scale 0.
    scene->world->SetTimeScale(0.0f);
    Tap(Vector2(160.0f, 300.0f));
    ASSERT_TRUE(dropdown->IsListShown().IsTrue());
    const float early = ListAlpha(dropdown);
    EXPECT_GT(early, 0.0f);
    scene->world->Frames(8);
    EXPECT_EQ(ListAlpha(dropdown), 1.0f);
    dropdown->HideList();
    // Three frames are fewer than the closing needs, so the list must still exist and be partly
    // faded. With the six frames below that makes nine, the same count that suffices at normal
    // time scale.
    scene->world->Frames(3);
    ASSERT_TRUE(dropdown->IsListShown().IsTrue());
    EXPECT_LT(ListAlpha(dropdown), 1.0f);
    scene->world->Frames(6);
    EXPECT_FALSE(dropdown->IsListShown().IsTrue());
}

// An inactive drop-down schedules no destruction: the faded list stays until
// the next hide while active.
TEST_F(UI_Dropdown, AHideWhileInactiveLeavesTheListForTheNextHide)
{
    Dropdown* dropdown = MakeDropdown(Vector2(160.0f, 300.0f));
    scene->world->Frames(1);
    dropdown->ShowList();
    ASSERT_TRUE(dropdown->IsListShown().IsTrue());
    // Disabling the component is enough to make the drop-down inactive for the hide; its game
    // object stays active.
    dropdown->set_enabled(::Bool::From(false));
    dropdown->HideList();
    // Twelve frames are more than the nine that see the list destroyed elsewhere, so a list still
    // there was not merely late.
    scene->world->Frames(12);
    EXPECT_TRUE(dropdown->IsListShown().IsTrue());
    dropdown->set_enabled(::Bool::From(true));
    // Enabling alone does not remove the leftover list. A second hide has to accept a list that
    // has already been faded and start its destruction.
    dropdown->HideList();
    scene->world->Frames(9);
    EXPECT_FALSE(dropdown->IsListShown().IsTrue());
}

// The content height is 20 per option plus 8. Three options need 3 x 20 + 8 = 68 and shrink the
// list to that, seven need 148 and still shrink it by 2, and ten need 208, so the list stays at
// 150 and the content is taller than it.
TEST_F(UI_Dropdown, TheContentHoldsEveryItemAndTheListShrinksWhenItNeedsLess)
{
    // The factory's template: 150 high; items 20 high with 4 above and
    // below inside the content.
    const struct
    {
        int options;
        float content;
        float list;
    } cases[] = {
        {3, 68.0f, 68.0f},
        {7, 148.0f, 148.0f},
        {10, 208.0f, 150.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options);
        Dropdown* dropdown = MakeDropdown(Vector2(160.0f, 400.0f));
        SetOptions(dropdown, c.options);
        scene->world->Frames(1);
        dropdown->ShowList();
        ASSERT_TRUE(dropdown->IsListShown().IsTrue());
        qe::RectTransform* list = DropdownTestRect(dropdown->m_ListObject->get_transform());
        // The items' parent is the content, which is sized apart from the list around it.
        qe::RectTransform* content = mr::Cast<qe::RectTransform>(dropdown->m_ShownItems->get_Item(0)->m_RectTransform->GetParent());
        EXPECT_FLOAT_EQ(content->get_rect().GetHeight(), c.content);
        EXPECT_FLOAT_EQ(list->get_rect().GetHeight(), c.list);
        ASSERT_EQ(dropdown->m_ShownItems->get_Count(), c.options);
        for (int i = 0; i < c.options; ++i)
        {
            qe::RectTransform* item = dropdown->m_ShownItems->get_Item(i)->m_RectTransform;
            // Both anchors sit at the content's bottom edge, so the positions below count upwards
            // from there.
            EXPECT_EQ(item->get_anchorMin().y, 0.0f);
            EXPECT_EQ(item->get_anchorMax().y, 0.0f);
            // The last option is lowest. With three options, item 0 is at 4 + 20 x 2 + 10 = 54 and
            // item 2 at 4 + 0 + 10 = 14. Item 0 then ends at 64, which is 4 below the content's
            // top at 68. The 10 is half an item, from its lower edge to its centre.
            EXPECT_FLOAT_EQ(item->get_anchoredPosition().y, 4.0f + 20.0f * static_cast<float>(c.options - 1 - i) + 10.0f);
            EXPECT_FLOAT_EQ(item->get_sizeDelta().y, 20.0f);
        }
        // Destroying the list and blocker directly saves waiting for a fade. Both go before their
        // drop-down, so nothing of this round is left for the next.
        scene->world->DestroyNow(dropdown->m_ListObject);
        scene->world->DestroyNow(dropdown->m_ClickBlocker);
        scene->world->DestroyNow(dropdown->get_gameObject());
        scene->world->Frames(1);
    }
}

TEST_F(UI_Dropdown, AListLeavingTheCanvasFlipsOncePerAxis)
{
    // The template placed beside or above the control, so that each edge
    // of the 320 x 480 canvas can be crossed.
    const struct
    {
        const char* what;
        Vector2 centre;
        Vector2 anchor;  // both anchors of the template
        Vector2 pivot;
        Vector2 size;
        // A flip turns the pivot on its axis into 1 minus itself: (0.5, 1) becomes (0.5, 0) on the
        // vertical axis, and (0, 1) becomes (1, 0) when both axes flip. A pivot of 0.5 looks the
        // same either way, so each row flips along the axis where its pivot is 0 or 1.
        Vector2 flippedPivot;
    } cases[] = {
        {"below, near the bottom edge", Vector2(160.0f, 60.0f), Vector2(0.5f, 0.0f), Vector2(0.5f, 1.0f), Vector2(160.0f, 150.0f),
         Vector2(0.5f, 0.0f)},
        {"below, with room", Vector2(160.0f, 300.0f), Vector2(0.5f, 0.0f), Vector2(0.5f, 1.0f), Vector2(160.0f, 150.0f),
         Vector2(0.5f, 1.0f)},
        {"above, near the top edge", Vector2(160.0f, 420.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 0.0f), Vector2(160.0f, 150.0f),
         Vector2(0.5f, 1.0f)},
        {"right, near the right edge", Vector2(200.0f, 300.0f), Vector2(1.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(100.0f, 100.0f),
         Vector2(1.0f, 0.5f)},
        {"left, near the left edge", Vector2(120.0f, 300.0f), Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(100.0f, 100.0f),
         Vector2(0.0f, 0.5f)},
        {"below and right, near both", Vector2(200.0f, 60.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(100.0f, 150.0f),
         Vector2(1.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Dropdown* dropdown = MakeDropdown(c.centre);
        // Ten options need 208, more than each template height used here, so the list keeps the
        // size of its row. With few options it would shrink and might no longer cross the edge.
        SetOptions(dropdown, 10);
        qe::RectTransform* templ = dropdown->m_ListTemplate;
        // The template is changed before the first show, and the list, being its clone, takes over
        // these values. With the anchored position at zero, the pivot lies exactly on the anchor
        // point of the control.
        templ->set_anchorMin(c.anchor);
        templ->set_anchorMax(c.anchor);
        templ->set_pivot(c.pivot);
        templ->set_anchoredPosition(Vector2(0.0f, 0.0f));
        templ->set_sizeDelta(c.size);
        scene->world->Frames(1);
        dropdown->ShowList();
        ASSERT_TRUE(dropdown->IsListShown().IsTrue());
        qe::RectTransform* list = DropdownTestRect(dropdown->m_ListObject->get_transform());
        // In the first row the control is centred at y 60 and the list is 150 high, so hanging
        // down it would pass below 0; it must end up standing on the control with its pivot at the
        // bottom.
        EXPECT_EQ(list->get_pivot(), c.flippedPivot);
        // Flipped or not, the list now lies inside the canvas.
        auto* corners = static_cast<ManagedArrayOf<qe::Vector3>*>(mr::ArrayNew(mr::ClassOf<qe::Vector3>(), 4));
        list->FillWorldCornerPoints(corners);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_GE(corners->Get(k).x, 0.0f);
            EXPECT_LE(corners->Get(k).x, 320.0f);
            EXPECT_GE(corners->Get(k).y, 0.0f);
            EXPECT_LE(corners->Get(k).y, 480.0f);
        }
        scene->world->DestroyNow(dropdown->m_ListObject);
        scene->world->DestroyNow(dropdown->m_ClickBlocker);
        scene->world->DestroyNow(dropdown->get_gameObject());
        scene->world->Frames(1);
    }
}

TEST_F(UI_Dropdown, SettingTheValueClampsAndRaisesOnlyOnAChange)
{
    Dropdown* dropdown = MakeDropdown(Vector2(160.0f, 300.0f));
    // The rows run in order on one drop-down and each starts from the value the row before it
    // left: 0, 1, 1, 2, 0. The second row is "the same value" only because the first has set it.
    const struct
    {
        const char* what;
        int options;
        int32_t value;
        int32_t stored;
        DropdownValues events;
        const char* caption;
    } cases[] = {
        {"another option", 3, 1, 1, {1}, "Option 1"},
        {"the same value", 3, 1, 1, {}, "Option 1"},
        {"past the end: the last", 3, 7, 2, {2}, "Option 2"},
        {"below 0: the first", 3, -4, 0, {0}, "Option 0"},
        {"without options: nothing", 0, 2, 0, {}, ""},
    };
    // No row has -1 options, so the first row always fills the list. Later rows refill it only
    // when the count changes, which leaves the option objects alone between rows that share a
    // count.
    int options = -1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (options != c.options)
            SetOptions(dropdown, c.options);
        options = c.options;
        dropdown->SetValue(c.value);
        EXPECT_EQ(dropdown->GetValue(), c.stored);
        EXPECT_EQ(Take(), c.events);
        EXPECT_EQ(Caption(dropdown), c.caption);
    }
    // The shown value clamps as well, and the empty option has no image.
    dropdown->m_Value = 9;
    // The field was written directly, past the setter's clamp, and refilling the options keeps the
    // 9. The refresh has to clamp for itself: index 9 with two options shows index 1.
    SetOptions(dropdown, 2);
    EXPECT_EQ(Caption(dropdown), "Option 1");
}

// Each round breaks one thing in a fresh factory drop-down before its first show, since the
// template is checked only once.
TEST_F(UI_Dropdown, ABrokenTemplateIsRefusedWithItsErrorAndLeftInactive)
{
    enum class Break
    {
        NoTemplate,
        NoToggle,
        ToggleOnTheTemplate,
        ItemParentNotRect,
        ItemNotRect,
        LabelOutsideTheItem,
        IconOutsideTheItem,
    };
    const struct
    {
        const char* what;
        Break kind;
        const char* error;
        // The name of the object logged with the error: the drop-down itself when there is no
        // template, otherwise the template.
        const char* context;
    } cases[] = {
        {"no template", Break::NoTemplate, Dropdown::kMissingTemplateError, "Dropdown"},
        {"no toggle", Break::NoToggle, Dropdown::kNoItemToggleError, "Template"},
        {"the toggle on the template", Break::ToggleOnTheTemplate, Dropdown::kNoItemToggleError, "Template"},
        {"the item's parent no rect transform", Break::ItemParentNotRect, Dropdown::kItemParentError, "Template"},
        {"the item no rect transform", Break::ItemNotRect, Dropdown::kItemParentError, "Template"},
        {"the label outside the item", Break::LabelOutsideTheItem, Dropdown::kItemLabelError, "Template"},
        {"the icon outside the item", Break::IconOutsideTheItem, Dropdown::kItemIconError, "Template"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Dropdown* dropdown = MakeDropdown(Vector2(160.0f, 300.0f));
        qe::RectTransform* templ = dropdown->m_ListTemplate;
        // The item is reached through its label, so it has to be looked up before the switch,
        // where some cases replace the label or destroy the item.
        qe::GameObject* item = dropdown->GetItemLabel()->get_transform()->GetParent()->get_gameObject();
        switch (c.kind)
        {
        case Break::NoTemplate: dropdown->SetListTemplate(nullptr); break;
        case Break::NoToggle: scene->world->DestroyNow(item->GetComponent<qe::UI::Toggle>()); break;
        case Break::ToggleOnTheTemplate:
            // The toggle moves from the item to the template's own object. Only a toggle below
            // that object counts as an item, so the error is the one for no toggle at all.
            scene->world->DestroyNow(item->GetComponent<qe::UI::Toggle>());
            templ->get_gameObject()->AddComponent<qe::UI::Toggle>();
            break;
        case Break::ItemParentNotRect:
        {
            // The item keeps its rect transform here; only the new object between it and the
            // template lacks one.
            qe::GameObject* plain = scene->world->MakeObject("Plain", templ->get_gameObject());
            item->get_transform()->SetParent(plain->get_transform(), ::Bool::From(false));
            break;
        }
        case Break::ItemNotRect:
        {
            qe::GameObject* plain = scene->world->MakeObject("PlainItem", item->get_transform()->GetParent()->get_gameObject());
            plain->AddComponent<qe::UI::Toggle>();
            // The original item must go, so that the plain object's toggle is the one found. Its
            // label goes with it, and clearing the reference keeps a label outside the item from
            // being a second fault.
            scene->world->DestroyNow(item);
            dropdown->SetItemLabel(nullptr);
            break;
        }
        case Break::LabelOutsideTheItem:
            // The caption label is a valid text, but it belongs to the control and not to the
            // item, which is what the check refuses.
            dropdown->SetItemLabel(dropdown->GetCaptionLabel());
            break;
        case Break::IconOutsideTheItem:
            dropdown->SetItemIcon(dropdown->get_gameObject()->GetComponent<qe::UI::Image>());
            break;
        }
        // Cleared after the setup, so the comparisons below demand exactly one error with one
        // context, and nothing logged earlier can stand in for it.
        uitest::LoggedErrors().clear();
        uitest::LoggedErrorContexts().clear();
        dropdown->ShowList();
        EXPECT_FALSE(dropdown->IsListShown().IsTrue());
        EXPECT_EQ(dropdown->m_ClickBlocker, nullptr);
        EXPECT_EQ(uitest::LoggedErrors(), (Lines{c.error}));
        EXPECT_EQ(uitest::LoggedErrorContexts(), (Lines{c.context}));
        if (c.kind != Break::NoTemplate)
            EXPECT_FALSE(templ->get_gameObject()->get_activeSelf().IsTrue());
        scene->world->DestroyNow(dropdown->get_gameObject());
        scene->world->Frames(1);
    }

    // Options holding a null entry are refused before any list is made.
    Dropdown* dropdown = MakeDropdown(Vector2(160.0f, 300.0f));
    // The null follows three good options, and it still stops the whole show rather than just its
    // own item.
    dropdown->GetOptions()->Add(nullptr);
    uitest::LoggedErrors().clear();
    dropdown->ShowList();
    EXPECT_FALSE(dropdown->IsListShown().IsTrue());
    EXPECT_EQ(uitest::LoggedErrors(), (Lines{Dropdown::kNullOptionError}));
}

// A hide's destruction belongs to the list it faded: when that list is
// destroyed by other means (as a scene reload does) and a new one is shown,
// the old timer leaves the new one alone.
TEST_F(UI_Dropdown, AnOldDestructionLeavesANewerListAlone)
{
    Dropdown* dropdown = MakeDropdown(Vector2(160.0f, 300.0f));
    scene->world->Frames(1);
    dropdown->ShowList();
    qe::GameObject* first = dropdown->m_ListObject;
    dropdown->HideList();
    // The timer of the hide is still pending. With its list destroyed, the drop-down counts as
    // showing nothing, so the next show is not refused as it would be during a closing.
    scene->world->DestroyNow(first);
    dropdown->ShowList();
    ASSERT_TRUE(dropdown->IsListShown().IsTrue());
    qe::GameObject* second = dropdown->m_ListObject;
    // Ten frames carry the old timer past its 0.15 s while the second list is open.
    scene->world->Frames(10);
    EXPECT_EQ(dropdown->m_ListObject, second);
    EXPECT_TRUE(qe::Object::op_Implicit(second).IsTrue());
    // Three, and not six or zero: the first list's items are no longer counted, and the old timer
    // has not cleared the new ones.
    EXPECT_EQ(dropdown->m_ShownItems->get_Count(), 3);
}

// A 256 x 192 picture on the OpenGL ES device: a red control under the
// lower part of the screen, a factory drop-down above it, opened by code.
// The list's items (light grey backgrounds, dark labels in the default font)
// cover the red; the transparent blocker over the rest of the canvas leaves
// the red as it was.
TEST(UI_DropdownGLES, AnOpenedListDrawsItsItemsOverTheControlBeneathAndTheBlockerLeavesItAlone)
{
    ASSERT_TRUE(s_DropdownDoublesAdded);
    // An empty string means the device is ready. Other text is the reason, and the test is skipped
    // with it instead of failing on a machine without the device.
    const std::string& graphics = uitest::StartUIGraphics();
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    // Declared before the scene so that it is destroyed after it: the font outlives the texts that
    // use it.
    uitest::ScopedBuiltinDefaultFont defaultFont(14);
    uitest::ControlScene scene(true);
    const int width = 256;
    const int height = 192;
    scene.world->UseScreenOfSize(width, height);
    qe::Camera* camera = scene.world->MakeCamera("Camera", 0.0f);
    auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
    // The clear colour is black, so a red pixel can only come from the control beneath.
    nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
    nativeCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    // The control beneath: red over the screen's lower 140 rows.
    uitest::TestGraphic* beneath = uitest::MakeGraphic(*scene.world, "Beneath", scene.canvas->get_gameObject(),
                                                       Vector2(static_cast<float>(width), 140.0f));
    // The centre is to be at y 70, and positions count from the canvas centre at 96, so the offset
    // is -26. At 140 high, the graphic covers y 0 to 140.
    beneath->GetRectTransform()->set_anchoredPosition(Vector2(0.0f, 70.0f - height / 2.0f));
    beneath->SetColour(qe::Color(1.0f, 0.0f, 0.0f, 1.0f));

    // The drop-down's centre at (128, 160): its list hangs from y 147 down,
    // items 20 high from 4 below the top (centres at 133, 113 and 93).
    qe::GameObject* root = DefaultControlFactory::MakeDropdown(DefaultControlFactory::Resources{});
    DefaultControlFactory::AttachToParent(root, scene.canvas->get_gameObject());
    DropdownTestRect(root->get_transform())->set_anchoredPosition(Vector2(0.0f, 160.0f - height / 2.0f));
    Dropdown* dropdown = root->GetComponent<Dropdown>();
    // Callers count y from the bottom of the screen and the frame is read from the top, so y 113
    // is row 192 - 1 - 113 = 78. If the read fails, the check reports it and the pixel stays
    // black.
    auto pixel = [&](int x, int screenY) {
        uint8_t rgba[4] = {};
        EXPECT_TRUE(scene.world->FramePixel(x, height - 1 - screenY, rgba));
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
    };
    auto red = [](const std::vector<int>& c) { return c[0] > 200 && c[1] < 40 && c[2] < 40; };
    scene.world->Frames(2);
    // This point will lie on the second item once the list is open, so the same pixel shows the
    // control beneath before, the item during, and the control again after.
    EXPECT_TRUE(red(pixel(150, 113))) << "before the list: the control beneath";

    dropdown->ShowList();
    ASSERT_TRUE(dropdown->IsListShown().IsTrue());
    scene.world->Frames(10);
    // The list must be fully opaque before pixels are compared, or the red beneath would mix into
    // the greys.
    ASSERT_EQ(DropdownListAlphaOf(dropdown), 1.0f);
    // The first item is the selection: its background shows the toggle's
    // highlighted tint (245 / 255) over the item grey.
    const struct
    {
        // The item's grey is 245. The selected first item is tinted by 245 / 255, and 245 x 245 /
        // 255 is about 235; the other two keep 245.
        int y;
        int grey;
    } items[] = {{133, 235}, {113, 245}, {93, 245}};
    for (const auto& item : items)
    {
        const std::vector<int> background = pixel(150, item.y);
        EXPECT_NEAR(background[0], item.grey, 2) << "an item's background at y " << item.y;
        EXPECT_NEAR(background[1], item.grey, 2);
        EXPECT_NEAR(background[2], item.grey, 2);
    }
    // The first item's label "One" starts 20 right of the list's left edge
    // (x 48): dark text pixels lie there, none further right.
    auto darkIn = [&](int x0, int x1, int y0, int y1) {
        // Counts the pixels whose three channels are all below 150, with both ends of each range
        // included. The item greys of 235 and 245 stay well above that limit, and so does the red
        // channel of the control beneath.
        int dark = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const std::vector<int> c = pixel(x, y);
                dark += c[0] < 150 && c[1] < 150 && c[2] < 150;
            }
        return dark;
    };
    // The label starts at x 48 + 20 = 68, so the range from 66 leaves a small margin; y 126 to 140
    // surrounds the first item's centre at 133.
    EXPECT_GT(darkIn(66, 100, 126, 140), 10) << "the label's glyphs";
    EXPECT_EQ(darkIn(150, 185, 126, 140), 0) << "nothing right of the label";
    // Outside the list the blocker covers the canvas and draws nothing.
    ASSERT_TRUE(qe::Object::op_Implicit(dropdown->m_ClickBlocker).IsTrue());
    // The list spans x 48 to 208 and, with three items, y 147 down to 147 - 68 = 79. The three
    // points lie left of it, right of it and below it, all within the red area.
    EXPECT_TRUE(red(pixel(20, 113)));
    EXPECT_TRUE(red(pixel(230, 40)));
    EXPECT_TRUE(red(pixel(128, 40))) << "below the list";

    dropdown->HideList();
    scene.world->Frames(10);
    EXPECT_FALSE(dropdown->IsListShown().IsTrue());
    EXPECT_TRUE(red(pixel(150, 113))) << "the list gone";
}

// A clone's script components refer to the clone's own script components
// whatever the order their originals were made in (here the toggle before
// the check mark it shows): the item clones of a list loaded from scene
// data depend on it.
TEST_F(UI_Dropdown, ACloneRefersToItsOwnComponentsMadeAfterTheReferringOne)
{
    qe::GameObject* item = scene->world->MakeObject("Item", scene->canvas->get_gameObject());
    item->AddComponent<qe::RectTransform>();
    // The toggle is added before the check mark exists, so while cloning, the reference points at
    // a component made later than the one holding it.
    qe::UI::Toggle* toggle = item->AddComponent<qe::UI::Toggle>();
    uitest::TestGraphic* check = uitest::MakeGraphic(*scene->world, "Check", item, Vector2(10.0f, 10.0f));
    toggle->SetGraphic(check);
    auto* copy = mr::Cast<qe::GameObject>(qe::Object::Instantiate(item));
    qe::UI::Toggle* copiedToggle = copy->GetComponent<qe::UI::Toggle>();
    ASSERT_TRUE(qe::Object::op_Implicit(copiedToggle).IsTrue());
    qe::UI::CanvasGraphic* shown = copiedToggle->GetGraphic();
    ASSERT_TRUE(qe::Object::op_Implicit(shown).IsTrue());
    // Still pointing at the original's mark would make the copy's toggle switch a graphic in
    // another object. The parent check then confirms that the mark found is the one inside the
    // copy.
    EXPECT_NE(shown, check);
    EXPECT_EQ(shown->get_transform()->GetParent(), copy->get_transform());
    scene->world->DestroyNow(copy);
}
