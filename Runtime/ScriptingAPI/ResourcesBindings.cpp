/*
 * Turns script calls on resources and text assets into work on native objects. The two loading
 * functions first turn the managed type into a class, then find a native object, wrap it and hand
 * it back when the wrapper's class fits the request; a miss gives null, not an exception.
 * Unloading goes the other way, from wrapper to native object, and passes its refusal checks
 * before the object is deleted. The functions keep no state of their own: the catalogue, the
 * persistent manager and the built-in catalogue are asked for at the time of the call.
 */
#include "Runtime/ScriptingAPI/ResourcesBindings.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ScriptingAPI/AsyncOperationBindings.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"

namespace
{
// Works on its own copy, byte by byte: "Prefabs\Hero" becomes "prefabs/hero". Bytes outside 'A' to
// 'Z' and the backslash stay as they are, so accented capitals are not folded.
std::string NormalizeResourcePath(std::string path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return path;
}

// Answers without loading. A live object passes even when there is no persistent manager; the
// manager is asked just for IDs with no object in memory.
bool IsLiveOrLoadable(InstanceID id)
{
    if (id == kInstanceIDNone)
        return false;
    if (Object::IDToPointer(id) != nullptr)
        return true;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->HasLoadableObject(id);
}

bool WrapperIsOf(ManagedObject* wrapper, ManagedClass* requested)
{
    return wrapper != nullptr && ManagedClassIsSubclassOf(ManagedObjectGetClass(wrapper), requested);
}

// A script component attached to nothing is a script object, an asset of
// its own.
bool IsComponentForUnloading(const Object& object)
{
    if (!ClassRegistry::IsDerivedFrom(object.GetClassID(), CLASS_Component))
        return false;
    // The class test has to come before the cast. A script component with no game object gives
    // false here, so ResourcesUnloadAsset goes on to delete it like another asset.
    if (ClassRegistry::IsDerivedFrom(object.GetClassID(), CLASS_MonoBehaviour))
        return static_cast<const MonoBehaviour&>(object).GetGameObjectPtr() != nullptr;
    return true;
}
}  // namespace

ManagedObject* ResourcesLoad(ManagedString* path, ManagedObject* type)
{
    // Comes before the catalogue is looked at, so a null type raises even when there is no
    // catalogue.
    ManagedClass* requested = RequireTypeClass(type);
    ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const std::string normalized = NormalizeResourcePath(StringArgument(path));
    // Copied: loading may change the catalogue.
    std::vector<InstanceID> candidates;
    const ResourceManager::Range range = manager->GetPathRange(normalized.c_str());
    for (auto it = range.first; it != range.second; ++it)
        candidates.push_back(it->second.GetInstanceID());
    for (InstanceID id : candidates)
    {
        if (!IsLiveOrLoadable(id))
            continue;
        // Dependencies go first, so they are in place by the time the object itself is
        // dereferenced.
        manager->PreloadDependencies(id);
        Object* object = DereferenceInstanceID(id);
        if (object == nullptr)
            continue;
        ManagedObject* wrapper = ObjectResult(object);
        // With a text asset and a prefab under one path, a request for a game object passes over
        // the text asset here and returns the prefab.
        if (WrapperIsOf(wrapper, requested))
            return wrapper;
        if (object->GetClassID() == CLASS_GameObject)
        {
            ComponentSearchQuery query = {};
            query.gameObject = static_cast<GameObject*>(object);
            query.type = type;
            query.single = true;
            query.includeInactive = true;
            if (ManagedObject* component = FindComponentsByType(query))
                return component;
        }
    }
    return nullptr;
}

ManagedObject* ResourcesGetBuiltinResource(ManagedObject* type, ManagedString* path)
{
    ManagedClass* requested = RequireTypeClass(type);
    const std::string name = StringArgument(path);
    if (name.empty())
        RaiseArgumentException("Invalid path");
    int32_t classID = 0;
    // A script class is not a native search class, so it ends here with null.
    if (ClassifySearchType(requested, &classID) != kSearchNativeClass)
        return nullptr;
    Object* object = GetBuiltinResourceCatalog().GetResource(classID, name.c_str());
    ManagedObject* wrapper = ObjectResult(object);
    // The lookup went by engine class ID, so the wrapper is still held against the managed type
    // asked for.
    return WrapperIsOf(wrapper, requested) ? wrapper : nullptr;
}

void ResourcesUnloadAsset(ManagedObject* asset)
{
    Object* object = OptionalNativeObject(asset);
    if (object == nullptr)
        return;
    // Tested before the class, so a game object made at run time gets this message and not the one
    // about game objects.
    if (!object->IsPersistent())
    {
        DebugLog("UnloadAsset can only be used on assets;", 0, "", 0, kLogModeError, object->GetInstanceID());
        return;
    }
    const int32_t classID = object->GetClassID();
    if (classID == CLASS_GameObject || ClassRegistry::IsDerivedFrom(classID, CLASS_AssetBundle) || IsComponentForUnloading(*object))
    {
        DebugLog("UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or "
                 "AssetBundles",
                 0, "", 0, kLogModeError, object->GetInstanceID());
        return;
    }
    // The native object is gone after this; the script's wrapper stays behind without one.
    DeleteObjectLocked(object);
}

ManagedObject* ResourcesUnloadUnusedAssets()
{
    return WrapAsyncOperation(CreateUnloadUnusedAssetsOperation(true));
}

// --- TextAsset ---

ManagedString* TextAssetGetText(ManagedObject* self)
{
    const TextAsset& asset = RequireNativeObject<TextAsset>(self);
    // The conversion stops at a zero byte and turns malformed sequences into
    // replacement characters.
    if (asset.GetScriptSize() == 0)
        return mr::StringFromUtf8("");
    return mr::StringFromUtf8(asset.GetScriptBytes(), asset.GetScriptSize());
}

ManagedArray* TextAssetGetBytes(ManagedObject* self)
{
    const TextAsset& asset = RequireNativeObject<TextAsset>(self);
    const size_t size = asset.GetScriptSize();
    // Managed lengths are int32_t: a size of 3000000000 would turn negative in the cast below.
    if (size > static_cast<size_t>(INT32_MAX))
        mr::RaiseOutOfMemory();
    ManagedArray* bytes = ManagedArrayNew(mr::ClassOf<uint8_t>(), static_cast<int32_t>(size));
    // An empty array has no element 0 whose address could be taken.
    if (size > 0)
        std::memcpy(ManagedArrayElementAddress(bytes, 0, 1), asset.GetScriptBytes(), size);
    return bytes;
}
