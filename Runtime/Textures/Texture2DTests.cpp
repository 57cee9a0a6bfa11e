// Texture2D: creation from code, the device size rule, the pixel store and
// its copy on write, the mip rebuild, and the upload straight from the store.
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

using namespace texturetest;

namespace
{
// Checks a texture's life on the processor and device sides, from its creation through storage
// sizes and mip rebuilds to upload, unload and deletion. Creation settles the device size, level
// count and pixel store; an upload then passes a pointer into that store to the recording device,
// which holds a reference until it drops it. Tests change the device caps before they create
// textures or ask for sizes, and clear the recorded calls just before the step they examine, so
// exact call lists cover that step alone. Texture ids are turned into text before deletion, since
// the object cannot be asked afterwards.
class Textures_Texture2D : public TextureTest
{
};

// Only the address is used, as a non-null native texture pointer. These tests do not read or write
// the value.
int NativeHandleStandIn = 0;
}  // namespace

TEST_F(Textures_Texture2D, InitTextureRefusesOutOfRangeSizesAndInvalidFormats)
{
    LogCapture log;
    Texture2D* texture = Make<Texture2D>();
    struct Case
    {
        int width;
        int height;
        TextureFormat format;
        const char* message;  // null: refused silently
    };
    // 16385 is one above the largest size accepted. The format rows use a good size, so the format
    // alone causes their refusal.
    const Case cases[] = {
        {16385, 4, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 16385, kTexFormatRGBA32, "Texture has out of range width / height"},
        {-1, 4, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 4, 0, "TextureFormat is invalid!"},
        {4, 4, kTexFormatRGBFloat, "TextureFormat is invalid!"},
        {4, 4, 1000, "TextureFormat is invalid!"},
        // 16384 x 16384 floats take 4 GiB: refused without a message.
        {16384, 16384, kTexFormatRGBAFloat, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " + std::to_string(c.format));
        log.Clear();
        // The same texture serves all the rows. A refusal must leave it untouched, or the checks
        // on width and store would fail in a later row.
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format, 0, 1, -1, nullptr));
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.message}));
        }
        else
        {
            EXPECT_TRUE(log.Messages().empty());
        }
        EXPECT_EQ(texture->GetWidth(), 0) << "unchanged";
        EXPECT_EQ(texture->GetTextureData(), nullptr);
    }
    if (!log.Entries().empty())
    {
        EXPECT_EQ(log.Entries()[0].type, LogType_Error);
    }

    // 16384 is in range (a native texture, so nothing is allocated).
    EXPECT_TRUE(texture->InitTexture(16384, 16384, kTexFormatRGBA32, 0, 1, -1, &NativeHandleStandIn));
}

