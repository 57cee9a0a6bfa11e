// The flag-driven movers on real frames of the gameplay harness: the jump
// mover's states from its actor flag and from a relay, with and without
// keepBehaviourOn; the hint zone's routine on the virtual clock (the delay
// only when turning on, the sound unless blank, the tween at 2 units a
// second and the arrival's collider and indicator), its jump while the
// scene is not ready, and the timed enabler's bubble rules over the
// interface's recorded hint bubble.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameFlow.h"
#include "Game/World/Hero/FlagMovers.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/Testing/MomentDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using herotest::HeroDoubles;
using momenttest::MomentDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

class World_FlagMovers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<HeroDoubles>(*world);
        moments = std::make_unique<MomentDoubles>(*world);
        GameFlow::Settings()->ready = Bool::From(true);
        gameplaytest::LoggedExceptions().clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        HeroDoubles::SceneReady() = true;
        moments.reset();
        heroes.reset();
        world.reset();
    }

    // The mover's object with its actor flag and relay; the target, a box
    // at the origin; the off spot at (-2, 0) and the on spot at (2, 1).
    template<class M>
    M* MakeMover(const char* name)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, Vector2(0.0f, 5.0f));
        M* mover = object->template AddComponent<M>();
        flag = object->AddComponent<ActorFlag>();
        relay = object->AddComponent<InvokeRelay>();
        mover->target = world->MakeBox("Target", Vector2(0.0f, 0.0f), Vector2(0.5f, 0.5f));
        mover->offSpot = world->MakeObject("Off", Vector2(-2.0f, 0.0f))->get_transform();
        mover->onSpot = world->MakeObject("On", Vector2(2.0f, 1.0f))->get_transform();
        collider = mover->target->template GetComponent<QuarnEngine::BoxCollider2D>();
        return mover;
    }
    void SendFlag(ManagedObject* receiver, bool set, void (*deliver)(ManagedObject*, ActorFlag*))
    {
        flag->isSet = Bool::From(set);
        deliver(receiver, flag);
    }
    Vector3 TargetAt(QuarnEngine::GameObject* target) { return target->get_transform()->get_position(); }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<MomentDoubles> moments;
    ActorFlag* flag = nullptr;
    InvokeRelay* relay = nullptr;
    QuarnEngine::BoxCollider2D* collider = nullptr;
};

void DeliverToJump(ManagedObject* mover, ActorFlag* flag) { static_cast<EnableByEventFlag*>(mover)->OnActorFlagChanged(flag); }
void DeliverToZone(ManagedObject* zone, ActorFlag* flag) { static_cast<HintZone*>(zone)->OnActorFlagChanged(flag); }

TEST_F(World_FlagMovers, TheJumpMoverFollowsItsFlagAndRelayWithItsColliderOnWhileOff)
{
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "keepBehaviourOn" : "behaviour on while off");
        EnableByEventFlag* mover = MakeMover<EnableByEventFlag>("Jump");
        mover->keepBehaviourOn = Bool::From(keep);
        world->Frames(1);
        // state, position x, collider on: after each step of the table.
        const struct
        {
            const char* step;
            bool viaRelay;
            bool value;
            bool state;
            float x;
            bool colliderOn;
        } steps[] = {
            {"flag set", false, true, true, 2.0f, keep},
            {"flag set again: nothing", false, true, true, 7.0f, true},
            {"flag clear", false, false, false, -2.0f, true},
            {"relay arrived", true, true, true, 2.0f, keep},
            {"relay arrived again: nothing", true, true, true, 7.0f, true},
            {"relay not arrived", true, false, false, -2.0f, true},
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.step);
            // A moved target and an enabled collider show a step that did nothing.
            mover->target->get_transform()->set_position(Vector3(7.0f, 0.0f, 0.0f));
            collider->set_enabled(Bool::From(true));
            if (step.viaRelay)
            {
                relay->arrived = Bool::From(step.value);
                mover->ApplyRelay(relay);
            }
            else
                SendFlag(mover, step.value, &DeliverToJump);
            EXPECT_EQ(mover->state.IsTrue(), step.state);
            EXPECT_EQ(TargetAt(mover->target).x, step.x);
            EXPECT_EQ(collider->get_enabled().IsTrue(), step.colliderOn);
        }
        // Another sender than an actor flag is ignored.
        mover->OnActorFlagChanged(relay);
        EXPECT_FALSE(mover->state.IsTrue());
        mover->TurnOn();
        EXPECT_EQ(TargetAt(mover->target), Vector3(2.0f, 1.0f, 0.0f));
        mover->TurnOff();
        EXPECT_EQ(TargetAt(mover->target), Vector3(-2.0f, 0.0f, 0.0f));
    }
}

