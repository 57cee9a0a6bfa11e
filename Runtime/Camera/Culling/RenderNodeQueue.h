#pragma once

// RenderNodeQueue: the flat array of RenderNode records (BaseRenderer.h)
// that one camera's or one shadow-casting light's visible renderers become,
// with the per-frame memory the nodes point to (material, subset and custom
// data arrays from the queue's page store). The render loops draw from it by
// node index.
//
// Extraction (ExtractRenderNodes, or its Begin/End halves) fills a queue
// from culling output in parallel jobs of at least 128 renderers. Each
// RendererType may register fill callbacks once at start-up
// (RegisterFillCallbacks): the job callback runs on job threads and may
// defer any renderer it cannot fill there (DeferRenderNodeFill); the
// main-thread callback then fills the deferred ones after the jobs. A type
// with no main-thread callback is filled through BaseRenderer::FillRenderNode
// on the main thread (its renderers are all deferred). After the jobs, nodes
// of the last jobs are moved into the gaps the earlier jobs left, so nodes
// 0 .. GetNodeCount() - 1 are valid but not in visible-list order.
//
// Ownership: for each valid node the queue holds one reference to the
// node's customProperties and one to each material's shared data, and
// whatever the node's cleanupCallback releases; Clear (and the destructor)
// give them back.
//
// Threads: the queue itself is used by one thread at a time (the main
// thread, or the render job that owns it); fill jobs write disjoint node
// ranges with their own page allocators and deferred lists.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Culling/CullingTypes.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

class RenderNodeQueue;
struct CameraCullingResults;
struct RenderNodeExtraction;

// Extraction flags.
enum RenderNodeExtractionFlags : uint32_t
{
    // Append projector nodes after the renderer nodes.
    kExtractProjectorNodes = 1u << 0,
    // Fill probe data (light probes, reflection probes).
    kExtractProbeData = 1u << 1,
    // Shadow casters only: renderers whose cast-shadows mode is 0 are
    // skipped.
    kExtractShadowCastersOnly = 1u << 2,

    // What a camera extracts with.
    kExtractCameraFlags = kExtractProjectorNodes | kExtractProbeData,
    // What a shadow-casting light extracts with.
    kExtractShadowCasterFlags = kExtractShadowCastersOnly,
};

// A renderer a job callback could not fill: its visible list and its
// position in that list.
struct RenderNodeDeferredEntry
{
    uint32_t listIndex;
    uint32_t position;
};

// The record a fill callback works on: one per fill job, and one for the
// main-thread pass. A callback is called with position < end, where
// [position, end) is a run of visible renderers of its own RendererType
// within one visible list (on the main thread: one deferred renderer). It
// processes the run in order, writes each node at nodes[nodeIndex] and
// increments nodeIndex per node written (at most one node per renderer:
// the queue reserves one per visible renderer), sets position to end when
// done, and calls DeferRenderNodeFill for a renderer it cannot fill on a job
// thread (job callbacks must not load objects, rebuild material data or
// recompute transforms; a main-thread callback must fill or skip). Under
// kExtractShadowCastersOnly a callback skips renderers whose cast-shadows
// mode is 0. A renderer's LOD fade is ComputeLODFade(*lodData,
// CurrentSceneNode()) (LODGroupManager.h).
struct RenderNodeFillJobRecord
{
    RenderNode* nodes;
    // Where the next node goes.
    uint32_t nodeIndex;
    // The current position and the end of the run in the current list.
    uint32_t position;
    uint32_t end;
    // The current list: its number, its visible indices and the nodes they
    // index.
    uint32_t listIndex;
    const int32_t* visibleIndices;
    const RendererSceneNode* sceneNodes;
    // The LOD data of the culling (for ComputeLODFade).
    const LODDataArray* lodData;
    // This job's allocator over the queue's page store: node material,
    // subset and custom data arrays come from it.
    PageAllocator* allocator;
    // This job's deferred renderers (job memory).
    dynamic_array<RenderNodeDeferredEntry>* deferred;
    // RenderNodeExtractionFlags.
    uint32_t flags;
    // What probe sampling reads, filled once per extraction.
    const LightProbeContext* probeContext;
    // The per-type contexts the types' create hooks made for this
    // extraction, indexed by RendererType (null where none).
    void* const* typeContexts;
    RenderNodeQueue* queue;

    // The scene node and renderer at the current position.
    const RendererSceneNode& CurrentSceneNode() const;
    BaseRenderer* CurrentRenderer() const;
    // The renderer at a position of the run (null for an empty scene node).
    BaseRenderer* RendererAt(uint32_t at) const;
};

// Fill callback (main-thread or job), see RenderNodeFillJobRecord.
typedef void (*RenderNodeFillFunc)(RenderNodeFillJobRecord& record);
// Per-type context of one extraction: made on the main thread before the
// jobs start, destroyed on the main thread after the main-thread pass.
typedef void* (*RenderNodeContextCreateFunc)(RenderNodeQueue& queue, uint32_t flags);
typedef void (*RenderNodeContextDestroyFunc)(RenderNodeQueue& queue, void* context);

// One entry of the per-type fill registry; all start empty.
struct RenderNodeFillCallbacks
{
    RenderNodeFillFunc mainThreadFill;
    RenderNodeFillFunc jobFill;
    RenderNodeContextCreateFunc createContext;
    RenderNodeContextDestroyFunc destroyContext;
};

class RenderNodeQueue
{
public:
    enum { kFillRegistrySize = 16 };

