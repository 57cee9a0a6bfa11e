/*
 * Loads, plays, fades and pauses the game's music, ambient and level-loop clips. GameAudio is the
 * front: its calls and events go on to MusicClipPlayer, AmbientClipPlayer or SfxClipPlayer, which
 * put clips on engine sources and leave volume ramps to the AudioVolumeFader on the source's game
 * object. A newly set clip starts at volume 0 and is faded up, while a faded stop starts a
 * fade-out and schedules the real pause for the end of the fade's duration, so starting a source
 * again must first cancel that pause. RegisterGameAudio links all this to the game flow, the
 * preferences and the script assembly.
 */
#include "Game/Audio/GameAudio.h"
#include "Game/Tween/TweenSupport.h"

#include <chrono>
#include <ctime>
#include <string>

#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/Preferences.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/Random.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;
using QuarnEngine::AudioClip;
using QuarnEngine::AudioSource;

const char* const kGameLevelLoopClip = "LevelLoop";
// This event and the fade-out one below end in the same branch of GameAudio::HandleEvent, so both
// stop the loop with a fade.
const char* const kGameLoopStopEvent = "LevelLoopStop";
const char* const kGameLoopFadeOutEvent = "LevelLoopFadeOut";
const char* const kGameAmbientCycleEvent = "AmbientCycleStart";
const char* const kGameMusicStartEvent = "MusicStart";
const char* const kGameAudioPreloadFailedText = "Audio: no clip to preload: ";
const char* const kGameAudioPlayFailedText = "Audio: no clip to play: ";
const char* const kGameAudioNoLoopSourceText = "Audio: the level loop has no second source";
const char* const kGameAudioShortLoopText = "Audio: the loop clip is not longer than its lead time: ";

