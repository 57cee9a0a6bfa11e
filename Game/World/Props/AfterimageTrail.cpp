/*
 * Turns an actor flag's change into a timed reveal with a ghosted flight, or into an immediate
 * show or hide while the scene is not ready. OnActorFlagChanged picks the path; the timed one runs
 * TrailRevealRoutine as a coroutine, which starts the leader's first move tween. From there the
 * tween engine drives the flight by message name: each step calls OnLeaderStep, and each arrival
 * calls OnWaypointReached, which starts the next leg or hides the ghosts. Start must have filled
 * the ghost list for copies to appear; with an empty list the leader flies alone.
 */
#include "Game/World/Props/AfterimageTrail.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
// With this default fader A starts at 0 s, the leader at 0.3 s, and fader B with the trigger and
// sound at 0.3 + 0.6 = 0.9 s.
const float kTrailDefaultStepDelay = 0.3f;

// Each value picks one function of the visuals table. Starter values serve faders A and B, trigger
// values serve fadeTrigger; Show applies the state at once and Fade runs a transition.
enum TrailFader
{
    kTrailStarterShow,
    kTrailStarterFade,
    kTrailTriggerShow,
    kTrailTriggerFade,
};

// Looks the function up on each call and does nothing when the fader is unset or destroyed, the
// table is absent or its entry is empty. Callers can therefore pass their fields unchecked. `show`
// gives the direction, so a Show kind with false hides at once.
void TrailFaderCall(TrailFader kind, QuarnEngine::Component* fader, bool show)
{
    if (!tweensupport::IsAlive(fader))
        return;
    const GameVisualServices* visuals = GetGameVisualServices();
    if (visuals == nullptr)
        return;
    void (*call)(ManagedObject*, bool) = nullptr;
    switch (kind)
    {
    case kTrailStarterShow: call = visuals->fadeStarterShowNow; break;
    case kTrailStarterFade: call = visuals->fadeStarterFade; break;
    case kTrailTriggerShow: call = visuals->fadeTriggerShowNow; break;
    case kTrailTriggerFade: call = visuals->fadeTriggerFade; break;
    }
    if (call != nullptr)
        call(fader, show);
}

// The reveal's three beats.
struct TrailRevealRoutine : mr::Iterator
{
    AfterimageTrail* trail;
    static Bool Step(mr::Iterator* self);
};
// The coroutine runner reaches Step through this table's MoveNext entry.
const mr::IteratorVTable kTrailRevealTable = {{}, &TrailRevealRoutine::Step};

