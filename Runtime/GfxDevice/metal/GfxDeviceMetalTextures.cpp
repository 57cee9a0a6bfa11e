// Texture loads, adoption and freeing of the Metal device.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/MetalClassTable.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
const int kColorSpaceSRGB = 1;

// Halves the size once per level and stops at 1, so a 5-pixel edge gives 5, 2, 1, 1. Without the
// floor, the short side of a non-square texture would reach 0 while the long side still has
// levels.
int LevelSize(int size, int level) { return std::max(size >> level, 1); }

// Counts the levels from the given edge down to 1, rounding down at each halving: 8 gives 4 (8, 4,
// 2, 1) and 5 gives 3 (5, 2, 1).
int MipsOfSquare(int size)
{
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

// Turns a zero or negative result into 0 before the cast, since a negative int would become a huge
// size_t. Callers treat a total of 0 as a reason to refuse the upload.
size_t LevelBytes(int format, int width, int height)
{
    const int size = CalculateImageSize(width, height, static_cast<TextureFormat>(format));
    return size > 0 ? (size_t)size : 0;
}
}  // namespace

// The record holds its own reference to the texture, so the caller keeps the one it came with and
// must release that itself. Id 0 gets no record. An id that already has a record keeps that record
// and its sampler state; just the texture is swapped.
void GfxDeviceMetal::AdoptNativeTexture(GfxTextureId id, mtl::Texture* texture, bool external)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || id == 0)
        return;
    if (TextureRecordMetal* record = FindTextureRecordMetal(id))
    {
        // Retain comes before release because both pointers may be the same texture. In the other
        // order its last reference could go before it is taken again.
        if (texture != nullptr)
            texture->retain();
        if (record->texture != nullptr)
            record->texture->release();
        record->texture = texture;
        return;
    }
    TextureRecordMetal* record = GetTextureRecordPoolMetal().Allocate();
    record->texture = texture;
    if (texture != nullptr)
        texture->retain();
    std::memset(&record->sampler, 0, sizeof(record->sampler));
    if (external)
        record->sampler.flags = 2;
    map->ReserveForInsert(1);
    map->Insert(id, record);
}

void GfxDeviceMetal::ForgetNativeTexture(GfxTextureId id) { FreeTexture(id); }

// Ends the record's life: its texture reference is dropped, the record goes back to the pool and
// the id leaves the map. Pointers to the record obtained earlier must not be used after this. An
// unknown id changes nothing.
void GfxDeviceMetal::FreeTexture(GfxTextureId texture)
{
    TextureIdMap* map = GetTextureIdMap();
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (map == nullptr || record == nullptr)
        return;
    if (record->texture != nullptr)
        record->texture->release();
    record->texture = nullptr;
    GetTextureRecordPoolMetal().Release(record);
    map->Erase(texture);
    // Clears the id from each stage's slots, so that a later texture given the same id is not
    // taken for one that is still bound.
    for (auto& stage : m_BoundTextures)
        for (GfxTextureId& bound : stage)
            if (bound == texture)
                bound = (GfxTextureId)-1;
}

void GfxDeviceMetal::AdoptExternalTexture(GfxTextureId texture, void* nativeRecord, uint32_t value)
{
    AdoptNativeTexture(texture, static_cast<mtl::Texture*>(nativeRecord), false);
}

bool GfxDeviceMetal::ForgetExternalTexture(GfxTextureId texture)
{
    // Looked up before the call below, which erases the entry the answer depends on.
    const bool had = FindTextureRecordMetal(texture) != nullptr;
    ForgetNativeTexture(texture);
    return had;
}

// The pointer is handed out without an extra reference. It stays good while the record holds the
// texture, so a caller that keeps it longer has to retain it.
void* GfxDeviceMetal::GetNativeTexture(GfxTextureId texture)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    return record != nullptr ? record->texture : nullptr;
}

void GfxDeviceMetal::LabelTexture(GfxTextureId texture, const char* name)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (record != nullptr && record->texture != nullptr && name != nullptr)
        record->texture->setLabel(name);
}

