/*
 * Moves a carrier between two ends by a tween, with or without a hero on board, in two variants
 * whose common steps are templates over the carrier type. SetOccupant comes first and records the
 * hero and its parent; StartMove then picks the end, boards the hero, may switch off colliders
 * round the path and starts the tween. The tween's completion message leads to OnMoveDone, which
 * settles the state, restores the colliders and calls arrivalCallback. Update watches for a hero
 * carried over a zone, and OnDisable gives up a ride whose carrier goes away.
 */
#include "Game/World/Props/TwoEndCarrier.h"

#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/CarriedHero.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const char* const kCarrierSfxStart = "CarrierStart";
const char* const kCarrierNoEndText = "TwoEndCarrier: the carrier has no end to travel to; StartMove is refused";

namespace
{
SwitchObjectSensorPick s_SensorPick = nullptr;

bool CarrierLive(ManagedObject* object) { return LevelObjectAlive(object); }
ManagedString* CarrierText(const char* text) { return mr::StringFromUtf8(text); }

// T decides the managed class of the box, so callers pass exactly the type the tween is to
// receive: Bool, float or EasingKind, not a bare int for the easing.
template<class T>
ManagedObject* CarrierBox(const T& value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

std::string CarrierKeyWith(const char* key, const char* suffix) { return std::string(key) + suffix; }

Hero* CarrierLevelHero() { return mr::As<Hero>(LevelController::Instance()->GetHero()); }

void CarrierSetBehaviourEnabled(QuarnEngine::Behaviour* behaviour, bool on)
{
    if (CarrierLive(behaviour))
        behaviour->set_enabled(Bool::From(on));
}

// --- What both carriers do alike ---

template<class C>
void PlaceCarrierAt(C* carrier, bool atB)
{
    // The state is set even when the end is not live: the carrier then keeps its position but
    // counts as standing at that end. No tween is started and no callback runs.
    if (atB)
    {
        carrier->state = kCarrierAtB;
        if (CarrierLive(carrier->endB))
            carrier->get_transform()->set_position(carrier->endB->get_position());
        return;
    }
    carrier->state = kCarrierAtA;
    if (CarrierLive(carrier->endA))
        carrier->get_transform()->set_position(carrier->endA->get_position());
}

// Call this before StartMove: the parent read here is the one the hero gets back on release, and
// boarding puts the hero under the carrier. Read after boarding, it would be the carrier itself.
// Passing null empties occupant but restores nothing; ReleaseOccupant does that.
template<class C>
void SetCarrierOccupant(C* carrier, Hero* hero)
{
    carrier->occupant = hero;
    carrier->occupantParent = CarrierLive(hero) ? hero->get_transform()->GetParent() : nullptr;
}

template<class C>
void ReleaseCarrierOccupant(C* carrier)
{
    // The test is on the pointer, not on the hero's life: for a destroyed hero the colliders still
    // have to come back on and the field be cleared, and only the steps on the hero itself are
    // skipped.
    if (carrier->occupant == nullptr)
        return;
    Hero* hero = carrier->occupant;
    if (CarrierLive(hero))
    {
        hero->get_gameObject()->SetActive(Bool::From(true));
        hero->get_transform()->SetParent(CarrierLive(carrier->occupantParent) ? carrier->occupantParent : nullptr);
    }
    carrier->SetTravelColliders(Bool::From(true));
    carrier->occupant = nullptr;
}

template<class C>
void SwitchTravelColliders(C* carrier, bool restoreOnly)
{
    List<ManagedObject*>* list = carrier->disabledColliders;
    // The restore runs before any new search. Without it, turning round in mid-travel would clear
    // the list and leave the earlier colliders off for good. The downcast holds because only
    // Collider2D objects are added below.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        CarrierSetBehaviourEnabled(static_cast<QuarnEngine::Behaviour*>(list->get_Item(i)), true);
    if (restoreOnly)
        return;
    list->Clear();
    // The travel's range: the circle round end A through end B.
    if (!CarrierLive(carrier->endA) || !CarrierLive(carrier->endB))
        return;
    const Vector3 a = carrier->endA->get_position();
    const Vector3 b = carrier->endB->get_position();
    const Vector2 centre(a.x, a.y);
    // The radius is the distance from A to B with z ignored: for A at (0, 0) and B at (3, 4) it is
    // 5. The circle is the same in both directions and reaches as far behind A as towards B, so a
    // collider at (-3, -4) on a masked layer is switched off too.
    const float radius = Vector2::Distance(centre, Vector2(b.x, b.y));
    const int32_t mask = GameFlow::LayerMaskOf(worldnames::TextOf(worldnames::Layers(), "TravelBlockLayer"));
    ManagedArrayOf<QuarnEngine::Collider2D*>* found = QuarnEngine::Physics2D::OverlapCircleAll(centre, radius, mask);
    for (int32_t i = 0; found != nullptr && i < found->length; ++i)
    {
        QuarnEngine::Collider2D* collider = found->Data()[i];
        if (!CarrierLive(collider))
            continue;
        collider->set_enabled(Bool::From(false));
        list->Add(collider);
    }
}

// The carried hero stands over a zone collider (exit watch on, an occupant).
template<class C>
bool CarriedOverZone(C* carrier)
{
    // exitWatch gates both users: with it off, WatchExit and OnMoveDone treat a hero over a zone
    // like any other.
    return carrier->exitWatch.IsTrue() && CarrierLive(carrier->occupant) && carrier->occupant->IsOnZoneLayer().IsTrue();
}

template<class C>
void WatchExit(C* carrier)
{
    // Only frames whose count divides by kCarrierExitWatchFrames go further, which spares the zone
    // query on the others.
    if (!carrier->exitWatch.IsTrue() || QuarnEngine::Time::get_frameCount() % kCarrierExitWatchFrames != 0)
        return;
    if (!CarriedOverZone(carrier))
        return;
    EventHub::Instance()->Send(WorldEventType("ExitToMainScene"));
    // Cleared after the send so that the next checked frame does not send again. CarriedOverZone
    // answers false until it is set again, so a later OnMoveDone completes as a normal arrival.
    carrier->exitWatch = Bool::From(false);
}

template<class C>
void LeaveWhenGone(C* carrier);

// The start of a travel with or without a hero on board: the ride
// behaviour, the travel colliders (when switched), the hero parented.
template<class C>
void BoardForTravel(C* carrier, bool switchColliders)
{
    // An empty carrier travels with its ride behaviour off and switches no colliders; OnMoveDone
    // turns the behaviour on again. The pointer decides here, so a destroyed occupant still counts
    // as on board but is neither parented nor noted.
    if (carrier->occupant != nullptr)
    {
        CarrierSetBehaviourEnabled(carrier->rideBehaviour, true);
        if (switchColliders)
            carrier->SetTravelColliders(Bool::From(false));
        if (CarrierLive(carrier->occupant))
        {
            carrier->occupant->get_transform()->SetParent(carrier->get_transform());
            NoteHeroRide(carrier, carrier->occupant,
                         [](QuarnEngine::Component* self) { LeaveWhenGone(static_cast<C*>(self)); });
        }
        return;
    }
    CarrierSetBehaviourEnabled(carrier->rideBehaviour, false);
}

// The travel's move tween, its keys in this order: the target (world
// space), the speed, not local, the easing, the completion, the step
// message, both received by the carrier's object.
void StartTravelTween(QuarnEngine::MonoBehaviour* carrier, Vector3 target, float speed, int32_t easing)
{
    QuarnEngine::GameObject* self = carrier->get_gameObject();
    const std::string completeTarget = CarrierKeyWith(kTweenKeyCompleteCallback, kTweenTargetSuffix);
    const std::string updateTarget = CarrierKeyWith(kTweenKeyUpdateCallback, kTweenTargetSuffix);
    // Eight pairs, keys at even places and each value right after its key; a pair added here needs
    // the length of 16 raised by two.
    auto* pairs = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 16));
    pairs->Set(0, CarrierText(kTweenKeyPosition));
    pairs->Set(1, CarrierBox(target));
    pairs->Set(2, CarrierText(kTweenKeySpeed));
    pairs->Set(3, CarrierBox(speed));
    pairs->Set(4, CarrierText(kTweenKeyUseLocal));
    pairs->Set(5, CarrierBox(Bool::From(false)));
    pairs->Set(6, CarrierText(kTweenKeyEasing));
    pairs->Set(7, CarrierBox(static_cast<EasingKind>(easing)));
    pairs->Set(8, CarrierText(kTweenKeyCompleteCallback));
    // Both carriers register OnMoveDone under this same WorldMessage name. If the two names
    // differ, the completion finds no method and the carrier stays in its travelling state.
    pairs->Set(9, CarrierText(WorldMessage("CarrierMoveDone")));
    pairs->Set(10, CarrierText(kTweenKeyUpdateCallback));
    pairs->Set(11, CarrierText(WorldMessage("TweenStepMessage")));
    pairs->Set(12, CarrierText(completeTarget.c_str()));
    pairs->Set(13, self);
    pairs->Set(14, CarrierText(updateTarget.c_str()));
    pairs->Set(15, self);
    TweenEngine::StartMoveTween(self, TweenEngine::MakeArgTable(pairs));
}

