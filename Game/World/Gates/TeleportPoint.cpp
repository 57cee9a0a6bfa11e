/*
 * Scripts two moments in which the hero is moved without the player. The teleport is split in two:
 * Begin freezes the hero and starts an animation, and Finish, called when that ends, moves the
 * hero and gives control back. Boarding runs as a coroutine whose steps call back into the
 * platform's own methods. Its lift is tied together by the busy flag: TweenHeroTo sets it, the
 * tween's completion callback clears it, and the coroutine polls it once a frame. Objects are
 * tested again at each step, because they may vanish while the sequence waits.
 */
#include "Game/World/Gates/TeleportPoint.h"
#include "Game/World/WorldFeedback.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Gates/GateSupport.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

#include <string>

using QuarnEngine::Vector3;

// The same text as the animator state below but a separate use: this one goes to PlaySound, so
// either can change alone.
const char* const kTeleportSound = "Teleport";
const char* const kTeleportState = "Teleport";
const char* const kTeleportLog = "TeleportPoint: the teleport ended";
const char* const kFrontSortingLayer = "Front";
// Serves both as the callback name in the tween's arguments and as the registered method name. The
// two must match, or the callback would not be found and busy would stay set.
const char* const kPickupTweenDoneMethod = "OnHeroTweenDone";
const char* const kPickupSound = "Pickup";
const char* const kPickupEndState = "PickupEnd";
const char* const kBoardingIncompleteText =
    "BoardingPlatform: the platform lacks its hint, approach point, board point, mount or prompt";

