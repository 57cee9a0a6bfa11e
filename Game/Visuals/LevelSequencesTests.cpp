// The activation sequence, the hero guide and the information panel on real
// frames of the gameplay harness, the world's pieces, the hero and the
// interface behind recording doubles that note the frame of each call: the
// switch event's data (100, none, text, a hidden switch, 101), sequence A's
// and B's steps and waits, the guide with and without a camera trigger,
// the fader's fire after ArmFire and event D in either order, its panel
// texts, and OpenGates over real gates of the level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Localization.h"
#include "Game/Visuals/LevelSequences.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Game/Visuals/SpriteFaders.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/World/Pieces/HeroMimic.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/SequenceWorldEntries.h"
#include "Game/World/WorldServices.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/Visuals/Testing/AnimatorStandIn.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
// The comma expression runs both registrations while statics are initialised, before any test
// body, and leaves true as its value. SetUp asserts the constant before it starts the player, so
// the class lists are filled by then.
const bool s_SequenceClassesAdded = (RegisterGameBehaviours(), RegisterGameVisuals(), true);

// Shared state of the doubles below. The service tables hold plain function pointers, which can't
// capture a fixture, so every double reaches its data through this one record.
struct SeqRecorder
{
    // Borrowed from the fixture, which owns the world. While it is null, SeqNote stamps each call
    // with 0.00.
    GameplayWorld* world = nullptr;
    // Frame that counts as time zero. A fresh recorder has 0 here, so without a Mark the notes
    // carry the time since the world's frame 0.
    int startFrame = 0;
    std::vector<std::string> calls;
    ManagedObject* hero = nullptr;
    // Answer of the camera trigger lookup. Null stands for a hero on no trigger, which is how the
    // tests choose between the two forms of sequence B and of the guide.
    ManagedObject* trigger = nullptr;
    std::vector<ManagedObject*> gates;
};
SeqRecorder& SeqRec()
{
    static SeqRecorder recorder;
    return recorder;
}

// Names the game object that owns a component, so a transform, a renderer or a script on "Door"
// all read as "Door". Null, or an object that is no component, gives "null" instead of failing.
std::string SeqName(ManagedObject* object)
{
    auto* component = mr::As<QuarnEngine::Component>(object);
    return component != nullptr ? mr::StringToUtf8(component->get_gameObject()->get_name()) : std::string("null");
}

// "<seconds since the mark> <call>", the seconds to a hundredth.
void SeqNote(const std::string& call)
{
    char time[32];
    // Time is counted in frames and not read from a clock, so the notes repeat exactly. With the
    // 0.02 s step that the expected values show, 51 frames after the mark read 1.02.
    const int frames = SeqRec().world != nullptr ? SeqRec().world->FrameNumber() - SeqRec().startFrame : 0;
    // The space after the number belongs to the format: the guide test splits each note at its
    // first space, and the fader test cuts off five characters, "d.dd ".
    std::snprintf(time, sizeof(time), "%.2f ", frames * GameplayWorld::kFrameStep);
    SeqRec().calls.push_back(time + call);
}

