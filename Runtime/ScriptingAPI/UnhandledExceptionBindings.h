// The native side of QuarnEngine.UnhandledExceptionHandler: the last step of
// a managed exception that no script handled. The managed handler logs the
// exception and each inner exception first, then calls
// "QuarnEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler".
//
// On the main thread that call flushes the standard streams, so that what was
// logged has left the process, and ends the process through the crash hook
// the shell installs (SetScriptingCrashHook). While none is installed it ends
// the process with std::abort. On any other thread it returns without effect:
// the exception was logged and the thread's fate is the runtime's.
#pragma once

typedef void (*ScriptingCrashHook)();

// Returns the hook it replaces; null restores the default.
ScriptingCrashHook SetScriptingCrashHook(ScriptingCrashHook hook);
ScriptingCrashHook GetScriptingCrashHook();

void UnhandledExceptionHandlerNativeHandler();
