// The world map's paged scrolling on the gameplay harness: real player-loop
// frames whose virtual clock drives both scaled and real time, fingers
// scripted on the headless host and delivered through the gesture kit's
// touch manager.
//
// The fixture's camera shows 4.8 units above and below its centre on a
// screen 480 pixels high, so a pixel is 2 hundredths of a unit; pages of
// 256 x 64 local units are then 128 pixels wide and 32 high, and every
// whole-pixel drag lands on an exact binary fraction of a page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/World/Testing/GameplayHarnessDefinitions.h"
#include "Kits/Gestures/TouchManager.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
std::vector<std::string>& Heard()
{
    static std::vector<std::string> lines;
    return lines;
}

void HeardMapEvent(ManagedString* label, ManagedObject*, System::EventArgs* args)
{
    EXPECT_NE(args, nullptr);
    Heard().push_back(mr::StringToUtf8(label));
}

// Hears the map's two hub events.
struct MapHubProbe : ManagedObject
{
    static void HandleEvent(ManagedObject*, GameEvent* event)
    {
        Heard().push_back("hub " + mr::StringToUtf8(event->type));
    }
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject*)
    {
        return EventTypeList({kMapMovingEvent, kMapSettledEvent});
    }
};
const EventListenerVTable kMapHubProbeAsListener = {&MapHubProbe::HandleEvent, &MapHubProbe::GetEventTypes};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(MapHubProbe);
QUARN_DEFINE_MANAGED_TYPE(MapHubProbe)
{
    builder.Name("GameWorldTests", "MapHubProbe").Attributes(kTypeAttrPublic);
    builder.Implements<EventListener>(&kMapHubProbeAsListener);
}

namespace
{
void AddMapTestClasses(mr::AssemblyBuilder& assembly) { assembly.Add<MapHubProbe>(); }
// Before any test starts the player.
const bool s_MapClassesAdded = (RegisterGameBehaviours(), RegisterGameVisuals(),
                                gameplaytest::AddGameplayTestClasses(&AddMapTestClasses), true);

// The user interface double: everything left of x = 100 is over an element.
QuarnEngine::Behaviour* s_EventSystem = nullptr;
QuarnEngine::Behaviour* TestEventSystem() { return s_EventSystem; }
int32_t TestRaycastHits(QuarnEngine::Behaviour*, float x, float) { return x < 100.0f ? 1 : 0; }

class Visuals_MapPanZoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_MapClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        Heard().clear();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        manager = world->MakeTouchManager();
        ASSERT_NE(manager, nullptr);
        probe = mr::New<MapHubProbe>();
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(probe));
    }
    void TearDown() override
    {
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(probe));
        SetGameUiServices(nullptr);
        s_EventSystem = nullptr;
        world.reset();
    }

    // A map of pages 256 x 64 with the page counts, started at `start`
    // (target and start page), its events heard as "moving" and "arrived".
    // Its start-up runs in the next frame.
    MapPanZoom* MakeMap(Vector2 counts, Vector2 start = Vector2(0.0f, 0.0f))
    {
        QuarnEngine::GameObject* object = world->MakeObject("Map", Vector2(0.0f, 0.0f));
        MapPanZoom* map = object->AddComponent<MapPanZoom>();
        map->pageSize = Vector2(256.0f, 64.0f);
        map->pageCount = counts;
        map->startPage = start;
        map->targetPage = start;
        map->add_Moving(mr::DelegateFromFunction<MapEventHandler>(mr::StringFromUtf8("moving"), &HeardMapEvent));
        map->add_Arrived(mr::DelegateFromFunction<MapEventHandler>(mr::StringFromUtf8("arrived"), &HeardMapEvent));
        return map;
    }

    // Runs the map's start-up and the delayed move to its start page (0.1 s
    // later), then sets the scale exactly: 128 pixels a page on x, 32 on y
    // (the start-up's is within a float's rounding of it).
    void StartMap(MapPanZoom* map)
    {
        world->Frames(10);
        map->pagesPerPixel = Vector2(1.0f / 128.0f, 1.0f / 32.0f);
    }

    // One finger down at `from`, moved by `steps` one per frame, then up one
    // frame after the last move; returns the frame of the release.
    int Drag(Vector2 from, const std::vector<Vector2>& steps, int finger = 1)
    {
        int frame = world->FrameNumber() + 1;
        world->TouchDown(frame++, finger, from);
        for (const Vector2& step : steps)
            world->TouchMove(frame++, finger, step);
        world->TouchUp(frame, finger, steps.empty() ? from : steps.back());
        return frame;
    }
    // Runs the frames up to and including `frame`.
    void RunTo(int frame) { world->Frames(frame - world->FrameNumber()); }

    int Count(const char* line) const
    {
        int n = 0;
        for (const std::string& heard : Heard())
            n += heard == line ? 1 : 0;
        return n;
    }

    static float LocalX(MapPanZoom* map) { return map->get_transform()->get_localPosition().x; }

    std::unique_ptr<GameplayWorld> world;
    Gestures::TouchManager* manager = nullptr;
    MapHubProbe* probe = nullptr;
};

