// The sound-effect table's reader and writer, and the sound player on real
// frames over real audio sources mixing on the recording output and written
// clips.
#include <cstring>
#include <string>
#include <vector>

#include "Game/Audio/Testing/AudioFramesTestSupport.h"
#include "Game/Core/GameFlow.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Tools/DataBuilder/GameTableWriter.h"

using namespace audiotest;
using behaviourtest::Seen;
using behaviourtest::Text;
using behaviourtest::Utf8;
using Src = QuarnEngine::AudioSource;

namespace
{
// Drives a real player over a small pool and reads the result back from the sources, the log and
// the fake resources. Clips have to be made before MakePlayer when a test wants them preloaded, as
// Start looks them up on the player's first frame.
class Game_SoundPlayer : public AudioFramesTest
{
protected:
    // A player over a pool of the count's sources, its records from the
    // table's text, started (its preload done) on the next frame.
    SoundPlayer* MakePlayer(const std::string& table, int poolSize)
    {
        SoundPlayer* player = MakeObject("Sounds")->AddComponent<SoundPlayer>();
        // Awake has already run inside AddComponent, so the instance is set before any frame
        // passes.
        EXPECT_EQ(SoundPlayer::Instance(), player);
        for (int i = 0; i < poolSize; ++i)
        {
            Src* source = MakeSource(("Pool" + std::to_string(i)).c_str(), false);
            m_Pool.push_back(source);
            player->pool->Add(source);
        }
        // Goes past the resource load and feeds the parsed text straight in. This has to come
        // before the frame below, because Start preloads only the records it finds then.
        player->AddRecords(ReadSoundTableDocument(table.data(), table.size()));
        Frames(1, 0.05);
        return player;
    }
    // One name per pool source, in pool order, with "-" for an idle one, so a test checks which
    // source was chosen as well as what plays.
    std::vector<std::string> Playing()
    {
        std::vector<std::string> names;
        for (Src* source : m_Pool)
            names.push_back(source->get_isPlaying().IsTrue() ? ClipName(source) : "-");
        return names;
    }
    std::vector<Src*> m_Pool;
};

// Uses the data builder's writer, so each test that builds its table this way also checks that the
// game can read what that tool writes.
std::string SfxTableText(const std::vector<SfxRow>& rows)
{
    return WriteSfxTable(rows);
}

// The default arguments equal the table's own defaults, so Row("Click") stands for an element that
// has only a name.
SfxRow Row(const char* name, bool preload = true, int32_t load = 0, int32_t unload = 0, float volume = 1.0f)
{
    SfxRow row;
    row.name = name;
    row.isPreload = preload;
    row.loadLevelID = load;
    row.unloadLevelID = unload;
    row.baseVolume = volume;
    return row;
}

TEST_F(Game_SoundPlayer, TheTableReadsDefaultsIgnoresStrangersAndRefusesBadValuesAndRoots)
{
    const std::string text =
        "<HalvSfxData><Other/><HalvSfx name=\"Click\"/>"
        "<HalvSfx name=\"Door\" baseVolume=\"0.25\" isPreload=\"false\" loadLevelID=\"3\" unloadLevelID=\"4\" isShowDetail=\"true\" extra=\"x\"/>"
        "</HalvSfxData>";
    SfxTableData* table = ReadSoundTableDocument(text.data(), text.size());
    // Two and not three: the <Other/> element is skipped without an error.
    ASSERT_EQ(table->entries->size, 2);
    SfxEntry* click = static_cast<SfxEntry*>(table->entries->items->Data()[0]);
    EXPECT_EQ(Utf8(click->name), "Click");
    EXPECT_EQ(click->baseVolume, 1.0f);
    EXPECT_TRUE(click->isPreload.IsTrue());
    EXPECT_EQ(click->loadLevelID, 0);
    EXPECT_EQ(click->unloadLevelID, 0);
    EXPECT_FALSE(click->isShowDetail.IsTrue());
    SfxEntry* door = static_cast<SfxEntry*>(table->entries->items->Data()[1]);
    EXPECT_EQ(door->baseVolume, 0.25f);
    EXPECT_FALSE(door->isPreload.IsTrue());
    EXPECT_EQ(door->loadLevelID, 3);
    EXPECT_EQ(door->unloadLevelID, 4);
    EXPECT_TRUE(door->isShowDetail.IsTrue());
    // Follows Door through record and back; the detail flag is the one value lost on the way.
    SfxRecord* record = door->ToRecord();
    EXPECT_EQ(Utf8(record->name), "Door");
    EXPECT_EQ(record->unloadLevelID, 4);
    EXPECT_EQ(record->clip, nullptr);
    SfxEntry* back = record->ToEntry();
    EXPECT_FALSE(back->isShowDetail.IsTrue()) << "not carried by the record";
    EXPECT_EQ(back->loadLevelID, 3);

    // The data builder's writer and the game's agree, and read back.
    const std::string written = WriteSoundTableDocument(table);
    SfxRow doorRow = Row("Door", false, 3, 4, 0.25f);
    doorRow.isShowDetail = true;
    // Compares the whole text, so attribute order and number format have to agree between the two
    // writers, not just the values.
    EXPECT_EQ(written, SfxTableText({Row("Click"), doorRow}));
    EXPECT_EQ(WriteSoundTableDocument(ReadSoundTableDocument(written.data(), written.size())), written);

    // In order: another root, a volume that is no number, a flag that is no boolean, an integer
    // beyond 32 bits, elements left open, and a document type declaration.
    const char* refused[] = {
        "<Sounds><HalvSfx name=\"a\"/></Sounds>",
        "<HalvSfxData><HalvSfx name=\"a\" baseVolume=\"loud\"/></HalvSfxData>",
        "<HalvSfxData><HalvSfx isPreload=\"yes\"/></HalvSfxData>",
        "<HalvSfxData><HalvSfx loadLevelID=\"99999999999\"/></HalvSfxData>",
        "<HalvSfxData><HalvSfx name=\"a\">",
        "<!DOCTYPE x><HalvSfxData/>",
    };
    for (const char* bad : refused)
    {
        SCOPED_TRACE(bad);
        ManagedObject* raised = nullptr;
        // The exception is caught and examined by its managed class name, since callers see it as
        // that type.
        mr::CatchInto(&raised, [&] { ReadSoundTableDocument(bad, std::strlen(bad)); });
        ASSERT_NE(raised, nullptr);
        EXPECT_STREQ(raised->klass->name, "InvalidOperationException");
    }
}

TEST_F(Game_SoundPlayer, APoolPlaysAnEffectOnAtMostThreeSourcesAndLogsTheBusyList)
{
    // Five seconds is long enough for the clips to keep playing through all the checks that pass
    // no frames.
    MakeClip("Step", 5.0f);
    MakeClip("Bell", 5.0f);
    SoundPlayer* player = MakePlayer(SfxTableText({Row("Step", true, 0, 0, 0.5f), Row("Bell")}), 5);
    for (int i = 0; i < 3; ++i)
        player->PlaySfx(Text("Step"));
    EXPECT_EQ(Playing(), (std::vector<std::string>{"Step", "Step", "Step", "-", "-"}));
    // The table's 0.5 times a sound volume of 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(m_Pool[0]->get_volume(), 0.25f) << "base volume x sound volume";
    // Cleared so that the busy line is the only entry to be counted after the fourth play.
    Seen().infos.clear();
    // Two sources are idle, yet the fourth "Step" is turned away: the limit is per effect.
    player->PlaySfx(Text("Step"));
    EXPECT_EQ(Playing(), (std::vector<std::string>{"Step", "Step", "Step", "-", "-"}));
    ASSERT_EQ(Seen().infos.size(), 1u);
    EXPECT_EQ(Seen().infos[0], std::string(kSfxBusyText) + "Step, Step, Step, ");
    // Another effect still plays, until every source is busy.
    player->PlaySfx(Text("Bell"));
    player->PlaySfx(Text("Bell"));
    EXPECT_EQ(Playing(), (std::vector<std::string>{"Step", "Step", "Step", "Bell", "Bell"}));
    // Only two "Bell" play, so the limit is not what refuses this one; no source is idle.
    player->PlaySfx(Text("Bell"));
    EXPECT_EQ(Seen().infos.back(), std::string(kSfxBusyText) + "Step, Step, Step, Bell, Bell, ");
    // Finished sources are free again.
    Frames(110, 0.05);
    player->PlaySfx(Text("Bell"));
    EXPECT_EQ(Playing(), (std::vector<std::string>{"Bell", "-", "-", "-", "-"}));
}

TEST_F(Game_SoundPlayer, LoopsBelowZeroLoopAndTheStopFormsStopWhatTheyName)
{
    MakeClip("Hum", 2.0f);
    MakeClip("Tick", 2.0f);
    SoundPlayer* player = MakePlayer(SfxTableText({Row("Hum"), Row("Tick")}), 4);
    // The counts -1, 0 and 1 go to the first three sources in turn; only the negative one may set
    // the loop flag.
    player->PlayCount(Text("Hum"), -1);
    player->PlayCount(Text("Hum"), 0);
    player->PlayCount(Text("Tick"), 1);
    EXPECT_TRUE(Native(m_Pool[0]).GetLoop());
    EXPECT_FALSE(Native(m_Pool[1]).GetLoop());
    EXPECT_FALSE(Native(m_Pool[2]).GetLoop());
    // 60 frames of 0.05 s make 3 s, past the end of the 2 s clips, so just the looping source is
    // still playing.
    Frames(60, 0.05);
    EXPECT_EQ(Playing(), (std::vector<std::string>{"Hum", "-", "-", "-"})) << "only the looped one plays on";

    // The first idle source is the second one, as "Hum" still loops on the first; the stop by name
    // then has to leave "Tick" alone.
    player->PlaySfx(Text("Tick"));
    player->Stop(Text("Hum"));
    EXPECT_EQ(Playing(), (std::vector<std::string>{"-", "Tick", "-", "-"}));
    player->PlaySfx(Text("Hum"));
    // An empty name stops the whole pool, here "Hum" and "Tick" together.
    player->Stop(Text(""));
    EXPECT_EQ(Playing(), (std::vector<std::string>{"-", "-", "-", "-"}));

    // On a target: a source is added when it has none; StopOn stops a
    // matching clip, StopAllOn whatever plays.
    QuarnEngine::GameObject* door = MakeObject("Door");
    player->PlayOn(door, Text("Hum"));
    Src* own = door->GetComponent<Src>();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->get_isPlaying().IsTrue());
    // Naming an effect that the target is not playing must leave its source running.
    player->StopOn(door, Text("Tick"));
    EXPECT_TRUE(own->get_isPlaying().IsTrue());
    player->StopOn(door, Text("Hum"));
    EXPECT_FALSE(own->get_isPlaying().IsTrue());
    player->Play(door, Text("Tick"), -1);
    // Still one source: the second play uses the one that the first play added.
    EXPECT_EQ(door->GetComponents<Src>()->length, 1);
    player->StopAllOn(door);
    EXPECT_FALSE(own->get_isPlaying().IsTrue());
    player->StopAllOn(MakeObject("Silent"));  // no source: nothing happens
}

