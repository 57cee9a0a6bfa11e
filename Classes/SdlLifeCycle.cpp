/*
 * Runs the application inside an SDL window from one loop on the main thread. SDL's timer thread
 * pushes tick events, Run takes these and the window's events off SDL's queue, and HandleEvent
 * sends them on to the display link, the life cycle or SdlInput. A frame comes back in through
 * AcceptInput for its input and PresentFrame for its picture. The timer callback shares three
 * atomics with the main thread: the period, the pause flag and the flag that a tick is already
 * queued. The constructor stops at the first failure and the destructor undoes what was set up, so
 * IsReady has to be checked before Run.
 */
#include "Classes/SdlLifeCycle.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Kits/Shell/SdlInput.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellOpenURL.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// The game view of the window: touches land on it, in window pixels.
class SdlWindowView : public ShellView
{
public:
    SdlWindowView(float width, float height) : m_Width(width), m_Height(height) {}
    float GetBoundsWidth() const override { return m_Width; }
    float GetBoundsHeight() const override { return m_Height; }

private:
    float m_Width;
    float m_Height;
};

namespace
{
// The host's own SDL event types, from SDL_RegisterEvents.
enum
{
    // These are offsets, not event types: each is added to m_EventBase before use. A new event
    // goes before kSdlEventCount, which is the number of types asked of SDL.
    kSdlEventTick = 0,
    kSdlEventWake,
    kSdlEventScriptDone,
    kSdlEventCount,
};

// The same mask starts and quits the subsystems, which keeps SDL's per-subsystem counts balanced.
const uint32_t kTimerInit = SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS;

// The desktop's opener of URLs: SDL starts the desktop's URL program with
// the URL as its one argument (no command line is ever formed from it).
void OpenURLOnDesktop(const char* url)
{
    if (SDL_OpenURL(url) != 0)
        LogFormat(kLogModeWarning, 0, "Windowed host: the desktop could not open the URL (%s)", SDL_GetError());
}

// A variable that is set but empty counts as not set.
bool IsSet(const char* text) { return text != nullptr && text[0] != '\0'; }

// Turns an interval in sixtieths of a second into whole milliseconds, rounded down: 1 gives 16, 2
// gives 33, 3 gives 50. Zero and negative intervals count as 1. The result must not be 0, because
// a timer callback that returns 0 cancels its SDL timer.
uint32_t TimerMsForInterval(int32_t interval)
{
    const int32_t ms = (interval > 0 ? interval : 1) * 1000 / 60;
    return static_cast<uint32_t>(ms > 0 ? ms : 1);
}
}  // namespace

// Every early return leaves m_Window or m_Renderer null, so IsReady is false and the shell's host,
// game view and URL opener have not been touched.
SdlLifeCycle::SdlLifeCycle(const char* bundlePath, int width, int height, int processorCount)
    : LifeCycleHost(bundlePath, processorCount), m_Window(nullptr), m_Renderer(nullptr), m_Texture(nullptr),
      m_View(nullptr), m_Input(nullptr), m_PreviousHost(nullptr), m_Width(width > 0 ? width : 1),
      m_Height(height > 0 ? height : 1), m_TextureWidth(0), m_TextureHeight(0), m_EventBase(0), m_TimerId(0),
      m_TimerMs(TimerMsForInterval(1)), m_TickPending(false), m_LinkPausedForTimer(false), m_NextStep(0),
      m_ShownFrames(0), m_SdlStarted(false), m_Active(false), m_InBackground(false)
{
    // The player handles terminate signals itself; SDL draws without GL so
    // that the engine's context stays the current one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Keeps SDL from putting the window's surface, which the software renderer draws on, through
    // an accelerated renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!StartVideoWithWindows())
        return;
    // Set before anything else can fail, so that the destructor quits the subsystems even when no
    // window was opened.
    m_SdlStarted = true;
    // SDL hands out consecutive types and returns the first; with a base of 32768 the tick is
    // 32768, the wake 32769 and the script marker 32770.
    m_EventBase = SDL_RegisterEvents(kSdlEventCount);
    if (m_EventBase == static_cast<uint32_t>(-1))
    {
        LogFormat(kLogModeError, 0, "Windowed host: SDL has no event types left (%s)", SDL_GetError());
        return;
    }
    // The window is not made resizable, so m_Width and m_Height serve as its size from here on,
    // for the view, the screen bounds and the pixel checks.
    m_Window = SDL_CreateWindow("Quarn", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_Width, m_Height,
                                SDL_WINDOW_SHOWN);
    if (m_Window == nullptr)
    {
        LogFormat(kLogModeError, 0, "Windowed host: SDL could not open a window (%s)", SDL_GetError());
        return;
    }
    m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
    if (m_Renderer == nullptr)
    {
        LogFormat(kLogModeError, 0, "Windowed host: SDL could not draw into the window (%s)", SDL_GetError());
        return;
    }
    // Black stays the renderer's draw colour, so the clear in DrawPicture relies on this call too.
    SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_Renderer);
    SDL_RenderPresent(m_Renderer);
    // The view comes first because the input is built on it; ReleaseEngineMemory deletes them in
    // the opposite order.
    m_View = QUARN_NEW(SdlWindowView, kMemDefault)(static_cast<float>(m_Width), static_cast<float>(m_Height));
    m_Input = QUARN_NEW(SdlInput, kMemDefault)(m_View, 1.0f);
    ShellSetGameView(m_View);
    // Controllers are optional: when their subsystem does not start, the host is still ready.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        m_Input->OpenConnectedControllers();
    m_PreviousHost = SetShellHost(this);
    m_PreviousURLOpener = ShellSetURLOpener(&OpenURLOnDesktop);
    m_URLOpenerInstalled = true;
    ApplyIdleTimer();
}

