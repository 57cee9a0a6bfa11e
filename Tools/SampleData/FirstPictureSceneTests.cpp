// The first picture rendered in process by the player's own start-up and
// player loop on Mesa (llvmpipe) through the OpenGL ES 3 device behind a
// 128 x 128 headless display: the sample scene, a lit quad in its lower-left
// corner, one frame, and the render texture and the screen read back. Then
// the off-screen camera with one sprite on the recording device, and the
// first picture's chime on the audio kit's recording output.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kits/Audio/AudioKitHooks.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/ScriptingAPI/ParticleSystemBindings.h"
#include "Tools/SampleData/SampleSparks.h"
#include "Tools/SampleData/FirstPictureScene.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/DeferredShaderSources.h"
#include "Tools/DataBuilder/ShadowCollectorShaderSource.h"
#include "Tools/SampleData/SampleShadowCorner.h"
#include "Tools/SampleData/SampleShaders.h"
#include "Tools/SampleData/SampleSounds.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Tools/SampleData/Testing/PlayerHarnessTestSupport.h"
#include "Kits/Skeleton/SkeletonData.h"
#include "Kits/Skeleton/SkeletonPose.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Testing/EncodedImageTestSupport.h"

namespace
{
constexpr int kScreenSize = 128;

using sampletest::PlayerEnvironment;
// The player started once for the test program (its other files use it too).
const ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new PlayerEnvironment(kScreenSize));

// A pixel of a rows-from-the-bottom RGBA image, and a check within +-1.
struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the bottom

    const uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

::testing::AssertionResult PixelIs(const Image& image, int x, int y, int r, int g, int b)
{
    const uint8_t* p = image.At(x, y);
    const int expected[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(static_cast<int>(p[i]) - expected[i]) > 1)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", "
                                                 << int(p[1]) << ", " << int(p[2]) << "), expected (" << r << ", "
                                                 << g << ", " << b << ")";
    }
    return ::testing::AssertionSuccess();
}

struct Probe
{
    int x, y;
    int r, g, b;
    const char* what;
};

