/*
 * Keeps a record for each scene that is loaded or loading and takes it from creation through
 * activation to unloading. A LoadedScene links its root transforms in a ring and holds its level
 * managers by instance ID; RuntimeSceneManager owns the records, the active-scene pointer and the
 * stack of scenes being integrated. An asynchronous load lists a record as loading and queues an
 * operation, and popping the scene off the integration stack marks it loaded. Unloading empties a
 * record while removal frees it, so a scene pointer must not be used after removal. A free
 * function at the end turns a scene name or build index into file paths.
 */
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"

#include <cstdio>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeStatic.h"
#include "Runtime/Core/SceneManager/LoadSceneOperation.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/Loading/AssetBundleManagerInterface.h"
#include "Runtime/Serialize/Loading/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"
#include "Runtime/Serialize/ReferenceCollector.h"

namespace
{
// Created during engine initialisation and not on first use, so GetSceneManager merely reads it
// and never creates it.
RuntimeStatic<RuntimeSceneManager> s_SceneManager(kMemSceneManager, 16, "SceneManager", "RuntimeSceneManager",
                                                 kRuntimeStaticCreateAtInitialization);

// The managed scene API hears of scene events through these entries of the
// engine event lists.
void NotifyManagedSceneLoaded(SceneHandle scene, AwakeQueue&, int loadMode)
{
    // The arguments travel as a bare array of 32-bit integers, so their order and count must match
    // the managed method's parameters.
    const int32_t args[2] = {scene, loadMode};
    InvokeCoreStaticMethod(kCoreMethodSceneLoaded, args, 2);
}

void NotifyManagedSceneUnloaded(SceneHandle scene)
{
    const int32_t args[1] = {scene};
    InvokeCoreStaticMethod(kCoreMethodSceneUnloaded, args, 1);
}

void NotifyManagedActiveSceneChanged(SceneHandle previous, SceneHandle current)
{
    // previous is 0 when no scene was active before.
    const int32_t args[2] = {previous, current};
    InvokeCoreStaticMethod(kCoreMethodActiveSceneChanged, args, 2);
}

// Half-open range check. An index that passes can have kFirstLevelManagerIndex subtracted and is
// then a valid position in m_LevelManagers.
bool IsLevelManagerIndex(int managerContextIndex)
{
    return managerContextIndex >= LoadedScene::kFirstLevelManagerIndex &&
           managerContextIndex < LoadedScene::kFirstLevelManagerIndex + LoadedScene::kLevelManagerCount;
}

// Must be given a real entry and never the list head, which only closes the ring.
Transform* RootOfNode(TransformSceneNode* node)
{
    return node->owner;
}

// "Assets/Levels/Intro.unity" gives "Intro".
std::string SceneNameFromPath(const std::string& path)
{
    return RemoveExtension(GetLastPathComponent(path));
}
}  // namespace

// ---------------------------------------------------------------------------
// LoadedScene

LoadedScene::LoadedScene(SceneHandle handle)
    : m_Handle(handle), m_BuildIndex(-1), m_LoadState(kSceneNotLoaded), m_LevelManagers{}
{
}

LoadedScene::~LoadedScene()
{
    // Transforms outlive their scene record; none may keep pointing at it.
    DetachAllRoots();
}

// The name is derived along with the path so that the two stay in step.
void LoadedScene::SetPath(const std::string& path, const GUID& guid)
{
    m_Path = path;
    m_Name = SceneNameFromPath(path);
    m_GUID = guid;
}

