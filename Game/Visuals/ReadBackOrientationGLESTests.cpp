// Pixels read back from a render texture come out upright, as the picture
// is: the read-back texture's rows run from the picture's bottom (its row 0)
// to its top, as every texture's do, whether a camera rendered the picture
// (Camera.Render into its target texture) or a blit drew it, and so does the
// screenshot backdrop made from such a read. On the OpenGL ES device of the
// gameplay harness (Mesa's llvmpipe, VisualsGLESTestSupport.h), with a
// sprite whose top half is red.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Game/Visuals/ScreenFitting.h"
#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace qe = QuarnEngine;
using gameplaytest::GameplayWorld;

namespace
{
const int kView = 32;  // pixels; the camera shows 4 units: 8 pixels a unit
const int32_t kRGBA32 = 4;
const int32_t kARGB32 = 5;

ShaderAssetDesc UprightSpriteShaderAsset()
{
    GlslShaderSource s;
    s.name = "Test/UprightSprite";
    s.properties = "    _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n";
    s.subShaderState = "    Cull Off\n    Lighting Off\n    ZWrite Off\n    ZTest Always\n";
    GlslPassSource pass;
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_color = a_color;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    pass.fragmentBody = "FRAG_COLOR = TEX2D(_MainTex, v_uv) * v_color;\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

bool Near(const qe::Color& a, const qe::Color& b)
{
    const float tolerance = 3.0f / 255.0f;
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

// The read-back texture's pixel at (x, y), y from its row 0.
qe::Color PixelAt(qe::Texture2D* texture, int x, int y)
{
    ManagedArrayOf<qe::Color>* pixels = texture->GetPixels();
    return (*pixels)[y * texture->get_width() + x];
}

std::string Text(const qe::Color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

const qe::Color kRed(1, 0, 0, 1);
const qe::Color kBlue(0, 0, 1, 1);

class Visuals_ReadBackOrientationGLES : public ::testing::Test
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

    // A point-sampled texture: red rows over blue rows.
    static qe::Texture2D* RedOverBlue(int32_t size)
    {
        qe::Texture2D* texture = quarnapi::NewTexture2D(size, size, kRGBA32, Bool::From(false));
        static_cast<Texture2D*>(texture->m_CachedPtr)->SetFilterMode(0);
        auto* pixels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), size * size));
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                pixels->Data()[y * size + x] = y >= size / 2 ? kRed : kBlue;
        texture->SetPixels(pixels);
        texture->Apply();
        return texture;
    }

    // The render texture read as a script reads it: made active, then
    // ReadPixels of its whole rectangle.
    static qe::Texture2D* ReadBack(qe::RenderTexture* target)
    {
        qe::Texture2D* readBack = quarnapi::NewTexture2D(kView, kView, kARGB32, Bool::From(false));
        qe::RenderTexture::set_active(target);
        readBack->ReadPixels(qe::Rect(0, 0, kView, kView), 0, 0, Bool::From(false));
        qe::RenderTexture::set_active(nullptr);
        readBack->Apply();
        return readBack;
    }

    static qe::Material* SpriteMaterial()
    {
        Shader* shader = shadertest::NewShaderFromAsset(UprightSpriteShaderAsset());
        EXPECT_TRUE(shader->IsSupported());
        return quarnapi::NewMaterial(static_cast<qe::Shader*>(ManagedWrapperForObject(shader)));
    }

