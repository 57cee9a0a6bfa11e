/*
 * Turns a target frame rate into a display link interval and picks the first rendering API that is
 * both known here and offered.
 */
#include "Classes/ShellFrameDriving.h"

int32_t ShellFrameIntervalForRate(int32_t rate)
{
    if (rate < 1)
        return 1;
    const int32_t interval = static_cast<int32_t>(60.0f / static_cast<float>(rate));
    // A rate of 120 gives 0.5, cut to 0, and is raised to 1.
    return interval < 1 ? 1 : interval;
}

int32_t ShellSelectRenderingAPI(const int* apis, int count, bool (*offers)(int32_t api))
{
    for (int i = 0; i < count; ++i)
    {
        const int32_t api = apis[i];
        if (api != kShellApiMetal && api != kShellApiOpenGLES3 && api != kShellApiOpenGLES2)
            continue;
        if (offers != nullptr && offers(api))
            return api;
    }
    return kShellApiNone;
}
