/*
 * Feeds scripted SDL events and a virtual game controller to SdlInput and checks the touches, keys
 * and axes that come out at the other end. Each step has the same order: events are pumped into
 * the input, UpdateTouchesForFrame turns them into the frame's state, and then the state is
 * compared. SDL must be running before events are pushed or a pad is attached, so each test
 * creates its SdlScope first.
 */
#include "Kits/Shell/SdlInput.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Platform/iOS/Input/Testing/InputTestSupport.h"

namespace
{
using inputtest::InputScope;
using inputtest::TestView;

// SDL on its dummy video driver, with events and game controllers.
class SdlScope
{
public:
    SdlScope()
    {
        // SDL reads the driver's name while it starts, so the variable must be set before
        // SDL_Init. The dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0;
    }
    // The tests declare the scope before the SdlInput, so SDL shuts down only after the input is
    // destroyed.
    ~SdlScope() { SDL_Quit(); }

    // Pushes the events, then hands everything queued to the input.
    static int Pump(SdlInput& input, const std::vector<SDL_Event>& events)
    {
        // Each event is copied because SDL_PushEvent takes a pointer to a non-const event.
        for (SDL_Event event : events)
            SDL_PushEvent(&event);
        int handled = 0;
        SDL_Event event;
        // This also takes events that SDL queued itself, such as those of a controller coming or
        // going, which is why the tests pump with an empty list too.
        while (SDL_PollEvent(&event))
            handled += input.HandleEvent(event) ? 1 : 0;
        return handled;
    }