TEST_F(World_FlagMovers, TheHintZoneWaitsOnlyWhenTurningOnThenTweensAndArrives)
{
    HintZone* zone = MakeMover<HintZone>("Zone");
    zone->indicator = world->MakeObject("Indicator", Vector2(0.0f, 3.0f))->get_transform();
    zone->target->get_transform()->set_position(Vector3(-2.0f, 0.0f, 0.0f));
    world->Frames(1);
    herotest::PartLog().clear();

    collider->set_enabled(Bool::From(false));
    SendFlag(zone, true, &DeliverToZone);
    EXPECT_TRUE(zone->state.IsTrue());
    EXPECT_TRUE(collider->get_enabled().IsTrue()) << "on at once, before the wait";
    // 1.5 s of delay: nothing moves and nothing sounds.
    world->Frames(74);
    EXPECT_EQ(herotest::PartLogOf("sfx"), Lines{});
    EXPECT_EQ(TargetAt(zone->target), Vector3(-2.0f, 0.0f, 0.0f));
    world->Frames(2);
    EXPECT_EQ(herotest::PartLogOf("sfx"), Lines{"sfx HintZoneMove"});
    // Then about 4.1 units at 2 a second: still under way after 1.5 s,
    // arrived after 2.2 s, with the collider off and the indicator hidden.
    world->Frames(75);
    const Vector3 midway = TargetAt(zone->target);
    EXPECT_GT(midway.x, -1.0f);
    EXPECT_LT(midway.x, 2.0f);
    EXPECT_TRUE(collider->get_enabled().IsTrue());
    EXPECT_TRUE(zone->indicator->get_gameObject()->get_activeSelf().IsTrue());
    world->Frames(35);
    EXPECT_EQ(TargetAt(zone->target), Vector3(2.0f, 1.0f, 0.0f));
    EXPECT_FALSE(collider->get_enabled().IsTrue());
    EXPECT_FALSE(zone->indicator->get_gameObject()->get_activeSelf().IsTrue());

    // Turning off: no wait, the sound at once, the move toward the off spot.
    herotest::PartLog().clear();
    SendFlag(zone, false, &DeliverToZone);
    EXPECT_EQ(herotest::PartLogOf("sfx"), Lines{"sfx HintZoneMove"});
    EXPECT_TRUE(collider->get_enabled().IsTrue());
    world->Frames(10);
    EXPECT_LT(TargetAt(zone->target).x, 2.0f);
    world->Frames(110);
    EXPECT_EQ(TargetAt(zone->target), Vector3(-2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(collider->get_enabled().IsTrue());
    EXPECT_TRUE(zone->indicator->get_gameObject()->get_activeSelf().IsTrue());

    // A blank sound is not played; a flag reporting the state starts nothing.
    zone->moveSound = mr::StringFromUtf8(" \t ");
    herotest::PartLog().clear();
    SendFlag(zone, false, &DeliverToZone);
    zone->SetState(Bool::From(false));
    world->Frames(2);
    EXPECT_EQ(herotest::PartLogOf("sfx"), Lines{});
}

TEST_F(World_FlagMovers, TheHintZoneJumpsAndArrivesAtOnceWhileTheSceneIsNotReady)
{
    HintZone* zone = MakeMover<HintZone>("Zone");
    zone->indicator = world->MakeObject("Indicator", Vector2(0.0f, 3.0f))->get_transform();
    world->Frames(1);
    herotest::PartLog().clear();
    HeroDoubles::SceneReady() = false;
    relay->arrived = Bool::From(true);
    zone->ApplyRelay(relay);
    EXPECT_EQ(TargetAt(zone->target), Vector3(2.0f, 1.0f, 0.0f));
    EXPECT_FALSE(collider->get_enabled().IsTrue());
    EXPECT_FALSE(zone->indicator->get_gameObject()->get_activeSelf().IsTrue());
    zone->SetState(Bool::From(false));
    EXPECT_EQ(TargetAt(zone->target), Vector3(-2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(collider->get_enabled().IsTrue());
    EXPECT_TRUE(zone->indicator->get_gameObject()->get_activeSelf().IsTrue());
    world->Frames(5);
    EXPECT_EQ(herotest::PartLogOf("sfx"), Lines{}) << "no sound without the scene";
}

TEST_F(World_FlagMovers, ATimedEnablerShowsTheBubbleOnlyWhileOffAndAlwaysHidesIt)
{
    HintZone* zone = MakeMover<HintZone>("Zone");
    HeroDoubles::SceneReady() = false;
    momenttest::TimedEnablerDouble* enabler =
        world->MakeObject("Enabler", Vector2(3.0f, 4.0f))->AddComponent<momenttest::TimedEnablerDouble>();
    world->Frames(1);
    const struct
    {
        bool state;
        bool flag;
        Lines heard;
    } cases[] = {
        {false, true, {"bubble show hint_zone 3 4"}},
        {false, false, {"bubble hide"}},
        {true, true, {}},
        {true, false, {"bubble hide"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.state ? "on" : "off") + (c.flag ? ", flag set" : ", flag clear"));
        zone->SetState(Bool::From(c.state));
        enabler->flag = Bool::From(c.flag);
        momenttest::MomentLog().clear();
        zone->OnTimedEnablerToggled(enabler);
        EXPECT_EQ(momenttest::MomentLog(), c.heard);
    }
    // Another sender is no timed enabler.
    momenttest::MomentLog().clear();
    zone->SetState(Bool::From(false));
    zone->OnTimedEnablerToggled(zone->target->get_transform());
    zone->OnTimedEnablerToggled(nullptr);
    EXPECT_EQ(momenttest::MomentLog(), Lines{});
}
}  // namespace
