/*
 * Checks the forward loop in two stages, on recorded data instead of pixels. The preparation tests
 * turn nodes, lights and probes into entries, let PrepareForwardRenderLoop choose subshaders,
 * light blocks and sorted items, and read these from the loop before releasing it. The execution
 * tests hand the prepared loop on to RunForwardExecution, or call an entry point that does both
 * stages, and compare what the callbacks logged. Those callbacks are plain functions, so they
 * write to globals that the fixture or the test clears first. Results of the sort may be read only
 * after its fence is synced.
 */
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
using forwardtest::ForwardLoopTest;
using forwardtest::LitPass;
using forwardtest::ShaderOf;

// The position in the table is the light mode's number in the sort flags, so 4 reads as
// ForwardBase. A number past the table gives "?" and shows up as a failed comparison, not as a
// read out of bounds.
const char* LightModeName(uint32_t mode)
{
    static const char* const kNames[] = {"Always", "Vertex", "VertexLM", "VertexLMRGBM", "ForwardBase", "ForwardAdd"};
    return mode < 6 ? kNames[mode] : "?";
}

// The items of a prepared list as "entry mode" texts, sorted (the sort
// order itself belongs to the comparators).
std::vector<std::string> ItemTexts(const ForwardShaderRenderLoop& loop)
{
    std::vector<std::string> texts;
    for (const RenderSortItem& item : loop.items)
    {
        // The light mode is a bit field inside the pass flags: the mask cuts it out and the shift
        // brings it down to a table index.
        const uint32_t mode = (item.passFlags & kSortLightModeMask) >> kSortLightModeShift;
        texts.push_back(std::to_string(item.entryIndex) + " " + LightModeName(mode));
    }
    // The order is that of the texts, so "0 ForwardAdd" comes before "0 ForwardBase" in the
    // expected lists although the base pass is drawn first.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Stops after the preparation: nothing is drawn, and the tests look straight into the returned
// loop.
class RenderLoops_ForwardPreparation : public ForwardLoopTest
{
protected:
    // Prepares the list, waits for the sort; the caller releases the loop.
    ForwardShaderRenderLoop* Prepare(std::vector<RenderObjectEntry>& entries, const ForwardLoopQuality& quality,
                                     bool opaque = true, int32_t path = 1)
    {
        ForwardRenderInputs inputs = MakeInputs();
        // Path 1 asks for the forward passes and path 0 for the vertex-lit ones.
        inputs.renderingPath = path;
        m_Inputs = inputs;
        JobFence fence;
        ForwardShaderRenderLoop* loop =
            PrepareForwardRenderLoop(inputs, entries.data(), entries.size(), opaque, quality, fence);
        // The items may still be moving until the fence is synced, so it has to happen before any
        // test reads them.
        SyncFence(fence);
        return loop;
    }
    ForwardRenderInputs m_Inputs;
};

// Every case builds one object at the origin with its own lights, then checks the items, the light
// counts, the chosen subshader and the pass bits together.
TEST_F(RenderLoops_ForwardPreparation, LightTablesGiveTheBaseAndAdditivePassItems)
{
    struct Case
    {
        const char* name;
        // 'D' directional, 'P' point light near the object.
        const char* lights;
        int pixelLimit;
        bool lightmapped;
        int32_t path;
        std::vector<std::string> items;
        int pixelLights;
        int vertexLights;
    };
    // The two counts do not split the light list between them: five point lights with a limit of 4
    // give 4 pixel and 2 vertex lights, six in all. Twelve lights on the vertex-lit path leave 8.
    // On the lightmapped object the third light is over the limit of 2 and is dropped instead of
    // becoming a vertex light.
    const Case cases[] = {
        {"no lights", "", 4, false, 1, {"0 ForwardBase"}, 0, 0},
        {"limit 0", "DPP", 0, false, 1, {"0 ForwardBase"}, 0, 2},
        {"limit 1, three point lights", "PPP", 1, false, 1, {"0 ForwardAdd", "0 ForwardBase"}, 1, 2},
        {"limit 2", "DPPP", 2, false, 1, {"0 ForwardAdd", "0 ForwardBase"}, 2, 2},
        {"five close automatic lights", "PPPPP", 4, false, 1, {"0 ForwardAdd", "0 ForwardBase"}, 4, 2},
        // Realtime lights on a lightmapped object are per-pixel or dropped.
        {"lightmapped", "PPP", 2, true, 1, {"0 ForwardAdd", "0 ForwardBase"}, 2, 0},
        {"vertex lit, twelve lights", "PPPPPPPPPPPP", 4, false, 0, {"0 Vertex"}, 0, 8},
        {"vertex lit, lightmapped", "PP", 4, true, 0, {"0 VertexLM"}, 0, 2},
    };
    SharedMaterialData* material = MakeMaterial(forwardtest::ForwardLitShader());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so lights, main light and nodes are reset by hand. A main
        // light left from a "D" case would otherwise be carried into a case that has only point
        // lights.
        ReleaseActiveLights(m_Active);
        m_Active.hasMainLight = false;
        m_Nodes.clear();
        RenderNode& node = AddNode(Vector3f(0.0f, 0.0f, 0.0f), material);
        // Index 0 is a real lightmap, so setting it is what makes the object lightmapped.
        if (c.lightmapped)
            node.rendererData.lightmapIndex = 0;
        std::vector<uint32_t> list;
        for (const char* k = c.lights; *k != '\0'; ++k)
        {
            // The place in the text becomes the light's x position, so later lights are farther
            // from the object at the origin.
            const float offset = static_cast<float>(k - c.lights);
            AddLight(*k == 'D' ? kLightDirectional : kLightPoint, Vector3f(offset, 1.0f, 0.0f));
            // The size before the push is the index of the light just added, which gives 0, 1, 2
            // and so on.
            list.push_back(static_cast<uint32_t>(list.size()));
        }
        SetSameLightList(list);

        std::vector<RenderObjectEntry> entries = MakeEntries();
        ForwardLoopQuality quality;
        quality.pixelLightCount = c.pixelLimit;
        ForwardShaderRenderLoop* loop = Prepare(entries, quality, true, c.path);
        EXPECT_EQ(ItemTexts(*loop), c.items);
        const PerObjectLights* block = loop->GetLightRecord(0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->pixelLightCount, c.pixelLights);
        EXPECT_EQ(block->vertexLightCount, c.vertexLights);
        // The choice is written back into the caller's list and the copy.
        const int expectedSubShader = c.path == 0 ? 1 : 0;
        // The test shader has its forward passes in subshader 0 and its vertex-lit ones in
        // subshader 1. Both the caller's entry and the loop's copy must carry the choice.
        EXPECT_EQ(entries[0].subShaderIndex, expectedSubShader);
        EXPECT_EQ(loop->entries[0].subShaderIndex, expectedSubShader);
        // Two drawn passes: the first carries the first-pass bit, both the
        // multi-pass bit.
        const bool multi = loop->items.size() == 2;
        // A single item also counts as a first pass, so the sum is 1 in every case, while the
        // multi-pass bit is set only when there are two items.
        uint32_t firstBits = 0;
        for (const RenderSortItem& item : loop->items)
        {
            firstBits += (item.passFlags & kSortFirstPass) != 0 ? 1u : 0u;
            EXPECT_EQ((item.passFlags & kSortMultiPass) != 0, multi);
        }
        EXPECT_EQ(firstBits, 1u);
        loop->Release();
    }
}

