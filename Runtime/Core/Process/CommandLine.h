// The process arguments, kept for the whole life of the engine (not copied:
// the process owns them), and option queries. Options are written with a
// leading dash and compared without regard to case; an option's values are
// the arguments after it up to the next one that begins with a dash.
#pragma once

#include <string>
#include <vector>

// Stores the arguments and reads "batchmode", "automated", "runNativeTests"
// and "stackTraceLogType".
void ParseCommandLine(int argc, const char* const* argv);

int GetCommandLineArgumentCount();
const char* const* GetCommandLineArguments();

// True when any argument, the program path included, is "-" + name.
bool HasCommandLineArgument(const char* name);
// The values after the first occurrence of the option.
std::vector<std::string> GetCommandLineValues(const char* name);
// The first value, or an empty string.
std::string GetFirstCommandLineValue(const char* name);

bool IsBatchMode();
bool IsAutomated();
// Neither batch mode nor an automated run.
bool IsInteractiveSession();
bool IsRunNativeTests();