    // A camera's picture of a sprite filling its view, red over blue.
    qe::Texture2D* CameraPicture()
    {
        qe::Sprite* sprite = qe::Sprite::Create(RedOverBlue(16), qe::Rect(0, 0, 16, 16), qe::Vector2(0.5f, 0.5f), 4.0f);
        EXPECT_NE(sprite, nullptr);
        qe::Material* material = SpriteMaterial();
        qe::Camera* view = world->MakeMainCamera(qe::Vector2(0.0f, 0.0f), 2.0f);
        qe::GameObject* shown = world->MakeObject("Shown", qe::Vector2(0.0f, 0.0f));
        qe::SpriteRenderer* renderer = shown->AddComponent<qe::SpriteRenderer>();
        renderer->set_sharedMaterial(material);
        renderer->set_sprite(sprite);
        world->Frames(1);
        qe::RenderTexture* target = quarnapi::NewRenderTexture(kView, kView, 0);
        view->set_targetTexture(target);
        view->Render();
        view->set_targetTexture(nullptr);
        return ReadBack(target);
    }

    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

TEST_F(Visuals_ReadBackOrientationGLES, ACamerasPictureReadsBackUpright)
{
    qe::Texture2D* picture = CameraPicture();
    // Row 0 is the picture's bottom: blue there, red at the top.
    EXPECT_TRUE(Near(PixelAt(picture, 16, kView - 4), kRed)) << Text(PixelAt(picture, 16, kView - 4));
    EXPECT_TRUE(Near(PixelAt(picture, 16, 3), kBlue)) << Text(PixelAt(picture, 16, 3));
}

TEST_F(Visuals_ReadBackOrientationGLES, ABlitReadsBackUpright)
{
    qe::RenderTexture* target = quarnapi::NewRenderTexture(kView, kView, 0);
    qe::Graphics::Blit(RedOverBlue(4), target);
    qe::Texture2D* picture = ReadBack(target);
    EXPECT_TRUE(Near(PixelAt(picture, 16, kView - 4), kRed)) << Text(PixelAt(picture, 16, kView - 4));
    EXPECT_TRUE(Near(PixelAt(picture, 16, 3), kBlue)) << Text(PixelAt(picture, 16, 3));
}

TEST_F(Visuals_ReadBackOrientationGLES, ABackdropMadeOfACapturedPictureShowsWhatTheViewShowed)
{
    // The picture captured as the game flow's screenshot captures it, made
    // the backdrop of the camera that took it.
    qe::Texture2D* picture = CameraPicture();
    qe::Camera* pictured = qe::Camera::get_main();
    ASSERT_NE(pictured, nullptr);
    qe::GameObject* backdropObject = world->MakeObject("Backdrop", qe::Vector2(20.0f, 0.0f));
    qe::SpriteRenderer* backdrop = backdropObject->AddComponent<qe::SpriteRenderer>();
    backdrop->set_sharedMaterial(SpriteMaterial());
    ScreenshotBackdrop* shot = pictured->get_gameObject()->AddComponent<ScreenshotBackdrop>();
    shot->backdrop = backdrop;
    world->Frames(1);
    shot->BuildBackdrop(picture);

    // A camera of the same view on the backdrop sees the picture as the first
    // one saw the sprite: red over blue. (A capture read upside down makes a
    // backdrop that stands upside down, and a picture of it reads upright
    // again, unlike the capture.)
    qe::Camera* backdropView = world->MakeMainCamera(qe::Vector2(20.0f, 0.0f), 2.0f);
    qe::RenderTexture* target = quarnapi::NewRenderTexture(kView, kView, 0);
    backdropView->set_targetTexture(target);
    backdropView->Render();
    backdropView->set_targetTexture(nullptr);
    qe::Texture2D* seen = ReadBack(target);
    for (const int y : {kView - 4, 3})
    {
        EXPECT_TRUE(Near(PixelAt(seen, 16, y), PixelAt(picture, 16, y)))
            << "row " << y << ": " << Text(PixelAt(seen, 16, y)) << " against " << Text(PixelAt(picture, 16, y));
    }
    EXPECT_TRUE(Near(PixelAt(seen, 16, kView - 4), kRed)) << Text(PixelAt(seen, 16, kView - 4));
    EXPECT_TRUE(Near(PixelAt(seen, 16, 3), kBlue)) << Text(PixelAt(seen, 16, 3));
}
