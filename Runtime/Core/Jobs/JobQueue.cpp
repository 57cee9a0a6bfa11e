#include "Runtime/Core/Jobs/JobQueue.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <new>

#include "Runtime/Core/Jobs/JobQueuePrivate.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/AtomicTaggedPointer.h"
#include "Runtime/Core/Threads/CpuPause.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

// Pools
// -----
// Job records and groups are shared by every queue through two lock-free
// pools. A record or group may still be read by a thread that lost a race for
// it (a stale fence reads its group's version; a losing pop reads a record's
// link), so neither is freed while any queue is alive. They are carved from
// slabs so that the last queue to stop can free everything, including
// records stranded by a queue that was stopped with work outstanding. Pool
// nodes are allocated one by one because the queues' nodes rotate between
// owners and the queues free whichever node ends up as their dummy.

namespace
{
    const int kRecordsPerSlab = 64;
    const int kGroupsPerSlab = 32;

    struct alignas(16) SlabHeader
    {
        SlabHeader* next;
        int32_t count;
    };

    struct JobPools
    {
        AtomicStack* groups;        // free groups, linked through JobGroup::poolLink
        AtomicStack* records;
        AtomicStack* recordSlabs;
        AtomicStack* groupSlabs;
    };

    JobPools s_Pools;
    int s_PoolUsers = 0;
    Mutex s_PoolMutex;

    JobQueue* s_JobQueue = nullptr;

    pthread_key_t s_WaitSemaphoreKey;
    pthread_once_t s_WaitSemaphoreKeyOnce = PTHREAD_ONCE_INIT;

    // Only the main thread sleeps while it waits for a fence; it parks on its
    // own semaphore. Whoever wakes it (the thread completing the group, through
    // a waiter record, or a thread that queues a main-thread job) first
    // disarms the record with a compare-and-swap, so each sleep receives
    // exactly one signal even when several wake-up reasons race, and waiter
    // records left behind by an earlier sleep cost at most a spurious wake.
    struct WaitSemaphoreRecord
    {
        Semaphore semaphore;
        int32_t armed = 0;

        void Arm() { __atomic_store_n(&armed, 1, __ATOMIC_SEQ_CST); }
        bool Disarm()
        {
            int32_t expected = 1;
            return __atomic_compare_exchange_n(&armed, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED);
        }
        void Wake()
        {
            if (Disarm())
                semaphore.Signal();
        }
        // For a sleep that was called off: a waker that already disarmed the
        // record has signalled (or is about to), and that signal is consumed.
        void CallOff()
        {
            if (!Disarm())
                semaphore.WaitForSignal();
        }
    };

    WaitSemaphoreRecord* s_MainThreadWaitRecord = nullptr;

    // How long a thread that ran out of work keeps looking for more before
    // it sleeps. Sleeping and being woken again costs system calls and tens
    // of microseconds of wake-up latency, more than short jobs take: work
    // that follows soon (the rest of a group other threads are finishing,
    // the next for-each of the frame) then finds the thread awake. Past the
    // first moments of a look (kKeepProcessorTime below) the thread yields
    // between looks, so that on a busy machine it gives its processor to
    // threads that still run jobs.
    //
    // A worker whose look ran out without work looks a quarter as long the
    // next time (down to a single yield), and goes back to the whole time
    // once a look finds work: threads that run out of work between phases
    // of a frame separated by longer serial work do not burn a processor
    // for nothing at every gap, while back-to-back jobs keep them awake.
    // The look is short: a frame's for-each groups follow each other within
    // tens of microseconds, and on a machine shared with a software
    // rasteriser's threads a longer look mostly spends processor time in
    // yields and context switches that the rasteriser could have used.
    constexpr std::chrono::microseconds kWorkerLookTime(50);
    // A worker that ran out of work while the group of its last job still
    // runs on other threads looks until that group completes, for at most
    // this long; then the look above follows. The jobs of one group usually
    // end within a job's length of each other, and a worker asleep at the
    // group's end costs the next group a wake-up (a system call and tens of
    // microseconds, far more on a loaded machine) before it can help.
    constexpr std::chrono::microseconds kWorkerTailLookTime(1000);
    constexpr std::chrono::microseconds kMainThreadLookTime(500);

    // A yield on a loaded machine hands the processor to whatever else is
    // runnable there, and the thread gets it back only once that has used up
    // its time slice: milliseconds, while the work looked for usually comes
    // within microseconds (the next group of a frame, the last jobs of a
    // group others are finishing). So a look first keeps its processor for
    // this long, pausing between tries, and yields only after that. On an idle
    // machine a yield returns at once and the two cost the same.
    constexpr std::chrono::microseconds kKeepProcessorTime(25);

    class LookDeadline
    {
    public:
        // keepProcessor: how much of the look pauses instead of yielding.
        LookDeadline(std::chrono::microseconds budget, std::chrono::microseconds keepProcessor)
            : m_Budget(budget), m_KeepProcessor(keepProcessor)
        {
        }
        void Restart() { m_Started = false; }
        bool IsLooking() const { return m_Started; }
        std::chrono::microseconds GetBudget() const { return m_Budget; }
        void SetBudget(std::chrono::microseconds budget) { m_Budget = budget; }
        // Pauses or yields once; false once the time is up.
        bool YieldAndLookAgain()
        {
            const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
            if (!m_Started)
            {
                m_Started = true;
                m_End = now + m_Budget;
                m_KeepUntil = now + m_KeepProcessor;
            }
            else if (now >= m_End)
                return false;
            if (now < m_KeepUntil)
            {
                // A microsecond or two between two looks at the clock.
                for (int i = 0; i < 32; ++i)
                    CpuPause();
            }
            else
                sched_yield();
            return true;
        }

    private:
        std::chrono::microseconds m_Budget;
        std::chrono::microseconds m_KeepProcessor;
        std::chrono::steady_clock::time_point m_End;
        std::chrono::steady_clock::time_point m_KeepUntil;
        bool m_Started = false;
    };

    void DestroyWaitSemaphore(void* record)
    {
        QUARN_DELETE(static_cast<WaitSemaphoreRecord*>(record), kMemThread);
    }

    void CreateWaitSemaphoreKey()
    {
        pthread_key_create(&s_WaitSemaphoreKey, DestroyWaitSemaphore);
    }

    WaitSemaphoreRecord* GetThreadWaitSemaphore()
    {
        pthread_once(&s_WaitSemaphoreKeyOnce, CreateWaitSemaphoreKey);
        WaitSemaphoreRecord* record = static_cast<WaitSemaphoreRecord*>(pthread_getspecific(s_WaitSemaphoreKey));
        if (record == nullptr)
        {
            record = QUARN_NEW(WaitSemaphoreRecord, kMemThread)();
            pthread_setspecific(s_WaitSemaphoreKey, record);
            if (Thread::CurrentThreadIsMainThread())
                __atomic_store_n(&s_MainThreadWaitRecord, record, __ATOMIC_RELEASE);
        }
        return record;
    }

    void ReleaseThreadWaitSemaphore()
    {
        pthread_once(&s_WaitSemaphoreKeyOnce, CreateWaitSemaphoreKey);
        void* record = pthread_getspecific(s_WaitSemaphoreKey);
        if (record != nullptr)
        {
            pthread_setspecific(s_WaitSemaphoreKey, nullptr);
            if (__atomic_load_n(&s_MainThreadWaitRecord, __ATOMIC_ACQUIRE) == record)
                __atomic_store_n(&s_MainThreadWaitRecord, static_cast<WaitSemaphoreRecord*>(nullptr), __ATOMIC_RELEASE);
            DestroyWaitSemaphore(record);
        }
    }

    // The function of a waiter record; never called, only compared.
    void WaiterWakeUp(void*) {}

    // --- Atomic field access -------------------------------------------------

