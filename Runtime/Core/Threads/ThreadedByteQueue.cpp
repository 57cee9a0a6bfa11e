#include "Runtime/Core/Threads/ThreadedByteQueue.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CpuPause.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"

struct ThreadedByteQueue::SemaphoreRecord
{
    Semaphore semaphore;
};

namespace
{
    const size_t kBufferAlignment = 64;

    inline int32_t LoadShared(const int32_t& value)
    {
        return std::atomic_ref<int32_t>(const_cast<int32_t&>(value)).load(std::memory_order_seq_cst);
    }

    // Running counts wrap; only their difference is meaningful.
    inline int32_t CountDifference(int32_t a, int32_t b)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    }

    inline int32_t CountSum(int32_t a, int32_t b)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }

    inline int32_t ClampLimit(int32_t available, int32_t bufferSize)
    {
        return std::min(bufferSize, std::max<int32_t>(0, available));
    }

    inline int64_t RoundUp(int64_t value, int64_t multiple)
    {
        return (value + multiple - 1) / multiple * multiple;
    }

    // Each side publishes its count and then looks at the other side's
    // waiting flag; a side about to sleep raises its flag and then looks at
    // the other side's count. Both pairs need a store-load barrier between
    // them, or each side could miss what the other just did and the sleeper
    // would never be woken. Publishing happens once per record, sleeping
    // rarely, so the cost of the barrier is moved to the sleeper where the
    // system allows it: the sleeper issues a process-wide barrier (every
    // running thread of the process executes a full barrier at once), and the
    // publishing side then needs only to keep its own store and load in
    // program order. Without that facility both sides use a full barrier.
    std::atomic<bool> s_ProcessBarrierReady{false};

    void PrepareProcessBarrier()
    {
        static std::once_flag once;
        std::call_once(once, [] {
#if defined(__linux__)
            long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
            if (commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
                syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0)
                s_ProcessBarrierReady.store(true, std::memory_order_release);
#endif
        });
    }

    // The publishing side's half: between publishing a count and looking at a flag.
    inline void PublisherBarrier()
    {
        if (s_ProcessBarrierReady.load(std::memory_order_relaxed))
            std::atomic_signal_fence(std::memory_order_seq_cst);
        else
            std::atomic_thread_fence(std::memory_order_seq_cst);
    }

    // The sleeping side's half: between raising its flag and its last look at the other count.
    inline void SleeperBarrier()
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
#if defined(__linux__)
        if (s_ProcessBarrierReady.load(std::memory_order_relaxed))
            syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
#endif
    }

    // The plain look first keeps the common case (nobody asleep) free of a
    // locked instruction on the line both sides touch; the barriers above
    // make sure it cannot miss a sleeper.
    inline bool CompareAndClear(int32_t& flag)
    {
        std::atomic_ref<int32_t> ref(flag);
        if (ref.load(std::memory_order_relaxed) != 1)
            return false;
        int32_t expected = 1;
        return ref.compare_exchange_strong(expected, 0, std::memory_order_seq_cst);
    }

    // A side waiting for the other looks at its count less and less often
    // (each pause counts as one spin): every look pulls the line the other
    // side is about to write, and a look per record would make both sides
    // trade their lines for every record instead of for a batch of them.
    const int32_t kMaxPausesBetweenLooks = 64;

    inline int32_t NextBackoff(int32_t pauses)
    {
        return pauses <= 0 ? 1 : std::min(pauses * 2, kMaxPausesBetweenLooks);
    }

    inline void PauseFor(int32_t pauses)
    {
        for (int32_t i = 0; i < pauses; ++i)
            CpuPause();
    }

    // A side that had to look at the other's count to go on trails the
    // other side while that one is still moving: it takes its range only once
    // a run of bytes beyond it is there too (room, for the writer), the other
    // side has stopped, or a short while has passed. Taking each record the
    // moment it is published keeps both sides on the same cache lines: every
    // look at the other's count takes that line away from its owner, whose
    // next store of the count then waits for it, and the trailing side's
    // prefetches pull lines the other is still writing. Bytes are never held
    // back from a side that has stopped: the count is looked at again after a
    // short pause, and a count that did not move ends the wait at once. Once
    // the other side is seen moving, the pause between looks is long enough
    // for it to publish a batch; the whole wait is bounded (8 + 15 x 64
    // pauses, some 20 microseconds).
    const int32_t kTrailBytes = 16 * 1024;
    const int32_t kTrailFirstPauses = 8;
    const int32_t kTrailPausesBetweenLooks = 64;
    const int32_t kTrailMaxLooks = 16;

    inline int32_t TrailBytesFor(int32_t bufferSize)
    {
        return std::min(kTrailBytes, bufferSize / 4);
    }

    inline double SecondsSince(uint64_t startTicks)
    {
        return static_cast<double>(TicksToNanoseconds(GetMonotonicTicks() - startTicks)) * 1e-9;
    }
}

