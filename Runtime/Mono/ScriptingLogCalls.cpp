/*
 * Turns a managed log call into one engine log entry: the handler converts the message, picks the
 * mode for its type and passes both to DebugLog with a fixed place in the bindings file.
 * Registration ties the handler to its managed name.
 */
#include "Runtime/Mono/ScriptingLogCalls.h"

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"

namespace
{
const char* const kDebugBindingsFile = "artifacts/generated/common/runtime/QuarnEngineDebugBindings.gen";
const int kDebugBindingsLine = 42;
}  // namespace

void DebugLogHandlerInternalLog(int32_t logType, ManagedString* message, ManagedObject* context)
{
    InstanceID instanceID = 0;
    if (context != nullptr && Thread::CurrentThreadIsMainThread())
        instanceID = GetInstanceIDFromManagedObject(context);
    const std::string text = ManagedStringToUtf8(message);
    DebugLog(text.c_str(), 0, kDebugBindingsFile, kDebugBindingsLine, ScriptLogTypeToMode(logType), instanceID, 0);
}

int ScriptLogTypeToMode(int32_t logType)
{
    switch (logType)
    {
    // Type 1 has no case of its own: like 7 or -1 it takes the default.
    case 0: return 0x4100;
    case 2: return 0x4200;
    case 3: return 0x4400;
    case 4: return 0x24000;
    default: return 0x204000;
    }
}

void RegisterScriptingLogCalls()
{
    RegisterInternalCall("QuarnEngine.DebugLogHandler::Internal_Log", reinterpret_cast<const void*>(&DebugLogHandlerInternalLog));
}
