// The timed enabler and the tween on start on real frames of the gameplay
// harness: the collider off for the first second and on after it, an
// object without one left alone (also when its collider goes before the
// second is up), the hints' reader of the enabler's flag with the hint
// spot and the conditional hint answering a real enabler; and the tween on
// start's relative move with its easing and loop taken by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Tween/TweenEngine.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Props/TimedEnabler.h"
#include "Game/World/Props/TweenOnStart.h"
#include "Game/World/Story/ConditionalHint.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
class World_TimedEnabler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
    }
    void TearDown() override { world.reset(); }

    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

TEST_F(World_TimedEnabler, TheColliderIsOffForTheFirstSecond)
{
    QuarnEngine::GameObject* object = world->MakeBox("Zone", Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    QuarnEngine::Collider2D* collider = object->GetComponent<QuarnEngine::Collider2D>();
    object->AddComponent<TimedEnabler>();
    world->Frames(1);
    EXPECT_FALSE(collider->get_enabled().IsTrue()) << "off at start";
    world->Frames(48);
    EXPECT_FALSE(collider->get_enabled().IsTrue()) << "0.96 s later";
    world->Frames(3);
    EXPECT_TRUE(collider->get_enabled().IsTrue()) << "on once the second is up";

    // Without a collider nothing shows, and a collider gone before the
    // second is up is not missed.
    world->MakeObject("Bare", Vector2(2.0f, 0.0f))->AddComponent<TimedEnabler>();
    QuarnEngine::GameObject* brief = world->MakeBox("Brief", Vector2(4.0f, 0.0f), Vector2(1.0f, 1.0f));
    brief->AddComponent<TimedEnabler>();
    world->Frames(2);
    world->DestroyNow(brief->GetComponent<QuarnEngine::Collider2D>());
    world->Frames(60);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_TimedEnabler, TheHintsReadARealEnablersFlagThroughItsReader)
{
    momenttest::MomentDoubles moments(*world);
    InstallTimedEnablerFlagReader();
    TimedEnabler* enabler = world->MakeObject("Enabler", Vector2(2.5f, -1.0f))->AddComponent<TimedEnabler>();
    bool flag = true;
    EXPECT_TRUE(ReadTimedEnablerFlag(enabler, &flag));
    EXPECT_FALSE(flag);
    flag = false;
    EXPECT_FALSE(ReadTimedEnablerFlag(enabler->get_transform(), &flag)) << "another component is no enabler";
    EXPECT_FALSE(ReadTimedEnablerFlag(nullptr, &flag));
    EXPECT_FALSE(flag) << "left untouched";

    // The hint spot: a set flag shows its bubble at the enabler, a clear one hides it.
    enabler->flag = Bool::From(true);
    EventHintSpot::OnTimedEnablerToggled(enabler);
    enabler->flag = Bool::From(false);
    EventHintSpot::OnTimedEnablerToggled(enabler);
    // The conditional hint, its hint object active.
    ConditionalHint* hint = world->MakeObject("Hint", Vector2(0.0f, 0.0f))->AddComponent<ConditionalHint>();
    hint->hintObject = world->MakeObject("HintObject", Vector2(0.0f, 0.0f))->get_transform();
    enabler->flag = Bool::From(true);
    hint->OnTimedEnablerToggled(enabler);
    const std::vector<std::string> expected = {std::string("bubble show ") + kHintSpotTextKey + " 2.5 -1", "bubble hide",
                                               std::string("bubble show ") + kHintTextKey + " 2.5 -1"};
    EXPECT_EQ(momenttest::MomentLog(), expected);
    // A destroyed enabler counts as none.
    world->DestroyNow(enabler);
    EXPECT_FALSE(ReadTimedEnablerFlag(enabler, &flag));
}

TEST_F(World_TimedEnabler, TheHerosBodyEnteringAndLeavingTogglesTheFlagAndTellsTheHintsBesideIt)
{
    momenttest::MomentDoubles moments(*world);
    InstallTimedEnablerFlagReader();
    herotest::ZeroGravity gravity;
    herotest::HeroDoubles heroes(*world);
    herotest::HeroOptions options;
    options.at = Vector2(-3.0f, 0.0f);
    herotest::HeroParts hero = heroes.MakeHero(options);
    // The zone: a 1 x 1 trigger at (2, 0) with the enabler and a
    // conditional hint beside it (its hint object active).
    QuarnEngine::GameObject* zone = world->MakeBox("Zone", Vector2(2.0f, 0.0f), Vector2(1.0f, 1.0f));
    zone->GetComponent<QuarnEngine::Collider2D>()->set_isTrigger(Bool::From(true));
    TimedEnabler* enabler = zone->AddComponent<TimedEnabler>();
    ConditionalHint* hint = zone->AddComponent<ConditionalHint>();
    hint->hintObject = world->MakeObject("HintObject", Vector2(0.0f, 0.0f))->get_transform();
    const auto put = [&](float x) {
        hero.hero->get_transform()->set_position(Vector3(x, 0.0f, 0.0f));
        world->Frames(2);
    };
    world->Frames(1);
    // In the first second the zone's collider is off: the hero is not heard.
    put(2.0f);
    EXPECT_FALSE(enabler->flag.IsTrue());
    put(-3.0f);
    world->Frames(55);
    momenttest::MomentLog().clear();
    const struct
    {
        float x;
        bool flag;
        std::vector<std::string> log;
    } steps[] = {
        {2.0f, true, {std::string("bubble show ") + kHintTextKey + " 2 0"}},
        {2.2f, true, {}},  // still inside: nothing new
        {-3.0f, false, {"bubble hide"}},
        {-4.0f, false, {}},  // still outside
        {2.0f, true, {std::string("bubble show ") + kHintTextKey + " 2 0"}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.x);
        put(step.x);
        EXPECT_EQ(enabler->flag.IsTrue(), step.flag);
        EXPECT_EQ(momenttest::MomentLog(), step.log);
        momenttest::MomentLog().clear();
    }
    // A trigger collider of the hero, or an untagged body, is not the hero.
    enabler->SetHeroInside(false);
    momenttest::MomentLog().clear();
    QuarnEngine::GameObject* other = world->MakeBox("Other", Vector2(2.0f, 3.0f), Vector2(0.4f, 0.4f));
    other->AddComponent<QuarnEngine::Rigidbody2D>()->set_gravityScale(0.0f);
    other->get_transform()->set_position(Vector3(2.0f, 0.0f, 0.0f));
    world->Frames(2);
    EXPECT_FALSE(enabler->flag.IsTrue());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_TimedEnabler, TheTweenOnStartMovesTwoUnitsBackAndForthByName)
{
    QuarnEngine::GameObject* object = world->MakeObject("Drifter", Vector2(1.0f, 0.5f));
    object->AddComponent<TweenOnStart>();
    world->Frames(1);
    ASSERT_EQ(TweenEngine::CountTweensOn(object), 1);
    TweenEngine* tween = object->GetComponent<TweenEngine>();
    EXPECT_EQ(tween->easing, EasingKind::EaseInOutSine) << "the easing's name is the engine's";
    EXPECT_EQ(tween->loop, LoopKind::PingPong);
    EXPECT_EQ(tween->delay, 0.1f) << "the double delay becomes a float";
    EXPECT_TRUE(gameplaytest::LoggedWarnings().empty()) << "every argument taken";
    // 0.1 s of delay, then a second out (the cycle's end written exactly)
    // and a second back.
    float farthest = 0.0f, backAt = 10.0f;
    int farthestFrame = 0;
    for (int frame = 2; frame <= 121; ++frame)
    {
        world->Frames(1);
        const Vector3 at = object->get_transform()->get_position();
        EXPECT_EQ(at.y, 0.5f);
        if (at.x > farthest)
            farthest = at.x, farthestFrame = frame;
        if (frame > farthestFrame + 10 && at.x < backAt)
            backAt = at.x;
    }
    EXPECT_EQ(farthest, 3.0f) << "two units to the right";
    // The engine's own start and the delay come first.
    EXPECT_GE(farthestFrame * 0.02, 1.1);
    EXPECT_LE(farthestFrame * 0.02, 1.2);
    EXPECT_EQ(backAt, 1.0f) << "and back where it began";
    EXPECT_EQ(TweenEngine::CountTweensOn(object), 1) << "it goes on";
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
