/*
 * Answers requests for prefabs and materials from dictionaries keyed by path, going to the engine
 * only for a path that is not held yet. Prefab and level requests share LoadPrefabInto, which
 * looks up, loads, reports and stores in that order; PrefabCache::Load takes the same steps for
 * materials. Prefabs and materials are stored under the caller's own path, with the prefix added
 * only for the engine, while a level is stored under its prefixed path. Shared instances live in
 * managed statics and are built on first use.
 */
#include "Game/Core/ResourceCache.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::Dictionary;

const char* const kGamePrefabPrefix = "Prefabs/";
const char* const kGameLevelPrefabPrefix = "Levels/";
const char* const kGameMaterialPrefix = "Materials/";
const char* const kGameMissingPrefabText = "ResourceCache: no game object at ";
const char* const kGameMissingMaterialText = "PrefabCache: no material at ";
const char* const kGameMissingAssetEnd = " in the game's resources";

namespace
{
struct ResourceCacheStatics
{
    ResourceCache* instance;
};
struct PrefabCacheStatics
{
    PrefabCache* instance;
};

// Values are held as plain ManagedObject pointers and cast back without a check. That holds
// because each map is filled from loads of one asset type: game objects in prefabs and levels,
// materials in materials.
typedef Dictionary<ManagedObject*, ManagedObject*> AssetMap;

// Joins the two as UTF-8 and makes a new managed string: "Levels/" and "Level3" give
// "Levels/Level3".
ManagedString* PrefixedPath(const char* prefix, ManagedString* path)
{
    return mr::StringFromUtf8((prefix + mr::StringToUtf8(path)).c_str());
}

void ReportMissingAsset(const char* opening, ManagedString* path)
{
    const std::string message = opening + mr::StringToUtf8(path) + kGameMissingAssetEnd;
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(message.c_str()));
}

// Null means "not held". This works because the loaders store an asset only after checking that it
// is not null.
ManagedObject* CachedAsset(AssetMap* map, ManagedString* key)
{
    ManagedObject* found = nullptr;
    map->TryGetValue(mr::CheckNull(key), found);
    return found;
}

// The cache flag decides only whether a newly loaded prefab is stored. The lookup runs either way,
// so a request with cache false still gets a prefab that an earlier request stored.
QuarnEngine::GameObject* LoadPrefabInto(AssetMap* map, ManagedString* key, ManagedString* resourcePath, bool cache,
                                        ManagedString* reportedPath)
{
    if (ManagedObject* found = CachedAsset(map, key))
        return static_cast<QuarnEngine::GameObject*>(found);
    QuarnEngine::GameObject* prefab = QuarnEngine::Resources::Load<QuarnEngine::GameObject>(resourcePath);
    // Leaving before the store keeps null out of the map.
    if (prefab == nullptr)
    {
        ReportMissingAsset(kGameMissingPrefabText, reportedPath);
        return nullptr;
    }
    if (cache)
        map->set_Item(key, prefab);
    return prefab;
}
}  // namespace

ResourceCache* ResourceCache::NewCache()
{
    ResourceCache* cache = mr::New<ResourceCache>();
    cache->prefabs = mr::New<AssetMap>();
    cache->levels = mr::New<AssetMap>();
    return cache;
}

// Later calls return the same object, because statics refers to the stored struct itself and the
// assignment below stays there.
ResourceCache* ResourceCache::Instance()
{
    ResourceCacheStatics& statics = mr::StaticsOf<ResourceCache, ResourceCacheStatics>();
    if (statics.instance == nullptr)
        statics.instance = NewCache();
    return statics.instance;
}

QuarnEngine::GameObject* ResourceCache::Load(ManagedString* path, Bool cache)
{
    // For "Tower" the key and the reported path are "Tower", and the engine is asked for
    // "Prefabs/Tower". That longer string is built on each call, also when the map already holds
    // the prefab.
    return LoadPrefabInto(prefabs, path, PrefixedPath(kGamePrefabPrefix, mr::CheckNull(path)), cache.IsTrue(), path);
}

QuarnEngine::GameObject* ResourceCache::LoadLevelPrefab(ManagedString* levelName)
{
    // One string serves as key, engine path and reported path, so an error about a level shows the
    // "Levels/" prefix, unlike one from Load.
    ManagedString* key = PrefixedPath(kGameLevelPrefabPrefix, mr::CheckNull(levelName));
    return LoadPrefabInto(levels, key, key, true, key);
}

void ResourceCache::ClearLevelCache()
{
    if (levels->get_Count() == 0)
        return;
    // The map lets go of its prefabs before the engine looks for unused assets; in the other order
    // they would still be referenced during that pass.
    levels->Clear();
    QuarnEngine::Resources::UnloadUnusedAssets();
}

void ResourceCache::Unload(ManagedString* path)
{
    // Takes the unprefixed path that Load stores under. Level prefabs are in the other map and
    // stay cached.
    prefabs->Remove(mr::CheckNull(path));
    QuarnEngine::Resources::UnloadUnusedAssets();
}

PrefabCache* PrefabCache::NewCache()
{
    PrefabCache* cache = mr::New<PrefabCache>();
    cache->materials = mr::New<AssetMap>();
    return cache;
}

PrefabCache* PrefabCache::Instance()
{
    PrefabCacheStatics& statics = mr::StaticsOf<PrefabCache, PrefabCacheStatics>();
    if (statics.instance == nullptr)
        statics.instance = NewCache();
    return statics.instance;
}

QuarnEngine::Material* PrefabCache::Load(ManagedString* path, Bool cache)
{
    // The lookup also null-checks path, so this has to come before PrefixedPath reads it.
    if (ManagedObject* found = CachedAsset(materials, path))
        return static_cast<QuarnEngine::Material*>(found);
    QuarnEngine::Material* material = QuarnEngine::Resources::Load<QuarnEngine::Material>(PrefixedPath(kGameMaterialPrefix, path));
    if (material == nullptr)
    {
        ReportMissingAsset(kGameMissingMaterialText, path);
        return nullptr;
    }
    if (cache.IsTrue())
        materials->set_Item(path, material);
    return material;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ResourceCache)
{
    using namespace gamecore;
    typedef ResourceCache C;
    builder.Name("", "ResourceCache").Attributes(kGameSealedClass);
    builder.Field("prefabs", &C::prefabs).Field("levels", &C::levels);
    // Instance reaches its storage through this same struct type, so the two must go on naming one
    // type.
    builder.Statics<ResourceCacheStatics>();
    builder.StaticField("instance", &ResourceCacheStatics::instance);
    builder.Method("Instance", &C::Instance, kGamePublic).Method("Load", &C::Load, kGamePublic);
    builder.Method("LoadLevelPrefab", &C::LoadLevelPrefab, kGamePublic).Method("ClearLevelCache", &C::ClearLevelCache, kGamePublic);
    builder.Method("Unload", &C::Unload, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(PrefabCache)
{
    using namespace gamecore;
    typedef PrefabCache C;
    builder.Name("", "PrefabCache").Attributes(kGameSealedClass);
    builder.Field("materials", &C::materials);
    builder.Statics<PrefabCacheStatics>();
    builder.StaticField("instance", &PrefabCacheStatics::instance);
    builder.Method("Instance", &C::Instance, kGamePublic).Method("Load", &C::Load, kGamePublic);
}

void AddResourceCacheClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ResourceCache>();
    assembly.Add<PrefabCache>();
}
