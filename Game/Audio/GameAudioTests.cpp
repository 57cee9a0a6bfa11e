// The game's music, ambience and level loop on real frames of the player
// loop with a virtual clock, over real audio sources mixing on the
// recording output and written clips of chosen lengths.
#include "Game/Behaviours/Testing/BehaviourFramesTestDefinitions.h"

#include "Game/Audio/Testing/AudioFramesTestSupport.h"
#include "Game/Core/GameFlow.h"

using namespace audiotest;
using behaviourtest::Seen;
using behaviourtest::Text;
using behaviourtest::Utf8;
using Src = QuarnEngine::AudioSource;

namespace
{
// Fixture that puts each player on its own object and assigns its sources or sub-players after
// AddComponent has returned. The tests then step the virtual clock in fixed frames and read
// results back from the real sources, so elapsed times are exact to about a frame.
class Game_Audio : public AudioFramesTest
{
protected:
    template<class T>
    T* MakePlayer(const char* name)
    {
        return MakeObject(name)->AddComponent<T>();
    }
    // The source comes back through the reference so that a test can watch its volume, clip and
    // play count apart from the player that drives it.
    MusicClipPlayer* MakeMusic(Src*& source)
    {
        source = MakeSource("MusicSource");
        MusicClipPlayer* music = MakePlayer<MusicClipPlayer>("Music");
        music->source = source;
        return music;
    }
    AmbientClipPlayer* MakeAmbient(Src*& source)
    {
        source = MakeSource("AmbientSource");
        AmbientClipPlayer* ambient = MakePlayer<AmbientClipPlayer>("Ambient");
        ambient->source = source;
        return ambient;
    }
    // The two sources are not interchangeable: the tests rely on a new loop starting on the first
    // and crossing to the second.
    SfxClipPlayer* MakeLoop(Src*& first, Src*& second)
    {
        first = MakeSource("LoopFirst");
        second = MakeSource("LoopSecond");
        SfxClipPlayer* loop = MakePlayer<SfxClipPlayer>("Loop");
        loop->firstSource = first;
        loop->secondSource = second;
        return loop;
    }
    // Callers pass null for the players a test does not need; the facade has to work with just the
    // ones it was given.
    GameAudio* MakeGameAudio(MusicClipPlayer* music, AmbientClipPlayer* ambient, SfxClipPlayer* loop)
    {
        GameAudio* audio = MakePlayer<GameAudio>("GameAudio");
        audio->music = music;
        audio->ambient = ambient;
        audio->loop = loop;
        return audio;
    }
};

// Fades last about duration x level target / level seconds; a fade-out ends
// at exactly 0 and a fade-in stops at or just past its target.
TEST_F(Game_Audio, FadesStepByFrameTimeOverDurationTimesLevelAndEnd)
{
    // One fade: the fader's settings, the music volume and the volume the source starts from. The
    // target of a fade-in is level x musicVolume, while the speed depends on level and duration
    // alone.
    struct Case
    {
        bool fadeIn;
        bool slow;
        float level, musicVolume, startVolume;
        float seconds;  // expected length
    };
    // The length is the distance to the target divided by level / duration. In the third row the
    // target is 0.5 x 0.5 = 0.25 and the speed 0.5 / 6 a second, giving 3 s; in the fourth the
    // distance is 1 - 0.4 = 0.6 at 0.4 a second, giving 1.5 s.
    const Case cases[] = {
        {true, false, 1.0f, 1.0f, 0.0f, 1.0f},   // silence to full, normal
        {true, true, 0.5f, 1.0f, 0.0f, 6.0f},    // to 0.5 at 0.5/6 a second
        {true, true, 0.5f, 0.5f, 0.0f, 3.0f},    // the music volume shortens it
        {true, false, 0.4f, 1.0f, 1.0f, 1.5f},   // down to the level
        {false, false, 1.0f, 1.0f, 0.6f, 0.6f},  // out at 1 a second
        {false, true, 0.3f, 1.0f, 0.6f, 12.0f},  // out at 0.05 a second
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "in " << c.fadeIn << " slow " << c.slow << " level " << c.level);
        Preferences::Instance()->musicVolume = c.musicVolume;
        Src* source = MakeSource("Faded");
        // The clip outlasts the longest fade, 12 s, so the source is still playing when every case
        // ends.
        source->set_clip(MakeClip("Tone", 100.0f));
        source->Play();
        source->set_volume(c.startVolume);
        AudioVolumeFader* fader = FaderOn(source);
        fader->level = c.level;
        const float start = Now();
        fader->Fade(Bool::From(c.fadeIn), Bool::From(c.slow));
        EXPECT_TRUE(fader->IsFading().IsTrue());
        EXPECT_FLOAT_EQ(fader->GetDuration(), c.slow ? kFaderSlowSeconds : kFaderNormalSeconds);
        // The limit of 2 s beyond the expected length turns a fade that does not end into a
        // failure, since a negative result means the condition was not met in time.
        const float ended = RunUntil([&] { return !fader->IsFading().IsTrue(); }, c.seconds + 2.0f);
        ASSERT_GE(ended, 0.0f);
        EXPECT_NEAR(ended - start, c.seconds, 0.11f);
        // A fade-out has to land on exactly 0. A fade-in may overshoot by part of a step, so it is
        // checked from one side, chosen by whether it rose or fell to its target.
        const float target = c.fadeIn ? c.level * c.musicVolume : 0.0f;
        if (!c.fadeIn)
            EXPECT_EQ(source->get_volume(), 0.0f);
        else if (c.startVolume < target)
            EXPECT_GE(source->get_volume(), target - 1e-6f);
        else
            EXPECT_LE(source->get_volume(), target + 1e-6f);
    }
}

