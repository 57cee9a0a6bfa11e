// Render surfaces, resolves, screen copies and read-back of the OpenGL ES
// device on Mesa (llvmpipe), and uploads that decompress or upload blocks
// directly. Surfaces are made through the device's own creation
// (NewColorTargetSurface); pixels are probed by binding a surface and reading
// it back as RGBA bytes.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/Testing/CompressedBlockTestSupport.h"
#include "Runtime/Textures/TextureDecompression.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
// Render-texture format numbers as NewColorTargetSurface takes them; they are a different
// numbering from the kTexFormat values used for uploads and images below.
const int kSurfaceProbeARGB32 = 0;
const int kSurfaceProbeRGB565 = 4;

// Ints rather than bytes, so that a failed EXPECT_EQ prints the channels as numbers and the byte
// values read back widen into it without a narrowing error.
typedef std::array<int, 4> ProbeRGBA;

// Makes a square, colour-only surface. With a fresh texture ID its storage is a texture that can
// be copied into or sampled; with ID 0 it is a renderbuffer, which the tests use as the "screen"
// or multisampled side. The caller owns the result and hands it to FreeProbeSurface while another
// target is bound.
GfxRenderSurfaceGLES* NewProbeSurface(GfxDeviceGLES& device, bool withTexture, int size, int samples, int format)
{
    return static_cast<GfxRenderSurfaceGLES*>(device.NewColorTargetSurface(
        withTexture ? device.CreateTextureId() : 0, size, size, samples, 1, format, 0, 0));
}

void BindProbeTarget(GfxDeviceGLES& device, GfxRenderSurface* color)
{
    // Zeroing the struct leaves the depth surface null, so only colour is attached. The cube face
    // has to be set by hand, because the zeroed value would not be the -1 used for a plain 2D
    // target.
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    setup.flags = 0x10;
    device.BindRenderTargets(setup);
}

// The display's colour and depth, the set its framebuffer was made for.
void BindProbeScreen(GfxDeviceGLES& device)
{
    RenderTargetSetup setup = {};
    setup.color[0] = device.GetRenderTargetManager()->GetDefaultColorSurface();
    setup.depth = device.GetRenderTargetManager()->GetDefaultDepthSurface();
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    setup.flags = 0x10;
    device.BindRenderTargets(setup);
}

// Fills one rectangle of the current target by clearing under a scissor box, since a GL clear has
// no rectangle of its own but respects the scissor. The scissor is turned off again because a
// later full clear would otherwise be cut to the same box.
void ClearProbeRect(GfxDeviceGLES& device, const RectInt& rect, const ColorRGBAf& colour)
{
    device.SetScissorBox(rect);
    device.ClearTarget(kGfxClearColor, colour, 1.0f, 0);
    device.TurnOffScissor();
}

// The RGBA bytes at (x, y) of the surface, read back through the device.
ProbeRGBA ProbeSurfacePixel(GfxDeviceGLES& device, GfxRenderSurface* surface, int x, int y)
{
    // The surface stays bound afterwards. A test that goes on copying or reading from another
    // target must bind that one again first.
    BindProbeTarget(device, surface);
    uint8_t pixel[4] = {};
    // A 1 x 1 image over the local array, with 4 bytes per row, so the read-back writes straight
    // into pixel.
    ImageRef image(1, 1, 4, kTexFormatRGBA32, pixel);
    device.ReadPixelsToImage(x, y, 1, 1, image);
    return ProbeRGBA{pixel[0], pixel[1], pixel[2], pixel[3]};
}

::testing::AssertionResult ProbeNear(const ProbeRGBA& pixel, const ProbeRGBA& expected, int tolerance = 2)
{
    // PixelNear takes bytes; the expected values must therefore lie in 0 to 255, or the casts
    // would wrap them. The default tolerance of 2 allows for rounding, and callers that need an
    // exact match pass 0.
    const uint8_t bytes[4] = {uint8_t(pixel[0]), uint8_t(pixel[1]), uint8_t(pixel[2]), uint8_t(pixel[3])};
    return glestest::PixelNear(bytes, uint8_t(expected[0]), uint8_t(expected[1]), uint8_t(expected[2]),
                               uint8_t(expected[3]), tolerance);
}

