// Render settings: the stored form (bytes, type tree, older versions read
// through a writer of the old layouts), reset and consistency, and what
// ApplySettings leaves on the recording device, in the global pass context
// and in the effective ambient probe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Lighting/LightmapSettingsServices.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/ProbeProxyVolumeManager.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Lighting/Lights/Testing/RenderSettingsTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

using namespace lightstest;

// Runs RenderSettings objects through serialization, ApplySettings and the awake and scene-change
// paths, then compares what they stored or published with fixed numbers. The plain setters only
// store, so a test that looks at shader values, keywords or the probe in effect sets the fields
// first and then calls something that publishes them, usually ApplySettings. Results are read back
// through Builtin for device values and through Global for properties and keywords. That state is
// shared, so a value stays there until a later apply overwrites it, and the order of steps inside
// a test matters.
class Lights_RenderSettings : public RenderSettingsTest
{
};

namespace
{
using serializetest::StoredAt;

// Some fog built-ins hold one scalar repeated in all four components, and this builds the expected
// vector for them.
Vector4f Same4(float v)
{
    return Vector4f(v, v, v, v);
}

// The component checks do not stop at the first mismatch, so one failing vector reports all its
// wrong components. The comparison allows a few units of rounding, which suits values that went
// through a division or a colour conversion.
void ExpectVec4(const Vector4f& actual, const Vector4f& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

// Writes render settings the way older versions stored them: version 1 with
// its single "m_AmbientLight", later versions with the three colours. Test
// only.
struct LegacyRenderSettingsWriter
{
    // Gives a colour the stored shape of four named floats under the type name "ColorRGBA", the
    // same type name the type tree test expects for the current colour fields.
    struct Color
    {
        static const char* GetTypeString() { return "ColorRGBA"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(value.r, "r");
            transfer.Transfer(value.g, "g");
            transfer.Transfer(value.b, "b");
            transfer.Transfer(value.a, "a");
        }
        ColorRGBAf value;
    };

    // Has to equal the root type name of the real class, since the bytes written here are read
    // into a RenderSettings.
    static const char* GetTypeString() { return "RenderSettings"; }
    // Runs twice for one writer, first to build the type tree and then to write the bytes. Both
    // passes must take the same branches, so version and intensityName must not change between
    // them. The order of the calls is the stored layout.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The reader picks its conversions by this number, so it goes in before the fields.
        transfer.SetVersion(version);
        transfer.Transfer(fog, "m_Fog");
        // Pads the one-byte bool to four bytes, so the fog colour starts at offset 4.
        transfer.Align();
        transfer.Transfer(fogColor, "m_FogColor");
        transfer.Transfer(fogMode, "m_FogMode");
        transfer.Transfer(fogDensity, "m_FogDensity");
        // Version 1 has no intensity and no ambient mode either. The reader has to supply the mode
        // itself, and the conversion test expects 3 (flat).
        if (version <= 1)
        {
            transfer.Transfer(ambient, "m_AmbientLight");
        }
        else
        {
            transfer.Transfer(sky, "m_AmbientSkyColor");
            transfer.Transfer(equator, "m_AmbientEquatorColor");
            transfer.Transfer(ground, "m_AmbientGroundColor");
            // The name is a variable so that a test can store the same value under the former
            // field name and check that it still reaches the intensity.
            transfer.Transfer(intensity, intensityName);
            transfer.Transfer(ambientMode, "m_AmbientMode");
        }
        transfer.Transfer(haloStrength, "m_HaloStrength");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
    }

    int version = 1;
    bool fog = true;
    Color fogColor{ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f)};
    int32_t fogMode = 2;
    float fogDensity = 0.25f;
    Color ambient{ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f)};
    // The three colours are powers of two. Scaling them by 0.5 or 2 is exact in float, so the
    // converted results can be compared for strict equality.
    Color sky{ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)};
    Color equator{ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f)};
    Color ground{ColorRGBAf(0.125f, 0.125f, 0.125f, 1.0f)};
    float intensity = 1.0f;
    const char* intensityName = "m_AmbientIntensity";
    int32_t ambientMode = 1;
    float haloStrength = 0.75f;
    float reflectionIntensity = 1.0f;
};

// Builds the tree and the bytes from the same writer, so they describe one layout, then lets the
// tree-driven reader match them to the real fields. The callers Reset the settings first, which
// gives defined values to the fields the writer does not store. Returns whether the read
// succeeded.
bool ReadLegacySettings(LegacyRenderSettingsWriter& writer, RenderSettings& settings)
{
    TypeTree tree;
    serializetest::BuildTypeTree(writer, tree);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(writer);
    return settingstest::ReadObjectWithTypeTree(tree, bytes, settings);
}

