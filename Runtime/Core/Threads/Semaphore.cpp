/*
 * Wraps a POSIX semaphore behind a created flag that each operation checks first, so waits and
 * signals on a destroyed one return at once. Waits resume after an interruption by a signal
 * handler.
 */
#include "Runtime/Core/Threads/Semaphore.h"

#include <cerrno>
#include <ctime>

Semaphore::Semaphore()
    : m_Created(false)
{
    Create();
}

Semaphore::~Semaphore()
{
    Destroy();
}

void Semaphore::Create()
{
    if (m_Created)
        return;
    // If sem_init fails the flag stays false, and later waits and signals do nothing.
    m_Created = sem_init(&m_Semaphore, 0, 0) == 0;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::WaitForSignal()
{
    if (!m_Created)
        return;
    while (sem_wait(&m_Semaphore) == -1 && errno == EINTR)
    {
    }
}

bool Semaphore::WaitForSignal(int timeoutMilliseconds)
{
    if (!m_Created)
        return false;
    if (timeoutMilliseconds <= 0)
        return sem_trywait(&m_Semaphore) == 0;

    // Measured on the monotonic clock so that wall-clock changes neither
    // shorten nor stretch the wait.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMilliseconds / 1000;
    deadline.tv_nsec += long(timeoutMilliseconds % 1000) * 1000000L;
    // Nanoseconds must stay below one second: 1500 ms added to 0.7 s gives 1 s and 1200000000 ns,
    // carried to 2 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }

    // The deadline is absolute, so a retry waits only for the time left.
    for (;;)
    {
        if (sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void Semaphore::Signal(int count)
{
    if (!m_Created)
        return;
    for (int i = 0; i < count; ++i)
        sem_post(&m_Semaphore);
}

void Semaphore::Reset()
{
    if (!m_Created)
        return;
    while (sem_trywait(&m_Semaphore) == 0)
    {
    }
}
