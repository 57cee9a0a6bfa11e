// The speech bubble and the popup panel on real pixels: the gameplay
// harness's engine given the OpenGL ES back end (VisualsGLESTestSupport.h)
// with the UI layer's shaders, a 256 x 192 screen, each picture the main
// camera's render (100 pixels a world unit over black) and the frame's
// overlay pass drawn into a render texture and read back. An open speech
// bubble on its world canvas (0.01 a pixel) shows its white background and
// its label's text inside the background's box; the popup panel's
// background shows at its probe 0.8 s after a notice. Once graphics are up
// they stay up for the rest of the program, as they would in the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Core/EventHub.h"
#include "Game/Core/ResourceCache.h"
#include "Game/UI/Bubbles/Testing/BubbleScenes.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include <cmath>

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
const int kViewWidth = 256;
const int kViewHeight = 192;

// Empty once graphics are up (the visuals' start, shared by the program's
// GLES tests) with the UI layer's shaders in the script mapper, where the
// canvas's default materials find them; otherwise why not.
const std::string& StartBubbleGraphics()
{
    static const std::string why = []() -> std::string {
        const std::string started = gameuitest::StartGameUiPlayer();
        if (!started.empty())
            return started;
        const std::string& graphics = visualstest::StartVisualsGraphics();
        if (!graphics.empty())
            return graphics;
        auto* mapper = static_cast<ScriptMapper*>(GetManagerContext().GetManager(ManagerContext::kScriptMapper));
        if (mapper == nullptr)
            return "no script mapper";
        for (const char* name : {"UI/Default", "UI/DefaultETC1", "Hidden/Internal-Colored"})
        {
            if (mapper->GetShaders().FindShader(name) != nullptr)
                continue;
            ShaderAssetDesc desc;
            if (!MakeBuiltinShader(name, desc))
                return std::string("no built-in shader ") + name;
            Shader* shader = shadertest::NewShaderFromAsset(desc);
            if (shader == nullptr)
                return std::string("the built-in shader ") + name + " cannot be loaded";
            mapper->GetShaders().Add(PPtr<Shader>(shader), name);
        }
        return std::string();
    }();
    return why;
}

struct Rgb
{
    int r, g, b;
};

class GameUI_BubblesGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string& why = StartBubbleGraphics();
        if (!why.empty())
            GTEST_SKIP() << why;
        m_Previous = GetGameUiServices();
        InstallGameUiServices();
        EngineSetScreenSize(kViewWidth, kViewHeight, 1);
        world = std::make_unique<gameplaytest::GameplayWorld>();
        scenes = std::make_unique<bubbletest::BubbleScenes>(*world, true);
        camera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 0.96f);
        auto* native = static_cast<::Camera*>(ManagedObjectGetNative(camera));
        native->SetClearFlags(::Camera::kClearSolidColor);
        native->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    }
    void TearDown() override
    {
        if (world == nullptr)
            return;
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kPopupPanelPrefabPath));
        if (PopupPanel* made = PopupPanel::Current())
            world->DestroyNow(made->get_gameObject());
        world.reset();
        scenes.reset();
        SetGameUiServices(m_Previous);
        EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
    }
    // The main camera's picture (its world canvases) with this frame's
    // overlay canvases over it, in a render texture of the screen's size,
    // read back top row first.
    void Draw()
    {
        qe::RenderTexture* target = quarnapi::NewRenderTexture(kViewWidth, kViewHeight, 0);
        qe::Texture2D* readBack = quarnapi::NewTexture2D(kViewWidth, kViewHeight, 5, Bool::From(false));
        camera->set_targetTexture(target);
        camera->Render();
        camera->set_targetTexture(nullptr);
        qe::RenderTexture::set_active(target);
        GetGfxDevice().SetViewportRect(0, 0, kViewWidth, kViewHeight);
        UI::GetCanvasManagerPtr()->DrawOverlayCanvases(0);
        readBack->ReadPixels(qe::Rect(0, 0, kViewWidth, kViewHeight), 0, 0, Bool::From(false));
        qe::RenderTexture::set_active(nullptr);
        ManagedArrayOf<qe::Color>* pixels = readBack->GetPixels();
        picture.assign(static_cast<size_t>(kViewWidth) * kViewHeight * 4, 0);
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x)
            {
                const qe::Color c = (*pixels)[(kViewHeight - 1 - y) * kViewWidth + x];
                uint8_t* out = &picture[(static_cast<size_t>(y) * kViewWidth + x) * 4];
                out[0] = static_cast<uint8_t>(std::lround(c.r * 255.0f));
                out[1] = static_cast<uint8_t>(std::lround(c.g * 255.0f));
                out[2] = static_cast<uint8_t>(std::lround(c.b * 255.0f));
                out[3] = 255;
            }
    }
    Rgb At(int x, int y) const
    {
        const size_t at = (static_cast<size_t>(y) * kViewWidth + x) * 4;
        return Rgb{picture[at], picture[at + 1], picture[at + 2]};
    }
    // Pixels in the box (inclusive) for which the test holds.
    template<class Test>
    int Count(int x0, int y0, int x1, int y1, Test test) const
    {
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                count += test(At(x, y)) ? 1 : 0;
        return count;
    }

    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::unique_ptr<bubbletest::BubbleScenes> scenes;
    std::vector<uint8_t> picture;
    qe::Camera* camera = nullptr;

