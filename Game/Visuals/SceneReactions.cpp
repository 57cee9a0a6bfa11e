/*
 * Turns game messages and hub events into changes a player sees or hears: animator states, sprite
 * fades, sorting layers, reparented objects and sounds. Input comes in two ways: messages that
 * reach a component's method by its registered name, and events from EventHub for the components
 * that register in OnEnable and unregister in OnDisable. A handler first checks the sender or the
 * event type, then acts at once or through a delayed coroutine. The type definitions near the end
 * tie methods, fields and listener tables to the names the runtime uses, and the last function
 * adds the types to the assembly.
 */
#include "Game/Visuals/SceneReactions.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/ReactionSupport.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace rx = reactions;
// A using-declaration, not an alias template: files batched into one
// translation unit may each declare it.
using System::Collections::Generic::List;

// These texts are matched by exact spelling at run time, so changing one means changing whatever
// sends, receives or stores the same name. Some spellings occur twice on purpose of use:
// "EventStart" is an animator state under one constant and a sound under another, so either can
// change alone.
const char* const kGateUnlockEvent = "GatesOpened";
const char* const kLevelCompleteEvent = "LevelCompleted";
const char* const kMoveTargetEvent = "MarkTransform";
const char* const kMoveTargetPointEvent = "MarkPoint";
const char* const kTouchableTouchedEvent = "TouchableTouched";
const char* const kTouchableResetEvent = "TouchableReset";
const char* const kAnimatedEventActivate = "AnimatedEventActivate";
const char* const kReactionStartState = "EventStart";
const char* const kReactionFinaleState = "EventFinale";
const char* const kReactionStartSound = "EventStart";
const char* const kReactionFinaleSound = "EventFinale";
const char* const kLevelStateName = "LevelState";
const char* const kLevelStateSound = "LevelStateSound";
const char* const kOnState = "On";
const char* const kOffState = "Off";
const char* const kTouchedParamA = "TouchedA";
const char* const kTouchedParamB = "TouchedB";
const char* const kDoneState = "Done";
const char* const kDoneSound = "LevelDone";
const char* const kDoneSortingLayer = "Front";
const char* const kAttachLayerName = "Piece";
const char* const kEffectState = "Effect";
const char* const kMarkerState = "Marker";

namespace
{
// The cast only relabels the pointer. The listener methods are supplied by the tables passed to
// Implements at the end, so a class that calls Listen needs such a table too.
void Listen(QuarnEngine::MonoBehaviour* self) { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(self)); }
void StopListening(QuarnEngine::MonoBehaviour* self)
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(self));
}

int32_t PreviousLevel() { return LevelStateManager::Instance()->previousLevel; }

// Delegates are made from free functions that take the target as their first argument, so each
// delayed method has a small forwarder here.
void AnimatedFinale(AnimatedEventObject* self) { self->PlayFinale(); }
void AnimatedUnlock(AnimatedEventObject* self) { self->UnlockGates(); }
void LayerPlayDone(SortingLayerByLevel* self) { self->PlayDone(); }

// The host serves twice: the coroutine is started on it, and it is also handed to DelayedAction
// along with the action.
void StartDelayed(QuarnEngine::MonoBehaviour* host, GameAction* action, float seconds)
{
    host->StartCoroutine(CoroutineHelpers::DelayedAction(host, action, seconds));
}
}  // namespace

// --- AnimatedEventObject ---

void AnimatedEventObject::OnEnable()
{
    // The sprites are hidden on every enabling, not just the first, so one shown in the meantime
    // is hidden again. A null array is accepted and hides nothing.
    Listen(this);
    for (int32_t i = 0; hiddenSprites != nullptr && i < hiddenSprites->length; ++i)
        FadeUtil::SetSpriteShown(hiddenSprites->Get(i), Bool::From(false));
}

void AnimatedEventObject::OnDisable() { StopListening(this); }

// The list has to agree with the types HandleEvent tests for. The instance is not looked at, so
// the answer is the same for all objects of the class.
List<ManagedString*>* AnimatedEventObject::GetEventTypes(ManagedObject*) { return EventTypeList({kAnimatedEventActivate}); }

