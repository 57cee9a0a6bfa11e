/*
 * Keeps the process-wide pointer to the installed manager and forwards the global operations to
 * it. Installing releases and reading acquires, so a thread that sees the pointer also sees the
 * manager behind it fully constructed.
 */
#include "Runtime/Serialize/Loading/AsyncReadRequest.h"

namespace
{
std::atomic<AsyncReadManagerInterface*> g_AsyncReadManager{nullptr};
}  // namespace

AsyncReadManagerInterface* SetAsyncReadManagerInterface(AsyncReadManagerInterface* manager)
{
    return g_AsyncReadManager.exchange(manager, std::memory_order_acq_rel);
}

AsyncReadManagerInterface* GetAsyncReadManagerInterface()
{
    return g_AsyncReadManager.load(std::memory_order_acquire);
}

void RequestAsyncRead(AsyncReadRequest& request)
{
    if (AsyncReadManagerInterface* manager = GetAsyncReadManagerInterface())
        manager->Request(request);
    else
        request.status.store(AsyncReadRequest::kStatusFailed, std::memory_order_release);
}

void WaitForAsyncRead(AsyncReadRequest& request)
{
    // A request that failed for lack of a manager was never in progress and leaves here.
    if (!request.IsInProgress())
        return;
    if (AsyncReadManagerInterface* manager = GetAsyncReadManagerInterface())
        manager->WaitForCommand(request);
}

void CloseAsyncReadFile(const char* path)
{
    if (AsyncReadManagerInterface* manager = GetAsyncReadManagerInterface())
        manager->CloseCachedFile(path);
}
