// The shell's last-resort paths. An exception that nothing caught is logged
// as "Uncaught exception: %s: %s\n%s" (its type, its text and the call
// stack) and then handed to the handler installed before (on Linux the
// std::terminate handler chain). ShellAbortProcess ends the process at once
// when called on the main thread and does nothing on any other thread.
#pragma once

#include <exception>

// Keeps the current terminate handler and installs the shell's own.
void InstallUncaughtExceptionHandler();
// Logs the exception as above (the terminate handler calls it with the
// current exception).
void LogUncaughtException(std::exception_ptr exception);
void ShellAbortProcess();
