/*
 * Runs rides on a carrier that travels between an end A and an end B, started by an actor flag or
 * an arrival relay. A ride locks the linked level objects, captures a hero standing in the
 * sensor's circle, seats it on the carrier and starts the move; the carrier's arrival callback
 * then undoes the locks and the capture. While the scene is not ready a flag starts no ride. The
 * timed sensor adds a delayed start, a glow, parts switched by carrier state and a restore from
 * the save. Both sensors share the template helpers below, which work on the sensor's own fields,
 * so linkedObjects and captured describe the current ride from start to release.
 */
#include "Game/World/Props/CircleSensors.h"

#include <cmath>
#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const char* const kSensorLogPlaced = "CircleSensorObjectTimed: the carrier is placed at its start";
const char* const kSensorLogArmed = "CircleSensorObjectTimed: armed by its actor flag";
const char* const kSensorLogDisarmed = "CircleSensorObjectTimed: disarmed, the carrier is placed at its other end";

namespace
{
// The lock bit of a piece: it may not give.
constexpr int32_t kSensorLockBit = 1;

// Each sensor registers itself with the event hub through one of these tables. Both report an
// empty list of event types and have a handler that does nothing; the sensors act on messages,
// relays and carrier callbacks instead.
const EventListenerVTable kPlainSensorAsListener = {&CircleSensorObject::HandleEvent, &CircleSensorObject::GetEventTypes};
const EventListenerVTable kTimedSensorAsListener = {&CircleSensorObjectTimed::HandleEvent,
                                                    &CircleSensorObjectTimed::GetEventTypes};

// Used before touching an engine object, because a reference can be non-null while its object has
// already been destroyed.
bool SensorLive(ManagedObject* object) { return LevelObjectAlive(object); }
ManagedString* SensorText(const char* text) { return mr::StringFromUtf8(text); }
void SensorLog(const char* text) { QuarnEngine::ScriptDebug::LogToDefaultLogger(SensorText(text)); }

// --- What both sensors do alike ---

template<class S>
bool SensorHasCarrier(S* sensor)
{
    return SensorLive(sensor->carrier);
}

// atB picks the end: true places the carrier at B, false at A. Without a live carrier nothing
// happens, so callers need no check of their own.
template<class S>
void SensorPlaceCarrier(S* sensor, bool atB)
{
    if (SensorHasCarrier(sensor))
        sensor->carrier->PlaceAt(Bool::From(atB));
}

// A sensor without a carrier reads as resting at A, so callers that compare states or show parts
// get a state that is not under way.
template<class S>
int32_t SensorCarrierState(S* sensor)
{
    return SensorHasCarrier(sensor) ? sensor->carrier->GetState() : kCarrierAtA;
}

// The circle's centre: the zone's 2D position plus its offset.
template<class S>
bool SensorCircleCentre(S* sensor, Vector2* centre)
{
    if (!SensorLive(sensor->zone))
        return false;
    // The position is read afresh on every call, so a zone that moves with its object is followed.
    // With the zone at (2, 1) and an offset of (0.5, 0) the centre is (2.5, 1).
    const Vector3 at = sensor->zone->get_transform()->get_position();
    const Vector2 offset = sensor->zone->get_offset();
    *centre = Vector2(at.x + offset.x, at.y + offset.y);
    return true;
}

template<class S>
Hero* SensorFindHero(S* sensor)
{
    Vector2 centre;
    if (!SensorCircleCentre(sensor, &centre))
        return nullptr;
    // The lookup yields a general object; the cast turns anything that is not a Hero into null.
    // The radius may be read without a further check, since a centre was found only for a live
    // zone.
    Hero* hero = mr::As<Hero>(GameFlow::FindHeroInCircle(centre.x, centre.y, sensor->zone->get_radius()));
    return SensorLive(hero) ? hero : nullptr;
}

// A hero standing (by x) farther from the centre than the radius is sent
// half way there; true when it was.
template<class S>
bool SensorSendHalfWay(S* sensor, Hero* hero)
{
    Vector2 centre;
    if (!SensorCircleCentre(sensor, &centre))
        return false;
    const float x = hero->get_transform()->get_position().x;
    // Only the horizontal distance counts, and a hero exactly on the radius stays put. With the
    // centre at x 5, a radius of 1 and the hero at x 3, the distance 2 exceeds 1 and the target is
    // 3 + 2 x 0.5 = 4.
    if (!(sensor->zone->get_radius() < std::fabs(centre.x - x)))
        return false;
    // The target carries an x only; y and z are sent as zero.
    const Vector3 to(x + (centre.x - x) * 0.5f, 0.0f, 0.0f);
    EventHub::Instance()->SendWithData(WorldEventType("MoveHeroTo"), mr::ValueBox(mr::ClassOf<Vector3>(), &to));
    return true;
}

template<class S>
void SensorSetLinkedLocked(S* sensor, bool locked)
{
    // keepTouchable, true by default, turns locking and unlocking alike into nothing. It has to
    // keep its value through a ride, because the release asks it again before clearing the bits.
    if (sensor->keepTouchable.IsTrue())
        return;
    List<WorldTouchController*>* linked = sensor->linkedObjects;
    for (int32_t i = 0; linked != nullptr && i < linked->get_Count(); ++i)
    {
        WorldTouchController* object = linked->get_Item(i);
        // An id that named no level object left a none entry.
        if (!SensorLive(object))
            continue;
        const int32_t flags = object->GetPieceLockFlags();
        // Only the lock bit changes and the piece's other flags survive: 6 becomes 7 when locked
        // and 6 again when unlocked. Setting or clearing the bit twice gives the same result, so
        // an object listed twice does no harm.
        object->SetPieceLockFlags(locked ? (flags | kSensorLockBit) : (flags & ~kSensorLockBit));
    }
}

template<class S>
void SensorReleaseLinked(S* sensor)
{
    if (sensor->linkedObjects == nullptr || sensor->linkedObjects->get_Count() == 0)
        return;
    // Unlocking must come before the clearing, since the list is the sensor's only record of which
    // objects it locked. The list is emptied even when keepTouchable made the unlocking do
    // nothing.
    SensorSetLinkedLocked(sensor, false);
    sensor->linkedObjects->Clear();
}

template<class S>
void SensorReleaseCaptured(S* sensor)
{
    if (sensor->captured == nullptr)
        return;
    // A hero destroyed during the ride gets no call, but the reference is dropped all the same.
    // The null test above makes a second release harmless.
    if (SensorLive(sensor->captured))
        sensor->captured->SetControl(Bool::From(true));
    sensor->captured = nullptr;
}

// The flag's level objects appended (a none result included); false when
// the argument is no live actor flag.
template<class S>
bool SensorCollectFlagObjects(S* sensor, ActorFlag* flag)
{
    // Entries are appended without a check for duplicates, and they stay until SensorReleaseLinked
    // clears the list. The list itself must exist; the constructor's defaults create it.
    if (flag == nullptr || !SensorLive(flag))
        return false;
    List<int32_t>* ids = flag->ids;
    LevelController* controller = LevelController::Instance();
    for (int32_t i = 0; ids != nullptr && i < ids->get_Count(); ++i)
        sensor->linkedObjects->Add(mr::As<WorldTouchController>(controller->FindLevelObject(ids->get_Item(i))));
    return true;
}

template<class S>
void SensorTakeZone(S* sensor)
{
    // Taken once in Awake, ahead of OnEnable, which switches this collider off. The template
    // keyword is needed because the type of the expression depends on S.
    sensor->zone = sensor->get_gameObject()->template FindComponentInChildren<QuarnEngine::CircleCollider2D>();
}

template<class S>
void SensorSwitchZoneOff(S* sensor)
{
    // Switching the collider off does not take away its use here: position, offset and radius are
    // still read from it by the hero search.
    if (SensorLive(sensor->zone))
        sensor->zone->set_enabled(Bool::From(false));
}

void SensorSetPartsEnabled(ManagedArrayOf<QuarnEngine::Behaviour*>* group, bool on)
{
    // A null group counts as empty and dead entries are passed over, so a scene may leave groups
    // unfilled.
    for (int32_t i = 0; group != nullptr && i < group->length; ++i)
    {
        QuarnEngine::Behaviour* behaviour = group->Data()[i];
        if (SensorLive(behaviour))
            behaviour->set_enabled(Bool::From(on));
    }
}

// The camera's mode for a ride starting now: down (end A above end B on
// the way to B, or below it on the way back) or not.
int32_t SensorCameraMode(SwitchObject* carrier)
{
    // With either end missing there are no heights to compare, and the mode falls back to up.
    if (!SensorLive(carrier->endA) || !SensorLive(carrier->endB))
        return kSensorCameraUp;
    const float a = carrier->endA->get_position().y;
    const float b = carrier->endB->get_position().y;
    const int32_t state = carrier->GetState();
    // With A at height 4 and B at 1, a ride to B is down and a ride to A is up. Equal heights and
    // a resting carrier count as up, so the state must be read once the ride has its direction.
    const bool down = (state == kCarrierToB && a > b) || (state == kCarrierToA && a < b);
    return down ? kSensorCameraDown : kSensorCameraUp;
}

List<ManagedString*>* SensorNoEventTypes() { return mr::New<List<ManagedString*>>(); }

// These free functions give the delegates a plain function to call, with the bound object as the
// first argument; each one only forwards to a method.
void PlainArrivedEntry(CircleSensorObject* sensor) { sensor->Deactivate(); }
void TimedStartedEntry(CircleSensorObjectTimed* sensor) { sensor->OnCarrierStarted(); }
void TimedArrivedEntry(CircleSensorObjectTimed* sensor) { sensor->OnCarrierArrived(); }
void LinkGoEntry(CircleSensorLink* link) { link->Go(); }

// The sensors' defaults: an empty list of linked objects, kept touchable.
template<class S>
void SensorSetDefaults(ManagedObject* self)
{
    S* sensor = static_cast<S*>(self);
    sensor->linkedObjects = mr::New<List<WorldTouchController*>>();
    sensor->keepTouchable = Bool::From(true);
}

// Either arrival relay: arrived starts the ride, not arrived places the
// carrier at its other end.
template<class R>
void SensorFollowRelay(CircleSensorObject* sensor, R* relay)
{
    if (!SensorLive(relay))
        return;
    // The relay's flag chooses between a real ride and a silent placement. The placement neither
    // captures a hero nor sends an event.
    if (relay->GetArrivalFlag().IsTrue())
        sensor->Activate();
    else
        SensorPlaceCarrier(sensor, !sensor->startAtB.IsTrue());
}

// --- The relays' receivers ---

template<class R>
bool RelaySensorFollow(QuarnEngine::GameObject* object, R* relay)
{
    if (!SensorLive(object))
        return false;
    // The answer tells the relay's side whether the object carries a plain sensor, not whether
    // anything moved: a dead relay still gives true. A timed sensor is not looked for here.
    CircleSensorObject* sensor = object->GetComponent<CircleSensorObject>();
    if (sensor == nullptr)
        return false;
    SensorFollowRelay(sensor, relay);
    return true;
}
}  // namespace