// Captures what ApplySettings hands on as the default reflection. It is installed for exactly its
// own lifetime; nested receivers must be destroyed in reverse order, or a receiver that is already
// gone would be put back.
struct RecordingReflectionReceiver : DefaultReflectionReceiver
{
    RecordingReflectionReceiver() : previous(SetDefaultReflectionReceiver(this)) {}
    ~RecordingReflectionReceiver() override { SetDefaultReflectionReceiver(previous); }
    void SetDefaultReflection(InstanceID cubemap, float value) override
    {
        // The count grows with each call while the id and intensity keep only the latest one, so a
        // test can tell "called once" from "called last with".
        ++calls;
        id = cubemap;
        intensity = value;
    }
    DefaultReflectionReceiver* previous;
    int calls = 0;
    InstanceID id = kInstanceIDNone;
    float intensity = 0.0f;
};
}  // namespace

TEST_F(Lights_RenderSettings, BinaryFormIs316BytesAtTheirOffsetsAndReadsBack)
{
    // Reset gives the fields not set below their defaults, and some of those defaults are checked
    // in the bytes, such as the fog density 0.01 and the reflection resolution 128.
    RenderSettings* settings = Make<RenderSettings>();
    settings->Reset();
    settings->SetFog(true);
    settings->SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    settings->SetFogMode(1);
    settings->SetLinearFogEnd(123.0f);
    settings->SetAmbientGroundColor(ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    settings->SetAmbientMode(4);
    settings->SetSkyboxMaterialID(-8);
    settings->SetFlareFadeSpeed(6.0f);
    settings->SetSpotCookieID(-12);
    settings->SetReflectionBounces(3);
    SphericalHarmonicsL2 probe;
    // Gives the 27 coefficients different values that are exact in float, so a swapped or shifted
    // coefficient shows. The last one is 0.5 x 26 = 13.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        probe[i] = 0.5f * static_cast<float>(i);
    settings->SetAmbientProbe(probe);
    settings->SetSunID(-20);

    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*settings);
    // The total follows from the layout: 4 bytes for the padded bool, 16 per colour, 4 per int or
    // float, 12 per object reference and 27 x 4 = 108 for the probe. The check is fatal because
    // the offset reads below need a buffer of this length.
    ASSERT_EQ(bytes.size(), 316u);
    EXPECT_EQ(bytes[0], 1u) << "m_Fog";
    // OR-ing the three padding bytes gives 0 only when all of them are 0, so the padding is
    // written as zeros.
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0u) << "aligned after m_Fog";
    EXPECT_EQ(StoredAt<float>(bytes, 4), 0.1f);
    EXPECT_EQ(StoredAt<float>(bytes, 16), 0.4f);
    EXPECT_EQ(StoredAt<int32_t>(bytes, 20), 1) << "m_FogMode";
    EXPECT_EQ(StoredAt<float>(bytes, 24), 0.01f) << "m_FogDensity";
    EXPECT_EQ(StoredAt<float>(bytes, 32), 123.0f) << "m_LinearFogEnd";
    EXPECT_EQ(StoredAt<float>(bytes, 36), 0.212f) << "sky r";
    EXPECT_EQ(StoredAt<float>(bytes, 68), 0.5f) << "ground r";
    EXPECT_EQ(StoredAt<float>(bytes, 84), 1.0f) << "m_AmbientIntensity";
    EXPECT_EQ(StoredAt<int32_t>(bytes, 88), 4) << "m_AmbientMode";
    // The skybox reference starts at 92, right after the ambient mode at 88, and takes 12 bytes,
    // which puts the halo strength at 104.
    EXPECT_EQ(StoredAt<float>(bytes, 104), 0.5f) << "m_HaloStrength";
    EXPECT_EQ(StoredAt<float>(bytes, 112), 6.0f) << "m_FlareFadeSpeed";
    EXPECT_EQ(StoredAt<int32_t>(bytes, 140), 0) << "m_DefaultReflectionMode";
    EXPECT_EQ(StoredAt<int32_t>(bytes, 144), 128) << "m_DefaultReflectionResolution";
    EXPECT_EQ(StoredAt<int32_t>(bytes, 148), 3) << "m_ReflectionBounces";
    EXPECT_EQ(StoredAt<float>(bytes, 152), 1.0f) << "m_ReflectionIntensity";
    EXPECT_EQ(StoredAt<float>(bytes, 168), 0.0f) << "first probe coefficient";
    // The probe starts at 168, so coefficient 26 lies at 168 + 104 = 272 and the probe ends at
    // 276. Two 12-byte references follow, which puts the specular colour at 300.
    EXPECT_EQ(StoredAt<float>(bytes, 168 + 26 * 4), 13.0f) << "last probe coefficient";
    EXPECT_EQ(StoredAt<float>(bytes, 300), 0.0f) << "indirect specular r";
    EXPECT_EQ(StoredAt<float>(bytes, 312), 1.0f) << "indirect specular a";

    // This object is not Reset, so its values have to come from the read. Writing it again and
    // comparing the whole buffer covers all stored fields without naming them.
    RenderSettings* plain = Make<RenderSettings>();
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *plain).failed);
    EXPECT_EQ(serializetest::WriteObjectBytes(*plain), bytes);
    EXPECT_EQ(plain->GetAmbientProbe(), probe);

    // The second way in, where fields are matched through the type tree instead of by position,
    // must give the same bytes as the plain binary read.
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, kNoTransferOptions);
    RenderSettings* viaTree = Make<RenderSettings>();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, bytes, *viaTree));
    EXPECT_EQ(serializetest::WriteObjectBytes(*viaTree), bytes);
}

