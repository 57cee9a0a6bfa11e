// The sample game's flow played through the player's own frames in this
// process: the bundle the SampleData program beside this test program
// writes, run by RunPlayer on the headless host at 480 x 320 with
// "-sample-flow" and the bundle's own "flow-touches.txt" on a fixed frame
// step, as the run command plays it. A host of the test's own reads, at
// every present, the active scene, the game flow's ready flag, the current
// level, the save's group count and the return-to-map flag, and keeps the
// frame each scene first showed in and what they were when each scene came
// to rest.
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

// A scene and the first frame it showed in.
struct Visit
{
    std::string scene;
    int frame = 0;
};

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
        if (!scene.empty() && (visits.empty() || visits.back().scene != scene))
            visits.push_back(Visit{scene, frames});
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

    std::vector<Visit> visits;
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
                                                "-frame-step",   "60",           "-headless-frames", "960",
                                                "-screen-width", "480",          "-screen-height", "320"};
    const int status = playertest::PlayInProcess(arguments, packed.bundle);
    ShellGetKeyboard().Reset();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host.lastWidth, 480);
    EXPECT_EQ(host.lastHeight, 320);

    // The scenes in the order the taps reach them (the first picture's
    // scene loads the logo in its first frame): the logo, which boots the game, the splash, the title,
    // the level menu of a new game (the first picture's group dropped),
    // level 101 in the level scene, and the level menu again, which cleared
    // the return-to-map flag the HUD's Map button set as it opened the map.
    // Each comes to rest once, but the title: the splash loader replaces
    // the splash without the game flow's fades, so the flow stays ready.
    std::vector<std::string> shown;
    for (const Visit& visit : host.visits)
        shown.push_back(visit.scene);
    ASSERT_EQ(shown, (std::vector<std::string>{"Logo", "Splash", "Title", "LevelMenu", "LevelScene", "LevelMenu"}));
    std::vector<std::string> scenes;
    for (const Rest& rest : host.rests)
        scenes.push_back(rest.scene);
    ASSERT_EQ(scenes, (std::vector<std::string>{"Logo", "Splash", "LevelMenu", "LevelScene", "LevelMenu"}));
    const Rest& menu = host.rests[2];
    const Rest& level = host.rests[3];
    const Rest& back = host.rests[4];
    EXPECT_EQ(menu.groups, 0) << "a newcomer's save holds no group";
    EXPECT_EQ(level.level, 101);
    EXPECT_EQ(level.groups, 1) << "the level's group is in the save";
    EXPECT_EQ(back.groups, 1);
    EXPECT_EQ(host.lastGroups, 1);
    EXPECT_FALSE(back.openMapOnArrival) << "the level menu took the flag";
    // The splash loader's ten 0.1 s steps and its second's wait: the title
    // shows two seconds (120 frames) after the splash, give or take the
    // frame the loader's first step waits for.
    const int splashFrames = host.visits[2].frame - host.visits[1].frame;
    EXPECT_GE(splashFrames, 119);
    EXPECT_LE(splashFrames, 122);
    // Each rest comes before the timeline's tap on that screen: the title's
    // Start at 305, the menu's Map at 437, Yes at 540 (the level scene then
    // settles before its panel's close at 702), the HUD's Map at 790.
    EXPECT_LT(host.visits[2].frame, 305);
    EXPECT_LT(menu.frame, 437);
    EXPECT_GT(level.frame, 540);
    EXPECT_LT(level.frame, 702);
    EXPECT_GT(back.frame, 790);
    EXPECT_EQ(host.frames, 959);
}
}  // namespace sampleflowtest