// The travel's target transform, or null after the logged refusal.
QuarnEngine::Transform* TravelTarget(QuarnEngine::MonoBehaviour* carrier, QuarnEngine::Transform* end)
{
    // Both StartMove methods ask this before they change anything, so a refused move leaves state,
    // occupant and colliders as they were.
    if (CarrierLive(end))
        return end;
    QuarnEngine::ScriptDebug::ReportErrorWithContext(CarrierText(kCarrierNoEndText), carrier);
    return nullptr;
}

void PlayStartSound()
{
    if (WorldSceneReady())
        WorldPlaySfx(CarrierText(kCarrierSfxStart));
}

template<class C>
void LeaveWhenGone(C* carrier)
{
    if (carrier->occupant == nullptr)
        return;
    // A false answer leaves occupant and colliders as they are, so a later call can try again. On
    // true only the carrier's side is left to tidy, which is why ReleaseOccupant, with its own
    // steps on the hero, is not used.
    if (!ReturnRidingHero(carrier->occupant, carrier->occupantParent, carrier))
        return;
    carrier->SetTravelColliders(Bool::From(true));
    carrier->occupant = nullptr;
}

// --- The hop's delayed step and the wait while moving ---

struct CarrierHopStep : ManagedObject
{
    TogglePropController* carrier;
    Bool up;

