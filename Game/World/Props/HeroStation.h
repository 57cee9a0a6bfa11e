// HeroStation: the boarding place of a two-end carrier (TwoEndCarrier.h: a
// lift, a raft, a basket). It owns a TogglePropController, takes the hero on
// board, shows the hint panels of the end where the carrier stands, makes
// the carrier hop, carries the hero to the other end and lets it off there.
// A station whose carrier has no end B is a way out of the level: after
// boarding it enters the first map gate among its children; a level that
// starts with the hero in the zone of such a station plays its arrival
// (the carrier hops with the hero, the hint shows, the hero is let off) and
// leaves the station unusable.
//
// The current end is A while the carrier's state is 0, B while it is 2, and
// none while it travels. The hint panels are the interface's tutorial hints
// reached through the interface's table (GameServices.h); unset panels, a
// panel without hints, an unset ride indicator and a missing gate are
// skipped. Engage (called by name, by scene data) boards at once or, with
// askFirst, shows the current end's board button, whose press calls Board;
// Disengage forgets the occupant. An actor flag beside the station makes it
// usable or not; turning usable closes the zone and reopens it with the
// hints 1.5 s later. A requirement list beside it decides the same.
//
// A Board while a ride runs (from the boarding to the end of the way off, or
// to the gate) is ignored. The station keeps nothing that is saved. Main
// thread only; its routines are coroutines on the station.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

struct ArrivalRelayReceivers;
struct Hero;
struct InvokeRelay;
struct TogglePropController;
namespace QuarnEngine
{
struct CircleCollider2D;
}

extern const char* const kStationSfxArrive;  // "StationArrive"

// The waits of the station's routines (seconds).
inline constexpr float kStationStopWait = 0.1f;
inline constexpr float kStationHintsHiddenWait = 1.0f;
inline constexpr float kStationArrivalWait = 1.0f;
inline constexpr float kStationReopenDelay = 1.5f;

struct HeroStation : QuarnEngine::MonoBehaviour
{
    TogglePropController* prop;
    QuarnEngine::GameObject* hintAtA;
    QuarnEngine::GameObject* hintAtB;
    QuarnEngine::Transform* standPoint;
    QuarnEngine::Component* zoneSource;
    Bool usable;
    QuarnEngine::GameObject* rideIndicator;
    Bool askFirst;
    Hero* occupant;
    QuarnEngine::CircleCollider2D* zone;
    // Run time: set by Board, cleared when the way off (or the gate) is done.
    Bool rideRunning;

    // usable set.
    static void Construct(ManagedObject* self);
    void Awake();
    void Start();

    // The sibling messages (ActorFlagChanged, RequirementsChanged).
    void OnActorFlagChanged(ManagedObject* flag);
    void OnRequirementsChanged(ManagedObject* sender);
    // The level-entry relay: end B at once when the hero arrived through
    // one of its gates, else end A.
    void ApplyRelay(InvokeRelay* relay);

    void Board();
    void Engage();
    void Disengage();

    void TakeHero(Hero* hero);
    void ShowHints();
    void HideHints();
    void SetBoardButton(Bool on);
    void SetRideIndicator(Bool on);
    void ReopenZone();
    // The carrier's arrival callback.
    void OnRideArrived();
    // The current end's hint panel: hintAtA at A, hintAtB at B, else null.
    QuarnEngine::GameObject* CurrentHints();

    System::Collections::IEnumerator* RideRoutine();
    System::Collections::IEnumerator* LeaveRoutine();
    System::Collections::IEnumerator* ArrivalRoutine();
};

QUARN_DECLARE_MANAGED_TYPE(HeroStation);

void AddHeroStationClasses(mr::AssemblyBuilder& assembly);
// The arrival relays' station receiver (ArrivalRelays.h).
void InstallHeroStationRelayReceiver(ArrivalRelayReceivers& receivers);
