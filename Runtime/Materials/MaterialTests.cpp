// The material's stored form: golden bytes written by hand, every reader,
// tags and saved properties on reading, old and partial type trees, the tree
// itself, and the references the collector and the remap see.
#include "Runtime/Materials/Material.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace materialtest;

namespace
{
// Shifting, instead of copying memory, gives the same bytes on any host: 2450 is 0x0992 and
// becomes 92 09 00 00.
std::vector<uint8_t> StoredLe32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// Stores the float's bit pattern, not its converted value: 1.0 is 0x3F800000 and becomes 00 00 80
// 3F. The memcpy avoids reading a float through an integer pointer.
std::vector<uint8_t> StoredF32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return StoredLe32(bits);
}

// The length counts the characters without the padding. M takes 4 + 1 bytes and is padded to 8,
// Test/Lit takes exactly 12, and an empty text is just four zero bytes.
std::vector<uint8_t> StoredText(const std::string& text)
{
    std::vector<uint8_t> bytes = StoredLe32((uint32_t)text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// The helpers in this file all return multiples of four bytes, so joined parts stay aligned and
// the padding in StoredText holds wherever the text ends up.
std::vector<uint8_t> StoredJoin(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A reference written without a file: the instance ID, path ID 0.
std::vector<uint8_t> StoredRef(InstanceID id)
{
    // Twelve bytes in all: four for the instance ID and eight for the path ID.
    return StoredJoin({StoredLe32((uint32_t)id), StoredLe32(0), StoredLe32(0)});
}

// The two plain readers need the bytes in the current layout; the two tree readers are also given
// the tree that describes the layout.
enum class MaterialReader
{
    Binary,
    Swapped,
    TypeTree,
    TypeTreeSwapped,
};
const MaterialReader kMaterialReaders[] = {MaterialReader::Binary, MaterialReader::Swapped, MaterialReader::TypeTree,
                                           MaterialReader::TypeTreeSwapped};

void BuildMaterialTree(Material& material, TypeTree& tree)
{
    // Cleared first, so that a tree used before does not keep its old nodes.
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &material, (int32_t)sizeof(Material));
    material.Transfer_TypeTreeBuild(transfer);
}

// Little-endian bytes laid out by `tree`, read into the material by the
// reader (swapped readers get the bytes swapped first); true when the
// stream did not fail and, unless told otherwise, was read to its end.
bool ReadMaterialAs(MaterialReader reader, const TypeTree& tree, std::vector<uint8_t> bytes, Material& material,
                    bool requireFullRead = true)
{
    // The bytes are taken by value, so swapping changes this call's copy and a caller can pass the
    // same vector to each reader in turn.
    const bool swapped = reader == MaterialReader::Swapped || reader == MaterialReader::TypeTreeSwapped;
    if (swapped && !SerializedFileBuilder::SwapObjectData(tree, bytes))
        return false;
    // Reads from the vector's own memory, so bytes must not be resized from here on.
    MemoryCacheReader source(bytes.data(), bytes.size());
    bool failed = false;
    uint64_t end = 0;
    switch (reader)
    {
        case MaterialReader::Binary:
        {
            BinaryReadTransfer transfer;
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            material.Transfer_BinaryRead(transfer);
            failed = transfer.GetCachedReader().HasFailed();
            end = transfer.GetCachedReader().End();
            break;
        }
        case MaterialReader::Swapped:
        {
            SwappedBinaryReadTransfer transfer;
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            material.Transfer_SwappedBinaryRead(transfer);
            failed = transfer.GetCachedReader().HasFailed();
            end = transfer.GetCachedReader().End();
            break;
        }
        case MaterialReader::TypeTree:
        case MaterialReader::TypeTreeSwapped:
        {
            // One transfer type serves both tree readers; the swap option is what tells them
            // apart.
            TypeTreeReadTransfer transfer(tree.Root(), 0, (int32_t)bytes.size(),
                                          swapped ? kSwapEndianess : kNoTransferOptions);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            material.Transfer_TypeTreeRead(transfer);
            failed = transfer.GetCachedReader().HasFailed();
            end = transfer.GetCachedReader().End();
            break;
        }
    }
    // Comparing the end position catches a reader that stops early without reporting failure.
    return !failed && (!requireFullRead || end == bytes.size());
}

// Provides the environment and the lit shader but no material, as these tests each need one in a
// particular state.
class Materials_MaterialStoredForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Env.reset(new MaterialEnvironment());
        lit.reset(new TextShader(LitShaderText()));
        ASSERT_TRUE(lit->built);
    }
    void TearDown() override
    {
        lit.reset();
        m_Env.reset();
    }

    // The material has no shader yet and belongs to the caller, who wraps it in a ScopedMaterial.
    Material* NewMaterial() { return Material::CreateMaterialObject(kAwakeFromLoadClone, kMemBaseObject); }

    std::unique_ptr<MaterialEnvironment> m_Env;
    std::unique_ptr<TextShader> lit;
};
}  // namespace