TEST_F(Lights_RenderSettings, TypeTreeNamesTypesAndFlags)
{
    RenderSettings* settings = Make<RenderSettings>();
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, kNoTransferOptions);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "RenderSettings");
    EXPECT_EQ(root.GetNode()->m_Version, 7);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(root);
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t flags;
    };
    // The order of this table is the stored order, so moving a field in the class shows up here as
    // well as in the byte offsets.
    const Expected expected[] = {
        {"m_Fog", "bool", 0x800},
        {"m_FogColor", "ColorRGBA", 0x200000},
        {"m_FogMode", "int", 0x800},
        {"m_FogDensity", "float", 0x800},
        {"m_LinearFogStart", "float", 0x800},
        {"m_LinearFogEnd", "float", 0x800},
        {"m_AmbientSkyColor", "ColorRGBA", 0x200000},
        {"m_AmbientEquatorColor", "ColorRGBA", 0x200000},
        {"m_AmbientGroundColor", "ColorRGBA", 0x200000},
        {"m_AmbientIntensity", "float", 0},
        {"m_AmbientMode", "int", 0},
        {"m_SkyboxMaterial", "PPtr<Material>", 0x800},
        {"m_HaloStrength", "float", 0},
        {"m_FlareStrength", "float", 0},
        {"m_FlareFadeSpeed", "float", 0},
        {"m_HaloTexture", "PPtr<Texture2D>", 0},
        {"m_SpotCookie", "PPtr<Texture2D>", 0},
        {"m_DefaultReflectionMode", "int", 0},
        {"m_DefaultReflectionResolution", "int", 0},
        {"m_ReflectionBounces", "int", 0},
        {"m_ReflectionIntensity", "float", 0},
        {"m_CustomReflection", "PPtr<Cubemap>", 0x800},
        {"m_AmbientProbe", "SphericalHarmonicsL2", 0},
        {"m_GeneratedSkyboxReflection", "PPtr<Cubemap>", 0x800},
        {"m_Sun", "PPtr<Light>", 0},
        {"m_IndirectSpecularColor", "ColorRGBA", 0x200000},
    };
    // Fatal, because the loop indexes both lists with the same counter and must not run past the
    // shorter one.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(fields[i].Name(), expected[i].name);
        EXPECT_STREQ(fields[i].Type(), expected[i].type);
        // Only requires the listed bits to be present; other bits, such as the alignment flag, may
        // be set too. The next check is stricter for 0x800: m_Sun lists 0 and so fails if that bit
        // appears.
        EXPECT_EQ(fields[i].GetNode()->m_MetaFlag & expected[i].flags, expected[i].flags);
        EXPECT_EQ(fields[i].GetNode()->m_MetaFlag & 0x800u, expected[i].flags & 0x800u) << "hide flag only where listed";
    }
    // The alignment is recorded on the field before the padding, not on the one after it. Index 0
    // is m_Fog and index 10 is m_AmbientMode.
    EXPECT_NE(fields[0].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u) << "aligned after m_Fog";
    EXPECT_NE(fields[10].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u) << "aligned after m_AmbientMode";
}

