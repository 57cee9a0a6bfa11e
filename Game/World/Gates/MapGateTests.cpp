// The map gate on real frames of the gameplay harness, with a real hero
// and motor, code-built gates and a recorded hub: Enter's steps in their
// order (a witness on GateEntered sees what is written before it), the
// closed gate, the music groups, the fades, a second Enter and one during a
// scene change, the walk off; the open flag's messages; the arrival's
// look-up order; the world's table entries the level builder calls and the
// arrival relays' receiver. The level controller leaves the hub while a
// test runs, so GateEntered starts no scene change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/World/Gates/ButtonGates.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/Testing/GateDoubles.h"
#include "Game/World/Gates/Testing/GateDoublesDefinitions.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAssets.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gatetest::GateDoubles;
using gatetest::GateLogTexts;
using herotest::HeroDoubles;
using herotest::HeroOptions;
using herotest::HeroParts;
using piecetest::PieceDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
typedef std::vector<std::string> Lines;

// What a GateEntered handler sees, one line per event.
Lines& Witnessed()
{
    // A function-local static outlives each test, so lines from an earlier test would remain;
    // SetUp empties the list before the test's own events arrive.
    static Lines lines;
    return lines;
}

// A managed listener the tests put on the event hub in the level controller's place. Types names
// the event it wants and Handle records the game state at the moment the event is delivered.
// Handle is defined further down because it reads the two file-level pointers declared there.
struct GateEnteredWitness : ManagedObject
{
    static System::Collections::Generic::List<ManagedString*>* Types(ManagedObject*)
    {
        auto* types = mr::New<System::Collections::Generic::List<ManagedString*>>();
        types->Add(WorldEventType("GateEntered"));
        return types;
    }
    static void Handle(ManagedObject*, GameEvent*);
};
// Aggregate initialisation fills the table by position: the handler first, then the function that
// lists the event types. The order must match EventListenerVTable.
const EventListenerVTable kWitnessAsListener = {&GateEnteredWitness::Handle, &GateEnteredWitness::Types};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(GateEnteredWitness);
QUARN_DEFINE_MANAGED_TYPE(GateEnteredWitness)
{
    builder.Name("GameWorldTests", "GateEnteredWitness").Attributes(kTypeAttrPublic);
    // Binds the table to the type as its EventListener implementation, which lets the hub treat
    // the witness as a listener after the cast in SetUp.
    builder.Implements<EventListener>(&kWitnessAsListener);
}

