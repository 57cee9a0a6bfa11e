// Screen, Cursor, Display, SystemInfo and LayerMask from a script's side,
// each through its managed wrapper: the screen over this platform's screen
// manager and the emulated device table, displays over a stand-in of the
// shell's surfaces, the device facts on the null device and on the OpenGL ES
// device over llvmpipe, layers over the tag manager.
#include "Runtime/ScriptingAPI/ScreenBindings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/ScriptingAPI/DisplayBindings.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/Screen.h"

using apitest::RaisedBy;
using QuarnEngine::Cursor;
using QuarnEngine::Display;
using QuarnEngine::LayerMask;
using QuarnEngine::Resolution;
using QuarnEngine::Screen;
using QuarnEngine::SystemInfo;

namespace
{
ManagedString* ScreenText(const char* text)
{
    return mr::StringFromUtf8(text);
}

std::string ScreenUtf8(ManagedString* text)
{
    return mr::StringToUtf8(text);
}

// This platform's screen manager over a screen state of the test's, with the
// idle timer and the device put back afterwards.
class ScriptingAPI_Screen : public ::testing::Test
{
protected:
    // Saves the global screen state and idle timer before anything changes them, then installs a
    // manager of its own. The state is reset to defaults before the size is set, so each test
    // starts at 640 x 480, landscape left.
    void SetUp() override
    {
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        m_SavedState = GetScreenPlatformState();
        m_IdleTimerWasEnabled = IsIdleTimerEnabled();
        // The former manager is handed back by the exchange and stays alive in m_Previous until
        // TearDown reinstalls it.
        m_Previous = ExchangeScreenManager(new ScreenManagerIPhone());
        ScreenPlatformState& state = GetScreenPlatformState();
        state = ScreenPlatformState{};
        EngineSetScreenSize(640, 480, kLandscapeLeft);
    }

    void TearDown() override
    {
        // One statement puts the former manager back and deletes the fixture's own, which the
        // exchange returns. The saved state is written afterwards, so it has the last word.
        delete ExchangeScreenManager(m_Previous);
        GetScreenPlatformState() = m_SavedState;
        SetIdleTimerEnabled(m_IdleTimerWasEnabled);
        ShellResetDeviceProfile();
    }

    // Starts from the default profile, so only the model differs. TearDown resets the profile.
    static void UseModel(const char* model)
    {
        ShellDeviceProfile profile = ShellDefaultDeviceProfile();
        profile.model = model;
        ShellSetDeviceProfile(profile);
    }

