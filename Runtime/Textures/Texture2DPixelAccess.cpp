// Texture2D pixel access: bilinear samples, rectangles of float and 32-bit
// colours, whole levels of 32-bit colours, writes, reads from the current
// render target, and Apply. The per-format pixel work is ImagePixelAccess.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImagePixelAccess.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
constexpr const char* kNotReadableText =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";

// Declared apart from its definition to carry the attribute that lets the compiler check the
// arguments against the format.
std::string FormatText(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
std::string FormatText(const char* format, ...)
{
    // Longer texts are cut to 1023 characters and the terminator, since vsnprintf never writes
    // past the size it is given. The returned string is a copy, so the stack buffer may go.
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return buffer;
}

// Halves the size once per level and never drops below 1: size 100 at level 3 gives 12, size 5 at
// level 3 gives 1. Shifting an int by its full width is undefined, hence the limit on the level.
// Callers must pass a level that isn't negative.
int LevelExtent(int size, int level)
{
    const int shifted = level < 31 ? (size >> level) : 0;
    return shifted > 0 ? shifted : 1;
}
}  // namespace

// The gate for the pixel methods: after it returns true, m_TexData is non-null and both its
// dimensions are non-zero, which callers rely on when they dereference it. Level and image index
// remain theirs to check. The readable flag only selects the message, so a texture that still has
// its store passes whatever the flag says.
bool Texture2D::CheckPixelAccess() const
{
    std::string message;
    if (m_TexData != nullptr)
    {
        if (m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
            return true;
        message = FormatText("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                             m_TexData->GetHeight());
    }
    else if (m_IsReadable)
    {
        message = FormatText("Texture '%s' has no data", GetName());
    }
    else
    {
        message = FormatText(kNotReadableText, GetName());
    }
    LogOnce(message, kLogModeError, GetInstanceID());
    return false;
}

ColorRGBAf Texture2D::GetPixelBilinear(int imageIndex, float u, float v) const
{
    // White is the answer to every failure, so a caller can't tell an error from a white texel by
    // the result alone.
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckPixelAccess())
        return white;
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), "GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                  GetImageCount() - 1);
        return white;
    }
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    if (!GetLevelData(imageIndex, 0, data, width, height))
        return white;
    // Samples level 0 only. Wrap mode 1 is clamp; any other mode is passed on as not clamped.
    return GetImagePixelBilinear(data, width, height, m_TexData->GetFormat(), m_TextureSettings.m_WrapMode == 1, u, v);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* outColors,
                          int imageIndex) const
{
    // An empty rectangle succeeds before anything is checked, even on a texture without pixels,
    // and outColors is left alone.
    if (width == 0 || height == 0)
        return true;
    if (!CheckPixelAccess())
        return false;
    // The texture and its store each have a level count, and the level must lie within both before
    // its data is looked up.
    if (mipLevel < 0 || mipLevel >= GetMipmapCount() || mipLevel >= m_TexData->GetMipCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), "Invalid mip level");
        return false;
    }
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), "GetPixels called on an undefined image (valid values are 0 - %d",
                  GetImageCount() - 1);
        return false;
    }
    const uint8_t* data = nullptr;
    int levelWidth = 0;
    int levelHeight = 0;
    if (!GetLevelData(imageIndex, mipLevel, data, levelWidth, levelHeight))
        return false;
    return GetImagePixels(data, levelWidth, levelHeight, m_TexData->GetFormat(), x, y, width, height, outColors);
}

// Goes through the same checks in the same order as GetPixels, but delivers 8-bit colours through
// GetImagePixels32.
bool Texture2D::GetPixels32Rect(int x, int y, int width, int height, int mipLevel, ColorRGBA32* outColors,
                                int imageIndex) const
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckPixelAccess())
        return false;
    if (mipLevel < 0 || mipLevel >= GetMipmapCount() || mipLevel >= m_TexData->GetMipCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), "Invalid mip level");
        return false;
    }
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), "GetPixels called on an undefined image (valid values are 0 - %d",
                  GetImageCount() - 1);
        return false;
    }
    const uint8_t* data = nullptr;
    int levelWidth = 0;
    int levelHeight = 0;
    if (!GetLevelData(imageIndex, mipLevel, data, levelWidth, levelHeight))
        return false;
    return GetImagePixels32(data, levelWidth, levelHeight, m_TexData->GetFormat(), x, y, width, height, outColors);
}

