// A level played the way the sample's is, on real frames of the gameplay
// harness, its touches read from a touch timeline text as the headless host
// reads its file: a level wider than the screen whose camera bounds trigger
// sets both cameras' rigs up, a screen anchor under the main camera, the
// hero with its motor, its solid box and its trigger area, and an enter
// trigger gate to gate 1 of level 102 further right. A double tap right of
// the hero runs it to the tapped point, the main camera following within
// the level's bounds; a touch held right of it then walks it into the gate,
// which is entered once although the hero stays in its area and the finger
// stays down. The level controller leaves the hub while it runs (the scene
// change is the level state's, tested with it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/CameraRig.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/Testing/GateDoubles.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/HeadlessTouchTimeline.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

// The timeline refuses fingers the touch manager could not track.
static_assert(kHeadlessTimelineFingers == Gestures::TouchManager::kMaxTouches);

namespace
{
constexpr float kTapX = 1.5f;
constexpr float kGateX = 6.0f;

class World_PlayableLevel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        // 50 pixels a unit, the origin at the screen's centre.
        mainCamera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        QuarnEngine::GameObject* back = world->MakeObject("BackCamera", Vector2(0.0f, 0.0f));
        backCamera = back->AddComponent<QuarnEngine::Camera>();
        back->AddComponent<ComponentRefs>();
        world->MakeTouchManager();
        heroes = std::make_unique<herotest::HeroDoubles>(*world);
        gates = std::make_unique<gatetest::GateDoubles>(*world);
        gatetest::GateDoubles::LoadLevelTable({{101, 1}, {102, 1}});
        LevelStateManager::Instance()->SetCurrentLevel(101);
        controller = LevelController::Instance();
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(controller));
        GameFlow::Settings()->ready = Bool::From(true);
        GameFlow::Settings()->ResetTransitionDurations();
        world->RecordHubEvents({"GateEntered"});
        QuarnEngine::GameObject* marker = world->MakeObject("MarkerPrefab", Vector2(50.0f, 50.0f));
        marker->AddComponent<TapMarker>();
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kTapMarkerPrefabPath), marker);
    }
    void TearDown() override
    {
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kTapMarkerPrefabPath));
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(controller));
        GameFlow::Settings()->ready = Bool::From(true);
        GameFlow::Settings()->ResetTransitionDurations();
        gates.reset();
        heroes.reset();
        world.reset();
    }

    // The timeline's steps from the next frame on (its frame 1 is the
    // world's next frame); points are pixels from the screen's top left.
    void PlayTimeline(const std::string& text)
    {
        std::vector<HeadlessTimelineStep> steps;
        std::string error;
        ASSERT_TRUE(ParseHeadlessTouchTimeline(text.data(), text.size(), kHeadlessTimelineFingers, steps, error)) << error;
        ASSERT_TRUE(CheckHeadlessTouchTimelineBounds(steps, gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, error))
            << error;
        const int base = world->FrameNumber();
        for (const HeadlessTimelineStep& step : steps)
        {
            const ShellTouchChange& change = step.step.change;
            const Vector2 pixel(change.x, static_cast<float>(gameplaytest::kScreenHeight) - change.y);
            const int frame = base + step.step.frame;
            const int finger = static_cast<int>(change.id);
            switch (change.phase)
            {
            case kShellTouchBegan: world->TouchDown(frame, finger, pixel); break;
            case kShellTouchEnded: world->TouchUp(frame, finger, pixel); break;
            case kShellTouchCancelled: world->TouchCancel(frame, finger, pixel); break;
            default: world->TouchMove(frame, finger, pixel); break;
            }
        }
    }
    // A world point's pixel from the screen's top left, through the main
    // camera where it stands now.
    std::string TimelinePoint(float worldX, float worldY)
    {
        const Vector2 pixel = world->PixelOf(Vector2(worldX, worldY));
        char text[64];
        std::snprintf(text, sizeof(text), "%g %g", pixel.x, gameplaytest::kScreenHeight - pixel.y);
        return text;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<herotest::HeroDoubles> heroes;
    std::unique_ptr<gatetest::GateDoubles> gates;
    QuarnEngine::Camera* mainCamera = nullptr;
    QuarnEngine::Camera* backCamera = nullptr;
    LevelController* controller = nullptr;
};

