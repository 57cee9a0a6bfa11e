/*
 * Runs small scene behaviours that guide the player: fading and blinking sprites, particle rates
 * and sort orders, a pointer that circles towards the hero, looping and event-driven moves, and
 * hint bubbles. Control arrives by engine callbacks, by messages registered under shared names, by
 * named invokes and by the event hub; the handlers then start coroutines or hand argument tables
 * to the tween engine. World and UI data are read through service tables whose entries are tested
 * before use. The type definitions at the end tie the runtime names to these methods, so a name
 * used in an invoke, a tween callback or a message must match its registration.
 */
#include "Game/Visuals/SpriteHints.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEasing.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/ReactionSupport.h"
#include "Game/Visuals/SceneReactions.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Mathf.h"

namespace rx = reactions;
using QuarnEngine::Color;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
// A using-declaration, not an alias template: files batched into one
// translation unit may each declare it.
using System::Collections::Generic::List;

// Used both to schedule the pulse and to register the method, so the two names cannot drift apart.
const char* const kBlinkerPulseMethod = "Pulse";
const char* const kBlinkerSound = "HintPulse";
// The tween engine gets these names as completion callbacks, and the type definition registers
// StartA and StartB under the same constants.
const char* const kPopStartAMethod = "StartA";
const char* const kPopStartBMethod = "StartB";
const char* const kScrollStartedEvent = "ScrollerMoveStarted";
const char* const kScrollSteppedEvent = "ScrollerStepped";
const char* const kHintObjectTextKey = "hint_object";
const char* const kHintObjectSound = "HintShown";
const char* const kRequirementHintTextKey = "hint_requirements";

namespace
{
// One tween argument: the key as plain text and its value already boxed.
typedef std::pair<const char*, ManagedObject*> TweenPair;

// Flattens the pairs into one array of alternating keys and values, the form MakeArgTable is
// given. Two pairs become four slots: key, value, key, value. The key pointers are read during
// this call, so they must stay valid until it returns.
System::Collections::Hashtable* HintTweenTable(std::initializer_list<TweenPair> pairs)
{
    auto* slots = static_cast<ManagedArrayOf<ManagedObject*>*>(
        mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(pairs.size() * 2)));
    int32_t i = 0;
    for (const TweenPair& pair : pairs)
    {
        slots->Set(i++, rx::Text(pair.first));
        slots->Set(i++, pair.second);
    }
    return TweenEngine::MakeArgTable(slots);
}

// The number is cast to EasingKind before boxing, so the boxed value carries the enum type and not
// a plain integer.
ManagedObject* DriftEasing() { return tweensupport::Box(static_cast<EasingKind>(kDriftEasing)); }

// Replaces the whole colour, not just the alpha, so any tint on the sprite is lost.
void HintSetWhite(QuarnEngine::SpriteRenderer* sprite, float alpha) { mr::CheckNull(sprite)->set_color(Color(1.0f, 1.0f, 1.0f, alpha)); }

// Builds a curve whose minimum and maximum are the same rate with a multiplier of 1, so the rate
// passed in is the rate applied.
void SetEmission(QuarnEngine::ParticleSystem* system, float rate)
{
    QuarnEngine::ParticleSystem::MinMaxCurve curve{};
    curve.m_Mode = 0;
    curve.m_CurveMultiplier = 1.0f;
    curve.m_ConstantMin = rate;
    curve.m_ConstantMax = rate;
    mr::CheckNull(system)->get_emission().set_rate(curve);
}

// The order belongs to the renderer component on the particle system's object, not to the system
// itself.
void SetSystemOrder(QuarnEngine::ParticleSystem* system, int32_t order)
{
    QuarnEngine::Renderer* renderer = mr::CheckNull(system)->GetComponent<QuarnEngine::Renderer>();
    mr::CheckNull(renderer)->set_sortingOrder(order);
}

