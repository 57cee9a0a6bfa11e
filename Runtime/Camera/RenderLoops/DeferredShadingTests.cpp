// The deferred shading loop on the recording device: stencil codes and the
// light-layer table, the sort order, the classification of objects, the
// light plans and their stencil states, and the loop's targets, clears,
// events and fall-backs for a camera.
#include "Runtime/Camera/RenderLoops/DeferredShading.h"

#include <gtest/gtest.h>

#include <limits>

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
#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/Testing/DeferredLoopTestSupport.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

namespace deferredshadingtest
{
// ---------------------------------------------------------------------------
// Stencil codes and the light-layer table

TEST(RenderLoops_DeferredStencil, LayerBitsGoToTheFirstFourExcludedLayers)
{
    // Each case gives the mask of excluded layers and the bit expected for a few chosen layers.
    // Bits are handed out from 3 down to 0 in rising layer order, so the mask of layers 2, 5, 6
    // and 30 gives 3, 2, 1 and 0. A layer that gets no bit holds -1, whether it is not excluded or
    // comes after the fourth.
    struct Case
    {
        const char* name;
        uint32_t mask;
        std::vector<std::pair<int, int>> bits;  // layer, bit (-1 none)
        int count;
    };
    const Case cases[] = {
        {"no layer", 0u, {{0, -1}, {31, -1}}, 0},
        {"one layer", 1u << 9, {{9, 3}, {8, -1}}, 1},
        {"four layers", (1u << 2) | (1u << 5) | (1u << 6) | (1u << 30), {{2, 3}, {5, 2}, {6, 1}, {30, 0}}, 4},
        {"a fifth layer gets none", 0x1Fu, {{0, 3}, {1, 2}, {2, 1}, {3, 0}, {4, -1}}, 5},
        {"every layer", 0xFFFFFFFFu, {{3, 0}, {4, -1}, {31, -1}}, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightLayerStencilTable table;
        BuildLightLayerStencilTable(table, c.mask);
        // The count is that of the excluded layers, not of the bits handed out: the mask 0x1F
        // gives 5 and the full mask 32, though four bits exist.
        EXPECT_EQ(table.count, c.count);
        EXPECT_EQ(table.layerMask, c.mask);
        for (const auto& [layer, bit] : c.bits)
            EXPECT_EQ(table.bits[layer], bit) << "layer " << layer;
    }
}

// Builds one table from five excluded layers and uses it in both directions: the code an object
// writes and the mask a light reads have to agree on the bit of a layer. Here layers 4, 7, 8 and 9
// own the values 8, 4, 2 and 1, and layer 12 owns none.
TEST(RenderLoops_DeferredStencil, CodesAndLightMasks)
{
    LightLayerStencilTable table;
    BuildLightLayerStencilTable(table, (1u << 4) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 12));
    struct Code
    {
        bool lightmapped;
        bool within;
        uint32_t layer;
        uint32_t code;
    };
    // A code is a sum of bits: 0x80 for a covered pixel, 0x40 when it is not lightmapped, 0x20
    // when it lies beyond the shadow distance, and the bit of its layer. A pixel without lightmap
    // on layer 4 within the distance gives 0x80 + 0x40 + 0x08 = 0xC8; a lightmapped one on layer 9
    // gives 0x80 + 0x01 = 0x81.
    const Code codes[] = {
        {false, true, 0, 0xC0},  {true, true, 0, 0x80},   {false, false, 0, 0xE0}, {true, false, 0, 0xA0},
        {false, true, 4, 0xC8},  {false, true, 7, 0xC4},  {true, true, 9, 0x81},
        // The fifth excluded layer has no bit.
        {false, true, 12, 0xC0},
    };
    for (const Code& c : codes)
        EXPECT_EQ(ComputeDeferredStencilCode(c.lightmapped, c.within, c.layer, table), c.code)
            << c.lightmapped << c.within << " layer " << c.layer;
    // Bit 4 is never written by the G-buffer.
    for (const Code& c : codes)
        EXPECT_EQ(ComputeDeferredStencilCode(c.lightmapped, c.within, c.layer, table) & 0x10u, 0u);

    // A light's mask: the bits of the layers it leaves out; 0 for all
    // layers; the fifth layer cannot be left out by stencil.
    EXPECT_EQ(LightStencilMaskFromCullingMask(0xFFFFFFFFu, table), 0u);
    EXPECT_EQ(LightStencilMaskFromCullingMask(~(1u << 4), table), 0x8u);
    // Leaving out two layers joins their bits: layer 7 gives 4 and layer 9 gives 1, so the mask is
    // 5. A culling mask of 0 leaves out all four layers that have bits and gives 8 + 4 + 2 + 1 =
    // 0xF.
    EXPECT_EQ(LightStencilMaskFromCullingMask(~((1u << 7) | (1u << 9)), table), 0x5u);
    EXPECT_EQ(LightStencilMaskFromCullingMask(~(1u << 12), table), 0u);
    EXPECT_EQ(LightStencilMaskFromCullingMask(0u, table), 0xFu);

    // The write mask 239 is 0xEF, everything but 0x10, which keeps bit 4 free for the light
    // volumes' mark. The comparison always passes and replaces the stencil value with the object's
    // code; where the depth test fails the old value stays, so a hidden object cannot overwrite
    // the code of the visible one.
    const GfxStencilStateDesc g = MakeGBufferStencilDesc();
    EXPECT_EQ(std::vector<int>({g.stencilEnable, g.readMask, g.writeMask, g.stencilFuncFront, g.stencilPassOpFront,
                                g.stencilFailOpFront, g.stencilZFailOpFront, g.stencilFuncBack, g.stencilPassOpBack,
                                g.stencilFailOpBack, g.stencilZFailOpBack}),
              std::vector<int>({1, 255, 239, 8, 2, 0, 0, 8, 2, 0, 0}));
}

// A layer counts as excluded when at least one light leaves it out, so the result grows with the
// lights: layer 3 alone first, then layers 3 and 5. No lights at all exclude nothing.
TEST(RenderLoops_DeferredStencil, ExcludedLayersAreTheComplementOfTheLightsMasks)
{
    ActiveLights lights;
    EXPECT_EQ(GetLightExcludedLayers(&lights), 0u);
    ActiveLight a{};
    a.cullingMask = ~(1u << 3);
    ActiveLight b{};
    b.cullingMask = ~(1u << 5);
    ActiveLight none{};
    // A light with a culling mask of 0 lights no layer and is passed over. If it counted, its
    // complement would mark all 32 layers as excluded and use up the four stencil bits on layers
    // no other light leaves out.
    none.cullingMask = 0;
    lights.lights.push_back(a);
    lights.lights.push_back(none);
    EXPECT_EQ(GetLightExcludedLayers(&lights), 1u << 3);
    lights.lights.push_back(b);
    EXPECT_EQ(GetLightExcludedLayers(&lights), (1u << 3) | (1u << 5));
    lights.lights.clear();
}

// ---------------------------------------------------------------------------
// Sort

RenderObjectEntry MakeEntry(uint32_t node, int16_t queue, int32_t material, uint32_t meshSubset, float distance)
{
    // Sets the fields the sort compares. Distances are passed as negative values, so -1 is nearer
    // than -100 and "larger first" means nearer first. The classification cases add the shader and
    // the view depth themselves.
    RenderObjectEntry entry{};
    entry.nodeIndex = node;
    entry.renderQueue = queue;
    entry.materialInstanceID = material;
    entry.meshSubsetKey = meshSubset;
    entry.distanceKey = distance;
    entry.subShaderIndex = kNoSubShaderChosen;
    return entry;
}

// Checks the sort rules one by one, in the order in which the comparison applies them. The static
// batch and the lightmap live on the node, not on the entry, which is why the comparison also
// takes the node array.
TEST(RenderLoops_DeferredSort, EachRuleOrdersWhenTheEarlierOnesTie)
{
    // Nodes: 0 plain; 1 a larger layering key; 2 lightmapped (word 3);
    // 3 statically batched (id 9).
    RenderNode nodes[4] = {};
    for (RenderNode& node : nodes)
    {
        // Nodes start without lightmaps and with the same layering key, so two entries on node 0
        // tie on the node's rules and are told apart by their own fields.
        node.rendererData.layeringKey = kDefaultLayeringKey;
        node.rendererData.lightmapIndex = kNoLightmap;
        node.rendererData.dynamicLightmapIndex = kNoLightmap;
    }
    nodes[1].rendererData.layeringKey = kDefaultLayeringKey + 1;
    nodes[2].rendererData.lightmapIndex = 3;
    nodes[3].staticBatchMeshID = 9;
    struct Case
    {
        const char* name;
        RenderObjectEntry first;
        RenderObjectEntry second;
        bool bucket;
    };
    // In each pair but the last, a later rule would put the second entry first, so the expected
    // order can come from the named rule alone. For the queue, 1000 comes before 2000 although
    // material 5 would lose to material 1; for the material, 1 comes before 5 although the mesh
    // key 7 and the nearer distance favour the other.
    const Case cases[] = {
        {"layering key, smaller first", MakeEntry(0, 2000, 5, 0, -1.0f), MakeEntry(1, 1000, 1, 0, -1.0f), false},
        {"queue, smaller first", MakeEntry(0, 1000, 5, 0, -1.0f), MakeEntry(0, 2000, 1, 0, -1.0f), false},
        {"depth bucket, nearer first", MakeEntry(0, 2000, 5, 0, -1.0f), MakeEntry(0, 2000, 1, 0, -100.0f), true},
        {"lightmap word, smaller first", MakeEntry(2, 2000, 5, 0, -1.0f), MakeEntry(0, 2000, 1, 0, -1.0f), false},
        {"static batch, larger first", MakeEntry(3, 2000, 5, 0, -1.0f), MakeEntry(0, 2000, 1, 0, -1.0f), false},
        {"material, smaller first", MakeEntry(0, 2000, 1, 0, -100.0f), MakeEntry(0, 2000, 5, 7, -1.0f), false},
        {"mesh and subset, larger first", MakeEntry(0, 2000, 1, 7, -100.0f), MakeEntry(0, 2000, 1, 3, -1.0f), false},
        {"distance, larger first", MakeEntry(0, 2000, 1, 3, -1.0f), MakeEntry(0, 2000, 1, 3, -100.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(CompareDeferredObjects(c.first, c.second, nodes, c.bucket));
        // The reverse comparison has to be false as well. A comparison that is true both ways is
        // not a strict weak ordering, and sorting with it has no defined result.
        EXPECT_FALSE(CompareDeferredObjects(c.second, c.first, nodes, c.bucket));
    }
    // Without buckets the far object of the bucket case sorts by material.
    EXPECT_FALSE(CompareDeferredObjects(cases[2].first, cases[2].second, nodes, false));
}

// The comparison is the same on both sides, so this checks the sorting algorithm and not the
// rules, which the cases above cover. The sizes run from an empty list to 2000 entries.
TEST(RenderLoops_DeferredSort, TheSortAgreesWithStdSortOnTables)
{
    RenderNode nodes[3] = {};
    for (RenderNode& node : nodes)
    {
        node.rendererData.layeringKey = kDefaultLayeringKey;
        node.rendererData.lightmapIndex = kNoLightmap;
        node.rendererData.dynamicLightmapIndex = kNoLightmap;
    }
    nodes[2].rendererData.lightmapIndex = 1;
    // A fixed seed repeats the same number sequence in each run. C++ leaves the evaluation order
    // of the arguments of MakeEntry open, so compilers may hand the numbers to different fields;
    // the check holds for whatever entries come out.
    std::mt19937 random(7);
    for (size_t count : {0u, 1u, 30u, 31u, 65u, 300u, 2000u})
    {
        for (bool bucket : {false, true})
        {
            std::vector<RenderObjectEntry> entries;
            // The small ranges force many ties: two of the three nodes have equal keys, and there
            // are three queues, five materials and four mesh keys. The later rules then decide
            // often, and large lists may hold entries equal in every key.
            for (size_t i = 0; i < count; ++i)
                entries.push_back(MakeEntry(static_cast<uint32_t>(random() % 3), static_cast<int16_t>(2000 + random() % 3),
                                            static_cast<int32_t>(random() % 5), static_cast<uint32_t>(random() % 4),
                                            -static_cast<float>(random() % 1000)));
            std::vector<RenderObjectEntry> expected = entries;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const RenderObjectEntry& a, const RenderObjectEntry& b) {
                                 return CompareDeferredObjects(a, b, nodes, bucket);
                             });
            SortDeferredObjects(entries.data(), entries.size(), nodes, bucket);
            ASSERT_EQ(entries.size(), expected.size());
            for (size_t i = 0; i < entries.size(); ++i)
            {
                // Equal keys may come in any order: compare keys only.
                EXPECT_FALSE(CompareDeferredObjects(entries[i], expected[i], nodes, bucket) ||
                             CompareDeferredObjects(expected[i], entries[i], nodes, bucket))
                    << count << " objects, position " << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Classification

// A shader of one subshader of Deferred passes for the deferred path, or of
// ForwardBase passes for the forward path.
class DeferredTestShader : public deferredtest::PassShader
{
public:
    // The list of light modes is built with parentheses to repeat one mode for the given number of
    // passes; braces would make a two-element list of the count and the mode. The pass count lets
    // the same class stand for a material shader with too few passes.
    DeferredTestShader(const char* name, bool deferred, int passes = 1)
        : deferredtest::PassShader(name, std::vector<int32_t>(passes, deferred ? kLightModeDeferred : kLightModeForwardBase),
                                   {deferred ? kRenderPathDeferred : kRenderPathForward})
    {
    }
};

// An object goes to the forward list for one of two reasons: its shader has no subshader for the
// deferred path, or it is lightmapped while the main light is mixed. The drawn-forward flag is
// expected for the second reason alone, since that object does have Deferred passes the G-buffer
// would otherwise draw.
TEST(RenderLoops_DeferredClassify, ObjectsTheGBufferCannotDrawGoForward)
{
    DeferredTestShader deferred("Deferred", true);
    DeferredTestShader forward("Forward", false);
    struct Case
    {
        const char* name;
        Shader* shader;
        bool lightmapped;
        bool mainLightMixed;
        bool receives;
        float depth;
        bool toForward;
        bool drawnForward;
        bool within;
        bool forwardReceivers;
    };
    // The shadow distance is 20, so a depth of 5 is within it and 50 beyond. The forward-receivers
    // flag needs three things together: the object goes forward, it receives shadows, and it is
    // within the distance. The second case meets all three; the two after it each drop one.
    const Case cases[] = {
        {"deferred", deferred.get(), false, false, true, 5.0f, false, false, true, false},
        {"no Deferred subshader, receiving inside the distance", forward.get(), false, false, true, 5.0f, true, false,
         true, true},
        {"no Deferred subshader, not receiving", forward.get(), false, false, false, 5.0f, true, false, true, false},
        {"no Deferred subshader, beyond the distance", forward.get(), false, false, true, 50.0f, true, false, false,
         false},
        {"lightmapped under a mixed main light", deferred.get(), true, true, true, 5.0f, true, true, true, true},
        {"lightmapped under another main light", deferred.get(), true, false, true, 5.0f, false, false, true, false},
        {"not lightmapped under a mixed main light", deferred.get(), false, true, true, 5.0f, false, false, true,
         false},
        {"beyond the distance, deferred", deferred.get(), false, false, true, 50.0f, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderNode node{};
        // The camera looks along negative z, so an object at depth 5 has its box centred at z =
        // -5. The view depth key below carries the same depth as a positive number.
        node.rendererData.worldAABB = AABB(Vector3f(0.0f, 0.0f, -c.depth), Vector3f(0.5f, 0.5f, 0.5f));
        // Index 0 is a real lightmap; an object without one holds kNoLightmap and not 0.
        node.rendererData.lightmapIndex = c.lightmapped ? 0 : kNoLightmap;
        node.rendererData.dynamicLightmapIndex = kNoLightmap;
        node.rendererData.rendererFlags = c.receives ? kReceiveShadowsBit : 0u;
        RenderObjectEntry entry = MakeEntry(0, 2000, 1, 0, -c.depth);
        entry.shader = c.shader;
        entry.viewDepthKey = c.depth;
        DeferredClassifyInputs inputs;
        inputs.nodes = &node;
        inputs.shadowDistance = 20.0f;
        inputs.mainLightMixed = c.mainLightMixed;
        DeferredClassification out;
        RenderObjectList forwardList(kMemTempAlloc);
        ClassifyDeferredObjects(&entry, 1, inputs, out, forwardList);
        // An assertion, since the checks below index the first flag and would read past an empty
        // array.
        ASSERT_EQ(out.flags.size(), 1u);
        EXPECT_EQ(forwardList.size(), c.toForward ? 1u : 0u);
        EXPECT_EQ((out.flags[0] & kDeferredDrawnForward) != 0, c.drawnForward);
        EXPECT_EQ((out.flags[0] & kDeferredWithinShadowDistance) != 0, c.within);
        // The receiver bounds start at infinity, so an infinite minimum means that nothing grew
        // them. They cover the receivers of both kinds: the plain deferred object in the first
        // case grows them although it is not in the forward list, and the non-receiving one within
        // the distance does not.
        EXPECT_EQ(out.forwardReceivers, c.forwardReceivers);
        // Receivers inside the distance grow the bounds.
        EXPECT_EQ(out.receiverMin.x != INFINITY, c.within && c.receives);
    }
}

// ---------------------------------------------------------------------------
// Light plans

TEST(RenderLoops_DeferredLightPlan, VolumesStencilAndPassesByLight)
{
    LightLayerStencilTable table;
    BuildLightLayerStencilTable(table, 1u << 8);
    // The expected plan is listed as bake state, quad, stencil mark, stencil mask, volume, camera
    // inside the volume and number of passes. The last three numbers are the first pass's stencil
    // reference and read mask and the second pass's reference, -1 where there is no second pass.
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t bakedIndex;
        int32_t lightmapping;
        uint32_t cullingMask;
        bool near;
        bool far;
        float rectHeight;
        DeferredLightPlan plan;
        int reference0;
        int readMask0;
        int reference1;
    };
    const uint32_t all = 0xFFFFFFFFu;
    // Two stencil examples. The mixed light compares 0xC0 under the mask 0xC0, so a lightmapped
    // pixel of code 0x80 fails and one of 0xC0 passes. The light that leaves out layer 8 compares
    // 0x80 under 0x88: a pixel of code 0xC0 passes, while 0xC8, on layer 8, gives 0x88 and fails.
    const Case cases[] = {
        {"directional: a quad", 1, -1, 4, all, false, false, 1.0f, {0, true, false, 0, 0, false, 1}, 128, 0x80, -1},
        {"small point light: icosahedron, marked", 2, -1, 4, all, false, false, 0.25f,
         {0, false, true, 0, kLightVolumeIcosahedron, false, 1}, 0x90, 0x90, -1},
        {"larger point light: icosphere", 2, -1, 4, all, false, false, 0.3f,
         {0, false, true, 0, kLightVolumeIcosphere, false, 1}, 0x90, 0x90, -1},
        {"spot containing the camera", 0, -1, 4, all, true, false, 0.5f,
         {0, false, false, 0, kLightVolumePyramid, true, 1}, 128, 0x80, -1},
        {"point across both planes: a quad", 2, -1, 4, all, true, true, 0.5f, {0, true, false, 0, 0, false, 1}, 128,
         0x80, -1},
        {"mixed light: not on lightmapped pixels", 2, 0, 1, all, false, false, 0.1f,
         {1, false, false, 0, kLightVolumeIcosahedron, false, 1}, 192, 0xC0, -1},
        {"baked and real-time: two passes", 1, 0, 4, all, false, false, 1.0f, {2, true, false, 0, 0, false, 2}, 192,
         0x80, 128},
        {"leaving a layer out", 1, -1, 4, ~(1u << 8), false, false, 1.0f, {0, true, false, 0x8, 0, false, 1}, 128,
         0x88, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new record per case, so no value carries over from the case before. The light holds a
        // plain pointer to it, and the release at the end of the loop comes after the last use;
        // the checks between do not return early, so it is reached even when one fails.
        SharedLightData* data = SharedLightData::Create();
        data->Reset();
        data->m_Type = c.type;
        data->m_BakedIndex = c.bakedIndex;
        data->m_Lightmapping = c.lightmapping;
        ActiveLight light{};
        light.lightData = data;
        light.lightType = c.type;
        light.cullingMask = c.cullingMask;
        light.intersectsNear = c.near ? 1 : 0;
        light.intersectsFar = c.far ? 1 : 0;
        // The height of the light's screen rectangle picks the point light's mesh: 0.25 still
        // gives the icosahedron, 0.3 the icosphere.
        light.screenRect[0] = Vector4f(0.0f, 0.0f, 0.5f, c.rectHeight);
        const DeferredLightPlan plan = PlanDeferredLight(light, table);
        EXPECT_EQ(plan.bakeState, c.plan.bakeState);
        EXPECT_EQ(plan.asQuad, c.plan.asQuad);
        EXPECT_EQ(plan.needsStencilMark, c.plan.needsStencilMark);
        EXPECT_EQ(plan.stencilMask, c.plan.stencilMask);
        EXPECT_EQ(plan.volume, c.plan.volume);
        EXPECT_EQ(plan.insideVolume, c.plan.insideVolume);
        EXPECT_EQ(plan.passCount, c.plan.passCount);
        // The stencil reference is not part of the state description and comes back through this
        // variable, so it has to be read before the second pass overwrites it.
        int reference = 0;
        const GfxStencilStateDesc s0 = MakeLightPassStencilDesc(plan, 0, reference);
        EXPECT_EQ(reference, c.reference0);
        EXPECT_EQ(s0.readMask, c.readMask0);
        EXPECT_EQ(s0.stencilFuncFront, 3);
        // A light with a marked volume writes through the mask 16, which confines its pass to bit
        // 4 and leaves the objects' codes whole for the lights that follow.
        EXPECT_EQ(s0.writeMask, plan.needsStencilMark ? 16 : 255);
        if (c.reference1 >= 0)
        {
            MakeLightPassStencilDesc(plan, 1, reference);
            EXPECT_EQ(reference, c.reference1);
        }
        data->Release();
    }
    // The mark: not-equal against the light's mask, else always; invert on
    // depth fail, bit 4 only.
    const GfxStencilStateDesc mark = MakeLightStencilMarkDesc(0x8);
    // Inverting on depth fail counts volume faces by parity. With both faces of a closed volume
    // drawn, a surface inside it hides just the far face, so bit 4 flips once and stays set; a
    // surface in front of the volume hides both faces and the bit flips back; one behind it hides
    // neither.
    EXPECT_EQ(std::vector<int>({mark.readMask, mark.writeMask, mark.stencilFuncFront, mark.stencilPassOpFront,
                                mark.stencilFailOpFront, mark.stencilZFailOpFront}),
              std::vector<int>({255, 16, 6, 0, 0, 5}));
    // With no layers left out there is nothing to compare, so the function is 8, always, instead
    // of 6, not equal.
    EXPECT_EQ(MakeLightStencilMarkDesc(0).stencilFuncBack, 8);
}

// ---------------------------------------------------------------------------
// The loop on a camera

std::vector<std::string>& g_Events = deferredtest::Events();
using deferredtest::RecordedProjectorNode;

// Takes the place of the depth pass hook and draws nothing. It adds its line to the same list as
// the camera events, so a single comparison shows both that the pass ran and where it fell between
// them, with the number of objects and whether batching was off.
void RecordDepthPass(RenderLoopContext&, const RenderObjectList& entries, const ReplacementPassState&, bool noBatching,
                     ShaderPropertySheet*)
{
    g_Events.push_back("depth pass " + std::to_string(entries.size()) + (noBatching ? " no batching" : ""));
}

// Sets up a camera on the recording device with a two-pass deferred shader. A case calls Prepare,
// changes the returned context where it needs to, then calls Run; changes made to the context
// before Prepare would not be in the one it returns.
class RenderLoops_DeferredShadingLoop : public deferredtest::DeferredLoopTest
{
protected:
    void SetUp() override
    {
        deferredtest::DeferredLoopTest::SetUp();
        GetGraphicsCapabilities().maxMRTs = 4;
        GetRenderLoopPassHooks().depthPass = RecordDepthPass;
        // Two passes, because the loop refuses a material with fewer. The light modes are
        // ForwardBase since this shader draws the lights and the final pass and is not one of the
        // objects' shaders.
        deferredShader = deferredtest::DeferredLoopTest::MakeShader(
            "Hidden/Test-Deferred", {kLightModeForwardBase, kLightModeForwardBase}, {kRenderPathForward});
        settings->m_Deferred.m_Shader.instanceID = deferredShader->GetInstanceID();
        // Without a reflections shader the loop skips the reflections, so events 21 and 22 are
        // missing from the expected lists. Cases that want reflections set a shader themselves.
        settings->m_DeferredReflections.m_Shader.instanceID = kInstanceIDNone;
    }

    Shader* MakeShader(const char* name, bool deferred)
    {
        // This method hides the base fixture's method of the same name, which takes the light
        // modes and render paths as lists, so the call has to name the base class.
        return deferredtest::DeferredLoopTest::MakeShader(name, {deferred ? kLightModeDeferred : kLightModeForwardBase},
                                                          {deferred ? kRenderPathDeferred : kRenderPathForward});
    }

    void AddObject(Shader* shader, float z, uint32_t layer = 0, bool sharePreviousMaterial = false)
    {
        deferredtest::DeferredLoopTest::AddObject(shader, z, layer, false, sharePreviousMaterial);
    }

    RenderLoopContext& Prepare() { return PrepareContext(); }

    // Runs the loop over the prepared lists.
    void Run(RenderLoopContext& context, RenderObjectList& forwardList, DeferredPassOutput& output)
    {
        RunDeferredShadingLoop(context, context.opaqueList, results, forwardList, output);
    }

    Shader* deferredShader = nullptr;
};

// When the material cannot be used the loop leaves before any device call or event. It also leaves
// the forward list empty, unlike a failure to get the G-buffer targets, which sends the objects
// forward.
TEST_F(RenderLoops_DeferredShadingLoop, WithoutAUsableMaterialNothingIsDrawn)
{
    struct Case
    {
        const char* name;
        int passes;
        bool shader;
        const char* message;
    };
    const Case cases[] = {
        {"no shader", 2, false, nullptr},
        {"one pass", 1, true, "This custom render path shader needs to have at least 2 passes."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeferredTestShader shortShader("Hidden/Short", false, c.passes);
        settings->m_Deferred.m_Shader.instanceID = c.shader ? shortShader.get()->GetInstanceID() : kInstanceIDNone;
        AddObject(MakeShader("Lit", true), 5.0f);
        RenderLoopContext& context = Prepare();
        // Counted after Prepare, so that calls made while preparing the context are not charged to
        // the loop.
        const size_t before = device.GetCalls().size();
        RenderObjectList forwardList(kMemTempJobAlloc);
        // The output starts as resolved, so the check for false below proves that the loop resets
        // it even when it draws nothing.
        DeferredPassOutput output{nullptr, nullptr, true};
        std::string log;
        {
            LogCapture capture;
            Run(context, forwardList, output);
            for (const std::string& message : capture.Messages())
                log += message + "\n";
        }
        EXPECT_EQ(device.GetCalls().size(), before);
        EXPECT_TRUE(forwardList.empty());
        EXPECT_EQ(output.depthTexture, nullptr);
        EXPECT_FALSE(output.depthResolved);
        EXPECT_TRUE(g_Events.empty());
        if (c.message != nullptr)
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // Gives back the loop's textures so that the next case starts with empty slots.
        ReleaseCameraRenderLoop(loop);
    }
}

TEST_F(RenderLoops_DeferredShadingLoop, AnEmptyListStillClearsTheGBufferAndFiresEveryEvent)
{
    RenderLoopContext& context = Prepare();
    RenderObjectList forwardList(kMemTempJobAlloc);
    DeferredPassOutput output{nullptr, nullptr, false};
    Run(context, forwardList, output);
    // The events fire in pairs around the G-buffer (4, 5), the lighting (6, 7) and the final pass
    // (8, 9), and do so even when a stage has no objects or lights.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"event 4", "event 5", "event 6", "event 7", "event 8", "event 9"}));
    // Four temporaries in slots 10-13, point-filtered, the first is the
    // depth output (no copy on this device).
    for (int i = 0; i < 4; ++i)
    {
        RenderTexture* target = loop.textures[kRenderLoopGBuffer0 + i];
        ASSERT_NE(target, nullptr) << i;
        EXPECT_STREQ(target->GetName(), "Deferred GBuffer");
        EXPECT_EQ(target->GetWidth(), 64);
    }
    EXPECT_EQ(output.depthTexture, loop.textures[kRenderLoopGBuffer0]);
    EXPECT_FALSE(output.depthResolved);
    // Slot 5 holds the depth copy. It stays empty here, which is why the depth output is the first
    // G-buffer target and is not reported as resolved.
    EXPECT_EQ(loop.textures[5], nullptr);
    // Cleared: colours, depth and stencil to (0, 0, 0, 0), 1, 0.
    const std::vector<std::string> clears = Calls({"ClearTarget"});
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears[0], "ClearTarget(7, (0, 0, 0, 0), 1, 0)");
    EXPECT_TRUE(forwardList.empty());
    // The global context binds stencil states again afterwards.
    EXPECT_EQ(GetGlobalShaderPassContext()->bindStencilState, 1);
}

TEST_F(RenderLoops_DeferredShadingLoop, ClearFlagsFourKeepDepthAndStencil)
{
    // With this setting the flags fall from 7 to 1. The G-buffer's colours are still cleared,
    // since stale values would be read as surface data, while depth and stencil keep what was
    // drawn before; the values 1 and 0 are still passed but have no effect.
    camera->SetClearFlags(Camera::kClearNothing);
    RenderLoopContext& context = Prepare();
    RenderObjectList forwardList(kMemTempJobAlloc);
    DeferredPassOutput output{};
    Run(context, forwardList, output);
    const std::vector<std::string> clears = Calls({"ClearTarget"});
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears[0], "ClearTarget(1, (0, 0, 0, 0), 1, 0)");
}

TEST_F(RenderLoops_DeferredShadingLoop, InHDRTheCameraTargetIsTheLightingTarget)
{
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    RenderTexture* target = pool.GetTempBuffer(64, 64, kDepthFormat24, kRTFormatARGBHalf);
    ASSERT_NE(target, nullptr);
    camera->SetCurrentTarget(target->GetInstanceID());
    camera->SetUsingHDR(true);
    RenderLoopContext& context = Prepare();
    // Read after the camera's own target was taken from the same pool, so the difference counts
    // the loop's targets alone.
    const uint32_t made = pool.GetCreatedCount();
    RenderObjectList forwardList(kMemTempJobAlloc);
    DeferredPassOutput output{};
    Run(context, forwardList, output);
    // Three temporaries; no slot for target 3.
    EXPECT_EQ(pool.GetCreatedCount(), made + 3);
    EXPECT_NE(loop.textures[kRenderLoopGBuffer2], nullptr);
    EXPECT_EQ(loop.textures[kRenderLoopGBuffer3], nullptr);
    // The final pass only fires its events: no blit after event 8.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"event 4", "event 5", "event 6", "event 7", "event 8", "event 9"}));
    // The camera and the device have to let go of the target before it returns to the pool, where
    // it may be handed out again.
    camera->SetCurrentTarget(kInstanceIDNone);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    pool.ReleaseTempBuffer(target);
}

TEST_F(RenderLoops_DeferredShadingLoop, ObjectsAreSplitAndTheDepthStepsFollowTheDevice)
{
    Shader* lit = MakeShader("Lit", true);
    Shader* forwardOnly = MakeShader("ForwardOnly", false);
    // The unsupported object lies between the two supported ones in depth, so the split has to
    // pick it by its shader and not by its place in the list.
    AddObject(lit, 5.0f);
    AddObject(forwardOnly, 6.0f);
    AddObject(lit, 7.0f, 9);
    struct Case
    {
        const char* name;
        GfxRendererType renderer;
        uint32_t depthMode;
        bool copy;
        std::vector<std::string> events;
    };
    // The depth copy depends on the device, while the extra depth pass depends on what the camera
    // asks for. That pass runs after the G-buffer and before the lighting and draws the one
    // forward object, whose depth the G-buffer does not hold.
    const Case cases[] = {
        {"OpenGL ES 2: no depth copy", kGfxRendererOpenGLES20, 0, false,
         {"event 4", "event 5", "event 6", "event 7", "event 8", "event 9"}},
        {"OpenGL ES 3: the depth copy", kGfxRendererOpenGLES3x, 0, true,
         {"event 4", "event 5", "event 6", "event 7", "event 8", "event 9"}},
        {"asked for depth: the forward objects' depth", kGfxRendererOpenGLES20, Camera::kDepthTextureDepth, false,
         {"event 4", "event 5", "depth pass 1 no batching", "event 6", "event 7", "event 8", "event 9"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The event list is shared by the whole fixture and keeps growing, so it is emptied before
        // each run.
        g_Events.clear();
        device.SetRendererType(c.renderer);
        camera->SetDepthTextureMode(c.depthMode);
        RenderLoopContext& context = Prepare();
        RenderObjectList forwardList(kMemTempJobAlloc);
        DeferredPassOutput output{};
        Run(context, forwardList, output);
        ASSERT_EQ(forwardList.size(), 1u);
        EXPECT_EQ(forwardList[0].shader, forwardOnly);
        EXPECT_EQ(g_Events, c.events);
        EXPECT_EQ(output.depthResolved, c.copy);
        EXPECT_EQ(loop.textures[5] != nullptr, c.copy);
        if (c.copy)
        {
            EXPECT_STREQ(loop.textures[5]->GetName(), "Deferred Depth");
            EXPECT_EQ(output.depthTexture, loop.textures[5]);
        }
        // Also empties slot 5. The case after the one with the depth copy expects no texture there
        // and would otherwise find the old one.
        ReleaseCameraRenderLoop(loop);
    }
}

TEST_F(RenderLoops_DeferredShadingLoop, TheGBufferDrawsBindTheStencilCodeOfEachObject)
{
    Shader* lit = MakeShader("Lit", true);
    AddObject(lit, 5.0f);
    AddObject(lit, 50.0f);
    RenderLoopContext& context = Prepare();
    // Set on the context that Prepare returned. With a distance of 20 the object at depth 5 is
    // within it and the one at 50 is beyond.
    context.renderData.shadowDistance = 20.0f;
    RenderObjectList forwardList(kMemTempJobAlloc);
    DeferredPassOutput output{};
    Run(context, forwardList, output);
    // The G-buffer state object, then one binding per object: covered and
    // not lightmapped, the far one also beyond the shadow distance.
    std::vector<std::string> binds;
    // The last argument of the recorded call is the stencil reference. 192 is 0xC0, covered and
    // not lightmapped; 224 is 0xE0, the same with 0x20 for beyond the distance. Bindings with
    // other references, such as those of the light passes, are left out.
    for (const std::string& call : Calls({"BindStencilState"}))
    {
        if (call.find(", 192)") != std::string::npos || call.find(", 224)") != std::string::npos)
            binds.push_back(call.substr(call.rfind(", ") + 2));
    }
    EXPECT_EQ(binds, (std::vector<std::string>{"192)", "224)"}));
}

TEST(RenderLoops_DeferredGBufferRanges, RangesHoldAtLeast128ObjectsAndOneHoldsAllWithoutJobs)
{
    struct Case
    {
        uint32_t objects;
        uint32_t jobs;
        uint32_t perRange;
    };
    // The expected size is objects / jobs + 1, at least 128. For 1000 over 4 that is 251, and four
    // ranges of it hold 1004, enough for all. For 300 over 4 it would be 76 and is raised to 128,
    // which makes three ranges. A job count of 0 acts like 1.
    const Case cases[] = {{0, 1, 128}, {5, 1, 128}, {300, 1, 301}, {300, 4, 128}, {1000, 4, 251}, {300, 0, 301}};
    for (const Case& c : cases)
        EXPECT_EQ(DeferredGBufferRangeSize(c.objects, c.jobs), c.perRange) << c.objects << " over " << c.jobs;
}

TEST_F(RenderLoops_DeferredShadingLoop, SpreadOverJobsTheGBufferRunsOneRecordPerRangeInOrder)
{
    // 600 objects of one material at rising depths, a third of them beyond
    // the shadow distance, so that the stencil code changes along the list.
    Shader* lit = MakeShader("Lit", true);
    // Depths run from 1 to about 31. The later objects share the first one's material, so they
    // sort by distance alone, nearest first, and the stencil code changes a single time, near
    // position 380. With several materials the two codes would alternate and the expected bindings
    // would not hold.
    for (int i = 0; i < 600; ++i)
        AddObject(lit, 1.0f + 0.05f * static_cast<float>(i), 0, i > 0);
    // This local type hides the fixture's Run method inside the test body, so the lambda below
    // calls the loop function directly.
    struct Run
    {
        std::vector<std::string> stencilBinds;
        int references;
    };
    auto runWith = [&](uint8_t jobified) {
        GetGlobalShaderPassContext()->jobifiedRendering = jobified;
        // The device keeps the calls of all runs, so the search starts at the count reached before
        // this one.
        const size_t before = device.GetCalls().size();
        RenderLoopContext& context = Prepare();
        context.renderData.shadowDistance = 20.0f;
        RenderObjectList forwardList(kMemTempJobAlloc);
        DeferredPassOutput output{};
        RunDeferredShadingLoop(context, context.opaqueList, results, forwardList, output);
        EXPECT_TRUE(forwardList.empty());
        // Only the camera's own reference is left on the context.
        Run run{{}, context.GetRefCount()};
        const std::vector<RecordedGfxCall>& calls = device.GetCalls();
        for (size_t i = before; i < calls.size(); ++i)
        {
            const std::string text = calls[i].ToString();
            if (calls[i].depth == 0 && std::string(calls[i].name) == "BindStencilState" &&
                (text.find(", 192)") != std::string::npos || text.find(", 224)") != std::string::npos))
                run.stencilBinds.push_back(text.substr(text.rfind(", ") + 2));
        }
        ReleaseCameraRenderLoop(loop);
        // The setting lives in the global pass context and would carry over into whatever renders
        // next.
        GetGlobalShaderPassContext()->jobifiedRendering = 0;
        return run;
    };
    const Run inOrder = runWith(0);
    const Run ranges = runWith(1);
    // One range binds the state where the code changes; every further range
    // binds it again at its start.
    EXPECT_EQ(inOrder.stencilBinds, (std::vector<std::string>{"192)", "224)"}));
    // A queue without threads is counted as one worker, which gives a single range of 601, the
    // same as the run in order.
    const uint32_t workers = std::max(GetJobQueueThreadCount(), 1u);
    const uint32_t perRange = DeferredGBufferRangeSize(600, workers);
    const size_t rangeCount = (600 + perRange - 1) / perRange;
    // With four workers a range holds 151 objects and there are four ranges, so 2 + 4 - 1 = 5
    // bindings: 192, 192, 192, 224, 224. The sum holds because the code changes inside a range; a
    // change exactly at a boundary would need one binding fewer. Keep this in mind when changing
    // the depths or the count.
    EXPECT_EQ(ranges.stencilBinds.size(), inOrder.stencilBinds.size() + rangeCount - 1);
    // The first and last codes show that the ranges reach the device in sorted order, however the
    // jobs were scheduled.
    EXPECT_EQ(ranges.stencilBinds.front(), "192)");
    EXPECT_EQ(ranges.stencilBinds.back(), "224)");
    // Each range takes a reference on the context and drops it once the device ran it. A count
    // above 1 here would mean that a range kept its reference and the context would outlive the
    // camera's use.
    EXPECT_EQ(inOrder.references, 1);
    EXPECT_EQ(ranges.references, 1);
}

TEST_F(RenderLoops_DeferredShadingLoop, ATargetThePoolCannotGiveSendsTheWholeListForward)
{
    Shader* lit = MakeShader("Lit", true);
    AddObject(lit, 5.0f);
    AddObject(lit, 6.0f);
    RenderLoopContext& context = Prepare();
    // A size of 0 with no current camera: the pool refuses.
    context.viewportRect[2] = 0.0f;
    RenderObjectList forwardList(kMemTempJobAlloc);
    DeferredPassOutput output{};
    std::string log;
    {
        LogCapture capture;
        Run(context, forwardList, output);
        for (const std::string& message : capture.Messages())
            log += message + "\n";
    }
    // Both objects have Deferred passes, yet they go forward, so the camera still shows them when
    // the G-buffer cannot be made.
    EXPECT_EQ(forwardList.size(), 2u);
    EXPECT_TRUE(g_Events.empty());
    EXPECT_EQ(output.depthTexture, nullptr);
    EXPECT_NE(log.find("the G-buffer targets cannot be made"), std::string::npos) << log;
    EXPECT_EQ(Calls({"BindRenderTargets"}).size(), 0u);
    // The loop switches stencil binding off in the global context while it runs; the early way out
    // has to switch it on again too, or later passes would draw without their stencil states.
    EXPECT_EQ(GetGlobalShaderPassContext()->bindStencilState, 1);
}

TEST_F(RenderLoops_DeferredShadingLoop, TheDefaultReflectionIsDrawnIntoItsTargetAndAddedOnlyByATwoPassShader)
{
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    RenderTexture* target = pool.GetTempBuffer(64, 64, kDepthFormat24, kRTFormatARGBHalf);
    ASSERT_NE(target, nullptr);
    struct Case
    {
        const char* name;
        int passes;
        bool hdr;
        bool halfFloat;
        bool wide;
        int format;
    };
    // In low dynamic range the format is 0 even though half floats are supported. In high dynamic
    // range the half-float format is tried first, then format 8, then 0. The first two cases
    // differ in the number of passes alone, which lets their target bindings be compared.
    const Case cases[] = {
        {"one pass, LDR", 1, false, true, true, 0},
        {"two passes, LDR", 2, false, true, true, 0},
        {"HDR with half floats", 2, true, true, true, kRTFormatARGBHalf},
        {"HDR without half floats: format 8", 2, true, false, true, 8},
        {"HDR without either: format 0", 2, true, false, false, 0},
    };
    // Bindings of the two low dynamic range cases, indexed by pass count minus 1.
    size_t targetBinds[2] = {0, 0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeferredTestShader reflections("Hidden/Test-Reflections", false, c.passes);
        settings->m_DeferredReflections.m_Shader.instanceID = reflections.get()->GetInstanceID();
        GfxDeviceCaps& caps = GetGraphicsCapabilities();
        caps.supportsRenderTextureFormat[kRTFormatARGBHalf] = c.halfFloat;
        caps.supportsRenderTextureFormat[8] = c.wide;
        camera->SetCurrentTarget(c.hdr ? target->GetInstanceID() : kInstanceIDNone);
        camera->SetUsingHDR(c.hdr);
        RenderLoopContext& context = Prepare();
        // Counted after Prepare, so the difference taken below covers the loop alone.
        const size_t before = Calls({"BindRenderTargets"}).size();
        RenderObjectList forwardList(kMemTempJobAlloc);
        DeferredPassOutput output{};
        Run(context, forwardList, output);
        RenderTexture* texture = loop.textures[kRenderLoopReflections];
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), "Deferred Reflections");
        EXPECT_EQ(texture->GetColorFormat(), c.format);
        if (!c.hdr)
            targetBinds[c.passes - 1] = Calls({"BindRenderTargets"}).size() - before;
        ReleaseCameraRenderLoop(loop);
        // Clears the active target so that the next case does not start with a released texture
        // still bound.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    // The second pass makes the lighting target current once more to add
    // the reflection into it.
    EXPECT_EQ(targetBinds[1], targetBinds[0] + 1);
    camera->SetCurrentTarget(kInstanceIDNone);
    settings->m_DeferredReflections.m_Shader.instanceID = kInstanceIDNone;
    pool.ReleaseTempBuffer(target);
}

// Records what the device and the material hold at the start of each reflection draw. The same
// shader parameters and blend values are rewritten for every draw, so reading them after the loop
// would show the last state alone.
TEST_F(RenderLoops_DeferredShadingLoop, ProbesAreDrawnOverTheDefaultReflectionByImportanceThenSize)
{
    DeferredTestShader reflections("Hidden/Test-Reflections", false, 2);
    settings->m_DeferredReflections.m_Shader.instanceID = reflections.get()->GetInstanceID();
    const float inf = std::numeric_limits<float>::infinity();
    // What one reflection draw found on the device and the material.
    struct Draw
    {
        GfxTextureId texture;
        int dimension;
        Vector4f hdr, boxMin, boxMax, position, secondPosition;
        float src, dst;
    };
    struct Probe
    {
        GfxTextureId texture;
        int32_t importance;
        Vector3f centre, extent, position;
        float boxProjection;
    };
    struct Case
    {
        const char* name;
        bool probeData;
        std::vector<Probe> probes;
        // Texture IDs in draw order; the first is the default reflection.
        std::vector<GfxTextureId> order;
    };
    const Vector3f one(1.0f, 1.0f, 1.0f);
    // In the last case 902 and 903 share importance 1, and 902 goes first because its half size is
    // 4 against 2. 901 has importance 2 and is drawn last, so the most important probe is blended
    // over the others.
    const Case cases[] = {
        {"no probe data: the default reflection, no texture", false, {}, {0}},
        {"no probes: the default reflection only", true, {}, {900}},
        {"by importance, then the larger box first",
         true,
         {{901, 2, Vector3f(0, 0, 5), one, Vector3f(0, 1, 5), 1.0f},
          {902, 1, Vector3f(3, 0, 5), one * 4.0f, Vector3f(3, 0, 5), 0.0f},
          {903, 1, Vector3f(-3, 0, 5), one * 2.0f, Vector3f(-3, 0, 4), 0.0f}},
         {900, 902, 903, 901}},
    };
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderLoopContext& context = Prepare();
        context.hasReflectionProbes = c.probeData;
        // The default texture is set even when the context says it has no probe data. That case
        // still expects texture 0, which shows that the flag decides and the stored sample is not
        // read.
        context.reflectionProbes.defaultSample.slots[0].texture = 900;
        context.reflectionProbes.defaultSample.slots[0].hdr = Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
        for (const Probe& p : c.probes)
        {
            // Boxes and cube data are parallel arrays: one index has to mean the same probe in
            // both, so both are appended together.
            context.reflectionProbes.cubeBoxes.push_back(AABB(p.centre, p.extent));
            ReflectionProbeCubeData cube{};
            cube.texture = p.texture;
            // The texture's number doubles as the first decode value, so a draw that mixes one
            // probe's cube with another's decode is caught.
            cube.hdr = Vector4f(static_cast<float>(p.texture), 1.0f, 0.0f, 0.0f);
            cube.position = p.position;
            cube.boxProjection = p.boxProjection;
            cube.importance = p.importance;
            context.reflectionProbes.cubeData.push_back(cube);
        }
        std::vector<Draw> draws;
        // Draws between the reflection events (21 and 22) are the reflections.
        device.scripts.ImmBegin = [&](int, const ShaderChannelBindings*) {
            // The newest event tells which stage is running. Draws made before event 21 or after
            // event 22, such as those of the lights and the combine, are passed over.
            if (g_Events.empty() || g_Events.back() != "event 21")
                return;
            Material* material = GetDeferredReflectionsMaterial();
            const BuiltinTextureSlot& cube = builtins.GetTextureParam(kShaderTexQuarnSpecCube0);
            draws.push_back(Draw{cube.textureId, cube.dimension,
                                 builtins.GetVectorParam(kShaderVecQuarnSpecCube0_HDR),
                                 builtins.GetVectorParam(kShaderVecQuarnSpecCube0_BoxMin),
                                 builtins.GetVectorParam(kShaderVecQuarnSpecCube0_BoxMax),
                                 builtins.GetVectorParam(kShaderVecQuarnSpecCube0_ProbePosition),
                                 builtins.GetVectorParam(kShaderVecQuarnSpecCube1_ProbePosition),
                                 material->GetFloat(FastPropertyName("_SrcBlend")),
                                 material->GetFloat(FastPropertyName("_DstBlend"))});
        };
        g_Events.clear();
        RenderObjectList forwardList(kMemTempJobAlloc);
        DeferredPassOutput output{};
        Run(context, forwardList, output);
        // The callback refers to this iteration's list of draws and must not stay installed after
        // that list is gone.
        device.scripts.ImmBegin = nullptr;

        // The reflections come between the G-buffer and the lights.
        EXPECT_EQ(g_Events, (std::vector<std::string>{"event 4", "event 5", "event 21", "event 22", "event 6",
                                                      "event 7", "event 8", "event 9"}));
        ASSERT_EQ(draws.size(), c.order.size());
        for (size_t i = 0; i < draws.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Draw& d = draws[i];
            EXPECT_EQ(d.texture, c.order[i]);
            EXPECT_EQ(d.secondPosition, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
            if (i == 0)
            {
                // The default reflection replaces the cleared colour over an
                // infinite box.
                EXPECT_EQ(d.hdr, c.probeData ? Vector4f(2.0f, 1.0f, 0.0f, 0.0f) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
                EXPECT_EQ(d.boxMin, Vector4f(-inf, -inf, -inf, 1.0f));
                EXPECT_EQ(d.boxMax, Vector4f(inf, inf, inf, 1.0f));
                EXPECT_EQ(d.position, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
                // Blend factors One and Zero: the first draw overwrites the target, so the cleared
                // colour does not show through.
                EXPECT_EQ(std::make_pair(d.src, d.dst), std::make_pair(1.0f, 0.0f));
                continue;
            }
            // A probe: its own cube, decode, box and position, blended over
            // what is there by its alpha (SrcAlpha, OneMinusSrcAlpha).
            const Probe* p = nullptr;
            for (const Probe& q : c.probes)
                p = q.texture == d.texture ? &q : p;
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(d.dimension, kTexDimCube);
            EXPECT_EQ(d.hdr, Vector4f(static_cast<float>(p->texture), 1.0f, 0.0f, 0.0f));
            // The box is sent as its two corners. Probe 902, centred at (3, 0, 5) with half size
            // 4, gives (-1, -4, 1) and (7, 4, 9).
            const Vector3f low = p->centre - p->extent;
            const Vector3f high = p->centre + p->extent;
            EXPECT_EQ(d.boxMin, Vector4f(low.x, low.y, low.z, 1.0f));
            EXPECT_EQ(d.boxMax, Vector4f(high.x, high.y, high.z, 1.0f));
            // The fourth component carries the box projection: probe 901 gives (0, 1, 5, 1), while
            // the other two end in 0.
            EXPECT_EQ(d.position, Vector4f(p->position.x, p->position.y, p->position.z, p->boxProjection));
            EXPECT_EQ(std::make_pair(d.src, d.dst), std::make_pair(5.0f, 10.0f));
        }
        // The combine then multiplies the low dynamic range lighting target.
        Material* material = GetDeferredReflectionsMaterial();
        EXPECT_EQ(material->GetFloat(FastPropertyName("_SrcBlend")), 2.0f);
        EXPECT_EQ(material->GetFloat(FastPropertyName("_DstBlend")), 0.0f);
        ReleaseCameraRenderLoop(loop);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    settings->m_DeferredReflections.m_Shader.instanceID = kInstanceIDNone;
}

TEST_F(RenderLoops_DeferredShadingLoop, ADeviceWithoutFourTargetsRendersTheCameraForwardWithOneWarning)
{
    camera->SetRenderingPath(Camera::kRenderPathDeferredShading);
    // The capability is switched on first to show that the camera really asks for deferred
    // shading; the forward path below then comes from the missing capability and not from the
    // camera's setting.
    GetGraphicsCapabilities().hasDeferredShading = true;
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathDeferredShading);
    GetGraphicsCapabilities().hasDeferredShading = false;
    std::string log;
    {
        LogCapture capture;
        EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathForward);
        // The path is asked for often, so the second call has to give the same answer without
        // warning again. The search below starts just after the first match and must find no
        // other.
        EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathForward);
        for (const std::string& message : capture.Messages())
            log += message + "\n";
    }
    const std::string message = "cannot render with deferred shading";
    ASSERT_NE(log.find(message), std::string::npos) << log;
    EXPECT_EQ(log.find(message, log.find(message) + 1), std::string::npos) << log;
    // Installing the loop also answers which nodes still need light lists.
    InstallDeferredShading();
    EXPECT_EQ(GetRenderLoopPassHooks().deferredShading, &RunDeferredShadingLoop);
    EXPECT_NE(GetDeferredNodeNeedsLights(), nullptr);
}
// After its lighting the loop draws the projector nodes of the opaque
// queues (the forward loop then leaves them out); a projector of a
// transparent queue waits for the transparent list. A loop that sends its
// whole list forward draws none.
TEST_F(RenderLoops_DeferredShadingLoop, ProjectorsOfTheOpaqueQueuesAreDrawnAfterTheLighting)
{
    struct Case
    {
        const char* name;
        float width;
        std::vector<std::string> tail;
        bool drawn;
    };
    // A viewport width of 0 makes the pool refuse the targets, so the second case takes the way
    // that sends the whole list forward. Its tail is empty, which matches any event list; the
    // count of projector lines below makes the real check.
    const Case cases[] = {
        {"deferred", 64.0f, {"event 9", "projector 1"}, true},
        {"sent forward", 0.0f, {}, false},
    };
    Shader* lit = MakeShader("Lit", true);
    AddObject(lit, 5.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Events.clear();
        // Keeps the node of the lit object and drops the projectors the previous case added.
        nodes.resize(1);
        RenderLoopContext& context = Prepare();
        nodes.push_back(RecordedProjectorNode(2001));
        nodes.push_back(RecordedProjectorNode(3000));
        // Appending nodes can move the array, so the pointer taken by Prepare may be stale and is
        // set again.
        context.nodes = nodes.data();
        context.projectorNodeCount = 2;
        context.viewportRect[2] = c.width;
        RenderObjectList forwardList(kMemTempJobAlloc);
        DeferredPassOutput output{};
        {
            LogCapture capture;
            Run(context, forwardList, output);
        }
        // An assertion, because the next line steps back from the end by the length of the tail
        // and would leave the array if there were fewer events.
        ASSERT_GE(g_Events.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(g_Events.end() - static_cast<std::ptrdiff_t>(c.tail.size()), g_Events.end()),
                  c.tail);
        EXPECT_EQ(std::count_if(g_Events.begin(), g_Events.end(),
                                [](const std::string& e) { return e.rfind("projector", 0) == 0; }),
                  c.drawn ? 1 : 0);
        // This tells the forward loop whether to leave out the opaque projectors. It has to stay
        // false when the deferred loop gave up, or no loop would draw them.
        EXPECT_EQ(context.opaqueProjectorsDrawn, c.drawn);
        ReleaseCameraRenderLoop(loop);
    }
}

// Adds recorded shadow services and shadow keywords on top of the deferred loop's own fixture,
// which is passed in as the template argument.
class RenderLoops_DeferredShadingShadows : public deferredtest::DeferredShadowsTest<RenderLoops_DeferredShadingLoop>
{
};

TEST_F(RenderLoops_DeferredShadingShadows, ALightReadsTheMaskWhenItsShadowsWereCollectedElseItsMap)
{
    AddObject(MakeShader("Lit", true), 5.0f);
    // The third value sets whether the shadows were collected in screen space. The two directional
    // cases differ in it alone, so the change of keyword from the depth map to the screen mask
    // comes from it.
    const deferredtest::ShadowKeywordCase cases[] = {
        {"directional, collected into the mask", kLightDirectional, true, kKeywordShadowsScreen},
        {"directional, its map itself", kLightDirectional, false, kKeywordShadowsDepth},
        {"point", kLightPoint, false, kKeywordShadowsCube},
    };
    for (const deferredtest::ShadowKeywordCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One visible light with hard shadows over the whole viewport.
        SharedLightData* data = SharedLightData::Create();
        data->Reset();
        data->m_Type = c.type;
        data->m_Range = 5.0f;
        data->m_Shadows.m_Type = 1;
        // Called after the type, range and shadow type are set, since the values it works out
        // depend on them.
        data->Precalc();
        ActiveLight light{};
        light.lightData = data;
        light.lightType = c.type;
        light.isVisible = 1;
        light.castsShadows = 1;
        light.cullingMask = 0xFFFFFFFFu;
        light.shadowCasterIndex = -1;
        light.screenRect[0] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        light.screenRect[1] = light.screenRect[0];
        lights.lights.push_back(light);
        // The results point at the fixture's list instead of copying it, so the list must stay
        // unchanged until the run is over.
        results.activeLights = &lights;
        services.screenSpace = c.screenSpace;
        // The shadow keywords the light's draw sees.
        RecordShadowKeywords();
        RenderLoopContext& context = Prepare();
        RenderObjectList forwardList(kMemTempJobAlloc);
        DeferredPassOutput output{nullptr, nullptr, true};
        Run(context, forwardList, output);
        StopRecordingShadowKeywords();
        ASSERT_FALSE(shadowKeywordsSeen.empty());
        // The last recorded draw is compared with the full set of shadow keywords, so a keyword
        // left on from another shadow type fails as well as a missing one.
        EXPECT_EQ(shadowKeywordsSeen.back(), OnlyShadowKeyword(c.expected));
        ReleaseCameraRenderLoop(loop);
        // Copying a light into the list copies just the pointer to its data, so the reference from
        // Create is released once, here, and the list is then emptied so that no later case meets
        // a dead pointer.
        for (ActiveLight& added : lights.lights)
            added.lightData->Release();
        lights.lights.clear();
    }
}
}  // namespace deferredshadingtest
