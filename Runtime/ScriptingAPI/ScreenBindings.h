// Native bodies of the internal calls of QuarnEngine.Screen and
// QuarnEngine.Cursor, over the engine's one screen manager (on this platform
// ScreenManagerIPhone: the rendering size, refresh rate 60, the device's
// density, the idle timer as sleep timeout):
//
//   "QuarnEngine.Screen::get_currentResolution"  width, height, refresh rate
//   "QuarnEngine.Screen::SetResolution"          a pending request (applied
//                                                by the player loop); on this
//                                                platform also the requested
//                                                rendering size, swapped to
//                                                fit the requested orientation
//   "QuarnEngine.Screen::get_width", "get_height" the rendering size
//   "QuarnEngine.Screen::get_dpi"                163, 326, 132, 264 or 401 by
//                                                device generation, 0 unknown
//   "QuarnEngine.Screen::set_fullScreen"         a value differing from the
//                                                pending request (from the
//                                                current state while none is
//                                                pending) becomes the request
//   "QuarnEngine.Screen::get_sleepTimeout"       15 while the idle timer
//                                                runs, -1 while it is off
//   "QuarnEngine.Screen::set_sleepTimeout"       -1 turns the idle timer off,
//                                                anything else on
//   "QuarnEngine.Cursor::set_visible"            the manager's cursor flag (no
//                                                effect on this platform)
//   "QuarnEngine.Cursor::get_lockState"          the manager's lock state (0)
//
// Without a screen manager the getters answer 0 and the setters do nothing.
// Main thread.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

// Laid out as the managed QuarnEngine.Resolution.
struct ScriptResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

ScriptResolution ScreenGetCurrentResolution();
void ScreenSetResolution(int32_t width, int32_t height, Bool fullScreen, int32_t preferredRefreshRate);
int32_t ScreenGetWidth();
int32_t ScreenGetHeight();
float ScreenGetDpi();
void ScreenSetFullScreen(Bool fullScreen);
int32_t ScreenGetSleepTimeout();
void ScreenSetSleepTimeout(int32_t timeout);
void CursorSetVisible(Bool visible);
int32_t CursorGetLockState();
