// The hero on real frames of the gameplay harness: control and its events,
// the action, the handover's states with the carrier and the piece, the
// HUD's event table, giving tokens to a touched holder and the notices of a
// refused give, the turn's flip, the start (saved tokens, sorting, the step
// after a gate), looks and pickups, and the world's table entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using herotest::HeroDoubles;
using herotest::HeroOptions;
using herotest::HeroParts;
using herotest::PartLog;
using herotest::PartLogOf;
using herotest::ZeroGravity;
using piecetest::PieceDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

class World_Hero : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        world->MakeTouchManager();
        pieces = std::make_unique<PieceDoubles>(*world);
        doubles = std::make_unique<HeroDoubles>(*world, pieces.get());
    }
    void TearDown() override
    {
        doubles.reset();
        pieces.reset();
        world.reset();
    }

    HeroParts Make(const HeroOptions& options = HeroOptions())
    {
        HeroParts parts = doubles->MakeHero(options);
        world->Frames(1);
        return parts;
    }
    HeroParts MakeWithPiece(int32_t savedTokens, int32_t savedKind = 0)
    {
        LevelStateManager::Instance()->heroCarry = IdList::New(savedKind, savedTokens);
        HeroOptions options;
        options.pieceSlots = 4;
        options.carrier = true;
        options.mirror = true;
        return Make(options);
    }
    void Post(const char* key) { EventHub::Instance()->Send(WorldEventType(key)); }
    // The part log without the lines of the given prefixes.
    static Lines LogWithout(std::initializer_list<const char*> prefixes)
    {
        Lines kept;
        for (const std::string& line : PartLog())
            if (std::none_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return line.rfind(p, 0) == 0; }))
                kept.push_back(line);
        return kept;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<PieceDoubles> pieces;
    std::unique_ptr<HeroDoubles> doubles;
};

TEST_F(World_Hero, TakingControlAbortsTheActionFirstAndEveryChangeOfControlIsPosted)
{
    HeroParts hero = Make();
    world->RecordHubEvents({"HeroControlChanged"});
    Post("HeroActionStart");
    ASSERT_TRUE(hero.hero->IsActionActive().IsTrue());
    EXPECT_EQ(PartLog(), (Lines{"sprite action start", "rig action start", "on HeroActionStart"}))
        << "no piece: its gathering is skipped";
    PartLog().clear();

    hero.hero->SetControl(Bool::From(false));
    EXPECT_FALSE(hero.hero->IsActionActive().IsTrue());
    EXPECT_EQ(PartLog(), (Lines{"sprite neutral", "rig action end", "stop", "on HeroActionAbort"}));
    EXPECT_FALSE(hero.motor->pointerInput.IsTrue());
    EXPECT_FALSE(hero.hero->touchTarget->touchEnabled.IsTrue());
    EXPECT_EQ(HubEvents(), (Lines{"HeroControlChanged"}));

    PartLog().clear();
    hero.hero->SetControl(Bool::From(false));
    hero.hero->SetControl(Bool::From(true));
    hero.hero->SetControl(Bool::From(true));
    EXPECT_TRUE(PartLog().empty()) << "nothing more to abort";
    EXPECT_EQ(HubEvents().size(), 4u) << "posted in every case";
    EXPECT_TRUE(hero.motor->pointerInput.IsTrue());
    EXPECT_TRUE(hero.hero->touchTarget->touchEnabled.IsTrue());
}

