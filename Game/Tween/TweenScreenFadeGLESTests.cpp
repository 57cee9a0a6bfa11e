// The screen fade on real pixels: player-loop frames on the virtual clock,
// each followed by a camera's GUI layer drawn on the OpenGL ES device
// (llvmpipe, a 64 x 64 back buffer) over a scene cleared to a known colour
// with a GUI texture panel on its left half; then the fade object's life:
// one at a time, its depth, its texture, its destruction; and a colour
// tween of the GUI texture panel probed at progress 0, 0.5 and 1.
#include "Game/Tween/Testing/TweenFramesTestSupport.h"

#include "Game/Tween/TweenSteps.h"

#include <memory>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedGUILayer.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Tools/DataBuilder/BuiltinShaders.h"

using namespace tweentest;
namespace qe = QuarnEngine;

namespace
{
const int kFadeScreenSize = 64;
const int32_t kFadeRGBA32 = 4;
// The scene: cleared to (0.2, 0.6, 0.4); the panel is white.
const ColorRGBAf kSceneColor(0.2f, 0.6f, 0.4f, 1.0f);
const uint8_t kSceneR = 51, kSceneG = 153, kSceneB = 102;

class TweenScreenFadeGLES : public TweenFramesTest
{
protected:
    void SetUp() override
    {
        TweenFramesTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!materialtest::OpenRealDeviceGLES(m_Real, m_GLES, kFadeScreenSize, kFadeScreenSize))
            GTEST_SKIP() << "no OpenGL ES device on this machine";
        m_PassContext.reset(new materialtest::ScopedMaterialPassContext());
        ResolveStaticVertexFormats();
        ClassRegistry::BuildDerivedRanges();
        m_Manager->RebuildClassTables();
        m_Screen = new cameratest::FixedScreen(kFadeScreenSize, kFadeScreenSize);
        m_PreviousScreen = ExchangeScreenManager(m_Screen);
        CameraManager::Create();
        m_Mapper.reset(new shadertest::ScopedScriptMapper());
        ShaderAssetDesc desc;
        ASSERT_TRUE(MakeBuiltinShader("Hidden/Internal-GUITexture", desc));
        m_GUIShader = shadertest::NewShaderFromAsset(desc);
        m_Mapper->mapper->GetShaders().Add(PPtr<Shader>(m_GUIShader), "Hidden/Internal-GUITexture");
        m_Started = true;
    }
    void TearDown() override
    {
        // The fade object is made by the scripting API, not by the fixture.
        qe::GameObject* fade = TweenEngine::ScreenFadeObject();
        if (fade != nullptr && qe::Object::op_Implicit(fade).IsTrue())
        {
            if (auto* native = static_cast<GameObject*>(Object::IDToPointer(static_cast<qe::Object*>(fade)->GetInstanceIdentifier())))
                DestroyGameObjectHierarchy(*native);
        }
        TweenEngine::SetScreenFadeObject(nullptr);
        if (m_Started)
        {
            for (auto it = m_Native.rbegin(); it != m_Native.rend(); ++it)
            {
                if (Object* object = Object::IDToPointer(*it))
                    DeleteObject(object);
            }
        }
        TweenFramesTest::TearDown();
        m_PassContext.reset();
        m_GLES.reset();
        m_Real.reset();
    }
    void RegisterExtraClasses() override
    {
        ClassRegistry::EnsureClassRegistered(CLASS_GameManager);
        ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
        Camera::RegisterClass();
        GraphicsSettings::RegisterClass();
        Shader::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        GUIElement::RegisterClass();
        GUILayer::RegisterClass();
        GUITexture::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        Camera::InitializeClass();
        GUILayer::InitializeClass();
        GUITexture::InitializeClass();
    }
    void CleanupExtraClasses() override
    {
        if (!m_Started)
        {
            GUITexture::CleanupClass();
            GUILayer::CleanupClass();
            Camera::CleanupClass();
            return;
        }
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        for (int32_t classID : {int32_t(CLASS_Texture2D), int32_t(CLASS_Shader)})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            FindObjectsOfClass(classID, left, true);
            for (Object* object : left)
                DeleteObject(object);
        }
        GUITexture::CleanupClass();
        m_Mapper.reset();
        GUILayer::CleanupClass();
        CameraManager::Destroy();
        delete ExchangeScreenManager(m_PreviousScreen);
        Camera::CleanupClass();
        DestroyMeshVertexFormatManager();
    }

    GfxDeviceGLES& Device() { return *m_Real->device; }

    template<class T>
    T* MakeNative()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Native.push_back(object->GetInstanceID());
        return object;
    }

    // A camera filling the screen, with a GUI layer.
    Camera* MakeGUICamera()
    {
        GameObject* go = MakeNative<GameObject>();
        Transform* transform = MakeNative<Transform>();
        Camera* camera = MakeNative<Camera>();
        go->AddComponentInternal(transform);
        go->AddComponentInternal(camera);
        camera->Reset();
        GUILayer* layer = MakeNative<GUILayer>();
        go->AddComponentInternal(layer);
        layer->Reset();
        layer->AwakeFromLoad(kAwakeFromLoadDefault);
        go->SetActive(true);
        return camera;
    }

    // A solid texture as scripts make one.
    static qe::Texture2D* SolidTexture(const qe::Color& color)
    {
        qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, kFadeRGBA32, Bool::From(false));
        auto* pixels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
        for (int32_t i = 0; i < 16; ++i)
            pixels->Data()[i] = color;
        texture->SetPixels(pixels);
        texture->Apply();
        return texture;
    }

    // The left half of the screen at depth z: a white GUI texture.
    qe::GameObject* MakePanel(float z)
    {
        qe::GameObject* panel = MakeObject("Panel");
        panel->get_transform()->set_position(qe::Vector3(0.25f, 0.5f, z));
        panel->get_transform()->set_localScale(qe::Vector3(0.5f, 1.0f, 1.0f));
        qe::GUITexture* element = panel->AddComponent<qe::GUITexture>();
        element->set_texture(SolidTexture(qe::Color(1, 1, 1, 1)));
        element->set_color(qe::Color(1, 1, 1, 1));
        return panel;
    }

    // One frame of the player loop, then the scene and the camera's GUI
    // layer drawn and shown.
    void ShowFrame(Camera& camera)
    {
        Frames(1);
        DrawOnly(camera);
    }

    // The scene and the camera's GUI layer drawn and shown, with no frame of
    // the player loop (nothing steps the tweens).
    void DrawOnly(Camera& camera)
    {
        Device().StartFrame();
        Device().SetViewportRect(0, 0, kFadeScreenSize, kFadeScreenSize);
        Device().ClearTarget(kGfxClearAll, kSceneColor, 1.0f, 0);
        RenderCameraGUILayer(camera);
        Device().FinishFrame();
        Device().ShowFrame();
    }

    const uint8_t* Pixel(int x, int y) const { return m_Real->PixelAt(x, y); }

    static void ExpectNearZ(float z)
    {
        qe::GameObject* fade = TweenEngine::ScreenFadeObject();
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->get_transform()->get_position().z, z);
    }

    std::unique_ptr<glestest::RealDeviceGLES> m_Real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> m_GLES;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> m_PassContext;
    std::unique_ptr<shadertest::ScopedScriptMapper> m_Mapper;
    cameratest::FixedScreen* m_Screen = nullptr;
    ScreenManager* m_PreviousScreen = nullptr;
    Shader* m_GUIShader = nullptr;
    std::vector<InstanceID> m_Native;
    bool m_Started = false;
};
}  // namespace

