// Level cards, the scrolling level list and the stacked list on real frames
// of the gameplay harness with save records built in code: locks by the
// unlocked count (level 1 always open), the developer switch on and off,
// the content's height and offset against the view, the backdrop closing
// the list, the missing table entry, and the stacked cards' positions.
#include <gtest/gtest.h>

#include "Game/UI/Testing/MapTestScene.h"

#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Map/LevelCards.h"
#include "Game/World/Props/ComponentUtil.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Layout/LayoutElement.h"

namespace
{
using namespace maptest;

// Used for both the card's rect and its preferred height. The list sums the preferred heights (9 *
// 30 = 270) while the stack steps by the rect's height, so both kinds of expectation follow from
// this value.
constexpr float kCardHeight = 30.0f;

// Builds both panels' cards and the scrolling list from plain scene objects. A test sets the
// progress first, then builds the panel and runs one frame, because the panel's Start reads the
// save during that frame.
class GameUI_LevelCards : public MapSceneTest
{
protected:
    // A card 200 x 30 with its layout element, texts, button and content.
    qe::GameObject* MakeCardPrefab(const char* name = "CardPrefab")
    {
        qe::GameObject* prefab = hudtest::HudElement(*world, name, nullptr, Vector2(0.0f, 0.0f), Vector2(200.0f, kCardHeight));
        // Build raises an error for a card without a layout element, and takes its height from
        // here.
        prefab->AddComponent<qe::UI::LayoutElement>()->SetPreferredHeight(kCardHeight);
        LevelCard* card = prefab->AddComponent<LevelCard>();
        card->numberText = hudtest::HudText(hudtest::HudElement(*world, "Number", prefab, Vector2(-80.0f, 0.0f), Vector2(30.0f, 20.0f)));
        card->infoText = hudtest::HudText(hudtest::HudElement(*world, "Info", prefab, Vector2(60.0f, 0.0f), Vector2(60.0f, 20.0f)));
        qe::GameObject* button = hudtest::HudElement(*world, "Go", prefab, Vector2(0.0f, 0.0f), Vector2(40.0f, 20.0f));
        hudtest::HudImage(button, qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
        card->cardButton = button->AddComponent<qe::UI::Button>();
        // The content is a child apart from the button, so the checks below can tell the two
        // effects of SetLocked apart. Its transform serves as the component through which the card
        // reaches the object.
        card->contentObject = hudtest::HudElement(*world, "Content", prefab, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f))->get_transform();
        return prefab;
    }

    // A list whose view is viewHeight high; started in the next frame.
    LevelListPanel* MakeList(float viewHeight)
    {
        qe::GameObject* root = hudtest::HudElement(*world, "LevelList", nullptr, Vector2(0.0f, 0.0f), Vector2(320.0f, 480.0f));
        root->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
        qe::GameObject* backdrop = hudtest::HudElement(*world, "Backdrop", root, Vector2(0.0f, 0.0f), Vector2(320.0f, 480.0f));
        qe::GameObject* view = hudtest::HudElement(*world, "View", root, Vector2(0.0f, 0.0f), Vector2(220.0f, viewHeight));
        // The starting height of 10 matches no expected result, so a correct height can only come
        // from Build. The width of 200 is the value Build has to keep.
        qe::GameObject* content = hudtest::HudElement(*world, "Content", view, Vector2(0.0f, 0.0f), Vector2(200.0f, 10.0f));
        qe::UI::ScrollRect* scroll = view->AddComponent<qe::UI::ScrollRect>();
        // The scroll view and the panel must share the same content, since Build sizes it and the
        // scroll view then moves it.
        scroll->SetContent(mr::As<qe::RectTransform>(content->get_transform()));
        LevelListPanel* panel = root->AddComponent<LevelListPanel>();
        panel->cardPrefab = MakeCardPrefab();
        panel->scrollView = scroll;
        panel->content = mr::As<qe::RectTransform>(content->get_transform());
        panel->backdrop = backdrop->get_transform();
        panel->showAllToggle = hudtest::HudElement(*world, "ShowAll", root, Vector2(0.0f, 0.0f), Vector2(20.0f, 20.0f))
                                   ->AddComponent<qe::UI::Toggle>();
        return panel;
    }

    // Indices start at 0 and levels at 1, so level n is at index n - 1.
    static LevelCard* CardOf(List<ManagedObject*>* cards, int32_t index) { return mr::As<LevelCard>(cards->get_Item(index)); }
    // Needs both effects of an unlock: active content and an interactable button. It is not the
    // opposite of CardShut, as a card with only one of them set fails both checks.
    static bool CardOpen(LevelCard* card)
    {
        return card->contentObject->get_gameObject()->get_activeSelf().IsTrue() && card->cardButton->GetInteractable().IsTrue();
    }
    static bool CardShut(LevelCard* card)
    {
        return !card->contentObject->get_gameObject()->get_activeSelf().IsTrue() && !card->cardButton->GetInteractable().IsTrue();
    }
};
}  // namespace

