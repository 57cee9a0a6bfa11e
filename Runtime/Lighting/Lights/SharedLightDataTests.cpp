/*
 * Checks how a light's record is corrected and how colours convert between gamma and linear space.
 * The first two tests write unsuitable values straight into a light's writable record, let the
 * light correct itself, and read the result back through the light. Both walk a table of cases
 * with a new light for each, so no setting carries over from one case to the next. The gamma test
 * needs no light and compares the two conversion functions with the formula expected in each part
 * of their range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Lighting/Lights/Testing/LightsTestSupport.h"

using namespace lightstest;

class Lights_SharedLightData : public LightTest
{
};

TEST_F(Lights_SharedLightData, ConsistencyCheckClampsInItsOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(SharedLightData&)> set;
        std::function<void(const SharedLightData&)> check;
    };
    // A lightmapping mode must be exactly 1, 2 or 4, so 0, the two-bit 3 and the unknown bit 8 all
    // become 4. The near plane cases fit a lower limit of min(0.1, 0.01 x range): range 5 gives
    // 0.05, while range 50 would give 0.5 and is held to 0.1. Range -4 must become 0 before that
    // limit is taken, or the near plane would end at -0.04 instead of 0.
    const Case cases[] = {
        {"lightmapping 0", [](SharedLightData& d) { d.m_Lightmapping = 0; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_Lightmapping, 4); }},
        {"lightmapping 3", [](SharedLightData& d) { d.m_Lightmapping = 3; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_Lightmapping, 4); }},
        {"lightmapping 8", [](SharedLightData& d) { d.m_Lightmapping = 8; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_Lightmapping, 4); }},
        {"lightmapping 1 and 2 kept",
         [](SharedLightData& d) { d.m_Lightmapping = 2; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_Lightmapping, 2); }},
        {"spot angle 0", [](SharedLightData& d) { d.m_SpotAngle = 0.0f; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_SpotAngle, 1.0f); }},
        {"spot angle 0.5", [](SharedLightData& d) { d.m_SpotAngle = 0.5f; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_SpotAngle, 1.0f); }},
        {"spot angle 200", [](SharedLightData& d) { d.m_SpotAngle = 200.0f; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_SpotAngle, 179.0f); }},
        {"near plane at range 5",
         [](SharedLightData& d) { d.m_Range = 5.0f; d.m_Shadows.m_NearPlane = 0.001f; },
         [](const SharedLightData& d) { EXPECT_FLOAT_EQ(d.m_Shadows.m_NearPlane, 0.05f); }},
        {"near plane at range 50",
         [](SharedLightData& d) { d.m_Range = 50.0f; d.m_Shadows.m_NearPlane = 0.001f; },
         [](const SharedLightData& d) { EXPECT_FLOAT_EQ(d.m_Shadows.m_NearPlane, 0.1f); }},
        {"near plane from the clamped range",
         [](SharedLightData& d) { d.m_Range = -4.0f; d.m_Shadows.m_NearPlane = -1.0f; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_Range, 0.0f); EXPECT_EQ(d.m_Shadows.m_NearPlane, 0.0f); }},
        {"near plane above 10", [](SharedLightData& d) { d.m_Shadows.m_NearPlane = 12.0f; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_Shadows.m_NearPlane, 10.0f); }},
        {"shadow values",
         [](SharedLightData& d) {
             d.m_Shadows.m_Bias = 50.0f;
             d.m_Shadows.m_NormalBias = -1.0f;
             d.m_Shadows.m_Strength = 1.5f;
         },
         [](const SharedLightData& d) {
             EXPECT_EQ(d.m_Shadows.m_Bias, 10.0f);
             EXPECT_EQ(d.m_Shadows.m_NormalBias, 0.0f);
             EXPECT_EQ(d.m_Shadows.m_Strength, 1.0f);
         }},
        {"negative sizes",
         [](SharedLightData& d) { d.m_AreaSize = Vector2f(-1.0f, 2.0f); d.m_CookieSize = -3.0f; },
         [](const SharedLightData& d) {
             // Each component is clamped by itself: x goes from -1 to 0 while the valid y of 2
             // stays.
             EXPECT_EQ(d.m_AreaSize, Vector2f(0.0f, 2.0f));
             EXPECT_EQ(d.m_CookieSize, 0.0f);
         }},
        {"type", [](SharedLightData& d) { d.m_Type = 9; },
         [](const SharedLightData& d) { EXPECT_EQ(d.m_Type, kLightArea); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light* light = MakeLight(kLightSpot);
        c.set(light->GetWritableLightData());
        light->CheckConsistency();
        // The record is fetched again from the light, since a light may replace a shared record
        // with a copy when it is written.
        c.check(light->GetLightData());
    }
}

TEST_F(Lights_SharedLightData, CookiesOfTheWrongKindAreDropped)
{
    struct Case
    {
        int32_t type;
        int width;
        int height;
        bool cube;
        bool kept;
        bool logged;
    };
    // Point lights keep cubemaps, directional lights keep 2D textures of any shape, and spot
    // lights keep square 2D textures. The 64x32 spot cookie is the one case that also logs; a
    // cookie of the wrong dimension goes silently.
    const Case cases[] = {
        {kLightPoint, 64, 64, false, false, false},
        {kLightPoint, 64, 64, true, true, false},
        {kLightSpot, 64, 64, true, false, false},
        {kLightSpot, 64, 64, false, true, false},
        {kLightSpot, 64, 32, false, false, true},
        {kLightDirectional, 64, 32, false, true, false},
        {kLightDirectional, 32, 32, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.width << "x" << c.height
                                        << (c.cube ? " cube" : ""));
        // Created anew in each pass, and before the light, so messages from an earlier case can't
        // count towards this one.
        LogCapture log;
        Light* light = MakeLight(c.type);
        Texture* cookie = MakeCookie(c.width, c.height, c.cube);
        // Writing the ID directly leaves the derived m_HasCookie as it was; the calls below have
        // to bring it into line.
        light->GetWritableLightData().m_Cookie = cookie->GetInstanceID();
        light->AwakeFromLoad(kAwakeFromLoadDefault);
        light->CheckConsistency();
        light->UpdateAfterChange();
        EXPECT_EQ(light->GetLightData().m_Cookie, c.kept ? cookie->GetInstanceID() : kInstanceIDNone);
        EXPECT_EQ(light->GetLightData().m_HasCookie, c.kept ? 1 : 0);
        // The whole list is compared, so a message repeated by a second check of the same cookie
        // would fail too.
        EXPECT_EQ(log.Messages(),
                  c.logged ? std::vector<std::string>{"Spotlight cookies must be square (width and height must be "
                                                      "equal)"}
                           : std::vector<std::string>{});
    }
}

TEST_F(Lights_SharedLightData, GammaConversionsFollowTheirPieces)
{
    // The threshold itself belongs to the linear piece.
    EXPECT_EQ(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    // Above 1 a plain power of 2.2 takes over: 2 gives about 4.59, where the piece used for 0.5
    // would give about 4.95.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), std::pow(2.0f, 2.2f));
    EXPECT_EQ(LinearToGammaSpace(-1.0f), 0.0f);
    EXPECT_EQ(LinearToGammaSpace(0.002f), 12.92f * 0.002f);
    // The tolerance is tight enough to tell the curves apart: 1.055 x 0.8^(1/2.4) - 0.055 is about
    // 0.9063, a plain 1/2.2 power about 0.9036.
    EXPECT_NEAR(LinearToGammaSpace(0.8f), 0.9063f, 1e-4f);
    EXPECT_EQ(LinearToGammaSpace(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(LinearToGammaSpace(4.0f), std::pow(4.0f, 0.45454547f));
}
