// Input from a script's side, fed frame by frame by the headless host's
// scripted input: controllers for keys, buttons and axes, touches for the
// touch list and the mouse the touches emulate.
#include "Runtime/ScriptingAPI/InputBindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kits/Shell/HeadlessHost.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Platform/iOS/Input/Testing/InputTestSupport.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/Input.h"

using apitest::RaisedBy;
// The managed types get names of their own because the native touch record is also called Touch,
// as is a method of the fixture below.
typedef QuarnEngine::Input ScriptInput;
typedef QuarnEngine::Touch ScriptTouch;

namespace
{
// One frame as the player runs it: the host's input of the frame, the touch
// snapshot with its mouse emulation and the controller poll, the axes; the
// script reads; then the frame's end clears the per-frame state.
class ScriptingAPI_Input : public ::testing::Test
{
protected:
    ScriptingAPI_Input() : view(320.0f, 480.0f), host(Config()) {}

    void SetUp() override { ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime()); }

    static HeadlessHostConfig Config()
    {
        HeadlessHostConfig config;
        // Two pixels to a point make a missing conversion visible: a finger moved by 20 points
        // must be read by the script as 40 pixels.
        config.scale = 2.0f;
        return config;
    }

    // Tests queue their steps with Touch or Controller before starting the frame that carries
    // them. The host's input has to arrive before the snapshot is updated, and the axes are
    // combined last so that they see this frame's controller values.
    void StartFrame(int frame)
    {
        host.DeliverInputForFrame(frame);
        UpdateTouchesForFrame();
        scope.input.CombineAxisSources(1.0f / 60.0f);
    }
    void EndFrame() { scope.EndFrame(); }

    // Queues one change of one finger for the given frame; nothing reaches the script until
    // StartFrame is called with that number. The timestamp follows from the frame at 60 frames a
    // second, so frame 3 is at 0.05 seconds.
    void Touch(int frame, int64_t finger, int32_t phase, float x, float y)
    {
        HeadlessTouchStep step;
        step.frame = frame;
        step.change.id = finger;
        step.change.phase = phase;
        step.change.x = x;
        step.change.y = y;
        step.change.timestamp = frame / 60.0;
        host.ScriptTouches(&view, &step, 1);
    }
    // Queues a complete controller state, not a change: a button left out of the state counts as
    // released in that frame.
    void Controller(int frame, const ShellGamepadState& pad, bool pause = false)
    {
        HeadlessControllerStep step;
        step.frame = frame;
        step.gamepad = pad;
        step.pressPause = pause;
        host.ScriptControllers(&step, 1);
    }

    // Joins class and message so that one comparison checks both.
    static std::string Raised(ManagedObject* exception)
    {
        return apitest::ClassNameOf(exception) + ": " + apitest::MessageOf(exception);
    }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

    inputtest::InputScope scope;
    inputtest::TestView view;
    HeadlessHost host;
};

// No dead zone and a sensitivity of 1 let the stick's value through unchanged, so the tests can
// compare exact numbers.
InputAxis JoystickAxis(const char* name, int32_t axis)
{
    InputAxis made(name);
    made.type = InputAxis::kJoystickAxis;
    made.axis = axis;
    made.joyNum = 0;
    made.dead = 0.0f;
    made.sensitivity = 1.0f;
    return made;
}
}  // namespace

TEST_F(ScriptingAPI_Input, KeyCodesAndMouseButtonsOutsideTheirRangesRaise)
{
    // Key 0 is within the range: it reads false and does not raise.
    EXPECT_FALSE(ScriptInput::GetKeyInt(0).IsTrue());
    EXPECT_FALSE(ScriptInput::GetKeyDownInt(0).IsTrue());
    // The two values lie just outside the accepted range of 0 to 569, one on each side; 569 itself
    // is tried below.
    for (int32_t key : {570, -1})
    {
        EXPECT_EQ("ArgumentException: Invalid KeyCode enum.", Raised(RaisedBy([&] { ScriptInput::GetKeyInt(key); })));
        EXPECT_EQ("ArgumentException: Invalid KeyCode enum.", Raised(RaisedBy([&] { ScriptInput::GetKeyDownInt(key); })));
        EXPECT_EQ("ArgumentException: Invalid KeyCode enum.", Raised(RaisedBy([&] { ScriptInput::GetKeyUpInt(key); })));
    }
    // A null result from RaisedBy means that the call raised nothing.
    EXPECT_EQ(nullptr, RaisedBy([&] { ScriptInput::GetKeyInt(569); }));
    // Buttons run from 0 to 6, so 7 and -1 are the nearest bad ones, and 6 must still pass.
    for (int32_t button : {7, -1})
    {
        EXPECT_EQ("ArgumentException: Invalid mouse button index.", Raised(RaisedBy([&] { ScriptInput::GetMouseButton(button); })));
        EXPECT_EQ("ArgumentException: Invalid mouse button index.", Raised(RaisedBy([&] { ScriptInput::GetMouseButtonDown(button); })));
        EXPECT_EQ("ArgumentException: Invalid mouse button index.", Raised(RaisedBy([&] { ScriptInput::GetMouseButtonUp(button); })));
    }
    EXPECT_EQ(nullptr, RaisedBy([&] { ScriptInput::GetMouseButton(6); }));
    EXPECT_FALSE(ScriptInput::get_mousePresent().IsTrue());
    EXPECT_TRUE(ScriptInput::get_touchSupported().IsTrue());
}

