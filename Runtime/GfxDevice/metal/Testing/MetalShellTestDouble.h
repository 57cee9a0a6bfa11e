// The shell's part of the Metal device played over the Metal stand-in's
// process device, for tests and benchmarks: its bundle, a command queue, a
// 64 x 32 "drawable" of BGRA8 with depth and stencil textures, frame and
// present counters; and a capture of console lines.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/metal/ShellMetal.h"
#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"

// Plays the shell for one test at a time. The call table holds plain function pointers, so its
// lambdas capture nothing and find their object through Current(); a second live double would take
// over the calls of the first.
struct MetalShellDouble
{
    // A static inside an inline member function is one object for the whole program, so the header
    // needs no source file to define the pointer.
    static MetalShellDouble*& Current()
    {
        static MetalShellDouble* current = nullptr;
        return current;
    }

    MetalShellDouble()
    {
        // Set before the table is installed, because most of the lambdas dereference it.
        Current() = this;
        device = mtl::CreateSystemDefaultDevice();
        queue = device->newCommandQueue();
        calls.getBundle = [] { return mtl::Bundle::metalFramework(); };
        // Setting withoutDevice makes the shell answer null while the double keeps its own device
        // for making textures.
        calls.getDevice = [] { return Current()->withoutDevice ? nullptr : Current()->device; };
        calls.getCommandQueue = [] { return Current()->queue; };
        calls.initMainDisplayRendering = [] { Current()->displayInits += 1; };
        calls.getScreenSize = [](int* w, int* h) {
            *w = 64;
            *h = 32;
        };
        calls.startFrameRendering = [] { Current()->frameStarts += 1; };
        calls.endFrameRendering = [] { Current()->frameEnds += 1; };
        calls.getMainColorSurface = [] { return static_cast<GfxRenderSurface*>(Current()->color); };
        calls.getMainDepthSurface = [] { return static_cast<GfxRenderSurface*>(Current()->depth); };
        // The record is copied, so tests can read it after the caller's own has gone.
        calls.notifyPresent = [](const PresentFrameRecordMetal* record) { Current()->presents.push_back(*record); };
        previous = SetShellCallsMetal(&calls);
    }

    ~MetalShellDouble()
    {
        // The previous table is put back before the queue is released and Current() is cleared,
        // since a call arriving later through this table would use both.
        ReleaseSurfaces();
        SetShellCallsMetal(previous);
        queue->release();
        Current() = nullptr;
    }

    // The drawable's records (plain colour and depth records holding kit
    // textures), made once the device exists.
    void MakeSurfaces(uint32_t colorFormat = mtl::PixelFormatBGRA8Unorm, int width = 64, int height = 32)
    {
        // Zeroed memory leaves the unset texture slots null. The old pointers are overwritten, so
        // call ReleaseSurfaces before making surfaces a second time.
        color = static_cast<SurfaceRecordMetal*>(QUARN_CALLOC(kMemGfxDevice, 1, sizeof(SurfaceRecordMetal)));
        depth = static_cast<DepthSurfaceRecordMetal*>(QUARN_CALLOC(kMemGfxDevice, 1, sizeof(DepthSurfaceRecordMetal)));
        color->colorSurface = 1;
        color->width = depth->width = width;
        color->height = depth->height = height;
        color->depth = depth->depth = 1;
        color->samples = depth->samples = 1;
        color->dimension = depth->dimension = 2;
        color->flip = depth->flip = 1;
        color->texture = NewTexture(colorFormat, width, height);
        depth->texture = NewTexture(mtl::PixelFormatDepth32Float, width, height);
        depth->resolveOrStencil = NewTexture(mtl::PixelFormatStencil8, width, height);
        // Format 2 means depth with stencil, matching the separate stencil texture above.
        depth->depthFormat = 2;
        depth->format = 2;
    }

    void ReleaseSurfaces()
    {
        // Both records are handled through their common base, which covers the texture slots
        // MakeSurfaces fills. Null records are skipped, so surfaces that were never made are fine.
        for (SurfaceRecordMetal* record : {color, static_cast<SurfaceRecordMetal*>(depth)})
        {
            if (record == nullptr)
                continue;
            if (record->texture != nullptr)
                record->texture->release();
            if (record->resolveOrStencil != nullptr)
                record->resolveOrStencil->release();
            QUARN_FREE(kMemGfxDevice, record);
        }
        // Nulled so that the destructor's call does nothing after a test has already released the
        // surfaces.
        color = nullptr;
        depth = nullptr;
    }

    // The caller owns the returned reference and must release it; for the textures of
    // MakeSurfaces, ReleaseSurfaces does so.
    mtl::Texture* NewTexture(uint32_t format, int width, int height, uint32_t type = mtl::TextureType2D,
                             uint32_t samples = 1, uint32_t levels = 1, uint32_t arrayLength = 1)
    {
        mtl::TextureDescriptor d;
        d.textureType = type;
        d.pixelFormat = format;
        d.width = (uint32_t)width;
        d.height = (uint32_t)height;
        d.sampleCount = samples;
        d.mipmapLevelCount = levels;
        d.arrayLength = arrayLength;
        return device->newTextureWithDescriptor(&d);
    }

    ShellCallsMetal calls = {};
    const ShellCallsMetal* previous = nullptr;
    mtl::Device* device = nullptr;
    mtl::CommandQueue* queue = nullptr;
    SurfaceRecordMetal* color = nullptr;
    DepthSurfaceRecordMetal* depth = nullptr;
    bool withoutDevice = false;
    int displayInits = 0;
    int frameStarts = 0;
    int frameEnds = 0;
    std::vector<PresentFrameRecordMetal> presents;
};

// Console lines printed while it lives.
class ConsoleCapture
{
public:
    // The hook in place is saved before it is replaced, and the destructor restores it, so nested
    // captures must end in reverse order. They share one list, and an inner capture clears what
    // the outer one had gathered.
    ConsoleCapture() : m_Previous(GetConsolePrintHook())
    {
        Lines().clear();
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleCapture() { SetConsolePrintHook(m_Previous); }
    // Static because the hook is a plain function with no object passed to it. The lines outlive
    // the capture and stay until the next one starts.
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    bool Contains(const std::string& text) const
    {
        // Looks inside one entry at a time: text split over two prints is not found.
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static int Hook(int, const char* format, va_list args)
    {
        // Longer output is cut to 2047 characters plus the terminating zero, so a test cannot find
        // text beyond that point, such as the end of a long logged shader.
        char buffer[2048];
        vsnprintf(buffer, sizeof(buffer), format, args);
        Lines().push_back(buffer);
        return 0;
    }
    ConsolePrintHook m_Previous;
};

