/*
 * Tests the texture cache alone and as the store of a display's off-screen target. The first two
 * tests need no GL: they replace the query for the selected API, look at what is printed or
 * logged, and put the earlier query back. The other two run on a real display and read pixels
 * back, which shows the byte order, the effect of a flush and who owns the cache's objects.
 */
#include "Classes/Quarn/CVTextureCache.h"

#include "Classes/Quarn/Testing/DisplayTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

using displaytest::Params;
using glestest::PixelNear;

namespace
{
// Stands in for the selected API; the tests count on this value taking the Metal branches.
int SelectMetalForCache() { return 4; }

// Reads the texture's pixels (RGBA, rows from the bottom) through a
// framebuffer of the test's own.
std::vector<uint8_t> ReadTexture(GLInterfaceGLES& gl, uint32_t texture, int width, int height)
{
    // OpenGL ES reads pixels from a framebuffer and not from a texture, so the texture is attached
    // to a temporary one.
    GLEntryPointsGLES& e = gl.gl;
    GLuint framebuffer = 0;
    e.glGenFramebuffers(1, &framebuffer);
    // Binding and restoring go through the interface and not through raw GL calls, so its own
    // record of the bound framebuffer stays true for the device's later drawing.
    const GLuint previous = gl.GetBoundFramebuffer(1);
    gl.BindFramebuffer(1, framebuffer);
    e.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Four bytes a pixel: a 4 x 2 texture needs 32.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    e.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The earlier framebuffer is bound again before the temporary one is deleted, so the deleted
    // one is no longer in use.
    gl.BindFramebuffer(1, previous);
    gl.DeleteFramebuffer(framebuffer, 0);
    return pixels;
}
}

TEST(Shell_CVTextureCache, CreationFailuresNameTheOpenGLESFunctionUnderEitherAPI)
{
    {
        // Each block has a capture of its own, so the text compared is the message of one failure
        // alone.
        glestest::ConsoleCaptureGLES console;
        SelectedRenderingAPIQuery previous = SetSelectedRenderingAPIQuery(SelectMetalForCache);
        EXPECT_EQ(CreateCVTextureCache(), nullptr);
        // The query is shared by the whole process; left in place it would change the API for the
        // tests that follow.
        SetSelectedRenderingAPIQuery(previous);
        EXPECT_EQ(console.Get(), "Error at CVOpenGLESTextureCacheCreate: -6663");
    }
    {
        // OpenGL ES without a main display context.
        glestest::ConsoleCaptureGLES console;
        SelectedRenderingAPIQuery previous = SetSelectedRenderingAPIQuery(displaytest::SelectOpenGLES3);
        // With no display and no device there is no context from either source, which is the
        // invalid-argument case and not the unsupported one.
        EXPECT_EQ(CreateCVTextureCache(), nullptr);
        SetSelectedRenderingAPIQuery(previous);
        EXPECT_EQ(console.Get(), "Error at CVOpenGLESTextureCacheCreate: -6661");
    }
}

TEST(Shell_CVTextureCache, TheTypedGettersAssertUnderTheOtherAPI)
{
    LogCapture log;
    SelectedRenderingAPIQuery previous = SetSelectedRenderingAPIQuery(SelectMetalForCache);
    // Null is enough for both calls, as the check of the API does not depend on the texture.
    EXPECT_EQ(GetGLTextureFromCVTextureCache(nullptr), 0u);
    SetSelectedRenderingAPIQuery(displaytest::SelectOpenGLES3);
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(nullptr), nullptr);
    SetSelectedRenderingAPIQuery(previous);
    // Stops the test on a wrong count, since the next lines index both entries.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "QuarnSelectedRenderingAPI() != apiMetal");
    EXPECT_EQ(log.Entries()[1].message, "QuarnSelectedRenderingAPI() == apiMetal");
}