// Shared path of the full texture loads. The data is laid out slice by slice, each slice holding
// its levels from largest to smallest, and a 3D level holds its depth layers one after another.
// The checks run before any record is touched, so a refused upload leaves an earlier texture under
// this id as it was.
void GfxDeviceMetal::UploadTexture(GfxTextureId id, int dimension, int format, const uint8_t* data, size_t dataSize,
                                   size_t sliceSize, int width, int height, int depth, int mipCount, int colorSpace)
{
    if (m_Device == nullptr || width <= 0 || height <= 0 || depth <= 0 || mipCount <= 0)
        return;
    const bool sRGB = colorSpace == kColorSpaceSRGB;
    // 1. The pixel format, and the format the data is uploaded in.
    MetalTextureFormat target;
    bool decompress = false;
    // A compressed format the device can't sample is unpacked on the CPU to RGBA32, at the cost of
    // more memory. Other formats go through the table, which may also name an upload format
    // different from the source format.
    if (IsCompressedFormatMetal(format) && !GetGraphicsCapabilities().supportsTextureFormat[format])
    {
        PrintDecompressionWarning(static_cast<TextureFormat>(format));
        target = {sRGB ? 71u : 70u, kTexFormatRGBA32};
        decompress = true;
    }
    else
        target = TextureFormatToMetal(format, sRGB);
    if (target.pixelFormat == 0)
    {
        LogFormat(kLogModeError, 0, "Metal: texture format %d has no Metal pixel format; the texture is not uploaded",
                  format);
        return;
    }
    // From here on two formats are in play: `format` describes the bytes coming in, `upload` the
    // bytes handed to Metal. Sizes and strides of the source must use the first, row lengths the
    // second.
    const int upload = target.uploadFormat;
    // 2. Levels below the upload format's smallest block are left out.
    int minimum = GetTextureFormatMinimumMipSize(static_cast<TextureFormat>(upload));
    if (dimension == kTexDimCube && (upload == 32 || upload == 33))
        minimum = 16;
    // Drops as many levels from the end as lie below the minimum. With 10 mips and a minimum of 8,
    // MipsOfSquare gives 4, so 3 are dropped and 7 stay; for a 512-pixel edge the last one is 8
    // pixels. A short chain can give zero or less, for example 2 - 3 = -1, and the next line
    // raises that to the base level.
    int levels = mipCount - (MipsOfSquare(std::max(minimum, 1)) - 1);
    levels = std::max(levels, 1);
    levels = std::min(levels, mipCount);

    // The data must hold every level it is read for.
    const int faces = dimension == kTexDimCube ? 6 : (dimension == kTexDim2DArray ? depth : 1);
    const int depth3D = dimension == kTexDim3D ? depth : 1;
    // Measured in the source format and over the kept levels. A 4 x 4 image at 4 bytes per pixel
    // with 3 levels needs 64 + 16 + 4 = 84 bytes.
    size_t perSlice = 0;
    for (int level = 0; level < levels; ++level)
        perSlice += LevelBytes(format, LevelSize(width, level), LevelSize(height, level)) *
                    (size_t)LevelSize(depth3D, level);
    // A slice may be longer than what is read from it, since it can still carry the levels left
    // out above. A slice size of 0 means tightly packed.
    const size_t stride = faces > 1 ? (sliceSize != 0 ? sliceSize : perSlice) : perSlice;
    // The last slice needs just the bytes that are read, not a full stride. With 3 slices, a
    // stride of 100 and 84 bytes per slice, 2 * 100 + 84 = 284 bytes are enough.
    const size_t required = stride * (size_t)(faces - 1) + perSlice;
    if (data == nullptr || perSlice == 0 || stride < perSlice || dataSize < required)
    {
        LogFormat(kLogModeError, 0,
                  "Texture upload refused: format %d, %d x %d x %d with %d mips needs %zu bytes, %zu given", format,
                  width, height, depth, mipCount, required, data == nullptr ? (size_t)0 : dataSize);
        return;
    }

    // 3.
    TextureRecordMetal* record = FindTextureRecordMetal(id);
    // An id that already has a texture keeps it, and the new pixels are written into it. A record
    // without a texture counts as missing and is filled below.
    if (record == nullptr || record->texture == nullptr)
    {
        mtl::TextureDescriptor* descriptor = NewMetalObject<mtl::TextureDescriptor>(kMetalClassTextureDescriptor);
        if (descriptor == nullptr)
            return;
        descriptor->width = (uint32_t)width;
        descriptor->height = (uint32_t)height;
        descriptor->depth = dimension == kTexDim3D ? (uint32_t)depth : 1u;
        descriptor->pixelFormat = target.pixelFormat;
        descriptor->arrayLength = dimension == kTexDim2DArray ? (uint32_t)depth : 1u;
        descriptor->mipmapLevelCount = (uint32_t)levels;
        descriptor->textureType = dimension == kTexDim3D     ? mtl::TextureType3D
                                  : dimension == kTexDimCube ? mtl::TextureTypeCube
                                  : dimension == kTexDim2DArray ? mtl::TextureType2DArray
                                                                : mtl::TextureType2D;
        mtl::Texture* texture = m_Device->newTextureWithDescriptor(descriptor);
        descriptor->release();
        if (texture == nullptr)
        {
            // Removes a record that may exist without a texture, so the id doesn't stay in the map
            // with nothing behind it.
            ForgetNativeTexture(id);
            return;
        }
        // Creation gave this function one reference and adopting adds the record's own. Releasing
        // ours leaves the record as owner; if nothing was adopted, as for id 0, the release frees
        // the texture and the lookup that follows ends the upload.
        AdoptNativeTexture(id, texture, false);
        texture->release();
        record = FindTextureRecordMetal(id);
        if (record == nullptr)
            return;
    }
    mtl::Texture* texture = record->texture;

    // 4., 5.
    const bool pvrtc = IsPVRTCFormatMetal(upload);
    std::vector<uint8_t> converted;
    for (int slice = 0; slice < faces; ++slice)
    {
        // Each slice starts from its own stride, so levels skipped in one slice don't shift the
        // next.
        const uint8_t* source = data + (size_t)slice * stride;
        // The second bound matters for a texture that was already there, which may have fewer
        // levels than this data.
        for (int level = 0; level < levels && level < (int)texture->mipmapLevelCount(); ++level)
        {
            const int w = LevelSize(width, level), h = LevelSize(height, level), d = LevelSize(depth3D, level);
            const size_t sourceBytes = LevelBytes(format, w, h);
            const size_t uploadBytes = LevelBytes(upload, w, h);
            // Depth layers go up one at a time because the conversion works on a single 2D image.
            // For other dimensions `d` is 1.
            for (int z = 0; z < d; ++z)
            {
                const uint8_t* pixels = source;
                if (upload != format)
                {
                    converted.assign(uploadBytes, 0);
                    if (decompress)
                    {
                        // A failed decompression may have written part of the image, so the buffer
                        // is zeroed again and the level is uploaded as zeros.
                        if (!DecompressTextureImage(static_cast<TextureFormat>(format), w, h, source, sourceBytes, w, h,
                                                    converted.data()))
                            std::fill(converted.begin(), converted.end(), 0);
                    }
                    else
                    {
                        const ImageRef from(w, h, RowBytesForFormat(w, static_cast<TextureFormat>(format)),
                                            static_cast<TextureFormat>(format), const_cast<uint8_t*>(source));
                        ImageRef to(w, h, RowBytesForFormat(w, static_cast<TextureFormat>(upload)),
                                    static_cast<TextureFormat>(upload), converted.data());
                        to.ConvertInto(from, kImageBlitCopy);
                    }
                    pixels = converted.data();
                }
                // Metal expects 0 for both the row and the image length of PVRTC data, which isn't
                // stored in rows.
                const size_t rowBytes =
                    pvrtc ? 0 : (size_t)RowBytesForFormat(w, static_cast<TextureFormat>(upload));
                mtl::Region region{{0, 0, (uint32_t)z}, {(uint32_t)w, (uint32_t)h, 1}};
                // A 3D texture has a single slice and picks its layer through the region's z
                // origin. Cubes and arrays pass the face or layer index here instead.
                texture->replaceRegion(region, (uint32_t)level, dimension == kTexDim3D ? 0u : (uint32_t)slice, pixels,
                                       rowBytes, pvrtc ? 0 : uploadBytes);
                // Advances by the source size, even when a converted buffer of another size was
                // uploaded.
                source += sourceBytes;
            }
        }
    }
}

