#pragma once

// HeadlessDisplayGLES: the main display of a player without a window. It
// stands in for the app shell's display towards the OpenGL ES device: an
// OpenGL ES context with a screen-sized pbuffer as framebuffer 0, the
// shell calls of ShellGLES.h (the master context is this context, the
// current context is the handle, presenting a frame reads the pixels of
// framebuffer 0 back), and the display's colour and depth surfaces handed to
// the device once it exists.
//
// One display is installed at a time (Install; the destructor uninstalls
// it). Frames read back are RGBA, 8 bits per channel, rows from the top.
//
// Threads: the thread that owns the context (the main thread).

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Kits/GLES/GLESContext.h"

#include <cstdint>

class GfxDeviceGLES;
struct ShellCallsGLES;

class HeadlessDisplayGLES
{
public:
    // Makes the context and the pbuffer; Mesa's software rasteriser is used
    // when `softwareRasterizer` is set (before the display opens).
    HeadlessDisplayGLES(int width, int height, bool softwareRasterizer = true);
    ~HeadlessDisplayGLES();
    HeadlessDisplayGLES(const HeadlessDisplayGLES&) = delete;
    HeadlessDisplayGLES& operator=(const HeadlessDisplayGLES&) = delete;

    // Whether the context and the pbuffer exist.
    bool IsReady() const { return m_Context != nullptr && m_Surface != nullptr; }
    // Installs this display's shell calls for the OpenGL ES device.
    void Install();
    // Hands the display's surfaces (framebuffer 0 of the display's size) to
    // the device's current context and reports that size as the engine's
    // screen size.
    void AttachDevice(GfxDeviceGLES& device);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetPresentCount() const { return m_PresentCount; }
    // The pixels of the last presented frame (empty before the first).
    const dynamic_array<uint8_t>& GetLastFrame() const { return m_LastFrame; }
    // Reads framebuffer 0 now (RGBA, rows from the top). False without a
    // current interface object.
    bool ReadFrame(dynamic_array<uint8_t>& outPixels) const;
    // Reads the frame back as the last presented one; false when it could
    // not be read.
    bool Present();
    // The device's presents go to the handler (the shell decides whether a
    // frame is shown, then calls Present); null: every present reads the
    // frame back.
    typedef void (*PresentHandler)(void* user);
    void SetPresentHandler(PresentHandler handler, void* user)
    {
        m_PresentHandler = handler;
        m_PresentUser = user;
    }

    GLESContextHandle GetContext() const { return m_Context; }

private:
    static bool CreateMasterContext(int api);
    static void* GetCurrentContext();
    static bool MakeMainContextCurrent();
    static void ClearCurrentContext();
    static void PresentFrame();
    static const ShellCallsGLES kShellCalls;

    int m_Width;
    int m_Height;
    GLESContextHandle m_Context;
    GLESSurfaceHandle m_Surface;
    int m_PresentCount;
    dynamic_array<uint8_t> m_LastFrame;
    const ShellCallsGLES* m_PreviousCalls;
    PresentHandler m_PresentHandler;
    void* m_PresentUser;
    bool m_Installed;
};
