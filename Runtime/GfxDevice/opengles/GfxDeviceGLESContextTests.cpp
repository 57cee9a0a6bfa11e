// First pixels: the OpenGL ES device on Mesa (llvmpipe) behind a 64 x 64
// headless display, at level 2 and at level 1 with "no-extensions". Clears,
// a surface over a GL texture rendered into and blitted, destroying the
// bound target, and the creation log. Pixels are read back by presenting.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks clears, texture-backed surfaces and blits by the pixels that reach a headless display.
// Every test runs once per level case, on a device the fixture makes before it and destroys after
// it. A test renders, presents, and only then reads pixels, because the read-back sees presented
// frames. Surfaces made by the helper belong to the test, which gives back the back-end surface,
// the texture and the record itself.
struct PixelLevelCaseGLES
{
    GfxRendererType renderer;
    std::vector<const char*> options;
    // The level the device must report for this renderer and these options; it also chooses the
    // name of the test instance.
    int level;
};

class GfxDeviceGLES_Pixels : public ::testing::TestWithParam<PixelLevelCaseGLES>
{
protected:
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(GetParam().renderer, 64, 64, GetParam().options));
        // A skip in SetUp keeps the test body from running, so Device() is not reached without a
        // device; TearDown still runs.
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
    }
    void TearDown() override { real.reset(); }

    GfxDeviceGLES& Device() { return *real->device; }
    void Present()
    {
        // The frame is finished before it is shown. No new frame is opened here, so a test that
        // renders again calls StartFrame first.
        Device().FinishFrame();
        Device().ShowFrame();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
};

namespace
{
// A colour surface over a new RGBA texture of the size, registered under a
// new texture ID.
GfxRenderSurfaceGLES* NewTextureSurface(GfxDeviceGLES& device, int size)
{
    GLInterfaceGLES& gl = device.GetInterface();
    // The same format row creates the texture and is stored in the surface, so the two
    // descriptions agree.
    const FormatIndexGLES row = gl.GetTranslation().GetRenderTextureFormatRow(0, false);
    const GLuint texture = gl.GenAndCreateTexture(2, row, 1, size, size, 1);
    // Point sampling without mipmaps, clamped: the texture is complete at
    // every level and samples whole texels.
    gl.BindTexture(texture, 2);
    gl.ApplyTextureSampling(2, 0, 1, 0, false, 1, 0.0f, 2);
    GfxRenderSurfaceGLES* surface = static_cast<GfxRenderSurfaceGLES*>(device.NewSurfaceRecord(true));
    surface->textureID = device.CreateTextureId();
    surface->width = size;
    surface->height = size;
    surface->dimension = 2;
    surface->formatRow = row;
    // The surface carries only the texture ID. This registration ties the ID to the GL texture,
    // with the same dimension and size as above.
    RegisterTextureGLES(surface->textureID, texture, 2, size, size);
    return surface;
}

void BindSurface(GfxDeviceGLES& device, GfxRenderSurfaceGLES* surface)
{
    // Zeroing leaves the depth surface null, so this target has colour only.
    RenderTargetSetup setup = {};
    setup.color[0] = surface;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.BindRenderTargets(setup);
}

void BindScreen(GfxDeviceGLES& device)
{
    RenderTargetSetup setup = {};
    // The default surfaces come from the current context's manager, which is null before the
    // device is initialised.
    setup.color[0] = device.GetRenderTargetManager()->GetDefaultColorSurface();
    setup.depth = device.GetRenderTargetManager()->GetDefaultDepthSurface();
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.BindRenderTargets(setup);
}
}

TEST_P(GfxDeviceGLES_Pixels, TheDeviceStartsAtTheRequestedLevel)
{
    EXPECT_EQ(GetParam().level, Device().GetDeviceLevel());
    const std::string suffix = GetContextLevelSuffixGLES(GetParam().level);
    EXPECT_NE(std::string::npos, real->printed.find("OPENGL LOG: Creating OpenGL ES ")) << real->printed;
    // The match stops before the handle, whose value the test does not fix.
    EXPECT_NE(std::string::npos, real->printed.find("; Context level " + suffix + " ; Context handle ")) << real->printed;
    EXPECT_TRUE(Device().IsValidState());
    // The attached display's size is the engine's screen size: cameras take
    // their pixel rects from it.
    EXPECT_EQ(64, GetScreenPlatformState().screenWidth);
    EXPECT_EQ(64, GetScreenPlatformState().screenHeight);
}

