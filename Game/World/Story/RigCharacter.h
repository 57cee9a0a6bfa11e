// The skeleton-rig characters of the story pieces, over track 0 of the
// skeleton-animation kit's state ("SkeletonKit.dll"):
//
// RigCharacterController faces one of two sides (1, or any other value for
// the second) and plays its animations by name: a side's name is a base
// followed by kRigFirstSideSuffix (side 1) or kRigSecondSideSuffix. To set
// replaces what plays on track 0, to queue plays after it (delay 0). From
// the kit's callbacks: a walk's start moves the character to its side
// anchor's local x (a 1.167 s local move tween, easing kind 21) and plays
// kRigSfxWalkStart; the first matching sound rule plays; the story piece's
// prompt follows the hero (mode 2) while a resting animation starts, else it
// hides (mode 3); a walk or return that completes with nothing queued
// behind it sets the idle loop. An animation name the skeleton lacks makes
// the kit raise ArgumentException.
//
// RigStateByLevel ties a story piece to its character: at start the
// character's active flag from the level's progress (ComputeActive: the
// story piece's actor flag ids all done in the running level's record; a
// missing record or entry counts as 0), its sides, the tap area placed; and
// side markers (objects whose name's fourth character is the side digit)
// turn it one side at a time as the hero passes them. A name too short or
// without a digit there raises FormatException (logged by the message
// dispatch); the character does not turn.
//
// RigTweenHelper spins its object a quarter turn; RigAnimationPlayer plays
// two skeletons and the hero's rig poses from three touched objects' event
// triggers (pointer down and up). Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

struct StoryPiece;
namespace SkeletonKit
{
struct AnimationState;
struct Event;
struct SkeletonAnimation;
}

extern const char* const kRigFirstSideSuffix;   // "_1"
extern const char* const kRigSecondSideSuffix;  // "_2"
extern const char* const kRigIdleAnimBase;      // "idle"
extern const char* const kRigTalkAnimBase;      // "talk"
extern const char* const kRigTurnAnimBase;      // "turn"
extern const char* const kRigInactiveAnimBase;  // "sleep"
extern const char* const kRigDeactivateAnimBase; // "doze"
extern const char* const kRigWakeAnimBase;      // "wake"
extern const char* const kRigWalkAnimPrefix;    // "walk"
extern const char* const kRigReturnAnimPrefix;  // "return"
extern const char* const kRigRestAnimPrefix;    // "rest"
extern const char* const kRigIdleAnimPrefix;    // "idle"
extern const char* const kRigTalkAnimPrefix;    // "talk"
extern const char* const kRigReactionOneAnim;   // "react1"
extern const char* const kRigReactionTwoAnim;   // "react2"
extern const char* const kRigDirectionAnim;     // "act"
extern const char* const kRigSpecialLoopAnim;   // "special"
extern const char* const kRigSoundAnimA1;       // "chimeA1"
extern const char* const kRigSoundAnimA2;       // "chimeA2"
extern const char* const kRigSoundAnimB1;       // "chimeB1"
extern const char* const kRigSoundAnimB2;       // "chimeB2"
extern const char* const kRigSfxWalkStart;      // "RigWalk"
extern const char* const kRigSfxReactionOne;    // "RigReactOne"
extern const char* const kRigSfxReactionTwo;    // "RigReactTwo"
extern const char* const kRigSfxDirection;      // "RigAct"
extern const char* const kRigSfxSoundAnimA;     // "RigChimeA"
extern const char* const kRigSfxSoundAnimB;     // "RigChimeB"
extern const char* const kRigTurnLog;           // "RigCharacterController: turned to side {0}"
extern const char* const kRigLogSeparatorA;     // " "
extern const char* const kRigLogSeparatorB;     // " event "
extern const char* const kRigLogSeparatorC;     // " "
extern const char* const kRigPlayerAnimA1;      // "pressA"
extern const char* const kRigPlayerAnimA2;      // "holdA"
extern const char* const kRigPlayerAnimB;       // "pressB"
extern const char* const kRigTweenEaseName;     // "easeInOutSine"
extern const char* const kRigSideMarkerMethod;  // "OnSideMarker"

inline constexpr float kRigMoveSeconds = 1.167f;
inline constexpr int32_t kRigMoveEasing = 21;
inline constexpr float kRigSpinDelay = 0.4f;

struct RigCharacterController : QuarnEngine::MonoBehaviour
{
    SkeletonKit::SkeletonAnimation* skeleton;
    SkeletonKit::AnimationState* state;
    int32_t side;
    int32_t talkSide;
    Bool active;
    QuarnEngine::Transform* firstSideAnchor;
    QuarnEngine::Transform* secondSideAnchor;
    StoryPiece* storyPiece;

    // side 1, active.
    static void Construct(ManagedObject* self);
    void Awake();
    void Start();

    int32_t GetSide() { return side; }
    int32_t GetTalkSide() { return talkSide; }
    Bool IsActive() { return active; }
    void SetActiveFlag(Bool value) { active = value; }
    void SetSides(int32_t newSide, int32_t newTalkSide);
    void SetActive(Bool value);
    void TurnTo(int32_t newSide);
    void PlayIdle();
    void PlayTalk();
    void React(int32_t kind);
    void Act(int32_t kind);
    void PlaySpecialLoop();
    Bool IsIdle();
    Bool IsTalking();
    Bool IsIdleOrTalking();
    void MoveToX(float x);

    // The kit's callbacks.
    void OnAnimationStart(SkeletonKit::AnimationState* from, int32_t track);
    void OnAnimationEnd(SkeletonKit::AnimationState* from, int32_t track) {}
    void OnAnimationComplete(SkeletonKit::AnimationState* from, int32_t track, int32_t loops);
    void OnAnimationEvent(SkeletonKit::AnimationState* from, int32_t track, SkeletonKit::Event* event);

    // The kit's state, taken on first use (null without a valid skeleton).
    SkeletonKit::AnimationState* State();
    // The name of what plays on track 0, or null.
    ManagedString* CurrentName();
};

struct RigStateByLevel : QuarnEngine::MonoBehaviour
{
    RigCharacterController* rig;
    StoryPiece* storyPiece;
    int32_t initialSide;
    int32_t initialTalkSide;
    Bool markersEnabled;

    // markersEnabled set.
    static void Construct(ManagedObject* self);
    void Start();
    void SetActive(Bool value);
    void DisableChildColliders();
    Bool ComputeActive();
    // A side marker's trigger relay: the argument is a component on the marker.
    void OnSideMarker(ManagedObject* marker);
};

struct RigTweenHelper : QuarnEngine::MonoBehaviour
{
    void SpinQuarter();
};

struct RigAnimationPlayer : QuarnEngine::MonoBehaviour
{
    SkeletonKit::SkeletonAnimation* skeletonA;
    SkeletonKit::SkeletonAnimation* skeletonB;
    SkeletonKit::AnimationState* stateA;
    SkeletonKit::AnimationState* stateB;
    QuarnEngine::Component* touchA;
    QuarnEngine::Component* touchB;
    QuarnEngine::Component* touchC;
    ManagedObject* hero;  // Hero

    void Start();
    SkeletonKit::AnimationState* StateA();
    SkeletonKit::AnimationState* StateB();
};

QUARN_DECLARE_MANAGED_TYPE(RigCharacterController);
QUARN_DECLARE_MANAGED_TYPE(RigStateByLevel);
QUARN_DECLARE_MANAGED_TYPE(RigTweenHelper);
QUARN_DECLARE_MANAGED_TYPE(RigAnimationPlayer);

void AddRigCharacterClasses(mr::AssemblyBuilder& assembly);
