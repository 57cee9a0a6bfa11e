// Native bodies of the internal calls through which script log messages reach
// the engine log:
//
//   "QuarnEngine.DebugLogHandler::Internal_Log" (log type, message, context):
//     DebugLog of the UTF-8 message with error number 0, the bindings' file
//     and line, the mode of the log type (0 error 0x4100, 1 assert 0x204000,
//     2 warning 0x4200, 3 log 0x4400, 4 exception 0x24000, any other value
//     0x204000) and the context's instance ID, read on the main thread only
//     (0 elsewhere, for no context and for a context whose object is gone).
#pragma once

#include <cstdint>

struct ManagedObject;
struct ManagedString;

// The mode DebugLog receives for a script log type.
int ScriptLogTypeToMode(int32_t logType);

void DebugLogHandlerInternalLog(int32_t logType, ManagedString* message, ManagedObject* context);

// Adds the call above to the internal-call registry, for programs and tests
// of the bridge alone; the player registers it through the scripting API's
// table of internal calls.
void RegisterScriptingLogCalls();