namespace
{
// These names start, stop and schedule methods by text, and the type definitions at the end
// register the methods under the same constants. Renaming a method therefore means keeping its
// constant, its registration and its callers together.
const char* const kFadeToLevelRoutine = "FadeToLevel";
const char* const kFadeOutRoutine = "FadeOut";
const char* const kReplayMethod = "Replay";
const char* const kCrossfadeMethod = "CrossfadeNext";
const char* const kPauseFirstMethod = "PauseFirst";
const char* const kPauseSecondMethod = "PauseSecond";
const float kAmbientInitialPlaySpan = 150.0f;
const float kAmbientSilenceSpan = 200.0f;
// StartCycle compares the clip's position with this: below 30 seconds it plans two passes of the
// clip, from 30 seconds on three.
const float kAmbientLongPlayThreshold = 30.0f;
// The ambient fade-out begins this many seconds before the end of the last planned pass.
const float kAmbientFadeLead = 6.0f;

struct GameAudioStatics
{
    GameAudio* instance;
};

ManagedString* AudioText(const char* text)
{
    return mr::StringFromUtf8(text);
}

bool AudioIsEmpty(ManagedString* text)
{
    return text == nullptr || text->length == 0;
}

bool AudioSameName(ManagedString* a, ManagedString* b)
{
    // A null name counts as the empty one.
    if (AudioIsEmpty(a) || AudioIsEmpty(b))
        return AudioIsEmpty(a) && AudioIsEmpty(b);
    return mr::StringEquals(a, b);
}

float AudioMusicVolume()
{
    return Preferences::Instance()->GetMusicVolume();
}

float AudioClamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Reports the text followed by the name; a null name adds nothing, so callers can pass on whatever
// name they were given.
void AudioReportWithName(const char* text, ManagedString* name)
{
    const std::string line = std::string(text) + (name != nullptr ? mr::StringToUtf8(name) : std::string());
    QuarnEngine::ScriptDebug::ReportError(AudioText(line.c_str()));
}

// Gives null both for a dead source and for a source without a live fader, so callers need only
// one check before they fade.
AudioVolumeFader* FaderOf(AudioSource* source)
{
    if (!tweensupport::IsAlive(source))
        return nullptr;
    AudioVolumeFader* fader = source->get_gameObject()->GetComponent<AudioVolumeFader>();
    return tweensupport::IsAlive(fader) ? fader : nullptr;
}

// Null covers a missing cache, a null name, an unknown name and an entry that holds no clip;
// callers treat all of these as "not loaded".
AudioClip* CachedClip(AudioClipCache* cache, ManagedString* name)
{
    ManagedObject* clip = nullptr;
    if (cache == nullptr || name == nullptr || !cache->TryGetValue(name, clip).IsTrue())
        return nullptr;
    return static_cast<AudioClip*>(clip);
}

// The shared preload: true when the cache holds the clip afterwards.
bool PreloadInto(AudioClipCache* cache, ManagedString* name)
{
    // A clip that is already cached is not loaded again, so preloading the same name twice costs
    // only a lookup.
    if (CachedClip(cache, name) != nullptr)
        return true;
    AudioClip* clip = GameFlow::LoadAudioClip(name);
    if (clip == nullptr)
    {
        AudioReportWithName(kGameAudioPreloadFailedText, name);
        return false;
    }
    cache->set_Item(name, clip);
    return true;
}

// Removes the source's clip from the cache and the engine, clears it.
void UnloadSourceClip(AudioSource* source, AudioClipCache* cache)
{
    if (!tweensupport::IsAlive(source))
        return;
    AudioClip* clip = source->get_clip();
    if (clip == nullptr)
        return;
    // Every cache entry of that clip goes (its name may differ from the key).
    for (int32_t i = 0; cache != nullptr && i < cache->get_EntryCount(); ++i)
    {
        // Entries are compared by clip and not by name, and unused slots are skipped because their
        // contents mean nothing.
        if (cache->IsEntryUsed(i) && cache->values->Data()[i] == clip)
        {
            cache->Remove(cache->keys->Data()[i]);
            // Remove changes the table under the loop, so the scan starts over; i becomes 0 after
            // the increment. It ends because every restart has one matching entry fewer.
            i = -1;
        }
    }
    // The cache entries are gone by now, so no later lookup can hand out the unloaded clip.
    QuarnEngine::Resources::UnloadAsset(clip);
    source->set_clip(nullptr);
}

// Sets the volume at once, without a fade. The fader's level scales the preference: level 0.5 at
// music volume 0.8 gives 0.4, and a source without a fader counts as level 1. Sources that are not
// playing are skipped, since a new clip starts at 0 and its fade reads the preference itself.
void ApplyVolumeTo(AudioSource* source, float musicVolume)
{
    if (!tweensupport::IsAlive(source) || !source->get_isPlaying().IsTrue())
        return;
    AudioVolumeFader* fader = FaderOf(source);
    const float level = fader != nullptr ? fader->level : 1.0f;
    source->set_volume(level * musicVolume);
}

// --- The fader's two fades ---

struct FaderRoutine : mr::Iterator
{
    AudioVolumeFader* fader;
    // Chosen once, on the first step, and then kept, so that the end test knows from which side
    // the volume approaches the target.
    int32_t direction;  // +1 up, -1 down, 0 not chosen
    Bool toSilence;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kFaderRoutineTable = {{}, &FaderRoutine::Step};

// The fade's current target.
float FaderTarget(FaderRoutine* routine)
{
    return routine->toSilence.IsTrue() ? 0.0f : AudioClamp01(routine->fader->level * AudioMusicVolume());
}

// Every regular end of a fade goes through here. State -1 makes later steps return at once, and
// clearing fading lets AudioVolumeFader::SetLevel start a fade again.
Bool FaderFinish(FaderRoutine* routine)
{
    routine->state = -1;
    routine->current = nullptr;
    routine->fader->fading = Bool::From(false);
    return Bool::From(false);
}

// Moves the volume by one step and returns true while the fade has to go on. The source is checked
// on each step because it can be destroyed between two of them.
Bool FaderRoutine::Step(mr::Iterator* self)
{
    FaderRoutine* routine = static_cast<FaderRoutine*>(self);
    AudioVolumeFader* fader = routine->fader;
    if (routine->state < 0)
        return Bool::From(false);
    AudioSource* source = fader->source;
    if (!tweensupport::IsAlive(source))
        return FaderFinish(routine);
    if (routine->state == 0)
    {
        fader->fading = Bool::From(true);
        routine->state = 1;
        const float volume = source->get_volume();
        const float target = FaderTarget(routine);
        // Example: volume 0 with target 0.6 gives +1, volume 0.6 with target 0 gives -1. Equal
        // values give 0 and the fade ends without touching the source.
        routine->direction = volume < target ? 1 : (volume > target ? -1 : 0);
        if (routine->direction == 0)
            return FaderFinish(routine);
    }
    const float target = FaderTarget(routine);
    const float volume = source->get_volume();
    // The volume is read back from the source on each step, so a value set from outside, as by
    // ApplyVolumeTo, becomes the point from which the fade goes on.
    const bool more = routine->direction > 0 ? volume < target : volume > target;
    if (!more)
        return FaderFinish(routine);
    // A level or duration of 0 or less would never get there: jump.
    if (!(fader->level > 0.0f) || !(fader->duration > 0.0f))
    {
        source->set_volume(target);
        return FaderFinish(routine);
    }
    // The speed is measured by the level and not by the actual distance: duration is the time for
    // going between 0 and the full level. With level 0.5, a duration of 2 and a frame of 0.02
    // seconds the step is 0.005, so 0.5 takes 100 steps; at music volume 0.4 the target is 0.2 and
    // is reached after about 40.
    const float step = QuarnEngine::Time::get_deltaTime() / fader->duration * fader->level;
    source->set_volume(volume + (routine->direction > 0 ? step : -step));
    routine->current = nullptr;
    return Bool::From(true);
}

System::Collections::IEnumerator* NewFaderRoutine(AudioVolumeFader* fader, bool toSilence)
{
    FaderRoutine* routine = mr::New<FaderRoutine>();
    routine->fader = fader;
    routine->toSilence = Bool::From(toSilence);
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- Delayed pauses ---

void MusicPauseNowAction(MusicClipPlayer* player)
{
    player->pendingPause = nullptr;
    player->PauseNow();
}

void AmbientPauseNowAction(AmbientClipPlayer* player)
{
    player->pendingPause = nullptr;
    player->PauseNow();
}

// Keeps at most one delayed pause per player: an earlier one is stopped before the new one takes
// its place. The coroutine is stored in pendingPause because that handle is what
// CancelDelayedPause needs to stop it.
template<class Player>
void StartDelayedPause(Player* player, void (*action)(Player*), float seconds)
{
    if (player->pendingPause != nullptr)
        player->StopCoroutine(player->pendingPause);
    GameAction* callback = mr::DelegateFromFunction<GameAction>(player, action);
    player->pendingPause = CoroutineHelpers::DelayedAction(player, callback, seconds);
    player->StartCoroutine(player->pendingPause);
}

// True when a pause was pending: its fade-out is then taken back.
template<class Player>
bool CancelDelayedPause(Player* player)
{
    if (player->pendingPause == nullptr)
        return false;
    player->StopCoroutine(player->pendingPause);
    player->pendingPause = nullptr;
    return true;
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(FaderRoutine);

// Makes a random seed from the local wall clock: 100-nanosecond ticks since year 1, cut to their
// low 32 bits. Those bits wrap about every 429 seconds, and the result can be negative.
int32_t GameAudioClockSeed()
{
    // 100-ns ticks from 0001-01-01 to 1970-01-01.
    const int64_t kEpochTicks = 621355968000000000LL;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t unixTicks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    const std::time_t seconds = static_cast<std::time_t>(unixTicks / 10000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The offset from UTC is in seconds and a second has 10,000,000 ticks, so a zone one hour
    // ahead adds 36,000,000,000.
    const int64_t ticks = kEpochTicks + unixTicks + static_cast<int64_t>(local.tm_gmtoff) * 10000000;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ticks) & 0xffffffffu));
}

// --- AudioVolumeFader ---

void AudioVolumeFader::Construct(ManagedObject* self)
{
    AudioVolumeFader* fader = static_cast<AudioVolumeFader*>(self);
    fader->level = 1.0f;
    fader->duration = kFaderNormalSeconds;
}

// A live source on the same object replaces whatever the field held; without one the field stays
// as it was.
void AudioVolumeFader::Awake()
{
    AudioSource* own = get_gameObject()->GetComponent<AudioSource>();
    if (tweensupport::IsAlive(own))
        source = own;
}

// Starts a fade up to the level or down to silence. Both coroutines are stopped first, since two
// fades running together would pull the same volume in opposite directions. The duration is set
// before that, as the steps read it while they run.
void AudioVolumeFader::Fade(Bool fadeIn, Bool slow)
{
    duration = slow.IsTrue() ? kFaderSlowSeconds : kFaderNormalSeconds;
    StopCoroutine(AudioText(kFadeToLevelRoutine));
    StopCoroutine(AudioText(kFadeOutRoutine));
    StartCoroutine(AudioText(fadeIn.IsTrue() ? kFadeToLevelRoutine : kFadeOutRoutine));
}

// Stores the new level and, if asked, fades to it.
void AudioVolumeFader::SetLevel(Bool startFade, Bool slow, float newLevel)
{
    level = newLevel;
    // A running FadeToLevel reads the level on each step, so storing it is enough; a second
    // coroutine would move the same volume twice per frame. The duration is left alone too, which
    // keeps the speed setting of the running fade.
    if (!startFade.IsTrue() || fading.IsTrue())
        return;
    duration = slow.IsTrue() ? kFaderSlowSeconds : kFaderNormalSeconds;
    StartCoroutine(AudioText(kFadeToLevelRoutine));
}

System::Collections::IEnumerator* AudioVolumeFader::FadeToLevel()
{
    return NewFaderRoutine(this, false);
}

System::Collections::IEnumerator* AudioVolumeFader::FadeOut()
{
    return NewFaderRoutine(this, true);
}

// --- MusicClipPlayer ---

void MusicClipPlayer::Construct(ManagedObject* self)
{
    MusicClipPlayer* player = static_cast<MusicClipPlayer*>(self);
    player->current = AudioText("");
    player->cache = mr::New<AudioClipCache>();
    player->keepList = mr::New<List<ManagedString*>>();
}

// Returns whether the clip is in the cache afterwards. With keep, the name goes on the keep list
// even when loading failed, so a clip that Play loads later under that name is still spared from
// unloading; a name is listed only once.
Bool MusicClipPlayer::Preload(ManagedString* name, Bool keep)
{
    const bool loaded = PreloadInto(cache, name);
    if (keep.IsTrue() && name != nullptr && !keepList->Contains(name).IsTrue())
        keepList->Add(name);
    return Bool::From(loaded);
}

// Switches to a track, restarts the current one when forced, or just brings it back up when it was
// fading out. Returns true only when a different clip was started; a forced restart of the same
// track returns false.
Bool MusicClipPlayer::Play(ManagedString* name, Bool force, Bool loop)
{
    // Must come before anything else: a pause left waiting from an earlier faded Pause would
    // silence the track that is about to play.
    const bool resumed = CancelDelayedPause(this);
    const bool same = AudioSameName(name, current);
    if (same && !force.IsTrue())
    {
        // The track is already the current one, so its position is kept and only the volume is
        // raised, and only when a fade-out was taken back or the source is too quiet to hear.
        if (tweensupport::IsAlive(source) && (resumed || source->get_volume() < kMusicAudibleVolume))
        {
            if (AudioVolumeFader* fader = FaderOf(source))
                fader->Fade(Bool::From(true), Bool::From(false));
        }
        return Bool::From(false);
    }
    if (!tweensupport::IsAlive(source))
        return Bool::From(false);
    bool started = false;
    if (!same)
    {
        // A kept clip (or every clip, with keep all) stays loaded.
        if (!keepAll.IsTrue() && !KeepsSourceClip())
            UnloadCurrent();
        AudioClip* clip = CachedClip(cache, name);
        if (clip == nullptr)
            clip = GameFlow::LoadAudioClip(name);
        if (clip == nullptr)
        {
            AudioReportWithName(kGameAudioPlayFailedText, name);
            return Bool::From(false);
        }
        // Only with keep all does Play itself fill the cache. Otherwise a clip loaded here is held
        // by the source alone and is loaded again the next time, unless Preload cached it.
        if (keepAll.IsTrue() && CachedClip(cache, name) == nullptr)
            cache->set_Item(name, clip);
        source->set_clip(clip);
        source->Play();
        source->set_loop(loop);
        // Starting at 0 gives the fade further down its full way up and avoids a burst at the
        // volume left by the previous track.
        source->set_volume(0.0f);
        current = name;
        started = true;
    }
    else
    {
        source->Stop();
        source->Play();
        source->set_loop(loop);
    }
    // A replay scheduled for the earlier start would restart the track too soon, so it is dropped
    // before a new one may be planned.
    if (IsInvoking(AudioText(kReplayMethod)).IsTrue())
        CancelInvoke(AudioText(kReplayMethod));
    if (!loop.IsTrue())
    {
        AudioClip* clip = source->get_clip();
        const float length = clip != nullptr ? clip->get_length() : 0.0f;
        // A track that does not loop is started again after its length plus the gap. Replay then
        // calls Play with force and without loop, which comes back to this line, so the track
        // repeats with a pause in between until something cancels it.
        Invoke(AudioText(kReplayMethod), length + kMusicReplayGap);
    }
    if (started)
    {
        if (AudioVolumeFader* fader = FaderOf(source))
            fader->Fade(Bool::From(true), Bool::From(false));
        return Bool::From(true);
    }
    if (resumed || source->get_volume() < kMusicAudibleVolume)
    {
        if (AudioVolumeFader* fader = FaderOf(source))
            fader->Fade(Bool::From(true), Bool::From(false));
    }
    return Bool::From(false);
}

// Looks at two names, since the current name alone is not enough: PauseNow resets it while the
// source still holds its clip. The clip's own name can then still find it on the keep list.
bool MusicClipPlayer::KeepsSourceClip()
{
    if (keepList->Contains(current).IsTrue())
        return true;
    AudioClip* clip = tweensupport::IsAlive(source) ? source->get_clip() : nullptr;
    ManagedString* clipName = clip != nullptr ? clip->get_name() : nullptr;
    return clipName != nullptr && keepList->Contains(clipName).IsTrue();
}

void MusicClipPlayer::Replay()
{
    if (!AudioIsEmpty(current))
        Play(current, Bool::From(true), Bool::From(false));
}

// Cancels the replay in any case, even when nothing is playing, because the gap between two
// replays is just such a moment and the track would otherwise return by itself. Without a fader
// the source pauses at once.
void MusicClipPlayer::Pause(Bool fade)
{
    CancelInvoke(AudioText(kReplayMethod));
    if (!tweensupport::IsAlive(source) || !source->get_isPlaying().IsTrue())
        return;
    AudioVolumeFader* fader = FaderOf(source);
    if (fade.IsTrue() && fader != nullptr)
    {
        fader->Fade(Bool::From(false), Bool::From(false));
        // The duration is asked for after Fade, which chooses it, so that the pause falls at the
        // end of this fade.
        StartDelayedPause(this, &MusicPauseNowAction, fader->GetDuration());
        return;
    }
    source->Pause();
}

// Ends a faded pause. Resetting current makes the next Play of the same track go through the full
// start instead of treating the paused track as still playing.
void MusicClipPlayer::PauseNow()
{
    current = AudioText("");
    if (tweensupport::IsAlive(source))
        source->Pause();
}

void MusicClipPlayer::ApplyVolume(float musicVolume)
{
    ApplyVolumeTo(source, musicVolume);
}

// Leaves current alone when the source holds no clip; otherwise it resets it together with the
// clip, so the name never refers to a clip that has been unloaded here.
void MusicClipPlayer::UnloadCurrent()
{
    if (!tweensupport::IsAlive(source) || source->get_clip() == nullptr)
        return;
    UnloadSourceClip(source, cache);
    current = AudioText("");
}

// --- AmbientClipPlayer ---

void AmbientClipPlayer::Construct(ManagedObject* self)
{
    AmbientClipPlayer* player = static_cast<AmbientClipPlayer*>(self);
    player->playSpan = kAmbientInitialPlaySpan;
    player->silenceSpan = kAmbientSilenceSpan;
    player->longPlayThreshold = kAmbientLongPlayThreshold;
    player->current = AudioText("");
    player->cache = mr::New<AudioClipCache>();
}

void AmbientClipPlayer::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void AmbientClipPlayer::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

// Alternates between a playing phase (1) and a silent phase (0), with one timer for both. In the
// silent phase the source is only faded down, not paused.
void AmbientClipPlayer::Update()
{
    if (!running.IsTrue())
        return;
    timer += QuarnEngine::Time::get_deltaTime();
    if (phase == 1)
    {
        if (timer >= playSpan)
        {
            if (AudioVolumeFader* fader = FaderOf(source))
                fader->Fade(Bool::From(false), Bool::From(true));
            // The silent span is counted from the start of the fade-out, so the fade's own time is
            // part of it.
            timer = 0.0f;
            phase = 0;
        }
        return;
    }
    if (timer >= silenceSpan)
    {
        // Forcing the current clip restarts it from its beginning. This has to precede StartCycle,
        // which reads the position to work out the next playing span.
        if (!AudioIsEmpty(current))
            Play(current, Bool::From(true), Bool::From(true));
        StartCycle();
        // Nothing to play: the cycles end rather than retry every frame.
        if (phase == 0)
            running = Bool::From(false);
    }
}

Bool AmbientClipPlayer::Preload(ManagedString* name)
{
    return Bool::From(PreloadInto(cache, name));
}

// Works like the music player's Play with three differences: its fades are slow, it plans no
// replay, and a clip that cannot be loaded only gives false, without a report.
Bool AmbientClipPlayer::Play(ManagedString* name, Bool force, Bool loop)
{
    const bool resumed = CancelDelayedPause(this);
    const bool same = AudioSameName(name, current);
    bool started = false;
    if (!tweensupport::IsAlive(source))
        return Bool::From(false);
    if (!same)
    {
        if (!keepAll.IsTrue())
            UnloadCurrent();
        AudioClip* clip = CachedClip(cache, name);
        if (clip == nullptr)
            clip = GameFlow::LoadAudioClip(name);
        if (clip == nullptr)
            return Bool::From(false);
        if (keepAll.IsTrue() && CachedClip(cache, name) == nullptr)
            cache->set_Item(name, clip);
        source->set_clip(clip);
        source->Play();
        source->set_loop(loop);
        source->set_volume(0.0f);
        current = name;
        started = true;
    }
    else if (force.IsTrue())
    {
        source->Stop();
        source->Play();
        source->set_loop(loop);
    }
    AudioVolumeFader* fader = FaderOf(source);
    if (started)
    {
        if (fader != nullptr)
            fader->Fade(Bool::From(true), Bool::From(true));
        return Bool::From(true);
    }
    if ((resumed || source->get_volume() < kMusicAudibleVolume) && fader != nullptr)
        fader->Fade(Bool::From(true), Bool::From(true));
    return Bool::From(false);
}

// Also ends the cycle, whether or not the source is playing, so that Update does not bring the
// clip back after its silent span.
void AmbientClipPlayer::Pause(Bool fade)
{
    if (tweensupport::IsAlive(source) && source->get_isPlaying().IsTrue())
    {
        AudioVolumeFader* fader = FaderOf(source);
        if (fade.IsTrue() && fader != nullptr)
        {
            fader->Fade(Bool::From(false), Bool::From(false));
            StartDelayedPause(this, &AmbientPauseNowAction, fader->GetDuration());
        }
        else
            source->Pause();
    }
    running = Bool::From(false);
}

// Differs from Pause by its slow fade, and the delayed pause is moved back to match.
void AmbientClipPlayer::FadeOutAndPause()
{
    if (tweensupport::IsAlive(source) && source->get_isPlaying().IsTrue())
    {
        AudioVolumeFader* fader = FaderOf(source);
        if (fader != nullptr)
        {
            fader->Fade(Bool::From(false), Bool::From(true));
            StartDelayedPause(this, &AmbientPauseNowAction, fader->GetDuration());
        }
        else
            source->Pause();
    }
    running = Bool::From(false);
}

// Begins a playing phase from wherever the clip stands now. Without a live source or a clip it
// returns before changing phase, which is how Update learns that there is nothing to play.
void AmbientClipPlayer::StartCycle()
{
    if (!tweensupport::IsAlive(source))
        return;
    AudioClip* clip = source->get_clip();
    if (clip == nullptr)
        return;
    running = Bool::From(true);
    phase = 1;
    timer = 0.0f;
    if (AudioVolumeFader* fader = FaderOf(source))
        fader->Fade(Bool::From(true), Bool::From(true));
    const float position = source->get_time();
    const float passes = position < longPlayThreshold ? 2.0f : 3.0f;
    // Plays to just before the end of a whole pass. For a 60-second clip at position 10, two
    // passes give 120 - 10 - 6 = 104 seconds; at position 40, three passes give 180 - 40 - 6 =
    // 134.
    playSpan = clip->get_length() * passes - position - kAmbientFadeLead;
}

void AmbientClipPlayer::ApplyVolume(float musicVolume)
{
    ApplyVolumeTo(source, musicVolume);
}

void AmbientClipPlayer::UnloadCurrent()
{
    if (!tweensupport::IsAlive(source) || source->get_clip() == nullptr)
        return;
    UnloadSourceClip(source, cache);
    current = AudioText("");
}

void AmbientClipPlayer::PauseNow()
{
    current = AudioText("");
    if (tweensupport::IsAlive(source))
        source->Pause();
}

// GetEventTypes asks for the cycle event alone, so the event's type is not checked here.
void AmbientClipPlayer::HandleEvent(ManagedObject* self, GameEvent*)
{
    static_cast<AmbientClipPlayer*>(self)->StartCycle();
}

List<ManagedString*>* AmbientClipPlayer::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kGameAmbientCycleEvent});
}

