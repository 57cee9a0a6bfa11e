// Variant selection answers repeated keyword sets from a per-program cache
// instead of scoring every variant at every draw; these measure a cached
// GetMatchingSubProgram against the full FindBestSubProgram search over a
// program of 256 variants.
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Large enough that a full scoring pass touches hundreds of masks, while the 64 requests are
// cycled so that no single mask is measured alone.
const int kVariantCount = 256;
const int kRequestCount = 64;

// Draws `bits` keyword indices from 0 to 39, so every bit lands in word 0. The same index can be
// drawn twice, which leaves fewer than `bits` keywords set.
ShaderKeywordMask RandomMask(std::mt19937_64& random, int bits)
{
    ShaderKeywordMask mask;
    for (int i = 0; i < bits; ++i)
    {
        const int index = (int)(random() % 40);
        mask.words[index / 64] |= uint64_t(1) << (index % 64);
    }
    return mask;
}

// Member order matters: `device` is constructed before the initializer of `previous` passes its
// address on.
struct VariantProgram
{
    VariantProgram() : previous(SetGfxDevice(&device))
    {
        // The fixed seed gives both benchmarks the same variants and requests.
        std::mt19937_64 random(11);
        program = QUARN_NEW(Tintwork::Program, kMemShader)(kVariantCount, Tintwork::kProgramVertex, 1);
        const uint8_t code[4] = {'c', 'o', 'd', 'e'};
        for (int i = 0; i < kVariantCount; ++i)
            program->AddSubProgram(QUARN_NEW(Tintwork::SubProgram, kMemShader)(5, code, sizeof(code), "Bench",
                                                                                RandomMask(random, 4), nullptr));
        for (int i = 0; i < kRequestCount; ++i)
            requests.push_back(RandomMask(random, 5));
    }
    ~VariantProgram()
    {
        // Release while the null device is still installed, since the program's destructor frees
        // its variants through the global device.
        program->Release();
        SetGfxDevice(previous);
    }

    NullGfxDevice device;
    GfxDevice* previous;
    Tintwork::Program* program;
    std::vector<ShaderKeywordMask> requests;
};

void BM_GetMatchingSubProgramCached(benchmark::State& state)
{
    VariantProgram variants;
    ShaderKeywordMask used;
    int32_t status;
    // Ask for every request once before timing, so the loop below meets filled cache entries and
    // already built GPU programs.
    for (const ShaderKeywordMask& request : variants.requests)
        variants.program->GetMatchingSubProgram(request, used, status);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(variants.program->GetMatchingSubProgram(variants.requests[next], used, status));
        next = (next + 1) % variants.requests.size();
    }
}
BENCHMARK(BM_GetMatchingSubProgramCached);

void BM_FindBestSubProgram(benchmark::State& state)
{
    VariantProgram variants;
    size_t next = 0;
    for (auto _ : state)
    {
        // This search neither reads nor fills the cache, so each iteration scores the variants
        // again.
        benchmark::DoNotOptimize(variants.program->FindBestSubProgram(variants.requests[next]));
        next = (next + 1) % variants.requests.size();
    }
}
BENCHMARK(BM_FindBestSubProgram);
}  // namespace
