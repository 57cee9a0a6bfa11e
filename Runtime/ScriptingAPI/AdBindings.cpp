/*
 * Forwards the scripts' releases of banners and interstitials to a function table kept in one
 * global pointer. The installer must keep the table alive while it is set.
 */
#include "Runtime/ScriptingAPI/AdBindings.h"

namespace
{
const ShellAdReleaseFunctions* s_AdRelease = nullptr;
}  // namespace

const ShellAdReleaseFunctions* SetShellAdReleaseFunctions(const ShellAdReleaseFunctions* functions)
{
    const ShellAdReleaseFunctions* previous = s_AdRelease;
    s_AdRelease = functions;
    return previous;
}

const ShellAdReleaseFunctions* GetShellAdReleaseFunctions() { return s_AdRelease; }

void ADBannerViewNativeDestroyBanner(void* banner)
{
    // Each function is tested on its own, so a table may supply only one of the two.
    if (banner != nullptr && s_AdRelease != nullptr && s_AdRelease->releaseBanner != nullptr)
        s_AdRelease->releaseBanner(banner);
}

void ADInterstitialAdNativeDestroyInterstitial(void* interstitial)
{
    if (interstitial != nullptr && s_AdRelease != nullptr && s_AdRelease->releaseInterstitial != nullptr)
        s_AdRelease->releaseInterstitial(interstitial);
}
