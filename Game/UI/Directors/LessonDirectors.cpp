/*
 * Drives three scripted lessons as step machines. Events reach a director's static HandleEvent,
 * which turns the event into a case number and, for most cases, lets the current step decide
 * whether to act. The methods it calls show and hide panels, sprites and pairs, freeze or release
 * play, and store the next step, so each step arms the event that leads onward. The step is read
 * and written through Step and SetStep and is no field of the directors. OnEnable must run first:
 * it subscribes the listener and hides the visuals that later fades bring in.
 */
#include "Game/UI/Directors/LessonDirectors.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Directors/DirectorSupport.h"
#include "Game/UI/Directors/LevelDirectors.h"
#include "Game/UI/Panels/DistanceFades.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/RegisteredItem.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/CanvasGroupSequence.h"
#include "Game/World/Story/TimedShowHide.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "UI/Graphics/CanvasGraphic.h"

namespace qe = QuarnEngine;
using qe::Vector3;
using System::Collections::Generic::List;
using namespace directors;

// The header's extern declaration, seen first, gives this constant external linkage. Without that
// include, a const pointer at namespace scope would be visible in this translation unit only.
const char* const kDirectorEClearedKey = "PopupCleared";

namespace
{
// All three type definitions register this layout as their statics, and each HandleEvent asks for
// it under its own director type before passing eventCases to EventCase.
struct LessonStatics
{
    List<ManagedString*>* eventCases;
};

// A null array counts as empty, so loops and bounds checks built on this need no null test of
// their own.
template<class T>
int32_t LengthOf(ManagedArrayOf<T>* array)
{
    return array != nullptr ? array->length : 0;
}

// --- D ---

#define DIRECTOR_D_TYPES \
    uievent::DragStarted, uievent::DragEnded, uievent::TokensGathered, uievent::TargetSelected, uievent::TouchPressed, \
        uievent::TouchReleased, uievent::ScrollerDipEnded, uievent::ScrollerRaised, uievent::PairClosed
// Each value is the position of its event in DIRECTOR_D_TYPES: ScrollerDipEnded is seventh there,
// so kDCaseDipEnded is 6. Adding or moving an event means changing the macro and this enum
// together, or events land in the wrong case.
enum DirectorDCase
{
    kDCaseDragStarted,
    kDCaseDragEnded,
    kDCaseGathered,
    kDCaseTapped,
    kDCasePressed,
    kDCaseReleased,
    kDCaseDipEnded,
    kDCaseRaised,
    kDCasePairClosed,
};

// The stage sprite of a 1-based stage, when the array has it.
qe::SpriteRenderer* StageSprite(LevelDirectorD* director, int32_t stage)
{
    // Stage 1 is element 0. Stage 0 gives index -1 and so null, as does a stage beyond the array,
    // and callers skip the fade then.
    const int32_t index = stage - 1;
    if (index < 0 || index >= LengthOf(director->stageSprites))
        return nullptr;
    return director->stageSprites->Data()[index];
}

// With stageIndex starting at 1, ordinary taps at step 5 raise it to 2, 3 and 4, each fading out
// one stage sprite. A required tap then gives step 6, ShowFinalStage gives step 7 and stageIndex
// 5, and the next ordinary tap takes the final branch.
void DirectorDTapped(LevelDirectorD* director, WorldTouchController* object, Hero* hero)
{
    // Has to come before stageIndex is raised below, because it picks the panels by the stage
    // being left. It also precedes the step tests, so a tap refused by them still switches panels
    // while stageIndex is 1 to 3.
    director->SwitchStagePanels();
    const int32_t step = Step();
    if (object->isRequired.IsTrue())
    {
        // A required tap leaves stageIndex as it is; ShowFinalStage does the raising for this
        // stage.
        if (step != 5)
            return;
        Freeze();
        FadeOutGuidePanel(director, director->guidePanel);
        if (qe::SpriteRenderer* sprite = StageSprite(director, director->stageIndex))
            SpriteOut(director, sprite);
        FadeOut(director, director->stageGroup4);
        SetStep(6);
        return;
    }
    if (step != 5 && step != 7)
        return;
    const int32_t index = director->stageIndex;
    if (index < 5)
    {
        // From stageIndex 1 the guide moves on to objects 1 and 2. From 2 upward the guide panel
        // is dismissed instead, and clearing the pointer makes the following taps skip this
        // branch.
        if (index < 2)
        {
            TellGuidePanel(director->guidePanel, kGuidePanelReset);
            director->GuideToNext(index);
        }
        else if (Alive(director->guidePanel))
        {
            TellGuidePanel(director->guidePanel, kGuidePanelDismiss);
            director->guidePanel = nullptr;
        }
        if (qe::SpriteRenderer* sprite = StageSprite(director, index))
            SpriteOut(director, sprite);
        director->stageIndex = index + 1;
    }
    else
    {
        SpriteOut(director, director->finalSprite);
        FadeOut(director, director->finalGroup);
        SetStep(8);
        ShowPair(director->endPair, true);
    }
    // Reached only by ordinary taps at step 5 or 7; the early returns above leave the hero's
    // selectable state alone.
    hero->SetSelectable(Bool::From(false));
}

// --- E ---

#define DIRECTOR_E_TYPES \
    uievent::LevelReady, uievent::TokensGathered, uievent::LevelCompleted, uievent::ScrollerRaised, uievent::PairClosed, \
        uievent::LevelObjectCleared, uievent::TargetSelected
// Values follow the order of DIRECTOR_E_TYPES, from LevelReady at 0 to TargetSelected at 6; the
// two lists must change together.
enum DirectorECase
{
    kECaseReady,
    kECaseGathered,
    kECaseSolved,
    kECaseRaised,
    kECasePairClosed,
    kECaseCleared,
    kECaseTapped,
};

// --- F ---

#define DIRECTOR_F_TYPES \
    uievent::LevelReady, uievent::PairClosed, uievent::TokensGathered, uievent::LevelCompleted, uievent::IntroPanelClosed, \
        uievent::DragStarted
// Values follow the order of DIRECTOR_F_TYPES, from LevelReady at 0 to DragStarted at 5; the two
// lists must change together.
enum DirectorFCase
{
    kFCaseReady,
    kFCasePairClosed,
    kFCaseGathered,
    kFCaseSolved,
    kFCaseIntroClosed,
    kFCaseDragStarted,
};

// Locks everything with -1 and then opens the two ids. The lock must come first, since a later -1
// would close them again.
void UnlockOnly(int32_t first, int32_t second)
{
    LevelController* controller = LevelController::Instance();
    controller->SetObjectsTouchEnabled(-1);
    controller->SetObjectsTouchEnabled(first);
    controller->SetObjectsTouchEnabled(second);
}
}  // namespace

