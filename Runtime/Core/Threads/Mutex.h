// Recursive mutex over a POSIX mutex, and its scoped guard. Recursive so that
// engine code holding a lock may call back into code that takes it again.
#pragma once

#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was acquired (also when the caller already holds it).
    bool TryLock();

private:
    pthread_mutex_t m_Mutex;
};

class MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) : m_Mutex(&mutex) { m_Mutex->Lock(); }
    ~MutexLock() { Release(); }

    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    // Out of line so that every guard shares one unlock routine.
    void Release();

    Mutex* m_Mutex;
};
