// ScreenManager: the screen state that scripts and the engine query and
// request: size, resolution requests (applied once per frame by the player
// loop), orientation and the orientations allowed for autorotation, cursor
// state, sleep timeout and DPI. This base class answers with desktop-like
// defaults; ScreenManagerIPhone (ScreenManagerIPhone.h) is this platform's
// form over the screen state the shell feeds.
//
// There is one instance, made by CreateScreenManager at engine start-up,
// reached through GetScreenManager and deleted by ReleaseScreenManager at
// engine clean-up. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Object;

// Orientation codes; 0 means none reported yet.
enum ScreenOrientation : int32_t
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// Bits of the orientations allowed for autorotation: bit o - 1 for
// orientation o.
enum : uint32_t
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

struct ScreenResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

class ScreenManager
{
public:
    enum
    {
        // A request field that asks for nothing.
        kNoRequest = -1,
        // The stored hide flags of the screen blit texture.
        kScreenBlitTextureHideFlags = 61,
    };

    ScreenManager();
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores a request for the next frame. Full screen: -1 none, 1 full
    // screen, anything else windowed; -1 leaves any field unrequested.
    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate);
    // When anything is requested: the unrequested fields are taken from the
    // current state, SetResolutionImmediate gets the four values, the request
    // is cleared and the answer is true. False when nothing is requested.
    virtual bool ApplyPendingResolution();
    // The base changes nothing and answers false.
    virtual bool SetResolutionImmediate(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate);
    virtual void SetCurrentDisplay(int32_t displayIndex) {}
    // The base lists none.
    virtual std::vector<ScreenResolution> GetResolutions() const;
    virtual ScreenResolution GetCurrentResolution() const;
    // The base gives (width, height, 0).
    virtual ScreenResolution GetCurrentResolutionRecord() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    // 0 none, 1 locked.
    virtual int32_t GetCursorLockMode() const { return 0; }
    virtual void SetCursorLockMode(int32_t mode) {}
    virtual bool GetAllowCursorHide() const { return true; }
    virtual void SetAllowCursorHide(bool allow) {}
    // -1: the screen never sleeps.
    virtual int32_t GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int32_t timeout) {}
    virtual bool GetIsFocused() const { return true; }
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    // Stores the flag, then shows the cursor when it is shown and not locked
    // (SetShowCursor), keeping the stored show flag as it was.
    virtual void SetCursorInsideWindow(bool inside);
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Requests the current state for every field not requested yet.
    virtual void RequestCurrentResolution();
    // The base gives 0 (unknown).
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetIsFullscreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual void SetRequestedOrientation(int32_t orientation);
    virtual int32_t GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int32_t orientation);
    // Sets or clears the bits of the orientations allowed for autorotation,
    // then lets the shell rotate to the device's orientation.
    virtual void SetIsOrientationEnabled(uint32_t orientationBits, bool enabled);

    // Stores whether the cursor may be locked; refusing it unlocks it.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_CursorLockAllowed; }
    // The screen blit texture, made by the texture layer on first use
    // (registered as a run-time object, reset, woken with mode 4, hide flags
    // 61) and kept; null while the texture layer offers none.
    Object* GetLowResBlitTexture();
    // The blit texture when it was made and is alive, without making it.
    Object* FindLowResBlitTexture() const;
    // The orientation options of the player settings, at start-up: the four
    // autorotation permissions, then the requested orientation from the
    // default orientation (4 automatic, 0 portrait, 1 portrait upside down,
    // 2 landscape right, 3 landscape left; any other value requests
    // nothing). Nothing without player settings.
    void ApplyPlayerSettingsOrientation();

    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    uint32_t GetEnabledOrientations() const { return m_EnabledOrientations; }
    // The pending request; -1 for a field not requested.
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    int32_t GetRequestedFullscreen() const { return m_RequestedFullscreen; }
    int32_t GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    // Only the full-screen field of the request (-1 none, 1 full screen,
    // anything else windowed).
    void SetRequestedFullscreen(int32_t fullscreen) { m_RequestedFullscreen = fullscreen; }

protected:
    int32_t m_RequestedWidth;
    int32_t m_RequestedHeight;
    int32_t m_RequestedFullscreen;
    int32_t m_RequestedRefreshRate;
    bool m_ShowCursor;
    bool m_CursorLockAllowed;
    bool m_CursorInsideWindow;
    bool m_IsFullscreen;
    uint32_t m_EnabledOrientations;
    int32_t m_ScreenOrientation;
    int32_t m_RequestedOrientation;
    InstanceID m_LowResBlitTexture;
};

// Makes this platform's screen manager the global one (an existing one is
// deleted first).
void CreateScreenManager();
// Deletes the global screen manager; nothing when there is none.
void ReleaseScreenManager();
// The global screen manager; null outside CreateScreenManager and
// ReleaseScreenManager.
ScreenManager* GetScreenManagerPtr();
ScreenManager* GetScreenManager();
// Installs a screen manager of the caller's (tests); returns the previous
// one, which the caller then owns. Null uninstalls.
ScreenManager* ExchangeScreenManager(ScreenManager* manager);
