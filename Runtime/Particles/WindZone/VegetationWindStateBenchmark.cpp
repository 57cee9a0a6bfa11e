/*
 * Times one step of many wind records against plain stores to the same output vectors, so the
 * difference shows what the wind arithmetic costs. Both benchmarks take their records from one
 * helper, called before the timed loop, so construction, SetTarget and the first Advance aren't
 * counted. Items are records, so the two rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Particles/WindZone/VegetationWindState.h"

namespace
{
const int kRecordCount = 10000;

std::vector<VegetationWindState> MakeRecords()
{
    std::vector<VegetationWindState> records(kRecordCount);
    for (int i = 0; i < kRecordCount; ++i)
    {
        VegetationWindState& record = records[i];
        record.strengthResponseTime = 0.5f;
        record.directionResponseTime = 1.0f;
        record.anchorDistanceScale = 1.0f;
        record.displacementScale = 1.0f;
        record.anchorBase = Vector3f(0.0f, 1.0f, 0.0f);
        record.offsetScale = 1.0f;
        record.globalDivisor = 2.0f;
        for (int p = 0; p < kVegetationWindPhaseCount; ++p)
            for (int k = 0; k < kVegetationWindStrengthSamples; ++k)
                record.phaseRates[p][k] = 0.5f + 0.1f * static_cast<float>(p + k);
        record.gustChance = 5.0f;
        record.gustStrengthA = 0.1f;
        record.gustStrengthB = 0.6f;
        record.gustHoldA = 0.2f;
        record.gustHoldB = 0.8f;
        record.gustRiseScale = 1.0f;
        record.gustFallScale = 1.5f;
        record.gustsEnabled = true;
        // The strengths run from 0.2 to about 0.7, so the records read different table intervals:
        // 0.2 x 9 = 1.8 up to 6.3. SetTarget comes before the first Advance, so both windows start
        // at -1 and have closed by time 0.
        record.SetTarget(Vector4f(0.6f, 0.0f, 0.8f, 0.2f + 0.00005f * static_cast<float>(i)));
        record.Advance(true, 0.0);
    }
    return records;
}

// One frame of 10,000 records: gust, blends, phases and the fifteen vectors.
void BM_VegetationWind_Advance10000(benchmark::State& state)
{
    std::vector<VegetationWindState> records = MakeRecords();
    double time = 0.0;
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        for (VegetationWindState& record : records)
            record.Advance(true, time);
        // Makes the compiler treat the records as read, so it can't drop their stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRecordCount);
}
BENCHMARK(BM_VegetationWind_Advance10000);

// The baseline: the same records' sixty output floats written by a plain loop.
void BM_VegetationWind_WriteOutputs10000(benchmark::State& state)
{
    std::vector<VegetationWindState> records = MakeRecords();
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 1.0f;
        for (VegetationWindState& record : records)
        {
            for (Vector4f& output : record.outputs)
                output = Vector4f(value, value, value, value);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRecordCount);
}
BENCHMARK(BM_VegetationWind_WriteOutputs10000);
}
