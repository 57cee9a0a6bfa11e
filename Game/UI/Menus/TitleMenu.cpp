/*
 * Carries the player from the splash to the title and on to the level menu or settings, using
 * components registered with the managed runtime. The splash is a chain of timers: Start schedules
 * FadeStep, whose last run schedules LoadNext, and the fade's progress lives in the graphic's own
 * alpha rather than in a field. The title menu prepares itself in Start, while steps meant for
 * once per run depend on state held by GameFlow and AchievementReporter, which outlives the menu.
 * Buttons change scene through MenuLoadScene and GameFlow, whereas the splash calls the scene
 * manager directly.
 */
#include "Game/UI/Menus/TitleMenu.h"

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/SaveManager.h"
#include "Game/Core/ShellBridge.h"
#include "Game/World/Hero/AchievementReporter.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/CanvasGraphic.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

const char* const kSplashSceneName = "Splash";
const char* const kSplashTargetSceneName = "Title";
const char* const kTitleSceneName = "Title";
const char* const kLevelMenuSceneName = "LevelMenu";
const char* const kSettingsSceneName = "Settings";
const char* const kTitleStartSoundName = "GameStart";
const char* const kRatingAppId = "1000000001";
const char* const kRatingTitleKey = "RatingTitle";
const char* const kRatingMessageKey = "RatingMessage";
const char* const kRatingRateKey = "RatingRate";
const char* const kRatingLaterKey = "RatingLater";
const char* const kRatingCancelKey = "RatingCancel";

namespace
{
void MenuLoadScene(const char* name)
{
    GameFlow::LoadScene(mr::StringFromUtf8(name), kGameDefaultFadeOut, kGameDefaultFadeIn);
}

// Switches the component's whole game object, not just the component. Nothing happens when the
// cast result fails LevelObjectAlive, so one such entry does not stop the loop in
// ShowLanguageTitle.
void TitleSetObjectActive(ManagedObject* component, bool active)
{
    if (auto* found = mr::As<qe::Component>(component); LevelObjectAlive(found))
        found->get_gameObject()->SetActive(Bool::From(active));
}

ManagedString* TitleLocalizedText(const char* key) { return Localization::GetText(mr::StringFromUtf8(key)); }
}  // namespace

// --- SplashLoader ---

void SplashLoader::Start()
{
    mr::CheckNull(splashGraphic)->SetColour(qe::Color(1.0f, 1.0f, 1.0f, 0.0f));
    // The timer is given its method as a string, which must match the name registered in the type
    // definition below; the same holds for the strings in FadeStep.
    InvokeRepeating(mr::StringFromUtf8("FadeStep"), kSplashStepSeconds, kSplashStepSeconds);
}

void SplashLoader::FadeStep()
{
    // The alpha is read back from the graphic at each step, so other code that writes this colour
    // also moves the fade.
    qe::Color colour = mr::CheckNull(splashGraphic)->GetColour();
    colour.a = colour.a + kSplashStepAlpha;
    splashGraphic->SetColour(colour);
    // Tested with >= because repeated float addition misses 1: the ninth step gives about
    // 0.9000001 and the tenth overshoots.
    if (colour.a >= 1.0f)
    {
        // Without this cancel, FadeStep would go on during the 1.0 s hold and queue another
        // LoadNext every 0.1 s.
        CancelInvoke(mr::StringFromUtf8("FadeStep"));
        Invoke(mr::StringFromUtf8("LoadNext"), kSplashLoaderHoldSeconds);
    }
}

void SplashLoader::LoadNext()
{
    qe::SceneManagement::SceneManager::LoadScene(mr::StringFromUtf8(kSplashTargetSceneName));
}

// --- TitleMenu ---

void TitleMenu::Start()
{
    const GameVisualServices* visuals = GetGameVisualServices();
    if (visuals != nullptr && visuals->setEffectsVisible != nullptr)
        visuals->setEffectsVisible(true);
    PlayTitleAudio();
    TitleSetObjectActive(hiddenAtStart, false);
    AchievementReporter::Instance()->SignIn();
    ShowLanguageTitle();
    GameFlow::SetSleepAllowed(Bool::From(true));
    // The flag is cleared before the set-up, so later visits skip the prompt until something sets
    // the flag again.
    if (GameFlow::GetRatingPromptPending().IsTrue())
    {
        GameFlow::SetRatingPromptPending(Bool::From(false));
        SetUpRatingPrompt();
    }
}

void TitleMenu::PlayTitleAudio()
{
    // With no live audio object the title stays silent and Start carries on with its remaining
    // steps.
    GameAudio* audio = GameAudio::Instance();
    if (!LevelObjectAlive(audio))
        return;
    audio->PauseAmbient(Bool::From(false));
    audio->PlayMusic(mr::StringFromUtf8(kGameTitleTrackName), Bool::From(false), Bool::From(true));
}

