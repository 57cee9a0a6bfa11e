// A stand-in of the animator's two calls the visuals' forms and carrier
// make, for their tests: from InstallAnimatorStandIn on (and for the rest of
// the process) the scripting API's Animator.Play (its hash form, to which
// the by-name forms lead) records what an animator is told, and
// GetCurrentAnimatorStateInfo answers the state an animator was last told to
// play with the normalized time it was told, or what SetAnimatorState set.
// Played() holds "<object> <state> <layer> <normalized time>", the state by
// name when it is one of the names given to KnowAnimatorStates; a play in
// fixed time adds "<object> fixed <state> <layer> <seconds>" and a bool
// parameter set "<object> bool <name> true|false".
//
// Install it before any animator call of the program resolves its slot.
// Included by tests only, after the harness.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace visualstest
{
struct AnimatorStandInState
{
    std::vector<std::string> played;
    std::map<int32_t, std::string> names;
    std::map<const void*, QuarnEngine::AnimatorStateInfo> current;
};

inline AnimatorStandInState& AnimatorStandIn()
{
    static AnimatorStandInState state;
    return state;
}

inline std::vector<std::string>& Played() { return AnimatorStandIn().played; }

inline void KnowAnimatorStates(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        AnimatorStandIn().names[QuarnEngine::Animator::StringToHash(mr::StringFromUtf8(name))] = name;
}

inline void SetAnimatorState(QuarnEngine::Animator* animator, const char* state, float normalizedTime)
{
    QuarnEngine::AnimatorStateInfo info{};
    info.m_Name = info.m_FullPath = QuarnEngine::Animator::StringToHash(mr::StringFromUtf8(state));
    info.m_NormalizedTime = normalizedTime;
    AnimatorStandIn().current[animator] = info;
}

inline void StandInPlay(QuarnEngine::Animator* animator, int32_t hash, int32_t layer, float time)
{
    AnimatorStandInState& state = AnimatorStandIn();
    const auto named = state.names.find(hash);
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(time));
    const std::string object = animator != nullptr ? mr::StringToUtf8(animator->get_gameObject()->get_name()) : std::string("(none)");
    state.played.push_back(object + " " + (named != state.names.end() ? named->second : "#" + std::to_string(hash)) + " " +
                           std::to_string(layer) + " " + text);
    QuarnEngine::AnimatorStateInfo info{};
    info.m_Name = info.m_FullPath = hash;
    info.m_NormalizedTime = time;
    state.current[animator] = info;
}

inline std::string StandInObjectName(QuarnEngine::Animator* animator)
{
    return animator != nullptr ? mr::StringToUtf8(animator->get_gameObject()->get_name()) : std::string("(none)");
}

inline void StandInPlayFixed(QuarnEngine::Animator* animator, int32_t hash, int32_t layer, float time)
{
    AnimatorStandInState& state = AnimatorStandIn();
    const auto named = state.names.find(hash);
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(time));
    state.played.push_back(StandInObjectName(animator) + " fixed " +
                           (named != state.names.end() ? named->second : "#" + std::to_string(hash)) + " " +
                           std::to_string(layer) + " " + text);
}

inline void StandInSetBool(QuarnEngine::Animator* animator, ManagedString* name, Bool value)
{
    AnimatorStandIn().played.push_back(StandInObjectName(animator) + " bool " + mr::StringToUtf8(name) +
                                       (value.IsTrue() ? " true" : " false"));
}

inline QuarnEngine::AnimatorStateInfo StandInStateInfo(QuarnEngine::Animator* animator, int32_t)
{
    const auto found = AnimatorStandIn().current.find(animator);
    return found != AnimatorStandIn().current.end() ? found->second : QuarnEngine::AnimatorStateInfo{};
}

inline void InstallAnimatorStandIn()
{
    static const bool installed = [] {
        typedef void PlayCall(QuarnEngine::Animator*, int32_t, int32_t, float);
        typedef QuarnEngine::AnimatorStateInfo InfoCall(QuarnEngine::Animator*, int32_t);
        mr::RegisterInternalCallTyped<PlayCall>("QuarnEngine.Animator::Play", &StandInPlay);
        mr::RegisterInternalCallTyped<PlayCall>("QuarnEngine.Animator::Play(System.Int32,System.Int32,System.Single)", &StandInPlay);
        typedef void BoolCall(QuarnEngine::Animator*, ManagedString*, Bool);
        mr::RegisterInternalCallTyped<PlayCall>("QuarnEngine.Animator::PlayInFixedTime", &StandInPlayFixed);
        mr::RegisterInternalCallTyped<PlayCall>("QuarnEngine.Animator::PlayInFixedTime(System.Int32,System.Int32,System.Single)",
                                                &StandInPlayFixed);
        mr::RegisterInternalCallTyped<BoolCall>("QuarnEngine.Animator::SetBoolString", &StandInSetBool);
        mr::RegisterInternalCallTyped<BoolCall>("QuarnEngine.Animator::SetBoolString(System.String,System.Boolean)", &StandInSetBool);
        mr::RegisterInternalCallTyped<InfoCall>("QuarnEngine.Animator::GetCurrentAnimatorStateInfo", &StandInStateInfo);
        mr::RegisterInternalCallTyped<InfoCall>("QuarnEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)", &StandInStateInfo);
        return true;
    }();
    (void)installed;
    AnimatorStandIn().played.clear();
    AnimatorStandIn().current.clear();
}
}  // namespace visualstest
