// The event switch, the level-state visual, the result screen and the
// volume sliders on real frames of the gameplay harness, the hub's events
// recorded and the world's pieces and the sliders behind recording doubles:
// the switch's two relays; the visual doing nothing without item 1 or with
// level object 1 inactive, animated while the scene is settled and shown
// finished with the gate unlocked while a scene change runs, its pair shown
// again; the result screen's A or C on every enable, B only on its event;
// the sliders' tolerance and the preference written once per real change.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/Visuals/LevelStateVisuals.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/Visuals/Testing/AnimatorStandIn.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Runtime/Core/Process/Preferences.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
// The comma expression runs both registrations during static initialisation, so the classes are
// known before a SetUp starts the player. SetUp asserts the flag, which also keeps it in use.
const bool s_StateVisualClassesAdded = (RegisterGameBehaviours(), RegisterGameVisuals(), true);

// The service tables take plain function pointers, which can't capture the fixture, so the doubles
// share this one record. SetUp assigns a fresh one, so nothing recorded by an earlier test is
// left.
struct LsvRecorder
{
    std::vector<std::string> calls;
    // Doubles as the list of known sliders: a component without an entry here is treated as having
    // no slider at all.
    std::map<QuarnEngine::Component*, float> sliders;
    ManagedObject* levelObject = nullptr;
    bool activeTarget = false;
};
LsvRecorder& LsvRec()
{
    static LsvRecorder recorder;
    return recorder;
}

// Names the owning game object rather than the component, so a transform handed to a double is
// recorded under the name given to MakeObject. Something that is not a component becomes "?".
std::string LsvNameOf(ManagedObject* object)
{
    auto* component = mr::As<QuarnEngine::Component>(object);
    return component != nullptr ? mr::StringToUtf8(component->get_gameObject()->get_name()) : std::string("?");
}

// Answers for id 1 alone, so a lookup of another level object finds nothing.
ManagedObject* LsvFindObject(int32_t id) { return id == 1 ? LsvRec().levelObject : nullptr; }
// Records the request and leaves the object active. If the object is inactive after a settled
// case, it was switched off by other means than this double.
void LsvDeactivate(ManagedObject* object) { LsvRec().calls.push_back("deactivate " + LsvNameOf(object)); }
bool LsvHasTarget() { return LsvRec().activeTarget; }
void LsvReleaseTarget() { LsvRec().calls.push_back("release target"); }
void LsvPairShown(ManagedObject* pair, bool shown) { LsvRec().calls.push_back("pair " + LsvNameOf(pair) + (shown ? " shown" : " hidden")); }
// The cast drops the fraction, so a progress of 100.0 is recorded as "100".
void LsvAchievement(ManagedString* id, double progress)
{
    LsvRec().calls.push_back("achievement " + mr::StringToUtf8(id) + " " + std::to_string(static_cast<int>(progress)));
}
// Returns false and leaves the value untouched for an unknown component, which is how the last
// step of the slider test imitates a missing slider.
bool LsvSliderGet(QuarnEngine::Component* slider, float* value)
{
    auto found = LsvRec().sliders.find(slider);
    if (found == LsvRec().sliders.end())
        return false;
    *value = found->second;
    return true;
}
void LsvSliderSet(QuarnEngine::Component* slider, float value) { LsvRec().sliders[slider] = value; }