TEST_F(ScriptingAPI_Input, ControllerButtonsAreKeysHeldPressedAndReleasedOverFrames)
{
    ShellGamepadState pressed;
    pressed.buttonA.pressed = true;
    pressed.buttonA.value = 1.0f;
    // Button A is down in frames 1 and 2 and up in frame 3; frame 4 gets no step and must keep the
    // released state without reporting a second release.
    Controller(1, pressed);
    // The engine's pause handler is in place from the first poll on.
    Controller(2, pressed, true);
    Controller(3, ShellGamepadState());
    const QuarnEngine::KeyCode buttonA = static_cast<QuarnEngine::KeyCode>(kKeyCodeJoystickButton0 + 14);
    // One row per frame. Down is true only in frame 1 and up only in frame 3, while held covers
    // frames 1 and 2; the pause press shows as Fire1 in frame 2 alone.
    const struct
    {
        bool held, down, up, fire1;
    } frames[] = {{true, true, false, false}, {true, false, false, true}, {false, false, true, false}, {false, false, false, false}};
    for (int f = 0; f < 4; ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        StartFrame(f + 1);
        EXPECT_EQ(frames[f].held, ScriptInput::GetKey(buttonA).IsTrue());
        EXPECT_EQ(frames[f].down, ScriptInput::GetKeyDown(buttonA).IsTrue());
        EXPECT_EQ(frames[f].up, ScriptInput::GetKeyUp(buttonA).IsTrue());
        // The pause press is joystick button 0, one of "Fire1"'s keys.
        EXPECT_EQ(frames[f].fire1, ScriptInput::GetButtonDown(Text("Fire1")).IsTrue());
        EXPECT_FALSE(ScriptInput::GetButtonDown(Text("Jump")).IsTrue());
        // Ending the frame clears the pressed and released marks; without it, frame 2 would still
        // report the press of frame 1.
        EndFrame();
    }
}

TEST_F(ScriptingAPI_Input, AnAxisNameReadsItsLargestMagnitudeTheFirstWinningTies)
{
    // Two axes share one name, and the order in which they are added decides a tie.
    scope.input.GetAxes().push_back(JoystickAxis("Tilt", 0));
    scope.input.GetAxes().push_back(JoystickAxis("Tilt", 1));
    ShellGamepadState pad;
    pad.leftStickX = 0.5f;
    pad.leftStickY = 1.0f;  // axis 1 reads -1
    Controller(1, pad);
    pad.leftStickX = -0.5f;
    pad.leftStickY = -0.5f;  // axis 1 reads +0.5
    Controller(2, pad);
    StartFrame(1);
    // The values are 0.5 and -1: the second wins by magnitude and keeps its sign, so the result is
    // neither the greatest value, 0.5, nor the magnitude, 1.
    EXPECT_EQ(-1.0f, ScriptInput::GetAxisRaw(Text("Tilt")));
    EXPECT_EQ(0.0f, ScriptInput::GetAxisRaw(Text("No Such Axis")));
    EndFrame();
    StartFrame(2);
    // Here -0.5 and 0.5 tie in magnitude, so the axis added first answers.
    EXPECT_EQ(-0.5f, ScriptInput::GetAxisRaw(Text("Tilt")));
    EndFrame();
}