void GfxDeviceMetal::LoadTexture2D(GfxTextureId texture, int dimension, const void* pixels, size_t size, int width,
                                   int height, int format, int mipCount, uint32_t uploadFlags, int usageMode,
                                   int colorSpace)
{
    if (width == 0 || height == 0)
        return;
    UploadTexture(texture, kTexDim2D, format, static_cast<const uint8_t*>(pixels), size, 0, width, height, 1, mipCount,
                  colorSpace);
}

// A sixth of the total is passed as the stride, so trailing levels that aren't uploaded are
// stepped over: 600 bytes give faces at 0, 100, 200 and so on.
void GfxDeviceMetal::LoadTextureCube(GfxTextureId texture, const void* pixels, size_t size, int faceSize, int format,
                                     int mipCount, int colorSpace, uint32_t uploadFlags, int value)
{
    // `faceSize` is the edge in pixels; six faces of equal size follow one
    // another.
    UploadTexture(texture, kTexDimCube, format, static_cast<const uint8_t*>(pixels), size, size / 6, faceSize, faceSize,
                  1, mipCount, colorSpace);
}

// The color space is passed as 0, so volumes get the non-sRGB pixel format.
void GfxDeviceMetal::LoadTexture3D(GfxTextureId texture, const void* pixels, size_t size, int width, int height,
                                   int depth, int format, int mipCount, uint32_t uploadFlags)
{
    UploadTexture(texture, kTexDim3D, format, static_cast<const uint8_t*>(pixels), size, 0, width, height, depth,
                  mipCount, 0);
}

