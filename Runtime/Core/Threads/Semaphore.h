// Counting semaphore over a POSIX semaphore: the wake-up primitive of the job
// queues, the threaded byte queue and every thread that sleeps until work
// arrives. Created with a count of 0 by the constructor.
#pragma once

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Count 0. Does nothing when already created.
    void Create();
    // No thread may be waiting. Waits and signals after this return at once.
    void Destroy();

    // Blocks until a signal is available and consumes it.
    void WaitForSignal();
    // Same with a time limit; true when a signal was consumed.
    bool WaitForSignal(int timeoutMilliseconds);
    void Signal(int count = 1);
    // Drops the signals nobody has consumed yet.
    void Reset();

private:
    sem_t m_Semaphore;
    bool m_Created;
};