TEST_F(Textures_Texture2D, FullChainSizesFollowTheDevicesNonPowerOfTwoSupport)
{
    // In these tests 2 means full support for sizes that are not powers of two, 1 restricted
    // support and 0 none.
    Caps().npotSupport = 2;
    Texture2D* full = MakeTexture2D(100, 100, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    EXPECT_EQ(full->GetGPUWidth(), 100);
    EXPECT_EQ(full->GetGPUHeight(), 100);
    // 100 halves, rounding down, to 50, 25, 12, 6, 3 and 1, which makes 7 levels.
    EXPECT_EQ(full->GetMipmapCount(), 7);
    EXPECT_TRUE(full->CanUseNonPowerOfTwo());
    EXPECT_FALSE(full->IsPowerOfTwo());
    EXPECT_EQ(full->GetDimension(), 2);
    EXPECT_FLOAT_EQ(full->GetTexelSizeX(), 1.0f / 100.0f);

    Caps().npotSupport = 1;
    Texture2D* restricted = MakeTexture2D(100, 100, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    // Under restricted support a mipmapped 100 is raised to the next power of two, 128. The device
    // chain then has 8 levels, one more than the 100 x 100 source can fill.
    EXPECT_EQ(restricted->GetGPUWidth(), 128);
    EXPECT_EQ(restricted->GetGPUHeight(), 128);
    EXPECT_EQ(restricted->GetMipmapCount(), 8);
    EXPECT_FALSE(restricted->CanUseNonPowerOfTwo());
    // The texel size follows the device size of 128, not the 100 the texture was created with.
    EXPECT_FLOAT_EQ(restricted->GetTexelSizeX(), 1.0f / 128.0f);
    const SharedTextureData* store = restricted->GetTextureData();
    ASSERT_NE(store, nullptr);
    const int sevenLevels = CalculateMipMapsSize(100, 100, kTexFormatRGBA32, 7);
    // The seven levels hold 10000 + 2500 + 625 + 144 + 36 + 9 + 1 = 13315 pixels, or 53260 bytes.
    // The image size leaves out the spare pixel; the storage size, 53264, includes it.
    EXPECT_EQ(store->GetImageSize(), sevenLevels);
    EXPECT_EQ(store->GetMipCount(), 8);
    EXPECT_EQ(store->GetStorageSize(), static_cast<size_t>(sevenLevels) + 4) << "one spare pixel";
    // The eighth level (1 x 1) is the spare pixel.
    ImageRef last;
    ASSERT_TRUE(store->GetImageRef(0, 7, last));
    EXPECT_EQ(last.GetImageData(), store->GetData() + sevenLevels);
    // The loop runs to the storage size rather than the image size, so it covers the spare pixel
    // too.
    for (size_t i = 0; i < store->GetStorageSize(); ++i)
        ASSERT_EQ(store->GetData()[i], 0) << "zero-filled";

    // Not mipmapped, restricted support takes the size as it is.
    Texture2D* plain = MakeTexture2D(100, 60, kTexFormatRGBA32);
    EXPECT_EQ(plain->GetGPUWidth(), 100);
    EXPECT_EQ(plain->GetMipmapCount(), 1);
    EXPECT_TRUE(plain->CanUseNonPowerOfTwo());
    EXPECT_EQ(plain->GetTextureData()->GetImageSize(), 100 * 60 * 4);
}

TEST_F(Textures_Texture2D, DeviceSizeRuleTable)
{
    // One row sets the device caps, then gives the size asked for and the two expected answers:
    // the device size, and whether sizes that are not powers of two are taken.
    struct Case
    {
        int npot;
        bool compressedNeedsPOT;
        int size;
        bool mipmapped;
        TextureFormat format;
        int gpu;
        bool takesNPOT;
    };
    // A size of 30 rounds to 32 both by 4 x 4 blocks and by powers of two, so the last column
    // tells the two apart. 36 is already a multiple of 4, so its result of 64 can only come from
    // the power of two rule. 64 stays 64 even without support.
    const Case cases[] = {
        {2, false, 30, true, kTexFormatDXT1, 32, true},    // rounded to blocks only
        {2, false, 30, false, kTexFormatRGBA32, 30, true},
        {1, false, 30, true, kTexFormatRGBA32, 32, false},
        {1, false, 30, false, kTexFormatRGBA32, 30, true},
        {1, false, 30, false, kTexFormatDXT5, 32, true},
        {1, true, 36, false, kTexFormatDXT5, 64, false},   // compressed must be powers of two
        {1, true, 36, false, kTexFormatRGBA32, 36, true},
        {0, false, 30, false, kTexFormatRGBA32, 32, false},
        {0, false, 64, true, kTexFormatRGBA32, 64, false},
        {2, false, 100, true, -1, 100, true},              // -1 counts as ARGB32
        {2, false, 0, true, kTexFormatRGBA32, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("npot " + std::to_string(c.npot) + " size " + std::to_string(c.size) + " format " +
                     std::to_string(c.format));
        // The caps have to be set before the two static functions are called, because their
        // answers depend on them.
        Caps().npotSupport = c.npot;
        Caps().compressedTexturesNeedPowerOfTwo = c.compressedNeedsPOT;
        EXPECT_EQ(Texture2D::GetGPUSize(c.size, c.mipmapped, c.format), c.gpu);
        EXPECT_EQ(Texture2D::DeviceTakesNonPowerOfTwo(c.format, c.mipmapped), c.takesNPOT);
    }

    // Set again so that the part below does not depend on which row comes last in the table.
    Caps().npotSupport = 2;
    Caps().compressedTexturesNeedPowerOfTwo = false;
    Texture2D* compressed = MakeTexture2D(30, 30, kTexFormatDXT1);
    EXPECT_EQ(compressed->GetGPUWidth(), 32);
    EXPECT_EQ(compressed->GetGPUHeight(), 32);
    // 30 x 30 takes 8 x 8 blocks of 8 bytes, 512 bytes in all, which already covers the 32 x 32
    // device size.
    EXPECT_EQ(compressed->GetTextureData()->GetStorageSize(), static_cast<size_t>(CalculateImageSize(30, 30, kTexFormatDXT1)))
        << "compressed stores have no spare pixel";
}

TEST_F(Textures_Texture2D, ExplicitMipCountsAndCreationFlags)
{
    // An explicit count within the device chain is kept; outside it gives 1.
    Texture2D* texture = MakeTexture2D(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 3);
    EXPECT_EQ(texture->GetMipmapCount(), 3);
    // With the mipmap flag the store is sized for the full chain even though three levels are
    // named: 341 pixels, or 1364 bytes, where three levels alone would take 1344.
    EXPECT_EQ(texture->GetTextureData()->GetImageSize(), CalculateImageMipMapSize(16, 16, kTexFormatRGBA32));
    // A 16 x 16 chain has 5 levels (16, 8, 4, 2, 1), so a count of 6 is outside it. The call still
    // succeeds, with a single level.
    EXPECT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, 6, nullptr));
    EXPECT_EQ(texture->GetMipmapCount(), 1);
    // Without the mipmap flag the image still holds every level its count names.
    EXPECT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 3, nullptr));
    EXPECT_EQ(texture->GetMipmapCount(), 3);
    // Without the flag the size is that of the three named levels: 256 + 64 + 16 = 336 pixels, or
    // 1344 bytes.
    EXPECT_EQ(texture->GetTextureData()->GetImageSize(), CalculateMipMapsSize(16, 16, kTexFormatRGBA32, 3));
    ImageRef level2;
    EXPECT_TRUE(texture->GetTextureData()->GetImageRef(0, 2, level2));

    // Storage not cleared on request.
    EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatAlpha8, Texture2D::kCreateDontClear, 1, -1, nullptr));
    EXPECT_EQ(texture->GetCreationFlags(), Texture2D::kCreateDontClear);
    // The contents of uncleared storage are not defined, so the test checks that it exists and
    // does not look at the bytes.
    EXPECT_TRUE(texture->GetTextureData()->HasStorage());
}