void TitleMenu::ShowLanguageTitle()
{
    const int32_t count = languageTitles != nullptr ? languageTitles->get_Count() : 0;
    int32_t index = Preferences::Instance()->GetLanguage();
    // With three titles, languages 0 to 2 pick their own entry, while -1 and 3 fall back to 0. A
    // null or empty list also ends at index 0, which is why the count is tested again before the
    // entry is read.
    if (index < 0 || index >= count)
        index = 0;
    for (int32_t i = 0; i < count; ++i)
        TitleSetObjectActive(languageTitles->get_Item(i), false);
    if (count > 0)
        TitleSetObjectActive(languageTitles->get_Item(index), true);
}

void TitleMenu::SetUpRatingPrompt()
{
    RatingPromptBridge::SetAppId(mr::StringFromUtf8(kRatingAppId));
    RatingPromptBridge::SetAlertTitle(TitleLocalizedText(kRatingTitleKey));
    RatingPromptBridge::SetAlertMessage(TitleLocalizedText(kRatingMessageKey));
    RatingPromptBridge::SetRateButtonTitle(TitleLocalizedText(kRatingRateKey));
    RatingPromptBridge::SetRateLaterButtonTitle(TitleLocalizedText(kRatingLaterKey));
    RatingPromptBridge::SetCancelButtonTitle(TitleLocalizedText(kRatingCancelKey));
    // Comes last so that the launch is reported with the app id and all texts already set.
    RatingPromptBridge::AppLaunched();
}

void TitleMenu::StartGame()
{
    SoundPlayer* sounds = SoundPlayer::Instance();
    // The sound is optional: without a live player the level menu still loads.
    if (LevelObjectAlive(sounds))
        sounds->PlaySfx(mr::StringFromUtf8(kTitleStartSoundName));
    MenuLoadScene(kLevelMenuSceneName);
}

void TitleMenu::OpenSettings()
{
    GameFlow::PlayUiSound();
    MenuLoadScene(kSettingsSceneName);
}

void TitleMenu::OpenSettingsAlternate() { OpenSettings(); }
void TitleMenu::ShowAchievements() { AchievementReporter::Instance()->ShowAchievements(); }
void TitleMenu::Quit() { qe::Application::Quit(); }

// --- SceneButton ---

void SceneButton::LoadScene() { MenuLoadScene(kSplashTargetSceneName); }
void SceneButton::SaveProgress() { SaveManager::Instance()->Save(); }

QUARN_DEFINE_MANAGED_TYPE(SplashLoader)
{
    using namespace gamecore;
    typedef SplashLoader S;
    builder.Name("", "SplashLoader").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("splashGraphic", &S::splashGraphic, kFieldAttrPublic);
    builder.Method("Start", &S::Start, kGamePrivate).Method("FadeStep", &S::FadeStep, kGamePrivate);
    builder.Method("LoadNext", &S::LoadNext, kGamePrivate);
}

// The public methods are the button handlers; Start and its helpers are registered as private. A
// renamed method needs its string changed here too.
QUARN_DEFINE_MANAGED_TYPE(TitleMenu)
{
    using namespace gamecore;
    typedef TitleMenu T;
    builder.Name("", "TitleMenu").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("hiddenAtStart", &T::hiddenAtStart, kFieldAttrPublic);
    builder.Field("languageTitles", &T::languageTitles, kFieldAttrPublic);
    builder.Method("Start", &T::Start, kGamePrivate).Method("PlayTitleAudio", &T::PlayTitleAudio, kGamePrivate);
    builder.Method("ShowLanguageTitle", &T::ShowLanguageTitle, kGamePrivate);
    builder.Method("SetUpRatingPrompt", &T::SetUpRatingPrompt, kGamePrivate);
    builder.Method("StartGame", &T::StartGame, kGamePublic).Method("OpenSettings", &T::OpenSettings, kGamePublic);
    builder.Method("OpenSettingsAlternate", &T::OpenSettingsAlternate, kGamePublic);
    builder.Method("ShowAchievements", &T::ShowAchievements, kGamePublic).Method("Quit", &T::Quit, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SceneButton)
{
    using namespace gamecore;
    typedef SceneButton B;
    builder.Name("", "SceneButton").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Method("LoadScene", &B::LoadScene, kGamePublic).Method("SaveProgress", &B::SaveProgress, kGamePublic);
}

void AddTitleMenuClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SplashLoader>();
    assembly.Add<TitleMenu>();
    assembly.Add<SceneButton>();
}
