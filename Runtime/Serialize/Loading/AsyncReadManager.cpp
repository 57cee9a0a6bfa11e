/*
 * Runs file reads and file closes on one background thread. Request queues a pointer under m_Mutex
 * and signals the thread, which takes the whole queue at once, works through it in order with a
 * small cache of open files and publishes each result through Complete. WaitForCommand sleeps on
 * the semaphore of the request itself. Requests are not copied, so the caller must keep each one
 * alive and unchanged until its status leaves kStatusInProgress.
 */
#include "Runtime/Serialize/Loading/AsyncReadManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileHandle.h"

#include <string>

namespace
{
    AsyncReadManager* g_AsyncReadManager = nullptr;
}

// The reading thread's open files. Slots are chosen by smallest last-use
// stamp; a free slot has stamp 0 and an empty path, so it is taken first.
struct AsyncReadFileCache
{
    FileHandle files[AsyncReadManager::kCachedFileCount];
    std::string paths[AsyncReadManager::kCachedFileCount];
    uint32_t stamps[AsyncReadManager::kCachedFileCount] = {};
    uint32_t useCounter = 0;

    FileHandle* Get(const std::string& path)
    {
        // Incremented before use, so the first stamp is 1 and stays above the 0 of a free slot.
        const uint32_t stamp = ++useCounter;
        for (int i = 0; i < AsyncReadManager::kCachedFileCount; ++i)
        {
            // Free slots have an empty path; without the first check an empty request path would
            // match one and return a closed file.
            if (!paths[i].empty() && paths[i] == path)
            {
                stamps[i] = stamp;
                return &files[i];
            }
        }

        int slot = 0;
        for (int i = 1; i < AsyncReadManager::kCachedFileCount; ++i)
        {
            // Stamps 5, 3, 7 pick slot 1, the file unused for longest.
            if (stamps[i] < stamps[slot])
                slot = i;
        }
        if (files[slot].IsOpen())
            files[slot].Close();
        if (files[slot].Open(path.c_str(), kReadPermission))
        {
            stamps[slot] = useCounter;
            paths[slot] = path;
            return &files[slot];
        }
        LogFormat(kLogModeError, 0, "Could not open file %s for read", path.c_str());
        // The previous file of this slot is already closed, so the slot must become free again.
        // The failure is not remembered, and the next request for the path tries to open it anew.
        stamps[slot] = 0;
        paths[slot].clear();
        return nullptr;
    }

    void CloseSlot(int slot)
    {
        files[slot].Close();
        paths[slot].clear();
        stamps[slot] = 0;
    }

    void Close(const std::string& path)
    {
        for (int i = 0; i < AsyncReadManager::kCachedFileCount; ++i)
        {
            if (!paths[i].empty() && paths[i] == path)
                CloseSlot(i);
        }
    }

    void CloseAll()
    {
        for (int i = 0; i < AsyncReadManager::kCachedFileCount; ++i)
            CloseSlot(i);
    }
};

AsyncReadManager::AsyncReadManager()
    : m_Pending(kMemFile)
    , m_Processing(kMemFile)
    , m_Cache(QUARN_NEW(AsyncReadFileCache, kMemFile)())
    , m_ShuttingDown(false)
{
    m_Pending.reserve(16);
    m_Processing.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    // Started last, because ThreadLoop uses the lists and the cache straight away.
    m_Thread.Run(&AsyncReadManager::ThreadEntry, this);
}

AsyncReadManager::~AsyncReadManager()
{
    {
        // Once the flag is set under the lock, Request refuses new work, so m_Pending can no
        // longer grow.
        MutexLock lock(m_Mutex);
        m_ShuttingDown = true;
    }
    // The quit flag must be set before the semaphore is signalled. The other way round, the thread
    // could use up the signal, see no quit and sleep again, and WaitForExit would never return.
    m_Thread.SignalQuit();
    m_Semaphore.Signal();
    m_Thread.WaitForExit(true);

    // The cache has no lock of its own and belongs to the thread, so it is touched here only after
    // the thread has ended.
    m_Cache->CloseAll();
    QUARN_DELETE(m_Cache, kMemFile);

    // Nobody will read these any more; a waiter must not sleep forever nor
    // take the untouched buffer for data.
    dynamic_array<AsyncReadRequest*> abandoned(kMemFile);
    {
        // The list is moved out first because Complete takes m_Mutex itself.
        MutexLock lock(m_Mutex);
        abandoned.swap(m_Pending);
    }
    for (AsyncReadRequest* request : abandoned)
        Complete(*request, AsyncReadRequest::kStatusFailed);
}

void* AsyncReadManager::ThreadEntry(void* self)
{
    static_cast<AsyncReadManager*>(self)->ThreadLoop();
    return nullptr;
}

