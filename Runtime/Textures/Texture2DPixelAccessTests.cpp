// Texture2D pixel access: the access check, samples, rectangles, whole
// levels, ReadPixels and Apply.
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

using namespace texturetest;

namespace
{
// Checks how a texture's pixels are read and written in memory and how render target pixels reach
// them, using a device that records its calls. Tests create textures through the fixture, call the
// accessors, then compare results, captured log texts and recorded device calls. Whole message
// lists are compared, so the order of the refused calls matters. Accessors work on the texture's
// shared store, which is copied before a write while something else holds it. Messages that are
// logged once are forgotten before each test, so a text used up in one can appear in the next.
class Textures_Texture2DPixelAccess : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ClearLogOnceMessages();
    }
};
}  // namespace

TEST_F(Textures_Texture2DPixelAccess, AccessCheckTextsAreLoggedOncePerTexture)
{
    LogCapture log;
    Texture2D* empty = Make<Texture2D>();
    empty->SetName("empty");
    // A width of 0 makes a texture that was initialised but has no area, a different refusal from
    // the texture above, which was never initialised.
    Texture2D* degenerate = MakeTexture2D(0, 4, kTexFormatRGBA32);
    degenerate->SetName("flat");
    Texture2D* unreadable = MakeTexture2D(4, 4, kTexFormatRGBA32);
    unreadable->SetName("gone");
    // Readability has to be cleared before the upload, because the upload is what drops the pixels
    // of an unreadable texture.
    unreadable->SetIsReadable(false);
    unreadable->UploadTexture(false);

    ColorRGBAf colors[16];
    // Both rounds are refused, yet three messages are expected rather than six: the second round
    // returns false without logging again.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_FALSE(empty->GetPixels(0, 0, 1, 1, 0, colors, 0));
        EXPECT_FALSE(degenerate->GetPixels(0, 0, 1, 1, 0, colors, 0));
        EXPECT_FALSE(unreadable->GetPixels(0, 0, 1, 1, 0, colors, 0));
    }
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "Texture 'empty' has no data", "Texture 'flat' is degenerate (dimensions 0x4)",
                  "Texture 'gone' is not readable, the texture memory can not be accessed from scripts. You can make "
                  "the texture readable in the Texture Import Settings."}));

    // A zero-sized rectangle answers true silently, even when unreadable.
    log.Clear();
    // Width 0 is answered before the access check. The return value shows this, since the text for
    // 'gone' was already used up above.
    EXPECT_TRUE(unreadable->GetPixels(0, 0, 0, 4, 0, colors, 0));
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(Textures_Texture2DPixelAccess, LevelAndImageRefusals)
{
    LogCapture log;
    Texture2D* texture = MakeTexture2D(4, 4, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    // A byte copy of the whole chain, taken before the refused writes. The colors written below
    // are 0.5 in each channel, so a stray write would change bytes of the zero-filled store.
    const std::vector<uint8_t> before(texture->GetTextureData()->GetData(),
                                      texture->GetTextureData()->GetData() + texture->GetTextureData()->GetImageSize());
    ColorRGBAf colors[16];
    for (ColorRGBAf& c : colors)
        c = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);

    // A 4 x 4 chain has levels 4, 2 and 1, so 3 is the first level out of range. The next call has
    // a good level but names image 1 of a texture with one image.
    texture->SetPixels(0, 0, 1, 1, 16, colors, 3, 0);
    texture->SetPixels(0, 0, 1, 1, 16, colors, 0, 1);
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, -1, colors, 0));
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, colors, 2));
    const ColorRGBAf sample = texture->GetPixelBilinear(1, 0.5f, 0.5f);
    // A refused sample still has to return a color, and that color is opaque white.
    EXPECT_EQ(sample, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Invalid mip level", "SetPixels called on an undefined image (valid values are 0 - 0",
                                  "Invalid mip level", "GetPixels called on an undefined image (valid values are 0 - 0",
                                  "GetPixelBilinear called on an undefined image (valid values are 0 - 0"}));
    EXPECT_EQ(std::vector<uint8_t>(texture->GetTextureData()->GetData(),
                                   texture->GetTextureData()->GetData() + texture->GetTextureData()->GetImageSize()),
              before)
        << "nothing written";
}