// --- CircleSensorObject ---

void CircleSensorObject::Construct(ManagedObject* self) { SensorSetDefaults<CircleSensorObject>(self); }

void CircleSensorObject::Awake() { SensorTakeZone(this); }

void CircleSensorObject::OnEnable()
{
    // The hub is handed the object's own address seen as a listener; OnDisable uses the same cast,
    // so that the pointer removed is the one that was added.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    if (SensorHasCarrier(this))
        carrier->arrivalCallback = mr::DelegateFromFunction<GameAction>(this, &PlainArrivedEntry);
    // Runs at every enabling, so a sensor switched off and on again puts its carrier back at its
    // start.
    SensorPlaceCarrier(this, startAtB.IsTrue());
    SensorSwitchZoneOff(this);
}

void CircleSensorObject::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void CircleSensorObject::OnActorFlagChanged(ManagedObject* flag)
{
    // The message passes an untyped object; an argument of another type becomes null in the cast
    // and is ignored.
    ActorFlag* source = mr::As<ActorFlag>(flag);
    if (source == nullptr || !SensorLive(source))
        return;
    if (WorldSceneReady())
    {
        // The flag's objects have to be in the list before Activate, which locks whatever the list
        // holds at that moment.
        SensorCollectFlagObjects(this, source);
        Activate();
        return;
    }
    // Before the scene is ready the end state is set at once: the carrier goes to the end opposite
    // its start, and Deactivate drops any locks and capture and still sends CarrierReleased.
    SensorPlaceCarrier(this, !startAtB.IsTrue());
    Deactivate();
}

