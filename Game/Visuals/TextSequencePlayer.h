// TextSequencePlayer: an in-level panel that types a few introduction
// lines and then walks the player through small task pages. Each page is
// typed into the label, then shown with the panel's two handlers attached
// (its completed notification types the next text, or the close text on
// the last page; its closed notification moves on); the background fades
// in and out around each page and a progress dot per page turns white as
// its page closes. After the last page the closing fades the background in,
// hides the page, clears the label and marks the hint zone solved. Leaving
// a page (for another, the closing or a restart) detaches both handlers
// from it, so a page shown again holds one pair and a restart runs Next
// once per closed page.
//
// TitleSplash: the first scene's logo. It runs the game's bootstrap, waits
// while the engine shows its own splash screen, fades the logo in over
// 0.8 s, preloads the title music, and loads the menu scene (fades 0.6 and
// 1.2 s) no sooner than 1.2 s of real time after the logo was fully shown,
// clearing the game flow's start-up flag first. It also applies the stored
// display mode without reloading the scene.
//
// IdentityHelper::Check raises the runtime's general exception when its
// condition is false.
//
// The pages, the hint zone and the hero are reached through the world's
// table, the typed label and the hint bubble through the interface's
// (GameServices.h). Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}
struct GameAction;

// Text keys, the introduction keys' pattern and the sound.
extern const char* const kPanelIntroKeyPrefix;   // "panel_intro_" (then the line number in two digits)
extern const char* const kPanelNextKey;          // "panel_next"
extern const char* const kPanelCloseKey;         // "panel_close"
extern const char* const kPanelProgressKey;      // "panel_progress"
extern const char* const kPanelProgressSeparator;  // "/"
extern const char* const kPanelOpenSound;        // "PanelOpen"
// The scene the title splash opens unless its scene sets another.
extern const char* const kTitleMenuScene;        // "TitleMenu"
extern const char* const kIdentityCheckText;     // "IdentityHelper: the check failed"
inline constexpr float kPanelDotStep = -0.5f;
inline constexpr float kPanelFadeSeconds = 0.5f;
inline constexpr float kPanelLineWait = 1.0f;
inline constexpr int32_t kPanelIntroCount = 5;
inline constexpr float kSplashFadeSeconds = 0.8f;
inline constexpr float kSplashHoldSeconds = 1.2f;
inline constexpr float kSplashMenuFadeOut = 0.6f;
inline constexpr float kSplashMenuFadeIn = 1.2f;

struct TextSequencePlayer : QuarnEngine::MonoBehaviour
{
    Bool singleIntro;
    QuarnEngine::SpriteRenderer* dotTemplate;
    ManagedArrayOf<QuarnEngine::Component*>* pages;
    QuarnEngine::SpriteRenderer* background;
    QuarnEngine::Component* label;
    QuarnEngine::Component* hintZone;
    QuarnEngine::Component* panelRoot;
    int32_t introCount;
    int32_t page;
    ManagedArrayOf<QuarnEngine::SpriteRenderer*>* dots;
    GameAction* completedHandler;
    GameAction* closedHandler;

    static void Construct(ManagedObject* self);
    void Start();
    void Open();
    void OnPageCompleted();
    void Next();
    void Restart();
    void OnTimedEnablerToggled(ManagedObject* zone);
    // The page shown leaves: hidden, both handlers detached.
    void LeavePage();
    System::Collections::IEnumerator* IntroRoutine();
    System::Collections::IEnumerator* PageRoutine(int32_t index);
    System::Collections::IEnumerator* ClosingRoutine();
};

struct TitleSplash : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* logo;
    Bool waitingForEngineSplash;
    float logoShownTime;
    ManagedString* menuScene;

    static void Construct(ManagedObject* self);
    void Start();
    void Update();
    System::Collections::IEnumerator* SplashRoutine();
};

struct IdentityHelper : ManagedObject
{
    static void Check(Bool condition);
};

QUARN_DECLARE_MANAGED_TYPE(TextSequencePlayer);
QUARN_DECLARE_MANAGED_TYPE(TitleSplash);
QUARN_DECLARE_MANAGED_TYPE(IdentityHelper);

void AddTextSequenceClasses(mr::AssemblyBuilder& assembly);
