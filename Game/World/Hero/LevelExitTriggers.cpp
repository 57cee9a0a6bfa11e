/*
 * Runs a level's exit point, its channel zones and its overlap sensors as managed components
 * driven by 2D trigger callbacks and the event hub. The exit listens on the hub while enabled:
 * LevelCompletionReady shows it, a hero trigger then acts by mode, and in mode 0 a frame-by-frame
 * routine turns the end of the hero's walk into ExitSignal, which comes back through the hub and
 * posts GateEntered. The zone keeps one inside flag to pair its channel events. The sensor picks
 * at its own start or earlier, through a hook called when a switch object is placed.
 */
#include "Game/World/Hero/LevelExitTriggers.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedTransform.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

// The header's extern declarations give these two constants external linkage; without them a const
// at namespace scope would be private to this file.
const char* const kExitSfxShow = "ExitShow";
const char* const kZoneSfxEnter = "ZoneEnter";

namespace
{
// The values are positions in the type list HandleEvent passes to WorldEventCase, so the enum and
// that list must keep the same order.
enum TriggerToggleCase : int32_t
{
    kExitCaseCompletionReady = 0,
    kExitCaseSignal = 1,
};

const EventListenerVTable kTriggerToggleAsListener = {&TriggerToggle::HandleEvent, &TriggerToggle::GetEventTypes};

// Also used on references that may be unset, such as a sign or companion, so callers need no
// separate null test.
bool ExitLive(ManagedObject* object) { return LevelObjectAlive(object); }
ManagedString* ExitText(const char* text) { return mr::StringFromUtf8(text); }

// Whether the hero is still on the walk-off an exit gave it.
bool ExitHeroWalksOff(Hero* hero)
{
    // A hero that is gone counts as finished, so the wait ends instead of holding the level open.
    if (!ExitLive(hero))
        return false;
    HeroMotor* motor = hero->GetMotor();
    // Any one of the three flags keeps the wait going; the walk-off is over only when the motor is
    // neither scripted, walking nor turning.
    return ExitLive(motor) && (motor->scripted.IsTrue() || motor->IsWalking().IsTrue() || motor->IsTurning().IsTrue());
}

// The walk-off's wait: a frame first (the walk starts in the trigger's
// call), then one frame a step until the walk is over, then ExitSignal.
struct ExitWalkOffRoutine : mr::Iterator
{
    TriggerToggle* exit;
    Hero* hero;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kExitWalkOffRoutineTable = {{}, &ExitWalkOffRoutine::Step};

// State 0 yields without looking at the hero, state 1 yields while the walk lasts, and -1 means
// finished. A walk that was refused therefore goes 0, 1, -1 and signals on the second step.
Bool ExitWalkOffRoutine::Step(mr::Iterator* self)
{
    ExitWalkOffRoutine* routine = static_cast<ExitWalkOffRoutine*>(self);
    routine->current = nullptr;
    if (routine->state == 0 || (routine->state == 1 && ExitHeroWalksOff(routine->hero)))
    {
        routine->state = 1;
        return Bool::From(true);
    }
    routine->state = -1;
    // Only while it is still the exit's wait: a signal that came first has
    // left the level already.
    if (ExitLive(routine->exit) && routine->exit->walkOffWait == reinterpret_cast<System::Collections::IEnumerator*>(routine))
    {
        // Cleared before the send, because HandleEvent runs inside it and the wait must already
        // count as over.
        routine->exit->walkOffWait = nullptr;
        EventHub::Instance()->Send(WorldEventType("ExitSignal"));
    }
    return Bool::From(false);
}

bool ExitHeroTagged(QuarnEngine::Collider2D* collider)
{
    return collider->CompareTag(ExitText(worldnames::TextOf(worldnames::Tags(), "HeroTag"))).IsTrue();
}

// The hero a collider belongs to (its object or a parent), else the level's.
Hero* ExitHeroOfCollider(QuarnEngine::Collider2D* collider)
{
    // The parent search covers a trigger collider that sits on a child of the hero's object.
    Hero* hero = collider->FindComponentInParent<Hero>();
    if (ExitLive(hero))
        return hero;
    hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    return ExitLive(hero) ? hero : nullptr;
}

// A part's object shown or hidden with the exit. The exit's own object is
// left alone: switching it off from here would take the exit's listener
// with it, and the exit would never show.
void ExitSetPartActive(TriggerToggle* exit, QuarnEngine::Component* part, bool on)
{
    if (!ExitLive(part))
        return;
    QuarnEngine::GameObject* object = part->get_gameObject();
    if (object != exit->get_gameObject())
        object->SetActive(Bool::From(on));
}

// The zone marker's move, its keys in this order: the local target, the
// duration, local space.
void ZoneSlideMarker(QuarnEngine::Component* marker, bool inside)
{
    // The array alternates key and boxed value, so 3 settings fill 6 slots. Entering gives target
    // (0, -16, 0), 0.3 seconds, local space; leaving differs only in the target's y of -10.
    QuarnEngine::GameObject* object = marker->get_gameObject();
    const Vector3 target(0.0f, inside ? kZoneMarkerInsideY : kZoneMarkerOutsideY, 0.0f);
    const float seconds = kZoneMarkerSeconds;
    const Bool local = Bool::From(true);
    auto* pairs = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 6));
    pairs->Set(0, ExitText(kTweenKeyPosition));
    pairs->Set(1, mr::ValueBox(mr::ClassOf<Vector3>(), &target));
    pairs->Set(2, ExitText(kTweenKeyDuration));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<float>(), &seconds));
    pairs->Set(4, ExitText(kTweenKeyUseLocal));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<Bool>(), &local));
    TweenEngine::StartMoveTween(object, TweenEngine::MakeArgTable(pairs));
}

