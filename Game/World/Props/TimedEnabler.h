// TimedEnabler keeps the 2D collider of its object switched off for the
// first second after it starts: at start it takes the collider (through a
// TimedEnablerLink, which carries it into the delayed step), switches it
// off and, 1.0 s later (CoroutineHelpers::DelayedAction on the enabler),
// on again. An object without a collider is left alone and the delayed
// step finds nothing to switch.
//
// Its `flag` (scene data) is what the hints read when the enabler is the
// sender of their OnTimedEnablerToggled: this class installs the hint
// spot's reader (RequirementList.h), which answers for a TimedEnabler and
// for nothing else. Its own steps do not use the flag. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

inline constexpr float kTimedEnablerSeconds = 1.0f;

struct TimedEnablerLink : ManagedObject
{
    QuarnEngine::Behaviour* target;

    // The target's enabled flag set, when it is still there.
    void Enable();
};

struct TimedEnabler : QuarnEngine::MonoBehaviour
{
    Bool flag;

    void Start();
};

QUARN_DECLARE_MANAGED_TYPE(TimedEnablerLink);
QUARN_DECLARE_MANAGED_TYPE(TimedEnabler);

// The hints' reader of a timed enabler's flag: false (the flag untouched)
// for a sender that is no live TimedEnabler.
bool ReadTimedEnablerFlag(ManagedObject* sender, bool* flag);
// Installs it as the hint spot's reader; the world's start-up does it.
void InstallTimedEnablerFlagReader();

void AddTimedEnablerClasses(mr::AssemblyBuilder& assembly);
