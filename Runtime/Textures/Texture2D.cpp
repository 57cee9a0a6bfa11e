#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <climits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"

namespace
{
// Meta flag of the size fields: not editable.
constexpr TransferMetaFlags kNotEditableMask = 0x10;
// AwakeFromLoad mode bit: nothing to upload.
constexpr AwakeFromLoadMode kAwakeFromLoadNoUpload = 0x20;
// Upload kinds of GfxDevice::LoadTexture2D.
constexpr uint32_t kUploadCreate = 3;
constexpr uint32_t kUploadUpdate = 1;
constexpr uint32_t kUploadOptionBit = 4;
constexpr uint32_t kUploadReadable = 16;

bool IsPowerOfTwoValue(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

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

int MipExtent(int size, int level)
{
    const int shifted = level < 31 ? (size >> level) : 0;
    return shifted > 0 ? shifted : 1;
}

TextureFormat FormatOrDefault(TextureFormat format)
{
    return format == -1 ? kTexFormatARGB32 : format;
}

// Bytes of one level in 64 bits (the size helpers answer 0 above INT_MAX).
int64_t LevelSize64(int width, int height, TextureFormat format)
{
    if (IsCompressedTextureFormat(format))
        return CalculateImageSize(width, height, format);
    return static_cast<int64_t>(width) * height * GetTextureFormatBytesPerPixel(format);
}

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

MemoryLabel StoreLabelFor(const Object& texture)
{
    return texture.GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}
}  // namespace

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
    ReleaseTextureData();
    FreeDeviceTextures();
}

void Texture2D::RegisterClass()
{
    RegisterObjectClass<Texture2D>(false);
}

void Texture2D::WillUnregister()
{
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
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (caps.npotSupport <= 0)
        return false;
    if (caps.npotSupport == 1 && caps.compressedTexturesNeedPowerOfTwo &&
        IsCompressedTextureFormat(FormatOrDefault(format)))
        return false;
    return mipmapped ? caps.npotSupport >= 2 : true;
}

int Texture2D::GetGPUSize(int size, bool mipmapped, TextureFormat format)
{
    format = FormatOrDefault(format);
    if (size <= 0)
        return size;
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

void Texture2D::UpdateSizesFromUserSize(bool mipmapped)
{
    m_GPUWidth = GetGPUSize(m_Width, mipmapped, m_TextureFormat);
    m_GPUHeight = GetGPUSize(m_Height, mipmapped, m_TextureFormat);
    SetTexelSize(m_GPUWidth > 0 ? 1.0f / static_cast<float>(m_GPUWidth) : 1.0f,
                 m_GPUHeight > 0 ? 1.0f / static_cast<float>(m_GPUHeight) : 1.0f);
    m_IsPowerOfTwo = IsPowerOfTwoValue(m_Width) && IsPowerOfTwoValue(m_Height);
}

// --- The pixel store ---

bool Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return true;
    SharedTextureData* copy = m_TexData->Clone(kMemTexture);
    if (copy == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Texture '%s': no memory for a private copy of its pixels",
                  GetName());
        return false;
    }
    ReleaseTextureData();
    m_TexData = copy;
    return true;
}

SharedTextureData* Texture2D::GetTextureDataForWriting()
{
    return UnshareTextureData() ? m_TexData : nullptr;
}

bool Texture2D::GetWritableImageRef(int imageIndex, int mipLevel, ImageRef& outImage)
{
    SharedTextureData* data = GetTextureDataForWriting();
    return data != nullptr && data->GetImageRef(imageIndex, mipLevel, outImage);
}

bool Texture2D::ExtractImage(ImageRef& destination, int blitMode, int imageIndex) const
{
    ImageRef source;
    if (m_TexData == nullptr || !m_TexData->GetImageRef(imageIndex, 0, source))
        return false;
    destination.ConvertInto(source, blitMode);
    return true;
}

