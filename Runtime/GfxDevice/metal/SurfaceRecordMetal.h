#pragma once

// The Metal device's render-surface records: the common 32-byte record
// (whose format word keeps the render-texture or depth format), then the
// dimension and the flip byte (set for surfaces whose rows run top-down,
// such as the back buffer), the run-time flags (kSurfaceRenderResolved: a
// multisampled surface rendered straight into its single-sample textures),
// the main texture and, for colour records, the single-sample resolve
// texture of a multisampled surface, for depth records the separate stencil
// texture; depth records also hold the depth format and the single-sample
// depth and stencil textures of resolved rendering. Surfaces backed by the
// display (flag 0x40) get no textures from the device. Records hold their
// textures with a reference each.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace mtl
{
class Texture;
}

enum : uint32_t
{
    kSurfaceRenderResolved = 4,
    kSurfaceDisplayBacked = 0x40,
};

struct SurfaceRecordMetal : GfxRenderSurface
{
    int32_t dimension;
    uint8_t flip;
    uint8_t reserved[3];
    uint32_t runtimeFlags;
    uint32_t reserved2;
    mtl::Texture* texture;
    mtl::Texture* resolveOrStencil;  // colour: resolve texture; depth: stencil texture
};

struct DepthSurfaceRecordMetal : SurfaceRecordMetal
{
    int32_t depthFormat;  // 0 none, 2 depth with stencil, other values depth only
    int32_t reserved3;
    mtl::Texture* resolvedDepth;
    mtl::Texture* resolvedStencil;
};

static_assert(sizeof(SurfaceRecordMetal) == 64, "a Metal colour record is 64 bytes");
static_assert(sizeof(DepthSurfaceRecordMetal) == 88, "a Metal depth record is 88 bytes");

inline SurfaceRecordMetal* AsSurfaceMetal(GfxRenderSurface* surface) { return static_cast<SurfaceRecordMetal*>(surface); }
inline DepthSurfaceRecordMetal* AsDepthSurfaceMetal(GfxRenderSurface* surface)
{
    return surface != nullptr && surface->colorSurface == 0 ? static_cast<DepthSurfaceRecordMetal*>(surface) : nullptr;
}

// RenderTextureFormatToMetal: a colour surface's pixel format by
// render-texture format (0-22), linear or sRGB; 0 (Invalid) outside.
uint32_t RenderTextureFormatToMetal(int format, bool sRGB);

// --- The shell glue's records over native textures ---

struct MetalSurfaceSize
{
    int32_t width;
    int32_t height;
    bool flip;  // rows run top-down (the drawable's)
};

// The slot's texture ID (a new one from the global device when the slot is
// null or holds 0, written back into the slot), with the texture adopted
// under it (retained by its record).
GfxTextureId RegisterSurfaceTextureMetal(GfxTextureId* slot, mtl::Texture* texture);
// A new display-backed record (no textures of its own): ID 0, sample count
// 1, flags 0x40, 2D, the colour flag, width, height and flip from `size`.
SurfaceRecordMetal* NewDisplaySurfaceMetal(bool isColor, const MetalSurfaceSize& size);
// Wraps a native texture (registered under textureId) into a record, made
// when `record` is null. Display-backed flags (0x40) give a display record
// of the size; otherwise the record takes the ID, flags, dimension, size and
// sample count (0 -> 1, above 4 -> 4), and its main texture is the ID's
// texture (held with a reference). The pixel format is the texture's own.
SurfaceRecordMetal* WrapNativeSurfaceMetal(SurfaceRecordMetal* record, bool isColor, int dimension,
                                           GfxTextureId textureId, uint32_t flags, int samples,
                                           const MetalSurfaceSize& size);
// Frees a record the glue made (its textures released, its ID's texture
// record kept: the shell forgets it with ForgetExternalTexture).
void FreeWrappedSurfaceMetal(SurfaceRecordMetal* record);
