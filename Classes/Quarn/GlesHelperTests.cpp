/*
 * Checks the display surfaces in two ways. The first group renders on a real context, draws four
 * coloured quadrants and probes the presented pixels, so a wrong resolve, scale or orientation
 * shows up as a wrong colour. The second group runs on a fake that records GL calls, where markers
 * for the screenshot and the plugin event are pushed into the same list, so that the order of the
 * present steps can be compared by index. The last test expects the process to end.
 */
#include "Classes/Quarn/GlesHelper.h"

#include "Classes/Quarn/RenderPluginDelegate.h"
#include "Classes/Quarn/Testing/DisplayTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/ScreenshotCapture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using displaytest::ClearRect;
using displaytest::Params;
using glestest::PixelNear;

namespace
{
const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const ColorRGBAf kBlue(0.0f, 0.0f, 1.0f, 1.0f);
const ColorRGBAf kYellow(1.0f, 1.0f, 0.0f, 1.0f);

// Four quadrants of a target: red bottom left, green bottom right, blue top
// left, yellow top right.
std::vector<ClearRect> Quadrants(int width, int height)
{
    // The right and top parts take the remainder, so odd sizes are covered too: a width of 33
    // splits into 16 and 17.
    const int w = width / 2, h = height / 2;
    return {{0, 0, w, h, kRed}, {w, 0, width - w, h, kGreen}, {0, h, w, height - h, kBlue},
            {w, h, width - w, height - h, kYellow}};
}

// Probes the middle of each quadrant of the presented frame.
void ExpectQuadrants(const displaytest::RealDisplay& display, int width, int height)
{
    // For 64 x 48 the probes are (16, 12), (47, 12), (16, 35) and (47, 35), counted from the
    // bottom left. They lie far from the quadrant edges, so blending during an upscale does not
    // reach them.
    const int qx = width / 4, qy = height / 4;
    EXPECT_TRUE(PixelNear(display.Pixel(qx, qy), 255, 0, 0, 255)) << "bottom left";
    EXPECT_TRUE(PixelNear(display.Pixel(width - 1 - qx, qy), 0, 255, 0, 255)) << "bottom right";
    EXPECT_TRUE(PixelNear(display.Pixel(qx, height - 1 - qy), 0, 0, 255, 255)) << "top left";
    EXPECT_TRUE(PixelNear(display.Pixel(width - 1 - qx, height - 1 - qy), 255, 255, 0, 255)) << "top right";
}
}

// --- Surfaces on llvmpipe, proven by the presented pixels ---

TEST(Shell_GlesSurfaces, AScreenSizedSurfaceRendersStraightIntoTheDisplayFramebuffer)
{
    // With the default parameters the rendering size equals the screen, so neither the off-screen
    // target nor the system surfaces should exist.
    displaytest::RealDisplay display(64, 48);
    ASSERT_TRUE(display.Ready());
    RecreateMainDisplaySurface(Params());
    QuarnDisplaySurfaceGLES& surface = display.Surface();
    EXPECT_EQ(surface.systemWidth, 64u);
    EXPECT_EQ(surface.systemHeight, 48u);
    EXPECT_EQ(surface.targetWidth, 64u);
    EXPECT_EQ(surface.targetHeight, 48u);
    EXPECT_NE(surface.displayFramebuffer, 0u);
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.targetColorRT, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr) << "no off-screen target: no system surface";
    // 0x8058 is GL_RGBA8, and 0x88F0 below is GL_DEPTH24_STENCIL8.
    EXPECT_EQ(surface.colorFormat, 0x8058u);
    EXPECT_EQ(surface.depthFormat, 0x88F0u) << "packed depth-stencil on OpenGL ES 3";
    EXPECT_NE(surface.depthRenderbuffer, 0u);

    display.DrawAndPresent(Quadrants(64, 48));
    EXPECT_EQ(display.Host().GetPresentCount(), 1);
    EXPECT_EQ(display.Host().GetFrameWidth(), 64);
    EXPECT_EQ(display.Host().GetFrameHeight(), 48);
    ExpectQuadrants(display, 64, 48);
    // The edges of the quadrants are exact without any scaling.
    EXPECT_TRUE(PixelNear(display.Pixel(31, 23), 255, 0, 0, 255));
    // The quadrants meet at column 32 and row 24, so (31, 23) is the last red pixel and (32, 24)
    // the first yellow one. Any scaling would blend them.
    EXPECT_TRUE(PixelNear(display.Pixel(32, 24), 255, 255, 0, 255));
}

