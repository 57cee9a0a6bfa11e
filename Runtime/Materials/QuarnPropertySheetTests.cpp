/*
 * Checks the saved properties against live sheets first and against their stored bytes afterwards.
 * The sheet tests build a small sheet by hand, move values one way and compare both sides. The
 * storage tests compose the expected bytes with the helpers halfway down, then read them back
 * through the plain and the tree-guided reader. Handles depend on the order in which names are
 * first registered, so the sorting tests register theirs deliberately out of alphabetical order.
 */
#include "Runtime/Materials/QuarnPropertySheet.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Setting the same text again yields the same handle, which is why the tests can look an entry up
// with a fresh call.
FastPropertyName SavedName(const char* text)
{
    FastPropertyName name;
    name.SetName(text);
    return name;
}

class Materials_QuarnPropertySheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so the check avoids starting the runtime again when an
        // earlier test has already done so.
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
    }
};
}  // namespace

// Covers the three ways a saved entry meets a sheet: declared with the same type, declared with
// another type, and not declared at all. Only the first may change the sheet.
TEST_F(Materials_QuarnPropertySheet, SavedValuesReachOnlyTheNamesTheSheetDeclares)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(SavedName("_Glossiness"), 0.0f);
    sheet.SetVector(SavedName("_Color"), Vector4f(0, 0, 0, 0));
    sheet.AddTexture(SavedName("_MainTex"), nullptr);

    QuarnPropertySheet saved;
    saved.m_Floats[SavedName("_Glossiness")] = 0.75f;
    saved.m_Floats[SavedName("_NotDeclared")] = 5.0f;
    saved.m_Colors[SavedName("_Color")] = ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f);
    saved.m_Colors[SavedName("_Glossiness")] = ColorRGBAf(9, 9, 9, 9);  // declared, but as a float
    // One value serves two slots, so the declared _MainTex and the undeclared _DetailTex differ in
    // nothing but their names.
    QuarnTexEnv env;
    env.m_Scale = Vector2f(2.0f, 3.0f);
    env.m_Offset = Vector2f(0.5f, 0.25f);
    saved.m_TexEnvs[SavedName("_MainTex")] = env;
    saved.m_TexEnvs[SavedName("_DetailTex")] = env;

    saved.ApplyDefinedPropertiesTo(sheet);
    EXPECT_EQ(sheet.GetFloatAt(sheet.FindPropertyIndex(SavedName("_Glossiness"), kShaderPropFloat)), 0.75f);
    EXPECT_FALSE(sheet.HasProperty(SavedName("_NotDeclared")));
    EXPECT_EQ(sheet.GetVectorAt(sheet.FindPropertyIndex(SavedName("_Color"), kShaderPropVector)),
              Vector4f(0.25f, 0.5f, 1.0f, 1.0f));
    // The colour saved under _Glossiness must not create a vector of that name beside the existing
    // float.
    EXPECT_LT(sheet.FindPropertyIndex(SavedName("_Glossiness"), kShaderPropVector), 0);
    // Scale and offset end up in one vector, scale in x and y and offset in z and w: 2, 3 and 0.5,
    // 0.25 here.
    EXPECT_EQ(sheet.GetVectorAt(sheet.FindPropertyIndex(SavedName("_MainTex_ST"), kShaderPropVector)),
              Vector4f(2.0f, 3.0f, 0.5f, 0.25f));
    EXPECT_FALSE(sheet.HasProperty(SavedName("_DetailTex")));
    EXPECT_EQ(saved.m_Floats.size(), 2u) << "what the sheet lacks stays saved";
}

