/*
 * Holds one process-wide slot per service: the renderer indices, the black texture query and the
 * GI runtime. A setter returns the previous occupant, so a caller can restore it later. The slots
 * neither own nor lock what they point to. The two texture ID helpers end at 0 when no query is
 * installed.
 */
#include "Runtime/Lighting/LightmapSettingsServices.h"

#include "Runtime/Textures/Texture.h"

namespace
{
RendererLightmapIndexServices* s_Renderers = nullptr;
BuiltinBlackTextureQuery s_BlackTexture = nullptr;
LightmapGIRuntimeServices* s_GIRuntime = nullptr;

// Also works for the query, since a function pointer type is a T* too.
template<class T>
T* Exchange(T*& slot, T* value)
{
    T* previous = slot;
    slot = value;
    return previous;
}
}  // namespace

RendererLightmapIndexServices* SetRendererLightmapIndexServices(RendererLightmapIndexServices* services)
{
    return Exchange(s_Renderers, services);
}

RendererLightmapIndexServices* GetRendererLightmapIndexServices()
{
    return s_Renderers;
}

BuiltinBlackTextureQuery SetBuiltinBlackTextureQuery(BuiltinBlackTextureQuery query)
{
    return Exchange(s_BlackTexture, query);
}

BuiltinBlackTextureQuery GetBuiltinBlackTextureQuery()
{
    return s_BlackTexture;
}

GfxTextureId GetLightmapBlackTextureID()
{
    return s_BlackTexture != nullptr ? s_BlackTexture() : 0;
}

LightmapGIRuntimeServices* SetLightmapGIRuntimeServices(LightmapGIRuntimeServices* services)
{
    return Exchange(s_GIRuntime, services);
}

LightmapGIRuntimeServices* GetLightmapGIRuntimeServices()
{
    return s_GIRuntime;
}

GfxTextureId GetTextureIDOrBlack(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : GetLightmapBlackTextureID();
}