    // Nodes and pages under this label.
    explicit RenderNodeQueue(MemoryLabel label);
    // Clear, then every page of the page store is freed.
    ~RenderNodeQueue();

    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Releases every reserved node in order (its cleanupCallback when set,
    // its customProperties under label Shader, each material's shared data
    // under label Material), then frees the node array. Counts become 0.
    void Clear();
    // Grows the node array's storage to at least count nodes.
    void Reserve(size_t count);

    RenderNode* GetNodes() { return m_Nodes.data(); }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }
    RenderNode& GetNode(size_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(size_t index) const { return m_Nodes[index]; }
    // Valid nodes filled from renderers: 0 .. GetNodeCount() - 1.
    uint32_t GetNodeCount() const { return m_NodeCount; }
    // Projector nodes appended after them.
    uint32_t GetProjectorNodeCount() const { return m_ProjectorNodeCount; }
    // Reserved nodes (after extraction: node count + projector node count).
    size_t GetReservedSize() const { return m_Nodes.size(); }
    MemoryLabel GetMemoryLabel() const { return m_Nodes.get_memory_label(); }
    // The page store ("RenderNodeQueue") that node memory comes from.
    PageAllocatorPool& GetPageStore() { return m_Pages; }

    // Fills the registry entry of a type (0-15); main thread, at start-up.
    // Any callback may be null; a type registered again is replaced.
    static void RegisterFillCallbacks(RendererType type, RenderNodeFillFunc mainThreadFill, RenderNodeFillFunc jobFill,
                                      RenderNodeContextCreateFunc createContext = nullptr,
                                      RenderNodeContextDestroyFunc destroyContext = nullptr);
    // Empties the entry again (shut-down, tests).
    static void UnregisterFillCallbacks(RendererType type);
    static const RenderNodeFillCallbacks& GetFillCallbacks(uint32_t type);

private:
    friend struct RenderNodeExtraction;
    friend RenderNodeExtraction* ExtractRenderNodesBegin(RenderNodeQueue&, const CullingNodeList*,
                                                         const VisibleIndexList*, const LODDataArray&, uint32_t, int);
    friend bool ExtractRenderNodesEnd(RenderNodeExtraction* extraction);

    dynamic_array<RenderNode> m_Nodes;
    PageAllocatorPool m_Pages;
    uint32_t m_NodeCount;
    uint32_t m_ProjectorNodeCount;
};

// The projector step of an extraction: offered the node at nodeIndex (the
// first free one after the renderers' nodes) for one projector of the camera
// manager's projector set, with the value stored with it there; writes a
// node there and returns 1, or returns 0. Node memory comes from allocator
// (over the queue's page store). Installed by the projectors' owner (null:
// no projector node is made).
typedef int (*AddProjectorNodeFunc)(uint32_t layerValue, uint32_t nodeIndex, InstanceID projector,
                                    RenderNodeQueue& queue, PageAllocator& allocator);
// Installs (null removes) and returns the previous function.
AddProjectorNodeFunc SetAddProjectorNodeFunc(AddProjectorNodeFunc func);
AddProjectorNodeFunc GetAddProjectorNodeFunc();

// Nodes of producer kind 1 (projector nodes) are drawn by the render loops
// through the record their customData points to, which starts with this.
struct ShaderPassContext;
struct RenderNodeCustomDraw
{
    void (*draw)(const RenderNode* nodes, int nodeIndex, ShaderPassContext& context);
};
// Draws such a node (nothing for another node).
void DrawCustomRenderNode(const RenderNode* nodes, int nodeIndex, ShaderPassContext& context);

// Appends the renderer at the record's current position to its deferred
// list and advances the position; the main-thread pass fills it.
void DeferRenderNodeFill(RenderNodeFillJobRecord& record);

// The default main-thread fill: for each renderer of the run (skipped under
// kExtractShadowCastersOnly when its cast-shadows mode is 0), its LOD fade
// from the LOD data and BaseRenderer::FillRenderNode; a result other than
// -1 advances nodeIndex to result + 1.
void DefaultMainThreadFill(RenderNodeFillJobRecord& record);

// Starts filling the queue from five visible index lists over their node
// lists: reserves the sum of the counts (plus the camera manager's projector
// count with kExtractProjectorNodes), runs the types' create hooks and schedules the
// fill jobs and the compaction under one fence. Null when the lists hold no
// visible renderer (no job runs). The jobs are split for workerCount workers
// (negative: a fixed count, so that the nodes' order does not depend on the
// machine's workers). Extract into an empty (cleared) queue: nodes
// are written from index 0. Main thread.
RenderNodeExtraction* ExtractRenderNodesBegin(RenderNodeQueue& queue, const CullingNodeList lists[kCullingListCount],
                                              const VisibleIndexList visible[kCullingListCount],
                                              const LODDataArray& lodData, uint32_t flags, int workerCount = -1);
// Waits for the jobs, fills the deferred renderers on the main thread,
// appends projector nodes (with kExtractProjectorNodes: each projector of the
// camera manager's set in order is offered the next free node through the
// installed AddProjectorNodeFunc), sets the reserved size to node count + projector
// node count, runs the destroy hooks and frees the extraction. True when
// the queue gained nodes; false for a null extraction. Main thread.
bool ExtractRenderNodesEnd(RenderNodeExtraction* extraction);
// Both halves over a camera's culling results.
bool ExtractRenderNodes(const CameraCullingResults& results, uint32_t flags, RenderNodeQueue& queue);
