// QuarnEngine.UnhandledExceptionHandler: catches the managed exceptions that
// no script handled. RegisterUECatcher (called by the scripting manager once
// the assemblies are loaded) subscribes OnUnhandledException to the managed
// runtime's unhandled-exception event (the runtime's reporter of exceptions
// that nobody can hand back: finalizers, thread entry points). The handler
// logs the exception and each inner exception as script errors (should the
// script log refuse them, the runtime's own report stands in), then calls
// the native handler, which ends the process when it runs on the main thread
// and returns on any other: the process never ends before the exception is
// in the log.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace System
{
struct UnhandledExceptionEventArgs;
}

namespace quarnapi
{
// The titles of the logged entries.
extern const char* const kUnhandledExceptionTitle;
extern const char* const kInnerExceptionTitle;

void RegisterUECatcher();
// A null args raises NullReferenceException.
void OnUnhandledException(ManagedObject* sender, System::UnhandledExceptionEventArgs* args);
// Logs title + the exception's text, then the same for each inner exception
// with the inner-exception title, as script errors.
void LogExceptionChain(ManagedString* title, System::Exception* exception);
}
