// Test support of the game UI's picture tests: the gameplay harness's engine
// given the OpenGL ES back end (VisualsGLESTestSupport.h) with the built-in
// "UI/Default" shader, the accepting preference store installed, and a
// screen of the picture's size. Picture() draws this frame's overlay
// canvases over a grey ground into a render texture and reads it back
// upright (row 0 at the bottom). Tests only.
#pragma once

#include <cmath>
#include <string>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"
#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace gameuitest
{
namespace qe = QuarnEngine;

// The clear colour under the overlays: a grey the pictures' graphics are not.
inline const ColorRGBAf kPictureGround(0.25f, 0.25f, 0.25f, 1.0f);

// Equal within three steps of 255 in each colour channel.
inline bool NearColour(const qe::Color& a, const qe::Color& b)
{
    const float tolerance = 3.0f / 255.0f;
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

inline std::string ColourText(const qe::Color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class GameUiPictureTest : public GameUiWorldTest
{
protected:
    static constexpr int kPictureWidth = 256;
    static constexpr int kPictureHeight = 192;

    void SetUp() override
    {
        // The game UI's classes join "Game.dll" before the player starts.
        ASSERT_EQ(StartGameUiPlayer(), "");
        const std::string& why = visualstest::StartVisualsGraphics();
        if (!why.empty())
            GTEST_SKIP() << why;
        static const bool s_Shader = [] {
            ShaderAssetDesc desc;
            if (!MakeBuiltinShader("UI/Default", desc))
                return false;
            auto* mapper = static_cast<ScriptMapper*>(GetManagerContext().GetManager(ManagerContext::kScriptMapper));
            if (mapper == nullptr)
                return false;
            mapper->GetShaders().Add(PPtr<Shader>(shadertest::NewShaderFromAsset(desc)), "UI/Default");
            return true;
        }();
        ASSERT_TRUE(s_Shader) << "the built-in UI shader";
        GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        EngineSetScreenSize(kPictureWidth, kPictureHeight, 1);
        SetUpPicture();
        UseScreen(kPictureWidth, kPictureHeight);
        m_Started = true;
    }
    void TearDown() override
    {
        if (!m_Started)
            return;
        TearDownPicture();
        EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
        PlayerPrefs::SetBackend(m_PrefsBefore);
        GameUiWorldTest::TearDown();
    }
    // What a fixture sets up once the world and the screen exist, and puts
    // back before they go.
    virtual void SetUpPicture() {}
    virtual void TearDownPicture() {}

    // The screen and the picture's size.
    void UseScreen(int width, int height)
    {
        m_Width = width;
        m_Height = height;
        EngineSetScreenSize(width, height, 1);
        m_Target = quarnapi::NewRenderTexture(width, height, 0);
        m_ReadBack = quarnapi::NewTexture2D(width, height, kPictureARGB32, Bool::From(false));
    }
    ManagedArrayOf<qe::Color>* Picture()
    {
        qe::RenderTexture::set_active(m_Target);
        GfxDevice& device = GetGfxDevice();
        device.SetViewportRect(0, 0, m_Width, m_Height);
        device.ClearTarget(kGfxClearAll, kPictureGround, 1.0f, 0);
        UI::GetCanvasManagerPtr()->DrawOverlayCanvases(0);
        m_ReadBack->ReadPixels(qe::Rect(0, 0, static_cast<float>(m_Width), static_cast<float>(m_Height)), 0, 0, Bool::From(false));
        qe::RenderTexture::set_active(nullptr);
        return m_ReadBack->GetPixels();
    }
    qe::Color At(ManagedArrayOf<qe::Color>* picture, int x, int y) const { return (*picture)[y * m_Width + x]; }

private:
    static constexpr int32_t kPictureARGB32 = 5;

    bool m_Started = false;
    int m_Width = 0;
    int m_Height = 0;
    PlayerPrefsBackend* m_PrefsBefore = nullptr;
    qe::RenderTexture* m_Target = nullptr;
    qe::Texture2D* m_ReadBack = nullptr;
};
}  // namespace gameuitest