void FreeProbeSurface(GfxDeviceGLES& device, GfxRenderSurfaceGLES* surface)
{
    // The device gets a local base-class pointer, so the caller's own pointer is left as it was
    // and must not be used after this call.
    GfxRenderSurface* record = surface;
    device.FreeTargetSurface(record);
}

// Makes a device with a 64 x 64 display and opens its first frame. Null means that no context
// could be made, which the tests turn into a skip instead of a failure. The returned object owns
// the device, so surfaces and textures have to be freed before it goes out of scope.
std::unique_ptr<glestest::RealDeviceGLES> MakeProbeDevice(GfxRendererType renderer,
                                                          std::vector<const char*> options)
{
    std::unique_ptr<glestest::RealDeviceGLES> real(
        new glestest::RealDeviceGLES(renderer, 64, 64, std::move(options)));
    if (!real->Ready())
        return nullptr;
    real->device->StartFrame();
    return real;
}
}  // namespace

// Draws into a 4-sample renderbuffer and looks at the result in two ways: a read-back while it is
// still bound, and an explicit resolve into a single-sampled texture.
TEST(GfxDeviceGLES_SurfacePixels, AMultisampledSurfaceIsDrawnResolvedAndProbed)
{
    // No multisampled render-to-texture: the surface is a 4-sample
    // renderbuffer and the resolve a framebuffer blit.
    auto real = MakeProbeDevice(kGfxRendererOpenGLES3x, {"-no-extensions"});
    if (real == nullptr)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDeviceGLES& device = *real->device;
    ASSERT_FALSE(device.GetInterface().GetCaps().hasMultisampledRenderToTexture);
    // Surface creation clamps the sample count to the device's maximum, so with fewer than 4 the
    // check of msaa->samples below would fail for a reason unrelated to the resolve.
    if (device.GetInterface().GetCaps().gles.maxSamples < 4)
        GTEST_SKIP() << "fewer than 4 samples";

    GfxRenderSurfaceGLES* msaa = NewProbeSurface(device, false, 32, 4, kSurfaceProbeARGB32);
    GfxRenderSurfaceGLES* resolved = NewProbeSurface(device, true, 32, 1, kSurfaceProbeARGB32);
    ASSERT_EQ(4, msaa->samples);
    ASSERT_NE(0u, msaa->renderbuffer);

    // A blue texture drawn over the lower left quarter of a red target.
    const GfxTextureId blue = device.CreateTextureId();
    // Four opaque blue RGBA texels, 2 x 2 with 8 bytes per row.
    const std::vector<uint8_t> bluePixels = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    device.LoadTexture2D(blue, 2, bluePixels.data(), bluePixels.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    BindProbeTarget(device, msaa);
    device.ClearTarget(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    BlitProgramGLES& blit = device.GetRenderTargetManager()->GetBlitProgram();
    ASSERT_TRUE(blit.Create(device, 1, false));
    // The whole 2 x 2 texture is stretched over pixels 0 to 15 in x and y of the 32 x 32 target;
    // the rest keeps the red of the clear.
    blit.DrawRegion(device, 2, 2, blue, 0, 0, 2, 2, 0, 0, 16, 16);

    // Read back while the multisampled surface is bound: through a
    // temporary resolved copy.
    ImageBuffer readBack(32, 32, kTexFormatRGBA32);
    EXPECT_TRUE(device.ReadPixelsToBuffer(&readBack, 0, 0, 32, 32, 0, 0));
    // Four bytes per pixel: offset 16 in row 4 is pixel (4, 4), inside the blue quarter, and
    // offset 96 in row 24 is pixel (24, 24), in the red part.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}),
              std::vector<uint8_t>(readBack.GetRowPtr(4) + 16, readBack.GetRowPtr(4) + 20));
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}),
              std::vector<uint8_t>(readBack.GetRowPtr(24) + 96, readBack.GetRowPtr(24) + 100));
    // GL keeps an error until it is asked for, so one query here covers the calls made since the
    // last query.
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), device.GetInterface().gl.glGetError());

    device.ResolveMultisampledColor(msaa, resolved);
    EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, resolved, 4, 4), {0, 0, 255, 255}));
    EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, resolved, 24, 24), {255, 0, 0, 255}));
    // Pixel (20, 4) shares its row with blue pixels but lies right of x = 15. It shows that the
    // draw was limited in width as well as in height.
    EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, resolved, 20, 4), {255, 0, 0, 255}));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), device.GetInterface().gl.glGetError());

    // The display is bound before anything is freed, so that no surface is released while it is
    // the current target.
    BindProbeScreen(device);
    device.FreeTexture(blue);
    FreeProbeSurface(device, msaa);
    FreeProbeSurface(device, resolved);
}

