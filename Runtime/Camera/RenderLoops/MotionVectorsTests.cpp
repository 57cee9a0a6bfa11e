/*
 * Checks the parts of the motion-vector pass that can be tested without drawing: how items are cut
 * into ranges, when two matrices count as equal, which objects get an item and with which pass,
 * and how items are ordered. The range, matrix and order tests call their functions on plain
 * values. The item test builds shaders from text and nodes through the forward-loop fixture, then
 * passes them to BuildMotionVectorItems. There m_Builtin has to be set before Build runs, because
 * Build dereferences it.
 */
#include "Runtime/Camera/RenderLoops/MotionVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopTestSupport.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
using forwardtest::LitPass;

TEST(RenderLoops_MotionVectorRanges, RangeSizesAndSplits)
{
    struct Case
    {
        uint32_t items;
        uint32_t workers;
        std::vector<uint32_t> sizes;
    };
    // The size is items / workers + 1, raised to at least 128. 1000 items for 3 workers give 333 +
    // 1 = 334, so two full ranges and a rest of 332; 512 for 8 give 65, raised to 128, so four
    // ranges for eight workers. No items still yield one empty range, and 0 workers count as 1.
    const Case cases[] = {
        {300, 2, {151, 149}},
        {100, 4, {100}},
        {0, 4, {0}},
        {129, 0, {129}},
        {1000, 3, {334, 334, 332}},
        {256, 1, {256}},
        {512, 8, {128, 128, 128, 128}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.workers) + " workers");
        dynamic_array<MotionVectorRange> ranges(kMemTempAlloc);
        SplitMotionVectorRanges(c.items, c.workers, ranges);
        std::vector<uint32_t> sizes;
        // Each range has to start where the one before ended, so a gap or an overlap fails even
        // when the sizes are right.
        uint32_t expectedFirst = 0;
        for (const MotionVectorRange& range : ranges)
        {
            EXPECT_EQ(range.first, expectedFirst);
            expectedFirst = range.end;
            sizes.push_back(range.end - range.first);
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(expectedFirst, c.items);
    }
}

TEST(RenderLoops_MotionVectorMatrices, EqualWithinOneHundredThousandthPerElement)
{
    Matrix4x4f a;
    a.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f b = a;
    EXPECT_TRUE(MotionVectorMatricesEqual(a, b));
    // This step stays just under the 1e-5 tolerance; the next one adds to it, for about 2.9e-5 in
    // total, and crosses it.
    b.Get(0, 3) += 0.000009f;
    EXPECT_TRUE(MotionVectorMatricesEqual(a, b));
    b.Get(0, 3) += 0.00002f;
    EXPECT_FALSE(MotionVectorMatricesEqual(a, b));
    b = a;
    b.Get(2, 1) = 1e-3f;
    EXPECT_FALSE(MotionVectorMatricesEqual(a, b));
}

// One subshader and no fallback: the order of the passes in the text fixes the pass indices the
// tests expect.
std::string MotionShaderText(const char* name, const std::string& passes)
{
    return std::string("Shader \"") + name + "\" {\n SubShader {\n" + passes + " }\n Fallback Off\n}\n";
}

class RenderLoops_MotionVectorItems : public forwardtest::ForwardLoopTest
{
protected:
    // Items built over the nodes (one entry per node) with a built-in
    // material of three passes, the third the motion-vector one.
    std::vector<MotionVectorItem> Build(const std::vector<RenderObjectEntry>& entries)
    {
        m_NodeArray.assign(m_Nodes.begin(), m_Nodes.end());
        int32_t passIndex = -1;
        Tintwork::Pass* pass = FindMotionVectorPass(*m_Builtin->shader, passIndex);
        EXPECT_EQ(passIndex, 2);
        dynamic_array<MotionVectorItem> items(kMemTempAlloc);
        // The scale of 2 is a marker: element (0, 0) is 2 here and 1 in the identity passed as the
        // non-jittered matrix, so swapping the two would fail the check below.
        Matrix4x4f previous;
        previous.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
        BuildMotionVectorItems(entries.data(), entries.size(), m_NodeArray.data(), m_Builtin, m_Builtin->shader, pass,
                               passIndex, previous, Matrix4x4f::identity, items);
        for (const MotionVectorItem& item : items)
            EXPECT_EQ(item.previousViewProjection.Get(0, 0), 2.0f);
        return std::vector<MotionVectorItem>(items.begin(), items.end());
    }

    SharedMaterialData* m_Builtin = nullptr;
};