void ZonePostChannel(const char* typeKey, int32_t channel)
{
    EventHub::Instance()->SendWithData(WorldEventType(typeKey), mr::ValueBox(mr::ClassOf<int32_t>(), &channel));
}

// The result says whether the object carries a sensor, not whether the pick found anything.
bool OverlapSensorPickFor(QuarnEngine::GameObject* object)
{
    if (!ExitLive(object))
        return false;
    CircleOverlapSensor* sensor = object->GetComponent<CircleOverlapSensor>();
    if (sensor == nullptr)
        return false;
    sensor->Pick();
    return true;
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(ExitWalkOffRoutine);

// --- TriggerToggle ---

void TriggerToggle::Awake() { trigger = GetComponent<QuarnEngine::CircleCollider2D>(); }

// Each enabling starts the exit hidden again, so it needs a new LevelCompletionReady to show. The
// trigger reference from Awake must be set by then for the circle to go off.
void TriggerToggle::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    SetShown(Bool::From(false));
}

void TriggerToggle::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

// The circle, the parts and the shown flag change at once; only the sign's alpha takes time.
// Hiding is silent, and showing makes a sound only in a ready scene.
void TriggerToggle::SetShown(Bool on)
{
    const bool show = on.IsTrue();
    if (ExitLive(trigger))
        trigger->set_enabled(Bool::From(show));
    ExitSetPartActive(this, sprite, show);
    ExitSetPartActive(this, companion, show);
    shown = Bool::From(show);
    // The coroutine belongs to the exit, not to the sign, so a fade to transparent still completes
    // after the sign's object has been made inactive.
    if (ExitLive(sprite))
        StartCoroutine(FadeUtil::FadeSprite(sprite, Bool::From(show), kExitFadeSeconds));
    if (show && WorldSceneReady())
        WorldPlaySfx(ExitText(kExitSfxShow));
}

void TriggerToggle::OnTriggerEnter2D(QuarnEngine::Collider2D* collider)
{
    // The shown flag keeps one visit from acting twice: the first accepted entry hides the exit,
    // and later callbacks stop here.
    if (!shown.IsTrue() || !ExitLive(collider) || !ExitHeroTagged(collider) || !collider->get_isTrigger().IsTrue())
        return;
    switch (mode)
    {
    case kExitWalkOff:
        if (Hero* hero = ExitHeroOfCollider(collider))
        {
            hero->WalkOffset(Bool::From(true));
            // Step compares itself with this field before it signals, so the routine must be
            // stored here as well as started.
            walkOffWait = SignalAfterWalkOff(hero);
            StartCoroutine(walkOffWait);
        }
        break;
    case kExitAtOnce:
        PostExit();
        break;
    case kExitAnnounce:
        // Hidden before the send, so a listener to ExitReached already finds the exit closed.
        SetShown(Bool::From(false));
        EventHub::Instance()->Send(WorldEventType("ExitReached"));
        break;
    default:
        break;
    }
    SetShown(Bool::From(false));
}

