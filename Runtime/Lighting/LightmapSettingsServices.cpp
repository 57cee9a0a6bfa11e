#include "Runtime/Lighting/LightmapSettingsServices.h"

namespace
{
RendererLightmapIndexServices* s_Renderers = nullptr;
LightmapTextureServices* s_Textures = nullptr;
LightmapGIRuntimeServices* s_GIRuntime = nullptr;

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

LightmapTextureServices* SetLightmapTextureServices(LightmapTextureServices* services)
{
    return Exchange(s_Textures, services);
}

LightmapTextureServices* GetLightmapTextureServices()
{
    return s_Textures;
}

LightmapGIRuntimeServices* SetLightmapGIRuntimeServices(LightmapGIRuntimeServices* services)
{
    return Exchange(s_GIRuntime, services);
}

LightmapGIRuntimeServices* GetLightmapGIRuntimeServices()
{
    return s_GIRuntime;
}

GfxTextureId GetTextureIDOrBlack(InstanceID texture)
{
    LightmapTextureServices* textures = s_Textures;
    if (textures == nullptr)
        return 0;
    GfxTextureId id = 0;
    int32_t usageKind = 0;
    int32_t storedColorSpace = 0;
    if (texture != kInstanceIDNone && textures->ResolveTexture(texture, id, usageKind, storedColorSpace))
        return id;
    return textures->GetBlackTextureID();
}
