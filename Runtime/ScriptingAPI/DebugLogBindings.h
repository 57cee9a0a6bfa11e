// Native bodies of the two internal calls through which script messages reach
// the engine log (the managed side is QuarnEngine.DebugLogHandler):
//
//   "QuarnEngine.DebugLogHandler::Internal_Log" (log type, message, context)
//       DebugLog of the UTF-8 message with error number 0, the bindings' file
//       and line, the mode of the log type and the context's instance ID
//   "QuarnEngine.DebugLogHandler::Internal_LogException" (exception, context)
//       the scripting bridge's managed-exception log of the exception (its
//       text and trace) with the context's instance ID
//
// Both may run on any thread that runs managed code. The context's instance
// ID is read only on the main thread, and only from a context whose native
// object is alive; no context, a destroyed one, or another thread gives 0.
#pragma once

#include <cstdint>

struct ManagedObject;
struct ManagedString;

// The file and line every script message carries.
extern const char* const kScriptLogBindingsFile;  // "artifacts/generated/common/runtime/QuarnEngineDebugBindings.gen"
extern const int kScriptLogBindingsLine;          // 42

// The mode DebugLog receives for a script log type: 0 error 0x4100, 1 assert
// 0x204000, 2 warning 0x4200, 3 log 0x4400, 4 exception 0x24000, any other
// value 0x204000 (an assert).
int ScriptLogTypeToMode(int32_t logType);

void DebugLogHandlerInternalLog(int32_t logType, ManagedString* message, ManagedObject* context);
void DebugLogHandlerInternalLogException(ManagedObject* exception, ManagedObject* context);
