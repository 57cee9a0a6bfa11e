// Lock-free job system. Work is scheduled in groups (one or more jobs that
// complete together); the scheduler keeps a JobFence and later waits on it.
// A waiting thread helps: it runs the awaited group's own jobs and any other
// ready job instead of sleeping. A group may depend on another group and then
// starts only once that group has completed.
//
// Groups and job records come from two process-wide lock-free pools shared by
// every queue and are recycled, never freed, while any queue is alive; that is
// what lets a stale fence safely read its (recycled) group's version.
//
// One global queue serves the engine (CreateJobQueue/DestroyJobQueue); other
// subsystems may run their own JobQueue with their own workers. Work never
// migrates between queues.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Jobs/JobTypes.h"

class AtomicQueue;
class AtomicStack;
class Semaphore;
class Thread;
struct AtomicNode;
struct JobRecord;

class JobQueue
{
public:
    enum StopMode
    {
        kRunning = 0,
        kStopImmediately = 1,     // workers leave as soon as they finish their current job
        kStopWhenOutOfWork = 2,   // workers leave once no ready or pending work is left
    };

    enum
    {
        kMaxWorkerCount = 128,
        // Execution releases: one job, or one job plus the queue's reference.
        kReleaseJob = 1,
        kReleaseJobAndQueueReference = static_cast<int32_t>(0x80000001u),
    };

    // processorBase < 0 lets workers run on any processor; otherwise worker i
    // is pinned (as a stored mask) to processor (base + i) mod 32.
    JobQueue(unsigned workerCount, uint64_t tempStackSize, int processorBase, int options,
             const char* queueName, const char* threadName);
    // Stops at once when Stop was not called.
    ~JobQueue();

    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Every scheduling call first syncs and clears `fence` when it is still
    // set, then stores the fence of the new work in it.
    void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags = 0);
    void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency,
                            int flags = 0);
    // `count` jobs in one group. A count of 0 does nothing and leaves the fence as it was.
    void ScheduleJobMultiple(JobFence& fence, const JobDescription* jobs, int count, int flags = 0);
    // function(userData, i) for i in [0, iterationCount), then combine(userData)
    // once (when given) after all of them.
    void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int iterationCount,
                            JobFunc combine, int flags = 0);
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int iterationCount,
                                   JobFunc combine, const JobFence& dependency, int flags = 0);
    // Runs only on the main thread: during RunOneMainThreadJob, or while the
    // main thread waits for the returned fence.
    JobFence ScheduleMainThreadJob(JobFunc function, void* userData, const JobFence& dependency);

    // Helps until the fence's group has completed. The main thread sleeps
    // when there is nothing it can help with; other threads spin politely.
    // With runMainThreadJobs the main thread also runs main-thread groups
    // while it waits.
    void WaitForJobGroup(const JobFence& fence, bool runMainThreadJobs);
    static bool IsFenceDone(const JobFence& fence);

    // Runs one ready job or releases one pending group; false when neither
    // exists. Threads outside the queue call it to help.
    bool RunOneJob();
    // Runs at most one main-thread group; main thread only.
    bool RunOneMainThreadJob();

    // Stops the workers (see StopMode), runs the main-thread groups still
    // queued and releases the queue's structures. Ignored once stopping.
    void Stop(int mode);
    void SetWorkerPriority(int priority);

    unsigned GetWorkerCount() const { return m_WorkerCount; }
    const char* GetName() const { return m_QueueName; }
    const char* GetThreadName() const { return m_ThreadName; }
    int GetOptions() const { return m_Options; }
    const Thread* GetWorker(unsigned index) const;
    // The fence of the queue's sentinel group; depending on it is the same as
    // depending on nothing.
    JobFence GetDefaultDependency() const;

