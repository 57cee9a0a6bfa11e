// The gate variants with an enter button, each beside its MapGate
// (MapGate.h) on the gate object:
//
// - MapGateDoor: the button shows while the hero stands in the door's area;
//   the enter command (the hub's KeyCommand with data 101, taken while the
//   button is active) opens the door, walks the hero in, closes it and
//   enters the gate; on arrival the door opens with the hero hidden, the
//   hero walks out and the door closes.
// - MapGatePortal: the same, but the command walks the hero in and enters
//   the gate 1 s later; the portal's opening widens and narrows with the
//   gate's open flag (its animator's states, or a 0.6 s tween of the
//   opening's width); on arrival it shows open at once, the hero walks out
//   and a closed gate then narrows it.
// - MapGatePassage: the button also shows while the gate is closed,
//   disabled, with the locked sign when the gate asks for it; the command
//   enters the gate at once while the hero walks in; the passage plays its
//   opening once per run (PassageFlags.h).
//
// The button changes only through the update-button operations (kinds 0
// the hero came in, 1 the hero left, 2 a check of the area) and the hero's
// control: while a scene change runs (GameFlow's ready flag false) they
// only hide a closed door's or portal's button, so a check made after
// enabling (2 s for door and portal, 2.5 s for the passage) brings it up to
// date once the level's fade-in is over. The area is the gate object's box
// collider, queried on the hero layer without scale or rotation for every
// kind.
//
// The gate's GateStateChanged reaches the door's RefreshAnimation and the
// portal's and passage's StartCheckLater. Walks are played by the gate's
// walk-through panel (the interface's table, GameServices.h), skipped when
// the gate has none; buttons and graphics are the interface's too. The
// first enter command takes the on-screen button out of play (its group
// stops blocking raycasts). Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct MapGate;
namespace QuarnEngine
{
struct BoxCollider2D;
struct CanvasGroup;
struct Collider2D;
}

// The update-button kinds.
enum GateButtonKind : int32_t
{
    kGateButtonHeroEntered = 0,
    kGateButtonHeroLeft = 1,
    kGateButtonCheck = 2,
};

// Seconds of the variants' timings.
inline constexpr float kGateEnableCheckSeconds = 2.0f;
inline constexpr float kPassageEnableCheckSeconds = 2.5f;
inline constexpr float kGateCheckLaterSeconds = 1.0f;
inline constexpr float kPassageCheckLaterSeconds = 1.5f;
inline constexpr float kDoorOpenSeconds = 1.0f;
inline constexpr float kDoorWalkSeconds = 1.0f;
inline constexpr float kPortalEnterDelay = 1.0f;
inline constexpr float kPortalTweenSeconds = 0.6f;
inline constexpr float kPassageOpenLaterSeconds = 2.0f;
// How far a high passage's button moves down (its local units).
inline constexpr float kPassageHighButtonDrop = 80.0f;

struct MapGateDoor : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* buttonGroup;
    QuarnEngine::CanvasGroup* secondButtonGroup;
    QuarnEngine::GameObject* enterButton;
    ManagedString* openSound;
    MapGate* gate;
    QuarnEngine::Animator* animator;
    QuarnEngine::BoxCollider2D* area;

    // openSound DoorOpenSound.
    static void Construct(ManagedObject* self);
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other);
    void OnTriggerExit2D(QuarnEngine::Collider2D* other);

    void UpdateButton(int32_t kind);
    void ShowButton(Bool shown);
    void PlaceButton();
    void OnEnterCommand();
    void RefreshAnimation();
    void PlayOpen();
    void PlayClose();
    void EnterGate();
    void CheckNow();
    void StartCheckLater();
    void SetSortingLayer(ManagedString* layer);
    void PlayArrival();
    // The receiver of GateStateChanged: RefreshAnimation.
    void OnGateStateChanged(MapGate* sender);
    // Open, 1 s (the hero kept hidden on arrival), the walk, 1 s, close,
    // and when entering the gate's Enter.
    System::Collections::IEnumerator* DoorRoutine(Bool entering);

    // The hub listener: GatesOpened, KeyCommand.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct MapGatePortal : QuarnEngine::MonoBehaviour
{
    QuarnEngine::RectTransform* openingRect;
    QuarnEngine::CanvasGroup* buttonGroup;
    QuarnEngine::GameObject* enterButton;
    Bool useAnimator;
    MapGate* gate;
    QuarnEngine::BoxCollider2D* area;
    Bool shown;
    float openWidth;
    Bool animateOnCheck;
    QuarnEngine::Animator* animator;

    // animateOnCheck set.
    static void Construct(ManagedObject* self);
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other);
    void OnTriggerExit2D(QuarnEngine::Collider2D* other);

    void OnEnterCommand();
    void Refresh(Bool animate);
    void Show(Bool animate);
    void Hide(Bool animate);
    // The opening's size delta becomes (width, its y); the width tween's
    // update (the world's PortalWidthUpdate).
    void SetOpeningWidth(float width);
    void UpdateButton(int32_t kind);
    void ShowButton(Bool shown);
    void CheckNow();
    void EnterGate();
    void StartCheckLater();
    void CloseIfShut();
    void PlayArrival();
    Bool GetAnimateOnCheck() { return animateOnCheck; }
    void SetAnimateOnCheck(Bool value) { animateOnCheck = value; }
    void OnGateStateChanged(MapGate* sender);

    // The hub listener: KeyCommand.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct MapGatePassage : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* buttonGroup;
    QuarnEngine::GameObject* enterButton;
    ManagedString* openSoundGate;
    QuarnEngine::Behaviour* enterMark;
    QuarnEngine::Component* lockedSign;
    MapGate* gate;
    QuarnEngine::Animator* animator;
    QuarnEngine::BoxCollider2D* area;
    Bool openLaterOnLoad;

    // openSoundGate PassageNoteDefault.
    static void Construct(ManagedObject* self);
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other);
    void OnTriggerExit2D(QuarnEngine::Collider2D* other);

    void PlaceButton();
    void OnEnterCommand();
    void ShowButton(Bool shown, Bool interactable);
    void UpdateButton(int32_t kind);
    void Refresh();
    void Open();
    void CheckNow();
    void StartCheckLater();
    void EnterGate();
    void PlayArrival();
    Bool GetOpenLaterOnLoad() { return openLaterOnLoad; }
    void SetOpenLaterOnLoad(Bool value) { openLaterOnLoad = value; }
    void OnGateStateChanged(MapGate* sender);

    // The hub listener: GatesOpened, HeroControlChanged, KeyCommand.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(MapGateDoor);
QUARN_DECLARE_MANAGED_TYPE(MapGatePortal);
QUARN_DECLARE_MANAGED_TYPE(MapGatePassage);

void AddButtonGateClasses(mr::AssemblyBuilder& assembly);
