// The playable handles from a script's side over the director's natives:
//
// - an input's weight read through Playable.GetInputWeight (the wrapper's
//   slot, the native body's handle check against the record's version, the
//   index against the input count) against Playable::GetInputWeight on the
//   node itself, 1,000 reads over the 64 inputs of a generic mixer;
// - all 64 inputs of a 64-input node set from 64 sources through
//   AnimationPlayable.SetInputs, whose bounds check compares the index with
//   the input count, against the same steps with a bounds check that
//   gathers the inputs into an array first (one array and count input reads
//   per index).
#include <benchmark/benchmark.h>

#include <vector>

#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "Runtime/ScriptingAPI/Testing/PlayableHandleSequence.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
namespace director = QuarnEngine::Experimental::Director;

const int kPlayableBenchInputs = 64;
const int kWeightReads = 1000;

bool StartPlayables()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        if (mr::ImageLoad("QuarnEngine.dll") == nullptr || DirectorScheduler::GetPtr() == nullptr)
            return false;
        mr::RegisterAssembly("PlayableBenchmarks.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<playablehandletest::HandleSequence>();
            assembly.Add<playablehandletest::HandleSequenceEnumerator>();
        });
        return mr::ImageLoad("PlayableBenchmarks") != nullptr;
    }();
    return ready;
}

::Playable* NodeOf(director::Playable handle)
{
    return static_cast<HandleNode*>(handle.m_Handle)->node;
}

// A generic mixer with 64 inputs (each source a mixer of its own, or empty),
// and the sources; all destroyed with it.
struct MixerWorld
{
    explicit MixerWorld(bool withSources)
    {
        mixer = director::GenericMixerPlayable::Create().handle;
        for (int i = 0; i < kPlayableBenchInputs; ++i)
        {
            const director::Playable source = director::GenericMixerPlayable::Create().handle;
            sources.push_back(source);
            if (withSources)
            {
                director::Playable::Connect(source, mixer, -1, -1);
                mixer.SetInputWeight(i, static_cast<float>(i) / kPlayableBenchInputs);
            }
            else
                director::Playable::Connect(director::Playable{nullptr, kNewHandleVersion}, mixer, -1, -1);
        }
    }
    ~MixerWorld()
    {
        for (const director::Playable& source : sources)
            if (source.IsValid().IsTrue())
                source.Destroy();
        mixer.Destroy();
        DirectorScheduler::Get().RunPhase(0);
    }

    director::Playable mixer;
    std::vector<director::Playable> sources;
};

void BM_Playable_GetInputWeightThroughWrapper(benchmark::State& state)
{
    if (!StartPlayables())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    MixerWorld world(true);
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kWeightReads; ++i)
            sum += world.mixer.GetInputWeight(i % kPlayableBenchInputs);
        benchmark::DoNotOptimize(sum);
    }
    if (world.mixer.GetInputWeight(1) != NodeOf(world.mixer)->GetInputWeight(1))
        state.SkipWithError("the wrapper read another weight");
    state.SetItemsProcessed(state.iterations() * kWeightReads);
}
BENCHMARK(BM_Playable_GetInputWeightThroughWrapper);

void BM_Playable_GetInputWeightOnTheNode(benchmark::State& state)
{
    if (!StartPlayables())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    MixerWorld world(true);
    const ::Playable* node = NodeOf(world.mixer);
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kWeightReads; ++i)
            sum += node->GetInputWeight(i % kPlayableBenchInputs);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kWeightReads);
}
BENCHMARK(BM_Playable_GetInputWeightOnTheNode);

// The bounds check that gathers the inputs to learn their number.
void CheckBoundsGathering(director::Playable self, int32_t index)
{
    if (index < 0 || index >= self.GetInputs()->length)
        mr::RaiseIndexOutOfRange();
}

// SetInputs' steps with the gathering check.
bool SetInputsGathering(director::Playable self, System::Collections::IEnumerable* sources)
{
    for (int32_t index = 0; index < self.get_inputCount(); ++index)
    {
        CheckBoundsGathering(self, index);
        director::Playable target = self;
        director::Playables::INTERNAL_CALL_DisconnectInternal(target, index);
    }
    const auto* enumerable = mr::InterfaceTableOf<System::Collections::IEnumerableVTable>(
        sources, mr::ClassOf<System::Collections::IEnumerable>());
    ManagedObject* enumerator = enumerable->GetEnumerator(sources);
    const auto* steps =
        mr::InterfaceTableOf<System::Collections::IEnumeratorVTable>(enumerator, mr::ClassOf<System::Collections::IEnumerator>());
    bool connected = false;
    int32_t index = 0;
    while (steps->MoveNext(enumerator).IsTrue())
    {
        const director::Playable source =
            *static_cast<const director::Playable*>(mr::ObjectUnboxChecked(steps->get_Current(enumerator), mr::ClassOf<director::Playable>()));
        connected = director::Playable::Connect(source, self, -1, index < self.get_inputCount() ? index : -1).IsTrue() || connected;
        CheckBoundsGathering(self, index);
        director::Playable target = self;
        director::Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(target, index, 1.0f);
        ++index;
    }
    mr::InterfaceTableOf<System::IDisposableVTable>(enumerator, mr::ClassOf<System::IDisposable>())->Dispose(enumerator);
    for (; index < self.get_inputCount(); ++index)
    {
        CheckBoundsGathering(self, index);
        director::Playable target = self;
        director::Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(target, index, 0.0f);
    }
    return connected;
}

void BM_Playables_SetInputs64_CountCheck(benchmark::State& state)
{
    if (!StartPlayables())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    MixerWorld world(false);
    System::Collections::IEnumerable* sources = playablehandletest::HandleSequence::New(world.sources);
    const director::AnimationPlayable target{world.mixer};
    for (auto _ : state)
        benchmark::DoNotOptimize(target.SetInputs(sources));
    state.SetItemsProcessed(state.iterations() * kPlayableBenchInputs);
}
BENCHMARK(BM_Playables_SetInputs64_CountCheck);

void BM_Playables_SetInputs64_GatheringCheck(benchmark::State& state)
{
    if (!StartPlayables())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    MixerWorld world(false);
    System::Collections::IEnumerable* sources = playablehandletest::HandleSequence::New(world.sources);
    for (auto _ : state)
        benchmark::DoNotOptimize(SetInputsGathering(world.mixer, sources));
    state.SetItemsProcessed(state.iterations() * kPlayableBenchInputs);
}
BENCHMARK(BM_Playables_SetInputs64_GatheringCheck);
}  // namespace