private:
    const GameUiServices* m_Previous = nullptr;
};
}  // namespace

TEST_F(GameUI_BubblesGLES, AnOpenSpeechBubbleShowsItsBackgroundWithTheTextInsideIt)
{
    TextBubble* bubble = scenes->MakeTextBubble(Vector2(-0.5f, 0.2f), 0.5f, false);
    bubble->get_transform()->set_localScale(Vector3(0.01f, 0.01f, 0.01f));
    bubble->label->SetColour(qe::Color(0.0f, 0.0f, 0.0f, 1.0f));
    world->Frames(1);
    bubble->Hide();
    world->Frames(30);
    bubble->Show(mr::StringFromUtf8("Hello"));
    world->Frames(90);
    ASSERT_TRUE(bubble->isOpen.IsTrue());
    Draw();
    // The background: 100 pixels a unit, its centre at (-0.5, 0.2), so at
    // pixel (78, 76) from the top left; it is the label's width + 100 wide
    // and 60 high.
    const float width = bubble->background->GetRectTransform()->get_sizeDelta().x;
    const int centreX = kViewWidth / 2 - 50;
    const int centreY = kViewHeight / 2 - 20;
    const int halfWidth = static_cast<int>(width / 2.0f);
    const auto white = [](Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; };
    const auto dark = [](Rgb c) { return c.r < 100 && c.g < 100 && c.b < 100; };
    const int x0 = centreX - halfWidth + 3, x1 = centreX + halfWidth - 3;
    const int y0 = centreY - 27, y1 = centreY + 27;
    const int box = (x1 - x0 + 1) * (y1 - y0 + 1);
    const int whites = Count(x0, y0, x1, y1, white);
    EXPECT_GT(whites, box / 2) << "the background";
    // The label's black glyphs, inside the background's box around the
    // label's place (10 right of the centre).
    EXPECT_GT(Count(centreX + 10 - 40, centreY - 15, centreX + 10 + 40, centreY + 15, dark), 30) << "the text";
    // Above the lead graphic (20 square, 30 above the centre) nothing of it.
    EXPECT_EQ(Count(0, 0, kViewWidth - 1, centreY - 42, white), 0) << "nothing of it far above its box";
    EXPECT_TRUE(dark(At(kViewWidth - 5, kViewHeight - 5))) << "the clear colour elsewhere";
}

TEST_F(GameUI_BubblesGLES, ThePopupsBackgroundShowsAtItsProbeAfterItsFade)
{
    qe::GameObject* prefab = scenes->MakePopupPrefab();
    PopupPanel* source = prefab->GetComponent<PopupPanel>();
    source->background->SetColour(qe::Color(0.2f, 0.8f, 0.8f, 1.0f));
    source->background->GetRectTransform()->set_localPosition(Vector3(0.0f, 40.0f, 0.0f));
    source->label->get_transform()->SetParent(source->background->get_transform(), Bool::From(false));
    ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kPopupPanelPrefabPath), prefab);
    PopupPanel::EnsureInstance();
    PopupPanel* panel = PopupPanel::Current();
    ASSERT_NE(panel, nullptr);
    panel->get_gameObject()->SetActive(Bool::From(true));
    world->Frames(2);
    Draw();
    const auto teal = [](Rgb c) { return std::abs(c.r - 51) <= 8 && std::abs(c.g - 204) <= 8 && std::abs(c.b - 204) <= 8; };
    EXPECT_EQ(Count(0, 0, kViewWidth - 1, kViewHeight - 1, teal), 0) << "hidden at start";
    EventHub::Instance()->SendFrom(mr::StringFromUtf8(uievent::PopupMessage), nullptr, mr::StringFromUtf8("notice"));
    world->Frames(41);
    Draw();
    // The background, (w + 260) x 80, centred 40 above the screen's centre.
    const int probeY = kViewHeight / 2 - 40;
    EXPECT_TRUE(teal(At(kViewWidth / 2 - 100, probeY))) << At(kViewWidth / 2 - 100, probeY).g;
    EXPECT_TRUE(teal(At(kViewWidth / 2 + 100, probeY + 30)));
    EXPECT_FALSE(teal(At(kViewWidth / 2, probeY + 50))) << "below it";
}
