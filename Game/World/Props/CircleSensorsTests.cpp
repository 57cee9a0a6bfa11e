// The circle sensors on real frames of the gameplay harness with a harness
// hero and a switch object lift: arming by the actor flag with the hero in
// and out of the radius (the half-way walk), the camera modes of rides up
// and down, a carrier that moves with nobody on board, the linked objects'
// locks with and without keepTouchable (an id without a level object
// skipped), the disarm while the scene is not ready, the level-entry
// relays through the world's receivers, and the timed sensor's delayed
// start, part groups, glow, freeze and restore from a stored piece entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/SaveData.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Props/CircleSensors.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using herotest::HeroDoubles;
using herotest::HeroParts;
using herotest::HubArgumentRecorder;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

// Frames a one-unit-a-second ride of 2 units takes, with a margin.
constexpr int kRideFrames = 60;

// Every test builds its own lift, sensor and hero in a fresh harness world. The sensor and lift
// stand at the origin, so a hero's x is its signed distance from the circle's centre. The helpers
// keep no list of what they made: a test that loops over cases destroys its own objects between
// rounds.
class World_CircleSensors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here leaves SetUp before the world exists, and gtest then skips the test body.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        // Order matters: the piece doubles are built on the world, and the hero doubles take both
        // the world and the pieces.
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        pieces = std::make_unique<piecetest::PieceDoubles>(*world);
        heroes = std::make_unique<HeroDoubles>(*world, pieces.get());
        gravity = std::make_unique<herotest::ZeroGravity>();
        // Events with other names do not show up in Heard(). An event with an argument is noted as
        // "name:argument", for example "CameraSwitchRequest:3".
        heard = std::make_unique<HubArgumentRecorder>(
            std::initializer_list<const char*>{"MoveHeroTo", "CameraSwitchRequest", "CarrierStarted", "CarrierReleased"});
        // The installed receivers are global, so the earlier table is kept for TearDown. The
        // world's own table is what carries a level-entry relay to the sensor beside it.
        previousReceivers = GetArrivalRelayReceivers();
        SetArrivalRelayReceivers(&GameWorldRelayReceivers());
        GameFlow::Settings()->ready = Bool::From(true);
        // Cleared last, so that whatever building the world logged does not count against the
        // test; TearDown demands that no exception was logged after this point.
        gameplaytest::LoggedExceptions().clear();
        gameplaytest::LoggedInfos().clear();
    }
    void TearDown() override
    {
        // Checks each test of both fixtures for exceptions logged along the way, even where the
        // body looks only at states and events.
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        // The records hang on the level state's shared instance, not on the world; an entry stored
        // under key 7 would otherwise reach the next test.
        LevelStateManager::Instance()->holderRecords->Clear();
        SetArrivalRelayReceivers(previousReceivers);
        // Taken down in the reverse order of SetUp, because the hero doubles were given the pieces
        // and both were given the world, which therefore goes last.
        heard.reset();
        gravity.reset();
        heroes.reset();
        pieces.reset();
        world.reset();
    }

    // The lift at (0, 0): end A there, end B 2 above (or below).
    SwitchObject* MakeLift(bool bBelow = false)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Lift", Vector2(0.0f, 0.0f));
        SwitchObject* lift = object->AddComponent<SwitchObject>();
        // Speed and the distance between the ends belong together with kRideFrames: a slower or
        // longer ride would still be travelling when the tests expect the arrival.
        lift->speed = 2.0f;
        lift->endA = world->MakeObject("EndA", Vector2(0.0f, 0.0f))->get_transform();
        // Only the sign of B's height differs between the two lifts. With B at -2 the ride from A
        // goes down, which is what turns the camera mode from 3 to 4.
        lift->endB = world->MakeObject("EndB", Vector2(0.0f, bBelow ? -2.0f : 2.0f))->get_transform();
        return lift;
    }

    // A sensor of the class on an inactive object at the origin: its zone a
    // child circle of radius 1, its actor flag beside it; woken by Wake.
    template<class S>
    S* MakeSensor(SwitchObject* lift)
    {
        // The object is switched off before the sensor is added, so the carrier, the flags and any
        // extra components can be set before the sensor wakes. Fields that steer the waking
        // itself, such as restoreFromSave and startAtB, have to be set before Wake.
        QuarnEngine::GameObject* object = world->MakeObject("Sensor", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        QuarnEngine::GameObject* zoneObject = world->MakeObject("Zone", Vector2(0.0f, 0.0f), object);
        zoneObject->AddComponent<QuarnEngine::CircleCollider2D>()->set_radius(1.0f);
        S* sensor = object->template AddComponent<S>();
        sensor->carrier = lift;
        // Each call points `flag` at the newest sensor's flag, so FlagIds and the tests work on
        // the sensor made last.
        flag = object->AddComponent<ActorFlag>();
        return sensor;
    }
    // Takes the base component so that both sensor classes fit. The frame it runs counts when
    // timing things that begin at waking, such as a restore or a relay's delay.
    void Wake(QuarnEngine::Component* sensor)
    {
        sensor->get_gameObject()->SetActive(Bool::From(true));
        world->Frames(1);
    }

    // The zone's radius is 1, so 0.5 is inside and 1.2 makes the hero walk to 0.6. At 1.2 the hero
    // is still found; at -4 or -5 it is not.
    HeroParts MakeHero(float x)
    {
        herotest::HeroOptions options;
        options.at = Vector2(x, 0.0f);
        options.rig = false;
        return heroes->MakeHero(options);
    }

    // A registered level object with the id, its piece's lock flags given.
    WorldTouchController* MakeLinked(int32_t id, Vector2 at, int32_t lockFlags)
    {
        WorldTouchController* holder = pieces->MakeHolder(("Linked" + std::to_string(id)).c_str(), at, 0, 0);
        // The id is set before the object is registered, since the sensor later finds it by the
        // ids listed in the actor flag.
        holder->id = id;
        world->Frames(1);
        // The lock flags are given after the holder has had its first frame, so the tests start
        // from exactly the value passed in.
        holder->SetPieceLockFlags(lockFlags);
        LevelController::Instance()->RegisterLevelObject(holder);
        return holder;
    }

    void FlagIds(std::initializer_list<int32_t> ids)
    {
        // Replaces the earlier list instead of adding to it. The order given here is the order in
        // which the sensor's linkedObjects are filled.
        flag->ids->Clear();
        for (int32_t id : ids)
            flag->ids->Add(id);
    }

    Lines Heard()
    {
        // Returns what was heard since the last call and empties the recorder, so a bare Heard()
        // throws away the events of the preparation. The class name is needed: without it the call
        // would find this method and recurse.
        Lines lines = HubArgumentRecorder::Heard();
        HubArgumentRecorder::Heard().clear();
        return lines;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<piecetest::PieceDoubles> pieces;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    std::unique_ptr<HubArgumentRecorder> heard;
    // Set in SetUp and only handed back in TearDown; the fixture does not own the table.
    const ArrivalRelayReceivers* previousReceivers = nullptr;
    // The flag of the sensor made last, owned by that sensor's object; it is not valid once that
    // object is destroyed.
    ActorFlag* flag = nullptr;
};

TEST_F(World_CircleSensors, TheFlagArmsThePlainSensorWhichCapturesTheHeroAndRidesAtOnce)
{
    // The rows cross the two choices of a capture: whether the hero walks (x beyond 1 adds
    // MoveHeroTo) and which way the ride goes (3 up, 4 down). The events are listed in posting
    // order: the walk, the camera, then the start.
    const struct
    {
        const char* what;
        float heroX;
        bool bBelow;
        Lines events;
        float walkTo;  // the motor's target when the hero walks
    } cases[] = {
        {"inside the radius, up", 0.5f, false, {"CameraSwitchRequest:3", "CarrierStarted"}, 0.0f},
        {"beyond the radius, up", 1.2f, false, {"MoveHeroTo", "CameraSwitchRequest:3", "CarrierStarted"}, 0.6f},
        {"inside the radius, down", -0.4f, true, {"CameraSwitchRequest:4", "CarrierStarted"}, 0.0f},
        {"beyond the radius, down", -1.2f, true, {"MoveHeroTo", "CameraSwitchRequest:4", "CarrierStarted"}, -0.6f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SwitchObject* lift = MakeLift(c.bBelow);
        CircleSensorObject* sensor = MakeSensor<CircleSensorObject>(lift);
        Wake(sensor);
        HeroParts hero = MakeHero(c.heroX);
        world->Frames(1);
        EXPECT_FALSE(sensor->zone->get_enabled().IsTrue()) << "the zone is the circle's shape only";
        EXPECT_EQ(lift->GetState(), kCarrierAtA);
        // The release checked at the end of the ride reaches the sensor through this callback, so
        // it has to be in place before the carrier starts.
        ASSERT_NE(lift->arrivalCallback, nullptr);
        Heard();

        // Called directly instead of through the hub. No frame runs before the checks below, which
        // shows that the plain sensor captures the hero and starts the carrier within the call.
        sensor->OnActorFlagChanged(flag);
        EXPECT_EQ(Heard(), c.events);
        EXPECT_EQ(sensor->captured, hero.hero);
        EXPECT_EQ(lift->occupant, hero.hero);
        EXPECT_EQ(lift->GetState(), kCarrierToB);
        EXPECT_TRUE(hero.hero->HasControl().IsTrue()) << "control kept";
        EXPECT_FALSE(hero.motor->pointerInput.IsTrue()) << "pointer input off";
        // Zero marks a row without a walk, where the target is left unchecked. Otherwise it is
        // half the hero's x: 1.2 gives 0.6 and -1.2 gives -0.6.
        if (c.walkTo != 0.0f)
        {
            EXPECT_FLOAT_EQ(hero.motor->targetX, c.walkTo);
        }

        world->Frames(kRideFrames);
        EXPECT_EQ(lift->GetState(), kCarrierAtB);
        EXPECT_EQ(Heard(), Lines{"CarrierReleased"});
        EXPECT_EQ(sensor->captured, nullptr);
        EXPECT_TRUE(hero.motor->pointerInput.IsTrue()) << "control given back";
        // The next round uses the same spot, so the old sensor, lift and above all the hero must
        // be gone or they could take part in it.
        world->DestroyNow(sensor->get_gameObject());
        world->DestroyNow(lift->get_gameObject());
        world->DestroyNow(hero.hero->get_gameObject());
    }
}

TEST_F(World_CircleSensors, TheCarrierMovesWithNobodyAndATravellingCarrierTakesNoHero)
{
    SwitchObject* lift = MakeLift();
    CircleSensorObject* sensor = MakeSensor<CircleSensorObject>(lift);
    Wake(sensor);
    // Far outside the circle, so the first Activate finds nobody.
    HeroParts hero = MakeHero(-4.0f);
    world->Frames(1);
    Heard();
    sensor->Activate();
    EXPECT_EQ(Heard(), Lines{"CarrierStarted"}) << "no camera request without a hero";
    EXPECT_EQ(lift->GetState(), kCarrierToB);
    // The hero comes into the circle while the lift travels: not taken.
    hero.hero->get_transform()->set_position(Vector3(0.3f, 0.0f, 0.0f));
    // Lets the moved hero's position settle while the lift is still well short of its end; the
    // next call needs a travelling lift.
    world->Frames(5);
    sensor->Activate();
    EXPECT_EQ(sensor->captured, nullptr);
    EXPECT_EQ(lift->occupant, nullptr);
    EXPECT_EQ(lift->GetState(), kCarrierToA) << "the second start turns the travel around";
    // A start alone: neither a walk nor a camera request, though the hero now stands at 0.3,
    // inside the radius.
    EXPECT_EQ(Heard(), Lines{"CarrierStarted"});
    world->Frames(kRideFrames);
    EXPECT_EQ(lift->GetState(), kCarrierAtA);
    EXPECT_EQ(Heard(), Lines{"CarrierReleased"});
}

TEST_F(World_CircleSensors, LinkedObjectsAreLockedForTheRideOnlyWithoutKeepTouchable)
{
    // The two objects live through both rounds. The starting values 2 and 0 differ so that setting
    // bit 0 can be told from overwriting the flags: 2 becomes 3 and returns to 2, while 0 becomes
    // 1 and returns to 0.
    WorldTouchController* first = MakeLinked(11, Vector2(5.0f, 0.0f), 2);
    WorldTouchController* second = MakeLinked(12, Vector2(7.0f, 0.0f), 0);
    for (const bool keep : {true, false})
    {
        SCOPED_TRACE(keep ? "keepTouchable" : "locked");
        SwitchObject* lift = MakeLift();
        CircleSensorObject* sensor = MakeSensor<CircleSensorObject>(lift);
        // Set explicitly in both rounds, because a newly constructed sensor has keepTouchable set
        // and would lock nothing by itself.
        sensor->keepTouchable = Bool::From(keep);
        Wake(sensor);
        // The middle id names no level object: it is kept as none and skipped.
        FlagIds({11, 999, 12});
        sensor->OnActorFlagChanged(flag);
        // Read before any frame runs, since the arrival empties the list. The unknown id 999 takes
        // a place of its own, so the count is 3 and the second object sits at index 2.
        ASSERT_EQ(sensor->linkedObjects->get_Count(), 3);
        EXPECT_EQ(sensor->linkedObjects->get_Item(0), first);
        EXPECT_EQ(sensor->linkedObjects->get_Item(1), nullptr);
        EXPECT_EQ(sensor->linkedObjects->get_Item(2), second);
        // Bit 0 set, bit 1 kept; nothing at all with keepTouchable.
        EXPECT_EQ(first->GetPieceLockFlags(), keep ? 2 : 3);
        EXPECT_EQ(second->GetPieceLockFlags(), keep ? 0 : 1);
        world->Frames(kRideFrames);
        EXPECT_EQ(lift->GetState(), kCarrierAtB);
        // The list is emptied with keepTouchable too, where nothing was locked, so a later arming
        // does not carry old entries along.
        EXPECT_EQ(sensor->linkedObjects->get_Count(), 0) << "cleared at the release";
        EXPECT_EQ(first->GetPieceLockFlags(), 2);
        EXPECT_EQ(second->GetPieceLockFlags(), 0);
        world->DestroyNow(sensor->get_gameObject());
        world->DestroyNow(lift->get_gameObject());
    }
}

TEST_F(World_CircleSensors, WhileTheSceneIsNotReadyTheFlagPlacesTheCarrierAtItsOtherEnd)
{
    SwitchObject* lift = MakeLift();
    CircleSensorObject* sensor = MakeSensor<CircleSensorObject>(lift);
    Wake(sensor);
    // Placed inside the radius on purpose: with the scene ready this hero would be captured, so
    // the empty `captured` below comes from the scene's state and not from distance.
    MakeHero(0.2f);
    world->Frames(1);
    Heard();
    // A static switch of the hero doubles, turned off just around the call and back on at once so
    // that it does not leak into later checks or tests.
    HeroDoubles::SceneReady() = false;
    FlagIds({11});
    sensor->OnActorFlagChanged(flag);
    HeroDoubles::SceneReady() = true;
    EXPECT_EQ(lift->GetState(), kCarrierAtB);
    EXPECT_EQ(lift->get_transform()->get_position(), Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(sensor->captured, nullptr);
    EXPECT_EQ(sensor->linkedObjects->get_Count(), 0);
    // Placing the lift ends in a release without a start before it: no CarrierStarted is heard,
    // although the lift changed ends.
    EXPECT_EQ(Heard(), Lines{"CarrierReleased"});
    // Another sender is not an actor flag.
    sensor->OnActorFlagChanged(lift);
    // The scene is ready again here, so a real flag would have armed the sensor and been heard;
    // the lift passed as sender is ignored.
    EXPECT_EQ(Heard(), Lines{});
}

TEST_F(World_CircleSensors, TheLevelEntryRelaysArmOrPlaceThePlainSensor)
{
    LevelStateManager* state = LevelStateManager::Instance();
    // Both values sit on the shared level state, so they are noted here and put back at the end of
    // the test.
    const int32_t gateBefore = state->targetGate;
    const int32_t levelBefore = state->previousLevel;
    state->targetGate = 3;
    state->previousLevel = 205;
    // InvokeRelay compares its list with the target gate (3), InvokeRelayB with the previous level
    // (205). A match starts the ride; a miss puts the lift at its other end, and unlike the flag
    // while the scene is not ready it does so without a CarrierReleased.
    const struct
    {
        bool relayB;
        int32_t listed;
        int32_t expectedState;
        Lines events;
    } cases[] = {
        {false, 3, kCarrierToB, {"CarrierStarted"}},
        {false, 4, kCarrierAtB, {}},
        {true, 205, kCarrierToB, {"CarrierStarted"}},
        {true, 206, kCarrierAtB, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.relayB ? "relay B, " : "relay, ") + std::to_string(c.listed));
        SwitchObject* lift = MakeLift();
        CircleSensorObject* sensor = MakeSensor<CircleSensorObject>(lift);
        // The id list is attached while the object is still inactive, so the relay has it when it
        // starts.
        auto* ids = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 1));
        ids->Data()[0] = c.listed;
        if (c.relayB)
            sensor->get_gameObject()->AddComponent<InvokeRelayB>()->levelIds = ids;
        else
            sensor->get_gameObject()->AddComponent<InvokeRelay>()->gateIds = ids;
        Wake(sensor);
        Heard();
        // The relay decides 0.1 s after its start.
        world->Frames(6);
        // The lift is still under way in the matching rows: the few frames after the relay's
        // decision are far fewer than a ride takes.
        EXPECT_EQ(lift->GetState(), c.expectedState);
        EXPECT_EQ(Heard(), c.events);
        world->DestroyNow(sensor->get_gameObject());
        world->DestroyNow(lift->get_gameObject());
    }
    state->targetGate = gateBefore;
    state->previousLevel = levelBefore;
}

