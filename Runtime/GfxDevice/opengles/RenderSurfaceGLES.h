#pragma once

// The OpenGL ES back end's records behind the device's handles: the render
// surface record (the common GfxRenderSurface followed by the GL fields, 56
// bytes; GfxDevice::GetSurfaceRecordSize answers it) and the texture record
// the device-wide texture-ID map holds per texture ID.
//
// Surface flags read by this back end: bit 1 (0x2) a full mip chain; bit 2
// (0x4) sRGB; bit 3 (0x8) a depth texture sampled with depth comparison;
// bit 6 (0x40) a placeholder with no GL storage, never attached to a
// framebuffer; bits 1 and 7 (0x82) together the surface's texture
// regenerates its mipmaps after rendering.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

enum : uint32_t
{
    kSurfaceMipmapsGLES = 0x2,
    kSurfaceSRGBGLES = 0x4,
    kSurfaceShadowCompareGLES = 0x8,
    kSurfacePlaceholderGLES = 0x40,
    kSurfaceRegenerateMipsGLES = 0x82,
};

// Load actions: 0 load, 2 contents not needed. Store actions: 0 keep, 1
// discard at the end of the pass.
enum : uint8_t
{
    kSurfaceLoadGLES = 0,
    kSurfaceDontCareGLES = 2,
    kSurfaceStoreGLES = 0,
    kSurfaceDiscardGLES = 1,
};

struct GfxRenderSurfaceGLES : GfxRenderSurface
{
    uint8_t loadAction;
    uint8_t storeAction;
    uint8_t reserved[2];
    int32_t dimension;             // 2 2D, 3 3D, 4 cube map, 5 2D array
    uint32_t renderbuffer;         // GL renderbuffer name (0 none)
    int32_t formatRow;             // row of the GL format table
    uint32_t stencilRenderbuffer;  // separate stencil renderbuffer of a depth surface
    // The surface's slot in the device's table of shared reference counters
    // (0: none, a single owner). Records copied from a surface carry it, so
    // all sharers count on one counter.
    uint32_t shareSlot;
};
static_assert(sizeof(GfxRenderSurfaceGLES) == 56, "a GLES render-surface record is 56 bytes");

inline bool IsPlaceholderSurfaceGLES(const GfxRenderSurface* surface)
{
    return surface != nullptr && (surface->flags & kSurfacePlaceholderGLES) != 0;
}

// One texture of the device: what the texture-ID map holds per ID
// (allocated under the memory label GfxDevice). A record made on demand
// starts with name 0, stamp 0, dimension 2, format row 3 and sizes and mip
// count 1.
struct TextureRecordGLES
{
    uint32_t texture = 0;     // GL name; 0 = not created
    uint64_t writeStamp = 0;  // barrier counter after the last shader write
    int32_t dimension = 2;
    int32_t formatRow = 3;
    int32_t width = 1;
    int32_t height = 1;
    int32_t depth = 1;
    int32_t mipCount = 1;
    uint32_t imageFormat = 0;
};

// The GL texture name registered under the ID in the process-wide texture-ID
// map; 0 when the map, the ID or its record is missing.
uint32_t GetTextureNameGLES(GfxTextureId texture);
// The record of the ID, or null.
TextureRecordGLES* FindTextureRecordGLES(GfxTextureId texture);
// The record of the ID, made when missing (name 0, dimension 2, format row 3,
// sizes and mip count 1); null without a texture-ID map or for ID 0.
TextureRecordGLES* FindOrCreateTextureRecordGLES(GfxTextureId texture);
// Registers (or replaces the name and dimension of) the record of an ID over
// an existing GL texture; the device's texture operations and tests that
// wrap textures of their own use it. False without a texture-ID map.
bool RegisterTextureGLES(GfxTextureId texture, uint32_t glName, int dimension, int width, int height);
// Frees the record of the ID (its GL texture is the caller's).
void UnregisterTextureGLES(GfxTextureId texture);
