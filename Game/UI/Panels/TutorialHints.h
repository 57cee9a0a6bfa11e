// Tutorial hints: a small animated sign on its own canvas that a gameplay
// object shows while the player should act (the hero stations reach them
// through the interface table's hint rows).
//
//   Show   nothing more when shown (the variant first hides its extra
//          object); else the indicator blinks every 0.4 s without limit
//          (one blink routine), the show state plays, busy until the named
//          show-finished step 1.0 s later (the indicator off), the show
//          sound (kHintShowSound)
//   Hide   (raiseToTop) the variant hides its extra object; nothing more
//          when hidden; else the canvas goes to the top sorting layer
//          (kHintTopLayer) when raiseToTop, the coroutines stop (the
//          blinking ends), the hide state plays, busy until the named
//          hide-finished step 1.0 s later (the saved sorting layer back),
//          the hide sound (kHintHideSound). A hint already hidden is not
//          raised, so nothing is left on the top layer.
//   WaitUntilIdle  a coroutine that yields a frame at a time while busy and
//          ends in the first frame it is clear (at once when idle)
//
// TutorialHintVariant keeps its own field order and adds the extra object
// (SetExtraShown), the board button: its relay click (ComponentUtil) boards
// the hero station among the hint's parents (HeroStation::Board). Main
// thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

extern const char* const kHintShowState;       // "Show"
extern const char* const kHintHideState;       // "Hide"
extern const char* const kHintTopLayer;        // "Top"
extern const char* const kHintShowSound;       // "HintShow"
extern const char* const kHintHideSound;       // "HintHide"
extern const char* const kHintShowDoneStep;    // "OnShowFinished"
extern const char* const kHintHideDoneStep;    // "OnHideFinished"
inline constexpr float kHintBusySeconds = 1.0f;
inline constexpr float kHintBlinkSeconds = 0.4f;

struct TutorialHint : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* indicator;
    QuarnEngine::Canvas* hintCanvas;
    ManagedString* showState;
    ManagedString* hideState;
    QuarnEngine::Animator* animator;
    int32_t savedSortingLayer;
    Bool busy;
    Bool shown;

    static void Construct(ManagedObject* self);
    void Awake();
    void Show();
    void Hide(Bool raiseToTop);
    void HideIndicator();
    System::Collections::IEnumerator* WaitUntilIdle();
    void RaiseSortingLayer();
    void RestoreSortingLayer();
    void OnShowFinished();
    void OnHideFinished();
};

struct TutorialHintVariant : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* indicator;
    QuarnEngine::Canvas* hintCanvas;
    QuarnEngine::GameObject* extraObject;
    QuarnEngine::Animator* animator;
    int32_t savedSortingLayer;
    Bool busy;
    Bool shown;
    ManagedString* showState;
    ManagedString* hideState;

    static void Construct(ManagedObject* self);
    void Awake();
    void Show();
    void Hide(Bool raiseToTop);
    void HideIndicator();
    System::Collections::IEnumerator* WaitUntilIdle();
    void RaiseSortingLayer();
    void RestoreSortingLayer();
    void OnShowFinished();
    void OnHideFinished();
    void SetExtraShown(Bool shown);
};

QUARN_DECLARE_MANAGED_TYPE(TutorialHint);
QUARN_DECLARE_MANAGED_TYPE(TutorialHintVariant);

// The interface table's hint rows over these classes.
ManagedObject* HintFind(QuarnEngine::GameObject* object, bool variant);
void HintShow(ManagedObject* hint);
void HintHide(ManagedObject* hint, bool raiseToTop);
bool HintBusy(ManagedObject* hint);
void HintSetButtonActive(ManagedObject* variant, bool active);
ManagedObject* HintWaitIdle(ManagedObject* hint);

void AddTutorialHintClasses(mr::AssemblyBuilder& assembly);
