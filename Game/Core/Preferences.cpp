/*
 * Mirrors the player's settings between one in-memory object and the engine's PlayerPrefs. Load
 * fills the fields from the store and falls back to defaults, and the setters change the field,
 * write the key and save. The language is the exception on a first run: it is derived from the
 * system, written back and reported. Display settings are merely remembered by their setters; the
 * screen changes when a coroutine from ApplyFullScreen or ApplyWindowed is resumed through
 * DisplayModeSteps::Step. Audio, analytics and the held camera are reached through
 * s_PreferenceListeners, a process-wide table of function pointers whose entries may be null.
 */
#include "Game/Core/Preferences.h"

#include <algorithm>
#include <cmath>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/ShellBridge.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Screen.h"

const char* const kPrefsMusicVolumeKey = "MusicVolume";
const char* const kPrefsSoundVolumeKey = "SoundVolume";
const char* const kPrefsLanguageKey = "Language";
const char* const kPrefsHudToggleKey = "HudToggle";
const char* const kPrefsShowFpsKey = "ShowFps";
const char* const kPrefsShowLogKey = "ShowLog";
const char* const kPrefsWindowSizeRowKey = "WindowSizeRow";
const char* const kPrefsFullScreenKey = "FullScreen";
const char* const kPrefsSettingsSceneName = "Settings";

// The store keeps the row index, not the size, so inserting or reordering rows changes what an
// already stored index means. The default row 1 is 960x640.
const int32_t kWindowSizes[kWindowSizeRowCount][2] = {
    {480, 320},   {960, 640},   {1024, 768},  {1136, 640}, {1280, 720},  {1280, 800},  {1334, 750},
    {1366, 768},  {1440, 900},  {1600, 900},  {1680, 1050}, {1920, 1080}, {2048, 1536},
};

