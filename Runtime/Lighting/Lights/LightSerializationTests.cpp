/*
 * Checks the stored form of a light from three sides: the bytes written now, the type tree that
 * describes them, and data laid out as older versions had it. The current form is written from a
 * real light, compared at fixed offsets, then read back plainly and through its tree. Older forms
 * come from LegacyLightWriter, whose single Transfer yields both the tree and the bytes, which
 * ReadLegacy then reads into a Light. Fields that the writer does not store show that a light
 * keeps what it held before the read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Lighting/Lights/Testing/LightsTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

using namespace lightstest;

class Lights_Serialization : public LightTest
{
};

namespace
{
using serializetest::StoredAt;

// Writes a light the way older versions stored it: the behaviour's enabled
// flag, then the light's fields of that version. Test only.
struct LegacyLightWriter
{
    // Carries a version of its own, so an old mask can sit inside a light of the current version.
    struct Mask
    {
        int version;
        uint32_t bits;
        static const char* GetTypeString() { return "BitField"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(version);
            transfer.Transfer(bits, "m_Bits");
        }
    };

    static const char* GetTypeString() { return "Light"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(enabled, "m_Enabled");
        // The enabled flag is one byte; three padding bytes follow so that m_Type starts on a
        // multiple of four.
        transfer.Align();
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(range, "m_Range");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        // Version 2 has no such field, so the reader has to derive the size from m_SpotAngle.
        if (version > 2)
            transfer.Transfer(cookieSize, "m_CookieSize");
        transfer.Transfer(drawHalo, "m_DrawHalo");
        transfer.Align();
        // One member or the other is stored, never both: a bool up to version 6, a four-byte index
        // from 7. The Align below matters for the bool.
        if (version <= 6)
            transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
        else
            transfer.Transfer(bakedIndex, "m_BakedIndex");
        transfer.Align();
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(mask, "m_CullingMask");
        transfer.Transfer(bounce, oldBounceName ? "m_IndirectIntensity" : "m_BounceIntensity");
    }

    int version = 7;
    uint8_t enabled = 1;
    int32_t type = kLightSpot;
    ColorRGBAf color{0.5f, 0.25f, 1.0f, 1.0f};
    float intensity = 0.4f;
    float range = 6.0f;
    float spotAngle = 40.0f;
    // Differs from twice the spot angle (80), so a test can tell a stored size from a derived one.
    float cookieSize = 3.0f;
    bool drawHalo = true;
    bool actuallyLightmapped = false;
    // Neither -1 nor -2, the two values that the old flag converts to.
    int32_t bakedIndex = 5;
    int32_t renderMode = 1;
    Mask mask{2, 0x20u};
    float bounce = 2.5f;
    bool oldBounceName = false;
};

// Tree and bytes must come from the same writer state, so set version, mask and names before the
// call. The result must be checked, or a failed read would look like wrong field values.
bool ReadLegacy(LegacyLightWriter& writer, Light& light)
{
    TypeTree tree;
    serializetest::BuildTypeTree(writer, tree);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(writer);
    return settingstest::ReadObjectWithTypeTree(tree, bytes, light);
}
}  // namespace

TEST_F(Lights_Serialization, BinaryFormIs120BytesAtTheirOffsets)
{
    Light* light = Make<Light>();
    light->Reset();
    SharedLightData& d = light->GetWritableLightData();
    // Neighbouring fields get different values, so two that trade places in the stream fail the
    // offset checks below.
    d.m_Type = kLightSpot;
    d.m_Color = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    d.m_Intensity = 1.5f;
    d.m_Range = 12.0f;
    d.m_SpotAngle = 45.0f;
    d.m_CookieSize = 7.0f;
    d.m_Shadows.m_Type = 2;
    d.m_Shadows.m_Resolution = 3;
    d.m_Shadows.m_CustomResolution = 512;
    d.m_Shadows.m_Strength = 0.75f;
    d.m_Shadows.m_Bias = 0.125f;
    d.m_Shadows.m_NormalBias = 0.5f;
    d.m_Shadows.m_NearPlane = 0.25f;
    d.m_DrawHalo = 1;
    d.m_BakedIndex = 9;
    d.m_RenderMode = 2;
    d.m_CullingMask = 0x12345678u;
    d.m_Lightmapping = 1;
    d.m_AreaSize = Vector2f(2.0f, 3.0f);
    // Set through the light because the bounce intensity is not part of the record that d refers
    // to.
    light->SetBounceIntensity(0.625f);

    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*light);
    // The first 16 bytes are the Behaviour part: a 12-byte game object reference, the one-byte
    // enabled flag and 3 bytes of padding. A wrong size stops the test here, before the fixed
    // offsets are read.
    ASSERT_EQ(bytes.size(), 16u + 120u);
    const size_t b = 16;
    EXPECT_EQ(StoredAt<int32_t>(bytes, b + 0), kLightSpot);
    EXPECT_EQ(StoredAt<float>(bytes, b + 4), 0.1f);
    // Alpha, the fourth float of the colour: 4 + 3 x 4 = 16.
    EXPECT_EQ(StoredAt<float>(bytes, b + 16), 0.4f);
    EXPECT_EQ(StoredAt<float>(bytes, b + 20), 1.5f);
    EXPECT_EQ(StoredAt<float>(bytes, b + 24), 12.0f);
    EXPECT_EQ(StoredAt<float>(bytes, b + 28), 45.0f);
    EXPECT_EQ(StoredAt<float>(bytes, b + 32), 7.0f);
    EXPECT_EQ(StoredAt<int32_t>(bytes, b + 36), 2);
    EXPECT_EQ(StoredAt<int32_t>(bytes, b + 40), 3);
    EXPECT_EQ(StoredAt<int32_t>(bytes, b + 44), 512);
    EXPECT_EQ(StoredAt<float>(bytes, b + 48), 0.75f);
    EXPECT_EQ(StoredAt<float>(bytes, b + 52), 0.125f);
    EXPECT_EQ(StoredAt<float>(bytes, b + 56), 0.5f);
    EXPECT_EQ(StoredAt<float>(bytes, b + 60), 0.25f);
    EXPECT_EQ(StoredAt<int32_t>(bytes, b + 64), 0) << "cookie file ID";
    // The path ID directly follows the 4-byte file ID, at 16 + 68 = 84 in the buffer, which is no
    // multiple of 8.
    EXPECT_EQ(StoredAt<int64_t>(bytes, b + 68), 0) << "cookie path ID, not aligned to 8";
    EXPECT_EQ(bytes[b + 76], 1u);
    EXPECT_EQ(bytes[b + 77] | bytes[b + 78] | bytes[b + 79], 0u) << "padding";
    EXPECT_EQ(StoredAt<int32_t>(bytes, b + 80), 9);
    // The flare reference starts at 84, and its 4-byte file ID comes first.
    EXPECT_EQ(StoredAt<int64_t>(bytes, b + 88), 0) << "flare path ID";
    EXPECT_EQ(StoredAt<int32_t>(bytes, b + 96), 2);
    EXPECT_EQ(StoredAt<uint32_t>(bytes, b + 100), 0x12345678u);
    EXPECT_EQ(StoredAt<int32_t>(bytes, b + 104), 1);
    EXPECT_EQ(StoredAt<float>(bytes, b + 108), 2.0f);
    EXPECT_EQ(StoredAt<float>(bytes, b + 112), 3.0f);
    EXPECT_EQ(StoredAt<float>(bytes, b + 116), 0.625f);

    // Read back, plainly and through its own tree, the same bytes come out.
    Light* plain = Make<Light>();
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer reader(kNoTransferOptions);
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    plain->Transfer_BinaryRead(reader);
    reader.GetCachedReader().End();
    // Writing the copy again compares all 136 bytes at once, so a field that is read wrongly shows
    // up even without a check of its own.
    EXPECT_EQ(serializetest::WriteObjectBytes(*plain), bytes);
    EXPECT_EQ(plain->GetBounceIntensity(), 0.625f);
    EXPECT_EQ(plain->GetLightData().m_CullingMask, 0x12345678u);

    TypeTree tree;
    BuildObjectTypeTree(*light, tree, kNoTransferOptions);
    // The tree describes the current layout, so this read has nothing to convert and must give the
    // same bytes as the plain one.
    Light* viaTree = Make<Light>();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, bytes, *viaTree));
    EXPECT_EQ(serializetest::WriteObjectBytes(*viaTree), bytes);
}

TEST_F(Lights_Serialization, TypeTreeNamesTypesAndFlags)
{
    Light* light = Make<Light>();
    TypeTree tree;
    BuildObjectTypeTree(*light, tree, kNoTransferOptions);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Light");
    EXPECT_EQ(root.GetNode()->m_Version, 7);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(root);
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t flags;
        int32_t byteSize;
    };
    // In stream order, since rows are matched to the nodes by index. The sizes add up to 130; with
    // 3 padding bytes after m_Enabled and 3 after m_DrawHalo that makes the 136 bytes of the
    // binary form.
    const Expected expected[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10041, 12}, {"m_Enabled", "UInt8", 0x101, 1},
        {"m_Type", "int", 0x800, 4},                       {"m_Color", "ColorRGBA", 0x200800, 16},
        {"m_Intensity", "float", 0, 4},                    {"m_Range", "float", 0x800, 4},
        {"m_SpotAngle", "float", 0x800, 4},                {"m_CookieSize", "float", 0, 4},
        {"m_Shadows", "ShadowSettings", 0, 28},            {"m_Cookie", "PPtr<Texture>", 0, 12},
        {"m_DrawHalo", "bool", 0x800, 1},                  {"m_BakedIndex", "int", 0x800001, 4},
        {"m_Flare", "PPtr<Flare>", 0, 12},                 {"m_RenderMode", "int", 0, 4},
        {"m_CullingMask", "BitField", 0, 4},               {"m_Lightmapping", "int", 0, 4},
        {"m_AreaSize", "Vector2f", 0x200000, 8},           {"m_BounceIntensity", "float", 0, 4},
    };
    // Must hold before the loop, which indexes both lists together, and before the fixed indices
    // 8, 10 and 14 further down.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(fields[i].Name(), expected[i].name);
        EXPECT_STREQ(fields[i].Type(), expected[i].type);
        // Only the listed bits are required. Extra bits pass, so a row with 0 checks nothing here;
        // the align flag of m_DrawHalo is such an extra and is tested separately below.
        EXPECT_EQ(fields[i].GetNode()->m_MetaFlag & expected[i].flags, expected[i].flags);
        EXPECT_EQ(fields[i].GetNode()->m_ByteSize, expected[i].byteSize);
    }
    EXPECT_NE(fields[10].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u) << "aligned after m_DrawHalo";
    EXPECT_EQ(fields[14].GetNode()->m_Version, 2) << "BitField version";
    const std::vector<TypeTreeIterator> shadows = settingstest::ChildrenOf(fields[8]);
    // Seven members of 4 bytes give the 28 in the table; m_NearPlane is the last, at offset 36 + 6
    // x 4 = 60.
    ASSERT_EQ(shadows.size(), 7u);
    EXPECT_STREQ(shadows[6].Name(), "m_NearPlane");
    const std::vector<TypeTreeIterator> bits = settingstest::ChildrenOf(fields[14]);
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_EQ(bits[0].GetNode()->m_MetaFlag & 0x400001u, 0x400001u);
}

TEST_F(Lights_Serialization, OlderVersionsAreConvertedWhileRead)
{
    struct Case
    {
        const char* name;
        int version;
        bool linear;
        bool lightmapped;
        float cookieSize;
        int32_t bakedIndex;
        float intensity;
    };
    // The writer stores intensity 0.4 and spot angle 40 in each case. Up to version 5 the
    // intensity doubles to 0.8 and goes through LinearToGammaSpace only when the colour space is
    // linear. Version 2 also gets 2 x 40 = 80 as cookie size. The first row is linear as well, to
    // show that version 7 data is left alone.
    const Case cases[] = {
        {"version 7 unchanged", 7, true, false, 3.0f, 5, 0.4f},
        {"version 6: flag false", 6, false, false, 3.0f, -2, 0.4f},
        {"version 6: flag true", 6, false, true, 3.0f, -1, 0.4f},
        {"version 5, gamma", 5, false, false, 3.0f, -2, 0.8f},
        {"version 5, linear", 5, true, false, 3.0f, -2, LinearToGammaSpace(0.8f)},
        {"version 2: cookie size from the spot angle", 2, false, true, 80.0f, -1, 0.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Has to be alive during ReadLegacy, because the light asks for the active colour space
        // while it is being read.
        shadertest::ScopedColorSpace colorSpace(c.linear ? 1 : 0);
        LegacyLightWriter writer;
        writer.version = c.version;
        writer.actuallyLightmapped = c.lightmapped;
        Light* light = Make<Light>();
        light->Reset();
        ASSERT_TRUE(ReadLegacy(writer, *light));
        const SharedLightData& d = light->GetLightData();
        EXPECT_EQ(d.m_CookieSize, c.cookieSize);
        EXPECT_EQ(d.m_BakedIndex, c.bakedIndex);
        // Compared with a tolerance because older versions compute this value; the fields below
        // are stored and read as they are.
        EXPECT_FLOAT_EQ(d.m_Intensity, c.intensity);
        EXPECT_EQ(d.m_SpotAngle, 40.0f);
        EXPECT_EQ(d.m_Range, 6.0f);
        EXPECT_EQ(d.m_DrawHalo, 1);
        EXPECT_EQ(d.m_RenderMode, 1);
        EXPECT_EQ(d.m_Color, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        // The writer stores neither this nor m_AreaSize, so both still hold their values from
        // before the read.
        EXPECT_EQ(d.m_Lightmapping, 4) << "absent: kept";
        EXPECT_EQ(d.m_AreaSize, Vector2f(1.0f, 1.0f)) << "absent: kept";
    }
    // The linear row takes its expected value from the same function the light uses, so a wrong
    // curve would pass there. This pins the curve to a number.
    EXPECT_NEAR(LinearToGammaSpace(0.8f), 0.9063f, 1e-4f);
}

TEST_F(Lights_Serialization, OldMasksAndTheOldBounceName)
{
    // The first two rows differ only in the value: a version 1 mask of 0x20 comes back with its
    // upper 16 bits set, while 0x1F stays as it is. The third stores 0x20 as version 2 and gets it
    // back unchanged.
    const struct
    {
        int version;
        uint32_t stored;
        uint32_t read;
    } masks[] = {{1, 0x20u, 0xFFFF0020u}, {1, 0x1Fu, 0x1Fu}, {2, 0x20u, 0x20u}};
    for (const auto& m : masks)
    {
        SCOPED_TRACE(testing::Message() << "version " << m.version << " value " << m.stored);
        LegacyLightWriter writer;
        // Only the mask's version changes; the light stays at version 7, so the conversion has to
        // depend on the version in the mask's own node.
        writer.mask = LegacyLightWriter::Mask{m.version, m.stored};
        Light* light = Make<Light>();
        ASSERT_TRUE(ReadLegacy(writer, *light));
        EXPECT_EQ(light->GetLightData().m_CullingMask, m.read);
    }

    LegacyLightWriter writer;
    // The light's version is 7 here too, so the old name alone has to lead to the bounce
    // intensity. 3.25 differs from the writer's default of 2.5.
    writer.oldBounceName = true;
    writer.bounce = 3.25f;
    Light* light = Make<Light>();
    ASSERT_TRUE(ReadLegacy(writer, *light));
    EXPECT_EQ(light->GetBounceIntensity(), 3.25f);
}
