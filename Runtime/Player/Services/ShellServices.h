// Services of the application shell that the engine calls but cannot provide
// itself (the on-screen keyboard belongs to the platform layer). The shell
// installs its functions at start-up; until it does, or for a member it
// leaves null, the call does nothing: a desktop player has no on-screen
// keyboard to hide.
#pragma once

struct PlayerShellServices
{
    // Hides the on-screen keyboard.
    void (*keyboardHide)();
};

void SetPlayerShellServices(const PlayerShellServices& services);
void ClearPlayerShellServices();

// Hides the on-screen keyboard through the shell; nothing without one. A
// single scene activation calls this first so that no keyboard of the
// previous scene stays on screen.
void ShellKeyboardHide();
