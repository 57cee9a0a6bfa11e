// GameFlow: the game's start-up and scene flow. One instance for the run
// (Settings) carries the ready flag (false while a scene change is under
// way) and the fade durations of the next change; the class-wide part holds
// the bootstrap, the scene change through SceneLoader (SceneLoader.h), the
// screen-sleep policy, the screenshot coroutine, the 2D collider queries by
// layer name, the resource names of levels and of the sound-effect table,
// audio clips by name and "width_height" pairs. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/ManagedAssets.h"

// The game's resource texts.
extern const char* const kGameLevelNamePrefix;     // "Level"
extern const char* const kGameSoundTableName;      // "SoundEffects"
extern const char* const kGameAudioPrefix;         // "Audio/"
extern const char* const kGameMissingClipText;     // " is not an audio clip of the game's resources"
// The title menu's track among the audio resources.
extern const char* const kGameTitleTrackName;      // "Title"
// The scene every level is played in, and the fade durations of a change to it.
extern const char* const kGameLevelSceneName;      // "LevelScene"
// The notice prefab's name in the resource cache, under its "Prefabs/".
extern const char* const kGameNoticePrefab;        // "MessagePopup"
inline constexpr float kGameDefaultFadeOut = 0.6f;
inline constexpr float kGameDefaultFadeIn = 1.2f;
// The physics layers of the collider queries: the colliders that
// DisableCollidersOnLayer turns off, the zones HasColliderAt tests and the
// hero's colliders.
extern const char* const kGameColliderLayerName;   // "TravelBlock"
extern const char* const kGameZoneLayerName;       // "Ceiling"
extern const char* const kGameHeroLayerName;       // "Hero"
// The frame rate the bootstrap sets, and the screen-sleep timeouts.
inline constexpr int32_t kGameFrameRate = 60;
inline constexpr int32_t kGameSleepSystem = -2;
inline constexpr int32_t kGameSleepNever = -1;
// The interface's click, a sound of the sound-effect table.
extern const char* const kGameUiSoundName;         // "ButtonClick"
// Seconds the screenshot waits before it renders.
inline constexpr float kGameScreenshotDelay = 0.2f;

struct GameSizePair
{
    int32_t width;
    int32_t height;
};

// The screenshot's completion callback.
struct ScreenshotCallback : mr::DelegateOf<void> {};

struct GameFlow : ManagedObject
{
    // --- The instance (Settings) ---
    Bool ready;
    float fadeIn;
    float fadeOut;

    // Made on first use: ready, fade-in 1.2 s, fade-out 0.6 s.
    static GameFlow* Settings();
    Bool IsFirstScene() { return ready; }
    void MarkSceneReady() { ready = Bool::From(true); }
    // Each value replaces its duration only when it is greater than 0.
    void SetTransitionDurations(float fadeOutSeconds, float fadeInSeconds);
    void ResetTransitionDurations();

    // --- Class-wide flags (initial values when the class is first used) ---
    // The touch-gesture input scheme (true; never changed at run time).
    static Bool GetUseTouchGestures();
    // A one-shot request for the level menu to open its panel (false).
    static Bool GetOpenPanelOnArrival();
    static void SetOpenPanelOnArrival(Bool value);
    // The title menu's first showing configures the rating prompt (true).
    static Bool GetRatingPromptPending();
    static void SetRatingPromptPending(Bool value);
    // The texture of the last CaptureScreenshot (none before the first).
    static QuarnEngine::Texture2D* GetLastScreenshot();
    // Set for the run until the title splash hands over to the menu (true).
    static Bool GetStartingUp();
    static void SetStartingUp(Bool value);
    // Loads the title track (kept for the run) so that the title menu can
    // start it at once, and has the game audio's music player preload it
    // onto its keep list when the game's audio has installed that; nothing
    // is played here, and a run without the track keeps none.
    static void PreloadTitleMusic();
    static QuarnEngine::AudioClip* GetTitleMusic();

