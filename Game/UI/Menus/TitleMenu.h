// The game's front scenes: the splash, the title menu and the scene button.
//
// SplashLoader: at start the splash graphic's colour becomes (1, 1, 1, 0);
// FadeStep runs first after 0.1 s and then every 0.1 s, adding 0.1 to the
// alpha and keeping the colour channels. Once the alpha reaches 1 (the
// tenth single-precision step gives 1.0000001) the repetition ends and
// LoadNext runs 1.0 s later: the target scene (kSplashTargetSceneName)
// replaces the loaded scenes through the scene manager, without a fade.
//
// TitleMenu: at start the particle effects are shown, the title music
// plays (the ambience paused at once, the title track looped without a
// forced restart), hiddenAtStart's object is deactivated, the player signed
// in (once per run, through AchievementReporter), the title artwork of the
// current language shown (entry 0 for an index outside the array), screen
// sleep allowed, and on the first title of the run the rating prompt is set
// up through RatingPromptBridge (app id, title, message, rate, later,
// cancel, launch). The buttons play their sound and change scene through
// GameFlow::LoadScene (0.6 s out, 1.2 s in).
//
// SceneButton: LoadScene opens the splash loader's target scene the same
// way; SaveProgress writes the progress file. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine::UI
{
struct CanvasGraphic;
}

extern const char* const kSplashSceneName;         // "Splash"
extern const char* const kSplashTargetSceneName;   // "Title"
extern const char* const kTitleSceneName;          // "Title"
extern const char* const kLevelMenuSceneName;      // "LevelMenu"
extern const char* const kSettingsSceneName;       // "Settings"
extern const char* const kTitleStartSoundName;     // "GameStart"
extern const char* const kRatingAppId;             // "1000000001"
// The rating prompt's text keys: title, message, rate, later, cancel.
extern const char* const kRatingTitleKey;          // "RatingTitle"
extern const char* const kRatingMessageKey;        // "RatingMessage"
extern const char* const kRatingRateKey;           // "RatingRate"
extern const char* const kRatingLaterKey;          // "RatingLater"
extern const char* const kRatingCancelKey;         // "RatingCancel"
inline constexpr float kSplashStepSeconds = 0.1f;
inline constexpr float kSplashStepAlpha = 0.1f;
inline constexpr float kSplashLoaderHoldSeconds = 1.0f;

struct SplashLoader : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::CanvasGraphic* splashGraphic;

    void Start();
    void FadeStep();
    void LoadNext();
};

struct TitleMenu : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* hiddenAtStart;
    System::Collections::Generic::List<ManagedObject*>* languageTitles;  // Component

    void Start();
    void PlayTitleAudio();
    void ShowLanguageTitle();
    static void SetUpRatingPrompt();
    void StartGame();
    void OpenSettings();
    void OpenSettingsAlternate();
    void ShowAchievements();
    void Quit();
};

struct SceneButton : QuarnEngine::MonoBehaviour
{
    void LoadScene();
    void SaveProgress();
};

QUARN_DECLARE_MANAGED_TYPE(SplashLoader);
QUARN_DECLARE_MANAGED_TYPE(TitleMenu);
QUARN_DECLARE_MANAGED_TYPE(SceneButton);

void AddTitleMenuClasses(mr::AssemblyBuilder& assembly);
