// The hero's motor on real frames of the gameplay harness with a hero built
// as a level prefab holds it: touches held on either side (the turn first,
// ended by the skeleton kit's Complete callback through the rig's form, or
// by the time-out), a double tap's run, a blocked body, the pace, footsteps
// and falling factor, scripted moves and their ends, the refusals, and the
// hub's keys and points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Game/World/Hero/Testing/HeroDoublesDefinitions.h"

using gameplaytest::GameplayWorld;
using herotest::HeroDoubles;
using herotest::HeroOptions;
using herotest::HeroParts;
using herotest::PartLogOf;
using herotest::ZeroGravity;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// One frame moves a walking hero by the speed times the fixed step.
constexpr float kStepAtWalk = 2.0f * 0.02f;

// Gives each test its own world with a camera, touch input and a builder of heroes. Touches are
// scheduled for a frame number and take effect when Frames runs that frame.
class World_HeroMotor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal check, so that no test body runs without the player.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        // 50 pixels a unit, the origin at the screen's centre.
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        world->MakeTouchManager();
        doubles = std::make_unique<HeroDoubles>(*world);
    }
    void TearDown() override
    {
        // The cache is a singleton that outlives the world, so the marker stored by the double-tap
        // test must not stay in it for the next test.
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kTapMarkerPrefabPath));
        // The doubles were built on the world and go before it.
        doubles.reset();
        world.reset();
    }

    // Runs one frame, so a hero comes back awake and started; touches for it are best scheduled
    // with Next after this call.
    HeroParts Make(const HeroOptions& options = HeroOptions())
    {
        HeroParts parts = doubles->MakeHero(options);
        // Its start.
        world->Frames(1);
        return parts;
    }

    float X(const HeroParts& parts) { return parts.body->get_position().x; }
    float VelocityX(const HeroParts& parts) { return parts.body->get_velocity().x; }
    Vector2 Pixel(float x, float y) { return world->PixelOf(Vector2(x, y)); }
    void HoldFrom(int frame, Vector2 pixel) { world->TouchDown(frame, 1, pixel); }
    // The frame that the next Frames(1) will run, so a touch given this number is handled by that
    // call.
    int Next() { return world->FrameNumber() + 1; }

    // Frames until the condition holds, at most `limit`; the frames run.
    template<class Condition>
    int FramesUntil(Condition condition, int limit)
    {
        // The condition is read after each frame, so one frame runs even if it already held. The
        // result counts from 1, which lets callers test for more than 0.
        for (int i = 1; i <= limit; ++i)
        {
            world->Frames(1);
            if (condition())
                return i;
        }
        return -1;
    }

    // The tests read the motor's state right after a Post, without running a frame, so they depend
    // on the hub delivering during the call.
    void Post(const char* key, ManagedObject* data = nullptr)
    {
        EventHub::Instance()->SendWithData(WorldEventType(key), data);
    }
    ManagedObject* BoxedInt(int32_t value) { return mr::ValueBox(mr::ClassOf<int32_t>(), &value); }
    ManagedObject* BoxedPoint(Vector3 value) { return mr::ValueBox(mr::ClassOf<Vector3>(), &value); }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> doubles;
};

