// libFuzzer target for the texture readers on the null device: the input
// is the stored object (after one option byte that picks the reader: plain,
// byte-swapped, or tree-guided in either byte order; whether the file is a
// built-in resource file; a forced upload; in bits 4-5, the class:
// Texture2D, Cubemap, Texture2DArray or Texture3D; and bit 6, RenderTexture
// in their place). Whatever was read must be a store (or block) that holds
// its images; the target then writes the texture and checks that it reads
// back as itself, reads pixels, rebuilds its mips, applies its settings,
// uploads and unloads it. A render texture is read, repaired by
// AwakeFromLoad and created on the null device (with render-texture
// capabilities), then made current and released.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes stored textures (uncompressed with and without mips, 16-bit,
// compressed, streamed and empty) for every reader there, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureVolumes.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
enum Kind
{
    kKindTexture2D,
    kKindCubemap,
    kKindArray,
    kKindVolume,
    kKindRenderTexture,
};

Texture* NewOfKind(Kind kind)
{
    switch (kind)
    {
        case kKindCubemap:
            return QUARN_NEW(Cubemap, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        case kKindArray:
            return QUARN_NEW(Texture2DArray, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        case kKindVolume:
            return QUARN_NEW(Texture3D, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        case kKindRenderTexture:
            return QUARN_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        default:
            return QUARN_NEW(Texture2D, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    }
}

Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(NewOfKind(kKindTexture2D));
}

const TypeTree& StoredTree(Kind kind = kKindTexture2D)
{
    static TypeTree* trees[5] = {};
    if (trees[kind] == nullptr)
    {
        TypeTree* built = new TypeTree();
        Texture* shape = NewOfKind(kind);
        BuildObjectTypeTree(*shape, *built, kNoTransferOptions);
        DestroyUnregisteredObject(shape);
        trees[kind] = built;
    }
    return *trees[kind];
}

void Read(const uint8_t* data, size_t size, Reader reader, TransferOptions options, Object& texture,
          Kind kind = kKindTexture2D)
{
    ReadObject(texture, StoredTree(kind), data, size, reader, options);
}

void CheckStore(const Texture2D& texture)
{
    const SharedTextureData* store = texture.GetTextureData();
    if (store == nullptr)
        return;
    if (store->HasStorage() && store->GetStorageSize() < store->GetImagesSize())
        Fail("the storage is smaller than its images");
    if (texture.GetWidth() < 0 || texture.GetWidth() > 16384 || texture.GetHeight() < 0 || texture.GetHeight() > 16384)
        Fail("a size out of range was kept");
    for (int image = 0; image < store->GetImageCount(); ++image)
    {
        for (int level = 0; level < store->GetMipCount(); ++level)
        {
            ImageRef view;
            // A view of a format images do not hold (or of no pixels) has no
            // data: it lies nowhere.
            if (!store->GetImageRef(image, level, view) || view.GetImageData() == nullptr)
                continue;
            // Addresses compared as numbers: no pointer is formed past the
            // storage.
            const uintptr_t begin = reinterpret_cast<uintptr_t>(view.GetImageData());
            const uintptr_t base = reinterpret_cast<uintptr_t>(store->GetData());
            const uint64_t bytes = static_cast<uint64_t>(view.GetRowBytes()) * static_cast<uint64_t>(view.GetHeight());
            if (begin < base || begin - base > store->GetStorageSize() ||
                bytes > store->GetStorageSize() - (begin - base))
                Fail("a mip level lies outside the storage");
        }
    }
}

bool SameTexture(const Texture2D& a, const Texture2D& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetMipmapCount() != b.GetMipmapCount() ||
        a.GetImageCount() != b.GetImageCount() || a.IsReadable() != b.IsReadable())
        return false;
    const SharedTextureData* sa = a.GetTextureData();
    const SharedTextureData* sb = b.GetTextureData();
    if ((sa == nullptr) != (sb == nullptr))
        return false;
    if (sa == nullptr || !sa->HasStorage() || a.GetStreamData().path.size() != 0)
        return true;
    return sb->HasStorage() && std::memcmp(sa->GetData(), sb->GetData(), sa->GetImagesSize()) == 0;
}

// The block of an array or volume holds what its sizes imply.
void CheckVolume(const TextureVolumeBase& texture, Kind kind)
{
    if (texture.GetData() == nullptr)
        return;
    const int w = texture.GetWidth();
    const int h = texture.GetHeight();
    const int d = texture.GetDepth();
    if (w <= 0 || h <= 0 || d <= 0 || (w & (w - 1)) != 0 || (h & (h - 1)) != 0 || (d & (d - 1)) != 0)
        Fail("a volume size that is not a power of two was kept");
    uint64_t needed = 0;
    for (int level = 0; level < texture.GetMipmapCount(); ++level)
    {
        const uint64_t lw = std::max(w >> level, 1);
        const uint64_t lh = std::max(h >> level, 1);
        const uint64_t ld = std::max(d >> level, 1);
        if (kind == kKindVolume)
            needed += lw * lh * ld * GetTextureFormatBytesPerPixel(texture.GetFormat());
        else if (IsCompressedTextureFormat(texture.GetFormat()))
            needed += static_cast<uint64_t>(CalculateImageSize(static_cast<int>(lw), static_cast<int>(lh),
                                                               texture.GetFormat())) * d;
        else
            needed += lw * lh * GetTextureFormatBytesPerPixel(texture.GetFormat()) * d;
    }
    if (needed > texture.GetDataSize())
        Fail("a volume block is smaller than its sizes imply");
}

void RunVolume(const uint8_t* data, size_t size, Reader reader, TransferOptions options, Kind kind, bool force)
{
    TextureVolumeBase* texture = static_cast<TextureVolumeBase*>(NewOfKind(kind));
    Read(data, size, reader, options, *texture, kind);
    CheckVolume(*texture, kind);
    if (texture->GetDataSize() > (16u << 20))
    {
        DestroyUnregisteredObject(texture);
        return;
    }
    const std::vector<uint8_t> written = WriteObject(*texture);
    TextureVolumeBase* again = static_cast<TextureVolumeBase*>(NewOfKind(kind));
    Read(written.data(), written.size(), kReaderBinary, options, *again, kind);
    if (again->GetDataSize() != texture->GetDataSize() ||
        (texture->GetData() != nullptr &&
         std::memcmp(again->GetData(), texture->GetData(), texture->GetDataSize()) != 0))
        Fail("a written volume did not read back as itself");
    DestroyUnregisteredObject(again);
    ImageBuffer image(4, 4, kTexFormatRGBA32);
    texture->ExtractImage(image, kImageBlitBilinear, 0);
    texture->Apply(true);
    CheckVolume(*texture, kind);
    texture->UploadTexture(force);
    texture->UnloadFromGfxDevice(true);
    DestroyUnregisteredObject(texture);
}

// Pixel reads over every image and a few levels.
void ReadPixelsOf(const Texture2D& texture)
{
    ColorRGBA32 pixels[64];
    ColorRGBAf colors[16];
    for (int image = 0; image < texture.GetImageCount() + 1; ++image)
    {
        texture.GetPixelBilinear(image, 0.3f, 0.7f);
        texture.GetPixels(0, 0, 4, 4, 0, colors, image);
        texture.GetPixels32Rect(0, 0, 2, 2, 1, pixels, image);
    }
    for (int level = 0; level < texture.GetMipmapCount() + 1; ++level)
        texture.GetPixels32(level, pixels, 64);
    ImageBuffer image(5, 3, kTexFormatRGBA32);
    texture.ExtractImage(image, kImageBlitCopy, 0);
}

// A stored render texture: whatever was read is repaired so that the tables
// are only indexed in range, a written copy reads back as itself, and
// creating, activating and releasing it works on the null device.
void RunRenderTexture(const uint8_t* data, size_t size, Reader reader, TransferOptions options)
{
    RenderTexture* texture = static_cast<RenderTexture*>(NewOfKind(kKindRenderTexture));
    Read(data, size, reader, options, *texture, kKindRenderTexture);
    texture->AwakeFromLoad(kAwakeFromLoadFromFile);
    if (texture->GetColorFormat() < 0 || texture->GetColorFormat() >= kRTFormatCount || texture->GetDepthFormat() < 0 ||
        texture->GetDepthFormat() >= kDepthFormatCount)
        Fail("a format out of range was kept");
    if (texture->GetWidth() < 1 || texture->GetHeight() < 1 || texture->GetAntiAliasing() < 1 ||
        texture->GetAntiAliasing() > 8)
        Fail("a size or sample count out of range was kept");
    const std::vector<uint8_t> written = WriteObject(*texture);
    RenderTexture* again = static_cast<RenderTexture*>(NewOfKind(kKindRenderTexture));
    Read(written.data(), written.size(), kReaderBinary, options, *again, kKindRenderTexture);
    if (again->GetWidth() != texture->GetWidth() || again->GetHeight() != texture->GetHeight() ||
        again->GetColorFormat() != texture->GetColorFormat() || again->GetDepthFormat() != texture->GetDepthFormat())
        Fail("a written render texture did not read back as itself");
    DestroyUnregisteredObject(again);
    if (texture->Create())
    {
        if (texture->GetColorSurface() == nullptr || texture->GetDepthSurface() == nullptr)
            Fail("a created render texture lacks a surface");
        if (texture->GetChargedMemorySize() < 0 || texture->GetChargedMemorySize() > INT_MAX)
            Fail("a charged memory size out of range");
        RenderTexture::SetActive(texture, 1, -1, 0, 0);
        texture->GrabScreen(-3, -3, 1 << 20, 1 << 20);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    texture->Release();
    if (GetRenderTextureMemory() != 0)
        Fail("render-texture memory left charged");
    DestroyUnregisteredObject(texture);
}

// The object's stored bytes for every reader, the byte-swapped ones swapped
// along the kind's tree.
int WriteTextureSeeds(const char* folder, const std::string& stem, Texture& texture, Kind kind, uint8_t kindOptions)
{
    const std::vector<uint8_t> little = WriteObject(texture);
    std::vector<uint8_t> big = little;
    SerializedFileBuilder::SwapObjectData(StoredTree(kind), big);
    return WriteReaderSeeds(folder, stem, little, &big, kindOptions);
}

int WriteSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        int width;
        int height;
        TextureFormat format;
        int flags;
        bool streamed;
    };
    const Seed seeds[] = {
        {"rgba32", 4, 4, kTexFormatRGBA32, 0, false},
        {"rgb565-mips", 8, 8, kTexFormatRGB565, Texture2D::kCreateMipmaps, false},
        {"dxt1-mips", 8, 8, kTexFormatDXT1, Texture2D::kCreateMipmaps, false},
        {"argbfloat", 2, 3, kTexFormatARGBFloat, 0, false},
        {"streamed", 16, 16, kTexFormatRGBA32, 0, true},
        {"empty", 0, 0, kTexFormatRGBA32, 0, false},
    };
    int written = 0;
    for (const Seed& seed : seeds)
    {
        Texture2D* texture = NewTexture();
        texture->SetName(seed.name);
        if (seed.width > 0)
            texture->InitTexture(seed.width, seed.height, seed.format, seed.flags, 1, -1, nullptr);
        if (texture->GetTextureData() != nullptr && texture->GetTextureData()->HasStorage())
        {
            SharedTextureData* store = texture->GetTextureDataForWriting();
            for (size_t i = 0; i < store->GetStorageSize(); ++i)
                store->GetData()[i] = static_cast<uint8_t>(i * 31 + 7);
        }
        if (seed.streamed)
        {
            StreamingInfo info;
            info.offset = 64;
            info.size = 1024;
            info.path = "sharedassets0.assets.resS";
            texture->SetStreamData(info);
            texture->SetIsReadable(false);
        }
        written += WriteTextureSeeds(folder, seed.name, *texture, kKindTexture2D, 0);
        DestroyUnregisteredObject(texture);
    }
    // A cubemap, an array and a volume, each through every reader.
    for (int k = kKindCubemap; k <= kKindVolume; ++k)
    {
        const Kind kind = static_cast<Kind>(k);
        Texture* texture = NewOfKind(kind);
        if (kind == kKindCubemap)
            static_cast<Cubemap*>(texture)->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 6, -1,
                                                        nullptr);
        else if (kind == kKindArray)
            static_cast<Texture2DArray*>(texture)->InitTexture(8, 8, 3, kTexFormatRGB565, true);
        else
            static_cast<Texture3D*>(texture)->InitTexture(4, 8, 2, kTexFormatRGBA32, true);
        written += WriteTextureSeeds(folder, "kind" + std::to_string(k), *texture, kind, static_cast<uint8_t>(k << 4));
        DestroyUnregisteredObject(texture);
    }
    // Render textures: default, anti-aliased cube-sized, and a depth target.
    for (int variant = 0; variant < 3; ++variant)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(NewOfKind(kKindRenderTexture));
        if (variant == 1)
        {
            texture->SetWidth(128);
            texture->SetHeight(64);
            texture->SetAntiAliasing(4);
        }
        else if (variant == 2)
        {
            texture->SetColorFormat(kRTFormatDepth);
            texture->SetDepthFormat(kDepthFormatNone);
        }
        written += WriteTextureSeeds(folder, "rendertexture" + std::to_string(variant), *texture, kKindRenderTexture,
                                     0x40);
        DestroyUnregisteredObject(texture);
    }
    return written;
}

