// The launch screen: the names of the launch pictures, when the launch view
// turns with the device, the storyboard and its orientations, the launch
// view's transform, the activity indicator, and the window showing the
// launch picture until the game's first frame.
#include "Classes/UI/SplashScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Classes/QuarnAppController.h"
#include "Classes/SdlLifeCycle.h"
#include "Classes/Testing/XvfbTestSupport.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/Testing/ViewTestSupport.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellHost.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
using viewtest::TestBundle;
using viewtest::ViewEngine;
using viewtest::ViewHost;

// The asset name comes from the query alone, while the file name also needs the state, because its
// orientation part depends on which orientations are supported. Each row checks both names for the
// same device.
TEST(Shell_LaunchScreen, LaunchPictureNames)
{
    // idiom, points, scale, system 7 or later, orientation, rotating state
    // (portrait, landscape supported) -> asset name, file name.
    struct Case
    {
        int32_t idiom;
        double width, height, scale;
        bool os70;
        int32_t orientation;
        bool portrait, landscape;
        const char* asset;
        const char* file;
    };
    // The 414 x 736 row turns with the device, so "-Portrait" goes in before "-736h"; the 375 x
    // 667 rows do not turn and get no orientation part. Sizes match either way round: 568 x 320
    // still gives "568h". Scale 3 ends in "@2x" except at 736 points. The 1024 x 1366 row asks for
    // orientation 1 but supports no portrait, so it gets "-Landscape".
    const Case cases[] = {
        {0, 375, 667, 3, true, 1, true, false, "LaunchImage~667h", "LaunchImage-800-667h@2x"},
        {0, 375, 667, 2, true, 1, true, false, "LaunchImage~667h", "LaunchImage-800-667h@2x"},
        {0, 320, 568, 2, true, 1, true, false, "LaunchImage~568h", "LaunchImage-700-568h@2x"},
        {0, 568, 320, 2, false, 3, false, true, "LaunchImage~568h", "LaunchImage-568h@2x"},
        {0, 414, 736, 3, true, 1, true, false, "LaunchImage~736h", "LaunchImage-800-Portrait-736h@3x"},
        {0, 736, 414, 3, true, 3, false, true, "LaunchImage~736h", "LaunchImage-800-Landscape-736h@3x"},
        {0, 320, 480, 1, false, 1, true, false, "LaunchImage", "LaunchImage"},
        {0, 320, 480, 2, true, 1, true, false, "LaunchImage", "LaunchImage-700@2x"},
        {1, 1024, 768, 2, true, 3, true, true, "LaunchImage~iPad", "LaunchImage-700-Landscape@2x~ipad"},
        {1, 768, 1024, 1, false, 2, true, true, "LaunchImage~iPad", "LaunchImage-Portrait~ipad"},
        {1, 1024, 1366, 3, true, 1, false, true, "LaunchImage~iPad", "LaunchImage-700-Landscape@2x~ipad"},
        {2, 1920, 1080, 1, true, 1, false, true, "LaunchImage", "LaunchImage-700-Landscape"},
    };
    for (const Case& c : cases)
    {
        // Zeroing leaves upside down, landscape left and both storyboard flags false, so a row's
        // result rests only on the fields set below.
        LaunchScreenState state = {};
        state.idiom = c.idiom;
        state.supportsPortrait = c.portrait;
        state.supportsLandscapeRight = c.landscape;
        // Worked out from the size instead of being listed in the row, so a wrong answer here also
        // shows up as a missing or extra orientation part in the file name.
        state.rotatesWithDevice = LaunchRotatesWithDevice(c.idiom, c.width, c.height);
        const LaunchImageQuery query = {c.idiom, c.width, c.height, c.scale, c.os70, c.orientation};
        // Several rows share an asset name, so the file name is added to the message to tell which
        // row failed.
        EXPECT_STREQ(LaunchImageAssetName(query), c.asset) << c.file;
        EXPECT_EQ(LaunchImageFileName(state, query), c.file);
    }
}