// Passes of light mode Always read no lighting: their blocks carry no SH
// (nor probe lighting), still choose the lights the draw compares, and
// objects no light reaches share one block per main light.
TEST_F(RenderLoops_ForwardPreparation, PassesThatReadNoLightingGetBlocksWithoutSHSharedWhereNoLightReaches)
{
    SharedMaterialData* unlit = MakeMaterial(ShaderOf("Test/Unlit", {LitPass("Always")}));
    SharedMaterialData* lit = MakeMaterial(forwardtest::ForwardLitShader());
    // Only the first coefficient is set, so one float is enough to tell a block with the ambient
    // SH from one without.
    m_Probes.ambientProbe.SetZero();
    m_Probes.ambientProbe.GetPtr()[0] = 0.5f;
    AddLight(kLightDirectional, Vector3f(0.0f, 5.0f, 0.0f));
    AddLight(kLightPoint, Vector3f(0.0f, 1.0f, 0.0f));
    // Nodes 0-2 unlit without lights in their lists, node 3 unlit with the
    // point light, node 4 lit, node 5 unlit on a layer the main light skips.
    for (int i = 0; i < 6; ++i)
        AddNode(Vector3f(static_cast<float>(i), 0.0f, 0.0f), i == 4 ? lit : unlit);
    // Layer 3 is the one bit missing from the main light's mask. The other nodes keep the main
    // light.
    m_Nodes[5].layer = 3;
    m_Active.lights[0].cullingMask = ~(1u << 3);
    // One list per node, in node order, holding indices into the active lights: 0 is the
    // directional light and 1 the point light.
    SetLightLists({{}, {}, {}, {1}, {0, 1}, {}});

    std::vector<RenderObjectEntry> entries = MakeEntries();
    ForwardLoopQuality quality;
    quality.pixelLightCount = 4;
    ForwardShaderRenderLoop* loop = Prepare(entries, quality, false);
    // These point into the loop's own records, so they must not be used after the Release at the
    // end.
    const PerObjectLights* blocks[6];
    for (int i = 0; i < 6; ++i)
    {
        blocks[i] = loop->GetLightRecord(i);
        ASSERT_NE(blocks[i], nullptr) << i;
    }
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    // Node 4 is left out because it is the lit one and is checked separately below.
    for (int i : {0, 1, 2, 3, 5})
    {
        // The 27 floats are 9 coefficients for each of the three colour channels.
        EXPECT_EQ(0, std::memcmp(blocks[i]->sh.GetPtr(), zero.GetPtr(), sizeof(float) * 27)) << i;
        EXPECT_EQ(1.0f, blocks[i]->lastPixelLightFade) << i;
    }
    // The addresses are compared, not the contents: the three nodes have to share a single block.
    EXPECT_EQ(blocks[0], blocks[1]);
    EXPECT_EQ(blocks[0], blocks[2]);
    EXPECT_EQ(&m_Active.lights[0], blocks[0]->mainLight);
    EXPECT_EQ(0, blocks[0]->pixelLightCount + blocks[0]->vertexLightCount);
    // A light in the list still makes a block of its own with that light.
    EXPECT_NE(blocks[3], blocks[0]);
    EXPECT_EQ(1, blocks[3]->pixelLightCount + blocks[3]->vertexLightCount);
    // The two states are equal in all but the block, so the difference can come only from the
    // lights.
    EXPECT_TRUE(ForwardItemStateDiffers(ForwardItemState{nullptr, nullptr, nullptr, 0, 0, 0, blocks[0]},
                                        ForwardItemState{nullptr, nullptr, nullptr, 0, 0, 0, blocks[3]}));
    // Another main light: another block.
    EXPECT_NE(blocks[5], blocks[0]);
    EXPECT_EQ(nullptr, blocks[5]->mainLight);
    // The lit object keeps its ambient SH.
    EXPECT_EQ(0.5f, blocks[4]->sh.GetPtr()[0]);
    loop->Release();
}

