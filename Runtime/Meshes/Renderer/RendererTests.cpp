// The Renderer component: its stored form, scene membership, materials and
// subsets, sorting and property block.
#include <gtest/gtest.h>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace renderertest;

namespace
{
class Renderers_Renderer : public RendererTest
{
};

typedef std::vector<std::string> Lines;

// Kind 0 (became visible) counts 100, kind 1 (invisible or left) 1.
void CountEvents(void* userData, Object*, int32_t kind)
{
    *static_cast<int*>(userData) += kind == 1 ? 1 : 100;
}

// Writes the two bytes by hand in the chosen order: 0xFFFE becomes FF FE in big-endian form and FE
// FF in little-endian form.
void Short(settingstest::StreamBuilder& b, bool bigEndian, uint16_t value)
{
    b.Byte(static_cast<uint8_t>(bigEndian ? value >> 8 : value));
    b.Byte(static_cast<uint8_t>(bigEndian ? value : value >> 8));
}

// The stored form of a sample renderer, value by value. flagNoise puts
// bits above the meaning of each flag byte.
std::vector<uint8_t> SampleRendererStream(bool bigEndian, uint8_t flagNoise = 0)
{
    settingstest::StreamBuilder b(bigEndian);
    b.Reference(0);                  // m_GameObject
    b.Bool(false);                   // m_Enabled
    // The mask keeps the noise off the bits that carry the value: two bits where values go up to 3
    // (0xFC), one bit for on/off flags (0xFE). With noise 0xF0 this byte is 0xF2 and must still be
    // read as 2.
    b.Byte(2 | (flagNoise & 0xFC));  // m_CastShadows
    b.Byte(0 | (flagNoise & 0xFE));  // m_ReceiveShadows
    b.Byte(1 | (flagNoise & 0xFE));  // m_MotionVectors
    b.Byte(2 | (flagNoise & 0xFC));  // m_LightProbeUsage
    b.Byte(3 | (flagNoise & 0xFC));  // m_ReflectionProbeUsage
    // Six one-byte values come before this, so the stream is padded here. The type tree test
    // expects the matching align flag on m_ReflectionProbeUsage.
    b.Pad();
    Short(b, bigEndian, 3);       // m_LightmapIndex
    // Above the signed 16-bit range, so reading it back also shows that the index is kept
    // unsigned.
    Short(b, bigEndian, 0xFFFE);  // m_LightmapIndexDynamic
    for (float f : {0.5f, 0.25f, 0.125f, 0.0625f})
        b.Float(f);  // m_LightmapTilingOffset
    for (float f : {1.0f, 1.0f, 0.0f, 0.0f})
        b.Float(f);  // m_LightmapTilingOffsetDynamic
    // Arrays are stored as an element count followed by the elements.
    b.Int(2);        // m_Materials
    b.Reference(100);
    b.Reference(0);
    b.Int(2);  // m_SubsetIndices
    b.UInt(1);
    b.UInt(0);
    b.Reference(0);    // m_StaticBatchRoot
    b.Reference(300);  // m_ProbeAnchor
    b.Reference(302);  // m_LightProbeVolumeOverride
    b.Int(7);          // m_SortingLayerID
    // Stored as its two's complement bits, 0xFFFD, and read back as -3.
    Short(b, bigEndian, static_cast<uint16_t>(-3));  // m_SortingOrder
    b.Pad();
    return b.bytes;
}
}  // namespace

