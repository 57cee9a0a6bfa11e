/*
 * Turns the renderers that culling found visible into render nodes, in two halves.
 * ExtractRenderNodesBegin sizes the node array, splits the visible lists into fill jobs and
 * schedules them with a compaction job behind them. ExtractRenderNodesEnd waits, fills the
 * renderers the jobs deferred, appends projector nodes, trims the array and frees the working
 * state. Callbacks registered per renderer type do the filling. Between the two halves the jobs
 * write straight into the queue's array, so the queue must not be cleared, resized or destroyed
 * then.
 */
#include "Runtime/Camera/Culling/RenderNodeQueue.h"

#include <new>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/LODGroupManager.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

namespace
{
// Read without a lock by Begin, by the fill jobs and by End. Registration must therefore not
// overlap an extraction: a changed entry could race with a job, or pair a context from one
// createContext with another type owner's destroyContext.
RenderNodeFillCallbacks s_FillRegistry[RenderNodeQueue::kFillRegistrySize];
AddProjectorNodeFunc s_AddProjectorNode = nullptr;

// A fill job's renderers take a few tens of microseconds together, about what
// waking a sleeping worker for it costs: fewer, larger jobs for a few
// thousand sprites wake fewer workers.
enum { kMinRenderersPerFillJob = 512 };
// The compaction moves nodes between jobs, so the split decides the nodes'
// order, which ties in the sorts fall back to. The split is therefore made
// for this many workers whatever the machine has (the jobs still run on every
// worker), and a frame draws in the same order on any machine.
enum { kFillSplitWorkers = 7 };

// The job callback of a type with no main-thread callback: every renderer
// of the run waits for the main-thread pass.
void DeferToMainThreadFill(RenderNodeFillJobRecord& record)
{
    // Ends because each DeferRenderNodeFill call advances the position by one.
    while (record.position < record.end)
        DeferRenderNodeFill(record);
}
}  // namespace

// One fill job: its range of positions over the concatenated visible lists,
// its page allocator, its deferred renderers and where its nodes end.
struct RenderNodeFillJobState
{
    RenderNodeFillJobState() : deferred(kMemTempJobAlloc) {}

    // Made by the job itself, so that the first pages are taken in
    // parallel.
    alignas(PageAllocator) unsigned char allocatorStorage[sizeof(PageAllocator)];
    // Valid only once FillJob has constructed the allocator in the storage; the main-thread pass
    // uses it after the fence is synced.
    PageAllocator& Allocator() { return *reinterpret_cast<PageAllocator*>(allocatorStorage); }
    dynamic_array<RenderNodeDeferredEntry> deferred;
    // Serves both as the first position in the concatenated lists and as the first node index,
    // since one node slot is set aside per visible renderer.
    uint32_t start;
    uint32_t count;
    // One past the last node written.
    uint32_t end;
};

// Everything one extraction needs between Begin and End. The lists, visible indices and LOD data
// are held as pointers to the caller's arrays, so those must stay alive and unchanged until End
// returns.
struct RenderNodeExtraction
{
    RenderNodeQueue* queue;
    JobFence fence;
    CullingNodeList lists[kCullingListCount];
    VisibleIndexList visible[kCullingListCount];
    // Position of each list's first visible renderer in the concatenation.
    uint32_t listOffset[kCullingListCount];
    LODDataArray lodData;
    uint32_t flags;
    uint32_t startNodeCount;
    LightProbeContext probeContext;
    void* typeContexts[RenderNodeQueue::kFillRegistrySize];
    RenderNodeFillJobState* jobs;
    int jobCount;

    // The record starts with an empty range and no list: SetList, position and end must be set
    // before a callback gets it. It points into the job state, so the job must outlive it.
    RenderNodeFillJobRecord MakeRecord(RenderNodeFillJobState& job, uint32_t nodeIndex)
    {
        RenderNodeFillJobRecord record;
        record.nodes = queue->GetNodes();
        record.nodeIndex = nodeIndex;
        record.position = 0;
        record.end = 0;
        record.listIndex = 0;
        record.visibleIndices = nullptr;
        record.sceneNodes = nullptr;
        record.lodData = &lodData;
        record.allocator = &job.Allocator();
        record.deferred = &job.deferred;
        record.flags = flags;
        record.probeContext = &probeContext;
        record.typeContexts = typeContexts;
        record.queue = queue;
        return record;
    }

    // Positions in a record count from the start of this list, not of the concatenation, so they
    // have to be set again along with the list.
    void SetList(RenderNodeFillJobRecord& record, uint32_t list) const
    {
        record.listIndex = list;
        record.visibleIndices = visible[list].indices;
        record.sceneNodes = lists[list].nodes;
    }

