#include "Runtime/Player/Services/ShellServices.h"

#include <atomic>

namespace
{
// Atomic like the folder services: the shell may install its functions from
// its own start-up thread while the engine already runs.
std::atomic<void (*)()> g_KeyboardHide{nullptr};
}

void SetPlayerShellServices(const PlayerShellServices& services)
{
    g_KeyboardHide.store(services.keyboardHide);
}

void ClearPlayerShellServices()
{
    g_KeyboardHide.store(nullptr);
}

void ShellKeyboardHide()
{
    if (void (*hide)() = g_KeyboardHide.load())
        hide();
}
