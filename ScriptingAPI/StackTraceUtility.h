// QuarnEngine.StackTraceUtility: the managed stack-trace texts that go with
// log entries and exceptions. The engine calls ExtractStackTrace,
// PostprocessStacktrace, ExtractStringFromExceptionInternal and
// SetProjectFolder by name.
//
// A frame is written as "Namespace.Class:Method(Type, Type)" (simple
// parameter type names), then " (at file:line)" when the frame has a file
// and its class is not one of the logging classes, the project folder cut
// from the start of the file name; one frame a line. Traces of the running
// thread come from the runtime's walk of the native stack, made only when a
// trace is asked for: frames it cannot map to a registered method are left
// out, and its frames carry no file.
//
// The fixed texts are the constants below; each is used wherever the format
// needs it (the member separator also between file name and line, the
// closing text also after a location).
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace System
{
namespace Diagnostics
{
struct StackTrace;
}
}

namespace quarnapi
{
// --- Frame formatting ---
extern const char* const kTraceNamespaceSeparator;   // "."
extern const char* const kTraceMemberSeparator;      // ":" (class and method; file and line)
extern const char* const kTraceParametersOpening;    // "("
extern const char* const kTraceClosing;              // ")" (parameters; location)
extern const char* const kTraceParameterSeparator;   // ", "
extern const char* const kTraceLocationOpener;       // " (at "
extern const char* const kTraceLineEnd;              // "\n"
// Frames of these classes (name, namespace) show no location.
struct TraceExcludedClass
{
    const char* name;
    const char* nameSpace;
};
extern const TraceExcludedClass kTraceExcludedClasses[4];

// --- Postprocessing ---
extern const char* const kTraceSkipPrefix;
extern const char* const kTraceStopPrefix;
extern const char* const kTraceHiddenPrefixes[6];
extern const char* const kTraceCutMarker;
extern const char* const kTraceDropMarkers[3];
extern const char* const kTraceBracketOpening;
extern const char* const kTraceBracketClosing;
extern const char* const kTraceFramePrefix;          // three characters
extern const char* const kTraceSpanOpening;
extern const char* const kTraceRemovalMarker;
extern const char* const kTracePositionMarker;       // five characters

// --- Exception text ---
extern const char* const kExceptionMessageSeparator; // between class name and message
extern const char* const kOuterExceptionPrefix;      // introduces each outer level
extern const char* const kExtractNullExceptionMessage;
extern const char* const kExtractNotAnExceptionMessage;

struct StackTraceUtilityStatics
{
    ManagedString* projectFolder;
};

void StackTraceUtilitySetProjectFolder(ManagedString* folder);
// The calling thread's managed stack without this call's own frame, formatted.
ManagedString* StackTraceUtilityExtractStackTrace();
// The frames of a trace, formatted; frames without a method or a declaring
// class are left out. A null trace raises NullReferenceException.
ManagedString* StackTraceUtilityFormatFrames(System::Diagnostics::StackTrace* trace);
// The trace cleaned for display, line by line: trimmed, empty and wrapper
// lines dropped, the frame prefix and spans removed, unknown file names and
// the project folder removed, backslashes made slashes, positions made
// locations; with strip set, the logging machinery's own frames and
// everything from the coroutine driver on go as well. Null gives "".
ManagedString* StackTraceUtilityPostprocessStacktrace(ManagedString* trace, Bool strip);
// (exception, out message, out stack trace): the innermost exception's
// "Class: message" as the message; the traces of the exception and its inner
// exceptions, innermost first, each outer level introduced by a line of the
// outer-exception prefix and that level's text, then the current stack. A
// null argument or one that is not an exception raises ArgumentException.
void StackTraceUtilityExtractStringFromExceptionInternal(ManagedObject* exception, ManagedString** message,
                                                         ManagedString** stackTrace);
// Whether the text starts with one of the hidden prefixes; an argument that
// is not a string raises InvalidCastException (null is no text: false).
Bool StackTraceUtilityStartsWithHiddenPrefix(ManagedObject* text);
}