ThreadedByteQueue::ThreadedByteQueue()
    : m_Mode(kModeReader)
    , m_Buffer(nullptr)
    , m_BufferSize(0)
    , m_GrowStep(kDefaultGrowStep)
    , m_SpinCount(kDefaultSpinCount)
    , m_WriterSemaphore(nullptr)
    , m_ReaderSemaphore(nullptr)
    , m_WriterWaiting(0)
    , m_ReaderWaiting(0)
    , m_ReaderWaitSeconds(0.0)
    , m_WriterWaitSeconds(0.0)
    , m_ConsumedCount(0)
    , m_CommittedCount(0)
    , m_ReaderPosition(0)
    , m_ReaderLimit(0)
    , m_ReaderBase(0)
    , m_ReaderLastCommitted(0)
    , m_WriterPosition(0)
    , m_WriterLimit(0)
    , m_WriterBase(0)
    , m_WriterLastConsumed(0)
    , m_ReaderWaitCallback(nullptr)
    , m_WriterWaitCallback(nullptr)
    , m_ReaderIdle(nullptr)
{
}

ThreadedByteQueue::~ThreadedByteQueue()
{
    Destroy();
}

bool ThreadedByteQueue::Create(int mode, int32_t size)
{
    if (mode != kModeThreaded && mode != kModeGrowable)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: cannot create a queue in mode %d", mode);
        return false;
    }
    if (size < 0 || (mode == kModeThreaded && size == 0))
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: invalid buffer size %d for mode %d", size, mode);
        return false;
    }

    Destroy();

    if (size != 0)
    {
        m_Buffer = static_cast<char*>(MallocLabeled(static_cast<size_t>(size), kBufferAlignment, kMemUtility,
                                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (m_Buffer == nullptr)
        {
            LogFormat(kLogModeError, 0, "ThreadedByteQueue: could not allocate a buffer of %d bytes", size);
            return false;
        }
    }
    m_Mode = mode;
    m_BufferSize = size;
    m_ConsumedCount = 0;
    m_CommittedCount = 0;
    ResetPositions();

    if (mode == kModeThreaded)
    {
        PrepareProcessBarrier();
        m_WriterSemaphore = QUARN_NEW(SemaphoreRecord, kMemUtility)();
        m_ReaderSemaphore = QUARN_NEW(SemaphoreRecord, kMemUtility)();
    }
    return true;
}

void ThreadedByteQueue::CreateReader(const void* memory, int32_t size)
{
    Destroy();
    if (size < 0 || (memory == nullptr && size != 0))
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: invalid reader block (%d bytes)", size);
        return;
    }
    m_Mode = kModeReader;
    // Never written through in this mode; the queue only reads the block.
    m_Buffer = static_cast<char*>(const_cast<void*>(memory));
    m_BufferSize = size;
    ResetPositions();
    m_WriterLimit = 0;
    m_ConsumedCount = 0;
    m_CommittedCount = size;
    m_ReaderLimit = size;
}

