// HeroMotor: moves the hero. It sits on the hero's object beside Hero and a
// Rigidbody2D, owns a TouchPickRouter that turns world touches into world
// points, and in every fixed step sets the body's velocity so that the hero
// walks left or right at a pace that may grow the longer it walks.
//
// States: idle (0), walking (1), turning (2). A move toward the other side
// first turns the hero (its turn animation reports the end through
// Hero::OnTurnComplete, which calls AfterTurn; after 0.8 s without it the
// turn times out and the hero stays idle). A walk stops on arrival (the
// target's x within 0.05, y ignored), on the finger's release, when the
// body made no progress in a step (moved less than 0.0001 units on both
// axes), or on request. No move starts while the
// hero turns, holds a handover or is in its action; a scripted move asked
// then is refused before it takes the player's control.
//
// Pointer input: a touch down walks toward its side at 2.0 until the finger
// lifts; a double tap runs to the point at 2.4. The debug keys 'd' (100)
// and 'a' (97) on the hub walk right and left while pointer input is on;
// MoveHeroTo on the hub walks to a point regardless. Scripted moves (story
// pieces, stations, gates) take the player's control for the walk and give
// it back at its end when asked, turning to a given side afterwards.
//
// The body is read and written only while it is alive on an active object;
// a motor without a body is a broken prefab: logged once, it never moves.
// Main thread only: FixedUpdate in the fixed-step loop, Update in the frame.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Rigidbody2D;
}
struct Hero;
struct TouchPickRouter;

extern const char* const kHeroSfxFootstep;       // "Footstep"
extern const char* const kHeroMotorNoBodyText;   // "HeroMotor: the hero has no Rigidbody2D; it cannot move"

enum HeroMotorState : int32_t
{
    kMotorIdle = 0,
    kMotorWalking = 1,
    kMotorTurning = 2,
};

enum HeroDirection : int32_t
{
    kDirectionNone = 0,
    kDirectionLeft = 1,
    kDirectionRight = 2,
};

struct HeroMotor : QuarnEngine::MonoBehaviour
{
    float speed;
    float footstepTimer;
    int32_t state;
    int32_t direction;
    Bool hasTarget;
    float targetX;
    float targetY;
    Bool scripted;
    Bool restoreControl;
    int32_t faceAfter;
    float lastPosX;
    float lastPosY;
    Bool moveRequested;
    TouchPickRouter* router;
    Hero* hero;
    QuarnEngine::Rigidbody2D* body;
    Bool pointerInput;
    float walkTime;
    Bool accelerate;
    // Set by StartMove: the next step records the body's position instead
    // of testing it for progress.
    Bool noLastPosition;
    Bool bodyReported;

    // speed 2.0, restoreControl and pointerInput set, the router made.
    static void Construct(ManagedObject* self);
    void Awake();
    void OnEnable();
    void OnDisable();
    void Update();
    void FixedUpdate();

    void MoveTo(Bool run, float x, float y);
    void ScriptedMoveTo(Bool restore, int32_t face, QuarnEngine::Vector3 target);
    void StartMove(int32_t dir);
    // True while the hero turns, holds a handover or is in its action: no
    // move starts then, and a scripted move is refused whole (the player's
    // control stays as it was).
    bool RefusesMoves();
    void Stop();
    void SetPointerInput(Bool on);
    void SetGravity(Bool on);
    void SetAccelerate(Bool on) { accelerate = on; }
    Bool IsWalking() { return Bool::From(state == kMotorWalking); }
    Bool IsTurning() { return Bool::From(state == kMotorTurning); }
    float GetPaceFactor();
    float GetSpeed() { return speed; }
    // The pace of the walk now: speed, or with acceleration after one
    // second speed + (atan(walkTime) - 0.785) x 1.3.
    float CurrentPace();
    // The footstep interval: 0.41666666 / the pace factor.
    float FootstepInterval();
    // 2 when the hero faces right, else 1.
    int32_t FacingDirection();

    // The router's callbacks (world points).
    void WalkToward(QuarnEngine::Vector2 point);
    void StopPointer(QuarnEngine::Vector2 point);
    void RunTo(QuarnEngine::Vector2 point);
    void TapTo(QuarnEngine::Vector2 point);
    // Only while pointer input is on.
    void WalkDirection(int32_t dir);
    void StopWalking();

    void AfterTurn();
    void BeginWalk();
    void BeginTurn();
    // The time-out step, invoked by name 0.8 s after a turn began.
    void OnTurnTimeout();
    void EndScriptedMove();
    // A stop's work on a move: idle, no direction or target, no gravity,
    // the idle pose, and a scripted move's end.
    void EndMove();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    // The body when it can be used (alive, on an active object); null
    // otherwise.
    QuarnEngine::Rigidbody2D* UsableBody();
    // The body's position, or the transform's when the body cannot be used.
    QuarnEngine::Vector2 BodyPosition();
};

QUARN_DECLARE_MANAGED_TYPE(HeroMotor);

void AddHeroMotorClasses(mr::AssemblyBuilder& assembly);