TEST_F(Game_Audio, SetLevelStartsAFadeOnlyWhenNoneRunsAndARunningFadeTakesTheNewLevel)
{
    Src* source = MakeSource("Faded");
    source->set_clip(MakeClip("Tone", 100.0f));
    source->Play();
    source->set_volume(0.0f);
    AudioVolumeFader* fader = FaderOn(source);
    fader->SetLevel(Bool::From(false), Bool::From(false), 0.5f);
    Frames(5, 0.05);
    EXPECT_EQ(source->get_volume(), 0.0f) << "stored without a fade";
    EXPECT_FLOAT_EQ(fader->level, 0.5f);

    // From 0 to 0.5 at 0.5 a second takes about 1 s, so four frames of 0.05 s leave the volume
    // near 0.1, well inside the fade.
    fader->SetLevel(Bool::From(true), Bool::From(false), 0.5f);
    Frames(4, 0.05);
    const float midway = source->get_volume();
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 0.5f);
    // A running fade: only the level changes; the fade reaches the new one.
    fader->SetLevel(Bool::From(true), Bool::From(true), 0.8f);
    // The second call asked for a slow fade, but one was already running, so its duration stays at
    // 1 s; restarting it would show 6 s here.
    EXPECT_FLOAT_EQ(fader->GetDuration(), kFaderNormalSeconds);
    RunUntil([&] { return !fader->IsFading().IsTrue(); }, 3.0f);
    EXPECT_GE(source->get_volume(), 0.8f - 1e-6f);
}

TEST_F(Game_Audio, AFaderThatCannotProgressJumpsToItsTargetAndEnds)
{
    Src* source = MakeSource("Faded");
    source->set_clip(MakeClip("Tone", 100.0f));
    source->Play();
    source->set_volume(0.7f);
    AudioVolumeFader* fader = FaderOn(source);
    // A level of 0 makes the step 0, so stepping would leave the volume at 0.7 for good. The jump
    // to the target has to happen within a single frame.
    fader->level = 0.0f;
    fader->Fade(Bool::From(true), Bool::From(false));
    Frames(1, 0.05);
    EXPECT_FALSE(fader->IsFading().IsTrue());
    EXPECT_EQ(source->get_volume(), 0.0f);

    // A target above 1 is clamped: the fade ends at full volume.
    fader->level = 3.0f;
    fader->Fade(Bool::From(true), Bool::From(false));
    EXPECT_GE(RunUntil([&] { return !fader->IsFading().IsTrue(); }, 2.0f), 0.0f);
    EXPECT_EQ(source->get_volume(), 1.0f);
}

