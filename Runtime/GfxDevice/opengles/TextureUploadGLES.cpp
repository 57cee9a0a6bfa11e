/*
 * Uploads texture data to OpenGL ES, as whole mip chains or single regions, and changes it on the
 * CPU first when the device cannot take its format. PickUploadFormatGLES decides what GL receives,
 * and both upload paths compare that with the data's own format to choose between passing the
 * bytes on and converting them; the chain path can also decode compressed blocks. Sizes are
 * checked before any GL call, and data that is too short is refused with a logged error. The chain
 * path also records format, size and mip count in the caller's texture record.
 */
#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
bool IsSupported(const GLInterfaceGLES& gl, int format)
{
    // The range test comes first because the format indexes an array; a number outside it counts
    // as unsupported.
    return format >= 0 && format < kGfxTextureFormatCount && gl.GetCaps().supportsTextureFormat[format];
}

bool NeedsDecompression(const GLInterfaceGLES& gl, int format)
{
    // Covers compressed formats only. Uncompressed ones that the device lacks are dealt with case
    // by case in PickUploadFormatGLES.
    return IsCompressedTextureFormat(static_cast<TextureFormat>(format)) && !IsSupported(gl, format);
}

bool UsesSwizzle(int format)
{
    // Formats whose channels can be put in order by a swizzle at sampling time instead of by
    // rewriting the pixels.
    return format == kTexFormatAlpha8 || format == kTexFormatBGR24 || format == kTexFormatR16 ||
           format == kTexFormatBGRA32;
}

// Halves and rounds down but never goes below 1: a size of 5 gives 5, 2, 1, 1, so the short side
// of an oblong texture stays at 1 while the long side still shrinks.
int LevelSize(int size, int level) { return std::max(1, size >> level); }

int LevelImageSize(int format, int width, int height)
{
    return CalculateImageSize(width, height, static_cast<TextureFormat>(format));
}

// Bytes of a conversion buffer for a width x height image in `format`, at
// least one minimum block in each direction.
size_t ConversionBufferBytes(int sourceFormat, int format, int width, int height)
{
    // Takes the larger minimum of the two formats, so that small levels still leave room for a
    // whole block. With a minimum of 4, a 2 x 2 image in RGBA32 gets 4 * 4 * 4 = 64 bytes instead
    // of 16.
    const int block = std::max(GetTextureFormatMinimumMipSize(static_cast<TextureFormat>(sourceFormat)),
                               GetTextureFormatMinimumMipSize(static_cast<TextureFormat>(format)));
    return static_cast<size_t>(LevelImageSize(format, std::max(width, block), std::max(height, block)));
}
}

// Both upload paths ask this function, so a region written later arrives in the same format as the
// chain that created the texture. A result equal to the input means that the bytes go up
// unchanged.
int PickUploadFormatGLES(const GLInterfaceGLES& gl, int format)
{
    const GraphicsCapsGLES& gles = gl.GetCaps().gles;
    // Tested before the switch, so a compressed format that reaches it is one the device supports
    // and falls to the default.
    if (NeedsDecompression(gl, format))
        return kTexFormatRGBA32;
    switch (format)
    {
        case kTexFormatAlpha8:
            // The condition spans the whole "&&": Alpha8 is widened to RGBA32 only on a core-level
            // context without swizzle mode 2, and is kept in all other cases.
            return gles.textureSwizzleMode != 2 && gles.isCoreLevel ? kTexFormatRGBA32 : format;
        case kTexFormatARGB4444:
            return kTexFormatRGBA4444;
        case kTexFormatARGB32:
            return kTexFormatRGBA32;
        case kTexFormatARGBFloat:
            if (IsSupported(gl, format))
                return format;
            // Prefers another float format, which keeps the value range, and drops to 8 bits per
            // channel only when the device has neither.
            return IsSupported(gl, kTexFormatRGBAFloat) ? kTexFormatRGBAFloat : kTexFormatRGBA32;
        case kTexFormatBGR24:
            return kTexFormatRGB24;
        case kTexFormatBGRA32:
            return IsSupported(gl, format) ? format : kTexFormatRGBA32;
        default:
            return format;
    }
}

// Converts slices that lie back to back without padding, as in a level of a 3D texture. The
// destination must hold sliceCount images of the destination format.
void ConvertImageSlicesGLES(int sourceFormat, int destinationFormat, int width, int height, int sliceCount,
                            const void* source, void* destination)
{
    const TextureFormat from = static_cast<TextureFormat>(sourceFormat);
    const TextureFormat to = static_cast<TextureFormat>(destinationFormat);
    const size_t sourceSlice = static_cast<size_t>(CalculateImageSize(width, height, from));
    const size_t destinationSlice = static_cast<size_t>(CalculateImageSize(width, height, to));
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int slice = 0; slice < sliceCount; ++slice)
    {
        // ImageRef takes a writable pointer, hence the cast; the source serves only as the input
        // of the conversion.
        const ImageRef sourceImage(width, height, RowBytesForFormat(width, from), from, const_cast<uint8_t*>(in));
        ImageRef destinationImage(width, height, RowBytesForFormat(width, to), to, out);
        destinationImage.ConvertInto(sourceImage, kImageBlitCopy);
        in += sourceSlice;
        // Each pointer moves by its own format's slice size: for a 4 x 4 Alpha8 to RGBA32
        // conversion, 16 bytes in and 64 bytes out.
        out += destinationSlice;
    }
}