namespace
{
// The comma expression discards the call's result and yields true, so initialising this constant
// is what registers the witness type. That happens during static initialisation, ahead of the
// first SetUp and the player it starts.
const bool s_WitnessAdded =
    (gameplaytest::AddGameplayTestClasses([](mr::AssemblyBuilder& assembly) { assembly.Add<GateEnteredWitness>(); }), true);

// Levels 9101 and 9102 share music group 91; 9201 is in group 92.
constexpr int32_t kHereLevel = 9101;
constexpr int32_t kSameGroupLevel = 9102;
constexpr int32_t kOtherGroupLevel = 9201;
// Deliberately absent from the table SetUp loads, so a music group look-up for it finds no entry.
constexpr int32_t kUnknownLevel = 9999;
const char* const kReplay = "Replay";
const char* const kLevelEffect = "GateChime";

// The music player's pending replay: only a pause of the music
// (GameAudio::PauseMusic) cancels it.
bool MusicGoesOn(MusicClipPlayer* music)
{
    // The replay is identified by its method name, so this must be the same text MakeMusic
    // schedules.
    return music->IsInvoking(mr::StringFromUtf8(kReplay)).IsTrue();
}

// Two decimals give the witness's lines a stable text: 0.8f, which is not exactly representable,
// still reads "0.80".
std::string Fixed(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    return text;
}

// Builds a fresh world for each test and puts the shared singletons (level state, game flow, event
// hub) into known values. Those singletons outlive the world, so TearDown has to undo what would
// leak into the next test.
class World_MapGate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)s_WitnessAdded;
        // An empty string means the player started. Otherwise the fatal assertion leaves SetUp and
        // the test body does not run.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        // The hero doubles take a pointer to the piece doubles, so the pieces are created first
        // and released after them.
        pieces = std::make_unique<PieceDoubles>(*world);
        heroes = std::make_unique<HeroDoubles>(*world, pieces.get());
        gates = std::make_unique<GateDoubles>(*world);
        gravity = std::make_unique<herotest::ZeroGravity>();
        GateDoubles::LoadLevelTable({{kHereLevel, 91}, {kSameGroupLevel, 91}, {kOtherGroupLevel, 92}});
        // GateEntered reaches the test's witness, not the level change.
        controller = LevelController::Instance();
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(controller));
        witness = mr::New<GateEnteredWitness>();
        // The strong handle keeps the managed witness alive until TearDown frees it, whether or
        // not the hub still holds it.
        witnessHandle = mr::GCHandleNewStrong(witness);
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(witness));
        Witnessed().clear();
        state = LevelStateManager::Instance();
        state->SetCurrentLevel(kHereLevel);
        // Written after SetCurrentLevel so that it has the last word. 7 is none of the levels used
        // here: a test that still reads 7 knows Enter has not recorded the level left, which would
        // be 9101.
        state->previousLevel = 7;
        state->targetLevel = 0;
        state->targetGate = 0;
        // The requirement test relies on level 5 having no record at first, so records stored by
        // other tests must go.
        state->levelRecords->Clear();
        GameFlow* flow = GameFlow::Settings();
        // Enter ignores the gate while this flag is off.
        flow->ready = Bool::From(true);
        // Enter writes the gate's fades into the shared settings, where they stay until reset; the
        // defaults are 0.6 out and 1.2 in.
        flow->ResetTransitionDurations();
        // Comes last, so that messages logged while setting up do not count against the test.
        gameplaytest::LoggedErrors().clear();
    }
    void TearDown() override
    {
        // The witness leaves the hub before its handle is freed, so the hub does not keep a
        // listener that may be collected.
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(witness));
        mr::GCHandleFree(witnessHandle);
        // Puts back the listener SetUp took out; without this the controller would stay deaf to
        // GateEntered and its other events in later tests.
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(controller));
        // Restored here as well because a test switches it off, and a failed assertion could leave
        // it that way.
        GameFlow::Settings()->ready = Bool::From(true);
        GameFlow::Settings()->ResetTransitionDurations();
        // Released in the reverse order of creation: the doubles were built on the world, so the
        // world goes last.
        gravity.reset();
        gates.reset();
        heroes.reset();
        pieces.reset();
        world.reset();
    }

    // A hero at the origin carrying two tokens (the saved record it starts from).
    HeroParts MakeHero()
    {
        // The hero picks up its two tokens from this list when it starts.
        state->heroCarry = IdList::New(0, 2);
        HeroOptions options;
        options.pieceSlots = 4;
        HeroParts parts = heroes->MakeHero(options);
        world->Frames(1);
        // Zeroed only after the frame in which the hero starts. From here on a stored count of 2
        // can only come from a new store of the level state, and 0 means none took place or the
        // tokens were cleared first.
        state->heroCarry->itemCount = 0;
        return parts;
    }

    // A gate to the target at (6, 0) with a spawn point child.
    MapGate* MakeGate(const char* name, int32_t targetLevel, float spawnScaleX = 1.0f)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, Vector2(6.0f, 0.0f));
        MapGate* gate = object->AddComponent<MapGate>();
        // The spawn point is a child of the gate object, so destroying the gate removes it too.
        QuarnEngine::Transform* spawn = world->MakeObject("Spawn", Vector2(6.0f, 0.0f), object)->get_transform();
        // The sign of the x scale decides the walk-off: -1 is a mirrored spawn point and sends the
        // hero toward +x, 1 sends it toward -x.
        spawn->set_localScale(Vector3(spawnScaleX, 1.0f, 1.0f));
        gate->spawnPoint = spawn;
        gate->targetLevelId = targetLevel;
        // Differs from the 0 SetUp writes to the target gate, so a written target can be told from
        // an untouched one.
        gate->targetGateId = 3;
        return gate;
    }

    // The music player with a replay pending.
    MusicClipPlayer* MakeMusic()
    {
        QuarnEngine::GameObject* object = world->MakeObject("Audio", Vector2(50.0f, 50.0f));
        MusicClipPlayer* music = object->AddComponent<MusicClipPlayer>();
        // The audio component needs its player assigned, since pausing the music acts on this
        // reference.
        object->AddComponent<GameAudio>()->music = music;
        // With a delay of 100 seconds the replay does not fire by itself within the few frames
        // before the checks, so a missing replay means it was cancelled.
        music->Invoke(mr::StringFromUtf8(kReplay), 100.0f);
        return music;
    }

    // A sound player holding one loaded effect tied to the current level.
    SfxRecord* MakeLevelSound()
    {
        QuarnEngine::GameObject* object = world->MakeObject("Sounds", Vector2(50.0f, 50.0f));
        SoundPlayer* sounds = object->AddComponent<SoundPlayer>();
        SfxRecord* record = mr::New<SfxRecord>();
        SfxRecord::Construct(record);
        record->name = mr::StringFromUtf8(kLevelEffect);
        // Not preloaded and tied to level 9101, the level being left: this makes the effect one
        // that Enter has to release.
        record->isPreload = Bool::From(false);
        record->unloadLevelID = kHereLevel;
        // The clip reference is the sign of a loaded effect; the tests read a null clip as
        // released.
        record->clip = mr::New<QuarnEngine::AudioClip>();
        // The player keeps its records twice, by name and in order, and both must know this one.
        sounds->records->Add(record->name, record);
        sounds->order->Add(record);
        // Drops anything logged while the player was put together, so a test can require that
        // Enter itself logs no error.
        gameplaytest::LoggedErrors().clear();
        return record;
    }

    // Matches a whole logged line, not a part of one.
    static bool Logged(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<PieceDoubles> pieces;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<GateDoubles> gates;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    LevelController* controller = nullptr;
    GateEnteredWitness* witness = nullptr;
    uint32_t witnessHandle = 0;
    LevelStateManager* state = nullptr;
};

