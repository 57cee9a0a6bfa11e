/*
 * Runs three scripted lessons as step machines driven by hub events. Each director listens from
 * OnEnable to OnDisable; HandleEvent turns the event type into a case number, compares the stored
 * step, and calls the method that shows the next pair, fades a group or moves the step on. The
 * step is kept outside the director, so OnEnable reads or resets it to choose where a lesson
 * starts. Timed parts run as coroutines, two of them hand-written iterators, or as delayed calls
 * by method name. The closing definitions register the classes, with their fields and methods, in
 * the managed runtime.
 */
#include "Game/UI/Directors/LevelDirectors.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Directors/DirectorSupport.h"
#include "Game/UI/Panels/DistanceFades.h"
#include "Game/UI/ScreenOverlay.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/EndingScripts.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/TimedShowHide.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;
using System::Collections::Generic::List;
using namespace directors;

// A const pointer at namespace scope is private to its source file by default. The extern
// declarations in the header, seen first, are what let other files link to these five.
const char* const kDirectorBRetryKey = "popup_area_retry";
const char* const kDirectorBDoneKey = "popup_area_done";
const char* const kGuidePanelLaunch = "LaunchFlyer";
const char* const kGuidePanelReset = "ResetFlyer";
const char* const kGuidePanelDismiss = "Dismiss";

namespace
{
// Static storage of directors A and C. They share the layout but not the list: StaticsOf is keyed
// by the director class, and each class registers its own Statics.
struct DirectorStatics
{
    List<ManagedString*>* eventCases;
};

// Director B has its own layout because retryPending must outlive an instance: RestartForRetry
// sets it under one director and Start reads it in the next, after the restart.
struct DirectorBStatics
{
    List<ManagedString*>* eventCases;
    Bool retryPending;
};

// Runs the action once after the delay, as a coroutine on the host. The delegate is bound to the
// host, which it passes to the action as its argument.
template<class D>
void RunAfter(D* host, void (*action)(D*), float seconds)
{
    host->StartCoroutine(CoroutineHelpers::DelayedAction(host, mr::DelegateFromFunction<GameAction>(host, action), seconds));
}

// --- A ---

#define DIRECTOR_A_TYPES uievent::LevelObjectUsed, uievent::StoryEnded, uievent::TargetSelected, uievent::PairClosed
// The enumerators are positions in DIRECTOR_A_TYPES, which EventCase returns, so both lists must
// keep one order and change together. TargetSelected is third in the list, so it arrives as 2,
// kACaseTapped.
enum DirectorACase
{
    kACaseUsed,
    kACaseStoryEnded,
    kACaseTapped,
    kACasePairClosed,
};

// Plain functions taking the director as their argument, the form DelegateFromFunction is given
// here; a member function pointer has a different type and would not fit.
void DirectorALock(LevelDirectorA* director) { director->LockObject(); }
void DirectorASpawn(LevelDirectorA* director) { director->SpawnPieces(); }
void DirectorAReveal(LevelDirectorA* director) { director->RevealReward(); }

// The iterator behind IntroEnd. State 0 is not started, 1 is waiting out the second, and -1 is
// finished.
struct IntroEndRoutine : mr::Iterator
{
    LevelDirectorA* director;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kIntroEndTable = {{}, &IntroEndRoutine::Step};

// The first call hides the pair, stores state 1 and returns true with a wait as current; the call
// after the wait does the closing work and returns false. A further call finds -1 and falls to the
// default, so FinishIntro runs once per iterator.
Bool IntroEndRoutine::Step(mr::Iterator* self)
{
    auto* routine = static_cast<IntroEndRoutine*>(self);
    LevelDirectorA* director = routine->director;
    switch (routine->state)
    {
    case 0:
        routine->state = 1;
        // The player may have closed the pair already, so it is hidden only while it is still up.
        if (mr::CheckNull(director->introPair)->IsShown().IsTrue())
            ShowPair(director->introPair, false);
        routine->current = quarnapi::NewWaitForSeconds(1.0f);
        return Bool::From(true);
    case 1:
        routine->state = -1;
        routine->current = nullptr;
        FadeOut(director, director->hintGroup);
        director->FinishIntro();
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

// The iterator behind SpawnPiecesRoutine. The work is done in the first step; the second only ends
// the coroutine.
struct SpawnPiecesIterator : mr::Iterator
{
    LevelDirectorA* director;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kSpawnPiecesTable = {{}, &SpawnPiecesIterator::Step};

Bool SpawnPiecesIterator::Step(mr::Iterator* self)
{
    auto* routine = static_cast<SpawnPiecesIterator*>(self);
    LevelDirectorA* director = routine->director;
    if (routine->state != 0)
    {
        routine->state = -1;
        routine->current = nullptr;
        return Bool::From(false);
    }
    // The state is marked finished before the work starts, so leaving early, by the return below
    // or by a failed null check, cannot make a later call hand out pieces twice.
    routine->state = -1;
    SetStep(3);
    List<ManagedObject*>* pieces = mr::New<List<ManagedObject*>>();
    auto* holder = mr::As<WorldTouchController>(LevelController::Instance()->FindLevelObject(0));
    qe::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kTokenPrefabPath), Bool::From(true));
    // Without the prefab the coroutine ends here: step 3 is stored, but no piece is made and the
    // holder receives nothing.
    if (!Alive(prefab))
        return Bool::From(false);
    const Vector3 at = mr::CheckNull(director->spawnPoint)->get_position();
    for (int32_t i = 0; i < kDirectorAPieceCount; ++i)
    {
        auto* made = mr::As<qe::GameObject>(qe::Object::Instantiate(prefab));
        SpriteStateSwitcher* piece = mr::CheckNull(made)->GetComponent<SpriteStateSwitcher>();
        // The null check matters because the prefab has to carry a SpriteStateSwitcher;
        // GetComponent yields null on an object without one. The five pieces are put at the same
        // position.
        mr::CheckNull(piece)->SetVisible(Bool::From(true));
        piece->get_transform()->set_position(at);
        pieces->Add(piece);
    }
    // The pieces are handed over as one complete list after the loop, so the holder is called once
    // with five entries, not five times.
    mr::CheckNull(mr::CheckNull(holder)->piece)->ReceiveTokens(pieces);
    routine->state = 1;
    routine->current = nullptr;
    return Bool::From(true);
}

// --- B ---

#define DIRECTOR_B_TYPES \
    uievent::LevelReady, uievent::TokensGathered, uievent::ActionBPressed, uievent::HeroAnimationSignal, uievent::ActionBReleased, \
        uievent::PairClosed
// Same order as DIRECTOR_B_TYPES: ActionBReleased is fifth there, so its case must be 4 here.
enum DirectorBCase
{
    kBCaseReady,
    kBCaseGathered,
    kBCasePressed,
    kBCaseSignal,
    kBCaseReleased,
    kBCasePairClosed,
};

// Returns a reference into the class storage, so an assignment through it changes the shared
// value, not a copy.
DirectorBStatics& BStatics() { return mr::StaticsOf<LevelDirectorB, DirectorBStatics>(); }

// Shared by both areas of director B: switches the box on, swaps the guide for the marker and
// starts the marker's move.
void OpenArea(LevelDirectorB* director, qe::BoxCollider2D* area, qe::CanvasGroup* guide, qe::CanvasGroup* marker)
{
    SetActive(area, true);
    // The hero signal can arrive more than once in the same step, and each one leads here. A guide
    // at alpha 1 is faded out; one already at 0 is left alone.
    if (Alpha(guide) > 0.5f)
        FadeOut(director, guide);
    FadeIn(director, marker);
    EasingKind easing = static_cast<EasingKind>(kDirectorBAreaEasing);
    Vector3 amount(0.0f, kDirectorBAreaRise, 0.0f);
    Bool local = Bool::From(false);
    float seconds = kDirectorBAreaSeconds;
    // Keys sit at the even indexes with their boxed values right after them, so four settings fill
    // the eight slots and a fifth would need an array of ten. ValueBox takes an address, which is
    // why each setting first goes into a local of the type named in its class argument.
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 8));
    pairs->Set(0, mr::StringFromUtf8(kTweenKeyAmount));
    pairs->Set(1, mr::ValueBox(mr::ClassOf<Vector3>(), &amount));
    pairs->Set(2, mr::StringFromUtf8(kTweenKeyEasing));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<EasingKind>(), &easing));
    pairs->Set(4, mr::StringFromUtf8(kTweenKeyDuration));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<float>(), &seconds));
    pairs->Set(6, mr::StringFromUtf8(kTweenKeyUseLocal));
    pairs->Set(7, mr::ValueBox(mr::ClassOf<Bool>(), &local));
    TweenEngine::StartMoveByTween(marker->get_gameObject(), TweenEngine::MakeArgTable(pairs));
}