// Zones arrive as plain managed objects. One that is not a component comes out of the cast as null
// and stops at the null check.
Vector3 ZonePosition(ManagedObject* zone)
{
    auto* component = mr::As<QuarnEngine::Component>(zone);
    return mr::CheckNull(component)->get_transform()->get_position();
}

// The blinker's pulse: four phases between base alpha and 1.
struct BlinkerPulseRoutine : mr::Iterator
{
    // The iterator keeps its blinker so that each step reads the current base alpha; a change
    // during a pulse takes effect on the next frame.
    SpriteBlinker* blinker;
    // Index of the running phase: even ones rise to 1, odd ones fall back to the base alpha.
    int32_t phase;
    // Seconds spent in the current phase, set back to zero when the next begins.
    float t;
    static Bool Step(mr::Iterator* self);
};
// The empty first part stands for the base table; the second entry is the MoveNext slot, which the
// type definition exposes by name.
const mr::IteratorVTable kBlinkerPulseTable = {{}, &BlinkerPulseRoutine::Step};

// Advances the pulse by one frame. State 0 is the first call, 1 is running and -1 is finished.
// True means call again next frame, false ends the coroutine.
Bool BlinkerPulseRoutine::Step(mr::Iterator* self)
{
    BlinkerPulseRoutine* routine = static_cast<BlinkerPulseRoutine*>(self);
    SpriteBlinker* blinker = routine->blinker;
    if (routine->state == 0)
    {
        // The sound and the resets run on the first step, not when the iterator is created.
        // Control then falls into state 1, so the first alpha is set in the same frame.
        rx::PlaySfx(kBlinkerSound);
        routine->phase = 0;
        routine->t = 0.0f;
        routine->state = 1;
    }
    if (routine->state == 1)
    {
        // Loops so that a phase that has run out hands over to the next within the same step,
        // without a frame in which no alpha is set. Time beyond the phase length is dropped, not
        // carried over.
        while (routine->phase < kBlinkerPhases)
        {
            if (routine->t < kBlinkerPhaseSeconds)
            {
                // With a base alpha of 0.2, a quarter of the way into a rising phase gives 0.2 +
                // 0.8 * 0.25 = 0.4, and a quarter into a falling one gives 0.8.
                const bool rising = routine->phase % 2 == 0;
                const float from = rising ? blinker->baseAlpha : 1.0f;
                const float to = rising ? 1.0f : blinker->baseAlpha;
                blinker->SetAlpha(QuarnEngine::Mathf::Lerp(from, to, routine->t / kBlinkerPhaseSeconds));
                // Time is added after the alpha is set, so every phase starts exactly at its from
                // value.
                routine->t += QuarnEngine::Time::get_deltaTime();
                routine->current = nullptr;
                return Bool::From(true);
            }
            routine->phase += 1;
            routine->t = 0.0f;
        }
    }
    // With state -1 a further call skips both blocks above and returns false again.
    routine->state = -1;
    routine->current = nullptr;
    return Bool::From(false);
}

// A free function taking the hint as its argument, the shape DelegateFromFunction needs to bind
// Refresh to its object.
void HintRefresh(RequirementHint* hint) { hint->Refresh(); }
}  // namespace

// Stands ahead of PulseRoutine, which creates this type; the matching definition follows with the
// other registrations.
QUARN_DECLARE_MANAGED_TYPE(BlinkerPulseRoutine);

// --- SpriteFadeTrigger ---

void SpriteFadeTrigger::Awake() { animator = GetComponent<QuarnEngine::Animator>(); }

// A flag that cannot be read changes nothing here; a readable one shows or hides according to its
// value.
void SpriteFadeTrigger::ActorFlagChanged(ManagedObject* flag)
{
    bool isSet = false;
    if (rx::ReadActorFlag(flag, &isSet))
        Show(Bool::From(isSet));
}

