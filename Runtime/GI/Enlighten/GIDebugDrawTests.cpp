/*
 * Checks the debug overlays through what can be read back after a draw: the returned flags and
 * shown sizes, and the values left on the debug materials. The size and value functions are tested
 * alone, without a fixture. The other tests use a fixture that registers small shaders under the
 * three names the overlays look up, so that the materials can be made. Those materials outlive a
 * draw, so each test has to leave none behind for the next.
 */
#include "Runtime/GI/Enlighten/GIDebugDraw.h"

#include <memory>

#include <gtest/gtest.h>

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/GI/Enlighten/GIModule.h"
#include "Runtime/Lighting/Lights/Testing/RenderSettingsTestSupport.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
class GIDebugDrawTest : public lightstest::RenderSettingsTest
{
protected:
    void SetUp() override
    {
        lightstest::RenderSettingsTest::SetUp();
        m_Environment = std::make_unique<materialtest::MaterialEnvironment>();
        m_Mapper = std::make_unique<shadertest::ScopedScriptMapper>();
        const char* const shaders[3][2] = {
            {"Hidden/GIDebug/TextureUV", "_MainTex (\"t\", 2D) = \"white\" {} _StaticUV1 (\"s\", Float) = 0 "
                                         "_Decode_HDR (\"d\", Color) = (0, 0, 0, 0) _ConvertToLinearSpace (\"c\", Float) = 0"},
            {"Unlit/Color", "_Color (\"c\", Color) = (0, 0, 0, 0)"},
            {"Hidden/GIDebug/UV1sAsPositions", "_Color (\"c\", Color) = (0, 0, 0, 0) _StaticUV1 (\"s\", Float) = 0"},
        };
        for (const auto& shader : shaders)
        {
            m_Shaders.push_back(std::make_unique<materialtest::TextShader>(materialtest::PlainShaderText(shader[0], shader[1])));
            // A fatal failure here skips the test body but not TearDown, which therefore has to
            // cope with a half-built fixture.
            ASSERT_TRUE(m_Shaders.back()->built);
            m_Mapper->Add(*m_Shaders.back());
        }
        m_Texture = Make<Texture2D>();
        m_Texture->InitTexture(256, 128, kTexFormatRGBA32, 0, 1, 1, nullptr);
    }
    void TearDown() override
    {
        // The materials go first, while their shaders still exist; the mapper is then dropped
        // before the shaders added to it. Without the deletion the display test's check for a null
        // material 0 would depend on the test order.
        for (int i = 0; i < 3; ++i)
            if (Material* material = GetGIDebugMaterial(i))
                DeleteObject(material);
        m_Mapper.reset();
        m_Shaders.clear();
        m_Environment.reset();
        lightstest::RenderSettingsTest::TearDown();
    }

    std::unique_ptr<materialtest::MaterialEnvironment> m_Environment;
    std::unique_ptr<shadertest::ScopedScriptMapper> m_Mapper;
    std::vector<std::unique_ptr<materialtest::TextShader>> m_Shaders;
    Texture2D* m_Texture = nullptr;
};