TEST(Shell_LaunchScreen, RotationStoryboardAndNarrowedOrientations)
{
    // 320 x 568 is a phone with no 736 side. 736 x 414 passes on its width alone, and 768 x 1024
    // passes because idiom 1 is not a phone, whatever its size.
    EXPECT_FALSE(LaunchRotatesWithDevice(0, 320, 568));
    EXPECT_TRUE(LaunchRotatesWithDevice(0, 736, 414));
    EXPECT_TRUE(LaunchRotatesWithDevice(1, 768, 1024));

    EXPECT_TRUE(LaunchUsesStoryboard("LaunchScreen-iPhone", true, 0));
    EXPECT_FALSE(LaunchUsesStoryboard("LaunchScreen-iPhone", false, 0)) << "before 8.0";
    // A name that is right for one idiom is refused for the other, so a pad never takes the
    // phone's storyboard.
    EXPECT_FALSE(LaunchUsesStoryboard("LaunchScreen-iPhone", true, 1));
    EXPECT_TRUE(LaunchUsesStoryboard("LaunchScreen-iPad", true, 1));
    EXPECT_FALSE(LaunchUsesStoryboard("Main", true, 0));
    EXPECT_FALSE(LaunchUsesStoryboard(nullptr, true, 0));

    // The values follow the struct's field order: four orientations, rotation, storyboard,
    // landscape-only storyboard, idiom. With all four orientations on and no rotation, portrait
    // wins and both landscapes go.
    LaunchScreenState all = {true, true, true, true, false, true, false, 0};
    NarrowLaunchOrientations(all);
    EXPECT_TRUE(all.supportsPortrait && all.supportsPortraitUpsideDown);
    EXPECT_FALSE(all.supportsLandscapeRight || all.supportsLandscapeLeft);
    // No portrait is supported, so the first rule leaves the landscapes alone; the second then
    // keeps right and drops left because the storyboard is used.
    LaunchScreenState landscape = {false, false, true, true, false, true, true, 0};
    NarrowLaunchOrientations(landscape);
    EXPECT_TRUE(landscape.supportsLandscapeRight);
    EXPECT_FALSE(landscape.supportsLandscapeLeft);

    // Only landscape right is on, so a request for portrait falls back to "-Landscape".
    LaunchScreenState rotating = {false, false, true, false, true, false, false, 1};
    EXPECT_STREQ(OrientationSuffixFor(rotating, 1), "-Landscape");
    // Upside down alone is enough to count as portrait. Likewise orientation 4 gives "-Landscape"
    // although only landscape right is set, and the unknown orientation 0 ends up as "-Portrait".
    rotating.supportsPortraitUpsideDown = true;
    EXPECT_STREQ(OrientationSuffixFor(rotating, 2), "-Portrait");
    EXPECT_STREQ(OrientationSuffixFor(rotating, 4), "-Landscape");
    EXPECT_STREQ(OrientationSuffixFor(rotating, 0), "-Portrait");
    rotating.rotatesWithDevice = false;
    EXPECT_STREQ(OrientationSuffixFor(rotating, 3), "");
}

class Shell_LaunchScreenView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetShellState() = ShellState{};
        SetPlatformVersionFlags("9.0");
        ShellResetViewSystem();
        SetAppController(&controller);
        // The profile is read, changed in one field and written back, so its other values stay as
        // they were.
        ShellDeviceProfile profile = ShellGetDeviceProfile();
        profile.model = "iPhone7,2";
        ShellSetDeviceProfile(profile);
    }
    void TearDown() override
    {
        // The indicator holds a plain pointer to the launch view as its parent, so it goes before
        // the view does.
        HideActivityIndicator();
        HideSplashScreen();
        // The controller is a member of the fixture and dies after this method, so the global
        // pointer to it must be cleared here.
        SetAppController(nullptr);
        ShellResetViewSystem();
        ShellResetDeviceProfile();
        GetShellState() = ShellState{};
    }

    TestBundle bundle{"launch"};
    ViewEngine engine;
    ViewHost host;
    // Members are built in order and destroyed in reverse, so the engine and host exist before the
    // controller receives them and outlive it. Keep it last.
    QuarnAppController controller{engine, host};
};