// The flag is set before the restart so that the Start of the director that follows is sure to
// find it.
void RestartForRetry()
{
    BStatics().retryPending = Bool::From(true);
    LevelStateManager::Instance()->RestartFromSave();
}

// --- C ---

#define DIRECTOR_C_TYPES \
    uievent::LevelReady, uievent::TokensGathered, uievent::TouchPressed, uievent::TouchReleased, uievent::TargetSelected, \
        uievent::PairClosed, uievent::DragStarted, uievent::ActionAPressed
// Same order as DIRECTOR_C_TYPES. A type inserted into only one of the two lists would shift the
// cases after it; ActionAPressed, last of eight, must stay 7.
enum DirectorCCase
{
    kCCaseReady,
    kCCaseGathered,
    kCCasePressed,
    kCCaseReleased,
    kCCaseTapped,
    kCCasePairClosed,
    kCCaseDragStarted,
    kCCaseActionA,
};

void DirectorCBegin(LevelDirectorC* director) { director->BeginLesson(); }
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(IntroEndRoutine);
QUARN_DECLARE_MANAGED_TYPE(SpawnPiecesIterator);

namespace directors
{
void TellGuidePanel(qe::Behaviour* panel, const char* operation)
{
    if (!Alive(panel))
        return;
    // The operation is looked up by name at run time, so renaming a method on the panel's object
    // is not caught when compiling. DontRequireReceiver means an object without that method raises
    // no error either.
    panel->get_gameObject()->SendMessage(mr::StringFromUtf8(operation), qe::SendMessageOptions::DontRequireReceiver);
}

void FadeOutGuidePanel(qe::MonoBehaviour* host, qe::Behaviour* panel)
{
    if (!Alive(panel))
        return;
    // The group is looked up on each call, and a panel whose object has no canvas group is simply
    // left as it is.
    if (qe::CanvasGroup* group = panel->get_gameObject()->GetComponent<qe::CanvasGroup>(); Alive(group))
        FadeOut(host, group);
}
}  // namespace directors