TEST_F(Game_SoundPlayer, LevelsLoadAndReleaseTheirEffectsAndPreloadedOnesAreSkipped)
{
    MakeClip("Click", 1.0f);
    MakeClip("Gate", 1.0f);
    MakeClip("Bird", 1.0f);
    // The level numbers cross over: "Gate" loads at 5 and goes at 6, "Bird" loads at 6 and goes at
    // 5. "Click" names level 5 for both but is preloaded, so neither call may touch it.
    SoundPlayer* player = MakePlayer(SfxTableText({Row("Click", true, 5, 5), Row("Gate", false, 5, 6), Row("Bird", false, 6, 5)}), 2);
    EXPECT_NE(player->FindRecord(Text("Click"))->clip, nullptr) << "preloaded at start";
    EXPECT_EQ(player->FindRecord(Text("Gate"))->clip, nullptr);
    Seen().errors.clear();
    // Before its level is loaded an effect is known but has no clip, which is reported as a
    // missing clip and not as an unknown name.
    player->PlaySfx(Text("Gate"));
    EXPECT_EQ(Seen().errors, std::vector<std::string>{std::string(kSfxNoClipText) + "Gate"});

    Seen().infos.clear();
    player->LoadLevelSounds(5);
    // Exactly one line shows that "Click" was skipped although its load level matches.
    EXPECT_EQ(Seen().infos, std::vector<std::string>{std::string(kSfxLevelLoadText) + "Gate"});
    EXPECT_NE(player->FindRecord(Text("Gate"))->clip, nullptr);
    EXPECT_EQ(player->FindRecord(Text("Bird"))->clip, nullptr);
    player->LoadLevelSounds(6);
    // Releasing level 5 takes "Bird", loaded a line earlier, and leaves "Gate" and "Click" with
    // their clips.
    player->UnloadLevelSounds(5);
    EXPECT_EQ(TestResources().unloaded, std::vector<std::string>{"Bird"});
    EXPECT_EQ(player->FindRecord(Text("Bird"))->clip, nullptr);
    EXPECT_NE(player->FindRecord(Text("Click"))->clip, nullptr);
    player->UnloadLevelSounds(6);
    EXPECT_EQ(TestResources().unloaded, (std::vector<std::string>{"Bird", "Gate"}));
    EXPECT_NE(player->FindRecord(Text("Click"))->clip, nullptr);
}