ManagedObject* SeqGetHero() { return SeqRec().hero; }
void SeqStopMotor(ManagedObject* hero) { SeqNote("stop " + SeqName(hero)); }
void SeqControl(ManagedObject* hero, bool on) { SeqNote(std::string("control ") + (on ? "on" : "off")); }
// The casts drop any fraction, so the tests place their objects on whole coordinates. A door at
// (12, 3) reads "12,3".
void SeqMoveTo(ManagedObject*, float x, float y) { SeqNote("move to " + std::to_string(int(x)) + "," + std::to_string(int(y))); }
void SeqOperate(ManagedObject*) { SeqNote("operate piece"); }
void SeqResetLinks(ManagedObject*) { SeqNote("reset links"); }
void SeqOverlayShow() { SeqNote("overlay show"); }
void SeqOverlayHide() { SeqNote("overlay hide"); }
void SeqHint(ManagedObject* zone) { SeqNote("hint " + SeqName(zone)); }
// Ignores the object it is asked about and leaves no note, so the lookup itself doesn't show in
// the expected lists.
ManagedObject* SeqTriggerOn(QuarnEngine::GameObject*) { return SeqRec().trigger; }
void SeqFocusOn(ManagedObject*, float x, float y) { SeqNote("focus " + std::to_string(int(x)) + "," + std::to_string(int(y))); }
void SeqRelease(ManagedObject*) { SeqNote("release cameras"); }
void SeqHold(ManagedObject*) { SeqNote("hold cameras"); }
void SeqCentre(ManagedObject*) { SeqNote("centre cameras"); }
void SeqOnTop(ManagedObject* pair, bool onTop) { SeqNote("door " + SeqName(pair) + (onTop ? " on top" : " behind")); }
// Notes the pass and gives back no routine. The 0.64 s before the next step in sequence B
// therefore can't come from a door in motion.
System::Collections::IEnumerator* SeqPass(ManagedObject* pair, int32_t value)
{
    SeqNote("pass " + SeqName(pair) + " " + std::to_string(value));
    return nullptr;
}
void SeqReveal(ManagedObject* mimic) { SeqNote("reveal " + SeqName(mimic)); }
void SeqSensor(ManagedObject* sensor) { SeqNote("fire " + SeqName(sensor)); }
// Hands the owner back as its own label, so that SeqLabelText can name the object whose text was
// set.
ManagedObject* SeqLabel(QuarnEngine::Component* owner) { return owner; }
void SeqLabelText(ManagedObject* label, ManagedString* text) { SeqNote("text " + SeqName(label) + " " + mr::StringToUtf8(text)); }