namespace directors
{
void SetRegisteredItemState(int32_t id, int32_t state)
{
    List<ManagedObject*>* items = LevelController::Instance()->GetRegisteredItems();
    const int32_t count = items != nullptr ? items->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* item = mr::As<RegisteredItem>(items->get_Item(i));
        // Entries that are not alive are passed over, so a later live item with the same id can
        // still be the one that is set.
        if (Alive(item) && item->id == id)
        {
            item->SetState(state);
            return;
        }
    }
}
}  // namespace directors

// --- LevelDirectorD ---

void LevelDirectorD::OnEnable()
{
    EventHub::Instance()->AddListener(AsListener(this));
    // Zero alpha is the starting point for the fades that show these groups later in the lesson.
    for (qe::CanvasGroup* group : {floatGroup, stageGroup2, stageGroup4, stageGroup1, stageGroup3, finalGroup})
        SetAlpha(group, 0.0f);
    for (int32_t i = 0; i < LengthOf(stageSprites); ++i)
        SpriteShown(stageSprites->Data()[i], false);
    SpriteShown(finalSprite, false);
    if (!ArrivedThrough(kDirectorDSkipGate))
    {
        // Due together, by the same clock: they run in this order.
        RunLater(this, "BeginLesson", 0.2f);
        RunLater(this, "StartRide", 0.2f);
        return;
    }
    // No lesson is scheduled on this path, and step 8 matches none of the step tests in this
    // director, so gathering, tapping or closing a pair does not move the lesson on.
    SetStep(8);
    SetActive(extraObject, false);
    SetActive(platform, false);
}

// Removes the listener added by OnEnable, so that enabling again does not leave the director
// subscribed twice.
void LevelDirectorD::OnDisable() { EventHub::Instance()->RemoveListener(AsListener(this)); }

void LevelDirectorD::BeginLesson()
{
    SetStep(1);
    FreezeAndStop();
}

