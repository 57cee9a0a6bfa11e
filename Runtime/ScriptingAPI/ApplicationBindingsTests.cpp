// Application and PlayerPrefs from a script's side: each call made through
// its managed wrapper, under a temporary HOME and bundle folder.
#include "Runtime/ScriptingAPI/ApplicationBindings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellOpenURL.h"
#include "Kits/Shell/ShellPaths.h"
#include "Kits/Shell/Testing/ShellTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Platform/iOS/PlayerPrefsStore.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/TargetFrameRate.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/Loading/AssetBundleManagerInterface.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/TouchScreenKeyboard.h"

using apitest::RaisedBy;
using QuarnEngine::Application;
typedef QuarnEngine::PlayerPrefs ScriptPrefs;

namespace
{
ManagedString* AppText(const char* text)
{
    return mr::StringFromUtf8(text);
}

std::string AppUtf8(ManagedString* text)
{
    return mr::StringToUtf8(text);
}

// Binary mode writes the text byte for byte. The folder must exist already, since a failed open is
// not reported.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// The entries go in as raw XML, so a caller has to escape its own text; the version test relies on
// that to feed in "&amp;".
std::string InfoPlist(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries + "</dict>\n</plist>\n";
}

// A temporary HOME with the shell's folders and preference store installed
// as the player installs them, and a bundle folder.
class ScriptingAPI_Application : public shelltest::TemporaryHomeTest
{
protected:
    // The order matters: the base class sets up the temporary root first, the bundle folder is
    // made below it, and the variable must name that folder before the shell's paths are forgotten
    // and worked out anew. The preference store comes last, when HOME already points into the
    // temporary root.
    void SetUp() override
    {
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        shelltest::TemporaryHomeTest::SetUp();
        m_Bundle = m_Root + "/bundle";
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle));
        m_BundleVariable = std::make_unique<shelltest::ScopedEnvironment>("QUARN_BUNDLE", m_Bundle.c_str());
        // The shell remembers its paths, so without this a folder from an earlier test could still
        // be answered.
        ShellForgetPaths();
        SetPlayerFolderShellServices(PlayerFolderShellServices{&ShellGetDocumentsPath, &ShellGetCachesPath});
        InstallPlayerPrefsStore();
    }

    // Undoes the setup in reverse, so the store and the folder services are gone before the
    // environment they rest on is put back.
    void TearDown() override
    {
        UninstallPlayerPrefsStore();
        ClearPlayerFolderShellServices();
        m_BundleVariable.reset();
        shelltest::TemporaryHomeTest::TearDown();
    }

    // Holds no trailing slash; tests append "/Data/Raw" to it directly.
    std::string m_Bundle;

private:
    // Held by pointer because the override has to begin in SetUp and end in TearDown, not with the
    // fixture's own lifetime.
    std::unique_ptr<shelltest::ScopedEnvironment> m_BundleVariable;
};

// The 8 is the real platform, so this holds only while no reported platform is left over from
// another test.
TEST_F(ScriptingAPI_Application, ThePlayersFactsAreFixed)
{
    EXPECT_EQ(Application::get_platform(), 8);
    EXPECT_FALSE(Application::get_isEditor().IsTrue());
    EXPECT_TRUE(Application::get_isPlaying().IsTrue());
}

// The override lives in a static of the bindings and outlasts a test, so it has to be cleared
// before the end. The keyboard answer follows the reported platform: unsupported on 2, supported
// again on 8.
TEST_F(ScriptingAPI_Application, ATestsReportedPlatformStandsUntilItIsCleared)
{
    ApplicationSetReportedPlatformForTests(2);
    EXPECT_EQ(Application::get_platform(), 2);
    EXPECT_FALSE(QuarnEngine::TouchScreenKeyboard::IsSupported().IsTrue());
    ApplicationSetReportedPlatformForTests(-1);
    EXPECT_EQ(Application::get_platform(), 8);
    EXPECT_TRUE(QuarnEngine::TouchScreenKeyboard::IsSupported().IsTrue());
}

