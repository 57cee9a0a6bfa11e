// The scene manager's script events: three static event fields of
// QuarnEngine.SceneManagement.SceneManager, in order scene loaded (scene,
// load mode), scene unloaded (scene) and active scene changed (previous
// scene, new scene), and the three raisers the engine calls by name after
// loading a scene, after unloading one and when the active scene changes
// (the previous scene's handle is 0 when there was none). A raiser whose
// event has no subscriber does nothing. Events are added to and removed from
// with the runtime's combine and remove, null when nothing remains.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
namespace Events
{
// The three action forms of the scene events.
struct SceneAction : mr::DelegateOf<void, SceneManagement::Scene> {};
struct SceneLoadModeAction : mr::DelegateOf<void, SceneManagement::Scene, SceneManagement::LoadSceneMode> {};
struct SceneChangeAction : mr::DelegateOf<void, SceneManagement::Scene, SceneManagement::Scene> {};
}

namespace SceneManagement
{
struct SceneManagerStatics
{
    Events::SceneLoadModeAction* sceneLoaded;
    Events::SceneAction* sceneUnloaded;
    Events::SceneChangeAction* activeSceneChanged;
};

// The raisers.
void SceneManagerInternalSceneLoaded(Scene scene, LoadSceneMode mode);
void SceneManagerInternalSceneUnloaded(Scene scene);
void SceneManagerInternalActiveSceneChanged(Scene previous, Scene next);

// Adding and removing subscribers.
void SceneManagerAddSceneLoaded(Events::SceneLoadModeAction* action);
void SceneManagerRemoveSceneLoaded(Events::SceneLoadModeAction* action);
void SceneManagerAddSceneUnloaded(Events::SceneAction* action);
void SceneManagerRemoveSceneUnloaded(Events::SceneAction* action);
void SceneManagerAddActiveSceneChanged(Events::SceneChangeAction* action);
void SceneManagerRemoveActiveSceneChanged(Events::SceneChangeAction* action);
}
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::SceneAction);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::SceneLoadModeAction);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Events::SceneChangeAction);