TEST_F(Materials_MaterialStoredForm, AMaterialOfAShaderWrittenAtOnceMatchesTheHandWrittenBytes)
{
    ScopedMaterial material(Material::NewFromShader(lit->shader, 0));
    ASSERT_NE(material.material, nullptr);
    // Order 1-9: name, shader, keywords, lightmap flags, queue, tags, then
    // the saved maps sorted by name text: every property of the shader.
    const std::vector<uint8_t> expected = StoredJoin({
        StoredText("Test/Lit"), StoredRef(lit->id()), StoredText(""), StoredLe32(5), StoredLe32(0xFFFFFFFFu),
        StoredLe32(0),
        StoredLe32(1), StoredText("_MainTex"), StoredRef(0), StoredF32(1), StoredF32(1), StoredF32(0), StoredF32(0),
        StoredLe32(3), StoredText("_Cutoff"), StoredF32(0.5f), StoredText("_Glossiness"), StoredF32(0.25f),
        StoredText("_SrcBlend"), StoredF32(1.0f),
        StoredLe32(1), StoredText("_Color"), StoredF32(1.0f), StoredF32(0.5f), StoredF32(0.25f), StoredF32(1.0f),
    });
    EXPECT_EQ(serializetest::WriteObjectBytes(*material.material), expected);

    // The same values entered in another order write the same bytes.
    ScopedMaterial other(NewMaterial());
    other->SetName("Test/Lit");
    QuarnPropertySheet& saved = other->GetSavedProperties();
    saved.m_Colors[Prop("_Color")] = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    // The floats go in as _SrcBlend, _Glossiness, _Cutoff, the reverse of the stored order, so
    // equal bytes prove that writing sorts them.
    saved.m_Floats[Prop("_SrcBlend")] = 1.0f;
    saved.m_Floats[Prop("_Glossiness")] = 0.25f;
    saved.m_Floats[Prop("_Cutoff")] = 0.5f;
    saved.m_TexEnvs[Prop("_MainTex")] = QuarnTexEnv();
    // Set last, so the values entered above are already there when the shader brings its defaults.
    other->SetShader(lit->shader);
    EXPECT_EQ(serializetest::WriteObjectBytes(*other.material), expected);
}