// The hero starts at the origin: a first step from there is not taken for
// a body that made no progress.
TEST_F(World_HeroMotor, ATouchHeldRightOfTheHeroWalksRightAtTwoUntilItsRelease)
{
    // BeginWalk gives the body gravity and this scene has no ground. With the world's gravity at
    // zero the hero does not sink, and the falling factor stays out of the speeds.
    ZeroGravity zeroGravity;
    HeroParts hero = Make();
    // The case depends on the origin, where the motor's unset last position of 0, 0 equals the
    // real one.
    ASSERT_EQ(X(hero), 0.0f);
    HoldFrom(Next(), Pixel(3.0f, 0.0f));
    world->Frames(1);
    ASSERT_TRUE(hero.motor->IsWalking().IsTrue()) << "the touch went down in this frame's update";
    EXPECT_EQ(hero.motor->GetSpeed(), 2.0f);
    float previous = X(hero);
    for (int i = 0; i < 20; ++i)
    {
        world->Frames(1);
        EXPECT_NEAR(X(hero) - previous, kStepAtWalk, 1e-5f) << "frame " << i;
        EXPECT_EQ(VelocityX(hero), 2.0f);
        previous = X(hero);
    }
    EXPECT_TRUE(hero.motor->IsWalking().IsTrue());
    // The release is handled in the frame's update, after its fixed step has moved the hero once
    // more. Hence 20 steps in the loop and one here, 21 x 0.04 = 0.84 in all.
    world->TouchUp(Next(), 1, Pixel(3.0f, 0.0f));
    world->Frames(1);
    EXPECT_FALSE(hero.motor->IsWalking().IsTrue());
    const float stopped = X(hero);
    world->Frames(5);
    EXPECT_EQ(X(hero), stopped) << "an idle hero rests where it stopped";
    EXPECT_NEAR(stopped, 21.0f * kStepAtWalk, 1e-4f);
    // The exact lists also show that no turn came first and that the walk pose was not played
    // again.
    EXPECT_EQ(PartLogOf("sprite"), (std::vector<std::string>{"sprite walk", "sprite idle"}));
    EXPECT_EQ(PartLogOf("rig"), (std::vector<std::string>{"rig walk", "rig idle"}));
    EXPECT_TRUE(hero.hero->IsFacingRight().IsTrue());
}

TEST_F(World_HeroMotor, ATouchLeftOfTheHeroTurnsItFirstAndWalksOnceTheSkeletonTurnCompletes)
{
    ZeroGravity zeroGravity;
    HeroOptions options;
    // Well under the motor's 0.8 s limit, so the skeleton's completion ends the turn and not the
    // time-out.
    options.turnSeconds = 0.3f;
    HeroParts hero = Make(options);
    HoldFrom(Next(), Pixel(-3.0f, 0.0f));
    world->Frames(1);
    ASSERT_TRUE(hero.motor->IsTurning().IsTrue());
    EXPECT_EQ(hero.skeletonForm->Current(), "turn");
    const int turnFrames = FramesUntil([&] { return hero.motor->IsWalking().IsTrue(); }, 40);
    ASSERT_GT(turnFrames, 0) << "the turn never ended";
    // 0.3 s of 0.02 s frames, counted from the frame after the touch.
    EXPECT_NEAR(turnFrames, 15, 1);
    EXPECT_EQ(X(hero), 0.0f) << "no step while turning";
    EXPECT_FALSE(hero.hero->IsFacingRight().IsTrue());
    // The order matters: the walk pose may come only after the turn has reported its end.
    EXPECT_EQ(PartLogOf("rig"), (std::vector<std::string>{"rig turn", "rig turn complete", "rig idle", "rig walk"}));
    EXPECT_EQ(hero.skeletonForm->Current(), "walk");
    world->Frames(10);
    EXPECT_NEAR(X(hero), -10.0f * kStepAtWalk, 1e-4f) << "walking left";
    world->TouchUp(Next(), 1, Pixel(-3.0f, 0.0f));
    world->Frames(2);
    EXPECT_FALSE(hero.motor->IsWalking().IsTrue());
}