void ThreadedByteQueue::ResetPositions()
{
    m_ReaderPosition = 0;
    m_ReaderLimit = 0;
    m_ReaderBase = 0;
    m_ReaderLastCommitted = 0;
    m_WriterPosition = 0;
    m_WriterLimit = m_BufferSize;
    m_WriterBase = 0;
    m_WriterLastConsumed = 0;
}

void ThreadedByteQueue::Destroy()
{
    if (m_Mode != kModeReader && m_Buffer != nullptr)
        FreeLabeled(m_Buffer, kMemUtility);
    if (m_WriterSemaphore != nullptr)
        QUARN_DELETE(m_WriterSemaphore, kMemUtility);
    if (m_ReaderSemaphore != nullptr)
        QUARN_DELETE(m_ReaderSemaphore, kMemUtility);

    m_Mode = kModeReader;
    m_Buffer = nullptr;
    m_BufferSize = 0;
    m_GrowStep = kDefaultGrowStep;
    m_SpinCount = kDefaultSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_WriterWaiting = 0;
    m_ReaderWaiting = 0;
    m_ReaderWaitSeconds = 0.0;
    m_WriterWaitSeconds = 0.0;
    m_ConsumedCount = 0;
    m_CommittedCount = 0;
    ResetPositions();
    m_WriterLimit = 0;
    m_ReaderWaitCallback = nullptr;
    m_WriterWaitCallback = nullptr;
    m_ReaderIdle = nullptr;
}

int32_t ThreadedByteQueue::ComputeWriterLimit() const
{
    int32_t consumed = LoadShared(m_ConsumedCount);
    const_cast<ThreadedByteQueue*>(this)->m_WriterLastConsumed = consumed;
    return ClampLimit(CountDifference(CountSum(consumed, m_BufferSize), m_WriterBase), m_BufferSize);
}

int32_t ThreadedByteQueue::ComputeReaderLimit() const
{
    int32_t committed = LoadShared(m_CommittedCount);
    const_cast<ThreadedByteQueue*>(this)->m_ReaderLastCommitted = committed;
    return ClampLimit(CountDifference(committed, m_ReaderBase), m_BufferSize);
}

void ThreadedByteQueue::WakeReader()
{
    if (CompareAndClear(m_ReaderWaiting))
        m_ReaderSemaphore->semaphore.Signal();
}

void ThreadedByteQueue::WakeWriter()
{
    if (CompareAndClear(m_WriterWaiting))
        m_WriterSemaphore->semaphore.Signal();
}

bool ThreadedByteQueue::CheckRangeSize(int32_t start, int32_t end, const char* side) const
{
    if (start < 0 || end < start)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: invalid %s range [%d, %d)", side, start, end);
        return false;
    }
    // Such a range could only be granted once the ring held more than it can:
    // waiting for it would never end.
    if (end - start > m_BufferSize)
    {
        LogFormat(kLogModeError, 0,
                  "ThreadedByteQueue: a %s range of %d bytes does not fit in a ring of %d bytes; "
                  "pass large blocks with WriteStream/ReadStream",
                  side, end - start, m_BufferSize);
        return false;
    }
    return true;
}

