/*
 * Ties each attached thread to a record held in a thread-local pointer and to its registration
 * with the collector. Attaching registers first and then allocates the record; detaching frees the
 * record and then unregisters, and only if attaching did the registering. RunAttached wraps a
 * thread body in that pair and stops exceptions from leaving it.
 */
#include "Kits/ManagedRuntime/ManagedThread.h"

#include <atomic>
#include <mutex>
#include <pthread.h>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"

namespace mr
{
const char* const kRootDomainName = "MORVIK Root Domain";

namespace
{
thread_local ManagedThread* t_CurrentThread = nullptr;
// Relaxed order suffices because the count guards no other data.
std::atomic<int> s_AttachedCount{0};

// A thread this runtime registered with the collector and that ends still
// attached is detached as it ends: a collection would otherwise go on
// signalling a thread that is gone and never answers.
struct DetachAtThreadExit
{
    bool armed = false;
    ~DetachAtThreadExit()
    {
        if (armed && t_CurrentThread != nullptr)
            ThreadDetach(t_CurrentThread);
    }
};
thread_local DetachAtThreadExit t_DetachAtExit;
}

ManagedDomain* DomainGet()
{
    // Initialisation of a local static runs once, even when several threads make the first call
    // together.
    static ManagedDomain* domain = [] {
        ManagedDomain* made = static_cast<ManagedDomain*>(RuntimeAllocate(sizeof(ManagedDomain)));
        made->friendlyName = kRootDomainName;
        made->runtimeVersion = kRuntimeVersion;
        return made;
    }();
    return domain;
}

ManagedThread* ThreadCurrent()
{
    return t_CurrentThread;
}

ManagedThread* ThreadAttach(ManagedDomain* domain)
{
    if (t_CurrentThread != nullptr)
        return t_CurrentThread;
    if (domain == nullptr)
        return nullptr;
    bool registeredNow = false;
    if (!HeapRegisterCurrentThread(&registeredNow))
        return nullptr;
    // Scanned memory: the record may come to hold managed references.
    ManagedThread* thread = static_cast<ManagedThread*>(HeapAllocateUncollectable(sizeof(ManagedThread)));
    if (thread == nullptr)
    {
        // Undoes only a registration made by this call; a thread the collector already knew stays
        // registered.
        if (registeredNow)
            HeapUnregisterCurrentThread();
        return nullptr;
    }
    thread->domain = domain;
    thread->nativeThread = static_cast<uint64_t>(pthread_self());
    thread->registeredWithCollector = registeredNow;
    t_CurrentThread = thread;
    s_AttachedCount.fetch_add(1, std::memory_order_relaxed);
    if (registeredNow)
        t_DetachAtExit.armed = true;
    return thread;
}

void ThreadDetach(ManagedThread* thread)
{
    if (thread == nullptr || thread != t_CurrentThread)
        return;
    // Cleared before the record is freed, so ThreadCurrent and the exit hook cannot hand out a
    // dead record.
    t_CurrentThread = nullptr;
    t_DetachAtExit.armed = false;
    s_AttachedCount.fetch_sub(1, std::memory_order_relaxed);
    // Copied out because the record is gone by the time the flag is needed.
    const bool unregister = thread->registeredWithCollector;
    HeapFreeUncollectable(thread);
    if (unregister)
        HeapUnregisterCurrentThread();
}

int ThreadAttachedCount()
{
    return s_AttachedCount.load(std::memory_order_relaxed);
}

bool RunAttached(void (*body)(void* userData), void* userData)
{
    ManagedThread* attachedBefore = ThreadCurrent();
    ManagedThread* thread = ThreadAttach(DomainGet());
    bool completed = true;
    try
    {
        body(userData);
    }
    catch (const RaisedException& raised)
    {
        ReportUnhandledException(raised.Exception(), "thread");
        completed = false;
    }
    catch (...)
    {
        // Exceptions that are not managed are reported without an exception object and also make
        // the result false.
        ReportUnhandledException(nullptr, "thread");
        completed = false;
    }
    // A thread that was attached on entry stays attached, so nested calls leave the outer record
    // in place.
    if (attachedBefore == nullptr)
        ThreadDetach(thread);
    return completed;
}
}
