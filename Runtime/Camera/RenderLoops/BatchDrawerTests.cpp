/*
 * Checks which draws the batch drawer issues, in which order and with which values, against a
 * recording device instead of a real one. Nodes are built from a short text, and their callbacks
 * append a line to a shared log that the tests compare with expected strings. The fixture supplies
 * a material whose three passes allow runs, rule them out, or fail to become current. A typical
 * test calls Start, makes a pass current, sets per-draw values before each Add, and ends with
 * Flush. The log and the merge flag are globals, so they are reset before each test, and again for
 * each case where a test loops.
 */
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"

namespace
{
// What the test node type's callbacks saw, in order: "draw N" (node N drawn
// alone, with the model matrix the drawer set), "batch N,M,..." or "other
// N,M,..." (a run through one of the two batch callbacks), "alt N".
std::vector<std::string> g_DrawerLog;
// The dynamicBatching flag of the last run drawn through DrawerTestBatch; the other callbacks
// leave it alone.
bool g_DrawerRunMerges = false;

// Entries 2, 0 and 1 with kind "batch" give "batch 2,0,1". Subset indices are left out of the
// text.
std::string DrawerRunText(const char* kind, const BatchRunRecord& run)
{
    std::string text = kind;
    for (int i = 0; i < run.count; ++i)
        text += (i == 0 ? " " : ",") + std::to_string(run.entries[i].nodeIndex);
    return text;
}

// The subset is written only when it is not 0, so node 0 gives "draw 0" for subset 0 and "draw
// 0/2" for subset 2. A wrong model matrix adds a suffix, which makes each comparison of the log a
// check of the matrix too.
void DrawerTestDraw(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings&, int subsetIndex)
{
    // The drawer set the node's world matrix just before.
    const bool matrixSet = SameMatrixBits(GetGfxDevice().GetModelMatrix(), nodes[nodeIndex].rendererData.worldMatrix);
    g_DrawerLog.push_back("draw " + std::to_string(nodeIndex) + (subsetIndex != 0 ? "/" + std::to_string(subsetIndex) : "") +
                          (matrixSet ? "" : " (matrix not set)"));
}

void DrawerTestAlternateDraw(const RenderNode*, int nodeIndex, const ShaderChannelBindings&, int)
{
    g_DrawerLog.push_back("alt " + std::to_string(nodeIndex));
}

void DrawerTestBatch(const RenderNode*, const BatchRunRecord& run, const ShaderChannelBindings&)
{
    g_DrawerRunMerges = run.dynamicBatching;
    g_DrawerLog.push_back(DrawerRunText("batch", run));
}

// Nodes of kind 'O' share the draw callback with the others and differ in this function alone,
// which is enough to make another callback pair.
void DrawerTestOtherBatch(const RenderNode*, const BatchRunRecord& run, const ShaderChannelBindings&)
{
    g_DrawerLog.push_back(DrawerRunText("other", run));
}

// Nodes from a text: 'B' batchable, 'N' not batchable (both with the first
// callback pair), 'O' batchable with the other batch callback. Node i has the
// counting matrix 100 i.
std::vector<RenderNode> MakeDrawerNodes(const char* kinds)
{
    // The drawer keeps a pointer to the node array, so a test must keep the returned vector alive
    // and unresized until its last flush.
    std::vector<RenderNode> nodes(std::char_traits<char>::length(kinds));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        RenderNode& node = nodes[i];
        // The matrices differ from node to node, so drawing with a neighbour's matrix is noticed
        // by DrawerTestDraw.
        node.rendererData.worldMatrix = MakeCountingMatrix(100.0f * static_cast<float>(i));
        node.rendererData.transformType = 0;
        node.drawCallback = DrawerTestDraw;
        // A node of kind 'N' still has a batch callback; only the missing kRenderNodeBatchable
        // flag keeps it out of runs.
        node.batchDrawCallback = kinds[i] == 'O' ? DrawerTestOtherBatch : DrawerTestBatch;
        node.nodeFlags = kinds[i] == 'N' ? 0u : static_cast<uint32_t>(kRenderNodeBatchable);
    }
    return nodes;
}

