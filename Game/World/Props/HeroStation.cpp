/*
 * Runs a station where the hero boards a carrier and rides to its other end, or enters a gate when
 * the carrier has no second end. Engage shows a button or calls Board, which takes control from
 * the hero and starts the ride routine. The carrier's arrival callback, set in Start, then starts
 * the leave routine, which gives control back. The routines are state machines that keep their
 * place in fields between frames, and rideRunning spans the whole trip. Hint panels are reached
 * through a table of optional functions, so a ride also works without them.
 */
#include "Game/World/Props/HeroStation.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const char* const kStationSfxArrive = "StationArrive";

namespace
{
const char* const kStationNoCarrierText = "HeroStation: the station has no carrier";

bool StationLive(ManagedObject* object) { return LevelObjectAlive(object); }

// --- The hint panels through the interface's table ---

ManagedObject* StationFindHint(QuarnEngine::GameObject* panel, bool variant)
{
    const GameUiServices* ui = GetGameUiServices();
    // A null or dead panel gives a null hint, and the helpers below ignore a null hint. Callers
    // can therefore chain them without tests of their own, as SetBoardButton does with a
    // CurrentHints that may be null.
    if (!StationLive(panel) || ui == nullptr || ui->findTutorialHint == nullptr)
        return nullptr;
    return ui->findTutorialHint(panel, variant);
}

void StationShowHint(ManagedObject* hint)
{
    const GameUiServices* ui = GetGameUiServices();
    if (hint != nullptr && ui != nullptr && ui->showTutorialHint != nullptr)
        ui->showTutorialHint(hint);
}

void StationHideHint(ManagedObject* hint, bool resetLayer)
{
    const GameUiServices* ui = GetGameUiServices();
    if (hint != nullptr && ui != nullptr && ui->hideTutorialHint != nullptr)
        ui->hideTutorialHint(hint, resetLayer);
}

// False when there is no hint or no interface, so the routines that wait on it move on instead of
// waiting forever.
bool StationHintBusy(ManagedObject* hint)
{
    const GameUiServices* ui = GetGameUiServices();
    return hint != nullptr && ui != nullptr && ui->tutorialHintBusy != nullptr && ui->tutorialHintBusy(hint);
}

void StationSetHintButton(ManagedObject* variant, bool on)
{
    const GameUiServices* ui = GetGameUiServices();
    if (variant != nullptr && ui != nullptr && ui->setHintButtonActive != nullptr)
        ui->setHintButtonActive(variant, on);
}

// Asked again at each use, because the routines run over many frames and the carrier can be gone
// by a later step.
bool StationHasCarrier(HeroStation* station) { return StationLive(station->prop); }

// --- The routines ---

// The steps shared by the routines: a wait of the seconds; one frame.
Bool StationWaitSeconds(mr::Iterator* routine, int32_t next, float seconds)
{
    routine->current = quarnapi::NewWaitForSeconds(seconds);
    // The next state is stored before the wait is handed out, so the step after the wait resumes
    // in that case and not in the one that asked for it.
    routine->state = next;
    return Bool::From(true);
}
Bool StationWaitFrame(mr::Iterator* routine)
{
    // The state is left as it is, so the same case runs again on the next frame. This is how the
    // routines poll a condition.
    routine->current = nullptr;
    return Bool::From(true);
}
Bool StationFinish(mr::Iterator* routine)
{
    routine->current = nullptr;
    // No case matches -1, so a further step falls to the default branch and reports the end again.
    routine->state = -1;
    return Bool::From(false);
}

// The panel is a field and not a local because Step returns between frames, and states 2 and 3
// have to ask about the same panel that state 1 picked.
struct StationRideRoutine : mr::Iterator
{
    HeroStation* station;
    QuarnEngine::GameObject* hints;
    static Bool Step(mr::Iterator* self);
};
struct StationLeaveRoutine : mr::Iterator
{
    HeroStation* station;
    QuarnEngine::GameObject* hints;
    static Bool Step(mr::Iterator* self);
};
// Keeps the hint found in state 0 so that the later states show, await and hide that same one.
struct StationArrivalRoutine : mr::Iterator
{
    HeroStation* station;
    ManagedObject* hint;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kStationRideTable = {{}, &StationRideRoutine::Step};
const mr::IteratorVTable kStationLeaveTable = {{}, &StationLeaveRoutine::Step};
const mr::IteratorVTable kStationArrivalTable = {{}, &StationArrivalRoutine::Step};

// Board's ride: the hero stops, the hints' transitions end, the hop up, the
// hints hidden, then the ride to the other end or the gate.
Bool StationRideRoutine::Step(mr::Iterator* self)
{
    StationRideRoutine* routine = static_cast<StationRideRoutine*>(self);
    HeroStation* station = routine->station;
    // A continue goes on to the next state within the same frame; a frame passes when the step
    // returns true.
    for (;;)
    {
        switch (routine->state)
        {
        case 0:
            // TakeHero may have sent the hero walking to the stand point, so this case repeats
            // until the walk ends. With no live occupant there is nothing to wait for.
            if (StationLive(station->occupant) && station->occupant->IsWalking().IsTrue())
                return StationWaitFrame(routine);
            return StationWaitSeconds(routine, 1, kStationStopWait);
        case 1:
            routine->hints = station->CurrentHints();
            // Without a panel for the carrier's present state, the two waits for hint transitions
            // are skipped and the hop comes next.
            routine->state = routine->hints != nullptr ? 2 : 4;
            continue;
        case 2:
            // The plain hint and its variant are awaited one after the other, so the total wait is
            // as long as the slower of the two.
            if (StationHintBusy(StationFindHint(routine->hints, false)))
                return StationWaitFrame(routine);
            routine->state = 3;
            continue;
        case 3:
            if (StationHintBusy(StationFindHint(routine->hints, true)))
                return StationWaitFrame(routine);
            routine->state = 4;
            continue;
        case 4:
            if (StationHasCarrier(station))
                station->prop->Hop(Bool::From(true));
            routine->state = 5;
            continue;
        case 5:
            // The hop has to be over before the hints go and, after the pause, the ride starts.
            if (StationHasCarrier(station) && station->prop->IsMoving().IsTrue())
                return StationWaitFrame(routine);
            station->HideHints();
            return StationWaitSeconds(routine, 6, kStationHintsHiddenWait);
        case 6:
            // With a second end, rideRunning stays true here: the carrier's arrival leads to the
            // leave routine, which clears it. Without one no ride follows, so it is cleared in the
            // other branch before the gate is entered. A carrier that is gone takes that branch
            // too.
            if (StationHasCarrier(station) && station->prop->HasEndB().IsTrue())
            {
                station->SetRideIndicator(Bool::From(true));
                station->prop->StartMove(Bool::From(true));
            }
            else
            {
                station->rideRunning = Bool::From(false);
                if (MapGate* gate = station->get_gameObject()->FindComponentInChildren<MapGate>(); StationLive(gate))
                    gate->Enter();
            }
            return StationFinish(routine);
        default:
            return StationFinish(routine);
        }
    }
}

// After the ride: the hints' transitions end, the hop down lets the hero
// go, the hero gets control back.
Bool StationLeaveRoutine::Step(mr::Iterator* self)
{
    StationLeaveRoutine* routine = static_cast<StationLeaveRoutine*>(self);
    HeroStation* station = routine->station;
    for (;;)
    {
        switch (routine->state)
        {
        case 0:
            // Looked up anew because the carrier now stands at another end than when the ride
            // began. OnRideArrived has just shown this end's hints, and their transitions are what
            // the next two states wait for.
            routine->hints = station->CurrentHints();
            routine->state = routine->hints != nullptr ? 1 : 3;
            continue;
        case 1:
            if (StationHintBusy(StationFindHint(routine->hints, false)))
                return StationWaitFrame(routine);
            routine->state = 2;
            continue;
        case 2:
            if (StationHintBusy(StationFindHint(routine->hints, true)))
                return StationWaitFrame(routine);
            routine->state = 3;
            continue;
        case 3:
            if (StationHasCarrier(station))
                station->prop->Hop(Bool::From(false));
            if (StationLive(station->occupant))
                station->occupant->SetControl(Bool::From(true));
            // Cleared last, so Board is refused until the hop down has been asked for and the hero
            // has control again.
            station->rideRunning = Bool::From(false);
            return StationFinish(routine);
        default:
            return StationFinish(routine);
        }
    }
}

// A level that starts with the hero in the zone of a one-end station.
Bool StationArrivalRoutine::Step(mr::Iterator* self)
{
    StationArrivalRoutine* routine = static_cast<StationArrivalRoutine*>(self);
    HeroStation* station = routine->station;
    for (;;)
    {
        switch (routine->state)
        {
        case 0:
        {
            // 1. The hero in the zone.
            QuarnEngine::CircleCollider2D* zone = station->zone;
            if (!StationLive(zone) || !StationLive(station->zoneSource))
                return StationFinish(routine);
            // The circle's centre is the zone object's position plus the collider's offset: a
            // position of (10, 2) with an offset of (0.5, -1) is searched around (10.5, 1).
            const Vector3 at = station->zoneSource->get_transform()->get_position();
            const Vector2 offset = zone->get_offset();
            Hero* hero = mr::As<Hero>(GameFlow::FindHeroInCircle(at.x + offset.x, at.y + offset.y, zone->get_radius()));
            // A level that starts with the hero elsewhere ends the routine here, before the
            // carrier, the hints or the station's fields are touched.
            if (!StationLive(hero))
                return StationFinish(routine);
            // 2.-3.
            if (StationHasCarrier(station))
                station->prop->Hop(Bool::From(true));
            // The routine is started for a carrier without a second end, so the panel of end A is
            // taken directly and the carrier's state is not asked.
            routine->hint = StationFindHint(station->hintAtA, false);
            StationHideHint(routine->hint, true);
            // Set directly and not through TakeHero, so no move event is sent and the carrier is
            // not given an occupant. While it is set, Engage returns at once, so being in the zone
            // does not start a ride during the arrival.
            station->occupant = hero;
            hero->SetControl(Bool::From(false));
            hero->PieceFollowersOn();
            return StationWaitSeconds(routine, 1, kStationArrivalWait);
        }
        case 1:
            // 4.
            if (routine->hint == nullptr)
            {
                routine->state = 3;
                continue;
            }
            StationShowHint(routine->hint);
            routine->state = 2;
            continue;
        case 2:
            if (StationHintBusy(routine->hint))
                return StationWaitFrame(routine);
            routine->state = 3;
            continue;
        case 3:
            // 5.
            if (StationLive(station->occupant) && StationLive(station->occupant->GetMotor()))
                station->occupant->GetMotor()->SetGravity(Bool::From(true));
            if (StationHasCarrier(station))
                station->prop->Hop(Bool::From(false));
            return StationWaitSeconds(routine, 4, kStationArrivalWait);
        case 4:
            // 6.
            StationHideHint(routine->hint, false);
            if (StationLive(station->occupant))
                station->occupant->SetControl(Bool::From(true));
            // The hero has just come out here, so the station is closed to Engage until a flag or
            // requirements message sets usable again.
            station->usable = Bool::From(false);
            return StationFinish(routine);
        default:
            return StationFinish(routine);
        }
    }
}

// A delegate is built from a target and a free function that takes that target, so these two
// forward to the members.
void StationArrivedEntry(HeroStation* station) { station->OnRideArrived(); }
void StationReopenEntry(HeroStation* station) { station->ReopenZone(); }

// The result tells whether the object carries a station. It is true even when ApplyRelay then
// finds no live relay or no carrier and does nothing.
bool RelayStationApplyRelay(QuarnEngine::GameObject* object, InvokeRelay* relay)
{
    if (!StationLive(object))
        return false;
    HeroStation* station = object->GetComponent<HeroStation>();
    if (station == nullptr)
        return false;
    station->ApplyRelay(relay);
    return true;
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(StationRideRoutine);
QUARN_DECLARE_MANAGED_TYPE(StationLeaveRoutine);
QUARN_DECLARE_MANAGED_TYPE(StationArrivalRoutine);

// --- HeroStation ---

void HeroStation::Construct(ManagedObject* self)
{
    // Open by default: a station that gets no flag or requirements message can be used.
    static_cast<HeroStation*>(self)->usable = Bool::From(true);
}

void HeroStation::Awake()
{
    // Looked up in Awake so that it is there when Start begins the arrival routine, which reads it
    // in its first state. It stays null without a live source, and the users of zone test for
    // that.
    zone = StationLive(zoneSource) ? zoneSource->GetComponent<QuarnEngine::CircleCollider2D>() : nullptr;
}

void HeroStation::Start()
{
    if (!StationHasCarrier(this))
        QuarnEngine::ScriptDebug::ReportErrorWithContext(mr::StringFromUtf8(kStationNoCarrierText), this);
    else
    {
        // Assigned, not combined, so the station replaces whatever callback the carrier held.
        // Without it, a finished ride would not start the leave routine and the hero would stay
        // without control.
        prop->arrivalCallback = mr::DelegateFromFunction<GameAction>(this, &StationArrivedEntry);
        if (!prop->HasEndB().IsTrue())
            StartCoroutine(ArrivalRoutine());
    }
    // Done with or without a carrier, so the indicator starts off even at a station that reported
    // the error.
    SetRideIndicator(Bool::From(false));
}

void HeroStation::OnActorFlagChanged(ManagedObject* flag)
{
    ActorFlag* source = mr::As<ActorFlag>(flag);
    if (!StationLive(source))
        return;
    usable = Bool::From(source->IsSet().IsTrue());
    if (!usable.IsTrue())
    {
        // A cleared flag takes the button away and leaves the zone on; Engage then refuses through
        // usable.
        SetBoardButton(Bool::From(false));
        return;
    }
    // A set flag turns the zone off, and ReopenZone turns it on again after the delay. usable is
    // already true by then, so an Engage that follows is accepted.
    if (StationLive(zone))
        zone->set_enabled(Bool::From(false));
    GameAction* reopen = mr::DelegateFromFunction<GameAction>(this, &StationReopenEntry);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, reopen, kStationReopenDelay));
}

void HeroStation::OnRequirementsChanged(ManagedObject* sender)
{
    RequirementList* list = mr::As<RequirementList>(sender);
    // A sender that is not a live requirement list leaves usable as it was. Unlike the flag
    // message, this one changes neither the button nor the zone.
    if (StationLive(list))
        usable = Bool::From(list->AllSatisfied().IsTrue());
}

void HeroStation::ApplyRelay(InvokeRelay* relay)
{
    if (StationLive(relay) && StationHasCarrier(this))
        prop->PlaceAt(relay->GetArrivalFlag());
}

void HeroStation::Board()
{
    // One ride at a time: a second board (the hint's button pressed again)
    // would start a second routine on the same carrier.
    if (rideRunning.IsTrue())
        return;
    // Set before the routine starts and cleared by the routines: by the ride routine when there is
    // no second end, otherwise by the leave routine after arrival.
    rideRunning = Bool::From(true);
    TakeHero(mr::As<Hero>(LevelController::Instance()->GetHero()));
    // Shown before the routine starts, so that its waits on the hint transitions find them under
    // way.
    ShowHints();
    StartCoroutine(RideRoutine());
}

void HeroStation::Engage()
{
    // Refuses while the station is closed or a hero is already held. The occupant set by TakeHero
    // therefore keeps a repeated zone entry from boarding again until Disengage clears it.
    if (!usable.IsTrue() || occupant != nullptr)
        return;
    if (askFirst.IsTrue())
        SetBoardButton(Bool::From(true));
    else
        Board();
}

void HeroStation::Disengage()
{
    // Cleared whether or not the station asks first, since Engage tests it in both modes.
    occupant = nullptr;
    if (askFirst.IsTrue())
        SetBoardButton(Bool::From(false));
}

void HeroStation::TakeHero(Hero* hero)
{
    // Returns before anything is changed, so a missing hero leaves the occupant, the carrier and
    // the move event alone.
    if (!StationLive(hero))
        return;
    occupant = hero;
    hero->SetControl(Bool::From(false));
    if (StationHasCarrier(this))
        prop->SetOccupant(hero);
    // Without a stand point the hero is still held and handed to the carrier, but is not told to
    // walk.
    if (!StationLive(standPoint))
        return;
    // The stand point's local position is taken through the station's own transform: for an
    // unrotated, unscaled station at (5, 0), a local (1, 2) becomes (6, 2) in the world. The event
    // carries a managed object, so the vector is boxed.
    const Vector3 stand = get_transform()->TransformPoint(standPoint->get_localPosition());
    EventHub::Instance()->SendWithData(WorldEventType("MoveHeroTo"), mr::ValueBox(mr::ClassOf<Vector3>(), &stand));
}

QuarnEngine::GameObject* HeroStation::CurrentHints()
{
    if (!StationHasCarrier(this))
        return nullptr;
    // Stays null while the carrier is at neither end, so in that state no panel is shown and no
    // button is switched. A dead panel gives null as well.
    QuarnEngine::GameObject* hints = nullptr;
    if (prop->GetState() == kCarrierAtA)
        hints = hintAtA;
    else if (prop->GetState() == kCarrierAtB)
        hints = hintAtB;
    return StationLive(hints) ? hints : nullptr;
}

void HeroStation::ShowHints()
{
    QuarnEngine::GameObject* hints = CurrentHints();
    if (hints == nullptr)
        return;
    StationShowHint(StationFindHint(hints, false));
    StationShowHint(StationFindHint(hints, true));
}

void HeroStation::HideHints()
{
    // Covers both ends whatever the carrier's state, so a panel shown earlier at the end being
    // left does not stay up.
    for (QuarnEngine::GameObject* hints : {hintAtA, hintAtB})
    {
        StationHideHint(StationFindHint(hints, false), true);
        StationHideHint(StationFindHint(hints, true), true);
    }
}

void HeroStation::SetBoardButton(Bool on)
{
    // The button belongs to the variant hint of the present end; with no panel there, the call has
    // no effect.
    StationSetHintButton(StationFindHint(CurrentHints(), true), on.IsTrue());
}

void HeroStation::SetRideIndicator(Bool on)
{
    if (StationLive(rideIndicator))
        rideIndicator->SetActive(on);
}

void HeroStation::ReopenZone()
{
    // Uses the panel for where the carrier stands now, which may have changed during the delay.
    ShowHints();
    if (StationLive(zone))
        zone->set_enabled(Bool::From(true));
}

// Called through the delegate that Start gave the carrier. The order matters: the hints are shown
// and the hero's object is active before the leave routine begins, since that routine waits on
// those hints and then returns control to that hero.
void HeroStation::OnRideArrived()
{
    WorldPlaySfx(mr::StringFromUtf8(kStationSfxArrive));
    SetRideIndicator(Bool::From(false));
    ShowHints();
    if (StationLive(occupant))
        occupant->get_gameObject()->SetActive(Bool::From(true));
    StartCoroutine(LeaveRoutine());
}

System::Collections::IEnumerator* HeroStation::RideRoutine()
{
    StationRideRoutine* routine = mr::New<StationRideRoutine>();
    // Creating the routine runs none of its steps; the station has to be set before the first one,
    // which reads it at once. Step relies on a new routine's state being 0, its first case.
    routine->station = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

System::Collections::IEnumerator* HeroStation::LeaveRoutine()
{
    StationLeaveRoutine* routine = mr::New<StationLeaveRoutine>();
    routine->station = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

System::Collections::IEnumerator* HeroStation::ArrivalRoutine()
{
    StationArrivalRoutine* routine = mr::New<StationArrivalRoutine>();
    routine->station = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(StationRideRoutine)
{
    builder.Name("", "<RideRoutine>c__StationIterator0").Base<mr::Iterator>().VTable(&kStationRideTable);
    builder.Field("station", &StationRideRoutine::station).Field("hints", &StationRideRoutine::hints);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(StationLeaveRoutine)
{
    builder.Name("", "<LeaveRoutine>c__StationIterator1").Base<mr::Iterator>().VTable(&kStationLeaveTable);
    builder.Field("station", &StationLeaveRoutine::station).Field("hints", &StationLeaveRoutine::hints);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(StationArrivalRoutine)
{
    builder.Name("", "<ArrivalRoutine>c__StationIterator2").Base<mr::Iterator>().VTable(&kStationArrivalTable);
    builder.Field("station", &StationArrivalRoutine::station).Field("hint", &StationArrivalRoutine::hint);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(HeroStation)
{
    using namespace gamecore;
    typedef HeroStation H;
    builder.Name("", "HeroStation").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&H::Construct);
    builder.Field("prop", &H::prop, kFieldAttrPublic).Field("hintAtA", &H::hintAtA, kFieldAttrPublic);
    builder.Field("hintAtB", &H::hintAtB, kFieldAttrPublic).Field("standPoint", &H::standPoint, kFieldAttrPublic);
    builder.Field("zoneSource", &H::zoneSource, kFieldAttrPublic).Field("usable", &H::usable, kFieldAttrPublic);
    builder.Field("rideIndicator", &H::rideIndicator, kFieldAttrPublic).Field("askFirst", &H::askFirst, kFieldAttrPublic);
    // The occupant is state of play, set while the level runs, so it is public but kept out of
    // serialization.
    builder.Field("occupant", &H::occupant, kFieldAttrPublic | kFieldAttrNotSerialized).Field("zone", &H::zone);
    builder.Field("rideRunning", &H::rideRunning);
    builder.Method("Awake", &H::Awake, kGamePrivate).Method("Start", &H::Start, kGamePrivate);
    // These two are registered under the names WorldMessage gives for the messages, not under
    // their C++ names, so renaming the members leaves the messages working.
    builder.Method(WorldMessage("ActorFlagChanged"), &H::OnActorFlagChanged, kGamePublic);
    builder.Method(WorldMessage("RequirementsChanged"), &H::OnRequirementsChanged, kGamePublic);
    builder.Method("ApplyRelay", &H::ApplyRelay, kGamePublic);
    builder.Method("Board", &H::Board, kGamePublic).Method("Engage", &H::Engage, kGamePublic);
    builder.Method("Disengage", &H::Disengage, kGamePublic).Method("TakeHero", &H::TakeHero, kGamePrivate);
    builder.Method("ShowHints", &H::ShowHints, kGamePrivate).Method("HideHints", &H::HideHints, kGamePrivate);
    builder.Method("SetBoardButton", &H::SetBoardButton, kGamePrivate);
    builder.Method("SetRideIndicator", &H::SetRideIndicator, kGamePrivate);
    builder.Method("ReopenZone", &H::ReopenZone, kGamePrivate).Method("OnRideArrived", &H::OnRideArrived, kGamePrivate);
    builder.Method("CurrentHints", &H::CurrentHints, kGamePrivate);
    builder.Method("RideRoutine", &H::RideRoutine, kGamePrivate).Method("LeaveRoutine", &H::LeaveRoutine, kGamePrivate);
    builder.Method("ArrivalRoutine", &H::ArrivalRoutine, kGamePrivate);
}

void AddHeroStationClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<StationRideRoutine>();
    assembly.Add<StationLeaveRoutine>();
    assembly.Add<StationArrivalRoutine>();
    assembly.Add<HeroStation>();
}

void InstallHeroStationRelayReceiver(ArrivalRelayReceivers& receivers)
{
    // Puts the station's function into the receivers' table, so the relay side can offer an object
    // to it and learn from the result whether it was a station.
    receivers.stationApplyRelay = &RelayStationApplyRelay;
}
