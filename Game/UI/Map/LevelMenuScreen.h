// The level menu: the hub between the title and play.
//
// Start: registers with the hub, releases the level cache, plays the menu's
// audio (the ambience clip preloaded, the ambience stopped, the title track
// looped), allows sleep, labels the play button "new game" with no progress
// or after the last level and "continue" otherwise, hides the label and the
// hint, opens the map at once when the return-to-map flag was set (clearing
// it), and runs PlayAnimation 2.0 s later.
//
// A level button (LevelButtonPressed) asks the localized question with the
// confirmation panel faded in and turns the map's input off; a level card
// (LevelCardPressed) asks kLevelCardQuestionText as it stands with the panel
// shown at once and the map input left alone. Yes: the level's id becomes
// the target, the progress is reset from its group, the level scene loads,
// the menu music fades, the start sound plays and the completion is
// reported when the save's progress flag is set. No: the panel hides. Both
// turn the map input on. MapClosed fades the menu back in over 1.0 s.
//
// Play: with progress and the last level not done the level state restores
// the save with its resume flag set; otherwise play starts at level 101
// with the progress reset from its group; then the level scene loads.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

struct MapScreen;
struct SlidePanel;

namespace QuarnEngine
{
struct Animator;
}
namespace QuarnEngine::UI
{
struct Text;
}

extern const char* const kLevelMenuNewGameKey;      // "MenuNewGame"
extern const char* const kLevelMenuContinueKey;     // "MenuContinue"
extern const char* const kLevelMenuQuestionKey;     // "MenuStartLevel"
extern const char* const kLevelCardQuestionText;    // "Start this level?"
extern const char* const kLevelMenuAmbienceClip;    // "MenuAmbience"
extern const char* const kLevelMenuTitleScene;      // "Title"
extern const char* const kLevelMenuAnimationState;  // "MenuIdle"
extern const char* const kLevelMenuAchievementId;   // "levels.finished"
inline constexpr int32_t kLevelMenuFirstLevelId = 101;
inline constexpr float kLevelMenuStepDelay = 2.0f;

struct LevelMenuScreen : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Text* continueText;
    QuarnEngine::Component* hintObject;
    SlidePanel* confirmPanel;
    MapScreen* mapScreen;
    QuarnEngine::Animator* animator;
    int32_t selectedLevel;
    QuarnEngine::CanvasGroup* menuGroup;
    QuarnEngine::CanvasGroup* continueGroup;
    QuarnEngine::CanvasGroup* hintGroup;
    Bool hintsShown;
    Bool listening;

    void Awake();
    void Start();
    void OnDisable();
    void PlayMenuAudio();
    void UpdateContinueText();
    void OnLevelAnswer(Bool yes);
    void Play();
    void OpenMap();
    void BackToTitle();
    void PlayAnimation();
    void ShowHints();
    void HideHints();
    void ScheduleHints();
    void ReportCompletion();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(LevelMenuScreen);

void AddLevelMenuClasses(mr::AssemblyBuilder& assembly);
