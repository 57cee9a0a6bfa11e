// The cost of the internal-call frame once it is warm: a wrapper call whose
// slot holds its native function against the same native function called
// directly, a Color property getter through the value form (a cleared local
// filled through its address by the INTERNAL_get_ wrapper) against the same
// native function called directly with a local, and the engine-object
// equality of managed code on two live objects against a plain comparison of
// the two references.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
const int kCalls = 1000;

__attribute__((noinline)) int32_t AddNative(int32_t a, int32_t b)
{
    return a + b;
}

typedef int32_t AddCall(int32_t a, int32_t b);

// A call through a pointer the optimiser cannot see through, as a native
// body is reached from a wrapper in another translation unit.
AddCall* volatile s_DirectAdd = &AddNative;

void BM_InternalCall_DirectNativeCall(benchmark::State& state)
{
    AddCall* add = s_DirectAdd;
    int32_t total = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            total = add(total, i);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_InternalCall_DirectNativeCall);

void BM_InternalCall_ResolvedWrapperCall(benchmark::State& state)
{
    mr::RegisterInternalCall("Benchmarks.Calls::Add", reinterpret_cast<const void*>(&AddNative));
    // The first call resolves the slot.
    int32_t total = quarnapi::InternalCall<"Benchmarks.Calls::Add(System.Int32,System.Int32)", AddCall>()(0, 0);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            total = quarnapi::InternalCall<"Benchmarks.Calls::Add(System.Int32,System.Int32)", AddCall>()(total, i);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_InternalCall_ResolvedWrapperCall);

__attribute__((noinline)) void GetColorNative(ManagedObject* self, QuarnEngine::Color* value)
{
    const float shade = self != nullptr ? 0.5f : 0.25f;
    *value = QuarnEngine::Color{shade, 0.25f, 0.75f, 1.0f};
}

typedef void GetColorCall(ManagedObject* self, QuarnEngine::Color* value);
GetColorCall* volatile s_DirectGetColor = &GetColorNative;

// A class of the API's shape with a colour property.
struct Painted : ManagedObject
{
    void INTERNAL_get_color(QuarnEngine::Color& value)
    {
        quarnapi::InternalCall<"Benchmarks.Painted::INTERNAL_get_color(QuarnEngine.Color&)", GetColorCall>()(this, &value);
    }
    QuarnEngine::Color get_color() { return quarnapi::GetThroughAddress(this, &Painted::INTERNAL_get_color); }
};

void BM_ColorGetter_DirectNativeCall(benchmark::State& state)
{
    GetColorCall* get = s_DirectGetColor;
    Painted painted{};
    float total = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            QuarnEngine::Color value;
            get(&painted, &value);
            total += value.r;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ColorGetter_DirectNativeCall);

void BM_ColorGetter_ThroughValueForm(benchmark::State& state)
{
    mr::RegisterInternalCall("Benchmarks.Painted::INTERNAL_get_color", reinterpret_cast<const void*>(&GetColorNative));
    Painted painted{};
    // The first call resolves the slot.
    float total = painted.get_color().r;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            total += painted.get_color().r;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ColorGetter_ThroughValueForm);

bool EnsureEngineAssembly()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        return mr::ImageLoad("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// Live wrappers (their native pointer set) and a pattern of pairs that are
// equal one time in four.
struct ObjectPairs
{
    QuarnEngine::Object* objects[4];
    int native[4];

    ObjectPairs()
    {
        for (int i = 0; i < 4; ++i)
        {
            objects[i] = mr::New<QuarnEngine::Object>();
            objects[i]->m_CachedPtr = &native[i];
        }
    }
};

void BM_EngineObject_EqualityOfLiveObjects(benchmark::State& state)
{
    if (!EnsureEngineAssembly())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ObjectPairs pairs;
    int32_t equal = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            QuarnEngine::Object* a = pairs.objects[i & 3];
            QuarnEngine::Object* b = pairs.objects[(i >> 2) & 3];
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            equal += QuarnEngine::Object::op_Equality(a, b).value;
        }
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_EngineObject_EqualityOfLiveObjects);

void BM_EngineObject_PointerCompare(benchmark::State& state)
{
    if (!EnsureEngineAssembly())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ObjectPairs pairs;
    int32_t equal = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            QuarnEngine::Object* a = pairs.objects[i & 3];
            QuarnEngine::Object* b = pairs.objects[(i >> 2) & 3];
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            equal += a == b ? 1 : 0;
        }
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_EngineObject_PointerCompare);
}  // namespace
