/*
 * Pins down what the GI hashes react to and what they must ignore, using real settings, materials
 * and lights built by the fixture. Most tests take a hash, change one input and compare, so they
 * hold whatever the hash values are; the flat black environment is the exception, where the
 * expected value is built by hand. The rest cover which lights are gathered, the ambient colour
 * conversion and the lookups by instance ID.
 */
#include "Runtime/GI/Enlighten/GIChangeHashes.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Lighting/Lights/Testing/RenderSettingsTestSupport.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
class GIChangeHashesTest : public lightstest::RenderSettingsTest
{
protected:
    // Makes new current settings with ambient mode 3, which HashAmbientEnvironment handles in its
    // last branch together with a mode 0 that has no skybox material.
    RenderSettings* Flat(const ColorRGBAf& sky, float intensity)
    {
        RenderSettings* settings = MakeCurrentSettings();
        settings->SetAmbientMode(3);
        settings->SetAmbientSkyColor(sky);
        settings->SetAmbientIntensity(intensity);
        return settings;
    }
};

TEST_F(GIChangeHashesTest, TheEnvironmentHashFollowsTheAmbientSettings)
{
    RenderSettings* settings = Flat(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    // Flat black: the intensity and the version only.
    uint64_t a = 0;
    // Repeats the chaining by hand: both words start at zero and the second call continues from
    // the result of the first. The order, intensity before version, has to match
    // HashAmbientEnvironment.
    uint64_t b = 0;
    const float one = 1.0f;
    SpookyHash::Hash128(&one, 4, &a, &b);
    SpookyHash::Hash128(&kGIEnvironmentHashVersion, 4, &a, &b);
    Hash128 expected;
    std::memcpy(expected.bytes, &a, 8);
    std::memcpy(expected.bytes + 8, &b, 8);
    const Hash128 black = HashAmbientEnvironment(settings, false);
    EXPECT_TRUE(black == expected);
    // Black light still has a valid hash; the invalid 0,0 value is kept for missing settings and
    // an intensity that isn't above zero.
    EXPECT_TRUE(black.IsValid());

    struct Case
    {
        const char* name;
        int mode;
        ColorRGBAf sky;
        float intensity;
        // True when the hash must be the 0,0 value.
        bool zero;
    };
    const Case cases[] = {
        {"intensity 0", 3, ColorRGBAf(1, 1, 1, 1), 0.0f, true},
        {"negative intensity", 1, ColorRGBAf(1, 1, 1, 1), -1.0f, true},
        {"flat grey", 3, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, false},
        {"trilight", 1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, false},
    };
    // Kept beyond the loop because entries 2 and 3, flat grey and trilight, share sky colour and
    // intensity and must still differ by mode, and entry 2 is the reference for the checks that
    // follow.
    Hash128 seen[4];
    for (size_t i = 0; i < 4; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        settings->SetAmbientMode(c.mode);
        settings->SetAmbientSkyColor(c.sky);
        settings->SetAmbientIntensity(c.intensity);
        seen[i] = HashAmbientEnvironment(settings, false);
        EXPECT_EQ(!seen[i].IsValid(), c.zero);
    }
    EXPECT_FALSE(seen[2] == seen[3]);
    // The colour space's flag is part of it.
    settings->SetAmbientMode(3);
    // The intensity is still 1 from the last case, so only the colour space flag differs from
    // entry 2.
    settings->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    EXPECT_FALSE(HashAmbientEnvironment(settings, true) == seen[2]);
    // Mode 0 without a skybox material is hashed as flat.
    settings->SetAmbientMode(0);
    settings->SetSkyboxMaterialID(0);
    EXPECT_TRUE(HashAmbientEnvironment(settings, false) == seen[2]);
    EXPECT_TRUE(HashAmbientEnvironment(nullptr, false) == Hash128());
}

// Covers the skybox route: the sun's direction and the material's GI properties feed the hash, the
// sun's position doesn't.
TEST_F(GIChangeHashesTest, TheSkyboxHashTurnsWithTheSunAndIgnoresWhereItIs)
{
    materialtest::MaterialEnvironment materials;
    materialtest::TextShader shader(materialtest::PlainShaderText(
        "Test/GISky", "_Tint (\"Tint\", Color) = (1, 1, 1, 1) _MainTex (\"Texture\", 2D) = \"white\" {}"));
    ASSERT_TRUE(shader.built);
    materialtest::ScopedMaterial sky(Material::NewFromShader(shader.shader, 0));
    RenderSettings* settings = MakeCurrentSettings();
    settings->SetAmbientMode(0);
    settings->SetAmbientIntensity(1.0f);
    settings->SetSkyboxMaterialID(sky.material->GetInstanceID());
    Light* sun = MakeLight(kLightDirectional);
    const Hash128 first = HashAmbientEnvironment(settings, false);
    TransformOf(*sun).SetPositionNotify(Vector3f(10.0f, 5.0f, 0.0f));
    EXPECT_TRUE(HashAmbientEnvironment(settings, false) == first);
    // Half a radian about X shrinks the Z part of the direction from -1 to about -0.878. Rounded,
    // that is -999 against -877, far more than the rounding can hide.
    TransformOf(*sun).SetRotationNotify(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 0.5f));
    const Hash128 turned = HashAmbientEnvironment(settings, false);
    EXPECT_FALSE(turned == first);

    // The material counts by its GI properties, not by which object it is:
    // another material of the same properties keeps the hash, a texture
    // swap keeps it, a colour changes it.
    materialtest::ScopedMaterial twin(Material::NewFromShader(shader.shader, 0));
    settings->SetSkyboxMaterialID(twin.material->GetInstanceID());
    // The reference is now the hash with the turned sun, as the sun keeps its rotation for the
    // rest of the test.
    EXPECT_TRUE(HashAmbientEnvironment(settings, false) == turned);
    twin.material->SetTexture(FastPropertyName("_MainTex"), nullptr);
    EXPECT_TRUE(HashAmbientEnvironment(settings, false) == turned);
    twin.material->SetColor(FastPropertyName("_Tint"), ColorRGBAf(0.2f, 0.4f, 0.9f, 1.0f));
    EXPECT_FALSE(HashAmbientEnvironment(settings, false) == turned);

    // Without the material it is flat again.
    settings->SetSkyboxMaterialID(0);
    EXPECT_FALSE(HashAmbientEnvironment(settings, false) == first);
}