// --- SfxClipPlayer ---

void SfxClipPlayer::Construct(ManagedObject* self)
{
    SfxClipPlayer* player = static_cast<SfxClipPlayer*>(self);
    player->leadTime = kLoopLeadSeconds;
    player->cache = mr::New<AudioClipCache>();
    player->currentName = AudioText("");
}

Bool SfxClipPlayer::Preload(ManagedString* name)
{
    return Bool::From(PreloadInto(cache, name));
}

// Starts one pass of the loop on the source that is not current and schedules the next pass. The
// sources take turns so that the end of one pass can overlap the start of the next; the engine's
// own looping could not do that and is switched off.
void SfxClipPlayer::PlayLoop(ManagedString* name)
{
    currentName = name;
    if (CachedClip(cache, name) == nullptr)
        Preload(name);
    // With no current source, as after Stop, the first source is taken.
    const bool onFirst = currentSource != nullptr && currentSource == firstSource;
    AudioSource* next = onFirst ? secondSource : firstSource;
    if (!tweensupport::IsAlive(next))
    {
        QuarnEngine::ScriptDebug::ReportError(AudioText(kGameAudioNoLoopSourceText));
        return;
    }
    AudioClip* clip = CachedClip(cache, name);
    // Nothing is reported here because the failed Preload above has already done so.
    if (clip == nullptr)
        return;
    // A stop's pending pause of this source would cut the new pass.
    CancelInvoke(AudioText(next == firstSource ? kPauseFirstMethod : kPauseSecondMethod));
    next->set_clip(clip);
    next->set_loop(Bool::From(false));
    next->Play();
    next->set_volume(0.0f);
    currentSource = next;
    const float length = clip->get_length();
    // The next pass starts this much before the end: a 30-second clip with a lead time of 5
    // crossfades after 25 seconds.
    float delay = length - leadTime;
    if (!(length > leadTime))
    {
        // Warns once while the same clip keeps coming round, not on each pass. The null test is
        // needed because AudioSameName treats null like an empty name, so an empty name would
        // otherwise count as already warned about.
        if (!AudioSameName(warnedName, name) || warnedName == nullptr)
        {
            warnedName = name;
            const std::string line = std::string(kGameAudioShortLoopText) + mr::StringToUtf8(name);
            QuarnEngine::ScriptDebug::ReportWarning(AudioText(line.c_str()));
        }
        // Too short for an overlap, so the next pass follows when this one ends.
        delay = length;
    }
    // A clip of length 0 gets no next pass; scheduling one would restart it without end.
    if (delay > 0.0f)
        Invoke(AudioText(kCrossfadeMethod), delay);
    if (AudioVolumeFader* fader = FaderOf(next))
        fader->Fade(Bool::From(true), Bool::From(true));
}

