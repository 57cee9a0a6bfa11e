/*
 * Keeps the pixels of 2D texture arrays and 3D textures in one memory block each, loads them from
 * files and uploads them to the graphics device. New pixels enter through InitTexture or a reading
 * Transfer: both check sizes and format in 64-bit arithmetic, allocate a block and hand it to
 * TakeBlock, which drops the old block together with the old device texture. Nothing shows on the
 * device until UploadTexture runs, from AwakeFromLoad, Apply or UploadToGfxDevice. m_Uploaded
 * records whether a device copy exists and decides between a full upload and an update. A
 * Texture3D that is not readable frees its block after the upload, so bringing it back depends on
 * ReloadFromDisk.
 */
#include "Runtime/Textures/TextureVolumes.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr TransferMetaFlags kVolumeNotEditable = 0x10;
constexpr size_t kBlockAlignment = 32;
// Sizes must stay below this. The largest one accepted, 2^31 - 1, still fits the int32_t byte
// count used in files and the 32-bit m_DataSize.
constexpr uint64_t kTwoGigabytes = uint64_t(1) << 31;

// A power of two has a single bit set, so clearing the lowest one leaves nothing: 64 & 63 is 0,
// but 96 & 95 is 64. The first test rejects zero and negative values and keeps value - 1 from
// overflowing.
bool IsPowerOfTwoExtent(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Halves once per level and stops at 1: 16 gives 1 at level 4 and still 1 at level 5. Levels from
// 31 on skip the shift, since shifting a 32-bit int by its full width or more is undefined.
int VolumeExtent(int size, int level)
{
    const int shifted = level < 31 ? (size >> level) : 0;
    return shifted > 0 ? shifted : 1;
}

// Bytes of one 2D level in 64 bits.
uint64_t SliceLevelBytes(int width, int height, TextureFormat format)
{
    // Compressed formats have no whole number of bytes for each pixel, so their size comes from
    // CalculateImageSize. A negative result counts as 0, because converted to unsigned it would
    // become a huge size.
    if (IsCompressedTextureFormat(format))
        return static_cast<uint64_t>(std::max(CalculateImageSize(width, height, format), 0));
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
           static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format));
}

// Adds up the levels of one slice. A 4 x 4 RGBA32 slice with three levels takes 64 + 16 + 4 = 84
// bytes.
uint64_t SliceChainBytes(int width, int height, TextureFormat format, int mipCount)
{
    uint64_t total = 0;
    for (int level = 0; level < mipCount; ++level)
        total += SliceLevelBytes(VolumeExtent(width, level), VolumeExtent(height, level), format);
    return total;
}

// Bytes of a volume's levels (without the spare pixel).
uint64_t VolumeChainBytes(int width, int height, int depth, TextureFormat format, int mipCount)
{
    // Depth is halved along with width and height, unlike the slices of an array. A 4 x 4 x 4
    // RGBA32 volume with three levels takes 256 + 32 + 4 = 292 bytes.
    const uint64_t pixel = static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format));
    uint64_t total = 0;
    for (int level = 0; level < mipCount; ++level)
        total += pixel * static_cast<uint64_t>(VolumeExtent(width, level)) *
                 static_cast<uint64_t>(VolumeExtent(height, level)) * static_cast<uint64_t>(VolumeExtent(depth, level));
    return total;
}
}  // namespace

// --- The shared part ---

TextureVolumeBase::TextureVolumeBase(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode),
      m_Width(0),
      m_Height(0),
      m_Depth(0),
      m_Format(kTexFormatARGB32),
      m_Data(nullptr),
      m_DataSize(0),
      m_Uploaded(false),
      m_IsReadable(true),
      m_IsPinned(false)
{
}

TextureVolumeBase::~TextureVolumeBase()
{
    // Does nothing if WillUnregister has already freed the device texture, because m_Uploaded is
    // false by then.
    FreeDeviceTexture();
    FreeBlock();
}

void TextureVolumeBase::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void TextureVolumeBase::WillUnregister()
{
    // Done before the base class takes its own steps, because freeing the device texture needs
    // m_TexID.
    FreeDeviceTexture();
    Super::WillUnregister();
}

