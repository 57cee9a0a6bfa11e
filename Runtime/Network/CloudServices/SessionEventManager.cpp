#include "Runtime/Network/CloudServices/SessionEventManager.h"

#include "Runtime/Network/CloudServices/CloudEventData.h"

namespace
{
uint64_t MakeTimerKey(const SessionContainer& container)
{
    return (static_cast<uint64_t>(container.GetCreationTime()) << 32) | container.GetSlotIndex();
}
}  // namespace

bool SessionEventManager::Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (m_State.load(std::memory_order_acquire) != kNotInitialized)
        return false;
    m_Scheduler = scheduler;
    m_CurrentSlot.store(kNoSlot, std::memory_order_release);
    for (int i = 0; i < kSlotCount; ++i)
    {
        SessionContainer& container = m_Containers[i];
        container.Reset();
        container.SetSlotIndex(static_cast<uint16_t>(i));
        container.SetOwner(this);
        container.SetFolder(archiveFolder);
    }
    m_State.store(kStopped, std::memory_order_release);
    return true;
}

bool SessionEventManager::Start(const std::string& sessionHeader, int32_t maxEventsPerContainer, int32_t flushTimeoutSeconds)
{
    const int32_t state = m_State.load(std::memory_order_acquire);
    if (state == kNotInitialized)
        return false;
    if (state == kRunning)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_SessionHeaderMutex);
        m_SessionHeader = sessionHeader;
    }
    m_MaxEvents.store(maxEventsPerContainer, std::memory_order_release);
    m_FlushTimeout.store(flushTimeoutSeconds, std::memory_order_release);
    SetFlushTimerRunning(false);
    m_FlushTimerKey.store(0, std::memory_order_release);
    m_LastSeenTimerKey = 0;
    m_State.store(kRunning, std::memory_order_release);
    return true;
}

bool SessionEventManager::Pause(bool flushNow)
{
    if (m_State.load(std::memory_order_acquire) != kRunning)
        return false;
    m_State.store(kPaused, std::memory_order_release);
    if (flushNow)
        m_Scheduler->ScheduleJob(&RunFlushJob, this);
    return true;
}

bool SessionEventManager::Flush()
{
    if (m_State.load(std::memory_order_acquire) == kNotInitialized)
        return false;
    m_Scheduler->ScheduleJob(&RunFlushJob, this);
    return true;
}

bool SessionEventManager::Stop()
{
    if (!IsActive())
        return false;
    m_State.store(kStopped, std::memory_order_release);
    SetFlushTimerRunning(false);
    // The close runs behind every job queued so far, so it never races a
    // queued flush or timer job on the same container.
    m_Scheduler->ScheduleJob(&RunStopJob, this);
    return true;
}

bool SessionEventManager::QueueEvent(CloudEventData* event)
{
    if (!IsActive() || event == nullptr)
        return false;
    m_Pending.fetch_add(1, std::memory_order_acq_rel);
    event->SetOwner(this);
    event->Retain();
    AddJob* job = new AddJob{this, event};
    m_Scheduler->ScheduleJob(&RunAddJob, job);
    return true;
}

void SessionEventManager::RunAddJob(void* argument)
{
    AddJob* job = static_cast<AddJob*>(argument);
    SessionEventManager* manager = job->manager;
    CloudEventData* event = job->event;
    delete job;
    manager->AddEvent(event);
    event->Release();
    manager->m_Pending.fetch_sub(1, std::memory_order_acq_rel);
}

void SessionEventManager::RunFlushJob(void* argument)
{
    SessionEventManager* manager = static_cast<SessionEventManager*>(argument);
    const int slot = manager->m_CurrentSlot.load(std::memory_order_acquire);
    if (slot == kNoSlot)
        return;
    manager->SetFlushTimerRunning(false);
    manager->CloseContainer(manager->m_Containers[slot]);
}

void SessionEventManager::RunTimerJob(void* argument)
{
    SessionContainer* container = static_cast<SessionContainer*>(argument);
    SessionEventManager* manager = container->GetOwner();
    if (container->IsTimerArmed() && container->IsTimerExpired() && manager->IsActive())
        manager->CloseContainer(*container);
}

