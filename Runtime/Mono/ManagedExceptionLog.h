// Managed exceptions and managed stack traces in the engine's log. The text
// work is managed code of the engine's API assembly (StackTraceUtility, found
// through the core class table); this is the native side:
//
// - ExtractManagedStackTrace is the logger's stack-trace callback (installed
//   by the scripting manager's awake, removed by its destructor and by the
//   runtime's shut-down): it asks the managed code for the current managed
//   stack and post-processes it.
// - LogManagedException reports a managed exception that reached native code
//   as one log entry of the exception type (mode 0x20104) with the context
//   object's instance ID, the file text "currently not available on morvik"
//   and line -1, handed to the log dispatcher directly so the logger's own
//   stack-trace callback is not asked for it.
//
// Exceptions raised by the managed trace methods never propagate: extraction
// and post-processing failures print their console line; a failure while
// extracting an exception's text logs an error, and the exception entry is
// still logged with what was extracted.
//
// The callback runs on whichever thread logs and gives no trace on threads
// that are not attached to the managed runtime.
#pragma once

#include <string>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

struct ManagedObject;

enum
{
    kLogModeManagedException = 0x20104,
    // Carried by the messages scripts log: their trace gets no file and line
    // suffix.
    kLogModeScriptMessage = 0x4000,
};

// The console lines of the trace failures.
extern const char* const kManagedStackTraceExtractionFailed;  // "Failed to extract morvik stacktrace from Log message\n"
extern const char* const kManagedStackTracePostprocessFailed; // "Failed to postprocess stacktrace\n"
// The file text of every exception entry.
extern const char* const kManagedExceptionFileText;           // "currently not available on morvik"
// The managed string the project-folder call passes.
extern const char* const kManagedProjectFolder;               // "MORVIKTOBEIMPLEMENTED"

// One extracted exception, field for field what its log entry carries.
struct ManagedExceptionRecord
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    int errorNum = 0;
    std::string file;
    int line = 0;
};

// The logger's stack-trace callback (StackTraceProvider). Mode flag 0x40000:
// no trace; flag 0x4000: the trace without the "\n[file line n]" suffix.
void ExtractManagedStackTrace(const char* message, std::string& outStrippedStackTrace, std::string& outStackTrace, int errorNum,
                              std::string& inOutFile, int& inOutLine, int mode, int instanceID);
// Replaces the output with the post-processed raw trace; leaves it when the
// managed post-processing is missing or raises. The first call of the process
// first tells the managed side the project folder (once, even when that
// fails).
void PostprocessManagedStackTrace(const std::string& rawStackTrace, std::string& output);
// Fills the record from the managed exception-text extraction.
void ExtractManagedExceptionRecord(ManagedObject* exception, ManagedExceptionRecord& record);

// A prefix is glued to the front of the message without a separator. A null
// exception logs nothing.
void LogManagedException(ManagedObject* exception, InstanceID contextInstanceID, const char* prefix = nullptr);
