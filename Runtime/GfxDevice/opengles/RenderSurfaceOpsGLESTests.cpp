// Render surfaces, resolves, copies, read-back, external textures and labels
// of the OpenGL ES device on the GL fake.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceOpsGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// These numbers go to the device as plain integers. Color and depth formats are numbered
// separately: kRTFormatARGBHalf and kDepthFormat24 are both 2, so a mix-up would compile without
// complaint.
const int kRTFormatARGB32 = 0;
const int kRTFormatARGBHalf = 2;
const int kRTFormatRGB565 = 4;
const int kDepthFormat24 = 2;

// Creates a color surface backed by a texture or by a renderbuffer, as withTexture says. The
// caller owns the result and hands it to FreeSurfaceOps. The sample count is only a request: the
// device may clamp it to its maximum, so tests that depend on it raise maxSamples first.
GfxRenderSurfaceGLES* NewSurfaceOpsColor(GfxDeviceGLES& device, bool withTexture, int width, int height, int samples,
                                         int format, uint32_t flags = 0)
{
    // ID 0 asks for a surface without a texture, which the device then backs with a renderbuffer.
    // With a real ID the surface's renderbuffer name stays 0.
    const GfxTextureId id = withTexture ? device.CreateTextureId() : 0;
    return static_cast<GfxRenderSurfaceGLES*>(
        device.NewColorTargetSurface(id, width, height, samples, 1, format, 0, flags));
}

// Makes color the current target, with no depth surface since the rest of the setup is zeroed.
// Copies and read-backs take their source from whatever is bound here. The tests also call it with
// the default color surface before freeing their own, so that a freed surface is not left bound.
void BindSurfaceOpsTarget(GfxDeviceGLES& device, GfxRenderSurface* color)
{
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    setup.flags = 0x10;
    device.BindRenderTargets(setup);
}

// The pointer comes in by value, so the caller's copy is not cleared and must not be used after
// this call. Anything still needed from the surface, such as its texture ID, has to be read
// beforehand.
void FreeSurfaceOps(GfxDeviceGLES& device, GfxRenderSurfaceGLES* surface)
{
    GfxRenderSurface* record = surface;
    device.FreeTargetSurface(record);
}
}  // namespace

