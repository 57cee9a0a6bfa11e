// A stand-in of the animator's calls the visuals' forms and carrier make,
// for their tests, installed while an AnimatorStandInScope lives (a fixture
// keeps the one InstallAnimatorStandIn gives it) and the engine's calls put
// back after it: the scripting API's Animator.Play (its hash form, to which
// the by-name forms lead) records what an animator is told, and
// GetCurrentAnimatorStateInfo answers the state an animator was last told to
// play with the normalized time it was told, or what SetAnimatorState set.
// Played() holds "<object> <state> <layer> <normalized time>", the state by
// name when it is one of the names given to KnowAnimatorStates; a play in
// fixed time adds "<object> fixed <state> <layer> <seconds>" and a bool
// parameter set "<object> bool <name> true|false".
//
// Included by tests only, after the harness.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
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

// The stand-in's entries, registered while the scope lives.
class AnimatorStandInScope
{
public:
    typedef void PlayCall(QuarnEngine::Animator*, int32_t, int32_t, float);
    typedef void BoolCall(QuarnEngine::Animator*, ManagedString*, Bool);
    typedef QuarnEngine::AnimatorStateInfo InfoCall(QuarnEngine::Animator*, int32_t);

    AnimatorStandInScope()
        : m_Play("QuarnEngine.Animator::Play", static_cast<PlayCall*>(&StandInPlay)),
          m_PlayHash("QuarnEngine.Animator::Play(System.Int32,System.Int32,System.Single)", static_cast<PlayCall*>(&StandInPlay)),
          m_Fixed("QuarnEngine.Animator::PlayInFixedTime", static_cast<PlayCall*>(&StandInPlayFixed)),
          m_FixedHash("QuarnEngine.Animator::PlayInFixedTime(System.Int32,System.Int32,System.Single)",
                      static_cast<PlayCall*>(&StandInPlayFixed)),
          m_Bool("QuarnEngine.Animator::SetBoolString", static_cast<BoolCall*>(&StandInSetBool)),
          m_BoolString("QuarnEngine.Animator::SetBoolString(System.String,System.Boolean)",
                       static_cast<BoolCall*>(&StandInSetBool)),
          m_Info("QuarnEngine.Animator::GetCurrentAnimatorStateInfo", static_cast<InfoCall*>(&StandInStateInfo)),
          m_InfoLayer("QuarnEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)", static_cast<InfoCall*>(&StandInStateInfo))
    {
        AnimatorStandIn().played.clear();
        AnimatorStandIn().current.clear();
    }

private:
    mr::ScopedInternalCall m_Play;
    mr::ScopedInternalCall m_PlayHash;
    mr::ScopedInternalCall m_Fixed;
    mr::ScopedInternalCall m_FixedHash;
    mr::ScopedInternalCall m_Bool;
    mr::ScopedInternalCall m_BoolString;
    mr::ScopedInternalCall m_Info;
    mr::ScopedInternalCall m_InfoLayer;
};

// The stand-in with nothing played yet, until the scope given back goes.
[[nodiscard]] inline std::unique_ptr<AnimatorStandInScope> InstallAnimatorStandIn()
{
    return std::make_unique<AnimatorStandInScope>();
}
}  // namespace visualstest