// The timed sensor's part groups: one behaviour each, every one in `parts`.
struct TimedGroups
{
    // Each field is the part switched off in its state: atA while the carrier stands at A,
    // toBRidden on the way to B with a hero captured, toBEmpty on that way without one.
    QuarnEngine::Behaviour* atA;
    QuarnEngine::Behaviour* atB;
    QuarnEngine::Behaviour* toBRidden;
    QuarnEngine::Behaviour* toARidden;
    QuarnEngine::Behaviour* toBEmpty;
    QuarnEngine::Behaviour* toAEmpty;
};

// Adds the timed sensor's parts and glow to the same world and helpers; SetUp and TearDown are
// inherited unchanged.
class World_TimedCircleSensor : public World_CircleSensors
{
protected:
    CircleSensorObjectTimed* MakeTimed(SwitchObject* lift)
    {
        CircleSensorObjectTimed* sensor = MakeSensor<CircleSensorObjectTimed>(lift);
        // Pointers to the fields, so that one loop fills both `groups` and the sensor's `parts`.
        // The array size of 6 below must match the number of slots.
        QuarnEngine::Behaviour** slots[] = {&groups.atA, &groups.atB, &groups.toBRidden,
                                            &groups.toARidden, &groups.toBEmpty, &groups.toAEmpty};
        auto* all = static_cast<ManagedArrayOf<QuarnEngine::Behaviour*>*>(mr::ArrayNew(mr::ClassOf<QuarnEngine::Behaviour>(), 6));
        int32_t index = 0;
        // The parts are boxes at x = 20, far away from the circle, so they cannot get in the way
        // of the hero or the lift.
        for (QuarnEngine::Behaviour** slot : slots)
        {
            *slot = world->AddBox(world->MakeObject("Part", Vector2(20.0f, 0.0f)), Vector2(0.1f, 0.1f));
            all->Set(index++, *slot);
        }
        sensor->parts = all;
        sensor->hiddenAtA = One(groups.atA);
        sensor->hiddenAtB = One(groups.atB);
        sensor->hiddenToBRidden = One(groups.toBRidden);
        sensor->hiddenToARidden = One(groups.toARidden);
        sensor->hiddenToBEmpty = One(groups.toBEmpty);
        sensor->hiddenToAEmpty = One(groups.toAEmpty);
        sensor->glow = world->MakeObject("Glow", Vector2(0.0f, 1.0f))->AddComponent<QuarnEngine::SpriteRenderer>();
        return sensor;
    }
    ManagedArrayOf<QuarnEngine::Behaviour*>* One(QuarnEngine::Behaviour* behaviour)
    {
        auto* group = static_cast<ManagedArrayOf<QuarnEngine::Behaviour*>*>(mr::ArrayNew(mr::ClassOf<QuarnEngine::Behaviour>(), 1));
        group->Set(0, behaviour);
        return group;
    }
    // The parts switched off, by group name.
    Lines Hidden()
    {
        // The names come out in this table's order, whatever order the parts were switched in, so
        // an expected list has to follow it.
        const std::pair<const char*, QuarnEngine::Behaviour*> named[] = {
            {"atA", groups.atA},           {"atB", groups.atB},           {"toBRidden", groups.toBRidden},
            {"toARidden", groups.toARidden}, {"toBEmpty", groups.toBEmpty}, {"toAEmpty", groups.toAEmpty}};
        Lines off;
        for (const auto& [name, behaviour] : named)
            if (!behaviour->get_enabled().IsTrue())
                off.push_back(name);
        return off;
    }