TEST_F(GameUI_LevelCards, TheListLocksCardsBeyondTheUnlockedCountAndTheSwitchOpensThemAll)
{
    struct Case
    {
        const char* what;
        int32_t unlocked;
        // The number of cards expected to be open, which differs from the unlocked count only for
        // a new game.
        int32_t open;
    };
    // A new game can start level 1 from the list as from the map.
    const Case cases[] = {{"new game", 0, 1}, {"three groups", 3, 3}, {"all nine", 9, 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetProgress(c.unlocked, false);
        LevelListPanel* panel = MakeList(400.0f);
        // One frame is enough for Start to run, and with it Build.
        world->Frames(1);
        ASSERT_EQ(panel->cards->get_Count(), 9);
        for (int32_t i = 0; i < 9; ++i)
        {
            SCOPED_TRACE(i + 1);
            LevelCard* card = CardOf(panel->cards, i);
            EXPECT_EQ(card->GetLevelNumber(), i + 1);
            EXPECT_EQ(card->get_transform()->GetParent(), panel->content);
            EXPECT_EQ(TextOf(card->numberText), std::to_string(i + 1));
            // In these records an unlocked level's best equals its number and a locked one's is 0;
            // totals start at 11. With three groups unlocked, card 2 reads "2/12" and card 4 reads
            // "0/14".
            const int32_t best = i + 1 <= c.unlocked ? i + 1 : 0;
            EXPECT_EQ(TextOf(card->infoText), std::to_string(best) + "/" + std::to_string(11 + i));
            // Checked together with the shut state, so a half-locked card fails whichever way it
            // is wrong.
            EXPECT_EQ(CardOpen(card), i < c.open);
            EXPECT_EQ(CardShut(card), i >= c.open);
            // The sizes come from each new card's own Awake, so this also shows that Awake has run
            // on the copies.
            EXPECT_EQ(card->GetWidth(), 200.0f);
            EXPECT_EQ(card->GetHeight(), kCardHeight);
        }
        panel->showAllToggle->Set(Bool::From(true), Bool::From(false));
        // Called directly, because the scene built here does not connect the toggle to the panel.
        panel->OnShowAllToggle();
        for (int32_t i = 0; i < 9; ++i)
            EXPECT_TRUE(CardOpen(CardOf(panel->cards, i))) << i + 1;
        panel->showAllToggle->Set(Bool::From(false), Bool::From(false));
        panel->OnShowAllToggle();
        // The same expectation as before the switch, so going on and off must leave no card
        // changed.
        for (int32_t i = 0; i < 9; ++i)
            EXPECT_EQ(CardOpen(CardOf(panel->cards, i)), i < c.open) << i + 1;
        // Removes this case's panel before the next case builds its own.
        world->DestroyNow(panel->get_gameObject());
    }
}

TEST_F(GameUI_LevelCards, TheContentTakesTheTallerOfViewAndCardsAndSitsCentred)
{
    struct Case
    {
        float view;
        float height, offset;
    };
    // Nine cards are 270 high. Built at (v - H) / 2, the taller content is
    // then scrolled to its start (normalized position (0, 0)): moved up by
    // half the difference.
    const Case cases[] = {{400.0f, 400.0f, 0.0f}, {200.0f, 270.0f, 35.0f}, {270.0f, 270.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.view);
        SetProgress(3, false);
        LevelListPanel* panel = MakeList(c.view);
        world->Frames(1);
        EXPECT_EQ(panel->content->get_sizeDelta().y, c.height);
        // The width must come through unchanged, as only the height is worked out.
        EXPECT_EQ(panel->content->get_sizeDelta().x, 200.0f);
        EXPECT_EQ(panel->content->get_localPosition().y, c.offset);
        EXPECT_EQ(panel->content->get_localPosition().x, 0.0f);
        world->DestroyNow(panel->get_gameObject());
    }
}

TEST_F(GameUI_LevelCards, TheBackdropClosesTheListAndACardClickAsksForItsLevel)
{
    SetProgress(3, false);
    gameuitest::RecordHubEventTexts({uievent::LevelCardPressed});
    LevelListPanel* panel = MakeList(400.0f);
    world->Frames(1);
    // Drops whatever was recorded while the list was built, so the count below covers the click
    // alone.
    gameplaytest::HubEvents().clear();
    // Index 1 is level 2, which is open with three groups unlocked.
    CardOf(panel->cards, 1)->OnClick();
    EXPECT_EQ(Heard(uievent::LevelCardPressed), 1);

    // Kept before closing, because the panel is destroyed together with this object.
    qe::GameObject* root = panel->get_gameObject();
    ComponentUtil* relay = panel->backdrop->get_gameObject()->GetComponent<ComponentUtil>();
    ASSERT_NE(relay, nullptr);
    ASSERT_NE(relay->handler1Callback, nullptr);
    // Invokes the stored callback in place of a real tap, so this covers the link from the relay
    // to Close but no pointer input.
    relay->handler1Callback->Invoke(panel->backdrop->get_gameObject());
    // Hidden at once, in the same frame; the destruction is seen only after the next frame has
    // run.
    EXPECT_FALSE(root->get_activeSelf().IsTrue());
    world->Frames(1);
    EXPECT_FALSE(tweensupport::IsAlive(root)) << "destroyed at the end of the frame";
}

TEST_F(GameUI_LevelCards, ACardWithoutAGroupEntryStaysLockedWithOneError)
{
    // With every level unlocked, the save gives no reason to lock card 6, so the missing entry
    // alone must be what shuts it.
    SetProgress(9, false);
    LoadNineLevels(6);
    // Cleared after the tables are loaded, so only errors reported from here on are searched.
    gameplaytest::LoggedErrors().clear();
    LevelListPanel* panel = MakeList(400.0f);
    world->Frames(1);
    LevelCard* six = CardOf(panel->cards, 5);
    // A second refresh after the one in Build. The error count of 1 below depends on the card
    // remembering the earlier miss.
    six->Refresh();
    int errors = 0;
    // Counts only the lines that name level 6, so unrelated errors do not disturb the result.
    for (const std::string& line : gameplaytest::LoggedErrors())
        errors += line.find(std::string(kLevelCardMissingEntryText) + "6") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(CardShut(six));
    panel->showAllToggle->Set(Bool::From(true), Bool::From(false));
    // The switch asks every card to open, and card 6 must refuse.
    panel->OnShowAllToggle();
    EXPECT_TRUE(CardShut(six));
    // The card after the missing one opens as usual, so the failure stays with a single card.
    EXPECT_TRUE(CardOpen(CardOf(panel->cards, 6)));
}

TEST_F(GameUI_LevelCards, TheStackedListMakesACardPerFurtherSlotBelowTheFirst)
{
    struct Case
    {
        int32_t slots;
    };
    // One slot needs no new card, the smallest layout; three slots need two.
    const Case cases[] = {{1}, {3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slots);
        SetProgress(2, false);
        qe::GameObject* root = hudtest::HudElement(*world, "Stack", nullptr, Vector2(0.0f, 0.0f), Vector2(300.0f, 300.0f));
        // Kept inactive while it is filled, so Start cannot run before the slots and labels are in
        // place.
        root->SetActive(Bool::From(false));
        qe::CanvasGroup* group = root->AddComponent<qe::CanvasGroup>();
        ListLayoutPanel* panel = root->AddComponent<ListLayoutPanel>();
        panel->cardPrefab = MakeCardPrefab();
        qe::GameObject* first = MakeCardPrefab("FirstCard");
        first->get_transform()->SetParent(root->get_transform(), Bool::From(false));
        // Set after parenting, so it is the local position the stack starts from.
        first->get_transform()->set_localPosition(Vector3(5.0f, 100.0f, 0.0f));
        panel->cards->Add(first->GetComponent<LevelCard>());
        // The further slots start as null; LayOutCards has to replace each with a new card.
        for (int32_t a = 1; a < c.slots; ++a)
            panel->cards->Add(nullptr);
        panel->numberLabel = hudtest::HudText(hudtest::HudElement(*world, "Number", root, Vector2(0.0f, 140.0f), Vector2(30.0f, 20.0f)));
        panel->titleText = hudtest::HudText(hudtest::HudElement(*world, "Title", root, Vector2(0.0f, 120.0f), Vector2(200.0f, 20.0f)));
        // Counted once the first card and both labels are attached, so any increase comes from the
        // cards made by the layout.
        const int32_t childrenBefore = root->get_transform()->get_childCount();
        root->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_FALSE(root->get_activeSelf().IsTrue()) << "hidden at start";
        EXPECT_EQ(panel->cardCount, c.slots);
        EXPECT_EQ(root->get_transform()->get_childCount(), childrenBefore + c.slots - 1);
        for (int32_t a = 1; a < c.slots; ++a)
        {
            SCOPED_TRACE(a);
            LevelCard* card = CardOf(panel->cards, a);
            ASSERT_NE(card, nullptr);
            const Vector3 at = card->get_transform()->get_localPosition();
            EXPECT_EQ(at.x, 5.0f);
            // Slot 1 sits at 100 - 30 = 70 and slot 2 at 100 - 60 = 40.
            EXPECT_EQ(at.y, 100.0f - a * kCardHeight);
        }
        panel->SetVisible(1);
        EXPECT_TRUE(root->get_activeSelf().IsTrue());
        EXPECT_EQ(TextOf(panel->numberLabel), "1");
        EXPECT_NE(TextOf(panel->titleText).find(std::string(kLevelTitleKeyPrefix) + "1"), std::string::npos);
        // The first card still has the constructor's level 1, whose best is 1 and total 11 here.
        // Its info text is written only by Refresh, so this proves that showing the panel
        // refreshed it.
        EXPECT_EQ(TextOf(CardOf(panel->cards, 0)->infoText), "1/11") << "refreshed when shown";
        panel->SetAlpha(0.25f);
        // The panel was never handed this group, so a changed alpha shows that Start found it.
        EXPECT_EQ(group->get_alpha(), 0.25f);
        // Laid out once.
        panel->LayOutCards();
        // The repeated call must add no children, even in the one-slot case.
        EXPECT_EQ(root->get_transform()->get_childCount(), childrenBefore + c.slots - 1);
        world->DestroyNow(root);
    }
}
