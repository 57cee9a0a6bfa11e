// The image effect and the screenshot backdrop on real pixels: the gameplay
// harness's engine given the OpenGL ES back end (a 3.x device behind a
// headless display, Mesa's llvmpipe) and graphics start-up, the built-in
// copy shader found by name (VisualsGLESTestSupport.h); 64 x 64 render textures filled from a
// script texture of four coloured quadrants, drawn through the effect and
// read back by a script's ReadPixels. Once graphics are up they stay up for
// the rest of the test program, as they would in the player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Game/Visuals/CameraFitting.h"
#include "Game/Visuals/ScreenFitting.h"
#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"
#include "Game/Core/EventHub.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/Screen.h"

namespace qe = QuarnEngine;
using gameplaytest::GameplayWorld;

namespace
{
const int kEffectSize = 64;
const int32_t kEffectRGBA32 = 4;
const int32_t kEffectARGB32 = 5;

ManagedArrayOf<qe::Color>* EffectColorArray(const std::vector<qe::Color>& values)
{
    auto* array = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), static_cast<int32_t>(values.size())));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = values[i];
    return array;
}

// Quadrants: red bottom left, green bottom right, blue top left, white top right.
qe::Color QuadrantColor(int x, int y, int size)
{
    const bool right = x >= size / 2;
    const bool top = y >= size / 2;
    if (!top)
        return right ? qe::Color(0, 1, 0, 1) : qe::Color(1, 0, 0, 1);
    return right ? qe::Color(1, 1, 1, 1) : qe::Color(0, 0, 1, 1);
}

bool EffectNear(const qe::Color& c, const qe::Color& e)
{
    const float tolerance = 3.0f / 255.0f;
    return std::fabs(c.r - e.r) <= tolerance && std::fabs(c.g - e.g) <= tolerance && std::fabs(c.b - e.b) <= tolerance;
}

class Visuals_ImageEffectGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string& why = visualstest::StartVisualsGraphics();
        if (!why.empty())
            GTEST_SKIP() << why;
        world = std::make_unique<GameplayWorld>();
    }
    void TearDown() override
    {
        world.reset();
        EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
    }

    // A render texture holding the four quadrants.
    qe::RenderTexture* Quadrants()
    {
        qe::Texture2D* texture = quarnapi::NewTexture2D(kEffectSize, kEffectSize, kEffectRGBA32, Bool::From(false));
        static_cast<Texture2D*>(texture->m_CachedPtr)->SetFilterMode(0);
        std::vector<qe::Color> colors;
        for (int y = 0; y < kEffectSize; ++y)
            for (int x = 0; x < kEffectSize; ++x)
                colors.push_back(QuadrantColor(x, y, kEffectSize));
        texture->SetPixels(EffectColorArray(colors));
        texture->Apply();
        qe::RenderTexture* target = quarnapi::NewRenderTexture(kEffectSize, kEffectSize, 0);
        qe::Graphics::Blit(texture, target);
        return target;
    }

    static ManagedArrayOf<qe::Color>* ReadBack(qe::RenderTexture* target)
    {
        qe::Texture2D* readBack = quarnapi::NewTexture2D(kEffectSize, kEffectSize, kEffectARGB32, Bool::From(false));
        qe::RenderTexture::set_active(target);
        readBack->ReadPixels(qe::Rect(0, 0, kEffectSize, kEffectSize), 0, 0, Bool::From(false));
        qe::RenderTexture::set_active(nullptr);
        return readBack->GetPixels();
    }

    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

TEST_F(Visuals_ImageEffectGLES, WithoutAShaderTheImagePassesThroughAndAnInvertingShaderInvertsIt)
{
    ASSERT_TRUE(qe::SystemInfo::get_supportsImageEffects().IsTrue());
    qe::GameObject* object = world->MakeObject("Effect", qe::Vector2(0.0f, 0.0f));
    ImageEffectBase* effect = object->AddComponent<ImageEffectBase>();
    world->Frames(1);
    ASSERT_TRUE(effect->get_enabled().IsTrue()) << "no shader: the effect stays on";

    // Probes in each quadrant, away from their edges, compared with the source
    // as it reads back: upright, its rows where the blit put them.
    const int probes[][2] = {{5, 5}, {58, 5}, {5, 58}, {58, 58}, {20, 44}, {44, 20}};
    qe::RenderTexture* source = Quadrants();
    ManagedArrayOf<qe::Color>* before = ReadBack(source);
    ASSERT_EQ(before->length, kEffectSize * kEffectSize);
    for (const auto& p : probes)
        EXPECT_TRUE(EffectNear((*before)[p[1] * kEffectSize + p[0]], QuadrantColor(p[0], p[1], kEffectSize)))
            << "the source holds the quadrants " << p[0] << "," << p[1];
    qe::RenderTexture* destination = quarnapi::NewRenderTexture(kEffectSize, kEffectSize, 0);
    effect->OnRenderImage(source, destination);
    ManagedArrayOf<qe::Color>* copied = ReadBack(destination);
    ASSERT_EQ(copied->length, kEffectSize * kEffectSize);
    for (const auto& p : probes)
        EXPECT_TRUE(EffectNear((*copied)[p[1] * kEffectSize + p[0]], (*before)[p[1] * kEffectSize + p[0]])) << p[0] << "," << p[1];
    EXPECT_EQ(effect->material, nullptr) << "no material without a shader";

    Shader* invert = shadertest::NewShaderFromAsset(visualstest::InvertingShaderAsset());
    ASSERT_TRUE(invert->IsSupported());
    effect->shader = static_cast<qe::Shader*>(ManagedWrapperForObject(invert));
    effect->OnRenderImage(source, destination);
    ManagedArrayOf<qe::Color>* inverted = ReadBack(destination);
    for (const auto& p : probes)
    {
        const qe::Color e = (*before)[p[1] * kEffectSize + p[0]];
        EXPECT_TRUE(EffectNear((*inverted)[p[1] * kEffectSize + p[0]], qe::Color(1 - e.r, 1 - e.g, 1 - e.b, 1))) << p[0] << "," << p[1];
    }
    qe::Material* material = effect->material;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(static_cast<int32_t>(material->get_hideFlags()), 61);
    effect->set_enabled(Bool::From(false));
    EXPECT_EQ(effect->material, nullptr);
    EXPECT_FALSE(qe::Object::op_Implicit(material).IsTrue()) << "destroyed on disable";
}