// The witness's line: the target, the previous level, the fades, whether
// the music goes on, whether the level's effect is still loaded and the
// hero's stored token count.
MusicClipPlayer* s_WitnessMusic = nullptr;
// File-level because Handle is static and gets no link to the fixture. A test sets them before
// Enter and clears them afterwards; while they are null the line reads "music off" and "effect
// released".
SfxRecord* s_WitnessSound = nullptr;

// Runs inside Enter, when the event is posted, so it sees the state between Enter's steps. Checks
// made after Enter returns could not tell the order of those steps.
void GateEnteredWitness::Handle(ManagedObject*, GameEvent*)
{
    LevelStateManager* state = LevelStateManager::Instance();
    GameFlow* flow = GameFlow::Settings();
    Witnessed().push_back("target " + std::to_string(state->targetLevel) + "/" + std::to_string(state->targetGate) + " previous " +
                          std::to_string(state->previousLevel) + " fades " + Fixed(flow->fadeOut) + "/" + Fixed(flow->fadeIn) +
                          " music " + (s_WitnessMusic != nullptr && MusicGoesOn(s_WitnessMusic) ? "on" : "off") +
                          " effect " + (s_WitnessSound != nullptr && s_WitnessSound->clip != nullptr ? "loaded" : "released") +
                          " stored tokens " + std::to_string(state->heroCarry->itemCount));
}

