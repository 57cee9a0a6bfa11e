/*
 * Checks which material slots the depth and replacement passes take from nodes or from an entry
 * list, how they sort them, and which draws result. The fixture builds nodes with AddSlots, and
 * Source copies them into the one array a pass reads. DepthItems and ReplacementItems prepare a
 * pass, wait for its sort job and return the items as texts without drawing. Tests that execute a
 * pass look at g_DepthLog instead, which the draw callbacks fill. A prepared pass is either
 * released by the test that looked into it or handed to its Execute function, not both. The sort
 * key tests use neither nodes nor the fixture.
 */
#include "Runtime/Camera/RenderLoops/DepthPasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/IntroSort.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
using forwardtest::LitPass;

// Shader texts: a subshader with tags and passes.
std::string SubShader(const char* tags, const std::string& passes)
{
    return std::string(" SubShader { Tags { ") + tags + " }\n" + passes + " }\n";
}
std::string ShaderText(const char* name, const std::string& subShaders)
{
    // With the fallback off, a shader has just the passes written here. Otherwise kNoCaster could
    // pick up a shadow caster from another shader.
    return std::string("Shader \"") + name + "\" {\n" + subShaders + " Fallback Off\n}\n";
}

const std::string kOpaqueCaster =
    ShaderText("Test/OpaqueCaster", SubShader("\"RenderType\"=\"Opaque\"", LitPass("ForwardBase") + LitPass("ShadowCaster")));
// The Transparent queue is 3000, beyond the range the depth pass draws, so this shader is left out
// although it has a ShadowCaster pass.
const std::string kTransparentCaster = ShaderText(
    "Test/TransparentCaster",
    SubShader("\"Queue\"=\"Transparent\" \"RenderType\"=\"Transparent\"", LitPass("ForwardBase") + LitPass("ShadowCaster")));
const std::string kNoCaster = ShaderText("Test/NoCaster", SubShader("\"RenderType\"=\"Opaque\"", LitPass("ForwardBase")));
// Has a caster but no RenderType tag, which separates the two passes: the depth pass takes it and
// a replacement by RenderType does not.
const std::string kUntagged = ShaderText("Test/Untagged", SubShader("\"Queue\"=\"Geometry\"", LitPass("ForwardBase") + LitPass("ShadowCaster")));
// The replacement: an "Opaque" subshader of two passes, a "Transparent" one
// of one pass.
const std::string kReplacement =
    ShaderText("Test/Replacement", SubShader("\"RenderType\"=\"Opaque\"", LitPass("Always") + LitPass("Always")) +
                                       SubShader("\"RenderType\"=\"Transparent\"", LitPass("Always")));

// Shared by the two callbacks below, which are plain functions and cannot reach the fixture.
// Entries stand in the order of the calls.
std::vector<std::string> g_DepthLog;

void DepthTestDraw(const RenderNode*, int nodeIndex, const ShaderChannelBindings&, int subset)
{
    // Node 2 with subset 0 gives "draw 2/0". A replacement shader of two passes logs the same text
    // twice for one item.
    g_DepthLog.push_back("draw " + std::to_string(nodeIndex) + "/" + std::to_string(subset));
}

void DepthTestBatch(const RenderNode*, const BatchRunRecord& run, const ShaderChannelBindings&)
{
    std::string text = "batch";
    // A space comes before the first index and commas before the others, so a run of nodes 0 and 1
    // reads "batch 0,1".
    for (int i = 0; i < run.count; ++i)
        text += (i == 0 ? " " : ",") + std::to_string(run.entries[i].nodeIndex);
    g_DepthLog.push_back(text);
}