    // Overwritten by each MakeTimed: Hidden() speaks of the sensor made last.
    TimedGroups groups{};
};

TEST_F(World_TimedCircleSensor, TheTimedSensorStartsHalfASecondAfterTheWalkAndShowsItsParts)
{
    SwitchObject* lift = MakeLift();
    CircleSensorObjectTimed* sensor = MakeTimed(lift);
    Wake(sensor);
    EXPECT_FALSE(lift->GetToggleColliders().IsTrue());
    EXPECT_EQ(Hidden(), Lines{"atA"});
    EXPECT_EQ(sensor->glow->get_color().a, 0.0f);
    EXPECT_EQ(gameplaytest::LoggedInfos(), Lines{kSensorLogPlaced});
    // Beyond the radius, so the capture has to walk and the start waits for kSensorWalkDelay
    // instead of the next frame.
    HeroParts hero = MakeHero(1.2f);
    world->Frames(1);
    Heard();
    gameplaytest::LoggedInfos().clear();

    sensor->OnActorFlagChanged(flag);
    EXPECT_EQ(gameplaytest::LoggedInfos(), Lines{kSensorLogArmed});
    EXPECT_EQ(Heard(), Lines{"MoveHeroTo"});
    // Walking takes the control away although freezeHero is not set here; the plain sensor leaves
    // it with the hero in the same situation.
    EXPECT_FALSE(hero.hero->HasControl().IsTrue()) << "the hero walks without control";
    EXPECT_EQ(sensor->captured, hero.hero);
    // The checks bracket the 0.5 s delay: after 24 frames the lift still waits, after 26 it has
    // started, which puts a frame near 0.02 s (0.48 s and 0.52 s).
    world->Frames(24);
    EXPECT_EQ(lift->GetState(), kCarrierAtA) << "still waiting";
    world->Frames(2);
    EXPECT_EQ(lift->GetState(), kCarrierToB) << "started 0.5 s later";
    EXPECT_EQ(Heard(), Lines{"CarrierStarted"}) << "the timed sensor asks no camera";
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    EXPECT_EQ(Hidden(), Lines{"toBRidden"});
    // About 0.52 s more, just past the glow's 0.5 s fade; the same margin is used for the fade out
    // after the arrival.
    world->Frames(26);
    EXPECT_EQ(sensor->glow->get_color().a, 1.0f) << "the glow fades in for the ride";

    world->Frames(kRideFrames);
    EXPECT_EQ(lift->GetState(), kCarrierAtB);
    EXPECT_EQ(Heard(), Lines{"CarrierReleased"});
    EXPECT_EQ(sensor->captured, nullptr);
    EXPECT_EQ(Hidden(), Lines{"atB"});
    world->Frames(26);
    EXPECT_EQ(sensor->glow->get_color().a, 0.0f);

    // Back without a hero, the hero inside the radius neither: the next frame.
    hero.hero->get_transform()->set_position(Vector3(-5.0f, 0.0f, 0.0f));
    // Gives the moved hero a frame, so that Activate looks for it at its new place and finds the
    // circle empty.
    world->Frames(1);
    sensor->Activate();
    // Without a walk the start is still put off to the next frame, so the state has not changed
    // yet when Activate returns.
    EXPECT_EQ(lift->GetState(), kCarrierAtB);
    world->Frames(1);
    EXPECT_EQ(lift->GetState(), kCarrierToA);
    EXPECT_EQ(Hidden(), Lines{"toAEmpty"});
}

