// The shell's ads and web page over the ad and web-view stand-ins: banner
// places by type, layout code, showing and parent size; the engine paused
// around an ad's action; the interstitial's reloads with their waits; the
// web page's frames, its refusals, its error page and its close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/ShellEngineServices.h"
#include "Classes/UI/QuarnAds.h"
#include "Runtime/ScriptingAPI/AdBindings.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Runtime/Player/EngineEntryPoints.h"

namespace
{
struct TestParent : ShellAdParentView
{
    double width = 320;
    double height = 480;
    int layouts = 0;
    double GetBoundsWidth() const override { return width; }
    double GetBoundsHeight() const override { return height; }
    void LayoutSubviewsOfParent() override { ++layouts; }
};

// A main queue the test runs by hand: the blocks with their waits.
struct QueuedBlock
{
    void (*block)(void*);
    void* user;
    double delay;
};
std::vector<QueuedBlock> s_Queue;
void QueueAdBlock(void (*block)(void*), void* user, double delay) { s_Queue.push_back({block, user, delay}); }
// The engine's pause as the ads tell it, and the player's resumes.
bool s_Paused = false;
int s_Resumes = 0;
const ShellAdEngineCalls kRecordingCalls = {[](int paused) { s_Paused = paused != 0; }, [] { ++s_Resumes; }};

void RunQueue()
{
    std::vector<QueuedBlock> blocks;
    blocks.swap(s_Queue);
    for (const QueuedBlock& queued : blocks)
        queued.block(queued.user);
}

class Shell_Ads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellAdKitSetPresent(true);
        ShellWebKitSetPresent(true);
        s_Queue.clear();
        m_PreviousQueue = SetAdMainQueue(&QueueAdBlock);
        SetShellAdEngineCalls(&kRecordingCalls);
        s_Paused = false;
        s_Resumes = 0;
    }
    void TearDown() override
    {
        RunQueue();
        SetAdMainQueue(m_PreviousQueue);
        ShellAdKitSetPresent(false);
        ShellWebKitSetPresent(false);
        SetShellAdEngineCalls(nullptr);
    }
    AdMainQueue m_PreviousQueue = nullptr;
};

struct PlaceCase
{
    int32_t type;
    int32_t layout;
    bool showing;
    double parentWidth;
    double parentHeight;
    float x;
    float y;
};

// x: bits 2-3 for a medium rectangle, the middle for a plain banner; y: the
// code AND 3 (rectangle) or AND 1 (banner); -1 the manual centre; a hidden
// banner below the parent by its own height.
TEST_F(Shell_Ads, BannersArePlacedByTypeLayoutCodeShowingAndParentSize)
{
    const PlaceCase cases[] = {
        {1, 9, true, 320, 480, 160, 355},     // bottom centre: 480 - 250/2
        {0, 9, true, 320, 480, 160, 455},     // bottom: 480 - 50/2
        {0, 2, true, 320, 480, 160, 25},      // only bit 0: the top
        {1, 0, true, 320, 480, 150, 125},     // top left
        {1, 5, true, 320, 480, 170, 355},     // bottom right: 320 - 300/2
        {1, 2, true, 320, 480, 150, 240},     // the middle
        {1, 15, true, 320, 480, 12, 34},      // the manual x and y
        {1, -1, true, 320, 480, 12, 34},      // manual
        {0, -1, true, 320, 480, 160, 34},     // manual: a banner keeps the middle
        {0, 1, false, 320, 480, 160, 530},    // hidden: 480 + 50
        {0, 1, true, 480, 320, 240, 304},     // landscape: 32 high
        {0, 0, true, 768, 1024, 384, 33},     // a tablet: 66 high
    };
    for (const PlaceCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " code " + std::to_string(c.layout) + (c.showing ? " shown" : " hidden"));
        TestParent parent;
        parent.width = c.parentWidth;
        parent.height = c.parentHeight;
        QuarnADBanner* banner = QuarnADBanner::Create(&parent, c.layout, c.type);
        ASSERT_NE(banner, nullptr);
        banner->PositionForUserLayout(12, 34);
        banner->ShowBanner(c.showing);
        EXPECT_EQ(banner->GetView()->centerX, c.x);
        EXPECT_EQ(banner->GetView()->centerY, c.y);
        EXPECT_FALSE(banner->GetView()->hidden) << "a banner that is not showing stays visible, below the parent";
        EXPECT_EQ(banner->GetView()->autoresizingMask, 18u);
        EXPECT_GT(parent.layouts, 0);
        banner->Release();
        RunQueue();
    }
    // The scripts' object lets go of its reference through the native call.
    InstallShellAds();
    SetAdMainQueue(&QueueAdBlock);
    {
        TestParent parent;
        QuarnADBanner* banner = QuarnADBanner::Create(&parent, 0, 0);
        banner->Retain();
        ADBannerViewNativeDestroyBanner(banner);
        EXPECT_NE(banner->GetView(), nullptr) << "one reference left";
        ADBannerViewNativeDestroyBanner(banner);
        EXPECT_EQ(s_Queue.size(), 1u) << "the view's removal waits for the main queue";
        RunQueue();
        ADInterstitialAdNativeDestroyInterstitial(nullptr);
    }
    UninstallShellAds();
    SetAdMainQueue(&QueueAdBlock);

    ShellAdKitSetPresent(false);
    TestParent parent;
    EXPECT_EQ(QuarnADBanner::Create(&parent, 0), nullptr) << "no framework, no banner";
}