// On the first ride this returns with the step still 1, and ScrollerDipEnded later finishes the
// ride through EndRide. Otherwise EndRide runs right here and no dip is awaited.
void LevelDirectorD::StartRide()
{
    Hero* hero = HeroOrLog(this, noHeroLogged);
    if (hero == nullptr)
        return;
    qe::Transform* ride = mr::CheckNull(platform)->get_transform();
    platformStart = ride->get_position();
    if (SaveManager::Instance()->IsIdAbsent(kDirectorDRideMark).IsTrue())
    {
        // Stored before the hero is handed to the scroller, because the ScrollerDipEnded case puts
        // the hero back under this parent.
        heroParent = hero->get_transform()->GetParent();
        PostData(uievent::ScrollerAddRider, hero->get_transform());
        PostData(uievent::ScrollerAddRider, ride);
        PostData(uievent::ScrollerDip, BoxFloat(kDirectorDDip));
        return;
    }
    Release();
    EndRide();
    PostData(uievent::ScrollerAddRider, ride);
    // Computed from the stored start position: a platform at y 5.0 goes to 4.0, with x and z kept.
    ride->set_position(Vector3(platformStart.x, platformStart.y - 1.0f, platformStart.z));
}

// Ends the freeze begun in BeginLesson. Step 2 is passed through at once, since ShowFloatPanel
// stores 3 before this returns.
void LevelDirectorD::EndRide()
{
    SetStep(2);
    Release();
    ShowFloatPanel();
}

void LevelDirectorD::ShowFloatPanel()
{
    // Step 3 arms the TokensGathered case, which fades this panel out again and goes on to
    // ShowPieceHint.
    SetStep(3);
    SetActive(floatGroup, true);
    FadeIn(this, floatGroup);
}

// Play stays frozen at step 4 until a pair closes; OnPairClosed then releases it and opens the
// piece lesson.
void LevelDirectorD::ShowPieceHint()
{
    ShowHint(pieceHintPair);
    SetStep(4);
    Freeze();
    PostInt(uievent::SetActionAEnabled, 0);
}

void LevelDirectorD::OnPairClosed()
{
    // The closed pair is not compared with pieceHintPair, so the step alone tells this closing
    // from others, such as that of endPair at step 8.
    if (Step() != 4)
        return;
    ReleaseAndStop();
    OpenPieceLesson();
}

void LevelDirectorD::OpenPieceLesson()
{
    Hero* hero = HeroOrLog(this, noHeroLogged);
    if (hero == nullptr)
        return;
    // Stored only after the hero was found; without one the step stays 4 and no stage is set up.
    SetStep(5);
    stageIndex = 1;
    for (int32_t i = 0; i < LengthOf(stageSprites); ++i)
        SpriteIn(this, stageSprites->Data()[i]);
    dragGuide = MakeDragGuide();
    if (dragGuide != nullptr)
    {
        // The first guide runs from the hero to level object 1. Later ones run between level
        // objects, set by GuideToNext.
        dragGuide->SetAnchorA(hero->get_gameObject());
        dragGuide->SetAnchorB(LevelObjectGameObject(1));
    }
    FadeIn(this, stageGroup1);
}

// Stage 1 swaps group 1 for 2, stage 2 swaps 2 for 3, and stage 3 swaps 3 for 4. Other values
// change nothing; group 4 is faded out by the required tap instead.
void LevelDirectorD::SwitchStagePanels()
{
    qe::CanvasGroup* from = nullptr;
    qe::CanvasGroup* to = nullptr;
    switch (stageIndex)
    {
    case 1:
        from = stageGroup1, to = stageGroup2;
        break;
    case 2:
        from = stageGroup2, to = stageGroup3;
        break;
    case 3:
        from = stageGroup3, to = stageGroup4;
        break;
    default:
        return;
    }
    FadeOut(this, from);
    DelayedFadeIn(this, to);
}

// For index 1 the guide runs from object 1 to object 2 and is shown at the second. The guide made
// in OpenPieceLesson must exist here, while the drag cases do without one.
void LevelDirectorD::GuideToNext(int32_t index)
{
    TimedShowHide* guide = mr::CheckNull(dragGuide);
    guide->SetAnchorA(LevelObjectGameObject(index));
    guide->SetAnchorB(LevelObjectGameObject(index + 1));
    guide->ShowAtB();
}

void LevelDirectorD::ShowFinalStage()
{
    SetStep(7);
    SpriteIn(this, finalSprite);
    // Raises 4 to 5, the value from which an ordinary tap ends the lesson instead of moving to
    // another stage.
    stageIndex += 1;
    SetActive(finalGroup, true);
    FadeIn(this, finalGroup);
}

// Built from the same macro that HandleEvent passes to EventCase, so the subscribed types and the
// case numbers come from one list.
List<ManagedString*>* LevelDirectorD::GetEventTypes(ManagedObject*) { return EventTypes({DIRECTOR_D_TYPES}); }

