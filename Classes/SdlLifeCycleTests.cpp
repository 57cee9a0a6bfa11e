#include "Classes/SdlLifeCycle.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Testing/LifeCycleTestSupport.h"
#include "Classes/Testing/XvfbTestSupport.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Kits/Shell/ShellOpenURL.h"
#include "Kits/Shell/ShellTouch.h"

namespace
{
// Every test gets its own X server; SDL talks to it through X11.
class Shell_SdlLifeCycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (xvfbtest::FindXvfb().empty())
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the windowed host is not tested";
        m_Server = std::make_unique<xvfbtest::XvfbServer>();
        ASSERT_TRUE(m_Server->IsRunning()) << m_Server->Error();
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        m_HadDriver = driver != nullptr;
        m_PreviousDriver = driver != nullptr ? driver : "";
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    void TearDown() override
    {
        if (m_Server == nullptr)
            return;
        if (m_HadDriver)
            setenv("SDL_VIDEODRIVER", m_PreviousDriver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        m_Server.reset();
        GetShellState() = ShellState{};
    }

    std::unique_ptr<xvfbtest::XvfbServer> m_Server;
    std::string m_PreviousDriver;
    bool m_HadDriver = false;
};

TEST_F(Shell_SdlLifeCycle, LifeCycleScriptsAsWindowEvents)
{
    lifecycletest::CheckLifeCycleCases([]() -> std::unique_ptr<LifeCycleHost> {
        auto host = std::make_unique<SdlLifeCycle>("/bundle", 64, 48);
        if (!host->IsReady())
            return nullptr;
        return host;
    });
}

TEST_F(Shell_SdlLifeCycle, ShownFramesFillTheWindow)
{
    SdlLifeCycle host("/bundle", 64, 48);
    ASSERT_TRUE(host.IsReady());
    EXPECT_EQ(GetShellHost(), &host) << "the window is the shell's host while it lives";
    // A 2 x 2 frame: red, green on top, blue, white below; scaled to the window.
    const uint8_t frame[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ShellHostPresentFrame(nullptr, frame, 2, 2);
    EXPECT_EQ(host.GetShownFrameCount(), 1);
    struct Probe
    {
        int x, y;
        uint8_t r, g, b;
    };
    const Probe probes[] = {{4, 4, 255, 0, 0}, {60, 4, 0, 255, 0}, {4, 44, 0, 0, 255}, {60, 44, 255, 255, 255}};
    for (const Probe& p : probes)
    {
        uint8_t rgba[4] = {};
        ASSERT_TRUE(host.ReadWindowPixel(p.x, p.y, rgba));
        EXPECT_EQ(rgba[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(rgba[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(rgba[2], p.b) << p.x << "," << p.y;
    }
}

class CountingTouchReceiver : public ShellTouchReceiver
{
public:
    void TouchesBegan(ShellTouch* const*, int count, const ShellTouchEvent&) override { began += count; }
    void TouchesMoved(ShellTouch* const*, int, const ShellTouchEvent&) override {}
    void TouchesEnded(ShellTouch* const*, int, const ShellTouchEvent&) override {}
    void TouchesCancelled(ShellTouch* const*, int, const ShellTouchEvent&) override {}
    int began = 0;
};

TEST_F(Shell_SdlLifeCycle, InputPumpingHandlesPendingTouchesAndLeavesOtherEventsQueued)
{
    SdlLifeCycle host("/bundle", 64, 48);
    ASSERT_TRUE(host.IsReady());
    EXPECT_NE(ShellGetGameView(), nullptr) << "the window's view is the game view";
    CountingTouchReceiver receiver;
    ShellTouchReceiver* previous = SetShellTouchReceiver(&receiver);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event warning = {};
    warning.type = SDL_APP_LOWMEMORY;
    SDL_PushEvent(&warning);
    SDL_Event finger = {};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    SDL_PushEvent(&finger);
    host.AcceptInput();
    SetShellTouchReceiver(previous);
    EXPECT_EQ(receiver.began, 1);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FINGERDOWN, SDL_FINGERMOTION), 0);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_APP_LOWMEMORY, SDL_APP_LOWMEMORY), 1);
}

TEST_F(Shell_SdlLifeCycle, TheIdleTimerIsTheWindowsScreenSaverSwitch)
{
    const bool wasDisabled = ShellIsIdleTimerDisabled();
    ShellSetIdleTimerDisabled(false);
    SdlLifeCycle host("/bundle", 64, 48);
    ASSERT_TRUE(host.IsReady());
    EXPECT_TRUE(host.IsScreenSaverAllowed()) << "the idle timer runs at start: the desktop may blank the screen";
    // A script's sleep timeout of -1 turns the idle timer off; the next
    // frame's input holds the screen saver off, and any other timeout lets
    // it run again.
    const bool steps[] = {true, false, true};
    for (bool disabled : steps)
    {
        ShellSetIdleTimerDisabled(disabled);
        host.AcceptInput();
        EXPECT_EQ(host.IsScreenSaverAllowed(), !disabled);
    }
    ShellSetIdleTimerDisabled(wasDisabled);
}

// The window hands a URL to the desktop's opener; the text is recorded
// first, and the opener before the window is back when it goes.
TEST_F(Shell_SdlLifeCycle, TheWindowInstallsTheDesktopsURLOpenerWhileItLives)
{
    const ShellURLOpener before = ShellSetURLOpener(nullptr);
    {
        SdlLifeCycle host("/bundle", 64, 48);
        ASSERT_TRUE(host.IsReady());
        const ShellURLOpener installed = ShellSetURLOpener(nullptr);
        EXPECT_NE(installed, nullptr);
        ShellSetURLOpener(installed);
    }
    EXPECT_EQ(ShellSetURLOpener(before), nullptr);
}

TEST_F(Shell_SdlLifeCycle, TheWindowsTextInputTypesIntoTheShownKeyboard)
{
    ShellKeyboard& keyboard = ShellGetKeyboard();
    keyboard.Reset();
    {
        SdlLifeCycle host("/bundle", 64, 48);
        ASSERT_TRUE(host.IsReady());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        const auto push = [](uint32_t type, const char* text, SDL_Keycode key) {
            SDL_Event event = {};
            event.type = type;
            if (type == SDL_TEXTINPUT)
                SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
            else
                event.key.keysym.sym = key;
            SDL_PushEvent(&event);
        };
        // Typed before any keyboard is shown: taken from the queue, lost.
        push(SDL_TEXTINPUT, "lost", 0);
        host.AcceptInput();
        EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT), 0);
        EXPECT_EQ(keyboard.GetText(), "");

        // The engine's request, shown at the next repaint.
        ShellKeyboardRequest request;
        request.text = "Name";
        keyboard.Show(request);
        keyboard.ResetVisibleState();
        keyboard.ShowNow();
        EXPECT_TRUE(SDL_IsTextInputActive()) << "the window takes text while the keyboard is shown";
        // The system keyboard covers the window's lower third, the text
        // field's toolbar sits on it.
        EXPECT_EQ(keyboard.GetKeyboardArea(), (ShellKeyboardRect{0, 32, 64, 16}));
        EXPECT_EQ(keyboard.GetToolbarFrame(), (ShellKeyboardRect{0, -8, 64, 40}));
        // An emoji typed into the window is refused.
        push(SDL_TEXTINPUT, "\xF0\x9F\x98\x80", 0);
        push(SDL_TEXTINPUT, "s!", 0);
        push(SDL_KEYDOWN, nullptr, SDLK_BACKSPACE);
        push(SDL_KEYDOWN, nullptr, SDLK_RETURN);
        host.AcceptInput();
        EXPECT_EQ(keyboard.GetText(), "Names");
        EXPECT_TRUE(keyboard.IsDone());
        EXPECT_FALSE(keyboard.IsCanceled());
        EXPECT_FALSE(SDL_IsTextInputActive());
    }
    keyboard.Reset();
}