// Static, because it fills a slot in the listener table; the instance therefore arrives as a plain
// ManagedObject and is cast back.
void AnimatedEventObject::HandleEvent(ManagedObject* self, GameEvent* event)
{
    AnimatedEventObject* own = static_cast<AnimatedEventObject*>(self);
    if (!rx::EventIs(event, kAnimatedEventActivate) || own->levelObjectIds == nullptr)
        return;
    const GameWorldServices* world = rx::World();
    for (int32_t i = 0; i < own->levelObjectIds->length; ++i)
    {
        // A missing world table, a missing finder and an unknown id all end as null here.
        ManagedObject* found =
            world != nullptr && world->findLevelObject != nullptr ? world->findLevelObject(own->levelObjectIds->Get(i)) : nullptr;
        // Raising on null also guarantees that world is set for the lines below. It ends the loop:
        // with three ids of which the second is not found, the first object is deactivated and the
        // third is never reached.
        mr::CheckNull(found);
        if (world->levelObjectDeactivate != nullptr)
            world->levelObjectDeactivate(found);
    }
}

// Starts a chain of three steps: the start state now, PlayFinale after kReactionFinaleDelay, and
// UnlockGates a further kReactionUnlockDelay later. The gates event thus goes out after the sum of
// both delays. Each message with a set flag starts its own chain.
void AnimatedEventObject::ActorFlagChanged(ManagedObject* flag)
{
    bool isSet = false;
    // A cleared flag is ignored, as is a sender that is no actor flag.
    if (!rx::ReadActorFlag(flag, &isSet) || !isSet)
        return;
    // animatorB is required: when it is null this raises before the delay is started, so neither
    // the finale nor the unlocking follows.
    mr::CheckNull(animatorB)->Play(rx::Text(kReactionStartState));
    rx::PlaySfx(kReactionStartSound);
    StartDelayed(this, mr::DelegateFromFunction<GameAction>(this, &AnimatedFinale), kReactionFinaleDelay);
}

void AnimatedEventObject::PlayFinale()
{
    // animatorA is optional. Without it the finale's state and sound are skipped, but the
    // unlocking below is still scheduled, so progress does not depend on the picture.
    if (rx::Alive(animatorA))
    {
        animatorA->Play(rx::Text(kReactionFinaleState));
        rx::PlaySfx(kReactionFinaleSound);
    }
    StartDelayed(this, mr::DelegateFromFunction<GameAction>(this, &AnimatedUnlock), kReactionUnlockDelay);
}

void AnimatedEventObject::UnlockGates() { rx::Post(kGateUnlockEvent); }

// --- AnimatorStateByLevel ---

void AnimatorStateByLevel::Construct(ManagedObject* self)
{
    // The default is a managed string and has to be allocated, so it is set by the constructor
    // registered with the runtime.
    static_cast<AnimatorStateByLevel*>(self)->soundName = mr::StringFromUtf8(kLevelStateSound);
}

// Apply relies on this lookup and raises if the object has no animator.
void AnimatorStateByLevel::Awake() { animator = GetComponent<QuarnEngine::Animator>(); }

void AnimatorStateByLevel::Start()
{
    if (playOnStart.IsTrue())
        Apply();
}

void AnimatorStateByLevel::Apply()
{
    // The time is a fraction of the state's length. Coming from level kReturnFromLevel gives 1,
    // which shows the state already finished; coming from any other level gives 0 and plays it
    // from its beginning.
    const float time = PreviousLevel() == kReturnFromLevel ? 1.0f : 0.0f;
    mr::CheckNull(animator)->Play(rx::Text(kLevelStateName), -1, time);
}

// Acts only when the reader succeeds and reports the whole list as met; a partly met list leaves
// the animator alone. This does not depend on playOnStart, so a component that played at Start can
// play again here.
void AnimatorStateByLevel::RequirementsChanged(ManagedObject* list)
{
    const GameWorldServices* world = rx::World();
    // count and met only receive the reader's other results; the decision rests on all.
    int32_t count = 0, met = 0;
    bool all = false;
    if (list != nullptr && world != nullptr && world->readRequirementList != nullptr &&
        world->readRequirementList(list, &count, &met, &all) && all)
        Apply();
}

void AnimatorStateByLevel::PlaySound() { rx::PlaySfx(soundName); }

void AnimatorStateByLevel::UnlockGates() { rx::Post(kGateUnlockEvent); }

// --- DelayedAnimatorTrigger ---

void DelayedAnimatorTrigger::ActorFlagChanged(ManagedObject* flag)
{
    // Both states are passed on, so clearing the flag fades the sprite the other way. Only an
    // unreadable sender is ignored.
    bool isSet = false;
    if (rx::ReadActorFlag(flag, &isSet))
        Show(Bool::From(isSet));
}