// Builds nodes that have several material slots and turns prepared passes into texts that can be
// compared.
class RenderLoops_DepthPasses : public forwardtest::ForwardLoopTest
{
protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        // The log is global, so draws of an earlier test would otherwise still be in it.
        g_DepthLog.clear();
    }

    // A node of several slots (one material each) at a position in front of
    // the identity view (negative z is in front).
    RenderNode& AddSlots(const Vector3f& position, const std::vector<SharedMaterialData*>& materials,
                         int32_t customQueue = -1)
    {
        // The list must not be empty, since its first material is read here. AddNode sets the node
        // up for that one material, and the slot arrays replace it below.
        RenderNode& node = AddNode(position, materials[0], DepthTestDraw, DepthTestBatch);
        m_Extra.emplace_back();
        std::vector<RenderNodeMaterial>& slots = m_Extra.back().slots;
        std::vector<int32_t>& subsets = m_Extra.back().subsets;
        for (size_t i = 0; i < materials.size(); ++i)
        {
            // A custom queue of -1 leaves the shader's own queue in force; other values used here,
            // such as 2000, override it.
            slots.push_back(RenderNodeMaterial{materials[i], customQueue});
            subsets.push_back(static_cast<int32_t>(i));
        }
        // The pointers are taken after the loop because push_back may move an array while it
        // grows. The node keeps them raw, so its entry in m_Extra has to live as long as the node
        // does.
        node.materials = slots.data();
        node.subsetIndices = subsets.data();
        node.materialCount = static_cast<int32_t>(slots.size());
        return node;
    }

    DepthPassSource Source()
    {
        // The copied nodes still point at the slot arrays in m_Extra; only the nodes themselves
        // are duplicated.
        m_NodeArray.assign(m_Nodes.begin(), m_Nodes.end());
        DepthPassSource source;
        source.nodes = m_NodeArray.data();
        source.nodeCount = static_cast<uint32_t>(m_NodeArray.size());
        return source;
    }

    // Items of the prepared passes (sorted), as "node/slot" texts.
    std::vector<std::string> DepthItems(const std::vector<RenderObjectEntry>* entries,
                                        const ReplacementPassState& state = {nullptr, -1})
    {
        // The flag tells a missing list from an empty one: null entries mean that the slots come
        // from the nodes, while an empty list is a list with nothing to draw.
        DepthPass* pass = PrepareDepthPass(Source(), entries != nullptr ? entries->data() : nullptr,
                                           entries != nullptr ? entries->size() : 0, entries != nullptr, state, false);
        // A job may still be sorting the items, so they must not be read before this fence is
        // done.
        SyncFence(pass->sortFence);
        std::vector<std::string> texts;
        for (const DepthPassItem& item : pass->items)
            texts.push_back(std::to_string(item.nodeIndex) + "/" + std::to_string(item.materialSlot));
        // This pass is not executed, so the reference has to be given back here. The texts are
        // copies and outlive it.
        pass->Release();
        return texts;
    }
    std::vector<std::string> ReplacementItems(Shader* shader, const char* tag,
                                              const std::vector<RenderObjectEntry>* entries = nullptr)
    {
        ReplacementPass* pass =
            PrepareReplacementPass(Source(), entries != nullptr ? entries->data() : nullptr,
                                   entries != nullptr ? entries->size() : 0, entries != nullptr, shader, tag);
        // As with the depth items, the order is final only after the fence. The text also names
        // the chosen subshader, so node 1, slot 0 with subshader 1 reads "1/0 sub 1".
        SyncFence(pass->sortFence);
        std::vector<std::string> texts;
        for (const ReplacementPassItem& item : pass->items)
            texts.push_back(std::to_string(item.nodeIndex) + "/" + std::to_string(item.materialSlot) + " sub " +
                            std::to_string(item.subShaderIndex));
        pass->Release();
        return texts;
    }

    Shader* ShaderOfText(const std::string& text)
    {
        // The shader is borrowed from the material data. Null means the text gave no material,
        // which the tests assert on.
        SharedMaterialData* data = MakeMaterial(text);
        return data != nullptr ? data->shader : nullptr;
    }

    struct SlotArrays
    {
        std::vector<RenderNodeMaterial> slots;
        std::vector<int32_t> subsets;
    };
    // Backing storage for the nodes of AddSlots, one element per call.
    std::deque<SlotArrays> m_Extra;
};

