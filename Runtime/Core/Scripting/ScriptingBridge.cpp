#include "Runtime/Core/Scripting/ScriptingBridge.h"

#include <atomic>

namespace
{
std::atomic<ScriptingBridgeInterface*> s_Bridge{nullptr};
}

ScriptingBridgeInterface* SetScriptingBridge(ScriptingBridgeInterface* bridge)
{
    return s_Bridge.exchange(bridge);
}

ScriptingBridgeInterface* GetScriptingBridge()
{
    return s_Bridge.load(std::memory_order_acquire);
}

ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr object)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || object == nullptr)
        return kScriptingGCHandleNone;
    return bridge->ManagedGCHandleNewPinned(object);
}

void ManagedGCHandleFree(ScriptingGCHandle handle)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge != nullptr && handle != kScriptingGCHandleNone)
        bridge->ManagedGCHandleFree(handle);
}

void ClearManagedWrapperNativeObject(ScriptingObjectPtr wrapper)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge != nullptr && wrapper != nullptr)
        bridge->ClearManagedWrapperNativeObject(wrapper);
}

int32_t GetScriptExecutionOrder(Object* scriptComponent)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || scriptComponent == nullptr)
        return 0;
    return bridge->GetScriptExecutionOrder(scriptComponent);
}

ScriptingClassPtr GetScriptComponentClass(Object* scriptComponent)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || scriptComponent == nullptr)
        return nullptr;
    return bridge->GetScriptComponentClass(scriptComponent);
}

const char* GetScriptClassName(Object* scriptComponent)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || scriptComponent == nullptr)
        return nullptr;
    return bridge->GetScriptClassName(scriptComponent);
}

const char* GetScriptFullClassName(Object* scriptComponent)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || scriptComponent == nullptr)
        return nullptr;
    return bridge->GetScriptFullClassName(scriptComponent);
}

bool IsScriptComponentDestroying(Object* scriptComponent)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || scriptComponent == nullptr)
        return false;
    return bridge->IsScriptComponentDestroying(scriptComponent);
}

void BindScriptComponent(Object* scriptComponent, Object* scriptAsset, ScriptingClassPtr klass)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge != nullptr && scriptComponent != nullptr)
        bridge->BindScriptComponent(scriptComponent, scriptAsset, klass);
}

void CollectManagedHeapEngineObjects(void (*report)(InstanceIDValue id, void* userData), void* userData)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge != nullptr && report != nullptr)
        bridge->CollectManagedHeapEngineObjects(report, userData);
}

bool NotifyScriptUnload(Object* scriptComponent)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || scriptComponent == nullptr)
        return false;
    return bridge->NotifyScriptUnload(scriptComponent);
}

ScriptingDomainPtr ManagedDomainGet()
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    return bridge != nullptr ? bridge->ManagedDomainGet() : nullptr;
}

void ManagedThreadAttach(ScriptingDomainPtr domain)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge != nullptr && domain != nullptr)
        bridge->ManagedThreadAttach(domain);
}

void ManagedThreadDetach()
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge != nullptr)
        bridge->ManagedThreadDetach();
}

void InvokeCoreStaticMethod(CoreManagedMethod method, const int32_t* args, size_t argCount)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge != nullptr)
        bridge->InvokeCoreStaticMethod(method, args, argCount);
}