TEST_F(ScriptingAPI_Application, FoldersComeFromTheBundleAndTheApplicationsContainer)
{
    EXPECT_EQ(AppUtf8(Application::get_streamingAssetsPath()), m_Bundle + "/Data/Raw");
    {
        // One "/" between the parts, whatever the bundle's name ends with.
        shelltest::ScopedEnvironment slash("QUARN_BUNDLE", (m_Bundle + "/").c_str());
        // Needed after each change of the variable; otherwise the path from the setup would be
        // compared and the trailing slash never tried.
        ShellForgetPaths();
        EXPECT_EQ(AppUtf8(Application::get_streamingAssetsPath()), m_Bundle + "/Data/Raw");
    }
    // The inner override has ended, so the path with the extra slash is dropped too.
    ShellForgetPaths();
    const std::string first = AppUtf8(Application::get_persistentDataPath());
    EXPECT_EQ(first, Container() + "/Documents");
    // Asking for the path is what makes the folder; nothing in the test creates it.
    EXPECT_TRUE(shelltest::IsFolderPresent(first));
    // Removed behind its back, the folder is made again, under the same name.
    ASSERT_TRUE(DeletePath(first, true));
    EXPECT_EQ(AppUtf8(Application::get_persistentDataPath()), first);
    EXPECT_TRUE(shelltest::IsFolderPresent(first));
}

TEST_F(ScriptingAPI_Application, APersistentFolderThatCannotBeMadeIsEmpty)
{
    // HOME below a plain file: no container can be made.
    WriteFile(m_Root + "/file", "x");
    shelltest::ScopedEnvironment home("HOME", (m_Root + "/file/home").c_str());
    // Drops what the shell worked out from the fixture's HOME, so the next call has to try the
    // impossible one.
    shelltest::ForgetShellHomeState();
    EXPECT_EQ(AppUtf8(Application::get_persistentDataPath()), "");
    // Forgets the failed attempt, so the empty answer does not reach a later test.
    shelltest::ForgetShellHomeState();
}

// Each case gives an Info.plist and the version text expected from it. The short version wins when
// it is a string; an integer there does not count, so the third case falls back to "8". With
// neither key, or with no file at all, the version is empty.
TEST_F(ScriptingAPI_Application, TheVersionIsTheBundlesShortVersionElseItsBundleVersion)
{
    struct Case
    {
        // Null marks the case that has no Info.plist; its trace text is supplied in the loop.
        const char* what;
        const char* plist;
        const char* version;
    };
    const Case cases[] = {
        {"both keys", "<key>CFBundleVersion</key><string>7</string>\n<key>CFBundleShortVersionString</key><string>2.5</string>\n", "2.5"},
        {"only the bundle version", "<key>CFBundleVersion</key><string>7</string>\n", "7"},
        {"a short version that is no text", "<key>CFBundleShortVersionString</key><integer>3</integer><key>CFBundleVersion</key><string>8</string>", "8"},
        {"entities", "<key>CFBundleShortVersionString</key><string>1 &amp; 2</string>", "1 & 2"},
        {"neither", "<key>CFBundleName</key><string>Quarn</string>", ""},
        {nullptr, nullptr, ""},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what != nullptr ? c.what : "no Info.plist");
        // A bundle folder of its own for each case: the record is read once
        // per bundle.
        const std::string bundle = m_Root + "/bundle" + std::to_string(++index);
        ASSERT_TRUE(CreateDirectoryRecursive(bundle));
        if (c.plist != nullptr)
            WriteFile(bundle + "/Info.plist", InfoPlist(c.plist));
        // Lasts for one pass of the loop, so each case starts from the fixture's own bundle
        // variable.
        shelltest::ScopedEnvironment variable("QUARN_BUNDLE", bundle.c_str());
        ShellForgetPaths();
        EXPECT_EQ(AppUtf8(Application::get_version()), c.version);
    }
    // The last case's bundle is no longer current, so its path must not be kept.
    ShellForgetPaths();
}