TEST_F(World_Hero, TheActionStartsAndEndsOnlyWhenItsConditionsHold)
{
    HeroParts hero = MakeWithPiece(0);
    const struct
    {
        const char* what;
        bool control;
        bool allowed;
        int32_t locked;
        bool turning;
        bool starts;
    } cases[] = {
        {"all conditions", true, true, 0, false, true},
        {"without control", false, true, 0, false, false},
        {"not allowed", true, false, 0, false, false},
        {"locked", true, true, 1, false, false},
        {"while turning", true, true, 0, true, false},
    };
    for (const auto& c : cases)
    {
        hero.hero->controlEnabled = Bool::From(c.control);
        hero.hero->actionAllowed = Bool::From(c.allowed);
        hero.hero->locked = c.locked;
        hero.motor->state = c.turning ? kMotorTurning : kMotorIdle;
        PartLog().clear();
        hero.hero->StartAction();
        EXPECT_EQ(hero.hero->IsActionActive().IsTrue(), c.starts) << c.what;
        EXPECT_EQ(PartLogOf("piece begin").size(), c.starts ? 1u : 0u) << c.what;
        hero.hero->actionActive = Bool::From(false);
        hero.hero->poseHeld = Bool::From(false);
    }
    hero.hero->controlEnabled = Bool::From(true);
    hero.hero->actionAllowed = Bool::From(true);
    hero.hero->locked = 0;
    hero.motor->state = kMotorIdle;

    hero.hero->StartAction();
    hero.hero->locked = 1;
    PartLog().clear();
    hero.hero->EndAction();
    EXPECT_TRUE(hero.hero->IsActionActive().IsTrue()) << "locked: no end";
    hero.hero->locked = 0;
    hero.motor->state = kMotorTurning;
    hero.hero->EndAction();
    EXPECT_TRUE(hero.hero->IsActionActive().IsTrue()) << "turning: no end";
    hero.motor->state = kMotorIdle;
    EXPECT_TRUE(PartLog().empty());
    Post("HeroActionEnd");
    EXPECT_FALSE(hero.hero->IsActionActive().IsTrue());
    EXPECT_EQ(PartLog(), (Lines{"sprite neutral", "rig action end", "piece end", "stop"}));
    PartLog().clear();
    Post("HeroActionAbort");
    EXPECT_TRUE(PartLog().empty()) << "no action to abort";
}

TEST_F(World_Hero, HandoverSequencesMoveThroughTheirStatesWithTheCarrierThePieceAndTheirSounds)
{
    HeroParts hero = MakeWithPiece(2);
    QuarnEngine::Component* token = world->MakeObject("Carried", Vector2(0.0f, 3.0f))->get_transform();
    world->RecordHubEvents({"HandoverDone"});
    enum Step
    {
        kStart,
        kCarried,
        kEnd,
        kAbort,
        kNoToken,
        kNoControl,
    };
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        Lines log;
        int32_t finalState;
        size_t doneEvents;
    } cases[] = {
        {"start, the carry ends, end: the token goes as a new object",
         {kStart, kCarried, kEnd},
         {"sprite handover start", "rig handover start", "carrier take", "on HandoverStart", "carrier confirm", "piece finish",
          "piece refresh", "sprite neutral", "rig handover end", "stop"},
         kHandoverNone,
         1},
        {"start, end while carrying: the carry is played back",
         {kStart, kEnd},
         {"sprite handover start", "rig handover start", "carrier take", "on HandoverStart", "carrier reverse", "sprite neutral",
          "rig handover end", "stop"},
         kHandoverNone,
         0},
        {"start, abort while carrying: an end, then the abort's sound",
         {kStart, kAbort},
         {"sprite handover start", "rig handover start", "carrier take", "on HandoverStart", "carrier reverse", "sprite neutral",
          "rig handover end", "stop", "stop", "on HandoverAbort"},
         kHandoverNone,
         0},
        {"start, the carry ends, abort: the token is put back",
         {kStart, kCarried, kAbort},
         {"sprite handover start", "rig handover start", "carrier take", "on HandoverStart", "carrier cancel", "sprite neutral",
          "rig handover end", "stop", "on HandoverAbort"},
         kHandoverNone,
         1},
        {"end and abort without a handover do nothing", {kEnd, kAbort}, {}, kHandoverNone, 0},
        {"a second start while one runs is ignored",
         {kStart, kStart},
         {"sprite handover start", "rig handover start", "carrier take", "on HandoverStart"},
         kHandoverRunning,
         0},
        {"a carry that ends after the abort changes nothing",
         {kStart, kAbort, kCarried},
         {"sprite handover start", "rig handover start", "carrier take", "on HandoverStart", "carrier reverse", "sprite neutral",
          "rig handover end", "stop", "stop", "on HandoverAbort"},
         kHandoverNone,
         0},
        {"nothing carried: no start", {kNoToken, kStart}, {}, kHandoverNone, 0},
        {"without control: no start", {kNoControl, kStart}, {}, kHandoverNone, 0},
    };
    for (const auto& c : cases)
    {
        hero.hero->handoverState = kHandoverNone;
        hero.hero->SetControl(Bool::From(true));
        hero.carrier->onDone = nullptr;
        HeroDoubles::Carried() = token;
        PartLog().clear();
        HubEvents().clear();
        for (Step step : c.steps)
        {
            switch (step)
            {
            case kStart:
                Post("HandoverStart");
                break;
            case kCarried:
                hero.carrier->FinishCarry();
                break;
            case kEnd:
                Post("HandoverEnd");
                break;
            case kAbort:
                Post("HandoverAbort");
                break;
            case kNoToken:
                HeroDoubles::Carried() = nullptr;
                break;
            case kNoControl:
                hero.hero->SetControl(Bool::From(false));
                PartLog().clear();
                break;
            }
        }
        EXPECT_EQ(LogWithout({"sprite idle", "rig idle"}), c.log) << c.what;
        EXPECT_EQ(hero.hero->handoverState, c.finalState) << c.what;
        EXPECT_EQ(HubEvents().size(), c.doneEvents) << c.what;
        if (!c.log.empty())
            EXPECT_EQ(hero.carrier->taken, token) << c.what;
    }
    hero.hero->handoverState = kHandoverNone;
}

