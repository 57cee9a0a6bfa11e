/*
 * Keeps a 2D texture's pixels in a reference-counted store in main memory and copies them to the
 * graphics device. Pixels reach the store from code through InitTexture, from a serialized file
 * through Transfer, or from a separate resource file through ReadStreamedPixels. UploadTexture
 * then asks PrepareUploadBuffers for buffers of a size the device takes and sends them under
 * m_TexID and, where the sizes differ, m_UnscaledTexID. The store may be shared with other
 * holders, so a writer has to go through UnshareTextureData first. m_Uploaded and
 * m_UnscaledUploaded record which device textures exist and decide what is created, updated or
 * freed. A texture that is not readable gives up its store once the upload is done.
 */
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/AsyncUploadRequest.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
// Meta flag of the size fields: not editable.
constexpr TransferMetaFlags kNotEditableMask = 0x10;
// AwakeFromLoad mode bit: nothing to upload.
constexpr AwakeFromLoadMode kAwakeFromLoadNoUpload = 0x20;
// Upload kinds of GfxDevice::LoadTexture2D.
constexpr uint32_t kUploadCreate = 3;
// The upload kinds and option bits are added together in UploadTexture: a creating upload with the
// option bit and readable pixels is 3 + 4 + 16 = 23.
constexpr uint32_t kUploadUpdate = 1;
constexpr uint32_t kUploadOptionBit = 4;
constexpr uint32_t kUploadReadable = 16;

