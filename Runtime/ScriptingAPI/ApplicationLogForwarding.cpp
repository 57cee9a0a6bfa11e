#include "Runtime/ScriptingAPI/ApplicationLogForwarding.h"

#include <atomic>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectServices.h"

namespace
{
std::atomic<bool> s_Installed{false};

// Where Application keeps its two handlers, found once for the method the
// core class table names (and again after the managed classes went). A null
// address (a field the class lacks) counts as a handler that may be there.
struct HandlerSlots
{
    Mutex mutex;
    std::atomic<ManagedMethod*> method{nullptr};
    std::atomic<ManagedObject**> mainThread{nullptr};
    std::atomic<ManagedObject**> threaded{nullptr};
};

HandlerSlots& Slots()
{
    static HandlerSlots* slots = new HandlerSlots();
    return *slots;
}

void ForgetHandlerSlots()
{
    HandlerSlots& slots = Slots();
    MutexLock lock(slots.mutex);
    slots.method.store(nullptr, std::memory_order_release);
    slots.mainThread.store(nullptr, std::memory_order_relaxed);
    slots.threaded.store(nullptr, std::memory_order_relaxed);
}

ManagedObject** SlotOf(ManagedClass* klass, const char* name)
{
    return static_cast<ManagedObject**>(ManagedClassGetStaticFieldAddress(klass, ManagedClassGetField(klass, name)));
}

void ResolveHandlerSlots(ManagedMethod* method)
{
    HandlerSlots& slots = Slots();
    MutexLock lock(slots.mutex);
    if (slots.method.load(std::memory_order_relaxed) == method)
        return;
    ManagedClass* application = ManagedMethodGetClass(method);
    slots.mainThread.store(SlotOf(application, "mainThreadLogHandler"), std::memory_order_relaxed);
    slots.threaded.store(SlotOf(application, "threadedLogHandler"), std::memory_order_relaxed);
    slots.method.store(method, std::memory_order_release);
}

bool HandlerSet(ManagedObject** slot)
{
    return slot == nullptr || __atomic_load_n(slot, __ATOMIC_ACQUIRE) != nullptr;
}

// Whether a handler would hear the entry: the main-thread handler hears only
// entries of the main thread, the threaded one every entry.
bool SomeHandlerListens(ManagedMethod* method, bool isMainThread)
{
    HandlerSlots& slots = Slots();
    if (slots.method.load(std::memory_order_acquire) != method)
        ResolveHandlerSlots(method);
    if (HandlerSet(slots.threaded.load(std::memory_order_relaxed)))
        return true;
    return isMainThread && HandlerSet(slots.mainThread.load(std::memory_order_relaxed));
}

// A thread the runtime does not know attaches at its first forwarded entry
// and stays attached (one slot of the counted attach table) until it ends.
struct ForwardingAttachment
{
    bool attached = false;
    ~ForwardingAttachment()
    {
        if (attached && ManagedThreadCurrent() != nullptr)
            DetachManagedThreadCounted();
    }
};
thread_local ForwardingAttachment t_Attachment;

bool EnsureThreadAttached()
{
    if (ManagedThreadCurrent() != nullptr)
        return true;
    // Attached before and detached since (a counted pair on this thread
    // dropped the count to zero): attach again.
    t_Attachment.attached = AttachManagedThreadCounted(ManagedDomainGet()) != nullptr;
    return t_Attachment.attached;
}

void CallLogCallback(ManagedMethod* method, const char* message, const char* stackTrace, LogType type, bool isMainThread)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddCString(message != nullptr ? message : "");
    invocation.arguments.AddCString(stackTrace != nullptr ? stackTrace : "");
    invocation.arguments.AddEnum(static_cast<int32_t>(type));
    invocation.arguments.AddBoolean(isMainThread);
    invocation.logException = true;
    ManagedObject* exception = nullptr;
    invocation.Invoke(&exception);
}
}  // namespace

void ForwardLogEntryToScripts(const char* message, const char* stackTrace, LogType type, bool isMainThread)
{
    const CoreManagedClasses* classes = GetCoreManagedClassesIfBuilt();
    if (classes == nullptr || classes->applicationCallLogCallback == nullptr)
        return;
    ManagedMethod* method = classes->applicationCallLogCallback;
    // No managed call for an entry no handler would hear.
    if (!SomeHandlerListens(method, isMainThread))
        return;
    // The main thread and threads the runtime already knows (its finalizer
    // thread, threads it started) call straight away; any other attaches
    // once, at its first entry that a handler hears.
    if (!isMainThread && !EnsureThreadAttached())
        return;
    CallLogCallback(method, message, stackTrace, type, isMainThread);
}

void InstallApplicationLogForwarding()
{
    if (s_Installed.exchange(true))
        return;
    ManagedClassesCallbackList& cleanup = GetManagedClassesCleanupCallbacks();
    if (!cleanup.Contains(&ForgetHandlerSlots))
        cleanup.Register(&ForgetHandlerSlots);
    GetEngineEventCallbackTable().logEntry.Register(&ForwardLogEntryToScripts);
}

void UninstallApplicationLogForwarding()
{
    if (!s_Installed.exchange(false))
        return;
    GetEngineEventCallbackTable().logEntry.Unregister(&ForwardLogEntryToScripts);
    GetManagedClassesCleanupCallbacks().Unregister(&ForgetHandlerSlots);
    ForgetHandlerSlots();
}

bool IsApplicationLogForwardingInstalled()
{
    return s_Installed.load();
}