TEST_F(Game_Audio, MusicStartsNewClipsSilentAndTheSameNameOnlyFadesBackIn)
{
    Src* source = nullptr;
    MusicClipPlayer* music = MakeMusic(source);
    MakeClip("Title", 60.0f);
    // Play returns true when it starts a clip other than the current one. Repeating the name
    // returns false, even when force restarts the clip, so callers cannot use the result to tell
    // whether anything was started.
    EXPECT_TRUE(music->Play(Text("Title"), Bool::From(false), Bool::From(true)).IsTrue());
    EXPECT_EQ(ClipName(source), "Title");
    EXPECT_LE(source->get_volume(), 0.05f) << "from silence: one step of the fade so far";
    EXPECT_TRUE(Native(source).GetLoop());
    EXPECT_NEAR(RunUntil([&] { return !FaderOn(source)->IsFading().IsTrue(); }, 3.0f), 1.05f, 0.11f);
    EXPECT_GE(source->get_volume(), 1.0f);

    const int plays = Plays(source);
    EXPECT_FALSE(music->Play(Text("Title"), Bool::From(false), Bool::From(true)).IsTrue());
    EXPECT_EQ(Plays(source), plays);
    EXPECT_FALSE(FaderOn(source)->IsFading().IsTrue()) << "audible: nothing to do";

    // 0.01 is under kMusicAudibleVolume (0.016), so the player takes the music for inaudible. It
    // starts a fade but no new play, which is why the play count must not move.
    source->set_volume(0.01f);
    EXPECT_FALSE(music->Play(Text("Title"), Bool::From(false), Bool::From(true)).IsTrue());
    EXPECT_TRUE(FaderOn(source)->IsFading().IsTrue()) << "below 0.016 it fades back in";
    EXPECT_EQ(Plays(source), plays);

    // Force restarts the same clip from its beginning.
    const float played = source->get_time();
    // Makes sure the clip is well past its start; otherwise the position check after the forced
    // play would pass without any restart.
    EXPECT_GT(played, 1.0f);
    EXPECT_FALSE(music->Play(Text("Title"), Bool::From(true), Bool::From(true)).IsTrue());
    EXPECT_EQ(Plays(source), plays + 1);
    EXPECT_LT(source->get_time(), 0.01f) << "back at the clip's beginning";
    EXPECT_TRUE(source->get_isPlaying().IsTrue());
}

TEST_F(Game_Audio, AnUnloopedClipReplaysEveryLengthPlusFourSecondsUntilALoopedPlay)
{
    Src* source = nullptr;
    MusicClipPlayer* music = MakeMusic(source);
    MakeClip("Jingle", 3.0f);
    const float start = Now();
    ASSERT_TRUE(music->Play(Text("Jingle"), Bool::From(false), Bool::From(false)).IsTrue());
    std::vector<float> starts;
    // Counted after the first play, so the list below holds the replays and not the original
    // start.
    int seen = Plays(source);
    // 460 frames of 0.05 s are 23 s, enough for replays at 7, 14 and 21 s and too short for a
    // fourth at 28 s.
    for (int i = 0; i < 460; ++i)
    {
        Frames(1, 0.05);
        if (Plays(source) != seen)
        {
            seen = Plays(source);
            starts.push_back(Now() - start);
        }
    }
    ASSERT_EQ(starts.size(), 3u);
    // A period is the clip's 3 s plus kMusicReplayGap (4 s). Each delayed call can run up to a
    // frame late and the next is timed from it, so the tolerance grows by 0.05 s with each replay.
    EXPECT_NEAR(starts[0], 7.0f, 0.06f);
    EXPECT_NEAR(starts[1], 14.0f, 0.11f);
    EXPECT_NEAR(starts[2], 21.0f, 0.16f);

    // A looped play of another clip cancels the pending replay.
    MakeClip("Theme", 30.0f);
    ASSERT_TRUE(music->Play(Text("Theme"), Bool::From(false), Bool::From(true)).IsTrue());
    seen = Plays(source);
    // The next replay was due at 28 s, about 5 s from here; waiting 10 s shows that the looped
    // play cancelled it.
    Frames(200, 0.05);
    EXPECT_EQ(Plays(source), seen);
    EXPECT_EQ(ClipName(source), "Theme");
}