    static void Run(CarrierHopStep* self) { self->carrier->AfterHopPose(self->up); }
};

// A coroutine body written as a state machine: a step gives true with a null current while the
// carrier moves, and false once it has stopped. Moving at two polls and still at the third gives
// true, true, false.
struct CarrierMovingWait : mr::Iterator
{
    TogglePropController* carrier;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kCarrierMovingWaitTable = {{}, &CarrierMovingWait::Step};

Bool CarrierMovingWait::Step(mr::Iterator* self)
{
    CarrierMovingWait* wait = static_cast<CarrierMovingWait*>(self);
    wait->current = nullptr;
    // State -1 means finished and is tested first, so an ended wait stays ended even if the
    // carrier starts another move. A carrier destroyed in mid-move also ends the wait, before its
    // moving flag is read.
    if (wait->state < 0 || !CarrierLive(wait->carrier) || !wait->carrier->moving.IsTrue())
    {
        wait->state = -1;
        return Bool::From(false);
    }
    wait->state = 1;
    return Bool::From(true);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(CarrierHopStep);
QUARN_DECLARE_MANAGED_TYPE(CarrierMovingWait);

void SetSwitchObjectSensorPick(SwitchObjectSensorPick pick) { s_SensorPick = pick; }
SwitchObjectSensorPick GetSwitchObjectSensorPick() { return s_SensorPick; }

// --- TogglePropController ---

void TogglePropController::Construct(ManagedObject* self)
{
    TogglePropController* carrier = static_cast<TogglePropController*>(self);
    carrier->speed = kToggleCarrierSpeed;
    carrier->keepOccupant = Bool::From(true);
    // SwitchTravelColliders uses the list without a null test, so it has to exist from
    // construction on.
    carrier->disabledColliders = mr::New<List<ManagedObject*>>();
}

void TogglePropController::Update() { WatchExit(this); }
void TogglePropController::OnDisable() { LeaveWhenGone(this); }

void TogglePropController::PlaceAt(Bool atB) { PlaceCarrierAt(this, atB.IsTrue()); }
void TogglePropController::SetOccupant(Hero* hero) { SetCarrierOccupant(this, hero); }
void TogglePropController::ReleaseOccupant() { ReleaseCarrierOccupant(this); }
void TogglePropController::SetTravelColliders(Bool restoreOnly) { SwitchTravelColliders(this, restoreOnly.IsTrue()); }
Bool TogglePropController::HasEndB() { return Bool::From(CarrierLive(endB)); }

void TogglePropController::StartMove(Bool raised)
{
    // Only a carrier standing at A heads for B; from any other state it heads for A. A second call
    // during a travel to B therefore turns it back, and one during a travel to A aims at A again.
    const bool toB = state == kCarrierAtA;
    QuarnEngine::Transform* end = TravelTarget(this, toB ? endB : endA);
    if (end == nullptr)
        return;
    // Set before the tween starts, because OnMoveDone reads the travelling state to tell at which
    // end the carrier has arrived.
    state = toB ? kCarrierToB : kCarrierToA;
    Vector3 target = end->get_position();
    // A raised travel stops kCarrierRaise above the end; Hop(false) moves down by the same amount.
    if (raised.IsTrue())
        target.y += kCarrierRaise;
    BoardForTravel(this, true);
    StartTravelTween(this, target, speed, kToggleCarrierEasing);
    moving = Bool::From(true);
    PlayStartSound();
}

// A vertical move from the present position that leaves state alone. Two things follow separately:
// the tween's message clears moving through OnHopDone, and AfterHopPose, kCarrierHopPoseDelay
// after the start, changes the hero's pose and, for a hop down, releases the occupant.
void TogglePropController::Hop(Bool up)
{
    QuarnEngine::GameObject* self = get_gameObject();
    Vector3 target = get_transform()->get_position();
    target.y += up.IsTrue() ? kCarrierRaise : -kCarrierRaise;
    const std::string completeTarget = CarrierKeyWith(kTweenKeyCompleteCallback, kTweenTargetSuffix);
    auto* pairs = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 10));
    pairs->Set(0, CarrierText(kTweenKeyPosition));
    pairs->Set(1, CarrierBox(target));
    pairs->Set(2, CarrierText(kTweenKeyDuration));
    pairs->Set(3, CarrierBox(kCarrierHopTime));
    pairs->Set(4, CarrierText(kTweenKeyUseLocal));
    pairs->Set(5, CarrierBox(Bool::From(false)));
    pairs->Set(6, CarrierText(kTweenKeyCompleteCallback));
    pairs->Set(7, CarrierText(WorldMessage("CarrierHopDone")));
    pairs->Set(8, CarrierText(completeTarget.c_str()));
    pairs->Set(9, self);
    TweenEngine::StartMoveTween(self, TweenEngine::MakeArgTable(pairs));
    moving = Bool::From(true);
    if (Hero* hero = CarrierLevelHero(); CarrierLive(hero))
        hero->PlayWalkPose();
    CarrierHopStep* step = mr::New<CarrierHopStep>();
    step->carrier = this;
    step->up = up;
    GameAction* action = mr::DelegateFromFunction<GameAction>(step, &CarrierHopStep::Run);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, action, kCarrierHopPoseDelay));
}