TEST_F(Shell_LaunchScreenView, ALandscapeOnlyStoryboardPhoneDropsLandscapeLeftAndHoldsOrientation3)
{
    bundle.WriteInfo("<key>UILaunchStoryboardName</key><string>LaunchScreen-iPhone</string>"
                     "<key>UISupportedInterfaceOrientations</key><array>"
                     "<string>UIInterfaceOrientationLandscapeRight</string>"
                     "<string>UIInterfaceOrientationLandscapeLeft</string></array>");
    // This file stands for the storyboard's view. Its width of 4 is what later shows that this
    // picture was loaded.
    bundle.WritePicture("LaunchScreen-iPhone.nib", 4, 4, 0, 0, 255);
    host.screenWidth = 320;
    host.screenHeight = 568;
    ShowSplashScreen();
    const LaunchScreenState& state = GetLaunchScreenState();
    EXPECT_TRUE(state.useLaunchStoryboard);
    EXPECT_TRUE(state.landscapeStoryboardOnly);
    EXPECT_FALSE(state.rotatesWithDevice);
    EXPECT_TRUE(state.supportsLandscapeRight);
    EXPECT_FALSE(state.supportsLandscapeLeft);
    SplashScreenController* launchController = SplashScreenController::Instance();
    ASSERT_NE(launchController, nullptr);
    // The mask has one bit per orientation: 8 is 1 << 3, landscape right alone. Had landscape left
    // stayed, bit 4 would be set too, giving 24.
    EXPECT_EQ(launchController->SupportedInterfaceOrientations(), 8u);
    EXPECT_EQ(ShellGetRootViewController(), launchController);
    EXPECT_EQ(launchController->GetInterfaceOrientation(), 3);
    SplashScreen* view = SplashScreen::Instance();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->HasXibView());
    EXPECT_EQ(view->GetShownName(), "LaunchScreen-iPhone.nib");
    EXPECT_EQ(view->GetShownImage().width, 4);
    // The engine is told the screen's own 320 x 568 together with orientation 3; the two sides are
    // not swapped.
    EXPECT_EQ(engine.screenSizes.back(), "320x568 3");
    // Held in 3 while the interface shows 3: no turn.
    EXPECT_NEAR(view->GetTransform().a, 1.0, 1e-12);
    EXPECT_EQ(view->GetBoundsWidth(), 320);
}