    // --- Start-up ---
    // The data tables, the save (once per run), the preferences (once per
    // run), the level state restored from the save, the particle effects
    // hidden (through the visuals table) and 60 frames a second. Safe to
    // run again: each run reads the tables anew and restores the level state.
    static void Bootstrap();
    // Localization, the level table, the grouped table, the story table.
    static void LoadTables();


    // The fixed prefix followed by the id in decimal.
    static ManagedString* LevelName(int32_t levelId);
    static ManagedString* GetLevelName(int32_t levelId) { return LevelName(levelId); }
    static ManagedString* SoundTableName();
    // The clip at the audio prefix followed by the name; none (after an
    // error naming it) when there is none.
    static QuarnEngine::AudioClip* LoadAudioClip(ManagedString* name);
    // "1024_768" gives 1024 and 768; anything but exactly two parts gives 0
    // and 0; a part that is not a decimal integer gives 0.
    static GameSizePair ParseSizePair(ManagedString* text);
    // Clears the ready flag, turns the interface's input off (when there is
    // an event system) and hands the change to SceneLoader: fade out, load
    // (single), fade in. An empty name only fades out and in.
    static void LoadScene(ManagedString* sceneName, float fadeOut, float fadeIn);
    // Keeps the screen awake, changes to the level scene with the current
    // durations, then restores 1.2 s and 0.6 s.
    static void LoadMainScene();
    // A message window made from the game's notice prefab (kGameNoticePrefab,
    // through the resource cache) showing the localised text of the key,
    // through the interface table's showNoticeText row; a new window each
    // call. Nothing when the prefab is missing.
    static void ShowNotice(ManagedString* key);
    // Enables or disables the current UI event system, if there is one.
    static void SetUiInputEnabled(Bool enabled);
    // The interface's click (kGameUiSoundName) through the sound player's
    // one-shot play, when the game's audio has installed it and a sound
    // player exists; nothing otherwise.
    static void PlayUiSound();
    // True: the system's sleep timeout (-2); false: never sleep (-1).
    // Written only when it differs.
    static void SetSleepAllowed(Bool allowed);

    // --- Coroutines (started by the caller on a script component) ---
    // Waits 0.2 s and the end of the frame, renders the camera (the main
    // camera when none or gone) into a screen-sized render texture without
    // depth, reads it into a new RGB24 texture without mipmaps, which
    // becomes LastScreenshot, cleans up, calls the callback (if any) and
    // waits one frame.
    static System::Collections::IEnumerator* CaptureScreenshot(QuarnEngine::Camera* camera, ScreenshotCallback* done);
    // Ends once the active scene's name is the name, checking once a frame.
    static System::Collections::IEnumerator* WaitForScene(ManagedString* sceneName);

    // --- 2D collider queries (masks 1 << (layer & 31)) ---
    // Disables every collider of the collider layer overlapping the box from
    // (-W, -H) to (W, H), W and H the screen's size in pixels.
    static void DisableCollidersOnLayer();
    static Bool HasColliderAt(float x, float y);
    // The hero (through the gameplay world's table) of the first hero-layer
    // collider at the point, or none.
    static ManagedObject* FindHeroAt(float x, float y);
    // The first hero of the hero-layer colliders overlapping the circle, in
    // the order the query gives them, triggers skipped; none without one.
    static ManagedObject* FindHeroInCircle(float x, float y, float radius);
    // The layer's mask: 1 shifted by its number modulo 32.
    static int32_t LayerMaskOf(const char* layerName);
};

// The sound player's one-shot play by name, as the game's audio (above the
// core) installs it for PlayUiSound; null removes it.
void SetGameUiSoundPlayer(void (*play)(ManagedString* name));
void (*GetGameUiSoundPlayer())(ManagedString* name);
// The music player's kept preload by name, as the game's audio installs it
// for PreloadTitleMusic; null removes it.
void SetGameMusicPreloader(void (*preload)(ManagedString* name));

QUARN_DECLARE_MANAGED_TYPE(GameSizePair);
QUARN_DECLARE_MANAGED_TYPE(ScreenshotCallback);
QUARN_DECLARE_MANAGED_TYPE(GameFlow);

void AddGameFlowClasses(mr::AssemblyBuilder& assembly);
