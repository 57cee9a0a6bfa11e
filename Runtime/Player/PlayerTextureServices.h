// The texture layer's side of super-size screenshots: the capture sharpens
// the mip levels of every mipmapped two-dimensional texture and raises the
// anisotropy limits while it renders its tiles, then puts both back. The
// player's start-up installs it (InstallPlayerTextureServices) and its
// shut-down removes it. Main thread.
#pragma once

#include "Runtime/Player/ScreenshotCapture.h"

class PlayerTextureScreenshots : public ScreenshotTextureServices
{
public:
    // Every live texture: its instance ID, mip bias, dimension and mip count.
    void GetTextures(dynamic_array<ScreenshotTexture>& outTextures) override;
    // Stores the bias in the texture's sampler settings and applies them;
    // nothing when the texture is gone.
    void SetMipMapBias(InstanceID texture, float bias) override;
    // The process-wide anisotropy limits (GLTextureSettings.h).
    void GetAnisotropicLimits(int32_t& outMinimum, int32_t& outMaximum) override;
    void SetAnisotropicLimits(int32_t minimum, int32_t maximum) override;
};

// Uninstall removes it when it is still the one installed.
void InstallPlayerTextureServices();
void UninstallPlayerTextureServices();
