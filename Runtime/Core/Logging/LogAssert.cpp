#include "Runtime/Core/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogHandlers.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
// Per-kind slots are read by any logging thread; relaxed atomics keep those
// reads well defined while start-up code changes the kinds.
std::atomic<int> s_StackTraceKinds[kStackTraceLogTypeSlots] = {
    StackTraceLogType_ScriptOnly, // error
    StackTraceLogType_ScriptOnly, // assert
    StackTraceLogType_ScriptOnly, // warning
    StackTraceLogType_None,       // log
    StackTraceLogType_ScriptOnly, // exception
    StackTraceLogType_ScriptOnly, // the spare slot
};

std::atomic<StackTraceProvider> s_StackTraceProvider{nullptr};
std::atomic<ScriptingLogCallback> s_ScriptingLogCallback{nullptr};

// Set while this thread is inside LogEntry::Dispatch, so that a message
// raised by one of the outputs cannot recurse into the log path.
thread_local bool t_InDispatch = false;

const char kFullStackTraceText[] = "Stacktrace is not supported on this platform.";

int StackTraceKindFor(LogType type)
{
    return s_StackTraceKinds[type].load(std::memory_order_relaxed);
}

void ConsolePrintLogEntry(int consoleType, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleWrite(consoleType, format, args);
    va_end(args);
}
}

LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return LogType_Exception;
    if (mode & (0x1 | 0x10 | 0x40 | 0x100 | 0x800 | 0x2000 | 0x100000))
        return LogType_Error;
    if (mode & (0x2 | 0x200000))
        return LogType_Assert;
    if (mode & (0x80 | 0x200 | 0x1000))
        return LogType_Warning;
    return LogType_Log;
}

int ConsoleTypeFromMode(int mode)
{
    if (mode & (0x4 | 0x400))
        return 3;
    if (mode & (0x80 | 0x200))
        return 2;
    if (mode & (0x2 | 0x200000))
        return 1;
    return 0;
}

void SetStackTraceProvider(StackTraceProvider provider)
{
    s_StackTraceProvider.store(provider, std::memory_order_release);
}

StackTraceProvider GetStackTraceProvider()
{
    return s_StackTraceProvider.load(std::memory_order_acquire);
}

void SetStackTraceLogTypeAll(int kind)
{
    for (int i = 0; i < kStackTraceLogTypeSlots; ++i)
        s_StackTraceKinds[i].store(kind, std::memory_order_relaxed);
}

void SetStackTraceLogType(int type, int kind)
{
    if (type < 0 || type >= kStackTraceLogTypeSlots)
        return;
    s_StackTraceKinds[type].store(kind, std::memory_order_relaxed);
}

int GetStackTraceLogType(int type)
{
    if (type < 0 || type >= kStackTraceLogTypeSlots)
        return StackTraceLogType_None;
    return s_StackTraceKinds[type].load(std::memory_order_relaxed);
}

void SetScriptingLogCallback(ScriptingLogCallback callback)
{
    s_ScriptingLogCallback.store(callback, std::memory_order_release);
}

ScriptingLogCallback GetScriptingLogCallback()
{
    return s_ScriptingLogCallback.load(std::memory_order_acquire);
}

void DebugLog(const char* message, int errorNum, const char* file, int line, int mode,
              int instanceID, int identifier, int64_t extra)
{
    LogEntry entry;
    entry.message = message != nullptr ? message : "";
    entry.errorNum = errorNum;
    entry.file = file != nullptr ? file : "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;
    entry.extra = extra;
    DebugLogWithStackTrace(entry);
}

void DebugLogWithStackTrace(LogEntry& entry)
{
    const LogType type = LogTypeFromMode(entry.mode);
    const int kind = StackTraceKindFor(type);

    std::string stackTrace;
    std::string secondStackTrace;
    std::string file;
    int line = entry.line;

    if ((entry.mode & kLogModeDontExtractStacktrace) == 0 && kind != StackTraceLogType_None)
    {
        if (kind == StackTraceLogType_Full)
        {
            stackTrace = kFullStackTraceText;
            secondStackTrace = kFullStackTraceText;
        }
        else if (StackTraceProvider provider = GetStackTraceProvider())
        {
            file = entry.file != nullptr ? entry.file : "";
            provider(entry.message, stackTrace, secondStackTrace, entry.errorNum, file, line,
                     entry.mode, entry.instanceID);
            entry.file = file.c_str();
            entry.line = line;
        }
    }

    entry.stackTrace = stackTrace.c_str();
    entry.secondStackTrace = secondStackTrace.c_str();
    LogEntry::Dispatch(entry);
}

void LogEntry::Dispatch(const LogEntry& entry)
{
    if (t_InDispatch)
        return;
    t_InDispatch = true;

    const char* message = entry.message != nullptr ? entry.message : "";
    const char* file = entry.file != nullptr ? entry.file : "";
    const LogType type = LogTypeFromMode(entry.mode);

    GetEngineEventCallbackTable().logEntry.Invoke(
        message, entry.stackTrace != nullptr ? entry.stackTrace : "", type,
        Thread::CurrentThreadIsMainThread());

    // A carries the console's trace, B the scripting layer's.
    std::string textA = message;
    if (entry.secondStackTrace != nullptr)
    {
        textA += '\n';
        textA += entry.secondStackTrace;
    }
    std::string textB = message;
    if (entry.stackTrace != nullptr)
    {
        textB += '\n';
        textB += entry.stackTrace;
    }

    DispatchToLogHandlers(type, message, entry.errorNum);

    const int consoleType = ConsoleTypeFromMode(entry.mode);
    if (StackTraceKindFor(type) != StackTraceLogType_None || (entry.mode & (0x100 | 0x200)) != 0)
    {
        const bool multiLine = textA.find('\n') != std::string::npos;
        char errorPrefix[32] = "";
        if (entry.errorNum != 0)
            snprintf(errorPrefix, sizeof(errorPrefix), "Error: %i ", entry.errorNum);
        ConsolePrintLogEntry(consoleType, "%s %s(%sFilename: %s Line: %i)%s", textA.c_str(),
                             multiLine ? "\n" : "", errorPrefix, file, entry.line,
                             multiLine ? "\n\n" : "\n");
    }
    else
    {
        ConsolePrintLogEntry(consoleType, "%s\n", message);
    }

    if (ScriptingLogCallback callback = GetScriptingLogCallback())
        callback(textB.c_str(), entry.errorNum, file, entry.line, entry.mode, entry.instanceID,
                 entry.identifier, entry.extra);

    t_InDispatch = false;
}

void LogFormat(int mode, int instanceID, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list sizeArgs;
    va_copy(sizeArgs, args);
    const int length = vsnprintf(nullptr, 0, format, sizeArgs);
    va_end(sizeArgs);

    std::string message;
    if (length > 0)
    {
        message.resize((size_t)length);
        vsnprintf(message.data(), (size_t)length + 1, format, args);
    }
    va_end(args);
    DebugLog(message.c_str(), 0, "", 0, mode, instanceID);
}
