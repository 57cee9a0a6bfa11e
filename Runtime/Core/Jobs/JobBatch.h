// Collects single jobs and releases them to the workers together, so that a
// burst of small jobs costs one queue operation and one wake-up instead of
// one each. Fences handed out by Add are valid at once: waiting on one before
// the batch is kicked simply runs that job on the waiting thread.
#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

class JobQueue;

class JobBatch
{
public:
    enum
    {
        kUnlimited = -1,
        kWorkerCountLimit = -2,  // the queue's worker count, or 1 without workers
    };

    // flags: kJobFlagNoDefaultDependency drops the queue's default dependency
    // for jobs added without one. queue null means the global queue.
    explicit JobBatch(int flags = 0, int batchLimit = kUnlimited, JobQueue* queue = nullptr);
    // Kicks whatever is left.
    ~JobBatch();

    JobBatch(const JobBatch&) = delete;
    JobBatch& operator=(const JobBatch&) = delete;

    // Syncs and clears `fence` when set, then adds one job and stores its
    // fence. Reaching the batch limit kicks the batch.
    void Add(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency = JobFence());
    void Kick();

    int GetCount() const { return m_Count; }
    int GetLimit() const { return m_Limit; }

private:
    JobQueue* m_Queue;
    JobFence m_DefaultDependency;
    JobGroup* m_First;
    JobGroup* m_Last;
    int m_Count;
    int m_Limit;
};