    // Dereferences without a check, which holds between SetUp and TearDown because the fixture has
    // installed a manager.
    static ScreenManager& Manager() { return *GetScreenManagerPtr(); }

private:
    ScreenManager* m_Previous = nullptr;
    ScreenPlatformState m_SavedState{};
    bool m_IdleTimerWasEnabled = true;
};

TEST_F(ScriptingAPI_Screen, TheCurrentResolutionIsTheRenderingSizeAt60Hz)
{
    const Resolution current = Screen::get_currentResolution();
    EXPECT_EQ(current.GetWidth(), 640);
    EXPECT_EQ(current.GetHeight(), 480);
    EXPECT_EQ(current.GetRefreshRate(), 60);
    EXPECT_EQ(Screen::get_width(), 640);
    EXPECT_EQ(Screen::get_height(), 480);
    // The text is asked of a copy because current is const.
    Resolution copy = current;
    EXPECT_EQ(ScreenUtf8(copy.ToString()), "640 x 480 @ 60Hz");
}

TEST_F(ScriptingAPI_Screen, DensityByDeviceGeneration)
{
    struct Case
    {
        const char* model;
        float dpi;
    };
    // A model outside the device table, here "x86_64", gives 0 for an unknown density.
    const Case cases[] = {{"iPhone2,1", 163.0f}, {"iPhone9,1", 326.0f}, {"iPad2,1", 132.0f},
                          {"iPad3,4", 264.0f},   {"iPhone9,2", 401.0f}, {"x86_64", 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        // The model changes while the same manager stays in place, so the density has to follow
        // the profile on each read.
        UseModel(c.model);
        EXPECT_EQ(Screen::get_dpi(), c.dpi);
    }
}

TEST_F(ScriptingAPI_Screen, AResolutionRequestStaysPendingSwappedToFitTheRequestedOrientation)
{
    struct Case
    {
        int32_t requestedOrientation;
        int32_t currentOrientation;
        int32_t width;
        int32_t height;
        int32_t renderWidth;
        int32_t renderHeight;
    };
    // Width and height are swapped only when their shape does not fit the orientation: 300 x 200
    // for portrait becomes 200 x 300, while 200 x 300 stays. In the first four rows the current
    // orientation contradicts the requested one and is ignored; with auto rotation in the last two
    // it decides.
    const Case cases[] = {
        {kPortrait, kLandscapeLeft, 300, 200, 200, 300},
        {kPortraitUpsideDown, kLandscapeLeft, 200, 300, 200, 300},
        {kLandscapeLeft, kPortrait, 200, 300, 300, 200},
        {kLandscapeRight, kPortrait, 300, 200, 300, 200},
        {kAutoRotation, kPortrait, 300, 200, 200, 300},
        {kAutoRotation, kLandscapeRight, 200, 300, 300, 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.requestedOrientation) + " while " + std::to_string(c.currentOrientation));
        ScreenPlatformState& state = GetScreenPlatformState();
        state.platformRequestedOrientation = c.requestedOrientation;
        state.currentOrientation = c.currentOrientation;
        Screen::SetResolution(c.width, c.height, Bool::From(true));
        EXPECT_EQ(state.requestedRenderWidth, c.renderWidth);
        EXPECT_EQ(state.requestedRenderHeight, c.renderHeight);
        EXPECT_EQ(Manager().GetRequestedFullscreen(), 1);
        // The call without a fourth argument asks for a refresh rate of 0.
        EXPECT_EQ(Manager().GetRequestedRefreshRate(), 0);
        // Pending: the size read now is the old one.
        EXPECT_EQ(Screen::get_width(), 640);
        EXPECT_EQ(Screen::get_height(), 480);
    }
    // A further call replaces the waiting request as a whole: full screen goes from 1 to 0 and the
    // rate from 0 to 30.
    Screen::SetResolution(320, 240, Bool::From(false), 30);
    EXPECT_EQ(Manager().GetRequestedFullscreen(), 0);
    EXPECT_EQ(Manager().GetRequestedRefreshRate(), 30);
}

TEST_F(ScriptingAPI_Screen, FullScreenRecordsOnlyAValueThatDiffers)
{
    // Nothing pending: the current state (windowed) counts.
    Screen::set_fullScreen(Bool::From(false));
    // The screen is windowed already, so asking for windowed leaves no request behind.
    EXPECT_EQ(Manager().GetRequestedFullscreen(), ScreenManager::kNoRequest);
    Screen::set_fullScreen(Bool::From(true));
    EXPECT_EQ(Manager().GetRequestedFullscreen(), 1);
    Screen::set_fullScreen(Bool::From(true));
    EXPECT_EQ(Manager().GetRequestedFullscreen(), 1);
    // The pending value counts now, and a differing one replaces it.
    Screen::set_fullScreen(Bool::From(false));
    // Recorded as 0 although the screen is still windowed, because the comparison was with the
    // pending 1.
    EXPECT_EQ(Manager().GetRequestedFullscreen(), 0);
    // The full-screen setter leaves the size request alone, so no width is pending.
    EXPECT_EQ(Manager().GetRequestedWidth(), ScreenManager::kNoRequest);
}

TEST_F(ScriptingAPI_Screen, TheSleepTimeoutIsTheIdleTimer)
{
    struct Case
    {
        int32_t set;
        int32_t read;
        bool idleTimerDisabled;
    };
    // The number of seconds is not kept: 0, 30 and even -2 read back as 15, and only -1 switches
    // the timer off. Having -1 twice covers the change in both directions.
    const Case cases[] = {{-1, -1, true}, {0, 15, false}, {-1, -1, true}, {30, 15, false}, {-2, 15, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        Screen::set_sleepTimeout(c.set);
        EXPECT_EQ(Screen::get_sleepTimeout(), c.read);
        // The shell reports the opposite sense: disabled is true where the timeout reads -1.
        EXPECT_EQ(ShellIsIdleTimerDisabled(), c.idleTimerDisabled);
    }
}

TEST_F(ScriptingAPI_Screen, TheCursorHasNoEffectAndIsNeverLocked)
{
    Cursor::set_visible(Bool::From(false));
    Cursor::set_visible(Bool::From(true));
    EXPECT_EQ(Cursor::get_lockState(), 0);
}

// Uses no fixture, since ScriptingAPI_Screen would install a manager.
TEST(ScriptingAPI_ScreenWithoutManager, GettersAnswerZeroAndSettersDoNothing)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    // The former manager is kept and put back at the end. The checks in between are EXPECTs, which
    // do not leave the test early, so the exchange back is reached even when one fails.
    ScreenManager* previous = ExchangeScreenManager(nullptr);
    EXPECT_EQ(Screen::get_width(), 0);
    EXPECT_EQ(Screen::get_currentResolution().GetRefreshRate(), 0);
    Screen::set_fullScreen(Bool::From(true));
    Screen::SetResolution(1, 2, Bool::From(true));
    EXPECT_EQ(Cursor::get_lockState(), 0);
    ExchangeScreenManager(previous);
}

// --- Display ---

// The shell's surfaces: sizes by handle; asking makes the surface.
std::map<void*, std::pair<int32_t, int32_t>>& Surfaces()
{
    static std::map<void*, std::pair<int32_t, int32_t>> surfaces;
    return surfaces;
}
// Counts the size queries that found a surface, which lets the test see how often the bindings
// ask.
int& SurfacesMade()
{
    static int made = 0;
    return made;
}
// Looks the handle up and writes the stored size times the scale: 320 x 240 at scale 2 gives 640 x
// 480. An unknown handle leaves both outputs untouched, so the zeros the test expects for it must
// come from the caller.
void SurfaceSize(void* display, int32_t* width, int32_t* height, int32_t scale)
{
    auto found = Surfaces().find(display);
    if (found == Surfaces().end())
        return;
    ++SurfacesMade();
    *width = found->second.first * scale;
    *height = found->second.second * scale;
}
// The system size is twice the rendering size here.
void SystemSize(void* display, int32_t* width, int32_t* height) { SurfaceSize(display, width, height, 2); }
void RenderingSize(void* display, int32_t* width, int32_t* height) { SurfaceSize(display, width, height, 1); }
// Filled by position, the system size first. Exchanged, the main display's rendering width would
// read 640 instead of 320.
const ScriptDisplayServices kStandInDisplays = {&SystemSize, &RenderingSize};

TEST(ScriptingAPI_Display, SizesComeFromEachDisplaysSurface)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    const ScriptDisplayServices* previous = SetScriptDisplayServices(&kStandInDisplays);
    // The two integers serve only as distinct addresses to use as display handles; their values do
    // not matter.
    int first = 0;
    int second = 0;
    // The null key is the handle of the main display in the default list, which is in force until
    // the list is recreated.
    Surfaces() = {{nullptr, {320, 240}}, {&first, {100, 50}}, {&second, {64, 32}}};
    SurfacesMade() = 0;