// Three kinds of entry are followed through three preparations: first with soft vegetation off,
// then on, then with a light added.
TEST_F(RenderLoops_ForwardPreparation, PassesThatCannotBeDrawnGetNoItems)
{
    // A soft-vegetation pass beside the base pass; a shader of only an
    // additive pass; a shader with no forward or vertex-lit subshader.
    SharedMaterialData* vegetation = MakeMaterial(ShaderOf(
        "Test/Vegetation", {LitPass("ForwardBase") + LitPass("Always", "\"RequireOptions\"=\"SoftVegetation\"")}));
    SharedMaterialData* additiveOnly = MakeMaterial(ShaderOf("Test/AddOnly", {LitPass("ForwardAdd")}));
    SharedMaterialData* casterOnly = MakeMaterial(ShaderOf("Test/CasterOnly", {LitPass("ShadowCaster")}));
    AddNode(Vector3f(0.0f, 0.0f, 0.0f), vegetation);
    AddNode(Vector3f(1.0f, 0.0f, 0.0f), additiveOnly);
    AddNode(Vector3f(2.0f, 0.0f, 0.0f), casterOnly);
    SetSameLightList({});

    ForwardLoopQuality quality;
    // With the option off, the pass that requires it drops out and the base pass of the same
    // shader stays.
    quality.softVegetation = false;
    std::vector<RenderObjectEntry> entries = MakeEntries();
    ForwardShaderRenderLoop* loop = Prepare(entries, quality);
    EXPECT_EQ(ItemTexts(*loop), (std::vector<std::string>{"0 ForwardBase"}));
    // The additive-only entry has a light block but no items; the caster-only
    // one has neither and keeps its subshader unchosen.
    EXPECT_NE(loop->GetLightRecord(1), nullptr);
    EXPECT_EQ(loop->GetLightRecord(2), nullptr);
    EXPECT_EQ(entries[2].subShaderIndex, kNoSubShaderChosen);
    loop->Release();

    quality.softVegetation = true;
    // The preparation writes its choice into the entries, so each run starts from fresh ones.
    entries = MakeEntries();
    loop = Prepare(entries, quality);
    EXPECT_EQ(ItemTexts(*loop), (std::vector<std::string>{"0 Always", "0 ForwardBase"}));
    loop->Release();

    // One extra light gives the additive-only entry its one item.
    AddLight(kLightPoint, Vector3f(1.0f, 1.0f, 0.0f));
    // The light is in the list of every node, yet only entry 1 gains an item, because the
    // vegetation shader has no ForwardAdd pass and the caster-only one has no subshader to choose.
    SetSameLightList({0});
    entries = MakeEntries();
    loop = Prepare(entries, quality);
    EXPECT_EQ(ItemTexts(*loop), (std::vector<std::string>{"0 Always", "0 ForwardBase", "1 ForwardAdd"}));
    loop->Release();
}

// The bounds of the receivers may grow only if the list is opaque, the camera has shadows and the
// quality has them turned on.
TEST_F(RenderLoops_ForwardPreparation, ShadowReceiversGrowTheMainLightBoundsOnlyWhenShadowsAreUsed)
{
    SharedMaterialData* material = MakeMaterial(forwardtest::ForwardLitShader());
    AddNode(Vector3f(0.0f, 0.0f, 0.0f), material);
    AddNode(Vector3f(4.0f, 0.0f, 0.0f), material);
    RenderNode& far = AddNode(Vector3f(0.0f, 0.0f, 500.0f), material);
    RenderNode& notReceiving = AddNode(Vector3f(-4.0f, 0.0f, 0.0f), material);
    // This node is near enough to count, so only the cleared bit keeps it out of the bounds.
    notReceiving.rendererData.rendererFlags &= ~kReceiveShadowsBit;
    (void)far;
    ActiveLight& sun = AddLight(kLightDirectional, Vector3f(0.0f, 10.0f, 0.0f), 1.0f, kLightRenderModeAuto, true);
    SetSameLightList({0});

    // The radius and its square are separate fields and must agree: 20 * 20 = 400. The node at z =
    // 500 lies far outside this sphere.
    ShadowRangeInputs range{};
    range.hasSphere = true;
    range.sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    range.sphereRadius = 20.0f;
    range.sphereRadiusSq = 400.0f;

    ForwardLoopQuality quality;
    quality.shadows = 1;
    quality.shadowDistance = 20.0f;
    struct Case
    {
        bool opaque;
        bool cameraShadows;
        int shadows;
        bool expectMain;
    };
    // The first case meets all conditions and each of the others breaks exactly one of them.
    for (const Case& c : {Case{true, true, 1, true}, Case{false, true, 1, false}, Case{true, false, 1, false},
                          Case{true, true, 0, false}})
    {
        SCOPED_TRACE(testing::Message() << c.opaque << c.cameraShadows << c.shadows);
        ForwardRenderInputs inputs = MakeInputs();
        inputs.cameraHasShadows = c.cameraShadows;
        inputs.shadowRange = &range;
        quality.shadows = c.shadows;
        std::vector<RenderObjectEntry> entries = MakeEntries();
        JobFence fence;
        ForwardShaderRenderLoop* loop =
            PrepareForwardRenderLoop(inputs, entries.data(), entries.size(), c.opaque, quality, fence);
        SyncFence(fence);
        // The address of the light is compared, which works because no light is added after the
        // reference was taken.
        EXPECT_EQ(loop->mainShadowLight, c.expectMain ? &sun : nullptr);
        if (c.expectMain)
        {
            // The two receivers in range; not the far one nor the one that
            // does not receive.
            EXPECT_EQ(loop->receiverBoundsMin, Vector3f(-0.5f, -0.5f, -0.5f));
            // The receivers at x = 0 and x = 4 reach half a unit to each side, which gives -0.5 to
            // 4.5. The node at x = -4 would have pulled the minimum to -4.5, and the far one would
            // have stretched z past 500.
            EXPECT_EQ(loop->receiverBoundsMax, Vector3f(4.5f, 0.5f, 0.5f));
            // Without shadow services no light gets shadows.
            EXPECT_EQ(PrepareShadowedLights(*loop, loop->mainShadowLight), nullptr);
        }
        loop->Release();
    }
}

