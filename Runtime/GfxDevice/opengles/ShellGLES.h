#pragma once

// What the OpenGL ES device asks of the app shell that owns the platform's
// GL context and display: the master context, the current context handle,
// making the main display's context current, presenting a frame, whether the
// device is usable and whether a context loss asks for a resource reload.
// The shell (or a headless host standing in for it) installs its calls at
// start-up, before the device is created.
//
// While none is installed the device runs on whatever context the caller
// made current on its thread: creating the master context answers whether
// one is current, the current context is the GLES kit's current context,
// making the main context current answers the same and changes nothing,
// clearing the current context and presenting do nothing, the device is
// usable and never needs its resources reloaded.

struct ShellCallsGLES
{
    // The API code (2 OpenGL ES 2, 3 OpenGL ES 3) is not read by the shells
    // of this platform. True when a main context exists and is current.
    bool (*createMasterGraphicsContext)(int api);
    // The context current on the calling thread, as an opaque handle.
    void* (*getCurrentGLContext)();
    bool (*makeMainContextCurrent)();
    void (*clearCurrentContext)();
    bool (*isDeviceUsable)();
    // True, with the flag telling whether resources must be reloaded.
    bool (*checkContextReload)(bool* outReload);
    // Presents the frame drawn into the main display (framebuffer 0).
    void (*presentFrame)();
    // Releases the shell's record of the device's context (destruction).
    void (*releaseContextRecord)();
};

// Installs the calls (null uninstalls); returns the previous ones.
const ShellCallsGLES* SetShellCallsGLES(const ShellCallsGLES* calls);
const ShellCallsGLES* GetShellCallsGLES();

bool ShellCreateMasterGraphicsContext(int api);
void* ShellGetCurrentGLContext();
bool ShellMakeMainContextCurrent();
void ShellClearCurrentContext();
bool ShellIsDeviceUsable();
bool ShellCheckContextReload(bool* outReload);
void ShellPresentFrame();
void ShellReleaseContextRecord();
