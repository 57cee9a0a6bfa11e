/*
 * Lets the hero pass through a gate by touching its collider, and runs a pair of sliding doors.
 * MapGateTrigger keeps its collider off until the GatesOpened event, which opens the gate and then
 * the collider; a touch then plays the walk and calls the gate's Enter. MapGateEnterTrigger needs
 * no event and plays no walk, relying on the gate's isOpen alone. SlidingDoorPair runs its pass as
 * a coroutine whose steps tween the wings, play the walk and change the canvas's order. The last
 * part registers the classes under the names the runtime calls them by.
 */
#include "Game/World/Gates/TriggerGates.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Gates/GateSupport.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using QuarnEngine::Vector3;
using System::Collections::Generic::List;

namespace
{
// The entries are static functions that receive the listener as their first argument. Their order
// must follow the members of EventListenerVTable.
const EventListenerVTable kTriggerAsListener = {&MapGateTrigger::HandleEvent, &MapGateTrigger::GetEventTypes};

// The slide routine: 1 s, apart, 1 s, the walk, 1 s, the canvas's order
// and together.
struct SlidingPassRoutine : mr::Iterator
{
    // SlideRoutine fills both fields before the coroutine starts, and Step uses pair without a
    // null check.
    SlidingDoorPair* pair;
    Bool entering;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kSlideRoutineTable = {{}, &SlidingPassRoutine::Step};

// Each call runs one block, and state names the block for the next call. True means current holds
// a wait to sit out first; false ends the routine. With pauses of 1 s the wings part at about 1 s,
// the walk starts at 2 s, and the wings close at 3 s.
Bool SlidingPassRoutine::Step(mr::Iterator* self)
{
    SlidingPassRoutine* routine = static_cast<SlidingPassRoutine*>(self);
    SlidingDoorPair* pair = routine->pair;
    switch (routine->state)
    {
    case 0:
        routine->current = quarnapi::NewWaitForSeconds(kSlidingPauseSeconds);
        routine->state = 1;
        return Bool::From(true);
    case 1:
        pair->SlideApart();
        routine->current = quarnapi::NewWaitForSeconds(kSlidingPauseSeconds);
        routine->state = 2;
        return Bool::From(true);
    case 2:
        gates::PlayWalk(pair, routine->entering.IsTrue());
        routine->current = quarnapi::NewWaitForSeconds(kSlidingPauseSeconds);
        routine->state = 3;
        return Bool::From(true);
    case 3:
        // The order changes before the wings start back, so the canvas already has its new place
        // while they close.
        pair->SetCanvasOrder(routine->entering);
        pair->SlideTogether();
        routine->current = nullptr;
        // -1 matches no case, so a further call falls to default and can't slide the wings again.
        routine->state = -1;
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(SlidingPassRoutine);

// --- MapGateTrigger ---

void MapGateTrigger::Awake()
{
    // Either component may be missing. The other methods check with gates::Live before they use
    // them.
    gate = GetComponent<MapGate>();
    area = GetComponent<QuarnEngine::BoxCollider2D>();
    // No contact before the level opens its gates.
    if (gates::Live(area))
        area->set_enabled(Bool::From(false));
}

void MapGateTrigger::OnEnable()
{
    // The cast works because the class is registered with an EventListener table at the end of the
    // file. OnDisable passes the same pointer, so it removes exactly this listener. A trigger that
    // is disabled when GatesOpened is sent doesn't hear it.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void MapGateTrigger::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void MapGateTrigger::OnTriggerEnter2D(QuarnEngine::Collider2D* other)
{
    // The liveness check comes first because isOpen is read through the gate. A contact refused
    // here isn't remembered or tried again later by this class.
    if (!gates::Live(gate) || !gate->isOpen.IsTrue() || !gates::IsHeroSolid(other) || !gates::Ready())
        return;
    // The walk goes on during the fade to black.
    gates::PlayWalk(this, true);
    gate->Enter();
}

// The same panel as on entering, played in the other direction; the gate isn't touched.
void MapGateTrigger::PlayArrival() { gates::PlayWalk(this, false); }

List<ManagedString*>* MapGateTrigger::GetEventTypes(ManagedObject*)
{
    // This list must name the same events as the one in HandleEvent: an event missing here isn't
    // asked for, and one missing there is ignored.
    return WorldEventTypes({"GatesOpened"});
}

void MapGateTrigger::HandleEvent(ManagedObject* self, GameEvent* event)
{
    MapGateTrigger* trigger = static_cast<MapGateTrigger*>(self);
    // The result is the event's place in the list, so 0 stands for GatesOpened and anything else
    // is left alone. A second event would need its own case value here.
    if (WorldEventCase(event, mr::StaticsOf<MapGateTrigger, WorldEventStatics>().eventCases, {"GatesOpened"}) != 0)
        return;
    // The gate opens before the collider goes on, so a hero already standing in the area meets an
    // open gate at the first contact. The two are checked separately, so a trigger without a
    // collider still opens its gate.
    if (gates::Live(trigger->gate))
        trigger->gate->isOpen = Bool::From(true);
    if (gates::Live(trigger->area))
        trigger->area->set_enabled(Bool::From(true));
}

// --- MapGateEnterTrigger ---

void MapGateEnterTrigger::Awake() { gate = GetComponent<MapGate>(); }

void MapGateEnterTrigger::Start()
{
    // Only a gate without a fade of its own gets the default: 0 or a negative value is replaced,
    // while 0.5 stays 0.5. Awake has already found the gate by the time Start runs.
    if (gates::Live(gate) && gate->fadeOutSeconds <= 0.0f)
        gate->fadeOutSeconds = kEnterTriggerFadeOut;
}

void MapGateEnterTrigger::OnTriggerEnter2D(QuarnEngine::Collider2D* other)
{
    // Unlike MapGateTrigger, this reacts to the hero's trigger collider, not the solid one. The
    // collider here is never switched off, so isOpen is what holds back an early touch.
    if (gates::Live(gate) && gate->isOpen.IsTrue() && gates::IsHeroTrigger(other) && gates::Ready())
        gate->Enter();
}

void MapGateEnterTrigger::OnTriggerExit2D(QuarnEngine::Collider2D*) {}
void MapGateEnterTrigger::OnEnable() {}
void MapGateEnterTrigger::OnDisable() {}

// --- SlidingDoorPair ---

void SlidingDoorPair::Construct(ManagedObject* self)
{
    // Only a starting value: the field is registered as public and can be given another sound.
    static_cast<SlidingDoorPair*>(self)->slideSound = gates::Text(kSlidingDoorSound);
}

namespace
{
// Both wings slide their travel along x, the first by the sign given and
// the second the other way; the slide sound plays.
void SlideWings(SlidingDoorPair* pair, float firstSign)
{
    // Targets are counted from where each wing is now. With a travel of 3 and both wings at 0,
    // sliding apart aims at -3 and 3, and sliding together from there leads back to 0. Calls must
    // therefore alternate, each after the last slide has finished, or the wings end up elsewhere.
    // A missing wing is skipped and the other still moves.
    if (gates::Live(pair->firstPart))
    {
        const Vector3 at = pair->firstPart->get_localPosition();
        pair->MoveLocal(pair->firstPart->get_gameObject(), Vector3(at.x + firstSign * kSlidingWingTravel, at.y, at.z));
    }
    if (gates::Live(pair->secondPart))
    {
        const Vector3 at = pair->secondPart->get_localPosition();
        pair->MoveLocal(pair->secondPart->get_gameObject(), Vector3(at.x - firstSign * kSlidingWingTravel, at.y, at.z));
    }
    // Played once for the pair, even when neither wing is there.
    gates::PlaySound(pair->slideSound);
}
}  // namespace

void SlidingDoorPair::SlideApart() { SlideWings(this, -1.0f); }
void SlidingDoorPair::SlideTogether() { SlideWings(this, 1.0f); }

void SlidingDoorPair::MoveLocal(QuarnEngine::GameObject* object, Vector3 target)
{
    if (!gates::Live(object))
        return;
    // Boxing takes an address, so the constants are first copied into locals of exactly the type
    // that is boxed.
    const float seconds = kSlidingWingSeconds;
    const EasingKind easing = static_cast<EasingKind>(kSlidingWingEasing);
    const Bool local = Bool::From(true);
    // Eight slots hold four options, each a key at an even index followed by its boxed value. A
    // further option needs two more slots.
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 8));
    pairs->Set(0, gates::Text(kTweenKeyPosition));
    pairs->Set(1, mr::ValueBox(mr::ClassOf<Vector3>(), &target));
    pairs->Set(2, gates::Text(kTweenKeyDuration));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<float>(), &seconds));
    pairs->Set(4, gates::Text(kTweenKeyEasing));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<EasingKind>(), &easing));
    // The target comes from a local position, so the tween must work in local space too; under a
    // parent away from the origin a world target would send the wing somewhere else.
    pairs->Set(6, gates::Text(kTweenKeyUseLocal));
    pairs->Set(7, mr::ValueBox(mr::ClassOf<Bool>(), &local));
    TweenEngine::StartMoveTween(object, TweenEngine::MakeArgTable(pairs));
}