// A power of two shares no bit with the value below it: 64 & 63 is 0, while 96 & 95 is 64. Zero
// and negative values answer false.
bool IsPowerOfTwoValue(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// One is subtracted first so that a power of two maps to itself. The shifts then copy the top bit
// into every lower one: 65 gives 64, then 127, and returns 128, while 64 gives 63 and returns 64.
// Values of 1 or less return 1.
int NextPowerOfTwoValue(int value)
{
    uint32_t v = value > 1 ? static_cast<uint32_t>(value - 1) : 0u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

// The level test keeps the shift below the width of an int, where the result would be undefined. A
// side never falls below one pixel: 5 gives 5, 2, 1, 1 for levels 0 to 3.
int MipExtent(int size, int level)
{
    const int shifted = level < 31 ? (size >> level) : 0;
    return shifted > 0 ? shifted : 1;
}

// -1 is the constructor's value for a texture without a format. The size and capability helpers
// need a real one, so they are given ARGB32.
TextureFormat FormatOrDefault(TextureFormat format)
{
    return format == -1 ? kTexFormatARGB32 : format;
}

// Bytes of one level in 64 bits (the size helpers answer 0 above INT_MAX).
int64_t LevelSize64(int width, int height, TextureFormat format)
{
    if (IsCompressedTextureFormat(format))
        return CalculateImageSize(width, height, format);
    // The cast comes first so that the whole product is 64 bits wide: 20000 x 20000 at 16 bytes is
    // 6.4 billion, which an int cannot hold.
    return static_cast<int64_t>(width) * height * GetTextureFormatBytesPerPixel(format);
}

// Sums the levels from the largest down. A 4 x 2 image at 4 bytes per pixel with three levels
// takes 32 + 8 + 4 = 44 bytes.
int64_t LevelsSize64(int width, int height, TextureFormat format, int levelCount)
{
    int64_t total = 0;
    for (int level = 0; level < levelCount; ++level)
        total += LevelSize64(MipExtent(width, level), MipExtent(height, level), format);
    return total;
}

// Pixels of a big-endian stream: 16-bit formats in 16-bit units, ARGBFloat
// in 32-bit units; every other format is bytes or kept as stored.
void SwapStoredPixels(uint8_t* data, size_t size, TextureFormat format)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        // The bound i + 2 <= size leaves an odd last byte alone instead of reaching past the
        // buffer. The 4-byte loop below does the same for an incomplete last unit.
        for (size_t i = 0; i + 2 <= size; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        for (size_t i = 0; i + 4 <= size; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}

// Pixel stores follow the texture's own label when it is the texture cache. Textures with other
// labels have their stores counted under kMemTexture.
MemoryLabel StoreLabelFor(const Object& texture)
{
    return texture.GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

// Rounds up: 5 and 8 both give 3, and values of 1 or less give 0. The limit is tested before the
// shift, so a shift by 31 is never evaluated.
int CeilLog2(int value)
{
    int result = 0;
    while (result < 31 && (1 << result) < value)
        ++result;
    return result;
}

// The level of a chain whose size matches a destination size best.
int BestSourceLevel(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight, int mipCount)
{
    // The axis that shrinks more decides. A 256 x 64 source for a 64 x 64 destination gives max(8
    // - 6, 6 - 6) = 2, a 64 x 16 level. The logarithms round up so that a 100 pixel side counts
    // like the 128 it is enlarged to: a 64 pixel destination level then pairs with the 50 pixel
    // source level. A destination larger than the source gives a negative number, which the clamp
    // turns into level 0.
    const int level = std::max(CeilLog2(sourceWidth) - CeilLog2(destinationWidth),
                               CeilLog2(sourceHeight) - CeilLog2(destinationHeight));
    return std::clamp(level, 0, std::max(mipCount - 1, 0));
}

// Level `mipLevel` of image `imageIndex` of a store, checked against its
// storage.
bool StoreLevel(const SharedTextureData& store, int imageIndex, int mipLevel, const uint8_t*& outData,
                size_t& outSize, int& outWidth, int& outHeight)
{
    // On failure outData and outSize keep their old values, but the width and height may already
    // have been written, so callers must look at the result before using them.
    if (!store.HasStorage() || imageIndex < 0 || imageIndex >= store.GetImageCount() || mipLevel < 0 ||
        mipLevel >= store.GetMipCount())
        return false;
    outWidth = MipExtent(store.GetWidth(), mipLevel);
    outHeight = MipExtent(store.GetHeight(), mipLevel);
    const int64_t size = LevelSize64(outWidth, outHeight, store.GetFormat());
    // Images lie one after the other, GetImageSize() bytes apart, each with its own mip chain. The
    // offset is computed in 64 bits so that the range test below sees the true end.
    const uint64_t offset = static_cast<uint64_t>(imageIndex) * static_cast<uint64_t>(store.GetImageSize()) +
                            store.GetMipOffset(mipLevel);
    // A size of 0 is also what the helper answers for a compressed level that is too large, so it
    // counts as a missing level.
    if (size <= 0 || offset + static_cast<uint64_t>(size) > store.GetStorageSize())
        return false;
    outData = store.GetData() + offset;
    outSize = static_cast<size_t>(size);
    return true;
}

// An uncompressed view of a level: the level itself, or its pixels decoded
// into `scratch` (RGBA32, sizes rounded up to the decoder's block) and viewed
// at the level's size. False when the level cannot be decoded.
bool UncompressedLevelView(const uint8_t* data, size_t size, int width, int height, TextureFormat format,
                           ImageBuffer& scratch, ImageRef& outView)
{
    if (!IsCompressedTextureFormat(format))
    {
        // The view points straight into the store, without a copy. The const is cast away because
        // ImageRef takes a writable pointer, so callers must use this view for reading only.
        outView = ImageRef(width, height, RowBytesForFormat(width, format), format, const_cast<uint8_t*>(data));
        return outView.GetImageData() != nullptr;
    }
    // The decoder writes whole blocks. With a block of 6, a 10 x 10 level needs a 12 x 12 scratch
    // image; a block below 4 is treated as 4.
    const int block = std::max({4, GetASTCBlockSize(format), GetTextureFormatBlockSize(format)});
    const int paddedWidth = (width + block - 1) / block * block;
    const int paddedHeight = (height + block - 1) / block * block;
    scratch.Reformat(paddedWidth, paddedHeight, kTexFormatRGBA32);
    if (scratch.GetImageData() == nullptr ||
        !DecompressNativeTextureFormat(format, width, height, data, size, paddedWidth, paddedHeight,
                                       scratch.GetImageData()))
        return false;
    // The row length is that of the padded scratch image, since its rows lie that far apart. The
    // view stays usable only as long as `scratch` lives and is not reformatted.
    outView = ImageRef(width, height, scratch.GetRowBytes(), kTexFormatRGBA32, scratch.GetImageData());
    return true;
}

// Fills `destination` from the store level of an image that matches its
// size best: mode 0 copies into the top-left corner and repeats the last
// column and row into the rest; other modes go through ConvertInto. False
// when the level is missing or cannot be decoded (the destination is left
// as it was).
bool FillImageFromStore(const SharedTextureData& store, int imageIndex, ImageRef& destination, int mode)
{
    if (store.GetWidth() == 0 || store.GetHeight() == 0 || destination.GetImageData() == nullptr)
        return false;
    // The level follows from the destination size and not from the caller's level number, so a
    // device chain and a store chain of different lengths still pair up by size.
    const int level = BestSourceLevel(store.GetWidth(), store.GetHeight(), destination.GetWidth(),
                                      destination.GetHeight(), store.GetMipCount());
    const uint8_t* data = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;
    if (!StoreLevel(store, imageIndex, level, data, size, width, height))
        return false;
    ImageBuffer scratch;
    ImageRef source;
    if (!UncompressedLevelView(data, size, width, height, store.GetFormat(), scratch, source))
        return false;
    destination.ConvertInto(source, mode);
    // The minimum covers a source level larger than the destination on one axis. For a 5 x 5 level
    // in an 8 x 8 destination, columns 5 to 7 repeat column 4 and rows 5 to 7 repeat row 4.
    if (mode == kImageBlitCopy)
        PadImageByEdgeReplication(destination, std::min(width, destination.GetWidth()),
                                  std::min(height, destination.GetHeight()));
    return true;
}

// Fills one level of a new upload buffer at the device size.
void FillUploadLevel(const SharedTextureData& store, SharedTextureData& buffer, int imageIndex, int mipLevel,
                     bool padded)
{
    // The caller must pass a buffer that has storage and a level below its mip count, because the
    // destination address is not checked here.
    const int width = MipExtent(buffer.GetWidth(), mipLevel);
    const int height = MipExtent(buffer.GetHeight(), mipLevel);
    uint8_t* destination = buffer.GetData() + static_cast<size_t>(imageIndex) * buffer.GetImageSize() +
                           buffer.GetMipOffset(mipLevel);
    const TextureFormat format = buffer.GetFormat();
    if (padded && IsCompressedTextureFormat(format))
    {
        // Compressed pixels are copied as blocks and stay compressed. If no source level fits
        // inside the destination, the level keeps the zeros the callers cleared the buffer with.
        const int level =
            BestSourceLevel(store.GetWidth(), store.GetHeight(), width, height, store.GetMipCount());
        const uint8_t* source = nullptr;
        size_t size = 0;
        int sourceWidth = 0;
        int sourceHeight = 0;
        if (StoreLevel(store, imageIndex, level, source, size, sourceWidth, sourceHeight) && sourceWidth <= width &&
            sourceHeight <= height)
            CopyCompressedImagePadded(format, source, sourceWidth, sourceHeight, destination, width, height, true);
        return;
    }
    // A buffer reached here without padding must be uncompressed, which is why both callers
    // convert compressed textures into an uncompressed format for the scaled copy. Padding keeps
    // pixels one to one; the other mode stretches the picture over the whole level.
    ImageRef view(width, height, RowBytesForFormat(width, format), format, destination);
    FillImageFromStore(store, imageIndex, view, padded ? kImageBlitCopy : kImageBlitBilinear);
}
}  // namespace

// Starts as an empty texture: no store, no format (-1) and nothing on the device. The identity for
// the unscaled texture is reserved here and given back in WillUnregister; a first handle entry of
// 0 means that no asynchronous upload is pending.
Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode),
      m_TextureDimension(0),
      m_Width(0),
      m_Height(0),
      m_TextureFormat(-1),
      m_GPUWidth(0),
      m_GPUHeight(0),
      m_CreationFlags(0),
      m_IsPowerOfTwo(true),
      m_Uploaded(false),
      m_UnscaledUploaded(false),
      m_IsReadable(true),
      m_ReadAllowed(true),
      m_IsPinned(false),
      m_UnscaledTexID(CreateTextureIdFromGlobalDevice()),
      m_AsyncUploadHandle{0, 0}
{
}

Texture2D::~Texture2D()
{
    // A pending upload was waited for and the device textures were freed
    // when the texture was unregistered: the device is reached only for one
    // that never was (the destructor may run on the batch-delete thread).
    m_AsyncUploadHandle[0] = 0;
    ReleaseTextureData();
    if (m_Uploaded || m_UnscaledUploaded)
        FreeDeviceTextures();
}

void Texture2D::RegisterClass()
{
    RegisterObjectClass<Texture2D>(false);
}

// The order matters. A pending upload is waited for before anything it could still write to is
// freed, and the unscaled identity is returned after its device texture, since FreeDeviceTextures
// still needs it.
void Texture2D::WillUnregister()
{
    FinishAsyncUpload();
    // A native texture's record goes with the texture; the native texture
    // stays its owner's.
    if ((m_CreationFlags & kCreateExternalNative) != 0 && m_TexID != 0 && HasGfxDevice())
        GetGfxDevice().ForgetExternalTexture(m_TexID);
    FreeDeviceTextures();
    if (m_UnscaledTexID != 0 && HasGfxDevice())
        GetGfxDevice().FreeTextureId(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    Super::WillUnregister();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

int Texture2D::GetImageCount() const
{
    return m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
}

// --- The device size ---

bool Texture2D::DeviceTakesNonPowerOfTwo(TextureFormat format, bool mipmapped)
{
    // As the code reads npotSupport, 0 or less refuses odd sizes, 1 takes them without mipmaps,
    // and 2 or more takes them with mipmaps too. At 1 a device may still refuse them for
    // compressed formats. GetGPUSize applies the same rules and has to stay in step, because
    // PrepareUploadBuffers relies on both.
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (caps.npotSupport <= 0)
        return false;
    if (caps.npotSupport == 1 && caps.compressedTexturesNeedPowerOfTwo &&
        IsCompressedTextureFormat(FormatOrDefault(format)))
        return false;
    return mipmapped ? caps.npotSupport >= 2 : true;
}

// Gives the size one side has on the device. Zero and negative sizes come back unchanged, so an
// empty texture stays empty.
int Texture2D::GetGPUSize(int size, bool mipmapped, TextureFormat format)
{
    format = FormatOrDefault(format);
    if (size <= 0)
        return size;
    // Whole blocks come first, then the power of two. With a block of 4, a side of 50 becomes 52,
    // and 64 if the device needs a power of two. Running both power-of-two steps does no harm,
    // since a power of two maps to itself.
    const int block = GetTextureFormatBlockSize(format);
    int result = block > 1 ? (size + block - 1) / block * block : size;
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (IsCompressedTextureFormat(format) && caps.npotSupport < 2 && caps.compressedTexturesNeedPowerOfTwo)
        result = NextPowerOfTwoValue(result);
    const bool supported = mipmapped ? caps.npotSupport >= 2 : caps.npotSupport >= 1;
    if (!supported)
        result = NextPowerOfTwoValue(result);
    return result;
}

bool Texture2D::CanUseNonPowerOfTwo() const
{
    return DeviceTakesNonPowerOfTwo(m_TextureFormat, HasMipMap());
}

// Reads m_Width, m_Height and m_TextureFormat, so all three must be set before the call.
void Texture2D::UpdateSizesFromUserSize(bool mipmapped)
{
    m_GPUWidth = GetGPUSize(m_Width, mipmapped, m_TextureFormat);
    m_GPUHeight = GetGPUSize(m_Height, mipmapped, m_TextureFormat);
    // An empty texture gets a texel size of 1, which avoids a division by zero.
    SetTexelSize(m_GPUWidth > 0 ? 1.0f / static_cast<float>(m_GPUWidth) : 1.0f,
                 m_GPUHeight > 0 ? 1.0f / static_cast<float>(m_GPUHeight) : 1.0f);
    // This describes the user size and not the device size: a 100 x 100 texture stored as 128 x
    // 128 on the device still counts as not a power of two.
    m_IsPowerOfTwo = IsPowerOfTwoValue(m_Width) && IsPowerOfTwoValue(m_Height);
}

// --- The pixel store ---

bool Texture2D::UnshareTextureData()
{
    // A count of 1 means that this texture is the only holder and may write in place. Having no
    // store also counts as success, so callers must still test m_TexData.
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return true;
    SharedTextureData* copy = m_TexData->Clone(kMemTexture);
    if (copy == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Texture '%s': no memory for a private copy of its pixels",
                  GetName());
        return false;
    }
    // The shared store is let go only after the copy exists. When memory runs out, the texture
    // keeps its pixels and only the write is refused.
    ReleaseTextureData();
    m_TexData = copy;
    return true;
}

// Null means either that there is no store or that the private copy failed. A store that is
// returned may still hold sizes without pixels, so HasStorage() has to be tested before writing.
SharedTextureData* Texture2D::GetTextureDataForWriting()
{
    return UnshareTextureData() ? m_TexData : nullptr;
}

// Writing through the view changes main memory only. The device sees the change after
// UpdateImageData or UpdateImageDataKeepMips.
bool Texture2D::GetWritableImageRef(int imageIndex, int mipLevel, ImageRef& outImage)
{
    SharedTextureData* data = GetTextureDataForWriting();
    return data != nullptr && data->GetImageRef(imageIndex, mipLevel, outImage);
}

bool Texture2D::ExtractImage(ImageRef& destination, int blitMode, int imageIndex) const
{
    // Only a missing store is logged. A bad image index or a level that cannot be decoded returns
    // false without a message.
    if (m_TexData == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Texture is not accessible.");
        return false;
    }
    return FillImageFromStore(*m_TexData, imageIndex, destination, blitMode);
}

bool Texture2D::GetLevelData(int imageIndex, int mipLevel, const uint8_t*& outData, int& outWidth,
                             int& outHeight) const
{
    // The returned pointer leads into the store, in the store's own format and without decoding.
    // It must not be kept across calls that release or replace the store, such as an upload of a
    // texture that is not readable.
    size_t size = 0;
    return m_TexData != nullptr && StoreLevel(*m_TexData, imageIndex, mipLevel, outData, size, outWidth, outHeight);
}

// --- Creation from code ---

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                            void* nativeTexture)
{
    // The cast to unsigned lets one comparison refuse negative sizes too, since -1 becomes
    // 4294967295. Zero passes. All checks come before the first change, so a refused call leaves
    // the earlier texture as it was.
    if (static_cast<uint32_t>(width) > kMaxTextureDimension || static_cast<uint32_t>(height) > kMaxTextureDimension)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogFormat(kLogModeError, GetInstanceID(), "TextureFormat is invalid!");
        return false;
    }

    const bool mipmapped = (flags & kCreateMipmaps) != 0;
    // The limit is the chain of the mipmapped device size, which can be longer than that of the
    // user size: 100 x 100 has 7 levels, but 8 once it is enlarged to 128 x 128.
    const int gpuChain = CalculateMipMapCount(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1);
    int requestedMips = mipCount;
    if (mipCount == -1)
        requestedMips = mipmapped ? gpuChain : 1;
    // A request outside the chain falls back to one level and is not clamped: 20 levels where 8
    // are possible gives 1. Only -1 asks for the count to be chosen here.
    const int finalMips = requestedMips >= 1 && requestedMips <= gpuChain ? requestedMips : 1;

    // The image holds the full chain of the user size when mipmapped, else
    // one level; never fewer than the levels of its mip count the user size
    // has (levels past the user-size chain are 1 x 1 and live in the spare
    // pixel).
    int64_t imageSize = mipmapped ? LevelsSize64(width, height, format, CalculateMipMapCount(width, height, 1))
                                  : LevelSize64(width, height, format);
    const int userChain = CalculateMipMapCount(width, height, 1);
    // Matters when a mip count is passed without kCreateMipmaps: the size above then covers one
    // level, though the store must hold several.
    imageSize = std::max(imageSize, LevelsSize64(width, height, format, std::min(finalMips, userChain)));
    const int64_t spare = IsCompressedTextureFormat(format) ? 0 : GetTextureFormatBytesPerPixel(format);
    // The size of one image is tested first, so the product with the image count fits in 64 bits.
    // The total, with the spare pixel, must still fit in an int because the store's sizes are
    // ints.
    if (imageCount < 0 || imageSize > INT_MAX || imageSize * imageCount + spare > INT_MAX)
        return false;

    // The old device textures go before a native texture takes the identity.
    if ((flags & kCreateKeepDeviceTexture) == 0)
        FreeDeviceTextures();
    ReleaseTextureData();
    if (nativeTexture != nullptr)
    {
        // The native texture takes over the existing m_TexID, so holders of that identity need no
        // change. The flag added below lets ApplySettings reach it without an upload, and makes
        // WillUnregister and UnloadFromGfxDevice drop its record.
        if (HasGfxDevice())
            GetGfxDevice().AdoptExternalTexture(m_TexID, nativeTexture, kTexDim2D);
        flags |= kCreateExternalNative;
    }

    m_CreationFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    SetMipCount(finalMips);
    // A native texture has no pixels in main memory, so methods that need the store refuse it or
    // do nothing.
    if ((flags & kCreateExternalNative) == 0)
    {
        const MemoryLabel label = StoreLabelFor(*this);
        m_TexData = QUARN_NEW(SharedTextureData, label)(label, width, height, format, static_cast<int>(imageSize),
                                                        imageCount, finalMips, true,
                                                        (flags & kCreateDontClear) == 0);
    }
    UpdateSizesFromUserSize(mipmapped);
    return true;
}

void Texture2D::RebuildMipMap()
{
    if ((m_CreationFlags & kCreateMipmaps) == 0 && !HasMipMap())
        return;
    if (m_TexData == nullptr)
        return;
    // Tested before the store is made private, so that a refused call does not copy the pixels for
    // nothing.
    if (IsCompressedTextureFormat(m_TexData->GetFormat()))
    {
        LogFormat(kLogModeError, GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    SharedTextureData* data = GetTextureDataForWriting();
    if (data == nullptr || !data->HasStorage())
        return;
    const int width = data->GetWidth();
    const int height = data->GetHeight();
    const TextureFormat format = data->GetFormat();
    const int64_t fullChain = LevelsSize64(width, height, format, CalculateMipMapCount(width, height, 1));
    for (int image = 0; image < data->GetImageCount(); ++image)
    {
        // A store made with kCreateMipmaps has room for the full chain and is filled in one call
        // per image. The loop below serves stores made with an explicit, shorter mip count, such
        // as 3 levels of a 256 x 256 image.
        if (data->GetImageSize() >= fullChain)
        {
            CreateMipMaps(data->GetData() + static_cast<size_t>(image) * data->GetImageSize(), width, height, 1, format);
            continue;
        }
        // A store holding fewer levels than the full chain: level by level,
        // as far as it holds them.
        for (int level = 1; level < data->GetMipCount(); ++level)
        {
            // Each level is reduced from the one before it, so the levels must be built in rising
            // order, and the first missing one ends the image.
            ImageRef source;
            ImageRef destination;
            if (!data->GetImageRef(image, level - 1, source) || !data->GetImageRef(image, level, destination))
                break;
            destination.ConvertInto(source, kImageBlitBilinear);
        }
    }
}

// The levels are rebuilt before the upload, since a texture that is not readable has no store left
// afterwards.
void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

// For callers that filled the smaller levels themselves: rebuilding would overwrite their work
// with reductions of level 0.
void Texture2D::UpdateImageDataKeepMips()
{
    UploadTexture(false);
}

// --- The device ---

void Texture2D::FreeDeviceTextures()
{
    // Without a device there is nothing to free, but the flags are cleared all the same so that a
    // later upload creates its textures anew. Since the flags guard each free, calling this twice
    // is harmless.
    if (!HasGfxDevice())
    {
        m_Uploaded = false;
        m_UnscaledUploaded = false;
        return;
    }
    if (m_Uploaded)
        GetGfxDevice().FreeTexture(m_TexID);
    if (m_UnscaledUploaded)
        GetGfxDevice().FreeTexture(m_UnscaledTexID);
    m_Uploaded = false;
    m_UnscaledUploaded = false;
}

void Texture2D::ApplySettings()
{
    // The store's format is preferred; once the store has been released, the format kept in the
    // texture takes its place.
    m_TextureSettings.ValidateFilterForFormat(m_TexData != nullptr ? m_TexData->GetFormat()
                                                                    : FormatOrDefault(m_TextureFormat));
    // Before the upload the device holds nothing for the identity: applying
    // there would make a device texture that only an upload frees. The
    // upload applies the settings itself.
    const int colorSpace = GetActiveTextureColorSpace();
    if (m_Uploaded || (m_CreationFlags & kCreateExternalNative) != 0)
        m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(),
                                !m_IsPowerOfTwo);
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), HasMipMap(), colorSpace,
                                GetShadowSamplingMode(), !m_IsPowerOfTwo);
}

