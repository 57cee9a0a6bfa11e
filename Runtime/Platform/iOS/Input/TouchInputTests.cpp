/*
 * Drives the tracker with scripted or hand-built touches and compares what a script would see
 * after each frame: snapshot, mouse keys and GUI events. The timeline tests describe whole frames
 * as tables that PlayTimeline replays and checks, while the others call the tracker or the entry
 * points themselves to reach view modes, the slot limit, system versions and the emulation's
 * special cases. In each, events come first, then UpdateTouchesForFrame, then the checks, because
 * the snapshot changes only in that step.
 */
#include "Runtime/Platform/iOS/Input/TouchInput.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellScreen.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Platform/iOS/Input/Testing/InputTestSupport.h"

namespace
{
using inputtest::InputScope;
using inputtest::TestView;

// One touch event in view points, with y growing downwards. Steps sharing an id belong to the same
// finger.
struct TimelineStep
{
    int64_t id;
    int32_t phase;
    float x, y;
    double time;
    int32_t taps;
};

// One snapshot entry in screen pixels, with y growing upwards. Entries are listed in slot order,
// which is also finger id order.
struct ExpectedTouch
{
    int32_t finger;
    int32_t phase;
    float x, y;    // position
    float dx, dy;  // delta position
    float dt;
};

// One queued GUI event in pixels, with y growing downwards, so a touch at y 720 on the 960 pixel
// screen is expected at 240.
struct ExpectedEvent
{
    // 0 is down, 1 is up, 2 is move and 3 is drag.
    int32_t type;
    int32_t button;
    float x, y;
    // 0 leaves the click count unchecked.
    int32_t clicks;
};

// What happens before one update and what must hold after it. An empty steps list is a frame
// without events, in which held touches turn stationary.
struct TimelineFrame
{
    std::vector<TimelineStep> steps;
    std::vector<ExpectedTouch> touches;
    unsigned heldButtons;  // bit i: mouse button i held
    std::vector<ExpectedEvent> events;
};

// A 320 x 480 point view on a 640 x 960 pixel screen: points double, y
// flips. The headless host plays the steps as its touch script.
void PlayTimeline(const std::vector<TimelineFrame>& frames)
{
    InputScope scope;
    TestView view(320.0f, 480.0f);
    HeadlessHostConfig config;
    config.scale = 2.0f;
    HeadlessHost host(config);
    std::vector<HeadlessTouchStep> script;
    for (size_t f = 0; f < frames.size(); ++f)
    {
        for (const TimelineStep& step : frames[f].steps)
        {
            HeadlessTouchStep scripted;
            // The script counts frames from 1, while the table index starts at 0.
            scripted.frame = static_cast<int>(f + 1);
            scripted.change.id = step.id;
            scripted.change.phase = step.phase;
            scripted.change.x = step.x;
            scripted.change.y = step.y;
            scripted.change.timestamp = step.time;
            scripted.change.tapCount = step.taps;
            script.push_back(scripted);
        }
    }
    host.ScriptTouches(&view, script.data(), script.size());
    for (size_t f = 0; f < frames.size(); ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        const TimelineFrame& frame = frames[f];
        // Checks that the host played each step of this frame, so that a script error is not
        // mistaken for a tracking error. A failed ASSERT leaves only PlayTimeline, which has to
        // return void for it.
        ASSERT_EQ(host.DeliverTouchesForFrame(static_cast<int>(f + 1)), static_cast<int>(frame.steps.size()));
        UpdateTouchesForFrame();
        const std::vector<Touch> snapshot = scope.Snapshot();
        // The sizes must agree before the loop indexes the expected entries.
        ASSERT_EQ(snapshot.size(), frame.touches.size());
        for (size_t i = 0; i < snapshot.size(); ++i)
        {
            const ExpectedTouch& e = frame.touches[i];
            EXPECT_EQ(snapshot[i].fingerId, e.finger) << i;
            EXPECT_EQ(snapshot[i].phase, e.phase) << i;
            EXPECT_NEAR(snapshot[i].position.x, e.x, 1e-3) << i;
            EXPECT_NEAR(snapshot[i].position.y, e.y, 1e-3) << i;
            EXPECT_NEAR(snapshot[i].deltaPosition.x, e.dx, 1e-3) << i;
            EXPECT_NEAR(snapshot[i].deltaPosition.y, e.dy, 1e-3) << i;
            EXPECT_NEAR(snapshot[i].deltaTime, e.dt, 1e-5) << i;
        }
        // Button 2 is checked as well, although it sends no GUI events.
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(scope.input.GetKey(kKeyCodeMouse0 + b), ((frame.heldButtons >> b) & 1u) != 0) << "button " << b;
        // Order counts: a move or drag comes before button changes, and a release before its
        // far-away second up event.
        const std::vector<InputEventRecord> events = scope.TakeEvents();
        ASSERT_EQ(events.size(), frame.events.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            const ExpectedEvent& e = frame.events[i];
            EXPECT_EQ(events[i].type, e.type) << i;
            EXPECT_EQ(events[i].button, e.button) << i;
            EXPECT_NEAR(events[i].mousePosition.x, e.x, 1e-3) << i;
            EXPECT_NEAR(events[i].mousePosition.y, e.y, 1e-3) << i;
            if (e.clicks > 0)
                EXPECT_EQ(events[i].clickCount, e.clicks) << i;
        }
        scope.EndFrame();
    }
}

// The position of the second up event, which the tracker sets to FLT_MAX on both axes.
const float kFar = FLT_MAX;

// Covers a second finger joining and the first one leaving. The remaining finger keeps id 1 but
// now holds button 0, since buttons follow the number of active touches.
TEST(PlatformInput_TouchTracking, TwoFingerTimelineDrivesSnapshotsMouseKeysAndGUIEvents)
{
    // The second finger at (100, 200) lands at x 200 and y 960 x (1 - 200 / 480) = 560. The mean
    // with (360, 700) is (280, 630), so the event is at (280, 960 - 630) = (280, 330). When the
    // first finger ends, it still counts in that mean, so the mouse stays put and only the button
    // events are sent; a frame later the mean is (200, 560), which gives the drag to (200, 400).
    // The lift at 1.4 after the event at 1.2 gives the interval 0.2.
    PlayTimeline({
        // One finger down: began, the mouse moves onto it and button 0 goes down.
        {{{1, kShellTouchBegan, 160, 120, 1.0, 1}},
         {{0, 0, 320, 720, 0, 0, 0}},
         0b001,
         {{2, 0, 320, 240, 1}, {0, 0, 320, 240, 1}}},
        // Two moves in a frame: deltas and intervals add up; the mouse drags.
        {{{1, kShellTouchMoved, 170, 120, 1.1, 1}, {1, kShellTouchMoved, 180, 130, 1.2, 1}},
         {{0, 1, 360, 700, 40, -20, 0.2f}},
         0b001,
         {{3, 0, 360, 260, 1}}},
        // No event: stationary, no delta, the interval kept; no mouse event.
        {{}, {{0, 2, 360, 700, 0, 0, 0.2f}}, 0b001, {}},
        // A second finger (double tap): button 1 down at the mean position.
        {{{2, kShellTouchBegan, 100, 200, 1.3, 2}},
         {{0, 2, 360, 700, 0, 0, 0.2f}, {1, 0, 200, 560, 0, 0, 0}},
         0b011,
         {{3, 0, 280, 330, 2}, {0, 1, 280, 330, 2}}},
        // The first finger lifts: ended once, button 1 goes up, then the
        // second up event far away.
        {{{1, kShellTouchEnded, 180, 130, 1.4, 1}},
         {{0, 3, 360, 700, 0, 0, 0.2f}, {1, 2, 200, 560, 0, 0, 0}},
         0b001,
         {{1, 1, 280, 330, 1}, {1, 0, kFar, kFar, 0}}},
        // Its slot is free; the mouse follows the remaining finger.
        {{}, {{1, 2, 200, 560, 0, 0, 0}}, 0b001, {{3, 0, 200, 400, 2}}},
        {{{2, kShellTouchEnded, 100, 200, 1.5, 2}},
         {{1, 3, 200, 560, 0, 0, 0.2f}},
         0b000,
         {{1, 0, 200, 400, 0}, {1, 0, kFar, kFar, 0}}},
        {{}, {}, 0b000, {}},
    });
}

// A quick tap must not lose its start: the end is held back for one update, and the slot stays
// taken until that end has been shown.
TEST(PlatformInput_TouchTracking, DownAndUpInOneFrameShowInTwoSnapshots)
{
    // The point (50, 50) becomes x 100 and y 960 x (1 - 50 / 480) = 860, so its events are at 960
    // - 860 = 100. The interval 1.05 - 1.0 = 0.05 stays in the second snapshot, where only the
    // position delta is cleared.
    PlayTimeline({
        {{{7, kShellTouchBegan, 50, 50, 1.0, 1}, {7, kShellTouchEnded, 50, 50, 1.05, 1}},
         {{0, 0, 100, 860, 0, 0, 0.05f}},
         0b001,
         {{2, 0, 100, 100, 1}, {0, 0, 100, 100, 1}}},
        // The deferred end: phase 3, no delta; the slot is freed after.
        {{}, {{0, 3, 100, 860, 0, 0, 0.05f}}, 0b000, {{1, 0, 100, 100, 1}, {1, 0, kFar, kFar, 0}}},
        // A new touch takes the lowest free slot again.
        {{{8, kShellTouchBegan, 10, 0, 2.0, 1}},
         {{0, 0, 20, 960, 0, 0, 0}},
         0b001,
         {{2, 0, 20, 0, 1}, {0, 0, 20, 0, 1}}},
    });
}

// The same point gives different positions depending on its view's mode, and a mode change takes
// effect at the touch's next event.
TEST(PlatformInput_TouchTracking, PositionsByViewAndTouchMode)
{
    InputScope scope;
    TestView game(320.0f, 480.0f);
    TestView banner(320.0f, 240.0f, 0.0f, 240.0f);
    TestView toolbar(320.0f, 40.0f);
    ShellSetGameView(&game);
    ShellTouchTracker tracker;
    EngineSetViewTouchMode(&toolbar, 0);
    // The banner starts 240 points down the game view, so its y 120 is 360 there, and 960 x (1 -
    // 360 / 480) = 240.
    EngineSetViewTouchMode(&banner, 1);

    struct Case
    {
        TestView* view;
        float x, y;
        float px, py;  // position
    };
    const Case cases[] = {
        {&game, 160, 120, 320, 720},
        {&banner, 160, 120, 320, 240},  // located in the game view: (160, 360)
        {&toolbar, 10, 10, -1, -1},     // ignored
    };
    // The banner's touch gets id 2, which the move further down has to reuse to reach the same
    // slot.
    int id = 1;
    for (const Case& c : cases)
    {
        ShellTouchChange change;
        change.id = id++;
        change.x = c.x;
        change.y = c.y;
        tracker.Apply(c.view, change);
    }
    UpdateTouchesForFrame();
    std::vector<Touch> touches = scope.Snapshot();
    // The toolbar's touch took no slot, so the first two cases line up with the snapshot indices.
    ASSERT_EQ(touches.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(touches[i].position.x, cases[i].px);
        EXPECT_FLOAT_EQ(touches[i].position.y, cases[i].py);
    }
    EXPECT_FLOAT_EQ(touches[0].rawPosition.x, 160.0f);
    EXPECT_FLOAT_EQ(touches[0].rawPosition.y, 120.0f);
    // The raw position is also in the game view's points, not in the banner's.
    EXPECT_FLOAT_EQ(touches[1].rawPosition.y, 360.0f);

    // Forgotten, the banner's touches are measured in the banner again; any
    // other mode leaves it in neither set.
    EngineForgetView(&banner);
    EngineSetViewTouchMode(&toolbar, 5);
    ShellTouchChange move;
    move.id = 2;
    move.phase = kShellTouchMoved;
    move.x = 160;
    move.y = 120;
    tracker.Apply(&banner, move);
    ShellTouchChange onToolbar;
    onToolbar.id = 9;
    onToolbar.x = 10;
    onToolbar.y = 10;
    tracker.Apply(&toolbar, onToolbar);
    UpdateTouchesForFrame();
    touches = scope.Snapshot();
    ASSERT_EQ(touches.size(), 3u);
    // Measured in the banner's own height: 960 x (1 - 120 / 240) = 480.
    EXPECT_FLOAT_EQ(touches[1].position.y, 480.0f);
    EXPECT_FLOAT_EQ(touches[2].position.y, 960.0f * (1.0f - 10.0f / 40.0f));
    // The game view setting outlives this test, but the view is a local, so it must not stay
    // registered.
    ShellSetGameView(nullptr);
    EngineForgetView(&toolbar);
}

// Calls the entry points directly, because the test needs control over the event's full set, apart
// from the changed touches.
TEST(PlatformInput_TouchTracking, SlotLimitAndStaleTouches)
{
    InputScope scope;
    TestView view(320.0f, 480.0f);
    LogCapture log;

    // 129 touches in one event: the last one finds no slot.
    std::vector<ShellTouch*> touches;
    for (int i = 0; i < kMaxTouchSlots + 1; ++i)
    {
        // The test keeps its own reference to each touch, whatever the slots hold, and releases it
        // at the end.
        ShellTouch* touch = ShellTouch::Create();
        touch->view = &view;
        touches.push_back(touch);
    }
    ShellTouchEvent all{touches.data(), static_cast<int>(touches.size())};
    EngineTouchesBegan(touches.data(), static_cast<int>(touches.size()), all);
    EXPECT_EQ(log.Count("Out of free touches!"), 1);
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), kMaxTouchSlots);

    // A move of touch 0 whose event no longer lists the others cancels them.
    touches[0]->phase = kShellTouchMoved;
    // The count of 1 makes the event list only the first touch, although the array is longer.
    ShellTouchEvent onlyFirst{touches.data(), 1};
    EngineTouchesMoved(touches.data(), 1, onlyFirst);
    // 128 slots less the one still listed gives 127. The 129th touch had no slot, so it is not
    // reported.
    EXPECT_EQ(log.Count("Stale touch detected!"), kMaxTouchSlots - 1);
    UpdateTouchesForFrame();
    std::vector<Touch> snapshot = scope.Snapshot();
    ASSERT_EQ(snapshot.size(), static_cast<size_t>(kMaxTouchSlots));
    EXPECT_EQ(snapshot[0].phase, kShellTouchMoved);
    EXPECT_EQ(snapshot[1].phase, kShellTouchCancelled);
    EXPECT_EQ(snapshot[127].phase, kShellTouchCancelled);
    // The previous snapshot showed the cancelled touches once; now their slots are gone and touch
    // 0 remains.
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(log.Count("Stale touch detected!"), kMaxTouchSlots - 1) << "cancelled slots are not reported again";
    for (ShellTouch* touch : touches)
        touch->Release();
}