// The null device with every texture kind and render-texture capability,
// and the stored trees of every kind.
void Prepare()
{
    static NullGfxDevice* device = new NullGfxDevice();
    SetGfxDevice(device);
    GetGraphicsCapabilities().has2DArrayTextures = true;
    GetGraphicsCapabilities().has3DTextures = true;
    GetGraphicsCapabilities().maxTextureArraySlices = 2048;
    // Render textures up to 4096 in every format, anti-aliased, all kinds.
    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    caps.hasRenderTextures = true;
    caps.maxRenderTextureSize = 4096;
    caps.npotRenderTextureSupport = 2;
    caps.hasCubeRenderTextures = true;
    caps.has3DRenderTextures = true;
    caps.hasMipMappedRenderTextures = true;
    caps.hasMultisampleRenderTargets = true;
    caps.hasNativeDepthRenderTexture = true;
    caps.hasDepthTextures = true;
    for (int i = 0; i < kGfxRenderTextureFormatCount; ++i)
    {
        caps.supportsRenderTextureFormat[i] = true;
        caps.renderTextureSampleMasks[i] = 0x116;
        caps.renderTextureSampleMasksSRGB[i] = 0x116;
    }
    for (uint32_t& mask : caps.depthFormatSampleMasks)
        mask = 0x116;
    CreateTextureIdMap();
    for (int kind = 0; kind < 5; ++kind)
        (void)StoredTree(static_cast<Kind>(kind));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const Reader reader = ReaderFromBits(control);
    const TransferOptions options = (control & 4) != 0 ? kSerializedFileOptionBuiltinResources : 0;
    if ((control & 0x40) != 0)
    {
        RunRenderTexture(data + 1, size - 1, reader, options);
        return 0;
    }
    const Kind kind = static_cast<Kind>((control >> 4) & 3);
    if (kind == kKindArray || kind == kKindVolume)
    {
        RunVolume(data + 1, size - 1, reader, options, kind, (control & 8) != 0);
        return 0;
    }

    Texture2D* texture = static_cast<Texture2D*>(NewOfKind(kind));
    Read(data + 1, size - 1, reader, options, *texture, kind);
    CheckStore(*texture);
    // A stored texture may legitimately ask for storage of up to 2 GiB (a
    // readable one without bytes); the steps below are left out for stores
    // above 16 MiB to keep runs short.
    const SharedTextureData* store = texture->GetTextureData();
    if (store != nullptr && store->GetStorageSize() > (16u << 20))
    {
        DestroyUnregisteredObject(texture);
        return 0;
    }

    // A written texture reads back as itself.
    {
        const std::vector<uint8_t> written = WriteObject(*texture);
        Texture2D* again = static_cast<Texture2D*>(NewOfKind(kind));
        Read(written.data(), written.size(), kReaderBinary, options, *again, kind);
        if (!SameTexture(*texture, *again))
            Fail("a written texture did not read back as itself");
        DestroyUnregisteredObject(again);
    }

    ReadPixelsOf(*texture);
    texture->RebuildMipMap();
    CheckStore(*texture);
    texture->ApplySettings();
    texture->UploadTexture((control & 8) != 0);
    texture->UnloadFromGfxDevice(true);
    DestroyUnregisteredObject(texture);
    return 0;
}