TEST_F(World_Hero, TheHudTableListsItsTypesInOrderAndEachTypeRunsItsOperation)
{
    HeroParts hero = MakeWithPiece(1);
    hero.hero->completionSprite = world->MakeObject("Completion", Vector2(0.0f, 2.0f))->AddComponent<QuarnEngine::SpriteRenderer>();
    hero.hero->completionSprite->get_gameObject()->SetActive(Bool::From(false));
    System::Collections::Generic::List<ManagedString*>* types = Hero::GetEventTypes(hero.hero);
    Lines texts;
    for (int32_t i = 0; i < types->get_Count(); ++i)
        texts.push_back(mr::StringToUtf8(types->get_Item(i)));
    EXPECT_EQ(texts, (Lines{"HeroActionStart", "HeroActionEnd", "LevelCompleted", "SequenceFinished", "HeroPieceChanged",
                            "HandoverStart", "HandoverEnd", "HeroActionAbort", "HandoverAbort"}));

    Post("HeroActionStart");
    EXPECT_EQ(PartLogOf("piece"), (Lines{"piece begin"}));
    PartLog().clear();
    // The level's completion ends the action (with its gathering) and holds
    // the hero in its pose with the completion sprite shown.
    Post("LevelCompleted");
    EXPECT_EQ(PartLogOf("piece"), (Lines{"piece clear pending", "piece end"}));
    EXPECT_FALSE(hero.hero->IsActionActive().IsTrue());
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    EXPECT_TRUE(hero.hero->poseHeld.IsTrue());
    EXPECT_TRUE(hero.hero->completionSprite->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_EQ(PartLogOf("sfx"), (Lines{"sfx LevelCompleted"}));
    world->Frames(30);
    EXPECT_FLOAT_EQ(hero.hero->completionSprite->get_color().a, 1.0f) << "faded in over 0.5 s";
    PartLog().clear();
    Post("SequenceFinished");
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    EXPECT_FALSE(hero.hero->poseHeld.IsTrue());
    EXPECT_EQ(PartLogOf("sprite"), (Lines{"sprite neutral"}));
    world->Frames(30);
    EXPECT_FLOAT_EQ(hero.hero->completionSprite->get_color().a, 0.0f) << "faded out";

    // A changed piece is sorted again and lets the touch go.
    hero.hero->touchTarget->Press();
    hero.hero->sortingBase = 70;
    Post("HeroPieceChanged");
    EXPECT_FALSE(hero.hero->touchTarget->IsPressed().IsTrue());
    EXPECT_EQ(static_cast<SpriteStateSwitcher*>(hero.piece->GetTokens()->get_Item(0))->GetSortingOrder(), 75);

    GameEvent* untyped = GameEvent::New(nullptr, nullptr, nullptr);
    PartLog().clear();
    Hero::HandleEvent(hero.hero, untyped);
    EXPECT_TRUE(PartLog().empty());
}

TEST_F(World_Hero, AGiveToAnotherTargetIsCheckedAndARefusalShowsOnlyTheKindAndTheBlockedNotices)
{
    HeroParts hero = MakeWithPiece(2);
    hero.piece->reach = 10.0f;
    WorldTouchController* empty = pieces->MakeHolder("Empty", Vector2(2.0f, 0.0f), 0, 0);
    WorldTouchController* filtered = pieces->MakeHolder("Filtered", Vector2(3.0f, 0.0f), 0, 0);
    WorldTouchController* full = pieces->MakeHolder("Full", Vector2(-2.0f, 0.0f), 1, 0);
    WorldTouchController* far = pieces->MakeHolder("Far", Vector2(4.5f, 3.0f), 0, 0);
    world->Frames(2);
    PieceFilter* filter = filtered->piece->get_gameObject()->AddComponent<PieceFilter>();
    filter->requiredKind = 1;
    filtered->piece->filter = filter;
    herotest::HubArgumentRecorder notices({"ShowNotice"});
    const struct
    {
        const char* what;
        WorldTouchController* target;
        float reach;
        bool accepted;
        Lines heard;
    } cases[] = {
        {"allowed", empty, 10.0f, true, {}},
        {"a kind the holder refuses", filtered, 10.0f, false, {"ShowNotice:notice_kind_other"}},
        {"a filled top slot", full, 10.0f, false, {"ShowNotice:notice_link_blocked"}},
        {"out of reach: silent", far, 1.0f, false, {}},
    };
    for (const auto& c : cases)
    {
        hero.piece->reach = c.reach;
        herotest::HubArgumentRecorder::Heard().clear();
        EXPECT_EQ(hero.hero->CanGiveTo(c.target).IsTrue(), c.accepted) << c.what;
        EXPECT_EQ(herotest::HubArgumentRecorder::Heard(), c.heard) << c.what;
    }
    hero.piece->reach = 10.0f;

    // Pressing a holder while the hero is pressed gives it the hero's tokens,
    // only while the hero has control.
    hero.hero->SetControl(Bool::From(false));
    hero.hero->touchTarget->Press();
    empty->touchTarget->Press();
    EXPECT_EQ(hero.piece->TokenCount(), 2) << "no give without control";
    hero.hero->SetControl(Bool::From(true));
    empty->touchTarget->Release();
    hero.hero->touchTarget->Press();
    EXPECT_EQ(LevelController::Instance()->selectedHeroPiece, hero.piece) << "a pressed hero with tokens is selected";
    empty->touchTarget->Press();
    EXPECT_EQ(hero.piece->TokenCount(), 0);
    EXPECT_GT(empty->piece->TopTokenCount() + empty->piece->TokenCount(), 0) << "the holder took them";

    // A hero without tokens gives nothing, silently.
    herotest::HubArgumentRecorder::Heard().clear();
    EXPECT_FALSE(hero.hero->CanGiveTo(filtered).IsTrue());
    EXPECT_TRUE(herotest::HubArgumentRecorder::Heard().empty());
}

TEST_F(World_Hero, PointingAtAHolderThatTakesTheTokensShowsItAsTheDropTargetUntilTheRelease)
{
    HeroParts hero = MakeWithPiece(2);
    hero.piece->reach = 10.0f;
    WorldTouchController* empty = pieces->MakeHolder("Empty", Vector2(2.0f, 0.0f), 0, 0);
    WorldTouchController* full = pieces->MakeHolder("Full", Vector2(-2.0f, 0.0f), 1, 0);
    world->Frames(2);
    world->RecordHubEvents({"DropTargetShown", "DropTargetCleared"});
    const std::string shownEmpty = "DropTargetShown:" + mr::StringToUtf8(mr::ObjectToString(empty));
    // A refused give shows no drop target, and its release clears nothing.
    hero.hero->touchTarget->Press();
    full->touchTarget->Press();
    full->touchTarget->Release();
    hero.hero->touchTarget->Release();
    EXPECT_EQ(gameplaytest::HubEvents(), Lines{});
    // An accepted one shows the holder before the give; the finger lifted
    // off the holder clears it, once.
    hero.hero->touchTarget->Press();
    empty->touchTarget->Press();
    EXPECT_EQ(gameplaytest::HubEvents(), Lines{shownEmpty});
    EXPECT_EQ(hero.piece->TokenCount(), 0) << "the give followed";
    // (While the given tokens fly, touch input is off: the release waits.)
    world->Frames(60);
    empty->touchTarget->Release();
    EXPECT_EQ(gameplaytest::HubEvents(), (Lines{shownEmpty, "DropTargetCleared"}));
    empty->touchTarget->Press();
    world->Frames(2);
    empty->touchTarget->Release();
    EXPECT_EQ(gameplaytest::HubEvents(), (Lines{shownEmpty, "DropTargetCleared"})) << "cleared once";
    // A holder pointing at another holder does the same.
    gameplaytest::HubEvents().clear();
    WorldTouchController* other = pieces->MakeHolder("Other", Vector2(4.0f, 0.0f), 0, 0);
    empty->piece->reach = 10.0f;
    world->Frames(2);
    empty->touchTarget->Press();
    world->Frames(2);
    other->touchTarget->Press();
    world->Frames(60);
    other->touchTarget->Release();
    EXPECT_EQ(gameplaytest::HubEvents(), (Lines{"DropTargetShown:" + mr::StringToUtf8(mr::ObjectToString(other)), "DropTargetCleared"}));
}

TEST_F(World_Hero, ATouchOnTheHeroSelectsItThroughItsTouchTargetAndDoesNotWalkIt)
{
    ZeroGravity zeroGravity;
    HeroParts hero = MakeWithPiece(2);
    world->RecordHubEvents({"TargetSelected", "TargetDeselected", "MarkTransform"});
    const Vector2 pixel = world->PixelOf(Vector2(0.0f, 0.0f));
    world->Tap(1, pixel, 2);
    world->Frames(4);
    EXPECT_TRUE(hero.hero->touchTarget->IsPressed().IsTrue());
    // The press at touch-down selects; the tap at release finds it pressed
    // and marks the tokens it carries.
    EXPECT_EQ(HubEvents(), (Lines{"TargetSelected:Hero (QuarnEngine.GameObject)", "MarkTransform:HeroPiece (QuarnEngine.Transform)"}));
    EXPECT_EQ(LevelController::Instance()->selectedHeroPiece, hero.piece);
    EXPECT_EQ(hero.motor->state, kMotorIdle) << "the router leaves touches on the hero to it";
    EXPECT_EQ(hero.body->get_position().x, 0.0f);
    hero.hero->ReleaseTouch();
    EXPECT_EQ(HubEvents().back(), "TargetDeselected:Hero (QuarnEngine.GameObject)");
    EXPECT_EQ(LevelController::Instance()->selectedHeroPiece, nullptr);
}

TEST_F(World_Hero, TheTurnsEndFlipsTheHeroItsMirrorAndItsCarrierAndLetsTheMotorGoOn)
{
    HeroParts hero = MakeWithPiece(0);
    hero.hero->OnTurnComplete();
    EXPECT_FALSE(hero.hero->IsFacingRight().IsTrue());
    EXPECT_EQ(hero.mirror->get_localScale().x, -1.0f);
    EXPECT_EQ(hero.carrier->get_transform()->get_localScale().x, -1.0f);
    EXPECT_EQ(PartLogOf("rig"), (Lines{"rig idle"}));
    EXPECT_EQ(hero.motor->state, kMotorIdle) << "no walk was asked";
    hero.hero->FlipFacing();
    EXPECT_TRUE(hero.hero->IsFacingRight().IsTrue());
    EXPECT_EQ(hero.mirror->get_localScale().x, 1.0f);
}

TEST_F(World_Hero, StartRestoresTheSavedTokensSortsThemAndStepsForwardAfterAGate)
{
    ZeroGravity zeroGravity;
    LevelStateManager::Instance()->heroCarry = IdList::New(1, 3);
    HeroOptions options;
    options.pieceSlots = 4;
    HeroParts hero = doubles->MakeHero(options);
    hero.hero->enteredAtGate = Bool::From(true);
    world->Frames(1);
    ASSERT_EQ(hero.piece->TokenCount(), 3);
    EXPECT_EQ(hero.hero->GetPieceSpecial(), 1);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<SpriteStateSwitcher*>(hero.piece->GetTokens()->get_Item(i))->GetSortingOrder(), 55);
    world->Frames(13);
    EXPECT_FALSE(hero.motor->IsWalking().IsTrue()) << "0.28 s after the start";
    world->Frames(3);
    EXPECT_TRUE(hero.motor->IsWalking().IsTrue()) << "0.3 s: the step forward";
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    world->Frames(60);
    EXPECT_FALSE(hero.motor->IsWalking().IsTrue());
    EXPECT_NEAR(hero.body->get_position().x, 2.0f, 0.05f);
    EXPECT_TRUE(hero.hero->HasControl().IsTrue()) << "given back";
}

