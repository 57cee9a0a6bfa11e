// The arrival relays: how the hero came into the level, as a flag for the
// pieces on the relay's own object.
//
// InvokeRelay decides 0.1 s after it starts (a delayed call of its check,
// CheckArrival) whether the hero came through one of its listed gates (the
// level state's target gate), and then hands itself to the receivers it
// finds on its own object, in this order: the level scroller, the map gate,
// the hero station, the save point and the circle sensor object. Each reads
// the relay's arrival flag, which is set or not; a receiver the object does
// not carry is skipped. InvokeRelayB makes the same test with the level the
// hero left last (the level state's previous level) against its listed
// levels and hands itself to the circle sensor object alone.
//
// The level scroller is the interface's, reached through the interface's
// table (GameServices.h); the other receivers are built by other parts of
// the world, which install their entries in the table below. While an entry
// is not installed, its kind counts as absent on every object. Main thread
// only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

struct InvokeRelay : QuarnEngine::MonoBehaviour
{
    ManagedArrayOf<int32_t>* gateIds;
    Bool arrived;

    void Start();
    // The delayed check (its name is the world's RelayCheckMethod).
    void CheckArrival();
    Bool GetArrivalFlag() { return arrived; }
};

struct InvokeRelayB : QuarnEngine::MonoBehaviour
{
    ManagedArrayOf<int32_t>* levelIds;
    Bool arrived;

    void Start();
    void CheckArrival();
    Bool GetArrivalFlag() { return arrived; }
};

// The relays' receivers that other parts of the world build. Each entry
// hands the relay to the first component of its kind on the object and
// answers true, or answers false when the object carries none (nothing
// done).
struct ArrivalRelayReceivers
{
    // MapGate::SetOpenFrom.
    bool (*gateSetOpenFrom)(QuarnEngine::GameObject* object, InvokeRelay* relay);
    // HeroStation::ApplyRelay.
    bool (*stationApplyRelay)(QuarnEngine::GameObject* object, InvokeRelay* relay);
    // SavePoint::SetUsableFrom.
    bool (*savePointSetUsableFrom)(QuarnEngine::GameObject* object, InvokeRelay* relay);
    // CircleSensorObject::ApplyRelay and ApplyRelayB.
    bool (*sensorApplyRelay)(QuarnEngine::GameObject* object, InvokeRelay* relay);
    bool (*sensorApplyRelayB)(QuarnEngine::GameObject* object, InvokeRelayB* relay);
};
// Null removes the table; it is not copied.
void SetArrivalRelayReceivers(const ArrivalRelayReceivers* receivers);
const ArrivalRelayReceivers* GetArrivalRelayReceivers();

QUARN_DECLARE_MANAGED_TYPE(InvokeRelay);
QUARN_DECLARE_MANAGED_TYPE(InvokeRelayB);

void AddArrivalRelayClasses(mr::AssemblyBuilder& assembly);
