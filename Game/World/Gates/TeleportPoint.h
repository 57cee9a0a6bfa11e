// Two level pieces that take the hero out of the player's hands for a
// scripted moment.
//
// TeleportPoint: at start, while save point kTeleportSavePointId is absent
// from the save, the screen overlay is shown, kTeleportSound plays, the
// animator plays kTeleportState and the hero is frozen (control and pointer
// input off, its move stopped); once that save point is recorded the
// animator only shows the state's end. Finish (the animation's last event)
// logs kTeleportLog, puts the hero at the target with control back, runs
// the HeroFrameFreeze beside it (its Begin) and hides the overlay. Without
// an animator nothing happens at start; without a target Finish only
// hides the overlay.
//
// BoardingPlatform: a usable object whose prompt is shown while it is
// available (its requirement list satisfied, or always). Use hides the
// prompt, stops and freezes the hero and releases its touch target, then
// runs the boarding sequence on this component:
//
//   walk to the approach point (not awaited), PickupSequenceStarted, 0.5 s,
//   the tutorial hint shown and awaited, the lift: a 0.8 s move tween of the
//   hero to the board point (walk pose; idle pose and piece followers 0.4 s
//   in and again when the tween ends, which clears busy), awaited frame by
//   frame, the hint hidden (its layer reset) and awaited, the hero parented
//   to the mount, the renderers on kFrontSortingLayer with orders 11, 12, ...,
//   0.8 s, kPickupSound and the animator's kPickupEndState.
//
// The hero stays parented and without control afterwards. A platform
// without hint, approach point, board point, mount or prompt refuses Use
// with an error; the animator is optional. The hint is the interface's,
// reached through its table (GameServices.h). Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

struct RequirementList;
namespace QuarnEngine
{
struct Renderer;
}

extern const char* const kTeleportSound;           // "Teleport"
extern const char* const kTeleportState;           // "Teleport"
extern const char* const kTeleportLog;             // "TeleportPoint: the teleport ended"
extern const char* const kFrontSortingLayer;       // "Front"
extern const char* const kPickupTweenDoneMethod;   // "OnHeroTweenDone"
extern const char* const kPickupSound;             // "Pickup"
extern const char* const kPickupEndState;          // "PickupEnd"
extern const char* const kBoardingIncompleteText;  // "BoardingPlatform: the platform lacks its hint, approach point, board point, mount or prompt"

inline constexpr int32_t kTeleportSavePointId = 5013;
inline constexpr float kBoardingFirstWait = 0.5f;
inline constexpr float kBoardingLiftSeconds = 0.8f;
inline constexpr float kBoardingPoseDelay = 0.4f;
inline constexpr float kBoardingLastWait = 0.8f;
inline constexpr int32_t kBoardingFirstOrder = 11;

struct TeleportPoint : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* teleportTarget;
    QuarnEngine::Animator* animator;

    void Start();
    void Begin();
    void Finish();
};

struct BoardingPlatform : QuarnEngine::MonoBehaviour
{
    Bool alwaysAvailable;
    QuarnEngine::Component* mount;
    QuarnEngine::Transform* mountPoint;
    Bool available;
    // The interface's TutorialHint.
    QuarnEngine::MonoBehaviour* hint;
    QuarnEngine::Transform* approachPoint;
    QuarnEngine::Transform* boardPoint;
    QuarnEngine::Animator* animator;
    System::Collections::Generic::List<QuarnEngine::Renderer*>* renderers;
    Bool busy;
    QuarnEngine::GameObject* prompt;

    // The receiver of RequirementsChanged.
    void OnRequirementsChanged(RequirementList* list);
    void ShowPromptIfAvailable();
    void HidePrompt();
    void SetPrompt(Bool shown);
    void Use();
    void TweenHeroTo(QuarnEngine::Vector3 position);
    // Its name is kPickupTweenDoneMethod: the lift tween's completion.
    void OnHeroTweenDone();
    void ParentHeroToMount();
    void SetRendererOrder();
    void SnapMount();
    System::Collections::IEnumerator* BoardingSequence();
};

QUARN_DECLARE_MANAGED_TYPE(TeleportPoint);
QUARN_DECLARE_MANAGED_TYPE(BoardingPlatform);

void AddTeleportPointClasses(mr::AssemblyBuilder& assembly);
