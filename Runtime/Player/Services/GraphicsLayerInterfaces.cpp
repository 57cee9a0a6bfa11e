/*
 * Keeps one global pointer per graphics-layer service, which the setters swap and the getters hand
 * out. A setter returns the pointer it replaced, so a caller can put it back afterwards. A getter
 * returns null until something is installed, and callers have to check for that. Nothing here
 * owns, deletes or locks the objects, so an installed object must stay alive until it is replaced
 * or removed.
 */
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"

namespace
{
GraphicsDeviceQueryInterface* gGraphicsDeviceQueries = nullptr;
TextureSettingsInterface* gTextureSettings = nullptr;
LODGroupManagerInterface* gLODGroupManager = nullptr;
CameraManagerInterface* gCameraManager = nullptr;
ScreenBlitTextureFactoryInterface* gScreenBlitTextureFactory = nullptr;

// Takes the slot by reference so that the assignment reaches the global itself; the old value has
// to be read before it is overwritten.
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

CameraManagerInterface* SetCameraManagerInterface(CameraManagerInterface* cameras)
{
    return Exchange(gCameraManager, cameras);
}

CameraManagerInterface* GetCameraManagerInterface()
{
    return gCameraManager;
}

ScreenBlitTextureFactoryInterface* SetScreenBlitTextureFactoryInterface(ScreenBlitTextureFactoryInterface* factory)
{
    return Exchange(gScreenBlitTextureFactory, factory);
}

ScreenBlitTextureFactoryInterface* GetScreenBlitTextureFactoryInterface()
{
    return gScreenBlitTextureFactory;
}
