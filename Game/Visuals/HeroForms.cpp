/*
 * Shows one hero in two forms, a skeleton rig and a sprite, and plays moves on either. Both
 * components hear the two form events through the event hub, and each switches its own renderer,
 * so one event shows one form and hides the other. Each finds the hero through its transform's
 * parent and the world's table. Rig moves go to track 0 of the skeleton's animation state, whose
 * notifications come back to set the time scale and to end the hero's turn. The sprite form
 * ignores moves and colours while its renderer is off; the rig takes them even when hidden.
 */
#include "Game/Visuals/HeroForms.h"

#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kHeroSpriteFormEvent = "HeroSpriteFormShown";
const char* const kHeroSkeletonFormEvent = "HeroSkeletonFormShown";

// Skeleton data need not hold all of these: each move first looks its names up with RigHas and
// does nothing when one is missing.
const char* const kRigWalk = "walk";
const char* const kRigIdle = "idle";
const char* const kRigOnce = "turn";
const char* const kRigStartA = "action_start";
const char* const kRigHoldA = "action_loop";
const char* const kRigEndA = "action_end";
const char* const kRigStartB = "handover_start";
const char* const kRigHoldB = "handover_loop";
const char* const kRigEndB = "handover_end";
const char* const kRigStartC = "pose_c_start";
const char* const kRigHoldC = "pose_c_loop";
const char* const kRigEndC = "pose_c_end";
const char* const kRigStartD = "pose_d_start";
const char* const kRigHoldD = "pose_d_loop";
const char* const kRigEndD = "pose_d_end";
const char* const kRigEventText = "RigAnimationDriver: track ";

const char* const kSpriteStateWalk = "Walk";
const char* const kSpriteStateIdle = "Idle";
const char* const kSpriteStateOnce = "Turn";
const char* const kSpriteStatePoseA = "PoseA";
const char* const kSpriteStatePoseB = "PoseB";
const char* const kSpriteStatePoseEnd = "PoseEnd";
const char* const kSpriteStatePoseC = "PoseC";
const char* const kSpriteStatePoseCEnd = "PoseCEnd";

namespace
{
using System::Collections::Generic::List;

const float kRigWalkBaseSpeed = 2.0f;
const float kRigWalkSpeedFactor = 0.5f * 0.5f;
const float kRigWalkScale = 1.4f;

// The case numbers of the two form events.
enum FormCase : int32_t
{
    kFormCaseSprite = 0,
    kFormCaseSkeleton = 1,
};

ManagedString* FormText(const char* text) { return mr::StringFromUtf8(text); }

bool FormAlive(QuarnEngine::Object* object) { return tweensupport::IsAlive(object); }

// Compares the type text and gives -1 for a null event, an event without a type and any other
// event. Both handlers take a negative result as not theirs and change nothing.
int32_t FormCaseOf(GameEvent* event)
{
    ManagedString* type = event != nullptr ? event->GetEventType() : nullptr;
    if (type == nullptr)
        return -1;
    const std::string text = mr::StringToUtf8(type);
    if (text == kHeroSpriteFormEvent)
        return kFormCaseSprite;
    if (text == kHeroSkeletonFormEvent)
        return kFormCaseSkeleton;
    return -1;
}

// The Hero component of the form's parent, through the world's table.
ManagedObject* HeroOfParent(QuarnEngine::Component* form)
{
    // Null comes back without a parent, a table or its findHero entry. Callers keep the result, so
    // the rig, which asks once in Start, does not follow a later change of parent, while the
    // sprite form asks again each time it is enabled.
    QuarnEngine::Transform* parent = form->get_transform()->GetParent();
    const GameWorldServices* world = GetGameWorldServices();
    if (parent == nullptr || world == nullptr || world->findHero == nullptr)
        return nullptr;
    return world->findHero(parent->get_gameObject());
}

// The hero's return to idle: its turn has ended.
void HeroReturnToIdle(ManagedObject* hero)
{
    const GameWorldServices* world = GetGameWorldServices();
    if (world != nullptr && world->heroTurnComplete != nullptr)
        world->heroTurnComplete(hero);
}

// Without the table entry the speed counts as 0, which slows the walk to a scale of 0.7 rather
// than stopping it.
float HeroMotorSpeed(ManagedObject* hero)
{
    const GameWorldServices* world = GetGameWorldServices();
    return world != nullptr && world->heroMotorSpeed != nullptr ? world->heroMotorSpeed(hero) : 0.0f;
}

// Gives empty text for no state, a track with nothing on it or an unnamed entry. That equals none
// of the animation names, so callers compare without a null check of their own.
std::string EntryName(SkeletonKit::AnimationState* state, int32_t track)
{
    SkeletonKit::TrackEntry* entry = state != nullptr ? state->GetCurrent(track) : nullptr;
    ManagedString* name = entry != nullptr ? entry->get_AnimationName() : nullptr;
    return name != nullptr ? mr::StringToUtf8(name) : std::string();
}

// --- The kit's notifications, bound to the driver ---

void RigStartEntry(RigAnimationDriver* driver, SkeletonKit::AnimationState* state, int32_t track)
{
    driver->OnAnimationStart(state, track);
}
void RigEventEntry(RigAnimationDriver* driver, SkeletonKit::AnimationState* state, int32_t track, SkeletonKit::Event* key)
{
    driver->OnAnimationEvent(state, track, key);
}
void RigCompleteEntry(RigAnimationDriver* driver, SkeletonKit::AnimationState* state, int32_t track, int32_t loops)
{
    driver->OnAnimationComplete(state, track, loops);
}
}  // namespace

