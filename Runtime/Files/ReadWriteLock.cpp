/*
 * Packs the counts of active readers, waiting readers and writers into one atomic word and parks
 * blocked threads on two semaphores. A reader waits while a writer is counted, and a writer waits
 * while a reader or another writer is. WriteUnlock lets the waiting readers in before the next
 * writer, and the last of them to leave wakes that writer.
 */
#include "Runtime/Files/ReadWriteLock.h"

namespace
{
    // Three fields of 21 bits fit in 64; a count above 2097151 would carry into the next field.
    const int kCountBits = 21;
    const uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
    const int kReaderShift = 0;
    const int kWaitingShift = kCountBits;
    const int kWriterShift = 2 * kCountBits;
    const uint64_t kOneReader = uint64_t(1) << kReaderShift;
    const uint64_t kOneWaiting = uint64_t(1) << kWaitingShift;
    const uint64_t kOneWriter = uint64_t(1) << kWriterShift;

    inline uint64_t Readers(uint64_t state) { return (state >> kReaderShift) & kCountMask; }
    inline uint64_t Waiting(uint64_t state) { return (state >> kWaitingShift) & kCountMask; }
    inline uint64_t Writers(uint64_t state) { return (state >> kWriterShift) & kCountMask; }
}

ReadWriteLock::ReadWriteLock()
    : m_State(0)
{
    m_ReaderSemaphore.Create();
    m_WriterSemaphore.Create();
}

ReadWriteLock::~ReadWriteLock()
{
    m_ReaderSemaphore.Destroy();
    m_WriterSemaphore.Destroy();
}

void ReadWriteLock::ReadLock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        next = old;
        if (Writers(old) == 0)
            next += kOneReader;
        else
            next += kOneWaiting;
    }
    while (!m_State.compare_exchange_weak(old, next, std::memory_order_acquire, std::memory_order_relaxed));

    // The writer that counted us as waiting turns us into an active reader
    // before it signals.
    if (Writers(old) != 0)
        m_ReaderSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    const uint64_t old = m_State.fetch_sub(kOneReader, std::memory_order_release);
    // old is the state before the subtraction, so 1 means that this was the last reader.
    if (Readers(old) == 1 && Writers(old) != 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    // The writer counts itself before it waits, so readers that arrive later queue behind it.
    const uint64_t old = m_State.fetch_add(kOneWriter, std::memory_order_acquire);
    if (Readers(old) != 0 || Writers(old) != 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    uint64_t woken;
    do
    {
        // With 3 readers waiting and 2 writers counted, the new state has 3 active readers, none
        // waiting and 1 writer.
        woken = Waiting(old);
        next = old - kOneWriter;
        next &= ~(kCountMask << kWaitingShift);
        next &= ~(kCountMask << kReaderShift);
        next |= woken << kReaderShift;
    }
    while (!m_State.compare_exchange_weak(old, next, std::memory_order_release, std::memory_order_relaxed));

    if (woken != 0)
        m_ReaderSemaphore.Signal(static_cast<int>(woken));
    else if (Writers(next) != 0)
        m_WriterSemaphore.Signal();
}

ReadWriteLock::Counts ReadWriteLock::GetCounts() const
{
    const uint64_t state = m_State.load(std::memory_order_acquire);
    return Counts{static_cast<uint32_t>(Readers(state)), static_cast<uint32_t>(Waiting(state)), static_cast<uint32_t>(Writers(state))};
}