TEST_F(Textures_Texture2D, NativeTexturesAreAdoptedAndHaveNoStore)
{
    Texture2D* texture = Make<Texture2D>();
    m_Device.ClearCalls();
    // The flags passed are 0. The non-null pointer alone makes the texture external, as the
    // creation flags show below.
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, -1, &NativeHandleStandIn));
    EXPECT_EQ(m_Device.GetCallNames(), (std::vector<std::string>{"AdoptExternalTexture"}));
    EXPECT_EQ(m_Device.GetCallTexts()[0], "AdoptExternalTexture(" + std::to_string(texture->GetTextureID()) + ", ptr, 2)");
    EXPECT_EQ(texture->GetCreationFlags(), Texture2D::kCreateExternalNative);
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 64);
    EXPECT_EQ(texture->GetGPUHeight(), 32);

    // Unloading forgets the native texture.
    m_Device.ClearCalls();
    texture->UnloadFromGfxDevice(false);
    // The call list has no FreeTexture: the device drops its record and does not free a native
    // texture it did not create.
    EXPECT_EQ(m_Device.GetCallNames(), (std::vector<std::string>{"ForgetExternalTexture"}));

    // So does destroying one: the device's record of the native texture
    // goes with the texture (it stayed in the device's map before).
    Texture2D* destroyed = Make<Texture2D>();
    ASSERT_TRUE(destroyed->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, &NativeHandleStandIn));
    // Built before the deletion, while the object can still give its id.
    const std::string forget = "ForgetExternalTexture(" + std::to_string(destroyed->GetTextureID()) + ") -> true";
    m_Device.ClearCalls();
    DeleteObject(destroyed);
    const std::vector<std::string> calls = m_Device.GetCallTexts();
    // Deleting a texture makes other device calls as well, such as giving back its ids, so this
    // one is counted instead of comparing the whole list.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), forget), 1) << ::testing::PrintToString(calls);
}