// --- RigAnimationDriver ---

void RigAnimationDriver::Construct(ManagedObject* self) { static_cast<RigAnimationDriver*>(self)->baseTimeScale = 1.0f; }

void RigAnimationDriver::Awake() { skeleton = get_gameObject()->GetComponent<SkeletonKit::SkeletonAnimation>(); }

SkeletonKit::AnimationState* RigAnimationDriver::GetState()
{
    if (state == nullptr)
        state = mr::CheckNull(skeleton)->get_AnimationState();
    return state;
}

void RigAnimationDriver::Start()
{
    // The order matters. The walk's start handler reads the hero, so it is looked up before
    // anything is played here; the handlers are added before PlayIdle, so that the first idle is
    // already among the starts they can see.
    hero = HeroOfParent(this);
    SkeletonKit::AnimationState* animations = mr::CheckNull(GetState());
    animations->add_Start(mr::DelegateFromFunction<SkeletonKit::StartEndDelegate>(this, &RigStartEntry));
    animations->add_Event(mr::DelegateFromFunction<SkeletonKit::EventDelegate>(this, &RigEventEntry));
    animations->add_Complete(mr::DelegateFromFunction<SkeletonKit::CompleteDelegate>(this, &RigCompleteEntry));
    PlayIdle();
    // A skeleton without one of a pair gets no mix for it, as an operation
    // that names a missing animation does nothing.
    const char* const mixes[4][2] = {{kRigStartA, kRigEndA}, {kRigStartB, kRigEndB}, {kRigWalk, kRigIdle}, {kRigIdle, kRigWalk}};
    // Mixes have a direction, which is why walk and idle are listed both ways. Both names must
    // exist before SetMix is called.
    for (const auto& mix : mixes)
        if (skeleton->HasAnimation(FormText(mix[0])).IsTrue() && skeleton->HasAnimation(FormText(mix[1])).IsTrue())
            animations->SetMix(FormText(mix[0]), FormText(mix[1]), kRigMixSeconds);
    // The listener is this same object under the interface's pointer type, not a separate one. The
    // hub's calls reach the static HandleEvent through the table registered below, and it casts
    // self back; OnDisable has to pass the same pointer.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void RigAnimationDriver::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

List<ManagedString*>* RigAnimationDriver::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kHeroSpriteFormEvent, kHeroSkeletonFormEvent});
}

void RigAnimationDriver::HandleEvent(ManagedObject* self, GameEvent* event)
{
    RigAnimationDriver* driver = static_cast<RigAnimationDriver*>(self);
    const int32_t which = FormCaseOf(event);
    if (which < 0)
        return;
    QuarnEngine::MeshRenderer* renderer = driver->get_gameObject()->GetComponent<QuarnEngine::MeshRenderer>();
    // Only the renderer is switched: the skeleton event turns it on, the sprite event off. The
    // component stays as it is, so a hidden rig still takes moves and still has its handlers
    // attached.
    mr::CheckNull(renderer)->set_enabled(Bool::From(which == kFormCaseSkeleton));
}

