#include "Runtime/Core/SceneManager/LoadSceneOperation.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/SceneManager/PlayerSceneLoading.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/ShellServices.h"
#include "Runtime/Serialize/Loading/AssetBundleManagerInterface.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/PreloadData.h"

namespace
{
// Hide flag 4 keeps an object through the unloading of the previous scenes.
const uint32_t kDontUnloadHideFlag = 4;
// The PreloadData of a scene's shared-assets file.
const int64_t kPreloadDataPathID = 1;
const float kLoadedProgress = 0.9f;

// Assets that need no wake-up at activation: the loading thread hands them to
// the integration queue like any other loaded asset.
bool IsIntegratedWithoutAwakeQueue(int32_t classID)
{
    return ClassRegistry::IsDerivedFrom(classID, CLASS_Material) || ClassRegistry::IsDerivedFrom(classID, CLASS_Sprite) ||
           ClassRegistry::IsDerivedFrom(classID, CLASS_AnimationClip) ||
           ClassRegistry::IsDerivedFrom(classID, CLASS_Texture) || ClassRegistry::IsDerivedFrom(classID, CLASS_Mesh);
}

struct AwakeRun
{
    size_t first;
    size_t count;
};

bool IsSingleLoad(int32_t mode)
{
    // Mode 3 replaces the loaded scenes like mode 0 (the scene manager queues
    // the unused-asset collection for both); every other mode but the first
    // scene's adds to what is loaded.
    return mode == kLoadSceneSingle || mode == kLoadSceneFirst || mode == 3;
}

bool ActivatesLevelManagers(int32_t mode)
{
    return mode != kLoadSceneAdditive && mode != 5;
}

// The preload table of the shared-assets file: the listed assets, completed
// by the asset-bundle manager with the bundles the table depends on.
void CollectPreloadList(PersistentManager& persistent, const std::string& preloadPath,
                        dynamic_array<InstanceID>& outList)
{
    const InstanceID id = persistent.GetInstanceIDFromPath(preloadPath.c_str(), kPreloadDataPathID);
    Object* object;
    {
        GlobalObjectMutexLock lock;
        object = Object::IDToPointer(id);
    }
    if (object == nullptr)
    {
        // Read on its own, outside any progress: it is what decides the
        // progress total.
        LoadProgress unreported;
        persistent.LoadObjects(&id, 1, unreported);
        object = persistent.FindReadLoadedObject(id);
    }
    if (object == nullptr || !ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_PreloadData))
        return;

    PreloadData& preload = *static_cast<PreloadData*>(object);
    outList.reserve(preload.m_Assets.size());
    for (const PPtr<Object>& asset : preload.m_Assets)
        outList.push_back(asset.GetInstanceID());
    if (AssetBundleManagerInterface* bundles = GetAssetBundleManagerInterface())
        bundles->CompletePreloadList(outList, preload.m_Dependencies);
}
}

namespace
{
bool ListsScene(const RuntimeSceneManager& sceneManager, const LoadedScene* scene)
{
    for (size_t i = 0; i < sceneManager.GetSceneCount(); ++i)
    {
        if (sceneManager.GetSceneAt(i) == scene)
            return true;
    }
    return false;
}
}  // namespace

LoadSceneOperation::LoadSceneOperation()
    : m_Scene(nullptr), m_AwakeQueue(kMemSerialization), m_Mode(kLoadSceneSingle), m_AllowSceneActivation(true),
      m_ActivationDelayDone(false), m_MustCompleteNextFrame(false)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    // The scene record belongs to the manager: a handle released late in
    // shut-down may outlive both, so the record is only read while the
    // manager still lists it.
    RuntimeSceneManager* sceneManager = GetSceneManager();
    if (m_Scene != nullptr && sceneManager != nullptr && ListsScene(*sceneManager, m_Scene) &&
        m_Scene->GetLoadState() == kSceneLoading)
        sceneManager->RemoveScene(m_Scene);
    m_Scene = nullptr;

    // Objects still waiting here were never registered: nothing else owns
    // them.
    for (int bucket = 0; bucket < AwakeQueue::kBucketCount; ++bucket)
    {
        for (const AwakeQueueItem& item : m_AwakeQueue.GetBucket(bucket))
            DestroyUnregisteredObject(item.object);
    }
    m_AwakeQueue.Clear();
}

bool LoadSceneOperation::GetAllowSceneActivation()
{
    return m_AllowSceneActivation;
}

void LoadSceneOperation::SetAllowSceneActivation(bool allow)
{
    m_AllowSceneActivation = allow;
}