// Picks this scene's level managers out of the objects just loaded. For each slot, the class
// registered in the manager context is searched for in every bucket of the queue.
void LoadedScene::AssignLevelManagers(const AwakeQueue& loadedObjects)
{
    // Emptied first, so that the duplicate check below sees only managers from this load.
    for (InstanceID& id : m_LevelManagers)
        id = kInstanceIDNone;

    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < kLevelManagerCount; ++slot)
    {
        const int32_t classID = context.GetManagerClassID(kFirstLevelManagerIndex + slot);
        // A class ID of -1 means that no class is registered for the slot.
        if (classID == -1)
            continue;
        for (int bucket = 0; bucket < AwakeQueue::kBucketCount; ++bucket)
        {
            for (const AwakeQueueItem& item : loadedObjects.GetBucket(bucket))
            {
                if (item.classID != classID)
                    continue;
                // The first live manager wins. With two items of one class, IDs 10 and 12, slot
                // keeps 10 and 12 is reported. A recorded ID that no longer resolves does not
                // block a later item.
                if (m_LevelManagers[slot] != kInstanceIDNone && DereferenceInstanceID(m_LevelManagers[slot]) != nullptr)
                {
                    LogFormat(kLogModeError, item.instanceID, "Multiple managers are loaded of type: %s",
                              ClassRegistry::ClassIDToName(classID));
                    continue;
                }
                Object* manager = DereferenceInstanceID(item.instanceID);
                // An item that does not resolve, or is not a level manager by its real class,
                // leaves the slot empty, to be filled with a default below.
                const bool isLevelManager =
                    manager != nullptr && ClassRegistry::IsDerivedFrom(manager->GetClassID(), CLASS_LevelGameManager);
                m_LevelManagers[slot] = isLevelManager ? item.instanceID : kInstanceIDNone;
            }
        }
    }
    CreateMissingLevelManagers();
}

// Gives each slot without a live manager a default one. Slots that already resolve are skipped, so
// calling this again changes nothing for them.
void LoadedScene::CreateMissingLevelManagers()
{
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < kLevelManagerCount; ++slot)
    {
        const int32_t classID = context.GetManagerClassID(kFirstLevelManagerIndex + slot);
        if (classID == -1 || DereferenceInstanceID(m_LevelManagers[slot]) != nullptr)
            continue;
        // Classes whose subsystem is not part of this build have no factory:
        // the scene then simply has no such manager.
        Object* manager =
            ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
        if (manager == nullptr)
        {
            m_LevelManagers[slot] = kInstanceIDNone;
            continue;
        }
        // Reset runs first so that AwakeFromLoad already works on default values.
        manager->Reset();
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
        manager->SetName(ClassRegistry::ClassIDToName(classID));
        // The object was created without a given ID, so the one it received is read back here.
        m_LevelManagers[slot] = manager->GetInstanceID();
    }
}

// Makes the engine-wide manager context point at this scene's managers. A slot without a manager
// leaves the context's entry as it was.
void LoadedScene::ActivateLevelManagers()
{
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < kLevelManagerCount; ++slot)
    {
        if (Object* manager = DereferenceInstanceID(m_LevelManagers[slot]))
            context.SetManager(kFirstLevelManagerIndex + slot, manager);
    }
}

// Takes an index of the manager context, not a slot number; an index outside the level manager
// range gives null.
Object* LoadedScene::GetLevelManager(int managerContextIndex)
{
    if (!IsLevelManagerIndex(managerContextIndex))
        return nullptr;
    return DereferenceInstanceID(m_LevelManagers[managerContextIndex - kFirstLevelManagerIndex]);
}

// Returns the stored ID without resolving it, so nothing is loaded and the ID may name an object
// that is no longer alive.
InstanceID LoadedScene::GetLevelManagerID(int managerContextIndex) const
{
    if (!IsLevelManagerIndex(managerContextIndex))
        return kInstanceIDNone;
    return m_LevelManagers[managerContextIndex - kFirstLevelManagerIndex];
}

void LoadedScene::DestroyLevelManagers()
{
    for (InstanceID& id : m_LevelManagers)
    {
        // Only a live manager is destroyed: loading one just to destroy it
        // would be wasted work.
        if (Object* manager = Object::IDToPointer(id))
            DestroyObjectWithChecks(manager);
        // Cleared so that a second call finds nothing left to destroy.
        id = kInstanceIDNone;
    }
}

void LoadedScene::DestroyRootObjects()
{
    while (!m_Roots.IsEmpty())
    {
        // The front is read anew in each round, because destroying one root can unlink others and
        // would leave a saved next pointer dangling.
        TransformSceneNode* first = m_Roots.head.next;
        Transform* root = RootOfNode(first);
        if (GameObject* gameObject = root->GetGameObjectPtr())
            DestroyObjectWithChecks(gameObject);
        // A destroyed root unlinked itself. One whose destruction was refused
        // (or that has no game object) still heads the list: unlink it so
        // the loop ends.
        if (m_Roots.head.next == first)
            root->RemoveFromSceneRootList();
    }
}