TEST(GfxDeviceGLES_Surfaces, CreationClampsSamplesAndRecordsTheStorage)
{
    glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) {
        // A limit of 1 forces the clamp: the request for 4 samples below must come back as 1.
        caps.gles.maxSamples = 1;
        caps.hasRenderTargetStencil = true;
        // With stencil available but no packed format, one renderbuffer cannot hold both, which
        // forces the separate stencil renderbuffer checked further down.
        caps.gles.hasPackedDepthStencil = false;
        caps.gles.hasMultisampleTextures = false;
    });
    ASSERT_TRUE(device.initialised);

    // 4 samples on a device with at most 1: a plain renderbuffer.
    device.fake.ClearCalls();
    GfxRenderSurfaceGLES* msaa = NewSurfaceOpsColor(*device, false, 64, 32, 4, kRTFormatARGB32);
    EXPECT_EQ(1, msaa->samples);
    // The name alone would not show which storage was used, so the two counts that follow tell a
    // plain allocation from a multisampled one.
    EXPECT_NE(0u, msaa->renderbuffer);
    EXPECT_EQ(0, device.fake.Count("glRenderbufferStorageMultisample"));
    EXPECT_EQ(1, device.fake.Count("glRenderbufferStorage"));

    // A texture surface with mipmaps: the image format and the full chain.
    GfxRenderSurfaceGLES* mipped = NewSurfaceOpsColor(*device, true, 64, 32, 1, kRTFormatARGB32, 0x2);
    const TextureRecordGLES* record = FindTextureRecordGLES(mipped->textureID);
    ASSERT_NE(nullptr, record);
    EXPECT_NE(0u, record->texture);
    EXPECT_EQ(static_cast<uint32_t>(GL_RGBA8), record->imageFormat);
    // The longer side sets the length of the chain: 64, 32, 16, 8, 4, 2, 1 makes 7 levels, while
    // the shorter side reaches 1 a level earlier and stays there.
    EXPECT_EQ(7, record->mipCount);
    EXPECT_EQ(3, record->formatRow);
    EXPECT_EQ(0u, mipped->renderbuffer);

    // A cube surface records depth 6.
    GfxRenderSurfaceGLES* cube = static_cast<GfxRenderSurfaceGLES*>(device->NewSurfaceRecord(true));
    cube->textureID = device->CreateTextureId();
    cube->width = cube->height = 16;
    // The surface itself asks for depth 1. The 6 in the texture record comes from the cube
    // dimension, one for each face.
    cube->depth = 1;
    cube->dimension = kGLTexDimCube;
    cube->format = kRTFormatARGB32;
    ASSERT_TRUE(device->BackendCreateColorSurface(cube, 0));
    EXPECT_EQ(6, FindTextureRecordGLES(cube->textureID)->depth);
    EXPECT_EQ(kGLTexDimCube, FindTextureRecordGLES(cube->textureID)->dimension);

    // Depth and stencil without packed depth-stencil: a stencil renderbuffer
    // of its own.
    GfxRenderSurfaceGLES* depth = static_cast<GfxRenderSurfaceGLES*>(
        device->NewDepthTargetSurface(0, 64, 32, 1, kDepthFormat24, 0, 0));
    EXPECT_NE(0u, depth->renderbuffer);
    EXPECT_NE(0u, depth->stencilRenderbuffer);
    EXPECT_NE(depth->renderbuffer, depth->stencilRenderbuffer);

    // A shadow-map depth texture samples with comparison.
    device.fake.ClearCalls();
    GfxRenderSurfaceGLES* shadow = static_cast<GfxRenderSurfaceGLES*>(
        device->NewDepthTargetSurface(device->CreateTextureId(), 32, 32, 1, kDepthFormat24, 0, 0x8));
    EXPECT_EQ(0u, shadow->renderbuffer);
    const std::vector<double> compare = {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE};
    const std::vector<double> function = {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL};
    // The creation sets other texture parameters too, so only the two comparison settings are
    // counted, in whichever order they arrive.
    int compares = 0;
    for (const glesfake::Call& call : device.fake.Named("glTexParameteri"))
        compares += (call.args == compare || call.args == function) ? 1 : 0;
    EXPECT_EQ(2, compares);

    // An unknown render-texture format fails the creation.
    GfxRenderSurface* unknown = device->NewColorTargetSurface(0, 4, 4, 1, 1, 21, 0, 0);
    // A failed creation still returns a record, marked by this flag, rather than null. The record
    // has to be freed like the others, which happens at the end of the test.
    EXPECT_NE(0u, unknown->flags & kGfxSurfaceCreationFailed);

    for (GfxRenderSurfaceGLES* surface : {msaa, mipped, cube, depth, shadow})
        FreeSurfaceOps(*device, surface);
    device->FreeTargetSurface(unknown);
}

// Two texture IDs can name one GL texture. The test frees the alias first and the original second,
// and watches glDeleteTextures to see that the GL object lives exactly as long as its last owner.
TEST(GfxDeviceGLES_Surfaces, ReleasingASharedSurfaceRemovesOnlyTheAlias)
{
    glestest::FakeDeviceGLES device(2);
    GfxRenderSurfaceGLES* original = NewSurfaceOpsColor(*device, true, 32, 32, 1, kRTFormatARGB32);
    const uint32_t name = GetTextureNameGLES(original->textureID);
    ASSERT_NE(0u, name);

    // The alias needs an ID of its own, because releasing it drops the record under that ID while
    // the original's record must stay.
    const GfxTextureId aliasID = device->CreateTextureId();
    GfxRenderSurfaceGLES* alias =
        static_cast<GfxRenderSurfaceGLES*>(device->CopySurfaceRecordAs(aliasID, original));
    ASSERT_NE(nullptr, alias);
    // Both IDs resolve to the same GL name, so the copy shares the texture and allocates no second
    // one.
    EXPECT_EQ(name, GetTextureNameGLES(aliasID));

    device.fake.ClearCalls();
    FreeSurfaceOps(*device, alias);
    EXPECT_EQ(0, device.fake.Count("glDeleteTextures"));
    EXPECT_EQ(nullptr, FindTextureRecordGLES(aliasID));
    EXPECT_EQ(name, GetTextureNameGLES(original->textureID));

    // The last owner frees the GL texture.
    const GfxTextureId originalID = original->textureID;
    FreeSurfaceOps(*device, original);
    // The arguments are the number of textures and the name. Comparing the whole list also proves
    // that the shared texture is deleted once, not once per ID.
    EXPECT_EQ((std::vector<glesfake::Call>{{"glDeleteTextures", {1, static_cast<double>(name)}}}),
              device.fake.Named("glDeleteTextures"));
    EXPECT_EQ(nullptr, FindTextureRecordGLES(originalID));
}