    static void FillJob(void* userData, unsigned index);
    static void CompactJob(void* userData);
};

// ---------------------------------------------------------------------------
// Record helpers

const RendererSceneNode& RenderNodeFillJobRecord::CurrentSceneNode() const
{
    return sceneNodes[visibleIndices[position]];
}

BaseRenderer* RenderNodeFillJobRecord::CurrentRenderer() const
{
    return CurrentSceneNode().renderer;
}

BaseRenderer* RenderNodeFillJobRecord::RendererAt(uint32_t at) const
{
    return sceneNodes[visibleIndices[at]].renderer;
}

void DeferRenderNodeFill(RenderNodeFillJobRecord& record)
{
    // Both the list and the position are kept, because the position alone is ambiguous across
    // lists. Advancing here means that a caller's loop must not advance as well.
    record.deferred->push_back(RenderNodeDeferredEntry{record.listIndex, record.position});
    ++record.position;
}

void DefaultMainThreadFill(RenderNodeFillJobRecord& record)
{
    for (; record.position < record.end; ++record.position)
    {
        const RendererSceneNode& sceneNode = record.CurrentSceneNode();
        BaseRenderer* renderer = sceneNode.renderer;
        if (renderer == nullptr)
            continue;
        if ((record.flags & kExtractShadowCastersOnly) != 0 && renderer->GetRendererData().GetCastShadows() == 0)
            continue;
        RenderNodeFillRequest request;
        request.renderer = renderer;
        request.lodFade = ComputeLODFade(*record.lodData, sceneNode);
        request.nodeIndex = record.nodeIndex;
        request.allocator = record.allocator;
        // The result is the index of the last node written, or -1 for none. Starting at 10, a
        // result of 10 makes 11 the next free slot, while -1 leaves 10 free for the next renderer.
        const int result = renderer->FillRenderNode(record.nodes, request);
        if (result != -1)
            record.nodeIndex = static_cast<uint32_t>(result) + 1;
    }
}

// ---------------------------------------------------------------------------
// RenderNodeQueue

RenderNodeQueue::RenderNodeQueue(MemoryLabel label)
    : m_Nodes(label), m_Pages(label, "RenderNodeQueue"), m_NodeCount(0), m_ProjectorNodeCount(0)
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    // The nodes go first, since their release may still read data that was allocated from the
    // pages.
    Clear();
    m_Pages.FreeAllPages();
}

void RenderNodeQueue::Clear()
{
    // Nodes in a row drawing the same sprite or material give their
    // references back in one step.
    ThreadSharedReleaseScope releases;
    RenderNode* nodes = m_Nodes.data();
    // Counts the array's size, not m_NodeCount, so that projector nodes are released as well. This
    // requires every slot in the array to hold a finished node, which is true only after End has
    // trimmed it.
    const size_t count = m_Nodes.size();
    // Per-renderer property sheets lie apart in memory and are seldom in the
    // cache by the frame's end, nor are the nodes' two lines a release reads:
    // those of the nodes further ahead are fetched while this one is
    // released, then their sheets and node data.
    constexpr size_t kNodesAhead = 16;
    constexpr size_t kSheetsAhead = 8;
    // The main loop fetches from node 16 onwards, so the first 16 are fetched here.
    for (size_t i = 0; i < count && i < kNodesAhead; ++i)
    {
        __builtin_prefetch(&nodes[i].rendererData.customProperties);
        __builtin_prefetch(&nodes[i].cleanupCallback);
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kNodesAhead < count)
        {
            __builtin_prefetch(&nodes[i + kNodesAhead].rendererData.customProperties);
            __builtin_prefetch(&nodes[i + kNodesAhead].cleanupCallback);
        }
        // Reading these pointers touches node i + 8, whose lines were requested eight steps
        // earlier; kSheetsAhead must stay below kNodesAhead for that to hold. A null pointer is
        // harmless to a prefetch, and the 1 asks for the line in order to write to it.
        if (i + kSheetsAhead < count)
        {
            __builtin_prefetch(nodes[i + kSheetsAhead].rendererData.customProperties, 1);
            __builtin_prefetch(nodes[i + kSheetsAhead].customData, 1);
        }
        ReleaseRenderNode(nodes, static_cast<int>(i));
    }
    m_Nodes.clear_dealloc();
    m_NodeCount = 0;
    m_ProjectorNodeCount = 0;
}

void RenderNodeQueue::Reserve(size_t count)
{
    m_Nodes.reserve(count);
}