TEST_F(Visuals_MapPanZoom, StartUpScalesTheDragAndRoundsThePosition)
{
    MapPanZoom* map = MakeMap(Vector2(3.0f, 3.0f));
    map->targetPage = Vector2(-2.5f, 1.5f);
    map->panEnabled = Bool::From(false);
    world->Frames(1);
    // u = 4.8 x 100 / 240 = 2 hundredths of a unit a pixel.
    EXPECT_FLOAT_EQ(map->pagesPerPixel.x, 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(map->pagesPerPixel.y, 1.0f / 32.0f);
    // Halves go to the even page.
    EXPECT_EQ(map->position.x, -2.0f);
    EXPECT_EQ(map->position.y, 2.0f);
    EXPECT_EQ(map->touchArea, QuarnEngine::Rect(0.0f, 0.0f, 320.0f, 480.0f));
    EXPECT_TRUE(map->touchMatrix == QuarnEngine::Matrix4x4::Identity());
    // No half areas were asked for.
    EXPECT_EQ(map->rightHalfArea, QuarnEngine::Rect(0.0f, 0.0f, 0.0f, 0.0f));
    // The delayed move to the start page comes 0.1 s later.
    EXPECT_EQ(map->targetPage.x, -2.5f);
    world->Frames(6);
    EXPECT_EQ(map->targetPage.x, 0.0f);
}

TEST_F(Visuals_MapPanZoom, AZeroMatrixBecomesTheIdentityAndHalfAreasFollowTheTouchArea)
{
    MapPanZoom* map = MakeMap(Vector2(2.0f, 0.0f));
    map->touchMatrix = QuarnEngine::Matrix4x4::Zero();
    map->SetHalfAreas(QuarnEngine::Rect(1.0f, 1.0f, 1.0f, 1.0f), QuarnEngine::Rect(2.0f, 2.0f, 2.0f, 2.0f));
    world->Frames(1);
    EXPECT_TRUE(map->touchMatrix == QuarnEngine::Matrix4x4::Identity());
    EXPECT_EQ(map->leftHalfArea, QuarnEngine::Rect(0.0f, 0.0f, 160.0f, 480.0f));
    EXPECT_EQ(map->rightHalfArea, QuarnEngine::Rect(160.0f, 0.0f, 160.0f, 480.0f));
}

TEST_F(Visuals_MapPanZoom, ADragOfFifteenPixelsMovesNothingYetStillSnaps)
{
    MapPanZoom* map = MakeMap(Vector2(2.0f, 0.0f));
    StartMap(map);
    map->GoToPage(Bool::From(true), -1.0f, 0.0f);
    world->Frames(5);
    const float gliding = map->position.x;
    ASSERT_LT(gliding, -0.05f);
    ASSERT_GT(gliding, -0.5f);
    // 15 pixels exactly: not more than 15.
    const int up = Drag(Vector2(200.0f, 200.0f), {Vector2(185.0f, 200.0f)});
    RunTo(up - 1);
    EXPECT_TRUE(map->dragging.IsTrue());
    EXPECT_EQ(map->position.x, gliding);  // a held map does not glide
    RunTo(up);
    EXPECT_FALSE(map->dragging.IsTrue());
    // Released slowly where it was held: the nearest page.
    EXPECT_EQ(map->targetPage.x, 0.0f);
    world->Frames(60);
    EXPECT_NEAR(map->position.x, 0.0f, 0.01f);
}

TEST_F(Visuals_MapPanZoom, OverscrollStopsPastTheFirstPageOnXAndAtTheEndsOnY)
{
    MapPanZoom* map = MakeMap(Vector2(2.0f, 3.0f));
    StartMap(map);
    // Finger to the right: the map is pulled past page 0.
    int up = Drag(Vector2(20.0f, 240.0f), {Vector2(120.0f, 240.0f), Vector2(300.0f, 240.0f)});
    RunTo(up - 1);
    EXPECT_FLOAT_EQ(map->position.x, 0.12f);
    EXPECT_FLOAT_EQ(LocalX(map), 0.12f * 256.0f);
    RunTo(up);
    EXPECT_EQ(map->targetPage.x, 0.0f);
    world->Frames(60);

    // Finger down the screen: y below page 0 stops at 0; up: stops at 3.
    up = Drag(Vector2(160.0f, 400.0f), {Vector2(160.0f, 300.0f), Vector2(160.0f, 10.0f)});
    RunTo(up - 1);
    EXPECT_EQ(map->position.y, 0.0f);
    RunTo(up);
    world->Frames(60);
    up = Drag(Vector2(160.0f, 10.0f), {Vector2(160.0f, 100.0f), Vector2(160.0f, 470.0f)});
    RunTo(up - 1);
    EXPECT_EQ(map->position.y, 3.0f);
    EXPECT_EQ(map->get_transform()->get_localPosition().y, 3.0f * 64.0f);
}

TEST_F(Visuals_MapPanZoom, AFlickMovesExactlyOnePageHoweverFast)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2> steps;
        float page;
    };
    const Case cases[] = {
        {"slow-ish flick left", {Vector2(280.0f, 240.0f), Vector2(260.0f, 240.0f)}, -1.0f},
        {"one fast jump left", {Vector2(180.0f, 240.0f)}, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MapPanZoom* map = MakeMap(Vector2(2.0f, 0.0f));
        StartMap(map);
        RunTo(Drag(Vector2(300.0f, 240.0f), c.steps));
        EXPECT_EQ(map->targetPage.x, c.page);
        world->Frames(60);
        EXPECT_NEAR(map->position.x, c.page, 0.01f);
        // A map that goes takes its four handlers with it.
        EXPECT_NE(manager->touchesMoved, nullptr);
        world->DestroyNow(map->get_gameObject());
        EXPECT_EQ(manager->touchesBegan, nullptr);
        EXPECT_EQ(manager->touchesMoved, nullptr);
        EXPECT_EQ(manager->touchesEnded, nullptr);
        EXPECT_EQ(manager->touchesCancelled, nullptr);
    }
    // From page -1, a flick right goes back to page 0 (the ceiling).
    MapPanZoom* map = MakeMap(Vector2(2.0f, 0.0f), Vector2(-1.0f, 0.0f));
    StartMap(map);
    RunTo(Drag(Vector2(100.0f, 240.0f), {Vector2(130.0f, 240.0f), Vector2(160.0f, 240.0f)}));
    EXPECT_EQ(map->targetPage.x, 0.0f);
}