TEST_F(Renderers_Renderer, StoredFormMatchesTheHandBuiltBytesInBothByteOrders)
{
    // The one reference for all four rounds: little-endian and without noise, because the renderer
    // is written back in that form whichever way it was read.
    const std::vector<uint8_t> expected = SampleRendererStream(false);
    for (bool bigEndian : {false, true})
    {
        for (uint8_t noise : {uint8_t(0), uint8_t(0xF0)})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (noise ? ", noisy flags" : ""));
            // A fresh object each round, so that no value can be left over from the round before.
            TestRenderer* read = Make<TestRenderer>();
            const std::vector<uint8_t> bytes = SampleRendererStream(bigEndian, noise);
            const serializetest::ReadResult result =
                bigEndian ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, *read)
                          : serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read);
            EXPECT_FALSE(result.failed);
            // Reading has to end exactly at the last byte, which catches a missed pad or a field
            // of the wrong width.
            EXPECT_EQ(result.endPosition, bytes.size());
            EXPECT_FALSE(read->GetEnabled());
            EXPECT_EQ(read->GetCastShadows(), 2u);
            EXPECT_FALSE(read->GetReceiveShadows());
            EXPECT_TRUE(read->GetRendererData().GetMotionVectors());
            EXPECT_EQ(read->GetLightProbeUsage(), 2u);
            EXPECT_EQ(read->GetRendererData().GetReflectionProbeUsage(), 3u);
            EXPECT_EQ(read->GetLightmapIndex(), 3);
            EXPECT_EQ(read->GetLightmapIndexDynamic(), 0xFFFE);
            EXPECT_EQ(read->GetRendererData().lightmapST, Vector4f(0.5f, 0.25f, 0.125f, 0.0625f));
            ASSERT_EQ(read->GetMaterialCount(), 2);
            EXPECT_EQ(read->GetMaterialID(0), 100);
            EXPECT_EQ(read->GetSubsetIndex(0), 1);
            EXPECT_EQ(read->GetProbeAnchor(), 300);
            EXPECT_EQ(read->GetLightProbeVolumeOverride(), 302);
            EXPECT_EQ(read->GetSortingLayerID(), 7);
            EXPECT_EQ(read->GetSortingOrder(), -3);
            // Only the meaningful bits were kept: it writes the clean form.
            EXPECT_EQ(serializetest::WriteObjectBytes(*read), expected);
        }
    }
}

TEST_F(Renderers_Renderer, TypeTreeNamesTheFieldsWithTheirTypesMetaFlagsAndAlignment)
{
    TestRenderer* renderer = Make<TestRenderer>();
    TypeTree tree;
    BuildObjectTypeTree(*renderer, tree, kNoTransferOptions);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "Renderer");
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(root);
    // Flags holds the bits that must be present. Other bits in the node are not compared, so 0
    // asserts nothing about them; alignment is checked on its own, both set and clear.
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;  // the meta flags checked (align aside)
        bool aligned;
    };
    // Listed in stored order, the same order in which SampleRendererStream writes the values.
    const Field expected[] = {
        {"m_GameObject", "PPtr<GameObject>", 0, false},
        {"m_Enabled", "bool", 0x1, false},
        {"m_CastShadows", "UInt8", 0, false},
        {"m_ReceiveShadows", "UInt8", 0x100, false},
        {"m_MotionVectors", "UInt8", 0x100, false},
        {"m_LightProbeUsage", "UInt8", 0, false},
        {"m_ReflectionProbeUsage", "UInt8", 0, true},
        {"m_LightmapIndex", "UInt16", 0x800001, false},
        {"m_LightmapIndexDynamic", "UInt16", 0x800001, false},
        {"m_LightmapTilingOffset", "Vector4f", 0xA00001, false},
        {"m_LightmapTilingOffsetDynamic", "Vector4f", 0xA00001, false},
        {"m_Materials", "vector", 0, false},
        {"m_SubsetIndices", "vector", 0x1, false},
        {"m_StaticBatchRoot", "PPtr<Transform>", 0x1, false},
        {"m_ProbeAnchor", "PPtr<Transform>", 0, false},
        {"m_LightProbeVolumeOverride", "PPtr<GameObject>", 0, true},
        {"m_SortingLayerID", "int", 0x1, false},
        {"m_SortingOrder", "SInt16", 0x1, true},
    };
    // Has to stop the test on a mismatch, since the loop and the fixed index 11 below rely on this
    // count.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(fields[i].Name(), expected[i].name);
        EXPECT_STREQ(fields[i].Type(), expected[i].type);
        const uint32_t flags = fields[i].GetNode()->m_MetaFlag;
        EXPECT_EQ(flags & expected[i].flags, expected[i].flags);
        EXPECT_EQ((flags & kAlignBytesFlag) != 0, expected[i].aligned);
    }
    // Entry 11 is m_Materials. Its single child is the array, and the second child of the array
    // describes the element type.
    const std::vector<TypeTreeIterator> materials = settingstest::ChildrenOf(fields[11]);
    ASSERT_EQ(materials.size(), 1u);
    const std::vector<TypeTreeIterator> array = settingstest::ChildrenOf(materials[0]);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_STREQ(array[1].Type(), "PPtr<Material>");

    // Read back through its own tree.
    TestRenderer* read = Make<TestRenderer>();
    const std::vector<uint8_t> bytes = SampleRendererStream(false);
    TestRenderer* source = Make<TestRenderer>();
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *source).failed);
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, bytes, *read));
    // The bytes can match only if the tree led the reader to each field at its proper place.
    EXPECT_EQ(serializetest::WriteObjectBytes(*read), bytes);
}

