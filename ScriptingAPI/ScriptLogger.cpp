/*
 * Filters script log calls and turns them into format or exception calls on a sink. ScriptLogger
 * checks its enabled flag and filter type, wraps the message and an optional tag in an argument
 * array, and calls its sink through the LogSink interface table. DebugLogHandler is the sink that
 * ends the path: it expands the format and makes the internal call. The entry functions lead from
 * the interface tables back to the member functions. ScriptLogger implements LogSink too, so one
 * logger can be the sink of another, and each then applies its own filter.
 */
#include "ScriptingAPI/ScriptLogger.h"

#include "Kits/BaseLib/StringFormat.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace quarnapi
{
const char* const kNullMessageText = "Null";
// The message goes in as the argument of this format, not as the format itself, so braces in its
// text are not taken for placeholders.
const char* const kOneItemLogFormat = "{0}";
// Tag first, then message: "Net" and "down" give "Net: down".
const char* const kTwoItemLogFormat = "{0}: {1}";

namespace
{
// The texts are made once and kept in the class's statics, where the
// collector sees them.
struct ScriptLoggerStatics
{
    ManagedString* nullMessageText;
    ManagedString* oneItemFormat;
    ManagedString* twoItemFormat;
};

// Static constructor of ScriptLogger. It writes to staticData directly, while later readers go
// through LoggerStatics.
void InitScriptLoggerStatics()
{
    ScriptLoggerStatics* statics = static_cast<ScriptLoggerStatics*>(mr::ClassOf<ScriptLogger>()->staticData);
    statics->nullMessageText = mr::StringFromUtf8(kNullMessageText);
    statics->oneItemFormat = mr::StringFromUtf8(kOneItemLogFormat);
    statics->twoItemFormat = mr::StringFromUtf8(kTwoItemLogFormat);
}

ScriptLoggerStatics& LoggerStatics()
{
    return mr::StaticsOf<ScriptLogger, ScriptLoggerStatics>();
}

ManagedString* TextOfMessage(ManagedObject* message)
{
    // A null message becomes the text "Null". Otherwise the object's own string conversion runs,
    // which may be script code and may raise, so callers check the filter before they come here.
    return message != nullptr ? mr::ObjectToString(message) : LoggerStatics().nullMessageText;
}

ManagedArrayOf<ManagedObject*>* Arguments(ManagedObject* first)
{
    // The array must have as many elements as the format has placeholders: this overload belongs
    // to "{0}", the next one to "{0}: {1}".
    auto* arguments = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 1));
    arguments->Data()[0] = first;
    return arguments;
}

ManagedArrayOf<ManagedObject*>* Arguments(ManagedObject* first, ManagedObject* second)
{
    auto* arguments = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 2));
    arguments->Data()[0] = first;
    arguments->Data()[1] = second;
    return arguments;
}

