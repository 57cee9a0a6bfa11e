// The level directors of three more lessons (DirectorSupport.h tells what
// they share).
//
// LevelDirectorD: steps 0 not started, 1 ride begun, 2 ride over, 3 float
// panel shown, 4 pieceHintPair shown, 5 piece lesson, 6 hinted object
// tapped, 7 final stage, 8 done. Without arrival through gate 104 its
// enable schedules BeginLesson and then StartRide, both by name 0.2 s later
// (due together, they run in that order, so the ride finds step 1); through
// gate 104 it stores step 8 and hides extraObject and the platform. The ride:
// the first time (the save lacks mark 103, SaveManager::IsIdAbsent) the
// hero and the platform become the level scroller's riders and it dips by
// -1.0 (a boxed float), ScrollerDipEnded giving the hero its parent back;
// with mark 103 the hero is released and the platform placed 1 lower at
// once. The piece lesson leads the drag guide from level object stageIndex
// to stageIndex + 1 through four stage panels; every tap switches the stage
// panels; a hint-flagged tap at step 5 gives step 6; other taps at steps 5
// and 7 step the guide, the stage sprite (checked against the array's
// bounds) and stageIndex, and from stageIndex 5 end the lesson with
// endPair. ScrollerRaised gives step 8.
//
// LevelDirectorE (record keys 2, 3 and 6 of the current level): steps 0
// not started, 1 introduction, 2 action lesson, 3 pieces gathered, 4 end
// state, 5 solved. Every level object is locked while the lesson runs
// (SetObjectsTouchEnabled(-1)) and unlocked with 100 after the gathering.
// LevelReady runs three independent checks; ScrollerRaised records the
// level's progress now (LevelStateManager::SnapshotLevel) and shows
// raisedPair; a cleared effect-flagged object (the world's bonus flag) posts
// PopupMessage from kDirectorEClearedKey, a tapped one HidePopup.
//
// LevelDirectorF (level objects 4/7, then 6/9; record keys 7, 9 and 8;
// registered item 503): its enable restores nothing: IntroPanelClosed
// (without key 8, at steps 0 and 1) starts the lesson and LevelReady moves
// it on. The first registered item of id 503 gets state 0 at the start and
// 1 when the level is solved. In free play each marker whose key the record
// holds fades out when its alpha is above 0.99 (only markers that exist).
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}
struct CanvasGroupSequence;
struct ProximityCanvasFade;
struct ShowHidePair;
struct TimedShowHide;

extern const char* const kDirectorEClearedKey;  // "PopupCleared"

inline constexpr int32_t kDirectorDSkipGate = 104;
inline constexpr int32_t kDirectorDRideMark = 103;
inline constexpr float kDirectorDDip = -1.0f;
inline constexpr int32_t kDirectorFItemId = 503;
inline constexpr float kDirectorFMarkerAlpha = 0.99f;

struct LevelDirectorD : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* floatGroup;
    QuarnEngine::CanvasGroup* stageGroup2;
    QuarnEngine::CanvasGroup* stageGroup1;
    QuarnEngine::CanvasGroup* stageGroup3;
    QuarnEngine::CanvasGroup* stageGroup4;
    QuarnEngine::CanvasGroup* finalGroup;
    ShowHidePair* pieceHintPair;
    ShowHidePair* endPair;
    QuarnEngine::GameObject* platform;
    QuarnEngine::Component* extraObject;
    QuarnEngine::Vector3 platformStart;
    ManagedArrayOf<QuarnEngine::SpriteRenderer*>* stageSprites;
    QuarnEngine::SpriteRenderer* finalSprite;
    int32_t stageIndex;
    QuarnEngine::Behaviour* guidePanel;
    TimedShowHide* dragGuide;
    QuarnEngine::Transform* heroParent;
    Bool noHeroLogged;

    void OnEnable();
    void OnDisable();
    void BeginLesson();
    void StartRide();
    void EndRide();
    void ShowFloatPanel();
    void ShowPieceHint();
    void OnPairClosed();
    void OpenPieceLesson();
    void SwitchStagePanels();
    void GuideToNext(int32_t index);
    void ShowFinalStage();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct LevelDirectorE : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* lessonGroup;
    QuarnEngine::CanvasGroup* introGroup;
    QuarnEngine::CanvasGroup* endGroup;
    QuarnEngine::Component* carryMarker;
    QuarnEngine::SpriteRenderer* gatherSprite;
    QuarnEngine::SpriteRenderer* solvedSpriteA;
    QuarnEngine::SpriteRenderer* solvedSpriteB;
    ShowHidePair* introPair;
    ShowHidePair* lessonPair;
    ShowHidePair* endPair;
    ShowHidePair* raisedPair;
    CanvasGroupSequence* sequence;
    Bool noHeroLogged;

    void OnEnable();
    void OnDisable();
    void BeginLesson();
    void OnPairClosed(ShowHidePair* pair);
    void StartActionLesson();
    void EndGathering();
    void ShowEnd();
    void MarkSolved();
    void ShowEndGroup();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct LevelDirectorF : QuarnEngine::MonoBehaviour
{
    ShowHidePair* hintPair;
    QuarnEngine::CanvasGroup* stageGroup1;
    QuarnEngine::CanvasGroup* stageGroup2;
    QuarnEngine::CanvasGroup* hintGroup;
    QuarnEngine::CanvasGroup* afterHintGroup;
    QuarnEngine::CanvasGroup* playGroup;
    QuarnEngine::GameObject* hiddenObjectA;
    QuarnEngine::GameObject* hiddenObjectB;
    TimedShowHide* dragGuide;
    ProximityCanvasFade* proximityFade;
    ManagedArrayOf<QuarnEngine::Component*>* stageMarkers;  // UI graphics
    ManagedArrayOf<int32_t>* markerKeys;
    Bool noHeroLogged;

    void OnEnable();
    void OnDisable();
    void StartLesson();
    void SecondStage();
    void ShowHint();
    void OnPairClosed(ShowHidePair* pair);
    void OpenPlay();
    void FadeMarker(int32_t index);
    void MarkSolved();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(LevelDirectorD);
QUARN_DECLARE_MANAGED_TYPE(LevelDirectorE);
QUARN_DECLARE_MANAGED_TYPE(LevelDirectorF);

namespace directors
{
// The first registered item with the id (a RegisteredItem) gets the state;
// nothing when there is none.
void SetRegisteredItemState(int32_t id, int32_t state);
}  // namespace directors

void AddLessonDirectorClasses(mr::AssemblyBuilder& assembly);
