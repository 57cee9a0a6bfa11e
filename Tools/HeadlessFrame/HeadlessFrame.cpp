// Renders frames on the OpenGL ES device without a window and writes the
// last one as a PNG file: a headless display (a pbuffer on Mesa's software
// rasteriser) stands in for the screen, the device is created for OpenGL ES
// 3, and each frame clears the screen, renders a small off-screen target of
// four coloured quadrants and blits it into the middle of the screen with the
// render-target manager's blit program. The frame presented last is read
// back and encoded.
//
//   HeadlessFrame [output.png] [width] [height] [frames]
//
// Exit status 0 when the file was written, 1 otherwise.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImagePNGEncoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Side in texels of the square off-screen target. RenderFrame halves it for the quadrants (64
// gives four of 32 x 32), and Run sizes both the surface record and the GL texture by it, so the
// three stay in step.
const int kTargetSize = 64;

// Reads a positive integer argument. A missing one, text that atoi turns into 0, a negative number
// and anything above 4096 all give the fallback, so "0" or "5000" for the width yields 320. The
// same limit applies to the frame count.
int ArgumentOr(int argc, char** argv, int index, int fallback)
{
    if (argc <= index)
        return fallback;
    const int value = std::atoi(argv[index]);
    return value > 0 && value <= 4096 ? value : fallback;
}

// Starts from a zeroed setup, so whatever is not assigned here stays zero or null. A null depth
// binds colour alone, as RenderFrame does for the off-screen target.
void BindColorTarget(GfxDeviceGLES& device, GfxRenderSurface* color, GfxRenderSurface* depth)
{
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.BindRenderTargets(setup);
}

// A clear ignores the viewport but respects the scissor box, which is how one target gets four
// colours without drawing geometry. The scissor is turned off again so that the later full-screen
// clear and the blit are not cut to the last quadrant.
void ClearRect(GfxDeviceGLES& device, int x, int y, int width, int height, const ColorRGBAf& color)
{
    device.SetScissorBox(RectInt(x, y, width, height));
    device.ClearTarget(kGfxClearColor, color, 1.0f, 0);
    device.TurnOffScissor();
}

// One frame: the screen cleared, the target's quadrants cleared, the target
// blitted into the middle half of the screen.
void RenderFrame(GfxDeviceGLES& device, GfxRenderSurfaceGLES* target, int width, int height, int frame)
{
    RenderTargetManagerGLES& manager = *device.GetRenderTargetManager();
    device.StartFrame();
    BindColorTarget(device, target, nullptr);
    const int half = kTargetSize / 2;
    // Alternates by frame: 0.5 for even frames, 1.0 for odd ones. With the default three frames
    // the last is frame 2, so the written image has the half-bright colours.
    const float pulse = 0.5f + 0.5f * static_cast<float>(frame % 2);
    ClearRect(device, 0, 0, half, half, ColorRGBAf(pulse, 0.0f, 0.0f, 1.0f));
    ClearRect(device, half, 0, half, half, ColorRGBAf(0.0f, pulse, 0.0f, 1.0f));
    ClearRect(device, 0, half, half, half, ColorRGBAf(0.0f, 0.0f, pulse, 1.0f));
    ClearRect(device, half, half, half, half, ColorRGBAf(pulse, pulse, 0.0f, 1.0f));

    BindColorTarget(device, manager.GetDefaultColorSurface(), manager.GetDefaultDepthSurface());
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f), 1.0f, 0);
    BlitProgramGLES& blit = manager.GetBlitProgram();
    blit.Create(device, 1, false);
    // Takes the whole target and stretches it over the middle half of the screen: at 320 x 240 the
    // destination starts at (80, 60) and measures 160 x 120. The divisions are integer ones, so
    // sizes not divisible by 4 round down.
    blit.DrawRegion(device, kTargetSize, kTargetSize, target->textureID, 0, 0, kTargetSize, kTargetSize, width / 4,
                    height / 4, width / 2, height / 2);
    device.FinishFrame();
    device.ShowFrame();
}

