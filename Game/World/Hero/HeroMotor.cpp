/*
 * Turns touches, hub events and scripted requests into a horizontal walk of the hero's physics
 * body. Requests meet in StartMove, which begins a walk at once or begins a turn that AfterTurn or
 * OnTurnTimeout ends later; state, direction and moveRequested carry the request between these
 * calls. FixedUpdate then writes the velocity step by step and calls Stop on arrival or lack of
 * progress, while Update counts walk time and plays footsteps. Stop leads through EndMove to
 * EndScriptedMove, which can hand control back and begin one last turn. Awake has to find the body
 * and the hero before the motor can move them.
 */
#include "Game/World/Hero/HeroMotor.h"
#include "Game/Tween/TweenSupport.h"

#include <cmath>
#include <iterator>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const char* const kHeroSfxFootstep = "Footstep";
const char* const kHeroMotorNoBodyText = "HeroMotor: the hero has no Rigidbody2D; it cannot move";

namespace
{
const float kMotorWalkSpeed = 2.0f;
const float kMotorRunSpeed = 2.4f;
// Measured to both sides, so the window is 0.1 wide. With a fixed step of 0.02 s a running step
// covers 2.4 x 0.02 = 0.048 and cannot jump over it.
const float kMotorArrivalDistance = 0.05f;
// A body held against a wall is never quite still: the 2D solver keeps
// correcting its overlap by fractions of a millionth of a unit. A step that
// moved it less than this on both axes made no progress (a walking step
// moves it by hundredths).
const float kMotorNoProgress = 1e-4f;
// Sinking at up to this speed does not count as falling and leaves the pace alone.
const float kMotorFallingSpeed = 0.08f;
const float kMotorFallingFactor = 0.74f;
const float kMotorTurnTimeout = 0.8f;
const float kMotorFootstepSeconds = 0.41666666f;
const float kMotorAccelerationDelay = 1.0f;
// Close to atan(1) = 0.7854, so the accelerated pace joins the plain one almost without a jump
// when the one-second delay ends.
const float kMotorAccelerationBase = 0.785f;
const float kMotorAccelerationScale = 1.3f;
const int32_t kMotorKeyRight = 100;  // 'd'
const int32_t kMotorKeyLeft = 97;    // 'a'

// The values follow the order of kMotorCaseKeys; a new event needs its entry at the same place in
// both.
enum MotorEventCase : int32_t
{
    kMotorCaseMoveHeroTo = 0,
    kMotorCaseKeyPressed = 1,
    kMotorCaseKeyCommand = 2,
};
const char* const kMotorCaseKeys[] = {"MoveHeroTo", "KeyPressed", "KeyCommand"};

ManagedString* MotorText(const char* text) { return mr::StringFromUtf8(text); }

// Invoke and CancelInvoke find the method by this name, so it comes from the same WorldMessage
// entry under which OnTurnTimeout is registered.
ManagedString* MotorTurnTimeoutName() { return MotorText(WorldMessage("TurnTimeoutMethod")); }

bool MotorHeroAlive(Hero* hero) { return tweensupport::IsAlive(hero); }

// A boxed number as int32 (null and other kinds 0).
int32_t MotorEventInt(ManagedObject* data)
{
    if (data == nullptr)
        return 0;
    if (mr::ObjectGetClass(data) == mr::ClassOf<int32_t>())
        return *static_cast<int32_t*>(mr::ObjectUnbox(data));
    // A float loses its fraction: 100.7 gives 100.
    if (mr::ObjectGetClass(data) == mr::ClassOf<float>())
        return static_cast<int32_t>(*static_cast<float*>(mr::ObjectUnbox(data)));
    return 0;
}

// Plain functions for the touch delegates, which bind the motor as the first argument; each passes
// the point on to the member it names.
void MotorWalkTowardEntry(HeroMotor* motor, Vector2 point) { motor->WalkToward(point); }
void MotorStopPointerEntry(HeroMotor* motor, Vector2 point) { motor->StopPointer(point); }
void MotorRunToEntry(HeroMotor* motor, Vector2 point) { motor->RunTo(point); }
}  // namespace

