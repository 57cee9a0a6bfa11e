// LevelSceneEntry: the level scene's entry component. When it wakes it runs
// the game's bootstrap (GameFlow::Bootstrap), makes sure the particle effect
// manager exists (through the visuals table), and sets the level to play:
// its override when greater than 0, else the level the save resumes in;
// the save then holds a record of that level's group. When it starts (after
// every component of the scene woke) a new LevelBuilder builds the level,
// the effects are shown and played, and GameAudio (when there is one) starts
// the level loop and the group's ambience with a new ambience cycle. Each
// frame it has the level controller commit pending progress.
//
// It logs one information line after the bootstrap and one after the build
// (kLevelEntryBootText, kLevelEntryBuiltText). Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

extern const char* const kLevelEntryBootText;   // "LevelSceneEntry: the game booted; level <id> is next"
extern const char* const kLevelEntryBuiltText;  // "LevelSceneEntry: level <id> built with <n> objects"

struct LevelSceneEntry : QuarnEngine::MonoBehaviour
{
    // Serialized: the level to play; 0 or less plays the saved level.
    int32_t levelOverride;

    void Awake() { EnterLevel(); }
    void Start() { BuildLevel(); }
    void Update() { CommitLevelState(); }

    void EnterLevel();
    void BuildLevel();
    void CommitLevelState();
    // The level the entry plays: the override when greater than 0, else
    // the saved level.
    static int32_t ChooseLevel(int32_t levelOverride, int32_t savedLevel);
};

QUARN_DECLARE_MANAGED_TYPE(LevelSceneEntry);

void AddLevelSceneEntryClasses(mr::AssemblyBuilder& assembly);
