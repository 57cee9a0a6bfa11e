/*
 * Forwards script calls about the screen and the cursor to the engine's screen manager. Each
 * function fetches the manager anew, so one exchanged between two calls takes effect at once, and
 * a missing one is handled on the spot. Resolution and full-screen changes are left with the
 * manager as requests, while the size getters read its current values and do not show a request
 * that is still waiting.
 */
#include "Runtime/ScriptingAPI/ScreenBindings.h"

#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

ScriptResolution ScreenGetCurrentResolution()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return ScriptResolution{0, 0, 0};
    const ScreenResolution current = screen->GetCurrentResolutionRecord();
    return ScriptResolution{current.width, current.height, current.refreshRate};
}

void ScreenSetResolution(int32_t width, int32_t height, Bool fullScreen, int32_t preferredRefreshRate)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, BoolArgument(fullScreen) ? 1 : 0, preferredRefreshRate);
}

int32_t ScreenGetWidth()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t ScreenGetHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float ScreenGetDpi()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

void ScreenSetFullScreen(Bool fullScreen)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    // A pending request counts before the current state, so the last call wins. Windowed with 1
    // pending, a call with false records 0; compared with the current state it would look
    // unchanged and full screen would still follow.
    const int32_t pending = screen->GetRequestedFullscreen();
    const bool current = pending == ScreenManager::kNoRequest ? screen->GetIsFullscreen() : pending == 1;
    const bool wanted = BoolArgument(fullScreen);
    if (wanted != current)
        screen->SetRequestedFullscreen(wanted ? 1 : 0);
}

int32_t ScreenGetSleepTimeout()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetSleepTimeout() : 0;
}

void ScreenSetSleepTimeout(int32_t timeout)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetSleepTimeout(timeout);
}

void CursorSetVisible(Bool visible)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetShowCursor(BoolArgument(visible));
}

int32_t CursorGetLockState()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetCursorLockMode() : 0;
}
