// The trigger gates and the sliding door pair on real frames of the
// gameplay harness: the trigger gate's area off until GatesOpened, then an
// entry on the hero's solid collider only while ready, and its arrival; the
// enter trigger's fade out and its entry on the hero's trigger collider;
// the sliding door's steps on the virtual clock, both ways, without an
// entry. The level controller leaves the hub while a test runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/Testing/GateDoubles.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using gatetest::GateDoubles;
using gatetest::GateLogTexts;
using herotest::HeroDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

// Each test runs on its own GameplayWorld with hero and gate doubles built from it. Two records
// are read back: the hub events, where GateEntered stands for an entry, and the gate log, where
// the walk panel's walks appear.
class World_TriggerGates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty string means the player started; any other text fails the set-up, and gtest
        // then skips the test body.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<HeroDoubles>(*world);
        gates = std::make_unique<GateDoubles>(*world);
        gravity = std::make_unique<herotest::ZeroGravity>();
        GateDoubles::LoadLevelTable({{9101, 91}, {9102, 91}});
        LevelStateManager::Instance()->SetCurrentLevel(9101);
        controller = LevelController::Instance();
        // Off the hub, the controller gets none of the events a test causes, GatesOpened and
        // GateEntered among them. The pointer is kept so that TearDown can put the same listener
        // back.
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(controller));
        GameFlow::Settings()->ready = Bool::From(true);
        GameFlow::Settings()->ResetTransitionDurations();
        world->RecordHubEvents({"GateEntered"});
    }
    void TearDown() override
    {
        // What SetUp changed outside the fixture is put back first: the listener, the ready flag,
        // the transition times. The helpers then go in reverse order of their making, the world
        // last because the doubles were built on it.
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(controller));
        GameFlow::Settings()->ready = Bool::From(true);
        GameFlow::Settings()->ResetTransitionDurations();
        gravity.reset();
        gates.reset();
        heroes.reset();
        world.reset();
    }

    // A gate at the point with a 2 x 2 trigger area and the variant T.
    template<class T>
    T* MakeGate(const char* name, Vector2 at, bool open = true)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, at);
        // The object stays inactive while it is put together, so the variant wakes at the last
        // SetActive, with its gate, box and walk panel already in place.
        object->SetActive(Bool::From(false));
        object->AddComponent<MapGate>()->isOpen = Bool::From(open);
        object->GetComponent<MapGate>()->targetLevelId = 9102;
        world->AddBox(object, Vector2(2.0f, 2.0f))->set_isTrigger(Bool::From(true));
        gates->AddWalkPanel(object);
        T* variant = object->AddComponent<T>();
        object->SetActive(Bool::From(true));
        return variant;
    }

    // A hero collider away from the gates, moved in by MoveHero.
    QuarnEngine::GameObject* MakeHero(bool trigger)
    {
        // At x = -10 the box spans -10.3 to -9.7, well clear of a gate area at the origin, which
        // spans -1 to 1.
        QuarnEngine::GameObject* box = world->MakeBox("HeroBox", Vector2(-10.0f, 0.0f), Vector2(0.6f, 1.0f), "HeroLayer", "HeroTag");
        // This flag makes the difference the gates look at: false gives the hero's solid collider,
        // true its trigger collider.
        box->GetComponent<QuarnEngine::BoxCollider2D>()->set_isTrigger(Bool::From(trigger));
        // A kinematic body is not pulled or pushed about, so the box moves only when a test moves
        // it, yet it still takes part in trigger contacts.
        box->AddComponent<QuarnEngine::Rigidbody2D>()->set_isKinematic(Bool::From(true));
        return box;
    }
    void MoveHero(QuarnEngine::GameObject* hero, Vector2 to)
    {
        hero->get_transform()->set_position(Vector3(to.x, to.y, 0.0f));
        // Setting the position reports no contact by itself; frames have to run before an enter or
        // exit reaches the gate.
        world->Frames(2);
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<GateDoubles> gates;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    LevelController* controller = nullptr;
};

