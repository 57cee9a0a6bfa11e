/*
 * Starts, names, prioritises and joins POSIX threads for Thread objects, and remembers which
 * thread counts as the main one. Run fills in the object and creates the pthread; ThreadEntry then
 * attaches memory, calls the entry function and clears m_Running. An ended thread keeps its handle
 * until Join collects it, so running and having a handle are separate states. The two flags cross
 * threads through atomic builtins, while the entry function and its argument are plain members
 * that must be stored before pthread_create.
 */
#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <dlfcn.h>
#include <sched.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>

namespace
{
    // Recorded again by each start-up step that may be the first to run,
    // while threads started before it already ask.
    std::atomic<pthread_t> s_MainThreadID{};
    [[maybe_unused]] const bool s_MainThreadRecorded = (Thread::SetMainThreadID(), true);

    // Counts calls of ApplyPriority in the whole process, so callers compare differences, not
    // absolute values.
    int s_PriorityApplyCount = 0;

    // Linux keeps 15 characters plus the terminator and rejects longer names.
    const size_t kMaxThreadNameLength = 15;

    // A value-initialised pthread_t stands for "no thread": the constructor, a failed Run and Join
    // leave m_Thread like that.
    bool HasHandle(pthread_t handle)
    {
        return handle != pthread_t();
    }

    const char* NameForLog(const char* name)
    {
        return name != nullptr ? name : "";
    }

    // Looked up at run time: the C library may not export it, and then the
    // thread simply stays unnamed.
    void SetCurrentThreadName(const char* name)
    {
        typedef int (*SetNameFunction)(pthread_t, const char*);
        static const SetNameFunction setName = reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
        if (setName == nullptr)
            return;

        char shortName[kMaxThreadNameLength + 1];
        strncpy(shortName, name, kMaxThreadNameLength);
        // strncpy writes no terminator when the name has 15 characters or more:
        // "AsyncReadManagerThread" becomes "AsyncReadManage" plus this zero.
        shortName[kMaxThreadNameLength] = '\0';
        setName(pthread_self(), shortName);
    }
}

// Priority 1 lands halfway: with creation priority 31 and minimum 15 it gives 15 + 16 / 2 = 23.
// Values without a case, 3 included, get the minimum.
int MapThreadPriority(int priority, int creationPriority, int minPriority, int maxPriority)
{
    switch (priority)
    {
        case 4:
            return maxPriority;
        case 2:
            return creationPriority;
        case 1:
            return minPriority + (creationPriority - minPriority) / 2;
        default:
            return minPriority;
    }
}

int GetThreadPriorityApplyCount()
{
    return __atomic_load_n(&s_PriorityApplyCount, __ATOMIC_RELAXED);
}

Thread::Thread()
    : m_Thread()
    , m_CreationPriority(0)
    , m_ProcessorMask(-1)
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitSignaled(false)
    , m_Priority(kDefaultPriority)
    , m_TempAllocatorSize(kDefaultTempAllocatorSize)
    , m_Name(nullptr)
{
}

// A handle also remains when the entry function returned on its own, and then this only joins.
Thread::~Thread()
{
    if (HasHandle(m_Thread))
        WaitForExit(true);
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processorMask)
{
    if (entry == nullptr)
    {
        LogFormat(kLogModeError, 0, "Failed to create thread '%s': no entry function", NameForLog(m_Name));
        return;
    }
    if (IsRunning())
    {
        LogFormat(kLogModeError, 0, "Failed to create thread '%s': it is already running", NameForLog(m_Name));
        return;
    }
    // A previous run that ended on its own still holds its handle.
    Join();

    // Cleared before creation; otherwise the new entry function could see the previous run's
    // request and leave at once.
    __atomic_store_n(&m_QuitSignaled, false, __ATOMIC_SEQ_CST);
    m_EntryPoint = entry;
    m_UserData = userData;
    m_ProcessorMask = processorMask;
    // Raised before pthread_create because a short entry function may finish, and ThreadEntry
    // store false, before that call returns. Raising it afterwards would leave a finished thread
    // marked as running.
    __atomic_store_n(&m_Running, true, __ATOMIC_SEQ_CST);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, so a request of 1 byte is
    // raised to it.
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : stackSize);
    const int result = pthread_create(&m_Thread, &attributes, &Thread::ThreadEntry, this);
    pthread_attr_destroy(&attributes);

    if (result != 0)
    {
        // After a failed pthread_create the handle's content is undefined; resetting it keeps Join
        // from using it.
        m_Thread = pthread_t();
        __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
        LogFormat(kLogModeError, 0, "Failed to create thread '%s': %s", NameForLog(m_Name), strerror(result));
        return;
    }

    // An unjoined handle stays valid even if the entry function has already returned. The value
    // read here is the reference for priorities 1 and 2.
    int policy = 0;
    sched_param parameters = {};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
        m_CreationPriority = parameters.sched_priority;
    // The default, 2, maps to the priority just read, so applying it would change nothing.
    if (m_Priority != kDefaultPriority)
        ApplyPriority();
}