bool ThreadedByteQueue::ReserveWrite(int32_t& start, int32_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        if (start < 0 || end < start)
        {
            LogFormat(kLogModeError, 0, "ThreadedByteQueue: invalid write range [%d, %d)", start, end);
            return false;
        }
        int64_t grown = static_cast<int64_t>(m_BufferSize) + std::max<int64_t>(end - start, m_GrowStep);
        grown = std::max<int64_t>(grown, end);
        if (grown > INT32_MAX)
        {
            LogFormat(kLogModeError, 0, "ThreadedByteQueue: recording buffer cannot grow past %d bytes", INT32_MAX);
            return false;
        }
        void* buffer = ReallocLabeled(m_Buffer, static_cast<size_t>(grown), kBufferAlignment, kMemUtility,
                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (buffer == nullptr)
        {
            LogFormat(kLogModeError, 0, "ThreadedByteQueue: could not grow the recording buffer to %lld bytes",
                      static_cast<long long>(grown));
            return false;
        }
        m_Buffer = static_cast<char*>(buffer);
        m_BufferSize = static_cast<int32_t>(grown);
        m_WriterLimit = m_BufferSize;
        return true;
    }

    if (m_Mode != kModeThreaded)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: cannot write to a queue that reads recorded memory");
        return false;
    }
    if (!CheckRangeSize(start, end, "write"))
        return false;

    if (end > m_BufferSize)
    {
        // The bytes between the old position and the end of the ring are
        // skipped; the reader wraps at the same place because it takes the
        // same ranges.
        end -= start;
        start = 0;
        m_WriterPosition = 0;
        m_WriterBase = CountSum(m_WriterBase, m_BufferSize);
        }

    for (;;)
    {
        for (int32_t spin = 0, pauses = 1; spin <= m_SpinCount; spin += pauses, pauses = NextBackoff(pauses))
        {
            m_WriterLimit = ComputeWriterLimit();
            if (m_WriterLimit >= end)
            {
                TrailOtherSide(end, m_WriterLimit, m_WriterLastConsumed, &ThreadedByteQueue::ComputeWriterLimit);
                return true;
            }
            PauseFor(pauses);
        }

        std::atomic_ref<int32_t>(m_WriterWaiting).fetch_add(1, std::memory_order_seq_cst);
        SleeperBarrier();
        // The reader may have released between our last look and raising the
        // flag; it would then not know to wake us, so wake ourselves.
        if (LoadShared(m_ConsumedCount) != m_WriterLastConsumed)
            WakeWriter();
        WakeReader();

        double previous = m_WriterWaitSeconds;
        if (m_WriterWaitCallback)
            m_WriterWaitCallback(1, previous, previous);
        uint64_t startTicks = GetMonotonicTicks();
        m_WriterSemaphore->semaphore.WaitForSignal();
        m_WriterWaitSeconds = previous + SecondsSince(startTicks);
        if (m_WriterWaitCallback)
            m_WriterWaitCallback(0, m_WriterWaitSeconds, previous);
    }
}

void ThreadedByteQueue::TrailOtherSide(int32_t end, int32_t& limit, const int32_t& lastSeenCount,
                                       int32_t (ThreadedByteQueue::*computeLimit)() const)
{
    // Limits are offsets in the ring: near its end the wait ends at the end.
    const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(end) + TrailBytesFor(m_BufferSize), m_BufferSize);
    for (int32_t look = 0; look < kTrailMaxLooks && limit < wanted; ++look)
    {
        const int32_t seen = lastSeenCount;
        PauseFor(look == 0 ? kTrailFirstPauses : kTrailPausesBetweenLooks);
        limit = (this->*computeLimit)();
        if (lastSeenCount == seen)
            break;
    }
}

void ThreadedByteQueue::CommitWrite()
{
    // The bytes before the count, the count before the look at the reader's flag.
    std::atomic_ref<int32_t>(m_CommittedCount).store(CountSum(m_WriterBase, m_WriterPosition), std::memory_order_release);
    PublisherBarrier();
    WakeReader();
}

