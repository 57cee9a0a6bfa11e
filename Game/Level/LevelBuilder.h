// LevelBuilder: turns a level id into the running level. One builder per
// level start: Build destroys the previous level root, instantiates the
// level's scene prefab under a new one, reads the level file, instantiates
// and configures every element it lists (through the gameplay world's
// services, GameServices.h), registers towers and gates with the running
// level, puts the hero where the player left off or arrives, restores the
// saved object states and prepares the scene-wide services (the level's
// sound effects, the cameras and effects that work from the level size, the
// popup panel and the text bubbles).
//
// Faults stay inside one element: a prefab that cannot be loaded, a number
// text that does not parse, a prefab without the component its kind needs
// or an exception while configuring it is logged with the element's kind
// and index and the element is skipped; the later elements and the rest of
// the build still run. A level file the reader refuses is logged and the
// level is built as if it had none. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/LevelData.h"
#include "Game/Core/SaveData.h"
#include "ScriptingAPI/CoreClasses.h"

// The level's resource texts (its object names are in LevelData.h).
extern const char* const kLevelAltWaterPrefab;    // "WaterWide"
// The level scene's horizontal shift of a wide level and of the water.
inline constexpr float kLevelWideShift = 10.24f;
// The widest level that is not wide, and the height with no vertical offset.
inline constexpr float kLevelWideWidth = 2048.0f;
inline constexpr float kLevelBaseHeight = 1536.0f;

struct LevelBuilder : ManagedObject
{
    LevelData* levelData;
    System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*>* prefabCache;  // name -> prefab
    QuarnEngine::Transform* objectsGroup;
    Bool hasLevelSize;

    // A builder with an empty prefab cache.
    static LevelBuilder* New();

    void Build(int32_t levelId);
    void BuildFromFile(QuarnEngine::Transform* parent, int32_t levelId, ManagedString* folderPrefix);
    void RestoreState(int32_t levelId);
    Bool EnsurePrefab(ManagedString* name);
    void Place(QuarnEngine::GameObject* object, ItemData* record);

    // Shows the scene variant of the gate: the entries keyed by the gate id
    // when one carries it, else those keyed 0; the others are hidden.
    static void SelectArrivalVariant(int32_t gateId, QuarnEngine::GameObject* levelScene);
    // From the scene's level-size component (none: the cameras that work
    // from it are disabled, not wide, no offset).
    static void ApplyLevelSize(QuarnEngine::GameObject* levelScene);
    static void RestorePlacedTowers(LevelRecord* record);

    // Null gives 0 (0, 1). Floats take white space around, a sign, a
    // decimal point, ',' between digits and an exponent, invariantly;
    // integers white space around and a sign. Other text raises
    // FormatException, an integer out of range OverflowException.
    static int32_t ReadInt(ManagedString* text);
    static float ReadFloat(ManagedString* text);
    static float ReadScale(ManagedString* text);
};

QUARN_DECLARE_MANAGED_TYPE(LevelBuilder);

// Adds the builder (and the exporter) to "Game.dll"; once per program,
// before the managed runtime starts.
void RegisterGameLevel();