// --- Messages ---

void HeroMotor::Construct(ManagedObject* self)
{
    HeroMotor* motor = static_cast<HeroMotor*>(self);
    motor->speed = kMotorWalkSpeed;
    motor->restoreControl = Bool::From(true);
    motor->pointerInput = Bool::From(true);
    motor->router = TouchPickRouter::NewRouter();
}

void HeroMotor::Awake()
{
    body = get_gameObject()->GetComponent<QuarnEngine::Rigidbody2D>();
    hero = get_gameObject()->GetComponent<Hero>();
    // A hero at rest has no gravity; BeginWalk switches it on. UsableBody also rejects a living
    // body on an inactive object, so the error branch tests the body itself and reports only a
    // missing one.
    if (QuarnEngine::Rigidbody2D* usable = UsableBody())
        usable->set_gravityScale(0.0f);
    else if (!tweensupport::IsAlive(body) && !bodyReported.IsTrue())
    {
        bodyReported = Bool::From(true);
        QuarnEngine::ScriptDebug::ReportError(MotorText(kHeroMotorNoBodyText));
    }
}

void HeroMotor::OnEnable()
{
    // The cast relies on the EventListener table that the registration below attaches to this
    // type.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // Listening resumes only if pointer input was on, so a motor disabled and enabled again keeps
    // the setting it had.
    if (pointerInput.IsTrue())
        SetPointerInput(Bool::From(true));
    router->onTouchDown = mr::DelegateFromFunction<TouchPointHandler>(this, &MotorWalkTowardEntry);
    router->onTouchUp = mr::DelegateFromFunction<TouchPointHandler>(this, &MotorStopPointerEntry);
    router->onDoubleTap = mr::DelegateFromFunction<TouchPointHandler>(this, &MotorRunToEntry);
}

