// Services of the application shell that the engine calls but cannot provide
// itself (the on-screen keyboard and the view controllers belong to the
// shell). The shell installs its functions at start-up; until it does, or
// for a member it leaves null, the call does nothing: a desktop player has
// no on-screen keyboard to hide and no view to rotate.
#pragma once

struct PlayerShellServices
{
    // Hides the on-screen keyboard.
    void (*keyboardHide)() = nullptr;
    // Asks the view controllers to rotate to the device's orientation when
    // the orientations allowed for autorotation changed.
    void (*attemptRotationToDeviceOrientation)() = nullptr;
};

void SetPlayerShellServices(const PlayerShellServices& services);
void ClearPlayerShellServices();

// Hides the on-screen keyboard through the shell; nothing without one. A
// single scene activation calls this first so that no keyboard of the
// previous scene stays on screen.
void ShellKeyboardHide();

// Lets the shell rotate to the device's orientation; nothing without one.
// The screen manager calls this whenever the set of orientations allowed
// for autorotation changes.
void ShellAttemptRotationToDeviceOrientation();
