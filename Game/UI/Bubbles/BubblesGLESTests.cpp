// The speech bubble and the popup panel on real pixels: the gameplay
// harness's engine given the OpenGL ES back end (a 3.x device behind a
// 256 x 192 headless display, Mesa's llvmpipe) and graphics start-up; the
// main camera shows 100 pixels a world unit over black. An open speech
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

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
const int kViewWidth = 256;
const int kViewHeight = 192;

// Takes the engine, its graphics and the display down after the last test.
class BubbleGraphicsStop : public ::testing::Environment
{
public:
    explicit BubbleGraphicsStop(std::unique_ptr<HeadlessDisplayGLES>& display) : m_Display(display) {}
    void TearDown() override
    {
        PlayerCleanup(true);
        m_Display.reset();
        if (HasGfxDevice())
            DestroyGfxDevice();
    }

private:
    std::unique_ptr<HeadlessDisplayGLES>& m_Display;
};

std::unique_ptr<HeadlessDisplayGLES>& BubbleDisplay()
{
    static std::unique_ptr<HeadlessDisplayGLES> display;
    return display;
}

// Empty once graphics are up; otherwise why not.
const std::string& StartBubbleGraphics()
{
    static const std::string why = []() -> std::string {
        const std::string started = gameuitest::StartGameUiPlayer();
        if (!started.empty())
            return started;
        std::unique_ptr<HeadlessDisplayGLES>& display = BubbleDisplay();
        display.reset(new HeadlessDisplayGLES(kViewWidth, kViewHeight));
        if (!display->IsReady())
            return "no OpenGL ES context on this machine";
        display->Install();
        ::testing::AddGlobalTestEnvironment(new BubbleGraphicsStop(display));
        SetSelectedRenderingAPIQuery(&visualstest::SelectVisualsGLES3);
        InstallGfxBackendGLES();
        if (HasGfxDevice())
            DestroyGfxDevice();
        GfxDevice* device = InitializeGfxDevice(0);
        if (device == nullptr || device->GetRenderer() != kGfxRendererOpenGLES3x)
            return "no OpenGL ES 3 device";
        display->AttachDevice(static_cast<GfxDeviceGLES&>(*device));
        if (!InitializeEngineGraphics())
            return "graphics start-up failed";
        // The UI layer's shaders, where the canvas's default materials find
        // them in the script mapper.
        auto* mapper = static_cast<ScriptMapper*>(GetManagerContext().GetManager(ManagerContext::kScriptMapper));
        if (mapper == nullptr)
            return "no script mapper";
        for (const char* name : {"UI/Default", "UI/DefaultETC1", "Hidden/Internal-Colored"})
        {
            ShaderAssetDesc desc;
            if (!MakeBuiltinShader(name, desc))
                return std::string("no built-in shader ") + name;
            Shader* shader = shadertest::NewShaderFromAsset(desc);
            if (shader == nullptr)
                return std::string("the built-in shader ") + name + " cannot be loaded";
            mapper->GetShaders().Add(PPtr<Shader>(shader), name);
        }
        EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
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
        qe::Camera* camera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 0.96f);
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
    // One frame drawn; the display's last frame, top row first.
    void Draw()
    {
        PlayerLoop(false, true, nullptr);
        const dynamic_array<uint8_t>& frame = BubbleDisplay()->GetLastFrame();
        picture.assign(frame.begin(), frame.end());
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

private:
    const GameUiServices* m_Previous = nullptr;
};
}  // namespace

TEST_F(GameUI_BubblesGLES, AnOpenSpeechBubbleShowsItsBackgroundWithTheTextInsideIt)
{
    ASSERT_EQ(BubbleDisplay()->GetWidth(), kViewWidth);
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