// Unlinks the roots without destroying them; the transforms live on outside any scene list.
void LoadedScene::DetachAllRoots()
{
    while (!m_Roots.IsEmpty())
        RootOfNode(m_Roots.head.next)->RemoveFromSceneRootList();
}

// Does nothing for a transform that is already in a root list, even another scene's, so it cannot
// move a root between scenes. MergeScenes therefore relinks directly.
void LoadedScene::AttachRoot(Transform& transform)
{
    if (transform.IsInSceneRootList())
        return;
    transform.AddToSceneRootList(*this);
}

// Needs no scene, because the transform unlinks itself from whichever list holds it.
void LoadedScene::DetachRoot(Transform& transform)
{
    transform.RemoveFromSceneRootList();
}

// Walks the whole ring, so the cost grows with the number of roots. In an empty list the head
// points to itself and the result is 0.
size_t LoadedScene::GetRootCount() const
{
    size_t count = 0;
    for (const TransformSceneNode* node = m_Roots.head.next; node != &m_Roots.head; node = node->next)
        ++count;
    return count;
}

// ---------------------------------------------------------------------------
// RuntimeSceneManager

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray),
      m_ActiveScene(nullptr),
      m_IntegrationStack(kMemDynamicArray),
      m_DontDestroyOnLoad(kMemDynamicArray),
      m_TransformScenes(*this),
      m_PreviousTransformScenes(nullptr)
{
    // The interface that was installed before is kept so that the destructor can put it back.
    m_PreviousTransformScenes = SetTransformSceneInterface(&m_TransformScenes);

    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    // The collector's callback is a static function, so this instance is passed along as its user
    // data and must be unregistered before it dies.
    events.garbageCollectionRoots.Register(nullptr, &MarkLevelManagersAsRoots, this);
    events.sceneLoadedAfterAwake.Register(&NotifyManagedSceneLoaded);
    events.sceneUnloaded.Register(&NotifyManagedSceneUnloaded);
    events.activeSceneChanged.Register(&NotifyManagedActiveSceneChanged);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    // Handlers go first, so that no event can reach the manager while its records are being freed.
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.garbageCollectionRoots.Unregister(&MarkLevelManagersAsRoots);
    events.sceneLoadedAfterAwake.Unregister(&NotifyManagedSceneLoaded);
    events.sceneUnloaded.Unregister(&NotifyManagedSceneUnloaded);
    events.activeSceneChanged.Unregister(&NotifyManagedActiveSceneChanged);

    // The objects themselves belong to the engine's own clean-up; the
    // records only let go of them.
    for (LoadedScene* scene : m_Scenes)
        FreeScene(scene);
    // FreeScene leaves the list alone, so the freed pointers are dropped here.
    m_Scenes.clear();
    m_IntegrationStack.clear();
    m_ActiveScene = nullptr;

    // Restored only while this manager's interface is still the installed one; an interface set
    // later by someone else is left in place.
    if (GetTransformSceneInterface() == &m_TransformScenes)
        SetTransformSceneInterface(m_PreviousTransformScenes);
}

// The record is in the list from here on, still in the not-loaded state, until the caller sets
// another one. Its handle comes from the same allocator as object instance IDs.
LoadedScene* RuntimeSceneManager::AllocateScene()
{
    LoadedScene* scene = QUARN_NEW_ALIGNED(LoadedScene, kMemSceneManager, 16)(Object::AllocateNextLowestInstanceID());
    m_Scenes.push_back(scene);
    return scene;
}

// Frees only the record. The caller must already have dropped it, or drop it right after, from the
// scene list, the active pointer and the integration stack.
void RuntimeSceneManager::FreeScene(LoadedScene* scene)
{
    QUARN_DELETE(scene, kMemSceneManager);
}