// Versions compare as numbers: "7.1" is 701, "8.0" is 800 and "10.3" is 1003. Radius needs 800 and
// type needs 900, while stylus force depends on neither.
TEST(PlatformInput_TouchTracking, TypeRadiusAndPressureFollowSystemAndScreen)
{
    struct Case
    {
        const char* system;
        int32_t type;
        bool forceScreen;
        int32_t expectedType;
        float radius;
        // The force divided by its maximum: 2 / 4 = 0.5 when it is read, 1 / 1 otherwise.
        float pressure;
    };
    const Case cases[] = {
        {"7.1", kShellTouchStylus, false, 0, 0.0f, 0.5f},  // stylus force even without a type
        {"8.0", kShellTouchDirect, false, 0, 4.0f, 1.0f},
        {"9.0", kShellTouchStylus, false, 2, 4.0f, 0.5f},
        {"9.0", kShellTouchIndirect, false, 1, 4.0f, 1.0f},
        {"10.3", kShellTouchDirect, true, 0, 4.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.system) + " type " + std::to_string(c.type));
        ShellDeviceProfile profile = ShellGetDeviceProfile();
        profile.systemVersion = c.system;
        ShellSetDeviceProfile(profile);
        ShellScreenDesc desc;
        desc.boundsWidth = 320;
        desc.boundsHeight = 480;
        desc.forceTouchAvailable = c.forceScreen;
        // Profile and screen are set up before the first touch, because force touch is decided at
        // first use and then kept until tracking starts again.
        ShellScreen* screen = ShellConnectScreen(desc);
        {
            // The inner block destroys the tracker, the view and the scope before the screen is
            // disconnected.
            InputScope scope;
            TestView view(320.0f, 480.0f);
            ShellTouchTracker tracker;
            ShellTouchChange change;
            change.id = 1;
            change.type = c.type;
            change.force = 2.0f;
            change.maximumPossibleForce = 4.0f;
            change.majorRadius = 4.0f;
            change.majorRadiusTolerance = 1.0f;
            tracker.Apply(&view, change);
            UpdateTouchesForFrame();
            Touch touch;
            ASSERT_TRUE(GetTouch(0, touch));
            EXPECT_EQ(touch.type, c.expectedType);
            EXPECT_FLOAT_EQ(touch.radius, c.radius);
            EXPECT_FLOAT_EQ(touch.pressure / touch.maximumPossiblePressure, c.pressure);
            // Equals the screen's force touch here: the cases without it are at most 900, below
            // the 901 that the stylus rule needs.
            EXPECT_EQ(IsTouchPressureSupported(), c.forceScreen);
        }
        ShellDisconnectScreen(screen);
        ShellResetDeviceProfile();
    }
}