TEST_F(World_HeroMotor, WithoutTheTurnsEndTheHeroIsIdleAfterTheTimeOutAndNeverWalks)
{
    ZeroGravity zeroGravity;
    HeroOptions options;
    // Far longer than the time-out, so the skeleton cannot complete the turn first.
    options.turnSeconds = 3.0f;
    HeroParts hero = Make(options);
    HoldFrom(Next(), Pixel(-3.0f, 0.0f));
    world->Frames(1);
    ASSERT_TRUE(hero.motor->IsTurning().IsTrue());
    // With the touch's own frame this makes 39 frames, or 0.78 s; three more reach 0.84 s, so the
    // two checks enclose the limit of 0.8 s.
    world->Frames(38);
    EXPECT_TRUE(hero.motor->IsTurning().IsTrue()) << "0.78 s into the turn";
    world->Frames(3);
    EXPECT_EQ(hero.motor->state, kMotorIdle) << "0.84 s: timed out";
    // Ends 2.04 s after the touch, still before the 3 s turn could complete, so nothing but the
    // time-out has acted on the motor.
    world->Frames(60);
    EXPECT_EQ(hero.motor->state, kMotorIdle);
    EXPECT_EQ(X(hero), 0.0f);
    EXPECT_TRUE(hero.hero->IsFacingRight().IsTrue()) << "a time-out does not flip the hero";
    EXPECT_TRUE(PartLogOf("sprite walk").empty());
}

TEST_F(World_HeroMotor, ADoubleTapRunsToThePointAtTwoPointFourAndStopsWithinFiveHundredthsOfItsX)
{
    ZeroGravity zeroGravity;
    // The marker stands far from the line the hero runs along.
    QuarnEngine::GameObject* marker = world->MakeObject("MarkerPrefab", Vector2(50.0f, 50.0f));
    marker->AddComponent<TapMarker>();
    ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kTapMarkerPrefabPath), marker);
    HeroOptions options;
    options.at = Vector2(-2.0f, 0.0f);
    HeroParts hero = Make(options);
    world->Tap(1, Pixel(2.0f, 0.0f), 2);
    world->Frames(5);
    world->Tap(1, Pixel(2.0f, 0.0f), 2);
    world->Frames(3);
    ASSERT_TRUE(hero.motor->IsWalking().IsTrue()) << "the double tap's run";
    // Tells the run from the walk that a single touch down starts: WalkToward sets neither a
    // target nor the speed 2.4.
    EXPECT_TRUE(hero.motor->hasTarget.IsTrue());
    EXPECT_EQ(hero.motor->GetSpeed(), 2.4f);
    // The tap is handled in the update, so the velocity of the run appears with the following
    // fixed step.
    world->Frames(1);
    EXPECT_FLOAT_EQ(VelocityX(hero), 2.4f);
    const int frames = FramesUntil([&] { return !hero.motor->IsWalking().IsTrue(); }, 200);
    ASSERT_GT(frames, 0) << "the run never ended";
    // The step that notices the arrival still carries the body 0.048 further. It first sees a
    // distance between about 0.002 and 0.05, so the hero comes to rest between 0.002 short of the
    // point and 0.046 past it.
    EXPECT_LT(std::fabs(X(hero) - 2.0f), 0.05f) << X(hero);
    world->Frames(3);
    EXPECT_LT(std::fabs(X(hero) - 2.0f), 0.05f) << "and stays there";

    // A walk to a point keeps the run's speed; the pointer's walk goes back to 2.
    hero.motor->MoveTo(Bool::From(false), 3.0f, 0.0f);
    EXPECT_EQ(hero.motor->GetSpeed(), 2.4f);
    hero.motor->WalkToward(Vector2(5.0f, 0.0f));
    EXPECT_EQ(hero.motor->GetSpeed(), 2.0f);
}

