// The game view, its root view controllers and their orientation: masks and
// status-bar keys, controllers made once, orientation requests each tick,
// rotations by the system at 7.1 and 9.0, surface re-creation and the first
// frame at start.
#include "Classes/QuarnAppController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/QuarnGameView.h"
#include "Classes/UI/QuarnViewControllers.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/Testing/ViewTestSupport.h"
#include "Kits/Shell/ShellNotifications.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
using viewtest::TestBundle;
using viewtest::ViewEngine;
using viewtest::ViewEvents;
using viewtest::ViewHost;

// Puts a notification into the same list as the other view events, so that a test can check where
// it falls among them.
void RecordNotification(void*, const ShellNotification& notification)
{
    ShellRecordViewEvent((std::string("note ") + notification.name).c_str());
}

// Holds an engine, host and controller for a test, on top of process-wide state (shell state, view
// system, cached record values, the current controller) that Reset sets up and TearDown clears. A
// test that needs another system version calls Reset again before launching.
class Shell_ViewHandling : public ::testing::Test
{
protected:
    void SetUp() override { Reset("10.3"); }
    void Reset(const char* version)
    {
        // The state is cleared before the version is set, so that clearing cannot undo flags that
        // go with the version. The cached record values go too, or a controller could answer with
        // what an earlier test read.
        GetShellState() = ShellState{};
        SetPlatformVersionFlags(version);
        ShellResetViewSystem();
        ResetViewControllerInfoCache();
        host.SetOfferedAPIs(&lifecycletest::OffersGLES);
        host.Attach(&controller);
        SetAppController(&controller);
        // Reset adds the observer without taking an earlier one away. The rotation test, which
        // compares the notes, therefore removes it before each further Reset.
        for (const char* name : {kQuarnInterfaceWillChangeOrientation, kQuarnInterfaceDidChangeOrientation})
            ShellAddNotificationObserver(this, name, &RecordNotification);
    }
    void TearDown() override
    {
        // The observer is registered under the fixture's address, so it has to go before the
        // fixture does. The views are released while the controller is still the current one and
        // the view system still stands.
        ShellRemoveNotificationObserver(this);
        controller.ReleaseViews();
        ResetViewControllerInfoCache();
        SetAppController(nullptr);
        ShellResetViewSystem();
        GetShellState() = ShellState{};
    }
    // Launch and graphics start, as the host does them.
    void Launch()
    {
        lifecycletest::PrintedLines quiet;
        LogCapture log;
        controller.DidFinishLaunching();
        controller.CallbackGfxInited();
        controller.StartQuarn();
    }

    // Declared first, so the bundle folder is in place before the engine, host and controller are
    // built and is removed after they are gone. The controller comes last because it is built on
    // the engine and host.
    TestBundle bundle{"views"};
    ViewEngine engine;
    ViewHost host;
    QuarnAppController controller{engine, host};
};

TEST_F(Shell_ViewHandling, MasksOfTheControllers)
{
    engine.autorotating = true;
    QuarnDefaultViewController autorotating;
    // Orientation n is bit n of a mask but bit n - 1 of the engine's enabled set, so the expected
    // mask is the set shifted left by one: 12 enables orientations 3 and 4, which gives 8 + 16 =
    // 24.
    const struct
    {
        uint32_t enabled;
        uint32_t mask;
    } cases[] = {{15, 30}, {1, 2}, {2, 4}, {4, 8}, {8, 16}, {12, 24}, {0, 0}};
    for (const auto& c : cases)
    {
        engine.enabled = c.enabled;
        EXPECT_EQ(autorotating.SupportedInterfaceOrientations(), c.mask) << c.enabled;
    }
    engine.autorotating = false;
    LogCapture log;
    autorotating.SupportedInterfaceOrientations();
    EXPECT_TRUE(log.Contains("QuarnDefaultViewController should be used only if quarn is set to autorotate"));

    const struct
    {
        int32_t orientation;
        uint32_t mask;
    } fixed[] = {{1, 2}, {2, 4}, {4, 16}, {3, 8}};
    // A fixed controller allows one orientation, again as bit n: 3 gives 1 << 3 = 8. The test owns
    // what this maker returns and deletes it, unlike the controllers the application controller
    // keeps.
    for (const auto& c : fixed)
    {
        ShellViewController* made = controller.CreateQuarnViewControllerForOrientation(c.orientation);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->SupportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(static_cast<QuarnFixedOrientationViewController*>(made)->GetFixedOrientation(), c.orientation);
        QUARN_DELETE(made, kMemDefault);
    }
    // Orientations run from 1 to 4, so 5 is refused with null. 0 is refused as well, although it
    // is the slot under which the autorotating controller is looked up. The two messages differ in
    // the case of their first letter.
    EXPECT_EQ(controller.CreateQuarnViewControllerForOrientation(5), nullptr);
    EXPECT_TRUE(log.Contains("bad UIInterfaceOrientation provided"));
    EXPECT_EQ(controller.CreateRootViewControllerForOrientation(0), nullptr);
    EXPECT_TRUE(log.Contains("Bad UIInterfaceOrientation provided"));
}

