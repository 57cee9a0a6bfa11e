// The world canvas panel on real frames: one instance made from its prefab
// on the UI camera, opened from the HUD's fourth menu action and closed by
// escape (which then reopens the HUD's menu) or by its close area's click,
// the key codes it ignores, a second show restarting the fade, and a
// missing prefab.
#include <gtest/gtest.h>

#include <string>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/Hud/WorldCanvasPanel.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace qe = QuarnEngine;
using qe::Vector2;

namespace
{
ManagedObject* BoxedKey(int32_t value) { return mr::ValueBox(mr::ClassOf<int32_t>(), &value); }

void PostKeyUp(int32_t key) { EventHub::Instance()->SendWithData(mr::StringFromUtf8(uievent::KeyUp), BoxedKey(key)); }

class GameUI_WorldCanvasPanel : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        hudtest::LoadLevelTables({{101, 0, 0, 0, 0, 0, 0, 1}}, {{1, 5, std::nullopt, 101, 1}});
        LevelStateManager::Instance()->SetCurrentLevelOnly(101);
    }
    void TearDown() override
    {
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kWorldPanelPrefabPath));
        if (WorldCanvasPanel* panel = WorldCanvasPanel::GetInstance())
            world->DestroyNow(panel->get_gameObject());
        PlayerPrefs::SetBackend(m_PrefsBefore);
        gameuitest::GameUiWorldTest::TearDown();
    }
    PlayerPrefsBackend* m_PrefsBefore = nullptr;

    // The prefab: a canvas with the panel's group, its close area and the
    // panel, kept in the resource cache under the panel's path.
    qe::GameObject* MakePrefab()
    {
        qe::GameObject* prefab = world->MakeObject("PanelPrefab", Vector2(0.0f, 0.0f));
        prefab->AddComponent<qe::Canvas>();
        qe::CanvasGroup* group = prefab->AddComponent<qe::CanvasGroup>();
        group->set_alpha(0.0f);
        qe::GameObject* close = world->MakeObject("CloseArea", Vector2(0.0f, 0.0f), prefab);
        WorldCanvasPanel* panel = prefab->AddComponent<WorldCanvasPanel>();
        panel->panelGroup = group;
        panel->closeArea = close->get_transform();
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kWorldPanelPrefabPath), prefab);
        return prefab;
    }
    qe::Camera* MakeUiCamera()
    {
        qe::Camera* camera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
        camera->get_gameObject()->AddComponent<ComponentRefs2>();
        return camera;
    }
};
}  // namespace

TEST_F(GameUI_WorldCanvasPanel, TheMenusFourthActionOpensItAndEscapeClosesItAndReopensTheMenu)
{
    qe::Camera* uiCamera = MakeUiCamera();
    qe::GameObject* prefab = MakePrefab();
    hudtest::HudCanvas canvas = hudtest::MakeHudCanvas(*world);
    hudtest::Activate(canvas);
    world->Frames(1);
    PostKeyUp(27);
    world->Frames(18);
    ASSERT_TRUE(canvas.menu->get_activeSelf().IsTrue());

    canvas.hud->CloseMenuAndShowPanel();
    WorldCanvasPanel* panel = WorldCanvasPanel::GetInstance();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->get_gameObject(), prefab) << "a clone of the prefab";
    EXPECT_TRUE(panel->IsShown().IsTrue());
    world->Frames(26);
    EXPECT_FALSE(canvas.menu->get_activeSelf().IsTrue()) << "the menu faded out and closed";
    EXPECT_EQ(panel->panelGroup->get_gameObject()->GetComponent<qe::Canvas>()->get_worldCamera(), uiCamera);
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 1.0f);
    EXPECT_TRUE(panel->panelGroup->get_blocksRaycasts().IsTrue());

    // The close request is escape's release: the panel closes and the HUD,
    // whose menu is shut, opens it again.
    WorldCanvasPanel::RequestClose();
    EXPECT_FALSE(panel->IsShown().IsTrue());
    EXPECT_FALSE(panel->panelGroup->get_blocksRaycasts().IsTrue());
    EXPECT_TRUE(canvas.menu->get_activeSelf().IsTrue());
    world->Frames(26);
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 0.0f);

    // Shown again: the same instance.
    WorldCanvasPanel::ShowPanel();
    EXPECT_EQ(WorldCanvasPanel::GetInstance(), panel);
    world->Frames(26);
    // Its close area's click hides it.
    ComponentUtil* relay = ComponentUtil::Get(panel->closeArea->get_gameObject());
    ASSERT_NE(relay->handler1Callback, nullptr);
    relay->handler1Callback->Invoke(panel->closeArea->get_gameObject());
    EXPECT_FALSE(panel->IsShown().IsTrue());
}

TEST_F(GameUI_WorldCanvasPanel, OnlyEscapeClosesItOnlyWhileOpenAndASecondShowFadesFromZero)
{
    MakeUiCamera();
    MakePrefab();
    WorldCanvasPanel::ShowPanel();
    WorldCanvasPanel* panel = WorldCanvasPanel::GetInstance();
    ASSERT_NE(panel, nullptr);
    world->Frames(26);
    struct Case
    {
        int32_t key;
        bool shownBefore;
        bool shownAfter;
    };
    for (const Case& c : {Case{32, true, true}, Case{119, true, true}, Case{27, true, false}, Case{27, false, false}})
    {
        if (c.shownBefore && !panel->IsShown().IsTrue())
            panel->Show();
        PostKeyUp(c.key);
        EXPECT_EQ(panel->IsShown().IsTrue(), c.shownAfter) << c.key;
    }
    EXPECT_FALSE(panel->IsShown().IsTrue());
    // Closed and escape again: no fade starts (the alpha stays where the
    // last hide left it).
    world->Frames(26);
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 0.0f);
    PostKeyUp(27);
    world->Frames(2);
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 0.0f);

    WorldCanvasPanel::ShowPanel();
    world->Frames(26);
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 1.0f);
    WorldCanvasPanel::ShowPanel();
    world->Frames(1);
    EXPECT_LT(panel->panelGroup->get_alpha(), 0.1f) << "the second show restarts from 0";
    world->Frames(26);
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 1.0f);
}

TEST_F(GameUI_WorldCanvasPanel, AMissingPrefabLogsTheCachesErrorAndShowsNothing)
{
    WorldCanvasPanel::ShowPanel();
    EXPECT_EQ(WorldCanvasPanel::GetInstance(), nullptr);
    bool logged = false;
    for (const std::string& line : gameplaytest::LoggedErrors())
        logged = logged || line.find(kWorldPanelPrefabPath) != std::string::npos;
    EXPECT_TRUE(logged) << "the resource cache names the path";
}