void AsyncReadManager::ThreadLoop()
{
    for (;;)
    {
        // One swap may take several requests, so later signals can find the queue empty; that
        // round then does nothing.
        m_Semaphore.WaitForSignal();
        if (m_Thread.IsQuitSignaled())
            return;
        {
            // Only the swap is locked. The reads run without the mutex, so Request does not have
            // to wait for the disk.
            MutexLock lock(m_Mutex);
            m_Processing.swap(m_Pending);
        }
        for (AsyncReadRequest* request : m_Processing)
            Process(*request);
        m_Processing.clear();
    }
}

void AsyncReadManager::Process(AsyncReadRequest& request)
{
    switch (request.kind)
    {
        case AsyncReadRequest::kKindCloseAllFiles:
            m_Cache->CloseAll();
            Complete(request, AsyncReadRequest::kStatusDone);
            return;
        case AsyncReadRequest::kKindCloseFile:
            m_Cache->Close(request.path);
            Complete(request, AsyncReadRequest::kStatusDone);
            return;
        case AsyncReadRequest::kKindRead:
        {
            FileHandle* file = m_Cache->Get(request.path);
            if (file == nullptr || (request.buffer == nullptr && request.size > 0))
            {
                Complete(request, AsyncReadRequest::kStatusFailed);
                return;
            }
            // A read of size 0 only opens the file and succeeds, even with a null buffer.
            const uint64_t read = request.size > 0 ? file->ReadAt(request.position, request.buffer, request.size) : 0;
            // A short read counts as failed: asking for 100 bytes with 60 left in the file returns
            // 60, not 100.
            Complete(request, read == request.size ? AsyncReadRequest::kStatusDone : AsyncReadRequest::kStatusFailed);
            return;
        }
        default:
            Complete(request, AsyncReadRequest::kStatusFailed);
            return;
    }
}

void AsyncReadManager::Complete(AsyncReadRequest& request, int32_t status)
{
    MutexLock lock(m_Mutex);
    // Read before the status is published: once it is, an owner that is not
    // waiting may reuse or free the request.
    const bool wake = request.waiting;
    request.status.store(status, std::memory_order_release);
    // Signalled while m_Mutex is held. A waiter has to take the mutex again before it returns, so
    // it cannot destroy the request while its semaphore is still in use here.
    if (wake)
        request.semaphore.Signal();
}

void AsyncReadManager::Request(AsyncReadRequest& request)
{
    {
        MutexLock lock(m_Mutex);
        if (m_ShuttingDown)
        {
            request.status.store(AsyncReadRequest::kStatusFailed, std::memory_order_release);
            return;
        }
        // Set before the request is queued; afterwards it could overwrite a result the thread had
        // already published.
        request.status.store(AsyncReadRequest::kStatusInProgress, std::memory_order_release);
        m_Pending.push_back(&request);
    }
    m_Semaphore.Signal();
}

// Meant for one waiter per request, as there is a single waiting flag and Complete signals once.
void AsyncReadManager::WaitForCommand(AsyncReadRequest& request)
{
    if (request.status.load(std::memory_order_acquire) != AsyncReadRequest::kStatusInProgress)
        return;
    {
        MutexLock lock(m_Mutex);
        // Checked again under the lock because Complete may have run since the first check. It
        // would have seen waiting as false and sent no signal, and the sleep below would never
        // end.
        if (request.status.load(std::memory_order_acquire) != AsyncReadRequest::kStatusInProgress)
            return;
        request.waiting = true;
    }
    request.semaphore.WaitForSignal();
    MutexLock lock(m_Mutex);
    request.waiting = false;
}

// Blocks until the thread has handled the close, after all reads queued earlier. That wait is what
// allows the request to live on the stack. Calling this on the reading thread would wait for
// itself forever. A null path becomes "", which matches no slot.
void AsyncReadManager::CloseCachedFile(const char* path)
{
    AsyncReadRequest request;
    request.path = path != nullptr ? path : "";
    request.kind = AsyncReadRequest::kKindCloseFile;
    Request(request);
    WaitForCommand(request);
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager != nullptr)
        return;
    g_AsyncReadManager = QUARN_NEW(AsyncReadManager, kMemFile)();
    SetAsyncReadManagerInterface(g_AsyncReadManager);
}

void DestroyAsyncReadManager()
{
    AsyncReadManager* manager = g_AsyncReadManager;
    if (manager == nullptr)
        return;
    // Another implementation may have been installed meanwhile; that one stays in place.
    if (GetAsyncReadManagerInterface() == manager)
        SetAsyncReadManagerInterface(nullptr);
    // Cleared before the delete, so GetAsyncReadManager already returns null while the destructor
    // runs.
    g_AsyncReadManager = nullptr;
    QUARN_DELETE(manager, kMemFile);
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager;
}
