// Loading a stored controller blob of 200 states (each with two transitions
// on a trigger and a 1D blend tree of two clips) into a fresh chained
// allocator, against copying the same stored bytes as one block. The load
// does what the stored form asks for: every record (state, transitions and
// their conditions, tree nodes, thresholds, offset arrays) is a record of
// its own from the chained allocator, read field by field with its offsets
// made to point at their records, and the whole constant is validated
// before use; the copy touches each byte once (about 100 times less work).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace motari::animation;

namespace
{
constexpr uint32_t kStateCount = 200;

struct BenchmarkControllerHolder
{
    motari::memory::ChainedAllocator allocator{4096};
    ControllerConstant* root = nullptr;
    uint32_t size = 0;

    static const char* GetTypeString() { return "ControllerHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferControllerBlob(root, size, transfer, allocator);
    }
};

const std::vector<uint8_t>& StoredStates()
{
    static const std::vector<uint8_t> bytes = [] {
        BenchmarkControllerHolder holder;
        controllertest::ControllerBuilder b(holder.allocator);
        ControllerConstant* controller = controllertest::BuildSmallController(holder.allocator);
        StateMachineConstant* machine = controller->m_StateMachineArray[0].Get();
        b.Records(machine->m_StateConstantArray, kStateCount);
        for (uint32_t s = 0; s < kStateCount; ++s)
        {
            StateConstant* state = machine->m_StateConstantArray[s].Get();
            state->m_NameID = 0x5000 + s;
            b.Records(state->m_TransitionConstantArray, 2);
            for (uint32_t t = 0; t < 2; ++t)
            {
                TransitionConstant* transition = state->m_TransitionConstantArray[t].Get();
                transition->m_DestinationState = (s + 1 + t) % kStateCount;
                b.Records(transition->m_ConditionConstantArray, 1)->m_EventID = controllertest::kHopID;
            }
            b.Fill(state->m_BlendTreeConstantIndexArray, {0});
            BlendTreeConstant* tree = b.Records(state->m_BlendTreeConstantArray, 1);
            b.Records(tree->m_NodeArray, 3);
            BlendTreeNodeConstant* root = tree->m_NodeArray[0].Get();
            root->m_BlendEventID = controllertest::kSpeedID;
            b.Fill(root->m_ChildIndices, {1u, 2u});
            root->m_Blend1dData.Set(b.New<Blend1dDataConstant>());
            b.Fill(root->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
            controllertest::SetLeaf(*tree->m_NodeArray[1].Get(), b, 0, 1.0f);
            controllertest::SetLeaf(*tree->m_NodeArray[2].Get(), b, 1, 0.5f);
        }
        holder.root = controller;
        return serializetest::WriteBytes(holder);
    }();
    return bytes;
}

void BM_AnimatorController_Load200States(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = StoredStates();
    for (auto _ : state)
    {
        BenchmarkControllerHolder holder;
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        holder.Transfer(transfer);
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(holder.root);
        if (ValidateControllerConstant(*holder.root, controllertest::kSmallControllerClipCount) != nullptr)
            state.SkipWithError("the loaded controller does not validate");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_AnimatorController_Load200States);

void BM_AnimatorController_CopyBytes200States(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = StoredStates();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        transfer.ReadDirect(copy.data(), copy.size());
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_AnimatorController_CopyBytes200States);
}  // namespace