TEST_F(ScriptingAPI_Application, TheCloudProjectIdIsThePlayerSettings)
{
    // No player settings are installed yet, which shows the empty answer before the real one.
    EXPECT_EQ(AppUtf8(Application::get_cloudProjectId()), "");
    PlayerSettings* settings = new PlayerSettings(kMemBaseObject, ObjectCreationMode::CreateDefault);
    settings->cloudProjectId = "1f2e-cloud";
    Object* previous = GetManagerContext().GetManager(ManagerContext::kPlayerSettings);
    GetManagerContext().SetManager(ManagerContext::kPlayerSettings, settings);
    EXPECT_EQ(AppUtf8(Application::get_cloudProjectId()), "1f2e-cloud");
    // The previous manager goes back before the delete, so the context never points at freed
    // settings.
    GetManagerContext().SetManager(ManagerContext::kPlayerSettings, previous);
    delete settings;
}

// The shell hears every target frame rate after it is stored.
std::vector<int32_t>& HeardRates()
{
    // The listener is a plain function and cannot capture a test's variables, so what it hears is
    // kept in a static that the test clears first.
    static std::vector<int32_t> rates;
    return rates;
}
void HearRate(int32_t rate)
{
    // Runs inside the setter's notification, the only moment at which the order of storing and
    // telling can be observed.
    EXPECT_EQ(GetTargetFrameRate(), rate) << "stored before the shell hears it";
    HeardRates().push_back(rate);
}

TEST_F(ScriptingAPI_Application, TheTargetFrameRateIsStoredThenTheShellIsTold)
{
    const int32_t before = GetTargetFrameRate();
    const TargetFrameRateListener previous = SetTargetFrameRateListener(&HearRate);
    HeardRates().clear();
    // Zero and negative rates are passed through as they are, neither clamped nor skipped.
    for (int32_t rate : {0, -1, 120, 45})
        Application::set_targetFrameRate(rate);
    EXPECT_EQ(HeardRates(), (std::vector<int32_t>{0, -1, 120, 45}));
    // The listener goes back first, so the call that restores the rate is not recorded by this
    // test's listener.
    SetTargetFrameRateListener(previous);
    SetTargetFrameRate(before);
}

// The language number comes from more than the first part of the tag: "zh-Hans-CN" gives 40 and
// "zh-HK" gives 41. An unknown tag and an empty one both give 42.
TEST_F(ScriptingAPI_Application, TheSystemLanguageFollowsThePreferredLanguage)
{
    struct Case
    {
        const char* preferred;
        int32_t language;
    };
    const Case cases[] = {{"pt-BR", 28}, {"en-US", 10}, {"zh-Hans-CN", 40}, {"zh-HK", 41}, {"iw", 17}, {"xx-YY", 42}, {"", 42}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preferred);
        ShellDeviceProfile profile = ShellDefaultDeviceProfile();
        profile.preferredLanguage = c.preferred;
        // A new profile has to replace the language decided for the previous case, or every row
        // after the first would read the first row's number.
        ShellSetDeviceProfile(profile);
        EXPECT_EQ(Application::get_systemLanguage(), c.language);
        // Decided once: the same answer again.
        EXPECT_EQ(Application::get_systemLanguage(), c.language);
    }
    ShellResetDeviceProfile();
}

// The URLs a script opens: recorded and handed whole to the opener.
std::vector<std::string>& OpenerCalls()
{
    // Static for the same reason as the heard rates: the opener is a bare function pointer.
    static std::vector<std::string> calls;
    return calls;
}
void RecordOpener(const char* url)
{
    OpenerCalls().push_back(url);
}

