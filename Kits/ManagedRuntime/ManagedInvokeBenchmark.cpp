// A registered parameterless method called 10 million times through the
// runtime's invocation path, against the same C++ call made directly, in one
// run.
#include <benchmark/benchmark.h>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"

namespace
{
// The single counter keeps the method body tiny, so the measured time is mostly the cost of
// reaching it.
struct Ticker : ManagedObject
{
    int64_t ticks;
    // Without noinline the compiler could fold the direct loop into one addition of kCalls,
    // leaving no call to compare against.
    __attribute__((noinline)) void Tick() { ++ticks; }
};
struct TickerVTable : mr::ObjectVTable
{
    void (*Tick)(Ticker* self);
};
void VirtualTick(Ticker* self)
{
    self->Tick();
}
// The empty braces value-initialize the ObjectVTable base, and VirtualTick fills the Tick slot.
const TickerVTable kTickerTable = {{}, &VirtualTick};
}
QUARN_DECLARE_MANAGED_TYPE(Ticker);
QUARN_DEFINE_MANAGED_TYPE(Ticker)
{
    builder.Name("Benchmarks", "Ticker").VTable(&kTickerTable);
    builder.Field("ticks", &Ticker::ticks);
    builder.Method("Tick", &Ticker::Tick);
    // The registered name differs from the slot's name: lookups must ask for "VirtualTick",
    // because "Tick" finds the plain member function registered above.
    builder.Virtual("VirtualTick", &TickerVTable::Tick);
}

namespace
{
const int kCalls = 10000000;

bool EnsureInvokeRuntime()
{
    // The static initializer runs once per process, so whichever benchmark comes first starts the
    // runtime and the others reuse its answer, a failure included. The assembly is registered
    // before ImageLoad asks for it by the same name.
    static const bool ready = [] {
        if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        mr::RegisterAssembly("InvokeBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<Ticker>(); });
        return mr::ImageLoad("InvokeBenchmarks.dll") != nullptr;
    }();
    return ready;
}

void BM_ManagedInvoke_DirectCall(benchmark::State& state)
{
    if (!EnsureInvokeRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    Ticker* ticker = mr::New<Ticker>();
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            ticker->Tick();
        benchmark::DoNotOptimize(ticker->ticks);
    }
    // Items are single calls, not passes of the outer loop: 3 iterations report 30,000,000 items.
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ManagedInvoke_DirectCall)->Unit(benchmark::kMillisecond);

void BM_ManagedInvoke_ThroughInvocation(benchmark::State& state)
{
    if (!EnsureInvokeRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    Ticker* ticker = mr::New<Ticker>();
    // The lookup by name happens once, before the timed loop, so only the invocation itself is
    // measured.
    ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<Ticker>(), "Tick", 0);
    ManagedObject* exception = nullptr;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(mr::RuntimeInvokeNoArgs(method, ticker, &exception));
    }
    // The slot shows how the last call ended, and a zero counter means that the method did not run
    // at all. Either one turns the timing into an error instead of a misleadingly fast result.
    if (exception != nullptr || ticker->ticks == 0)
        state.SkipWithError("the invocation failed");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ManagedInvoke_ThroughInvocation)->Unit(benchmark::kMillisecond);

// Compiled code's virtual call, and reflection finding the override first.
void BM_ManagedInvoke_VirtualTableCall(benchmark::State& state)
{
    if (!EnsureInvokeRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    Ticker* ticker = mr::New<Ticker>();
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            mr::VTableOf<TickerVTable>(ticker)->Tick(ticker);
        benchmark::DoNotOptimize(ticker->ticks);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ManagedInvoke_VirtualTableCall)->Unit(benchmark::kMillisecond);

void BM_ManagedInvoke_VirtualThroughInvocation(benchmark::State& state)
{
    if (!EnsureInvokeRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    Ticker* ticker = mr::New<Ticker>();
    ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<Ticker>(), "VirtualTick", 0);
    ManagedObject* exception = nullptr;
    for (auto _ : state)
    {
        // Finding the override is inside the timed loop, so each item pays for the search and the
        // invocation together.
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(mr::RuntimeInvokeNoArgs(mr::ObjectGetVirtualMethod(ticker, method), ticker, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ManagedInvoke_VirtualThroughInvocation)->Unit(benchmark::kMillisecond);
}