TEST_F(TweenScreenFadeGLES, AFadeFromBlackShowsABlackFrameThenTheSceneWithinItsDuration)
{
    ASSERT_TRUE(m_GUIShader->IsSupported());
    Camera* camera = MakeGUICamera();
    MakePanel(0.0f);
    qe::GameObject* fade = TweenEngine::AddScreenFade();
    ASSERT_NE(fade, nullptr);
    // Transparent although its texture is opaque black: the scene shows.
    ShowFrame(*camera);
    EXPECT_TRUE(glestest::PixelNear(Pixel(48, 32), kSceneR, kSceneG, kSceneB, 255, 3));
    EXPECT_TRUE(glestest::PixelNear(Pixel(16, 32), 255, 255, 255, 255, 3));

    TweenEngine::StartScreenFadeFrom(1.0f, 0.5f);
    ShowFrame(*camera);
    EXPECT_TRUE(glestest::PixelNear(Pixel(48, 32), 0, 0, 0, 255, 3)) << "the first shown frame is black";
    EXPECT_TRUE(glestest::PixelNear(Pixel(16, 32), 0, 0, 0, 255, 3)) << "over the panel too";
    // Half a second of the virtual clock after the start (15 frames of
    // 1/30 s): the scene is back.
    for (int i = 1; i < 15; ++i)
        ShowFrame(*camera);
    EXPECT_TRUE(glestest::PixelNear(Pixel(48, 32), kSceneR, kSceneG, kSceneB, 255, 3)) << "the scene is back";
    EXPECT_TRUE(glestest::PixelNear(Pixel(16, 32), 255, 255, 255, 255, 3));
    // Two frames more: the tween has ended at exactly transparent.
    ShowFrame(*camera);
    ShowFrame(*camera);
    EXPECT_EQ(TweenEngine::CountTweens(), 0);
    EXPECT_EQ(fade->GetComponent<qe::GUITexture>()->get_color().a, 0.0f);
}