void CircleSensorObject::ApplyRelay(InvokeRelay* relay) { SensorFollowRelay(this, relay); }
void CircleSensorObject::ApplyRelayB(InvokeRelayB* relay) { SensorFollowRelay(this, relay); }

void CircleSensorObject::Activate()
{
    // 1.
    if (linkedObjects->get_Count() > 0)
        SensorSetLinkedLocked(this, true);
    // 2. A hero in the circle of a carrier under way stays where it is.
    Hero* hero = SensorFindHero(this);
    // Read before StartMove, since the question is whether the carrier was already travelling when
    // the sensor was set off. A missing carrier reads as resting at A, so the hero is kept in that
    // case.
    const int32_t state = SensorCarrierState(this);
    if (state == kCarrierToB || state == kCarrierToA)
        hero = nullptr;
    // 3.
    Capture(hero);
    if (hero != nullptr)
        hero->PieceFollowersOn();
    if (!SensorHasCarrier(this))
        return;
    // 4.-6.
    carrier->StartMove();
    // The camera is asked to switch only when someone rides. The mode is computed after StartMove
    // because it depends on the direction of travel, and it is sent as decimal text.
    if (carrier->HasOccupant().IsTrue())
    {
        const std::string mode = std::to_string(SensorCameraMode(carrier));
        EventHub::Instance()->SendFrom(WorldEventType("CameraSwitchRequest"), get_gameObject(), SensorText(mode.c_str()));
    }
    EventHub::Instance()->Send(WorldEventType("CarrierStarted"));
}