void LevelDirectorD::HandleEvent(ManagedObject* self, GameEvent* event)
{
    auto* director = static_cast<LevelDirectorD*>(self);
    const int32_t which = EventCase(event, mr::StaticsOf<LevelDirectorD, LessonStatics>().eventCases, {DIRECTOR_D_TYPES});
    if (which < 0)
        return;
    // A hero is needed for every case, even those that never use it; without one the event is
    // dropped.
    Hero* hero = HeroOrLog(director, director->noHeroLogged);
    if (hero == nullptr)
        return;
    switch (which)
    {
    case kDCaseDipEnded:
        hero->get_transform()->SetParentProperty(Alive(director->heroParent) ? director->heroParent : nullptr);
        PostData(uievent::ScrollerRemoveRider, hero->get_transform());
        // The hero gets its parent back after any dip, but only a dip that ends at step 1 finishes
        // the opening ride.
        if (Step() == 1)
            director->EndRide();
        break;
    case kDCaseGathered:
        if (Step() == 3)
        {
            FadeOut(director, director->floatGroup);
            director->ShowPieceHint();
        }
        break;
    case kDCasePressed:
        TellGuidePanel(director->guidePanel, kGuidePanelLaunch);
        break;
    case kDCaseReleased:
        TellGuidePanel(director->guidePanel, kGuidePanelReset);
        break;
    case kDCaseDragStarted:
        // Drags can start before OpenPieceLesson has made a guide, so both drag cases test for
        // one.
        if (Alive(director->dragGuide))
            director->dragGuide->OnAnchorReached(GameObjectOf(event));
        break;
    case kDCaseDragEnded:
        if (Alive(director->dragGuide))
            director->dragGuide->OnAnchorLeft(GameObjectOf(event));
        break;
    case kDCaseTapped:
        if (WorldTouchController* object = LevelObjectOf(event))
            DirectorDTapped(director, object, hero);
        else
            qe::ScriptDebug::ReportError(mr::StringFromUtf8(kDirectorTapWithoutObject));
        break;
    case kDCaseRaised:
        // There is no step test here: a raised scroller ends the lesson from whatever step it has
        // reached.
        SetStep(8);
        ShowPair(director->endPair, true);
        Freeze();
        break;
    case kDCasePairClosed:
        if (DataAs<ShowHidePair>(event) != nullptr)
            director->OnPairClosed();
        break;
    default:
        break;
    }
}

// --- LevelDirectorE ---

void LevelDirectorE::OnEnable()
{
    EventHub::Instance()->AddListener(AsListener(this));
    SetAlpha(lessonGroup, 0.0f);
    SetAlpha(introGroup, 0.0f);
    SetAlpha(endGroup, 0.0f);
    SetActive(solvedSpriteA, false);
    SetActive(solvedSpriteB, false);
    SetActive(carryMarker, false);
    SetActive(gatherSprite, false);
    const int32_t step = Step();
    // Steps 0 and 1 both run the introduction from its start, as BeginLesson stores 1 itself. Step
    // 3 only brings back the marker, step 4 rebuilds the end state, and other steps leave
    // everything hidden.
    if (step == 0 || step == 1)
        RunLater(this, "BeginLesson", 0.2f);
    else if (step == 3)
        SetActive(carryMarker, true);
    else if (step == 4)
        ShowEnd();
}

void LevelDirectorE::OnDisable() { EventHub::Instance()->RemoveListener(AsListener(this)); }

void LevelDirectorE::BeginLesson()
{
    mr::CheckNull(introPair)->SetBehaviourEnabled(Bool::From(true));
    ShowHint(lessonPair);
    FadeIn(this, introGroup);
    SetActive(carryMarker, true);
    SetActive(gatherSprite, true);
    SetStep(1);
    LevelController::Instance()->SetObjectsTouchEnabled(-1);
}

// The two pairs work as a bracket: closing introPair freezes play, and closing lessonPair releases
// it and starts step 2. Other pairs, such as endPair, are ignored.
void LevelDirectorE::OnPairClosed(ShowHidePair* pair)
{
    if (Same(pair, introPair))
        Freeze();
    else if (Same(pair, lessonPair))
    {
        ReleaseAndStop();
        StartActionLesson();
    }
}

// Step 2 is what lets the next TokensGathered event call EndGathering.
void LevelDirectorE::StartActionLesson()
{
    SetStep(2);
    FadeIn(this, lessonGroup);
    PostInt(uievent::PointAtActionA, 0);
}

