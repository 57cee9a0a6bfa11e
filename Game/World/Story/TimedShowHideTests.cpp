// The timed show-hide on real frames of the gameplay harness: shown at
// anchor A and then at anchor B with the group's 0.5 s fades, hidden when
// anchor B is reached, the delayed hide 0.2 s after anchor A is left (two
// leaves within 0.2 s hide once: the first hide cancels the pending one),
// and anchors it does not know ignored. The engine makes no canvas groups
// yet: a script component stands for one, its alpha held by the tests'
// internal calls (Testing/CanvasGroupDoubles.h).
#include <gtest/gtest.h>

#include <memory>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/World/Story/TimedShowHide.h"
#include "Game/World/Testing/CanvasGroupDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// The group's alpha calls are there before any test runs.
const bool s_ShowHideCallsAdded = gameplaytest::CanvasGroupAlphaCallsReady();

class World_TimedShowHide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ShowHideCallsAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        gameplaytest::CanvasGroupAlphas().clear();
        anchorA = world->MakeObject("anchorA", Vector2(-2.0f, 1.0f));
        anchorB = world->MakeObject("anchorB", Vector2(3.0f, -1.0f));
        target = world->MakeObject("marker", Vector2(0.0f, 0.0f));
        // A script component stands for the canvas group on the marker.
        group = gameplaytest::MakeCanvasGroupDouble(target, 0.0f);
        showHide = world->MakeObject("showHide", Vector2(0.0f, 0.0f))->AddComponent<TimedShowHide>();
        showHide->target = target;
        showHide->group = group;
        target->SetActive(Bool::From(false));
        world->Frames(1);
    }
    void TearDown() override
    {
        world.reset();
        gameplaytest::CanvasGroupAlphas().clear();
    }

    float Alpha() { return gameplaytest::CanvasGroupAlphas()[group]; }
    Vector3 TargetAt() { return target->get_transform()->get_position(); }
    bool TargetActive() { return target->get_activeSelf().IsTrue(); }

    std::unique_ptr<GameplayWorld> world;
    QuarnEngine::GameObject* anchorA = nullptr;
    QuarnEngine::GameObject* anchorB = nullptr;
    QuarnEngine::GameObject* target = nullptr;
    QuarnEngine::CanvasGroup* group = nullptr;
    TimedShowHide* showHide = nullptr;
};
}  // namespace

TEST_F(World_TimedShowHide, ShownAtAThenAtBWithHalfSecondFadesAndHiddenAtB)
{
    showHide->SetAnchorB(anchorB);
    EXPECT_FALSE(TargetActive()) << "anchor B alone shows nothing";
    showHide->SetAnchorA(anchorA);
    EXPECT_TRUE(TargetActive());
    EXPECT_EQ(TargetAt(), Vector3(-2.0f, 1.0f, 0.0f));
    EXPECT_EQ(Alpha(), 0.0f) << "the fade starts from 0";
    world->Frames(12);
    EXPECT_GT(Alpha(), 0.3f);
    EXPECT_LT(Alpha(), 0.7f) << "half-way after about 0.25 s";
    world->Frames(15);
    EXPECT_EQ(Alpha(), 1.0f);

    // Anchors moved later do not move the kept positions.
    anchorA->get_transform()->set_position(Vector3(9.0f, 9.0f, 0.0f));
    showHide->OnAnchorReached(anchorA);
    EXPECT_EQ(TargetAt(), Vector3(3.0f, -1.0f, 0.0f));
    world->Frames(27);
    EXPECT_EQ(Alpha(), 1.0f);

    showHide->OnAnchorReached(anchorB);
    EXPECT_FALSE(TargetActive());
    world->Frames(27);
    EXPECT_EQ(Alpha(), 0.0f);
    showHide->ShowAtA();
    EXPECT_EQ(TargetAt(), Vector3(-2.0f, 1.0f, 0.0f));
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_TimedShowHide, LeavingAnchorAHidesAFifthOfASecondLaterAndTwoLeavesHideOnce)
{
    showHide->SetAnchorB(anchorB);
    showHide->SetAnchorA(anchorA);
    world->Frames(30);
    showHide->OnAnchorLeft(anchorA);
    world->Frames(3);
    showHide->OnAnchorLeft(anchorA);
    world->Frames(6);
    EXPECT_TRUE(TargetActive()) << "0.18 s after the first leave";
    world->Frames(2);
    EXPECT_FALSE(TargetActive()) << "hidden 0.2 s after the first leave";
    // Shown again at once: the second leave's hide was cancelled by the first.
    showHide->SetAnchorA(anchorA);
    world->Frames(20);
    EXPECT_TRUE(TargetActive());
    EXPECT_FALSE(showHide->IsInvoking(mr::StringFromUtf8("Hide")).IsTrue());

    // Leaving anything but anchor A, or reaching an unknown object, does nothing.
    showHide->OnAnchorLeft(anchorB);
    showHide->OnAnchorLeft(nullptr);
    showHide->OnAnchorReached(target);
    showHide->OnAnchorReached(nullptr);
    world->Frames(20);
    EXPECT_TRUE(TargetActive());
    EXPECT_EQ(TargetAt(), Vector3(-2.0f, 1.0f, 0.0f));
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_TimedShowHide, WithoutTargetOrAnchorsItsPartsAreLeftUndone)
{
    TimedShowHide* bare = world->MakeObject("bare", Vector2(0.0f, 0.0f))->AddComponent<TimedShowHide>();
    bare->SetAnchorA(nullptr);
    bare->SetAnchorB(anchorB);
    bare->OnAnchorReached(anchorB);
    bare->OnAnchorLeft(nullptr);
    world->Frames(30);
    EXPECT_EQ(bare->positionB, Vector3(3.0f, -1.0f, 0.0f));
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty()) << "a missing group ends its fade at once";
    // The two markers are plain script components.
    QuarnEngine::GameObject* marked = world->MakeObject("marked", Vector2(0.0f, 0.0f));
    EXPECT_NE(marked->AddComponent<EmptyBehaviourB>(), nullptr);
    EXPECT_NE(marked->AddComponent<EmptyBehaviourC>(), nullptr);
}