void DelayedAnimatorTrigger::Show(Bool on)
{
    // The duration is chosen when the fade starts: one length for a flag that changes during play,
    // another for a flag reported while a scene change is still running.
    const float seconds = rx::SceneSettled() ? kDelayedTriggerSettledFade : kDelayedTriggerOpeningFade;
    StartCoroutine(FadeUtil::FadeSprite(mr::CheckNull(spriteRenderer), on, seconds));
}

// --- AnimatorOnStart ---

void AnimatorOnStart::ActorFlagChanged(ManagedObject* flag)
{
    bool isSet = false;
    if (!rx::ReadActorFlag(flag, &isSet) || !rx::Alive(animator))
        return;
    // In a settled scene the state plays from 0, so the change is seen happening. During a scene
    // change it starts at 1, so a flag that was already set shows "On" in its final pose with no
    // visible switch.
    animator->Play(rx::Text(isSet ? kOnState : kOffState), -1, rx::SceneSettled() ? 0.0f : 1.0f);
}

// --- AnimatorBoolOnEvent ---

void AnimatorBoolOnEvent::Construct(ManagedObject* self) { static_cast<AnimatorBoolOnEvent*>(self)->id = 1; }

void AnimatorBoolOnEvent::OnEnable() { Listen(this); }
void AnimatorBoolOnEvent::OnDisable() { StopListening(this); }

List<ManagedString*>* AnimatorBoolOnEvent::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kTouchableTouchedEvent, kTouchableResetEvent});
}

// A reset applies to every component of this class, whatever its id, and its data is not read. A
// touch applies only to the component whose id matches.
void AnimatorBoolOnEvent::HandleEvent(ManagedObject* self, GameEvent* event)
{
    AnimatorBoolOnEvent* own = static_cast<AnimatorBoolOnEvent*>(self);
    if (rx::EventIs(event, kTouchableResetEvent))
    {
        mr::CheckNull(own->animator)->SetBool(rx::Text(kTouchedParamA), Bool::From(false));
        // The line above has already checked the animator.
        own->animator->SetBool(rx::Text(kTouchedParamB), Bool::From(false));
        return;
    }
    if (!rx::EventIs(event, kTouchableTouchedEvent))
        return;
    const GameWorldServices* world = rx::World();
    int32_t id = 0;
    bool second = false;
    // The reader also rejects data that is no touchable, and id is compared only after it
    // succeeds. With own id 1, a touch of id 2 is ignored, while a touch of id 1 with second true
    // sets "TouchedB". Neither touch clears the other parameter, so both can be true until a
    // reset.
    if (world == nullptr || world->readTouchable == nullptr || !world->readTouchable(event->data, &id, &second) || id != own->id)
        return;
    mr::CheckNull(own->animator)->SetBool(rx::Text(second ? kTouchedParamB : kTouchedParamA), Bool::From(true));
}

// --- SortingOrderOnEvent ---

void SortingOrderOnEvent::Send(ManagedString* eventType) { EventHub::Instance()->Send(eventType); }

void SortingOrderOnEvent::SetSortingOrder(int32_t order)
{
    // The search gives one renderer, so others below the object keep their order. Nothing happens
    // when none is found.
    QuarnEngine::Renderer* renderer = FindComponentInChildren<QuarnEngine::Renderer>();
    if (rx::Alive(renderer))
        renderer->set_sortingOrder(order);
}

// --- SortingLayerByLevel ---

void SortingLayerByLevel::OnEnable()
{
    // Listening and attaching come before the early return below, because they are needed whether
    // or not the level is done.
    Listen(this);
    Attach();
    LevelStateManager* state = LevelStateManager::Instance();
    LevelRecord* record = state->GetLevelRecord(state->GetCurrentLevelId());
    // A level without a record counts as not done.
    if (record == nullptr || !record->doneFlag.IsTrue())
        return;
    if (animator == nullptr)
        animator = GetComponent<QuarnEngine::Animator>();
    // A level finished earlier shows the end of its done state, without the sound; PlayDone is the
    // path that plays it from the start with the sound.
    if (rx::Alive(animator) && animator->get_enabled().IsTrue())
        animator->Play(rx::Text(kDoneState), -1, 1.0f);
    // Reached even when the animator is missing or disabled, so the layer change does not depend
    // on it.
    ApplySortingLayer();
}

void SortingLayerByLevel::OnDisable() { StopListening(this); }

