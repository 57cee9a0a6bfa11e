/*
 * Drives the application controller through a headless host and a recording engine, then checks
 * the calls, log lines and counters that come out. The host stands in for the platform: its ticks
 * run queued start blocks, scripted life-cycle steps and frames, while the engine notes the calls
 * it gets in order. Both sides also share the process-wide ShellState, so a flag set by one
 * controller is seen by the next one until somebody clears it. The order launch, become active,
 * tick matters where a test needs a started engine. The last test needs no controller and checks
 * only the tick arithmetic.
 */
#include "Classes/QuarnAppController.h"
#include "Kits/Shell/ShellDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/HeadlessLifeCycle.h"
#include "Classes/Testing/LifeCycleTestSupport.h"
#include "Classes/ShellFrameDriving.h"
#include "Kits/Shell/ShellAutoreleasePool.h"
#include "Kits/Shell/ShellNotifications.h"
#include "Kits/Shell/ShellScreen.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
using lifecycletest::OffersGLES;
using lifecycletest::PrintedLines;
using lifecycletest::RecordingEngine;

class Shell_AppController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flags outlive a test's objects. Without this reset a test that leaves resignedActive
        // set would stop the repaints of the next one.
        GetShellState() = ShellState{};
        // "10.3" turns on all seven version flags, so input pumping on each frame is off here and
        // no graphics API is ruled out by system version.
        SetPlatformVersionFlags("10.3");
        host.SetOfferedAPIs(&OffersGLES);
        host.Attach(&controller);
    }
    void TearDown() override { GetShellState() = ShellState{}; }

    RecordingEngine engine;
    HeadlessLifeCycle host{"/bundle"};
    // Declared last because it keeps references to the engine and the host: they are built before
    // it and destroyed after it.
    QuarnAppController controller{engine, host};
};

TEST_F(Shell_AppController, LifeCycleScripts)
{
    lifecycletest::CheckLifeCycleCases([] { return std::make_unique<HeadlessLifeCycle>("/bundle"); });
}

TEST_F(Shell_AppController, ResigningWhilePausedStaysPausedButFocusReturns)
{
    // Neither step falls in the first Tick below: the second Tick resigns and the third becomes
    // active again, which is why both focus calls land after the list is cleared.
    LifeCycleStep script[] = {{1, kLifeCycleResignActive}, {2, kLifeCycleBecomeActive}};
    host.SetScript(script, 2);
    PrintedLines printed;
    controller.WillFinishLaunching();
    controller.DidFinishLaunching();
    controller.DidBecomeActive();
    host.Tick();
    // Set on the engine directly, after the start, so resigning finds a game that is already
    // paused. Coming back must not unpause it, since that pause was not made by the resign.
    engine.paused = true;  // the game paused itself
    // Drops the calls of launch and start, because the comparison below is of the whole list: one
    // extra call between the two focus changes would fail it.
    engine.calls.clear();
    host.Tick();
    host.Tick();
    EXPECT_TRUE(engine.paused);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetFocus 0", "SetFocus 1"}));
    EXPECT_FALSE(GetShellState().resignedActive);
}

TEST_F(Shell_AppController, EachFrameReleasesWhatItAutoreleasedWhenItEnds)
{
    struct Counter
    {
        // Counts releases instead of freeing anything, so the same address can be queued twice and
        // adds two per frame.
        static void Release(void* count) { ++*static_cast<int*>(count); }
    };
    int released = 0;
    int releasedBeforeFrame = -1;
    engine.onFrame = [&] {
        // Read before this frame queues its own objects. In the second frame it must already be 2,
        // which shows the first frame's objects went at its end and not at the start of the next.
        releasedBeforeFrame = released;
        ShellAutorelease(&Counter::Release, &released);
        ShellAutorelease(&Counter::Release, &released);
    };
    // Would catch whatever a frame failed to release in a pool of its own. Its count of zero at
    // the end shows that nothing reached it.
    ShellAutoreleasePool outer;
    controller.RepaintFrame();
    EXPECT_EQ(released, 2);
    controller.RepaintFrame();
    EXPECT_EQ(releasedBeforeFrame, 2);
    EXPECT_EQ(released, 4);
    EXPECT_EQ(outer.GetObjectCount(), 0u) << "nothing of a frame outlives it";
}