bool Texture2D::HasReloadSource() const
{
    // A pinned texture answers no because UploadToGfxDevice returns at once for it, so nothing
    // would bring it back after an unload.
    if (m_IsPinned)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return CanLoadFromDisk();
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // Forcing overrides the pin. The pixel store is left alone, so UploadToGfxDevice can use it
    // later.
    if (m_IsPinned && !forceUnloadAll)
        return;
    if ((m_CreationFlags & kCreateExternalNative) != 0 && m_TexID != 0 && HasGfxDevice())
        GetGfxDevice().ForgetExternalTexture(m_TexID);
    FreeDeviceTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsPinned)
        return;
    // The file is tried first. Only when that does not work are the pixels in main memory used,
    // with a forced upload that creates the device textures instead of updating them.
    if (ReloadFromDisk(m_TexData, m_IsReadable))
        return;
    UploadTexture(true);
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kAwakeFromLoadNoUpload) != 0)
        return;
    if (!m_StreamData.path.empty())
    {
        // Not queued by the loader (read on the main thread): queued now.
        if (m_AsyncUploadHandle[0] == 0 && m_TexData != nullptr && !m_TexData->HasStorage())
            ThreadedAwakeFromLoad();
        // A handle means that the pixels go to the device by the asynchronous path, so
        // UploadTexture must not run: the store has no storage to upload.
        if (m_AsyncUploadHandle[0] != 0)
        {
            FinishAsyncUpload();
            // The store held only sizes.
            ReleaseTextureData();
            return;
        }
        // Reached when nothing was queued. The pixels are read here on the calling thread and then
        // uploaded like any others. A failed read has already been logged.
        if (m_TexData == nullptr || !ReadStreamedPixels())
            return;
    }
    if (m_TexData != nullptr)
        UploadTexture(false);
}

