// The game UI's rows of the core's UI table over the UI layer on real
// frames: the current event system (and the last one while input is turned
// off, so that turning it on again finds it), and the raycast hits at a
// screen point that keep a touch over the UI from the game world.
#include <gtest/gtest.h>

#include "Game/UI/Testing/GameUiHarnessDefinitions.h"

#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/GameUtil.h"
#include "Game/UI/GameUiServices.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Graphics/RawImage.h"

namespace qe = QuarnEngine;

namespace
{
class GameUI_Services : public gameuitest::GameUiWorldTest
{
protected:
    // An event system, and an overlay canvas with a graphic raycaster and a
    // 40 x 40 raw image in the middle of the 320 x 480 screen.
    qe::UI::EventSystem* MakeScene()
    {
        qe::GameObject* events = world->MakeObject("Events", qe::Vector2(0.0f, 0.0f));
        qe::UI::EventSystem* system = events->AddComponent<qe::UI::EventSystem>();
        qe::GameObject* canvasObject = world->MakeObject("Canvas", qe::Vector2(0.0f, 0.0f));
        canvasObject->AddComponent<qe::RectTransform>();
        canvasObject->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
        canvasObject->AddComponent<qe::UI::GraphicRaycaster>();
        qe::GameObject* button = world->MakeObject("Button", qe::Vector2(0.0f, 0.0f), canvasObject);
        qe::RectTransform* rect = button->AddComponent<qe::RectTransform>();
        rect->set_sizeDelta(qe::Vector2(40.0f, 40.0f));
        // The harness places a new object at a world point: centred on the canvas again.
        rect->set_anchoredPosition(qe::Vector2(0.0f, 0.0f));
        button->AddComponent<qe::CanvasRenderer>();
        button->AddComponent<qe::UI::RawImage>();
        world->Frames(1);
        return system;
    }

};
}  // namespace

TEST_F(GameUI_Services, HitsAreCountedWhereTheUIIsAndNowhereElse)
{
    qe::UI::EventSystem* system = MakeScene();
    ASSERT_EQ(GameUiCurrentEventSystem(), system);
    struct Case
    {
        float x, y;
        int hits;
    };
    for (const Case& c : {Case{160.0f, 240.0f, 1}, Case{175.0f, 225.0f, 1}, Case{185.0f, 240.0f, 0}, Case{10.0f, 10.0f, 0}})
    {
        EXPECT_EQ(GameUiRaycastHitCount(system, c.x, c.y), c.hits) << c.x << ", " << c.y;
        EXPECT_EQ(GameUtil::IsPointerOverUi(c.x, c.y).IsTrue(), c.hits > 0) << c.x << ", " << c.y;
    }
    EXPECT_EQ(GameUiRaycastHitCount(nullptr, 160.0f, 240.0f), 0);
}

TEST_F(GameUI_Services, InputTurnedOffByDisablingTheEventSystemCanBeTurnedOnAgain)
{
    qe::UI::EventSystem* system = MakeScene();
    GameFlow::SetUiInputEnabled(::Bool::From(false));
    EXPECT_FALSE(system->get_enabled().IsTrue());
    EXPECT_EQ(qe::UI::EventSystem::get_current(), nullptr) << "a disabled event system is not current";
    EXPECT_EQ(GameUiCurrentEventSystem(), system) << "the last current one, only disabled";
    GameFlow::SetUiInputEnabled(::Bool::From(true));
    EXPECT_TRUE(system->get_enabled().IsTrue());
    EXPECT_EQ(qe::UI::EventSystem::get_current(), system);
    world->Frames(1);
    EXPECT_TRUE(GameUtil::IsPointerOverUi(160.0f, 240.0f).IsTrue());

    // Once it is gone, there is none.
    GameFlow::SetUiInputEnabled(::Bool::From(false));
    world->DestroyNow(system->get_gameObject());
    EXPECT_EQ(GameUiCurrentEventSystem(), nullptr);
    EXPECT_FALSE(GameUtil::IsPointerOverUi(160.0f, 240.0f).IsTrue());
}
