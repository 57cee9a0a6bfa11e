// RuntimeSceneManager: the one registry of the scenes a running game holds.
// It owns a LoadedScene record per created or loaded scene, tracks the active
// scene, keeps each scene's root transforms and its four level managers,
// unloads and merges scenes, remembers the objects that survive single-mode
// loads (DontDestroyOnLoad), turns a scene name or build index into the files
// to load, and tells the engine event lists (and through them the managed
// scene API) about loads, unloads and active-scene changes.
//
// The loading itself belongs to LoadSceneOperation (on the loading thread and
// then on the main thread); this manager creates the records and provides the
// steps that operation calls while it integrates. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Process/GUID.h"
#include "Runtime/Core/Transform/TransformSceneInterface.h"

class AsyncOperation;
class AwakeQueue;
class Object;
class Transform;

// Load states of a scene.
enum
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
};

// Load modes. 3 and 5 exist as values only: 3 also queues the unload of
// unused assets, 5 skips activating the level managers like 1.
enum
{
    kLoadSceneSingle = 0,
    kLoadSceneAdditive = 1,
    kLoadSceneFirst = 2,
};

class LoadedScene
{
public:
    // Level managers live at manager-context indices 23 to 26.
    enum
    {
        kFirstLevelManagerIndex = 23,
        kLevelManagerCount = 4,
    };

    explicit LoadedScene(SceneHandle handle);
    ~LoadedScene();

    LoadedScene(const LoadedScene&) = delete;
    LoadedScene& operator=(const LoadedScene&) = delete;

    SceneHandle GetHandle() const { return m_Handle; }
    const std::string& GetPath() const { return m_Path; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const GUID& GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    int32_t GetLoadState() const { return m_LoadState; }

    void SetLoadState(int32_t state) { m_LoadState = state; }
    // Also sets the name (the last path component without extension) and
    // the guid.
    void SetPath(const std::string& path, const GUID& guid);
    // Replaces the name derived from the path (a scene loaded by name keeps
    // the name the script asked for).
    void SetName(const std::string& name) { m_Name = name; }
    void SetSharedAssetsPath(const std::string& path) { m_SharedAssetsPath = path; }
    void SetBuildIndex(int32_t buildIndex) { m_BuildIndex = buildIndex; }

    // Picks the scene's level managers among the loaded objects (the first of
    // each class wins; every further one is reported), then creates the ones
    // still missing.
    void AssignLevelManagers(const AwakeQueue& loadedObjects);
    // Creates a fresh manager for every level-manager index whose class is
    // registered and whose stored manager does not resolve.
    void CreateMissingLevelManagers();
    // Writes each resolvable level manager into its manager-context entry.
    void ActivateLevelManagers();
    // The resolved manager of a manager-context index 23..26; null otherwise.
    Object* GetLevelManager(int managerContextIndex);
    // The stored ID of a manager-context index 23..26; 0 otherwise.
    InstanceID GetLevelManagerID(int managerContextIndex) const;
    // Destroys each level manager and clears its ID.
    void DestroyLevelManagers();

    // Destroys the game object of every root, front first, until no root is
    // left.
    void DestroyRootObjects();
    // Unlinks every root (nothing is destroyed); each loses its scene.
    void DetachAllRoots();

    // Links a root transform at the end of this scene's root list; nothing
    // happens when it is already linked into a scene.
    void AttachRoot(Transform& transform);
    // Unlinks the transform from whatever root list holds it and clears its
    // scene.
    static void DetachRoot(Transform& transform);

    TransformRootList& GetRootList() { return m_Roots; }
    size_t GetRootCount() const;

private:
    SceneHandle m_Handle;
    std::string m_Path;
    std::string m_Name;
    std::string m_SharedAssetsPath;
    GUID m_GUID;
    int32_t m_BuildIndex;
    int32_t m_LoadState;
    InstanceID m_LevelManagers[kLevelManagerCount];
    TransformRootList m_Roots;
};

class RuntimeSceneManager
{
public:
    // Registers the manager's entries in the engine event lists and makes it
    // the scene provider of transforms.
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();

    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // The scene with that handle; null when none.
    virtual LoadedScene* GetScene(SceneHandle handle);
    // Moves every root of source to the end of destination's root list, then
    // unloads and removes source.
    virtual void MergeScenes(LoadedScene* source, LoadedScene* destination);

    // An empty loaded scene (no path, build index -1) with fresh level
    // managers, appended to the list.
    LoadedScene* CreateScene();
    LoadedScene* CreateAndActivateScene();

