/*
 * Passes engine calls to functions the shell has installed: one atomic pointer for rotation, one
 * plain struct for the keyboard. Each forwarder tests just the pointer it calls, so a partly
 * filled struct works. Showing a requested keyboard takes two steps: RequestKeyboardShow sets a
 * flag, and EngineFlushKeyboardRequest later clears it and calls showNow.
 */
#include "Runtime/Player/Services/ShellServices.h"

#include <atomic>

namespace
{
// Atomic like the folder services: the shell may install its functions from
// its own start-up thread while the engine already runs.
std::atomic<void (*)()> g_AttemptRotation{nullptr};

// The keyboard is main-thread only.
ShellKeyboardServices g_Keyboard;
bool g_KeyboardShowRequested = false;
}

void SetPlayerShellServices(const PlayerShellServices& services)
{
    g_AttemptRotation.store(services.attemptRotationToDeviceOrientation);
}

void ClearPlayerShellServices()
{
    g_AttemptRotation.store(nullptr);
}

bool ArePlayerShellServicesInstalled() { return g_AttemptRotation.load() != nullptr; }

void ShellAttemptRotationToDeviceOrientation()
{
    // Loaded once into a local: a clear on another thread between the test and the call cannot
    // turn this into a null call.
    if (void (*attempt)() = g_AttemptRotation.load())
        attempt();
}

void SetShellKeyboardServices(const ShellKeyboardServices& services)
{
    // Replaces the whole struct, so a member left null drops the function installed before; a
    // pending show request stays.
    g_Keyboard = services;
}

void ClearShellKeyboardServices()
{
    g_Keyboard = ShellKeyboardServices();
    // Otherwise a request made before the clear would show a keyboard through services installed
    // later.
    g_KeyboardShowRequested = false;
}

bool AreShellKeyboardServicesInstalled()
{
    // Only show decides: with hide alone installed this is false, yet ShellKeyboardHide still
    // calls it.
    return g_Keyboard.show != nullptr;
}

void ShellKeyboardShow(int32_t type, int32_t autocorrection, bool multiLine, bool secure, bool alert, const char* text,
                       const char* placeholder)
{
    if (g_Keyboard.show != nullptr)
        g_Keyboard.show(type, autocorrection, multiLine, secure, alert, text, placeholder);
}

void ShellKeyboardResetVisibleState()
{
    if (g_Keyboard.resetVisibleState != nullptr)
        g_Keyboard.resetVisibleState();
}

void ShellKeyboardShowNow()
{
    if (g_Keyboard.showNow != nullptr)
        g_Keyboard.showNow();
}

void ShellKeyboardHide()
{
    if (g_Keyboard.hide != nullptr)
        g_Keyboard.hide();
}

void ShellKeyboardSetText(const char* text)
{
    if (g_Keyboard.setText != nullptr)
        g_Keyboard.setText(text);
}

std::string ShellKeyboardGetText()
{
    return g_Keyboard.getText != nullptr ? g_Keyboard.getText() : std::string();
}

bool ShellKeyboardIsActive()
{
    return g_Keyboard.isActive != nullptr && g_Keyboard.isActive();
}

bool ShellKeyboardIsDone()
{
    return g_Keyboard.isDone != nullptr && g_Keyboard.isDone();
}

bool ShellKeyboardIsCanceled()
{
    return g_Keyboard.isCanceled != nullptr && g_Keyboard.isCanceled();
}

void ShellKeyboardSetInputHidden(bool hidden)
{
    if (g_Keyboard.setInputHidden != nullptr)
        g_Keyboard.setInputHidden(hidden);
}

void RequestKeyboardShow()
{
    g_KeyboardShowRequested = true;
}

bool IsKeyboardShowRequested()
{
    return g_KeyboardShowRequested;
}

void EngineFlushKeyboardRequest()
{
    if (!g_KeyboardShowRequested)
        return;
    // Cleared before the call, so a request made inside showNow survives until the next flush.
    g_KeyboardShowRequested = false;
    ShellKeyboardShowNow();
}