TEST_F(Shell_AppController, EveryRepaintFirstShowsTheKeyboardAScriptAskedForEvenWhilePaused)
{
    int flushesSeenByFrame = -1;
    // Copies the flush count from inside the frame, as a check after Repaint could not tell
    // whether the flush came before or after it.
    engine.onFrame = [&] { flushesSeenByFrame = engine.keyboardFlushes; };
    controller.Repaint();
    EXPECT_EQ(engine.frames, 1);
    EXPECT_EQ(flushesSeenByFrame, 1) << "the keyboard is shown before the frame runs";
    // A paused game runs no frame, but a keyboard it asked for still shows.
    engine.paused = true;
    controller.Repaint();
    EXPECT_EQ(engine.frames, 1);
    EXPECT_EQ(engine.keyboardFlushes, 2);
    // A resigned application does not repaint at all.
    GetShellState().resignedActive = true;
    // Goes through the display link's entry point, where the resigned state stops the repaint
    // before the keyboard flush; the count therefore stays at 2.
    controller.RepaintDisplayLink();
    EXPECT_EQ(engine.keyboardFlushes, 2);
}

TEST_F(Shell_AppController, StartIsDeferredOnceAndRefusedAfterwards)
{
    PrintedLines printed;
    controller.DidFinishLaunching();
    // Three activations before any tick must queue one start only. The start requests are
    // remembered, since engineStarted is still false at this point.
    controller.DidBecomeActive();
    controller.DidBecomeActive();
    controller.DidBecomeActive();
    EXPECT_EQ(engine.frames, 0) << "the start waits for a later turn";
    // The first tick runs the queued start; the second would run a duplicate if one had been
    // queued.
    host.Tick();
    host.Tick();
    int starts = 0;
    for (const std::string& call : engine.calls)
        starts += call == "StartGraphics" ? 1 : 0;
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(GetShellState().engineStarted);

    // Opened only after the regular start, so that the first captured entry is the assertion of
    // the refused call and not a line from startup.
    LogCapture log;
    controller.StartQuarn();
    EXPECT_TRUE(log.Contains("[QuarnAppController startQuarn:] called after Quarn has been initialized"));
    EXPECT_EQ(log.Types().front(), LogType_Assert);
}

TEST_F(Shell_AppController, ATouchTimelineIsCheckedAgainstTheScreenOnceLaunchedAndAPointOffItEndsTheRun)
{
    // A screen of 128 x 96 points at scale 2: the timeline's pixels are
    // 256 x 192.
    ShellScreen* screen = nullptr;
    // Connects a screen only when there is none. The pointer stays null otherwise, so the end of
    // the test disconnects just the screen it made itself.
    if (ShellGetMainScreen() == nullptr)
    {
        ShellScreenDesc desc;
        desc.boundsWidth = 128.0f;
        desc.boundsHeight = 96.0f;
        desc.scale = 2.0f;
        screen = ShellConnectScreen(desc);
    }
    float width = 0.0f, height = 0.0f, scale = 1.0f;
    host.GetMainScreenBounds(width, height, scale);
    // Guards the timeline below: with no usable screen the width would be 0, and the point meant
    // to be on the screen would have a negative x.
    ASSERT_GT(width * scale, 2.0f);
    for (bool onScreen : {true, false})
    {
        SCOPED_TRACE(onScreen ? "on the screen" : "off it");
        HeadlessLifeCycle caseHost("/bundle");
        RecordingEngine caseEngine;
        QuarnAppController caseController(caseEngine, caseHost);
        caseHost.SetOfferedAPIs(&OffersGLES);
        caseHost.Attach(&caseController);
        char text[96];
        // The right edge is exclusive. With 256 pixels across, x = 255 is the last point on the
        // screen and x = 256 the first one off it, so the two cases differ by a single pixel.
        std::snprintf(text, sizeof(text), "1 1 began 1 1\n3 1 ended %g 1\n", onScreen ? width * scale - 1.0f : width * scale);
        std::vector<HeadlessTimelineStep> steps;
        std::string error;
        // Parsing succeeds in both cases, because the text is well formed either way; the
        // comparison with the screen's size comes later, in Run.
        ASSERT_TRUE(ParseHeadlessTouchTimeline(text, std::strlen(text), kHeadlessTimelineFingers, steps, error)) << error;
        caseHost.ScriptTimeline(steps);
        PrintedLines printed;
        // Six ticks reach past the last timeline step at 3, so the good run plays the whole touch
        // and then stops at its limit, which does not count as an ended application.
        const int status = caseHost.Run(6);
        if (onScreen)
        {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(caseHost.GetTimelineError().empty()) << caseHost.GetTimelineError();
            EXPECT_FALSE(caseHost.HasEnded()) << "the run goes on to its tick limit";
        }
        else
        {
            EXPECT_EQ(status, HeadlessLifeCycle::kTimelineRefusedStatus);
            char expected[128];
            std::snprintf(expected, sizeof(expected), "line 2: the point (%g, 1) is off the %g x %g screen", width * scale,
                          width * scale, height * scale);
            EXPECT_EQ(caseHost.GetTimelineError(), expected);
            EXPECT_TRUE(caseHost.HasEnded());
            // The bad point is in the second step, yet not even the first one's frame has run: the
            // whole timeline is checked before frames begin.
            EXPECT_EQ(caseEngine.frames, 0) << "no frame ran";
        }
        // The test's engine never shuts down: the touches the host made go
        // as the engine's memory would take them.
        caseHost.ReleaseEngineMemory();
    }
    if (screen != nullptr)
        ShellDisconnectScreen(screen);
    GetShellState() = ShellState{};
}

