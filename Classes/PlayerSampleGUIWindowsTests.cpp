// The GUI windows played through the player's own frames in this process:
// the sample bundle run by RunPlayer on the headless host at 128 x 128 with
// "-sample-gui" and a fixed frame step. Once the sample made its "SampleGUI"
// object, a host of the test's own gives it a component that declares two
// overlapping windows each frame through the windows' test call (no script
// entry declares windows): window 1, red, behind window 2, blue. A tap on
// the part of window 1 that window 2 does not cover brings window 1 to the
// front, and the next frames show red where the two overlap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Classes/PlayerOptions.h"
#include "Classes/PlayerProgram.h"
#include "Classes/Testing/PlayerEnvironment.h"
#include "Classes/Testing/PlayerRun.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/Testing/GUIWindowTestSupport.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedGUISkin.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace sampleguiwindowstest
{
namespace qe = QuarnEngine;

constexpr int kSize = 128;
constexpr const char* kAssembly = "SampleGUIWindowTests.dll";
// In GUI points (one pixel a point on this screen), from the top left.
const qe::Rect kBack(40.0f, 24.0f, 56.0f, 56.0f);
const qe::Rect kFront(64.0f, 48.0f, 56.0f, 56.0f);
// Where both lie, where only the back one lies, where only the front one.
constexpr int kOverlapX = 80, kOverlapY = 64;
constexpr int kBackOnlyX = 48, kBackOnlyY = 32;
constexpr int kFrontOnlyX = 110, kFrontOnlyY = 96;
// The frames of the tap.
constexpr int kTapFrame = 40;

struct SampleGUIWindows : qe::MonoBehaviour
{
    void OnGUI();
    static void WindowBody(int32_t id);
    // Mouse downs each window's function took.
    static int32_t& Downs(int32_t id)
    {
        static int32_t downs[3] = {};
        return downs[id];
    }
};
}  // namespace sampleguiwindowstest

QUARN_DECLARE_MANAGED_TYPE(sampleguiwindowstest::SampleGUIWindows);

namespace sampleguiwindowstest
{
// Each frame, as a script's window entry would: the current skin and its
// window style, window 1 declared under a red GUI colour, then window 2 (in
// front, as the later one) under blue.
void SampleGUIWindows::OnGUI()
{
    qe::GUISkin* skin = qe::GUI::get_skin();
    if (skin == nullptr)
        return;
    imguitest::WindowObjects objects;
    objects.function = mr::DelegateFromStatic<qe::WindowFunction>(&SampleGUIWindows::WindowBody);
    objects.skin = skin;
    objects.style = skin->get_window();
    const qe::Color saved = qe::GUI::get_color();
    qe::GUI::set_color(qe::Color(1.0f, 0.0f, 0.0f));
    imguitest::DeclareGUIWindow(1, Rectf(kBack.m_XMin, kBack.m_YMin, kBack.m_Width, kBack.m_Height), u"back", objects, false);
    qe::GUI::set_color(qe::Color(0.0f, 0.0f, 1.0f));
    imguitest::DeclareGUIWindow(2, Rectf(kFront.m_XMin, kFront.m_YMin, kFront.m_Width, kFront.m_Height), u"front", objects,
                                false);
    qe::GUI::set_color(saved);
}

// Fills the window with the white texture under the window's colour; takes
// the mouse presses inside it, as a window's controls would.
void SampleGUIWindows::WindowBody(int32_t id)
{
    qe::Event* current = qe::Event::get_current();
    const qe::EventType type = current->get_type();
    if (type == qe::EventType::Repaint)
        qe::GUI::DrawTexture(qe::Rect(0.0f, 0.0f, kBack.m_Width, kBack.m_Height), qe::Texture2D::get_whiteTexture(), 0);
    else if (type == qe::EventType::MouseDown || type == qe::EventType::MouseUp)
    {
        if (type == qe::EventType::MouseDown && id >= 1 && id <= 2)
            ++Downs(id);
        static_cast<InputEventRecord*>(current->m_Ptr)->type = InputEventRecord::kUsed;
    }
}

void RegisterTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleGUIWindows>();
}
}  // namespace sampleguiwindowstest

QUARN_DEFINE_MANAGED_TYPE(sampleguiwindowstest::SampleGUIWindows)
{
    typedef sampleguiwindowstest::SampleGUIWindows S;
    builder.Name("SampleGUIWindowTests", "SampleGUIWindows").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnGUI", &S::OnGUI, kMethodAttrPrivate);
}

namespace sampleguiwindowstest
{
namespace fs = std::filesystem;

// One shown frame, top row first, with the display's windows front first.
struct Frame
{
    std::vector<uint8_t> rgba;
    int width = 0;
    std::vector<int32_t> frontToBack;
    int32_t focusedID = -1;
    // The mouse downs each window had taken by then.
    int32_t backDowns = 0;
    int32_t frontDowns = 0;

    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    bool Near(int x, int y, int r, int g, int b) const
    {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    }
    std::string Describe(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]);
    }
};