class SampleData_FirstPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PlayerEnvironment::Ready())
            GTEST_SKIP() << PlayerEnvironment::Failure();
        ASSERT_TRUE(CreateFirstPictureAssets(m_Assets));
        ASSERT_TRUE(CreateFirstPictureScene(m_Assets, m_Scene));
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyGameObjectHierarchy(*gameObject);
        for (Object* object : m_Objects)
            DeleteObject(object);
        DestroyFirstPicture(m_Assets, m_Scene);
    }

    // A quad of side 0.375 centred on (-0.75, -0.75) facing the camera,
    // drawn with the project's diffuse shader in (1, 0.5, 0, 1), and a
    // directional light of intensity 0.5 pointing along +z.
    void AddLitQuad()
    {
        Shader* shader = LoadShaderAsset(MakeSampleDiffuseShaderAsset());
        ASSERT_NE(shader, nullptr);
        m_Objects.push_back(shader);
        ASSERT_TRUE(shader->IsSupported());
        Material* material = Material::NewFromShader(shader, 0);
        m_Objects.insert(m_Objects.begin(), material);
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));

        Mesh* mesh = static_cast<Mesh*>(
            ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Objects.push_back(mesh);
        mesh->Reset();
        const float h = 0.375f / 2.0f;
        const Vector3f positions[4] = {{-h, -h, 0.0f}, {-h, h, 0.0f}, {h, h, 0.0f}, {h, -h, 0.0f}};
        const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(mesh->SetVertices(positions, 4));
        ASSERT_TRUE(mesh->SetNormals(normals, 4));
        ASSERT_TRUE(mesh->SetTriangles(triangles, 6, 0, true));

        GameObject* quad = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        ASSERT_NE(quad, nullptr);
        m_GameObjects.push_back(quad);
        quad->QueryComponent<Transform>()->SetLocalPositionNotify(Vector3f(-0.75f, -0.75f, 0.0f));
        quad->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        quad->QueryComponent<MeshRenderer>()->SetSharedMaterial(material->GetInstanceID());

        GameObject* sun = CreateGameObject("Sun", "Transform", "Light", nullptr);
        ASSERT_NE(sun, nullptr);
        m_GameObjects.push_back(sun);
        Light* light = sun->QueryComponent<Light>();
        light->UnshareLightData();
        light->GetSharedLightData()->m_Type = kLightDirectional;
        light->SetIntensity(0.5f);
        light->UpdateAfterChange();
    }

    void RenderFrame() { sampletest::PlayerHarness::RenderFrame(); }

    // The render texture's pixels as the device reads them (RGBA bytes,
    // rows from the bottom).
    Image ReadTarget()
    {
        Image image;
        image.width = image.height = kFirstPictureTargetSize;
        image.rgba.resize(static_cast<size_t>(image.width * image.height * 4));
        ImageRef view(image.width, image.height, image.width * 4, kTexFormatRGBA32, image.rgba.data());
        RenderTexture::SetActive(m_Assets.target, 0, 0, 0, 0);
        const bool read = GetGfxDevice().ReadPixelsToImage(0, 0, image.width, image.height, view);
        RenderTexture::SetActive(nullptr, 0, 0, 0, 0);
        return read ? image : Image();
    }

    // The last presented screen, rows from the bottom.
    Image ReadScreen()
    {
        Image image;
        HeadlessDisplayGLES& display = PlayerEnvironment::Harness().Display();
        const dynamic_array<uint8_t>& frame = display.GetLastFrame();
        image.width = display.GetWidth();
        image.height = display.GetHeight();
        if (frame.size() != static_cast<size_t>(image.width * image.height * 4))
            return Image();
        image.rgba.resize(frame.size());
        const size_t row = static_cast<size_t>(image.width) * 4;
        for (int y = 0; y < image.height; ++y)
            std::copy(frame.data() + (image.height - 1 - y) * row, frame.data() + (image.height - y) * row,
                      image.rgba.data() + y * row);
        return image;
    }

    // A pixel of yellow text over the grey background: red and green alike
    // and well above the grey, blue well below them (glyph edges blend).
    static bool IsYellowish(const uint8_t* p)
    {
        return p[0] > 100 && p[1] > 100 && std::abs(p[0] - p[1]) <= 8 && p[2] * 2 < p[0];
    }

    // The bounding box of the yellow (caption) pixels: left, bottom, right,
    // top, rows from the bottom; right < 0 when there is none.
    static std::vector<int> YellowBox(const Image& screen)
    {
        std::vector<int> box = {screen.width, screen.height, -1, -1};
        for (int y = 0; y < screen.height; ++y)
        {
            for (int x = 0; x < screen.width; ++x)
            {
                if (!IsYellowish(screen.At(x, y)))
                    continue;
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
        }
        return box;
    }

    FirstPictureAssets m_Assets;
    FirstPictureScene m_Scene;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

TEST_F(SampleData_FirstPicture, OneFrameDrawsTheSpritesAndTheLitQuadIntoTheRenderTexture)
{
    AddLitQuad();
    RenderFrame();
    const Image target = ReadTarget();
    ASSERT_EQ(target.width, kFirstPictureTargetSize);
    const Probe probes[] = {
        {24, 40, 255, 0, 0, "sprite A's red quadrant (top left)"},
        {24, 24, 0, 0, 255, "its blue quadrant"},
        {40, 24, 255, 255, 255, "its white quadrant"},
        {40, 40, 0, 128, 128, "sprite B's blue at half alpha over A's green"},
        {8, 8, 128, 64, 0, "the quad: its colour times half the light"},
        {0, 63, 64, 64, 64, "background"},
        {63, 0, 64, 64, 64, "background"},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(PixelIs(target, probe.x, probe.y, probe.r, probe.g, probe.b)) << probe.what;
}

TEST_F(SampleData_FirstPicture, TheScreenShowsTheRenderTextureInTheLowerLeftCornerAndTheSpritesBeside)
{
    RenderFrame();
    const Image screen = ReadScreen();
    ASSERT_EQ(screen.width, kScreenSize);
    const Probe probes[] = {
        {24, 40, 255, 0, 0, "the inset: sprite A's red quadrant"},
        {24, 24, 0, 0, 255, "the inset: its blue quadrant"},
        {88, 104, 255, 0, 0, "the on-screen camera's view of sprite A's red quadrant"},
        {104, 88, 255, 255, 255, "... and its white one"},
        {127, 0, 64, 64, 64, "background in the lower-right corner"},
        {127, 127, 32, 160, 32, "sprite B's green at half alpha in the upper-right corner"},
        {70, 10, 64, 64, 64, "background right of the inset"},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(PixelIs(screen, probe.x, probe.y, probe.r, probe.g, probe.b)) << probe.what;
}

TEST_F(SampleData_FirstPicture, TheCaptionIsOneYellowLineInTheBandBetweenTheCubeAndTheInset)
{
    RenderFrame();
    const Image screen = ReadScreen();
    ASSERT_EQ(screen.width, kScreenSize);
    auto yellow = [&](int x, int y) { return IsYellowish(screen.At(x, y)); };
    int left = kScreenSize, right = -1, bottom = kScreenSize, top = -1, count = 0;
    for (int y = 0; y < screen.height; ++y)
    {
        for (int x = 0; x < screen.width; ++x)
        {
            if (!yellow(x, y))
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    ASSERT_GT(count, 0) << "no yellow pixel on the screen";
    // One line of "Quarn" at the built-in font's 16 pixels: about 45 pixels
    // wide and at most a line high, its block's lower-left corner at pixel
    // (4, 67), inside the free band (rows 64 to 79 from the bottom, left
    // half), and no yellow anywhere else.
    EXPECT_GE(left, 3);
    EXPECT_LE(left, 6);
    EXPECT_GE(right - left + 1, 40);
    EXPECT_LE(right - left + 1, 56);
    EXPECT_GE(bottom, 64);
    EXPECT_LE(top, 79);
    EXPECT_GE(top - bottom + 1, 8);
    EXPECT_TRUE(PixelIs(screen, 24, 40, 255, 0, 0)) << "the inset is unchanged";
    EXPECT_TRUE(PixelIs(screen, 70, 10, 64, 64, 64)) << "background right of the inset";
}

TEST_F(SampleData_FirstPicture, ScreenTextCentresOnItsAnchorSnapsToPixelsAndScalesByTwentiethsOfTheViewport)
{
    TextRenderingPrivate::GUIText& caption = *m_Scene.caption;
    Transform& transform = *caption.GetGameObject().QueryComponent<Transform>();

    // Anchor 4: the block's centre on the transform's point (64, 96).
    caption.SetAnchor(4);
    transform.SetLocalPositionNotify(Vector3f(0.5f, 0.75f, 0.0f));
    RenderFrame();
    const Rectf centred = caption.GetScreenRect(Rectf{0, 0, 128, 128});
    EXPECT_NEAR(centred.x + centred.width / 2, 64.0f, 0.5f);
    EXPECT_NEAR(centred.y + centred.height / 2, 96.0f, 0.5f);
    // The glyphs' ink sits in the block, give or take its bearings.
    std::vector<int> box = YellowBox(ReadScreen());
    ASSERT_GE(box[2], 0);
    EXPECT_NEAR((box[0] + box[2] + 1) / 2.0f, 64.0f, 4.0f);
    EXPECT_NEAR((box[1] + box[3] + 1) / 2.0f, 96.0f, 4.0f);

    // Pixel correct, any position lands on whole pixels, moved by the pixel
    // offset in whole pixels.
    caption.SetAnchor(6);
    transform.SetLocalPositionNotify(Vector3f(0.3137f, 0.4321f, 0.0f));
    const Rectf rect = caption.GetScreenRect(Rectf{0, 0, 128, 128});
    EXPECT_EQ(rect.x, std::floor(rect.x));
    EXPECT_EQ(rect.y, std::floor(rect.y));
    EXPECT_EQ(rect.x, std::floor(0.3137f * 128 + 0.5f));
    caption.SetPixelOffset(Vector2f(3.0f, -2.0f));
    const Rectf moved = caption.GetScreenRect(Rectf{0, 0, 128, 128});
    EXPECT_EQ(moved.x, rect.x + 3.0f);
    EXPECT_EQ(moved.y, rect.y - 2.0f);
    caption.SetPixelOffset(Vector2f(0.0f, 0.0f));

    // Without pixel correction one layout unit is scale x pixel scale x 0.05
    // of the viewport: at pixel scale 1 and scale 1, 20 units span it.
    TextRenderingPrivate::Font* font = caption.GetFont();
    ASSERT_NE(font, nullptr);
    const float pixelScale = font->m_PixelScale;
    font->m_PixelScale = 1.0f;
    caption.SetPixelCorrect(false);
    transform.SetLocalPositionNotify(Vector3f(0.1f, 0.5f, 0.0f));
    const Rectf unitRect = caption.GetScreenRect(Rectf{0, 0, 128, 128});
    transform.SetLocalScaleNotify(Vector3f(0.25f, 0.25f, 1.0f));
    const Rectf quarter = caption.GetScreenRect(Rectf{0, 0, 128, 128});
    RenderFrame();
    box = YellowBox(ReadScreen());
    font->m_PixelScale = pixelScale;
    // The pixel-correct width is the block's width in layout units.
    EXPECT_NEAR(unitRect.width, rect.width / 20.0f * 128.0f, 1e-3f);
    EXPECT_NEAR(quarter.width, unitRect.width / 4.0f, 1e-3f);
    EXPECT_NEAR(quarter.x, 0.1f * 128.0f, 1e-3f);
    ASSERT_GE(box[2], 0);
    EXPECT_GE(box[0], static_cast<int>(quarter.x) - 1);
    EXPECT_LE(box[2] + 1, static_cast<int>(quarter.x + quarter.width) + 2);
    EXPECT_GE(box[2] - box[0] + 1, static_cast<int>(quarter.width * 0.75f));
}

TEST_F(SampleData_FirstPicture, TheOffscreenCameraWithOneSpriteSetsItsTargetViewportClearsAndDrawsOneQuad)
{
    // A shader pass makes its programs on the device that first draws it, and
    // the built-in shaders live for the whole program: one frame on the real
    // device first, so that later tests do not draw with programs the
    // recording device made.
    RenderFrame();
    m_Scene.spriteB->GetGameObject().SetActive(false);
    m_Scene.onscreenCamera->GetGameObject().SetActive(false);
    PlayerPrepareRenderers();

    RecordingGfxDevice recording;
    recording.SetRendererType(kGfxRendererOpenGLES3x);
    recording.scripts.MakeDynamicVBO = [&recording]() -> DynamicVBO* {
        return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(recording, 1, 0, 0);
    };
    GfxDevice* previous = SetGfxDevice(&recording);
    GetCameraManager().RenderOffscreenCameras();
    SetGfxDevice(previous);

    // The frame's target, viewport, clear and draw steps (a step repeated
    // at once counted once): the render texture (not the back buffer), its
    // full rect, the background, and one quad of 4 vertices and 6 indices.
    std::vector<std::string> steps;
    for (const RecordedGfxCall& call : recording.GetCalls())
    {
        const std::string name = call.name;
        const bool step = name == "BindRenderTargets" || name == "SetViewportRect" || name == "ClearTarget" ||
                          name.rfind("Draw", 0) == 0;
        if (call.depth != 0 || !step)
            continue;
        // Draws by their ranges (topology, first index, index count, base
        // vertex, first vertex, vertex count, instances): the buffers and
        // the declaration depend on what ran before.
        const std::string text =
            name == "DrawFromBuffers" && call.arguments.size() > 3 ? name + " " + call.arguments[3].text : call.ToString();
        if (steps.empty() || steps.back() != text)
            steps.push_back(text);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "BindRenderTargets({color [ptr], depth ptr, mip 0, face -1, slice 0, flags 0})",
                         "SetViewportRect(0, 0, 64, 64)",
                         "ClearTarget(7, (0.25, 0.25, 0.25, 1), 1, 0)",
                         "DrawFromBuffers [(0, 0, 6, 0, 0, 4, 0)]",
                     }));
}
TEST_F(SampleData_FirstPicture, EverySampleShaderProgramCompilesForBothLanguageLevels)
{
    for (const char* name : {kSampleSpriteShaderName, kSampleDiffuseShaderName, kSampleWaterShaderName})
    {
        for (const bool es3 : {true, false})
        {
            const std::vector<std::string> programs = GetSampleShaderPrograms(name, es3);
            // The diffuse shader has its Deferred, pre-pass and shadow-caster
            // passes too, the caster with its variant writing a point light's
            // cube-map distance.
            ASSERT_EQ(programs.size(), std::string(name) == kSampleDiffuseShaderName ? 6u : 1u) << name;
            for (const std::string& program : programs)
            {
                glestest::BuiltProgramGLES built(GetGfxDevice(), es3 ? 4 : 5, program, name);
                EXPECT_TRUE(built.Ready()) << name << (es3 ? " (ES 3)\n" : " (ES 2)\n") << program;
            }
        }
    }
    EXPECT_TRUE(GetSampleShaderPrograms("Sample/None", true).empty());
}

TEST_F(SampleData_FirstPicture, TheShadowReceiversPassesCompileForBothLanguageLevels)
{
    // The spot receiver's additive pass compares through a shadow sampler
    // (ES 3) or reads the depth and compares it (ES 2); the sun receiver's
    // base pass has a variant reading the screen-space mask, which the
    // collector writes (its hard and its filtered subshader) and the
    // deferred lights' mask variants read; the point receiver's additive
    // pass has a variant reading the light's cube map (a float channel on
    // ES 3, packed colour on ES 2).
    ASSERT_EQ(SampleShadowReceiverSource().passes.size(), 2u);
    const GlslShaderSource sources[] = {SampleShadowReceiverSource(), SampleSunReceiverSource(), SamplePointReceiverSource(),
                                        MakeShadowCollectorShaderSource(), MakeDeferredShadingShaderSource(),
                                        MakeLegacyDeferredShaderSource()};
    for (const GlslShaderSource& source : sources)
    {
        std::vector<GlslPassSource> passes = source.passes;
        for (const GlslSubShaderSource& more : source.moreSubShaders)
            passes.insert(passes.end(), more.passes.begin(), more.passes.end());
        for (const bool es3 : {true, false})
        {
            for (const GlslPassSource& pass : passes)
            {
                std::vector<std::pair<std::vector<std::string>, GlslPassSource>> programs = {{{}, pass}};
                for (const GlslKeywordVariant& variant : GetGlslPassVariants(pass))
                {
                    GlslPassSource program = pass;
                    program.fragmentBody = variant.fragmentBody;
                    programs.push_back({variant.keywords, program});
                }
                for (const auto& [keywords, program] : programs)
                {
                    const std::string text = MakeGlslProgram(program, es3, keywords);
                    glestest::BuiltProgramGLES built(GetGfxDevice(), es3 ? 4 : 5, text, source.name.c_str());
                    EXPECT_TRUE(built.Ready()) << source.name << (es3 ? " (ES 3)\n" : " (ES 2)\n") << text;
                }
            }
        }
    }
    EXPECT_EQ(GetGlslPassVariants(SampleSunReceiverSource().passes[0]).size(), 1u);
    EXPECT_EQ(GetGlslPassVariants(SamplePointReceiverSource().passes[1]).size(), 1u);
    EXPECT_EQ(MakeShadowCollectorShaderSource().moreSubShaders.size(), 1u);
}

TEST_F(SampleData_FirstPicture, TheBrokenShadersFragmentProgramAloneFailsToCompile)
{
    for (const bool es3 : {true, false})
    {
        const std::vector<std::string> programs = GetSampleShaderPrograms(kSampleBrokenShaderName, es3);
        ASSERT_EQ(programs.size(), 2u);
        glestest::BuiltProgramGLES whole(GetGfxDevice(), es3 ? 4 : 5, programs[0], kSampleBrokenShaderName);
        EXPECT_TRUE(whole.Ready()) << "the vertex program's entry";
        glestest::ConsoleCaptureGLES quiet;
        glestest::BuiltProgramGLES fragment(GetGfxDevice(), es3 ? 4 : 5, programs[1], kSampleBrokenShaderName);
        EXPECT_FALSE(fragment.Ready()) << "the fragment program's entry";
    }
}
}  // namespace

namespace
{
// The skeleton kit's output on the OpenGL ES back end: one region attachment
// of a 16 x 16 page (a PNG written here: blue, with an 8 x 8 patch of
// (255, 200, 100) in its top-right quarter), meshed by the kit with a tint of
// (0.5, 1, 0.5, 1) and drawn by a mesh renderer with the sample's sprite
// shader in the 64 x 64 render texture, at (0.75, -0.75), 0.375 wide: the
// patch's texels times the tint where the region lies, nothing of the page
// around it.
TEST_F(SampleData_FirstPicture, ASkeletonRegionDrawsItsPageTexelsTinted)
{
    encodedimagetest::PngFixture png;
    png.width = png.height = 16;
    png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    png.rows.resize(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool patch = x >= 8 && y < 8; // rows top first
            uint8_t* texel = png.rows.data() + (y * 16 + x) * 4;
            texel[0] = patch ? 255 : 0;
            texel[1] = patch ? 200 : 0;
            texel[2] = patch ? 100 : 255;
            texel[3] = 255;
        }
    const std::vector<uint8_t> bytes = encodedimagetest::WritePng(png);
    Texture2D* page = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    ASSERT_NE(nullptr, page);
    m_Objects.push_back(page);
    page->Reset();
    ASSERT_TRUE(LoadImageIntoTexture(*page, bytes.data(), bytes.size(), false, false));
    page->SetFilterMode(0);
    page->UpdateImageData();

    const std::string json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "patch"}],
      "skins": {"default": {"s": {"patch": {"width": 0.375, "height": 0.375}}}}})";
    const std::string atlasText = "page.png\nsize: 16,16\npatch\n  xy: 8, 0\n  size: 8, 8\n";
    auto data = std::make_shared<skel::SkeletonData>();
    auto atlas = std::make_shared<skel::AtlasData>();
    std::string error;
    ASSERT_TRUE(skel::ReadSkeletonJson(json.data(), json.size(), *data, error)) << error;
    ASSERT_TRUE(skel::ReadAtlas(atlasText.data(), atlasText.size(), *atlas, error)) << error;
    std::unique_ptr<skel::SkeletonPose> pose = skel::SkeletonPose::Create(data, atlas, error);
    ASSERT_NE(nullptr, pose) << error;
    pose->tint = skel::SkelColor{0.5f, 1.0f, 0.5f, 1.0f};
    skel::SkeletonMesh built;
    pose->BuildMesh(built);
    ASSERT_EQ(4u, built.VertexCount());

    Mesh* mesh = static_cast<Mesh*>(
        ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    m_Objects.push_back(mesh);
    mesh->Reset();
    std::vector<Vector3f> positions;
    std::vector<ColorRGBAf> colors;
    for (size_t i = 0; i < built.VertexCount(); ++i)
    {
        positions.emplace_back(built.positions[3 * i], built.positions[3 * i + 1], built.positions[3 * i + 2]);
        colors.emplace_back(built.colors[4 * i], built.colors[4 * i + 1], built.colors[4 * i + 2], built.colors[4 * i + 3]);
    }
    const std::vector<uint32_t> triangles(built.triangles.begin(), built.triangles.end());
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 4));
    ASSERT_TRUE(mesh->SetUVs(0, built.uvs.data(), 2, 4));
    ASSERT_TRUE(mesh->SetColors(colors.data(), 4));
    ASSERT_TRUE(mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, true));

    Material* material = Material::NewFromShader(m_Assets.spriteShader, 0);
    m_Objects.insert(m_Objects.begin(), material);
    material->SetTexture(FastPropertyName("_MainTex"), page);
    GameObject* rig = CreateGameObject("Rig", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    ASSERT_NE(rig, nullptr);
    m_GameObjects.push_back(rig);
    rig->QueryComponent<Transform>()->SetLocalPositionNotify(Vector3f(0.75f, -0.75f, 0.0f));
    rig->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    rig->QueryComponent<MeshRenderer>()->SetSharedMaterial(material->GetInstanceID());

    RenderFrame();
    const Image target = ReadTarget();
    ASSERT_EQ(target.width, kFirstPictureTargetSize);
    const Probe probes[] = {
        {56, 8, 128, 200, 50, "the region's centre: the patch times the tint"},
        {51, 3, 128, 200, 50, "near its bottom-left corner"},
        {61, 13, 128, 200, 50, "near its top-right corner"},
        {47, 8, 64, 64, 64, "left of it: background"},
        {56, 16, 64, 64, 64, "above it: background"},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(PixelIs(target, probe.x, probe.y, probe.r, probe.g, probe.b)) << probe.what;
}
}  // namespace

