// The enter-button trigger and the message popup on real frames: which
// colliders show the enter button and which leave it hidden, a trigger
// deactivating itself at start (the save never marks a level), the button's
// press opening a popup; GameFlow::ShowNotice making one popup per call from
// the cached prefab, each showing the key's text with an empty title,
// scrolled to the top on the UI camera, each closing alone; a missing prefab.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveManager.h"
#include "Game/Core/Localization.h"
#include "Game/Core/ResourceCache.h"
#include "Game/UI/Panels/MessagePopup.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;

namespace
{
std::string TextOf(qe::UI::Text* text) { return text->GetText() != nullptr ? mr::StringToUtf8(text->GetText()) : "<none>"; }

class GameUI_MessagePopup : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
    }
    void TearDown() override
    {
        // The popups the test made (and its prefab) go with it.
        m_Prefab = nullptr;
        for (MessagePopup* popup : Popups())
            world->DestroyNow(popup->get_gameObject());
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kGameNoticePrefab));
        PlayerPrefs::SetBackend(m_PrefsBefore);
        gameuitest::GameUiWorldTest::TearDown();
    }
    PlayerPrefsBackend* m_PrefsBefore = nullptr;

    // An enter-button trigger with its button and the button's group, not
    // yet started.
    EnterButtonTrigger* MakeTrigger()
    {
        qe::GameObject* object = world->MakeObject("EnterTrigger", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        EnterButtonTrigger* trigger = object->AddComponent<EnterButtonTrigger>();
        qe::GameObject* button = hudtest::HudElement(*world, "EnterButton", nullptr, Vector2(0.0f, 0.0f), Vector2(20.0f, 20.0f));
        trigger->enterButton = button;
        trigger->enterButtonGroup = button->AddComponent<qe::CanvasGroup>();
        trigger->messageKey = mr::StringFromUtf8("door_key");
        return trigger;
    }

    // A collider on an object of its own, the hero's tag or none, a trigger
    // or solid.
    qe::Collider2D* MakeCollider(bool heroTag, bool trigger)
    {
        qe::GameObject* object = world->MakeObject(heroTag ? "Hero" : "Other", Vector2(0.0f, 0.0f));
        if (heroTag)
            object->set_tag(mr::StringFromUtf8(worldnames::TextOf(worldnames::Tags(), "HeroTag")));
        qe::BoxCollider2D* box = world->AddBox(object, Vector2(1.0f, 1.0f));
        box->set_isTrigger(Bool::From(trigger));
        return box;
    }

    // The popup prefab, cached under the notice path: a canvas with its
    // title, message, close button and scroll view.
    qe::GameObject* MakePrefab()
    {
        qe::GameObject* prefab = hudtest::HudElement(*world, "PopupPrefab", nullptr, Vector2(0.0f, 0.0f), Vector2(200.0f, 100.0f));
        qe::Canvas* canvas = prefab->AddComponent<qe::Canvas>();
        MessagePopup* popup = prefab->AddComponent<MessagePopup>();
        popup->popupCanvas = canvas;
        popup->titleLabel = hudtest::HudText(hudtest::HudElement(*world, "Title", prefab, Vector2(0.0f, 40.0f), Vector2(200.0f, 20.0f)));
        popup->titleLabel->SetText(mr::StringFromUtf8("prefab title"));
        qe::GameObject* view = hudtest::HudElement(*world, "View", prefab, Vector2(0.0f, 0.0f), Vector2(180.0f, 60.0f));
        qe::GameObject* content = hudtest::HudElement(*world, "Content", view, Vector2(0.0f, 0.0f), Vector2(180.0f, 200.0f));
        popup->messageLabel = hudtest::HudText(content);
        popup->scrollView = view->AddComponent<qe::UI::ScrollRect>();
        popup->scrollView->SetContent(mr::As<qe::RectTransform>(content->get_transform()));
        popup->closeButton = hudtest::HudElement(*world, "Close", prefab, Vector2(90.0f, 40.0f), Vector2(20.0f, 20.0f))->get_transform();
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kGameNoticePrefab), prefab);
        m_Prefab = popup;
        return prefab;
    }

    // The popups made from the prefab (the prefab itself is a scene object
    // here, left out).
    std::vector<MessagePopup*> Popups()
    {
        std::vector<MessagePopup*> found;
        auto* all = qe::Object::FindObjectsOfType<MessagePopup>();
        for (int32_t i = 0; all != nullptr && i < all->length; ++i)
            if (all->Data()[i] != m_Prefab)
                found.push_back(all->Data()[i]);
        return found;
    }
    MessagePopup* m_Prefab = nullptr;
};
}  // namespace

