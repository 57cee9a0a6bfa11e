// Texture2DArray (class ID 187) and Texture3D (class ID 117): textures made
// by engine code (the built-in defaults, the lighting code) whose pixels are
// one contiguous block the texture owns (32-byte aligned, label "Texture"),
// power-of-two sizes only, uploaded whole: no scaled or padded copies and no
// mip skipping. The creating code writes pixels straight into the block.
//
// Array block: slice after slice, each slice the mip chain of (width,
// height). Volume block: level after level, level i max(1, w >> i) x
// max(1, h >> i) x max(1, d >> i) pixels, plus one spare pixel at the end.
// Arrays keep their block after an upload; unreadable volumes free theirs.
//
// Reading checks every stored size against the limits and the byte count
// against the size the sizes imply before anything is allocated; an object
// that does not hold together is refused (an error, no pixels).
#pragma once

#include <cstdint>

#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

// What the two classes share: the sizes, the format and the pixel block.
class TextureVolumeBase : public Texture
{
public:
    TextureVolumeBase(MemoryLabel label, ObjectCreationMode mode);
    ~TextureVolumeBase() override;

    void Reset() override;
    void WillUnregister() override;
    // Uploads without force unless the object was made by code (mode 4) and
    // has no block yet.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    size_t GetRuntimeMemorySize() const { return m_DataSize; }

    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    int GetSliceCount() const override { return m_Depth; }
    bool HasReloadSource() const override { return m_Data != nullptr || CanLoadFromDisk(); }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    // Sampling settings reach the device once the texture is uploaded (the
    // upload applies them); before that the device holds nothing to free.
    void ApplySettings() override;
    // Level 0 of slice 0 converted into the destination; false without a
    // block or for a compressed format.
    bool ExtractImage(ImageRef& destination, int blitMode, int imageIndex) const override;

    virtual void UploadTexture(bool force) = 0;
    // Rebuilds the mip levels when asked, then uploads without force.
    void Apply(bool rebuildMipMaps);

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsPinned() const { return m_IsPinned; }
    void SetPinned(bool pinned) { m_IsPinned = pinned; }

protected:
    virtual void RebuildMipMaps() = 0;
    // Frees the block and the device texture, then takes `block`.
    void TakeBlock(uint8_t* block, uint32_t size);
    void FreeBlock();
    void FreeDeviceTexture();
    // A block of `size` bytes, 32-byte aligned, or null.
    static uint8_t* AllocateBlock(uint64_t size);

    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Depth;
    TextureFormat m_Format;
    uint8_t* m_Data;
    uint32_t m_DataSize;
    bool m_Uploaded;
    bool m_IsReadable;
    bool m_IsPinned;
};

class Texture2DArray : public TextureVolumeBase
{
    QUARN_DECLARE_OBJECT_CLASS(Texture2DArray, Texture, CLASS_Texture2DArray)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    Texture2DArray(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2DArray() override;

    int GetDimension() const override { return kTexDim2DArray; }
    // Checks, in order: device support, power-of-two width and height, the
    // format, width, height and depth in range, a total under 2 GB. Fills
    // the new block with 0xFF.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmapped);
    void UploadTexture(bool force) override;
    uint32_t GetSliceSize() const { return m_SliceSize; }

    static void RegisterClass();

protected:
    void RebuildMipMaps() override;

private:
    uint32_t m_SliceSize;
};

class Texture3D : public TextureVolumeBase
{
    QUARN_DECLARE_OBJECT_CLASS(Texture3D, Texture, CLASS_Texture3D)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kMaxSize = 2048, kStoredVersion = 2 };

    Texture3D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture3D() override;

    int GetDimension() const override { return kTexDim3D; }
    // Checks, in order: power-of-two sizes, the format, no compressed
    // format, every size at most 2048, a total under 2 GB. Fills the new
    // block (one spare pixel included) with 0xCD.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmapped);
    void UploadTexture(bool force) override;

    static void RegisterClass();

protected:
    void RebuildMipMaps() override;
};