// Returns null for a size of 0, for 2 GB or more and when memory runs out, so callers must check.
// The caller owns the block until it passes it to TakeBlock.
uint8_t* TextureVolumeBase::AllocateBlock(uint64_t size)
{
    if (size == 0 || size >= kTwoGigabytes)
        return nullptr;
    return static_cast<uint8_t*>(MallocLabeled(static_cast<size_t>(size), kBlockAlignment, kMemTexture,
                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

// Leaves m_DataSize as it was; whoever calls this while the object lives on must set the size too,
// as TakeBlock and Texture3D::UploadTexture do.
void TextureVolumeBase::FreeBlock()
{
    if (m_Data != nullptr)
        FreeLabeled(m_Data, kMemTexture);
    m_Data = nullptr;
}

void TextureVolumeBase::FreeDeviceTexture()
{
    // Without a device there is nothing to free, but the flag is still cleared, so the next upload
    // is a full one.
    if (m_Uploaded && HasGfxDevice())
        GetGfxDevice().FreeTexture(m_TexID);
    m_Uploaded = false;
}

void TextureVolumeBase::ApplySettings()
{
    // Before the first upload there is no device texture to configure. The settings are not lost:
    // UploadTexture applies them itself.
    if (m_Uploaded)
        Texture::ApplySettings();
}

// Takes ownership of a block from AllocateBlock, or empties the texture when given null and 0. The
// current block is freed first, so it must not be passed in again. Dropping the device texture as
// well forces a full upload next time, which is needed because sizes or format may have changed.
void TextureVolumeBase::TakeBlock(uint8_t* block, uint32_t size)
{
    FreeBlock();
    FreeDeviceTexture();
    m_Data = block;
    m_DataSize = size;
}

void TextureVolumeBase::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A clone that has no pixels in memory has nothing to upload.
    if (mode == kAwakeFromLoadClone && m_Data == nullptr)
        return;
    UploadTexture(false);
}

void TextureVolumeBase::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // A pinned texture keeps its device copy unless the unload is forced.
    if (m_IsPinned && !forceUnloadAll)
        return;
    FreeDeviceTexture();
}

void TextureVolumeBase::UploadToGfxDevice()
{
    if (m_IsPinned)
        return;
    // The file comes first, since the block may have been freed after an earlier upload. Only if
    // that fails is the block in memory uploaded, with force set so that the device gets a full
    // upload.
    if (ReloadFromDisk(nullptr, m_IsReadable))
        return;
    UploadTexture(true);
}

bool TextureVolumeBase::ExtractImage(ImageRef& destination, int blitMode, int) const
{
    // Fails when the pixels are no longer in memory, and for compressed formats, which cannot be
    // viewed as rows of pixels here.
    if (m_Data == nullptr || IsCompressedTextureFormat(m_Format))
        return false;
    // The image covers the start of the block, which is the top level of the first slice. The
    // first factor is widened so that the product cannot overflow 32 bits, and the result is
    // checked against the data held before the view is made.
    const uint64_t needed = static_cast<uint64_t>(m_Width) * m_Height * GetTextureFormatBytesPerPixel(m_Format);
    if (needed > m_DataSize)
        return false;
    ImageRef source(m_Width, m_Height, RowBytesForFormat(m_Width, m_Format), m_Format, m_Data);
    destination.ConvertInto(source, blitMode);
    return true;
}

void TextureVolumeBase::Apply(bool rebuildMipMaps)
{
    // Levels are rebuilt in memory before the upload, so the device receives the new ones along
    // with the top level.
    if (rebuildMipMaps)
        RebuildMipMaps();
    UploadTexture(false);
}

// --- Texture2DArray ---

Texture2DArray::Texture2DArray(MemoryLabel label, ObjectCreationMode mode)
    : TextureVolumeBase(label, mode), m_SliceSize(0)
{
}

Texture2DArray::~Texture2DArray() = default;

void Texture2DArray::RegisterClass()
{
    RegisterObjectClass<Texture2DArray>(false);
}

// All checks and the allocation come before the first member is changed, so a failed call leaves
// the present texture as it was. Until TakeBlock runs, the old and the new block exist side by
// side.
bool Texture2DArray::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmapped)
{
    const int id = GetInstanceID();
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (!caps.has2DArrayTextures)
    {
        LogFormat(kLogModeError, id, "Texture2DArray is not supported on this platform/GPU");
        return false;
    }
    if (!IsPowerOfTwoExtent(width) || !IsPowerOfTwoExtent(height))
    {
        LogFormat(kLogModeError, id, "Texture2DArray has non-power of two size");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogFormat(kLogModeError, id, "Invalid texture format (%i) for Texture2DArray", format);
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogFormat(kLogModeError, id, "Texture2DArray has out of range width (got %i max supported %i)", width,
                  caps.maxTextureSize);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogFormat(kLogModeError, id, "Texture2DArray has out of range height (got %i max supported %i)", height,
                  caps.maxTextureSize);
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        LogFormat(kLogModeError, id, "Texture2DArray has out of range depth (got %i max supported %i)", depth,
                  caps.maxTextureArraySlices);
        return false;
    }
    // The chain depends on width and height alone, because all slices stay present at every level.
    const int mipCount = mipmapped ? CalculateMipMapCount(width, height, 1) : 1;
    const uint64_t sliceSize = SliceChainBytes(width, height, format, mipCount);
    // Multiplied in 64 bits, so a large depth cannot wrap around to a small total. Slices of 2048
    // x 2048 RGBA32 without mipmaps take 2^24 bytes each: 127 fit, while 128 make exactly 2^31 and
    // are refused.
    const uint64_t total = sliceSize * static_cast<uint64_t>(depth);
    if (total >= kTwoGigabytes)
    {
        LogFormat(kLogModeError, id, "Texture2DArray is too large; only support up to 2GB sizes");
        return false;
    }
    uint8_t* block = AllocateBlock(total);
    if (block == nullptr)
        return false;
    // Gives every byte a defined value, so an upload before any pixels are set does not send
    // uninitialised memory.
    std::memset(block, 0xFF, static_cast<size_t>(total));
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(mipCount);
    // Also frees the device texture made for the previous sizes, so the next upload starts a new
    // one.
    TakeBlock(block, static_cast<uint32_t>(total));
    m_SliceSize = static_cast<uint32_t>(sliceSize);
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    return true;
}