// --- Creation from code ---

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                            void* nativeTexture)
{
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
    const int gpuChain = CalculateMipMapCount(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1);
    int requestedMips = mipCount;
    if (mipCount == -1)
        requestedMips = mipmapped ? gpuChain : 1;
    const int finalMips = requestedMips >= 1 && requestedMips <= gpuChain ? requestedMips : 1;

    // The image holds the full chain of the user size when mipmapped, else
    // one level; never fewer than the levels of its mip count the user size
    // has (levels past the user-size chain are 1 x 1 and live in the spare
    // pixel).
    int64_t imageSize = mipmapped ? LevelsSize64(width, height, format, CalculateMipMapCount(width, height, 1))
                                  : LevelSize64(width, height, format);
    const int userChain = CalculateMipMapCount(width, height, 1);
    imageSize = std::max(imageSize, LevelsSize64(width, height, format, std::min(finalMips, userChain)));
    const int64_t spare = IsCompressedTextureFormat(format) ? 0 : GetTextureFormatBytesPerPixel(format);
    if (imageCount < 0 || imageSize > INT_MAX || imageSize * imageCount + spare > INT_MAX)
        return false;

    // The old device textures go before a native texture takes the identity.
    if ((flags & kCreateKeepDeviceTexture) == 0)
        FreeDeviceTextures();
    ReleaseTextureData();
    if (nativeTexture != nullptr)
    {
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
        if (data->GetImageSize() >= fullChain)
        {
            CreateMipMaps(data->GetData() + static_cast<size_t>(image) * data->GetImageSize(), width, height, 1, format);
            continue;
        }
        // A store holding fewer levels than the full chain: level by level,
        // as far as it holds them.
        for (int level = 1; level < data->GetMipCount(); ++level)
        {
            ImageRef source;
            ImageRef destination;
            if (!data->GetImageRef(image, level - 1, source) || !data->GetImageRef(image, level, destination))
                break;
            destination.ConvertInto(source, kImageBlitBilinear);
        }
    }
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataKeepMips()
{
    UploadTexture(false);
}

// --- The device ---

void Texture2D::FreeDeviceTextures()
{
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
    m_TextureSettings.ValidateFilterForFormat(m_TexData != nullptr ? m_TexData->GetFormat()
                                                                    : FormatOrDefault(m_TextureFormat));
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(),
                            !m_IsPowerOfTwo);
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), HasMipMap(), colorSpace,
                                GetShadowSamplingMode(), !m_IsPowerOfTwo);
}

bool Texture2D::HasReloadSource() const
{
    if (m_IsPinned)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return CanLoadFromDisk();
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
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
        LogFormat(kLogModeError, GetInstanceID(),
                  "Texture '%s' keeps its pixels in the resource file '%s', which this player does not read yet",
                  GetName(), m_StreamData.path.c_str());
        return;
    }
    if (m_TexData != nullptr)
        UploadTexture(false);
}

