// Test support for the OpenGL ES device: a device initialised on the GL
// fake (entry points resolved to the fake, capabilities filled by hand for a
// level, a scripted context handle), and a device on a real context behind
// a headless display of a given size (Mesa's llvmpipe). Both save and
// restore the process-wide capabilities, texture-ID map and installed
// hooks. Included by tests and benchmarks only.
#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/GfxDevice/opengles/ShellGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <functional>
#include <memory>
#include <vector>

namespace glestest
{
// Saves the process-wide state a device touches and restores it.
class ScopedDeviceEnvironmentGLES
{
public:
    ScopedDeviceEnvironmentGLES()
        : m_Caps(GetGraphicsCapabilities()), m_HadMap(GetTextureIdMap() != nullptr),
          m_Detection(SetGLCapabilityDetectionGLES(nullptr)), m_Shell(SetShellCallsGLES(nullptr))
    {
        SetGLCapabilityDetectionGLES(m_Detection);
        SetShellCallsGLES(m_Shell);
        GetGraphicsCapabilities().Reset();
        if (!m_HadMap)
            CreateTextureIdMap();
    }
    ~ScopedDeviceEnvironmentGLES()
    {
        if (!m_HadMap)
            DestroyTextureIdMap();
        SetGLCapabilityDetectionGLES(m_Detection);
        SetShellCallsGLES(m_Shell);
        GetGraphicsCapabilities() = m_Caps;
    }
    ScopedDeviceEnvironmentGLES(const ScopedDeviceEnvironmentGLES&) = delete;
    ScopedDeviceEnvironmentGLES& operator=(const ScopedDeviceEnvironmentGLES&) = delete;

private:
    GfxDeviceCaps m_Caps;
    bool m_HadMap;
    const GLCapabilityDetectionGLES* m_Detection;
    const ShellCallsGLES* m_Shell;
};

// The handle the fake shell answers as the current context.
inline void* FakeContextHandleGLES() { return reinterpret_cast<void*>(uintptr_t(0x5150)); }

// What the fake device's detection fills on top of MakeCapsForLevel.
inline std::function<void(GfxDeviceCaps&)>& FakeDeviceCapsAdjustment()
{
    static std::function<void(GfxDeviceCaps&)> adjust;
    return adjust;
}

inline void FakeDeviceDetect(GLInterfaceGLES& gl, GfxDeviceCaps& caps, int& level)
{
    caps = MakeCapsForLevel(level);
    caps.gles.glMajorVersion = level == 1 ? 2 : 3;
    caps.gles.glMinorVersion = 0;
    if (FakeDeviceCapsAdjustment())
        FakeDeviceCapsAdjustment()(caps);
}

inline bool FakeShellCreateMaster(int) { return true; }
inline void* FakeShellCurrentContext() { return FakeContextHandleGLES(); }
inline bool FakeShellMakeMainCurrent() { return true; }

// A device initialised on the GL fake at a level. `adjust` changes the
// capabilities the detection reports (vendor workarounds, say).
struct FakeDeviceGLES
{
    explicit FakeDeviceGLES(int level, std::function<void(GfxDeviceCaps&)> adjust = {},
                            std::vector<const char*> removedEntryPoints = {})
    {
        static const GLCapabilityDetectionGLES kDetection = {FakeDeviceDetect, nullptr};
        static const ShellCallsGLES kShell = {FakeShellCreateMaster, FakeShellCurrentContext, FakeShellMakeMainCurrent,
                                              nullptr, nullptr, nullptr, nullptr, nullptr};
        FakeDeviceCapsAdjustment() = std::move(adjust);
        SetGLCapabilityDetectionGLES(&kDetection);
        SetShellCallsGLES(&kShell);
        for (const char* name : removedEntryPoints)
            fake.RemoveEntryPoint(name);
        device = QUARN_NEW(GfxDeviceGLES, kMemGfxDevice)();
        ConsoleCaptureGLES console;
        initialised = device->Init(level, glesfake::FakeGLES::Resolve);
        printed = console.Get();
    }
    ~FakeDeviceGLES()
    {
        QUARN_DELETE(device, kMemGfxDevice);
        FakeDeviceCapsAdjustment() = nullptr;
    }
    FakeDeviceGLES(const FakeDeviceGLES&) = delete;
    FakeDeviceGLES& operator=(const FakeDeviceGLES&) = delete;

    GfxDeviceGLES& operator*() { return *device; }
    GfxDeviceGLES* operator->() { return device; }
    RenderTargetManagerGLES& Manager() { return *device->GetRenderTargetManager(); }

    ScopedDeviceEnvironmentGLES environment;
    glesfake::FakeGLES fake;
    GfxDeviceGLES* device = nullptr;
    bool initialised = false;
    std::string printed;
};

// The API code the real test device's shell reports as selected.
inline int& RealDeviceSelectedApiGLES()
{
    static int api = 3;
    return api;
}

// A device on a real context: a headless display of the size installed as
// the main display, the device created through the back end's factory for
// the renderer (API code 3 selected by default, so renderer 11 asks for
// level 2; code 4 asks for level 3) and the display's surfaces attached.
struct RealDeviceGLES
{
    RealDeviceGLES(GfxRendererType renderer, int width, int height, std::vector<const char*> commandLine = {},
                   int selectedApi = 3)
        : options(std::move(commandLine)), display(width, height),
          previousApi(SetSelectedRenderingAPIQuery((RealDeviceSelectedApiGLES() = selectedApi, [] {
              return RealDeviceSelectedApiGLES();
          })))
    {
        display.Install();
        ConsoleCaptureGLES console;
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(renderer));
        printed = console.Get();
        if (device != nullptr)
            display.AttachDevice(*device);
    }
    ~RealDeviceGLES()
    {
        QUARN_DELETE(device, kMemGfxDevice);
        SetSelectedRenderingAPIQuery(previousApi);
    }
    RealDeviceGLES(const RealDeviceGLES&) = delete;
    RealDeviceGLES& operator=(const RealDeviceGLES&) = delete;

    bool Ready() const { return device != nullptr; }
    // The pixel at (x, y) of the last presented frame, y from the bottom.
    const uint8_t* PixelAt(int x, int y) const
    {
        const int row = display.GetHeight() - 1 - y;
        return display.GetLastFrame().data() + (static_cast<size_t>(row) * display.GetWidth() + x) * 4;
    }

    ScopedCommandLineOptions options;
    ScopedDeviceEnvironmentGLES environment;
    HeadlessDisplayGLES display;
    SelectedRenderingAPIQuery previousApi;
    GfxDeviceGLES* device = nullptr;
    std::string printed;
};

// Whether every channel is within the tolerance of the expected bytes.
inline ::testing::AssertionResult PixelNear(const uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                                            int tolerance = 2)
{
    const uint8_t expected[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
    {
        const int difference = static_cast<int>(pixel[i]) - static_cast<int>(expected[i]);
        if (difference > tolerance || difference < -tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]) << ", "
                   << int(pixel[3]) << ") expected (" << int(r) << ", " << int(g) << ", " << int(b) << ", " << int(a)
                   << ")";
    }
    return ::testing::AssertionSuccess();
}
}
