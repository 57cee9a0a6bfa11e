#pragma once

// The engine's side of the display surfaces on OpenGL ES: what the shell's
// display code calls to wrap its GL objects (the display's renderbuffers, the
// off-screen target texture, depth renderbuffers) as engine render surfaces,
// to tell the device which framebuffer holds a pair, to bind framebuffers
// through the device's GL state cache, to make a pair the back buffer and to
// copy an off-screen target into the display's own buffer.
//
// The GL objects stay the shell's: destroying an engine surface that wraps
// them deletes none of them and forgets the device's framebuffers that
// attach them (the shell deletes its own). Every function works on the
// global device when it is an OpenGL ES device and does nothing (or answers
// null or false) otherwise.
//
// Main thread, with the device's context current.

#include <cstdint>

struct GfxRenderSurface;

// A surface's description: size, depth (1) and sample count.
struct DisplaySurfaceDesc
{
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t samples;
};

// Whether the device's context lists the extension.
bool EngineHasGLESExtension(const char* extension);
// Waits until the GPU has finished (GfxDevice::FinishGpu).
void EngineFinishGpu();
// The GL context the device runs on (its master context); while no device
// exists, the context current on the calling thread.
void* EngineGetDeviceGLESContext();

// Wraps a GL texture (a texture ID is registered for it) or renderbuffer of
// the internal format as an engine colour or depth surface of the
// description; `surface` is reset and reused when given, else a new record
// is made. Null without an OpenGL ES device.
GfxRenderSurface* EngineCreateSurfaceGLES(GfxRenderSurface* surface, bool isColor, uint32_t texture,
                                          uint32_t renderbuffer, uint32_t format, const DisplaySurfaceDesc& desc);
// A surface without a GPU object (a placeholder) of the description's size.
GfxRenderSurface* EngineCreateDummySurface(GfxRenderSurface* surface, bool isColor, const DisplaySurfaceDesc& desc);
// Forgets what the surface wraps and frees the record (null: nothing).
void EngineDestroySurface(GfxRenderSurface* surface);

// Records that the GL framebuffer holds the colour and depth pair.
void EngineRegisterFramebufferGLES(GfxRenderSurface* color, GfxRenderSurface* depth, uint32_t framebuffer);
// Binds a framebuffer for drawing (0) or reading (1) through the state cache.
void EngineBindFramebufferGLES(int which, uint32_t framebuffer);
// Makes the pair the current render target (mip 0, face -1).
void EngineSetRenderTargetSurfaces(GfxRenderSurface* color, GfxRenderSurface* depth);
// Makes the pair the device's back buffer (inside a device frame, opened and
// closed here when none is open) and gives the screen manager its size.
void EngineSetBackBufferSurfaces(GfxRenderSurface* color, GfxRenderSurface* depth);
// Draws the source colour surface's texture over the whole of the system
// colour and depth pair (bilinear, alpha 1) with the display's blit program.
void EngineBlitToSystemSurfaces(GfxRenderSurface* source, GfxRenderSurface* systemColor,
                                GfxRenderSurface* systemDepth);
// Deletes the display's blit program (display shutdown).
void DestroyDisplayBlitProgramGLES();
