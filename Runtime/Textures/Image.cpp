/*
 * Manages the shape and memory of pixel images: clipped views that share a block, and buffers that
 * own one. Reformat decides whether a block can be reused; Assign builds on it and then copies
 * pixels, while ReformatAndConvert fills a second block and takes it over. Size, format and row
 * bytes change together with the block, since the row arithmetic depends on all of them.
 */
#include "Runtime/Textures/Image.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Spare bytes after the last row of every owned block.
constexpr int kImageBlockSpareBytes = 16;

bool ImageMayHoldData(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && IsImageStorageFormat(format);
}

// Bytes an image of this shape occupies as the block-keeping rule counts
// them: height x row bytes + one pixel.
int64_t ImageShapeBytes(int height, int rowBytes, TextureFormat format)
{
    // A 4 x 4 image of 4-byte pixels counts as 4 x 16 + 4 = 68; the product is taken in 64 bits.
    return static_cast<int64_t>(height) * rowBytes + GetTextureFormatBytesPerPixel(format);
}
}  // namespace

ImageRef::ImageRef(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes),
      m_Data(ImageMayHoldData(width, height, format) ? static_cast<uint8_t*>(data) : nullptr)
{
}

// In an image 10 wide, x = 8 with width 5 gives columns 8 and 9, while x = -2 with width 5 gives
// columns 0 to 4.
ImageRef ImageRef::ClipImage(int x, int y, int width, int height) const
{
    if (m_Data == nullptr)
        return ImageRef(0, 0, 0, m_Format, nullptr);

    const int x0 = x < 0 ? 0 : (x < m_Width ? x : m_Width);
    const int y0 = y < 0 ? 0 : (y < m_Height ? y : m_Height);
    // Summed in 64 bits so that a huge width cannot overflow before it is clipped.
    int64_t w = static_cast<int64_t>(x0) + width;
    int64_t h = static_cast<int64_t>(y0) + height;
    w = (w < m_Width ? w : m_Width) - x0;
    h = (h < m_Height ? h : m_Height) - y0;
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;
    // When the origin is clamped to the far edge this may point past the pixels, but the size is
    // then 0 and the constructor stores null.
    uint8_t* data = m_Data + static_cast<intptr_t>(y0) * m_RowBytes +
                    static_cast<intptr_t>(x0) * GetTextureFormatBytesPerPixel(m_Format);
    return ImageRef(static_cast<int>(w), static_cast<int>(h), m_RowBytes, m_Format, data);
}

ImageBuffer::ImageBuffer(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = RowBytesForFormat(width, format);
    if (ImageMayHoldData(width, height, format))
        m_Data = AllocateBlock(m_RowBytes, height);
}

ImageBuffer::~ImageBuffer()
{
    FreeBlock();
}

uint8_t* ImageBuffer::AllocateBlock(int rowBytes, int height)
{
    // A row too long for 32 bits has no row bytes: no block.
    if (rowBytes <= 0 || height <= 0)
        return nullptr;
    const size_t pixelBytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    uint8_t* block = static_cast<uint8_t*>(
        MallocLabeled(pixelBytes + kImageBlockSpareBytes, 16, kMemNewDelete, kAllocateOptionNone, __FILE__, __LINE__));
    if (block != nullptr)
        std::memset(block + pixelBytes, 0, kImageBlockSpareBytes);
    return block;
}

void ImageBuffer::FreeBlock()
{
    FreeLabeled(m_Data, kMemNewDelete);
    m_Data = nullptr;
}

void ImageBuffer::Reformat(int width, int height, TextureFormat format, bool exact)
{
    const bool hadBlock = m_Data != nullptr;
    // Must be taken before the fields below are overwritten.
    const int64_t oldBytes = ImageShapeBytes(m_Height, m_RowBytes, m_Format);

    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = RowBytesForFormat(width, format);

    if (!ImageMayHoldData(width, height, format))
    {
        FreeBlock();
        return;
    }
    const int64_t newBytes = ImageShapeBytes(height, m_RowBytes, format);
    // The old size comes from the current shape, not from the block: after shrinking 8 x 8 to 4 x
    // 4, growing back allocates again.
    if (hadBlock && (exact ? oldBytes == newBytes : oldBytes >= newBytes))
        return;
    FreeBlock();
    m_Data = AllocateBlock(m_RowBytes, height);
}

void ImageBuffer::Assign(const ImageRef& source, bool exact)
{
    if (&source == static_cast<const ImageRef*>(this))
        return;

    // A view into this buffer's own block would be freed or overwritten by
    // the reformat: copy it out first.
    const uint8_t* sourceData = source.GetImageData();
    if (m_Data != nullptr && sourceData != nullptr && sourceData >= m_Data &&
        sourceData < m_Data + static_cast<size_t>(m_RowBytes) * static_cast<size_t>(m_Height) + kImageBlockSpareBytes)
    {
        // The copy starts without a block, so the nested Assign takes the plain path below.
        ImageBuffer copy;
        copy.Assign(source, true);
        Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
        ConvertInto(copy, kImageBlitCopy);
        return;
    }

    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    ConvertInto(source, kImageBlitCopy);
}

void ImageBuffer::ReformatAndConvert(int width, int height, TextureFormat format, int mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;

    ImageBuffer converted(width, height, format);
    converted.ConvertInto(*this, mode);

    // The old pixels were the conversion's source, so they can be freed only now.
    FreeBlock();
    m_Format = converted.m_Format;
    m_Width = converted.m_Width;
    m_Height = converted.m_Height;
    m_RowBytes = converted.m_RowBytes;
    m_Data = converted.m_Data;
    // Ownership has moved; otherwise the local's destructor would free the block this buffer now
    // uses.
    converted.m_Data = nullptr;
}
