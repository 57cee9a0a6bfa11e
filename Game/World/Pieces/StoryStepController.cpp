/*
 * Turns hub events into a level's story progress: HandleEvent picks a handler for an event, and
 * the handler moves the step, shows a pair, directs the hero or starts a coroutine. The step is
 * kept in PerLevelState, not in the script, so handlers and coroutines share it through GetStep
 * and SetStep. The coroutines are one iterator type whose Step function resumes from a saved state
 * number. Events reach the script only between OnEnable, which also resets the step, and
 * OnDisable. The type definitions at the end register fields, methods and the listener table with
 * the managed runtime.
 */
#include "Game/World/Pieces/StoryStepController.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/World/Story/RigCharacter.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedTransform.h"

using QuarnEngine::Vector3;
using System::Collections::Generic::List;

// Also the name the method is registered under below, so a start by this string finds the routine;
// both uses must share the constant.
const char* const kStepOpeningRoutineName = "OpeningRoutine";

namespace
{
typedef WorldEventStatics StepStatics;
// What GetEventTypes answers, in this order.
const char* const kStepEventTypes[] = {"PairClosed", "CharacterCueB", "CharacterCueA", "CharacterCueC",
                                       "StoryEnded", "TargetSelected", "ScrollerMoveStarted", "SequenceFinished"};
// HandleEvent's switch indexes this list; its order differs from the one
// above (SequenceFinished before ScrollerMoveStarted).
const char* const kStepEventCases[] = {"PairClosed", "CharacterCueB", "CharacterCueA", "CharacterCueC",
                                       "StoryEnded", "TargetSelected", "SequenceFinished", "ScrollerMoveStarted"};

// Both entries are static functions that receive the listener as a plain ManagedObject, which is
// why HandleEvent casts it back itself.
const EventListenerVTable kStepAsListener = {&StoryStepController::HandleEvent, &StoryStepController::GetEventTypes};

bool StepLive(ManagedObject* object) { return LevelObjectAlive(object); }

Hero* StepHero()
{
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    return StepLive(hero) ? hero : nullptr;
}

// Without a live hero the walk is skipped silently and the caller carries on: closing the exit
// pair still reaches step 7.
void StepWalkTo(int32_t face, float x, float y)
{
    if (Hero* hero = StepHero())
        hero->WalkTo(Bool::From(false), face, x, y);
}

// Tests each link from piece to character to rig before following it. One dead link gives null,
// and callers then skip only the animation.
RigCharacterController* StepRig(StoryStepController* script)
{
    StoryPiece* piece = script->storyPiece;
    if (!StepLive(piece) || !StepLive(piece->character) || !StepLive(piece->character->rig))
        return nullptr;
    return piece->character->rig;
}

void StepTellStory(StoryStepController* script, int32_t storyId, int32_t lineSet, bool overlay)
{
    if (StepLive(script->storyPiece))
        script->storyPiece->PlayStory(StoryTable::Get(storyId), lineSet, Bool::From(false), Bool::From(overlay));
}

enum StepRoutineKind : int32_t
{
    kRoutineOpening = 0,
    kRoutineReact = 1,
    kRoutineWalkAndTalk = 2,
};

// One iterator type for the three coroutines (opening, talk, exit); kind
// picks which, and each Step call runs to its next yield.
struct StepRoutine : mr::Iterator
{
    StoryStepController* script;
    int32_t kind;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kStepRoutineTable = {{}, &StepRoutine::Step};

// State 0 is a fresh routine, 1 is one resumed after its wait, -1 a finished one. True means the
// routine yielded and current holds the wait; false means it is over.
Bool StepRoutine::Step(mr::Iterator* self)
{
    StepRoutine* routine = static_cast<StepRoutine*>(self);
    StoryStepController* script = routine->script;
    auto yieldWith = [&](ManagedObject* wait, int32_t next) {
        routine->current = wait;
        routine->state = next;
        return Bool::From(true);
    };
    auto finish = [&]() {
        routine->current = nullptr;
        routine->state = -1;
        return Bool::From(false);
    };
    // Without this check a call after the end would run the second half again, for instance
    // setting step 4 once more.
    if (routine->state < 0)
        return Bool::From(false);
    switch (routine->kind)
    {
    case kRoutineOpening:
        if (routine->state == 0)
        {
            StepTellStory(script, kStepOpeningStoryId, 0, false);
            if (RigCharacterController* rig = StepRig(script))
                rig->PlaySpecialLoop();
            return yieldWith(quarnapi::NewWaitForSeconds(kStepOpeningWait), 1);
        }
        // Looked up again after the wait, since the pair may have been destroyed in the meantime.
        if (StepLive(script->talkPair))
        {
            script->talkPair->SetBehaviourEnabled(Bool::From(true));
            const Vector3 at = script->talkPair->get_transform()->get_position();
            StepWalkTo(0, at.x, at.y);
        }
        // Set even when the talk pair is gone. OnPairClosed accepts the talk pair only in step 4,
        // so a close 1 s into the 1.5 s wait is ignored.
        StoryStepController::SetStep(4);
        return finish();
    case kRoutineReact:
        if (routine->state == 0)
        {
            if (RigCharacterController* rig = StepRig(script))
                rig->React(2);
            return yieldWith(nullptr, 1);
        }
        return finish();
    // Walk-and-talk has no label of its own, so a new kind needs a case above or it would run this
    // one.
    default:
        if (routine->state == 0)
        {
            if (StepLive(script->meetingPoint))
            {
                const Vector3 at = script->meetingPoint->get_transform()->get_position();
                StepWalkTo(1, at.x, at.y);
            }
            if (RigCharacterController* rig = StepRig(script))
                rig->TurnTo(2);
            // A fixed time, not an arrival check: the talk starts after 2 s wherever the hero has
            // got to.
            return yieldWith(quarnapi::NewWaitForSeconds(kStepTalkWait), 1);
        }
        // Leaves the step alone, so what this story's end does depends on the step at that moment.
        StepTellStory(script, kStepTalkStoryId, 2, true);
        return finish();
    }
}

// Fills in only script and kind; Step relies on state being 0 in the new object to run the first
// half.
System::Collections::IEnumerator* StepNewRoutine(StoryStepController* script, int32_t kind)
{
    StepRoutine* routine = mr::New<StepRoutine>();
    routine->script = script;
    routine->kind = kind;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void StepShowPair(ShowHidePair* pair)
{
    if (StepLive(pair))
        pair->SetShown(Bool::From(true));
}

void StepHideOverlay() { SetScreenOverlayShown(false); }
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(StepRoutine);

// Reads the entry of whichever level is current at the time of the call; SetStep writes by the
// same rule.
int32_t StoryStepController::GetStep() { return PerLevelState::Instance()->GetForCurrentLevel(); }

void StoryStepController::SetStep(int32_t step) { PerLevelState::Instance()->SetForCurrentLevel(step); }

void StoryStepController::OnEnable()
{
    // Reset before listening, so no event handled here sees a step left from an earlier visit,
    // such as 7.
    ResetStep();
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void StoryStepController::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void StoryStepController::ResetStep() { SetStep(0); }

List<ManagedString*>* StoryStepController::GetEventTypes(ManagedObject*) { return WorldEventTypes(kStepEventTypes, 8); }

void StoryStepController::HandleEvent(ManagedObject* self, GameEvent* event)
{
    StoryStepController* script = static_cast<StoryStepController*>(self);
    // Case numbers are positions in kStepEventCases: SequenceFinished is 6 there but 7 in
    // kStepEventTypes, where 6 is ScrollerMoveStarted. Reordering that list means renumbering the
    // cases. TargetSelected (5) and ScrollerMoveStarted (7) fall to the default and do nothing.
    switch (WorldEventCase(event, mr::StaticsOf<StoryStepController, StepStatics>().eventCases, kStepEventCases, 8))
    {
    case 0:
        if (ShowHidePair* pair = mr::As<ShowHidePair>(event->GetData()); StepLive(pair))
            script->OnPairClosed(pair);
        break;
    case 1:
        script->StartCoroutine(script->ReactRoutine());
        break;
    case 2:
        if (Hero* hero = StepHero())
            if (LinkedPiece* piece = mr::As<LinkedPiece>(hero->GetPiece()); StepLive(piece))
                piece->FadeOutTokens();
        break;
    case 3:
        script->StartCoroutine(script->WalkAndTalkRoutine());
        break;
    case 4:
        script->OnStoryEnded();
        break;
    case 6:
        script->OnSequenceFinished();
        break;
    default:
        break;
    }
}

// Pairs are told apart by pointer, so closing a pair not assigned to this script has no effect.
void StoryStepController::OnPairClosed(ShowHidePair* pair)
{
    if (pair == introPair)
        SetStep(3);
    else if (pair == talkPair)
    {
        if (GetStep() != 4)
            return;
        // Started while the step is still 4: a StoryEnded sent during the start then only drops
        // the overlay, whereas with step 5 already set it would count as this talk's end.
        StartSecondTalk();
        SetStep(5);
    }
    else if (pair == exitPair)
    {
        if (Hero* hero = StepHero())
            hero->SetControl(Bool::From(false));
        StepWalkTo(0, kStepExitX, 0.0f);
        SetStep(7);
    }
}

void StoryStepController::StartSecondTalk()
{
    if (StepLive(storyPiece))
        storyPiece->SetAdvanceEnabled(Bool::From(true));
    if (RigCharacterController* rig = StepRig(this))
        rig->PlayTalk();
    StepTellStory(this, kStepTalkStoryId, 2, true);
}

// The event's data is not passed in, so the step alone decides what an ending means. In step 4
// only the overlay goes; in step 5 the exit is opened.
void StoryStepController::OnStoryEnded()
{
    StepHideOverlay();
    const int32_t step = GetStep();
    if (step == 0)
        LevelController::Instance()->SetHeroControl(Bool::From(true), Bool::From(true));
    else if (step == 5)
    {
        if (Hero* hero = StepHero())
            hero->SetControl(Bool::From(true));
        StepShowPair(exitPair);
        // Leaving step 5 makes this branch run once per talk; another StoryEnded in step 6 finds
        // no branch.
        SetStep(6);
        if (StepLive(storyPiece))
            storyPiece->DisableInteraction();
    }
}

void StoryStepController::OnSequenceFinished()
{
    if (StepLive(storyPiece))
        storyPiece->SetTelling(Bool::From(false));
    // Step 1 is skipped; no code here sets it.
    SetStep(2);
    StepShowPair(introPair);
}

System::Collections::IEnumerator* StoryStepController::OpeningRoutine() { return StepNewRoutine(this, kRoutineOpening); }
System::Collections::IEnumerator* StoryStepController::ReactRoutine() { return StepNewRoutine(this, kRoutineReact); }
System::Collections::IEnumerator* StoryStepController::WalkAndTalkRoutine() { return StepNewRoutine(this, kRoutineWalkAndTalk); }

QUARN_DEFINE_MANAGED_TYPE(StepRoutine)
{
    builder.Name("", "<Routine>c__StepIterator0").Base<mr::Iterator>().VTable(&kStepRoutineTable);
    builder.Field("script", &StepRoutine::script).Field("kind", &StepRoutine::kind);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(StoryStepController)
{
    using namespace gamecore;
    typedef StoryStepController S;
    builder.Name("", "StoryStepController").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("introPair", &S::introPair, kFieldAttrPublic).Field("meetingPoint", &S::meetingPoint, kFieldAttrPublic);
    builder.Field("talkPair", &S::talkPair, kFieldAttrPublic).Field("exitPair", &S::exitPair, kFieldAttrPublic);
    builder.Field("storyPiece", &S::storyPiece, kFieldAttrPublic);
    builder.Statics<StepStatics>();
    builder.StaticField("eventCases", &StepStatics::eventCases);
    // Lets the hub call this object through kStepAsListener, which the EventListener casts in
    // OnEnable and OnDisable depend on.
    builder.Implements<EventListener>(&kStepAsListener);
    builder.Method("OnEnable", &S::OnEnable, kGamePrivate).Method("OnDisable", &S::OnDisable, kGamePrivate);
    builder.Method("ResetStep", &S::ResetStep, kGamePublic);
    builder.Method("OnPairClosed", &S::OnPairClosed, kGamePublic).Method("StartSecondTalk", &S::StartSecondTalk, kGamePublic);
    builder.Method("OnStoryEnded", &S::OnStoryEnded, kGamePublic).Method("OnSequenceFinished", &S::OnSequenceFinished, kGamePublic);
    builder.Method(kStepOpeningRoutineName, &S::OpeningRoutine, kGamePublic);
    builder.Method("ReactRoutine", &S::ReactRoutine, kGamePrivate).Method("WalkAndTalkRoutine", &S::WalkAndTalkRoutine, kGamePrivate);
}

void AddStoryStepControllerClasses(mr::AssemblyBuilder& assembly)
{
    // Registered beside the controller because StepNewRoutine creates its instances through the
    // managed runtime.
    assembly.Add<StepRoutine>();
    assembly.Add<StoryStepController>();
}
