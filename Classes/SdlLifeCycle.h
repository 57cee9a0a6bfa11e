// The windowed host: the platform side of the application controller in an
// SDL2 window. The display link is an SDL timer at the frame interval (one
// tick event at a time: a tick not yet handled is not queued again); the
// window's focus is become/resign active, minimising and restoring it are
// background and foreground, SDL's low-memory event is the memory warning,
// and closing the window (or SDL's quit) terminates the application. Shown
// frames are drawn into the window through SDL's software renderer (no GL
// context of SDL's own competes with the engine's). Fingers, the mouse and
// game controllers reach the engine through SdlInput, on the window's view,
// which is the shell's game view while the host lives.
//
// The life-cycle script is played as SDL window events of the window: the
// events of a tick are queued before that tick's repaint and handled like
// the window system's own. Ticks count sixtieths of a second, as the
// headless host's do: each timer tick advances by the frame interval.
//
// The host installs itself as the shell's host (ShellHost.h) while it
// lives. Main thread only; the timer only queues events.
#pragma once

#include <atomic>
#include <cstdint>

#include "Classes/LifeCycleHost.h"
#include "Kits/Shell/ShellHost.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
class SdlInput;
class SdlWindowView;

class SdlLifeCycle : public LifeCycleHost, public ShellHost
{
public:
    // Opens SDL's video, timers and events and a shown window of the size
    // (pixels). A failure is logged with SDL's reason; IsReady tells.
    SdlLifeCycle(const char* bundlePath, int width, int height, int processorCount = 4);
    ~SdlLifeCycle() override;
    SdlLifeCycle(const SdlLifeCycle&) = delete;
    SdlLifeCycle& operator=(const SdlLifeCycle&) = delete;

    bool IsReady() const { return m_Window != nullptr && m_Renderer != nullptr; }

    // Launch, then SDL's events until the application ended or `tickLimit`
    // ticks ran (0: no limit); the exit status.
    int Run(int tickLimit) override;

    // LifeCycleHost
    void ScheduleOnMainQueue(Block block, void* user) override;
    void CreateDisplayLink() override;
    void SetDisplayLinkInterval(int32_t interval) override;
    void SetDisplayLinkPaused(bool paused) override;
    // The frame's input pumping: pending keyboard, text, fingers, mouse and
    // controller events are handled at once; other events keep their place.
    void AcceptInput() override;

    // The window's input and view go (no more input is handled).
    void ReleaseEngineMemory() override;

    // ShellHost: the frame fills the window.
    void PresentFrame(const uint8_t* rgbaTopDown, int width, int height) override;
    // The launch picture fills the window until the first frame is shown;
    // the launch view going away leaves it there until then.
    void ShowLaunchView(const uint8_t* rgbaTopDown, int width, int height) override;
    bool ShowsLaunchView() const override { return true; }
    bool IsShowingLaunchView() const { return m_ShowingLaunch; }
    // The window is the main screen: its size in points at scale 1 (the
    // player's display has the same size).
    void GetMainScreenBounds(float& outWidth, float& outHeight, float& outScale) override;

    // How many frames the window showed; the window's pixel at (x, y) from
    // its renderer (false when it cannot be read).
    int GetShownFrameCount() const { return m_ShownFrames; }
    // SDL's screen-saver switch, which follows the application's idle timer
    // (ShellDevice.h) at every frame's input: allowed while the timer runs.
    bool IsScreenSaverAllowed() const;
    void ApplyIdleTimer();
    bool ReadWindowPixel(int x, int y, uint8_t outRgba[4]) const;
    uint32_t GetWindowID() const;

private:
    // SDL's video on a driver that shows windows (x11 when DISPLAY is set,
    // wayland when WAYLAND_DISPLAY is), with its timer and events; false
    // (logged) when none starts.
    bool StartVideoWithWindows();
    static uint32_t TimerTick(uint32_t intervalMs, void* user);
    void HandleEvent(const SDL_Event& event);
    void HandleWindowEvent(const SDL_Event& event);
    void HandleTick();
    // Queues the SDL events of the scripted steps due by the current tick,
    // then handles every queued event up to them.
    void PlayScriptedSteps();
    void PushScriptedEvent(int32_t event);
    void StartTimer();
    void StopTimer();

    void DrawPicture(const uint8_t* rgbaTopDown, int width, int height);

    SDL_Window* m_Window;
    SDL_Renderer* m_Renderer;
    bool m_ShowingLaunch = false;
    SDL_Texture* m_Texture;
    SdlWindowView* m_View;
    SdlInput* m_Input;
    ShellHost* m_PreviousHost;
    int m_Width;
    int m_Height;
    int m_TextureWidth;
    int m_TextureHeight;
    uint32_t m_EventBase;
    int m_TimerId;
    std::atomic<uint32_t> m_TimerMs;
    std::atomic<bool> m_TickPending;
    std::atomic<bool> m_LinkPausedForTimer;
    size_t m_NextStep;
    int m_ShownFrames;
    bool m_SdlStarted;
    bool m_Active;
    bool m_InBackground;
    // The opener of URLs the window installs (the desktop's) and the one it
    // replaced.
    void (*m_PreviousURLOpener)(const char* url) = nullptr;
    bool m_URLOpenerInstalled = false;
    bool m_ScreenSaverApplied = false;
    bool m_ScreenSaverAllowed = false;
};