// Copies a whole target and then an offset part of it into textures, once from a single-sampled
// source and once from a 4-sample one, which needs a resolve before the copy.
TEST(GfxDeviceGLES_SurfacePixels, ScreenRectanglesAreCopiedIntoRenderTextures)
{
    auto real = MakeProbeDevice(kGfxRendererOpenGLES3x, {"-no-extensions"});
    if (real == nullptr)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDeviceGLES& device = *real->device;
    // Kept as a flag instead of a skip, so the single-sampled round still runs on a device with
    // fewer than 4 samples.
    const bool multisampled = device.GetInterface().GetCaps().gles.maxSamples >= 4;

    for (int samples : {1, 4})
    {
        if (samples == 4 && !multisampled)
            continue;
        // The "screen": red with a green square at (8, 8)-(15, 15).
        GfxRenderSurfaceGLES* screen = NewProbeSurface(device, false, 32, samples, kSurfaceProbeARGB32);
        GfxRenderSurfaceGLES* whole = NewProbeSurface(device, true, 32, 1, kSurfaceProbeARGB32);
        GfxRenderSurfaceGLES* part = NewProbeSurface(device, true, 32, 1, kSurfaceProbeARGB32);
        BindProbeTarget(device, part);
        // Transparent black differs from both colours of the source, so a pixel the copy should
        // leave alone can be told from one it wrote.
        device.ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        BindProbeTarget(device, screen);
        device.ClearTarget(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        ClearProbeRect(device, RectInt(8, 8, 8, 8), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
        device.CopyScreenToRenderTexture(nullptr, whole, 0, 0, 32, 32);
        // (6, 6, 12, 12) lands at (0, 0): the green square at (2, 2)-(9, 9).
        BindProbeTarget(device, screen);
        device.CopyScreenToRenderTexture(nullptr, part, 6, 6, 12, 12);

        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, whole, 2, 2), {255, 0, 0, 255})) << samples;
        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, whole, 12, 12), {0, 255, 0, 255})) << samples;
        // Destination (x, y) comes from source (x + 6, y + 6). So (1, 1) is source (7, 7), the
        // last red pixel before the green square, (5, 5) is (11, 11) inside it, and (11, 11) is
        // (17, 17), red again and the last pixel of the 12 x 12 copy.
        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, part, 1, 1), {255, 0, 0, 255})) << samples;
        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, part, 5, 5), {0, 255, 0, 255})) << samples;
        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, part, 11, 11), {255, 0, 0, 255})) << samples;
        // One past the copied area, which ends at 11, so the earlier clear must still show.
        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, part, 13, 13), {0, 0, 0, 0})) << samples << ": untouched";
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), device.GetInterface().gl.glGetError()) << samples;

        BindProbeScreen(device);
        for (GfxRenderSurfaceGLES* surface : {screen, whole, part})
            FreeProbeSurface(device, surface);
    }
}

