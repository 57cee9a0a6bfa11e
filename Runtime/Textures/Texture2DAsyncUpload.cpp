// The asynchronous upload of a Texture2D whose pixels live in a resource
// file: the request it queues right after it was read, and the upload the
// manager runs on the device's thread once the bytes are in.
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"

namespace
{
// Kinds are sums: a first upload with the option bit is 3 + 4 = 7, a repeated one 1 + 4 = 5.
constexpr uint32_t kUploadCreate = 3;
constexpr uint32_t kUploadUpdate = 1;
constexpr uint32_t kUploadOptionBit = 4;
// What the quality settings give when none are loaded.
constexpr int kDefaultUploadBufferSizeMB = 4;

// The test for a positive value comes first because 0 & -1 is 0 and zero would pass. For 8, 8 & 7
// is 0; for 12, 12 & 11 is 8, so 12 is refused.
bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Returns the changed word and leaves the argument alone, so callers must assign the result.
uint32_t PackField(uint32_t word, uint32_t shift, uint32_t mask, int value)
{
    return AsyncUploadWord::Set(word, shift, mask, static_cast<uint32_t>(value));
}

int UploadBufferSizeMB()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : kDefaultUploadBufferSizeMB;
}

// The sampling settings a request carries.
GLTextureSettings RequestSettings(const AsyncUploadRequest& request)
{
    using namespace AsyncUploadWord;
    // Everything comes from the request, not from the texture. The filter, anisotropy and bias
    // were stored by ThreadedAwakeFromLoad, the wrap mode by FillAsyncUploadRequest.
    GLTextureSettings settings;
    settings.m_FilterMode = static_cast<int32_t>(Get(request.packed, kFilterShift, kFilterMask));
    settings.m_Aniso = static_cast<int32_t>(Get(request.packed, kAnisoShift, kAnisoMask));
    settings.m_MipBias = request.mipBias;
    settings.m_WrapMode = static_cast<int32_t>(Get(request.packed, kWrapShift, kWrapMask));
    return settings;
}
}  // namespace

// The early exits come before any request is acquired, so a false answer leaves nothing queued and
// the handle unchanged. A second call while a handle is held answers true without queuing again.
bool Texture2D::ThreadedAwakeFromLoad()
{
    if (m_StreamData.path.empty())
        return false;
    AsyncUploadManager* manager = GetAsyncUploadManager();
    // A readable texture keeps its pixels: it reads them into its store.
    if (manager == nullptr || m_TexData == nullptr || m_TexData->HasStorage() || m_IsReadable)
        return false;
    // Already queued (and not yet waited for).
    if (m_AsyncUploadHandle[0] != 0)
        return true;
    // Resolving comes after the cheap checks because its failure logs and drops the store;
    // m_TexData must not be used after a false answer.
    std::string path;
    if (!ResolveStreamSource(path))
        return false;

    using namespace AsyncUploadWord;
    AsyncUploadRequest& request = *manager->AcquireUploadCommand();
    // m_Uploaded must be read here, before it is set further down, or each first upload would go
    // out as an update. The class check keeps the option bit away from derived classes.
    request.uploadKind = (m_Uploaded ? kUploadUpdate : kUploadCreate) +
                         ((m_CreationFlags & kCreateUploadOption) != 0 && GetClassID() == CLASS_Texture2D
                              ? kUploadOptionBit
                              : 0u);
    request.format = m_TexData->GetFormat();
    request.path = path;
    request.name = GetName();
    request.fileOffset = m_StreamData.offset;
    request.data = nullptr;
    request.width = GetWidth();
    request.height = GetHeight();
    // Must happen before GetDimension() is packed below, so that the request carries the corrected
    // dimension.
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    uint32_t packed = 0;
    packed = PackField(packed, kMipCountShift, kMipCountMask, GetMipmapCount());
    packed = PackField(packed, kUsageShift, kUsageMask, m_LightmapFormat);
    packed = PackField(packed, kColorSpaceShift, kColorSpaceMask, GetActiveTextureColorSpace());
    packed = PackField(packed, kDimensionShift, kDimensionMask, GetDimension());
    if (m_TexData->GetMipCount() > 1)
        packed |= kSourceMipsBit;
    // The word has to be in the request before FillAsyncUploadRequest, which replaces its mip
    // count and adds bits. From here on only request.packed is current; writing the local word
    // back would lose those changes.
    request.packed = packed;
    request.texture = this;
    FillAsyncUploadRequest(request);
    request.packed = PackField(request.packed, kFilterShift, kFilterMask, m_TextureSettings.m_FilterMode);
    request.packed = PackField(request.packed, kAnisoShift, kAnisoMask, m_TextureSettings.m_Aniso);
    request.mipBias = m_TextureSettings.m_MipBias;

    m_Uploaded = true;
    request.textureID = m_TexID;
    const uint32_t generation = manager->QueueUploadCommand(request);
    // The handle is the record's address plus the generation the manager returned.
    // FinishAsyncUpload passes both to IsUploadPending, so they must be stored together.
    m_AsyncUploadHandle[0] = reinterpret_cast<uintptr_t>(&request);
    m_AsyncUploadHandle[1] = generation;
    return true;
}

