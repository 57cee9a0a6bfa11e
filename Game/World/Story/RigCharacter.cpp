/*
 * Drives skeleton characters by animation name: callers ask for an action, a side suffix completes
 * the name, and the result is set or queued on track 0. The kit's start, complete and event
 * callbacks then come back into the controller, which adds movement, sound, the prompt and the
 * fall back to idle. The shared state is the facing side, the talk side that can override it, and
 * the active flag; level progress and side markers feed these from a second component. The
 * skeleton has to be fetched before the kit's state is first asked for, and the active flag set
 * before the sides, since it decides which pose they show.
 */
#include "Game/World/Story/RigCharacter.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEasing.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Game/World/Props/TweenOnStart.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using QuarnEngine::Vector3;
using SkeletonKit::AnimationState;
using SkeletonKit::TrackEntry;

// Besides building names, this suffix is searched for in a starting walk's name to choose the
// anchor, so walk animations have to carry it for side 1.
const char* const kRigFirstSideSuffix = "_1";
const char* const kRigSecondSideSuffix = "_2";
const char* const kRigIdleAnimBase = "idle";
const char* const kRigTalkAnimBase = "talk";
const char* const kRigTurnAnimBase = "turn";
const char* const kRigInactiveAnimBase = "sleep";
const char* const kRigDeactivateAnimBase = "doze";
const char* const kRigWakeAnimBase = "wake";
// The prefixes are matched against the start of the playing animation's name, while the bases
// above are completed with a side suffix. Idle and talk have both forms with the same text, and
// the two have to stay in step or IsIdle and IsTalking stop recognising what PlayIdle and PlayTalk
// start.
const char* const kRigWalkAnimPrefix = "walk";
const char* const kRigReturnAnimPrefix = "return";
const char* const kRigRestAnimPrefix = "rest";
const char* const kRigIdleAnimPrefix = "idle";
const char* const kRigTalkAnimPrefix = "talk";
const char* const kRigReactionOneAnim = "react1";
const char* const kRigReactionTwoAnim = "react2";
const char* const kRigDirectionAnim = "act";
const char* const kRigSpecialLoopAnim = "special";
const char* const kRigSoundAnimA1 = "chimeA1";
const char* const kRigSoundAnimA2 = "chimeA2";
const char* const kRigSoundAnimB1 = "chimeB1";
const char* const kRigSoundAnimB2 = "chimeB2";
const char* const kRigSfxWalkStart = "RigWalk";
const char* const kRigSfxReactionOne = "RigReactOne";
const char* const kRigSfxReactionTwo = "RigReactTwo";
const char* const kRigSfxDirection = "RigAct";
const char* const kRigSfxSoundAnimA = "RigChimeA";
const char* const kRigSfxSoundAnimB = "RigChimeB";
// TurnTo replaces the {0} by hand, so the placeholder has to keep exactly this three-character
// form.
const char* const kRigTurnLog = "RigCharacterController: turned to side {0}";
const char* const kRigLogSeparatorA = " ";
const char* const kRigLogSeparatorB = " event ";
const char* const kRigLogSeparatorC = " ";
const char* const kRigPlayerAnimA1 = "pressA";
const char* const kRigPlayerAnimA2 = "holdA";
const char* const kRigPlayerAnimB = "pressB";
const char* const kRigTweenEaseName = "EaseInOutSine";
const char* const kRigSideMarkerMethod = "OnSideMarker";

