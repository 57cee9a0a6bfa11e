/*
 * Lays out images and their mip levels in one block of bytes and hands out bounds-checked views
 * into it. One constructor allocates the block and owns it, the other borrows a caller's pixels,
 * and m_OwnsData tells the destructor which case applies. Allocation failure is not reported by
 * the constructor: it shows as null m_Data with a storage size of 0, so Clone and GetImageRef test
 * for that before touching pixels.
 */
#include "Runtime/Textures/SharedTextureData.h"

#include <climits>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"

namespace
{
// Halves the size once per level and stops at 1, so a width of 5 gives 5, 2, 1, 1. Levels of 31
// and up skip the shift, because shifting an int by its full width is undefined.
int MipExtentOf(int size, int level)
{
    const int shifted = level < 31 ? (size >> level) : 0;
    return shifted > 0 ? shifted : 1;
}
}  // namespace

SharedTextureData::SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format, int imageSize,
                                     int imageCount, int mipCount, bool allocate, bool clear)
    : m_Data(nullptr),
      m_StorageSize(0),
      m_Label(label),
      m_Width(width),
      m_Height(height),
      m_Format(format),
      m_ImageSize(imageSize),
      m_ImageCount(imageCount),
      m_MipCount(mipCount),
      m_OwnsData(true)
{
    if (!allocate || imageSize < 0 || imageCount < 0)
        return;
    // The product is taken in 64 bits so that the limit test below sees the true size: 2^30 bytes
    // x 2 images is 2^31, which is over INT_MAX and leaves the store empty.
    const int64_t images = static_cast<int64_t>(imageSize) * imageCount;
    const int64_t spare = IsCompressedTextureFormat(format) ? 0 : GetTextureFormatBytesPerPixel(format);
    const int64_t total = images + spare;
    if (total > INT_MAX)
        return;
    m_Data = static_cast<uint8_t*>(QUARN_MALLOC_NULL(m_Label, static_cast<size_t>(total)));
    if (m_Data == nullptr)
        return;
    // Set only once the block exists, so a non-zero size implies valid data.
    m_StorageSize = static_cast<size_t>(total);
    if (clear)
        std::memset(m_Data, 0, m_StorageSize);
}

SharedTextureData::SharedTextureData(int width, int height, TextureFormat format, int imageSize, int imageCount,
                                     int mipCount, uint8_t* data, size_t size)
    : m_Data(data),
      m_StorageSize(data != nullptr ? size : 0),
      m_Label(kMemTexture),
      m_Width(width),
      m_Height(height),
      m_Format(format),
      m_ImageSize(imageSize),
      m_ImageCount(imageCount),
      m_MipCount(mipCount),
      m_OwnsData(false)
{
}

SharedTextureData::~SharedTextureData()
{
    if (m_OwnsData)
        QUARN_FREE(m_Label, m_Data);
}

SharedTextureData* SharedTextureData::Clone(MemoryLabel label) const
{
    // The copy allocates only if this store has pixels, and skips the zero fill because the memcpy
    // below overwrites the whole block.
    SharedTextureData* copy = QUARN_NEW(SharedTextureData, label)(label, m_Width, m_Height, m_Format, m_ImageSize,
                                                                  m_ImageCount, m_MipCount, m_Data != nullptr, false);
    if (m_Data == nullptr)
        return copy;
    // The copy computes its size from the fields, while a view carries the size its caller gave. A
    // view that lacks the spare pixel, say 252 bytes against 256, therefore cannot be cloned and
    // gives null.
    if (copy->m_Data == nullptr || copy->m_StorageSize != m_StorageSize)
    {
        copy->Release(label);
        return nullptr;
    }
    std::memcpy(copy->m_Data, m_Data, m_StorageSize);
    return copy;
}

size_t SharedTextureData::GetImagesSize() const
{
    if (m_ImageSize <= 0 || m_ImageCount <= 0)
        return 0;
    return static_cast<size_t>(m_ImageSize) * static_cast<size_t>(m_ImageCount);
}

size_t SharedTextureData::GetMipOffset(int mipLevel) const
{
    if (mipLevel <= 0)
        return 0;
    // The level number doubles as the count of levels before it: for level 2 the sizes of levels 0
    // and 1 are summed.
    const int size = CalculateMipMapsSize(m_Width, m_Height, m_Format, mipLevel);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

bool SharedTextureData::GetImageRef(int imageIndex, int mipLevel, ImageRef& outImage) const
{
    if (m_Data == nullptr || IsCompressedTextureFormat(m_Format) || imageIndex < 0 || imageIndex >= m_ImageCount ||
        mipLevel < 0 || mipLevel >= m_MipCount)
        return false;
    const int width = MipExtentOf(m_Width, mipLevel);
    const int height = MipExtentOf(m_Height, mipLevel);
    const int rowBytes = RowBytesForFormat(width, m_Format);
    const int levelSize = CalculateImageSize(width, height, m_Format);
    if (rowBytes <= 0 || levelSize <= 0)
        return false;
    // For 4x4 images of 4 bytes per pixel with 3 mips, an image is 64 + 16 + 4 = 84 bytes. Image
    // 2, level 1 starts at 2 x 84 + 64 = 232, and its 16 bytes must end within the storage size.
    const uint64_t start = static_cast<uint64_t>(imageIndex) * static_cast<uint64_t>(m_ImageSize) + GetMipOffset(mipLevel);
    if (start + static_cast<uint64_t>(levelSize) > m_StorageSize)
        return false;
    outImage = ImageRef(width, height, rowBytes, m_Format, const_cast<uint8_t*>(m_Data) + start);
    return true;
}
