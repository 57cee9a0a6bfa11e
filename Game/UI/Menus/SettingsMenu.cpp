/*
 * Carries out the choices of the settings screen by passing them to the preferences, the save
 * manager, the scene flow and the play time tracker. The menu itself keeps little beyond its scene
 * references and the version line's first text. Two paths return later through delegates: a tap
 * refills the version line, and the confirm panel's answer arrives in OnResetAnswer. Most
 * references are optional and their step is skipped when they are not alive, but confirmPanel goes
 * through CheckNull.
 */
#include "Game/UI/Menus/SettingsMenu.h"

#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/SaveManager.h"
#include "Game/Core/VersionFile.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/Menus/TitleMenu.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "Game/Visuals/EndingScripts.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/AchievementReporter.h"
#include "Kits/Gestures/Gesture.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "UI/Controls/Toggle.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;

const char* const kSettingsVersionSeparator = " / ";
const char* const kSettingsResetQuestionKey = "SettingsResetQuestion";
const char* const kSettingsVersionErrorText = "SettingsMenu: the version line keeps its text: ";

namespace
{
bool SettingsAlive(qe::Object* object) { return LevelObjectAlive(object); }

void SettingsLoadScene(const char* name)
{
    GameFlow::LoadScene(mr::StringFromUtf8(name), kGameDefaultFadeOut, kGameDefaultFadeIn);
}

// Switches the whole object that the component sits on, not just the component; a reference that
// is not alive is skipped.
void SettingsSetActive(qe::Component* component, bool active)
{
    if (SettingsAlive(component))
        component->get_gameObject()->SetActive(Bool::From(active));
}

// Free functions that take the menu first, the shape DelegateFromFunction binds to a target. The
// gesture's two arguments are not needed and are dropped.
void SettingsTapped(SettingsMenu* menu, ManagedObject*, ManagedObject*) { menu->ShowVersion(); }
void SettingsAnswered(SettingsMenu* menu, Bool yes) { menu->OnResetAnswer(yes); }

// A toggle that is not alive counts as off, so the developer setters then store false.
bool ToggleOn(qe::UI::Toggle* toggle) { return SettingsAlive(toggle) && toggle->GetIsOn().IsTrue(); }
}  // namespace

void SettingsMenu::Start()
{
    // Without a tap target, or without a gesture on it, only the tap is lost; the rest of Start
    // still runs.
    if (SettingsAlive(tapTarget))
        if (auto* tap = tapTarget->GetComponent<Gestures::TapGesture>(); SettingsAlive(tap))
            tap->add_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(this, &SettingsTapped));
    // Hiding the objects does not change the toggles' own values, so SetDeveloperFlagA and
    // SetDeveloperFlagB can still read them.
    SettingsSetActive(developerToggleA, false);
    SettingsSetActive(developerToggleB, false);
    SettingsSetActive(startObject, true);
    ShowVersion();
}

void SettingsMenu::ShowVersion()
{
    if (!SettingsAlive(versionText))
        return;
    // Captured once, before the first SetText, because later fills build on the scene text. With
    // the text "Version" and a file without a value, a second tap gives "Version / 1.4.2" again
    // and not "Version / 1.4.2 / 1.4.2".
    if (sceneVersionText == nullptr)
        sceneVersionText = versionText->GetText() != nullptr ? versionText->GetText() : mr::StringFromUtf8("");
    const std::string folder = mr::StringToUtf8(qe::Application::get_streamingAssetsPath());
    // With an empty folder the bare file name is used; adding the slash regardless would point at
    // the root of the file system.
    const std::string path = folder.empty() ? kVersionFileName : folder + "/" + kVersionFileName;
    std::string value, error;
    const VersionFileResult result = ReadVersionFile(path, value, error);
    // Leaving here skips both SetText and the developer mode change. After an earlier good fill, a
    // tap that fails therefore keeps that filled line.
    if (result != kVersionFileFound && result != kVersionFileNoValue)
    {
        qe::ScriptDebug::ReportError(mr::StringFromUtf8((kSettingsVersionErrorText + error).c_str()));
        return;
    }
    // A value "2026.12-341" and application version "1.4.2" give "2026.12-341 / 1.4.2".
    const std::string line = (result == kVersionFileFound ? value : mr::StringToUtf8(sceneVersionText)) +
                             kSettingsVersionSeparator + mr::StringToUtf8(qe::Application::get_version());
    versionText->SetText(mr::StringFromUtf8(line.c_str()));
    GameHud::SetDeveloperMode(Bool::From(false));
}

// Only the two ends of the range are stored: a volume of 0.5 switched off and on again comes back
// as 1.0.
void SettingsMenu::SetMusicOn(Bool on)
{
    // The preferences hand the stored volume to the game audio's players.
    Preferences::Instance()->SetMusicVolume(on.IsTrue() ? 1.0f : 0.0f);
}

void SettingsMenu::SetSoundOn(Bool on) { Preferences::Instance()->SetSoundVolume(on.IsTrue() ? 1.0f : 0.0f); }

void SettingsMenu::Back()
{
    GameFlow::PlayUiSound();
    SettingsLoadScene(kTitleSceneName);
}

void SettingsMenu::OpenClosingScene() { SettingsLoadScene(kClosingScene); }

