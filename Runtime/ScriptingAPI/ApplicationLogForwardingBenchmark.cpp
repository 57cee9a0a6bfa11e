// What handing the engine's log to scripts costs.
//
// An engine log entry while no script registered a log handler, with the
// forwarding installed, against the same entry without the forwarding (the
// console print goes to a hook that drops it in both).
//
// A thousand entries reaching a threaded handler from a thread the managed
// runtime did not start, against the same entries from the main thread (the
// worker's own clock times its batch; both set their iterations' times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoScriptingBridge.h"
#include "Runtime/ScriptingAPI/ApplicationLogForwarding.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/ApplicationLog.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace qe = QuarnEngine;

namespace
{
const int kEntries = 1000;

int QuietLogConsole(int, const char*, va_list)
{
    return 0;
}

// The engine's assembly as the only script image and the scripting bridge
// (threads attach to the runtime through it) for as long as one benchmark
// runs; what the program had before is put back after it, so that the
// benchmarks that run later, in whatever order, find the process as the
// others left it (with a bridge installed, a raise in code that expects none
// would leave the program through an exception nobody catches).
class LogRuntimeScope
{
public:
    LogRuntimeScope()
    {
        for (int i = 0; i < GetManagedAssemblyImageCount(); ++i)
            m_PreviousImages.push_back(GetManagedAssemblyImage(i));
        ManagedImage* engine = ManagedDomainAssemblyOpen("QuarnEngine.dll");
        SetManagedAssemblyImages(&engine, 1);
        m_PreviousBridge = SetScriptingBridge(&GetMonoScriptingBridge());
    }
    ~LogRuntimeScope()
    {
        SetScriptingBridge(m_PreviousBridge);
        SetManagedAssemblyImages(m_PreviousImages.data(), static_cast<int>(m_PreviousImages.size()));
    }
    LogRuntimeScope(const LogRuntimeScope&) = delete;
    LogRuntimeScope& operator=(const LogRuntimeScope&) = delete;

private:
    std::vector<ManagedImage*> m_PreviousImages;
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
};

bool EnsureLogRuntime()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// The core class table of the engine's assembly, built again when a
// benchmark that ran before this one dropped the managed classes (its
// scripting manager's assemblies went): without the table the forwarding
// has no log method to call and every entry goes unheard. Inside the
// benchmark's LogRuntimeScope.
bool EnsureLogClasses()
{
    const CoreManagedClasses* classes = GetCoreManagedClassesIfBuilt();
    if (classes == nullptr || classes->applicationCallLogCallback == nullptr)
    {
        ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&QuietLogConsole);
        BuildCoreManagedClasses();
        SetConsolePrintHook(previous);
        classes = GetCoreManagedClassesIfBuilt();
    }
    return classes != nullptr && classes->applicationCallLogCallback != nullptr;
}

int s_Heard = 0;

void CountingHandler(ManagedString*, ManagedString*, qe::LogType)
{
    ++s_Heard;
}

void LogEntries(benchmark::State& state, bool forwarding)
{
    if (!EnsureLogRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    LogRuntimeScope scope;
    if (!EnsureLogClasses())
    {
        state.SkipWithError("no log method in the core class table");
        return;
    }
    if (forwarding)
        InstallApplicationLogForwarding();
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&QuietLogConsole);
    for (auto _ : state)
        DebugLog("an entry no script listens to", 0, "", 0, kLogModeLog, 0);
    SetConsolePrintHook(previous);
    if (forwarding)
        UninstallApplicationLogForwarding();
    state.SetItemsProcessed(state.iterations());
}

void BM_EngineLog_WithForwardingAndNoHandler(benchmark::State& state)
{
    LogEntries(state, true);
}
BENCHMARK(BM_EngineLog_WithForwardingAndNoHandler);

void BM_EngineLog_WithoutForwarding(benchmark::State& state)
{
    LogEntries(state, false);
}
BENCHMARK(BM_EngineLog_WithoutForwarding);

double ForwardBatch()
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEntries; ++i)
        ForwardLogEntryToScripts("an entry", "", LogType_Log, false);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The batches run on one thread of the benchmark's own, started once.
class BatchThread
{
public:
    BatchThread() : m_Thread([this] { Run(); }) {}
    ~BatchThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }
    double RunBatch()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++m_Requested;
        m_Wake.notify_all();
        m_Wake.wait(lock, [this] { return m_Done == m_Requested; });
        return m_Seconds;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Quit || m_Done != m_Requested; });
            if (m_Quit)
                return;
            lock.unlock();
            const double seconds = ForwardBatch();
            lock.lock();
            m_Seconds = seconds;
            ++m_Done;
            m_Wake.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    int m_Requested = 0;
    int m_Done = 0;
    bool m_Quit = false;
    double m_Seconds = 0.0;
    std::thread m_Thread;
};

void ForwardToThreadedHandler(benchmark::State& state, bool fromWorker)
{
    if (!EnsureLogRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    LogRuntimeScope scope;
    if (!EnsureLogClasses())
    {
        state.SkipWithError("no log method in the core class table");
        return;
    }
    qe::ApplicationLogCallback* handler = mr::DelegateFromStatic<qe::ApplicationLogCallback>(&CountingHandler);
    const uint32_t handle = mr::GCHandleNewStrong(handler);
    quarnapi::ApplicationRegisterLogCallbackThreaded(handler);
    s_Heard = 0;
    {
        BatchThread worker;
        for (auto _ : state)
            state.SetIterationTime(fromWorker ? worker.RunBatch() : ForwardBatch());
    }
    quarnapi::ApplicationRegisterLogCallbackThreaded(nullptr);
    mr::GCHandleFree(handle);
    if (s_Heard == 0)
        state.SkipWithError("the handler heard nothing");
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_LogForwarding_ThreadedHandlerFromAWorker(benchmark::State& state)
{
    ForwardToThreadedHandler(state, true);
}
BENCHMARK(BM_LogForwarding_ThreadedHandlerFromAWorker)->UseManualTime();

void BM_LogForwarding_ThreadedHandlerFromTheMainThread(benchmark::State& state)
{
    ForwardToThreadedHandler(state, false);
}
BENCHMARK(BM_LogForwarding_ThreadedHandlerFromTheMainThread)->UseManualTime();
}  // namespace
