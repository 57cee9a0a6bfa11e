// Texture2D upload: sizes the device cannot take go through a scaled main
// copy and a padded unscaled one, the upload kinds, the mip skip by the
// global reduction and the device's size limit, and the buffers' references.
#include "Runtime/Textures/Texture2D.h"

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
class Textures_Texture2DUpload : public TextureTest
{
protected:
    // "WxH format F mips M kind K" of a recorded LoadTexture2D.
    static std::string Describe(const RecordedGfxCall* call)
    {
        // In the recorded call argument 0 is the texture id, 2 the pixels, 3 their size in bytes
        // and 4 to 8 the values joined here. Arguments are compared as text, so the expected
        // numbers are strings too.
        const std::vector<RecordedGfxArgument>& a = call->arguments;
        return a[4].text + "x" + a[5].text + " format " + a[6].text + " mips " + a[7].text + " kind " + a[8].text;
    }
};

// Fills every pixel of level 0 of a 4-byte format from its coordinates.
void FillUploadTestPattern(Texture2D& texture)
{
    ImageRef image;
    // A failed ASSERT_TRUE returns from this helper only; the calling test goes on.
    ASSERT_TRUE(texture.GetWritableImageRef(0, 0, image));
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            // Rows are found through GetRowPtr, so the pattern does not rely on their spacing.
            // Coordinates would wrap at 256, but the images filled here are at most 100 pixels
            // wide.
            uint8_t* pixel = image.GetRowPtr(y) + x * 4;
            pixel[0] = static_cast<uint8_t>(x);
            pixel[1] = static_cast<uint8_t>(y);
            pixel[2] = 7;
            pixel[3] = 255;
        }
    }
}
}  // namespace

TEST_F(Textures_Texture2DUpload, SizesTheDeviceCannotTakeGetAScaledMainAndAPaddedUnscaledTexture)
{
    // Without support for other sizes each side goes up to the next power of two: 100 becomes 128
    // and 60 becomes 64.
    Caps().npotSupport = 0;
    Texture2D* texture = MakeTexture2D(100, 60, kTexFormatRGBA32);
    FillUploadTestPattern(*texture);
    const SharedTextureData* store = texture->GetTextureData();
    const std::string main = std::to_string(texture->GetTextureID());
    const std::string unscaled = std::to_string(texture->GetUnscaledIdentity());

    // The device keeps the buffers it is given until it drops them: check
    // their pixels while the upload runs.
    std::vector<std::vector<uint8_t>> uploaded;
    m_Device.scripts.LoadTexture2D = [&](GfxTextureId, int, const void* pixels, size_t size, int, int, int, int,
                                         uint32_t, int, int) {
        const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
        uploaded.emplace_back(bytes, bytes + size);
    };
    // Forgets the calls made while the texture was created, so the counts below belong to this
    // upload alone.
    m_Device.ClearCalls();
    texture->UploadTexture(false);

    std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0]->arguments[0].text, main);
    EXPECT_EQ(Describe(loads[0]), "128x64 format 4 mips 1 kind 19");
    EXPECT_EQ(loads[1]->arguments[0].text, unscaled);
    EXPECT_EQ(Describe(loads[1]), "128x64 format 4 mips 1 kind 3") << "the unscaled upload is never marked readable";
    EXPECT_NE(loads[0]->arguments[2].pointer, store->GetData()) << "copies, not the store";
    EXPECT_TRUE(texture->HasUnscaledTexture());
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetUnscaledIdentity());
    float texelX = 0;
    float texelY = 0;
    texture->GetScriptTexelSize(texelX, texelY);
    // Scripts see the texel size of the 100 x 60 image, although the device holds 128 x 64
    // textures.
    EXPECT_EQ(texelX, 1.0f / 100.0f);
    EXPECT_EQ(texelY, 1.0f / 60.0f);

    // Padded: the image in the first rows and columns, then the last column
    // and the last row repeated.
    ASSERT_EQ(uploaded.size(), 2u);
    const std::vector<uint8_t>& padded = uploaded[1];
    auto paddedPixel = [&](int x, int y) { return padded.data() + (y * 128 + x) * 4; };
    EXPECT_EQ(paddedPixel(42, 17)[0], 42);
    EXPECT_EQ(paddedPixel(42, 17)[1], 17);
    // Column 127 lies in the padding and repeats column 99, the last of 100; row 63 below repeats
    // row 59 in the same way.
    EXPECT_EQ(paddedPixel(127, 17)[0], 99) << "last column repeated";
    EXPECT_EQ(paddedPixel(127, 17)[1], 17);
    EXPECT_EQ(paddedPixel(5, 63)[1], 59) << "last row repeated";
    // Scaled: the constant channel stays, the x ramp spans the new width.
    const std::vector<uint8_t>& scaled = uploaded[0];
    EXPECT_EQ(scaled[(10 * 128 + 64) * 4 + 2], 7);
    // Only the two ends of the row are compared, which holds without knowing the exact weights of
    // the filter.
    EXPECT_LT(scaled[(10 * 128 + 0) * 4 + 0], scaled[(10 * 128 + 127) * 4 + 0]);

    // Both copies went back to the device; the store has one reference.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_DropSharedTextureData), 2);
    EXPECT_EQ(store->GetRefCount(), 1);
    EXPECT_EQ(texture->GetTextureData(), store);

    // Unloading frees both device textures.
    m_Device.ClearCalls();
    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(m_Device.GetCallTexts(),
              (std::vector<std::string>{"FreeTexture(" + main + ")", "FreeTexture(" + unscaled + ")"}));
}

