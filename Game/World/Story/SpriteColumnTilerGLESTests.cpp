// The column tiler on real pixels: the gameplay harness's engine given the
// OpenGL ES back end (VisualsGLESTestSupport.h). A 16 x 16 sprite (red over
// green, 16 pixels per unit) stretched to scale y 3 becomes a column of
// three unstretched tiles; the camera's picture probed above and below each
// tile's centre shows what a single unstretched sprite shows there.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"
#include "Game/World/Story/SpriteComponents.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Tools/DataBuilder/GlslShaderSource.h"

namespace qe = QuarnEngine;
using gameplaytest::GameplayWorld;

namespace
{
const int kColumnView = 64;  // pixels; the camera shows 4 units: 16 pixels a unit
const int32_t kColumnRGBA32 = 4;
const int32_t kColumnARGB32 = 5;

// Texture times vertex colour, blended by alpha: what sprites draw with.
ShaderAssetDesc ColumnSpriteShaderAsset()
{
    GlslShaderSource s;
    s.name = "Test/ColumnSprite";
    s.properties = "    _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n";
    s.subShaderState = "    Cull Off\n    Lighting Off\n    ZWrite Off\n    ZTest Always\n"
                       "    Blend SrcAlpha OneMinusSrcAlpha\n";
    GlslPassSource pass;
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_color = a_color;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    pass.fragmentBody = "FRAG_COLOR = TEX2D(_MainTex, v_uv) * v_color;\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

bool ColumnNear(const qe::Color& a, const qe::Color& b)
{
    const float tolerance = 3.0f / 255.0f;
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

class World_SpriteColumnTilerGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string& why = visualstest::StartVisualsGraphics();
        if (!why.empty())
            GTEST_SKIP() << why;
        world = std::make_unique<GameplayWorld>();
    }
    void TearDown() override { world.reset(); }

    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

TEST_F(World_SpriteColumnTilerGLES, AColumnAtScaleThreeShowsThreeUnstretchedTiles)
{
    // Red rows over green rows.
    qe::Texture2D* texture = quarnapi::NewTexture2D(16, 16, kColumnRGBA32, Bool::From(false));
    static_cast<Texture2D*>(texture->m_CachedPtr)->SetFilterMode(0);
    auto* pixels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16 * 16));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            pixels->Data()[y * 16 + x] = y >= 8 ? qe::Color(1, 0, 0, 1) : qe::Color(0, 1, 0, 1);
    texture->SetPixels(pixels);
    texture->Apply();
    qe::Sprite* sprite = qe::Sprite::Create(texture, qe::Rect(0, 0, 16, 16), qe::Vector2(0.5f, 0.5f), 16.0f);
    ASSERT_NE(sprite, nullptr);
    Shader* shader = shadertest::NewShaderFromAsset(ColumnSpriteShaderAsset());
    ASSERT_TRUE(shader->IsSupported());
    qe::Material* material = quarnapi::NewMaterial(static_cast<qe::Shader*>(ManagedWrapperForObject(shader)));

    qe::Camera* view = world->MakeMainCamera(qe::Vector2(0.0f, 0.0f), 2.0f);
    // The column at x -1 from y 1 down; the single sprite at (1, 1).
    qe::GameObject* column = world->MakeObject("Column", qe::Vector2(-1.0f, 1.0f));
    column->get_transform()->set_localScale(qe::Vector3(1.0f, 3.0f, 1.0f));
    qe::SpriteRenderer* columnRenderer = column->AddComponent<qe::SpriteRenderer>();
    columnRenderer->set_sharedMaterial(material);
    columnRenderer->set_sprite(sprite);
    column->AddComponent<SpriteColumnTiler>();
    qe::GameObject* single = world->MakeObject("Single", qe::Vector2(1.0f, 1.0f));
    qe::SpriteRenderer* singleRenderer = single->AddComponent<qe::SpriteRenderer>();
    singleRenderer->set_sharedMaterial(material);
    singleRenderer->set_sprite(sprite);
    world->Frames(1);
    ASSERT_EQ(column->get_transform()->get_childCount(), 4);

    qe::RenderTexture* target = quarnapi::NewRenderTexture(kColumnView, kColumnView, 0);
    view->set_targetTexture(target);
    view->Render();
    qe::Texture2D* readBack = quarnapi::NewTexture2D(kColumnView, kColumnView, kColumnARGB32, Bool::From(false));
    qe::RenderTexture::set_active(target);
    readBack->ReadPixels(qe::Rect(0, 0, kColumnView, kColumnView), 0, 0, Bool::From(false));
    qe::RenderTexture::set_active(nullptr);
    view->set_targetTexture(nullptr);
    ManagedArrayOf<qe::Color>* picture = readBack->GetPixels();
    ASSERT_EQ(picture->length, kColumnView * kColumnView);

    // World (x, y) to a pixel, rows from the bottom (the read is upright).
    const qe::Color red(1, 0, 0, 1);
    const qe::Color green(0, 1, 0, 1);
    auto rowOf = [](float y) { return static_cast<int>(std::floor((y + 2.0f) * 16.0f)); };
    auto columnOf = [](float x) { return static_cast<int>(std::floor((x + 2.0f) * 16.0f)); };
    auto at = [&](float x, float y) { return (*picture)[rowOf(y) * kColumnView + columnOf(x)]; };
    ASSERT_TRUE(ColumnNear(at(1.0f, 1.25f), red)) << "the single sprite's red half";
    ASSERT_TRUE(ColumnNear(at(1.0f, 0.75f), green)) << "the single sprite's green half";
    // Each tile, one unit apart downward, as the single sprite: red above
    // its centre, green below (a stretched sprite would show 1.5 units of
    // each).
    for (int i = 0; i < 3; ++i)
    {
        const float centre = 1.0f - static_cast<float>(i);
        EXPECT_TRUE(ColumnNear(at(-1.0f, centre + 0.25f), at(1.0f, 1.25f))) << "tile " << i << " above its centre";
        EXPECT_TRUE(ColumnNear(at(-1.0f, centre - 0.25f), at(1.0f, 0.75f))) << "tile " << i << " below its centre";
        EXPECT_TRUE(ColumnNear(at(-1.0f, centre + 0.45f), red)) << "tile " << i << " top row";
        EXPECT_TRUE(ColumnNear(at(-1.0f, centre - 0.45f), green)) << "tile " << i << " bottom row";
    }
}
