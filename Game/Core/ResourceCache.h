// The game's caches of loaded assets: ResourceCache keeps game-object
// prefabs by resource path and the prefab of the level being built;
// PrefabCache keeps materials. Each asks the engine (Resources.Load) once per
// cached path; a missing asset (or one of another kind) is logged as an
// error on every request and never cached. The caches hold references: the
// engine owns the assets, and only its unloading of unused assets frees
// them. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/ManagedMaterial.h"

extern const char* const kGamePrefabPrefix;       // "Prefabs/"
extern const char* const kGameLevelPrefabPrefix;  // "Levels/"
extern const char* const kGameMaterialPrefix;     // "Materials/"
// The messages: opening text, path, closing text.
extern const char* const kGameMissingPrefabText;   // "ResourceCache: no game object at "
extern const char* const kGameMissingMaterialText; // "PrefabCache: no material at "
extern const char* const kGameMissingAssetEnd;     // " in the game's resources"

struct ResourceCache : ManagedObject
{
    // Path to prefab; level key (the level-prefab prefix and the name) to prefab.
    System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*>* prefabs;
    System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*>* levels;

    static ResourceCache* Instance();
    // An instance of its own, empty (tools and tests).
    static ResourceCache* NewCache();

    QuarnEngine::GameObject* Load(ManagedString* path, Bool cache);
    QuarnEngine::GameObject* LoadLevelPrefab(ManagedString* levelName);
    // Empties the level cache and unloads unused assets, when it held any.
    void ClearLevelCache();
    // Drops the path, then always unloads unused assets.
    void Unload(ManagedString* path);
};

struct PrefabCache : ManagedObject
{
    System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*>* materials;

    static PrefabCache* Instance();
    static PrefabCache* NewCache();

    QuarnEngine::Material* Load(ManagedString* path, Bool cache);
};

QUARN_DECLARE_MANAGED_TYPE(ResourceCache);
QUARN_DECLARE_MANAGED_TYPE(PrefabCache);

void AddResourceCacheClasses(mr::AssemblyBuilder& assembly);