// Each row changes one condition of the decision. Without multisample targets, or with
// render-to-texture, even a 4-sample source needs no resolve. Otherwise several samples call for
// one, and so does a single-sampled float source going into a fixed-point destination, provided
// the device can blit.
TEST(GfxDeviceGLES_Surfaces, NeedsResolveFollowsTheDeviceAndTheSamples)
{
    struct Case
    {
        const char* what;
        int level;
        bool multisampleTargets, renderToTexture;
        int sourceSamples, sourceFormat, destinationFormat;
        bool withDestination, expected;
    };
    const Case cases[] = {
        {"no multisample targets", 2, false, false, 4, kRTFormatARGB32, kRTFormatARGB32, true, false},
        {"render-to-texture resolves itself", 2, true, true, 4, kRTFormatARGB32, kRTFormatARGB32, true, false},
        {"multisampled source", 2, true, false, 4, kRTFormatARGB32, kRTFormatARGB32, true, true},
        {"single-sampled source", 2, true, false, 1, kRTFormatARGB32, kRTFormatARGB32, true, false},
        {"float into fixed with blits", 2, true, false, 1, kRTFormatARGBHalf, kRTFormatARGB32, true, true},
        {"float without a destination", 2, true, false, 1, kRTFormatARGBHalf, kRTFormatARGB32, false, false},
        {"float without blits (level 1)", 1, true, false, 1, kRTFormatARGBHalf, kRTFormatARGB32, true, false},
    };
    for (const Case& c : cases)
    {
        // The capabilities are set while the device is constructed, so every row gets a device of
        // its own.
        glestest::FakeDeviceGLES device(c.level, [&](GfxDeviceCaps& caps) {
            // Without this the 4-sample sources could be clamped on creation, and the multisampled
            // rows would no longer test what they say.
            caps.gles.maxSamples = 4;
            caps.hasMultisampleRenderTargets = c.multisampleTargets;
            caps.hasMultisampledRenderToTexture = c.renderToTexture;
        });
        GfxRenderSurfaceGLES* source = NewSurfaceOpsColor(*device, false, 8, 8, c.sourceSamples, c.sourceFormat);
        GfxRenderSurfaceGLES* destination = NewSurfaceOpsColor(*device, true, 8, 8, 1, c.destinationFormat);
        // The destination surface is created for every row but passed only where the row asks for
        // it. A null destination leaves no format to compare against, so the float source then
        // needs no resolve.
        EXPECT_EQ(c.expected, NeedsResolveGLES(*device, source, c.withDestination ? destination : nullptr))
            << c.what;
        FreeSurfaceOps(*device, source);
        FreeSurfaceOps(*device, destination);
    }
}

