/*
 * Runs caller functions as jobs that fill vertex and index memory, and gives that memory back to
 * the device once they are done. Run maps each record's own buffers and uses one entry per handle,
 * while RunBatch lays all records out in one dynamic chunk under the first record's entry. An
 * entry, found by the index part of a handle, keeps the fence, the job records and what has to be
 * unmapped or released. Finishing waits on the fence first, since a job may write to the memory
 * until then. The table holds one chunk at a time, in m_Chunk.
 */
#include "Runtime/GfxDevice/AsyncCommands.h"

#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <numeric>

// Holds its own copy of the argument values, so a job does not read the caller's argument array.
// What output and userData point to must stay valid until the job has run.
struct AsyncCommandJob
{
    GfxAsyncCommandFunc function;
    GfxAsyncCommandOutput* output;
    void* userData;
};

namespace
{
void RunAsyncCommandJob(void* data)
{
    AsyncCommandJob* job = static_cast<AsyncCommandJob*>(data);
    job->function(job->output, job->userData);
}

// The multiple need not be a power of two: 40 rounded to 12 gives 51 / 12 * 12 = 48. A multiple of
// 0, from a record without a stride, returns the value and avoids a division by zero.
uint64_t RoundUpTo(uint64_t value, uint64_t multiple)
{
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// Maps one buffer range of a command. A mapped range is kept in the entry
// (to be unmapped when the command finishes); the job sees the pointer and
// the mapped size, or null and 0 when mapping failed.
void MapCommandBuffer(GfxDevice& device, GfxBuffer* buffer, uint64_t offset, uint64_t size, GfxBuffer*& entryBuffer,
                      uint32_t& entryBytes, void** outData, uint32_t* outCount)
{
    // On failure the entry records no buffer, so FinishEntry does not finish a write that never
    // began.
    void* mapped = device.BeginBufferWrite(buffer, offset, size);
    if (mapped != nullptr)
    {
        entryBuffer = buffer;
        entryBytes = (uint32_t)size;
    }
    if (outData != nullptr)
    {
        *outData = mapped;
        *outCount = mapped != nullptr ? (uint32_t)size : 0;
    }
}
}  // namespace

AsyncCommandTable::AsyncCommandTable()
    : m_Entries(kMemGfxDevice), m_Handles(kMemGfxDevice), m_PendingFences(kMemGfxDevice)
{
}

AsyncCommandTable::~AsyncCommandTable()
{
    for (Entry& entry : m_Entries)
        WaitForEntryJobs(entry);
    WaitPendingFences();
}

AsyncCommandTable::Entry& AsyncCommandTable::EntryFor(uint32_t handle)
{
    const size_t index = HandleAllocator::GetIndex(handle);
    if (index >= m_Entries.size())
        m_Entries.resize_initialized(index + 1, Entry());
    return m_Entries[index];
}

void AsyncCommandTable::WaitForEntryJobs(Entry& entry)
{
    // Running jobs still read their records, so the fence comes before the free. The pointer is
    // then cleared, so a repeated call frees nothing.
    SyncFence(entry.fence);
    if (entry.jobs != nullptr)
    {
        QUARN_FREE(kMemGfxDevice, entry.jobs);
        entry.jobs = nullptr;
    }
}

void AsyncCommandTable::Run(GfxDevice& device, GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args,
                            int count)
{
    if (args == nullptr || count <= 0)
        return;
    if (m_Entries.capacity() < kInitialEntries)
        m_Entries.reserve(kInitialEntries);
    JobBatch batch;
    for (int i = 0; i < count; ++i)
    {
        const GfxAsyncCommandArgs& record = args[i];
        Entry& entry = EntryFor(record.handle);
        // An entry still running an earlier command finishes its jobs first.
        WaitForEntryJobs(entry);
        GfxAsyncCommandOutput* output = record.output;
        if (record.vertexBuffer != nullptr)
            MapCommandBuffer(device, record.vertexBuffer, record.vertexOffset, record.vertexSize, entry.vertexBuffer,
                             entry.vertexBytes, output ? &output->vertexData : nullptr,
                             output ? &output->vertexCount : nullptr);
        if (record.indexBuffer != nullptr)
            MapCommandBuffer(device, record.indexBuffer, record.indexOffset, record.indexSize, entry.indexBuffer,
                             entry.indexBytes, output ? &output->indexData : nullptr,
                             output ? &output->indexCount : nullptr);
        // Without a function the buffers stay mapped with no job, and are unmapped when the entry
        // is finished.
        if (function == nullptr)
            continue;
        // Each entry has its own record and fence, so one handle can be finished without waiting
        // for the others in the call.
        entry.jobs = static_cast<AsyncCommandJob*>(QUARN_MALLOC(kMemGfxDevice, sizeof(AsyncCommandJob)));
        *entry.jobs = AsyncCommandJob{function, output, record.userData};
        batch.Add(entry.fence, &RunAsyncCommandJob, entry.jobs);
    }
    batch.Kick();
}

// Entry state goes to args[0].handle alone, so finishing that handle ends the whole batch.
void AsyncCommandTable::RunBatch(GfxDevice& device, GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args,
                                 int count, int topology, DynamicVBOChunkHandle* chunkOut)
{
    if (args == nullptr || count <= 0)
        return;

    // 1. The job list.
    JobDescription stackJobs[kStackJobCount];
    JobDescription* jobs = stackJobs;
    if (count > kStackJobCount)
        jobs = static_cast<JobDescription*>(QUARN_MALLOC(kMemTempAlloc, sizeof(JobDescription) * (size_t)count));

    // 2. The common stride (records without vertices left out) and each
    // record's place in the chunk.
    uint64_t commonStride = 0;
    // Strides of 12 and 16 give a common stride of 48, the unit in which the chunk's vertices are
    // requested.
    for (int i = 0; i < count; ++i)
    {
        const uint32_t stride = args[i].vertexStride;
        if (stride != 0)
            commonStride = commonStride == 0 ? stride : std::lcm(commonStride, (uint64_t)stride);
    }
    dynamic_array<uint64_t> offsets(kMemTempAlloc);
    offsets.resize_uninitialized((size_t)count);
    uint64_t vertexBytes = 0;
    uint64_t indexTotal = 0;
    for (int i = 0; i < count; ++i)
    {
        // Each record starts at a multiple of its own stride, a whole number of its vertices.
        // Three vertices of 12 bytes end at 36; a next record of stride 16 then starts at 48, its
        // vertex 3, and two vertices end at 80. With a common stride of 48 the chunk needs 2
        // units, 96 bytes.
        const uint64_t offset = RoundUpTo(vertexBytes, args[i].vertexStride);
        offsets[i] = offset;
        vertexBytes = offset + (uint64_t)args[i].vertexStride * args[i].vertexCount;
        indexTotal += args[i].indexCount;
    }
    const uint64_t chunkVertices = commonStride != 0 ? (vertexBytes + commonStride - 1) / commonStride : 0;

    // 3. One chunk for all of them.
    Entry& entry = EntryFor(args[0].handle);
    // Earlier jobs of this entry may still be writing, so they end before the chunk handle and the
    // job records are replaced.
    WaitForEntryJobs(entry);
    m_Chunk = DynamicVBOChunkHandle();
    if (chunkVertices != 0 || indexTotal != 0)
    {
        // A chunk the caller already named (the threaded client names it on
        // its side and draws it by that number) is made under that number.
        if (chunkOut != nullptr)
        {
            m_Chunk = *chunkOut;
            m_Chunk.vertexData = nullptr;
            m_Chunk.indexData = nullptr;
        }
        DynamicVBO* vbo = device.GetOrCreateDynamicVBO();
        // Totals are summed in 64 bits and checked before they are narrowed. If a test fails the
        // handle is emptied, yet the jobs below still run, with null data pointers.
        if (vbo == nullptr || chunkVertices > UINT32_MAX || indexTotal > UINT32_MAX ||
            !vbo->GetChunk((uint32_t)commonStride, (uint32_t)chunkVertices, (uint32_t)indexTotal, topology, m_Chunk))
            m_Chunk = DynamicVBOChunkHandle();
    }
    if (chunkOut != nullptr)
        *chunkOut = m_Chunk;

    // 4.
    if (m_Chunk.vertexData != nullptr || m_Chunk.indexData != nullptr)
    {
        entry.hasChunk = true;
        entry.chunkVertexCount = (uint32_t)chunkVertices;
        entry.chunkIndexCount = (uint32_t)indexTotal;
    }

    // 5.-6.
    if (function != nullptr)
        entry.jobs = static_cast<AsyncCommandJob*>(QUARN_MALLOC(kMemGfxDevice, sizeof(AsyncCommandJob) * (size_t)count));
    // Indices are 16-bit and packed without gaps: after a record of 6 indices the next one starts
    // 12 bytes in.
    uint64_t indicesBefore = 0;
    for (int i = 0; i < count; ++i)
    {
        const GfxAsyncCommandArgs& record = args[i];
        if (GfxAsyncCommandOutput* output = record.output)
        {
            output->vertexData = m_Chunk.vertexData != nullptr && record.vertexCount != 0
                                     ? static_cast<uint8_t*>(m_Chunk.vertexData) + offsets[i]
                                     : nullptr;
            output->indexData = m_Chunk.indexData != nullptr && record.indexCount != 0
                                    ? static_cast<uint16_t*>(m_Chunk.indexData) + indicesBefore
                                    : nullptr;
            // The counts are the requested ones even when there is no chunk, unlike Run, which
            // reports 0; a function has to test the pointers.
            output->vertexCount = record.vertexCount;
            output->indexCount = record.indexCount;
        }
        indicesBefore += record.indexCount;
        if (function != nullptr)
        {
            entry.jobs[i] = AsyncCommandJob{function, record.output, record.userData};
            jobs[i] = JobDescription{&RunAsyncCommandJob, &entry.jobs[i]};
        }
    }
    if (function != nullptr)
        ScheduleJobMultiple(entry.fence, jobs, count);
    if (jobs != stackJobs)
        QUARN_FREE(kMemTempAlloc, jobs);
}

void AsyncCommandTable::FinishEntry(GfxDevice& device, Entry& entry)
{
    WaitForEntryJobs(entry);
    if (entry.vertexBuffer != nullptr || entry.indexBuffer != nullptr)
    {
        if (entry.vertexBuffer != nullptr)
            device.FinishBufferWrite(entry.vertexBuffer, entry.vertexBytes);
        if (entry.indexBuffer != nullptr)
            device.FinishBufferWrite(entry.indexBuffer, entry.indexBytes);
        entry.vertexBuffer = nullptr;
        entry.indexBuffer = nullptr;
        entry.vertexBytes = 0;
        entry.indexBytes = 0;
    }
    if (entry.hasChunk)
    {
        // Asking HasDynamicVBO first keeps a finish from creating the dynamic buffer just to
        // release a chunk.
        DynamicVBO* vbo = device.HasDynamicVBO() ? device.GetOrCreateDynamicVBO() : nullptr;
        if (vbo != nullptr && vbo->IsChunkValid(m_Chunk))
            vbo->ReleaseChunk(m_Chunk, entry.chunkVertexCount, entry.chunkIndexCount);
        m_Chunk = DynamicVBOChunkHandle();
        entry.hasChunk = false;
        entry.chunkVertexCount = 0;
        entry.chunkIndexCount = 0;
    }
}

void AsyncCommandTable::Finish(GfxDevice& device, uint32_t handle)
{
    if (!m_Handles.IsValid(handle))
        return;
    // Once the handle is freed, a second Finish with it stops at the check above.
    m_Handles.Free(handle);
    const size_t index = HandleAllocator::GetIndex(handle);
    if (index < m_Entries.size())
        FinishEntry(device, m_Entries[index]);
}

// Takes a bare entry index and neither checks nor frees a handle, unlike Finish.
void AsyncCommandTable::FinishIndex(GfxDevice& device, size_t index)
{
    if (index < m_Entries.size())
        FinishEntry(device, m_Entries[index]);
}

void AsyncCommandTable::FinishAll(GfxDevice& device)
{
    for (Entry& entry : m_Entries)
        FinishEntry(device, entry);
    m_Handles.FreeAll();
}

void AsyncCommandTable::WaitPendingFences()
{
    for (JobFence& fence : m_PendingFences)
    {
        // Fences without a scheduled job are skipped; the list is emptied afterwards either way.
        if (fence.IsScheduled())
            SyncFence(fence);
    }
    m_PendingFences.clear_dealloc();
}

void WaitGlobalAsyncJobFences()
{
    if (HasGfxDevice())
        GetGfxDevice().WaitAsyncJobFences();
}
