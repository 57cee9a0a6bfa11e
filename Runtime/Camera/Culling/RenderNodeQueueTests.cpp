/*
 * Tests the extraction of visible renderers into a RenderNodeQueue with scripted fill callbacks in
 * place of real renderer types. A renderer's layer tells the job callback whether to write a node,
 * leave a gap or defer, so a test can compute beforehand which renderers must end up in the queue.
 * The fixture builds a scene in the dynamic list, runs both extraction halves and counts how often
 * each renderer appears among the valid nodes. Callbacks and hooks are plain functions, so they
 * report through file-level counters that the fixture resets before each test.
 */
#include "Runtime/Camera/Culling/RenderNodeQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"

namespace
{
using cullingtest::NodeSet;
using cullingtest::PlainRenderer;

// What the registered fill callbacks of a test do: by the renderer's layer,
// 0 fill a node, 1 nothing (a gap), 2 defer to the main thread.
enum { kLayerFill = 0, kLayerSkip = 1, kLayerDefer = 2 };

int s_Cleanups = 0;
// Atomic, as is s_ContextSeen, because job callbacks write them and may run on several threads at
// once. The other counters are written from cleanup and context hooks, which run outside the fill
// jobs.
std::atomic<int> s_JobCalls{0};
std::atomic<void*> s_ContextSeen{nullptr};
int s_ContextsMade = 0;
int s_ContextsDestroyed = 0;

// Installed on every node the test callbacks write, so the count after Clear shows how many nodes
// were released.
void CountCleanup(RenderNode*, int)
{
    ++s_Cleanups;
}

// Shared by the job and main-thread callbacks. It advances nodeIndex but not position, so the
// caller must step to the next renderer itself.
void WriteNode(RenderNodeFillJobRecord& record, BaseRenderer* renderer)
{
    RenderNode& node = record.nodes[record.nodeIndex++];
    // A zeroed node has no customProperties and no materials, so Clear finds nothing to release
    // except through the cleanup callback set below. Stale bytes here would be taken for
    // references.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.renderer = renderer;
    node.cleanupCallback = &CountCleanup;
}

// Works through one run according to the layers. For layers 0, 1, 2 it writes one node, leaves one
// reserved slot unused and defers the last renderer, so nodeIndex rises by 1 while position rises
// by 3.
void TestJobFill(RenderNodeFillJobRecord& record)
{
    ++s_JobCalls;
    // The null check matters because some tests register the callbacks without context hooks.
    if (record.typeContexts[kRendererMesh] != nullptr)
        s_ContextSeen = record.typeContexts[kRendererMesh];
    while (record.position < record.end)
    {
        BaseRenderer* renderer = record.CurrentRenderer();
        const uint32_t layer = renderer->GetLayer();
        if (layer == kLayerDefer)
        {
            // The deferral already advances position, hence the continue: falling through to the
            // increment would skip the next renderer unseen.
            DeferRenderNodeFill(record);
            continue;
        }
        if (layer == kLayerFill)
            WriteNode(record, renderer);
        ++record.position;
    }
}

// Ignores the layer on purpose: what arrives here was deferred and has kLayerDefer, and a
// main-thread callback may not defer again.
void TestMainThreadFill(RenderNodeFillJobRecord& record)
{
    for (; record.position < record.end; ++record.position)
        WriteNode(record, record.CurrentRenderer());
}

void* MakeContext(RenderNodeQueue&, uint32_t)
{
    ++s_ContextsMade;
    // The address of a static gives a context that is not null and needs no freeing, so
    // DestroyContext merely counts.
    static int context;
    return &context;
}

void DestroyContext(RenderNodeQueue&, void* context)
{
    ++s_ContextsDestroyed;
}

// Holds the scene that the lists and visible arrays point into. These members must therefore
// outlive the extraction, and gtest makes a new fixture for each test, so no scene carries over.
class Renderers_RenderNodeQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Statics outlive a fixture, and queues destroyed at the end of an earlier test may have
        // raised s_Cleanups after its last check.
        s_Cleanups = 0;
        s_JobCalls = 0;
        s_ContextSeen = nullptr;
        s_ContextsMade = 0;
        s_ContextsDestroyed = 0;
    }
    void TearDown() override
    {
        // The fill registry is static too. A mesh entry left behind would change how a later
        // test's renderers are filled.
        RenderNodeQueue::UnregisterFillCallbacks(kRendererMesh);
        RenderNodeQueue::UnregisterFillCallbacks(kRendererSprite);
    }

    // Renderers of the layers given, one node each, all visible, in the
    // dynamic list.
    void MakeScene(const std::vector<uint32_t>& layers, RendererType type = kRendererMesh)
    {
        // Call this once per test: indices restart at 0 on each call and are appended, so a second
        // call would list the first renderers again.
        for (uint32_t layer : layers)
        {
            renderers.push_back(std::make_unique<PlainRenderer>(type, layer));
            set.Add(renderers.back().get(), layer, AABB());
        }
        for (size_t i = 0; i < layers.size(); ++i)
            indices.push_back(static_cast<int32_t>(i));
        lists[kCullingListDynamicRenderers] = set.List();
        // Taken after the last push_back, because the list stores a bare pointer that a
        // reallocation of indices would leave dangling.
        visible[kCullingListDynamicRenderers] = VisibleIndexList{indices.data(), static_cast<uint32_t>(indices.size())};
    }

    bool Extract(RenderNodeQueue& queue, uint32_t flags, int workers)
    {
        // Begin returns null when nothing is visible, and End turns that null into false, so no
        // branch is needed here.
        return ExtractRenderNodesEnd(ExtractRenderNodesBegin(queue, lists, visible, LODDataArray{nullptr, 0}, flags, workers));
    }

    // How often each renderer appears among the queue's valid nodes.
    std::map<const BaseRenderer*, int> Appearances(const RenderNodeQueue& queue)
    {
        // Keyed by renderer rather than by position, since compaction does not keep the
        // visible-list order. A count of 2 would reveal a node copied without its old slot being
        // dropped.
        std::map<const BaseRenderer*, int> seen;
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
            ++seen[queue.GetNode(i).renderer];
        return seen;
    }

    // Declared first, so it is constructed before the scene members and destroyed after them.
    jobstest::GlobalQueueScope jobs;
    std::vector<std::unique_ptr<PlainRenderer>> renderers;
    NodeSet set;
    std::vector<int32_t> indices;
    CullingNodeList lists[kCullingListCount] = {};
    VisibleIndexList visible[kCullingListCount] = {};
};

