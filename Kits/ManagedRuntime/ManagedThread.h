// The runtime's one application domain and the threads attached to it. A
// thread that runs managed code attaches (and so registers with the
// collector, which then scans its stack) and detaches at its end.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct ManagedDomain
{
    const char* friendlyName;
    const char* runtimeVersion;
};

// A thread's record while it is attached.
struct ManagedThread
{
    ManagedDomain* domain;
    uint64_t nativeThread;
    // Whether attaching registered the thread with the collector (a thread
    // the collector already knew stays registered when it detaches).
    bool registeredWithCollector;
};

namespace mr
{
extern const char* const kRootDomainName; // "MORVIK Root Domain"

// The one domain, made on first use.
ManagedDomain* DomainGet();
// Records of attached threads: the calling thread's, null when it is not attached.
ManagedThread* ThreadCurrent();
// Attaches the calling thread; an attached thread gets its record back.
// Null when the domain is null or the heap is not set up.
ManagedThread* ThreadAttach(ManagedDomain* domain);
// Detaches the calling thread when the record is its own. A thread that the
// attach registered with the collector and that ends still attached is
// detached as it ends.
void ThreadDetach(ManagedThread* thread);
int ThreadAttachedCount();

// Entry point of a thread that runs managed code: attaches, runs the body,
// reports an escaping managed exception as unhandled (context "thread"),
// detaches. Returns false when the body raised.
bool RunAttached(void (*body)(void* userData), void* userData);
}