// The target level 9201 is in music group 92 and the current one in 91, so the music has to stop
// and all the steps show up in a single witnessed line.
TEST_F(World_MapGate, EnterStoresStopsReleasesTargetsFadesPostsThenRecordsTheLevelLeftAndWalksOff)
{
    HeroParts hero = MakeHero();
    MusicClipPlayer* music = MakeMusic();
    SfxRecord* sound = MakeLevelSound();
    s_WitnessMusic = music;
    s_WitnessSound = sound;
    MapGate* gate = MakeGate("Gate", kOtherGroupLevel);
    gate->heroWalks = Bool::From(true);
    gate->fadeOutSeconds = 0.8f;
    // Negative, so the game flow's own 1.2 stays, while the 0.8 above replaces 0.6: the witness
    // reads "0.80/1.20".
    gate->fadeInSeconds = -1.0f;
    world->Frames(1);

    gate->Enter();
    // Everything up to the fades is done when the handlers run; the level
    // left is recorded after them.
    EXPECT_EQ(Witnessed(), (Lines{"target 9201/3 previous 7 fades 0.80/1.20 music off effect released stored tokens 2"}));
    // The witnessed line still had 7 here, which proves that the level left is recorded after the
    // handlers ran.
    EXPECT_EQ(state->previousLevel, kHereLevel);
    EXPECT_TRUE(Logged(gameplaytest::LoggedInfos(), std::string(kSfxLevelUnloadText) + kLevelEffect));
    EXPECT_EQ(hero.piece->TokenCount(), 2) << "tokens are cleared only when the gate asks";
    // The walk off: 5 units toward -x (the spawn point is not mirrored),
    // after the hero's turn.
    EXPECT_TRUE(hero.motor->IsTurning().IsTrue() || hero.motor->IsWalking().IsTrue());
    // Enough frames for the turn and the whole walk to finish.
    world->Frames(200);
    // The distance counts from the hero, not from the gate: it starts at x = 0 and ends at -5,
    // though the gate stands at x = 6.
    EXPECT_NEAR(hero.body->get_position().x, -5.0f, 0.1f);
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    // The objects behind these pointers die with the world in TearDown, and a later event would
    // follow them.
    s_WitnessMusic = nullptr;
    s_WitnessSound = nullptr;
}

// The gate has its options switched on and leads to another music group, so any step that ran in
// spite of the closed flag would leave a trace in one of the checks.
TEST_F(World_MapGate, AClosedGateDoesNothingAtAll)
{
    HeroParts hero = MakeHero();
    MusicClipPlayer* music = MakeMusic();
    SfxRecord* sound = MakeLevelSound();
    MapGate* gate = MakeGate("Gate", kOtherGroupLevel);
    gate->isOpen = Bool::From(false);
    gate->clearHeroTokens = Bool::From(true);
    gate->heroWalks = Bool::From(true);
    // Would replace the default fade if Enter got that far.
    gate->fadeOutSeconds = 2.0f;
    world->Frames(1);
    gate->Enter();
    EXPECT_TRUE(Witnessed().empty());
    EXPECT_EQ(hero.piece->TokenCount(), 2);
    EXPECT_EQ(state->heroCarry->itemCount, 0) << "no level state stored";
    EXPECT_TRUE(MusicGoesOn(music));
    EXPECT_NE(sound->clip, nullptr);
    EXPECT_EQ(state->targetLevel, 0);
    EXPECT_EQ(state->previousLevel, 7);
    EXPECT_EQ(GameFlow::Settings()->fadeOut, kGameDefaultFadeOut);
    EXPECT_FALSE(hero.motor->IsWalking().IsTrue());
}

TEST_F(World_MapGate, TheMusicStopsOnlyBetweenMusicGroupsAndALevelWithoutInfoKeepsIt)
{
    const struct
    {
        int32_t current;
        int32_t target;
        bool musicGoesOn;
        // Null when the row expects no error at all.
        const char* error;
    } rows[] = {
        {kHereLevel, kSameGroupLevel, true, nullptr},
        {kHereLevel, kOtherGroupLevel, false, nullptr},
        {kHereLevel, kUnknownLevel, true, "MapGate: no level-info entry for level 9999; the music keeps playing"},
        {kUnknownLevel, kHereLevel, true, "MapGate: no level-info entry for level 9999; the music keeps playing"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.current) + " -> " + std::to_string(row.target));
        // Each row needs a new gate, because the first Enter marks a gate as entered, and new
        // music, because a stopped replay does not come back.
        MusicClipPlayer* music = MakeMusic();
        MapGate* gate = MakeGate("Gate", row.target);
        state->SetCurrentLevelOnly(row.current);
        gameplaytest::LoggedErrors().clear();
        world->Frames(1);
        gate->Enter();
        EXPECT_EQ(MusicGoesOn(music), row.musicGoesOn);
        // Compares the whole list, so a level without an entry must log its message exactly once,
        // and the other rows nothing.
        EXPECT_EQ(gameplaytest::LoggedErrors(), row.error != nullptr ? Lines{row.error} : Lines{});
        EXPECT_EQ(Witnessed().size(), 1u) << "the gate leads on either way";
        Witnessed().clear();
        world->DestroyNow(music->get_gameObject());
        world->DestroyNow(gate->get_gameObject());
    }
}

