#include "Runtime/Core/Process/CommandLine.h"

#include <cstring>
#include <strings.h>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
int s_Argc = 0;
const char* const* s_Argv = nullptr;
bool s_BatchMode = false;
bool s_Automated = false;
bool s_RunNativeTests = false;

bool IsOption(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && strcasecmp(argument + 1, name) == 0;
}

int FindOption(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < s_Argc; ++i)
    {
        if (IsOption(s_Argv[i], name))
            return i;
    }
    return -1;
}
}

void ParseCommandLine(int argc, const char* const* argv)
{
    s_Argc = argv != nullptr && argc > 0 ? argc : 0;
    s_Argv = argv;
    s_BatchMode = HasCommandLineArgument("batchmode");
    s_Automated = HasCommandLineArgument("automated");
    s_RunNativeTests = HasCommandLineArgument("runNativeTests");

    if (HasCommandLineArgument("stackTraceLogType"))
    {
        const std::string kind = GetFirstCommandLineValue("stackTraceLogType");
        if (kind == "None")
            SetStackTraceLogTypeAll(StackTraceLogType_None);
        else if (kind == "ScriptOnly")
            SetStackTraceLogTypeAll(StackTraceLogType_ScriptOnly);
        else if (kind == "Full")
            SetStackTraceLogTypeAll(StackTraceLogType_Full);
    }
}

int GetCommandLineArgumentCount()
{
    return s_Argc;
}

const char* const* GetCommandLineArguments()
{
    return s_Argv;
}

bool HasCommandLineArgument(const char* name)
{
    return FindOption(name) >= 0;
}

std::vector<std::string> GetCommandLineValues(const char* name)
{
    std::vector<std::string> values;
    const int option = FindOption(name);
    if (option < 0)
        return values;
    for (int i = option + 1; i < s_Argc; ++i)
    {
        const char* argument = s_Argv[i];
        if (argument == nullptr || argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

std::string GetFirstCommandLineValue(const char* name)
{
    std::vector<std::string> values = GetCommandLineValues(name);
    return values.empty() ? std::string() : values[0];
}

bool IsBatchMode()
{
    return s_BatchMode;
}

bool IsAutomated()
{
    return s_Automated;
}

bool IsInteractiveSession()
{
    return !s_BatchMode && !s_Automated;
}

bool IsRunNativeTests()
{
    return s_RunNativeTests;
}