void LevelDirectorE::EndGathering()
{
    SetStep(3);
    FadeOut(this, introGroup);
    ReleaseAndStop();
    SpriteOut(this, gatherSprite);
    PostInt(uievent::PointAtActionA, 1);
    FadeOut(this, lessonGroup);
    // Undoes the -1 from BeginLesson; no other method of this director unlocks the level objects.
    LevelController::Instance()->SetObjectsTouchEnabled(100);
    if (Alive(sequence))
        sequence->ShowStep();
}

// Runs both when enough tokens are gathered at step 3 and from OnEnable at step 4, so it sets up
// the whole end state without relying on what was shown before.
void LevelDirectorE::ShowEnd()
{
    ShowPair(endPair, true);
    SetActive(solvedSpriteA, true);
    SetActive(solvedSpriteB, true);
    SpriteIn(this, solvedSpriteA);
    SpriteIn(this, solvedSpriteB);
    SetStep(4);
    // With key 3 already in the record, solvedSpriteA is hidden again straight away, as LevelReady
    // would otherwise have to fade it out.
    if (CurrentRecordHolds(3))
        SetActive(solvedSpriteA, false);
}

void LevelDirectorE::MarkSolved()
{
    SpriteOut(this, solvedSpriteB);
    // Step 5 keeps a later OnEnable from showing the end state again.
    SetStep(5);
}

void LevelDirectorE::ShowEndGroup() { FadeIn(this, endGroup); }

List<ManagedString*>* LevelDirectorE::GetEventTypes(ManagedObject*) { return EventTypes({DIRECTOR_E_TYPES}); }

void LevelDirectorE::HandleEvent(ManagedObject* self, GameEvent* event)
{
    auto* director = static_cast<LevelDirectorE*>(self);
    const int32_t which = EventCase(event, mr::StaticsOf<LevelDirectorE, LessonStatics>().eventCases, {DIRECTOR_E_TYPES});
    if (which < 0)
        return;
    Hero* hero = HeroOrLog(director, director->noHeroLogged);
    if (hero == nullptr)
        return;
    switch (which)
    {
    case kECaseReady:
        // Three checks, each on its own.
        if (CurrentRecordHolds(2) && Step() == 3 && hero->GetPieceTokenCount() > 0)
        {
            SetActive(director->carryMarker, false);
            Release();
        }
        // The alpha test skips a sprite that is already faded out, so repeated LevelReady events
        // do not start the fade again.
        if (CurrentRecordHolds(3) && Alpha(director->solvedSpriteA) > 0.1f)
            SpriteOut(director, director->solvedSpriteA);
        // Only a fully shown group is faded out. One still coming in, at alpha 0.5 for example, is
        // left for a later LevelReady.
        if (CurrentRecordHolds(6) && Alpha(director->endGroup) > 0.99f)
            FadeOut(director, director->endGroup);
        break;
    case kECaseGathered:
        // One event takes one branch only. A hero who already has 2 tokens at step 2 gets
        // EndGathering now, and ShowEnd waits for the next TokensGathered event.
        if (Step() == 2)
            director->EndGathering();
        else if (Step() == 3 && hero->GetPieceTokenCount() > 1)
            director->ShowEnd();
        break;
    case kECaseRaised:
        FadeIn(director, director->endGroup);
        LevelStateManager::Instance()->SnapshotLevel(Bool::From(false));
        ShowPair(director->raisedPair, true);
        break;
    case kECaseSolved:
        director->MarkSolved();
        break;
    case kECasePairClosed:
        if (auto* pair = DataAs<ShowHidePair>(event))
            director->OnPairClosed(pair);
        break;
    case kECaseCleared:
        // Clearing a bonus object posts the popup message and tapping one hides it; other level
        // objects do neither.
        if (WorldTouchController* object = LevelObjectOf(event); object != nullptr && object->isBonus.IsTrue())
            PostFrom(uievent::PopupMessage, nullptr, kDirectorEClearedKey);
        break;
    case kECaseTapped:
        if (WorldTouchController* object = LevelObjectOf(event); object != nullptr && object->isBonus.IsTrue())
            Post(uievent::HidePopup);
        break;
    default:
        break;
    }
}

// --- LevelDirectorF ---

void LevelDirectorF::OnEnable()
{
    EventHub::Instance()->AddListener(AsListener(this));
    for (qe::CanvasGroup* group : {stageGroup1, stageGroup2, hintGroup, afterHintGroup, playGroup})
        SetAlpha(group, 0.0f);
    SetActive(hiddenObjectA, false);
    SetActive(hiddenObjectB, false);
}

