// Renderers and sorting layers from a script's side: mesh renderers on game
// objects built in code, materials of Tintwork shaders, sorting layers read
// into the tag manager.
#include "Runtime/ScriptingAPI/RendererBindings.h"

#include <gtest/gtest.h>

#include <functional>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/MaterialBindings.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"

namespace qe = QuarnEngine;

namespace
{
class ScriptingAPI_RendererBindings : public apitest::GraphicsAPITest
{
protected:
    // The cast is unchecked. The wrapper has the renderer's actual class, and is viewed here
    // through its base.
    qe::Renderer* Wrap(Renderer* renderer) { return static_cast<qe::Renderer*>(WrapperOf(renderer)); }
    qe::Material* WrapMaterial(Material* material) { return static_cast<qe::Material*>(WrapperOf(material)); }

    // The name goes into the shader's text and the material takes it from there, which is why
    // tests can expect it from GetName.
    Material* MakeMaterial(const char* name)
    {
        Material* material = Material::NewFromShader(MakeShader(materialtest::PlainShaderText(name, "_Glow (\"Glow\", Float) = 1")), 0);
        return material;
    }

    // Gives the none ID for a null wrapper, so it can be compared directly with a slot.
    static InstanceID IDOf(ManagedObject* wrapper) { return GetInstanceIDFromManagedObject(wrapper); }
};
}  // namespace

TEST_F(ScriptingAPI_RendererBindings, ReadingMaterialMakesOneOwnCopyThatBecomesTheSharedMaterial)
{
    MeshRenderer* native = MakeMeshRenderer("Box");
    qe::Renderer* renderer = Wrap(native);
    ASSERT_NE(renderer, nullptr);
    // Although Wrap returns the base type, the managed object is of the concrete class.
    EXPECT_EQ(renderer->klass, mr::ClassOf<qe::MeshRenderer>());
    Material* shared = MakeMaterial("Test/Shared");
    renderer->set_sharedMaterial(WrapMaterial(shared));

    // The first read is the one that makes the copy; the checks below follow it from the wrapper
    // to the native slot.
    qe::Material* own = renderer->get_material();
    ASSERT_NE(own, nullptr);
    Material* copy = static_cast<Material*>(own->m_CachedPtr);
    EXPECT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Test/Shared (Instance)");
    // The copy records which renderer owns it, which sets it apart from a material that several
    // renderers share.
    EXPECT_EQ(copy->GetInstanceOwner(), native->GetInstanceID());
    EXPECT_EQ(renderer->get_material(), own) << "the second read gives the same copy";
    EXPECT_EQ(renderer->get_sharedMaterial(), own);
    // The slot itself now holds the copy, so the original is no longer used by this renderer.
    EXPECT_EQ(native->GetMaterialID(0), copy->GetInstanceID());
    // The suffix belongs to the copy alone; the original keeps its name.
    EXPECT_STREQ(shared->GetName(), "Test/Shared");
}

TEST_F(ScriptingAPI_RendererBindings, ReadingMaterialOfAnEmptyListCopiesTheDefaultMaterialIntoOneSlot)
{
    MeshRenderer* native = MakeMeshRenderer("Empty");
    qe::Renderer* renderer = Wrap(native);
    // With no slots, reading slot 0 is a read past the end of the list.
    native->SetMaterialCount(0);
    qe::Material* own = renderer->get_material();
    ASSERT_NE(own, nullptr);
    Material* defaultMaterial = Material::GetDefaultMaterial();
    ASSERT_NE(defaultMaterial, nullptr);
    EXPECT_EQ(std::string(static_cast<Material*>(own->m_CachedPtr)->GetName()),
              std::string(defaultMaterial->GetName()) + " (Instance)");
    // The read had to add a slot, or the copy would have nowhere to be stored.
    EXPECT_EQ(native->GetMaterialCount(), 1);

    // An empty slot inside the list starts from the default material too.
    const InstanceID slots[] = {kInstanceIDNone, kInstanceIDNone};
    native->SetSharedMaterials(slots, 2);
    ManagedArrayOf<qe::Material*>* all = renderer->get_materials();
    ASSERT_EQ(all->length, 2);
    EXPECT_NE(all->Get(1), nullptr);
    // The array's element and the slot are the same object: the copy was stored back, not just
    // handed out.
    EXPECT_EQ(native->GetMaterialID(1), IDOf(all->Get(1)));
}