// Runs one node with one slot through both passes, so each expected count is 0 or 1.
TEST_F(RenderLoops_DepthPasses, WhichSlotsTheDepthAndReplacementPassesDrawFromNodes)
{
    SharedMaterialData* opaque = MakeMaterial(kOpaqueCaster);
    SharedMaterialData* transparent = MakeMaterial(kTransparentCaster);
    SharedMaterialData* noCaster = MakeMaterial(kNoCaster);
    SharedMaterialData* untagged = MakeMaterial(kUntagged);
    Shader* replacement = ShaderOfText(kReplacement);
    ASSERT_TRUE(opaque && transparent && noCaster && untagged && replacement);
    struct Case
    {
        const char* name;
        SharedMaterialData* material;
        int32_t customQueue;
        uint32_t castShadows;
        size_t depthItems;
        // Replacement items by "RenderType".
        size_t replacementItems;
    };
    // Queues up to 2500 count as opaque, and a custom queue decides over the shader's: the
    // transparent material at 2000 is drawn and the opaque one at 3000 is not. The replacement
    // column follows the tag alone, so neither the queue, a missing caster nor the shadow mode
    // changes it.
    const Case cases[] = {
        {"opaque", opaque, -1, 1, 1, 1},
        {"transparent: queue 3000", transparent, -1, 1, 0, 1},
        {"transparent with a custom queue of 2000", transparent, 2000, 1, 1, 1},
        {"opaque with a custom queue of 3000", opaque, 3000, 1, 0, 1},
        {"a custom queue of 2500 is still opaque", opaque, 2500, 1, 1, 1},
        {"no shadow-caster pass", noCaster, -1, 1, 0, 1},
        {"a shadows-only renderer", opaque, -1, 3, 0, 1},
        {"a shader without the tag", untagged, -1, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Nodes and their slot arrays go together, because the nodes point into m_Extra.
        m_Nodes.clear();
        m_Extra.clear();
        RenderNode& node = AddSlots(Vector3f(0.0f, 0.0f, -5.0f), {c.material}, c.customQueue);
        // The value 1 is an ordinary caster and 3 a renderer that shows only its shadow, which has
        // no place in the camera's depth.
        node.rendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, c.castShadows);
        EXPECT_EQ(DepthItems(nullptr).size(), c.depthItems);
        EXPECT_EQ(ReplacementItems(replacement, "RenderType").size(), c.replacementItems);
    }
}

TEST_F(RenderLoops_DepthPasses, AnEntryListGivesOneItemPerEntryWithItsDistanceAsDepth)
{
    SharedMaterialData* opaque = MakeMaterial(kOpaqueCaster);
    ASSERT_NE(opaque, nullptr);
    AddSlots(Vector3f(0.0f, 0.0f, -5.0f), {opaque, opaque, opaque});
    // From nodes: the three slots too.
    EXPECT_EQ(DepthItems(nullptr), (std::vector<std::string>{"0/0", "0/1", "0/2"}));

    // One entry for each slot of the same node, with distances of -300, -200 and -100 for slots 0,
    // 1 and 2.
    std::vector<RenderObjectEntry> entries;
    for (uint16_t slot = 0; slot < 3; ++slot)
    {
        RenderObjectEntry entry{};
        entry.nodeIndex = 0;
        entry.materialSlot = slot;
        entry.subsetIndex = slot;
        // Farther entries first in the list; the key puts the slot lowest.
        entry.distanceKey = -static_cast<float>(100 * (3 - slot));
        entries.push_back(entry);
    }
    DepthPass* pass = PrepareDepthPass(Source(), entries.data(), entries.size(), true, {nullptr, -1}, false);
    SyncFence(pass->sortFence);
    ASSERT_EQ(pass->items.size(), 3u);
    for (const DepthPassItem& item : pass->items)
    {
        // Slot and list position are the same number here, so the slot finds the entry again after
        // sorting has moved the items.
        const float depth = entries[item.materialSlot].distanceKey;
        // Depth takes 10 bits of the key, hence the mask 0x3FF. The float's top bits make -100
        // give 0x30B and -300 give 0x30E, so the nearer slot 2 comes first.
        EXPECT_EQ((item.sortKey >> kDepthKeyCoarseDepthShift) & 0x3FFu, GetCoarseDepthBits(depth));
        // Without a replacement state the item keeps the shader of its own material.
        EXPECT_EQ(item.shader, opaque->shader);
    }
    pass->Release();
    // An entry past the node array is left out.
    entries[1].nodeIndex = 9;
    EXPECT_EQ(DepthItems(&entries).size(), 2u);
}

