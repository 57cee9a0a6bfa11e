#pragma once

// The shell's system ads over the platform's ad framework (our stand-in,
// Kits/Shell/ShellAdKit.h): QuarnADBanner places a banner view over the
// game view at a layout position and keeps it there across rotations;
// QuarnInterstitialAd loads a full-screen ad, shows it from a view
// controller and reloads it. Both pause the engine while the user is busy
// with an ad and mark the ad events the engine hands the scripts on the
// next frame. No operation of the engine creates one; the scripts only
// release them (Native_DestroyBanner, Native_DestroyInterstitial).
//
// Main thread only; removals and reloads run in a later turn of the main
// queue.

#include <cstdint>

#include "Classes/UI/OrientationSupport.h"
#include "Kits/Shell/ShellAdKit.h"
#include "Kits/Shell/ShellTouch.h"

class QuarnADBanner : private ShellADBannerViewDelegate
{
public:
    // Layout code: -1 manual (the manual centre); otherwise bits 0-1 the
    // vertical place (0 top, 1 bottom, 2 middle, 3 the manual y) and bits
    // 2-3 the horizontal one (0 left, 1 right, 2 centre, 3 the manual x).
    // The plain banner (type 0) takes only bit 0 and is always centred
    // horizontally. Null while the ad framework is absent.
    static QuarnADBanner* Create(ShellAdParentView* parent, int32_t layout, int32_t adType = 0);
    ~QuarnADBanner();

    void LayoutBanner(int32_t layout);
    void PositionForUserLayout(double x, double y);
    void ShowBanner(bool show);
    ShellADBannerView* GetView() const { return m_View; }
    bool IsAdVisible() const { return m_ShowingBanner; }

    float LayoutX() const;
    float LayoutY() const;
    void LayoutBannerImpl();

    // A reference for each owner (the scripts' object holds one).
    void Retain() { ++m_References; }
    void Release();

private:
    QuarnADBanner(ShellAdParentView* parent, int32_t layout, int32_t adType, ShellADBannerView* view);
    bool BannerViewActionShouldBegin(ShellADBannerView*, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(ShellADBannerView*) override;
    void BannerViewDidLoadAd(ShellADBannerView*) override;
    void BannerViewDidFailToReceiveAd(ShellADBannerView*, const std::string& error) override;
    static void WillChangeOrientation(void* observer, void* object);
    static void DidChangeOrientation(void* observer, void* object);

    // The banner view's touches are located in the game view.
    class TouchArea : public ShellView
    {
    public:
        explicit TouchArea(QuarnADBanner& owner) : m_Owner(owner) {}
        float GetBoundsWidth() const override { return static_cast<float>(m_Owner.m_View->boundsWidth); }
        float GetBoundsHeight() const override { return static_cast<float>(m_Owner.m_View->boundsHeight); }

    private:
        QuarnADBanner& m_Owner;
    };

    ShellADBannerView* m_View;
    double m_UserLayoutCenterX = 0.0;
    double m_UserLayoutCenterY = 0.0;
    int32_t m_BannerLayout;
    bool m_ShowingBanner = false;
    ViewNotificationHandlers m_Notifications;
    TouchArea m_TouchArea;
    int m_References = 1;
};

class QuarnInterstitialAd : private ShellADInterstitialAdDelegate
{
public:
    // Loads an ad at once; null while the ad framework is absent.
    static QuarnInterstitialAd* Create(ShellViewController* presentController, bool autoReload);
    ~QuarnInterstitialAd();

    void Show();
    void ReloadAD();
    ShellADInterstitialAd* GetInterstitial() const { return m_Interstitial; }
    bool DidShowAd() const { return m_DidShowAd; }
    // The wait before the reload after a failure: 1 s, doubling to 64 s,
    // back to 1 s once an ad loads.
    double GetRetryDelaySeconds() const { return m_RetryDelay; }

    void Retain() { ++m_References; }
    void Release();

private:
    QuarnInterstitialAd(ShellViewController* presentController, bool autoReload);
    void LoadAD();
    void UnloadAD();
    void HandleReloadAD();
    bool InterstitialAdActionShouldBegin(ShellADInterstitialAd*, bool willLeaveApplication) override;
    void InterstitialAdDidFail(ShellADInterstitialAd*, const std::string& error) override;
    void InterstitialAdDidLoad(ShellADInterstitialAd*) override;
    void InterstitialAdDidUnload(ShellADInterstitialAd*) override;
    void InterstitialAdActionDidFinish(ShellADInterstitialAd*) override;
    static void ViewDidDisappear(void* observer, void* object);
    static void ViewWillAppear(void* observer, void* object);

    ShellADInterstitialAd* m_Interstitial = nullptr;
    ShellViewController* m_PresentController;
    bool m_AutoReload;
    bool m_DidShowAd = false;
    double m_RetryDelay = 1.0;
    ViewNotificationHandlers m_Notifications;
    bool m_Registered = false;
    int m_References = 1;
};

// The main queue the ads schedule on (the app controller's platform), or
// at once while none is set.
typedef void (*AdMainQueue)(void (*block)(void* user), void* user, double delaySeconds);
AdMainQueue SetAdMainQueue(AdMainQueue queue);

// What the ads and the web page tell the engine: its pause (the engine's
// EngineSetPaused) and the player's resume with notification (the web
// page's close). Tests watch them with calls of their own; null restores
// the engine's.
struct ShellAdEngineCalls
{
    void (*setPaused)(int paused);
    void (*resumePlayer)();
};
void SetShellAdEngineCalls(const ShellAdEngineCalls* calls);

// The shell's web page over the key window: the page at (0, 16, 320, 432)
// and a "Close" button at (0, 448, 320, 32) in points on any screen. Only
// http and https URLs load; a failed load shows the error page with the
// error's text escaped. Closing resumes the player.
class WebViewController : private ShellWebViewDelegate
{
public:
    WebViewController();
    ~WebViewController();

    void Load(const std::string& url);
    void Action();

    ShellWebView& GetWebView() { return m_WebView; }
    ShellButton& GetCloseButton() { return m_CloseButton; }

private:
    void WebViewDidFailLoad(const std::string& error) override;

    ShellWebView m_WebView;
    ShellButton m_CloseButton;
};

// The error page's HTML for a load failure (the text escaped).
std::string WebViewErrorPage(const std::string& description);
