// A bool parameter set from a script's side: Animator.SetBool (name) through
// its wrapper (the internal call's slot, the animator unwrapped, the name
// converted to UTF-8 and hashed, every controller playable of the animator
// asked) against SetBool on the animator's controller playable with the
// hash, on the hopper of the animator's tests with a one-layer controller
// that has the bool.
#include <benchmark/benchmark.h>

#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/ManagedAnimator.h"

namespace animatortest
{
const char* const kTestAssemblyName = "AnimatorBenchmarks.dll";

void RegisterTestAssembly()
{
    RegisterAllInternalCalls();
    mr::RegisterAssembly(kTestAssemblyName, [](mr::AssemblyBuilder&) {});
}
}  // namespace animatortest

namespace
{
const int kSetBoolCalls = 1000;

// The animator's test world, made outside a test: the hopper whose
// controller has the bool "Ready".
class SetBoolWorld : public animatortest::AnimatorTest
{
public:
    SetBoolWorld()
    {
        SetUp();
        Transform* hopper = MakeNode("Hopper");
        Transform* sprite = MakeNode("HopSprite", hopper);
        Sprite* first = MakeSprite("Quadrants");
        Sprite* second = MakeSprite("QuadrantsRed");
        AddSpriteRenderer(*sprite, first);
        AnimationClip* clip = MakeClip(animatortest::HopClipDesc(first->GetInstanceID(), second->GetInstanceID()));
        ControllerDesc desc;
        desc.name = "Ready";
        desc.parameters = {{"Ready", 4}};
        ControllerLayerDesc layer;
        layer.states = {ControllerStateDesc{"Hop", 0, 1.0f, true, {}}};
        desc.layers = {layer};
        desc.clips = {clip};
        animator = AddAnimator(*hopper, MakeController(desc));
    }
    ~SetBoolWorld() override { TearDown(); }
    void TestBody() override {}

    Animator* animator = nullptr;
};
}  // namespace

static void BM_Animator_SetBoolStringThroughWrapper(benchmark::State& state)
{
    SetBoolWorld world;
    QuarnEngine::Animator* managed = static_cast<QuarnEngine::Animator*>(ManagedWrapperForObject(world.animator));
    ManagedString* name = mr::StringFromUtf8("Ready");
    bool value = false;
    for (auto _ : state)
    {
        for (int i = 0; i < kSetBoolCalls; ++i)
        {
            value = !value;
            managed->SetBool(name, Bool::From(value));
        }
    }
    AnimatorControllerPlayable* own = world.animator->GetOwnControllerPlayable();
    bool read = false;
    if (own == nullptr || own->GetBool(static_cast<uint32_t>(Animator::StringToHash("Ready", 5)), read) != 1 || read != value)
        state.SkipWithError("the wrapper did not set the bool");
    state.SetItemsProcessed(state.iterations() * kSetBoolCalls);
}
BENCHMARK(BM_Animator_SetBoolStringThroughWrapper);

static void BM_Animator_SetBoolOnControllerPlayable(benchmark::State& state)
{
    SetBoolWorld world;
    AnimatorControllerPlayable* own = world.animator->GetOwnControllerPlayable();
    if (own == nullptr)
    {
        state.SkipWithError("no controller playable");
        return;
    }
    const uint32_t id = static_cast<uint32_t>(Animator::StringToHash("Ready", 5));
    bool value = false;
    int32_t result = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kSetBoolCalls; ++i)
        {
            value = !value;
            result |= own->SetBool(id, value);
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kSetBoolCalls);
}
BENCHMARK(BM_Animator_SetBoolOnControllerPlayable);
