/*
 * Checks how displays follow their screens, size their surfaces and rebuild GL buffers, using a
 * fake display whose GL calls can be counted. The connection tests build screens and connections
 * directly, while the manager tests first set up a FakeDisplay, which supplies the main screen and
 * its connection. Further screens come in through ShellConnectScreen, get their view and surface
 * when a size is first asked for, and are disconnected before the test ends, because the screen
 * list is shared beyond one test. Where a LogCapture is used it is declared before the display, so
 * it also outlives the display's teardown.
 */
#include "Classes/Quarn/DisplayManager.h"

#include "Classes/Quarn/Testing/DisplayTestSupport.h"
#include "Classes/ShellEngineServices.h"
#include "Runtime/ScriptingAPI/DisplayBindings.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Player/DisplayEntryPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using displaytest::Params;

namespace
{
// Matches the whole text and the assert type, so the same words logged as a plain message or as
// part of a longer one do not count.
bool LoggedAssertion(const LogCapture& log, const std::string& message)
{
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.type == LogType_Assert && entry.message == message)
            return true;
    }
    return false;
}

// The GL names and engine records of a surface, to tell what a re-creation
// rebuilt (the fake hands out a fresh name for every generation).
struct SurfaceNames
{
    uint32_t display, displayColor, target, targetTexture, msaa, depth;
    GfxRenderSurface* engineColor;

    // Copies the values at the moment of the call. The record itself is updated in place by a
    // re-creation, so keeping a reference to it would compare the new names with themselves.
    explicit SurfaceNames(const QuarnDisplaySurfaceGLES& s)
        : display(s.displayFramebuffer), displayColor(s.displayColorRenderbuffer), target(s.targetFramebuffer),
          targetTexture(s.targetColorRT), msaa(s.msaaFramebuffer), depth(s.depthRenderbuffer),
          engineColor(s.engineColorBuffer)
    {
    }
};
}