TEST_F(ScriptingAPI_Application, OpenURLHandsAURLToTheShellAsOneTextAndOpensNothingElse)
{
    // Both records outlive a test, so they are emptied before anything is opened.
    ShellClearOpenedURLs();
    OpenerCalls().clear();
    const ShellURLOpener previous = ShellSetURLOpener(&RecordOpener);
    // The quotes, "$(y)", "&" and ";" would mean something to a command line; they must arrive
    // unchanged, as part of one text.
    const char* const opened[] = {"https://example.org/level?id=2&name=%C3%A9", "http://example.org/map/3;x='1'$(y)"};
    // Only web addresses open: URLs of other schemes are refused by the shell.
    const char* const refused[] = {"", "example.org/no-scheme", "https://example.org/a b", "https://example.org/\n",
                                   "https://example.org/%zz", "1http://example.org", "https://example.org/\"quoted\"",
                                   "mailto:team@example.org", "quarn-game://map/3;x='1'$(y)"};
    for (const char* url : opened)
        Application::OpenURL(AppText(url));
    for (const char* url : refused)
        Application::OpenURL(AppText(url));
    // A null text counts as nothing to open and raises no exception.
    Application::OpenURL(nullptr);
    // A NUL inside the text would cut it short: nothing opens.
    const char16_t withNul[] = u"https://example.org/a\0b";
    // The length is given because a search for the terminator would stop at the NUL: 21 characters
    // before it, the NUL itself and the "b" make 23. Cut at 21 the text would be a valid address
    // and would open, which is the mistake this catches.
    Application::OpenURL(mr::StringFromUtf16(withNul, 23));
    const std::vector<std::string> expected(std::begin(opened), std::end(opened));
    // The refused texts must be missing from both the shell's own record and the opener's, so the
    // two lists are compared whole and in order.
    EXPECT_EQ(ShellGetOpenedURLs(), expected);
    EXPECT_EQ(OpenerCalls(), expected);
    ShellSetURLOpener(previous);
    ShellClearOpenedURLs();
}

// A bundle system that provides one scene and counts the questions.
class OneSceneBundles : public AssetBundleManagerInterface
{
public:
    // Knows "Bonus" alone. The path it returns is not empty, yet nothing registers that file with
    // the persistent manager, so the test can tell a scene found from a scene that can be loaded.
    std::string GetScenePathFromBundles(const std::string& sceneName) override
    {
        ++asked;
        return sceneName == "Bonus" ? "archive:/CAB-bonus/BuildPlayer-Bonus" : "";
    }
    // The interface demands it, but the scene lookup has no use for it.
    void CompletePreloadList(dynamic_array<InstanceID>&, const std::vector<InternedString>&) override {}
    int asked = 0;
};

TEST_F(ScriptingAPI_Application, AStreamedLevelIsLookedUpInTheBuildListFirstThenInLoadedBundles)
{
    BuildSettings* build = new BuildSettings(kMemBaseObject, ObjectCreationMode::CreateDefault);
    build->scenes = {"Assets/Scenes/Menu.scene", "Assets/Levels/Forest.scene"};
    Object* previous = GetManagerContext().GetManager(ManagerContext::kBuildSettings);
    GetManagerContext().SetManager(ManagerContext::kBuildSettings, build);
    OneSceneBundles bundles;
    AssetBundleManagerInterface* previousBundles = SetAssetBundleManagerInterface(&bundles);

    // A scene is found by its file name without folder or extension, in any letter case, as
    // "forest" shows, or with part of its folder, as in "Levels/Forest".
    EXPECT_TRUE(Application::CanStreamedLevelBeLoaded(AppText("Menu")).IsTrue());
    EXPECT_TRUE(Application::CanStreamedLevelBeLoaded(AppText("forest")).IsTrue());
    EXPECT_TRUE(Application::CanStreamedLevelBeLoaded(AppText("Levels/Forest")).IsTrue());
    EXPECT_EQ(bundles.asked, 0) << "a scene of the build list needs no bundle";
    // A bundle's scene counts only when the persistent manager knows its
    // file; no bundle provides the last.
    EXPECT_FALSE(Application::CanStreamedLevelBeLoaded(AppText("Bonus")).IsTrue());
    EXPECT_FALSE(Application::CanStreamedLevelBeLoaded(AppText("Nowhere")).IsTrue());
    // One question for "Bonus" and one for "Nowhere"; the three scenes of the build list added
    // none.
    EXPECT_EQ(bundles.asked, 2);

    // The bundle system is a local of this test, so it must be unregistered before it goes out of
    // scope.
    SetAssetBundleManagerInterface(previousBundles);
    GetManagerContext().SetManager(ManagerContext::kBuildSettings, previous);
    delete build;
    // With the test's build list gone the same name is no longer found, so the earlier answers
    // came from that list.
    EXPECT_FALSE(Application::CanStreamedLevelBeLoaded(AppText("Menu")).IsTrue());
}