namespace
{
// Whether every named animation is in the driver's skeleton.
bool RigHas(RigAnimationDriver* driver, std::initializer_list<const char*> names)
{
    SkeletonKit::SkeletonAnimation* skeleton = mr::CheckNull(driver->skeleton);
    for (const char* name : names)
        if (!skeleton->HasAnimation(FormText(name)).IsTrue())
            return false;
    return true;
}

// The first animation set on track 0, the second queued after it.
void RigSetThenQueue(RigAnimationDriver* driver, const char* first, const char* then, bool thenLoops)
{
    SkeletonKit::AnimationState* state = mr::CheckNull(driver->GetState());
    // The first animation is set without looping, so that it has an end after which the queued one
    // can follow. Names are taken as present; callers check with RigHas first.
    state->SetAnimation(0, FormText(first), Bool::From(false));
    state->AddAnimation(0, FormText(then), Bool::From(thenLoops), 0.0f);
}

void RigGesture(RigAnimationDriver* driver, const char* first, const char* then, bool thenLoops)
{
    // Both or neither: if the second name is missing the first is not played, and the current
    // animation goes on.
    if (RigHas(driver, {first, then}))
        RigSetThenQueue(driver, first, then, thenLoops);
}
}  // namespace

void RigAnimationDriver::PlayWalk()
{
    // Asking again while the walk is current changes nothing. Setting it anew would start the loop
    // from its beginning, so frequent calls would keep the walk from ever getting far.
    if (!RigHas(this, {kRigWalk}) || mr::StringToUtf8(CurrentAnimationName()) == kRigWalk)
        return;
    GetState()->SetAnimation(0, FormText(kRigWalk), Bool::From(true));
}

void RigAnimationDriver::PlayIdle()
{
    // Sets idle even when it is already playing, which restarts it; ReturnToIdle below leaves a
    // running idle alone.
    if (RigHas(this, {kRigIdle}))
        mr::CheckNull(GetState())->SetAnimation(0, FormText(kRigIdle), Bool::From(true));
}

void RigAnimationDriver::ReturnToIdle()
{
    if (RigHas(this, {kRigIdle}) && EntryName(GetState(), 0) != kRigIdle)
        mr::CheckNull(GetState())->SetAnimation(0, FormText(kRigIdle), Bool::From(true));
}

void RigAnimationDriver::PlayOnce()
{
    if (RigHas(this, {kRigOnce}))
        mr::CheckNull(GetState())->SetAnimation(0, FormText(kRigOnce), Bool::From(false));
}

void RigAnimationDriver::BeginPoseA() { RigGesture(this, kRigStartA, kRigHoldA, true); }
void RigAnimationDriver::EndPoseA() { RigGesture(this, kRigEndA, kRigIdle, true); }
void RigAnimationDriver::BeginPoseB() { RigGesture(this, kRigStartB, kRigHoldB, true); }
void RigAnimationDriver::EndPoseB() { RigGesture(this, kRigEndB, kRigIdle, true); }
// The hold of pose C is queued without looping, unlike those of A, B and D, and nothing is queued
// behind it: track 0 gets its next animation from a later call such as EndPoseC.
void RigAnimationDriver::BeginPoseC() { RigGesture(this, kRigStartC, kRigHoldC, false); }
void RigAnimationDriver::EndPoseC() { RigGesture(this, kRigEndC, kRigIdle, true); }

void RigAnimationDriver::BeginPoseD()
{
    // Gesture D is begun only when its end is there too.
    if (RigHas(this, {kRigHoldD, kRigStartD, kRigEndD}))
        RigSetThenQueue(this, kRigStartD, kRigHoldD, true);
}

void RigAnimationDriver::EndPoseD() { RigGesture(this, kRigEndD, kRigIdle, true); }

void RigAnimationDriver::SetColor(float r, float g, float b, float a) { mr::CheckNull(skeleton)->SetTint(r, g, b, a); }

QuarnEngine::Color RigAnimationDriver::GetColor() { return mr::CheckNull(skeleton)->GetTint(); }

Bool RigAnimationDriver::HasSkeleton() { return Bool::From(FormAlive(skeleton)); }

ManagedString* RigAnimationDriver::CurrentAnimationName()
{
    SkeletonKit::AnimationState* animations = FormAlive(skeleton) ? GetState() : nullptr;
    return FormText(EntryName(animations, 0).c_str());
}