// --- LevelDirectorA ---

void LevelDirectorA::OnEnable()
{
    EventHub::Instance()->AddListener(AsListener(this));
    SetAlpha(hintGroup, 0.0f);
    SetAlpha(rewardGroup, 0.0f);
    // A solved level goes straight to the last step and returns, so no lock, intro or pair is
    // scheduled.
    if (RecordHolds(kDirectorASolvedLevel, kDirectorASolvedKey) || ArrivedThrough(kDirectorASolvedGate))
    {
        SetStep(4);
        return;
    }
    // Step 1 is stored by FinishIntro, so the introduction is over and only nextPair has to be put
    // back.
    if (Step() == 1)
    {
        ShowPair(nextPair, true);
        return;
    }
    // Any other stored step starts over. A director disabled during the scene, at step 2, comes
    // back at 0 and shows the introduction again.
    SetStep(0);
    levelObject = mr::As<WorldTouchController>(LevelController::Instance()->FindLevelObject(objectId));
    // The object has to be found before this delay runs out, because LockObject null-checks
    // levelObject.
    RunAfter(this, &DirectorALock, 0.1f);
    RunLater(this, "ShowIntro", 0.5f);
}

// Undoes the registration made in OnEnable, so the hub stops calling a director that is switched
// off.
void LevelDirectorA::OnDisable() { EventHub::Instance()->RemoveListener(AsListener(this)); }

void LevelDirectorA::ShowIntro()
{
    // The overlay is checked once and no new attempt is scheduled. If it is up at that moment, the
    // StoryEnded case is what shows the same pair and hint later.
    if (ScreenOverlay* overlay = qe::Object::FindFirstObjectOfType<ScreenOverlay>(); Alive(overlay) && overlay->IsShown().IsTrue())
        return;
    ShowPair(introPair, true);
    FadeIn(this, hintGroup);
}

// SpawnPieces is the counterpart that makes the object touchable again.
void LevelDirectorA::LockObject() { mr::CheckNull(levelObject)->SetTouchable(Bool::From(false)); }

