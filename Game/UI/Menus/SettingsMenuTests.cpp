// The settings menu on real frames of the gameplay harness: its start (the
// developer switches hidden, the start object shown, the version line from
// good, missing, malformed and value-less version files), the music and
// sound switches and the developer switches written at once to the
// preference store, the language choice (the current one only closes the
// panel, another is stored and reloads the scene), and the reset question
// answered no and yes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"

#include "Game/Core/GameFlow.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/Core/SceneLoader.h"
#include "Game/Core/VersionFile.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/Menus/SettingsMenu.h"
#include "Game/UI/Menus/TitleMenu.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "Game/UI/Testing/MapTestScene.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/Preferences.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using SettingsLines = std::vector<std::string>;

namespace
{
// A preference store that says every write and every save.
class SettingsRecordingPrefs : public PlayerPrefsBackend
{
public:
    // Values of every type are kept as text in one map, and a key that was never written gives the
    // caller's fallback.
    std::string GetString(const std::string& key, const std::string& fallback) override
    {
        auto found = m_Values.find(key);
        return found != m_Values.end() ? found->second : fallback;
    }
    bool SetString(const std::string& key, const std::string& value) override { return Set(key, value); }
    int GetInt(const std::string& key, int fallback) override
    {
        auto found = m_Values.find(key);
        // std::stoi throws on text that does not start with a number and stops at the first
        // character that does not fit, so "0.5" written as a float would read back as 0.
        return found != m_Values.end() ? std::stoi(found->second) : fallback;
    }
    float GetFloat(const std::string& key, float fallback) override
    {
        auto found = m_Values.find(key);
        return found != m_Values.end() ? std::stof(found->second) : fallback;
    }
    bool SetInt(const std::string& key, int value) override { return Set(key, std::to_string(value)); }
    bool SetFloat(const std::string& key, float value) override
    {
        char text[32];
        // %g drops trailing zeros, so 1.0f is recorded as "1" and 0.0f as "0", the form the
        // expected lines use. It keeps six significant digits, so 0.1234567f would read back as
        // 0.123457.
        std::snprintf(text, sizeof text, "%g", value);
        return Set(key, text);
    }
    // The map has nothing to flush; the line only marks where the save falls among the writes.
    void Sync() override { lines.push_back("save"); }