TEST(Shell_GlesSurfaces, ASmallerRenderingSizeRendersOffScreenAndIsUpscaledAtEachPresent)
{
    displaytest::RealDisplay display(64, 48);
    ASSERT_TRUE(display.Ready());
    // The first argument is the sample count, followed by the rendering size, here half the
    // display in each direction.
    RecreateMainDisplaySurface(Params(0, 32, 24));
    QuarnDisplaySurfaceGLES& surface = display.Surface();
    EXPECT_EQ(surface.targetWidth, 32u);
    EXPECT_EQ(surface.targetHeight, 24u);
    EXPECT_NE(surface.targetColorRT, 0u);
    EXPECT_NE(surface.targetFramebuffer, 0u);
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    ASSERT_NE(surface.systemDepthBuffer, nullptr);
    EXPECT_EQ(surface.resolvedColorBuffer, nullptr) << "no MSAA";
    // The engine draws at 32 while the system surface keeps the display's 64; the upscale bridges
    // the two.
    EXPECT_EQ(surface.engineColorBuffer->width, 32);
    EXPECT_EQ(surface.systemColorBuffer->width, 64);

    // The second frame starts from the bindings and discarded buffers that the first present left
    // behind, so state that is not set up again would show here.
    for (int frame = 0; frame < 2; ++frame)
    {
        display.DrawAndPresent(Quadrants(32, 24));
        ExpectQuadrants(display, 64, 48);
    }
    EXPECT_EQ(display.Host().GetPresentCount(), 2);
    EXPECT_EQ(display.Host().GetFrameWidth(), 64) << "the display's own size is presented";
}

TEST(Shell_GlesSurfaces, MultisampledSurfacesAreResolvedBeforeThePresent)
{
    struct Case
    {
        int width, height;
        bool offScreen;
    };
    // A size of -1 keeps the screen size, so the first case resolves straight into the display and
    // the second resolves into the target and is then upscaled.
    for (const Case& c : {Case{-1, -1, false}, Case{32, 24, true}})
    {
        SCOPED_TRACE(c.offScreen ? "smaller rendering size" : "screen size");
        displaytest::RealDisplay display(64, 48);
        ASSERT_TRUE(display.Ready());
        RecreateMainDisplaySurface(Params(4, c.width, c.height));
        QuarnDisplaySurfaceGLES& surface = display.Surface();
        EXPECT_EQ(surface.sampleCount, 4);
        EXPECT_NE(surface.msaaFramebuffer, 0u);
        EXPECT_NE(surface.msaaColorRenderbuffer, 0u);
        EXPECT_EQ(surface.engineColorBuffer->samples, 4);
        // Without a target the resolve goes to the display, which has its system surface already,
        // so no third colour surface is needed.
        EXPECT_EQ(surface.resolvedColorBuffer != nullptr, c.offScreen)
            << "the resolved surface exists with both MSAA and an off-screen target";
        EXPECT_NE(surface.systemColorBuffer, nullptr) << "the engine draws into the MSAA framebuffer";

        // The quadrants are drawn at the rendering size, 64 x 48 or 32 x 24, but probed at the
        // display size in both cases.
        const int targetWidth = static_cast<int>(surface.targetWidth);
        const int targetHeight = static_cast<int>(surface.targetHeight);
        display.DrawAndPresent(Quadrants(targetWidth, targetHeight));
        ExpectQuadrants(display, 64, 48);
    }
}

TEST(Shell_GlesSurfaces, ARequestedRenderingResolutionTakesEffectAfterTheNextPresent)
{
    displaytest::RealDisplay display(64, 48);
    ASSERT_TRUE(display.Ready());
    RecreateMainDisplaySurface(Params());
    // The request is only stored; the surface is rebuilt after a present, so a frame in progress
    // keeps its buffers.
    display.Main().RequestRenderingResolution(16, 12);
    EXPECT_TRUE(display.Main().NeedsRecreateSurface());
    EXPECT_EQ(display.Surface().targetWidth, 64u) << "nothing changes before the present";

    // This frame is still drawn at 64 x 48, and the new size is in place once the present returns.
    display.DrawAndPresent({{0, 0, 64, 48, kGreen}});
    EXPECT_TRUE(PixelNear(display.Pixel(10, 10), 0, 255, 0, 255));
    EXPECT_FALSE(display.Main().NeedsRecreateSurface());
    EXPECT_EQ(display.Surface().targetWidth, 16u);
    EXPECT_EQ(display.Surface().targetHeight, 12u);
    EXPECT_EQ(display.Main().GetRequestedRenderingWidth(), 16.0);

    // The device draws into the new off-screen target, which is upscaled.
    display.DrawAndPresent(Quadrants(16, 12));
    // The scale is four, so the probe at (16, 12) falls on (4, 3) of the target, the middle of an
    // 8 x 6 quadrant.
    ExpectQuadrants(display, 64, 48);
}