bool LoadSceneOperation::MustCompleteNextFrame()
{
    return m_MustCompleteNextFrame;
}

void LoadSceneOperation::Perform()
{
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->IncrementLoadCounter();

    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
    {
        SetProgress(kLoadedProgress);
        return;
    }

    const std::string preloadPath = m_Scene != nullptr ? m_Scene->GetSharedAssetsPath() : std::string();
    dynamic_array<InstanceID> preloadList(kMemSerialization);
    if (!preloadPath.empty())
        CollectPreloadList(*persistent, preloadPath, preloadList);

    // The file is opened here; a bad file is reported and loading goes on
    // with whatever can be read.
    const std::string loadError = persistent->GetLoadError(m_ScenePath.c_str());
    if (!loadError.empty())
        DebugLog(loadError.c_str(), 0, "", 0, kLogModeError);

    // Global managers are the global managers file's business: one stored in
    // a scene is neither loaded nor counted.
    dynamic_array<int64_t> loadList(kMemSerialization);
    // The positions in loadList of the objects the awake queue takes, as
    // runs (first position, count) in ascending order.
    dynamic_array<AwakeRun> awakeRuns(kMemSerialization);
    {
        MutexLock lock(persistent->GetManagerMutex());
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        dynamic_array<int32_t> classIDs(kMemTempAlloc);
        persistent->GetAllPathIDsAndClassIDs(m_ScenePath.c_str(), pathIDs, classIDs);
        // Sized for every listed object and written in place, then cut to
        // what was kept.
        const size_t listed = std::min(pathIDs.size(), classIDs.size());
        loadList.resize_uninitialized(listed);
        size_t kept = 0;
        if (loadList.size() == listed)
        {
            int64_t* const loadOut = loadList.data();
            // A file's objects of one class usually follow each other: each
            // run of them is classified once and copied whole.
            size_t i = 0;
            while (i < listed)
            {
                const int32_t classID = classIDs[i];
                size_t end = i + 1;
                while (end < listed && classIDs[end] == classID)
                    ++end;
                const size_t count = end - i;
                if (!ClassRegistry::IsDerivedFrom(classID, CLASS_GlobalGameManager))
                {
                    std::memcpy(loadOut + kept, pathIDs.data() + i, count * sizeof(int64_t));
                    if (!IsIntegratedWithoutAwakeQueue(classID))
                    {
                        // Runs of kept objects next to each other join.
                        if (!awakeRuns.empty() && awakeRuns.back().first + awakeRuns.back().count == kept)
                            awakeRuns.back().count += count;
                        else
                            awakeRuns.push_back(AwakeRun{kept, count});
                    }
                    kept += count;
                }
                i = end;
            }
        }
        loadList.resize_uninitialized(kept);
    }

    LoadProgress progress;
    progress.published = GetPublishedProgress();
    progress.span = kLoadedProgress;
    progress.totalCount = static_cast<float>(preloadList.size() + loadList.size());
    progress.loadedCount = 0.0f;
    progress.callbacks.emplace_back(&OnObjectLoaded, &GetIntegrationQueue());

    persistent->LoadObjects(preloadList.data(), preloadList.size(), progress);
    preloadList.clear_dealloc();

    if (!preloadPath.empty())
    {
        dynamic_array<int64_t> preloadPathIDs(kMemTempAlloc);
        dynamic_array<InstanceID> preloadIDs(kMemTempAlloc);
        persistent->LoadFileObjects(preloadPath.c_str(), preloadPathIDs, preloadIDs, -1, 0, progress);
    }
    persistent->QueueLoadedObjectsForIntegration(GetIntegrationQueue());

    {
        MutexLock lock(persistent->GetManagerMutex());
        dynamic_array<InstanceID> sceneIDs(kMemSerialization);
        persistent->LoadFileObjects(m_ScenePath.c_str(), loadList, sceneIDs, static_cast<int32_t>(loadList.size()),
                                    kLoadFileObjectsWithFreshIDs, progress);

        // The IDs the load gave the awake queue's objects; a position past
        // the IDs given (a load cut short) has none.
        size_t awakeTotal = 0;
        for (const AwakeRun& run : awakeRuns)
            awakeTotal += run.count;
        dynamic_array<InstanceID> awakeIDs(kMemTempAlloc);
        awakeIDs.resize_uninitialized(awakeTotal);
        size_t awakeCount = 0;
        if (awakeIDs.size() == awakeTotal)
        {
            const size_t idCount = sceneIDs.size();
            for (const AwakeRun& run : awakeRuns)
            {
                if (run.first >= idCount)
                    break;
                const size_t count = std::min(run.count, idCount - run.first);
                std::memcpy(awakeIDs.data() + awakeCount, sceneIDs.data() + run.first, count * sizeof(InstanceID));
                awakeCount += count;
            }
        }
        awakeIDs.resize_uninitialized(awakeCount);
        m_AwakeQueue.Reserve(awakeIDs.size());
        persistent->ExtractLoadedObjects(awakeIDs.data(), awakeIDs.size(), m_AwakeQueue);
        persistent->QueueLoadedObjectsForIntegration(GetIntegrationQueue());

        if (!persistent->IsExternalStream(m_ScenePath.c_str()))
            persistent->CloseFile(m_ScenePath.c_str(), false);
        if (!preloadPath.empty() && !persistent->IsExternalStream(preloadPath.c_str()))
            persistent->CloseFile(preloadPath.c_str(), false);
    }

    SetProgress(kLoadedProgress);
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMs)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMs))
        return false;
    if (m_ActivationDelayDone || GetStatus() != kStatusPerformed)
        return true;
    // Ready one call after everything is integrated, so that the frame in
    // which the last objects arrived is not also the frame of activation.
    m_ActivationDelayDone = true;
    return false;
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager* sceneManager = GetSceneManager();
    if (sceneManager != nullptr && m_Scene != nullptr)
        sceneManager->PushIntegratingScene(m_Scene);

    LoadOperation::IntegrateMainThread();

    if (IsSingleLoad(m_Mode))
    {
        ActivateSingle();
        if (m_Mode == kLoadSceneFirst)
        {
            if (Object* physicsManager = GetManagerContext().GetManager(ManagerContext::kPhysicsManager))
                physicsManager->AwakeFromLoad(kAwakeFromLoadDefault);
        }
    }
    else
    {
        IntegrateScene();
    }

    if (sceneManager != nullptr && m_Scene != nullptr)
        sceneManager->PopIntegratingScene();

    m_Scene = nullptr;
    m_AwakeQueue.Clear();
    GetIntegrationQueue().FreeAll();
    SetProgress(1.0f);
}