// Fills a sheet with one property of each kind, so that the test shows both what is saved from it
// and what is left out.
TEST_F(Materials_QuarnPropertySheet, MissingEntriesComeFromTheSheetOnceWithoutAuxiliaryVectorsOrMatrices)
{
    // Linear colour space: a colour-marked default is stored linear in the
    // sheet and saved back as given.
    shadertest::ScopedColorSpace linear(1);
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(SavedName("_Cutoff"), 0.5f);
    // The colour flag makes the sheet convert this value, while _Plain below is set without the
    // flag.
    sheet.SetVector(SavedName("_Tint"), Vector4f(0.5f, 0.5f, 0.5f, 1.0f), kPropertySetColor);
    sheet.SetVector(SavedName("_Plain"), Vector4f(1, 2, 3, 4));
    Matrix4x4f identity;
    identity.SetIdentity();
    sheet.SetMatrix(SavedName("_Frame"), identity);
    sheet.AddTexture(SavedName("_MainTex"), nullptr);
    const float scale[2] = {2.0f, 4.0f}, offset[2] = {0.5f, 0.75f};
    sheet.SetTextureScaleOffset(SavedName("_MainTex"), scale, offset);

    QuarnPropertySheet saved;
    // Differs from the sheet's 0.5, so an overwrite would show in the comparison below.
    saved.m_Floats[SavedName("_Cutoff")] = 0.9f;  // already saved: kept
    EXPECT_TRUE(saved.AddMissingFromSheet(sheet));
    EXPECT_EQ(saved.m_Floats.size(), 1u);
    EXPECT_EQ(saved.m_Floats[SavedName("_Cutoff")], 0.9f);
    // The two are _Tint and _Plain. The vectors that came with _MainTex carry the auxiliary mark
    // and are skipped.
    ASSERT_EQ(saved.m_Colors.size(), 2u) << "no _ST, _TexelSize or _HDR vectors";
    const ColorRGBAf tint = saved.m_Colors[SavedName("_Tint")];
    // Red and green have been through a colour-space conversion and back, so they are compared
    // with a tolerance; alpha is compared exactly.
    EXPECT_NEAR(tint.r, 0.5f, 1e-6f);
    EXPECT_NEAR(tint.g, 0.5f, 1e-6f);
    EXPECT_EQ(tint.a, 1.0f);
    EXPECT_EQ(saved.m_Colors.count(SavedName("_Frame")), 0u);
    ASSERT_EQ(saved.m_TexEnvs.size(), 1u);
    // The scale and offset were set through the sheet's texture call, so these values prove that
    // the slot was filled from the linked vector and not from the defaults of 1 and 0.
    const QuarnTexEnv& env = saved.m_TexEnvs[SavedName("_MainTex")];
    EXPECT_EQ(env.m_Scale.x, 2.0f);
    EXPECT_EQ(env.m_Scale.y, 4.0f);
    EXPECT_EQ(env.m_Offset.x, 0.5f);
    EXPECT_EQ(env.m_Offset.y, 0.75f);
    EXPECT_EQ(env.m_Texture.GetInstanceID(), kInstanceIDNone);

    // The first call saved each eligible name, so a second one finds them all present and reports
    // no addition.
    EXPECT_FALSE(saved.AddMissingFromSheet(sheet)) << "nothing left to add";
}

// _A and _C exist on both sides with different values, while _B and _T exist only in the other
// record, so keeping and adding are both exercised.
TEST_F(Materials_QuarnPropertySheet, MergingAnotherKeepsExistingEntries)
{
    QuarnPropertySheet mine, other;
    mine.m_Floats[SavedName("_A")] = 1.0f;
    mine.m_Colors[SavedName("_C")] = ColorRGBAf(1, 0, 0, 1);
    other.m_Floats[SavedName("_A")] = 2.0f;
    other.m_Floats[SavedName("_B")] = 3.0f;
    other.m_Colors[SavedName("_C")] = ColorRGBAf(0, 1, 0, 1);
    QuarnTexEnv env;
    // The number is just an ID to compare; the test does not load a texture through it.
    env.m_Texture = PPtr<Texture>::FromInstanceID(77);
    other.m_TexEnvs[SavedName("_T")] = env;

    mine.AddMissingFrom(other);
    EXPECT_EQ(mine.m_Floats[SavedName("_A")], 1.0f);
    EXPECT_EQ(mine.m_Floats[SavedName("_B")], 3.0f);
    EXPECT_EQ(mine.m_Colors[SavedName("_C")].r, 1.0f);
    EXPECT_EQ(mine.m_TexEnvs[SavedName("_T")].m_Texture.GetInstanceID(), 77) << "the whole slot with its texture";
}