TEST(GfxDeviceGLES_Surfaces, Level1ResolvesThroughTheAppleResolve)
{
    glestest::FakeDeviceGLES device(1, [](GfxDeviceCaps& caps) {
        caps.gles.maxSamples = 4;
        caps.hasMultisampleRenderTargets = true;
        caps.gles.hasSeparateReadDrawFramebuffers = true;
    });
    // The entry point is put into the function table by hand, so that the call reaches the fake
    // and is recorded.
    device->GetInterface().gl.glResolveMultisampleFramebufferAPPLE = glesfake::Fake_glResolveMultisampleFramebufferAPPLE;
    GfxRenderSurfaceGLES* source = NewSurfaceOpsColor(*device, false, 16, 16, 4, kRTFormatARGB32);
    GfxRenderSurfaceGLES* destination = NewSurfaceOpsColor(*device, true, 16, 16, 1, kRTFormatARGB32);
    // If the source had been clamped to one sample there would be nothing to resolve, so the test
    // stops here instead of failing later for a misleading reason.
    ASSERT_EQ(4, source->samples);
    BindSurfaceOpsTarget(*device, source);
    // Remembered before the resolve, both as the expected read framebuffer and as the binding that
    // must be back in place afterwards.
    const GLuint sourceFramebuffer = device->GetInterface().GetBoundFramebuffer(0);

    device.fake.ClearCalls();
    device->ResolveMultisampledColor(source, destination);
    EXPECT_EQ(1, device.fake.Count("glResolveMultisampleFramebufferAPPLE"));
    EXPECT_EQ(0, device.fake.Count("glBlitFramebuffer"));
    // Read from the bound target, drawn into the destination's framebuffer,
    // both bindings given back.
    const GLuint destinationFramebuffer = device.Manager().GetFramebufferForColor(destination);
    // No framebuffer name can be -1, so a binding that was never made fails the comparison. The
    // loop overwrites these values until it meets the resolve, which leaves the bindings in force
    // at that moment and ignores the ones that restore the old state.
    double readBound = -1, drawBound = -1;
    for (const glesfake::Call& call : device.fake.calls)
    {
        if (call.name == "glResolveMultisampleFramebufferAPPLE")
            break;
        if (call.name == "glBindFramebuffer" && call.args[0] == GL_READ_FRAMEBUFFER)
            readBound = call.args[1];
        if (call.name == "glBindFramebuffer" && call.args[0] == GL_DRAW_FRAMEBUFFER)
            drawBound = call.args[1];
    }
    EXPECT_EQ(static_cast<double>(sourceFramebuffer), readBound);
    EXPECT_EQ(static_cast<double>(destinationFramebuffer), drawBound);
    EXPECT_EQ(sourceFramebuffer, device->GetInterface().GetBoundFramebuffer(0));

    BindSurfaceOpsTarget(*device, device.Manager().GetDefaultColorSurface());
    FreeSurfaceOps(*device, source);
    FreeSurfaceOps(*device, destination);
}

