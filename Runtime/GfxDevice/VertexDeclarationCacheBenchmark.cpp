/*
 * Measures layout lookups by one to eight threads at once, with the layouts published and with
 * them still pending. Both benchmarks run one shared body: thread 0 fills a global cache and
 * publishes it or not, then every thread cycles through the same sixteen layouts. The timed loop
 * does lookups only, as the layouts were entered beforehand.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

namespace
{
class BenchmarkDeclarationCache : public VertexDeclarationCache
{
public:
    // Clear has to run here, because in the base destructor this class's overrides can no longer
    // be called.
    ~BenchmarkDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout&) override
    {
        return QUARN_NEW(VertexDeclaration, kMemVertexData)();
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        QUARN_DELETE(declaration, kMemVertexData);
    }
};

enum { kBenchmarkLayoutCount = 16 };

VertexChannelLayout BenchmarkLayout(int index)
{
    // Two varying fields give sixteen distinct keys: index 7 gets texcoord dimension 1 + 7 % 4 = 4
    // and color dimension 7 / 4 = 1.
    VertexChannelLayout layout = {};
    layout.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    layout.channels[kShaderChannelTexCoord0] = {0, 12, 0, (uint8_t)(1 + index % 4)};
    layout.channels[kShaderChannelColor] = {0, 20, 2, (uint8_t)(index / 4)};
    return layout;
}

BenchmarkDeclarationCache* s_BenchmarkCache;
VertexChannelLayout s_BenchmarkLayouts[kBenchmarkLayoutCount];

// Render jobs on several threads ask for the layouts of the frame. Published
// layouts are found without the lock; layouts still pending (new this frame)
// are found under the cache's mutex, so threads contend for it.
void DeclarationLookups(benchmark::State& state, bool publish)
{
    // The library makes the threads wait for each other at the start and end of the loop, so
    // thread 0 alone can set up and tear down.
    if (state.thread_index() == 0)
    {
        s_BenchmarkCache = QUARN_NEW(BenchmarkDeclarationCache, kMemVertexData)();
        for (int i = 0; i < kBenchmarkLayoutCount; ++i)
        {
            s_BenchmarkLayouts[i] = BenchmarkLayout(i);
            s_BenchmarkCache->GetVertexDeclaration(s_BenchmarkLayouts[i]);
        }
        if (publish)
            s_BenchmarkCache->PublishPending();
    }
    int next = state.thread_index();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s_BenchmarkCache->GetVertexDeclaration(s_BenchmarkLayouts[next]));
        next = (next + 1) % kBenchmarkLayoutCount;
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        QUARN_DELETE(s_BenchmarkCache, kMemVertexData);
}

void BM_DeclarationLookupPublished(benchmark::State& state)
{
    DeclarationLookups(state, true);
}
BENCHMARK(BM_DeclarationLookupPublished)->ThreadRange(1, 8)->UseRealTime();

void BM_DeclarationLookupPending(benchmark::State& state)
{
    DeclarationLookups(state, false);
}
BENCHMARK(BM_DeclarationLookupPending)->ThreadRange(1, 8)->UseRealTime();
}  // namespace
