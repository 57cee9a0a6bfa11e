/*
 * Carries a font's texture rebuild to scripts. The installed handler takes the native font, gets
 * its managed wrapper and calls the managed method with that wrapper as its argument; a missing
 * wrapper or method ends the call quietly. Uninstalling empties the text generator cache, then
 * undoes the installation in reverse order.
 */
#include "Runtime/Player/PlayerTextServices.h"

#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ScriptingAPI/TextBindings.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Text/TextRenderingModule.h"

void InvokeManagedFontTextureRebuiltFor(ScriptingObjectPtr wrapper)
{
    // Asked for on every call and not kept here, so a method found anew after the managed classes
    // were set up again is the one used.
    ManagedMethod* method = GetFontTextureRebuiltMethod();
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(wrapper);
    invocation.Invoke(nullptr);
}

void InvokeManagedFontTextureRebuilt(TextRenderingPrivate::Font& font)
{
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(&font);
    if (wrapper != nullptr)
        InvokeManagedFontTextureRebuiltFor(wrapper);
}

void InstallPlayerTextServices()
{
    TextRenderingPrivate::RegisterFontDeviceCallbacks();
    TextRenderingPrivate::SetFontTextureRebuiltHandler(&InvokeManagedFontTextureRebuilt);
}

void UninstallPlayerTextServices()
{
    // The cached text meshes go while the objects still exist.
    TextRenderingPrivate::ClearGeneratorCacheNow();
    TextRenderingPrivate::PurgeUnusedGenerators();
    if (TextRenderingPrivate::GetFontTextureRebuiltHandler() == &InvokeManagedFontTextureRebuilt)
        TextRenderingPrivate::SetFontTextureRebuiltHandler(nullptr);
    TextRenderingPrivate::UnregisterFontDeviceCallbacks();
}