TEST_F(Shell_LaunchScreenView, TheLaunchViewKeepsItsPictureUprightWhileTheInterfaceTurns)
{
    // The transform and the bounds: a 320 x 480 view turned from 1 to 3 is
    // 480 x 320; turned back it is 320 x 480 again.
    SplashScreenController launchController;
    launchController.SetInterfaceOrientation(1);
    SplashScreen view(320, 480, 1);
    ApplyOrientationTransform(launchController, view, 3);
    EXPECT_NEAR(view.GetBoundsWidth(), 480, 1e-9);
    EXPECT_NEAR(view.GetBoundsHeight(), 320, 1e-9);
    EXPECT_NEAR(view.GetTransform().b, 1.0, 1e-12);
    // This call starts from the 480 x 320 bounds the last one left, so the sides have to swap
    // back.
    ApplyOrientationTransform(launchController, view, 1);
    EXPECT_NEAR(view.GetBoundsWidth(), 320, 1e-9);
    EXPECT_NEAR(view.GetBoundsHeight(), 480, 1e-9);
    // Before 8.0 the transform is the target's own.
    GetShellState().osAtLeast80 = false;
    // The interface is at 3 and the target is 2, so the two ways of turning differ: the target's
    // own half turn has a = -1, while the quarter turn from 3 to 2 would have a = 0.
    launchController.SetInterfaceOrientation(3);
    ApplyOrientationTransform(launchController, view, 2);
    EXPECT_NEAR(view.GetTransform().a, -1.0, 1e-12);

    // A phone held in portrait: the system turns the interface to 3, the
    // view is turned back so the picture stays upright.
    GetShellState().osAtLeast80 = true;
    // This phone does not turn with the device, so supporting portrait removes landscape right
    // from the state, and the mask below is 2, which is 1 << 1.
    bundle.WriteInfo("<key>UISupportedInterfaceOrientations</key><array>"
                     "<string>UIInterfaceOrientationPortrait</string>"
                     "<string>UIInterfaceOrientationLandscapeRight</string></array>");
    bundle.WritePicture("Assets/LaunchImage.png", 2, 2, 255, 0, 0);
    ShowSplashScreen();
    SplashScreen* shown = SplashScreen::Instance();
    ASSERT_NE(shown, nullptr);
    // A picture found in the assets is named by its path without ".png"; one read as a bundle file
    // keeps the extension, as the next test shows.
    EXPECT_EQ(shown->GetShownName(), "Assets/LaunchImage");
    EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), 2u) << "landscape dropped";
    EXPECT_EQ(engine.screenSizes.back(), "320x480 1");
}

TEST_F(Shell_LaunchScreenView, PicturesThatAreMissingOrBrokenLeaveTheViewEmpty)
{
    SetPlatformVersionFlags("6.1");
    host.screenWidth = 320;
    host.screenHeight = 480;
    // At 320 x 480 on a system before 7.0 there is no "-700" or height part, so scale 2 adds only
    // "@2x" to "LaunchImage".
    host.scale = 2;
    bundle.WriteInfo("");
    // Before 7.0 only the file is read: LaunchImage@2x.png.
    bundle.WritePicture("LaunchImage@2x.png", 3, 5, 0, 255, 0);
    ShowSplashScreen();
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->GetShownName(), "LaunchImage@2x.png");
    EXPECT_EQ(SplashScreen::Instance()->GetShownImage().height, 5);

    // The file starts with a real PNG signature but has no image after it, so it is found and then
    // fails to decode.
    bundle.Write("LaunchImage@2x.png", "\x89PNG\r\n\x1a\nthis is no picture");
    // Showing again without hiding first replaces the earlier picture. The image view is still
    // made, but it is empty and its name is cleared, so nothing of the green picture remains.
    ShowSplashScreen();
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_TRUE(SplashScreen::Instance()->HasImageView());
    EXPECT_TRUE(SplashScreen::Instance()->GetShownImage().IsEmpty());
    EXPECT_EQ(SplashScreen::Instance()->GetShownName(), "");
    std::vector<uint8_t> composed;
    SplashScreen::Instance()->Compose(4, 4, 1, composed);
    EXPECT_EQ(composed[0] + composed[1] + composed[2], 0) << "an empty view is black";

    HideSplashScreen();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(ShellGetRootViewController(), nullptr);
}

