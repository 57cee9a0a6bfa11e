// The hero's two animation forms, child objects of the hero of which one is
// shown at a time. The hero never plays an animation itself: for each move
// and gesture it calls the matching operation on both forms, and each form
// plays its own version (the gameplay world's HeroParts table maps the
// hero's poses onto these operations).
//
// RigAnimationDriver, the skeleton form, plays the skeleton-animation kit's
// component on its own object. An operation acts only when every animation
// it names is in the skeleton; otherwise it does nothing and the current
// animation plays on. A running walk is never restarted. Once started it
// listens to the kit's notifications: a walk starting plays at a time scale
// of ((motor speed - 2) x 0.25 + 1) x 1.4 (1.4 at speed 2, 2.8 at 6), any
// other animation at the base time scale; an event key is written to the
// default log; the single shot's completion returns the hero to idle (the
// hero's turn ends) while the form's object is active and its mesh
// renderer enabled, else the form sets idle itself. It keeps animating
// while hidden.
//
// RendererBlinkOnEvent, the sprite form, plays the animator states of its
// own object from their start (layer -1, normalized time 0), and tints its
// sprite, only while its sprite renderer is enabled.
//
// Both hear the two hero-form events of the hub: kHeroSpriteFormEvent
// shows the sprite form (its sprite renderer enabled) and hides the
// skeleton form (its mesh renderer disabled); kHeroSkeletonFormEvent does
// the opposite. The sprite form listens while enabled; the skeleton form
// from its start until it is disabled.
//
// The hero, its motor's speed and its return to idle are reached through
// the gameplay world's table (GameServices.h: findHero on the form's
// parent, heroMotorSpeed, heroTurnComplete). A missing hero, animator,
// renderer or kit component raises NullReferenceException in the call that
// needs it. Main thread only; the kit's notifications come on the main
// thread during its update.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}
namespace SkeletonKit
{
struct AnimationState;
struct Event;
struct SkeletonAnimation;
}

extern const char* const kHeroSpriteFormEvent;    // "HeroSpriteFormShown"
extern const char* const kHeroSkeletonFormEvent;  // "HeroSkeletonFormShown"

// The skeleton form's animations.
extern const char* const kRigWalk;          // "walk"
extern const char* const kRigIdle;          // "idle"
extern const char* const kRigOnce;          // "turn"
extern const char* const kRigStartA;        // "action_start"
extern const char* const kRigHoldA;         // "action_loop"
extern const char* const kRigEndA;          // "action_end"
extern const char* const kRigStartB;        // "handover_start"
extern const char* const kRigHoldB;         // "handover_loop"
extern const char* const kRigEndB;          // "handover_end"
extern const char* const kRigStartC;        // "pose_c_start"
extern const char* const kRigHoldC;         // "pose_c_loop"
extern const char* const kRigEndC;          // "pose_c_end"
extern const char* const kRigStartD;        // "pose_d_start"
extern const char* const kRigHoldD;         // "pose_d_loop"
extern const char* const kRigEndD;          // "pose_d_end"
// The opening of the skeleton form's event line; the line reads
// "RigAnimationDriver: track <n> <animation>: event <name> (<int>)".
extern const char* const kRigEventText;     // "RigAnimationDriver: track "

// The sprite form's animator states.
extern const char* const kSpriteStateWalk;     // "Walk"
extern const char* const kSpriteStateIdle;     // "Idle"
extern const char* const kSpriteStateOnce;     // "Turn"
extern const char* const kSpriteStatePoseA;    // "PoseA"
extern const char* const kSpriteStatePoseB;    // "PoseB"
extern const char* const kSpriteStatePoseEnd;  // "PoseEnd"
extern const char* const kSpriteStatePoseC;    // "PoseC"
extern const char* const kSpriteStatePoseCEnd; // "PoseCEnd"

inline constexpr float kRigMixSeconds = 0.2f;

struct RigAnimationDriver : QuarnEngine::MonoBehaviour
{
    SkeletonKit::SkeletonAnimation* skeleton;
    SkeletonKit::AnimationState* state;
    float baseTimeScale;
    ManagedObject* hero;

    // Base time scale 1.
    static void Construct(ManagedObject* self);
    // The kit's component on this object.
    void Awake();
    // The hero of the parent, the three handlers, idle, the 0.2 s mixes
    // (start A to end A, start B to end B, walk to idle and back; each only
    // when both animations exist) and the hub.
    void Start();
    void OnDisable();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    // The kit's animation state, fetched on first use and kept.
    SkeletonKit::AnimationState* GetState();
    void PlayWalk();
    void PlayIdle();
    // Idle on track 0, looping, unless idle already plays there (a hero
    // trigger's exit).
    void ReturnToIdle();
    // The side a hero trigger's entry reports: nothing to show.
    void SetEnterSide(Bool enteredFromLeft) {}
    void PlayOnce();
    void BeginPoseA();
    void EndPoseA();
    void BeginPoseB();
    void EndPoseB();
    void BeginPoseC();
    void EndPoseC();
    void BeginPoseD();
    void EndPoseD();
    void SetColor(float r, float g, float b, float a);
    QuarnEngine::Color GetColor();
    // Whether the kit's component is there (its colour can be read).
    Bool HasSkeleton();
    // The animation on track 0, "" when the state or the track is empty.
    ManagedString* CurrentAnimationName();

    // The kit's notifications.
    void OnAnimationStart(SkeletonKit::AnimationState* animationState, int32_t track);
    void OnAnimationEvent(SkeletonKit::AnimationState* animationState, int32_t track, SkeletonKit::Event* key);
    void OnAnimationComplete(SkeletonKit::AnimationState* animationState, int32_t track, int32_t loops);
};

struct RendererBlinkOnEvent : QuarnEngine::MonoBehaviour
{
    ManagedObject* hero;
    QuarnEngine::Animator* animator;
    QuarnEngine::SpriteRenderer* spriteRenderer;

    // The animator and the sprite renderer of this object.
    void Awake();
    // The hero of the parent; the hub.
    void OnEnable();
    void OnDisable();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    void PlayWalk();
    void PlayIdle();
    void PlayOnce();
    void PlayPoseA();
    void PlayPoseB();
    void PlayPoseEnd();
    void PlayPoseC();
    void PlayPoseCEnd();
    void SetColor(float r, float g, float b, float a);
    // Called by name (an animation event): while the hero exists and the
    // sprite renderer is enabled, the hero returns to idle.
    void ReturnToIdle();
    // Plays the state while the sprite renderer is enabled.
    void PlayState(const char* stateName);
};

QUARN_DECLARE_MANAGED_TYPE(RigAnimationDriver);
QUARN_DECLARE_MANAGED_TYPE(RendererBlinkOnEvent);

void AddHeroFormClasses(mr::AssemblyBuilder& assembly);
