// The time manager's look-up, which engine code makes every frame in many
// places: GetTimeManagerPtr against reading the manager context's slot it
// answers from (the same slot, without the check that the object there is a
// time manager).
#include <benchmark/benchmark.h>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
const int kLookups = 1000;

class TimeSlot
{
public:
    TimeSlot()
    {
        basetest::EnsureObjectCore();
        m_Previous = GetManagerContext().GetManager(ManagerContext::kTimeManager);
        m_Interface = GetTimeManagerInterface();
        m_Time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, m_Time);
    }
    ~TimeSlot()
    {
        GetManagerContext().SetManager(ManagerContext::kTimeManager, m_Previous);
        delete m_Time;
        SetTimeManagerInterface(m_Interface);
    }

private:
    TimeManager* m_Time;
    Object* m_Previous;
    TimeManagerInterface* m_Interface;
};

void BM_TimeManager_GetTimeManagerPtr(benchmark::State& state)
{
    TimeSlot slot;
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(GetTimeManagerPtr());
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_TimeManager_GetTimeManagerPtr);

void BM_TimeManager_ManagerSlotRead(benchmark::State& state)
{
    TimeSlot slot;
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(GetManagerContext().GetManager(ManagerContext::kTimeManager));
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_TimeManager_ManagerSlotRead);
}  // namespace
