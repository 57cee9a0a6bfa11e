// The one-thread job queue of a cloud service handler, as the archive and
// the dispatcher use it: jobs run one at a time, in the order in which they
// were scheduled. A job function takes one pointer argument.
#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/Mutex.h"

class JobQueue;

class ICloudJobScheduler
{
public:
    typedef void (*JobFunction)(void* argument);

    virtual bool Start() = 0;
    // Jobs still queued run first.
    virtual bool Stop() = 0;
    // The scheduler must be started.
    virtual bool ScheduleJob(JobFunction function, void* argument) = 0;
    virtual ~ICloudJobScheduler() {}
};

// A private job queue with one low-priority worker ("CloudJobScheduler",
// thread "Worker Thread", 32 KiB stack). Each job depends on the one
// scheduled before it, so they run in order, one at a time. Stop lets the
// worker finish every queued job before it exits.
class CloudJobScheduler : public ICloudJobScheduler
{
public:
    enum
    {
        kStackSize = 0x8000,
        kQueueOptions = 2,
        kWorkerPriority = 1,
    };

    CloudJobScheduler() = default;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;
    ~CloudJobScheduler() override { Stop(); }

    bool Start() override;
    bool Stop() override;
    // False when not started.
    bool ScheduleJob(JobFunction function, void* argument) override;

    bool IsStarted() const { return m_Queue != nullptr; }
    JobQueue* GetQueue() const { return m_Queue; }

private:
    Mutex m_Mutex;
    JobQueue* m_Queue = nullptr;
    JobFence m_Last;
};