// The first picture alone with its sound: the speaker's chime through the
// audio manager on the kit's recording output at 44100 Hz, frames of the
// player loop on a virtual clock.
namespace
{
double g_SoundClock = 0.0;
double SoundClock() { return g_SoundClock; }

class SampleData_FirstPictureSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PlayerEnvironment::Ready())
            GTEST_SKIP() << PlayerEnvironment::Failure();
        m_PreviousOutput = AudioKitGetPlatformOutput();
        AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_RECORDING);
        m_Audio = static_cast<AudioManager*>(ClassRegistry::CreateObject(CLASS_AudioManager, kInstanceIDNone, kMemBaseObject,
                                                                          ObjectCreationMode::CreateDefault));
        ASSERT_NE(m_Audio, nullptr);
        m_Audio->Reset();
        m_Audio->GetSettingsForWriting().sampleRate = kSampleSoundFrequency;
        m_PreviousAudio = GetManagerContext().GetManager(ManagerContext::kAudioManager);
        GetManagerContext().SetManager(ManagerContext::kAudioManager, m_Audio);
        m_Audio->AwakeFromLoad(kAwakeFromLoadDefault);
        ASSERT_TRUE(m_Audio->IsRunning());
        g_SoundClock = 0.0;
        GetTimeManager()->SetClock(&SoundClock);
        GetTimeManager()->ResetTime(true);

        ASSERT_TRUE(CreateFirstPictureAssets(m_Assets));
        // The clips' banks go to a memory file.
        ASSERT_NE(GetFileSystemPointer(), nullptr);
        GetFileSystem().GetMemoryFileSystem();
        SampleSoundClips sounds;
        ASSERT_TRUE(MakeSampleSounds("mem:/firstpicture/sounds.resource", "mem:/firstpicture/sounds.resource", sounds));
        m_Assets.chime = sounds.chime;
        m_Loop = sounds.loop;
        // The front scenes' effects are not played here.
        for (AudioClip* effect : {sounds.gameStart, sounds.buttonClick, sounds.levelStart})
            DeleteObject(effect);
        // Loaded before the scene, so that the speaker starts at once.
        ASSERT_TRUE(m_Assets.chime->LoadAudioData());
        for (int i = 0; i < 2000 && m_Assets.chime->GetLoadState() != SoundHandleAPI::kLoadStateLoaded; ++i)
        {
            Step();
            Thread::Sleep(0.001);
        }
        ASSERT_EQ(m_Assets.chime->GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
        AudioKitClearKeptFrames(m_Audio->GetFMODSystem());
    }

    void TearDown() override
    {
        DestroyFirstPicture(m_Assets, m_Scene);
        if (m_Loop != nullptr)
            DeleteObject(m_Loop);
        if (m_Audio != nullptr)
        {
            GetManagerContext().SetManager(ManagerContext::kAudioManager, m_PreviousAudio);
            DeleteObject(m_Audio);
        }
        if (TimeManager* time = GetTimeManagerPtr())
            time->SetClock(nullptr);
        AudioKitSetPlatformOutput(m_PreviousOutput);
    }

    // One frame of the player loop at 60 frames a second, and its share of
    // the mix.
    void Step()
    {
        g_SoundClock += 1.0 / 60.0;
        sampletest::PlayerHarness::RenderFrame();
        ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(m_Audio->GetFMODSystem(), kSampleSoundFrequency / 60));
    }

    std::vector<float> Mix(int* channels)
    {
        const float* samples = nullptr;
        unsigned int frames = 0;
        EXPECT_EQ(FMOD_OK, AudioKitGetKeptFrames(m_Audio->GetFMODSystem(), &samples, &frames, channels));
        return std::vector<float>(samples, samples + static_cast<size_t>(frames) * *channels);
    }

    FirstPictureAssets m_Assets;
    FirstPictureScene m_Scene;
    AudioClip* m_Loop = nullptr;
    AudioManager* m_Audio = nullptr;
    Object* m_PreviousAudio = nullptr;
    FMOD_OUTPUTTYPE m_PreviousOutput = FMOD_OUTPUTTYPE_NONE;
};

