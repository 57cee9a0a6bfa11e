// ReparentOnEvent: replaces the marker objects below it by fresh,
// registered clones of a token holder prefab, and raises its own
// notifications around that moment.
//
// When its sibling ActorFlag tells it (the message ActorFlagChanged) that
// its flag is set, it raises flagRaised and calls Reparent 3.0 s later (a
// delayed call of the world's ReparentFlagMethod). Reparent activates its
// own object, collects the ReparentMarkers on its active descendants (not
// on itself), loads the prefab kReparentPrefabPath through the resource
// cache, empties the level controller's list of level objects and, for each
// marker in order, clones the prefab, copies the marker's id and group
// number into the clone's WorldTouchController, puts the clone under the
// marker's parent at the marker's local position and scale, registers it
// with the level controller and deactivates the marker. 0.5 s later (the
// world's ReparentDoneMethod) Finish raises finished, gives the hero its
// control back (pointer input on) and posts HudActionEnabled with 1.
//
// A prefab the cache cannot load (it logs the path) leaves the level-object
// list as it was and clones nothing; Finish still follows, so the moment
// ends. A clone without a WorldTouchController is destroyed with the logged
// error kReparentNoHolderError and its marker stays.
//
// flagRaised and finished are (sender, empty arguments) notifications whose
// handlers come and go through the add and remove operations; a handler of
// another delegate type raises InvalidCastException. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace System
{
struct EventArgs;
}
struct CanvasGroupSequence;

extern const char* const kReparentPrefabPath;     // "Pieces/ReparentHolder"
// Followed by the prefab's path.
extern const char* const kReparentNoHolderError;  // "ReparentOnEvent: the clone has no WorldTouchController: "

inline constexpr float kReparentFlagDelay = 3.0f;
inline constexpr float kReparentDoneDelay = 0.5f;

// A place below a ReparentOnEvent where a holder goes, with the id and the
// group number the holder takes.
struct ReparentMarker : QuarnEngine::MonoBehaviour
{
    int32_t id;
    int32_t groupNumber;
};

struct ReparentEventHandler : mr::DelegateOf<void, ManagedObject*, System::EventArgs*> {};

struct ReparentOnEvent : QuarnEngine::MonoBehaviour
{
    CanvasGroupSequence* sequence;
    ReparentEventHandler* flagRaised;
    ReparentEventHandler* finished;

    // Its name is the world's ReparentFlagMethod.
    void Reparent();
    void StepSequence();
    void Deactivate();
    // The receiver of ActorFlagChanged.
    void OnActorFlagChanged(ManagedObject* sender);
    // Its name is the world's ReparentDoneMethod.
    void Finish();

    void AddFlagRaised(System::Delegate* handler);
    void RemoveFlagRaised(System::Delegate* handler);
    void AddFinished(System::Delegate* handler);
    void RemoveFinished(System::Delegate* handler);
};

QUARN_DECLARE_MANAGED_TYPE(ReparentMarker);
QUARN_DECLARE_MANAGED_TYPE(ReparentEventHandler);
QUARN_DECLARE_MANAGED_TYPE(ReparentOnEvent);

void AddReparentOnEventClasses(mr::AssemblyBuilder& assembly);
