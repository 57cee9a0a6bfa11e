// The player's settings in the engine's preference store: music and sound
// volumes, the interface language, the in-level interface toggle, the two
// diagnostic overlays, the window-size row and the display mode. One object,
// made on first use, reads every setting once; each setter writes its value
// and saves the store before it returns. The first run takes the language
// from the system's and stores it. Two coroutines apply the display mode.
//
// Stored booleans are integers, true only for 1. A stored window row outside
// the table (0 to 12) is used clamped to it. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

// The keys of the store.
extern const char* const kPrefsMusicVolumeKey;    // "MusicVolume"
extern const char* const kPrefsSoundVolumeKey;    // "SoundVolume"
extern const char* const kPrefsLanguageKey;       // "Language"
extern const char* const kPrefsHudToggleKey;      // "HudToggle"
extern const char* const kPrefsShowFpsKey;        // "ShowFps"
extern const char* const kPrefsShowLogKey;        // "ShowLog"
extern const char* const kPrefsWindowSizeRowKey;  // "WindowSizeRow"
extern const char* const kPrefsFullScreenKey;     // "FullScreen"
// The scene the settings reload.
extern const char* const kPrefsSettingsSceneName; // "Settings"

// The engine's system language codes the language preference maps.
enum
{
    kSystemLanguageChinese = 6,
    kSystemLanguageJapanese = 22,
    kSystemLanguageChineseSimplified = 40,
    kSystemLanguageChineseTraditional = 41,
};

inline constexpr int32_t kWindowSizeRowCount = 13;
// The windowed sizes, (width, height) in pixels by row.
extern const int32_t kWindowSizes[kWindowSizeRowCount][2];

struct Preferences : ManagedObject
{
    float musicVolume;
    float soundVolume;
    int32_t language;
    Bool hudToggle;
    Bool showFps;
    Bool showLog;
    int32_t windowSizeRow;
    Bool fullScreen;
    Bool loaded;

    // Made (row 1, full screen) and loaded on first call.
    static Preferences* Instance();
    // An instance of its own with the defaults, not loaded (tools and tests).
    static Preferences* NewUnloaded();
    // Reads every field once; later calls do nothing.
    void Load();

    float GetMusicVolume() { return musicVolume; }
    float GetSoundVolume() { return soundVolume; }
    int32_t GetLanguage() { return language; }
    Bool GetHudToggle() { return hudToggle; }
    Bool GetShowFps() { return showFps; }
    Bool GetShowLog() { return showLog; }
    int32_t GetWindowSizeRow() { return windowSizeRow; }
    Bool GetFullScreen() { return fullScreen; }

    // Each writes its key and saves the store; a refused value raises
    // PlayerPrefsStoreException to the caller.
    void SetMusicVolume(float value);
    void SetSoundVolume(float value);
    void SetLanguage(int32_t value);
    void SetHudToggle(Bool value);
    void SetShowFps(Bool value);
    void SetShowLog(Bool value);
    void SetWindowSizeRow(int32_t value);
    void SetFullScreen(Bool value);
    void ClearHudToggle() { SetHudToggle(Bool::From(false)); }

    // 40 gives 1, 41 gives 2, 22 gives 3, 6 asks the device (DeviceLanguage),
    // anything else gives 0.
    static int32_t LanguageFromSystem();
    // Coroutines of three steps, each waiting for the end of the frame:
    // the display mode flag, then the resolution, then (with reload) the
    // settings scene again.
    System::Collections::IEnumerator* ApplyFullScreen(Bool reload);
    System::Collections::IEnumerator* ApplyWindowed(Bool reload);
    static void ReloadSettingsScene();

    // The full-screen target for a display: the width capped at 2048, the
    // height keeping the display's aspect, rounded half to even.
    static void FullScreenTarget(int32_t displayWidth, int32_t displayHeight, int32_t& width, int32_t& height);
    // The table's row, clamped into it.
    static int32_t ClampWindowSizeRow(int32_t row);
    // The main camera's orthographic-size fitter fits again, then the
    // fitter of the camera the game's camera holder keeps, when it keeps
    // one other than the main camera (through the visuals table).
    static void RefitCameras();
};

// What the preferences reach above the core, installed by the areas that
// build it: the game audio's music volume (while a game audio exists), the
// analytics reports of the first language and of a language change, and the
// camera the game's camera holder keeps. Null removes an entry.
struct PreferenceListeners
{
    void (*applyMusicVolume)(float musicVolume);
    void (*reportInitialLanguage)(int32_t language);
    void (*reportLanguageChange)(int32_t language);
    QuarnEngine::Camera* (*heldCamera)();
};
// The table is copied; each non-null entry replaces the one installed.
void InstallPreferenceListeners(const PreferenceListeners& listeners);
// The whole table replaced, null entries too; the previous table (tests).
PreferenceListeners ReplacePreferenceListeners(const PreferenceListeners& listeners);

QUARN_DECLARE_MANAGED_TYPE(Preferences);

void AddPreferencesClasses(mr::AssemblyBuilder& assembly);
