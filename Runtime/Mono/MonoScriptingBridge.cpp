#include "Runtime/Mono/MonoScriptingBridge.h"

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
// The message goes through "%s" so that the raise cuts it like any other.
[[noreturn]] void RaiseNullReferenceWithFormat(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void RaiseNullReferenceWithFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNullReferenceExceptionV(format, arguments);
}

[[noreturn]] void RaiseQuarnWithFormat(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void RaiseQuarnWithFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseQuarnExceptionV(format, arguments);
}

template<class F>
ManagedObject* MadeOrNull(F&& make)
{
    ManagedObject* made = nullptr;
    ManagedObject* exception = nullptr;
    mr::CatchInto(&exception, [&made, &make] { made = make(); });
    return made;
}
}

ScriptingGCHandle MonoScriptingBridge::ManagedGCHandleNewPinned(ScriptingObjectPtr object)
{
    return mr::GCHandleNewPinned(object);
}

void MonoScriptingBridge::ManagedGCHandleFree(ScriptingGCHandle handle)
{
    mr::GCHandleFree(handle);
}

void MonoScriptingBridge::ClearManagedWrapperNativeObject(ScriptingObjectPtr wrapper)
{
    ManagedObjectSetNative(wrapper, nullptr);
}

bool MonoScriptingBridge::ManagedClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return ::ManagedClassIsSubclassOf(klass, base);
}

const char* MonoScriptingBridge::ManagedClassGetName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ::ManagedClassGetName(klass) : "";
}

const char* MonoScriptingBridge::ManagedClassGetNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? ::ManagedClassGetNamespace(klass) : "";
}

ScriptingDomainPtr MonoScriptingBridge::ManagedDomainGet()
{
    return mr::DomainGet();
}

void MonoScriptingBridge::ManagedThreadAttach(ScriptingDomainPtr domain)
{
    mr::ThreadAttach(domain);
}

void MonoScriptingBridge::ManagedThreadDetach()
{
    if (ManagedThread* thread = mr::ThreadCurrent())
        mr::ThreadDetach(thread);
}

void MonoScriptingBridge::RaiseNullReferenceException(const char* message)
{
    RaiseNullReferenceWithFormat("%s", message != nullptr ? message : "");
}

void MonoScriptingBridge::RaiseQuarnException(const char* message)
{
    RaiseQuarnWithFormat("%s", message != nullptr ? message : "");
}

ScriptingClassPtr MonoScriptingBridge::ManagedTypeObjectGetClass(ScriptingObjectPtr typeObject)
{
    return mr::TypeObjectGetClass(typeObject);
}

std::string MonoScriptingBridge::ManagedStringToUTF8(ScriptingStringPtr string)
{
    return ManagedStringToUtf8(string);
}

ScriptingObjectPtr MonoScriptingBridge::ManagedBoxInt32(int32_t value)
{
    return MadeOrNull([value] { return ManagedValueBox(mr::ClassOf<int32_t>(), &value); });
}

ScriptingObjectPtr MonoScriptingBridge::ManagedBoxFloat(float value)
{
    return MadeOrNull([value] { return ManagedValueBox(mr::ClassOf<float>(), &value); });
}

ScriptingObjectPtr MonoScriptingBridge::ManagedStringFromUtf8Length(const char* text, size_t length)
{
    return MadeOrNull([text, length] { return mr::StringFromUtf8(text, length); });
}

ScriptingObjectPtr MonoScriptingBridge::ManagedObjectArrayNew(int32_t length)
{
    return MadeOrNull([length] { return ManagedArrayNew(mr::ClassOf<ManagedObject>(), length); });
}

void MonoScriptingBridge::ManagedArraySetReference(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value)
{
    ManagedArray* managed = static_cast<ManagedArray*>(array);
    if (managed == nullptr || index < 0 || index >= ManagedArrayLength(managed))
        return;
    ::ManagedArraySetReference(managed, index, value);
}

ScriptingObjectPtr MonoScriptingBridge::GetOrCreateManagedWrapper(Object* object)
{
    return ManagedWrapperForObject(object);
}

ScriptingClassPtr MonoScriptingBridge::GetManagedClassForClassID(int32_t classID)
{
    return ::GetManagedClassForClassID(classID);
}

ScriptingClassPtr MonoScriptingBridge::GetCoreMonoBehaviourClass()
{
    return GetCoreManagedClasses().monoBehaviour;
}

void MonoScriptingBridge::InvokeCoreStaticMethod(CoreManagedMethod method, const int32_t* args, size_t argCount)
{
    const CoreManagedClasses& core = GetCoreManagedClasses();
    ManagedMethod* target = nullptr;
    switch (method)
    {
        case kCoreMethodSceneLoaded:
            target = core.sceneManagerSceneLoaded;
            break;
        case kCoreMethodSceneUnloaded:
            target = core.sceneManagerSceneUnloaded;
            break;
        case kCoreMethodActiveSceneChanged:
            target = core.sceneManagerActiveSceneChanged;
            break;
        case kCoreMethodDoSendMouseEvents:
            target = core.doSendMouseEvents;
            break;
        case kCoreManagedMethodCount:
            break;
    }
    if (target == nullptr)
        return;
    ScriptingInvocation invocation(target);
    for (size_t i = 0; i < argCount && args != nullptr; ++i)
        invocation.arguments.AddInt(args[i]);
    invocation.Invoke(nullptr);
}

MonoScriptingBridge& GetMonoScriptingBridge()
{
    static MonoScriptingBridge s_Bridge;
    return s_Bridge;
}