    // Appends a new scene in the loading state and queues its load operation
    // (and, for modes 0 and 3, an unload of unused assets right after it).
    // Returns the queued operation with the caller's reference (the caller
    // releases it).
    AsyncOperation* LoadSceneAsync(const std::string& path, const std::string& levelFile,
                                   const std::string& sharedAssetsPath, const GUID& guid, int32_t buildIndex,
                                   int32_t loadMode, bool mustCompleteNextFrame, LoadedScene** outScene);
    // The same, completed before it returns.
    LoadedScene* LoadScene(const std::string& path, const std::string& levelFile,
                           const std::string& sharedAssetsPath, const GUID& guid, int32_t buildIndex,
                           int32_t loadMode);

    // True when the scene is unloaded afterwards. A scene still loading and
    // the last loaded scene are refused.
    bool UnloadScene(LoadedScene* scene);
    bool UnloadAndRemoveScene(LoadedScene* scene);
    // Takes the record out of the list and frees it; false when it is not in
    // the list.
    bool RemoveScene(LoadedScene* scene);
    // After a single-mode load destroyed the old objects: every scene but the
    // loading ones is forgotten (loaded ones are announced as unloaded, lose
    // their level managers and roots) and no scene is active.
    void ForgetAllScenes();

    bool SetActiveScene(LoadedScene* scene);
    LoadedScene* GetActiveScene() const { return m_ActiveScene; }
    // The active scene, else the scene being integrated, else null.
    LoadedScene* GetCurrentScene() const;
    // The scene being integrated (top of the stack); null when none.
    LoadedScene* GetIntegratingScene() const;

    // Around the awakening of a scene's loaded objects, so that the roots
    // awoken meanwhile join that scene. Popping marks the scene loaded and
    // makes it active when no scene is.
    void PushIntegratingScene(LoadedScene* scene);
    void PopIntegratingScene();

    // Records the root game object (of a component, or the object itself)
    // so that single-mode loads keep it; it leaves its scene.
    bool DontDestroyOnLoad(Object& object);
    // The recorded objects and everything they strongly reference; records
    // whose object is gone are dropped.
    void CollectDontDestroyOnLoadObjects(std::set<InstanceID>& outIDs);
    void ClearDontDestroyOnLoad();
    const dynamic_array<InstanceID>& GetDontDestroyOnLoadIDs() const { return m_DontDestroyOnLoad; }

    size_t GetSceneCount() const { return m_Scenes.size(); }
    LoadedScene* GetSceneAt(size_t index) const { return index < m_Scenes.size() ? m_Scenes[index] : nullptr; }
    // How many scenes are in the loaded state.
    size_t GetLoadedSceneCount() const;

private:
    class TransformScenes : public TransformSceneInterface
    {
    public:
        explicit TransformScenes(RuntimeSceneManager& manager) : m_Manager(manager) {}
        LoadedScene* GetCurrentScene() override { return m_Manager.GetCurrentScene(); }
        LoadedScene* GetIntegrationScene() override { return m_Manager.GetIntegratingScene(); }
        TransformRootList& GetRootList(LoadedScene& scene) override { return scene.GetRootList(); }

    private:
        RuntimeSceneManager& m_Manager;
    };

    LoadedScene* AllocateScene();
    void FreeScene(LoadedScene* scene);
    bool Contains(const LoadedScene* scene) const;

    static void MarkLevelManagersAsRoots(const void* manager, GenericSlowGarbageCollector& collector);

    dynamic_array<LoadedScene*> m_Scenes;
    LoadedScene* m_ActiveScene;
    dynamic_array<LoadedScene*> m_IntegrationStack;
    dynamic_array<InstanceID> m_DontDestroyOnLoad;

    TransformScenes m_TransformScenes;
    TransformSceneInterface* m_PreviousTransformScenes;
};

// The manager (created by the start-up table); null before start-up and after
// shut-down.
RuntimeSceneManager* GetSceneManager();

// The files to load for a scene given by name (buildIndex -1) or by build
// index: from a loaded asset bundle, else from the build settings' scene
// list. False (with an error for a name nobody knows; silently for a build
// index out of range) when the scene cannot be loaded.
bool ResolveSceneLoadPaths(const std::string& name, int32_t buildIndex, std::string& outPath,
                           std::string& outLevelFile, std::string& outSharedAssetsPath, int32_t& outBuildIndex);