TEST_F(Textures_Texture2DUpload, PaddedUsageUploadsOnlyThePaddedMainTexture)
{
    Caps().npotSupport = 0;
    Texture2D* texture = MakeTexture2D(100, 60, kTexFormatRGBA32);
    texture->SetUsageMode(kTexUsagePadded);
    m_Device.ClearCalls();
    texture->UploadTexture(false);
    std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(Describe(loads[0]), "128x64 format 4 mips 1 kind 19");
    EXPECT_EQ(loads[0]->arguments[9].text, "6");
    EXPECT_FALSE(texture->HasUnscaledTexture());
    // The texel size follows the padded 128 x 64 texture here and not the 100 x 60 image inside
    // it.
    EXPECT_EQ(texture->GetTexelSizeX(), 1.0f / 128.0f);
    EXPECT_EQ(texture->GetTexelSizeY(), 1.0f / 64.0f);
    EXPECT_EQ(texture->GetTextureData()->GetRefCount(), 1) << "the store's extra reference was released";
}

TEST_F(Textures_Texture2DUpload, CompressedSizesTheDeviceCannotTakeScaleToRGBA32AndPadInTheirFormat)
{
    Caps().npotSupport = 0;
    Texture2D* texture = MakeTexture2D(12, 12, kTexFormatETC_RGB4);
    m_Device.ClearCalls();
    texture->UploadTexture(false);
    std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
    ASSERT_EQ(loads.size(), 2u);
    // Scaling changes the format to RGBA32, number 4, while the padded copy keeps the compressed
    // format, number 34.
    EXPECT_EQ(Describe(loads[0]), "16x16 format 4 mips 1 kind 19");
    EXPECT_EQ(Describe(loads[1]), "16x16 format 34 mips 1 kind 3");
    // A 16 x 16 image has 16 blocks of 4 x 4 pixels at 8 bytes each, so 128 bytes are expected.
    EXPECT_EQ(loads[1]->arguments[3].text, std::to_string(CalculateImageSize(16, 16, kTexFormatETC_RGB4)));
}

TEST_F(Textures_Texture2DUpload, UploadKinds)
{
    struct Case
    {
        int flags;
        bool readable;
        bool force;
        bool uploadedBefore;
        const char* kind;
    };
    // The kinds add up from the cases: 1 is in all of them, a first or forced upload adds 2,
    // kCreateUploadOption adds 4 and a readable texture adds 16. A first readable upload is 1 + 2
    // + 16 = 19, and a repeated one that is not readable but has the option is 1 + 4 = 5.
    const Case cases[] = {
        {0, true, false, false, "19"},
        {0, true, false, true, "17"},
        {0, true, true, true, "19"},
        {0, false, false, false, "3"},
        {Texture2D::kCreateUploadOption, true, false, false, "23"},
        {Texture2D::kCreateUploadOption, false, false, true, "5"},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = MakeTexture2D(8, 8, kTexFormatRGBA32, c.flags);
        if (c.uploadedBefore)
            texture->UploadTexture(false);
        // Set after the earlier upload, because uploading a texture that is not readable gives up
        // its store and the second upload would have no pixels to send.
        texture->SetIsReadable(c.readable);
        m_Device.ClearCalls();
        texture->UploadTexture(c.force);
        std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0]->arguments[8].text, c.kind)
            << "flags " << c.flags << " readable " << c.readable << " force " << c.force;
    }
}