void Texture2DArray::UploadTexture(bool force)
{
    // An empty texture, or a device without array support, makes this do nothing and leaves
    // m_Uploaded as it was.
    if (!HasGfxDevice() || !GetGraphicsCapabilities().has2DArrayTextures || m_Data == nullptr || m_SliceSize == 0)
        return;
    // The first upload and a forced one pass 2; refreshing a texture the device already holds
    // passes 0.
    const uint32_t kind = (force || !m_Uploaded) ? 2u : 0u;
    GfxDevice& device = GetGfxDevice();
    device.LoadTexture2DArray(m_TexID, m_Data, m_SliceSize, m_Width, m_Height, m_Depth, m_Format, GetMipmapCount(),
                              kind, GetActiveTextureColorSpace());
    // Calls the Texture version by name. The override in TextureVolumeBase returns early while
    // m_Uploaded is false, which it still is on a first upload, so the sampler settings would be
    // skipped.
    Texture::ApplySettings();
    device.LabelTexture(m_TexID, GetName());
    m_Uploaded = true;
}

void Texture2DArray::RebuildMipMaps()
{
    if (GetMipmapCount() == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogFormat(kLogModeError, GetInstanceID(), "Rebuilding mipmaps of compressed 2DArray textures is not supported");
        return;
    }
    // A file may hold fewer levels than the full chain, and the loop below must not write beyond a
    // slice. With 4 x 4 RGBA32 and two levels a slice has 64 + 16 = 80 bytes, but the full chain
    // needs 84, so the levels are left as they are.
    if (SliceChainBytes(m_Width, m_Height, m_Format, CalculateMipMapCount(m_Width, m_Height, 1)) > m_SliceSize ||
        static_cast<uint64_t>(m_SliceSize) * m_Depth > m_DataSize)
        return;
    // Slices lie one after another, each with its own whole chain. Depth 1 is passed because no
    // slice is averaged with its neighbour.
    for (int slice = 0; slice < m_Depth; ++slice)
        CreateMipMaps(m_Data + static_cast<size_t>(slice) * m_SliceSize, m_Width, m_Height, 1, m_Format);
}

