#pragma once

// GfxDeviceWorker: the render side of the threaded device. It creates the
// real device, runs the render thread "QuarnGfxDeviceWorker" that reads the
// client's main stream command by command and performs each command on the
// real device, and owns the synchronisation points the client waits on:
// replies to W commands (semaphore 4), present pacing (semaphore 0), CPU
// fences (semaphore 2 and the completed-fence counter), the hand-over of the
// real device, the statistics copy, the queue of GPU-program build requests
// and the stack of display lists being played. Without a render thread the
// worker only plays display lists on the caller's thread.
//
// A worker that meets a command it cannot execute stops reading: its stream
// cannot be trusted after it. It then marks itself stopped and wakes every
// wait of the client, which returns at once from then on, so the main
// thread never hangs on a dead render thread.
//
// Threads: the client's thread calls the waits, CopyStatsOut and
// QueueProgramBuildRequest; the render thread runs everything else.

#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"

#include <cstdint>
#include <string_view>
#include <vector>

class GfxDevice;
class GpuProgram;
class Thread;
class ThreadedByteQueue;
struct GpuProgramOutput;

// A recorded display list as the render thread plays it: its command bytes
// (ending with the end-of-list command) and the patch values that follow
// its address in a call command, which the list reads from the calling
// stream and applies to its bytes before they play. Released with the
// memory label GfxDevice.
class PlayableDisplayList : public ThreadSharedObject
{
public:
    virtual const void* GetCommandData() const = 0;
    virtual int32_t GetCommandSize() const = 0;
    // Reads the list's patch units from `reader` (exactly the units its
    // call command carries) and applies them; false when the stream ended
    // inside them.
    virtual bool ReadPatchValues(RenderCommandReader& reader) = 0;
    // The byte sizes of those units (scalars, vectors, matrices, texture
    // bindings, buffer values; 0 for a kind the list does not patch).
    virtual void GetPatchUnitSizes(uint32_t outSizes[5]) const
    {
        for (int kind = 0; kind < 5; ++kind)
            outSizes[kind] = 0;
    }
};

// A GPU program the render thread builds while the client waits.
struct ProgramBuildRequest
{
    int32_t programType = 0;
    dynamic_array<char> source = dynamic_array<char>(kMemDynamicArray);
    GpuProgramOutput* output = nullptr;
    GpuProgram** result = nullptr;
    Semaphore done;
};

class GfxDeviceWorker
{
public:
    enum Semaphores
    {
        kPresentDone = 0,
        kConstructed = 1,
        kFenceReached = 2,
        kUnusedSemaphore = 3,
        kReplyReady = 4,
        kSemaphoreCount = 5,
    };

    // `capacity` playback levels for display lists (the client passes 4);
    // `mainStream` is the client's main ring (null for a client that is not
    // threaded).
    GfxDeviceWorker(int capacity, ThreadedByteQueue* mainStream);
    // Joins the render thread (the client has written the quit command and
    // had its reply), then destroys the real device.
    virtual ~GfxDeviceWorker();

    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Logs "Gfx command not handled: %d (Last command: %d)" as an error.
    virtual void ReportUnhandledCommand(uint32_t lastId, uint32_t id, ThreadedByteQueue* stream);
    // All processors.
    virtual int ThreadProcessorMask() { return -1; }
    // Normal priority.
    virtual int ThreadPriorityLevel() { return 2; }
    // The render thread's loop: one command at a time until the quit command
    // or until the worker stops.
    virtual void ServiceLoop();

    // Creates the real device for the renderer (CreateRealGfxDevice with the
    // device flag) and registers it as the back-end device of the calling
    // thread; when threaded, starts the render thread, which takes the real
    // device. Null (and no thread) when the real device cannot be made.
    GfxDevice* CreateDeviceAndStart(GfxRendererType renderer, bool threaded, uint32_t deviceFlag);
    // The same with a device made elsewhere (allocated under the memory
    // label GfxDevice; the worker destroys it).
    GfxDevice* StartWithDevice(GfxDevice* realDevice, bool threaded);

    // Reads one command of the stream and performs it; false when the
    // worker stopped on it.
    bool ExecuteNextCommand(ThreadedByteQueue& stream);
    // Plays a display list on the calling thread, nested lists included;
    // returns after the list's last command (no render thread).
    void ReplayDisplayListNow(PlayableDisplayList& list);
    // The stream the next command is read from (the main stream, or the
    // display list playing).
    ThreadedByteQueue* GetCurrentStream() const { return m_CurrentStream; }
    int32_t GetPlaybackDepth() const { return m_PlaybackDepth; }

    // --- The client's waits: each returns false at once when the worker has
    // stopped (the client then treats the command as failed) ---

