/*
 * Checks what the light set-up calls leave in the device's built-in values and in the pass's
 * keywords and property sheet. Several tests first plant a marker, such as a stale keyword, a
 * counting matrix or texture ID 77, and then look at whether it survived, which tells a slot that
 * was rewritten from one left alone. Lights come from the base fixture's helpers, and the expected
 * numbers follow from their range, angle and colour. Scissor calls are compared as the texts the
 * test device records, while the shadow keyword test builds its own pass and needs no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Lighting/Lights/Testing/ForwardLightsTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace lightstest;

namespace
{
// The value-initialising braces zero whatever is not set below. The tests here read back only the
// ID, so the sizes and decode values are plain filler.
TextureBindingInfo TextureWithID(int32_t id, int32_t dimension)
{
    TextureBindingInfo info{};
    info.textureID = id;
    info.dimension = dimension;
    info.texelSizeX = 1.0f;
    info.texelSizeY = 1.0f;
    info.width = 1.0f;
    info.height = 1.0f;
    info.hdrDecode = Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    return info;
}
}  // namespace

class Lights_LightShaderSetup : public ForwardLightTest
{
protected:
    void SetUp() override
    {
        ForwardLightTest::SetUp();
        m_LightTexture.SetName("_LightTexture0");
        // Three different IDs, so the one found on the sheet shows which of the textures was
        // chosen.
        m_Cookie = TextureWithID(41, 2);
        m_SpotCookie = TextureWithID(42, 2);
        m_Attenuation = TextureWithID(43, 2);
    }

    // The texture ID "_LightTexture0" holds on the pass's sheet; -1 when the
    // sheet has no such property.
    int LightTextureID() const
    {
        // A missing property is reported as -1, which lets a test tell "never bound" from "bound
        // to another texture".
        const int offset = m_Pass.properties.FindValueOffset(m_LightTexture, kShaderPropTexture);
        if (offset < 0)
            return -1;
        return static_cast<int>(m_Pass.properties.GetTextureEntryAt(offset)->textureId);
    }

    // The offset steps through consecutive slots, so offset 1 of the first light colour is the
    // second light's colour.
    Vector4f Vector(BuiltinVectorParam param, int offset = 0)
    {
        return Builtins().GetVectorParam(static_cast<BuiltinVectorParam>(param + offset));
    }

    FastPropertyName m_LightTexture;
    TextureBindingInfo m_Cookie;
    TextureBindingInfo m_SpotCookie;
    TextureBindingInfo m_Attenuation;
};

namespace
{
// One row of the additive-pass table: a light's type and cookie state, and what SetupPixelLight
// should leave behind for it.
struct PixelLightCase
{
    int32_t type;
    bool hasCookie;
    const char* keywords;
    int lightTexture;  // -1: untouched
    // False means that the matrix planted before the call must still be there, bit for bit.
    bool writesWorldToLight;
};
}  // namespace

// Covers the three light types with and without a cookie. Each row starts from the same planted
// state, so the rows do not depend on their order.
TEST_F(Lights_LightShaderSetup, PixelLightKeywordsTexturesAndMatrixByTypeAndCookie)
{
    // Keyword texts are sorted by name; SHADOWS_SCREEN was set before.
    const PixelLightCase cases[] = {
        {kLightPoint, true, "POINT_COOKIE SHADOWS_SCREEN", 41, true},
        {kLightPoint, false, "POINT SHADOWS_SCREEN", 43, true},
        {kLightSpot, true, "SHADOWS_SCREEN SPOT", 41, true},
        {kLightSpot, false, "SHADOWS_SCREEN SPOT", 42, true},
        {kLightDirectional, true, "DIRECTIONAL_COOKIE SHADOWS_SCREEN", 41, true},
        {kLightDirectional, false, "DIRECTIONAL SHADOWS_SCREEN", -1, false},
    };
    for (const PixelLightCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + (c.hasCookie ? " with cookie" : " without cookie"));
        Light* light = MakeForwardLight(c.type, Vector3f(1.0f, 2.0f, 3.0f), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        // Set straight on the light data, so no cookie has to be assigned; the texture that gets
        // bound is the one passed to the call.
        light->GetWritableLightData().m_HasCookie = c.hasCookie ? 1 : 0;
        // Without this the last row would find the ID bound by the row before it instead of -1.
        m_Pass.properties.Clear(false);
        m_Pass.keywords.Reset();
        // A stale light-type keyword that must vanish in every row except the point light with a
        // cookie, where it is the right answer.
        m_Pass.keywords.Enable(kKeywordPointCookie);
        m_Pass.keywords.Enable(kKeywordShadowsScreen);
        // Recognisable contents, so that a write of any other matrix shows up in the bit
        // comparison below.
        const Matrix4x4f marker = MakeCountingMatrix(100.0f);
        Builtins().SetMatrixParam(kShaderMatQuarnWorldToLight, marker);

        SetupPixelLight(light->GetLightData(), m_Pass, m_Cookie, m_SpotCookie, m_Attenuation, 0.5f);
        EXPECT_EQ(m_Pass.keywords.ToString(), c.keywords)
            << "the light-type keywords are replaced, others kept";
        EXPECT_EQ(LightTextureID(), c.lightTexture);
        EXPECT_EQ(!SameMatrixBits(Builtins().GetMatrixParam(kShaderMatQuarnWorldToLight), marker),
                  c.writesWorldToLight);
        // Alpha is halved along with the colour, since the fade scales all four components.
        EXPECT_EQ(Vector(kShaderVecLightColor0), Vector4f(0.25f, 0.125f, 0.5f, 0.5f)) << "colour x fade";
        // The light is not rotated, so its forward is +z and a directional light reports the
        // opposite, with w = 0. The other types report their place, with w = 1.
        EXPECT_EQ(Vector(kShaderVecWorldSpaceLightPos0), c.type == kLightDirectional
                                                             ? Vector4f(0.0f, 0.0f, -1.0f, 0.0f)
                                                             : Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
    }
}

// Sends chosen world points through each matrix and compares where they land, which checks the
// order of scale, projection and offset together.
TEST_F(Lights_LightShaderSetup, WorldToLightMatricesMapTheLightVolumeToItsTextureSpace)
{
    // Lights at (1, 2, 3) turned 90 degrees about y: local +z is world +x.
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), kPI * 0.5f);
    // Builds a fresh light for each type with the same placement, range 5, angle 90 and cookie
    // size 4. UpdateAfterChange follows the edits so that derived values, such as the cotangent of
    // the half angle, match them.
    auto place = [&](int32_t type) {
        Light* light = MakeForwardLight(type, Vector3f(1.0f, 2.0f, 3.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        TransformOf(*light).SetRotationNotify(turn);
        SharedLightData& data = light->GetWritableLightData();
        data.m_Range = 5.0f;
        data.m_SpotAngle = 90.0f;
        data.m_CookieSize = 4.0f;
        light->UpdateAfterChange();
        light->GetWritableLightData().m_HasCookie = 1;
        return light;
    };
    // Compares with a tolerance, because a quarter turn built from a float pi is not exact.
    auto expectNear = [](const Vector3f& a, const Vector3f& b) {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    };
    Matrix4x4f m;

    // Point: the range sphere becomes the unit sphere.
    ASSERT_TRUE(ComputeWorldToLightMatrix(place(kLightPoint)->GetLightData(), m));
    // The point is 5 units along world x, which is the light's local z; divided by the range of 5
    // it gives 1.
    expectNear(m.MultiplyPoint3(Vector3f(6.0f, 2.0f, 3.0f)), Vector3f(0.0f, 0.0f, 1.0f));

    // Spot of 90 degrees: a point on the cone's edge has x / w = 0.5.
    ASSERT_TRUE(ComputeWorldToLightMatrix(place(kLightSpot)->GetLightData(), m));
    // The offset (2, 2, 0) from the light is local z = 2 and y = 2. Dividing by range 5 gives 0.4
    // for both, w is 2 * 0.4 = 0.8, and 0.4 / 0.8 = 0.5.
    const Vector4f edge = m.MultiplyVector4(Vector4f(1.0f + 2.0f, 2.0f + 2.0f, 3.0f, 1.0f));
    EXPECT_NEAR(edge.y / edge.w, 0.5f, 1e-5f);
    EXPECT_NEAR(edge.w, 2.0f * 2.0f / 5.0f, 1e-5f) << "w = 2 tan(45) z / range";

    // Directional with a cookie of size 4: (0.5, 0.5) at the light's axis,
    // a cookie size along local x moves u by 1; z is dropped.
    ASSERT_TRUE(ComputeWorldToLightMatrix(place(kLightDirectional)->GetLightData(), m));
    // Eight units straight along the axis: the depth disappears and the point stays at the
    // cookie's centre.
    expectNear(m.MultiplyPoint3(Vector3f(9.0f, 2.0f, 3.0f)), Vector3f(0.5f, 0.5f, 0.0f));
    // Two units up is half of the cookie size of 4, so v goes from 0.5 to 1.
    expectNear(m.MultiplyPoint3(Vector3f(1.0f, 4.0f, 3.0f)), Vector3f(0.5f, 1.0f, 0.0f));

    // The two refusals: a directional light without a cookie, and a type that has no case in the
    // switch.
    Light* plain = place(kLightDirectional);
    plain->GetWritableLightData().m_HasCookie = 0;
    EXPECT_FALSE(ComputeWorldToLightMatrix(plain->GetLightData(), m));
    EXPECT_FALSE(ComputeWorldToLightMatrix(place(kLightArea)->GetLightData(), m));
}

// Exercises the main-light half of the base pass alone. The block is filled by hand with no
// per-pixel or vertex lights, so the vertex part only turns its keyword off.
TEST_F(Lights_LightShaderSetup, DirectionalMainLightWithoutCookieInTheBasePass)
{
    Light* sun = MakeForwardLight(kLightDirectional, Vector3f(0.0f, 5.0f, 0.0f), ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f));
    TransformOf(*sun).SetRotationNotify(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kPI * 0.5f));
    AddActive(sun);
    PerObjectLights block;
    block.mainLight = &m_Active.lights[0];
    block.pixelLightCount = 0;
    block.vertexLightCount = 0;
    block.lastPixelLightFade = 1.0f;
    block.lastVertexLightFade = 1.0f;
    // Occlusion takes the role that fade has in an additive pass: it scales the light's colour.
    block.mainLightOcclusion = 0.5f;

    // Neither the texture nor the matrix applies to a directional light without a cookie, so both
    // markers must survive the call.
    m_Pass.properties.SetTextureId(m_LightTexture, 77, 2);
    const Matrix4x4f marker = MakeCountingMatrix(1.0f);
    Builtins().SetMatrixParam(kShaderMatQuarnWorldToLight, marker);
    SetupBasePassLights(block, m_Pass, m_SpotCookie, m_Attenuation);

    // A quarter turn about x takes +z to -y, so the light shines straight down. The tolerance is
    // needed only for this check; the next one negates the same stored vector and can be exact.
    const Vector3f forward = sun->GetLightData().GetForward();
    EXPECT_NEAR(forward.y, -1.0f, 1e-6f);
    EXPECT_EQ(Vector(kShaderVecWorldSpaceLightPos0), Vector4f(-forward, 0.0f));
    EXPECT_EQ(m_Pass.keywords.ToString(), "DIRECTIONAL");
    EXPECT_EQ(Vector(kShaderVecLightColor0), Vector4f(0.25f, 0.25f, 0.5f, 0.5f)) << "colour x occlusion";
    EXPECT_EQ(LightTextureID(), 77) << "untouched";
    EXPECT_TRUE(SameMatrixBits(Builtins().GetMatrixParam(kShaderMatQuarnWorldToLight), marker)) << "untouched";
}

// Runs the vertex-light half of the base pass through a block made by Build, with two of the four
// slots in use.
TEST_F(Lights_LightShaderSetup, TwoVertexLightsLeaveTheOtherSlotsDark)
{
    Light* a = MakeForwardLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Light* b = MakeForwardLight(kLightSpot, Vector3f(-4.0f, 5.0f, -6.0f), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // A range of 4 gives an attenuation of 25 / 16 = 1.5625. The other light keeps its initial
    // range and gives 0.25, which is 25 / 100.
    b->GetWritableLightData().m_Range = 4.0f;
    b->UpdateAfterChange();
    AddActive(a);
    AddActive(b);
    const std::vector<ObjectLightEntry> list = {{0u, 0.5f}, {1u, 0.4f}};
    const PerObjectLights& block = Build(list, MakeLitNode(Vector3f(0.0f, 0.0f, 0.0f)), 0, 0);
    // An assertion that stops the test, as the slot checks below mean nothing unless both lights
    // became vertex lights.
    ASSERT_EQ(block.vertexLightCount, 2);
    // Bright leftovers in all four slots, so the zeros expected in slots 2 and 3 can only come
    // from the call.
    for (int i = 0; i < 4; ++i)
        Builtins().SetVectorParam(static_cast<BuiltinVectorParam>(kShaderVecQuarnLightColor0 + i),
                                  Vector4f(9.0f, 9.0f, 9.0f, 9.0f));

    SetupBasePassLights(block, m_Pass, m_SpotCookie, m_Attenuation);
    EXPECT_TRUE(m_Pass.keywords.IsEnabled(kKeywordVertexLightOn));
    EXPECT_EQ(Vector(kShaderVecQuarn4LightPosX0), Vector4f(1.0f, -4.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector(kShaderVecQuarn4LightPosY0), Vector4f(2.0f, 5.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector(kShaderVecQuarn4LightPosZ0), Vector4f(3.0f, -6.0f, 0.0f, 0.0f));
    // Unused components hold 1, not 0; their black colour is what keeps them dark.
    EXPECT_EQ(Vector(kShaderVecQuarn4LightAtten0), Vector4f(0.25f, 1.5625f, 1.0f, 1.0f));
    EXPECT_EQ(Vector(kShaderVecQuarnLightColor0), Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Vector(kShaderVecQuarnLightColor0, 1), Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(Vector(kShaderVecQuarnLightColor0, 2), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector(kShaderVecQuarnLightColor0, 3), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // The base pass works out its attenuation from the range, while the vertex-lit path takes this
    // stored constant. The check holds the two to the same value for a spot light.
    EXPECT_EQ(b->GetLightData().m_ShaderConstants.attenuation, 1.5625f) << "a spot light of range 4";
}

// Passes a faded spot light and a directional light through the record path and checks every kind
// of slot, including the first unused one.
TEST_F(Lights_LightShaderSetup, VertexLitLightsInViewSpace)
{
    // The view: turned 90 degrees about y, then moved 10 along -z.
    Matrix4x4f view;
    view.SetTR(Vector3f(0.0f, 0.0f, -10.0f), AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), kPI * 0.5f));
    // Has to be in place before the call, which reads the view from the built-in values.
    Builtins().SetMatrixParam(kShaderMatQuarnMatrixV, view);

    Light* spot = MakeForwardLight(kLightSpot, Vector3f(1.0f, 2.0f, 3.0f), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    spot->GetWritableLightData().m_SpotAngle = 60.0f;
    spot->GetWritableLightData().m_Range = 4.0f;
    spot->UpdateAfterChange();
    Light* sun = MakeForwardLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // The fade is set on the active entry and not on the light, as that is where
    // SetupVertexLitLights reads it.
    AddActive(spot).fade = 0.5f;
    AddActive(sun);
    // Taken after both lights are added, so growth of the list cannot invalidate the pointers.
    const ActiveLight* lights[2] = {&m_Active.lights[0], &m_Active.lights[1]};
    m_Pass.keywords.Enable(kKeywordPointCookie);

    SetupVertexLitLights(2, lights, m_Pass);
    EXPECT_EQ(Vector(kShaderVecQuarnLightColor0), Vector4f(0.5f, 0.25f, 0.125f, 1.0f)) << "colour x fade, alpha 1";
    // The expected position includes the view's translation, while the direction below uses the
    // rotation alone.
    const Vector3f viewPosition = view.MultiplyPoint3(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Vector(kShaderVecQuarnLightPosition0), Vector4f(viewPosition, 1.0f));
    const Vector3f viewForward = view.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Vector(kShaderVecQuarnSpotDirection0), Vector4f(-viewForward, 0.0f));
    // Written like the code's own conversion. Halving a float is exact here, so 30 / 360 gives the
    // same bits as 60 / 360 halved later, and the comparison below can be exact.
    const float cos30 = std::cos(30.0f / 360.0f * 2.0f * 3.1415927f);
    const float cos15 = std::cos(15.0f / 360.0f * 2.0f * 3.1415927f);
    EXPECT_EQ(Vector(kShaderVecQuarnLightAtten0), Vector4f(cos30, 1.0f / (cos15 - cos30), 25.0f / 16.0f, 16.0f));
    // Ties the computed cosine to a known value, so that a mistake shared by the test and the code
    // would still show.
    EXPECT_NEAR(cos30, 0.8660254f, 1e-6f);

    EXPECT_EQ(Vector(kShaderVecQuarnLightPosition0, 1), Vector4f(-viewForward, 0.0f)) << "directional: its direction";
    EXPECT_EQ(Vector(kShaderVecQuarnSpotDirection0, 1), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    // The values for a light without a cone: lowest cosine -1, spread 1, no attenuation, and the
    // squared range 10 * 10.
    EXPECT_EQ(Vector(kShaderVecQuarnLightAtten0, 1), Vector4f(-1.0f, 1.0f, 0.0f, 100.0f));
    EXPECT_EQ(Vector(kShaderVecQuarnLightPosition0, 2), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(Vector(kShaderVecQuarnVertexLightParams), Vector4f(2.0f, 0.0f, 1.0f, 0.0f));
    // The spot light decides the keyword although a directional light is in the same pass, and the
    // planted POINT_COOKIE is gone.
    EXPECT_EQ(m_Pass.keywords.ToString(), "SPOT");

    // Only directional lights: no light-type keyword.
    SetupVertexLitLights(1, lights + 1, m_Pass);
    // Starting at lights + 1 leaves the spot light out, so neither flag in SetupVertexLights is
    // raised and the earlier SPOT is cleared too.
    EXPECT_EQ(m_Pass.keywords.ToString(), "");
}

// Count 0 with null records is the way to switch the vertex lights off, and this fixes what it
// resets and what it leaves.
TEST_F(Lights_LightShaderSetup, ClearingDarkensAllEightLights)
{
    for (int i = 0; i < 8; ++i)
    {
        Builtins().SetVectorParam(static_cast<BuiltinVectorParam>(kShaderVecQuarnLightColor0 + i),
                                  Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        // Spot directions are not among the values that clearing resets, so these must come
        // through unchanged.
        Builtins().SetVectorParam(static_cast<BuiltinVectorParam>(kShaderVecQuarnSpotDirection0 + i),
                                  Vector4f(3.0f, 3.0f, 3.0f, 3.0f));
    }
    // All five light-type keywords, plus a fog keyword that shows the clearing stays within its
    // group.
    for (ShaderKeyword keyword : {kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint,
                                  kKeywordPointCookie, kKeywordFogExp})
        m_Pass.keywords.Enable(keyword);

    SetupVertexLights(0, nullptr, m_Pass);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Vector(kShaderVecQuarnLightColor0, i), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(Vector(kShaderVecQuarnLightPosition0, i), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        EXPECT_EQ(Vector(kShaderVecQuarnSpotDirection0, i), Vector4f(3.0f, 3.0f, 3.0f, 3.0f)) << "left as it was";
    }
    EXPECT_EQ(Vector(kShaderVecQuarnVertexLightParams), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m_Pass.keywords.ToString(), "FOG_EXP");
}

// Compares the recorded scissor calls for the choice of eye, the viewport offset and the way back
// to the saved state.
TEST_F(Lights_LightShaderSetup, ScissorAroundALightAndBack)
{
    struct ScissorCase
    {
        bool perEye;
        // Written to the x component of quarn_StereoEyeIndex, where 1 means the second eye.
        float eye;
        bool noOffset;
        const char* expected;
    };
    // First row: x = 0.1 * 200 + 10 = 30, y = 0.125 * 160 + 20 = 40, size 50 by 40. It renders the
    // second eye but has no per-eye rectangles, so the first is used. The third row does switch:
    // 0.25 * 200 + 10 = 60 and 0.25 * 160 + 20 = 60. The last row omits the viewport's corner.
    const ScissorCase cases[] = {
        {false, 1.0f, false, "SetScissorBox((30, 40, 50, 40))"},
        {true, 0.0f, false, "SetScissorBox((30, 40, 50, 40))"},
        {true, 1.0f, false, "SetScissorBox((60, 60, 25, 20))"},
        {false, 0.0f, true, "SetScissorBox((20, 20, 50, 40))"},
    };
    const Vector4f rects[2] = {Vector4f(0.1f, 0.125f, 0.25f, 0.25f), Vector4f(0.25f, 0.25f, 0.125f, 0.125f)};
    Rectf viewport;
    viewport.x = 10.0f;
    viewport.y = 20.0f;
    viewport.width = 200.0f;
    viewport.height = 160.0f;
    for (const ScissorCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Drops calls from the row before, since the whole recorded list is compared.
        m_Device.ClearCalls();
        Builtins().SetVectorParam(kShaderVecQuarnStereoEyeIndex, Vector4f(c.eye, 0.0f, 0.0f, 0.0f));
        SetLightScissorRect(rects, c.perEye, viewport, c.noOffset, m_Device);
        EXPECT_EQ(m_Device.GetCallTexts(), std::vector<std::string>{c.expected});
    }
    m_Device.ClearCalls();
    RestoreScissorRect(true, RectInt(1, 2, 3, 4), m_Device);
    // The same box is passed again to show that it is ignored when the scissor was off.
    RestoreScissorRect(false, RectInt(1, 2, 3, 4), m_Device);
    EXPECT_EQ(m_Device.GetCallTexts(), (std::vector<std::string>{"SetScissorBox((1, 2, 3, 4))", "TurnOffScissor()"}));
}

// Table of light type, shadow type, projection and the two flags against the shadow keywords that
// should remain, followed by a check that ClearPassLightFlags removes them all.
TEST(Lights_PassLightFlags, ShadowKeywordsByLightShadowTypeProjectionAndFlags)
{
    // Keywords as their letters: D depth, S screen, C cube, O soft, P split
    // spheres, 1 single cascade.
    const struct
    {
        const char* name;
        int32_t lightType;
        int32_t shadowType;
        int32_t projection;
        bool screen;
        bool soft;
        // The letters must follow the order of the letters array below, so soft, screen-space and
        // split spheres read "SOP".
        const char* keywords;
    } cases[] = {
        {"directional hard, close fit", kLightDirectional, 1, 0, false, false, "D"},
        {"directional hard, stable fit", kLightDirectional, 1, 1, false, false, "DP"},
        {"directional soft, soft flag, screen space", kLightDirectional, 2, 1, true, true, "SOP"},
        {"directional soft without the soft flag", kLightDirectional, 2, 0, false, false, "D"},
        {"directional without shadows, stable fit", kLightDirectional, 0, 1, false, false, "D"},
        {"point", kLightPoint, 1, 1, false, false, "C"},
        {"spot soft", kLightSpot, 2, 1, false, true, "DO"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new pass for each row, so nothing carries over from the one before.
        ShaderPassContext pass(kMemTempAlloc);
        // Whatever was on before: the single-cascade keyword is left alone,
        // the others follow the call.
        for (ShaderKeyword keyword : {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube,
                                      kKeywordShadowsSoft, kKeywordShadowsSplitSpheres, kKeywordShadowsSingleCascade})
            pass.keywords.Enable(keyword);
        // Every shadow keyword is on at this point, so a missing letter proves that the call
        // turned that keyword off.
        SetPassLightFlags(pass, c.lightType, c.shadowType, c.projection, c.screen, c.soft);
        std::string on;
        const std::pair<ShaderKeyword, char> letters[] = {
            {kKeywordShadowsDepth, 'D'}, {kKeywordShadowsScreen, 'S'},       {kKeywordShadowsCube, 'C'},
            {kKeywordShadowsSoft, 'O'},  {kKeywordShadowsSplitSpheres, 'P'},
        };
        for (const auto& [keyword, letter] : letters)
        {
            if (pass.keywords.IsEnabled(keyword))
                on += letter;
        }
        EXPECT_EQ(on, c.keywords);
        // SetPassLightFlags must not touch this one; ClearPassLightFlags, called next, must.
        EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordShadowsSingleCascade));
        ClearPassLightFlags(pass);
        // Walks the enum from the depth keyword to the single-cascade one, which relies on the
        // shadow keywords being numbered consecutively.
        for (int k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
            EXPECT_FALSE(pass.keywords.IsEnabled(static_cast<ShaderKeyword>(k)));
    }
}
