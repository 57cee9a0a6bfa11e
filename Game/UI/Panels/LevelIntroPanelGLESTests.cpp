// The walk-through panel's tint on real pixels: the gameplay harness's
// engine given the OpenGL ES back end (VisualsGLESTestSupport.h), a camera
// of 128 x 128 pixels over 4 units, a black backdrop and a level hero whose
// sprite form (a stand-in here) is a white sprite the tint colours. Walking
// out through a gate, 0.75 s in, the hero's pixels read grey 0.4 times
// alpha 0.625 (about 0.25) over the black; at the walk's end they are black.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/UI/Panels/LevelIntroPanel.h"
#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Tools/DataBuilder/GlslShaderSource.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
const int kWalkView = 128;  // pixels; the camera shows 4 units: 32 pixels a unit
const int32_t kWalkRGBA32 = 4;
const int32_t kWalkARGB32 = 5;

// Texture times vertex colour, blended by alpha: what sprites draw with.
ShaderAssetDesc WalkSpriteShaderAsset()
{
    // Depth is neither tested nor written, so sorting order alone decides what lies on top. Over a
    // black backdrop the blend leaves colour times alpha, which is the product the test reads
    // back.
    GlslShaderSource s;
    s.name = "Test/WalkSprite";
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

// The hero's sprite form: the sprite renderer on the hero's child "Form";
// the tint is its colour.
ManagedObject* WalkFindForm(qe::GameObject* heroObject)
{
    qe::Transform* form = heroObject->get_transform()->Find(mr::StringFromUtf8("Form"));
    return form != nullptr ? form->get_gameObject()->GetComponent<qe::SpriteRenderer>() : nullptr;
}
// Poses have no picture in this test, so playing one is left empty.
void WalkFormPlay(ManagedObject*, int32_t) {}
void WalkFormTint(ManagedObject* form, float r, float g, float b, float a)
{
    if (auto* renderer = mr::As<qe::SpriteRenderer>(form))
        renderer->set_color(qe::Color(r, g, b, a));
}

// Swaps the global UI and hero form services for the length of a test and puts the earlier ones
// back afterwards.
class GameUI_LevelIntroPanelGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameuitest::StartGameUiPlayer(), "");
        // Without a usable graphics back end the test is skipped. No service has been replaced at
        // this point, so there is nothing to restore.
        const std::string& why = visualstest::StartVisualsGraphics();
        if (!why.empty())
            GTEST_SKIP() << why;
        m_UiBefore = GetGameUiServices();
        InstallGameUiServices();
        m_FormsBefore = GetHeroFormServices();
        m_Forms.findSpriteForm = &WalkFindForm;
        m_Forms.spriteFormPlay = &WalkFormPlay;
        m_Forms.spriteFormSetTint = &WalkFormTint;
        // The table is a member of the fixture and is installed by address, so it has to be taken
        // out again before the fixture goes away.
        SetHeroFormServices(&m_Forms);
        world = std::make_unique<gameplaytest::GameplayWorld>();
        // Set last, so TearDown leaves the world and the services alone when set-up stopped early.
        m_Started = true;
    }
    void TearDown() override
    {
        if (!m_Started)
            return;
        // The hero is detached first so that the controller does not keep one whose world is gone.
        // The world then goes before the services are put back, so its objects never outlive the
        // tables they were made with.
        LevelController::Instance()->SetHero(nullptr);
        world.reset();
        SetHeroFormServices(m_FormsBefore);
        SetGameUiServices(m_UiBefore);
    }

    qe::SpriteRenderer* AddSprite(qe::GameObject* object, qe::Material* material, qe::Sprite* sprite, qe::Color colour, int order)
    {
        qe::SpriteRenderer* renderer = object->AddComponent<qe::SpriteRenderer>();
        // Backdrop and hero share one material. The tint goes into the renderer's own colour, so
        // colouring the hero leaves the backdrop black.
        renderer->set_sharedMaterial(material);
        renderer->set_sprite(sprite);
        renderer->set_color(colour);
        renderer->set_sortingOrder(order);
        return renderer;
    }

    // The camera's picture, rows from the bottom.
    ManagedArrayOf<qe::Color>* Picture(qe::Camera* view)
    {
        qe::RenderTexture* target = quarnapi::NewRenderTexture(kWalkView, kWalkView, 0);
        view->set_targetTexture(target);
        view->Render();
        qe::Texture2D* readBack = quarnapi::NewTexture2D(kWalkView, kWalkView, kWalkARGB32, Bool::From(false));
        // ReadPixels copies from the active render texture, so the target must be active before
        // the read. Both it and the camera's target are cleared afterwards, so that later frames
        // do not draw into this picture.
        qe::RenderTexture::set_active(target);
        readBack->ReadPixels(qe::Rect(0, 0, kWalkView, kWalkView), 0, 0, Bool::From(false));
        qe::RenderTexture::set_active(nullptr);
        view->set_targetTexture(nullptr);
        return readBack->GetPixels();
    }
    static qe::Color At(ManagedArrayOf<qe::Color>* picture, Vector3 world)
    {
        // Shifts the world's -2 to 2 onto 0 to 4 and scales to pixels: (-1, 0) gives column 32 and
        // row 64, so index 64 * 128 + 32 = 8224. Points must lie within the view, as the index is
        // not checked.
        const int column = static_cast<int>(std::floor((world.x + 2.0f) * 32.0f));
        const int row = static_cast<int>(std::floor((world.y + 2.0f) * 32.0f));
        return (*picture)[row * kWalkView + column];
    }

    std::unique_ptr<gameplaytest::GameplayWorld> world;

