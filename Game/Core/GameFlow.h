// GameFlow's class-wide helpers: the resource names of levels and of the
// sound-effect table, audio clips by name, "width_height" pairs, and the
// scene change. The change so far loads the named scene (single, in the
// background) with the interface's input off; the fade overlay around it,
// the ready flag and the bootstrap come with the game's scene flow.
// Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/ManagedAssets.h"

// The game's resource texts.
extern const char* const kGameLevelNamePrefix;     // "Level"
extern const char* const kGameSoundTableName;      // "SoundEffects"
extern const char* const kGameAudioPrefix;         // "Audio/"
extern const char* const kGameMissingClipText;     // " is not an audio clip of the game's resources"
// The scene every level is played in, and the fade durations of a change to it.
extern const char* const kGameLevelSceneName;      // "LevelScene"
inline constexpr float kGameDefaultFadeOut = 0.6f;
inline constexpr float kGameDefaultFadeIn = 1.2f;

struct GameSizePair
{
    int32_t width;
    int32_t height;
};

struct GameFlow : ManagedObject
{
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
    // Turns the interface's input off (when there is an event system) and
    // starts loading the scene. The fade durations are kept for the overlay.
    static void LoadScene(ManagedString* sceneName, float fadeOut, float fadeIn);
    // Keeps the screen awake (sleep timeout -1, written only when it
    // differs) and changes to the level scene with the default fades.
    static void LoadMainScene();
    // Enables or disables the current UI event system, if there is one.
    static void SetUiInputEnabled(Bool enabled);
};

QUARN_DECLARE_MANAGED_TYPE(GameSizePair);
QUARN_DECLARE_MANAGED_TYPE(GameFlow);

void AddGameFlowClasses(mr::AssemblyBuilder& assembly);