// The three materials are tagged Opaque, Transparent and not at all, while the replacement has a
// subshader for the first two values.
TEST_F(RenderLoops_DepthPasses, AReplacementShaderChoosesItsSubshaderByTheMaterialsTagValue)
{
    SharedMaterialData* opaque = MakeMaterial(kOpaqueCaster);
    SharedMaterialData* transparent = MakeMaterial(kTransparentCaster);
    SharedMaterialData* untagged = MakeMaterial(kUntagged);
    Shader* replacement = ShaderOfText(kReplacement);
    ASSERT_TRUE(opaque && transparent && untagged && replacement);
    AddSlots(Vector3f(0.0f, 0.0f, -1.0f), {opaque});
    AddSlots(Vector3f(0.0f, 0.0f, -2.0f), {transparent});
    AddSlots(Vector3f(0.0f, 0.0f, -3.0f), {untagged});
    std::vector<std::string> tagged = ReplacementItems(replacement, "RenderType");
    // Sorting the texts keeps the check on the choice of subshader and free of the draw order.
    // Node 2 has no tag value to match, so it is absent.
    std::sort(tagged.begin(), tagged.end());
    EXPECT_EQ(tagged, (std::vector<std::string>{"0/0 sub 0", "1/0 sub 1"}));
    // No tag name: the first subshader serves every material.
    std::vector<std::string> all = ReplacementItems(replacement, "");
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"0/0 sub 0", "1/0 sub 0", "2/0 sub 0"}));
    // No replacement shader: nothing.
    EXPECT_TRUE(ReplacementItems(nullptr, "RenderType").empty());
    // The depth pass with the replacement as its state: the subshader of the
    // tag, and the replacement's (missing) shadow-caster pass skips them all.
    EXPECT_TRUE(DepthItems(nullptr, {replacement, GetShaderTagID("RenderType")}).empty());
}

