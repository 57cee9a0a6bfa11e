// The animator's frame for batches of 1, 50, 124 and 125 animators (the
// stack holds the lists of up to 124), each playing one looping clip that
// moves and scales the child below it: the update and the evaluate pass
// over the whole batch (one job group per pass), against the same animators
// run one at a time (a batch of one record each). 10 frames of 1/60 s a run;
// the graphs' times and state machines advance as the director's
// preparation advances them, outside the measured passes alike in both.
// The "allocations/run" counter counts what the main thread asked the
// memory manager for during a run, less the temporary blocks of the tree
// evaluations the main thread ran itself while it waited for a job group
// (the job threads' work is not counted either).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Bindings/BindingCache.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Tools/DataBuilder/Animation/ClipWriter.h"
#include "Tools/DataBuilder/Animation/ControllerWriter.h"

namespace
{
// Ten frames of 1/60 s move the graphs on by 1/6 s a run, so about six runs take the clip, which
// is one second long, through a full loop.
constexpr int kFramesPerRun = 10;
constexpr float kFrameDelta = 1.0f / 60.0f;

// The constructor installs a class registry, binding cache and director scheduler of its own,
// builds the scene and warms it up; the destructor takes this down in an order that keeps what is
// still referred to alive. The world owns the roots, the clip and the controller. The animators go
// with their roots, so m_Animators and the records hold plain pointers that are valid only while
// the roots live.
class AnimatorWorld
{
public:
    explicit AnimatorWorld(int count)
    {
        // The benchmark functions each make a world for each count in one process; a map that
        // already exists means the runtime was initialized before, and it is not done twice.
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        m_Tables = ClassRegistry::CreateTables();
        // The tables in use so far are kept, so that the destructor can put them back before it
        // destroys these.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        NamedObject::RegisterClass();
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        RuntimeAnimatorController::RegisterClass();
        AnimatorController::RegisterClass();
        Animator::RegisterClass();
        // The ranges come after the last registration, so that they take in all the classes above.
        ClassRegistry::BuildDerivedRanges();
        DestroyBindingCache();
        CreateBindingCache();
        InitializeAnimationModule();
        GameObject::InitializeClass();
        MessageHandler::Create();
        Behaviour::InitializeClass();
        AnimatorController::InitializeClass();
        Animator::InitializeClass();
        // Handlers are resolved once the InitializeClass calls have added theirs.
        GetMessageHandler().ResolveAll();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();

        ClipDesc desc;
        desc.name = "Sway";
        desc.stopTime = 1.0f;
        desc.loop = true;
        // The path has to match the name of the child made in the loop below, or the curves would
        // find no object to drive.
        desc.positions.push_back(ClipVectorCurveDesc{
            "Body", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {0.5f, Vector3f(1.0f, 0.5f, 0.0f)}, {1.0f, Vector3f()}}});
        // The first and last keys are equal, so the loop wraps from 1 s to 0 s without a jump in
        // scale.
        desc.scales.push_back(ClipVectorCurveDesc{
            "Body", {{0.0f, Vector3f(1.0f, 1.0f, 1.0f)}, {0.5f, Vector3f(1.5f, 1.5f, 1.0f)}, {1.0f, Vector3f(1.0f, 1.0f, 1.0f)}}});
        m_Clip = Make<AnimationClip>();
        WriteAnimationClip(desc, *m_Clip);
        m_Clip->AwakeFromLoad(kAwakeFromLoadDefault);
        ControllerDesc controllerDesc;
        controllerDesc.name = "Swayer";
        ControllerLayerDesc layer;
        layer.states = {ControllerStateDesc{"Sway", 0, 1.0f, true, {}}};
        controllerDesc.layers = {layer};
        controllerDesc.clips = {m_Clip};
        m_Controller = Make<AnimatorController>();
        WriteAnimatorController(controllerDesc, *m_Controller);
        m_Controller->AwakeFromLoad(kAwakeFromLoadDefault);

