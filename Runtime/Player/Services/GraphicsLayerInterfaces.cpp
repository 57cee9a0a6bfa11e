#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"

namespace
{
GraphicsDeviceQueryInterface* gGraphicsDeviceQueries = nullptr;
TextureSettingsInterface* gTextureSettings = nullptr;
LODGroupManagerInterface* gLODGroupManager = nullptr;

template<class T>
T* Exchange(T*& slot, T* value)
{
    T* previous = slot;
    slot = value;
    return previous;
}
}  // namespace

GraphicsDeviceQueryInterface* SetGraphicsDeviceQueryInterface(GraphicsDeviceQueryInterface* queries)
{
    return Exchange(gGraphicsDeviceQueries, queries);
}

GraphicsDeviceQueryInterface* GetGraphicsDeviceQueryInterface()
{
    return gGraphicsDeviceQueries;
}

TextureSettingsInterface* SetTextureSettingsInterface(TextureSettingsInterface* textures)
{
    return Exchange(gTextureSettings, textures);
}

TextureSettingsInterface* GetTextureSettingsInterface()
{
    return gTextureSettings;
}

LODGroupManagerInterface* SetLODGroupManagerInterface(LODGroupManagerInterface* manager)
{
    return Exchange(gLODGroupManager, manager);
}

LODGroupManagerInterface* GetLODGroupManagerInterface()
{
    return gLODGroupManager;
}