// Keeps every shown frame; gives "SampleGUI" the windows' component once it
// exists.
class WindowsHost : public ShellHost
{
public:
    WindowsHost() : m_Previous(SetShellHost(this)) {}
    ~WindowsHost() override { SetShellHost(m_Previous); }

    void PresentFrame(const uint8_t* rgbaTopDown, int width, int height) override
    {
        Frame frame;
        frame.rgba.assign(rgbaTopDown, rgbaTopDown + static_cast<size_t>(width) * height * 4);
        frame.width = width;
        if (GUIEventDispatcher* dispatcher = GetGUIEventDispatcher())
        {
            if (const GUIWindowList* list = dispatcher->GetWindowList(0))
            {
                for (const GUIWindow* window : list->windows)
                    frame.frontToBack.push_back(window->id);
                frame.focusedID = list->focusedID;
            }
        }
        frame.backDowns = SampleGUIWindows::Downs(1);
        frame.frontDowns = SampleGUIWindows::Downs(2);
        frames.push_back(std::move(frame));
        if (addedAt >= 0)
            return;
        qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8("SampleGUI"));
        if (object == nullptr || mr::ImageLoad(kAssembly) == nullptr)
            return;
        if (object->AddComponent<SampleGUIWindows>() != nullptr)
            addedAt = static_cast<int>(frames.size());
    }

    std::vector<Frame> frames;
    // Frames shown before the component was added; -1 while it is not.
    int addedAt = -1;

private:
    ShellHost* m_Previous;
};

TEST(Shell_PlayerSampleGUIWindows, ATapOnTheBackWindowBringsItToTheFrontInTheNextFrames)
{
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-sample-gui-windows");
    ASSERT_TRUE(packed.packed) << packed.output;
    const std::string timeline = packed.folder + "/touches.txt";
    {
        std::ofstream file(timeline);
        file << kTapFrame << " 1 began " << kBackOnlyX << " " << kBackOnlyY << "\n"
             << kTapFrame + 1 << " 1 ended " << kBackOnlyX << " " << kBackOnlyY << "\n";
    }
    playertest::ScopedEnvironment environment;
    environment.UseHeadlessHome(packed.folder + "/home");
    RegisterPlayerAssemblies();
    mr::RegisterAssembly(kAssembly, &RegisterTestClasses);
    ShellGetKeyboard().Reset();

    WindowsHost host;
    std::vector<std::string> arguments = {"Quarn",       "-sample-gui", "-touch-script",     timeline,
                                          "-frame-step", "60",          "-headless-frames", "70",
                                          "-screen-width", std::to_string(kSize), "-screen-height", std::to_string(kSize)};
    const int status = playertest::PlayInProcess(arguments, packed.bundle);
    ShellGetKeyboard().Reset();
    EXPECT_EQ(status, 0);
    ASSERT_GE(host.addedAt, 1) << "the sample made no SampleGUI object";
    ASSERT_LT(host.addedAt + 5, kTapFrame) << "the windows came too late for the tap";
    ASSERT_GT(host.frames.size(), static_cast<size_t>(kTapFrame + 10));

    // Before the tap: window 2 in front, blue over the overlap; each window
    // shows its own colour where the other does not lie.
    const Frame& before = host.frames[kTapFrame - 5];
    EXPECT_EQ((std::vector<int32_t>{2, 1}), before.frontToBack);
    EXPECT_TRUE(before.Near(kOverlapX, kOverlapY, 0, 0, 255)) << before.Describe(kOverlapX, kOverlapY);
    EXPECT_TRUE(before.Near(kBackOnlyX, kBackOnlyY, 255, 0, 0)) << before.Describe(kBackOnlyX, kBackOnlyY);
    EXPECT_TRUE(before.Near(kFrontOnlyX, kFrontOnlyY, 0, 0, 255)) << before.Describe(kFrontOnlyX, kFrontOnlyY);
    EXPECT_EQ(0, before.backDowns);

    // After it: window 1 took the press, is focused and in front, red over
    // the overlap; window 2 got nothing.
    const Frame& after = host.frames[kTapFrame + 8];
    EXPECT_EQ(1, after.backDowns);
    EXPECT_EQ(0, after.frontDowns);
    EXPECT_EQ((std::vector<int32_t>{1, 2}), after.frontToBack);
    EXPECT_EQ(1, after.focusedID);
    EXPECT_TRUE(after.Near(kOverlapX, kOverlapY, 255, 0, 0)) << after.Describe(kOverlapX, kOverlapY);
    EXPECT_TRUE(after.Near(kFrontOnlyX, kFrontOnlyY, 0, 0, 255)) << after.Describe(kFrontOnlyX, kFrontOnlyY);

    std::error_code error;
    fs::remove_all(packed.folder, error);
}
}  // namespace sampleguiwindowstest
