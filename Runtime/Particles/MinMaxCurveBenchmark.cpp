/*
 * Times three ways of evaluating one three-key curve at 100000 evenly spaced times: the prebuilt
 * polynomial read directly, the general evaluation with its mode test, and the keyframe curve
 * times the scalar. MakeThreeKeyCurve builds the same curve for each benchmark before the timed
 * loop starts, and the item count turns the results into comparable rates per evaluation.
 */
#include <benchmark/benchmark.h>

#include "Runtime/Particles/MinMaxCurve.h"

namespace
{
const int kEvaluations = 100000;

MinMaxCurve MakeThreeKeyCurve()
{
    MinMaxCurve curve;
    Keyframe keys[3] = { Keyframe(0.0f, 0.0f), Keyframe(0.35f, 1.5f), Keyframe(1.0f, 0.25f) };
    keys[0].outSlope = 2.0f;
    keys[1].inSlope = keys[1].outSlope = -0.5f;
    keys[2].inSlope = -1.0f;
    curve.maxCurve.Assign(keys, keys + 3);
    curve.scalar = 2.0f;
    curve.minMaxState = kMMCCurve;
    // Comes after the keys, scalar and mode are set. The first benchmark reads maxPolynomial
    // directly, with no check that it was built.
    curve.BuildPolynomials();
    return curve;
}

// Particles of every age in one pass: times sweep 0..1 as a buffer's ages do.
// The polynomial form as the curve-mode particle loops read it.
void BM_MinMaxCurve_Polynomial100000(benchmark::State& state)
{
    MinMaxCurve curve = MakeThreeKeyCurve();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kEvaluations; ++i)
            sum += curve.maxPolynomial.Evaluate(static_cast<float>(i) * (1.0f / kEvaluations));
        // Keeps the sum observable, or the optimizer could drop the whole loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_MinMaxCurve_Polynomial100000);

// The general evaluation (mode test, both polynomials blended by the draw).
void BM_MinMaxCurve_GeneralEvaluate100000(benchmark::State& state)
{
    MinMaxCurve curve = MakeThreeKeyCurve();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kEvaluations; ++i)
            sum += curve.Evaluate(static_cast<float>(i) * (1.0f / kEvaluations), 0.5f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_MinMaxCurve_GeneralEvaluate100000);

// The keyframe curve does not hold the scalar, so it is multiplied in by hand.
void BM_MinMaxCurve_AnimationCurve100000(benchmark::State& state)
{
    MinMaxCurve curve = MakeThreeKeyCurve();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kEvaluations; ++i)
            sum += curve.maxCurve.Evaluate(static_cast<float>(i) * (1.0f / kEvaluations)) * curve.scalar;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_MinMaxCurve_AnimationCurve100000);
}
