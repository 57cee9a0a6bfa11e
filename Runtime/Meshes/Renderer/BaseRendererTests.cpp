/*
 * Exercises the step that turns a renderer's state into a render node, along with the sort key,
 * bounds and transform type helpers behind it. SlotRenderer supplies fixed answers, and Fill runs
 * one fill into garbage memory, so a field the fill forgets to write shows up as a wrong value.
 * The material cases count references through FakeMaterials: a filled node holds its own
 * references until ReleaseRenderNode gives them back. The job variant of the material fill is
 * checked apart from the main-thread one, because it must give up where the other may build.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace renderertest;

namespace
{
// A renderer of any type with fixed slots; it names an object of its own so
// that the instance ID rule can be seen to follow the type alone.
class SlotRenderer : public BaseRenderer
{
public:
    // In the initialiser the outer name is the member and the inner one the parameter. The pointer
    // is only borrowed, and the tests that do not check instance IDs pass null.
    SlotRenderer(RendererType type, Object* object) : BaseRenderer(type), object(object) {}
    uint32_t GetLayer() const override { return 7; }
    int GetMaterialCount() const override { return static_cast<int>(slots.size()); }
    InstanceID GetMaterialID(int slot) const override { return slots[slot]; }
    // The offset of 10 keeps subset indices apart from slot numbers, so a fill that stored the
    // slot itself would be noticed.
    int GetSubsetIndex(int slot) const override { return slot + 10; }
    // Stands in for the refresh that a fill triggers on dirty bounds. The local box has its centre
    // at the origin, so moving it by 5 along x gives a world centre of (5, 0, 0). The dirty flags
    // are not touched here; the fill is expected to clear them.
    void UpdateTransformAndBounds() override
    {
        ++updates;
        m_RendererData.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
        m_RendererData.worldMatrix.SetTranslate(Vector3f(5, 0, 0));
        TransformBounds(m_RendererData.localAABB, m_RendererData.worldMatrix, m_RendererData.worldAABB);
    }
    Object* GetRendererObject() const override { return object; }

    // One material ID per slot; the size of this vector is the material count the renderer
    // reports, and 0 marks an empty slot.
    std::vector<InstanceID> slots;
    Object* object;
    int updates = 0;
};

// A node whose memory holds garbage, as a reused queue page would.
RenderNode DirtyNode()
{
    RenderNode node;
    // The cast to void* states that overwriting the object's bytes is intended. After this the
    // pointers in the node are garbage too, so it must not be released before a fill has set them.
    std::memset(static_cast<void*>(&node), 0xCD, sizeof(node));
    return node;
}

// Asks for index 1 of a two-node array and expects that index back, so a fill that ignored the
// start index would leave the returned node full of 0xCD. The node is returned by value together
// with the references it holds, so the caller releases that copy once if it has materials or a
// property block.
RenderNode Fill(BaseRenderer& renderer, NodeMemory& memory, float lodFade = 0.5f)
{
    RenderNode nodes[2] = {DirtyNode(), DirtyNode()};
    const RenderNodeFillRequest request{&renderer, lodFade, 1, &memory.allocator};
    EXPECT_EQ(renderer.FillRenderNode(nodes, request), 1);
    return nodes[1];
}
}  // namespace

// Each half of the key is the signed value plus 32768, with the layer value in the upper 16 bits.
// For {1, -1} that is 0x8001 and 0x7FFF, giving 0x80017FFF; for -25536 it is 7232, or 0x1C40. The
// shift makes unsigned comparison of keys follow signed order, layer value first.
TEST(Renderers_BaseRenderer, LayeringKeyPacksLayerValueAndOrderAsSigned16BitPairs)
{
    struct Case
    {
        int16_t layerValue;
        int16_t order;
        uint32_t key;
    };
    const Case cases[] = {
        {0, 0, 0x80008000u},        {-32768, -32768, 0x00000000u}, {32767, 32767, 0xFFFFFFFFu},
        {1, -1, 0x80017FFFu},       {-1, 1, 0x7FFF8001u},          {-25536, 0, 0x1C408000u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.layerValue) + ", " + std::to_string(c.order));
        EXPECT_EQ(ComputeLayeringKey(c.layerValue, c.order), c.key);
    }
    SlotRenderer renderer(kRendererMesh, nullptr);
    EXPECT_EQ(renderer.GetRendererData().layeringKey, kDefaultLayeringKey);
}

TEST(Renderers_BaseRenderer, DefaultsOfTheRendererBlock)
{
    SlotRenderer renderer(kRendererSprite, nullptr);
    const RendererData& data = renderer.GetRendererData();
    EXPECT_EQ(data.GetRendererType(), kRendererSprite);
    EXPECT_EQ(data.GetCastShadows(), 1u);
    EXPECT_TRUE(data.GetReceiveShadows());
    EXPECT_TRUE(data.GetMotionVectors());
    EXPECT_FALSE(data.IsVisibleFlagSet());
    EXPECT_EQ(data.GetLightProbeUsage(), 0u);
    EXPECT_EQ(data.GetReflectionProbeUsage(), 0u);
    // No bit outside the mask may be set in a fresh block, which catches a default that spills out
    // of its field.
    EXPECT_EQ(data.rendererFlags & ~kRendererFlagsMask, 0u);
    EXPECT_EQ(data.lightmapIndex, 0xFFFF);
    EXPECT_EQ(data.dynamicLightmapIndex, 0xFFFF);
    EXPECT_EQ(data.lightmapST, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(data.lightProbeTetHint, -1);
    EXPECT_EQ(data.customProperties, nullptr);
    // Both flags start set, so the first fill has to compute bounds before it copies them.
    EXPECT_TRUE(renderer.IsTransformDirty());
    EXPECT_TRUE(renderer.IsBoundsDirty());
}

TEST(Renderers_BaseRenderer, FillCopiesTheBlockRetainsThePropertyBlockAndRefreshesDirtyBounds)
{
    FakeMaterials materials;
    NodeMemory memory;
    SlotRenderer renderer(kRendererMesh, nullptr);
    ShaderPropertySheet* block = QUARN_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    block->SetFloat(FastPropertyName(5), 2.0f);
    // The hash is computed before the fill so that the node's two hash fields have settled values
    // to match further down.
    block->ComputeHash();
    renderer.GetRendererData().customProperties = block;

    RenderNode node = Fill(renderer, memory, 0.25f);
    EXPECT_EQ(renderer.updates, 1);
    EXPECT_FALSE(renderer.IsBoundsDirty());
    EXPECT_EQ(node.rendererData.worldAABB.m_Center, Vector3f(5, 0, 0));
    // A bytewise match holds only because the refresh runs before the copy and light probe usage
    // is 0; proxy-volume usage, for one, would make the node's flags differ from the renderer's.
    EXPECT_EQ(std::memcmp(&node.rendererData, &renderer.GetRendererData(), sizeof(RendererData)), 0);
    // One reference belongs to this test and one to the node. The node's own reference keeps the
    // block alive if the renderer lets go of it first.
    EXPECT_EQ(block->GetRefCount(), 2);
    EXPECT_EQ(node.propertiesHash, block->GetHash());
    EXPECT_EQ(node.propertiesLayoutHash, block->GetLayoutHash());
    EXPECT_EQ(node.layer, 7u);
    EXPECT_EQ(node.lodFade, 0.25f);
    EXPECT_EQ(node.producerKind, 0u);
    EXPECT_EQ(node.meshID, 0u);
    EXPECT_EQ(node.sortingFudge, 0.0f);
    EXPECT_EQ(node.canvasSortIndex, 0);
    EXPECT_EQ(node.lightProbeProxyVolume, -1);
    EXPECT_EQ(node.reflectionProbe0, -1);
    EXPECT_EQ(node.reflectionProbe1, -1);
    EXPECT_EQ(node.probeBounds, node.rendererData.worldAABB);
    EXPECT_EQ(node.drawCallback, nullptr);
    EXPECT_EQ(node.cleanupCallback, nullptr);
    EXPECT_EQ(node.customData, nullptr);
    EXPECT_EQ(node.nodeFlags, 0u);
    EXPECT_EQ(node.renderer, &renderer);

    // Zero slots: no arrays, still a node.
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    EXPECT_EQ(node.subsetIndices, nullptr);

    ReleaseRenderNode(&node, 0);
    EXPECT_EQ(block->GetRefCount(), 1);
    // The renderer's pointer is cleared before the last reference goes, so it is not left pointing
    // at a freed block.
    renderer.GetRendererData().customProperties = nullptr;
    block->Release(kMemShader);
}

class Renderers_BaseRendererFill : public RendererTest
{
};

// The object passed in is a separate component, not the SlotRenderer itself, so a matching ID can
// only have come through GetRendererObject. Types 8 and 9 sit on either side of the limit: 8 still
// reports the component's ID, 9 reports 0 although the same object is available.
TEST_F(Renderers_BaseRendererFill, NodeInstanceIDIsTheRendererObjectsForTypesUpTo8AndZeroAbove)
{
    NodeMemory memory;
    TestRenderer* component = MakeRenderer("Owner", false);
    for (uint32_t type : {0u, 1u, 8u, 9u, 10u})
    {
        SCOPED_TRACE(type);
        SlotRenderer renderer(static_cast<RendererType>(type), component);
        RenderNode node = Fill(renderer, memory);
        EXPECT_EQ(node.instanceID, type <= 8 ? component->GetInstanceID() : 0);
    }
}

TEST(Renderers_BaseRenderer, MaterialSlotsTakeSharedDataQueuesAndSubsetsEmptySlotsTheDefault)
{
    FakeMaterials materials;
    materials.Add(100, 3000);
    materials.Add(200);
    // Material 200 is added without a queue, so the slots that fall back to it can be told from
    // slot 0 by both their material and their queue of -1.
    materials.defaultMaterial = 200;
    NodeMemory memory;
    SlotRenderer renderer(kRendererMesh, nullptr);
    renderer.slots = {100, 0, 555};  // a material, an empty slot, an unresolvable one

    RenderNode node = Fill(renderer, memory);
    ASSERT_EQ(node.materialCount, 3);
    // Asserted rather than expected, because the lines below index into the array.
    ASSERT_NE(node.materials, nullptr);
    EXPECT_EQ(FromShared(node.materials[0].sharedData)->material, 100);
    EXPECT_EQ(node.materials[0].customRenderQueue, 3000);
    for (int slot : {1, 2})
    {
        EXPECT_EQ(FromShared(node.materials[slot].sharedData)->material, 200);
        EXPECT_EQ(node.materials[slot].customRenderQueue, -1);
    }
    EXPECT_EQ(node.subsetIndices[0], 10);
    EXPECT_EQ(node.subsetIndices[2], 12);
    EXPECT_EQ(materials.RefCount(100), 1);
    // References are counted per slot, not per distinct material: slots 1 and 2 both resolve to
    // 200, so it is held twice.
    EXPECT_EQ(materials.RefCount(200), 2);
    // The arrays come from the node memory, 8-byte aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node.subsetIndices) % 8, 0u);

    ReleaseRenderNode(&node, 0);
    EXPECT_EQ(materials.TotalRefCount(), 0);

    // With no material layer every slot gets no data and queue -1.
    SetRendererMaterialServices(nullptr);
    RenderNode bare = Fill(renderer, memory);
    EXPECT_EQ(bare.materials[0].sharedData, nullptr);
    EXPECT_EQ(bare.materials[0].customRenderQueue, -1);
    // The fake is put back so that the services are the same at the end of the test as before the
    // null case.
    SetRendererMaterialServices(&materials);
}

// A false result means the node holds no material references, so the caller must not release it.
// With {100, 0, 300} the fill can take 100 and the default 200 before it meets 300, and the total
// must still be 0 afterwards. The unready slot comes last so that there is something to give back.
TEST(Renderers_BaseRenderer, JobFillGivesUpOnUnreadyMaterialsAndReleasesWhatItTook)
{
    FakeMaterials materials;
    materials.Add(100, 2000);
    materials.Add(200);
    materials.Add(300).built = false;
    materials.Add(400).loaded = false;
    materials.defaultMaterial = 200;
    NodeMemory memory;
    SlotRenderer renderer(kRendererMesh, nullptr);

    struct Case
    {
        std::vector<InstanceID> slots;
        bool complete;
    };
    const Case cases[] = {
        {{100, 0, 100}, true},
        {{100, 0, 300}, false},  // built on the main thread only
        {{0, 100, 400}, false},  // not loaded: never loaded from a job
        {{}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.slots));
        renderer.slots = c.slots;
        RenderNode node = DirtyNode();
        CopyToRenderNode(renderer, node, 0.0f);
        // CopyToRenderNode is called directly here, without the rest of FillRenderNode, so the
        // callback is cleared by hand; otherwise ReleaseRenderNode could find 0xCD garbage in it.
        node.cleanupCallback = nullptr;
        EXPECT_EQ(FillRenderNodeMaterialsNoLoad(renderer, memory.allocator, node), c.complete);
        EXPECT_EQ(materials.rebuilds, 0);
        if (c.complete)
        {
            // In the non-empty complete case 100 fills two slots and so is held twice. The empty
            // list also counts as complete, but takes no reference.
            if (!c.slots.empty())
                EXPECT_EQ(materials.RefCount(100), 2);
            ReleaseRenderNode(&node, 0);
        }
        EXPECT_EQ(materials.TotalRefCount(), 0);
    }

    // The main-thread fill builds the material the job could not use.
    renderer.slots = {300};
    RenderNode node = DirtyNode();
    CopyToRenderNode(renderer, node, 0.0f);
    node.cleanupCallback = nullptr;
    EXPECT_TRUE(FillRenderNodeMaterials(renderer, memory.allocator, node));
    EXPECT_EQ(materials.rebuilds, 1);
    EXPECT_EQ(FromShared(node.materials[0].sharedData)->material, 300);
    ReleaseRenderNode(&node, 0);
}

TEST(Renderers_BaseRenderer, ProbeUsageDecidesTheSampleAndTheTetrahedronHint)
{
    NodeMemory memory;
    struct Case
    {
        uint32_t usage;
        uint32_t nodeUsage;
        int32_t hintAfter;
    };
    // No light probes exist: blend and proxy-volume usage sample to -1 and
    // write it back; usage 0 (and 3) leave the hint alone. Proxy volume
    // without any volume becomes blend in the node only.
    const Case cases[] = {{0, 0, 5}, {1, 1, -1}, {2, 1, -1}, {3, 3, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        SlotRenderer renderer(kRendererMesh, nullptr);
        renderer.GetRendererData().SetFlagField(kLightProbeUsageMask, kLightProbeUsageShift, c.usage);
        // Starting from 5 makes a written -1 distinguishable from a hint that was left alone.
        renderer.GetRendererData().lightProbeTetHint = 5;
        RenderNode node = Fill(renderer, memory);
        EXPECT_EQ(node.rendererData.GetLightProbeUsage(), c.nodeUsage);
        // The change from proxy volume to blend must not reach the renderer: for usage 2 the node
        // says 1 while the renderer keeps 2.
        EXPECT_EQ(renderer.GetRendererData().GetLightProbeUsage(), c.usage);
        EXPECT_EQ(renderer.GetRendererData().lightProbeTetHint, c.hintAfter);
        EXPECT_EQ(node.lightProbeProxyVolume, -1);
        EXPECT_EQ(node.probeBounds, node.rendererData.worldAABB);
        // Never stale memory: a cleared sample when none is written.
        EXPECT_EQ(node.lightProbeSample.weights[0], 0.0f);
        EXPECT_EQ(node.lightProbeSample.t, 0.0f);
        EXPECT_EQ(node.lightProbeSample.tetrahedronIndex, -1);
    }

    // A custom sample carries only the hint.
    SlotRenderer custom(kRendererMesh, nullptr);
    custom.GetRendererData().SetFlagField(kLightProbeUsageMask, kLightProbeUsageShift, 1);
    custom.GetRendererData().SetFlag(kCustomProbeSampleBit, true);
    // Usage 1 without the custom bit turned the hint into -1 above. With the bit set no sampling
    // takes place, so 9 reaches the node and also survives in the renderer.
    custom.GetRendererData().lightProbeTetHint = 9;
    RenderNode node = Fill(custom, memory);
    EXPECT_EQ(node.lightProbeSample.tetrahedronIndex, 9);
    EXPECT_EQ(custom.GetRendererData().lightProbeTetHint, 9);
}

TEST(Renderers_BaseRenderer, ClearRenderNodeProbesResetsUsageAndIndices)
{
    RenderNode node = DirtyNode();
    node.rendererData.rendererFlags = kRendererMesh | kLightProbeUsageMask | kReflectionProbeUsageMask | kVisibleBit;
    ClearRenderNodeProbes(node);
    // Only the two usage fields are cleared; the renderer type and the visible bit share the same
    // word and have to survive.
    EXPECT_EQ(node.rendererData.rendererFlags, kRendererMesh | kVisibleBit);
    EXPECT_EQ(node.lightProbeProxyVolume, -1);
    // The cleared sort index is 0xFFFF, unlike the 0 that an ordinary fill leaves.
    EXPECT_EQ(node.canvasSortIndex, 0xFFFF);
    EXPECT_EQ(node.reflectionProbe0, -1);
    EXPECT_EQ(node.reflectionProbe1, -1);
}

TEST(Renderers_BaseRenderer, BoundsAndTransformTypeOfAMatrix)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 1) = -2.0f;  // x axis from y, scaled
    m.Get(1, 0) = 2.0f;
    m.Get(1, 1) = 0.0f;
    m.Get(2, 2) = 2.0f;
    m.SetPosition(Vector3f(1, 2, 3));
    AABB world;
    // The matrix maps (x, y, z) to (1 - 2y, 2 + 2x, 3 + 2z), so the centre (1, 0, 0) lands on (1,
    // 4, 3). Extents use the absolute values of the matrix: 2 * 2 = 4, 2 * 1 = 2 and 2 * 3 = 6.
    // Without the absolute value the x extent would come out as -4.
    TransformBounds(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), m, world);
    EXPECT_EQ(world.m_Center, Vector3f(1, 4, 3));
    EXPECT_EQ(world.m_Extent, Vector3f(4, 2, 6));

    struct Case
    {
        Vector3f scale;
        uint32_t type;
    };
    // Unit scale gives 0, uniform scale 1 and non-uniform scale 2, with 4 added when the matrix
    // mirrors. (-1, 1, 1) has equal magnitudes of 1 and so gives just 4, while (-2, -2, -2) gives
    // 4 + 1 = 5. The last case is off by 1e-6, within the 1e-5 tolerance, and still counts as
    // unscaled.
    for (const Case& c : {Case{Vector3f(1, 1, 1), 0u}, Case{Vector3f(2, 2, 2), 1u}, Case{Vector3f(1, 2, 1), 2u},
                          Case{Vector3f(-1, 1, 1), 4u}, Case{Vector3f(-2, -2, -2), 5u},
                          Case{Vector3f(1.000001f, 1, 1), 0u}})
    {
        SCOPED_TRACE(::testing::PrintToString(c.type));
        Matrix4x4f s;
        s.SetScale(c.scale);
        EXPECT_EQ(ComputeTransformType(s, 1e-5f), c.type);
    }
}
