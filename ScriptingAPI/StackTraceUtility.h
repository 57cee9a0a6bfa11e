// QuarnEngine.StackTraceUtility: the managed stack-trace texts that go with
// log entries and exceptions. The engine calls these by name.
//
// Frames are written one a line as "Namespace.Class:Method(ParameterTypes)"
// (simple parameter type names separated by ", "), a frame that has a file
// adding " (at file:line)" with the project folder cut from the file's start.
// The runtime's traces carry no files, so its frames have no location.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace quarnapi
{
// Texts of the exception text.
extern const char* const kExceptionMessageSeparator;  // between class name and message
extern const char* const kOuterExceptionPrefix;       // introduces each outer level

struct StackTraceUtilityStatics
{
    ManagedString* projectFolder;
};

void StackTraceUtilitySetProjectFolder(ManagedString* folder);
// The trace cleaned for display: trimmed lines without empty and wrapper
// lines, the project folder and unknown file names removed; with strip set,
// the engine's own logging frames and what follows the coroutine driver go.
// Null gives the empty string.
ManagedString* StackTraceUtilityPostprocessStacktrace(ManagedString* trace, Bool strip);
// The current managed stack without this call's own frame.
ManagedString* StackTraceUtilityExtractStackTrace();
// (exception, out message, out stack trace): the innermost exception's
// "Class: message" as the message; the traces of the exception and its inner
// exceptions, innermost first, each outer level introduced by a line of the
// outer-exception prefix and that level's text, then the current stack. A
// null argument or one that is not an exception raises ArgumentException.
void StackTraceUtilityExtractStringFromExceptionInternal(ManagedObject* exception, ManagedString** message,
                                                         ManagedString** stackTrace);
}