TEST_F(World_Hero, TintsReachBothFormsAndTheTokensAndAPressedHeroKeepsItsHighlight)
{
    HeroParts hero = MakeWithPiece(2);
    hero.hero->SetTint(1.0f, 0.5f, 0.25f, 0.75f);
    EXPECT_EQ(PartLog(), (Lines{"sprite tint 1 0.5 0.25 0.75", "rig tint 1 0.5 0.25 0.75"}));
    auto tokenAlpha = [&](int32_t i) {
        return static_cast<SpriteStateSwitcher*>(hero.piece->GetTokens()->get_Item(i))->spriteRenderer->get_color().a;
    };
    EXPECT_EQ(tokenAlpha(0), 0.75f);
    EXPECT_EQ(tokenAlpha(1), 0.75f);
    PartLog().clear();
    hero.hero->Hide();
    EXPECT_EQ(PartLog(), (Lines{"sprite tint 1 1 1 0", "rig tint 1 1 1 0"}));
    EXPECT_EQ(tokenAlpha(1), 0.0f);

    hero.hero->SetHintHighlight(Bool::From(true));
    EXPECT_TRUE(hero.piece->GetHint().IsTrue());
    hero.hero->touchTarget->Press();
    hero.hero->SetHintHighlight(Bool::From(false));
    EXPECT_TRUE(hero.piece->GetHint().IsTrue()) << "pressed with tokens: the highlight stays";
    hero.hero->touchTarget->Release();
    hero.hero->SetHintHighlight(Bool::From(false));
    EXPECT_FALSE(hero.piece->GetHint().IsTrue());
}