TEST_F(RenderLoops_ForwardPreparation, AddShadowReceiverDropsLocalLightsBeyondTheShadowRangePlusTheirRange)
{
    // Identity world-to-camera: the depth in front of the camera is -z.
    const Matrix4x4f worldToCamera = Matrix4x4f::identity;
    // Each AddLight may move the earlier lights: take references after all.
    AddLight(kLightPoint, Vector3f(0.0f, 0.0f, -30.0f), 1.0f, kLightRenderModeAuto, true, 5.0f);
    // This one is 24 deep with a range of 5, so it reaches back to 19, inside the shadow range of
    // 20. The directional light after it is kept at depth 1000 because the distance test applies
    // to local lights only.
    AddLight(kLightPoint, Vector3f(0.0f, 0.0f, -24.0f), 1.0f, kLightRenderModeAuto, true, 5.0f);
    AddLight(kLightDirectional, Vector3f(0.0f, 0.0f, -1000.0f), 1.0f, kLightRenderModeAuto, true);
    const ActiveLight& far = m_Active.lights[0];
    const ActiveLight& reaching = m_Active.lights[1];
    const ActiveLight& sun = m_Active.lights[2];

    dynamic_array<ShadowedLight> records(kMemTempAlloc);
    const Vector3f boxMin(0.0f, 0.0f, 0.0f), boxMax(1.0f, 1.0f, 1.0f);
    AddShadowReceiver(boxMin, boxMax, far, worldToCamera, records, 20.0f);
    EXPECT_TRUE(records.empty()) << "30 - 5 lies beyond the shadow range 20";
    AddShadowReceiver(boxMin, boxMax, reaching, worldToCamera, records, 20.0f);
    AddShadowReceiver(boxMin, boxMax, sun, worldToCamera, records, 20.0f);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].light, &reaching);
    EXPECT_EQ(records[1].light, &sun);
    // A new record starts with no culling result and no cached shadow map.
    EXPECT_EQ(records[0].casterCulling, nullptr);
    EXPECT_EQ(records[0].cachedShadowMap, nullptr);

    // A second receiver of a light grows its record.
    AddShadowReceiver(Vector3f(-2.0f, 0.5f, 0.0f), Vector3f(0.5f, 3.0f, 0.5f), reaching, worldToCamera, records, 20.0f);
    // The count is still 2: a light that already has a record must not get a second one.
    ASSERT_EQ(records.size(), 2u);
    // The union is taken per axis: the minimum is (min(0, -2), min(0, 0.5), min(0, 0)) and the
    // maximum (max(1, 0.5), max(1, 3), max(1, 0.5)).
    EXPECT_EQ(records[0].receiverBoundsMin, Vector3f(-2.0f, 0.0f, 0.0f));
    EXPECT_EQ(records[0].receiverBoundsMax, Vector3f(1.0f, 3.0f, 1.0f));
}

// Two light blocks side by side, compared through ForwardItemStateDiffers.
struct BlockPair
{
    // The light pointers of a block lie directly behind the struct, so each buffer has room for
    // two of them, one pixel and one vertex light. The alignment is that of the pointers.
    alignas(8) uint8_t a[sizeof(PerObjectLights) + 2 * sizeof(void*)];
    alignas(8) uint8_t b[sizeof(PerObjectLights) + 2 * sizeof(void*)];

    // Only a view onto the raw bytes; nothing is constructed, so the block must be filled before
    // it is read.
    PerObjectLights& A() { return *reinterpret_cast<PerObjectLights*>(a); }
    PerObjectLights& B() { return *reinterpret_cast<PerObjectLights*>(b); }
};