TEST_F(TweenScreenFadeGLES, AtDepthTenAGUITextureAtZTwentyDrawsOverTheFade)
{
    ASSERT_TRUE(m_GUIShader->IsSupported());
    Camera* camera = MakeGUICamera();
    MakePanel(20.0f);
    ASSERT_NE(TweenEngine::AddScreenFade(), nullptr);
    TweenEngine::SetScreenFadeDepth(10);
    ExpectNearZ(10.0f);
    TweenEngine::StartScreenFadeFrom(1.0f, 0.5f);
    ShowFrame(*camera);
    EXPECT_TRUE(glestest::PixelNear(Pixel(16, 32), 255, 255, 255, 255, 3)) << "the panel is drawn over the fade";
    EXPECT_TRUE(glestest::PixelNear(Pixel(48, 32), 0, 0, 0, 255, 3)) << "the fade covers the scene";

    // Back at the default depth the fade covers the panel as well: the
    // white panel darkened by the fade's present alpha.
    TweenEngine::SetScreenFadeDepth(999999);
    ShowFrame(*camera);
    const float alpha = TweenEngine::ScreenFadeObject()->GetComponent<qe::GUITexture>()->get_color().a;
    ASSERT_GT(alpha, 0.2f);
    const auto shade = static_cast<uint8_t>(255.0f * (1.0f - alpha) + 0.5f);
    const auto cover = static_cast<uint8_t>(255.0f * (alpha * alpha + (1.0f - alpha)) + 0.5f);
    EXPECT_TRUE(glestest::PixelNear(Pixel(16, 32), shade, shade, shade, cover, 3)) << "the fade is over the panel again";
}

