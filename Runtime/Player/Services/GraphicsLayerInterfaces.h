// What the settings managers and the screen manager ask of the graphics
// layers above them: whether a graphics device exists and what it can do
// (the graphics device layer), the global texture settings and the screen
// blit texture (the texture layer), the LOD group manager and the camera
// manager (the camera layer). Each layer installs its interface when it
// starts and removes it (null) when it stops, on the main thread.
//
// While an interface is not installed the settings behave as that layer
// would with nothing to serve: no graphics device (so no cursor is applied
// and the colour space is gamma), no textures to re-apply, no LOD group
// manager to configure, no camera to tell of a new screen size, no screen
// blit texture.
#pragma once

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;

// The graphics device layer: HasGfxDevice and the one capability flag the
// player settings read.
class GraphicsDeviceQueryInterface
{
public:
    virtual ~GraphicsDeviceQueryInterface() {}

    // True while the global graphics device exists.
    virtual bool HasGfxDevice() = 0;
    // The capability flag that the Metal back end sets and the OpenGL ES back
    // end clears: the device renders through sRGB textures and targets, so a
    // linear colour space can be used.
    virtual bool HasSRGBSupport() = 0;
};

// The texture layer's global settings (Texture::SetGlobalAnisotropicMode and
// Texture::SetGlobalMipReduction). The texture layer keeps the current values
// and does its work only when a value changes.
class TextureSettingsInterface
{
public:
    virtual ~TextureSettingsInterface() {}

    // 0 off, 1 per texture, 2 forced.
    virtual void SetGlobalAnisotropicMode(int32_t mode) = 0;
    // The number of top mip levels skipped on upload; with reupload set,
    // textures that hold their data are uploaded again when it changes.
    virtual void SetGlobalMipReduction(int32_t levels, bool reupload) = 0;
};

// The LOD group manager of the camera layer, installed while it exists.
class LODGroupManagerInterface
{
public:
    virtual ~LODGroupManagerInterface() {}

    // The global LOD bias (initially 1).
    virtual void SetLODBias(float bias) = 0;
    // The maximum LOD level (initially 0).
    virtual void SetMaximumLODLevel(int32_t level) = 0;
};

// The camera layer's camera manager, installed while it exists.
class CameraManagerInterface
{
public:
    virtual ~CameraManagerInterface() {}

    // The screen size changed: cameras without a target recompute their
    // aspects.
    virtual void ScreenSizeChanged() = 0;
};

// The texture layer's maker of the screen blit texture: the texture that
// lets the display's colour surface be bound like any texture.
class ScreenBlitTextureFactoryInterface
{
public:
    virtual ~ScreenBlitTextureFactoryInterface() {}

    // Allocates the texture under the label and constructs it (it takes a
    // texture identity); the caller registers and wakes it. Null when it
    // cannot be made.
    virtual Object* CreateScreenBlitTexture(MemoryLabel label) = 0;
};

// Each setter installs (null removes) and returns the previous interface.
GraphicsDeviceQueryInterface* SetGraphicsDeviceQueryInterface(GraphicsDeviceQueryInterface* queries);
GraphicsDeviceQueryInterface* GetGraphicsDeviceQueryInterface();
TextureSettingsInterface* SetTextureSettingsInterface(TextureSettingsInterface* textures);
TextureSettingsInterface* GetTextureSettingsInterface();
LODGroupManagerInterface* SetLODGroupManagerInterface(LODGroupManagerInterface* manager);
LODGroupManagerInterface* GetLODGroupManagerInterface();
CameraManagerInterface* SetCameraManagerInterface(CameraManagerInterface* cameras);
CameraManagerInterface* GetCameraManagerInterface();
ScreenBlitTextureFactoryInterface* SetScreenBlitTextureFactoryInterface(ScreenBlitTextureFactoryInterface* factory);
ScreenBlitTextureFactoryInterface* GetScreenBlitTextureFactoryInterface();