void Texture2D::FillAsyncUploadRequest(AsyncUploadRequest& request)
{
    using namespace AsyncUploadWord;
    const SharedTextureData& store = *m_TexData;
    const TextureFormat format = store.GetFormat();
    request.imageDataSize = static_cast<uint32_t>(store.GetImageSize());
    request.imageCount = store.GetImageCount();
    request.storeWidth = store.GetWidth();
    request.storeHeight = store.GetHeight();
    request.storeMipCount = store.GetMipCount();
    request.packed = PackField(request.packed, kWrapShift, kWrapMask, m_TextureSettings.m_WrapMode);

    const int block = GetTextureFormatBlockSize(format);
    // Conversion is needed when a side is not a whole number of blocks, or when the device cannot
    // take a size that is not a power of two. With 4-pixel blocks a width of 30 leaves 2 and
    // converts to 32; with a block size of 1 only the second rule can apply.
    const bool conversion =
        GetWidth() % block != 0 || GetHeight() % block != 0 || (!m_IsPowerOfTwo && !CanUseNonPowerOfTwo());
    if (!conversion)
    {
        SetTexelSize(1.0f / static_cast<float>(GetWidth()), 1.0f / static_cast<float>(GetHeight()));
        return;
    }

    const bool mipmapped = HasMipMap();
    const int gpuWidth = GetGPUSize(GetWidth(), mipmapped, format);
    const int gpuHeight = GetGPUSize(GetHeight(), mipmapped, format);
    // Counted from the device size, since enlarging can add a level: a full chain has 7 levels at
    // 100 x 100 but 8 at 128 x 128.
    const int mipCount = mipmapped ? CalculateMipMapCount(gpuWidth, gpuHeight, 1) : 1;
    // The scaled image of a compressed texture is held as RGBA32, while the stored record below
    // keeps the original format.
    const TextureFormat convertedFormat = IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
    const bool sourceMips = store.GetMipCount() > 1;
    auto sizeRecord = [&](TextureFormat recordFormat) {
        UploadSizeRecord record;
        record.width = gpuWidth;
        record.height = gpuHeight;
        // The size covers the whole chain only when the store has more than one level; otherwise
        // it is that of the base image.
        record.imageSize = sourceMips ? CalculateMipMapsSize(gpuWidth, gpuHeight, recordFormat, mipCount)
                                      : CalculateImageSize(gpuWidth, gpuHeight, recordFormat);
        record.imageCount = store.GetImageCount();
        record.format = recordFormat;
        record.mipCount = mipCount;
        return record;
    };
    request.convertedFormat = convertedFormat;
    request.converted = sizeRecord(convertedFormat);
    request.stored = sizeRecord(format);
    // Replaces the mip count packed by the caller with that of the device size, keeping the other
    // fields.
    request.packed = PackField(request.packed, kMipCountShift, kMipCountMask, mipCount) | kConversionBit;
    request.flags |= AsyncUploadRequest::kFlagNeedsConversion;
    // For this usage the padded image is the main texture, so the texel size follows the device
    // size: an image 100 wide padded to 128 gets 1/128. No unscaled texture is requested.
    if (m_LightmapFormat == kTexUsagePadded)
    {
        m_GPUWidth = request.converted.width;
        m_GPUHeight = request.converted.height;
        SetTexelSize(1.0f / static_cast<float>(m_GPUWidth), 1.0f / static_cast<float>(m_GPUHeight));
    }
    else if (store.GetWidth() != m_GPUWidth || store.GetHeight() != m_GPUHeight)
    {
        // From here GetUnscaledTextureID answers the separate identity, which the request must
        // therefore fill.
        m_UnscaledUploaded = true;
        request.unscaledTextureID = m_UnscaledTexID;
        request.packed |= kUnscaledBit;
    }
}

