// The OpenGL ES device's render-target operations on the GL fake: binding
// an unchanged set, resolve warnings, read-back into images and the texture
// copies with their errors.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Textures/Image.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A texture record under a new ID over a fake GL name.
GfxTextureId RegisterCopyTextureGLES(GfxDeviceGLES& device, GLuint name, int width, int height, int formatRow,
                                     int mipCount)
{
    // The ID comes from the device, while the GL name is whatever the caller passes. Registration
    // has to come before the lookup, because formatRow and mipCount are filled in through the
    // record that it creates. The caller must later hand the ID to UnregisterTextureGLES.
    const GfxTextureId id = device.CreateTextureId();
    RegisterTextureGLES(id, name, 2, width, height);
    TextureRecordGLES* record = FindTextureRecordGLES(id);
    record->formatRow = formatRow;
    record->mipCount = mipCount;
    return id;
}

// Two calls with equal flags on one manager describe the same set, which is what the binding test
// relies on. Zeroing the setup first clears the members that are not assigned here.
RenderTargetSetup DefaultTargetSetupGLES(RenderTargetManagerGLES& manager, uint32_t flags)
{
    RenderTargetSetup setup = {};
    setup.color[0] = manager.GetDefaultColorSurface();
    setup.depth = manager.GetDefaultDepthSurface();
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    setup.flags = flags;
    return setup;
}
}  // namespace

TEST(GfxDeviceGLES_Targets, BindingTheBoundSetAgainDoesNothingUnlessForced)
{
    glestest::FakeDeviceGLES device(2);
    RenderTargetManagerGLES& manager = device.Manager();
    // The first bind is applied at once so that nothing is pending when the counter is read. The
    // saved value is then the baseline for both later binds.
    device->BindRenderTargets(DefaultTargetSetupGLES(manager, 0));
    manager.ApplyPending();
    const uint32_t changes = device->GetStats().GetTargetCounters().renderTargetChanges;

    device.fake.ClearCalls();
    device->BindRenderTargets(DefaultTargetSetupGLES(manager, 0));
    EXPECT_EQ(changes, device->GetStats().GetTargetCounters().renderTargetChanges);
    EXPECT_FALSE(manager.IsActivationPending());
    EXPECT_EQ(0, device.fake.Count("glBindFramebuffer"));

    // Forced: counted, and activated at once (nothing left pending).
    device->BindRenderTargets(DefaultTargetSetupGLES(manager, 0x10));
    // The surfaces are the same as before and the setup differs just in its flags, so 0x10 alone
    // makes the device count this bind. The unforced bind added nothing, hence exactly one more
    // than the baseline.
    EXPECT_EQ(changes + 1, device->GetStats().GetTargetCounters().renderTargetChanges);
    EXPECT_FALSE(manager.IsActivationPending());
}

TEST(GfxDeviceGLES_Targets, ResolvesOfWrongOrMissingSurfacesWarn)
{
    glestest::FakeDeviceGLES device(2);
    RenderTargetManagerGLES& manager = device.Manager();
    GfxRenderSurfaceGLES* depth = manager.GetDefaultDepthSurface();
    // This surface starts with neither a renderbuffer nor a texture. It can therefore stand for an
    // incomplete source as well as an incomplete destination.
    GfxRenderSurfaceGLES* color = static_cast<GfxRenderSurfaceGLES*>(device->NewSurfaceRecord(true));
    color->colorSurface = 1;
    color->width = color->height = 16;
    GfxRenderSurfaceGLES* target = static_cast<GfxRenderSurfaceGLES*>(device->NewSurfaceRecord(true));
    target->colorSurface = 1;
    target->width = target->height = 16;
    // The texture is what makes this surface a usable destination. Its size matches the surface,
    // 16 x 16 with one mip.
    target->textureID = RegisterCopyTextureGLES(*device, 77, 16, 16, 3, 1);

    struct Case
    {
        GfxRenderSurface* source;
        GfxRenderSurface* destination;
        const char* warning;
    };
    const Case cases[] = {
        {depth, target, "RenderTexture: Resolving non-color surfaces."},
        {color, depth, "RenderTexture: Resolving non-color surfaces."},
        {color, target, "RenderTexture: Resolving NULL buffers."},  // no multisampled renderbuffer
        {target, color, "RenderTexture: Resolving NULL buffers."},  // destination without a texture
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the count at one, since two cases share each message.
        LogCapture log;
        device.fake.ClearCalls();
        device->ResolveMultisampledColor(c.source, c.destination);
        EXPECT_EQ(1, log.Count(c.warning)) << c.warning;
        EXPECT_EQ(0, device.fake.Count("glBlitFramebuffer"));
    }
    // With its renderbuffer the source resolves by a blit.
    color->renderbuffer = 55;
    // This is the pair from the third case again. The renderbuffer is the one thing that changed,
    // so its absence was the reason for that warning.
    device.fake.ClearCalls();
    device->ResolveMultisampledColor(color, target);
    EXPECT_EQ(1, device.fake.Count("glBlitFramebuffer"));

    device->BackendDestroySurface(color);
    device->BackendDestroySurface(target);
    // The ID is read from the surface record, so the records are freed after this call.
    UnregisterTextureGLES(target->textureID);
    device->FreeSurfaceRecord(color);
    device->FreeSurfaceRecord(target);
}

