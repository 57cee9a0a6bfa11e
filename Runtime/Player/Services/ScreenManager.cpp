/*
 * Holds a screen's pending resolution request, cursor flags, orientation state and low-resolution
 * blit texture, and owns the one manager the rest of the player fetches. Resolution changes take
 * two steps: a request only records values, and ApplyPendingResolution later fills the gaps from
 * the current state and passes them to SetResolutionImmediate. Orientation settings are copied in
 * from the player settings, and each change of the enabled mask is passed on to the shell.
 * CreateScreenManager must run before the getters return anything but null, unless
 * ExchangeScreenManager has installed a manager.
 */
#include "Runtime/Player/Services/ScreenManager.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/Player/Services/ShellServices.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
}  // namespace

// All four request fields start at kNoRequest, so ApplyPendingResolution does nothing until a
// request arrives. No orientation is enabled until SetIsOrientationEnabled adds its bits.
ScreenManager::ScreenManager()
    : m_RequestedWidth(kNoRequest),
      m_RequestedHeight(kNoRequest),
      m_RequestedFullscreen(kNoRequest),
      m_RequestedRefreshRate(kNoRequest),
      m_ShowCursor(true),
      m_CursorLockAllowed(true),
      m_CursorInsideWindow(false),
      m_IsFullscreen(false),
      m_EnabledOrientations(0),
      m_ScreenOrientation(kPortrait),
      m_RequestedOrientation(kScreenOrientationUnknown),
      m_LowResBlitTexture(kInstanceIDNone)
{
}

ScreenManager::~ScreenManager() = default;

void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen;
    m_RequestedRefreshRate = refreshRate;
}

// Returns true when a request was consumed, whatever SetResolutionImmediate reported. Each field
// is resolved separately: with only width 640 requested on a windowed 320x480 screen, the call
// gets 640, 480 and 0 for fullscreen.
bool ScreenManager::ApplyPendingResolution()
{
    if (m_RequestedWidth == kNoRequest && m_RequestedHeight == kNoRequest && m_RequestedFullscreen == kNoRequest &&
        m_RequestedRefreshRate == kNoRequest)
        return false;
    const int32_t width = m_RequestedWidth != kNoRequest ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != kNoRequest ? m_RequestedHeight : GetHeight();
    const int32_t fullscreen =
        m_RequestedFullscreen != kNoRequest ? m_RequestedFullscreen : (GetIsFullscreen() ? 1 : 0);
    const int32_t refreshRate =
        m_RequestedRefreshRate != kNoRequest ? m_RequestedRefreshRate : GetCurrentResolutionRecord().refreshRate;
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    // Cleared only after the call, so a request recorded while SetResolutionImmediate runs is
    // dropped as well.
    m_RequestedWidth = kNoRequest;
    m_RequestedHeight = kNoRequest;
    m_RequestedFullscreen = kNoRequest;
    m_RequestedRefreshRate = kNoRequest;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate)
{
    return false;
}

std::vector<ScreenResolution> ScreenManager::GetResolutions() const
{
    return std::vector<ScreenResolution>();
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    return GetCurrentResolutionRecord();
}

ScreenResolution ScreenManager::GetCurrentResolutionRecord() const
{
    // The refresh rate is reported as 0 here, and that 0 also fills in for a request that names no
    // rate.
    return ScreenResolution{GetWidth(), GetHeight(), 0};
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // The flag is saved and put back around SetShowCursor, because the value passed there also
    // depends on the lock mode and must not replace the visibility that was asked for.
    const bool showCursor = m_ShowCursor;
    SetShowCursor(GetShowCursor() && GetCursorLockMode() != 1);
    m_ShowCursor = showCursor;
}

// Turns a partial or absent request into a full one: fields already requested are kept and the
// others take the current values, so the next ApplyPendingResolution has something to apply.
void ScreenManager::RequestCurrentResolution()
{
    const int32_t width = m_RequestedWidth != kNoRequest ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != kNoRequest ? m_RequestedHeight : GetHeight();
    const int32_t fullscreen =
        m_RequestedFullscreen != kNoRequest ? m_RequestedFullscreen : (GetIsFullscreen() ? 1 : 0);
    const int32_t refreshRate =
        m_RequestedRefreshRate != kNoRequest ? m_RequestedRefreshRate : GetCurrentResolutionRecord().refreshRate;
    ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
}

