// The engine's thread object. Every engine thread is a Thread so that it owns
// a temporary-memory stack (TempAlloc) for the whole life of its entry
// function and carries a name that debuggers and profilers show.
//
// Priorities: 0 lowest, 1 below normal, 2 normal (default), 3 above normal
// (mapped like 0 by the POSIX layer), 4 highest.
#pragma once

#include <pthread.h>
#include <cstddef>
#include <cstdint>

class Thread
{
public:
    typedef pthread_t ThreadID;
    typedef void* (*EntryFunction)(void* userData);

    enum { kDefaultPriority = 2 };
    enum { kDefaultTempAllocatorSize = 64 * 1024 };

    Thread();
    // A thread still running is asked to quit and joined: the entry
    // trampoline writes to this object until the entry function returns.
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 keeps the platform's default stack size. processorMask is
    // stored only (-1 means any processor). When the thread cannot be created
    // the failure is logged and the thread is left not running.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processorMask = -1);
    bool IsRunning() const;

    // Raises the quit flag first when asked (and running), then joins.
    void WaitForExit(bool signalQuit = true);
    void Join();

    // The quit flag is only a request: entry functions poll it.
    void SignalQuit();
    bool IsQuitSignaled() const;

    // The name is not copied; it must outlive the thread. It is applied when
    // the thread starts, cut to the 15 characters Linux keeps.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    // Before Run the priority is only stored; while running a change is
    // applied at once.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }

    void SetTempAllocatorSize(uint64_t size) { m_TempAllocatorSize = size; }
    uint64_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    int GetProcessorMask() const { return m_ProcessorMask; }
    // The stored mask of a thread not started yet (Run stores its own).
    void SetProcessorMask(int processorMask) { m_ProcessorMask = processorMask; }

    // Whole seconds plus the remainder truncated to microseconds; values
    // that are not positive return at once.
    static void Sleep(double seconds);

    static ThreadID GetCurrentThreadID();
    static bool EqualsCurrentThreadID(ThreadID id);

    // The main thread is recorded by a static initialiser and again by the
    // player start-up; "main thread" always means that recorded identity.
    static void SetMainThreadID();
    static ThreadID GetMainThreadID();
    static bool CurrentThreadIsMainThread();

private:
    static void* ThreadEntry(void* self);
    void ApplyPriority();

    // Platform part.
    pthread_t m_Thread;
    int32_t m_CreationPriority;
    int32_t m_ProcessorMask;

    void* m_UserData;
    EntryFunction m_EntryPoint;

    bool m_Running;
    bool m_QuitSignaled;

    int32_t m_Priority;
    uint64_t m_TempAllocatorSize;
    const char* m_Name;
};

// The scheduling priority for an engine priority, given the priority the
// thread had right after creation and the bounds of its scheduling policy.
int MapThreadPriority(int priority, int creationPriority, int minPriority, int maxPriority);

// How many times a running thread's priority was (re)applied in this process;
// lets tests see that an unchanged priority is not applied again.
int GetThreadPriorityApplyCount();
