// The producer side of a service's event archive: four container slots, the
// current one and the flush timer. The main thread queues events, changes
// the state and checks the timer once a frame; adding events, closing,
// saving and flushing containers run as jobs on the handler's scheduler,
// in the order they were queued.
//
// States: 0 not initialized, 3 stopped, 1 running, 2 paused. Events are
// accepted while running or paused; the timer runs only while running; the
// listener (the dispatcher) hears of closed containers only while running
// or paused. A container closes when it holds the maximum number of events,
// when an event asks for it (flag bit 0), when its timer expires or on a
// flush; with all four slots busy an event is dropped without a word.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "Runtime/Network/CloudServices/CloudJobScheduler.h"
#include "Runtime/Network/CloudServices/SessionContainer.h"

class CloudEventData;

class IDataProducerListener
{
public:
    // The container being filled was written to disk for the first time.
    virtual void OnContainerStarted(SessionContainer* container) = 0;
    // The container was closed; the listener may hold it (SetHeld).
    virtual void OnContainerClosed(SessionContainer* container) = 0;

protected:
    ~IDataProducerListener() {}
};

class SessionEventManager
{
public:
    enum State : int32_t
    {
        kNotInitialized = 0,
        kRunning = 1,
        kPaused = 2,
        kStopped = 3,
    };
    static constexpr int kSlotCount = 4;
    static constexpr int kNoSlot = 4;

    SessionEventManager() = default;
    SessionEventManager(const SessionEventManager&) = delete;
    SessionEventManager& operator=(const SessionEventManager&) = delete;

    bool Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Start(const std::string& sessionHeader, int32_t maxEventsPerContainer, int32_t flushTimeoutSeconds);
    bool Pause(bool flushNow);
    bool Flush();
    // Queued events are still added; then the current container is closed
    // (saved) on the scheduler, without telling the listener.
    bool Stop();
    void Shutdown() { m_State.store(kNotInitialized, std::memory_order_release); }
    // Takes one reference on the event.
    bool QueueEvent(CloudEventData* event);
    // Main thread, once a frame.
    void CheckFlushTimer();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    int32_t GetPendingCount() const { return m_Pending.load(std::memory_order_acquire); }
    int GetCurrentSlot() const { return m_CurrentSlot.load(std::memory_order_acquire); }
    SessionContainer& GetContainer(int slot) { return m_Containers[slot]; }
    bool IsFlushTimerRunning() const { return m_FlushTimerRunning.load(std::memory_order_acquire) != 0; }
    int32_t GetMaxEventsPerContainer() const { return m_MaxEvents.load(std::memory_order_acquire); }

private:
    struct AddJob
    {
        SessionEventManager* manager;
        CloudEventData* event;
    };
    static void RunAddJob(void* argument);
    static void RunFlushJob(void* argument);
    static void RunTimerJob(void* argument);
    static void RunStopJob(void* argument);

    void AddEvent(CloudEventData* event);
    bool AcquireContainer();
    void CloseContainer(SessionContainer& container);
    void SetCurrentSlot(int slot);
    void SetFlushTimerRunning(bool running);
    bool IsActive() const
    {
        const int32_t state = m_State.load(std::memory_order_acquire);
        return state == kRunning || state == kPaused;
    }

    std::atomic<int32_t> m_State{kNotInitialized};
    // A start after a pause sets these on the main thread while the worker
    // still runs the jobs queued before it.
    std::atomic<int32_t> m_MaxEvents{0};
    std::atomic<int32_t> m_FlushTimeout{0};
    std::mutex m_SessionHeaderMutex;
    std::string m_SessionHeader;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    SessionContainer m_Containers[kSlotCount];
    std::atomic<int32_t> m_CurrentSlot{kNoSlot};
    std::atomic<int32_t> m_Pending{0};
    std::atomic<int32_t> m_FlushTimerRunning{0};
    std::atomic<uint64_t> m_FlushTimerKey{0};
    uint64_t m_LastSeenTimerKey = 0;
    int32_t m_LastSeenTime = 0;
};
