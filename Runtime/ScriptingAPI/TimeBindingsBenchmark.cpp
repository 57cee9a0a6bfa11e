// What a script pays for the values it reads most often: Time.deltaTime and
// PlayerPrefs.GetInt through their wrappers (the resolved slot, the native
// body, the key's conversion to UTF-8) against the same engine calls made
// directly by native code.
#include <benchmark/benchmark.h>

#include <string>

#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellUserDefaults.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Platform/iOS/PlayerPrefsStore.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// The lambda runs once, at the first call, and its result is kept, so a failed start is not tried
// again by the next benchmark. The assembly is registered before the runtime starts and the image
// is loaded last.
bool EnsureTimeCallsRegistered()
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

// A time manager at its context index, one frame in.
struct RunningClock
{
    RunningClock()
    {
        basetest::EnsureObjectCore();
        // The manager found here is kept so that the destructor can put it back; it may be null.
        previous = GetManagerContext().GetManager(ManagerContext::kTimeManager);
        time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        // One reset and one update are done before the manager is installed, so the benchmarks
        // read a clock that has already run a frame.
        time->ResetTime(true);
        time->Update();
        GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
    }
    ~RunningClock()
    {
        // The context gets its former manager back before the delete, so it does not point at a
        // freed one.
        GetManagerContext().SetManager(ManagerContext::kTimeManager, previous);
        delete time;
    }
    TimeManager* time;
    Object* previous;
};

// The preference store over a store of its own that is never written to
// disk, holding the key.
struct OneStoredPreference
{
    // The store takes the address of defaults, so defaults must stay declared before it: members
    // are built in that order and destroyed in reverse.
    OneStoredPreference() : defaults("/nonexistent/quarn-benchmark/UserDefaults"), store(&defaults)
    {
        previous = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&store);
        // Goes through the backend installed on the line above. Before that call the key would
        // land in whichever store was in use.
        PlayerPrefs::SetInt("BestLevel", 12);
    }
    ~OneStoredPreference() { PlayerPrefs::SetBackend(previous); }
    ShellUserDefaults defaults;
    UserDefaultsPlayerPrefs store;
    PlayerPrefsBackend* previous;
};

void BM_Time_DeltaTimeEngineDirect(benchmark::State& state)
{
    RunningClock clock;
    for (auto _ : state)
    {
        // The manager lookup stays inside the loop, since native callers pay for it too.
        float delta = GetTimeManagerPtr()->GetDeltaTime();
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_Time_DeltaTimeEngineDirect);

void BM_Time_DeltaTimeThroughWrapper(benchmark::State& state)
{
    if (!EnsureTimeCallsRegistered())
    {
        // SkipWithError only marks the run and does not leave the function, so the return is
        // needed.
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    RunningClock clock;
    for (auto _ : state)
    {
        float delta = QuarnEngine::Time::get_deltaTime();
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_Time_DeltaTimeThroughWrapper);

void BM_PlayerPrefs_GetIntEngineDirect(benchmark::State& state)
{
    OneStoredPreference preference;
    // Built outside the loop, so the cost of making the string is not measured.
    const std::string key = "BestLevel";
    for (auto _ : state)
    {
        int value = PlayerPrefs::GetInt(key, 0);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_PlayerPrefs_GetIntEngineDirect);

void BM_PlayerPrefs_GetIntThroughWrapper(benchmark::State& state)
{
    if (!EnsureTimeCallsRegistered())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    OneStoredPreference preference;
    // Made once as well; what remains in the loop is the wrapper's own work on the key.
    ManagedString* key = mr::StringFromUtf8("BestLevel");
    for (auto _ : state)
    {
        int32_t value = QuarnEngine::PlayerPrefs::GetInt(key, 0);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_PlayerPrefs_GetIntThroughWrapper);
}  // namespace
