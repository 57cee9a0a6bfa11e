// ConditionalHint shows one of two object sets by an on/off state: on shows
// its on object, off shows its off object and its hint object. Switched on,
// it plays kHintOnState (its own animator) and, while the scene is ready,
// kHintOnSound. It starts in startOn. Its neighbour ActorFlag's changes
// reach it by the message ActorFlagChanged: each one schedules a delayed
// application (1.5 s while the scene is ready, else at once on the next
// delayed-call pass) that reads the flag when it runs, so changes close
// together apply in order with the flag's state at each run. A timed
// enabler's toggle (OnTimedEnablerToggled, read through the hint spot's
// reader, RequirementList.h) hides the world hint bubble when its flag is
// clear, and shows kHintTextKey at the enabler when its flag is set and the
// hint object is active. ConditionalHintLink carries the flag into the
// delayed call.
//
// EmptyBehaviourD is a script component without behaviour (a scene marker).
//
// The bubble is the interface's (its table, GameServices.h). Main thread
// only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

struct ActorFlag;
struct ConditionalHint;

extern const char* const kHintOnState;   // "HintOn"
extern const char* const kHintOnSound;   // "HintOn"
extern const char* const kHintTextKey;   // "hint_conditional"

inline constexpr float kHintFlagDelay = 1.5f;

struct ConditionalHintLink : ManagedObject
{
    ActorFlag* flag;
    ConditionalHint* hint;

    // The hint's state becomes the flag's, as it stands now.
    void Apply();
};

struct ConditionalHint : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* onObject;
    QuarnEngine::Component* offObject;
    QuarnEngine::Component* hintObject;
    Bool startOn;
    QuarnEngine::Animator* animator;

    void Awake();
    void Start();
    void SetState(Bool on);
    void OnTimedEnablerToggled(ManagedObject* sender);
    // The receiver of ActorFlagChanged.
    void OnActorFlagChanged(ManagedObject* sender);
};

struct EmptyBehaviourD : QuarnEngine::MonoBehaviour
{
};

QUARN_DECLARE_MANAGED_TYPE(ConditionalHintLink);
QUARN_DECLARE_MANAGED_TYPE(ConditionalHint);
QUARN_DECLARE_MANAGED_TYPE(EmptyBehaviourD);

void AddConditionalHintClasses(mr::AssemblyBuilder& assembly);