TEST_F(Game_Audio, MusicPausesKeepOrEmptyTheNameAndALaterPlayCancelsAPendingPause)
{
    Src* source = nullptr;
    MusicClipPlayer* music = MakeMusic(source);
    MakeClip("Theme", 30.0f);
    music->Play(Text("Theme"), Bool::From(false), Bool::From(true));
    Frames(30, 0.05);

    // Without a fade: paused now, the name kept, so the same play neither
    // restarts nor resumes it.
    music->Pause(Bool::From(false));
    EXPECT_TRUE(IsPaused(source));
    EXPECT_EQ(Utf8(music->current), "Theme");
    const int plays = Plays(source);
    // The name still matches and the volume is still at full, so Play sees nothing to do. Resuming
    // after a pause without a fade takes force, as used below.
    EXPECT_FALSE(music->Play(Text("Theme"), Bool::From(false), Bool::From(true)).IsTrue());
    EXPECT_EQ(Plays(source), plays);
    EXPECT_FALSE(source->get_isPlaying().IsTrue());

    // With a fade: silent after about a second, then paused and emptied; the
    // same play starts the clip again from its beginning.
    music->Play(Text("Theme"), Bool::From(true), Bool::From(true));
    Frames(30, 0.05);
    music->Pause(Bool::From(true));
    // Half a second into the 1 s fade-out: still playing and still named. The 12 frames that
    // follow bring it to 1.1 s, past the delayed pause.
    Frames(10, 0.05);
    EXPECT_FALSE(IsPaused(source));
    EXPECT_EQ(Utf8(music->current), "Theme");
    Frames(12, 0.05);
    EXPECT_TRUE(IsPaused(source));
    EXPECT_EQ(Utf8(music->current), "");
    EXPECT_EQ(source->get_volume(), 0.0f);
    const int before = Plays(source);
    // The same name now counts as a new clip because the finished pause emptied the current name,
    // hence true and one more play.
    EXPECT_TRUE(music->Play(Text("Theme"), Bool::From(false), Bool::From(true)).IsTrue());
    EXPECT_EQ(Plays(source), before + 1);

    // A fading pause overtaken by a play: the music keeps playing.
    Frames(30, 0.05);
    music->Pause(Bool::From(true));
    Frames(5, 0.05);
    music->Play(Text("Theme"), Bool::From(true), Bool::From(true));
    // 2 s more, well beyond the moment when the pause would have run, so a pause left pending
    // would have stopped the music by now.
    Frames(40, 0.05);
    EXPECT_TRUE(source->get_isPlaying().IsTrue());
    EXPECT_EQ(Utf8(music->current), "Theme");
    EXPECT_GE(source->get_volume(), 1.0f) << "the pause's fade-out is taken back";
}

