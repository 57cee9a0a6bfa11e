// The drop-target marker on the gameplay harness: re-parented to each new
// target of DropTargetShown but moved and shown once until it is cleared,
// the hide state played on every DropTargetCleared, other data ignored, and
// the tap marker's position and replay. Animators are MomentDoubles'
// recorded ones.
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/DropTargetMarker.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using momenttest::MomentDoubles;
using momenttest::Played;
using momenttest::PlayedStates;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

class World_Markers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        moments = std::make_unique<MomentDoubles>(*world);
        MomentDoubles::KnowStates({kDropMarkerShowState, kDropMarkerHideState, kTapMarkerStateName});
    }
    void TearDown() override
    {
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        moments.reset();
        world.reset();
    }

    static void Post(const char* type, ManagedObject* data = nullptr)
    {
        EventHub::Instance()->SendWithData(WorldEventType(type), data);
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<MomentDoubles> moments;
};

TEST_F(World_Markers, TheDropMarkerFollowsEachTargetButShowsItselfOnceUntilCleared)
{
    QuarnEngine::GameObject* object = world->MakeObject("Marker", Vector2(-5.0f, -5.0f));
    DropTargetMarker* marker = object->AddComponent<DropTargetMarker>();
    marker->animator = moments->MakeAnimator("marker");
    WorldTouchController* first = world->MakeObject("First", Vector2(3.0f, 1.0f))->AddComponent<WorldTouchController>();
    WorldTouchController* second = world->MakeObject("Second", Vector2(6.0f, 2.0f))->AddComponent<WorldTouchController>();
    world->Frames(1);
    auto at = [&] { return marker->get_transform()->get_position(); };

    Post("DropTargetShown", first);
    EXPECT_EQ(marker->get_transform()->GetParent(), first->get_transform());
    EXPECT_EQ(at().x, 3.0f);
    EXPECT_EQ(at().y, 1.0f);
    EXPECT_TRUE(marker->shown.IsTrue());
    EXPECT_EQ(PlayedStates(), (Lines{Played("marker", kDropMarkerShowState, -1, 0.0f)}));

    // A second target without a clear between: a new parent, no move, no replay.
    Post("DropTargetShown", second);
    EXPECT_EQ(marker->get_transform()->GetParent(), second->get_transform());
    EXPECT_EQ(at().x, 3.0f);
    EXPECT_EQ(PlayedStates().size(), 1u);
    // Data that is no level object does nothing.
    Post("DropTargetShown", object->get_transform());
    EXPECT_EQ(marker->get_transform()->GetParent(), second->get_transform());

    // Cleared, and cleared again while hidden: the hide state each time;
    // the object stays active.
    Post("DropTargetCleared");
    Post("DropTargetCleared");
    EXPECT_FALSE(marker->shown.IsTrue());
    EXPECT_TRUE(object->get_activeSelf().IsTrue());
    EXPECT_EQ(PlayedStates(), (Lines{Played("marker", kDropMarkerShowState, -1, 0.0f), Played("marker", kDropMarkerHideState, -1, -INFINITY),
                                     Played("marker", kDropMarkerHideState, -1, -INFINITY)}));

    // Shown again after the clear: moved to the target and replayed.
    Post("DropTargetShown", second);
    EXPECT_EQ(at().x, 6.0f);
    EXPECT_EQ(at().y, 2.0f);
    EXPECT_EQ(PlayedStates().back(), Played("marker", kDropMarkerShowState, -1, 0.0f));

    // Disabled, it hears nothing.
    marker->set_enabled(Bool::From(false));
    Post("DropTargetCleared");
    EXPECT_TRUE(marker->shown.IsTrue());
}

TEST_F(World_Markers, TheMarkersTakeTheAnimatorOfTheirObjectAsTheyWake)
{
    // Real animators of the engine, played through the recorder.
    QuarnEngine::GameObject* drop = world->MakeObject("Drop", Vector2(0.0f, 0.0f));
    QuarnEngine::Animator* dropAnimator = drop->AddComponent<QuarnEngine::Animator>();
    ASSERT_NE(dropAnimator, nullptr);
    DropTargetMarker* marker = drop->AddComponent<DropTargetMarker>();
    EXPECT_EQ(marker->animator, dropAnimator);
    QuarnEngine::GameObject* tap = world->MakeObject("Tap", Vector2(0.0f, 0.0f));
    QuarnEngine::Animator* tapAnimator = tap->AddComponent<QuarnEngine::Animator>();
    EXPECT_EQ(tap->AddComponent<TapMarker>()->animator, tapAnimator);
    marker->HideMarker();
    EXPECT_EQ(PlayedStates(), (Lines{Played("Drop", kDropMarkerHideState, -1, -INFINITY)}));
}

TEST_F(World_Markers, TheTapMarkerStandsAtThePointAndRestartsItsState)
{
    TapMarker* marker = world->MakeObject("Tap", Vector2(0.0f, 0.0f))->AddComponent<TapMarker>();
    marker->animator = moments->MakeAnimator("tap");
    marker->ShowAt(Vector2(1.5f, -2.0f));
    marker->ShowAt(Vector2(4.0f, 1.0f));
    const Vector3 at = marker->get_transform()->get_position();
    EXPECT_EQ(at.x, 4.0f);
    EXPECT_EQ(at.y, 1.0f);
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_EQ(PlayedStates(), (Lines{Played("tap", kTapMarkerStateName, -1, 0.0f), Played("tap", kTapMarkerStateName, -1, 0.0f)}));
}
}  // namespace
