// Performs file reads on a thread of its own ("AsyncReadManager") so that a
// reader can ask for a block of a file and wait for it later. The reading
// thread keeps up to five files open, reused by path with the least recently
// used one closed first, so consecutive block reads of one file do not
// reopen it.
//
// One instance exists between CreateAsyncReadManager and
// DestroyAsyncReadManager; it is installed as the process's
// AsyncReadManagerInterface, so RequestAsyncRead, WaitForAsyncRead and
// CloseAsyncReadFile reach it.
//
// A request goes idle (3) -> in progress (1) -> done (0) or failed (2).
// "Failed" covers a file that cannot be opened (logged as "Could not open
// file %s for read"), a short read, an unknown kind, and requests that were
// still queued when the manager shut down: whoever waits is woken with the
// failure and never handed a buffer that was not filled.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/Loading/AsyncReadRequest.h"

#include <cstdint>

struct AsyncReadFileCache;

class AsyncReadManager : public AsyncReadManagerInterface
{
public:
    enum { kCachedFileCount = 5 };

    // Starts the reading thread.
    AsyncReadManager();
    // Stops the thread (requests still queued fail), closes every cached
    // file.
    ~AsyncReadManager() override;

    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Any thread. Returns at once; the request must stay alive until it is
    // no longer in progress.
    void Request(AsyncReadRequest& request) override;
    // Returns at once unless the request is in progress; then sleeps on the
    // request's own semaphore until the reading thread completes it.
    void WaitForCommand(AsyncReadRequest& request) override;
    // Closes the reading thread's cached handle of path (if any) and waits
    // for that. Not to be called from the reading thread.
    void CloseCachedFile(const char* path) override;

private:
    static void* ThreadEntry(void* self);
    void ThreadLoop();
    void Process(AsyncReadRequest& request);
    void Complete(AsyncReadRequest& request, int32_t status);

    dynamic_array<AsyncReadRequest*> m_Pending;
    // The reading thread's batch, swapped with m_Pending under the mutex.
    dynamic_array<AsyncReadRequest*> m_Processing;
    // Guards m_Pending, m_ShuttingDown and every request's status and
    // waiting flag.
    Mutex m_Mutex;
    Thread m_Thread;
    Semaphore m_Semaphore;
    // Only the reading thread touches it (and the destructor after joining).
    AsyncReadFileCache* m_Cache;
    bool m_ShuttingDown;
};

// Engine start-up and shut-down. Create does nothing when an instance
// exists; Destroy uninstalls the instance before stopping it.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// Null outside Create/Destroy.
AsyncReadManager* GetAsyncReadManager();