TEST_F(Renderers_Renderer, JoinsTheSceneAtThePendingPassOnlyWhenEnabledAndActive)
{
    TestRenderer* renderer = MakeRenderer("Inactive", false);
    // Being enabled is not enough: the game object is still inactive, so the pass must leave the
    // renderer out.
    renderer->SetEnabled(true);
    Renderer::ProcessPendingSceneRefresh(true);
    EXPECT_FALSE(renderer->IsInScene());

    renderer->GetGameObject().SetActive(true);
    // Joining waits for the pending pass.
    EXPECT_FALSE(renderer->IsInScene());
    EXPECT_TRUE(renderer->IsPendingSceneRefresh());
    Renderer::ProcessPendingSceneRefresh(true);
    ASSERT_TRUE(renderer->IsInScene());
    EXPECT_FALSE(renderer->IsPendingSceneRefresh());
    const RendererSceneNode& node = Scene().GetNode(renderer->GetSceneHandle());
    EXPECT_EQ(node.renderer, renderer);
    // The bounds stored in the scene are already current after joining, with no separate bounds
    // update.
    EXPECT_EQ(Scene().GetBounds(renderer->GetSceneHandle()), renderer->GetWorldBounds());

    // A disabled renderer leaves at once; the renderer-active gate too.
    renderer->SetEnabled(false);
    // Leaving does not wait for a pass, unlike joining, so no stale node remains in between.
    EXPECT_FALSE(renderer->IsInScene());
    renderer->SetEnabled(true);
    Renderer::ProcessPendingSceneRefresh(true);
    EXPECT_TRUE(renderer->IsInScene());
    renderer->SetRendererActive(false);
    EXPECT_FALSE(renderer->IsInScene());
    renderer->SetRendererActive(true);
    // False is enough here, because the renderer was queued outside a pass and so is not a late
    // arrival.
    Renderer::ProcessPendingSceneRefresh(false);
    EXPECT_TRUE(renderer->IsInScene());

    // Deactivating the game object takes it out.
    renderer->GetGameObject().SetActive(false);
    EXPECT_FALSE(renderer->IsInScene());
    EXPECT_EQ(Scene().GetNodeCount(), 0);
}

TEST_F(Renderers_Renderer, RenderersArrivingDuringAPassWaitForTheNextPassThatTakesLateArrivals)
{
    TestRenderer* first = MakeRenderer("First");
    TestRenderer* late = MakeRenderer("Late", false);
    // The second arrives while the first joins (from its bounds update).
    first->onUpdateLocalBounds = [&] {
        // The callback can run on each bounds update, so this check makes it activate the second
        // renderer once.
        if (!late->GetGameObject().IsActive())
            late->GetGameObject().SetActive(true);
    };
    // Even a pass that takes late arrivals does not take the ones that arrive while it is running;
    // they stay queued for a later pass.
    Renderer::ProcessPendingSceneRefresh(true);
    ASSERT_TRUE(first->IsInScene());
    EXPECT_FALSE(late->IsInScene());
    EXPECT_TRUE(late->IsPendingSceneRefresh());

    // The camera's pass leaves late arrivals alone; the preparation pass
    // takes them.
    Renderer::ProcessPendingSceneRefresh(false);
    // The renderer is kept in the queue and not dropped, so the next call with true can still take
    // it.
    EXPECT_FALSE(late->IsInScene());
    Renderer::ProcessPendingSceneRefresh(true);
    EXPECT_TRUE(late->IsInScene());
    EXPECT_EQ(Renderer::GetPendingSceneRefreshCount(), 0u);
}