TEST(GfxDeviceGLES_Surfaces, ScreenCopiesPickTheirPath)
{
    // Level 2: a multisampled renderbuffer copied whole into an equal RGBA
    // texture resolves straight into it; a part of it goes through a
    // temporary resolved surface that is destroyed afterwards.
    {
        // Four samples must be allowed here, or the screen surface would be single-sampled and
        // take the direct copy path.
        glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) { caps.gles.maxSamples = 4; });
        GfxRenderSurfaceGLES* screen = NewSurfaceOpsColor(*device, false, 32, 32, 4, kRTFormatARGB32);
        GfxRenderSurfaceGLES* target = NewSurfaceOpsColor(*device, true, 32, 32, 1, kRTFormatARGB32);
        BindSurfaceOpsTarget(*device, screen);

        device.fake.ClearCalls();
        // The rectangle covers all 32 x 32 pixels and both surfaces share a format, so the
        // resolving blit can write to the target itself.
        device->CopyScreenToRenderTexture(nullptr, target, 0, 0, 32, 32);
        EXPECT_EQ(1, device.fake.Count("glBlitFramebuffer"));
        EXPECT_EQ(0, device.fake.Count("glGenTextures")) << "no temporary";
        EXPECT_EQ(0, device.fake.Count("glCopyTexSubImage2D"));

        // A texture source (the resolved temporary) is drawn with the blit
        // program.
        device.fake.ClearCalls();
        // Only an 8 x 10 part starting at (4, 6) is wanted. The source is first resolved into the
        // temporary, and the part is then drawn from there, which gives one blit and one draw
        // call. The generate and delete counts must match, or each such copy would leak a texture.
        device->CopyScreenToRenderTexture(nullptr, target, 4, 6, 8, 10);
        EXPECT_EQ(1, device.fake.Count("glGenTextures")) << "the temporary";
        EXPECT_EQ(1, device.fake.Count("glDeleteTextures")) << "the temporary destroyed";
        EXPECT_EQ(1, device.fake.Count("glBlitFramebuffer")) << "the resolve into the temporary";
        EXPECT_EQ(1, device.fake.Count("glDrawElements"));
        EXPECT_EQ(0, device.fake.Count("glCopyTexSubImage2D"));

        // A display surface is never a copy target. From a single-sampled
        // renderbuffer of the same format: glCopyTexSubImage2D, with a
        // rectangle past the screen's edge clipped to it.
        GfxRenderSurfaceGLES* plain = NewSurfaceOpsColor(*device, false, 32, 32, 1, kRTFormatARGB32);
        BindSurfaceOpsTarget(*device, plain);
        device.fake.ClearCalls();
        device->CopyScreenToRenderTexture(nullptr, device.Manager().GetDefaultColorSurface(), 0, 0, 8, 8);
        // The refusal comes before any GL work, so not even a binding is changed.
        EXPECT_TRUE(device.fake.calls.empty());
        // Horizontally 28 to 36 is cut to 28 to 32, leaving width 4. Vertically -2 to 6 is cut to
        // 0 to 6, leaving height 6. The two rows lost at the low edge move the destination to y =
        // 2, so the remaining pixels land where they would have without clipping; x stays 0
        // because the cut is on the far side.
        device->CopyScreenToRenderTexture(nullptr, target, 28, -2, 8, 8);
        EXPECT_EQ((std::vector<glesfake::Call>{{"glCopyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 2, 28, 0, 4, 6}}}),
                  device.fake.Named("glCopyTexSubImage2D"));
        BindSurfaceOpsTarget(*device, device.Manager().GetDefaultColorSurface());
        FreeSurfaceOps(*device, plain);

        BindSurfaceOpsTarget(*device, device.Manager().GetDefaultColorSurface());
        FreeSurfaceOps(*device, screen);
        FreeSurfaceOps(*device, target);
    }

    // Level 1 (no blits): RGB565 into RGBA is read back and uploaded; into a
    // half-float texture it cannot go.
    {
        // GL ES does not let glCopyTexSubImage2D add components the framebuffer lacks. RGB565 has
        // no alpha, so a copy into RGBA has to pass through client memory.
        glestest::FakeDeviceGLES device(1);
        GfxRenderSurfaceGLES* screen = NewSurfaceOpsColor(*device, false, 16, 16, 1, kRTFormatRGB565);
        GfxRenderSurfaceGLES* rgba = NewSurfaceOpsColor(*device, true, 16, 16, 1, kRTFormatARGB32);
        GfxRenderSurfaceGLES* half = NewSurfaceOpsColor(*device, true, 16, 16, 1, kRTFormatARGBHalf);
        BindSurfaceOpsTarget(*device, screen);

        device.fake.ClearCalls();
        device->CopyScreenToRenderTexture(nullptr, rgba, 2, 3, 5, 6);
        const std::vector<glesfake::Call> reads = device.fake.Named("glReadPixels");
        ASSERT_EQ(1u, reads.size());
        // Only the first six arguments are compared: the rectangle, format and type. The seventh
        // is the address of a buffer the test does not know.
        EXPECT_EQ((std::vector<double>{2, 3, 5, 6, GL_RGBA, GL_UNSIGNED_BYTE}),
                  std::vector<double>(reads[0].args.begin(), reads[0].args.begin() + 6));
        EXPECT_EQ(1, device.fake.Count("glTexSubImage2D"));
        EXPECT_EQ(0, device.fake.Count("glCopyTexSubImage2D"));

        // Capturing starts only now, so the list below holds just the message of the half-float
        // copy.
        LogCapture log;
        device.fake.ClearCalls();
        device->CopyScreenToRenderTexture(nullptr, half, 0, 0, 4, 4);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Unsupported render texture format :21"}));
        // The destination format is rejected before the read, so the unsupported copy costs no
        // read-back.
        EXPECT_EQ(0, device.fake.Count("glReadPixels"));

        BindSurfaceOpsTarget(*device, device.Manager().GetDefaultColorSurface());
        for (GfxRenderSurfaceGLES* surface : {screen, rgba, half})
            FreeSurfaceOps(*device, surface);
    }
}

// glReadPixels can write straight into the image only if the image has the layout that GL delivers
// and each row is filled completely. Otherwise the pixels go to a temporary buffer and are
// converted or moved from there. The address passed to glReadPixels shows which way was taken.
TEST(GfxDeviceGLES_Surfaces, ReadBackReadsDirectlyOrThroughATemporary)
{
    glestest::FakeDeviceGLES device(2);
    GfxRenderSurfaceGLES* screen = NewSurfaceOpsColor(*device, false, 16, 16, 1, kRTFormatARGB32);
    BindSurfaceOpsTarget(*device, screen);

    struct Case
    {
        const char* what;
        TextureFormat format;
        int width, destinationX, destinationY;
        bool direct;
        GLenum format_, type;
    };
    // The last row has a matching format but still needs the temporary: 4 pixels go to x = 2 of a
    // 6-pixel row, so the rows read are not contiguous in the image. RGB24 has 3 bytes per pixel
    // where the read delivers 4.
    const Case cases[] = {
        {"RGBA32, whole rows", kTexFormatRGBA32, 4, 0, 0, true, GL_RGBA, GL_UNSIGNED_BYTE},
        {"half, whole rows", kTexFormatRGBAHalf, 4, 0, 0, true, GL_RGBA, GL_HALF_FLOAT},
        {"float converts", kTexFormatRGBAFloat, 4, 0, 0, false, GL_RGBA, GL_FLOAT},
        {"RGB24 converts", kTexFormatRGB24, 4, 0, 0, false, GL_RGBA, GL_UNSIGNED_BYTE},
        {"RGBA32 at an offset converts", kTexFormatRGBA32, 6, 2, 0, false, GL_RGBA, GL_UNSIGNED_BYTE},
    };
    for (const Case& c : cases)
    {
        ImageBuffer image(c.width, 4, c.format);
        device.fake.ClearCalls();
        EXPECT_TRUE(device->ReadPixelsToBuffer(&image, 1, 2, 4, 4, c.destinationX, c.destinationY)) << c.what;
        const std::vector<glesfake::Call> reads = device.fake.Named("glReadPixels");
        // Stops the test before reads[0] is touched if nothing was read.
        ASSERT_EQ(1u, reads.size()) << c.what;
        EXPECT_EQ((std::vector<double>{1, 2, 4, 4, static_cast<double>(c.format_), static_cast<double>(c.type)}),
                  std::vector<double>(reads[0].args.begin(), reads[0].args.begin() + 6))
            << c.what;
        // Argument 6 is the destination address. It equals the start of the image data only if no
        // temporary was put in between.
        const bool intoImage = reads[0].args[6] == glesfake::ToArg(image.GetImageData());
        EXPECT_EQ(c.direct, intoImage) << c.what;
    }

    // Formats the read-back cannot write: false, nothing read.
    ImageBuffer unsupported(4, 4, kTexFormatR16);
    device.fake.ClearCalls();
    EXPECT_FALSE(device->ReadPixelsToBuffer(&unsupported, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(0, device.fake.Count("glReadPixels"));

    BindSurfaceOpsTarget(*device, device.Manager().GetDefaultColorSurface());
    FreeSurfaceOps(*device, screen);
}

// Runs the same copy on a level with framebuffer blits and on one without. In both cases the
// framebuffer that was bound before must be bound afterwards, whether or not anything was copied.
TEST(GfxDeviceGLES_Surfaces, DepthCopiesBlitTheCurrentDepthWhereBlitsExist)
{
    for (int level : {2, 1})
    {
        glestest::FakeDeviceGLES device(level);
        GfxRenderSurfaceGLES* color = NewSurfaceOpsColor(*device, false, 16, 8, 1, kRTFormatARGB32);
        GfxRenderSurfaceGLES* depth =
            static_cast<GfxRenderSurfaceGLES*>(device->NewDepthTargetSurface(0, 16, 8, 1, kDepthFormat24, 0, 0));
        GfxRenderSurfaceGLES* copy = static_cast<GfxRenderSurfaceGLES*>(
            device->NewDepthTargetSurface(device->CreateTextureId(), 16, 8, 1, kDepthFormat24, 0, 0));
        // Filled in here because the helper binds color only, and this copy takes its source from
        // the depth surface of the current target.
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        setup.flags = 0x10;
        device->BindRenderTargets(setup);
        const GLuint current = device->GetInterface().GetBoundFramebuffer(0);

        device.fake.ClearCalls();
        device->CopyDepthSurfaceToTexture(nullptr, copy);
        const std::vector<glesfake::Call> blits = device.fake.Named("glBlitFramebuffer");
        if (level == 1)
        {
            EXPECT_TRUE(blits.empty());
        }
        else
        {
            ASSERT_EQ(1u, blits.size());
            // Source and destination are given as corners, so 0, 0, 16, 8 is the whole surface
            // both times. The filter has to be GL_NEAREST, as GL rejects a depth blit with linear
            // filtering.
            EXPECT_EQ((std::vector<double>{0, 0, 16, 8, 0, 0, 16, 8, GL_DEPTH_BUFFER_BIT, GL_NEAREST}), blits[0].args);
        }
        EXPECT_EQ(current, device->GetInterface().GetBoundFramebuffer(0)) << "level " << level;

        BindSurfaceOpsTarget(*device, device.Manager().GetDefaultColorSurface());
        for (GfxRenderSurfaceGLES* surface : {color, depth, copy})
            FreeSurfaceOps(*device, surface);
    }
}

TEST(GfxDeviceGLES_Surfaces, ExternalTexturesAndLabels)
{
    // Labels depend on this capability as well as on the entry point installed below it.
    glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) { caps.gles.hasDebugLabel = true; });
    device->GetInterface().gl.glLabelObjectEXT = glesfake::Fake_glLabelObjectEXT;

    // Adopted: the native handle answers; forgotten: the record goes and the
    // GL texture is left alone.
    const GfxTextureId adopted = device->CreateTextureId();
    // The handle carries the GL texture name itself as a pointer value, not an address to follow.
    // 99 is an arbitrary name that the device did not generate.
    device->AdoptExternalTexture(adopted, reinterpret_cast<void*>(uintptr_t(99)), kGLTexDim2D);
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(99)), device->GetNativeTexture(adopted));
    device.fake.ClearCalls();
    EXPECT_TRUE(device->ForgetExternalTexture(adopted));
    EXPECT_EQ(nullptr, FindTextureRecordGLES(adopted));
    // An adopted texture belongs to whoever created it, so forgetting it must not delete it.
    EXPECT_EQ(0, device.fake.Count("glDeleteTextures"));
    // The first call removed the record, so a second one finds nothing and says so, and the handle
    // lookup below returns null.
    EXPECT_FALSE(device->ForgetExternalTexture(adopted));
    EXPECT_EQ(nullptr, device->GetNativeTexture(adopted));

    // Labels: textures and texture surfaces in the texture namespace,
    // renderbuffer surfaces in the renderbuffer one, placeholders never.
    GfxRenderSurfaceGLES* textured = NewSurfaceOpsColor(*device, true, 8, 8, 1, kRTFormatARGB32);
    GfxRenderSurfaceGLES* renderbuffer = NewSurfaceOpsColor(*device, false, 8, 8, 1, kRTFormatARGB32);
    // The flag 0x40 is what makes this surface a placeholder, although it is given a texture ID
    // like the textured one.
    GfxRenderSurfaceGLES* placeholder = NewSurfaceOpsColor(*device, true, 8, 8, 1, kRTFormatARGB32, 0x40);
    // Kept as a double because the fake records call arguments in that type.
    const double texture = GetTextureNameGLES(textured->textureID);
    device.fake.ClearCalls();
    device->LabelTexture(textured->textureID, "t");
    device->LabelSurface(textured, "s");
    device->LabelSurface(renderbuffer, "r");
    device->LabelSurface(placeholder, "p");
    // This ID was reserved but no texture was ever created for it, so there is no GL object to
    // label and the call is dropped.
    device->LabelTexture(device->CreateTextureId(), "no record");
    std::vector<glesfake::Call> labels = device.fake.Named("glLabelObjectEXT");
    // Five label requests leave three GL calls, in the order they were made: the placeholder and
    // the ID without a record add none.
    ASSERT_EQ(3u, labels.size());
    // Only the object type and name are compared. A texture and a surface backed by it end up
    // labelling the same GL object.
    EXPECT_EQ((std::vector<double>{GL_TEXTURE, texture}), std::vector<double>(labels[0].args.begin(), labels[0].args.begin() + 2));
    EXPECT_EQ((std::vector<double>{GL_TEXTURE, texture}), std::vector<double>(labels[1].args.begin(), labels[1].args.begin() + 2));
    EXPECT_EQ((std::vector<double>{GL_RENDERBUFFER, static_cast<double>(renderbuffer->renderbuffer)}),
              std::vector<double>(labels[2].args.begin(), labels[2].args.begin() + 2));
    for (GfxRenderSurfaceGLES* surface : {textured, renderbuffer, placeholder})
        FreeSurfaceOps(*device, surface);
}

