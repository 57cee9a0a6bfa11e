// The graphics threading options through the whole player: the sample
// bundle written by the SampleData program beside this test program, played
// headless by RunPlayer with "-force-gfx-mt" in a process of its own (the
// option and the run leave process-wide state behind; a forked copy of a
// test process that already drew would inherit a GL driver without its
// threads). The player installs the
// threaded client, but an OpenGL ES device never runs behind it: the device
// stays the direct OpenGL ES 3 device and frames are shown.
#include <gtest/gtest.h>

#include <cstdlib>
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
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-gfx-threading");
    ASSERT_TRUE(packed.packed) << packed.output;
    const std::string& folder = packed.folder;
    const std::string& bundle = packed.bundle;

    playertest::ScopedEnvironment environment;
    environment.UseHeadlessHome(folder + "/home");
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterSampleGameAssembly();
    ThreadingHost host;
    char program[] = "Quarn", force[] = "-force-gfx-mt", frames[] = "-headless-frames", three[] = "3";
    char* argv[] = {program, force, frames, three};
    PlayerOptions options;
    std::string refusal;
    ASSERT_TRUE(ParsePlayerOptions(4, argv, options, refusal)) << refusal;
    EXPECT_EQ(0, RunPlayer(4, argv, bundle.c_str(), options)) << "the player's exit status";
    ASSERT_GT(host.presents, 0) << "no frame was shown";
    EXPECT_EQ(kGfxThreadingThreaded, host.requestedMode) << "the option was read";
    EXPECT_TRUE(host.clientInstalled) << "the client creation is installed";
    EXPECT_EQ(kGfxThreadingDirect, host.modeInEffect) << "an OpenGL ES device is never behind the client";
    EXPECT_EQ(kGfxRendererOpenGLES3x, host.renderer);
    std::system(("rm -rf '" + folder + "'").c_str());
}
}  // namespace graphicsthreadingtest
