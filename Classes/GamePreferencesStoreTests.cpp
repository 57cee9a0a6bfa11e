// The game's preferences over the real preference store the shell installs:
// a fresh home, the engine's preference bindings, and the store file read
// back after each setter returns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/ShellEngineServices.h"
#include "Classes/Testing/PlayerEnvironment.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/ShellBridge.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellPaths.h"
#include "Kits/Shell/ShellUserDefaults.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"

namespace fs = std::filesystem;

namespace
{
// The store's file as a new reader sees it.
bool StoredNumber(const std::string& file, const char* key, ShellDefaultsValue& value)
{
    ShellUserDefaults reader(file);
    return reader.ObjectForKey(key, value);
}

TEST(Shell_GamePreferences, SettersHaveSavedTheStoreFileWhenTheyReturn)
{
    const std::string home = ::testing::TempDir() + "/game-preferences-home";
    std::error_code error;
    fs::remove_all(home, error);
    fs::create_directories(home);
    // The variables go back when the test ends: a later test in this
    // process reads its own.
    playertest::ScopedEnvironment environment;
    environment.Set("HOME", home.c_str());
    environment.Set("XDG_DATA_HOME", nullptr);
    environment.Set("QUARN_PREFERRED_LANGUAGE", "ja-JP");
    // The device is read again from the environment (another test may have
    // asked for it already).
    ShellResetDeviceProfile();
    ShellForgetPaths();
    ShellForgetStandardUserDefaults();
    InstallShellEngineServices("");
    RegisterAllInternalCalls();
    // "Game.dll" is loaded below and stays loaded for the process: it is
    // built whole, with the classes the other game areas add to it, as the
    // player registers them, so a player started later in this process
    // finds it complete.
    RegisterPlayerAssemblies();
    ASSERT_TRUE(mr::RuntimeStart(home.c_str(), home.c_str(), 0, nullptr));
    // In the order the player loads them: the game's classes use the kits'.
    for (const char* assembly : {"QuarnEngine", "SkeletonKit", "Gestures", "QuarnEngine.UI", "Game"})
        ASSERT_NE(mr::ImageLoad(assembly), nullptr) << assembly;

    const std::string file = home + "/.local/share/quarn3d/Library/Preferences/UserDefaults";
    // The first run: Japanese from the device, stored and saved at once.
    Preferences* preferences = Preferences::NewUnloaded();
    preferences->Load();
    EXPECT_EQ(preferences->GetLanguage(), 3);
    ShellDefaultsValue value;
    ASSERT_TRUE(StoredNumber(file, kPrefsLanguageKey, value));
    EXPECT_EQ(value.integer, 3);

    preferences->SetMusicVolume(0.25f);
    ASSERT_TRUE(StoredNumber(file, kPrefsMusicVolumeKey, value));
    EXPECT_FLOAT_EQ(static_cast<float>(value.real), 0.25f);
    preferences->SetShowFps(Bool::From(true));
    ASSERT_TRUE(StoredNumber(file, kPrefsShowFpsKey, value));
    EXPECT_EQ(value.integer, 1);

    // A new load reads what was saved.
    Preferences* again = Preferences::NewUnloaded();
    again->Load();
    EXPECT_FLOAT_EQ(again->GetMusicVolume(), 0.25f);
    EXPECT_TRUE(again->GetShowFps().IsTrue());
    // The Linux player reports the iPhone player platform: the shell's
    // device language is asked for, through the function the shell
    // registered by its plain name.
    EXPECT_TRUE(GameRunsOnIPhonePlayer());
    EXPECT_EQ(DeviceLanguage::GetDeviceLanguage(), 3);

    UninstallShellEngineServices();
    // The runtime stops again, so a player started later in this process
    // starts it on its own folders.
    mr::RuntimeShutdown();
    ShellResetDeviceProfile();
    fs::remove_all(home, error);
}
}  // namespace