// Fades the outgoing source before PlayLoop, because that call makes the other source the current
// one. The old source needs no pause, as it does not loop and runs out by itself.
void SfxClipPlayer::CrossfadeNext()
{
    if (AudioVolumeFader* fader = FaderOf(currentSource))
        fader->Fade(Bool::From(false), Bool::From(true));
    PlayLoop(currentName);
}

Bool SfxClipPlayer::HasCurrent()
{
    return Bool::From(currentSource != nullptr);
}

// Both faders get the level, so the next pass on the other source rises to the same loudness. Only
// the current source may also fade to it now.
void SfxClipPlayer::SetLevel(Bool startFade, Bool slow, float level)
{
    for (AudioSource* source : {firstSource, secondSource})
    {
        if (AudioVolumeFader* fader = FaderOf(source))
            fader->level = level;
    }
    if (AudioVolumeFader* fader = FaderOf(currentSource))
        fader->SetLevel(startFade, slow, level);
}

// Cancels the coming crossfade first, or it would start the loop again. Both sources are then
// handled, since in the middle of a crossfade both are heard.
void SfxClipPlayer::Stop(Bool fade)
{
    CancelInvoke(AudioText(kCrossfadeMethod));
    const char* pauses[] = {kPauseFirstMethod, kPauseSecondMethod};
    AudioSource* sources[] = {firstSource, secondSource};
    for (int i = 0; i < 2; ++i)
    {
        AudioSource* source = sources[i];
        if (!tweensupport::IsAlive(source) || !source->get_isPlaying().IsTrue())
            continue;
        AudioVolumeFader* fader = FaderOf(source);
        if (fade.IsTrue() && fader != nullptr)
        {
            fader->Fade(Bool::From(false), Bool::From(false));
            // Each source has its own pause method, so PlayLoop can cancel the pause of the one it
            // reuses and let the other still happen.
            Invoke(AudioText(pauses[i]), fader->GetDuration());
        }
        else
            source->Pause();
    }
    // From here HasCurrent gives false, so PlayLevelLoop starts a new loop even while the old one
    // is still fading out.
    currentSource = nullptr;
}

