/*
 * Serves scripts' scene calls by exchanging scenes as integer handles, which are looked up in the
 * scene manager on each query. Handle 0 means no scene. Queries for a scene that is not found
 * answer null or -1 and do not raise. A load first resolves the name or index to paths, then
 * starts the operation and returns it in a managed wrapper, or null if a step fails.
 */
#include "Runtime/ScriptingAPI/SceneBindings.h"

#include <string>

#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/ScriptingAPI/AsyncOperationBindings.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// Folds a missing manager, handle 0 and an unknown handle into one null result, so callers need a
// single test.
LoadedScene* SceneOfHandle(int32_t handle)
{
    RuntimeSceneManager* manager = GetSceneManager();
    if (manager == nullptr || handle == 0)
        return nullptr;
    return manager->GetScene(static_cast<SceneHandle>(handle));
}
}  // namespace

void SceneManagerGetActiveScene(int32_t* outHandle)
{
    if (outHandle == nullptr)
        return;
    *outHandle = 0;
    RuntimeSceneManager* manager = GetSceneManager();
    if (manager == nullptr)
        return;
    LoadedScene* scene = manager->GetActiveScene();
    // With no active scene the last in the list is used, index 2 of three for example; the count
    // test keeps the index from becoming -1.
    if (scene == nullptr && manager->GetSceneCount() > 0)
        scene = manager->GetSceneAt(manager->GetSceneCount() - 1);
    if (scene != nullptr)
        *outHandle = static_cast<int32_t>(scene->GetHandle());
}

ManagedObject* SceneManagerLoadSceneAsyncNameIndexInternal(ManagedString* name, int32_t buildIndex, Bool additive,
                                                           Bool completeNextFrame)
{
    RuntimeSceneManager* manager = GetSceneManager();
    if (manager == nullptr)
        return nullptr;
    const std::string sceneName = StringArgument(name);
    std::string path;
    std::string levelFile;
    std::string sharedAssets;
    int32_t index = -1;
    if (!ResolveSceneLoadPaths(sceneName, buildIndex, path, levelFile, sharedAssets, index))
        return nullptr;
    LoadedScene* scene = nullptr;
    AsyncOperation* operation =
        manager->LoadSceneAsync(path, levelFile, sharedAssets, GUID(), index, BoolArgument(additive) ? kLoadSceneAdditive : kLoadSceneSingle,
                                BoolArgument(completeNextFrame), &scene);
    if (operation == nullptr)
        return nullptr;
    // Only a load with build index -1 puts the script's name on the scene. The scene pointer may
    // still be null even though an operation was returned, hence the second test.
    if (buildIndex == -1 && scene != nullptr)
        scene->SetName(sceneName);
    return WrapAsyncOperation(operation);
}

ManagedString* SceneGetNameInternal(int32_t handle)
{
    LoadedScene* scene = SceneOfHandle(handle);
    return scene != nullptr ? ManagedStringFromUtf8(scene->GetName().c_str()) : nullptr;
}

int32_t SceneGetBuildIndexInternal(int32_t handle)
{
    LoadedScene* scene = SceneOfHandle(handle);
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}