template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The count is kept by the base class, so a local copy goes through the transfer; reading
    // stores it back only after it has been checked.
    int32_t mipCount = GetMipmapCount();
    // The order of these calls is the order of the data in the file, so moving, adding or removing
    // one changes the stored format.
    transfer.Transfer(m_Width, "m_Width", kVolumeNotEditable);
    transfer.Transfer(m_Height, "m_Height", kVolumeNotEditable);
    transfer.Transfer(m_Depth, "m_Depth", kVolumeNotEditable);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount", kVolumeNotEditable);
    transfer.Transfer(m_DataSize, "m_DataSize", kVolumeNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // This count, taken from the stream in front of the pixels, decides the allocation. The
        // m_DataSize read above is replaced by it in TakeBlock.
        int32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data");
        // Stored sizes come from a file: checked before anything is
        // allocated.
        const char* problem = nullptr;
        // All zero is a valid state, a texture that was never initialised: it loads without an
        // error and without a block.
        const bool empty = m_Width == 0 && m_Height == 0 && m_Depth == 0 && byteCount == 0;
        // Upper bound for the stored count: a shorter chain is accepted, a longer one is not.
        const int chain = CalculateMipMapCount(m_Width, m_Height, 1);
        if (transfer.HasFailed())
            problem = "the stream ended early";
        else if (empty)
            problem = nullptr;
        else if (!IsPowerOfTwoExtent(m_Width) || !IsPowerOfTwoExtent(m_Height) || !IsPowerOfTwoExtent(m_Depth) ||
                 m_Width > Texture2D::kMaxTextureDimension || m_Height > Texture2D::kMaxTextureDimension ||
                 m_Depth > Texture2D::kMaxTextureDimension)
            problem = "its sizes are not powers of two within the limits";
        else if (!IsValidTextureFormat(m_Format))
            problem = "its texture format is invalid";
        else if (mipCount < 1 || mipCount > chain)
            problem = "its mip count is out of range";
        else if (byteCount < 0 ||
                 static_cast<uint64_t>(byteCount) <
                     SliceChainBytes(m_Width, m_Height, m_Format, mipCount) * static_cast<uint64_t>(m_Depth))
            problem = "its image data is smaller than its sizes imply";
        // Allocated only once every check has passed. A failed allocation becomes one more problem
        // and takes the same path as bad data.
        uint8_t* block = nullptr;
        if (problem == nullptr && !empty)
        {
            block = AllocateBlock(static_cast<uint64_t>(byteCount));
            if (block == nullptr)
                problem = "no memory for its pixels";
        }
        // The old pixels go in either case, because the members already hold the sizes just read
        // and no longer describe the old block.
        TakeBlock(nullptr, 0);
        if (problem != nullptr)
        {
            LogFormat(kLogModeError, GetInstanceID(), "Texture2DArray '%s' cannot be read: %s", GetName(), problem);
            // Leaves a consistent empty texture: with no block and a slice size of 0,
            // UploadTexture returns at once when AwakeFromLoad calls it.
            m_Width = m_Height = m_Depth = 0;
            m_Format = kTexFormatARGB32;
            SetMipCount(1);
            m_SliceSize = 0;
            transfer.TransferTypelessData(byteCount, nullptr);
            return;
        }
        SetMipCount(empty ? 1 : mipCount);
        // The texture owns the block before it is filled; the pixels are then read straight into
        // it.
        TakeBlock(block, static_cast<uint32_t>(byteCount));
        // Derived from the bytes present, so it can exceed the chain if the file holds more. Two
        // slices in 128 bytes give 64 each. The test for 0 protects the division for an empty
        // texture.
        m_SliceSize = m_Depth != 0 ? static_cast<uint32_t>(byteCount) / static_cast<uint32_t>(m_Depth) : 0;
        SetTexelSize(m_Width > 0 ? 1.0f / static_cast<float>(m_Width) : 1.0f,
                     m_Height > 0 ? 1.0f / static_cast<float>(m_Height) : 1.0f);
        transfer.TransferTypelessData(byteCount, block);
    }
    else if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // Without a block the count is 0, so no length is announced for pixels that are not there.
        // The cast is lossless because blocks stay below 2 GB. A transfer that just remaps
        // references skips the pixels altogether.
        int32_t byteCount = m_Data != nullptr ? static_cast<int32_t>(m_DataSize) : 0;
        transfer.TransferTypeless(&byteCount, "image data");
        transfer.TransferTypelessData(byteCount, m_Data);
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)

