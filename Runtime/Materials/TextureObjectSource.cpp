/*
 * Resolves an instance ID to a texture once, at construction, then answers each property sheet
 * query by forwarding it to that texture. The getters use the pointer without a null check, so
 * IsValid must have returned true before one is called.
 */
#include "Runtime/Materials/TextureObjectSource.h"

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Textures/Texture.h"

// The raw pointer is kept and not looked up again, so the source must not outlive the texture.
TextureObjectSource::TextureObjectSource(InstanceID texture)
    : m_Texture(PPtr<Texture>::FromInstanceID(texture).Dereference())
{
}

GfxTextureId TextureObjectSource::GetTextureID() const { return m_Texture->GetTextureID(); }
GfxTextureId TextureObjectSource::GetActiveTextureID() const { return m_Texture->GetUnscaledTextureID(); }
float TextureObjectSource::GetTexelSizeX() const { return m_Texture->GetTexelSizeX(); }
float TextureObjectSource::GetTexelSizeY() const { return m_Texture->GetTexelSizeY(); }
int32_t TextureObjectSource::GetUsageMode() const { return m_Texture->GetUsageMode(); }
int32_t TextureObjectSource::GetStoredColorSpace() const { return m_Texture->GetStoredColorSpace(); }
int TextureObjectSource::GetDeviceWidth() const { return m_Texture->GetGPUWidth(); }
int TextureObjectSource::GetDeviceHeight() const { return m_Texture->GetGPUHeight(); }
int TextureObjectSource::GetDataWidth() const { return m_Texture->GetWidth(); }
int TextureObjectSource::GetDataHeight() const { return m_Texture->GetHeight(); }
int TextureObjectSource::GetDimension() const { return m_Texture->GetDimension(); }
