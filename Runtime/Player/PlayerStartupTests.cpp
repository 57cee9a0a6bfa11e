// Start-up rules that need no running engine: data paths, the GPU check,
// the shell's frame-rate and graphics-API answers, and the pause state.
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/Testing/AudioModuleTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/Application.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"

// The rule in the cases: one slash at the seam, whether neither part, one part or both bring it,
// and no slash at all when a part is empty.
TEST(Player_PlayerStartup, DataPathsAreJoinedWithOneSlash)
{
    // In the third row both parts bring a slash and one is dropped. In the fifth, the empty first
    // part leaves the relative "Data"; a slash put in regardless would turn it into a path from
    // the root.
    const struct
    {
        const char* a;
        const char* b;
        const char* joined;
    } cases[] = {
        {"/app/Game.app", "Data", "/app/Game.app/Data"},
        {"/app/Game.app/", "Data", "/app/Game.app/Data"},
        {"/app/Game.app/", "/Data", "/app/Game.app/Data"},
        {"/app", "/Data", "/app/Data"},
        {"", "Data", "Data"},
        {"/app/Data", "", "/app/Data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayerJoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

// An empty text means the GPU passes. For renderer 11, context level 2 asks for version 3.0 and
// level 3 for 3.1, so the same 3.0 driver passes at level 2 and fails at level 3. A reported
// version of 0.0 gets a text of its own, without a version number.
TEST(Player_PlayerStartup, GpuRequirementsByContextLevelAndReportedVersion)
{
    // The minor version 9 in 2.9 and 1.9 shows that a high minor number does not make up for a
    // major number that is too low.
    const struct
    {
        int32_t renderer;
        int32_t level;
        int32_t major;
        int32_t minor;
        const char* text;
    } cases[] = {
        {11, 2, 0, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {11, 2, 2, 9, "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.9"},
        {11, 2, 3, 0, ""},
        {11, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 4, 3, 1, ""},
        {8, 1, 1, 9, "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {8, 1, 2, 0, ""},
        {16, 2, 0, 0, ""},  // Metal always passes
        {4, 3, 0, 0, ""},   // nor is the null device tested
    };
    for (const auto& c : cases)
    {
        // Fresh caps for each case, so no level or version carries over from the row before.
        GfxDeviceCaps caps;
        caps.rendererString = "Test GPU";
        caps.gles.contextLevel = c.level;
        caps.gles.glMajorVersion = c.major;
        caps.gles.glMinorVersion = c.minor;
        EXPECT_EQ(CheckGPURequirements(caps, c.renderer), c.text)
            << "renderer " << c.renderer << " level " << c.level << " version " << c.major << "." << c.minor;
    }
}

// The shell's answer is 30 for a target of zero or less, otherwise the smaller of the target and
// 60: -20 gives 30, 45 stays 45, 120 gives 60.
TEST(Player_EngineEntryPoints, TargetFrameRateForTheShellIsThirtyWhenUnsetAndAtMostSixty)
{
    // The target is process-wide state, so it is kept here and put back at the end for the tests
    // that follow.
    const int32_t previous = GetTargetFrameRate();
    const struct
    {
        int32_t target;
        int shell;
    } cases[] = {{-1, 30}, {0, 30}, {-20, 30}, {120, 60}, {45, 45}, {60, 60}, {1, 1}};
    for (const auto& c : cases)
    {
        SetTargetFrameRate(c.target);
        EXPECT_EQ(EngineGetTargetFrameRate(), c.shell) << "target " << c.target;
    }
    SetTargetFrameRate(previous);
}

// The shell callback is a plain function pointer and can't capture a test's locals, so the rates
// go into a static list. It outlives each test; whoever uses it clears it first.
std::vector<int32_t>& ShellHeardRates()
{
    static std::vector<int32_t> rates;
    return rates;
}
void ShellHearsRate(int32_t rate)
{
    ShellHeardRates().push_back(rate);
}

// The shell hears the raw value the script set, while the display link's rate comes from
// EngineGetTargetFrameRate: for 120 the callback gets 120 and the link 60.
TEST(Player_EngineEntryPoints, AScriptsTargetFrameRateRetimesTheShellsDisplayLink)
{
    RegisterAllInternalCalls();
    const EngineShellCallbacks previous = GetEngineShellCallbacks();
    const int32_t previousRate = GetTargetFrameRate();
    EngineShellCallbacks callbacks;
    callbacks.framerateChange = &ShellHearsRate;
    SetEngineShellCallbacks(callbacks);
    ShellHeardRates().clear();
    const struct
    {
        int32_t target;
        int displayLink;
    } cases[] = {{0, 30}, {-1, 30}, {120, 60}, {24, 24}};
    for (const auto& c : cases)
    {
        QuarnEngine::Application::set_targetFrameRate(c.target);
        // A fatal check, because back() on an empty vector is undefined.
        ASSERT_FALSE(ShellHeardRates().empty());
        EXPECT_EQ(ShellHeardRates().back(), c.target);
        EXPECT_EQ(EngineGetTargetFrameRate(), c.displayLink) << "target " << c.target;
    }
    // One call for each set, four in all; a callback that fired twice would pass the checks on
    // back() and show up here.
    EXPECT_EQ(ShellHeardRates().size(), std::size(cases));
    // The callbacks go back before the rate does, so restoring the rate can't reach the recording
    // callback.
    SetEngineShellCallbacks(previous);
    SetTargetFrameRate(previousRate);
}

// Gives each test its own class tables and manager context with a default BuildSettings in its
// slot, where the engine's entry points can find it.
class Player_EngineGraphicsAPIs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_ClassTables.Install();
        BuildSettings::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        // The ranges are built from the classes registered so far, so this follows the
        // registrations and comes before the first object is made.
        ClassRegistry::BuildDerivedRanges();
        m_ManagerContext.Install();
        m_Build = sceneloadtest::CreateDefaultObject<BuildSettings>();
        ASSERT_NE(m_Build, nullptr);
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, m_Build);
    }
    void TearDown() override
    {
        // The slot is emptied before the object is deleted so that it never holds a dangling
        // pointer. The context and class tables are restored last, in the reverse order of SetUp.
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, nullptr);
        // TearDown also runs after a fatal failure in SetUp, when m_Build may still be null.
        if (m_Build != nullptr)
            DeleteObject(m_Build);
        m_ManagerContext.Restore();
        m_ClassTables.Restore();
    }

    BuildSettings* m_Build = nullptr;

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::FreshManagerContext m_ManagerContext;
};

// The codes are 16 to 4, 11 to 3 and 8 to 2, in the build list's order. The room limits the
// entries read, not the codes written: with three 4s ahead of the 11 and room for three, the 11 is
// not reached and the answer is the fallback 2.
TEST_F(Player_EngineGraphicsAPIs, BuildListTranslatesToShellCodesAndFallsBackToOpenGLES2)
{
    const struct
    {
        std::vector<int32_t> build;
        int room;
        std::vector<int> shell;
    } cases[] = {
        {{16, 11, 8}, 3, {4, 3, 2}},
        {{11, 16}, 3, {3, 4}},
        {{21, 11, 2}, 3, {3}},     // unknown kinds are skipped
        {{21, 4}, 3, {2}},         // nothing written: OpenGL ES 2
        {{}, 3, {2}},
        {{16, 11, 8}, 2, {4, 3}},  // only the room given is looked at
        {{4, 4, 4, 11}, 3, {2}},   // the fourth entry lies beyond the room
    };
    for (const auto& c : cases)
    {
        m_Build->m_GraphicsAPIs.clear();
        for (int32_t api : c.build)
            m_Build->m_GraphicsAPIs.push_back(api);
        // Larger than any room in the table and filled with -1, so an entry that was counted but
        // not written shows up in the comparison.
        int out[4] = {-1, -1, -1, -1};
        const int written = EngineGetBuildGraphicsAPIs(c.room, out);
        EXPECT_EQ(std::vector<int>(out, out + written), c.shell);
    }
}

namespace
{
std::vector<bool> s_PauseHeard;
void HearPause(bool paused) { s_PauseHeard.push_back(paused); }

// Records what the audio module is told, apart from the listener's list, so that a change made
// without notification can be seen in one and not in the other.
class PauseHearingAudio : public audiomoduletest::NullAudioModule
{
public:
    void SetSystemPause(bool paused) override { heard.push_back(paused); }
    std::vector<bool> heard;
};
}  // namespace

TEST_F(Player_EngineGraphicsAPIs, PauseStateIgnoresSoftPauseWhilePausedAndListenersHearOnlyRunAndPause)
{
    s_PauseHeard.clear();
    SetPlayerPauseListener(&HearPause);
    PauseHearingAudio audio;
    IAudio* previousAudio = SetIAudio(&audio);
    // The expected lists below hold only when the test starts from the running state.
    ASSERT_EQ(PlayerGetPauseState(), kPlayerRunning);
    PlayerSetPauseState(kPlayerSoftPaused, true);  // changes, nobody hears
    EXPECT_EQ(PlayerGetPauseState(), kPlayerSoftPaused);
    // Coming from the soft pause, this still counts as entering the pause: both the listener and
    // the audio hear true.
    PlayerSetPauseState(kPlayerPaused, true);
    PlayerSetPauseState(kPlayerSoftPaused, true);  // ignored while paused
    EXPECT_EQ(PlayerGetPauseState(), kPlayerPaused);
    PlayerSetPauseState(kPlayerPaused, true);      // the same state: nothing
    EXPECT_TRUE(EngineIsPaused());
    // The flag silences the listener alone. Audio hears false here, which is why its list has four
    // entries and the listener's three.
    PlayerSetPauseState(kPlayerRunning, false);    // not notified
    PlayerSetPauseState(kPlayerPaused, true);
    PlayerSetPauseState(kPlayerRunning, true);
    EXPECT_EQ(s_PauseHeard, (std::vector<bool>{true, true, false}));
    // Audio follows every change between running and paused.
    EXPECT_EQ(audio.heard, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(EngineIsPaused());
    SetPlayerPauseListener(nullptr);
    // The audio module is a local of this test, so the previous one must be back before the test
    // returns.
    SetIAudio(previousAudio);
}