TEST(RenderLoops_ForwardItemState, StatesDifferByMaterialPassWordsAndLightBlocks)
{
    ActiveLight lights[3] = {};
    // Zeroes the block with its pointer tail first, then sets the fields. Two filled blocks
    // therefore start out with the same contents at different addresses.
    auto fill = [&](PerObjectLights& block) {
        std::memset(static_cast<void*>(&block), 0, sizeof(block) + 2 * sizeof(void*));
        block.mainLight = &lights[0];
        block.pixelLightCount = 1;
        block.vertexLightCount = 1;
        block.lastPixelLightFade = 0.5f;
        block.lastVertexLightFade = 1.0f;
        block.mainLightOcclusion = 1.0f;
        // Pixel lights come before vertex lights in the tail, so the first pointer is the pixel
        // light and the second the vertex light.
        const ActiveLight* refs[2] = {&lights[1], &lights[2]};
        std::memcpy(reinterpret_cast<uint8_t*>(&block) + sizeof(PerObjectLights), refs, sizeof(refs));
    };
    struct Case
    {
        const char* name;
        // Each case changes either the next state or its block, and the lights are passed along
        // for the changes that point to another one.
        void (*change)(ForwardItemState& next, PerObjectLights& block, ActiveLight* lights);
        bool differs;
    };
    // The fades are compared with a tolerance: 0.5000005 is 5e-7 away from 0.5 and counts as
    // equal, 0.5001 is 1e-4 away and does not.
    const Case cases[] = {
        {"equal", [](ForwardItemState&, PerObjectLights&, ActiveLight*) {}, false},
        {"pixel fade within 1e-6",
         [](ForwardItemState&, PerObjectLights& b, ActiveLight*) { b.lastPixelLightFade = 0.5000005f; }, false},
        {"pixel fade beyond 1e-6",
         [](ForwardItemState&, PerObjectLights& b, ActiveLight*) { b.lastPixelLightFade = 0.5001f; }, true},
        {"vertex fade", [](ForwardItemState&, PerObjectLights& b, ActiveLight*) { b.lastVertexLightFade = 0.9f; },
         true},
        {"main light", [](ForwardItemState&, PerObjectLights& b, ActiveLight* l) { b.mainLight = &l[1]; }, true},
        {"light count", [](ForwardItemState&, PerObjectLights& b, ActiveLight*) { b.vertexLightCount = 0; }, true},
        {"other pixel light",
         [](ForwardItemState&, PerObjectLights& b, ActiveLight* l) {
             // Overwrites only the first pointer of the tail. The counts stay the same, so the
             // comparison has to look at the pointers themselves.
             const ActiveLight* ref = &l[0];
             std::memcpy(reinterpret_cast<uint8_t*>(&b) + sizeof(PerObjectLights), &ref, sizeof(ref));
         },
         true},
        {"no block", [](ForwardItemState& s, PerObjectLights&, ActiveLight*) { s.lights = nullptr; }, true},
        {"state word", [](ForwardItemState& s, PerObjectLights&, ActiveLight*) { s.stateWord |= 1u << 15; }, true},
        {"lightmap word", [](ForwardItemState& s, PerObjectLights&, ActiveLight*) { s.lightmapWord = 3; }, true},
        {"pass",
         [](ForwardItemState& s, PerObjectLights&, ActiveLight*) {
             // Any address other than null will do here, because the pass is compared and not
             // read.
             s.pass = reinterpret_cast<const Tintwork::Pass*>(&s);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlockPair blocks;
        fill(blocks.A());
        fill(blocks.B());
        ForwardItemState previous{};
        // Both 16-bit halves are 0xFFFF, so the case that sets the word to 3 differs from it.
        previous.lightmapWord = 0xFFFFFFFFu;
        previous.lights = &blocks.A();
        ForwardItemState next = previous;
        // The states point to two separate blocks, so the "equal" case passes only if the contents
        // are compared and not the addresses.
        next.lights = &blocks.B();
        c.change(next, blocks.B(), lights);
        EXPECT_EQ(ForwardItemStateDiffers(previous, next), c.differs);
    }
}

TEST(RenderLoops_ForwardItemState, BuildTakesTheSlotMaterialTransformAndFade)
{
    // The addresses are made up and serve only to tell the slots apart; they must not be
    // dereferenced.
    RenderNodeMaterial slots[2] = {{reinterpret_cast<SharedMaterialData*>(0x10), -1},
                                   {reinterpret_cast<SharedMaterialData*>(0x20), -1}};
    RenderNode node{};
    node.materials = slots;
    node.materialCount = 2;
    node.rendererData.transformType = GfxDevice::kTransformFlagMirrored;
    node.rendererData.lightmapIndex = 3;
    node.rendererData.dynamicLightmapIndex = 0xFFFF;
    node.lodFade = -0.25f;
    RenderObjectEntry entry{};
    // Slot 1 is chosen so that a build that took the first slot would fail.
    entry.materialSlot = 1;
    entry.subShaderIndex = 2;
    ForwardItemState state;
    BuildForwardItemState(state, node, entry);
    EXPECT_EQ(state.material, slots[1].sharedData);
    // The low bits hold the subshader index 2 and the flags are added above it. The fade of -0.25
    // sets two flags, one for fading at all and one for its sign.
    EXPECT_EQ(state.stateWord, 2u | ForwardItemState::kMirrored | ForwardItemState::kLODFading |
                                   ForwardItemState::kLODFadeNegative);
    // The static index lies in the low half and the dynamic one in the high half, which gives
    // 0xFFFF0003.
    EXPECT_EQ(state.lightmapWord, 3u | (0xFFFFu << 16));
    // The node and the entry say nothing about the pass or the light block, so both are null after
    // the build.
    EXPECT_EQ(state.pass, nullptr);
    EXPECT_EQ(state.lights, nullptr);
}
}  // namespace

namespace
{
// What the execution showed: the events the camera loop's hook saw, and the
// draws of the test nodes with the device state they were drawn in.
std::vector<std::string> g_ForwardLog;

// Logs the number alone. The camera must not be touched here, because the tests pass the address
// of an int in its place.
void ForwardTestEvent(Camera&, int32_t event)
{
    g_ForwardLog.push_back("event " + std::to_string(event));
}

// " scissor x,y,w,h" while the scissor is on; " sh" while the SH values are
// not zero.
std::string ForwardDrawState()
{
    GfxDevice& device = GetGfxDevice();
    std::string text;
    if (device.IsScissorOn())
    {
        const RectInt box = device.GetScissorBox();
        text += " scissor " + std::to_string(box.x) + "," + std::to_string(box.y) + "," + std::to_string(box.width) +
                "," + std::to_string(box.height);
    }
    // Only one of the SH vectors is read. The tests that use it set the ambient light in all three
    // channels, so this one is enough to show it.
    const Vector4f& sh = device.GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnSHAr);
    if (sh.x != 0.0f || sh.y != 0.0f || sh.z != 0.0f || sh.w != 0.0f)
        text += " sh";
    return text;
}

// The state is read at the moment of the draw, so the log shows what the loop had set for this
// very item.
void ForwardTestDraw(const RenderNode*, int nodeIndex, const ShaderChannelBindings&, int)
{
    g_ForwardLog.push_back("draw " + std::to_string(nodeIndex) + ForwardDrawState());
}

void ForwardTestBatch(const RenderNode*, const BatchRunRecord& run, const ShaderChannelBindings&)
{
    std::string text = "batch";
    // Gives the node indices of the run in draw order, as in "batch 0,1".
    for (int i = 0; i < run.count; ++i)
        text += (i == 0 ? " " : ",") + std::to_string(run.entries[i].nodeIndex);
    g_ForwardLog.push_back(text + ForwardDrawState() + (run.dynamicBatching ? " merged" : ""));
}

// Runs the prepared list to its end on the recording device and turns the result into a list of
// texts.
class RenderLoops_ForwardExecution : public ForwardLoopTest
{
protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        g_ForwardLog.clear();
        // The hooks are global, so they are saved before the event hook is replaced and put back
        // in TearDown.
        m_SavedHooks = GetRenderLoopPassHooks();
        GetRenderLoopPassHooks().cameraEvent = ForwardTestEvent;
    }
    void TearDown() override
    {
        GetRenderLoopPassHooks() = m_SavedHooks;
        ForwardLoopTest::TearDown();
    }

    // Prepares and executes the list on the recording device, as the camera
    // loop runs it.
    void Run(std::vector<RenderObjectEntry>& entries, bool opaque, bool afterDeferred, bool clearTarget,
             const ForwardLoopQuality& quality = ForwardLoopQuality())
    {
        ForwardRenderInputs inputs = MakeInputs();
        // Never dereferenced: the hooks and services only log.
        inputs.camera = reinterpret_cast<Camera*>(&m_CameraStandIn);
        JobFence fence;
        ForwardShaderRenderLoop* loop =
            PrepareForwardRenderLoop(inputs, entries.data(), entries.size(), opaque, quality, fence);
        // The fence is still open here and goes on to RunForwardExecution with the loop. The loop
        // is not used or released after that call.
        const ActiveLight* main = PrepareShadowedLights(*loop, loop->mainShadowLight);
        RunForwardExecution(loop, fence, main, afterDeferred, clearTarget, opaque, 0);
    }

    RecordingGfxDevice& Device() { return m_Env->Device(); }

    RenderLoopPassHooks m_SavedHooks{};
    // Its address stands in for a camera, which gives the inputs a pointer that is not null.
    int m_CameraStandIn = 0;
};

