// The graphics threading options through the whole player: the sample
// bundle written by the SampleData program beside this test program, played
// headless by RunPlayer with "-force-gfx-mt" in a child process (the option
// and the run leave process-wide state behind). The player installs the
// threaded client, but an OpenGL ES device never runs behind it: the device
// stays the direct OpenGL ES 3 device and frames are shown.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Classes/PlayerOptions.h"
#include "Classes/PlayerProgram.h"
#include "Classes/Testing/PlayerEnvironment.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/Shell/ShellHost.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace graphicsthreadingtest
{
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What the engine runs on while frames are shown.
class ThreadingHost : public ShellHost
{
public:
    ThreadingHost() : m_Previous(SetShellHost(this)) {}
    ~ThreadingHost() override { SetShellHost(m_Previous); }

    void PresentFrame(const uint8_t*, int, int) override
    {
        ++presents;
        requestedMode = GetGfxRequestedThreadingMode();
        modeInEffect = GetGfxThreadingMode();
        renderer = HasGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNone;
        clientInstalled = GetGfxDeviceClientCreateFunction() != nullptr;
    }

    int presents = 0;
    int32_t requestedMode = -1;
    int32_t modeInEffect = -1;
    GfxRendererType renderer = kGfxRendererNone;
    bool clientInstalled = false;

private:
    ShellHost* m_Previous;
};

TEST(Shell_PlayerGraphicsThreading, ForcingTheRenderThreadKeepsOpenGLESDirect)
{
    char pattern[] = "/tmp/quarn-gfx-threading-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string bundle = folder + "/bundle";
    const std::string command =
        "'" + playertest::ExecutableFolder() + "/SampleData' '" + bundle + "' -pack >'" + folder + "/data.txt' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << ReadText(folder + "/data.txt");

    int report[2];
    ASSERT_EQ(0, pipe(report));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(report[0]);
        playertest::ScopedEnvironment environment;
        environment.UseHeadlessHome(folder + "/home");
        quarnapi::RegisterQuarnEngineAssembly();
        RegisterSampleGameAssembly();
        ThreadingHost host;
        char program[] = "Quarn", force[] = "-force-gfx-mt", frames[] = "-headless-frames", three[] = "3";
        char* argv[] = {program, force, frames, three};
        PlayerOptions options;
        std::string refusal;
        int status = ParsePlayerOptions(4, argv, options, refusal) ? RunPlayer(4, argv, bundle.c_str(), options) : -1;
        const int values[6] = {status, host.presents, host.requestedMode, host.modeInEffect, (int)host.renderer,
                               host.clientInstalled ? 1 : 0};
        const ssize_t written = write(report[1], values, sizeof(values));
        _exit(written == (ssize_t)sizeof(values) ? 0 : 1);
    }
    close(report[1]);
    int values[6] = {-1, 0, -1, -1, 0, 0};
    const ssize_t got = read(report[0], values, sizeof(values));
    close(report[0]);
    int childStatus = 0;
    waitpid(child, &childStatus, 0);
    ASSERT_EQ((ssize_t)sizeof(values), got) << "the player's run reported nothing";
    EXPECT_EQ(0, values[0]) << "the player's exit status";
    ASSERT_GT(values[1], 0) << "no frame was shown";
    EXPECT_EQ(kGfxThreadingThreaded, values[2]) << "the option was read";
    EXPECT_EQ(1, values[5]) << "the client creation is installed";
    EXPECT_EQ(kGfxThreadingDirect, values[3]) << "an OpenGL ES device is never behind the client";
    EXPECT_EQ(kGfxRendererOpenGLES3x, values[4]);
    std::system(("rm -rf '" + folder + "'").c_str());
}
}  // namespace graphicsthreadingtest
