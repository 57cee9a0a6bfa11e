// Canvas groups for the world's tests: the engine makes no canvas groups
// yet, so a script component of any class stands for one and its alpha is
// held in a table behind the scripting API's two alpha internal calls
// (registered once per process by CanvasGroupAlphaCallsReady; a destroyed
// or null group raises NullReferenceException as the engine's call would).
//
// Include after GameplayHarness.h; header only.
#pragma once

#include <map>

#include "Game/Behaviours/GameBehaviours.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace gameplaytest
{
// The alphas of the stand-ins, by group.
inline std::map<ManagedObject*, float>& CanvasGroupAlphas()
{
    static std::map<ManagedObject*, float> alphas;
    return alphas;
}

inline float CanvasGroupDoubleGetAlpha(QuarnEngine::CanvasGroup* group)
{
    if (!QuarnEngine::Object::op_Implicit(group).IsTrue())
        mr::RaiseNullReference();
    return CanvasGroupAlphas()[group];
}

inline void CanvasGroupDoubleSetAlpha(QuarnEngine::CanvasGroup* group, float value)
{
    if (!QuarnEngine::Object::op_Implicit(group).IsTrue())
        mr::RaiseNullReference();
    CanvasGroupAlphas()[group] = value;
}

// True once the two calls are registered (the first call registers them).
inline bool CanvasGroupAlphaCallsReady()
{
    static const bool registered = [] {
        mr::RegisterInternalCallTyped<float(QuarnEngine::CanvasGroup*)>("QuarnEngine.CanvasGroup::get_alpha()",
                                                                        &CanvasGroupDoubleGetAlpha);
        mr::RegisterInternalCallTyped<void(QuarnEngine::CanvasGroup*, float)>("QuarnEngine.CanvasGroup::set_alpha(System.Single)",
                                                                            &CanvasGroupDoubleSetAlpha);
        return true;
    }();
    return registered;
}

// A stand-in group on the object (a script component without behaviour)
// at the alpha.
inline QuarnEngine::CanvasGroup* MakeCanvasGroupDouble(QuarnEngine::GameObject* object, float alpha)
{
    auto* group = static_cast<QuarnEngine::CanvasGroup*>(static_cast<QuarnEngine::Component*>(object->AddComponent<CoroutineHelpers>()));
    CanvasGroupAlphas()[group] = alpha;
    return group;
}
}  // namespace gameplaytest