// A live animator takes over completely and the sprites are not touched. Otherwise A and B fade
// towards the requested state while C fades the opposite way, so C stands in for the other two
// when they are hidden.
void SpriteFadeTrigger::Show(Bool on)
{
    if (rx::Alive(animator))
    {
        animator->Play(rx::Text(on.IsTrue() ? kOnState : kOffState));
        return;
    }
    const Bool off = Bool::From(!on.IsTrue());
    StartCoroutine(FadeUtil::FadeSprite(mr::CheckNull(spriteA), on, kFadeTriggerSeconds));
    StartCoroutine(FadeUtil::FadeSprite(mr::CheckNull(spriteB), on, kFadeTriggerSeconds));
    StartCoroutine(FadeUtil::FadeSprite(mr::CheckNull(spriteC), off, kFadeTriggerSeconds));
}

// Reaches the same end states as Show without a fade: the animator state is entered at a fixed
// time, or the three sprites are switched directly.
void SpriteFadeTrigger::SetInstant(Bool on)
{
    if (rx::Alive(animator))
    {
        animator->PlayInFixedTime(rx::Text(on.IsTrue() ? kOnState : kOffState), -1, kFadeTriggerInstantTime);
        return;
    }
    FadeUtil::SetSpriteShown(spriteA, on);
    FadeUtil::SetSpriteShown(spriteB, on);
    FadeUtil::SetSpriteShown(spriteC, Bool::From(!on.IsTrue()));
}

// Lets callers that hold only a plain managed object drive the trigger; an object of another type
// is ignored.
void FadeTriggerShowNow(ManagedObject* trigger, bool show)
{
    if (auto* own = mr::As<SpriteFadeTrigger>(trigger))
        own->SetInstant(Bool::From(show));
}

void FadeTriggerFade(ManagedObject* trigger, bool show)
{
    if (auto* own = mr::As<SpriteFadeTrigger>(trigger))
        own->Show(Bool::From(show));
}

// --- SpriteBlinker ---

void SpriteBlinker::Construct(ManagedObject* self) { static_cast<SpriteBlinker*>(self)->baseAlpha = 0.2f; }

// Rests at the base alpha and schedules the first pulse one period later, so nothing blinks at
// once.
void SpriteBlinker::Start()
{
    SetAlpha(baseAlpha);
    Invoke(rx::Text(kBlinkerPulseMethod), kBlinkerPeriod);
}

// Each pulse schedules the next by name, which makes the blinking repeat. The chain lasts until
// the pending invoke is cancelled.
void SpriteBlinker::Pulse()
{
    StartCoroutine(PulseRoutine());
    Invoke(rx::Text(kBlinkerPulseMethod), kBlinkerPeriod);
}

void SpriteBlinker::ActorFlagChanged(ManagedObject* flag)
{
    bool isSet = false;
    if (!rx::ReadActorFlag(flag, &isSet) || !isSet)
        return;
    // Both must end before the alpha is fixed at 1: a running pulse would overwrite it on its next
    // step, and a pending invoke would begin a new pulse. A flag cleared later does not restart
    // the blinking.
    StopAllCoroutines();
    CancelAllInvokes();
    SetAlpha(1.0f);
}

void SpriteBlinker::SetAlpha(float alpha) { HintSetWhite(spriteRenderer, alpha); }

