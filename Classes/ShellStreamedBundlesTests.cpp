#include <gtest/gtest.h>

#include <string>

#include "Classes/ShellEngineServices.h"
#include "Classes/ShellStreamedBundles.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

// The player's quit (the engine event that every way out raises before the
// engine goes, a script's quit from inside its frame included) lets go of
// the scripts' streamed downloads: one still held after it would close its
// file through a file system the engine has destroyed.
TEST(Shell_StreamedBundles, ThePlayersQuitLetsGoOfTheDownloads)
{
    InstallShellEngineServices(nullptr);
    const int32_t handle = _shellStreamBundle("unsupported-scheme:/bundle");
    ASSERT_GT(handle, 0);
    char text[64] = {};
    _shellStreamedBundleState(handle, nullptr, text, sizeof(text));
    EXPECT_NE(std::string(text), "no such download") << "the download is held before the quit";

    GetEngineEventCallbackTable().applicationQuit.Invoke();
    EXPECT_EQ(_shellStreamedBundleState(handle, nullptr, text, sizeof(text)), -1);
    EXPECT_STREQ(text, "no such download");

    // Once the services are gone, a later quit has nothing of theirs to call.
    UninstallShellEngineServices();
    const int32_t later = _shellStreamBundle("unsupported-scheme:/later");
    GetEngineEventCallbackTable().applicationQuit.Invoke();
    _shellStreamedBundleState(later, nullptr, text, sizeof(text));
    EXPECT_NE(std::string(text), "no such download");
    _shellStreamedBundleRelease(later);
}