TEST(GfxDeviceGLES_Targets, ReadPixelsToImageReadsRGBABytesInsideTheImage)
{
    glestest::FakeDeviceGLES device(2);
    struct Case
    {
        TextureFormat format;
        int imageWidth, imageHeight, rowBytes;
        int readWidth, readHeight;
        // Expected glReadPixels calls: how many there are, and the width and height that each one
        // asks for.
        int calls, callWidth, callHeight;
        bool intoImage;  // false: read into a block of its own, then converted
    };
    // An RGBA row of 4 pixels takes 4 x 4 = 16 bytes. With rowBytes 16 the rows are packed and one
    // call reads them all. With rowBytes 64 there are 48 spare bytes per row, so the 4 x 3 image
    // is read by three calls of 4 x 1.
    const Case cases[] = {
        {kTexFormatRGBA32, 8, 8, 32, 8, 8, 1, 8, 8, true},
        {kTexFormatRGB24, 8, 8, 24, 8, 8, 1, 8, 8, false},  // RGBA bytes, converted into the image
        {kTexFormatRGBA32, 4, 2, 16, 8, 8, 1, 4, 2, true},  // clipped to the image
        {kTexFormatRGBA32, 4, 3, 64, 4, 3, 3, 4, 1, true},  // wide rows: one row at a time
    };
    for (const Case& c : cases)
    {
        // The block includes the padding of wide rows, 64 x 3 = 192 bytes in the last case. The
        // image is built over this memory, so the pointers passed to GL can be compared with it
        // below.
        std::vector<uint8_t> pixels(static_cast<size_t>(c.rowBytes) * c.imageHeight);
        ImageRef image(c.imageWidth, c.imageHeight, c.rowBytes, c.format, pixels.data());
        device.fake.ClearCalls();
        EXPECT_TRUE(device->ReadPixelsToImage(2, 3, c.readWidth, c.readHeight, image));
        const std::vector<glesfake::Call> reads = device.fake.Named("glReadPixels");
        ASSERT_EQ(static_cast<size_t>(c.calls), reads.size());
        for (size_t i = 0; i < reads.size(); ++i)
        {
            EXPECT_EQ(2.0, reads[i].args[0]);
            // Reading starts at row 3 and each further call moves up by one, so the last case
            // reads at y 3, 4 and 5.
            EXPECT_EQ(double(3 + i), reads[i].args[1]);
            EXPECT_EQ(double(c.callWidth), reads[i].args[2]);
            EXPECT_EQ(double(c.callHeight), reads[i].args[3]);
            EXPECT_EQ(double(GL_RGBA), reads[i].args[4]);
            EXPECT_EQ(double(GL_UNSIGNED_BYTE), reads[i].args[5]);
            // Row i starts i * rowBytes into the image: 0, 64 and 128 in the last case. The RGB24
            // image has just 3 bytes per pixel, too few for the RGBA data, so that read must go to
            // another address.
            if (c.intoImage)
                EXPECT_EQ(glesfake::ToArg(pixels.data() + i * c.rowBytes), reads[i].args[6]);
            else
                EXPECT_NE(glesfake::ToArg(pixels.data()), reads[i].args[6]);
        }
    }
}