TEST_F(Materials_QuarnPropertySheet, SortedListsFollowTheNameTextNotTheHandles)
{
    // Registered in the opposite order of their names.
    const FastPropertyName srcBlend = SavedName("_SrcBlendSortTest");
    const FastPropertyName cutoff = SavedName("_CutoffSortTest");
    // A precondition of the test: if the handles were already in name order, the unsorted map
    // would pass too. The names are peculiar to this test, so that another test is unlikely to
    // have registered them in the other order.
    ASSERT_LT(srcBlend.index, cutoff.index);
    QuarnPropertySheet saved;
    saved.m_Floats[srcBlend] = 1.0f;
    saved.m_Floats[cutoff] = 0.5f;
    saved.m_Colors[srcBlend] = ColorRGBAf();
    saved.m_Colors[cutoff] = ColorRGBAf();
    saved.m_TexEnvs[srcBlend] = QuarnTexEnv();
    saved.m_TexEnvs[cutoff] = QuarnTexEnv();

    std::vector<std::pair<FastPropertyName, float>> floats;
    std::vector<std::pair<FastPropertyName, ColorRGBAf>> colors;
    std::vector<std::pair<FastPropertyName, QuarnTexEnv>> texEnvs;
    saved.GetSortedFloats(floats);
    saved.GetSortedColors(colors);
    saved.GetSortedTexEnvs(texEnvs);
    ASSERT_EQ(floats.size(), 2u);
    // Map order would put _SrcBlendSortTest first because of its lower handle. By text, C comes
    // before S, so _CutoffSortTest leads.
    EXPECT_EQ(floats[0].first.index, cutoff.index);
    EXPECT_EQ(floats[0].second, 0.5f);
    EXPECT_EQ(colors[0].first.index, cutoff.index);
    EXPECT_EQ(texEnvs[0].first.index, cutoff.index);
    EXPECT_EQ(texEnvs[1].first.index, srcBlend.index);
}

namespace
{
// Lowest byte first: 42 becomes 2A 00 00 00. The shifts give the same bytes whatever the byte
// order of the machine.
std::vector<uint8_t> SavedLe32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// Copies the bit pattern rather than converting the number: 1.0 has the bits 3F800000 and gives 00
// 00 80 3F.
std::vector<uint8_t> SavedFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return SavedLe32(bits);
}

// Length, bytes, padding to 4.
std::vector<uint8_t> SavedString(const std::string& text)
{
    // The length counts the text without its padding. _Cutoff has 7 characters, so 4 + 7 = 11
    // bytes and one zero is added; _MainTex has 8, so 12 bytes need none.
    std::vector<uint8_t> bytes = SavedLe32((uint32_t)text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// Joins the parts in the order given and adds nothing between them, so alignment is up to the
// parts themselves.
std::vector<uint8_t> SavedBytes(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
}  // namespace

// Fixes the exact bytes of the record, then uses the same bytes as input, so the writer and both
// readers are held to one layout.
TEST_F(Materials_QuarnPropertySheet, StoredFormIsSortedByNameAndReadsKeepTheFirstOfEqualNames)
{
    // Registered before "_Cutoff": the handles' order is not the names'.
    const FastPropertyName srcBlend = SavedName("_SrcBlend");
    const FastPropertyName cutoff = SavedName("_Cutoff");
    QuarnPropertySheet saved;
    saved.m_Floats[srcBlend] = 1.0f;
    saved.m_Floats[cutoff] = 0.5f;
    saved.m_Colors[SavedName("_Color")] = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    QuarnTexEnv env;
    env.m_Scale = Vector2f(2.0f, 3.0f);
    env.m_Offset = Vector2f(0.5f, 0.25f);
    env.m_Texture = PPtr<Texture>::FromInstanceID(42);
    saved.m_TexEnvs[SavedName("_MainTex")] = env;

    // Each map starts with its entry count, in the order texture slots, floats, colours: 44 + 40 +
    // 32 = 116 bytes. _Cutoff stands before _SrcBlend although its handle was registered later.
    const std::vector<uint8_t> expected = SavedBytes({
        SavedLe32(1), SavedString("_MainTex"), SavedLe32(42), SavedLe32(0), SavedLe32(0),  // no file: the ID itself
        SavedFloat(2.0f), SavedFloat(3.0f), SavedFloat(0.5f), SavedFloat(0.25f),
        SavedLe32(2), SavedString("_Cutoff"), SavedFloat(0.5f), SavedString("_SrcBlend"), SavedFloat(1.0f),
        SavedLe32(1), SavedString("_Color"), SavedFloat(0.25f), SavedFloat(0.5f), SavedFloat(0.75f), SavedFloat(1.0f),
    });
    EXPECT_EQ(serializetest::WriteBytes(saved), expected);

    // Both readers give the record back; equal names keep the first value.
    TypeTree tree;
    // The tree is built from the same record whose bytes are read, so it describes that layout
    // exactly.
    serializetest::BuildTypeTree(saved, tree);
    for (bool typeTree : {false, true})
    {
        SCOPED_TRACE(typeTree);
        QuarnPropertySheet read;
        // An entry that the bytes do not contain; it would make the count 3 if the read merged
        // instead of replacing.
        read.m_Floats[SavedName("_Stale")] = 9.0f;
        const serializetest::ReadResult result =
            typeTree ? serializetest::ReadWithTypeTree(tree, expected, read)
                     : serializetest::ReadBytes<BinaryReadTransfer>(expected, read);
        EXPECT_FALSE(result.failed);
        // Ending exactly at the last byte shows that no field was skipped or read twice.
        EXPECT_EQ(result.endPosition, expected.size());
        EXPECT_EQ(read.m_Floats.size(), 2u) << "the maps are emptied first";
        EXPECT_EQ(read.m_Floats[cutoff], 0.5f);
        EXPECT_EQ(read.m_TexEnvs[SavedName("_MainTex")].m_Texture.GetInstanceID(), 42);
        EXPECT_EQ(read.m_TexEnvs[SavedName("_MainTex")].m_Offset.y, 0.25f);
        EXPECT_EQ(read.m_Colors[SavedName("_Color")].b, 0.75f);
    }

    // No texture slots, two floats both named _Dup, no colours. The second pair is still consumed
    // from the stream, but its 2.0 is dropped.
    const std::vector<uint8_t> duplicates = SavedBytes({
        SavedLe32(0),
        SavedLe32(2), SavedString("_Dup"), SavedFloat(1.0f), SavedString("_Dup"), SavedFloat(2.0f),
        SavedLe32(0),
    });
    QuarnPropertySheet read;
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(duplicates, read).failed);
    EXPECT_EQ(read.m_Floats.size(), 1u);
    EXPECT_EQ(read.m_Floats[SavedName("_Dup")], 1.0f);

    // The tree: version 2, maps of pairs named as stored.
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "QuarnPropertySheet");
    EXPECT_EQ(root.GetNode()->m_Version, 2);
    // The first child is the first field transferred, and Next steps to its sibling, so these
    // checks also fix the order of the three maps.
    const TypeTreeIterator texEnvs = root.Children();
    EXPECT_STREQ(texEnvs.Name(), "m_TexEnvs");
    EXPECT_STREQ(texEnvs.Type(), "map");
    EXPECT_STREQ(texEnvs.Next().Name(), "m_Floats");
    EXPECT_STREQ(texEnvs.Next().Next().Name(), "m_Colors");
}