TEST_F(Textures_Texture2DPixelAccess, WritesGoToAPrivateStoreAndReadBack)
{
    Texture2D* texture = MakeTexture2D(4, 4, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    const SharedTextureData* held = texture->GetTextureData();
    // With this second reference the store counts as shared, so SetPixels must copy it before
    // writing. The test owns the reference and has to release it itself.
    const_cast<SharedTextureData*>(held)->AddRef();  // as a pending upload holds it

    ColorRGBAf colors[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                            ColorRGBAf(1, 1, 1, 0)};
    texture->SetPixels(1, 2, 2, 2, 4, colors, 0, 0);
    EXPECT_NE(texture->GetTextureData(), held) << "the held store is not written";
    const_cast<SharedTextureData*>(held)->Release(kMemTexture);

    ColorRGBAf read[4];
    ASSERT_TRUE(texture->GetPixels(1, 2, 2, 2, 0, read, 0));
    // Exact comparison works here because the channels are 0 or 1, which 8-bit storage holds
    // without rounding.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read[i], colors[i]) << i;
    ColorRGBA32 read32[4];
    ASSERT_TRUE(texture->GetPixels32Rect(1, 2, 2, 2, 0, read32, 0));
    // Index 2 is the first pixel of the second row, the blue one at (1, 3).
    EXPECT_EQ(read32[2].b, 255);

    // A whole level of image 0, with the capacity checked.
    LogCapture log;
    std::vector<ColorRGBA32> level(16);
    // Level 0 has 4 x 4 = 16 pixels, so a capacity of 15 is refused and 16 is enough.
    EXPECT_FALSE(texture->GetPixels32(0, level.data(), 15));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4"}));
    ASSERT_TRUE(texture->GetPixels32(0, level.data(), 16));
    // Rows are 4 pixels wide, so (1, 2) is index 2 * 4 + 1 = 9, where the red pixel was written.
    EXPECT_EQ(level[2 * 4 + 1].r, 255);
    EXPECT_FALSE(texture->GetPixels32(3, level.data(), 16)) << "a level the store does not hold";

    // Exact: only with the level's pixel count.
    std::vector<ColorRGBA32> exact(4, ColorRGBA32(9, 9, 9, 9));
    // Level 1 is 2 x 2, so the count must be 4. With 3 nothing is copied and the marker value 9
    // survives; with 4 it is overwritten.
    texture->GetPixels32Exact(1, exact.data(), 3);
    EXPECT_EQ(exact[0].r, 9);
    texture->GetPixels32Exact(1, exact.data(), 4);
    EXPECT_NE(exact[0].r, 9);
    // A count of 1 would suit a 1 x 1 level, so the count alone does not rule out level 7. The
    // call just has to return.
    texture->GetPixels32Exact(7, exact.data(), 1);
}

TEST_F(Textures_Texture2DPixelAccess, GetPixels32DecodesCompressedLevels)
{
    // Level 2 of an 8 x 8 ETC texture is 2 x 2 pixels: taken as one 4 x 4 block
    // and cut to the block size.
    Texture2D* texture = MakeTexture2D(8, 8, kTexFormatETC_RGB4, Texture2D::kCreateMipmaps);
    LogCapture log;
    std::vector<ColorRGBA32> pixels(16);
    // Level 0 has 64 pixels, so the 16 that are enough for level 2 are refused here.
    EXPECT_FALSE(texture->GetPixels32(0, pixels.data(), 16));
    std::vector<ColorRGBA32> all(64);
    EXPECT_TRUE(texture->GetPixels32(0, all.data(), 64));
    // ETC_RGB4 stores no alpha, so decoding has to fill it in as opaque.
    EXPECT_EQ(all[0].a, 255);
    EXPECT_TRUE(texture->GetPixels32(2, pixels.data(), 16));
}

TEST_F(Textures_Texture2DPixelAccess, ReadPixelsChecksFormatBoundsAndClipsToTheTexture)
{
    // A render texture is the current target.
    GfxRenderSurface target = {};
    // The callback refers to the local surface, which therefore has to outlive the ReadPixels
    // calls below.
    m_Device.scripts.GetBoundColorSurface = [&](int) { return &target; };
    LogCapture log;
    Texture2D* rgba = MakeTexture2D(16, 16, kTexFormatRGBA32);
    rgba->ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
    Texture2D* texture = MakeTexture2D(16, 16, kTexFormatARGB32);
    // Column 16 is the first one outside a 16 pixel wide texture, so no part of the rectangle can
    // land in it.
    texture->ReadPixels(0, 0, 0, 4, 4, 16, 0, 0);
    texture->ReadPixels(0, 0, 0, -1, 4, 0, 0, 0);
    texture->ReadPixels(1, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat, ARGBFloat or "
                  "RGBAHalf",
                  "Trying to read pixels out of bounds", "Negative read pixels rectangle width|height",
                  "ReadPixels called on undefined image 1 (valid values are 0 - 0"}));
    // The four refusals happen before the device is asked to read.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ReadPixelsToImage), 0);

    // At (10, 10) of a 16 x 16 texture at most 6 x 6 pixels are read, into
    // the texture's own pixels.
    log.Clear();
    // Nothing else holds this store, so ReadPixels can write into it without a copy and the
    // pointer stays valid for the check in the callback.
    const uint8_t* pixels = texture->GetTextureData()->GetData();
    m_Device.scripts.ReadPixelsToImage = [&](int, int, int, int, ImageRef& image) {
        EXPECT_EQ(image.GetImageData(), pixels + (10 * 16 + 10) * 4);
        image.ClearImage(ColorRGBA32(200, 201, 202, 203), 3);
        return true;
    };
    // The source starts at x = -2, which is raised to 0, while the destination stays at (10, 10).
    // The size of 10 is cut to 16 - 10 = 6 both ways.
    texture->ReadPixels(0, -2, 0, 10, 10, 10, 10, 0);
    std::vector<const RecordedGfxCall*> reads = m_Device.GetCallsTo(kGfxOp_ReadPixelsToImage);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]->arguments[0].text + " " + reads[0]->arguments[1].text + " " + reads[0]->arguments[2].text +
                  "x" + reads[0]->arguments[3].text,
              "0 0 6x6");
    ColorRGBA32 corner;
    ASSERT_TRUE(texture->GetPixels32Rect(15, 15, 1, 1, 0, &corner, 0));
    EXPECT_EQ(corner.r, 200);
    // (9, 9) lies just outside the destination corner, so it keeps the zero it was created with.
    ASSERT_TRUE(texture->GetPixels32Rect(9, 9, 1, 1, 0, &corner, 0));
    EXPECT_EQ(corner.r, 0);

    // Alpha8 is read on OpenGL ES devices only: the recording device is none.
    Texture2D* alpha = MakeTexture2D(16, 16, kTexFormatAlpha8);
    alpha->ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
    // The log was cleared before the successful read, which adds no message, so the one entry is
    // the Alpha8 refusal.
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(Textures_Texture2DPixelAccess, ReadingTheBackBufferOutsideAFrameLogsAndGoesOn)
{
    LogCapture log;
    Texture2D* texture = MakeTexture2D(8, 8, kTexFormatRGB24);
    GfxRenderSurface backBuffer = {};
    backBuffer.backBuffer = 1;
    m_Device.scripts.GetBoundColorSurface = [&](int) { return &backBuffer; };
    texture->ReadPixels(0, 0, 0, 8, 8, 0, 0, 0);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"ReadPixels was called to read pixels from system frame "
                                                        "buffer, while not inside drawing frame."}));
    // The message does not stop the read: the device still gets the call.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ReadPixelsToImage), 1);
}