TEST_F(GIChangeHashesTest, LightHashesFollowWhatTheKitReceives)
{
    struct Case
    {
        const char* name;
        int32_t type;
        // For a point or spot light a move of 3 units lands in the matrix as 3000 after rounding.
        // For a directional light it is overwritten before hashing, so only rotation counts.
        bool move;  // else rotate
        bool changes;
    };
    const Case cases[] = {
        {"moving a directional light", kLightDirectional, true, false},
        {"rotating a directional light", kLightDirectional, false, true},
        {"moving a point light", kLightPoint, true, true},
        {"moving a spot light", kLightSpot, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new light for each case, so an earlier move or rotation can't affect the next
        // comparison.
        Light* light = MakeLight(c.type);
        const Hash128 before = HashGILight(*light);
        if (c.move)
            TransformOf(*light).SetPositionNotify(Vector3f(3.0f, 0.0f, 0.0f));
        else
            TransformOf(*light).SetRotationNotify(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.7f));
        EXPECT_EQ(!(HashGILight(*light) == before), c.changes);
    }
    // The colour goes into the hash as raw floats, without the rounding applied to the matrix.
    Light* light = MakeLight(kLightPoint);
    const Hash128 before = HashGILight(*light);
    light->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(HashGILight(*light) == before);
}

