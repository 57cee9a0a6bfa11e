/*
 * Runs a graphics device either in place or on its own render thread that executes commands from a
 * byte stream. Starting registers the device and, for a threaded worker with a main stream, hands
 * it to a new thread whose loop runs commands until one reports failure or a quit or stop is seen.
 * Clients learn of progress through semaphores, a wrapping fence counter, a locked statistics
 * snapshot and a queue of program build requests. Stopping raises a flag, wakes the waiters and
 * answers queued requests, so client waits check that flag as well as their own condition.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <atomic>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"
#include "Runtime/GfxDevice/threaded/RenderCommands.h"

#include <cstring>

namespace
{
// Diagnostics only: the last command any worker executed.
uint32_t s_LastCommandId = 0;

// The render thread's temporary-allocation stack.
const uint64_t kRenderThreadTempAllocatorSize = 0x40000;
}  // namespace

uint32_t GetLastRenderCommandId()
{
    // Relaxed order makes the read and write of the id itself atomic but orders no other memory,
    // so the id can't be used to tell that a command's effects are visible.
    return __atomic_load_n(&s_LastCommandId, __ATOMIC_RELAXED);
}

void SetLastRenderCommandId(uint32_t id)
{
    __atomic_store_n(&s_LastCommandId, id, __ATOMIC_RELAXED);
}

GfxDeviceWorker::GfxDeviceWorker(int capacity, ThreadedByteQueue* mainStream)
    : m_CurrentStream(mainStream),
      m_MainStream(mainStream),
      m_Capacity(capacity),
      m_ProgramRequests(CreateAtomicQueue())
{
    m_MainReader.SetQueue(mainStream);
    m_Stats.ClearAll();
    // One idle stream per display-list level.
    const int levels = capacity > 0 ? capacity : 0;
    // The three playback arrays share one index, the level. A capacity of 3 gives levels 0 to 2,
    // while zero or a negative capacity leaves all three empty.
    m_PlaybackStreams.resize_initialized((size_t)levels, nullptr);
    m_PlaybackLists.resize_initialized((size_t)levels, nullptr);
    m_PlaybackReaders.resize((size_t)levels);
    for (int level = 0; level < levels; ++level)
        m_PlaybackStreams[(size_t)level] = QUARN_NEW_ALIGNED(ThreadedByteQueue, kMemGfxThread, 64)();
    // Comes last, so a thread woken by it finds the streams already allocated.
    Signal(kConstructed);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // Remembered up front because m_Thread is null again by the time the device is torn down, and
    // only a device that had been handed to a thread needs binding here.
    const bool hadThread = m_Thread != nullptr;
    if (m_Thread != nullptr)
    {
        // The join has to come before everything below: the render thread uses the device, the
        // request queue and the playback streams until it ends.
        m_Thread->WaitForExit(true);
        QUARN_DELETE(m_Thread, kMemThread);
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        // The device goes on the thread that destroys it.
        if (m_Thread == nullptr && hadThread)
            m_RealDevice->BindDeviceToCurrentThread();
        SetBackendGfxDeviceThread();
        DestroyBackendGfxDevice();
        m_RealDevice = nullptr;
    }
    // Requests nobody will serve any more.
    while (AtomicNode* node = m_ProgramRequests->Dequeue())
    {
        ProgramBuildRequest* request = static_cast<ProgramBuildRequest*>(node->GetData(0));
        FreeLabeled(node, kMemThread);
        if (request != nullptr)
            request->done.Signal();
    }
    DestroyAtomicQueue(m_ProgramRequests);
    // Lists a stopped worker was still playing.
    for (PlayableDisplayList*& list : m_PlaybackLists)
    {
        if (list != nullptr)
            list->Release(kMemGfxDevice);
        list = nullptr;
    }
    m_PlaybackReaders.clear();
    for (ThreadedByteQueue* stream : m_PlaybackStreams)
    {
        stream->Destroy();
        QUARN_DELETE(stream, kMemGfxThread);
    }
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t lastId, uint32_t id, ThreadedByteQueue* stream)
{
    LogFormat(kLogModeError, 0, "Gfx command not handled: %d (Last command: %d)", (int)id, (int)lastId);
}

// Returns null when no device could be created; nothing has been registered and no thread started
// by then.
GfxDevice* GfxDeviceWorker::CreateDeviceAndStart(GfxRendererType renderer, bool threaded, uint32_t deviceFlag)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, deviceFlag);
    if (device == nullptr)
        return nullptr;
    return StartWithDevice(device, threaded);
}

GfxDevice* GfxDeviceWorker::StartWithDevice(GfxDevice* realDevice, bool threaded)
{
    m_RealDevice = realDevice;
    RegisterBackendGfxDevice(realDevice);
    // Without a thread the device stays bound to the caller, and WaitOn returns false at once
    // instead of blocking.
    if (threaded && m_MainStream != nullptr)
    {
        m_Thread = QUARN_NEW(Thread, kMemThread)();
        m_Thread->SetName("QuarnGfxDeviceWorker");
        m_Thread->SetTempAllocatorSize(kRenderThreadTempAllocatorSize);
        // Must precede Run, since ThreadEntry binds the device to the new thread as its first act.
        // m_RealDevice is likewise set before Run because the thread reads it straight away.
        realDevice->UnbindDeviceFromCurrentThread();
        m_Thread->Run(&ThreadEntry, this, 0, ThreadProcessorMask());
        m_Thread->SetPriority(ThreadPriorityLevel());
    }
    return realDevice;
}

void* GfxDeviceWorker::ThreadEntry(void* userData)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(userData);
    worker->m_RealDevice->BindDeviceToCurrentThread();
    SetBackendGfxDeviceThread();
    // The downcast relies on a rule: a device that answers true here must derive from
    // GfxThreadableDevice.
    if (worker->m_RealDevice->AppliesPreparedParameters())
        static_cast<GfxThreadableDevice*>(worker->m_RealDevice)->SetDrivenByRenderThread(true);
    worker->ServiceLoop();
    // The device goes to the thread that destroys it (a context stays bound
    // to a thread that ends holding it).
    worker->m_RealDevice->UnbindDeviceFromCurrentThread();
    return nullptr;
}

namespace
{
std::atomic<GfxWorkerCommandScope> s_CommandScope{nullptr};
}

// Returns the scope that was installed before, so a caller can put it back later.
GfxWorkerCommandScope SetGfxWorkerCommandScope(GfxWorkerCommandScope scope)
{
    return s_CommandScope.exchange(scope, std::memory_order_acq_rel);
}

GfxWorkerCommandScope GetGfxWorkerCommandScope() { return s_CommandScope.load(std::memory_order_acquire); }

void GfxDeviceWorker::ServiceLoop()
{
    // Each command inside the installed scope (the Metal device's
    // autorelease pool), when there is one.
    struct Step
    {
        GfxDeviceWorker* worker;
        bool executed;
    };
    while (m_Quit == 0 && !HasStopped())
    {
        Step step = {this, false};
        // Loaded again for each command, so a newly installed scope takes effect from the next
        // command on. The scope must call the function it is given: executed starts as false, and
        // leaving it so ends the loop.
        const GfxWorkerCommandScope scope = GetGfxWorkerCommandScope();
        if (scope != nullptr)
            scope(
                [](void* context) {
                    Step* s = static_cast<Step*>(context);
                    s->executed = s->worker->ExecuteNextCommand(*s->worker->m_CurrentStream);
                },
                &step);
        else
            step.executed = ExecuteNextCommand(*m_CurrentStream);
        if (!step.executed)
            break;
    }
}

// ---------------------------------------------------------------------------
// Synchronisation with the client

bool GfxDeviceWorker::WaitOn(int index)
{
    // Without a render thread nothing could ever answer.
    if (HasStopped() || m_Thread == nullptr)
        return false;
    m_Semaphores[index].WaitForSignal();
    // Checked again after waking, because MarkStopped signals too; false means the wait ended by a
    // stop, not by the awaited event.
    return !HasStopped();
}

bool GfxDeviceWorker::WaitUntilFenceReached(uint32_t fence)
{
    // The signed difference keeps the order right across wraparound. With fence 2 and completed
    // 0xFFFFFFFF it is 3, so the caller waits; with fence 5 and completed 7 it is -2, so it
    // returns true, even on a stopped worker. The loop is needed because a signal may belong to an
    // earlier fence.
    while ((int32_t)(fence - GetCompletedFence()) > 0)
    {
        if (HasStopped() || m_Thread == nullptr)
            return false;
        m_Semaphores[kFenceReached].WaitForSignal();
    }
    return true;
}

void GfxDeviceWorker::CopyStatsOut(GfxDeviceStats& destination)
{
    MutexLock lock(m_StatsMutex);
    // Hands out the snapshot from the last SyncStatsIn, not the device's live counters; the mutex
    // keeps a copy from mixing two snapshots.
    GfxDeviceStats::CopyStatePart(destination, m_Stats);
}

void GfxDeviceWorker::SyncStatsIn()
{
    if (m_RealDevice == nullptr)
        return;
    MutexLock lock(m_StatsMutex);
    m_Stats = m_RealDevice->GetStats();
}

// The source text is copied, so the caller's view may end after this call. The output and result
// are kept as pointers and must stay valid until done is signalled. The consumer of the queue
// frees the node, while the request itself is left for FreeProgramBuildRequest.
ProgramBuildRequest* GfxDeviceWorker::QueueProgramBuildRequest(int programType, std::string_view source,
                                                               GpuProgramOutput& output, GpuProgram** result)
{
    ProgramBuildRequest* request = QUARN_NEW(ProgramBuildRequest, kMemTempJobAlloc)();
    request->programType = programType;
    request->source.resize_uninitialized(source.size());
    if (!source.empty())
        std::memcpy(request->source.data(), source.data(), source.size());
    request->output = &output;
    request->result = result;
    request->done.Create();
    AtomicNode* node = static_cast<AtomicNode*>(
        MallocLabeled(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__));
    std::memset(node, 0, sizeof(AtomicNode));
    node->SetData(0, request);
    m_ProgramRequests->Enqueue(node);
    return request;
}

bool GfxDeviceWorker::WaitForProgramRequest(ProgramBuildRequest* request)
{
    // A worker that has stopped, or that has no render thread, serves no
    // request any more; once it is done stopping this thread is the queue's
    // only reader and answers what is left. A request queued just before the
    // worker stopped was answered by the worker itself: either way each
    // request is answered once.
    if (m_Thread == nullptr || HasStopped())
    {
        // Bridges the gap in MarkStopped between raising m_Stopped and finishing its own drain,
        // during which the worker still reads the queue.
        while (m_Thread != nullptr && __atomic_load_n(&m_StopComplete, __ATOMIC_ACQUIRE) == 0)
            Thread::Sleep(0.001);
        while (AtomicNode* node = m_ProgramRequests->Dequeue())
        {
            ProgramBuildRequest* queued = static_cast<ProgramBuildRequest*>(node->GetData(0));
            FreeLabeled(node, kMemThread);
            if (queued != nullptr)
            {
                *queued->result = nullptr;
                queued->done.Signal();
            }
        }
    }
    request->done.WaitForSignal();
    // True doesn't promise a program: a failed build on a running worker also gives true with a
    // null result. False means the worker stopped and left no program.
    return !HasStopped() || *request->result != nullptr;
}

void GfxDeviceWorker::FreeProgramBuildRequest(ProgramBuildRequest* request)
{
    if (request == nullptr)
        return;
    request->done.Destroy();
    QUARN_DELETE(request, kMemTempJobAlloc);
}

void GfxDeviceWorker::ServeProgramRequests()
{
    while (AtomicNode* node = m_ProgramRequests->Dequeue())
    {
        ProgramBuildRequest* request = static_cast<ProgramBuildRequest*>(node->GetData(0));
        FreeLabeled(node, kMemThread);
        if (request == nullptr)
            continue;
        *request->result = m_RealDevice != nullptr
                               ? m_RealDevice->BuildGpuProgram(
                                     request->programType,
                                     std::string_view(request->source.data(), request->source.size()),
                                     *request->output)
                               : nullptr;
        // The result has to be written before this signal, and the request not touched after it,
        // since the woken client may free it.
        request->done.Signal();
    }
}

void GfxDeviceWorker::AdvanceCompletedFence()
{
    // The load, add and store are separate steps, so only one thread may advance the fence. Zero
    // is skipped: 0xFFFFFFFF is followed by 1.
    uint32_t next = GetCompletedFence() + 1;
    if (next == 0)
        next = 1;
    // Stored before the signal, so a woken waiter reads the new value when it repeats its test.
    __atomic_store_n(&m_CompletedFence, next, __ATOMIC_RELEASE);
    Signal(kFenceReached);
}

void GfxDeviceWorker::MarkStopped()
{
    // Raised before the signals, so that every waiter they wake sees the stop and gives up instead
    // of waiting again.
    __atomic_store_n(&m_Stopped, 1, __ATOMIC_SEQ_CST);
    Signal(kPresentDone);
    Signal(kFenceReached);
    Signal(kReplyReady);
    while (AtomicNode* node = m_ProgramRequests->Dequeue())
    {
        ProgramBuildRequest* request = static_cast<ProgramBuildRequest*>(node->GetData(0));
        FreeLabeled(node, kMemThread);
        if (request != nullptr)
        {
            *request->result = nullptr;
            request->done.Signal();
        }
    }
    // Set only once the queue is drained. The release pairs with the acquire load in
    // WaitForProgramRequest, which takes over reading the queue from here.
    __atomic_store_n(&m_StopComplete, 1, __ATOMIC_RELEASE);
}