bool ThreadedByteQueue::WaitForRead(int32_t& start, int32_t& end)
{
    if (!CheckRangeSize(start, end, "read"))
        return false;

    int32_t newStart = start;
    int32_t newEnd = end;
    int32_t newBase = m_ReaderBase;
    if (newEnd > m_BufferSize)
    {
        newEnd -= newStart;
        newStart = 0;
        newBase = CountSum(newBase, m_BufferSize);
    }

    if (m_Mode != kModeThreaded)
    {
        // No writer thread exists that could ever provide more data.
        int32_t committed = LoadShared(m_CommittedCount);
        int32_t limit = ClampLimit(CountDifference(committed, newBase), m_BufferSize);
        if (limit < newEnd)
        {
            LogFormat(kLogModeError, 0, "ThreadedByteQueue: read of %d bytes past the end of the recorded data",
                      end - start);
            return false;
        }
        if (newStart != start)
            m_ReaderPosition = 0;
        start = newStart;
        end = newEnd;
        m_ReaderBase = newBase;
        m_ReaderLimit = limit;
        return true;
    }

    if (newStart != start)
    {
        m_ReaderPosition = 0;
        }
    start = newStart;
    end = newEnd;
    m_ReaderBase = newBase;

    for (;;)
    {
        for (int32_t spin = 0, pauses = 1; spin <= m_SpinCount; spin += pauses, pauses = NextBackoff(pauses))
        {
            m_ReaderLimit = ComputeReaderLimit();
            if (m_ReaderLimit >= end)
            {
                TrailOtherSide(end, m_ReaderLimit, m_ReaderLastCommitted, &ThreadedByteQueue::ComputeReaderLimit);
                return true;
            }
            if (m_ReaderIdle != nullptr && m_ReaderIdle())
            {
                spin = 0;
                pauses = 0; // the next look comes at once
            }
            else
                PauseFor(pauses);
        }

        std::atomic_ref<int32_t>(m_ReaderWaiting).fetch_add(1, std::memory_order_seq_cst);
        SleeperBarrier();
        if (LoadShared(m_CommittedCount) != m_ReaderLastCommitted)
            WakeReader();
        WakeWriter();

        double previous = m_ReaderWaitSeconds;
        if (m_ReaderWaitCallback)
            m_ReaderWaitCallback(1, previous, previous);
        uint64_t startTicks = GetMonotonicTicks();
        m_ReaderSemaphore->semaphore.WaitForSignal();
        m_ReaderWaitSeconds = previous + SecondsSince(startTicks);
        if (m_ReaderWaitCallback)
            m_ReaderWaitCallback(0, m_ReaderWaitSeconds, previous);
    }
}

void ThreadedByteQueue::ReleaseRead()
{
    std::atomic_ref<int32_t>(m_ConsumedCount).store(CountSum(m_ReaderBase, m_ReaderPosition), std::memory_order_release);
    if (m_Mode == kModeThreaded)
    {
        PublisherBarrier();
        WakeWriter();
    }
}

void* ThreadedByteQueue::GetWriteDataPointer(int32_t size, int32_t alignment)
{
    if (size < 0)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: invalid write size %d", size);
        return nullptr;
    }
    int64_t start = m_WriterPosition;
    if (alignment > 4)
        start = RoundUp(start, alignment);
    int64_t end = start + size;
    if (end > INT32_MAX)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: write of %d bytes overflows the queue", size);
        return nullptr;
    }
    int32_t s = static_cast<int32_t>(start);
    int32_t e = static_cast<int32_t>(end);
    if (e > m_WriterLimit && !ReserveWrite(s, e))
        return nullptr;
    m_WriterPosition = e;
    return m_Buffer + s;
}

const void* ThreadedByteQueue::GetReadDataPointer(int32_t size, int32_t alignment)
{
    if (size < 0)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: invalid read size %d", size);
        return nullptr;
    }
    int64_t start = m_ReaderPosition;
    if (alignment > 4)
        start = RoundUp(start, alignment);
    int64_t end = start + size;
    if (end > INT32_MAX)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: read of %d bytes overflows the queue", size);
        return nullptr;
    }
    int32_t s = static_cast<int32_t>(start);
    int32_t e = static_cast<int32_t>(end);
    if (e > m_ReaderLimit && !WaitForRead(s, e))
        return nullptr;
    m_ReaderPosition = e;
    return m_Buffer + s;
}