namespace
{
// A path component list without empty, "." or ".." parts.
bool IsPlainRelativePath(const std::string& path)
{
    // Refuses absolute paths, drive or scheme prefixes and backslashes, so that only '/' needs to
    // be looked at as a separator below.
    if (path.empty() || path[0] == '/' || path.find(':') != std::string::npos || path.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // The comparison includes path.size() so that a trailing slash produces one last, empty part:
    // "a/" is refused, while "a/b" ends the loop with start past the end.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The resource file a stream path names, inside the folder (or archive) of
// the serialized file the texture came from; empty when it leaves it.
std::string ResolveStreamPath(const std::string& ownerPath, const std::string& streamPath)
{
    // The folder keeps its slash, so names can be appended directly: "a/b/c" gives "a/b/", and a
    // name without a slash gives an empty folder.
    const size_t slash = ownerPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : ownerPath.substr(0, slash + 1);
    // A stream path may already contain the folder. It is tested first, since the folder would
    // otherwise be added twice. For the folder "a/b/", both "a/b/x" and "x" lead to "a/b/x", while
    // "../x" and "a/b/../x" give an empty string.
    if (!folder.empty() && streamPath.size() > folder.size() && streamPath.compare(0, folder.size(), folder) == 0 &&
        IsPlainRelativePath(streamPath.substr(folder.size())))
        return streamPath;
    if (IsPlainRelativePath(streamPath))
        return folder + streamPath;
    return std::string();
}
}  // namespace

bool Texture2D::ResolveStreamSource(std::string& outPath)
{
    const std::string streamPath = m_StreamData.path.c_str();
    // Every refusal also releases the store, so after a false result m_TexData is null and no
    // half-described texture can be uploaded.
    auto refuse = [&](const char* reason) {
        LogFormat(kLogModeError, GetInstanceID(), "Texture '%s' cannot read its pixels from '%s': %s", GetName(),
                  streamPath.c_str(), reason);
        ReleaseTextureData();
        return false;
    };
    PersistentManager* manager = GetPersistentManagerPtr();
    SerializedObjectKey owner;
    if (manager == nullptr || !IsPersistent() || !manager->InstanceIDToSerializedObject(GetInstanceID(), owner))
        return refuse("the texture does not come from a file");
    const std::string ownerPath =
        manager->GetRemappedPath(manager->GetPathName(owner.serializedFileIndex).c_str());
    outPath = ResolveStreamPath(ownerPath, streamPath);
    if (outPath.empty())
        return refuse("the path leaves the texture's data folder");
    if (m_TexData == nullptr || m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
        return refuse("the texture has no image sizes");
    // The byte count must match exactly: ReadStreamedPixels reads m_StreamData.size bytes into a
    // store of this size, and a larger count would run past its end.
    const uint64_t expected = m_TexData->GetImagesSize();
    if (m_StreamData.size != expected)
        return refuse("the stored byte count does not match the image size");
    FileAccessor file;
    if (!file.Open(outPath.c_str(), kReadPermission))
        return refuse("the file cannot be opened");
    const uint64_t fileSize = file.Size();
    // The offset is widened before the addition so that the sum is formed in 64 bits and a large
    // offset cannot wrap round to a small one.
    if (static_cast<uint64_t>(m_StreamData.offset) + m_StreamData.size > fileSize)
        return refuse("the range lies outside the file");
    return true;
}

bool Texture2D::ReadStreamedPixels()
{
    std::string path;
    if (!ResolveStreamSource(path))
        return false;
    auto refuse = [&](const char* reason) {
        LogFormat(kLogModeError, GetInstanceID(), "Texture '%s' cannot read its pixels from '%s': %s", GetName(),
                  m_StreamData.path.c_str(), reason);
        ReleaseTextureData();
        return false;
    };
    FileAccessor file;
    if (!file.Open(path.c_str(), kReadPermission))
        return refuse("the file cannot be opened");
    if (!m_TexData->HasStorage())
    {
        const MemoryLabel label = StoreLabelFor(*this);
        // The new store takes its sizes from the old one, so it must be built before the old one
        // is released. It is not cleared, because the read below fills the images.
        SharedTextureData* store = QUARN_NEW(SharedTextureData, label)(
            label, m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(), m_TexData->GetImageSize(),
            m_TexData->GetImageCount(), m_TexData->GetMipCount(), true, false);
        ReleaseTextureData();
        m_TexData = store;
        if (!store->HasStorage())
            return refuse("no memory for its pixels");
    }
    else if (!UnshareTextureData())
    {
        return false;
    }
    uint64_t read = 0;
    // A short read counts as a failure too. The store is then released, so partly filled pixels
    // never reach the device.
    if (!file.ReadAt(m_StreamData.offset, m_StreamData.size, m_TexData->GetData(), &read) ||
        read != m_StreamData.size)
        return refuse("the file could not be read");
    return true;
}

bool Texture2D::PrepareUploadBuffers(SharedTextureData*& outMain, SharedTextureData*& outUnscaled)
{
    // Expects a store with pixels and sizes above zero. On success each output carries a reference
    // of its own that the caller must give back; on failure nothing is handed out and nothing
    // needs releasing.
    SharedTextureData* store = m_TexData;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    const TextureFormat format = store->GetFormat();
    const int block = GetTextureFormatBlockSize(format);
    // The store can go to the device as it is when its sides are whole blocks and the device takes
    // its size. Otherwise resized copies are made.
    if (GetWidth() % block == 0 && GetHeight() % block == 0 && (m_IsPowerOfTwo || CanUseNonPowerOfTwo()))
    {
        // One reference for each output, even though both are the same store. UploadTexture drops
        // them separately, and with only one the second drop would take away the texture's own
        // reference.
        store->AddRef();
        store->AddRef();
        outMain = store;
        outUnscaled = store;
        SetTexelSize(1.0f / static_cast<float>(GetWidth()), 1.0f / static_cast<float>(GetHeight()));
        return true;
    }

    // Copies at the device size, with the full chain of that size when
    // mipmapped.
    const bool mipmapped = HasMipMap();
    // On a device that needs powers of two, a mipmapped 100 x 60 texture becomes 128 x 64 with 8
    // levels.
    const int gpuWidth = GetGPUSize(GetWidth(), mipmapped, format);
    const int gpuHeight = GetGPUSize(GetHeight(), mipmapped, format);
    const int mipCount = mipmapped ? CalculateMipMapCount(gpuWidth, gpuHeight, 1) : 1;
    const int imageCount = store->GetImageCount();
    const bool padOnly = m_LightmapFormat == kTexUsagePadded;
    auto makeBuffer = [&](TextureFormat bufferFormat) -> SharedTextureData* {
        // A chain whose size does not fit gives 0 or less and is treated like a lack of memory.
        const int imageSize = CalculateMipMapsSize(gpuWidth, gpuHeight, bufferFormat, mipCount);
        if (imageSize <= 0)
            return nullptr;
        // The buffer is cleared because the loop below may not fill all of it: a device chain of 8
        // levels can be longer than the 7 the texture has.
        SharedTextureData* buffer = QUARN_NEW(SharedTextureData, kMemTexture)(
            kMemTexture, gpuWidth, gpuHeight, bufferFormat, imageSize, imageCount, mipCount, true, true);
        if (!buffer->HasStorage())
        {
            buffer->Release(kMemTexture);
            return nullptr;
        }
        return buffer;
    };
    SharedTextureData* padded = makeBuffer(format);
    SharedTextureData* scaled = nullptr;
    if (!padOnly && padded != nullptr)
    {
        // Scaling writes single pixels, which a compressed format does not allow, so the scaled
        // copy of a compressed texture is RGBA32. The padded copy keeps the original format.
        scaled = makeBuffer(IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
        if (scaled == nullptr)
        {
            // The two copies succeed or fail together, so that the test below needs to look at
            // `padded` alone.
            padded->Release(kMemTexture);
            padded = nullptr;
        }
    }
    if (padded == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Texture '%s': no memory for its %d x %d upload copies", GetName(),
                  gpuWidth, gpuHeight);
        return false;
    }
    const int levels = std::min(mipCount, GetMipmapCount());
    for (int image = 0; image < imageCount; ++image)
    {
        for (int level = 0; level < levels; ++level)
        {
            FillUploadLevel(*store, *padded, image, level, true);
            if (scaled != nullptr)
                FillUploadLevel(*store, *scaled, image, level, false);
        }
    }
    if (padOnly)
    {
        // In this mode the padded copy is the main texture and no unscaled one is uploaded. The
        // store is still handed out, with a reference, so that the caller can release both outputs
        // in the same way.
        store->AddRef();
        outMain = padded;
        outUnscaled = store;
    }
    else
    {
        // The main identity gets the stretched picture, so coordinates from 0 to 1 cover it
        // exactly. The unscaled identity gets the picture pixel for pixel in the top-left corner,
        // with its edges repeated.
        outMain = scaled;
        outUnscaled = padded;
    }
    return true;
}

void Texture2D::UploadTexture(bool force)
{
    if (m_TexData == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "No texture data available to upload");
        return;
    }
    // An empty texture or a missing device is an ordinary state and ends the upload quietly; a
    // store without pixels is reported below.
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0 || !HasGfxDevice())
        return;
    if (!m_TexData->HasStorage())
    {
        LogFormat(kLogModeError, GetInstanceID(), "No texture data available to upload");
        return;
    }
    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    if (!PrepareUploadBuffers(main, unscaled))
        return;
    // In this mode the device sizes and the texel size are taken from the buffer that is really
    // sent, which replaces the user-size texel size PrepareUploadBuffers may have set.
    if (m_LightmapFormat == kTexUsagePadded)
    {
        m_GPUWidth = main->GetWidth();
        m_GPUHeight = main->GetHeight();
        SetTexelSize(1.0f / static_cast<float>(m_GPUWidth), 1.0f / static_cast<float>(m_GPUHeight));
    }

    // Limited by the levels the buffer holds, since the device chain can be longer than that of a
    // store sent unchanged.
    const int mipCount = HasMipMap() ? std::min(CalculateMipMapCount(m_GPUWidth, m_GPUHeight, 1), main->GetMipCount())
                                     : 1;
    // The first upload and a forced one create the device texture; later ones update it in place.
    const uint32_t baseKind = ((force || !m_Uploaded) ? kUploadCreate : kUploadUpdate) +
                              ((m_CreationFlags & kCreateUploadOption) != 0 ? kUploadOptionBit : 0u);
    const int colorSpace = GetActiveTextureColorSpace();
    GfxDevice& device = GetGfxDevice();
    LoadTexture2DWithMipSkip(m_TexID, main->GetData(), main->GetImageSize(), main->GetWidth(), main->GetHeight(),
                             mipCount, main->GetFormat(), baseKind + (m_IsReadable ? kUploadReadable : 0u),
                             GetGlobalMipReduction());
    // The flag comes from the buffer and not from m_IsPowerOfTwo: a 100 x 60 texture may have been
    // sent as 128 x 64, which is a power of two on both sides.
    m_TextureSettings.Apply(m_TexID, GetDimension(), main->GetMipCount() > 1, colorSpace, GetShadowSamplingMode(),
                            !IsPowerOfTwoValue(main->GetWidth()) || !IsPowerOfTwoValue(main->GetHeight()));
    m_Uploaded = true;
    // Gives back the reference from PrepareUploadBuffers, so `main` must not be used after this.
    // m_TexData stays valid through the texture's own reference.
    device.DropSharedTextureData(main);

    // The second texture is needed only when the device size differs from the stored one.
    if ((m_TexData->GetWidth() != m_GPUWidth || m_TexData->GetHeight() != m_GPUHeight) &&
        m_LightmapFormat != kTexUsagePadded)
    {
        // The unscaled texture has its own flag, so its first upload creates it even while the
        // main one is merely updated.
        const uint32_t kind = ((force || !m_UnscaledUploaded) ? kUploadCreate : kUploadUpdate) +
                              ((m_CreationFlags & kCreateUploadOption) != 0 ? kUploadOptionBit : 0u);
        const int unscaledMips = HasMipMap() ? unscaled->GetMipCount() : 1;
        LoadTexture2DWithMipSkip(m_UnscaledTexID, unscaled->GetData(), unscaled->GetImageSize(),
                                 unscaled->GetWidth(), unscaled->GetHeight(), unscaledMips, unscaled->GetFormat(),
                                 kind, GetGlobalMipReduction());
        m_UnscaledUploaded = true;
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), unscaled->GetMipCount() > 1, colorSpace,
                                GetShadowSamplingMode(),
                                !IsPowerOfTwoValue(unscaled->GetWidth()) || !IsPowerOfTwoValue(unscaled->GetHeight()));
        device.DropSharedTextureData(unscaled);
    }
    else
    {
        // When no second texture is sent, its reference still has to be given back. The label
        // comes from the object itself, since this may be the store, whose label can differ from
        // that of the copies.
        unscaled->Release(unscaled->GetMemoryLabel());
    }
    device.LabelTexture(m_TexID, GetName());
    // From here on the pixels exist only on the device, so another UploadTexture needs the store
    // to be filled again first.
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Texture2D::LoadTexture2DWithMipSkip(GfxTextureId texture, const uint8_t* pixels, int imageSize, int width,
                                         int height, int mipCount, TextureFormat format, uint32_t uploadKind,
                                         int skipLevels)
{
    LoadTexture2DWithMipSkip(GetGfxDevice(), texture, pixels, imageSize, width, height, mipCount, format, uploadKind,
                             m_LightmapFormat, GetActiveTextureColorSpace(), skipLevels);
}