// Projector nodes after the nodes are drawn once, by the list whose queues
// hold them; those of the opaque queues are left out once a deferred loop
// drew them.
std::vector<int> g_ProjectorDraws;
// Notes the index alone, so the order and the number of the projector draws can be compared
// directly.
void NoteProjectorDraw(const RenderNode*, int nodeIndex, ShaderPassContext&)
{
    g_ProjectorDraws.push_back(nodeIndex);
}

TEST_F(RenderLoops_ForwardExecution, ProjectorNodesDrawInTheListOfTheirQueueUnlessADeferredLoopDrewTheOpaqueOnes)
{
    forwardtest::RecordingForwardServices services;
    RenderNodeCustomDraw record{NoteProjectorDraw};
    std::vector<RenderNode> projectors(2);
    std::memset(static_cast<void*>(projectors.data()), 0, sizeof(RenderNode) * projectors.size());
    // For a projector node the layer field carries the render queue: 2001 belongs to the opaque
    // list and 3000 to the transparent one.
    const uint32_t queues[2] = {2001, 3000};
    for (int i = 0; i < 2; ++i)
    {
        projectors[i].producerKind = 1;
        projectors[i].layer = queues[i];
        projectors[i].customData = &record;
    }
    struct Case
    {
        bool opaque;
        bool drawnByDeferred;
        std::vector<int> draws;
    };
    // Only the opaque list after a deferred loop draws nothing. The transparent projector is drawn
    // in both cases, since the deferred loop drew only the opaque ones.
    const Case cases[] = {
        {true, false, {0}},
        {false, false, {1}},
        {true, true, {}},
        {false, true, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.opaque ? "opaque" : "transparent") + (c.drawnByDeferred ? " after deferred" : ""));
        g_ProjectorDraws.clear();
        ForwardRenderInputs inputs = MakeInputs();
        inputs.camera = reinterpret_cast<Camera*>(&m_CameraStandIn);
        inputs.nodes = projectors.data();
        // With no ordinary nodes the projectors start at index 0, so the logged index is also the
        // place in the array.
        inputs.nodeCount = 0;
        inputs.projectorNodeCount = 2;
        inputs.opaqueProjectorsDrawn = c.drawnByDeferred;
        std::vector<RenderObjectEntry> entries;
        JobFence fence;
        ForwardShaderRenderLoop* loop =
            PrepareForwardRenderLoop(inputs, entries.data(), entries.size(), c.opaque, ForwardLoopQuality(), fence);
        const ActiveLight* main = PrepareShadowedLights(*loop, loop->mainShadowLight);
        RunForwardExecution(loop, fence, main, c.drawnByDeferred, false, c.opaque, 0);
        EXPECT_EQ(g_ProjectorDraws, c.draws);
    }
}

// Even without items the loop has to do its work around the draws, and the clear happens only when
// it is asked for.
TEST_F(RenderLoops_ForwardExecution, AnEmptyListStillFiresItsEventsAndDrawsOneEmptyRange)
{
    forwardtest::RecordingForwardServices services;
    struct Case
    {
        bool opaque;
        bool clear;
        std::vector<std::string> log;
    };
    // The opaque list is framed by events 10 and 11, the transparent one by 16 and 17.
    const Case cases[] = {
        {true, true, {"clear", "ambient", "event 10", "event 11"}},
        {true, false, {"ambient", "event 10", "event 11"}},
        {false, false, {"ambient", "event 16", "event 17"}},
    };
    for (const Case& c : cases)
    {
        g_ForwardLog.clear();
        services.log.clear();
        Device().ClearCalls();
        std::vector<RenderObjectEntry> entries;
        Run(entries, c.opaque, false, c.clear);
        // The two logs are joined one after the other, so the comparison fixes the order within
        // each log but not between them.
        std::vector<std::string> log = services.log;
        log.insert(log.end(), g_ForwardLog.begin(), g_ForwardLog.end());
        EXPECT_EQ(log, c.log);
        // One range: the scissor state is remembered once.
        EXPECT_EQ(Device().CountCalls(kGfxOp_IsScissorOn), 1);
    }
}

