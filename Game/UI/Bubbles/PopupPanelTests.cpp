// The popup panel on real frames of the gameplay harness (0.02 s a frame):
// the instance from its prefab, its start, the timed and held messages of
// the hub with their fades, fitting and timers (a second timed message
// within 2 s, HidePopup then a held one), the hide's steps, the first-visit
// show with its markers, the actor flag's message, a missing prefab and the
// table's row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Localization.h"
#include "Game/Core/ResourceCache.h"
#include "Game/UI/Bubbles/Testing/BubbleScenes.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Story/ActorFlag.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
// Runs each panel test on a fresh harness world, with BubbleScenes building the prefabs. The panel
// and the resource cache are reached through static accessors, so what a test leaves in them has
// to be taken out again in TearDown.
class GameUI_PopupPanel : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        // Needs the world that the base SetUp has just made, hence the order. It also installs the
        // test preferences with language 0, under which the localised texts are compared.
        scenes = std::make_unique<bubbletest::BubbleScenes>(*world);
        // PopupHidden is the one event text asked for, so HiddenAt can take a non-empty log as a
        // hide without looking at the entries.
        gameuitest::RecordHubEventTexts({uievent::PopupHidden});
        LevelStateManager::Instance()->firstVisit = Bool::From(false);
    }
    void TearDown() override
    {
        // The missing-prefab test expects an empty cache at the panel's path, so an entry left by
        // an earlier test would break it.
        for (const char* path : {kPopupPanelPrefabPath, kPopupMarkerPrefabPath})
            ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(path));
        // EnsureInstance keeps a panel that already exists. One surviving a test would be handed
        // to the next in place of a copy of its own prefab.
        if (PopupPanel* made = PopupPanel::Current())
            world->DestroyNow(made->get_gameObject());
        LevelStateManager::Instance()->firstVisit = Bool::From(false);
        gameuitest::GameUiWorldTest::TearDown();
        // Released after the base teardown because the panel's texts use a font that BubbleScenes
        // owns. Its destructor does not touch the world it refers to.
        scenes.reset();
    }
    // The panel made from the test's prefab, woken and started.
    PopupPanel* StartedPanel(float fixedLabelWidth = 0.0f, bool firstVisitShow = false)
    {
        // Width 0 gives a label with a content size fitter. A positive width gives a label of
        // exactly that width without a fitter, which makes the fitted numbers predictable.
        qe::GameObject* prefab = scenes->MakePopupPrefab(fixedLabelWidth);
        // Set on the prefab before the copy is made, so the flag is already in place when the copy
        // starts.
        prefab->GetComponent<PopupPanel>()->showOnFirstVisit = Bool::From(firstVisitShow);
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kPopupPanelPrefabPath), prefab);
        PopupPanel::EnsureInstance();
        PopupPanel* panel = PopupPanel::Current();
        if (panel == nullptr)
            return nullptr;
        // The prefab is built inactive so that it does not become the instance itself. The panel
        // is therefore switched on explicitly, and one frame is run for its start.
        panel->get_gameObject()->SetActive(Bool::From(true));
        world->Frames(1);
        return panel;
    }
    static void Post(const char* type, const char* key = nullptr)
    {
        // The sender is null, and an omitted key is passed on as a null argument, which is how
        // HidePopup is posted.
        EventHub::Instance()->SendFrom(mr::StringFromUtf8(type), nullptr, key != nullptr ? mr::StringFromUtf8(key) : nullptr);
    }
    // The frames (from now, at most the limit) at which PopupHidden was posted.
    std::vector<int> HiddenAt(int limit)
    {
        std::vector<int> at;
        // Runs the full limit even after a hide, so callers can count the frames that have passed
        // and a second hide would also be seen. Frames are numbered from 1.
        for (int frame = 1; frame <= limit; ++frame)
        {
            // Clearing before each frame ties an entry to the frame that posted it. Several posts
            // in one frame would count once, and events from before the call are dropped.
            gameplaytest::HubEvents().clear();
            world->Frames(1);
            if (!gameplaytest::HubEvents().empty())
                at.push_back(frame);
        }
        return at;
    }
    static float Alpha(PopupPanel* panel) { return panel->panelGroup->get_alpha(); }
    // True needs both flags, so a false result says merely that at least one is off. The first
    // test therefore checks the two separately on the hidden panel.
    static bool Input(PopupPanel* panel)
    {
        return panel->panelGroup->get_interactable().IsTrue() && panel->panelGroup->get_blocksRaycasts().IsTrue();
    }

    std::unique_ptr<bubbletest::BubbleScenes> scenes;
};
}  // namespace