TEST_F(Shell_AppController, QuitEndsTheProcessUnlessAHandlerIsSet)
{
    controller.QuitApplication();
    EXPECT_TRUE(host.HasEnded());
    EXPECT_EQ(host.GetExitStatus(), 0);
    EXPECT_TRUE(GetShellState().resignedActive);

    // A second host and controller are needed because the first host has already ended. The engine
    // is shared, so its frame count is compared with a value taken beforehand.
    HeadlessLifeCycle other("/bundle");
    QuarnAppController handled(engine, other);
    int calls = 0;
    handled.SetQuitHandler([](void* user) { ++*static_cast<int*>(user); }, &calls);
    handled.QuitApplication();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(other.HasEnded());

    // Resigned, neither repaint nor present happens.
    const int frames = engine.frames;
    handled.RepaintDisplayLink();
    handled.CallbackPresent();
    EXPECT_EQ(engine.frames, frames);
    EXPECT_EQ(other.GetPresentCount(), 0);
    // The flag left by quitting was all that held the present back; once cleared, the same call on
    // the same controller goes through.
    GetShellState().resignedActive = false;
    handled.CallbackPresent();
    EXPECT_EQ(other.GetPresentCount(), 1);
    EXPECT_FALSE(other.IsDisplayLinkPaused()) << "the link is paused only during the repaint";
}

TEST_F(Shell_AppController, RenderingAPISelection)
{
    struct Case
    {
        const char* system;
        std::vector<int> build;
        int32_t selected;
    };
    // The build's list is tried in order and the first usable entry wins: {2, 3} gives 2 although
    // 3 would work too, and {4, 3} falls through to 3. When no entry is usable, as with {7}, the
    // answer is 0.
    const Case cases[] = {
        {"10.3", {4, 3}, 3},  // no Metal on this device
        {"6.1", {4, 3}, 0},   // below 7.0 no OpenGL ES 3, below 8.0 no Metal
        {"6.1", {4, 3, 2}, 2},
        {"10.3", {2, 3}, 2},
        {"10.3", {7}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.system);
        GetShellState() = ShellState{};
        SetPlatformVersionFlags(c.system);
        RecordingEngine caseEngine;
        caseEngine.buildApis = c.build;
        HeadlessLifeCycle caseHost("/bundle");
        caseHost.SetOfferedAPIs(&OffersGLES);
        QuarnAppController caseController(caseEngine, caseHost);
        EXPECT_EQ(caseController.SelectRenderingAPI(), c.selected);
        LogCapture log;
        // A selection that found nothing reads the same as no selection, 0, so the "called before"
        // message is expected in exactly those cases.
        EXPECT_EQ(caseController.RenderingAPI(), c.selected);
        EXPECT_EQ(log.Contains("[QuarnAppController renderingAPI] called before [QuarnAppController selectRenderingApi]"),
                  c.selected == 0);
        // The second call is reported even when the first one chose 0, so having selected is
        // remembered apart from the selected code.
        caseController.SelectRenderingAPI();
        EXPECT_TRUE(log.Contains("[QuarnAppController selectRenderingApi] called twice"));
    }
}