    // Writes and saves share one list in call order, so a test can check that a save follows its
    // write. Reads leave no line.
    SettingsLines lines;

private:
    // All three setters end here, so each write leaves exactly one line, even when the value is
    // the same as before.
    bool Set(const std::string& key, const std::string& value)
    {
        m_Values[key] = value;
        lines.push_back(key + "=" + value);
        return true;
    }
    std::map<std::string, std::string> m_Values;
};

// The replacement for the streaming path call is a plain function and cannot reach the fixture, so
// the folder lives in a static that SetUp fills.
std::string& StreamingFolder()
{
    static std::string folder;
    return folder;
}
ManagedString* SettingsStreamingAssets() { return mr::StringFromUtf8(StreamingFolder().c_str()); }
// A fixed version keeps the expected lines, such as "Version / 1.4.2", independent of the
// application that runs the tests.
ManagedString* SettingsVersion() { return mr::StringFromUtf8("1.4.2"); }

// Returns no operation, so no scene is really loaded; the tests judge a scene change by the name
// that the loader holds.
qe::AsyncOperation* SettingsNoSceneLoad(ManagedString*, int32_t, Bool, Bool) { return nullptr; }

// Gives each test its own preference store, version folder and engine calls. The preferences and
// the save manager are shared instances, so their state is noted in SetUp and put back in
// TearDown.
class GameUI_SettingsMenu : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&m_Prefs);
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Whatever an earlier process with the same id left behind is removed before the
        // folder is made.
        StreamingFolder() = (std::filesystem::temp_directory_path() / ("quarn-settings-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(StreamingFolder());
        std::filesystem::create_directories(StreamingFolder());
        typedef ManagedString* TextCall();
        typedef qe::AsyncOperation* LoadCall(ManagedString*, int32_t, Bool, Bool);
        // A replacement lasts as long as its ScopedInternalCall object, so the objects are held in
        // m_Calls, which outlives SetUp. The static_cast makes a function with a different
        // signature a compile error.
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("QuarnEngine.Application::get_streamingAssetsPath",
                                                                   static_cast<TextCall*>(&SettingsStreamingAssets)));
        m_Calls.push_back(
            std::make_unique<mr::ScopedInternalCall>("QuarnEngine.Application::get_version", static_cast<TextCall*>(&SettingsVersion)));
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>(
            "QuarnEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", static_cast<LoadCall*>(&SettingsNoSceneLoad)));
        Preferences* prefs = Preferences::Instance();
        // Filled by position, so this order has to match the members of m_Kept: music, sound,
        // language, HUD toggle, frame rate and log.
        m_Kept = {prefs->musicVolume, prefs->soundVolume, prefs->language, prefs->hudToggle, prefs->showFps, prefs->showLog};
        // This keeps the pointer to the save data, not a copy of its contents.
        m_SavedData = SaveManager::Instance()->data;
        m_SavedKeeps = SaveManager::Instance()->keepsFile.IsTrue();
    }
    void TearDown() override
    {
        // A test that changed scene leaves a loader with its pending name. Destroying it lets the
        // next test's PendingScene start from an empty answer.
        if (SceneLoader* loader = SceneLoader::Instance(); loader != nullptr)
            world->DestroyNow(loader->get_gameObject());
        GameFlow::Settings()->MarkSceneReady();
        Preferences* prefs = Preferences::Instance();
        // The fields are assigned directly, so putting them back writes nothing to the store.
        prefs->musicVolume = m_Kept.music;
        prefs->soundVolume = m_Kept.sound;
        prefs->language = m_Kept.language;
        prefs->hudToggle = m_Kept.hud;
        prefs->showFps = m_Kept.fps;
        prefs->showLog = m_Kept.log;
        GameHud::SetDeveloperMode(Bool::From(false));
        SaveManager::Instance()->data = m_SavedData;
        SaveManager::Instance()->keepsFile = Bool::From(m_SavedKeeps);
        // Dropping the replacements ends the streaming path call before the folder it names is
        // deleted.
        m_Calls.clear();
        std::filesystem::remove_all(StreamingFolder());
        gameuitest::GameUiWorldTest::TearDown();
        // Restored last, so anything the base fixture still stores while tearing down goes to
        // m_Prefs, a member that is still alive here.
        PlayerPrefs::SetBackend(m_PrefsBefore);
    }

    void WriteVersionFile(const std::string& text)
    {
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the menu reads it. Binary mode writes the text byte for byte.
        std::ofstream(std::filesystem::path(StreamingFolder()) / kVersionFileName, std::ios::binary) << text;
    }

    qe::UI::Toggle* MakeToggle(const char* name, qe::GameObject* parent, bool on)
    {
        qe::GameObject* object = hudtest::HudElement(*world, name, parent, Vector2(0.0f, 0.0f), Vector2(20.0f, 20.0f));
        qe::UI::Toggle* toggle = object->AddComponent<qe::UI::Toggle>();
        toggle->SetIsOn(Bool::From(on));
        return toggle;
    }

    // The menu with every reference, inactive until Start().
    void MakeMenu(const char* sceneText = "Version")
    {
        root = hudtest::HudElement(*world, "Settings", nullptr, Vector2(0.0f, 0.0f), Vector2(320.0f, 480.0f));
        // Without this the menu could start before its references below are assigned.
        root->SetActive(Bool::From(false));
        root->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
        menu = root->AddComponent<SettingsMenu>();
        // One switch is on and the other off, so the developer cases see both a stored 1 and a
        // stored 0.
        menu->developerToggleA = MakeToggle("DeveloperA", root, true);
        menu->developerToggleB = MakeToggle("DeveloperB", root, false);
        qe::GameObject* reset = hudtest::HudElement(*world, "Reset", root, Vector2(0.0f, -100.0f), Vector2(80.0f, 30.0f));
        hudtest::HudImage(reset, qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
        menu->resetButton = reset->AddComponent<qe::UI::Button>();
        qe::GameObject* languages = hudtest::HudElement(*world, "Languages", root, Vector2(0.0f, 0.0f), Vector2(200.0f, 200.0f));
        languagePanel = languages->AddComponent<qe::CanvasGroup>();
        // Starts closed, so that the test can tell that OpenLanguagePanel activated it.
        languages->SetActive(Bool::From(false));
        menu->languagePanel = languagePanel;
        qe::GameObject* confirm = hudtest::HudElement(*world, "Confirm", root, Vector2(0.0f, 0.0f), Vector2(200.0f, 100.0f));
        // Inactive while the slide panel gets its group, text and buttons. It is switched on again
        // below, but stays inactive in the hierarchy until Start() activates the root.
        confirm->SetActive(Bool::From(false));
        slide = confirm->AddComponent<SlidePanel>();
        slide->group = confirm->AddComponent<qe::CanvasGroup>();
        // The reset test reads the alpha to tell whether the question is shown, so the panel
        // begins at the hidden value.
        slide->group->set_alpha(0.0f);
        slide->messageText = hudtest::HudText(hudtest::HudElement(*world, "Message", confirm, Vector2(0.0f, 20.0f), Vector2(180.0f, 20.0f)));
        slide->confirmButton = hudtest::HudElement(*world, "Yes", confirm, Vector2(-40.0f, -20.0f), Vector2(40.0f, 20.0f))->get_transform();
        slide->cancelButton = hudtest::HudElement(*world, "No", confirm, Vector2(40.0f, -20.0f), Vector2(40.0f, 20.0f))->get_transform();
        confirm->SetActive(Bool::From(true));
        menu->confirmPanel = slide;
        menu->versionText = hudtest::HudText(hudtest::HudElement(*world, "Version", root, Vector2(0.0f, 200.0f), Vector2(200.0f, 20.0f)));
        // This is the text that ShowVersion captures and falls back to when the file has no value.
        menu->versionText->SetText(mr::StringFromUtf8(sceneText));
        startObject = hudtest::HudElement(*world, "StartObject", root, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
        // Off at first, so that finding it active later shows that the menu's Start switched it
        // on.
        startObject->SetActive(Bool::From(false));
        // The field takes a component and the menu switches that component's object, so the
        // transform is enough.
        menu->startObject = startObject->get_transform();
    }
    void Start()
    {
        // Activating the root makes the menu eligible to start, and the frame that follows runs
        // its Start. MakeMenu has to come first.
        root->SetActive(Bool::From(true));
        world->Frames(1);
    }

    // Gives an empty string both without a loader and with no name pending, so tests can compare
    // the result directly.
    std::string PendingScene()
    {
        SceneLoader* loader = SceneLoader::Instance();
        return loader != nullptr && loader->pendingScene != nullptr ? mr::StringToUtf8(loader->pendingScene) : "";
    }

    SettingsRecordingPrefs m_Prefs;
    PlayerPrefsBackend* m_PrefsBefore = nullptr;
    std::vector<std::unique_ptr<mr::ScopedInternalCall>> m_Calls;
    // SetUp fills this with a braced list, so moving a member here means moving its value there.
    struct
    {
        float music, sound;
        int32_t language;
        Bool hud, fps, log;
    } m_Kept{};
    SaveData* m_SavedData = nullptr;
    bool m_SavedKeeps = false;
    qe::GameObject* root = nullptr;
    SettingsMenu* menu = nullptr;
    qe::CanvasGroup* languagePanel = nullptr;
    SlidePanel* slide = nullptr;
    qe::GameObject* startObject = nullptr;
};
}  // namespace