TEST_F(Game_Audio, ChangingMusicUnloadsTheCurrentClipUnlessItIsKeptAndReportsAMissingClip)
{
    Src* source = nullptr;
    MusicClipPlayer* music = MakeMusic(source);
    MakeClip("Title", 30.0f);
    MakeClip("Level", 30.0f);
    MakeClip("Other", 30.0f);
    EXPECT_TRUE(music->Preload(Text("Title"), Bool::From(true)).IsTrue());
    EXPECT_TRUE(music->Preload(Text("Title"), Bool::From(true)).IsTrue());
    // Preloading a name twice must leave one entry, so the list does not grow when a level repeats
    // its preloads.
    EXPECT_EQ(music->keepList->size, 1);
    music->Play(Text("Title"), Bool::From(false), Bool::From(true));
    music->Play(Text("Level"), Bool::From(false), Bool::From(true));
    EXPECT_TRUE(TestResources().unloaded.empty()) << "the kept title stays loaded";
    music->Play(Text("Other"), Bool::From(false), Bool::From(true));
    // Level was never put on the keep list, so it is unloaded as soon as another clip replaces it.
    EXPECT_EQ(TestResources().unloaded, std::vector<std::string>{"Level"});
    music->Play(Text("Title"), Bool::From(false), Bool::From(true));
    EXPECT_EQ(ClipName(source), "Title");

    Seen().errors.clear();
    EXPECT_FALSE(music->Preload(Text("Missing"), Bool::From(false)).IsTrue());
    EXPECT_FALSE(music->Play(Text("Missing"), Bool::From(false), Bool::From(true)).IsTrue());
    // Each failed call logs two errors, and the player's own message is the second of its pair:
    // entries 1 and 3.
    ASSERT_EQ(Seen().errors.size(), 4u);
    EXPECT_EQ(Seen().errors[1], std::string(kGameAudioPreloadFailedText) + "Missing");
    EXPECT_EQ(Seen().errors[3], std::string(kGameAudioPlayFailedText) + "Missing");
}

TEST_F(Game_Audio, AmbienceCyclesPlayForTheSpanOfTheirPositionThenFallSilentFor200Seconds)
{
    struct Case
    {
        float length, position, span;
    };
    // Each span is the rest of the current pass plus one or two whole passes, less the 6 s of a
    // slow fade. At 10 s of 60 that is 50 + 60 - 6 = 104; at 40 s it is 20 + 120 - 6 = 134; at 0
    // of 20 it is 20 + 20 - 6 = 34.
    const Case cases[] = {{60.0f, 10.0f, 104.0f}, {60.0f, 40.0f, 134.0f}, {20.0f, 0.0f, 34.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "position " << c.position);
        Src* source = nullptr;
        AmbientClipPlayer* ambient = MakeAmbient(source);
        MakeClip("Wind", c.length);
        ASSERT_TRUE(ambient->Play(Text("Wind"), Bool::From(false), Bool::From(true)).IsTrue());
        EXPECT_FLOAT_EQ(FaderOn(source)->GetDuration(), kFaderSlowSeconds);
        // Adding 0.5 rounds to the nearest frame count before the cast truncates: 10 s gives 40
        // frames, and 0 s gives none, so that cycle starts at the clip's very beginning.
        Frames(static_cast<int>(c.position / 0.25f + 0.5f), 0.25);
        ambient->StartCycle();
        EXPECT_TRUE(ambient->running.IsTrue());
        EXPECT_NEAR(ambient->playSpan, c.span, 0.01f);
        ambient->Pause(Bool::From(false));
        EXPECT_FALSE(ambient->running.IsTrue());
    }

    // The phases: playing for the span, a slow fade, 200 s of silence, then
    // the clip again from its beginning and a new cycle.
    Src* source = nullptr;
    AmbientClipPlayer* ambient = MakeAmbient(source);
    MakeClip("Rain", 20.0f);
    ambient->Play(Text("Rain"), Bool::From(false), Bool::From(true));
    const float start = Now();
    ambient->StartCycle();
    // (Steps below the player's largest frame time, a third of a second.)
    const float silent = RunUntil([&] { return ambient->phase == 0; }, 40.0f, 0.25);
    // The clip has just started, so the span is 34 s again; the tolerance is one 0.25 s step.
    EXPECT_NEAR(silent - start, 34.0f, 0.26f);
    EXPECT_FLOAT_EQ(FaderOn(source)->GetDuration(), kFaderSlowSeconds);
    const int plays = Plays(source);
    const float again = RunUntil([&] { return ambient->phase == 1; }, 210.0f, 0.25);
    // The silence is timed from the end of the playing span, so the 6 s fade-out is part of the
    // 200 s and not added to it.
    EXPECT_NEAR(again - silent, 200.0f, 0.26f);
    EXPECT_EQ(Plays(source), plays + 1);
    EXPECT_NEAR(ambient->playSpan, 34.0f, 0.01f);

    // The cycle-start event starts a cycle; without a clip nothing starts.
    ambient->FadeOutAndPause();
    EXPECT_FALSE(ambient->running.IsTrue());
    // 5.5 s, just short of the 6 s slow fade; the next four frames reach 6.5 s, past the delayed
    // pause.
    Frames(22, 0.25);
    EXPECT_FALSE(IsPaused(source));
    Frames(4, 0.25);
    EXPECT_TRUE(IsPaused(source)) << "paused after the slow fade";
    EXPECT_EQ(Utf8(ambient->current), "");
    EventHub::Instance()->Send(Text(kGameAmbientCycleEvent));
    // The cycle starts although the pause emptied the current name, so an empty name alone does
    // not block it. No frame runs between the two lines: Send has called the handler by the time
    // it returns.
    EXPECT_TRUE(ambient->running.IsTrue());
    ambient->Pause(Bool::From(false));

    Src* bare = nullptr;
    AmbientClipPlayer* empty = MakeAmbient(bare);
    empty->StartCycle();
    EXPECT_FALSE(empty->running.IsTrue());
    // With no clip to measure, the span stays at 150 s instead of being computed from a length and
    // a position.
    EXPECT_FLOAT_EQ(empty->playSpan, 150.0f);
}

