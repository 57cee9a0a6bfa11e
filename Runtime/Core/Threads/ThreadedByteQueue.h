// A byte stream from exactly one writer thread to exactly one reader thread
// through a ring buffer. The data path takes no lock: each side advances
// private positions and publishes one 32-bit running count (committed bytes
// for the writer, consumed bytes for the reader) that the other side reads.
// A side that runs out of room or data spins, then sleeps on its own
// semaphore until the other side publishes and wakes it.
//
// The same record doubles as a growable single-threaded recording buffer
// (kModeGrowable) and as a reader over a block of bytes recorded earlier
// (kModeReader). Neither of those has a second thread to wait for, so a
// request they cannot satisfy is refused with an error instead of blocking.
//
// Both sides must take ranges of the same sizes in the same order: only then
// do they wrap at the same offsets. All counts wrap freely; they are only
// ever compared through differences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class Semaphore;

class ThreadedByteQueue
{
public:
    enum Mode
    {
        kModeThreaded = 0,  // ring shared by a writer and a reader thread; owns buffer and semaphores
        kModeReader = 1,    // reads memory it does not own (the constructed state)
        kModeGrowable = 2,  // single-threaded recording buffer that grows on demand
    };

    enum
    {
        kDefaultGrowStep = 8192,
        kDefaultSpinCount = 10000,
        kStreamChunkMarker = 1234,
    };

    // Called with (1, total, total) just before a side sleeps, and with
    // (0, new total, previous total) after it wakes; totals are seconds.
    typedef void (*WaitCallback)(int beginning, double totalSeconds, double previousTotalSeconds);
    // Runs while the reader spins for data; returns whether it did useful work.
    typedef bool (*IdleFunction)();

    ThreadedByteQueue();
    ~ThreadedByteQueue();

    ThreadedByteQueue(const ThreadedByteQueue&) = delete;
    ThreadedByteQueue& operator=(const ThreadedByteQueue&) = delete;

    // Mode kModeThreaded or kModeGrowable. Size 0 in kModeGrowable starts empty
    // and grows on the first write. Returns false on bad arguments.
    bool Create(int mode, int32_t size);
    // Reader over bytes recorded elsewhere; the whole block is readable at once.
    void CreateReader(const void* memory, int32_t size);
    void ResetPositions();
    // Frees what the queue owns and returns it to the constructed state.
    void Destroy();

    // Writer side. ReserveWrite may move [start, end) to the start of the ring
    // and blocks until the range is free. Returns false (with an error) for a
    // range the queue can never provide.
    bool ReserveWrite(int32_t& start, int32_t& end);
    // Publishes everything written so far and wakes a sleeping reader.
    void CommitWrite();

    // Reader side: the mirror image of ReserveWrite/CommitWrite.
    bool WaitForRead(int32_t& start, int32_t& end);
    void ReleaseRead();

    // Room for `size` bytes at the writer position (aligned to `alignment`
    // when that is above 4); null when refused.
    void* GetWriteDataPointer(int32_t size, int32_t alignment = 4);
    const void* GetReadDataPointer(int32_t size, int32_t alignment = 4);

    template<class T> bool WriteValueType(const T& value)
    {
        void* p = GetWriteDataPointer(static_cast<int32_t>(sizeof(T)), static_cast<int32_t>(alignof(T)));
        if (p == nullptr)
            return false;
        std::memcpy(p, &value, sizeof(T));
        return true;
    }
    template<class T> bool ReadValueType(T& out)
    {
        const void* p = GetReadDataPointer(static_cast<int32_t>(sizeof(T)), static_cast<int32_t>(alignof(T)));
        if (p == nullptr)
            return false;
        std::memcpy(&out, p, sizeof(T));
        return true;
    }

    // Pass a block of any size in chunks of `chunkSize` bytes (use
    // GetHalfSize() for a ring). Layout: int32 length, then per chunk its bytes
    // (start aligned when alignment > 4, size padded to max(4, alignment)),
    // followed by the int32 marker 1234. The writer commits after the length,
    // every chunk and every marker, the reader releases at the same points, so
    // neither side ever waits while holding back bytes the other needs; this
    // also publishes whatever the caller wrote or read before the stream.
    // `destination` may be null to skip the data.
    bool WriteStream(const void* data, size_t length, int32_t alignment, int32_t chunkSize);
    bool ReadStream(void* destination, size_t length, int32_t alignment, int32_t chunkSize);

