// The text module's ties to the rest of the player: the device's second
// callback list gets the reset of every font texture, and a dynamic font's
// texture rebuild reaches the script side through the managed font's static
// InvokeTextureRebuilt_Internal (with the font's managed object; nothing is
// called when the font has no managed object or the API assembly has no
// such method), an entry of the text module's class table (found once
// after each set-up of the managed classes). The player's start-up installs
// both (InstallPlayerTextServices)
// and its shut-down removes them, freeing the cached text meshes before the
// objects are cleaned up. Main thread.
#pragma once

#include "Runtime/Core/Scripting/ScriptingTypes.h"

namespace TextRenderingPrivate
{
class Font;
}

// Calls the managed font's rebuilt event for the font.
void InvokeManagedFontTextureRebuilt(TextRenderingPrivate::Font& font);
// The same for a font's managed object (not null).
void InvokeManagedFontTextureRebuiltFor(ScriptingObjectPtr fontWrapper);

// Uninstall removes the handler when it is still the one installed.
void InstallPlayerTextServices();
void UninstallPlayerTextServices();