    inline JobRecord* LoadNext(const JobRecord* record)
    {
        return __atomic_load_n(&record->next, __ATOMIC_RELAXED);
    }

    inline void StoreNext(JobRecord* record, JobRecord* next)
    {
        __atomic_store_n(&record->next, next, __ATOMIC_RELAXED);
    }

    // The state word only ever changes through a 16-byte compare-and-swap
    // that starts at the chain's address. Reading the version alone is enough
    // for the hardware, but race detectors pair acquire with release by
    // address, so the chain word is read as well: seeing a completed version
    // must also make the completed jobs' writes visible.
    inline uint64_t LoadVersion(const JobGroup* group)
    {
        uint64_t version = __atomic_load_n(&group->version, __ATOMIC_ACQUIRE);
        (void)__atomic_load_n(&group->chain, __ATOMIC_ACQUIRE);
        return version;
    }

    inline int32_t LoadKind(const JobGroup* group)
    {
        return __atomic_load_n(&group->kind, __ATOMIC_RELAXED);
    }

    inline void StoreKind(JobGroup* group, int32_t kind)
    {
        __atomic_store_n(&group->kind, kind, __ATOMIC_RELAXED);
    }

    // The creating thread owns a fresh group's chain, but threads holding
    // stale fences may still attempt (and fail) a compare-and-swap on the
    // state word, so even the owner reads it atomically.
    inline JobRecord* OwnedChain(const JobGroup* group)
    {
        return __atomic_load_n(&group->chain, __ATOMIC_RELAXED);
    }

    inline void LoadState(JobGroup* group, JobRecord*& chain, uint64_t& version)
    {
        AtomicNode* node;
        AtomicTagged::Load(reinterpret_cast<AtomicNode* const*>(&group->chain), &group->version, node, version);
        chain = reinterpret_cast<JobRecord*>(node);
    }

    inline bool SwapState(JobGroup* group, JobRecord* chain, uint64_t version, JobRecord* newChain, uint64_t newVersion)
    {
        return AtomicTagged::CompareExchange(&group->chain, reinterpret_cast<AtomicNode*>(chain), version,
                                             reinterpret_cast<AtomicNode*>(newChain), newVersion);
    }

    inline uint32_t SubtractJobCount(JobGroup* group, uint32_t amount)
    {
        return __atomic_sub_fetch(&group->jobCount, amount, __ATOMIC_ACQ_REL);
    }

    inline uint32_t FenceLow(uint64_t value)
    {
        return static_cast<uint32_t>(value);
    }

    inline bool IsGroupComplete(const JobGroup* group, uint64_t fenceVersion)
    {
        uint32_t current = FenceLow(LoadVersion(group));
        uint32_t fence = FenceLow(fenceVersion);
        return current != fence - 2 && current != fence - 1;
    }

    inline JobFence MakeFence(JobGroup* group, uint64_t version)
    {
        JobFence fence;
        fence.group = group;
        fence.version = FenceLow(version + 2);
        return fence;
    }

    // --- Slabs and pools ----------------------------------------------------

