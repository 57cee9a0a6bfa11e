// The touch-picking router on the gameplay harness: fingers scripted on the
// headless host reach it through the gesture kit's touch manager in real
// frames (0.02 s each). The scene: a camera showing 4.8 units above and
// below the origin on a 320 x 480 screen (a pixel is 0.02 units, pixel
// (160, 240) is the origin), boxes on the two world-piece layers and on
// another layer, and a user interface that covers everything left of x = 100
// (the UI table's double, as a raycaster over an image would answer).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/WorldNames.h"
#include "Kits/Gestures/TouchManager.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Kits/ManagedRuntime/ManagedString.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
const bool s_RouterClassesAdded = (RegisterGameBehaviours(), RegisterGameAudio(), RegisterGameVisuals(), true);

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void HeardPoint(ManagedString* label, Vector2 point)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s %.2f,%.2f", mr::StringToUtf8(label).c_str(), static_cast<double>(point.x),
                  static_cast<double>(point.y));
    Calls().push_back(text);
}

TouchPointHandler* Recorder(const char* label)
{
    return mr::DelegateFromFunction<TouchPointHandler>(mr::StringFromUtf8(label), &HeardPoint);
}

// World touch controllers: the objects that have one, with their answer.
std::map<QuarnEngine::GameObject*, bool>& Controllers()
{
    static std::map<QuarnEngine::GameObject*, bool> controllers;
    return controllers;
}
bool ControllerAnswer(QuarnEngine::GameObject* object, bool* canBeTargeted)
{
    auto found = Controllers().find(object);
    if (found == Controllers().end())
        return false;
    *canBeTargeted = found->second;
    return true;
}

QuarnEngine::Behaviour* s_RouterEventSystem = nullptr;
QuarnEngine::Behaviour* RouterEventSystem() { return s_RouterEventSystem; }
int32_t RouterRaycastHits(QuarnEngine::Behaviour*, float x, float) { return x < 100.0f ? 1 : 0; }

class Visuals_TouchPickRouter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_RouterClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        Calls().clear();
        Controllers().clear();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        previousWorld = GetGameWorldServices();
        worldTable = GameWorldServices{};
        worldTable.worldTouchControllerAnswer = &ControllerAnswer;
        SetGameWorldServices(&worldTable);
        s_RouterEventSystem = world->MakeObject("EventSystem", Vector2(50.0f, 50.0f))->AddComponent<CoroutineHelpers>();
        uiTable = GameUiServices{};
        uiTable.currentEventSystem = &RouterEventSystem;
        uiTable.raycastHitCount = &RouterRaycastHits;
        SetGameUiServices(&uiTable);
    }
    void TearDown() override
    {
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kTapMarkerPrefabPath));
        SetGameWorldServices(previousWorld);
        SetGameUiServices(nullptr);
        s_RouterEventSystem = nullptr;
        world.reset();
    }

    // A router with the three recorders, listening with the flags.
    TouchPickRouter* MakeRouter(bool skipUi = false, bool skipWorldPiece = false)
    {
        TouchPickRouter* router = TouchPickRouter::NewRouter();
        router->onTouchDown = Recorder("down");
        router->onTouchUp = Recorder("up");
        router->onDoubleTap = Recorder("double");
        router->showTapMarker = Bool::From(false);
        router->SetListening(Bool::From(true), Bool::From(skipUi), Bool::From(skipWorldPiece));
        return router;
    }

    // A tap at the pixel: down in the next frame, up `hold` frames later at
    // the pixel moved by `move`; then one more frame.
    void TapAt(Vector2 pixel, int hold = 3, Vector2 move = Vector2(0.0f, 0.0f), int finger = 1)
    {
        const int down = world->FrameNumber() + 1;
        world->TouchDown(down, finger, pixel);
        world->TouchUp(down + hold, finger, Vector2(pixel.x + move.x, pixel.y + move.y));
        world->Frames(hold + 1);
    }

    std::unique_ptr<GameplayWorld> world;
    const GameWorldServices* previousWorld = nullptr;
    GameWorldServices worldTable{};
    GameUiServices uiTable{};
};

