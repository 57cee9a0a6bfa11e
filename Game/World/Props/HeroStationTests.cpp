// The hero station on real frames of the gameplay harness with a harness
// hero and its lift: the ride from end A to end B step by step on the
// virtual clock (the walk to the stand point, the hints' transitions, the
// hop, the hints hidden, the raised ride with its indicator, the arrival,
// the way off), a second Board ignored, the one-end station that enters its
// gate 1.0 s after the hints hide, the arrival at level start, askFirst and
// its board button, the actor flag's closing and reopening of the zone, the
// requirement list, and the level-entry relay. The tutorial hints are
// recording stand-ins of the tests' assembly behind a copy of the
// interface's table; the level controller leaves the hub, so GateEntered
// starts no scene change.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/Testing/GateDoubles.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Props/HeroStation.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using gameplaytest::GameplayWorld;
using herotest::HeroDoubles;
using herotest::HeroParts;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// A tutorial hint (or, with variant set, a hint variant) of a hint panel:
// shown or not, busy for 1.0 s after a show or a hide that acts.
struct TutorialHintDouble : QuarnEngine::MonoBehaviour
{
    Bool variant;
    Bool shown;
    float busyUntil;
};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(TutorialHintDouble);
QUARN_DEFINE_MANAGED_TYPE(TutorialHintDouble)
{
    builder.Name("GameWorldTests", "TutorialHintDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("variant", &TutorialHintDouble::variant).Field("shown", &TutorialHintDouble::shown);
    builder.Field("busyUntil", &TutorialHintDouble::busyUntil);
}

namespace
{
const bool s_HintDoublesAdded =
    (gameplaytest::AddGameplayTestClasses([](mr::AssemblyBuilder& assembly) { assembly.Add<TutorialHintDouble>(); }), true);

constexpr float kHintTransition = 1.0f;
GameplayWorld* s_StationWorld = nullptr;

struct Beat
{
    int frame;
    std::string what;
};
std::vector<Beat>& StationBeats()
{
    static std::vector<Beat> beats;
    return beats;
}
void StationNote(const std::string& what) { StationBeats().push_back({s_StationWorld != nullptr ? s_StationWorld->FrameNumber() : 0, what}); }

std::string StationHintName(TutorialHintDouble* hint)
{
    return mr::StringToUtf8(hint->get_gameObject()->get_name()) + (hint->variant.IsTrue() ? " variant" : " hint");
}

ManagedObject* FindHintDouble(QuarnEngine::GameObject* object, bool variant)
{
    ManagedArrayOf<TutorialHintDouble*>* hints = object->GetComponents<TutorialHintDouble>();
    for (int32_t i = 0; hints != nullptr && i < hints->length; ++i)
        if (hints->Get(i)->variant.IsTrue() == variant)
            return hints->Get(i);
    return nullptr;
}
void ShowHintDouble(ManagedObject* object)
{
    auto* hint = static_cast<TutorialHintDouble*>(object);
    StationNote(StationHintName(hint) + " show");
    if (hint->shown.IsTrue())
        return;
    hint->shown = Bool::From(true);
    hint->busyUntil = QuarnEngine::Time::get_time() + kHintTransition;
}
void HideHintDouble(ManagedObject* object, bool resetLayer)
{
    auto* hint = static_cast<TutorialHintDouble*>(object);
    StationNote(StationHintName(hint) + (resetLayer ? " hide reset" : " hide"));
    if (!hint->shown.IsTrue())
        return;
    hint->shown = Bool::From(false);
    hint->busyUntil = QuarnEngine::Time::get_time() + kHintTransition;
}
bool HintDoubleBusy(ManagedObject* object)
{
    return QuarnEngine::Time::get_time() < static_cast<TutorialHintDouble*>(object)->busyUntil;
}
void HintDoubleButton(ManagedObject* object, bool active)
{
    StationNote(StationHintName(static_cast<TutorialHintDouble*>(object)) + (active ? " button on" : " button off"));
}

std::vector<std::string> StationBeatTexts()
{
    std::vector<std::string> texts;
    for (const Beat& beat : StationBeats())
        texts.push_back(beat.what);
    return texts;
}
// The frame of the first beat of the text; -1 when there is none.
int StationFrameOf(const std::string& what)
{
    for (const Beat& beat : StationBeats())
        if (beat.what == what)
            return beat.frame;
    return -1;
}
// The frame of the first beat of the text after the frame; -1 when none.
int StationFrameOfAfter(const std::string& what, int after)
{
    for (const Beat& beat : StationBeats())
        if (beat.what == what && beat.frame > after)
            return beat.frame;
    return -1;
}
int StationCountOf(const std::string& what)
{
    return static_cast<int>(std::count_if(StationBeats().begin(), StationBeats().end(), [&](const Beat& beat) { return beat.what == what; }));
}

constexpr int32_t kStationLevel = 9301;
constexpr int32_t kGateTargetLevel = 9302;

class World_HeroStation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)s_HintDoublesAdded;
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        s_StationWorld = world.get();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        heroes = std::make_unique<HeroDoubles>(*world);
        gravity = std::make_unique<herotest::ZeroGravity>();
        // The gates' stand-ins keep the level state's levels and give them back.
        gates = std::make_unique<gatetest::GateDoubles>(*world);
        previousUi = GetGameUiServices();
        ui = previousUi != nullptr ? *previousUi : GameUiServices{};
        ui.findTutorialHint = &FindHintDouble;
        ui.showTutorialHint = &ShowHintDouble;
        ui.hideTutorialHint = &HideHintDouble;
        ui.tutorialHintBusy = &HintDoubleBusy;
        ui.setHintButtonActive = &HintDoubleButton;
        SetGameUiServices(&ui);
        previousReceivers = GetArrivalRelayReceivers();
        SetArrivalRelayReceivers(&GameWorldRelayReceivers());
        controller = LevelController::Instance();
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(controller));
        GameFlow::Settings()->ready = Bool::From(true);
        gatetest::GateDoubles::LoadLevelTable({{kStationLevel, 93}, {kGateTargetLevel, 93}});
        state = LevelStateManager::Instance();
        state->SetCurrentLevel(kStationLevel);
        state->targetGate = 0;
        state->levelRecords->Clear();
        world->RecordHubEvents({"MoveHeroTo", "GateEntered"});
        StationBeats().clear();
        gameplaytest::LoggedErrors().clear();
    }
    void TearDown() override
    {
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(controller));
        SetArrivalRelayReceivers(previousReceivers);
        SetGameUiServices(previousUi);
        s_StationWorld = nullptr;
        gates.reset();
        gravity.reset();
        heroes.reset();
        world.reset();
    }

    // A station at the origin: its stand point 0.5 to the right, a zone of
    // radius 1, hint panels at A (a hint and a variant) and at B (a hint),
    // a ride indicator, and its lift from (0, 0) to end B at (3.5, 0) (one
    // second at 3.5), or without end B and with a gate among its children.
    HeroStation* MakeStation(bool withEndB, bool awake = true)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Station", Vector2(0.0f, 0.0f));
        object->SetActive(Bool::From(false));
        HeroStation* station = object->AddComponent<HeroStation>();
        QuarnEngine::GameObject* liftObject = world->MakeObject("Lift", Vector2(0.0f, 0.0f));
        lift = liftObject->AddComponent<TogglePropController>();
        lift->endA = world->MakeObject("EndA", Vector2(0.0f, 0.0f))->get_transform();
        if (withEndB)
            lift->endB = world->MakeObject("EndB", Vector2(3.5f, 0.0f))->get_transform();
        station->prop = lift;
        station->standPoint = world->MakeObject("Stand", Vector2(0.5f, 0.0f), object)->get_transform();
        QuarnEngine::GameObject* zoneObject = world->MakeObject("Zone", Vector2(0.0f, 0.0f), object);
        QuarnEngine::CircleCollider2D* zone = zoneObject->AddComponent<QuarnEngine::CircleCollider2D>();
        zone->set_radius(1.0f);
        zone->set_isTrigger(Bool::From(true));
        station->zoneSource = zoneObject->get_transform();
        QuarnEngine::GameObject* hintsA = world->MakeObject("HintsA", Vector2(0.0f, 2.0f));
        hintsA->AddComponent<TutorialHintDouble>();
        hintsA->AddComponent<TutorialHintDouble>()->variant = Bool::From(true);
        QuarnEngine::GameObject* hintsB = world->MakeObject("HintsB", Vector2(3.5f, 2.0f));
        hintsB->AddComponent<TutorialHintDouble>();
        station->hintAtA = hintsA;
        station->hintAtB = hintsB;
        station->rideIndicator = world->MakeObject("Indicator", Vector2(0.0f, 3.0f));
        if (!withEndB)
        {
            gate = world->MakeObject("Gate", Vector2(0.0f, 0.0f), object)->AddComponent<MapGate>();
            gate->targetLevelId = kGateTargetLevel;
            gate->targetGateId = 2;
        }
        if (awake)
            object->SetActive(Bool::From(true));
        return station;
    }

    // The hero at x, facing right, under a home object.
    HeroParts MakeHero(float x)
    {
        herotest::HeroOptions options;
        options.at = Vector2(x, 0.0f);
        HeroParts parts = heroes->MakeHero(options);
        home = world->MakeObject("HeroHome", Vector2(0.0f, 0.0f))->get_transform();
        parts.hero->get_transform()->SetParent(home);
        return parts;
    }

    // Frames one at a time with the changes of the lift, the indicator and
    // the hero noted as beats.
    void Watch(int frames, HeroParts* hero)
    {
        for (int i = 0; i < frames; ++i)
        {
            const int32_t stateBefore = lift->GetState();
            const bool movingBefore = lift->IsMoving().IsTrue();
            const bool indicatorBefore = indicatorOn();
            const bool controlBefore = hero != nullptr && hero->hero->HasControl().IsTrue();
            const bool aboardBefore = hero != nullptr && hero->hero->get_transform()->GetParent() == lift->get_transform();
            world->Frames(1);
            if (lift->GetState() != stateBefore)
                StationNote("lift state " + std::to_string(lift->GetState()));
            if (lift->GetState() != stateBefore && lift->GetState() == kCarrierAtB)
                arrivedAt = lift->get_transform()->get_position();
            if (lift->IsMoving().IsTrue() != movingBefore)
                StationNote(lift->IsMoving().IsTrue() ? "lift moving" : "lift still");
            if (indicatorOn() != indicatorBefore)
                StationNote(indicatorOn() ? "indicator on" : "indicator off");
            if (hero == nullptr)
                continue;
            if (hero->hero->HasControl().IsTrue() != controlBefore)
                StationNote(hero->hero->HasControl().IsTrue() ? "control on" : "control off");
            const bool aboard = hero->hero->get_transform()->GetParent() == lift->get_transform();
            if (aboard != aboardBefore)
                StationNote(aboard ? "aboard" : "off board");
        }
    }
    bool indicatorOn()
    {
        QuarnEngine::GameObject* indicator = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Indicator"));
        return indicator != nullptr && indicator->get_activeSelf().IsTrue();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    std::unique_ptr<gatetest::GateDoubles> gates;
    GameUiServices ui{};
    const GameUiServices* previousUi = nullptr;
    const ArrivalRelayReceivers* previousReceivers = nullptr;
    LevelController* controller = nullptr;
    LevelStateManager* state = nullptr;
    TogglePropController* lift = nullptr;
    MapGate* gate = nullptr;
    QuarnEngine::Transform* home = nullptr;
    Vector3 arrivedAt{0.0f, 0.0f, 0.0f};
};