TEST_F(Visuals_MapPanZoom, SlowReleasesOnHalfPagesSettleOnTheEvenPage)
{
    // The finger drags 192 pixels (1.5 pages), then only wiggles up and
    // down: the history fills with the same x and the release is slow.
    const std::vector<Vector2> steps = {Vector2(250.0f, 240.0f), Vector2(108.0f, 240.0f), Vector2(108.0f, 250.0f),
                                        Vector2(108.0f, 240.0f), Vector2(108.0f, 250.0f), Vector2(108.0f, 240.0f),
                                        Vector2(108.0f, 250.0f)};
    for (float start : {0.0f, -1.0f})
    {
        SCOPED_TRACE(start);
        MapPanZoom* map = MakeMap(Vector2(3.0f, 0.0f), Vector2(start, 0.0f));
        StartMap(map);
        const int up = Drag(Vector2(300.0f, 240.0f), steps);
        RunTo(up - 1);
        EXPECT_EQ(map->position.x, start - 1.5f);
        RunTo(up);
        EXPECT_EQ(map->targetPage.x, -2.0f);
        world->Frames(60);
        EXPECT_NEAR(map->position.x, -2.0f, 0.01f);
        world->DestroyNow(map->get_gameObject());
    }
}

TEST_F(Visuals_MapPanZoom, WithoutSnappingXKeepsTheProjectionAndYWhereReleased)
{
    MapPanZoom* map = MakeMap(Vector2(2.0f, 3.0f));
    map->snapToPages = Bool::From(false);
    StartMap(map);
    // Six moves of 16 pixels left and 8 up: x -1/8 and y +1/4 of a page each.
    std::vector<Vector2> steps;
    for (int i = 1; i <= 6; ++i)
        steps.push_back(Vector2(300.0f - 16.0f * static_cast<float>(i), 100.0f + 8.0f * static_cast<float>(i)));
    const int up = Drag(Vector2(300.0f, 100.0f), steps);
    RunTo(up - 1);
    EXPECT_EQ(map->position.x, -0.75f);
    EXPECT_EQ(map->position.y, 1.5f);
    RunTo(up);
    // History -6/8 .. -2/8 averages -0.5: projected -1.
    EXPECT_FLOAT_EQ(map->targetPage.x, -1.0f);
    EXPECT_EQ(map->targetPage.y, 1.5f);
}

