/*
 * Times the three hashes and std::hash over the same generated bytes at the same three sizes. Each
 * benchmark builds its buffer before the timed loop, hashes from one byte into it, and reports the
 * bytes processed so that throughput can be compared across sizes. DoNotOptimize keeps the
 * compiler from dropping results that nothing else reads.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Core/Utilities/SpookyHash.h"

namespace
{
    // Returns one byte more than asked for, so a benchmark can start at data() + 1 and still have
    // size bytes to read.
    std::vector<uint8_t> MakeData(size_t size)
    {
        std::vector<uint8_t> data(size + 1);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 131 + 7);
        return data;
    }

    void BM_SpookyHash128(benchmark::State& state)
    {
        const std::vector<uint8_t> data = MakeData(size_t(state.range(0)));
        for (auto _ : state)
        {
            // Hash128 overwrites its seeds, so they are set anew in each iteration; otherwise each
            // hash would be seeded by the one before.
            uint64_t h1 = 0, h2 = 0;
            // Offset by one byte: callers hash data of any alignment.
            SpookyHash::Hash128(data.data() + 1, size_t(state.range(0)), &h1, &h2);
            benchmark::DoNotOptimize(h1);
            benchmark::DoNotOptimize(h2);
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    }

    void BM_MurmurHash64A(benchmark::State& state)
    {
        const std::vector<uint8_t> data = MakeData(size_t(state.range(0)));
        for (auto _ : state)
            benchmark::DoNotOptimize(MurmurHash64A(data.data() + 1, size_t(state.range(0)), 0));
        state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    }

    void BM_MurmurHash2A(benchmark::State& state)
    {
        const std::vector<uint8_t> data = MakeData(size_t(state.range(0)));
        for (auto _ : state)
            benchmark::DoNotOptimize(MurmurHash2A(data.data() + 1, size_t(state.range(0)), 0));
        state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    }

    // The baseline: the standard library's hash of the same bytes (libstdc++
    // hashes a string_view with its own Murmur-style byte hash).
    void BM_StdHashBytes(benchmark::State& state)
    {
        const std::vector<uint8_t> data = MakeData(size_t(state.range(0)));
        // The view only points into data, which therefore has to stay alive and unchanged through
        // the loop.
        const std::string_view bytes(reinterpret_cast<const char*>(data.data() + 1), size_t(state.range(0)));
        const std::hash<std::string_view> hash;
        for (auto _ : state)
            benchmark::DoNotOptimize(hash(bytes));
        state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    }
}

// 191 is the longest input on the short path of Hash128, and 4096 takes the long path. For the
// Murmur hashes, 16 leaves no tail and 191 leaves the longest one: 7 bytes for the 64-bit hash, 3
// for the 32-bit one.
BENCHMARK(BM_SpookyHash128)->Arg(16)->Arg(191)->Arg(4096);
BENCHMARK(BM_MurmurHash64A)->Arg(16)->Arg(191)->Arg(4096);
BENCHMARK(BM_MurmurHash2A)->Arg(16)->Arg(191)->Arg(4096);
BENCHMARK(BM_StdHashBytes)->Arg(16)->Arg(191)->Arg(4096);