TEST(Shell_GlesSurfaces, AScaledScreenPresentsAtItsPixelSize)
{
    // A screen of 32 x 24 points at scale 2 has 64 x 48 pixels, and the surface takes the pixel
    // size.
    displaytest::RealDisplay display(32, 24, 2.0f);
    ASSERT_TRUE(display.Ready());
    RecreateMainDisplaySurface(Params());
    EXPECT_EQ(display.Surface().systemWidth, 64u);
    EXPECT_EQ(display.Surface().systemHeight, 48u);
    display.DrawAndPresent(Quadrants(64, 48));
    EXPECT_EQ(display.Host().GetFrameWidth(), 64);
    ExpectQuadrants(display, 64, 48);
}

TEST(Shell_GlesSurfaces, TheHeadlessHostWritesPresentedFramesAsPNG)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/quarn-frames-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The host fills in the frame number, counting from 1, as the loop below expects.
    const std::string numbered = std::string(folder) + "/frame%d.png";
    {
        displaytest::RealDisplay display(64, 48);
        ASSERT_TRUE(display.Ready());
        RecreateMainDisplaySurface(Params(0, 32, 24));
        display.Host().SetFrameOutputPath(numbered.c_str());
        display.DrawAndPresent(Quadrants(32, 24));
        display.DrawAndPresent({{0, 0, 32, 24, kBlue}});
    }
    for (int frame = 1; frame <= 2; ++frame)
    {
        const std::string path = std::string(folder) + "/frame" + std::to_string(frame) + ".png";
        png_image image;
        std::memset(&image, 0, sizeof(image));
        // The simplified libpng interface needs a zeroed structure with the version set before
        // reading begins.
        image.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << path;
        // Set between the two read calls, this makes libpng convert to four bytes per pixel, so
        // the buffer is 64 * 48 * 4 = 12288 bytes and the offsets below hold.
        image.format = PNG_FORMAT_RGBA;
        EXPECT_EQ(image.width, 64u);
        EXPECT_EQ(image.height, 48u);
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
        // Rows from the top: the top left quadrant of frame 1 is blue.
        const uint8_t* topLeft = pixels.data() + (10 * 64 + 10) * 4;
        EXPECT_TRUE(PixelNear(topLeft, 0, 0, 255, 255)) << path;
        // Row 40, column 50 lies in the bottom right quadrant, which starts at row 24 and column
        // 32. It tells the files apart: green in frame 1, blue in frame 2, while the top left is
        // blue in both.
        const uint8_t* bottomRight = pixels.data() + (40 * 64 + 50) * 4;
        if (frame == 1)
            EXPECT_TRUE(PixelNear(bottomRight, 0, 255, 0, 255)) << path;
        else
            EXPECT_TRUE(PixelNear(bottomRight, 0, 0, 255, 255)) << path;
        // The files are deleted one by one because rmdir removes only an empty folder.
        std::remove(path.c_str());
    }
    rmdir(folder);
}

TEST(Shell_GlesSurfaces, DisabledDepthAndStencilMakeNoDepthRenderbufferAndADummyDepthSurface)
{
    displaytest::RealDisplay display(64, 48);
    ASSERT_TRUE(display.Ready());
    // The last argument disables depth and stencil; the size stays that of the screen.
    RecreateMainDisplaySurface(Params(0, -1, -1, 0, 1));
    QuarnDisplaySurfaceGLES& surface = display.Surface();
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    ASSERT_NE(surface.engineDepthBuffer, nullptr);
    EXPECT_TRUE(IsPlaceholderSurfaceGLES(surface.engineDepthBuffer));
    // Drawing must still work, since the engine's colour surface is paired with the placeholder.
    display.DrawAndPresent({{0, 0, 64, 48, kRed}});
    EXPECT_TRUE(PixelNear(display.Pixel(40, 30), 255, 0, 0, 255));
}