void Texture2D::GetAsyncUploadHandle(AsyncUploadRequest*& outRequest, uint32_t& outGeneration) const
{
    outRequest = reinterpret_cast<AsyncUploadRequest*>(m_AsyncUploadHandle[0]);
    outGeneration = static_cast<uint32_t>(m_AsyncUploadHandle[1]);
}

void Texture2D::FinishAsyncUpload()
{
    AsyncUploadRequest* request = nullptr;
    uint32_t generation = 0;
    GetAsyncUploadHandle(request, generation);
    // With no handle there is nothing to do, so repeated calls are harmless.
    if (request == nullptr)
        return;
    // Without the manager its records are gone: nothing is left to wait for.
    if (GetAsyncUploadManager() != nullptr && HasGfxDevice() &&
        AsyncUploadManager::IsUploadPending(request, generation))
        GetGfxDevice().WaitAsyncUpload(m_TexID, request, generation, UploadBufferSizeMB());
    // Cleared even when no wait was needed, which lets ThreadedAwakeFromLoad queue a new request
    // later.
    m_AsyncUploadHandle[0] = 0;
    m_AsyncUploadHandle[1] = 0;
}

// Works from the request alone, touching no texture object. It answers false before any device
// call when the main pixels are missing.
bool Texture2D::UploadTexture2DRequest(GfxDevice& device, AsyncUploadRequest& request)
{
    using namespace AsyncUploadWord;
    const int usage = static_cast<int>(Get(request.packed, kUsageShift, kUsageMask));
    const int colorSpace = static_cast<int>(Get(request.packed, kColorSpaceShift, kColorSpaceMask));
    const int skip = GetGlobalMipReduction();
    const GLTextureSettings settings = RequestSettings(request);
    // The sampling mode of a two-dimensional texture: left as it is.
    const int shadowSamplingMode = 2;
    if ((request.packed & kConversionBit) == 0)
    {
        if (request.data == nullptr)
            return false;
        // Limited to the levels the store describes, and at least 1: a request for 8 levels with a
        // store of 1 uploads 1.
        const int mipCount = std::max(1, std::min(request.GetMipCount(), request.storeMipCount));
        LoadTexture2DWithMipSkip(device, request.textureID, request.data, static_cast<int>(request.imageDataSize),
                                 request.storeWidth, request.storeHeight, mipCount, request.format, request.uploadKind,
                                 usage, colorSpace, skip);
        settings.Apply(request.textureID, kTexDim2D, mipCount > 1, colorSpace, shadowSamplingMode,
                       !IsPowerOfTwoSize(request.storeWidth) || !IsPowerOfTwoSize(request.storeHeight));
        return true;
    }

    // Both records have the same dimensions but may differ in format. Padded usage takes the
    // stored-format image, matching the texel size set in FillAsyncUploadRequest.
    const UploadSizeRecord& main = usage == kTexUsagePadded ? request.stored : request.converted;
    if (main.pixels == nullptr)
        return false;
    LoadTexture2DWithMipSkip(device, request.textureID, main.pixels, main.imageSize, main.width, main.height,
                             main.mipCount, main.format, request.uploadKind, usage, colorSpace, skip);
    settings.Apply(request.textureID, kTexDim2D, main.mipCount > 1, colorSpace, shadowSamplingMode,
                   !IsPowerOfTwoSize(main.width) || !IsPowerOfTwoSize(main.height));
    // The unscaled texture is optional: if its pixels are missing it is skipped and the request
    // still succeeds, since the main texture is already loaded.
    if ((request.packed & kUnscaledBit) != 0 && usage != kTexUsagePadded && request.stored.pixels != nullptr)
    {
        const UploadSizeRecord& unscaled = request.stored;
        LoadTexture2DWithMipSkip(device, request.unscaledTextureID, unscaled.pixels, unscaled.imageSize,
                                 unscaled.width, unscaled.height, unscaled.mipCount, unscaled.format,
                                 request.uploadKind, usage, colorSpace, skip);
        // The unscaled identity is a separate device texture, so it needs the sampling settings
        // applied as well.
        settings.Apply(request.unscaledTextureID, kTexDim2D, unscaled.mipCount > 1, colorSpace, shadowSamplingMode,
                       !IsPowerOfTwoSize(unscaled.width) || !IsPowerOfTwoSize(unscaled.height));
    }
    return true;
}
