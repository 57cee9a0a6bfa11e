/*
 * Exercises the light component from outside: its reference-counted data record with the values
 * derived from it, its place in the global light list, and its halo and flare handles. Many tests
 * write raw fields through GetWritableLightData and then call UpdateAfterChange, because a plain
 * field write recomputes nothing. SetIntensity and SetColor bring the derived values up to date
 * themselves. The record can be shared with a job, so the tests that play a job take a reference
 * of their own, change or destroy the light, and release the record last.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Lighting/Lights/Testing/LightsTestSupport.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

using namespace lightstest;

class Lights_Light : public LightTest
{
};

namespace
{
// Copies the owners in list order, from the first node up to the end sentinel, so a test can
// compare membership and order in one step.
std::vector<Light*> ListedLights()
{
    std::vector<Light*> lights;
    LightList* list = GetLightList();
    for (LightListNode* node = list->First(); node != list->End(); node = node->next)
        lights.push_back(node->owner);
    return lights;
}
}  // namespace

TEST_F(Lights_Light, ConstructionValuesDifferFromResetDefaults)
{
    Light* light = Make<Light>();
    const SharedLightData& built = light->GetLightData();
    EXPECT_EQ(built.GetRefCount(), 1);
    EXPECT_EQ(built.GetMemoryLabel(), kMemVertexData);
    EXPECT_EQ(built.m_InstanceID, 0);
    EXPECT_EQ(built.m_BakedIndex, -1);
    EXPECT_EQ(built.m_Cookie, kInstanceIDNone);
    EXPECT_EQ(built.m_ShaderConstants.position, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(built.m_ShaderConstants.spotDirection, Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(built.m_ShaderConstants.color, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(built.m_ShaderConstants.type, kLightDirectional);
    // The two kinds of handle have different empty values. A flare uses -1 because 0 is a valid
    // flare handle; a halo uses 0, and the first halo handle seen in these tests is 1.
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(light->GetBounceIntensity(), 1.0f);
    EXPECT_TRUE(built.m_WorldMatrix.IsIdentity());

    // Values other than the defaults go in before Reset, so the checks can tell a field that Reset
    // writes from one that it leaves alone: m_Lightmapping goes from 1 to 4, while the baked index
    // stays 3.
    SharedLightData& data = light->GetWritableLightData();
    data.m_BakedIndex = 3;
    data.m_Cookie = 77;
    data.m_Shadows.m_Type = 2;
    data.m_Lightmapping = 1;
    light->SetBounceIntensity(4.0f);
    light->Reset();
    const SharedLightData& reset = light->GetLightData();
    EXPECT_EQ(reset.m_Type, kLightPoint);
    EXPECT_EQ(reset.m_Range, 10.0f);
    EXPECT_EQ(reset.m_SpotAngle, 30.0f);
    EXPECT_EQ(reset.m_CookieSize, 10.0f);
    EXPECT_EQ(reset.m_Intensity, 1.0f);
    EXPECT_EQ(reset.m_Color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(reset.m_CullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(reset.m_AreaSize, Vector2f(1.0f, 1.0f));
    EXPECT_EQ(reset.m_Lightmapping, 4);
    EXPECT_EQ(reset.m_RenderMode, 0);
    EXPECT_EQ(reset.m_DrawHalo, 0);
    EXPECT_EQ(reset.m_HasCookie, 0);
    // Both follow from half of the 30 degree spot angle: cot(15) = 3.7320509 and 1 / cos(15) =
    // 1.0352762.
    EXPECT_FLOAT_EQ(reset.m_CotanHalfSpotAngle, 3.7320509f);
    EXPECT_FLOAT_EQ(reset.m_InvCosHalfSpotAngle, 1.0352762f);
    // For the 1 by 1 area at intensity 1 this is 0.5 x sqrt(1 / 0.005 - 1) = 0.5 x sqrt(199).
    EXPECT_FLOAT_EQ(reset.m_AreaLightRange, 7.0533681f);
    EXPECT_EQ(reset.m_LinearColor, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(reset.m_Shadows.m_Type, 0);
    EXPECT_EQ(reset.m_Shadows.m_Resolution, -1);
    EXPECT_EQ(reset.m_Shadows.m_CustomResolution, -1);
    EXPECT_EQ(reset.m_Shadows.m_Strength, 1.0f);
    EXPECT_EQ(reset.m_Shadows.m_Bias, 0.05f);
    EXPECT_EQ(reset.m_Shadows.m_NormalBias, 0.4f);
    EXPECT_EQ(reset.m_Shadows.m_NearPlane, 0.2f);
    EXPECT_EQ(reset.m_BakedIndex, 3) << "reset keeps the baked index";
    EXPECT_EQ(reset.m_Cookie, 77) << "reset keeps the cookie";
    EXPECT_EQ(light->GetBounceIntensity(), 1.0f);

    // The stored derived values are what the recalculation gives.
    const float cotan = reset.m_CotanHalfSpotAngle;
    const float invCos = reset.m_InvCosHalfSpotAngle;
    const float areaRange = reset.m_AreaLightRange;
    // The three expected values were copied out first, because reset refers to the live record,
    // which the update recomputes.
    light->GetWritableLightData().m_Cookie = kInstanceIDNone;
    light->UpdateAfterChange();
    EXPECT_NEAR(light->GetLightData().m_CotanHalfSpotAngle, cotan, 1e-6f);
    EXPECT_NEAR(light->GetLightData().m_InvCosHalfSpotAngle, invCos, 1e-6f);
    EXPECT_NEAR(light->GetLightData().m_AreaLightRange, areaRange, 1e-5f);
}

// SetIntensity clamps to the range 0 to 8, so 12 is stored as 8 and -3 as 0. The table holds both
// limits, a value beyond each and one in between.
TEST_F(Lights_Light, IntensityIsClampedColourIsNot)
{
    Light* light = MakeLight();
    const struct
    {
        float given;
        float stored;
    } cases[] = {{-3.0f, 0.0f}, {12.0f, 8.0f}, {0.0f, 0.0f}, {8.0f, 8.0f}, {2.5f, 2.5f}};
    for (const auto& c : cases)
    {
        light->SetIntensity(c.given);
        EXPECT_EQ(light->GetIntensity(), c.stored) << c.given;
    }
    // Components below 0 and above 1, alpha included, must come back exactly as given.
    light->SetColor(ColorRGBAf(3.0f, -1.0f, 1.5f, 7.0f));
    EXPECT_EQ(light->GetColor(), ColorRGBAf(3.0f, -1.0f, 1.5f, 7.0f));
}

TEST_F(Lights_Light, AreaRangeIsZeroBelowTheIntensityItNeeds)
{
    // sqrt(intensity / 0.005 - 1) has no real value below 0.005.
    Light* light = MakeLight(kLightArea);
    // At 0.005 itself the root is sqrt(1 - 1) = 0, so the limit belongs to the zero cases. Below
    // it the result has to be zero and not NaN, in the record and in the shader constants alike.
    for (float intensity : {0.0f, 0.001f, 0.005f})
    {
        light->SetIntensity(intensity);
        EXPECT_EQ(light->GetLightData().m_AreaLightRange, 0.0f) << intensity;
        EXPECT_EQ(light->GetLightData().m_ShaderConstants.range, 0.0f) << intensity;
    }
    // The raw write needs no UpdateAfterChange here, because the SetIntensity call after it
    // recomputes the range with the new size.
    light->GetWritableLightData().m_AreaSize = Vector2f(2.0f, 4.0f);
    light->SetIntensity(1.0f);
    // The factor 2 is half of 4, the longer side in this case; sqrt(199) is the same root as for
    // the default light.
    EXPECT_FLOAT_EQ(light->GetLightData().m_AreaLightRange, 2.0f * std::sqrt(199.0f));
}

TEST_F(Lights_Light, AChangeWhileAJobHoldsTheRecordGivesTheLightAFreshOne)
{
    Light* light = MakeLight(kLightSpot);
    light->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // A raw pointer does not keep the record alive. The AddRef below stands for the job's
    // reference, and the count of 2 is what forces the next change to go to a copy.
    SharedLightData* held = light->GetSharedLightData();
    held->AddRef();
    EXPECT_EQ(held->GetRefCount(), 2);

    // A job reads the held record on its own thread while the main thread
    // keeps changing the light.
    std::atomic<bool> stop{false};
    // The two flags are atomic because both threads use them. The record's fields are plain, so
    // reading them without a lock is sound only while the main thread leaves the held record
    // untouched.
    std::atomic<int> wrongReads{0};
    std::thread job([&] {
        while (!stop.load())
        {
            if (held->m_Color.r != 0.25f || held->m_Intensity != 1.0f || held->m_Type != kLightSpot)
                ++wrongReads;
        }
    });
    // The first change detaches the light from held. The later ones write to the copy, which has
    // no other holder.
    for (int i = 0; i < 200; ++i)
    {
        light->SetIntensity(0.5f + 0.01f * static_cast<float>(i));
        light->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    }
    stop = true;
    job.join();

    EXPECT_EQ(wrongReads.load(), 0);
    SharedLightData* fresh = light->GetSharedLightData();
    EXPECT_NE(fresh, held);
    EXPECT_EQ(fresh->GetRefCount(), 1);
    EXPECT_EQ(fresh->GetMemoryLabel(), light->GetMemoryLabel()) << "a copy is made under the light's label";
    EXPECT_EQ(held->GetRefCount(), 1) << "the light dropped its reference";
    EXPECT_EQ(held->m_Color, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(fresh->m_Color, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(fresh->m_Type, kLightSpot);
    // The job's release is the last one: the record is freed.
    held->Release();

    // Without another holder the light writes in place.
    light->SetIntensity(3.0f);
    // fresh still has a count of 1, so the same pointer after a change shows that no copy was
    // made.
    EXPECT_EQ(light->GetSharedLightData(), fresh);
}

TEST_F(Lights_Light, ListedExactlyWhileAddedInTheOrderAdded)
{
    Light* a = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, 0.0f), true, "A");
    Light* b = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, 0.0f), true, "B");
    // Made inactive, so it exists but is not listed until its object is activated.
    Light* c = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, 0.0f), false, "C");
    EXPECT_EQ(ListedLights(), (std::vector<Light*>{a, b}));
    c->GetGameObject().SetActive(true);
    EXPECT_EQ(ListedLights(), (std::vector<Light*>{a, b, c}));
    a->SetEnabled(false);
    EXPECT_EQ(ListedLights(), (std::vector<Light*>{b, c}));
    // Adding appends at the end and does not restore the old place: a was first and comes back
    // last.
    a->SetEnabled(true);
    EXPECT_EQ(ListedLights(), (std::vector<Light*>{b, c, a}));
    b->GetGameObject().SetActive(false);
    EXPECT_FALSE(b->IsInLightList());
    EXPECT_EQ(GetLightList()->Count(), 2u);
    // Destroying the object has to unlink the light as well. With b inactive, a alone remains.
    DestroyGameObjectHierarchy(c->GetGameObject());
    EXPECT_EQ(ListedLights(), (std::vector<Light*>{a}));
}

TEST_F(Lights_Light, HaloAndFlareFollowActivationWithRenewedHandles)
{
    // Nothing hands this object to the light: while it exists, the halo and flare requests arrive
    // in its log.
    RecordingLightServices services;
    Light* light = MakeLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f), false);
    light->GetWritableLightData().m_DrawHalo = 1;
    light->SetFlare(services.knownFlare);
    light->UpdateAfterChange();
    EXPECT_EQ(light->GetHaloHandle(), 0) << "an inactive light has no halo";
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_TRUE(services.log.empty());

    light->GetGameObject().SetActive(true);
    EXPECT_EQ(light->GetHaloHandle(), 1);
    EXPECT_EQ(light->GetFlareHandle(), 0);
    EXPECT_EQ(services.lastHalo.position, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(services.lastHalo.size, 0.5f * 10.0f);
    EXPECT_EQ(services.lastHalo.layerMask, 1u);
    // White x intensity 1 x LinearToGammaSpace(0.5), packed.
    const uint8_t channel = static_cast<uint8_t>(LinearToGammaSpace(0.5f) * 255.0f + 0.5f);
    EXPECT_EQ(services.lastHalo.color, ColorRGBA32(channel, channel, channel, channel));
    EXPECT_EQ(services.lastIgnoreLayers, 6u);

    // Deactivation gives both handles back and activation asks for new ones, so a handle kept
    // across the two is stale. The halo goes 1, 0, 2 and the flare 0, -1, 1.
    light->GetGameObject().SetActive(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    light->GetGameObject().SetActive(true);
    EXPECT_EQ(light->GetHaloHandle(), 2) << "a new handle";
    EXPECT_EQ(light->GetFlareHandle(), 1);
    // The search covers the whole log, so the order of the two deletions is left open.
    EXPECT_NE(std::find(services.log.begin(), services.log.end(), "delete halo 1"), services.log.end());
    EXPECT_NE(std::find(services.log.begin(), services.log.end(), "delete flare 0"), services.log.end());

    // A directional light's flare is at infinity along its forward axis.
    light->GetWritableLightData().m_Type = kLightDirectional;
    light->UpdateAfterChange();
    EXPECT_EQ(services.log.back(), "update flare 1 infinite");
    // The flare receives a direction in place of a position: the light stands at (1, 2, 3), yet
    // its unrotated forward axis arrives.
    EXPECT_EQ(services.lastFlarePosition, Vector3f(0.0f, 0.0f, 1.0f));

    // A manager that gives no handle: no halo, nothing logged.
    LogCapture log;
    Light* other = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, 0.0f), true);
    // Set before m_DrawHalo, so that the first halo this light asks for is already refused.
    services.refuseHalos = true;
    other->GetWritableLightData().m_DrawHalo = 1;
    other->UpdateAfterChange();
    EXPECT_EQ(other->GetHaloHandle(), 0);
    EXPECT_EQ(log.Size(), 0u);
}

// With no services object alive, asking for a halo and a flare must leave both handles at their
// empty values.
TEST_F(Lights_Light, WithoutServicesThereAreNoHalosOrFlares)
{
    Light* light = MakeLight();
    light->GetWritableLightData().m_DrawHalo = 1;
    light->SetFlare(4242);
    light->UpdateAfterChange();
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(light->GetFlareHandle(), -1);
}

TEST_F(Lights_Light, TransformChangesReachTheRecordWhileAdded)
{
    Light* light = MakeLight(kLightSpot, Vector3f(1.0f, 0.0f, 0.0f));
    // No UpdateAfterChange follows, so the transform change alone has to bring both the world
    // position and the shader constant up to date.
    TransformOf(*light).SetPositionNotify(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(light->GetLightData().GetPosition(), Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(light->GetLightData().m_ShaderConstants.position, Vector4f(4.0f, 5.0f, 6.0f, 1.0f));

    light->SetEnabled(false);
    TransformOf(*light).SetPositionNotify(Vector3f(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(light->GetLightData().GetPosition(), Vector3f(4.0f, 5.0f, 6.0f)) << "not added: not followed";
    light->SetEnabled(true);
    EXPECT_EQ(light->GetLightData().GetPosition(), Vector3f(7.0f, 7.0f, 7.0f)) << "adding takes the transform";
}

TEST_F(Lights_Light, AwakeStampsTheInstanceIDAndRecomputes)
{
    Light* light = MakeLight(kLightSpot, Vector3f(0.0f, 0.0f, 0.0f), true);
    // These writes bypass the setters, so the derived values still belong to the old angle,
    // intensity and colour until AwakeFromLoad runs.
    SharedLightData& data = light->GetWritableLightData();
    data.m_SpotAngle = 90.0f;
    data.m_Intensity = 2.0f;
    data.m_Color = ColorRGBAf(0.5f, 0.6f, 0.0f, 0.5f);
    light->AwakeFromLoad(kAwakeFromLoadDefault);
    const SharedLightData& after = light->GetLightData();
    EXPECT_EQ(after.m_InstanceID, light->GetInstanceID());
    // Half of 90 degrees is 45: the cotangent is 1 and 1 / cos(45) is sqrt(2).
    EXPECT_FLOAT_EQ(after.m_CotanHalfSpotAngle, 1.0f);
    EXPECT_FLOAT_EQ(after.m_InvCosHalfSpotAngle, std::sqrt(2.0f));
    // The intensity is applied before the conversion: 2 x 0.5 = 1 stays 1,
    // 2 x 0.6 = 1.2 becomes 1.2^2.2; alpha is only scaled.
    EXPECT_EQ(after.m_LinearColor.x, 1.0f);
    EXPECT_FLOAT_EQ(after.m_LinearColor.y, std::pow(1.2f, 2.2f));
    EXPECT_EQ(after.m_LinearColor.z, 0.0f);
    EXPECT_EQ(after.m_LinearColor.w, 1.0f);
}

TEST_F(Lights_Light, ShaderConstantsByTypeAndColourSpace)
{
    Light* light = MakeLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    light->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f));
    // The reference follows the live record, so these checks must come before the type is changed
    // below.
    const LightShaderConstants& point = light->GetLightData().m_ShaderConstants;
    EXPECT_EQ(point.position, Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(point.spotDirection, Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(point.color, Vector4f(0.5f, 0.25f, 1.0f, 0.5f)) << "gamma space: not converted";
    // 25 / range squared: the default range of 10 gives 0.25.
    EXPECT_EQ(point.attenuation, 25.0f / 100.0f);
    // A point light stores -1 here, a spot light its full angle in degrees, as the 30 further down
    // shows.
    EXPECT_EQ(point.spotAngle, -1.0f);
    EXPECT_EQ(point.type, kLightPoint);

    light->GetWritableLightData().m_Type = kLightDirectional;
    light->UpdateAfterChange();
    const LightShaderConstants& directional = light->GetLightData().m_ShaderConstants;
    // The last component tells the two uses apart: 1 goes with a position, as for the point light
    // above, and 0 with a direction.
    EXPECT_EQ(directional.position, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(directional.attenuation, 0.0f);

    light->GetWritableLightData().m_Type = kLightSpot;
    {
        // The colour space matters while the constants are computed, so the scope spans just the
        // update. The converted colour stays in the record afterwards.
        shadertest::ScopedColorSpace linear(1);
        light->UpdateAfterChange();
    }
    const LightShaderConstants& spot = light->GetLightData().m_ShaderConstants;
    EXPECT_EQ(spot.spotDirection, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(spot.spotAngle, 30.0f);
    EXPECT_FLOAT_EQ(spot.color.x, GammaToLinearSpace(0.5f));
    EXPECT_EQ(spot.color.w, 0.5f) << "alpha is never converted";

    // Area lights set only type, colour and range.
    light->GetWritableLightData().m_Type = kLightArea;
    light->UpdateAfterChange();
    // The 30 is left over from the spot light: for an area light this field says nothing about the
    // light.
    EXPECT_EQ(light->GetLightData().m_ShaderConstants.spotAngle, 30.0f);
    EXPECT_FLOAT_EQ(light->GetLightData().m_ShaderConstants.range, light->GetLightData().m_AreaLightRange);

    // The capture starts this late so that it holds just what the unknown type 7 causes. Comparing
    // the whole vector also makes a second message fail the test.
    LogCapture log;
    light->GetWritableLightData().m_Type = 7;
    light->UpdateAfterChange();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unsupported light type"});
}

TEST_F(Lights_Light, MainThreadCleanupReleasesTheRecordAJobStillHolds)
{
    Light* light = MakeLight();
    SharedLightData* held = light->GetSharedLightData();
    // Without this reference the destruction below would drop the count to 0, and the checks after
    // it would read freed memory.
    held->AddRef();
    DestroyGameObjectHierarchy(light->GetGameObject());
    EXPECT_EQ(held->GetRefCount(), 1) << "the job's reference keeps the record";
    EXPECT_EQ(held->m_Range, 10.0f);
    // This drops the last reference, so held must not be used after it.
    held->Release();
}