void SfxClipPlayer::ApplyVolume(float musicVolume)
{
    ApplyVolumeTo(firstSource, musicVolume);
    ApplyVolumeTo(secondSource, musicVolume);
}

AudioSource* SfxClipPlayer::GetCurrentSource()
{
    return currentSource;
}

void SfxClipPlayer::PauseFirst()
{
    if (tweensupport::IsAlive(firstSource))
        firstSource->Pause();
}

void SfxClipPlayer::PauseSecond()
{
    if (tweensupport::IsAlive(secondSource))
        secondSource->Pause();
}

// --- GameAudio ---

GameAudio* GameAudio::Instance()
{
    return mr::StaticsOf<GameAudio, GameAudioStatics>().instance;
}

void GameAudio::Awake()
{
    QuarnEngine::Random::set_seed(GameAudioClockSeed());
    mr::StaticsOf<GameAudio, GameAudioStatics>().instance = this;
    // Keeps the object across scene changes, so music can go on from one scene into the next.
    QuarnEngine::Object::DontDestroyOnLoad(get_gameObject());
}

void GameAudio::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void GameAudio::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void GameAudio::PreloadLoopClip(ManagedString* name)
{
    if (tweensupport::IsAlive(loop))
        loop->Preload(name);
}

// Plays the level loop at the loudness for this level. A loop that is already running is not
// restarted; it only fades slowly to the new level.
void GameAudio::PlayLevelLoop(int32_t levelId)
{
    if (!tweensupport::IsAlive(loop))
        return;
    const float level = LoopVolumeForLevel(levelId);
    if (loop->HasCurrent().IsTrue())
    {
        loop->SetLevel(Bool::From(true), Bool::From(true), level);
        return;
    }
    // The level is stored before the loop starts, because the fade-in that PlayLoop begins takes
    // its target from it.
    loop->SetLevel(Bool::From(false), Bool::From(true), level);
    loop->PlayLoop(AudioText(kGameLevelLoopClip));
}

