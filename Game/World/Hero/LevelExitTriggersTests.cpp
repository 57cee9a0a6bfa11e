// The level exit trigger, the zone trigger and the overlap sensor on real
// frames of the gameplay harness, with a harness hero moved into and out
// of their colliders: the exit hidden until LevelCompletionReady and its
// three modes (the walk-off waiting for ExitSignal, the direct exit, the
// announcement), the hero's trigger collider against its solid one, the
// zone's one ChannelOn and ChannelOff per visit with its marker's places,
// and the overlap sensor's pick at start and through a switch object's
// placing. The level controller leaves the hub, so GateEntered starts no
// scene change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/LevelExitTriggers.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using herotest::HeroDoubles;
using herotest::HeroParts;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

class World_ExitTriggers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        pieces = std::make_unique<piecetest::PieceDoubles>(*world);
        heroes = std::make_unique<HeroDoubles>(*world, pieces.get());
        gravity = std::make_unique<herotest::ZeroGravity>();
        controller = LevelController::Instance();
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(controller));
        GameFlow::Settings()->ready = Bool::From(true);
        world->RecordHubEvents({"GateEntered", "ExitReached", "ChannelOn", "ChannelOff"});
        gameplaytest::LoggedExceptions().clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(gameplaytest::LoggedExceptions(), Lines{});
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(controller));
        gravity.reset();
        heroes.reset();
        pieces.reset();
        world.reset();
    }

    // The hero at (-3, 0), with a trigger collider beside its solid box
    // when asked.
    HeroParts MakeHero(bool withTrigger)
    {
        herotest::HeroOptions options;
        options.at = Vector2(-3.0f, 0.0f);
        HeroParts parts = heroes->MakeHero(options);
        if (withTrigger)
            world->AddBox(parts.hero->get_gameObject(), Vector2(0.4f, 0.8f))->set_isTrigger(Bool::From(true));
        return parts;
    }

    // An exit at (0, 0): a circle trigger of radius 0.5, its sign and its
    // companion as children.
    TriggerToggle* MakeExit(int32_t mode)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Exit", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        QuarnEngine::CircleCollider2D* circle = object->AddComponent<QuarnEngine::CircleCollider2D>();
        circle->set_radius(0.5f);
        circle->set_isTrigger(Bool::From(true));
        TriggerToggle* exit = object->AddComponent<TriggerToggle>();
        exit->mode = mode;
        exit->sprite = world->MakeObject("Sign", Vector2(0.0f, 1.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
        exit->companion = world->MakeObject("Companion", Vector2(0.0f, 2.0f), object)->get_transform();
        object->SetActive(Bool::From(true));
        return exit;
    }

    // A zone at (0, 0): a 1 x 1 box trigger, its sign and its marker (at
    // local (0, -10, 0)) as children.
    TagTriggerZone* MakeZone(int32_t channel)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Zone", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        world->AddBox(object, Vector2(1.0f, 1.0f))->set_isTrigger(Bool::From(true));
        TagTriggerZone* zone = object->AddComponent<TagTriggerZone>();
        zone->channel = channel;
        zone->sprite = world->MakeObject("ZoneSign", Vector2(0.0f, 1.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
        QuarnEngine::GameObject* marker = world->MakeObject("ZoneMarker", Vector2(0.0f, 0.0f), object);
        marker->get_transform()->set_localPosition(Vector3(0.0f, kZoneMarkerOutsideY, 0.0f));
        zone->marker = marker->get_transform();
        object->SetActive(Bool::From(true));
        return zone;
    }

    void PutAt(QuarnEngine::Component* thing, float x)
    {
        thing->get_transform()->set_position(Vector3(x, 0.0f, 0.0f));
        world->Frames(1);
    }

    int CountOf(const std::string& event)
    {
        int count = 0;
        for (const std::string& heard : gameplaytest::HubEvents())
            count += heard == event ? 1 : 0;
        return count;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<piecetest::PieceDoubles> pieces;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    LevelController* controller = nullptr;
};

TEST_F(World_ExitTriggers, TheExitIsHiddenUntilTheLevelMayBeLeftAndThenLeavesByItsMode)
{
    const struct
    {
        int32_t mode;
        Lines onEntry;     // the hub events when the hero's trigger enters
        Lines afterSignal; // and after an ExitSignal then
    } cases[] = {
        {kExitWalkOff, {}, {"GateEntered"}},
        {kExitAtOnce, {"GateEntered"}, {"GateEntered"}},
        {kExitAnnounce, {"ExitReached"}, {"ExitReached"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        HeroParts hero = MakeHero(true);
        TriggerToggle* exit = MakeExit(c.mode);
        world->Frames(1);
        EXPECT_FALSE(exit->shown.IsTrue());
        EXPECT_FALSE(exit->trigger->get_enabled().IsTrue()) << "the circle is off while hidden";
        EXPECT_FALSE(exit->sprite->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_FALSE(exit->companion->get_gameObject()->get_activeSelf().IsTrue());

        // Before the level may be left the hero walks through unheard.
        PutAt(hero.hero, 0.0f);
        PutAt(hero.hero, -3.0f);
        EXPECT_EQ(gameplaytest::HubEvents(), Lines{});

        herotest::PartLog().clear();
        EventHub::Instance()->Send(WorldEventType("LevelCompletionReady"));
        EXPECT_TRUE(exit->shown.IsTrue());
        EXPECT_TRUE(exit->trigger->get_enabled().IsTrue());
        EXPECT_TRUE(exit->sprite->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_TRUE(exit->companion->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_EQ(herotest::PartLogOf("sfx"), Lines{"sfx ExitShow"});
        world->Frames(30);
        EXPECT_EQ(exit->sprite->get_color().a, 1.0f) << "faded in over 0.5 s";

        PutAt(hero.hero, 0.0f);
        EXPECT_EQ(gameplaytest::HubEvents(), c.onEntry);
        EXPECT_FALSE(exit->shown.IsTrue()) << "hidden again after the hero entered";
        EXPECT_FALSE(exit->trigger->get_enabled().IsTrue());
        if (c.mode == kExitWalkOff)
        {
            EXPECT_TRUE(hero.motor->scripted.IsTrue()) << "the hero walks off";
            EXPECT_FLOAT_EQ(hero.motor->targetX, 5.0f);
            EXPECT_FALSE(hero.hero->HasControl().IsTrue());
        }
        // The signal leaves the level in mode 0 only.
        EventHub::Instance()->Send(WorldEventType("ExitSignal"));
        EXPECT_EQ(gameplaytest::HubEvents(), c.afterSignal);
        world->Frames(30);
        EXPECT_EQ(exit->sprite->get_color().a, 0.0f);

        world->DestroyNow(exit->get_gameObject());
        world->DestroyNow(hero.hero->get_gameObject());
        gameplaytest::HubEvents().clear();
    }
}

TEST_F(World_ExitTriggers, TheWalkOffExitSignalsItselfOnceTheHerosWalkOffHasEnded)
{
    world->RecordHubEvents({"ExitSignal"});
    const struct
    {
        const char* what;
        bool earlySignal;  // a level script's signal while the hero walks
    } cases[] = {{"the walk's end signals", false}, {"an earlier signal leaves once", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeroParts hero = MakeHero(true);
        TriggerToggle* exit = MakeExit(kExitWalkOff);
        world->Frames(1);
        EventHub::Instance()->Send(WorldEventType("LevelCompletionReady"));
        PutAt(hero.hero, 0.0f);
        ASSERT_TRUE(hero.motor->scripted.IsTrue()) << "the hero walks off";
        world->Frames(60);
        EXPECT_EQ(gameplaytest::HubEvents(), Lines{}) << "nothing before the walk-off ends";
        if (c.earlySignal)
        {
            EventHub::Instance()->Send(WorldEventType("ExitSignal"));
            EXPECT_EQ(gameplaytest::HubEvents(), (Lines{"ExitSignal", "GateEntered"}));
        }
        // 5 units at 2.0 a second: 2.5 s, 125 frames; the signal comes in
        // the frame after the walk's end.
        int frames = 0;
        while (hero.motor->scripted.IsTrue() && frames < 200)
        {
            world->Frames(1);
            ++frames;
        }
        ASSERT_FALSE(hero.motor->scripted.IsTrue());
        EXPECT_NEAR(hero.body->get_position().x, 5.0f, 0.05f);
        world->Frames(2);
        EXPECT_EQ(gameplaytest::HubEvents(), (Lines{"ExitSignal", "GateEntered"})) << "one signal, one exit";
        world->DestroyNow(exit->get_gameObject());
        world->DestroyNow(hero.hero->get_gameObject());
        gameplaytest::HubEvents().clear();
    }
    // A walk-off the hero refuses (it is in its action) signals at once.
    HeroParts hero = MakeHero(true);
    TriggerToggle* exit = MakeExit(kExitWalkOff);
    world->Frames(1);
    EventHub::Instance()->Send(WorldEventType("LevelCompletionReady"));
    hero.hero->actionActive = Bool::From(true);
    PutAt(hero.hero, 0.0f);
    EXPECT_FALSE(hero.motor->scripted.IsTrue());
    world->Frames(1);
    EXPECT_EQ(gameplaytest::HubEvents(), (Lines{"ExitSignal", "GateEntered"}));
    hero.hero->actionActive = Bool::From(false);
    world->DestroyNow(exit->get_gameObject());
}

TEST_F(World_ExitTriggers, TheExitTakesTheHerosTriggerAndTheZoneItsSolidCollider)
{
    // A hero with its solid box alone does not leave through the exit.
    HeroParts hero = MakeHero(false);
    TriggerToggle* exit = MakeExit(kExitAtOnce);
    world->Frames(1);
    EventHub::Instance()->Send(WorldEventType("LevelCompletionReady"));
    PutAt(hero.hero, 0.0f);
    EXPECT_EQ(gameplaytest::HubEvents(), Lines{});
    EXPECT_TRUE(exit->shown.IsTrue());
    PutAt(hero.hero, -3.0f);
    world->DestroyNow(exit->get_gameObject());

    // A trigger on the hero's tag alone (on a body of its own) does not enter
    // the zone, and neither does an untagged solid body.
    TagTriggerZone* zone = MakeZone(2);
    QuarnEngine::GameObject* probe = world->MakeBox("Probe", Vector2(-3.0f, 2.0f), Vector2(0.4f, 0.4f), "HeroLayer", "HeroTag");
    probe->GetComponent<QuarnEngine::BoxCollider2D>()->set_isTrigger(Bool::From(true));
    probe->AddComponent<QuarnEngine::Rigidbody2D>();
    QuarnEngine::GameObject* stranger = world->MakeBox("Stranger", Vector2(-3.0f, -2.0f), Vector2(0.4f, 0.4f));
    stranger->AddComponent<QuarnEngine::Rigidbody2D>();
    world->Frames(1);
    PutAt(probe->get_transform(), 0.0f);
    PutAt(stranger->get_transform(), 0.0f);
    EXPECT_EQ(gameplaytest::HubEvents(), Lines{});
    EXPECT_FALSE(zone->heroInside.IsTrue());
    PutAt(hero.hero, 0.0f);
    EXPECT_EQ(gameplaytest::HubEvents(), Lines{"ChannelOn:2"});
}

TEST_F(World_ExitTriggers, TheZonePostsOneChannelEventPerEntryAndExitAndSlidesItsMarker)
{
    // The hero's trigger collider enters with its solid one: still one event.
    HeroParts hero = MakeHero(true);
    TagTriggerZone* zone = MakeZone(4);
    world->Frames(1);
    EXPECT_EQ(zone->sprite->get_color().a, 0.0f) << "transparent from the start";
    QuarnEngine::Transform* marker = zone->marker->get_transform();
    for (int visit = 1; visit <= 2; ++visit)
    {
        SCOPED_TRACE("visit " + std::to_string(visit));
        herotest::PartLog().clear();
        PutAt(hero.hero, 0.0f);
        world->Frames(20);
        EXPECT_EQ(CountOf("ChannelOn:4"), visit);
        EXPECT_EQ(CountOf("ChannelOff:4"), visit - 1);
        EXPECT_TRUE(zone->heroInside.IsTrue());
        EXPECT_EQ(herotest::PartLogOf("sfx"), Lines{"sfx ZoneEnter"});
        EXPECT_EQ(marker->get_localPosition().y, kZoneMarkerInsideY) << "slid in within 0.3 s";
        EXPECT_EQ(marker->get_localPosition().x, 0.0f);
        world->Frames(10);
        EXPECT_EQ(zone->sprite->get_color().a, 1.0f);

        PutAt(hero.hero, -3.0f);
        world->Frames(30);
        EXPECT_EQ(CountOf("ChannelOn:4"), visit);
        EXPECT_EQ(CountOf("ChannelOff:4"), visit);
        EXPECT_FALSE(zone->heroInside.IsTrue());
        EXPECT_EQ(marker->get_localPosition().y, kZoneMarkerOutsideY);
        EXPECT_EQ(zone->sprite->get_color().a, 0.0f);
    }
    // An exit heard while outside and an entry heard while inside change nothing.
    QuarnEngine::Collider2D* solid = hero.hero->GetComponent<QuarnEngine::BoxCollider2D>();
    zone->OnTriggerExit2D(solid);
    PutAt(hero.hero, 0.0f);
    zone->OnTriggerEnter2D(solid);
    EXPECT_EQ(CountOf("ChannelOn:4"), 3);
    EXPECT_EQ(CountOf("ChannelOff:4"), 2);
}

TEST_F(World_ExitTriggers, TheOverlapSensorTakesTheLevelObjectUnderItsCircleOnce)
{
    WorldTouchController* under = pieces->MakeHolder("Under", Vector2(5.0f, 0.0f), 0, 0);
    WorldTouchController* other = pieces->MakeHolder("Other", Vector2(9.0f, 0.0f), 0, 0);
    QuarnEngine::Transform* holder = world->MakeObject("Holder", Vector2(7.0f, 3.0f))->get_transform();
    auto makeSensor = [&](const char* name, Vector2 at) {
        QuarnEngine::GameObject* object = world->MakeObject(name, at);
        object->SetActive(Bool::From(false));
        CircleOverlapSensor* sensor = object->AddComponent<CircleOverlapSensor>();
        sensor->sensor = object->AddComponent<QuarnEngine::CircleCollider2D>();
        sensor->sensor->set_radius(0.3f);
        sensor->sensor->set_isTrigger(Bool::From(true));
        sensor->holder = holder;
        object->SetActive(Bool::From(true));
        return sensor;
    };
    CircleOverlapSensor* sensor = makeSensor("Sensor", Vector2(5.0f, 0.0f));
    CircleOverlapSensor* idle = makeSensor("Idle", Vector2(-5.0f, 0.0f));
    world->Frames(1);
    EXPECT_EQ(sensor->found, under);
    EXPECT_FALSE(sensor->sensor->get_enabled().IsTrue());
    EXPECT_EQ(under->get_transform()->GetParent(), holder);
    EXPECT_EQ(under->get_transform()->get_position(), Vector3(5.0f, 0.0f, 0.0f)) << "the world position is kept";
    // Nothing under the circle: the collider stays on, nothing moves.
    EXPECT_EQ(idle->found, nullptr);
    EXPECT_TRUE(idle->sensor->get_enabled().IsTrue());
    EXPECT_EQ(other->get_transform()->GetParent(), nullptr);

    // Moved over another object, a later pick keeps the first.
    sensor->get_transform()->set_position(Vector3(9.0f, 0.0f, 0.0f));
    world->Frames(1);
    sensor->Pick();
    EXPECT_EQ(sensor->found, under);
    EXPECT_EQ(other->get_transform()->GetParent(), nullptr);
}

TEST_F(World_ExitTriggers, ASwitchObjectPicksWithItsOverlapSensorBeforeItIsPlaced)
{
    const SwitchObjectSensorPick before = GetSwitchObjectSensorPick();
    InstallCircleOverlapSensorPick();
    WorldTouchController* rider = pieces->MakeHolder("Rider", Vector2(0.0f, 0.0f), 0, 0);
    world->Frames(1);
    QuarnEngine::GameObject* object = world->MakeObject("Switch", Vector2(0.0f, 0.0f));
    object->SetActive(Bool::From(false));
    SwitchObject* carrier = object->AddComponent<SwitchObject>();
    carrier->endA = world->MakeObject("EndA", Vector2(0.0f, 0.0f))->get_transform();
    carrier->endB = world->MakeObject("EndB", Vector2(0.0f, 2.0f))->get_transform();
    CircleOverlapSensor* sensor = object->AddComponent<CircleOverlapSensor>();
    sensor->sensor = object->AddComponent<QuarnEngine::CircleCollider2D>();
    sensor->sensor->set_radius(0.3f);
    sensor->holder = object->get_transform();
    // Placed before the sensor's own start: the pick comes first, so the
    // level object rides to end B with the carrier.
    carrier->PlaceAt(Bool::From(true));
    EXPECT_EQ(sensor->found, rider);
    EXPECT_EQ(rider->get_transform()->GetParent(), object->get_transform());
    EXPECT_EQ(rider->get_transform()->get_position(), Vector3(0.0f, 2.0f, 0.0f));
    object->SetActive(Bool::From(true));
    world->Frames(1);
    EXPECT_EQ(sensor->found, rider);
    SetSwitchObjectSensorPick(before);
}
}  // namespace
