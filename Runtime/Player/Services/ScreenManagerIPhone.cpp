/*
 * Keeps one file-wide screen state that both sides work on: the manager's overrides write requests
 * into it, and the shell's entry points turn those requests and the reported view size into the
 * rendering size. A requested size passes through SwapRequestForOrientation whenever the size, the
 * requested orientation or a known reported orientation arrives, but the manager's width and
 * height change only at the next shell report or surface size. Sleep timeout and DPI bypass this
 * state and go to the idle timer and the shell's device query.
 */
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

#include <utility>

#include "Kits/Shell/ShellDevice.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"

namespace
{
ScreenPlatformState s_ScreenPlatformState = {};

// The sleep timeout reported while the system idle timer runs.
const int32_t kIdleTimerSleepTimeout = 15;
const int32_t kRefreshRate = 60;

// Codes 0 and 5 are neither portrait nor landscape, so they cause no swap and no correction.
bool IsPortrait(int32_t orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

bool IsLandscape(int32_t orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}
}  // namespace

ScreenPlatformState& GetScreenPlatformState()
{
    return s_ScreenPlatformState;
}

int32_t GetEffectiveRequestedOrientation()
{
    const ScreenPlatformState& state = s_ScreenPlatformState;
    // With 5 requested and a current orientation of 3 the answer is 3; with 2 requested it is 2
    // whatever the current one.
    return state.platformRequestedOrientation == kAutoRotation ? state.currentOrientation
                                                               : state.platformRequestedOrientation;
}

void SwapRequestForOrientation(int32_t orientation)
{
    ScreenPlatformState& state = s_ScreenPlatformState;
    const int32_t width = state.requestedRenderWidth;
    const int32_t height = state.requestedRenderHeight;
    // A half request such as 2000 x -1 has no shape to compare, and swapping it would move the -1
    // into the width.
    if (width <= 0 || height <= 0)
        return;
    // Both comparisons are strict, so a square size stays as it is.
    if ((IsPortrait(orientation) && height < width) || (IsLandscape(orientation) && width < height))
        std::swap(state.requestedRenderWidth, state.requestedRenderHeight);
}

// ---------------------------------------------------------------------------
// ScreenManagerIPhone

ScreenManagerIPhone::ScreenManagerIPhone() = default;

ScreenManagerIPhone::~ScreenManagerIPhone() = default;

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
    // Both fields are overwritten even by -1, which ends an earlier requested size.
    s_ScreenPlatformState.requestedRenderWidth = width;
    s_ScreenPlatformState.requestedRenderHeight = height;
    SwapRequestForOrientation(GetEffectiveRequestedOrientation());
}

bool ScreenManagerIPhone::SetResolutionImmediate(int32_t width, int32_t height, int32_t fullscreen,
                                                 int32_t refreshRate)
{
    return true;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolutionRecord() const
{
    return ScreenResolution{s_ScreenPlatformState.screenWidth, s_ScreenPlatformState.screenHeight, kRefreshRate};
}

int32_t ScreenManagerIPhone::GetSleepTimeout() const
{
    // The timeout passed to SetSleepTimeout is not stored, so setting 0 reads back as 15.
    return IsIdleTimerEnabled() ? kIdleTimerSleepTimeout : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int32_t timeout)
{
    SetIdleTimerEnabled(timeout != -1);
}

int32_t ScreenManagerIPhone::GetWidth() const
{
    return s_ScreenPlatformState.screenWidth;
}

int32_t ScreenManagerIPhone::GetHeight() const
{
    return s_ScreenPlatformState.screenHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return ShellGetScreenDPI();
}

void ScreenManagerIPhone::SetRequestedOrientation(int32_t orientation)
{
    ScreenManager::SetRequestedOrientation(orientation);
    // Must come before the swap, which reads the requested orientation back from this field.
    s_ScreenPlatformState.platformRequestedOrientation = orientation;
    SwapRequestForOrientation(GetEffectiveRequestedOrientation());
}

int32_t ScreenManagerIPhone::GetScreenOrientation() const
{
    // The code as the shell reported it, not the corrected one: after a report of 1920 x 1080 with
    // 1 this gives 1, though EngineSetScreenSize returned 3.
    return s_ScreenPlatformState.currentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t orientation)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

// ---------------------------------------------------------------------------
// The shell's entry points

int32_t EngineSetScreenSize(int32_t width, int32_t height, int32_t orientation)
{
    ScreenPlatformState& state = s_ScreenPlatformState;
    state.reportedSystemWidth = width;
    state.reportedSystemHeight = height;
    state.currentOrientation = orientation;
    if (orientation == kScreenOrientationUnknown)
        return kScreenOrientationUnknown;

    int32_t corrected = orientation;
    if (height < width && IsPortrait(orientation))
        corrected = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscape(orientation))
        corrected = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;

    // The swap has to precede the choice of the rendering size below, which reads the swapped
    // fields.
    SwapRequestForOrientation(corrected);
    // A request of 5 is kept, since overwriting it would end automatic rotation at the first
    // report.
    if (state.platformRequestedOrientation != kAutoRotation)
        state.platformRequestedOrientation = corrected;
    // Width and height fall back separately: a request of 2000 x -1 on a 750 x 1334 view renders
    // at 2000 x 1334.
    state.screenWidth = state.requestedRenderWidth > 0 ? state.requestedRenderWidth : width;
    state.screenHeight = state.requestedRenderHeight > 0 ? state.requestedRenderHeight : height;
    return corrected;
}

int32_t EngineGetRequestedOrientation()
{
    return GetEffectiveRequestedOrientation();
}

bool EngineIsAutorotating()
{
    return s_ScreenPlatformState.platformRequestedOrientation == kAutoRotation;
}

void SetScreenSizeFromSurface(int32_t width, int32_t height)
{
    // Written before the camera manager is told, so that a listener reading the size gets the new
    // one. The requested size is left alone and counts again at the next report.
    s_ScreenPlatformState.screenWidth = width;
    s_ScreenPlatformState.screenHeight = height;
    if (CameraManagerInterface* cameras = GetCameraManagerInterface())
        cameras->ScreenSizeChanged();
}