    Display* main = Display::get_main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(mr::ArrayLength(Display::get_displays()), 1);
    EXPECT_EQ(main->get_renderingWidth(), 320);
    EXPECT_EQ(main->get_renderingHeight(), 240);
    EXPECT_EQ(main->get_systemWidth(), 640);
    EXPECT_EQ(main->get_systemHeight(), 480);
    // Four getters, four queries: a size is not remembered between reads, even when width and
    // height belong to the same surface.
    EXPECT_EQ(SurfacesMade(), 4);

    // The engine lists two displays: the first is the main one.
    ManagedArrayOf<void*>* handles = static_cast<ManagedArrayOf<void*>*>(mr::ArrayNew(mr::ClassOf<void*>(), 2));
    handles->Set(0, &first);
    handles->Set(1, &second);
    // Replaces the list, so the display objects have to be fetched again; the main display is now
    // the first handle, 100 wide.
    Display::RecreateDisplayList(handles);
    ASSERT_EQ(mr::ArrayLength(Display::get_displays()), 2);
    EXPECT_EQ(Display::get_main()->get_renderingWidth(), 100);
    Display* other = Display::get_displays()->Get(1);
    EXPECT_EQ(other->get_renderingHeight(), 32);
    // The system size of the second surface: 64 times 2.
    EXPECT_EQ(other->get_systemWidth(), 128);