void TogglePropController::AfterHopPose(Bool up)
{
    // A hop down ends the ride. The release stands before the early return below, so it happens
    // even when the level has no live hero to pose.
    if (!up.IsTrue())
        ReleaseOccupant();
    Hero* hero = CarrierLevelHero();
    if (!CarrierLive(hero))
        return;
    hero->PlayIdlePose();
    if (up.IsTrue())
        hero->PieceFollowersOn();
}

// moving is read when the wait is stepped, not here, so the move has to be started before the
// first step; otherwise the wait ends at once.
System::Collections::IEnumerator* TogglePropController::WaitWhileMoving()
{
    CarrierMovingWait* wait = mr::New<CarrierMovingWait>();
    wait->carrier = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(wait);
}

void TogglePropController::OnMoveDone()
{
    // 1. The carried hero over a zone: the level ends, the carrier stays
    // in its travel.
    if (CarriedOverZone(this))
    {
        // Returning here leaves moving set, the travel colliders unrestored and arrivalCallback
        // uncalled, so a WaitWhileMoving goes on waiting.
        EventHub::Instance()->Send(WorldEventType("ExitToMainScene"));
        return;
    }
    // 2.-6.
    moving = Bool::From(false);
    state = state == kCarrierToB ? kCarrierAtB : kCarrierAtA;
    SetTravelColliders(Bool::From(true));
    if (!keepOccupant.IsTrue())
        ReleaseOccupant();
    // Turns the ride behaviour on again after an empty travel, or when the release above has just
    // emptied the carrier. A kept occupant needs nothing, since boarding switched it on.
    if (occupant == nullptr)
        CarrierSetBehaviourEnabled(rideBehaviour, true);
    // Last, so that the callback finds the carrier settled: at its end, not moving, colliders
    // back. It can therefore call StartMove for the way back.
    if (arrivalCallback != nullptr)
        arrivalCallback->Invoke();
}

