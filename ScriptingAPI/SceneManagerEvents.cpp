#include "ScriptingAPI/SceneManagerEvents.h"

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
SceneManagerStatics& Statics()
{
    return mr::StaticsOf<SceneManager, SceneManagerStatics>();
}

// The combination or removal, checked to be of the event's action class.
template<class Action>
Action* CheckedAction(System::Delegate* result)
{
    if (result != nullptr && !mr::ClassDerivesFrom(result->klass, mr::ClassOf<Action>()))
        mr::RaiseNamed("System", "InvalidCastException", "Specified cast is not valid.");
    return static_cast<Action*>(result);
}

template<class Action>
void AddTo(Action*& field, Action* action)
{
    Action* combined = CheckedAction<Action>(mr::DelegateCombine(field, action));
    field = combined;
}

template<class Action>
void RemoveFrom(Action*& field, Action* action)
{
    Action* remaining = CheckedAction<Action>(mr::DelegateRemove(field, action));
    field = remaining;
}
}  // namespace

namespace QuarnEngine::SceneManagement
{
void SceneManagerInternalSceneLoaded(Scene scene, LoadSceneMode mode)
{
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

void SceneManagerAddSceneLoaded(Events::SceneLoadModeAction* action) { AddTo(Statics().sceneLoaded, action); }
void SceneManagerRemoveSceneLoaded(Events::SceneLoadModeAction* action) { RemoveFrom(Statics().sceneLoaded, action); }
void SceneManagerAddSceneUnloaded(Events::SceneAction* action) { AddTo(Statics().sceneUnloaded, action); }
void SceneManagerRemoveSceneUnloaded(Events::SceneAction* action) { RemoveFrom(Statics().sceneUnloaded, action); }
void SceneManagerAddActiveSceneChanged(Events::SceneChangeAction* action) { AddTo(Statics().activeSceneChanged, action); }
void SceneManagerRemoveActiveSceneChanged(Events::SceneChangeAction* action) { RemoveFrom(Statics().activeSceneChanged, action); }
}