void LevelDirectorF::OnDisable() { EventHub::Instance()->RemoveListener(AsListener(this)); }

// Can run again at step 1, when the intro panel closes once more. It therefore sets everything
// afresh but keeps a drag guide that is still alive.
void LevelDirectorF::StartLesson()
{
    SetRegisteredItemState(kDirectorFItemId, 0);
    SetStep(1);
    UnlockOnly(4, 7);
    FreezeAndStop();
    FadeIn(this, stageGroup1);
    if (!Alive(dragGuide))
        dragGuide = MakeDragGuide();
    if (dragGuide == nullptr)
        return;
    dragGuide->SetAnchorA(LevelObjectGameObject(4));
    dragGuide->SetAnchorB(LevelObjectGameObject(7));
}

// Called when LevelReady finds key 7 at step 1. Only objects 6 and 9 stay open, and the existing
// guide is moved to them; none is made here.
void LevelDirectorF::SecondStage()
{
    FadeOut(this, stageGroup1);
    UnlockOnly(6, 9);
    SetStep(2);
    FadeIn(this, stageGroup2);
    if (Alive(dragGuide))
    {
        dragGuide->SetAnchorA(LevelObjectGameObject(6));
        dragGuide->SetAnchorB(LevelObjectGameObject(9));
    }
}

// Within this class the name ShowHint means this member and hides the free ShowHint(pair) that the
// other two directors call.
void LevelDirectorF::ShowHint()
{
    FadeOut(this, stageGroup2);
    SetStep(3);
    ShowPair(hintPair, true);
    Freeze();
    FadeIn(this, hintGroup);
}

// Leaves the step at 3, so play is released here but OpenPlay still waits for a TokensGathered
// event.
void LevelDirectorF::OnPairClosed(ShowHidePair* pair)
{
    if (!Same(pair, hintPair))
        return;
    ReleaseAndStop();
    FadeIn(this, afterHintGroup);
}

// Ends the guided part: all objects are unlocked, and step 4 makes LevelReady look after the
// markers from now on.
void LevelDirectorF::OpenPlay()
{
    FadeOut(this, afterHintGroup);
    if (Hero* hero = HeroOrLog(this, noHeroLogged))
        mr::CheckNull(proximityFade)->Follow(hero->get_transform());
    LevelController::Instance()->SetObjectsTouchEnabled(100);
    Release();
    SetStep(4);
    FadeIn(this, playGroup);
}

void LevelDirectorF::FadeMarker(int32_t index)
{
    // The caller counts through markerKeys, which may be longer than stageMarkers: with 5 keys and
    // 3 markers, indexes 3 and 4 stop here.
    if (index < 0 || index >= LengthOf(stageMarkers))
        return;
    auto* marker = mr::As<qe::UI::CanvasGraphic>(stageMarkers->Data()[index]);
    // A marker already at 0.99 or below, say 0.6 in mid-fade, gets no second coroutine when
    // LevelReady comes again.
    if (!Alive(marker) || !(marker->GetColour().a > kDirectorFMarkerAlpha))
        return;
    StartCoroutine(FadeUtil::FadeGraphic(marker, Bool::From(false), kDirectorFadeSeconds));
}

// Sets the item to 1, the counterpart of the 0 given in StartLesson. The step is left unchanged.
void LevelDirectorF::MarkSolved()
{
    FadeOut(this, playGroup);
    SetRegisteredItemState(kDirectorFItemId, 1);
}

List<ManagedString*>* LevelDirectorF::GetEventTypes(ManagedObject*) { return EventTypes({DIRECTOR_F_TYPES}); }