TEST_F(Game_Audio, TheLevelLoopAlternatesItsSourcesCrossfadingFourSecondsBeforeEachEnd)
{
    Src* first = nullptr;
    Src* second = nullptr;
    SfxClipPlayer* loop = MakeLoop(first, second);
    GameAudio* audio = MakeGameAudio(nullptr, nullptr, loop);
    EXPECT_EQ(GameAudio::Instance(), audio);
    MakeClip(kGameLevelLoopClip, 10.0f);
    const float start = Now();
    audio->PlayLevelLoop(7);
    EXPECT_EQ(loop->GetCurrentSource(), first);
    // The engine's own looping stays off because the repeats come from starting the other source;
    // a looping source would carry on under the next pass.
    EXPECT_FALSE(Native(first).GetLoop());
    EXPECT_FLOAT_EQ(FaderOn(first)->level, kLoopLevelNormal);
    // Both faders get the level at the start, so the second source already has its target when its
    // first pass fades in.
    EXPECT_FLOAT_EQ(FaderOn(second)->level, kLoopLevelNormal);

    std::vector<std::pair<float, std::string>> passes;
    Src* seen = first;
    // 400 frames of 0.05 s are 20 s. A 10 s clip with a 4 s lead hands over every 6 s, so the
    // changes come at 6, 12 and 18 s and the last pass is then 2 s old.
    for (int i = 0; i < 400; ++i)
    {
        Frames(1, 0.05);
        if (loop->GetCurrentSource() != seen)
        {
            seen = loop->GetCurrentSource();
            passes.emplace_back(Now() - start, seen == first ? "first" : "second");
        }
    }
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_NEAR(passes[0].first, 6.0f, 0.06f);
    EXPECT_EQ(passes[0].second, "second");
    EXPECT_NEAR(passes[1].first, 12.0f, 0.11f);
    EXPECT_EQ(passes[1].second, "first");
    EXPECT_NEAR(passes[2].first, 18.0f, 0.16f);
    EXPECT_EQ(passes[2].second, "second");
    // 2 s into a 6 s fade from silence to the level.
    EXPECT_NEAR(second->get_volume(), kLoopLevelNormal * 2.0f / 6.0f, 0.005f) << "faded in slowly";
    EXPECT_GE(first->get_volume(), 0.0f);

    // A second level only glides.
    const int plays = Plays(first) + Plays(second);
    audio->PlayLevelLoop(8);
    // The loop is already running, so another level changes the faders' level and must not restart
    // or add a pass.
    EXPECT_EQ(Plays(first) + Plays(second), plays);
    EXPECT_TRUE(FaderOn(second)->IsFading().IsTrue() || second->get_volume() >= kLoopLevelNormal);

    // A fading stop: no more passes; each playing source paused after 1 s.
    loop->Stop(Bool::From(true));
    EXPECT_FALSE(loop->HasCurrent().IsTrue());
    // 1.2 s, just past the 1 s fade. The first source's pass began at 12 s and would run to 22 s,
    // so at about 21.2 s it is the delayed pause that silenced it, not the end of its clip.
    Frames(24, 0.05);
    EXPECT_FALSE(first->get_isPlaying().IsTrue());
    EXPECT_FALSE(second->get_isPlaying().IsTrue());
    const int stopped = Plays(first) + Plays(second);
    // The next pass would have been due at 24 s; 10 more seconds go well past it and show that the
    // stop cancelled it.
    Frames(200, 0.05);
    EXPECT_EQ(Plays(first) + Plays(second), stopped);
}