TEST_F(GIChangeHashesTest, OnlyEnabledSceneLightsOfTheMaskAreGathered)
{
    Light* realtime = MakeLight(kLightPoint, Vector3f(), true, "Realtime");
    // The modes are set directly so that the masks below have known bits to test: 4 here, 0 for
    // the plain light, and 2 for the area light because of its type.
    realtime->GetWritableLightData().m_Lightmapping = 4;
    Light* plain = MakeLight(kLightPoint, Vector3f(), true, "Plain");
    plain->GetWritableLightData().m_Lightmapping = 0;
    Light* disabled = MakeLight(kLightPoint, Vector3f(), true, "Disabled");
    disabled->GetWritableLightData().m_Lightmapping = 0;
    disabled->SetEnabled(false);
    MakeLight(kLightPoint, Vector3f(), false, "Inactive");
    Light* asset = MakeLight(kLightPoint, Vector3f(), true, "Asset");
    asset->SetIsPersistent(true);
    Light* area = MakeLight(kLightArea, Vector3f(), true, "Area");
    (void)area;

    dynamic_array<Light*> lights;
    // Mask 4 takes mode 4 and also mode 0, which has no bits to refuse. The area light fails on
    // bit 2, and the others fail on their state before the mask is looked at.
    EXPECT_EQ(GatherGILights(lights, 4), 2u);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0], realtime);
    EXPECT_EQ(lights[1], plain);
    // Needed before each new call because GatherGILights appends to what is already there.
    lights.clear();
    EXPECT_EQ(GatherGILights(lights, 0), 1u);
    EXPECT_EQ(lights[0], plain);
    lights.clear();
    EXPECT_EQ(GatherGILights(lights, 2 | 4), 3u);  // the area light's mode is 2
    // Puts back the flag set above before the fixture takes its objects down.
    asset->SetIsPersistent(false);
}

TEST_F(GIChangeHashesTest, AmbientColoursScaleAndConvert)
{
    // One colour reaches three ranges of the sRGB conversion: 0.04045 is divided by 12.92, 2.0
    // lies above 1 and is raised to 2.2, and 1.0 stays as it is. Alpha passes through unconverted.
    RenderSettings* settings = Flat(ColorRGBAf(0.04045f, 2.0f, 1.0f, 0.5f), 1.0f);
    const ColorRGBAf linear = GetAmbientSkyColorLinear(*settings);
    EXPECT_EQ(linear.r, 0.04045f / 12.92f);
    EXPECT_FLOAT_EQ(linear.g, static_cast<float>(PortablePow(2.0, 2.2)));
    EXPECT_EQ(linear.b, 1.0f);
    EXPECT_EQ(linear.a, 0.5f);
    settings->SetAmbientIntensity(2.0f);
    const ColorRGBAf scaled = GetAmbientSkyColorScaled(*settings);
    // The scaled getter only multiplies: 0.04045 times 2 is 0.0809, and alpha goes from 0.5 to
    // 1.0.
    EXPECT_EQ(scaled.r, 0.0809f);
    EXPECT_EQ(scaled.a, 1.0f);
}

TEST_F(GIChangeHashesTest, LookupsFindLiveObjectsOfTheirClassOnly)
{
    Light* light = MakeLight(kLightPoint);
    EXPECT_EQ(FindLiveLight(light->GetInstanceID()), light);
    EXPECT_EQ(FindLiveObject(light->GetInstanceID()), light);
    // The ID is live but belongs to a Light, so lookups for another class must give null instead
    // of a wrongly typed object.
    EXPECT_EQ(FindLiveMeshRenderer(light->GetInstanceID()), nullptr);
    EXPECT_EQ(FindLiveClass218Object(light->GetInstanceID()), nullptr);
    EXPECT_EQ(FindLiveLight(0), nullptr);
    // Relies on no object having this ID.
    EXPECT_EQ(FindLiveLight(123456789), nullptr);
}
}  // namespace
