// The texture layer's side of the interfaces that layers below it declare:
// the quality settings' texture settings and the screen manager's screen
// blit texture factory (GraphicsLayerInterfaces.h of the player services),
// the graphics device's texture reload hook (GfxDevice.h) and its creation hooks
// (GfxDeviceFactory.h: the back buffer made active). Installed by
// the Texture class start-up and removed by its clean-up, on the main thread.
#pragma once

void InstallTextureLayerInterfaces();
// Removes only what this layer installed; interfaces installed since by
// another party stay.
void RemoveTextureLayerInterfaces();
