/*
 * Gives engine code free functions that reach managed code through one process-wide bridge
 * pointer, so callers need not know whether a bridge is installed. Each forwarding function reads
 * the pointer once into a local, tests it together with the arguments that must not be null, and
 * then either calls the bridge's member of the same name or gives a neutral result: null, 0,
 * false, an empty string or no handle. The pointer is the only state here, and it is swapped and
 * read atomically because threads other than the installing one may call in.
 */
#include "Runtime/Core/Scripting/ScriptingBridge.h"

#include <atomic>
#include <cstdarg>

#include "Runtime/Core/Utilities/WordFormat.h"

namespace
{
// Null means no bridge is installed. The slot does not own the bridge: replacing the pointer
// deletes nothing, so whoever installed the object keeps it alive while calls can still reach it.
std::atomic<ScriptingBridgeInterface*> s_Bridge{nullptr};
}

// The swap is one atomic step, so the returned pointer is exactly the one replaced, and a caller
// can put it back later with a second call.
ScriptingBridgeInterface* SetScriptingBridge(ScriptingBridgeInterface* bridge)
{
    return s_Bridge.exchange(bridge);
}

ScriptingBridgeInterface* GetScriptingBridge()
{
    // Acquire pairs with the exchange in SetScriptingBridge: a thread that sees the new pointer
    // also sees the writes made to the bridge before it was installed.
    return s_Bridge.load(std::memory_order_acquire);
}

ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr object)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || object == nullptr)
        return kScriptingGCHandleNone;
    return bridge->ManagedGCHandleNewPinned(object);
}

// Accepts kScriptingGCHandleNone, so a caller can hand back whatever ManagedGCHandleNewPinned
// returned without testing it. The handle goes to the bridge installed now, which must be the one
// that made it.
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

// The fallback 0 is also an ordinary execution order, so callers cannot tell a missing bridge from
// a script with order 0.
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
    // Only the component is required. scriptAsset may be null, in which case klass names the
    // script, so both pass through untested.
    if (bridge != nullptr && scriptComponent != nullptr)
        bridge->BindScriptComponent(scriptComponent, scriptAsset, klass);
}

void CollectManagedHeapEngineObjects(void (*report)(InstanceIDValue id, void* userData), void* userData)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    // userData is handed on untested because only the callback gives it meaning; null is fine if
    // report accepts it.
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

// The null test lets the result of ManagedDomainGet be passed straight in: without a bridge that
// result is null and nothing is attached.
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

// The arguments are not looked at here, so args must hold argCount values laid out as the chosen
// method expects, such as one int for kCoreMethodDoSendMouseEvents.
void InvokeCoreStaticMethod(CoreManagedMethod method, const int32_t* args, size_t argCount)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge != nullptr)
        bridge->InvokeCoreStaticMethod(method, args, argCount);
}

void RaiseNullReferenceException(const char* format, ...)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    // Returning before va_start keeps the va_start and va_end pair whole and skips the formatting
    // when nobody would receive the message.
    if (bridge == nullptr || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    const std::string message = VFormatString(format, args);
    // The argument list is closed before the bridge is called, because raising the exception does
    // not return here.
    va_end(args);
    bridge->RaiseNullReferenceException(message.c_str());
}

void RaiseQuarnException(const char* format, ...)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    const std::string message = VFormatString(format, args);
    va_end(args);
    // The text stays valid during the call because message is a local string; its destructor frees
    // it when the frame unwinds. For example, the format "%d items" with 3 arrives as "3 items".
    bridge->RaiseQuarnException(message.c_str());
}

ScriptingObjectPtr GetOrCreateManagedWrapper(Object* object)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || object == nullptr)
        return nullptr;
    return bridge->GetOrCreateManagedWrapper(object);
}

ScriptingClassPtr ManagedTypeObjectGetClass(ScriptingObjectPtr typeObject)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || typeObject == nullptr)
        return nullptr;
    return bridge->ManagedTypeObjectGetClass(typeObject);
}

ScriptingClassPtr GetCoreMonoBehaviourClass()
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    return bridge != nullptr ? bridge->GetCoreMonoBehaviourClass() : nullptr;
}

Object* FindScriptAssetByClassName(const char* className)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    // The null test must come first, since the next one reads the first character. An empty name
    // counts as no name and is never looked up.
    if (bridge == nullptr || className == nullptr || className[0] == 0)
        return nullptr;
    return bridge->FindScriptAssetByClassName(className);
}

ScriptingClassPtr GetScriptAssetClass(Object* scriptAsset)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || scriptAsset == nullptr)
        return nullptr;
    return bridge->GetScriptAssetClass(scriptAsset);
}

Object* GetScriptAssetForClass(ScriptingClassPtr klass)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || klass == nullptr)
        return nullptr;
    return bridge->GetScriptAssetForClass(klass);
}

// Does not check for an existing asset; a caller that wants to reuse one asks
// GetScriptAssetForClass first.
Object* CreateScriptAssetForClass(ScriptingClassPtr klass)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || klass == nullptr)
        return nullptr;
    return bridge->CreateScriptAssetForClass(klass);
}

std::string ManagedStringToUTF8(ScriptingStringPtr string)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || string == nullptr)
        return std::string();
    return bridge->ManagedStringToUTF8(string);
}

bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    // A null argument is let through because it means the message carries none. False covers a
    // missing bridge or name as well as no script receiving the message.
    return bridge != nullptr && methodName != nullptr && bridge->SendScriptMessage(gameObject, methodName, argument);
}

ScriptingObjectPtr ManagedBoxInt32(int32_t value)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    return bridge != nullptr ? bridge->ManagedBoxInt32(value) : nullptr;
}

ScriptingObjectPtr ManagedBoxFloat(float value)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    return bridge != nullptr ? bridge->ManagedBoxFloat(value) : nullptr;
}

ScriptingObjectPtr ManagedStringFromUtf8Length(const char* text, size_t length)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    // Null text is replaced by a valid pointer and its length forced to 0, so a call with null and
    // 5 reaches the bridge with length 0 and no bytes are read through null.
    return bridge != nullptr ? bridge->ManagedStringFromUtf8Length(text != nullptr ? text : "", text != nullptr ? length : 0) : nullptr;
}

ScriptingObjectPtr ManagedObjectArrayNew(int32_t length)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    // The && binds tighter than the ?:, so a negative length gives null just as a missing bridge
    // does, while length 0 is still passed on.
    return bridge != nullptr && length >= 0 ? bridge->ManagedObjectArrayNew(length) : nullptr;
}

void ManagedArraySetReference(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    // A null value is forwarded as an element to store; only a null array or a negative index
    // drops the call.
    if (bridge != nullptr && array != nullptr && index >= 0)
        bridge->ManagedArraySetReference(array, index, value);
}
