// Screen manager: resolution requests applied once, the base defaults, the
// shell's size reports with their orientation corrections, requested sizes
// swapped to fit the orientation, the orientation options of the player
// settings, sleep timeout, cursor state and the screen blit texture.
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Kits/Shell/ShellDevice.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/ShellServices.h"

namespace
{
// The four arguments of one SetResolutionImmediate call, kept as a value so that a test can
// compare a whole call at once.
struct AppliedResolution
{
    int32_t width, height, fullscreen, refreshRate;
    bool operator==(const AppliedResolution& other) const
    {
        return width == other.width && height == other.height && fullscreen == other.fullscreen &&
               refreshRate == other.refreshRate;
    }
};

// Lets googletest print a failed comparison readably instead of as raw bytes. It sits in the same
// namespace as the type so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const AppliedResolution& r)
{
    return out << r.width << "x" << r.height << " full " << r.fullscreen << " @" << r.refreshRate;
}

// This platform's manager, recording what it is asked to apply and to show.
class RecordingScreenManager : public ScreenManagerIPhone
{
public:
    // Records first, then forwards, so the platform's own answer still reaches the caller.
    bool SetResolutionImmediate(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate) override
    {
        applied.push_back(AppliedResolution{width, height, fullscreen, refreshRate});
        return ScreenManagerIPhone::SetResolutionImmediate(width, height, fullscreen, refreshRate);
    }
    // Only records and does not forward, so the list holds the exact sequence of show and hide
    // calls.
    void SetShowCursor(bool show) override { shown.push_back(show); }
    // The lock mode is backed by a plain field because the base setter ignores its argument;
    // without this pair a test could neither put the cursor in the locked state nor see it
    // unlocked.
    int32_t GetCursorLockMode() const override { return lockMode; }
    void SetCursorLockMode(int32_t mode) override { lockMode = mode; }

    std::vector<AppliedResolution> applied;
    std::vector<bool> shown;
    int32_t lockMode = 0;
};

// The base class over a fixed size.
class DesktopScreenManager : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1024; }
    int32_t GetHeight() const override { return 768; }
    // Records the call and returns the base's false, which lets a test check that a pending
    // request is still consumed when the size change is refused.
    bool SetResolutionImmediate(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate) override
    {
        applied.push_back(AppliedResolution{width, height, fullscreen, refreshRate});
        return ScreenManager::SetResolutionImmediate(width, height, fullscreen, refreshRate);
    }
    std::vector<AppliedResolution> applied;
};

// File-wide because the shell service is a plain function pointer and can carry no state of its
// own. SetUp zeroes it for each test.
int s_RotationAttempts = 0;
void CountRotationAttempt()
{
    ++s_RotationAttempts;
}

// The function-local static is built on first use. The hook and the test share it, since the hook
// is a plain function as well.
std::string& ScreenConsoleText()
{
    static std::string text;
    return text;
}

int ScreenConsoleHook(int consoleType, const char* format, va_list args)
{
    // vsnprintf cuts a longer message to 255 characters and still terminates it; the one message
    // tested here is far shorter.
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    // Appends rather than assigns, so a second print would show up as extra text in the
    // comparison.
    ScreenConsoleText() += buffer;
    return 0;
}

// The platform state and the idle timer outlive any one manager, so the fixture saves both, starts
// each test from a zeroed state and puts them back afterwards. The shell services are replaced by
// one that only counts rotation attempts.
class Player_ScreenManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        // The whole structure is copied before it is zeroed; the other order would save the zeros.
        m_SavedState = GetScreenPlatformState();
        GetScreenPlatformState() = ScreenPlatformState{};
        m_IdleTimerWasEnabled = IsIdleTimerEnabled();
        s_RotationAttempts = 0;
        SetPlayerShellServices(PlayerShellServices{&CountRotationAttempt});
    }
    void TearDown() override
    {
        ClearPlayerShellServices();
        SetIdleTimerEnabled(m_IdleTimerWasEnabled);
        GetScreenPlatformState() = m_SavedState;
    }

    ScreenPlatformState& State() { return GetScreenPlatformState(); }

private:
    ScreenPlatformState m_SavedState;
    bool m_IdleTimerWasEnabled = true;
};
}  // namespace

