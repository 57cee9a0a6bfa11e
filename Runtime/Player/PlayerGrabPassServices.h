// Grab passes joined to the layers above the shader system: the current
// camera and its rectangles from the camera manager, the active render
// texture, and grab textures from the temporary render-texture pool (named
// "GrabPass Temp" by the grab code's request; no pool, no texture). The
// player's start-up installs them (InstallPlayerGrabPassServices) and its
// shut-down removes them. Main thread.
#pragma once

#include "Runtime/Shaders/GrabPass.h"

class PlayerGrabPassServices : public GrabPassServices
{
public:
    // The camera manager's current camera.
    Camera* GetCurrentCamera() override;
    RectInt GetCameraPixelRect(Camera* camera) override;
    RectInt GetCameraRenderRect(Camera* camera) override;
    bool IsCameraHDR(Camera* camera) override;

    RenderTexture* GetActiveRenderTexture() override;
    // A pooled texture of that size and format (depth bits 0 none, up to 16
    // a 16-bit buffer, else 24 bits), one sample, named as asked.
    RenderTexture* GetTempBuffer(int width, int height, int depthBits, int format, const char* name) override;
    void ReleaseTempBuffer(RenderTexture* texture) override;
    bool CreateRenderTexture(RenderTexture* texture) override;
    void CorrectVerticalTexelSize(RenderTexture* texture, bool flipped) override;
    void SetFilterMode(RenderTexture* texture, int mode) override;
    int GetWidth(RenderTexture* texture) override;
    int GetHeight(RenderTexture* texture) override;
    GfxRenderSurface* GetColorSurface(RenderTexture* texture) override;
    // Valid until the next call.
    const TexturePropertySource* GetTextureSource(RenderTexture* texture) override;
};

// Uninstall removes only what is still the one installed.
void InstallPlayerGrabPassServices();
void UninstallPlayerGrabPassServices();