TEST_F(SampleData_FirstPictureSound, TheSpeakerPlaysTheChimeAtHalfVolumeExactlyThenSilence)
{
    ASSERT_TRUE(CreateFirstPictureScene(m_Assets, m_Scene));
    ASSERT_NE(m_Scene.listener, nullptr);
    ASSERT_NE(m_Scene.speaker, nullptr);
    EXPECT_EQ(m_Audio->GetActiveListener(), static_cast<AudioListenerBase*>(m_Scene.listener));
    // A second and a half: the chime and a second of silence.
    for (int i = 0; i < 90; ++i)
        Step();
    int channels = 0;
    const std::vector<float> mix = Mix(&channels);
    ASSERT_EQ(channels, 2);
    size_t first = 0;
    while (first < mix.size() && mix[first] == 0.0f)
        ++first;
    const size_t start = first / 2;
    const std::vector<int16_t>& chime = SampleChimeFrames();
    ASSERT_GE(mix.size() / 2, start + kSampleChimeFrames + 22050) << "the chime started too late: frame " << start;
    for (size_t i = 0; i < static_cast<size_t>(kSampleChimeFrames) * 2; ++i)
        ASSERT_EQ(mix[start * 2 + i], static_cast<float>(chime[i]) / 32768.0f * 0.5f) << "chime sample " << i;
    for (size_t i = (start + kSampleChimeFrames) * 2; i < mix.size(); ++i)
        ASSERT_EQ(mix[i], 0.0f) << "after the chime, sample " << i;
}
}  // namespace

