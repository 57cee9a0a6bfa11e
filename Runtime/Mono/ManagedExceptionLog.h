// Reporting a managed exception that reached native code: one log entry of
// the exception type (mode 0x20104) carrying the context object's instance
// ID, the file text "currently not available on morvik" and line -1, handed
// to the log dispatcher directly so the logger's own stack-trace callback is
// not asked for it.
//
// The entry's text is the exception's class name and message
// ("NullReferenceException: message", the class name alone for an empty
// message) and its trace the exception's recorded stack trace, read from the
// exception object.
#pragma once

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

struct ManagedObject;

enum { kLogModeManagedException = 0x20104 };

// A prefix is glued to the front of the message without a separator. A null
// exception logs nothing.
void LogManagedException(ManagedObject* exception, InstanceID contextInstanceID, const char* prefix = nullptr);
