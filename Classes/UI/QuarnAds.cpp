/*
 * Shows ad banners, full-screen ads and a web page over the player and passes their events to the
 * engine. The banner and the interstitial each act as delegate of the ad object they hold and
 * clear that link before giving the object up. Pausing and resuming go through a replaceable table
 * of engine calls, and work that must not run inside a callback goes through a replaceable queue;
 * both are shared by the whole process. View notifications hide the banner during a rotation and
 * pause the player while an interstitial covers it.
 */
#include "Classes/UI/QuarnAds.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
AdMainQueue s_AdMainQueue = nullptr;

void ResumePlayerWithNotification() { PlayerSetPauseState(kPlayerRunning, true); }
const ShellAdEngineCalls kEngineCalls = {&EngineSetPaused, &ResumePlayerWithNotification};
// Never null: SetShellAdEngineCalls puts the built-in table back when given null, so the callers
// use it unchecked.
const ShellAdEngineCalls* s_EngineCalls = &kEngineCalls;
void AdSetPaused(bool paused) { s_EngineCalls->setPaused(paused ? 1 : 0); }

// Without a queue the block runs before this call returns and the delay is not used, so whatever
// the block reads must be ready at the call.
void RunOnAdQueue(void (*block)(void*), void* user, double delaySeconds = 0.0)
{
    if (s_AdMainQueue != nullptr)
        s_AdMainQueue(block, user, delaySeconds);
    else
        block(user);
}

void RemoveBannerView(void* user)
{
    auto* view = static_cast<ShellADBannerView*>(user);
    view->parent = nullptr;
    view->Release();
}
}  // namespace

// The table is kept by address, so it must live until another one is set.
void SetShellAdEngineCalls(const ShellAdEngineCalls* calls) { s_EngineCalls = calls != nullptr ? calls : &kEngineCalls; }

AdMainQueue SetAdMainQueue(AdMainQueue queue)
{
    // Handing back the previous queue lets a caller restore it afterwards.
    AdMainQueue previous = s_AdMainQueue;
    s_AdMainQueue = queue;
    return previous;
}

// --- The banner ---

QuarnADBanner* QuarnADBanner::Create(ShellAdParentView* parent, int32_t layout, int32_t adType)
{
    // A banner exists only with both a parent and a view; the constructor and the layout code rely
    // on that.
    if (parent == nullptr)
        return nullptr;
    ShellADBannerView* view = ShellADBannerView::Create(adType);
    return view != nullptr ? new QuarnADBanner(parent, layout, adType, view) : nullptr;
}

QuarnADBanner::QuarnADBanner(ShellAdParentView* parent, int32_t layout, int32_t, ShellADBannerView* view)
    : m_View(view), m_BannerLayout(layout), m_TouchArea(*this)
{
    m_Notifications.observer = this;
    m_Notifications.interfaceWillChangeOrientation = &WillChangeOrientation;
    m_Notifications.interfaceDidChangeOrientation = &DidChangeOrientation;
    RegisterViewNotificationHandlers(&m_Notifications);
    m_View->contentScaleFactor = 1.0;
    m_View->boundsWidth = parent->GetBoundsWidth();
    m_View->boundsHeight = parent->GetBoundsHeight();
    m_View->autoresizingMask = 18;
    m_View->delegate = this;
    // Must be set before the first layout, which returns early when the view has no parent.
    m_View->parent = parent;
    LayoutBannerImpl();
    EngineSetViewTouchMode(&m_TouchArea, 1);
}

QuarnADBanner::~QuarnADBanner()
{
    // The registrations hold addresses inside this object, so both are removed before it goes
    // away.
    UnregisterViewNotificationHandlers(&m_Notifications);
    EngineForgetView(&m_TouchArea);
    // The view can outlive the banner until the queue runs its removal; without a delegate it
    // cannot call back into a destroyed object. The block is given the view, not the banner, for
    // the same reason.
    m_View->delegate = nullptr;
    RunOnAdQueue(&RemoveBannerView, m_View);
    m_View = nullptr;
}

void QuarnADBanner::Release()
{
    if (--m_References == 0)
        delete this;
}

