// The engine's single logging entry point. DebugLog classifies a message by
// its mode bits, gathers stack traces when that log type asks for them and
// hands the entry to the dispatcher, which delivers it in a fixed order: log
// callbacks, log handlers, the console, then the scripting log callback.
// Console printing itself lives in Console.h.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "Runtime/Core/Logging/Console.h"

enum LogType
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
};

// The stack-trace table has one slot more than there are log types.
enum { kStackTraceLogTypeSlots = 6 };

enum StackTraceLogType
{
    StackTraceLogType_None = 0,
    StackTraceLogType_ScriptOnly = 1,
    StackTraceLogType_Full = 2,
};

// Mode bits. Bits the log path does not read travel unchanged to the
// scripting log callback.
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeAssetImportError = 0x40,
    kLogModeAssetImportWarning = 0x80,
    kLogModeScriptingError = 0x100,
    kLogModeWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeScriptCompileError = 0x800,
    kLogModeScriptCompileWarning = 0x1000,
    kLogModeStickyError = 0x2000,
    kLogModeScriptingException = 0x20000,
    kLogModeDontExtractStacktrace = 0x40000,
    kLogModeScriptingWarning = 0x200000,
    kLogModeGraphicsError = 0x100000,
};

struct LogEntry
{
    const char* message = "";
    const char* stackTrace = "";        // first trace: log callbacks and the scripting callback
    const char* secondStackTrace = "";  // second trace: console text
    int32_t errorNum = 0;
    const char* file = "";
    int32_t line = 0;
    int32_t mode = 0;
    int32_t instanceID = 0;
    int32_t identifier = 0;
    int64_t extra = 0;

    // Delivers an entry whose stack traces are already filled in. Drops the
    // entry when the calling thread is already inside Dispatch.
    static void Dispatch(const LogEntry& entry);
};

LogType LogTypeFromMode(int mode);
int ConsoleTypeFromMode(int mode);

void DebugLog(const char* message, int errorNum, const char* file, int line, int mode,
              int instanceID = 0, int identifier = 0, int64_t extra = 0);
void DebugLogWithStackTrace(LogEntry& entry);

// printf-style DebugLog with error number 0, empty file name and line 0.
void LogFormat(int mode, int instanceID, const char* format, ...) QUARN_PRINTF_FORMAT(3, 4);

// Logs a message unless the same {message, mode, instance ID} was already
// logged through LogOnce since the set was last emptied.
void LogOnce(const std::string& message, int mode, int instanceID);
// Empties LogOnce's set (the engine does this once after start-up); creates
// the set when it does not exist yet.
void ClearLogOnceMessages();

// Fills both traces and may replace the file and line the entry reports.
typedef void (*StackTraceProvider)(const char* message, std::string& outStackTrace,
                                   std::string& outSecondStackTrace, int errorNum,
                                   std::string& inOutFile, int& inOutLine, int mode,
                                   int instanceID);
void SetStackTraceProvider(StackTraceProvider provider);
StackTraceProvider GetStackTraceProvider();

void SetStackTraceLogTypeAll(int kind);
void SetStackTraceLogType(int type, int kind);
int GetStackTraceLogType(int type);

// Installed by the scripting bridge; receives the message followed by "\n"
// and the first trace.
typedef void (*ScriptingLogCallback)(const char* messageWithTrace, int errorNum, const char* file,
                                     int line, int mode, int instanceID, int identifier,
                                     int64_t extra);
void SetScriptingLogCallback(ScriptingLogCallback callback);
ScriptingLogCallback GetScriptingLogCallback();

// Log handlers: a ring of functions that each receive a printf-style
// rendering of every dispatched entry.
typedef void (*LogHandler)(LogType type, const char* format, va_list args);
bool AddLogHandler(LogHandler handler);
bool RemoveLogHandler(LogHandler handler);

// Releases the log-handler ring at shut-down.
void ShutdownLogging();