TEST_F(World_MapGate, OnlyFadesAboveZeroReplaceTheGameFlowsForTheComingChange)
{
    const struct
    {
        float fadeOut, fadeIn;
        // 0.6 and 1.2 are the game flow's defaults. In the third row -0.5 leaves the fade out at
        // 0.6 while 2.0 replaces the fade in: each time is decided on its own.
        float expectedOut, expectedIn;
    } rows[] = {
        {0.0f, 0.0f, 0.6f, 1.2f},
        {0.8f, -1.0f, 0.8f, 1.2f},
        {-0.5f, 2.0f, 0.6f, 2.0f},
        {1.5f, 0.25f, 1.5f, 0.25f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Fixed(row.fadeOut) + "/" + Fixed(row.fadeIn));
        // The fades written by the previous row would otherwise pass for defaults in this one.
        GameFlow::Settings()->ResetTransitionDurations();
        MapGate* gate = MakeGate("Gate", kSameGroupLevel);
        gate->fadeOutSeconds = row.fadeOut;
        gate->fadeInSeconds = row.fadeIn;
        gate->Enter();
        EXPECT_EQ(GameFlow::Settings()->fadeOut, row.expectedOut);
        EXPECT_EQ(GameFlow::Settings()->fadeIn, row.expectedIn);
        world->DestroyNow(gate->get_gameObject());
    }
}

TEST_F(World_MapGate, ASecondEnterAndOneDuringASceneChangeAreIgnored)
{
    MapGate* gate = MakeGate("Gate", kSameGroupLevel);
    gate->Enter();
    // Ignored although the gate is open and no scene change runs: the first call marked the gate
    // as entered.
    gate->Enter();
    EXPECT_EQ(Witnessed().size(), 1u);

    // Another gate while the scene changes.
    MapGate* other = MakeGate("Other", kOtherGroupLevel);
    // The first gate wrote 9102 and 9101 here. Both values are set back so that a write by the
    // second gate would show.
    state->targetLevel = 0;
    state->previousLevel = 7;
    GameFlow::Settings()->ready = Bool::From(false);
    other->Enter();
    EXPECT_EQ(Witnessed().size(), 1u);
    EXPECT_EQ(state->targetLevel, 0);
    EXPECT_EQ(state->previousLevel, 7);
    GameFlow::Settings()->ready = Bool::From(true);
    // Succeeds because the refused call did not mark this gate as entered.
    other->Enter();
    EXPECT_EQ(Witnessed().size(), 2u);
}

TEST_F(World_MapGate, TheHeroWalksOffAwayFromItsSpawnPointsFacingAndItsTokensAreClearedOnRequest)
{
    // A mirrored spawn point (-1) must bring the hero to x = 5, a plain one (1) to x = -5.
    for (float scaleX : {-1.0f, 1.0f})
    {
        SCOPED_TRACE(scaleX);
        HeroParts hero = MakeHero();
        MapGate* gate = MakeGate("Gate", kSameGroupLevel, scaleX);
        gate->heroWalks = Bool::From(true);
        gate->clearHeroTokens = Bool::From(true);
        gate->Enter();
        EXPECT_EQ(hero.piece->TokenCount(), 0);
        // Looks only at the end of the line. The stored count of 0 alone would not prove a store,
        // but the hero's level state is witnessed after that step.
        EXPECT_EQ(Witnessed().back().substr(Witnessed().back().find("stored")), "stored tokens 0") << "cleared before the store";
        world->Frames(200);
        EXPECT_NEAR(hero.body->get_position().x, scaleX < 0.0f ? 5.0f : -5.0f, 0.1f);
        world->DestroyNow(gate->get_gameObject());
        // The next pass makes a new hero at the origin, so this one, already walked off, has to go
        // first.
        world->DestroyNow(hero.hero->get_gameObject());
        state->previousLevel = 7;
    }
}