// The sink's LogFormat; a missing sink raises NullReferenceException.
void SinkLogFormat(LogSink* sink, LogType type, Object* context, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
{
    // The table is found from the sink object, so a handler other than DebugLogHandler works as
    // well. The same object has to be passed as self.
    mr::InterfaceTableOf<LogSinkVTable>(sink, mr::ClassOf<LogSink>())->LogFormat(sink, type, context, format, arguments);
}

void SinkLogException(LogSink* sink, System::Exception* exception, Object* context)
{
    mr::InterfaceTableOf<LogSinkVTable>(sink, mr::ClassOf<LogSink>())->LogException(sink, exception, context);
}

// Filter for the forms that take no type from the caller. Smaller numbers are more severe: with
// the filter at Warning (2), Error (0) and Warning pass and Log (3) does not. It lacks the
// exemption for Exception found in IsLogTypeAllowed, which makes no difference for the three types
// passed to it.
bool TagFormPasses(const ScriptLogger* logger, LogType type)
{
    return logger->logEnabled.IsTrue() && static_cast<int32_t>(logger->filterLogType) >= static_cast<int32_t>(type);
}

// --- Interface tables ---

void LoggerLogEntry(ManagedObject* self, LogType type, ManagedObject* message)
{
    // The table holds plain functions with an explicit self. The cast is unchecked, so these
    // entries may only be used in tables registered for ScriptLogger, and the Handler entries only
    // for DebugLogHandler.
    static_cast<ScriptLogger*>(self)->Log(type, message);
}
void LoggerLogWithContextEntry(ManagedObject* self, LogType type, ManagedObject* message, Object* context)
{
    static_cast<ScriptLogger*>(self)->Log(type, message, context);
}
void LoggerLogFormatEntry(ManagedObject* self, LogType type, Object* context, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
{
    // Enters the form with a context, which applies this logger's filter before it calls the next
    // sink.
    static_cast<ScriptLogger*>(self)->LogFormat(type, context, format, arguments);
}
void LoggerLogExceptionEntry(ManagedObject* self, System::Exception* exception, Object* context)
{
    static_cast<ScriptLogger*>(self)->LogException(exception, context);
}
void HandlerLogFormatEntry(ManagedObject* self, LogType type, Object* context, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
{
    static_cast<DebugLogHandler*>(self)->LogFormat(type, context, format, arguments);
}
void HandlerLogExceptionEntry(ManagedObject* self, System::Exception* exception, Object* context)
{
    static_cast<DebugLogHandler*>(self)->LogException(exception, context);
}

// The initializers fill the table members in their order of declaration, so a new member in a
// table type needs its entry at the same position here.
const IScriptLoggerVTable kLoggerAsLogger = {&LoggerLogEntry, &LoggerLogWithContextEntry};
const LogSinkVTable kLoggerAsSink = {&LoggerLogFormatEntry, &LoggerLogExceptionEntry};
const LogSinkVTable kHandlerAsSink = {&HandlerLogFormatEntry, &HandlerLogExceptionEntry};

// These two must match the signature texts used in the Internal_ functions below.
typedef void InternalLogCall(LogType type, ManagedString* message, Object* context);
typedef void InternalLogExceptionCall(System::Exception* exception, Object* context);
}  // namespace

ScriptLogger* NewScriptLogger(ManagedObject* sink)
{
    ScriptLogger* logger = mr::New<ScriptLogger>();
    // Construct has to run before the logger is used, since it sets the enabled flag and the
    // filter. The cast does not check the object: the caller must pass one that implements
    // LogSink.
    logger->Construct(static_cast<LogSink*>(sink));
    return logger;
}
}  // namespace quarnapi

using namespace quarnapi;

// --- ScriptLogger ---

void ScriptLogger::Construct(LogSink* sink)
{
    // A null sink is accepted here and shows only later, when the first call that passes the
    // filter raises NullReferenceException.
    logSink = sink;
    logEnabled = Bool::From(true);
    // Log has the number 3, so errors, warnings and plain messages all pass by default.
    filterLogType = LogType::Log;
}

Bool ScriptLogger::IsLogTypeAllowed(LogType type)
{
    // Exceptions pass whatever the filter is, but a disabled logger stops them too. With the
    // filter at Error (0), a Warning (2) is dropped while an Exception still goes through.
    return Bool::From(logEnabled.IsTrue() &&
                      (static_cast<int32_t>(type) <= static_cast<int32_t>(filterLogType) || type == LogType::Exception));
}

void ScriptLogger::Log(LogType type, ManagedObject* message)
{
    // The filter comes first, so a suppressed message is never converted to text and allocates no
    // argument array. For one that passes, the text is made before the sink is looked up.
    if (IsLogTypeAllowed(type).IsTrue())
        SinkLogFormat(logSink, type, nullptr, LoggerStatics().oneItemFormat, Arguments(TextOfMessage(message)));
}

void ScriptLogger::Log(LogType type, ManagedObject* message, Object* context)
{
    if (IsLogTypeAllowed(type).IsTrue())
        SinkLogFormat(logSink, type, context, LoggerStatics().oneItemFormat, Arguments(TextOfMessage(message)));
}

void ScriptLogger::Log(ManagedObject* message)
{
    if (TagFormPasses(this, LogType::Log))
        SinkLogFormat(logSink, LogType::Log, nullptr, LoggerStatics().oneItemFormat, Arguments(TextOfMessage(message)));
}

void ScriptLogger::Log(ManagedString* tag, ManagedObject* message)
{
    // Only the message gets the "Null" replacement; a null tag is placed in the argument array as
    // it is.
    if (TagFormPasses(this, LogType::Log))
        SinkLogFormat(logSink, LogType::Log, nullptr, LoggerStatics().twoItemFormat, Arguments(tag, TextOfMessage(message)));
}

void ScriptLogger::LogWarning(ManagedString* tag, ManagedObject* message)
{
    if (TagFormPasses(this, LogType::Warning))
        SinkLogFormat(logSink, LogType::Warning, nullptr, LoggerStatics().twoItemFormat, Arguments(tag, TextOfMessage(message)));
}

void ScriptLogger::LogError(ManagedString* tag, ManagedObject* message)
{
    if (TagFormPasses(this, LogType::Error))
        SinkLogFormat(logSink, LogType::Error, nullptr, LoggerStatics().twoItemFormat, Arguments(tag, TextOfMessage(message)));
}

void ScriptLogger::LogFormat(LogType type, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
{
    // Format and arguments are handed on unexpanded, so the sink receives both and a suppressed
    // call does no formatting. This form passes a null context.
    if (IsLogTypeAllowed(type).IsTrue())
        SinkLogFormat(logSink, type, nullptr, format, arguments);
}

void ScriptLogger::LogFormat(LogType type, Object* context, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
{
    if (IsLogTypeAllowed(type).IsTrue())
        SinkLogFormat(logSink, type, context, format, arguments);
}

void ScriptLogger::LogException(System::Exception* exception, Object* context)
{
    // Does not look at filterLogType, in line with the exemption in IsLogTypeAllowed: only the
    // enabled flag can hold an exception back.
    if (logEnabled.IsTrue())
        SinkLogException(logSink, exception, context);
}

// --- DebugLogHandler ---

void DebugLogHandler::LogFormat(LogType type, Object* context, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
{
    // The text is put together here, at the end of the path, so only entries that got past the
    // loggers pay for it. The context moves from before the format to the last position in the
    // internal call.
    Internal_Log(type, baselib::StringFormat(format, arguments), context);
}

void DebugLogHandler::LogException(System::Exception* exception, Object* context)
{
    // The exception object itself is passed on; no text is made from it here.
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType type, ManagedString* message, Object* context)
{
    InternalCall<"QuarnEngine.DebugLogHandler::Internal_Log(QuarnEngine.LogType,System.String,QuarnEngine.Object)", InternalLogCall>()(
        type, message, context);
}

void DebugLogHandler::Internal_LogException(System::Exception* exception, Object* context)
{
    InternalCall<"QuarnEngine.DebugLogHandler::Internal_LogException(System.Exception,QuarnEngine.Object)", InternalLogExceptionCall>()(
        exception, context);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::LogSink)
{
    builder.Name("QuarnEngine", "LogSink").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("LogFormat", &LogSinkVTable::LogFormat);
    builder.Virtual("LogException", &LogSinkVTable::LogException);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::IScriptLogger)
{
    builder.Name("QuarnEngine", "IScriptLogger").Interface().Attributes(kTypeAttrPublic);
    // Both table members share the managed name Log and differ only in the context parameter.
    builder.Virtual("Log", &IScriptLoggerVTable::Log);
    builder.Virtual("Log", &IScriptLoggerVTable::LogWithContext);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ScriptLogger)
{
    typedef ScriptLogger L;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "ScriptLogger").Attributes(kTypeAttrPublic);
    builder.Field("m_LogSink", &L::logSink).Field("m_LogEnabled", &L::logEnabled).Field("m_FilterLogType", &L::filterLogType);
    builder.Statics<ScriptLoggerStatics>();
    builder.StaticConstructor(&InitScriptLoggerStatics);
    // The two interfaces are bound to separate tables: ScriptDebug uses the first for its plain
    // messages and the second for formats and exceptions.
    builder.Implements<IScriptLogger>(&kLoggerAsLogger);
    builder.Implements<LogSink>(&kLoggerAsSink);
    builder.Method(".ctor", &L::Construct, kAccessor);
    builder.Method("IsLogTypeAllowed", &L::IsLogTypeAllowed, kPublic);
    // Log and LogFormat are overloaded, so each registration needs a cast to choose the member
    // function. A new overload has to be registered in the same way to be visible to scripts.
    builder.Method("Log", static_cast<void (L::*)(LogType, ManagedObject*)>(&L::Log), kPublic);
    builder.Method("Log", static_cast<void (L::*)(LogType, ManagedObject*, Object*)>(&L::Log), kPublic);
    builder.Method("Log", static_cast<void (L::*)(ManagedObject*)>(&L::Log), kPublic);
    builder.Method("Log", static_cast<void (L::*)(ManagedString*, ManagedObject*)>(&L::Log), kPublic);
    builder.Method("LogWarning", &L::LogWarning, kPublic).Method("LogError", &L::LogError, kPublic);
    builder.Method("LogFormat", static_cast<void (L::*)(LogType, ManagedString*, ManagedArrayOf<ManagedObject*>*)>(&L::LogFormat), kPublic);
    builder.Method("LogFormat",
                   static_cast<void (L::*)(LogType, Object*, ManagedString*, ManagedArrayOf<ManagedObject*>*)>(&L::LogFormat), kPublic);
    builder.Method("LogException", &L::LogException, kPublic);
    builder.Method("get_logHandler", &L::get_logHandler, kAccessor).Method("set_logHandler", &L::set_logHandler, kAccessor);
    builder.Method("get_logEnabled", &L::get_logEnabled, kAccessor).Method("set_logEnabled", &L::set_logEnabled, kAccessor);
    builder.Method("get_filterLogType", &L::get_filterLogType, kAccessor).Method("set_filterLogType", &L::set_filterLogType, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::DebugLogHandler)
{
    typedef DebugLogHandler H;
    builder.Name("QuarnEngine", "DebugLogHandler").Attributes(kTypeAttrPublic);
    // The handler implements LogSink only: it can end a chain of loggers but cannot itself be used
    // as an IScriptLogger.
    builder.Implements<LogSink>(&kHandlerAsSink);
    builder.Method("LogFormat", &H::LogFormat, kMethodAttrPublic).Method("LogException", &H::LogException, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("Internal_Log", &H::Internal_Log, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_LogException", &H::Internal_LogException, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddLoggingClasses(mr::AssemblyBuilder& assembly)
{
    // The interfaces are added ahead of the two classes that implement them.
    assembly.Add<LogSink>();
    assembly.Add<IScriptLogger>();
    assembly.Add<ScriptLogger>();
    assembly.Add<DebugLogHandler>();
}
}
