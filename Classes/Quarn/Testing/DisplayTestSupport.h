// Test support for the shell's displays: a main display over the headless
// host on a real OpenGL ES device (Mesa's llvmpipe), with helpers that draw a
// frame of cleared rectangles and present it; and a main display on the GL
// fake for call recordings. Both restore the process-wide state they touch.
// Included by tests and benchmarks only.
#pragma once

#include "Classes/Quarn/DisplayManager.h"
#include "Classes/Quarn/GlesHelper.h"
#include "Classes/Quarn/QuarnView.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/ShellScreen.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/DisplaySurfacesGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <functional>
#include <memory>
#include <vector>

namespace displaytest
{
inline int SelectOpenGLES2() { return 2; }
inline int SelectOpenGLES3() { return 3; }

inline RenderingSurfaceParams Params(int samples = 0, int width = -1, int height = -1, int srgb = 0,
                                     int disableDepth = 0, int textureCache = 0)
{
    return RenderingSurfaceParams{samples, width, height, srgb, disableDepth, textureCache};
}

// Gives the main display of the display manager a window and a rendering
// view of the screen's bounds at the screen's scale.
inline void AttachMainView(ShellScreen* screen)
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    QuarnWindow* window = QUARN_NEW(QuarnWindow, kMemDefault)(screen, screen->GetBoundsWidth(), screen->GetBoundsHeight());
    QuarnView* view = QUARN_NEW(QuarnView, kMemDefault)(screen->GetBoundsWidth(), screen->GetBoundsHeight(), true);
    view->SetContentScaleFactor(ScreenScale(screen));
    window->AddSubview(view);
    window->MakeKeyAndVisible();
    main->CreateWithWindow(window, view);
    view->Release();
    window->Release();
}

// A cleared rectangle of a frame, in the engine's target pixels (from the
// bottom left).
struct ClearRect
{
    int x, y, width, height;
    ColorRGBAf color;
};

// A main display of the size (points) on the headless host, the display
// manager installed as the OpenGL ES device's shell and a real device on the
// main display's context.
class RealDisplay
{
public:
    RealDisplay(float width, float height, float scale = 1.0f, int api = 3)
        : m_Host(HeadlessHostConfig{width, height, scale}),
          m_PreviousApi(SetSelectedRenderingAPIQuery(api == 2 ? SelectOpenGLES2 : SelectOpenGLES3))
    {
        glestest::UseSoftwareRasterizer();
        if (!InstallDisplayShellGLES(api))
            return;
        DisplayManager::Instance();
        AttachMainView(m_Host.GetMainScreen());
        glestest::ConsoleCaptureGLES quiet;
        device = static_cast<GfxDeviceGLES*>(
            CreateGfxDeviceGLES(api == 2 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x));
        m_PreviousDevice = SetGfxDevice(device);
        if (device != nullptr)
            InitRenderingGLES(api);
    }
    ~RealDisplay()
    {
        ShellDestroyDisplaySurfaces();
        SetGfxDevice(m_PreviousDevice);
        if (device != nullptr)
            QUARN_DELETE(device, kMemGfxDevice);
        DisplayManager::Destroy();
        UninstallDisplayShellGLES();
        SetSelectedRenderingAPIQuery(m_PreviousApi);
        SetRenderingCapsGLES(false, false, false);
    }
    RealDisplay(const RealDisplay&) = delete;
    RealDisplay& operator=(const RealDisplay&) = delete;

    bool Ready() const { return device != nullptr; }
    HeadlessHost& Host() { return m_Host; }
    DisplayConnection& Main() { return *DisplayManager::Instance().GetMainDisplay(); }
    QuarnDisplaySurfaceGLES& Surface() { return *Main().GetSurfaceGLES(); }

    // Clears the back buffer's rectangles in one frame and presents it.
    void DrawAndPresent(const std::vector<ClearRect>& rects)
    {
        device->StartFrame();
        for (const ClearRect& rect : rects)
        {
            device->SetScissorBox(RectInt(rect.x, rect.y, rect.width, rect.height));
            device->ClearTarget(kGfxClearColor, rect.color, 1.0f, 0);
            device->TurnOffScissor();
        }
        device->FinishFrame();
        device->ShowFrame();
    }

    // The presented pixel at (x, y), y from the bottom as GL counts.
    const uint8_t* Pixel(int x, int y) const
    {
        return m_Host.PixelAt(x, m_Host.GetFrameHeight() - 1 - y);
    }

    GfxDeviceGLES* device = nullptr;

private:
    glestest::ScopedDeviceEnvironmentGLES m_Environment;
    HeadlessHost m_Host;
    SelectedRenderingAPIQuery m_PreviousApi;
    GfxDevice* m_PreviousDevice = nullptr;
};

// A main display on the GL fake: a device initialised on the fake at the
// level (1 OpenGL ES 2, 2 OpenGL ES 3) made the global device, a main screen
// of the size with a rendering view, and the display capabilities given.
class FakeDisplay
{
public:
    FakeDisplay(int level, float width, float height, bool discard = true, bool packed = true, bool msaa = true)
        : fake(level), m_PreviousApi(SetSelectedRenderingAPIQuery(level == 1 ? SelectOpenGLES2 : SelectOpenGLES3))
    {
        ShellScreenDesc desc;
        desc.boundsWidth = width;
        desc.boundsHeight = height;
        m_Screen = ShellConnectScreen(desc);
        m_PreviousDevice = SetGfxDevice(fake.device);
        DisplayManager::Instance();
        AttachMainView(m_Screen);
        SetRenderingCapsGLES(discard, packed, msaa);
    }
    ~FakeDisplay()
    {
        ShellDestroyDisplaySurfaces();
        DisplayManager::Destroy();
        SetGfxDevice(m_PreviousDevice);
        ShellDisconnectScreen(m_Screen);
        SetSelectedRenderingAPIQuery(m_PreviousApi);
        SetRenderingCapsGLES(false, false, false);
    }
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    DisplayConnection& Main() { return *DisplayManager::Instance().GetMainDisplay(); }
    QuarnDisplaySurfaceGLES& Surface() { return *Main().GetSurfaceGLES(); }
    ShellScreen* Screen() const { return m_Screen; }
    glesfake::FakeGLES& Calls() { return fake.fake; }

    glestest::FakeDeviceGLES fake;

private:
    ShellScreen* m_Screen;
    SelectedRenderingAPIQuery m_PreviousApi;
    GfxDevice* m_PreviousDevice = nullptr;
};
}
