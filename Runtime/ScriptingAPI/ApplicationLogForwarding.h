// Hands engine log entries to scripts: a log-entry callback that calls the
// managed static "QuarnEngine.Application.CallLogCallback" with the message,
// the first stack trace, the log type and whether the entry was logged on
// the main thread (the managed side then invokes the handlers the scripts
// registered). Only an entry that a registered handler would hear makes the
// call: the threaded handler hears every entry, the main-thread handler
// those of the main thread. A thread that is not the managed runtime's
// attaches once, at its first such entry, through the counted thread-attach
// table, and stays attached until it ends; with no slot free the entry does
// not reach scripts. An exception a handler raises is logged by the
// invocation (the logging thread drops that nested entry). Until the core
// managed classes are built nothing is called.
//
// The player installs the forwarding with its scripting services.
#pragma once

#include "Runtime/Core/Logging/LogAssert.h"

void InstallApplicationLogForwarding();
void UninstallApplicationLogForwarding();
bool IsApplicationLogForwardingInstalled();

// The callback itself, for tests that feed it entries.
void ForwardLogEntryToScripts(const char* message, const char* stackTrace, LogType type, bool isMainThread);