TEST_F(Visuals_MapPanZoom, TouchesOutsideTheAreaAreNotTracked)
{
    MapPanZoom* map = MakeMap(Vector2(2.0f, 0.0f));
    StartMap(map);
    // Flipped points: the area is the screen's left half in flipped x, so
    // the right half of the screen.
    map->touchArea = QuarnEngine::Rect(0.0f, 0.0f, 160.0f, 480.0f);
    int up = Drag(Vector2(100.0f, 240.0f), {Vector2(50.0f, 240.0f), Vector2(10.0f, 240.0f)});
    RunTo(up - 1);
    EXPECT_FALSE(map->dragging.IsTrue());
    EXPECT_EQ(map->activeTouches->get_Count(), 0);
    RunTo(up);
    EXPECT_EQ(map->position.x, 0.0f);
    EXPECT_EQ(map->targetPage.x, 0.0f);
    // Flipped x 160 lies outside (the right edge is open); 159 inside.
    map->touchArea = QuarnEngine::Rect(0.0f, 0.0f, 160.0f, 480.0f);
    up = Drag(Vector2(161.0f, 240.0f), {Vector2(100.0f, 240.0f)});
    RunTo(up - 1);
    EXPECT_TRUE(map->dragging.IsTrue());
    RunTo(up);
    up = Drag(Vector2(160.0f, 240.0f), {Vector2(100.0f, 240.0f)});
    RunTo(up - 1);
    EXPECT_FALSE(map->dragging.IsTrue());
    RunTo(up);
}

TEST_F(Visuals_MapPanZoom, DelayedGoToPageWaitsATenthOfASecondAndJumpShowsTheStartPageAtOnce)
{
    MapPanZoom* map = MakeMap(Vector2(3.0f, 0.0f));
    world->Frames(10);
    Heard().clear();
    map->GoToPage(Bool::From(false), -2.0f, 0.0f);
    world->Frames(4);  // 0.08 s
    EXPECT_EQ(map->targetPage.x, 0.0f);
    world->Frames(2);
    EXPECT_EQ(map->targetPage.x, -2.0f);
    world->Frames(60);

    Heard().clear();
    map->startPage = Vector2(-1.0f, 0.0f);
    map->JumpToStartPage();
    EXPECT_EQ(map->targetPage.x, -1.0f);
    world->Frames(1);
    EXPECT_EQ(map->position.x, -1.0f);
    EXPECT_EQ(LocalX(map), -256.0f);
    world->Frames(5);
    EXPECT_EQ(Count("moving"), 0);
    EXPECT_EQ(Count("hub MapMoving"), 0);
    EXPECT_EQ(map->GetTargetPage(Bool::From(false)), -1);
}