// --- Player preferences ---

typedef ScriptingAPI_Application ScriptingAPI_PlayerPrefs;

// A value is never converted between kinds: "lives" holds the integer 3, so reading it as a float
// gives the default 1.5, and "volume" read as an integer gives 9.
TEST_F(ScriptingAPI_PlayerPrefs, EachReadTakesOnlyItsOwnKindAndMissingKeysGiveTheDefault)
{
    ScriptPrefs::SetInt(AppText("lives"), 3);
    ScriptPrefs::SetFloat(AppText("volume"), 0.75f);
    struct Case
    {
        const char* key;
        int32_t intDefault;
        int32_t intRead;
        float floatDefault;
        float floatRead;
    };
    const Case cases[] = {
        {"lives", 9, 3, 1.5f, 1.5f},
        {"volume", 9, 9, 1.5f, 0.75f},
        {"missing", 7, 7, -2.0f, -2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ScriptPrefs::GetInt(AppText(c.key), c.intDefault), c.intRead);
        EXPECT_EQ(ScriptPrefs::GetFloat(AppText(c.key), c.floatDefault), c.floatRead);
    }
    // Without a default argument the reads fall back to zero, for a missing key and for one of the
    // other kind alike.
    EXPECT_EQ(ScriptPrefs::GetInt(AppText("missing")), 0);
    EXPECT_EQ(ScriptPrefs::GetFloat(AppText("lives")), 0.0f);
}

// The two spellings are one key, so a write through either replaces the other's value: 12 written
// with "@" is read with "_", then 13 the other way round.
TEST_F(ScriptingAPI_PlayerPrefs, AtSignsAndUnderscoresAddressOneValue)
{
    ScriptPrefs::SetInt(AppText("best@level"), 12);
    EXPECT_EQ(ScriptPrefs::GetInt(AppText("best_level"), 0), 12);
    ScriptPrefs::SetInt(AppText("best_level"), 13);
    EXPECT_EQ(ScriptPrefs::GetInt(AppText("best@level"), 0), 13);
}

TEST_F(ScriptingAPI_PlayerPrefs, WritesAreReadBeforeSaveAndSurviveARestartAfterIt)
{
    ScriptPrefs::SetInt(AppText("runs"), 41);
    EXPECT_EQ(ScriptPrefs::GetInt(AppText("runs"), 0), 41);
    // Overwrites a value not saved yet; the file must end up with 42, not 41.
    ScriptPrefs::SetInt(AppText("runs"), 42);
    ScriptPrefs::SetFloat(AppText("speed"), 1.25f);
    ScriptPrefs::Save();
    // A restart: the store is read again from its file.
    UninstallPlayerPrefsStore();
    // Removing the store is not enough: the defaults held in memory have to be dropped as well, or
    // the reads below would not prove that the file was written.
    ShellForgetStandardUserDefaults();
    InstallPlayerPrefsStore();
    EXPECT_EQ(ScriptPrefs::GetInt(AppText("runs"), 0), 42);
    EXPECT_EQ(ScriptPrefs::GetFloat(AppText("speed"), 0.0f), 1.25f);
}