// Source and destination formats differ here, so the copy has to convert. The two devices take
// different routes: a framebuffer blit on level 2, and read-back and upload on level 1, where
// there is no blit.
TEST(GfxDeviceGLES_SurfacePixels, RGB565IsCopiedIntoRGBAByBlitOrByReadBack)
{
    struct Case
    {
        GfxRendererType renderer;
        int level;
    };
    for (const Case& c : {Case{kGfxRendererOpenGLES3x, 2}, Case{kGfxRendererOpenGLES20, 1}})
    {
        // A new device for each case; the previous one is destroyed at the end of its round, so
        // the two never exist together.
        auto real = MakeProbeDevice(c.renderer, {"-no-extensions"});
        if (real == nullptr)
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        GfxDeviceGLES& device = *real->device;
        ASSERT_EQ(c.level, device.GetDeviceLevel());
        // Pins the route: if the blit capability did not match the level, both rounds could pass
        // through the same code and one route would go unchecked.
        ASSERT_EQ(c.level == 2, device.GetInterface().GetCaps().gles.hasBlitFramebuffer);

        GfxRenderSurfaceGLES* screen = NewProbeSurface(device, false, 16, 1, kSurfaceProbeRGB565);
        GfxRenderSurfaceGLES* target = NewProbeSurface(device, true, 16, 1, kSurfaceProbeARGB32);
        BindProbeTarget(device, screen);
        // Blue and yellow use only channel values of 0 and 1, which 5 and 6 bits hold exactly, so
        // the reduced precision of the source cannot blur the comparison.
        device.ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        ClearProbeRect(device, RectInt(4, 4, 4, 4), ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
        device.CopyScreenToRenderTexture(nullptr, target, 2, 2, 8, 8);

        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, target, 0, 0), {0, 0, 255, 255})) << "level " << c.level;
        // The yellow square covers 4 to 7 in the source and lands at 2 to 5. Pixel (3, 3) is
        // source (5, 5), yellow; (0, 0) and (7, 7) are source (2, 2) and (9, 9), both blue.
        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, target, 3, 3), {255, 255, 0, 255})) << "level " << c.level;
        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, target, 7, 7), {0, 0, 255, 255})) << "level " << c.level;
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), device.GetInterface().gl.glGetError()) << "level " << c.level;

        BindProbeScreen(device);
        FreeProbeSurface(device, screen);
        FreeProbeSurface(device, target);
    }
}

