// Small components that make level props react to the level's flags, to
// hub events and to calls by name from animation events and scene-wired
// callbacks: they play animator states, fade sprites, switch sorting
// layers and post events. Several act differently while a scene change
// runs (GameFlow::IsFirstScene false): a trigger that arrives as a scene
// opens shows end poses at once, fades briefly and plays no sound.
//
// AnimatedEventObject: hides its sprites when enabled; its activation event
// deactivates the level objects of its ids; a set actor flag plays B's
// state and a sound, 5 s later the finale (A's state and a second sound),
// 1 s after that the gate-unlock event.
// AnimatorStateByLevel: its state at normalized time 1 when the hero came
// from level 708, else 0; applied at start (play on start) and when its
// requirement list is all met.
// DelayedAnimatorTrigger: an actor flag fades its sprite in or out, 0.5 s
// while settled, 0.1 s during a scene change.
// AnimatorOnStart: an actor flag plays the on or off state from time 0
// while settled, at its end (time 1) during a scene change.
// AnimatorBoolOnEvent: a touchable of its id sets bool A or B (by the
// toucher's second state); any touchable reset clears both.
// SortingOrderOnEvent: posts an event type; the first renderer of its
// object or children takes a sorting order.
// SortingLayerByLevel: attaches the pieces under its attach points (a point
// query on the piece layer, mask 1 << (layer mod 32)); a completed level
// record shows the done state at its end on the front sorting layer; the
// level-complete event plays the done state 2 s later.
// EffectActivator: Activate plays its state and shows its object, leaving
// the particles alone; Deactivate hides both.
// EventFollower: the move-target marker, placed at each move target.
// LevelIdTag: marks its timed sensor done when the hero came from its level.
//
// The world's objects (actor flags, requirement lists, level objects, the
// timed sensor, touchables) are read through the world's table
// (GameServices.h); a missing entry reads as "none". A missing animator is
// skipped where said; other missing references raise the null-reference
// exception in that handler. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
struct ParticleSystem;
struct Renderer;
}

// Hub event types.
extern const char* const kGateUnlockEvent;         // "GatesOpened"
extern const char* const kLevelCompleteEvent;      // "LevelCompleted"
extern const char* const kMoveTargetEvent;         // "MarkTransform"
extern const char* const kMoveTargetPointEvent;    // "MarkPoint"
extern const char* const kTouchableTouchedEvent;   // "TouchableTouched"
extern const char* const kTouchableResetEvent;     // "TouchableReset"
extern const char* const kAnimatedEventActivate;   // "AnimatedEventActivate"
// Animator states, parameters, sounds and layers.
extern const char* const kReactionStartState;      // "EventStart"
extern const char* const kReactionFinaleState;     // "EventFinale"
extern const char* const kReactionStartSound;      // "EventStart"
extern const char* const kReactionFinaleSound;     // "EventFinale"
extern const char* const kLevelStateName;          // "LevelState"
extern const char* const kLevelStateSound;         // "LevelStateSound"
extern const char* const kOnState;                 // "On"
extern const char* const kOffState;                // "Off"
extern const char* const kTouchedParamA;           // "TouchedA"
extern const char* const kTouchedParamB;           // "TouchedB"
extern const char* const kDoneState;               // "Done"
extern const char* const kDoneSound;               // "LevelDone"
extern const char* const kDoneSortingLayer;       // "Front"
extern const char* const kAttachLayerName;         // "Piece"
extern const char* const kEffectState;             // "Effect"
extern const char* const kMarkerState;             // "Marker"
inline constexpr int32_t kReturnFromLevel = 708;
inline constexpr float kReactionFinaleDelay = 5.0f;
inline constexpr float kReactionUnlockDelay = 1.0f;
inline constexpr float kDelayedTriggerSettledFade = 0.5f;
inline constexpr float kDelayedTriggerOpeningFade = 0.1f;
inline constexpr float kDoneDelay = 2.0f;

struct AnimatedEventObject : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animatorA;
    QuarnEngine::Animator* animatorB;
    ManagedArrayOf<QuarnEngine::SpriteRenderer*>* hiddenSprites;
    ManagedArrayOf<int32_t>* levelObjectIds;

    void OnEnable();
    void OnDisable();
    void ActorFlagChanged(ManagedObject* flag);
    void PlayFinale();
    void UnlockGates();
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct AnimatorStateByLevel : QuarnEngine::MonoBehaviour
{
    Bool playOnStart;
    ManagedString* soundName;
    QuarnEngine::Animator* animator;

    static void Construct(ManagedObject* self);
    void Awake();
    void Start();
    void Apply();
    void RequirementsChanged(ManagedObject* list);
    void PlaySound();
    void UnlockGates();
};

struct DelayedAnimatorTrigger : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* spriteRenderer;

    void ActorFlagChanged(ManagedObject* flag);
    void Show(Bool on);
};

struct AnimatorOnStart : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;

    void ActorFlagChanged(ManagedObject* flag);
};

struct AnimatorBoolOnEvent : QuarnEngine::MonoBehaviour
{
    int32_t id;
    QuarnEngine::Animator* animator;

    static void Construct(ManagedObject* self);
    void OnEnable();
    void OnDisable();
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct SortingOrderOnEvent : QuarnEngine::MonoBehaviour
{
    void Send(ManagedString* eventType);
    void SetSortingOrder(int32_t order);
};

struct SortingLayerByLevel : QuarnEngine::MonoBehaviour
{
    ManagedArrayOf<QuarnEngine::Transform*>* attachPoints;
    ManagedArrayOf<QuarnEngine::Renderer*>* renderers;
    QuarnEngine::Animator* animator;

    void OnEnable();
    void OnDisable();
    void Attach();
    void PlayDone();
    void UnlockGates();
    void ApplySortingLayer();
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct EffectActivator : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* target;
    QuarnEngine::ParticleSystem* particles;
    QuarnEngine::Animator* animator;

    void Awake();
    void Activate();
    void Deactivate();
    void SetParticles(Bool on);
};

struct EventFollower : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;

    void Awake();
    void OnEnable();
    void OnDisable();
    void MoveTo(float x, float y);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct LevelIdTag : QuarnEngine::MonoBehaviour
{
    int32_t fromLevelId;

    void Start();
};

QUARN_DECLARE_MANAGED_TYPE(AnimatedEventObject);
QUARN_DECLARE_MANAGED_TYPE(AnimatorStateByLevel);
QUARN_DECLARE_MANAGED_TYPE(DelayedAnimatorTrigger);
QUARN_DECLARE_MANAGED_TYPE(AnimatorOnStart);
QUARN_DECLARE_MANAGED_TYPE(AnimatorBoolOnEvent);
QUARN_DECLARE_MANAGED_TYPE(SortingOrderOnEvent);
QUARN_DECLARE_MANAGED_TYPE(SortingLayerByLevel);
QUARN_DECLARE_MANAGED_TYPE(EffectActivator);
QUARN_DECLARE_MANAGED_TYPE(EventFollower);
QUARN_DECLARE_MANAGED_TYPE(LevelIdTag);

void AddSceneReactionClasses(mr::AssemblyBuilder& assembly);
