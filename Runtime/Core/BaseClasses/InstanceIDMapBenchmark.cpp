// Instance-ID map against std::unordered_map at 100k objects: insertion (into
// a map made large enough for them and into one that grows from 32 buckets), finding
// every key (by object, as a PPtr dereference does, and by bucket), and
// erasing every key. Keys are runtime IDs as the engine hands
// them out (-12, -14, ...). std::hash of an int is the identity, so the
// standard map enjoys perfect locality when keys are visited in ID order; the
// shuffled look-ups show both maps under scattered access.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/BaseClasses/InstanceIDMap.h"

namespace
{
constexpr int kObjectCount = 100000;
// A map made for the objects at once: they fill it to less than half.
constexpr size_t kPresizedBucketCount = 131072;

const std::vector<InstanceID>& Keys()
{
    static const std::vector<InstanceID> keys = [] {
        std::vector<InstanceID> result(kObjectCount);
        for (int i = 0; i < kObjectCount; ++i)
            result[i] = -12 - 2 * i;
        return result;
    }();
    return keys;
}

// The same keys in a fixed random order: look-ups as a scene's references
// make them, rather than in the order the IDs were handed out.
const std::vector<InstanceID>& ShuffledKeys()
{
    static const std::vector<InstanceID> keys = [] {
        std::vector<InstanceID> result = Keys();
        std::shuffle(result.begin(), result.end(), std::mt19937(42));
        return result;
    }();
    return keys;
}

Object* FakeObject(InstanceID key)
{
    return reinterpret_cast<Object*>(static_cast<intptr_t>(-key) * 16);
}

void BM_InstanceIDMap_Insert(benchmark::State& state)
{
    const std::vector<InstanceID>& keys = Keys();
    const size_t startBuckets = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        InstanceIDMap map(startBuckets);
        for (InstanceID key : keys)
            map.Insert(key, FakeObject(key));
        benchmark::DoNotOptimize(map.Size());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_InstanceIDMap_Insert)->Arg(kPresizedBucketCount)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_UnorderedMap_Insert(benchmark::State& state)
{
    const std::vector<InstanceID>& keys = Keys();
    const bool reserve = state.range(0) != 0;
    for (auto _ : state)
    {
        std::unordered_map<InstanceID, Object*> map;
        if (reserve)
            map.reserve(kPresizedBucketCount / 2);
        for (InstanceID key : keys)
            map.emplace(key, FakeObject(key));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_UnorderedMap_Insert)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Argument 0 looks the keys up in insertion order, 1 in random order.
void BM_InstanceIDMap_Find(benchmark::State& state)
{
    const std::vector<InstanceID>& keys = Keys();
    const std::vector<InstanceID>& lookups = state.range(0) != 0 ? ShuffledKeys() : Keys();
    InstanceIDMap map(kPresizedBucketCount);
    for (InstanceID key : keys)
        map.Insert(key, FakeObject(key));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (InstanceID key : lookups)
            sum += reinterpret_cast<uintptr_t>(map.FindObject(key));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_InstanceIDMap_Find)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same look-ups through the buckets, for callers that need the entry.
void BM_InstanceIDMap_FindIterator(benchmark::State& state)
{
    const std::vector<InstanceID>& keys = Keys();
    const std::vector<InstanceID>& lookups = state.range(0) != 0 ? ShuffledKeys() : Keys();
    InstanceIDMap map(kPresizedBucketCount);
    for (InstanceID key : keys)
        map.Insert(key, FakeObject(key));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (InstanceID key : lookups)
            sum += reinterpret_cast<uintptr_t>(map.Find(key)->object);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_InstanceIDMap_FindIterator)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UnorderedMap_Find(benchmark::State& state)
{
    const std::vector<InstanceID>& keys = Keys();
    const std::vector<InstanceID>& lookups = state.range(0) != 0 ? ShuffledKeys() : Keys();
    std::unordered_map<InstanceID, Object*> map;
    for (InstanceID key : keys)
        map.emplace(key, FakeObject(key));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (InstanceID key : lookups)
            sum += reinterpret_cast<uintptr_t>(map.find(key)->second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_UnorderedMap_Find)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_InstanceIDMap_Erase(benchmark::State& state)
{
    const std::vector<InstanceID>& keys = Keys();
    for (auto _ : state)
    {
        state.PauseTiming();
        InstanceIDMap* map = new InstanceIDMap(kPresizedBucketCount);
        for (InstanceID key : keys)
            map->Insert(key, FakeObject(key));
        state.ResumeTiming();
        for (InstanceID key : keys)
            map->Erase(key);
        benchmark::DoNotOptimize(map->Size());
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_InstanceIDMap_Erase)->Unit(benchmark::kMillisecond);

void BM_UnorderedMap_Erase(benchmark::State& state)
{
    const std::vector<InstanceID>& keys = Keys();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* map = new std::unordered_map<InstanceID, Object*>();
        for (InstanceID key : keys)
            map->emplace(key, FakeObject(key));
        state.ResumeTiming();
        for (InstanceID key : keys)
            map->erase(key);
        benchmark::DoNotOptimize(map->size());
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_UnorderedMap_Erase)->Unit(benchmark::kMillisecond);
}  // namespace