// Returns 0 for sizes that make no sense as well as for totals that are too large, so callers
// treat 0 as a refusal.
size_t RequiredUploadBytesGLES(int format, int dimension, int faceStride, int width, int height, int depth,
                               int mipCount)
{
    if (width <= 0 || height <= 0 || depth <= 0 || mipCount <= 0 || faceStride < 0)
        return 0;
    // Array layers count as faces, each with its own mip chain, while the slices of a 3D texture
    // belong to the level and halve with it.
    const int faces = dimension == kGLTexDimCube ? 6 : (dimension == kGLTexDim2DArray ? depth : 1);
    uint64_t chain = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        // A 4 x 4 x 4 RGBA32 volume with 3 mips needs 64 * 4 + 16 * 2 + 4 * 1 = 292 bytes.
        const int levelDepth = dimension == kGLTexDim3D ? LevelSize(depth, level) : 1;
        const int image = LevelImageSize(format, LevelSize(width, level), LevelSize(height, level));
        if (image <= 0)
            return 0;
        chain += static_cast<uint64_t>(image) * static_cast<uint64_t>(levelDepth);
    }
    // The last face needs only its chain, not a full stride. A 4 x 4 RGBA32 cube with one mip and
    // a stride of 100 needs 5 * 100 + 64 = 564 bytes.
    const uint64_t total = static_cast<uint64_t>(faces - 1) * static_cast<uint64_t>(faceStride) + chain;
    // The sum is kept in 64 bits so that it can be compared before narrowing; sizes are later
    // passed to the GL layer as int.
    if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<size_t>(total);
}

