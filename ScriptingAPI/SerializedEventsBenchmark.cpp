// A parameterless event with one stored listener (resolved once, called
// through its method record) and three runtime listeners, invoked a million
// times, against the same four calls made directly.
#include <benchmark/benchmark.h>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "ScriptingAPI/SerializedEvents.h"

namespace
{
// Counts its calls in a plain field, so a listener's own work is one increment and the timings
// show the cost of reaching it.
struct BenchReceiver : QuarnEngine::Object
{
    int32_t hits;

    void Hit() { ++hits; }
};
}  // namespace
QUARN_DECLARE_MANAGED_TYPE(BenchReceiver);
QUARN_DEFINE_MANAGED_TYPE(BenchReceiver)
{
    builder.Name("Benchmarks", "BenchReceiver").Base<QuarnEngine::Object>().Attributes(kTypeAttrPublic);
    builder.Field("hits", &BenchReceiver::hits);
    // The stored listener in MakeEvent finds this method by the text "Hit", so the two names must
    // change together.
    builder.Method("Hit", &BenchReceiver::Hit);
}

namespace
{
using namespace QuarnEngine::Events;

bool EnsureEventBenchmarkRuntime()
{
    // Runs once, for whichever benchmark asks first, and the result is kept, so a failed start
    // makes both benchmarks skip.
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr) || mr::ImageLoad("QuarnEngine") == nullptr)
            return false;
        mr::RegisterAssembly("EventBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<BenchReceiver>(); });
        return mr::ImageLoad("EventBenchmarks.dll") != nullptr;
    }();
    return ready;
}

void HitReceiver(BenchReceiver* receiver) { receiver->Hit(); }

// Kept in a registered static slot, so that the collector sees it.
ManagedObject* s_Event = nullptr;

SerializedEvent* MakeEvent(BenchReceiver* receivers[4])
{
    if (s_Event == nullptr)
        mr::RegisterStaticRoot(&s_Event);
    SerializedEvent* event = static_cast<SerializedEvent*>(mr::ObjectNewConstructed(mr::ClassOf<SerializedEvent>()));
    // The slot is filled before the next allocation, so the event is reachable while its listeners
    // are being made.
    s_Event = event;
    StoredListener* stored = static_cast<StoredListener*>(mr::ObjectNewConstructed(mr::ClassOf<StoredListener>()));
    stored->m_Target = receivers[0];
    stored->m_MethodName = mr::StringFromUtf8("Hit");
    stored->m_Mode = StoredListenerMode::Void;
    event->m_StoredListeners->m_Calls->Add(stored);
    // Plays the part of a read: the record was put into the list directly, and this marks the
    // stored calls to be resolved at the next invocation.
    event->OnAfterDeserialize();
    // Receiver 0 belongs to the stored listener, so the runtime ones start at 1 and each
    // invocation makes four hits.
    for (int i = 1; i < 4; ++i)
        event->AddListener(mr::DelegateFromFunction<EventAction>(receivers[i], &HitReceiver));
    return event;
}

void MakeReceivers(BenchReceiver* receivers[4])
{
    for (int i = 0; i < 4; ++i)
    {
        receivers[i] = mr::New<BenchReceiver>();
        // A live engine object as far as the event's target check goes.
        receivers[i]->m_CachedPtr = receivers[i];
    }
}

void BM_SerializedEvent_OneStoredThreeRuntimeListeners(benchmark::State& state)
{
    if (!EnsureEventBenchmarkRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    BenchReceiver* receivers[4];
    MakeReceivers(receivers);
    SerializedEvent* event = MakeEvent(receivers);
    // Resolves the stored listener and builds the call list before timing starts, so the loop
    // measures unchanged invocations. Each receiver ends at 1,000,001 hits and the sum below at
    // 2,000,002, well within int32_t.
    event->Invoke();
    for (auto _ : state)
        event->Invoke();
    benchmark::DoNotOptimize(receivers[0]->hits + receivers[3]->hits);
    s_Event = nullptr;
}
BENCHMARK(BM_SerializedEvent_OneStoredThreeRuntimeListeners)->Iterations(1000000);

// Kept out of line and followed by a memory clobber, so that the compiler can't fold the loop's
// increments into one addition.
__attribute__((noinline)) void HitDirect(BenchReceiver* receiver)
{
    receiver->Hit();
    benchmark::ClobberMemory();
}

void BM_SerializedEvent_FourDirectCalls(benchmark::State& state)
{
    if (!EnsureEventBenchmarkRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    BenchReceiver* receivers[4];
    MakeReceivers(receivers);
    for (auto _ : state)
    {
        for (BenchReceiver* receiver : receivers)
            HitDirect(receiver);
    }
    benchmark::DoNotOptimize(receivers[0]->hits + receivers[3]->hits);
}
BENCHMARK(BM_SerializedEvent_FourDirectCalls)->Iterations(1000000);
}  // namespace