// One subshader, three passes: a vertex program reading the Vertex channel;
// one reading only Normal; a grab pass, which yields no bindings (and grabs
// nothing here: no camera is rendering).
const char* DrawerShaderText()
{
    // The order of the passes must match PassKind, whose values serve as pass indices.
    return "Shader \"Test/DrawerPasses\" { SubShader {\n"
           " Pass { Program \"vp\" { SubProgram { Bind \"vertex\" Vertex \"v\" } }"
           " Program \"fp\" { SubProgram { \"f\" } } }\n"
           " Pass { Program \"vp\" { SubProgram { Bind \"normal\" Normal \"n\" } }"
           " Program \"fp\" { SubProgram { \"f\" } } }\n"
           " GrabPass { }\n"
           "} }";
}

class RenderLoops_BatchDrawer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The globals outlive a test, so entries left by the previous one would otherwise appear
        // in this one's log.
        g_DrawerLog.clear();
        g_DrawerRunMerges = false;
        m_Env.reset(new materialtest::MaterialEnvironment());
        // A grab pass is supported where render textures are.
        GetGraphicsCapabilities().hasRenderTextures = true;
        GetGraphicsCapabilities().maxRenderTextureSize = 256;
        m_Shader.reset(new materialtest::TextShader(DrawerShaderText()));
        // A failed assertion here leaves SetUp before m_Data is set; the test body is then skipped
        // but TearDown still runs, hence its null check.
        ASSERT_TRUE(m_Shader->built);
        m_Material.Reset(Material::NewFromShader(m_Shader->shader, 0));
        // The material data is retained here and released once in TearDown, before the material
        // and shader go.
        m_Data = m_Material->RetainSharedData();
        // A pass dropped while the shader is built would shift the indices behind PassKind, so the
        // count is checked up front.
        ASSERT_EQ(m_Data->shader->GetRuntimeShader()->GetActiveSubShader()->GetPassCount(), 3);
    }
    void TearDown() override
    {
        if (m_Data != nullptr)
            m_Data->Release(kMemMaterial);
        m_Material.Reset(nullptr);
        m_Shader.reset();
        m_Env.reset();
    }

    enum PassKind { kVertexPass = 0, kNormalOnlyPass = 1, kFailingPass = 2 };

    Tintwork::Pass& GetPass(PassKind kind)
    {
        return *m_Data->shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(kind);
    }
    // The enum value is used twice, to pick the pass and as its index. No grab texture cache is
    // given.
    bool Apply(BatchDrawer& drawer, PassKind kind, bool forbid = false)
    {
        return drawer.ApplyPass(*GetGlobalShaderPassContext(), *m_Data, m_Data->shader, GetPass(kind), kind, forbid,
                                nullptr);
    }

    RecordingGfxDevice& Device() { return m_Env->Device(); }

    std::unique_ptr<materialtest::MaterialEnvironment> m_Env;
    std::unique_ptr<materialtest::TextShader> m_Shader;
    materialtest::ScopedMaterial m_Material;
    SharedMaterialData* m_Data = nullptr;
};

