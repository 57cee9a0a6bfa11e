/*
 * Ties a texture identity to a display surface's record through the texture-ID map. Binding stores
 * the size and texel size and, except under Metal, enters the record; clean-up erases the identity
 * if the flag set by binding says so.
 */
#include "Runtime/Textures/LowerResBlitTexture.h"

#include "Runtime/GfxDevice/TextureIdMap.h"

LowerResBlitTexture::LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(0), m_Height(0), m_EnteredInMap(false)
{
}

LowerResBlitTexture::~LowerResBlitTexture() = default;

void LowerResBlitTexture::WillUnregister()
{
    if (!m_EnteredInMap)
        return;
    if (TextureIdMap* map = GetTextureIdMap())
        map->Erase(m_TexID);
    m_EnteredInMap = false;
}

void LowerResBlitTexture::BindToDisplaySurface(GfxRendererType renderer, void* surfaceTextureRecord, int width,
                                               int height)
{
    m_Width = width;
    m_Height = height;
    const float texelX = width != 0 ? 1.0f / static_cast<float>(width) : 1.0f;
    const float texelY = height != 0 ? 1.0f / static_cast<float>(height) : 1.0f;
    SetTexelSize(texelX, renderer == kGfxRendererMetal ? -texelY : texelY);
    // Metal returns before the flag is touched, so a flag from an earlier bind under another
    // renderer stays set and clean-up still erases that entry.
    if (renderer == kGfxRendererMetal)
        return;
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr)
        return;
    m_EnteredInMap = true;
    const size_t position = map->Find(m_TexID);
    if (position != map->End())
    {
        map->SetValue(position, surfaceTextureRecord);
        return;
    }
    map->ReserveForInsert(1);
    map->Insert(m_TexID, surfaceTextureRecord);
}