TEST_F(Lights_RenderSettings, ResetKeepsTheBakedFieldsAndConsistencyClampsTheRanges)
{
    RenderSettings* settings = Make<RenderSettings>();
    SphericalHarmonicsL2 probe;
    // One nonzero coefficient is enough to show whether Reset cleared the probe.
    probe[5] = 2.0f;
    settings->SetAmbientProbe(probe);
    settings->SetSkyboxMaterialID(-4);
    settings->SetSunID(-6);
    settings->SetFogDensity(0.5f);
    settings->SetHaloTextureID(-9);
    settings->Reset();
    EXPECT_EQ(settings->GetAmbientProbe(), probe);
    EXPECT_EQ(settings->GetSkyboxMaterialID(), -4);
    EXPECT_EQ(settings->GetSunID(), -6);
    // The halo texture and the fog density return to their defaults, while the probe, the skybox
    // material and the sun set above survive the same Reset.
    EXPECT_EQ(settings->GetHaloTextureID(), kInstanceIDNone);
    EXPECT_EQ(settings->GetFogDensity(), 0.01f);
    EXPECT_EQ(settings->GetFogMode(), 3);
    EXPECT_EQ(settings->GetSpotCookieID(), kInstanceIDNone) << "no built-in resource \"Soft.psd\" here";

    struct Case
    {
        int32_t resolution, bounces;
        float fogStart, fogEnd, density, halo;
        int32_t wantResolution, wantBounces;
        float wantEnd, wantDensity, wantHalo;
    };
    // The first row lies outside the ranges: resolution 1 becomes 2, bounces 0 become 1, density
    // -1 becomes 0 and halo 2 becomes 1. The fog end 5 lies below the start 10 and is moved to 10
    // + 0.01. The last row has end equal to start, which is left alone, so only an end below the
    // start is corrected.
    const Case cases[] = {
        {1, 0, 10.0f, 5.0f, -1.0f, 2.0f, 2, 1, 10.01f, 0.0f, 1.0f},
        {4096, 9, 0.0f, 300.0f, 0.5f, 0.25f, 4096, 5, 300.0f, 0.5f, 0.25f},
        {2, 5, 10.0f, 10.0f, 2.0f, -3.0f, 2, 5, 10.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        settings->SetDefaultReflectionResolution(c.resolution);
        settings->SetReflectionBounces(c.bounces);
        settings->SetLinearFogStart(c.fogStart);
        settings->SetLinearFogEnd(c.fogEnd);
        settings->SetFogDensity(c.density);
        settings->SetHaloStrength(c.halo);
        settings->CheckConsistency();
        EXPECT_EQ(settings->GetDefaultReflectionResolution(), c.wantResolution);
        EXPECT_EQ(settings->GetReflectionBounces(), c.wantBounces);
        // The corrected end is a sum of start and offset, so it is compared with float tolerance.
        // The clamped values are exact constants and use strict equality.
        EXPECT_FLOAT_EQ(settings->GetLinearFogEnd(), c.wantEnd);
        EXPECT_EQ(settings->GetFogDensity(), c.wantDensity);
        EXPECT_EQ(settings->GetHaloStrength(), c.wantHalo);
    }
}

TEST_F(Lights_RenderSettings, OlderVersionsAreConvertedWhileRead)
{
    {
        SCOPED_TRACE("version 1: one ambient colour, flat mode");
        // The colour space is set before the read because the conversion itself depends on it, as
        // the version 4 and version 5 blocks show.
        shadertest::ScopedColorSpace gamma(0);
        LegacyRenderSettingsWriter writer;
        RenderSettings* settings = Make<RenderSettings>();
        settings->Reset();
        ASSERT_TRUE(ReadLegacySettings(writer, *settings));
        const ColorRGBAf want(0.2f, 0.3f, 0.4f, 1.0f);
        EXPECT_EQ(settings->GetAmbientSkyColor(), want);
        EXPECT_EQ(settings->GetAmbientEquatorColor(), want);
        EXPECT_EQ(settings->GetAmbientGroundColor(), want);
        // The single colour fills sky, equator and ground unscaled, and flat mode is chosen
        // although the data holds no mode.
        EXPECT_EQ(settings->GetAmbientMode(), 3);
        EXPECT_TRUE(settings->GetUseFog());
        EXPECT_EQ(settings->GetFogMode(), 2);
        EXPECT_EQ(settings->GetHaloStrength(), 0.75f);
    }
    {
        SCOPED_TRACE("version 4 in flat mode: the sky takes the equator colour; intensities scale the colours");
        shadertest::ScopedColorSpace gamma(0);
        LegacyRenderSettingsWriter writer;
        writer.version = 4;
        writer.ambientMode = 3;
        writer.intensity = 0.5f;
        writer.reflectionIntensity = 0.5f;
        RenderSettings* settings = Make<RenderSettings>();
        settings->Reset();
        ASSERT_TRUE(ReadLegacySettings(writer, *settings));
        // Two steps in order: flat mode first copies the equator colour 0.25 over the stored sky
        // 0.5, then the intensity scales it, 0.25 x 0.5 = 0.125. Alpha is scaled as well, 1 x 0.5
        // = 0.5. Scaling the stored sky without the copy would give 0.25.
        EXPECT_EQ(settings->GetAmbientSkyColor(), ColorRGBAf(0.125f, 0.125f, 0.125f, 0.5f));
        EXPECT_EQ(settings->GetAmbientEquatorColor(), ColorRGBAf(0.125f, 0.125f, 0.125f, 0.5f));
        EXPECT_EQ(settings->GetAmbientGroundColor(), ColorRGBAf(0.0625f, 0.0625f, 0.0625f, 0.5f));
        EXPECT_EQ(settings->GetAmbientIntensity(), 0.5f) << "gamma space keeps the intensity";
        // Unlike the ambient intensity, the reflection intensity of version 4 is converted in
        // gamma space too.
        EXPECT_FLOAT_EQ(settings->GetReflectionIntensity(), LinearToGammaSpace(0.5f));
    }
    {
        SCOPED_TRACE("version 5 in linear space under the former intensity name");
        shadertest::ScopedColorSpace linear(1);
        LegacyRenderSettingsWriter writer;
        writer.version = 5;
        writer.ambientMode = 0;
        writer.intensity = 0.25f;
        writer.intensityName = "m_AmbientSkyboxAmount";
        // Class start-up registers the former field names, so it has to run before the read;
        // otherwise "m_AmbientSkyboxAmount" would match no field.
        RenderSettings::InitializeClass();
        RenderSettings* settings = Make<RenderSettings>();
        settings->Reset();
        const bool read = ReadLegacySettings(writer, *settings);
        // The result is kept and the clean-up runs before the assertion. A fatal assertion returns
        // from the test at once and would leave the class started up.
        RenderSettings::CleanupClass();
        ASSERT_TRUE(read);
        const float intensity = LinearToGammaSpace(0.25f);
        EXPECT_FLOAT_EQ(settings->GetAmbientIntensity(), intensity);
        // The colours are multiplied by the intensity after its conversion, not by the stored
        // 0.25.
        EXPECT_FLOAT_EQ(settings->GetAmbientSkyColor().r, 0.5f * intensity);
        EXPECT_FLOAT_EQ(settings->GetAmbientSkyColor().a, intensity);
    }
    {
        SCOPED_TRACE("version 6: trilight keeps its linear intensity; only the colours scale");
        shadertest::ScopedColorSpace linear(1);
        LegacyRenderSettingsWriter writer;
        writer.version = 6;
        writer.ambientMode = 1;
        writer.intensity = 2.0f;
        RenderSettings* settings = Make<RenderSettings>();
        settings->Reset();
        ASSERT_TRUE(ReadLegacySettings(writer, *settings));
        EXPECT_EQ(settings->GetAmbientIntensity(), 2.0f);
        // 0.5 x 2 = 1 for the colour and 1 x 2 = 2 for alpha, so the scaling does not clamp at 1.
        EXPECT_EQ(settings->GetAmbientSkyColor(), ColorRGBAf(1.0f, 1.0f, 1.0f, 2.0f));
        EXPECT_EQ(settings->GetReflectionIntensity(), 1.0f);
    }
    {
        SCOPED_TRACE("version 7 is read as stored");
        shadertest::ScopedColorSpace linear(1);
        LegacyRenderSettingsWriter writer;
        writer.version = 7;
        writer.intensity = 2.0f;
        RenderSettings* settings = Make<RenderSettings>();
        settings->Reset();
        ASSERT_TRUE(ReadLegacySettings(writer, *settings));
        // The intensity of 2 leaves the colours at 0.5. Scaling them again would brighten the
        // scene each time it is saved and loaded.
        EXPECT_EQ(settings->GetAmbientSkyColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    }
}

TEST_F(Lights_RenderSettings, FogValuesAndKeywordsForEveryMode)
{
    shadertest::ScopedColorSpace linear(1);
    RenderSettings* settings = MakeCurrentSettings();
    settings->SetFogColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f));
    settings->SetFogDensity(0.5f);
    struct Case
    {
        const char* name;
        bool on;
        int32_t mode;
        float start, end;
        Vector4f params;
        ShaderKeyword keyword;
    };
    // The first two fog parameters are the density times a fixed scale, 0.5 x 1.2011224 and 0.5 x
    // 1.442695. They are filled in all modes with fog on, not only in the mode that uses them.
    const float kExp2 = 0.5f * 1.2011224f;
    const float kExp = 0.5f * 1.442695f;
    // For linear fog from 10 to 30 the last two parameters are -1/20 and 30/20. Distance x z + w
    // then gives 1 at the start (-0.5 + 1.5) and 0 at the end (-1.5 + 1.5). With a range of only
    // 0.00005 both are 0, which avoids dividing by almost nothing. The "off" rows name the invalid
    // keyword, so none of the three fog keywords may stay enabled.
    const Case cases[] = {
        {"off, linear", false, 1, 10.0f, 20.0f, Same4(0.0f), kInvalidShaderKeyword},
        {"off, exp2", false, 3, 10.0f, 20.0f, Same4(0.0f), kInvalidShaderKeyword},
        {"linear", true, 1, 10.0f, 30.0f, Vector4f(kExp2, kExp, -1.0f / 20.0f, 30.0f / 20.0f), kKeywordFogLinear},
        {"linear, start = end", true, 1, 10.0f, 10.00005f, Vector4f(kExp2, kExp, 0.0f, 0.0f), kKeywordFogLinear},
        {"exp", true, 2, 10.0f, 30.0f, Vector4f(kExp2, kExp, 0.0f, 0.0f), kKeywordFogExp},
        {"exp2", true, 3, 10.0f, 30.0f, Vector4f(kExp2, kExp, 0.0f, 0.0f), kKeywordFogExp2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every mode starts from a different keyword so that clearing shows.
        Global().keywords.Enable(kKeywordFogLinear);
        Global().keywords.Enable(kKeywordFogExp2);
        settings->SetFog(c.on);
        settings->SetFogMode(c.mode);
        settings->SetLinearFogStart(c.start);
        settings->SetLinearFogEnd(c.end);
        settings->ApplySettings();
        ExpectVec4(Builtin(kShaderVecQuarnFogParams), c.params);
        // With fog off the stored range is ignored and 10000 to 20000 is written, together with a
        // density of 0.
        ExpectVec4(Builtin(kShaderVecQuarnFogStart), Same4(c.on ? c.start : 10000.0f));
        ExpectVec4(Builtin(kShaderVecQuarnFogEnd), Same4(c.on ? c.end : 20000.0f));
        ExpectVec4(Builtin(kShaderVecQuarnFogDensity), Same4(c.on ? 0.5f : 0.0f));
        // The colour is written even with fog off. In linear space red, green and blue are
        // converted, while alpha passes through as 0.75.
        ExpectVec4(Builtin(kShaderVecQuarnFogColor),
                     Vector4f(GammaToLinearSpace(0.5f), GammaToLinearSpace(0.25f), 1.0f, 0.75f));
        for (ShaderKeyword k : {kKeywordFogLinear, kKeywordFogExp, kKeywordFogExp2})
            EXPECT_EQ(Global().keywords.IsEnabled(k), k == c.keyword) << k;
    }

    // The legacy loop's switch touches the fog only.
    settings->SetUseFog(false);
    // The last table row left mode 3 and its keyword active, so this shows that switching the flag
    // alone clears the keyword without a full ApplySettings.
    EXPECT_FALSE(Global().keywords.IsEnabled(kKeywordFogExp2));
    ExpectVec4(Builtin(kShaderVecQuarnFogEnd), Same4(20000.0f));
    EXPECT_EQ(settings->CalcFogFactor(10.0f), 0.0f);
    settings->SetUseFog(true);
    EXPECT_TRUE(Global().keywords.IsEnabled(kKeywordFogExp2));
    settings->SetFogMode(1);
    // Density 0.5 x distance 2 = 1, and its square is 1, so the factor is 1 - 1/e, about 0.632.
    // The mode was just set to linear, which does not change the formula.
    EXPECT_FLOAT_EQ(settings->CalcFogFactor(2.0f), 1.0f - std::exp(-1.0f)) << "squared exponential in every mode";
}

TEST_F(Lights_RenderSettings, EffectiveAmbientProbeFollowsTheMode)
{
    shadertest::ScopedColorSpace gamma(0);
    RenderSettings* settings = MakeCurrentSettings();
    // Sky, equator and ground each use a different channel, so a probe built from the wrong colour
    // differs in an obvious coefficient.
    settings->SetAmbientSkyColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    settings->SetAmbientEquatorColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    settings->SetAmbientGroundColor(ColorRGBAf(0.0f, 0.0f, 0.5f, 1.0f));
    SphericalHarmonicsL2 baked;
    baked[4] = 0.75f;
    settings->SetAmbientProbe(baked);

    // Index 0 is the constant term of the red channel. A uniform pure red light therefore has a
    // single nonzero coefficient.
    SphericalHarmonicsL2 onlyRed;
    onlyRed[0] = 1.0f;
    // The expected trilight probe uses the equator as uniform light and adds the differences from
    // above and below. Sky minus equator is (1, -1, 0) and ground minus equator is (0, -1, b). The
    // ground blue 0.5 is made linear even though the project is in gamma space; 0 and 1 are the
    // same in both.
    SphericalHarmonicsL2 trilight;
    trilight.AddAmbient(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    trilight.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(1.0f, -1.0f, 0.0f, 0.0f));
    trilight.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f),
                                 ColorRGBAf(0.0f, -1.0f, GammaToLinearSpace(0.5f), 0.0f));

    SkyboxMaterialDouble* sky = Make<SkyboxMaterialDouble>();
    struct Case
    {
        const char* name;
        int32_t mode;
        bool skybox;
        const SphericalHarmonicsL2* want;
    };
    // Skybox mode uses the stored probe only when the material resolves, and falls back to the
    // flat sky colour otherwise. Custom mode uses the stored probe without needing a material.
    const Case cases[] = {
        {"flat", 3, false, &onlyRed},    {"skybox without material", 0, false, &onlyRed},
        {"skybox", 0, true, &baked},     {"custom", 4, false, &baked},
        {"trilight", 1, false, &trilight}, {"legacy trilight", 2, false, &trilight},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings->SetAmbientMode(c.mode);
        settings->SetSkyboxMaterialID(c.skybox ? sky->GetInstanceID() : kInstanceIDNone);
        settings->ApplySettings();
        // The tolerance is absolute because many coefficients are 0 or close to it, where a
        // relative comparison would reject harmless rounding.
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            EXPECT_NEAR(settings->GetAmbientProbeInEffect()[i], (*c.want)[i], 1e-6f) << i;
    }
}

