// Setting all 64 inputs of a 64-input node from 64 sources through
// AnimationPlayable.SetInputs, whose bounds check compares the index with the
// input count, against the same steps with a bounds check that gathers the
// inputs into an array first (one array and count input reads per index).
// Both run over the stand-in director of the tests.
#include <benchmark/benchmark.h>

#include <vector>

#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "ScriptingAPI/Testing/PlayableStandIn.h"

namespace
{
namespace director = QuarnEngine::Experimental::Director;

// Serves as the target's input count and the number of sources, so each source meets an existing
// input and none is appended.
const int kPlayableBenchInputs = 64;

bool StartPlayables()
{
    // Both benchmarks call this, but the runtime starts once per process; a failed start is
    // remembered and not tried again.
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr) || mr::ImageLoad("QuarnEngine") == nullptr)
            return false;
        mr::RegisterAssembly("PlayableBenchmarks.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<playabletest::HandleSequence>();
            assembly.Add<playabletest::HandleSequenceEnumerator>();
        });
        if (mr::ImageLoad("PlayableBenchmarks") == nullptr)
            return false;
        // The director goes in last, once both assemblies are loaded.
        playabletest::StandInDirector::Instance().Install();
        return true;
    }();
    return ready;
}

// The bounds check that gathers the inputs to learn their number.
void CheckBoundsGathering(director::Playable self, int32_t index)
{
    // One SetInputsGathering call runs this check 64 times while disconnecting and 64 times while
    // setting weights; at 64 inputs gathered per check that makes 8192 input reads.
    if (index < 0 || index >= self.GetInputs()->length)
        mr::RaiseIndexOutOfRange();
}

// SetInputs' steps with the gathering check.
bool SetInputsGathering(director::Playable self, System::Collections::IEnumerable* sources)
{
    // Old connections are cut before the walk, so that sources connected by the previous iteration
    // do not linger.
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
        // Connect stands left of the ||, so it runs for every source even after one has succeeded.
        // Past the current count the index becomes -1, which lets the director choose the input.
        connected = director::Playable::Connect(source, self, -1, index < self.get_inputCount() ? index : -1).IsTrue() || connected;
        // Checked after Connect, because an input that Connect appended does not exist before it.
        CheckBoundsGathering(self, index);
        director::Playable target = self;
        director::Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(target, index, 1.0f);
        ++index;
    }
    mr::InterfaceTableOf<System::IDisposableVTable>(enumerator, mr::ClassOf<System::IDisposable>())->Dispose(enumerator);
    // Continues at the first input without a source and sets its weight to zero; with 64 sources
    // for 64 inputs it has nothing to do.
    for (; index < self.get_inputCount(); ++index)
    {
        CheckBoundsGathering(self, index);
        director::Playable target = self;
        director::Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(target, index, 0.0f);
    }
    return connected;
}

// The node and the sequence of sources that a benchmark works on. Building them resets the shared
// director and destroying them resets it again, so neither benchmark sees the other's nodes.
struct SetAllWorld
{
    director::AnimationPlayable target;
    System::Collections::IEnumerable* sources;

    SetAllWorld()
    {
        playabletest::StandInDirector& standIn = playabletest::StandInDirector::Instance();
        standIn.Reset();
        target = director::AnimationPlayable{standIn.CreateNode(kPlayableBenchInputs)};
        std::vector<director::Playable> handles;
        // The sources have no inputs of their own, as they are just connected and never evaluated.
        for (int i = 0; i < kPlayableBenchInputs; ++i)
            handles.push_back(standIn.CreateNode(0));
        sources = playabletest::HandleSequence::New(handles);
    }
    ~SetAllWorld() { playabletest::StandInDirector::Instance().Reset(); }
};

void BM_Playables_SetInputs64_CountCheck(benchmark::State& state)
{
    // After SkipWithError the function has to return before the world is built, since that needs
    // the running runtime.
    if (!StartPlayables())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Built ahead of the loop, so that making 65 nodes is not part of the measured time.
    SetAllWorld world;
    // The first iteration meets empty inputs; later ones disconnect what the one before connected.
    // DoNotOptimize keeps the result in use.
    for (auto _ : state)
        benchmark::DoNotOptimize(world.target.SetInputs(world.sources));
    // Counts inputs, not calls, so the reported rate is per input set.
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
    // Same setup as in the other benchmark, which leaves the steps inside the loop as the
    // difference between the two.
    SetAllWorld world;
    for (auto _ : state)
        benchmark::DoNotOptimize(SetInputsGathering(world.target.handle, world.sources));
    state.SetItemsProcessed(state.iterations() * kPlayableBenchInputs);
}
BENCHMARK(BM_Playables_SetInputs64_GatheringCheck);
}  // namespace
