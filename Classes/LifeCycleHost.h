// What the Linux hosts share as the platform side of the application
// controller: the main queue (blocks run in a later turn of the host's
// loop), the display link's state (created, frame interval, paused during a
// repaint), the graphics the device offers (the player's display, or a
// check of its own in tests), the process end, and a script of life-cycle
// events by display-link tick (become active, resign, background,
// foreground, memory warning, terminate), which each host delivers the way
// its platform does. HeadlessLifeCycle plays them on a virtual clock;
// SdlLifeCycle turns them into SDL window events of its window.
//
// A host launches the controller (will and did finish launching, then
// become active), and ends on a terminate event (the controller shuts the
// engine down), when the engine's quit reaches ExitProcess, when the frame
// limit is reached (as a termination) or when a terminate signal arrived
// (RequestTerminate, as a termination). Main thread only, except
// RequestTerminate.
#pragma once

#include <cstdint>

#include "Classes/QuarnAppController.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class PlayerDisplay;

enum LifeCycleEvent : int32_t
{
    kLifeCycleBecomeActive = 0,
    kLifeCycleResignActive,
    kLifeCycleEnterBackground,
    kLifeCycleEnterForeground,
    kLifeCycleMemoryWarning,
    kLifeCycleTerminate,
    // The device turns to portrait, portrait upside down, landscape right or
    // landscape left (the headless host; the view system rotates the root
    // controller when it may).
    kLifeCycleRotateToPortrait,
    kLifeCycleRotateToPortraitUpsideDown,
    kLifeCycleRotateToLandscapeRight,
    kLifeCycleRotateToLandscapeLeft,
};

struct LifeCycleStep
{
    int tick;
    int32_t event;
};

class LifeCycleHost : public AppControllerPlatform
{
public:
    LifeCycleHost(const char* bundlePath, int processorCount);
    virtual ~LifeCycleHost() {}

    // The controller the host drives (not owned).
    void Attach(QuarnAppController* controller) { m_Controller = controller; }
    void SetScript(const LifeCycleStep* steps, size_t count);
    // Which APIs the device offers (none by default: a device without
    // graphics) when no display is set.
    void SetOfferedAPIs(bool (*offers)(int32_t api)) { m_Offers = offers; }
    // The display the engine renders to and presents through (not owned).
    void SetDisplay(PlayerDisplay* display) { m_Display = display; }
    // After this many engine frames the host terminates the application
    // (0: no limit).
    void SetFrameLimit(int frames) { m_FrameLimit = frames > 0 ? frames : 0; }

    // Launch, then the host's loop until it ends; the exit status.
    virtual int Run(int tickLimit) = 0;
    // The engine's memory is about to go: the host frees what it keeps
    // there (nothing by default).
    virtual void ReleaseEngineMemory() {}

    // A terminate signal: the next turn of a running host's loop terminates
    // the application. Async-signal-safe. Clearing the request also forgets
    // that a loop started (a new run starts up again).
    static void RequestTerminate();
    static void ClearTerminateRequest();
    static bool IsTerminateRequested();
    // Whether a host's loop has begun turning since the request was last
    // cleared: from then on a request is seen on the loop's next turn (or
    // by the shut-down that follows it); before, during start-up, nothing
    // looks at it. Hosts mark it when their loop begins. Async-signal-safe.
    static void MarkLoopStarted();
    static bool HasLoopStarted();

    // AppControllerPlatform
    void ScheduleOnMainQueue(Block block, void* user) override;
    void CreateDisplayLink() override { m_LinkCreated = true; }
    void SetDisplayLinkInterval(int32_t interval) override { m_Interval = interval > 0 ? interval : 1; }
    void SetDisplayLinkPaused(bool paused) override { m_LinkPaused = paused; }
    bool OffersRenderingAPI(int32_t api) override;
    void GfxInited(int32_t api) override;
    void PresentDisplays() override;
    void ExitProcess(int status) override;
    const char* GetBundlePath() override { return m_BundlePath; }
    int GetProcessorCount() override { return m_ProcessorCount; }
    // The main screen is the display: its size in points at scale 1 (the
    // connected main screen's without a display).
    void GetMainScreenBounds(float& outWidth, float& outHeight, float& outScale) override;
    // The display's surface keeps the pixel size it was made with; a
    // re-creation records the parameters it was asked for (a size other than
    // the display's is reported once per size and not applied).
    bool GetMainSurfaceState(GameSurfaceState& outState) override;
    void RecreateMainSurface(const GameSurfaceParams& params) override;

    int GetTick() const { return m_Tick; }
    int GetPresentCount() const { return m_Presents; }
    bool HasEnded() const { return m_Ended; }
    int GetExitStatus() const { return m_ExitStatus; }
    bool IsDisplayLinkRunning() const { return m_LinkCreated; }
    bool IsDisplayLinkPaused() const { return m_LinkPaused; }
    int32_t GetDisplayLinkInterval() const { return m_Interval; }

protected:
    // Will and did finish launching, then become active.
    void Launch();
    // Blocks queued so far; blocks they queue wait for the next turn.
    void RunQueuedBlocks();
    // The controller's callback for the event; a terminate ends the host.
    void Deliver(int32_t event);
    // Whether the display link fires on the current tick.
    bool LinkFires() const;
    // The display link's tick: the repaint, then the frame limit and a
    // pending terminate signal.
    void FireDisplayLink();
    // A pending terminate signal terminates the application.
    void CheckTerminateRequest();
    bool FrameLimitReached() const;

    QuarnAppController* m_Controller;
    dynamic_array<LifeCycleStep> m_Script;
    int m_Tick;

private:
    struct Queued
    {
        Block block;
        void* user;
    };
    // The main queue is held in place: it outlives the engine's memory.
    enum { kMaxQueued = 64 };

    const char* m_BundlePath;
    int m_ProcessorCount;
    bool (*m_Offers)(int32_t api);
    PlayerDisplay* m_Display;
    Queued m_Queue[kMaxQueued];
    int m_QueuedCount;
    int32_t m_Interval;
    int m_Presents;
    int m_ExitStatus;
    int m_FrameLimit;
    bool m_LinkCreated;
    bool m_LinkPaused;
    bool m_Ended;
    bool m_HasSurface;
    GameSurfaceState m_Surface;
};
