// The windowed host's input reaches the gesture kit's touch manager like the
// headless host's: SDL's finger and mouse events on an SDL window of a
// private X server become the engine's touches on the game view and, in the
// next frame, the manager's events. Skipped without Xvfb.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Testing/XvfbTestSupport.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/SdlInput.h"

namespace
{
// The list sits behind a function because the event handler below is a plain function with no
// object of its own to write to. It outlives a single test, so the test clears it before it counts
// on the contents.
std::vector<std::string>& WindowTouchesHeard()
{
    static std::vector<std::string> lines;
    return lines;
}

// One handler serves both events: the label bound when the delegate is made arrives as the first
// argument and tells "began" from "ended". An event may carry several touches, and each becomes
// its own line.
void HeardWindowTouches(ManagedString* label, ManagedObject*, Gestures::TouchEventArgs* args)
{
    for (int32_t i = 0; i < args->touches->length; ++i)
    {
        const Gestures::TouchPoint* touch = args->touches->Get(i);
        char text[96];
        // %g drops the fraction of whole numbers, so a position of 160.0 is written as 160 and the
        // expected lines stay short.
        std::snprintf(text, sizeof(text), "%s %d@%g,%g", mr::StringToUtf8(label).c_str(), static_cast<int>(touch->id),
                      static_cast<double>(touch->position.x), static_cast<double>(touch->position.y));
        WindowTouchesHeard().push_back(text);
    }
}

// The finger position is a fraction of the window from 0 to 1, as SDL defines it, not a pixel.
// Device 1 and finger 4 are the same for press and release, which is what makes them one touch.
SDL_Event WindowFinger(Uint32 type, float x, float y)
{
    SDL_Event event = {};
    event.type = type;
    event.tfinger.type = type;
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = 4;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = 1.0f;
    return event;
}

// Unlike the finger, the mouse is given in window pixels counted from the top left corner. The
// state has to agree with the type, so it is derived from it.
SDL_Event WindowMouse(Uint32 type, int x, int y)
{
    SDL_Event event = {};
    event.type = type;
    event.button.type = type;
    event.button.which = 0;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}

TEST(Gestures_Window, MouseAndFingerTouchesReachTheSameEvents)
{
    if (xvfbtest::FindXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the windowed host's input is not tested";
    ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
    xvfbtest::XvfbServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The value is copied because setenv may invalidate the text that getenv pointed to.
    // Afterwards the pointer serves only to tell an unset variable from a set one.
    const std::string previousDriver = driver != nullptr ? driver : "";
    // SDL picks its video driver inside SDL_Init, so the variable has to be set before that call.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("Quarn", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 0);
    // An expectation rather than an assertion: an assertion would leave the test here and skip
    // SDL_Quit and the restoring of the environment.
    EXPECT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner scope destroys the input and the world before the window and SDL go away.
        auto world = std::make_unique<gameplaytest::GameplayWorld>();
        world->MakeMainCamera(QuarnEngine::Vector2(0.0f, 0.0f), 2.4f);
        Gestures::TouchManager* manager = world->MakeTouchManager();
        manager->add_TouchesBegan(
            mr::DelegateFromFunction<Gestures::TouchEventHandler>(mr::StringFromUtf8("began"), &HeardWindowTouches));
        manager->add_TouchesEnded(
            mr::DelegateFromFunction<Gestures::TouchEventHandler>(mr::StringFromUtf8("ended"), &HeardWindowTouches));
        world->Frames(1);
        WindowTouchesHeard().clear();

        SdlInput input(gameplaytest::GameplayWorld::GameView(), 1.0f);
        // Polling until the queue is empty also passes on events the window itself raised. The
        // frame after each event lets the manager see press and release in separate frames.
        auto deliver = [&](SDL_Event event) {
            SDL_PushEvent(&event);
            SDL_Event polled;
            while (SDL_PollEvent(&polled))
                input.HandleEvent(polled);
            world->Frames(1);
        };
        deliver(WindowFinger(SDL_FINGERDOWN, 0.5f, 0.5f));
        deliver(WindowFinger(SDL_FINGERUP, 0.5f, 0.5f));
        deliver(WindowMouse(SDL_MOUSEBUTTONDOWN, 80, 120));
        deliver(WindowMouse(SDL_MOUSEBUTTONUP, 80, 120));
        // The engine's y runs upwards. On a view of 320 by 480 the finger at 0.5, 0.5 gives
        // 160,240, while the mouse at 80,120 from the top gives 80 and 480 - 120 = 360. SDL's
        // finger 4 is reported as touch 0, and the mouse gets 0 again because the finger was
        // lifted first.
        EXPECT_EQ(WindowTouchesHeard(),
                  std::vector<std::string>({"began 0@160,240", "ended 0@160,240", "began 0@80,360", "ended 0@80,360"}));
        EXPECT_EQ(input.GetLiveTouchCount(), 0);
    }
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_Quit();
    if (driver != nullptr)
        setenv("SDL_VIDEODRIVER", previousDriver.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}
}  // namespace