void SortingLayerByLevel::Attach()
{
    // The layer's mask as every point query of the game forms it: the shift
    // taken modulo 32, so an unknown layer (-1) asks for layer 31.
    const int32_t mask = GameFlow::LayerMaskOf(kAttachLayerName);
    const GameWorldServices* world = rx::World();
    for (int32_t i = 0; attachPoints != nullptr && i < attachPoints->length; ++i)
    {
        // A null array means no points, but a null entry inside it raises.
        QuarnEngine::Transform* point = mr::CheckNull(attachPoints->Get(i));
        const QuarnEngine::Vector3 at = point->get_position();
        // Only x and y take part in the query, and it returns a single collider, so each point
        // attaches one object at most.
        QuarnEngine::Collider2D* hit = QuarnEngine::Physics2D::OverlapPoint(QuarnEngine::Vector2(at.x, at.y), mask);
        // An empty point is passed over and the remaining points are still tried.
        if (!rx::Alive(hit))
            continue;
        QuarnEngine::GameObject* object = hit->get_gameObject();
        // The true argument keeps the object at its place in the world instead of moving it by the
        // new parent's offset.
        object->get_transform()->SetParent(point, Bool::From(true));
        // The world is told after the reparenting, which happens even when no table is installed.
        if (world != nullptr && world->setLevelObjectAttached != nullptr)
            world->setLevelObjectAttached(object);
    }
}

List<ManagedString*>* SortingLayerByLevel::GetEventTypes(ManagedObject*) { return EventTypeList({kLevelCompleteEvent}); }

// The event's data is not examined: any "LevelCompleted" event schedules PlayDone, kDoneDelay
// later.
void SortingLayerByLevel::HandleEvent(ManagedObject* self, GameEvent* event)
{
    SortingLayerByLevel* own = static_cast<SortingLayerByLevel*>(self);
    if (rx::EventIs(event, kLevelCompleteEvent))
        StartDelayed(own, mr::DelegateFromFunction<GameAction>(own, &LayerPlayDone), kDoneDelay);
}

void SortingLayerByLevel::PlayDone()
{
    rx::PlaySfx(kDoneSound);
    // OnEnable returns before its own lookup when the level was not yet done, so the animator may
    // still be unset at this point.
    if (animator == nullptr)
        animator = GetComponent<QuarnEngine::Animator>();
    if (rx::Alive(animator) && animator->get_enabled().IsTrue())
        animator->Play(rx::Text(kDoneState));
}

void SortingLayerByLevel::UnlockGates() { rx::Post(kGateUnlockEvent); }

// Only OnEnable calls this from C++; other users reach it by its registered name. A null entry
// raises, and the renderers before it keep their new layer.
void SortingLayerByLevel::ApplySortingLayer()
{
    for (int32_t i = 0; renderers != nullptr && i < renderers->length; ++i)
        mr::CheckNull(renderers->Get(i))->set_sortingLayerName(rx::Text(kDoneSortingLayer));
}

// --- EffectActivator ---

void EffectActivator::Awake() { animator = GetComponent<QuarnEngine::Animator>(); }

// The animator is optional but the target is not. Particles are left alone here and start only
// through SetParticles, whereas Deactivate does switch them off.
void EffectActivator::Activate()
{
    if (rx::Alive(animator))
        animator->Play(rx::Text(kEffectState));
    mr::CheckNull(target)->SetActive(Bool::From(true));
}

void EffectActivator::Deactivate()
{
    // A null target raises here, before the particles are switched off.
    mr::CheckNull(target)->SetActive(Bool::From(false));
    SetParticles(Bool::From(false));
}

void EffectActivator::SetParticles(Bool on)
{
    if (!rx::Alive(particles))
        return;
    // The object is activated first so that Play acts on an active particle system. Switching off
    // has no separate stop; deactivating the object is the whole of it.
    particles->get_gameObject()->SetActive(on);
    if (on.IsTrue())
        particles->Play();
}

// --- EventFollower ---

void EventFollower::Awake() { animator = GetComponent<QuarnEngine::Animator>(); }
void EventFollower::OnEnable() { Listen(this); }
void EventFollower::OnDisable() { StopListening(this); }

List<ManagedString*>* EventFollower::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kMoveTargetEvent, kMoveTargetPointEvent});
}