void* Thread::ThreadEntry(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    GetMemoryManager().AttachThread(thread->m_TempAllocatorSize);
    if (thread->m_Name != nullptr)
        SetCurrentThreadName(thread->m_Name);

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // The owner may destroy the Thread once it sees it stopped, so this is
    // the last touch of *thread.
    __atomic_store_n(&thread->m_Running, false, __ATOMIC_SEQ_CST);
    GetMemoryManager().DetachThread();
    return result;
}

bool Thread::IsRunning() const
{
    return __atomic_load_n(&m_Running, __ATOMIC_SEQ_CST);
}

void Thread::SignalQuit()
{
    __atomic_store_n(&m_QuitSignaled, true, __ATOMIC_SEQ_CST);
}

bool Thread::IsQuitSignaled() const
{
    return __atomic_load_n(&m_QuitSignaled, __ATOMIC_SEQ_CST);
}

void Thread::WaitForExit(bool signalQuit)
{
    // The request stays set after the join, until the next Run clears it. With signalQuit false
    // the wait lasts until the entry function ends by itself.
    if (IsRunning() && signalQuit)
        SignalQuit();
    Join();
    __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
}

void Thread::Join()
{
    if (!HasHandle(m_Thread))
        return;

    if (pthread_equal(m_Thread, pthread_self()))
    {
        // The handle is kept so that another thread can still join it.
        LogFormat(kLogModeError, 0, "***Thread '%s' tried to join itself!***", NameForLog(m_Name));
        return;
    }

    const int result = pthread_join(m_Thread, nullptr);
    if (result != 0)
        LogFormat(kLogModeError, 0, "Error joining threads: %d", result);
    m_Thread = pthread_t();
}

void Thread::SetPriority(int priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (IsRunning() && HasHandle(m_Thread))
        ApplyPriority();
}

void Thread::ApplyPriority()
{
    // Counted before the early returns, so a request shows up even where the policy has a single
    // priority level and nothing is sent to the system.
    __atomic_fetch_add(&s_PriorityApplyCount, 1, __ATOMIC_RELAXED);

    int policy = 0;
    sched_param parameters = {};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
        return;

    const int minPriority = sched_get_priority_min(policy);
    const int maxPriority = sched_get_priority_max(policy);
    const int wanted = MapThreadPriority(m_Priority, m_CreationPriority, minPriority, maxPriority);
    if (wanted == parameters.sched_priority)
        return;

    parameters.sched_priority = wanted;
    pthread_setschedparam(m_Thread, policy, &parameters);
}

void Thread::Sleep(double seconds)
{
    // Written as a negation so that NaN, which fails the comparison, also returns.
    if (!(seconds > 0.0))
        return;

    // Keeps the whole-second part representable in time_t.
    const double kMaxSeconds = double(INT_MAX);
    double whole = kMaxSeconds;
    long microseconds = 0;
    if (seconds < kMaxSeconds)
    {
        whole = std::floor(seconds);
        // For 1.5 seconds, whole is 1 and microseconds is 500000, giving tv_nsec 500000000. A
        // fraction below one keeps tv_nsec under the billion that nanosleep rejects.
        microseconds = long((seconds - whole) * 1000000.0);
    }

    timespec request;
    request.tv_sec = time_t(whole);
    request.tv_nsec = microseconds * 1000;

    timespec remaining;
    // A signal handler may cut the sleep short; the loop goes on with the time left, and other
    // errors end it.
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
        request = remaining;
}

Thread::ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::EqualsCurrentThreadID(ThreadID id)
{
    return pthread_equal(id, pthread_self()) != 0;
}

void Thread::SetMainThreadID()
{
    s_MainThreadID.store(pthread_self(), std::memory_order_relaxed);
}

Thread::ThreadID Thread::GetMainThreadID()
{
    return s_MainThreadID.load(std::memory_order_relaxed);
}

bool Thread::CurrentThreadIsMainThread()
{
    return pthread_equal(s_MainThreadID.load(std::memory_order_relaxed), pthread_self()) != 0;
}