TEST_F(World_TimedCircleSensor, ShowForSwitchesTheGroupOfEachState)
{
    SwitchObject* lift = MakeLift();
    CircleSensorObjectTimed* sensor = MakeTimed(lift);
    Wake(sensor);
    HeroParts hero = MakeHero(-5.0f);
    // States 0 to 3 are at A, to B, at B and to A. Whether a hero is captured matters only while
    // travelling: state 0 hides atA either way, while state 1 hides toBEmpty or toBRidden. The
    // unknown state 7 hides nothing, and as the last row it also shows that the part hidden before
    // it is switched on again.
    const struct
    {
        int32_t state;
        bool ridden;
        Lines hidden;
    } cases[] = {
        {0, false, {"atA"}},       {0, true, {"atA"}},       {1, false, {"toBEmpty"}}, {1, true, {"toBRidden"}},
        {2, true, {"atB"}},        {3, false, {"toAEmpty"}}, {3, true, {"toARidden"}}, {7, true, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.state) + (c.ridden ? " ridden" : " empty"));
        // `captured` is written by hand to choose the ridden or empty group; no ride takes place
        // in this test.
        sensor->captured = c.ridden ? hero.hero : nullptr;
        sensor->ShowFor(c.state);
        EXPECT_EQ(Hidden(), c.hidden);
    }
    sensor->captured = nullptr;
    sensor->ShowTravelling(nullptr);
    EXPECT_EQ(Hidden(), Lines{});
    // The lift serves only as an argument that is not none; its own state plays no part, and the
    // parts of an empty travel to B are shown.
    sensor->ShowTravelling(lift);
    EXPECT_EQ(Hidden(), Lines{"toBEmpty"});
}