TEST(Shell_CVTextureCache, TexturesAreUploadedFromThePixelBufferAndAgainAtEachFlush)
{
    displaytest::RealDisplay display(16, 16);
    ASSERT_TRUE(display.Ready());
    // Gives the main display its surface and with it the context that the cache looks for.
    RecreateMainDisplaySurface(Params());
    CVObject* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);

    CVObject* buffer = CreatePixelBufferForCVTextureCache(4, 2);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(CVPixelBufferGetBytesPerRow(buffer), 16u);
    uint8_t* bytes = CVPixelBufferGetBaseAddress(buffer);
    // 4 x 2 = 8 pixels.
    for (int i = 0; i < 8; ++i)
    {
        // BGRA: blue 10, green 20, red 30, alpha 255.
        bytes[i * 4 + 0] = 10;
        bytes[i * 4 + 1] = 20;
        bytes[i * 4 + 2] = 30;
        bytes[i * 4 + 3] = 255;
    }
    {
        glestest::ConsoleCaptureGLES console;
        // The mismatch is found before any object is made, so the buffer can be used again right
        // after with its true size.
        EXPECT_EQ(CreateTextureFromCVTextureCache(cache, buffer, 8, 8), nullptr) << "not the buffer's size";
        EXPECT_EQ(console.Get(), "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661");
    }
    CVObject* texture = CreateTextureFromCVTextureCache(cache, buffer, 4, 2);
    ASSERT_NE(texture, nullptr);
    const uint32_t name = GetGLTextureFromCVTextureCache(texture);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(GetTextureFromCVTextureCache(texture), name);
    GLInterfaceGLES& gl = display.device->GetInterface();
    std::vector<uint8_t> pixels = ReadTexture(gl, name, 4, 2);
    // The first pixel's bytes 10, 20, 30, 255 have red and blue exchanged.
    EXPECT_TRUE(PixelNear(pixels.data(), 30, 20, 10, 255, 0)) << "BGRA arrives as RGBA";

    // Changes the blue of the first pixel in row 0. Upload and read back both begin with that row,
    // so the new value turns up as the third byte of the first pixel.
    bytes[0] = 200;
    FlushCVTextureCache(cache);
    pixels = ReadTexture(gl, name, 4, 2);
    EXPECT_TRUE(PixelNear(pixels.data(), 30, 20, 200, 255, 0)) << "the flush uploads again";

    // The texture goes while the display and its device still exist, so its GL name can be
    // deleted.
    CVObjectRelease(texture);
    CVObjectRelease(buffer);
    CVObjectRelease(cache);
}

TEST(Shell_CVTextureCache, ADisplayMayKeepItsOffScreenTargetInTheCache)
{
    displaytest::RealDisplay display(32, 32);
    ASSERT_TRUE(display.Ready());
    // The last argument asks for the texture cache, and the sizes of -1 keep the target at the
    // display's own size.
    RecreateMainDisplaySurface(Params(0, -1, -1, 0, 0, 1));
    QuarnDisplaySurfaceGLES& surface = display.Surface();
    EXPECT_NE(surface.cvTextureCache, nullptr);
    EXPECT_NE(surface.cvPixelBuffer, nullptr);
    ASSERT_NE(surface.cvTextureCacheTexture, nullptr);
    EXPECT_EQ(surface.targetColorRT, GetGLTextureFromCVTextureCache(static_cast<CVObject*>(surface.cvTextureCacheTexture)))
        << "an off-screen target even at the screen's size";
    // Blue over the whole display, presented from the cache's texture, so the pixel read at the
    // centre shows that the target reaches the screen.
    display.DrawAndPresent({{0, 0, 32, 32, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f)}});
    EXPECT_TRUE(PixelNear(display.Pixel(16, 16), 0, 0, 255, 255));

    // The cache's objects go with the target buffers.
    RecreateMainDisplaySurface(Params());
    // The default parameters ask for no cache, which counts as a change of the target's inputs and
    // has the target buffers made anew without it.
    EXPECT_EQ(surface.cvTextureCache, nullptr);
    EXPECT_EQ(surface.cvTextureCacheTexture, nullptr);
    EXPECT_EQ(surface.targetColorRT, 0u);
}