TEST_F(Shell_ViewHandling, StatusBarKeys)
{
    // An absent UIStatusBarHidden counts as true and an absent style as 0; both black styles give
    // 1.
    const struct
    {
        const char* entries;
        bool hidden;
        int32_t style;
    } cases[] = {
        {"", true, 0},
        {"<key>UIStatusBarHidden</key><false/>", false, 0},
        {"<key>UIStatusBarHidden</key><true/><key>UIStatusBarStyle</key><string>UIStatusBarStyleBlackOpaque</string>",
         true, 1},
        {"<key>UIStatusBarStyle</key><string>UIStatusBarStyleBlackTranslucent</string>", true, 1},
        {"<key>UIStatusBarStyle</key><string>UIStatusBarStyleDefault</string>", true, 0},
    };
    for (const auto& c : cases)
    {
        ResetViewControllerInfoCache();
        TestBundle caseBundle("status-bar");
        caseBundle.WriteInfo(c.entries);
        QuarnPortraitOnlyViewController portrait;
        EXPECT_EQ(portrait.PrefersStatusBarHidden(), c.hidden) << c.entries;
        EXPECT_EQ(portrait.PreferredStatusBarStyle(), c.style) << c.entries;
        // Read once: another record is not seen.
        TestBundle other("status-bar-other");
        other.WriteInfo("<key>UIStatusBarHidden</key><false/><key>UIStatusBarStyle</key>"
                        "<string>UIStatusBarStyleBlackOpaque</string>");
        // The paths are forgotten once more after the record is written, so the old answers cannot
        // come from an old path. The other record would give false and 1, which differs from each
        // case in at least one value, so a second reading would show.
        ShellForgetPaths();
        EXPECT_EQ(portrait.PrefersStatusBarHidden(), c.hidden);
        EXPECT_EQ(portrait.PreferredStatusBarStyle(), c.style);
        ResetViewControllerInfoCache();
    }
}