TEST_F(World_TimedCircleSensor, FreezeHeroAndTheDisarmWhileTheSceneIsNotReady)
{
    SwitchObject* lift = MakeLift();
    CircleSensorObjectTimed* sensor = MakeTimed(lift);
    sensor->freezeHero = Bool::From(true);
    Wake(sensor);
    // At 0.3 no walk is needed, so the lost control below comes from freezeHero alone.
    HeroParts hero = MakeHero(0.3f);
    world->Frames(1);
    sensor->Activate();
    EXPECT_FALSE(hero.hero->HasControl().IsTrue()) << "frozen at once inside the radius";
    world->Frames(1);
    EXPECT_EQ(lift->GetState(), kCarrierToB);
    EXPECT_TRUE(hero.hero->HasControl().IsTrue()) << "the start gives control back";
    world->Frames(kRideFrames);

    // Not ready: the other end and the parts of B; with restoreFromSave nothing.
    lift->PlaceAt(Bool::From(false));
    // Brings the parts in line with the lift at A, so that any change seen below comes from the
    // flag call.
    sensor->ShowFor(0);
    gameplaytest::LoggedInfos().clear();
    HeroDoubles::SceneReady() = false;
    // With the restore pending, the same call in the same scene state must leave both the lift and
    // the parts alone; the second call, with it cleared, moves them.
    sensor->restoreFromSave = Bool::From(true);
    sensor->OnActorFlagChanged(flag);
    EXPECT_EQ(lift->GetState(), kCarrierAtA);
    EXPECT_EQ(Hidden(), Lines{"atA"});
    sensor->SetRestoreFromSave(Bool::From(false));
    sensor->OnActorFlagChanged(flag);
    HeroDoubles::SceneReady() = true;
    EXPECT_EQ(lift->GetState(), kCarrierAtB);
    EXPECT_EQ(Hidden(), Lines{"atB"});
    // Exactly one line for two calls: the one ignored because of restoreFromSave logs nothing.
    EXPECT_EQ(gameplaytest::LoggedInfos(), Lines{kSensorLogDisarmed});
}

