// One file read performed by the asynchronous read manager on its own
// thread, and the interface through which readers reach that manager.
//
// The manager installs itself when it is created. With no manager installed
// a request fails at once (status kStatusFailed): nothing pretends to read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Semaphore.h"

struct AsyncReadRequest
{
    enum Status : int32_t
    {
        kStatusDone = 0,
        kStatusInProgress = 1,
        kStatusFailed = 2,
        kStatusIdle = 3,
    };
    enum Kind : int32_t
    {
        kKindRead = 0,
        // Close the manager's cached file of this path.
        kKindCloseFile = 1,
        kKindCloseAllFiles = 2,
    };

    AsyncReadRequest() = default;
    AsyncReadRequest(const AsyncReadRequest&) = delete;
    AsyncReadRequest& operator=(const AsyncReadRequest&) = delete;

    std::string path;
    // Owned by the caller, who keeps it and the request alive until the
    // request is complete.
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    // Written by the reading thread, polled by the owner.
    std::atomic<int32_t> status{kStatusIdle};
    int32_t kind = kKindRead;
    // A caller is blocked on the semaphore.
    bool waiting = false;
    Semaphore semaphore;

    bool IsInProgress() const { return status.load(std::memory_order_acquire) == kStatusInProgress; }
};

class AsyncReadManagerInterface
{
public:
    virtual ~AsyncReadManagerInterface() {}
    // Queues the request (status becomes kStatusInProgress) and returns.
    virtual void Request(AsyncReadRequest& request) = 0;
    // Returns once the request is no longer in progress.
    virtual void WaitForCommand(AsyncReadRequest& request) = 0;
    // Closes the manager's cached handle of the path and waits for it.
    virtual void CloseCachedFile(const char* path) = 0;
};

// Installs the manager (null uninstalls); returns the previous one.
AsyncReadManagerInterface* SetAsyncReadManagerInterface(AsyncReadManagerInterface* manager);
AsyncReadManagerInterface* GetAsyncReadManagerInterface();

// The global instance's operations. Without a manager RequestAsyncRead fails
// the request, WaitForAsyncRead returns at once and CloseAsyncReadFile does
// nothing.
void RequestAsyncRead(AsyncReadRequest& request);
void WaitForAsyncRead(AsyncReadRequest& request);
void CloseAsyncReadFile(const char* path);