TEST_F(Visuals_MapPanZoom, ArrivedOncePerRestAndRearmedOnlyPastAFifthOfAPageOnY)
{
    MapPanZoom* map = MakeMap(Vector2(2.0f, 3.0f));
    world->Frames(10);
    EXPECT_EQ(Count("arrived"), 1);
    // A glide on x does not re-arm it.
    map->GoToPage(Bool::From(true), -1.0f, 0.0f);
    world->Frames(80);
    EXPECT_NEAR(map->position.x, -1.0f, 0.01f);
    EXPECT_EQ(Count("arrived"), 1);
    // A drag that holds y 0.125 pages from its target does not either (the
    // 20 pixels on x pass the drag threshold; the release flings to the
    // next pages, a glide that does not re-arm).
    RunTo(Drag(Vector2(160.0f, 100.0f), {Vector2(180.0f, 104.0f), Vector2(181.0f, 104.0f)}));
    EXPECT_EQ(map->targetPage.y, 1.0f);
    world->Frames(80);
    EXPECT_EQ(Count("arrived"), 1);
    // 0.25 pages on y does: one more Arrived once the map rests.
    RunTo(Drag(Vector2(160.0f, 100.0f), {Vector2(180.0f, 108.0f), Vector2(181.0f, 108.0f)}));
    world->Frames(80);
    EXPECT_EQ(Count("arrived"), 2);
    world->Frames(20);
    EXPECT_EQ(Count("arrived"), 2);
}

TEST_F(Visuals_MapPanZoom, HubEventsOncePerTransitionMovingEveryFrame)
{
    MapPanZoom* map = MakeMap(Vector2(2.0f, 0.0f));
    StartMap(map);
    Heard().clear();
    map->GoToPage(Bool::From(true), -1.0f, 0.0f);
    world->Frames(80);
    EXPECT_EQ(Count("hub MapMoving"), 1);
    EXPECT_EQ(Count("hub MapSettled"), 1);
    const int moving = Count("moving");
    EXPECT_GT(moving, 5);
    // The hub hears of the move before the first Moving frame ends and of
    // the rest after the last one.
    ASSERT_GE(Heard().size(), 3u);
    EXPECT_EQ(Heard().front(), "moving");
    EXPECT_EQ(Heard()[1], "hub MapMoving");
    EXPECT_EQ(Heard().back(), "hub MapSettled");
    // Page commands while panning is off change the target but raise nothing.
    map->panEnabled = Bool::From(false);
    Heard().clear();
    map->GoToPage(Bool::From(true), 0.0f, 0.0f);
    world->Frames(10);
    EXPECT_TRUE(Heard().empty());
    EXPECT_NEAR(map->position.x, -1.0f, 0.01f);
}