bool SdlLifeCycle::StartVideoWithWindows()
{
    // Only a driver that shows windows will do: left to itself SDL falls
    // back to one that draws nowhere when the display named cannot be
    // reached, and the run would show nothing.
    const char* const drivers[] = {IsSet(std::getenv("DISPLAY")) ? "x11" : nullptr,
                                   IsSet(std::getenv("WAYLAND_DISPLAY")) ? "wayland" : nullptr};
    std::string failures;
    for (const char* driver : drivers)
    {
        if (driver == nullptr)
            continue;
        // Override priority is needed to win over an SDL_VIDEODRIVER set in the environment. The
        // hint is reset after the attempt so that it does not outlive it.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        const bool started = SDL_InitSubSystem(kTimerInit) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (started)
            return true;
        failures += std::string(failures.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
    }
    // Still empty only when both drivers were skipped, as each failed start adds its own entry.
    if (failures.empty())
        failures = "no display is named";
    LogFormat(kLogModeError, 0, "Windowed host: SDL could not start its video (%s)", failures.c_str());
    return false;
}

// Also called by the destructor, possibly a second time. The cleared pointers make AcceptInput
// return at once and HandleEvent drop input events, while the window itself stays open.
void SdlLifeCycle::ReleaseEngineMemory()
{
    QUARN_DELETE(m_Input, kMemDefault);
    m_Input = nullptr;
    // The game view is withdrawn only if it is still this one; a view set by someone else since
    // then stays.
    if (m_View != nullptr && ShellGetGameView() == m_View)
        ShellSetGameView(nullptr);
    QUARN_DELETE(m_View, kMemDefault);
    m_View = nullptr;
}

SdlLifeCycle::~SdlLifeCycle()
{
    // The timer goes first, since its callback works on this object.
    StopTimer();
    // Without the flag, a constructor that returned early would have its null m_PreviousURLOpener
    // installed over the opener in use.
    if (m_URLOpenerInstalled)
        ShellSetURLOpener(m_PreviousURLOpener);
    if (GetShellHost() == this)
        SetShellHost(m_PreviousHost);
    ReleaseEngineMemory();
    // The texture belongs to the renderer and the renderer to the window, hence this order.
    if (m_Texture != nullptr)
        SDL_DestroyTexture(m_Texture);
    if (m_Renderer != nullptr)
        SDL_DestroyRenderer(m_Renderer);
    if (m_Window != nullptr)
        SDL_DestroyWindow(m_Window);
    if (m_SdlStarted)
    {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        // SDL counts the starts of each subsystem, so this gives up only the host's own and
        // another user's video keeps running.
        SDL_QuitSubSystem(kTimerInit);
        // The last user of SDL also lets go of what SDL keeps process-wide
        // (its connection to the session bus among them).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
}

uint32_t SdlLifeCycle::GetWindowID() const { return m_Window != nullptr ? SDL_GetWindowID(m_Window) : 0; }

// The block is queued before the wake event is pushed, so the loop finds it when the wait ends.
// Without the event a block could sit for up to the 100 ms of Run's wait.
void SdlLifeCycle::ScheduleOnMainQueue(Block block, void* user)
{
    LifeCycleHost::ScheduleOnMainQueue(block, user);
    if (IsReady())
    {
        SDL_Event wake = {};
        wake.type = m_EventBase + kSdlEventWake;
        SDL_PushEvent(&wake);
    }
}

void SdlLifeCycle::CreateDisplayLink()
{
    LifeCycleHost::CreateDisplayLink();
    StartTimer();
}

void SdlLifeCycle::SetDisplayLinkInterval(int32_t interval)
{
    // The period is computed from the interval the base class reports afterwards, not from the
    // argument, so timer and display link go by the same value.
    LifeCycleHost::SetDisplayLinkInterval(interval);
    // The timer takes the new period from its next tick on.
    m_TimerMs.store(TimerMsForInterval(GetDisplayLinkInterval()));
}

// The timer thread reads its own atomic copy of the flag. The timer keeps running while paused and
// just queues nothing; a tick queued before the pause is stopped by the check in HandleTick.
void SdlLifeCycle::SetDisplayLinkPaused(bool paused)
{
    LifeCycleHost::SetDisplayLinkPaused(paused);
    m_LinkPausedForTimer.store(paused);
}

void SdlLifeCycle::ApplyIdleTimer()
{
    // SDL holds the screen saver off from its start; the application's idle
    // timer decides instead: running, the desktop may blank the screen.
    const bool allowed = !ShellIsIdleTimerDisabled();
    // Called at every frame's input, so SDL is only told of changes. The applied flag forces the
    // first call: with the idle timer disabled at start, allowed is false and would equal the
    // initial m_ScreenSaverAllowed.
    if (m_ScreenSaverApplied && allowed == m_ScreenSaverAllowed)
        return;
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
    m_ScreenSaverAllowed = allowed;
    m_ScreenSaverApplied = true;
}

bool SdlLifeCycle::IsScreenSaverAllowed() const
{
    return SDL_IsScreenSaverEnabled() == SDL_TRUE;
}

void SdlLifeCycle::AcceptInput()
{
    if (m_Input == nullptr)
        return;
    ApplyIdleTimer();
    SDL_PumpEvents();
    struct Range
    {
        uint32_t first;
        uint32_t last;
    };
    // Quit, window, low-memory and the host's own events lie outside these ranges and stay queued
    // for the main loop. Order is kept within a range but not between them: a waiting key is
    // handled before an earlier finger.
    const Range inputRanges[] = {
        {SDL_KEYDOWN, SDL_TEXTINPUT},
        {SDL_MOUSEMOTION, SDL_MOUSEWHEEL},
        {SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED},
        {SDL_FINGERDOWN, SDL_FINGERMOTION},
    };
    SDL_Event events[16];
    for (const Range& range : inputRanges)
    {
        int count;
        // Drains a range in batches: 40 waiting events come as 16, 16 and 8, and the next call
        // returns 0. A negative count, SDL's error, ends the loop as well.
        while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, range.first, range.last)) > 0)
        {
            for (int i = 0; i < count; ++i)
                m_Input->HandleEvent(events[i]);
        }
    }
}

