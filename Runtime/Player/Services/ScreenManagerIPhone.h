// ScreenManagerIPhone: the screen manager of this platform, over the screen
// state the shell feeds through its entry points (EngineSetScreenSize when
// the view's size or orientation changes, SetScreenSizeFromSurface when the
// render surface is made). The state lives outside the manager: the shell
// reports the first size before the engine exists.
//
// The rendering size is the display's pixel size unless a resolution was
// requested; a requested size is swapped to fit the orientation wanted
// (portrait wants height >= width, landscape width >= height). Main thread.
#pragma once

#include "Runtime/Player/Services/ScreenManager.h"

// The screen state the shell feeds. Zero until the shell reports the first
// surface size.
struct ScreenPlatformState
{
    // The engine's rendering size.
    int32_t screenWidth;
    int32_t screenHeight;
    // The requested rendering size; 0 or negative when none is requested.
    int32_t requestedRenderWidth;
    int32_t requestedRenderHeight;
    // The display's pixel size.
    int32_t reportedSystemWidth;
    int32_t reportedSystemHeight;
    int32_t currentOrientation;
    // 5 asks for automatic rotation.
    int32_t platformRequestedOrientation;
};

ScreenPlatformState& GetScreenPlatformState();

class ScreenManagerIPhone : public ScreenManager
{
public:
    ScreenManagerIPhone();
    ~ScreenManagerIPhone() override;

    // The base request, then the requested rendering size (swapped to fit
    // the orientation in effect).
    void RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate) override;
    // Nothing to do here: the size takes effect when the shell next reports
    // the screen. True.
    bool SetResolutionImmediate(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate) override;
    // The rendering size at 60 Hz.
    ScreenResolution GetCurrentResolutionRecord() const override;
    // 15 while the system idle timer runs, -1 while it is disabled.
    int32_t GetSleepTimeout() const override;
    // -1 disables the idle timer (the screen never dims); anything else
    // enables it.
    void SetSleepTimeout(int32_t timeout) override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    // The device's screen density (0 for an unknown device).
    float GetDPI() const override;
    // Also the platform's request; the requested size is swapped to fit.
    void SetRequestedOrientation(int32_t orientation) override;
    int32_t GetScreenOrientation() const override;
    // The shell decides the orientation: prints
    // "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n" and changes
    // nothing.
    void SetScreenOrientation(int32_t orientation) override;
};

// The orientation in effect for requests: the platform's request, or the
// current orientation while automatic rotation is requested.
int32_t GetEffectiveRequestedOrientation();
// Exchanges the requested rendering width and height when both are positive
// and they contradict the orientation (1 or 2 with height < width, 3 or 4
// with width < height).
void SwapRequestForOrientation(int32_t orientation);

// The shell's entry points.
// The view's pixel size and orientation. The orientation is corrected to fit
// the size (a portrait code with a landscape size becomes 3 or 4, a
// landscape code with a portrait size 2 or 1) and returned; 0 returns 0 and
// changes only the reported size and orientation. Sets the rendering size:
// the requested size when there is one, else the reported one.
int32_t EngineSetScreenSize(int32_t width, int32_t height, int32_t orientation);
// The orientation in effect for requests (GetEffectiveRequestedOrientation).
int32_t EngineGetRequestedOrientation();
// Automatic rotation is requested.
bool EngineIsAutorotating();
// The render surface's size becomes the rendering size; the camera manager,
// when it exists, is told that the screen size changed.
void SetScreenSizeFromSurface(int32_t width, int32_t height);