// The expected keys spell out the layout from the top: 5 bits of subshader at 59, 8 of static
// batch at 51, 10 of depth at 41, 5 of material at 36, 16 of mesh at 20 and 4 of slot at 16. A
// higher field outranks the ones below it, and input bits that do not fit are cut off so that they
// cannot spill into a neighbour.
TEST(RenderLoops_DepthSortKey, BitFieldsOfChosenInputs)
{
    const float one = 1.0f;  // 0x3F800000: bits 22-31 are 0x0FE
    struct Case
    {
        const char* name;
        uint32_t subShader;
        uint32_t staticBatch;
        float depth;
        int32_t material;
        uint32_t mesh;
        uint32_t slot;
        uint64_t key;
    };
    // Two cuts by example: subshader 33 is binary 100001 and keeps 00001, giving 1. The material
    // drops its lowest bit, so 2 becomes 1 and 4 becomes 2, as in the last case.
    const Case cases[] = {
        {"all zero", 0, 0, 0.0f, 0, 0, 0, 0},
        {"subshader 31", 31, 0, 0.0f, 0, 0, 0, 31ull << 59},
        {"subshader 33 keeps its low 5 bits", 33, 0, 0.0f, 0, 0, 0, 1ull << 59},
        {"static batch low 8 bits", 0, 0x1AB, 0.0f, 0, 0, 0, 0xABull << 51},
        {"depth 1", 0, 0, one, 0, 0, 0, 0x0FEull << 41},
        {"depth -1", 0, 0, -1.0f, 0, 0, 0, 0x2FEull << 41},
        {"material bits 1-5", 0, 0, 0.0f, 0x7F, 0, 0, 0x1Full << 36},
        {"material 2", 0, 0, 0.0f, 2, 0, 0, 1ull << 36},
        {"mesh low 16 bits", 0, 0, 0.0f, 0, 0x12345, 0, 0x2345ull << 20},
        {"slot low 4 bits", 0, 0, 0.0f, 0, 0, 0x13, 3ull << 16},
        {"everything", 2, 3, one, 4, 5, 6,
         (2ull << 59) | (3ull << 51) | (0x0FEull << 41) | (2ull << 36) | (5ull << 20) | (6ull << 16)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakeDepthSortKey(c.subShader, c.staticBatch, c.depth, c.material, c.mesh, c.slot), c.key);
    }
    // Damaged bounds: every non-finite depth counts as infinitely far in
    // front (-infinity), after every finite depth, in front or behind.
    const uint32_t farthest = GetCoarseDepthBits(-std::numeric_limits<float>::infinity());
    // Negative infinity is 0xFF800000, and shifting it right by 22 gives 0x3FE. The sign bit is
    // the top one of the field, so negative depths, which lie in front, sort after positive ones.
    EXPECT_EQ(farthest, 0x3FEu);
    // Taken from its raw bits, a NaN would land at 0x1FF or 0x3FF depending on its sign. Mapping
    // both to one value gives damaged nodes a fixed place.
    EXPECT_EQ(GetCoarseDepthBits(std::numeric_limits<float>::quiet_NaN()), farthest);
    EXPECT_EQ(GetCoarseDepthBits(-std::numeric_limits<float>::quiet_NaN()), farthest);
    EXPECT_EQ(GetCoarseDepthBits(std::numeric_limits<float>::infinity()), farthest);
    // The largest finite magnitudes give 0x3FD when negative and 0x1FD when positive, both below
    // 0x3FE.
    EXPECT_LE(GetCoarseDepthBits(-std::numeric_limits<float>::max()), farthest);
    EXPECT_LT(GetCoarseDepthBits(std::numeric_limits<float>::max()), farthest);
}

