#include "Runtime/ScriptingAPI/ApplicationLogForwarding.h"

#include <atomic>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectServices.h"

namespace
{
std::atomic<bool> s_Installed{false};

void CallLogCallback(ManagedMethod* method, const char* message, const char* stackTrace, LogType type, bool isMainThread)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddCString(message != nullptr ? message : "");
    invocation.arguments.AddCString(stackTrace != nullptr ? stackTrace : "");
    invocation.arguments.AddEnum(static_cast<int32_t>(type));
    invocation.arguments.AddBoolean(isMainThread);
    invocation.logException = true;
    ManagedObject* exception = nullptr;
    invocation.Invoke(&exception);
}
}  // namespace

void ForwardLogEntryToScripts(const char* message, const char* stackTrace, LogType type, bool isMainThread)
{
    const CoreManagedClasses* classes = GetCoreManagedClassesIfBuilt();
    if (classes == nullptr || classes->applicationCallLogCallback == nullptr)
        return;
    ManagedMethod* method = classes->applicationCallLogCallback;
    // The main thread and threads the runtime already knows (its finalizer
    // thread, threads it started) call straight away; any other attaches for
    // the call and detaches after it.
    if (isMainThread || ManagedThreadCurrent() != nullptr)
    {
        CallLogCallback(method, message, stackTrace, type, isMainThread);
        return;
    }
    ScopedManagedThreadAttach attach;
    if (!attach.CanRunManagedCode())
        return;
    CallLogCallback(method, message, stackTrace, type, isMainThread);
}

void InstallApplicationLogForwarding()
{
    if (s_Installed.exchange(true))
        return;
    GetEngineEventCallbackTable().logEntry.Register(&ForwardLogEntryToScripts);
}

void UninstallApplicationLogForwarding()
{
    if (!s_Installed.exchange(false))
        return;
    GetEngineEventCallbackTable().logEntry.Unregister(&ForwardLogEntryToScripts);
}

bool IsApplicationLogForwardingInstalled()
{
    return s_Installed.load();
}