// A readable file, with or without the value, builds the line and clears developer mode. A missing
// file, a cut-off one and one with a document type leave "Version" and the mode alone, with one
// logged error each.
TEST_F(GameUI_SettingsMenu, StartHidesTheDeveloperSwitchesShowsTheStartObjectAndFillsTheVersionLineFromTheFile)
{
    const struct
    {
        const char* name;
        const char* file;  // null: no file
        const char* line;
        bool developerModeCleared;
        const char* error;  // a part of the logged error, null for none
    } cases[] = {
        {"good file", "<Version><Build duration=\"2026.12-341\"/></Version>", "2026.12-341 / 1.4.2", true, nullptr},
        {"no element", "<Version><Other/></Version>", "Version / 1.4.2", true, nullptr},
        {"missing file", nullptr, "Version", false, "no version file at"},
        {"malformed file", "<Version><Build duration=", "Version", false, "not a well-formed document"},
        {"document type", "<!DOCTYPE x [<!ENTITY a \"b\">]><Version><Build duration=\"&a;\"/></Version>", "Version", false,
         "document type"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before; otherwise the missing-file case would find the one
        // written earlier.
        std::filesystem::remove(std::filesystem::path(StreamingFolder()) / kVersionFileName);
        if (c.file != nullptr)
            WriteVersionFile(c.file);
        // Errors add up across the loop, and the check below expects only this case's own.
        gameplaytest::LoggedErrors().clear();
        // Switched on before each case, so that both clearing it and leaving it alone can be seen;
        // an earlier case may have cleared it.
        GameHud::SetDeveloperMode(Bool::From(true));
        MakeMenu();
        Start();
        EXPECT_FALSE(menu->developerToggleA->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_FALSE(menu->developerToggleB->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_TRUE(startObject->get_activeSelf().IsTrue());
        EXPECT_EQ(maptest::TextOf(menu->versionText), c.line);
        // The mode was on before the start, so it must now be the opposite of
        // developerModeCleared.
        EXPECT_EQ(GameHud::GetDeveloperMode().IsTrue(), !c.developerModeCleared);
        if (c.error == nullptr)
            EXPECT_EQ(gameplaytest::LoggedErrors(), SettingsLines{});
        else
        {
            // An assertion, not an expectation, because the next lines read element 0 and must not
            // run on an empty list.
            ASSERT_EQ(gameplaytest::LoggedErrors().size(), 1u);
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the message begins with the prefix.
            EXPECT_EQ(gameplaytest::LoggedErrors()[0].rfind(kSettingsVersionErrorText, 0), 0u) << gameplaytest::LoggedErrors()[0];
            EXPECT_NE(gameplaytest::LoggedErrors()[0].find(c.error), std::string::npos) << gameplaytest::LoggedErrors()[0];
        }
        EXPECT_EQ(gameplaytest::LoggedExceptions(), SettingsLines{});
        // Takes the whole menu away with its children, since the next case builds a new one.
        world->DestroyNow(root);
    }
}

// All cases act on one menu in table order. Each volume is switched off and then on, which is why
// the getters at the end must return 1.0.
TEST_F(GameUI_SettingsMenu, TheSwitchesWriteTheirValueAndSaveTheStoreAtOnce)
{
    MakeMenu();
    Start();
    const struct
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, which is why the menu
        // is passed as an argument.
        void (*act)(SettingsMenu*);
        SettingsLines lines;
    } cases[] = {
        {"music off", [](SettingsMenu* m) { m->SetMusicOn(Bool::From(false)); }, {"MusicVolume=0", "save"}},
        {"music on", [](SettingsMenu* m) { m->SetMusicOn(Bool::From(true)); }, {"MusicVolume=1", "save"}},
        {"sound off", [](SettingsMenu* m) { m->SetSoundOn(Bool::From(false)); }, {"SoundVolume=0", "save"}},
        {"sound on", [](SettingsMenu* m) { m->SetSoundOn(Bool::From(true)); }, {"SoundVolume=1", "save"}},
        {"developer A (on)", [](SettingsMenu* m) { m->SetDeveloperFlagA(); }, {std::string(kPrefsShowFpsKey) + "=1", "save"}},
        {"developer B (off)", [](SettingsMenu* m) { m->SetDeveloperFlagB(); }, {std::string(kPrefsShowLogKey) + "=0", "save"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the lines of the start and of earlier cases. The whole list is compared
        // afterwards, so an extra write or a missing save fails the case.
        m_Prefs.lines.clear();
        c.act(menu);
        EXPECT_EQ(m_Prefs.lines, c.lines);
    }
    EXPECT_EQ(Preferences::Instance()->GetMusicVolume(), 1.0f);
    EXPECT_EQ(Preferences::Instance()->GetSoundVolume(), 1.0f);
    // The switches were built on and off, and the getters must agree with what was stored: 1 for
    // the frame rate and 0 for the log.
    EXPECT_TRUE(Preferences::Instance()->GetShowFps().IsTrue());
    EXPECT_FALSE(Preferences::Instance()->GetShowLog().IsTrue());
    EXPECT_EQ(gameplaytest::LoggedExceptions(), SettingsLines{});
}

TEST_F(GameUI_SettingsMenu, TheCurrentLanguageOnlyClosesThePanelAnotherIsStoredAndReloadsTheScene)
{
    // Makes 0 the current language whatever the preferences held before, so that SetLanguage(0)
    // takes the path that only closes the panel.
    Preferences::Instance()->language = 0;
    MakeMenu();
    Start();
    menu->OpenLanguagePanel();
    EXPECT_TRUE(languagePanel->get_gameObject()->get_activeSelf().IsTrue());
    // A frame is 0.02 s, so the 0.3 s fade needs 15 frames and 20 leave a margin.
    world->Frames(20);  // 0.4 s
    EXPECT_EQ(languagePanel->get_alpha(), 1.0f) << "faded in over 0.3 s";

    // Cleared after the panel has opened, so the list holds only what SetLanguage(0) writes, which
    // must be nothing.
    m_Prefs.lines.clear();
    menu->SetLanguage(0);
    world->Frames(20);
    // The fade-out ends by deactivating the object, so the active flag shows that it ran to its
    // end.
    EXPECT_FALSE(languagePanel->get_gameObject()->get_activeSelf().IsTrue()) << "faded out and deactivated";
    EXPECT_EQ(m_Prefs.lines, SettingsLines{}) << "nothing stored";
    EXPECT_EQ(PendingScene(), "") << "no scene change";

    menu->SetLanguage(3);
    EXPECT_EQ(Preferences::Instance()->GetLanguage(), 3);
    // Only the first and last lines are compared: the language is written first and a save comes
    // last, whatever lies between them.
    EXPECT_EQ(m_Prefs.lines.front(), std::string(kPrefsLanguageKey) + "=3");
    EXPECT_EQ(m_Prefs.lines.back(), "save");
    // No frame runs between SetLanguage and this check, so the name must be pending as soon as the
    // call returns.
    EXPECT_EQ(PendingScene(), kSettingsSceneName) << "the settings scene again";
    EXPECT_EQ(gameplaytest::LoggedExceptions(), SettingsLines{});
}

TEST_F(GameUI_SettingsMenu, TheResetQuestionActsOnlyOnYes)
{
    maptest::LoadNineLevels();
    MakeMenu();
    Start();
    // No comes before yes because both rounds share one menu: yes turns the reset button off, and
    // the no round has to find it still on.
    for (const bool yes : {false, true})
    {
        SCOPED_TRACE(yes ? "yes" : "no");
        // Progress and HUD toggle are set again in each round, so both answers start from the same
        // state: 3 groups and the toggle on.
        maptest::SetProgress(3, false);
        Preferences::Instance()->hudToggle = Bool::From(true);
        menu->AskReset();
        // 30 frames are 0.6 s, time for the panel to reach full alpha before it is checked.
        world->Frames(30);
        EXPECT_EQ(maptest::TextOf(slide->messageText), mr::StringToUtf8(Localization::GetText(mr::StringFromUtf8(kSettingsResetQuestionKey))));
        EXPECT_EQ(slide->group->get_alpha(), 1.0f) << "shown";
        // Cleared after the question is shown, so only the writes caused by the answer count.
        m_Prefs.lines.clear();
        // The answer goes through the panel's own buttons instead of a direct OnResetAnswer call,
        // so the delegate bound in AskReset is tested too.
        if (yes)
            slide->Confirm();
        else
            slide->Cancel();
        world->Frames(30);
        EXPECT_EQ(slide->group->get_alpha(), 0.0f) << "hidden after either answer";
        // Yes must bring the 3 groups down to 0, while no must leave them as they were.
        EXPECT_EQ(SaveManager::Instance()->GroupCount(), yes ? 0 : 3);
        EXPECT_EQ(Preferences::Instance()->GetHudToggle().IsTrue(), !yes);
        EXPECT_EQ(menu->resetButton->GetInteractable().IsTrue(), !yes);
        // The new game itself leaves no line in this store; the one write expected is the HUD
        // toggle's, followed by its save.
        if (yes)
            EXPECT_EQ(m_Prefs.lines, (SettingsLines{std::string(kPrefsHudToggleKey) + "=0", "save"}));
        else
            EXPECT_EQ(m_Prefs.lines, SettingsLines{});
    }
    EXPECT_EQ(gameplaytest::LoggedExceptions(), SettingsLines{});
}