void HeroMotor::OnDisable()
{
    // The router is silenced directly and not through SetPointerInput, which would overwrite the
    // pointerInput flag that OnEnable reads.
    router->SetListening(Bool::From(false), Bool::From(false), Bool::From(false));
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void HeroMotor::Update()
{
    if (state != kMotorWalking || direction == kDirectionNone)
        return;
    const float delta = QuarnEngine::Time::get_deltaTime();
    footstepTimer += delta;
    // The timer restarts from zero and drops the excess, so an interval rounds up to whole frames:
    // 0.4167 s at 0.02 s a frame gives a footstep every 21 frames.
    if (footstepTimer > FootstepInterval())
    {
        WorldPlaySfx(MotorText(kHeroSfxFootstep));
        footstepTimer = 0.0f;
    }
    walkTime += delta;
}

void HeroMotor::FixedUpdate()
{
    QuarnEngine::Rigidbody2D* usable = UsableBody();
    if (usable == nullptr)
        return;
    // Idle and turning heroes are held still in both axes, in every step. This is also what halts
    // the body after Stop, which leaves the velocity as it was.
    if (state != kMotorWalking || direction == kDirectionNone)
    {
        usable->set_velocity(Vector2(0.0f, 0.0f));
        return;
    }
    // The vertical velocity is read first and written back unchanged, so that gravity keeps acting
    // on a walking hero.
    const float vy = usable->get_velocity().y;
    // The sign comes from the side the hero faces, not from direction, so a hero flipped during a
    // walk goes the other way.
    float vx = CurrentPace() * (FacingDirection() == kDirectionRight ? 1.0f : -1.0f);
    if (vy < 0.0f && std::fabs(vy) > kMotorFallingSpeed)
        vx *= kMotorFallingFactor;
    usable->set_velocity(Vector2(vx, vy));
    const Vector2 at = usable->get_position();
    // The velocity is already written here, so the body still moves for one more physics step
    // after an arrival, 0.04 units at speed 2.0 and 0.02 s.
    if (hasTarget.IsTrue() && std::fabs(targetX - at.x) < kMotorArrivalDistance)
    {
        Stop();
        return;
    }
    // Both axes must be still: a hero who drops along a wall without moving sideways is making
    // progress and keeps walking.
    if (!noLastPosition.IsTrue() && std::fabs(at.x - lastPosX) < kMotorNoProgress && std::fabs(at.y - lastPosY) < kMotorNoProgress)
    {
        Stop();
        return;
    }
    noLastPosition = Bool::From(false);
    lastPosX = at.x;
    lastPosY = at.y;
}

// --- Body ---

QuarnEngine::Rigidbody2D* HeroMotor::UsableBody()
{
    if (!tweensupport::IsAlive(body))
        return nullptr;
    // The cached pointer can outlive its component, so life is tested before the object is asked
    // whether it is active.
    return body->get_gameObject()->get_activeInHierarchy().IsTrue() ? body : nullptr;
}

Vector2 HeroMotor::BodyPosition()
{
    if (QuarnEngine::Rigidbody2D* usable = UsableBody())
        return usable->get_position();
    const Vector3 at = get_transform()->get_position();
    return Vector2(at.x, at.y);
}

// --- Queries ---

float HeroMotor::GetPaceFactor()
{
    // Runs from the set speed, not from CurrentPace, so acceleration does not quicken the
    // footsteps. Speed 2.0 gives 1.0 and 2.4 gives 1 + 0.4 x 0.25 = 1.1.
    return 1.0f + (speed - 2.0f) * 0.5f * 0.5f;
}

float HeroMotor::CurrentPace()
{
    // At two seconds the gain is (1.107 - 0.785) x 1.3, about 0.42. Since atan stays below 1.571,
    // the gain stays below about 1.02 however long the walk lasts.
    if (accelerate.IsTrue() && walkTime > kMotorAccelerationDelay)
        return speed + (QuarnEngine::Mathf::Atan(walkTime) - kMotorAccelerationBase) * kMotorAccelerationScale;
    return speed;
}

float HeroMotor::FootstepInterval()
{
    return kMotorFootstepSeconds / GetPaceFactor();
}

int32_t HeroMotor::FacingDirection()
{
    if (MotorHeroAlive(hero))
        return hero->IsFacingRight().IsTrue() ? kDirectionRight : kDirectionLeft;
    // Without a living hero the sign of the object's own x scale decides; a scale of zero counts
    // as left.
    return get_transform()->get_localScale().x > 0.0f ? kDirectionRight : kDirectionLeft;
}

// --- Operations ---

void HeroMotor::MoveTo(Bool run, float x, float y)
{
    targetX = x;
    targetY = y;
    hasTarget = Bool::From(true);
    moveRequested = Bool::From(true);
    // Without run the speed stays as the last move left it, so a walk to a point after a run still
    // goes at 2.4.
    if (run.IsTrue())
        speed = kMotorRunSpeed;
    StartMove(x > BodyPosition().x ? kDirectionRight : kDirectionLeft);
}

void HeroMotor::ScriptedMoveTo(Bool restore, int32_t face, Vector3 target)
{
    // Refused before it takes the player's control: taking it would abort
    // the action or cut the turn short, and in a handover the walk would
    // never start, leaving the player without control.
    if (RefusesMoves())
        return;
    // Taking control can cut a turn short, so it has to happen before MoveTo, which may begin one.
    if (MotorHeroAlive(hero))
        hero->SetControl(Bool::From(false));
    // These are set before MoveTo so that the move already counts as scripted if it starts with a
    // turn and that turn times out.
    scripted = Bool::From(true);
    restoreControl = restore;
    faceAfter = face;
    MoveTo(Bool::From(false), target.x, target.y);
}

bool HeroMotor::RefusesMoves()
{
    if (MotorHeroAlive(hero) && (hero->handoverState != kHandoverNone || hero->actionActive.IsTrue()))
        return true;
    return state == kMotorTurning;
}

void HeroMotor::StartMove(int32_t dir)
{
    if (RefusesMoves())
        return;
    // Set only after the refusal test, so a refused request leaves the direction of the current
    // move alone.
    direction = dir;
    // Without this the first step would be compared with the end of the previous walk. A hero
    // starting from that same spot would seem stuck and stop at once.
    noLastPosition = Bool::From(true);
    // No direction during a walk holds the body still while the state remains walking; Stop is
    // still needed to end it.
    if (dir == kDirectionNone)
        return;
    if (dir == FacingDirection())
        BeginWalk();
    else
        BeginTurn();
}

void HeroMotor::Stop()
{
    // A turn is not broken off: clearing moveRequested below lets it finish, and AfterTurn then
    // rests instead of walking.
    if (state == kMotorWalking)
        EndMove();
    // Must come after EndMove: a scripted move may begin its final turn there, and BeginTurn sets
    // this flag. Left set, it would send the hero walking after that turn.
    moveRequested = Bool::From(false);
}

void HeroMotor::EndMove()
{
    state = kMotorIdle;
    direction = kDirectionNone;
    hasTarget = Bool::From(false);
    SetGravity(Bool::From(false));
    if (MotorHeroAlive(hero))
        hero->PlayIdlePose();
    // Comes last because it may begin a turn, whose state and pose the lines above would
    // overwrite.
    if (scripted.IsTrue())
        EndScriptedMove();
}

void HeroMotor::SetPointerInput(Bool on)
{
    pointerInput = on;
    router->SetListening(on, Bool::From(false), Bool::From(false));
    // Switching input off drops a turn in progress, but a walk goes on.
    if (state == kMotorTurning && !on.IsTrue())
        state = kMotorIdle;
}

void HeroMotor::SetGravity(Bool on)
{
    if (QuarnEngine::Rigidbody2D* usable = UsableBody())
        usable->set_gravityScale(on.IsTrue() ? 1.0f : 0.0f);
}

// --- Pointer and key handlers ---

void HeroMotor::WalkToward(Vector2 point)
{
    speed = kMotorWalkSpeed;
    StartMove(point.x > BodyPosition().x ? kDirectionRight : kDirectionLeft);
}

void HeroMotor::StopPointer(Vector2)
{
    Stop();
}

void HeroMotor::RunTo(Vector2 point)
{
    MoveTo(Bool::From(true), point.x, point.y);
}

void HeroMotor::TapTo(Vector2 point)
{
    if (state == kMotorWalking && direction != kDirectionNone)
    {
        const float x = BodyPosition().x;
        // A point level with the hero counts as left, as it does in MoveTo. Walking right at x =
        // 1, a tap at 0 or 1 stops the hero, while a tap at 3 gives a new target.
        const bool against = (direction == kDirectionLeft && point.x > x) || (direction == kDirectionRight && point.x <= x);
        if (against)
        {
            Stop();
            return;
        }
    }
    MoveTo(Bool::From(false), point.x, point.y);
    EventHub::Instance()->SendWithData(WorldEventType("MarkPoint"), mr::ValueBox(mr::ClassOf<Vector2>(), &point));
}

void HeroMotor::WalkDirection(int32_t dir)
{
    if (!pointerInput.IsTrue())
        return;
    speed = kMotorWalkSpeed;
    StartMove(dir);
}

void HeroMotor::StopWalking()
{
    if (!pointerInput.IsTrue())
        return;
    speed = kMotorWalkSpeed;
    Stop();
}

// --- Walk and turn ---

void HeroMotor::AfterTurn()
{
    // The turn has to be left first: Stop ends only a walk, so without this the hero would remain
    // turning when no walk follows.
    state = kMotorIdle;
    if (moveRequested.IsTrue())
        BeginWalk();
    else
        Stop();
}

void HeroMotor::BeginWalk()
{
    // A walk lets go of the target the level holds as pressed.
    TouchTarget* pressed = LevelController::Instance()->pressedTarget;
    if (tweensupport::IsAlive(pressed))
        pressed->Release();
    // A repeated request during a walk keeps the time, and with it the pace gained so far.
    if (state != kMotorWalking)
        walkTime = 0.0f;
    state = kMotorWalking;
    SetGravity(Bool::From(true));
    if (MotorHeroAlive(hero))
        hero->PlayWalkPose();
}

void HeroMotor::BeginTurn()
{
    state = kMotorTurning;
    // A turn leads into a walk by default; Stop and OnTurnTimeout clear this afterwards for a turn
    // that should end at rest.
    moveRequested = Bool::From(true);
    if (MotorHeroAlive(hero))
        hero->PlayTurnPose();
    // Each turn has its own time-out: one left over from an earlier turn
    // must not cut this one short.
    ManagedString* timeout = MotorTurnTimeoutName();
    CancelInvoke(timeout);
    Invoke(timeout, kMotorTurnTimeout);
}

void HeroMotor::OnTurnTimeout()
{
    // AfterTurn does not cancel the pending call, so it also arrives after a turn that ended in
    // time and must then do nothing.
    if (state != kMotorTurning)
        return;
    if (!scripted.IsTrue())
    {
        state = kMotorIdle;
        return;
    }
    // A scripted move whose turn never ended ends as a stop would end it,
    // so that the player gets control back when the move asked for it.
    EndMove();
    moveRequested = Bool::From(false);
}

void HeroMotor::EndScriptedMove()
{
    if (restoreControl.IsTrue() && MotorHeroAlive(hero))
        hero->SetControl(Bool::From(true));
    // BeginTurn is called directly and direction stays none, so this turn changes the facing
    // without moving the body.
    if (faceAfter != kDirectionNone && faceAfter != FacingDirection())
    {
        BeginTurn();
        faceAfter = kDirectionNone;
    }
    // Cleared after the turn began, so if that last turn times out, OnTurnTimeout only makes the
    // hero idle and does not end the scripted move twice.
    scripted = Bool::From(false);
}

// --- Hub ---

List<ManagedString*>* HeroMotor::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes(kMotorCaseKeys, static_cast<int32_t>(std::size(kMotorCaseKeys)));
}