TEST_F(Materials_MaterialStoredForm, WritingCompletesAnUnbuiltMaterialAndWritesTagsBackAsSortedTexts)
{
    // Read but not awakened: writing adds the shader's defaults it lacks.
    ScopedMaterial holder(QUARN_NEW(Material, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault));
    Material& unbuilt = *holder.material;
    Object::RegisterNewInstance(&unbuilt);
    unbuilt.SetShader(nullptr);
    EXPECT_EQ(unbuilt.GetSavedProperties().m_Floats.size(), 0u);
    // No record yet built from the lit shader: drop the record built above.
    unbuilt.MainThreadCleanup();
    {
        // No tags, no textures, one float and no colours: _Cutoff is the one property saved, so
        // all the others in the expected bytes must come from the shader.
        std::vector<uint8_t> bytes = StoredJoin({
            StoredText("M"), StoredRef(lit->id()), StoredText("B_KW A_KW"), StoredLe32(5), StoredLe32(3000),
            StoredLe32(0), StoredLe32(0), StoredLe32(1), StoredText("_Cutoff"), StoredF32(0.75f), StoredLe32(0),
        });
        TypeTree tree;
        BuildMaterialTree(unbuilt, tree);
        ASSERT_TRUE(ReadMaterialAs(MaterialReader::Binary, tree, bytes, unbuilt));
    }
    ASSERT_NE(unbuilt.GetSharedData(), nullptr) << "reading makes a record for the tags";
    EXPECT_FALSE(unbuilt.GetSharedData()->IsBuilt());
    // An unbuilt record is refused, so a caller cannot take one whose sheet is not ready.
    EXPECT_EQ(unbuilt.TryRetainSharedData(), nullptr) << "read but not awakened";

    // Tag writes do not build the material, so it is still unbuilt when it is written below.
    unbuilt.SetOverrideTag("Zeta", "Last");
    unbuilt.SetOverrideTag("Alpha", "");  // nothing to remove
    // An ID without a text cannot be written as a name, so the placeholder text is expected in the
    // stored form.
    unbuilt.SetOverrideTagID(GetShaderTagID("Kind"), 1 << 20);  // no such text
    const std::vector<uint8_t> written = serializetest::WriteObjectBytes(unbuilt);
    // Kind was set after Zeta but is written before it. _Cutoff keeps its saved 0.75 instead of
    // the default 0.5, while the two missing floats, the texture and the colour are filled in.
    const std::vector<uint8_t> expected = StoredJoin({
        StoredText("M"), StoredRef(lit->id()), StoredText("B_KW A_KW"), StoredLe32(5), StoredLe32(3000),
        StoredLe32(2), StoredText("Kind"), StoredText("<unknown tag>"), StoredText("Zeta"), StoredText("Last"),
        StoredLe32(1), StoredText("_MainTex"), StoredRef(0), StoredF32(1), StoredF32(1), StoredF32(0), StoredF32(0),
        StoredLe32(3), StoredText("_Cutoff"), StoredF32(0.75f), StoredText("_Glossiness"), StoredF32(0.25f),
        StoredText("_SrcBlend"), StoredF32(1.0f),
        StoredLe32(1), StoredText("_Color"), StoredF32(1.0f), StoredF32(0.5f), StoredF32(0.25f), StoredF32(1.0f),
    });
    EXPECT_EQ(written, expected);
}

TEST_F(Materials_MaterialStoredForm, EveryReaderKeepsTheFirstOfEqualKeysStoresTagsAsIDsAndMergesThemOnASecondRead)
{
    // Serves only to build the tree; each reader below fills a material of its own.
    ScopedMaterial layout(NewMaterial());
    TypeTree tree;
    BuildMaterialTree(*layout.material, tree);
    // Holds RenderType twice among its three tags and _Dup twice among its two floats, each with
    // different values, so the result shows which of the two was kept.
    const std::vector<uint8_t> first = StoredJoin({
        StoredText("Read"), StoredRef(lit->id()), StoredText("B_KW A_KW"), StoredLe32(9), StoredLe32(2450),
        StoredLe32(3), StoredText("RenderType"), StoredText("Opaque"), StoredText("Empty"), StoredText(""),
        StoredText("RenderType"), StoredText("Transparent"),
        StoredLe32(0),
        StoredLe32(2), StoredText("_Dup"), StoredF32(1.0f), StoredText("_Dup"), StoredF32(2.0f),
        StoredLe32(0),
    });
    // Has one new tag and empty saved maps, to show that tags are merged with those of an earlier
    // read while the maps are replaced.
    const std::vector<uint8_t> second = StoredJoin({
        StoredText("Read"), StoredRef(lit->id()), StoredText(""), StoredLe32(5), StoredLe32(-1),
        StoredLe32(1), StoredText("Other"), StoredText("Yes"),
        StoredLe32(0), StoredLe32(0), StoredLe32(0),
    });
    for (MaterialReader reader : kMaterialReaders)
    {
        SCOPED_TRACE((int)reader);
        // A new material for each reader, so that tags can carry over between its two reads but
        // not from one reader to the next.
        ScopedMaterial material(NewMaterial());
        ASSERT_TRUE(ReadMaterialAs(reader, tree, first, *material.material));
        EXPECT_STREQ(material->GetName(), "Read");
        EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), lit->id());
        EXPECT_STREQ(material->GetShaderKeywords().c_str(), "B_KW A_KW");
        EXPECT_EQ(material->GetLightmapFlags(), 9u);
        EXPECT_EQ(material->GetCustomRenderQueue(), 2450);
        EXPECT_EQ(material->GetOverrideTagID(GetShaderTagID("RenderType")), GetShaderTagID("Opaque"));
        // This differs from SetOverrideTag, where an empty value removes the tag: a stored empty
        // value is kept under the ID of the empty text.
        EXPECT_EQ(material->GetOverrideTagID(GetShaderTagID("Empty")), GetShaderTagID(""))
            << "an empty value is a tag too";
        ASSERT_EQ(material->GetSavedProperties().m_Floats.size(), 1u);
        // The first _Dup had 1.0 and the second 2.0.
        EXPECT_EQ(material->GetSavedProperties().m_Floats.begin()->second, 1.0f);

        ASSERT_TRUE(ReadMaterialAs(reader, tree, second, *material.material));
        EXPECT_EQ(material->GetOverrideTagID(GetShaderTagID("Other")), GetShaderTagID("Yes"));
        EXPECT_EQ(material->GetOverrideTagID(GetShaderTagID("RenderType")), GetShaderTagID("Opaque"))
            << "tags of the first read stay";
        EXPECT_EQ(material->GetSavedProperties().m_Floats.size(), 0u) << "saved maps are replaced";
    }
}

