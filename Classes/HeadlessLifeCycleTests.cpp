// The headless host's touch script as the player reads it from text, and
// what a run on a fixed frame step fixes for its duration.
#include "Classes/HeadlessLifeCycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/QuarnAppController.h"
#include "Classes/Testing/LifeCycleTestSupport.h"
#include "Kits/Shell/ShellDevice.h"
#include "Runtime/Core/Process/ScriptingRandom.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

namespace
{
TEST(Shell_HeadlessTouchScript, StepsAreReadInOrderAndBadTextAddsNothing)
{
    std::vector<HeadlessTouchStep> steps;
    std::string error;
    // Leading, doubled and trailing spaces are part of the test: words are split on any run of
    // white space.
    ASSERT_TRUE(HeadlessLifeCycle::ParseTouchScript("  3:began:32:96.5  4:stationary:32:96.5 5:ended:40:90 ", steps, error))
        << error;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].frame, 3);
    EXPECT_EQ(steps[0].change.phase, kShellTouchBegan);
    // 32 and 96.5 are exact in binary, so plain equality is enough for the coordinates.
    EXPECT_EQ(steps[0].change.x, 32.0f);
    EXPECT_EQ(steps[0].change.y, 96.5f);
    EXPECT_EQ(steps[0].change.id, 1);
    EXPECT_EQ(steps[1].change.phase, kShellTouchStationary);
    EXPECT_EQ(steps[2].frame, 5);
    EXPECT_EQ(steps[2].change.phase, kShellTouchEnded);
    EXPECT_EQ(steps[2].change.x, 40.0f);
    // Empty text is valid and holds no steps. The same vector is passed again, so the 3 steps kept
    // show that the parser neither clears nor adds.
    ASSERT_TRUE(HeadlessLifeCycle::ParseTouchScript("", steps, error));
    EXPECT_EQ(steps.size(), 3u);

    struct Case
    {
        const char* text;
        const char* error;
    };
    // The first case has a good step before the bad one, which shows that nothing is added in
    // part. "0:began:1:1" falls to the frame range, "1:began:1" lacks a field, "1:began:1:1x"
    // leaves a character unread, and "nan" is read as a number but is not finite.
    for (const Case& c : {Case{"1:began:1:1 2:lifted:1:1", "unknown touch phase \"lifted\" in \"2:lifted:1:1\""},
                          Case{"0:began:1:1", "a touch step is not frame:phase:x:y with a frame from 1: \"0:began:1:1\""},
                          Case{"1:began:1", "a touch step is not frame:phase:x:y with a frame from 1: \"1:began:1\""},
                          Case{"1:began:1:1x", "a touch step is not frame:phase:x:y with a frame from 1: \"1:began:1:1x\""},
                          Case{"1:ended:nan:1", "a touch step is not frame:phase:x:y with a frame from 1: \"1:ended:nan:1\""}})
    {
        SCOPED_TRACE(c.text);
        std::vector<HeadlessTouchStep> none;
        std::string reason;
        EXPECT_FALSE(HeadlessLifeCycle::ParseTouchScript(c.text, none, reason));
        EXPECT_EQ(reason, c.error);
        EXPECT_TRUE(none.empty());
    }
}

// What the engine's frames of a run saw of the reproducible modes.
struct RunModes
{
    bool preloadFixed = false;
    bool seedFixed = false;
    uint32_t seed = 0;
    int startupStep = 0;
    // Compares every member, so a mode added to the struct joins all the checks below.
    bool operator==(const RunModes&) const = default;
};

RunModes CurrentModes()
{
    RunModes modes;
    modes.preloadFixed = GetPreloadManagerFixedFrames();
    modes.seedFixed = GetParticleAutoSeedFixed(modes.seed);
    modes.startupStep = TimeManager::GetStartupFrameStep();
    return modes;
}

// Returns one entry per engine frame. The shell state is global, so it is reset on both sides of
// the run to keep tests apart. The controller must be attached before Run, which otherwise returns
// 1 without running a frame.
std::vector<RunModes> ModesSeenByARun(int frameStep)
{
    GetShellState() = ShellState{};
    lifecycletest::RecordingEngine engine;
    HeadlessLifeCycle host("/bundle");
    host.SetOfferedAPIs(&lifecycletest::OffersGLES);
    QuarnAppController controller(engine, host);
    host.Attach(&controller);
    host.SetFrameStep(frameStep);
    std::vector<RunModes> seen;
    // Samples the modes from inside the frame, the only place to see them: Run has put them back
    // by the time it returns.
    engine.onFrame = [&] { seen.push_back(CurrentModes()); };
    host.Run(4);
    GetShellState() = ShellState{};
    return seen;
}

TEST(Shell_HeadlessFrameStep, ARunOnAFrameStepFixesLoadsSeedsAndTheFirstFramesOnlyWhileItRuns)
{
    const RunModes before = CurrentModes();
    // The later comparisons rest on this: if the modes were already fixed on entry, a run that set
    // nothing could pass.
    ASSERT_EQ(before, RunModes{}) << "the real clock's modes by default";

    // Starts the generator from another seed, so a state left by an earlier run on the same step
    // cannot satisfy the check below. The whole state is compared, so that check also needs the
    // run's frames to draw no numbers.
    SeedScriptingRandom(GetScriptingRandomState(), 1u);
    const std::vector<RunModes> stepped = ModesSeenByARun(60);
    // An empty list would let the loop over the frames pass without checking anything.
    ASSERT_FALSE(stepped.empty());
    ScriptingRandomState fromRunSeed;
    SeedScriptingRandom(fromRunSeed, HeadlessLifeCycle::RunSeed(60));
    const ScriptingRandomState& scripts = GetScriptingRandomState();
    EXPECT_TRUE(scripts.x == fromRunSeed.x && scripts.y == fromRunSeed.y && scripts.z == fromRunSeed.z &&
                scripts.w == fromRunSeed.w)
        << "the scripts' generator starts from the run's seed";
    // In member order: loads fixed, seed fixed, the seed, the start-up step.
    const RunModes expected{true, true, HeadlessLifeCycle::RunSeed(60), 60};
    for (const RunModes& modes : stepped)
        EXPECT_EQ(modes, expected);
    EXPECT_EQ(CurrentModes(), before) << "put back when the run ends";

    // A step of 0 means none, so the run must leave every mode as it found it.
    const std::vector<RunModes> plain = ModesSeenByARun(0);
    ASSERT_FALSE(plain.empty());
    for (const RunModes& modes : plain)
        EXPECT_EQ(modes, before) << "without a step a run keeps the clock's modes";

    // The seed is the run's own: the same for every run of one step, never 0.
    EXPECT_EQ(HeadlessLifeCycle::RunSeed(60), HeadlessLifeCycle::RunSeed(60));
    // The step enters the seed, so runs at different rates get different seeds.
    EXPECT_NE(HeadlessLifeCycle::RunSeed(60), HeadlessLifeCycle::RunSeed(30));
    for (int step : {1, 30, 60, 240})
        EXPECT_NE(HeadlessLifeCycle::RunSeed(step), 0u) << step;
}
}  // namespace