void TogglePropController::OnHopDone() { moving = Bool::From(false); }

// --- SwitchObject ---

void SwitchObject::Construct(ManagedObject* self)
{
    SwitchObject* carrier = static_cast<SwitchObject*>(self);
    carrier->speed = kSwitchCarrierSpeed;
    carrier->keepOccupant = Bool::From(true);
    carrier->toggleColliders = Bool::From(true);
    carrier->disabledColliders = mr::New<List<ManagedObject*>>();
}

void SwitchObject::Update() { WatchExit(this); }
void SwitchObject::OnDisable() { LeaveWhenGone(this); }

void SwitchObject::PlaceAt(Bool atB)
{
    // The pick runs before the placing, so it gets the object still at its former position.
    if (s_SensorPick != nullptr)
        s_SensorPick(get_gameObject());
    PlaceCarrierAt(this, atB.IsTrue());
}

void SwitchObject::SetOccupant(Hero* hero) { SetCarrierOccupant(this, hero); }
void SwitchObject::ReleaseOccupant() { ReleaseCarrierOccupant(this); }
void SwitchObject::SetTravelColliders(Bool restoreOnly) { SwitchTravelColliders(this, restoreOnly.IsTrue()); }
Bool SwitchObject::HasEndB() { return Bool::From(CarrierLive(endB)); }
Bool SwitchObject::HasOccupant() { return Bool::From(occupant != nullptr); }

void SwitchObject::StartMove()
{
    // A second call turns a travel in progress around.
    const bool toB = state == kCarrierAtA || state == kCarrierToA;
    QuarnEngine::Transform* end = TravelTarget(this, toB ? endB : endA);
    if (end == nullptr)
        return;
    state = toB ? kCarrierToB : kCarrierToA;
    // toggleColliders matters only with an occupant: an empty travel switches no colliders either
    // way.
    BoardForTravel(this, toggleColliders.IsTrue());
    StartTravelTween(this, end->get_position(), speed, kSwitchCarrierEasing);
    if (startCallback != nullptr)
        startCallback->Invoke();
    PlayStartSound();
}