    bool ok = false;
};

// SDL gives finger positions as fractions of the window from 0 to 1, unlike the pixel positions of
// the mouse events below.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, Uint32 ms)
{
    SDL_Event event = {};
    event.type = type;
    event.tfinger.type = type;
    event.tfinger.timestamp = ms;
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = 1.0f;
    return event;
}

// The which field separates a real mouse, 0 in these tests, from presses that SDL derives from a
// finger, SDL_TOUCH_MOUSEID.
SDL_Event MouseButton(Uint32 type, Uint32 which, int x, int y)
{
    SDL_Event event = {};
    event.type = type;
    event.button.type = type;
    event.button.which = which;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The button mask makes this a drag with the left button held, from mouse 0 as the zeroed event
// leaves it.
SDL_Event MouseMotion(int x, int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// As the table below uses them, phase 0 is a new touch, 1 a moved one, 2 one that stayed and 3 one
// that ended. Positions are in pixels with y counted from the bottom.
struct SdlExpectedTouch
{
    int32_t phase;
    float x, y;
};

struct SdlFrame
{
    std::vector<SDL_Event> events;
    std::vector<SdlExpectedTouch> touches;
};

TEST(PlatformInput_SdlInput, FingersAndTheMouseReachTheSameSnapshots)
{
    SdlScope sdl;
    ASSERT_TRUE(sdl.ok) << SDL_GetError();
    InputScope scope;
    TestView view(320.0f, 480.0f);
    // The window has 640 x 960 pixels for the view's 320 x 480 points.
    SdlInput input(&view, 2.0f);

    // The rows build on each other, since a finger or button stays down until its up event. For
    // the first row, (160, 120) points times 2 is (320, 240) pixels from the top, and 960 - 240
    // gives y = 720. Mouse positions are already pixels, so (0, 0) becomes (0, 960). The empty
    // last row checks that ended touches are gone one frame later.
    const SdlFrame frames[] = {
        // A finger at (0.5, 0.25) of the view: (160, 120) points.
        {{Finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f, 1000)}, {{0, 320, 720}}},
        {{Finger(SDL_FINGERMOTION, 3, 0.5f, 0.5f, 1016)}, {{1, 320, 480}}},
        // A mouse press SDL made from the finger is not a second touch; the
        // real mouse is.
        {{MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 320, 480),
          MouseButton(SDL_MOUSEBUTTONDOWN, 0, 320, 240)},
         {{2, 320, 480}, {0, 320, 720}}},
        {{Finger(SDL_FINGERUP, 3, 0.5f, 0.5f, 1048), MouseMotion(0, 0)}, {{3, 320, 480}, {1, 0, 960}}},
        {{MouseButton(SDL_MOUSEBUTTONUP, 0, 0, 0)}, {{3, 0, 960}}},
        {{}, {}},
    };
    for (size_t f = 0; f < sizeof(frames) / sizeof(frames[0]); ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        SdlScope::Pump(input, frames[f].events);
        UpdateTouchesForFrame();
        const std::vector<Touch> touches = scope.Snapshot();
        // An assertion that stops the test, since the loop below indexes the expected touches by
        // the snapshot's size.
        ASSERT_EQ(touches.size(), frames[f].touches.size());
        for (size_t i = 0; i < touches.size(); ++i)
        {
            EXPECT_EQ(touches[i].phase, frames[f].touches[i].phase) << i;
            EXPECT_FLOAT_EQ(touches[i].position.x, frames[f].touches[i].x) << i;
            EXPECT_FLOAT_EQ(touches[i].position.y, frames[f].touches[i].y) << i;
        }
    }
    EXPECT_EQ(input.GetLiveTouchCount(), 0);
}

TEST(PlatformInput_SdlInput, SdlControllersAreTheFrameworksControllers)
{
    SdlScope sdl;
    ASSERT_TRUE(sdl.ok) << SDL_GetError();
    InputScope scope;
    TestView view(320.0f, 480.0f);
    SdlInput input(&view, 1.0f);
    ResetGameControllerSupport();

    // The pad declares the full set of controller axes and buttons, so the SDL_CONTROLLER
    // constants can serve as its raw indexes below.
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Scripted pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SdlScope::Pump(input, {});
    // The events of the attach are pumped first, and opening what is connected must still leave a
    // single entry for the pad.
    input.OpenConnectedControllers();
    ASSERT_EQ(input.GetControllerCount(), 1);
    // SDL finds a joystick by instance ID only while it is open, so a non-null result also shows
    // that the input opened it.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(joystick, nullptr);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_X, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    // Values set on a virtual joystick take effect at the next update, which queues the events
    // that the pump then delivers.
    SDL_GameControllerUpdate();
    SdlScope::Pump(input, {});
    UpdateTouchesForFrame();
    EXPECT_TRUE(scope.input.GetKey(KeyNameToCode("joystick 1 button 15")));
    EXPECT_TRUE(scope.input.GetKey(KeyNameToCode("joystick button 15")));
    EXPECT_FLOAT_EQ(scope.input.GetJoystickAxis(1, 15), 1.0f);
    EXPECT_FLOAT_EQ(scope.input.GetJoystickAxis(1, 1), 1.0f) << "SDL's down is the framework's minus y, reported negated";

    // The start button is the pause button: down for one poll.
    SDL_Event start = {};
    // The press is pushed as a bare event with no release after it, so the key must go up by
    // itself at the second poll.
    start.type = SDL_CONTROLLERBUTTONDOWN;
    start.cbutton.type = SDL_CONTROLLERBUTTONDOWN;
    start.cbutton.which = SDL_JoystickInstanceID(joystick);
    start.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    SdlScope::Pump(input, {start});
    scope.EndFrame();
    UpdateTouchesForFrame();
    EXPECT_TRUE(scope.input.GetKey(KeyNameToCode("joystick 1 button 0")));
    scope.EndFrame();
    UpdateTouchesForFrame();
    EXPECT_FALSE(scope.input.GetKey(KeyNameToCode("joystick 1 button 0")));

    // Detaching queues a removal event, and the controller is dropped only when the input handles
    // it in the pump.
    SDL_JoystickDetachVirtual(device);
    SdlScope::Pump(input, {});
    EXPECT_EQ(input.GetControllerCount(), 0);
}
}  // namespace
