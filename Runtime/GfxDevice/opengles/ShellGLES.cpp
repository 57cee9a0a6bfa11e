/*
 * Keeps one process-wide pointer to the shell's call table and routes each request through it.
 * Both the table and the single entry are tested, so a partly filled table falls back entry by
 * entry.
 */
#include "Runtime/GfxDevice/opengles/ShellGLES.h"

#include "Kits/GLES/GLESContext.h"

namespace
{
// Borrowed, not copied: the installed table must stay alive until another one, or null, replaces
// it.
const ShellCallsGLES* s_ShellCalls = nullptr;
}

const ShellCallsGLES* SetShellCallsGLES(const ShellCallsGLES* calls)
{
    // Handing back the old pointer lets a caller install its own table for a while and then
    // restore the earlier one.
    const ShellCallsGLES* previous = s_ShellCalls;
    s_ShellCalls = calls;
    return previous;
}

const ShellCallsGLES* GetShellCallsGLES()
{
    return s_ShellCalls;
}

bool ShellCreateMasterGraphicsContext(int api)
{
    if (s_ShellCalls != nullptr && s_ShellCalls->createMasterGraphicsContext != nullptr)
        return s_ShellCalls->createMasterGraphicsContext(api);
    // Nothing is created on this path and api has no effect.
    return GLESGetCurrentContext() != nullptr;
}

void* ShellGetCurrentGLContext()
{
    if (s_ShellCalls != nullptr && s_ShellCalls->getCurrentGLContext != nullptr)
        return s_ShellCalls->getCurrentGLContext();
    return GLESGetCurrentContext();
}

bool ShellMakeMainContextCurrent()
{
    if (s_ShellCalls != nullptr && s_ShellCalls->makeMainContextCurrent != nullptr)
        return s_ShellCalls->makeMainContextCurrent();
    return GLESGetCurrentContext() != nullptr;
}

void ShellClearCurrentContext()
{
    if (s_ShellCalls != nullptr && s_ShellCalls->clearCurrentContext != nullptr)
        s_ShellCalls->clearCurrentContext();
}

bool ShellIsDeviceUsable()
{
    if (s_ShellCalls != nullptr && s_ShellCalls->isDeviceUsable != nullptr)
        return s_ShellCalls->isDeviceUsable();
    return true;
}

bool ShellCheckContextReload(bool* outReload)
{
    if (s_ShellCalls != nullptr && s_ShellCalls->checkContextReload != nullptr)
        return s_ShellCalls->checkContextReload(outReload);
    // The flag may be null here; when given it is written, so the caller does not read an unset
    // value.
    if (outReload != nullptr)
        *outReload = false;
    return true;
}

void ShellPresentFrame()
{
    if (s_ShellCalls != nullptr && s_ShellCalls->presentFrame != nullptr)
        s_ShellCalls->presentFrame();
}

void ShellReleaseContextRecord()
{
    if (s_ShellCalls != nullptr && s_ShellCalls->releaseContextRecord != nullptr)
        s_ShellCalls->releaseContextRecord();
}