// The preference store, counting the writes of each key and the saves.
class LsvPrefs : public PlayerPrefsBackend
{
public:
    std::map<std::string, float> floats;
    std::map<std::string, int> writes;
    int syncs = 0;
    // Strings and integers are not kept: reads give back the default and writes report success.
    // Floats alone are stored, since the volumes are floats.
    std::string GetString(const std::string&, const std::string& defaultValue) override { return defaultValue; }
    bool SetString(const std::string&, const std::string&) override { return true; }
    int GetInt(const std::string&, int defaultValue) override { return defaultValue; }
    float GetFloat(const std::string& key, float defaultValue) override
    {
        auto found = floats.find(key);
        return found != floats.end() ? found->second : defaultValue;
    }
    bool SetInt(const std::string&, int) override { return true; }
    // Counts the call even when the value is unchanged, so a redundant write of the same volume
    // shows up as a failed count.
    bool SetFloat(const std::string& key, float value) override
    {
        floats[key] = value;
        ++writes[key];
        return true;
    }
    void Sync() override { ++syncs; }
};
// Static, so stored floats outlive a single test. The slider test therefore sets both volumes
// itself and clears the counters before each case.
LsvPrefs s_LsvPrefs;

class Visuals_LevelStateVisuals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_StateVisualClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        m_AnimatorStandIn = visualstest::InstallAnimatorStandIn();
        visualstest::KnowAnimatorStates({kStateVisualState, kResultExtraState});
        world = std::make_unique<GameplayWorld>();
        LsvRec() = LsvRecorder{};
        previousWorld = GetGameWorldServices();
        // Starts from a copy of the table in force and replaces just the entries under test, so
        // the other services keep working as the harness set them up.
        worldTable = previousWorld != nullptr ? *previousWorld : GameWorldServices{};
        worldTable.findLevelObject = &LsvFindObject;
        worldTable.reportAchievementProgress = &LsvAchievement;
        SetGameWorldServices(&worldTable);
        previousSequence = GetSequenceWorldServices();
        // Same approach as for the world table. The services are given the address of a fixture
        // member, so TearDown has to put the previous pointer back before the fixture is
        // destroyed.
        sequenceTable = previousSequence != nullptr ? *previousSequence : SequenceWorldServices{};
        sequenceTable.deactivateWorldPiece = &LsvDeactivate;
        sequenceTable.hasActiveTouchTarget = &LsvHasTarget;
        sequenceTable.releaseActiveTouchTarget = &LsvReleaseTarget;
        sequenceTable.setPairShown = &LsvPairShown;
        SetSequenceWorldServices(&sequenceTable);
        previousSliders = GetVolumeSliderAccess();
        SetVolumeSliderAccess(&sliderAccess);
        previousPrefs = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&s_LsvPrefs);
        // A true value stands for a settled scene and false for a running scene change; the case
        // tables below switch it through their settled column.
        GameFlow::Settings()->ready = Bool::From(true);
        // Just these three outputs are recorded, so the input events the tests send do not appear
        // in the compared lists. The clear drops what was recorded while the world was being set
        // up.
        world->RecordHubEvents({"HudStoryEnded", "HudActionRelayed", "GatesOpened"});
        gameplaytest::HubEvents().clear();
    }
    void TearDown() override
    {
        // The settings object outlives the test, and the last case of two tables leaves the flag
        // false. Setting it again keeps that from reaching the next test.
        GameFlow::Settings()->ready = Bool::From(true);
        SetVolumeSliderAccess(previousSliders);
        PlayerPrefs::SetBackend(previousPrefs);
        SetSequenceWorldServices(previousSequence);
        SetGameWorldServices(previousWorld);
        SaveManager::Instance()->data = nullptr;
        world.reset();
    }

    // The current level's record holding item 1 with the count.
    static void SetItemOne(int32_t count)
    {
        // The level is made current and the record filed under the same id, so a lookup by current
        // level finds it. A count of 0 still leaves item 1 present in the record, which is a
        // different case from having no item.
        LevelStateManager* state = LevelStateManager::Instance();
        state->SetCurrentLevelOnly(9501);
        LevelRecord* record = LevelRecord::New(9501);
        IdSet* item = IdSet::New(1);
        item->counts = IdList::New(0, count);
        record->objectStates->set_Item(SaveKey(1), item);
        state->levelRecords->set_Item(9501, record);
    }

    // A save whose collected count reaches the table's total, or one short
    // of it (no save at all when the table is empty).
    static void SetCollected(bool all)
    {
        SaveManager* save = SaveManager::Instance();
        // Taken from the table instead of a fixed number, so the helper follows the level data.
        // With a total of 40, best becomes 40 or 39; with a total of 0, one short would be -1,
        // hence the branch without a save.
        const int32_t total = LevelInfoTable::TotalCount();
        if (!all && total == 0)
        {
            save->data = nullptr;
            return;
        }
        save->data = SaveManager::NewSaveData(mr::StringFromUtf8("device"));
        // The group has to be chosen and ensured before its best count can be written through
        // GetCurrentGroup.
        LevelStateManager::Instance()->SetCurrentGroup(95);
        save->EnsureCurrentGroup();
        save->GetCurrentGroup()->best = all ? total : total - 1;
    }

    std::unique_ptr<visualstest::AnimatorStandInScope> m_AnimatorStandIn;
    std::unique_ptr<GameplayWorld> world;
    const GameWorldServices* previousWorld = nullptr;
    GameWorldServices worldTable{};
    const SequenceWorldServices* previousSequence = nullptr;
    SequenceWorldServices sequenceTable{};
    const VolumeSliderAccess* previousSliders = nullptr;
    VolumeSliderAccess sliderAccess{&LsvSliderGet, &LsvSliderSet};
    PlayerPrefsBackend* previousPrefs = nullptr;
};
}  // namespace

