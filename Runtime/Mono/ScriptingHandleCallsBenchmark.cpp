// A script's curve made from 1,000 keys in no order: AnimationCurve::Init on
// the managed curve (a new engine curve replacing the one before, the keys
// copied out of the managed array and sorted by time under the order that
// puts NaN times last) against std::sort by time of a copy of the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingHandleCalls.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
const int kCurveKeys = 1000;

bool EnsureCurveRuntime()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!ManagedRuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterScriptingHandleCalls();
        return ManagedDomainAssemblyOpen("QuarnEngine") != nullptr;
    }();
    return ready;
}

// The keys at times 0 to 999 in a fixed shuffled order.
std::vector<QuarnEngine::Keyframe> UnsortedKeys()
{
    std::vector<QuarnEngine::Keyframe> keys;
    for (int i = 0; i < kCurveKeys; ++i)
        keys.push_back(QuarnEngine::Keyframe(static_cast<float>(i), static_cast<float>(i % 7)));
    uint32_t seed = 2024u;
    for (int i = kCurveKeys - 1; i > 0; --i)
    {
        seed = seed * 1664525u + 1013904223u;
        std::swap(keys[static_cast<size_t>(i)], keys[(seed >> 8) % static_cast<uint32_t>(i + 1)]);
    }
    return keys;
}

void BM_AnimationCurve_Init1000UnsortedKeys(benchmark::State& state)
{
    if (!EnsureCurveRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    const std::vector<QuarnEngine::Keyframe> keys = UnsortedKeys();
    ManagedArray* array = mr::ArrayNew(mr::ClassOf<QuarnEngine::Keyframe>(), kCurveKeys);
    std::copy(keys.begin(), keys.end(), static_cast<ManagedArrayOf<QuarnEngine::Keyframe>*>(array)->Data());
    ManagedObject* curve = ManagedObjectNew(mr::ClassOf<QuarnEngine::AnimationCurve>());
    for (auto _ : state)
    {
        AnimationCurveInit(curve, array);
        benchmark::DoNotOptimize(ManagedObjectGetNative(curve));
    }
    const AnimationCurve* native = static_cast<const AnimationCurve*>(ManagedObjectGetNative(curve));
    if (native == nullptr || native->GetKeyCount() != kCurveKeys || native->GetKey(kCurveKeys - 1).time != kCurveKeys - 1)
        state.SkipWithError("the curve's keys are not in time order");
    AnimationCurveCleanup(curve);
    state.SetItemsProcessed(state.iterations() * kCurveKeys);
}
BENCHMARK(BM_AnimationCurve_Init1000UnsortedKeys);

void BM_AnimationCurve_SortCopyOf1000Keys(benchmark::State& state)
{
    const std::vector<QuarnEngine::Keyframe> keys = UnsortedKeys();
    for (auto _ : state)
    {
        std::vector<QuarnEngine::Keyframe> copy = keys;
        std::sort(copy.begin(), copy.end(),
                  [](const QuarnEngine::Keyframe& a, const QuarnEngine::Keyframe& b) { return a.m_Time < b.m_Time; });
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * kCurveKeys);
}
BENCHMARK(BM_AnimationCurve_SortCopyOf1000Keys);
}  // namespace