TEST_F(World_PlayableLevel, ADoubleTapRunsTheHeroToTheTapAndAHeldTouchWalksItIntoTheGateWhichEntersOnce)
{
    herotest::ZeroGravity zeroGravity;
    // The level: 10 units of scrolling beyond one screen, none upwards.
    CameraBoundsTrigger* bounds = world->MakeObject("CameraBounds", Vector2(0.0f, 0.0f))->AddComponent<CameraBoundsTrigger>();
    bounds->levelWidth = 3048.0f;
    ScreenEdgeAnchor* anchor = world->MakeObject("Anchor", Vector2(0.0f, 0.0f), mainCamera->get_gameObject())
                                   ->AddComponent<ScreenEdgeAnchor>();
    anchor->anchorIndex = 0;
    herotest::HeroOptions options;
    options.at = Vector2(-1.0f, 0.0f);
    herotest::HeroParts hero = heroes->MakeHero(options);
    // The hero's trigger area, which enter triggers take.
    world->AddBox(hero.hero->get_gameObject(), Vector2(0.4f, 0.8f))->set_isTrigger(Bool::From(true));
    QuarnEngine::GameObject* gateObject = world->MakeObject("Gate102", Vector2(kGateX, 0.0f));
    gateObject->SetActive(Bool::From(false));
    MapGate* gate = gateObject->AddComponent<MapGate>();
    gate->gateId = 1;
    gate->targetLevelId = 102;
    gate->targetGateId = 1;
    world->AddBox(gateObject, Vector2(1.0f, 2.0f))->set_isTrigger(Bool::From(true));
    gateObject->AddComponent<MapGateEnterTrigger>();
    gateObject->SetActive(Bool::From(true));
    world->Frames(1);
    ASSERT_NE(bounds->mainRig, nullptr);
    EXPECT_FLOAT_EQ(bounds->mainRig->maxX, 10.0f);
    EXPECT_EQ(mainCamera->get_transform()->get_position().x, 0.0f) << "held at the level's left bound";
    EXPECT_TRUE(anchor->placed.IsTrue());

    // A double tap at x 1.5, then a touch held at the screen's right edge.
    const std::string tap = TimelinePoint(kTapX, 0.0f);
    PlayTimeline("# the double tap\n"
                 "1 1 began " + tap + "\n3 1 ended " + tap + "\n"
                 "6 1 began " + tap + "\n8 1 ended " + tap + "\n");
    world->Frames(8);
    ASSERT_TRUE(hero.motor->IsWalking().IsTrue()) << "the double tap's run";
    for (int i = 0; i < 200 && hero.motor->IsWalking().IsTrue(); ++i)
        world->Frames(1);
    const float heroX = hero.body->get_position().x;
    EXPECT_LT(std::fabs(heroX - kTapX), 0.05f) << heroX;
    EXPECT_FALSE(hero.motor->IsWalking().IsTrue()) << "idle at the point";
    world->Frames(30);
    const Vector3 camera = mainCamera->get_transform()->get_position();
    EXPECT_NEAR(camera.x, heroX, 0.01f) << "the camera moved with the hero";
    EXPECT_EQ(camera.y, 0.0f) << "the level does not scroll upwards";
    EXPECT_NEAR(backCamera->get_transform()->get_position().x, 0.3f * heroX, 0.01f) << "the background's parallax";
    // The anchor counts 100 screen pixels a unit (the game's cameras show
    // that many); this camera shows 50.
    EXPECT_NEAR(anchor->get_transform()->get_position().x, camera.x - 1.6f, 1e-4f) << "the anchor moves with the camera";
    EXPECT_TRUE(HubEvents().empty());

    PlayTimeline("1 2 began 310 240\n200 2 moved 311 240\n260 2 ended 311 240\n");
    int entered = -1;
    for (int i = 1; i <= 260; ++i)
    {
        world->Frames(1);
        if (entered < 0 && !HubEvents().empty())
            entered = i;
    }
    ASSERT_GT(entered, 0) << "the walk never reached the gate";
    // 2 units a second from 1.5 to the gate's edge at 5.5, less the hero's
    // half width.
    EXPECT_NEAR(entered, (kGateX - 0.5f - 0.2f - kTapX) / 2.0f / 0.02f, 8.0f);
    EXPECT_EQ(HubEvents(), (std::vector<std::string>{"GateEntered"})) << "entered once";
    EXPECT_EQ(LevelStateManager::Instance()->targetLevel, 102);
    EXPECT_EQ(LevelStateManager::Instance()->targetGate, 1);
    EXPECT_EQ(LevelStateManager::Instance()->previousLevel, 101);
    EXPECT_FLOAT_EQ(GameFlow::Settings()->fadeOut, kEnterTriggerFadeOut);
    EXPECT_GT(mainCamera->get_transform()->get_position().x, kGateX - 1.0f) << "the camera kept up";
}
}  // namespace
