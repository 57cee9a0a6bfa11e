// In-place operations on image views: clearing to a colour by channel mask,
// flipping rows, pasting one image into another, and unpacking two-channel
// normal maps.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageConversion.h"

namespace
{
// Rewrites the masked bits of each pixel and keeps the rest. Pixels are assembled byte by byte,
// lowest byte first, so the bit positions do not depend on the processor's byte order, and `Bytes`
// may be at most 4 to fit the 32-bit value.
template<int Bytes>
void ClearPixels(const ImageRef& image, uint32_t pattern, uint32_t writeMask)
{
    // With pattern 0x12345678 and mask 0x0000FF00, fill is 0x5600, and a pixel 0xAABBCCDD becomes
    // 0xAABB56DD.
    const uint32_t fill = pattern & writeMask;
    const uint32_t keep = ~writeMask;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += Bytes)
        {
            uint32_t pixel = 0;
            for (int i = 0; i < Bytes; ++i)
                pixel |= static_cast<uint32_t>(p[i]) << (8 * i);
            pixel = fill | (pixel & keep);
            for (int i = 0; i < Bytes; ++i)
                p[i] = static_cast<uint8_t>(pixel >> (8 * i));
        }
    }
}

// The byte placed into the channel: shifted so that its top bit lands on the
// channel's top bit, then cut by the channel's mask.
uint32_t PlaceByte(uint8_t value, const PixelLayout::Channel& channel)
{
    if (channel.size == 0)
        return 0;
    // A 5-bit channel at offset 11 gives shift 8: 255 becomes 0xFF00 and the mask leaves 0xF800.
    // At offset 0 the shift is -3, so 255 >> 3 gives 31.
    const int shift = channel.offset + channel.size - 8;
    const uint32_t placed = shift >= 0 ? static_cast<uint32_t>(value) << shift : static_cast<uint32_t>(value) >> -shift;
    return placed & channel.mask;
}
}  // namespace

void ImageRef::ClearImage(const ColorRGBA32& color, int mask)
{
    if (m_Data == nullptr)
        return;
    if (IsFloatFormat(m_Format) || IsHalfFormat(m_Format))
    {
        DebugLog("Clearing float images not supported in player", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const PixelLayout* layout = GetPixelLayout(m_Format);
    // Formats without an integer layout are left unchanged and, unlike the float formats above,
    // without a message.
    if (layout == nullptr || layout->kind != PixelLayout::kInteger)
        return;

    const PixelLayout::Channel& a = layout->channels[PixelLayout::kChannelA];
    const PixelLayout::Channel& r = layout->channels[PixelLayout::kChannelR];
    const PixelLayout::Channel& g = layout->channels[PixelLayout::kChannelG];
    const PixelLayout::Channel& b = layout->channels[PixelLayout::kChannelB];
    uint32_t writeMask = 0;
    // Bit 0 selects the colour channels and bit 1 alpha, so 3 clears both and 0 leaves every pixel
    // as it was.
    if (mask & 1)
        writeMask |= r.mask | g.mask | b.mask;
    if (mask & 2)
        writeMask |= a.mask;
    const uint32_t pattern = PlaceByte(color.r, r) | PlaceByte(color.g, g) | PlaceByte(color.b, b) | PlaceByte(color.a, a);

    switch (layout->bytesPerPixel)
    {
        case 1: ClearPixels<1>(*this, pattern, writeMask); break;
        case 2: ClearPixels<2>(*this, pattern, writeMask); break;
        case 3: ClearPixels<3>(*this, pattern, writeMask); break;
        case 4: ClearPixels<4>(*this, pattern, writeMask); break;
        default: break;
    }
}

void ImageRef::FlipImageY()
{
    if (m_Data == nullptr)
        return;
    const size_t rowBytes = static_cast<size_t>(m_Width) * static_cast<size_t>(GetTextureFormatBytesPerPixel(m_Format));
    // The rows meet in the middle: with height 5, rows 0 and 4 and then 1 and 3 are swapped, and
    // row 2 stays. A height of 0 or 1 does nothing.
    for (int top = m_Height - 1, bottom = 0; bottom < top; ++bottom, --top)
    {
        uint8_t* a = GetRowPtr(bottom);
        std::swap_ranges(a, a + rowBytes, GetRowPtr(top));
    }
}

// Pastes only the part of `source` that falls inside this image, so x and y may be negative or
// past the edge.
void ImageRef::PasteImage(int x, int y, const ImageRef& source)
{
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    RectInt overlap(0, 0, m_Width, m_Height);
    IntersectRectInt(overlap, RectInt(x, y, source.m_Width, source.m_Height));
    if (overlap.width <= 0 || overlap.height <= 0)
        return;

    // Pasting a source 5 wide at x = -3 leaves an overlap 2 wide at 0, so reading starts at source
    // column 3. The subtraction is done in long long so that extreme offsets cannot overflow.
    const int sourceX = static_cast<int>(static_cast<long long>(overlap.x) - x);
    const int sourceY = static_cast<int>(static_cast<long long>(overlap.y) - y);
    // Both views keep the full row stride of their image, so moving to the next row skips the
    // pixels outside the overlap.
    ImageRef destinationView(overlap.width, overlap.height, m_RowBytes, m_Format,
                             GetRowPtr(overlap.y) + static_cast<size_t>(overlap.x) * GetTextureFormatBytesPerPixel(m_Format));
    const ImageRef sourceView(overlap.width, overlap.height, source.m_RowBytes, source.m_Format,
                              source.GetRowPtr(sourceY) +
                                  static_cast<size_t>(sourceX) * GetTextureFormatBytesPerPixel(source.m_Format));
    // The views have equal size, so nothing is scaled; their formats may differ.
    ConvertImagePixels(sourceView, destinationView, kImageBlitCopy);
}

void UnpackNormalMapImage(ImageRef& image)
{
    uint8_t* data = image.GetImageData();
    if (data == nullptr)
        return;
    const PixelLayout* layout = GetPixelLayout(image.GetFormat());
    // The loop steps four bytes and writes p[3], so other pixel sizes are left untouched.
    if (layout == nullptr || layout->kind != PixelLayout::kInteger || layout->bytesPerPixel != 4)
        return;

    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            // X is taken from byte 3 and Y from byte 1, each mapped from 0..255 to -1..1.
            const float nx = (p[3] / 255.0f) * 2.0f - 1.0f;
            const float ny = (p[1] / 255.0f) * 2.0f - 1.0f;
            // Z is rebuilt from the unit length. When both bytes are 255 the root is taken of -1
            // and gives NaN; when both are 128 the result is about 254.996, stored as 254.
            const float z = std::sqrt(1.0f - nx * nx - ny * ny) * 255.0f;
            // Negative and NaN give 0; the top is 255.
            const uint32_t zByte = z >= 0.0f ? (z >= 255.0f ? 255u : static_cast<uint32_t>(z)) : 0u;
            // X has to be copied out before p[3] is set to 255 below; Y already sits in byte 1 and
            // stays there.
            p[0] = p[3];
            p[2] = static_cast<uint8_t>(zByte);
            p[3] = 255;
        }
    }
}
