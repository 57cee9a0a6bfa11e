#pragma once

// The GI kit's thread group on engine threads: one "EnlightenWorker" thread
// per worker, each woken by its start semaphore for one task record and
// answering on its done semaphore. ExecuteTaskList hands record i to thread
// i and returns when every thread is done. Threads start only when the kit
// calls CreateThreads; DestroyThreads joins them (and does nothing without
// threads).

#include "Kits/GI/EnlightenThreads.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Semaphore.h"

class Thread;

struct WorkerThreadState
{
    Thread* thread = nullptr;
    const Enlighten::TaskRecord* task = nullptr;
    Semaphore start;
    Semaphore done;
};

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    // Memory label GI; no thread runs yet.
    static HLRTThreadGroup* Create(int threadCount);

    void Release() override;
    void CreateThreads() override;
    void DestroyThreads() override;
    Geo::s32 GetNumThreads() override { return m_ThreadCount; }
    void ExecuteTaskList(Enlighten::TaskRecord* tasks) override;

    size_t GetRunningThreadCount() const { return m_Threads.size(); }

private:
    explicit HLRTThreadGroup(int threadCount);
    ~HLRTThreadGroup() override;
    static void* WorkerBody(void* state);

    int m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<WorkerThreadState*> m_States;
};

// The kit's worker count: processors x clamp(usage / 100, 0, 1) truncated,
// at most the processors, at least 1.
int ComputeWorkerThreadCount(int processorCount, float runtimeCPUUsage);