// Each case leaves some fields at -1 and expects them filled from a 640 x 1136 windowed screen at
// 60 Hz. For example, a request of 800 for the width alone is applied as 800 x 1136, windowed, at
// 60.
TEST_F(Player_ScreenManager, PartialRequestsApplyWithTheCurrentStateOnceAndClear)
{
    struct Case
    {
        int32_t width, height, fullscreen, refreshRate;
        AppliedResolution expected;
    };
    const Case cases[] = {
        {800, -1, -1, -1, {800, 1136, 0, 60}},
        {-1, 500, -1, -1, {640, 500, 0, 60}},
        {-1, -1, 1, -1, {640, 1136, 1, 60}},
        {-1, -1, -1, 30, {640, 1136, 0, 30}},
        {320, 480, 0, 59, {320, 480, 0, 59}},
    };
    for (const Case& c : cases)
    {
        // A fresh manager and a fresh state for each case, so that no request or requested size
        // carries over from the case before.
        RecordingScreenManager screen;
        State() = ScreenPlatformState{};
        State().screenWidth = 640;
        State().screenHeight = 1136;
        // Checks the starting condition: a new manager has every request field at -1, so nothing
        // is applied.
        EXPECT_FALSE(screen.ApplyPendingResolution()) << "nothing requested";
        screen.RequestResolution(c.width, c.height, c.fullscreen, c.refreshRate);
        EXPECT_TRUE(screen.ApplyPendingResolution());
        // ASSERT rather than EXPECT, because the next line indexes the first entry and would read
        // past the end of an empty list.
        ASSERT_EQ(screen.applied.size(), 1u);
        EXPECT_EQ(screen.applied[0], c.expected);
        EXPECT_EQ(screen.GetRequestedWidth(), -1);
        EXPECT_EQ(screen.GetRequestedHeight(), -1);
        EXPECT_EQ(screen.GetRequestedFullscreen(), -1);
        EXPECT_EQ(screen.GetRequestedRefreshRate(), -1);
        // The second call finds the cleared fields and must not reach SetResolutionImmediate
        // again, which the unchanged count below confirms.
        EXPECT_FALSE(screen.ApplyPendingResolution()) << "applied once";
        EXPECT_EQ(screen.applied.size(), 1u);
    }
}

// Uses the plain base class over a fixed 1024 x 768, so none of the platform's overrides can hide
// a default.
TEST_F(Player_ScreenManager, BaseDefaults)
{
    DesktopScreenManager screen;
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    EXPECT_EQ(screen.GetRequestedOrientation(), 0);
    EXPECT_EQ(screen.GetEnabledOrientations(), 0u);
    EXPECT_TRUE(screen.GetShowCursor());
    EXPECT_EQ(screen.GetCursorLockMode(), 0);
    EXPECT_TRUE(screen.GetAllowCursorLock());
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    EXPECT_FALSE(screen.GetIsFullscreen());
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_EQ(screen.GetDPI(), 0.0f);
    EXPECT_FALSE(screen.IsStereoscopic());
    EXPECT_TRUE(screen.GetIsFocused());
    EXPECT_TRUE(screen.GetResolutions().empty());
    const ScreenResolution current = screen.GetCurrentResolution();
    EXPECT_EQ(current.width, 1024);
    EXPECT_EQ(current.height, 768);
    EXPECT_EQ(current.refreshRate, 0);
    // The qualified call goes past the recording override, so nothing enters the applied list and
    // its first entry at the end of the test is the pending request.
    EXPECT_FALSE(screen.ScreenManager::SetResolutionImmediate(1, 1, 1, 1));
    // The base stores the orientation it is given, unlike the platform's manager, which only
    // prints.
    screen.SetScreenOrientation(4);
    EXPECT_EQ(screen.GetScreenOrientation(), 4);

    // Requesting the current resolution fills only what is not requested.
    screen.RequestResolution(-1, 600, -1, -1);
    // The height stays at the requested 600, while width 1024, windowed 0 and refresh rate 0 come
    // from the current state.
    screen.RequestCurrentResolution();
    EXPECT_EQ(screen.GetRequestedWidth(), 1024);
    EXPECT_EQ(screen.GetRequestedHeight(), 600);
    EXPECT_EQ(screen.GetRequestedFullscreen(), 0);
    EXPECT_EQ(screen.GetRequestedRefreshRate(), 0);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    // Indexing is sound only because ApplyPendingResolution has just passed the request to the
    // recording override.
    EXPECT_EQ(screen.applied[0], (AppliedResolution{1024, 600, 0, 0}));
}