TEST_F(Renderers_Renderer, DisablingAVisibleRendererSendsOnBecameInvisibleAtOnce)
{
    TestRenderer* renderer = MakeRegisteredRenderer("Seen");
    int events = 0;
    renderer->AddEventCallback(&CountEvents, &events);
    // Seeing the handle once makes the renderer visible and sends one event of kind 0, which
    // counts 100.
    SeeHandles({renderer->GetSceneHandle()});
    EXPECT_TRUE(renderer->IsVisible());
    EXPECT_EQ(events, 100);
    // Cleared so that the check below sees just what disabling sends.
    VisibilityJournal().clear();

    renderer->SetEnabled(false);
    // The message is sent inside SetEnabled, with no frame step in between. The events then go
    // from 100 to 102: one for becoming invisible and one for leaving.
    EXPECT_EQ(VisibilityJournal(), (Lines{"Seen:invisible"}));
    EXPECT_FALSE(renderer->IsVisible());
    // BecameInvisible's event, then the leaving renderer's.
    EXPECT_EQ(events, 102);
    // The callback points at a local variable, so it must be removed, with the same function and
    // pointer, before the test returns.
    renderer->RemoveEventCallback(&CountEvents, &events);
}

TEST_F(Renderers_Renderer, SharedMaterialSettersAndMaterialCounts)
{
    TestRenderer* renderer = MakeRenderer("R", false);
    EXPECT_EQ(renderer->GetMaterialCount(), 0);
    // With no slots, setting the material creates slot 0. With three slots, as below, it replaces
    // slot 0 and leaves the others and the count alone.
    renderer->SetSharedMaterial(50);
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialID(0), 50);

    const InstanceID three[] = {10, 20, 30};
    ASSERT_TRUE(renderer->SetSharedMaterials(three, 3));
    renderer->SetSharedMaterial(60);
    ASSERT_EQ(renderer->GetMaterialCount(), 3);
    EXPECT_EQ(renderer->GetMaterialID(0), 60);
    EXPECT_EQ(renderer->GetMaterialID(2), 30);

    // The scripts' null array.
    EXPECT_FALSE(renderer->SetSharedMaterials(nullptr, 0));
    EXPECT_STREQ(kMaterialArrayIsNullMessage, "material array is null");
    EXPECT_EQ(renderer->GetMaterialCount(), 3);

    // A statically batched renderer keeps one subset index per slot.
    renderer->SetSubsetIndex(1, 7);
    // Setting a single index creates the whole list, with one entry for each of the three slots.
    EXPECT_EQ(renderer->GetSubsetIndices().size(), 3u);
    renderer->SetMaterialCount(5);
    ASSERT_EQ(renderer->GetSubsetIndices().size(), 5u);
    EXPECT_EQ(renderer->GetSubsetIndex(1), 7);
    // Growing keeps the entries already there, such as the 7 in slot 1. Each new entry gets its
    // own slot number, so slots 3 and 4 get 3 and 4, while their materials start as 0.
    EXPECT_EQ(renderer->GetSubsetIndex(3), 3);
    EXPECT_EQ(renderer->GetSubsetIndex(4), 4);
    EXPECT_EQ(renderer->GetMaterialID(4), 0);
    renderer->SetMaterialCount(2);
    EXPECT_EQ(renderer->GetSubsetIndices().size(), 2u);
    renderer->ClearSubsetIndices();
    // Without a list, the subset index of a slot is the slot number. The 7 set earlier is gone.
    EXPECT_EQ(renderer->GetSubsetIndex(1), 1);
}

TEST_F(Renderers_Renderer, MaterialInstancesAreTheRenderersOwnCopies)
{
    FakeMaterials materials;
    materials.Add(40);
    // The default material is what an empty slot is copied from.
    materials.defaultMaterial = 40;
    TestRenderer* renderer = MakeRenderer("R", false);
    const InstanceID slots[] = {10, 0};
    renderer->SetSharedMaterials(slots, 2);

    // The fake numbers a copy as the original plus 1000, so 10 becomes 1010 here and the default
    // 40 becomes 1040 below.
    EXPECT_EQ(renderer->GetMaterialInstance(0), 1010);
    // The copy replaces the shared material in the slot, so later reads of the slot give the
    // renderer's own one.
    EXPECT_EQ(renderer->GetMaterialID(0), 1010);
    // Beyond the count: the count grows and the slot gets a default copy.
    EXPECT_EQ(renderer->GetMaterialInstance(3), 1040);
    // Asking for slot 3 grows the list from 2 to 4. Slot 2 is merely passed over and stays empty,
    // with no copy made for it.
    EXPECT_EQ(renderer->GetMaterialCount(), 4);
    EXPECT_EQ(renderer->GetMaterialID(2), 0);
    // Two requests made two copies, in this order; the empty slot 1 was not asked for and got
    // none.
    EXPECT_EQ(materials.copies, (std::vector<InstanceID>{10, 40}));
}

