// Render textures joined to the camera layer both ways: the camera layer's
// RenderTextureServices answered by RenderTexture, and the render textures'
// camera hooks answered by the camera manager (the viewport of the camera
// that is rendering, cameras told when a surface or a whole target goes
// away). The player's start-up installs both (InstallPlayerRenderTextureServices)
// and its shut-down removes them. Main thread.
#pragma once

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Textures/RenderTexture.h"

class PlayerRenderTextures : public RenderTextureServices, public RenderTextureCameraHooks
{
public:
    // RenderTextureServices
    bool IsRenderTexture(InstanceID texture) override;
    bool GetSize(InstanceID texture, int32_t& outWidth, int32_t& outHeight) override;
    // Created when needed; null when it cannot be.
    GfxRenderSurface* GetColorSurface(InstanceID texture) override;
    GfxRenderSurface* GetDepthSurface(InstanceID texture) override;
    void Release(InstanceID texture) override;
    void SetBackBufferActive() override;

    // RenderTextureCameraHooks
    bool GetRenderingCameraViewport(RectInt& outRect) override;
    void OnRenderBufferReleased(GfxRenderSurface* surface, InstanceID renderTexture) override;
    void OnRenderTextureReleased(InstanceID renderTexture) override;
};

// Uninstall removes only what is still the one installed.
void InstallPlayerRenderTextureServices();
void UninstallPlayerRenderTextureServices();