TEST_F(Visuals_MapPanZoom, IndicatorsAreClonedPerPageAndTheHighlightFollowsTheTarget)
{
    QuarnEngine::GameObject* row = world->MakeObject("Indicators", Vector2(1.0f, 1.0f));
    QuarnEngine::GameObject* first = world->MakeObject("Dot", Vector2(1.5f, 1.0f), row);
    QuarnEngine::GameObject* highlight = world->MakeObject("Highlight", Vector2(0.0f, 0.0f), row);
    MapPanZoom* map = MakeMap(Vector2(2.0f, 1.0f));
    map->indicatorTemplate = first->get_transform();
    map->indicatorHighlight = highlight->get_transform();
    StartMap(map);
    ASSERT_EQ(map->indicatorsX->size, 3);
    ASSERT_EQ(map->indicatorsY->size, 2);
    auto local = [](ManagedObject* indicator) {
        return static_cast<QuarnEngine::Component*>(indicator)->get_transform()->get_localPosition();
    };
    EXPECT_EQ(map->indicatorsX->items->Data()[0], static_cast<ManagedObject*>(first->get_transform()));
    EXPECT_FLOAT_EQ(local(map->indicatorsX->items->Data()[2]).x, 0.5f + 0.8f);
    EXPECT_FLOAT_EQ(local(map->indicatorsY->items->Data()[1]).y, -0.4f);
    EXPECT_EQ(static_cast<QuarnEngine::Component*>(map->indicatorsX->items->Data()[1])->get_transform()->GetParent(),
              row->get_transform());
    // The y indicator is applied after the x one: with y at 0 the highlight
    // sits on the template.
    map->GoToPage(Bool::From(true), -2.0f, 0.0f);
    EXPECT_EQ(highlight->get_transform()->get_localPosition().x, 0.5f);
    map->pageCount.y = 0.0f;
    map->UpdateIndicators();
    EXPECT_FLOAT_EQ(highlight->get_transform()->get_localPosition().x, 1.3f);
    // A page outside the ranges (a negative index) leaves it where it was.
    map->GoToPage(Bool::From(true), 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(highlight->get_transform()->get_localPosition().x, 1.3f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_MapPanZoom, StepsAndDistancesStayInsideTheRanges)
{
    MapPanZoom* map = MakeMap(Vector2(2.0f, 1.0f));
    StartMap(map);
    const Bool x = Bool::From(false);
    const Bool y = Bool::From(true);
    map->StepBack(x);
    EXPECT_EQ(map->targetPage.x, 0.0f);
    map->StepForward(x);
    map->StepForward(x);
    map->StepForward(x);
    EXPECT_EQ(map->targetPage.x, -2.0f);
    map->StepForward(y);
    map->StepForward(y);
    EXPECT_EQ(map->targetPage.y, 1.0f);
    map->StepBack(y);
    map->StepBack(y);
    EXPECT_EQ(map->targetPage.y, 0.0f);
    EXPECT_EQ(map->AxisDistance(x), 2.0f);
    EXPECT_EQ(map->RemainingScroll(), 512.0f);
    map->targetPage.x = -1.75f;
    EXPECT_EQ(map->GetTargetPage(x), -1);
}

TEST_F(Visuals_MapPanZoom, ALastTouchEndingOverTheInterfaceStillEndsTheDrag)
{
    static const GameUiServices kUi = [] {
        GameUiServices ui{};
        ui.currentEventSystem = &TestEventSystem;
        ui.raycastHitCount = &TestRaycastHits;
        return ui;
    }();
    MapPanZoom* map = MakeMap(Vector2(2.0f, 0.0f));
    map->ignoreTouchesOverUi = Bool::From(true);
    s_EventSystem = map;
    SetGameUiServices(&kUi);
    StartMap(map);
    // Dragged left from the right side and released over the interface.
    const int up = Drag(Vector2(300.0f, 240.0f), {Vector2(250.0f, 240.0f), Vector2(200.0f, 240.0f), Vector2(50.0f, 240.0f)});
    RunTo(up - 1);
    EXPECT_TRUE(map->dragging.IsTrue());
    RunTo(up);
    EXPECT_FALSE(map->dragging.IsTrue());
    EXPECT_EQ(map->targetPage.x, -1.0f);
    world->Frames(60);
    EXPECT_NEAR(map->position.x, -1.0f, 0.01f);
}

TEST_F(Visuals_MapPanZoom, WithoutATouchManagerPageCommandsStillGlide)
{
    if (Gestures::TouchManager* kit = Gestures::TouchManager::get_Instance())
        world->DestroyNow(kit->get_gameObject());
    MapPanZoom* map = MakeMap(Vector2(2.0f, 0.0f));
    StartMap(map);
    map->GoToPage(Bool::From(true), -2.0f, 0.0f);
    world->Frames(80);
    EXPECT_NEAR(map->position.x, -2.0f, 0.01f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
TEST_F(Visuals_MapPanZoom, AScreenUnderTwoPixelsHighKeepsTheScaleAndSaysSoOnce)
{
    EngineSetScreenSize(gameplaytest::kScreenWidth, 1, 1);
    MapPanZoom* map = MakeMap(Vector2(2.0f, 0.0f));
    world->Frames(1);
    MapPanZoom* other = MakeMap(Vector2(2.0f, 0.0f));
    world->Frames(1);
    EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
    EXPECT_EQ(map->pagesPerPixel.x, 1.0f);
    EXPECT_EQ(map->pagesPerPixel.y, 1.0f);
    EXPECT_EQ(other->pagesPerPixel.x, 1.0f);
    int said = 0;
    for (const std::string& warning : gameplaytest::LoggedWarnings())
        said += warning.find(kMapScreenTooLowMessage) != std::string::npos ? 1 : 0;
    // Once for each map.
    EXPECT_EQ(said, 2);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
}  // namespace