        m_Batch.set_memory_label(kMemDynamicArray);
        for (int i = 0; i < count; ++i)
        {
            GameObject* root = CreateGameObject(("Swayer" + std::to_string(i)).c_str(), "Transform", nullptr);
            GameObject* body = CreateGameObject("Body", "Transform", nullptr);
            body->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>(), Transform::kLocalPositionStays);
            m_Roots.push_back(root);
            Animator* animator = static_cast<Animator*>(ClassRegistry::CreateObject(
                CLASS_Animator, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
            // Reset leaves culling mode 0, with which the animator counts as visible; these
            // objects are given no renderer, and the passes must still do their full work.
            animator->Reset();
            animator->SetEnabled(true);
            // This stores the reference and builds nothing. It is set before the component is
            // added, so the controller is known when the animator starts to play.
            animator->SetControllerID(m_Controller->GetInstanceID());
            root->AddComponentInternal(animator);
            m_Animators.push_back(animator);
            // The record copies the pointers to the playback and to the own controller playable,
            // so it is made only after the animator is on its object. Replacing the controller
            // later would leave both lists with old pointers.
            const PhaseEntry record{animator->GetPlayback(), animator, 0, animator->GetOwnControllerPlayable(), 0, 0};
            m_Batch.push_back(record);
            // The same record goes into a list of its own: with a count of 50 there is one batch
            // of 50 and 50 batches of one, over the same animators.
            m_Singles.emplace_back(kMemDynamicArray);
            m_Singles.back().push_back(record);
        }
        // The first frame binds every state's clip and ends the first
        // evaluation.
        Frame(true);
        Frame(true);
    }

    ~AnimatorWorld()
    {
        // The objects go first, while the controller and clip their animators use still exist; the
        // controller then goes before the clip it plays.
        for (GameObject* root : m_Roots)
            DestroyGameObjectHierarchy(*root);
        DeleteObject(m_Controller);
        DeleteObject(m_Clip);
        DirectorScheduler::Get().ExitPlayMode();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        Animator::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        CleanupAnimationModule();
        DestroyBindingCache();
        CreateBindingCache();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        // The previous tables are installed before these are destroyed, so the registry is not
        // left pointing at freed tables.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // One frame: every graph advanced and prepared, then the two passes.
    void Frame(bool batched)
    {
        // This loop is the same for both modes, so a difference between them comes from the passes
        // below alone.
        for (Animator* animator : m_Animators)
        {
            PlaybackState* state = animator->GetPlayback();
            state->AdvanceTime(kFrameDelta);
            animator->GetOwnControllerPlayable()->PrepareFrame(state->frame);
        }
        if (batched)
        {
            Animator::ProcessBatch(m_Batch, true, false, false);
            Animator::ProcessBatch(m_Batch, false, true, false);
            return;
        }
        // Each animator finishes both passes before the next one starts. For 50 animators that
        // makes 100 calls, where the batch makes two.
        for (dynamic_array<PhaseEntry>& single : m_Singles)
        {
            Animator::ProcessBatch(single, true, false, false);
            Animator::ProcessBatch(single, false, true, false);
        }
    }

    float Probe() const { return m_Roots[0]->QueryComponent<Transform>()->GetChild(0).GetLocalPosition().x; }

private:
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        object->Reset();
        return object;
    }

    // Declared first, the job queue is made before the constructor's body runs and destroyed after
    // the other members, so jobs can run during the whole set-up and clean-up.
    jobstest::GlobalQueueScope m_JobQueue;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    AnimationClip* m_Clip = nullptr;
    AnimatorController* m_Controller = nullptr;
    std::vector<GameObject*> m_Roots;
    std::vector<Animator*> m_Animators;
    dynamic_array<PhaseEntry> m_Batch;
    std::vector<dynamic_array<PhaseEntry>> m_Singles;
};

void RunFrames(benchmark::State& state, bool batched)
{
    // Built ahead of the timed loop, so the set-up and the two warm-up frames are neither timed
    // nor counted.
    AnimatorWorld world(static_cast<int>(state.range(0)));
    uint64_t allocations = 0, runs = 0;
    for (auto _ : state)
    {
        const uint64_t before = GetThreadAllocationCount();
        const uint64_t evaluationsBefore = GetEvaluationTempAllocationCount();
        for (int f = 0; f < kFramesPerRun; ++f)
            world.Frame(batched);
        // Both counters only grow, so differences are taken: 30 allocations on this thread, 12 of
        // them evaluation temporaries, add 18.
        allocations += (GetThreadAllocationCount() - before) - (GetEvaluationTempAllocationCount() - evaluationsBefore);
        ++runs;
        benchmark::DoNotOptimize(world.Probe());
    }
    // The average is already per run, so the counter is given without a flag that would divide it
    // again.
    state.counters["allocations/run"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(runs));
}

void BM_Animator_Batch(benchmark::State& state)
{
    RunFrames(state, true);
}
// Wall-clock time is used because part of the work runs on job threads, which the main thread's
// CPU time would miss.
BENCHMARK(BM_Animator_Batch)->Arg(1)->Arg(50)->Arg(124)->Arg(125)->UseRealTime();

void BM_Animator_OneAtATime(benchmark::State& state)
{
    RunFrames(state, false);
}
// The counts match those of the batch benchmark, so the two can be compared row by row.
BENCHMARK(BM_Animator_OneAtATime)->Arg(1)->Arg(50)->Arg(124)->Arg(125)->UseRealTime();
}  // namespace