void HeroMotor::HandleEvent(ManagedObject* self, GameEvent* event)
{
    HeroMotor* motor = static_cast<HeroMotor*>(self);
    switch (WorldEventCase(event, mr::StaticsOf<HeroMotor, WorldEventStatics>().eventCases, kMotorCaseKeys,
                           static_cast<int32_t>(std::size(kMotorCaseKeys))))
    {
    case kMotorCaseMoveHeroTo:
    {
        // Only a point moves the hero.
        ManagedObject* data = event->GetData();
        // The class must match exactly before the unboxed data is read as a Vector3; a boxed
        // number or Vector2 is dropped.
        if (data == nullptr || mr::ObjectGetClass(data) != mr::ClassOf<Vector3>())
            return;
        const Vector3 point = *static_cast<Vector3*>(mr::ObjectUnbox(data));
        motor->MoveTo(Bool::From(false), point.x, point.y);
        break;
    }
    case kMotorCaseKeyPressed:
    {
        const int32_t key = MotorEventInt(event->GetData());
        // Missing data reads as 0, which is neither key, so it is ignored here as well.
        if ((key != kMotorKeyRight && key != kMotorKeyLeft) || !motor->pointerInput.IsTrue())
            return;
        motor->speed = kMotorWalkSpeed;
        motor->StartMove(key == kMotorKeyRight ? kDirectionRight : kDirectionLeft);
        break;
    }
    case kMotorCaseKeyCommand:
    {
        const int32_t key = MotorEventInt(event->GetData());
        if ((key != kMotorKeyRight && key != kMotorKeyLeft) || !motor->pointerInput.IsTrue())
            return;
        motor->speed = kMotorWalkSpeed;
        // Either key stops the walk, whichever of them started it.
        motor->Stop();
        break;
    }
    default:
        break;
    }
}