void LoadSceneOperation::IntegrateScene()
{
    m_AwakeQueue.RegisterAll();

    SceneHandle handle = 0;
    if (m_Scene != nullptr)
    {
        handle = m_Scene->GetHandle();
        m_Scene->AssignLevelManagers(m_AwakeQueue);
        if (ActivatesLevelManagers(m_Mode))
            m_Scene->ActivateLevelManagers();
    }

    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.sceneLoadedBeforeAwake.Invoke(handle, m_AwakeQueue, m_Mode);
    m_AwakeQueue.AwakeAllLoaded();
    events.sceneLoadedAfterAwake.Invoke(handle, m_AwakeQueue, m_Mode);
}

void LoadSceneOperation::ActivateSingle()
{
    ShellKeyboardHide();

    // Don't-destroy-on-load objects (with everything they reference) carry
    // hide flag 4 while the previous scenes are destroyed. Objects that
    // already carried it keep it afterwards.
    std::set<InstanceID> kept;
    if (RuntimeSceneManager* sceneManager = GetSceneManager())
        sceneManager->CollectDontDestroyOnLoadObjects(kept);
    dynamic_array<InstanceID> marked(kMemTempAlloc);
    for (InstanceID id : kept)
    {
        Object* object = PPtr<Object>::FromInstanceID(id).Dereference();
        if (object == nullptr || (object->GetHideFlags() & kDontUnloadHideFlag) != 0)
            continue;
        object->SetHideFlags(object->GetHideFlags() | kDontUnloadHideFlag);
        marked.push_back(id);
    }

    if (IAudio* audio = GetIAudio())
        audio->SceneLoadMediaPlayers();

    UnloadPreviousSceneObjects();

    for (InstanceID id : marked)
    {
        if (Object* object = Object::IDToPointer(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontUnloadHideFlag);
    }

    const int32_t buildIndex = m_Scene != nullptr ? m_Scene->GetBuildIndex() : -1;
    IntegrateScene();
    // Includes the level-loaded event list.
    RefreshAfterLevelLoad();

    if (m_Mode != kLoadSceneFirst)
    {
        MessageData data;
        data.SetInt(buildIndex);
        SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);
    }

    TimeManagerDidFinishLoadingLevel();
}