TEST_F(Visuals_ImageEffectGLES, ACapturedViewBecomesTheBackdropAtTheViewsHeightAndItsLevelFollowsTheMark)
{
    qe::Camera* view = world->MakeMainCamera(qe::Vector2(0.0f, 0.0f), 5.0f);
    qe::GameObject* backdropObject = world->MakeObject("Backdrop", qe::Vector2(0.0f, 0.0f));
    qe::SpriteRenderer* backdrop = backdropObject->AddComponent<qe::SpriteRenderer>();
    ScreenshotBackdrop* shot = view->get_gameObject()->AddComponent<ScreenshotBackdrop>();
    shot->backdrop = backdrop;
    world->Frames(1);

    // The view rendered once into a render texture and read into a texture,
    // as the capture does.
    qe::RenderTexture* target = quarnapi::NewRenderTexture(kEffectSize, kEffectSize, 0);
    view->set_targetTexture(target);
    view->Render();
    qe::Texture2D* captured = quarnapi::NewTexture2D(kEffectSize, kEffectSize, 3, Bool::From(false));
    qe::RenderTexture::set_active(target);
    captured->ReadPixels(qe::Rect(0, 0, kEffectSize, kEffectSize), 0, 0, Bool::From(false));
    captured->Apply();
    view->set_targetTexture(nullptr);
    qe::RenderTexture::set_active(nullptr);

    shot->BuildBackdrop(captured);
    EXPECT_EQ(backdrop->get_sprite()->get_texture(), captured);
    const qe::Vector3 scale = backdropObject->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(scale.x, 2.0f * 5.0f / kEffectSize * 100.0f);
    EXPECT_FLOAT_EQ(scale.y, scale.x);
    EXPECT_FALSE(view->get_enabled().IsTrue());
    // As high as the view: the sprite's bounds times the scale span 2 x 5.
    EXPECT_NEAR(backdrop->get_sprite()->get_bounds().GetSize().y * scale.y, 10.0f, 1e-4f);
    // The material's level follows event V's transform: 0 at the view's
    // bottom edge, 1 at its top, unclamped beyond; other data is ignored.
    Shader* levelShader = shadertest::NewShaderFromAsset(visualstest::InvertingShaderAsset());
    backdrop->set_sharedMaterial(quarnapi::NewMaterial(static_cast<qe::Shader*>(ManagedWrapperForObject(levelShader))));
    Material& instance = *static_cast<Material*>(backdrop->get_material()->m_CachedPtr);
    qe::GameObject* mark = world->MakeObject("Mark", qe::Vector2(0.0f, 0.0f));
    ManagedString* eventV = mr::StringFromUtf8(kBackdropLevelEvent);
    const float levels[][2] = {{-5.0f, 0.0f}, {5.0f, 1.0f}, {0.0f, 0.5f}, {10.0f, 1.5f}, {-7.5f, -0.25f}};
    for (const auto& l : levels)
    {
        mark->get_transform()->set_position(qe::Vector3(3.0f, l[0], 0.0f));
        EventHub::Instance()->SendWithData(eventV, mark->get_transform());
        EXPECT_FLOAT_EQ(instance.GetFloat(FastPropertyName(kBackdropLevelProperty)), l[1]) << l[0];
    }
    EventHub::Instance()->SendWithData(eventV, mark);
    EventHub::Instance()->SendWithData(eventV, nullptr);
    EventHub::Instance()->Send(mr::StringFromUtf8("Other"));
    EXPECT_FLOAT_EQ(instance.GetFloat(FastPropertyName(kBackdropLevelProperty)), -0.25f) << "a game object is not a transform";
    qe::Transform* gone = mark->get_transform();
    world->DestroyNow(mark);
    EventHub::Instance()->SendWithData(eventV, gone);
    EXPECT_FLOAT_EQ(instance.GetFloat(FastPropertyName(kBackdropLevelProperty)), -0.25f) << "a destroyed transform";
}
