// Surface-owner lookups: the render textures' open-addressing map against
// std::unordered_map on the same surface-like keys (heap addresses 64 bytes
// apart), for hits and misses.
#include "Runtime/Textures/SurfaceOwnerMap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace
{
std::vector<uintptr_t> SurfaceKeys(int count, uintptr_t base)
{
    std::vector<uintptr_t> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(base + static_cast<uintptr_t>(i) * 64);
    return keys;
}

void SurfaceOwnerMapLookup(benchmark::State& state)
{
    const std::vector<uintptr_t> keys = SurfaceKeys(static_cast<int>(state.range(0)), 0x7f1200000040);
    // The two ranges cannot meet: 1024 keys span 64 KiB, far less than the distance between the
    // bases. The bases share their low 32 bits, so each miss starts at the same home bucket as the
    // stored key of the same index and has to probe until it meets an empty bucket.
    const std::vector<uintptr_t> misses = SurfaceKeys(static_cast<int>(state.range(0)), 0x7f9900000040);
    SurfaceOwnerMap map;
    for (uintptr_t key : keys)
        map.Insert(reinterpret_cast<const void*>(key), reinterpret_cast<void*>(key));
    // The map is filled before this loop, so growth is not part of the measured time.
    for (auto _ : state)
    {
        for (size_t i = 0; i < keys.size(); ++i)
        {
            benchmark::DoNotOptimize(map.Find(reinterpret_cast<const void*>(keys[i])));
            benchmark::DoNotOptimize(map.Find(reinterpret_cast<const void*>(misses[i])));
        }
    }
    // Each key costs one hit and one miss, hence the factor 2: 8 keys count as 16 items per
    // iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()) * 2);
}

void UnorderedMapLookup(benchmark::State& state)
{
    const std::vector<uintptr_t> keys = SurfaceKeys(static_cast<int>(state.range(0)), 0x7f1200000040);
    const std::vector<uintptr_t> misses = SurfaceKeys(static_cast<int>(state.range(0)), 0x7f9900000040);
    std::unordered_map<const void*, void*> map;
    for (uintptr_t key : keys)
        map[reinterpret_cast<const void*>(key)] = reinterpret_cast<void*>(key);
    for (auto _ : state)
    {
        for (size_t i = 0; i < keys.size(); ++i)
        {
            auto hit = map.find(reinterpret_cast<const void*>(keys[i]));
            // Reads the stored value as Find does, so both benchmarks yield a value or null.
            benchmark::DoNotOptimize(hit == map.end() ? nullptr : hit->second);
            auto miss = map.find(reinterpret_cast<const void*>(misses[i]));
            benchmark::DoNotOptimize(miss == map.end() ? nullptr : miss->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()) * 2);
}
}  // namespace

// Filling one key at a time leaves 32, 256 and 4096 buckets for these three sizes.
BENCHMARK(SurfaceOwnerMapLookup)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(UnorderedMapLookup)->Arg(8)->Arg(64)->Arg(1024);