TEST_F(Materials_MaterialStoredForm, RoundTripsThroughEveryReaderWriteTheSameBytes)
{
    ScopedMaterial material(Material::NewFromShader(lit->shader, 0));
    // Each of these moves a field away from its default, so a reader that dropped one would not
    // give the same bytes again.
    material->SetCustomRenderQueue(3001);
    material->SetLightmapFlags(2);
    material->EnableKeyword("RED_ON");
    material->SetOverrideTag("RenderType", "Cutout");
    material->SetFloat(Prop("_Cutoff"), 0.125f);
    material->SetTextureScaleAndOffset(Prop("_MainTex"), Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    TypeTree tree;
    BuildMaterialTree(*material.material, tree);
    // Written once and used for all readers; the swapped ones get their byte order changed inside
    // ReadMaterialAs.
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*material.material);
    for (MaterialReader reader : kMaterialReaders)
    {
        SCOPED_TRACE((int)reader);
        ScopedMaterial read(NewMaterial());
        ASSERT_TRUE(ReadMaterialAs(reader, tree, bytes, *read.material));
        // Reading fills the stored fields; awakening is done before the keyword and float checks,
        // which look at the record and its sheet.
        read->AwakeFromLoad(kAwakeFromLoadFromFile);
        EXPECT_EQ(serializetest::WriteObjectBytes(*read.material), bytes);
        EXPECT_TRUE(read->IsKeywordEnabled("RED_ON"));
        EXPECT_EQ(read->GetFloat(Prop("_Cutoff")), 0.125f);
    }
}

namespace
{
// An older material layout: no keywords, lightmap flags or tags, and saved
// properties of floats only.
struct OldPropertyName
{
    std::string text;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "name");
    }
};

// The type string and field name are those of the current layout, but the textures and colours are
// left out.
struct OldSavedProperties
{
    struct Pair
    {
        OldPropertyName first;
        float second = 0.0f;
        static const char* GetTypeString() { return "pair"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Transfer(second, "second");
        }
    };
    // A type of its own, and not a plain vector, so that the traits below can be specialised to
    // store it as a map without affecting other vectors.
    struct Floats : std::vector<Pair>
    {
    };
    Floats m_Floats;
    static const char* GetTypeString() { return "QuarnPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Floats, "m_Floats");
    }
};

// The order of the Transfer calls is the order of the stored fields. The queue of 1000 differs
// from a new material's -1, so the test can tell that it was read.
struct OldMaterialRecord
{
    std::string m_Name = "Old";
    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = 1000;
    OldSavedProperties m_SavedProperties;
    static const char* GetTypeString() { return "Material"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
};
}  // namespace

// A specialisation has to be declared before the first use that would instantiate the general
// template. The Transfer templates above are not instantiated until the test below, so this is
// early enough.
template<>
struct SerializeTraits<OldSavedProperties::Floats> : SerializeTraitsContainer<OldSavedProperties::Floats>
{
    static const char* GetTypeString() { return "map"; }
};