// The picture is composed and handed over only to a host that shows launch
// views; every host hears that the launch view is gone.
TEST_F(Shell_LaunchScreenView, ThePictureGoesOnlyToAHostThatShowsLaunchViews)
{
    // Counts what the launch screen hands over. A null picture is the notice that the launch view
    // is gone, so it is counted apart and leaves the last size and colour untouched.
    struct PictureHost : ShellHost
    {
        bool shows = false;
        int pictures = 0;
        int removals = 0;
        int width = 0;
        int height = 0;
        uint8_t firstRed = 0;
        void PresentFrame(const uint8_t*, int, int) override {}
        void ShowLaunchView(const uint8_t* rgba, int w, int h) override
        {
            if (rgba == nullptr)
            {
                ++removals;
                return;
            }
            ++pictures;
            width = w;
            height = h;
            // Only the first byte is copied; the pointer is not kept beyond the call.
            firstRed = rgba[0];
        }
        bool ShowsLaunchView() const override { return shows; }
    };
    SetPlatformVersionFlags("6.1");
    host.screenWidth = 320;
    host.screenHeight = 480;
    host.scale = 1;
    bundle.WriteInfo("");
    bundle.WritePicture("LaunchImage.png", 2, 2, 255, 0, 0);
    for (const bool shows : {false, true})
    {
        SCOPED_TRACE(shows ? "a host that shows launch views" : "a host that shows none");
        PictureHost pictureHost;
        pictureHost.shows = shows;
        // The host is local to this round, so the previous one is kept and put back before the
        // round ends.
        ShellHost* previous = SetShellHost(&pictureHost);
        EXPECT_EQ(ShellHostShowsLaunchView(), shows);
        ShowSplashScreen();
        ASSERT_NE(SplashScreen::Instance(), nullptr);
        EXPECT_EQ(SplashScreen::Instance()->GetShownName(), "LaunchImage.png");
        // Hiding has to come before the host is put back, or this host would not hear of the
        // removal counted below.
        HideSplashScreen();
        SetShellHost(previous);
        if (shows)
        {
            // The number of pictures is only held to at least one. The size is that of the main
            // screen in pixels, 320 x 480 at scale 1, although the file is 2 x 2.
            EXPECT_GE(pictureHost.pictures, 1);
            EXPECT_EQ(pictureHost.width, 320);
            EXPECT_EQ(pictureHost.height, 480);
            EXPECT_EQ(pictureHost.firstRed, 255);
        }
        else
        {
            EXPECT_EQ(pictureHost.pictures, 0);
        }
        // Exactly one in both rounds: a host that shows no pictures is still told, and showing the
        // view does not itself send a removal.
        EXPECT_EQ(pictureHost.removals, 1);
    }
    EXPECT_FALSE(ShellHostShowsLaunchView()) << "no host installed";
}

TEST_F(Shell_LaunchScreenView, TheIndicatorShowsOnceForAStyleAndGoesWithTheGame)
{
    bundle.WriteInfo("");
    // A missing key reads as -1, and a negative style makes the show call below do nothing.
    EXPECT_EQ(ReadActivityIndicatorStyle(), -1);
    ShowSplashScreen();
    ShowActivityIndicator(SplashScreen::Instance(), ReadActivityIndicatorStyle());
    EXPECT_EQ(GetActivityIndicator(), nullptr) << "no key, no indicator";

    // From here the style is read from this bundle's Info instead of the fixture's.
    TestBundle styled("indicator");
    styled.WriteInfo("<key>Quarn_LoadingActivityIndicatorStyle</key><integer>2</integer>");
    EXPECT_EQ(ReadActivityIndicatorStyle(), 2);
    ShowActivityIndicator(SplashScreen::Instance(), 2);
    ActivityIndicator* shown = GetActivityIndicator();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetStyle(), 2);
    EXPECT_TRUE(shown->IsAnimating());
    EXPECT_EQ(shown->GetCenterX(), SplashScreen::Instance()->GetBoundsWidth() / 2);
    // Style 0 is valid by itself, so it is the indicator already shown that makes this call do
    // nothing.
    ShowActivityIndicator(SplashScreen::Instance(), 0);
    EXPECT_EQ(GetActivityIndicator(), shown) << "a second show does nothing";
    EXPECT_EQ(GetActivityIndicator()->GetStyle(), 2);

    // The game's start removes both.
    {
        LogCapture log;
        controller.DidFinishLaunching();
    }
    // Finishing the launch leaves both in place; it is ShowGameUI that removes them and makes the
    // game's controller the window's root.
    EXPECT_NE(GetActivityIndicator(), nullptr);
    EXPECT_NE(SplashScreen::Instance(), nullptr);
    controller.ShowGameUI();
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(ShellGetRootViewController(), controller.GetRootViewController());
    controller.ReleaseViews();
}