TEST_F(Textures_Texture2D, ImageViewsNeedStorageAndAnUncompressedFormat)
{
    Texture2D* compressed = MakeTexture2D(8, 8, kTexFormatDXT5);
    ImageRef view;
    // Block-compressed data has no single pixels to address, so there is no image view even though
    // the store has its bytes.
    EXPECT_FALSE(compressed->GetTextureData()->GetImageRef(0, 0, view));
    // This store knows its sizes (8 x 8 x 4 = 256 bytes) but has no memory behind them, so a view
    // would have nothing to point at.
    SharedTextureData sizesOnly(kMemTexture, 8, 8, kTexFormatRGBA32, 256, 1, 1, false, false);
    EXPECT_FALSE(sizesOnly.GetImageRef(0, 0, view));
    EXPECT_FALSE(sizesOnly.HasStorage());
    EXPECT_EQ(sizesOnly.GetRefCount(), 1);

    Texture2D* texture = MakeTexture2D(8, 4, kTexFormatRGB24, Texture2D::kCreateMipmaps);
    ASSERT_TRUE(texture->GetTextureData()->GetImageRef(0, 1, view));
    EXPECT_EQ(view.GetWidth(), 4);
    EXPECT_EQ(view.GetHeight(), 2);
    // Level 1 is 4 x 2 pixels at 3 bytes each, so rows are 12 bytes with no padding. It starts
    // after the 96 bytes of level 0.
    EXPECT_EQ(view.GetRowBytes(), 12);
    EXPECT_EQ(view.GetImageData(), texture->GetTextureData()->GetData() + 8 * 4 * 3);
    EXPECT_FALSE(texture->GetTextureData()->GetImageRef(1, 0, view)) << "one image";
    // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so the last valid index is 3.
    EXPECT_FALSE(texture->GetTextureData()->GetImageRef(0, 4, view)) << "four levels";

    Texture2D* empty = Make<Texture2D>();
    EXPECT_FALSE(empty->GetWritableImageRef(0, 0, view));
}

TEST_F(Textures_Texture2D, RebuildingMipsCopiesAStoreAPendingUploadHolds)
{
    Texture2D* texture = MakeTexture2D(4, 4, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    ImageRef top;
    ASSERT_TRUE(texture->GetWritableImageRef(0, 0, top));
    // A checkerboard of 200 and 100, the same in all four channels, so the averages below do not
    // depend on channel order.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memset(top.GetRowPtr(y) + x * 4, (x + y) % 2 == 0 ? 200 : 100, 4);

    // The device still holds the store for an upload.
    SharedTextureData* pending = const_cast<SharedTextureData*>(texture->GetTextureData());
    // Now there are two references, the texture's and this one, so the store may not be written in
    // place.
    pending->AddRef();
    // Copied up to the storage size, so that a change anywhere in the held store would show, spare
    // pixel included.
    std::vector<uint8_t> before(pending->GetData(), pending->GetData() + pending->GetStorageSize());

    texture->RebuildMipMap();
    const SharedTextureData* rebuilt = texture->GetTextureData();
    ASSERT_NE(rebuilt, pending);
    EXPECT_EQ(rebuilt->GetMemoryLabel(), kMemTexture);
    EXPECT_EQ(pending->GetRefCount(), 1) << "the texture let go of it";
    EXPECT_EQ(std::vector<uint8_t>(pending->GetData(), pending->GetData() + pending->GetStorageSize()), before);
    ImageRef level1;
    ASSERT_TRUE(rebuilt->GetImageRef(0, 1, level1));
    // Any 2 x 2 block of the checkerboard has two pixels of each value: (200 + 100 + 100 + 200) /
    // 4 = 150.
    EXPECT_EQ(level1.GetImageData()[0], 150) << "averaged from level 0";
    // This gives back the last reference, so the old store must not be used after this line.
    pending->Release(kMemTexture);

    // A private store is rebuilt in place.
    const SharedTextureData* own = texture->GetTextureData();
    texture->RebuildMipMap();
    EXPECT_EQ(texture->GetTextureData(), own);
}

TEST_F(Textures_Texture2D, RebuildingMipsOfCompressedTexturesIsRefused)
{
    LogCapture log;
    Texture2D* texture = MakeTexture2D(8, 8, kTexFormatDXT1, Texture2D::kCreateMipmaps);
    const SharedTextureData* store = texture->GetTextureData();
    texture->RebuildMipMap();
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"}));
    // The refusal comes before any copy, so the texture still has the same store.
    EXPECT_EQ(texture->GetTextureData(), store);

    // Without mips and without the flag nothing happens at all.
    log.Clear();
    Texture2D* plain = MakeTexture2D(8, 8, kTexFormatDXT1);
    plain->RebuildMipMap();
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(Textures_Texture2D, UploadGoesStraightFromTheStoreAndSkipsTopLevels)
{
    Texture2D* texture = MakeTexture2D(64, 64, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    // Kept for comparing pointers later. It stays valid because the texture is readable and so
    // keeps its store after uploading.
    const SharedTextureData* store = texture->GetTextureData();
    const std::string id = std::to_string(texture->GetTextureID());
    m_Device.ClearCalls();
    texture->UploadTexture(false);
    std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]->arguments[2].pointer, store->GetData()) << "no copy";
    // The arguments run from id, dimension and data to byte count, width, height, format, level
    // count and upload flags. 64 x 64 has 7 levels.
    EXPECT_EQ(loads[0]->ToString(), "LoadTexture2D(" + id + ", 2, ptr, " + std::to_string(store->GetImageSize()) +
                                        ", 64, 64, 4, 7, 19, 0, 0)");
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_ApplyTextureSampling)[0]->ToString(),
              "ApplyTextureSampling(" + id + ", 2, 1, 0, 1, 0, true, 2, 0)");
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_DropSharedTextureData), 1);
    // The device takes a reference for the upload and drops it when done. One left over would make
    // the next write copy the store for nothing.
    EXPECT_EQ(store->GetRefCount(), 1) << "the device's reference went back";
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetTextureData(), store) << "readable textures keep their pixels";

    // A second upload updates; a reduction of 2 starts at 16 x 16.
    Texture::SetGlobalMipReduction(2, false);
    m_Device.ClearCalls();
    texture->UploadTexture(false);
    // The two skipped levels take (64 x 64 + 32 x 32) * 4 = 20480 bytes. The upload starts that
    // far into the store, and its byte count shrinks by the same amount.
    const size_t skipped = static_cast<size_t>(CalculateMipMapsSize(64, 64, kTexFormatRGBA32, 2));
    loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]->arguments[2].pointer, store->GetData() + skipped);
    // Five levels are left, from 16 down to 1. The flags are 17 where the first upload sent 19, as
    // this one updates an existing device texture.
    EXPECT_EQ(loads[0]->ToString(), "LoadTexture2D(" + id + ", 2, ptr, " +
                                        std::to_string(store->GetImageSize() - skipped) + ", 16, 16, 4, 5, 17, 0, 0)");

    // A 16 x 16 texture stops at 8 x 8; an 8 x 8 one stays whole.
    Texture2D* small = MakeTexture2D(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    Texture2D* smallest = MakeTexture2D(8, 8, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    m_Device.ClearCalls();
    small->UploadTexture(false);
    smallest->UploadTexture(false);
    loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0]->arguments[4].text + "x" + loads[0]->arguments[5].text, "8x8");
    EXPECT_EQ(loads[1]->arguments[4].text + "x" + loads[1]->arguments[5].text, "8x8");
    // All four levels, 8, 4, 2 and 1, are sent, so nothing was skipped.
    EXPECT_EQ(loads[1]->arguments[7].text, "4");
}