TEST_F(Shell_ViewHandling, ControllersAreMadeOncePerOrientationAndRequestsSwitchOnlyWhenNeeded)
{
    Launch();
    ShellViewController* portrait = controller.GetRootViewController();
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait, controller.GetViewControllerForOrientation(1));
    EXPECT_EQ(controller.CreateRootViewControllerForOrientation(1), portrait);
    EXPECT_EQ(ShellGetRootViewController(), portrait);
    EXPECT_EQ(controller.GetInterfaceOrientation(), 1);

    ViewEvents events;
    // The orientation the fixed controller shows: nothing changes.
    controller.CheckOrientationRequest();
    EXPECT_TRUE(events.events.empty());

    // A script asks for landscape right: one transaction, the status bar
    // turned inside it, the keyboard around it.
    engine.requested = 3;
    // Repaint makes the orientation check itself, so the switch happens within the frame, without
    // a direct call.
    controller.Repaint();
    ShellViewController* landscape = controller.GetViewControllerForOrientation(3);
    ASSERT_NE(landscape, nullptr);
    EXPECT_EQ(controller.GetRootViewController(), landscape);
    // There is one root view and it moves: the new controller holds it and the old one is left
    // with null.
    EXPECT_EQ(landscape->GetView(), controller.GetRootView());
    EXPECT_EQ(portrait->GetView(), nullptr);
    EXPECT_EQ(controller.GetInterfaceOrientation(), 3);
    EXPECT_EQ(controller.GetQuarnView()->ContentOrientation(), 3);
    const std::vector<std::string> order = {"engine.finishGpu",
                                            "keyboard.startReorientation",
                                            "transaction.begin",
                                            "app.interfaceWillChangeOrientationTo 3",
                                            "app.updateAppOrientation 3",
                                            "app.interfaceDidChangeOrientationFrom 1",
                                            "statusBar.orientation 3",
                                            "transaction.commit",
                                            "keyboard.finishReorientation"};
    // Keeps just the events named in the list, so others may fall between them. A named event that
    // came twice or out of place would still fail the comparison.
    std::vector<std::string> seen;
    for (const std::string& e : events.events)
        for (const std::string& o : order)
            if (e == o)
                seen.push_back(e);
    EXPECT_EQ(seen, order);
    EXPECT_EQ(ShellTransactionDepth(), 0);

    // Back to portrait: the kept controller comes back.
    engine.requested = 1;
    controller.CheckOrientationRequest();
    EXPECT_EQ(controller.GetRootViewController(), portrait);

    // Autorotation installs the autorotating controller once; asking then for
    // the orientation it shows switches to the fixed controller.
    engine.autorotating = true;
    controller.CheckOrientationRequest();
    ShellViewController* autorotating = controller.GetViewControllerForOrientation(0);
    ASSERT_NE(autorotating, nullptr);
    EXPECT_EQ(controller.GetRootViewController(), autorotating);
    events.Clear();
    controller.CheckOrientationRequest();
    EXPECT_TRUE(events.Only("transaction").empty());
    engine.autorotating = false;
    // The orientation asked for is the one already on screen, so the switch comes from leaving
    // autorotation and not from a turn. The list was cleared before a check that opened no
    // transaction, so the pair it holds belongs to this switch.
    engine.requested = controller.GetInterfaceOrientation();
    controller.CheckOrientationRequest();
    EXPECT_EQ(controller.GetRootViewController(), controller.GetViewControllerForOrientation(engine.requested));
    EXPECT_EQ(events.Only("transaction"), (std::vector<std::string>{"transaction.begin", "transaction.commit"}));
}