TEST_F(Shell_SdlLifeCycle, TheDisplayLinkFollowsTheFrameRateUntilTheEngineQuits)
{
    // An engine at 30 frames per second that presents every frame and quits
    // on its fourth.
    lifecycletest::RecordingEngine engine;
    engine.targetRate = 30;
    SdlLifeCycle host("/bundle", 32, 32);
    ASSERT_TRUE(host.IsReady());
    host.SetOfferedAPIs(&lifecycletest::OffersGLES);
    QuarnAppController controller(engine, host);
    host.Attach(&controller);
    engine.onFrame = [&] {
        controller.CallbackPresent();
        if (engine.frames == 4)
            controller.QuitApplication();
    };
    lifecycletest::PrintedLines printed;
    EXPECT_EQ(host.Run(0), 0);
    EXPECT_TRUE(host.HasEnded());
    EXPECT_EQ(engine.frames, 4);
    EXPECT_EQ(host.GetDisplayLinkInterval(), 2);
    // The first frame at start (not presented) and the one shown after it,
    // then two ticks of two sixtieths each.
    EXPECT_EQ(host.GetTick(), 4);
    // The first frame is not presented.
    EXPECT_EQ(host.GetPresentCount(), 3);
    EXPECT_TRUE(GetShellState().resignedActive) << "no more frames after the quit";
}
}  // namespace