void LevelDirectorF::HandleEvent(ManagedObject* self, GameEvent* event)
{
    auto* director = static_cast<LevelDirectorF*>(self);
    const int32_t which = EventCase(event, mr::StaticsOf<LevelDirectorF, LessonStatics>().eventCases, {DIRECTOR_F_TYPES});
    if (which < 0 || HeroOrLog(director, director->noHeroLogged) == nullptr)
        return;
    // Read once, before any case changes it. If the record holds both 7 and 9 at step 1, this
    // event only starts the second stage, and ShowHint needs another LevelReady at step 2.
    const int32_t step = Step();
    switch (which)
    {
    case kFCaseIntroClosed:
        if (!CurrentRecordHolds(8) && (step == 0 || step == 1))
            director->StartLesson();
        break;
    case kFCaseReady:
        if (step == 1 && CurrentRecordHolds(7))
            director->SecondStage();
        else if (step == 2 && CurrentRecordHolds(9))
        {
            if (Alive(director->dragGuide))
                director->dragGuide->Hide();
            director->ShowHint();
        }
        else if (step == 4)
        {
            // Key i belongs to marker i, so the two arrays must be kept in the same order. A null
            // markerKeys means no passes.
            for (int32_t i = 0; i < LengthOf(director->markerKeys); ++i)
                if (CurrentRecordHolds(director->markerKeys->Data()[i]))
                    director->FadeMarker(i);
        }
        break;
    case kFCasePairClosed:
        if (auto* pair = DataAs<ShowHidePair>(event))
            director->OnPairClosed(pair);
        break;
    case kFCaseGathered:
        if (step == 3)
            director->OpenPlay();
        break;
    case kFCaseSolved:
        director->MarkSolved();
        break;
    case kFCaseDragStarted:
        // Steps 1 and 2 are the two guided drags; at other steps a drag leaves the guide
        // untouched.
        if ((step == 1 || step == 2) && Alive(director->dragGuide))
            director->dragGuide->OnAnchorReached(GameObjectOf(event));
        break;
    default:
        break;
    }
}

// --- Registration ---

namespace
{
// Each table pairs the static handler with the static type list of the same director; its type
// definition below hands it over through Implements.
const EventListenerVTable kDirectorDListener = {&LevelDirectorD::HandleEvent, &LevelDirectorD::GetEventTypes};
const EventListenerVTable kDirectorEListener = {&LevelDirectorE::HandleEvent, &LevelDirectorE::GetEventTypes};
const EventListenerVTable kDirectorFListener = {&LevelDirectorF::HandleEvent, &LevelDirectorF::GetEventTypes};
}  // namespace