TEST_F(World_TriggerGates, TheTriggerGateIsOffUntilGatesOpenedThenTheHerosSolidColliderWalksInAndEnters)
{
    // The gate is made open, so while nothing enters it the switched-off area is the only thing
    // being tested.
    MapGateTrigger* trigger = MakeGate<MapGateTrigger>("Trigger", Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* solid = MakeHero(false);
    QuarnEngine::GameObject* sensor = MakeHero(true);
    world->Frames(1);
    EXPECT_FALSE(trigger->area->get_enabled().IsTrue());
    // Open in the scene, but its area is off.
    MoveHero(solid, Vector2(0.0f, 0.0f));
    EXPECT_TRUE(HubEvents().empty());
    // Taken out again before the area comes on, so that the later move in is a new contact.
    MoveHero(solid, Vector2(-10.0f, 0.0f));

    // Closed by hand first: the open state checked below can then come only from GatesOpened.
    trigger->gate->isOpen = Bool::From(false);
    EventHub::Instance()->Send(WorldEventType("GatesOpened"));
    EXPECT_TRUE(trigger->gate->isOpen.IsTrue());
    EXPECT_TRUE(trigger->area->get_enabled().IsTrue());
    // The hero's trigger collider: nothing; its solid one while a scene
    // change runs: nothing.
    MoveHero(sensor, Vector2(0.0f, 0.0f));
    EXPECT_TRUE(HubEvents().empty());
    GameFlow::Settings()->ready = Bool::From(false);
    MoveHero(solid, Vector2(0.0f, 0.0f));
    EXPECT_TRUE(HubEvents().empty());
    // An enter is reported when the collider comes in, not while it stays, so it has to leave
    // before ready is set again. The sensor remains inside from here on and must add no entry.
    MoveHero(solid, Vector2(-10.0f, 0.0f));
    GameFlow::Settings()->ready = Bool::From(true);
    gatetest::GateLog().clear();
    MoveHero(solid, Vector2(0.0f, 0.0f));
    EXPECT_EQ(HubEvents(), (Lines{"GateEntered"}));
    EXPECT_EQ(GateLogTexts(), (Lines{"walk in Trigger"}));

    gatetest::GateLog().clear();
    // The arrival is asked of the gate, not of the trigger, which also shows that the gate passes
    // it on to its variant.
    MapGate::PlayArrival(trigger->gate);
    EXPECT_EQ(GateLogTexts(), (Lines{"walk out Trigger"}));
}

TEST_F(World_TriggerGates, TheEnterTriggerTakesTheHerosTriggerColliderAndFadesOutOverItsOwnTimeOrOnePointOne)
{
    const struct
    {
        // Zero and a negative time both count as no fade out and give 1.1; 0.5 is kept.
        float gateFadeOut;
        float fadeOut;
    } rows[] = {{0.0f, 1.1f}, {-1.0f, 1.1f}, {0.5f, 0.5f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.gateFadeOut);
        MapGateEnterTrigger* trigger = MakeGate<MapGateEnterTrigger>("Enter", Vector2(0.0f, 0.0f));
        // Set after the gate has woken but before its first frame, because Start is where the time
        // is settled.
        trigger->gate->fadeOutSeconds = row.gateFadeOut;
        QuarnEngine::GameObject* solid = MakeHero(false);
        QuarnEngine::GameObject* sensor = MakeHero(true);
        world->Frames(1);
        EXPECT_EQ(trigger->gate->fadeOutSeconds, row.fadeOut) << "set at its start";
        MoveHero(solid, Vector2(0.0f, 0.0f));
        EXPECT_TRUE(HubEvents().empty()) << "a solid collider does not enter";
        gatetest::GateLog().clear();
        MoveHero(sensor, Vector2(0.0f, 0.0f));
        EXPECT_EQ(HubEvents(), (Lines{"GateEntered"}));
        EXPECT_TRUE(GateLogTexts().empty()) << "no walk";
        // The entry hands the gate's time on to the flow settings.
        EXPECT_EQ(GameFlow::Settings()->fadeOut, row.fadeOut);
        // The rows share one world. Without the reset the second row, which also expects 1.1,
        // could pass on the value left by the first, and its event list would already hold an
        // entry.
        HubEvents().clear();
        GameFlow::Settings()->ResetTransitionDurations();
        world->DestroyNow(trigger->get_gameObject());
        world->DestroyNow(solid);
        world->DestroyNow(sensor);
    }
}

// Both rows enter once and then try again by three ways: the same collider, another collider and a
// direct Enter call.
TEST_F(World_TriggerGates, AnEnterTriggerTouchedAgainWhileTheSceneChangeRunsEntersOnce)
{
    // The scene change clears the ready flag at once (its fade out starts);
    // a gate entered also keeps ready, as a change not yet begun does.
    for (bool changeRuns : {true, false})
    {
        SCOPED_TRACE(changeRuns ? "the change runs" : "ready stays");
        MapGateEnterTrigger* trigger = MakeGate<MapGateEnterTrigger>("Enter", Vector2(0.0f, 0.0f));
        QuarnEngine::GameObject* sensor = MakeHero(true);
        QuarnEngine::GameObject* second = MakeHero(true);
        world->Frames(1);
        MoveHero(sensor, Vector2(0.0f, 0.0f));
        ASSERT_EQ(HubEvents(), (Lines{"GateEntered"}));
        EXPECT_TRUE(trigger->gate->entered.IsTrue());
        EXPECT_EQ(LevelStateManager::Instance()->targetLevel, 9102);
        // In the second row ready stays true, so it cannot be what stops the repeated entry; the
        // gate itself has to refuse.
        if (changeRuns)
            GameFlow::Settings()->ready = Bool::From(false);
        // Out and in again, a second trigger collider of the hero touching
        // it as well, and the gate asked directly.
        MoveHero(sensor, Vector2(-10.0f, 0.0f));
        MoveHero(sensor, Vector2(0.0f, 0.0f));
        // At x = 0.2 the box spans -0.1 to 0.5, still inside the area, and it is a different
        // collider from the one that entered.
        MoveHero(second, Vector2(0.2f, 0.0f));
        trigger->gate->Enter();
        // Extra frames give a late second entry time to show up before the count is checked.
        world->Frames(5);
        EXPECT_EQ(HubEvents(), (Lines{"GateEntered"})) << "one entry only";
        HubEvents().clear();
        GameFlow::Settings()->ready = Bool::From(true);
        GameFlow::Settings()->ResetTransitionDurations();
        world->DestroyNow(trigger->get_gameObject());
        world->DestroyNow(sensor);
        world->DestroyNow(second);
    }
}

TEST_F(World_TriggerGates, TheSlidingDoorsWingsPartWalkTheHeroAndCloseOnTheirSecondsWithoutEntering)
{
    for (bool entering : {false, true})
    {
        SCOPED_TRACE(entering ? "entering" : "arriving");
        QuarnEngine::GameObject* object = world->MakeObject("Sliding", Vector2(0.0f, 0.0f));
        object->AddComponent<MapGate>();
        gates->AddWalkPanel(object);
        SlidingDoorPair* pair = object->AddComponent<SlidingDoorPair>();
        // The wings are children of the door, so the local x starts at -1 and 1 and the travel can
        // be read straight from it.
        pair->firstPart = world->MakeObject("Left", Vector2(-1.0f, 0.0f), object)->get_transform();
        pair->secondPart = world->MakeObject("Right", Vector2(1.0f, 0.0f), object)->get_transform();
        world->Frames(1);
        herotest::PartLog().clear();
        gatetest::GateLog().clear();
        // The walk's log line carries a frame number, so the start frame is needed to turn it into
        // a delay.
        const int start = world->FrameNumber();
        if (entering)
            pair->StartSlide(Bool::From(true));
        else
            pair->PlayArrival();
        std::vector<float> left;
        for (int i = 0; i < 220; ++i)
        {
            world->Frames(1);
            // One sample is taken after each frame, so left[45] is the position after 46 frames.
            left.push_back(pair->firstPart->get_localPosition().x);
        }
        // 1 s, apart over 1 s, 1 s more, then the walk; 1 s, back together.
        EXPECT_EQ(left[45], -1.0f) << "still closed";
        // The left wing starts at -1 and travels 60 units outward: -1 - 60 = -61.
        EXPECT_NEAR(left[105], -61.0f, 0.01f) << "apart";
        EXPECT_NEAR(pair->secondPart->get_localPosition().x, 1.0f, 0.01f) << "together again";
        EXPECT_NEAR(left.back(), -1.0f, 0.01f);
        const std::vector<std::string> log = gatetest::GateLog();
        ASSERT_EQ(log.size(), 1u);
        // A log line is a frame number, a space and the text: "312 walk in Sliding" splits into
        // 312, which stoi reads up to the space, and "walk in Sliding".
        EXPECT_EQ(log[0].substr(log[0].find(' ') + 1), entering ? "walk in Sliding" : "walk out Sliding");
        EXPECT_NEAR(std::stoi(log[0]) - start, 100, 2);
        // One sound for the wings parting and one for their closing.
        EXPECT_EQ(herotest::PartLogOf("sfx"), (Lines{"sfx SlidingDoor", "sfx SlidingDoor"}));
        EXPECT_TRUE(HubEvents().empty()) << "the pair never enters its gate";
        world->DestroyNow(object);
    }
}

TEST_F(World_TriggerGates, TheStubDoesNothing)
{
    QuarnEngine::GameObject* object = world->MakeObject("Stub", Vector2(0.0f, 0.0f));
    object->AddComponent<MapGate>();
    object->AddComponent<MapGateStub>();
    // Cleared after the components are added, so only errors from the frames and the arrival call
    // count.
    gameplaytest::LoggedErrors().clear();
    world->Frames(3);
    MapGate::PlayArrival(object->GetComponent<MapGate>());
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    EXPECT_TRUE(GateLogTexts().empty());
}
}  // namespace