// The window shows the launch picture from launch until the game's first
// frame, and the game's frame then.
TEST(Shell_LaunchScreenWindow, TheWindowShowsTheLaunchPictureThenTheGameFrame)
{
    if (xvfbtest::FindXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the windowed host is not tested";
    xvfbtest::XvfbServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The value is copied because a later setenv may invalidate the pointer from getenv. An unset
    // variable and an empty one both become "", and the end of the test unsets it for either.
    const std::string previousDriver = driver != nullptr ? driver : "";
    // SDL reads the variable when its video starts, so it must be set before the window is made.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    {
        // The inner block destroys the controller, window and bundle before the variable is put
        // back and while the X server, declared outside, still runs. This test has no fixture, so
        // it resets the shared state itself.
        GetShellState() = ShellState{};
        SetPlatformVersionFlags("10.3");
        ShellResetViewSystem();
        TestBundle bundle("window");
        bundle.WriteInfo("");
        // Left half red, right half blue.
        std::vector<uint8_t> picture(8 * 4 * 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Four bytes per pixel, rows of 8: x = 5, y = 2 starts at byte (16 + 5) * 4 = 84
                // and, being past column 3, is blue.
                uint8_t* p = &picture[(y * 8 + x) * 4];
                p[0] = x < 4 ? 255 : 0;
                p[2] = x < 4 ? 0 : 255;
                p[3] = 255;
            }
        std::string error;
        ASSERT_TRUE(ShellWriteFramePNG((bundle.Path() + "/Assets/LaunchImage.png").c_str(), picture.data(), 8, 4,
                                       &error));
        ViewEngine engine;
        SdlLifeCycle window(bundle.Path().c_str(), 64, 48);
        ASSERT_TRUE(window.IsReady());
        QuarnAppController controller(engine, window);
        SetAppController(&controller);
        {
            LogCapture log;
            // The test never calls ShowSplashScreen; finishing the launch is what puts up the
            // picture.
            controller.DidFinishLaunching();
        }
        EXPECT_TRUE(window.IsShowingLaunchView());
        uint8_t rgba[4] = {};
        // The 8-pixel picture is stretched over 64 pixels, so x = 8 falls in its column 1, which
        // is red, and x = 56 in column 7, which is blue.
        ASSERT_TRUE(window.ReadWindowPixel(8, 24, rgba));
        EXPECT_EQ(rgba[0], 255);
        EXPECT_EQ(rgba[2], 0);
        ASSERT_TRUE(window.ReadWindowPixel(56, 24, rgba));
        EXPECT_EQ(rgba[0], 0);
        EXPECT_EQ(rgba[2], 255);
        // The launch view goes; its picture stays until the game's frame.
        HideSplashScreen();
        ASSERT_TRUE(window.ReadWindowPixel(8, 24, rgba));
        EXPECT_EQ(rgba[0], 255);
        // A single green pixel fills the window, so finding green at both sample points shows that
        // neither half of the launch picture is left.
        const uint8_t green[4] = {0, 255, 0, 255};
        ShellHostPresentFrame(nullptr, green, 1, 1);
        // It is the presented frame that ends the launch picture, not the hiding above.
        EXPECT_FALSE(window.IsShowingLaunchView());
        for (int x : {8, 56})
        {
            ASSERT_TRUE(window.ReadWindowPixel(x, 24, rgba));
            EXPECT_EQ(rgba[0], 0) << x;
            EXPECT_EQ(rgba[1], 255) << x;
        }
        // The views are released while the controller is still installed; the global pointer is
        // then cleared before the block destroys the controller.
        controller.ReleaseViews();
        SetAppController(nullptr);
        ShellResetViewSystem();
        GetShellState() = ShellState{};
    }
    if (previousDriver.empty())
        unsetenv("SDL_VIDEODRIVER");
    else
        setenv("SDL_VIDEODRIVER", previousDriver.c_str(), 1);
}
}  // namespace