TEST_F(TweenScreenFadeGLES, OneFadeObjectAtATimeUntilItIsDestroyed)
{
    qe::Texture2D* grey = SolidTexture(qe::Color(0.5f, 0.5f, 0.5f, 1));
    qe::GameObject* fade = TweenEngine::AddScreenFade(grey, 500);
    ASSERT_NE(fade, nullptr);
    ExpectNearZ(500.0f);
    EXPECT_EQ(fade->get_transform()->get_position().x, 0.5f);
    EXPECT_EQ(fade->get_transform()->get_position().y, 0.5f);
    qe::GUITexture* element = fade->GetComponent<qe::GUITexture>();
    ASSERT_NE(element, nullptr);
    const qe::Color made = element->get_color();
    EXPECT_EQ(made, qe::Color(0.5f, 0.5f, 0.5f, 0.0f));
    auto* native = static_cast<GUITexture*>(element->m_CachedPtr);
    EXPECT_EQ(native->GetTexture(), static_cast<Texture*>(grey->m_CachedPtr));

    // A second add changes nothing and returns none.
    EXPECT_EQ(TweenEngine::AddScreenFade(nullptr, 3), nullptr);
    ExpectNearZ(500.0f);
    EXPECT_EQ(native->GetTexture(), static_cast<Texture*>(grey->m_CachedPtr));

    // Swapping the texture; the solid screen texture has the screen's size.
    qe::Texture2D* solid = TweenEngine::MakeSolidScreenTexture(qe::Color(1, 0, 0, 1));
    EXPECT_EQ(solid->get_width(), kFadeScreenSize);
    EXPECT_EQ(solid->get_height(), kFadeScreenSize);
    EXPECT_EQ(solid->GetPixelBilinear(0.5f, 0.5f), qe::Color(1, 0, 0, 1)) << "readable";
    TweenEngine::SwapScreenFadeTexture(solid);
    EXPECT_EQ(native->GetTexture(), static_cast<Texture*>(solid->m_CachedPtr));

    // Destroyed: a later frame's add makes a new object at the default depth.
    TweenEngine::DestroyScreenFade();
    Frames(1);
    EXPECT_FALSE(qe::Object::op_Implicit(fade).IsTrue());
    TweenEngine::SetScreenFadeDepth(7);
    TweenEngine::SwapScreenFadeTexture(nullptr);
    TweenEngine::DestroyScreenFade();
    qe::GameObject* again = TweenEngine::AddScreenFade(nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, fade);
    ExpectNearZ(999999.0f);
}

TEST_F(TweenScreenFadeGLES, AGUITextureTweenedToAColourShowsItsEasedColourAtZeroHalfAndOne)
{
    ASSERT_TRUE(m_GUIShader->IsSupported());
    Camera* camera = MakeGUICamera();
    qe::GameObject* panel = MakePanel(0.0f);
    System::Collections::Hashtable* table = TweenEngine::NormalizeArgs(
        TweenEngine::MakeArgTable(Pairs({Text("color"), Boxed(qe::Color(0, 0, 1, 0.5f))})));
    table->set_Item(Text("easing"), Boxed(EasingKind::Linear));
    table->set_Item(Text("kind"), Text("color"));
    table->set_Item(Text("subkind"), Text("to"));
    TweenEngine* tween = TweenEngine::AttachTween(panel, table);
    ASSERT_TRUE(tween->PrepareValues());
    // The white texture times the panel's colour, blended by its alpha over
    // the scene's (0.2, 0.6, 0.4) (and its own alpha over the scene's 1):
    // white at 0, (0.5, 0.5, 1, 0.75) at 0.5, (0, 0, 1, 0.5) at 1; the scene
    // beside the panel unchanged.
    struct Probe
    {
        float progress;
        uint8_t r, g, b, a;
    };
    const auto shade = [](float colour, float alpha, float scene) {
        return static_cast<uint8_t>(255.0f * (colour * alpha + scene * (1.0f - alpha)) + 0.5f);
    };
    const Probe probes[] = {
        {0.0f, 255, 255, 255, 255},
        {0.5f, shade(0.5f, 0.75f, 0.2f), shade(0.5f, 0.75f, 0.6f), shade(1.0f, 0.75f, 0.4f), shade(0.75f, 0.75f, 1.0f)},
        {1.0f, shade(0.0f, 0.5f, 0.2f), shade(0.0f, 0.5f, 0.6f), shade(1.0f, 0.5f, 0.4f), shade(0.5f, 0.5f, 1.0f)},
    };
    for (const Probe& probe : probes)
    {
        SCOPED_TRACE(probe.progress);
        tween->progress = probe.progress;
        tweensteps::ApplyColor(tween);
        DrawOnly(*camera);
        const uint8_t* pixel = Pixel(16, 32);
        EXPECT_TRUE(glestest::PixelNear(pixel, probe.r, probe.g, probe.b, probe.a, 3))
            << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]) << " " << int(pixel[3]);
        EXPECT_TRUE(glestest::PixelNear(Pixel(48, 32), kSceneR, kSceneG, kSceneB, 255, 3));
    }
}
