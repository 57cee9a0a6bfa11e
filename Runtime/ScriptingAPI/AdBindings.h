// The native bodies behind the scripts' ad objects: each releases one
// reference of the shell's banner or interstitial object the pointer
// designates, through the release functions the shell installs (its ad
// objects live above this layer). Without them, or for a null pointer,
// nothing is released.
#pragma once

struct ShellAdReleaseFunctions
{
    void (*releaseBanner)(void* banner);
    void (*releaseInterstitial)(void* interstitial);
};
// Null uninstalls; returns the previous ones. The record is not copied.
const ShellAdReleaseFunctions* SetShellAdReleaseFunctions(const ShellAdReleaseFunctions* functions);
const ShellAdReleaseFunctions* GetShellAdReleaseFunctions();

void ADBannerViewNativeDestroyBanner(void* banner);
void ADInterstitialAdNativeDestroyInterstitial(void* interstitial);
