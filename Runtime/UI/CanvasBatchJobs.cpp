/*
 * Turns one canvas's render records into mapped vertices and indices through a chain of jobs and
 * one graphics command. ScheduleCanvasBatchJobs, on the calling thread, waits for the previous
 * update, makes room in the buffers and sets up one shared job block. Ranges of records are then
 * gathered in parallel, packed into one array, sorted by depth and cut into batches, each step
 * starting on the fence of the one before. The geometry command waits for the last job, writes the
 * buffers and frees the job block. Records and state are held by pointer, so both must outlive the
 * build fence.
 */
#include "Runtime/UI/CanvasBatchJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasRenderList.h"

namespace UI
{
namespace
{
constexpr int32_t kEntriesPerRecord = kCanvasRecordMaxMaterials;

// Shared by the jobs of one update.
struct CanvasBatchResults
{
    uint32_t vertexTotal;
    uint32_t indexTotal;
    uint32_t entryCount;
    // The arrays are handed along the chain: the sort job frees gathered once sorted is filled,
    // the build job frees sorted once drawRecords is filled, and FreeJobData releases the last.
    CanvasBatchEntry* gathered;
    CanvasBatchEntry* sorted;
    CanvasDrawRecord* drawRecords;
    MinMaxAABB bounds;
};

struct CanvasGatherJobData
{
    JobRange ranges[kMaxJobRanges];
    // Where each range's entries start in the gathered array: one place per
    // material slot of the records before it.
    uint32_t entryStart[kMaxJobRanges];
    // From here to bounds, each range writes its own index alone, so the parallel gather jobs need
    // no lock; the combine step reads the arrays after all ranges are done.
    uint32_t kept[kMaxJobRanges];
    uint32_t vertices[kMaxJobRanges];
    uint32_t indices[kMaxJobRanges];
    MinMaxAABB bounds[kMaxJobRanges];
    int32_t rangeCount;
    bool cullEmptyRects;
    CanvasBatchResults* results;
    const CanvasRenderRecord* records;
    // The later steps' inputs.
    float bucketSize;
    int32_t smallestCell;
    CanvasBatchState* state;
    ColorRGBAf canvasColour;
    bool linear;
};

struct CanvasGeometryCommand
{
    GfxAsyncCommandOutput output;
    // A copy of the state's build fence, so the command can wait without touching the state.
    JobFence buildFence;
    CanvasGatherJobData* job;
    bool linear;
};

// The entries one record gives: material slot 0 always, then the others.
int32_t SlotsOf(const CanvasRenderRecord& record)
{
    // A record with materialCount 0 still gives one entry. The scheduler sizes the gathered array
    // with this same count that the gather job loops over, so the two must agree or a range would
    // run into the next one's places.
    return std::max(1, std::min(record.materialCount, kEntriesPerRecord));
}

template<class T>
T* NewJobArray(size_t count)
{
    // Raw memory: no constructor runs, so the caller must fill every element before reading it. A
    // count of 0 still allocates room for one.
    return static_cast<T*>(QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(T) * std::max<size_t>(count, 1), 16));
}

// Fills this range's stretch of the gathered array, starting at entryStart, and leaves its count,
// totals and bounds for CombineGatheredEntries.
void GatherCanvasEntriesJob(void* userData, unsigned rangeIndex)
{
    CanvasGatherJobData& job = *static_cast<CanvasGatherJobData*>(userData);
    const JobRange& range = job.ranges[rangeIndex];
    CanvasBatchEntry* out = job.results->gathered + job.entryStart[rangeIndex];
    uint32_t kept = 0;
    int32_t knownMaterial = 0;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    MinMaxAABB bounds;
    for (int r = range.startIndex; r < range.startIndex + range.count; ++r)
    {
        const CanvasRenderRecord& record = job.records[r];
        for (int32_t slot = 0; slot < SlotsOf(record); ++slot)
        {
            // A dropped entry leaves kept unchanged, so the next slot overwrites the same place
            // and the kept entries stay contiguous.
            CanvasBatchEntry& entry = out[kept];
            if (!FillCanvasBatchEntry(entry, record, slot, job.cullEmptyRects, &knownMaterial))
                continue;
            entry.order = kept;
            // A nested canvas takes a place in the draw order but adds nothing to this canvas's
            // bounds or totals.
            if (entry.nestedCanvas == 0)
            {
                bounds.Encapsulate(entry.bounds.m_Min);
                bounds.Encapsulate(entry.bounds.m_Max);
                vertices += entry.subMesh.vertexCount;
                indices += entry.subMesh.indexCount;
            }
            ++kept;
        }
    }
    job.kept[rangeIndex] = kept;
    // Summed in 64 bits and capped, so a huge total saturates instead of wrapping to a small
    // number.
    job.vertices[rangeIndex] = static_cast<uint32_t>(std::min<uint64_t>(vertices, UINT32_MAX));
    job.indices[rangeIndex] = static_cast<uint32_t>(std::min<uint64_t>(indices, UINT32_MAX));
    job.bounds[rangeIndex] = bounds;
}

// Closes the gaps that dropped entries left between ranges. With starts 0 and 4 and 3 entries kept
// in the first range, the second range's entries move from place 4 to place 3. A range never keeps
// more than its slots, so entries move only towards the front and overwrite none still to be
// moved; source and target may overlap, hence memmove.
void CombineGatheredEntries(void* userData)
{
    CanvasGatherJobData& job = *static_cast<CanvasGatherJobData*>(userData);
    CanvasBatchResults& results = *job.results;
    uint32_t count = 0;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    MinMaxAABB bounds;
    for (int32_t r = 0; r < job.rangeCount; ++r)
    {
        CanvasBatchEntry* from = results.gathered + job.entryStart[r];
        if (from != results.gathered + count)
            std::memmove(results.gathered + count, from, sizeof(CanvasBatchEntry) * job.kept[r]);
        count += job.kept[r];
        vertices += job.vertices[r];
        indices += job.indices[r];
        // A range that kept no entry with bounds has an empty box, whose corners must not widen
        // the total.
        if (job.bounds[r].IsValid())
        {
            bounds.Encapsulate(job.bounds[r].m_Min);
            bounds.Encapsulate(job.bounds[r].m_Max);
        }
    }
    // Each range numbered its entries from 0, so the numbers repeat across ranges; the sort needs
    // one order over the whole canvas.
    for (uint32_t i = 0; i < count; ++i)
        results.gathered[i].order = i;
    results.entryCount = count;
    results.vertexTotal = static_cast<uint32_t>(std::min<uint64_t>(vertices, UINT32_MAX));
    results.indexTotal = static_cast<uint32_t>(std::min<uint64_t>(indices, UINT32_MAX));
    results.bounds = bounds;
}

// Picks the grid cell from the canvas's longer side, with smallestCell as the lower limit. Bounds
// of 800 by 600 with a bucketSize of 0.25 give 200, used if smallestCell is below that.
void CanvasDepthSortJob(void* userData)
{
    CanvasGatherJobData& job = *static_cast<CanvasGatherJobData*>(userData);
    CanvasBatchResults& results = *job.results;
    int32_t cell = job.smallestCell;
    if (results.bounds.IsValid())
    {
        const double width = static_cast<double>(results.bounds.m_Max.x) - results.bounds.m_Min.x;
        const double height = static_cast<double>(results.bounds.m_Max.y) - results.bounds.m_Min.y;
        const double side = std::trunc(job.bucketSize * std::max(width, height));
        // The limit is tested before the cast because converting a double beyond the int32 range
        // is undefined.
        if (side > cell)
            cell = side >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(side);
    }
    results.sorted = NewJobArray<CanvasBatchEntry>(results.entryCount);
    AssignCanvasDepthAndSort(results.gathered, results.entryCount, results.sorted, std::max(cell, 1));
    QUARN_FREE(kMemTempJobAlloc, results.gathered);
    results.gathered = nullptr;
}

void CanvasBatchBuildJob(void* userData)
{
    CanvasGatherJobData& job = *static_cast<CanvasGatherJobData*>(userData);
    CanvasBatchResults& results = *job.results;
    results.drawRecords = NewJobArray<CanvasDrawRecord>(results.entryCount);
    BuildCanvasBatches(*job.state, results.sorted, results.drawRecords, results.entryCount, job.canvasColour, job.linear);
    QUARN_FREE(kMemTempJobAlloc, results.sorted);
    results.sorted = nullptr;
}

// Runs at the end of the geometry command, since the draw records hold their geometry references
// until the vertices have been written.
void FreeJobData(CanvasGatherJobData* job)
{
    CanvasBatchResults* results = job->results;
    if (results != nullptr)
    {
        if (results->drawRecords != nullptr)
        {
            for (uint32_t i = 0; i < results->entryCount; ++i)
            {
                CanvasDrawRecord& record = results->drawRecords[i];
                if (record.drawn != 0 && record.geometry != nullptr)
                    record.geometry->Release(kMemVertexData);
            }
            QUARN_FREE(kMemTempJobAlloc, results->drawRecords);
        }
        QUARN_FREE(kMemTempJobAlloc, results);
    }
    QUARN_FREE(kMemTempJobAlloc, job);
}

void WriteCanvasGeometryCommand(GfxAsyncCommandOutput* output, void* userData)
{
    CanvasGeometryCommand* command = static_cast<CanvasGeometryCommand*>(userData);
    // The build job allocates and fills drawRecords, so nothing in the results may be read before
    // this wait.
    SyncFence(command->buildFence);
    CanvasBatchResults& results = *command->job->results;
    if (output != nullptr && results.drawRecords != nullptr)
        WriteCanvasGeometry(results.drawRecords, results.entryCount, *output, command->linear);
    // Freed even when there was no output to write to; otherwise the job block and the geometry
    // references would leak.
    FreeJobData(command->job);
    QUARN_FREE(kMemTempJobAlloc, command);
}

// The vertex declaration of CanvasGpuVertex.
VertexDeclaration* CanvasVertexDeclaration()
{
    VertexChannelLayout layout{};
    BuildChannelLayoutFromMask(kCanvasVertexChannels, DefaultVertexChannelFormats, layout.channels);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    return format != nullptr ? format->GetVertexDeclaration(kCanvasVertexChannels) : nullptr;
}

void EnsureBuffer(GfxDevice& device, SharedGfxBuffer*& holder, bool index, uint64_t bytes)
{
    if (holder == nullptr)
        holder = SharedGfxBuffer::Create(index ? static_cast<GfxBuffer*>(device.NewIndexBuffer())
                                               : static_cast<GfxBuffer*>(device.NewVertexBuffer()));
    else
        holder = SharedGfxBuffer::Unshare(holder);
    if (holder == nullptr || holder->GetBuffer() == nullptr)
        return;
    // Grows and never shrinks: after 1000 vertices (60000 bytes), a request for 500 (30000 bytes)
    // keeps the buffer. Growing passes no data, as the geometry command writes the contents later.
    if (holder->GetBuffer()->GetSize() < bytes)
        device.FillBuffer(holder->GetBuffer(), 1, 0, bytes, nullptr, 0);
}
}  // namespace