    // A handle the shell does not know, and no shell at all: 0 x 0.
    int unknown = 0;
    // Starting at -1 shows that the call writes both outputs even when no surface is found.
    int32_t width = -1;
    int32_t height = -1;
    Display::GetRenderingExtImpl(&unknown, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    SetScriptDisplayServices(nullptr);
    EXPECT_EQ(other->get_systemWidth(), 0);
    SetScriptDisplayServices(previous);
    // The single element is left unset and so is a null handle. This brings back the default list,
    // which matters because the handles used above are addresses of locals that end with this
    // test.
    ManagedArrayOf<void*>* defaultList = static_cast<ManagedArrayOf<void*>*>(mr::ArrayNew(mr::ClassOf<void*>(), 1));
    Display::RecreateDisplayList(defaultList);
}

TEST(ScriptingAPI_Display, RelativeMousePositionsAreNotSupported)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    // Nonzero at first, so the zeros below prove that the outputs are cleared although the call
    // reports no support.
    int32_t rx = 7;
    int32_t ry = 7;
    EXPECT_EQ(Display::RelativeMouseAtImpl(100, 200, rx, ry), 0);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
}

// --- SystemInfo ---

TEST(ScriptingAPI_SystemInfo, TheDeviceFactsComeFromThePlatformLayer)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    ShellDeviceProfile profile = ShellDefaultDeviceProfile();
    profile.model = "iPhone9,1";
    profile.deviceName = "Test's phone";
    profile.systemName = "iOS";
    profile.systemVersion = "10.3.1";
    ShellSetDeviceProfile(profile);
    // System name and version are joined by one space.
    EXPECT_EQ(ScreenUtf8(SystemInfo::get_operatingSystem()), "iOS 10.3.1");
    EXPECT_EQ(ScreenUtf8(SystemInfo::get_deviceModel()), "iPhone9,1");
    EXPECT_EQ(ScreenUtf8(SystemInfo::get_deviceName()), "Test's phone");
    EXPECT_EQ(SystemInfo::get_deviceType(), 1);
    // Compared with the platform layer's own answer, so the test does not depend on a particular
    // identifier.
    EXPECT_EQ(ScreenUtf8(SystemInfo::get_deviceUniqueIdentifier()), GetDeviceUniqueIdentifier());
    // No fixture cleans up here, so the profile is reset by hand for the tests that follow.
    ShellResetDeviceProfile();
}

TEST(ScriptingAPI_SystemInfo, ImageEffectsNeedRenderTexturesOfAnySize)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    // A copy of the record, while caps on the next line refers to the live one. What is written
    // through caps is therefore seen by SystemInfo at once and has to be undone at the end.
    const GfxDeviceCaps saved = GetGraphicsCapabilities();
    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // The null device's record: no renderer, no render textures.
    caps = GfxDeviceCaps();
    EXPECT_EQ(ScreenUtf8(SystemInfo::get_graphicsDeviceName()), "");
    EXPECT_FALSE(SystemInfo::get_supportsImageEffects().IsTrue());
    struct Case
    {
        bool renderTextures;
        int32_t npotRenderTextures;
        bool imageEffects;
    };
    // Both conditions must hold: render textures exist, and the non-power-of-two level is not 0.
    // Levels 1 and 2 count alike, and level 2 without render textures is still false.
    const Case cases[] = {{true, 0, false}, {true, 1, true}, {true, 2, true}, {false, 2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.renderTextures) + " " + std::to_string(c.npotRenderTextures));
        caps.hasRenderTextures = c.renderTextures;
        caps.npotRenderTextureSupport = c.npotRenderTextures;
        EXPECT_EQ(SystemInfo::get_supportsImageEffects().IsTrue(), c.imageEffects);
    }
    GetGraphicsCapabilities() = saved;
}