// The two events differ in payload: one carries a Transform, whose position is read now and not
// followed afterwards, the other a boxed Vector2.
void EventFollower::HandleEvent(ManagedObject* self, GameEvent* event)
{
    EventFollower* own = static_cast<EventFollower*>(self);
    if (rx::EventIs(event, kMoveTargetEvent))
    {
        // Missing data or data of another type gives null, and the event is dropped quietly,
        // unlike the point event below, which raises in both cases.
        if (auto* target = mr::As<QuarnEngine::Transform>(event->data))
        {
            const QuarnEngine::Vector3 at = target->get_position();
            own->MoveTo(at.x, at.y);
        }
        return;
    }
    if (!rx::EventIs(event, kMoveTargetPointEvent))
        return;
    ManagedObject* boxed = mr::CheckNull(event->data);
    // The type is verified before unboxing because the cast below reads the box's memory as a
    // Vector2 without any check of its own.
    if (mr::IsInstance(boxed, mr::ClassOf<QuarnEngine::Vector2>()) == nullptr)
        mr::RaiseInvalidCast();
    const QuarnEngine::Vector2 point = *static_cast<QuarnEngine::Vector2*>(mr::ObjectUnbox(boxed));
    own->MoveTo(point.x, point.y);
}

void EventFollower::MoveTo(float x, float y)
{
    // The explicit time 0 restarts the marker even if it is already in that state, so two events
    // in a row each show it from the beginning.
    mr::CheckNull(animator)->Play(rx::Text(kMarkerState), -1, 0.0f);
    // Depth is always set to 0: a target at (3, 2, -5) puts the marker at (3, 2, 0).
    get_transform()->set_position(QuarnEngine::Vector3(x, y, 0.0f));
}

// --- LevelIdTag ---

void LevelIdTag::Start()
{
    // The test is made once, at Start. With fromLevelId 12, arriving from level 12 marks this
    // object's timed sensor as done, and arriving from level 11 changes nothing.
    if (PreviousLevel() != fromLevelId)
        return;
    const GameWorldServices* world = rx::World();
    if (world != nullptr && world->markTimedSensorDone != nullptr)
        world->markTimedSensorDone(get_gameObject());
}

// --- Registration ---