    int32_t GetSize() const { return m_Mode == kModeGrowable ? m_WriterPosition : m_BufferSize; }
    void* GetBuffer() const { return m_Buffer; }
    int32_t GetHalfSize() const { return m_BufferSize / 2; }
    // Bytes allocated (ring size, or the recording buffer's current capacity).
    int32_t GetBufferSize() const { return m_BufferSize; }
    int GetMode() const { return m_Mode; }

    void SetSpinCount(int32_t count) { m_SpinCount = count; }
    void SetReaderWaitCallback(WaitCallback callback) { m_ReaderWaitCallback = callback; }
    void SetWriterWaitCallback(WaitCallback callback) { m_WriterWaitCallback = callback; }
    void SetReaderIdleFunction(IdleFunction function) { m_ReaderIdle = function; }
    double GetReaderWaitSeconds() const { return m_ReaderWaitSeconds; }
    double GetWriterWaitSeconds() const { return m_WriterWaitSeconds; }

    // The inline fast paths of GetWriteDataPointer and GetReadDataPointer:
    // room (data) for `size` bytes at `alignment` (4 or 8) within what this
    // side last saw the other side free (publish), or null without looking
    // again or waiting. Null does not mean the full call would wait, only
    // that it might: a side that holds back bytes the other needs
    // (unpublished writes, read bytes not released) gives them up first.
    void* TryGetWriteDataPointer(int32_t size, int32_t alignment = 4)
    {
        const int64_t start = alignment > 4 ? ((int64_t)m_WriterPosition + alignment - 1) & ~(int64_t)(alignment - 1)
                                            : (int64_t)m_WriterPosition;
        const int64_t end = start + size;
        if (size < 0 || end > m_WriterLimit)
            return nullptr;
        m_WriterPosition = (int32_t)end;
        return m_Buffer + start;
    }
    const void* TryGetReadDataPointer(int32_t size, int32_t alignment = 4)
    {
        const int64_t start = alignment > 4 ? ((int64_t)m_ReaderPosition + alignment - 1) & ~(int64_t)(alignment - 1)
                                            : (int64_t)m_ReaderPosition;
        const int64_t end = start + size;
        if (size < 0 || end > m_ReaderLimit)
            return nullptr;
        m_ReaderPosition = (int32_t)end;
        return m_Buffer + start;
    }
    // Whether the next `size` bytes (4-aligned) are there by the same test.
    bool CanReadWithoutWaiting(int32_t size) const { return (int64_t)m_ReaderPosition + size <= m_ReaderLimit; }

    // Private positions, for the owning side (and tests) only.
    int32_t GetWriterPosition() const { return m_WriterPosition; }
    int32_t GetReaderPosition() const { return m_ReaderPosition; }

private:
    struct SemaphoreRecord;

    int32_t ComputeWriterLimit() const;
    int32_t ComputeReaderLimit() const;
    void WakeReader();
    void WakeWriter();
    // Once a side's range [.., end) is there, lets the other side get ahead
    // first while it is still moving (see the .cpp): limit is the side's
    // limit, lastSeenCount the other side's count as computeLimit last read it.
    void TrailOtherSide(int32_t end, int32_t& limit, const int32_t& lastSeenCount,
                        int32_t (ThreadedByteQueue::*computeLimit)() const);
    bool CheckRangeSize(int32_t start, int32_t end, const char* side) const;
    bool ValidateStream(size_t length, int32_t alignment, int32_t chunkSize) const;

    // Shared configuration, written only while no other thread uses the queue.
    int32_t m_Mode;
    char* m_Buffer;
    int32_t m_BufferSize;
    int32_t m_GrowStep;
    int32_t m_SpinCount;
    SemaphoreRecord* m_WriterSemaphore;
    SemaphoreRecord* m_ReaderSemaphore;
    alignas(64) int32_t m_WriterWaiting;  // raised by the writer, cleared by whoever wakes it
    int32_t m_ReaderWaiting;
    double m_ReaderWaitSeconds;
    double m_WriterWaitSeconds;

    // Published counts: each is written by one side only and has its own line.
    alignas(64) int32_t m_ConsumedCount;
    alignas(64) int32_t m_CommittedCount;

    alignas(64) int32_t m_ReaderPosition;
    int32_t m_ReaderLimit;
    int32_t m_ReaderBase;
    int32_t m_ReaderLastCommitted;

    alignas(64) int32_t m_WriterPosition;
    int32_t m_WriterLimit;
    int32_t m_WriterBase;
    int32_t m_WriterLastConsumed;

    alignas(64) WaitCallback m_ReaderWaitCallback;
    WaitCallback m_WriterWaitCallback;
    IdleFunction m_ReaderIdle;
};