// The system rotates an autorotating game to landscape right (3): before
// 8.0 through the will/did pair with the two notifications, from 8.0
// through the transition with none.
TEST_F(Shell_ViewHandling, RotationScriptsBySystemVersion)
{
    struct Case
    {
        const char* version;
        std::vector<std::string> calls;
    };
    // The will calls carry the orientation turned to, 3, and the did calls the one left, 1. The
    // keyboard start and the app's will call swap places between the two versions, so their order
    // is part of what is checked.
    const Case cases[] = {
        {"7.1",
         {"system.rotate 3", "animations 1", "app.interfaceWillChangeOrientationTo 3", "keyboard.startReorientation",
          "note kQuarnInterfaceWillChangeOrientation", "platform.willRotate 3", "statusBar.orientation 3",
          "app.interfaceDidChangeOrientationFrom 1", "keyboard.finishReorientation", "animations 1",
          "note kQuarnInterfaceDidChangeOrientation", "platform.didRotate 1"}},
        {"9.0",
         {"system.rotate 3", "animations 1", "keyboard.startReorientation", "app.interfaceWillChangeOrientationTo 3",
          "platform.viewWillTransition", "statusBar.orientation 3", "app.interfaceDidChangeOrientationFrom 1",
          "keyboard.finishReorientation", "animations 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The same controller serves the next version, so its views are released and the observer
        // removed before Reset clears what they rest on. The engine is not renewed either, hence
        // its fields are set again for each case.
        controller.ReleaseViews();
        ShellRemoveNotificationObserver(this);
        Reset(c.version);
        engine.autorotating = true;
        engine.requested = 1;
        Launch();
        ASSERT_EQ(controller.GetRootViewController(), controller.GetViewControllerForOrientation(0));
        ViewEvents events;
        ShellSetDeviceOrientation(3);
        std::vector<std::string> calls;
        for (const std::string& e : events.events)
            if (e.rfind("surface", 0) != 0 && e.rfind("host", 0) != 0)
                calls.push_back(e);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(controller.GetInterfaceOrientation(), 3);
        EXPECT_EQ(controller.GetQuarnView()->ContentOrientation(), 3);
        EXPECT_EQ(engine.screenSizes.back(), "320x480 3") << "the view tells the engine its new orientation";
        // The engine asks not to animate the turn.
        engine.useOSAutorotation = false;
        events.Clear();
        ShellSetDeviceOrientation(1);
        EXPECT_EQ(events.Only("animations"), (std::vector<std::string>{"animations 0", "animations 1"}));
        // Put back because the engine outlives the case, and the next version's script expects
        // "animations 1" at both ends.
        engine.useOSAutorotation = true;
    }
}

TEST_F(Shell_ViewHandling, TheHeadlessHostScriptsRotations)
{
    Reset("9.0");
    engine.autorotating = true;
    engine.enabled = 1 | 4 | 8;  // portrait and both landscapes
    // A step pairs a tick with an event. With 1 | 4 | 8 = 13 enabled, bits 0, 2 and 3 allow
    // orientations 1, 3 and 4, so the step at tick 3, which asks for 2, causes no rotation.
    LifeCycleStep script[] = {{2, kLifeCycleRotateToLandscapeLeft},
                              {3, kLifeCycleRotateToPortraitUpsideDown},
                              {4, kLifeCycleRotateToLandscapeRight}};
    host.SetScript(script, 3);
    lifecycletest::PrintedLines quiet;
    LogCapture log;
    controller.DidFinishLaunching();
    controller.DidBecomeActive();
    ViewEvents events;
    for (int tick = 0; tick < 5; ++tick)
        host.Tick();
    // Upside down is not allowed: the interface stays in landscape left.
    EXPECT_EQ(events.Only("system.rotate"), (std::vector<std::string>{"system.rotate 4", "system.rotate 3"}));
    EXPECT_EQ(controller.GetInterfaceOrientation(), 3);
    EXPECT_EQ(ShellGetStatusBar().orientation, 3);
    EXPECT_EQ(engine.screenSizes.back(), "320x480 3");
}

TEST_F(Shell_ViewHandling, TheTransitionIgnoresAnUnsupportedTargetButStillCallsThePlatform)
{
    Reset("9.0");
    Launch();
    ShellViewController* portrait = controller.GetRootViewController();
    ASSERT_NE(portrait, nullptr);
    ViewEvents events;
    // Launched without autorotation, the game shows the fixed portrait controller, whose mask
    // allows orientation 1 alone. The coordinator's transform leads from 1 to 3, a target outside
    // that mask.
    ShellTransitionCoordinator coordinator(TransformBetweenOrientations(1, 3));
    portrait->GetTransitionHandler()(*portrait, 480, 320, &coordinator);
    coordinator.RunCompletions(*portrait);
    EXPECT_EQ(events.events, (std::vector<std::string>{"platform.viewWillTransition"}));
    // No coordinator: the target is the orientation shown, and nothing
    // completes the turn; the platform is still called.
    events.Clear();
    portrait->GetTransitionHandler()(*portrait, 320, 480, nullptr);
    EXPECT_EQ(events.Only("platform"), (std::vector<std::string>{"platform.viewWillTransition"}));
    // There is a will call to 1 and no did call after it, since without a coordinator no
    // completion runs to make it.
    EXPECT_EQ(events.Only("app"), (std::vector<std::string>{"app.interfaceWillChangeOrientationTo 1"}));
}

TEST_F(Shell_ViewHandling, TheViewReportsPixelsAndKeepsTheEnginesOrientation)
{
    GetShellState().osAtLeast80 = true;
    // The engine answers 4 to a report with a non-zero orientation and hands 0 back unchanged, so
    // the orientation the view sends can be told from the one it keeps.
    engine.correctOrientation = 4;
    QuarnGameView view(controller, 375, 667, 2);
    EXPECT_EQ(engine.screenSizes, (std::vector<std::string>{"750x1334 0"}));
    EXPECT_EQ(view.ContentOrientation(), 0) << "nothing reported yet keeps nothing";
    view.WillRotateToOrientation(1, 0);
    // 375.5 points at scale 2 make 751 pixels. Cutting the fraction off before scaling would give
    // 750.
    view.OnUpdateSurfaceSize(375.5, 667);
    EXPECT_EQ(engine.screenSizes.back(), "751x1334 1");
    EXPECT_EQ(view.ContentOrientation(), 4) << "the engine's correction is kept";
    // A rotation from 1 to 3 turns the content by the same amount.
    view.WillRotateToOrientation(3, 1);
    // From 1 to 3 is a quarter turn, and the same quarter turn takes the kept 4 to 1.
    EXPECT_EQ(view.ContentOrientation(), 1);
    // Layout marks the surface only when the size changed.
    view.SetBounds(375.5, 667);
    view.LayoutSubviews();
    EXPECT_FALSE(view.IsMarkedForRecreate());
    // Swapping the sides gives 667 x 2 = 1334 by 375 x 2 = 750 pixels; the bounds before equalled
    // the size already reported.
    view.SetBounds(667, 375);
    view.LayoutSubviews();
    EXPECT_TRUE(view.IsMarkedForRecreate());
    EXPECT_EQ(engine.screenSizes.back(), "1334x750 4");
}

TEST_F(Shell_ViewHandling, TheSurfaceIsRecreatedOnlyWhenItDiffers)
{
    Launch();
    QuarnGameView* view = controller.GetQuarnView();
    ASSERT_NE(view, nullptr);
    // The starting point for each case, kept apart because the host writes the new parameters into
    // its own surface when it re-creates it.
    const GameSurfaceState built = host.surface;
    EXPECT_EQ(built.targetWidth, 320u);
    EXPECT_EQ(built.targetHeight, 480u);
    struct Case
    {
        const char* name;
        int32_t width, height, samples;
        bool linear, noDepth, msaaSupported;
        bool recreates;
    };
    // The last two rows ask for the same 4 samples: that counts as a difference when MSAA is
    // supported and is passed over when it is not.
    const Case cases[] = {
        {"nothing changed", 320, 480, 0, false, false, false, false},
        {"width", 640, 480, 0, false, false, false, true},
        {"height", 320, 960, 0, false, false, false, true},
        {"colour space", 320, 480, 0, true, false, false, true},
        {"depth", 320, 480, 0, false, true, false, true},
        {"samples without MSAA", 320, 480, 4, false, false, false, false},
        {"samples with MSAA", 320, 480, 4, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        host.surface = built;
        engine.renderWidth = c.width;
        engine.renderHeight = c.height;
        engine.samples = c.samples;
        engine.linear = c.linear;
        engine.noDepth = c.noDepth;
        GetShellState().msaaSupported = c.msaaSupported;
        const int before = host.recreations;
        const int frames = engine.frames;
        view->RecreateGLESSurfaceIfNeeded();
        EXPECT_EQ(host.recreations - before, c.recreates ? 1 : 0) << c.name;
        EXPECT_EQ(engine.frames - frames, c.recreates ? 1 : 0) << c.name << ": a rebuilt surface gets a frame";
    }
    // A rebuild while paused draws nothing and still clears the mark.
    engine.paused = true;
    view->SetBounds(321, 480);
    view->LayoutSubviews();
    ASSERT_TRUE(view->IsMarkedForRecreate());
    // Taken after the layout, so that the rebuild alone is measured: while paused it must add
    // neither a frame nor a present.
    const int frames = engine.frames;
    const int presents = host.presents;
    view->RecreateGLESSurfaceIfNeeded();
    EXPECT_EQ(engine.frames, frames);
    EXPECT_EQ(host.presents, presents);
    EXPECT_FALSE(view->IsMarkedForRecreate());
}

TEST_F(Shell_ViewHandling, TheFirstFrameIsRenderedButNotPresentedTheNextOneIs)
{
    // The engine's frame calls back for its present, so the two show up as separate events and the
    // controller decides whether the present reaches the host.
    engine.onFrame = [this] {
        ShellRecordViewEvent("engine.frame");
        controller.CallbackPresent();
    };
    ViewEvents events;
    Launch();
    EXPECT_EQ(events.Only("engine.frame").size(), 2u);
    std::vector<std::string> frames;
    for (const std::string& e : events.events)
        if (e == "engine.frame" || e == "host.present" || e == "engine.finishGpu")
            frames.push_back(e);
    // The first frame's work is waited for while its present is suppressed
    // (a threaded device presents on its render thread).
    EXPECT_EQ(frames, (std::vector<std::string>{"engine.frame", "engine.finishGpu", "engine.frame", "host.present"}));
    // Once the start is done the suppression is lifted; left on, it would keep later presents from
    // the host.
    EXPECT_TRUE(GetShellState().engineStarted);
    EXPECT_FALSE(GetShellState().presentSuppressed);
    EXPECT_TRUE(ShellAreAnimationsEnabled());
    EXPECT_EQ(SplashScreen::Instance(), nullptr) << "the launch view is gone";
    // Each tick follows: one presented frame.
    events.Clear();
    controller.RepaintDisplayLink();
    EXPECT_EQ(events.Only("host.present").size(), 1u);
}
}  // namespace