void QuarnADBanner::LayoutBanner(int32_t layout)
{
    m_BannerLayout = layout;
    LayoutBannerImpl();
}

void QuarnADBanner::PositionForUserLayout(double x, double y)
{
    // This centre is stored in any case but takes effect only for layout -1 or for the layout bits
    // that select the user position.
    m_UserLayoutCenterX = x;
    m_UserLayoutCenterY = y;
    LayoutBannerImpl();
}

void QuarnADBanner::ShowBanner(bool show)
{
    // Cleared even when show is false: a banner not shown is moved out of the parent by LayoutY
    // instead of being hidden. This also undoes the hiding done at the start of a rotation.
    m_View->hidden = false;
    m_ShowingBanner = show;
    LayoutBannerImpl();
}

float QuarnADBanner::LayoutX() const
{
    const double parentWidth = m_View->parent->GetBoundsWidth();
    const double bannerWidth = m_View->boundsWidth;
    const bool rectangle = m_View->GetAdType() == 1;
    double x = parentWidth / 2.0;
    if (m_BannerLayout == -1)
        x = rectangle ? m_UserLayoutCenterX : parentWidth / 2.0;
    else if (rectangle)
    {
        // Bits 2 and 3 choose the horizontal place and bits 0 and 1 the vertical one. Layout 5
        // gives 1 for both: a 300 x 250 rectangle in a 320 x 480 parent gets x = 320 - 150 = 170
        // and y = 480 - 125 = 355. Banners of another type skip this and stay centred.
        switch ((m_BannerLayout >> 2) & 3)
        {
        case 0: x = bannerWidth / 2.0; break;
        case 1: x = parentWidth - bannerWidth / 2.0; break;
        case 2: x = parentWidth / 2.0; break;
        default: x = m_UserLayoutCenterX; break;
        }
    }
    return static_cast<float>(x);
}

float QuarnADBanner::LayoutY() const
{
    const double parentHeight = m_View->parent->GetBoundsHeight();
    const double bannerHeight = m_View->boundsHeight;
    // Beyond the parent's far edge: with a parent height of 480 and a banner height of 50 the
    // centre is at 530, so the banner begins at 505.
    if (!m_ShowingBanner)
        return static_cast<float>(parentHeight + bannerHeight);
    // Has to come before the mask below: -1 & 1 is 1, which would put a banner that is not a
    // rectangle at the far edge.
    if (m_BannerLayout == -1)
        return static_cast<float>(m_UserLayoutCenterY);
    double y = 0.0;
    // Only rectangles use both bits. Layout 2 centres a rectangle, but for other banners 2 & 1 is
    // 0, which places them at the near edge.
    switch (m_BannerLayout & (m_View->GetAdType() == 1 ? 3 : 1))
    {
    case 0: y = bannerHeight / 2.0; break;
    case 1: y = parentHeight - bannerHeight / 2.0; break;
    case 2: y = parentHeight / 2.0; break;
    default: y = m_UserLayoutCenterY; break;
    }
    return static_cast<float>(y);
}

void QuarnADBanner::LayoutBannerImpl()
{
    // LayoutX and LayoutY use the parent unchecked, so this test protects them as well.
    ShellAdParentView* parent = m_View->parent;
    if (parent == nullptr)
        return;
    // The banner takes the size it fits first, so that a layout gives the
    // same place however the banner was sized before.
    double width = 0.0;
    double height = 0.0;
    m_View->SizeThatFits(parent->GetBoundsWidth(), parent->GetBoundsHeight(), width, height);
    m_View->boundsWidth = width;
    m_View->boundsHeight = height;
    m_View->centerX = LayoutX();
    m_View->centerY = LayoutY();
    parent->LayoutSubviewsOfParent();
}

bool QuarnADBanner::BannerViewActionShouldBegin(ShellADBannerView*, bool willLeaveApplication)
{
    // An action that leaves the application does not pause the player here; one that covers it
    // does, until BannerViewActionDidFinish resumes it.
    if (!willLeaveApplication)
        AdSetPaused(true);
    return true;
}

