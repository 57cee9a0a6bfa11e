// A 2D freeform directional blend tree of 16 leaves (two rings of eight
// directions, every child a neighbour of every other) evaluated 100,000
// times with a moving input, against a 1D tree of the same 16 leaves
// evaluated as often. The "allocations/run" counter counts what a run asked
// the memory manager for: 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Animation/Clips/ChainedAllocator.h"
#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Animation/StateMachine/BlendTree.h"
#include "Runtime/Core/Memory/MemoryManager.h"

using namespace motari;
using namespace motari::animation;
using controllertest::ControllerBuilder;

namespace
{
// Builds a one-level tree, wraps it in a one-state machine so that workspaces can be sized for it,
// then evaluates it over and over with changing parameters. The BenchTree constructor does the
// building; Run rewrites two parameter floats before each EvaluateBlendTree call and reuses one
// output and one workspace. Both benchmarks share the same tree shape, and the blend type given to
// the root decides which of its blend data is read.
constexpr int kTreeEvaluations = 100000;
constexpr uint32_t kTreeLeaves = 16;
// These IDs only have to agree between the root's event ID fields and the ValueConstant entries in
// the BenchTree constructor.
constexpr uint32_t kBenchX = 0x81, kBenchY = 0x82;

// The polar gradient-band pair data of the positions.
void FillPolarPairs(ControllerBuilder& b, Blend2dDataConstant& data, const Vector2f* p, uint32_t c)
{
    Vector2f* positions = b.Storage(data.m_ChildPositionArray, c);
    float* magnitudes = b.Storage(data.m_ChildMagnitudeArray, c);
    // Pair (i, j) sits at i + j * c, so with 16 children (1, 2) is entry 33 and (2, 1) is entry
    // 18. The diagonal is left unwritten, as no child neighbours itself.
    Vector2f* pairs = b.Storage(data.m_ChildPairVectorArray, c * c);
    float* inverses = b.Storage(data.m_ChildPairAvgMagInvArray, c * c);
    MotionNeighborList* lists = b.Storage(data.m_ChildNeighborListArray, c);
    for (uint32_t i = 0; i < c; ++i)
    {
        positions[i] = p[i];
        magnitudes[i] = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
    }
    for (uint32_t i = 0; i < c; ++i)
    {
        uint32_t* neighbours = b.Storage(lists[i].m_NeighborArray, c - 1);
        uint32_t n = 0;
        for (uint32_t j = 0; j < c; ++j)
        {
            if (j == i)
                continue;
            neighbours[n++] = j;
            const uint32_t k = i + j * c;
            // The inverse of the average magnitude. The radii here are 1 and 2, so the sum is
            // never 0; a pair across the rings gets 2 / 3.
            inverses[k] = 2.0f / (magnitudes[i] + magnitudes[j]);
            pairs[k].x = std::atan2(p[i].x * p[j].y - p[i].y * p[j].x, p[i].x * p[j].x + p[i].y * p[j].y);
            // Uses the inverse stored just above: from the inner to the outer ring this is (2 - 1)
            // * 2 / 3, about 0.667.
            pairs[k].y = (magnitudes[j] - magnitudes[i]) * inverses[k];
        }
    }
}

struct BenchTree
{
    // The builder b is initialised from constants, so constants has to be declared before it.
    memory::ChainedAllocator constants{16384};
    memory::MotariAllocator allocator{kMemAnimation};
    ControllerBuilder b{constants};
    BlendTreeConstant* tree = nullptr;
    BlendTreeWorkspaceSet* set = nullptr;
    ValueArrayConstant* values = nullptr;
    ValueArray* parameters = nullptr;