TEST_F(Visuals_TouchPickRouter, TheWorldPieceLayersAreTheWorldsOwn)
{
    EXPECT_STREQ(kTouchPickPieceLayer, worldnames::TextOf(worldnames::Layers(), "PieceLayer"));
    EXPECT_STREQ(kTouchPickHeroLayer, worldnames::TextOf(worldnames::Layers(), "HeroLayer"));
}

TEST_F(Visuals_TouchPickRouter, EachFilterDropsOnlyItsOwnTouchesAndOnlyWhileItIsOn)
{
    world->MakeTouchManager();
    // Boxes 1 unit (50 pixels) square centred at y = 0.5 (pixel 265) and
    // x = -0.5, 0.5, 1.5 and 2.5 units (pixels 135, 185, 235 and 285).
    QuarnEngine::GameObject* bare = world->MakeBox("Bare", Vector2(-0.5f, 0.5f), Vector2(1.0f, 1.0f), "PieceLayer");
    QuarnEngine::GameObject* self = world->MakeBox("Self", Vector2(0.5f, 0.5f), Vector2(1.0f, 1.0f), "PieceLayer");
    QuarnEngine::GameObject* target = world->MakeBox("Target", Vector2(1.5f, 0.5f), Vector2(1.0f, 1.0f), "HeroLayer");
    world->MakeBox("Other", Vector2(2.5f, 0.5f), Vector2(1.0f, 1.0f), "CeilingLayer");
    Controllers()[self] = true;
    Controllers()[target] = false;
    (void)bare;

    struct Case
    {
        const char* name;
        Vector2 pixel;
        bool skipUi;
        bool skipWorldPiece;
        bool accepted;
    };
    const Case cases[] = {
        {"piece without a controller", Vector2(135.0f, 265.0f), false, false, false},
        {"piece without a controller, world test off", Vector2(135.0f, 265.0f), false, true, true},
        {"piece whose controller takes the touch", Vector2(185.0f, 265.0f), false, false, false},
        {"piece whose controller takes the touch, world test off", Vector2(185.0f, 265.0f), false, true, true},
        {"hero-layer piece whose controller lets it through", Vector2(235.0f, 265.0f), false, false, true},
        {"another layer", Vector2(285.0f, 265.0f), false, false, true},
        {"empty world", Vector2(300.0f, 400.0f), false, false, true},
        {"over the interface", Vector2(50.0f, 400.0f), false, false, false},
        {"over the interface, interface test off", Vector2(50.0f, 400.0f), true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TouchPickRouter* router = MakeRouter(c.skipUi, c.skipWorldPiece);
        Calls().clear();
        const int down = world->FrameNumber() + 1;
        world->TouchDown(down, 1, c.pixel);
        world->Frames(1);
        EXPECT_EQ(router->GetActiveTouchCount(), c.accepted ? 1 : 0);
        world->TouchUp(down + 15, 1, c.pixel);
        world->Frames(15);
        char down_line[64];
        std::snprintf(down_line, sizeof down_line, "down %.2f,%.2f", (c.pixel.x - 160.0f) * 0.02,
                      (c.pixel.y - 240.0f) * 0.02);
        const std::vector<std::string> expected =
            c.accepted ? std::vector<std::string>{down_line, "up 0.00,0.00"} : std::vector<std::string>{};
        EXPECT_EQ(Calls(), expected);
        EXPECT_EQ(router->GetActiveTouchCount(), 0);
        router->SetListening(Bool::From(false), Bool::From(false), Bool::From(false));
    }
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_TouchPickRouter, TwoTouchesBeganTogetherChangeNothingAndASecondFingerReplacesTheFirst)
{
    world->MakeTouchManager();
    TouchPickRouter* router = MakeRouter();
    const int frame = world->FrameNumber() + 1;
    world->TouchDown(frame, 1, Vector2(200.0f, 200.0f));
    world->TouchDown(frame, 2, Vector2(250.0f, 200.0f));
    world->Frames(1);
    EXPECT_EQ(router->GetActiveTouchCount(), 0);
    world->TouchUp(frame + 2, 1, Vector2(200.0f, 200.0f));
    world->TouchUp(frame + 2, 2, Vector2(250.0f, 200.0f));
    world->Frames(3);
    EXPECT_TRUE(Calls().empty());

    // Fingers one after the other: the second replaces the first; the first
    // ending is no longer tracked and calls nothing.
    const int next = world->FrameNumber() + 1;
    world->TouchDown(next, 3, Vector2(200.0f, 200.0f));
    world->TouchDown(next + 1, 4, Vector2(250.0f, 200.0f));
    world->TouchUp(next + 2, 3, Vector2(200.0f, 200.0f));
    world->Frames(3);
    EXPECT_EQ(router->GetActiveTouchCount(), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>({"down 0.80,-0.80", "down 1.80,-0.80"}));
    world->TouchMove(next + 3, 4, Vector2(251.0f, 200.0f));
    world->TouchCancel(next + 4, 4, Vector2(251.0f, 200.0f));
    world->Frames(2);
    EXPECT_EQ(router->GetActiveTouchCount(), 0);
    EXPECT_EQ(Calls().back(), "up 0.00,0.00");
}

TEST_F(Visuals_TouchPickRouter, QuickStillTapsMakeDoubleTapsAtTheFirstTapsPointAndOthersArmNothing)
{
    world->MakeTouchManager();
    TouchPickRouter* router = MakeRouter();
    struct Case
    {
        const char* name;
        // Second tap's offset from the first's start, and the first tap's
        // hold (frames) and move (pixels).
        Vector2 second;
        int firstHold;
        Vector2 firstMove;
        int gapFrames;
        bool doubleTap;
    };
    const Case cases[] = {
        {"quick, still and near", Vector2(30.0f, 0.0f), 3, Vector2(0.0f, 0.0f), 5, true},
        {"first held 0.22 s", Vector2(0.0f, 0.0f), 11, Vector2(0.0f, 0.0f), 5, false},
        {"first held 0.18 s", Vector2(0.0f, 0.0f), 9, Vector2(0.0f, 0.0f), 5, true},
        {"first moved 2 pixels", Vector2(0.0f, 0.0f), 3, Vector2(2.0f, 0.0f), 5, false},
        {"first moved 1.9 pixels", Vector2(0.0f, 0.0f), 3, Vector2(1.9f, 0.0f), 5, true},
        {"80 pixels apart", Vector2(80.0f, 0.0f), 3, Vector2(0.0f, 0.0f), 5, false},
        {"ends 0.5 s apart", Vector2(0.0f, 0.0f), 3, Vector2(0.0f, 0.0f), 25, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A long pause forgets any earlier quick tap.
        world->Frames(40);
        Calls().clear();
        const Vector2 first(200.0f, 300.0f);
        TapAt(first, c.firstHold, c.firstMove);
        world->Frames(c.gapFrames - c.firstHold - 1 > 0 ? c.gapFrames - c.firstHold - 1 : 0);
        TapAt(Vector2(first.x + c.second.x, first.y + c.second.y));
        const bool doubled = !Calls().empty() && Calls().back().rfind("double ", 0) == 0;
        EXPECT_EQ(doubled, c.doubleTap);
        if (c.doubleTap)
            EXPECT_EQ(Calls().back(), "double 0.80,1.20");
    }

    // A third quick tap within 0.5 s of the first tap's end doubles again at
    // the first tap's point, and the last tap stays the first one.
    world->Frames(40);
    Calls().clear();
    TapAt(Vector2(100.0f, 100.0f), 2);
    const Vector2 kept = router->lastTapScreen;
    EXPECT_EQ(kept.x, 100.0f);
    TapAt(Vector2(120.0f, 100.0f), 2);
    TapAt(Vector2(140.0f, 100.0f), 2);
    EXPECT_EQ(Calls(), std::vector<std::string>({"down -1.20,-2.80", "up 0.00,0.00", "down -0.80,-2.80",
                                                 "up 0.00,0.00", "double -1.20,-2.80", "down -0.40,-2.80",
                                                 "up 0.00,0.00", "double -1.20,-2.80"}));
    EXPECT_EQ(router->lastTapScreen.x, kept.x);
    EXPECT_EQ(router->lastTapScreen.y, kept.y);
}

TEST_F(Visuals_TouchPickRouter, AFirstTapAfterLoadIsNeverADoubleTapAndUntrackedTouchesDoNotTap)
{
    world->MakeTouchManager();
    TouchPickRouter* router = MakeRouter(true);
    EXPECT_EQ(router->lastTapTime, -INFINITY);
    // Near the screen origin, at once after the router starts listening.
    TapAt(Vector2(10.0f, 10.0f), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>({"down -3.00,-4.60", "up 0.00,0.00"}));
    EXPECT_NE(router->lastTapTime, -INFINITY);
    router->SetListening(Bool::From(true), Bool::From(false), Bool::From(false));

    // A touch over the interface is never tracked: it neither doubles nor
    // becomes the last tap.
    world->Frames(40);
    Calls().clear();
    TapAt(Vector2(150.0f, 200.0f), 2);
    const float lastTap = router->lastTapTime;
    TapAt(Vector2(60.0f, 200.0f), 2);
    EXPECT_EQ(Calls(), std::vector<std::string>({"down -0.20,-0.80", "up 0.00,0.00"}));
    EXPECT_EQ(router->lastTapTime, lastTap);
}

// The router's times count from its own making in game time, not from the
// scene's load: a router made late (or one that outlives a load) measures
// its gaps on its own clock, which never runs backwards.
TEST_F(Visuals_TouchPickRouter, TapTimesCountFromTheRoutersOwnMaking)
{
    world->MakeTouchManager();
    world->Frames(40);
    TouchPickRouter* router = MakeRouter();
    EXPECT_NEAR(router->Now(), 0.0f, 1e-6f);
    world->Frames(10);
    EXPECT_NEAR(router->Now(), 0.2f, 1e-4f);
    TapAt(Vector2(200.0f, 300.0f), 2);
    EXPECT_GT(router->lastTapTime, 0.2f);
    EXPECT_LT(router->lastTapTime, 0.3f) << "on the router's clock, not the 0.8 s the scene ran before it";
    TapAt(Vector2(210.0f, 300.0f), 2);
    EXPECT_EQ(Calls().back(), "double 0.80,1.20");
}

TEST_F(Visuals_TouchPickRouter, ListeningTwiceSubscribesOnceAndSwitchingOffStopsEverything)
{
    world->MakeTouchManager();
    TouchPickRouter* router = MakeRouter();
    router->SetListening(Bool::From(true), Bool::From(false), Bool::From(false));
    router->SetListening(Bool::From(true), Bool::From(false), Bool::From(false));
    TapAt(Vector2(200.0f, 200.0f));
    EXPECT_EQ(Calls(), std::vector<std::string>({"down 0.80,-0.80", "up 0.00,0.00"}));

    // Off while a touch is held: the touch is forgotten and nothing is called.
    Calls().clear();
    const int down = world->FrameNumber() + 1;
    world->TouchDown(down, 1, Vector2(200.0f, 200.0f));
    world->Frames(1);
    EXPECT_EQ(router->GetActiveTouchCount(), 1);
    router->SetListening(Bool::From(false), Bool::From(true), Bool::From(true));
    EXPECT_EQ(router->GetActiveTouchCount(), 0);
    EXPECT_TRUE(router->skipUiTest.IsTrue());
    world->TouchUp(down + 2, 1, Vector2(200.0f, 200.0f));
    world->Frames(3);
    TapAt(Vector2(200.0f, 200.0f));
    EXPECT_EQ(Calls(), std::vector<std::string>({"down 0.80,-0.80"}));
}

TEST_F(Visuals_TouchPickRouter, WithoutATouchManagerTheRouterStaysSilent)
{
    TouchPickRouter* router = MakeRouter();
    router->SetListening(Bool::From(false), Bool::From(false), Bool::From(false));
    TapAt(Vector2(200.0f, 200.0f));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_TouchPickRouter, ADoubleTapShowsTheOneMarkerAtTheFirstTapAndPlaysTheTapSound)
{
    world->MakeTouchManager();
    QuarnEngine::GameObject* soundObject = world->MakeObject("Sounds", Vector2(0.0f, 0.0f));
    SoundPlayer* sounds = soundObject->AddComponent<SoundPlayer>();
    // One idle source: the player then looks the name up.
    sounds->pool->Add(soundObject->AddComponent<QuarnEngine::AudioSource>());
    // The engine makes no animators yet: the marker has none, and is only
    // moved.
    QuarnEngine::GameObject* prefab = world->MakeObject("MarkerPrefab", Vector2(5.0f, 5.0f));
    prefab->AddComponent<TapMarker>();
    ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kTapMarkerPrefabPath), prefab);

    TouchPickRouter* router = MakeRouter();
    router->showTapMarker = Bool::From(true);
    TapAt(Vector2(200.0f, 300.0f), 2);
    TapAt(Vector2(210.0f, 300.0f), 2);
    ASSERT_NE(router->tapMarker, nullptr);
    TapMarker* marker = router->tapMarker;
    EXPECT_NE(marker->get_gameObject(), prefab);
    EXPECT_EQ(marker->animator, nullptr);
    const QuarnEngine::Vector3 at = marker->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 0.8f);
    EXPECT_FLOAT_EQ(at.y, 1.2f);
    EXPECT_EQ(at.z, 0.0f);
    // The marker first, then the callback; the sound was asked for.
    EXPECT_EQ(Calls().back(), "double 0.80,1.20");
    // The empty sound table does not know the name: the player notes it.
    EXPECT_TRUE(sounds->reportedUnknown->Contains(mr::StringFromUtf8(kTapSoundName)).IsTrue());

    // The next double tap reuses the marker.
    world->Frames(40);
    TapAt(Vector2(100.0f, 100.0f), 2);
    TapAt(Vector2(100.0f, 100.0f), 2);
    EXPECT_EQ(router->tapMarker, marker);
    EXPECT_FLOAT_EQ(marker->get_transform()->get_position().x, -1.2f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
TEST_F(Visuals_TouchPickRouter, WithoutTheMarkerPrefabTheCacheLogsItAndTheCloneRaises)
{
    world->MakeTouchManager();
    TouchPickRouter* router = MakeRouter();
    router->showTapMarker = Bool::From(true);
    TapAt(Vector2(200.0f, 300.0f), 2);
    TapAt(Vector2(200.0f, 300.0f), 2);
    EXPECT_EQ(router->tapMarker, nullptr);
    ASSERT_EQ(gameplaytest::LoggedExceptions().size(), 1u);
    EXPECT_EQ(gameplaytest::LoggedExceptions()[0].rfind("ArgumentException", 0), 0u);
    bool cacheSaidSo = false;
    for (const std::string& error : gameplaytest::LoggedErrors())
        cacheSaidSo = cacheSaidSo || error.find(kTapMarkerPrefabPath) != std::string::npos;
    EXPECT_TRUE(cacheSaidSo);
    // The double tap's handling ended there: no callback.
    EXPECT_EQ(Calls().back(), "up 0.00,0.00");
}
}  // namespace