namespace
{
ManagedString* RigText(const char* text) { return mr::StringFromUtf8(text); }
ManagedString* RigText(const std::string& text) { return mr::StringFromUtf8(text.c_str()); }

// Used in place of a plain null test before objects are touched, so that a reference to an object
// no longer alive is skipped as well.
bool RigLive(ManagedObject* object) { return LevelObjectAlive(object); }

template<class T>
ManagedObject* RigBox(T value)
{
    // The boxed class comes from the static type T, so the type at the call site matters: 0.25f
    // boxes as a float, and an easing number has to be cast to EasingKind first to box as that
    // enum.
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// A side's animation name: the base and the side's suffix.
std::string RigSideName(const char* base, int32_t side)
{
    // Only 1 selects the first suffix: ("idle", 1) gives "idle_1", while 2, 0 or 3 with the same
    // base all give "idle_2".
    return std::string(base) + (side == 1 ? kRigFirstSideSuffix : kRigSecondSideSuffix);
}

// Null becomes an empty string, which lets the prefix tests run without a null check of their own
// and simply fail.
std::string RigUtf8(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : std::string(); }

// Searching backwards from position 0 can match only at the very start, so the rest of a long name
// is not scanned.
bool RigStartsWith(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

// A null state makes this a no-op, which is why callers pass State() straight in without testing
// it.
void RigSetOn(AnimationState* state, const std::string& name, bool loop)
{
    if (state != nullptr)
        state->SetAnimation(0, RigText(name), Bool::From(loop));
}

// The same null rule as RigSetOn, but the animation waits its turn behind what is already on track
// 0.
void RigQueueOn(AnimationState* state, const std::string& name, bool loop)
{
    if (state != nullptr)
        state->AddAnimation(0, RigText(name), Bool::From(loop), 0.0f);
}

// Looks the name up from the track because the callbacks carry a track number and no entry. An
// empty track gives an empty name.
std::string RigCurrentNameOn(AnimationState* state, int32_t track)
{
    TrackEntry* entry = state != nullptr ? state->GetCurrent(track) : nullptr;
    return entry != nullptr ? RigUtf8(entry->get_AnimationName()) : std::string();
}

// Fills the caller's field through the reference on the first successful call. While the skeleton
// is missing the field stays null, so a later call tries again; once filled, it is returned
// without looking at the skeleton.
AnimationState* RigStateOfSkeleton(SkeletonKit::SkeletonAnimation* skeleton, AnimationState*& kept)
{
    if (kept == nullptr && RigLive(skeleton))
        kept = skeleton->get_AnimationState();
    return kept;
}

// The kit's callbacks, bound to the controller.
void RigStart(RigCharacterController* rig, AnimationState* state, int32_t track) { rig->OnAnimationStart(state, track); }
void RigEnd(RigCharacterController* rig, AnimationState* state, int32_t track) { rig->OnAnimationEnd(state, track); }
void RigComplete(RigCharacterController* rig, AnimationState* state, int32_t track, int32_t loops)
{
    rig->OnAnimationComplete(state, track, loops);
}
void RigEvent(RigCharacterController* rig, AnimationState* state, int32_t track, SkeletonKit::Event* event)
{
    rig->OnAnimationEvent(state, track, event);
}

// The player's six touch handlers.
void PlayerPressA(RigAnimationPlayer* player, QuarnEngine::GameObject*) { RigSetOn(player->StateA(), kRigPlayerAnimA1, false); }
// Queued, not set, so a quick tap still shows the whole press animation before the hold loop
// begins.
void PlayerReleaseA(RigAnimationPlayer* player, QuarnEngine::GameObject*) { RigQueueOn(player->StateA(), kRigPlayerAnimA2, true); }
void PlayerPressB(RigAnimationPlayer* player, QuarnEngine::GameObject*)
{
    // The idle loop is queued at once, so the skeleton returns to idle even while the touch is
    // still held.
    RigSetOn(player->StateB(), kRigPlayerAnimB, false);
    RigQueueOn(player->StateB(), kRigIdleAnimPrefix, true);
}
// Set, not queued: letting go early cuts the press animation short and goes straight to idle.
void PlayerReleaseB(RigAnimationPlayer* player, QuarnEngine::GameObject*) { RigSetOn(player->StateB(), kRigIdleAnimPrefix, true); }
void PlayerPressC(RigAnimationPlayer* player, QuarnEngine::GameObject*)
{
    // The hero field is held as a plain managed object, so it is cast on each touch; a failed cast
    // or a hero no longer alive makes the touch do nothing.
    if (Hero* hero = mr::As<Hero>(player->hero); RigLive(hero))
        hero->PlayRigPoseC();
}
void PlayerReleaseC(RigAnimationPlayer* player, QuarnEngine::GameObject*)
{
    if (Hero* hero = mr::As<Hero>(player->hero); RigLive(hero))
        hero->PlayRigPoseD();
}

void RigAddTouchHandlers(RigAnimationPlayer* player, QuarnEngine::Component* touched,
                      void (*press)(RigAnimationPlayer*, QuarnEngine::GameObject*),
                      void (*release)(RigAnimationPlayer*, QuarnEngine::GameObject*))
{
    // A touch object left unassigned just gets no handlers; the other objects are wired
    // independently.
    if (!RigLive(touched))
        return;
    ComponentUtil* util = ComponentUtil::Get(touched->get_gameObject());
    // Slot 2 receives the press and slot 5 the release. Combining keeps handlers that are already
    // in the slot, where a plain assignment would drop them. The player is bound as the first
    // argument of each function.
    util->handler2Callback = mr::Combine(util->handler2Callback, mr::DelegateFromFunction<GameObjectCallback>(player, press));
    util->handler5Callback = mr::Combine(util->handler5Callback, mr::DelegateFromFunction<GameObjectCallback>(player, release));
}
}  // namespace

// --- RigCharacterController ---

void RigCharacterController::Construct(ManagedObject* self)
{
    RigCharacterController* rig = static_cast<RigCharacterController*>(self);
    rig->side = 1;
    rig->active = Bool::From(true);
}

// Has to run before State() is first useful, since that reads the skeleton stored here.
void RigCharacterController::Awake() { skeleton = GetComponent<SkeletonKit::SkeletonAnimation>(); }

AnimationState* RigCharacterController::State() { return RigStateOfSkeleton(skeleton, state); }

ManagedString* RigCharacterController::CurrentName()
{
    // State() is called for its side effect too: it fills the state field, which the second half
    // of the expression then reads directly.
    TrackEntry* entry = State() != nullptr ? state->GetCurrent(0) : nullptr;
    return entry != nullptr ? entry->get_AnimationName() : nullptr;
}

void RigCharacterController::Start()
{
    AnimationState* kit = State();
    // Without a valid skeleton nothing is subscribed, and this method does not try again later, so
    // the character would have no callbacks.
    if (kit == nullptr)
        return;
    // The four subscriptions belong together: start drives movement, sound and prompt, complete
    // drives the return to idle. An animation started before this point is not reported to them.
    kit->add_Event(mr::DelegateFromFunction<SkeletonKit::EventDelegate>(this, &RigEvent));
    kit->add_Start(mr::DelegateFromFunction<SkeletonKit::StartEndDelegate>(this, &RigStart));
    kit->add_Complete(mr::DelegateFromFunction<SkeletonKit::CompleteDelegate>(this, &RigComplete));
    kit->add_End(mr::DelegateFromFunction<SkeletonKit::StartEndDelegate>(this, &RigEnd));
}

void RigCharacterController::SetSides(int32_t newSide, int32_t newTalkSide)
{
    side = newSide;
    talkSide = newTalkSide;
    // A positive talk side wins over the facing side: SetSides(2, 1) on an active character loops
    // "idle_1", and SetSides(2, 0) loops "idle_2". An inactive character ignores the talk side and
    // shows its sleeping pose for the facing side.
    if (active.IsTrue())
        RigSetOn(State(), RigSideName(kRigIdleAnimBase, talkSide > 0 ? talkSide : side), true);
    else
        RigSetOn(State(), RigSideName(kRigInactiveAnimBase, side), false);
}

void RigCharacterController::SetActive(Bool value)
{
    // The flag changes at once, before any animation has played, so TurnTo obeys the new value
    // immediately.
    active = value;
    if (value.IsTrue())
    {
        // The waking animation plays only when the world scene is ready; before that the character
        // goes directly to its idle loop.
        if (WorldSceneReady())
            RigSetOn(State(), RigSideName(kRigWakeAnimBase, side), false);
        else
            RigSetOn(State(), RigSideName(kRigIdleAnimBase, side), true);
    }
    else
    {
        // Set first, then queue: the doze replaces whatever is playing and the sleep loop follows
        // it. In the other order the sleep would be queued behind the old animation.
        RigSetOn(State(), RigSideName(kRigDeactivateAnimBase, side), false);
        RigQueueOn(State(), RigSideName(kRigInactiveAnimBase, side), true);
    }
    // The tap area follows the flag even when there is no skeleton to animate.
    if (RigLive(storyPiece))
        storyPiece->SetTapAreaEnabled(value);
}

void RigCharacterController::TurnTo(int32_t newSide)
{
    // An inactive character ignores the request entirely: no animation, no change of side and no
    // log line.
    if (!active.IsTrue())
        return;
    const std::string turn = RigSideName(kRigTurnAnimBase, newSide);
    ManagedString* current = CurrentName();
    // A resting or empty track is interrupted at once; anything else is allowed to play on and the
    // turn waits behind it.
    if (current == nullptr || RigStartsWith(RigUtf8(current), kRigRestAnimPrefix))
        RigSetOn(State(), turn, false);
    else
        RigQueueOn(State(), turn, false);
    // The side is updated now, even if the turn is only queued, so GetSide and the next side
    // marker already see the new side while the old animation is still on screen.
    side = newSide;
    std::string line = kRigTurnLog;
    const size_t at = line.find("{0}");
    // The 3 is the length of "{0}"; for side 2 the line ends in "turned to side 2".
    if (at != std::string::npos)
        line.replace(at, 3, std::to_string(newSide));
    QuarnEngine::ScriptDebug::LogToDefaultLogger(RigText(line));
}

// Falls back to the facing side when no positive talk side is set, as SetSides does.
void RigCharacterController::PlayIdle() { RigSetOn(State(), RigSideName(kRigIdleAnimBase, talkSide > 0 ? talkSide : side), true); }

// Queued, unlike PlayIdle, so the talk loop waits for what is playing now and IsTalking stays
// false until it actually takes over.
void RigCharacterController::PlayTalk() { RigQueueOn(State(), RigSideName(kRigTalkAnimBase, talkSide > 0 ? talkSide : side), true); }

void RigCharacterController::React(int32_t kind)
{
    // Kind 1 picks the first reaction and every other value the second. The idle that follows uses
    // the facing side, even if a talk side is set.
    RigSetOn(State(), kind == 1 ? kRigReactionOneAnim : kRigReactionTwoAnim, false);
    RigQueueOn(State(), RigSideName(kRigIdleAnimBase, side), true);
}

void RigCharacterController::Act(int32_t kind)
{
    // Plays the direction animation and then the reaction for the kind, with no idle queued behind
    // them.
    RigSetOn(State(), kRigDirectionAnim, false);
    RigQueueOn(State(), kind == 1 ? kRigReactionOneAnim : kRigReactionTwoAnim, false);
    // Clearing the talk side makes later PlayIdle and PlayTalk calls use the facing side again.
    talkSide = 0;
}

void RigCharacterController::PlaySpecialLoop() { RigSetOn(State(), kRigSpecialLoopAnim, true); }

// An empty track has no name and counts as not idle.
Bool RigCharacterController::IsIdle() { return Bool::From(RigStartsWith(RigUtf8(CurrentName()), kRigIdleAnimPrefix)); }

Bool RigCharacterController::IsTalking() { return Bool::From(RigStartsWith(RigUtf8(CurrentName()), kRigTalkAnimPrefix)); }

Bool RigCharacterController::IsIdleOrTalking()
{
    // The name is read once, so both tests judge the same animation.
    const std::string name = RigUtf8(CurrentName());
    return Bool::From(RigStartsWith(name, kRigIdleAnimPrefix) || RigStartsWith(name, kRigTalkAnimPrefix));
}

void RigCharacterController::MoveToX(float x)
{
    // The current local y and z are carried into the target, so only x changes: from (1, 2, 0),
    // MoveToX(5) heads for (5, 2, 0).
    const Vector3 local = get_transform()->get_localPosition();
    // The arguments alternate key and value, and each value is boxed with its own type. The
    // use-local flag has to go with the position because the target was built from local
    // coordinates.
    TweenEngine::StartMoveTween(get_gameObject(),
                                WorldTweenArgs({RigText(kTweenKeyPosition), RigBox(Vector3(x, local.y, local.z)), RigText(kTweenKeyDuration),
                                                RigBox(kRigMoveSeconds), RigText(kTweenKeyUseLocal), RigBox(Bool::From(true)),
                                                RigText(kTweenKeyEasing), RigBox(static_cast<EasingKind>(kRigMoveEasing))}));
}

void RigCharacterController::OnAnimationStart(AnimationState* from, int32_t track)
{
    const std::string name = RigCurrentNameOn(from, track);
    const bool walk = RigStartsWith(name, kRigWalkAnimPrefix);
    if (walk)
    {
        // A walk name without the first side's suffix uses the second anchor: "walk_1" goes to the
        // first, "walk_2" to the second. A missing anchor skips the movement, but the walk sound
        // still plays.
        QuarnEngine::Transform* anchor = name.find(kRigFirstSideSuffix) != std::string::npos ? firstSideAnchor : secondSideAnchor;
        if (RigLive(anchor))
            MoveToX(anchor->get_localPosition().x);
    }
    // Reaction, direction and chime names are compared in full, so a suffixed variant of one of
    // them would be silent; only walks match by prefix.
    const char* sound = nullptr;
    if (walk)
        sound = kRigSfxWalkStart;
    else if (name == kRigReactionOneAnim)
        sound = kRigSfxReactionOne;
    else if (name == kRigReactionTwoAnim)
        sound = kRigSfxReactionTwo;
    else if (name == kRigDirectionAnim)
        sound = kRigSfxDirection;
    else if (name == kRigSoundAnimA1 || name == kRigSoundAnimA2)
        sound = kRigSfxSoundAnimA;
    else if (name == kRigSoundAnimB1 || name == kRigSoundAnimB2)
        sound = kRigSfxSoundAnimB;
    if (sound != nullptr)
        WorldPlaySfx(RigText(sound));
    // Runs for every start, including animations with no sound and an empty name, which counts as
    // not resting.
    if (RigLive(storyPiece))
        storyPiece->UpdatePrompt(RigStartsWith(name, kRigRestAnimPrefix) ? 2 : 3);
}

void RigCharacterController::OnAnimationComplete(AnimationState* from, int32_t track, int32_t)
{
    // The finished animation is looked up on the reporting state's own track, whereas the queue
    // test below looks at track 0 of this character's state.
    TrackEntry* entry = from != nullptr ? from->GetCurrent(track) : nullptr;
    const std::string name = entry != nullptr ? RigUtf8(entry->get_AnimationName()) : std::string();
    // Other animations are left alone here, so whatever should follow them has to be queued by the
    // method that starts them.
    if (!RigStartsWith(name, kRigWalkAnimPrefix) && !RigStartsWith(name, kRigReturnAnimPrefix))
        return;
    TrackEntry* current = State() != nullptr ? state->GetCurrent(0) : nullptr;
    // A queued successor, such as a turn requested during the walk, has to be left to play;
    // setting idle now would replace it.
    if (current != nullptr && current->get_Next() != nullptr)
        return;
    // Uses the facing side, which TurnTo may already have changed while the walk was playing.
    RigSetOn(State(), RigSideName(kRigIdleAnimBase, side), true);
}

void RigCharacterController::OnAnimationEvent(AnimationState* from, int32_t track, SkeletonKit::Event* event)
{
    // Builds one log line from track, animation, event name and integer value, for example "0
    // walk_1 event step 3". A null event is logged with an empty name and 0.
    std::string line = std::to_string(track);
    line += kRigLogSeparatorA;
    line += RigCurrentNameOn(from, track);
    line += kRigLogSeparatorB;
    line += event != nullptr ? RigUtf8(event->get_Name()) : std::string();
    line += kRigLogSeparatorC;
    line += std::to_string(event != nullptr ? event->get_Int() : 0);
    QuarnEngine::ScriptDebug::LogToDefaultLogger(RigText(line));
}

// --- RigStateByLevel ---

void RigStateByLevel::Construct(ManagedObject* self) { static_cast<RigStateByLevel*>(self)->markersEnabled = Bool::From(true); }

void RigStateByLevel::Start()
{
    if (RigLive(rig))
    {
        // The flag has to be stored before SetSides, which reads it to choose between idle and
        // sleep. SetActiveFlag only stores it, so no wake or doze animation plays at level start.
        rig->SetActiveFlag(ComputeActive());
        rig->SetSides(initialSide, initialTalkSide);
    }
    if (RigLive(storyPiece))
        storyPiece->PlaceTapArea(Bool::From(true));
}

// Unlike the start-up path, this goes through the controller's full SetActive, with its animations
// and tap area change.
void RigStateByLevel::SetActive(Bool value)
{
    if (RigLive(rig))
        rig->SetActive(value);
}

void RigStateByLevel::DisableChildColliders()
{
    // Only circle colliders are collected, so colliders of other shapes keep working. A null
    // result ends the loop before its first pass.
    ManagedArrayOf<QuarnEngine::CircleCollider2D*>* circles = get_gameObject()->FindComponentsInChildren<QuarnEngine::CircleCollider2D>(Bool::From(true));
    for (int32_t i = 0; circles != nullptr && i < circles->length; ++i)
        if (RigLive(circles->Data()[i]))
            circles->Data()[i]->set_enabled(Bool::From(false));
}

Bool RigStateByLevel::ComputeActive()
{
    ActorFlag* flag = RigLive(storyPiece) ? storyPiece->GetComponent<ActorFlag>() : nullptr;
    // Without a live, enabled flag that lists at least one id there is no condition to meet, and
    // the character is active.
    if (!RigLive(flag) || !flag->get_enabled().IsTrue() || flag->ids == nullptr || flag->ids->size == 0)
        return Bool::From(true);
    // This is more than a query: once there are ids to check, the tap area is switched off
    // whatever the answer turns out to be. The story piece is known to be alive here, because the
    // flag was found through it.
    storyPiece->SetTapAreaEnabled(Bool::From(false));
    LevelStateManager* levels = LevelStateManager::Instance();
    LevelRecord* record = levels->GetLevelRecord(levels->GetCurrentLevelId());
    for (int32_t i = 0; i < flag->ids->size; ++i)
    {
        // A missing record or entry counts as 0.
        const IdSet* entry = record != nullptr ? record->GetValue(flag->ids->items->Data()[i]) : nullptr;
        const int32_t count = entry != nullptr && entry->counts != nullptr ? entry->counts->itemCount : 0;
        // One unmet id decides the result: counts of 2 and 0 give false at the second id, while 2
        // and 1 give true.
        if (count <= 0)
            return Bool::From(false);
    }
    return Bool::From(true);
}

void RigStateByLevel::OnSideMarker(ManagedObject* marker)
{
    // Checked before the name is parsed, so switched-off markers do not raise on a badly formed
    // name either.
    if (!markersEnabled.IsTrue())
        return;
    QuarnEngine::Component* component = mr::As<QuarnEngine::Component>(marker);
    if (!RigLive(component) || !RigLive(rig))
        return;
    const std::string name = RigUtf8(component->get_gameObject()->get_name());
    // The length is tested first so that index 3 exists. The index counts UTF-8 bytes, so the
    // three characters before the digit need to be single-byte ones.
    if (name.size() < 4 || name[3] < '0' || name[3] > '9')
        mr::RaiseNamed("System", "FormatException", "The side marker's name has no side digit at its fourth character.");
    // Subtracting the character '0' turns the digit into its number: a marker named "Pos2" gives
    // 2.
    const int32_t n = name[3] - '0';
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    if (!RigLive(hero))
        return;
    // World positions are compared, since hero and marker may have different parents. Equal x
    // counts as not left.
    const bool heroLeft = hero->get_transform()->get_position().x < component->get_transform()->get_position().x;
    const int32_t current = rig->GetSide();
    // With the character on side 1, a hero at x 3 and a marker for side 2 at x 5, the hero is left
    // and 2 is 1 + 1, so the character turns to 2. The same marker then has no further effect,
    // because its digit equals the current side. A marker two sides away is ignored, and TurnTo
    // still refuses if the character is inactive.
    if ((heroLeft && n == current + 1) || (!heroLeft && n == current - 1))
        rig->TurnTo(n);
}

// --- RigTweenHelper ---

void RigTweenHelper::SpinQuarter()
{
    // The amount is a fraction of a full turn, so 0.25 is 90 degrees. The easing is passed here by
    // name, where MoveToX passes a boxed enum value.
    TweenEngine::StartRotateByTween(get_gameObject(),
                                    WorldTweenArgs({RigText(kTweenKeyX), RigBox(0.25f), RigText(kTweenKeyEasing), RigText(kRigTweenEaseName),
                                                    RigText(kTweenKeyLoop), RigText(kLoopNameOnStart), RigText(kTweenKeyDelay),
                                                    RigBox(kRigSpinDelay)}));
}

// --- RigAnimationPlayer ---

AnimationState* RigAnimationPlayer::StateA() { return RigStateOfSkeleton(skeletonA, stateA); }
// Each skeleton keeps its own cached state, so playing on one never disturbs the other.
AnimationState* RigAnimationPlayer::StateB() { return RigStateOfSkeleton(skeletonB, stateB); }

void RigAnimationPlayer::Start()
{
    // The hero is handed to the level controller before the touch handlers are attached, so no
    // touch is handled ahead of it.
    LevelController::Instance()->SetHero(hero);
    RigAddTouchHandlers(this, touchA, &PlayerPressA, &PlayerReleaseA);
    RigAddTouchHandlers(this, touchB, &PlayerPressB, &PlayerReleaseB);
    RigAddTouchHandlers(this, touchC, &PlayerPressC, &PlayerReleaseC);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(RigCharacterController)
{
    using namespace gamecore;
    typedef RigCharacterController R;
    builder.Name("", "RigCharacterController").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&R::Construct);
    // The state is a runtime cache that State() refills from the skeleton, so it is marked as not
    // serialized.
    builder.Field("skeleton", &R::skeleton).Field("state", &R::state, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("side", &R::side).Field("talkSide", &R::talkSide).Field("active", &R::active);
    builder.Field("firstSideAnchor", &R::firstSideAnchor, kFieldAttrPublic).Field("secondSideAnchor", &R::secondSideAnchor, kFieldAttrPublic);
    builder.Field("storyPiece", &R::storyPiece, kFieldAttrPublic);
    // The quoted names are separate from the C++ identifiers, so renaming a member does not change
    // the name it is registered under.
    builder.Method("Awake", &R::Awake, kGamePrivate).Method("Start", &R::Start, kGamePrivate);
    builder.Method("GetSide", &R::GetSide, kGamePublic).Method("GetTalkSide", &R::GetTalkSide, kGamePublic);
    builder.Method("IsActive", &R::IsActive, kGamePublic).Method("SetActiveFlag", &R::SetActiveFlag, kGamePublic);
    builder.Method("SetSides", &R::SetSides, kGamePublic).Method("SetActive", &R::SetActive, kGamePublic);
    builder.Method("TurnTo", &R::TurnTo, kGamePublic).Method("PlayIdle", &R::PlayIdle, kGamePublic);
    builder.Method("PlayTalk", &R::PlayTalk, kGamePublic).Method("React", &R::React, kGamePublic);
    builder.Method("Act", &R::Act, kGamePublic).Method("PlaySpecialLoop", &R::PlaySpecialLoop, kGamePublic);
    builder.Method("IsIdle", &R::IsIdle, kGamePublic).Method("IsTalking", &R::IsTalking, kGamePublic);
    builder.Method("IsIdleOrTalking", &R::IsIdleOrTalking, kGamePublic).Method("MoveToX", &R::MoveToX, kGamePublic);
    builder.Method("OnAnimationStart", &R::OnAnimationStart, kGamePrivate).Method("OnAnimationEnd", &R::OnAnimationEnd, kGamePrivate);
    builder.Method("OnAnimationComplete", &R::OnAnimationComplete, kGamePrivate);
    builder.Method("OnAnimationEvent", &R::OnAnimationEvent, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(RigStateByLevel)
{
    using namespace gamecore;
    typedef RigStateByLevel S;
    builder.Name("", "RigStateByLevel").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    builder.Field("rig", &S::rig, kFieldAttrPublic).Field("storyPiece", &S::storyPiece, kFieldAttrPublic);
    builder.Field("initialSide", &S::initialSide, kFieldAttrPublic).Field("initialTalkSide", &S::initialTalkSide, kFieldAttrPublic);
    builder.Field("markersEnabled", &S::markersEnabled, kFieldAttrPublic);
    builder.Method("Start", &S::Start, kGamePrivate).Method("SetActive", &S::SetActive, kGamePublic);
    builder.Method("DisableChildColliders", &S::DisableChildColliders, kGamePublic);
    builder.Method("ComputeActive", &S::ComputeActive, kGamePublic);
    // Registered through the shared constant, so code that names this method by the same constant
    // stays in step with it.
    builder.Method(kRigSideMarkerMethod, &S::OnSideMarker, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RigTweenHelper)
{
    using namespace gamecore;
    builder.Name("", "RigTweenHelper").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Method("SpinQuarter", &RigTweenHelper::SpinQuarter, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RigAnimationPlayer)
{
    using namespace gamecore;
    typedef RigAnimationPlayer P;
    builder.Name("", "RigAnimationPlayer").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("skeletonA", &P::skeletonA, kFieldAttrPublic).Field("skeletonB", &P::skeletonB, kFieldAttrPublic);
    builder.Field("stateA", &P::stateA).Field("stateB", &P::stateB);
    builder.Field("touchA", &P::touchA, kFieldAttrPublic).Field("touchB", &P::touchB, kFieldAttrPublic);
    builder.Field("touchC", &P::touchC, kFieldAttrPublic).Field("hero", &P::hero, kFieldAttrPublic);
    builder.Method("Start", &P::Start, kGamePrivate);
}

// A type defined above becomes part of the assembly only through its Add call here, so a new
// component needs both.
void AddRigCharacterClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RigCharacterController>();
    assembly.Add<RigStateByLevel>();
    assembly.Add<RigTweenHelper>();
    assembly.Add<RigAnimationPlayer>();
}
