// Three small world components that react to the hero's 2D colliders or to
// the level's completion.
//
// TriggerToggle: the level's exit point. Hidden (its circle trigger off, its
// sign and companion objects inactive, the sign faded out) until the level
// controller posts LevelCompletionReady; then the sign fades in over 0.5 s
// (with a sound while the scene is ready). The hero's trigger collider
// entering it leaves the level by its mode: 0 the hero walks 5 units to the
// right and the level is left when ExitSignal arrives, which the exit posts
// itself once that walk-off has ended (the hero's scripted move is over,
// or was refused), unless a level script posted it first; 1 GateEntered at
// once; 2 ExitReached is posted for a level script. After the hero entered
// the exit hides again. The hero's solid collider and other tags are
// ignored.
//
// TagTriggerZone: a zone that posts ChannelOn with its channel number (a
// boxed int32) when the hero's solid collider enters it and ChannelOff when
// it leaves, one of each per visit; the hero's trigger colliders and other
// tags are ignored. Its sign fades in and out over 0.5 s and its marker
// slides to local (0, -16, 0) inside and (0, -10, 0) outside in 0.3 s.
//
// CircleOverlapSensor: once, at start (or when the switch object it sits on
// is placed first), the level object on the piece layer under its circle
// becomes a child of its holder, keeping its world position, and the
// sensor's collider goes off. An object once picked is kept: later picks
// only reparent it again. With nothing under the circle the collider stays
// on and nothing is reparented.
//
// An unset sign, companion, marker, trigger or holder is skipped. Main
// thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct CircleCollider2D;
struct Collider2D;
struct SpriteRenderer;
}
struct Hero;
struct WorldTouchController;

// The sounds of the exit's showing and of a zone's entry.
extern const char* const kExitSfxShow;   // "ExitShow"
extern const char* const kZoneSfxEnter;  // "ZoneEnter"

inline constexpr float kExitFadeSeconds = 0.5f;
inline constexpr float kZoneFadeSeconds = 0.5f;
inline constexpr float kZoneMarkerSeconds = 0.3f;
// The zone marker's local places inside and outside.
inline constexpr float kZoneMarkerInsideY = -16.0f;
inline constexpr float kZoneMarkerOutsideY = -10.0f;

enum TriggerToggleMode : int32_t
{
    kExitWalkOff = 0,
    kExitAtOnce = 1,
    kExitAnnounce = 2,
};

struct TriggerToggle : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* sprite;
    QuarnEngine::Component* companion;
    int32_t mode;
    Bool shown;
    QuarnEngine::CircleCollider2D* trigger;
    // Run time: mode 0's wait for the walk-off while it runs (an
    // ExitSignal that comes first ends it, so the level is left once).
    System::Collections::IEnumerator* walkOffWait;

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* collider);
    void SetShown(Bool on);
    // GateEntered, which has the level controller end the level.
    static void PostExit();
    // Mode 0's wait: a routine that posts ExitSignal in the first frame
    // the hero no longer walks off (at once when it is gone).
    System::Collections::IEnumerator* SignalAfterWalkOff(Hero* hero);

    // The hub listener: LevelCompletionReady, ExitSignal.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct TagTriggerZone : QuarnEngine::MonoBehaviour
{
    int32_t channel;
    QuarnEngine::SpriteRenderer* sprite;
    QuarnEngine::Component* marker;
    Bool heroInside;

    // channel 1.
    static void Construct(ManagedObject* self);
    void Start();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* collider);
    void OnTriggerExit2D(QuarnEngine::Collider2D* collider);
    void SetShown(Bool on);
};

struct CircleOverlapSensor : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* holder;
    QuarnEngine::CircleCollider2D* sensor;
    WorldTouchController* found;

    void Start();
    void Pick();
};

QUARN_DECLARE_MANAGED_TYPE(TriggerToggle);
QUARN_DECLARE_MANAGED_TYPE(TagTriggerZone);
QUARN_DECLARE_MANAGED_TYPE(CircleOverlapSensor);

void AddLevelExitTriggerClasses(mr::AssemblyBuilder& assembly);
// Installs the overlap sensor's pick as the switch objects' placing step
// (TwoEndCarrier.h); it stays installed.
void InstallCircleOverlapSensorPick();