void ScreenManager::SetRequestedOrientation(int32_t orientation)
{
    m_RequestedOrientation = orientation;
}

void ScreenManager::SetScreenOrientation(int32_t orientation)
{
    m_ScreenOrientation = orientation;
}

// Adds or removes only the given bits: disabling 0b0001 in a mask of 0b0011 leaves 0b0010. The
// shell is called even when the mask stays the same.
void ScreenManager::SetIsOrientationEnabled(uint32_t orientationBits, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= orientationBits;
    else
        m_EnabledOrientations &= ~orientationBits;
    ShellAttemptRotationToDeviceOrientation();
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_CursorLockAllowed = allow;
    // Withdrawing permission also resets the lock mode to 0; granting it again does not bring back
    // the earlier mode.
    if (!allow)
        SetCursorLockMode(0);
}

Object* ScreenManager::FindLowResBlitTexture() const
{
    return Object::IDToPointer(m_LowResBlitTexture);
}

// Creates the texture on first use and again whenever the stored ID no longer resolves to an
// object. Returns null when there is no factory or creation fails; the stored ID is then
// unchanged, so the next call tries again.
Object* ScreenManager::GetLowResBlitTexture()
{
    if (Object* texture = Object::IDToPointer(m_LowResBlitTexture))
        return texture;
    ScreenBlitTextureFactoryInterface* factory = GetScreenBlitTextureFactoryInterface();
    if (factory == nullptr)
        return nullptr;
    Object* texture = factory->CreateScreenBlitTexture(kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    Object::RegisterNewInstance(texture);
    texture->Reset();
    texture->AwakeFromLoad(kAwakeFromLoadClone);
    texture->SetHideFlags(kScreenBlitTextureHideFlags);
    m_LowResBlitTexture = texture->GetInstanceID();
    return texture;
}

void ScreenManager::ApplyPlayerSettingsOrientation()
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return;
    SetIsOrientationEnabled(kAutorotateToPortrait, settings->allowedAutorotateToPortrait);
    SetIsOrientationEnabled(kAutorotateToPortraitUpsideDown, settings->allowedAutorotateToPortraitUpsideDown);
    SetIsOrientationEnabled(kAutorotateToLandscapeRight, settings->allowedAutorotateToLandscapeRight);
    SetIsOrientationEnabled(kAutorotateToLandscapeLeft, settings->allowedAutorotateToLandscapeLeft);
    // Maps the stored setting to an orientation constant, so 2 requests kLandscapeRight. A value
    // outside 0 to 4 leaves the earlier request in place.
    switch (settings->defaultScreenOrientation)
    {
        case 4:
            SetRequestedOrientation(kAutoRotation);
            break;
        case 0:
            SetRequestedOrientation(kPortrait);
            break;
        case 1:
            SetRequestedOrientation(kPortraitUpsideDown);
            break;
        case 2:
            SetRequestedOrientation(kLandscapeRight);
            break;
        case 3:
            SetRequestedOrientation(kLandscapeLeft);
            break;
        default:
            break;
    }
}

void CreateScreenManager()
{
    // Releasing first lets a repeated call replace the manager instead of leaking it.
    ReleaseScreenManager();
    s_ScreenManager = QUARN_NEW(ScreenManagerIPhone, kMemManager)();
}

void ReleaseScreenManager()
{
    QUARN_DELETE(s_ScreenManager, kMemManager);
    s_ScreenManager = nullptr;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

ScreenManager* GetScreenManager()
{
    return s_ScreenManager;
}

// Deletes nothing: the caller takes over the returned manager, which may be null. Whichever
// manager is installed when ReleaseScreenManager runs is deleted there under kMemManager, so one
// allocated otherwise must be swapped out before that.
ScreenManager* ExchangeScreenManager(ScreenManager* manager)
{
    ScreenManager* previous = s_ScreenManager;
    s_ScreenManager = manager;
    return previous;
}
