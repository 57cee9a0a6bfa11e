// Hero: the component of the player character, one per level. The level
// builder places it and the level controller keeps it; level scripts,
// gates, story pieces and props call it. It owns a HeroMotor that moves its
// 2D body, an interactive piece among its children that carries the tokens
// it gathers and gives, a TouchTarget through which the player selects it,
// and up to two animation forms that show its poses (HeroParts.h: the
// sprite form among its children, the skeleton form on its child named
// kHeroRigChildName, absent while that child is inactive), and an animated
// carrier that takes its piece's token during a handover.
//
// Two state variables: the action state (StartAction on, EndAction and
// AbortAction off, and SetControl (false) aborts it first) and the handover
// state (0 none, 1 running, 2 done: StartHandover 0 -> 1, the carrier's
// animation 1 -> 2, EndHandover and AbortHandover back to 0). While either
// is on, the motor starts no move. The hero faces right while its local
// scale x is positive.
//
// It listens on the hub for the HUD's actions (action start, end and abort,
// handover start, end and abort), the level's completion, a sequence's end
// and changes of its piece. Requests that do not meet their preconditions
// are ignored without a message; missing optional parts (forms, piece,
// carrier) are skipped. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Collider2D;
struct SpriteRenderer;
}
struct HeroMotor;
struct InteractivePiece;
struct TouchTarget;
struct WorldTouchController;

extern const char* const kHeroRigChildName;       // "Rig"
extern const char* const kHeroSfxActionStart;     // "HeroActionStart"
extern const char* const kHeroSfxActionAbort;     // "HeroActionAbort"
extern const char* const kHeroSfxLevelCompleted;  // "LevelCompleted"
extern const char* const kHeroSfxHandoverStart;   // "HandoverStart"
extern const char* const kHeroSfxHandoverAbort;   // "HandoverAbort"

enum HeroHandoverState : int32_t
{
    kHandoverNone = 0,
    kHandoverRunning = 1,
    kHandoverDone = 2,
};

struct Hero : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* mirrorTransform;
    QuarnEngine::SpriteRenderer* completionSprite;
    int32_t sortingBase;
    Bool controlEnabled;
    Bool selectable;
    Bool actionAllowed;
    Bool enteredAtGate;
    ManagedObject* spriteDriver;  // the sprite form, or null
    InteractivePiece* piece;
    TouchTarget* touchTarget;
    Bool actionActive;
    QuarnEngine::Component* handoverCarrier;
    Bool poseHeld;
    int32_t locked;
    int32_t handoverState;
    HeroMotor* motor;
    ManagedObject* rigDriver;  // the skeleton form, or null

    // sortingBase 50; control, selectable and action allowed set.
    static void Construct(ManagedObject* self);
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void OnDestroy();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* collider);

    // --- Control and movement ---
    void SetControl(Bool on);
    void SetPointerInput(Bool on);
    void StopMotor();
    void MoveTo(float x, float y);
    void WalkTo(Bool restoreControl, int32_t faceAfter, float x, float y);
    void StepForward(float distance);
    void StepForwardDefault();
    void WalkOffset(Bool right);
    void PlaceAt(QuarnEngine::Transform* spot, Bool atGate);
    void SnapTo(QuarnEngine::Transform* spot);

    Bool IsFacingRight();
    Bool HasControl() { return controlEnabled; }
    Bool IsActionActive() { return actionActive; }
    Bool IsHandoverIdle() { return Bool::From(handoverState == kHandoverNone); }
    Bool IsWalking();
    Bool IsOnZoneLayer();
    HeroMotor* GetMotor() { return motor; }
    InteractivePiece* GetPiece() { return piece; }
    ManagedObject* GetSpriteDriver() { return spriteDriver; }
    ManagedObject* GetRigDriver() { return rigDriver; }
    int32_t GetPieceTokenCount();
    int32_t GetPieceSpecial();
    QuarnEngine::Transform* GetPieceTransform();
    void SetSortingBase(int32_t value) { sortingBase = value; }
    void SetSelectable(Bool value) { selectable = value; }
    void SetActionAllowed(Bool value) { actionAllowed = value; }
    void ReleaseTouch();
    void ClearPiecePending();

    // --- Looks ---
    void ApplyPieceSorting();
    void ApplyPieceAlpha(float alpha);
    void SetTint(float r, float g, float b, float a);
    void Hide();
    void SetHintHighlight(Bool on);
    void PlayWalkPose();
    void PlayIdlePose();
    void PlayTurnPose();
    void EnterActionPose();
    void LeaveActionPose();
    void PlayPoseA();
    void PlayPoseB();
    void PlayRigPoseC();
    void PlayRigPoseD();
    void PieceFollowersOn();
    // The turn animation ended: the hero flips (with its mirror and its
    // carrier), the skeleton form idles, the motor goes on.
    void OnTurnComplete();
    void FlipFacing();

    // --- Touch ---
    void OnTouchPressed();
    void OnTouchReleased();
    void OnTouchRepeated();
    // A target that takes the piece's tokens is shown as the drop target
    // (WorldTouchController::ShowDropTarget) before the give.
    void OnOtherTargetPressed();
    WorldTouchController* PickPiece(float x, float y);
    Bool CanGiveTo(WorldTouchController* target);

    // --- Hub, action and handover ---
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    void StartAction();
    void EndAction();
    void AbortAction();
    // Refused (nothing changes) while control is off, a handover runs, or
    // the piece carries no token to hand over.
    void StartHandover();
    void OnHandoverAnimationDone();
    void EndHandover();
    void AbortHandover();
    void OnLevelCompleted();
    void OnSequenceFinished();
};

QUARN_DECLARE_MANAGED_TYPE(Hero);

void AddHeroClasses(mr::AssemblyBuilder& assembly);
// The world's table entries of the hero (GameServices.h): placing, control,
// pointer input, motor stop, hint highlight, the piece's counts, scripted
// moves and the motor's state, the forms' turn report and speed read.
void InstallHeroEntries(struct GameWorldServices& table);
