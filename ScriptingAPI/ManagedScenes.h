// The managed members of QuarnEngine.SceneManagement's Scene and
// SceneManager and of QuarnEngine.AsyncOperation (CoreClasses.h) over their
// internal calls.
//
//   Scene::GetName, GetBuildIndex   GetNameInternal / GetBuildIndexInternal
//                                   (m_Handle): null and -1 for no scene
//   Scene::Equals (other)           false for null or anything but a boxed
//                                   Scene; else the handles are equal
//   SceneManager::GetActiveScene    a Scene filled by INTERNAL_CALL_GetActiveScene
//   SceneManager::LoadScene (name[, mode])
//                                   LoadSceneAsyncNameIndexInternal (name, -1,
//                                   mode == Additive, true), the operation
//                                   dropped: the load completes in the next
//                                   frame
//   SceneManager::LoadSceneAsync (name[, mode])
//                                   the same with false, returning the
//                                   operation (null for an unknown scene)
//   AsyncOperation: isDone, progress, priority, allowSceneActivation
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace quarnapi
{
// Gives the classes above their members (after AddCoreClasses).
void AddSceneClasses(mr::AssemblyBuilder& assembly);
}