TEST_F(GameUI_PopupPanel, AMessageFadesInIsFittedAndATimedOneHidesTwoSecondsLater)
{
    // The camera exists before the panel is made, so the canvas can be expected to refer to it
    // after the panel's first frame.
    qe::GameObject* cameraObject = world->MakeObject("UiCamera", Vector2(0.0f, 0.0f));
    qe::Camera* uiCamera = cameraObject->AddComponent<qe::Camera>();
    cameraObject->AddComponent<ComponentRefs2>();
    PopupPanel* panel = StartedPanel();
    ASSERT_NE(panel, nullptr);
    // The prefab's label has size 20, so 40 shows that the panel sets the size itself.
    EXPECT_EQ(panel->label->GetFontSize(), 40);
    EXPECT_EQ(Alpha(panel), 0.0f);
    EXPECT_FALSE(panel->panelGroup->get_interactable().IsTrue());
    EXPECT_FALSE(panel->panelGroup->get_blocksRaycasts().IsTrue());
    EXPECT_EQ(panel->get_gameObject()->GetComponent<qe::Canvas>()->get_worldCamera(), uiCamera) << "the UI camera";

    Post(uievent::PopupMessage, "notice_key");
    // No frame runs between the post and this check: the text and the input flags have to change
    // within the post itself.
    EXPECT_EQ(bubbletest::Utf8(panel->label->GetText()), bubbletest::Utf8(Localization::GetText(mr::StringFromUtf8("notice_key"))));
    EXPECT_TRUE(Input(panel));
    // 20 frames are 0.4 s, half of the 0.8 s fade, so alpha should be near 0.5. The bounds leave
    // room for easing and frame rounding.
    world->Frames(20);
    EXPECT_GT(Alpha(panel), 0.3f);
    EXPECT_LT(Alpha(panel), 0.7f) << "a 0.8 s fade";
    // Fitted 0.1 s after the show: background w + 260, label at 290 - w.
    const float w = panel->label->GetRectTransform()->get_sizeDelta().x;
    // The element starts 10 wide, so a width above 50 proves that the fitter has sized it to the
    // text. With w = 200 the background would be 460 wide and the label at x = 90.
    EXPECT_GT(w, 50.0f);
    EXPECT_EQ(panel->background->GetRectTransform()->get_sizeDelta(), Vector2(w + 260.0f, 80.0f));
    EXPECT_EQ(panel->label->get_transform()->get_localPosition(), Vector3(290.0f - w, 0.0f, 0.0f));
    // Makes 45 frames since the show, or 0.9 s, which is past the end of the fade.
    world->Frames(25);
    EXPECT_EQ(Alpha(panel), 1.0f);
    // 2.0 s after the show (frame 100): hidden, PopupHidden posted, a 0.5 s fade.
    const std::vector<int> hidden = HiddenAt(70);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_GE(hidden[0], 54);
    EXPECT_LE(hidden[0], 57);
    EXPECT_FALSE(Input(panel));
    EXPECT_LT(Alpha(panel), 1.0f) << "fading out over 0.5 s";
    world->Frames(20);
    EXPECT_EQ(Alpha(panel), 0.0f);

    // A second timed message within 2 s does not cancel the first's timer:
    // the panel is hidden 2 s after the first (whose hide cancels the
    // second's timer).
    Post(uievent::PopupMessage, "first");
    world->Frames(50);
    Post(uievent::PopupMessage, "second");
    EXPECT_EQ(bubbletest::Utf8(panel->label->GetText()), bubbletest::Utf8(Localization::GetText(mr::StringFromUtf8("second"))));
    // The first timer has 50 of its 100 frames left. If the second message had restarted it, the
    // hide would come at about 100; if both timers ran, there would be two entries. 150 frames are
    // enough to see either.
    const std::vector<int> again = HiddenAt(150);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NEAR(again[0], 50, 2) << "the first message's timer";
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(GameUI_PopupPanel, HidePopupCancelsTheTimerSoALaterHeldMessageStays)
{
    PopupPanel* panel = StartedPanel(400.0f);
    ASSERT_NE(panel, nullptr);
    Post(uievent::PopupMessage, "timed");
    // 10 frames are 0.2 s, past the fitting that comes 0.1 s after the show.
    world->Frames(10);
    // A 400-wide label gives a 660-wide background with the label at -110.
    EXPECT_EQ(panel->background->GetRectTransform()->get_sizeDelta().x, 660.0f);
    EXPECT_EQ(panel->label->get_transform()->get_localPosition().x, -110.0f);
    // (The show's fade is not stopped by a hide: wait for it to end.)
    world->Frames(35);
    // Emptied first so that the comparison below demands exactly one PopupHidden, posted during
    // the HidePopup call and not a frame later.
    gameplaytest::HubEvents().clear();
    Post(uievent::HidePopup);
    EXPECT_EQ(gameplaytest::HubEvents(), std::vector<std::string>{uievent::PopupHidden});
    EXPECT_FALSE(Input(panel));
    world->Frames(30);
    EXPECT_EQ(Alpha(panel), 0.0f);
    Post(uievent::PopupMessageHeld, "held");
    // The timed message was shown 75 frames ago (10 + 35 + 30), so a timer left running would fire
    // at about count 25. 200 frames also cover twice the 2 s delay, in case the held message had a
    // timer of its own.
    const std::vector<int> hidden = HiddenAt(200);
    EXPECT_TRUE(hidden.empty()) << "the held message stays";
    EXPECT_EQ(Alpha(panel), 1.0f);
    EXPECT_TRUE(Input(panel));

    // The actor flag's message: a set flag hides, a cleared one does not,
    // nor does another argument.
    ActorFlag* flag = world->MakeObject("Flag", Vector2(0.0f, 0.0f))->AddComponent<ActorFlag>();
    gameplaytest::HubEvents().clear();
    // Three arguments that must do nothing: a flag not yet set, an object of another type and
    // null. The panel has to check the argument's type before reading isSet.
    panel->OnActorFlag(flag);
    panel->OnActorFlag(panel);
    panel->OnActorFlag(nullptr);
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
    EXPECT_EQ(Alpha(panel), 1.0f);
    flag->isSet = Bool::From(true);
    // Goes through the message name instead of the C++ method, so the name under which the handler
    // is registered is tested too.
    panel->SendMessage(mr::StringFromUtf8("ActorFlagChanged"), flag);
    EXPECT_EQ(gameplaytest::HubEvents(), std::vector<std::string>{uievent::PopupHidden});
    world->Frames(30);
    EXPECT_EQ(Alpha(panel), 0.0f);

    // A hide while hidden posts again, without a fade.
    gameplaytest::HubEvents().clear();
    panel->Hide();
    EXPECT_EQ(gameplaytest::HubEvents(), std::vector<std::string>{uievent::PopupHidden});
    EXPECT_EQ(Alpha(panel), 0.0f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(GameUI_PopupPanel, AFirstVisitShowsTheScenesTextWithMarkersForTwoSeconds)
{
    // One row per combination: the level's first-visit state, the prefab's own switch, and whether
    // the panel is expected to show. Both inputs have to be true for a show.
    struct Case
    {
        bool firstVisit;
        bool showOnFirstVisit;
        bool shows;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}})
    {
        SCOPED_TRACE(testing::Message() << c.firstVisit << c.showOnFirstVisit);
        // Placed away from the origin so that the zero local position checked later proves that a
        // spawned marker is put exactly on its anchor.
        qe::GameObject* markerPrefab = world->MakeObject("GuideMarkerPrefab", Vector2(9.0f, 9.0f));
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kPopupMarkerPrefabPath), markerPrefab);
        LevelStateManager::Instance()->firstVisit = Bool::From(c.firstVisit);
        qe::GameObject* prefab = scenes->MakePopupPrefab();
        PopupPanel* prefabPanel = prefab->GetComponent<PopupPanel>();
        prefabPanel->showOnFirstVisit = Bool::From(c.showOnFirstVisit);
        // The anchors are separate world objects, not children of the prefab, so the copy refers
        // to the same ones. The native vector keeps them in array order for the parent check.
        prefabPanel->anchorPoints =
            static_cast<ManagedArrayOf<qe::Transform*>*>(mr::ArrayNew(mr::ClassOf<qe::Transform>(), 2));
        std::vector<qe::Transform*> anchors;
        for (float x : {1.0f, 4.0f})
        {
            anchors.push_back(world->MakeObject("Anchor", Vector2(x, 2.0f))->get_transform());
            prefabPanel->anchorPoints->Set(static_cast<int32_t>(anchors.size() - 1), anchors.back());
        }
        prefabPanel->marker = world->MakeObject("Marker", Vector2(0.0f, 0.0f));
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kPopupPanelPrefabPath), prefab);
        PopupPanel::EnsureInstance();
        PopupPanel* panel = PopupPanel::Current();
        ASSERT_NE(panel, nullptr);
        panel->get_gameObject()->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_FALSE(panel->marker->get_activeSelf().IsTrue()) << "the marker hidden at start";
        if (c.shows)
        {
            // No message has been posted in this case, so accepting input after the first frame
            // shows that the start itself opened the panel.
            EXPECT_TRUE(Input(panel));
            ASSERT_NE(panel->spawnedMarkers, nullptr);
            ASSERT_EQ(panel->spawnedMarkers->get_Count(), 2);
            for (int i = 0; i < 2; ++i)
            {
                qe::GameObject* spawned = mr::As<qe::GameObject>(panel->spawnedMarkers->get_Item(i));
                EXPECT_EQ(spawned->get_transform()->GetParent(), anchors[i]);
                EXPECT_EQ(spawned->get_transform()->get_localPosition(), Vector3(0.0f, 0.0f, 0.0f));
            }
            world->Frames(25);
            EXPECT_EQ(Alpha(panel), 1.0f) << "a 0.5 s fade";
            const std::vector<int> hidden = HiddenAt(100);
            ASSERT_EQ(hidden.size(), 1u) << "hidden 2.0 s after the start";
            // The start's frame and the 25 after it have used 26 of the 100 frames in 2.0 s, which
            // leaves 74.
            EXPECT_NEAR(hidden[0], 74, 2);
            world->Frames(1);
            // The list still holds the wrapper. The implicit conversion to bool tells whether the
            // object behind it is alive, which a plain null check would not.
            EXPECT_FALSE(qe::Object::op_Implicit(mr::As<qe::Object>(panel->spawnedMarkers->get_Item(0))).IsTrue()) << "markers destroyed";
        }
        else
        {
            EXPECT_FALSE(Input(panel));
            EXPECT_EQ(panel->spawnedMarkers, nullptr);
            world->Frames(30);
            EXPECT_EQ(Alpha(panel), 0.0f);
        }
        // Without this the next row's EnsureInstance would keep this panel and never use the new
        // prefab with its flags.
        world->DestroyNow(panel->get_gameObject());
        gameplaytest::HubEvents().clear();
    }
}