TEST_F(ScriptingAPI_PlayerPrefs, KeysNeverNameFiles)
{
    // Keys that would leave the folder, or make folders of their own, if they were ever used as
    // paths.
    const char* const keys[] = {"../../escape", "/tmp/absolute", "a/b/c", "..", "con"};
    for (const char* key : keys)
        ScriptPrefs::SetInt(AppText(key), 1);
    ScriptPrefs::Save();
    // Each key must still work as an ordinary key after the save, not merely be turned away.
    for (const char* key : keys)
        EXPECT_EQ(ScriptPrefs::GetInt(AppText(key), 0), 1) << key;
    // Only the one store file was written under the temporary root.
    std::vector<std::string> files;
    for (const std::string& entry : shelltest::ListTree(m_Root))
    {
        // The tree lists folders as well, so entries are filtered, and they are relative to the
        // root, which is put in front again for the check.
        if (shelltest::IsFilePresent(m_Root + "/" + entry))
            files.push_back(entry);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"home/.local/share/quarn3d/Library/Preferences/UserDefaults"}));
}

TEST_F(ScriptingAPI_PlayerPrefs, AStoreThatRefusesAWriteRaisesTheStoreException)
{
    // With no store installed a write has nowhere to go, which is how the refusal is brought
    // about.
    UninstallPlayerPrefsStore();
    // Pass 0 tries the integer write and pass 1 the float write; both must raise the same
    // exception, with a message.
    for (int kind = 0; kind < 2; ++kind)
    {
        ManagedObject* raised = RaisedBy([&] {
            if (kind == 0)
                ScriptPrefs::SetInt(AppText("k"), 1);
            else
                ScriptPrefs::SetFloat(AppText("k"), 1.0f);
        });
        EXPECT_EQ(apitest::ClassNameOf(raised), "PlayerPrefsStoreException");
        EXPECT_FALSE(apitest::MessageOf(raised).empty());
    }
    // Reads still answer their defaults.
    EXPECT_EQ(ScriptPrefs::GetInt(AppText("k"), 5), 5);
    // Put back so that TearDown finds the store installed, as after any other test.
    InstallPlayerPrefsStore();
}
// --- Yield instructions ---

TEST(ScriptingAPI_YieldInstructions, WaitForSecondsKeepsItsSecondsAndTheOthersHoldNothing)
{
    // This test has no fixture, so it has to bring the scripting runtime up itself.
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    // Found by name and argument count, so the test runs the constructor through the runtime's
    // invoke and not by a direct C++ call.
    ManagedMethod* constructor = mr::ClassFindMethod(mr::ClassOf<QuarnEngine::WaitForSeconds>(), ".ctor", 1);
    ASSERT_NE(constructor, nullptr);
    ManagedObject* wait = mr::ObjectNewConstructed(mr::ClassOf<QuarnEngine::WaitForSeconds>());
    float seconds = 2.5f;
    // A value-type argument is handed to the invoke by address, so the array holds a pointer to
    // the float.
    void* arguments[] = {&seconds};
    ManagedObject* exception = nullptr;
    mr::RuntimeInvoke(constructor, wait, arguments, 1, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(static_cast<QuarnEngine::WaitForSeconds*>(wait)->m_Seconds, 2.5f);
    // The native helper has to leave the object in the same state as the managed constructor does.
    EXPECT_EQ(quarnapi::NewWaitForSeconds(0.25f)->m_Seconds, 0.25f);
    for (ManagedClass* klass : {mr::ClassOf<QuarnEngine::WaitForEndOfFrame>(), mr::ClassOf<QuarnEngine::WaitForFixedUpdate>()})
    {
        ManagedObject* instruction = mr::ObjectNewConstructed(klass);
        ASSERT_NE(instruction, nullptr);
        // These two carry no data to compare; what is checked is that they can be made and derive
        // from the common base class.
        EXPECT_NE(mr::IsInstance(instruction, mr::ClassOf<QuarnEngine::YieldInstruction>()), nullptr);
    }
}
}  // namespace