bool ThreadedByteQueue::ValidateStream(size_t length, int32_t alignment, int32_t chunkSize) const
{
    if (alignment < 1 || alignment > static_cast<int32_t>(kBufferAlignment) || chunkSize <= 0)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: invalid stream alignment %d or chunk size %d", alignment,
                  chunkSize);
        return false;
    }
    if (length > static_cast<size_t>(INT32_MAX))
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: a stream of %zu bytes is too long", length);
        return false;
    }
    if (m_Mode == kModeThreaded)
    {
        // Every range of the stream must fit in the ring, or one side would
        // wait forever half-way through it.
        int64_t chunk = std::min<int64_t>(chunkSize, static_cast<int64_t>(length));
        int64_t occupied = RoundUp(chunk, std::max<int32_t>(4, alignment));
        if (occupied > m_BufferSize || m_BufferSize < 4)
        {
            LogFormat(kLogModeError, 0,
                      "ThreadedByteQueue: stream chunks of %lld bytes do not fit in a ring of %d bytes",
                      static_cast<long long>(occupied), m_BufferSize);
            return false;
        }
    }
    return true;
}

bool ThreadedByteQueue::WriteStream(const void* data, size_t length, int32_t alignment, int32_t chunkSize)
{
    if (m_Mode == kModeReader)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: cannot write to a queue that reads recorded memory");
        return false;
    }
    if (data == nullptr && length != 0)
    {
        LogFormat(kLogModeError, 0, "ThreadedByteQueue: stream of %zu bytes without data", length);
        return false;
    }
    if (!ValidateStream(length, alignment, chunkSize))
        return false;

    if (!WriteValueType<int32_t>(static_cast<int32_t>(length)))
        return false;
    // Everything the stream writes is published before the next range is
    // reserved: a chunk of half the ring may have to wait for the reader to
    // consume the bytes just before it, and the reader can only do that once
    // it sees them. Holding them back would leave both sides waiting.
    CommitWrite();

    const int32_t padTo = std::max<int32_t>(4, alignment);
    const char* source = static_cast<const char*>(data);
    size_t remaining = length;
    while (remaining > 0)
    {
        int32_t chunk = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(chunkSize), remaining));
        int32_t occupied = static_cast<int32_t>(RoundUp(chunk, padTo));
        char* destination = static_cast<char*>(GetWriteDataPointer(occupied, alignment));
        if (destination == nullptr)
            return false;
        std::memcpy(destination, source, static_cast<size_t>(chunk));
        // Padding is zeroed so that recordings of equal data compare equal.
        std::memset(destination + chunk, 0, static_cast<size_t>(occupied - chunk));
        CommitWrite();
        if (!WriteValueType<int32_t>(static_cast<int32_t>(kStreamChunkMarker)))
            return false;
        CommitWrite();
        source += chunk;
        remaining -= static_cast<size_t>(chunk);
    }
    CommitWrite();
    return true;
}

bool ThreadedByteQueue::ReadStream(void* destination, size_t length, int32_t alignment, int32_t chunkSize)
{
    if (!ValidateStream(length, alignment, chunkSize))
        return false;

    int32_t storedLength;
    if (!ReadValueType(storedLength))
        return false;
    // Mirror of the writer: release before every range that may wait.
    ReleaseRead();

    const int32_t padTo = std::max<int32_t>(4, alignment);
    char* target = static_cast<char*>(destination);
    size_t remaining = length;
    while (remaining > 0)
    {
        int32_t chunk = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(chunkSize), remaining));
        int32_t occupied = static_cast<int32_t>(RoundUp(chunk, padTo));
        const char* source = static_cast<const char*>(GetReadDataPointer(occupied, alignment));
        if (source == nullptr)
            return false;
        if (target != nullptr)
        {
            std::memcpy(target, source, static_cast<size_t>(chunk));
            target += chunk;
        }
        ReleaseRead();
        if (GetReadDataPointer(4, 4) == nullptr)
            return false;
        ReleaseRead();
        remaining -= static_cast<size_t>(chunk);
    }
    return true;
}