// Changes only the CPU copy of one level. Neither the other levels nor the device see the new
// colours until something like Apply passes them on.
void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors,
                          int mipLevel, int imageIndex)
{
    if (width == 0 || height == 0 || !CheckPixelAccess())
        return;
    if (mipLevel < 0 || mipLevel >= GetMipmapCount() || mipLevel >= m_TexData->GetMipCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), "Invalid mip level");
        return;
    }
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), "SetPixels called on an undefined image (valid values are 0 - %d",
                  GetImageCount() - 1);
        return;
    }
    // Must come before GetLevelData: unsharing can replace the store, and a pointer taken earlier
    // would then still lead to pixels other textures use. It comes after the checks so that a
    // refused call doesn't cost a copy.
    if (!UnshareTextureData())
        return;
    const uint8_t* data = nullptr;
    int levelWidth = 0;
    int levelHeight = 0;
    if (!GetLevelData(imageIndex, mipLevel, data, levelWidth, levelHeight))
        return;
    // Casting const away is allowed here because the store now belongs to this texture alone.
    SetImagePixels(const_cast<uint8_t*>(data), levelWidth, levelHeight, m_TexData->GetFormat(), x, y, width, height,
                   colorCount, colors);
}

// Reads a whole level of the first image into the caller's buffer as tightly packed RGBA32. Plain
// formats are converted directly, while compressed ones are decoded, through a temporary image if
// the size doesn't fit whole blocks. Capacity counts pixels, not bytes.
bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* buffer, int capacity) const
{
    if (m_TexData == nullptr)
        return false;
    const int storeWidth = m_TexData->GetWidth();
    const int storeHeight = m_TexData->GetHeight();
    if (storeWidth == 0 || storeHeight == 0)
    {
        LogFormat(kLogModeError, GetInstanceID(), "GetPixels32 called on a degenerate image (dimensions %dx%d)",
                  storeWidth, storeHeight);
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_TexData->GetMipCount())
    {
        LogFormat(kLogModeError, GetInstanceID(), "Invalid mip level");
        return false;
    }
    const TextureFormat format = m_TexData->GetFormat();
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    if (!GetLevelData(0, mipLevel, data, width, height))
        return false;
    if (!IsCompressedTextureFormat(format))
    {
        // The product is taken in 64 bits, because 65536 x 65536 would already overflow an int.
        if (static_cast<int64_t>(capacity) < static_cast<int64_t>(width) * height)
        {
            LogFormat(kLogModeError, 0,
                      "GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", capacity,
                      width, height);
            return false;
        }
        ImageRef source(width, height, RowBytesForFormat(width, format), format, const_cast<uint8_t*>(data));
        // This is a view over the caller's buffer, so the conversion writes straight into it.
        ImageRef destination(width, height, width * 4, kTexFormatRGBA32, buffer);
        if (source.GetImageData() == nullptr)
            return false;
        destination.ConvertInto(source, kImageBlitCopy);
        return true;
    }
    const int minimum = std::max(GetTextureFormatMinimumMipSize(format), 1);
    // A compressed level never takes up less than one block. With a minimum of 4, level 5 of a 64
    // x 64 texture is 2 x 2 by halving but is treated as 4 x 4, so the buffer needs 16 pixels.
    width = std::max(LevelExtent(storeWidth, mipLevel), minimum);
    height = std::max(LevelExtent(storeHeight, mipLevel), minimum);
    if (static_cast<int64_t>(capacity) < static_cast<int64_t>(width) * height)
    {
        LogFormat(kLogModeError, 0, "GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                  capacity, width, height);
        return false;
    }
    // A negative size is raised to 0 first, since it would turn into a huge number as size_t.
    const size_t sourceSize = static_cast<size_t>(std::max(CalculateImageSize(width, height, format), 0));
    // Counts the bytes from the level's start to the end of the store. The decoder gets the
    // smaller of this and the computed size, so it isn't told of bytes beyond the store.
    const size_t available = m_TexData->GetStorageSize() - static_cast<size_t>(data - m_TexData->GetData());
    if (width % minimum == 0 && height % minimum == 0)
        return DecompressNativeTextureFormat(format, width, height, data, std::min(sourceSize, available), width,
                                             height, buffer);
    // Rounds up to whole blocks: with a minimum of 4, a 10 x 6 level decodes as 12 x 8. That is
    // more than the caller's buffer has to hold, so it goes to a temporary image first.
    const int paddedWidth = (width + minimum - 1) / minimum * minimum;
    const int paddedHeight = (height + minimum - 1) / minimum * minimum;
    ImageBuffer decoded(paddedWidth, paddedHeight, kTexFormatRGBA32);
    if (decoded.GetImageData() == nullptr ||
        !DecompressNativeTextureFormat(format, width, height, data, std::min(sourceSize, available), paddedWidth,
                                       paddedHeight, decoded.GetImageData()))
        return false;
    ImageRef destination(width, height, width * 4, kTexFormatRGBA32, buffer);
    destination.ConvertInto(decoded, kImageBlitCopy);
    return true;
}

// Works only if pixelCount equals the level's pixel count, for example 64 for level 1 of a 16 x 16
// texture. On any mismatch it returns without a message and leaves the buffer as it was. It isn't
// const because it unshares the store first.
void Texture2D::GetPixels32Exact(int mipLevel, ColorRGBA32* buffer, int pixelCount)
{
    if (m_TexData == nullptr || mipLevel < 0 || mipLevel >= m_TexData->GetMipCount() || !UnshareTextureData())
        return;
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    if (!GetLevelData(0, mipLevel, data, width, height) ||
        static_cast<int64_t>(pixelCount) != static_cast<int64_t>(width) * height)
        return;
    const TextureFormat format = m_TexData->GetFormat();
    ImageRef source(width, height, RowBytesForFormat(width, format), format, const_cast<uint8_t*>(data));
    ImageRef destination(width, height, width * 4, kTexFormatRGBA32, buffer);
    destination.ConvertInto(source, kImageBlitCopy);
}

// Copies a rectangle of the current render target into level 0 of one image. The low byte of
// options asks for a vertical flip and the next byte for rebuilt mip levels, so 0x0101 asks for
// both.
void Texture2D::ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destinationX,
                           int destinationY, int options)
{
    const int id = GetInstanceID();
    if (destinationX < 0 || destinationY < 0 || destinationX >= GetWidth() || destinationY >= GetHeight())
    {
        LogFormat(kLogModeError, id, "Trying to read pixels out of bounds");
        return;
    }
    if (width < 0 || height < 0)
    {
        LogFormat(kLogModeError, id, "Negative read pixels rectangle width|height");
        return;
    }
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
    {
        const GfxRenderSurface* color = device.GetBoundColorSurface(0);
        if (color != nullptr && color->backBuffer != 0)
            LogFormat(kLogModeError, id,
                      "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    }
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        LogFormat(kLogModeError, id, "ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex,
                  GetImageCount() - 1);
        return;
    }
    const TextureFormat format = GetTextureFormat();
    const GfxRendererType renderer = device.GetRenderer();
    // Alpha8 is accepted as a target only on these three renderers; the other formats below are
    // accepted on all.
    const bool alphaAllowed = format == kTexFormatAlpha8 &&
                              (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                               renderer == kGfxRendererMetal);
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32 && format != kTexFormatARGBFloat &&
        format != kTexFormatRGBAHalf && format != kTexFormatRGBAFloat && !alphaAllowed)
    {
        LogFormat(kLogModeError, id,
                  "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat, ARGBFloat or "
                  "RGBAHalf");
        return;
    }
    ImageRef image;
    if (!GetWritableImageRef(imageIndex, 0, image))
    {
        LogFormat(kLogModeError, id, "Unable to retrieve image reference");
        return;
    }
    // The part left of the source is cut off: sourceX -3 with width 10 reads 7 columns from column
    // 0.
    if (sourceX < 0)
    {
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    // Keeps the rectangle inside the texture: at destinationX 60 in a texture 64 wide, a width of
    // 10 becomes 4. The bounds check at the top guarantees that at least one column and row remain
    // here.
    width = std::min(width, GetWidth() - destinationX);
    height = std::min(height, GetHeight() - destinationY);
    // Clipping may leave nothing, as with sourceX -12 and width 10. That is not an error, and the
    // flip and mip rebuild are skipped too.
    if (width <= 0 || height <= 0)
        return;
    // The clipped image is a view into the texture's own pixels, so the device writes directly
    // into place and the flip turns only this rectangle.
    ImageRef target = image.ClipImage(destinationX, destinationY, width, height);
    device.ReadPixelsToImage(sourceX, sourceY, width, height, target);
    if ((options & 0xFF) != 0)
        target.FlipImageY();
    if ((options & 0xFF00) != 0 && ((GetCreationFlags() & kCreateMipmaps) != 0 || HasMipMap()))
        RebuildMipMap();
}

// Passes the CPU pixels on through one of two update paths, with or without regenerating the mip
// levels from level 0.
void Texture2D::Apply(bool rebuildMipMaps, bool makeNoLongerReadable)
{
    // Done before the update so that the update already sees the texture as no longer readable.
    if (makeNoLongerReadable)
    {
        SetIsReadable(false);
        SetPinned(true);
    }
    // The store's format wins when there is a store. Without one the texture's own format decides,
    // so a null store is handled here.
    const TextureFormat format = m_TexData != nullptr ? m_TexData->GetFormat() : GetTextureFormat();
    // Compressed formats keep their existing levels even when a rebuild was requested.
    if (IsCompressedTextureFormat(format) || !rebuildMipMaps)
        UpdateImageDataKeepMips();
    else
        UpdateImageData();
}
