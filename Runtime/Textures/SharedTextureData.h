// SharedTextureData: the reference-counted CPU pixel store of a Texture2D
// (and of a cubemap): every image one after the other, each with its mip
// chain. It is shared with the graphics device while an upload that reads it
// is pending (the device holds one extra reference and drops it afterwards),
// so a writer never changes a store that another holder references: it makes
// the texture's store private first (Texture2D::UnshareTextureData).
//
// Image i starts at i x image size; inside an image, mip level m starts at
// the total size of levels 0 .. m - 1, level k being (width >> k,
// height >> k), each at least 1, sized by the format's image-size rule.
// Storage of an uncompressed format has one spare pixel at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Textures/TextureFormat.h"

class ImageRef;

class SharedTextureData : public ThreadSharedObject
{
public:
    // Allocates imageSize x imageCount bytes (plus one pixel for an
    // uncompressed format) when allocate is set, zero-filled when clear is
    // set. A size that does not fit in 32 bits, or storage that cannot be
    // had, leaves the store without storage (HasStorage tells). The count
    // starts at 1.
    SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format, int imageSize, int imageCount,
                      int mipCount, bool allocate, bool clear);
    // A view over pixels owned elsewhere (size bytes at data), laid out as a
    // store is; the pixels are never freed by it. Used on the stack by the
    // asynchronous upload's conversion.
    SharedTextureData(int width, int height, TextureFormat format, int imageSize, int imageCount, int mipCount,
                      uint8_t* data, size_t size);
    ~SharedTextureData() override;

    // A new store with the same size fields and a copy of the pixels, under
    // the label given; null when its storage cannot be had.
    SharedTextureData* Clone(MemoryLabel label) const;

    // The store is allocated under this label and released with it.
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    bool HasStorage() const { return m_Data != nullptr; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    // Bytes of storage (0 without storage).
    size_t GetStorageSize() const { return m_StorageSize; }
    // Bytes of all images: image size x image count.
    size_t GetImagesSize() const;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }

    // Byte offset of a mip level inside an image.
    size_t GetMipOffset(int mipLevel) const;
    // A view of one mip level of one image; false without storage, for a
    // compressed format, or for an image or level the storage does not hold.
    bool GetImageRef(int imageIndex, int mipLevel, ImageRef& outImage) const;

private:
    uint8_t* m_Data;
    size_t m_StorageSize;
    MemoryLabel m_Label;
    int32_t m_Width;
    int32_t m_Height;
    TextureFormat m_Format;
    int32_t m_ImageSize;
    int32_t m_ImageCount;
    int32_t m_MipCount;
    bool m_OwnsData;
};