    explicit BenchTree(uint32_t type)
    {
        tree = b.New<BlendTreeConstant>();
        b.Records(tree->m_NodeArray, kTreeLeaves + 1);
        BlendTreeNodeConstant* root = tree->m_NodeArray[0].Get();
        root->m_BlendType = type;
        root->m_BlendEventID = kBenchX;
        root->m_BlendEventYID = kBenchY;
        uint32_t* children = b.Storage(root->m_ChildIndices, kTreeLeaves);
        root->m_Blend1dData.Set(b.New<Blend1dDataConstant>());
        float* thresholds = b.Storage(root->m_Blend1dData->m_ChildThresholdArray, kTreeLeaves);
        root->m_Blend2dData.Set(b.New<Blend2dDataConstant>());
        root->m_BlendDirectData.Set(b.New<BlendDirectDataConstant>());
        Vector2f positions[kTreeLeaves];
        for (uint32_t i = 0; i < kTreeLeaves; ++i)
        {
            // Node 0 is the root, so leaf i is node i + 1, which keeps every child after its
            // parent.
            children[i] = i + 1;
            thresholds[i] = static_cast<float>(i);
            // Steps of an eighth of a turn: children i and i + 8 share a direction on the two
            // rings. Child 10, for example, lies at about (0, 2).
            const float angle = 0.785398163f * static_cast<float>(i % 8);
            const float radius = i < 8 ? 1.0f : 2.0f;
            positions[i] = Vector2f{radius * std::cos(angle), radius * std::sin(angle)};
            controllertest::SetLeaf(*tree->m_NodeArray[i + 1].Get(), b, 0, 1.0f);
        }
        FillPolarPairs(b, *root->m_Blend2dData.Get(), positions, kTreeLeaves);

        StateMachineConstant* machine = b.New<StateMachineConstant>();
        machine->m_MotionSetCount = 1;
        StateConstant* state = b.Records(machine->m_StateConstantArray, 1);
        b.Fill(state->m_BlendTreeConstantIndexArray, {0});
        b.Storage(state->m_BlendTreeConstantArray, 1)->Set(tree);
        // One entry more than there are leaves, so the end mark fits even when all 16 have weight.
        set = CreateBlendTreeWorkspaces(*machine, kTreeLeaves + 1, allocator);

        values = b.New<ValueArrayConstant>();
        // The last number of each entry is the index into m_FloatValues, which Run relies on when
        // it writes x to 0 and y to 1.
        b.Fill(values->m_ValueArray,
               {ValueConstant{kBenchX, 0, kFloatType, 0}, ValueConstant{kBenchY, 0, kFloatType, 1}});
        parameters = b.New<ValueArray>();
        b.Fill(parameters->m_FloatValues, {0.0f, 0.0f});
    }
    // Runs before the members are destroyed, so the allocator that made the set still exists.
    ~BenchTree() { DestroyBlendTreeWorkspaces(set, allocator); }

    void Run(benchmark::State& state, bool planar)
    {
        BlendTreeInput input{values, parameters, nullptr};
        // The input walks a spiral through both rings (1D: 0 to 15).
        static float xs[1000], ys[1000];
        // The inputs are computed ahead of the measured loop to keep the trigonometry out of the
        // timing. At k = 500 the planar radius is 1.1, and the 1D input is 7.5, halfway between
        // children 7 and 8.
        for (int k = 0; k < 1000; ++k)
        {
            const float s = static_cast<float>(k) * 0.001f;
            xs[k] = planar ? 2.2f * s * std::cos(25.0f * s) : 15.0f * s;
            ys[k] = planar ? 2.2f * s * std::sin(25.0f * s) : 0.0f;
        }
        uint64_t allocations = 0, runs = 0;
        for (auto _ : state)
        {
            // Sampled inside each iteration, so only allocations made during the evaluations are
            // counted.
            const uint64_t before = GetThreadAllocationCount();
            for (int i = 0; i < kTreeEvaluations; ++i)
            {
                parameters->m_FloatValues[0] = xs[i % 1000];
                parameters->m_FloatValues[1] = ys[i % 1000];
                EvaluateBlendTree(*tree, input, set->outputs[0], set->workspaces[0], nullptr);
            }
            allocations += GetThreadAllocationCount() - before;
            ++runs;
            // Keeps the result observable, so the compiler cannot drop the evaluations as unused.
            benchmark::DoNotOptimize(set->outputs[0].leaves[0].weight);
        }
        state.counters["allocations/run"] =
            benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(runs));
    }
};

void BM_BlendTree_Freeform2D16Leaves(benchmark::State& state)
{
    // Built before the benchmark loop starts, so set-up is not part of the measured time.
    BenchTree tree(kBlendTreeFreeformDirectional2D);
    tree.Run(state, true);
}
BENCHMARK(BM_BlendTree_Freeform2D16Leaves);

void BM_BlendTree_OneDimensional16Leaves(benchmark::State& state)
{
    BenchTree tree(kBlendTree1D);
    tree.Run(state, false);
}
BENCHMARK(BM_BlendTree_OneDimensional16Leaves);
}  // namespace