TEST_F(Renderers_Renderer, SortingOrderKeepsSixteenBitsAndUnknownLayersAreRefused)
{
    TestRenderer* renderer = MakeRenderer("R", false);
    renderer->SetSortingOrder(40000);
    // 40000 does not fit in a signed 16-bit number and wraps: 40000 - 65536 = -25536.
    EXPECT_EQ(renderer->GetSortingOrder(), -25536);
    // The key that sorting uses has to follow the wrapped order, not the number passed in.
    EXPECT_EQ(renderer->GetRendererData().layeringKey, ComputeLayeringKey(0, -25536));

    {
        // The current ID again is not checked; an unknown one is refused.
        LogCapture log;
        renderer->SetSortingLayerID(0);
        EXPECT_TRUE(log.Messages().empty());
        renderer->SetSortingLayerID(12345);
        EXPECT_EQ(log.Messages(), (Lines{"Invalid layer id. Please use the unique id of the layer (which is not the "
                                         "same as its index in the list)."}));
    }
    // The refused ID changes neither the layer nor the key, so the two still agree.
    EXPECT_EQ(renderer->GetSortingLayerID(), 0);
    EXPECT_EQ(renderer->GetRendererData().layeringKey, ComputeLayeringKey(0, -25536));
}

TEST_F(Renderers_Renderer, PropertyBlocksAreCopiedUnlessTheHashIsUnchanged)
{
    TestRenderer* renderer = MakeRenderer("R", false);
    ShaderPropertySheet block(kMemShader);
    block.SetFloat(FastPropertyName(3), 1.5f);
    renderer->SetPropertyBlock(&block);
    ShaderPropertySheet* sheet = renderer->GetPropertyBlock();
    ASSERT_NE(sheet, nullptr);
    // Equal hashes stand for equal contents, and it is this comparison that lets a later set be
    // skipped.
    EXPECT_EQ(sheet->GetHash(), block.GetHash());

    // The same contents: the renderer's sheet is left alone, even while a
    // node holds it.
    sheet->AddRef();
    renderer->SetPropertyBlock(&block);
    // The pointer has not changed although the sheet is shared, so the hash is compared before any
    // copy is made for sharing.
    EXPECT_EQ(renderer->GetPropertyBlock(), sheet);

    // New contents while a node holds the sheet: a copy for the renderer.
    block.SetFloat(FastPropertyName(3), 2.5f);
    renderer->SetPropertyBlock(&block);
    EXPECT_NE(renderer->GetPropertyBlock(), sheet);
    // The renderer has let go of the old sheet, so the reference taken above is the last one left.
    // The old sheet still holds 1.5 while the new one holds 2.5.
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(renderer->GetPropertyBlock()->GetFloatAt(0), 2.5f);
    EXPECT_EQ(sheet->GetFloatAt(0), 1.5f);
    // Drops that last reference. The sheet must not be used after this.
    sheet->Release(kMemShader);

    ShaderPropertySheet out(kMemShader);
    // A null destination is refused with false and nothing is copied.
    EXPECT_FALSE(renderer->CopyPropertyBlockTo(nullptr));
    EXPECT_STREQ(kDestPropertyBlockIsNullMessage, "dest property block is null");
    ASSERT_TRUE(renderer->CopyPropertyBlockTo(&out));
    EXPECT_EQ(out.GetFloatAt(0), 2.5f);
    renderer->SetPropertyBlock(nullptr);
    EXPECT_EQ(renderer->GetPropertyBlock(), nullptr);
    // The destination still holds 2.5 from the copy before. With no block on the renderer the call
    // succeeds and empties it, so no old values remain.
    ASSERT_TRUE(renderer->CopyPropertyBlockTo(&out));
    EXPECT_EQ(out.GetPropertyCount(), 0);
}