void RenderNodeQueue::RegisterFillCallbacks(RendererType type, RenderNodeFillFunc mainThreadFill,
                                            RenderNodeFillFunc jobFill, RenderNodeContextCreateFunc createContext,
                                            RenderNodeContextDestroyFunc destroyContext)
{
    // The unsigned cast turns negative types into large numbers, so one comparison rejects both
    // ends; such a registration is ignored silently.
    if (static_cast<uint32_t>(type) >= kFillRegistrySize)
        return;
    s_FillRegistry[type] = RenderNodeFillCallbacks{mainThreadFill, jobFill, createContext, destroyContext};
}

void RenderNodeQueue::UnregisterFillCallbacks(RendererType type)
{
    if (static_cast<uint32_t>(type) < kFillRegistrySize)
        s_FillRegistry[type] = RenderNodeFillCallbacks{};
}

const RenderNodeFillCallbacks& RenderNodeQueue::GetFillCallbacks(uint32_t type)
{
    static const RenderNodeFillCallbacks kNone{};
    return type < kFillRegistrySize ? s_FillRegistry[type] : kNone;
}

// ---------------------------------------------------------------------------
// Extraction

void RenderNodeExtraction::FillJob(void* userData, unsigned index)
{
    RenderNodeExtraction& extraction = *static_cast<RenderNodeExtraction*>(userData);
    RenderNodeFillJobState& job = extraction.jobs[index];
    new (job.allocatorStorage) PageAllocator(extraction.queue->GetPageStore());

    // A type with a main-thread callback fills through its job callback;
    // the others (and a type that registered no job callback) defer.
    RenderNodeFillFunc callbacks[RenderNodeQueue::kFillRegistrySize];
    for (uint32_t type = 0; type < RenderNodeQueue::kFillRegistrySize; ++type)
    {
        const RenderNodeFillCallbacks& entry = s_FillRegistry[type];
        callbacks[type] = entry.mainThreadFill != nullptr && entry.jobFill != nullptr ? entry.jobFill
                                                                                       : &DeferToMainThreadFill;
    }

    // Nodes are written from the job's own start. With at most one node per renderer the job
    // cannot run into the next job's slots, so the jobs need no locking.
    RenderNodeFillJobRecord record = extraction.MakeRecord(job, job.start);
    const uint32_t rangeStart = job.start;
    const uint32_t rangeEnd = job.start + job.count;
    for (uint32_t list = 0; list < kCullingListCount; ++list)
    {
        const uint32_t listStart = extraction.listOffset[list];
        const uint32_t listEnd = listStart + extraction.visible[list].count;
        if (listEnd <= rangeStart || listStart >= rangeEnd)
            continue;
        extraction.SetList(record, list);
        // Converts the overlap of job and list into positions within the list. With lists of 300
        // and 500 renderers and a job over 200 to 600, the first list gives positions 200 to 300
        // and the second 0 to 300, ends excluded.
        uint32_t position = (rangeStart > listStart ? rangeStart : listStart) - listStart;
        const uint32_t end = (rangeEnd < listEnd ? rangeEnd : listEnd) - listStart;
        while (position < end)
        {
            const uint32_t type = record.sceneNodes[record.visibleIndices[position]].renderer->GetRendererType();
            // Neighbours of the same type go to their callback in one call: types 1 1 1 4 4 1 make
            // three calls, not six.
            uint32_t runEnd = position + 1;
            while (runEnd < end && record.sceneNodes[record.visibleIndices[runEnd]].renderer->GetRendererType() == type)
                ++runEnd;
            record.position = position;
            record.end = runEnd;
            callbacks[type < RenderNodeQueue::kFillRegistrySize ? type : 0](record);
            position = runEnd;
        }
    }
    job.end = record.nodeIndex;
}

// Closes the gaps that skipped or deferred renderers left between the jobs' nodes, by moving nodes
// from the tail into them. With starts 0, 4, 8 and ends 3, 6, 10, node 9 moves to slot 3 and node
// 8 to slot 6, which leaves 7 nodes in a row. It must run after every fill job has set its end.
// The order of nodes is not kept, but it depends only on the split and on how many nodes each job
// wrote.
void RenderNodeExtraction::CompactJob(void* userData)
{
    RenderNodeExtraction& extraction = *static_cast<RenderNodeExtraction*>(userData);
    RenderNodeFillJobState* jobs = extraction.jobs;
    RenderNode* nodes = extraction.queue->GetNodes();
    int last = extraction.jobCount - 1;
    for (int i = 0; i + 1 < extraction.jobCount; ++i)
    {
        const uint32_t nextStart = jobs[i + 1].start;
        while (jobs[i].end < nextStart)
        {
            // Passes over jobs that wrote nothing or have already been drained.
            while (last > i && jobs[last].end == jobs[last].start)
                --last;
            if (last <= i)
                break;
            nodes[jobs[i].end++] = nodes[--jobs[last].end];
        }
        if (last <= i)
            break;
    }
    // By now every job before the last non-empty one is full, so that job's end is the total; it
    // stays 0 when no job wrote a node.
    uint32_t nodeCount = 0;
    for (int i = extraction.jobCount - 1; i >= 0; --i)
    {
        if (jobs[i].end > jobs[i].start)
        {
            nodeCount = jobs[i].end;
            break;
        }
    }
    extraction.queue->m_NodeCount = nodeCount;
}