// With no requested size the rendering size equals the reported one, so each case isolates the
// orientation correction. The codes map 1 to 3 and 2 to 4 on a landscape size, and 3 to 2 and 4 to
// 1 on a portrait size; the square cases keep their code because neither strict comparison holds.
TEST_F(Player_ScreenManager, ReportedSizesCorrectTheOrientation)
{
    struct Case
    {
        int32_t width, height, orientation, corrected;
    };
    const Case cases[] = {
        {1920, 1080, 1, 3}, {1920, 1080, 2, 4}, {1080, 1920, 3, 2}, {1080, 1920, 4, 1}, {1080, 1920, 1, 1},
        {1080, 1920, 2, 2}, {1920, 1080, 3, 3}, {1920, 1080, 4, 4}, {1000, 1000, 1, 1}, {1000, 1000, 3, 3},
    };
    ScreenManagerIPhone screen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " o" + std::to_string(c.orientation));
        // The requested orientation is written by every such report, so the reset keeps one case's
        // result from standing in for the next one's.
        State() = ScreenPlatformState{};
        EXPECT_EQ(EngineSetScreenSize(c.width, c.height, c.orientation), c.corrected);
        EXPECT_EQ(State().reportedSystemWidth, c.width);
        EXPECT_EQ(State().reportedSystemHeight, c.height);
        // The current orientation keeps the code as reported; only the requested orientation and
        // the return value carry the correction.
        EXPECT_EQ(State().currentOrientation, c.orientation);
        EXPECT_EQ(State().platformRequestedOrientation, c.corrected);
        EXPECT_EQ(EngineGetRequestedOrientation(), c.corrected);
        EXPECT_FALSE(EngineIsAutorotating());
        EXPECT_EQ(screen.GetWidth(), c.width);
        EXPECT_EQ(screen.GetHeight(), c.height);
        const ScreenResolution current = screen.GetCurrentResolution();
        EXPECT_EQ(current.width, c.width);
        EXPECT_EQ(current.refreshRate, 60);
    }

    // Orientation 0 records the report and returns at once.
    State().screenWidth = 11;
    State().platformRequestedOrientation = 3;
    EXPECT_EQ(EngineSetScreenSize(300, 200, 0), 0);
    EXPECT_EQ(State().reportedSystemWidth, 300);
    EXPECT_EQ(State().currentOrientation, 0);
    EXPECT_EQ(State().screenWidth, 11);
    EXPECT_EQ(State().platformRequestedOrientation, 3);
}

// Follows one requested size through reports, a rotation, a new requested orientation, a
// width-only request and a surface size. The steps build on each other, so their order matters.
TEST_F(Player_ScreenManager, RequestedSizeIsSwappedToFitTheOrientationAndBecomesTheScreenSize)
{
    RecordingScreenManager screen;
    // This first report sets the requested orientation to 1. Without it the orientation would be 0
    // and the request below would not be swapped.
    EngineSetScreenSize(750, 1334, 1);
    screen.RequestResolution(1920, 1080, -1, -1);
    EXPECT_EQ(State().requestedRenderWidth, 1080) << "portrait wants the taller size";
    EXPECT_EQ(State().requestedRenderHeight, 1920);
    // The request alone does not change the manager's size; this second report moves 1080 x 1920
    // into it.
    EXPECT_EQ(EngineSetScreenSize(750, 1334, 1), 1);
    EXPECT_EQ(screen.GetWidth(), 1080);
    EXPECT_EQ(screen.GetHeight(), 1920);

    // Rotated to landscape: the report corrects nothing, the request swaps.
    EXPECT_EQ(EngineSetScreenSize(1334, 750, 3), 3);
    EXPECT_EQ(screen.GetWidth(), 1920);
    EXPECT_EQ(screen.GetHeight(), 1080);

    // Swaps the stored request back from 1920 x 1080 to 1080 x 1920 at once, without waiting for a
    // report.
    screen.SetRequestedOrientation(2);
    EXPECT_EQ(State().platformRequestedOrientation, 2);
    EXPECT_EQ(screen.GetRequestedOrientation(), 2);
    EXPECT_EQ(State().requestedRenderWidth, 1080);

    // A width-only request has no size to swap.
    screen.RequestResolution(2000, -1, -1, -1);
    EXPECT_EQ(State().requestedRenderWidth, 2000);
    EXPECT_EQ(State().requestedRenderHeight, -1);
    // The missing height falls back to the reported 1334 while the width keeps the requested 2000.
    EXPECT_EQ(EngineSetScreenSize(750, 1334, 1), 1);
    EXPECT_EQ(screen.GetWidth(), 2000);
    EXPECT_EQ(screen.GetHeight(), 1334);

    // The surface's size wins until the next report, and the camera layer
    // hears of it.
    struct Cameras : CameraManagerInterface
    {
        void ScreenSizeChanged() override { ++changes; }
        int changes = 0;
    } cameras;
    SetScreenSizeFromSurface(320, 480);
    EXPECT_EQ(screen.GetWidth(), 320);
    CameraManagerInterface* previous = SetCameraManagerInterface(&cameras);
    SetScreenSizeFromSurface(640, 960);
    SetCameraManagerInterface(previous);
    EXPECT_EQ(cameras.changes, 1);
    EXPECT_EQ(screen.GetHeight(), 960);
}