TEST_F(Renderers_Renderer, TransformAndLayerChangesReachTheSceneNode)
{
    TestRenderer* renderer = MakeRegisteredRenderer("Moving");
    const SceneHandle handle = renderer->GetSceneHandle();
    Transform* transform = static_cast<Transform*>(renderer->GetGameObject().GetTransform());
    transform->SetPositionNotify(Vector3f(10, 0, 0));
    // Moving the transform just marks the node. The new box is computed later, in
    // UpdateDirtyBounds.
    EXPECT_TRUE(Scene().GetNode(handle).boundsDirty);
    EXPECT_EQ(Scene().GetDirtyBoundsCount(), 1u);
    transform->SetPositionNotify(Vector3f(20, 0, 0));
    // A second move before the update does not queue the node again, so many moves in one frame
    // cost one recomputation.
    EXPECT_EQ(Scene().GetDirtyBoundsCount(), 1u);
    Scene().UpdateDirtyBounds();
    // The update uses the latest position, 20, and refreshes the renderer's world matrix along
    // with the box.
    EXPECT_EQ(Scene().GetBounds(handle).m_Center, Vector3f(20, 0, 0));
    EXPECT_EQ(renderer->GetRendererData().worldMatrix.GetPosition(), Vector3f(20, 0, 0));

    renderer->GetGameObject().SetLayer(9);
    // The layer is written to the node at once, with no update pass in between.
    EXPECT_EQ(Scene().GetNode(handle).layer, 9u);
}

TEST_F(Renderers_Renderer, GameObjectBoundsInWorldAndLocalSpace)
{
    TestRenderer* renderer = MakeRenderer("Bounded");
    GameObject& go = renderer->GetGameObject();
    Transform* transform = static_cast<Transform*>(go.GetTransform());
    transform->SetPositionNotify(Vector3f(10, 0, 0));
    transform->SetLocalScaleNotify(Vector3f(2, 2, 2));
    renderer->SetLocalBounds(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));

    AABB world;
    ASSERT_TRUE(GetGameObjectRendererBounds(go, world));
    // The local centre 1 is scaled by 2 and moved by 10, giving 12. The extents (1, 2, 3) double
    // to (2, 4, 6).
    EXPECT_EQ(world.m_Center, Vector3f(12, 0, 0));
    EXPECT_EQ(world.m_Extent, Vector3f(2, 4, 6));
    EXPECT_EQ(Renderer::GetScriptBounds(go).m_Extent, Vector3f(2, 4, 6));

    // In the game object's own space the box is the renderer's local box,
    // whatever the transform; a change of bounds is picked up first.
    transform->SetLocalRotationNotify(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
    renderer->SetLocalBounds(AABB(Vector3f(0, 1, 0), Vector3f(3, 1, 0.5f)));
    AABB local;
    ASSERT_TRUE(CalculateRendererBoundsForGameObject(go, local));
    for (int i = 0; i < 3; ++i)
    {
        // Compared with a tolerance, since the rotation values are rounded.
        EXPECT_NEAR(local.m_Center[i], Vector3f(0, 1, 0)[i], 1e-5f) << i;
        EXPECT_NEAR(local.m_Extent[i], Vector3f(3, 1, 0.5f)[i], 1e-5f) << i;
    }

    // A zero extent, or no renderer at all: the all-zero box and false.
    renderer->SetLocalBounds(AABB(Vector3f(5, 5, 5), Vector3f(0, 0, 0)));
    // Filled with nines beforehand, so that zeros show the call wrote the box even though it
    // returned false. The renderer's centre of 5 must not come through either.
    AABB none(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GetGameObjectRendererBounds(go, none));
    EXPECT_EQ(none.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(none.m_Extent, Vector3f(0, 0, 0));
    none = AABB(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(CalculateRendererBoundsForGameObject(go, none));
    EXPECT_EQ(none.m_Extent, Vector3f(0, 0, 0));

    // With a transform but no renderer, both calls take the same path out and return false.
    GameObject* bare = Make<GameObject>();
    bare->AddComponentInternal(Make<Transform>());
    EXPECT_FALSE(GetGameObjectRendererBounds(*bare, none));
    EXPECT_FALSE(CalculateRendererBoundsForGameObject(*bare, none));
}