TEST_F(Textures_Texture2DUpload, TopLevelsSkippedByReductionAndDeviceLimit)
{
    struct Case
    {
        int size;
        bool mipmapped;
        int reduction;
        int maxTextureSize;
        const char* expected;
    };
    // A reduction of 2 takes 2048 down to 512 and its 12 levels to 10. It stops at 8 x 8, so 16
    // loses one level and 8 none. A limit of 2048 skips the top level of 4096, leaving 12 of 13.
    // Without mips there is no smaller level to use, and a single texel in format 5 is sent
    // instead.
    const Case cases[] = {
        {2048, true, 2, 16384, "512x512 format 1 mips 10 kind 19"},
        {16, true, 2, 16384, "8x8 format 1 mips 4 kind 19"},
        {8, true, 2, 16384, "8x8 format 1 mips 4 kind 19"},
        {4096, true, 0, 2048, "2048x2048 format 1 mips 12 kind 19"},
        {4096, false, 0, 2048, "1x1 format 5 mips 1 kind 19"},
    };
    for (const Case& c : cases)
    {
        Caps().maxTextureSize = c.maxTextureSize;
        // The reduction is global, so each case sets it anew before its texture is made.
        Texture::SetGlobalMipReduction(c.reduction, false);
        Texture2D* texture =
            MakeTexture2D(c.size, c.size, kTexFormatAlpha8, c.mipmapped ? Texture2D::kCreateMipmaps : 0);
        m_Device.ClearCalls();
        texture->UploadTexture(false);
        std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(Describe(loads[0]), c.expected) << c.size << " reduction " << c.reduction;
        if (c.size == 4096 && !c.mipmapped)
        {
            const uint8_t* texel = static_cast<const uint8_t*>(loads[0]->arguments[2].pointer);
            EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4), (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
        }
        // Frees the texture before the next case; a 4096 x 4096 Alpha8 image alone takes 16 MB.
        DeleteObject(texture);
    }
}

TEST_F(Textures_Texture2DUpload, ExtractImagePicksTheBestLevelAndPadsOrScales)
{
    LogCapture log;
    Texture2D* texture = MakeTexture2D(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    FillUploadTestPattern(*texture);
    // The pattern was written to level 0 only; this carries it into the smaller levels, one of
    // which is compared below.
    texture->RebuildMipMap();

    // An 8 x 8 destination takes level 1 as it is.
    ImageBuffer half(8, 8, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(half, kImageBlitCopy, 0));
    ImageRef level1;
    ASSERT_TRUE(texture->GetTextureData()->GetImageRef(0, 1, level1));
    EXPECT_EQ(std::memcmp(half.GetImageData(), level1.GetImageData(), 8 * 8 * 4), 0);

    // A 20 x 16 destination gets level 0 with its last column repeated.
    ImageBuffer wide(20, 16, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(wide, kImageBlitCopy, 0));
    // Column 19 lies beyond the 16 source columns, so it repeats column 15, whose first channel
    // holds its x coordinate.
    EXPECT_EQ(wide.GetRowPtr(3)[19 * 4], 15);

    // Images the store does not hold, and a texture without a store.
    EXPECT_FALSE(texture->ExtractImage(wide, kImageBlitCopy, 1));
    EXPECT_FALSE(texture->ExtractImage(wide, kImageBlitCopy, -1));
    // The upload of a texture that is no longer readable drops the store, so the next extraction
    // has no pixels to read.
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    EXPECT_FALSE(texture->ExtractImage(wide, kImageBlitCopy, 0));
    // Three extractions fail but only one message is logged: image indexes out of range are
    // refused silently, a missing store is reported.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Texture is not accessible."}));
}
