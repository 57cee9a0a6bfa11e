#pragma once

// Creation of the OpenGL ES device and the context-level names it logs.
//
// Device creation calls CreateGfxDeviceGLES for the OpenGL renderers (8
// OpenGL ES 2, 11 OpenGL ES 3, 17 OpenGL core), as the OpenGL ES back end's
// createDevice (GfxDeviceFactory.h). The requested context level follows
// from the renderer and the graphics API the shell selected at launch (2
// OpenGL ES 2, 3 OpenGL ES 3, 4 Metal; GetSelectedRenderingAPI).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <string>

class GfxDevice;

// The context level asked of the device: renderer 11 gives the API code
// minus 1 for codes 2-5, else 4; renderer 17 gives 13; renderer 8 gives 1;
// any other renderer gives 0.
int GetRequestedContextLevelGLES(GfxRendererType renderer, int selectedApi);

// The OpenGL ES device for the renderer (GfxDeviceGLES, allocated under the
// memory label GfxDevice), initialised at the level requested for it and the
// shell's selected API, or null when it cannot be made: a failed
// initialisation (no current GL context, a missing core entry point)
// destroys it, and device creation then fails as for any back end that
// cannot start.
GfxDevice* CreateGfxDeviceGLES(GfxRendererType renderer);

// Installs the OpenGL ES back end for device creation (SetGfxBackend with
// kGfxBackendOpenGLES): its device creation is CreateGfxDeviceGLES, its
// programs are GlslGpuProgramGLES.
void InstallGfxBackendGLES();

// The text appended to the renderer name in logs: level 0 " <OpenGL>", levels
// 1-13 " <OpenGL ES 2.0>" ... " <OpenGL 4.5>"; with "force-clamped" on the
// command line the same with " (no extensions)" before the closing ">"
// (" <OpenGL 2.1 (deprecated)>" unchanged). Other levels give " <OpenGL>".
std::string GetContextLevelSuffixGLES(int contextLevel);
