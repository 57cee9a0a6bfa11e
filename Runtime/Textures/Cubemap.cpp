/*
 * Builds a cube map on top of the 2D texture: six square faces of equal size lie one after another
 * in a single shared store, each with its own mip chain. Initialisation checks the shape and then
 * lets the base class allocate six images. Pixels reach the device in two ways: directly from the
 * object, or through a request that is filled from the object first and later uploaded from the
 * request alone. Both ways force clamp wrapping.
 */
#include "Runtime/Textures/Cubemap.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/AsyncUploadRequest.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"

namespace
{
constexpr int kCubeFaceCount = 6;

// A power of two has a single bit set: 8 & 7 is 0, while 6 & 5 is 4. The value > 0 test is needed
// because 0 would pass the bit test.
bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
}  // namespace

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(kCubeFaceCount)
{
}

Cubemap::~Cubemap() = default;

void Cubemap::RegisterClass()
{
    RegisterObjectClass<Cubemap>(false);
}

// The image count argument is ignored; a cube map always asks the base for six. Both shape checks
// run before the base class is called, so a rejected size changes nothing: 6 x 6 fails the first
// check, 8 x 4 the second.
bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int, int mipCount,
                          void* nativeTexture)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height))
    {
        LogFormat(kLogModeError, GetInstanceID(), "Texture has non-power of two size");
        return false;
    }
    if (width != height)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Cubemap faces must be square");
        return false;
    }
    if (!Texture2D::InitTexture(width, width, format, flags, kCubeFaceCount, mipCount, nativeTexture))
        return false;
    SetTextureDimension(kTexDimCube);
    return true;
}

void Cubemap::UploadTexture(bool force)
{
    const bool sixFaces = m_TexData != nullptr && m_TexData->GetImageCount() == kCubeFaceCount;
    if (GetGPUWidth() != GetGPUHeight() || !sixFaces)
    {
        LogFormat(kLogModeError, 0, "GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
        // Faces of different sizes cannot make a cube: nothing is uploaded.
        return;
    }
    // The store pointer is taken only after UnshareTextureData, so that the upload uses whichever
    // store the object holds after that call.
    if (!HasGfxDevice() || !m_TexData->HasStorage() || !UnshareTextureData())
        return;
    SharedTextureData* data = m_TexData;
    // This extra reference keeps the store alive for the device until DropSharedTextureData, even
    // though ReleaseTextureData below may give up the object's own hold on it.
    data->AddRef();
    const uint32_t kind = (force || !IsUploaded()) ? 3u : 1u;
    const int colorSpace = GetActiveTextureColorSpace();
    const size_t faceSize = static_cast<size_t>(data->GetImageSize());
    GfxDevice& device = GetGfxDevice();
    device.LoadTextureCube(m_TexID, data->GetData(), faceSize * kCubeFaceCount, GetGPUWidth(), data->GetFormat(),
                           data->GetMipCount(), colorSpace, kind, static_cast<int>(faceSize));
    device.DropSharedTextureData(data);
    // Must precede ApplySettings, which would otherwise send the old wrap mode.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    SetUploaded(true);
    ApplySettings();
    device.LabelTexture(m_TexID, GetName());
    if (!IsReadable())
        ReleaseTextureData();
}

// Copies what the upload needs into the request. The object must have a store, which is
// dereferenced unchecked.
void Cubemap::FillAsyncUploadRequest(AsyncUploadRequest& request)
{
    using namespace AsyncUploadWord;
    const SharedTextureData& store = *m_TexData;
    request.faceSize = static_cast<uint32_t>(store.GetImageSize());
    // The size covers all faces although imageCount is 1: six faces of 84 bytes give 504. Clamping
    // the count at 0 keeps a negative one from turning into a huge unsigned size.
    request.imageDataSize = request.faceSize * static_cast<uint32_t>(std::max(store.GetImageCount(), 0));
    request.imageCount = 1;
    request.storeWidth = store.GetWidth();
    request.storeHeight = store.GetHeight();
    request.storeMipCount = store.GetMipCount();
    request.width = GetGPUWidth();
    request.height = GetGPUHeight();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    request.packed = Set(request.packed, kWrapShift, kWrapMask, kTexWrapClamp) & ~(kConversionBit | kUnscaledBit);
}

// Works from the request alone and touches no member of the object. False means that nothing was
// uploaded.
bool Cubemap::UploadCubemapRequest(GfxDevice& device, AsyncUploadRequest& request)
{
    using namespace AsyncUploadWord;
    if (request.width != request.height || request.data == nullptr)
    {
        LogFormat(kLogModeError, 0, "GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
        return false;
    }
    const int colorSpace = static_cast<int>(Get(request.packed, kColorSpaceShift, kColorSpaceMask));
    const int mipCount = request.GetMipCount();
    device.LoadTextureCube(request.textureID, request.data, request.imageDataSize, request.width, request.format,
                           mipCount, colorSpace, request.uploadKind, static_cast<int>(request.faceSize));
    // The sampler settings are unpacked from the request's bit fields, except for the wrap mode,
    // which is fixed to clamp.
    GLTextureSettings settings;
    settings.m_FilterMode = static_cast<int32_t>(Get(request.packed, kFilterShift, kFilterMask));
    settings.m_Aniso = static_cast<int32_t>(Get(request.packed, kAnisoShift, kAnisoMask));
    settings.m_MipBias = request.mipBias;
    settings.m_WrapMode = kTexWrapClamp;
    settings.Apply(request.textureID, kTexDimCube, mipCount > 1, colorSpace, 2, false);
    return true;
}

// Recomputes the smaller levels of each face from its top level. Having no mipmaps or no data is a
// quiet no-op, while compressed formats and a wrong face count are logged as errors.
void Cubemap::RebuildMipMap()
{
    if (!HasMipMap() || m_TexData == nullptr)
        return;
    if (IsCompressedTextureFormat(m_TexData->GetFormat()))
    {
        LogFormat(kLogModeError, GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (m_TexData->GetImageCount() != kCubeFaceCount)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Cubemap must have 6 faces");
        return;
    }
    SharedTextureData* data = GetTextureDataForWriting();
    if (data == nullptr || !data->HasStorage())
        return;
    const int size = data->GetWidth();
    // Each face needs room for its whole chain, for example 64 + 16 + 4 = 84 bytes for 4 x 4
    // RGBA32. With less, writing the levels would run into the next face or past the end of the
    // store.
    if (data->GetImageSize() < CalculateImageMipMapSize(size, size, data->GetFormat()))
        return;
    for (int face = 0; face < kCubeFaceCount; ++face)
        CreateMipMaps(data->GetData() + static_cast<size_t>(face) * data->GetImageSize(), size, size, 1,
                      data->GetFormat());
}

// The order of these calls is the serialized layout: base fields, source textures, then alignment.
// Changing it would break reading of data already saved.
template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)