TEST_F(World_MapGate, TheOpenFlagsMessagesFollowTheirSources)
{
    MapGate* gate = MakeGate("Gate", kSameGroupLevel);
    // GateStateChanged requires a receiver; the recorder is one and logs each message as the
    // gate's name and open state.
    gate->get_gameObject()->AddComponent<gatetest::StateChangeRecorder>();
    ActorFlag* flag = gate->get_gameObject()->AddComponent<ActorFlag>();
    world->Frames(1);
    gatetest::GateLog().clear();

    // SetOpen always tells, also without a change.
    gate->SetOpen(Bool::From(true));
    gate->SetOpen(Bool::From(false));
    // The actor flag's state becomes the open flag; another sender leaves it.
    flag->isSet = Bool::From(true);
    gate->OnActorFlagChanged(flag);
    // The gate is not an actor flag, so the open flag stays set, yet the message is sent again.
    gate->OnActorFlagChanged(gate);
    // A requirement list tells only on a change: unsatisfied twice (its
    // level has no record), then satisfied twice.
    RequirementList* list = gate->get_gameObject()->AddComponent<RequirementList>();
    EXPECT_TRUE(gate->isOpen.IsTrue()) << "an empty list is satisfied: no change on its enable";
    RequirementEntry* entry = mr::New<RequirementEntry>();
    // The list now demands item 1 of level 5. It fails until a record of level 5 holding that item
    // is stored below.
    entry->levelId = 5;
    entry->itemIds = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 1));
    entry->itemIds->Data()[0] = 1;
    list->entries = mr::New<System::Collections::Generic::List<RequirementEntry*>>();
    list->entries->Add(entry);
    // The first call closes the gate and tells; the second finds the flag already closed and stays
    // silent.
    gate->OnRequirementsChanged(list);
    gate->OnRequirementsChanged(list);
    gameplaytest::StoreTestLevelRecord(5, {{1, 1}});
    gate->OnRequirementsChanged(list);
    gate->OnRequirementsChanged(list);
    gate->OnRequirementsChanged(nullptr);
    // In order: the two SetOpen calls (open, closed), the actor flag and the foreign sender (open
    // twice), the first unsatisfied verdict (closed) and the first satisfied one (open). The
    // repeated verdicts and the null list add nothing.
    EXPECT_EQ(GateLogTexts(), (Lines{"state Gate open", "state Gate closed", "state Gate open", "state Gate open",
                                     "state Gate closed", "state Gate open"}));
}

// In the first row the door is added before the passage and still must not play: the look-up order
// counts, not the order of the components.
TEST_F(World_MapGate, TheArrivalGoesToTheFirstVariantOfPassageDoorPortalTrigger)
{
    const struct
    {
        std::vector<std::string> variants;
        Lines expected;
    } rows[] = {
        {{"door", "passage"}, {"walk out Gate"}},
        {{"trigger", "portal"}, {"walk out Gate"}},
        {{"trigger"}, {"walk out Gate"}},
        {{}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.variants.size());
        MapGate* gate = MakeGate("Gate", kSameGroupLevel);
        QuarnEngine::GameObject* object = gate->get_gameObject();
        // The variants walk the hero out through this panel, which is what writes the "walk out"
        // line to the log.
        gates->AddWalkPanel(object);
        for (const std::string& variant : row.variants)
        {
            if (variant == "door")
                object->AddComponent<MapGateDoor>();
            else if (variant == "passage")
                object->AddComponent<MapGatePassage>();
            else if (variant == "portal")
                object->AddComponent<MapGatePortal>();
            else
                object->AddComponent<MapGateTrigger>();
        }
        world->Frames(1);
        gatetest::GateLog().clear();
        herotest::PartLog().clear();
        MapGate::PlayArrival(gate);
        world->Frames(3);
        // The last row has no variant on the object, so the arrival passes without a line.
        EXPECT_EQ(GateLogTexts(), row.expected);
        // A door would have opened with its sound.
        EXPECT_TRUE(herotest::PartLogOf("sfx").empty());
        world->DestroyNow(object);
    }
}