// An action pauses the engine unless it leaves the application; its end
// resumes it. A failed load takes the banner off the screen. Rotations hide
// the banner while they last.
TEST_F(Shell_Ads, ABannersActionPausesTheEngineAndAFailureTakesItOffTheScreen)
{
    TestParent parent;
    QuarnADBanner* banner = QuarnADBanner::Create(&parent, 1, 0);
    banner->ShowBanner(true);
    EXPECT_TRUE(banner->GetView()->ScriptActionBegins(false));
    EXPECT_TRUE(s_Paused);
    banner->GetView()->ScriptActionFinished();
    EXPECT_FALSE(s_Paused);
    EXPECT_TRUE(banner->GetView()->ScriptActionBegins(true));
    EXPECT_FALSE(s_Paused) << "an action that leaves the application does not pause";
    banner->GetView()->ScriptActionFinished();
    EXPECT_FALSE(s_Paused);

    PostViewNotification(kQuarnInterfaceWillChangeOrientation);
    EXPECT_TRUE(banner->GetView()->hidden);
    PostViewNotification(kQuarnInterfaceDidChangeOrientation);
    EXPECT_FALSE(banner->GetView()->hidden);

    testing::internal::CaptureStdout();
    banner->GetView()->ScriptFailed("no fill");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADBannerView error: no fill\n");
    EXPECT_FALSE(banner->IsAdVisible());
    EXPECT_EQ(banner->GetView()->centerY, 480 + 50);
    banner->Release();
    RunQueue();
    EngineDeliverPendingEvents();
}

// A failed interstitial reloads after a wait that doubles up to 64 s and
// starts again at 1 s once an ad loads, whatever its auto-reload says; the
// game view covered pauses the engine and uncovered resumes it.
TEST_F(Shell_Ads, AnInterstitialReloadsWithGrowingWaitsAndPausesWhileItCoversTheGame)
{
    ShellViewController controller;
    QuarnInterstitialAd* ad = QuarnInterstitialAd::Create(&controller, false);
    ASSERT_NE(ad, nullptr);
    const int made = ShellADInterstitialAd::CreatedCount();
    std::vector<double> waits;
    testing::internal::CaptureStdout();
    for (int failure = 0; failure < 9; ++failure)
    {
        ASSERT_NE(ad->GetInterstitial(), nullptr);
        ad->GetInterstitial()->ScriptFailed("offline");
        ASSERT_EQ(s_Queue.size(), 1u);
        waits.push_back(s_Queue[0].delay);
        RunQueue();
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ADInterstitialAd error: offline\n"), std::string::npos);
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8, 16, 32, 64, 64, 64}));
    EXPECT_EQ(ShellADInterstitialAd::CreatedCount() - made, 9);
    ad->GetInterstitial()->ScriptLoaded();
    EXPECT_EQ(ad->GetRetryDelaySeconds(), 1.0);

    ad->Show();
    EXPECT_EQ(ad->GetInterstitial()->presentedFrom, &controller);
    EXPECT_TRUE(ad->GetInterstitial()->ScriptActionBegins(false));
    PostViewNotification(kQuarnViewDidDisappear);
    EXPECT_TRUE(s_Paused);
    PostViewNotification(kQuarnViewWillAppear);
    EXPECT_FALSE(s_Paused);
    ad->GetInterstitial()->ScriptActionFinished();
    EXPECT_FALSE(ad->DidShowAd());
    RunQueue();
    EXPECT_EQ(ad->GetInterstitial(), nullptr) << "no auto-reload: the finished ad is dropped";
    const int live = ShellADInterstitialAd::LiveCount();
    ad->Release();
    EXPECT_EQ(ShellADInterstitialAd::LiveCount(), live);
    EngineDeliverPendingEvents();
}

// The page and its button have fixed frames in points; only http and https
// load; a failure shows the error text escaped; closing resumes the player
// even when something else paused it.
TEST_F(Shell_Ads, TheWebPageShowsOverTheKeyWindowAndItsCloseResumesThePlayer)
{
    {
        WebViewController page;
        EXPECT_EQ(page.GetWebView().frame.y, 16);
        EXPECT_EQ(page.GetWebView().frame.height, 432);
        EXPECT_EQ(page.GetWebView().frame.width, 320);
        EXPECT_EQ(page.GetCloseButton().frame.y, 448);
        EXPECT_EQ(page.GetCloseButton().frame.height, 32);
        EXPECT_EQ(page.GetCloseButton().title, "Close");
        page.Load("https://example.test/page");
        ASSERT_EQ(ShellKeyWindowSubviews().size(), 2u);
        EXPECT_EQ(ShellKeyWindowSubviews()[0], &page.GetWebView());
        EXPECT_EQ(ShellKeyWindowSubviews()[1], &page.GetCloseButton());
        EXPECT_FALSE(ShellGetStatusBar().hidden);
        EXPECT_EQ(page.GetWebView().requests, (std::vector<std::string>{"https://example.test/page"}));
        page.GetWebView().ScriptLoadFailed("bad <b>gateway</b> & co");
        ASSERT_EQ(page.GetWebView().htmlTexts.size(), 1u);
        EXPECT_EQ(page.GetWebView().htmlTexts[0], "<html><center><font size=+5 color='red'>An error occurred:<br>bad "
                                                  "&lt;b&gt;gateway&lt;/b&gt; &amp; co</font></center></html>");
        page.Load("file:///etc/passwd");
        EXPECT_EQ(page.GetWebView().requests.size(), 1u) << "not a web page";
        EXPECT_EQ(page.GetWebView().htmlTexts.size(), 2u);

        page.GetCloseButton().ScriptTap();
        EXPECT_EQ(s_Resumes, 1) << "the player resumes with notification whatever paused it";
        EXPECT_TRUE(ShellKeyWindowSubviews().empty());
        EXPECT_TRUE(ShellGetStatusBar().hidden);
    }
    EXPECT_TRUE(ShellKeyWindowSubviews().empty());
}
}  // namespace
