#include "Kits/ManagedRuntime/ManagedHeap.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

// AddressSanitizer's leak checker looks for pointers to malloc blocks in
// globals, stacks and malloc blocks, not in the collector's heap.
#if defined(__SANITIZE_ADDRESS__)
#define QUARN_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARN_LEAK_CHECKER 1
#endif
#endif
#if QUARN_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

#if QUARN_COLLECTOR_GATE
#include <semaphore.h>
#include <signal.h>
#include <ucontext.h>

extern "C" void AnnotateIgnoreSyncBegin(const char* file, int line);
extern "C" void AnnotateIgnoreSyncEnd(const char* file, int line);
#endif

namespace mr
{
#if QUARN_COLLECTOR_GATE
namespace
{
thread_local int t_CollectorCallDepth = 0;

sem_t& CollectorGate()
{
    static sem_t* gate = [] {
        sem_t* made = new sem_t;
        sem_init(made, 0, 1);
        return made;
    }();
    return *gate;
}

// The gate orders nothing for ThreadSanitizer: two threads' accesses to
// their own data are not made ordered by both having allocated.
void EnterCollectorGate()
{
    AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
    while (sem_wait(&CollectorGate()) != 0 && errno == EINTR)
    {
    }
    AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
}

void LeaveCollectorGate()
{
    AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
    sem_post(&CollectorGate());
    AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
}
}  // namespace

CollectorCall::CollectorCall()
{
    if (t_CollectorCallDepth++ == 0)
        EnterCollectorGate();
}

CollectorCall::~CollectorCall()
{
    if (--t_CollectorCallDepth == 0)
        LeaveCollectorGate();
}

CollectorCallPaused::CollectorCallPaused() : m_Depth(t_CollectorCallDepth)
{
    if (m_Depth == 0)
        return;
    t_CollectorCallDepth = 0;
    LeaveCollectorGate();
}

CollectorCallPaused::~CollectorCallPaused()
{
    if (m_Depth == 0)
        return;
    EnterCollectorGate();
    t_CollectorCallDepth = m_Depth;
}

namespace
{
// ThreadSanitizer holds a signal back from a thread that runs code and
// hands it to the handler at the thread's next call into its runtime, with
// every signal blocked; afterwards it restores the mask it saved. The
// collector's stop handler waits for the restart signal, which ThreadSanitizer
// holds back in turn and hands over as the wait returns: that second hand-over
// saves the mask again, the full one of the first, over the saved original,
// and the thread goes on with every signal blocked. It then never answers a
// later stop, and the collector gives up ("Signals delivery fails
// constantly"). The collector's handler therefore runs with the mask of the
// code the signal interrupted, so whatever is saved inside it is that mask.
// The mask stays so when the handler returns: the runtime (or the kernel,
// for a signal taken at once) puts back the interrupted code's mask itself.
struct CollectorStopHandler
{
    void (*withInfo)(int, siginfo_t*, void*) = nullptr;
    void (*plain)(int) = nullptr;
};
CollectorStopHandler s_CollectorStopHandler;

void OnCollectorStop(int signal, siginfo_t* info, void* context)
{
    if (context != nullptr)
        pthread_sigmask(SIG_SETMASK, &static_cast<ucontext_t*>(context)->uc_sigmask, nullptr);
    if (s_CollectorStopHandler.withInfo != nullptr)
        s_CollectorStopHandler.withInfo(signal, info, context);
    else
        s_CollectorStopHandler.plain(signal);
}

// Called once, after the collector installed its handlers and before any
// thread is registered.
void WrapCollectorStopHandler()
{
    const int signal = GC_get_suspend_signal();
    struct sigaction installed;
    if (signal <= 0 || sigaction(signal, nullptr, &installed) != 0)
        return;
    if ((installed.sa_flags & SA_SIGINFO) != 0)
        s_CollectorStopHandler.withInfo = installed.sa_sigaction;
    else if (installed.sa_handler != SIG_DFL && installed.sa_handler != SIG_IGN)
        s_CollectorStopHandler.plain = installed.sa_handler;
    else
        return;
    struct sigaction wrapped = installed;
    wrapped.sa_flags |= SA_SIGINFO;
    wrapped.sa_sigaction = &OnCollectorStop;
    sigaction(signal, &wrapped, nullptr);
}
}  // namespace
#endif

namespace
{
std::atomic<bool> s_HeapInitialized{false};
ManagedObject* s_OutOfMemory = nullptr; // registered as a static root

// The finalizer thread's passes and the collections this runtime asks for
// take turns. A finalizer writes fields of the object it finalizes (a
// wrapper's native pointer), which the reachability walk reads; and a thread
// blocked on the collector's lock may not answer the collector's stop signal
// at once (under ThreadSanitizer it never does), so the finalizer thread must
// not be waiting for that lock while another thread collects. Each side
// waits for its turn on the condition variable, outside the collector's lock.
struct CollectionTurns
{
    std::mutex mutex;
    std::condition_variable changed;
    bool passRunning = false;
    // Collections and holds of the passes waiting or going on: a pass
    // waits for them.
    int collections = 0;
};

CollectionTurns& Turns()
{
    static CollectionTurns* turns = new CollectionTurns();
    return *turns;
}

thread_local bool t_InFinalizerPass = false;

class FinalizerPassTurn
{
public:
    FinalizerPassTurn()
    {
        CollectionTurns& turns = Turns();
        std::unique_lock<std::mutex> lock(turns.mutex);
        turns.changed.wait(lock, [&] { return turns.collections == 0; });
        turns.passRunning = true;
        t_InFinalizerPass = true;
    }
    ~FinalizerPassTurn()
    {
        CollectionTurns& turns = Turns();
        t_InFinalizerPass = false;
        {
            std::lock_guard<std::mutex> lock(turns.mutex);
            turns.passRunning = false;
        }
        turns.changed.notify_all();
    }
    FinalizerPassTurn(const FinalizerPassTurn&) = delete;
    FinalizerPassTurn& operator=(const FinalizerPassTurn&) = delete;
};

// Passes the calling thread holds off (collections in turn and
// FinalizerPassesHeld alike).
thread_local int t_PassesHeld = 0;

// A collection takes its turn as a hold of the passes.
typedef FinalizerPassesHeld CollectionTurn;
}  // namespace

// A finalizer that collects, or holds the passes, already has the turn.
FinalizerPassesHeld::FinalizerPassesHeld() : m_Taken(!t_InFinalizerPass)
{
    if (!m_Taken)
        return;
    ++t_PassesHeld;
    CollectionTurns& turns = Turns();
    std::unique_lock<std::mutex> lock(turns.mutex);
    ++turns.collections;
    turns.changed.wait(lock, [&] { return !turns.passRunning; });
}

FinalizerPassesHeld::~FinalizerPassesHeld()
{
    if (!m_Taken)
        return;
    --t_PassesHeld;
    CollectionTurns& turns = Turns();
    {
        std::lock_guard<std::mutex> lock(turns.mutex);
        --turns.collections;
    }
    turns.changed.notify_all();
}

namespace
{
void CollectInTurn()
{
    CollectionTurn turn;
    CollectorCall call;
    GC_gcollect();
}

std::mutex& StaticRootMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
std::vector<ManagedObject**>& StaticRoots()
{
    static std::vector<ManagedObject**>* roots = new std::vector<ManagedObject**>();
    return *roots;
}

// The finalizer thread sleeps until the collector reports finalizers ready,
// or until someone waits for them. Each pass records the newest request it
// covered, so a waiter knows when everything ready before it has run.
struct FinalizerThread
{
    Thread thread;
    Semaphore wake;
    // Signalled once the thread is attached, so the runtime's start returns
    // with its threads in place.
    Semaphore attached;
    std::mutex mutex;
    std::condition_variable passDone;
    uint64_t requested = 0;
    uint64_t completed = 0;
    std::atomic<bool> quit{false};
    std::atomic<bool> running{false};
    Thread::ThreadID id{};
    // Stopped threads' records stay allocated (see StopFinalizerThread),
    // listed from s_RetiredFinalizers.
    FinalizerThread* nextRetired = nullptr;
};
// Read by the collector's notifier on whichever thread allocates.
std::atomic<FinalizerThread*> s_Finalizer{nullptr};
FinalizerThread* s_RetiredFinalizers = nullptr;

void GC_CALLBACK OnFinalizersReady()
{
    FinalizerThread* finalizer = s_Finalizer.load(std::memory_order_acquire);
    if (finalizer != nullptr && finalizer->running.load(std::memory_order_acquire))
        finalizer->wake.Signal();
}

void GC_CALLBACK IgnoreCollectorWarning(char*, GC_word)
{
    // The collector warns about large blocks and blacklisting; neither is
    // actionable for the game, and the log is the game's.
}

void GC_CALLBACK FinalizeObject(void* object, void*)
{
    CollectorCallPaused paused;
    RunFinalizer(static_cast<ManagedObject*>(object));
}

void FinalizerPass(void* record)
{
    FinalizerThread& finalizer = *static_cast<FinalizerThread*>(record);
    finalizer.attached.Signal();
    for (;;)
    {
        finalizer.wake.WaitForSignal();
        uint64_t covered;
        {
            std::lock_guard<std::mutex> lock(finalizer.mutex);
            covered = finalizer.requested;
        }
        {
            FinalizerPassTurn turn;
            CollectorCall call;
            while (GC_should_invoke_finalizers())
                GC_invoke_finalizers();
        }
        {
            std::lock_guard<std::mutex> lock(finalizer.mutex);
            if (covered > finalizer.completed)
                finalizer.completed = covered;
        }
        finalizer.passDone.notify_all();
        if (finalizer.quit.load(std::memory_order_acquire))
            return;
    }
}

void* FinalizerThreadEntry(void* record)
{
    static_cast<FinalizerThread*>(record)->id = Thread::GetCurrentThreadID();
    RunAttached(&FinalizerPass, record);
    return nullptr;
}

class NativeReleaseCall : public MainThreadCallItem
{
public:
    NativeReleaseCall(NativeReleaseFunction release, void* record) : m_Release(release), m_Record(record) {}
    void Run() override { m_Release(m_Record); }

private:
    NativeReleaseFunction m_Release;
    void* m_Record;
};

bool IsPointerFree(const ManagedClass* klass)
{
    return (klass->flags & kClassPointerFree) != 0;
}
}

void RunFinalizer(ManagedObject* object)
{
    ManagedObjectFunction finalizer = object->klass->finalizer;
    if (finalizer == nullptr)
        return;
    // Nothing escapes a finalizer: the loop must go on with the next one.
    try
    {
        finalizer(object);
    }
    catch (const RaisedException& raised)
    {
        ReportUnhandledException(raised.Exception(), "finalizer");
    }
    catch (...)
    {
        ReportUnhandledException(nullptr, "finalizer");
    }
}

bool HeapInitialize()
{
    static std::mutex initMutex;
    if (s_HeapInitialized.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> lock(initMutex);
    if (s_HeapInitialized.load(std::memory_order_relaxed))
        return true;
    CollectorCall call;
    // Finalizers run only on the finalizer thread, never inside an
    // allocation of whichever thread triggered the collection.
    GC_set_finalize_on_demand(1);
    GC_set_finalizer_notifier(&OnFinalizersReady);
    GC_set_warn_proc(&IgnoreCollectorWarning);
    // A fixed number of marking threads, not one per processor (the
    // collector's own default, started with the first registered thread):
    // every machine runs the same threads, and a start on a machine of many
    // processors does not make and schedule a dozen threads that mostly wait.
    // The user's GC_MARKERS still decides when it is set.
    GC_set_markers_count(kHeapMarkingThreads);
    GC_INIT();
#if QUARN_COLLECTOR_GATE
    WrapCollectorStopHandler();
#endif
    GC_allow_register_threads();
    s_HeapInitialized.store(true, std::memory_order_release);
    return true;
}

bool HeapIsInitialized()
{
    return s_HeapInitialized.load(std::memory_order_acquire);
}

unsigned HeapMarkingThreadCount()
{
    if (!HeapIsInitialized())
        return 1;
    return static_cast<unsigned>(GC_get_parallel()) + 1;
}

bool HeapRegisterCurrentThread(bool* registeredNow)
{
    *registeredNow = false;
    if (!HeapIsInitialized())
        return false;
    CollectorCall call;
    if (GC_thread_is_registered())
        return true;
    GC_stack_base stackBase;
    if (GC_get_stack_base(&stackBase) != GC_SUCCESS)
        return false;
    const int result = GC_register_my_thread(&stackBase);
    *registeredNow = result == GC_SUCCESS;
    return result == GC_SUCCESS || result == GC_DUPLICATE;
}

void HeapUnregisterCurrentThread()
{
    CollectorCall call;
    GC_unregister_my_thread();
}

ManagedObject* TryAllocateInstance(ManagedClass* klass, size_t size)
{
    CollectorCall call;
    void* block;
    if (IsPointerFree(klass))
    {
        block = GC_MALLOC_ATOMIC(size);
        if (block != nullptr)
            memset(block, 0, size);
    }
    else
        block = GC_MALLOC(size);
    if (block == nullptr)
        return nullptr;
    ManagedObject* object = static_cast<ManagedObject*>(block);
    object->klass = klass;
    if (klass->finalizer != nullptr)
        GC_REGISTER_FINALIZER_NO_ORDER(block, &FinalizeObject, nullptr, nullptr, nullptr);
    return object;
}

void SetPreallocatedOutOfMemory(ManagedObject* exception)
{
    if (s_OutOfMemory == nullptr && exception != nullptr)
        RegisterStaticRoot(&s_OutOfMemory);
    s_OutOfMemory = exception;
}

ManagedObject* PreallocatedOutOfMemory()
{
    return s_OutOfMemory;
}

ManagedObject* ObjectNew(ManagedClass* klass)
{
    if (klass == nullptr)
        RaiseArgumentNull("klass");
    if (ClassIsAbstract(klass) || ClassIsInterface(klass))
    {
        char name[256];
        ClassGetFullName(klass, name, sizeof(name));
        RaiseNamedFormat("System", "MissingMethodException", "Cannot create an abstract class '%s'.", name);
    }
    if (ClassIsArray(klass) || (klass->flags & kClassString) != 0)
        RaiseNamed("System", "InvalidOperationException", "Strings and arrays are made with their length.");
    if (ClassIsGenericDefinition(klass))
    {
        char name[256];
        ClassGetFullName(klass, name, sizeof(name));
        RaiseNamedFormat("System", "InvalidOperationException",
                         "Cannot create an instance of %s because Type.ContainsGenericParameters is true.", name);
    }
    ClassEnsureInitialized(klass);
    ManagedObject* object = TryAllocateInstance(klass, klass->instanceSize);
    if (object == nullptr)
        RaiseOutOfMemory();
    return object;
}

ManagedObject* ObjectNewConstructed(ManagedClass* klass)
{
    ManagedObject* object = ObjectNew(klass);
    ObjectConstruct(object);
    return object;
}

void ObjectConstruct(ManagedObject* object)
{
    CheckNull(object);
    if (object->klass->constructor != nullptr)
        object->klass->constructor(object);
}

bool ObjectConstructCatch(ManagedObject* object, ManagedObject** exceptionOut)
{
    return CatchInto(exceptionOut, [object] { ObjectConstruct(object); });
}

ManagedObject* ValueBox(ManagedClass* klass, const void* value)
{
    if (!ClassIsValueType(klass))
        return *static_cast<ManagedObject* const*>(value);
    ManagedObject* boxed = TryAllocateInstance(klass, klass->instanceSize);
    if (boxed == nullptr)
        RaiseOutOfMemory();
    if (klass->valueSize > 0)
        memcpy(ObjectUnbox(boxed), value, klass->valueSize);
    return boxed;
}

void* ObjectUnboxChecked(ManagedObject* boxed, const ManagedClass* valueClass)
{
    CheckNull(boxed);
    const ManagedClass* klass = boxed->klass;
    if (klass != valueClass)
    {
        // An enum and its underlying primitive unbox as each other.
        const bool sameUnderlying = ClassIsValueType(klass) && ClassIsValueType(valueClass) &&
                                    (ClassIsEnum(klass) || ClassIsEnum(valueClass)) &&
                                    klass->elementClass == valueClass->elementClass;
        if (!sameUnderlying)
            RaiseInvalidCast();
    }
    return ObjectUnbox(boxed);
}

void* HeapAllocate(size_t size)
{
    CollectorCall call;
    return GC_MALLOC(size);
}

void* HeapAllocatePointerFree(size_t size)
{
    CollectorCall call;
    void* block = GC_MALLOC_ATOMIC(size);
    if (block != nullptr)
        memset(block, 0, size);
    return block;
}

void* HeapAllocateUncollectable(size_t size)
{
    CollectorCall call;
    void* block = GC_MALLOC_UNCOLLECTABLE(size);
    if (block != nullptr)
        memset(block, 0, size);
    return block;
}

void HeapFreeUncollectable(void* block)
{
    if (block == nullptr)
        return;
    CollectorCall call;
    GC_FREE(block);
}

void GCCollect()
{
    CollectInTurn();
}

void GCWaitForPendingFinalizers()
{
    FinalizerThread* finalizer = s_Finalizer.load(std::memory_order_acquire);
    if (finalizer == nullptr || !finalizer->running.load(std::memory_order_acquire))
        return;
    if (Thread::EqualsCurrentThreadID(finalizer->id))
        return; // a finalizer waiting for finalizers would wait for itself
    if (t_PassesHeld > 0)
        return; // no pass runs before this thread lets them go
    std::unique_lock<std::mutex> lock(finalizer->mutex);
    const uint64_t ticket = ++finalizer->requested;
    lock.unlock();
    finalizer->wake.Signal();
    lock.lock();
    finalizer->passDone.wait(lock, [&] { return finalizer->completed >= ticket; });
}

void GCCollectAndFinalize()
{
    CollectInTurn();
    GCWaitForPendingFinalizers();
}

size_t GCHeapSize()
{
    CollectorCall call;
    return GC_get_heap_size();
}

size_t GCCollectionCount()
{
    return GC_get_gc_no();
}

size_t GCTotalAllocatedBytes()
{
    CollectorCall call;
    return GC_get_total_bytes();
}

namespace
{
struct ReachableBlockWalk
{
    void (*visit)(const void* block, size_t bytes, void* userData);
    void* userData;
};

void GC_CALLBACK VisitReachableBlock(void* block, size_t, void* walkData)
{
    // The enumeration's size is the granule-rounded request; the kind tells
    // whether the block holds references at all.
    size_t bytes = 0;
    const int kind = GC_get_kind_and_size(block, &bytes);
    if (kind == GC_I_PTRFREE)
        return;
    const ReachableBlockWalk& walk = *static_cast<const ReachableBlockWalk*>(walkData);
    walk.visit(block, bytes, walk.userData);
}

void* EnumerateReachableBlocks(void* walk)
{
    GC_enumerate_reachable_objects_inner(&VisitReachableBlock, walk);
    return nullptr;
}
}  // namespace

void HeapForEachReachableBlock(void (*visit)(const void* block, size_t bytes, void* userData), void* userData)
{
    if (!HeapIsInitialized() || visit == nullptr)
        return;
    // No finalizer writes a block while the walk reads it.
    CollectionTurn turn;
    CollectorCall call;
    // The marks of a full collection tell which blocks are reachable;
    // uncollectable blocks always are.
    GC_gcollect();
    ReachableBlockWalk walk{visit, userData};
    GC_call_with_alloc_lock(&EnumerateReachableBlocks, &walk);
}

void RegisterStaticRoot(ManagedObject** slot)
{
    if (slot == nullptr)
        return;
    std::lock_guard<std::mutex> lock(StaticRootMutex());
    for (ManagedObject** known : StaticRoots())
    {
        if (known == slot)
            return;
    }
    StaticRoots().push_back(slot);
    CollectorCall call;
    GC_add_roots(slot, slot + 1);
}

void ForEachStaticRoot(void (*visit)(ManagedObject** slot, void* userData), void* userData)
{
    std::vector<ManagedObject**> roots;
    {
        std::lock_guard<std::mutex> lock(StaticRootMutex());
        roots = StaticRoots();
    }
    for (ManagedObject** slot : roots)
        visit(slot, userData);
}

void PostNativeRelease(NativeReleaseFunction release, void* record)
{
    if (release == nullptr)
        return;
    NativeReleaseCall* call = QUARN_NEW(NativeReleaseCall, kMemMessageLoop)(release, record);
    if (call != nullptr)
        GetMainThreadCallQueue().Enqueue(call);
}

bool StartFinalizerThread()
{
    if (s_Finalizer.load(std::memory_order_acquire) != nullptr)
        return true;
    FinalizerThread* finalizer = new FinalizerThread();
    finalizer->running.store(true, std::memory_order_release);
    finalizer->thread.SetName("GC Finalizer");
    s_Finalizer.store(finalizer, std::memory_order_release);
    finalizer->thread.Run(&FinalizerThreadEntry, finalizer);
    if (!finalizer->thread.IsRunning())
    {
        s_Finalizer.store(nullptr, std::memory_order_release);
        delete finalizer;
        return false;
    }
    finalizer->attached.WaitForSignal();
    return true;
}

void StopFinalizerThread()
{
    FinalizerThread* finalizer = s_Finalizer.load(std::memory_order_acquire);
    if (finalizer == nullptr)
        return;
    finalizer->quit.store(true, std::memory_order_release);
    finalizer->wake.Signal();
    finalizer->thread.WaitForExit(true);
    finalizer->running.store(false, std::memory_order_release);
    // Waiters that arrive from now on return at once; wake those already waiting.
    {
        std::lock_guard<std::mutex> lock(finalizer->mutex);
        finalizer->completed = finalizer->requested;
    }
    finalizer->passDone.notify_all();
    // The record stays allocated: the collector's notifier or a late waiter
    // may still read it.
    s_Finalizer.store(nullptr, std::memory_order_release);
    finalizer->nextRetired = s_RetiredFinalizers;
    s_RetiredFinalizers = finalizer;
}

#if QUARN_LEAK_CHECKER
namespace
{
// The words of every block the collector reaches, copied into one native
// block that this global points to. The leak checker scans a native block it
// reaches as it scans a root region, and one block costs it one scan, where
// each registered root region costs a read of the process's memory map at
// every check: with the thousands of blocks a run ends with, seconds.
uintptr_t* s_ReachableWords = nullptr;

struct ReachableCopy
{
    uintptr_t* next;
    uintptr_t* end;
};

void GC_CALLBACK CountReachableWords(void*, size_t bytes, void* total)
{
    *static_cast<size_t*>(total) += bytes / sizeof(uintptr_t);
}

void GC_CALLBACK CopyReachableWords(void* object, size_t bytes, void* copy)
{
    ReachableCopy& into = *static_cast<ReachableCopy*>(copy);
    const size_t words = std::min(bytes / sizeof(uintptr_t), static_cast<size_t>(into.end - into.next));
    std::memcpy(into.next, object, words * sizeof(uintptr_t));
    into.next += words;
}

void* CopyReachableBlocks(void*)
{
    size_t words = 0;
    GC_enumerate_reachable_objects_inner(&CountReachableWords, &words);
    std::free(s_ReachableWords);
    s_ReachableWords = static_cast<uintptr_t*>(std::malloc(std::max<size_t>(words, 1) * sizeof(uintptr_t)));
    if (s_ReachableWords == nullptr)
        return nullptr;
    ReachableCopy copy{s_ReachableWords, s_ReachableWords + words};
    GC_enumerate_reachable_objects_inner(&CopyReachableWords, &copy);
    return nullptr;
}
}

void HeapRegisterWithLeakChecker()
{
    if (!HeapIsInitialized())
        return;
    CollectionTurn turn;
    CollectorCall call;
    // The marks of a full collection tell which blocks are reachable;
    // uncollectable blocks always are. What they hold is what they held now:
    // a later call takes a new copy.
    GC_gcollect();
    GC_call_with_alloc_lock(&CopyReachableBlocks, nullptr);
}
#else
void HeapRegisterWithLeakChecker()
{
}
#endif
}
