#pragma once

// The GL storage of render surfaces and the pixel moves out of the current
// render target on OpenGL ES: colour and depth surface creation (a texture
// registered under the surface's texture ID, else a renderbuffer, plus a
// separate stencil renderbuffer where depth and stencil cannot share one),
// sharing and release with one reference counter per shared storage,
// multisample resolves (framebuffer blit or the APPLE resolve), copies of
// the current target into render textures (resolve, glCopyTexSubImage2D,
// the blit program, a framebuffer blit, or read-back and upload) and
// read-back into images with format conversion.
//
// Rectangles of copies and read-backs are clipped to the source target and
// to the destination (texture or image): nothing is written outside either.
//
// Threads: the thread that owns the GL context (inside device operations).

#include "Runtime/GfxDevice/opengles/EnumTranslationGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

class GfxDeviceGLES;
class GLInterfaceGLES;
class ImageRef;
class RenderTargetManagerGLES;

// The surface's format row; for a display surface the row of the device's
// back-buffer render-texture format (sRGB with flag bit 2).
FormatIndexGLES SurfaceFormatRowGLES(const GLInterfaceGLES& gl, const GfxRenderSurfaceGLES& surface);

// The record of the surface's texture ID, created (with a GL texture of the
// surface's dimension) when the surface has a texture ID and no
// renderbuffer; null otherwise.
TextureRecordGLES* GetOrCreateSurfaceTextureRecordGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface);
// Reference counter, sample count clamped to the device's maximum, texture
// record with the surface's format row.
void PrepareSurfaceGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface);
// The bodies of BackendCreateColorSurface and BackendCreateDepthSurface with
// the surface's format row. False for a row the device has not.
bool CreateColorSurfaceGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface, FormatIndexGLES row);
bool CreateDepthSurfaceGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface, FormatIndexGLES row);
void CreateSurfaceStorageGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface, int sRGBDecode);
// A surface copied from another now answers to its own texture ID: one more
// reference to the shared storage, and a copy of the source ID's texture
// record under the surface's ID.
void ShareSurfaceTextureGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface, GfxTextureId source);
// Drops the surface's reference: the last one frees the texture and the
// renderbuffers; earlier ones only forget the surface's texture-ID alias.
void ReleaseSurfaceGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface);

// Whether copying from the source needs a resolved single-sampled copy
// first.
bool NeedsResolveGLES(GfxDeviceGLES& device, const GfxRenderSurfaceGLES* source,
                      const GfxRenderSurfaceGLES* destination);
// Resolves the multisampled source into the destination (the device has
// checked both).
void ResolveColorGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager, GfxRenderSurfaceGLES& destination,
                      GfxRenderSurfaceGLES& source);
// A temporary resolved copy of the source, bound as read framebuffer; null
// when no resolve is needed.
GfxRenderSurfaceGLES* MakeResolvedCopyGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager,
                                           GfxRenderSurfaceGLES& source, const GfxRenderSurfaceGLES* destination);
// Binds the draw framebuffer again and destroys the temporary (if any).
void FinishCopyGLES(GfxDeviceGLES& device, GLuint drawFramebuffer, GfxRenderSurfaceGLES* temporary);
// Copies (x, y, width, height) of the current target into (0, 0) of the
// destination.
void CopyToRenderTextureGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager,
                             GfxRenderSurfaceGLES& destination, int x, int y, int width, int height);
// Blits the current target's depth into the surface's framebuffer (nothing
// without framebuffer blits).
void CopyDepthToTargetGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager, GfxRenderSurfaceGLES& surface);
// Reads (x, y, width, height) of the current target into the image at
// (destinationX, destinationY). False for an image format it cannot write
// (1, 3, 4, 5, 6, 7, 17 and 20 are read); true otherwise.
bool ReadPixelsGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager, ImageRef& image, int x, int y,
                    int width, int height, int destinationX, int destinationY);
