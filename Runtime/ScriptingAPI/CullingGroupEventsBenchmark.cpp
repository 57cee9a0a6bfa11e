// The engine's dispatch of culling-group state changes to a script: 10,000
// event records through CullingGroup.SendEvents (the callback read again
// from the group for every record) against a plain loop invoking the same
// callable object with the same records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/ManagedCullingGroup.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
const int kRecords = 10000;

bool EnsureCullingRuntime()
{
    // The static initializer runs once, so a failed start is remembered and both benchmarks skip
    // without trying again.
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        return mr::ImageLoad("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

int32_t s_VisibleSeen = 0;

void CountVisible(QuarnEngine::CullingGroupEvent event)
{
    // Bit 0x80 marks a visible sphere. One pass over the records adds 4992: 39 full runs of 256
    // with 128 each, and none from the remainder.
    s_VisibleSeen += (event.m_ThisState & 0x80) != 0 ? 1 : 0;
}

std::vector<QuarnEngine::CullingGroupEvent> MakeRecords()
{
    std::vector<QuarnEngine::CullingGroupEvent> records(kRecords);
    // The states follow the bits of the index: record 127 goes from 0 to 0x80 and becomes visible,
    // record 255 goes from 0x80 to 0 and leaves. Bit 0x01 varies independently of visibility.
    for (int i = 0; i < kRecords; ++i)
        records[static_cast<size_t>(i)] = {i, static_cast<uint8_t>(i & 0x80), static_cast<uint8_t>((i + 1) & 0x81), {}};
    return records;
}

void BM_CullingGroup_PlainCallableLoop(benchmark::State& state)
{
    if (!EnsureCullingRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    const std::vector<QuarnEngine::CullingGroupEvent> records = MakeRecords();
    QuarnEngine::CullingGroupStateChanged* callback = mr::DelegateFromStatic<QuarnEngine::CullingGroupStateChanged>(&CountVisible);
    // Only a C++ local refers to the callback, so the strong handle keeps the collector from
    // reclaiming it during the loop. The handle is not released, so the callback stays for the
    // rest of the run.
    mr::GCHandleNewStrong(callback);
    for (auto _ : state)
    {
        for (const QuarnEngine::CullingGroupEvent& record : records)
            callback->Invoke(record);
        // Makes the counter's value observable, so the compiler can't discard the work that leads
        // to it.
        benchmark::DoNotOptimize(s_VisibleSeen);
    }
    // Counts records, not passes, so the rates of the two benchmarks compare directly.
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CullingGroup_PlainCallableLoop);

void BM_CullingGroup_SendEvents(benchmark::State& state)
{
    if (!EnsureCullingRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    std::vector<QuarnEngine::CullingGroupEvent> records = MakeRecords();
    QuarnEngine::CullingGroup* group = mr::New<QuarnEngine::CullingGroup>();
    // Rooting the group is enough for the callback as well, since the group's field refers to it.
    mr::GCHandleNewStrong(group);
    group->m_OnStateChanged = mr::DelegateFromStatic<QuarnEngine::CullingGroupStateChanged>(&CountVisible);
    for (auto _ : state)
    {
        quarnapi::CullingGroupSendEvents(group, records.data(), kRecords);
        benchmark::DoNotOptimize(s_VisibleSeen);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CullingGroup_SendEvents);
}  // namespace