TEST_F(GameUI_PopupPanel, OneInstanceIsMadeAndAMissingPrefabLeavesTheLevelWithoutOne)
{
    // The call goes through the services table, so the table's entry is tested together with the
    // function behind it.
    const GameUiServices* ui = GetGameUiServices();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->ensurePopupPanel, nullptr);
    // Nothing is cached at the panel's path here. The failed load has to end in a single logged
    // error and no instance, without an exception.
    ui->ensurePopupPanel();
    EXPECT_EQ(PopupPanel::Current(), nullptr);
    ASSERT_EQ(gameplaytest::LoggedErrors().size(), 1u);
    EXPECT_NE(gameplaytest::LoggedErrors()[0].find("ResourceCache: no game object at"), std::string::npos);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
    // Messages without a panel reach nobody.
    Post(uievent::PopupMessage, "nobody");

    PopupPanel* panel = StartedPanel();
    ASSERT_NE(panel, nullptr);
    // With the prefab gone, another load would log an error, so the empty error log below proves
    // that the existing panel was returned without one.
    ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kPopupPanelPrefabPath));
    gameplaytest::LoggedErrors().clear();
    ui->ensurePopupPanel();
    EXPECT_EQ(PopupPanel::Current(), panel) << "kept: nothing loaded again";
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    // Disabled, it no longer listens.
    panel->set_enabled(Bool::From(false));
    Post(uievent::PopupMessage, "unheard");
    EXPECT_NE(bubbletest::Utf8(panel->label->GetText()), bubbletest::Utf8(Localization::GetText(mr::StringFromUtf8("unheard"))));
}