void RigAnimationDriver::OnAnimationStart(SkeletonKit::AnimationState* animationState, int32_t track)
{
    // Runs at each start, so leaving the walk puts the base scale back. The hero's speed is read
    // just once per start; a change of speed during the walk has no effect until the walk starts
    // anew.
    float scale = baseTimeScale;
    if (EntryName(animationState, track) == kRigWalk)
    {
        const float speed = HeroMotorSpeed(mr::CheckNull(hero));
        // A speed of 2 gives (0 * 0.25 + 1) * 1.4 = 1.4, a speed of 6 gives (4 * 0.25 + 1) * 1.4 =
        // 2.8, and 0 gives (-2 * 0.25 + 1) * 1.4 = 0.7. The result would reach 0 at a speed of -2.
        scale = ((speed - kRigWalkBaseSpeed) * kRigWalkSpeedFactor + 1.0f) * kRigWalkScale;
    }
    mr::CheckNull(skeleton)->set_timeScale(scale);
}

void RigAnimationDriver::OnAnimationEvent(SkeletonKit::AnimationState* animationState, int32_t track, SkeletonKit::Event* key)
{
    mr::CheckNull(key);
    const std::string line = std::string(kRigEventText) + std::to_string(track) + " " + EntryName(animationState, track) + ": event " +
                             mr::StringToUtf8(key->get_Name()) + " (" + std::to_string(key->get_Int()) + ")";
    QuarnEngine::ScriptDebug::LogToDefaultLogger(FormText(line.c_str()));
}

void RigAnimationDriver::OnAnimationComplete(SkeletonKit::AnimationState* animationState, int32_t track, int32_t)
{
    if (EntryName(animationState, track) != kRigOnce)
        return;
    QuarnEngine::MeshRenderer* renderer = get_gameObject()->GetComponent<QuarnEngine::MeshRenderer>();
    // Only a rig on show may end the hero's turn from here. A hidden or inactive one goes back to
    // idle by itself, since the turn animation does not loop and PlayOnce queues nothing behind
    // it.
    if (get_gameObject()->get_activeInHierarchy().IsTrue() && mr::CheckNull(renderer)->get_enabled().IsTrue())
        HeroReturnToIdle(mr::CheckNull(hero));
    else
        PlayIdle();
}

// --- RendererBlinkOnEvent ---

void RendererBlinkOnEvent::Awake()
{
    animator = get_gameObject()->GetComponent<QuarnEngine::Animator>();
    spriteRenderer = get_gameObject()->GetComponent<QuarnEngine::SpriteRenderer>();
}

void RendererBlinkOnEvent::OnEnable()
{
    // Looked up at each enabling, along with joining the hub. OnDisable leaves the hub again, so
    // the listener is added once per enabled period.
    hero = HeroOfParent(this);
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void RendererBlinkOnEvent::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

List<ManagedString*>* RendererBlinkOnEvent::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kHeroSpriteFormEvent, kHeroSkeletonFormEvent});
}

void RendererBlinkOnEvent::HandleEvent(ManagedObject* self, GameEvent* event)
{
    RendererBlinkOnEvent* form = static_cast<RendererBlinkOnEvent*>(self);
    const int32_t which = FormCaseOf(event);
    if (which >= 0)
        mr::CheckNull(form->spriteRenderer)->set_enabled(Bool::From(which == kFormCaseSprite));
}

void RendererBlinkOnEvent::PlayState(const char* stateName)
{
    // A move asked for while the sprite is hidden is dropped, and HandleEvent does not replay it
    // when the sprite is shown. The time of 0 asks for the state from its beginning.
    if (mr::CheckNull(spriteRenderer)->get_enabled().IsTrue())
        mr::CheckNull(animator)->Play(FormText(stateName), -1, 0.0f);
}

void RendererBlinkOnEvent::PlayWalk() { PlayState(kSpriteStateWalk); }
void RendererBlinkOnEvent::PlayIdle() { PlayState(kSpriteStateIdle); }
void RendererBlinkOnEvent::PlayOnce() { PlayState(kSpriteStateOnce); }
void RendererBlinkOnEvent::PlayPoseA() { PlayState(kSpriteStatePoseA); }
void RendererBlinkOnEvent::PlayPoseB() { PlayState(kSpriteStatePoseB); }
void RendererBlinkOnEvent::PlayPoseEnd() { PlayState(kSpriteStatePoseEnd); }
void RendererBlinkOnEvent::PlayPoseC() { PlayState(kSpriteStatePoseC); }
void RendererBlinkOnEvent::PlayPoseCEnd() { PlayState(kSpriteStatePoseCEnd); }

void RendererBlinkOnEvent::SetColor(float r, float g, float b, float a)
{
    if (mr::CheckNull(spriteRenderer)->get_enabled().IsTrue())
        spriteRenderer->set_color(QuarnEngine::Color(r, g, b, a));
}