// Runs each test against a fresh world with three service tables swapped for local ones. Each
// table begins as a copy of a working one, then single entries are pointed at the doubles, so
// whatever isn't replaced keeps its normal behaviour. The tables are members because their
// addresses are handed to the setters and must stay valid until TearDown puts the former ones
// back.
class Visuals_LevelSequences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_SequenceClassesAdded);
        // The call returns an error text, empty on success. A failure ends SetUp here, before any
        // table is replaced.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        m_AnimatorStandIn = visualstest::InstallAnimatorStandIn();
        visualstest::KnowAnimatorStates({kFaderCueState});
        world = std::make_unique<GameplayWorld>();
        // Drops the notes and object pointers of the previous test, which belonged to a world that
        // is gone by now.
        SeqRec() = SeqRecorder{};
        SeqRec().world = world.get();
        // The x of 7 comes back in the guide test as "focus 7,0". That note has 0 for y and not
        // the hero's 2, so the two coordinates can be told apart.
        SeqRec().hero = world->MakeObject("Hero", Vector2(7.0f, 2.0f))->get_transform();
        previousWorld = GetGameWorldServices();
        // The former table may be absent, in which case the copy starts with empty entries. The
        // pointer is kept as well, since TearDown restores exactly that, null included.
        worldTable = previousWorld != nullptr ? *previousWorld : GameWorldServices{};
        worldTable.getHero = &SeqGetHero;
        worldTable.heroStopMotor = &SeqStopMotor;
        worldTable.heroSetControl = &SeqControl;
        SetGameWorldServices(&worldTable);
        previousSequence = GetSequenceWorldServices();
        // Starts from the real table and not from the installed one. Each entry set below hides a
        // real operation, and the gate test brings them back.
        sequenceTable = SequenceWorldServiceTable();
        sequenceTable.heroMoveTo = &SeqMoveTo;
        sequenceTable.heroOperatePiece = &SeqOperate;
        sequenceTable.heroResetPieceLinks = &SeqResetLinks;
        sequenceTable.showHintZone = &SeqHint;
        sequenceTable.cameraTriggerOn = &SeqTriggerOn;
        sequenceTable.cameraTriggerFocusOn = &SeqFocusOn;
        sequenceTable.cameraTriggerRelease = &SeqRelease;
        sequenceTable.cameraTriggerHold = &SeqHold;
        sequenceTable.cameraTriggerCentre = &SeqCentre;
        sequenceTable.setDoorPairOnTop = &SeqOnTop;
        sequenceTable.doorPairPassRoutine = &SeqPass;
        sequenceTable.revealMimic = &SeqReveal;
        sequenceTable.activateSensor = &SeqSensor;
        SetSequenceWorldServices(&sequenceTable);
        previousUi = GetGameUiServices();
        uiTable = previousUi != nullptr ? *previousUi : GameUiServices{};
        uiTable.showScreenOverlay = &SeqOverlayShow;
        uiTable.hideScreenOverlay = &SeqOverlayHide;
        uiTable.findTextLabel = &SeqLabel;
        uiTable.setLabelText = &SeqLabelText;
        SetGameUiServices(&uiTable);
        GameFlow::Settings()->ready = Bool::From(true);
        world->RecordHubEvents({"EffectsHidden"});
        // The list of recorded events is reached through a free function and outlives a single
        // world, so earlier entries are removed before the test starts.
        gameplaytest::HubEvents().clear();
    }
    // The tables go back first, while the world still exists. The gates are cleared before the
    // world is destroyed, because the level controller is a singleton and would otherwise keep
    // pointers to gates of this world.
    void TearDown() override
    {
        SetGameUiServices(previousUi);
        SetSequenceWorldServices(previousSequence);
        SetGameWorldServices(previousWorld);
        LevelController::Instance()->ClearGates();
        world.reset();
    }

    // Marks the time origin and clears the notes.
    void Mark()
    {
        SeqRec().startFrame = world->FrameNumber();
        SeqRec().calls.clear();
    }

    static void SendE(ManagedObject* data) { EventHub::Instance()->SendWithData(mr::StringFromUtf8(kSequenceEventE), data); }
    static void Send(const char* type) { EventHub::Instance()->Send(mr::StringFromUtf8(type)); }

    // An activation sequence with its parts, started.
    ActivationSequence* MakeActivation()
    {
        QuarnEngine::GameObject* object = world->MakeObject("Activation", Vector2(0.0f, 0.0f));
        ActivationSequence* sequence = object->AddComponent<ActivationSequence>();
        // The position matters: sequence B sends the hero to the door, which the tests expect as
        // "move to 12,3".
        sequence->doorPair = world->MakeObject("Door", Vector2(12.0f, 3.0f))->get_transform();
        sequence->switchObject = world->MakeObject("Switch", Vector2(0.0f, 0.0f));
        sequence->blackout = world->MakeObject("Blackout", Vector2(0.0f, 0.0f))->AddComponent<QuarnEngine::SpriteRenderer>();
        sequence->mimic = world->MakeObject("Mimic", Vector2(0.0f, 0.0f))->get_transform();
        QuarnEngine::GameObject* starterObject = world->MakeObject("Starter", Vector2(0.0f, 0.0f));
        SpriteFadeStarter* starter = starterObject->AddComponent<SpriteFadeStarter>();
        starter->spriteA = world->MakeObject("SpriteA", Vector2(0.0f, 0.0f))->AddComponent<QuarnEngine::SpriteRenderer>();
        sequence->fadeStarter = starter;
        // One frame lets the new components start. The first test relies on it when it expects the
        // switch, the blackout and the mimic to be hidden already.
        world->Frames(1);
        return sequence;
    }

    std::unique_ptr<visualstest::AnimatorStandInScope> m_AnimatorStandIn;
    std::unique_ptr<GameplayWorld> world;
    const GameWorldServices* previousWorld = nullptr;
    GameWorldServices worldTable{};
    const SequenceWorldServices* previousSequence = nullptr;
    SequenceWorldServices sequenceTable{};
    const GameUiServices* previousUi = nullptr;
    GameUiServices uiTable{};
};
}  // namespace

