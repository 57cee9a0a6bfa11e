#pragma once

// The engine's side of the displays: the display list the engine keeps
// (records for displays 0 to 7, rebuilt from the shell's answers), and the
// entry points the shell's display code calls that reach above the graphics
// device: cameras losing a display's surfaces, the screenshot step of the
// present and the depth-and-stencil player setting.
//
// The shell answers through DisplayShellCalls, installed by its display
// manager; with none installed there are no displays.
//
// Main thread only.

#include <cstdint>

struct GfxRenderSurface;

enum { kMaxDisplays = 8 };

struct DisplayRecord
{
    int32_t index;
    int32_t renderingWidth;
    int32_t renderingHeight;
};

struct DisplayShellCalls
{
    // The number of connected screens, in screen order.
    int (*getDisplayCount)();
    // Whether the screen at the index has a display connection.
    bool (*isDisplayAvailable)(int index);
    // The display's rendering size (its surface is made when missing).
    void (*getRenderingResolution)(int index, int* outWidth, int* outHeight);
};

// Installs the calls (null uninstalls); returns the previous ones. While
// calls are installed the cameras' display-size query
// (SetDisplayRenderingSizeQuery) answers from the display records. Which
// displays render is the camera layer's IsDisplayActive (display 0 only).
const DisplayShellCalls* SetDisplayShellCalls(const DisplayShellCalls* calls);
const DisplayShellCalls* GetDisplayShellCalls();

// Rebuilds the display list: the indices of the screens the shell reports
// available, in screen order (at most eight).
void EngineUpdateDisplayList();
// The displays in the list and the index of the n-th.
int GetDisplayListCount();
int GetDisplayListIndex(int position);
// The record of the display with its rendering size filled from the shell;
// null for an index outside 0-7 or beyond the connected screens.
DisplayRecord* GetDisplayRecord(int index);

// Waits for the GPU, then every camera whose target colour or depth surface
// is one of the two loses its target.
void EngineDetachCamerasFromSurfaces(GfxRenderSurface* color, GfxRenderSurface* depth);
bool EngineIsScreenshotPending();
void EngineCaptureScreenshot();
// The player setting "disableDepthAndStencilBuffers" (false without player
// settings).
bool EngineGetDisableDepthAndStencil();
