#pragma once

// Asynchronous device commands: geometry that jobs write on worker threads
// into memory the device hands out on the main thread. A caller allocates a
// command handle (GfxDevice::AllocateAsyncCommandHandle), runs the command
// (RunAsyncCommand maps vertex and index buffers, RunAsyncCommandBatch takes
// one dynamic-VBO chunk for all its records), and later finishes it
// (FinishAsyncCommand, or FinishAllAsyncCommands at frame end), which waits
// for the jobs, helping to run them, before it unmaps or releases anything.
//
// The table is the device's, used by the device's thread; jobs touch only
// their output record and the memory it points at.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Utilities/HandleAllocator.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"

#include <cstdint>

struct AsyncCommandJob;

// What a job of a command gets: where to write and how much. For
// RunAsyncCommand the counts are the mapped byte sizes; for batches they are
// the record's vertex and index counts.
struct GfxAsyncCommandOutput
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

// One record (one job) of a command: 80 bytes, which the threaded device
// copies unchanged into its command stream.
struct GfxAsyncCommandArgs
{
    // Its low 24 bits select the command's entry (for batches, only the first
    // record's handle counts).
    uint32_t handle = 0;
    // RunAsyncCommandBatch: the record's part of the chunk. A stride of 0
    // means the record has indices only.
    uint32_t vertexStride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    GfxAsyncCommandOutput* output = nullptr;
    // The job's own data, passed through.
    void* userData = nullptr;
    // RunAsyncCommand: the buffers to map (null: none) and their ranges.
    GfxBuffer* vertexBuffer = nullptr;
    uint64_t vertexOffset = 0;
    uint64_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint64_t indexOffset = 0;
    uint64_t indexSize = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(GfxAsyncCommandArgs) == 80, "command records are 80 bytes");

class AsyncCommandTable
{
public:
    enum
    {
        kInitialEntries = 128,
        // Batches of up to this many records keep their job list on the
        // stack.
        kStackJobCount = 124,
    };

    struct Entry
    {
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        uint32_t vertexBytes = 0;
        uint32_t indexBytes = 0;
        JobFence fence;
        uint32_t chunkVertexCount = 0;
        uint32_t chunkIndexCount = 0;
        bool hasChunk = false;
        // The closures the entry's jobs run; freed when it finishes.
        AsyncCommandJob* jobs = nullptr;
    };

    AsyncCommandTable();
    // Waits for every job still running; unmaps nothing (the device
    // finishes its commands first).
    ~AsyncCommandTable();

    AsyncCommandTable(const AsyncCommandTable&) = delete;
    AsyncCommandTable& operator=(const AsyncCommandTable&) = delete;

    uint32_t AllocateHandle() { return m_Handles.Allocate(); }
    bool IsValidHandle(uint32_t handle) const { return m_Handles.IsValid(handle); }

    void Run(GfxDevice& device, GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count);
    void RunBatch(GfxDevice& device, GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count,
                  int topology, DynamicVBOChunkHandle* chunkOut);
    // Nothing for a handle that is no longer valid.
    void Finish(GfxDevice& device, uint32_t handle);
    // Finishes the entry at a handle's 24-bit index, whoever allocated the
    // handle: a device behind the threaded client runs commands under the
    // client's handles.
    void FinishIndex(GfxDevice& device, size_t index);
    void FinishAll(GfxDevice& device);
    // Waits for the pending fences and empties the list.
    void WaitPendingFences();
    void AddPendingFence(const JobFence& fence) { m_PendingFences.push_back(fence); }
    size_t GetPendingFenceCount() const { return m_PendingFences.size(); }

    size_t GetEntryCount() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }
    const DynamicVBOChunkHandle& GetChunk() const { return m_Chunk; }

private:
    Entry& EntryFor(uint32_t handle);
    // Waits for the entry's jobs and frees their closures.
    void WaitForEntryJobs(Entry& entry);
    void FinishEntry(GfxDevice& device, Entry& entry);

    dynamic_array<Entry> m_Entries;
    DynamicVBOChunkHandle m_Chunk;
    HandleAllocator m_Handles;
    dynamic_array<JobFence> m_PendingFences;
};

// The global device's WaitAsyncJobFences: code that frees what a job might
// still read calls it first.
void WaitGlobalAsyncJobFences();