void SettingsMenu::OpenLanguagePanel()
{
    if (!SettingsAlive(languagePanel))
        return;
    languagePanel->get_gameObject()->SetActive(Bool::From(true));
    // The coroutine is started on the menu, not on the panel, whose own object is deactivated by
    // the fade-out.
    StartCoroutine(FadeUtil::FadeCanvasGroup(languagePanel, Bool::From(true), Bool::From(false), kSettingsPanelFadeSeconds, 1.0f));
}

void SettingsMenu::CloseLanguagePanel()
{
    // A panel that is already closed starts no second fade, so SetLanguage can call this without
    // checking first.
    if (!SettingsAlive(languagePanel) || !languagePanel->get_gameObject()->get_activeInHierarchy().IsTrue())
        return;
    StartCoroutine(FadeUtil::FadeCanvasGroup(languagePanel, Bool::From(false), Bool::From(true), kSettingsPanelFadeSeconds, 1.0f));
}

void SettingsMenu::SetLanguage(int32_t index)
{
    if (index == Preferences::Instance()->GetLanguage())
    {
        CloseLanguagePanel();
        return;
    }
    // Stored before the load, so that scripts which read the language once in Start, such as
    // LanguageTextStyle, find the new one. The index is passed on without a range check.
    Preferences::Instance()->SetLanguage(index);
    SettingsLoadScene(kSettingsSceneName);
}

void SettingsMenu::AskReset()
{
    GameFlow::PlayUiSound();
    SlidePanel* panel = mr::CheckNull(confirmPanel);
    // Setup precedes Show so that the question and the answer delegate are in place when the panel
    // appears. Nothing is reset here; that waits for OnResetAnswer.
    panel->Setup(SlidePanelCallback::New(Localization::GetText(mr::StringFromUtf8(kSettingsResetQuestionKey)), 3,
                                         mr::DelegateFromFunction<SlidePanelAnswer>(this, &SettingsAnswered)));
    panel->Show();
}

void SettingsMenu::OnResetAnswer(Bool yes)
{
    // Hidden before the answer is looked at, so that no closes the panel as well.
    mr::CheckNull(confirmPanel)->Hide();
    if (!yes.IsTrue())
        return;
    SaveManager::Instance()->NewGame();
    Preferences::Instance()->ClearHudToggle();
    // No method of this menu turns the button on again.
    if (SettingsAlive(resetButton))
        resetButton->SetInteractable(Bool::From(false));
}

void SettingsMenu::SetDeveloperFlagA()
{
    const bool on = ToggleOn(developerToggleA);
    Preferences::Instance()->SetShowFps(Bool::From(on));
    // The preference is stored in either case; a live tracker is told as well, so that it follows
    // without reading the preference again.
    if (PlayTimeTracker* tracker = PlayTimeTracker::Instance(); SettingsAlive(tracker))
        tracker->SetShowFrameRate(Bool::From(on));
}

void SettingsMenu::SetDeveloperFlagB()
{
    const bool on = ToggleOn(developerToggleB);
    Preferences::Instance()->SetShowLog(Bool::From(on));
    if (PlayTimeTracker* tracker = PlayTimeTracker::Instance(); SettingsAlive(tracker))
        tracker->SetShowLog(Bool::From(on));
}

void SettingsMenu::ShowAchievements() { AchievementReporter::Instance()->ShowAchievements(); }

QUARN_DEFINE_MANAGED_TYPE(SettingsMenu)
{
    using namespace gamecore;
    typedef SettingsMenu S;
    builder.Name("", "SettingsMenu").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("developerToggleA", &S::developerToggleA, kFieldAttrPublic)
        .Field("developerToggleB", &S::developerToggleB, kFieldAttrPublic);
    builder.Field("resetButton", &S::resetButton, kFieldAttrPublic).Field("languagePanel", &S::languagePanel, kFieldAttrPublic);
    builder.Field("confirmPanel", &S::confirmPanel, kFieldAttrPublic).Field("tapTarget", &S::tapTarget, kFieldAttrPublic);
    builder.Field("versionText", &S::versionText, kFieldAttrPublic).Field("sceneReference", &S::sceneReference, kFieldAttrPublic);
    // sceneVersionText is registered without the public attribute, unlike the scene references: it
    // is run-time state, and ShowVersion takes null to mean that the text has not been captured
    // yet.
    builder.Field("startObject", &S::startObject, kFieldAttrPublic).Field("sceneVersionText", &S::sceneVersionText);
    builder.Method("Start", &S::Start, kGamePrivate).Method("ShowVersion", &S::ShowVersion, kGamePublic);
    builder.Method("SetMusicOn", &S::SetMusicOn, kGamePublic).Method("SetSoundOn", &S::SetSoundOn, kGamePublic);
    builder.Method("Back", &S::Back, kGamePublic).Method("OpenClosingScene", &S::OpenClosingScene, kGamePublic);
    builder.Method("OpenLanguagePanel", &S::OpenLanguagePanel, kGamePublic)
        .Method("CloseLanguagePanel", &S::CloseLanguagePanel, kGamePublic);
    builder.Method("SetLanguage", &S::SetLanguage, kGamePublic).Method("AskReset", &S::AskReset, kGamePublic);
    builder.Method("OnResetAnswer", &S::OnResetAnswer, kGamePublic);
    builder.Method("SetDeveloperFlagA", &S::SetDeveloperFlagA, kGamePublic)
        .Method("SetDeveloperFlagB", &S::SetDeveloperFlagB, kGamePublic);
    builder.Method("ShowAchievements", &S::ShowAchievements, kGamePublic);
}

void AddSettingsMenuClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SettingsMenu>(); }