void Texture2D::UploadTexture(bool force)
{
    if (m_TexData == nullptr || !m_TexData->HasStorage())
    {
        LogFormat(kLogModeError, GetInstanceID(), "No texture data available to upload");
        return;
    }
    SharedTextureData* data = m_TexData;
    const int width = data->GetWidth();
    const int height = data->GetHeight();
    if (width == 0 || height == 0 || !HasGfxDevice())
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;

    const TextureFormat format = data->GetFormat();
    const int block = GetTextureFormatBlockSize(format);
    const bool deviceTakesStore = m_Width % block == 0 && m_Height % block == 0 &&
                                  (m_IsPowerOfTwo || CanUseNonPowerOfTwo());
    if (!deviceTakesStore)
    {
        LogFormat(kLogModeError, GetInstanceID(),
                  "Texture '%s' (%dx%d) needs a converted copy for this device, which is not made yet; it is not "
                  "uploaded",
                  GetName(), m_Width, m_Height);
        return;
    }
    SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));

    // The full chain of the device size, never more levels than the store holds.
    int mipCount = 1;
    if (HasMipMap())
        mipCount = std::min(CalculateMipMapCount(m_GPUWidth, m_GPUHeight, 1), data->GetMipCount());
    uint32_t kind = (force || !m_Uploaded) ? kUploadCreate : kUploadUpdate;
    if ((m_CreationFlags & kCreateUploadOption) != 0)
        kind += kUploadOptionBit;
    if (m_IsReadable)
        kind += kUploadReadable;

    GfxDevice& device = GetGfxDevice();
    // The device's reference, given back once it has consumed the pixels.
    data->AddRef();
    LoadTexture2DWithMipSkip(m_TexID, data->GetData(), data->GetImageSize(), width, height, mipCount, format, kind,
                             GetGlobalMipReduction());
    m_TextureSettings.Apply(m_TexID, GetDimension(), mipCount > 1, GetActiveTextureColorSpace(),
                            GetShadowSamplingMode(), !IsPowerOfTwoValue(width) || !IsPowerOfTwoValue(height));
    m_Uploaded = true;
    device.DropSharedTextureData(data);
    device.LabelTexture(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Texture2D::LoadTexture2DWithMipSkip(GfxTextureId texture, const uint8_t* pixels, int imageSize, int width,
                                         int height, int mipCount, TextureFormat format, uint32_t uploadKind,
                                         int skipLevels)
{
    GfxDevice& device = GetGfxDevice();
    int skip = std::min(skipLevels, mipCount - 1);
    while (skip >= 1 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    size_t offset = 0;
    int levels = mipCount;
    auto skipLevel = [&]() {
        offset += static_cast<size_t>(std::max(CalculateImageSize(width, height, format), 0));
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        --levels;
    };
    for (int i = 0; i < skip; ++i)
        skipLevel();
    const int maxSize = GetGraphicsCapabilities().maxTextureSize;
    while (levels > 0 && (width > maxSize || height > maxSize))
        skipLevel();
    const int colorSpace = GetActiveTextureColorSpace();
    if (levels <= 0 || offset >= static_cast<size_t>(imageSize))
    {
        static const uint8_t kTooLargeTexel[4] = {0xFF, 0x80, 0x80, 0xFF};
        device.LoadTexture2D(texture, kTexDim2D, kTooLargeTexel, sizeof(kTooLargeTexel), 1, 1, kTexFormatARGB32, 1,
                             uploadKind, m_LightmapFormat, colorSpace);
        return;
    }
    device.LoadTexture2D(texture, kTexDim2D, pixels + offset, static_cast<size_t>(imageSize) - offset, width, height,
                         format, levels, uploadKind, m_LightmapFormat, colorSpace);
}

// --- The stored form ---

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Nothing to remap; the store is made private all the same.
        UnshareTextureData();
    }
    else if constexpr (!TransferFunction::IsReading())
    {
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
        if (transfer.HasFailed())
            problem = "the stream ended early";
        else if (width < 0 || width > kMaxTextureDimension || height < 0 || height > kMaxTextureDimension)
            problem = "its width or height is out of range";
        else if (empty)
        {
            if (byteCount != 0)
                problem = "it holds image data for an empty image";
        }
        else if (!IsValidTextureFormat(format))
            problem = "its texture format is invalid";
        else if (imageCount != (GetClassID() == CLASS_Cubemap ? 6 : 1))
            problem = "its image count is wrong";
        else
        {
            const int gpuChain =
                CalculateMipMapCount(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1);
            if (versionOne)
                mipCount = storedMipMap ? gpuChain : 1;
            const int userChain = CalculateMipMapCount(width, height, 1);
            const int64_t spare = IsCompressedTextureFormat(format) ? 0 : GetTextureFormatBytesPerPixel(format);
            const int64_t images = static_cast<int64_t>(completeImageSize) * imageCount;
            if (mipCount < 1 || mipCount > gpuChain)
                problem = "its mip count is out of range";
            else if (completeImageSize < LevelsSize64(width, height, format, std::min(mipCount, userChain)))
                problem = "its image size is smaller than its mip levels";
            else if (images + spare > INT_MAX)
                problem = "its image data is too large";
            else if (byteCount != 0 && byteCount != images)
                problem = "its image data size does not match its image size";
        }

        ReleaseTextureData();
        FreeDeviceTextures();
        if (problem != nullptr)
        {
            LogFormat(kLogModeError, GetInstanceID(), "Texture2D '%s' cannot be read: %s", GetName(), problem);
            m_Width = 0;
            m_Height = 0;
            m_TextureFormat = -1;
            SetMipCount(1);
            UpdateSizesFromUserSize(false);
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
                    destination = m_TexData->GetData();
                }
            }
            transfer.TransferTypelessData(byteCount, destination);
            if (destination != nullptr && transfer.ConvertEndianess())
                SwapStoredPixels(destination, static_cast<size_t>(byteCount), format);
        }
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