TEST_F(GameUI_MessagePopup, OnlyTheHerosTriggerColliderShowsTheEnterButtonAndLeavingHidesIt)
{
    struct Case
    {
        const char* what;
        bool heroTag;
        bool trigger;
        bool shows;
    };
    const Case cases[] = {
        {"the hero's trigger", true, true, true},
        {"the hero's solid box", true, false, false},
        {"another object's trigger", false, true, false},
        {"another object's solid box", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EnterButtonTrigger* trigger = MakeTrigger();
        trigger->SetButtonShown(Bool::From(false));
        qe::Collider2D* other = MakeCollider(c.heroTag, c.trigger);
        trigger->OnTriggerEnter2D(other);
        EXPECT_EQ(trigger->enterButton->get_activeSelf().IsTrue(), c.shows);
        EXPECT_EQ(trigger->enterButtonGroup->get_blocksRaycasts().IsTrue(), c.shows);
        // Leaving: the same test, then hidden and not blocking.
        trigger->OnTriggerExit2D(other);
        EXPECT_FALSE(trigger->enterButton->get_activeSelf().IsTrue());
        EXPECT_FALSE(trigger->enterButtonGroup->get_blocksRaycasts().IsTrue());
    }
    // No group: the button alone.
    EnterButtonTrigger* bare = MakeTrigger();
    bare->enterButtonGroup = nullptr;
    bare->OnTriggerEnter2D(MakeCollider(true, true));
    EXPECT_TRUE(bare->enterButton->get_activeSelf().IsTrue());
}

TEST_F(GameUI_MessagePopup, ATriggerDeactivatesItselfAtStartAndItsPressOpensThePopup)
{
    MakePrefab();
    EnterButtonTrigger* trigger = MakeTrigger();
    trigger->enterButton->SetActive(Bool::From(true));
    trigger->get_gameObject()->SetActive(Bool::From(true));
    world->Frames(2);
    // The save never marks a level: the trigger and its button go.
    EXPECT_FALSE(trigger->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_FALSE(trigger->enterButton->get_activeSelf().IsTrue());
    EXPECT_FALSE(SaveManager::Instance()->IsLevelMarked(LevelStateManager::Instance()->GetCurrentLevelId()).IsTrue());
    // Its press (the button's handler) opens a popup with its key's text.
    trigger->OnEnter();
    world->Frames(1);
    const std::vector<MessagePopup*> popups = Popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(TextOf(popups[0]->messageLabel), mr::StringToUtf8(Localization::GetText(mr::StringFromUtf8("door_key"))));
    EXPECT_FALSE(trigger->get_gameObject()->get_activeSelf().IsTrue());
}

TEST_F(GameUI_MessagePopup, EachNoticeMakesAPopupOnTheUiCameraThatClosesAlone)
{
    qe::Camera* uiCamera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
    uiCamera->get_gameObject()->AddComponent<ComponentRefs2>();
    MakePrefab();
    GameFlow::ShowNotice(mr::StringFromUtf8("first_key"));
    GameFlow::ShowNotice(mr::StringFromUtf8("second_key"));
    world->Frames(2);
    std::vector<MessagePopup*> popups = Popups();
    ASSERT_EQ(popups.size(), 2u) << "one popup a call";
    std::vector<std::string> texts;
    for (MessagePopup* popup : popups)
    {
        texts.push_back(TextOf(popup->messageLabel));
        EXPECT_EQ(TextOf(popup->titleLabel), "") << "the title is emptied";
        EXPECT_EQ(popup->popupCanvas->get_worldCamera(), ComponentRefs2::GetCamera());
        EXPECT_FLOAT_EQ(popup->scrollView->GetVerticalNormalizedPosition(), 1.0f) << "scrolled to the top";
    }
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected = {mr::StringToUtf8(Localization::GetText(mr::StringFromUtf8("first_key"))),
                                         mr::StringToUtf8(Localization::GetText(mr::StringFromUtf8("second_key")))};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    popups[0]->Close();
    world->Frames(1);
    const std::vector<MessagePopup*> left = Popups();
    ASSERT_EQ(left.size(), 1u) << "the other stays";
    EXPECT_EQ(left[0], popups[1]);

    // Without the prefab nothing is made.
    ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kGameNoticePrefab));
    GameFlow::ShowNotice(mr::StringFromUtf8("first_key"));
    world->Frames(1);
    EXPECT_EQ(Popups().size(), 1u);
}
