// The headless host's life cycle: the platform side of the application
// controller without a window. Its main queue runs queued blocks at the
// start of the next tick; its display link ticks on a virtual clock at 60
// ticks per second and repaints every `interval` ticks; its script names
// life-cycle events by tick (become active, resign, background, foreground,
// memory warning, terminate), the way the platform would deliver them.
// Main thread only.
#pragma once

#include <cstdint>

#include "Classes/QuarnAppController.h"
#include "Runtime/Core/Containers/dynamic_array.h"

enum HeadlessLifeCycleEvent : int32_t
{
    kLifeCycleBecomeActive = 0,
    kLifeCycleResignActive,
    kLifeCycleEnterBackground,
    kLifeCycleEnterForeground,
    kLifeCycleMemoryWarning,
    kLifeCycleTerminate,
};

struct HeadlessLifeCycleStep
{
    int tick;
    int32_t event;
};

class HeadlessLifeCycle : public AppControllerPlatform
{
public:
    explicit HeadlessLifeCycle(const char* bundlePath, int processorCount = 4);

    // The controller the script drives (not owned).
    void Attach(QuarnAppController* controller) { m_Controller = controller; }
    void SetScript(const HeadlessLifeCycleStep* steps, size_t count);
    // Launch (will and did finish launching, then become active), then ticks
    // until `tickLimit` ticks ran, the process ended or the script
    // terminated. Returns the exit status (0).
    int Run(int tickLimit);
    // One tick: queued blocks, scripted events of the tick, then the display
    // link when it fires on this tick.
    void Tick();

    // AppControllerPlatform
    void ScheduleOnMainQueue(Block block, void* user) override;
    void CreateDisplayLink() override { m_LinkCreated = true; }
    void SetDisplayLinkInterval(int32_t interval) override { m_Interval = interval; }
    void SetDisplayLinkPaused(bool paused) override { m_LinkPaused = paused; }
    bool OffersRenderingAPI(int32_t api) override;
    void PresentDisplays() override { ++m_Presents; }
    void ExitProcess(int status) override;
    const char* GetBundlePath() override { return m_BundlePath; }
    int GetProcessorCount() override { return m_ProcessorCount; }

    // Which APIs the device offers (none by default: a device without
    // graphics); the player's host sets its own check.
    void SetOfferedAPIs(bool (*offers)(int32_t api)) { m_Offers = offers; }
    int GetTick() const { return m_Tick; }
    int GetPresentCount() const { return m_Presents; }
    bool HasEnded() const { return m_Ended; }
    int GetExitStatus() const { return m_ExitStatus; }
    bool IsDisplayLinkRunning() const { return m_LinkCreated; }
    bool IsDisplayLinkPaused() const { return m_LinkPaused; }
    int32_t GetDisplayLinkInterval() const { return m_Interval; }

private:
    struct Queued
    {
        Block block;
        void* user;
    };

    QuarnAppController* m_Controller;
    const char* m_BundlePath;
    int m_ProcessorCount;
    bool (*m_Offers)(int32_t api);
    dynamic_array<Queued> m_Queue;
    dynamic_array<HeadlessLifeCycleStep> m_Script;
    int m_Tick;
    int32_t m_Interval;
    int m_Presents;
    int m_ExitStatus;
    bool m_LinkCreated;
    bool m_LinkPaused;
    bool m_Ended;
};
