/*
 * Takes the renderer's three curve bindings (material slots, material properties and the generic
 * property table) through the steps of animating a value. GenerateBinding turns a property name
 * into an attribute, BindValue ties the attribute to a renderer, and the get and set calls then
 * work on that bound curve. Material property attributes have one more step in between, where the
 * name hash is resolved to a property handle. The registration test swaps the global animation
 * module, so it has to put the previous one back.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "Runtime/Core/Transform/GenericPropertyBinding.h"
#include "Runtime/Meshes/Renderer/RendererAnimationBinding.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace renderertest;

namespace
{
class Renderers_AnimationBinding : public RendererTest
{
};

// Calls zlib directly, so the expected hashes do not come from the engine's own hashing. The
// length leaves out the terminating zero.
uint32_t ZlibCrc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

// Starts from attribute 0 and copies the attribute out even when the name is refused, so callers
// compare it only after checking the result.
bool Generate(const IAnimationBinding& binding, const char* name, bool objectCurve, uint32_t& outAttribute)
{
    AnimationGenericBinding generic{objectCurve ? AnimationGenericBinding::kObjectReferenceCurve : 0u, 0u};
    const bool accepted = binding.GenerateBinding(name, generic);
    outAttribute = generic.attribute;
    return accepted;
}

// The two vectors grow together: bindings[i] is the object registered with the class and type in
// registered[i]. The pointers are borrowed.
struct RecordingModule : IAnimationModule
{
    void RegisterCustomBinding(int32_t classID, int32_t type, IAnimationBinding* binding) override
    {
        registered.push_back({classID, type});
        bindings.push_back(binding);
    }
    std::vector<std::pair<int32_t, int32_t>> registered;
    std::vector<IAnimationBinding*> bindings;
};
}  // namespace

TEST_F(Renderers_AnimationBinding, MaterialPropertyNamesHashToTheLow28BitsOfTheirCrc32)
{
    RendererMaterialAnimationBinding binding;
    for (const char* name : {"_Color", "_MainTex", "_EmissionColor", "x", "_A_rather_long_property_name_0123456789"})
    {
        SCOPED_TRACE(name);
        // The hash gives up its top four bits to make room for the component number and the kind
        // bits.
        const uint32_t hash = ZlibCrc(name) & 0x0FFFFFFFu;
        uint32_t attribute = 0;
        ASSERT_TRUE(Generate(binding, (std::string("material.") + name).c_str(), false, attribute));
        EXPECT_EQ(attribute, hash | kMaterialPropertyFloatBit);
        // The suffix ".b" is component 2, stored as 2 << 28, and the colour spelling sets the
        // colour bit as well.
        ASSERT_TRUE(Generate(binding, (std::string("material.") + name + ".b").c_str(), false, attribute));
        EXPECT_EQ(attribute, hash | (2u << 28) | kMaterialPropertyColorBit);
        // Generating registered the name, so it resolves to its handle.
        const uint32_t resolved = ResolveMaterialPropertyAttribute(attribute);
        // Resolving swaps the low 28 bits from name hash to property index and leaves the top four
        // as they were.
        EXPECT_EQ(FastPropertyName(static_cast<int32_t>(resolved & 0x0FFFFFFFu)).GetName(), std::string(name));
        EXPECT_EQ(resolved & 0xF0000000u, attribute & 0xF0000000u);
    }

    GenericPropertyBinding receive;
    AddRendererGenericProperties(receive);
    uint32_t attribute = 0;
    // The generic table has no component or kind to pack, so its attribute is the full 32-bit CRC.
    ASSERT_TRUE(Generate(receive, "m_ReceiveShadows", false, attribute));
    EXPECT_EQ(attribute, ZlibCrc("m_ReceiveShadows"));
}

TEST_F(Renderers_AnimationBinding, AttributeNamesAcceptedAndRefused)
{
    RendererAnimationBinding slots;
    RendererMaterialAnimationBinding properties;
    GenericPropertyBinding receive;
    AddRendererGenericProperties(receive);
    const uint32_t color = ZlibCrc("_Color") & 0x0FFFFFFFu;
    struct Case
    {
        const IAnimationBinding* binding;
        const char* name;
        bool objectCurve;
        bool accepted;
        uint32_t attribute;
    };
    // For slots the attribute is the array index itself, so data[2] gives 2. For material
    // properties, ".a" and ".w" both mean component 3 and differ just by the colour bit, while a
    // name with no suffix gets the float bit. A suffix has to be exactly one known letter: ".q",
    // ".rg" and a bare dot are all refused.
    const Case cases[] = {
        {&slots, "m_Materials.Array.data[2]", true, true, 2},
        {&slots, "m_Materials.Array.data[0]", true, true, 0},
        {&slots, "m_Materials.Array.data[2]", false, false, 0},  // a float curve
        {&slots, "m_Materials.Array.data[-1]", true, false, 0},
        {&slots, "m_Materials.Array.data[-2]", true, false, 0},  // would write before the array
        {&slots, "m_Materials.Array.data[3", true, false, 0},
        {&slots, "m_Materials.Array.data[]", true, false, 0},
        {&slots, "m_Materials.Array.size", true, false, 0},
        {&properties, "material._Color.a", false, true, color | (3u << 28) | kMaterialPropertyColorBit},
        {&properties, "material._Color.w", false, true, color | (3u << 28)},
        {&properties, "material._Color.x", false, true, color},
        {&properties, "material._Color.g", false, true, color | (1u << 28) | kMaterialPropertyColorBit},
        {&properties, "material._Color", false, true, color | kMaterialPropertyFloatBit},
        {&properties, "material._Color.q", false, false, 0},
        {&properties, "material._Color.rg", false, false, 0},
        {&properties, "material._Color.", false, false, 0},
        {&properties, "material._Color", true, false, 0},  // an object curve
        {&properties, "materials._Color", false, false, 0},
        {&receive, "m_ReceiveShadows", true, false, 0},
        {&receive, "m_CastShadows", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t attribute = 0;
        EXPECT_EQ(Generate(*c.binding, c.name, c.objectCurve, attribute), c.accepted);
        if (c.accepted)
            EXPECT_EQ(attribute, c.attribute);
    }
    // Binding keeps the attribute and the target, and answers the value type.
    TestRenderer* renderer = MakeRenderer("R", false);
    // The second value is the attribute, here slot 2. BindValue copies it into the bound curve and
    // returns a number that differs for each of the three bindings.
    AnimationGenericBinding generic{0, 2};
    AnimationBoundCurve bound;
    EXPECT_EQ(slots.BindValue(renderer, generic, bound), 21);
    EXPECT_EQ(bound.targetObject, renderer);
    EXPECT_EQ(bound.attribute, 2u);
    EXPECT_EQ(properties.BindValue(renderer, generic, bound), 100002);
    // The generic binding looks its property up by hash, so the attribute must be replaced before
    // the next call.
    generic.attribute = ZlibCrc("m_ReceiveShadows");
    EXPECT_EQ(receive.BindValue(renderer, generic, bound), 100001);
    EXPECT_EQ(bound.propertyIndex, 0);
}

TEST_F(Renderers_AnimationBinding, MaterialSlotsOutsideTheRendererReadZeroAndWriteNothing)
{
    RendererAnimationBinding binding;
    TestRenderer* renderer = MakeRenderer("R", false);
    const InstanceID two[] = {10, 20};
    renderer->SetSharedMaterials(two, 2);
    struct Case
    {
        uint32_t slot;
        InstanceID read;
    };
    // Slot 1 is the last valid one, slot 2 is one past the end, and 0xFFFFFFFE is -2 when taken as
    // a signed number, so a signed check against the count alone would let it through.
    for (const Case& c : {Case{1, 20}, Case{2, 0}, Case{0xFFFFFFFEu, 0}})
    {
        SCOPED_TRACE(c.slot);
        const AnimationBoundCurve bound{renderer, c.slot};
        EXPECT_EQ(binding.GetObjectReferenceValue(bound), c.read);
        // The read comes first because this write changes slot 1 from 20 to 99. The other two
        // writes must leave no trace.
        binding.SetObjectReferenceValue(bound, 99);
    }
    // The count is still 2, so writing past the end does not grow the list as some of the
    // renderer's own calls do.
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(renderer->GetMaterialID(0), 10);
    EXPECT_EQ(renderer->GetMaterialID(1), 99);
    // A slot holds an object reference, so reading it as a float gives 0 even though slot 1 is
    // valid.
    EXPECT_EQ(binding.GetFloatValue(AnimationBoundCurve{renderer, 1}), 0.0f);
}

TEST_F(Renderers_AnimationBinding, PropertyReadsFallBackToTheFirstMaterialWithTheProperty)
{
    FakeMaterials materials;
    const FastPropertyName colorName = GetPropertyNameRegistry().Resolve("_TintColor");
    const FastPropertyName glossName = GetPropertyNameRegistry().Resolve("_Gloss");
    materials.Add(10).floats[glossName.index] = 0.75f;
    materials.Add(20).vectors[colorName.index] = Vector4f(0.1f, 0.2f, 0.3f, 0.4f);
    // Material 30 has the property too, but the search must stop at 20; a 9 in a result would mean
    // it went on.
    materials.Add(30).vectors[colorName.index] = Vector4f(9, 9, 9, 9);
    TestRenderer* renderer = MakeRenderer("R", false);
    // Slot 0 is empty and material 10 has no tint, so a tint lookup has to step over both before
    // it reaches material 20.
    const InstanceID slots[] = {0, 10, 20, 30};
    renderer->SetSharedMaterials(slots, 4);

    RendererMaterialAnimationBinding binding;
    // Component 1 of (0.1, 0.2, 0.3, 0.4) is 0.2, the value expected below.
    const uint32_t green = ResolveMaterialPropertyAttribute((ComputePropertyNameHash("_TintColor")) | (1u << 28) |
                                                           kMaterialPropertyColorBit);
    const uint32_t gloss = ResolveMaterialPropertyAttribute(ComputePropertyNameHash("_Gloss") | kMaterialPropertyFloatBit);
    const uint32_t missing =
        ResolveMaterialPropertyAttribute(ComputePropertyNameHash("_NoSuchProperty") | kMaterialPropertyFloatBit);
    EXPECT_EQ(binding.GetFloatValue(AnimationBoundCurve{renderer, green}), 0.2f);
    EXPECT_EQ(binding.GetFloatValue(AnimationBoundCurve{renderer, gloss}), 0.75f);
    EXPECT_EQ(binding.GetFloatValue(AnimationBoundCurve{renderer, missing}), 0.0f);

    // A property block answers first.
    binding.SetFloatValue(AnimationBoundCurve{renderer, green}, 0.5f);
    // Material 20 still comes up with 0.2 for this component in the slot search, so 0.5 shows that
    // the block is asked before the slots.
    EXPECT_EQ(binding.GetFloatValue(AnimationBoundCurve{renderer, green}), 0.5f);
    // Not in the block as a float: the materials answer.
    EXPECT_EQ(binding.GetFloatValue(AnimationBoundCurve{renderer, gloss}), 0.75f);
}

TEST_F(Renderers_AnimationBinding, WritesGoToTheRenderersOwnPropertyBlock)
{
    TestRenderer* renderer = MakeRenderer("R", false);
    RendererMaterialAnimationBinding binding;
    const FastPropertyName name = GetPropertyNameRegistry().Resolve("_Emission2");
    // Component 2 without the colour bit, as the suffix ".z" would give. The same name is also
    // used below as a plain float.
    const uint32_t blue = ResolveMaterialPropertyAttribute(ComputePropertyNameHash("_Emission2") | (2u << 28));
    const uint32_t whole = ResolveMaterialPropertyAttribute(ComputePropertyNameHash("_Emission2") | kMaterialPropertyFloatBit);

    binding.SetFloatValue(AnimationBoundCurve{renderer, blue}, 0.25f);
    ShaderPropertySheet* sheet = renderer->GetPropertyBlock();
    ASSERT_NE(sheet, nullptr);
    const int index = sheet->FindPropertyIndex(name, kShaderPropVector);
    ASSERT_GE(index, 0);
    // A vector property that is new to the block starts at zero, and the write fills in just its
    // own component.
    EXPECT_EQ(sheet->GetVectorAt(index), Vector4f(0, 0, 0.25f, 0));
    const uint32_t hash = sheet->GetHash();
    EXPECT_NE(hash, 0u);

    // A block a node still holds is copied before the write.
    sheet->AddRef();
    // The extra reference stands for a render node that is still drawing with this sheet, so the
    // write must go to a new sheet.
    binding.SetFloatValue(AnimationBoundCurve{renderer, whole}, 3.0f);
    EXPECT_NE(renderer->GetPropertyBlock(), sheet);
    // The held sheet keeps its old hash and gains no float entry, so whoever holds it sees the
    // values it had before.
    EXPECT_EQ(sheet->GetHash(), hash);
    EXPECT_EQ(sheet->FindPropertyIndex(name, kShaderPropFloat), -1);
    EXPECT_GE(renderer->GetPropertyBlock()->FindPropertyIndex(name, kShaderPropFloat), 0);
    EXPECT_NE(renderer->GetPropertyBlock()->GetHash(), hash);
    // Gives back the reference taken above, with the label the sheet was allocated under.
    sheet->Release(kMemShader);
}

TEST_F(Renderers_AnimationBinding, ReceiveShadowsFollowsTheCurveBeyondATolerance)
{
    // Through the binding the renderer registers, bound as the animation
    // module binds a curve.
    TestRenderer* renderer = MakeRenderer("R", false);
    GenericPropertyBinding binding;
    AddRendererGenericProperties(binding);
    AnimationGenericBinding generic{0, 0};
    ASSERT_TRUE(binding.GenerateBinding("m_ReceiveShadows", generic));
    AnimationBoundCurve bound;
    ASSERT_EQ(binding.BindValue(renderer, generic, bound), 100001);
    EXPECT_EQ(bound.targetObject, renderer);
    struct Case
    {
        float value;
        bool on;
    };
    // The size of the value decides, not its sign: -0.5 and 0.002 turn the flag on, while 0.0005
    // and -0.0005 count as zero. The cases alternate, so from the second one on each write has to
    // change the flag.
    for (const Case& c : {Case{-0.5f, true}, Case{0.0005f, false}, Case{0.002f, true}, Case{-0.0005f, false},
                          Case{1.0f, true}, Case{0.0f, false}})
    {
        SCOPED_TRACE(c.value);
        binding.SetFloatValue(bound, c.value);
        EXPECT_EQ(renderer->GetReceiveShadows(), c.on);
        // The read reports the flag, not the value written: after 0.002 it gives 1.
        EXPECT_EQ(binding.GetFloatValue(bound), c.on ? 1.0f : 0.0f);
    }
}

TEST_F(Renderers_AnimationBinding, BindingsAreRegisteredOnlyWithAnAnimationModule)
{
    // The fixture's class set-up ran without a module.
    RecordingModule module;
    IAnimationModule* previous = SetAnimationModuleInterface(&module);
    // The bindings set up by the fixture are dropped first, so that registering starts afresh and
    // reaches the recording module.
    CleanupRendererAnimationBindings();
    RegisterRendererAnimationBindings();
    // The module lives on this stack frame, so the previous interface goes back before a failing
    // assertion can leave the test.
    SetAnimationModuleInterface(previous);
    // The order matters as well as the contents, since the code below picks the third binding by
    // its position.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{25, 21}, {25, 22}, {25, 26}};
    ASSERT_EQ(module.registered, expected);
    // Type 26 is the property table with the receive-shadows flag: a curve
    // bound through it drives a real renderer.
    const IAnimationBinding& generic = *module.bindings[2];
    TestRenderer* renderer = MakeRenderer("R", false);
    AnimationGenericBinding binding{0, 0};
    ASSERT_TRUE(generic.GenerateBinding("m_ReceiveShadows", binding));
    AnimationBoundCurve bound;
    ASSERT_EQ(generic.BindValue(renderer, binding, bound), 100001);
    generic.SetFloatValue(bound, 0.0f);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(generic.GetFloatValue(bound), 0.0f);
    generic.SetFloatValue(bound, 0.5f);
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_EQ(generic.GetFloatValue(bound), 1.0f);
    // This comes after the last use of the binding taken from the module above.
    CleanupRendererAnimationBindings();

    RecordingModule unused;
    RegisterRendererAnimationBindings();
    EXPECT_TRUE(unused.registered.empty());
}
