// Local to global over a skeleton of 200 nodes: GlobalFromLocalPose (one
// forward pass, each node from its parent's global) against a naive
// evaluation that walks each node's parents up to the root and composes
// their local transforms from the root down.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Evaluation/EvaluationMath.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Evaluation/Testing/TestSkeletonBuilder.h"

using namespace motari;
using namespace motari::animation;
using math::float3;
using math::float4;
using math::xform;

namespace
{
constexpr uint32_t kNodes = 200;

// A chain-heavy tree: eight limbs of 25 nodes, each hanging from the one
// before it or, at a limb's start, from the root.
std::vector<int32_t> LimbParents()
{
    std::vector<int32_t> parents;
    for (uint32_t i = 0; i < kNodes; ++i)
        parents.push_back(i == 0 ? -1 : (i % 25 == 1 ? 0 : static_cast<int32_t>(i) - 1));
    return parents;
}

void FillLocal(const evaltest::SkeletonBlock& block)
{
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        xform& x = block.x(i);
        x.t = float3{0.01f * static_cast<float>(i % 7), 0.1f, 0.0f, 0.0f};
        x.q = evalmath::NormalizeQuat(float4{0.02f * static_cast<float>(i % 5), 0.01f, 0.0f, 1.0f});
        x.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    }
}

xform NaiveCompose(const xform& p, const xform& c)
{
    xform r;
    r.t = evalmath::Add3(p.t, evalmath::QuatRotate(p.q, evalmath::Mul3(p.s, c.t)));
    r.q = evalmath::QuatMul(p.q, c.q);
    r.s = evalmath::Mul3(p.s, c.s);
    return r;
}

void BM_SkeletonPose_GlobalFromLocal200Nodes(benchmark::State& state)
{
    evaltest::SkeletonBlock local(LimbParents());
    FillLocal(local);
    evaltest::SkeletonBlock global(local);
    for (auto _ : state)
    {
        GlobalFromLocalPose(local.skeleton(), local.pose(), global.pose());
        benchmark::DoNotOptimize(global.x(kNodes - 1).t.x);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes);
}
BENCHMARK(BM_SkeletonPose_GlobalFromLocal200Nodes);

void BM_SkeletonPose_NaiveParentWalk200Nodes(benchmark::State& state)
{
    evaltest::SkeletonBlock local(LimbParents());
    FillLocal(local);
    evaltest::SkeletonBlock global(local);
    const SkeletonNode* nodes = local.skeleton().nodes.Get();
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kNodes; ++i)
        {
            int32_t chain[kNodes];
            int32_t depth = 0;
            for (int32_t p = static_cast<int32_t>(i); p != -1; p = nodes[p].parentIndex)
                chain[depth++] = p;
            xform x = local.x(static_cast<uint32_t>(chain[--depth]));
            while (depth > 0)
                x = NaiveCompose(x, local.x(static_cast<uint32_t>(chain[--depth])));
            global.x(i) = x;
        }
        benchmark::DoNotOptimize(global.x(kNodes - 1).t.x);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes);
}
BENCHMARK(BM_SkeletonPose_NaiveParentWalk200Nodes);
}  // namespace