void SdlLifeCycle::StartTimer()
{
    // An id of 0 means no timer, which is also what SDL returns on failure, so a failed start can
    // be tried again.
    if (!IsReady() || m_TimerId != 0)
        return;
    m_TimerId = SDL_AddTimer(m_TimerMs.load(), &TimerTick, this);
    if (m_TimerId == 0)
        LogFormat(kLogModeError, 0, "Windowed host: SDL could not start the display link's timer (%s)", SDL_GetError());
}

void SdlLifeCycle::StopTimer()
{
    if (m_TimerId != 0)
    {
        SDL_RemoveTimer(m_TimerId);
        m_TimerId = 0;
    }
}

// Runs on SDL's timer thread, so it touches only the atomics and m_EventBase, which is fixed
// before the timer starts.
uint32_t SdlLifeCycle::TimerTick(uint32_t, void* user)
{
    SdlLifeCycle* self = static_cast<SdlLifeCycle*>(user);
    // The pause is tested first so that a paused tick does not raise the pending flag. The
    // exchange returns the old value, so a tick is pushed only when none was waiting.
    if (!self->m_LinkPausedForTimer.load() && !self->m_TickPending.exchange(true))
    {
        SDL_Event tick = {};
        tick.type = self->m_EventBase + kSdlEventTick;
        // Any result but 1 means the event was not queued. The flag must then drop, or no later
        // tick would be pushed.
        if (SDL_PushEvent(&tick) != 1)
            self->m_TickPending.store(false);
    }
    // SDL takes the returned value as the delay to the next call, which is how a new interval
    // takes effect.
    return self->m_TimerMs.load();
}

