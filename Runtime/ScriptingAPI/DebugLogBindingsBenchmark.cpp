// The cost of a script message the logger filters out (no text, no
// formatting, no trace, no sink) against one it passes: formatted by the
// engine's sink, written through the internal call into the engine log with
// the managed trace of the call, as the scripting manager's trace provider
// takes it.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "ScriptingAPI/ScriptLogger.h"
#include "ScriptingAPI/StackTraceUtility.h"

namespace
{
bool EnsureLoggingReady()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return mr::ImageLoad("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

int QuietConsole(int, const char*, va_list)
{
    return 0;
}

// The managed trace of every entry, cleaned, as the engine's provider makes it.
void ManagedTraceProvider(const char*, std::string& outStrippedStackTrace, std::string& outStackTrace, int, std::string&, int&, int, int)
{
    outStackTrace = mr::StringToUtf8(quarnapi::StackTraceUtilityExtractStackTrace());
    outStrippedStackTrace =
        mr::StringToUtf8(quarnapi::StackTraceUtilityPostprocessStacktrace(mr::StringFromUtf8(outStackTrace.c_str()), Bool::From(true)));
}

// A logger over the engine's sink, its filter at warnings; the console quiet
// and the trace provider in place while it lives.
struct LoggingSetup
{
    LoggingSetup()
        : logger(quarnapi::NewScriptLogger(mr::New<QuarnEngine::DebugLogHandler>())), message(mr::StringFromUtf8("a script message")),
          previousHook(GetConsolePrintHook()), previousProvider(GetStackTraceProvider())
    {
        logger->set_filterLogType(QuarnEngine::LogType::Warning);
        SetConsolePrintHook(&QuietConsole);
        SetStackTraceProvider(&ManagedTraceProvider);
    }
    ~LoggingSetup()
    {
        SetStackTraceProvider(previousProvider);
        SetConsolePrintHook(previousHook);
    }

    QuarnEngine::ScriptLogger* logger;
    ManagedString* message;
    ConsolePrintHook previousHook;
    StackTraceProvider previousProvider;
};

void BM_ScriptLogger_EnabledLog(benchmark::State& state)
{
    if (!EnsureLoggingReady())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    LoggingSetup setup;
    for (auto _ : state)
        setup.logger->Log(QuarnEngine::LogType::Warning, setup.message);
}
BENCHMARK(BM_ScriptLogger_EnabledLog);

void BM_ScriptLogger_FilteredOutLog(benchmark::State& state)
{
    if (!EnsureLoggingReady())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    LoggingSetup setup;
    for (auto _ : state)
        setup.logger->Log(QuarnEngine::LogType::Log, setup.message);
}
BENCHMARK(BM_ScriptLogger_FilteredOutLog);
}  // namespace
