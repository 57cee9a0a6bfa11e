// Visual components of the level scenes that are not tied to an animator
// (or only optionally): sprites that fade or pulse when an actor flag
// changes, particle systems switched on and off, a pointer turned towards
// the hero, drifting background layers, an object that follows the level
// scroller, and the hint objects that show a text bubble and the items
// still missing.
//
// SpriteFadeTrigger: on (its actor flag, or the afterimage trail through
// the visuals' table) plays the on or off state of its animator, or without
// one fades A and B to on and C to the opposite over 0.5 s; SetInstant
// jumps 10 s into the state, or sets the sprites at once.
// SpriteBlinker: from its start at the base alpha, a pulse 3.2 s after
// start and every 3.2 s (its sound, then four 0.4 s phases between base
// alpha and 1); a set flag makes it opaque for good.
// ParticleSortingOrder: both systems' emission rate 0 or 6; their
// renderers' sorting order.
// HeroDistanceScaler: its pointer on the circle around the centre, towards
// the hero, turned by the angle from straight down (0 below, 180 above,
// 270 left).
// TweenedPopObject: two layers drifting from local 0 to -20.48 at their
// speeds, forever (each leg's end starts the next, by name).
// TweenMoverOnEvent: to its destination by a tween on a first visit of the
// level, at once otherwise; it moves by 0.2 x the level scroller's step.
// HintObject: the hint zone shows its bubble only while the sprite is
// hidden; a set actor flag shows the sprite (its sound only while the
// scene is settled), a clear one hides it.
// RequirementHint: the hint zone shows its bubble; the requirement list
// updates its markers and objects after its delay while settled, at once
// during a scene change.
//
// Actor flags, requirement lists and hint zones are read through the
// world's table, the hint bubble and the level scroller through the
// interface's (GameServices.h). Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
struct ParticleSystem;
struct Collider2D;
}

extern const char* const kBlinkerPulseMethod;      // "Pulse"
extern const char* const kBlinkerSound;            // "HintPulse"
extern const char* const kPopStartAMethod;         // "StartA"
extern const char* const kPopStartBMethod;         // "StartB"
extern const char* const kScrollStartedEvent;      // "ScrollerMoveStarted"
extern const char* const kScrollSteppedEvent;      // "ScrollerStepped"
extern const char* const kHintObjectTextKey;       // "hint_object"
extern const char* const kHintObjectSound;         // "HintShown"
extern const char* const kRequirementHintTextKey;  // "hint_requirements"
inline constexpr float kFadeTriggerSeconds = 0.5f;
inline constexpr float kFadeTriggerInstantTime = 10.0f;
inline constexpr float kBlinkerPeriod = 3.2f;
inline constexpr float kBlinkerPhaseSeconds = 0.4f;
inline constexpr int32_t kBlinkerPhases = 4;
inline constexpr float kEmissionOnRate = 6.0f;
inline constexpr float kPopDriftDistance = 20.48f;
inline constexpr int32_t kDriftEasing = 21;
inline constexpr float kScrollFollowFactor = 0.2f;
inline constexpr float kHintFadeSeconds = 0.5f;
inline constexpr float kMarkerDimAlpha = 0.1f;

struct SpriteFadeTrigger : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* spriteA;
    QuarnEngine::SpriteRenderer* spriteB;
    QuarnEngine::SpriteRenderer* spriteC;
    QuarnEngine::Animator* animator;

    void Awake();
    void ActorFlagChanged(ManagedObject* flag);
    void Show(Bool on);
    void SetInstant(Bool on);
};

struct SpriteBlinker : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* spriteRenderer;
    float baseAlpha;

    static void Construct(ManagedObject* self);
    void Start();
    void Pulse();
    void ActorFlagChanged(ManagedObject* flag);
    void SetAlpha(float alpha);
    System::Collections::IEnumerator* PulseRoutine();
};

struct ParticleSortingOrder : QuarnEngine::MonoBehaviour
{
    QuarnEngine::ParticleSystem* systemA;
    QuarnEngine::ParticleSystem* systemB;

    void StopEmission();
    void StartEmission();
    void SetSortingOrder(int32_t order);
};

struct HeroDistanceScaler : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* centre;
    QuarnEngine::Transform* pointer;
    float radius;
    QuarnEngine::Component* hero;

    void Start();
    void Update();
};

struct TweenedPopObject : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* objectA;
    QuarnEngine::GameObject* objectB;
    float speedA;
    float speedB;

    static void Construct(ManagedObject* self);
    void Start();
    void StartA();
    void StartB();
    void SetRunning(Bool on);
};

struct TweenMoverOnEvent : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* moved;
    QuarnEngine::Transform* destination;
    float time;

    void OnEnable();
    void OnDisable();
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct HintObject : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* other;
    QuarnEngine::SpriteRenderer* spriteRenderer;
    Bool hideOnStart;
    QuarnEngine::Collider2D* zoneCollider;

    static void Construct(ManagedObject* self);
    void Start();
    void OnTimedEnablerToggled(ManagedObject* zone);
    void ActorFlagChanged(ManagedObject* flag);
    void Show();
    void Hide();
};

struct RequirementHint : QuarnEngine::MonoBehaviour
{
    Bool perItem;
    ManagedArrayOf<QuarnEngine::SpriteRenderer*>* markers;
    QuarnEngine::GameObject* unmetObject;
    QuarnEngine::GameObject* metObject;
    float delay;
    ManagedObject* list;

    void OnTimedEnablerToggled(ManagedObject* zone);
    void RequirementsChanged(ManagedObject* requirements);
    // The markers and objects from the list last announced.
    void Refresh();
};

QUARN_DECLARE_MANAGED_TYPE(SpriteFadeTrigger);
QUARN_DECLARE_MANAGED_TYPE(SpriteBlinker);
QUARN_DECLARE_MANAGED_TYPE(ParticleSortingOrder);
QUARN_DECLARE_MANAGED_TYPE(HeroDistanceScaler);
QUARN_DECLARE_MANAGED_TYPE(TweenedPopObject);
QUARN_DECLARE_MANAGED_TYPE(TweenMoverOnEvent);
QUARN_DECLARE_MANAGED_TYPE(HintObject);
QUARN_DECLARE_MANAGED_TYPE(RequirementHint);

// The visuals' table entries of the fade trigger: SetInstant and Show on a
// SpriteFadeTrigger, nothing for an object of another class.
void FadeTriggerShowNow(ManagedObject* trigger, bool show);
void FadeTriggerFade(ManagedObject* trigger, bool show);

void AddSpriteHintClasses(mr::AssemblyBuilder& assembly);