TEST_F(RenderLoops_MotionVectorItems, MovingDeformingAndOwnPassObjectsGetItemsStaticOnesDoNot)
{
    m_Builtin = MakeMaterial(MotionShaderText("Test/MotionBuiltin", LitPass("Always") + LitPass("Always") +
                                                                  LitPass("MotionVectors")));
    SharedMaterialData* plain = MakeMaterial(MotionShaderText("Test/Plain", LitPass("ForwardBase")));
    SharedMaterialData* own =
        MakeMaterial(MotionShaderText("Test/OwnMotion", LitPass("ForwardBase") + LitPass("MotionVectors")));
    ASSERT_TRUE(m_Builtin && plain && own);
    struct Case
    {
        const char* name;
        SharedMaterialData* material;
        bool motionBit;
        bool moved;
        bool previousPositions;
        // "" no item, "builtin" or "own".
        const char* item;
    };
    // The plain shader has no motion-vector pass, so its items use the built-in one, index 2, and
    // need movement or previous positions. The other shader's own pass is its second, index 1, and
    // earns an item even at rest. The first row moves but lacks the motion bit, so it gets
    // nothing.
    const Case cases[] = {
        {"no motion-vector bit", plain, false, true, false, ""},
        {"static: the camera motion covers it", plain, true, false, false, ""},
        {"moved", plain, true, true, false, "builtin"},
        {"skinned with previous positions, not moved", plain, true, false, true, "builtin"},
        {"its shader has a motion-vector pass, not moved", own, true, false, false, "own"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the previous case's node, slots and subsets go first;
        // the single entry then has index 0.
        m_Nodes.clear();
        m_Slots.clear();
        m_Subsets.clear();
        RenderNode& node = AddNode(Vector3f(0.0f, 0.0f, -3.0f), c.material);
        node.rendererData.SetFlag(kMotionVectorsBit, c.motionBit);
        node.rendererData.SetFlag(kOwnMotionVectorDrawBit, c.previousPositions);
        // Only the previous matrix changes: y was 0.5 last frame and is 0 now, and the item has to
        // carry that 0.5.
        if (c.moved)
            node.rendererData.previousWorldMatrix.SetTranslate(Vector3f(0.0f, 0.5f, -3.0f));
        std::vector<MotionVectorItem> items = Build(MakeEntries());
        if (c.item[0] == '\0')
        {
            EXPECT_TRUE(items.empty());
            continue;
        }
        ASSERT_EQ(items.size(), 1u);
        const bool builtin = std::string(c.item) == "builtin";
        EXPECT_EQ(items[0].material, builtin ? m_Builtin : own);
        EXPECT_EQ(items[0].passIndex, builtin ? 2 : 1);
        EXPECT_EQ(items[0].entryIndex, 0u);
        EXPECT_EQ(items[0].previousWorld.Get(1, 3), c.moved ? 0.5f : 0.0f);
    }
}

TEST(RenderLoops_MotionVectorOrder, TheSevenRulesInOrder)
{
    // Two entries over two nodes that differ in one rule at a time: a sorts
    // before b for each case.
    struct Case
    {
        const char* name;
        void (*change)(RenderObjectEntry& a, RenderObjectEntry& b, RenderNode& na, RenderNode& nb);
    };
    // Several cases set a later rule against the expected result, so testing the rules out of
    // order fails. In the first, a's queue of 3000 against 0 would put b first if the queue were
    // compared before the sorting key.
    const Case cases[] = {
        {"sorting key ascending",
         [](RenderObjectEntry& a, RenderObjectEntry& b, RenderNode& na, RenderNode& nb) {
             na.rendererData.layeringKey = 1;
             nb.rendererData.layeringKey = 2;
             a.renderQueue = 3000;  // a later rule says otherwise
         }},
        {"queue ascending",
         [](RenderObjectEntry& a, RenderObjectEntry& b, RenderNode&, RenderNode&) {
             a.renderQueue = 1000;
             b.renderQueue = 2000;
             a.distanceKey = -1000.0f;
         }},
        {"depth bucket ascending",
         [](RenderObjectEntry& a, RenderObjectEntry& b, RenderNode&, RenderNode&) {
             // Both later keys favour b here, subset key 9 over 0 and distance key 1000 over 1, so
             // only the bucket can put a first.
             a.distanceKey = 1.0f;
             b.distanceKey = 1000.0f;
             b.meshSubsetKey = 9;
         }},
        {"mesh-subset key descending",
         [](RenderObjectEntry& a, RenderObjectEntry& b, RenderNode&, RenderNode&) {
             a.meshSubsetKey = 9;
             b.meshSubsetKey = 1;
             // One depth bucket; b is nearer.
             a.distanceKey = -3.5f;
             b.distanceKey = -2.5f;
         }},
        {"distance key descending",
         [](RenderObjectEntry& a, RenderObjectEntry& b, RenderNode&, RenderNode& nb) {
             a.distanceKey = -1.0f;
             b.distanceKey = -1.5f;
             nb.canvasSortIndex = 4;
         }},
        {"batch order descending",
         [](RenderObjectEntry&, RenderObjectEntry&, RenderNode& na, RenderNode& nb) {
             na.canvasSortIndex = 5;
             nb.canvasSortIndex = 1;
         }},
        {"entry index ascending", [](RenderObjectEntry&, RenderObjectEntry&, RenderNode&, RenderNode&) {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderObjectEntry entries[2] = {};
        RenderNode nodes[2] = {};
        entries[0].nodeIndex = 0;
        entries[1].nodeIndex = 1;
        entries[0].distanceKey = entries[1].distanceKey = -2.0f;
        c.change(entries[0], entries[1], nodes[0], nodes[1]);
        // The items carry just an entry index; the sort keys are found through the entry and its
        // nodeIndex.
        MotionVectorItem a{};
        a.entryIndex = 0;
        MotionVectorItem b{};
        b.entryIndex = 1;
        EXPECT_TRUE(CompareMotionVectorItems(a, b, entries, nodes));
        // The reverse must be false as well, since sorting needs a strict order.
        EXPECT_FALSE(CompareMotionVectorItems(b, a, entries, nodes));
    }
}
}  // namespace