namespace
{
// Saved floats whose names were stored without their "name" field.
struct NamelessSavedName
{
    // Stands where the real record has its name string. The type keeps the real type's name, so
    // the reader meets a familiar element that lacks the field it looks for.
    int32_t other = 7;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(other, "other");
    }
};

// Matches the real pair in type and field names, so the value can still be found although the key
// inside it cannot.
struct NamelessSavedPair
{
    NamelessSavedName first;
    float second = 3.0f;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Needs its own type for the traits below, which give the vector the type name map that the real
// field has.
struct NamelessSavedMap : std::vector<NamelessSavedPair>
{
};
}  // namespace

template<>
struct SerializeTraits<NamelessSavedMap> : SerializeTraitsContainer<NamelessSavedMap>
{
    static const char* GetTypeString() { return "map"; }
};

namespace
{
// Carries the floats alone, so its tree has no fields for texture slots or colours.
struct NamelessSavedSheet
{
    NamelessSavedMap m_Floats;
    static const char* GetTypeString() { return "QuarnPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Floats, "m_Floats");
    }
};
}  // namespace

// The tree comes from the stand-alone types above, while the target is the real record, so the
// reader must match fields by name instead of assuming the current layout.
TEST_F(Materials_QuarnPropertySheet, ATreeGuidedElementWithoutItsNameKeepsHandleMinusOne)
{
    NamelessSavedSheet stored;
    stored.m_Floats.push_back(NamelessSavedPair());
    TypeTree tree;
    serializetest::BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(stored);

    QuarnPropertySheet read;
    read.m_TexEnvs[SavedName("_Kept")] = QuarnTexEnv();
    EXPECT_FALSE(serializetest::ReadWithTypeTree(tree, bytes, read).failed);
    // The element is kept rather than dropped: a missing name is not a read failure.
    ASSERT_EQ(read.m_Floats.size(), 1u);
    // With no name to set it, the key stays at -1, which the map accepts like another handle
    // because it orders by signed value. The float beside it is read as stored.
    EXPECT_EQ(read.m_Floats.begin()->first.index, -1);
    EXPECT_EQ(read.m_Floats.begin()->second, 3.0f);
}
