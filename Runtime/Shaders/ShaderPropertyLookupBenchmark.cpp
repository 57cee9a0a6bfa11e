// Property look-up scans a sheet section linearly instead of keeping a map;
// these measure that choice against a hash map of the same keys, and the
// sheet hash (three chained passes) against one pass over the same bytes.
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
std::vector<FastPropertyName> MakeNames(int count, const char* prefix)
{
    std::vector<FastPropertyName> names;
    // Names run from the prefix with 0 to the prefix with count - 1. The sheet and map benchmarks
    // pass the same prefix and count, so they look up the same 32 names.
    for (int i = 0; i < count; ++i)
        names.push_back(GetPropertyNameRegistry().Resolve((prefix + std::to_string(i)).c_str()));
    return names;
}

// Every property of the sheet in a shuffled order, as a program's parameter
// layout asks for them.
std::vector<FastPropertyName> LookupOrder(const std::vector<FastPropertyName>& names)
{
    std::vector<FastPropertyName> order;
    // 32 names times 32 rounds give exactly 1024 entries, so the resize below cuts nothing. A
    // longer list would lose part of its shuffled order, and a list shorter than 32 would be
    // padded with unset names.
    for (int round = 0; round < 32; ++round)
        order.insert(order.end(), names.begin(), names.end());
    // The fixed seed gives both look-up benchmarks the same order, so their times differ by
    // container and not by access pattern.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    order.resize(1024);
    return order;
}

void BM_FindShaderVectorInSheet(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = MakeNames(32, "_BenchVector");
    ShaderPropertySheet sheet(kMemMaterial);
    for (size_t i = 0; i < names.size(); ++i)
        sheet.SetVector(names[i], Vector4f((float)i, 0.0f, 0.0f, 0.0f));
    const std::vector<FastPropertyName> order = LookupOrder(names);
    size_t next = 0;
    uint64_t source;
    int count;
    for (auto _ : state)
    {
        // The 32 names are asked for equally often, so a scan from the front compares 16.5 entries
        // on average before its hit.
        benchmark::DoNotOptimize(FindShaderVector(&sheet, nullptr, order[next], &count, &source));
        // The mask wraps 1023 back to 0 without a division; it works only while the order's length
        // is this power of two.
        next = (next + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindShaderVectorInSheet);

void BM_FindVectorInHashMap(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = MakeNames(32, "_BenchVector");
    std::unordered_map<int32_t, Vector4f> map;
    for (size_t i = 0; i < names.size(); ++i)
        map.emplace(names[i].index, Vector4f((float)i, 0.0f, 0.0f, 0.0f));
    const std::vector<FastPropertyName> order = LookupOrder(names);
    size_t next = 0;
    for (auto _ : state)
    {
        // Every name in the order was put into the map, so find never answers end(). Only the
        // address of the value is taken, to match the pointer that FindShaderVector returns.
        benchmark::DoNotOptimize(&map.find(order[next].index)->second);
        next = (next + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindVectorInHashMap);

// 85 vectors: 4 + 4 + 16 bytes each, 2040 bytes hashed in all.
const int kHashedVectors = 85;

void BM_SheetComputeHash(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = MakeNames(kHashedVectors, "_HashVector");
    ShaderPropertySheet sheet(kMemMaterial);
    for (size_t i = 0; i < names.size(); ++i)
        sheet.SetVector(names[i], Vector4f((float)i, 1.0f, 2.0f, 3.0f));
    for (auto _ : state)
        benchmark::DoNotOptimize(sheet.ComputeHash());
    // The rate leaves 32 bytes of the flat size out, to set it beside the 2040 bytes of the single
    // pass below.
    state.SetBytesProcessed(state.iterations() * (int64_t)(sheet.GetFlatSize() - 32));
}
BENCHMARK(BM_SheetComputeHash);

void BM_MurmurHash2AOnePass(benchmark::State& state)
{
    std::vector<uint8_t> bytes(kHashedVectors * 24);
    // The cast keeps the low byte, so index 2 gives 262 - 256 = 6; as 131 is odd, the bytes repeat
    // only after 256 positions.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)(i * 131);
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash2A(bytes.data(), bytes.size(), 0x9747B28Cu));
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_MurmurHash2AOnePass);
}
