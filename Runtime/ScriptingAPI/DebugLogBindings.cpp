/*
 * Carries script messages and exceptions into the engine log. Both entry points reduce the context
 * to an instance ID first, then hand over: messages go to DebugLog with a mode chosen from the log
 * type, exceptions to LogManagedException, which takes no mode from here.
 */
#include "Runtime/ScriptingAPI/DebugLogBindings.h"

#include <string>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

const char* const kScriptLogBindingsFile = "artifacts/generated/common/runtime/QuarnEngineDebugBindings.gen";
const int kScriptLogBindingsLine = 42;

namespace
{
// Instance IDs are read on the main thread only: elsewhere the native object
// may be destroyed while it is read.
InstanceID ContextInstanceID(ManagedObject* context)
{
    if (context == nullptr || !Thread::CurrentThreadIsMainThread())
        return kInstanceIDNone;
    const Object* native = OptionalNativeObject(context);
    return native != nullptr ? native->GetInstanceID() : kInstanceIDNone;
}
}  // namespace

int ScriptLogTypeToMode(int32_t logType)
{
    switch (logType)
    {
    case 0: return 0x4100;
    case 2: return 0x4200;
    case 3: return 0x4400;
    case 4: return 0x24000;
    // Type 1, the assert, has no case of its own and shares this value with unknown types such as
    // 7 or -1.
    default: return 0x204000;
    }
}

void DebugLogHandlerInternalLog(int32_t logType, ManagedString* message, ManagedObject* context)
{
    const InstanceID instanceID = ContextInstanceID(context);
    // The local string owns the bytes that c_str() points to and must live until DebugLog returns.
    const std::string text = StringArgument(message);
    DebugLog(text.c_str(), 0, kScriptLogBindingsFile, kScriptLogBindingsLine, ScriptLogTypeToMode(logType), instanceID, 0);
}

void DebugLogHandlerInternalLogException(ManagedObject* exception, ManagedObject* context)
{
    LogManagedException(exception, ContextInstanceID(context));
}
