/*
 * Turns managed exceptions and the current managed stack into log text by calling managed helper
 * methods and copying their strings out. Two paths lead in, the logger asking for a trace and
 * native code reporting an exception, and both end in the same post-processing step. Each managed
 * call receives its exception in a local slot, so a failure is handled on the spot.
 * Post-processing first sends the project folder, and a failure there is itself reported through
 * the exception path, so the once-only flag must be set before that call.
 */
#include "Runtime/Mono/ManagedExceptionLog.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"

const char* const kManagedStackTraceExtractionFailed = "Failed to extract morvik stacktrace from Log message\n";
const char* const kManagedStackTracePostprocessFailed = "Failed to postprocess stacktrace\n";
const char* const kManagedExceptionFileText = "currently not available on morvik";
const char* const kManagedProjectFolder = "MORVIKTOBEIMPLEMENTED";

namespace
{
// Set before the first project-folder call, so that a failing call is not
// repeated; a post-processing while the core class table has no such method
// (not built yet, or built from assemblies without it) leaves it for a later
// one. A plain flag: the first use is on the main thread.
bool s_ProjectFolderSent = false;

void SendProjectFolderOnce()
{
    if (s_ProjectFolderSent)
        return;
    ManagedMethod* setProjectFolder = GetCoreManagedClasses().setProjectFolder;
    if (setProjectFolder == nullptr)
        return;
    // Set before the call because a raised exception is logged below, and logging it
    // post-processes its trace and comes back into this function. With the flag already set that
    // inner call returns at once; set afterwards, a call that keeps failing would recurse without
    // end.
    s_ProjectFolderSent = true;
    ScriptingInvocation invocation(setProjectFolder);
    invocation.logException = false;
    invocation.arguments.AddCString(kManagedProjectFolder);
    ManagedObject* exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
        LogManagedException(exception, 0);
}
}  // namespace

void ExtractManagedStackTrace(const char*, std::string& outStrippedStackTrace, std::string& outStackTrace, int, std::string& inOutFile,
                              int& inOutLine, int mode, int)
{
    if ((mode & kLogModeDontExtractStacktrace) != 0)
        return;
    // Managed code can run only on a thread attached to the runtime, so this must come before the
    // lookup and the invoke.
    if (ManagedThreadCurrent() == nullptr)
        return;
    // Looked up by name on each call and not taken from the core class table, so extraction does
    // not depend on that table having been built.
    ManagedClass* utility = MonoManager::FindClass("QuarnEngine", "StackTraceUtility");
    ManagedMethod* extract = utility != nullptr ? ManagedClassFindMethod(utility, "ExtractStackTrace", 0) : nullptr;
    if (extract == nullptr)
        return;

    ManagedObject* exception = nullptr;
    ManagedObject* trace = ManagedRuntimeInvokeNoArgs(extract, nullptr, &exception);
    // Reported on the console and not through the log, since a log message from inside the
    // logger's trace callback could ask for a trace again.
    if (exception != nullptr)
    {
        PrintConsole("%s", kManagedStackTraceExtractionFailed);
        return;
    }
    // Assigned before the empty test: an empty answer clears the caller's raw trace but leaves the
    // stripped one as it was.
    outStackTrace = ManagedStringToUtf8(static_cast<ManagedString*>(trace));
    if (outStackTrace.empty())
        return;
    if ((mode & kLogModeScriptMessage) == 0)
        outStackTrace = FormatString("%s\n[%s line %d]", outStackTrace.c_str(), inOutFile.c_str(), inOutLine);
    PostprocessManagedStackTrace(outStackTrace, outStrippedStackTrace);
}

void PostprocessManagedStackTrace(const std::string& rawStackTrace, std::string& output)
{
    SendProjectFolderOnce();
    ManagedMethod* postprocess = GetCoreManagedClasses().postprocessStacktrace;
    if (postprocess == nullptr)
        return;
    ScriptingInvocation invocation(postprocess);
    invocation.logException = false;
    invocation.arguments.AddString(rawStackTrace);
    invocation.arguments.AddBoolean(true);
    ManagedObject* exception = nullptr;
    ManagedObject* result = invocation.Invoke(&exception);
    // Returns before the assignment, so the output keeps what the caller had put there.
    if (exception != nullptr)
    {
        PrintConsole("%s", kManagedStackTracePostprocessFailed);
        return;
    }
    output = ManagedStringToUtf8(static_cast<ManagedString*>(result));
}

void ExtractManagedExceptionRecord(ManagedObject* exception, ManagedExceptionRecord& record)
{
    ManagedString* message = nullptr;
    ManagedString* stackTrace = nullptr;
    if (ManagedMethod* extract = GetCoreManagedClasses().extractStringFromExceptionInternal)
    {
        // The two out parameters are passed as the addresses of their slots.
        void* arguments[3] = {exception, &message, &stackTrace};
        ManagedObject* raised = nullptr;
        ManagedRuntimeInvoke(extract, nullptr, arguments, 3, &raised, 0);
        if (raised != nullptr)
        {
            // Names only the class of the second exception. Asking for its text would need the
            // same extraction that has just failed.
            const std::string error = std::string("Couldn't extract exception string from exception (another exception of class '") +
                                      ManagedClassGetName(ManagedObjectGetClass(raised)) +
                                      "' was thrown while processing the stack trace)";
            DebugLog(error.c_str(), 0, "", 0, kLogModeError);
            return;
        }
    }
    record.message = ManagedStringToUtf8(message);
    record.stackTrace = ManagedStringToUtf8(stackTrace);
    // Post-processing leaves its output alone when it fails, so without this a reused record would
    // keep the trace of an earlier exception.
    record.strippedStackTrace.clear();
    PostprocessManagedStackTrace(record.stackTrace, record.strippedStackTrace);
    record.errorNum = 0;
    record.file = kManagedExceptionFileText;
    record.line = -1;
}

void LogManagedException(ManagedObject* exception, InstanceID contextInstanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    ManagedExceptionRecord record;
    ExtractManagedExceptionRecord(exception, record);
    if (prefix != nullptr)
        record.message.insert(0, prefix);

    // The entry only points into the record's strings. The prefix has to be inserted before these
    // pointers are taken, since it may move the text, and the record must live until Dispatch
    // returns.
    LogEntry entry;
    entry.message = record.message.c_str();
    entry.stackTrace = record.strippedStackTrace.c_str();
    entry.secondStackTrace = record.stackTrace.c_str();
    entry.errorNum = record.errorNum;
    entry.file = record.file.c_str();
    entry.line = record.line;
    entry.mode = kLogModeManagedException;
    entry.instanceID = contextInstanceID;
    LogEntry::Dispatch(entry);
}
