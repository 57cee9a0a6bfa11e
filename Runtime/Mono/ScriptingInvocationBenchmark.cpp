// A script message as the engine sends it: a ScriptingInvocation with one
// argument built and invoked for every call, one million times per run, with
// the method taken from where it was cached, or found by name through the
// method cache for every call; against the same C++ call made directly.
#include <benchmark/benchmark.h>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MethodLookupCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
struct Mover : ManagedObject
{
    int64_t distance;
    // Kept out of line so that the direct benchmark makes a real call each time; inlined, its loop
    // could shrink to one addition.
    __attribute__((noinline)) void Move(int32_t step) { distance += step; }
};
}
QUARN_DECLARE_MANAGED_TYPE(Mover);
QUARN_DEFINE_MANAGED_TYPE(Mover)
{
    // The class and method names registered here are what the runtime knows; the string "Move" in
    // the lookups below must match.
    builder.Name("Benchmarks", "Mover");
    builder.Field("distance", &Mover::distance);
    builder.Method("Move", &Mover::Move);
}

namespace
{
const int kCalls = 1000000;

bool EnsureMoverRuntime()
{
    // The static runs the set-up once per process and keeps its outcome, so a failed start is not
    // retried and each benchmark reports it.
    static const bool ready = [] {
        if (!ManagedRuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        // Registration precedes ImageLoad, which asks for the assembly by this same name.
        mr::RegisterAssembly("InvocationBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<Mover>(); });
        return mr::ImageLoad("InvocationBenchmarks.dll") != nullptr && GetMethodLookupCache() != nullptr;
    }();
    return ready;
}

void BM_ScriptingInvocation_DirectCall(benchmark::State& state)
{
    if (!EnsureMoverRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    Mover* mover = static_cast<Mover*>(ManagedObjectNew(mr::ClassOf<Mover>()));
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            mover->Move(1);
        // Makes the sum observable, so the compiler cannot discard the calls.
        benchmark::DoNotOptimize(mover->distance);
    }
    // One iteration is a million calls, so the reported rate is in calls, not iterations.
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ScriptingInvocation_DirectCall)->Unit(benchmark::kMillisecond);

void BM_ScriptingInvocation_CachedMethodInvoke(benchmark::State& state)
{
    if (!EnsureMoverRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    Mover* mover = static_cast<Mover*>(ManagedObjectNew(mr::ClassOf<Mover>()));
    // Looked up once outside the timed loop, which leaves only building and invoking to be
    // measured.
    ManagedMethod* move = FindInstanceMethodCached(mr::ClassOf<Mover>(), "Move");
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            // Built afresh for each call: a reused list would keep growing, and it refuses an
            // eleventh argument.
            ScriptingInvocation invocation(mover, move);
            invocation.arguments.AddInt(1);
            ManagedObject* exception = nullptr;
            benchmark::DoNotOptimize(invocation.Invoke(&exception));
        }
    }
    // Exceptions raised in the loop are not examined, so a distance still at 0 is how a run in
    // which no call arrived is noticed.
    if (mover->distance == 0)
        state.SkipWithError("the invocation failed");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ScriptingInvocation_CachedMethodInvoke)->Unit(benchmark::kMillisecond);

void BM_ScriptingInvocation_CachedLookupAndInvoke(benchmark::State& state)
{
    if (!EnsureMoverRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    Mover* mover = static_cast<Mover*>(ManagedObjectNew(mr::ClassOf<Mover>()));
    ManagedClass* klass = mr::ClassOf<Mover>();
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            // The lookup sits inside the loop, so the time above that of the previous benchmark is
            // the cost of finding the method through the cache.
            ScriptingInvocation invocation(mover, FindInstanceMethodCached(klass, "Move"));
            invocation.arguments.AddInt(1);
            ManagedObject* exception = nullptr;
            benchmark::DoNotOptimize(invocation.Invoke(&exception));
        }
    }
    if (mover->distance == 0)
        state.SkipWithError("the invocation failed");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ScriptingInvocation_CachedLookupAndInvoke)->Unit(benchmark::kMillisecond);
}