TEST(Shell_DisplayConnection, ScreenScaleIsTheNativeScaleWhenAnsweredAndANumber)
{
    struct Case
    {
        bool answersNative;
        float native, scale, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A native scale that is not a number gives 1, not the plain scale of 3. In the last case the
    // native 2 is ignored because the screen does not answer one, so the plain 3 is used.
    for (const Case& c : {Case{true, 2.608f, 3.0f, 2.608f}, Case{true, nan, 3.0f, 1.0f}, Case{false, 2.0f, 3.0f, 3.0f}})
    {
        ShellScreenDesc desc;
        desc.boundsWidth = 10;
        desc.boundsHeight = 10;
        desc.answersNativeScale = c.answersNative;
        desc.nativeScale = c.native;
        desc.scale = c.scale;
        ShellScreen screen(desc);
        EXPECT_EQ(ScreenScale(&screen), c.expected);
    }
}

TEST(Shell_DisplayConnection, AConnectionRunsThePreferredModeWithOverscanTwo)
{
    ShellScreenDesc desc;
    desc.boundsWidth = 320;
    desc.boundsHeight = 480;
    desc.scale = 2;
    desc.preferredModeWidth = 750;
    desc.preferredModeHeight = 1334;
    ShellScreen screen(desc);
    // Before a connection exists the current mode is the bounds times the scale, 320 * 2 = 640.
    // Constructing the connection is what switches the screen to its preferred mode.
    EXPECT_EQ(screen.GetCurrentModeWidth(), 640.0f);
    DisplayConnection connection(&screen);
    EXPECT_EQ(screen.GetCurrentModeWidth(), 750.0f);
    EXPECT_EQ(screen.GetOverscanCompensation(), 2);
    EXPECT_EQ(connection.GetScreenWidth(), 750.0);
    EXPECT_EQ(connection.GetScreenHeight(), 1334.0);
    EXPECT_FALSE(connection.NeedsRecreateSurface());
    // -1 is the value before any rendering size has been requested, so it cannot be confused with
    // a real size.
    EXPECT_EQ(connection.GetRequestedRenderingWidth(), -1.0);

    // Given a view, the size is the view's rounded bounds times its scale.
    QuarnView* view = QUARN_NEW(QuarnView, kMemDefault)(320.4f, 479.6f, false);
    // The order of rounding and scaling shows in these numbers: 320.4 rounds to 320 and 479.6 to
    // 480, then doubling gives 640 and 960. Scaling first would give 640.8 and 959.2, which round
    // to 641 and 959.
    view->SetContentScaleFactor(2.0f);
    connection.CreateWithWindow(nullptr, view);
    // The connection has retained the view, so the test gives up its own reference here and the
    // connection's destructor drops the last one.
    view->Release();
    EXPECT_EQ(connection.GetScreenWidth(), 640.0);
    EXPECT_EQ(connection.GetScreenHeight(), 960.0);
}

TEST(Shell_DisplayManager, MisuseIsReportedAsAssertions)
{
    LogCapture log;
    displaytest::FakeDisplay display(2, 64, 48);
    DisplayManager& manager = DisplayManager::Instance();

    // The manager exists by now, since Instance() creates it on first use, so this call must
    // report and change nothing.
    DisplayManager::Initialize();
    EXPECT_TRUE(LoggedAssertion(log, "[DisplayManager Initialize] called after creating handler"));
    EXPECT_EQ(&DisplayManager::Instance(), &manager) << "the existing manager stays";

    int notAScreen = 0;
    // The key is an untyped pointer, so any address compiles; only the address of a registered
    // screen finds a connection.
    EXPECT_EQ(manager[&notAScreen], nullptr);
    EXPECT_TRUE(LoggedAssertion(log, "DisplayManager allows only UIScreen as subscript"));
    EXPECT_EQ(manager[display.Screen()], manager.GetMainDisplay());

    display.Main().CreateView(true);
    EXPECT_TRUE(LoggedAssertion(log, "DisplayConnection for mainScreen should be created with createWithWindow:andView:"));

    // The typed getters look at the api field of the record, so a surface has to exist first. The
    // display was set up with API code 2, which makes the GLES getter succeed and the Metal one
    // assert and return null.
    RecreateMainDisplaySurface(Params());
    EXPECT_NE(display.Main().GetSurfaceGLES(), nullptr);
    EXPECT_EQ(display.Main().GetSurfaceMTL(), nullptr);
    EXPECT_TRUE(LoggedAssertion(log, "_surface->api == apiMetal"));
}

TEST(Shell_DisplayManager, RecreationRebuildsOnlyWhatItsInputsChanged)
{
    LogCapture log;
    displaytest::FakeDisplay display(2, 64, 48);
    // The arguments follow the field order of RenderingSurfaceParams: samples, width, height,
    // sRGB, depth disabled. 32 x 24 differs from the 64 x 48 screen, so this starts with an
    // off-screen target.
    RecreateMainDisplaySurface(Params(0, 32, 24));
    DisplayConnection& main = display.Main();
    // This reference stays good through the re-creations below because the record is made once and
    // then refilled.
    QuarnDisplaySurfaceGLES& surface = display.Surface();

    // sRGB alone rebuilds nothing.
    SurfaceNames before(surface);
    // Drops the calls made by the first creation, so the zero counts below speak for the sRGB
    // change alone.
    display.Calls().ClearCalls();
    main.RecreateSurface(Params(0, 32, 24, 1));
    EXPECT_EQ(surface.srgb, 1);
    EXPECT_EQ(display.Calls().Count("glGenFramebuffers"), 0);
    EXPECT_EQ(display.Calls().Count("glGenRenderbuffers"), 0);
    EXPECT_EQ(display.Calls().Count("glGenTextures"), 0);

    // A new view size at the same rendering size rebuilds the display, the
    // target and the depth buffers.
    before = SurfaceNames(surface);
    // The system size follows the view and the target size follows the parameters, so after this
    // call they are 80 x 60 and 32 x 24.
    main.GetView()->SetBounds(80, 60);
    main.RecreateSurface(Params(0, 32, 24, 1));
    EXPECT_EQ(surface.systemWidth, 80u);
    EXPECT_EQ(surface.targetWidth, 32u);
    EXPECT_NE(surface.displayFramebuffer, before.display);
    EXPECT_NE(surface.displayColorRenderbuffer, before.displayColor);
    EXPECT_NE(surface.targetFramebuffer, before.target);
    EXPECT_NE(surface.targetColorRT, before.targetTexture);
    EXPECT_NE(surface.depthRenderbuffer, before.depth);
    EXPECT_EQ(surface.engineColorBuffer, before.engineColor) << "engine records are reused";
    EXPECT_EQ(surface.systemColorBuffer->width, 80);

    // A depth choice alone rebuilds the depth buffer only.
    before = SurfaceNames(surface);
    main.RecreateSurface(Params(0, 32, 24, 1, 1));
    EXPECT_EQ(surface.targetFramebuffer, before.target);
    EXPECT_EQ(surface.displayFramebuffer, before.display);
    // With depth disabled the old buffer goes and no new one takes its place, so the name is 0
    // rather than a fresh one.
    EXPECT_EQ(surface.depthRenderbuffer, 0u);

    // The rendering size equal to the screen: no off-screen target and no
    // system surface.
    main.RecreateSurface(Params(0, 80, 60));
    EXPECT_EQ(surface.targetColorRT, 0u);
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(surface.systemDepthBuffer, nullptr);
}

TEST(Shell_DisplayManager, SamplesWithoutMSAASupportAreStoredAsNone)
{
    LogCapture log;
    displaytest::FakeDisplay display(2, 64, 48, true, true, false);
    RecreateMainDisplaySurface(Params(4));
    // The record keeps the count really in effect, 0, not the 4 that was asked for.
    EXPECT_EQ(display.Surface().sampleCount, 0);
    EXPECT_EQ(display.Surface().msaaFramebuffer, 0u);
    EXPECT_EQ(display.Calls().Count("glRenderbufferStorageMultisample"), 0);
    // Asking for 4 again is no change while MSAA is unsupported.
    const uint32_t depth = display.Surface().depthRenderbuffer;
    // The request has to be brought down to 0 before it is compared with the record. Comparing the
    // raw 4 with the stored 0 would look like a change and rebuild the buffers on every call.
    display.Main().RecreateSurface(Params(4));
    EXPECT_EQ(display.Surface().depthRenderbuffer, depth);
}

TEST(Shell_DisplayManager, ScreensConnectAndDisconnectWithTheEnginesDisplayList)
{
    LogCapture log;
    displaytest::FakeDisplay display(2, 64, 48);
    DisplayManager& manager = DisplayManager::Instance();
    EXPECT_EQ(manager.GetDisplayCount(), 1);

    ShellScreenDesc desc;
    desc.boundsWidth = 40;
    desc.boundsHeight = 30;
    desc.scale = 2;
    desc.nativeScale = 2;
    ShellScreen* second = ShellConnectScreen(desc);
    EXPECT_EQ(manager.GetDisplayCount(), 2);
    ASSERT_NE(manager[second], nullptr);
    EXPECT_EQ(manager[second]->GetView(), nullptr) << "a view is made on first use";
    EXPECT_EQ(GetDisplayListCount(), 2);

    // Being in the list is not the same as being active: the second screen is counted already, but
    // has no view yet.
    EXPECT_TRUE(IsDisplayActive(0));
    EXPECT_FALSE(IsDisplayActive(1));
    EXPECT_EQ(GetDisplayRecord(8), nullptr);
    EXPECT_EQ(GetDisplayRecord(-1), nullptr);
    EXPECT_EQ(GetDisplayRecord(2), nullptr) << "beyond the connected screens";
    int32_t cameraWidth = 0, cameraHeight = 0;
    EXPECT_TRUE(GetDisplayRenderingSize(1, cameraWidth, cameraHeight)) << "cameras ask the display records";
    // 40 points times the native scale of 2.
    EXPECT_EQ(cameraWidth, 80);

    int width = 0, height = 0;
    ShellGetDisplayRenderingResolution(second, &width, &height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);
    DisplayConnection* connection = manager[second];
    ASSERT_NE(connection->GetView(), nullptr) << "made on first use";
    EXPECT_FLOAT_EQ(connection->GetView()->GetContentScaleFactor(), 2.0f);
    EXPECT_TRUE(connection->GetWindow()->IsKeyAndVisible());
    EXPECT_TRUE(ShellIsDisplayAvailable(second));

    ShellDisconnectScreen(second);
    EXPECT_EQ(manager.GetDisplayCount(), 1);
    EXPECT_EQ(GetDisplayListCount(), 1);
    EXPECT_EQ(ShellGetDisplayCount(), 1);
}

TEST(Shell_DisplayManager, ScriptsMeasureTheSurfacesOfTheShellsScreens)
{
    LogCapture log;
    displaytest::FakeDisplay display(2, 64, 48);
    InstallShellEngineServices(nullptr);
    ShellScreenDesc desc;
    desc.boundsWidth = 40;
    desc.boundsHeight = 30;
    desc.scale = 2;
    desc.nativeScale = 2;
    ShellScreen* second = ShellConnectScreen(desc);
    ASSERT_EQ(DisplayManager::Instance()[second]->GetSurface(), nullptr);

    struct Case
    {
        const char* what;
        void* handle;
        int32_t width;
        int32_t height;
    };
    int unknown = 0;
    const Case cases[] = {
        {"a second screen, its surface made on the question", second, 80, 60},
        {"no handle: the main screen", nullptr, 64, 48},
        {"the main screen by its handle", ShellGetMainScreen(), 64, 48},
        {"a handle that is no screen", &unknown, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int32_t width = -1;
        int32_t height = -1;
        // The outputs start at -1, so the 0 x 0 expected for an unknown handle shows that the call
        // wrote zeros and did not just leave them alone.
        DisplayGetRenderingExtImpl(c.handle, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        DisplayGetSystemExtImpl(c.handle, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // It was null before the loop, so asking for the size is what made the surface.
    EXPECT_NE(DisplayManager::Instance()[second]->GetSurface(), nullptr);
    ShellDisconnectScreen(second);
    UninstallShellEngineServices();
    EXPECT_EQ(GetScriptDisplayServices(), nullptr);
}

// An empty fixture under its own name: googletest does not allow TEST and TEST_F in one suite, and
// this test needs MakeCamera from the base.
class Shell_DisplayDisconnect : public cameratest::CameraTest
{
};

TEST_F(Shell_DisplayDisconnect, CamerasLoseTheSurfacesOfADisconnectedScreenBeforeItGoes)
{
    LogCapture log;
    displaytest::FakeDisplay display(2, 64, 48);
    ShellScreenDesc desc;
    desc.boundsWidth = 40;
    desc.boundsHeight = 30;
    ShellScreen* second = ShellConnectScreen(desc);
    int width = 0, height = 0;
    // Asked for its side effect: a newly connected screen has no surface until first use, and the
    // cameras need its engine buffers. The sizes are not checked.
    ShellGetDisplayRenderingResolution(second, &width, &height);
    QuarnDisplaySurfaceBase* surface = DisplayManager::Instance()[second]->GetSurface();
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->engineColorBuffer, nullptr);

    Camera* onSecond = MakeCamera("Second");
    Camera* other = MakeCamera("Other");
    GfxRenderSurface* color = surface->engineColorBuffer;
    const InstanceID none = kInstanceIDNone;
    onSecond->SetTargetBuffers(kInstanceIDNone, 1, &color, surface->engineDepthBuffer, &none);
    ASSERT_EQ(onSecond->GetTargetColorBuffer(0), color);

    // Disconnecting destroys the connection's engine surfaces, so the camera must let go of its
    // raw pointers first. From here on surface and color must not be read.
    ShellDisconnectScreen(second);
    EXPECT_EQ(onSecond->GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(onSecond->GetTargetDepthBuffer(), nullptr);
    EXPECT_EQ(other->GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(DisplayManager::Instance().GetDisplayCount(), 1);
}

TEST(Shell_DisplayConnection, AViewMadeForAnotherScreenCanWaitHiddenAndBeShownLater)
{
    ShellScreenDesc desc;
    desc.boundsWidth = 30;
    desc.boundsHeight = 20;
    // Connected first so that the other screen is not the main one, for which CreateView would
    // only assert.
    ShellScreen* main = ShellConnectScreen(desc);
    desc.nativeScale = 3;
    ShellScreen* other = ShellConnectScreen(desc);
    {
        // The inner block ends the connection's life before its screen is disconnected below, as
        // the connection keeps a plain pointer to the screen.
        DisplayConnection connection(other);
        connection.CreateView(false, false);
        ASSERT_NE(connection.GetView(), nullptr);
        EXPECT_FALSE(connection.GetView()->IsRenderingView());
        EXPECT_EQ(connection.GetView()->GetContentScaleFactor(), 3.0f);
        // The bounds of 30 times the native scale of 3; a hidden view is measured like a shown
        // one.
        EXPECT_EQ(connection.GetScreenWidth(), 90.0);
        QuarnWindow* window = connection.GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetSubview(), nullptr) << "not shown right away";
        EXPECT_TRUE(window->IsHidden());

        connection.ShouldShowWindow(true);
        EXPECT_FALSE(window->IsHidden());
        EXPECT_EQ(window->GetScreen(), other);
        connection.ShouldShowWindow(false);
        EXPECT_TRUE(window->IsHidden());
        EXPECT_EQ(window->GetScreen(), nullptr);

        // With a view in place the call keeps it, even though a rendering view is asked for this
        // time.
        connection.CreateView(true);
        EXPECT_FALSE(connection.GetView()->IsRenderingView()) << "a view exists already";
    }
    ShellDisconnectScreen(other);
    ShellDisconnectScreen(main);
}