// Returns the bytes handed to GL, counted in the upload format, or 0 on refusal. A 16 x 16 ETC2
// RGBA texture with 3 mips is 336 bytes of data but returns 1344 once decoded to RGBA32.
size_t UploadTextureLevelsGLES(GLInterfaceGLES& gl, TextureRecordGLES& record, int format, const void* data,
                               size_t dataSize, int faceStride, int width, int height, int depth, int mipCount,
                               bool sRGB)
{
    const int dimension = record.dimension;
    const size_t required = RequiredUploadBytesGLES(format, dimension, faceStride, width, height, depth, mipCount);
    // Refuses before the record or any GL state is touched.
    if (data == nullptr || required == 0 || dataSize < required)
    {
        LogFormat(kLogModeError, 0,
                  "Texture upload refused: format %d, %d x %d x %d with %d mips needs %zu bytes, %zu given", format,
                  width, height, depth, mipCount, required, data == nullptr ? static_cast<size_t>(0) : dataSize);
        return 0;
    }

    EnumTranslationGLES& translation = gl.GetTranslation();
    const GraphicsCapsGLES& gles = gl.GetCaps().gles;
    // 1.
    gl.BindTexture(record.texture, dimension);

    // 3.
    const bool decompress = NeedsDecompression(gl, format);
    // Needed before the swizzle step, which has to know whether the data will be converted.
    const int upload = PickUploadFormatGLES(gl, format);
    const FormatIndexGLES row = translation.GetTextureFormatRow(upload, sRGB);
    // The record keeps the row of the format GL holds, which differs from the data's format after
    // a conversion.
    record.formatRow = row;
    record.width = width;
    record.height = height;
    record.depth = depth;

    // 2. The swizzle describes the data's own channel order: it applies only
    // when the data is uploaded unconverted.
    if (gles.textureSwizzleMode == 2 && UsesSwizzle(format) && upload == format)
        gl.ApplyTextureSwizzle(dimension, translation.GetFormatDesc(translation.GetTextureFormatRow(format, sRGB)).swizzleRow);

    // 4.
    if (decompress)
        PrintDecompressionWarning(static_cast<TextureFormat>(format));

    // 5.
    if ((translation.GetFormatDesc(row).flags & kGLFormatImmutable) != 0)
        mipCount = gl.CreateTexture(record.texture, dimension, row, mipCount, width, height, depth);
    // With immutable storage this is the count that CreateTexture returned, and the loop below
    // follows it too.
    record.mipCount = mipCount;

    // 6.
    const bool convert = !decompress && upload != format;
    uint8_t* buffer = nullptr;
    size_t bufferBytes = 0;
    if (decompress || convert)
    {
        // Sized for level 0, the largest, so one buffer serves all levels and faces. A 3D level is
        // converted in one go and needs room for all its slices.
        bufferBytes = ConversionBufferBytes(format, upload, width, height) *
                      static_cast<size_t>(dimension == kGLTexDim3D ? depth : 1);
        buffer = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemTempAlloc, bufferBytes, 16));
    }

    // 7.
    const int faces = dimension == kGLTexDimCube ? 6 : (dimension == kGLTexDim2DArray ? depth : 1);
    if (dimension == kGLTexDimCube)
        record.depth = 6;
    size_t total = 0;
    bool undecodable = false;
    for (int face = 0; face < faces; ++face)
    {
        // Each face starts from its stride rather than where the previous one ended, so padding or
        // levels that were not uploaded do not shift the next face.
        const uint8_t* source = static_cast<const uint8_t*>(data) + static_cast<size_t>(face) * faceStride;
        for (int level = 0; level < mipCount; ++level)
        {
            const int levelWidth = LevelSize(width, level);
            const int levelHeight = LevelSize(height, level);
            const int levelDepth = dimension == kGLTexDim2DArray ? 1 : LevelSize(depth, level);
            // Two sizes are kept apart: this one steps through the caller's data, the other
            // measures what GL receives.
            const size_t sourceBytes =
                static_cast<size_t>(LevelImageSize(format, levelWidth, levelHeight)) * levelDepth;
            const size_t uploadBytes =
                static_cast<size_t>(LevelImageSize(upload, levelWidth, levelHeight)) * levelDepth;
            const void* pixels = source;
            if (convert)
            {
                ConvertImageSlicesGLES(format, upload, levelWidth, levelHeight, levelDepth, source, buffer);
                pixels = buffer;
            }
            else if (decompress)
            {
                // Decoded pixels are R, G, B, A bytes, the upload format's
                // order, DXT3 and DXT5 included (read back from Mesa against
                // known blocks: no byte reversal is needed). A format
                // without a decoder uploads cleared pixels (transparent
                // black), and the upload says so once.
                if (!DecompressTextureImage(static_cast<TextureFormat>(format), levelWidth, levelHeight, source,
                                            sourceBytes, levelWidth, levelHeight, buffer))
                {
                    std::memset(buffer, 0, uploadBytes);
                    undecodable = true;
                }
                pixels = buffer;
            }
            gl.UploadTextureLevel(record.texture, dimension, face, row, level, levelWidth, levelHeight, levelDepth,
                                  static_cast<int>(pixels == source ? sourceBytes : uploadBytes), pixels);
            total += uploadBytes;
            // Levels are packed without gaps, so the step is the source size even when the pixels
            // came from the buffer.
            source += sourceBytes;
        }
    }
    if (undecodable)
        LogFormat(kLogModeError, 0,
                  "Texture format %d is not supported by the device and has no software decoder: the %d x %d "
                  "texture shows transparent black",
                  format, width, height);
    // 8.
    if (buffer != nullptr)
        QUARN_FREE(kMemTempAlloc, buffer);
    // The buffer can be freed by now because GL has taken its copy of client memory when an upload
    // call returns.
    return total;
}

// Replaces a rectangle of one mip level in an existing 2D texture. The data holds just that
// rectangle, tightly packed: 2 x 2 pixels of ARGB32 are 16 bytes.
bool PatchTexture2DRegionGLES(GLInterfaceGLES& gl, GLuint texture, int format, const void* data, size_t dataSize,
                              int x, int y, int mipLevel, int width, int height, bool sRGB)
{
    const int needed = LevelImageSize(format, width, height);
    if (data == nullptr || needed <= 0 || dataSize < static_cast<size_t>(needed))
    {
        LogFormat(kLogModeError, 0, "Texture region upload refused: format %d, %d x %d needs %d bytes, %zu given",
                  format, width, height, needed, data == nullptr ? static_cast<size_t>(0) : dataSize);
        return false;
    }
    EnumTranslationGLES& translation = gl.GetTranslation();
    const int upload = PickUploadFormatGLES(gl, format);
    gl.BindTexture(texture, kGLTexDim2D);
    if (upload == format)
    {
        gl.UploadTextureRegion(texture, kGLTexDim2D, translation.GetTextureFormatRow(format, sRGB), mipLevel, x, y, 0,
                               width, height, 1, needed, data);
        return true;
    }
    const size_t bytes = ConversionBufferBytes(format, upload, width, height);
    void* buffer = QUARN_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
    // The buffer may be larger than the region because of the block rounding, so it is cleared to
    // leave no undefined bytes around the converted image.
    std::memset(buffer, 0, bytes);
    ConvertImageSlicesGLES(format, upload, width, height, 1, data, buffer);
    // Passes the size of the image itself, not of the rounded-up buffer.
    gl.UploadTextureRegion(texture, kGLTexDim2D, translation.GetTextureFormatRow(upload, sRGB), mipLevel, x, y, 0,
                           width, height, 1, LevelImageSize(upload, width, height), buffer);
    QUARN_FREE(kMemTempAlloc, buffer);
    return true;
}
