/*
 * Passes script messages, warnings, errors and exceptions on to the one logger kept in
 * ScriptDebug's static field. The static constructor fills that field, and the entry points read
 * it afresh on each call, so a replacement stored through DefaultScriptLoggerField takes effect
 * from the next call. Calls then go through one of the logger's two interface tables, with the
 * logger itself as the self argument.
 */
#include "ScriptingAPI/ScriptDebug.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"

using namespace QuarnEngine;

namespace
{
// Static constructor of ScriptDebug, hence the direct use of staticData where the other functions
// go through StaticsOf. The cast to the interface type keeps the address: the interface tables are
// found from the object, not from an adjusted pointer.
void InitScriptDebugStatics()
{
    ScriptDebugStatics* statics = static_cast<ScriptDebugStatics*>(mr::ClassOf<ScriptDebug>()->staticData);
    statics->s_Logger = reinterpret_cast<IScriptLogger*>(quarnapi::NewScriptLogger(mr::New<DebugLogHandler>()));
}

// The default logger once the static constructor has run; may be null.
IScriptLogger* DefaultLogger()
{
    return mr::StaticsOf<ScriptDebug, ScriptDebugStatics>().s_Logger;
}

void LogThroughLogger(LogType type, ManagedObject* message)
{
    // Read once into a local, because the table and the self argument must belong to the same
    // object; a second read could see a logger that was swapped in between.
    IScriptLogger* logger = DefaultLogger();
    mr::InterfaceTableOf<IScriptLoggerVTable>(logger, mr::ClassOf<IScriptLogger>())->Log(logger, type, message);
}

void LogThroughLogger(LogType type, ManagedObject* message, Object* context)
{
    IScriptLogger* logger = DefaultLogger();
    mr::InterfaceTableOf<IScriptLoggerVTable>(logger, mr::ClassOf<IScriptLogger>())->LogWithContext(logger, type, message, context);
}

// The logger also implements LogSink, which has the format and exception operations that the
// IScriptLogger table lacks. The result belongs to this logger only and must be called with it as
// self.
const LogSinkVTable* LoggerAsSink(IScriptLogger* logger)
{
    return mr::InterfaceTableOf<LogSinkVTable>(logger, mr::ClassOf<LogSink>());
}
}  // namespace

void ScriptDebug::LogToDefaultLogger(ManagedObject* message) { LogThroughLogger(LogType::Log, message); }
void ScriptDebug::ReportError(ManagedObject* message) { LogThroughLogger(LogType::Error, message); }
void ScriptDebug::ReportErrorWithContext(ManagedObject* message, Object* context) { LogThroughLogger(LogType::Error, message, context); }
void ScriptDebug::ReportWarning(ManagedObject* message) { LogThroughLogger(LogType::Warning, message); }
void ScriptDebug::ReportWarningWithContext(ManagedObject* message, Object* context)
{
    LogThroughLogger(LogType::Warning, message, context);
}

void ScriptDebug::ReportWarningFormat(Object* context, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
{
    IScriptLogger* logger = DefaultLogger();
    LoggerAsSink(logger)->LogFormat(logger, LogType::Warning, context, format, arguments);
}

void ScriptDebug::ReportException(System::Exception* exception)
{
    IScriptLogger* logger = DefaultLogger();
    // No context here means a null one; the same table entry serves both exception forms.
    LoggerAsSink(logger)->LogException(logger, exception, nullptr);
}

void ScriptDebug::ReportExceptionWithContext(System::Exception* exception, Object* context)
{
    IScriptLogger* logger = DefaultLogger();
    LoggerAsSink(logger)->LogException(logger, exception, context);
}

IScriptLogger* ScriptDebug::GetLogger()
{
    return DefaultLogger();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ScriptDebug)
{
    typedef ScriptDebug D;
    builder.Name("QuarnEngine", "ScriptDebug").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Statics<ScriptDebugStatics>();
    builder.StaticField("s_Logger", &ScriptDebugStatics::s_Logger);
    builder.StaticConstructor(&InitScriptDebugStatics);
    builder.Method("LogToDefaultLogger", &D::LogToDefaultLogger);
    builder.Method("ReportError", &D::ReportError).Method("ReportErrorWithContext", &D::ReportErrorWithContext);
    builder.Method("ReportWarning", &D::ReportWarning).Method("ReportWarningWithContext", &D::ReportWarningWithContext);
    builder.Method("ReportWarningFormat", &D::ReportWarningFormat);
    builder.Method("ReportException", &D::ReportException).Method("ReportExceptionWithContext", &D::ReportExceptionWithContext);
    builder.Method("GetLogger", &D::GetLogger);
}

namespace quarnapi
{
IScriptLogger*& DefaultScriptLoggerField()
{
    // A reference to the field itself, so assigning through it replaces the logger for all later
    // calls.
    return mr::StaticsOf<ScriptDebug, ScriptDebugStatics>().s_Logger;
}

void AddScriptDebugClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ScriptDebug>();
}
}
