// The player program on Linux: the program entry's steps (version flags and
// the system-log hook, the command line, module registration, feature
// switches, broken pipes ignored), then the application controller driven
// by a host: the windowed host (SdlLifeCycle) when a display is there,
// QUARN_HOST is not "headless" and a window opens, else the headless host
// (HeadlessLifeCycle) on the real clock. Both render through the OpenGL ES device into the
// player's display (PlayerDisplay); "-batchmode" runs headless without
// graphics on the null device.
//
// The run ends when a script quits (the engine shuts down, then
// "-> applicationQuit()"), on a terminate signal (SIGTERM, SIGINT) or at
// the frame limit (both a termination: "-> applicationWillTerminate()" and
// the engine's shutdown), when the window is closed (a termination), or
// when a headless run's frame cannot be written (a termination; exit status
// 3). An audio capture that cannot be written also ends with status 3. A
// terminate signal that comes before the host's loop runs (during start-up,
// when nothing could see the request) ends the process at once with
// status 0 and the line "Quarn: a terminate signal ended the player during
// start-up".
//
// The options are PlayerOptions.h's. A headless run without "-screen-width"
// or "-screen-height" takes that side from the loaded player settings'
// default screen size; a window keeps 320 x 240. The bundle folder is
// QUARN_BUNDLE, else the folder of the executable.
#pragma once

#include <string>

#include "Classes/PlayerOptions.h"

enum PlayerHostKind
{
    kPlayerHostHeadless = 0,
    kPlayerHostWindowed,
};

// The host for the environment: windowed when an X11 or Wayland display is
// named, QUARN_HOST is not "headless" and the run has graphics. Null texts
// count as unset.
PlayerHostKind ChoosePlayerHost(const char* quarnHost, const char* x11Display, const char* waylandDisplay,
                                bool batchMode);

// Runs the player; returns the process's exit status (0 after a quit, a
// terminate signal, a closed window or the frame limit; 3 when a frame or
// the audio capture could not be written). Start-up failures (the first scene among them) end the
// process inside the engine with status 1. The engine reads `argv` in place
// while the run lasts; when it returns, the command line the engine had
// before holds again.
int RunPlayer(int argc, char** argv, const char* bundlePath, const PlayerOptions& options);

// The shell's share of engine memory, released as the engine shuts down and
// before its memory shuts down (the engine's shell callback for it): the
// views and controllers, the display, the host's engine memory, the motion
// sensors, and the game's web requests still open (aborted; their done
// functions never run).
void ReleasePlayerShellMemory();

// SIGTERM and SIGINT as the player takes them (RunPlayer installs them
// first of all): a request to the host's loop once it turns
// (LifeCycleHost::HasLoopStarted), before that the end of the process with
// status 0 and the line "Quarn: a terminate signal ended the player during
// start-up". Clears an earlier run's request.
void InstallPlayerTerminateSignals();

// The headless screen size: a side the options name as given, else the
// player settings' default screen side when it is in range (1 to 4096),
// else the options' default.
void ChooseHeadlessScreenSize(const PlayerOptions& options, int settingsWidth, int settingsHeight, int& outWidth,
                              int& outHeight);

// The bundle folder from the environment, else the program's own folder.
const char* DefaultBundlePath(const char* argv0);
