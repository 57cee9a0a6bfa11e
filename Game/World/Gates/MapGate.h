// MapGate: the component on a gate object that leads out of the level. It
// names the level and the gate of that level the hero comes through, holds
// the gate's open flag and the options of the way out. Its variants on the
// same object (ButtonGates.h: door, portal, passage; TriggerGates.h: the
// trigger and the enter trigger) decide when the hero means to leave and
// call Enter; some level pieces call it directly.
//
// Enter, on an open gate that has not been entered and while no scene
// change runs (GameFlow's ready flag): clears the hero piece's tokens when
// asked, stores the level state, stops the music when the two levels'
// music groups differ (a level without a level-info entry keeps it, with
// the missing ids logged), releases the level's sound effects, writes the
// target level and gate, lets the gate's fade times (those above 0) replace
// the game flow's for the coming scene change, posts GateEntered (its
// handlers, the level controller first among them, see the new target and
// the old previous level), then records the level left and, with
// heroWalks, walks the hero 5 units off (toward +x when the spawn point is
// mirrored, else -x). A closed gate does nothing at all.
//
// The open flag changes through SetOpen and the two sibling messages
// (ActorFlagChanged, RequirementsChanged), each telling the variants by the
// message GateStateChanged (a receiver required), and silently through
// SetOpenFrom (an arrival relay) and the variants' GatesOpened.
//
// Arrival: the level builder places the hero at the spawn point of the gate
// it arrives through and calls PlayArrival, which hands the arrival to the
// first variant on the gate object of: passage, door, portal, trigger.
//
// The gate's part of the world's table (the level builder's values,
// registration, look-ups and arrival) and its arrival-relay receiver are
// installed with the world (WorldServices.h). Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

struct InvokeRelay;
struct RequirementList;
struct ArrivalRelayReceivers;

// The distance the hero walks off through a gate (world units).
inline constexpr float kGateWalkOffDistance = 5.0f;
// The error of a gate leading between levels the level-info table lacks
// (followed by the missing ids).
extern const char* const kGateNoLevelInfoText;  // "MapGate: no level-info entry for level "

struct MapGate : QuarnEngine::MonoBehaviour
{
    int32_t gateId;
    int32_t targetLevelId;
    int32_t targetGateId;
    Bool isOpen;
    Bool showLockedSign;
    QuarnEngine::Transform* spawnPoint;
    Bool heroWalks;
    Bool clearHeroTokens;
    float fadeOutSeconds;
    float fadeInSeconds;
    // Run time: set by the first Enter that leads out.
    Bool entered;
    // The state a level script gave the gate (SetState).
    int32_t state;

    // isOpen set; everything else zero.
    static void Construct(ManagedObject* self);

    void Enter();
    // Sets the flag and sends GateStateChanged, also when it did not change.
    void SetOpen(Bool open);
    // The receiver of ActorFlagChanged: an actor flag's state becomes the
    // open flag; GateStateChanged follows in every case.
    void OnActorFlagChanged(ManagedObject* sender);
    // The receiver of RequirementsChanged: the list's verdict becomes the
    // open flag; GateStateChanged only when it changed. No list: nothing.
    void OnRequirementsChanged(RequirementList* list);
    // The relay's arrival flag becomes the open flag; no message.
    void SetOpenFrom(InvokeRelay* relay);
    Bool IsOpen() { return isOpen; }
    // Stores the state and tells the variants by GateStateChanged (a
    // receiver required).
    void SetState(int32_t value);
    // The arrival through the gate, played by its first variant found.
    static void PlayArrival(MapGate* gate);
};

QUARN_DECLARE_MANAGED_TYPE(MapGate);

void AddMapGateClasses(mr::AssemblyBuilder& assembly);
// The world's table entries of the gates (GameServices.h).
void InstallMapGateEntries(struct GameWorldServices& table);
// The arrival relays' gate receiver (ArrivalRelays.h).
void InstallMapGateRelayReceiver(ArrivalRelayReceivers& receivers);
