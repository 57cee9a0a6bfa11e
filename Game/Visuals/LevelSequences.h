// Three level-scripting components that run short timed sequences when the
// game's hub announces a level event, each sequence one coroutine on its
// component (one step per wait):
//
// - ActivationSequence: event E with the data 101 while its switch is shown
//   hides the switch and runs sequence A (the hero stops, the operated
//   piece resets its links, the fade starter shows); sequence B (called by
//   name) passes the hero through the door pair into a blackout and reveals
//   the hero mimic. Event data that does not convert to an integer counts
//   as no match; no conversion error reaches the hub's dispatch.
// - HeroGuide: event C freezes the hero and, with a camera-bounds trigger
//   on its object, leads the camera to the focus target while three hints
//   appear a second apart; without a trigger the hero is released right
//   after the third hint.
// - RegisteredFader (the level's information panel): event A fires the
//   sensor, B shows the panel (and plays the animator's cue), C hides it,
//   D enables firing; the sensor fires once per frame check after both
//   ArmFire and D, in either order, then both are cleared. OpenGates sets
//   state 1 on the level's gates numbered 901.
//
// The world's pieces are reached through the sequences' table, the texts
// through the interface's table (GameServices.h). Stopping or disabling a
// component stops its sequences where they stand. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Game/Visuals/LevelRelays.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct SpriteFadeStarter;
namespace QuarnEngine
{
struct CanvasGroup;
struct SpriteRenderer;
}

// Events A and C are the relays' (LevelRelays.h: "SequenceEventA" and
// "SequenceEventC").
extern const char* const kSequenceEventB;        // "SequenceEventB"
extern const char* const kSequenceEventD;        // "SequenceEventD"
extern const char* const kSequenceEventE;        // "SequenceEventE"
extern const char* const kFaderCueState;         // "PanelCue"
extern const char* const kFaderTitleKey;         // "panel_title"
extern const char* const kFaderShownSuffix;      // " ..."
extern const char* const kFaderHiddenSuffix;     // "."

// The switch data that starts sequence A, and the gate OpenGates opens.
inline constexpr int32_t kActivationSwitchData = 101;
inline constexpr int32_t kFaderGateNumber = 901;

struct ActivationSequence : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* doorPair;  // SlidingDoorPair
    QuarnEngine::GameObject* switchObject;
    QuarnEngine::SpriteRenderer* blackout;
    QuarnEngine::Component* mimic;  // HeroMimic
    SpriteFadeStarter* fadeStarter;

    void Start();
    void OnDisable();
    void SetSwitchActive(Bool active);
    void ShowSwitch();
    void HideSwitch();
    void StartSequenceA();
    void StartSequenceB();
    System::Collections::IEnumerator* SequenceA();
    System::Collections::IEnumerator* SequenceB();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct HeroGuide : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* hintA;  // HintZone
    QuarnEngine::Component* hintB;
    QuarnEngine::Component* hintC;
    QuarnEngine::Transform* focusTarget;

    void OnEnable();
    void OnDisable();
    System::Collections::IEnumerator* GuideSequence();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct RegisteredFader : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;
    QuarnEngine::Component* sensor;  // CircleSensorObjectTimed
    QuarnEngine::Behaviour* gatedBehaviour;
    QuarnEngine::CanvasGroup* panel;
    QuarnEngine::Component* titleText;
    QuarnEngine::Component* lineText;
    Bool pendingFire;
    Bool fireEnabled;
    Bool listening;

    void Start();
    void OnDisable();
    void Update();
    void ArmFire();
    void CheckFire();
    void OpenGates();
    System::Collections::IEnumerator* PanelSequence(Bool show);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

QUARN_DECLARE_MANAGED_TYPE(ActivationSequence);
QUARN_DECLARE_MANAGED_TYPE(HeroGuide);
QUARN_DECLARE_MANAGED_TYPE(RegisteredFader);

void AddLevelSequenceClasses(mr::AssemblyBuilder& assembly);
