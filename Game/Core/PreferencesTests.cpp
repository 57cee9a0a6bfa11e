/*
 * Checks the preferences and the shell bridge against a simulated engine whose store, screen,
 * platform and shell answers are plain fields of gametest::Engine(). A test seeds ints and floats
 * as stored values, runs the code, and compares what was saved, requested or called. Most of the
 * tests work on objects from NewUnloaded, so that the process's own instance stays out of them.
 * Engine state and the listener table outlive a single case, so loops reset the engine first and
 * the listener test puts the earlier table back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Core/Preferences.h"
#include "Game/Core/ShellBridge.h"
#include "Game/Core/Testing/GameCoreTestSupport.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/Testing/StaticFieldTestSupport.h"

namespace
{
class Game_Preferences : public gametest::GameCoreTest
{
protected:
    // Runs a coroutine to its end; the yielded values' class names.
    static std::vector<std::string> RunCoroutine(System::Collections::IEnumerator* coroutine)
    {
        std::vector<std::string> yields;
        ManagedObject* iterator = reinterpret_cast<ManagedObject*>(coroutine);
        // Drives the iterator directly, with no engine and no real frames: a resume follows the
        // previous one at once.
        while (mr::IteratorMoveNext(iterator).IsTrue())
        {
            // Read before the next resume, since a step overwrites current.
            ManagedObject* current = mr::IteratorCurrent(iterator);
            yields.push_back(current != nullptr ? current->klass->name : "null");
        }
        return yields;
    }
};

TEST_F(Game_Preferences, AnEmptyStoreGivesTheDefaultsAndStoresTheFirstLanguage)
{
    // An object of its own, so the result does not depend on whether the process's instance was
    // already loaded.
    Preferences* preferences = Preferences::NewUnloaded();
    preferences->Load();
    EXPECT_FLOAT_EQ(preferences->GetMusicVolume(), 0.6f);
    EXPECT_FLOAT_EQ(preferences->GetSoundVolume(), 0.4f);
    EXPECT_EQ(preferences->GetWindowSizeRow(), 1);
    EXPECT_TRUE(preferences->GetFullScreen().IsTrue());
    EXPECT_FALSE(preferences->GetHudToggle().IsTrue());
    EXPECT_FALSE(preferences->GetShowFps().IsTrue());
    EXPECT_FALSE(preferences->GetShowLog().IsTrue());
    EXPECT_TRUE(preferences->loaded.IsTrue());
    // The language is derived, written and saved; nothing else is written.
    EXPECT_EQ(gametest::Engine().savedInts, (std::map<std::string, int32_t>{{"Language", 0}}));
    EXPECT_TRUE(gametest::Engine().savedFloats.empty());

    // Loading again reads nothing.
    gametest::Engine().ints["Language"] = 3;
    // The stored language is now 3; a second read would show up as 3 instead of the 0 kept from
    // the first load.
    preferences->Load();
    EXPECT_EQ(preferences->GetLanguage(), 0);
}

// The engine's system language code for each device's first preferred
// language, as the platform layer reports it (Chinese of no known script or
// region is 6, and the shell's own reading of the tag decides).
TEST_F(Game_Preferences, TheFirstRunTakesItsLanguageFromTheDevice)
{
    // The tag merely labels the trace. The inputs are the engine's language code, the answer the
    // shell would give and the platform; the expected language and number of shell calls follow.
    // With code 6 on platform 8 the shell's 2 is used after one call; on platform 2 the same setup
    // gives 0 and no call.
    const struct
    {
        const char* tag;
        int32_t systemLanguage;
        int32_t shellCode;
        int32_t platform;
        int32_t language;
        int32_t shellCalls;
    } cases[] = {
        {"ja-JP", 22, 3, 8, 3, 0},       {"zh-Hant-TW", 41, 2, 8, 2, 0}, {"zh-Hans-CN", 40, 1, 8, 1, 0},
        {"zh-HK", 41, 2, 8, 2, 0},       {"en-US", 10, 0, 8, 0, 0},      {"zh-Hant-MO (6)", 6, 2, 8, 2, 1},
        {"zh-Hans-SG (6)", 6, 1, 8, 1, 1}, {"zh-Hant off the device", 6, 2, 2, 0, 0}, {"unknown", 42, 0, 8, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        // Clears the language stored by the previous case, which would otherwise be found and end
        // the first-run path.
        gametest::Engine().Reset();
        gametest::Engine().systemLanguage = c.systemLanguage;
        gametest::Engine().deviceLanguage = c.shellCode;
        gametest::Engine().platform = c.platform;
        Preferences* preferences = Preferences::NewUnloaded();
        preferences->Load();
        EXPECT_EQ(preferences->GetLanguage(), c.language);
        EXPECT_EQ(gametest::Engine().savedInts["Language"], c.language);
        EXPECT_EQ(gametest::Engine().deviceLanguageCalls, c.shellCalls);
    }
    // Once stored, the device no longer matters.
    gametest::Engine().Reset();
    gametest::Engine().ints["Language"] = 2;
    gametest::Engine().systemLanguage = 22;
    Preferences* preferences = Preferences::NewUnloaded();
    preferences->Load();
    EXPECT_EQ(preferences->GetLanguage(), 2);
    // No query and no save: a stored language skips the derivation altogether, and loading it
    // writes nothing back.
    EXPECT_EQ(gametest::Engine().systemLanguageQueries, 0);
    EXPECT_EQ(gametest::Engine().saves, 0);
}

// What the preferences tell the areas above the core: the music volume to
// the game audio at every first load, the first language (stored as it is
// reported) and each change of language to the analytics.
std::vector<std::string>& ListenerCalls()
{
    // Static because the listener entries are plain function pointers, so their lambdas cannot
    // capture a local list. The list is shared and has to be cleared between cases.
    static std::vector<std::string> calls;
    return calls;
}

TEST_F(Game_Preferences, LoadingAppliesTheMusicVolumeAndReportsOnlyAFirstLanguage)
{
    PreferenceListeners listeners{};
    listeners.applyMusicVolume = [](float volume) { ListenerCalls().push_back("volume " + std::to_string(volume)); };
    // Looks into the saved values at the moment of the call, which proves that the language was
    // saved before it was reported.
    listeners.reportInitialLanguage = [](int32_t language) {
        ListenerCalls().push_back("initial " + std::to_string(language) + " stored " +
                                  std::to_string(gametest::Engine().savedInts["Language"]));
    };
    listeners.reportLanguageChange = [](int32_t language) { ListenerCalls().push_back("change " + std::to_string(language)); };
    // The table belongs to the whole process, so the earlier one is kept for the end of the test.
    const PreferenceListeners previous = ReplacePreferenceListeners(listeners);
    // A negative storedVolume means that none is seeded, and the default 0.6 is expected.
    // std::to_string prints six decimals, hence "0.600000".
    const struct
    {
        const char* what;
        bool storedLanguage;
        float storedVolume;
        std::vector<std::string> calls;
    } cases[] = {
        {"first run", false, -1.0f, {"volume 0.600000", "initial 3 stored 3"}},
        {"stored language", true, 0.25f, {"volume 0.250000"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gametest::Engine().Reset();
        ListenerCalls().clear();
        // The system language is Japanese in both cases, so the second would report 3 if the
        // stored 1 were ignored.
        gametest::Engine().systemLanguage = 22;
        if (c.storedLanguage)
            gametest::Engine().ints["Language"] = 1;
        if (c.storedVolume >= 0.0f)
            gametest::Engine().floats["MusicVolume"] = c.storedVolume;
        Preferences* preferences = Preferences::NewUnloaded();
        preferences->Load();
        // The same object loads twice, yet the expected calls appear once.
        preferences->Load();
        EXPECT_EQ(ListenerCalls(), c.calls) << "a second load tells nothing";
    }
    ListenerCalls().clear();
    // The setter works on an object that was never loaded, so no volume or initial-language call
    // mixes into the list.
    Preferences::NewUnloaded()->SetLanguage(2);
    EXPECT_EQ(ListenerCalls(), (std::vector<std::string>{"change 2"}));

    // Without listeners (no game audio, no analytics) loading still works.
    ReplacePreferenceListeners(PreferenceListeners{});
    // The store is empty again, so Load takes the first-run path and meets the null entry for the
    // initial language as well as the one for the volume.
    gametest::Engine().Reset();
    Preferences* bare = Preferences::NewUnloaded();
    bare->Load();
    bare->SetLanguage(1);
    EXPECT_EQ(bare->GetLanguage(), 1);
    // Restored for the tests that follow in the same process.
    ReplacePreferenceListeners(previous);
}

TEST_F(Game_Preferences, StoredBooleansAreTrueOnlyForOne)
{
    // The values 2 and -1 tell a comparison with 1 from a test for nonzero. FullScreen defaults to
    // true, so its false results also show that an odd stored value does not bring the default
    // back.
    const struct
    {
        int32_t stored;
        bool value;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& c : cases)
    {
        gametest::Engine().Reset();
        for (const char* key : {"HudToggle", "ShowFps", "ShowLog", "FullScreen"})
            gametest::Engine().ints[key] = c.stored;
        Preferences* preferences = Preferences::NewUnloaded();
        preferences->Load();
        EXPECT_EQ(preferences->GetHudToggle().IsTrue(), c.value) << c.stored;
        EXPECT_EQ(preferences->GetShowFps().IsTrue(), c.value) << c.stored;
        EXPECT_EQ(preferences->GetShowLog().IsTrue(), c.value) << c.stored;
        EXPECT_EQ(preferences->GetFullScreen().IsTrue(), c.value) << c.stored;
    }
}

TEST_F(Game_Preferences, EverySetterHasWrittenAndSavedItsValueWhenItReturns)
{
    Preferences* preferences = Preferences::NewUnloaded();
    preferences->Load();
    // The checks read the saved maps directly after each setter, so a value that was set but not
    // yet saved would fail them.
    auto& engine = gametest::Engine();
    preferences->SetMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(engine.savedFloats["MusicVolume"], 0.25f);
    preferences->SetSoundVolume(0.75f);
    EXPECT_FLOAT_EQ(engine.savedFloats["SoundVolume"], 0.75f);
    preferences->SetLanguage(3);
    EXPECT_EQ(engine.savedInts["Language"], 3);
    preferences->SetHudToggle(Bool::From(true));
    EXPECT_EQ(engine.savedInts["HudToggle"], 1);
    // The toggle is made true first; clearing one that was already 0 would prove little.
    preferences->ClearHudToggle();
    EXPECT_EQ(engine.savedInts["HudToggle"], 0);
    preferences->SetShowFps(Bool::From(true));
    EXPECT_EQ(engine.savedInts["ShowFps"], 1);
    preferences->SetShowLog(Bool::From(true));
    EXPECT_EQ(engine.savedInts["ShowLog"], 1);
    preferences->SetWindowSizeRow(7);
    EXPECT_EQ(engine.savedInts["WindowSizeRow"], 7);
    preferences->SetFullScreen(Bool::From(false));
    EXPECT_EQ(engine.savedInts["FullScreen"], 0);
    EXPECT_FLOAT_EQ(preferences->GetMusicVolume(), 0.25f);
    EXPECT_EQ(preferences->GetWindowSizeRow(), 7);

    // A store that refuses the value: the caller gets the store's error.
    engine.refuseWrites = true;
    // RaisedBy hands back the managed exception that the call raised, so the test can compare its
    // class name.
    ManagedObject* raised = gametest::RaisedBy([&] { preferences->SetMusicVolume(0.5f); });
    EXPECT_EQ(gametest::ClassNameOf(raised), "PlayerPrefsStoreException");
}

TEST_F(Game_Preferences, FullScreenTargetsKeepTheDisplaysAspectUpTo2048Wide)
{
    // 2560x1600 has aspect 1.6, so 2048 / 1.6 gives 1280. 2732x2048 gives 1535.25, rounded to
    // 1535. 1334x750 is under the cap and 2048x1536 exactly on it, so both stay unchanged.
    // 4096x2305 gives 1152.5, which goes to the even 1152 and not to 1153.
    const struct
    {
        int32_t displayWidth, displayHeight, width, height;
    } cases[] = {{2560, 1600, 2048, 1280}, {2732, 2048, 2048, 1535}, {1334, 750, 1334, 750}, {2048, 1536, 2048, 1536},
                 {4096, 2305, 2048, 1152}};
    for (const auto& c : cases)
    {
        int32_t width = 0, height = 0;
        Preferences::FullScreenTarget(c.displayWidth, c.displayHeight, width, height);
        EXPECT_EQ(width, c.width) << c.displayWidth << "x" << c.displayHeight;
        EXPECT_EQ(height, c.height) << c.displayWidth << "x" << c.displayHeight;
    }
}

TEST_F(Game_Preferences, TheDisplayModeCoroutinesAskTheScreenStepByStep)
{
    auto& engine = gametest::Engine();
    engine.displayWidth = 2732;
    engine.displayHeight = 2048;
    Preferences* preferences = Preferences::NewUnloaded();
    preferences->Load();
    // Two yields for three steps: the last step ends the coroutine and yields nothing.
    EXPECT_EQ(RunCoroutine(preferences->ApplyFullScreen(Bool::From(false))),
              (std::vector<std::string>{"WaitForEndOfFrame", "WaitForEndOfFrame"}));
    // The flag request comes first. In the second entry the 1 after the size is the full-screen
    // flag and the 0 is the last argument of SetResolution.
    EXPECT_EQ(engine.screenRequests, (std::vector<std::string>{"fullScreen 1", "resolution 2048x1535 1 0"}));

    // Windowed at the stored row; a row outside the table is used clamped.
    const struct
    {
        // Row 3 lies inside the table, 13 is one past its end and is used as row 12, and -4 is
        // used as row 0.
        int32_t row;
        const char* request;
    } rows[] = {{3, "resolution 1136x640 0 0"}, {13, "resolution 2048x1536 0 0"}, {-4, "resolution 480x320 0 0"}};
    for (const auto& r : rows)
    {
        engine.Reset();
        engine.ints["WindowSizeRow"] = r.row;
        preferences = Preferences::NewUnloaded();
        preferences->Load();
        // The getter still gives the row as stored; the clamping shows up in the screen request
        // alone.
        EXPECT_EQ(preferences->GetWindowSizeRow(), r.row);
        RunCoroutine(preferences->ApplyWindowed(Bool::From(false)));
        EXPECT_EQ(engine.screenRequests, (std::vector<std::string>{"fullScreen 0", r.request})) << r.row;
    }

    // With reload, the settings scene loads after the resolution.
    engine.Reset();
    engine.displayWidth = 2560;
    engine.displayHeight = 1600;
    // The object comes from the last loop case with row -4, which does not matter here because
    // full screen takes its size from the display.
    RunCoroutine(preferences->ApplyFullScreen(Bool::From(true)));
    EXPECT_EQ(engine.screenRequests, (std::vector<std::string>{"fullScreen 1", "resolution 2048x1280 1 0", "load Settings"}));
}

TEST_F(Game_Preferences, TheProcessHasOneInstanceLoadedOnFirstUse)
{
    // Earlier tests of the program may have made the instance.
    mrtest::ScopedEmptyStaticField instance(mr::ClassOf<Preferences>(), "instance");
    // Seeded before the first Instance call, since that call both makes and loads the object.
    gametest::Engine().floats["MusicVolume"] = 0.3f;
    Preferences* first = Preferences::Instance();
    // A second call has to return the same object, and the next check finds it in the static
    // field.
    EXPECT_EQ(first, Preferences::Instance());
    EXPECT_EQ(instance.Current(), reinterpret_cast<ManagedObject*>(first));
    EXPECT_TRUE(first->loaded.IsTrue());
    EXPECT_FLOAT_EQ(first->GetMusicVolume(), 0.3f);
}

// --- The shell bridge ---

TEST_F(Game_Preferences, TheRatingPromptAndDeviceLanguageReachTheShellOnlyOnTheDevice)
{
    auto& engine = gametest::Engine();
    // The same calls run on both platforms, so a difference in the recorded calls comes from the
    // platform alone.
    auto setUp = [] {
        RatingPromptBridge::SetAppId(gametest::Text("1234"));
        RatingPromptBridge::SetAlertTitle(gametest::Text("Enjoying?"));
        RatingPromptBridge::SetAlertMessage(gametest::Text("Rate it"));
        RatingPromptBridge::SetRateButtonTitle(gametest::Text("Rate"));
        RatingPromptBridge::SetRateLaterButtonTitle(gametest::Text("Later"));
        RatingPromptBridge::SetCancelButtonTitle(gametest::Text("No"));
        RatingPromptBridge::AppLaunched();
    };
    engine.platform = 8;
    setUp();
    EXPECT_EQ(engine.ratingCalls,
              (std::vector<std::string>{"_ratingSetAppId:1234", "_ratingSetAlertTitle:Enjoying?", "_ratingSetAlertMessage:Rate it",
                                        "_ratingSetRateButtonTitle:Rate", "_ratingSetRateLaterButtonTitle:Later",
                                        "_ratingSetCancelButtonTitle:No", "_ratingAppLaunched"}));
    // The answer 2 differs from the 0 given off the device, so it must have come from the shell;
    // the call count confirms it.
    engine.deviceLanguage = 2;
    EXPECT_EQ(DeviceLanguage::GetDeviceLanguage(), 2);
    EXPECT_EQ(engine.deviceLanguageCalls, 1);

    // Another platform: nothing reaches the shell.
    engine.Reset();
    engine.platform = 2;
    // The shell would answer 2 here as well, so the 0 expected below shows that it was not asked.
    engine.deviceLanguage = 2;
    setUp();
    EXPECT_TRUE(engine.ratingCalls.empty());
    EXPECT_EQ(DeviceLanguage::GetDeviceLanguage(), 0);
    EXPECT_EQ(engine.deviceLanguageCalls, 0);
    // The direct bindings skip the check; a null text crosses as null.
    RatingPromptBridge::_ratingSetAppId(nullptr);
    EXPECT_EQ(engine.ratingCalls, (std::vector<std::string>{"_ratingSetAppId:(null)"}));
}
}  // namespace