TEST_F(Game_SoundPlayer, AClipUnloadedUnderItsRecordIsLoadedAgainWhenTheEffectPlays)
{
    MakeClip("Tick", 1.0f);
    MakeClip("Tock", 1.0f);
    SoundPlayer* player = MakePlayer(SfxTableText({Row("Tick"), Row("Tock")}), 2);
    ASSERT_NE(player->FindRecord(Text("Tick"))->clip, nullptr);
    // The sweep takes both clips; only Tick's file can be loaded again.
    for (const char* name : {"Tick", "Tock"})
    {
        const std::string path = std::string("Audio/") + name;
        // Deleting the native object leaves the record with a pointer that is not null but no
        // longer alive, the state in which Play loads again.
        if (Object* clip = Object::IDToPointer(TestResources().resources[path]))
            DeleteObject(clip);
        // Without its path entry a clip cannot be found again, which is what "Tock" needs; "Tick"
        // gets a fresh clip below.
        TestResources().resources.erase(path);
    }
    QuarnEngine::AudioClip* again = MakeClip("Tick", 1.0f);
    Seen().errors.clear();
    player->PlaySfx(Text("Tick"));
    EXPECT_EQ(Seen().errors, std::vector<std::string>{});
    // The record must hold the new clip object and not the old pointer, so the next play needs no
    // reload.
    EXPECT_EQ(player->FindRecord(Text("Tick"))->clip, again);
    EXPECT_EQ(Playing(), (std::vector<std::string>{"Tick", "-"}));
    // Nothing to load again: the effect says so and plays nothing.
    player->PlaySfx(Text("Tock"));
    ASSERT_FALSE(Seen().errors.empty());
    EXPECT_EQ(Seen().errors.back(), std::string(kSfxNoClipText) + "Tock");
    // The failed reload returned null and replaced the dead pointer.
    EXPECT_EQ(player->FindRecord(Text("Tock"))->clip, nullptr);
    EXPECT_EQ(Playing(), (std::vector<std::string>{"Tick", "-"}));
}

