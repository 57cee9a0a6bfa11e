// The level directors of three lessons (DirectorSupport.h tells what they
// share). Each is a script component and a hub listener placed in its
// level's scene; its step lives in PerLevelState.
//
// LevelDirectorA (solved: level 503 holds key 4, or arrival through gate
// 504 -> step 4): steps 0 introduction, 1 nextPair shown, 2 scene playing,
// 3 pieces handed out, 4 solved. Enable at step 1 shows nextPair again;
// otherwise step 0, level object `objectId` found, LockObject after 0.1 s
// (a delayed action) and ShowIntro after 0.5 s (a delayed call; nothing
// while the overlay is shown). LevelObjectUsed at step 0 runs IntroEnd (the
// intro pair hidden, 1 s, the hint faded out, step 1, nextPair, the hero
// released). nextPair closed freezes the hero (motor stopped) and plays the
// scene player with SpawnPieces mid-scene (five loose pieces of
// kTokenPrefabPath at spawnPoint, handed to level object 0's holder) and
// RevealReward at its end. StoryEnded shows the intro at any step;
// TargetSelected of level object 4 stores step 4.
//
// LevelDirectorB (solved: level 802 key 3, or gate 804 -> step 6): steps 0
// intro, 1 pairA shown, 3 area A open, 4 pairB shown, 5 area B open, 6
// solved. TokensGathered at step 0 ends the intro; HeroAnimationSignal opens
// the area of steps 3 and 5 (a relative move of its marker panel by (0, 0.5,
// 0), easing 7, 5 s, in world space); ActionBReleased after the signal
// checks area A at step 3, then reads the step again for area B. A failed
// check restarts the level (LevelStateManager::RestartFromSave) and sets
// the class-wide retryPending, which the next director's Start turns into
// one held popup (kDirectorBRetryKey). IsAreaOccupied: the first collider
// of the piece layer in the box, true when the box centre's y minus the
// found object's y is below half the box height.
//
// LevelDirectorC: steps 0 not started, 1 firstPair shown, 2 action lesson,
// 3 secondPair shown, 4 drag lesson, 5 done. Enable at 0-2 runs BeginLesson
// after 0.2 s, at 3 shows the second hint at once, at 4 and 5 nothing (no
// drag guide, so DragStarted does nothing). The drag lesson makes the drag
// guide (kDirectorDragGuidePrefab) from the hero to level object 1. A tap on
// any hint-flagged level object (the world's required flag) ends the lesson
// at any step: the hero rides on `carrier` (ScrollerAddRider). A tap event
// without a level object logs kDirectorTapWithoutObject. The optional guide
// panel is told by message (kGuidePanelLaunch, kGuidePanelReset,
// kGuidePanelDismiss); its group is the canvas group on its object.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

namespace QuarnEngine
{
struct BoxCollider2D;
struct SpriteRenderer;
}
struct OverlayBubbleTrigger;
struct ProximityCanvasFade;
struct ShowHidePair;
struct TimedShowHide;
struct WorldTouchController;

extern const char* const kDirectorBRetryKey;  // "popup_area_retry"
extern const char* const kDirectorBDoneKey;   // "popup_area_done"
// The guide panel's operations, sent by name to its object.
extern const char* const kGuidePanelLaunch;   // "LaunchFlyer"
extern const char* const kGuidePanelReset;    // "ResetFlyer"
extern const char* const kGuidePanelDismiss;  // "Dismiss"

inline constexpr int32_t kDirectorASolvedLevel = 503;
inline constexpr int32_t kDirectorASolvedKey = 4;
inline constexpr int32_t kDirectorASolvedGate = 504;
inline constexpr int32_t kDirectorAPieceCount = 5;
inline constexpr int32_t kDirectorBSolvedLevel = 802;
inline constexpr int32_t kDirectorBSolvedKey = 3;
inline constexpr int32_t kDirectorBSolvedGate = 804;
inline constexpr int32_t kDirectorBAreaEasing = 7;
inline constexpr float kDirectorBAreaSeconds = 5.0f;
inline constexpr float kDirectorBAreaRise = 0.5f;

struct LevelDirectorA : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* hintGroup;
    QuarnEngine::CanvasGroup* rewardGroup;
    ProximityCanvasFade* proximityFade;
    QuarnEngine::Transform* spawnPoint;
    ShowHidePair* introPair;
    ShowHidePair* nextPair;
    OverlayBubbleTrigger* cutscene;
    int32_t objectId;
    WorldTouchController* levelObject;
    Bool noHeroLogged;

    void OnEnable();
    void OnDisable();
    void ShowIntro();
    void LockObject();
    System::Collections::IEnumerator* IntroEnd();
    void FinishIntro();
    void SpawnPieces();
    System::Collections::IEnumerator* SpawnPiecesRoutine();
    void RevealReward();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct LevelDirectorB : QuarnEngine::MonoBehaviour
{
    QuarnEngine::BoxCollider2D* areaA;
    QuarnEngine::BoxCollider2D* areaB;
    ShowHidePair* introPair;
    ShowHidePair* pairA;
    ShowHidePair* pairB;
    QuarnEngine::CanvasGroup* guideGroupA;
    QuarnEngine::CanvasGroup* guideGroupB;
    QuarnEngine::CanvasGroup* areaGroupA;
    QuarnEngine::CanvasGroup* introGroup;
    QuarnEngine::CanvasGroup* areaGroupB;
    QuarnEngine::GameObject* finalObject;
    Bool heroReady;
    Bool noHeroLogged;

    void OnEnable();
    void OnDisable();
    void Start();
    void ShowIntro();
    void EndIntro();
    void OnPairClosed(ShowHidePair* pair);
    void AfterPairA();
    void AfterPairB();
    void OpenAreaA();
    void OpenAreaB();
    void PassA();
    void PassB();
    void ShowFinal();
    void PostDone();
    static Bool IsAreaOccupied(QuarnEngine::BoxCollider2D* area);
    // The class-wide retry flag.
    static Bool GetRetryPending();
    static void SetRetryPending(Bool value);

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct LevelDirectorC : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* actionHintGroup;
    QuarnEngine::CanvasGroup* afterActionGroup;
    QuarnEngine::CanvasGroup* carryGroup;
    QuarnEngine::CanvasGroup* dragHintGroup;
    ShowHidePair* firstPair;
    ShowHidePair* secondPair;
    QuarnEngine::GameObject* carrier;
    QuarnEngine::SpriteRenderer* targetSprite;
    QuarnEngine::Behaviour* guidePanel;
    TimedShowHide* dragGuide;
    Bool noHeroLogged;

    void OnEnable();
    void OnDisable();
    void BeginLesson();
    void OnPairClosed();
    void StartActionLesson();
    void ShowSecondHint();
    void OpenDragLesson();
    void AttachHeroToCarrier();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(LevelDirectorA);
QUARN_DECLARE_MANAGED_TYPE(LevelDirectorB);
QUARN_DECLARE_MANAGED_TYPE(LevelDirectorC);

namespace directors
{
// Sends one of the guide panel's operations to its object (nothing while
// the panel is empty).
void TellGuidePanel(QuarnEngine::Behaviour* panel, const char* operation);
// The guide panel's canvas group faded out (nothing while it is empty).
void FadeOutGuidePanel(QuarnEngine::MonoBehaviour* host, QuarnEngine::Behaviour* panel);
}  // namespace directors

void AddLevelDirectorClasses(mr::AssemblyBuilder& assembly);