TEST_F(World_MapGate, TheLevelBuildersEntriesConfigureRegisterDescribeAndArrive)
{
    const GameWorldServices* table = GetGameWorldServices();
    MapGate* gate = MakeGate("Gate", 0);
    QuarnEngine::GameObject* bare = world->MakeObject("Bare", Vector2(0.0f, 0.0f));
    // Filled by position: gate id, target level, target gate, triggered, show enter, fade in, fade
    // out, arrival scale, option A, option B. The fade in comes before the fade out here, the
    // reverse of their order in MapGate.
    GameGateValues values{4, kOtherGroupLevel, 2, false, true, 0.5f, 1.25f, -1.0f, true, true};
    EXPECT_EQ(table->setGateValues(bare, &values), nullptr) << "an object without a gate";
    ASSERT_EQ(table->setGateValues(gate->get_gameObject(), &values), gate);
    EXPECT_EQ(gate->gateId, 4);
    EXPECT_EQ(gate->targetLevelId, kOtherGroupLevel);
    EXPECT_EQ(gate->targetGateId, 2);
    EXPECT_FALSE(gate->isOpen.IsTrue()) << "triggered: the open flag";
    EXPECT_TRUE(gate->showLockedSign.IsTrue()) << "show enter: the locked sign";
    EXPECT_EQ(gate->fadeInSeconds, 0.5f);
    EXPECT_EQ(gate->fadeOutSeconds, 1.25f);
    EXPECT_EQ(gate->spawnPoint->get_localScale().x, -1.0f);
    EXPECT_TRUE(gate->heroWalks.IsTrue()) << "option A";
    EXPECT_TRUE(gate->clearHeroTokens.IsTrue()) << "option B";

    // Empties the controller's gate list, so the indices below start at 0.
    controller->BeginLevel();
    table->registerGate(gate);
    MapGate* second = MakeGate("Second", 0);
    table->registerGate(second);
    ASSERT_EQ(table->gateCount(), 2);
    EXPECT_EQ(controller->GetGates()->get_Item(0), gate);
    GameGateFacts facts{};
    ASSERT_TRUE(table->describeGate(table->gateAt(0), &facts));
    EXPECT_EQ(facts.gateId, 4);
    EXPECT_TRUE(facts.optionA);
    EXPECT_EQ(facts.arrival, gate->spawnPoint);
    EXPECT_FALSE(table->describeGate(bare->get_transform(), &facts));

    gates->AddWalkPanel(second->get_gameObject());
    second->get_gameObject()->AddComponent<MapGateTrigger>();
    world->Frames(1);
    gatetest::GateLog().clear();
    table->gateArrive(second);
    EXPECT_EQ(GateLogTexts(), (Lines{"walk out Second"}));
    // The destroyed gate keeps its slot: index 1 reads as null and the count stays 2, so the
    // indices of other gates do not shift. Only BeginLevel empties the list.
    world->DestroyNow(second->get_gameObject());
    EXPECT_EQ(table->gateAt(1), nullptr) << "a destroyed gate reads as none";
    EXPECT_EQ(table->gateCount(), 2);
    controller->BeginLevel();
    EXPECT_EQ(table->gateCount(), 0);
}