// Encodes the display's last presented frame, so it must run after at least one ShowFrame. Returns
// false on a size mismatch, an encoding failure or any file error.
bool WritePNG(const char* path, const HeadlessDisplayGLES& display)
{
    const dynamic_array<uint8_t>& topDown = display.GetLastFrame();
    const int width = display.GetWidth(), height = display.GetHeight();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // The row copies below trust this size; a shorter buffer would be read past its end.
    if (topDown.size() != rowBytes * static_cast<size_t>(height))
        return false;
    // Image rows are stored bottom-up.
    dynamic_array<uint8_t> bottomUp(topDown.size(), kMemTempAlloc);
    // Flips the rows: at height 240, row 0 of the copy comes from row 239 of the frame.
    for (int row = 0; row < height; ++row)
        std::memcpy(bottomUp.data() + rowBytes * static_cast<size_t>(row),
                    topDown.data() + rowBytes * static_cast<size_t>(height - 1 - row), rowBytes);
    const ImageRef image(width, height, static_cast<int>(rowBytes), kTexFormatRGBA32, bottomUp.data());
    dynamic_array<uint8_t> png(kMemTempAlloc);
    if (!EncodeImageToPNG(image, png))
        return false;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose comes first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may only fail to reach the disk then.
    return std::fclose(file) == 0 && written;
}

int Run(int argc, char** argv)
{
    const char* output = argc > 1 ? argv[1] : "frame.png";
    const int width = ArgumentOr(argc, argv, 2, 320);
    const int height = ArgumentOr(argc, argv, 3, 240);
    const int frames = ArgumentOr(argc, argv, 4, 3);

    // Declared before the device is created and destroyed when Run returns, so the display
    // outlives the device attached to it.
    HeadlessDisplayGLES display(width, height);
    if (!display.IsReady())
    {
        std::fprintf(stderr, "HeadlessFrame: no OpenGL ES context and pbuffer\n");
        return 1;
    }
    display.Install();
    // Makes the API query answer 3 while the device is created and used; the previous query is put
    // back before returning.
    SelectedRenderingAPIQuery previousApi = SetSelectedRenderingAPIQuery([] { return 3; });
    CreateTextureIdMap();
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    // Failure is the default: only a written PNG sets it to 0.
    int status = 1;
    if (device != nullptr)
    {
        display.AttachDevice(*device);
        GLInterfaceGLES& gl = device->GetInterface();
        const FormatIndexGLES row = gl.GetTranslation().GetRenderTextureFormatRow(0, false);
        // The surface record and the GL texture are made separately and must agree in size,
        // dimension and format row.
        GfxRenderSurfaceGLES* target = static_cast<GfxRenderSurfaceGLES*>(device->NewSurfaceRecord(true));
        target->textureID = device->CreateTextureId();
        target->width = kTargetSize;
        target->height = kTargetSize;
        target->dimension = 2;
        target->formatRow = row;
        const GLuint texture = gl.GenAndCreateTexture(2, row, 1, kTargetSize, kTargetSize, 1);
        gl.BindTexture(texture, 2);
        gl.ApplyTextureSampling(2, 1, 1, 0, false, 1, 0.0f, 2);  // bilinear, clamped, no mipmaps
        // Ties the texture ID to the GL texture. The blit is given only target->textureID, so this
        // has to come before the first frame.
        RegisterTextureGLES(target->textureID, texture, 2, kTargetSize, kTargetSize);

        // ArgumentOr never returns less than 1 here, so at least one frame is presented before
        // WritePNG runs.
        for (int frame = 0; frame < frames; ++frame)
            RenderFrame(*device, target, width, height, frame);
        if (WritePNG(output, display))
        {
            std::printf("HeadlessFrame: wrote %s (%d x %d, %d frames presented)\n", output, width, height,
                        display.GetPresentCount());
            status = 0;
        }
        else
        {
            std::fprintf(stderr, "HeadlessFrame: could not write %s\n", output);
        }

        // The order matters: the record still supplies the texture ID for FreeTexture, so it is
        // freed after that, and the device goes last because all three calls go through it.
        device->BackendDestroySurface(target);
        device->FreeTexture(target->textureID);
        device->FreeSurfaceRecord(target);
        QUARN_DELETE(device, kMemGfxDevice);
    }
    else
    {
        std::fprintf(stderr, "HeadlessFrame: gfx device intialization failed\n");
    }
    DestroyTextureIdMap();
    SetSelectedRenderingAPIQuery(previousApi);
    return status;
}
}

int main(int argc, char** argv)
{
    Thread::SetMainThreadID();
    ParseCommandLine(argc, argv);
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();
    const int status = Run(argc, argv);
    // Teardown mirrors the start-up: the runtime cleanups and logging finish while the memory
    // manager is still up, and the main thread's memory is shut down last. Run has already
    // released its display and device by then.
    ExecuteRuntimeCleanups();
    ShutdownLogging();
    GetMemoryManager().FrameHousekeeping(true);
    ShutdownMainThreadMemory();
    return status;
}