private:
    friend class JobBatch;

    static void* WorkerEntry(void* userData);
    void WorkerLoop();

    JobGroup* CreateGroup(int jobCount, const JobFence& dependency);
    JobGroup* CreateJobGroupForFlags(int jobCount, const JobFence& dependency, int flags);
    JobFence Kick(JobGroup* group, int kind);
    void AttachToDependency(JobRecord* first, JobRecord* last, JobGroup* dependency, uint64_t dependencyVersion);
    // `ran`, when given, receives the fence of the group whose job ran while
    // other jobs of that group are still unfinished; otherwise it is cleared.
    bool Execute(JobRecord* record, uint32_t release, JobFence* ran = nullptr);
    // The calling thread's slot among the queue's threads: 1 to the worker
    // count for its workers, 0 for any other thread.
    unsigned CurrentThreadSlot() const;
    bool RunReadyJob(JobFence* ran = nullptr);
    bool ReleasePendingGroup(JobFence* ran = nullptr);
    void DropQueueReference(JobGroup* group);
    void RunChainFirstJobPushRest(JobRecord* first, JobRecord* last, int count, JobFence* ran = nullptr);
    void CompleteGroup(JobGroup* group);
    bool HasWorkers() const;
    bool IsRealDependency(const JobGroup* group, uint64_t version) const;

    void PushReady(JobRecord* first, JobRecord* last, int count);
    void WakeWorkers(int count);
    // Starts the workers when the first work is woken for (a queue nobody
    // gives work starts no thread); later calls return at once.
    void StartWorkersOnFirstWork();
    void StartWorkers();
    int WorkerProcessorMask(unsigned index) const;
    void WaitForWake();
    // On a worker just woken: passes one owed signal on, or gives the owed
    // signals back to the count of sleepers when there is no work for them.
    void RelayWake();

    // Batches: single-job groups created unkicked and released together.
    JobGroup* CreateBatchGroup(JobFunc function, void* userData, const JobFence& dependency, JobGroup* previous,
                               JobFence& outFence);
    void KickBatch(JobGroup* first, JobGroup* last, int jobCount);

    AtomicStack* m_ReadyStack;
    AtomicQueue* m_PendingQueue;
    AtomicQueue* m_MainThreadQueue;
    JobGroup* m_Sentinel;
    uint64_t m_SentinelFenceVersion;

    unsigned m_WorkerCount;
    Thread* m_Workers;
    // Whether the workers' threads were started: 0 not yet, 1 being started,
    // 2 started (or never to start: the queue stopped first).
    int32_t m_WorkerStart;
    int m_ProcessorBase;

    // The wake counter's value (low 32 bits, signed) and the semaphore
    // signals still owed to sleeping workers (high 32 bits), changed together.
    uint64_t m_WakeWord;
    int32_t m_WakeMaximum;
    Semaphore* m_WakeSemaphore;

    alignas(64) int32_t m_PendingJobCount;
    alignas(64) int32_t m_AwakeWorkers;
    // The group of the last queued or immediate kick, which a worker woken
    // by it looks for work with until it completes (see WorkerLoop). Each
    // word is read and written on its own: a pair torn by a kick in between
    // names a group that reads as complete or still running, and costs at
    // most one look.
    JobGroup* m_LastKickedGroup;
    uint64_t m_LastKickedVersion;
    // Worker slots handed out as the workers start (1 for the first; 0 is
    // every thread that is not one of this queue's workers).
    int32_t m_NextWorkerSlot;
    int32_t m_StopMode;
    bool m_WorkersStopped;
    bool m_Destroyed;

    int m_Options;
    const char* m_QueueName;
    const char* m_ThreadName;
};

// The engine's global queue: min(processors - 1, 128) workers named
// "Worker Thread". Engine start-up creates it after the memory manager and
// the main-thread identity are in place; shut-down destroys it before the
// memory manager goes away.
void CreateJobQueue();
void DestroyJobQueue();
JobQueue* GetJobQueue();
bool IsJobQueueCreated();
unsigned GetJobQueueThreadCount();

// The same operations on the global queue.
void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags = 0);
void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency,
                        int flags = 0);
void ScheduleJobMultiple(JobFence& fence, const JobDescription* jobs, int count, int flags = 0);
void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int iterationCount,
                        JobFunc combine, int flags = 0);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int iterationCount,
                               JobFunc combine, const JobFence& dependency, int flags = 0);
JobFence ScheduleMainThreadJob(JobFunc function, void* userData, const JobFence& dependency = JobFence());

// Waits (helping) and clears the fence.
void SyncFence(JobFence& fence);
// The same wait without clearing.
void WaitForFence(const JobFence& fence);
// True for an empty fence or a completed group.
bool IsFenceDone(const JobFence& fence);

// Largest number of ranges SplitIntoJobRanges produces.
enum { kMaxJobRanges = 16 };

// Splits itemCount items into at most kMaxJobRanges contiguous ranges of at
// least minimumItemsPerJob items each (except the last), sized for
// workerCount workers. outRanges needs room for kMaxJobRanges entries.
// Returns the number of ranges (0 for no items).
int SplitIntoJobRanges(JobRange* outRanges, int itemCount, int minimumItemsPerJob, unsigned workerCount);
// The same for the global queue's workers.
int SplitIntoJobRanges(JobRange* outRanges, int itemCount, int minimumItemsPerJob);
