// The toggled move on real frames of the gameplay harness: its channel's
// ChannelOn moves it out once (a second one changes nothing), ChannelOff
// brings it home, other channels are ignored; the tween's speed, easing,
// local space and kept z; and a zero offset or duration jumping at once.
#include <gtest/gtest.h>

#include <memory>

#include "Game/Core/EventHub.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/ToggledMoveOnEvent.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// The parent stands at x = 10, so local and world positions differ and a move made in the wrong
// space would miss the expected values.
class World_ToggledMoveOnEvent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world needs the running player. On failure the assertion leaves SetUp before a world
        // is made.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        parent = world->MakeObject("Shelf", Vector2(10.0f, 0.0f));
    }
    void TearDown() override { world.reset(); }

    // A mover at local (1, 2, 0.5) under the shelf, started by one frame.
    ToggledMoveOnEvent* MakeMover(Vector2 offset, float duration)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Mover", Vector2(0.0f, 0.0f), parent);
        // MakeObject places in world space, so the local position is set afterwards. It must be in
        // place before the frame below, in which Start reads it as home.
        object->get_transform()->set_localPosition(Vector3(1.0f, 2.0f, 0.5f));
        ToggledMoveOnEvent* made = object->AddComponent<ToggledMoveOnEvent>();
        // The fields are set after AddComponent, and so after Construct, whose defaults they
        // replace.
        made->channel = 3;
        made->offset = offset;
        made->duration = duration;
        world->Frames(1);
        return made;
    }

    // The key is turned into the event's text by the world's table. Dispatch is synchronous, so a
    // test can check the mover right after this call, without running a frame.
    static void Channel(const char* key, int32_t number)
    {
        EventHub::Instance()->SendWithData(WorldEventType(key), mr::ValueBox(mr::ClassOf<int32_t>(), &number));
    }
    static Vector3 LocalAt(ToggledMoveOnEvent* mover) { return mover->get_transform()->get_localPosition(); }
    static int32_t Tweens(ToggledMoveOnEvent* mover) { return TweenEngine::CountTweensOn(mover->get_gameObject()); }

    std::unique_ptr<GameplayWorld> world;
    QuarnEngine::GameObject* parent = nullptr;
};
}  // namespace

TEST_F(World_ToggledMoveOnEvent, ItsChannelMovesItOutOnceAndHomeAgain)
{
    ToggledMoveOnEvent* mover = MakeMover(Vector2(2.0f, -1.0f), 0.5f);
    EXPECT_EQ(mover->homeLocalPosition, Vector3(1.0f, 2.0f, 0.5f));
    // The mover listens on channel 3, so both events for channel 4 must be dropped by the number
    // check.
    Channel("ChannelOn", 4);
    Channel("ChannelOff", 4);
    EXPECT_EQ(Tweens(mover), 0) << "another channel changes nothing";

    Channel("ChannelOn", 3);
    EXPECT_FALSE(mover->atHome.IsTrue());
    ASSERT_EQ(Tweens(mover), 1);
    // The running tween is a component on the mover's own object, which lets the test read the
    // settings it was given.
    TweenEngine* tween = mover->get_gameObject()->GetComponent<TweenEngine>();
    EXPECT_EQ(tween->easing, static_cast<EasingKind>(kToggledMoveEasing)) << "the engine took the easing as its own kind";
    EXPECT_TRUE(tween->useLocal.IsTrue());
    Channel("ChannelOn", 3);
    EXPECT_EQ(Tweens(mover), 1) << "a second ChannelOn starts no second move";
    // 20 frames of 0.02 s are 0.4 s, short of the 0.5 s move; the 10 frames after them bring it to
    // 0.6 s, past its end. The target is (1 + 2, 2 - 1) with z still 0.5.
    world->Frames(20);
    EXPECT_NE(LocalAt(mover), Vector3(3.0f, 1.0f, 0.5f)) << "under way after 0.4 s";
    world->Frames(10);
    EXPECT_EQ(LocalAt(mover), Vector3(3.0f, 1.0f, 0.5f)) << "out after its 0.5 s, its z kept";
    EXPECT_EQ(Tweens(mover), 0);
    // Here the tween is over, so the repeat is stopped by atHome alone and not by a move in
    // progress.
    Channel("ChannelOn", 3);
    EXPECT_EQ(Tweens(mover), 0) << "already out: nothing moves";

    Channel("ChannelOff", 3);
    EXPECT_TRUE(mover->atHome.IsTrue());
    world->Frames(30);
    EXPECT_EQ(LocalAt(mover), Vector3(1.0f, 2.0f, 0.5f)) << "home again";
    Channel("ChannelOff", 3);
    EXPECT_EQ(Tweens(mover), 0);
    EXPECT_TRUE(gameplaytest::LoggedWarnings().empty());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_ToggledMoveOnEvent, AZeroOffsetOrDurationJumpsAtOnce)
{
    // The last member is the local position expected right after ChannelOn.
    struct Case
    {
        Vector2 offset;
        float duration;
        Vector3 out;
    };
    // One row for each way into the jump: no offset with a good duration, a duration of 0 (x goes
    // 1 + 2 = 3), and a negative duration (y goes 2 + 1.5 = 3.5).
    const Case cases[] = {
        {Vector2(0.0f, 0.0f), 2.0f, Vector3(1.0f, 2.0f, 0.5f)},
        {Vector2(2.0f, 0.0f), 0.0f, Vector3(3.0f, 2.0f, 0.5f)},
        {Vector2(0.0f, 1.5f), -1.0f, Vector3(1.0f, 3.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        ToggledMoveOnEvent* mover = MakeMover(c.offset, c.duration);
        Channel("ChannelOn", 3);
        // No frame has run since the event, so no tween together with the final position shows
        // that the object jumped.
        EXPECT_EQ(Tweens(mover), 0) << c.duration;
        EXPECT_EQ(LocalAt(mover), c.out) << c.duration;
        // Even with a zero offset, where nothing visibly moves, the side still flips.
        EXPECT_FALSE(mover->atHome.IsTrue());
        Channel("ChannelOff", 3);
        EXPECT_EQ(LocalAt(mover), Vector3(1.0f, 2.0f, 0.5f)) << c.duration;
        EXPECT_TRUE(mover->atHome.IsTrue());
        // Each row's mover uses channel 3, so the old one has to go before the next row sends its
        // events.
        world->DestroyNow(mover->get_gameObject());
    }
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