// Only creates the iterator; the sound and the first alpha wait for its first step. It relies on
// the new object starting in state 0.
System::Collections::IEnumerator* SpriteBlinker::PulseRoutine()
{
    BlinkerPulseRoutine* routine = mr::New<BlinkerPulseRoutine>();
    routine->blinker = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- ParticleSortingOrder ---

void ParticleSortingOrder::StopEmission()
{
    // Only the rate drops to zero and the systems themselves are not stopped, so StartEmission
    // just has to raise the rate again.
    SetEmission(systemA, 0.0f);
    SetEmission(systemB, 0.0f);
}

void ParticleSortingOrder::StartEmission()
{
    SetEmission(systemA, kEmissionOnRate);
    SetEmission(systemB, kEmissionOnRate);
}

void ParticleSortingOrder::SetSortingOrder(int32_t order)
{
    SetSystemOrder(systemA, order);
    SetSystemOrder(systemB, order);
}

// --- HeroDistanceScaler ---

void HeroDistanceScaler::Start()
{
    // The hero is looked up once and kept. If the world table or its accessor is absent the field
    // stays null, and Update then stops at its null check.
    const GameWorldServices* world = rx::World();
    hero = world != nullptr && world->getHero != nullptr ? mr::As<QuarnEngine::Component>(world->getHero()) : nullptr;
    // The pointer's placement in the scene sets the size of the circle it later moves on, so this
    // must be measured before Update first moves it.
    radius = Vector3::Distance(mr::CheckNull(pointer)->get_position(), mr::CheckNull(centre)->get_position());
}

void HeroDistanceScaler::Update()
{
    const Vector3 middle = mr::CheckNull(centre)->get_position();
    const Vector3 d = mr::CheckNull(hero)->get_transform()->get_position() - middle;
    // Puts the pointer on the circle in the hero's direction. With the centre at the origin,
    // radius 2 and the hero at (3, 4), the direction is (0.6, 0.8) and the pointer lands at (1.2,
    // 1.6).
    mr::CheckNull(pointer)->set_position(middle + Vector3::Normalize(d) * radius);
    // The angle is measured from straight down and has no sign, so the side is taken from d.x. A
    // hero directly right gives 90 degrees, directly above 180, and directly left 360 - 90 = 270.
    const float a = Vector2::AngleBetween(Vector2(0.0f, -1.0f), Vector2(d.x, d.y));
    pointer->SetEulerAngles(Vector3(0.0f, 0.0f, d.x >= 0.0f ? a : 360.0f - a));
}

// --- TweenedPopObject ---

void TweenedPopObject::Construct(ManagedObject* self)
{
    // The second layer drifts at twice the speed of the first by default.
    TweenedPopObject* pop = static_cast<TweenedPopObject*>(self);
    pop->speedA = 0.1f;
    pop->speedB = 0.2f;
}

namespace
{
// Runs one lap of an endless drift: snap the layer to its local origin, tween it left, and have
// the tween call the same start method on completion. Without the snap the next lap would begin at
// its own target and go nowhere.
void StartDrift(TweenedPopObject* pop, QuarnEngine::GameObject* layer, float speed, const char* again)
{
    mr::CheckNull(layer)->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    // The tween runs on the layer, but the callback method lives on the pop object, so the table
    // also names that object as the callback's target. The combined key is held in a local because
    // the table is built from its character pointer.
    const std::string target = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
    TweenEngine::StartMoveTween(layer, HintTweenTable({{kTweenKeyPosition, tweensupport::Box(Vector3(-kPopDriftDistance, 0.0f, 0.0f))},
                                                       {kTweenKeySpeed, tweensupport::Box(speed)},
                                                       {kTweenKeyEasing, DriftEasing()},
                                                       {kTweenKeyUseLocal, tweensupport::Box(Bool::From(true))},
                                                       {kTweenKeyCompleteCallback, rx::Text(again)},
                                                       {target.c_str(), pop->get_gameObject()}}));
}
}  // namespace

void TweenedPopObject::Start()
{
    StartA();
    StartB();
}

void TweenedPopObject::StartA() { StartDrift(this, objectA, speedA, kPopStartAMethod); }
void TweenedPopObject::StartB() { StartDrift(this, objectB, speedB, kPopStartBMethod); }

void TweenedPopObject::SetRunning(Bool on)
{
    if (on.IsTrue())
    {
        StartA();
        StartB();
        return;
    }
    mr::CheckNull(objectA)->SetActive(Bool::From(false));
    mr::CheckNull(objectB)->SetActive(Bool::From(false));
}

// --- TweenMoverOnEvent ---

void TweenMoverOnEvent::OnEnable()
{
    // Listening lasts only while the behaviour is enabled; OnDisable removes the same pointer that
    // is added here.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    QuarnEngine::Transform* to = mr::CheckNull(destination);
    // The first visit plays the move, later ones jump straight to the end. The tween aims at the
    // destination's local position while the jump copies its world position, so the two agree when
    // both objects share a parent.
    if (LevelStateManager::Instance()->firstVisit.IsTrue())
        TweenEngine::StartMoveTween(mr::CheckNull(moved)->get_gameObject(),
                                    HintTweenTable({{kTweenKeyPosition, tweensupport::Box(to->get_localPosition())},
                                                    {kTweenKeyDuration, tweensupport::Box(time)},
                                                    {kTweenKeyEasing, DriftEasing()},
                                                    {kTweenKeyUseLocal, tweensupport::Box(Bool::From(true))}}));
    else
        mr::CheckNull(moved)->set_position(to->get_position());
}

void TweenMoverOnEvent::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

// HandleEvent accepts exactly these two events; one added here also needs a branch there.
List<ManagedString*>* TweenMoverOnEvent::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kScrollStartedEvent, kScrollSteppedEvent});
}