// Compares addresses and never reads through the argument, so it may be asked about a record that
// has already been freed. The unload paths rely on this after running event handlers.
bool RuntimeSceneManager::Contains(const LoadedScene* scene) const
{
    for (const LoadedScene* candidate : m_Scenes)
    {
        if (candidate == scene)
            return true;
    }
    return false;
}

LoadedScene* RuntimeSceneManager::GetScene(SceneHandle handle)
{
    for (LoadedScene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    return nullptr;
}

// Scenes that are still loading, or already emptied, are in the list but are not counted.
size_t RuntimeSceneManager::GetLoadedSceneCount() const
{
    size_t count = 0;
    for (const LoadedScene* scene : m_Scenes)
    {
        if (scene->GetLoadState() == kSceneLoaded)
            ++count;
    }
    return count;
}

// Makes an empty scene without any loading: it counts as loaded at once and gets default level
// managers, but does not become active.
LoadedScene* RuntimeSceneManager::CreateScene()
{
    LoadedScene* scene = AllocateScene();
    scene->SetLoadState(kSceneLoaded);
    scene->CreateMissingLevelManagers();
    return scene;
}

LoadedScene* RuntimeSceneManager::CreateAndActivateScene()
{
    LoadedScene* scene = CreateScene();
    // This cannot be refused, since the new scene is loaded and not yet active.
    SetActiveScene(scene);
    return scene;
}

// Returns before the scene is loaded. The caller receives a reference to the operation and has to
// release it, as LoadScene does; outScene is filled at once with a record in the loading state.
AsyncOperation* RuntimeSceneManager::LoadSceneAsync(const std::string& path, const std::string& levelFile,
                                                    const std::string& sharedAssetsPath, const GUID& guid,
                                                    int32_t buildIndex, int32_t loadMode, bool mustCompleteNextFrame,
                                                    LoadedScene** outScene)
{
    LoadedScene* scene = AllocateScene();
    scene->SetPath(path, guid);
    scene->SetSharedAssetsPath(sharedAssetsPath);
    scene->SetBuildIndex(buildIndex);
    if (outScene != nullptr)
        *outScene = scene;

    LoadSceneOperation* operation = new LoadSceneOperation();
    operation->SetScene(scene);
    operation->SetScenePath(levelFile);
    operation->SetMode(loadMode);
    operation->SetMustCompleteNextFrame(mustCompleteNextFrame);
    // Set before the operation is queued, so whoever runs it finds the scene already marked as
    // loading.
    scene->SetLoadState(kSceneLoading);
    GetPreloadManager().QueueOperation(operation);

    // A single load replaces everything: what only the old scenes used goes
    // once the new scene is in.
    if (loadMode == kLoadSceneSingle || loadMode == 3)
    {
        // Nothing here waits for the clean-up, so the reference handed back is released at once.
        if (UnloadUnusedAssetsOperation* unload = CreateUnloadUnusedAssetsOperation(true))
            unload->Release();
    }
    return operation;
}

LoadedScene* RuntimeSceneManager::LoadScene(const std::string& path, const std::string& levelFile,
                                            const std::string& sharedAssetsPath, const GUID& guid,
                                            int32_t buildIndex, int32_t loadMode)
{
    LoadedScene* scene = nullptr;
    AsyncOperation* operation =
        LoadSceneAsync(path, levelFile, sharedAssetsPath, guid, buildIndex, loadMode, true, &scene);
    // Finishes everything in the preload queue, including operations queued earlier by others, and
    // not just this load.
    GetPreloadManager().CompleteAllBlocking();
    if (operation != nullptr)
        operation->Release();
    return scene;
}

// False means that nothing changed: the scene was null, not loaded, or active already.
bool RuntimeSceneManager::SetActiveScene(LoadedScene* scene)
{
    if (scene == nullptr || scene->GetLoadState() != kSceneLoaded || scene == m_ActiveScene)
        return false;
    LoadedScene* previous = m_ActiveScene;
    // The pointer and the level managers are switched before the event, so handlers already see
    // the new scene as current.
    m_ActiveScene = scene;
    scene->ActivateLevelManagers();
    GetEngineEventCallbackTable().activeSceneChanged.Invoke(previous != nullptr ? previous->GetHandle() : 0,
                                                            scene->GetHandle());
    return true;
}

// The scene being integrated counts as current only while no scene is active, as during a first
// load.
LoadedScene* RuntimeSceneManager::GetCurrentScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetIntegratingScene();
}