TEST_F(World_HeroMotor, ABodyBlockedByAWallStopsTheWalkWhileTheFingerStaysDown)
{
    ZeroGravity zeroGravity;
    world->MakeBox("Wall", Vector2(1.0f, 0.0f), Vector2(0.4f, 3.0f));
    HeroParts hero = Make();
    HoldFrom(Next(), Pixel(3.0f, 0.0f));
    const int frames = FramesUntil([&] { return !hero.motor->IsWalking().IsTrue(); }, 60);
    ASSERT_GT(frames, 0) << "the blocked hero kept walking";
    // An early stop would mean that the progress test took a free step for a blocked one; the way
    // to x = 0.4 alone needs 10 steps of 0.04.
    EXPECT_GT(frames, 5);
    EXPECT_GT(X(hero), 0.4f);
    EXPECT_LT(X(hero), 0.51f) << "stopped at the wall";
    EXPECT_EQ(PartLogOf("sprite").back(), "sprite idle");
    // Proves that the lack of progress ended the walk and not a release.
    EXPECT_EQ(world->LiveHostTouches(), 1) << "the finger is still down";
}

TEST_F(World_HeroMotor, ThePaceGrowsAfterASecondOnlyWithAccelerationAndFallingSlowsIt)
{
    // Without sprite form and rig the hero is just a body and a scale, which is enough since
    // FixedUpdate is called directly.
    HeroOptions options;
    options.spriteForm = false;
    options.rig = false;
    HeroParts hero = Make(options);
    // atan(2) is 1.1071, so the gain is 0.3221 x 1.3, about 0.419.
    const float accelerated2 = 2.0f + (std::atan(2.0f) - 0.785f) * 1.3f;
    // Two rows sit exactly on a limit, a walk time of 1.0 and a fall of 0.08. Both comparisons in
    // the motor are strict, so neither row changes the pace.
    const struct
    {
        const char* what;
        float speed;
        bool accelerate;
        float walkTime;
        bool facingRight;
        float vy;
        float expectedVx;
    } cases[] = {
        {"the base pace", 2.0f, false, 0.0f, true, 0.0f, 2.0f},
        {"no growth without acceleration", 2.0f, false, 5.0f, true, 0.0f, 2.0f},
        {"none in the first second", 2.0f, true, 1.0f, true, 0.0f, 2.0f},
        {"speed + (atan(2) - 0.785) x 1.3 at two seconds", 2.0f, true, 2.0f, true, 0.0f, accelerated2},
        {"the run grows alike", 2.4f, true, 2.0f, true, 0.0f, accelerated2 + 0.4f},
        {"facing left", 2.0f, false, 0.0f, false, 0.0f, -2.0f},
        {"falling", 2.0f, false, 0.0f, true, -0.5f, 2.0f * 0.74f},
        {"falling, facing left", 2.0f, false, 0.0f, false, -0.5f, -2.0f * 0.74f},
        {"not faster than 0.08 down", 2.0f, false, 0.0f, true, -0.08f, 2.0f},
        {"rising", 2.0f, false, 0.0f, true, 1.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        // The scale decides the sign of the velocity, so it has to be set along with the
        // direction.
        hero.hero->get_transform()->set_localScale(Vector3(c.facingRight ? 1.0f : -1.0f, 1.0f, 1.0f));
        // The state is written by hand because BeginWalk would reset the walk time that the row
        // needs.
        hero.motor->state = kMotorWalking;
        hero.motor->direction = c.facingRight ? kDirectionRight : kDirectionLeft;
        hero.motor->speed = c.speed;
        hero.motor->accelerate = Bool::From(c.accelerate);
        hero.motor->walkTime = c.walkTime;
        // No physics step runs between the rows, so the body stays where it is and the progress
        // test would otherwise end the walk.
        hero.motor->noLastPosition = Bool::From(true);
        // Set before the call because the motor reads the vertical velocity back from the body.
        hero.body->set_velocity(Vector2(0.0f, c.vy));
        hero.motor->FixedUpdate();
        EXPECT_NEAR(hero.body->get_velocity().x, c.expectedVx, 1e-5f) << c.what;
        EXPECT_EQ(hero.body->get_velocity().y, c.vy) << c.what << ": the vertical velocity stays";
    }
    // Checks the expected value against a plain number, as the table computes it with the same
    // formula as the motor.
    EXPECT_NEAR(accelerated2 - 2.0f, 0.418f, 0.001f);
}

TEST_F(World_HeroMotor, FootstepsComeAtIntervalsThatShrinkWithThePaceFactor)
{
    ZeroGravity zeroGravity;
    // In 100 frames of 0.02 s, a footstep every 21 frames falls on frames 21, 42, 63 and 84. At
    // the run's 0.379 s it comes every 19 frames, the fifth on frame 95.
    const struct
    {
        const char* what;
        bool run;
        float interval;
        size_t stepsIn100Frames;
    } cases[] = {
        {"walking at 2.0", false, 0.41666666f, 4},
        {"running at 2.4", true, 0.41666666f / 1.1f, 5},
    };
    for (const auto& c : cases)
    {
        HeroOptions options;
        // Leaves a free lane: two seconds cover 4 units walking or 4.8 running, so the run's
        // target at 100 is not reached.
        options.at = Vector2(-8.0f, 0.0f);
        HeroParts hero = Make(options);
        if (c.run)
            hero.motor->MoveTo(Bool::From(true), 100.0f, 0.0f);
        else
            hero.motor->WalkDirection(kDirectionRight);
        EXPECT_FLOAT_EQ(hero.motor->FootstepInterval(), c.interval) << c.what;
        // Cleared after the move began, so the count covers just the frames below.
        herotest::PartLog().clear();
        world->Frames(100);
        EXPECT_EQ(PartLogOf("sfx Footstep").size(), c.stepsIn100Frames) << c.what;
        EXPECT_NEAR(hero.motor->walkTime, 2.0f, 1e-4f) << c.what;
        // The next hero is built on the same spot, where this one would stand in its way and still
        // listen on the hub.
        world->DestroyNow(hero.hero->get_gameObject());
    }
}

TEST_F(World_HeroMotor, ScriptedMovesEndWithTheirControlAndFacingAsAsked)
{
    ZeroGravity zeroGravity;
    // Without a rig no turn reports its end, so the rows with rig off and a target on the left run
    // into the time-out. The hero then stays at x = 0, still facing right.
    const struct
    {
        const char* what;
        bool rig;
        bool restoreControl;
        int32_t faceAfter;
        float targetX;
        bool expectedControl;
        bool expectedFacingRight;
        float expectedX;
        bool expectFinalTurn;
    } cases[] = {
        {"restoring control, no facing", true, true, kDirectionNone, 1.0f, true, true, 1.0f, false},
        {"without control, facing the other way: a turn and no walk", true, false, kDirectionLeft, 1.0f, false, false, 1.0f, true},
        {"facing the side it walked: no turn", true, true, kDirectionRight, 1.0f, true, true, 1.0f, false},
        // A turn that times out in a scripted move ends the move, and the
        // player gets control back when the move asked for it.
        {"a turn that never ends gives control back", false, true, kDirectionNone, -1.0f, true, true, 0.0f, false},
        {"a turn that never ends, no control asked", false, false, kDirectionNone, -1.0f, false, true, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        HeroOptions options;
        options.rig = c.rig;
        HeroParts hero = Make(options);
        hero.hero->WalkTo(Bool::From(c.restoreControl), c.faceAfter, c.targetX, 0.0f);
        // Read before any frame runs, since the move may give control back when it ends.
        EXPECT_FALSE(hero.hero->HasControl().IsTrue()) << c.what << ": a scripted move takes control";
        herotest::PartLog().clear();
        // 2.4 s leave room for the longest row: one unit takes about 25 frames, and a turn ends
        // within 0.8 s.
        world->Frames(120);
        EXPECT_EQ(hero.motor->state, kMotorIdle) << c.what;
        EXPECT_FALSE(hero.motor->scripted.IsTrue()) << c.what;
        // BeginTurn sets this flag for the final turn too. If it stayed set, the hero would walk
        // on after turning.
        EXPECT_FALSE(hero.motor->moveRequested.IsTrue()) << c.what;
        EXPECT_EQ(hero.hero->HasControl().IsTrue(), c.expectedControl) << c.what;
        EXPECT_EQ(hero.hero->IsFacingRight().IsTrue(), c.expectedFacingRight) << c.what;
        EXPECT_NEAR(X(hero), c.expectedX, 0.05f) << c.what;
        const std::vector<std::string> rig = PartLogOf("rig");
        // Rows with the rig off log nothing here, so they expect no turn although the motor did
        // begin one.
        EXPECT_EQ(std::count(rig.begin(), rig.end(), "rig turn"), c.expectFinalTurn ? 1 : 0) << c.what;
        if (c.expectFinalTurn)
            EXPECT_EQ(rig.back(), "rig idle") << c.what << ": the turn is followed by no walk";
        world->DestroyNow(hero.hero->get_gameObject());
    }
}

TEST_F(World_HeroMotor, NoMoveStartsWhileTheHeroHoldsAHandoverIsInItsActionOrTurns)
{
    ZeroGravity zeroGravity;
    HeroParts hero = Make();
    // The reasons for which RefusesMoves can say no, with a finished handover apart from a running
    // one because both differ from none.
    enum Hold
    {
        kHoldHandoverRunning,
        kHoldHandoverDone,
        kHoldAction,
        kHoldTurning,
    };
    const struct
    {
        const char* what;
        Hold hold;
    } holds[] = {
        {"a handover running", kHoldHandoverRunning},
        {"a handover done", kHoldHandoverDone},
        {"the action", kHoldAction},
        {"a turn", kHoldTurning},
    };
    // Each request reaches StartMove by another way: the touch handler, the hub with a point, the
    // hub with a key, and a direct call.
    const struct
    {
        const char* what;
        std::function<void()> request;
    } requests[] = {
        {"a touch down", [&] { hero.motor->WalkToward(Vector2(5.0f, 0.0f)); }},
        {"a point on the hub", [&] { Post("MoveHeroTo", BoxedPoint(Vector3(5.0f, 0.0f, 0.0f))); }},
        {"the 'd' key", [&] { Post("KeyPressed", BoxedInt(100)); }},
        {"a walk to a point", [&] { hero.motor->MoveTo(Bool::From(false), 5.0f, 0.0f); }},
    };
    for (const auto& hold : holds)
        for (const auto& request : requests)
        {
            // The fields are reset by hand so that each pair starts alike. No frame runs in these
            // loops, so a turn's pending time-out cannot change the state between pairs.
            hero.motor->state = kMotorIdle;
            hero.motor->direction = kDirectionNone;
            hero.motor->scripted = Bool::From(false);
            hero.hero->SetControl(Bool::From(true));
            hero.hero->handoverState = hold.hold == kHoldHandoverRunning ? kHandoverRunning
                                       : hold.hold == kHoldHandoverDone  ? kHandoverDone
                                                                          : kHandoverNone;
            hero.hero->actionActive = Bool::From(hold.hold == kHoldAction);
            // Called directly, so the direction stays none and the check below can tell whether
            // the request got past the refusal.
            if (hold.hold == kHoldTurning)
                hero.motor->BeginTurn();
            // Idle for three of the holds and turning for the fourth, so the check compares with
            // the state before the request instead of a fixed value.
            const int32_t stateBefore = hero.motor->state;
            request.request();
            EXPECT_EQ(hero.motor->state, stateBefore) << request.what << " during " << hold.what;
            EXPECT_EQ(hero.motor->direction, kDirectionNone) << request.what << " during " << hold.what;
        }
    // A scripted walk is refused whole: it neither takes the player's
    // control (which would abort the action or cut the turn short) nor
    // becomes a scripted move that never starts.
    const struct
    {
        const char* what;
        std::function<void()> request;
    } scripted[] = {
        {"a scripted walk", [&] { hero.hero->WalkTo(Bool::From(true), kDirectionNone, 5.0f, 0.0f); }},
        {"a step forward", [&] { hero.hero->StepForward(2.0f); }},
        {"a walk-off", [&] { hero.hero->WalkOffset(Bool::From(true)); }},
    };
    for (const auto& hold : holds)
        for (const auto& request : scripted)
        {
            hero.motor->state = kMotorIdle;
            hero.motor->direction = kDirectionNone;
            hero.motor->scripted = Bool::From(false);
            hero.hero->SetControl(Bool::From(true));
            hero.hero->handoverState = hold.hold == kHoldHandoverRunning ? kHandoverRunning
                                       : hold.hold == kHoldHandoverDone  ? kHandoverDone
                                                                          : kHandoverNone;
            hero.hero->actionActive = Bool::From(hold.hold == kHoldAction);
            if (hold.hold == kHoldTurning)
                hero.motor->BeginTurn();
            const int32_t stateBefore = hero.motor->state;
            request.request();
            EXPECT_EQ(hero.motor->state, stateBefore) << request.what << " during " << hold.what;
            EXPECT_EQ(hero.motor->direction, kDirectionNone) << request.what << " during " << hold.what;
            EXPECT_FALSE(hero.motor->scripted.IsTrue()) << request.what << " during " << hold.what;
            // Control was given just before the request, so finding it gone would mean that the
            // move took it and then failed to start.
            EXPECT_TRUE(hero.hero->HasControl().IsTrue()) << request.what << " during " << hold.what;
            // The action has to survive as well, since losing control would abort it.
            EXPECT_EQ(hero.hero->IsActionActive().IsTrue(), hold.hold == kHoldAction) << request.what << " during " << hold.what;
        }
    hero.hero->handoverState = kHandoverNone;
    hero.hero->actionActive = Bool::From(false);
    hero.hero->SetControl(Bool::From(true));
    // The last hold left the motor turning, which would refuse the walk below.
    hero.motor->state = kMotorIdle;
    hero.motor->scripted = Bool::From(false);

    // Once free again, the same scripted walk starts.
    hero.hero->WalkTo(Bool::From(true), kDirectionNone, 5.0f, 0.0f);
    EXPECT_TRUE(hero.motor->IsWalking().IsTrue());
    EXPECT_TRUE(hero.motor->scripted.IsTrue());
    // Ending a scripted walk early counts as its end, so control returns without the target being
    // reached.
    hero.motor->Stop();
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());

    // A move that runs goes on until it stops.
    hero.motor->WalkToward(Vector2(5.0f, 0.0f));
    world->Frames(2);
    // The refusal is tested when a move starts, not in each step, so an action that begins later
    // does not halt the walk.
    hero.hero->actionActive = Bool::From(true);
    const float x = X(hero);
    world->Frames(3);
    EXPECT_TRUE(hero.motor->IsWalking().IsTrue());
    EXPECT_NEAR(X(hero) - x, 3.0f * kStepAtWalk, 1e-4f);
    hero.hero->actionActive = Bool::From(false);
}

TEST_F(World_HeroMotor, TheDebugKeysWalkOnlyWithPointerInputWhileAPointOnTheHubAlwaysMoves)
{
    ZeroGravity zeroGravity;
    HeroParts hero = Make();
    Post("KeyPressed", BoxedInt(100));
    EXPECT_TRUE(hero.motor->IsWalking().IsTrue()) << "'d' walks right";
    // 119 is neither of the motor's two keys.
    Post("KeyCommand", BoxedInt(119));
    EXPECT_TRUE(hero.motor->IsWalking().IsTrue()) << "another key's release stops nothing";
    Post("KeyCommand", BoxedInt(100));
    EXPECT_FALSE(hero.motor->IsWalking().IsTrue()) << "its release stops";
    Post("KeyPressed", BoxedInt(97));
    EXPECT_TRUE(hero.motor->IsTurning().IsTrue()) << "'a' turns the hero facing right";
    // 0.6 s is less than the time-out of 0.8 s, so a walk seen here follows a completed turn.
    world->Frames(30);
    EXPECT_TRUE(hero.motor->IsWalking().IsTrue());
    EXPECT_FALSE(hero.hero->IsFacingRight().IsTrue());
    // Stops the walk first, so that the two posts after it have an idle motor that they could
    // wrongly start.
    Post("KeyCommand", BoxedInt(97));
    Post("KeyPressed", BoxedInt(119));
    Post("KeyPressed", nullptr);
    EXPECT_EQ(hero.motor->state, kMotorIdle) << "other keys and no key do nothing";

    hero.hero->SetPointerInput(Bool::From(false));
    Post("KeyPressed", BoxedInt(97));
    EXPECT_EQ(hero.motor->state, kMotorIdle) << "no key without pointer input";
    Post("MoveHeroTo", nullptr);
    // Boxed data of the wrong class must be dropped, not read as a point.
    Post("MoveHeroTo", BoxedInt(3));
    EXPECT_EQ(hero.motor->state, kMotorIdle) << "a point only";
    const float from = X(hero);
    // The hero still faces left from the 'a' key, so a target on the left starts the walk at once
    // without a turn. The y of 4 lies far off the hero's line and must not keep the walk from
    // ending.
    Post("MoveHeroTo", BoxedPoint(Vector3(from - 1.0f, 4.0f, 0.0f)));
    EXPECT_TRUE(hero.motor->IsWalking().IsTrue()) << "a point moves the hero regardless";
    FramesUntil([&] { return !hero.motor->IsWalking().IsTrue(); }, 60);
    EXPECT_NEAR(X(hero), from - 1.0f, 0.05f) << "the arrival ignores y";
    EXPECT_EQ(hero.hero->get_transform()->get_position().y, 0.0f);
}

TEST_F(World_HeroMotor, AMotorWithoutABodyIsLoggedOnceAndNeverMoves)
{
    HeroOptions options;
    options.body = false;
    HeroParts hero = Make(options);
    // The error comes from Awake, which ran within Make.
    EXPECT_EQ(std::count(gameplaytest::LoggedErrors().begin(), gameplaytest::LoggedErrors().end(), kHeroMotorNoBodyText), 1);
    // The motor still enters its walking state; without a body it takes its position from the
    // transform and FixedUpdate returns early.
    hero.motor->WalkToward(Vector2(5.0f, 0.0f));
    hero.motor->SetGravity(Bool::From(true));
    world->Frames(5);
    hero.motor->Stop();
    hero.hero->StepForward(2.0f);
    world->Frames(5);
    // The hero is moved through the body alone, so the transform must not have changed.
    EXPECT_EQ(hero.hero->get_transform()->get_position().x, 0.0f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty()) << gameplaytest::LoggedExceptions().front();
    // Counted again after more frames and requests, which shows that the error is not repeated.
    EXPECT_EQ(std::count(gameplaytest::LoggedErrors().begin(), gameplaytest::LoggedErrors().end(), kHeroMotorNoBodyText), 1);

    // A body destroyed during a walk is no longer touched.
    HeroOptions withBody;
    withBody.at = Vector2(-5.0f, 0.0f);
    HeroParts second = Make(withBody);
    second.motor->WalkToward(Vector2(5.0f, 0.0f));
    world->Frames(2);
    // Destroys the component alone and in mid-walk, so the motor is left with a stored pointer to
    // a dead body that UsableBody has to reject.
    world->DestroyNow(second.body);
    world->Frames(3);
    second.motor->Stop();
    // Picks its side from the transform now, as BodyPosition has no body to read.
    second.motor->MoveTo(Bool::From(true), 0.0f, 0.0f);
    world->Frames(3);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty()) << gameplaytest::LoggedExceptions().front();
}
}  // namespace