private:
    bool m_Started = false;
    const GameUiServices* m_UiBefore = nullptr;
    const HeroFormServices* m_FormsBefore = nullptr;
    HeroFormServices m_Forms{};
};
}  // namespace

TEST_F(GameUI_LevelIntroPanelGLES, AWalkOutFadesTheWhiteHeroToGreyThenToBlack)
{
    qe::Texture2D* texture = quarnapi::NewTexture2D(16, 16, kWalkRGBA32, Bool::From(false));
    static_cast<Texture2D*>(texture->m_CachedPtr)->SetFilterMode(0);
    auto* pixels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16 * 16));
    // All white, so the drawn colour is the renderer's colour unchanged.
    for (int32_t i = 0; i < 16 * 16; ++i)
        pixels->Data()[i] = qe::Color(1, 1, 1, 1);
    texture->SetPixels(pixels);
    texture->Apply();
    // 16 pixels at 16 pixels a unit make a sprite one unit square.
    qe::Sprite* white = qe::Sprite::Create(texture, qe::Rect(0, 0, 16, 16), qe::Vector2(0.5f, 0.5f), 16.0f);
    ASSERT_NE(white, nullptr);
    Shader* shader = shadertest::NewShaderFromAsset(WalkSpriteShaderAsset());
    ASSERT_TRUE(shader->IsSupported());
    qe::Material* material = quarnapi::NewMaterial(static_cast<qe::Shader*>(ManagedWrapperForObject(shader)));

    qe::Camera* view = world->MakeMainCamera(Vector2(0.0f, 0.0f), 2.0f);
    qe::GameObject* backdrop = world->MakeObject("Backdrop", Vector2(0.0f, 0.0f));
    // Five units wide and high, which covers the four-unit view with room to spare.
    backdrop->get_transform()->set_localScale(Vector3(5.0f, 5.0f, 1.0f));
    AddSprite(backdrop, material, white, qe::Color(0, 0, 0, 1), 0);

    qe::GameObject* body = world->MakeBox("Hero", Vector2(-1.0f, 0.0f), Vector2(0.6f, 1.0f), "HeroLayer", "HeroTag");
    // Kept inactive while it is put together, so the hero starts with its motor and its form
    // already in place.
    body->SetActive(Bool::From(false));
    body->AddComponent<HeroMotor>();
    Hero* hero = body->AddComponent<Hero>();
    qe::GameObject* form = world->MakeObject("Form", Vector2(-1.0f, 0.0f), body);
    // Order 5 against the backdrop's 0 draws the hero on top.
    qe::SpriteRenderer* heroSprite = AddSprite(form, material, white, qe::Color(1, 1, 1, 1), 5);
    body->SetActive(Bool::From(true));
    LevelController::Instance()->SetHero(hero);
    world->Frames(1);

    qe::GameObject* gate = world->MakeObject("Gate", Vector2(0.0f, 0.0f));
    // Going out, the panel's own position plays no part: the walk runs from the hero at x -1 to
    // the far point at x 1.
    LevelIntroPanel* panel = world->MakeObject("WalkPanel", Vector2(0.0f, 0.0f), gate)->AddComponent<LevelIntroPanel>();
    panel->farPoint = world->MakeObject("Far", Vector2(1.0f, 0.0f))->get_transform();
    ManagedArrayOf<qe::Color>* before = Picture(view);
    EXPECT_NEAR(At(before, Vector3(-1.0f, 0.0f, 0.0f)).r, 1.0f, 0.02f) << "the white hero";
    // Sampled at y 1.5, well clear of the hero, who walks along y 0.
    EXPECT_NEAR(At(before, Vector3(1.0f, 1.5f, 0.0f)).r, 0.0f, 0.02f) << "the black backdrop";

    panel->WalkThroughGate(Bool::From(true));
    world->Frames(37);  // 0.75 s into the walk, the tint's last step
    const qe::Color tint = heroSprite->get_color();
    // The tolerance leaves room for the last step falling slightly before 0.75 s.
    EXPECT_NEAR(tint.r, 0.4f, 0.02f);
    EXPECT_NEAR(tint.a, 0.625f, 0.02f);
    const Vector3 walking = body->get_transform()->get_position();
    // Rules out a hero that never left or has already arrived, so the pixel below is taken in
    // mid-walk.
    ASSERT_GT(walking.x, -0.9f) << "on its way";
    ASSERT_LT(walking.x, 0.9f);
    ManagedArrayOf<qe::Color>* half = Picture(view);
    const qe::Color seen = At(half, walking);
    EXPECT_NEAR(seen.r, 0.25f, 0.02f) << "grey 0.4 at alpha 0.625 over black";
    // Compares the pixel with the colour actually set, not the ideal one, so frame timing drops
    // out and only rounding is left to allow for.
    EXPECT_NEAR(seen.r, tint.r * tint.a, 3.0f / 255.0f) << "the tint the panel wrote";
    EXPECT_NEAR(seen.g, seen.r, 1.0f / 255.0f);
    EXPECT_NEAR(seen.b, seen.r, 1.0f / 255.0f);

    // 82 frames in all. At the pace above, 37 frames for about 0.75 s, that is some 1.66 s and so
    // past the 1.5 s walk.
    world->Frames(45);
    const Vector3 end = body->get_transform()->get_position();
    EXPECT_FLOAT_EQ(end.x, 1.0f) << "at the far point";
    ManagedArrayOf<qe::Color>* after = Picture(view);
    const qe::Color gone = At(after, end);
    // Grey and alpha both fall towards 0, so their product is tiny even though the last step comes
    // just before the end. Over a black backdrop this reads the same whether the hero is black or
    // transparent.
    EXPECT_NEAR(gone.r, 0.0f, 3.0f / 255.0f) << "black at the walk's end";
    EXPECT_NEAR(gone.g, 0.0f, 3.0f / 255.0f);
    EXPECT_NEAR(gone.b, 0.0f, 3.0f / 255.0f);
}