TEST_F(Renderers_RenderNodeQueue, NoVisibleRendererStartsNoJobAndReturnsFalse)
{
    RenderNodeQueue::RegisterFillCallbacks(kRendererMesh, &TestMainThreadFill, &TestJobFill, &MakeContext, &DestroyContext);
    MakeScene({});
    RenderNodeQueue queue(kMemTempJobAlloc);
    EXPECT_EQ(ExtractRenderNodesBegin(queue, lists, visible, LODDataArray{nullptr, 0}, kExtractCameraFlags), nullptr);
    EXPECT_FALSE(Extract(queue, kExtractCameraFlags, 7));
    EXPECT_EQ(queue.GetNodeCount(), 0u);
    EXPECT_EQ(queue.GetReservedSize(), 0u);
    EXPECT_EQ(s_JobCalls, 0);
    EXPECT_EQ(s_ContextsMade, 0) << "no hook runs for an empty extraction";
}

TEST_F(Renderers_RenderNodeQueue, ThreeJobsWithGapsAreCompactedAndDeferredRenderersFilledOnTheMainThread)
{
    RenderNodeQueue::RegisterFillCallbacks(kRendererMesh, &TestMainThreadFill, &TestJobFill, &MakeContext, &DestroyContext);
    // 3 x 512 renderers, one fill job each: the first job leaves most of its
    // range empty, the second defers some, the third fills everything.
    std::vector<uint32_t> layers;
    // Fills i = 0, 4, 8 and so on, which is 512 / 4 = 128 nodes and 384 gaps.
    for (int i = 0; i < 512; ++i)
        layers.push_back(i % 4 == 0 ? kLayerFill : kLayerSkip);
    // Defers 171 renderers (i = 0, 3, ... 510) and fills the other 341 in jobs. Both kinds must
    // arrive, so this block adds all 512.
    for (int i = 0; i < 512; ++i)
        layers.push_back(i % 3 == 0 ? kLayerDefer : kLayerFill);
    for (int i = 0; i < 512; ++i)
        layers.push_back(kLayerFill);
    MakeScene(layers);

    RenderNodeQueue queue(kMemTempJobAlloc);
    ASSERT_TRUE(Extract(queue, kExtractCameraFlags, 7));
    // 1152 nodes out of 1536 reserved slots, so the reserved size must shrink as well.
    const uint32_t expected = 128 + 512 + 512;
    EXPECT_EQ(queue.GetNodeCount(), expected) << "filled plus deferred, packed from node 0";
    EXPECT_EQ(queue.GetReservedSize(), expected);
    EXPECT_EQ(queue.GetProjectorNodeCount(), 0u);
    const std::map<const BaseRenderer*, int> seen = Appearances(queue);
    EXPECT_EQ(seen.size(), expected);
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        // Checks both directions: a filled or deferred renderer appears exactly once, a skipped
        // one not at all.
        const bool wanted = layers[i] != kLayerSkip;
        auto it = seen.find(renderers[i].get());
        EXPECT_EQ(it != seen.end() ? it->second : 0, wanted ? 1 : 0) << "renderer " << i;
    }
    EXPECT_EQ(s_ContextsMade, 1);
    EXPECT_EQ(s_ContextsDestroyed, 1);
    EXPECT_NE(s_ContextSeen, nullptr) << "the job callbacks see the type's context";

    queue.Clear();
    EXPECT_EQ(s_Cleanups, static_cast<int>(expected)) << "every valid node is released once";
    EXPECT_EQ(queue.GetNodeCount(), 0u);
}