// A level without an entry in the table gets the normal loudness.
float GameAudio::LoopVolumeForLevel(int32_t levelId)
{
    LevelInfoEntry* info = LevelInfoTable::GetLevelInfo(levelId);
    return info != nullptr && info->quietLoop != 0 ? kLoopLevelQuiet : kLoopLevelNormal;
}

Bool GameAudio::PreloadMusic(ManagedString* name, Bool keep)
{
    return tweensupport::IsAlive(music) ? music->Preload(name, keep) : Bool::From(false);
}

Bool GameAudio::PlayMusic(ManagedString* name, Bool force, Bool loopFlag)
{
    return tweensupport::IsAlive(music) ? music->Play(name, force, loopFlag) : Bool::From(false);
}

Bool GameAudio::PlayAmbient(ManagedString* name, Bool force, Bool loopFlag)
{
    return tweensupport::IsAlive(ambient) ? ambient->Play(name, force, loopFlag) : Bool::From(false);
}

void GameAudio::StopLoop(Bool fade)
{
    if (tweensupport::IsAlive(loop))
        loop->Stop(fade);
}

void GameAudio::PauseMusic(Bool fade)
{
    if (tweensupport::IsAlive(music))
        music->Pause(fade);
}

void GameAudio::PauseAmbient(Bool fade)
{
    if (tweensupport::IsAlive(ambient))
        ambient->Pause(fade);
}

