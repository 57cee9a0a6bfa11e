// Merging the bindings of 50 clips of 200 curves each into one clip set
// (merge, order, per-clip maps, value layout) against sorting the same
// 10,000 bindings alone; writing back 5,000 unchanged float values through
// an animator binding set (no change reported, nobody told) against a plain
// loop storing the same values through the same addresses.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Animation/Bindings/AnimatorBindingSet.h"
#include "Runtime/Animation/Bindings/ClipSetBindings.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Evaluation/Testing/TestClipBuilder.h"
#include "Runtime/Lighting/Lights/Testing/LightWorld.h"

namespace
{
const int kClipCount = 50;
const int kWriteBackValues = 5000;

// Owns the world that makes the clips, and keeps raw pointers to them. The world is declared
// first, so it is constructed before the constructor body uses it.
struct ClipSetScene
{
    lightstest::LightWorld world;
    std::vector<AnimationClip*> clips;
    std::vector<GenericBinding> all;

    ClipSetScene()
    {
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        // The ranges are built after both classes are registered, so that they take them into
        // account.
        ClassRegistry::BuildDerivedRanges();
        // 50 positions (150 curves) and 50 floats per clip over 120 shared
        // paths, so that neighbouring clips share most of their bindings.
        for (int c = 0; c < kClipCount; ++c)
        {
            AnimationClip* clip = world.Make<AnimationClip>(kMemAnimation);
            for (int k = 0; k < 50; ++k)
            {
                GenericBinding position;
                // Each clip starts three bones after the one before: clip 0 uses bones 0 to 49,
                // clip 1 bones 3 to 52, so 47 of 50 are shared. Clip 24 starts at 72 and wraps
                // round to bones 0 and 1.
                position.path = AnimationNameHash(("Bone" + std::to_string((c * 3 + k) % 120)).c_str());
                position.attribute = 1;
                position.classID = 4;
                clip->m_ClipBindingConstant.genericBindings.push_back(position);
            }
            for (int k = 0; k < 50; ++k)
            {
                GenericBinding value;
                value.path = AnimationNameHash(("Bone" + std::to_string((c * 3 + k) % 120)).c_str());
                value.attribute = AnimationNameHash("m_Intensity");
                value.classID = CLASS_Light;
                clip->m_ClipBindingConstant.genericBindings.push_back(value);
            }
            evaltest::ClipDescription description;
            description.denseFrames = 1;
            // Must equal the curves the bindings stand for: 50 positions of three curves and 50
            // floats make 200. As they are all dense, no binding reaches the constant range and
            // the merge treats each one as animated.
            description.denseCurves = 200;
            description.denseSamples.assign(200, 0.0f);
            clip->SetMuscleClip(evaltest::BuildClip(clip->GetBlobAllocator(), description), 4096);
            clips.push_back(clip);
            all.insert(all.end(), clip->m_ClipBindingConstant.genericBindings.begin(),
                       clip->m_ClipBindingConstant.genericBindings.end());
        }
    }
};

void BM_ClipSetBindings_Merge50Clips200Curves(benchmark::State& state)
{
    ClipSetScene scene;
    motari::memory::MotariAllocator allocator(kMemAnimation);
    uint32_t merged = 0;
    for (auto _ : state)
    {
        // Building and destroying both fall inside the timed loop, so the allocator's work is part
        // of the result.
        motari::animation::ClipSetBindings* bindings =
            motari::animation::BuildClipBindings(scene.clips.data(), kClipCount, allocator);
        merged = bindings->transformCount + bindings->floatCount;
        motari::animation::DestroyClipSetBindings(bindings, allocator);
    }
    // Reports the merged entries, not the input: 120 bones with a position and a float each come
    // to 240.
    state.counters["entries"] = merged;
    state.SetItemsProcessed(state.iterations() * kClipCount * 200);
}
BENCHMARK(BM_ClipSetBindings_Merge50Clips200Curves)->Unit(benchmark::kMicrosecond);

void BM_ClipSetBindings_SortBindingsAlone50Clips(benchmark::State& state)
{
    ClipSetScene scene;
    for (auto _ : state)
    {
        // A fresh copy for each iteration, since sorting an already sorted array would measure
        // something else. The copy is therefore timed too.
        std::vector<GenericBinding> sorted = scene.all;
        std::sort(sorted.begin(), sorted.end(), [](const GenericBinding& a, const GenericBinding& b) {
            return a.path != b.path ? a.path < b.path : a.attribute < b.attribute;
        });
        benchmark::DoNotOptimize(sorted.data());
    }
    // Counted in curves like the merge, so both item rates divide by the same 10,000.
    state.SetItemsProcessed(state.iterations() * kClipCount * 200);
}
BENCHMARK(BM_ClipSetBindings_SortBindingsAlone50Clips)->Unit(benchmark::kMicrosecond);

// The curves point into fields and the set points into curves, so neither vector may be resized
// after construction, and a copied scene would still refer to the first one's memory.
struct WriteBackScene
{
    std::vector<float> fields = std::vector<float>(kWriteBackValues, 0.5f);
    std::vector<BoundCurve> curves = std::vector<BoundCurve>(kWriteBackValues);
    motari::memory::MotariAllocator allocator{kMemAnimation};
    motari::animation::ValueArrayConstant* constant = nullptr;
    motari::animation::ValueArray* values = nullptr;
    motari::animation::AnimatorBindingSet set{};

    WriteBackScene()
    {
        for (int i = 0; i < kWriteBackValues; ++i)
        {
            curves[i].target = &fields[i];
            curves[i].type = kBoundCurveFloat;
        }
        constant = motari::animation::CreateValueArrayConstant(motari::animation::kFloatType, kWriteBackValues,
                                                               allocator);
        values = motari::animation::CreateValueArray(*constant, allocator);
        // Equal to what fields already holds. With any other number the first pass would store
        // changes and no longer measure the unchanged case.
        for (int i = 0; i < kWriteBackValues; ++i)
            values->m_FloatValues[i] = 0.5f;
        set.floatCount = kWriteBackValues;
        set.floatCurves = curves.data();
    }
    // The body runs before the members are destroyed, so the allocator is still alive for both
    // calls.
    ~WriteBackScene()
    {
        motari::animation::DestroyValueArray(values, allocator);
        motari::animation::DestroyValueArrayConstant(constant, allocator);
    }
};

void BM_AnimatorBindingSet_WriteBack5000UnchangedFloats(benchmark::State& state)
{
    WriteBackScene scene;
    for (auto _ : state)
    {
        // Fields and values stay equal throughout, so each pass takes the same unchanged path.
        motari::animation::WriteFloatValues(scene.set, *scene.values);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWriteBackValues);
}
BENCHMARK(BM_AnimatorBindingSet_WriteBack5000UnchangedFloats)->Unit(benchmark::kMicrosecond);

void BM_AnimatorBindingSet_PlainStore5000Floats(benchmark::State& state)
{
    WriteBackScene scene;
    for (auto _ : state)
    {
        // Goes through the same target pointers as the write-back, which leaves the comparing and
        // reporting as the difference between the two.
        for (int i = 0; i < kWriteBackValues; ++i)
            *static_cast<float*>(scene.curves[i].target) = scene.values->m_FloatValues[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWriteBackValues);
}
BENCHMARK(BM_AnimatorBindingSet_PlainStore5000Floats)->Unit(benchmark::kMicrosecond);
}  // namespace
