// The sample game's flow played through the player's own frames in this
// process: the bundle the SampleData program beside this test program
// writes, run by RunPlayer on the headless host at 480 x 320 with
// "-sample-flow" and the bundle's own "flow-touches.txt" on a fixed frame
// step, as the run command plays it. A host of the test's own reads, at
// every present, the active scene, the game flow's ready flag, the current
// level, the save's group count and the return-to-map flag, and keeps what
// they were when each scene came to rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Classes/Testing/PlayerEnvironment.h"
#include "Classes/Testing/PlayerRun.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveManager.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "ScriptingAPI/CoreClasses.h"

// A namespace of its own: the area's tests are compiled together.
namespace sampleflowtest
{
namespace qe = QuarnEngine;

// One scene at rest: the first present after the scene loader's fade in.
struct Rest
{
    std::string scene;
    int frame = 0;
    int32_t level = 0;
    int32_t groups = -1;
    bool openMapOnArrival = false;
};

class FlowHost : public ShellHost
{
public:
    FlowHost() : m_Previous(SetShellHost(this)) {}
    ~FlowHost() override { SetShellHost(m_Previous); }

    void PresentFrame(const uint8_t*, int width, int height) override
    {
        ++frames;
        lastWidth = width;
        lastHeight = height;
        GameFlow* flow = GameFlow::Settings();
        const bool ready = flow != nullptr && flow->ready.IsTrue();
        const std::string scene = mr::StringToUtf8(qe::SceneManagement::SceneManager::GetActiveScene().GetName());
        if (ready && !m_WasReady)
        {
            Rest rest;
            rest.scene = scene;
            rest.frame = frames;
            rest.level = LevelStateManager::Instance()->GetCurrentLevelId();
            rest.groups = SaveManager::Instance()->GroupCount();
            rest.openMapOnArrival = GameFlow::GetOpenPanelOnArrival().IsTrue();
            rests.push_back(rest);
        }
        m_WasReady = ready;
        lastGroups = SaveManager::Instance()->GroupCount();
    }

    std::vector<Rest> rests;
    int frames = 0;
    int lastWidth = 0;
    int lastHeight = 0;
    int32_t lastGroups = -1;

private:
    bool m_WasReady = false;
    ShellHost* m_Previous;
};

TEST(Shell_PlayerSampleFlow, TheTimelineTapsFromTheTitleThroughTheMapIntoLevel101AndBackToTheMap)
{
    // The player starts its engine once per process.
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-sample-flow");
    ASSERT_TRUE(packed.packed) << packed.output;
    playertest::ScopedEnvironment environment;
    environment.UseHeadlessHome(packed.folder + "/home");
    RegisterPlayerAssemblies();
    ShellGetKeyboard().Reset();

    FlowHost host;
    const std::vector<std::string> arguments = {"Quarn",         "-sample-flow", "-touch-script",  packed.bundle + "/flow-touches.txt",
                                                "-frame-step",   "60",           "-headless-frames", "900",
                                                "-screen-width", "480",          "-screen-height", "320"};
    const int status = playertest::PlayInProcess(arguments, packed.bundle);
    ShellGetKeyboard().Reset();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host.lastWidth, 480);
    EXPECT_EQ(host.lastHeight, 320);

    // The scenes in the order the taps reach them, each at rest once: the
    // splash (the first picture's scene had the game booted by then), the
    // title, the level menu of a new game (the first picture's group
    // dropped), level 101 in the level scene, and the level menu again,
    // which cleared the return-to-map flag the HUD's Map button set as it
    // opened the map.
    std::vector<std::string> scenes;
    for (const Rest& rest : host.rests)
        scenes.push_back(rest.scene);
    ASSERT_EQ(scenes, (std::vector<std::string>{"Splash", "Title", "LevelMenu", "LevelScene", "LevelMenu"}));
    const Rest& menu = host.rests[2];
    const Rest& level = host.rests[3];
    const Rest& back = host.rests[4];
    EXPECT_EQ(menu.groups, 0) << "a newcomer's save holds no group";
    EXPECT_EQ(level.level, 101);
    EXPECT_EQ(level.groups, 1) << "the level's group is in the save";
    EXPECT_EQ(back.groups, 1);
    EXPECT_EQ(host.lastGroups, 1);
    EXPECT_FALSE(back.openMapOnArrival) << "the level menu took the flag";
    // Each rest comes before the timeline's tap on that screen: the title's
    // Start at 255, the menu's Map at 387, Yes at 490 (the level scene then
    // settles before its panel's close at 652), the HUD's Map at 740.
    EXPECT_LT(host.rests[1].frame, 255);
    EXPECT_LT(menu.frame, 387);
    EXPECT_GT(level.frame, 490);
    EXPECT_LT(level.frame, 652);
    EXPECT_GT(back.frame, 740);
    EXPECT_EQ(host.frames, 899);
}
}  // namespace sampleflowtest