TEST_F(RenderLoops_BatchDrawer, EntriesFormRunsOfBatchableNodesWithTheSameCallbacks)
{
    struct Case
    {
        const char* nodes;
        std::vector<std::string> expected;
    };
    // In "BOB" node 1 has another batch callback, so adding it flushes node 0, and node 2 flushes
    // node 1 in turn. Each run then holds one entry, and such a run goes through the draw
    // callback, which is why the log says "draw" and not "batch".
    const Case cases[] = {
        {"BBB", {"batch 0,1,2"}},
        {"B", {"draw 0"}},
        {"N", {"draw 0"}},
        // The first run is drawn alone, the middle node at once, the last one
        // starts a new run that the flush draws.
        {"BNB", {"draw 0", "draw 1", "draw 2"}},
        {"BBNBB", {"batch 0,1", "draw 2", "batch 3,4"}},
        // Another callback pair ends the run.
        {"BBOO", {"batch 0,1", "other 2,3"}},
        {"BOB", {"draw 0", "draw 1", "draw 2"}},
        {"NN", {"draw 0", "draw 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nodes);
        g_DrawerLog.clear();
        std::vector<RenderNode> nodes = MakeDrawerNodes(c.nodes);
        BatchDrawer drawer(Device());
        drawer.Start(nodes.data(), true);
        ASSERT_TRUE(Apply(drawer, kVertexPass));
        // Without this flag each node would be drawn singly, and a wrong log would say little
        // about the grouping itself.
        EXPECT_NE(drawer.GetFlags() & BatchDrawer::kFlagRunsAllowed, 0u);
        for (size_t i = 0; i < nodes.size(); ++i)
            drawer.Add(static_cast<uint32_t>(i), 0);
        // The last run is drawn only here, as the drawer's destructor discards queued entries:
        // without the flush "BBB" would log nothing.
        drawer.Flush();
        EXPECT_EQ(g_DrawerLog, c.expected);
        EXPECT_FALSE(drawer.HasQueuedEntries());
    }
}

TEST_F(RenderLoops_BatchDrawer, ARunRecordCarriesEntriesInOrderAndTheDynamicBatchingFlag)
{
    std::vector<RenderNode> nodes = MakeDrawerNodes("BBB");
    struct Case
    {
        bool dynamicBatching;
        bool forbid;
        bool merges;
    };
    // Merging needs both the drawer's setting and a pass that does not forbid it, so just the
    // first case expects true. Turning it off does not stop runs from forming: the log is the same
    // in all three cases.
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}})
    {
        g_DrawerLog.clear();
        // Starts from the opposite of the expected value, so the check fails if the batch callback
        // does not write the flag.
        g_DrawerRunMerges = !c.merges;
        BatchDrawer drawer(Device());
        drawer.Start(nodes.data(), c.dynamicBatching);
        ASSERT_TRUE(Apply(drawer, kVertexPass, c.forbid));
        // The nodes are added out of array order and with different subsets. The run must keep the
        // order of the Add calls, and a change of subset must not end it.
        drawer.Add(2, 1);
        drawer.Add(0, 3);
        drawer.Add(1, 0);
        EXPECT_TRUE(g_DrawerLog.empty()) << "batchable entries wait for the flush";
        EXPECT_EQ(drawer.GetQueuedEntryCount(), 3u);
        drawer.Flush();
        EXPECT_EQ(g_DrawerLog, std::vector<std::string>{"batch 2,0,1"});
        EXPECT_EQ(g_DrawerRunMerges, c.merges);
    }
}

TEST_F(RenderLoops_BatchDrawer, AnEntryDrawnAloneGetsItsWorldMatrixAndSubset)
{
    std::vector<RenderNode> nodes = MakeDrawerNodes("NB");
    // Only node 0 is mirrored, so the two recorded transform types differ and cannot be mixed up.
    nodes[0].rendererData.transformType = GfxDevice::kTransformFlagMirrored;
    BatchDrawer drawer(Device());
    drawer.Start(nodes.data(), true);
    ASSERT_TRUE(Apply(drawer, kVertexPass));
    // Drops what was recorded while the pass was set up, so the matrix calls counted below come
    // from the two draws.
    Device().ClearCalls();
    drawer.Add(0, 2);
    drawer.Add(1, 1);
    // Node 1 is batchable and has waited in the queue; as a run of one it takes the same path as
    // node 0, with its own matrix call.
    drawer.Flush();
    EXPECT_EQ(g_DrawerLog, (std::vector<std::string>{"draw 0/2", "draw 1/1"}));
    const std::vector<const RecordedGfxCall*> matrices = Device().GetCallsTo(kGfxOp_SetModelMatrixAndFlags);
    ASSERT_EQ(matrices.size(), 2u);
    EXPECT_EQ(matrices[0]->arguments[1].text, "4") << "the node's transform type, mirrored bit included";
    EXPECT_EQ(matrices[1]->arguments[1].text, "0");
}

TEST_F(RenderLoops_BatchDrawer, EntriesAfterAFailedPassDrawNothingUntilTheNextPass)
{
    std::vector<RenderNode> nodes = MakeDrawerNodes("BBN");
    BatchDrawer drawer(Device());
    drawer.Start(nodes.data(), true);
    // The grab pass yields no channel bindings, which is what makes ApplyPass return false.
    EXPECT_FALSE(Apply(drawer, kFailingPass));
    EXPECT_EQ(drawer.GetChannelBindings(), nullptr);
    EXPECT_EQ(drawer.GetFlags() & BatchDrawer::kFlagRunsAllowed, 0u);
    // These entries must be dropped and not queued: queued ones would be drawn later, under a pass
    // they were not added for.
    for (uint32_t i = 0; i < 3; ++i)
        drawer.Add(i, 0);
    drawer.Flush();
    EXPECT_TRUE(g_DrawerLog.empty());
    EXPECT_FALSE(drawer.HasQueuedEntries());

    // A successful pass set-up is enough to resume drawing, without another Start. The log then
    // holds only the entries added from here on.
    ASSERT_TRUE(Apply(drawer, kVertexPass));
    for (uint32_t i = 0; i < 3; ++i)
        drawer.Add(i, 0);
    drawer.Flush();
    EXPECT_EQ(g_DrawerLog, (std::vector<std::string>{"batch 0,1", "draw 2"}));
}