// --- Present preparation recorded on the GL fake ---

namespace
{
// Markers of the engine and plugin steps among the recorded GL calls.
void Mark(const char* name)
{
    // The marker joins the list of recorded GL calls, so its index can be compared directly with
    // theirs. Without an active fake nothing is recorded.
    if (glesfake::FakeGLES* fake = glesfake::FakeGLES::Active())
        fake->calls.push_back(glesfake::Call{name, {}});
}

class MarkingDelegate : public RenderPluginDelegate
{
public:
    // PreparePresentGLES asks the delegate whether it answers the event before calling it, so
    // without this value OnFrameResolved would not run.
    uint32_t AnsweredEvents() const override { return kRenderEventFrameResolved; }
    void OnFrameResolved() override { Mark("onFrameResolved"); }
};

void MarkLogEntry(LogType type, const char* format, va_list args)
{
    char message[256];
    va_list copy;
    // Formatting uses up a va_list, so a copy is formatted and the caller's list stays usable for
    // whoever reads it next.
    va_copy(copy, args);
    std::vsnprintf(message, sizeof(message), format, copy);
    va_end(copy);
    // The capture is noticed through its log message, so the marker depends on this wording.
    if (std::strstr(message, "screen shot") != nullptr)
        Mark("screenshot");
}

// Index of the first call of the name at or after `from` (-1 when none).
int IndexOf(const std::vector<glesfake::Call>& calls, const char* name, int from = 0)
{
    for (size_t i = static_cast<size_t>(from); i < calls.size(); ++i)
    {
        if (calls[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}
}

TEST(Shell_GlesPresent, PreparationResolvesThenCapturesThenNotifiesThenUpscalesThenDiscards)
{
    LogCapture log;
    displaytest::FakeDisplay display(2, 64, 48);
    // Four samples together with a smaller size create both the multisampled and the off-screen
    // framebuffer, so each step of the preparation has work to do.
    RecreateMainDisplaySurface(Params(4, 32, 24));
    QuarnDisplaySurfaceGLES& surface = display.Surface();
    ASSERT_NE(surface.msaaFramebuffer, 0u);
    ASSERT_NE(surface.targetFramebuffer, 0u);
    surface.allowScreenshot = 1;

    MarkingDelegate delegate;
    SetRenderDelegate(&delegate);
    AddLogHandler(MarkLogEntry);
    RequestScreenshot("/nonexistent/shot.png", 1);
    // Drops the calls made while building the surfaces, so the first match of a name below belongs
    // to the preparation.
    display.Calls().ClearCalls();
    PreparePresentGLES(&surface);
    RemoveLogHandler(MarkLogEntry);
    // The delegate is a local object, so the global pointer to it must be cleared before the test
    // ends.
    SetRenderDelegate(nullptr);
    // Withdraws the request, so that no pending screenshot carries over into later tests.
    RequestScreenshot(nullptr, 0);

    const std::vector<glesfake::Call> calls = display.Calls().StateCalls();
    const int invalidate = IndexOf(calls, "glInvalidateFramebuffer");
    const int resolve = IndexOf(calls, "glBlitFramebuffer");
    const int screenshot = IndexOf(calls, "screenshot");
    const int resolved = IndexOf(calls, "onFrameResolved");
    // The upscale may be drawn with or without an index buffer, so either draw call counts.
    const int upscale = IndexOf(calls, "glDrawElements") >= 0 ? IndexOf(calls, "glDrawElements")
                                                              : IndexOf(calls, "glDrawArrays");
    // A missing call gives -1, which would pass the "less than" checks and then be used as an
    // index, so presence is asserted first.
    ASSERT_GE(invalidate, 0);
    ASSERT_GE(resolve, 0);
    ASSERT_GE(screenshot, 0);
    ASSERT_GE(resolved, 0);
    ASSERT_GE(upscale, 0);
    EXPECT_LT(invalidate, resolve) << "depth and stencil of the MSAA framebuffer go before the resolve";
    EXPECT_LT(resolve, screenshot);
    EXPECT_LT(screenshot, resolved);
    EXPECT_LT(resolved, upscale);
    // The resolve blits the whole target with nearest filtering.
    EXPECT_EQ(calls[resolve].args, glesfake::Args(0, 0, 32, 24, 0, 0, 32, 24, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    // The screenshot reads the off-screen target.
    int readBinding = -1;
    // The loop does not stop at a match, so it ends with the last read binding before the capture,
    // which is the one in effect.
    for (int i = resolve; i < screenshot; ++i)
    {
        if (calls[i].name == "glBindFramebuffer" && calls[i].args[0] == GL_READ_FRAMEBUFFER)
            readBinding = i;
    }
    ASSERT_GE(readBinding, 0);
    EXPECT_EQ(calls[readBinding].args[1], static_cast<double>(surface.targetFramebuffer));
    // After the upscale: MSAA colour, depth and stencil; target the same;
    // the display's depth and stencil.
    std::vector<double> discarded;
    // Each search resumes one past the last hit and stops at -1. The second argument of the call
    // is the number of attachments, so 3 means colour, depth and stencil.
    for (int i = IndexOf(calls, "glInvalidateFramebuffer", upscale); i >= 0;
         i = IndexOf(calls, "glInvalidateFramebuffer", i + 1))
        discarded.push_back(calls[i].args[1]);
    EXPECT_EQ(discarded, (std::vector<double>{3, 3, 2}));
}

TEST(Shell_GlesPresent, OpenGLES2ResolvesWithTheAppleCallAndDiscardsOnlyWithTheExtension)
{
    // Multisampling is on in both rounds; only the discard capability changes, so the resolve must
    // be the same and the number of discards must differ.
    for (bool discard : {false, true})
    {
        SCOPED_TRACE(discard ? "with GL_EXT_discard_framebuffer" : "without");
        LogCapture log;
        displaytest::FakeDisplay display(1, 64, 48, discard, false, true);
        // The APPLE entry points as the loading fills them where the
        // extension is listed.
        GLEntryPointsGLES& table = display.fake->GetInterface().gl;
        // The table has to be filled before the surface is created, because a null storage entry
        // point is skipped and the count of two below would fail.
        table.glRenderbufferStorageMultisampleAPPLE = glesfake::Fake_glRenderbufferStorageMultisampleAPPLE;
        table.glResolveMultisampleFramebufferAPPLE = glesfake::Fake_glResolveMultisampleFramebufferAPPLE;
        RecreateMainDisplaySurface(Params(4));
        QuarnDisplaySurfaceGLES& surface = display.Surface();
        EXPECT_EQ(surface.depthFormat, 0x81A6u) << "24-bit depth without packed depth-stencil";
        EXPECT_GE(display.Calls().Count("glRenderbufferStorageMultisampleAPPLE"), 2) << "colour and depth";
        display.Calls().ClearCalls();
        PreparePresentGLES(&surface);
        EXPECT_EQ(display.Calls().Count("glResolveMultisampleFramebufferAPPLE"), 1);
        EXPECT_EQ(display.Calls().Count("glBlitFramebuffer"), 0);
        // The three are depth and stencil before the resolve, then everything in the multisampled
        // framebuffer, then the display's depth and stencil. There is no off-screen target here,
        // so it adds none.
        EXPECT_EQ(display.Calls().Count("glInvalidateFramebuffer"), discard ? 3 : 0);
    }
}

TEST(Shell_GlesPresent, GLErrorsArePrintedWithTheSourceUnitAndLine)
{
    LogCapture log;
    displaytest::FakeDisplay display(2, 64, 48);
    glestest::ConsoleCaptureGLES console;
    // One error is queued, and the first checked call of the rebuild picks it up.
    // GL_INVALID_OPERATION is 0x0502.
    display.Calls().errors = {GL_INVALID_OPERATION};
    RecreateMainDisplaySurface(Params());
    const std::string printed = console.Get();
    // The match stops at the colon before the line number, so moving code in the source does not
    // break the test.
    EXPECT_NE(printed.find("OpenGLES error 0x0502 in GlesHelper.cpp:"), std::string::npos) << printed;
    // Searching again from just after the first hit must find nothing, which shows that the error
    // was consumed by a single check.
    EXPECT_EQ(printed.find("OpenGLES error", printed.find("OpenGLES error") + 1), std::string::npos)
        << "one error, one line";
}

TEST(Shell_GlesHelperDeathTest, InitialisingOpenGLESUnderAnotherAPIEndsTheProcess)
{
    // This style starts the test program afresh for the child instead of only forking, which
    // matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The value 4 is neither of the two accepted ones, so the assertion logs and aborts before any
    // flag is changed.
    EXPECT_DEATH(InitRenderingGLES(4), "");
}