RenderNodeExtraction* ExtractRenderNodesBegin(RenderNodeQueue& queue, const CullingNodeList lists[kCullingListCount],
                                              const VisibleIndexList visible[kCullingListCount],
                                              const LODDataArray& lodData, uint32_t flags, int workerCount)
{
    uint64_t total = 0;
    for (int i = 0; i < kCullingListCount; ++i)
        total += visible[i].count;
    // With nothing visible the queue is left untouched and no projector nodes are added either;
    // End accepts the null and returns false.
    if (total == 0)
        return nullptr;

    RenderNodeExtraction* extraction =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RenderNodeExtraction), 16)) RenderNodeExtraction();
    extraction->queue = &queue;
    extraction->lodData = lodData;
    extraction->flags = flags;
    uint32_t offset = 0;
    for (int i = 0; i < kCullingListCount; ++i)
    {
        extraction->lists[i] = lists[i];
        extraction->visible[i] = visible[i];
        extraction->listOffset[i] = offset;
        offset += visible[i].count;
    }
    for (uint32_t type = 0; type < RenderNodeQueue::kFillRegistrySize; ++type)
    {
        const RenderNodeFillCallbacks& entry = s_FillRegistry[type];
        extraction->typeContexts[type] = entry.createContext != nullptr ? entry.createContext(queue, flags) : nullptr;
    }

    size_t reserved = static_cast<size_t>(total);
    if ((flags & kExtractProjectorNodes) != 0 && s_AddProjectorNode != nullptr)
    {
        if (CameraManager* manager = GetCameraManagerPtr())
            reserved += manager->GetProjectors().size();
    }
    queue.Reserve(reserved);
    // The full size is set before any job starts, because the jobs keep raw pointers into the
    // array and it must not move. The slots hold no valid nodes until they are filled.
    queue.m_Nodes.resize_uninitialized(reserved);

    JobRange ranges[kMaxJobRanges];
    const unsigned workers = workerCount < 0 ? unsigned(kFillSplitWorkers) : static_cast<unsigned>(workerCount);
    const int jobCount = SplitIntoJobRanges(ranges, static_cast<int>(total), kMinRenderersPerFillJob, workers);
    extraction->jobCount = jobCount;
    extraction->jobs = static_cast<RenderNodeFillJobState*>(
        QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RenderNodeFillJobState) * jobCount, 16));
    for (int i = 0; i < jobCount; ++i)
    {
        RenderNodeFillJobState* job = new (&extraction->jobs[i]) RenderNodeFillJobState();
        job->start = static_cast<uint32_t>(ranges[i].startIndex);
        job->count = static_cast<uint32_t>(ranges[i].count);
        // An end equal to the start marks the job as empty.
        job->end = job->start;
    }

    extraction->startNodeCount = queue.m_NodeCount;
    // End reads the queue's node count right after syncing this fence, so the fence has to cover
    // the compaction as well as the fill jobs.
    ScheduleJobForEach(extraction->fence, &RenderNodeExtraction::FillJob, extraction, jobCount,
                       &RenderNodeExtraction::CompactJob);
    return extraction;
}