void RendererBlinkOnEvent::ReturnToIdle()
{
    // The hero is tested for being alive, as its object can be destroyed while this reference
    // stays. The renderer test keeps a hidden sprite from ending a turn that the rig is showing.
    if (FormAlive(mr::As<QuarnEngine::Object>(hero)) && mr::CheckNull(spriteRenderer)->get_enabled().IsTrue())
        HeroReturnToIdle(hero);
}

// --- Registration ---

namespace
{
// Filled by position, handler first. The functions are static and take the object as self because
// the table holds plain function pointers; the tables have static storage, as their addresses go
// to the type builder.
const EventListenerVTable kRigDriverAsListener = {&RigAnimationDriver::HandleEvent, &RigAnimationDriver::GetEventTypes};
const EventListenerVTable kSpriteFormAsListener = {&RendererBlinkOnEvent::HandleEvent, &RendererBlinkOnEvent::GetEventTypes};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(RigAnimationDriver)
{
    using namespace gamecore;
    typedef RigAnimationDriver R;
    builder.Name("", "RigAnimationDriver").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kRigDriverAsListener);
    builder.Constructor(&R::Construct);
    builder.Field("skeleton", &R::skeleton).Field("state", &R::state);
    // Among the fields baseTimeScale alone gets the public attribute; Construct gives it 1, the
    // scale for animations other than the walk.
    builder.Field("baseTimeScale", &R::baseTimeScale, kFieldAttrPublic).Field("hero", &R::hero);
    builder.Method("Awake", &R::Awake, kGamePrivate).Method("Start", &R::Start, kGamePrivate);
    builder.Method("OnDisable", &R::OnDisable, kGamePrivate);
    builder.Method("PlayWalk", &R::PlayWalk, kGamePublic).Method("PlayIdle", &R::PlayIdle, kGamePublic);
    builder.Method("ReturnToIdle", &R::ReturnToIdle, kGamePublic).Method("SetEnterSide", &R::SetEnterSide, kGamePublic);
    builder.Method("PlayOnce", &R::PlayOnce, kGamePublic);
    builder.Method("BeginPoseA", &R::BeginPoseA, kGamePublic).Method("EndPoseA", &R::EndPoseA, kGamePublic);
    builder.Method("BeginPoseB", &R::BeginPoseB, kGamePublic).Method("EndPoseB", &R::EndPoseB, kGamePublic);
    builder.Method("BeginPoseC", &R::BeginPoseC, kGamePublic).Method("EndPoseC", &R::EndPoseC, kGamePublic);
    builder.Method("BeginPoseD", &R::BeginPoseD, kGamePublic).Method("EndPoseD", &R::EndPoseD, kGamePublic);
    builder.Method("SetColor", &R::SetColor, kGamePublic).Method("GetColor", &R::GetColor, kGamePublic);
    builder.Method("CurrentAnimationName", &R::CurrentAnimationName, kGamePublic).Method("HasSkeleton", &R::HasSkeleton, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RendererBlinkOnEvent)
{
    using namespace gamecore;
    typedef RendererBlinkOnEvent F;
    builder.Name("", "RendererBlinkOnEvent").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kSpriteFormAsListener);
    builder.Field("hero", &F::hero).Field("animator", &F::animator).Field("spriteRenderer", &F::spriteRenderer);
    builder.Method("Awake", &F::Awake, kGamePrivate).Method("OnEnable", &F::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &F::OnDisable, kGamePrivate);
    builder.Method("PlayWalk", &F::PlayWalk, kGamePublic).Method("PlayIdle", &F::PlayIdle, kGamePublic);
    builder.Method("PlayOnce", &F::PlayOnce, kGamePublic);
    builder.Method("PlayPoseA", &F::PlayPoseA, kGamePublic).Method("PlayPoseB", &F::PlayPoseB, kGamePublic);
    builder.Method("PlayPoseEnd", &F::PlayPoseEnd, kGamePublic).Method("PlayPoseC", &F::PlayPoseC, kGamePublic);
    builder.Method("PlayPoseCEnd", &F::PlayPoseCEnd, kGamePublic).Method("SetColor", &F::SetColor, kGamePublic);
    builder.Method("ReturnToIdle", &F::ReturnToIdle, kGamePublic);
}

void AddHeroFormClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RigAnimationDriver>();
    assembly.Add<RendererBlinkOnEvent>();
}