TEST_F(World_TimedCircleSensor, ItRestoresItsCarrierFromTheStoredPieceEntryOfItsKey)
{
    LevelStateManager* state = LevelStateManager::Instance();
    // With 0 tokens the lift is put at B and rides to A; with 2 it rides from A to B. The other
    // rows stay at A: one has key 7 but no entry, the other has an entry under 7 but key 0.
    const struct
    {
        const char* what;
        int32_t key;
        bool stored;
        int32_t tokens;
        int32_t stateAfterStart;  // the carrier's state a frame after waking
    } cases[] = {
        {"no tokens: from B back to A", 7, true, 0, kCarrierToA},
        {"tokens: from A to B", 7, true, 2, kCarrierToB},
        {"no entry under the key", 7, false, 0, kCarrierAtA},
        {"no key", 0, true, 0, kCarrierAtA},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removes the previous row's entry, without which the row that expects no entry would find
        // the one stored under 7.
        state->holderRecords->Clear();
        if (c.stored)
        {
            IdSetWrapper* entry = IdSetWrapper::New(7);
            entry->counts->itemCount = c.tokens;
            state->holderRecords->set_Item(7, entry);
        }
        SwitchObject* lift = MakeLift();
        CircleSensorObjectTimed* sensor = MakeTimed(lift);
        sensor->restoreFromSave = Bool::From(true);
        SensorSaveKey* key = sensor->get_gameObject()->AddComponent<SensorSaveKey>();
        // Different from the key in each row, so a sensor that looked the entry up by `id` would
        // miss it.
        key->id = 1;
        key->key = c.key;
        gameplaytest::LoggedInfos().clear();
        Wake(sensor);
        // Wake already ran one frame; the second covers the restored ride's start, which is
        // delayed like any other start of the timed sensor.
        world->Frames(1);
        EXPECT_EQ(lift->GetState(), c.stateAfterStart);
        EXPECT_EQ(gameplaytest::LoggedInfos(), Lines{}) << "no placing line when restoring";
        EXPECT_FALSE(sensor->zone->get_enabled().IsTrue());
        world->DestroyNow(sensor->get_gameObject());
        world->DestroyNow(lift->get_gameObject());
    }
}