TEST_F(Textures_Texture2D, TooLargeForTheDeviceAtEveryLevelBecomesOneTexel)
{
    // Half the texture size, so the mipmapped texture can fall back on its 32 x 32 level while the
    // one without mips has nothing smaller.
    Caps().maxTextureSize = 32;
    Texture2D* mipmapped = MakeTexture2D(64, 64, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    Texture2D* single = MakeTexture2D(64, 64, kTexFormatRGBA32);
    m_Device.ClearCalls();
    mipmapped->UploadTexture(false);
    single->UploadTexture(false);
    std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0]->arguments[4].text, "32") << "starts at level 1";
    // 64 x 64 has 7 levels; without the first, 6 remain.
    EXPECT_EQ(loads[0]->arguments[7].text, "6");
    // The device gets a 1 x 1 image of 4 bytes in place of the store's data, so the upload still
    // leaves a usable device texture.
    EXPECT_EQ(loads[1]->arguments[3].text + " " + loads[1]->arguments[4].text + "x" + loads[1]->arguments[5].text +
                  " format " + loads[1]->arguments[6].text + " mips " + loads[1]->arguments[7].text,
              "4 1x1 format 5 mips 1");
    const uint8_t* texel = static_cast<const uint8_t*>(loads[1]->arguments[2].pointer);
    // The bytes are read after UploadTexture has returned, so the one-texel image has to outlive
    // the call.
    EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4), (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
}

