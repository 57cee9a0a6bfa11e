// The settings scene's script: music and sound switches, the language
// panel, the version line, the reset question and the developer switches.
//
// Start registers the tap on tapTarget's tap gesture (when it has one),
// hides both developer switches, activates startObject's object and fills
// the version line once: the "duration" attribute of the "Build" element
// of the "/Version" node of "version.xml" in the streaming assets
// (VersionFile.h), then kSettingsVersionSeparator and the application
// version; without that node, element or attribute the application version
// is appended to the line's scene text. Then DeveloperMode (GameHud) is
// cleared. A missing, unreadable, malformed or oversized file is logged as
// an error naming it, the line keeps its scene text and DeveloperMode stays
// as it was. A tap on tapTarget fills the line again from the scene text.
//
// SetMusicOn and SetSoundOn store 1.0 or 0.0 (the preferences apply the
// music volume to the game audio's players); SetLanguage with the current
// language only fades the language panel out, another is stored and the
// settings scene loaded again; AskReset asks kSettingsResetQuestionKey
// with both buttons, and only yes starts a new game, clears the HUD toggle
// and turns the reset button off. Scene changes go through
// GameFlow::LoadScene (0.6 s out, 1.2 s in). Main thread only.
#pragma once

#include <string>

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct CanvasGroup;
}
namespace QuarnEngine::UI
{
struct Selectable;
struct Text;
struct Toggle;
}
struct SlidePanel;

extern const char* const kSettingsVersionSeparator;  // " / "
extern const char* const kSettingsResetQuestionKey;  // "SettingsResetQuestion"
extern const char* const kSettingsVersionErrorText;  // "SettingsMenu: the version line keeps its text: "
inline constexpr float kSettingsPanelFadeSeconds = 0.3f;

struct SettingsMenu : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Toggle* developerToggleA;
    QuarnEngine::UI::Toggle* developerToggleB;
    QuarnEngine::UI::Selectable* resetButton;
    QuarnEngine::CanvasGroup* languagePanel;
    SlidePanel* confirmPanel;
    QuarnEngine::GameObject* tapTarget;
    QuarnEngine::UI::Text* versionText;
    QuarnEngine::Component* sceneReference;  // set in the scene, not read
    QuarnEngine::Component* startObject;
    ManagedString* sceneVersionText;  // the line's text before the first fill

    void Start();
    void ShowVersion();
    void SetMusicOn(Bool on);
    void SetSoundOn(Bool on);
    void Back();
    void OpenClosingScene();
    void OpenLanguagePanel();
    void CloseLanguagePanel();
    void SetLanguage(int32_t index);
    void AskReset();
    void OnResetAnswer(Bool yes);
    void SetDeveloperFlagA();
    void SetDeveloperFlagB();
    void ShowAchievements();
};

QUARN_DECLARE_MANAGED_TYPE(SettingsMenu);

void AddSettingsMenuClasses(mr::AssemblyBuilder& assembly);
