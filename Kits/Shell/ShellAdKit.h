#pragma once

// Our stand-ins for the platform's ad framework and its web view, both
// absent by default (their classes are not found), present when a test
// makes them so. The ad side has banner views of two types (0 the plain
// banner, 1 the medium rectangle) whose size for a parent follows the
// platform's table, and interstitials; a test scripts what the platform
// would do (an ad loads, fails, the user starts and ends its action, the
// ad unloads) and the stand-in calls the delegate. The web view records
// the requests and the HTML texts it is given and can be told that a load
// failed; the key window keeps the views added to it, in order.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Kits/Shell/ShellViewSystem.h"

class ShellViewController;

// --- The ad framework ---

void ShellAdKitSetPresent(bool present);
bool ShellAdKitIsPresent();

class ShellADBannerView;
class ShellADInterstitialAd;

class ShellADBannerViewDelegate
{
public:
    virtual bool BannerViewActionShouldBegin(ShellADBannerView* banner, bool willLeaveApplication) = 0;
    virtual void BannerViewActionDidFinish(ShellADBannerView* banner) = 0;
    virtual void BannerViewDidLoadAd(ShellADBannerView* banner) = 0;
    virtual void BannerViewDidFailToReceiveAd(ShellADBannerView* banner, const std::string& error) = 0;

protected:
    ~ShellADBannerViewDelegate() {}
};

// A view the banner sits in: its bounds in points; it lays out its
// subviews when asked.
class ShellAdParentView
{
public:
    virtual double GetBoundsWidth() const = 0;
    virtual double GetBoundsHeight() const = 0;
    virtual void LayoutSubviewsOfParent() {}

protected:
    ~ShellAdParentView() {}
};

class ShellADBannerView
{
public:
    // Null while the framework is absent.
    static ShellADBannerView* Create(int32_t adType);
    void Release() { delete this; }

    int32_t GetAdType() const { return m_AdType; }
    // What the banner wants inside a parent of that size.
    void SizeThatFits(double parentWidth, double parentHeight, double& width, double& height) const;

    double contentScaleFactor = 1.0;
    uint32_t autoresizingMask = 0;
    double centerX = 0.0;
    double centerY = 0.0;
    double boundsOriginX = 0.0;
    double boundsOriginY = 0.0;
    double boundsWidth = 0.0;
    double boundsHeight = 0.0;
    bool hidden = false;
    ShellAdParentView* parent = nullptr;
    ShellADBannerViewDelegate* delegate = nullptr;

    // What the platform does, scripted by tests. ActionBegins answers what
    // the delegate allowed.
    void ScriptLoaded();
    void ScriptFailed(const std::string& error);
    bool ScriptActionBegins(bool willLeaveApplication);
    void ScriptActionFinished();

private:
    explicit ShellADBannerView(int32_t adType) : m_AdType(adType) {}
    int32_t m_AdType;
};

class ShellADInterstitialAdDelegate
{
public:
    virtual bool InterstitialAdActionShouldBegin(ShellADInterstitialAd* ad, bool willLeaveApplication) = 0;
    virtual void InterstitialAdDidFail(ShellADInterstitialAd* ad, const std::string& error) = 0;
    virtual void InterstitialAdDidLoad(ShellADInterstitialAd* ad) = 0;
    virtual void InterstitialAdDidUnload(ShellADInterstitialAd* ad) = 0;
    virtual void InterstitialAdActionDidFinish(ShellADInterstitialAd* ad) = 0;

protected:
    ~ShellADInterstitialAdDelegate() {}
};

class ShellADInterstitialAd
{
public:
    // Null while the framework is absent. Every ad made is counted.
    static ShellADInterstitialAd* Create();
    void Release();
    static int CreatedCount();
    static int LiveCount();

    ShellADInterstitialAdDelegate* delegate = nullptr;
    // The controller it was last presented from (null: not presented).
    ShellViewController* presentedFrom = nullptr;
    void PresentFromViewController(ShellViewController* controller) { presentedFrom = controller; }

    void ScriptLoaded();
    void ScriptFailed(const std::string& error);
    bool ScriptActionBegins(bool willLeaveApplication);
    void ScriptActionFinished();
    void ScriptUnloaded();

private:
    ShellADInterstitialAd() = default;
};

// --- The web view and the key window ---

void ShellWebKitSetPresent(bool present);
bool ShellWebKitIsPresent();

class ShellWindowView
{
public:
    virtual ~ShellWindowView() {}
    ShellRect frame;
};

class ShellWebViewDelegate
{
public:
    virtual void WebViewDidStartLoad() {}
    virtual void WebViewDidFinishLoad() {}
    virtual void WebViewDidFailLoad(const std::string& error) = 0;

protected:
    ~ShellWebViewDelegate() {}
};

class ShellWebView : public ShellWindowView
{
public:
    bool whiteBackground = false;
    bool scalesPageToFit = false;
    ShellWebViewDelegate* delegate = nullptr;
    // Every URL asked for, and every HTML text loaded (with no base URL).
    std::vector<std::string> requests;
    std::vector<std::string> htmlTexts;

    void LoadRequest(const std::string& url);
    void LoadHTMLString(const std::string& html) { htmlTexts.push_back(html); }
    // The platform's answer to the last request: it failed.
    void ScriptLoadFailed(const std::string& error);
};

class ShellButton : public ShellWindowView
{
public:
    int32_t buttonType = 0;
    std::string title;
    bool clearBackground = false;
    // The target's call for the event mask (64: touch up inside).
    void (*action)(void* target) = nullptr;
    void* target = nullptr;
    uint32_t eventMask = 0;
    // A tap: the action for touch up inside.
    void ScriptTap()
    {
        if (action != nullptr && (eventMask & 64) != 0)
            action(target);
    }
};

// The application's key window: views added in order (not owned).
void ShellKeyWindowAddSubview(ShellWindowView* view);
void ShellKeyWindowRemoveSubview(ShellWindowView* view);
const std::vector<ShellWindowView*>& ShellKeyWindowSubviews();