void GfxDeviceMetal::LoadTexture2DArray(GfxTextureId texture, const void* pixels, size_t sliceSize, int width,
                                        int height, int slices, int format, int mipCount, uint32_t uploadFlags,
                                        int colorSpace)
{
    // Tested before the product below, where a negative count cast to size_t would become a huge
    // size.
    if (slices <= 0)
        return;
    UploadTexture(texture, kTexDim2DArray, format, static_cast<const uint8_t*>(pixels), sliceSize * (size_t)slices,
                  sliceSize, width, height, slices, mipCount, colorSpace);
}

// Writes into a texture that already exists and does no conversion, so the pixels must already be
// in the layout the texture uses. Without a texture the call returns silently; too little data is
// logged and leaves the texture unchanged.
void GfxDeviceMetal::PatchTexture2DRegion(GfxTextureId texture, const void* pixels, size_t size, int mipLevel, int x,
                                          int y, int width, int height, int format, int colorSpace)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (record == nullptr || record->texture == nullptr)
        return;
    const size_t needed = LevelBytes(format, width, height);
    if (pixels == nullptr || needed == 0 || size < needed)
    {
        LogFormat(kLogModeError, 0, "Texture region upload refused: format %d, %d x %d needs %zu bytes, %zu given",
                  format, width, height, needed, pixels == nullptr ? (size_t)0 : size);
        return;
    }
    const size_t rowBytes = (size_t)width * (size_t)GetTextureFormatBytesPerPixel(static_cast<TextureFormat>(format));
    record->texture->replaceRegion(mtl::MakeRegion((uint32_t)x, (uint32_t)y, (uint32_t)width, (uint32_t)height),
                                   (uint32_t)mipLevel, pixels, rowBytes);
}