void SwitchObject::OnMoveDone()
{
    if (CarriedOverZone(this))
    {
        EventHub::Instance()->Send(WorldEventType("ExitToMainScene"));
        return;
    }
    state = state == kCarrierToB ? kCarrierAtB : kCarrierAtA;
    SetTravelColliders(Bool::From(true));
    // A completed arrival lets the hero go, so the ride behaviour comes on below after full and
    // empty travels alike.
    ReleaseOccupant();
    if (occupant == nullptr)
        CarrierSetBehaviourEnabled(rideBehaviour, true);
    if (arrivalCallback != nullptr)
        arrivalCallback->Invoke();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(CarrierHopStep)
{
    builder.Name("", "CarrierHopStep").Attributes(gamecore::kGameClass);
    builder.Field("carrier", &CarrierHopStep::carrier).Field("up", &CarrierHopStep::up);
}

QUARN_DEFINE_MANAGED_TYPE(CarrierMovingWait)
{
    builder.Name("", "<WaitWhileMoving>c__CarrierIterator0").Base<mr::Iterator>().VTable(&kCarrierMovingWaitTable);
    builder.Field("carrier", &CarrierMovingWait::carrier);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(TogglePropController)
{
    using namespace gamecore;
    typedef TogglePropController T;
    builder.Name("", "TogglePropController").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("exitWatch", &T::exitWatch, kFieldAttrPublic).Field("speed", &T::speed, kFieldAttrPublic);
    builder.Field("endA", &T::endA, kFieldAttrPublic).Field("endB", &T::endB, kFieldAttrPublic);
    builder.Field("rideBehaviour", &T::rideBehaviour, kFieldAttrPublic).Field("keepOccupant", &T::keepOccupant, kFieldAttrPublic);
    // arrivalCallback and occupant are public to other code but marked as not serialized, so they
    // have to be set at run time.
    builder.Field("arrivalCallback", &T::arrivalCallback, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Field("occupant", &T::occupant, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Field("occupantParent", &T::occupantParent).Field("state", &T::state).Field("moving", &T::moving);
    builder.Field("disabledColliders", &T::disabledColliders);
    builder.Method("Update", &T::Update, kGamePrivate).Method("OnDisable", &T::OnDisable, kGamePrivate);
    builder.Method("PlaceAt", &T::PlaceAt, kGamePublic).Method("SetOccupant", &T::SetOccupant, kGamePublic);
    builder.Method("ReleaseOccupant", &T::ReleaseOccupant, kGamePublic);
    builder.Method("SetTravelColliders", &T::SetTravelColliders, kGamePublic);
    builder.Method("GetState", &T::GetState, kGamePublic).Method("HasEndB", &T::HasEndB, kGamePublic);
    builder.Method("IsMoving", &T::IsMoving, kGamePublic).Method("StartMove", &T::StartMove, kGamePublic);
    builder.Method("Hop", &T::Hop, kGamePublic).Method("WaitWhileMoving", &T::WaitWhileMoving, kGamePublic);
    builder.Method(WorldMessage("CarrierMoveDone"), &T::OnMoveDone, kGamePublic);
    builder.Method(WorldMessage("CarrierHopDone"), &T::OnHopDone, kGamePublic);
    builder.Method("AfterHopPose", &T::AfterHopPose, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SwitchObject)
{
    using namespace gamecore;
    typedef SwitchObject S;
    builder.Name("", "SwitchObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    builder.Field("exitWatch", &S::exitWatch, kFieldAttrPublic).Field("speed", &S::speed, kFieldAttrPublic);
    builder.Field("endA", &S::endA, kFieldAttrPublic).Field("endB", &S::endB, kFieldAttrPublic);
    builder.Field("rideBehaviour", &S::rideBehaviour, kFieldAttrPublic).Field("keepOccupant", &S::keepOccupant, kFieldAttrPublic);
    builder.Field("arrivalCallback", &S::arrivalCallback, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Field("startCallback", &S::startCallback, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Field("occupant", &S::occupant, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Field("occupantParent", &S::occupantParent).Field("state", &S::state);
    builder.Field("disabledColliders", &S::disabledColliders).Field("toggleColliders", &S::toggleColliders, kFieldAttrPublic);
    builder.Method("Update", &S::Update, kGamePrivate).Method("OnDisable", &S::OnDisable, kGamePrivate);
    builder.Method("PlaceAt", &S::PlaceAt, kGamePublic).Method("SetOccupant", &S::SetOccupant, kGamePublic);
    builder.Method("ReleaseOccupant", &S::ReleaseOccupant, kGamePublic);
    builder.Method("SetTravelColliders", &S::SetTravelColliders, kGamePublic);
    builder.Method("GetState", &S::GetState, kGamePublic).Method("HasEndB", &S::HasEndB, kGamePublic);
    builder.Method("HasOccupant", &S::HasOccupant, kGamePublic).Method("IsAtEnd", &S::IsAtEnd, kGamePublic);
    builder.Method("GetToggleColliders", &S::GetToggleColliders, kGamePublic);
    builder.Method("SetToggleColliders", &S::SetToggleColliders, kGamePublic);
    builder.Method("StartMove", &S::StartMove, kGamePublic);
    builder.Method(WorldMessage("CarrierMoveDone"), &S::OnMoveDone, kGamePublic);
}

// The hop step and the wait are added as well, since Hop and WaitWhileMoving create managed
// instances of them.
void AddTwoEndCarrierClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CarrierHopStep>();
    assembly.Add<CarrierMovingWait>();
    assembly.Add<TogglePropController>();
    assembly.Add<SwitchObject>();
}