namespace
{
// A missing hint, interface table or table entry makes this do nothing, and the sequence carries
// on without a hint.
void BoardingShowHint(ManagedObject* hint)
{
    const GameUiServices* ui = GetGameUiServices();
    if (gates::Live(hint) && ui != nullptr && ui->showTutorialHint != nullptr)
        ui->showTutorialHint(hint);
}

void BoardingHideHint(ManagedObject* hint, bool resetLayer)
{
    const GameUiServices* ui = GetGameUiServices();
    if (gates::Live(hint) && ui != nullptr && ui->hideTutorialHint != nullptr)
        ui->hideTutorialHint(hint, resetLayer);
}

// The hint's wait for idleness, or null when there is nothing to wait for.
ManagedObject* BoardingHintWaitIdle(ManagedObject* hint)
{
    const GameUiServices* ui = GetGameUiServices();
    if (!gates::Live(hint) || ui == nullptr || ui->tutorialHintWaitIdle == nullptr)
        return nullptr;
    return ui->tutorialHintWaitIdle(hint);
}

// The unused parameter gives the function the shape gates::Action takes for the delayed call. The
// hero is looked up when the function runs, so one that has gone since the lift began is simply
// skipped.
void PlayBoardingPoses(QuarnEngine::MonoBehaviour*)
{
    if (Hero* hero = gates::LevelHero())
    {
        hero->PlayIdlePose();
        hero->PieceFollowersOn();
    }
}

// The boarding sequence, one step per resumption.
struct BoardingRoutine : mr::Iterator
{
    // Set by BoardingSequence before the first step; Step reads it without a null test.
    BoardingPlatform* platform;
    static Bool Step(mr::Iterator* self);
};
// Step fills the MoveNext entry, which the registration below exposes as a virtual method.
const mr::IteratorVTable kBoardingRoutineTable = {{}, &BoardingRoutine::Step};

// Runs from the stored state to the next wait. True means `current` holds what to wait for, false
// means the sequence is over. BoardingSequence sets only the platform, so the start relies on a
// new iterator's state being 0.
Bool BoardingRoutine::Step(mr::Iterator* self)
{
    BoardingRoutine* routine = static_cast<BoardingRoutine*>(self);
    BoardingPlatform* platform = routine->platform;
    // Stores the wait and the state to resume in. A null wait resumes on the next frame.
    auto yieldWith = [&](ManagedObject* wait, int32_t next) {
        routine->current = wait;
        routine->state = next;
        return Bool::From(true);
    };
    switch (routine->state)
    {
    case 0:
    {
        // 1. The walk is not awaited: the hint comes 0.5 s after it starts.
        if (Hero* hero = gates::LevelHero(); hero != nullptr && gates::Live(platform->approachPoint))
        {
            const Vector3 at = platform->approachPoint->get_position();
            hero->MoveTo(at.x, at.y);
        }
        // Sent even if the walk was skipped for want of a hero or approach point, and the 0.5 s
        // wait follows in either case.
        EventHub::Instance()->Send(WorldEventType("PickupSequenceStarted"));
        return yieldWith(quarnapi::NewWaitForSeconds(kBoardingFirstWait), 1);
    }
    case 1:
        // 2.
        BoardingShowHint(platform->hint);
        // With nothing to wait for, the lift starts within this same call instead of a frame
        // later.
        if (ManagedObject* wait = BoardingHintWaitIdle(platform->hint))
            return yieldWith(wait, 2);
        [[fallthrough]];
    case 2:
        // 3. The lift; busy clears with the tween's completion.
        if (gates::Live(platform->boardPoint))
            platform->TweenHeroTo(platform->boardPoint->get_position());
        // Goes straight on to the poll. If the board point or the hero was missing, no tween
        // started and busy is still false, so the sequence continues without a lift instead of
        // waiting for a callback that never comes.
        [[fallthrough]];
    case 3:
        // Resumes in this same state until busy clears. At 50 frames a second the 0.8 s lift takes
        // about 40 polls.
        if (platform->busy.IsTrue())
            return yieldWith(nullptr, 3);
        // 4.
        BoardingHideHint(platform->hint, true);
        if (ManagedObject* wait = BoardingHintWaitIdle(platform->hint))
            return yieldWith(wait, 4);
        [[fallthrough]];
    // The lift is over by now, so the hero is no longer being tweened when it becomes a child of
    // the mount.
    case 4:
        // 5.
        platform->ParentHeroToMount();
        platform->SetRendererOrder();
        return yieldWith(quarnapi::NewWaitForSeconds(kBoardingLastWait), 5);
    case 5:
        // 6.
        gates::PlaySound(kPickupSound);
        gates::PlayState(platform->animator, kPickupEndState);
        // Drops the last wait object and moves to a state no case handles, so any further call
        // lands in default and returns false.
        routine->current = nullptr;
        routine->state = -1;
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}
}  // namespace

// Declared here and not in the header because the routine is known only to this source.
QUARN_DECLARE_MANAGED_TYPE(BoardingRoutine);

// --- TeleportPoint ---

void TeleportPoint::Start() { Begin(); }

void TeleportPoint::Begin()
{
    if (!gates::Live(animator))
        return;
    // Begin only reads the save and does not record the point itself. While the id stays absent,
    // each call plays the whole teleport again.
    if (SaveManager::Instance()->IsIdAbsent(kTeleportSavePointId).IsTrue())
    {
        SetScreenOverlayShown(true);
        gates::PlaySound(kTeleportSound);
        gates::PlayState(animator, kTeleportState);
        LevelController::Instance()->SetHeroControl(Bool::From(false), Bool::From(false));
        return;
    }
    // The point is already recorded: the animator goes to its final look, while overlay, sound and
    // hero control are left untouched.
    gates::JumpToStateEnd(animator, kTeleportState);
}

void TeleportPoint::Finish()
{
    QuarnEngine::ScriptDebug::LogToDefaultLogger(gates::Text(kTeleportLog));
    // Only control and the move depend on the target. The log, the frame freeze and the hiding of
    // the overlay happen without one too.
    if (gates::Live(teleportTarget))
    {
        LevelController::Instance()->SetHeroControl(Bool::From(true), Bool::From(true));
        if (Hero* hero = gates::LevelHero())
            hero->get_transform()->set_position(teleportTarget->get_position());
    }
    // The freeze component is optional and is looked for on this same object.
    if (HeroFrameFreeze* freeze = GetComponent<HeroFrameFreeze>(); gates::Live(freeze))
        freeze->Begin();
    // Comes last, so the hero's jump to the target happens while the overlay is still up.
    SetScreenOverlayShown(false);
}

// --- BoardingPlatform ---

void BoardingPlatform::OnRequirementsChanged(RequirementList* list)
{
    // A list that is gone leaves `available` as it was, even when alwaysAvailable is set.
    if (!gates::Live(list))
        return;
    // Changes the flag alone. A prompt already on screen stays until HidePrompt, and a hidden one
    // appears at the next ShowPromptIfAvailable.
    available = Bool::From(alwaysAvailable.IsTrue() || list->AllSatisfied().IsTrue());
}

void BoardingPlatform::ShowPromptIfAvailable()
{
    if (available.IsTrue())
        SetPrompt(Bool::From(true));
}

void BoardingPlatform::HidePrompt() { SetPrompt(Bool::From(false)); }

void BoardingPlatform::SetPrompt(Bool shown)
{
    if (gates::Live(prompt))
        prompt->SetActive(Bool::From(shown.IsTrue()));
}

void BoardingPlatform::Use()
{
    // Tested before anything is changed, so a refusal leaves the prompt and the hero as they were.
    // The renderers are not required: SetRendererOrder accepts a missing list.
    if (!gates::Live(hint) || !gates::Live(approachPoint) || !gates::Live(boardPoint) || !gates::Live(mount) || !gates::Live(prompt))
    {
        // Started without its parts, the sequence would leave the hero
        // frozen for good.
        QuarnEngine::ScriptDebug::ReportErrorWithContext(gates::Text(kBoardingIncompleteText), this);
        return;
    }
    HidePrompt();
    if (Hero* hero = gates::LevelHero())
    {
        hero->StopMotor();
        hero->SetControl(Bool::From(false));
        hero->ReleaseTouch();
    }
    // StartCoroutine runs the sequence at once up to its first wait, and that part includes the
    // walk's MoveTo. The stop and the freeze above therefore have to come first.
    StartCoroutine(BoardingSequence());
}

// Starts the lift by handing the tween engine a table of named arguments. Without a hero it
// returns before touching busy, so the sequence does not wait.
void BoardingPlatform::TweenHeroTo(Vector3 position)
{
    Hero* hero = gates::LevelHero();
    if (hero == nullptr)
        return;
    const float seconds = kBoardingLiftSeconds;
    // False means world space, matching the position the sequence reads from the board point.
    const Bool local = Bool::From(false);
    // The callback key plus a suffix forms the key that names the object to be called back.
    const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
    // Five pairs in ten slots, keys at even indexes and values at odd ones. A sixth pair needs a
    // length of 12. The array holds object references, so the position, the duration and the flag
    // are boxed.
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 10));
    pairs->Set(0, gates::Text(kTweenKeyPosition));
    pairs->Set(1, mr::ValueBox(mr::ClassOf<Vector3>(), &position));
    pairs->Set(2, gates::Text(kTweenKeyDuration));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<float>(), &seconds));
    pairs->Set(4, gates::Text(kTweenKeyUseLocal));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<Bool>(), &local));
    pairs->Set(6, gates::Text(kTweenKeyCompleteCallback));
    pairs->Set(7, gates::Text(kPickupTweenDoneMethod));
    pairs->Set(8, gates::Text(completeTarget.c_str()));
    // The tween runs on the hero, but OnHeroTweenDone belongs to the platform, so the callback is
    // directed to this object.
    pairs->Set(9, get_gameObject());
    TweenEngine::StartMoveTween(hero->get_gameObject(), TweenEngine::MakeArgTable(pairs));
    // Holds the boarding sequence in its polling state until OnHeroTweenDone runs.
    busy = Bool::From(true);
    hero->PlayWalkPose();
    // The delay of 0.4 s is half of the 0.8 s lift, so the walk pose covers the first half and the
    // idle pose the second.
    gates::StartDelayed(this, gates::Action(this, &PlayBoardingPoses), kBoardingPoseDelay);
}