TEST_F(Textures_Texture2D, UnreadableTexturesDropTheirPixelsAndPinnedOnesStay)
{
    LogCapture log;
    Texture2D* texture = MakeTexture2D(8, 8, kTexFormatRGBA32);
    // This must come before the upload, which decides by this flag whether the store is kept.
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    EXPECT_FALSE(texture->HasReloadSource()) << "a run-time texture has no file";

    // Nothing to upload any more.
    texture->UploadTexture(true);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"No texture data available to upload"}));

    // Unloading frees the device texture; a pinned one stays unless forced.
    Texture2D* pinned = MakeTexture2D(8, 8, kTexFormatRGBA32);
    pinned->UploadTexture(false);
    pinned->SetPinned(true);
    // This texture is still readable and has its store. Being pinned is enough for it to report no
    // reload source.
    EXPECT_FALSE(pinned->HasReloadSource());
    m_Device.ClearCalls();
    // Neither the unforced unload nor the upload that follows may reach the device, so one call
    // list covers both.
    pinned->UnloadFromGfxDevice(false);
    pinned->UploadToGfxDevice();
    EXPECT_TRUE(m_Device.GetCalls().empty());
    pinned->UnloadFromGfxDevice(true);
    EXPECT_EQ(m_Device.GetCallTexts(),
              (std::vector<std::string>{"FreeTexture(" + std::to_string(pinned->GetTextureID()) + ")"}));
    EXPECT_FALSE(pinned->IsUploaded());
}

TEST_F(Textures_Texture2D, CleanUpFreesDeviceTexturesAndBothIdentities)
{
    Texture2D* texture = MakeTexture2D(8, 8, kTexFormatRGBA32);
    texture->UploadTexture(false);
    // Both ids are taken as text before the deletion, as the expected calls need them afterwards.
    const std::string main = std::to_string(texture->GetTextureID());
    const std::string unscaled = std::to_string(texture->GetUnscaledIdentity());
    m_Device.ClearCalls();
    DeleteObject(texture);
    // The order is part of the check: the device texture is freed while its id is still reserved,
    // and only then are the two ids given back.
    EXPECT_EQ(m_Device.GetCallTexts(), (std::vector<std::string>{"FreeTexture(" + main + ")", "FreeTextureId(" + unscaled + ")",
                                                                 "FreeTextureId(" + main + ")"}));
}

TEST_F(Textures_Texture2D, SamplingSettingsReachTheDeviceOnlyWhileUploaded)
{
    // Settings sent for a texture the device has never seen would make a
    // device texture that nothing frees: a texture that is never uploaded
    // leaves no trace on the device, from creation to deletion.
    Texture2D* never = MakeTexture2D(8, 8, kTexFormatRGBA32);
    m_Device.ClearCalls();
    never->SetFilterMode(0);
    never->SetWrapMode(1);
    never->SetAnisoLevel(3);
    DeleteObject(never);
    // The two calls give back the texture's ids. No FreeTexture is expected, as no device texture
    // was ever made.
    EXPECT_EQ(m_Device.GetCallNames(), (std::vector<std::string>{"FreeTextureId", "FreeTextureId"}));

    Texture2D* texture = MakeTexture2D(8, 8, kTexFormatRGBA32);
    texture->SetFilterMode(0);
    texture->UploadTexture(false);
    m_Device.ClearCalls();
    texture->SetFilterMode(2);
    // While uploaded, a change of setting goes to the device at once, without a new upload of the
    // pixels.
    ASSERT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 1);
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_ApplyTextureSampling)[0]->arguments[0].text,
              std::to_string(texture->GetTextureID()));

    // Unloaded, the settings wait for the next upload, which applies them.
    texture->UnloadFromGfxDevice(false);
    m_Device.ClearCalls();
    texture->SetWrapMode(1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 0);
    texture->UploadToGfxDevice();
    ASSERT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 1);
    // Argument 3 is the wrap mode. It was set while the texture was unloaded, so the 1 shows that
    // the texture had kept it.
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_ApplyTextureSampling)[0]->arguments[3].text, "1");
}

TEST_F(Textures_Texture2D, AQualityChangeReuploadsTexture2DsFromTheirStores)
{
    Texture2D* texture = MakeTexture2D(32, 32, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    // Waking the texture uploads it. The quality change below needs a texture that is already on
    // the device.
    texture->AwakeFromLoad(kAwakeFromLoadClone);
    ASSERT_TRUE(texture->IsUploaded());
    m_Device.ClearCalls();
    Texture::SetGlobalMipReduction(1, true);
    // The old device texture is freed first, because the new one has a different size. The store
    // is then sent from level 1, sampling is applied, the store reference dropped and the label
    // set.
    EXPECT_EQ(m_Device.GetCallNames(),
              (std::vector<std::string>{"FreeTexture", "LoadTexture2D", "ApplyTextureSampling", "DropSharedTextureData",
                                        "LabelTexture"}));
    // A reduction of 1 skips the 32 x 32 level, so the width sent is 16.
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_LoadTexture2D)[0]->arguments[4].text, "16");
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_LoadTexture2D)[0]->arguments[8].text, "19") << "a forced upload creates";
}