void EnsureCanvasGpuBuffers(CanvasBatchState& state, uint32_t vertexCount, uint32_t indexCount)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (state.vertexDeclaration == nullptr)
        state.vertexDeclaration = CanvasVertexDeclaration();
    state.vertexStride = sizeof(CanvasGpuVertex);
    EnsureBuffer(device, state.vertexBuffer, false, static_cast<uint64_t>(vertexCount) * sizeof(CanvasGpuVertex));
    EnsureBuffer(device, state.indexBuffer, true, static_cast<uint64_t>(indexCount) * sizeof(uint16_t));
}

// Afterwards neither the build job nor the geometry command is using the state, so its batches and
// buffers may be changed. Handle 0 means no command is pending.
void WaitForCanvasBatches(CanvasBatchState& state)
{
    SyncFence(state.buildFence);
    if (state.geometryCommand != 0 && HasGfxDevice())
        GetGfxDevice().FinishAsyncCommand(state.geometryCommand);
    state.geometryCommand = 0;
}

void ScheduleCanvasBatchJobs(CanvasBatchState& state, uint32_t recordCount, const CanvasRenderRecord* records,
                             int32_t vertexTotal, int32_t indexTotal, const CanvasBatchParameters& parameters,
                             float canvasAlpha)
{
    // 1-3: the previous command done, its batches given back, room made.
    WaitForCanvasBatches(state);
    // Must follow the wait, because the previous build job writes these same batches and the
    // previous command its buffers.
    ResetCanvasBatches(state);
    const uint32_t vertices = vertexTotal > 0 ? static_cast<uint32_t>(vertexTotal) : 0u;
    const uint32_t indices = indexTotal > 0 ? static_cast<uint32_t>(indexTotal) : 0u;
    EnsureCanvasGpuBuffers(state, vertices, indices);
    // 4: nothing of its own to draw.
    if (recordCount == 0 || vertices == 0 || indices == 0 || !HasGfxDevice() || !IsJobQueueCreated() ||
        state.vertexBuffer == nullptr || state.indexBuffer == nullptr)
        return;

    // 5-6: the job records.
    const float alphaByte = std::floor(canvasAlpha * 255.0f + 0.5f);
    // From here the job block belongs to the geometry command, which frees it. The early return
    // above comes before any allocation, so it has nothing to release.
    CanvasGatherJobData* job = NewJobArray<CanvasGatherJobData>(1);
    std::memset(static_cast<void*>(job), 0, sizeof(CanvasGatherJobData));
    job->rangeCount = SplitIntoJobRanges(job->ranges, static_cast<int>(recordCount), kCanvasGatherMinimumRecords);
    // Room for every material slot of every record, each range's from where
    // the slots before it end.
    size_t slots = 0;
    for (int32_t r = 0; r < job->rangeCount; ++r)
    {
        job->entryStart[r] = static_cast<uint32_t>(slots);
        for (int i = job->ranges[r].startIndex; i < job->ranges[r].startIndex + job->ranges[r].count; ++i)
            slots += static_cast<size_t>(SlotsOf(records[i]));
    }
    CanvasBatchResults* results = NewJobArray<CanvasBatchResults>(1);
    *results = CanvasBatchResults{0, 0, 0, NewJobArray<CanvasBatchEntry>(slots), nullptr, nullptr, MinMaxAABB()};
    // A zeroed box would be a point at the origin, not an empty one.
    for (MinMaxAABB& bounds : job->bounds)
        bounds.Init();
    job->cullEmptyRects = parameters.notWorldSpace;
    job->results = results;
    job->records = records;
    job->bucketSize = parameters.bucketSize;
    job->smallestCell = parameters.smallestCell;
    job->state = &state;
    // The alpha is rounded to a whole byte step first: 0.5 becomes 128, then 128 / 255, about
    // 0.502.
    job->canvasColour = ColorRGBAf(1.0f, 1.0f, 1.0f, alphaByte / 255.0f);
    job->linear = GetActiveColorSpace() == 1;

    // 7: gather in ranges (split above), combine, sort, build.
    JobFence gather;
    ScheduleJobForEach(gather, &GatherCanvasEntriesJob, job, job->rangeCount, &CombineGatheredEntries);
    JobFence sort;
    ScheduleJobDepends(sort, &CanvasDepthSortJob, job, gather);
    ScheduleJobDepends(state.buildFence, &CanvasBatchBuildJob, job, sort);

    // 8: the geometry command over the mapped ranges.
    CanvasGeometryCommand* command = NewJobArray<CanvasGeometryCommand>(1);
    *command = CanvasGeometryCommand{GfxAsyncCommandOutput(), state.buildFence, job, job->linear};
    GfxDevice& device = GetGfxDevice();
    state.geometryCommand = device.AllocateAsyncCommandHandle();
    GfxAsyncCommandArgs args;
    args.handle = state.geometryCommand;
    args.output = &command->output;
    args.userData = command;
    args.vertexBuffer = state.vertexBuffer->GetBuffer();
    args.vertexOffset = 0;
    // The mapped sizes come from the caller's totals, not from the gathered entries: 100 vertices
    // and 150 indices map 6000 and 300 bytes. Totals that are too low make the writer leave
    // records out.
    args.vertexSize = static_cast<uint64_t>(vertices) * sizeof(CanvasGpuVertex);
    args.indexBuffer = state.indexBuffer->GetBuffer();
    args.indexOffset = 0;
    args.indexSize = static_cast<uint64_t>(indices) * sizeof(uint16_t);
    device.RunAsyncCommand(&WriteCanvasGeometryCommand, &args, 1);
}
}  // namespace UI