void GameAudio::SetVolume(float musicVolume)
{
    if (tweensupport::IsAlive(loop))
        loop->ApplyVolume(musicVolume);
    if (tweensupport::IsAlive(music))
        music->ApplyVolume(musicVolume);
    if (tweensupport::IsAlive(ambient))
        ambient->ApplyVolume(musicVolume);
}

// Goes on with the current track, or takes the title track when there is none. Without force, a
// track that is already audible is not interrupted.
void GameAudio::StartMusic()
{
    if (!tweensupport::IsAlive(music))
        return;
    ManagedString* name = music->current;
    if (name == nullptr || mr::StringEqualsUtf8(name, ""))
        name = AudioText(kGameTitleTrackName);
    music->Play(name, Bool::From(false), Bool::From(true));
}

// Only the music event is told apart. The two loop events, and also a null event or one without a
// type, stop the loop with a fade.
void GameAudio::HandleEvent(ManagedObject* self, GameEvent* event)
{
    GameAudio* audio = static_cast<GameAudio*>(self);
    if (event != nullptr && event->type != nullptr && mr::StringEqualsUtf8(event->type, kGameMusicStartEvent))
        audio->StartMusic();
    else
        audio->StopLoop(Bool::From(true));
}

List<ManagedString*>* GameAudio::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kGameLoopStopEvent, kGameLoopFadeOutEvent, kGameMusicStartEvent});
}

// --- Registration ---

namespace
{
const EventListenerVTable kAmbientAsListener = {&AmbientClipPlayer::HandleEvent, &AmbientClipPlayer::GetEventTypes};
const EventListenerVTable kGameAudioAsListener = {&GameAudio::HandleEvent, &GameAudio::GetEventTypes};

// Adds the sound player's classes too, so that a single assembly extension covers all audio types.
void AddAllGameAudioClasses(mr::AssemblyBuilder& assembly)
{
    AddGameAudioClasses(assembly);
    AddSoundPlayerClasses(assembly);
}

// The interface's click of the game flow, on the sound player when one exists.
void PlayGameUiSound(ManagedString* name)
{
    if (SoundPlayer* player = SoundPlayer::Instance(); player != nullptr && tweensupport::IsAlive(player))
        player->PlaySfx(name);
}

// The game flow's preload of the title track, kept, on the game audio
// when one exists.
void PreloadGameMusic(ManagedString* name)
{
    if (GameAudio* audio = GameAudio::Instance(); audio != nullptr && tweensupport::IsAlive(audio))
        audio->PreloadMusic(name, Bool::From(true));
}

// The preferences' music volume, on the game audio while one exists.
void ApplyGameMusicVolume(float musicVolume)
{
    if (GameAudio* audio = GameAudio::Instance(); audio != nullptr && tweensupport::IsAlive(audio))
        audio->SetVolume(musicVolume);
}
}  // namespace

// Installs the hooks through which the game flow and the preferences reach the audio. The
// callbacks look up their player at each call, so this can run before any player exists; until
// then they do nothing.
void RegisterGameAudio()
{
    SetGameUiSoundPlayer(&PlayGameUiSound);
    SetGameMusicPreloader(&PreloadGameMusic);
    // Value-initialised, so the listeners not set here stay null.
    PreferenceListeners listeners{};
    listeners.applyMusicVolume = &ApplyGameMusicVolume;
    InstallPreferenceListeners(listeners);
    RegisterSoundTableDocument();
    AddGameAssemblyExtension(&AddAllGameAudioClasses);
}

