// Frame driving and rendering API selection of the Linux shell: the display
// link's frame interval for the engine's target frame rate, and the choice
// of the graphics API from the build's list.
#pragma once

#include <cstdint>

enum ShellRenderingAPI : int32_t
{
    kShellApiNone = 0,
    kShellApiOpenGLES2 = 2,
    kShellApiOpenGLES3 = 3,
    kShellApiMetal = 4,
};

// The display link runs at 60 frames per second divided by this interval:
// 1 below a rate of 1, else the integer part of 60 / rate (single
// precision), at least 1.
int32_t ShellFrameIntervalForRate(int32_t rate);

// Walks the build's API codes in order and takes the first one the device
// offers; 0 when none works. The Linux device offers no Metal.
int32_t ShellSelectRenderingAPI(const int* apis, int count, bool (*offers)(int32_t api));