void CircleSensorObject::Capture(Hero* hero)
{
    if (hero == nullptr || !SensorLive(hero))
        return;
    // captured is what SensorReleaseCaptured later uses to give control back, so it is set before
    // anything is done to the hero.
    captured = hero;
    LevelController::Instance()->SetHeroControl(Bool::From(true), Bool::From(false));
    // The motor is stopped before the walk towards the centre is requested, so the stop applies to
    // the hero's earlier movement and not to the new walk.
    hero->StopMotor();
    SensorSendHalfWay(this, hero);
    if (SensorHasCarrier(this))
        carrier->SetOccupant(captured);
}

// Reached from the carrier's arrival and from a flag that comes before the scene is ready. Calling
// it with nothing held changes no lock and no hero, but the event goes out each time.
void CircleSensorObject::Deactivate()
{
    SensorReleaseLinked(this);
    SensorReleaseCaptured(this);
    EventHub::Instance()->Send(WorldEventType("CarrierReleased"));
}

List<ManagedString*>* CircleSensorObject::GetEventTypes(ManagedObject*) { return SensorNoEventTypes(); }
void CircleSensorObject::HandleEvent(ManagedObject*, GameEvent*) {}

// --- CircleSensorObjectTimed ---

void CircleSensorObjectTimed::Construct(ManagedObject* self) { SensorSetDefaults<CircleSensorObjectTimed>(self); }

void CircleSensorObjectTimed::Awake() { SensorTakeZone(this); }

void CircleSensorObjectTimed::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    if (SensorHasCarrier(this))
    {
        // Both callbacks are set before any placement or restore below, so a ride begun by
        // RestoreFromSave already reports its start and arrival here.
        carrier->arrivalCallback = mr::DelegateFromFunction<GameAction>(this, &TimedArrivedEntry);
        carrier->startCallback = mr::DelegateFromFunction<GameAction>(this, &TimedStartedEntry);
        carrier->SetToggleColliders(Bool::From(false));
    }
    // The save takes the place of the default placement. If it has no usable key or record,
    // RestoreFromSave returns early and the carrier is left where it stands.
    if (restoreFromSave.IsTrue())
        RestoreFromSave();
    else
    {
        SensorPlaceCarrier(this, startAtB.IsTrue());
        SensorLog(kSensorLogPlaced);
        ShowFor(0);
    }
    // The zone is the circle's shape only, whichever way the carrier was placed.
    SensorSwitchZoneOff(this);
    // The glow starts hidden without a fade; OnCarrierStarted fades it in and OnCarrierArrived
    // fades it out.
    if (SensorLive(glow))
        FadeUtil::SetSpriteShown(glow, Bool::From(false));
}