// The scene's level-id tag beside a timed sensor, through the world's
// installed table: when the hero came from the tag's level the sensor
// counts as done (its carrier at the end the ride leads to, that end's
// parts shown, no ride and no event), even over a restore that began a
// ride; from any other level the sensor goes on as it started.
TEST_F(World_TimedCircleSensor, ALevelIdTagOfTheLevelTheHeroCameFromCompletesItsSensor)
{
    // The tag reaches the sensor through the installed services table, so the world's own is put
    // in for this test and the earlier one restored at the end.
    const GameWorldServices* previousWorld = GetGameWorldServices();
    SetGameWorldServices(&GameWorldServiceTable());
    LevelStateManager* state = LevelStateManager::Instance();
    const int32_t previousLevel = state->previousLevel;
    constexpr int32_t kTagLevel = 31;
    // The end is the one the ride would lead to: B when starting at A, A when starting at B. The
    // third and fifth rows share the same restored ride to A and differ only in the level the hero
    // came from.
    const struct
    {
        const char* what;
        int32_t cameFrom;
        bool startAtB;
        bool restoreRide;  // a stored entry without tokens: the restore rides from B to A
        int32_t state;
        Lines hidden;
        Lines heard;
    } cases[] = {
        {"came from the tag's level", kTagLevel, false, false, kCarrierAtB, {"atB"}, {}},
        {"came from it, starting at B", kTagLevel, true, false, kCarrierAtA, {"atA"}, {}},
        {"came from it over a restored ride", kTagLevel, false, true, kCarrierAtB, {"atB"}, {}},
        {"came from another level", 12, false, false, kCarrierAtA, {"atA"}, {}},
        {"another level, the restored ride goes on", 12, false, true, kCarrierToA, {"toAEmpty"}, {"CarrierStarted"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        state->holderRecords->Clear();
        state->previousLevel = c.cameFrom;
        SwitchObject* lift = MakeLift();
        CircleSensorObjectTimed* sensor = MakeTimed(lift);
        sensor->startAtB = Bool::From(c.startAtB);
        if (c.restoreRide)
        {
            // The new entry is left without tokens, which sends the restored lift from B toward A,
            // away from the end B that a completed sensor must show.
            state->holderRecords->set_Item(7, IdSetWrapper::New(7));
            sensor->restoreFromSave = Bool::From(true);
            sensor->get_gameObject()->AddComponent<SensorSaveKey>()->key = 7;
        }
        sensor->get_gameObject()->AddComponent<LevelIdTag>()->fromLevelId = kTagLevel;
        // Emptied before waking, so the lists below hold everything the waking posts. In the third
        // row that is nothing: the overruled ride posts neither a start nor a release.
        Heard();
        Wake(sensor);
        world->Frames(2);
        EXPECT_EQ(lift->GetState(), c.state);
        EXPECT_EQ(Hidden(), c.hidden);
        EXPECT_EQ(Heard(), c.heard);
        world->DestroyNow(sensor->get_gameObject());
        world->DestroyNow(lift->get_gameObject());
    }
    // An object without a timed sensor: the table says so and nothing moves.
    QuarnEngine::GameObject* bare = world->MakeObject("Bare", Vector2(0.0f, 0.0f));
    EXPECT_FALSE(GameWorldServiceTable().markTimedSensorDone(bare));
    // None is accepted as an object and answered like one without a timed sensor.
    EXPECT_FALSE(GameWorldServiceTable().markTimedSensorDone(nullptr));
    state->holderRecords->Clear();
    state->previousLevel = previousLevel;
    SetGameWorldServices(previousWorld);
}
}  // namespace