// Checks how the default orientation option maps to a requested orientation, in both the manager
// and the platform state, and that the four permissions replace whatever was enabled before.
TEST_F(Player_ScreenManager, PlayerSettingsOrientationOptions)
{
    // The context is copied whole and restored before the last part, which both removes the
    // pointer to the local settings and gives that part a context without them.
    ManagerContext saved = GetManagerContext();
    PlayerSettings settings(kMemBaseObject, ObjectCreationMode::CreateDefault);
    GetManagerContext().SetManager(ManagerContext::kPlayerSettings, &settings);

    struct Case
    {
        int32_t defaultOrientation;
        int32_t requested;  // 0: nothing requested
    };
    // Pairs of option and resulting code: 4 gives automatic rotation (5), 2 gives 4 and 3 gives 3.
    // The values 5 and -1 are outside the options and leave the request at 0.
    const Case cases[] = {{4, 5}, {0, 1}, {1, 2}, {2, 4}, {3, 3}, {5, 0}, {-1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("default orientation " + std::to_string(c.defaultOrientation));
        State() = ScreenPlatformState{};
        s_RotationAttempts = 0;
        settings.defaultScreenOrientation = c.defaultOrientation;
        settings.allowedAutorotateToPortrait = true;
        settings.allowedAutorotateToPortraitUpsideDown = false;
        settings.allowedAutorotateToLandscapeRight = true;
        settings.allowedAutorotateToLandscapeLeft = false;
        ScreenManagerIPhone screen;
        // Starts with all four bits set, so the two refused permissions must actively clear
        // theirs: 15 without bits 2 and 4 leaves 9.
        screen.SetIsOrientationEnabled(0xFu, true);
        screen.ApplyPlayerSettingsOrientation();
        EXPECT_EQ(screen.GetEnabledOrientations(), 1u | 8u);
        // One attempt from the explicit call above and one for each of the four permissions.
        EXPECT_EQ(s_RotationAttempts, 5);
        EXPECT_EQ(screen.GetRequestedOrientation(), c.requested);
        EXPECT_EQ(State().platformRequestedOrientation, c.requested);
    }

    // Automatic rotation follows the current orientation.
    State() = ScreenPlatformState{};
    settings.defaultScreenOrientation = 4;
    ScreenManagerIPhone screen;
    screen.ApplyPlayerSettingsOrientation();
    EXPECT_TRUE(EngineIsAutorotating());
    // The report is corrected to 3 in the return value, but the requested orientation stays 5, so
    // the orientation in effect below is the reported 1.
    EXPECT_EQ(EngineSetScreenSize(1920, 1080, 1), 3);
    EXPECT_TRUE(EngineIsAutorotating()) << "a report does not end automatic rotation";
    EXPECT_EQ(EngineGetRequestedOrientation(), 1);
    EngineSetScreenSize(1080, 1920, 2);
    EXPECT_EQ(EngineGetRequestedOrientation(), 2);
    EXPECT_EQ(screen.GetScreenOrientation(), 2);

    GetManagerContext() = saved;
    // Without player settings nothing changes.
    ScreenManagerIPhone bare;
    s_RotationAttempts = 0;
    bare.ApplyPlayerSettingsOrientation();
    EXPECT_EQ(s_RotationAttempts, 0);
    EXPECT_EQ(bare.GetRequestedOrientation(), 0);
}

// The report sets both the current and the requested orientation to 1, so a call with 3 that
// changed either would show.
TEST_F(Player_ScreenManager, SetScreenOrientationOnlyPrints)
{
    ScreenManagerIPhone screen;
    EngineSetScreenSize(640, 1136, 1);
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&ScreenConsoleHook);
    // Cleared because the text is static and would keep output from an earlier run of the test in
    // the same process.
    ScreenConsoleText().clear();
    screen.SetScreenOrientation(3);
    // The previous hook returns before the checks, so later console output no longer lands in the
    // captured text.
    SetConsolePrintHook(previous);
    EXPECT_EQ(ScreenConsoleText(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    EXPECT_EQ(State().platformRequestedOrientation, 1);
}

// Only -1 turns the idle timer off. Both 0 and -2 turn it on and read back as 15, because the
// getter derives its answer from the timer and not from the value set.
TEST_F(Player_ScreenManager, SleepTimeoutDrivesTheIdleTimerAndDPIComesFromTheDevice)
{
    ScreenManagerIPhone screen;
    screen.SetSleepTimeout(-1);
    EXPECT_FALSE(IsIdleTimerEnabled());
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    screen.SetSleepTimeout(0);
    EXPECT_TRUE(IsIdleTimerEnabled());
    EXPECT_EQ(screen.GetSleepTimeout(), 15);
    screen.SetSleepTimeout(-2);
    EXPECT_EQ(screen.GetSleepTimeout(), 15);
    EXPECT_EQ(screen.GetDPI(), ShellGetScreenDPI());
}

// The lock mode is 0 at the first call and 1 at the second, so the recorded show calls are true
// and then false; the inside flag itself does not decide them.
TEST_F(Player_ScreenManager, CursorInsideTheWindowShowsTheCursorUnlessLocked)
{
    RecordingScreenManager screen;
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    screen.lockMode = 1;
    screen.SetCursorInsideWindow(false);
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    EXPECT_EQ(screen.shown, (std::vector<bool>{true, false}));

    // Allowing the lock leaves an existing lock in place; only refusing it resets the mode to 0.
    screen.SetAllowCursorLock(true);
    EXPECT_EQ(screen.lockMode, 1);
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    EXPECT_EQ(screen.lockMode, 0) << "refusing the lock unlocks";
}

namespace
{
// Stands in for the texture layer's screen blit texture.
class ScreenBlitStandIn : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(ScreenBlitStandIn, Object, CLASS_Texture)
public:
    ScreenBlitStandIn(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    // Reset and AwakeFromLoad write to one journal, so the test can check their order as well as
    // that each ran once.
    void Reset() override { journal.push_back("reset"); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { journal.push_back("awake " + std::to_string(mode)); }
    std::vector<std::string> journal;
};

class ScreenBlitFactoryStandIn : public ScreenBlitTextureFactoryInterface
{
public:
    Object* CreateScreenBlitTexture(MemoryLabel label) override
    {
        ++created;
        // Made with the label it is handed, which lets the test check the label the manager chose.
        return QUARN_NEW(ScreenBlitStandIn, label)(label, ObjectCreationMode::CreateDefault);
    }
    int created = 0;
};
}  // namespace

// Covers the call without a factory, the creation and the repeated call that must return the same
// object.
TEST_F(Player_ScreenManager, ScreenBlitTextureIsMadeOnceByTheTextureLayer)
{
    ScreenManagerIPhone screen;
    // A null answer is not remembered: the same manager makes the texture once a factory is
    // installed.
    EXPECT_EQ(screen.GetLowResBlitTexture(), nullptr) << "no texture layer";

    ScreenBlitFactoryStandIn factory;
    ScreenBlitTextureFactoryInterface* previous = SetScreenBlitTextureFactoryInterface(&factory);
    Object* texture = screen.GetLowResBlitTexture();
    ASSERT_NE(texture, nullptr);
    // The second request must find the kept texture, so the factory's count stays at 1.
    EXPECT_EQ(screen.GetLowResBlitTexture(), texture);
    EXPECT_EQ(factory.created, 1);
    EXPECT_EQ(texture->GetMemoryLabel(), kMemBaseObject);
    EXPECT_NE(texture->GetInstanceID(), kInstanceIDNone);
    EXPECT_EQ(Object::IDToPointer(texture->GetInstanceID()), texture) << "registered";
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    EXPECT_EQ(static_cast<ScreenBlitStandIn*>(texture)->journal,
              (std::vector<std::string>{"reset", "awake 4"}));
    // The factory is a local, so the interface must stop pointing at it before the test ends.
    SetScreenBlitTextureFactoryInterface(previous);
    // The test deletes the texture itself, after the last check that uses it.
    DeleteObject(texture);
}

TEST_F(Player_ScreenManager, GlobalManagerIsThisPlatformsAndGoesAway)
{
    // Takes any installed manager out first, because CreateScreenManager would delete it. The test
    // owns it until the exchange at the end puts it back.
    ScreenManager* previous = ExchangeScreenManager(nullptr);
    EXPECT_EQ(GetScreenManager(), nullptr);
    CreateScreenManager();
    ASSERT_NE(GetScreenManager(), nullptr);
    EXPECT_NE(dynamic_cast<ScreenManagerIPhone*>(GetScreenManager()), nullptr);
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    // A second release with nothing installed must do nothing.
    ReleaseScreenManager();
    ExchangeScreenManager(previous);
}
