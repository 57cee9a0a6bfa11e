/*
 * Stores the subscribers of the scene events and invokes them when a raiser is called. The macro
 * blocks describe the delegate types to the managed runtime. The raisers and the add and remove
 * functions work on the same static fields through Statics(), so a change in subscribers shows in
 * the next raise.
 */
#include "ScriptingAPI/SceneManagerEvents.h"

#include "ScriptingAPI/StaticEvent.h"

using namespace QuarnEngine;
using namespace QuarnEngine::SceneManagement;

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::SceneAction)
{
    mr::DescribeDelegate(builder, "QuarnEngine.Events", "SceneAction");
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::SceneLoadModeAction)
{
    mr::DescribeDelegate(builder, "QuarnEngine.Events", "SceneLoadModeAction");
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::SceneChangeAction)
{
    mr::DescribeDelegate(builder, "QuarnEngine.Events", "SceneChangeAction");
}

namespace
{
// Returns a reference to the class's static storage and not a copy, because the add and remove
// functions pass its fields on to be changed.
SceneManagerStatics& Statics()
{
    return mr::StaticsOf<SceneManager, SceneManagerStatics>();
}
}  // namespace

namespace QuarnEngine::SceneManagement
{
void SceneManagerInternalSceneLoaded(Scene scene, LoadSceneMode mode)
{
    // The field is read once into a local, so the null test and the call use the same delegate
    // even if a handler changes the event meanwhile.
    if (Events::SceneLoadModeAction* action = Statics().sceneLoaded)
        action->Invoke(scene, mode);
}

void SceneManagerInternalSceneUnloaded(Scene scene)
{
    if (Events::SceneAction* action = Statics().sceneUnloaded)
        action->Invoke(scene);
}

void SceneManagerInternalActiveSceneChanged(Scene previous, Scene next)
{
    if (Events::SceneChangeAction* action = Statics().activeSceneChanged)
        action->Invoke(previous, next);
}

void SceneManagerAddSceneLoaded(Events::SceneLoadModeAction* action) { quarnapi::AddToEvent(Statics().sceneLoaded, action); }
void SceneManagerRemoveSceneLoaded(Events::SceneLoadModeAction* action) { quarnapi::RemoveFromEvent(Statics().sceneLoaded, action); }
void SceneManagerAddSceneUnloaded(Events::SceneAction* action) { quarnapi::AddToEvent(Statics().sceneUnloaded, action); }
void SceneManagerRemoveSceneUnloaded(Events::SceneAction* action) { quarnapi::RemoveFromEvent(Statics().sceneUnloaded, action); }
void SceneManagerAddActiveSceneChanged(Events::SceneChangeAction* action) { quarnapi::AddToEvent(Statics().activeSceneChanged, action); }
void SceneManagerRemoveActiveSceneChanged(Events::SceneChangeAction* action) { quarnapi::RemoveFromEvent(Statics().activeSceneChanged, action); }
}