TEST_P(GfxDeviceGLES_Pixels, FullAndViewportClearsLand)
{
    Device().StartFrame();
    Device().ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    Device().SetViewportRect(16, 16, 32, 32);
    // GL clears are limited by the scissor box and not by the viewport, so the box has to repeat
    // the rectangle. It covers 16 to 16 + 32 - 1 = 47 on both axes, hence the checks at 15, 16, 47
    // and 48.
    Device().SetScissorBox(RectInt(16, 16, 32, 32));
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    Device().TurnOffScissor();
    Present();
    ASSERT_EQ(1, real->display.GetPresentCount());
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(2, 2), 255, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(15, 15), 255, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 16), 0, 255, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(47, 47), 0, 255, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 48), 255, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(63, 63), 255, 0, 0, 255));
}

TEST_P(GfxDeviceGLES_Pixels, ASurfaceOverATextureIsClearedAndBlittedByRegion)
{
    GfxRenderSurfaceGLES* surface = NewTextureSurface(Device(), 64);
    Device().StartFrame();
    BindSurface(Device(), surface);
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    // The region from (0.25, 0.5) of size (0.5, 0.5): x 16-47, y 32-63.
    Device().SetScissorBox(RectInt(16, 32, 32, 32));
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // Left on, the scissor would also confine the screen clear and the blits below to the box.
    Device().TurnOffScissor();

    BindScreen(Device());
    // Black is neither of the colours expected later, so a pixel the blit misses fails its check.
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    BlitProgramGLES& blit = Device().GetRenderTargetManager()->GetBlitProgram();
    ASSERT_TRUE(blit.Create(Device(), 1, false));
    const float region[4] = {0.25f, 0.5f, 0.5f, 0.5f};
    blit.Draw(Device(), surface->textureID, region);
    Present();
    // Screen pixel 0 samples texel position 16 + 0.5 * 0.5 = 16.25 across and pixel 63 samples
    // 47.75, both inside the blue box. Point sampling matters here, as filtering would mix in red
    // at the edges.
    for (int y : {0, 20, 40, 63})
    {
        for (int x : {0, 20, 40, 63})
            EXPECT_TRUE(glestest::PixelNear(real->PixelAt(x, y), 0, 0, 255, 255)) << x << ", " << y;
    }

    // The whole texture: red outside the region.
    Device().StartFrame();
    // The full blit covers the whole screen, so no clear is needed first.
    blit.DrawFull(Device(), surface->textureID);
    Present();
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(4, 4), 255, 0, 0, 255));
    // Row 48 is blue only if the picture is upright; flipped vertically it would show row 15,
    // which is red.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(32, 48), 0, 0, 255, 255));

    Device().BackendDestroySurface(surface);
    // The ID is read from the record, so the record is freed last.
    Device().FreeTexture(surface->textureID);
    Device().FreeSurfaceRecord(surface);
}

TEST_P(GfxDeviceGLES_Pixels, AfterDestroyingTheBoundTargetScreenClearsStillLand)
{
    GfxRenderSurfaceGLES* surface = NewTextureSurface(Device(), 64);
    Device().StartFrame();
    BindSurface(Device(), surface);
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    LogCapture log;
    // The surface is still bound here, and no screen bind follows: the device itself has to switch
    // targets for the next clear to reach the display.
    Device().BackendDestroySurface(surface);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    // Cyan differs from the red cleared into the destroyed surface, so the corner checks can only
    // pass through this clear.
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    Present();
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(0, 0), 0, 255, 255, 255));
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(63, 63), 0, 255, 255, 255));
    Device().FreeTexture(surface->textureID);
    Device().FreeSurfaceRecord(surface);
}

INSTANTIATE_TEST_SUITE_P(Levels, GfxDeviceGLES_Pixels,
                         ::testing::Values(PixelLevelCaseGLES{kGfxRendererOpenGLES3x, {}, 2},
                                           PixelLevelCaseGLES{kGfxRendererOpenGLES20, {"-no-extensions"}, 1}),
                         [](const ::testing::TestParamInfo<PixelLevelCaseGLES>& info) {
                             // Instance names must be unique within the suite. Any level other
                             // than 2 gets the second name, so a further case needs its own
                             // branch.
                             return info.param.level == 2 ? std::string("Level2") : std::string("Level1NoExtensions");
                         });