// The hopper's animator plays "Hop" in the player's director phases: at a
// captured 10 frames a second, the first frame held at graph time 0 (time
// scale 0), then 0.1 s a frame. Pixel columns are (x + 3) * 32 of the
// on-screen camera's 128 x 128 view of x -3 to 1; the sprite's row band is
// 96 to 127 from the bottom (y 0 to 1).
TEST_F(SampleData_FirstPicture, TheHopperHopsItsSpriteRightAndTurnsItRed)
{
    TimeManager* time = GetTimeManager();
    ASSERT_NE(nullptr, time);
    Animator& animator = *m_Scene.hopper;
    ASSERT_TRUE(animator.IsPlaying());
    const int previousCapture = time->GetCaptureFramerate();
    const float previousScale = time->GetTimeScale();
    time->SetCaptureFramerate(10);
    time->SetTimeScale(0.0f);
    const uint8_t kRed[3] = {255, 0, 0}, kBackground[3] = {64, 64, 64};
    auto red = [](int x) { return Probe{x, 112, 255, 0, 0, "red"}; };
    auto background = [](int x) { return Probe{x, 112, 64, 64, 64, "background"}; };
    (void)kRed;
    (void)kBackground;
    struct Step
    {
        double graphTime;
        std::vector<Probe> probes;
    };
    const Step steps[] = {
        // The four quadrants at x -3 to -2.
        {0.0, {{8, 120, 255, 0, 0, "red quadrant"}, {24, 120, 0, 255, 0, "green quadrant"},
               {8, 104, 0, 0, 255, "blue quadrant"}, {24, 104, 255, 255, 255, "white quadrant"}, background(33)}},
        // Red from 0.1 s, moved 0.2 to the right (its left edge at column 6.4).
        {0.1, {background(5), red(7), red(20), red(37), background(38)}},
        // Its left edge at x -2.6 (column 12.8).
        {0.2, {background(12), red(13), red(44), background(45)}},
        {0.3, {background(18), red(20)}},
        {0.4, {background(25), red(26)}},
        // From 0.5 s its left edge stays at x -2.
        {0.5, {background(31), red(32), red(63), background(64)}},
        {0.6, {background(31), red(32), red(63), background(64)}},
    };
    for (const Step& step : steps)
    {
        RenderFrame();
        time->SetTimeScale(1.0f);
        SCOPED_TRACE(step.graphTime);
        ASSERT_NE(nullptr, animator.GetPlayback());
        EXPECT_NEAR(step.graphTime, animator.GetPlayback()->GetTime(), 1e-5);
        const Image screen = ReadScreen();
        ASSERT_EQ(kScreenSize, screen.width);
        for (const Probe& probe : step.probes)
            EXPECT_TRUE(PixelIs(screen, probe.x, probe.y, probe.r, probe.g, probe.b)) << probe.what << " at " << probe.x;
    }
    time->SetCaptureFramerate(previousCapture);
    time->SetTimeScale(previousScale);
}

