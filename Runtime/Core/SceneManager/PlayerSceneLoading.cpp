#include "Runtime/Core/SceneManager/PlayerSceneLoading.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/Player/Services/QualitySettings.h"

namespace
{
// Hide flag 4 keeps an object through scene unloads (don't-destroy-on-load
// objects carry it while a single load runs).
const uint32_t kDontUnloadHideFlag = 4;

SceneLoadRenderingRefresh s_RenderingRefresh = nullptr;

bool IsRootGameObject(GameObject& gameObject)
{
    Component* transform = gameObject.GetTransform();
    TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    if (transform == nullptr || hierarchy == nullptr)
        return true;
    return hierarchy->GetParent(*transform) == nullptr;
}
}

void UnloadPreviousSceneObjects()
{
    const uint64_t start = GetMonotonicTicks();

    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    FindObjectsOfClass(CLASS_GameObject, gameObjects, true);
    dynamic_array<InstanceID> doomed(kMemTempAlloc);
    dynamic_array<InstanceID> roots(kMemTempAlloc);
    doomed.reserve(gameObjects.size());
    for (Object* object : gameObjects)
    {
        if (object->IsPersistent() || (object->GetHideFlags() & kDontUnloadHideFlag) != 0)
            continue;
        doomed.push_back(object->GetInstanceID());
        if (IsRootGameObject(*static_cast<GameObject*>(object)))
            roots.push_back(object->GetInstanceID());
    }
    gameObjects.clear();

    // Destroying a root takes its whole hierarchy; every object is looked up
    // again because an earlier destruction (or a script reacting to it) may
    // already have removed it.
    for (InstanceID id : roots)
        DestroyObjectWithChecks(Object::IDToPointer(id));
    for (InstanceID id : doomed)
        DestroyObjectWithChecks(Object::IDToPointer(id));

    if (RuntimeSceneManager* sceneManager = GetSceneManager())
        sceneManager->ForgetAllScenes();

    GetEngineEventCallbackTable().previousScenesUnloaded.Invoke();

    const double elapsedMs = static_cast<double>(TicksToNanoseconds(GetMonotonicTicks() - start)) / 1000000.0;
    PrintConsole("UnloadTime: %f ms\n", elapsedMs);
}

void RefreshAfterLevelLoad()
{
    GetEngineEventCallbackTable().levelLoaded.Invoke();
    if (s_RenderingRefresh != nullptr)
        s_RenderingRefresh();
    ClearLogOnceMessages();
    // The managed runtime's collection step belongs here once the scripting
    // bridge offers one.
    // The renderer preparation of the frame belongs to the renderers.

    if (Object* physicsManager = GetManagerContext().GetManager(ManagerContext::kPhysicsManager))
        physicsManager->AwakeFromLoad(kAwakeFromLoadDefault);
    if (DelayedCallManager* delayedCalls = GetDelayedCallManagerPtr())
        delayedCalls->Update(kDelayedCallAfterLoading);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings();
}

SceneLoadRenderingRefresh SetSceneLoadRenderingRefresh(SceneLoadRenderingRefresh refresh)
{
    SceneLoadRenderingRefresh previous = s_RenderingRefresh;
    s_RenderingRefresh = refresh;
    return previous;
}

SceneLoadRenderingRefresh GetSceneLoadRenderingRefresh()
{
    return s_RenderingRefresh;
}