void SessionEventManager::RunStopJob(void* argument)
{
    SessionEventManager* manager = static_cast<SessionEventManager*>(argument);
    if (manager->m_State.load(std::memory_order_acquire) != kStopped)
        return;
    const int slot = manager->m_CurrentSlot.load(std::memory_order_acquire);
    if (manager->m_Pending.load(std::memory_order_acquire) == 0 && slot != kNoSlot)
        manager->CloseContainer(manager->m_Containers[slot]);
}

void SessionEventManager::SetCurrentSlot(int slot)
{
    int32_t expected = m_CurrentSlot.load(std::memory_order_acquire);
    while (!m_CurrentSlot.compare_exchange_weak(expected, slot, std::memory_order_acq_rel))
    {
    }
}

void SessionEventManager::SetFlushTimerRunning(bool running)
{
    int32_t expected = m_FlushTimerRunning.load(std::memory_order_acquire);
    while (!m_FlushTimerRunning.compare_exchange_weak(expected, running ? 1 : 0, std::memory_order_acq_rel))
    {
    }
}

bool SessionEventManager::AcquireContainer()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        SessionContainer& container = m_Containers[i];
        if (container.IsInUse())
            continue;
        container.SetInUse(true);
        {
            std::lock_guard<std::mutex> lock(m_SessionHeaderMutex);
            container.SetSessionHeader(m_SessionHeader);
        }
        SetCurrentSlot(i);
        return true;
    }
    SetCurrentSlot(kNoSlot);
    return false;
}

void SessionEventManager::AddEvent(CloudEventData* event)
{
    if (m_CurrentSlot.load(std::memory_order_acquire) == kNoSlot && !AcquireContainer())
        return;
    SessionContainer* container = &m_Containers[m_CurrentSlot.load(std::memory_order_acquire)];
    if (!event->GetGroup().empty())
    {
        if (!container->GetGroup().empty() && container->GetGroup() != event->GetGroup())
        {
            CloseContainer(*container);
            if (!AcquireContainer())
                return;
            container = &m_Containers[m_CurrentSlot.load(std::memory_order_acquire)];
        }
        container->SetGroup(event->GetGroup());
    }
    container->AddEvent(event);
    bool full = static_cast<int64_t>(container->GetEvents().size()) >= m_MaxEvents.load(std::memory_order_acquire);

    if (IsActive())
    {
        if ((event->GetFlags() & kCloudEventCloseContainer) != 0)
            full = true;
        else if ((event->GetFlags() & kCloudEventSaveContainer) != 0)
        {
            container->Save();
            if (m_Listener != nullptr && container->GetEvents().size() == 1)
                m_Listener->OnContainerStarted(container);
        }
        if (!container->IsTimerArmed() && !full)
        {
            m_FlushTimerKey.store(MakeTimerKey(*container), std::memory_order_release);
            container->SetTimerArmed(true);
            container->SetTimerExpired(false);
            SetFlushTimerRunning(true);
        }
        if (!full)
            return;
    }
    else if (!full && m_Pending.load(std::memory_order_acquire) != 1)
        return;  // stopped: events gather until the queue drains

    SetFlushTimerRunning(false);
    CloseContainer(*container);
}

void SessionEventManager::CloseContainer(SessionContainer& container)
{
    if (m_CurrentSlot.load(std::memory_order_acquire) == container.GetSlotIndex())
        SetCurrentSlot(kNoSlot);
    container.SetTimerArmed(false);
    container.SetTimerExpired(false);
    if (container.IsDirty())
        container.Save();
    if (m_Listener != nullptr && IsActive())
        m_Listener->OnContainerClosed(&container);
    if (!container.IsHeld())
        container.Reset();
}

void SessionEventManager::CheckFlushTimer()
{
    if (m_State.load(std::memory_order_acquire) != kRunning || !IsFlushTimerRunning())
        return;
    const int32_t now = static_cast<int32_t>(GetCloudServicesTime());
    const uint64_t key = m_FlushTimerKey.load(std::memory_order_acquire);
    if (key != m_LastSeenTimerKey)
    {
        m_LastSeenTimerKey = key;
        m_LastSeenTime = now;
    }
    if (now - m_LastSeenTime < m_FlushTimeout.load(std::memory_order_acquire))
        return;
    SetFlushTimerRunning(false);
    const int slot = static_cast<int>(key & 0xFFFF);
    if (slot >= kSlotCount)
        return;
    m_Containers[slot].SetTimerExpired(true);
    m_Scheduler->ScheduleJob(&RunTimerJob, &m_Containers[slot]);
}
