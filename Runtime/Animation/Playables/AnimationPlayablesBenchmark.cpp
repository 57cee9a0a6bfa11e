// A two-layer tree of eight clips (a layer mixer over two mixers of four
// clip playables each, the second layer additive) evaluated 1,000 times
// against the same eight clips sampled alone 1,000 times (the tree's
// sampling share without its mapping and blending). Each clip has 40
// streamed curves: 4 positions, 4 quaternions and 12 floats. The
// "allocations/run" counter counts what a run of the tree asked the memory
// manager for besides its TempAlloc temporaries: 0.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Playables/Testing/PlayableTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

using namespace playabletest;

namespace
{
// Both benchmarks step through this many time values in one iteration, so their reported times
// compare directly.
constexpr int kEvaluations = 1000;
constexpr int kClips = 8;
constexpr uint32_t kPositions = 4, kQuaternions = 4, kFloats = 12;
// A position takes three curves and a quaternion four, so 4 * 3 + 4 * 4 + 12 = 40. ClipMaps()
// numbers the curves by the same arithmetic and must change with it.
constexpr uint32_t kCurves = kPositions * 3 + kQuaternions * 4 + kFloats;

// Gives a benchmark its own class tables, scheduler and clips, and puts the earlier tables back
// when it ends.
struct ClipWorld
{
    ClassRegistryTables* tables = nullptr;
    ClassRegistryTables* previous = nullptr;
    std::vector<AnimationClip*> clips;