void QuarnADBanner::BannerViewActionDidFinish(ShellADBannerView*)
{
    AdSetPaused(false);
    EngineBannerWasClicked();
}

void QuarnADBanner::BannerViewDidLoadAd(ShellADBannerView*) { EngineBannerWasLoaded(); }

void QuarnADBanner::BannerViewDidFailToReceiveAd(ShellADBannerView*, const std::string& error)
{
    std::printf("ADBannerView error: %s\n", error.c_str());
    std::fflush(stdout);
    // Set before the layout below, which then moves the failed banner out of the parent.
    m_ShowingBanner = false;
    EngineBannerFailedToLoad();
    LayoutBannerImpl();
}

void QuarnADBanner::WillChangeOrientation(void* observer, void*) { static_cast<QuarnADBanner*>(observer)->m_View->hidden = true; }

void QuarnADBanner::DidChangeOrientation(void* observer, void*)
{
    auto* banner = static_cast<QuarnADBanner*>(observer);
    // A banner that is not shown stays hidden after the rotation until ShowBanner is called, but
    // is still laid out for the new parent size.
    if (banner->m_ShowingBanner)
        banner->m_View->hidden = false;
    banner->LayoutBannerImpl();
}

// --- The interstitial ---

QuarnInterstitialAd* QuarnInterstitialAd::Create(ShellViewController* presentController, bool autoReload)
{
    return ShellAdKitIsPresent() ? new QuarnInterstitialAd(presentController, autoReload) : nullptr;
}

QuarnInterstitialAd::QuarnInterstitialAd(ShellViewController* presentController, bool autoReload)
    : m_PresentController(presentController), m_AutoReload(autoReload)
{
    // The record is only filled in here; Show registers it, so view changes unrelated to an ad do
    // not pause the player.
    m_Notifications.observer = this;
    m_Notifications.viewDidDisappear = &ViewDidDisappear;
    m_Notifications.viewWillAppear = &ViewWillAppear;
    LoadAD();
}

QuarnInterstitialAd::~QuarnInterstitialAd()
{
    if (m_Registered)
        UnregisterViewNotificationHandlers(&m_Notifications);
    UnloadAD();
}

void QuarnInterstitialAd::Release()
{
    if (--m_References == 0)
        delete this;
}

void QuarnInterstitialAd::Show()
{
    // A second Show before the view appears again must not register the same record twice.
    if (!m_Registered)
    {
        RegisterViewNotificationHandlers(&m_Notifications);
        m_Registered = true;
    }
    // Set before presenting, so that a finish reported during that call already counts.
    m_DidShowAd = true;
    if (m_Interstitial != nullptr)
        m_Interstitial->PresentFromViewController(m_PresentController);
}

void QuarnInterstitialAd::ReloadAD()
{
    UnloadAD();
    LoadAD();
}

void QuarnInterstitialAd::LoadAD()
{
    // Drops the ad held so far, so at most one is owned at a time.
    UnloadAD();
    m_Interstitial = ShellADInterstitialAd::Create();
    if (m_Interstitial != nullptr)
        m_Interstitial->delegate = this;
}

void QuarnInterstitialAd::UnloadAD()
{
    if (m_Interstitial == nullptr)
        return;
    // Others may still hold the ad after the release, so it must lose its way back to this object
    // first.
    m_Interstitial->delegate = nullptr;
    m_Interstitial->Release();
    m_Interstitial = nullptr;
}

void QuarnInterstitialAd::HandleReloadAD()
{
    UnloadAD();
    // Without automatic reload the object stays empty until ReloadAD is called.
    if (m_AutoReload)
        LoadAD();
}

bool QuarnInterstitialAd::InterstitialAdActionShouldBegin(ShellADInterstitialAd*, bool)
{
    EngineInterstitialWasViewed();
    return true;
}