namespace
{
// The slots are in the order handler, then type list. Implements receives the address of each
// table, so they are kept at namespace scope rather than inside the definitions.
const EventListenerVTable kAnimatedAsListener = {&AnimatedEventObject::HandleEvent, &AnimatedEventObject::GetEventTypes};
const EventListenerVTable kBoolAsListener = {&AnimatorBoolOnEvent::HandleEvent, &AnimatorBoolOnEvent::GetEventTypes};
const EventListenerVTable kLayerAsListener = {&SortingLayerByLevel::HandleEvent, &SortingLayerByLevel::GetEventTypes};
const EventListenerVTable kFollowerAsListener = {&EventFollower::HandleEvent, &EventFollower::GetEventTypes};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(AnimatedEventObject)
{
    using namespace gamecore;
    typedef AnimatedEventObject A;
    builder.Name("", "AnimatedEventObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kAnimatedAsListener);
    builder.Field("animatorA", &A::animatorA, kFieldAttrPublic).Field("animatorB", &A::animatorB, kFieldAttrPublic);
    builder.Field("hiddenSprites", &A::hiddenSprites, kFieldAttrPublic);
    builder.Field("levelObjectIds", &A::levelObjectIds, kFieldAttrPublic);
    builder.Method("OnEnable", &A::OnEnable, kGamePrivate).Method("OnDisable", &A::OnDisable, kGamePrivate);
    // The message constant doubles as the method's registered name, which keeps the sender's text
    // and this method in step.
    builder.Method(rx::kActorFlagMessage, &A::ActorFlagChanged, kGamePublic);
    builder.Method("PlayFinale", &A::PlayFinale, kGamePublic).Method("UnlockGates", &A::UnlockGates, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(AnimatorStateByLevel)
{
    using namespace gamecore;
    typedef AnimatorStateByLevel A;
    builder.Name("", "AnimatorStateByLevel").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // Connects Construct to instance creation; soundName gets its default nowhere else.
    builder.Constructor(&A::Construct);
    builder.Field("playOnStart", &A::playOnStart, kFieldAttrPublic).Field("soundName", &A::soundName, kFieldAttrPublic);
    // Registered without the public attribute, unlike the two fields above: its value comes from
    // Awake and is not meant to be set from outside.
    builder.Field("animator", &A::animator);
    builder.Method("Awake", &A::Awake, kGamePrivate).Method("Start", &A::Start, kGamePrivate);
    builder.Method("Apply", &A::Apply, kGamePublic).Method(rx::kRequirementsMessage, &A::RequirementsChanged, kGamePublic);
    builder.Method("PlaySound", &A::PlaySound, kGamePublic).Method("UnlockGates", &A::UnlockGates, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(DelayedAnimatorTrigger)
{
    using namespace gamecore;
    typedef DelayedAnimatorTrigger D;
    builder.Name("", "DelayedAnimatorTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("spriteRenderer", &D::spriteRenderer, kFieldAttrPublic);
    // Show can be called by name as well, with the wanted state given directly instead of being
    // read from a flag.
    builder.Method(rx::kActorFlagMessage, &D::ActorFlagChanged, kGamePublic).Method("Show", &D::Show, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(AnimatorOnStart)
{
    using namespace gamecore;
    typedef AnimatorOnStart A;
    builder.Name("", "AnimatorOnStart").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("animator", &A::animator, kFieldAttrPublic);
    builder.Method(rx::kActorFlagMessage, &A::ActorFlagChanged, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(AnimatorBoolOnEvent)
{
    using namespace gamecore;
    typedef AnimatorBoolOnEvent A;
    builder.Name("", "AnimatorBoolOnEvent").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // Needed for the cast in Listen to hold: it ties the class to the listener interface the hub
    // works with.
    builder.Implements<EventListener>(&kBoolAsListener);
    builder.Constructor(&A::Construct);
    builder.Field("id", &A::id, kFieldAttrPublic).Field("animator", &A::animator, kFieldAttrPublic);
    builder.Method("OnEnable", &A::OnEnable, kGamePrivate).Method("OnDisable", &A::OnDisable, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SortingOrderOnEvent)
{
    using namespace gamecore;
    typedef SortingOrderOnEvent S;
    builder.Name("", "SortingOrderOnEvent").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // The class has no fields and listens to nothing, so these two names are its only entry
    // points.
    builder.Method("Send", &S::Send, kGamePublic).Method("SetSortingOrder", &S::SetSortingOrder, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SortingLayerByLevel)
{
    using namespace gamecore;
    typedef SortingLayerByLevel S;
    builder.Name("", "SortingLayerByLevel").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kLayerAsListener);
    builder.Field("attachPoints", &S::attachPoints, kFieldAttrPublic).Field("renderers", &S::renderers, kFieldAttrPublic);
    // Not public, because OnEnable and PlayDone look it up themselves when it is null.
    builder.Field("animator", &S::animator);
    builder.Method("OnEnable", &S::OnEnable, kGamePrivate).Method("OnDisable", &S::OnDisable, kGamePrivate);
    builder.Method("PlayDone", &S::PlayDone, kGamePublic).Method("UnlockGates", &S::UnlockGates, kGamePublic);
    builder.Method("ApplySortingLayer", &S::ApplySortingLayer, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EffectActivator)
{
    using namespace gamecore;
    typedef EffectActivator E;
    builder.Name("", "EffectActivator").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("target", &E::target, kFieldAttrPublic).Field("particles", &E::particles, kFieldAttrPublic);
    builder.Field("animator", &E::animator);
    builder.Method("Awake", &E::Awake, kGamePrivate);
    builder.Method("Activate", &E::Activate, kGamePublic).Method("Deactivate", &E::Deactivate, kGamePublic);
    builder.Method("SetParticles", &E::SetParticles, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EventFollower)
{
    using namespace gamecore;
    typedef EventFollower E;
    builder.Name("", "EventFollower").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kFollowerAsListener);
    // Filled by Awake, which must have run before the first MoveTo.
    builder.Field("animator", &E::animator);
    builder.Method("Awake", &E::Awake, kGamePrivate);
    builder.Method("OnEnable", &E::OnEnable, kGamePrivate).Method("OnDisable", &E::OnDisable, kGamePrivate);
    builder.Method("MoveTo", &E::MoveTo, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelIdTag)
{
    using namespace gamecore;
    typedef LevelIdTag L;
    builder.Name("", "LevelIdTag").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("fromLevelId", &L::fromLevelId, kFieldAttrPublic);
    builder.Method("Start", &L::Start, kGamePrivate);
}

// A new reaction class needs a line here besides its type definition to become part of the
// assembly.
void AddSceneReactionClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<AnimatedEventObject>();
    assembly.Add<AnimatorStateByLevel>();
    assembly.Add<DelayedAnimatorTrigger>();
    assembly.Add<AnimatorOnStart>();
    assembly.Add<AnimatorBoolOnEvent>();
    assembly.Add<SortingOrderOnEvent>();
    assembly.Add<SortingLayerByLevel>();
    assembly.Add<EffectActivator>();
    assembly.Add<EventFollower>();
    assembly.Add<LevelIdTag>();
}