    ClipWorld()
    {
        // The runtime is initialised just once per process: the second benchmark finds the
        // instance ID map and skips this.
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        tables = ClassRegistry::CreateTables();
        // The exchange returns the tables that were active, which the destructor needs to restore
        // them.
        previous = ClassRegistry::ExchangeTables(tables);
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        // The ranges are built from the registered classes, so both registrations come first, and
        // objects are created after it.
        ClassRegistry::BuildDerivedRanges();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        for (int c = 0; c < kClips; ++c)
        {
            AnimationClip* clip = static_cast<AnimationClip*>(ClassRegistry::CreateObject(
                CLASS_AnimationClip, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
            std::vector<float> slopes, offsets;
            for (uint32_t k = 0; k < kCurves; ++k)
            {
                // Slopes differ by curve and by clip: curve 39 of clip 7 rises by 0.46, curve 0 of
                // clip 0 stays flat. Offsets cycle through 0 to 4.
                slopes.push_back(0.01f * static_cast<float>(k + c));
                offsets.push_back(static_cast<float>(k % 5));
            }
            SetLinearCurves(clip, slopes, offsets, 10.0f, true);
            clips.push_back(clip);
        }
    }
    ~ClipWorld()
    {
        // The clips go while the tables they were created under are still active.
        for (AnimationClip* clip : clips)
            DeleteObject(clip);
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        // The old tables are made active before the private ones are destroyed, so the active
        // tables are not the freed ones.
        ClassRegistry::ExchangeTables(previous);
        ClassRegistry::DestroyTables(tables);
    }
};

CurveMaps ClipMaps()
{
    CurveMaps maps;
    // One running index hands out the curves: positions start at 0, 3, 6 and 9, quaternions at 12,
    // 16, 20 and 24, floats take 28 to 39.
    int16_t curve = 0;
    for (uint32_t i = 0; i < kPositions; ++i, curve += 3)
        maps.positions.push_back(curve);
    for (uint32_t i = 0; i < kQuaternions; ++i, curve += 4)
    {
        maps.quaternions.push_back(curve);
        // Eulers and orders get one entry per quaternion, keeping the three lists the same length.
        maps.eulers.push_back(-1);
        maps.orders.push_back(0);
    }
    for (uint32_t i = 0; i < kFloats; ++i, ++curve)
        maps.floats.push_back(curve);
    return maps;
}

void BM_AnimationPlayables_TwoLayerTree8Clips(benchmark::State& state)
{
    ClipWorld clips;
    Layout layout;
    layout.positions = kPositions;
    layout.quaternions = kQuaternions;
    layout.floats = kFloats;
    uint64_t allocations = 0;
    uint64_t runs = 0;
    {
        // The inner scope destroys the tree before the clips its leaves point to.
        TreeWorld world(layout, kClips);
        AnimationLayerMixerPlayable* layers = world.Node<AnimationLayerMixerPlayable>();
        std::vector<AnimationClipPlayable*> leaves;
        for (int layer = 0; layer < 2; ++layer)
        {
            AnimationMixerPlayable* mixer = world.Node<AnimationMixerPlayable>();
            TreeWorld::Input(layers, mixer, layer == 0 ? 1.0f : 0.5f);
            for (int k = 0; k < 4; ++k)
            {
                // Layer 0 takes clips 0 to 3 and layer 1 takes 4 to 7, so no clip is shared
                // between leaves.
                const int c = layer * 4 + k;
                world.BindClip(static_cast<uint32_t>(c), clips.clips[c], ClipMaps());
                AnimationClipPlayable* leaf = world.Node<AnimationClipPlayable>();
                leaf->SetClip(clips.clips[c]);
                TreeWorld::Input(mixer, leaf, 0.25f);
                leaves.push_back(leaf);
            }
        }
        // Layer 1 has an info to set because both mixers are connected by now.
        layers->GetLayerInfo(1).additive = true;
        world.AllocateTree(layers);
        // One evaluation before the loop keeps first-time work out of the timing and the counter.
        world.Evaluate(layers);

        for (auto _ : state)
        {
            // Subtracting the temporaries on both sides leaves the growth of the other allocations
            // alone.
            const uint64_t before = GetThreadAllocationCount() - GetEvaluationTempAllocationCount();
            for (int i = 0; i < kEvaluations; ++i)
            {
                const double time = 0.016 * i;
                for (AnimationClipPlayable* leaf : leaves)
                    leaf->SetTime(time);
                world.Evaluate(layers);
            }
            allocations += GetThreadAllocationCount() - GetEvaluationTempAllocationCount() - before;
            ++runs;
            benchmark::DoNotOptimize(world.output->values->m_FloatValues[0]);
        }
    }
    // Averages over the iterations, whose number the benchmark library chooses.
    state.counters["allocations/run"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(runs));
}
BENCHMARK(BM_AnimationPlayables_TwoLayerTree8Clips);

void BM_AnimationPlayables_EightClipsSampledAlone(benchmark::State& state)
{
    ClipWorld clips;
    motari::memory::MotariAllocator allocator(kMemAnimation);
    std::vector<ClipSamplingState*> states;
    std::vector<ClipValueBuffer*> buffers;
    for (AnimationClip* clip : clips.clips)
    {
        const Clip& curves = *clip->ValidMuscleClip()->m_Clip.Get();
        states.push_back(CreateClipSamplingState(curves, GetClipCurveCount(*clip->ValidMuscleClip()), allocator));
        buffers.push_back(CreateClipValueBuffer(curves, allocator));
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kEvaluations; ++i)
        {
            const float time = 0.016f * static_cast<float>(i);
            // Steps through the same times as the tree, 0 to 15.984, with all eight clips sampled
            // at each.
            for (int c = 0; c < kClips; ++c)
                SampleClipAtTime(*clips.clips[c]->ValidMuscleClip()->m_Clip.Get(), time, *states[c], *buffers[c]);
        }
        benchmark::DoNotOptimize(buffers[0]->values[0]);
    }
    // States and buffers return to the allocator that made them, before the clips are destroyed at
    // the end of the function.
    for (int c = 0; c < kClips; ++c)
    {
        DestroyClipValueBuffer(buffers[c], allocator);
        DestroyClipSamplingState(states[c], allocator);
    }
}
BENCHMARK(BM_AnimationPlayables_EightClipsSampledAlone);
}  // namespace