// Reached through the listener table, hence static with the object passed in.
void TweenMoverOnEvent::HandleEvent(ManagedObject* self, GameEvent* event)
{
    TweenMoverOnEvent* own = static_cast<TweenMoverOnEvent*>(self);
    const bool started = rx::EventIs(event, kScrollStartedEvent);
    if (!started && !rx::EventIs(event, kScrollSteppedEvent))
        return;
    const GameUiServices* ui = rx::Ui();
    float step = 0.0f, duration = 0.0f;
    // The scroller data is read through the UI table. Failing to read it raises a null reference
    // instead of moving by a zero step.
    if (ui == nullptr || ui->readScroller == nullptr || !ui->readScroller(event->data, &step, &duration))
        mr::RaiseNullReference();
    const Vector3 amount(0.0f, kScrollFollowFactor * step, 0.0f);
    QuarnEngine::Transform* moved = mr::CheckNull(own->moved);
    // A step event shifts the object at once, while a start event spreads the same amount over the
    // scroller's duration. Both are relative and local, so successive steps add up.
    if (!started)
    {
        moved->set_localPosition(moved->get_localPosition() + amount);
        return;
    }
    TweenEngine::StartMoveByTween(moved->get_gameObject(), HintTweenTable({{kTweenKeyAmount, tweensupport::Box(amount)},
                                                                           {kTweenKeyDuration, tweensupport::Box(duration)},
                                                                           {kTweenKeyUseLocal, tweensupport::Box(Bool::From(true))},
                                                                           {kTweenKeyEasing, DriftEasing()}}));
}

// --- HintObject ---

void HintObject::Construct(ManagedObject* self) { static_cast<HintObject*>(self)->hideOnStart = Bool::From(true); }

void HintObject::Start()
{
    // Fetched before the early return because Show and Hide need the collider even when the hint
    // is not hidden at start.
    zoneCollider = GetComponent<QuarnEngine::Collider2D>();
    if (!hideOnStart.IsTrue())
        return;
    mr::CheckNull(spriteRenderer)->get_gameObject()->SetActive(Bool::From(false));
    mr::CheckNull(zoneCollider)->set_enabled(Bool::From(false));
}

void HintObject::OnTimedEnablerToggled(ManagedObject* zone)
{
    bool active = false;
    if (!rx::ReadHintZone(zone, &active))
        return;
    if (!active)
    {
        rx::HideHintBubble();
        return;
    }
    // The bubble stands in for the sprite while its object is inactive, as Start leaves it when
    // hideOnStart is set. Show and Hide both leave that object active, so after either one this
    // handler opens no bubble.
    if (mr::CheckNull(spriteRenderer)->get_gameObject()->get_activeSelf().IsTrue())
        return;
    const Vector3 at = ZonePosition(zone);
    rx::ShowHintBubble(rx::Text(kHintObjectTextKey), true, at.x, at.y);
}