// --- Texture3D ---

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : TextureVolumeBase(label, mode) {}

Texture3D::~Texture3D() = default;

void Texture3D::RegisterClass()
{
    RegisterObjectClass<Texture3D>(false);
}

// Works like the array version: members change only after every check and the allocation have
// succeeded. Depth must be a power of two too, because it shrinks with each level. Device support
// is not asked for here; UploadTexture checks it.
bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmapped)
{
    const int id = GetInstanceID();
    // Also rejects zero and negative sizes, so the range check further down needs just the upper
    // limit.
    if (!IsPowerOfTwoExtent(width) || !IsPowerOfTwoExtent(height) || !IsPowerOfTwoExtent(depth))
    {
        LogFormat(kLogModeError, id, "Texture3D has non-power of two size (%dx%dx%d)", width, height, depth);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogFormat(kLogModeError, id, "Invalid texture format (%d) for Texture3D", format);
        return false;
    }
    // Refused before any size is computed, since VolumeChainBytes counts whole bytes per pixel.
    if (IsCompressedTextureFormat(format))
    {
        LogFormat(kLogModeError, id, "Texture3D does not support compressed formats (format %d)", format);
        return false;
    }
    if (width > kMaxSize || height > kMaxSize || depth > kMaxSize)
    {
        LogFormat(kLogModeError, id, "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)",
                  width, height, depth, static_cast<int>(kMaxSize));
        return false;
    }
    const int mipCount = mipmapped ? CalculateMipMapCount(width, height, depth) : 1;
    const uint64_t total = VolumeChainBytes(width, height, depth, format, mipCount);
    if (total >= kTwoGigabytes)
    {
        LogFormat(kLogModeError, id, "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height,
                  depth);
        return false;
    }
    // The block is one pixel longer than the data. A 4 x 4 x 4 RGBA32 volume without mipmaps has
    // 256 bytes of data in a block of 260.
    const uint64_t blockSize = total + static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format));
    uint8_t* block = AllocateBlock(blockSize);
    if (block == nullptr)
        return false;
    std::memset(block, 0xCD, static_cast<size_t>(blockSize));
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(mipCount);
    // Records the size without the spare pixel, so uploads and files do not include it.
    TakeBlock(block, static_cast<uint32_t>(total));
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    return true;
}

void Texture3D::UploadTexture(bool force)
{
    if (!HasGfxDevice() || !GetGraphicsCapabilities().has3DTextures || m_Data == nullptr)
        return;
    const uint32_t kind = (force || !m_Uploaded) ? 2u : 0u;
    GfxDevice& device = GetGfxDevice();
    device.LoadTexture3D(m_TexID, m_Data, m_DataSize, m_Width, m_Height, m_Depth, m_Format, GetMipmapCount(), kind);
    // Named explicitly for the same reason as in Texture2DArray: the override would skip the
    // settings on a first upload.
    Texture::ApplySettings();
    device.LabelTexture(m_TexID, GetName());
    m_Uploaded = true;
    // From here on the device holds the pixels. With m_Data null, later calls to UploadTexture,
    // RebuildMipMaps and ExtractImage return early. The size is cleared separately because
    // FreeBlock does not touch it.
    if (!m_IsReadable)
    {
        FreeBlock();
        m_DataSize = 0;
    }
}