TEST_F(World_HeroStation, ABoardedStationRidesToEndBAndLetsTheHeroOffThere)
{
    HeroParts hero = MakeHero(-0.5f);
    HeroStation* station = MakeStation(true);
    world->Frames(1);
    EXPECT_FALSE(indicatorOn()) << "hidden at start";
    ASSERT_NE(lift->arrivalCallback, nullptr);
    gameplaytest::HubEvents().clear();
    herotest::PartLog().clear();

    station->Board();
    const int boarded = world->FrameNumber();
    EXPECT_EQ(station->occupant, hero.hero);
    EXPECT_EQ(lift->occupant, hero.hero);
    EXPECT_EQ(lift->occupantParent, home);
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    // The stand point through the station's transform, heard by the motor.
    EXPECT_EQ(gameplaytest::HubEvents(), (std::vector<std::string>{"MoveHeroTo:QuarnEngine.Vector3"}));
    EXPECT_FLOAT_EQ(hero.motor->targetX, 0.5f);
    EXPECT_TRUE(hero.hero->IsWalking().IsTrue());
    EXPECT_EQ(StationBeatTexts(), (std::vector<std::string>{"HintsA hint show", "HintsA variant show"}));
    // A second press of the board button while the ride runs does nothing.
    station->Board();
    EXPECT_EQ(gameplaytest::HubEvents().size(), 1u);

    Watch(300, &hero);
    // The walk of one unit takes half a second; the hints' transitions, a
    // whole one: the hop up begins when they end.
    EXPECT_NEAR(StationFrameOf("lift moving") - boarded, 50, 2);
    EXPECT_EQ(StationCountOf("HintsA hint show"), 1);
    // The hop's 0.8 s (its tween begins a frame or two late), then the
    // hints hidden, each with its layer reset.
    const int hidden = StationFrameOf("HintsA hint hide reset");
    EXPECT_NEAR(hidden - StationFrameOf("lift moving"), 41, 2);
    EXPECT_EQ(StationFrameOf("HintsA variant hide reset"), hidden);
    EXPECT_EQ(StationFrameOf("HintsB hint hide reset"), hidden);
    // 1.0 s later the raised ride, the indicator and the hero aboard.
    const int ride = StationFrameOf("lift state 1");
    EXPECT_NEAR(ride - hidden, 50, 1);
    EXPECT_EQ(StationFrameOf("indicator on"), ride);
    EXPECT_EQ(StationFrameOf("aboard"), ride);
    // 3.5 units at 3.5: a second; then the arrival sound, the indicator off
    // and B's hint.
    const int arrived = StationFrameOf("lift state 2");
    EXPECT_NEAR(arrived - ride, 51, 2);
    EXPECT_EQ(StationFrameOf("indicator off"), arrived);
    EXPECT_EQ(StationFrameOf("HintsB hint show"), arrived);
    EXPECT_EQ(herotest::PartLogOf("sfx " + std::string(kStationSfxArrive)).size(), 1u);
    EXPECT_NEAR(arrivedAt.x, 3.5f, 1e-4f);
    EXPECT_NEAR(arrivedAt.y, 0.2f, 1e-4f) << "a raised ride, after the hop up";
    // The way off waits for B's hint, hops down and gives control back at
    // once; the hop lets the hero go 0.4 s later.
    const int controlOn = StationFrameOf("control on");
    EXPECT_NEAR(controlOn - arrived, 50, 1);
    EXPECT_NEAR(StationFrameOf("off board") - controlOn, 20, 1);
    EXPECT_EQ(hero.hero->get_transform()->GetParent(), home);
    EXPECT_NEAR(hero.hero->get_transform()->get_position().x, 4.0f, 0.06f) << "carried from the stand point";
    EXPECT_NEAR(lift->get_transform()->get_position().y, 0.0f, 1e-4f) << "hopped down";
    EXPECT_FALSE(station->rideRunning.IsTrue()) << "the ride is over";
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_HeroStation, AOneEndStationEntersItsGateASecondAfterTheHintsHide)
{
    HeroParts hero = MakeHero(-3.0f);
    HeroStation* station = MakeStation(false);
    world->Frames(1);
    EXPECT_FALSE(station->rideRunning.IsTrue());
    EXPECT_TRUE(station->usable.IsTrue()) << "the hero is not in the zone: no arrival";
    gameplaytest::HubEvents().clear();

    station->Board();
    int entered = -1;
    for (int i = 0; i < 250 && entered < 0; ++i)
    {
        Watch(1, &hero);
        if (std::find(gameplaytest::HubEvents().begin(), gameplaytest::HubEvents().end(), "GateEntered") !=
            gameplaytest::HubEvents().end())
            entered = world->FrameNumber();
    }
    ASSERT_GT(entered, 0);
    EXPECT_NEAR(entered - StationFrameOf("HintsA hint hide reset"), 50, 1);
    EXPECT_TRUE(gate->entered.IsTrue());
    EXPECT_EQ(state->targetLevel, kGateTargetLevel);
    EXPECT_EQ(StationFrameOf("indicator on"), -1) << "no ride indicator";
    EXPECT_EQ(lift->GetState(), kCarrierAtA);
    EXPECT_FALSE(station->rideRunning.IsTrue());
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_HeroStation, ALevelStartingWithTheHeroInAOneEndStationsZonePlaysTheArrivalOnce)
{
    HeroParts hero = MakeHero(0.3f);
    world->Frames(1);
    HeroStation* station = MakeStation(false);
    Watch(1, &hero);
    // At start: the hop up, A's hint hidden, the hero held.
    EXPECT_TRUE(lift->IsMoving().IsTrue());
    EXPECT_EQ(StationBeatTexts(),
              (std::vector<std::string>{"HintsA hint hide reset", "lift moving", "indicator off", "control off"}));
    const int start = StationBeats().front().frame;
    EXPECT_EQ(station->occupant, hero.hero);
    Watch(160, &hero);
    // 1.0 s later A's hint shows; when its transition ends, gravity, the
    // hop down and, 1.0 s after, the hint hidden and control back.
    const int shown = StationFrameOf("HintsA hint show");
    EXPECT_NEAR(shown - start, 50, 1);
    EXPECT_FLOAT_EQ(static_cast<Rigidbody2D*>(hero.body->GetNativePointer())->GetGravityScale(), 1.0f);
    const int down = StationFrameOfAfter("lift moving", shown);
    EXPECT_NEAR(down - shown, 50, 1);
    EXPECT_NEAR(StationFrameOf("HintsA hint hide") - down, 50, 1);
    EXPECT_EQ(StationFrameOf("control on"), StationFrameOf("HintsA hint hide"));
    EXPECT_FALSE(station->usable.IsTrue());
    EXPECT_EQ(StationCountOf("HintsA hint show"), 1);
    EXPECT_NEAR(lift->get_transform()->get_position().y, 0.0f, 1e-4f);
    // Unusable now: the zone's call boards nothing.
    gameplaytest::HubEvents().clear();
    station->Engage();
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_HeroStation, AskFirstShowsOnlyTheBoardButtonUntilItIsPressed)
{
    HeroParts hero = MakeHero(-0.5f);
    HeroStation* station = MakeStation(true);
    station->askFirst = Bool::From(true);
    world->Frames(1);
    gameplaytest::HubEvents().clear();

    station->Engage();
    EXPECT_EQ(StationBeatTexts(), (std::vector<std::string>{"HintsA variant button on"}));
    EXPECT_TRUE(gameplaytest::HubEvents().empty()) << "not boarded";
    EXPECT_EQ(station->occupant, nullptr);
    station->Disengage();
    EXPECT_EQ(StationBeatTexts(), (std::vector<std::string>{"HintsA variant button on", "HintsA variant button off"}));

    // The button's press boards; while the hero is on board Engage does nothing.
    StationBeats().clear();
    station->Board();
    EXPECT_EQ(gameplaytest::HubEvents().size(), 1u);
    station->Engage();
    EXPECT_EQ(StationCountOf("HintsA variant button on"), 0);
    // While the lift travels there is no current end: no hints, no button.
    Watch(160, &hero);
    ASSERT_EQ(lift->GetState(), kCarrierToB);
    StationBeats().clear();
    station->SetBoardButton(Bool::From(true));
    station->ShowHints();
    EXPECT_TRUE(StationBeats().empty());
}