TEST_F(Shell_AppController, FrameRateChangesSetTheIntervalAndInputPumping)
{
    struct Case
    {
        int32_t rate;
        int processors;
        const char* system;
        int32_t interval;
        bool acceptInput;
    };
    // The interval is 60 divided by the rate, rounded down and at least 1: 25 gives 2 and 120
    // gives 1. A rate of zero or less means the full rate. Input is pumped only at interval 1, and
    // the last two rows each break one other condition: a single processor, then system 10.0.
    const Case cases[] = {
        {-1, 4, "9.3", 1, true}, {0, 4, "9.3", 1, true},  {20, 4, "9.3", 3, false}, {25, 4, "9.3", 2, false},
        {30, 4, "9.3", 2, false}, {45, 4, "9.3", 1, true}, {120, 4, "9.3", 1, true}, {60, 1, "9.3", 1, false},
        {60, 2, "10.0", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        SetPlatformVersionFlags(c.system);
        HeadlessLifeCycle caseHost("/bundle", c.processors);
        QuarnAppController caseController(engine, caseHost);
        caseController.CallbackFramerateChange(c.rate);
        EXPECT_EQ(caseHost.GetDisplayLinkInterval(), c.interval);
        EXPECT_EQ(caseController.AcceptsInputEachFrame(), c.acceptInput);
    }
}

TEST(Shell_AppControllerFlags, VersionFlagsCompareNumerically)
{
    struct Case
    {
        const char* version;
        bool flags[7];  // 7.0 8.0 8.1 8.2 9.0 9.1 10.0
    };
    // "9.3.5" must stay below 10.0, which a comparison as text would get wrong, and "7" must count
    // as 7.0.
    const Case cases[] = {
        {"9.3.5", {true, true, true, true, true, true, false}},
        {"10.0", {true, true, true, true, true, true, true}},
        {"8.1.2", {true, true, true, false, false, false, false}},
        {"7", {true, false, false, false, false, false, false}},
        {"6.1.4", {false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SetPlatformVersionFlags(c.version);
        const ShellState& s = GetShellState();
        const bool got[7] = {s.osAtLeast70, s.osAtLeast80, s.osAtLeast81, s.osAtLeast82,
                             s.osAtLeast90, s.osAtLeast91, s.osAtLeast100};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], c.flags[i]) << c.version << " flag " << i;
    }
    EXPECT_EQ(ShellCompareVersions("9.3.5", "10.0"), -1);
    EXPECT_EQ(ShellCompareVersions("10.0", "9.3.5"), 1);
    EXPECT_EQ(ShellCompareVersions("7.0", "7"), 0);
    // This test has no fixture to restore the shared flags, so it clears them itself.
    GetShellState() = ShellState{};
}

TEST_F(Shell_AppController, NotificationsArePostedThenHandedToTheEngine)
{
    struct Seen
    {
        std::vector<std::string> posts;
        QuarnAppController* controller;
        static void Post(void* observer, const ShellNotification& n)
        {
            Seen* seen = static_cast<Seen*>(observer);
            EXPECT_EQ(n.object, seen->controller);
            // Reads the user info through the controller while the post is under way, which shows
            // it is set before observers run. The cast holds because this test passes plain
            // strings as the platform's objects.
            seen->posts.push_back(std::string(n.name) + " " +
                                  static_cast<const char*>(seen->controller->GetNotificationUserInfo()));
        }
    };
    Seen seen{{}, &controller};
    const char* const names[] = {"kQuarnDidReceiveLocalNotification", "kQuarnDidReceiveRemoteNotification",
                                 "kQuarnDidRegisterForRemoteNotificationsWithDeviceToken",
                                 "kQuarnDidFailToRegisterForRemoteNotificationsWithError"};
    for (const char* name : names)
        ShellAddNotificationObserver(&seen, name, &Seen::Post);
    int fetchResult = -1;
    controller.DidReceiveLocalNotification("alarm");
    controller.DidReceiveRemoteNotification("payload");
    // The lambda captures nothing, so it converts to the plain function pointer; the result
    // travels through the user pointer. The call before it passes no handler, which is allowed.
    controller.DidReceiveRemoteNotification("fetched", [](void* user, int result) { *static_cast<int*>(user) = result; },
                                            &fetchResult);
    controller.DidRegisterForRemoteNotifications("token");
    controller.DidFailToRegisterForRemoteNotifications("offline");
    // The observer is a local object registered by address, so it has to be removed before it goes
    // out of scope.
    ShellRemoveNotificationObserver(&seen);
    EXPECT_EQ(seen.posts, (std::vector<std::string>{"kQuarnDidReceiveLocalNotification alarm",
                                                   "kQuarnDidReceiveRemoteNotification payload",
                                                   "kQuarnDidReceiveRemoteNotification fetched",
                                                   "kQuarnDidRegisterForRemoteNotificationsWithDeviceToken token",
                                                   "kQuarnDidFailToRegisterForRemoteNotificationsWithError offline"}));
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"Receive local alarm", "Receive remote payload",
                                                     "Receive remote fetched", "Receive token token",
                                                     "Receive error offline"}));
    EXPECT_EQ(fetchResult, 1) << "no new data";

    // Launch options: the notifications reach the engine before it starts.
    engine.calls.clear();
    PrintedLines printed;
    QuarnAppController::LaunchOptions options;
    options.localNotification = "reminder";
    options.remoteNotification = "push";
    controller.DidFinishLaunching(&options);
    EXPECT_EQ(engine.calls,
              (std::vector<std::string>{"Receive local reminder", "Receive remote push", "StartNoGraphics"}));
}