TEST(GfxDeviceGLES_Targets, TextureCopiesFindBothTexturesOfOneFormatGroup)
{
    // With this capability set the copies go through glCopyImageSubData, the call that the whole
    // test counts and inspects.
    glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) { caps.gles.hasCopyImage = true; });
    // These are format rows, not GL enums. The expected error text shows what they lead to:
    // internal format 32856 with 4-byte blocks, and 34842 with 8-byte blocks.
    const int rgba8 = 3, rgba16f = 21;
    const GfxTextureId big = RegisterCopyTextureGLES(*device, 301, 256, 128, rgba8, 9);
    const GfxTextureId other = RegisterCopyTextureGLES(*device, 302, 256, 128, rgba8, 9);
    const GfxTextureId wide = RegisterCopyTextureGLES(*device, 303, 256, 128, rgba16f, 9);
    const GfxTextureId unknown = 9999;

    struct Case
    {
        GfxTextureId source, destination;
        const char* error;
    };
    // The textures big and wide agree in size and mip count, so the third error can come from the
    // format alone.
    const Case cases[] = {
        {unknown, other, "Graphics.CopyTexture could not find source GL texture object."},
        {big, unknown, "Graphics.CopyTexture could not find destination GL texture object."},
        {big, wide, "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: "
                    "src=32856, blockSize=4 ; dst=34842, blockSize=8)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        device.fake.ClearCalls();
        device->CopyWholeTexture(c.source, c.destination);
        device->CopyTextureElement(c.source, 0, 0, c.destination, 0, 0, 0, 0);
        device->CopyTextureBox(c.source, 0, 0, 0, 0, 4, 4, c.destination, 0, 0, 0, 0, 0, 0);
        // Each of the three copy calls reports the error once, and none may reach GL.
        EXPECT_EQ(3, log.Count(c.error)) << c.error;
        EXPECT_EQ(0, device.fake.Count("glCopyImageSubData"));
    }

    // One element of mip 2 of 256 x 128 copies 64 x 32.
    device.fake.ClearCalls();
    device->CopyTextureElement(big, 0, 2, other, 0, 1, 0, 0);
    std::vector<glesfake::Call> copies = device.fake.Named("glCopyImageSubData");
    ASSERT_EQ(1u, copies.size());
    // In glCopyImageSubData, arguments 0 to 5 are the source name, target, level and x, y, z.
    // Arguments 6 to 11 are the same for the destination, and 12 to 14 are the size. The size
    // follows the source level: 256 >> 2 = 64 and 128 >> 2 = 32, although level 1 of the
    // destination is 128 x 64.
    EXPECT_EQ(301.0, copies[0].args[0]);
    EXPECT_EQ(2.0, copies[0].args[2]);
    EXPECT_EQ(302.0, copies[0].args[6]);
    EXPECT_EQ(1.0, copies[0].args[8]);
    EXPECT_EQ(64.0, copies[0].args[12]);
    EXPECT_EQ(32.0, copies[0].args[13]);

    // The whole texture: every mip, halving.
    device.fake.ClearCalls();
    device->CopyWholeTexture(big, other);
    copies = device.fake.Named("glCopyImageSubData");
    ASSERT_EQ(9u, copies.size());
    // Call 8 copies mip 8. The width is 256 >> 8 = 1, but 128 >> 8 would be 0, so the height has
    // to be held at 1.
    EXPECT_EQ(1.0, copies[8].args[12]);
    EXPECT_EQ(1.0, copies[8].args[13]);

    // A box from (8, 4) to (16, 12).
    device.fake.ClearCalls();
    device->CopyTextureBox(big, 0, 0, 8, 4, 10, 6, other, 0, 0, 16, 12, 0, 0);
    copies = device.fake.Named("glCopyImageSubData");
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ((std::vector<double>{301, GL_TEXTURE_2D, 0, 8, 4, 0, 302, GL_TEXTURE_2D, 0, 16, 12, 0, 10, 6, 1}),
              copies[0].args);

    // Registration goes through free functions and not through the device, so the test takes its
    // own records out again.
    for (GfxTextureId id : {big, other, wide})
        UnregisterTextureGLES(id);
}