// The compaction moves nodes across jobs, so a split that followed the
// machine's worker count would order the nodes differently on a machine of
// two cores (one worker, four jobs) than on one of eight or more (sixteen
// jobs). The default split is seven workers' on any machine.
TEST_F(Renderers_RenderNodeQueue, TheDefaultSplitOrdersTheNodesAsOnAnyOtherMachine)
{
    RenderNodeQueue::RegisterFillCallbacks(kRendererMesh, &TestMainThreadFill, &TestJobFill);
    std::vector<uint32_t> layers;
    // Blocks of 512 alternate. In even blocks one renderer in five is filled (i = 0, 5, 10), in
    // odd blocks all are, so gaps are spread unevenly and compaction has nodes to move.
    for (int i = 0; i < 20 * 512; ++i)
        layers.push_back((i / 512) % 2 == 0 && i % 5 != 0 ? kLayerSkip : kLayerFill);
    MakeScene(layers);
    auto order = [](const RenderNodeQueue& queue) {
        std::vector<const BaseRenderer*> renderersInOrder;
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
            renderersInOrder.push_back(queue.GetNode(i).renderer);
        return renderersInOrder;
    };
    RenderNodeQueue byDefault(kMemTempJobAlloc), bySeven(kMemTempJobAlloc), byOne(kMemTempJobAlloc);
    ASSERT_TRUE(Extract(byDefault, kExtractCameraFlags, -1));
    ASSERT_TRUE(Extract(bySeven, kExtractCameraFlags, 7));
    ASSERT_TRUE(Extract(byOne, kExtractCameraFlags, 1));
    EXPECT_EQ(order(byDefault), order(bySeven));
    // Guards the check above: if the split never affected the order, equal orders would prove
    // nothing.
    EXPECT_NE(order(bySeven), order(byOne)) << "the scene's gaps make the split show in the order";
}