int SdlLifeCycle::Run(int tickLimit)
{
    if (m_Controller == nullptr || !IsReady())
        return 1;
    // A stable sort keeps steps of the same tick in the order they were added.
    std::stable_sort(m_Script.begin(), m_Script.end(),
                     [](const LifeCycleStep& a, const LifeCycleStep& b) { return a.tick < b.tick; });
    m_NextStep = 0;
    // The window counts as active from launch, so the focus event of the newly opened window does
    // not deliver a second activation.
    m_Active = true;
    Launch();
    MarkLoopStarted();
    // The limit counts sixtieths, not frames: from tick 0 with an interval of 2, a limit of 10
    // handles five timer ticks.
    while (!HasEnded() && (tickLimit <= 0 || m_Tick < tickLimit))
    {
        RunQueuedBlocks();
        CheckTerminateRequest();
        // A block or a terminate request may have ended the application; waiting for another event
        // would only delay the exit.
        if (HasEnded())
            break;
        SDL_Event event;
        // The timeout only bounds how late a terminate signal is seen.
        if (SDL_WaitEventTimeout(&event, 100) != 0)
            HandleEvent(event);
    }
    StopTimer();
    return GetExitStatus();
}

void SdlLifeCycle::HandleEvent(const SDL_Event& event)
{
    // The host's types are known only at run time, so they are compared here and not in the
    // switch.
    if (event.type == m_EventBase + kSdlEventTick)
    {
        HandleTick();
        return;
    }
    // A wake has done its work by ending the wait in Run, and neither event may reach the input.
    if (event.type == m_EventBase + kSdlEventWake || event.type == m_EventBase + kSdlEventScriptDone)
        return;
    switch (event.type)
    {
    case SDL_WINDOWEVENT: HandleWindowEvent(event); break;
    case SDL_QUIT: Deliver(kLifeCycleTerminate); break;
    case SDL_APP_LOWMEMORY: Deliver(kLifeCycleMemoryWarning); break;
    default:
        if (m_Input != nullptr)
            m_Input->HandleEvent(event);
        break;
    }
}