void BoardingPlatform::OnHeroTweenDone()
{
    PlayBoardingPoses(this);
    // Releases the sequence, which notices at its next poll and not within this call.
    busy = Bool::From(false);
}

void BoardingPlatform::ParentHeroToMount()
{
    Hero* hero = gates::LevelHero();
    if (hero != nullptr && gates::Live(mount))
        hero->get_transform()->SetParent(mount->get_transform());
}

void BoardingPlatform::SetRendererOrder()
{
    if (renderers == nullptr)
        return;
    ManagedString* layer = gates::Text(kFrontSortingLayer);
    for (int32_t i = 0; i < renderers->get_Count(); ++i)
    {
        QuarnEngine::Renderer* renderer = renderers->get_Item(i);
        if (!gates::Live(renderer))
            continue;
        renderer->set_sortingLayerName(layer);
        // The order follows the list index, not the number of renderers handled. With three
        // entries and the second one destroyed, the others get 11 and 13.
        renderer->set_sortingOrder(i + kBoardingFirstOrder);
    }
}

// Copies the position only and leaves the mount's rotation alone. The boarding sequence does not
// call it.
void BoardingPlatform::SnapMount()
{
    if (gates::Live(mount) && gates::Live(mountPoint))
        mount->get_transform()->set_position(mountPoint->get_position());
}