TEST_F(RenderLoops_BatchDrawer, APassThatDoesNotReadTheVertexChannelNeverFormsRuns)
{
    std::vector<RenderNode> nodes = MakeDrawerNodes("BBB");
    BatchDrawer drawer(Device());
    drawer.Start(nodes.data(), true);
    // Unlike the failing pass, this one does become current and has bindings, so the nodes are
    // drawn, only never as a run.
    ASSERT_TRUE(Apply(drawer, kNormalOnlyPass));
    ASSERT_NE(drawer.GetChannelBindings(), nullptr);
    EXPECT_NE(drawer.GetChannelBindings()->channelMask & (1u << kShaderChannelNormal), 0u);
    EXPECT_EQ(drawer.GetFlags() & BatchDrawer::kFlagRunsAllowed, 0u);
    // The log is checked after each Add, since after the flush alone queued single entries and
    // immediate draws would look the same.
    for (uint32_t i = 0; i < 3; ++i)
    {
        drawer.Add(i, 0);
        EXPECT_EQ(g_DrawerLog.size(), i + 1) << "drawn at once";
    }
    drawer.Flush();
    EXPECT_EQ(g_DrawerLog, (std::vector<std::string>{"draw 0", "draw 1", "draw 2"}));
}

TEST_F(RenderLoops_BatchDrawer, PerDrawValuesAreUploadedOncePerDrawAndAChangeFlushesTheRun)
{
    std::vector<RenderNode> nodes = MakeDrawerNodes("BBBB");
    std::vector<std::string> uploads;
    // Records the size of the draw log at the moment of each upload, which shows that the values
    // arrive before the draw that needs them. A batch counts as one draw however many nodes it
    // holds.
    Device().scripts.UploadProgramConstants = [&](const ShaderPropertySheet& sheet) {
        uploads.push_back(std::to_string(sheet.GetPropertyCount()) + " values after " +
                          std::to_string(g_DrawerLog.size()) + " draws");
    };
    BatchDrawer drawer(Device());
    drawer.Start(nodes.data(), true);
    ASSERT_TRUE(Apply(drawer, kVertexPass));
    SHTracker sh;
    LODFadeTracker fade;
    sh.Begin(drawer);
    fade.Begin(drawer);

    SphericalHarmonicsL2 first;
    first[0] = 1.0f;
    SphericalHarmonicsL2 second;
    second[0] = 2.0f;
    const SphericalHarmonicsL2* perNode[4] = {&first, &first, &second, &second};
    // The fade stays at 0 for the first three nodes and adds nothing to their uploads, so node 0
    // uploads 7 values and not 8.
    const float fades[4] = {0.0f, 0.0f, 0.0f, 0.5f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Values come before Add: a change flushes the entries queued so far, with their old
        // values, and applies to the entry added next.
        sh.Set(drawer, *perNode[i]);
        fade.Set(drawer, fades[i]);
        drawer.Add(i, 0);
    }
    drawer.Flush();

    // SH for node 0: seven vectors in one upload; node 1 adds nothing; node
    // 2's SH flushes the run of 0 and 1 first; node 3's fade flushes node 2.
    EXPECT_EQ(g_DrawerLog, (std::vector<std::string>{"batch 0,1", "draw 2", "draw 3"}));
    // The last upload holds the fade alone, because the sheet was emptied after the upload for
    // node 2 and its coefficients are not sent again for node 3.
    EXPECT_EQ(uploads, (std::vector<std::string>{"7 values after 0 draws", "7 values after 1 draws",
                                                 "1 values after 2 draws"}));
    EXPECT_FALSE(drawer.HasPendingPerDrawValues());
    // Emptying the sheet does not reset the device's built-in value, which keeps the last fade
    // written.
    EXPECT_EQ(Device().GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnLODFade).x, 0.5f);
}