bool ExtractRenderNodesEnd(RenderNodeExtraction* extraction)
{
    if (extraction == nullptr)
        return false;
    SyncFence(extraction->fence);
    RenderNodeQueue& queue = *extraction->queue;

    RenderNodeFillFunc callbacks[RenderNodeQueue::kFillRegistrySize];
    for (uint32_t type = 0; type < RenderNodeQueue::kFillRegistrySize; ++type)
    {
        RenderNodeFillFunc main = s_FillRegistry[type].mainThreadFill;
        callbacks[type] = main != nullptr ? main : &DefaultMainThreadFill;
    }

    for (int i = 0; i < extraction->jobCount; ++i)
    {
        RenderNodeFillJobState& job = extraction->jobs[i];
        if (job.deferred.empty())
            continue;
        // Deferred nodes are appended behind the compacted ones, each job's pass continuing where
        // the previous one stopped. They fit because a deferred renderer did not use the slot
        // reserved for it.
        RenderNodeFillJobRecord record = extraction->MakeRecord(job, queue.m_NodeCount);
        // The main-thread pass keeps its own deferred list: a main-thread
        // callback that defers drops the renderer.
        dynamic_array<RenderNodeDeferredEntry> dropped(kMemTempJobAlloc);
        record.deferred = &dropped;
        for (const RenderNodeDeferredEntry& entry : job.deferred)
        {
            extraction->SetList(record, entry.listIndex);
            record.position = entry.position;
            record.end = entry.position + 1;
            const uint32_t type = record.CurrentRenderer()->GetRendererType();
            callbacks[type < RenderNodeQueue::kFillRegistrySize ? type : 0](record);
        }
        queue.m_NodeCount = record.nodeIndex;
    }

    queue.m_ProjectorNodeCount = 0;
    CameraManager* cameras = GetCameraManagerPtr();
    if ((extraction->flags & kExtractProjectorNodes) != 0 && s_AddProjectorNode != nullptr && cameras != nullptr &&
        !cameras->GetProjectors().empty())
    {
        // Only as many as were reserved (the set cannot grow during the
        // extraction, but the reservation is what bounds the writes).
        const size_t room = queue.m_Nodes.size() - queue.m_NodeCount;
        PageAllocator allocator(queue.m_Pages);
        for (const CameraManager::ProjectorEntry& entry : cameras->GetProjectors())
        {
            if (queue.m_ProjectorNodeCount >= room)
                break;
            // Only a positive result takes a slot, so a projector that adds nothing leaves its
            // index to the next one. These nodes lie behind the ordinary ones and are counted
            // apart from m_NodeCount.
            queue.m_ProjectorNodeCount += static_cast<uint32_t>(
                s_AddProjectorNode(entry.value, queue.m_NodeCount + queue.m_ProjectorNodeCount, entry.projector,
                                   queue, allocator) > 0);
        }
    }
    const size_t size = static_cast<size_t>(queue.m_NodeCount) + queue.m_ProjectorNodeCount;
    // Cuts off unused slots and the stale copies that compaction left behind. Otherwise Clear
    // would release a moved node twice, or release one that was never written.
    queue.m_Nodes.resize_uninitialized(size);

    // Contexts are destroyed only now because the main-thread callbacks above still use them. A
    // destroyContext is called even if its context is null.
    for (uint32_t type = 0; type < RenderNodeQueue::kFillRegistrySize; ++type)
    {
        const RenderNodeFillCallbacks& entry = s_FillRegistry[type];
        if (entry.destroyContext != nullptr)
            entry.destroyContext(queue, extraction->typeContexts[type]);
    }
    // Copied out because the extraction is freed before the comparison.
    const uint32_t startCount = extraction->startNodeCount;
    for (int i = 0; i < extraction->jobCount; ++i)
        extraction->jobs[i].~RenderNodeFillJobState();
    QUARN_FREE(kMemTempJobAlloc, extraction->jobs);
    extraction->~RenderNodeExtraction();
    QUARN_FREE(kMemTempJobAlloc, extraction);
    return size != startCount;
}

AddProjectorNodeFunc SetAddProjectorNodeFunc(AddProjectorNodeFunc func)
{
    AddProjectorNodeFunc previous = s_AddProjectorNode;
    s_AddProjectorNode = func;
    return previous;
}

AddProjectorNodeFunc GetAddProjectorNodeFunc()
{
    return s_AddProjectorNode;
}

void DrawCustomRenderNode(const RenderNode* nodes, int nodeIndex, ShaderPassContext& context)
{
    const RenderNode& node = nodes[nodeIndex];
    // The kind check has to come before the cast: only nodes of kind 1 are taken to carry a
    // RenderNodeCustomDraw in customData.
    if (node.producerKind != 1 || node.customData == nullptr)
        return;
    const RenderNodeCustomDraw* record = static_cast<const RenderNodeCustomDraw*>(node.customData);
    if (record->draw != nullptr)
        record->draw(nodes, nodeIndex, context);
}

bool ExtractRenderNodes(const CameraCullingResults& results, uint32_t flags, RenderNodeQueue& queue)
{
    // A view onto the results' array, not a copy; that is enough here because both halves finish
    // before this function returns.
    const LODDataArray lodData{results.lodData.data(), static_cast<uint32_t>(results.lodData.size())};
    return ExtractRenderNodesEnd(ExtractRenderNodesBegin(queue, results.sceneCullingParameters.renderers,
                                                         results.visible, lodData, flags));
}