TEST_F(Game_Audio, AShortLoopClipRepeatsAfterItsLengthWithOneWarningAndAStopsPauseSparesANewPass)
{
    Src* first = nullptr;
    Src* second = nullptr;
    SfxClipPlayer* loop = MakeLoop(first, second);
    MakeClip("Blip", 3.0f);
    loop->PlayLoop(Text("Blip"));
    Frames(200, 0.05);  // 10 s: passes at 3, 6 and 9 s
    // The 3 s clip is shorter than the 4 s lead, so length minus lead would be negative and the
    // whole length is used instead. That gives starts at 0, 3, 6 and 9 s, and the warning is given
    // once per clip name, not per pass.
    EXPECT_EQ(Plays(first) + Plays(second), 4);
    EXPECT_EQ(Seen().warnings.size(), 1u);

    // A fading stop while both sources play, then a new loop before the
    // pending pauses: the new pass keeps playing.
    loop->Stop(Bool::From(false));
    MakeClip("Hum", 10.0f);
    loop->PlayLoop(Text("Hum"));
    Frames(140, 0.05);  // 7 s: the second pass started at 6 s
    ASSERT_TRUE(first->get_isPlaying().IsTrue());
    ASSERT_TRUE(second->get_isPlaying().IsTrue());
    loop->Stop(Bool::From(true));
    // 0.2 s into the fade-out, so the pauses of both sources are still pending when the new loop
    // starts.
    Frames(4, 0.05);
    loop->PlayLoop(Text("Hum"));
    Src* current = loop->GetCurrentSource();
    EXPECT_EQ(current, first);
    // 1.5 s takes the clock past both pauses. The second source is paused, while the first, now
    // carrying the new pass, must not be. The new loop's own handover is 6 s after its start, so
    // it cannot have touched the second source yet.
    Frames(30, 0.05);
    EXPECT_TRUE(current->get_isPlaying().IsTrue());
    EXPECT_FALSE(second->get_isPlaying().IsTrue());

    // A missing second source: an error, nothing plays.
    Src* only = MakeSource("Only");
    SfxClipPlayer* broken = MakePlayer<SfxClipPlayer>("Broken");
    broken->firstSource = only;
    broken->PlayLoop(Text("Blip"));
    broken->PlayLoop(Text("Blip"));
    EXPECT_EQ(Seen().errors.back(), kGameAudioNoLoopSourceText);
    // The failure leaves the first source as the current one instead of an empty reference.
    EXPECT_EQ(broken->GetCurrentSource(), only);
}