TEST_F(World_Hero, APickupTouchedIsCollectedUnlessTheLevelIsBeingLeft)
{
    ZeroGravity zeroGravity;
    world->RecordHubEvents({"PickupCollected"});
    QuarnEngine::GameObject* pickup = world->MakeBox("Pickup", Vector2(1.0f, 0.0f), Vector2(0.3f, 0.3f), nullptr, "PickupTag");
    pickup->GetComponent<QuarnEngine::BoxCollider2D>()->set_isTrigger(Bool::From(true));
    QuarnEngine::GameObject* other = world->MakeBox("Other", Vector2(0.6f, 0.0f), Vector2(0.1f, 0.1f));
    other->GetComponent<QuarnEngine::BoxCollider2D>()->set_isTrigger(Bool::From(true));
    HeroParts hero = Make();
    hero.motor->WalkDirection(kDirectionRight);
    world->Frames(30);
    EXPECT_FALSE(pickup->get_activeSelf().IsTrue()) << "collected";
    EXPECT_TRUE(other->get_activeSelf().IsTrue()) << "not a pickup";
    EXPECT_FALSE(hero.motor->IsWalking().IsTrue()) << "the hero stops";
    EXPECT_EQ(HubEvents(), (Lines{"PickupCollected"}));

    QuarnEngine::GameObject* late = world->MakeBox("Late", Vector2(5.0f, 0.0f), Vector2(0.3f, 0.3f), nullptr, "PickupTag");
    LevelStateManager::Instance()->leaving = Bool::From(true);
    hero.hero->OnTriggerEnter2D(late->GetComponent<QuarnEngine::BoxCollider2D>());
    EXPECT_TRUE(late->get_activeSelf().IsTrue()) << "ignored while leaving";
    EXPECT_EQ(HubEvents().size(), 1u);
    LevelStateManager::Instance()->leaving = Bool::From(false);
}