// Each call runs one beat, stores the wait in `current` and the next beat in `state`, and returns
// true to be resumed after that wait. The waits are fixed times: the third beat does not wait for
// the flight to end, so long paths may still be in progress then.
Bool TrailRevealRoutine::Step(mr::Iterator* self)
{
    TrailRevealRoutine* routine = static_cast<TrailRevealRoutine*>(self);
    AfterimageTrail* trail = routine->trail;
    switch (routine->state)
    {
    case 0:
        TrailFaderCall(kTrailStarterFade, trail->faderA, true);
        routine->current = quarnapi::NewWaitForSeconds(trail->stepDelay);
        routine->state = 1;
        return Bool::From(true);
    case 1:
        // Read when the first wait is over, so a change of trailEnabled during that wait still
        // counts.
        if (trail->trailEnabled.IsTrue())
        {
            trail->MoveToWaypoint(0);
            routine->current = quarnapi::NewWaitForSeconds(2.0f * trail->stepDelay);
            routine->state = 2;
            return Bool::From(true);
        }
        // Without a trail there is no second wait: fader B, the sound and the trigger follow right
        // here, one stepDelay after fader A.
        [[fallthrough]];
    case 2:
        TrailFaderCall(kTrailStarterFade, trail->faderB, true);
        WorldPlaySfx(trail->revealSound);
        TrailFaderCall(kTrailTriggerFade, trail->fadeTrigger, true);
        routine->current = nullptr;
        // No case handles -1, so a further call lands in the default branch and reports the end
        // again without replaying a beat.
        routine->state = -1;
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

ManagedString* TrailText(const char* text) { return mr::StringFromUtf8(text); }

// The class of the box follows from the static type of the argument, so the caller's type decides
// what the reader of the box finds.
template<class T>
ManagedObject* TrailBox(const T& value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

std::string TrailKey(const char* key, const char* suffix) { return std::string(key) + suffix; }

// A boxed int32 or float as int32; anything else 0.
int32_t TrailIndexOf(ManagedObject* boxed)
{
    // A null argument counts as index 0, so OnWaypointReached would go on towards waypoint 1 if
    // there is one.
    if (boxed == nullptr)
        return 0;
    if (mr::ObjectGetClass(boxed) == mr::ClassOf<int32_t>())
        return *static_cast<int32_t*>(mr::ObjectUnbox(boxed));
    // The cast drops the fraction: 2.9 becomes 2.
    if (mr::ObjectGetClass(boxed) == mr::ClassOf<float>())
        return static_cast<int32_t>(*static_cast<float*>(mr::ObjectUnbox(boxed)));
    return 0;
}
}  // namespace

// The iterator type is private to this source, so it is declared here, ahead of the mr::New in
// RevealRoutine, and not in the header.
QUARN_DECLARE_MANAGED_TYPE(TrailRevealRoutine);

// Both lists are created here because the other methods use them without a null check, even when
// Start makes no ghosts.
void AfterimageTrail::Construct(ManagedObject* self)
{
    AfterimageTrail* trail = static_cast<AfterimageTrail*>(self);
    trail->stepDelay = kTrailDefaultStepDelay;
    trail->ghosts = mr::New<System::Collections::Generic::List<ManagedObject*>>();
    trail->history = mr::New<System::Collections::Generic::List<QuarnEngine::Vector3>>();
}

// The faders are hidden whether or not there is a trail, so the level begins in the state the
// reveal starts from.
void AfterimageTrail::Start()
{
    if (tweensupport::IsAlive(leader) && trailEnabled.IsTrue())
        CreateGhosts();
    HideNow();
}

void AfterimageTrail::OnActorFlagChanged(ManagedObject* flagSource)
{
    const GameWorldServices* world = GetGameWorldServices();
    bool isSet = false;
    // readActorFlag returns false for an object that is no actor flag, and isSet means something
    // only when it returns true. All the checks therefore come before the first use of isSet.
    if (flagSource == nullptr || world == nullptr || world->readActorFlag == nullptr ||
        !world->readActorFlag(flagSource, &isSet))
        return;
    if (isSet)
    {
        if (WorldSceneReady())
            StartCoroutine(RevealRoutine());
        else
            ShowNow();
    }
    else if (WorldSceneReady())
        FadeOutAll();
    else
        HideNow();
}

void AfterimageTrail::HideNow()
{
    TrailFaderCall(kTrailStarterShow, faderA, false);
    TrailFaderCall(kTrailStarterShow, faderB, false);
    TrailFaderCall(kTrailTriggerShow, fadeTrigger, false);
}

void AfterimageTrail::ShowNow()
{
    TrailFaderCall(kTrailStarterShow, faderA, true);
    TrailFaderCall(kTrailStarterShow, faderB, true);
    TrailFaderCall(kTrailTriggerShow, fadeTrigger, true);
}

void AfterimageTrail::FadeOutAll()
{
    TrailFaderCall(kTrailStarterFade, faderA, false);
    TrailFaderCall(kTrailStarterFade, faderB, false);
    TrailFaderCall(kTrailTriggerFade, fadeTrigger, false);
}

// Destroyed ghosts are skipped but keep their entries, so the indices of the others, and with them
// their places in the chain, do not shift.
void AfterimageTrail::SetGhostsActive(Bool on)
{
    for (int32_t i = 0; i < ghosts->get_Count(); ++i)
    {
        QuarnEngine::GameObject* ghost = static_cast<QuarnEngine::GameObject*>(ghosts->get_Item(i));
        if (tweensupport::IsAlive(ghost))
            ghost->SetActive(on);
    }
}

// Expects a live leader, which Start checks before calling. Run a second time it would append ten
// more copies to the list.
void AfterimageTrail::CreateGhosts()
{
    QuarnEngine::GameObject* source = leader->get_gameObject();
    QuarnEngine::Transform* parent = leader->get_transform()->GetParent();
    for (int32_t i = 0; i < kTrailGhostCount; ++i)
    {
        QuarnEngine::GameObject* ghost = QuarnEngine::Object::Instantiate(source);
        // A failed copy leaves the list shorter than kTrailGhostCount, which is why OnLeaderStep
        // also limits its loop by the list's size.
        if (ghost == nullptr)
            continue;
        // The copies become siblings of the leader. As its children they would move along with it
        // and could not trail behind.
        ghost->get_transform()->SetParent(parent);
        // The alpha falls evenly with the index: ghost 0 gets 0.99, ghost 5 gets 0.5 x 0.99 =
        // 0.495. A copy without a sprite renderer keeps its look.
        if (QuarnEngine::SpriteRenderer* renderer = ghost->GetComponent<QuarnEngine::SpriteRenderer>())
            renderer->set_color(QuarnEngine::Color(1.0f, 1.0f, 1.0f, (1.0f - static_cast<float>(i) / 10.0f) * 0.99f));
        ghosts->Add(ghost);
    }
    // The copies stay hidden until MoveToWaypoint starts a leg.
    SetGhostsActive(Bool::From(false));
}

// Only builds the iterator; no beat runs until StartCoroutine advances it, and the first advance
// enters at state 0.
System::Collections::IEnumerator* AfterimageTrail::RevealRoutine()
{
    TrailRevealRoutine* routine = mr::New<TrailRevealRoutine>();
    routine->trail = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

int32_t AfterimageTrail::WaypointCount()
{
    return waypoints != nullptr ? waypoints->length : 0;
}

// `index` is the waypoint already reached, and the flight goes to index + 1. With three waypoints,
// 0 leads to 1, arrival at 1 leads to 2, and arrival at 2 hides the ghosts. Waypoint 0 itself is
// never read for a position: the leader sets off from wherever it stands.
void AfterimageTrail::MoveToWaypoint(int32_t index)
{
    const int32_t next = index + 1;
    if (next >= WaypointCount() || !tweensupport::IsAlive(leader))
        return;
    QuarnEngine::Transform* point = waypoints->Get(next);
    if (!tweensupport::IsAlive(point))
        return;
    // The position is boxed by value, so moving the waypoint during the leg does not change the
    // destination.
    const QuarnEngine::Vector3 target = point->get_position();
    // The tween runs on the leader's object while the message handlers live on this component, so
    // this object is passed as the target of both callbacks.
    QuarnEngine::GameObject* self = get_gameObject();
    const std::string updateTarget = TrailKey(kTweenKeyUpdateCallback, kTweenTargetSuffix);
    const std::string completeArg = TrailKey(kTweenKeyCompleteCallback, kTweenCallbackArgSuffix);
    const std::string completeTarget = TrailKey(kTweenKeyCompleteCallback, kTweenTargetSuffix);
    // Eighteen slots hold nine key and value pairs, keys at even indices. Another option needs two
    // more slots.
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 18));
    pairs->Set(0, TrailText(kTweenKeyPosition));
    pairs->Set(1, TrailBox(target));
    pairs->Set(2, TrailText(kTweenKeySpeed));
    pairs->Set(3, TrailBox(kTrailSpeed));
    pairs->Set(4, TrailText(kTweenKeyEasing));
    pairs->Set(5, TrailBox(static_cast<EasingKind>(kTrailEasing)));
    // The cast makes the box an EasingKind; boxing the constant as it is would produce a plain
    // int32.
    pairs->Set(6, TrailText(kTweenKeyUseLocal));
    pairs->Set(7, TrailBox(Bool::From(false)));
    pairs->Set(8, TrailText(kTweenKeyUpdateCallback));
    pairs->Set(9, TrailText(WorldMessage("TrailStepMessage")));
    // The name comes from the same WorldMessage key that registers OnLeaderStep below, and
    // likewise for the completion message. The two sides must stay in step or the callback finds
    // no method.
    pairs->Set(10, TrailText(updateTarget.c_str()));
    pairs->Set(11, self);
    pairs->Set(12, TrailText(kTweenKeyCompleteCallback));
    pairs->Set(13, TrailText(WorldMessage("WaypointReachedMessage")));
    pairs->Set(14, TrailText(completeArg.c_str()));
    pairs->Set(15, TrailBox(next));
    // This number comes back as the argument of OnWaypointReached and is all that tells it which
    // leg has ended.
    pairs->Set(16, TrailText(completeTarget.c_str()));
    pairs->Set(17, self);
    TweenEngine::StartMoveTween(leader->get_gameObject(), TweenEngine::MakeArgTable(pairs));
    SetGhostsActive(Bool::From(true));
}

void AfterimageTrail::OnWaypointReached(ManagedObject* boxedIndex)
{
    const int32_t index = TrailIndexOf(boxedIndex);
    if (index < WaypointCount() - 1)
        MoveToWaypoint(index);
    else
        SetGhostsActive(Bool::From(false));
}

void AfterimageTrail::OnLeaderStep()
{
    if (!tweensupport::IsAlive(leader))
        return;
    // The newest position goes to the front, so entry 0 is the leader's current place and higher
    // entries are older.
    history->Insert(0, leader->get_transform()->get_position());
    if (history->get_Count() > kTrailHistoryLimit)
    {
        // Cutting from 21 down to 10 means that, once the history has filled, the cut happens on
        // every eleventh step and not on each one. Removing from the end moves no other entries.
        while (history->get_Count() > kTrailGhostCount)
            history->RemoveAt(history->get_Count() - 1);
    }
    const int32_t count = history->get_Count();
    // Each link waits on the one before (a square root and a division): the
    // point just placed is carried to the next link rather than read back.
    QuarnEngine::Vector3 previous = count > 1 ? history->get_Item(0) : QuarnEngine::Vector3::Zero();
    for (int32_t i = 1; i < kTrailGhostCount && i < count; ++i)
    {
        // The link keeps its direction and is set kTrailChainSpacing from its predecessor. The
        // result is written back, so the next step pulls on the placed points and not on the
        // recorded path. Example along x: positions 0, then 0.06 give 0.06, 0.01; the leader at
        // 0.12 then gives 0.12, 0.07, 0.02.
        const QuarnEngine::Vector3 direction = QuarnEngine::Vector3::Normalize(history->get_Item(i) - previous);
        previous = previous + kTrailChainSpacing * direction;
        history->set_Item(i, previous);
    }
    // In the first steps the history is shorter than the chain, and ghosts without an entry stay
    // where they are. Ghost 0 sits exactly on the leader.
    for (int32_t j = 0; j < kTrailGhostCount && j < count && j < ghosts->get_Count(); ++j)
        PlaceGhost(j, history->get_Item(j));
}

// j indexes the two fixed look-up arrays as well as the list, so it must stay below
// kTrailGhostCount and the list's size; the loop in OnLeaderStep ensures both.
void AfterimageTrail::PlaceGhost(int32_t j, QuarnEngine::Vector3 position)
{
    ManagedObject* item = ghosts->get_Item(j);
    // A live transform looked up from this same ghost is still its transform
    // (a transform never moves to another game object and goes with its own).
    if (ghostLookedUp[j] == item && tweensupport::IsAlive(ghostTransform[j]))
    {
        ghostTransform[j]->set_position(position);
        return;
    }
    QuarnEngine::GameObject* ghost = static_cast<QuarnEngine::GameObject*>(item);
    if (!tweensupport::IsAlive(ghost))
        return;
    QuarnEngine::Transform* transform = ghost->get_transform();
    // Both halves of the look-up are stored together and only for a live ghost, so a stored
    // transform belongs to the object recorded beside it.
    ghostLookedUp[j] = item;
    ghostTransform[j] = transform;
    transform->set_position(position);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TrailRevealRoutine)
{
    builder.Name("", "<RevealRoutine>c__TrailIterator0").Base<mr::Iterator>().VTable(&kTrailRevealTable);
    builder.Field("trail", &TrailRevealRoutine::trail);
    // Registers Step under the name by which a managed enumerator is advanced.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(AfterimageTrail)
{
    using namespace gamecore;
    typedef AfterimageTrail T;
    builder.Name("", "AfterimageTrail").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("faderA", &T::faderA, kFieldAttrPublic).Field("faderB", &T::faderB, kFieldAttrPublic);
    builder.Field("fadeTrigger", &T::fadeTrigger, kFieldAttrPublic).Field("stepDelay", &T::stepDelay, kFieldAttrPublic);
    builder.Field("leader", &T::leader, kFieldAttrPublic).Field("waypoints", &T::waypoints, kFieldAttrPublic);
    builder.Field("revealSound", &T::revealSound, kFieldAttrPublic).Field("ghosts", &T::ghosts);
    builder.Field("history", &T::history).Field("trailEnabled", &T::trailEnabled, kFieldAttrPublic);
    builder.Method("Start", &T::Start, kGamePrivate);
    // Handlers that are called by message are registered under WorldMessage names instead of their
    // C++ names. A renamed C++ method keeps working, while a changed key breaks its sender.
    builder.Method(WorldMessage("ActorFlagChanged"), &T::OnActorFlagChanged, kGamePublic);
    builder.Method("HideNow", &T::HideNow, kGamePublic).Method("ShowNow", &T::ShowNow, kGamePublic);
    builder.Method("FadeOutAll", &T::FadeOutAll, kGamePublic).Method("SetGhostsActive", &T::SetGhostsActive, kGamePublic);
    builder.Method("CreateGhosts", &T::CreateGhosts, kGamePrivate).Method("RevealRoutine", &T::RevealRoutine, kGamePrivate);
    builder.Method("MoveToWaypoint", &T::MoveToWaypoint, kGamePrivate);
    builder.Method(WorldMessage("WaypointReachedMessage"), &T::OnWaypointReached, kGamePublic);
    builder.Method(WorldMessage("TrailStepMessage"), &T::OnLeaderStep, kGamePublic);
}

void AddAfterimageTrailClasses(mr::AssemblyBuilder& assembly)
{
    // The iterator needs its own entry because RevealRoutine allocates it as a managed object.
    assembly.Add<TrailRevealRoutine>();
    assembly.Add<AfterimageTrail>();
}
