/*
 * Turns the scripted platform events into delegate calls and keeps the counters, presence flags
 * and key window list in file-level variables shared by all callers. The ad flag decides whether
 * the Create functions return an object or null, while the web flag is only stored and reported
 * here. Without a delegate, notifications are dropped and questions are answered with yes.
 */
#include "Kits/Shell/ShellAdKit.h"

#include <algorithm>

namespace
{
bool s_AdKitPresent = false;
bool s_WebKitPresent = false;
// This total only grows, while the live count below falls with each Release: two ads made and one
// released give 2 and 1.
int s_InterstitialsMade = 0;
int s_InterstitialsLive = 0;
std::vector<ShellWindowView*> s_KeyWindowViews;
}  // namespace

void ShellAdKitSetPresent(bool present) { s_AdKitPresent = present; }
bool ShellAdKitIsPresent() { return s_AdKitPresent; }

ShellADBannerView* ShellADBannerView::Create(int32_t adType)
{
    return s_AdKitPresent ? new ShellADBannerView(adType) : nullptr;
}

// The medium rectangle ignores the parent. For the plain banner, 320x480 gives 320x50, 768x1024
// gives 768x66 and 1024x768 gives 1024x32; a square parent counts as portrait.
void ShellADBannerView::SizeThatFits(double parentWidth, double parentHeight, double& width, double& height) const
{
    if (m_AdType == 1)
    {
        width = 300;
        height = 250;
        return;
    }
    // The plain banner spans the parent: 50 points high in portrait (66 on
    // a tablet-wide parent), 32 in landscape.
    width = parentWidth;
    const bool landscape = parentWidth > parentHeight;
    if (parentWidth >= 768 && !landscape)
        height = 66;
    else
        height = landscape ? 32 : 50;
}

void ShellADBannerView::ScriptLoaded()
{
    if (delegate != nullptr)
        delegate->BannerViewDidLoadAd(this);
}

void ShellADBannerView::ScriptFailed(const std::string& error)
{
    if (delegate != nullptr)
        delegate->BannerViewDidFailToReceiveAd(this, error);
}

bool ShellADBannerView::ScriptActionBegins(bool willLeaveApplication)
{
    return delegate == nullptr || delegate->BannerViewActionShouldBegin(this, willLeaveApplication);
}

void ShellADBannerView::ScriptActionFinished()
{
    if (delegate != nullptr)
        delegate->BannerViewActionDidFinish(this);
}

ShellADInterstitialAd* ShellADInterstitialAd::Create()
{
    if (!s_AdKitPresent)
        return nullptr;
    ++s_InterstitialsMade;
    ++s_InterstitialsLive;
    return new ShellADInterstitialAd();
}

// Ads must end here and not through a plain delete, or the live count would stay too high. The
// pointer is dead afterwards.
void ShellADInterstitialAd::Release()
{
    --s_InterstitialsLive;
    delete this;
}

int ShellADInterstitialAd::CreatedCount() { return s_InterstitialsMade; }
int ShellADInterstitialAd::LiveCount() { return s_InterstitialsLive; }

void ShellADInterstitialAd::ScriptLoaded()
{
    if (delegate != nullptr)
        delegate->InterstitialAdDidLoad(this);
}

void ShellADInterstitialAd::ScriptFailed(const std::string& error)
{
    if (delegate != nullptr)
        delegate->InterstitialAdDidFail(this, error);
}

bool ShellADInterstitialAd::ScriptActionBegins(bool willLeaveApplication)
{
    return delegate == nullptr || delegate->InterstitialAdActionShouldBegin(this, willLeaveApplication);
}

void ShellADInterstitialAd::ScriptActionFinished()
{
    if (delegate != nullptr)
        delegate->InterstitialAdActionDidFinish(this);
}

void ShellADInterstitialAd::ScriptUnloaded()
{
    if (delegate != nullptr)
        delegate->InterstitialAdDidUnload(this);
}

void ShellWebKitSetPresent(bool present) { s_WebKitPresent = present; }
bool ShellWebKitIsPresent() { return s_WebKitPresent; }

void ShellWebView::LoadRequest(const std::string& url)
{
    // Recorded before the delegate is told, so the delegate already finds the request in the list.
    requests.push_back(url);
    if (delegate != nullptr)
        delegate->WebViewDidStartLoad();
}

void ShellWebView::ScriptLoadFailed(const std::string& error)
{
    if (delegate != nullptr)
        delegate->WebViewDidFailLoad(error);
}

// Removing first keeps a view in the list at most once; adding A again to A, B gives B, A.
void ShellKeyWindowAddSubview(ShellWindowView* view)
{
    ShellKeyWindowRemoveSubview(view);
    s_KeyWindowViews.push_back(view);
}

// Does nothing for a view that is not in the list, and never deletes the view.
void ShellKeyWindowRemoveSubview(ShellWindowView* view)
{
    s_KeyWindowViews.erase(std::remove(s_KeyWindowViews.begin(), s_KeyWindowViews.end(), view), s_KeyWindowViews.end());
}

// This is the live list and not a copy, so a loop over it must not add or remove views.
const std::vector<ShellWindowView*>& ShellKeyWindowSubviews() { return s_KeyWindowViews; }