TEST_F(ScriptingAPI_Input, TouchesAreCopiedWholeAndAStillTouchIsStationary)
{
    // No touches: any index is out of bounds.
    StartFrame(1);
    EXPECT_EQ(0, ScriptInput::get_touchCount());
    EXPECT_EQ("ArgumentException: Index out of bounds.", Raised(RaisedBy([&] { ScriptInput::GetTouch(0); })));
    EndFrame();

    // Finger 7 begins, rests in frame 3, moves in frame 4 and ends in frame 5. Finger 8 begins
    // beside it and never ends, which leaves one touch in frame 6.
    Touch(2, 7, kShellTouchBegan, 10.0f, 20.0f);
    Touch(2, 8, kShellTouchBegan, 100.0f, 200.0f);
    Touch(4, 7, kShellTouchMoved, 30.0f, 20.0f);
    Touch(5, 7, kShellTouchEnded, 30.0f, 20.0f);
    StartFrame(2);
    ASSERT_EQ(2, ScriptInput::get_touchCount());
    EXPECT_EQ("ArgumentException: Index out of bounds.", Raised(RaisedBy([&] { ScriptInput::GetTouch(2); })));
    EXPECT_EQ("ArgumentException: Index out of bounds.", Raised(RaisedBy([&] { ScriptInput::GetTouch(-1); })));
    for (int32_t i = 0; i < 2; ++i)
    {
        const ScriptTouch touch = ScriptInput::GetTouch(i);
        ::Touch record;
        ASSERT_TRUE(GetTouch(i, record));
        // Comparing raw bytes covers every field of the record at once, including those without a
        // check of their own here.
        EXPECT_EQ(0, std::memcmp(&touch, &record, sizeof(record))) << i;
        EXPECT_EQ(QuarnEngine::TouchPhase::Began, touch.GetPhase());
        EXPECT_EQ(QuarnEngine::TouchType::Direct, touch.GetType());
    }
    // Touches press the emulated mouse.
    EXPECT_TRUE(ScriptInput::GetMouseButtonDown(0).IsTrue());
    EXPECT_TRUE(ScriptInput::GetKey(QuarnEngine::KeyCode::Mouse0).IsTrue());
    const QuarnEngine::Vector3 mouse = ScriptInput::GetMousePosition();
    EXPECT_EQ(0.0f, mouse.z);
    EndFrame();

    // Nothing happened: both read stationary without a delta.
    StartFrame(3);
    for (int32_t i = 0; i < 2; ++i)
    {
        const ScriptTouch touch = ScriptInput::GetTouch(i);
        EXPECT_EQ(QuarnEngine::TouchPhase::Stationary, touch.GetPhase()) << i;
        EXPECT_EQ(0.0f, touch.m_PositionDelta.x) << i;
        EXPECT_EQ(0.0f, touch.m_PositionDelta.y) << i;
    }
    // The emulated button is still held in the second frame of the touch but no longer newly
    // pressed.
    EXPECT_TRUE(ScriptInput::GetMouseButton(0).IsTrue());
    EXPECT_FALSE(ScriptInput::GetMouseButtonDown(0).IsTrue());
    EndFrame();

    StartFrame(4);
    // Finger 7 is still at index 0, as it was when it began.
    const ScriptTouch moved = ScriptInput::GetTouch(0);
    EXPECT_EQ(QuarnEngine::TouchPhase::Moved, moved.GetPhase());
    EXPECT_EQ(40.0f, moved.m_PositionDelta.x);  // 20 points on a screen of two pixels a point
    EndFrame();

    StartFrame(5);
    // A touch that ended is still listed in the frame of its end, so a script can see the Ended
    // phase; it is gone one frame later.
    EXPECT_EQ(QuarnEngine::TouchPhase::Ended, ScriptInput::GetTouch(0).GetPhase());
    EndFrame();
    StartFrame(6);
    // The touch that remains is finger 8.
    EXPECT_EQ(1, ScriptInput::get_touchCount());
    EndFrame();
}

TEST_F(ScriptingAPI_Input, AtMost128TouchesAreListed)
{
    // Two fingers more than the list can hold.
    for (int64_t finger = 0; finger < 130; ++finger)
        Touch(1, finger, kShellTouchBegan, static_cast<float>(finger), 10.0f);
    // The capture has to exist before the frame starts, because the messages are logged while the
    // frame's touches are taken in.
    LogCapture log;
    StartFrame(1);
    // One message for each finger turned away: 130 - 128 = 2.
    EXPECT_EQ(2, log.Count("Out of free touches!"));
    EXPECT_EQ(128, ScriptInput::get_touchCount());
    // The last listed touch is finger 127, so the surplus fingers are refused and do not push out
    // earlier ones.
    EXPECT_EQ(127, ScriptInput::GetTouch(127).GetFingerId());
    EndFrame();
}

TEST_F(ScriptingAPI_Input, TheCompositionIsStoredAndRead)
{
    // The test works in both directions: what the script sets is read from the native manager, and
    // what is set natively is read by the script.
    ScriptInput::set_imeCompositionMode(QuarnEngine::IMECompositionMode::On);
    EXPECT_EQ(1, scope.input.GetIMECompositionMode());
    scope.input.SetCompositionString("kana");
    EXPECT_EQ("kana", mr::StringToUtf8(ScriptInput::get_compositionString()));
    ScriptInput::SetCompositionCursorPos(QuarnEngine::Vector2(3.0f, 4.0f));
    EXPECT_EQ(3.0f, scope.input.GetCompositionCursorPos().x);
    EXPECT_EQ(4.0f, scope.input.GetCompositionCursorPos().y);
    // The scroll delta is set on the manager directly, with only y non-zero, and must reach the
    // script with its sign.
    scope.input.SetScrollDelta(Vector2f(0.0f, -2.0f));
    EXPECT_EQ(-2.0f, ScriptInput::GetMouseScrollDelta().y);
}