// A single sequence goes through all rows, so the test also shows that a rejected event leaves it
// able to run and that a finished run can be repeated once the switch is shown again.
TEST_F(Visuals_LevelSequences, OnlyEventEWithData101WhileTheSwitchIsShownRunsSequenceAOnce)
{
    ActivationSequence* sequence = MakeActivation();
    EXPECT_FALSE(sequence->switchObject->get_activeSelf().IsTrue()) << "the switch starts hidden";
    EXPECT_FALSE(sequence->blackout->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_FALSE(mr::As<QuarnEngine::Component>(sequence->mimic)->get_gameObject()->get_activeSelf().IsTrue());
    const int32_t hundred = 100;
    const int32_t match = 101;
    const float matchFloat = 101.2f;
    // Each row pairs the event's data with the state of the switch. Boxed integers, boxed floats
    // and text are all accepted when they come to 101, so 101.2 and "101" run while 100, null,
    // words and a plain object do not.
    const struct
    {
        const char* name;
        ManagedObject* data;
        bool switchShown;
        bool runs;
    } cases[] = {
        {"data 100", mr::ValueBox(mr::ClassOf<int32_t>(), &hundred), true, false},
        {"no data", nullptr, true, false},
        {"text that is no number", mr::StringFromUtf8("one hundred one"), true, false},
        {"an object", world->MakeObject("Other", Vector2(0.0f, 0.0f)), true, false},
        {"101 while the switch is hidden", mr::ValueBox(mr::ClassOf<int32_t>(), &match), false, false},
        {"101", mr::ValueBox(mr::ClassOf<int32_t>(), &match), true, true},
        {"101 as text", mr::StringFromUtf8("101"), true, true},
        {"101.2 rounds to 101", mr::ValueBox(mr::ClassOf<float>(), &matchFloat), true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 250 frames are 5 s, enough for the run of the row before to end. Its late steps would
        // otherwise land among this row's notes.
        world->Frames(250);
        Mark();
        sequence->SetSwitchActive(Bool::From(c.switchShown));
        SendE(c.data);
        // Sent again at once: the switch is hidden by then, so once only.
        SendE(c.data);
        world->Frames(250);
        if (c.runs)
        {
            // The hero stops in the frame of the event. The links are reset after a wait of 1 s
            // that resumes on the first frame past it, frame 51, and 51 * 0.02 = 1.02. A second
            // run from the repeated event would double both notes.
            EXPECT_EQ(SeqRec().calls, std::vector<std::string>({"0.00 stop Hero", "1.02 reset links"}));
            EXPECT_FALSE(sequence->switchObject->get_activeSelf().IsTrue()) << "hidden first";
        }
        else
        {
            EXPECT_TRUE(SeqRec().calls.empty());
            // A rejected event must not touch the switch, so it still has the state that the row
            // gave it.
            EXPECT_EQ(sequence->switchObject->get_activeSelf().IsTrue(), c.switchShown);
        }
    }
    // Text that is no number and an object that can't be converted have to be turned down quietly.
    // An exception would leave the calls empty too, so the rows above can't tell the difference.
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty()) << "no conversion error reached the hub";
}

// Follows sequence A to its end, beyond the two notes of the test before, by watching the sprite
// that the fade starter brings in.
TEST_F(Visuals_LevelSequences, SequenceAShowsTheFadeStarterAfterItsWaits)
{
    ActivationSequence* sequence = MakeActivation();
    sequence->ShowSwitch();
    Mark();
    SendE(mr::StringFromUtf8("101"));
    world->Frames(149);
    // 149 frames are 2.98 s, the last moment at which the sprite must still be fully clear.
    EXPECT_EQ(sequence->fadeStarter->spriteA->get_color().a, 0.0f) << "not before 3 s";
    // Frame 151 stands at 3.02 s, past the waits. The 40 frames after it are 0.8 s, longer than
    // the fade of 0.5 s.
    world->Frames(2);
    world->Frames(40);
    EXPECT_EQ(sequence->fadeStarter->spriteA->get_color().a, 1.0f) << "faded in over 0.5 s";
}

TEST_F(Visuals_LevelSequences, SequenceBPassesTheDoorIntoABlackoutAndRevealsTheMimic)
{
    // The rows differ only in the camera calls at 1.66. With a trigger the cameras are centred,
    // then held, before the reveal; without one both calls are left out and the rest keeps its
    // times.
    const struct
    {
        const char* name;
        bool trigger;
        std::vector<std::string> calls;
    } cases[] = {
        {"with a camera trigger", true,
         {"0.00 overlay show", "0.00 move to 12,3", "0.00 control off", "0.00 pass Door 1", "0.64 operate piece", "0.64 control off",
          "1.66 centre cameras", "1.66 hold cameras", "1.66 reveal Mimic"}},
        {"without one", false,
         {"0.00 overlay show", "0.00 move to 12,3", "0.00 control off", "0.00 pass Door 1", "0.64 operate piece", "0.64 control off",
          "1.66 reveal Mimic"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row builds its own sequence. The one from the row before stays in the world but is
        // idle, because sequence B is started by a direct call and not by an event that both would
        // hear.
        ActivationSequence* sequence = MakeActivation();
        SeqRec().trigger = c.trigger ? world->MakeObject("Trigger", Vector2(0.0f, 0.0f))->get_transform() : nullptr;
        gameplaytest::HubEvents().clear();
        Mark();
        sequence->StartSequenceB();
        // 40 frames are 0.80 s, between the step at 0.64 and the one at 1.66, when the blackout
        // has to be visible and black.
        world->Frames(40);
        EXPECT_TRUE(sequence->blackout->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_EQ(sequence->blackout->get_color().r, 0.0f);
        // Now at 90 frames, or 1.80 s, just after the last expected step at 1.66.
        world->Frames(50);
        std::vector<std::string> calls = SeqRec().calls;
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(gameplaytest::HubEvents(), std::vector<std::string>({"EffectsHidden"}));
        // The reveal double only writes a note, so an active mimic here proves that the sequence
        // itself switches the object on.
        EXPECT_TRUE(mr::As<QuarnEngine::Component>(sequence->mimic)->get_gameObject()->get_activeSelf().IsTrue());
        // 150 frames, 3.00 s in all, leave the blackout time to fade to nothing.
        world->Frames(60);
        EXPECT_EQ(sequence->blackout->get_color().a, 0.0f) << "the blackout fades away";
    }
}

TEST_F(Visuals_LevelSequences, TheGuideShowsThreeHintsASecondApartAndReleasesTheHero)
{
    // With a trigger the camera goes to the target at (20, 5) first, which moves every hint one
    // second later. It then returns to the hero's x before the cameras are released. In both rows
    // control comes back before the overlay is hidden.
    const struct
    {
        const char* name;
        bool trigger;
        std::vector<std::string> calls;
    } cases[] = {
        {"without a camera trigger", false,
         {"0.00 stop Hero", "0.00 control off", "1.00 overlay show", "1.00 hint HintA", "2.00 hint HintB", "3.00 hint HintC",
          "3.00 control on", "3.00 overlay hide"}},
        {"with a camera trigger", true,
         {"0.00 stop Hero", "0.00 control off", "1.00 overlay show", "1.00 focus 20,5", "2.00 hint HintA", "3.00 hint HintB",
          "4.00 hint HintC", "8.00 focus 7,0", "10.00 release cameras", "10.00 control on", "10.00 overlay hide"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuarnEngine::GameObject* object = world->MakeObject("Guide", Vector2(0.0f, 0.0f));
        HeroGuide* guide = object->AddComponent<HeroGuide>();
        guide->hintA = world->MakeObject("HintA", Vector2(0.0f, 0.0f))->get_transform();
        guide->hintB = world->MakeObject("HintB", Vector2(0.0f, 0.0f))->get_transform();
        guide->hintC = world->MakeObject("HintC", Vector2(0.0f, 0.0f))->get_transform();
        guide->focusTarget = world->MakeObject("Focus", Vector2(20.0f, 5.0f))->get_transform();
        SeqRec().trigger = c.trigger ? world->MakeObject("Trigger", Vector2(0.0f, 0.0f))->get_transform() : nullptr;
        // The guide has to be started and listening before event C is sent.
        world->Frames(1);
        Mark();
        Send(kSequenceEventC);
        // 600 frames are 12 s, past the last step at 10 s, so a surplus call at the end would show
        // up as well.
        world->Frames(600);
        // The waits resume on the first frame past their time: a frame
        // late at most for each.
        std::vector<std::string> rounded;
        for (const std::string& call : SeqRec().calls)
        {
            // Takes the seconds apart from the call and rounds them down, since each wait adds its
            // own small delay: a third step at 3.06 still counts as 3.00. This holds while the
            // delays add up to less than a second.
            const double seconds = std::stod(call.substr(0, call.find(' ')));
            char time[32];
            std::snprintf(time, sizeof(time), "%.2f", std::floor(seconds));
            // The rest is cut from the space onward, so the joined text has the form of the
            // expected notes, as in "2.00 hint HintB".
            rounded.push_back(time + call.substr(call.find(' ')));
        }
        EXPECT_EQ(rounded, c.calls);
        // Switched off so that this guide doesn't answer the event C of the next row and add a
        // second set of notes.
        object->SetActive(Bool::From(false));
    }
}

// One fader goes through start, both arming orders and events A, B and C in turn. The steps build
// on each other, so their order matters.
TEST_F(Visuals_LevelSequences, TheFaderFiresItsSensorOnceAfterArmFireAndEventDInEitherOrder)
{
    QuarnEngine::GameObject* object = world->MakeObject("Fader", Vector2(0.0f, 0.0f));
    RegisteredFader* fader = object->AddComponent<RegisteredFader>();
    fader->sensor = world->MakeObject("Sensor", Vector2(0.0f, 0.0f))->get_transform();
    fader->gatedBehaviour = world->MakeObject("Gated", Vector2(0.0f, 0.0f))->AddComponent<SpriteFlicker>();
    // The engine makes no canvas groups yet: a script component stands for
    // one, its alpha held by the fades' tests' stand-in calls.
    fader->panel = static_cast<QuarnEngine::CanvasGroup*>(
        static_cast<QuarnEngine::Component*>(world->MakeObject("Panel", Vector2(0.0f, 0.0f))->AddComponent<CoroutineHelpers>()));
    fader->titleText = world->MakeObject("Title", Vector2(0.0f, 0.0f))->get_transform();
    QuarnEngine::GameObject* line = world->MakeObject("Line", Vector2(0.0f, 0.0f));
    line->AddComponent<LocalizedText>()->key = mr::StringFromUtf8("line_key");
    fader->lineText = line->get_transform();
    world->Frames(1);
    EXPECT_FALSE(fader->gatedBehaviour->get_enabled().IsTrue()) << "off until event D";
    world->Frames(10);
    // The expected texts come from the same lookup that the fader uses, so the test holds whatever
    // the localisation returns for this key.
    const std::string missing = mr::StringToUtf8(Localization::GetText(mr::StringFromUtf8("line_key")));
    // (The key-naming component may show its own text first.)
    ASSERT_FALSE(SeqRec().calls.empty());
    // There was no Mark yet, so 0.14 is counted from frame 0 of the world: 7 frames of 0.02 s.
    // Only the last note is compared.
    EXPECT_EQ(SeqRec().calls.back(), "0.14 text Line " + missing + ".") << "the line at start, no fade";

    const struct
    {
        const char* name;
        bool armFirst;
    } orders[] = {{"ArmFire, then D", true}, {"D, then ArmFire", false}};
    for (const auto& c : orders)
    {
        SCOPED_TRACE(c.name);
        Mark();
        if (c.armFirst)
            fader->ArmFire();
        else
            Send(kSequenceEventD);
        // Three frames give the fader's check several chances to fire on one half alone.
        world->Frames(3);
        EXPECT_TRUE(SeqRec().calls.empty()) << "one half only";
        if (c.armFirst)
            Send(kSequenceEventD);
        else
            fader->ArmFire();
        world->Frames(3);
        // The second half arrives after frame 3 and the check runs on frame 4, so 4 * 0.02 = 0.08.
        // The two further frames would show a repeated fire.
        EXPECT_EQ(SeqRec().calls, std::vector<std::string>({"0.08 fire Sensor"})) << "the next frame's check, once";
        EXPECT_TRUE(fader->gatedBehaviour->get_enabled().IsTrue());
        // Both flags are used up by the fire. The second order depends on that, since a flag left
        // over would complete the pair too early.
        EXPECT_FALSE(fader->pendingFire.IsTrue());
        EXPECT_FALSE(fader->fireEnabled.IsTrue());
    }
    // Event A fires the sensor at once, whatever the flags.
    Mark();
    Send(kSequenceEventA);
    // No frame has run since the mark, so the sensor fires inside the send itself.
    EXPECT_EQ(SeqRec().calls, std::vector<std::string>({"0.00 fire Sensor"}));

    // Event B: the cue, then the panel hidden, then shown with its texts.
    Mark();
    visualstest::Played().clear();
    // Added only now, so everything before this ran on a fader without an animator.
    fader->animator = object->AddComponent<QuarnEngine::Animator>();
    // The panel starts fully visible, otherwise the fade out checked below would have nothing to
    // lower.
    fader->panel->set_alpha(1.0f);
    Send(kSequenceEventB);
    // The note lists the object, the state, the layer and the start time.
    EXPECT_EQ(visualstest::Played(), std::vector<std::string>({"Fader PanelCue -1 -inf"}));
    world->Frames(20);
    EXPECT_LT(fader->panel->get_alpha(), 1.0f) << "fading out first";
    // 60 frames, or 1.2 s, since event B. Both texts are set by now, title first.
    world->Frames(40);
    const std::string title = mr::StringToUtf8(Localization::GetText(mr::StringFromUtf8(kFaderTitleKey)));
    ASSERT_EQ(SeqRec().calls.size(), 2u);
    // Cutting five characters removes the time, so only the order and the wording count here.
    EXPECT_EQ(SeqRec().calls[0].substr(5), "text Title " + title);
    // The line ends in " ..." after event B, but in a single "." when it is set at start.
    EXPECT_EQ(SeqRec().calls[1].substr(5), "text Line " + missing + " ...");
    world->Frames(30);
    EXPECT_EQ(fader->panel->get_alpha(), 1.0f) << "and faded in";
    // Event C hides it.
    Send(kSequenceEventC);
    world->Frames(30);
    EXPECT_EQ(fader->panel->get_alpha(), 0.0f);
}

// Works on the real operations and mostly without running frames, so its results come straight
// from the calls.
TEST_F(Visuals_LevelSequences, OpenGatesSetsStateOneOnGate901AloneAndTheNeighbouringOperationsApply)
{
    // Puts the real sequence operations back in place of the doubles. The interface doubles stay,
    // which is why the overlay call is still noted.
    SetSequenceWorldServices(&SequenceWorldServiceTable());
    // Both gate lookups come from the real table, so that OpenGates finds the gates registered
    // below.
    worldTable.gateCount = GameWorldServiceTable().gateCount;
    worldTable.gateAt = GameWorldServiceTable().gateAt;
    LevelController* level = LevelController::Instance();
    level->ClearGates();
    MapGate* gates[3];
    // Two gates share 901, which shows that the search goes on after its first match.
    const int32_t numbers[3] = {901, 902, 901};
    for (int i = 0; i < 3; ++i)
    {
        gates[i] = world->MakeObject(("Gate" + std::to_string(i)).c_str(), Vector2(0.0f, 0.0f))->AddComponent<MapGate>();
        gates[i]->gateId = numbers[i];
        level->RegisterGate(gates[i]);
    }
    RegisteredFader* fader = world->MakeObject("Fader", Vector2(0.0f, 0.0f))->AddComponent<RegisteredFader>();
    fader->OpenGates();
    EXPECT_EQ(gates[0]->state, 1);
    EXPECT_EQ(gates[1]->state, 0) << "another number is left alone";
    EXPECT_EQ(gates[2]->state, 1);

    // The mimic's reveal: the overlay, and with an animator its reveal
    // state, the mimic following its body.
    visualstest::KnowAnimatorStates({kMimicRevealState});
    visualstest::Played().clear();
    // Only the notes are cleared. The time still reads 0.00 below because this test runs no
    // frames.
    SeqRec().calls.clear();
    QuarnEngine::GameObject* mimicObject = world->MakeObject("Mimic", Vector2(0.0f, 0.0f));
    HeroMimic* mimic = mimicObject->AddComponent<HeroMimic>();
    mimic->enabledAtStart = Bool::From(false);
    // Without an animator the reveal stops at the overlay: no state is played and the mimic
    // doesn't follow.
    mimic->Reveal();
    EXPECT_EQ(SeqRec().calls, std::vector<std::string>({"0.00 overlay show"}));
    EXPECT_TRUE(visualstest::Played().empty());
    EXPECT_FALSE(mimic->following.IsTrue());
    mimic->animator = mimicObject->AddComponent<QuarnEngine::Animator>();
    // The second reveal goes through the service entry, which proves that the table leads to the
    // same operation as the direct call.
    SequenceWorldServiceTable().revealMimic(mimic);
    EXPECT_EQ(visualstest::Played(), std::vector<std::string>({"Mimic MimicReveal -1 -inf"}));
    EXPECT_TRUE(mimic->following.IsTrue());

    // The door pair's pass routine is a new routine each time; a value of
    // 0 leaves the canvas behind, any other brings it forward.
    SlidingDoorPair* door = world->MakeObject("Door", Vector2(0.0f, 0.0f))->AddComponent<SlidingDoorPair>();
    System::Collections::IEnumerator* first = SequenceWorldServiceTable().doorPairPassRoutine(door, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, door->PassRoutine(1));
    // A transform whose object has no door pair gives null, so a caller of this entry has to
    // expect no routine.
    EXPECT_EQ(SequenceWorldServiceTable().doorPairPassRoutine(world->MakeObject("NoDoor", Vector2(0.0f, 0.0f))->get_transform(), 1),
              nullptr);
}
