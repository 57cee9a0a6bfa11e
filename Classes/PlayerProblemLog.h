// The player's list of what went wrong in a run: every error, assert,
// warning and exception entry of the engine's log, one line each, its type
// ("error", "assert", "warning", "exception"), a colon and a space, then the
// first line of its message. A run started with "-log-problems PATH" writes
// it there, so that a check can hold each entry against the ones it expects
// without telling them apart from the rest of the console's text.
#pragma once

#include <string>

// Opens (truncates) the file and starts listing; false when the file cannot
// be written. Stop closes it; both may be called from the main thread only.
bool StartPlayerProblemLog(const std::string& path);
void StopPlayerProblemLog();

// The line an entry takes ("" for a plain log entry, which is not listed).
std::string PlayerProblemLine(const char* message, int logType);