LoadedScene* RuntimeSceneManager::GetIntegratingScene() const
{
    return m_IntegrationStack.empty() ? nullptr : m_IntegrationStack.back();
}

// Integrations can nest; the scene pushed last is the one reported as integrating.
void RuntimeSceneManager::PushIntegratingScene(LoadedScene* scene)
{
    if (scene != nullptr)
        m_IntegrationStack.push_back(scene);
}

void RuntimeSceneManager::PopIntegratingScene()
{
    if (m_IntegrationStack.empty())
        return;
    LoadedScene* scene = m_IntegrationStack.back();
    m_IntegrationStack.erase(m_IntegrationStack.end() - 1);
    // Has to precede the activation below, because SetActiveScene refuses a scene that is not
    // marked loaded.
    scene->SetLoadState(kSceneLoaded);
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
}

// Empties a scene but keeps its record in the list. False means it is unknown, still loading, or
// the last loaded one; a scene that was unloaded before gives true.
bool RuntimeSceneManager::UnloadScene(LoadedScene* scene)
{
    if (scene == nullptr || !Contains(scene))
        return false;
    if (scene->GetLoadState() == kSceneNotLoaded)
        return true;
    if (scene->GetLoadState() == kSceneLoading)
        return false;

    // The first other loaded scene in list order takes over if the one being unloaded is active.
    LoadedScene* replacement = nullptr;
    for (LoadedScene* other : m_Scenes)
    {
        if (other != scene && other->GetLoadState() == kSceneLoaded)
        {
            replacement = other;
            break;
        }
    }
    // A scene that is still loading does not count as a replacement: with A loaded and B loading,
    // unloading A is refused.
    if (replacement == nullptr)
    {
        LogFormat(kLogModeWarning, 0,
                  "Unloading the last scene %s(build index: %d), is not supported. Please use "
                  "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                  scene->GetPath().c_str(), scene->GetBuildIndex());
        return false;
    }

    // Switched before anything is destroyed, so code that runs during the destruction finds a
    // loaded scene as current.
    if (scene == m_ActiveScene)
        SetActiveScene(replacement);

    // Roots go first, then the event, then the level managers, so the handlers can still reach
    // this scene's managers.
    scene->DestroyRootObjects();
    GetEngineEventCallbackTable().sceneUnloaded.Invoke(scene->GetHandle());
    // A handler may have removed the scene (its record is freed then) or
    // unloaded it already.
    if (!Contains(scene))
        return true;
    scene->DestroyLevelManagers();
    scene->SetLoadState(kSceneNotLoaded);
    return true;
}

bool RuntimeSceneManager::UnloadAndRemoveScene(LoadedScene* scene)
{
    if (!UnloadScene(scene))
        return false;
    // If a handler removed the scene during the unload, the search by address finds nothing and
    // the result is false, without touching the freed record.
    return RemoveScene(scene);
}

// Frees the record without destroying the scene's objects; roots still linked are detached by the
// record's destructor.
bool RuntimeSceneManager::RemoveScene(LoadedScene* scene)
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (m_Scenes[i] != scene)
            continue;
        m_Scenes.erase(m_Scenes.begin() + i);
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
        // Runs backwards so that erasing does not shift entries still to be checked. Removing A
        // from [A, B, A] erases index 2, keeps B and erases index 0.
        for (size_t s = m_IntegrationStack.size(); s > 0; --s)
        {
            if (m_IntegrationStack[s - 1] == scene)
                m_IntegrationStack.erase(m_IntegrationStack.begin() + (s - 1));
        }
        FreeScene(scene);
        return true;
    }
    return false;
}