void QuarnInterstitialAd::InterstitialAdDidFail(ShellADInterstitialAd*, const std::string& error)
{
    std::printf("ADInterstitialAd error: %s\n", error.c_str());
    std::fflush(stdout);
    // A reload after a wait that doubles with each failure in a row, so an
    // ad that cannot load (offline) is not asked for again at once for ever.
    const double delay = m_RetryDelay;
    m_RetryDelay = std::min(m_RetryDelay * 2.0, 64.0);
    UnloadAD();
    RunOnAdQueue([](void* user) { static_cast<QuarnInterstitialAd*>(user)->LoadAD(); }, this, delay);
}

void QuarnInterstitialAd::InterstitialAdDidLoad(ShellADInterstitialAd*)
{
    m_RetryDelay = 1.0;
    EngineInterstitialWasLoaded();
}

void QuarnInterstitialAd::InterstitialAdDidUnload(ShellADInterstitialAd*) { HandleReloadAD(); }

void QuarnInterstitialAd::InterstitialAdActionDidFinish(ShellADInterstitialAd*)
{
    // The flag lets each Show lead to at most one reload from here; a finish without a Show is
    // ignored.
    if (!m_DidShowAd)
        return;
    m_DidShowAd = false;
    // Reloading releases the ad that is making this call, so with a queue set the work waits until
    // the callback has returned.
    RunOnAdQueue([](void* user) { static_cast<QuarnInterstitialAd*>(user)->HandleReloadAD(); }, this);
}

void QuarnInterstitialAd::ViewDidDisappear(void*, void*) { AdSetPaused(true); }

void QuarnInterstitialAd::ViewWillAppear(void* observer, void*)
{
    auto* ad = static_cast<QuarnInterstitialAd*>(observer);
    AdSetPaused(false);
    // One showing is over once the view returns, so the registration ends here and the next Show
    // makes a new one.
    if (ad->m_Registered)
    {
        UnregisterViewNotificationHandlers(&ad->m_Notifications);
        ad->m_Registered = false;
    }
}

// --- The web view ---

std::string WebViewErrorPage(const std::string& description)
{
    // The text is walked once and the result built separately, so the ampersands that the
    // replacements bring in are not escaped again.
    std::string escaped;
    for (char c : description)
    {
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c; break;
        }
    }
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + escaped + "</font></center></html>";
}

WebViewController::WebViewController()
{
    // The page covers 16 to 448 and the button follows directly from 448 to 480. Nothing is
    // visible until Load adds both to the window.
    m_WebView.frame = ShellRect{0, 16, 320, 432};
    m_WebView.whiteBackground = true;
    m_WebView.scalesPageToFit = true;
    m_WebView.delegate = this;
    m_CloseButton.buttonType = 1;
    m_CloseButton.frame = ShellRect{0, 448, 320, 32};
    m_CloseButton.title = "Close";
    m_CloseButton.clearBackground = true;
    m_CloseButton.target = this;
    m_CloseButton.action = [](void* target) { static_cast<WebViewController*>(target)->Action(); };
    m_CloseButton.eventMask = 64;
}

WebViewController::~WebViewController()
{
    // Both views are members of this object, so the window must let go of them before they are
    // destroyed.
    ShellKeyWindowRemoveSubview(&m_WebView);
    ShellKeyWindowRemoveSubview(&m_CloseButton);
}

void WebViewController::Load(const std::string& url)
{
    // Added before the address is checked, so a refused address still shows its error page
    // together with the button to close it.
    ShellKeyWindowAddSubview(&m_WebView);
    ShellKeyWindowAddSubview(&m_CloseButton);
    ShellSetStatusBarHidden(false);
    // Pages come only over the web; anything else is a failed load.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return WebViewDidFailLoad("Only http and https pages are shown: " + url);
    m_WebView.LoadRequest(url);
}

void WebViewController::Action()
{
    ShellKeyWindowRemoveSubview(&m_WebView);
    ShellKeyWindowRemoveSubview(&m_CloseButton);
    // Reverses what Load did to the window and the status bar before the player resumes.
    ShellSetStatusBarHidden(true);
    s_EngineCalls->resumePlayer();
}

// Serves both load failures reported by the web view and addresses refused by Load; the message is
// escaped before it becomes part of the page.
void WebViewController::WebViewDidFailLoad(const std::string& error) { m_WebView.LoadHTMLString(WebViewErrorPage(error)); }