TEST_F(World_Hero, TheWorldsTableReachesTheHeroForTheBuilderTheLevelStateAndTheForms)
{
    ZeroGravity zeroGravity;
    HeroParts hero = MakeWithPiece(2, 1);
    const GameWorldServices* table = GetGameWorldServices();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->findHero(hero.hero->get_gameObject()), hero.hero);
    EXPECT_EQ(table->findHero(hero.carrier->get_gameObject()), nullptr);
    EXPECT_EQ(table->heroItemHolder(hero.hero), hero.piece);
    EXPECT_EQ(table->heroCarriedCount(hero.hero), 2);
    EXPECT_EQ(table->heroCarryStateCode(hero.hero), 1);
    EXPECT_EQ(table->heroMotorSpeed(hero.hero), 2.0f);

    QuarnEngine::Transform* spot = world->MakeObject("Spot", Vector2(-3.0f, 0.5f))->get_transform();
    spot->set_localScale(Vector3(-1.0f, 1.0f, 1.0f));
    table->heroPlaceAt(hero.hero, spot, true);
    EXPECT_EQ(hero.hero->get_transform()->get_position().x, -3.0f);
    EXPECT_FALSE(hero.hero->IsFacingRight().IsTrue());
    EXPECT_TRUE(hero.hero->enteredAtGate.IsTrue());
    world->Frames(1);

    table->heroScriptedMove(hero.hero, false, true, -4.0f, 0.5f);
    EXPECT_TRUE(hero.motor->scripted.IsTrue());
    EXPECT_FALSE(hero.motor->restoreControl.IsTrue());
    EXPECT_EQ(hero.motor->faceAfter, kDirectionLeft);
    EXPECT_TRUE(table->heroMotorMoving(hero.hero));
    table->heroStopMotor(hero.hero);
    EXPECT_FALSE(table->heroMotorMoving(hero.hero));

    // The level controller's switch reaches the real hero.
    LevelController::Instance()->SetHeroControl(Bool::From(true), Bool::From(false));
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    EXPECT_FALSE(hero.motor->pointerInput.IsTrue());
    table->heroSetControl(hero.hero, true);
    EXPECT_TRUE(hero.motor->pointerInput.IsTrue());

    table->heroClearCarried(hero.hero);
    EXPECT_EQ(table->heroCarriedCount(hero.hero), 0);
    table->heroTurnComplete(hero.hero);
    EXPECT_TRUE(hero.hero->IsFacingRight().IsTrue()) << "flipped back";
    table->heroSetHintHighlight(hero.hero, true);
    EXPECT_TRUE(hero.piece->GetHint().IsTrue());
}
}  // namespace