// Checks where a read-back puts its bytes: at an offset with clipping, in a view whose rows are
// longer than its width, and in half and float images. The target bound at the start stays bound,
// as each read takes the current target.
TEST(GfxDeviceGLES_SurfacePixels, ReadBackLandsAtTheDestinationOffsetInTheImageFormat)
{
    auto real = MakeProbeDevice(kGfxRendererOpenGLES3x, {});
    if (real == nullptr)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDeviceGLES& device = *real->device;
    GfxRenderSurfaceGLES* target = NewProbeSurface(device, true, 16, 1, kSurfaceProbeARGB32);
    BindProbeTarget(device, target);
    device.ClearTarget(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    ClearProbeRect(device, RectInt(0, 0, 2, 2), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));

    // RGB24 at (2, 3) of an 8 x 8 image: data + 3 x row bytes + 6; the
    // rectangle reaches past the image and is clipped to it.
    ImageBuffer rgb(8, 8, kTexFormatRGB24);
    // The 0xAB fill marks bytes that were not written; no channel of the two colours has that
    // value.
    std::fill(rgb.GetImageData(), rgb.GetImageData() + rgb.GetRowBytes() * 8, uint8_t(0xAB));
    // At (2, 3) only 6 x 5 of the 8 x 8 pixels fit, so columns 2 to 7 and rows 3 to 7 are written.
    EXPECT_TRUE(device.ReadPixelsToBuffer(&rgb, 0, 0, 8, 8, 2, 3));
    const uint8_t* data = rgb.GetImageData();
    const int row = rgb.GetRowBytes();
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0}), std::vector<uint8_t>(data + 3 * row + 6, data + 3 * row + 9));
    // Offset 12 in row 5 is image pixel (4, 5), which comes from target (2, 2), the first red
    // pixel diagonally past the green square.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0}), std::vector<uint8_t>(data + 5 * row + 12, data + 5 * row + 15));
    // The neighbours to the left, (1, 3), and in the row before, (2, 2), must still hold the fill.
    EXPECT_EQ((std::vector<uint8_t>{0xAB, 0xAB, 0xAB}), std::vector<uint8_t>(data + 3 * row + 3, data + 3 * row + 6));
    EXPECT_EQ((std::vector<uint8_t>{0xAB, 0xAB, 0xAB}), std::vector<uint8_t>(data + 2 * row + 6, data + 2 * row + 9));
    // Image pixel (7, 7), the last one inside the clipped rectangle.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0}), std::vector<uint8_t>(data + 7 * row + 21, data + 7 * row + 24));

    // ReadPixelsToImage into a view of a texture's RGB24 or ARGB32 pixels (as
    // Texture2D.ReadPixels hands it): the bytes arrive in the image's own
    // layout and nothing is written past the view's last row.
    struct ImageCase
    {
        // The expected green and red are given in memory order. For ARGB32 alpha comes first, so
        // opaque green is 255, 0, 255, 0.
        TextureFormat format;
        std::vector<uint8_t> green, red;
    };
    for (const ImageCase& c : {ImageCase{kTexFormatRGB24, {0, 255, 0}, {255, 0, 0}},
                               ImageCase{kTexFormatARGB32, {255, 0, 255, 0}, {255, 255, 0, 0}}})
    {
        // The length of the expected colour also serves as the pixel size, 3 or 4 bytes.
        const size_t pixel = c.green.size();
        const int rowBytes = 4 * static_cast<int>(pixel);
        // Sixteen extra bytes follow the 4 x 4 image, so a write past its last row is seen in the
        // fill and stays inside the vector.
        std::vector<uint8_t> block(static_cast<size_t>(rowBytes) * 4 + 16, uint8_t(0xAB));
        ImageRef texture(4, 4, rowBytes, c.format, block.data());
        // The view points into the same block but keeps the full image's row step. In RGB24 its 3
        // pixels take 9 bytes while rows are 12 apart, so a read-back that packed rows by width
        // would land in the wrong place.
        ImageRef view = texture.ClipImage(1, 1, 3, 3);
        EXPECT_TRUE(device.ReadPixelsToImage(0, 0, 3, 3, view));
        // View pixel (0, 0) is texture pixel (1, 1) and gets the target's green corner; view pixel
        // (2, 2) is texture pixel (3, 3), red, and ends exactly where the 16 guard bytes begin.
        const uint8_t* at11 = block.data() + rowBytes + pixel;
        const uint8_t* at33 = block.data() + 3 * rowBytes + 3 * pixel;
        EXPECT_EQ(c.green, std::vector<uint8_t>(at11, at11 + pixel)) << c.format;
        EXPECT_EQ(c.red, std::vector<uint8_t>(at33, at33 + pixel)) << c.format;
        EXPECT_EQ(std::vector<uint8_t>(pixel, 0xAB), std::vector<uint8_t>(block.data(), block.data() + pixel))
            << c.format << ": outside the view";
        EXPECT_EQ(std::vector<uint8_t>(16, 0xAB), std::vector<uint8_t>(block.end() - 16, block.end()))
            << c.format << ": past the image";
    }

    // Half reads directly, float converts: both give the colours as floats.
    for (TextureFormat format : {kTexFormatRGBAHalf, kTexFormatRGBAFloat})
    {
        ImageBuffer image(4, 4, format);
        EXPECT_TRUE(device.ReadPixelsToBuffer(&image, 0, 0, 4, 4, 0, 0));
        ImageBuffer bytes(4, 4, kTexFormatRGBA32);
        // The call is made on the destination: image is the source, and bytes holds the RGBA
        // result that is compared below.
        bytes.ConvertInto(image, kImageBlitCopy);
        const uint8_t* p = bytes.GetImageData();
        EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), std::vector<uint8_t>(p, p + 4)) << format;
        // Rows are 16 bytes, so this is pixel (3, 3), outside the 2 x 2 green square.
        EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(p + 3 * 16 + 12, p + 3 * 16 + 16))
            << format;
    }
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), device.GetInterface().gl.glGetError());

    BindProbeScreen(device);
    FreeProbeSurface(device, target);
}