void CircleSensorObjectTimed::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void CircleSensorObjectTimed::OnActorFlagChanged(ManagedObject* flag)
{
    ActorFlag* source = mr::As<ActorFlag>(flag);
    if (source == nullptr || !SensorLive(source))
        return;
    if (WorldSceneReady())
    {
        SensorCollectFlagObjects(this, source);
        SensorLog(kSensorLogArmed);
        Activate();
        return;
    }
    // A sensor restored from the save takes its placement from there, so an early flag must not
    // move the carrier.
    if (restoreFromSave.IsTrue())
        return;
    SensorPlaceCarrier(this, !startAtB.IsTrue());
    SensorLog(kSensorLogDisarmed);
    ShowFor(kCarrierAtB);
}

void CircleSensorObjectTimed::Activate()
{
    // 1.-2.
    CircleSensorLink* link = mr::New<CircleSensorLink>();
    link->sensor = this;
    if (linkedObjects->get_Count() > 0)
        SensorSetLinkedLocked(this, true);
    // 3.-4.
    Hero* hero = SensorFindHero(this);
    link->hero = hero;
    // Capture reports whether the hero was sent walking. Only then does the start wait
    // kSensorWalkDelay, giving the hero time to get nearer the centre; otherwise the delay is 0.
    const bool walked = Capture(hero).IsTrue();
    GameAction* go = mr::DelegateFromFunction<GameAction>(link, &LinkGoEntry);
    // The coroutine belongs to this component, which is what lets MarkCompleted cancel a start
    // that is still waiting.
    StartCoroutine(CoroutineHelpers::DelayedAction(this, go, walked ? kSensorWalkDelay : 0.0f));
}

Bool CircleSensorObjectTimed::Capture(Hero* hero)
{
    if (hero == nullptr || !SensorLive(hero))
        return Bool::From(false);
    captured = hero;
    // With freezeHero set, control is taken whether or not the hero has to walk.
    // CircleSensorLink::Go gives it back once the carrier has been started.
    if (freezeHero.IsTrue())
        hero->SetControl(Bool::From(false));
    hero->StopMotor();
    bool walked = false;
    if (SensorSendHalfWay(this, hero))
    {
        // A walking hero loses control even without freezeHero, so that input cannot interfere
        // with the walk.
        hero->SetControl(Bool::From(false));
        walked = true;
    }
    if (SensorHasCarrier(this))
        carrier->SetOccupant(captured);
    return Bool::From(walked);
}

void CircleSensorObjectTimed::ShowFor(int32_t state)
{
    // Everything is switched on first and the state's group is then switched off, so parts hidden
    // by an earlier state come back. This works only for parts that are also listed in parts.
    SensorSetPartsEnabled(parts, true);
    // A captured hero selects the ridden group for the two travelling states. To B with nobody
    // captured, for example, hides hiddenToBEmpty. The resting states do not look at it.
    const bool ridden = captured != nullptr;
    switch (state)
    {
    case kCarrierAtA:
        SensorSetPartsEnabled(hiddenAtA, false);
        break;
    case kCarrierToB:
        SensorSetPartsEnabled(ridden ? hiddenToBRidden : hiddenToBEmpty, false);
        break;
    case kCarrierAtB:
        SensorSetPartsEnabled(hiddenAtB, false);
        break;
    case kCarrierToA:
        SensorSetPartsEnabled(ridden ? hiddenToARidden : hiddenToAEmpty, false);
        break;
    // An unknown state hides nothing and leaves all the parts on.
    default:
        break;
    }
}

void CircleSensorObjectTimed::ShowTravelling(ManagedObject* arg)
{
    // The argument serves only as a yes or no: any non-null object shows the travelling state
    // towards B, and null changes nothing.
    if (arg != nullptr)
        ShowFor(kCarrierToB);
}

void CircleSensorObjectTimed::RestoreFromSave()
{
    SensorSaveKey* companion = GetComponent<SensorSaveKey>();
    // The save key sits in a companion component on the same object. A missing companion or a key
    // of zero or less means there is nothing to restore.
    if (companion == nullptr || !SensorLive(companion) || companion->key <= 0)
        return;
    IdSetWrapper* entry = LevelStateManager::Instance()->GetHolderRecord(companion->key);
    if (entry == nullptr)
        return;
    // A record without counts is treated as holding none.
    const int32_t tokens = entry->counts != nullptr ? entry->counts->itemCount : 0;
    // No items place the carrier at B, one or more at A. Activate then sets off a ride from that
    // end, so the placement has to come first.
    SensorPlaceCarrier(this, tokens <= 0);
    Activate();
    ShowFor(SensorCarrierState(this));
}