TEST_F(World_HeroStation, TheActorFlagClosesTheZoneAndReopensItWithTheHintsLater)
{
    MakeHero(-3.0f);
    HeroStation* station = MakeStation(true);
    ActorFlag* flag = station->get_gameObject()->AddComponent<ActorFlag>();
    world->Frames(1);
    QuarnEngine::CircleCollider2D* zone = station->zone;
    ASSERT_NE(zone, nullptr);
    ManagedString* flagMessage = mr::StringFromUtf8(WorldMessage("ActorFlagChanged"));

    flag->isSet = Bool::From(false);
    station->SendMessage(flagMessage, flag);
    EXPECT_FALSE(station->usable.IsTrue());
    EXPECT_EQ(StationBeatTexts(), (std::vector<std::string>{"HintsA variant button off"}));
    EXPECT_TRUE(zone->get_enabled().IsTrue());
    station->Engage();
    EXPECT_EQ(station->occupant, nullptr) << "unusable";

    StationBeats().clear();
    flag->isSet = Bool::From(true);
    station->SendMessage(flagMessage, flag);
    const int sent = world->FrameNumber();
    EXPECT_TRUE(station->usable.IsTrue());
    EXPECT_FALSE(zone->get_enabled().IsTrue());
    int reopened = -1;
    for (int i = 0; i < 100 && reopened < 0; ++i)
    {
        world->Frames(1);
        if (zone->get_enabled().IsTrue())
            reopened = world->FrameNumber();
    }
    EXPECT_NEAR(reopened - sent, 75, 1) << "1.5 s";
    EXPECT_EQ(StationFrameOf("HintsA hint show"), reopened);
    EXPECT_EQ(StationFrameOf("HintsA variant show"), reopened);

    // A requirement list beside it decides as well; other senders do not.
    RequirementList* list = station->get_gameObject()->AddComponent<RequirementList>();
    station->usable = Bool::From(false);
    station->OnRequirementsChanged(list);
    EXPECT_EQ(station->usable.IsTrue(), list->AllSatisfied().IsTrue());
    station->usable = Bool::From(false);
    station->OnRequirementsChanged(flag);
    EXPECT_FALSE(station->usable.IsTrue());
}

TEST_F(World_HeroStation, TheLevelEntryRelayPlacesTheLiftAtTheEndTheHeroCameThrough)
{
    for (const int32_t through : {4, 9})
    {
        SCOPED_TRACE("through gate " + std::to_string(through));
        state->targetGate = through;
        HeroStation* station = MakeStation(true, false);
        InvokeRelay* relay = station->get_gameObject()->AddComponent<InvokeRelay>();
        relay->gateIds = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 1));
        relay->gateIds->Set(0, 4);
        station->get_gameObject()->SetActive(Bool::From(true));
        world->Frames(10);
        const bool atB = through == 4;
        EXPECT_EQ(lift->GetState(), atB ? kCarrierAtB : kCarrierAtA);
        EXPECT_NEAR(lift->get_transform()->get_position().x, atB ? 3.5f : 0.0f, 1e-5f);
        world->DestroyNow(station->get_gameObject());
        world->DestroyNow(lift->get_gameObject());
    }
}
}  // namespace