// The entry point is installed but the capability is not switched on, so the capability must be
// what decides. A non-null function pointer alone is not enough for labels to be sent.
TEST(GfxDeviceGLES_Surfaces, LabelsNeedTheDebugLabelExtension)
{
    glestest::FakeDeviceGLES device(2);
    device->GetInterface().gl.glLabelObjectEXT = glesfake::Fake_glLabelObjectEXT;
    GfxRenderSurfaceGLES* surface = NewSurfaceOpsColor(*device, true, 8, 8, 1, kRTFormatARGB32);
    device.fake.ClearCalls();
    device->LabelTexture(surface->textureID, "t");
    device->LabelSurface(surface, "s");
    EXPECT_EQ(0, device.fake.Count("glLabelObjectEXT"));
    FreeSurfaceOps(*device, surface);
}

TEST(GfxDeviceGLES_TextureLoads, PVRTCMipsStopAtTheBlockOrDecodeEveryLevel)
{
    // Supported: levels below 8 x 8 of 4-bit PVRTC are not uploaded.
    {
        glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) {
            caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4] = true;
        });
        // Room for the complete chain of 32, 16, 8, 4, 2 and 1, so the missing small levels are a
        // choice of the upload and not the result of short data.
        const size_t bytes = CalculateMipMapsSize(32, 32, kTexFormatPVRTC_RGBA4, 6);
        std::vector<uint8_t> data(bytes, 0x5A);
        const GfxTextureId id = device->CreateTextureId();
        device.fake.ClearCalls();
        device->LoadTexture2D(id, kGLTexDim2D, data.data(), data.size(), 32, 32, kTexFormatPVRTC_RGBA4, 6, 0, 0, 0);
        const std::vector<glesfake::Call> uploads = device.fake.Named("glCompressedTexSubImage2D");
        // Of the six levels supplied, those of 32, 16 and 8 are uploaded; 4, 2 and 1 fall below
        // the 8 x 8 limit.
        ASSERT_EQ(3u, uploads.size());
        for (int level = 0; level < 3; ++level)
        {
            // Argument 1 is the mip level and argument 4 the width, so the last upload checked is
            // level 2 with 32 >> 2 = 8.
            EXPECT_EQ(level, uploads[level].args[1]);
            EXPECT_EQ(32 >> level, uploads[level].args[4]);
        }
        // The record holds the number of levels uploaded, not the six requested, so that it agrees
        // with what GL was given.
        EXPECT_EQ(3, FindTextureRecordGLES(id)->mipCount);
        device->FreeTexture(id);
    }
    // Unsupported: every level decodes into RGBA32, down to 1 x 1, with one
    // warning.
    {
        glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) {
            caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4] = false;
        });
        const size_t bytes = CalculateMipMapsSize(16, 16, kTexFormatPVRTC_RGBA4, 5);
        // The filler value does not matter, because the test checks the sizes and formats of the
        // uploads and not the decoded pixels.
        std::vector<uint8_t> data(bytes, 0x5A);
        const GfxTextureId id = device->CreateTextureId();
        // Set up before the load so that the warning is caught.
        glestest::ConsoleCaptureGLES console;
        device.fake.ClearCalls();
        device->LoadTexture2D(id, kGLTexDim2D, data.data(), data.size(), 16, 16, kTexFormatPVRTC_RGBA4, 5, 0, 0, 0);
        // The whole console output is compared, so a warning repeated for each of the five levels
        // would fail here.
        EXPECT_EQ("WARNING: PVRTC texture format is not supported, decompressing texture\n", console.Get());
        const std::vector<glesfake::Call> uploads = device.fake.Named("glTexSubImage2D");
        // Decoded pixels are not bound to the block size, so the limit of the compressed path does
        // not apply and all five levels arrive: 16, 8, 4, 2 and 1.
        ASSERT_EQ(5u, uploads.size());
        for (int level = 0; level < 5; ++level)
        {
            EXPECT_EQ(level, uploads[level].args[1]);
            EXPECT_EQ(16 >> level, uploads[level].args[4]);
            // Argument 6 is the pixel format. Together with the missing compressed uploads below,
            // it shows that GL receives only decoded data.
            EXPECT_EQ(static_cast<double>(GL_RGBA), uploads[level].args[6]);
        }
        EXPECT_EQ(0, device.fake.Count("glCompressedTexSubImage2D"));
        device->FreeTexture(id);
    }
}
