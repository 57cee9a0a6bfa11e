// The player's main display when it renders with Metal (the platform offers
// Metal when QUARN_METAL is "1"): the shell's part of the Metal device over
// the Metal stand-in. A layer of the screen's size gives a BGRA8 drawable at
// each frame's start; the engine's main colour surface wraps the drawable's
// texture, registered under the display's texture ID (the engine renders
// straight into it, so no final blit is needed), the depth surface a Depth32Float and a Stencil8 texture of the
// same size kept for the run. At the frame's end the application controller
// decides whether the frame is shown; a shown frame's pixels (the CPU
// storage of the drawable, which the stand-in's passes clear and resolve)
// are handed to the installed host, and the drawable is presented on the
// device's command buffer. Main thread (or the render thread, which makes
// the device's calls when rendering is threaded).
#pragma once

#include <cstdint>
#include <vector>

struct ShellCallsMetal;
struct SurfaceRecordMetal;
struct DepthSurfaceRecordMetal;

namespace mtl
{
class Drawable;
class Layer;
class Texture;
}  // namespace mtl

class PlayerDisplayMetal
{
public:
    PlayerDisplayMetal(int width, int height);
    ~PlayerDisplayMetal();
    PlayerDisplayMetal(const PlayerDisplayMetal&) = delete;
    PlayerDisplayMetal& operator=(const PlayerDisplayMetal&) = delete;

    // Whether the layer and its textures exist.
    bool IsReady() const;
    // Installs the display's shell calls for the Metal device.
    void Install();
    // The device exists: its screen surfaces become the display's, and the
    // engine's screen size the display's.
    void AttachDevice();
    // Hands the current drawable's pixels to the frame handler.
    void Present();
    typedef void (*PresentHandler)(void* user);
    typedef void (*FrameHandler)(const uint8_t* rgbaTopDown, int width, int height, void* user);
    void SetPresentHandler(PresentHandler handler, void* user);
    void SetFrameHandler(FrameHandler handler, void* user);
    int GetPresentCount() const { return m_PresentCount; }
    int GetFramesStarted() const { return m_FramesStarted; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // The device is about to go: the display's texture ID lets go of the
    // drawable's texture (through the device, while it exists) and the last
    // drawable is released.
    void DestroySurfaces();

private:
    static PlayerDisplayMetal* s_Installed;
    void StartFrame();
    void EndFrame();

    int m_Width;
    int m_Height;
    mtl::Layer* m_Layer = nullptr;
    mtl::Drawable* m_Drawable = nullptr;
    SurfaceRecordMetal* m_Color = nullptr;
    uint32_t m_ColorTextureId = 0;
    DepthSurfaceRecordMetal* m_Depth = nullptr;
    ShellCallsMetal* m_Calls = nullptr;
    PresentHandler m_PresentHandler = nullptr;
    void* m_PresentUser = nullptr;
    FrameHandler m_FrameHandler = nullptr;
    void* m_FrameUser = nullptr;
    int m_PresentCount = 0;
    int m_FramesStarted = 0;
    std::vector<uint8_t> m_Pixels;
};