// The two flags turn window events into changes of state, so a repeated event delivers nothing.
// Scripted events pass through here too and follow the same rule.
void SdlLifeCycle::HandleWindowEvent(const SDL_Event& event)
{
    if (event.window.windowID != GetWindowID())
        return;
    switch (event.window.event)
    {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!m_Active)
        {
            m_Active = true;
            Deliver(kLifeCycleBecomeActive);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (m_Active)
        {
            m_Active = false;
            Deliver(kLifeCycleResignActive);
        }
        break;
    // The focus loss that may follow finds m_Active already false and is not delivered twice.
    case SDL_WINDOWEVENT_MINIMIZED:
        // A window minimised while it had focus resigns first.
        if (m_Active)
        {
            m_Active = false;
            Deliver(kLifeCycleResignActive);
        }
        if (!m_InBackground)
        {
            m_InBackground = true;
            Deliver(kLifeCycleEnterBackground);
        }
        break;
    // Only the return to the foreground is delivered; becoming active waits for the focus event.
    case SDL_WINDOWEVENT_RESTORED:
        if (m_InBackground)
        {
            m_InBackground = false;
            Deliver(kLifeCycleEnterForeground);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE: Deliver(kLifeCycleTerminate); break;
    default: break;
    }
}

void SdlLifeCycle::HandleTick()
{
    // Cleared before the frame runs, so the timer can queue the next tick meanwhile. A frame
    // longer than several periods still leaves at most one tick waiting.
    m_TickPending.store(false);
    PlayScriptedSteps();
    CheckTerminateRequest();
    // A step played just above may have ended the application or paused the link, so both are
    // checked after the script.
    if (!HasEnded() && IsDisplayLinkRunning() && !IsDisplayLinkPaused())
        FireDisplayLink();
    // Time advances even when no frame was fired. The interval is read after the frame, so a frame
    // that changes the rate already counts with the new one.
    m_Tick += GetDisplayLinkInterval();
}

void SdlLifeCycle::PushScriptedEvent(int32_t lifeCycleEvent)
{
    SDL_Event event = {};
    if (lifeCycleEvent == kLifeCycleMemoryWarning)
    {
        event.type = SDL_APP_LOWMEMORY;
    }
    else
    {
        event.type = SDL_WINDOWEVENT;
        // HandleWindowEvent ignores events that do not carry this window's id.
        event.window.windowID = GetWindowID();
        switch (lifeCycleEvent)
        {
        case kLifeCycleBecomeActive: event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
        case kLifeCycleResignActive: event.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
        case kLifeCycleEnterBackground: event.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
        case kLifeCycleEnterForeground: event.window.event = SDL_WINDOWEVENT_RESTORED; break;
        case kLifeCycleTerminate: event.window.event = SDL_WINDOWEVENT_CLOSE; break;
        default: return;
        }
    }
    event.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

void SdlLifeCycle::PlayScriptedSteps()
{
    bool pushed = false;
    // Steps can fall between ticks: with an interval of 2, a step at 3 is not due at tick 2 and
    // plays at 4.
    while (m_NextStep < m_Script.size() && m_Script[m_NextStep].tick <= m_Tick)
    {
        PushScriptedEvent(m_Script[m_NextStep].event);
        ++m_NextStep;
        pushed = true;
    }
    // On a tick without steps the queue is left to the main loop.
    if (!pushed)
        return;
    SDL_Event done = {};
    done.type = m_EventBase + kSdlEventScriptDone;
    SDL_PushEvent(&done);
    // Everything queued up to the marker is handled now, in order: the
    // scripted events and whatever the window system sent before them.
    // (Taken from the queue directly: polling would stop at the end mark
    // of the main loop's last poll, which sits before them.)
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    {
        if (event.type == m_EventBase + kSdlEventScriptDone)
            break;
        // Handling the tick here would nest one HandleTick in another, so it is taken off and
        // dropped. The pending flag has to drop with it, or TimerTick would push no more; the
        // timer's next call brings a new one.
        if (event.type == m_EventBase + kSdlEventTick)
        {
            // A tick queued meanwhile waits for its turn.
            m_TickPending.store(false);
            continue;
        }
        HandleEvent(event);
    }
}

void SdlLifeCycle::PresentFrame(const uint8_t* rgbaTopDown, int width, int height)
{
    if (!IsReady() || rgbaTopDown == nullptr || width <= 0 || height <= 0)
        return;
    DrawPicture(rgbaTopDown, width, height);
    m_ShowingLaunch = false;
    // From the first frame on, this count makes ShowLaunchView ignore further pictures.
    ++m_ShownFrames;
}

void SdlLifeCycle::GetMainScreenBounds(float& outWidth, float& outHeight, float& outScale)
{
    outWidth = static_cast<float>(m_Width);
    outHeight = static_cast<float>(m_Height);
    outScale = 1.0f;
}

void SdlLifeCycle::ShowLaunchView(const uint8_t* rgbaTopDown, int width, int height)
{
    // A launch view that goes keeps its picture until the game's frame.
    if (!IsReady() || rgbaTopDown == nullptr || width <= 0 || height <= 0 || m_ShownFrames > 0)
        return;
    DrawPicture(rgbaTopDown, width, height);
    m_ShowingLaunch = true;
}

// Expects 8-bit RGBA rows, top row first and without padding. The texture is kept while the size
// stays the same; after a failed creation it is null with size 0, so the next picture tries again.
void SdlLifeCycle::DrawPicture(const uint8_t* rgbaTopDown, int width, int height)
{
    if (m_Texture == nullptr || m_TextureWidth != width || m_TextureHeight != height)
    {
        if (m_Texture != nullptr)
            SDL_DestroyTexture(m_Texture);
        m_Texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
        m_TextureWidth = m_Texture != nullptr ? width : 0;
        m_TextureHeight = m_Texture != nullptr ? height : 0;
        if (m_Texture == nullptr)
        {
            LogFormat(kLogModeError, 0, "Windowed host: SDL could not make the frame's texture (%s)", SDL_GetError());
            return;
        }
    }
    // The last argument is the bytes per row: 256 for a picture 64 pixels wide.
    SDL_UpdateTexture(m_Texture, nullptr, rgbaTopDown, width * 4);
    SDL_RenderClear(m_Renderer);
    // Null rectangles stretch the whole picture over the whole window, whatever its proportions: a
    // 2 x 2 frame in a 64 x 48 window gives each pixel 32 x 24.
    SDL_RenderCopy(m_Renderer, m_Texture, nullptr, nullptr);
    SDL_RenderPresent(m_Renderer);
}

bool SdlLifeCycle::ReadWindowPixel(int x, int y, uint8_t outRgba[4]) const
{
    // Valid coordinates end one short of the size: 0 to 63 for a width of 64.
    if (!IsReady() || x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return false;
    SDL_Rect rect = {x, y, 1, 1};
    return SDL_RenderReadPixels(m_Renderer, &rect, SDL_PIXELFORMAT_RGBA32, outRgba, 4) == 0;
}
