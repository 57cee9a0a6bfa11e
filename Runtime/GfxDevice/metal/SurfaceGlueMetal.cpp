// The shell glue's records over native textures (the drawable, the shell's
// depth and stencil textures).

#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"

#include "Kits/Metal/MetalResources.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/TextureMetal.h"

#include <algorithm>

namespace
{
// Null when there is no global device or it is not a Metal one; the cast is valid only after the
// renderer check.
GfxDeviceMetal* BackendMetalDevice()
{
    if (!HasGfxDevice())
        return nullptr;
    GfxDevice& backend = GetBackendGfxDevice();
    return backend.GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(&backend) : nullptr;
}

SurfaceRecordMetal* NewRecord(bool isColor)
{
    // The size must match the colorSurface flag set below, because later code casts to the 88-byte
    // depth record on that flag alone. The zeroed memory also gives null texture slots, which
    // ReleaseTextures relies on.
    const size_t size = isColor ? sizeof(SurfaceRecordMetal) : sizeof(DepthSurfaceRecordMetal);
    SurfaceRecordMetal* record = static_cast<SurfaceRecordMetal*>(QUARN_CALLOC(kMemGfxDevice, 1, size));
    record->colorSurface = isColor ? 1 : 0;
    record->samples = 1;
    record->depth = 1;
    return record;
}

// Drops the record's reference on each texture and nulls the slot, so a second call does nothing
// and the record can be filled again.
void ReleaseTextures(SurfaceRecordMetal* record)
{
    for (mtl::Texture** slot : {&record->texture, &record->resolveOrStencil})
    {
        if (*slot != nullptr)
            (*slot)->release();
        *slot = nullptr;
    }
    // Only depth records have the two extra slots; in a 64-byte colour record they would lie past
    // the end of the allocation.
    if (record->colorSurface == 0)
    {
        DepthSurfaceRecordMetal* depth = static_cast<DepthSurfaceRecordMetal*>(record);
        for (mtl::Texture** slot : {&depth->resolvedDepth, &depth->resolvedStencil})
        {
            if (*slot != nullptr)
                (*slot)->release();
            *slot = nullptr;
        }
    }
}

// Works on new and reused records alike. The colorSurface flag is left alone, since it is tied to
// the size of the allocation.
void FillDisplayRecord(SurfaceRecordMetal* record, const MetalSurfaceSize& size)
{
    ReleaseTextures(record);
    record->textureID = 0;
    record->samples = 1;
    record->flags = kSurfaceDisplayBacked;
    record->dimension = kTexDim2D;
    record->width = size.width;
    record->height = size.height;
    record->depth = 1;
    record->flip = size.flip ? 1 : 0;
}
}  // namespace

GfxTextureId RegisterSurfaceTextureMetal(GfxTextureId* slot, mtl::Texture* texture)
{
    GfxTextureId id = slot != nullptr ? *slot : 0;
    // Without a global device no ID can be made: an empty slot then stays 0 and 0 is returned.
    if (id == 0 && HasGfxDevice())
        id = GetGfxDevice().CreateTextureId();
    if (slot != nullptr)
        *slot = id;
    if (GfxDeviceMetal* device = BackendMetalDevice())
        device->AdoptNativeTexture(id, texture, false);
    return id;
}

SurfaceRecordMetal* NewDisplaySurfaceMetal(bool isColor, const MetalSurfaceSize& size)
{
    SurfaceRecordMetal* record = NewRecord(isColor);
    FillDisplayRecord(record, size);
    return record;
}

SurfaceRecordMetal* WrapNativeSurfaceMetal(SurfaceRecordMetal* record, bool isColor, int dimension,
                                           GfxTextureId textureId, uint32_t flags, int samples,
                                           const MetalSurfaceSize& size)
{
    // Display-backed surfaces ignore the ID, dimension and sample count passed in. isColor matters
    // only when a record is made; an existing one keeps its kind.
    if ((flags & kSurfaceDisplayBacked) != 0)
    {
        if (record == nullptr)
            return NewDisplaySurfaceMetal(isColor, size);
        FillDisplayRecord(record, size);
        return record;
    }
    if (record == nullptr)
    {
        record = NewRecord(isColor);
        // As the shell does after making a record: the device's context goes
        // to this thread and back.
        if (HasGfxDevice())
        {
            GetGfxDevice().BindDeviceToCurrentThread();
            GetGfxDevice().UnbindDeviceFromCurrentThread();
        }
    }
    record->textureID = textureId;
    record->flags = flags;
    // A dimension outside the range from kTexDim2D to kTexDim2DArray falls back to 2D.
    record->dimension = dimension >= kTexDim2D && dimension <= kTexDim2DArray ? dimension : kTexDim2D;
    record->width = size.width;
    record->height = size.height;
    record->flip = size.flip ? 1 : 0;
    // Clamped to 1 through 4 without rounding to a power of two: 0 becomes 1, 8 becomes 4, and 3
    // stays 3.
    record->samples = std::min(std::max(samples, 1), 4);
    TextureRecordMetal* native = FindTextureRecordMetal(textureId);
    mtl::Texture* texture = native != nullptr ? native->texture : nullptr;
    // The new texture is retained before the old one is released. When a record is wrapped again
    // around the same texture, the reverse order could drop its last reference. An unknown ID
    // leaves the record with a null texture.
    if (texture != nullptr)
        texture->retain();
    if (record->texture != nullptr)
        record->texture->release();
    record->texture = texture;
    return record;
}

void FreeWrappedSurfaceMetal(SurfaceRecordMetal* record)
{
    if (record == nullptr)
        return;
    // The record owns a reference to each texture, so these must go before its memory does.
    ReleaseTextures(record);
    QUARN_FREE(kMemGfxDevice, record);
}
