// TimedEnabler keeps the 2D collider of its object switched off for the
// first second after it starts: at start it takes the collider (through a
// TimedEnablerLink, which carries it into the delayed step), switches it
// off and, 1.0 s later (CoroutineHelpers::DelayedAction on the enabler),
// on again. An object without a collider is left alone and the delayed
// step finds nothing to switch.
//
// It is the level's hint zone: the hero's solid collider (tagged HeroTag,
// not a trigger) entering its collider sets `flag` and leaving it clears
// it, and each change sends OnTimedEnablerToggled with the enabler to the
// components of its object (the hints beside it, which show or hide the
// world hint bubble by the flag). A second entry while the flag is set and
// a leave while it is clear change nothing; while the collider is off (the
// first second) no entry is heard. The flag is what the hints read: this
// class installs the hint spot's reader (RequirementList.h), which answers
// for a TimedEnabler and for nothing else. Main thread only.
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
    void OnTriggerEnter2D(QuarnEngine::Collider2D* collider);
    void OnTriggerExit2D(QuarnEngine::Collider2D* collider);
    // flag = on and the message to the object's components, when it
    // changes.
    void SetHeroInside(bool on);
};

QUARN_DECLARE_MANAGED_TYPE(TimedEnablerLink);
QUARN_DECLARE_MANAGED_TYPE(TimedEnabler);

// The hints' reader of a timed enabler's flag: false (the flag untouched)
// for a sender that is no live TimedEnabler.
bool ReadTimedEnablerFlag(ManagedObject* sender, bool* flag);
// Installs it as the hint spot's reader; the world's start-up does it.
void InstallTimedEnablerFlagReader();

void AddTimedEnablerClasses(mr::AssemblyBuilder& assembly);