// Two objects and two point lights with separate screen corners show which draws are joined, which
// stay single and what scissor each one gets.
TEST_F(RenderLoops_ForwardExecution, AdditiveItemsDrawAloneInsideEachLightScissorAndBaseItemsBatch)
{
    SharedMaterialData* material = MakeMaterial(forwardtest::ForwardLitShader());
    AddNode(Vector3f(0.0f, 0.0f, 0.0f), material, ForwardTestDraw, ForwardTestBatch);
    AddNode(Vector3f(1.0f, 0.0f, 0.0f), material, ForwardTestDraw, ForwardTestBatch);
    AddLight(kLightDirectional, Vector3f(0.0f, 5.0f, 0.0f));
    ActiveLight& left = AddLight(kLightPoint, Vector3f(-1.0f, 1.0f, 0.0f));
    // The rectangle is written before the next AddLight, which may move this light. On the 64 x 64
    // target it becomes 0,0,32,32 and the one below 32,32,32,32.
    left.screenRect[0] = Vector4f(0.0f, 0.0f, 0.5f, 0.5f);
    ActiveLight& right = AddLight(kLightPoint, Vector3f(2.0f, 1.0f, 0.0f));
    right.screenRect[0] = Vector4f(0.5f, 0.5f, 0.5f, 0.5f);
    SetSameLightList({0, 1, 2});
    // Ambient light that the base passes get as SH and additive ones do not.
    m_Probes.ambientProbe.SetZero();
    // Coefficient 0 of each colour channel, as each channel takes 9 places in a row.
    for (int c = 0; c < 3; ++c)
        m_Probes.ambientProbe[9 * c] = 1.0f;

    struct Case
    {
        bool afterDeferred;
        const char* batch;
    };
    // After a deferred path the base items still form one run, but it is no longer marked for
    // dynamic batching.
    for (const Case& c : {Case{false, "batch 0,1 sh merged"}, Case{true, "batch 0,1 sh"}})
    {
        SCOPED_TRACE(c.afterDeferred ? "after a deferred path" : "forward path");
        g_ForwardLog.clear();
        Device().ClearCalls();
        std::vector<RenderObjectEntry> entries = MakeEntries();
        // The value itself does not matter; the two entries need the same one to land in one run.
        for (RenderObjectEntry& entry : entries)
            entry.materialInstanceID = 7;
        Run(entries, true, c.afterDeferred, false);
        // Both base items first (first passes sort first), batched; then each
        // object once per additional light, alone, in that light's scissor,
        // without the object's SH.
        EXPECT_EQ(g_ForwardLog, (std::vector<std::string>{"event 10", c.batch, "draw 0 scissor 0,0,32,32",
                                                           "draw 0 scissor 32,32,32,32", "draw 1 scissor 0,0,32,32",
                                                           "draw 1 scissor 32,32,32,32", "event 11"}));
        // The scissor goes back off after each light and stays off.
        EXPECT_EQ(Device().CountCalls(kGfxOp_SetScissorBox), 4);
        EXPECT_GE(Device().CountCalls(kGfxOp_TurnOffScissor), 4);
        EXPECT_FALSE(Device().IsScissorOn());
    }
}
}  // namespace

namespace
{
// Goes in through the installed hook, with a context and culling results in place of the inputs
// the other tests fill themselves.
TEST_F(RenderLoops_ForwardExecution, TheInstalledHookDrawsAContextListAndWritesTheSubShadersBack)
{
    SharedMaterialData* material = MakeMaterial(forwardtest::ForwardLitShader());
    AddNode(Vector3f(0.0f, 0.0f, 0.0f), material, ForwardTestDraw, ForwardTestBatch);
    AddNode(Vector3f(1.0f, 0.0f, 0.0f), material, ForwardTestDraw, ForwardTestBatch);
    const ForwardRenderInputs inputs = MakeInputs();

    InstallForwardRenderLoop();
    ASSERT_NE(GetRenderLoopPassHooks().forwardLoop, nullptr);
    RenderLoopContext context;
    // The node array is read after MakeInputs has run, and nodeCount comes from that same call.
    context.nodes = m_NodeArray.data();
    context.nodeCount = inputs.nodeCount;
    CameraCullingResults results;
    results.sceneCullingParameters.renderingPath = 1;
    RenderObjectList list(kMemTempJobAlloc);
    for (const RenderObjectEntry& entry : MakeEntries())
    {
        list.push_back(entry);
        list.back().materialInstanceID = 7;
    }
    GetRenderLoopPassHooks().forwardLoop(context, list, results, true, false, false, 0);
    // No shared scene: no lights, one batched base pass.
    EXPECT_EQ(g_ForwardLog, (std::vector<std::string>{"batch 0,1 merged"}));
    // The hook has to change the caller's list itself, as later users of the list read the chosen
    // subshader from it.
    EXPECT_EQ(list[0].subShaderIndex, 0);
    EXPECT_EQ(list[1].subShaderIndex, 0);
    // The list's record held the context until it was drawn.
    EXPECT_EQ(context.GetRefCount(), 1);

    UninstallForwardRenderLoop();
    EXPECT_EQ(GetRenderLoopPassHooks().forwardLoop, nullptr);
}
}  // namespace

namespace
{
// " lights N" from the vertex-lit light count, then the draw state.
void ForwardTestVertexLitDraw(const RenderNode*, int nodeIndex, const ShaderChannelBindings&, int)
{
    // The x component holds the number of vertex lights as a float, so it is cast before it is
    // printed.
    const Vector4f& params = GetGfxDevice().GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnVertexLightParams);
    g_ForwardLog.push_back("draw " + std::to_string(nodeIndex) + " lights " +
                           std::to_string(static_cast<int>(params.x)) + ForwardDrawState());
}