TEST(RenderLoops_DepthSortKey, TheSortsMatchStdSortAndTheirRules)
{
    // A fixed seed makes the generator deliver the same numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    std::vector<ReplacementPassItem> items;
    for (uint32_t i = 0; i < 500; ++i)
    {
        ReplacementPassItem item{};
        // The small ranges give 6 * 3 * 4 = 72 combinations for 500 items, so ties are certain and
        // the later rules of the comparison are exercised. The node index is unique and settles
        // what is left.
        item.sortKey = random() % 6;
        item.nodeIndex = i;
        item.sortingKey = random() % 3;
        item.batchOrder = static_cast<uint16_t>(random() % 4);
        items.push_back(item);
    }
    std::vector<ReplacementPassItem> byStd = items;
    // Neither sort has to be stable: with a unique last criterion there is just one correct order,
    // so the two results can be compared element by element.
    std::sort(byStd.begin(), byStd.end(), CompareReplacementPassItems);
    std::vector<ReplacementPassItem> byIntro = items;
    introsort::Sort(byIntro.data(), byIntro.size(), CompareReplacementPassItems);
    for (size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(byStd[i].nodeIndex, byIntro[i].nodeIndex) << i;
    // Sorting key first, then the key, then batch order descending, then the
    // node.
    for (size_t i = 1; i < byStd.size(); ++i)
    {
        const ReplacementPassItem& a = byStd[i - 1];
        const ReplacementPassItem& b = byStd[i];
        ASSERT_LE(a.sortingKey, b.sortingKey);
        if (a.sortingKey == b.sortingKey)
        {
            ASSERT_LE(a.sortKey, b.sortKey);
            if (a.sortKey == b.sortKey)
            {
                ASSERT_GE(a.batchOrder, b.batchOrder);
                if (a.batchOrder == b.batchOrder)
                {
                    // Strictly less, because no two items share a node index.
                    ASSERT_LT(a.nodeIndex, b.nodeIndex);
                }
            }
        }
    }

    std::vector<DepthPassItem> depth;
    // Five keys for 300 items leave long ties that only the node index can break.
    for (uint32_t i = 0; i < 300; ++i)
        depth.push_back(DepthPassItem{static_cast<uint64_t>(random() % 5) << 41, i, 0, nullptr, i % 3, 0.0f});
    std::vector<DepthPassItem> depthStd = depth;
    std::sort(depthStd.begin(), depthStd.end(), CompareDepthPassItems);
    introsort::Sort(depth.data(), depth.size(), CompareDepthPassItems);
    for (size_t i = 0; i < depth.size(); ++i)
    {
        ASSERT_EQ(depth[i].nodeIndex, depthStd[i].nodeIndex) << i;
        if (i > 0)
        {
            ASSERT_TRUE(depth[i - 1].sortKey < depth[i].sortKey ||
                        (depth[i - 1].sortKey == depth[i].sortKey && depth[i - 1].nodeIndex < depth[i].nodeIndex));
        }
    }
}

TEST_F(RenderLoops_DepthPasses, TheDepthDrawBatchesByStateWithNoShadowBiasAndHardDirectionalKeywords)
{
    SharedMaterialData* opaque = MakeMaterial(kOpaqueCaster);
    // Built from the same text as the first, so the two differ as materials and not in their
    // shader source. That must be enough to end a run.
    SharedMaterialData* other = MakeMaterial(kOpaqueCaster);
    ASSERT_TRUE(opaque && other);
    // Three nodes of one material (the nearest first in depth order: keys
    // grow with the view-space z's bits, and all are in front), one of
    // another material, and one mirrored.
    AddSlots(Vector3f(0.0f, 0.0f, -1.0f), {opaque});
    AddSlots(Vector3f(0.0f, 0.0f, -1.0f), {opaque});
    AddSlots(Vector3f(0.0f, 0.0f, -1.0f), {other});
    RenderNode& mirrored = AddSlots(Vector3f(0.0f, 0.0f, -1.0f), {opaque});
    // A mirrored transform turns the winding round, so this node needs another device state and
    // cannot join nodes 0 and 1.
    mirrored.rendererData.transformType = GfxDevice::kTransformFlagMirrored;

    GfxDevice& device = GetGfxDevice();
    // Nonzero values make the pass's change visible: x, y and z are expected to end at 0 while w
    // stays 4.
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecQuarnLightShadowBias, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    ExecuteDepthPass(PrepareDepthPass(Source(), nullptr, 0, false, {nullptr, -1}, false));
    std::vector<std::string> log = g_DepthLog;
    // The check is about how the nodes are grouped, so the order between the runs is taken out.
    std::sort(log.begin(), log.end());
    // Nodes 0 and 1 share material and state: one run; the other material
    // and the mirrored node draw alone.
    EXPECT_EQ(log, (std::vector<std::string>{"batch 0,1", "draw 2/0", "draw 3/0"}));
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnLightShadowBias),
              Vector4f(0.0f, 0.0f, 0.0f, 4.0f));
    // The global context keeps its keywords: the body drew with a copy.
    EXPECT_FALSE(GetGlobalShaderPassContext()->keywords.IsEnabled(kKeywordShadowsDepth));
}

