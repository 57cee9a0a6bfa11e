#pragma once

// What the fonts tell the rest of the engine when glyph texture coordinates
// go stale, and the device callback that drops every dynamic texture.
//
// NotifyFontsChanged runs the listeners added here (the text generator
// cache clears itself through one) in the order they were added.
// InvokeTextureRebuilt on a font goes to the installed handler, which the
// player installs over the scripting bridge (the managed font's rebuilt
// event); while none is installed nothing is told.
// ResetAllFontTextures resets the texture of every live font, tells each
// dynamic font's script-side listeners, then notifies once; the text module
// registers it into the device's second callback list
// (RegisterFontDeviceCallbacks). Main thread only.

namespace TextRenderingPrivate
{
class Font;

using FontsChangedListener = void (*)();
void AddFontsChangedListener(FontsChangedListener listener);
void RemoveFontsChangedListener(FontsChangedListener listener);
void NotifyFontsChanged();

using FontTextureRebuiltHandler = void (*)(Font& font);
// Installs the handler (null uninstalls); returns the previous one.
FontTextureRebuiltHandler SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler);
FontTextureRebuiltHandler GetFontTextureRebuiltHandler();

void ResetAllFontTextures();
// Puts ResetAllFontTextures into the device's second callback list (once)
// and takes it out again.
void RegisterFontDeviceCallbacks();
void UnregisterFontDeviceCallbacks();
}  // namespace TextRenderingPrivate
