// Composite formatting against snprintf, and method lookup by name and
// parameter types against calling through a MethodInfo found once.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/BaseLib/StringFormat.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
// A script-like class with a handful of methods, overloads among them.
struct Scorer : ManagedObject
{
    // Only ever counted in whole points; the reflection benchmarks read it after their loop to see
    // that Invoke really reached the method.
    int32_t total;
    float scale;

    void Reset() { total = 0; }
    void Add(int32_t points) { total += points; }
    // Scales first, then drops the fraction toward zero: 2.0 points at scale 1.5 add 3, and 0.9 at
    // scale 1.0 adds 0.
    void Add(float points) { total += static_cast<int32_t>(points * scale); }
    void SetScale(float value) { scale = value; }
    int32_t Total() { return total; }
    void Bonus(int32_t points, int32_t times) { total += points * times; }
    void Penalty(int32_t points) { total -= points; }
    Bool IsWinning() { return Bool::From(total > 100); }
};
}
QUARN_DECLARE_MANAGED_TYPE(Scorer);
QUARN_DEFINE_MANAGED_TYPE(Scorer)
{
    builder.Name("Benchmarks", "Scorer").Attributes(kTypeAttrPublic);
    builder.Field("total", &Scorer::total).Field("scale", &Scorer::scale);
    // Add is overloaded, so the cast picks which member pointer is meant; without it the call
    // would be ambiguous.
    builder.Method("Reset", &Scorer::Reset).Method("Add", static_cast<void (Scorer::*)(int32_t)>(&Scorer::Add));
    builder.Method("SetScale", &Scorer::SetScale).Method("Total", &Scorer::Total).Method("Bonus", &Scorer::Bonus);
    builder.Method("Penalty", &Scorer::Penalty).Method("IsWinning", &Scorer::IsWinning);
    // The float overload is registered as private, so a lookup must ask for non-public methods and
    // give the parameter type to reach it.
    builder.Method("Add", static_cast<void (Scorer::*)(float)>(&Scorer::Add), kMethodAttrPrivate);
}