TEST_F(RenderLoops_DepthPasses, TheReplacementDrawDrawsEveryPassOfEachItemAtOnceInItsOrder)
{
    SharedMaterialData* opaque = MakeMaterial(kOpaqueCaster);
    SharedMaterialData* transparent = MakeMaterial(kTransparentCaster);
    Shader* replacement = ShaderOfText(kReplacement);
    ASSERT_TRUE(opaque && transparent && replacement);
    RenderNode& late = AddSlots(Vector3f(0.0f, 0.0f, -1.0f), {opaque});
    // A layering key one above the default puts node 0 behind node 1 although its index is
    // smaller.
    late.rendererData.layeringKey = kDefaultLayeringKey + 1;
    AddSlots(Vector3f(0.0f, 0.0f, -1.0f), {transparent, opaque});
    // The log is compared unsorted afterwards, since here the order of the calls is the result.
    ExecuteReplacementPass(PrepareReplacementPass(Source(), nullptr, 0, false, replacement, "RenderType"));
    // Node 1 sorts first (smaller sorting key). Its slots: 0 (transparent:
    // subshader 1, one pass) after 1 (opaque: subshader 0, two passes), as
    // the subshader leads the key. Then node 0's two passes.
    EXPECT_EQ(g_DepthLog, (std::vector<std::string>{"draw 1/1", "draw 1/1", "draw 1/0", "draw 0/0", "draw 0/0"}));
}
}  // namespace

namespace
{
// Equal keys must not leave the order to chance, or two frames of one scene would record different
// calls.
TEST_F(RenderLoops_DepthPasses, NodesWithEqualKeysDrawInNodeOrderSoTwoRunsRecordTheSameCalls)
{
    SharedMaterialData* opaque = MakeMaterial(kOpaqueCaster);
    Shader* replacement = ShaderOfText(kReplacement);
    ASSERT_TRUE(opaque && replacement);
    // Twelve nodes of one key, in a scrambled order of their draw callbacks'
    // batch eligibility, one with damaged bounds.
    for (int i = 0; i < 12; ++i)
    {
        RenderNode& node = AddSlots(Vector3f(0.0f, 0.0f, -2.0f), {opaque});
        // Clears the flags of nodes 1, 4, 7 and 10, so eligible nodes and others are interleaved.
        if (i % 3 == 1)
            node.nodeFlags = 0;
        // The NaN centre makes the node's depth NaN, which the sort key treats as infinitely far
        // in front.
        if (i == 7)
            node.rendererData.worldAABB.m_Center.z = std::numeric_limits<float>::quiet_NaN();
    }
    std::vector<std::vector<std::string>> runs;
    // The first run builds the programs; the next two must agree.
    for (int run = 0; run < 3; ++run)
    {
        g_DepthLog.clear();
        // Both records start empty in each run, so a run holds its own calls and nothing of the
        // previous one.
        m_Env->Device().ClearCalls();
        ExecuteDepthPass(PrepareDepthPass(Source(), nullptr, 0, false, {nullptr, -1}, false));
        ExecuteReplacementPass(PrepareReplacementPass(Source(), nullptr, 0, false, replacement, "RenderType"));
        runs.push_back(m_Env->Device().GetCallTexts());
        // The callback texts follow the device calls, so a single comparison covers both.
        runs.back().insert(runs.back().end(), g_DepthLog.begin(), g_DepthLog.end());
    }
    EXPECT_EQ(runs[1], runs[2]);
    // The damaged node sorts last in the depth pass.
    DepthPass* pass = PrepareDepthPass(Source(), nullptr, 0, false, {nullptr, -1}, false);
    SyncFence(pass->sortFence);
    ASSERT_EQ(pass->items.size(), 12u);
    // At z -2 the depth bits are 0x300 and the damaged node has 0x3FE, so it comes after the
    // eleven others.
    EXPECT_EQ(pass->items.back().nodeIndex, 7u);
    // The loop stops before the last item, which is node 7, and checks that the others ascend.
    for (size_t i = 1; i + 1 < pass->items.size(); ++i)
        EXPECT_LT(pass->items[i - 1].nodeIndex, pass->items[i].nodeIndex);
    pass->Release();
}
}  // namespace