TEST_F(Renderers_RenderNodeQueue, OneJobWithoutWorkersGivesTheSameNodes)
{
    RenderNodeQueue::RegisterFillCallbacks(kRendererMesh, &TestMainThreadFill, &TestJobFill);
    std::vector<uint32_t> layers;
    // Layers cycle through fill, skip and defer, 100 of each, so 200 nodes remain once the
    // deferred ones are filled.
    for (int i = 0; i < 300; ++i)
        layers.push_back(static_cast<uint32_t>(i % 3));
    MakeScene(layers);
    RenderNodeQueue queue(kMemTempJobAlloc);
    ASSERT_TRUE(Extract(queue, kExtractCameraFlags, 0));
    EXPECT_EQ(queue.GetNodeCount(), 200u);
    EXPECT_EQ(Appearances(queue).size(), 200u);
}

TEST_F(Renderers_RenderNodeQueue, ATypeWithoutCallbacksIsFilledThroughFillRenderNodeOnTheMainThread)
{
    // Sprites register nothing here; shadow-caster extraction skips
    // renderers that cast no shadows.
    MakeScene(std::vector<uint32_t>(400, 0), kRendererSprite);
    // Turns shadows off for 100 of the 400 renderers (0, 4, 8, ...), which gives the 300 nodes
    // expected in the shadow-caster case.
    for (size_t i = 0; i < renderers.size(); i += 4)
        renderers[i]->SetCastShadows(0);

    struct Case
    {
        uint32_t flags;
        uint32_t nodes;
    };
    const Case cases[] = {{kExtractCameraFlags, 400}, {kExtractShadowCasterFlags, 300}};
    for (const Case& c : cases)
    {
        // Both cases use the same renderers, so the fill counts must restart or the second case
        // would add to the first.
        for (auto& renderer : renderers)
            renderer->mainThreadFills = 0;
        RenderNodeQueue queue(kMemTempJobAlloc);
        ASSERT_TRUE(Extract(queue, c.flags, 7));
        EXPECT_EQ(queue.GetNodeCount(), c.nodes) << "flags " << c.flags;
        int fills = 0;
        for (auto& renderer : renderers)
            fills += renderer->mainThreadFills;
        EXPECT_EQ(fills, static_cast<int>(c.nodes));
        // Can fail only in the shadow-caster case, where a node whose renderer casts no shadows
        // must not appear. With camera flags the second operand is false.
        for (const auto& entry : Appearances(queue))
            EXPECT_NE(static_cast<const PlainRenderer*>(entry.first)->GetRendererData().GetCastShadows() == 0 &&
                          c.flags == kExtractShadowCasterFlags,
                      true);
    }
}
}  // namespace

namespace
{
TEST_F(Renderers_RenderNodeQueue, StressManyExtractionsOfVaryingSizeKeepEveryRendererOnce)
{
    RenderNodeQueue::RegisterFillCallbacks(kRendererMesh, &TestMainThreadFill, &TestJobFill);
    std::vector<uint32_t> layers;
    for (int i = 0; i < 5000; ++i)
        layers.push_back(static_cast<uint32_t>((i * 7 + i / 13) % 3));
    MakeScene(layers);
    uint32_t wanted = 0;
    for (uint32_t layer : layers)
        wanted += layer != kLayerSkip ? 1 : 0;
    for (int round = 0; round < 60; ++round)
    {
        // A different visible count each round: 1 to 5000 renderers.
        const uint32_t count = 1 + static_cast<uint32_t>((round * 977) % 5000);
        // Shortens only the visible list. The node list keeps its 5000 entries, and the first
        // count indices stay valid.
        visible[kCullingListDynamicRenderers].count = count;
        uint32_t expected = 0;
        for (uint32_t i = 0; i < count; ++i)
            expected += layers[i] != kLayerSkip ? 1 : 0;
        RenderNodeQueue queue(kMemTempJobAlloc);
        // Alternates between splits for seven and three workers, so the expected counts must hold
        // whatever the job boundaries.
        Extract(queue, kExtractCameraFlags, round % 2 == 0 ? 7 : 3);
        ASSERT_EQ(queue.GetNodeCount(), expected) << "round " << round;
        const std::map<const BaseRenderer*, int> seen = Appearances(queue);
        ASSERT_EQ(seen.size(), expected) << "round " << round;
        for (const auto& entry : seen)
            ASSERT_EQ(entry.second, 1);
    }
    EXPECT_GT(wanted, 0u);
}
}  // namespace