// The hopper culled completely over the on-screen camera: the first
// renderer below it (its sprite) is tracked, and the camera's visibility
// events decide. Moved out of view its controller is paused (its state
// stands); moved back, the frame that sees it runs one forced update of the
// frame's delta. Seen again while time stands (time scale 0), nothing is
// caught up but it plays as soon as time runs. With a second sprite below
// it, destroying one while the other is seen keeps it playing. 50 frames a
// second: 0.02 s a frame, 0.04 of the 0.5 s hop.
TEST_F(SampleData_FirstPicture, TheCulledHopperPausesOutOfViewAndCatchesUpOneFrameWhenSeenAgain)
{
    TimeManager* time = GetTimeManager();
    ASSERT_NE(nullptr, time);
    Animator& animator = *m_Scene.hopper;
    Transform& hopper = *animator.GetGameObject().QueryComponent<Transform>();
    const int previousCapture = time->GetCaptureFramerate();
    const float previousScale = time->GetTimeScale();
    time->SetCaptureFramerate(50);
    time->SetTimeScale(1.0f);
    animator.SetCullingMode(Animator::kCullCompletely);
    ASSERT_EQ(1u, animator.GetTrackedRenderers().size());
    EXPECT_EQ(m_Scene.hopSprite->GetInstanceID(), animator.GetTrackedRenderers()[0]);
    auto stateTime = [&] {
        AnimatorStateInfo info = {};
        EXPECT_TRUE(animator.GetAnimatorStateInfo(0, false, info));
        return info.m_NormalizedTime;
    };
    auto playState = [&] { return static_cast<Playable*>(animator.GetBoundPlayable())->GetPlayState(); };
    const float kFrame = 0.04f, kNear = 1e-4f;

    RenderFrame();
    RenderFrame();
    ASSERT_TRUE(animator.IsVisible()) << "the camera sees its sprite";
    float t = stateTime();
    RenderFrame();
    EXPECT_NEAR(t + kFrame, stateTime(), kNear) << "seen, it plays frame by frame";

    // Out of view: the frame it leaves still plays, and the camera's "no
    // longer seen" comes at the start of the next one; from then it stands.
    hopper.SetPositionNotify(Vector3f(20.0f, 0.5f, 0.0f));
    RenderFrame();
    RenderFrame();
    EXPECT_FALSE(animator.IsVisible());
    EXPECT_EQ(kPlayStatePaused, playState());
    t = stateTime();
    RenderFrame();
    RenderFrame();
    EXPECT_EQ(t, stateTime()) << "paused while no camera sees it";

    // Back in view: the frame that sees it catches up with its delta, once.
    hopper.SetPositionNotify(kFirstPictureHopperPosition);
    RenderFrame();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(kPlayStatePlaying, playState());
    EXPECT_NEAR(t + kFrame, stateTime(), kNear);
    EXPECT_NEAR(t + kFrame, m_Scene.hopSprite->GetGameObject().QueryComponent<Transform>()->GetLocalPosition().x, kNear)
        << "the pose written at once";
    RenderFrame();
    EXPECT_NEAR(t + 2.0f * kFrame, stateTime(), kNear);

    // Out of view, then back while the game is paused: no forced update,
    // but it plays again when time runs.
    hopper.SetPositionNotify(Vector3f(20.0f, 0.5f, 0.0f));
    RenderFrame();
    RenderFrame();
    ASSERT_EQ(kPlayStatePaused, playState());
    t = stateTime();
    time->SetTimeScale(0.0f);
    hopper.SetPositionNotify(kFirstPictureHopperPosition);
    RenderFrame();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(t, stateTime());
    EXPECT_EQ(kPlayStatePlaying, playState());
    time->SetTimeScale(1.0f);
    RenderFrame();
    EXPECT_NEAR(t + kFrame, stateTime(), kNear);

    // A second sprite below it: one of the two destroyed while the other is
    // seen leaves it seen and playing.
    GameObject* shadow = CreateGameObject("HopShadow", "Transform", "SpriteRenderer", nullptr);
    ASSERT_NE(nullptr, shadow);
    shadow->QueryComponent<Transform>()->SetParent(&hopper, Transform::kLocalPositionStays);
    shadow->QueryComponent<Transform>()->SetLocalPositionNotify(Vector3f(0.0f, 0.0f, 0.0f));
    SpriteRenderer* shadowSprite = shadow->QueryComponent<SpriteRenderer>();
    shadowSprite->SetSharedMaterial(m_Assets.spriteMaterial->GetInstanceID());
    shadowSprite->SetSprite(m_Assets.sprite->GetInstanceID());
    animator.RefreshVisibilityTracking();
    ASSERT_EQ(2u, animator.GetTrackedRenderers().size());
    RenderFrame();
    ASSERT_TRUE(m_Scene.hopSprite->IsVisible() && shadowSprite->IsVisible());
    DestroyGameObjectHierarchy(*shadow);
    EXPECT_EQ(1u, animator.GetTrackedRenderers().size());
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(kPlayStatePlaying, playState());
    t = stateTime();
    RenderFrame();
    EXPECT_NEAR(t + kFrame, stateTime(), kNear);

    time->SetCaptureFramerate(previousCapture);
    time->SetTimeScale(previousScale);
}

