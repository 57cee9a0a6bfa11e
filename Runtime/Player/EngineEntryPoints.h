// The engine's side of the shell interface: the plain functions the
// application shell calls (names beginning with Engine), in the order it
// calls them at start-up: EngineReadCommandLine, EngineStartNoGraphics,
// EngineGetBuildGraphicsAPIs, EngineStartGraphics, EngineFinishStartup,
// EngineGetTargetFrameRate, then per frame EngineUpdateInputForFrame and
// EngineRunFrame; EngineShutdown at the end. Start-up failures print
// "   %s\n" with the stage's text and end the process with exit status 1.
//
// The shell's functions the engine calls back (ShellQuitApplication and the
// graphics notifications) sit above the engine: the shell installs them
// with SetEngineShellCallbacks before it starts the engine; a member left
// null does nothing. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Player/Services/TargetFrameRate.h"

class PlayerLoopPlatform;

struct EngineShellCallbacks
{
    // After the engine shut down because a script asked to quit.
    void (*quitApplication)() = nullptr;
    // At the start of graphics start-up, once the device exists.
    void (*gfxInited)() = nullptr;
    // The shell's selected graphics API (0 none, 2, 3, 4).
    int (*selectedRenderingAPI)() = nullptr;
    // The target frame rate changed (scripts set it).
    void (*framerateChange)(int32_t rate) = nullptr;
    // The device is about to be destroyed.
    void (*destroyDisplaySurfaces)() = nullptr;
    // The engine's memory is about to go (the device and the managed runtime
    // are gone): the shell frees what it keeps in engine memory, since frees
    // after this point are not taken back.
    void (*releaseShellMemory)() = nullptr;
};
void SetEngineShellCallbacks(const EngineShellCallbacks& callbacks);
const EngineShellCallbacks& GetEngineShellCallbacks();

// The stage failures end the process through this function; tests replace
// it (null restores std::exit).
typedef void (*EngineExitFunction)(int status);
void SetEngineExitFunction(EngineExitFunction function);

void EngineResetFeatureSwitches();
void EngineReadCommandLine(int argc, char** argv);
// Data folder = bundle path joined with "Data"; managed folder = data
// folder joined with "Managed". The player's internal calls are registered
// when the managed runtime starts; the asset catalog (the bundle's
// "DataAssets" folder, one file per data asset) is mounted under "res:"
// before the player's own start-up, and the screen's orientations come from
// the player settings after it.
void EngineStartNoGraphics(const char* bundlePath);
// Shell API codes of the first min(count, list length) build graphics APIs:
// 16 -> 4, 11 -> 3, 8 -> 2, others skipped; nothing written gives [2].
int EngineGetBuildGraphicsAPIs(int count, int* outApis);
// After the shell heard of the device, the screen manager's low-resolution
// blit texture is made; after the player's graphics start-up the motion
// sensors and then touch tracking start.
void EngineStartGraphics();
void EngineFinishStartup();
// 30 when the engine's target is 0 or negative, at most 60.
int EngineGetTargetFrameRate();
// Unless paused: motion samples, then the frame's touches (mouse emulation
// and game controllers with them).
void EngineUpdateInputForFrame();
void EngineRunFrame();
// The asset catalog is unmounted once the player's shut-down went through.
void EngineShutdown();

void EngineSetPaused(int paused);
bool EngineIsPaused();
void EngineSetFocus(int hasFocus);
void EngineNoteWillResignActive();
void EngineNoteDidBecomeActive();
// Called by the player loop: delivers the events noted since the last frame.
void EngineDeliverPendingEvents();
// The shell's ad objects mark what the platform told them; the next
// EngineDeliverPendingEvents raises each marked event once, in this order:
// banner clicked, banner loaded, banner failed to load, interstitial loaded,
// interstitial viewed (the scripts' ADBannerView and ADInterstitialAd
// events).
void EngineBannerWasClicked();
void EngineBannerWasLoaded();
void EngineBannerFailedToLoad();
void EngineInterstitialWasLoaded();
void EngineInterstitialWasViewed();
// The engine's platform part of each frame, which EngineStartNoGraphics
// installs for the player loop: the background job queue's main-thread
// completions (once it exists) and the pending events.
PlayerLoopPlatform& GetEnginePlatformSteps();

// The engine's target frame rate (-1 until a script sets it) is
// Services/TargetFrameRate.h; while shell callbacks are installed, setting it
// tells the shell through framerateChange.