TEST(GIDebugDrawValues, OverlaySizesAndTextureViewValues)
{
    int w = 0, h = 0;
    // The room is (1024 - 10) x 0.5 = 507 by (768 - 10) x 0.5 = 379. The width limits a 2:1
    // texture; 507 would need a height of 253.5, and the whole-pixel result is 506 x 253.
    GetGIOverlaySize(256, 128, 1024, 768, 0.5f, w, h);
    EXPECT_EQ(w, 506);
    EXPECT_EQ(h, 253);
    GetGIOverlaySize(256, 128, 1024, 768, 0.0f, w, h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    GetGIOverlaySize(64, 256, 1024, 768, 1.0f, w, h);  // tall: the height limits
    // The room is 1014 x 758; at 1:4 the height takes all 758 and the width, 189.5, is cut to 189.
    EXPECT_EQ(h, 758);
    EXPECT_EQ(w, 189);

    // The conversion depends on kind and colour space: kind 2 asks for it in gamma space but not
    // in linear, and kind 5 shares kind 3's decode values yet does not ask for it even in gamma
    // space.
    const struct
    {
        int kind;
        bool gamma;
        float staticUV1;
        Vector4f decode;
        float toLinear;
    } cases[] = {{0, true, 1, Vector4f(-1, 1, 0, 0), 0}, {1, false, 1, Vector4f(-1, 1, 0, 0), 0},
                 {2, true, 0, Vector4f(97, 1, 0, 0), 1}, {2, false, 0, Vector4f(97, 1, 0, 0), 0},
                 {3, true, 0, Vector4f(5, 1, 0, 0), 1},  {5, true, 0, Vector4f(5, 1, 0, 0), 0},
                 {4, true, 0, Vector4f(-1, 1, 0, 0), 0}, {7, true, 0, Vector4f(-1, 1, 0, 0), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.gamma ? " gamma" : " linear"));
        const GITextureViewValues values = GetGITextureViewValues(c.kind, c.gamma);
        EXPECT_EQ(values.staticUV1, c.staticUV1);
        EXPECT_EQ(values.decodeHDR, c.decode);
        EXPECT_EQ(values.convertToLinearSpace, c.toLinear);
    }
    EXPECT_EQ(GetGIDebugFrameColor(1.0f), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(GetGIDebugFrameColor(0.0f), ColorRGBAf(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f));
}

TEST_F(GIDebugDrawTest, TheOverlayDrawsItsFrameAndTextureWithTheKindsValues)
{
    const GIOverlayResult shown = DrawGITextureOverlay(m_Texture, 1, nullptr, 2, 0.5f, 1024, 768);
    EXPECT_TRUE(shown.frame);
    EXPECT_TRUE(shown.texture);
    EXPECT_FALSE(shown.charts);
    EXPECT_EQ(shown.shownWidth, 506);
    EXPECT_EQ(shown.shownHeight, 253);
    Material* view = GetGIDebugMaterial(0);
    ASSERT_NE(view, nullptr);
    // The player settings are not loaded: not linear, so gamma space.
    EXPECT_EQ(view->GetFloat(FastPropertyName("_ConvertToLinearSpace")), 1.0f);
    EXPECT_EQ(view->GetColor(FastPropertyName("_Decode_HDR")), ColorRGBAf(97, 1, 0, 0));
    // UV set 1 was passed, yet the flag is 0 here and 1 after the kind 0 draw below: it follows
    // the texture kind, not the UV set argument.
    EXPECT_EQ(view->GetFloat(FastPropertyName("_StaticUV1")), 0.0f);
    EXPECT_EQ(GetGIDebugMaterial(1)->GetColor(FastPropertyName("_Color")), ColorRGBAf(1, 1, 1, 1));
    // The device's state comes back.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(GetGfxDevice().GetCameraProjection().m_Data[i], Matrix4x4f::identity.m_Data[i]);

    // Scale 0: its own size, the orange frame.
    const GIOverlayResult own = DrawGITextureOverlay(m_Texture, 1, nullptr, 0, 0.0f, 1024, 768);
    EXPECT_EQ(own.shownWidth, 256);
    EXPECT_EQ(own.shownHeight, 128);
    EXPECT_FALSE(own.charts);
    EXPECT_EQ(GetGIDebugMaterial(1)->GetColor(FastPropertyName("_Color")), GetGIDebugFrameColor(0.0f));
    EXPECT_EQ(view->GetFloat(FastPropertyName("_StaticUV1")), 1.0f);

    // Nothing without a texture.
    const GIOverlayResult none = DrawGITextureOverlay(nullptr, 1, nullptr, 3, 1.0f, 1024, 768);
    EXPECT_FALSE(none.frame);
    EXPECT_FALSE(none.texture);
}

TEST_F(GIDebugDrawTest, TheBoundsBoxIsDrawnAndMissingShadersSkipTheirDrawing)
{
    EXPECT_TRUE(DrawRendererBoundsBox(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1))));
    EXPECT_EQ(GetGIDebugMaterial(1)->GetColor(FastPropertyName("_Color")), kGIDebugOutlineColor);
    // Without the script mapper's shaders and before any material was made.
    DeleteObject(GetGIDebugMaterial(1));
    m_Mapper.reset();
    EXPECT_FALSE(DrawRendererBoundsBox(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))));
    const GIOverlayResult shown = DrawGITextureOverlay(m_Texture, 1, nullptr, 3, 1.0f, 1024, 768);
    EXPECT_FALSE(shown.frame);
}

TEST_F(GIDebugDrawTest, TheDisplayDrawsNothingWithoutASelectedRenderer)
{
    // The runtime is started so that the missing selection, not a missing runtime, is what stops
    // the display.
    GIModule::Initialize();
    GIDebugDisplay display;
    EXPECT_EQ(display.GetTextureKind(), 3);
    display.OnCameraFinished();
    EXPECT_EQ(display.GetDebugTexture(), nullptr);
    EXPECT_EQ(GetGIDebugMaterial(0), nullptr);
    display.Advance(1);  // no lightmap settings: nothing to select
    EXPECT_EQ(display.GetSelectedRenderer(), kInstanceIDNone);
    GIModule::Shutdown();
}
}  // namespace