// The name mentions only FadeToLevel, but FadeOut creates this same type.
QUARN_DEFINE_MANAGED_TYPE(FaderRoutine)
{
    builder.Name("", "<FadeToLevel>c__Iterator0").Base<mr::Iterator>().VTable(&kFaderRoutineTable);
    builder.Field("fader", &FaderRoutine::fader).Field("direction", &FaderRoutine::direction);
    builder.Field("toSilence", &FaderRoutine::toSilence);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(AudioVolumeFader)
{
    using namespace gamecore;
    typedef AudioVolumeFader F;
    builder.Name("", "AudioVolumeFader").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("source", &F::source).Field("level", &F::level).Field("duration", &F::duration).Field("fading", &F::fading);
    builder.Constructor(&F::Construct);
    builder.Method("Awake", &F::Awake, kGamePrivate).Method("Fade", &F::Fade, kGamePublic);
    builder.Method("SetLevel", &F::SetLevel, kGamePublic).Method("GetDuration", &F::GetDuration, kGamePublic);
    builder.Method("IsFading", &F::IsFading, kGamePublic);
    // Fade and SetLevel start these two by name, so they must be registered although they are
    // private.
    builder.Method(kFadeToLevelRoutine, &F::FadeToLevel, kGamePrivate).Method(kFadeOutRoutine, &F::FadeOut, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(MusicClipPlayer)
{
    using namespace gamecore;
    typedef MusicClipPlayer M;
    builder.Name("", "MusicClipPlayer").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("source", &M::source).Field("current", &M::current).Field("cache", &M::cache);
    builder.Field("keepList", &M::keepList).Field("keepAll", &M::keepAll).Field("pendingPause", &M::pendingPause);
    builder.Constructor(&M::Construct);
    builder.Method("Preload", &M::Preload, kGamePublic).Method("Play", &M::Play, kGamePublic);
    builder.Method("Pause", &M::Pause, kGamePublic).Method("ApplyVolume", &M::ApplyVolume, kGamePublic);
    builder.Method("UnloadCurrent", &M::UnloadCurrent, kGamePublic).Method(kReplayMethod, &M::Replay, kGamePublic);
    builder.Method("PauseNow", &M::PauseNow, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(AmbientClipPlayer)
{
    using namespace gamecore;
    typedef AmbientClipPlayer A;
    builder.Name("", "AmbientClipPlayer").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("playSpan", &A::playSpan).Field("silenceSpan", &A::silenceSpan);
    builder.Field("longPlayThreshold", &A::longPlayThreshold).Field("source", &A::source).Field("current", &A::current);
    builder.Field("cache", &A::cache).Field("keepAll", &A::keepAll).Field("phase", &A::phase).Field("running", &A::running);
    builder.Field("timer", &A::timer).Field("pendingPause", &A::pendingPause);
    builder.Constructor(&A::Construct);
    builder.Implements<EventListener>(&kAmbientAsListener);
    builder.Method("OnEnable", &A::OnEnable, kGamePrivate).Method("OnDisable", &A::OnDisable, kGamePrivate);
    builder.Method("Update", &A::Update, kGamePrivate).Method("Preload", &A::Preload, kGamePublic);
    builder.Method("Play", &A::Play, kGamePublic).Method("Pause", &A::Pause, kGamePublic);
    builder.Method("FadeOutAndPause", &A::FadeOutAndPause, kGamePublic).Method("StartCycle", &A::StartCycle, kGamePublic);
    builder.Method("ApplyVolume", &A::ApplyVolume, kGamePublic).Method("UnloadCurrent", &A::UnloadCurrent, kGamePublic);
    builder.Method("PauseNow", &A::PauseNow, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SfxClipPlayer)
{
    using namespace gamecore;
    typedef SfxClipPlayer S;
    builder.Name("", "SfxClipPlayer").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("firstSource", &S::firstSource).Field("secondSource", &S::secondSource).Field("leadTime", &S::leadTime);
    builder.Field("cache", &S::cache).Field("currentName", &S::currentName).Field("currentSource", &S::currentSource);
    builder.Field("warnedName", &S::warnedName);
    builder.Constructor(&S::Construct);
    builder.Method("Preload", &S::Preload, kGamePublic).Method("PlayLoop", &S::PlayLoop, kGamePublic);
    builder.Method(kCrossfadeMethod, &S::CrossfadeNext, kGamePublic).Method("HasCurrent", &S::HasCurrent, kGamePublic);
    builder.Method("SetLevel", &S::SetLevel, kGamePublic).Method("Stop", &S::Stop, kGamePublic);
    builder.Method("ApplyVolume", &S::ApplyVolume, kGamePublic).Method("GetCurrentSource", &S::GetCurrentSource, kGamePublic);
    builder.Method(kPauseFirstMethod, &S::PauseFirst, kGamePublic).Method(kPauseSecondMethod, &S::PauseSecond, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(GameAudio)
{
    using namespace gamecore;
    typedef GameAudio G;
    builder.Name("", "GameAudio").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("music", &G::music).Field("ambient", &G::ambient).Field("loop", &G::loop);
    builder.Statics<GameAudioStatics>();
    builder.StaticField("instance", &GameAudioStatics::instance);
    builder.Implements<EventListener>(&kGameAudioAsListener);
    builder.Method("Instance", &G::Instance, kGamePublic).Method("Awake", &G::Awake, kGamePrivate);
    builder.Method("OnEnable", &G::OnEnable, kGamePrivate).Method("OnDisable", &G::OnDisable, kGamePrivate);
    builder.Method("PreloadLoopClip", &G::PreloadLoopClip, kGamePublic).Method("PlayLevelLoop", &G::PlayLevelLoop, kGamePublic);
    builder.Method("LoopVolumeForLevel", &G::LoopVolumeForLevel, kGamePublic).Method("PreloadMusic", &G::PreloadMusic, kGamePublic);
    builder.Method("PlayMusic", &G::PlayMusic, kGamePublic).Method("PlayAmbient", &G::PlayAmbient, kGamePublic);
    builder.Method("StopLoop", &G::StopLoop, kGamePublic).Method("PauseMusic", &G::PauseMusic, kGamePublic);
    builder.Method("PauseAmbient", &G::PauseAmbient, kGamePublic).Method("SetVolume", &G::SetVolume, kGamePublic);
    builder.Method("StartMusic", &G::StartMusic, kGamePublic);
}

// The fade's iterator is added along with the components, since NewFaderRoutine creates it as a
// managed object.
void AddGameAudioClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<FaderRoutine>();
    assembly.Add<AudioVolumeFader>();
    assembly.Add<MusicClipPlayer>();
    assembly.Add<AmbientClipPlayer>();
    assembly.Add<SfxClipPlayer>();
    assembly.Add<GameAudio>();
}
