// The log-handler ring: a circular list of functions that receive every
// dispatched log entry rendered as a printf-style format and arguments.
// Public registration is declared in LogAssert.h.
#pragma once

#include "Runtime/Core/Logging/LogAssert.h"

// Called by the dispatcher: "%s (Error: %d)\n\n" when the error number is
// non-zero, else "%s\n\n".
void DispatchToLogHandlers(LogType type, const char* message, int errorNum);
