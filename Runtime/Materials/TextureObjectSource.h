#pragma once

// A texture object as a property sheet reads it (TexturePropertySource), for
// a texture named by instance ID: the stored ID, the active ID (a 2D
// texture's unscaled copy while it has one), texel sizes, usage kind, stored
// colour space, device and data sizes and dimension. Kept apart from the
// sheet's own header: the texture and sheet headers both name the texture
// dimensions.

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Shaders/TexturePropertySource.h"

class Texture;

class TextureObjectSource : public TexturePropertySource
{
public:
    // Resolves the texture (loading it when needed); IsValid tells whether
    // one was found.
    explicit TextureObjectSource(InstanceID texture);
    bool IsValid() const { return m_Texture != nullptr; }

    GfxTextureId GetTextureID() const override;
    GfxTextureId GetActiveTextureID() const override;
    float GetTexelSizeX() const override;
    float GetTexelSizeY() const override;
    int32_t GetUsageMode() const override;
    int32_t GetStoredColorSpace() const override;
    int GetDeviceWidth() const override;
    int GetDeviceHeight() const override;
    int GetDataWidth() const override;
    int GetDataHeight() const override;
    int GetDimension() const override;

private:
    const Texture* m_Texture;
};