TEST_F(Visuals_LevelStateVisuals, TheSwitchRelaysAStoryEndAndTheHudActionToItsTwoOutputs)
{
    world->MakeObject("Switch", Vector2(0.0f, 0.0f))->AddComponent<EventSwitch>();
    world->Frames(1);
    EventHub* hub = EventHub::Instance();
    // The story's end is sent with null data and is still expected to be relayed. The exact list
    // also proves that StoryStarted, which belongs to neither relay, adds no output.
    hub->SendWithData(mr::StringFromUtf8("StoryEnded"), nullptr);
    hub->Send(mr::StringFromUtf8("HudButtonUsed"));
    hub->Send(mr::StringFromUtf8("StoryStarted"));
    EXPECT_EQ(gameplaytest::HubEvents(), std::vector<std::string>({"HudStoryEnded", "HudActionRelayed"}));
}

TEST_F(Visuals_LevelStateVisuals, TheVisualAppliesItsItemOnlyWithItemOneAndAnActiveObjectOne)
{
    QuarnEngine::GameObject* holder = world->MakeObject("ObjectOne", Vector2(0.0f, 0.0f));
    // A transform is used because the recorder names objects through their component, here giving
    // "ObjectOne".
    LsvRec().levelObject = holder->get_transform();
    QuarnEngine::GameObject* visualObject = world->MakeObject("Visual", Vector2(0.0f, 0.0f));
    visualObject->AddComponent<QuarnEngine::Animator>();
    LevelStateVisual* visual = visualObject->AddComponent<LevelStateVisual>();
    visual->pair = world->MakeObject("Pair", Vector2(0.0f, 0.0f))->get_transform();
    world->Frames(1);
    EventHub* hub = EventHub::Instance();
    // Each row lists the full expected traffic, so empty lists mean nothing may happen. In the
    // played strings the last two parts are layer and normalised time: -inf lets the state run as
    // an animation, 1 puts it at its end. The touch target is released in the settled row that has
    // one; during a scene change it is left alone although it exists, and GatesOpened is sent
    // instead.
    const struct
    {
        const char* name;
        int32_t count;  // -1: no item 1 in the record
        bool objectActive;
        bool settled;
        bool activeTarget;
        std::vector<std::string> calls;
        std::vector<std::string> played;
        std::vector<std::string> events;
    } cases[] = {
        {"no item 1", -1, true, true, false, {}, {}, {}},
        {"item 1 with count 0", 0, true, true, false, {}, {}, {}},
        {"object 1 inactive", 2, false, true, false, {}, {}, {}},
        {"settled, no touch target", 1, true, true, false, {"deactivate ObjectOne"}, {"Visual ItemShown -1 -inf"}, {}},
        {"settled, a touch target", 1, true, true, true, {"deactivate ObjectOne", "release target"}, {"Visual ItemShown -1 -inf"}, {}},
        {"during a scene change", 1, true, false, true, {}, {"Visual ItemShown -1 1"}, {"GatesOpened"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LsvRec().calls.clear();
        visualstest::Played().clear();
        gameplaytest::HubEvents().clear();
        // Removes the record left by the previous case. For the row without item 1 another level
        // is then made current, one that has no record.
        LevelStateManager::Instance()->levelRecords->Clear();
        if (c.count >= 0)
            SetItemOne(c.count);
        else
            LevelStateManager::Instance()->SetCurrentLevelOnly(9502);
        // An earlier row may have switched the object off, so its state is set anew before each
        // event.
        holder->SetActive(Bool::From(c.objectActive));
        LsvRec().activeTarget = c.activeTarget;
        GameFlow::Settings()->ready = Bool::From(c.settled);
        // The hub delivers during the call: the results are compared right after it, with no frame
        // in between.
        hub->Send(mr::StringFromUtf8("LevelStateSaved"));
        EXPECT_EQ(LsvRec().calls, c.calls);
        EXPECT_EQ(visualstest::Played(), c.played);
        EXPECT_EQ(gameplaytest::HubEvents(), c.events);
        // The object ends active only if it started active and the visual played nothing. This
        // covers the scene-change row too, where the object goes without a call to the deactivate
        // double.
        EXPECT_EQ(holder->get_activeSelf().IsTrue(), c.objectActive && c.played.empty());
    }

    // The pair's own hiding shows it again; another pair's does not.
    LsvRec().calls.clear();
    // Three hide events are sent: another pair's, the visual's own and one without data. A single
    // "shown" entry proves that the data is compared with the visual's pair.
    hub->SendWithData(mr::StringFromUtf8("PairClosed"), world->MakeObject("Other", Vector2(0.0f, 0.0f))->get_transform());
    hub->SendWithData(mr::StringFromUtf8("PairClosed"), visual->pair);
    hub->Send(mr::StringFromUtf8("PairClosed"));
    EXPECT_EQ(LsvRec().calls, std::vector<std::string>({"pair Pair shown"}));
}

TEST_F(Visuals_LevelStateVisuals, TheResultScreenShowsAOrCOnEveryEnableAndBOnlyOnItsEvent)
{
    QuarnEngine::GameObject* screenObject = world->MakeObject("Result", Vector2(0.0f, 0.0f));
    // Inactive before the component is added, so OnEnable does not run until the three fields and
    // the save are in place.
    screenObject->SetActive(Bool::From(false));
    ShowBySaveFlag* screen = screenObject->AddComponent<ShowBySaveFlag>();
    QuarnEngine::GameObject* a = world->MakeObject("A", Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* b = world->MakeObject("B", Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* c = world->MakeObject("C", Vector2(0.0f, 0.0f));
    screen->objectA = a;
    screen->animatorB = b->AddComponent<QuarnEngine::Animator>();
    screen->objectC = c;

    // The save has to be ready first, because the choice between A and C is made while the screen
    // is being enabled.
    SetCollected(true);
    screenObject->SetActive(Bool::From(true));
    world->Frames(1);
    // All three objects were created active, so finding B and C inactive shows that enabling the
    // screen hides them and does not merely show A.
    EXPECT_TRUE(a->get_activeSelf().IsTrue());
    EXPECT_FALSE(b->get_activeSelf().IsTrue());
    EXPECT_FALSE(c->get_activeSelf().IsTrue()) << "all collected shows only A";
    EXPECT_EQ(LsvRec().calls, std::vector<std::string>({"achievement result_all_items 100"}));

    // Enabled again with an item missing: C alone.
    screenObject->SetActive(Bool::From(false));
    // A is still active from the first round. The second enable has to hide it and show C, so the
    // choice is made afresh and not remembered.
    SetCollected(false);
    LsvRec().calls.clear();
    screenObject->SetActive(Bool::From(true));
    EXPECT_FALSE(a->get_activeSelf().IsTrue());
    EXPECT_FALSE(b->get_activeSelf().IsTrue());
    EXPECT_TRUE(c->get_activeSelf().IsTrue());
    EXPECT_EQ(LsvRec().calls, std::vector<std::string>({"achievement result_journey_done 100"}));

    EventHub::Instance()->Send(mr::StringFromUtf8("ResultExtra"));
    EXPECT_TRUE(b->get_activeSelf().IsTrue());
    // The list holds everything played since the fixture was set up, so B's animator was not
    // started by either enable. The final 0 plays the state from its beginning.
    EXPECT_EQ(visualstest::Played(), std::vector<std::string>({"B Extra -1 0"}));
    // Disabled, it hears nothing.
    screenObject->SetActive(Bool::From(false));
    // B is hidden by hand so that a screen still listening would give itself away by showing it
    // again.
    b->SetActive(Bool::From(false));
    EventHub::Instance()->Send(mr::StringFromUtf8("ResultExtra"));
    EXPECT_FALSE(b->get_activeSelf().IsTrue());
}

TEST_F(Visuals_LevelStateVisuals, TheSlidersStoreAVolumeOncePerRealChangeAndIgnoreMovesWithinTheTolerance)
{
    // Transforms serve as sliders here, since the doubles need nothing but a component to use as
    // key.
    QuarnEngine::Component* music = world->MakeObject("Music", Vector2(0.0f, 0.0f))->get_transform();
    QuarnEngine::Component* sound = world->MakeObject("Sound", Vector2(0.0f, 0.0f))->get_transform();
    Preferences* preferences = Preferences::Instance();
    // Stored before the component's first frame, because Start copies the volumes to the sliders:
    // 0.5 becomes 2.5 and 0.25 becomes 1.25.
    preferences->SetMusicVolume(0.5f);
    preferences->SetSoundVolume(0.25f);
    QuarnEngine::GameObject* soundsObject = world->MakeObject("Sounds", Vector2(0.0f, 0.0f));
    SoundPlayer* sounds = soundsObject->AddComponent<SoundPlayer>();
    sounds->pool->Add(soundsObject->AddComponent<QuarnEngine::AudioSource>());
    AmbientSoundStarter* starter = world->MakeObject("Settings", Vector2(0.0f, 0.0f))->AddComponent<AmbientSoundStarter>();
    starter->musicSlider = music;
    starter->soundSlider = sound;
    world->Frames(1);
    EXPECT_FLOAT_EQ(LsvRec().sliders[music], 2.5f) << "five times the stored volume";
    EXPECT_FLOAT_EQ(LsvRec().sliders[sound], 1.25f);

    // The rows depend on their order, each starting from the volume the previous ones stored: 4.0
    // / 5 = 0.8 is written once, and the repeat then finds no difference. The offset of 4e-7 is
    // large enough to give a different float at 2.5 and at 1.25, yet becomes only 8e-8 once
    // divided by five, inside the tolerance.
    const struct
    {
        const char* name;
        bool musicSlider;
        float value;
        bool settled;
        int writes;
        float stored;
        int uiSounds;
    } cases[] = {
        {"music within the tolerance", true, 2.5f + 4e-7f, true, 0, 0.5f, 0},
        {"music moved", true, 4.0f, true, 1, 0.8f, 0},
        {"music told again at the same value", true, 4.0f, true, 0, 0.8f, 0},
        {"sound within the tolerance", false, 1.25f - 4e-7f, true, 0, 0.25f, 0},
        {"sound moved while settled", false, 2.0f, true, 1, 0.4f, 1},
        {"sound told again at the same value", false, 2.0f, true, 0, 0.4f, 0},
        {"sound moved during a scene change", false, 3.0f, false, 1, 0.6f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string key = c.musicSlider ? kPrefsMusicVolumeKey : kPrefsSoundVolumeKey;
        s_LsvPrefs.writes.clear();
        s_LsvPrefs.syncs = 0;
        // Requests for the interface sound are read from this collection's count, so it has to
        // start empty in each case.
        sounds->reportedUnknown->Clear();
        GameFlow::Settings()->ready = Bool::From(c.settled);
        LsvRec().sliders[c.musicSlider ? music : sound] = c.value;
        if (c.musicSlider)
            starter->OnMusicChanged();
        else
            starter->OnSoundChanged();
        // Indexing the map inserts a zero entry when the key was not written. The size check below
        // relies on this: it expects 1 with or without a write, and a second key would make it 2.
        EXPECT_EQ(s_LsvPrefs.writes[key], c.writes) << "the store written once per real change";
        EXPECT_EQ(s_LsvPrefs.writes.size(), 1u) << "no other key";
        EXPECT_EQ(s_LsvPrefs.syncs, c.writes) << "and saved at once";
        if (c.writes > 0)
            EXPECT_FLOAT_EQ(s_LsvPrefs.floats[key], c.stored);
        EXPECT_FLOAT_EQ(c.musicSlider ? preferences->GetMusicVolume() : preferences->GetSoundVolume(), c.stored);
        EXPECT_EQ(sounds->reportedUnknown->get_Count(), c.uiSounds) << "the interface sound";
    }
    // Without a slider there is nothing to read.
    starter->musicSlider = world->MakeObject("NoSlider", Vector2(0.0f, 0.0f))->get_transform();
    // The new component has no entry in the recorder, so reading it fails and no volume may be
    // written, not even a zero.
    s_LsvPrefs.writes.clear();
    starter->OnMusicChanged();
    EXPECT_TRUE(s_LsvPrefs.writes.empty());
}

TEST_F(Visuals_LevelStateVisuals, EventDataConvertsAsTheIntegerConversionDoesAndRefusesTheRest)
{
    // The -5 is a marker: null data must count as a successful conversion and overwrite it with 0.
    int32_t value = -5;
    EXPECT_TRUE(sequences::EventDataInt(nullptr, &value));
    EXPECT_EQ(value, 0);
    const int32_t i = 101;
    const float half = 100.5f;
    const double big = 3e10;
    const int64_t wide = 101;
    // The edge rows are 100.5, which rounds to the even 100, 3e10, which no 32-bit integer can
    // hold, and the text 2147483648, one above the largest value. Text may have spaces around it
    // or a minus sign.
    const struct
    {
        const char* name;
        ManagedObject* data;
        bool converts;
        int32_t value;
    } cases[] = {
        {"int", mr::ValueBox(mr::ClassOf<int32_t>(), &i), true, 101},
        {"long", mr::ValueBox(mr::ClassOf<int64_t>(), &wide), true, 101},
        {"half to even", mr::ValueBox(mr::ClassOf<float>(), &half), true, 100},
        {"out of range", mr::ValueBox(mr::ClassOf<double>(), &big), false, 0},
        {"text", mr::StringFromUtf8(" 101 "), true, 101},
        {"negative text", mr::StringFromUtf8("-7"), true, -7},
        {"not a number", mr::StringFromUtf8("ten"), false, 0},
        {"empty text", mr::StringFromUtf8(""), false, 0},
        {"text out of range", mr::StringFromUtf8("2147483648"), false, 0},
        {"another object", world->MakeObject("X", Vector2(0.0f, 0.0f)), false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        value = -5;
        // After a refusal the output is not compared, so callers should not rely on what it holds
        // then.
        EXPECT_EQ(sequences::EventDataInt(c.data, &value), c.converts);
        if (c.converts)
            EXPECT_EQ(value, c.value);
    }
}
