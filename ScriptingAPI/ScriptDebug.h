// The static logging entry points of scripts, the UI layer and the kits.
// Every operation hands its call to one default logger (a ScriptLogger over a
// DebugLogHandler, enabled, filter 3), made by the class's static constructor
// on first use and kept for the rest of the run; the logger filters and
// formats, the handler writes the engine log entry (ScriptLogger.h). Nothing
// here filters or formats itself.
//
//   LogToDefaultLogger (message)                  log, type 3
//   ReportError (message[, context])              log, type 0
//   ReportWarning (message[, context])            log, type 2
//   ReportWarningFormat (context, format, args)   format-and-log, type 2
//   ReportException (exception[, context])        exception log (null context)
//   GetLogger                                     the default logger
//
// The log forms go through the logger's IScriptLogger table, the format and
// exception forms through its log-handler table; a missing logger (scripts
// may set the field) raises NullReferenceException. Any thread that runs
// managed code; no lock.
#pragma once

#include "ScriptingAPI/ScriptLogger.h"

namespace QuarnEngine
{
struct ScriptDebugStatics
{
    IScriptLogger* s_Logger;
};

struct ScriptDebug : ManagedObject
{
    static void LogToDefaultLogger(ManagedObject* message);
    static void ReportError(ManagedObject* message);
    static void ReportErrorWithContext(ManagedObject* message, Object* context);
    static void ReportWarning(ManagedObject* message);
    static void ReportWarningWithContext(ManagedObject* message, Object* context);
    static void ReportWarningFormat(Object* context, ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments);
    static void ReportException(System::Exception* exception);
    static void ReportExceptionWithContext(System::Exception* exception, Object* context);
    static IScriptLogger* GetLogger();
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ScriptDebug);

namespace quarnapi
{
// The default logger's field, for scripts and tests that replace it.
QuarnEngine::IScriptLogger*& DefaultScriptLoggerField();
// Adds ScriptDebug.
void AddScriptDebugClasses(mr::AssemblyBuilder& assembly);
}
