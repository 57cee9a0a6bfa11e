// The game's long-running sounds: the menu music, the level's ambience in
// cycles and the level's background loop crossfaded with itself, each source
// faded by its own AudioVolumeFader; GameAudio is their facade. Every volume
// here is a fader level times the music volume of Preferences.
//
// Fades step once a frame by (frame time / duration) x level, duration 1 s
// (normal) or 6 s (slow); the target is clamped to 0..1 and a fader whose
// step cannot progress (a level or duration of 0 or less) jumps to its
// target at once, so a fade always ends. Timed steps are delayed calls by
// name ("Replay", "CrossfadeNext", "PauseFirst", "PauseSecond") and delayed
// actions; all run in the player loop's script update. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedAudioSource.h"

// Adds the classes of this folder to "Game.dll"; once, before the runtime
// loads it (the player does it at start-up).
void RegisterGameAudio();

// The clip of the level loop, and the hub events the players hear.
extern const char* const kGameLevelLoopClip;         // "LevelLoop"
extern const char* const kGameLoopStopEvent;         // "LevelLoopStop"
extern const char* const kGameLoopFadeOutEvent;      // "LevelLoopFadeOut"
extern const char* const kGameAmbientCycleEvent;     // "AmbientCycleStart"
// A level's call for its music: the music player plays its current clip
// again, or the title track when it has none, looped (fading in from
// silence; a clip already heard keeps playing).
extern const char* const kGameMusicStartEvent;       // "MusicStart"
// The players' messages (each followed by a clip name where it names one).
extern const char* const kGameAudioPreloadFailedText;  // "Audio: no clip to preload: "
extern const char* const kGameAudioPlayFailedText;     // "Audio: no clip to play: "
extern const char* const kGameAudioNoLoopSourceText;   // "Audio: the level loop has no second source"
extern const char* const kGameAudioShortLoopText;      // "Audio: the loop clip is not longer than its lead time: "

inline constexpr float kFaderNormalSeconds = 1.0f;
inline constexpr float kFaderSlowSeconds = 6.0f;
inline constexpr float kMusicAudibleVolume = 0.016f;
inline constexpr float kMusicReplayGap = 4.0f;
inline constexpr float kLoopLeadSeconds = 4.0f;
inline constexpr float kLoopLevelNormal = 0.2f;
inline constexpr float kLoopLevelQuiet = 0.1f;

typedef System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*> AudioClipCache;  // name -> AudioClip

struct AudioVolumeFader : QuarnEngine::MonoBehaviour
{
    QuarnEngine::AudioSource* source;
    float level;
    float duration;
    Bool fading;

    static void Construct(ManagedObject* self);
    void Awake();
    // Stops both fades, then fades to the level (in) or to silence (out).
    void Fade(Bool fadeIn, Bool slow);
    // Stores the level; starts a fade to it only when asked and none runs.
    void SetLevel(Bool startFade, Bool slow, float newLevel);
    float GetDuration() { return duration; }
    Bool IsFading() { return fading; }
    // The two fades, started by name.
    System::Collections::IEnumerator* FadeToLevel();
    System::Collections::IEnumerator* FadeOut();
};

struct MusicClipPlayer : QuarnEngine::MonoBehaviour
{
    QuarnEngine::AudioSource* source;
    ManagedString* current;
    AudioClipCache* cache;
    System::Collections::Generic::List<ManagedString*>* keepList;
    Bool keepAll;
    // The delayed pause a fading Pause started; a later Play cancels it.
    System::Collections::IEnumerator* pendingPause;

    static void Construct(ManagedObject* self);
    Bool Preload(ManagedString* name, Bool keep);
    Bool Play(ManagedString* name, Bool force, Bool loop);
    void Pause(Bool fade);
    void ApplyVolume(float musicVolume);
    void UnloadCurrent();
    // Whether the current name or the source's clip is on the keep list.
    bool KeepsSourceClip();
    void Replay();
    void PauseNow();
};

struct AmbientClipPlayer : QuarnEngine::MonoBehaviour
{
    float playSpan;
    float silenceSpan;
    float longPlayThreshold;
    QuarnEngine::AudioSource* source;
    ManagedString* current;
    AudioClipCache* cache;
    Bool keepAll;
    int32_t phase;  // 0 silent, 1 playing
    Bool running;
    float timer;
    System::Collections::IEnumerator* pendingPause;

    static void Construct(ManagedObject* self);
    void OnEnable();
    void OnDisable();
    void Update();
    Bool Preload(ManagedString* name);
    Bool Play(ManagedString* name, Bool force, Bool loop);
    void Pause(Bool fade);
    void FadeOutAndPause();
    void StartCycle();
    void ApplyVolume(float musicVolume);
    void UnloadCurrent();
    void PauseNow();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct SfxClipPlayer : QuarnEngine::MonoBehaviour
{
    QuarnEngine::AudioSource* firstSource;
    QuarnEngine::AudioSource* secondSource;
    float leadTime;
    AudioClipCache* cache;
    ManagedString* currentName;
    QuarnEngine::AudioSource* currentSource;
    // The clip name the short-clip warning was given for.
    ManagedString* warnedName;

    static void Construct(ManagedObject* self);
    Bool Preload(ManagedString* name);
    void PlayLoop(ManagedString* name);
    void CrossfadeNext();
    Bool HasCurrent();
    void SetLevel(Bool startFade, Bool slow, float level);
    void Stop(Bool fade);
    void ApplyVolume(float musicVolume);
    QuarnEngine::AudioSource* GetCurrentSource();
    void PauseFirst();
    void PauseSecond();
};

struct GameAudio : QuarnEngine::MonoBehaviour
{
    MusicClipPlayer* music;
    AmbientClipPlayer* ambient;
    SfxClipPlayer* loop;

    static GameAudio* Instance();
    void Awake();
    void OnEnable();
    void OnDisable();
    void PreloadLoopClip(ManagedString* name);
    void PlayLevelLoop(int32_t levelId);
    static float LoopVolumeForLevel(int32_t levelId);
    Bool PreloadMusic(ManagedString* name, Bool keep);
    Bool PlayMusic(ManagedString* name, Bool force, Bool loop);
    Bool PlayAmbient(ManagedString* name, Bool force, Bool loop);
    void StopLoop(Bool fade);
    void PauseMusic(Bool fade);
    void PauseAmbient(Bool fade);
    void SetVolume(float musicVolume);
    // What a MusicStart asks of the music player (see kGameMusicStartEvent).
    void StartMusic();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

// The seed GameAudio gives the engine's random generator: the low 32 bits
// of the local date and time in 100-nanosecond ticks since 0001-01-01.
int32_t GameAudioClockSeed();

QUARN_DECLARE_MANAGED_TYPE(AudioVolumeFader);
QUARN_DECLARE_MANAGED_TYPE(MusicClipPlayer);
QUARN_DECLARE_MANAGED_TYPE(AmbientClipPlayer);
QUARN_DECLARE_MANAGED_TYPE(SfxClipPlayer);
QUARN_DECLARE_MANAGED_TYPE(GameAudio);

void AddGameAudioClasses(mr::AssemblyBuilder& assembly);