// --- Registration ---

namespace
{
// The hub calls these as static functions and passes the listener as self, which HandleEvent casts
// back to the motor.
const EventListenerVTable kHeroMotorAsListener = {&HeroMotor::HandleEvent, &HeroMotor::GetEventTypes};
}

// The engine finds messages such as Awake and FixedUpdate by the names given here, so a renamed
// method keeps working only if its string stays. The router, hero and body are not serialized:
// Construct makes the first and Awake looks up the others.
QUARN_DEFINE_MANAGED_TYPE(HeroMotor)
{
    using namespace gamecore;
    typedef HeroMotor M;
    builder.Name("", "HeroMotor").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&M::Construct);
    builder.Field("speed", &M::speed, kFieldAttrPublic).Field("footstepTimer", &M::footstepTimer);
    builder.Field("state", &M::state).Field("direction", &M::direction).Field("hasTarget", &M::hasTarget);
    builder.Field("targetX", &M::targetX).Field("targetY", &M::targetY).Field("scripted", &M::scripted);
    builder.Field("restoreControl", &M::restoreControl).Field("faceAfter", &M::faceAfter);
    builder.Field("lastPosX", &M::lastPosX).Field("lastPosY", &M::lastPosY).Field("moveRequested", &M::moveRequested);
    builder.Field("router", &M::router, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("hero", &M::hero, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("body", &M::body, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("pointerInput", &M::pointerInput).Field("walkTime", &M::walkTime);
    builder.Field("accelerate", &M::accelerate, kFieldAttrPublic).Field("noLastPosition", &M::noLastPosition);
    builder.Field("bodyReported", &M::bodyReported);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kHeroMotorAsListener);
    builder.Method("Awake", &M::Awake, kGamePrivate).Method("OnEnable", &M::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &M::OnDisable, kGamePrivate).Method("Update", &M::Update, kGamePrivate);
    builder.Method("FixedUpdate", &M::FixedUpdate, kGamePrivate);
    builder.Method("MoveTo", &M::MoveTo, kGamePublic).Method("ScriptedMoveTo", &M::ScriptedMoveTo, kGamePublic);
    builder.Method("StartMove", &M::StartMove, kGamePublic).Method("Stop", &M::Stop, kGamePublic);
    builder.Method("SetPointerInput", &M::SetPointerInput, kGamePublic).Method("SetGravity", &M::SetGravity, kGamePublic);
    builder.Method("SetAccelerate", &M::SetAccelerate, kGamePublic).Method("IsWalking", &M::IsWalking, kGamePublic);
    builder.Method("IsTurning", &M::IsTurning, kGamePublic).Method("GetPaceFactor", &M::GetPaceFactor, kGamePublic);
    builder.Method("GetSpeed", &M::GetSpeed, kGamePublic).Method("CurrentPace", &M::CurrentPace, kGamePublic);
    builder.Method("FootstepInterval", &M::FootstepInterval, kGamePublic);
    builder.Method("FacingDirection", &M::FacingDirection, kGamePublic);
    builder.Method("WalkToward", &M::WalkToward, kGamePublic).Method("StopPointer", &M::StopPointer, kGamePublic);
    builder.Method("RunTo", &M::RunTo, kGamePublic).Method("TapTo", &M::TapTo, kGamePublic);
    builder.Method("WalkDirection", &M::WalkDirection, kGamePublic).Method("StopWalking", &M::StopWalking, kGamePublic);
    builder.Method("AfterTurn", &M::AfterTurn, kGamePublic).Method("BeginWalk", &M::BeginWalk, kGamePrivate);
    builder.Method("BeginTurn", &M::BeginTurn, kGamePrivate);
    builder.Method(WorldMessage("TurnTimeoutMethod"), &M::OnTurnTimeout, kGamePrivate);
    builder.Method("EndScriptedMove", &M::EndScriptedMove, kGamePrivate).Method("EndMove", &M::EndMove, kGamePrivate);
}

void AddHeroMotorClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<HeroMotor>();
}