    void* AllocateSlab(size_t bytes)
    {
        return MallocLabeled(bytes, 16, kMemThread, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    }

    JobRecord* AllocateRecord()
    {
        JobRecord* record = reinterpret_cast<JobRecord*>(s_Pools.records->Pop());
        if (record != nullptr)
            return record;

        const size_t bytes = sizeof(SlabHeader) + sizeof(JobRecord) * kRecordsPerSlab;
        SlabHeader* slab = static_cast<SlabHeader*>(AllocateSlab(bytes));
        if (slab == nullptr)
            return nullptr;
        memset(slab, 0, bytes);
        slab->count = kRecordsPerSlab;
        JobRecord* records = reinterpret_cast<JobRecord*>(slab + 1);
        for (int i = 1; i < kRecordsPerSlab - 1; ++i)
            records[i].next = &records[i + 1];
        s_Pools.recordSlabs->Push(reinterpret_cast<AtomicNode*>(slab));
        s_Pools.records->PushChain(reinterpret_cast<AtomicNode*>(&records[1]),
                                   reinterpret_cast<AtomicNode*>(&records[kRecordsPerSlab - 1]));
        return &records[0];
    }

    void ReleaseRecord(JobRecord* record)
    {
        s_Pools.records->Push(reinterpret_cast<AtomicNode*>(record));
    }

    AtomicNode* AllocatePoolNode()
    {
        AtomicNode* node = static_cast<AtomicNode*>(
            MallocLabeled(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (node != nullptr)
            memset(node, 0, sizeof(AtomicNode));
        return node;
    }

    // Pooled groups are linked through a word of their own, not through their
    // queue node: a consumer of a queue may still follow a stale node's link
    // and read the payload behind it before its compare-and-swap fails, so
    // node links are only ever written with release (by the queues and the
    // batches), never by a pool.
    inline AtomicNode* GroupPoolEntry(JobGroup* group)
    {
        return reinterpret_cast<AtomicNode*>(&group->poolLink);
    }

    inline JobGroup* GroupFromPoolEntry(AtomicNode* entry)
    {
        return reinterpret_cast<JobGroup*>(reinterpret_cast<char*>(entry) - offsetof(JobGroup, poolLink));
    }

    JobGroup* AllocateGroup()
    {
        if (AtomicNode* entry = s_Pools.groups->Pop())
            return GroupFromPoolEntry(entry);

        const size_t bytes = sizeof(SlabHeader) + sizeof(JobGroup) * kGroupsPerSlab;
        SlabHeader* slab = static_cast<SlabHeader*>(AllocateSlab(bytes));
        if (slab == nullptr)
            return nullptr;
        memset(slab, 0, bytes);
        JobGroup* groups = reinterpret_cast<JobGroup*>(slab + 1);
        int withNodes = 0;
        for (; withNodes < kGroupsPerSlab; ++withNodes)
        {
            AtomicNode* groupNode = AllocatePoolNode();
            if (groupNode == nullptr)
                break;
            groups[withNodes].poolNode = groupNode;
        }
        slab->count = withNodes;
        s_Pools.groupSlabs->Push(reinterpret_cast<AtomicNode*>(slab));
        if (withNodes == 0)
            return nullptr;
        for (int i = 1; i < withNodes; ++i)
            s_Pools.groups->Push(GroupPoolEntry(&groups[i]));
        return &groups[0];
    }

    void ReturnGroupToPool(JobGroup* group)
    {
        group->last = nullptr;
        group->combine = nullptr;
        group->combineUserData = nullptr;
        group->dependency = nullptr;
        group->dependencyVersion = 0;
        group->claimed = 0;
        group->claimCount = 0;
        StoreKind(group, kJobKindQueued);
        s_Pools.groups->Push(GroupPoolEntry(group));
    }

    void AcquirePools()
    {
        MutexLock lock(s_PoolMutex);
        if (s_PoolUsers++ == 0)
        {
            s_Pools.groups = CreateAtomicStack();
            s_Pools.records = CreateAtomicStack();
            s_Pools.recordSlabs = CreateAtomicStack();
            s_Pools.groupSlabs = CreateAtomicStack();
        }
    }

    // The last queue frees every record, group and pool node there is.
    void ReleasePools()
    {
        MutexLock lock(s_PoolMutex);
        if (--s_PoolUsers != 0)
            return;

        while (AtomicNode* slabNode = s_Pools.groupSlabs->Pop())
        {
            SlabHeader* slab = reinterpret_cast<SlabHeader*>(slabNode);
            JobGroup* groups = reinterpret_cast<JobGroup*>(slab + 1);
            for (int i = 0; i < slab->count; ++i)
                FreeLabeled(groups[i].poolNode, kMemThread);
            FreeLabeled(slab, kMemThread);
        }
        while (AtomicNode* slabNode = s_Pools.recordSlabs->Pop())
            FreeLabeled(slabNode, kMemThread);

        DestroyAtomicStack(s_Pools.groups);
        DestroyAtomicStack(s_Pools.records);
        DestroyAtomicStack(s_Pools.recordSlabs);
        DestroyAtomicStack(s_Pools.groupSlabs);
        s_Pools = JobPools();
        ReleaseThreadWaitSemaphore();
    }

    int CountChain(JobRecord* first)
    {
        int count = 0;
        for (JobRecord* record = first; record != nullptr; record = LoadNext(record))
            ++count;
        return count;
    }

    // For-each functions travel in the record's JobFunc slot; the index bit
    // tells which type to call. The detour through void(*)() is the portable
    // way to round-trip a function pointer type.
    typedef void (*AnyFunction)();

    inline JobFunc StoreForEachFunction(JobForEachFunc function)
    {
        return reinterpret_cast<JobFunc>(reinterpret_cast<AnyFunction>(function));
    }

    // The iterations [begin, end) of the block that thread slot `slot` of
    // `threads` keeps to in a for-each of `count` iterations, as a mask.
    inline uint64_t SlotIterations(uint32_t count, unsigned slot, unsigned threads)
    {
        const uint32_t begin = static_cast<uint32_t>(static_cast<uint64_t>(slot) * count / threads);
        const uint32_t end = static_cast<uint32_t>(static_cast<uint64_t>(slot + 1) * count / threads);
        if (end <= begin)
            return 0;
        const uint64_t width = end - begin == 64 ? ~0ull : (1ull << (end - begin)) - 1;
        return width << begin;
    }

    // Picks the iteration the executing thread runs for a record of a
    // claiming for-each group. The iterations are shared out over the
    // queue's threads in contiguous blocks, the same for every for-each of
    // the same count: a thread takes the first unclaimed iteration of its
    // own block, so that where every thread keeps up it runs the same
    // iterations as in the last for-each, over data its processor's caches
    // still hold (in a sweep of 4 MB per thread, a range run on another
    // processor than the last time took up to 15% longer). A thread whose
    // block is used up takes the last unclaimed iteration of the next block
    // that has one, so that it leaves the front of that block to its owner.
    // Every execution claims one iteration and there are as many records as
    // iterations, so each iteration runs exactly once.
    unsigned ClaimIteration(JobGroup* group, unsigned slot, unsigned threads, unsigned recordIndex)
    {
        const uint32_t count = group->claimCount;
        slot %= threads;
        const uint64_t own = SlotIterations(count, slot, threads);
        // Where the blocks of the following slots start: they lie one after
        // the other, so the next block with an unclaimed iteration is the
        // one holding the first unclaimed iteration from here on (wrapping).
        const unsigned ownEnd = static_cast<unsigned>((static_cast<uint64_t>(slot) + 1) * count / threads) % 64;
        uint64_t claimed = __atomic_load_n(&group->claimed, __ATOMIC_RELAXED);
        for (;;)
        {
            const uint64_t unclaimed = ~claimed;
            if (unclaimed == 0)
                return recordIndex;  // cannot happen: one claim per record
            uint64_t pick = unclaimed & own;
            if (pick != 0)
                pick &= ~pick + 1;
            else
            {
                const uint64_t fromOwnEnd =
                    ownEnd == 0 ? unclaimed : (unclaimed >> ownEnd) | (unclaimed << (64 - ownEnd));
                const unsigned first = (static_cast<unsigned>(__builtin_ctzll(fromOwnEnd)) + ownEnd) % 64;
                // The slot whose block holds `first`: the last one whose
                // block starts at or before it.
                const unsigned holder =
                    static_cast<unsigned>(((static_cast<uint64_t>(first) + 1) * threads - 1) / count);
                const uint64_t inBlock = unclaimed & SlotIterations(count, holder, threads);
                pick = inBlock != 0 ? 1ull << (63 - __builtin_clzll(inBlock)) : unclaimed & (~unclaimed + 1);
            }
            // One atomic or, which other threads' claims of other bits
            // cannot make fail (a compare-and-swap would have to try again
            // after each of them); only losing this very bit means another
            // look.
            claimed = __atomic_fetch_or(&group->claimed, pick, __ATOMIC_RELAXED);
            if ((claimed & pick) == 0)
                return static_cast<unsigned>(__builtin_ctzll(pick));
        }
    }

    // Which queue's worker the current thread is, and its slot there.
    thread_local const JobQueue* t_WorkerQueue = nullptr;
    thread_local unsigned t_WorkerSlot = 0;

    int KindFromFlags(int flags)
    {
        int kind = flags & ~kJobFlagNoDefaultDependency;
        if (kind != kJobKindQueued && kind != kJobKindImmediate && kind != kJobKindMainThread)
        {
            LogFormat(kLogModeError, 0, "Job system: unknown job kind %d in flags 0x%x; the job is queued", kind, flags);
            return kJobKindQueued;
        }
        return kind;
    }
}

// --- Queue construction --------------------------------------------------------

JobQueue::JobQueue(unsigned workerCount, uint64_t tempStackSize, int processorBase, int options,
                   const char* queueName, const char* threadName)
    : m_ReadyStack(nullptr)
    , m_PendingQueue(nullptr)
    , m_MainThreadQueue(nullptr)
    , m_Sentinel(nullptr)
    , m_SentinelFenceVersion(0)
    , m_WorkerCount(std::min<unsigned>(workerCount, kMaxWorkerCount))
    , m_Workers(nullptr)
    , m_WorkerStart(0)
    , m_ProcessorBase(processorBase)
    , m_WakeWord(0)
    , m_WakeMaximum(0)
    , m_WakeSemaphore(nullptr)
    , m_PendingJobCount(0)
    , m_AwakeWorkers(0)
    , m_LastKickedGroup(nullptr)
    , m_LastKickedVersion(0)
    , m_NextWorkerSlot(0)
    , m_StopMode(kRunning)
    , m_WorkersStopped(false)
    , m_Destroyed(false)
    , m_Options(options)
    , m_QueueName(queueName)
    , m_ThreadName(threadName)
{
    m_WakeMaximum = static_cast<int32_t>(m_WorkerCount);
    m_WakeSemaphore = QUARN_NEW(Semaphore, kMemThread)();

    AcquirePools();
    m_ReadyStack = CreateAtomicStack();
    m_PendingQueue = CreateAtomicQueue();
    m_MainThreadQueue = CreateAtomicQueue();

    m_Sentinel = CreateGroup(0, JobFence());
    if (m_Sentinel != nullptr)
    {
        StoreKind(m_Sentinel, kJobKindSentinel);
        m_SentinelFenceVersion = MakeFence(m_Sentinel, LoadVersion(m_Sentinel)).version;
    }

    // The workers' threads start with the first work (StartWorkersOnFirstWork).
    if (m_WorkerCount > 0)
    {
        m_Workers = new Thread[m_WorkerCount];
        for (unsigned i = 0; i < m_WorkerCount; ++i)
        {
            m_Workers[i].SetTempAllocatorSize(tempStackSize);
            m_Workers[i].SetName(threadName);
            m_Workers[i].SetProcessorMask(WorkerProcessorMask(i));
        }
    }
}

int JobQueue::WorkerProcessorMask(unsigned index) const
{
    return m_ProcessorBase < 0 ? -1 : static_cast<int>(1u << ((m_ProcessorBase + index) % 32));
}

void JobQueue::StartWorkersOnFirstWork()
{
    if (__builtin_expect(__atomic_load_n(&m_WorkerStart, __ATOMIC_ACQUIRE) != 0, 1))
        return;
    int32_t expected = 0;
    if (!__atomic_compare_exchange_n(&m_WorkerStart, &expected, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return; // another thread starts them; they look for the work when they come
    StartWorkers();
    __atomic_store_n(&m_WorkerStart, 2, __ATOMIC_RELEASE);
}

void JobQueue::StartWorkers()
{
    if (m_Workers == nullptr)
        return;
    for (unsigned i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].Run(WorkerEntry, this, 0, WorkerProcessorMask(i));
}

JobQueue::~JobQueue()
{
    Stop(kStopImmediately);
}

const Thread* JobQueue::GetWorker(unsigned index) const
{
    if (m_Workers == nullptr || index >= m_WorkerCount)
        return nullptr;
    return &m_Workers[index];
}

JobFence JobQueue::GetDefaultDependency() const
{
    JobFence fence;
    fence.group = m_Sentinel;
    fence.version = m_SentinelFenceVersion;
    return fence;
}

bool JobQueue::HasWorkers() const
{
    return m_WorkerCount > 0 && !__atomic_load_n(&m_WorkersStopped, __ATOMIC_ACQUIRE);
}

bool JobQueue::IsRealDependency(const JobGroup* group, uint64_t version) const
{
    return group != nullptr && LoadKind(group) != kJobKindSentinel && !IsGroupComplete(group, version);
}

// --- Wake counter --------------------------------------------------------------
// A positive value counts wake-ups nobody consumed yet (at most one per
// worker); a negative value counts sleeping workers.
//
// Signalling the semaphore costs the signalling thread a system call and the
// scheduler's wake-up of another processor, tens of microseconds on a
// virtual machine: a thread that woke fourteen sleepers one after the other
// spent its time waking them instead of running the jobs it had just made.
// So the waker signals at most kDirectWakes sleepers itself and leaves the
// rest owed; every worker that wakes passes one owed signal on before it
// looks for work. The value counts the owed sleepers as woken, as if they had
// been signalled. A worker that wakes to find no work left for another thread
// gives the owed signals back: those sleepers are counted as sleeping again,
// so that the next wake-up signals them. Value and owed signals change in one
// compare-and-swap, so a wake-up never sees one without the other.

namespace
{
constexpr int32_t kDirectWakes = 1;

inline int32_t WakeValueOf(uint64_t word)
{
    return static_cast<int32_t>(static_cast<uint32_t>(word));
}

inline uint32_t OwedSignalsOf(uint64_t word)
{
    return static_cast<uint32_t>(word >> 32);
}

inline uint64_t MakeWakeWord(int32_t value, uint32_t owed)
{
    return (static_cast<uint64_t>(owed) << 32) | static_cast<uint32_t>(value);
}
}  // namespace

void JobQueue::WakeWorkers(int count)
{
    count = std::min<int>(count, static_cast<int>(m_WorkerCount));
    if (count <= 0)
        return;
    StartWorkersOnFirstWork();
    uint64_t word = __atomic_load_n(&m_WakeWord, __ATOMIC_RELAXED);
    for (;;)
    {
        const int32_t value = WakeValueOf(word);
        const int32_t raised = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(value) + count, m_WakeMaximum));
        if (raised <= value)
            return;
        const int32_t sleepersWoken = value < 0 ? std::min<int32_t>(raised, 0) - value : 0;
        const int32_t signalNow = std::min(sleepersWoken, kDirectWakes);
        const uint64_t next = MakeWakeWord(raised, OwedSignalsOf(word) + static_cast<uint32_t>(sleepersWoken - signalNow));
        if (__atomic_compare_exchange_n(&m_WakeWord, &word, next, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
        {
            if (signalNow > 0)
                m_WakeSemaphore->Signal(signalNow);
            return;
        }
    }
}

void JobQueue::RelayWake()
{
    uint64_t word = __atomic_load_n(&m_WakeWord, __ATOMIC_ACQUIRE);
    for (;;)
    {
        const uint32_t owed = OwedSignalsOf(word);
        if (owed == 0)
            return;
        const int32_t value = WakeValueOf(word);
        // A job nobody started besides the one this worker will take (awake
        // workers may all be busy with jobs of their own); or wake-ups asked
        // for beyond the sleepers; or a stop, which every worker must see.
        const bool wanted = __atomic_load_n(&m_PendingJobCount, __ATOMIC_ACQUIRE) > 1 || value > 0 ||
                            __atomic_load_n(&m_StopMode, __ATOMIC_ACQUIRE) != kRunning;
        const uint64_t next = wanted ? MakeWakeWord(value, owed - 1)
                                     : MakeWakeWord(value - static_cast<int32_t>(owed), 0);
        if (__atomic_compare_exchange_n(&m_WakeWord, &word, next, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        {
            if (wanted)
                m_WakeSemaphore->Signal(1);
            return;
        }
    }
}

void JobQueue::WaitForWake()
{
    uint64_t word = __atomic_load_n(&m_WakeWord, __ATOMIC_RELAXED);
    int32_t value;
    for (;;)
    {
        value = WakeValueOf(word);
        if (value == -2147483647)
        {
            CpuPause();
            word = __atomic_load_n(&m_WakeWord, __ATOMIC_RELAXED);
            continue;
        }
        if (__atomic_compare_exchange_n(&m_WakeWord, &word, MakeWakeWord(value - 1, OwedSignalsOf(word)), false,
                                        __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
            break;
    }
    if (value <= 0)
    {
        m_WakeSemaphore->WaitForSignal();
        RelayWake();
    }
}

// --- Groups ------------------------------------------------------------------------

JobGroup* JobQueue::CreateGroup(int jobCount, const JobFence& dependency)
{
    JobGroup* group = AllocateGroup();
    if (group == nullptr)
        return nullptr;

    JobRecord* first = nullptr;
    JobRecord* last = nullptr;
    for (int i = 0; i < jobCount; ++i)
    {
        JobRecord* record = AllocateRecord();
        if (record == nullptr)
        {
            while (first != nullptr)
            {
                JobRecord* next = LoadNext(first);
                ReleaseRecord(first);
                first = next;
            }
            ReturnGroupToPool(group);
            return nullptr;
        }
        StoreNext(record, nullptr);
        record->function = nullptr;
        record->userData = nullptr;
        record->index = 0;
        record->group = group;
        if (last != nullptr)
            StoreNext(last, record);
        else
            first = record;
        last = record;
    }

    group->last = last;
    group->jobCount = static_cast<uint32_t>(jobCount);
    group->combine = nullptr;
    group->combineUserData = nullptr;
    group->dependency = dependency.group;
    group->dependencyVersion = dependency.version;
    group->claimed = 0;
    group->claimCount = 0;
    StoreKind(group, kJobKindQueued);
    // The version is kept from the group's earlier use, so fences handed out
    // for that use stay complete.
    __atomic_store_n(&group->chain, first, __ATOMIC_RELEASE);
    return group;
}

JobGroup* JobQueue::CreateJobGroupForFlags(int jobCount, const JobFence& dependency, int flags)
{
    JobFence resolved = dependency;
    if (!resolved.IsScheduled() && !(flags & kJobFlagNoDefaultDependency))
        resolved = GetDefaultDependency();
    JobGroup* group = CreateGroup(jobCount, resolved);
    if (group == nullptr)
        LogFormat(kLogModeError, 0, "Job system: out of memory for a group of %d jobs; running them on the caller",
                  jobCount);
    return group;
}

JobFence JobQueue::Kick(JobGroup* group, int kind)
{
    const uint32_t count = group->jobCount & kJobCountMask;
    const int realJobs = static_cast<int>(count) - (group->combine != nullptr ? 1 : 0);
    if (realJobs <= 0)
    {
        ReturnGroupToPool(group);
        return JobFence();
    }

    JobRecord* chain = OwnedChain(group);
    const uint64_t version = LoadVersion(group);
    const JobFence fence = MakeFence(group, version);
    StoreKind(group, kind);

    if (kind == kJobKindMainThread)
    {
        // Main-thread jobs never reach a worker, so they are not counted as
        // pending work that would keep workers spinning. The chain is taken
        // at once so that dependent groups and waiters can attach to the
        // group as continuations while it waits for the main thread.
        group->jobCount |= kJobCountQueueReference;
        SwapState(group, chain, version, nullptr, version + 1);
        AtomicNode* node = group->poolNode;
        node->SetData(0, group);
        node->SetData(1, chain);
        m_MainThreadQueue->Enqueue(node);
        // A main thread asleep on some other fence may be the only thread
        // able to unblock it by running this job.
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
        if (WaitSemaphoreRecord* mainWait = __atomic_load_n(&s_MainThreadWaitRecord, __ATOMIC_ACQUIRE))
            mainWait->Wake();
        return fence;
    }

    __atomic_add_fetch(&m_PendingJobCount, realJobs, __ATOMIC_ACQ_REL);
    __atomic_store_n(&m_LastKickedGroup, group, __ATOMIC_RELAXED);
    __atomic_store_n(&m_LastKickedVersion, fence.version, __ATOMIC_RELAXED);

    if (kind == kJobKindImmediate)
    {
        JobRecord* last = group->last;
        SwapState(group, chain, version, nullptr, version + 1);
        if (IsRealDependency(group->dependency, group->dependencyVersion))
            AttachToDependency(chain, last, group->dependency, group->dependencyVersion);
        else
            PushReady(chain, last, realJobs);
        return fence;
    }

    group->jobCount |= kJobCountQueueReference;
    AtomicNode* node = group->poolNode;
    node->SetData(0, group);
    m_PendingQueue->Enqueue(node);
    WakeWorkers(realJobs);
    return fence;
}

void JobQueue::PushReady(JobRecord* first, JobRecord* last, int count)
{
    m_ReadyStack->PushChain(reinterpret_cast<AtomicNode*>(first), reinterpret_cast<AtomicNode*>(last));
    WakeWorkers(count);
}

// Places a taken chain of job records behind a dependency. A dependency that
// has not started yet is started here: its own chain is taken and placed in
// turn behind its dependency, walking up until something is running or done.
void JobQueue::AttachToDependency(JobRecord* first, JobRecord* last, JobGroup* dependency, uint64_t dependencyVersion)
{
    for (;;)
    {
        if (dependency == nullptr || LoadKind(dependency) == kJobKindSentinel)
        {
            PushReady(first, last, CountChain(first));
            return;
        }

        JobRecord* chain;
        uint64_t version;
        LoadState(dependency, chain, version);
        const uint32_t current = FenceLow(version);
        const uint32_t fence = FenceLow(dependencyVersion);

        if (current == fence - 1)
        {
            StoreNext(last, chain);
            if (SwapState(dependency, chain, version, first, version))
                return;
            continue;  // another continuation arrived, or the group completed
        }

        if (current == fence - 2)
        {
            if (chain == nullptr)
                continue;  // torn read; the chain is taken by now
            StoreNext(last, nullptr);
            if (SwapState(dependency, chain, version, first, version + 1))
            {
                JobRecord* dependencyLast = dependency->last;
                JobGroup* next = dependency->dependency;
                uint64_t nextVersion = dependency->dependencyVersion;
                first = chain;
                last = dependencyLast;
                dependency = next;
                dependencyVersion = nextVersion;
                if (!IsRealDependency(dependency, dependencyVersion))
                    dependency = nullptr;
            }
            continue;
        }

        PushReady(first, last, CountChain(first));
        return;
    }
}

// Runs the first job of a taken chain at once and offers the rest to others.
void JobQueue::RunChainFirstJobPushRest(JobRecord* first, JobRecord* last, int release, JobFence* ran)
{
    JobRecord* rest = LoadNext(first);
    if (rest != nullptr)
    {
        StoreNext(first, nullptr);
        PushReady(rest, last, CountChain(rest));
    }
    Execute(first, static_cast<uint32_t>(release), ran);
}

unsigned JobQueue::CurrentThreadSlot() const
{
    return t_WorkerQueue == this ? t_WorkerSlot : 0;
}

bool JobQueue::Execute(JobRecord* record, uint32_t release, JobFence* ran)
{
    JobGroup* group = record->group;
    if (LoadKind(group) != kJobKindMainThread)
        __atomic_sub_fetch(&m_PendingJobCount, 1, __ATOMIC_ACQ_REL);

    if (IsRealDependency(group->dependency, group->dependencyVersion))
    {
        JobFence dependency;
        dependency.group = group->dependency;
        dependency.version = group->dependencyVersion;
        WaitForJobGroup(dependency, true);
    }

    if (record->index & kJobIndexForEachBit)
    {
        unsigned index = record->index & kJobCountMask;
        if (group->claimCount != 0)
            index = ClaimIteration(group, CurrentThreadSlot(), m_WorkerCount + 1, index);
        reinterpret_cast<JobForEachFunc>(reinterpret_cast<AnyFunction>(record->function))(record->userData, index);
    }
    else
        record->function(record->userData);

    JobFunc combine = group->combine;
    void* combineUserData = group->combineUserData;
    ReleaseRecord(record);

    uint32_t remaining = SubtractJobCount(group, release);
    if (combine != nullptr && (remaining & kJobCountMask) == 1)
    {
        combine(combineUserData);
        remaining = SubtractJobCount(group, 1);
    }
    if ((remaining & kJobCountMask) != 0)
    {
        if (ran != nullptr)
        {
            // Jobs of the group still run elsewhere. It may complete (and
            // even be recycled) before the version is read: a completed
            // group reads as not running, a recycled one gives the fence of
            // its new run, which is only ever waited on briefly.
            const uint64_t version = LoadVersion(group);
            if (version & 1)
            {
                ran->group = group;
                ran->version = FenceLow(version + 1);
            }
            else
                ran->Clear();
        }
        return false;
    }

    if (ran != nullptr)
        ran->Clear();
    CompleteGroup(group);
    if (remaining == 0)
        ReturnGroupToPool(group);
    return true;
}

void JobQueue::CompleteGroup(JobGroup* group)
{
    JobRecord* continuations;
    for (;;)
    {
        uint64_t version;
        LoadState(group, continuations, version);
        if (SwapState(group, continuations, version, nullptr, version + 1))
            break;
    }

    JobRecord* readyFirst = nullptr;
    JobRecord* readyLast = nullptr;
    int readyCount = 0;
    while (continuations != nullptr)
    {
        JobRecord* next = LoadNext(continuations);
        if (continuations->function == WaiterWakeUp)
        {
            WaitSemaphoreRecord* waiter = static_cast<WaitSemaphoreRecord*>(continuations->userData);
            ReleaseRecord(continuations);
            waiter->Wake();
        }
        else
        {
            StoreNext(continuations, readyFirst);
            if (readyFirst == nullptr)
                readyLast = continuations;
            readyFirst = continuations;
            ++readyCount;
        }
        continuations = next;
    }
    if (readyCount > 0)
        PushReady(readyFirst, readyLast, readyCount);
}

void JobQueue::DropQueueReference(JobGroup* group)
{
    uint32_t remaining = SubtractJobCount(group, kJobCountQueueReference);
    if (remaining != 0)
        return;
    // The last job may have counted down but not yet published completion.
    while (LoadVersion(group) & 1)
        CpuPause();
    ReturnGroupToPool(group);
}

bool JobQueue::RunReadyJob(JobFence* ran)
{
    JobRecord* record = reinterpret_cast<JobRecord*>(m_ReadyStack->Pop());
    if (record == nullptr)
        return false;
    Execute(record, kReleaseJob, ran);
    return true;
}

bool JobQueue::ReleasePendingGroup(JobFence* ran)
{
    AtomicNode* node = m_PendingQueue->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
    // Queue nodes rotate: the one handed back now carries the group.
    group->poolNode = node;

    for (;;)
    {
        JobRecord* chain;
        uint64_t version;
        LoadState(group, chain, version);
        if (chain == nullptr || (version & 1))
        {
            // A waiting thread took the chain first.
            DropQueueReference(group);
            return true;
        }
        if (!SwapState(group, chain, version, nullptr, version + 1))
            continue;

        if (IsRealDependency(group->dependency, group->dependencyVersion))
        {
            AttachToDependency(chain, group->last, group->dependency, group->dependencyVersion);
            DropQueueReference(group);
        }
        else
        {
            RunChainFirstJobPushRest(chain, group->last, kReleaseJobAndQueueReference, ran);
        }
        return true;
    }
}

bool JobQueue::RunOneJob()
{
    if (m_Destroyed)
        return false;
    return RunReadyJob() || ReleasePendingGroup();
}

bool JobQueue::RunOneMainThreadJob()
{
    if (m_Destroyed)
        return false;
    if (!Thread::CurrentThreadIsMainThread())
    {
        LogFormat(kLogModeError, 0, "Job system: main-thread jobs of \"%s\" can only run on the main thread",
                  m_QueueName != nullptr ? m_QueueName : "");
        return false;
    }
    AtomicNode* node = m_MainThreadQueue->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
    JobRecord* record = static_cast<JobRecord*>(node->GetData(1));
    group->poolNode = node;
    Execute(record, kReleaseJobAndQueueReference);
    return true;
}

// --- Waiting ---------------------------------------------------------------------------

void JobQueue::WaitForJobGroup(const JobFence& fence, bool runMainThreadJobs)
{
    JobGroup* group = fence.group;
    if (group == nullptr || m_Destroyed)
        return;
    if (LoadKind(group) == kJobKindSentinel || IsGroupComplete(group, fence.version))
        return;

    const bool isMainThread = Thread::CurrentThreadIsMainThread();
    const uint32_t fenceLow = FenceLow(fence.version);

    if (LoadKind(group) == kJobKindMainThread)
    {
        // Only the main thread can make such a group progress.
        while (!IsGroupComplete(group, fence.version))
        {
            if (isMainThread && RunOneMainThreadJob())
                continue;
            if (RunReadyJob())
                continue;
            if (!HasWorkers() && ReleasePendingGroup())
                continue;
            CpuPause();
        }
        return;
    }

    // The main thread keeps its processor for the whole look: what it
    // waits for is what the frame waits for, and on a loaded machine a yield
    // would have it come back only milliseconds after the group completed.
    LookDeadline look(kMainThreadLookTime, kMainThreadLookTime);
    for (;;)
    {
        JobRecord* chain;
        uint64_t version;
        LoadState(group, chain, version);
        const uint32_t current = FenceLow(version);
        if (current != fenceLow - 2 && current != fenceLow - 1)
            return;

        if (current == fenceLow - 2)
        {
            // Not started: start it here rather than wait for a worker.
            if (chain != nullptr && SwapState(group, chain, version, nullptr, version + 1))
            {
                if (IsRealDependency(group->dependency, group->dependencyVersion))
                    AttachToDependency(chain, group->last, group->dependency, group->dependencyVersion);
                else
                    RunChainFirstJobPushRest(chain, group->last, kReleaseJob);
            }
            continue;
        }

        if (isMainThread && runMainThreadJobs && RunOneMainThreadJob())
            continue;
        if (RunReadyJob())
            continue;
        // Without workers nobody else releases queued groups.
        if (!HasWorkers() && ReleasePendingGroup())
            continue;

        if (!isMainThread)
        {
            CpuPause();
            continue;
        }
        // The group's last jobs run on workers: they usually end sooner than
        // a sleep and a wake-up would take.
        if (HasWorkers() && look.YieldAndLookAgain())
            continue;
        look.Restart();

        // The main thread sleeps until the group's completion (or a new
        // main-thread job) wakes it.
        WaitSemaphoreRecord* semaphore = GetThreadWaitSemaphore();
        JobRecord* waiter = AllocateRecord();
        if (waiter == nullptr)
        {
            CpuPause();
            continue;
        }
        waiter->function = WaiterWakeUp;
        waiter->userData = semaphore;
        waiter->index = 0;
        waiter->group = group;
        semaphore->Arm();
        bool attached = false;
        for (;;)
        {
            LoadState(group, chain, version);
            if (FenceLow(version) != fenceLow - 1)
                break;
            StoreNext(waiter, chain);
            if (SwapState(group, chain, version, waiter, version))
            {
                attached = true;
                break;
            }
        }
        if (!attached)
        {
            ReleaseRecord(waiter);
            semaphore->CallOff();
            continue;
        }
        if (runMainThreadJobs && !m_MainThreadQueue->IsEmpty())
        {
            semaphore->CallOff();
            continue;
        }
        semaphore->semaphore.WaitForSignal();
    }
}

bool JobQueue::IsFenceDone(const JobFence& fence)
{
    if (fence.group == nullptr || LoadKind(fence.group) == kJobKindSentinel)
        return true;
    return IsGroupComplete(fence.group, fence.version);
}

// --- Scheduling --------------------------------------------------------------------------

void JobQueue::ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void JobQueue::ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency,
                                  int flags)
{
    if (fence.IsScheduled())
    {
        WaitForJobGroup(fence, true);
        fence.Clear();
    }
    if (function == nullptr)
    {
        LogFormat(kLogModeError, 0, "Job system: cannot schedule a job without a function");
        return;
    }
    int kind = KindFromFlags(flags);
    if (kind == kJobKindMainThread)
    {
        fence = ScheduleMainThreadJob(function, userData, dependency);
        return;
    }
    JobGroup* group = m_Destroyed ? nullptr : CreateJobGroupForFlags(1, dependency, flags);
    if (group == nullptr)
    {
        WaitForJobGroup(dependency, true);
        function(userData);
        return;
    }
    OwnedChain(group)->function = function;
    OwnedChain(group)->userData = userData;
    fence = Kick(group, kind);
}

void JobQueue::ScheduleJobMultiple(JobFence& fence, const JobDescription* jobs, int count, int flags)
{
    if (count <= 0)
    {
        if (count < 0)
            LogFormat(kLogModeError, 0, "Job system: cannot schedule %d jobs", count);
        return;
    }
    if (jobs == nullptr)
    {
        LogFormat(kLogModeError, 0, "Job system: cannot schedule %d jobs without their descriptions", count);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        if (jobs[i].function == nullptr)
        {
            LogFormat(kLogModeError, 0, "Job system: job %d of %d has no function; nothing was scheduled", i, count);
            return;
        }
    }
    if (fence.IsScheduled())
    {
        WaitForJobGroup(fence, true);
        fence.Clear();
    }
    int kind = KindFromFlags(flags);
    if (kind == kJobKindMainThread && count > 1)
    {
        LogFormat(kLogModeError, 0, "Job system: a main-thread group holds one job; %d jobs are queued instead", count);
        kind = kJobKindQueued;
    }
    JobGroup* group = m_Destroyed ? nullptr : CreateJobGroupForFlags(count, JobFence(), flags);
    if (group == nullptr)
    {
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    JobRecord* record = OwnedChain(group);
    for (int i = 0; i < count; ++i, record = LoadNext(record))
    {
        record->function = jobs[i].function;
        record->userData = jobs[i].userData;
    }
    fence = Kick(group, kind);
}

void JobQueue::ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int iterationCount,
                                  JobFunc combine, int flags)
{
    ScheduleJobForEachDepends(fence, function, userData, iterationCount, combine, JobFence(), flags);
}

void JobQueue::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData,
                                         int iterationCount, JobFunc combine, const JobFence& dependency, int flags)
{
    if (iterationCount < 0 || function == nullptr)
    {
        LogFormat(kLogModeError, 0, "Job system: invalid for-each job (%d iterations, function %s)", iterationCount,
                  function != nullptr ? "set" : "missing");
        return;
    }
    if (iterationCount == 0)
    {
        // Nothing to iterate, but whoever combines still expects its call,
        // after the dependency like any other job.
        if (combine != nullptr)
            ScheduleJobDepends(fence, combine, userData, dependency, flags);
        return;
    }
    if (fence.IsScheduled())
    {
        WaitForJobGroup(fence, true);
        fence.Clear();
    }
    int kind = KindFromFlags(flags);
    if (kind == kJobKindMainThread)
    {
        LogFormat(kLogModeError, 0, "Job system: for-each jobs cannot run as main-thread jobs; they are queued");
        kind = kJobKindQueued;
    }
    const int records = iterationCount;
    JobGroup* group = m_Destroyed ? nullptr : CreateJobGroupForFlags(records, dependency, flags);
    if (group == nullptr)
    {
        WaitForJobGroup(dependency, true);
        for (int i = 0; i < iterationCount; ++i)
            function(userData, static_cast<unsigned>(i));
        if (combine != nullptr)
            combine(userData);
        return;
    }
    JobRecord* record = OwnedChain(group);
    for (int i = 0; i < iterationCount; ++i, record = LoadNext(record))
    {
        record->function = StoreForEachFunction(function);
        record->userData = userData;
        record->index = static_cast<uint32_t>(i) | kJobIndexForEachBit;
    }
    if (iterationCount > 1 && iterationCount <= kJobMaxClaimedIterations && m_WorkerCount > 0)
    {
        group->claimCount = static_cast<uint32_t>(iterationCount);
        group->claimed = iterationCount == 64 ? 0 : ~0ull << iterationCount;
    }
    if (combine != nullptr)
    {
        group->combine = combine;
        group->combineUserData = userData;
        group->jobCount += 1;
    }
    fence = Kick(group, kind);
}

JobFence JobQueue::ScheduleMainThreadJob(JobFunc function, void* userData, const JobFence& dependency)
{
    if (function == nullptr)
    {
        LogFormat(kLogModeError, 0, "Job system: cannot schedule a main-thread job without a function");
        return JobFence();
    }
    JobGroup* group = m_Destroyed ? nullptr : CreateJobGroupForFlags(1, dependency, 0);
    if (group == nullptr)
    {
        if (Thread::CurrentThreadIsMainThread())
        {
            WaitForJobGroup(dependency, true);
            function(userData);
        }
        return JobFence();
    }
    OwnedChain(group)->function = function;
    OwnedChain(group)->userData = userData;
    return Kick(group, kJobKindMainThread);
}

// --- Batches ---------------------------------------------------------------------------------

JobGroup* JobQueue::CreateBatchGroup(JobFunc function, void* userData, const JobFence& dependency, JobGroup* previous,
                                     JobFence& outFence)
{
    JobGroup* group = m_Destroyed ? nullptr : CreateGroup(1, dependency);
    if (group == nullptr)
        return nullptr;
    OwnedChain(group)->function = function;
    OwnedChain(group)->userData = userData;
    group->jobCount |= kJobCountQueueReference;
    StoreKind(group, kJobKindQueued);
    AtomicNode* node = group->poolNode;
    node->SetData(0, group);
    node->Link(nullptr);
    // Released, not relaxed: a consumer holding a stale view of the pending
    // queue may follow this link and read the new node's payload before its
    // compare-and-swap fails, and must see the node initialised.
    if (previous != nullptr)
        __atomic_store_n(&previous->poolNode->_next, node, __ATOMIC_RELEASE);
    outFence = MakeFence(group, LoadVersion(group));
    return group;
}

void JobQueue::KickBatch(JobGroup* first, JobGroup* last, int jobCount)
{
    if (m_Destroyed)
    {
        LogFormat(kLogModeError, 0, "Job system: a batch of %d jobs was kicked after \"%s\" stopped; it is dropped",
                  jobCount, m_QueueName != nullptr ? m_QueueName : "");
        return;
    }
    __atomic_add_fetch(&m_PendingJobCount, jobCount, __ATOMIC_ACQ_REL);
    m_PendingQueue->EnqueueChain(first->poolNode, last->poolNode);
    WakeWorkers(jobCount);
}

// --- Workers ----------------------------------------------------------------------------------

void* JobQueue::WorkerEntry(void* userData)
{
    static_cast<JobQueue*>(userData)->WorkerLoop();
    return nullptr;
}

void JobQueue::WorkerLoop()
{
    t_WorkerQueue = this;
    t_WorkerSlot = static_cast<unsigned>(__atomic_add_fetch(&m_NextWorkerSlot, 1, __ATOMIC_RELAXED));
    __atomic_add_fetch(&m_AwakeWorkers, 1, __ATOMIC_ACQ_REL);
    LookDeadline look(kWorkerLookTime, kKeepProcessorTime);
    LookDeadline tailLook(kWorkerTailLookTime, kKeepProcessorTime);
    // The group of the last job this worker ran.
    JobFence lastGroup;
    for (;;)
    {
        const int32_t stopMode = __atomic_load_n(&m_StopMode, __ATOMIC_ACQUIRE);
        if (stopMode == kStopImmediately)
            break;
        if (RunReadyJob(&lastGroup) || ReleasePendingGroup(&lastGroup))
        {
            // Work found while looking: the next look takes its whole time.
            if (look.IsLooking() || tailLook.IsLooking())
                look.SetBudget(kWorkerLookTime);
            look.Restart();
            tailLook.Restart();
            continue;
        }
        if (stopMode == kStopWhenOutOfWork)
            break;
        if (__atomic_load_n(&m_PendingJobCount, __ATOMIC_ACQUIRE) < __atomic_load_n(&m_AwakeWorkers, __ATOMIC_ACQUIRE))
        {
            // Out of work while other threads still run the rest of the
            // group this worker helped with: what follows that group (its
            // continuations, the caller's next group) comes as soon as they
            // finish, so the worker stays awake until the group completes.
            // Only the threads that ran the group's jobs look this way, and
            // not for longer than kWorkerTailLookTime.
            if (lastGroup.IsScheduled())
            {
                if (!IsGroupComplete(lastGroup.group, lastGroup.version) && tailLook.YieldAndLookAgain())
                    continue;
                lastGroup.Clear();
                tailLook.Restart();
            }
            // Out of work: look again for a while before sleeping.
            if (look.YieldAndLookAgain())
                continue;
            look.SetBudget(look.GetBudget() / 4);
            look.Restart();
            __atomic_sub_fetch(&m_AwakeWorkers, 1, __ATOMIC_ACQ_REL);
            WaitForWake();
            __atomic_add_fetch(&m_AwakeWorkers, 1, __ATOMIC_ACQ_REL);
            // Woken for the group kicked last: a worker that finds its jobs
            // taken by the threads already awake looks on until it
            // completes, like the threads that run them, rather than sleep
            // again and need the next group's waker to wake it (a system
            // call on the waker's path, and the wake-up's latency before it
            // can help).
            lastGroup.group = __atomic_load_n(&m_LastKickedGroup, __ATOMIC_RELAXED);
            lastGroup.version = __atomic_load_n(&m_LastKickedVersion, __ATOMIC_RELAXED);
        }
        else
        {
            // Work is announced but not reachable yet (a group waiting for its
            // dependency): give the processor away and look again.
            sched_yield();
        }
    }
    __atomic_sub_fetch(&m_AwakeWorkers, 1, __ATOMIC_ACQ_REL);
    t_WorkerQueue = nullptr;
}

void JobQueue::SetWorkerPriority(int priority)
{
    if (m_Workers == nullptr)
        return;
    for (unsigned i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

void JobQueue::Stop(int mode)
{
    if (m_Destroyed || __atomic_load_n(&m_StopMode, __ATOMIC_ACQUIRE) != kRunning)
        return;
    if (mode != kStopImmediately && mode != kStopWhenOutOfWork)
    {
        LogFormat(kLogModeError, 0, "Job system: unknown stop mode %d; stopping at once", mode);
        mode = kStopImmediately;
    }
    __atomic_store_n(&m_StopMode, mode, __ATOMIC_RELEASE);

    // Workers that never started never will; ones being started are waited for.
    int32_t notStarted = 0;
    if (!__atomic_compare_exchange_n(&m_WorkerStart, &notStarted, 2, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    {
        while (__atomic_load_n(&m_WorkerStart, __ATOMIC_ACQUIRE) != 2)
            sched_yield();
    }

    if (m_Workers != nullptr)
    {
        for (unsigned i = 0; i < m_WorkerCount; ++i)
            WakeWorkers(1);
        for (unsigned i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].WaitForExit(true);
        delete[] m_Workers;
        m_Workers = nullptr;
    }
    __atomic_store_n(&m_WorkersStopped, true, __ATOMIC_RELEASE);

    while (AtomicNode* node = m_MainThreadQueue->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
        JobRecord* record = static_cast<JobRecord*>(node->GetData(1));
        group->poolNode = node;
        Execute(record, kReleaseJobAndQueueReference);
    }
    if (mode == kStopWhenOutOfWork)
    {
        while (RunOneJob())
        {
        }
    }

    // Work left behind by an immediate stop is dropped. Its records and
    // groups are freed with the pools when the last queue stops.
    while (AtomicNode* node = m_PendingQueue->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
        group->poolNode = node;
    }
    while (AtomicNode* record = m_ReadyStack->Pop())
        ReleaseRecord(reinterpret_cast<JobRecord*>(record));

    m_Destroyed = true;
    if (m_Sentinel != nullptr)
    {
        // Fences of this queue's default dependency must not match the group's
        // next use.
        __atomic_add_fetch(&m_Sentinel->version, 2, __ATOMIC_ACQ_REL);
        ReturnGroupToPool(m_Sentinel);
        m_Sentinel = nullptr;
    }
    DestroyAtomicQueue(m_PendingQueue);
    DestroyAtomicQueue(m_MainThreadQueue);
    DestroyAtomicStack(m_ReadyStack);
    m_PendingQueue = nullptr;
    m_MainThreadQueue = nullptr;
    m_ReadyStack = nullptr;
    QUARN_DELETE(m_WakeSemaphore, kMemThread);
    m_WakeSemaphore = nullptr;
    ReleasePools();
}

// --- The global queue -----------------------------------------------------------------------

void CreateJobQueue()
{
    if (s_JobQueue != nullptr)
    {
        LogFormat(kLogModeError, 0, "Job system: the job queue already exists");
        return;
    }
    const int processors = GetProcessorCount();
    const unsigned workers = static_cast<unsigned>(std::clamp(processors - 1, 0, static_cast<int>(JobQueue::kMaxWorkerCount)));
    void* memory = MallocLabeled(sizeof(JobQueue), alignof(JobQueue), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    JobQueue* queue = new (memory) JobQueue(workers, 262144, -1, 3, "Quarn Job System", "Worker Thread");
    __atomic_store_n(&s_JobQueue, queue, __ATOMIC_RELEASE);
}

void DestroyJobQueue()
{
    JobQueue* queue = __atomic_load_n(&s_JobQueue, __ATOMIC_ACQUIRE);
    if (queue == nullptr)
        return;
    queue->Stop(JobQueue::kStopImmediately);
    __atomic_store_n(&s_JobQueue, static_cast<JobQueue*>(nullptr), __ATOMIC_RELEASE);
    queue->~JobQueue();
    FreeLabeled(queue, kMemThread);
}

JobQueue* GetJobQueue()
{
    return __atomic_load_n(&s_JobQueue, __ATOMIC_ACQUIRE);
}

bool IsJobQueueCreated()
{
    return GetJobQueue() != nullptr;
}

unsigned GetJobQueueThreadCount()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->GetWorkerCount() : 0;
}

namespace
{
    // Without a queue, work runs on the caller so that nothing is lost; the
    // error tells whoever forgot to create the job system.
    JobQueue* GlobalQueueOrComplain()
    {
        JobQueue* queue = GetJobQueue();
        if (queue == nullptr)
            LogFormat(kLogModeError, 0, "Job system: no job queue exists; running the job on the calling thread");
        return queue;
    }
}

void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int flags)
{
    if (JobQueue* queue = GlobalQueueOrComplain())
    {
        queue->ScheduleJobDepends(fence, function, userData, dependency, flags);
        return;
    }
    fence.Clear();
    if (function != nullptr)
        function(userData);
}

void ScheduleJobMultiple(JobFence& fence, const JobDescription* jobs, int count, int flags)
{
    if (JobQueue* queue = GlobalQueueOrComplain())
    {
        queue->ScheduleJobMultiple(fence, jobs, count, flags);
        return;
    }
    for (int i = 0; jobs != nullptr && i < count; ++i)
        if (jobs[i].function != nullptr)
            jobs[i].function(jobs[i].userData);
    if (count > 0)
        fence.Clear();
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int iterationCount, JobFunc combine,
                        int flags)
{
    ScheduleJobForEachDepends(fence, function, userData, iterationCount, combine, JobFence(), flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int iterationCount,
                               JobFunc combine, const JobFence& dependency, int flags)
{
    if (JobQueue* queue = GlobalQueueOrComplain())
    {
        queue->ScheduleJobForEachDepends(fence, function, userData, iterationCount, combine, dependency, flags);
        return;
    }
    fence.Clear();
    for (int i = 0; function != nullptr && i < iterationCount; ++i)
        function(userData, static_cast<unsigned>(i));
    if (combine != nullptr)
        combine(userData);
}

JobFence ScheduleMainThreadJob(JobFunc function, void* userData, const JobFence& dependency)
{
    if (JobQueue* queue = GlobalQueueOrComplain())
        return queue->ScheduleMainThreadJob(function, userData, dependency);
    if (function != nullptr)
        function(userData);
    return JobFence();
}

void SyncFence(JobFence& fence)
{
    if (!fence.IsScheduled())
        return;
    WaitForFence(fence);
    fence.Clear();
}

void WaitForFence(const JobFence& fence)
{
    if (!fence.IsScheduled())
        return;
    if (JobQueue* queue = GetJobQueue())
        queue->WaitForJobGroup(fence, true);
}

bool IsFenceDone(const JobFence& fence)
{
    return JobQueue::IsFenceDone(fence);
}

// --- Ranges -------------------------------------------------------------------------------------

int SplitIntoJobRanges(JobRange* outRanges, int itemCount, int minimumItemsPerJob, unsigned workerCount)
{
    if (itemCount <= 0 || outRanges == nullptr)
        return 0;
    if (minimumItemsPerJob < 1)
        minimumItemsPerJob = 1;

    int jobCount = 1;
    if (workerCount > 0)
    {
        const int64_t byWorkers = 2 * static_cast<int64_t>(workerCount) + 2;
        const int64_t byMinimum = (static_cast<int64_t>(itemCount) + minimumItemsPerJob - 1) / minimumItemsPerJob;
        jobCount = static_cast<int>(std::min<int64_t>(std::min(byWorkers, byMinimum), kMaxJobRanges));
    }
    const int perJob = static_cast<int>((static_cast<int64_t>(itemCount) + jobCount - 1) / jobCount);
    const int rangeCount = static_cast<int>((static_cast<int64_t>(itemCount) + perJob - 1) / perJob);
    for (int i = 0; i < rangeCount; ++i)
    {
        outRanges[i].startIndex = i * perJob;
        outRanges[i].count = (i == rangeCount - 1) ? itemCount - i * perJob : perJob;
        outRanges[i].rangeCount = rangeCount;
    }
    return rangeCount;
}

int SplitIntoJobRanges(JobRange* outRanges, int itemCount, int minimumItemsPerJob)
{
    return SplitIntoJobRanges(outRanges, itemCount, minimumItemsPerJob, GetJobQueueThreadCount());
}