void TriggerToggle::PostExit() { EventHub::Instance()->Send(WorldEventType("GateEntered")); }

// Only builds the routine, which relies on a new object's state being 0. The caller has to keep
// the result in walkOffWait, or the routine ends without a signal.
System::Collections::IEnumerator* TriggerToggle::SignalAfterWalkOff(Hero* hero)
{
    ExitWalkOffRoutine* routine = mr::New<ExitWalkOffRoutine>();
    routine->exit = this;
    routine->hero = hero;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// These are the types the hub delivers; a type added here also needs its place in HandleEvent's
// list and a case value.
List<ManagedString*>* TriggerToggle::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"LevelCompletionReady", "ExitSignal"});
}

void TriggerToggle::HandleEvent(ManagedObject* self, GameEvent* event)
{
    TriggerToggle* exit = static_cast<TriggerToggle*>(self);
    switch (WorldEventCase(event, mr::StaticsOf<TriggerToggle, WorldEventStatics>().eventCases,
                           {"LevelCompletionReady", "ExitSignal"}))
    {
    case kExitCaseCompletionReady:
        exit->SetShown(Bool::From(true));
        break;
    case kExitCaseSignal:
        // Modes 1 and 2 ignore the signal, as their entry has already posted its own event.
        if (exit->mode == kExitWalkOff)
        {
            // Disowns a wait that is still running. If a script signals halfway through the walk,
            // the routine later finds the field no longer its own and ends silently, so
            // GateEntered is posted once.
            exit->walkOffWait = nullptr;
            PostExit();
        }
        break;
    default:
        break;
    }
}

// --- TagTriggerZone ---

void TagTriggerZone::Construct(ManagedObject* self) { static_cast<TagTriggerZone*>(self)->channel = 1; }

// Makes the sign transparent without a fade; the marker stays where the scene put it until the
// first entry.
void TagTriggerZone::Start()
{
    if (ExitLive(sprite))
        FadeUtil::SetSpriteShown(sprite, Bool::From(false));
}

void TagTriggerZone::OnTriggerEnter2D(QuarnEngine::Collider2D* collider)
{
    // The collider test is the reverse of the exit's: here a trigger collider is refused, so a
    // hero with both kinds still gives one ChannelOn.
    if (heroInside.IsTrue() || !ExitLive(collider) || !ExitHeroTagged(collider) || collider->get_isTrigger().IsTrue())
        return;
    heroInside = Bool::From(true);
    ZonePostChannel("ChannelOn", channel);
    SetShown(Bool::From(true));
    WorldPlaySfx(ExitText(kZoneSfxEnter));
}

void TagTriggerZone::OnTriggerExit2D(QuarnEngine::Collider2D* collider)
{
    if (!heroInside.IsTrue() || !ExitLive(collider) || !ExitHeroTagged(collider) || collider->get_isTrigger().IsTrue())
        return;
    ZonePostChannel("ChannelOff", channel);
    SetShown(Bool::From(false));
    // Cleared last, so listeners to ChannelOff still read heroInside as true during the send.
    heroInside = Bool::From(false);
}

// Changes looks only: it neither posts a channel event nor touches heroInside.
void TagTriggerZone::SetShown(Bool on)
{
    if (ExitLive(sprite))
        StartCoroutine(FadeUtil::FadeSprite(sprite, on, kZoneFadeSeconds));
    if (ExitLive(marker))
        ZoneSlideMarker(marker, on.IsTrue());
}

// --- CircleOverlapSensor ---

void CircleOverlapSensor::Start() { Pick(); }