// Only creates the iterator; nothing happens until StartCoroutine steps it. The state is not set
// here, so the routine relies on a fresh managed object starting with state 0.
System::Collections::IEnumerator* LevelDirectorA::IntroEnd()
{
    IntroEndRoutine* routine = mr::New<IntroEndRoutine>();
    routine->director = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// Step 1 is stored along with showing nextPair, which is what lets OnEnable show that pair again.
// Both happen even when there is no hero; only giving back control depends on one.
void LevelDirectorA::FinishIntro()
{
    SetStep(1);
    ShowPair(nextPair, true);
    if (Hero* hero = HeroOrLog(this, noHeroLogged))
        hero->SetControl(Bool::From(true));
}

// Reached from the scene's callback1 through DirectorASpawn. Undoes the lock of LockObject before
// the pieces are handed out.
void LevelDirectorA::SpawnPieces()
{
    SetStep(3);
    mr::CheckNull(levelObject)->SetTouchable(Bool::From(true));
    StartCoroutine(SpawnPiecesRoutine());
}

System::Collections::IEnumerator* LevelDirectorA::SpawnPiecesRoutine()
{
    SpawnPiecesIterator* routine = mr::New<SpawnPiecesIterator>();
    routine->director = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// Reached from the scene's callback3. It gives back the control taken when nextPair closed.
// Without a hero the reward still fades in, but the proximity fade gets nothing to follow.
void LevelDirectorA::RevealReward()
{
    Hero* hero = HeroOrLog(this, noHeroLogged);
    if (hero != nullptr)
        hero->SetControl(Bool::From(true));
    FadeIn(this, rewardGroup);
    if (hero != nullptr)
        mr::CheckNull(proximityFade)->Follow(hero->get_transform());
}

// Uses the same macro as EventCase in HandleEvent, so the types subscribed to and the types
// handled cannot drift apart.
List<ManagedString*>* LevelDirectorA::GetEventTypes(ManagedObject*) { return EventTypes({DIRECTOR_A_TYPES}); }

void LevelDirectorA::HandleEvent(ManagedObject* self, GameEvent* event)
{
    auto* director = static_cast<LevelDirectorA*>(self);
    const int32_t which = EventCase(event, mr::StaticsOf<LevelDirectorA, DirectorStatics>().eventCases, {DIRECTOR_A_TYPES});
    if (which < 0)
        return;
    // The hero is required before any case is looked at, so without one even the tap that stores
    // step 4 is dropped.
    Hero* hero = HeroOrLog(director, director->noHeroLogged);
    if (hero == nullptr)
        return;
    switch (which)
    {
    case kACaseUsed:
        // Once FinishIntro has stored step 1, using the object no longer starts the closing of the
        // introduction.
        if (Step() == 0)
            director->StartCoroutine(director->IntroEnd());
        break;
    case kACaseStoryEnded:
        ShowPair(director->introPair, true);
        FadeIn(director, director->hintGroup);
        break;
    case kACaseTapped:
        if (WorldTouchController* object = LevelObjectOf(event); object != nullptr && object->id == 4)
            SetStep(4);
        break;
    case kACasePairClosed:
    {
        auto* pair = DataAs<ShowHidePair>(event);
        if (pair == nullptr)
            break;
        // Closing either pair freezes the hero, but control returns by different ways: through
        // FinishIntro after introPair, through RevealReward after nextPair.
        if (Same(pair, director->nextPair))
        {
            hero->StopMotor();
            hero->SetControl(Bool::From(false));
            SetStep(2);
            // The callbacks are attached before Play, so the scene cannot reach either point
            // without them.
            OverlayBubbleTrigger* scene = mr::CheckNull(director->cutscene);
            scene->callback1 = mr::DelegateFromFunction<GameAction>(director, &DirectorASpawn);
            scene->callback3 = mr::DelegateFromFunction<GameAction>(director, &DirectorAReveal);
            scene->Play();
        }
        else if (Same(pair, director->introPair))
        {
            hero->StopMotor();
            hero->SetControl(Bool::From(false));
        }
        break;
    }
    default:
        break;
    }
}

// --- LevelDirectorB ---

void LevelDirectorB::OnEnable()
{
    SetAlpha(guideGroupA, 0.0f);
    SetActive(finalObject, false);
    SetActive(areaA, false);
    SetActive(areaB, false);
    SetAlpha(introGroup, 0.0f);
    EventHub::Instance()->AddListener(AsListener(this));
    // Scheduled before the step is decided; ShowIntro checks the step itself when the delay is
    // over.
    RunLater(this, "ShowIntro", 0.5f);
    if (RecordHolds(kDirectorBSolvedLevel, kDirectorBSolvedKey) || ArrivedThrough(kDirectorBSolvedGate))
        SetStep(6);
    else
    {
        // An unsolved lesson does not resume: it begins at 0 with action B switched off, whatever
        // step was stored.
        SetStep(0);
        PostInt(uievent::SetActionBEnabled, 0);
    }
}

void LevelDirectorB::OnDisable() { EventHub::Instance()->RemoveListener(AsListener(this)); }

void LevelDirectorB::Start()
{
    // The flag is cleared before the popup is posted, so one failed check gives one message and a
    // later normal start gives none.
    if (!GetRetryPending().IsTrue())
        return;
    SetRetryPending(Bool::From(false));
    PostFrom(uievent::PopupMessageHeld, nullptr, kDirectorBRetryKey);
}

Bool LevelDirectorB::GetRetryPending() { return BStatics().retryPending; }
void LevelDirectorB::SetRetryPending(Bool value) { BStatics().retryPending = value; }

void LevelDirectorB::ShowIntro()
{
    // In a solved level the step is 6 by now, so nothing is shown. The same holds if tokens were
    // gathered within the first half second, since EndIntro has then stored 1.
    if (Step() != 0)
        return;
    Freeze();
    ShowPair(introPair, true);
}

// Runs when tokens are gathered at step 0, whether or not the player closed the introduction.
// Freeze comes last, so a release made earlier for introPair does not leave the hero moving under
// pairA.
void LevelDirectorB::EndIntro()
{
    if (mr::CheckNull(introPair)->IsShown().IsTrue())
        ShowPair(introPair, false);
    FadeOut(this, introGroup);
    SetStep(1);
    ShowPair(pairA, true);
    Freeze();
}

// Tells the pairs apart by identity, not by step. Closing introPair frees the hero to gather
// tokens; closing pairA or pairB leads on to the matching area exercise.
void LevelDirectorB::OnPairClosed(ShowHidePair* pair)
{
    if (Same(pair, introPair))
    {
        if (Hero* hero = LevelHero())
            hero->StopMotor();
        ReleaseAndStop();
        FadeIn(this, introGroup);
    }
    else if (Same(pair, pairA))
        AfterPairA();
    else if (Same(pair, pairB))
    {
        ReleaseAndStop();
        AfterPairB();
    }
}

// Goes from step 1 to 3, as this lesson stores no step 2. The area itself stays closed until the
// hero signal arrives at step 3.
void LevelDirectorB::AfterPairA()
{
    SetStep(3);
    ReleaseAndStop();
    FadeIn(this, guideGroupA);
    Post(uievent::PointAtActionB);
}

// The same move for the second exercise, from step 4 to 5.
void LevelDirectorB::AfterPairB()
{
    SetStep(5);
    ReleaseAndStop();
    FadeIn(this, guideGroupB);
    Post(uievent::PointAtActionB);
}

void LevelDirectorB::OpenAreaA() { OpenArea(this, areaA, guideGroupA, areaGroupA); }
void LevelDirectorB::OpenAreaB() { OpenArea(this, areaB, guideGroupB, areaGroupB); }

// Step 4 lies between the two exercises: neither the signal nor the release case acts on it, so
// nothing is checked until pairB is closed and AfterPairB stores 5.
void LevelDirectorB::PassA()
{
    PostInt(uievent::SetActionBEnabled, 0);
    Post(uievent::HidePointer);
    FadeOut(this, areaGroupA);
    Freeze();
    SetStep(4);
    ShowPair(pairB, true);
}

// Step 6 is stored at once, so further signals and releases are ignored while the delayed calls
// are pending.
void LevelDirectorB::PassB()
{
    SetStep(6);
    Release();
    Post(uievent::HidePointer);
    FadeOut(this, areaGroupB);
    // Both delays count from now, so the final object appears about two seconds before the popup.
    RunLater(this, "ShowFinal", 1.0f);
    RunLater(this, "PostDone", 3.0f);
}

void LevelDirectorB::ShowFinal() { SetActive(finalObject, true); }
void LevelDirectorB::PostDone() { PostFrom(uievent::PopupMessage, nullptr, kDirectorBDoneKey); }

// Looks for one collider on the piece layer within the box, then tests how low its object sits.
// The box is given by opposite corners: with centre (1, 2) and size (2, 1) they are (0, 2.5) and
// (2, 1.5).
Bool LevelDirectorB::IsAreaOccupied(qe::BoxCollider2D* area)
{
    mr::CheckNull(area);
    const Vector3 at = area->get_transform()->get_position();
    const Vector2 offset = area->get_offset();
    const Vector2 size = area->get_size();
    const float cx = at.x + offset.x, cy = at.y + offset.y;
    const char* layerName = worldnames::TextOf(worldnames::Layers(), "PieceLayer");
    const int32_t layer = qe::LayerMask::NameToLayer(mr::StringFromUtf8(layerName));
    // A layer index becomes a one-bit mask: 9 gives 512. The & 31 keeps the shift count within 0
    // to 31, so even a negative index gives a defined shift.
    const int32_t mask = static_cast<int32_t>(1u << (static_cast<uint32_t>(layer) & 31u));
    qe::Collider2D* found =
        qe::Physics2D::OverlapArea(Vector2(cx - size.x / 2.0f, cy + size.y / 2.0f), Vector2(cx + size.x / 2.0f, cy - size.y / 2.0f), mask);
    if (!Alive(found))
        return Bool::From(false);
    const float y = found->get_gameObject()->get_transform()->get_position().y;
    // Only the lower side is limited. With cy 2 and height 1, an object at y 1.6 gives 0.4 < 0.5
    // and counts; one at 1.4 gives 0.6 and does not, though its collider touches the box. Above
    // the centre the difference is negative and passes.
    return Bool::From(cy - y < size.y / 2.0f);
}

List<ManagedString*>* LevelDirectorB::GetEventTypes(ManagedObject*) { return EventTypes({DIRECTOR_B_TYPES}); }

void LevelDirectorB::HandleEvent(ManagedObject* self, GameEvent* event)
{
    auto* director = static_cast<LevelDirectorB*>(self);
    const int32_t which = EventCase(event, BStatics().eventCases, {DIRECTOR_B_TYPES});
    if (which < 0 || HeroOrLog(director, director->noHeroLogged) == nullptr)
        return;
    switch (which)
    {
    case kBCaseReady:
        // A level already solved needs no exercise, so the areas and the final object are hidden
        // again when it is ready.
        if (CurrentRecordHolds(kDirectorBSolvedKey))
        {
            SetActive(director->areaA, false);
            SetActive(director->areaB, false);
            SetActive(director->finalObject, false);
        }
        break;
    case kBCaseGathered:
        if (Step() == 0)
            director->EndIntro();
        break;
    case kBCasePressed:
        // Each press starts a new attempt; the signal has to come again before a release counts.
        director->heroReady = Bool::From(false);
        break;
    case kBCaseSignal:
        director->heroReady = Bool::From(true);
        if (Step() == 3)
            director->OpenAreaA();
        else if (Step() == 5)
            director->OpenAreaB();
        break;
    case kBCaseReleased:
        // Press, release, signal checks nothing; press, signal, release checks the open area.
        // Letting go too early is therefore no failure and causes no restart.
        if (!director->heroReady.IsTrue())
            break;
        if (Step() == 3)
        {
            if (IsAreaOccupied(director->areaA).IsTrue())
                director->PassA();
            else
            {
                // The break leaves the case at once, so the area B test is not reached after a
                // restart has been asked for.
                RestartForRetry();
                break;
            }
        }
        // The step is read anew here. After PassA it is 4, so a single release does not go on to
        // judge area B.
        if (Step() == 5)
        {
            if (IsAreaOccupied(director->areaB).IsTrue())
                director->PassB();
            else
                RestartForRetry();
        }
        break;
    case kBCasePairClosed:
        if (auto* pair = DataAs<ShowHidePair>(event))
            director->OnPairClosed(pair);
        break;
    default:
        break;
    }
}

// --- LevelDirectorC ---

void LevelDirectorC::OnEnable()
{
    EventHub::Instance()->AddListener(AsListener(this));
    SetAlpha(actionHintGroup, 0.0f);
    SetAlpha(carryGroup, 0.0f);
    SetAlpha(dragHintGroup, 0.0f);
    SetAlpha(afterActionGroup, 0.0f);
    SpriteShown(targetSprite, false);
    // A director enabled at step 2 goes back to the first pair, because BeginLesson stores 1. Step
    // 3 needs no delay and shows the second pair right away.
    const int32_t step = Step();
    if (step >= 0 && step <= 2)
        RunAfter(this, &DirectorCBegin, 0.2f);
    else if (step == 3)
        ShowSecondHint();
}

void LevelDirectorC::OnDisable() { EventHub::Instance()->RemoveListener(AsListener(this)); }

void LevelDirectorC::BeginLesson()
{
    // Without a hero the lesson is not begun and the stored step stays as it was.
    if (HeroOrLog(this, noHeroLogged) == nullptr)
        return;
    ShowHint(firstPair);
    SetStep(1);
    PostInt(uievent::SetActionAEnabled, 0);
    Freeze();
}

// Is not told which pair closed; the step decides. A close at step 2 or 4 does nothing.
void LevelDirectorC::OnPairClosed()
{
    const int32_t step = Step();
    if (step == 1)
    {
        ReleaseAndStop();
        StartActionLesson();
    }
    else if (step == 3)
    {
        ReleaseAndStop();
        OpenDragLesson();
    }
}

// Action A was disabled by BeginLesson and is enabled here, after the first pair is closed, so it
// cannot be used while that text is up.
void LevelDirectorC::StartActionLesson()
{
    SetStep(2);
    PostInt(uievent::SetActionAEnabled, 1);
    FadeIn(this, actionHintGroup);
    PostInt(uievent::PointAtActionA, 0);
}

// Called from OnEnable at step 3 and from HandleEvent when tokens are gathered at step 2. The hero
// cannot be selected from here until OpenDragLesson allows it again.
void LevelDirectorC::ShowSecondHint()
{
    Hero* hero = HeroOrLog(this, noHeroLogged);
    if (hero == nullptr)
        return;
    ShowHint(secondPair);
    SetStep(3);
    Freeze();
    hero->SetSelectable(Bool::From(false));
}

void LevelDirectorC::OpenDragLesson()
{
    Hero* hero = HeroOrLog(this, noHeroLogged);
    // Leaving before SetStep keeps step 3, so enabling the director again shows the second pair
    // once more.
    if (hero == nullptr)
        return;
    SetStep(4);
    SpriteIn(this, targetSprite);
    FadeIn(this, dragHintGroup);
    hero->SetSelectable(Bool::From(true));
    hero->SetActionAllowed(Bool::From(false));
    // Level object 0 is taken out of play for the drag; a level without it carries on.
    if (auto* first = mr::As<WorldTouchController>(LevelController::Instance()->FindLevelObject(0)); Alive(first))
        first->SetTouchEnabled(Bool::From(false));
    // Kept in the field because DragStarted and the closing tap use it later; both test it first,
    // as it stays null when no guide could be made.
    dragGuide = MakeDragGuide();
    if (dragGuide == nullptr)
        return;
    dragGuide->SetAnchorA(hero->get_gameObject());
    dragGuide->SetAnchorB(LevelObjectGameObject(1));
}

// The scroller is told about the same transform the hero was just parented to, so the two calls
// must keep using one object. The carrier is needed only when a hero exists.
void LevelDirectorC::AttachHeroToCarrier()
{
    Hero* hero = HeroOrLog(this, noHeroLogged);
    if (hero == nullptr)
        return;
    qe::Transform* ride = mr::CheckNull(carrier)->get_transform();
    hero->get_transform()->SetParentProperty(ride);
    PostData(uievent::ScrollerAddRider, ride);
}

List<ManagedString*>* LevelDirectorC::GetEventTypes(ManagedObject*) { return EventTypes({DIRECTOR_C_TYPES}); }

void LevelDirectorC::HandleEvent(ManagedObject* self, GameEvent* event)
{
    auto* director = static_cast<LevelDirectorC*>(self);
    const int32_t which = EventCase(event, mr::StaticsOf<LevelDirectorC, DirectorStatics>().eventCases, {DIRECTOR_C_TYPES});
    if (which < 0)
        return;
    Hero* hero = HeroOrLog(director, director->noHeroLogged);
    if (hero == nullptr)
        return;
    // Read once before the switch, so a case goes on comparing the step the event arrived at, even
    // after it calls a method that stores a new one.
    const int32_t step = Step();
    switch (which)
    {
    case kCCaseGathered:
        if (step == 2)
        {
            FadeOut(director, director->afterActionGroup);
            PostInt(uievent::PointAtActionA, 1);
            director->ShowSecondHint();
        }
        break;
    case kCCasePressed:
        if (step == 4)
            TellGuidePanel(director->guidePanel, kGuidePanelLaunch);
        break;
    case kCCaseReleased:
        if (step == 4)
            TellGuidePanel(director->guidePanel, kGuidePanelReset);
        break;
    case kCCaseReady:
        if (CurrentRecordHolds(1) && step == 4)
            TellGuidePanel(director->guidePanel, kGuidePanelDismiss);
        break;
    case kCCaseDragStarted:
    {
        // Step 5 is let through as well as 4, so a drag after the closing tap still reaches the
        // guide if it is alive.
        if ((step != 4 && step != 5) || !Alive(director->dragGuide))
            break;
        qe::GameObject* dragged = GameObjectOf(event);
        director->dragGuide->OnAnchorReached(dragged);
        // Any dragged object is reported to the guide, but only dragging the hero swaps the drag
        // hint for the carry text.
        if (Same(dragged, hero->get_gameObject()))
        {
            FadeOut(director, director->dragHintGroup);
            FadeIn(director, director->carryGroup);
        }
        break;
    }
    case kCCaseTapped:
    {
        WorldTouchController* object = LevelObjectOf(event);
        if (object == nullptr)
        {
            qe::ScriptDebug::ReportError(mr::StringFromUtf8(kDirectorTapWithoutObject));
            break;
        }
        // Taps on level objects without the flag leave the lesson as it is.
        if (!object->isRequired.IsTrue())
            break;
        SetStep(5);
        director->AttachHeroToCarrier();
        FadeOutGuidePanel(director, director->guidePanel);
        if (Alive(director->dragGuide))
            director->dragGuide->Hide();
        SpriteOut(director, director->targetSprite);
        FadeOut(director, director->carryGroup);
        break;
    }
    // The pair is used only to confirm that the event carries one; it is not passed on.
    case kCCasePairClosed:
        if (DataAs<ShowHidePair>(event) != nullptr)
            director->OnPairClosed();
        break;
    case kCCaseActionA:
        if (step == 2)
        {
            // The two alpha tests keep repeated presses from restarting fades: a hint at or below
            // 0.1 is not faded out again, and a text already at 0.1 or more is not brought in
            // again.
            if (Alpha(director->actionHintGroup) > 0.1f)
                FadeOut(director, director->actionHintGroup);
            if (Alpha(director->afterActionGroup) < 0.1f)
                DelayedFadeIn(director, director->afterActionGroup);
        }
        break;
    default:
        break;
    }
}

// --- Registration ---

namespace
{
// The functions in these tables are static and receive the director as a plain managed object, so
// each HandleEvent casts self back to its own class.
const EventListenerVTable kDirectorAListener = {&LevelDirectorA::HandleEvent, &LevelDirectorA::GetEventTypes};
const EventListenerVTable kDirectorBListener = {&LevelDirectorB::HandleEvent, &LevelDirectorB::GetEventTypes};
const EventListenerVTable kDirectorCListener = {&LevelDirectorC::HandleEvent, &LevelDirectorC::GetEventTypes};
}  // namespace

// The MoveNext entry leads through the iterator table to Step, so advancing the coroutine ends up
// in the state switch.
QUARN_DEFINE_MANAGED_TYPE(IntroEndRoutine)
{
    builder.Name("", "<IntroEnd>c__DirectorIterator0").Base<mr::Iterator>().VTable(&kIntroEndTable);
    builder.Field("director", &IntroEndRoutine::director);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(SpawnPiecesIterator)
{
    builder.Name("", "<SpawnPiecesRoutine>c__DirectorIterator1").Base<mr::Iterator>().VTable(&kSpawnPiecesTable);
    builder.Field("director", &SpawnPiecesIterator::director);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(LevelDirectorA)
{
    using namespace gamecore;
    typedef LevelDirectorA D;
    builder.Name("", "LevelDirectorA").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("hintGroup", &D::hintGroup, kFieldAttrPublic).Field("rewardGroup", &D::rewardGroup, kFieldAttrPublic);
    builder.Field("proximityFade", &D::proximityFade, kFieldAttrPublic).Field("spawnPoint", &D::spawnPoint, kFieldAttrPublic);
    builder.Field("introPair", &D::introPair, kFieldAttrPublic).Field("nextPair", &D::nextPair, kFieldAttrPublic);
    builder.Field("cutscene", &D::cutscene, kFieldAttrPublic).Field("objectId", &D::objectId, kFieldAttrPublic);
    // These two are registered without the public attribute: they are filled while the lesson
    // runs, not set up from outside.
    builder.Field("levelObject", &D::levelObject).Field("noHeroLogged", &D::noHeroLogged);
    builder.Statics<DirectorStatics>();
    builder.StaticField("eventCases", &DirectorStatics::eventCases);
    builder.Implements<EventListener>(&kDirectorAListener);
    builder.Method("OnEnable", &D::OnEnable, kGamePrivate).Method("OnDisable", &D::OnDisable, kGamePrivate);
    // ShowIntro must stay registered under this exact name, since OnEnable asks for it as text.
    // The same goes for ShowIntro, ShowFinal and PostDone in director B.
    builder.Method("ShowIntro", &D::ShowIntro, kGamePublic).Method("LockObject", &D::LockObject, kGamePublic);
    builder.Method("IntroEnd", &D::IntroEnd, kGamePublic).Method("FinishIntro", &D::FinishIntro, kGamePublic);
    builder.Method("SpawnPieces", &D::SpawnPieces, kGamePublic).Method("SpawnPiecesRoutine", &D::SpawnPiecesRoutine, kGamePublic);
    builder.Method("RevealReward", &D::RevealReward, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelDirectorB)
{
    using namespace gamecore;
    typedef LevelDirectorB D;
    builder.Name("", "LevelDirectorB").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("areaA", &D::areaA, kFieldAttrPublic).Field("areaB", &D::areaB, kFieldAttrPublic);
    builder.Field("introPair", &D::introPair, kFieldAttrPublic).Field("pairA", &D::pairA, kFieldAttrPublic);
    builder.Field("pairB", &D::pairB, kFieldAttrPublic).Field("guideGroupA", &D::guideGroupA, kFieldAttrPublic);
    builder.Field("guideGroupB", &D::guideGroupB, kFieldAttrPublic).Field("areaGroupA", &D::areaGroupA, kFieldAttrPublic);
    builder.Field("introGroup", &D::introGroup, kFieldAttrPublic).Field("areaGroupB", &D::areaGroupB, kFieldAttrPublic);
    builder.Field("finalObject", &D::finalObject, kFieldAttrPublic).Field("heroReady", &D::heroReady);
    builder.Field("noHeroLogged", &D::noHeroLogged);
    // The type given to Statics has to be the one BStatics reads through, or the two would
    // disagree about where retryPending lies.
    builder.Statics<DirectorBStatics>();
    builder.StaticField("eventCases", &DirectorBStatics::eventCases).StaticField("retryPending", &DirectorBStatics::retryPending);
    builder.Implements<EventListener>(&kDirectorBListener);
    builder.Method("OnEnable", &D::OnEnable, kGamePrivate).Method("OnDisable", &D::OnDisable, kGamePrivate);
    builder.Method("Start", &D::Start, kGamePrivate).Method("ShowIntro", &D::ShowIntro, kGamePublic);
    builder.Method("EndIntro", &D::EndIntro, kGamePublic).Method("OnPairClosed", &D::OnPairClosed, kGamePublic);
    builder.Method("AfterPairA", &D::AfterPairA, kGamePublic).Method("AfterPairB", &D::AfterPairB, kGamePublic);
    builder.Method("OpenAreaA", &D::OpenAreaA, kGamePublic).Method("OpenAreaB", &D::OpenAreaB, kGamePublic);
    builder.Method("PassA", &D::PassA, kGamePublic).Method("PassB", &D::PassB, kGamePublic);
    builder.Method("ShowFinal", &D::ShowFinal, kGamePublic).Method("PostDone", &D::PostDone, kGamePublic);
    builder.Method("IsAreaOccupied", &D::IsAreaOccupied, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelDirectorC)
{
    using namespace gamecore;
    typedef LevelDirectorC D;
    builder.Name("", "LevelDirectorC").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("actionHintGroup", &D::actionHintGroup, kFieldAttrPublic).Field("afterActionGroup", &D::afterActionGroup, kFieldAttrPublic);
    builder.Field("carryGroup", &D::carryGroup, kFieldAttrPublic).Field("dragHintGroup", &D::dragHintGroup, kFieldAttrPublic);
    builder.Field("firstPair", &D::firstPair, kFieldAttrPublic).Field("secondPair", &D::secondPair, kFieldAttrPublic);
    builder.Field("carrier", &D::carrier, kFieldAttrPublic).Field("targetSprite", &D::targetSprite, kFieldAttrPublic);
    builder.Field("guidePanel", &D::guidePanel, kFieldAttrPublic).Field("dragGuide", &D::dragGuide);
    builder.Field("noHeroLogged", &D::noHeroLogged);
    builder.Statics<DirectorStatics>();
    builder.StaticField("eventCases", &DirectorStatics::eventCases);
    builder.Implements<EventListener>(&kDirectorCListener);
    builder.Method("OnEnable", &D::OnEnable, kGamePrivate).Method("OnDisable", &D::OnDisable, kGamePrivate);
    builder.Method("BeginLesson", &D::BeginLesson, kGamePublic).Method("OnPairClosed", &D::OnPairClosed, kGamePublic);
    builder.Method("StartActionLesson", &D::StartActionLesson, kGamePublic).Method("ShowSecondHint", &D::ShowSecondHint, kGamePublic);
    builder.Method("OpenDragLesson", &D::OpenDragLesson, kGamePublic);
    builder.Method("AttachHeroToCarrier", &D::AttachHeroToCarrier, kGamePublic);
}

// The two iterators are added along with the directors because IntroEnd and SpawnPiecesRoutine
// create them as managed objects of their own classes.
void AddLevelDirectorClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<IntroEndRoutine>();
    assembly.Add<SpawnPiecesIterator>();
    assembly.Add<LevelDirectorA>();
    assembly.Add<LevelDirectorB>();
    assembly.Add<LevelDirectorC>();
}
