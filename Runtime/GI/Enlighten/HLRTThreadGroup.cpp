/*
 * Runs the kit's task records on a fixed set of engine threads that sleep between task lists.
 * ExecuteTaskList fills a thread's state and signals start; WorkerBody runs the record and signals
 * done, and the caller waits for those signals. The state's task pointer has no lock, so the two
 * semaphores decide who may touch it. CreateThreads and DestroyThreads must not overlap a running
 * task list.
 */
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"

#include <atomic>
#include <new>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

HLRTThreadGroup* HLRTThreadGroup::Create(int threadCount)
{
    return QUARN_NEW(HLRTThreadGroup, kMemGI)(threadCount);
}

HLRTThreadGroup::HLRTThreadGroup(int threadCount)
    : m_ThreadCount(threadCount), m_Threads(kMemGI), m_States(kMemGI)
{
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    // The workers use the states until they exit, so they are joined before the arrays go.
    DestroyThreads();
    m_Threads.clear_dealloc();
    m_States.clear_dealloc();
}

void HLRTThreadGroup::Release()
{
    this->~HLRTThreadGroup();
    FreeLabeled(this, kMemGI);
}

void* HLRTThreadGroup::WorkerBody(void* data)
{
    WorkerThreadState& state = *static_cast<WorkerThreadState*>(data);
    PrintConsole("  Thread -> id: %lx -> priority: %d \n", static_cast<unsigned long>(Thread::GetCurrentThreadID()),
                 state.thread->GetPriority());
    while (!state.thread->IsQuitSignaled())
    {
        state.start.WaitForSignal();
        // Tested again after the wait, because the wake-up sent by DestroyThreads carries no task.
        if (state.thread->IsQuitSignaled())
            break;
        if (state.task != nullptr)
            Enlighten::RunTaskRecord(*state.task);
        state.task = nullptr;
        state.start.Reset();
        // Comes last: once done is signalled the caller may store the next task and signal start,
        // and clearing either after that would lose the new work.
        state.done.Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::CreateThreads()
{
    DestroyThreads();
    const size_t count = m_ThreadCount > 0 ? static_cast<size_t>(m_ThreadCount) : 0;
    m_Threads.resize_initialized(count, nullptr);
    m_States.resize_initialized(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = QUARN_NEW(Thread, kMemGI)();
        m_States[i] = QUARN_NEW(WorkerThreadState, kMemGI)();
        m_States[i]->start.Create();
        m_States[i]->done.Create();
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (size_t i = 0; i < count; ++i)
    {
        WorkerThreadState& state = *m_States[i];
        state.thread = m_Threads[i];
        state.task = nullptr;
        state.start.Reset();
        state.thread->SetName("EnlightenWorker");
        // Set before the run, which applies it: a Thread belongs to the
        // thread that runs it, not to the thread it starts.
        state.thread->SetPriority(1);
        state.thread->Run(&WorkerBody, &state, 0);
    }
}

void HLRTThreadGroup::DestroyThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        m_Threads[i]->SignalQuit();
        // Makes the quit flag visible before the wake-up, so the woken worker does not go back to
        // waiting.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_States[i]->start.Signal();
        m_Threads[i]->WaitForExit(false);
    }
    // Freed in a second pass, after the joins above, since a worker reads its own thread and state
    // until it returns.
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] != nullptr)
        {
            m_Threads[i]->~Thread();
            FreeLabeled(m_Threads[i], kMemGI);
            m_Threads[i] = nullptr;
        }
        if (m_States[i] != nullptr)
        {
            m_States[i]->start.Destroy();
            m_States[i]->done.Destroy();
            m_States[i]->~WorkerThreadState();
            FreeLabeled(m_States[i], kMemGI);
            m_States[i] = nullptr;
        }
    }
    m_Threads.clear();
    m_States.clear();
}

void HLRTThreadGroup::ExecuteTaskList(Enlighten::TaskRecord* tasks)
{
    if (m_Threads.empty())
    {
        // No threads were started: the caller runs the records itself.
        for (int i = 0; i < m_ThreadCount; ++i)
            Enlighten::RunTaskRecord(tasks[i]);
        return;
    }
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        m_States[i]->task = &tasks[i];
        // Reset before start is signalled; done the other way round, a quick worker's answer could
        // be erased and the wait below would never end.
        m_States[i]->done.Reset();
        m_States[i]->start.Signal();
    }
    for (size_t i = 0; i < m_States.size(); ++i)
        m_States[i]->done.WaitForSignal();
}

int ComputeWorkerThreadCount(int processorCount, float runtimeCPUUsage)
{
    float fraction = runtimeCPUUsage / 100.0f;
    fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    // Truncates: 3 processors at 99 percent give 2.97, so 2; 2 at 40 percent give 0.8, so 0, which
    // the last line raises to 1.
    int count = static_cast<int>(static_cast<float>(processorCount) * fraction);
    if (count > processorCount)
        count = processorCount;
    return count < 1 ? 1 : count;
}
