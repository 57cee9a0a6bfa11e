// The tear-down every test fixture with a script world of its own shares:
// objects go in the order they depend on each other.
#pragma once

#include <vector>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

namespace scripttest
{
// Destroys the objects a test made (`created`, oldest first) around its
// scripting manager and delayed-call manager: game objects first, which take
// their components along; then the script assets the manager made for classes
// that had none (adding such a class as a component makes one), which go
// before their manager; the manager leaves the context, the test's delayed
// calls are dropped when asked and the previous delayed-call manager comes
// back; last every object still alive, newest first. `created` ends empty.
// No finalizer pass runs meanwhile: a finalizer's log reads what the manager
// takes along.
inline void DestroyScriptWorldObjects(std::vector<InstanceID>& created, MonoManager* manager,
                                      DelayedCallManager* delayed, DelayedCallManager* previousDelayed,
                                      bool dropDelayedCalls = false)
{
    ManagedFinalizerPassesHeld finalizersHeld;
    for (auto it = created.rbegin(); it != created.rend(); ++it)
    {
        Object* object = Object::IDToPointer(*it);
        if (object != nullptr && object->GetClassID() == CLASS_GameObject)
            DestroyObjectWithChecks(object);
    }
    if (manager != nullptr)
    {
        for (const PPtr<MonoScript>& script : manager->GetScripts())
            created.push_back(script.GetInstanceID());
    }
    GetManagerContext().SetManager(ManagerContext::kMonoManager, nullptr);
    if (dropDelayedCalls && delayed != nullptr)
        delayed->ClearAll();
    SetDelayedCallManager(previousDelayed);
    for (auto it = created.rbegin(); it != created.rend(); ++it)
    {
        if (Object* object = Object::IDToPointer(*it))
            DeleteObject(object);
    }
    created.clear();
}
}  // namespace scripttest