void SlidingDoorPair::SetCanvasOrder(Bool front)
{
    // The pass gives its entering flag as front, so going in leaves the canvas at the front order
    // and arriving leaves it at the back one.
    if (gates::Live(canvas))
        canvas->set_sortingOrder(front.IsTrue() ? kSlidingFrontOrder : kSlidingBackOrder);
}

void SlidingDoorPair::SetOnTop(Bool onTop) { SetCanvasOrder(onTop); }

// Any value but 0 counts as entering. This only creates the routine; the caller has to start it,
// whereas StartSlide does both.
System::Collections::IEnumerator* SlidingDoorPair::PassRoutine(int32_t value) { return SlideRoutine(Bool::From(value != 0)); }

// An arrival runs the whole sequence, pauses included; only the walk's direction and the canvas's
// final order differ.
void SlidingDoorPair::PlayArrival() { StartSlide(Bool::From(false)); }

// An earlier pass isn't stopped, so start a new one only once the wings are together again.
void SlidingDoorPair::StartSlide(Bool entering) { StartCoroutine(SlideRoutine(entering)); }

System::Collections::IEnumerator* SlidingDoorPair::SlideRoutine(Bool entering)
{
    // Nothing moves yet: the first block runs when the coroutine first steps.
    SlidingPassRoutine* routine = mr::New<SlidingPassRoutine>();
    routine->pair = this;
    routine->entering = entering;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- MapGateStub ---

void MapGateStub::Construct(ManagedObject*) {}
// Empty but registered below, so the component can be attached and does nothing at these calls.
void MapGateStub::Awake() {}
void MapGateStub::Start() {}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(SlidingPassRoutine)
{
    builder.Name("", "<SlideRoutine>c__GateIterator2").Base<mr::Iterator>().VTable(&kSlideRoutineTable);
    builder.Field("pair", &SlidingPassRoutine::pair).Field("entering", &SlidingPassRoutine::entering);
    // Ties the name "MoveNext" to the slot that kSlideRoutineTable fills with Step; this is how
    // the coroutine gets there.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(MapGateTrigger)
{
    using namespace gamecore;
    typedef MapGateTrigger T;
    builder.Name("", "MapGateTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("gate", &T::gate).Field("area", &T::area);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    // Makes the class an EventListener, which the casts in OnEnable and OnDisable depend on.
    builder.Implements<EventListener>(&kTriggerAsListener);
    builder.Method("Awake", &T::Awake, kGamePrivate).Method("OnEnable", &T::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &T::OnDisable, kGamePrivate).Method("OnTriggerEnter2D", &T::OnTriggerEnter2D, kGamePrivate);
    builder.Method("PlayArrival", &T::PlayArrival, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(MapGateEnterTrigger)
{
    using namespace gamecore;
    typedef MapGateEnterTrigger T;
    builder.Name("", "MapGateEnterTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("gate", &T::gate);
    builder.Method("Awake", &T::Awake, kGamePrivate).Method("Start", &T::Start, kGamePrivate);
    builder.Method("OnTriggerEnter2D", &T::OnTriggerEnter2D, kGamePrivate).Method("OnTriggerExit2D", &T::OnTriggerExit2D, kGamePrivate);
    builder.Method("OnEnable", &T::OnEnable, kGamePrivate).Method("OnDisable", &T::OnDisable, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SlidingDoorPair)
{
    using namespace gamecore;
    typedef SlidingDoorPair S;
    builder.Name("", "SlidingDoorPair").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    // These four are registered as public, unlike gate and area of the triggers, which Awake fills
    // in.
    builder.Field("canvas", &S::canvas, kFieldAttrPublic).Field("firstPart", &S::firstPart, kFieldAttrPublic);
    builder.Field("secondPart", &S::secondPart, kFieldAttrPublic).Field("slideSound", &S::slideSound, kFieldAttrPublic);
    builder.Method("SlideApart", &S::SlideApart, kGamePublic).Method("SlideTogether", &S::SlideTogether, kGamePublic);
    builder.Method("MoveLocal", &S::MoveLocal, kGamePublic).Method("SetCanvasOrder", &S::SetCanvasOrder, kGamePublic);
    builder.Method("PlayArrival", &S::PlayArrival, kGamePublic).Method("StartSlide", &S::StartSlide, kGamePublic);
    builder.Method("SlideRoutine", &S::SlideRoutine, kGamePublic);
    builder.Method("SetOnTop", &S::SetOnTop, kGamePublic).Method("PassRoutine", &S::PassRoutine, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(MapGateStub)
{
    using namespace gamecore;
    typedef MapGateStub S;
    builder.Name("", "MapGateStub").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    builder.Method("Awake", &S::Awake, kGamePrivate).Method("Start", &S::Start, kGamePrivate);
}

void AddTriggerGateClasses(mr::AssemblyBuilder& assembly)
{
    // The routine is private to this file but still has to be added, because SlideRoutine creates
    // it through mr::New.
    assembly.Add<SlidingPassRoutine>();
    assembly.Add<MapGateTrigger>();
    assembly.Add<MapGateEnterTrigger>();
    assembly.Add<SlidingDoorPair>();
    assembly.Add<MapGateStub>();
}
