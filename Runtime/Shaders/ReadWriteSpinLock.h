#pragma once

// A readers-writer spin lock in one 64-bit word: 0 free, n > 0 held by n
// readers, -15 held by one writer. Readers enter by compare-and-swap while
// the word is not -15 and leave by atomic decrement; a writer enters by
// swapping 0 for -15 and leaves by storing 0. Meant for short sections that
// rarely meet a writer (program variant selection); it never sleeps.

#include "Runtime/Core/Threads/CpuPause.h"

#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    enum : int64_t { kWriterHeld = -15 };

    void LockRead()
    {
        for (;;)
        {
            int64_t word = m_Word.load(std::memory_order_relaxed);
            if (word != kWriterHeld &&
                m_Word.compare_exchange_weak(word, word + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            CpuPause();
        }
    }
    void UnlockRead() { m_Word.fetch_sub(1, std::memory_order_release); }

    void LockWrite()
    {
        for (;;)
        {
            int64_t expected = 0;
            if (m_Word.compare_exchange_weak(expected, kWriterHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return;
            CpuPause();
        }
    }
    void UnlockWrite() { m_Word.store(0, std::memory_order_release); }

    // The lock word as it is now (tests).
    int64_t GetWord() const { return m_Word.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_Word{0};
};

class ScopedReadLock
{
public:
    explicit ScopedReadLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.LockRead(); }
    ~ScopedReadLock() { m_Lock.UnlockRead(); }
    ScopedReadLock(const ScopedReadLock&) = delete;
    ScopedReadLock& operator=(const ScopedReadLock&) = delete;

private:
    ReadWriteSpinLock& m_Lock;
};

class ScopedWriteLock
{
public:
    explicit ScopedWriteLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.LockWrite(); }
    ~ScopedWriteLock() { m_Lock.UnlockWrite(); }
    ScopedWriteLock(const ScopedWriteLock&) = delete;
    ScopedWriteLock& operator=(const ScopedWriteLock&) = delete;

private:
    ReadWriteSpinLock& m_Lock;
};