TEST_F(RenderLoops_BatchDrawer, ARewrittenEqualValueKeepsTheRun)
{
    // Lightmapped nodes get their scale-offsets written every time; only a
    // value that differs from the current one ends the run.
    std::vector<RenderNode> nodes = MakeDrawerNodes("BBB");
    const Vector4f scaleOffsets[3] = {Vector4f(0.5f, 0.5f, 0, 0), Vector4f(0.5f, 0.5f, 0, 0),
                                      Vector4f(0.5f, 0.5f, 0.5f, 0)};
    for (int i = 0; i < 3; ++i)
    {
        // Each node has a static lightmap and no dynamic one, so lightmapST is the only
        // scale-offset that changes here.
        nodes[i].rendererData.lightmapIndex = 0;
        nodes[i].rendererData.dynamicLightmapIndex = kNoLightmap;
        nodes[i].rendererData.lightmapST = scaleOffsets[i];
    }
    BatchDrawer drawer(Device());
    drawer.Start(nodes.data(), true);
    ASSERT_TRUE(Apply(drawer, kVertexPass));
    LightmapSTTracker lightmapST;
    lightmapST.Begin(drawer);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Node 1 writes the same four numbers the device already holds, so node 0 stays queued and
        // both form a run. Node 2 differs in z (0.5 against 0), which flushes them first.
        lightmapST.Set(drawer, nodes[i]);
        drawer.Add(i, 0);
    }
    drawer.Flush();
    EXPECT_EQ(g_DrawerLog, (std::vector<std::string>{"batch 0,1", "draw 2"}));
}

TEST_F(RenderLoops_BatchDrawer, DrawNodeWithPassCommitsValuesAndPicksTheAlternateCallback)
{
    std::vector<RenderNode> nodes = MakeDrawerNodes("BB");
    nodes[1].alternateDrawCallback = DrawerTestAlternateDraw;
    int uploads = 0;
    Device().scripts.UploadProgramConstants = [&](const ShaderPropertySheet&) { ++uploads; };
    BatchDrawer drawer(Device());
    // No pass is made current on the drawer itself in this test, so its channel bindings must
    // still be null at the end.
    drawer.Start(nodes.data(), true);
    SHTracker sh;
    sh.Begin(drawer);
    SphericalHarmonicsL2 coefficients;
    coefficients[3] = 0.25f;
    // Leaves values pending, so that the first DrawNodeWithPass has something to upload: exactly
    // one upload is expected.
    sh.Set(drawer, coefficients);

    SharedMaterialData& data = *m_Data;
    Tintwork::Pass& pass = GetPass(kVertexPass);
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    EXPECT_TRUE(drawer.DrawNodeWithPass(context, data, data.shader, pass, 0, nullptr, 0, 0, true));
    EXPECT_EQ(uploads, 1);
    // Node 0 above asked for the alternate callback but has none, so it fell back to "draw 0".
    // Node 1 has one and logs "alt 1" here, then "draw 1" when the next call does not ask for it.
    EXPECT_TRUE(drawer.DrawNodeWithPass(context, data, data.shader, pass, 0, nullptr, 1, 0, true));
    EXPECT_TRUE(drawer.DrawNodeWithPass(context, data, data.shader, pass, 0, nullptr, 1, 0, false));
    EXPECT_EQ(g_DrawerLog, (std::vector<std::string>{"draw 0", "alt 1", "draw 1"}));
    EXPECT_EQ(drawer.GetChannelBindings(), nullptr) << "the drawer's own pass is untouched";

    // Without bindings neither callback may run, so the log must stay at its three lines.
    EXPECT_FALSE(drawer.DrawNodeWithPass(context, data, data.shader, GetPass(kFailingPass), kFailingPass, nullptr, 0,
                                         0, false));
    EXPECT_EQ(g_DrawerLog.size(), 3u);
}

TEST_F(RenderLoops_BatchDrawer, WorldTransformSignSetsOnlyTheWComponent)
{
    // Four different starting numbers, none of them 1 or -1, make an overwritten component
    // visible.
    Device().GetBuiltinParamValues().SetVectorParam(kShaderVecQuarnWorldTransformParams, Vector4f(2, 3, 4, 5));
    Device().SetWorldTransformSign(true);
    const Vector4f& value = Device().GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnWorldTransformParams);
    EXPECT_EQ(value.w, -1.0f);
    EXPECT_EQ(value.x, 2.0f);
    EXPECT_EQ(value.z, 4.0f);
    Device().SetWorldTransformSign(false);
    // The value is fetched anew after the second call, so the check does not depend on the
    // reference taken earlier.
    EXPECT_EQ(Device().GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnWorldTransformParams).w, 1.0f);
}
}  // namespace