TEST_F(RenderLoops_ForwardExecution, AVertexLitCameraDrawsVertexPassesWithTheirLightsAndNoSH)
{
    SharedMaterialData* material = MakeMaterial(forwardtest::ForwardLitShader());
    RenderNode& node = AddNode(Vector3f(0.0f, 0.0f, 0.0f), material, ForwardTestVertexLitDraw, nullptr);
    node.nodeFlags = 0;
    for (int i = 0; i < 3; ++i)
        AddLight(kLightPoint, Vector3f(static_cast<float>(i), 1.0f, 0.0f));
    SetSameLightList({0, 1, 2});
    // The ambient light is not zero here, so a draw without " sh" shows that the vertex-lit path
    // leaves it out.
    for (int c = 0; c < 3; ++c)
        m_Probes.ambientProbe[9 * c] = 1.0f;

    std::vector<RenderObjectEntry> entries = MakeEntries();
    ForwardRenderInputs inputs = MakeInputs();
    inputs.renderingPath = 0;
    // This one call prepares and executes the list, and the chosen subshader still comes back in
    // the entries.
    RunForwardRenderLoop(inputs, entries.data(), entries.size(), true, false, false, 0);
    // The vertex-lit subshader's Vertex pass with all three lights, no SH
    // and no scissor; no ForwardBase or ForwardAdd pass.
    EXPECT_EQ(g_ForwardLog, (std::vector<std::string>{"draw 0 lights 3"}));
    EXPECT_EQ(entries[0].subShaderIndex, 1);
}
}  // namespace

namespace
{
// The source of the fragment program bound when a node was drawn.
std::string g_BoundFragment;

// Logs the variant in use at the draw, taken from the last bind that the device reported.
void ForwardTestVariantDraw(const RenderNode*, int nodeIndex, const ShaderChannelBindings&, int)
{
    g_ForwardLog.push_back("draw " + std::to_string(nodeIndex) + " " + g_BoundFragment);
}

void ForwardTestVariantBatch(const RenderNode*, const BatchRunRecord& run, const ShaderChannelBindings&)
{
    std::string text = "batch";
    for (int i = 0; i < run.count; ++i)
        text += (i == 0 ? " " : ",") + std::to_string(run.entries[i].nodeIndex);
    g_ForwardLog.push_back(text + " " + g_BoundFragment);
}

TEST_F(RenderLoops_ForwardExecution, ANodesOwnKeywordsPickTheVariantForItsDrawsAloneAndLeaveTheMaterialAlone)
{
    // Program sources by program, and the fragment source of every bind.
    std::map<const GpuProgram*, std::string> sources;
    // The device's own build function is kept, called from the wrapper and put back at the end.
    // The wrapper has to be in place before the material is made, or programs built by then would
    // be missing from the map.
    auto build = Device().scripts.BuildGpuProgram;
    Device().scripts.BuildGpuProgram = [&](int type, std::string_view code, GpuProgramOutput& output) {
        GpuProgram* program = build(type, code, output);
        sources[program] = std::string(code);
        return program;
    };
    g_BoundFragment.clear();
    // Runs on every bind. A program that the map does not know gives an empty text, which would
    // show in the log as a draw without a variant.
    Device().scripts.SetShadersMainThread = [&](GpuProgram* const* programs, const GpuProgramParameters* const*) {
        g_BoundFragment = sources[programs[Tintwork::kProgramFragment]];
    };

    SharedMaterialData* material = MakeMaterial(ShaderOf(
        "Test/ExternalAlpha",
        {"Pass { Tags { \"LightMode\"=\"ForwardBase\" }"
         " Program \"vp\" { SubProgram { Bind \"vertex\" Vertex \"v\" } }"
         " Program \"fp\" { SubProgram { \"f\" }"
         " SubProgram { Keywords { \"ETC1_EXTERNAL_ALPHA\" } \"f alpha\" } } }\n"}));
    ASSERT_NE(material, nullptr);
    const ShaderKeywordMask materialKeywords = material->keywords;
    // Three nodes on one material; only the middle one asks for the keyword.
    for (int i = 0; i < 3; ++i)
        AddNode(Vector3f(static_cast<float>(i), 0.0f, 0.0f), material, ForwardTestVariantDraw, ForwardTestVariantBatch);
    // The node's mask has one bit per keyword number, so the number is used as a shift.
    m_Nodes[1].keywordMask = 1u << kKeywordEtc1ExternalAlpha;

    std::vector<RenderObjectEntry> entries = MakeEntries();
    // All three entries share an id, so the differing keyword alone is left to break the run.
    for (RenderObjectEntry& entry : entries)
        entry.materialInstanceID = 7;
    Run(entries, true, false, false);
    // The run breaks around the node, which alone draws with the variant
    // (a run of one is drawn singly).
    EXPECT_EQ(g_ForwardLog,
              (std::vector<std::string>{"event 10", "draw 0 f", "draw 1 f alpha", "draw 2 f", "event 11"}));
    // The keyword may be on only for the one draw: neither the material nor the global pass
    // context may keep it.
    EXPECT_EQ(material->keywords, materialKeywords);
    EXPECT_FALSE(material->keywords.IsEnabled(kKeywordEtc1ExternalAlpha));
    EXPECT_FALSE(GetGlobalShaderPassContext()->keywords.IsEnabled(kKeywordEtc1ExternalAlpha));
    // Both functions capture locals of this test by reference, so they must be gone before the
    // test returns, as the device is still used by TearDown.
    Device().scripts.SetShadersMainThread = nullptr;
    Device().scripts.BuildGpuProgram = build;
}
}  // namespace