TEST_F(ScriptingAPI_RendererBindings, SettingMaterialChangesSlotZeroOnlyAndGrowsAnEmptyList)
{
    MeshRenderer* native = MakeMeshRenderer("Slots");
    qe::Renderer* renderer = Wrap(native);
    Material* a = MakeMaterial("Test/A");
    Material* b = MakeMaterial("Test/B");
    Material* c = MakeMaterial("Test/C");

    renderer->set_material(WrapMaterial(a));
    EXPECT_EQ(native->GetMaterialCount(), 1) << "an empty list grows to one";
    // Three different materials, so that a write to the wrong slot would be noticed.
    const InstanceID three[] = {a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()};
    native->SetSharedMaterials(three, 3);
    // The same material may sit in two slots: c is now in slot 0 and still in slot 2.
    renderer->set_material(WrapMaterial(c));
    ASSERT_EQ(native->GetMaterialCount(), 3);
    EXPECT_EQ(native->GetMaterialID(0), c->GetInstanceID());
    EXPECT_EQ(native->GetMaterialID(1), b->GetInstanceID());
    // Null clears the slot without removing it, so the count stays at 3.
    renderer->set_sharedMaterial(nullptr);
    EXPECT_EQ(native->GetMaterialID(0), kInstanceIDNone);
    EXPECT_EQ(native->GetMaterialCount(), 3);

    // Slots that do not resolve read back null.
    const InstanceID withGap[] = {a->GetInstanceID(), 987654, kInstanceIDNone};
    // The three slots cover an ID that resolves, one that no object has, and the none ID. The last
    // two read back alike.
    native->SetSharedMaterials(withGap, 3);
    ManagedArrayOf<qe::Material*>* shared = renderer->get_sharedMaterials();
    ASSERT_EQ(shared->length, 3);
    EXPECT_EQ(IDOf(shared->Get(0)), a->GetInstanceID());
    EXPECT_EQ(shared->Get(1), nullptr);
    EXPECT_EQ(shared->Get(2), nullptr);

    // The list setter takes the array's length; null refuses.
    ManagedArrayOf<qe::Material*>* two =
        static_cast<ManagedArrayOf<qe::Material*>*>(mr::ArrayNew(mr::ClassOf<qe::Material>(), 2));
    // Element 0 stays null as the new array had it, and must arrive as the none ID rather than be
    // skipped.
    two->Set(1, WrapMaterial(b));
    renderer->set_sharedMaterials(two);
    ASSERT_EQ(native->GetMaterialCount(), 2);
    EXPECT_EQ(native->GetMaterialID(0), kInstanceIDNone);
    EXPECT_EQ(native->GetMaterialID(1), b->GetInstanceID());
    ManagedObject* raised = apitest::RaisedBy([&] { renderer->set_sharedMaterials(nullptr); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
    EXPECT_EQ(apitest::MessageOf(raised), "material array is null");
    // The refusal comes before the list is touched, so the two slots set earlier remain.
    EXPECT_EQ(native->GetMaterialCount(), 2);
}

TEST_F(ScriptingAPI_RendererBindings, FlagsAndBoundsAnswerFromTheRenderer)
{
    MeshRenderer* native = MakeMeshRenderer("Flags");
    qe::Renderer* renderer = Wrap(native);
    renderer->set_enabled(Bool::From(false));
    EXPECT_FALSE(native->GetEnabled());
    EXPECT_FALSE(renderer->get_enabled().IsTrue());
    renderer->set_enabled(Bool::From(true));
    EXPECT_TRUE(renderer->get_enabled().IsTrue());
    // Turned off here so that the light probe write below has a neighbouring flag it could
    // disturb.
    renderer->set_receiveShadows(Bool::From(false));
    EXPECT_FALSE(renderer->get_receiveShadows().IsTrue());
    // 6 is binary 110; keeping the low two bits leaves binary 10, which is 2.
    renderer->set_lightProbeUsage(6);
    EXPECT_EQ(renderer->get_lightProbeUsage(), 2) << "the low two bits";
    EXPECT_FALSE(renderer->get_receiveShadows().IsTrue()) << "the other bits are kept";

    // No mesh: no extents, all zeros.
    const qe::Bounds bounds = renderer->get_bounds();
    EXPECT_EQ(bounds.m_Center.x, 0.0f);
    EXPECT_EQ(bounds.m_Extents.x, 0.0f);
    EXPECT_EQ(bounds.m_Extents.z, 0.0f);

    // A mesh's bounds, where the transform puts them.
    Mesh* mesh = Make<Mesh>();
    // The first two points are opposite corners, so the mesh is centred on 0 with extents (1, 2,
    // 3); the third lies inside and adds nothing.
    const Vector3f corners[] = {Vector3f(-1, -2, -3), Vector3f(1, 2, 3), Vector3f(0, 0, 0)};
    ASSERT_TRUE(mesh->SetVertices(corners, 3));
    mesh->RecalculateBounds();
    // A pure move, with no turn or scale: it shifts the centre to x = 10 and leaves the extents
    // alone.
    native->GetGameObject().QueryComponent<Transform>()->SetPositionNotify(Vector3f(10, 0, 0));
    // The mesh reaches the renderer through the mesh filter on the same game object, and the next
    // bounds read has to pick it up.
    static_cast<MeshFilter*>(native->GetGameObject().QueryComponentByClass(CLASS_MeshFilter))->SetSharedMesh(mesh->GetInstanceID());
    const qe::Bounds placed = renderer->get_bounds();
    EXPECT_EQ(placed.m_Center, qe::Vector3(10, 0, 0));
    EXPECT_EQ(placed.m_Extents, qe::Vector3(1, 2, 3));
}

TEST_F(ScriptingAPI_RendererBindings, APropertyBlockIsCopiedOncePerHashAndReadBackIntoABlock)
{
    MeshRenderer* native = MakeMeshRenderer("Block");
    qe::Renderer* renderer = Wrap(native);
    qe::MaterialPropertyBlock* block = quarnapi::NewMaterialPropertyBlock();
    // The values are written straight into the native sheet behind the block, without going
    // through script calls.
    PropertyBlockSheet(block)->SetVector(FastPropertyName("_Color"), Vector4f(1, 0, 0, 1));

    renderer->SetPropertyBlock(block);
    ShaderPropertySheet* first = native->GetPropertyBlock();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, PropertyBlockSheet(block)) << "the renderer keeps its own copy";
    const uint32_t hash = first->GetHash();
    renderer->SetPropertyBlock(block);
    // The same sheet at the same address: setting equal values again does not replace the
    // renderer's copy.
    EXPECT_EQ(native->GetPropertyBlock(), first);
    EXPECT_EQ(native->GetPropertyBlock()->GetHash(), hash) << "the same values copy nothing";

    // A later change of the block does not show until it is set again.
    PropertyBlockSheet(block)->SetVector(FastPropertyName("_Color"), Vector4f(0, 1, 0, 1));
    qe::MaterialPropertyBlock* readBack = quarnapi::NewMaterialPropertyBlock();
    // The block has already turned to (0, 1, 0, 1), so reading (1, 0, 0, 1) shows that the answer
    // comes from the renderer's copy.
    renderer->GetPropertyBlock(readBack);
    const int index = PropertyBlockSheet(readBack)->FindPropertyIndex(FastPropertyName("_Color"), kShaderPropVector);
    // Stops the test when the property is missing, since the next line uses the index.
    ASSERT_GE(index, 0);
    EXPECT_EQ(PropertyBlockSheet(readBack)->GetVectorAt(index), Vector4f(1, 0, 0, 1));

    // A block without a sheet, or null, removes the renderer's; reading then
    // empties the destination.
    qe::MaterialPropertyBlock* released = quarnapi::NewMaterialPropertyBlock();
    // The managed block lives on but has no sheet any more, and counts the same as null.
    released->DestroyBlock();
    renderer->SetPropertyBlock(released);
    EXPECT_EQ(native->GetPropertyBlock(), nullptr);
    // Gives the renderer a sheet again; without it the null case below would have nothing to
    // remove.
    renderer->SetPropertyBlock(block);
    ASSERT_NE(native->GetPropertyBlock(), nullptr);
    renderer->SetPropertyBlock(nullptr);
    EXPECT_EQ(native->GetPropertyBlock(), nullptr);
    renderer->GetPropertyBlock(readBack);
    // The block still held the colour from the earlier read, so a count of 0 shows it was emptied
    // and not merely left alone.
    EXPECT_EQ(PropertyBlockSheet(readBack)->GetPropertyCount(), 0);

    ManagedObject* raised = apitest::RaisedBy([&] { renderer->GetPropertyBlock(nullptr); });
    EXPECT_EQ(apitest::MessageOf(raised), "dest property block is null");
    // From here the block has no sheet to copy into, which raises the same message as passing no
    // block.
    readBack->DestroyBlock();
    raised = apitest::RaisedBy([&] { renderer->GetPropertyBlock(readBack); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
    EXPECT_EQ(apitest::MessageOf(raised), "dest property block is null");
}

TEST_F(ScriptingAPI_RendererBindings, SortingOrderKeepsSixteenBitsAndLayersGoByUniqueID)
{
    // A layer's value is its position minus the default layer's: Back 0 - 1 = -1, Default 0, Front
    // 2 - 1 = 1. The IDs 5, 0 and 9 differ from these, so mixing up IDs and values would show.
    SetSortingLayers({SortingLayerEntry("Back", 5), SortingLayerEntry("Default", 0), SortingLayerEntry("Front", 9)});
    MeshRenderer* native = MakeMeshRenderer("Sorted");
    qe::Renderer* renderer = Wrap(native);

    struct OrderCase
    {
        int32_t set;
        int32_t read;
    };
    // The order wraps to a signed 16-bit number: 40000 - 65536 = -25536, and 65536 + 7 leaves 7.
    // The largest order that is kept as it is, 32767, closes the list.
    for (const OrderCase c : {OrderCase{40000, -25536}, OrderCase{-1, -1}, OrderCase{65536 + 7, 7}, OrderCase{32767, 32767}})
    {
        renderer->set_sortingOrder(c.set);
        EXPECT_EQ(renderer->get_sortingOrder(), c.read) << c.set;
    }

    EXPECT_EQ(qe::SortingLayer::GetLayerValueFromID(5), -1) << "before the default layer";
    EXPECT_EQ(qe::SortingLayer::GetLayerValueFromID(0), 0);
    EXPECT_EQ(qe::SortingLayer::GetLayerValueFromID(9), 1);
    // An unknown ID answers like the default layer, so 0 alone does not prove that a layer exists.
    EXPECT_EQ(qe::SortingLayer::GetLayerValueFromID(12345), 0);

    renderer->set_sortingOrder(3);
    renderer->set_sortingLayerName(mr::StringFromUtf8("Front"));
    EXPECT_EQ(renderer->get_sortingLayerID(), 9);
    EXPECT_EQ(native->GetSortingLayerValue(), 1);
    const uint32_t frontKey = native->GetRendererData().layeringKey;
    // The layer's value sits in the high 16 bits and the order in the low 16, so the layer decides
    // first. Adding 32768 to each makes negative values compare correctly as unsigned: -1 becomes
    // 32767, just below 0 at 32768.
    EXPECT_EQ(frontKey, ((1u + 32768u) << 16) | (3u + 32768u));

    {
        // The capture covers just the one refused call, so exactly one message is expected.
        LogCapture log;
        renderer->set_sortingLayerID(77);
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0],
                  "Invalid layer id. Please use the unique id of the layer (which is not the same as its index in "
                  "the list).");
    }
    EXPECT_EQ(renderer->get_sortingLayerID(), 9);
    EXPECT_EQ(native->GetSortingLayerValue(), 1);
    // The key is compared as well, because drawing order follows it and it could change while the
    // ID reads the same.
    EXPECT_EQ(native->GetRendererData().layeringKey, frontKey) << "nothing changed";

    renderer->set_sortingLayerID(5);
    // The high half is now -1 + 32768 = 32767 against 32769 before, so the key is lower whatever
    // the order in the low half.
    EXPECT_LT(native->GetRendererData().layeringKey, frontKey) << "the back layer sorts first";
    renderer->set_sortingLayerName(mr::StringFromUtf8("Nowhere"));
    // The renderer was on layer 5 just before, so the 0 is a real move to the default layer and
    // not an ignored call.
    EXPECT_EQ(renderer->get_sortingLayerID(), 0) << "an unknown name is the default layer";
}