TEST_F(Lights_RenderSettings, ApplySettingsFillsTheGlobalSheetAndHandsOnTheReflection)
{
    shadertest::ScopedColorSpace gamma(0);
    Caps().has3DTextures = true;
    Caps().has2DArrayTextures = true;
    Caps().maxTextureArraySlices = 2048;
    // Has to come before ApplySettings, since the property checks below compare against the ids of
    // these textures.
    InitializeBuiltinTextures();
    RecordingReflectionReceiver receiver;
    RenderSettings* settings = MakeCurrentSettings();
    SkyboxMaterialDouble* sky = Make<SkyboxMaterialDouble>();
    settings->SetSkyboxMaterialID(sky->GetInstanceID());
    settings->SetGeneratedSkyboxReflectionID(-30);
    settings->SetCustomReflectionID(-31);
    settings->SetReflectionIntensity(0.5f);
    SphericalHarmonicsL2 baked;
    baked.GetCoefficient(0, 0) = 0.5f;
    baked.GetCoefficient(1, 0) = 0.25f;
    // The first argument selects the channel and the second the coefficient, so these three lines
    // set the constant terms of red, green and blue.
    baked.GetCoefficient(2, 0) = 1.0f;
    settings->SetAmbientProbe(baked);

    settings->ApplySettings();
    const ShaderPropertySheet& sheet = Global().properties;
    struct TextureCase
    {
        const char* property;
        Texture* texture;
    };
    const TextureCase textures[] = {
        {"_LightTextureB0", GetBuiltinAttenuationTexture()},
        {"_LightTexture0", GetBuiltinWhiteTexture()},
        {"_ShadowMapTexture", GetBuiltinWhiteTexture()},
        {"_HaloFalloff", GetBuiltinHaloTexture()},
    };
    for (const TextureCase& t : textures)
    {
        SCOPED_TRACE(t.property);
        ASSERT_NE(t.texture, nullptr);
        // Textures are looked up by value offset and read with GetTextureEntryAt, while vectors
        // below use a property index with GetVectorAt. The two kinds of index are not
        // interchangeable. A negative result means the property is not in the sheet.
        const int index = sheet.FindValueOffset(FastPropertyName(t.property), kShaderPropTexture);
        ASSERT_GE(index, 0);
        EXPECT_EQ(sheet.GetTextureEntryAt(index)->textureId, t.texture->GetTextureID());
    }
    const int lightPos = sheet.FindPropertyIndex(FastPropertyName("_LightPos"), kShaderPropVector);
    ASSERT_GE(lightPos, 0);
    ExpectVec4(sheet.GetVectorAt(lightPos), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    const int lightDir = sheet.FindPropertyIndex(FastPropertyName("_LightDir"), kShaderPropVector);
    ExpectVec4(sheet.GetVectorAt(lightDir), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_GE(sheet.FindPropertyIndex(FastPropertyName("_LightAsQuad"), kShaderPropFloat), 0);
    EXPECT_GE(sheet.FindPropertyIndex(FastPropertyName("quarn_DynamicLightmap_HDR"), kShaderPropVector), 0);

    // The receiver was installed before the settings were made, so one call shows that neither
    // making them current nor the setters hand on a reflection; only the apply does.
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(receiver.id, -30) << "skybox mode hands on the generated reflection";
    EXPECT_EQ(receiver.intensity, 0.5f);
    // Gamma space: the probe's first coefficients times the intensity, to gamma.
    const ColorRGBAf& specular = settings->GetIndirectSpecularColor();
    // The constant terms 0.5, 0.25 and 1 times the reflection intensity 0.5 give 0.25, 0.125 and
    // 0.5, and only then comes the conversion to gamma. Alpha carries the intensity itself,
    // unconverted.
    EXPECT_FLOAT_EQ(specular.r, LinearToGammaSpace(0.25f));
    EXPECT_FLOAT_EQ(specular.g, LinearToGammaSpace(0.125f));
    EXPECT_FLOAT_EQ(specular.b, LinearToGammaSpace(0.5f));
    EXPECT_EQ(specular.a, 0.5f);

    // A cookie that resolves is kept; one that does not falls back to the
    // built-in "Soft.psd", which this test's resource catalog does not have.
    Texture* cookie = MakeCookie(16, 16, false);
    settings->SetSpotCookieID(cookie->GetInstanceID());
    settings->ApplySettings();
    EXPECT_EQ(settings->GetDefaultSpotCookie(), cookie);
    // No object has this id. The apply overwrites the stored reference with its fallback, so the
    // getter afterwards returns none and not -99.
    settings->SetSpotCookieID(-99);
    settings->SetDefaultReflectionMode(1);
    settings->SetSkyboxMaterialID(kInstanceIDNone);
    settings->ApplySettings();
    EXPECT_EQ(settings->GetSpotCookieID(), kInstanceIDNone);
    EXPECT_EQ(receiver.id, -31) << "custom mode";
    // Without a skybox material the colour is opaque black. Its alpha is 1, not the reflection
    // intensity, which is still 0.5 here.
    EXPECT_EQ(settings->GetIndirectSpecularColor(), ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f)) << "no skybox";

    // The forward loop's ambient values: half the sky for the fixed-function ambient.
    settings->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f));
    // Reads the stored sky colour directly, so no ApplySettings is needed after the setter. The
    // specular colour it writes is still the one computed by the last apply.
    settings->SetupAmbientShaderValues();
    ExpectVec4(Builtin(kShaderVecQuarnAmbientSky), Vector4f(0.5f, 0.25f, 1.0f, 0.5f));
    // The halving includes alpha: (0.5, 0.25, 1, 0.5) becomes (0.25, 0.125, 0.5, 0.25).
    ExpectVec4(Builtin(kShaderVecGLStateLightmodelAmbient), Vector4f(0.25f, 0.125f, 0.5f, 0.25f));
    ExpectVec4(Builtin(kShaderVecQuarnIndirectSpecColor), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(Lights_RenderSettings, OnlyTheCurrentManagerAppliesOnAwakeAndSceneChangesReapply)
{
    RecordingLightServices services;
    Light* light = MakeLight(kLightPoint);
    // A light with its halo on makes an apply visible in the service log, besides the fog
    // keywords.
    light->GetWritableLightData().m_DrawHalo = 1;
    light->UpdateAfterChange();
    RenderSettings* current = MakeCurrentSettings();
    RenderSettings* other = Make<RenderSettings>();
    other->Reset();
    other->SetFog(true);
    other->SetFogMode(2);

    // Drops the entries logged during set-up, so the log holds only what the awake calls cause.
    services.log.clear();
    other->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(Global().keywords.IsEnabled(kKeywordFogExp)) << "not the current manager";
    EXPECT_TRUE(services.log.empty());

    current->SetFog(true);
    current->SetFogMode(1);
    // Even the current manager stays passive for this mode, so the fog set above is still not
    // published.
    current->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_FALSE(Global().keywords.IsEnabled(kKeywordFogLinear)) << "only mode 0 applies";
    current->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(Global().keywords.IsEnabled(kKeywordFogLinear));
    ASSERT_EQ(services.log.size(), 1u);
    EXPECT_EQ(services.log[0], "update halo 1") << "listed lights refresh their halos";

    // The class start-up creates the light list and the proxy-volume manager
    // and re-applies the current settings when the active scene changes.
    RenderSettings::InitializeClass();
    EXPECT_NE(GetLightList(), nullptr);
    EXPECT_NE(GetProbeProxyVolumeManager(), nullptr);
    // Replacing the manager applies nothing by itself. The hook looks up the current manager when
    // the event fires, so the exponential fog of the new one replaces the linear keyword.
    GetManagerContext().SetManager(ManagerContext::kRenderSettings, other);
    GetEngineEventCallbackTable().activeSceneChanged.Invoke(1, 2);
    EXPECT_TRUE(Global().keywords.IsEnabled(kKeywordFogExp));
    EXPECT_FALSE(Global().keywords.IsEnabled(kKeywordFogLinear));
    RenderSettings::CleanupClass();
    EXPECT_EQ(GetProbeProxyVolumeManager(), nullptr);
    EXPECT_EQ(GetLightList(), nullptr);
}

TEST_F(Lights_RenderSettings, ObjectsWithoutProbesTakeTheEffectiveAmbientProbe)
{
    shadertest::ScopedColorSpace gamma(0);
    RenderNode node{};
    node.rendererData.worldAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    node.rendererData.lightmapIndex = 0xFFFF;
    node.rendererData.dynamicLightmapIndex = 0xFFFF;
    ActiveLights active;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const PerObjectLightSettings perObject{PerObjectLightSettings::MakeFlags(0, 4), nullptr};

    // Nothing has been made the current settings yet, so this covers the null case, which yields a
    // zero probe.
    BuildPerObjectLights(buffer, nullptr, 0, active, node, false, perObject);
    EXPECT_EQ(GetPerObjectLightsAt(buffer, 0).sh, SphericalHarmonicsL2()) << "no render settings: zero";

    RenderSettings* settings = MakeCurrentSettings();
    settings->SetAmbientMode(RenderSettings::kAmbientFlat);
    settings->SetAmbientSkyColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    settings->ApplySettings();
    // Empties the buffer so that the next entry starts at offset 0 again, where it is read back.
    buffer.clear();
    BuildPerObjectLights(buffer, nullptr, 0, active, node, false, perObject);
    SphericalHarmonicsL2 red;
    red[0] = 1.0f;
    EXPECT_EQ(GetPerObjectLightsAt(buffer, 0).sh, red);

    // The render loops' context carries the same probe.
    LightProbeContext context;
    InitSceneLightProbeContext(context);
    EXPECT_EQ(context.ambientProbe, red);
    // The ambient probe is carried separately from the light probes, so it is filled in even when
    // the context has none.
    EXPECT_FALSE(context.HasProbes());
}

TEST_F(Lights_RenderSettings, AfterGraphicsTheBuiltinTexturesExistAndStandInForMissingLightmaps)
{
    Caps().has3DTextures = true;
    Caps().has2DArrayTextures = true;
    Caps().maxTextureArraySlices = 2048;
    RenderSettings::InitializeClass();
    // Start-up alone creates no textures. The id stays 0 until the step after graphics, so the two
    // calls cannot be swapped or merged.
    EXPECT_EQ(GetLightmapBlackTextureID(), 0u);
    RenderSettings::PostInitializeClass();
    ASSERT_NE(GetBuiltinBlackTexture(), nullptr);
    EXPECT_NE(GetBuiltinHaloTexture(), nullptr);
    EXPECT_EQ(GetLightmapBlackTextureID(), GetBuiltinBlackTexture()->GetTextureID());
    RenderSettings::CleanupClass();
    EXPECT_EQ(GetBuiltinBlackTexture(), nullptr);
    // Clean-up must also clear the published id, or lightmap code would go on using the id of a
    // destroyed texture.
    EXPECT_EQ(GetLightmapBlackTextureID(), 0u);
}
