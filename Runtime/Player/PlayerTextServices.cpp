#include "Runtime/Player/PlayerTextServices.h"

#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Text/TextRenderingModule.h"

namespace
{
// The managed font's static, once found, until the managed classes go.
ManagedMethod* s_RebuiltMethod = nullptr;

void ForgetRebuiltMethod()
{
    s_RebuiltMethod = nullptr;
}
}  // namespace

void InvokeManagedFontTextureRebuiltFor(ScriptingObjectPtr wrapper)
{
    if (s_RebuiltMethod == nullptr)
        s_RebuiltMethod = FindManagedMethod(kEngineAssemblyName, "QuarnEngine", "Font", "InvokeTextureRebuilt_Internal");
    ManagedMethod* method = s_RebuiltMethod;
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
    ForgetRebuiltMethod();
    ManagedClassesCallbackList& cleanup = GetManagedClassesCleanupCallbacks();
    if (!cleanup.Contains(&ForgetRebuiltMethod))
        cleanup.Register(&ForgetRebuiltMethod);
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
    GetManagedClassesCleanupCallbacks().Unregister(&ForgetRebuiltMethod);
    ForgetRebuiltMethod();
    TextRenderingPrivate::UnregisterFontDeviceCallbacks();
}