TEST_F(Textures_Texture2DPixelAccess, ApplyNoLongerReadablePinsTheTexture)
{
    Texture2D* texture = MakeTexture2D(8, 8, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    m_Device.ClearCalls();
    // The first argument asks for a mip rebuild, the second gives up the pixels once they are
    // uploaded.
    texture->Apply(true, true);
    // A readable texture's first upload sends 19 in this argument, as the upload tests for
    // Texture2D expect. Here it is 3, so 16 is taken off.
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_LoadTexture2D)[0]->arguments[8].text, "3") << "no longer readable";
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    EXPECT_FALSE(texture->HasReloadSource());
    // With the pixels gone and no reload source, freeing the device texture would lose the image
    // for good. Pinning keeps it there.
    EXPECT_TRUE(texture->IsPinned());
    m_Device.ClearCalls();
    // For an unpinned texture with a store this call frees the device texture and uploads it again
    // at a smaller size.
    Texture::SetGlobalMipReduction(1, true);
    EXPECT_TRUE(m_Device.GetCalls().empty()) << "a quality change leaves it alone";
    EXPECT_TRUE(texture->IsUploaded());

    // Compressed textures upload as they are, whatever is asked.
    LogCapture log;
    Texture2D* astc = MakeTexture2D(8, 8, kTexFormatASTC_RGBA_4x4, Texture2D::kCreateMipmaps);
    m_Device.ClearCalls();
    astc->Apply(true, false);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_LoadTexture2D), 1);
    // Rebuilding mips of a compressed texture logs an error, so an empty log shows that Apply
    // skipped the rebuild it was asked for.
    EXPECT_TRUE(log.Messages().empty());
}