// Builds a DXT5 block by hand, uploads it on a device without that format, and compares all 16
// pixels exactly with values worked out from the block layout.
TEST(GfxDeviceGLES_SurfacePixels, DXT5DecompressesUnderForceClampedIntoTheBlocksColours)
{
    auto real = MakeProbeDevice(kGfxRendererOpenGLES3x, {"-force-clamped"});
    if (real == nullptr)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDeviceGLES& device = *real->device;
    // The option must have switched the format off, otherwise the upload would not have to
    // decompress.
    ASSERT_FALSE(device.GetInterface().GetCaps().supportsTextureFormat[kTexFormatDXT5]);

    // One DXT5 block: alpha ramp 255 -> 0 (index p mod 8 for pixel p), colour
    // red / blue with index x in column x.
    uint64_t alphaBits = 0;
    // Goes from the last pixel to the first so that pixel 0 ends in the lowest three bits, where
    // the format expects it. Sixteen 3-bit indices fill 48 bits, the six bytes written below, low
    // byte first.
    for (int p = 15; p >= 0; --p)
        alphaBits = (alphaBits << 3) | uint64_t(p % 8);
    // The two alpha endpoints. With the first greater than the second, the block uses eight alpha
    // values rather than six plus fixed 0 and 255.
    std::vector<uint8_t> block = {255, 0};
    for (int i = 0; i < 6; ++i)
        block.push_back(uint8_t(alphaBits >> (8 * i)));
    // Little-endian RGB565 endpoints 0xF800 (red) and 0x001F (blue), then one byte per row. 0xE4
    // is binary 11 10 01 00, read from the low bits, so columns 0 to 3 get indices 0, 1, 2, 3.
    const std::vector<uint8_t> colour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    block.insert(block.end(), colour.begin(), colour.end());
    // Indices 2 to 7 are sevenths of the way from 255 to 0, rounded down: 255 x 6 / 7 gives 218,
    // 255 x 5 / 7 gives 182.
    const int alphas[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    // Indices 2 and 3 are the one-third mixes: (2 x 255 + 0) / 3 = 170 and 255 / 3 = 85. Alpha is
    // left at 0 here and filled in for each pixel below.
    const ProbeRGBA colours[4] = {{255, 0, 0, 0}, {0, 0, 255, 0}, {170, 0, 85, 0}, {85, 0, 170, 0}};

    GfxRenderSurfaceGLES* target = NewProbeSurface(device, true, 4, 1, kSurfaceProbeARGB32);
    glestest::ConsoleCaptureGLES console;
    // Uploads under the surface's own texture ID, so the decompressed texels can be probed by
    // binding the surface, with no draw in between.
    device.LoadTexture2D(target->textureID, 2, block.data(), block.size(), 4, 4, kTexFormatDXT5, 1, 0, 0, 0);
    EXPECT_EQ("WARNING: DXT texture format is not supported, decompressing texture\n", console.Get());
    for (int p = 0; p < 16; ++p)
    {
        // Colour depends on the column and alpha on the pixel number. Pixel 5, at (1, 1), expects
        // blue with alpha 109.
        ProbeRGBA expected = colours[p % 4];
        expected[3] = alphas[p % 8];
        EXPECT_EQ(expected, ProbeSurfacePixel(device, target, p % 4, p / 4)) << "pixel " << p;
    }
    BindProbeScreen(device);
    FreeProbeSurface(device, target);
}

// Uploads ETC2 blocks unchanged, draws them into an RGBA target and compares with the software
// decoder; that target is then the source of a texture-to-texture copy.
TEST(GfxDeviceGLES_SurfacePixels, ETC2UploadsDirectlyAndTexturesCopyOnTheGPU)
{
    auto real = MakeProbeDevice(kGfxRendererOpenGLES3x, {});
    if (real == nullptr)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDeviceGLES& device = *real->device;
    ASSERT_TRUE(device.GetInterface().GetCaps().supportsTextureFormat[kTexFormatETC2_RGBA8]);

    // ETC2 RGBA, 8 x 8: uploaded as it is, sampled as the decoder decodes.
    std::vector<uint8_t> data;
    const std::vector<uint64_t> colours = blocktest::ETCColorBlocksOfEveryMode(0);
    const std::vector<uint64_t> alphas = blocktest::EACAlphaBlocksOfEveryKind();
    // An 8 x 8 image is four 4 x 4 blocks of 16 bytes, the alpha half before the colour half. The
    // remainders keep the index valid if a list has fewer than four entries.
    for (size_t i = 0; i < 4; ++i)
    {
        blocktest::AppendBigEndian(data, alphas[i % alphas.size()]);
        blocktest::AppendBigEndian(data, colours[i % colours.size()]);
    }
    std::vector<uint8_t> expected(8 * 8 * 4);
    // The decoder's output is the reference: the GPU's sampling must match it byte for byte.
    ASSERT_TRUE(DecompressTextureImage(kTexFormatETC2_RGBA8, 8, 8, data.data(), data.size(), 8, 8, expected.data()));
    const GfxTextureId etc = device.CreateTextureId();
    glestest::ConsoleCaptureGLES console;
    device.LoadTexture2D(etc, 2, data.data(), data.size(), 8, 8, kTexFormatETC2_RGBA8, 1, 0, 0, 0);
    // No console output means that the upload did not fall back to decompressing, which would log
    // a warning.
    EXPECT_EQ("", console.Get());
    // A compressed texture cannot be a render target: copy it into an RGBA
    // texture through a draw and probe that.
    GfxRenderSurfaceGLES* probe = NewProbeSurface(device, true, 8, 1, kSurfaceProbeARGB32);
    BindProbeTarget(device, probe);
    BlitProgramGLES& blit = device.GetRenderTargetManager()->GetBlitProgram();
    ASSERT_TRUE(blit.Create(device, 1, false));
    // The viewport matches the 8 x 8 target and texture, so each texel falls on one pixel and an
    // exact comparison is possible.
    device.SetViewportRect(0, 0, 8, 8);
    blit.DrawFull(device, etc);
    // Steps of 7 run from (7, 0) down to (0, 7), and with (0, 0) and (7, 7) at the ends they reach
    // all four blocks.
    for (int p = 0; p < 64; p += 7)
    {
        const ProbeRGBA want = {expected[p * 4], expected[p * 4 + 1], expected[p * 4 + 2], expected[p * 4 + 3]};
        EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, probe, p % 8, p / 8), want, 0)) << "pixel " << p;
    }

    // Graphics.CopyTexture through glCopyImageSubData (Mesa lists the copy
    // image extensions).
    EXPECT_TRUE(device.GetInterface().GetCaps().gles.hasCopyImage);
    // The expectation above does not stop the test, so the copy is still guarded for a device
    // without the capability.
    if (device.GetInterface().GetCaps().gles.hasCopyImage)
    {
        GfxRenderSurfaceGLES* copy = NewProbeSurface(device, true, 8, 1, kSurfaceProbeARGB32);
        BindProbeTarget(device, copy);
        // Cleared first, so that matching pixels can only have come from the copy.
        device.ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        device.CopyWholeTexture(probe->textureID, copy->textureID);
        // Steps of 9 walk the diagonal from (0, 0) to (7, 7). The source was already checked
        // against the same reference, so a mismatch here points to the copy.
        for (int p = 0; p < 64; p += 9)
        {
            const ProbeRGBA want = {expected[p * 4], expected[p * 4 + 1], expected[p * 4 + 2], expected[p * 4 + 3]};
            EXPECT_TRUE(ProbeNear(ProbeSurfacePixel(device, copy, p % 8, p / 8), want, 0)) << "copied pixel " << p;
        }
        FreeProbeSurface(device, copy);
    }
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), device.GetInterface().gl.glGetError());
    BindProbeScreen(device);
    device.FreeTexture(etc);
    FreeProbeSurface(device, probe);
}