void CircleSensorObjectTimed::MarkCompleted()
{
    if (!SensorHasCarrier(this))
        return;
    // A ride the restore began waits for its delayed start: it never starts.
    StopAllCoroutines();
    // The arrival that would normally release the objects and the hero may never come now, so the
    // release is done by hand, the carrier's occupant included.
    SensorReleaseLinked(this);
    SensorReleaseCaptured(this);
    carrier->ReleaseOccupant();
    // Placed before ShowFor, which reads the carrier's state to choose the parts to hide.
    SensorPlaceCarrier(this, !startAtB.IsTrue());
    ShowFor(SensorCarrierState(this));
}

void CircleSensorObjectTimed::OnCarrierStarted()
{
    // The state is asked of the carrier, so the parts match the actual direction of this ride.
    ShowFor(SensorCarrierState(this));
    if (SensorLive(glow))
        StartCoroutine(FadeUtil::FadeSprite(glow, Bool::From(true), kSensorGlowSeconds));
}

void CircleSensorObjectTimed::OnCarrierArrived()
{
    // The releases come before ShowFor, which looks at captured, and before CarrierReleased, so
    // listeners find the objects unlocked and the hero free.
    SensorReleaseLinked(this);
    SensorReleaseCaptured(this);
    if (SensorLive(glow))
        StartCoroutine(FadeUtil::FadeSprite(glow, Bool::From(false), kSensorGlowSeconds));
    ShowFor(SensorCarrierState(this));
    EventHub::Instance()->Send(WorldEventType("CarrierReleased"));
}

List<ManagedString*>* CircleSensorObjectTimed::GetEventTypes(ManagedObject*) { return SensorNoEventTypes(); }
void CircleSensorObjectTimed::HandleEvent(ManagedObject*, GameEvent*) {}

// --- CircleSensorLink ---

