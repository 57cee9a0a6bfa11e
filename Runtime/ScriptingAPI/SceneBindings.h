// Native bodies of the internal calls of QuarnEngine.SceneManagement's
// SceneManager and Scene (static; scenes travel as their 32-bit handles, 0
// for none).
//
//   SceneManager:
//     INTERNAL_CALL_GetActiveScene (out)
//                                   the active scene's handle, else the last
//                                   scene's, 0 when there is none
//     LoadSceneAsyncNameIndexInternal (name, buildIndex, additive, completeNextFrame)
//                                   the scene from a loaded asset bundle (its
//                                   shared assets "<path>.sharedAssets") or the
//                                   build settings ("sharedassets%d.assets");
//                                   an unknown name logs "Scene '%s' (%d)
//                                   couldn't be loaded because it has not been
//                                   added to the build settings or the
//                                   AssetBundle has not been loaded.\nTo add a
//                                   scene to the build settings use the menu
//                                   File->Build Settings..." and gives null, as
//                                   does an index outside the list (silently);
//                                   else a new scene record (loading) whose
//                                   load is queued, a single load followed by
//                                   the collection of unused assets; a load by
//                                   name keeps the name as given; the result is
//                                   a new AsyncOperation of the load
//
//   Scene:
//     GetNameInternal (handle)      the scene's name; null for no scene
//     GetBuildIndexInternal (handle) its build index; -1 for no scene
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

void SceneManagerGetActiveScene(int32_t* outHandle);
ManagedObject* SceneManagerLoadSceneAsyncNameIndexInternal(ManagedString* name, int32_t buildIndex, Bool additive,
                                                           Bool completeNextFrame);
ManagedString* SceneGetNameInternal(int32_t handle);
int32_t SceneGetBuildIndexInternal(int32_t handle);