TEST_F(Materials_MaterialStoredForm, AnOlderTreeFillsWhatItHasAndLeavesTheRestAsItWas)
{
    OldMaterialRecord old;
    old.m_Shader = PPtr<Shader>(lit->shader);
    // The value 0.875 differs from the shader's default of 0.25, so the check below can tell a
    // read value from a filled-in one.
    old.m_SavedProperties.m_Floats.push_back({OldPropertyName{"_Glossiness"}, 0.875f});
    TypeTree tree;
    serializetest::BuildTypeTree(old, tree);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(old);

    ScopedMaterial material(NewMaterial());
    // Keywords, lightmap flags and a tag are set beforehand because the old layout has none of
    // them; they must come through the read unchanged.
    material->SetShaderKeywords("KEPT");
    material->SetLightmapFlags(7);
    material->SetOverrideTag("Kept", "Yes");
    // With the full-read check switched off, the result depends on the stream not having failed.
    ASSERT_TRUE(ReadMaterialAs(MaterialReader::TypeTree, tree, bytes, *material.material, false));
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_STREQ(material->GetName(), "Old");
    EXPECT_EQ(material->GetCustomRenderQueue(), 1000);
    EXPECT_STREQ(material->GetShaderKeywords().c_str(), "KEPT");
    EXPECT_EQ(material->GetLightmapFlags(), 7u);
    EXPECT_EQ(material->GetOverrideTagID(GetShaderTagID("Kept")), GetShaderTagID("Yes"));
    // The stored float beats the default, whereas _Cutoff, which the old bytes lack, gets its
    // value from the shader.
    EXPECT_EQ(material->GetFloat(Prop("_Glossiness")), 0.875f);
    EXPECT_EQ(material->GetFloat(Prop("_Cutoff")), 0.5f) << "the shader's default";
}

TEST_F(Materials_MaterialStoredForm, TheTreeHasVersionSixTheFieldsInOrderAndTheirFlags)
{
    ScopedMaterial material(NewMaterial());
    TypeTree tree;
    BuildMaterialTree(*material.material, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Material");
    EXPECT_EQ(root.GetNode()->m_Version, 6);
    std::vector<std::string> fields;
    TypeTreeIterator savedProperties;
    TypeTreeIterator keywords;
    // Walks the direct children in stored order and remembers two of them for the checks on their
    // own nodes.
    for (TypeTreeIterator it = root.Children(); !it.IsNull(); it = it.Next())
    {
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
        if (std::strcmp(it.Name(), "m_SavedProperties") == 0)
            savedProperties = it;
        if (std::strcmp(it.Name(), "m_ShaderKeywords") == 0)
            keywords = it;
    }
    // The order is part of the stored form: the plain readers go by position, so moving a field
    // would make them misread existing bytes.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_Shader:PPtr<Shader>", "m_ShaderKeywords:string",
                                                "m_LightmapFlags:unsigned int", "m_CustomRenderQueue:int",
                                                "stringTagMap:map", "m_SavedProperties:QuarnPropertySheet"}));
    ASSERT_FALSE(savedProperties.IsNull());
    EXPECT_EQ(savedProperties.GetNode()->m_Version, 2);
    ASSERT_FALSE(keywords.Children().IsNull());
    // The flag is looked for on the first child of the text's node, not on the node itself.
    EXPECT_NE(keywords.Children().GetNode()->m_MetaFlag & 0x4000u, 0u) << "the keyword text aligns";
}

namespace
{
// Shifts each ID by 1000 and keeps 0 as it is, so empty references stay empty. The list records
// the order of the visits.
struct RecordingRemap : GenerateIDFunctor
{
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override
    {
        seen.push_back(id);
        return id == 0 ? 0 : id + 1000;
    }
    std::vector<InstanceID> seen;
};
}  // namespace

TEST_F(Materials_MaterialStoredForm, RemappingVisitsTheShaderThenTheTexturesAndWritesBack)
{
    ScopedMaterial material(NewMaterial());
    material->SetShader(lit->shader);
    QuarnTexEnv env;
    env.m_Texture = PPtr<Texture>::FromInstanceID(77);
    material->GetSavedProperties().m_TexEnvs[Prop("_DetailTex")] = env;
    RecordingRemap remap;
    ReferenceRemapTransfer transfer(&remap, kNoTransferOptions, true);
    material->Transfer_ReferenceRemap(transfer);
    // A lower bound, since the remap may also report references other than the two set up here.
    ASSERT_GE(remap.seen.size(), 2u);
    EXPECT_EQ(remap.seen[0], lit->id());
    // The shifted IDs need not belong to live objects, so the references are compared by ID and
    // not resolved. For the texture, 77 becomes 1077.
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), lit->id() + 1000);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs[Prop("_DetailTex")].m_Texture.GetInstanceID(), 1077);
}