namespace
{
// Both volume defaults serve NewUnloaded and the fallbacks in Load, so an unloaded object and an
// empty store agree.
const float kPrefsDefaultMusicVolume = 0.6f;
const float kPrefsDefaultSoundVolume = 0.4f;
// Marks a language that was never stored. It must stay outside the real indexes 0 to 3; a stored
// -1 is treated as a first run as well.
const int32_t kPrefsNoLanguage = -1;
const int32_t kPrefsMaxFullScreenWidth = 2048;
const float kPrefsReloadFadeOut = 0.6f;
const float kPrefsReloadFadeIn = 1.2f;

// Starts with null entries, so the code here tests an entry before calling it.
PreferenceListeners s_PreferenceListeners{};

struct PreferencesStatics
{
    Preferences* instance;
};

ManagedString* PrefsKey(const char* key)
{
    return mr::StringFromUtf8(key);
}

int32_t StoredInt(const char* key, int32_t fallback)
{
    return QuarnEngine::PlayerPrefs::GetInt(PrefsKey(key), fallback);
}

// The fallback is in stored form: 1 makes the setting true by default, 0 false.
Bool StoredBool(const char* key, int32_t fallback)
{
    return Bool::From(StoredInt(key, fallback) == 1);
}

// Saves straight after the write, so the value does not wait for a later save. If SetInt raises,
// the save is skipped and the exception reaches the setter's caller.
void WriteInt(const char* key, int32_t value)
{
    QuarnEngine::PlayerPrefs::SetInt(PrefsKey(key), value);
    QuarnEngine::PlayerPrefs::Save();
}

void WriteBool(const char* key, Bool value)
{
    WriteInt(key, value.IsTrue() ? 1 : 0);
}

void WriteFloat(const char* key, float value)
{
    QuarnEngine::PlayerPrefs::SetFloat(PrefsKey(key), value);
    QuarnEngine::PlayerPrefs::Save();
}

// The display-mode coroutines: the flag, then the resolution, then the
// reload, one step per resume.
struct DisplayModeSteps : mr::Iterator
{
    // ApplyWindowed fills the size in when it makes the object; for full screen, state 0 of Step
    // computes it from the display.
    int32_t width;
    int32_t height;
    Bool fullScreen;
    Bool reload;

    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kDisplayModeStepsTable = {{}, &DisplayModeSteps::Step};

ManagedObject* EndOfFrame()
{
    return mr::New<QuarnEngine::WaitForEndOfFrame>();
}

// Runs one state per resume. True means that current holds a new object to wait on; false means
// that the coroutine is over. States go 0, 1, 2 and then -1, which falls to the default case.
Bool DisplayModeSteps::Step(mr::Iterator* self)
{
    DisplayModeSteps* steps = static_cast<DisplayModeSteps*>(self);
    switch (steps->state)
    {
    case 0:
        if (steps->fullScreen.IsTrue())
        {
            // The display is measured on the first resume, not when the coroutine is made, and
            // before the mode flag is changed.
            const QuarnEngine::Resolution display = QuarnEngine::Screen::get_currentResolution();
            Preferences::FullScreenTarget(display.m_Width, display.m_Height, steps->width, steps->height);
        }
        QuarnEngine::Screen::set_fullScreen(steps->fullScreen);
        steps->current = EndOfFrame();
        steps->state = 1;
        return Bool::From(true);
    case 1:
        QuarnEngine::Screen::SetResolution(steps->width, steps->height, steps->fullScreen, 0);
        steps->current = EndOfFrame();
        steps->state = 2;
        return Bool::From(true);
    case 2:
        // The coroutine is marked finished before the reload, so a further resume cannot load the
        // scene a second time.
        steps->state = -1;
        steps->current = nullptr;
        if (steps->reload.IsTrue())
            Preferences::ReloadSettingsScene();
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(DisplayModeSteps);

Preferences* Preferences::NewUnloaded()
{
    // Language, the toggles and the loaded flag keep what mr::New gives them; Load does its work
    // only while loaded is false.
    Preferences* preferences = mr::New<Preferences>();
    preferences->musicVolume = kPrefsDefaultMusicVolume;
    preferences->soundVolume = kPrefsDefaultSoundVolume;
    preferences->windowSizeRow = 1;
    preferences->fullScreen = Bool::From(true);
    return preferences;
}

Preferences* Preferences::Instance()
{
    PreferencesStatics& statics = mr::StaticsOf<Preferences, PreferencesStatics>();
    if (statics.instance == nullptr)
    {
        Preferences* preferences = NewUnloaded();
        // The object is published before it loads, because Load calls listeners. A listener that
        // asks for Instance then gets this object instead of making a second one and loading
        // again.
        statics.instance = preferences;
        preferences->Load();
    }
    return statics.instance;
}

void Preferences::Load()
{
    if (loaded.IsTrue())
        return;
    musicVolume = QuarnEngine::PlayerPrefs::GetFloat(PrefsKey(kPrefsMusicVolumeKey), kPrefsDefaultMusicVolume);
    soundVolume = QuarnEngine::PlayerPrefs::GetFloat(PrefsKey(kPrefsSoundVolumeKey), kPrefsDefaultSoundVolume);
    hudToggle = StoredBool(kPrefsHudToggleKey, 0);
    // At this point the volumes and the HUD toggle are read, but the language and display fields
    // are not, so the listener should rely on its argument.
    if (s_PreferenceListeners.applyMusicVolume != nullptr)
        s_PreferenceListeners.applyMusicVolume(musicVolume);
    language = StoredInt(kPrefsLanguageKey, kPrefsNoLanguage);
    if (language == kPrefsNoLanguage)
    {
        language = LanguageFromSystem();
        // Written before it is reported; the next run finds the stored value and does not report
        // an initial language again.
        WriteInt(kPrefsLanguageKey, language);
        if (s_PreferenceListeners.reportInitialLanguage != nullptr)
            s_PreferenceListeners.reportInitialLanguage(language);
    }
    windowSizeRow = StoredInt(kPrefsWindowSizeRowKey, 1);
    fullScreen = StoredBool(kPrefsFullScreenKey, 1);
    showFps = StoredBool(kPrefsShowFpsKey, 0);
    showLog = StoredBool(kPrefsShowLogKey, 0);
    // Set last, so an exception on the way leaves the object unloaded and a later Load reads
    // everything again.
    loaded = Bool::From(true);
}

// The field changes before the write, so it holds the new value even when the store raises. The
// music listener is called from Load and not from here.
void Preferences::SetMusicVolume(float value)
{
    musicVolume = value;
    WriteFloat(kPrefsMusicVolumeKey, value);
}

void Preferences::SetSoundVolume(float value)
{
    soundVolume = value;
    WriteFloat(kPrefsSoundVolumeKey, value);
}

// The value is neither range-checked nor compared with the current one, so setting the same
// language again is reported too. A write that raises prevents the report.
void Preferences::SetLanguage(int32_t value)
{
    language = value;
    WriteInt(kPrefsLanguageKey, value);
    if (s_PreferenceListeners.reportLanguageChange != nullptr)
        s_PreferenceListeners.reportLanguageChange(value);
}

void Preferences::SetHudToggle(Bool value)
{
    hudToggle = value;
    WriteBool(kPrefsHudToggleKey, value);
}

void Preferences::SetShowFps(Bool value)
{
    showFps = value;
    WriteBool(kPrefsShowFpsKey, value);
}

void Preferences::SetShowLog(Bool value)
{
    showLog = value;
    WriteBool(kPrefsShowLogKey, value);
}

// Stores the row as given; ApplyWindowed clamps it on use. The window itself does not change here.
void Preferences::SetWindowSizeRow(int32_t value)
{
    windowSizeRow = value;
    WriteInt(kPrefsWindowSizeRowKey, value);
}

void Preferences::SetFullScreen(Bool value)
{
    fullScreen = value;
    WriteBool(kPrefsFullScreenKey, value);
}

int32_t Preferences::LanguageFromSystem()
{
    switch (QuarnEngine::Application::get_systemLanguage())
    {
    case kSystemLanguageChineseSimplified:
        return 1;
    case kSystemLanguageChineseTraditional:
        return 2;
    case kSystemLanguageJapanese:
        return 3;
    // This code does not tell simplified from traditional Chinese, so the shell's reading of the
    // device language decides.
    case kSystemLanguageChinese:
        return DeviceLanguage::GetDeviceLanguage();
    default:
        return 0;
    }
}

// For 2732x2048 the width is capped at 2048, the aspect is about 1.334, and 2048 / 1.334 gives
// about 1535.25, hence 1535. A display no wider than the cap keeps its size.
void Preferences::FullScreenTarget(int32_t displayWidth, int32_t displayHeight, int32_t& width, int32_t& height)
{
    width = std::min(displayWidth, kPrefsMaxFullScreenWidth);
    // Answered before the division, which a zero height would turn into an infinite aspect.
    if (displayHeight == 0)
    {
        height = 0;
        return;
    }
    const float aspect = static_cast<float>(displayWidth) / static_cast<float>(displayHeight);
    // nearbyint rounds halves to even in the default rounding mode.
    height = static_cast<int32_t>(std::nearbyint(static_cast<float>(width) / aspect));
}

int32_t Preferences::ClampWindowSizeRow(int32_t row)
{
    return std::clamp(row, 0, kWindowSizeRowCount - 1);
}

// Does nothing to the screen until it is resumed, and leaves the stored fullScreen preference
// alone.
System::Collections::IEnumerator* Preferences::ApplyFullScreen(Bool reload)
{
    DisplayModeSteps* steps = mr::New<DisplayModeSteps>();
    steps->fullScreen = Bool::From(true);
    steps->reload = reload;
    return reinterpret_cast<System::Collections::IEnumerator*>(steps);
}

System::Collections::IEnumerator* Preferences::ApplyWindowed(Bool reload)
{
    DisplayModeSteps* steps = mr::New<DisplayModeSteps>();
    // The row is taken now, so a later SetWindowSizeRow does not affect a coroutine already made.
    // Row 13 is used as 12 and row -4 as 0.
    const int32_t row = ClampWindowSizeRow(windowSizeRow);
    steps->width = kWindowSizes[row][0];
    steps->height = kWindowSizes[row][1];
    steps->fullScreen = Bool::From(false);
    steps->reload = reload;
    return reinterpret_cast<System::Collections::IEnumerator*>(steps);
}

void Preferences::RefitCameras()
{
    const GameVisualServices* visuals = GetGameVisualServices();
    if (visuals == nullptr || visuals->fitOrthoSize == nullptr)
        return;
    QuarnEngine::Camera* main = QuarnEngine::Camera::get_main();
    if (QuarnEngine::Object::op_Implicit(main).IsTrue())
        visuals->fitOrthoSize(main);
    QuarnEngine::Camera* held = s_PreferenceListeners.heldCamera != nullptr ? s_PreferenceListeners.heldCamera() : nullptr;
    // The comparison with main keeps one camera from being fitted twice.
    if (QuarnEngine::Object::op_Implicit(held).IsTrue() && held != main)
        visuals->fitOrthoSize(held);
}

// Merges instead of replacing, so areas can install their own entries separately and in any order.
// A null entry here leaves the installed one in place; ReplacePreferenceListeners is the way to
// clear one.
void InstallPreferenceListeners(const PreferenceListeners& listeners)
{
    PreferenceListeners& current = s_PreferenceListeners;
    if (listeners.applyMusicVolume != nullptr)
        current.applyMusicVolume = listeners.applyMusicVolume;
    if (listeners.reportInitialLanguage != nullptr)
        current.reportInitialLanguage = listeners.reportInitialLanguage;
    if (listeners.reportLanguageChange != nullptr)
        current.reportLanguageChange = listeners.reportLanguageChange;
    if (listeners.heldCamera != nullptr)
        current.heldCamera = listeners.heldCamera;
}

PreferenceListeners ReplacePreferenceListeners(const PreferenceListeners& listeners)
{
    const PreferenceListeners previous = s_PreferenceListeners;
    s_PreferenceListeners = listeners;
    return previous;
}

void Preferences::ReloadSettingsScene()
{
    GameFlow::LoadScene(mr::StringFromUtf8(kPrefsSettingsSceneName), kPrefsReloadFadeOut, kPrefsReloadFadeIn);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(DisplayModeSteps)
{
    typedef DisplayModeSteps S;
    // The table makes Step the body of MoveNext, the virtual registered below.
    builder.Name("", "<DisplayMode>c__Iterator0").Base<mr::Iterator>().VTable(&kDisplayModeStepsTable);
    builder.Field("width", &S::width).Field("height", &S::height).Field("fullScreen", &S::fullScreen).Field("reload", &S::reload);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(Preferences)
{
    using namespace gamecore;
    typedef Preferences P;
    builder.Name("", "Preferences").Attributes(kGameSealedClass);
    builder.Field("musicVolume", &P::musicVolume).Field("soundVolume", &P::soundVolume).Field("language", &P::language);
    builder.Field("hudToggle", &P::hudToggle).Field("showFps", &P::showFps).Field("showLog", &P::showLog);
    builder.Field("windowSizeRow", &P::windowSizeRow).Field("fullScreen", &P::fullScreen).Field("loaded", &P::loaded);
    builder.Statics<PreferencesStatics>();
    // The tests reach the process's instance by this field name.
    builder.StaticField("instance", &PreferencesStatics::instance);
    builder.Method("Instance", &P::Instance, kGamePublic).Method("Load", &P::Load, kGamePublic);
    builder.Method("GetMusicVolume", &P::GetMusicVolume, kGamePublic).Method("GetSoundVolume", &P::GetSoundVolume, kGamePublic);
    builder.Method("GetLanguage", &P::GetLanguage, kGamePublic).Method("GetHudToggle", &P::GetHudToggle, kGamePublic);
    builder.Method("GetShowFps", &P::GetShowFps, kGamePublic).Method("GetShowLog", &P::GetShowLog, kGamePublic);
    builder.Method("GetWindowSizeRow", &P::GetWindowSizeRow, kGamePublic).Method("GetFullScreen", &P::GetFullScreen, kGamePublic);
    builder.Method("SetMusicVolume", &P::SetMusicVolume, kGamePublic).Method("SetSoundVolume", &P::SetSoundVolume, kGamePublic);
    builder.Method("SetLanguage", &P::SetLanguage, kGamePublic).Method("SetHudToggle", &P::SetHudToggle, kGamePublic);
    builder.Method("SetShowFps", &P::SetShowFps, kGamePublic).Method("SetShowLog", &P::SetShowLog, kGamePublic);
    builder.Method("SetWindowSizeRow", &P::SetWindowSizeRow, kGamePublic).Method("SetFullScreen", &P::SetFullScreen, kGamePublic);
    builder.Method("ClearHudToggle", &P::ClearHudToggle, kGamePublic);
    builder.Method("LanguageFromSystem", &P::LanguageFromSystem, kGamePublic);
    builder.Method("ApplyFullScreen", &P::ApplyFullScreen, kGamePublic).Method("ApplyWindowed", &P::ApplyWindowed, kGamePublic);
    builder.Method("ReloadSettingsScene", &P::ReloadSettingsScene, kGamePublic);
    builder.Method("RefitCameras", &P::RefitCameras, kGamePublic);
}

void AddPreferencesClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Preferences>();
    // Registered too because ApplyFullScreen and ApplyWindowed create this type.
    assembly.Add<DisplayModeSteps>();
}