TEST_F(Game_SoundPlayer, DuplicatesKeepTheFirstEntryAndAMissingNameIsLoggedOncePerName)
{
    MakeClip("Click", 1.0f);
    Seen().errors.clear();
    // The two rows differ only in volume, so the volume found under the name tells which one was
    // kept.
    SoundPlayer* player = MakePlayer(SfxTableText({Row("Click", true, 0, 0, 0.5f), Row("Click", true, 0, 0, 1.0f)}), 2);
    EXPECT_EQ(Seen().errors, std::vector<std::string>{kSfxDuplicateText});
    EXPECT_FLOAT_EQ(player->FindRecord(Text("Click"))->baseVolume, 0.5f);

    Seen().errors.clear();
    // Three plays of one missing name and one of another must give two errors, one per name.
    for (int i = 0; i < 3; ++i)
        player->PlaySfx(Text("Nope"));
    player->PlaySfx(Text("Other"));
    EXPECT_EQ(Seen().errors, (std::vector<std::string>{std::string(kSfxUnknownText) + "Nope", std::string(kSfxUnknownText) + "Other"}));
    EXPECT_EQ(Playing(), (std::vector<std::string>{"-", "-"}));
    player->SetVolume(0.0f);
    player->PlaySfx(Text("Click"));
    EXPECT_FLOAT_EQ(m_Pool[0]->get_volume(), 0.25f) << "the sound volume is read at every play";
}

TEST_F(Game_SoundPlayer, TheGameFlowsInterfaceClickPlaysItsEffectOnlyWhileAPlayerExists)
{
    // The clip and the table row share the name that the game flow plays, so its click goes
    // through the normal lookup.
    MakeClip(kGameUiSoundName, 1.0f);
    SoundPlayer* player = MakePlayer(SfxTableText({Row(kGameUiSoundName)}), 2);
    GameFlow::PlayUiSound();
    EXPECT_EQ(Playing(), (std::vector<std::string>{kGameUiSoundName, "-"}));
    // Without a sound player the click does nothing.
    QuarnEngine::Object::DestroyNow(player->get_gameObject());
    Seen().errors.clear();
    GameFlow::PlayUiSound();
    EXPECT_TRUE(Seen().errors.empty());
}
}  // namespace
