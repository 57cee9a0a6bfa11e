// The player's main display on Linux: the OpenGL ES device renders into an
// off-screen surface of the screen's size (EGL, made when the device is
// first asked for OpenGL ES), and a shown frame is read back and handed to
// the installed host (ShellHost.h), which keeps it (headless) or puts it in
// its window; without a host a shown frame is submitted, not read back. The device's presents go to the application controller,
// which decides whether a frame is shown (not the first one, nothing while
// resigned) and then asks the display to present; a screenshot the engine
// was asked for is captured from the frame first. With frames in flight (a
// headless run) a shown frame reaches the host once the rasteriser has
// finished it, in order, at the latest when the device goes away. Once
// graphics started the display is the one entry of the engine's display list
// (its rendering size is the display's). When the platform offers Metal
// (QUARN_METAL is "1") and the engine asks for it, the display is a Metal
// one instead (PlayerDisplayMetal.h): the engine renders into the Metal
// layer's drawables over the Metal stand-in, and a shown frame's pixels go to
// the host the same way. Main thread only.
#pragma once

#include <cstdint>

class HeadlessDisplayGLES;
class PlayerDisplayMetal;

class PlayerDisplay
{
public:
    PlayerDisplay(int width, int height);
    ~PlayerDisplay();
    PlayerDisplay(const PlayerDisplay&) = delete;
    PlayerDisplay& operator=(const PlayerDisplay&) = delete;

    // Called once, right before the surface is made (the global managers
    // are loaded by then), with the size to change in place.
    typedef void (*SizeResolver)(int& width, int& height, void* user);
    void SetSizeResolver(SizeResolver resolver, void* user);

    // Whether the device can render with the API: OpenGL ES 2 and 3 when a
    // context and its surface can be made (they are kept and installed as
    // the device's shell); Metal when the platform offers it and the layer
    // and its textures can be made (installed as the Metal device's shell).
    bool Offers(int32_t api);
    // Graphics started: the display's surfaces become the device's back
    // buffer, and the engine lists the display.
    void GfxInited(int32_t api);
    // Shows the frame drawn last: a pending screenshot is captured, then the
    // frame is read back and handed to the host (now, or with frames in
    // flight later).
    void Present();
    // Frames the display keeps in flight (HeadlessDisplayGLES); set before
    // the display is made. 0, the default, hands each frame over at its
    // present.
    void SetFramesInFlight(int frames) { m_FramesInFlight = frames; }
    int GetPresentCount() const;
    // Lets go of the context, its surface and the last frame (the device is
    // gone); nothing is offered or shown afterwards.
    void Release();
    // The device is about to be destroyed: the display's engine surfaces let
    // go of what they registered with it.
    void DestroySurfaces();
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    static void DevicePresented(void* user);
    static void FrameRead(const uint8_t* rgbaTopDown, int width, int height, void* user);
    static bool FrameTaken(void* user);

    int m_Width;
    int m_Height;
    SizeResolver m_SizeResolver;
    void* m_SizeResolverUser;
    void ResolveSize();

    HeadlessDisplayGLES* m_Display;
    PlayerDisplayMetal* m_Metal = nullptr;
    int m_FramesInFlight;
    int m_ReleasedPresentCount;
    bool m_Released;
};