void CircleOverlapSensor::Pick()
{
    // One pick: once an object is held, a later run (the carrier placed
    // again, perhaps at its other end) must not take a second one.
    if (!ExitLive(found) && ExitLive(sensor))
    {
        // The circle's centre is the world position plus the collider's offset: position (5, 0)
        // with offset (0.5, 0) searches around (5.5, 0).
        const Vector3 at = sensor->get_transform()->get_position();
        const Vector2 offset = sensor->get_offset();
        const int32_t mask = GameFlow::LayerMaskOf(worldnames::TextOf(worldnames::Layers(), "PieceLayer"));
        QuarnEngine::Collider2D* hit = QuarnEngine::Physics2D::OverlapCircle(Vector2(at.x + offset.x, at.y + offset.y),
                                                                             sensor->get_radius(), mask);
        if (ExitLive(hit))
        {
            // The component is looked up on the hit object itself, not its parents. If it has
            // none, found stays null and a later pick searches again.
            found = hit->get_gameObject()->GetComponent<WorldTouchController>();
            sensor->set_enabled(Bool::From(false));
        }
    }
    // Outside the search, so a repeated pick puts the held object back under the holder. The true
    // argument keeps its world position.
    if (ExitLive(found) && ExitLive(holder))
        found->get_transform()->SetParent(holder, Bool::From(true));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ExitWalkOffRoutine)
{
    builder.Name("", "<SignalAfterWalkOff>c__ExitIterator0").Base<mr::Iterator>().VTable(&kExitWalkOffRoutineTable);
    builder.Field("exit", &ExitWalkOffRoutine::exit).Field("hero", &ExitWalkOffRoutine::hero);
    // Ties the managed MoveNext to the table slot that holds Step, which is how the coroutine's
    // steps reach it.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

// The hub reaches the exit through the listener table, so HandleEvent and GetEventTypes are not
// registered as methods. The shown flag is not serialized, since OnEnable sets it anyway.
QUARN_DEFINE_MANAGED_TYPE(TriggerToggle)
{
    using namespace gamecore;
    typedef TriggerToggle T;
    builder.Name("", "TriggerToggle").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("sprite", &T::sprite, kFieldAttrPublic).Field("companion", &T::companion, kFieldAttrPublic);
    builder.Field("mode", &T::mode, kFieldAttrPublic).Field("shown", &T::shown, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Field("trigger", &T::trigger);
    builder.Field("walkOffWait", &T::walkOffWait, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kTriggerToggleAsListener);
    builder.Method("Awake", &T::Awake, kGamePrivate).Method("OnEnable", &T::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &T::OnDisable, kGamePrivate);
    builder.Method("OnTriggerEnter2D", &T::OnTriggerEnter2D, kGamePrivate);
    builder.Method("SetShown", &T::SetShown, kGamePublic).Method("PostExit", &T::PostExit, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(TagTriggerZone)
{
    using namespace gamecore;
    typedef TagTriggerZone Z;
    builder.Name("", "TagTriggerZone").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&Z::Construct);
    builder.Field("channel", &Z::channel, kFieldAttrPublic).Field("sprite", &Z::sprite, kFieldAttrPublic);
    builder.Field("marker", &Z::marker, kFieldAttrPublic).Field("heroInside", &Z::heroInside);
    builder.Method("Start", &Z::Start, kGamePrivate);
    builder.Method("OnTriggerEnter2D", &Z::OnTriggerEnter2D, kGamePrivate);
    builder.Method("OnTriggerExit2D", &Z::OnTriggerExit2D, kGamePrivate);
    builder.Method("SetShown", &Z::SetShown, kGamePublic);
}

// The found field is readable by other classes but not serialized, so a pick is never stored with
// the scene.
QUARN_DEFINE_MANAGED_TYPE(CircleOverlapSensor)
{
    using namespace gamecore;
    typedef CircleOverlapSensor C;
    builder.Name("", "CircleOverlapSensor").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("holder", &C::holder, kFieldAttrPublic).Field("sensor", &C::sensor, kFieldAttrPublic);
    builder.Field("found", &C::found, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Method("Start", &C::Start, kGamePrivate).Method("Pick", &C::Pick, kGamePublic);
}

// The routine is added beside the components because SignalAfterWalkOff creates it as a managed
// object.
void AddLevelExitTriggerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ExitWalkOffRoutine>();
    assembly.Add<TriggerToggle>();
    assembly.Add<TagTriggerZone>();
    assembly.Add<CircleOverlapSensor>();
}

// Replaces the pick that was set before; code that needs the earlier one back must read it first
// and set it again.
void InstallCircleOverlapSensorPick() { SetSwitchObjectSensorPick(&OverlapSensorPickFor); }