// Unlike the fade trigger, a flag that cannot be read counts as not set and hides the hint.
void HintObject::ActorFlagChanged(ManagedObject* flag)
{
    bool isSet = false;
    if (rx::ReadActorFlag(flag, &isSet) && isSet)
        Show();
    else
        Hide();
}

void HintObject::Show()
{
    mr::CheckNull(other)->SetActive(Bool::From(false));
    mr::CheckNull(zoneCollider)->set_enabled(Bool::From(true));
    // Activated before the fade starts, since the sprite's object may still be inactive from
    // Start.
    mr::CheckNull(spriteRenderer)->get_gameObject()->SetActive(Bool::From(true));
    StartCoroutine(FadeUtil::FadeSprite(spriteRenderer, Bool::From(true), kHintFadeSeconds));
    // A flag that arrives before the scene has settled shows the hint silently.
    if (rx::SceneSettled())
        rx::PlaySfx(kHintObjectSound);
}

// Mirrors Show, with the other object back and the collider off. The sprite's object is kept
// active so the fade-out can be seen, and no sound plays.
void HintObject::Hide()
{
    mr::CheckNull(other)->SetActive(Bool::From(true));
    mr::CheckNull(zoneCollider)->set_enabled(Bool::From(false));
    mr::CheckNull(spriteRenderer)->get_gameObject()->SetActive(Bool::From(true));
    StartCoroutine(FadeUtil::FadeSprite(spriteRenderer, Bool::From(false), kHintFadeSeconds));
}

// --- RequirementHint ---

void RequirementHint::OnTimedEnablerToggled(ManagedObject* zone)
{
    bool active = false;
    if (!rx::ReadHintZone(zone, &active))
        return;
    if (!active)
    {
        rx::HideHintBubble();
        return;
    }
    // The bubble opens at the zone's world position whatever state the markers are in.
    const Vector3 at = ZonePosition(zone);
    rx::ShowHintBubble(rx::Text(kRequirementHintTextKey), true, at.x, at.y);
}

void RequirementHint::RequirementsChanged(ManagedObject* requirements)
{
    // Stored before the wait because Refresh reads the field when it runs. If a second change
    // arrives during the delay, both refreshes use the newer list.
    list = requirements;
    // Before the scene has settled the delay is dropped, so the opening state appears without the
    // pause used for changes during play.
    const float wait = rx::SceneSettled() ? delay : 0.0f;
    StartCoroutine(CoroutineHelpers::DelayedAction(this, mr::DelegateFromFunction<GameAction>(this, &HintRefresh), wait));
}

// Redraws the markers from the stored list. Here n acts as the total, m as the number to light and
// all as the overall result; a list that cannot be read raises a null reference.
void RequirementHint::Refresh()
{
    const GameWorldServices* world = rx::World();
    int32_t n = 0, m = 0;
    bool all = false;
    if (world == nullptr || world->readRequirementList == nullptr || !world->readRequirementList(list, &n, &m, &all))
        mr::RaiseNullReference();
    for (int32_t i = 0; markers != nullptr && i < markers->length; ++i)
    {
        QuarnEngine::SpriteRenderer* marker = mr::CheckNull(markers->Get(i));
        if (perItem.IsTrue())
        {
            // In this mode markers match entries by index and are switched on or off, not dimmed.
            // Without the entry accessor every marker is switched off.
            const bool met = world->requirementEntryMet != nullptr && world->requirementEntryMet(list, i);
            marker->get_gameObject()->SetActive(Bool::From(met));
            continue;
        }
        // With n = 5, m = 2 and five markers, markers 0 and 1 get full alpha and 2 to 4 the dim
        // one.
        HintSetWhite(marker, i < m ? 1.0f : kMarkerDimAlpha);
    }
    // Also activates the first unlit marker, index 2 in that example, which keeps its dim alpha.
    // When m equals n there is no next marker and this is skipped.
    if (!perItem.IsTrue() && m < n && markers != nullptr)
    {
        // Raises the managed range error when there are fewer markers than needed to show the next
        // one.
        if (m >= markers->length)
            mr::RaiseIndexOutOfRange();
        mr::CheckNull(markers->Get(m))->get_gameObject()->SetActive(Bool::From(true));
    }
    // The pair is switched only when both objects are alive, so a hint with just one of them
    // assigned leaves it alone. The choice follows the reader's own result, not a comparison of m
    // with n.
    if (rx::Alive(metObject) && rx::Alive(unmetObject))
    {
        metObject->SetActive(Bool::From(all));
        unmetObject->SetActive(Bool::From(!all));
    }
}