TEST(ScriptingAPI_SystemInfo, TheOpenGLESDeviceOverLlvmpipeNamesItsRenderer)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 16, 16);
    // Without a context there is no renderer to name, so the test is skipped, not failed.
    if (!real.Ready())
        GTEST_SKIP() << "no OpenGL ES context";
    const std::string name = ScreenUtf8(SystemInfo::get_graphicsDeviceName());
    EXPECT_EQ(name, GetGraphicsCapabilities().rendererString);
    // Only the first eight characters are compared, because the rest of the renderer string
    // depends on the installed driver.
    EXPECT_EQ(name.compare(0, 8, "llvmpipe"), 0) << name;
    // The back end copies its texture level: OpenGL ES 3 has full
    // non-power-of-two textures.
    EXPECT_EQ(GetGraphicsCapabilities().npotRenderTextureSupport, GetGraphicsCapabilities().npotSupport);
    EXPECT_TRUE(SystemInfo::get_supportsImageEffects().IsTrue());
}

// --- LayerMask ---

class ScriptingAPI_LayerMask : public apitest::ScriptingAPITest
{
protected:
    // Layer 9 is registered after the reset, and the tag manager enters the context only when its
    // layers are complete.
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        m_Tags = Make<TagManager>();
        m_Tags->Reset();
        m_Tags->RegisterDefaultLayer(9, "Gates");
        GetManagerContext().SetManager(ManagerContext::kTagManager, m_Tags);
    }
    void TearDown() override
    {
        // Emptied before the base teardown. The test without tags at the end of the file relies on
        // this slot being empty.
        GetManagerContext().SetManager(ManagerContext::kTagManager, nullptr);
        apitest::ScriptingAPITest::TearDown();
    }

    // Builds a managed string array from C strings. A nullptr in the list stays a null element, so
    // GetMask can be tried with one.
    static ManagedArrayOf<ManagedString*>* Names(std::initializer_list<const char*> names)
    {
        auto* array = static_cast<ManagedArrayOf<ManagedString*>*>(
            mr::ArrayNew(mr::ClassOf<ManagedString>(), static_cast<int32_t>(names.size())));
        int32_t i = 0;
        for (const char* name : names)
            array->Set(i++, name != nullptr ? ScreenText(name) : nullptr);
        return array;
    }

    TagManager* m_Tags = nullptr;
};

TEST_F(ScriptingAPI_LayerMask, NamesGiveLayersAndMasks)
{
    EXPECT_EQ(LayerMask::NameToLayer(ScreenText("Default")), 0);
    EXPECT_EQ(LayerMask::NameToLayer(ScreenText("Ignore Raycast")), 2);
    EXPECT_EQ(LayerMask::NameToLayer(ScreenText("Gates")), 9);
    EXPECT_EQ(LayerMask::NameToLayer(ScreenText("No Such Layer")), -1);
    // A null name is treated like an unknown one and does not raise.
    EXPECT_EQ(LayerMask::NameToLayer(nullptr), -1);

    // An unknown name has layer -1, which is no valid shift, so it must add no bit. Only Gates
    // counts: 1 << 9 is 512.
    EXPECT_EQ(LayerMask::GetMask(Names({"Gates", "No Such Layer"})), 1 << 9);
    // Layers 0, 4 and 9 combine to 1 + 16 + 512 = 529.
    EXPECT_EQ(LayerMask::GetMask(Names({"Default", "Water", "Gates"})), 1 | (1 << 4) | (1 << 9));
    EXPECT_EQ(LayerMask::GetMask(Names({})), 0);
    EXPECT_EQ(LayerMask::GetMask(Names({nullptr, "UI"})), 1 << 5);
    // A null array raises, unlike the null element just before, which is passed over.
    ManagedObject* raised = RaisedBy([] { LayerMask::GetMask(nullptr); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentNullException");
    // A mask with its top bit set is a negative number; the round trip must keep it unchanged.
    EXPECT_EQ(LayerMask::ToInt(LayerMask::FromInt(-5)), -5);
}

TEST(ScriptingAPI_LayerMaskWithoutTags, EveryNameIsUnknown)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    // Even a built-in name such as "Default" is unknown here, since the names come from the tag
    // manager and there is none.
    EXPECT_EQ(LayerMask::NameToLayer(ScreenText("Default")), -1);
}
}  // namespace