// Fields registered without kFieldAttrPublic, such as stageIndex and heroParent, are working state
// that the lesson's own code fills in.
QUARN_DEFINE_MANAGED_TYPE(LevelDirectorD)
{
    using namespace gamecore;
    typedef LevelDirectorD D;
    builder.Name("", "LevelDirectorD").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("floatGroup", &D::floatGroup, kFieldAttrPublic).Field("stageGroup2", &D::stageGroup2, kFieldAttrPublic);
    builder.Field("stageGroup1", &D::stageGroup1, kFieldAttrPublic).Field("stageGroup3", &D::stageGroup3, kFieldAttrPublic);
    builder.Field("stageGroup4", &D::stageGroup4, kFieldAttrPublic).Field("finalGroup", &D::finalGroup, kFieldAttrPublic);
    builder.Field("pieceHintPair", &D::pieceHintPair, kFieldAttrPublic).Field("endPair", &D::endPair, kFieldAttrPublic);
    builder.Field("platform", &D::platform, kFieldAttrPublic).Field("extraObject", &D::extraObject, kFieldAttrPublic);
    builder.Field("platformStart", &D::platformStart).Field("stageSprites", &D::stageSprites, kFieldAttrPublic);
    builder.Field("finalSprite", &D::finalSprite, kFieldAttrPublic).Field("stageIndex", &D::stageIndex);
    builder.Field("guidePanel", &D::guidePanel, kFieldAttrPublic).Field("dragGuide", &D::dragGuide);
    builder.Field("heroParent", &D::heroParent).Field("noHeroLogged", &D::noHeroLogged);
    builder.Statics<LessonStatics>();
    builder.StaticField("eventCases", &LessonStatics::eventCases);
    builder.Implements<EventListener>(&kDirectorDListener);
    builder.Method("OnEnable", &D::OnEnable, kGamePrivate).Method("OnDisable", &D::OnDisable, kGamePrivate);
    // OnEnable schedules BeginLesson and StartRide by these strings, so renaming a method means
    // changing the name in both places.
    builder.Method("BeginLesson", &D::BeginLesson, kGamePublic).Method("StartRide", &D::StartRide, kGamePublic);
    builder.Method("EndRide", &D::EndRide, kGamePublic).Method("ShowFloatPanel", &D::ShowFloatPanel, kGamePublic);
    builder.Method("ShowPieceHint", &D::ShowPieceHint, kGamePublic).Method("OnPairClosed", &D::OnPairClosed, kGamePublic);
    builder.Method("OpenPieceLesson", &D::OpenPieceLesson, kGamePublic);
    builder.Method("SwitchStagePanels", &D::SwitchStagePanels, kGamePublic).Method("GuideToNext", &D::GuideToNext, kGamePublic);
    builder.Method("ShowFinalStage", &D::ShowFinalStage, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelDirectorE)
{
    using namespace gamecore;
    typedef LevelDirectorE D;
    builder.Name("", "LevelDirectorE").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("lessonGroup", &D::lessonGroup, kFieldAttrPublic).Field("introGroup", &D::introGroup, kFieldAttrPublic);
    builder.Field("endGroup", &D::endGroup, kFieldAttrPublic).Field("carryMarker", &D::carryMarker, kFieldAttrPublic);
    builder.Field("gatherSprite", &D::gatherSprite, kFieldAttrPublic).Field("solvedSpriteA", &D::solvedSpriteA, kFieldAttrPublic);
    builder.Field("solvedSpriteB", &D::solvedSpriteB, kFieldAttrPublic).Field("introPair", &D::introPair, kFieldAttrPublic);
    builder.Field("lessonPair", &D::lessonPair, kFieldAttrPublic).Field("endPair", &D::endPair, kFieldAttrPublic);
    builder.Field("raisedPair", &D::raisedPair, kFieldAttrPublic).Field("sequence", &D::sequence, kFieldAttrPublic);
    builder.Field("noHeroLogged", &D::noHeroLogged);
    builder.Statics<LessonStatics>();
    builder.StaticField("eventCases", &LessonStatics::eventCases);
    builder.Implements<EventListener>(&kDirectorEListener);
    builder.Method("OnEnable", &D::OnEnable, kGamePrivate).Method("OnDisable", &D::OnDisable, kGamePrivate);
    // BeginLesson is scheduled by this name in OnEnable; the two strings must stay equal.
    builder.Method("BeginLesson", &D::BeginLesson, kGamePublic).Method("OnPairClosed", &D::OnPairClosed, kGamePublic);
    builder.Method("StartActionLesson", &D::StartActionLesson, kGamePublic).Method("EndGathering", &D::EndGathering, kGamePublic);
    builder.Method("ShowEnd", &D::ShowEnd, kGamePublic).Method("MarkSolved", &D::MarkSolved, kGamePublic);
    builder.Method("ShowEndGroup", &D::ShowEndGroup, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelDirectorF)
{
    using namespace gamecore;
    typedef LevelDirectorF D;
    builder.Name("", "LevelDirectorF").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("hintPair", &D::hintPair, kFieldAttrPublic).Field("stageGroup1", &D::stageGroup1, kFieldAttrPublic);
    builder.Field("stageGroup2", &D::stageGroup2, kFieldAttrPublic).Field("hintGroup", &D::hintGroup, kFieldAttrPublic);
    builder.Field("afterHintGroup", &D::afterHintGroup, kFieldAttrPublic).Field("playGroup", &D::playGroup, kFieldAttrPublic);
    builder.Field("hiddenObjectA", &D::hiddenObjectA, kFieldAttrPublic).Field("hiddenObjectB", &D::hiddenObjectB, kFieldAttrPublic);
    // Public here, unlike in LevelDirectorD, so a guide may already be set when StartLesson runs,
    // which makes one only if none is alive.
    builder.Field("dragGuide", &D::dragGuide, kFieldAttrPublic).Field("proximityFade", &D::proximityFade, kFieldAttrPublic);
    builder.Field("stageMarkers", &D::stageMarkers, kFieldAttrPublic).Field("markerKeys", &D::markerKeys, kFieldAttrPublic);
    builder.Field("noHeroLogged", &D::noHeroLogged);
    builder.Statics<LessonStatics>();
    builder.StaticField("eventCases", &LessonStatics::eventCases);
    builder.Implements<EventListener>(&kDirectorFListener);
    builder.Method("OnEnable", &D::OnEnable, kGamePrivate).Method("OnDisable", &D::OnDisable, kGamePrivate);
    builder.Method("StartLesson", &D::StartLesson, kGamePublic).Method("SecondStage", &D::SecondStage, kGamePublic);
    builder.Method("ShowHint", &D::ShowHint, kGamePublic).Method("OnPairClosed", &D::OnPairClosed, kGamePublic);
    builder.Method("OpenPlay", &D::OpenPlay, kGamePublic).Method("FadeMarker", &D::FadeMarker, kGamePublic);
    builder.Method("MarkSolved", &D::MarkSolved, kGamePublic);
}

// A further director of this kind needs a listener table, a type definition and a line here.
void AddLessonDirectorClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LevelDirectorD>();
    assembly.Add<LevelDirectorE>();
    assembly.Add<LevelDirectorF>();
}