// The sample's sparks over the first picture, made by the sample data
// program's own functions (the soft dot, its material, the system's
// settings) and played as the sample script plays them: Play with
// children, then a rate of 24 to 40 a second through the script's curve
// conversion. 90 frames at a captured 30 frames a second, twice.
TEST_F(SampleData_FirstPicture, TheSparksRiseInTheirBandClearOfTheInsetAndTwoRunsGiveTheSameFrame)
{
    TimeManager* time = GetTimeManager();
    ASSERT_NE(nullptr, time);
    Texture2D* dot = MakeSampleSparkTexture();
    ASSERT_NE(nullptr, dot);
    m_Objects.push_back(dot);
    Material* material = MakeSampleSparksMaterial(*m_Assets.spriteShader, *dot);
    ASSERT_NE(nullptr, material);
    m_Objects.insert(m_Objects.begin(), material);

    // The hopping sprite ends its hop over the strip's left end: it is
    // left out here.
    m_Scene.hopper->GetGameObject().SetActive(false);
    const int previousCapture = time->GetCaptureFramerate();
    time->SetCaptureFramerate(30);
    auto run = [&]() -> Image {
        // Set up while its game object is inactive, as the data program
        // does.
        GameObject* sparks = CreateGameObject("Sparks", "Transform", nullptr);
        EXPECT_NE(nullptr, sparks);
        if (sparks == nullptr)
            return Image();
        sparks->SetActive(false);
        Transform& transform = *sparks->QueryComponent<Transform>();
        transform.SetLocalPositionNotify(kSampleSparksPosition);
        transform.SetLocalRotation(EulerToQuaternion(kSampleSparksEuler));
        ParticleSystem& system = *static_cast<ParticleSystem*>(ClassRegistry::CreateObject(
            CLASS_ParticleSystem, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        system.Reset();
        SetUpSampleSparks(system);
        sparks->AddComponentInternal(&system);
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(ClassRegistry::CreateObject(
            CLASS_ParticleSystemRenderer, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        renderer.Reset();
        renderer.SetSharedMaterial(material->GetInstanceID());
        sparks->AddComponentInternal(&renderer);
        sparks->SetActive(true);
        EXPECT_FALSE(system.IsPlaying()) << "not on awake";
        system.Play(true);
        const ScriptMinMaxCurve rate{3, 0.0f, nullptr, nullptr, 24.0f, 40.0f};
        EXPECT_TRUE(ScriptCurveToNative(rate, system.GetEmissionModule().rate));
        system.GetState().proceduralInvalidated = true;
        for (int i = 0; i < 90; ++i)
            RenderFrame();
        const Image screen = ReadScreen();
        DestroyGameObjectHierarchy(*sparks);
        return screen;
    };
    const Image first = run();
    const Image second = run();
    time->SetCaptureFramerate(previousCapture);
    ASSERT_EQ(kScreenSize, first.width);
    ASSERT_EQ(kScreenSize, first.height);

    // Rows from the bottom: the strip of rows 0 to 15 from the top.
    auto isBackground = [&first](int x, int y) {
        const uint8_t* p = first.At(x, y);
        return std::abs(p[0] - 64) <= 2 && std::abs(p[1] - 64) <= 2 && std::abs(p[2] - 64) <= 2;
    };
    const int left = kSampleSparksRegion[0], right = kSampleSparksRegion[2];
    const int bottom = kScreenSize - 1 - kSampleSparksRegion[3], top = kScreenSize - 1 - kSampleSparksRegion[1];
    int shown = 0;
    for (int y = bottom; y <= top; ++y)
    {
        for (int x = left; x <= right; ++x)
            shown += isBackground(x, y) ? 0 : 1;
    }
    EXPECT_GE(shown, 20) << "pixels of the sparks' strip that are not the background";
    // Nothing below the strip between the cube's place and the sprites.
    for (int y = bottom - 32; y < bottom; ++y)
    {
        for (int x = 56; x < 80; ++x)
            EXPECT_TRUE(isBackground(x, y)) << "(" << x << ", " << y << ") from the bottom";
    }
    // The inset and the far corner as they are without the sparks.
    const Probe probes[] = {
        {24, 40, 255, 0, 0, "the inset: sprite A's red quadrant"},
        {24, 24, 0, 0, 255, "the inset: its blue quadrant"},
        {127, 0, 64, 64, 64, "background in the lower-right corner"},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(PixelIs(first, probe.x, probe.y, probe.r, probe.g, probe.b)) << probe.what;
    EXPECT_TRUE(first.rgba == second.rgba) << "two runs of the same frames differ";
}