namespace
{
// Starts the runtime on the first call and gives the same answer afterwards, a failure included,
// since the static is set just once per process.
bool EnsureBaseLibRuntime()
{
    // The order matters: the library joins the core library before the runtime starts, and the
    // Scorer assembly is registered before ImageLoad asks for it by name.
    static const bool ready = [] {
        if (!baselib::RegisterBaseLibrary() || !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        mr::RegisterAssembly("BaseLibBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<Scorer>(); });
        return mr::ImageLoad("BaseLibBenchmarks.dll") != nullptr;
    }();
    return ready;
}

const float kValues[4] = {1.2345f, -67.891f, 0.5f, 1234.5678f};

// Makes five managed objects per call, one array and four boxes, which is the extra work the
// WithBoxing benchmark measures. The runtime must already be running.
ManagedArrayOf<ManagedObject*>* BoxedValues()
{
    auto* args = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 4));
    for (int i = 0; i < 4; ++i)
        args->Data()[i] = mr::ValueBox(mr::ClassOf<float>(), &kValues[i]);
    return args;
}

void BM_Snprintf_FourFloatsF3(benchmark::State& state)
{
    char text[128];
    for (auto _ : state)
    {
        // The casts spell out the promotion to double that variadic arguments get anyway.
        benchmark::DoNotOptimize(snprintf(text, sizeof(text), "%.3f, %.3f, %.3f, %.3f", static_cast<double>(kValues[0]),
                                          static_cast<double>(kValues[1]), static_cast<double>(kValues[2]), static_cast<double>(kValues[3])));
        // Makes the compiler treat the text buffer as read, so the writes are not dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Snprintf_FourFloatsF3);

// The arguments boxed once, as a caller that keeps them does.
void BM_StringFormat_FourFloatsF3(benchmark::State& state)
{
    if (!EnsureBaseLibRuntime())
    {
        // Returning here matters, as the setup below needs a running runtime.
        state.SkipWithError("managed runtime did not start");
        return;
    }
    // Format text and arguments are made before the loop, so only the formatting itself is timed.
    ManagedString* format = mr::StringFromUtf8("{0:F3}, {1:F3}, {2:F3}, {3:F3}");
    ManagedArrayOf<ManagedObject*>* args = BoxedValues();
    for (auto _ : state)
        benchmark::DoNotOptimize(baselib::StringFormat(format, args));
    // Checked once outside the timed loop: 1.2345 rounds to 1.235 and 0.5 is padded to 0.500. A
    // mismatch marks the run as failed.
    if (mr::StringToUtf8(baselib::StringFormat(format, args)) != "1.235, -67.891, 0.500, 1234.568")
        state.SkipWithError("unexpected text");
}
BENCHMARK(BM_StringFormat_FourFloatsF3);

// The whole call as script code makes it: box four floats into a new array, then format.
void BM_StringFormat_FourFloatsF3WithBoxing(benchmark::State& state)
{
    if (!EnsureBaseLibRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    ManagedString* format = mr::StringFromUtf8("{0:F3}, {1:F3}, {2:F3}, {3:F3}");
    for (auto _ : state)
        benchmark::DoNotOptimize(baselib::StringFormat(format, BoxedValues()));
}
BENCHMARK(BM_StringFormat_FourFloatsF3WithBoxing);

// The flags 52 are Instance 4, Public 16 and NonPublic 32. NonPublic is needed because the float
// Add is private, and the types array tells it from the int32_t one.
System::Reflection::MethodInfo* FindAdd(System::Type* type, ManagedString* name, ManagedArrayOf<System::Type*>* types)
{
    return baselib::TypeGetMethod(type, name, 52, nullptr, types, nullptr);
}

// What the reflection benchmarks share, built before timing so that no loop pays for it.
struct LookupSetup
{
    System::Type* type;
    ManagedString* name;
    ManagedArrayOf<System::Type*>* types;
    ManagedArrayOf<ManagedObject*>* arguments;
    Scorer* scorer;
};

// Asks for Add with one float, and boxes 2.0 as its argument. Call it only after
// EnsureBaseLibRuntime has returned true.
LookupSetup MakeLookup()
{
    LookupSetup setup;
    setup.type = baselib::TypeOf(mr::ClassOf<Scorer>());
    setup.name = mr::StringFromUtf8("Add");
    setup.types = static_cast<ManagedArrayOf<System::Type*>*>(mr::ArrayNew(mr::ClassOf<System::Type>(), 1));
    setup.types->Data()[0] = baselib::TypeOf(mr::ClassOf<float>());
    setup.arguments = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 1));
    const float points = 2.0f;
    setup.arguments->Data()[0] = mr::ValueBox(mr::ClassOf<float>(), &points);
    setup.scorer = mr::New<Scorer>();
    // The float Add multiplies by scale, so at 1.0 each call adds 2 and the total shows that it
    // ran; a scale of 0 would leave the total at 0.
    setup.scorer->scale = 1.0f;
    return setup;
}

void BM_Reflection_CachedMethodInfoInvoke(benchmark::State& state)
{
    if (!EnsureBaseLibRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    LookupSetup setup = MakeLookup();
    // Looked up once before the loop, so the timing covers Invoke alone.
    System::Reflection::MethodInfo* cached = FindAdd(setup.type, setup.name, setup.types);
    for (auto _ : state)
        benchmark::DoNotOptimize(cached->Invoke(setup.scorer, setup.arguments));
    if (setup.scorer->total == 0)
        state.SkipWithError("the method did not run");
}
BENCHMARK(BM_Reflection_CachedMethodInfoInvoke);

void BM_Reflection_GetMethodAndInvoke(benchmark::State& state)
{
    if (!EnsureBaseLibRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    LookupSetup setup = MakeLookup();
    // Repeats the lookup on every pass; the difference from the cached benchmark is the cost of
    // finding the method.
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAdd(setup.type, setup.name, setup.types)->Invoke(setup.scorer, setup.arguments));
    if (setup.scorer->total == 0)
        state.SkipWithError("the method did not run");
}
BENCHMARK(BM_Reflection_GetMethodAndInvoke);

// The lookup alone.
void BM_Reflection_GetMethod(benchmark::State& state)
{
    if (!EnsureBaseLibRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    LookupSetup setup = MakeLookup();
    // Nothing is invoked, so there is no total to check afterwards.
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAdd(setup.type, setup.name, setup.types));
}
BENCHMARK(BM_Reflection_GetMethod);
}
