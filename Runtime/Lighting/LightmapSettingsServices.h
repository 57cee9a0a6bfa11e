// What the lightmap settings need of the layers above them: renderers'
// lightmap indices, the built-in black texture and the real-time GI runtime. Each is
// an installable interface: the layer that owns the thing installs itself at
// start-up (Set...Services returns the previous one; null uninstalls). While
// none is installed the lightmap settings answer as documented below.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Object;
class Texture;

// The two 16-bit lightmap indices of renderers (m_LightmapIndex into the
// lightmap list, m_LightmapIndexDynamic into the real-time GI atlases).
// None installed: there are no renderers, so nothing is shifted.
class RendererLightmapIndexServices
{
public:
    virtual ~RendererLightmapIndexServices() {}
    // False when the object is not a renderer (class Renderer or derived).
    virtual bool GetLightmapIndices(Object& object, uint16_t& lightmapIndex, uint16_t& dynamicIndex) = 0;
    virtual void SetLightmapIndices(Object& object, uint16_t lightmapIndex, uint16_t dynamicIndex) = 0;
    // Every live renderer (persistent ones included; the caller skips them).
    virtual void CollectRenderers(dynamic_array<Object*>& renderers) = 0;
};

RendererLightmapIndexServices* SetRendererLightmapIndexServices(RendererLightmapIndexServices* services);
RendererLightmapIndexServices* GetRendererLightmapIndexServices();

// The ID of the built-in black texture "QuarnBlack", which stands in for
// missing lightmaps; asked of the layer that makes the built-in textures.
// None installed: 0 (no texture).
typedef GfxTextureId (*BuiltinBlackTextureQuery)();
BuiltinBlackTextureQuery SetBuiltinBlackTextureQuery(BuiltinBlackTextureQuery query);
BuiltinBlackTextureQuery GetBuiltinBlackTextureQuery();
GfxTextureId GetLightmapBlackTextureID();

// The real-time GI runtime. None installed: there is no runtime to tell.
class LightmapGIRuntimeServices
{
public:
    virtual ~LightmapGIRuntimeServices() {}
    // A scene was loaded (any mode) after its lightmaps were merged.
    virtual void SceneGIChanged(SceneHandle scene) = 0;
    // The systems changed because a scene was unloaded (empty folder name).
    virtual void LoadSystems(const char* folder) = 0;
};

LightmapGIRuntimeServices* SetLightmapGIRuntimeServices(LightmapGIRuntimeServices* services);
LightmapGIRuntimeServices* GetLightmapGIRuntimeServices();

// A texture's ID, or the black texture's for none.
GfxTextureId GetTextureIDOrBlack(const Texture* texture);
