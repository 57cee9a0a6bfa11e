#include "Runtime/Player/PlayerTextServices.h"

#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Text/TextRenderingModule.h"

void InvokeManagedFontTextureRebuilt(TextRenderingPrivate::Font& font)
{
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(&font);
    if (wrapper == nullptr)
        return;
    ManagedMethod* method = FindManagedMethod(kEngineAssemblyName, "QuarnEngine", "Font", "InvokeTextureRebuilt_Internal");
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(wrapper);
    invocation.Invoke(nullptr);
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
