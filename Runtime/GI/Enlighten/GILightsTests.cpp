/*
 * Checks the light conversion from the engine's side up to the kit's update manager. The fixture
 * makes real lights through the shared light test support and builds the record that names each
 * one. Most tests call the conversion functions directly and compare the fields they fill; the
 * last one runs a manager on the calling thread and counts the lights it holds. Exact comparison
 * is used where the code under test copies a value or evaluates the same expression, and a
 * tolerance where powers or trigonometry are compared with literals.
 */
#include "Runtime/GI/Enlighten/GILights.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Lighting/Lights/Testing/LightsTestSupport.h"

namespace
{
class GILightsTest : public lightstest::LightTest
{
protected:
    GILightRecord Record(uint64_t id)
    {
        GILightRecord record;
        // The identifier fills the first 8 of the 16 hash bytes, which is why it comes back as the
        // A half of the kit's GUID.
        std::memcpy(record.hash.bytes, &id, 8);
        record.instanceID = 7;
        return record;
    }
};

TEST_F(GILightsTest, LightsBecomeTheKitsRecordsWithLinearColours)
{
    struct Case
    {
        const char* name;
        int32_t type;
        float intensity;
        float bounce;
        bool sent;
        Enlighten::LightKind kind;
        float red;  // the record's linear red
    };
    const float two = static_cast<float>(PortablePow(2.0, 2.2));
    // Rows that are not sent stop after the return value is checked, so their kind and red are
    // placeholders.
    const Case cases[] = {
        {"a point light of intensity 1", kLightPoint, 1.0f, 1.0f, true, Enlighten::kLightPoint, 1.0f},
        {"a directional light of product 2", kLightDirectional, 2.0f, 1.0f, true, Enlighten::kLightDirectional, two},
        {"a spot light at half bounce", kLightSpot, 1.0f, 0.5f, true, Enlighten::kLightSpot,
         static_cast<float>(PortablePow((0.5 + 0.055) / 1.055, 2.4))},
        {"no bounce", kLightPoint, 1.0f, 0.0f, false, Enlighten::kLightPoint, 0.0f},
        {"an area light", kLightArea, 1.0f, 1.0f, false, Enlighten::kLightPoint, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light* light = MakeLight(c.type, Vector3f(1.0f, 2.0f, 3.0f));
        // With red at 1 the converted product is just intensity x bounce, which makes the expected
        // red depend on those two columns alone.
        light->SetColor(ColorRGBAf(1.0f, 0.04045f, 0.0f, 1.0f));
        light->SetIntensity(c.intensity);
        light->SetBounceIntensity(c.bounce);
        light->UpdateAfterChange();
        Enlighten::LightRecord record;
        EXPECT_EQ(MakeGILightRecord(Record(5), *light, nullptr, record), c.sent);
        if (!c.sent)
            continue;
        EXPECT_EQ(record.m_Kind, c.kind);
        EXPECT_FLOAT_EQ(record.m_Colour[0], c.red);
        EXPECT_EQ(record.m_Guid.A, 5u);
        // Alpha skips the gamma curve: the half-bounce spot has 0.5 here, while its red is about
        // 0.214.
        EXPECT_EQ(record.m_Colour[3], c.intensity * c.bounce);
        if (c.kind != Enlighten::kLightDirectional)
        {
            EXPECT_EQ(record.m_Position[0], 1.0f);
            EXPECT_EQ(record.m_Position[3], 1.0f);
            EXPECT_EQ(record.m_Range, light->GetLightData().m_Range);
        }
        if (c.kind != Enlighten::kLightPoint)
            EXPECT_EQ(record.m_Direction[2], 1.0f);  // the light faces +z
    }
}

TEST_F(GILightsTest, GammaToLinearMatchesItsFourRanges)
{
    // The threshold itself belongs to the linear segment, so the quotient must match exactly.
    EXPECT_EQ(GIGammaToLinear(0.04045f), 0.04045f / 12.92f);
    EXPECT_EQ(GIGammaToLinear(0.0f), 0.0f);
    EXPECT_EQ(GIGammaToLinear(1.0f), 1.0f);
    EXPECT_NEAR(GIGammaToLinear(2.0f), 4.5947934f, 1e-5f);  // 2^2.2
    EXPECT_NEAR(GIGammaToLinear(0.5f), 0.2140411f, 1e-6f);
}

TEST_F(GILightsTest, ASpotOfNinetyDegreesHasTheKitsInnerAngle)
{
    Light* light = MakeLight(kLightSpot);
    light->GetWritableLightData().m_SpotAngle = 90.0f;
    light->UpdateAfterChange();
    Enlighten::LightRecord record;
    ASSERT_TRUE(MakeGILightRecord(Record(1), *light, nullptr, record));
    EXPECT_FLOAT_EQ(record.m_OuterAngle, 1.5707964f);
    // Half of 90 degrees has a tangent of 1, so the tangent drops out of the expected value.
    EXPECT_FLOAT_EQ(record.m_InnerAngle, static_cast<float>(2.0 * std::atan(0.71875)));
    EXPECT_NEAR(record.m_InnerAngle * 180.0f / 3.14159265f, 71.42f, 0.01f);
}

TEST_F(GILightsTest, TheFalloffTableTakesTheEnginesAttenuation)
{
    Enlighten::LightFalloffTable table;
    // Read before and after the fill to show that the last entry is left alone.
    EXPECT_EQ(table.m_Values[15], 1.0f);
    FillLightFalloffTable(table);
    EXPECT_EQ(table.m_Values[0], 0.0f);
    EXPECT_EQ(table.m_Values[1], 0.0f);
    for (int i = 0; i < 13; ++i)
    {
        const float t = Enlighten::kFalloffSampleDistances[i];
        EXPECT_EQ(table.m_Values[2 + i], LightAttenuation(t * t)) << i;
    }
    EXPECT_EQ(table.m_Values[15], 1.0f);
    EXPECT_EQ(table.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(table.Evaluate(0.0f), 1.0f);
    const float t = Enlighten::kFalloffSampleDistances[5];
    // Evaluate takes a squared distance, and sample 5 is stored two places on, at entry 7.
    EXPECT_FLOAT_EQ(table.Evaluate(t * t), table.m_Values[7]);
}

TEST_F(GILightsTest, UpdateGILightSendsTheCommandToTheManager)
{
    // The hooks go in before the manager is made, because memory the kit takes under one pair of
    // hooks has to be freed under the same pair.
    InstallGIKitHost();
    Enlighten::UpdateManagerProperties properties;
    // With no worker thread, the light count can be read straight after each call.
    properties.m_RunOnCallingThread = true;
    Enlighten::MultithreadCpuUpdateManager manager(properties);
    Light* light = MakeLight(kLightDirectional);
    EXPECT_FALSE(UpdateGILight(Record(3), *light, nullptr, nullptr));
    EXPECT_TRUE(UpdateGILight(Record(3), *light, &manager, nullptr));
    EXPECT_TRUE(UpdateGILight(Record(4), *light, &manager, nullptr));
    EXPECT_EQ(manager.GetLightCount(), 2u);
    EXPECT_TRUE(UpdateGILight(Record(3), *light, &manager, nullptr));  // the same GUID: replaced
    EXPECT_EQ(manager.GetLightCount(), 2u);
    light->SetBounceIntensity(0.0f);
    // GUID 9 is new, so a command sent by mistake would raise the count to 3.
    EXPECT_FALSE(UpdateGILight(Record(9), *light, &manager, nullptr));
    EXPECT_EQ(manager.GetLightCount(), 2u);
}
}  // namespace
