#pragma once

// ImageRef is a non-owning view of a rectangle of pixels in one TextureFormat:
// format, width, height, row bytes (the distance from one row to the next,
// at least width x bytes per pixel) and the first byte of row 0. Rows are
// stored bottom-up: row 0 is the bottom of the picture.
//
// A view holds data only when its width and height are positive and its
// format is one an image can hold (IsImageStorageFormat); the constructor
// stores null otherwise and keeps the other fields. Every operation on a
// view without data does nothing.
//
// ImageBuffer is an ImageRef that owns its pixel block: row bytes are always
// width x bytes per pixel, and the block (label NewDelete, 16-byte aligned)
// has 16 zeroed spare bytes after the last row, so row loops may read one
// pixel past the end. A block that cannot be allocated (the memory manager
// logs it) leaves the buffer without data. Views taken from a buffer are
// valid until it is reformatted or destroyed.
//
// Neither type keeps shared state: any thread may work on its own images.

#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

struct ColorRGBA32;

// The mode argument of ImageRef::ConvertInto.
enum ImageBlitMode
{
    kImageBlitCopy = 0,      // copy or convert the common top-left rectangle, no scaling
    kImageBlitNearest = 1,   // scale by nearest-pixel sampling
    kImageBlitBilinear = 2,  // scale by bilinear filtering
    kImageBlitResample = 3,  // scale by high-quality resampling (stb_image_resize)
};

class ImageRef
{
public:
    ImageRef() : m_Format(kTexFormatNone), m_Width(0), m_Height(0), m_RowBytes(0), m_Data(nullptr) {}
    ImageRef(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Data; }
    // Row y of an image with data (0 <= y < height).
    uint8_t* GetRowPtr(int y) const { return m_Data + static_cast<intptr_t>(y) * m_RowBytes; }

    // A view of the rectangle (x, y, width, height) clipped to this image: the
    // origin is clamped into the image first (a negative coordinate moves it
    // to 0 without shortening the size), then the size is clipped to the
    // image. Same format and row bytes. Without data: zero sizes and row
    // bytes, null data.
    ImageRef ClipImage(int x, int y, int width, int height) const;

    // Copies, converts or scales `source` into this image, by mode
    // (ImageBlitMode). Does nothing unless both images have data, and for a
    // mode above 3.
    void ConvertInto(const ImageRef& source, int mode);

    // Sets the channels `mask` selects (bit 0: R, G and B; bit 1: A) of every
    // pixel from `color` (bytes R, G, B, A), each channel taking the top bits
    // of its byte; channels the format lacks are ignored. Float and half
    // formats are refused with the error "Clearing float images not supported
    // in player"; format 21 (no channel layout) is left as it is.
    void ClearImage(const ColorRGBA32& color, int mask);
    // Exchanges rows i and height - 1 - i, width x bytes per pixel bytes each.
    void FlipImageY();
    // Copies `source`, its first pixel placed at (x, y) of this image, where
    // the two overlap; formats convert as ConvertInto mode 0. Offsets may put
    // the source partly or wholly outside. Nothing unless both have data.
    void PasteImage(int x, int y, const ImageRef& source);

protected:
    TextureFormat m_Format;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RowBytes;
    uint8_t* m_Data;
};

class ImageBuffer : public ImageRef
{
public:
    ImageBuffer() = default;
    ImageBuffer(int width, int height, TextureFormat format);
    ~ImageBuffer();

    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // Stores the new size and format. The block is kept when the size it was
    // made for (old height x old row bytes + old bytes per pixel) is at least
    // the size now needed, or with `exact` only when the two are equal;
    // otherwise it is replaced. A size or format without storage leaves no
    // block. Pixel contents are not preserved either way.
    void Reformat(int width, int height, TextureFormat format, bool exact = false);
    // Reformats to the source's size and format, then copies it in (mode 0).
    // Nothing when the source is this buffer.
    void Assign(const ImageRef& source, bool exact = false);
    // Converts the current pixels into a new block of the given size and
    // format with ImageRef::ConvertInto and `mode`, then owns that block.
    // Nothing when size and format are unchanged.
    void ReformatAndConvert(int width, int height, TextureFormat format, int mode);

private:
    void FreeBlock();
    static uint8_t* AllocateBlock(int rowBytes, int height);
};

// Rebuilds full normals from two-channel normal-map pixels of a 4-byte
// integer format (RGBA32, ARGB32, BGRA32, ABGR32; other formats are left as
// they are), row by row: x is byte 3 and y byte 1, each mapped to -1..1;
// byte 0 becomes the old byte 3, byte 2 becomes sqrt(1 - x^2 - y^2) x 255
// truncated (0 for a negative or NaN value), byte 3 becomes 255.
void UnpackNormalMapImage(ImageRef& image);
