// Script messages on their way to the engine log. A filtering logger
// (ScriptLogger) decides whether a message of a log type passes, turns it
// into text and hands it to its log sink (LogSink, the log-handler
// interface); DebugLogHandler is the engine's sink, whose two internal calls
// write an engine log entry or log a managed exception with its trace.
//
// A message of type t passes when the logger is enabled and t is 4
// (exception) or not above the filter type (0 error, 1 assert, 2 warning,
// 3 log): filter 0 passes errors and exceptions only, filter 2 everything
// but plain logs, and a disabled logger passes nothing. The forms that take
// a tag log at a fixed type and test only the filter. Filtered messages are
// not formatted and reach no sink.
//
// Any thread that runs managed code; the logger holds no lock.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace quarnapi
{
// The text of a null message object.
extern const char* const kNullMessageText;          // "Null"
// The formats of one message, and of a tag and a message.
extern const char* const kOneItemLogFormat;         // "{0}"
extern const char* const kTwoItemLogFormat;         // "{0}: {1}"
}

namespace QuarnEngine
{
// The log-handler interface; slots in this order.
struct LogSink : ManagedObject {};
struct LogSinkVTable
{
    void (*LogFormat)(ManagedObject* self, LogType type, Object* context, ManagedString* format,
                      ManagedArrayOf<ManagedObject*>* arguments);
    void (*LogException)(ManagedObject* self, System::Exception* exception, Object* context);
};

// The logger interface of the static logging entry points; slots in this
// order.
struct IScriptLogger : ManagedObject {};
struct IScriptLoggerVTable
{
    void (*Log)(ManagedObject* self, LogType type, ManagedObject* message);
    void (*LogWithContext)(ManagedObject* self, LogType type, ManagedObject* message, Object* context);
};

struct ScriptLogger : ManagedObject
{
    LogSink* logSink;
    Bool logEnabled;
    LogType filterLogType;

    // Enabled, filter 3 (log).
    void Construct(LogSink* sink);

    Bool IsLogTypeAllowed(LogType type);
    void Log(LogType type, ManagedObject* message);
    void Log(LogType type, ManagedObject* message, Object* context);
    void Log(ManagedObject* message);
    void Log(ManagedString* tag, ManagedObject* message);
    void LogWarning(ManagedString* tag, ManagedObject* message);
    void LogError(ManagedString* tag, ManagedObject* message);
    void LogFormat(LogType type, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments);
    void LogFormat(LogType type, Object* context, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments);
    // Passes whenever the logger is enabled.
    void LogException(System::Exception* exception, Object* context);

    LogSink* get_logHandler() { return logSink; }
    void set_logHandler(LogSink* sink) { logSink = sink; }
    Bool get_logEnabled() { return logEnabled; }
    void set_logEnabled(Bool enabled) { logEnabled = enabled; }
    LogType get_filterLogType() { return filterLogType; }
    void set_filterLogType(LogType type) { filterLogType = type; }
};

// The engine's log sink: formats with the base class library's composite
// formatting (a bad format raises FormatException and logs nothing) and
// writes through the internal calls.
struct DebugLogHandler : ManagedObject
{
    void LogFormat(LogType type, Object* context, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments);
    void LogException(System::Exception* exception, Object* context);

    // Internal calls.
    static void Internal_Log(LogType type, ManagedString* message, Object* context);
    static void Internal_LogException(System::Exception* exception, Object* context);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::LogSink);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::IScriptLogger);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ScriptLogger);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::DebugLogHandler);

namespace quarnapi
{
// A new logger over the sink (enabled, filter 3).
QuarnEngine::ScriptLogger* NewScriptLogger(ManagedObject* sink);
// Adds LogSink, IScriptLogger, ScriptLogger and DebugLogHandler.
void AddLoggingClasses(mr::AssemblyBuilder& assembly);
}