void RuntimeSceneManager::ForgetAllScenes()
{
    // The list is copied first: an unloaded-callback may look the scenes up.
    dynamic_array<LoadedScene*> scenes(kMemTempAlloc);
    scenes.reserve(m_Scenes.size());
    for (LoadedScene* scene : m_Scenes)
        scenes.push_back(scene);

    for (LoadedScene* scene : scenes)
    {
        // Contains has to come first: an earlier handler may have freed this record, and only a
        // listed one may be read.
        if (Contains(scene) && scene->GetLoadState() == kSceneLoaded)
            GetEngineEventCallbackTable().sceneUnloaded.Invoke(scene->GetHandle());
    }

    // The handlers (scripts among them) may have removed scenes or started
    // new loads: work on the list as it is now.
    scenes.clear();
    for (LoadedScene* scene : m_Scenes)
        scenes.push_back(scene);
    // The list is emptied and refilled below with just the scenes still loading, which keep their
    // order.
    m_Scenes.clear();
    for (LoadedScene* scene : scenes)
    {
        if (scene->GetLoadState() == kSceneLoading)
        {
            m_Scenes.push_back(scene);
            continue;
        }
        if (scene->GetLoadState() == kSceneLoaded)
        {
            scene->DestroyLevelManagers();
            // Roots still linked here are let go and not destroyed, so objects kept through the
            // unload survive the record.
            scene->DetachAllRoots();
        }
        for (size_t s = m_IntegrationStack.size(); s > 0; --s)
        {
            if (m_IntegrationStack[s - 1] == scene)
                m_IntegrationStack.erase(m_IntegrationStack.begin() + (s - 1));
        }
        FreeScene(scene);
    }
    // With no active scene left, the next scene popped off the integration stack becomes active.
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::MergeScenes(LoadedScene* source, LoadedScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    // Relinking front first keeps the source's order after the destination's
    // last root.
    TransformRootList& roots = source->GetRootList();
    // Source [C, D] merged into destination [A, B] gives [A, B, C, D].
    while (!roots.IsEmpty())
        RootOfNode(roots.head.next)->AddToSceneRootList(*destination);
    // The source has no roots left by now, so the unload destroys its level managers but none of
    // the moved objects.
    UnloadAndRemoveScene(source);
}

// Accepts a game object or one of its components. An object of another class, or one below a
// parent, gets the warning and false.
bool RuntimeSceneManager::DontDestroyOnLoad(Object& object)
{
    GameObject* gameObject = nullptr;
    const int32_t classID = object.GetClassID();
    if (ClassRegistry::IsDerivedFrom(classID, CLASS_Component))
        gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    else if (ClassRegistry::IsDerivedFrom(classID, CLASS_GameObject))
        gameObject = static_cast<GameObject*>(&object);

    Transform* transform = nullptr;
    if (gameObject != nullptr)
    {
        Component* component = gameObject->GetTransform();
        transform = component != nullptr ? static_cast<Transform*>(component) : nullptr;
    }
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        LogFormat(kLogModeWarning, object.GetInstanceID(),
                  "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }

    // The game object's ID is recorded even when a component was passed in. A repeated call
    // records it again, which does no harm because the IDs are collected into a set.
    m_DontDestroyOnLoad.push_back(gameObject->GetInstanceID());
    // Once out of the scene's root list, the object is no longer reached by DestroyRootObjects
    // when that scene is unloaded.
    if (transform != nullptr)
        LoadedScene::DetachRoot(*transform);
    return true;
}

// Gathers the recorded objects with what they reference, and drops records whose object no longer
// exists on the way.
void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<InstanceID>& outIDs)
{
    outIDs.clear();
    size_t i = 0;
    // The index moves on only past a live object. With [5, 7, 9] and 5 gone, the list becomes [9,
    // 7] and index 0 is examined again.
    while (i < m_DontDestroyOnLoad.size())
    {
        Object* object = DereferenceInstanceID(m_DontDestroyOnLoad[i]);
        if (object != nullptr)
        {
            CollectReferencedObjects(*object, outIDs);
            ++i;
            continue;
        }
        // The last record takes the slot and is looked at next.
        m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
        // When the dead record is itself the last, it was copied onto itself, and this erase ends
        // the loop.
        m_DontDestroyOnLoad.erase(m_DontDestroyOnLoad.end() - 1);
    }
}

// Forgets the records only; the objects stay alive and are not linked back into a scene.
void RuntimeSceneManager::ClearDontDestroyOnLoad()
{
    m_DontDestroyOnLoad.clear();
}

// Marks the level managers of every listed scene. The manager context holds one manager per slot,
// so those of inactive scenes are not reachable through it.
void RuntimeSceneManager::MarkLevelManagersAsRoots(const void* manager, GenericSlowGarbageCollector& collector)
{
    // This is the instance that the constructor registered along with the callback.
    const RuntimeSceneManager& self = *static_cast<const RuntimeSceneManager*>(manager);
    for (const LoadedScene* scene : self.m_Scenes)
    {
        for (int slot = 0; slot < LoadedScene::kLevelManagerCount; ++slot)
        {
            const InstanceID id = scene->GetLevelManagerID(LoadedScene::kFirstLevelManagerIndex + slot);
            if (id != kInstanceIDNone)
                GenericSlowGarbageCollector::MarkInstanceID(collector, id);
        }
    }
}

RuntimeSceneManager* GetSceneManager()
{
    return s_SceneManager.GetIfCreated();
}

// ---------------------------------------------------------------------------
// Scene paths

bool ResolveSceneLoadPaths(const std::string& name, int32_t buildIndex, std::string& outPath,
                           std::string& outLevelFile, std::string& outSharedAssetsPath, int32_t& outBuildIndex)
{
    // Cleared up front, so both paths and the shared assets path are empty whenever the function
    // fails.
    outPath.clear();
    outLevelFile.clear();
    outSharedAssetsPath.clear();
    outBuildIndex = -1;

    BuildSettings* buildSettings = GetBuildSettingsPtr();
    // Without build settings the count is 0, which makes the range checks below fail before the
    // pointer is used.
    const size_t buildSceneCount = buildSettings != nullptr ? buildSettings->scenes.size() : 0;

    // An index of -1 asks for a lookup by name, where asset bundles take precedence over the build
    // settings.
    if (buildIndex == -1)
    {
        if (AssetBundleManagerInterface* bundles = GetAssetBundleManagerInterface())
        {
            const std::string bundlePath = bundles->GetScenePathFromBundles(name);
            PersistentManager* persistentManager = GetPersistentManagerPtr();
            if (!bundlePath.empty() && persistentManager != nullptr &&
                persistentManager->IsExternalStream(bundlePath.c_str()))
            {
                // A bundle scene keeps the build index -1. "Assets/A.unity" gets the shared assets
                // path "Assets/A.unity.sharedAssets".
                outPath = bundlePath;
                outLevelFile = bundlePath;
                outSharedAssetsPath = bundlePath + ".sharedAssets";
                return true;
            }
        }
        if (buildSettings != nullptr)
            outBuildIndex = buildSettings->GetSceneIndexByName(name);
        // The sign is tested before the cast, since a name that was not found leaves a negative
        // index.
        if (outBuildIndex >= 0 && static_cast<size_t>(outBuildIndex) < buildSceneCount)
        {
            outPath = buildSettings->scenes[outBuildIndex];
            outLevelFile = buildSettings->GetLevelName(outBuildIndex);
        }
    }
    else
    {
        outBuildIndex = buildIndex;
        // The cast lets one comparison reject negative indices too: -2 becomes 4294967294. This
        // exit logs nothing, unlike the one for an unknown name.
        if (static_cast<uint32_t>(buildIndex) >= buildSceneCount)
            return false;
        outPath = buildSettings->scenes[buildIndex];
        outLevelFile = buildSettings->GetLevelName(buildIndex);
    }

    if (outPath.empty() && outLevelFile.empty())
    {
        LogFormat(kLogModeError, 0,
                  "Scene '%s' (%d) couldn't be loaded because it has not been added to the build settings or the "
                  "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
                  "Settings...",
                  name.c_str(), buildIndex);
        return false;
    }

    char sharedAssets[48];
    // Build index 3 gives "sharedassets3.assets". Even the longest 32-bit number needs just 31
    // bytes with the terminator, so the buffer cannot cut the name.
    std::snprintf(sharedAssets, sizeof(sharedAssets), "sharedassets%d.assets", outBuildIndex);
    outSharedAssetsPath = sharedAssets;
    return true;
}
