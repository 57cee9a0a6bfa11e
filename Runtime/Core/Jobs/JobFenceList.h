// One fence for many for-each jobs. The list collects the fences of the jobs
// added to it; sealing replaces them by the fence of a single job that
// completes once all of them have, so a consumer waits on one fence without
// knowing how many producers there were. The fence array lives in job
// scratch memory (label TempJobAlloc) and is freed by the sealing job.
#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

class JobFenceList
{
public:
    JobFenceList() = default;
    // Waits for everything still referenced.
    ~JobFenceList();

    JobFenceList(const JobFenceList&) = delete;
    JobFenceList& operator=(const JobFenceList&) = delete;

    // Syncs the old list (or sealed fence) and starts a new list with room
    // for `capacity` fences.
    void Reset(int capacity);
    // Schedules a for-each job on the global queue and appends its fence.
    // False (with an error) when the list is full, sealed or was never Reset.
    bool AddForEach(JobForEachFunc function, void* userData, int iterationCount, const JobFence& dependency,
                    JobFunc combine, int flags = 0);
    // Marks the list complete and replaces it by the fence of one job that
    // depends on the first fence, waits for all the others and frees the list.
    void Seal(int flags = 0);
    // Waits for everything and leaves the list empty (neither list nor fence).
    void Sync();

    bool IsSealed() const { return m_Block == nullptr && m_Fence.IsScheduled(); }
    int GetCount() const;
    int GetCapacity() const;
    // The sealed fence; empty before Seal.
    const JobFence& GetFence() const { return m_Fence; }

    struct Block;

private:
    Block* m_Block = nullptr;
    JobFence m_Fence;
};
