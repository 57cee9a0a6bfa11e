// The circle sensors: the triggers of a SwitchObject carrier (TwoEndCarrier.h).
// Armed, a sensor looks for the hero in its circle (the first circle
// collider among its object's children, switched off on enable and used
// only as the circle's shape), takes it on board, starts the carrier, locks
// its linked level objects for the ride unless keepTouchable, and lets
// everything go when the carrier arrives (CarrierReleased).
//
// A sensor is armed by its object's actor flag (ActorFlagChanged while the
// scene is ready: the flag's item ids are looked up as level objects and
// appended to linkedObjects, a missing one included as none; the flag's
// value is not read), by a level-entry relay (the plain sensor), by the
// timed sensor's restore, or by a script calling Activate. ActorFlagChanged
// while the scene is not ready places the carrier at its other end instead.
//
// Capturing the hero keeps its control but switches its pointer input off
// and stops its motor; a hero whose x lies farther from the centre than the
// radius walks half way there (MoveHeroTo). CircleSensorObject starts the
// carrier at once (a hero found while it travels is ignored) and, with a
// hero on board, posts CameraSwitchRequest (data: the sensor's object,
// argument: "4" when the ride goes down, else "3") before CarrierStarted.
// CircleSensorObjectTimed starts it 0.5 s later when the hero had to walk,
// else on the next frame, and posts CarrierStarted then; it also switches
// groups of parts by carrier state, fades a glow in for the ride (0.5 s) and
// out on arrival, and can place itself from the saved piece entry named by
// its object's SensorSaveKey.
//
// A timed sensor marked completed (MarkCompleted; the scene's LevelIdTag
// does so when the hero came from the tag's level) counts its ride as done:
// its carrier stands at the end the ride leads to (A when it starts at B),
// with the parts of that end shown and no ride, capture or event; a restore
// from the save that started a ride is overruled.
//
// Locking sets bit 0 of a linked object's piece lock flags, unlocking
// clears it; other bits stay, a none entry is skipped, and nothing is
// locked or unlocked while keepTouchable is set. Both register with the hub
// without event types. A sensor without a carrier finds and captures the
// hero but starts nothing. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct CircleCollider2D;
struct SpriteRenderer;
}
struct ArrivalRelayReceivers;
struct Hero;
struct InvokeRelay;
struct InvokeRelayB;
struct SwitchObject;
struct WorldTouchController;

// The sensors' log lines.
extern const char* const kSensorLogPlaced;    // "CircleSensorObjectTimed: the carrier is placed at its start"
extern const char* const kSensorLogArmed;     // "CircleSensorObjectTimed: armed by its actor flag"
extern const char* const kSensorLogDisarmed;  // "CircleSensorObjectTimed: disarmed, the carrier is placed at its other end"

// The timed sensor's start delay after the hero walks, and the glow's fades.
inline constexpr float kSensorWalkDelay = 0.5f;
inline constexpr float kSensorGlowSeconds = 0.5f;
// The camera modes of a ride up (or level) and of a ride down.
inline constexpr int32_t kSensorCameraUp = 3;
inline constexpr int32_t kSensorCameraDown = 4;

struct CircleSensorObject : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CircleCollider2D* zone;
    SwitchObject* carrier;
    Bool startAtB;
    System::Collections::Generic::List<WorldTouchController*>* linkedObjects;
    Hero* captured;
    Bool keepTouchable;

    // linkedObjects empty, keepTouchable set.
    static void Construct(ManagedObject* self);
    void Awake();
    void OnEnable();
    void OnDisable();

    void OnActorFlagChanged(ManagedObject* flag);
    void ApplyRelay(InvokeRelay* relay);
    void ApplyRelayB(InvokeRelayB* relay);
    void Activate();
    void Capture(Hero* hero);
    // Also the carrier's arrival callback.
    void Deactivate();

    // The hub listener: no event types.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct CircleSensorObjectTimed : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CircleCollider2D* zone;
    SwitchObject* carrier;
    QuarnEngine::SpriteRenderer* glow;
    ManagedArrayOf<QuarnEngine::Behaviour*>* parts;
    ManagedArrayOf<QuarnEngine::Behaviour*>* hiddenAtA;
    ManagedArrayOf<QuarnEngine::Behaviour*>* hiddenAtB;
    ManagedArrayOf<QuarnEngine::Behaviour*>* hiddenToBRidden;
    ManagedArrayOf<QuarnEngine::Behaviour*>* hiddenToARidden;
    ManagedArrayOf<QuarnEngine::Behaviour*>* hiddenToBEmpty;
    ManagedArrayOf<QuarnEngine::Behaviour*>* hiddenToAEmpty;
    Bool startAtB;
    Bool freezeHero;
    System::Collections::Generic::List<WorldTouchController*>* linkedObjects;
    Hero* captured;
    Bool keepTouchable;
    Bool restoreFromSave;

    // linkedObjects empty, keepTouchable set.
    static void Construct(ManagedObject* self);
    void Awake();
    void OnEnable();
    void OnDisable();

    void OnActorFlagChanged(ManagedObject* flag);
    void Activate();
    // True when the hero has to walk toward the centre first.
    Bool Capture(Hero* hero);
    void ShowFor(int32_t state);
    // Called by name; any argument but none shows the travel to B.
    void ShowTravelling(ManagedObject* arg);
    void RestoreFromSave();
    void MarkCompleted();
    // The carrier's start and arrival callbacks.
    void OnCarrierStarted();
    void OnCarrierArrived();
    Bool GetRestoreFromSave() { return restoreFromSave; }
    void SetRestoreFromSave(Bool value) { restoreFromSave = value; }

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

// The timed sensor's delayed start: the carrier started, CarrierStarted
// posted, the hero (when one was captured) given its control back.
struct CircleSensorLink : ManagedObject
{
    Hero* hero;
    CircleSensorObjectTimed* sensor;

    void Go();
};

// The save key of a timed sensor's object: the key of the saved piece entry
// (the level state's holder records) that tells where its carrier stands;
// `id` names the key for level scripts and is not read by the sensor.
struct SensorSaveKey : QuarnEngine::MonoBehaviour
{
    int32_t id;
    int32_t key;
};

QUARN_DECLARE_MANAGED_TYPE(CircleSensorObject);
QUARN_DECLARE_MANAGED_TYPE(CircleSensorObjectTimed);
QUARN_DECLARE_MANAGED_TYPE(CircleSensorLink);
QUARN_DECLARE_MANAGED_TYPE(SensorSaveKey);

void AddCircleSensorClasses(mr::AssemblyBuilder& assembly);
// The arrival relays' sensor receivers (ArrivalRelays.h).
void InstallCircleSensorRelayReceivers(ArrivalRelayReceivers& receivers);