void Texture3D::RebuildMipMaps()
{
    if (GetMipmapCount() == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogFormat(kLogModeError, GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    // The full chain must fit before it is written. A 4 x 4 x 4 RGBA32 volume stored with two
    // levels has 256 + 32 = 288 bytes, fewer than the 292 of the full chain, and stays unchanged.
    const int chain = CalculateMipMapCount(m_Width, m_Height, m_Depth);
    if (VolumeChainBytes(m_Width, m_Height, m_Depth, m_Format, chain) > m_DataSize)
        return;
    CreateMipMaps(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Set before the fields, because the check for version 1 below decides which of them are read.
    transfer.SetVersion(kStoredVersion);
    int32_t mipCount = GetMipmapCount();
    transfer.Transfer(m_Width, "m_Width", kVolumeNotEditable);
    transfer.Transfer(m_Height, "m_Height", kVolumeNotEditable);
    transfer.Transfer(m_Depth, "m_Depth", kVolumeNotEditable);
    transfer.Transfer(m_Format, "m_Format");
    bool storedMipMap = false;
    // Version 1 stored a yes/no flag where later data has the level count. Writing uses the count,
    // since the test requires a reading transfer.
    const bool versionOne = TransferFunction::IsReading() && transfer.IsOldVersion(1);
    if (versionOne)
        transfer.Transfer(storedMipMap, "m_MipMap", kVolumeNotEditable);
    else
        transfer.Transfer(mipCount, "m_MipCount", kVolumeNotEditable);
    // The old flag is a single byte, so the stream is aligned again before the 4-byte size that
    // follows.
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize", kVolumeNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        int32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data");
        const char* problem = nullptr;
        const bool empty = m_Width == 0 && m_Height == 0 && m_Depth == 0 && byteCount == 0;
        const int chain = CalculateMipMapCount(m_Width, m_Height, m_Depth);
        // Turns the old flag into a count, the full chain or just 1, so that the checks below
        // treat both versions alike.
        if (versionOne)
            mipCount = storedMipMap ? chain : 1;
        if (transfer.HasFailed())
            problem = "the stream ended early";
        else if (empty)
            problem = nullptr;
        else if (!IsPowerOfTwoExtent(m_Width) || !IsPowerOfTwoExtent(m_Height) || !IsPowerOfTwoExtent(m_Depth) ||
                 m_Width > kMaxSize || m_Height > kMaxSize || m_Depth > kMaxSize)
            problem = "its sizes are not powers of two within the limits";
        else if (!IsValidTextureFormat(m_Format) || IsCompressedTextureFormat(m_Format))
            problem = "its texture format is invalid";
        else if (mipCount < 1 || mipCount > chain)
            problem = "its mip count is out of range";
        else if (byteCount < 0 || static_cast<uint64_t>(byteCount) <
                                      VolumeChainBytes(m_Width, m_Height, m_Depth, m_Format, mipCount))
            problem = "its image data is smaller than its sizes imply";
        // The spare pixel is added to the byte count here as well, so loaded and newly made
        // volumes have the same layout.
        uint8_t* block = nullptr;
        if (problem == nullptr && !empty)
        {
            block = AllocateBlock(static_cast<uint64_t>(byteCount) +
                                  static_cast<uint64_t>(GetTextureFormatBytesPerPixel(m_Format)));
            if (block == nullptr)
                problem = "no memory for its pixels";
        }
        // Reached on success and failure alike: the old block no longer matches the sizes that
        // have just been read.
        TakeBlock(nullptr, 0);
        if (problem != nullptr)
        {
            LogFormat(kLogModeError, GetInstanceID(), "Texture3D '%s' cannot be read: %s", GetName(), problem);
            // Falls back to an empty texture with one level, so nothing later works with sizes
            // that were rejected.
            m_Width = m_Height = m_Depth = 0;
            m_Format = kTexFormatARGB32;
            SetMipCount(1);
            transfer.TransferTypelessData(byteCount, nullptr);
            return;
        }
        // The stream fills only the first byteCount bytes, so the spare pixel behind them is
        // cleared by hand. An empty texture has no block to clear.
        if (block != nullptr)
            std::memset(block + byteCount, 0, static_cast<size_t>(GetTextureFormatBytesPerPixel(m_Format)));
        SetMipCount(empty ? 1 : mipCount);
        TakeBlock(block, static_cast<uint32_t>(byteCount));
        SetTexelSize(m_Width > 0 ? 1.0f / static_cast<float>(m_Width) : 1.0f,
                     m_Height > 0 ? 1.0f / static_cast<float>(m_Height) : 1.0f);
        transfer.TransferTypelessData(byteCount, block);
    }
    else if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // A volume whose pixels were freed after upload has no block, so it announces 0 bytes
        // here. The spare pixel is not written, as m_DataSize leaves it out.
        int32_t byteCount = m_Data != nullptr ? static_cast<int32_t>(m_DataSize) : 0;
        transfer.TransferTypeless(&byteCount, "image data");
        transfer.TransferTypelessData(byteCount, m_Data);
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