// Claims a single retired hook, enough for Init to refuse the subclass and name the replacement,
// while the plain controller passes.
class RetiredHookController : public QuarnAppController
{
public:
    using QuarnAppController::QuarnAppController;

protected:
    bool ImplementsRetiredHook(const char* name) const override { return std::string(name) == "createQuarnViewImpl"; }
};

TEST_F(Shell_AppController, RetiredHooksOpenURLAndOrientations)
{
    LogCapture log;
    RetiredHookController retired(engine, host);
    EXPECT_FALSE(retired.Init());
    EXPECT_TRUE(log.Contains("createQuarnViewImpl is deprecated and will not be called. Override createQuarnView"));
    EXPECT_TRUE(controller.Init());
    // Bits 1 to 4, one for each orientation code: 2 + 4 + 8 + 16 = 30.
    EXPECT_EQ(controller.SupportedInterfaceOrientations(), 30u);

    struct Observer
    {
        static void Seen(void* observer, const ShellNotification&) { ++*static_cast<int*>(observer); }
    };
    int posts = 0;
    ShellAddNotificationObserver(&posts, "kQuarnOnOpenURL", &Observer::Seen);
    // The null source application is left out rather than stored as an empty item, so the
    // annotation moves up to index 1.
    EXPECT_TRUE(controller.OpenURL("quarn://level/2", nullptr, "note"));
    ShellRemoveNotificationObserver(&posts);
    EXPECT_EQ(posts, 1);
    const dynamic_array<QuarnAppController::OpenURLItem>& items = controller.GetLastOpenURLItems();
    // Stops the test here on a wrong count, as the lines below index both items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0].key, "url");
    EXPECT_STREQ(items[1].key, "annotation");
    EXPECT_STREQ(items[1].value, "note");
}
}  // namespace

TEST(Shell_HeadlessPacing, ALateTickDropsTheRefreshesItMissed)
{
    struct Case
    {
        int64_t planned, now, expected;
    };
    const int64_t period = 16666;
    const Case cases[] = {
        {0, 1000, 16666},        // on time: one period on
        {0, 16665, 16666},       // just in time
        {0, 16666, 33332},       // ends on the boundary: that refresh is missed
        {0, 40000, 49998},       // two refreshes missed: the next boundary after now
        {16666, 5000000, 5016466},  // long stall: never a burst of catch-up ticks
    };
    for (const Case& c : cases)
    {
        // The result is the first whole period after the planned time that lies strictly past now.
        // For a plan of 0 and now at 40000, two periods have gone by (33332), so the third is
        // next: 49998.
        const int64_t next = HeadlessLifeCycle::NextTickTime(c.planned, c.now, period);
        EXPECT_EQ(next, c.expected) << c.planned << " " << c.now;
        EXPECT_GT(next, c.now);
        // The new time stays on the grid of the planned one, so a delay skips refreshes but never
        // shifts the phase of later ticks.
        EXPECT_EQ((next - c.planned) % period, 0);
    }
}