// --- Registration ---

namespace
{
// The entries are positional: the handler first, then the list of event types.
const EventListenerVTable kMoverAsListener = {&TweenMoverOnEvent::HandleEvent, &TweenMoverOnEvent::GetEventTypes};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(BlinkerPulseRoutine)
{
    typedef BlinkerPulseRoutine R;
    builder.Name("", "<Pulse>c__BlinkerIterator0").Base<mr::Iterator>().VTable(&kBlinkerPulseTable);
    builder.Field("blinker", &R::blinker).Field("phase", &R::phase).Field("t", &R::t);
    // The runtime name MoveNext leads to the table slot that holds Step.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteFadeTrigger)
{
    using namespace gamecore;
    typedef SpriteFadeTrigger S;
    builder.Name("", "SpriteFadeTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("spriteA", &S::spriteA, kFieldAttrPublic).Field("spriteB", &S::spriteB, kFieldAttrPublic);
    builder.Field("spriteC", &S::spriteC, kFieldAttrPublic).Field("animator", &S::animator);
    // The flag handler is registered under the shared message name, not its C++ name; that is the
    // name senders must use.
    builder.Method("Awake", &S::Awake, kGamePrivate).Method(rx::kActorFlagMessage, &S::ActorFlagChanged, kGamePublic);
    builder.Method("Show", &S::Show, kGamePublic).Method("SetInstant", &S::SetInstant, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteBlinker)
{
    using namespace gamecore;
    typedef SpriteBlinker S;
    builder.Name("", "SpriteBlinker").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    builder.Field("spriteRenderer", &S::spriteRenderer, kFieldAttrPublic).Field("baseAlpha", &S::baseAlpha, kFieldAttrPublic);
    // Pulse must be registered under this constant, since Invoke finds it by name. SetAlpha and
    // PulseRoutine are called directly and need no entry.
    builder.Method("Start", &S::Start, kGamePrivate).Method(kBlinkerPulseMethod, &S::Pulse, kGamePublic);
    builder.Method(rx::kActorFlagMessage, &S::ActorFlagChanged, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(ParticleSortingOrder)
{
    using namespace gamecore;
    typedef ParticleSortingOrder P;
    builder.Name("", "ParticleSortingOrder").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("systemA", &P::systemA, kFieldAttrPublic).Field("systemB", &P::systemB, kFieldAttrPublic);
    builder.Method("StopEmission", &P::StopEmission, kGamePublic).Method("StartEmission", &P::StartEmission, kGamePublic);
    builder.Method("SetSortingOrder", &P::SetSortingOrder, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(HeroDistanceScaler)
{
    using namespace gamecore;
    typedef HeroDistanceScaler H;
    builder.Name("", "HeroDistanceScaler").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("centre", &H::centre, kFieldAttrPublic).Field("pointer", &H::pointer, kFieldAttrPublic);
    // These two lack the public attribute because Start works them out; the centre and pointer are
    // the ones to assign.
    builder.Field("radius", &H::radius).Field("hero", &H::hero);
    builder.Method("Start", &H::Start, kGamePrivate).Method("Update", &H::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(TweenedPopObject)
{
    using namespace gamecore;
    typedef TweenedPopObject T;
    builder.Name("", "TweenedPopObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("objectA", &T::objectA, kFieldAttrPublic).Field("objectB", &T::objectB, kFieldAttrPublic);
    builder.Field("speedA", &T::speedA, kFieldAttrPublic).Field("speedB", &T::speedB, kFieldAttrPublic);
    builder.Method("Start", &T::Start, kGamePrivate);
    // Both must stay registered, as the tween's completion callback looks them up by these names
    // to begin the next lap.
    builder.Method(kPopStartAMethod, &T::StartA, kGamePublic).Method(kPopStartBMethod, &T::StartB, kGamePublic);
    builder.Method("SetRunning", &T::SetRunning, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(TweenMoverOnEvent)
{
    using namespace gamecore;
    typedef TweenMoverOnEvent T;
    builder.Name("", "TweenMoverOnEvent").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // This links the class to its listener table, which the casts in OnEnable and OnDisable depend
    // on.
    builder.Implements<EventListener>(&kMoverAsListener);
    builder.Field("moved", &T::moved, kFieldAttrPublic).Field("destination", &T::destination, kFieldAttrPublic);
    builder.Field("time", &T::time, kFieldAttrPublic);
    builder.Method("OnEnable", &T::OnEnable, kGamePrivate).Method("OnDisable", &T::OnDisable, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(HintObject)
{
    using namespace gamecore;
    typedef HintObject H;
    builder.Name("", "HintObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&H::Construct);
    builder.Field("other", &H::other, kFieldAttrPublic).Field("spriteRenderer", &H::spriteRenderer, kFieldAttrPublic);
    builder.Field("hideOnStart", &H::hideOnStart, kFieldAttrPublic).Field("zoneCollider", &H::zoneCollider);
    builder.Method("Start", &H::Start, kGamePrivate);
    builder.Method(rx::kHintZoneMessage, &H::OnTimedEnablerToggled, kGamePublic);
    builder.Method(rx::kActorFlagMessage, &H::ActorFlagChanged, kGamePublic);
    builder.Method("Show", &H::Show, kGamePublic).Method("Hide", &H::Hide, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RequirementHint)
{
    using namespace gamecore;
    typedef RequirementHint R;
    builder.Name("", "RequirementHint").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("perItem", &R::perItem, kFieldAttrPublic).Field("markers", &R::markers, kFieldAttrPublic);
    builder.Field("unmetObject", &R::unmetObject, kFieldAttrPublic).Field("metObject", &R::metObject, kFieldAttrPublic);
    // The delay is a public setting, while the list is filled in at run time by
    // RequirementsChanged.
    builder.Field("delay", &R::delay, kFieldAttrPublic).Field("list", &R::list);
    builder.Method(rx::kHintZoneMessage, &R::OnTimedEnablerToggled, kGamePublic);
    builder.Method(rx::kRequirementsMessage, &R::RequirementsChanged, kGamePublic);
    builder.Method("Refresh", &R::Refresh, kGamePrivate);
}

void AddSpriteHintClasses(mr::AssemblyBuilder& assembly)
{
    // The iterator is added like the behaviours because PulseRoutine creates it as a managed
    // object. A new type defined above needs its own line here.
    assembly.Add<BlinkerPulseRoutine>();
    assembly.Add<SpriteFadeTrigger>();
    assembly.Add<SpriteBlinker>();
    assembly.Add<ParticleSortingOrder>();
    assembly.Add<HeroDistanceScaler>();
    assembly.Add<TweenedPopObject>();
    assembly.Add<TweenMoverOnEvent>();
    assembly.Add<HintObject>();
    assembly.Add<RequirementHint>();
}