TEST_F(Game_Audio, VolumeChangesReachPlayingSourcesAtOnceAndHubEventsStopTheLoop)
{
    Src* musicSource = nullptr;
    Src* ambientSource = nullptr;
    Src* first = nullptr;
    Src* second = nullptr;
    MusicClipPlayer* music = MakeMusic(musicSource);
    AmbientClipPlayer* ambient = MakeAmbient(ambientSource);
    SfxClipPlayer* loop = MakeLoop(first, second);
    GameAudio* audio = MakeGameAudio(music, ambient, loop);
    MakeClip("Theme", 60.0f);
    MakeClip("Wind", 60.0f);
    MakeClip(kGameLevelLoopClip, 30.0f);
    audio->PlayMusic(Text("Theme"), Bool::From(false), Bool::From(true));
    audio->PlayLevelLoop(1);
    // Written straight to the fader, so the level changes without starting a fade or touching the
    // volume.
    FaderOn(musicSource)->level = 0.8f;
    // Silent but playing: the new volume at once.
    audio->SetVolume(0.5f);
    // 0.8 x 0.5 = 0.4, set without waiting for a frame even though the fade-in had barely begun.
    EXPECT_FLOAT_EQ(musicSource->get_volume(), 0.4f);
    EXPECT_FLOAT_EQ(first->get_volume(), kLoopLevelNormal * 0.5f);
    EXPECT_EQ(ambientSource->get_volume(), 1.0f) << "not playing: left alone";
    EXPECT_EQ(second->get_volume(), 1.0f);

    EXPECT_FLOAT_EQ(GameAudio::LoopVolumeForLevel(12345), kLoopLevelNormal);
    // The current loop is given up inside Send, before the fade has run, so the next PlayLevelLoop
    // starts a fresh loop instead of gliding the old one.
    EventHub::Instance()->Send(Text(kGameLoopFadeOutEvent));
    EXPECT_FALSE(loop->HasCurrent().IsTrue());
    audio->PlayLevelLoop(1);
    EXPECT_TRUE(loop->HasCurrent().IsTrue());
    EventHub::Instance()->Send(Text(kGameLoopStopEvent));
    EXPECT_FALSE(loop->HasCurrent().IsTrue());
}
}  // namespace

namespace
{
// A level's MusicStart plays the music player's clip again, or the title
// track when it holds none, looped; the game flow's title preload lands on
// the music player's keep list.
TEST_F(Game_Audio, MusicStartPlaysTheCurrentClipOrTheTitleAndTheTitlePreloadIsKept)
{
    Src* musicSource = nullptr;
    MusicClipPlayer* music = MakeMusic(musicSource);
    GameAudio* audio = MakeGameAudio(music, nullptr, nullptr);
    // Neither the title preload nor the hub event is handed a GameAudio, so this one has to be the
    // registered instance first.
    ASSERT_EQ(GameAudio::Instance(), audio);
    MakeClip("Title", 60.0f);
    MakeClip("Theme", 60.0f);

    GameFlow::PreloadTitleMusic();
    ASSERT_NE(music->keepList, nullptr);
    ASSERT_EQ(music->keepList->get_Count(), 1);
    EXPECT_EQ(Utf8(music->keepList->get_Item(0)), "Title");

    // The order matters: both cases share one music player, and the first needs it to have no
    // current clip.
    const struct
    {
        const char* what;
        const char* current;  // null: nothing played before
        const char* heard;
    } cases[] = {{"no music yet", nullptr, "Title"}, {"a theme faded to silence", "Theme", "Theme"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.current != nullptr)
        {
            audio->PlayMusic(Text(c.current), Bool::From(false), Bool::From(true));
            // Silence is below the audible limit, so the event's play of the same name fades the
            // theme back in instead of leaving it alone.
            musicSource->set_volume(0.0f);
        }
        EventHub::Instance()->Send(Text(kGameMusicStartEvent));
        EXPECT_EQ(ClipName(musicSource), c.heard);
        EXPECT_TRUE(Native(musicSource).GetLoop());
        EXPECT_TRUE(FaderOn(musicSource)->IsFading().IsTrue()) << "fading in from silence";
        // Lets the fade finish, so that the next case does not begin with this one still running.
        RunUntil([&] { return !FaderOn(musicSource)->IsFading().IsTrue(); }, 3.0f);
    }
    // Without a music player the call is ignored.
    audio->music = nullptr;
    // There is no value to compare; the check is that Send returns with no music player to forward
    // to.
    EventHub::Instance()->Send(Text(kGameMusicStartEvent));
}
}  // namespace
