#include "Runtime/GfxDevice/TextureIdMap.h"

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace
{
// Texture binds look IDs up in a map of every live texture; IDs are handed
// out consecutively from 11. Lookups hit in random order, as draws bind
// textures in no particular order.
std::vector<uint32_t> TextureIdLookupOrder(int textures)
{
    std::vector<uint32_t> order;
    for (int i = 0; i < 4096; ++i)
        order.push_back(11 + (uint32_t)(i * 2654435761u % (uint32_t)textures));
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    return order;
}

void BM_TextureIdMapLookup(benchmark::State& state)
{
    const int textures = (int)state.range(0);
    TextureIdMap map;
    for (int i = 0; i < textures; ++i)
    {
        map.ReserveForInsert(1);
        map.Insert(11 + (uint32_t)i, reinterpret_cast<void*>((uintptr_t)(i + 1) * 16));
    }
    const std::vector<uint32_t> order = TextureIdLookupOrder(textures);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.Lookup(order[next]));
        next = (next + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextureIdMapLookup)->Arg(64)->Arg(1024)->Arg(16384);

// The same lookups in the standard library's hash map, for comparison.
void BM_TextureIdStdUnorderedMapLookup(benchmark::State& state)
{
    const int textures = (int)state.range(0);
    std::unordered_map<uint32_t, void*> map;
    for (int i = 0; i < textures; ++i)
        map.emplace(11 + (uint32_t)i, reinterpret_cast<void*>((uintptr_t)(i + 1) * 16));
    const std::vector<uint32_t> order = TextureIdLookupOrder(textures);
    size_t next = 0;
    for (auto _ : state)
    {
        auto found = map.find(order[next]);
        benchmark::DoNotOptimize(found != map.end() ? found->second : nullptr);
        next = (next + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextureIdStdUnorderedMapLookup)->Arg(64)->Arg(1024)->Arg(16384);
}  // namespace