    bool WaitForReply() { return WaitOn(kReplyReady); }
    bool WaitWorkerSemaphore(int index) { return WaitOn(index); }
    bool WaitUntilFenceReached(uint32_t fence);
    // The state part of the statistics copy, under the statistics lock.
    void CopyStatsOut(GfxDeviceStats& destination);
    // A request for the render thread; the caller writes the build command,
    // waits with WaitForProgramRequest and frees it with
    // FreeProgramBuildRequest.
    ProgramBuildRequest* QueueProgramBuildRequest(int programType, std::string_view source, GpuProgramOutput& output,
                                                  GpuProgram** result);
    bool WaitForProgramRequest(ProgramBuildRequest* request);
    static void FreeProgramBuildRequest(ProgramBuildRequest* request);

    bool HasStopped() const { return __atomic_load_n(&m_Stopped, __ATOMIC_ACQUIRE) != 0; }
    uint32_t GetCompletedFence() const { return __atomic_load_n(&m_CompletedFence, __ATOMIC_ACQUIRE); }
    uint32_t GetPresentedFrame() const { return __atomic_load_n(&m_PresentedFrame, __ATOMIC_ACQUIRE); }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    bool HasThread() const { return m_Thread != nullptr; }
    ThreadedByteQueue* GetMainStream() const { return m_MainStream; }
    bool IsQuitting() const { return m_Quit != 0; }
    // The scratch array's capacity (texture uploads free it).
    size_t GetScratchCapacity() const { return m_Scratch.capacity(); }

protected:
    // --- The executing side ---

    void Signal(int index) { m_Semaphores[index].Signal(); }
    // Stops reading: marks the worker stopped, then wakes the present, fence
    // and reply waits and every queued program request.
    void MarkStopped();
    // The next fence number, 0xFFFFFFFF followed by 1; wakes a fence wait.
    void AdvanceCompletedFence();
    void SetPresentedFrame(uint32_t frame) { __atomic_store_n(&m_PresentedFrame, frame, __ATOMIC_RELEASE); }
    // Builds every queued program request on the real device (10168).
    void ServeProgramRequests();
    // Copies the real device's statistics record into the copy (10101).
    void SyncStatsIn();
    void SetQuit() { m_Quit = 1; }
    // Tests: the fence counter a render thread would have reached, and
    // whether a semaphore holds a signal (taking it).
    void SetCompletedFence(uint32_t fence) { __atomic_store_n(&m_CompletedFence, fence, __ATOMIC_RELEASE); }
    bool TakeSignal(int index) { return m_Semaphores[index].WaitForSignal(0); }

    GfxDevice* m_RealDevice = nullptr;
    ThreadedByteQueue* m_CurrentStream;
    ThreadedByteQueue* m_MainStream;

private:
    static void* ThreadEntry(void* worker);
    bool WaitOn(int index);
    RenderCommandReader& ReaderFor(ThreadedByteQueue& stream);
    // The command's payload, read and performed; false when the stream
    // ended inside it.
    bool Perform(uint32_t id, RenderCommandReader& reader);
    // Upload data (the upload form) of n bytes.
    const void* ReadUploadData(RenderCommandReader& reader, size_t n, bool noCopy);
    void FreeScratch();
    bool BeginDisplayList(RenderCommandReader& reader);
    void EndDisplayList();
    bool OpenPlaybackLevel(PlayableDisplayList* list);
    void PerformDynamicChunk(RenderCommandReader& reader);

    RenderCommandReader m_MainReader;
    RenderCommandReader m_OtherReader;
    dynamic_array<ThreadedByteQueue*> m_PlaybackStreams{kMemGfxThread};
    std::vector<RenderCommandReader> m_PlaybackReaders;
    dynamic_array<PlayableDisplayList*> m_PlaybackLists{kMemGfxThread};
    dynamic_array<uint8_t> m_StageScratch[6];
    int32_t m_PlaybackDepth = 0;
    double m_ReaderWaitAtFrameStart = 0.0;

    dynamic_array<uint8_t> m_Scratch = dynamic_array<uint8_t>(kMemDynamicArray);
    Semaphore m_Semaphores[kSemaphoreCount];
    Mutex m_StatsMutex;
    GfxDeviceStats m_Stats;
    Thread* m_Thread = nullptr;
    int32_t m_Capacity;
    uint32_t m_CompletedFence = 0;
    uint32_t m_PresentedFrame = 0;
    uint8_t m_Quit = 0;
    int32_t m_Stopped = 0;
    int32_t m_StopComplete = 0;
    AtomicQueue* m_ProgramRequests;
};

// The id of the last command any worker executed (for the unhandled-command
// message only).
uint32_t GetLastRenderCommandId();
void SetLastRenderCommandId(uint32_t id);

// A scope the render thread runs each command in: the Metal back end
// installs its autorelease pool (RunInAutoreleasePool), so the platform
// objects a command makes autoreleased are released when it ends. Null (the
// default) runs the commands as they are. Installed before the render thread
// starts (null uninstalls; the previous one is returned).
typedef void (*GfxWorkerCommandScope)(void (*body)(void* context), void* context);
GfxWorkerCommandScope SetGfxWorkerCommandScope(GfxWorkerCommandScope scope);
GfxWorkerCommandScope GetGfxWorkerCommandScope();
