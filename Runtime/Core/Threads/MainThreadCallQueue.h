// Work that other threads hand to the main thread. The player loop drains the
// queue once per frame with RunPending. Posting never locks: items travel
// through an AtomicQueue in nodes taken from a lock-free pool.
#pragma once

#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"

// One call to make on the main thread. Allocate it under label MessageLoop
// (QUARN_NEW(MyCall, kMemMessageLoop)(...)); the queue runs it once, then
// destroys it and frees it under that label.
class MainThreadCallItem
{
public:
    virtual ~MainThreadCallItem() {}
    virtual void Run() = 0;
};

class alignas(16) MainThreadCallQueue
{
public:
    enum { kInitialPoolNodes = 8 };

    MainThreadCallQueue();
    // Items still queued are destroyed without running.
    ~MainThreadCallQueue();

    MainThreadCallQueue(const MainThreadCallQueue&) = delete;
    MainThreadCallQueue& operator=(const MainThreadCallQueue&) = delete;

    // Any thread.
    void Enqueue(MainThreadCallItem* item);
    // Main thread: runs, destroys and frees every queued item, including
    // items that running ones enqueue.
    void RunPending();

private:
    AtomicNode* TakeNode();
    static void DestroyItem(MainThreadCallItem* item);

    AtomicQueue m_Queue;
    AtomicStack m_FreeNodes;
};

// The process-wide queue (label MessageLoop, alignment 16), created by the
// start-up table (or on first use before it runs) and destroyed at shut-down.
MainThreadCallQueue& GetMainThreadCallQueue();