void CircleSensorLink::Go()
{
    // Time may have passed since Activate, so the sensor, its carrier and the hero are each
    // checked again. The event is sent even when there was no carrier to start.
    if (SensorLive(sensor) && SensorHasCarrier(sensor))
        sensor->carrier->StartMove();
    EventHub::Instance()->Send(WorldEventType("CarrierStarted"));
    // Returns the control that Capture may have taken. The sensor's captured reference stays set
    // until arrival, so the ride still counts as ridden.
    if (SensorLive(hero))
        hero->SetControl(Bool::From(true));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(CircleSensorObject)
{
    using namespace gamecore;
    typedef CircleSensorObject S;
    builder.Name("", "CircleSensorObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    builder.Field("zone", &S::zone).Field("carrier", &S::carrier, kFieldAttrPublic);
    builder.Field("startAtB", &S::startAtB, kFieldAttrPublic).Field("linkedObjects", &S::linkedObjects, kFieldAttrPublic);
    // captured belongs to a ride in progress and is marked as not serialized, unlike the settings
    // around it.
    builder.Field("captured", &S::captured, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Field("keepTouchable", &S::keepTouchable, kFieldAttrPublic);
    // Ties the class to its listener table; the cast to EventListener in OnEnable and OnDisable
    // relies on this entry.
    builder.Implements<EventListener>(&kPlainSensorAsListener);
    builder.Method("Awake", &S::Awake, kGamePrivate).Method("OnEnable", &S::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &S::OnDisable, kGamePrivate);
    // Registered under the name WorldMessage returns, not the C++ name, because senders look the
    // method up by that message name.
    builder.Method(WorldMessage("ActorFlagChanged"), &S::OnActorFlagChanged, kGamePublic);
    builder.Method("ApplyRelay", &S::ApplyRelay, kGamePublic).Method("ApplyRelayB", &S::ApplyRelayB, kGamePublic);
    builder.Method("Activate", &S::Activate, kGamePublic).Method("Capture", &S::Capture, kGamePublic);
    builder.Method("Deactivate", &S::Deactivate, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(CircleSensorObjectTimed)
{
    using namespace gamecore;
    typedef CircleSensorObjectTimed S;
    builder.Name("", "CircleSensorObjectTimed").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    builder.Field("zone", &S::zone).Field("carrier", &S::carrier, kFieldAttrPublic).Field("glow", &S::glow, kFieldAttrPublic);
    // ShowFor expects the hidden groups to be drawn from parts, since parts is the only group it
    // ever switches on.
    builder.Field("parts", &S::parts, kFieldAttrPublic).Field("hiddenAtA", &S::hiddenAtA, kFieldAttrPublic);
    builder.Field("hiddenAtB", &S::hiddenAtB, kFieldAttrPublic);
    builder.Field("hiddenToBRidden", &S::hiddenToBRidden, kFieldAttrPublic);
    builder.Field("hiddenToARidden", &S::hiddenToARidden, kFieldAttrPublic);
    builder.Field("hiddenToBEmpty", &S::hiddenToBEmpty, kFieldAttrPublic);
    builder.Field("hiddenToAEmpty", &S::hiddenToAEmpty, kFieldAttrPublic);
    builder.Field("startAtB", &S::startAtB, kFieldAttrPublic).Field("freezeHero", &S::freezeHero, kFieldAttrPublic);
    builder.Field("linkedObjects", &S::linkedObjects, kFieldAttrPublic);
    builder.Field("captured", &S::captured, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Field("keepTouchable", &S::keepTouchable, kFieldAttrPublic);
    builder.Field("restoreFromSave", &S::restoreFromSave, kFieldAttrPublic);
    builder.Implements<EventListener>(&kTimedSensorAsListener);
    builder.Method("Awake", &S::Awake, kGamePrivate).Method("OnEnable", &S::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &S::OnDisable, kGamePrivate);
    builder.Method(WorldMessage("ActorFlagChanged"), &S::OnActorFlagChanged, kGamePublic);
    builder.Method("Activate", &S::Activate, kGamePublic).Method("Capture", &S::Capture, kGamePublic);
    builder.Method("ShowFor", &S::ShowFor, kGamePublic).Method("ShowTravelling", &S::ShowTravelling, kGamePublic);
    builder.Method("RestoreFromSave", &S::RestoreFromSave, kGamePublic).Method("MarkCompleted", &S::MarkCompleted, kGamePublic);
    builder.Method("OnCarrierStarted", &S::OnCarrierStarted, kGamePublic);
    builder.Method("OnCarrierArrived", &S::OnCarrierArrived, kGamePublic);
    builder.Method("GetRestoreFromSave", &S::GetRestoreFromSave, kGamePublic);
    builder.Method("SetRestoreFromSave", &S::SetRestoreFromSave, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(CircleSensorLink)
{
    using namespace gamecore;
    // No component base is given: the link is a plain managed object, created with mr::New for
    // each activation and attached to no game object.
    builder.Name("", "CircleSensorLink").Attributes(kGameClass);
    builder.Field("hero", &CircleSensorLink::hero, kFieldAttrPublic).Field("sensor", &CircleSensorLink::sensor, kFieldAttrPublic);
    builder.Method("Go", &CircleSensorLink::Go, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SensorSaveKey)
{
    using namespace gamecore;
    // A component of its own, so that RestoreFromSave can find it with GetComponent beside the
    // timed sensor.
    builder.Name("", "SensorSaveKey").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("id", &SensorSaveKey::id, kFieldAttrPublic).Field("key", &SensorSaveKey::key, kFieldAttrPublic);
}

void AddCircleSensorClasses(mr::AssemblyBuilder& assembly)
{
    // The linked objects' list type, a field of the sensors and of the
    // level mechanisms that scenes fill.
    assembly.Add<List<WorldTouchController*>>();
    assembly.Add<CircleSensorObject>();
    assembly.Add<CircleSensorObjectTimed>();
    assembly.Add<CircleSensorLink>();
    assembly.Add<SensorSaveKey>();
}

void InstallCircleSensorRelayReceivers(ArrivalRelayReceivers& receivers)
{
    // One template serves both relay types; each instance ends in SensorFollowRelay, the same path
    // that ApplyRelay and ApplyRelayB take.
    receivers.sensorApplyRelay = &RelaySensorFollow<InvokeRelay>;
    receivers.sensorApplyRelayB = &RelaySensorFollow<InvokeRelayB>;
}