// The panel's references to the components of its children are the copy's
// own after the instantiation, whichever was made first, also from a prefab
// that is an asset (persistent, as the resources hold it).
TEST_F(GameUI_PopupPanel, ItsCopyRefersToItsOwnPartsWhicheverWasMadeFirst)
{
    // Covers the four combinations of two properties: whether the panel component was made before
    // the parts it refers to, and whether the source objects are persistent.
    struct Case
    {
        bool panelFirst;
        bool asset;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        SCOPED_TRACE(testing::Message() << c.panelFirst << c.asset);
        qe::GameObject* prefab = scenes->MakePopupPrefab(0.0f, c.panelFirst);
        PopupPanel* source = prefab->GetComponent<PopupPanel>();
        std::vector<::Object*> marked;
        if (c.asset)
        {
            // Sets the flag on the native object behind the wrapper and remembers it, so that
            // exactly the objects marked here are restored afterwards.
            auto mark = [&](qe::Object* object) {
                ::Object* native = static_cast<::Object*>(ManagedObjectGetNative(object));
                native->SetIsPersistent(true);
                marked.push_back(native);
            };
            for (qe::Object* part : {static_cast<qe::Object*>(prefab), static_cast<qe::Object*>(prefab->get_transform()),
                                     static_cast<qe::Object*>(source), static_cast<qe::Object*>(source->panelGroup),
                                     static_cast<qe::Object*>(source->background), static_cast<qe::Object*>(source->label),
                                     static_cast<qe::Object*>(source->background->get_gameObject()),
                                     static_cast<qe::Object*>(source->label->get_gameObject())})
                mark(part);
        }
        qe::GameObject* copy = qe::Object::Instantiate<qe::GameObject>(prefab);
        // Restored before the first assertion that could leave the test early, so the prefab does
        // not stay persistent in the world's teardown.
        for (::Object* native : marked)
            native->SetIsPersistent(false);
        ASSERT_NE(copy, nullptr);
        PopupPanel* panel = copy->GetComponent<PopupPanel>();
        ASSERT_NE(panel, nullptr);
        for (qe::Component* part : {static_cast<qe::Component*>(panel->background), static_cast<qe::Component*>(panel->label),
                                    static_cast<qe::Component*>(panel->panelGroup)})
        {
            ASSERT_NE(part, nullptr);
            ASSERT_TRUE(qe::Object::op_Implicit(part).IsTrue()) << "a live component";
            // A reference still pointing at the prefab's part would lead to the prefab's root
            // instead of the copy's.
            EXPECT_EQ(part->get_gameObject()->get_transform()->get_root(), copy->get_transform()) << "the copy's own";
        }
        EXPECT_EQ(panel->background, panel->background->get_gameObject()->GetComponent<qe::UI::Image>());
        EXPECT_NE(panel->label, source->label);
        // The copy is inactive like its prefab, and TearDown destroys just the current instance,
        // so it is removed here.
        world->DestroyNow(copy);
    }
}
