#include "Runtime/Player/Services/ShellServices.h"

#include <atomic>

namespace
{
// Atomic like the folder services: the shell may install its functions from
// its own start-up thread while the engine already runs.
std::atomic<void (*)()> g_KeyboardHide{nullptr};
std::atomic<void (*)()> g_AttemptRotation{nullptr};
}

void SetPlayerShellServices(const PlayerShellServices& services)
{
    g_KeyboardHide.store(services.keyboardHide);
    g_AttemptRotation.store(services.attemptRotationToDeviceOrientation);
}

void ClearPlayerShellServices()
{
    g_KeyboardHide.store(nullptr);
    g_AttemptRotation.store(nullptr);
}

void ShellKeyboardHide()
{
    if (void (*hide)() = g_KeyboardHide.load())
        hide();
}

void ShellAttemptRotationToDeviceOrientation()
{
    if (void (*attempt)() = g_AttemptRotation.load())
        attempt();
}