// What the level exporter reads of a gate: its kind, the values the builder
// set (read back unchanged), its arrival point's place and its requirement
// entries sharing their id arrays.
TEST_F(World_MapGate, TheExporterReadsAGateAsAGateWithItsValuesAndRequirements)
{
    const GameWorldServices* table = GetGameWorldServices();
    // Fatal, because calling a null table entry further down would crash the test.
    ASSERT_NE(table->readGateValues, nullptr);
    MapGate* gate = MakeGate("Gate", 0);
    QuarnEngine::GameObject* bare = world->MakeObject("Bare", Vector2(0.0f, 0.0f));
    EXPECT_EQ(table->levelElementKind(gate->get_gameObject()), kGameElementGate);
    // An object without a gate component is reported as an item, not as an error.
    EXPECT_EQ(table->levelElementKind(bare), kGameElementItem);
    // Options A and B differ here, so mixing them up while reading back would show.
    GameGateValues values{4, kOtherGroupLevel, 2, false, true, 0.5f, 1.25f, -1.0f, true, false};
    ASSERT_EQ(table->setGateValues(gate->get_gameObject(), &values), gate);
    // Relative to the gate: the read must return -1.5, not the world position 6 - 1.5 = 4.5.
    gate->spawnPoint->set_localPosition(QuarnEngine::Vector3(-1.5f, 0.25f, 0.0f));
    auto* ids = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 2));
    ids->Set(0, 7);
    ids->Set(1, 9);
    auto* entries = static_cast<ManagedArrayOf<RequirementData*>*>(mr::ArrayNew(mr::ClassOf<RequirementData>(), 1));
    RequirementData* entry = mr::New<RequirementData>();
    entry->levelID = kHereLevel;
    entry->ids = ids;
    entries->Set(0, entry);
    gate->get_gameObject()->AddComponent<RequirementList>();
    table->setGateRequirements(gate, entries);

    // The outputs start at zero or null, so the values checked below must come from the read
    // itself.
    GameGateValues read{};
    float spawnX = 0.0f, spawnY = 0.0f;
    ManagedObject* requirements = nullptr;
    ASSERT_TRUE(table->readGateValues(gate->get_gameObject(), &read, &spawnX, &spawnY, &requirements));
    EXPECT_EQ(read.gateId, 4);
    EXPECT_EQ(read.targetLevel, kOtherGroupLevel);
    EXPECT_EQ(read.targetGate, 2);
    EXPECT_FALSE(read.triggered);
    EXPECT_TRUE(read.showEnter);
    EXPECT_EQ(read.fadeInTime, 0.5f);
    EXPECT_EQ(read.fadeOutTime, 1.25f);
    EXPECT_EQ(read.arrivalScaleX, -1.0f);
    EXPECT_TRUE(read.optionA);
    EXPECT_FALSE(read.optionB);
    EXPECT_EQ(spawnX, -1.5f);
    EXPECT_EQ(spawnY, 0.25f);
    auto* records = static_cast<ManagedArrayOf<RequirementData*>*>(requirements);
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(mr::ArrayLength(records), 1);
    EXPECT_EQ(records->Data()[0]->levelID, kHereLevel);
    // Compares the references, not the contents: the exported entry uses the same array, so a
    // change to it would be seen on both sides.
    EXPECT_EQ(records->Data()[0]->ids, ids) << "the entry's id array, shared";

    EXPECT_FALSE(table->readGateValues(bare, &read, &spawnX, &spawnY, &requirements)) << "no gate";
}

TEST_F(World_MapGate, AnArrivalRelayOpensItsGateSilently)
{
    // The receivers are shared by the whole program, so the ones in place are kept and put back at
    // the end.
    const ArrivalRelayReceivers* before = GetArrivalRelayReceivers();
    SetArrivalRelayReceivers(&GameWorldRelayReceivers());
    // The relay lists gates 2 and 8: target 8 is among them and opens the gate, target 5 is not
    // and closes it.
    for (int32_t target : {8, 5})
    {
        SCOPED_TRACE(target);
        state->targetGate = target;
        MapGate* gate = MakeGate("Gate", kSameGroupLevel);
        // Starts with the opposite of the expected result, closed for 8 and open for 5, so the
        // relay must change the flag in both passes.
        gate->isOpen = Bool::From(target != 8);
        // Would log a GateStateChanged message, which is how the test can tell that the relay's
        // change stays silent.
        gate->get_gameObject()->AddComponent<gatetest::StateChangeRecorder>();
        InvokeRelay* relay = gate->get_gameObject()->AddComponent<InvokeRelay>();
        relay->gateIds = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 2));
        relay->gateIds->Data()[0] = 2;
        relay->gateIds->Data()[1] = 8;
        gatetest::GateLog().clear();
        world->Frames(10);
        EXPECT_EQ(gate->isOpen.IsTrue(), target == 8) << "the relay's check 0.1 s after its start";
        EXPECT_TRUE(GateLogTexts().empty()) << "no message";
        world->DestroyNow(gate->get_gameObject());
    }
    SetArrivalRelayReceivers(before);
}
}  // namespace
