// Legacy deferred lighting on the recording device: the stencil values of
// the normals pass, the sort order, and the loop's targets, light draws,
// events and fall-backs for a camera.
#include "Runtime/Camera/RenderLoops/LegacyDeferredLighting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/DeferredShadingInternal.h"
#include "Runtime/Camera/RenderLoops/Testing/DeferredLoopTestSupport.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

namespace legacydeferredtest
{
// ---------------------------------------------------------------------------
// Stencil values

TEST(RenderLoops_LegacyDeferredStencil, ValuesByLightmapShadowsAndLayer)
{
    // Reads the value bit by bit: 0x80 marks a covered pixel, 0x40 an object neither lightmapped
    // nor probe-lit, 0x20 one that receives no shadows, and bits 3 to 0 the excluded layers. Layer
    // 2 on a plain receiver gives 0x80 + 0x40 + 0x08 = 0xC8.
    LightLayerStencilTable table;
    // Layers 2, 4, 6, 8 get bits 3, 2, 1, 0; layer 11, a fifth, none.
    BuildLightLayerStencilTable(table, (1u << 2) | (1u << 4) | (1u << 6) | (1u << 8) | (1u << 11));
    struct Case
    {
        const char* name;
        bool lightmappedOrProbeLit;
        bool receives;
        uint32_t layer;
        uint32_t value;
    };
    const Case cases[] = {
        {"plain receiver", false, true, 0, 0xC0},
        {"lightmapped or probe-lit", true, true, 0, 0x80},
        {"not receiving", false, false, 0, 0xE0},
        {"lightmapped, not receiving", true, false, 0, 0xA0},
        {"first excluded layer", false, true, 2, 0xC8},
        {"fourth excluded layer", true, true, 8, 0x81},
        {"a fifth excluded layer gets no bit", false, true, 11, 0xC0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The table is built once and only read here; a layer it has no bit for, such as 0 or 11,
        // adds nothing to the value.
        const uint32_t value = ComputeLegacyDeferredStencil(c.lightmappedOrProbeLit, c.receives, c.layer, table);
        EXPECT_EQ(value, c.value);
        // Bit 4 belongs to the light volumes.
        EXPECT_EQ(value & 0x10u, 0u);
    }
    // White stands for no light in the low dynamic range buffer and black in the high one. A wrong
    // clear would show up as light, or its lack, over the whole picture.
    EXPECT_EQ(LegacyLightBufferClearColor(false), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(LegacyLightBufferClearColor(true), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
}

// ---------------------------------------------------------------------------
// Sort

RenderObjectEntry MakeEntry(uint32_t node, int16_t queue, int32_t material, uint32_t meshSubset, float distance)
{
    RenderObjectEntry entry{};
    entry.nodeIndex = node;
    entry.renderQueue = queue;
    entry.materialInstanceID = material;
    entry.meshSubsetKey = meshSubset;
    // Distances are stored negated, so -1 is nearer than -100 and the larger key is the nearer
    // object.
    entry.distanceKey = distance;
    entry.subShaderIndex = kNoSubShaderChosen;
    return entry;
}

// Five nodes that differ from node 0 in one sort key each. An entry picks its key by node index,
// so a case can vary one rule and leave the others tied.
struct SortNodes
{
    SortNodes()
    {
        // Sets the neutral values explicitly, so that nodes 0, 1, 3 and 4 count as not lightmapped
        // and tie on that rule.
        for (RenderNode& node : nodes)
        {
            node = RenderNode{};
            node.rendererData.layeringKey = kDefaultLayeringKey;
            node.rendererData.lightmapIndex = kNoLightmap;
            node.rendererData.dynamicLightmapIndex = kNoLightmap;
        }
        // 1: a larger layering key; 2: lightmapped; 3: statically batched;
        // 4: a later batch order.
        nodes[1].rendererData.layeringKey = kDefaultLayeringKey + 1;
        // A real lightmap index sorts before kNoLightmap, so the lightmapped node comes first
        // under the rule of the smaller word.
        nodes[2].rendererData.lightmapIndex = 3;
        nodes[3].staticBatchMeshID = 9;
        nodes[4].canvasSortIndex = 5;
    }
    RenderNode nodes[5];
};

// In the first seven cases a later rule would pick the other entry, so a skipped or misplaced rule
// fails the test. In the queue case, for example, the first entry wins with queue 1000 against
// 2000 although its material 5 is larger than 1.
TEST(RenderLoops_LegacyDeferredSort, EachRuleDecidesWhenTheEarlierOnesTie)
{
    SortNodes n;
    struct Case
    {
        const char* name;
        RenderObjectEntry first;
        RenderObjectEntry second;
        bool buckets;
    };
    const Case cases[] = {
        {"layering key, smaller first", MakeEntry(0, 2000, 5, 0, -1.0f), MakeEntry(1, 1000, 1, 0, -1.0f), false},
        {"queue, smaller first", MakeEntry(0, 1000, 5, 0, -1.0f), MakeEntry(0, 2000, 1, 0, -1.0f), false},
        {"depth bucket, nearer first", MakeEntry(0, 2000, 5, 0, -1.0f), MakeEntry(0, 2000, 1, 0, -100.0f), true},
        {"lightmap word, smaller first", MakeEntry(2, 2000, 5, 0, -1.0f), MakeEntry(0, 2000, 1, 0, -1.0f), false},
        {"static batch, larger first", MakeEntry(3, 2000, 5, 0, -1.0f), MakeEntry(0, 2000, 1, 0, -1.0f), false},
        {"material, smaller first", MakeEntry(0, 2000, 1, 0, -100.0f), MakeEntry(0, 2000, 5, 7, -1.0f), false},
        {"mesh and subset, larger first", MakeEntry(0, 2000, 1, 7, -100.0f), MakeEntry(0, 2000, 1, 3, -1.0f), false},
        {"distance, larger first", MakeEntry(4, 2000, 1, 3, -1.0f), MakeEntry(0, 2000, 1, 3, -100.0f), false},
        {"batch order, larger first", MakeEntry(4, 2000, 1, 3, -1.0f), MakeEntry(0, 2000, 1, 3, -1.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Asks in both directions: a comparison that is true both ways is no strict order, and
        // std::sort may not be used with it.
        EXPECT_TRUE(CompareLegacyDeferredObjects(c.first, c.second, n.nodes, c.buckets));
        EXPECT_FALSE(CompareLegacyDeferredObjects(c.second, c.first, n.nodes, c.buckets));
    }
    // The bucket rule counts only with buckets on.
    EXPECT_FALSE(CompareLegacyDeferredObjects(cases[2].first, cases[2].second, n.nodes, false));
    // Entries equal in every rule are unordered.
    EXPECT_FALSE(CompareLegacyDeferredObjects(cases[8].second, cases[8].second, n.nodes, true));

    // Buckets by the camera's opaque sort mode and the device's flag.
    struct Mode
    {
        int mode;
        bool skips;
        bool buckets;
    };
    // Modes 1, 2 and 3 decide by themselves, 1 for buckets and 2 and 3 against them. Only mode 0
    // follows the device: buckets are used unless its flag says to skip them.
    const Mode modes[] = {{1, true, true}, {1, false, true}, {2, false, false}, {3, false, false},
                          {0, false, true}, {0, true, false}};
    for (const Mode& m : modes)
        EXPECT_EQ(LegacyDeferredUsesDepthBuckets(m.mode, m.skips), m.buckets) << m.mode << " " << m.skips;
}

// Uses std::sort with the same comparison as the reference, so this checks the sorting algorithm;
// the rules themselves have their own test above.
TEST(RenderLoops_LegacyDeferredSort, TheSortOrdersAsStdSortDoes)
{
    SortNodes n;
    // The fixed seed makes a failing run repeatable. No particular values are needed, since the
    // expected order comes from the same entries.
    std::mt19937 random(11);
    // Covers the empty list, a pair, lengths on both sides of 32 and some long lists.
    for (size_t count : {0u, 2u, 31u, 32u, 65u, 500u, 3000u})
    {
        for (bool buckets : {false, true})
        {
            std::vector<RenderObjectEntry> entries;
            // Small key ranges on purpose: 5 nodes, 3 queues, 6 materials and 4 subsets give many
            // ties, so the later rules get to decide too.
            for (size_t i = 0; i < count; ++i)
                entries.push_back(MakeEntry(static_cast<uint32_t>(random() % 5), static_cast<int16_t>(2000 + random() % 3),
                                            static_cast<int32_t>(random() % 6), static_cast<uint32_t>(random() % 4),
                                            -static_cast<float>(random() % 800)));
            // The copy must be taken before the sort below, which works in place.
            std::vector<RenderObjectEntry> expected = entries;
            std::sort(expected.begin(), expected.end(), [&](const RenderObjectEntry& a, const RenderObjectEntry& b) {
                return CompareLegacyDeferredObjects(a, b, n.nodes, buckets);
            });
            SortLegacyDeferredObjects(entries.data(), entries.size(), n.nodes, buckets);
            ASSERT_EQ(entries.size(), expected.size());
            for (size_t i = 0; i < entries.size(); ++i)
            {
                // Equal keys may come in any order: compare keys only.
                EXPECT_FALSE(CompareLegacyDeferredObjects(entries[i], expected[i], n.nodes, buckets) ||
                             CompareLegacyDeferredObjects(expected[i], entries[i], n.nodes, buckets))
                    << count << " entries, position " << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The loop on a camera

std::vector<std::string>& g_Events = deferredtest::Events();
using deferredtest::RecordedProjectorNode;

bool g_Fog = true;
// Counts each call of SetFog, even one that sets the value the fog already has, so a test can
// prove that the loop left the fog alone.
int g_FogSwitches = 0;
bool GetFog()
{
    return g_Fog;
}
void SetFog(bool on)
{
    g_Fog = on;
    ++g_FogSwitches;
}
// Stands in for the forward loop and draws nothing. It notes the length of the list and the fog at
// the moment of the call, and only for the call that follows the deferred part.
void RecordForward(RenderLoopContext&, RenderObjectList& entries, CameraCullingResults&, bool, bool afterDeferred, bool,
                   uint32_t)
{
    if (afterDeferred)
        g_Events.push_back("forward " + std::to_string(entries.size()) + (g_Fog ? " with fog" : " without fog"));
}

class RenderLoops_LegacyDeferredLoop : public deferredtest::DeferredLoopTest
{
protected:
    void SetUp() override
    {
        // The base fixture makes the settings and the device, so it has to run first.
        deferredtest::DeferredLoopTest::SetUp();
        // Two passes are the fewest the loop accepts. They carry no real lighting code, since the
        // recording device only notes the calls.
        settings->m_LegacyDeferred.m_Shader.instanceID =
            MakeShader("Hidden/Test-LegacyDeferred", {kLightModeAlways, kLightModeAlways})->GetInstanceID();
    }

    // The shader serves the legacy deferred path when one of its passes has
    // a pre-pass mode, else the forward path.
    Shader* MakeShader(const char* name, const std::vector<int32_t>& lightModes)
    {
        // One pre-pass pass is enough: {PrepassFinal} alone still gives a pre-pass shader, while
        // {ForwardBase} gives a forward one.
        bool prepass = false;
        for (int32_t mode : lightModes)
            prepass = prepass || mode == kLightModePrepassBase || mode == kLightModePrepassFinal;
        return deferredtest::DeferredLoopTest::MakeShader(name, lightModes,
                                                          {prepass ? kRenderPathPrepass : kRenderPathForward});
    }
    Shader* PrepassShader() { return MakeShader("Lit", {kLightModePrepassBase, kLightModePrepassFinal}); }

    // A visible light of the type over the whole viewport.
    ActiveLight& AddLight(int32_t type, int32_t bakedIndex = -1, int32_t lightmapping = 4,
                          uint32_t cullingMask = 0xFFFFFFFFu)
    {
        // Holds one reference, which the light in the list carries. A test that empties the list
        // itself has to release the data first.
        SharedLightData* data = SharedLightData::Create();
        data->Reset();
        data->m_Type = type;
        data->m_BakedIndex = bakedIndex;
        data->m_Lightmapping = lightmapping;
        // The mask is set on the shared data and again on the active light below; the two have to
        // agree.
        data->m_CullingMask = cullingMask;
        data->m_Range = 5.0f;
        // Runs once type, range and mask are in place.
        data->Precalc();
        ActiveLight light{};
        light.lightData = data;
        light.lightType = type;
        light.isVisible = 1;
        light.cullingMask = cullingMask;
        light.shadowCasterIndex = -1;
        light.screenRect[0] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        light.screenRect[1] = light.screenRect[0];
        lights.lights.push_back(light);
        // The results only point at the fixture's list, so lights added later are seen without
        // setting this again.
        results.activeLights = &lights;
        // The reference points into a vector. It holds until the next AddLight, which may move the
        // elements.
        return lights.lights.back();
    }

    // The camera's context, shadows received within 20 units.
    RenderLoopContext& Prepare(bool buildLists = true)
    {
        // Without buildLists the object lists are left for the caller, as when the whole camera
        // render loop is run.
        RenderLoopContext& context = PrepareContext(buildLists);
        context.renderData.shadowDistance = 20.0f;
        return context;
    }

    // The references of the stencil bindings with the given reference
    // values, in order.
    std::vector<int> StencilReferences(std::initializer_list<int> wanted) const
    {
        // The wanted values only filter. Order and repeats come from the recorded calls, so {128}
        // can return three entries.
        std::vector<int> out;
        for (const std::string& call : Calls({"BindStencilState"}))
        {
            // The reference is the last argument of the recorded call. For a call ending in ",
            // 192)" the substring is "192)", and stoi stops at the bracket.
            const int reference = std::stoi(call.substr(call.rfind(", ") + 2));
            if (std::find(wanted.begin(), wanted.end(), reference) != wanted.end())
                out.push_back(reference);
        }
        return out;
    }

    // Runs the loop over the opaque list and returns what it logged. The capture starts after
    // Prepare, so messages from building the lists are not in the text.
    std::string Run(RenderObjectList& forwardList, DeferredPassOutput& output)
    {
        RenderLoopContext& context = Prepare();
        std::string log;
        LogCapture capture;
        RunLegacyDeferredLoop(context, context.opaqueList, results, forwardList, output);
        for (const std::string& message : capture.Messages())
            log += message + "\n";
        return log;
    }
};

// The final pass multiplies by a light buffer even when no light is visible, so the loop supplies
// a small one cleared to the value for no light. Events 6 and 7 still fire for it.
TEST_F(RenderLoops_LegacyDeferredLoop, WithoutLightsTheFakeLightBufferHoldsNoLight)
{
    AddObject(PrepassShader(), 5.0f);
    struct Case
    {
        const char* name;
        bool hdr;
        const char* clear;
    };
    const Case cases[] = {
        {"low dynamic range", false, "ClearTarget(1, (1, 1, 1, 1), 1, 0)"},
        {"high dynamic range", true, "ClearTarget(1, (0, 0, 0, 0), 1, 0)"},
    };
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    // The high dynamic range case needs a camera target of half floats; the low one draws to the
    // screen, which is the camera without a target.
    RenderTexture* target = pool.GetTempBuffer(64, 64, kDepthFormat24, kRTFormatARGBHalf);
    ASSERT_NE(target, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both records pile up over the cases, so they are emptied before each run.
        g_Events.clear();
        device.ClearCalls();
        camera->SetCurrentTarget(c.hdr ? target->GetInstanceID() : kInstanceIDNone);
        camera->SetUsingHDR(c.hdr);
        RenderObjectList forwardList(kMemTempAlloc);
        DeferredPassOutput output{};
        Run(forwardList, output);
        // The normals target in slot 7, the 16 x 16 buffer in slot 8.
        RenderTexture* normals = loop.textures[kRenderLoopLegacyNormals];
        ASSERT_NE(normals, nullptr);
        EXPECT_STREQ(normals->GetName(), "Deferred NormalsSpec");
        EXPECT_EQ(normals->GetWidth(), 64);
        RenderTexture* buffer = loop.textures[kRenderLoopLegacyLightBuffer];
        ASSERT_NE(buffer, nullptr);
        EXPECT_STREQ(buffer->GetName(), "Fake Light Buffer");
        EXPECT_EQ(buffer->GetWidth(), 16);
        EXPECT_EQ(buffer->GetHeight(), 16);
        const std::vector<std::string> clears = Calls({"ClearTarget"});
        // The first clear belongs to the normals target, so the one for the light buffer is looked
        // for anywhere in the list.
        EXPECT_NE(std::find(clears.begin(), clears.end(), c.clear), clears.end());
        // The normals target cleared first: colour, depth and stencil.
        ASSERT_FALSE(clears.empty());
        // Flag 7 is colour, depth and stencil together, where the light buffer's flag 1 is colour
        // alone. Clearing more for the light buffer would wipe the depth and stencil the lights
        // test against.
        EXPECT_EQ(clears[0], "ClearTarget(7, (0, 0, 0, 0), 1, 0)");
        // Every event, the final pass included.
        EXPECT_EQ(g_Events,
                  (std::vector<std::string>{"event 4", "event 5", "event 6", "event 7", "event 8", "event 9"}));
        EXPECT_TRUE(forwardList.empty());
        // The loop has to switch stencil binding back on when it ends; later passes would
        // otherwise draw with whatever stencil state was bound last.
        EXPECT_EQ(GetGlobalShaderPassContext()->bindStencilState, 1);
        // Hands the two textures back, so that the next case makes its own and its checks do not
        // see these.
        ReleaseCameraRenderLoop(loop);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    // The camera must let go of the target before the pool takes it back, or it would keep the ID
    // of a released texture.
    camera->SetCurrentTarget(kInstanceIDNone);
    pool.ReleaseTempBuffer(target);
}

// With no usable lighting shader the loop still draws the normals and the final pass. Events 6 and
// 7, which frame the light buffer, are missing.
TEST_F(RenderLoops_LegacyDeferredLoop, WithoutTheMaterialNoLightIsDrawnAndTheFinalPassReadsTheFallback)
{
    AddObject(PrepassShader(), 5.0f);
    // There is a light on purpose: the light buffer is absent for lack of a material, not for lack
    // of lights.
    AddLight(2);
    struct Case
    {
        const char* name;
        int passes;
        // Null when the case expects no particular message; having no shader at all is not checked
        // for one.
        const char* message;
    };
    const Case cases[] = {
        {"no shader", 0, nullptr},
        {"one pass", 1, "This custom render path shader needs to have at least 2 passes."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Events.clear();
        // Lives until the end of this round, past the run that looks it up by instance ID. With 0
        // passes it is made but not used, as the settings then get no shader.
        deferredtest::PassShader shortShader("Hidden/Short", std::vector<int32_t>(c.passes, kLightModeAlways), {kRenderPathForward});
        settings->m_LegacyDeferred.m_Shader.instanceID =
            c.passes > 0 ? shortShader.get()->GetInstanceID() : kInstanceIDNone;
        RenderObjectList forwardList(kMemTempAlloc);
        DeferredPassOutput output{};
        // The fallback is a built-in texture, so these must exist before the loop runs.
        InitializeBuiltinTextures();
        const std::string log = Run(forwardList, output);
        EXPECT_EQ(g_Events, (std::vector<std::string>{"event 4", "event 5", "event 8", "event 9"}));
        EXPECT_EQ(loop.textures[kRenderLoopLegacyLightBuffer], nullptr);
        // A low dynamic range camera reads white: no light.
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        ASSERT_NE(GetBuiltinWhiteTexture(), nullptr);
        // A negative offset means that the loop never set the property, and reading an entry at it
        // would be out of range.
        const int offset = global.properties.FindValueOffset(FastPropertyName("_LightBuffer"), kShaderPropTexture);
        ASSERT_GE(offset, 0);
        // White is the same value as the clear colour of a low dynamic range light buffer, so the
        // final pass reads no light at each pixel.
        EXPECT_EQ(global.properties.GetTextureEntryAt(offset)->textureId, GetBuiltinWhiteTexture()->GetTextureID());
        if (c.message != nullptr)
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        ReleaseCameraRenderLoop(loop);
    }
}

// What counts is whether a shader has a pre-pass subshader, not which of its passes exist. The
// object with only a final pass is left out of the normals pass, yet it does not go forward
// either.
TEST_F(RenderLoops_LegacyDeferredLoop, OnlyEntriesWithoutAPrepassSubshaderGoForward)
{
    Shader* lit = PrepassShader();
    Shader* finalOnly = MakeShader("FinalOnly", {kLightModePrepassFinal});
    Shader* forwardOnly = MakeShader("ForwardOnly", {kLightModeForwardBase});
    AddObject(lit, 5.0f);
    AddObject(finalOnly, 6.0f);
    AddObject(forwardOnly, 7.0f);
    // The normals pass draws the lit object only; its stencil value is bound
    // once (192: covered, not lightmapped, receiving).
    RenderObjectList forwardList(kMemTempAlloc);
    DeferredPassOutput output{};
    Run(forwardList, output);
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(forwardList.size(), 1u);
    EXPECT_EQ(forwardList[0].shader, forwardOnly);
    // A second 192 would mean that the normals pass had drawn the final-only object as well.
    EXPECT_EQ(StencilReferences({192}), (std::vector<int>{192}));
    // The provisional depth output is the normals target (no depth copy on
    // this device).
    EXPECT_EQ(output.depthTexture, loop.textures[kRenderLoopLegacyNormals]);
    EXPECT_FALSE(output.depthResolved);
}

// Drives the values of the stencil test above through a real run: the layer table comes from the
// lights' culling masks and the values from the objects.
TEST_F(RenderLoops_LegacyDeferredLoop, StencilValuesFollowLightmapsShadowsAndLayers)
{
    Shader* lit = PrepassShader();
    // Five lights leaving out one layer each (3, 4, 5, 6, 7): the fifth
    // layer gets no bit.
    AddObject(lit, 5.0f, 3);
    // Layers 3 to 6 use up the four bits, so layer 7 keeps the plain 0xC0.
    AddObject(lit, 5.5f, 7);
    // The lightmapped object loses the 0x40 bit and is drawn with 0x80. That is also the lights'
    // reference, so the value comes up once before their five.
    AddObject(lit, 6.0f, 0, true);
    // At depth 50 it lies beyond the shadow distance of 20 that Prepare sets, so it counts as not
    // receiving: 0xC0 + 0x20 = 0xE0.
    AddObject(lit, 50.0f);
    // Each mask has all bits but one, for example ~(1 << 3) for the light that leaves out layer 3.
    for (int layer = 3; layer < 8; ++layer)
        AddLight(1, -1, 4, ~(1u << layer));
    RenderObjectList forwardList(kMemTempAlloc);
    DeferredPassOutput output{};
    Run(forwardList, output);
    // Sorted front to back by material: layer 3 (bit 3), layer 7 (none),
    // lightmapped, beyond the shadow distance (not receiving).
    // Then the five lights, each one draw with reference 128.
    EXPECT_EQ(StencilReferences({0xC8, 0xC0, 0x80, 0xE0}),
              (std::vector<int>{0xC8, 0xC0, 0x80, 0xE0, 0x80, 0x80, 0x80, 0x80, 0x80}));
}

// A light of class 2 is drawn twice, with references 192 and then 128; the others are drawn once.
// Which class a light gets follows from its type, baked index and lightmapping value.
TEST_F(RenderLoops_LegacyDeferredLoop, LightsDrawByTheirLightmapClass)
{
    AddObject(PrepassShader(), 5.0f);
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t bakedIndex;
        int32_t lightmapping;
        std::vector<int> references;
    };
    const Case cases[] = {
        {"real-time directional: one draw, 128", 1, -1, 4, {128}},
        {"mixed directional: one draw, 192", 1, 0, 1, {192}},
        {"baked directional (class 2): 192 then 128", 1, 0, 4, {192, 128}},
        {"area light (class 2): two draws", 3, -1, 4, {192, 128}},
    };
    // The normals pass binds its object's value (192) first.
    const int normalsPass = 192;
    // A live view of the device's values: they change from draw to draw, so they must be copied
    // while a draw starts, not read after the run.
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing the vector drops only the pointers, so the reference of the previous case's
        // light is given up first.
        for (ActiveLight& light : lights.lights)
            light.lightData->Release();
        lights.lights.clear();
        AddLight(c.type, c.bakedIndex, c.lightmapping);
        device.ClearCalls();
        // The lightmap fade and shadow data of each light draw.
        std::vector<Vector4f> fades;
        std::vector<Vector4f> shadowData;
        // Called when an immediate draw begins, which is how lights are drawn here. At that point
        // the constants for the light have been set.
        device.scripts.ImmBegin = [&](int, const ShaderChannelBindings*) {
            fades.push_back(builtins.GetVectorParam(kShaderVecQuarnLightmapFade));
            shadowData.push_back(builtins.GetVectorParam(kShaderVecLightShadowData));
        };
        RenderObjectList forwardList(kMemTempAlloc);
        DeferredPassOutput output{};
        Run(forwardList, output);
        // The script holds references to the two local vectors, so it has to go before they leave
        // scope at the end of the round.
        device.scripts.ImmBegin = nullptr;
        std::vector<int> expected = {normalsPass};
        expected.insert(expected.end(), c.references.begin(), c.references.end());
        EXPECT_EQ(StencilReferences({128, 192}), expected);
        // One immediate draw per light reference. An ASSERT, since the elements are read by index
        // below.
        ASSERT_EQ(fades.size(), c.references.size());
        EXPECT_STREQ(loop.textures[kRenderLoopLegacyLightBuffer]->GetName(), "Light Buffer");
        // Only class 2 lights draw twice; the checks inside compare their first draw with the
        // second.
        if (fades.size() == 2)
        {
            // The first draw takes the fade's z and w as shadow data, the
            // second as lightmap fade.
            EXPECT_EQ(fades[0].z, 0.0f);
            // The pair z and w is in one place at a time: as shadow data in the first draw, where
            // the fade's z is 0, and as lightmap fade in the second, where the shadow data's z is
            // 0. The fade's x is the same in both.
            EXPECT_EQ(shadowData[1].z, 0.0f);
            EXPECT_EQ(fades[1].z, shadowData[0].z);
            EXPECT_EQ(fades[1].w, shadowData[0].w);
            EXPECT_EQ(fades[0].x, fades[1].x);
        }
        ReleaseCameraRenderLoop(loop);
    }
}

TEST_F(RenderLoops_LegacyDeferredLoop, PointLightsByTheClipPlanesTheyReach)
{
    // The plan the loop draws a point light with (its volume when the
    // light-volume meshes exist): one reaching only the near plane culls its
    // front faces and tests depth greater without the stencil pre-pass; one
    // reaching both planes is a screen quad; one inside the clip range is
    // marked first.
    LightLayerStencilTable table;
    // No layer is excluded here, so the layers have no influence on the plans.
    BuildLightLayerStencilTable(table, 0);
    struct Case
    {
        const char* name;
        bool near;
        bool far;
        bool quad;
        bool inside;
        bool mark;
    };
    const Case cases[] = {
        {"near only", true, false, false, true, false},
        {"both planes", true, true, true, false, false},
        {"inside the clip range", false, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each round adds one light and keeps the earlier ones, so three of them are there for the
        // run at the end. The reference is used only within its round, before the next AddLight
        // can move it.
        ActiveLight& light = AddLight(2);
        light.intersectsNear = c.near ? 1 : 0;
        light.intersectsFar = c.far ? 1 : 0;
        // Works out the plan without drawing, so the volume cases can be checked even though no
        // volume meshes are at hand.
        const DeferredLightPlan plan = PlanDeferredLight(light, table);
        EXPECT_EQ(plan.asQuad, c.quad);
        EXPECT_EQ(plan.insideVolume, c.inside);
        // Marking first is only for the light clear of both planes. In the case of the near plane
        // alone, the flipped faces and depth test do the job without it.
        EXPECT_EQ(plan.needsStencilMark, c.mark);
    }
    // Without the meshes in the built-in resources each is drawn as a quad
    // tested against the normals pass's stencil: three draws, none marked.
    RenderObjectList forwardList(kMemTempAlloc);
    DeferredPassOutput output{};
    Run(forwardList, output);
    EXPECT_EQ(StencilReferences({128}), (std::vector<int>{128, 128, 128}));
    // One immediate draw for each light shows that no extra marking draw was issued.
    EXPECT_EQ(Calls({"ImmBegin"}).size(), 3u);
}

// When the first target fails the loop gives up before it touches any state: no events, no target
// bound, no depth output, and each object handed to the forward list so that none is lost from the
// picture.
TEST_F(RenderLoops_LegacyDeferredLoop, ATargetThePoolCannotGiveSendsTheWholeListForward)
{
    Shader* lit = PrepassShader();
    AddObject(lit, 5.0f);
    AddObject(lit, 6.0f);
    // Calls the loop itself and not through Run, because the viewport has to be changed between
    // preparing the context and running it.
    RenderLoopContext& context = Prepare();
    // A size of 0: the pool refuses.
    context.viewportRect[2] = 0.0f;
    RenderObjectList forwardList(kMemTempAlloc);
    DeferredPassOutput output{};
    std::string log;
    {
        LogCapture capture;
        RunLegacyDeferredLoop(context, context.opaqueList, results, forwardList, output);
        for (const std::string& message : capture.Messages())
            log += message + "\n";
    }
    // Both objects have a pre-pass shader and would normally stay out of this list.
    EXPECT_EQ(forwardList.size(), 2u);
    EXPECT_TRUE(g_Events.empty());
    EXPECT_EQ(output.depthTexture, nullptr);
    EXPECT_NE(log.find("the normals target cannot be made"), std::string::npos) << log;
    // The search starts just after the beginning of the expected message, so it fails if anything
    // further down the log speaks of an error: one refusal, one report.
    EXPECT_EQ(log.find("error", log.find("the normals target") + 1), std::string::npos) << log;
    EXPECT_EQ(Calls({"BindRenderTargets"}).size(), 0u);
    // The early return has to leave stencil binding on, just as a full run does.
    EXPECT_EQ(GetGlobalShaderPassContext()->bindStencilState, 1);
}

TEST_F(RenderLoops_LegacyDeferredLoop, TheLoopKeepsTheScenesFogForItsForwardLeftovers)
{
    // Path 2 through the camera render loop: the leftovers are drawn with
    // the scene's fog on (only deferred shading turns it off).
    AddObject(PrepassShader(), 5.0f);
    AddObject(MakeShader("ForwardOnly", {kLightModeForwardBase}), 6.0f);
    // Puts the loop into the hook that the camera render loop calls for this path; the check below
    // makes sure that it is this function and not an earlier one.
    InstallLegacyDeferredLighting();
    EXPECT_EQ(GetRenderLoopPassHooks().legacyDeferredLighting, &RunLegacyDeferredLoop);
    // Replaced after the install, so that the leftovers end in the recorder and not in the real
    // forward loop.
    GetRenderLoopPassHooks().forwardLoop = RecordForward;
    GetRenderLoopPassHooks().getFog = GetFog;
    GetRenderLoopPassHooks().setFog = SetFog;
    g_Fog = true;
    g_FogSwitches = 0;
    // Only the context is prepared; the object lists are left to the camera render loop, which is
    // run as a whole here.
    Prepare(false);
    RunCameraRenderLoop(loop, Camera::kRenderPathDeferredLighting, results, nullptr);
    // Zero calls, not just fog that is on at the end: switching it off and on again would count 2.
    EXPECT_EQ(g_FogSwitches, 0);
    // The list also holds the loop's own events, so the entry is searched for. The 1 is the
    // forward-only object; the lit one has been drawn already.
    EXPECT_NE(std::find(g_Events.begin(), g_Events.end(), "forward 1 with fog"), g_Events.end());
    // A device that can run the path keeps the camera on it.
    camera->SetRenderingPath(Camera::kRenderPathDeferredLighting);
    // The camera keeps the path it was asked for, and GetRenderingPath weighs it against the
    // device each time. With the flag on it returns the deferred path; with it off the same camera
    // falls back to forward.
    GetGraphicsCapabilities().hasDeferredLighting = true;
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathDeferredLighting);
    GetGraphicsCapabilities().hasDeferredLighting = false;
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathForward);
}
// After its final pass the loop draws the projector nodes of the opaque
// queues over the lit picture (the forward loop then leaves them out); a
// projector of a transparent queue waits for the transparent list.
TEST_F(RenderLoops_LegacyDeferredLoop, ProjectorsOfTheOpaqueQueuesAreDrawnAfterTheFinalPass)
{
    AddObject(PrepassShader(), 5.0f);
    // The lists are built while the lit object is the only node, so the projectors added below are
    // not in the opaque list.
    RenderLoopContext& context = Prepare();
    // Queue 2001 counts as opaque and 3000 as transparent, so of the two projectors only the first
    // may be drawn here.
    nodes.push_back(RecordedProjectorNode(2001));
    nodes.push_back(RecordedProjectorNode(3000));
    // Adding nodes may have moved the vector's storage, so the context needs the new address.
    context.nodes = nodes.data();
    context.projectorNodeCount = 2;
    RenderObjectList forwardList(kMemTempAlloc);
    DeferredPassOutput output{};
    RunLegacyDeferredLoop(context, context.opaqueList, results, forwardList, output);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"event 4", "event 5", "event 6", "event 7", "event 8", "event 9",
                                                  "projector 1"}));
    EXPECT_TRUE(context.opaqueProjectorsDrawn);
    EXPECT_TRUE(forwardList.empty());
}

// Wraps the fixture of this path in the shared shadow support, so a test has AddLight and Run from
// the one and the shadow services and keyword recording from the other.
class RenderLoops_LegacyDeferredShadows : public deferredtest::DeferredShadowsTest<RenderLoops_LegacyDeferredLoop>
{
};

// The keyword chosen for a light's draw decides how its shader reads shadows: from the
// screen-space mask, or from a depth or cube map. Only a directional light whose shadows were
// collected takes the mask; spot and point lights read their own maps.
TEST_F(RenderLoops_LegacyDeferredShadows, ALightReadsTheMaskWhenItsShadowsWereCollectedElseItsMap)
{
    AddObject(PrepassShader(), 5.0f);
    const deferredtest::ShadowKeywordCase cases[] = {
        {"directional, collected into the mask", kLightDirectional, true, kKeywordShadowsScreen},
        {"directional, its map itself", kLightDirectional, false, kKeywordShadowsDepth},
        {"spot", kLightSpot, false, kKeywordShadowsDepth},
        {"point", kLightPoint, false, kKeywordShadowsCube},
    };
    for (const deferredtest::ShadowKeywordCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The list alone does not release the data, so this comes before the clear.
        for (ActiveLight& light : lights.lights)
            light.lightData->Release();
        lights.lights.clear();
        ActiveLight& light = AddLight(c.type);
        // The flag on the active light and the shadow type in its data are both set, so that the
        // light counts as a shadow caster.
        light.castsShadows = 1;
        light.lightData->m_Shadows.m_Type = 1;
        // Tells the shadow services of the test whether to act as if the shadows had been
        // collected into the mask.
        services.screenSpace = c.screenSpace;
        // The shadow keywords the light's draw sees.
        RecordShadowKeywords();
        RenderObjectList forwardList(kMemTempAlloc);
        DeferredPassOutput output{};
        Run(forwardList, output);
        StopRecordingShadowKeywords();
        // Guards the call of back() below, which is not allowed on an empty vector.
        ASSERT_FALSE(shadowKeywordsSeen.empty());
        // The last draw recorded is taken for the light's. The comparison also fails when a second
        // shadow keyword is left on beside the expected one.
        EXPECT_EQ(shadowKeywordsSeen.back(), OnlyShadowKeyword(c.expected));
        ReleaseCameraRenderLoop(loop);
    }
}
}  // namespace legacydeferredtest