void Texture2D::LoadTexture2DWithMipSkip(GfxDevice& device, GfxTextureId texture, const uint8_t* pixels,
                                         int imageSize, int width, int height, int mipCount, TextureFormat format,
                                         uint32_t uploadKind, int usageMode, int colorSpace, int skipLevels)
{
    // At least one level must remain, so no more than mipCount - 1 can be skipped.
    int skip = std::min(skipLevels, mipCount - 1);
    // The requested skip is lowered until both sides keep at least 8 pixels. For 64 x 16 and a
    // skip of 3, the sizes 8 x 2 and 16 x 4 are too small, and 32 x 8 leaves a skip of 1.
    while (skip >= 1 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    size_t offset = 0;
    int levels = mipCount;
    auto skipLevel = [&]() {
        // The size of the current level is added before the sides are halved, so the offset always
        // points at the start of the level described by width and height. The maximum keeps a
        // negative size from wrapping in size_t.
        offset += static_cast<size_t>(std::max(CalculateImageSize(width, height, format), 0));
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        --levels;
    };
    for (int i = 0; i < skip; ++i)
        skipLevel();
    // The device limit applies regardless of the 8 pixel floor. A side of 16384 with a limit of
    // 4096 drops two more levels; a texture without mipmaps runs out of levels at once.
    const int maxSize = GetGraphicsCapabilities().maxTextureSize;
    while (levels > 0 && (width > maxSize || height > maxSize))
        skipLevel();
    // When no level fits or the data ends before the chosen one, a single texel is uploaded in its
    // place, so the identity still refers to a device texture.
    if (levels <= 0 || offset >= static_cast<size_t>(imageSize))
    {
        static const uint8_t kTooLargeTexel[4] = {0xFF, 0x80, 0x80, 0xFF};
        device.LoadTexture2D(texture, kTexDim2D, kTooLargeTexel, sizeof(kTooLargeTexel), 1, 1, kTexFormatARGB32, 1,
                             uploadKind, usageMode, colorSpace);
        return;
    }
    // The byte count is what remains of the image after the skipped levels, and the first level
    // kept becomes level 0 on the device.
    device.LoadTexture2D(texture, kTexDim2D, pixels + offset, static_cast<size_t>(imageSize) - offset, width, height,
                         format, levels, uploadKind, usageMode, colorSpace);
}

// --- The asynchronous upload's conversion ---

void Texture2D::ConvertAsyncUploadRequest(AsyncUploadRequest& request)
{
    if (request.data == nullptr || request.imageCount <= 0)
        return;
    // Works from the request alone and touches no member of the texture. A request without data or
    // images is left as it is.
    const size_t sourceSize = static_cast<size_t>(request.imageDataSize) * static_cast<size_t>(request.imageCount);
    SharedTextureData source(request.storeWidth, request.storeHeight, request.format,
                             static_cast<int>(request.imageDataSize), request.imageCount, request.storeMipCount,
                             request.data, sourceSize);
    const int usage = static_cast<int>(
        AsyncUploadWord::Get(request.packed, AsyncUploadWord::kUsageShift, AsyncUploadWord::kUsageMask));
    // `buffer` is laid over the record's own memory, so FillUploadLevel writes directly into what
    // will be uploaded. Records without memory or with a size of 0 are skipped.
    auto fill = [&](UploadSizeRecord& record, bool padded) {
        if (record.pixels == nullptr || record.GetTotalSize() == 0)
            return;
        // Cleared for the same reason as the copies in PrepareUploadBuffers: the record may have
        // more images or levels than the source can fill.
        std::memset(record.pixels, 0, static_cast<size_t>(record.GetTotalSize()));
        SharedTextureData buffer(record.width, record.height, record.format, record.imageSize, record.imageCount,
                                 record.mipCount, record.pixels, static_cast<size_t>(record.GetTotalSize()));
        const int images = std::min(record.imageCount, request.imageCount);
        const int levels = std::min(record.mipCount, request.storeMipCount);
        for (int image = 0; image < images; ++image)
        {
            for (int level = 0; level < levels; ++level)
                FillUploadLevel(source, buffer, image, level, padded);
        }
    };
    // The same pairing as in PrepareUploadBuffers: `converted` receives the stretched picture and
    // `stored` the padded one, and the padded usage mode needs only the latter.
    if (usage != kTexUsagePadded)
        fill(request.converted, false);
    fill(request.stored, true);
}

// --- The stored form ---

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    // The writing and reading branches must name the same fields in the same order, with the
    // alignment after the two bools. A change to one needs the same change in the other and, for
    // files already written, a version check.
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Nothing to remap; the store is made private all the same.
        UnshareTextureData();
    }
    else if constexpr (!TransferFunction::IsReading())
    {
        // The sizes come from the store and not from m_Width and m_Height, so a texture whose
        // store has been released is written as empty, with one level and no images.
        const SharedTextureData* data = m_TexData;
        int32_t width = data != nullptr ? data->GetWidth() : 0;
        int32_t height = data != nullptr ? data->GetHeight() : 0;
        int32_t completeImageSize = data != nullptr ? data->GetImageSize() : 0;
        int32_t format = data != nullptr ? data->GetFormat() : 0;
        int32_t mipCount = data != nullptr ? data->GetMipCount() : 1;
        int32_t imageCount = data != nullptr ? data->GetImageCount() : 0;
        transfer.Transfer(width, "m_Width", kNotEditableMask);
        transfer.Transfer(height, "m_Height", kNotEditableMask);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", kNotEditableMask);
        transfer.Transfer(format, "m_TextureFormat", kHideInEditorMask);
        transfer.Transfer(mipCount, "m_MipCount", kNotEditableMask);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNotEditableMask);
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", kNotEditableMask);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        // Pixels that live in a resource file are not written here.
        const bool writePixels = m_StreamData.path.empty() && data != nullptr && data->HasStorage();
        // The count comes before the bytes. It is 0 for streamed pixels and for a store that holds
        // only sizes, and the reader accepts 0 beside a full image size.
        int32_t byteCount = writePixels ? static_cast<int32_t>(data->GetImagesSize()) : 0;
        transfer.TransferTypeless(&byteCount, "image data");
        transfer.TransferTypelessData(byteCount, writePixels ? data->GetData() : nullptr);
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
    else
    {
        UnshareTextureData();
        int32_t width = 0;
        int32_t height = 0;
        int32_t completeImageSize = 0;
        int32_t format = 0;
        int32_t mipCount = 1;
        int32_t imageCount = 0;
        bool storedMipMap = false;
        const bool versionOne = transfer.IsOldVersion(1);
        transfer.Transfer(width, "m_Width", kNotEditableMask);
        transfer.Transfer(height, "m_Height", kNotEditableMask);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", kNotEditableMask);
        transfer.Transfer(format, "m_TextureFormat", kHideInEditorMask);
        // Version one stored only whether there were mipmaps. The count is worked out further
        // down, once the sizes it depends on have been checked.
        if (versionOne)
            transfer.Transfer(storedMipMap, "m_MipMap", kNotEditableMask);
        else
            transfer.Transfer(mipCount, "m_MipCount", kNotEditableMask);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNotEditableMask);
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", kNotEditableMask);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        int32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data");

        // The stored sizes come from a file: checked before anything is
        // allocated.
        const char* problem = nullptr;
        const bool empty = width == 0 || height == 0;
        // The order of the checks matters, as each relies on those before it: the sizes must be in
        // range and the format valid before chains and byte sizes are computed from them.
        if (transfer.HasFailed())
            problem = "the stream ended early";
        else if (width < 0 || width > kMaxTextureDimension || height < 0 || height > kMaxTextureDimension)
            problem = "its width or height is out of range";
        else if (empty)
        {
            // An empty image is accepted with any format and image count, provided that no bytes
            // come with it.
            if (byteCount != 0)
                problem = "it holds image data for an empty image";
        }
        else if (!IsValidTextureFormat(format))
            problem = "its texture format is invalid";
        else if (imageCount != (GetClassID() == CLASS_Cubemap ? 6 : 1))
            problem = "its image count is wrong";
        else
        {
            // The same upper limit as in InitTexture, so a mip count accepted there can be read
            // back on a device with the same capabilities.
            const int gpuChain =
                CalculateMipMapCount(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1);
            if (versionOne)
                mipCount = storedMipMap ? gpuChain : 1;
            const int userChain = CalculateMipMapCount(width, height, 1);
            const int64_t spare = IsCompressedTextureFormat(format) ? 0 : GetTextureFormatBytesPerPixel(format);
            // Multiplied in 64 bits, so a large stored image size cannot wrap round and pass the
            // INT_MAX test below.
            const int64_t images = static_cast<int64_t>(completeImageSize) * imageCount;
            // Only levels of the user-size chain count towards the smallest size allowed. A 100 x
            // 100 image at 4 bytes per pixel with one level needs at least 40000 bytes.
            if (mipCount < 1 || mipCount > gpuChain)
                problem = "its mip count is out of range";
            else if (completeImageSize < LevelsSize64(width, height, format, std::min(mipCount, userChain)))
                problem = "its image size is smaller than its mip levels";
            else if (images + spare > INT_MAX)
                problem = "its image data is too large";
            else if (byteCount != 0 && byteCount != images)
                problem = "its image data size does not match its image size";
        }

        // The old store and device textures go whether or not the new data is accepted, since
        // neither belongs to the sizes set below.
        ReleaseTextureData();
        FreeDeviceTextures();
        if (problem != nullptr)
        {
            LogFormat(kLogModeError, GetInstanceID(), "Texture2D '%s' cannot be read: %s", GetName(), problem);
            // A refused texture becomes an empty one without a store, and AwakeFromLoad then
            // uploads nothing for it.
            m_Width = 0;
            m_Height = 0;
            m_TextureFormat = -1;
            SetMipCount(1);
            UpdateSizesFromUserSize(false);
            // The pixel bytes stand between the count and m_StreamData, so this step belongs to
            // the refused path too: the last field is read after them in either case.
            transfer.TransferTypelessData(byteCount, nullptr);
        }
        else
        {
            if (empty)
            {
                // Nothing to hold: an empty texture, as one without a store
                // is written.
                width = 0;
                height = 0;
                mipCount = 1;
                // An unknown format is replaced by the constructor's -1, which FormatOrDefault
                // knows how to handle.
                if (!IsValidTextureFormat(format))
                    format = -1;
            }
            m_Width = width;
            m_Height = height;
            m_TextureFormat = format;
            SetMipCount(mipCount);
            UpdateSizesFromUserSize(mipCount > 1);
            uint8_t* destination = nullptr;
            if (!empty)
            {
                // Without bytes in this file, a store for a texture that is not readable holds
                // only its sizes. AwakeFromLoad recognises a streamed texture by this and queues
                // its upload.
                const bool allocate = byteCount != 0 || m_IsReadable ||
                                      (transfer.GetFlags() & kSerializedFileOptionBuiltinResources) != 0;
                const MemoryLabel label = StoreLabelFor(*this);
                m_TexData = QUARN_NEW(SharedTextureData, label)(label, width, height, format, completeImageSize,
                                                                imageCount, mipCount, allocate, true);
                if (allocate && !m_TexData->HasStorage())
                {
                    // Refused like a texture whose sizes do not hold together.
                    LogFormat(kLogModeError, GetInstanceID(),
                              "Texture2D '%s' cannot be read: no memory for its %d x %d pixels", GetName(), width,
                              height);
                    ReleaseTextureData();
                    m_Width = 0;
                    m_Height = 0;
                    m_TextureFormat = -1;
                    SetMipCount(1);
                    UpdateSizesFromUserSize(false);
                }
                else if (byteCount > 0)
                {
                    // Set only when there are bytes to receive and memory to hold them; otherwise
                    // it stays null and the byte swap below is skipped.
                    destination = m_TexData->GetData();
                }
            }
            transfer.TransferTypelessData(byteCount, destination);
            // Swapping has to wait until all the bytes have arrived, and uses the checked format
            // to choose the unit size.
            if (destination != nullptr && transfer.ConvertEndianess())
                SwapStoredPixels(destination, static_cast<size_t>(byteCount), format);
        }
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