// Turns simulation off to show that position and GUI events do not depend on it, unlike the keys.
TEST(PlatformInput_TouchTracking, MouseEmulationRules)
{
    InputScope scope;
    TestView view(320.0f, 480.0f);
    ShellTouchTracker tracker;
    scope.input.SetSimulateMouseWithTouches(false);

    // An indirect touch is not active and adds nothing to the sum, but counts
    // in the divisor.
    ShellTouchChange direct;
    direct.id = 1;
    direct.x = 100;
    direct.y = 240;
    direct.tapCount = 3;
    ShellTouchChange indirect;
    indirect.id = 2;
    indirect.type = kShellTouchIndirect;
    indirect.x = 300;
    indirect.y = 0;
    indirect.tapCount = 5;
    tracker.Apply(&view, direct);
    tracker.Apply(&view, indirect);
    UpdateTouchesForFrame();
    EXPECT_EQ(GetActiveTouchCount(), 1);
    // The direct touch is at (200, 480) pixels; divided by the two snapshot entries this gives
    // (100, 240).
    EXPECT_FLOAT_EQ(scope.input.GetMousePosition().x, 100.0f);
    EXPECT_FLOAT_EQ(scope.input.GetMousePosition().y, 240.0f);
    EXPECT_FALSE(scope.input.GetKey(kKeyCodeMouse0)) << "the keys follow touches only while simulating";
    std::vector<InputEventRecord> events = scope.TakeEvents();
    // A move to the new position, then the down event of button 0.
    ASSERT_EQ(events.size(), 2u) << "GUI events are sent whatever the flag";
    EXPECT_EQ(events[1].type, InputEventRecord::kMouseDown);
    // The largest tap count among the first (active count) entries.
    EXPECT_EQ(events[1].clickCount, 3);
    EXPECT_FLOAT_EQ(events[1].pressure, 1.0f);
    scope.EndFrame();

    // A tiny movement stays below the threshold.
    direct.phase = kShellTouchMoved;
    // The point moves 0.0002, which is 0.0004 pixels, and halving it for two entries gives 0.0002.
    // Its square, 4e-8, is below 1e-6, and the button is still held, so nothing is queued.
    direct.x = 100.0002f;
    tracker.Apply(&view, direct);
    UpdateTouchesForFrame();
    EXPECT_TRUE(scope.TakeEvents().empty());
}
}  // namespace