// Only creates the routine; no step runs until the result is given to StartCoroutine. Each call
// returns a new routine that starts from the beginning.
System::Collections::IEnumerator* BoardingPlatform::BoardingSequence()
{
    BoardingRoutine* routine = mr::New<BoardingRoutine>();
    routine->platform = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(BoardingRoutine)
{
    builder.Name("", "<BoardingSequence>c__GateIterator3").Base<mr::Iterator>().VTable(&kBoardingRoutineTable);
    builder.Field("platform", &BoardingRoutine::platform);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(TeleportPoint)
{
    using namespace gamecore;
    typedef TeleportPoint T;
    builder.Name("", "TeleportPoint").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("teleportTarget", &T::teleportTarget, kFieldAttrPublic).Field("animator", &T::animator, kFieldAttrPublic);
    builder.Method("Start", &T::Start, kGamePrivate).Method("Begin", &T::Begin, kGamePublic);
    // The animation event finds Finish by this registered name, so renaming it here would leave
    // the hero frozen under the overlay.
    builder.Method("Finish", &T::Finish, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(BoardingPlatform)
{
    using namespace gamecore;
    typedef BoardingPlatform B;
    builder.Name("", "BoardingPlatform").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("alwaysAvailable", &B::alwaysAvailable, kFieldAttrPublic).Field("mount", &B::mount, kFieldAttrPublic);
    builder.Field("mountPoint", &B::mountPoint, kFieldAttrPublic).Field("available", &B::available, kFieldAttrPublic);
    builder.Field("hint", &B::hint, kFieldAttrPublic).Field("approachPoint", &B::approachPoint, kFieldAttrPublic);
    builder.Field("boardPoint", &B::boardPoint, kFieldAttrPublic).Field("animator", &B::animator, kFieldAttrPublic);
    builder.Field("renderers", &B::renderers, kFieldAttrPublic).Field("busy", &B::busy, kFieldAttrPublic);
    builder.Field("prompt", &B::prompt, kFieldAttrPublic);
    // The name comes from the world message table, so the receiver is registered under the same
    // text the table holds for the message.
    builder.Method(WorldMessage("RequirementsChanged"), &B::OnRequirementsChanged, kGamePublic);
    builder.Method("ShowPromptIfAvailable", &B::ShowPromptIfAvailable, kGamePublic).Method("HidePrompt", &B::HidePrompt, kGamePublic);
    builder.Method("SetPrompt", &B::SetPrompt, kGamePublic).Method("Use", &B::Use, kGamePublic);
    builder.Method("TweenHeroTo", &B::TweenHeroTo, kGamePublic);
    builder.Method(kPickupTweenDoneMethod, &B::OnHeroTweenDone, kGamePublic);
    builder.Method("ParentHeroToMount", &B::ParentHeroToMount, kGamePublic);
    builder.Method("SetRendererOrder", &B::SetRendererOrder, kGamePublic).Method("SnapMount", &B::SnapMount, kGamePublic);
    builder.Method("BoardingSequence", &B::BoardingSequence, kGamePublic);
}

void AddTeleportPointClasses(mr::AssemblyBuilder& assembly)
{
    // The platform's renderer list, as scene data fills it.
    assembly.Add<System::Collections::Generic::List<QuarnEngine::Renderer*>>();
    // BoardingSequence creates the routine through the managed runtime, so it is added like the
    // components although no scene object carries it.
    assembly.Add<BoardingRoutine>();
    assembly.Add<TeleportPoint>();
    assembly.Add<BoardingPlatform>();
}
