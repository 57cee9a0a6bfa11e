// One batch of animators: the director's phase callbacks hand the animator
// code the records of a phase, and every animator of the batch goes through
// the same pass together.
//
// Update pass: the main thread picks the animators that take part, one job
// group runs a controller step per animator (the playable tree evaluated
// into the work area, the root motion of the frame), then the main thread
// dispatches the animation events and applies root motion. Evaluate pass:
// one job group writes the poses into the transforms (recording what
// changed, telling nobody), then the main thread writes the property
// bindings and sends the pending transform change messages. Animators whose
// roots nest (one root at or below another's) mark the same transforms
// changed, so one job writes all the poses of such a nest, in batch order.
//
// The job list and the animator lists of a batch of up to 124 animators live
// on the stack; larger batches take one TempAlloc block. Every step tests
// the animator's readiness again: a script called from a step may make an
// animator drop its runtime data.
#include "Runtime/Animation/Animator/Animator.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "Runtime/Animation/Bindings/AnimatorBindingSet.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Evaluation/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachine/ControllerMemory.h"
#include "Runtime/Animation/StateMachine/StateMachineRecords.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/AnimatorMoveMessage.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Services/TimeManager.h"

using namespace motari::animation;
namespace math = motari::math;

namespace
{
// The batch size whose lists need no heap.
constexpr size_t kStackBatchRecords = 124;

// One pose write of the evaluate pass: the animator, where it stands in the
// batch, its root's transform record and the root node of its nest (the
// topmost animator root at or above its own; the batch position for an
// animator without a record). A job writes a run of equal record and nest.
struct PoseWriteEntry
{
    const TransformHierarchy* hierarchy;
    int32_t root;
    int32_t nest;
    size_t order;
    Animator* animator;
};

// The job buffer, the two animator lists and the pose writes of one batch.
class BatchLists
{
public:
    explicit BatchLists(size_t count) : m_Heap(nullptr)
    {
        if (count <= kStackBatchRecords)
        {
            jobs = m_StackJobs;
            active = m_StackActive;
            listed = m_StackListed;
            poseWrites = m_StackPoseWrites;
            return;
        }
        // One more pose write: the end mark.
        const size_t bytes =
            count * (sizeof(JobDescription) + 2 * sizeof(Animator*)) + (count + 1) * sizeof(PoseWriteEntry);
        m_Heap = MallocLabeled(bytes, alignof(PoseWriteEntry), kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        poseWrites = static_cast<PoseWriteEntry*>(m_Heap);
        jobs = reinterpret_cast<JobDescription*>(poseWrites + count + 1);
        active = reinterpret_cast<Animator**>(jobs + count);
        listed = active + count;
    }
    ~BatchLists()
    {
        if (m_Heap != nullptr)
            FreeLabeled(m_Heap, kMemTempAlloc);
    }
    BatchLists(const BatchLists&) = delete;
    BatchLists& operator=(const BatchLists&) = delete;

    JobDescription* jobs;
    Animator** active;
    Animator** listed;
    PoseWriteEntry* poseWrites;

private:
    void* m_Heap;
    JobDescription m_StackJobs[kStackBatchRecords];
    Animator* m_StackActive[kStackBatchRecords];
    Animator* m_StackListed[kStackBatchRecords];
    PoseWriteEntry m_StackPoseWrites[kStackBatchRecords + 1];
};

// By record, then by the node field, then in batch order.
void SortPoseWrites(PoseWriteEntry* entries, size_t count, int32_t PoseWriteEntry::*node)
{
    std::sort(entries, entries + count, [node](const PoseWriteEntry& a, const PoseWriteEntry& b) {
        if (a.hierarchy != b.hierarchy)
            return std::less<const TransformHierarchy*>()(a.hierarchy, b.hierarchy);
        if (a.*node != b.*node)
            return a.*node < b.*node;
        return a.order < b.order;
    });
}

// Sorts the pose writes into runs of one job each (a nest of animators in
// batch order), marks the end and makes the jobs; the number of jobs.
int PlanPoseWrites(PoseWriteEntry* entries, size_t count, JobDescription* jobs, JobFunc job)
{
    SortPoseWrites(entries, count, &PoseWriteEntry::root);
    // Within a record: the nest is the topmost ancestor (or the node itself)
    // that is an animator's root. The roots of a record are sorted.
    for (size_t first = 0; first < count;)
    {
        size_t end = first + 1;
        while (end < count && entries[end].hierarchy == entries[first].hierarchy)
            ++end;
        for (size_t i = first; i < end; ++i)
        {
            PoseWriteEntry& entry = entries[i];
            entry.nest = entry.root;
            if (entry.hierarchy == nullptr)
            {
                entry.nest = static_cast<int32_t>(entry.order);
                continue;
            }
            if (end - first == 1)
                continue;
            for (int32_t node = entry.hierarchy->parentIndex[entry.root]; node != -1;
                 node = entry.hierarchy->parentIndex[node])
            {
                const PoseWriteEntry* at =
                    std::lower_bound(entries + first, entries + end, node,
                                     [](const PoseWriteEntry& e, int32_t wanted) { return e.root < wanted; });
                if (at != entries + end && at->root == node)
                    entry.nest = node;
            }
        }
        first = end;
    }
    SortPoseWrites(entries, count, &PoseWriteEntry::nest);
    entries[count] = PoseWriteEntry{nullptr, -1, INT_MIN, 0, nullptr};
    int jobCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (i == 0 || entries[i].hierarchy != entries[i - 1].hierarchy || entries[i].nest != entries[i - 1].nest)
            jobs[jobCount++] = JobDescription{job, &entries[i]};
    }
    return jobCount;
}

// Immediate destruction refused while scripts run from a step; the previous
// setting comes back afterwards.
class DestroyBlock
{
public:
    DestroyBlock() : m_Previous(IsImmediateDestroyBlocked()) { SetImmediateDestroyBlocked(true); }
    ~DestroyBlock() { SetImmediateDestroyBlocked(m_Previous); }
    DestroyBlock(const DestroyBlock&) = delete;
    DestroyBlock& operator=(const DestroyBlock&) = delete;

private:
    bool m_Previous;
};

// The animation playable a record plays: the record's playable when it is
// one, else the one reached from its input at the record's port through
// pass-through playables; null when none.
AnimationPlayable* RecordPlayable(const PhaseEntry& record)
{
    Playable* root = record.root;
    if (root == nullptr)
        return nullptr;
    if (root->GetKind() == 0)
    {
        if (AnimationPlayable* animation = dynamic_cast<AnimationPlayable*>(root))
            return animation;
    }
    if (record.outputPort < 0 || record.outputPort >= root->GetInputCount())
        return nullptr;
    Playable* node = root->GetInput(record.outputPort);
    while (node != nullptr && node->GetKind() != 0)
        node = node->GetInput(0);
    return dynamic_cast<AnimationPlayable*>(node);
}

Vector3f Vector3Of(const math::float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Vector3f Vector3Of(const math::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf QuaternionOf(const math::float4& q)
{
    return NormalizeSafe(Quaternionf(q.x, q.y, q.z, q.w));
}

Vector3f Scaled(const Vector3f& v, const math::float3& s)
{
    return Vector3f(v.x * s.x, v.y * s.y, v.z * s.z);
}

math::float4 Divided(const math::float4& v, float d)
{
    return d != 0.0f ? math::float4{v.x / d, v.y / d, v.z / d, v.w / d} : math::float4{};
}
}  // namespace

// The steps of a pass, with access to the animator's records.
struct AnimatorFrame
{
    static bool IsSeen(const Animator& animator)
    {
        return animator.m_Visible || animator.m_CullingMode == Animator::kCullAlwaysAnimate;
    }

    static void SetFrameTime(Animator& animator, float deltaTime)
    {
        AnimatorFrameInput& input = *animator.m_AvatarData.frameInput;
        input.m_DeltaTime = deltaTime;
        input.m_LinearVelocityBlending = animator.m_LinearVelocityBlending;
    }

    // The update of a forced batch (an animator turning visible) runs the
    // state machines here, outside the graph's preparation.
    static void MainThreadControllerStep(Animator& animator, float deltaTime)
    {
        AnimatorControllerPlayable* own = animator.m_OwnControllerPlayable;
        if (own == nullptr)
            return;
        ControllerMemory* memory = own->GetControllerMemory();
        if (memory != nullptr && memory->m_FirstEval == 0 && (deltaTime != 0.0f || !animator.GetEnabled()))
            memory->m_FirstEval = 1;
        own->UpdateStateMachines(deltaTime);
        animator.AllocateTreeMemory(own);
    }

    // Worker thread: the tree into the work area, then the root motion.
    static void ControllerStepJob(void* userData)
    {
        Animator& animator = *static_cast<Animator*>(userData);
        animator.m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
        animator.m_DeltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        animator.m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
        animator.m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);

        AnimatorAvatarData& data = animator.m_AvatarData;
        AvatarWorkArea& workArea = *data.workArea;
        AnimatorFrameInput& frame = *data.frameInput;
        const GraphEvaluationConstant& constant = animator.m_EvalConstant;
        if (workArea.m_Values == nullptr || workArea.m_ValueMask == nullptr)
            return;
        EvaluationInput input;
        input.frame = &frame;
        PlayableOutputState state{workArea.m_Values, workArea.m_ValueMask, workArea.m_RootMotionOutput,
                                  workArea.m_HumanPose, frame.m_NoSecondPose ? nullptr : workArea.m_HumanPoseSecond};
        EvaluationOutput output;
        output.state = &state;

        AnimationPlayable* playable = animator.m_OwnControllerPlayable != nullptr
                                          ? static_cast<AnimationPlayable*>(animator.m_OwnControllerPlayable)
                                          : animator.m_BoundPlayable;
        if (playable == nullptr)
            return;
        const bool motion = (constant.genericRootMotion || constant.humanoid) && state.rootMotion != nullptr;
        playable->PrepareEvaluation(constant, nullptr);
        animator.AllocateTreeMemory(playable);
        FillValueArrayMask(*state.mask, 0);
        if (motion)
            ResetRootMotionOutput(*state.rootMotion);
        playable->Evaluate(constant, input, output);
        // Every value no playable wrote takes its default; the mask is left
        // marking those.
        InvertValueArrayMask(*state.mask);
        if (constant.defaultValues != nullptr)
            CopyValueArrayMasked(*constant.defaultValues, *state.values, *state.mask);
        if (motion)
        {
            RootMotionOutput& rootMotion = *state.rootMotion;
            rootMotion.deltaTime = frame.m_DeltaTime;
            if (!frame.m_LinearVelocityBlending)
            {
                rootMotion.velocity = Divided(rootMotion.velocity, frame.m_DeltaTime);
                rootMotion.angularVelocity = Divided(rootMotion.angularVelocity, frame.m_DeltaTime);
            }
        }
        frame.m_FootIKRequested = output.footIK;
        UpdatePivot(*data.avatarConstant, frame, *data.stateMemory, workArea, *data.avatarResult);

        if (constant.genericRootMotion && state.rootMotion != nullptr)
        {
            const RootMotionOutput& m = *state.rootMotion;
            AvatarStateMemory& memory = *data.stateMemory;
            const Quaternionf r = QuaternionOf(memory.m_AvatarX.q);
            const math::float3 s = memory.m_AvatarX.s;
            animator.m_DeltaPosition = RotateVectorByQuat(r, Scaled(Vector3Of(DeltaPosition(m)), s));
            animator.m_DeltaRotation = QuaternionOf(DeltaRotation(m));
            animator.m_Velocity = RotateVectorByQuat(r, Scaled(Vector3Of(m.velocity), s));
            animator.m_AngularVelocity = RotateVectorByQuat(r, Vector3Of(m.angularVelocity));
            IntegrateRootMotion(*data.avatarConstant, memory, workArea);
        }

        if ((animator.m_CallbackGuards & Animator::kGuardEvents) == 0 && animator.m_BoundPlayable != nullptr)
            animator.m_BoundPlayable->CollectClipEventInfo(animator.m_EventQueue, 1.0f);
    }

    // Worker thread: the output values of a nest of animators into the
    // transforms' local values, in batch order. The transforms only record
    // what changed; nobody is told here.
    static void PoseWriteJob(void* userData)
    {
        const PoseWriteEntry* entry = static_cast<const PoseWriteEntry*>(userData);
        for (;;)
        {
            WritePose(*entry->animator);
            const PoseWriteEntry* next = entry + 1;
            if (next->hierarchy != entry->hierarchy || next->nest != entry->nest)
                return;
            entry = next;
        }
    }

    static void WritePose(Animator& animator)
    {
        AvatarResult* result = animator.m_AvatarData.avatarResult;
        if (result == nullptr || !result->m_SkeletonWriteBack)
            return;
        result->m_SkeletonWriteBack = false;
        // Without a transform hierarchy the pose would be written through
        // the avatar's skeleton, which the default avatar lacks.
        if (!animator.m_HasTransformHierarchy)
            return;
        const AvatarWorkArea* workArea = animator.m_AvatarData.workArea;
        if (workArea == nullptr || workArea->m_Values == nullptr || animator.m_ControllerBindings == nullptr)
            return;
        WriteTransformValues(*animator.m_ControllerBindings, *workArea->m_Values, animator.GetRootTransform());
    }

    static void DispatchAnimationEvents(Animator& animator)
    {
        if ((animator.m_CallbackGuards & Animator::kGuardEvents) != 0)
            return;
        animator.m_CallbackGuards |= Animator::kGuardEvents;
        if (animator.m_BoundPlayable != nullptr)
        {
            for (size_t i = 0; i < animator.m_EventQueue.size() && animator.IsRuntimeDataReady(); ++i)
            {
                ClipEventInfo record = animator.m_EventQueue[i];
                if (record.clip == nullptr)
                    continue;
                AnimatorClipInfo clipInfo{record.clipInstanceID, record.weight};
                record.clip->DispatchEventsBetween(&animator, &record.stateInfo, &clipInfo, record.speed < 0.0f,
                                                   record.previousTime, record.time);
            }
        }
        // Emptied, its storage kept for the next frame's controller step.
        animator.m_EventQueue.clear();
        animator.m_CallbackGuards &= ~Animator::kGuardEvents;
    }

    static void DefaultRootMotion(Animator& animator)
    {
        if ((animator.m_CallbackGuards & Animator::kGuardRootMotion) == 0)
            return;
        const AnimatorAvatarData& data = animator.m_AvatarData;
        AnimatorMoveBuiltinData move;
        move.deltaPosition = animator.m_DeltaPosition;
        move.rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        if (data.built && data.stateMemory != nullptr)
            move.rotation = QuaternionOf(data.stateMemory->m_AvatarX.q);
        move.gravityWeight = data.workArea != nullptr && data.workArea->m_RootMotionOutput != nullptr
                                 ? data.workArea->m_RootMotionOutput->gravityWeight
                                 : 0.0f;
        move.handled = false;
        MessageData message;
        message.SetPointer(&move, kMessageParameterAnimatorMoveBuiltin);
        animator.SendMessage(kOnAnimatorMoveBuiltin, message);
        if (!animator.IsRuntimeDataReady() || move.handled)
            return;
        const Vector3f& velocity = animator.m_Velocity;
        const Vector3f& angular = animator.m_AngularVelocity;
        if (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f && angular.x == 0.0f &&
            angular.y == 0.0f && angular.z == 0.0f)
            return;
        Transform* transform = animator.GetRootTransform();
        if (transform == nullptr)
            return;
        const math::xform& root = data.stateMemory->m_AvatarX;
        transform->SetPositionAndRotationNotify(Vector3Of(root.t), move.rotation);
    }

    static void ApplyRootMotionStep(Animator& animator)
    {
        animator.m_CallbackGuards |= Animator::kGuardRootMotion;
        bool moved = false;
        GameObject* gameObject = animator.GetGameObjectPtr();
        if (gameObject != nullptr && (gameObject->GetMessageInterest() & kInterestAnimatorMove) != 0)
        {
            MessageData none;
            animator.SendMessage(kOnAnimatorMove, none);
            moved = true;
        }
        {
            DestroyBlock block;
            moved = animator.SendStateMachineMessages(kStateMessageMove) || moved;
        }
        if (!moved)
        {
            if (animator.m_ApplyRootMotion)
                DefaultRootMotion(animator);
            if (!animator.IsRuntimeDataReady())
            {
                animator.m_CallbackGuards &= ~Animator::kGuardRootMotion;
                return;
            }
            const bool rootMotion = animator.m_ApplyRootMotion;
            Transform* root = animator.GetRootTransform();
            const AnimatorBindingSet& set = *animator.m_ControllerBindings;
            if (root != nullptr && HasRootChannels(set, rootMotion) && animator.m_AvatarData.workArea->m_Values != nullptr)
                WriteRootTransform(set, *animator.m_AvatarData.workArea->m_Values, *root, rootMotion);
        }
        Transform* transform = animator.GetRootTransform();
        if (transform != nullptr && animator.m_AvatarData.built && animator.m_AvatarData.stateMemory != nullptr)
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            math::xform& root = animator.m_AvatarData.stateMemory->m_AvatarX;
            root.t = math::float3{position.x, position.y, position.z, 0.0f};
            root.q = math::float4{rotation.x, rotation.y, rotation.z, rotation.w};
        }
        animator.m_CallbackGuards &= ~Animator::kGuardRootMotion;
    }

    static void UpdatePass(dynamic_array<PhaseEntry>& records, bool forced, float batchDelta, float unscaledDelta,
                           BatchLists& lists)
    {
        // 3. The animators that take part.
        size_t activeCount = 0;
        for (const PhaseEntry& record : records)
        {
            AnimationPlayable* playable = RecordPlayable(record);
            if (playable == nullptr || record.player == nullptr)
                continue;
            Animator& animator = *static_cast<Animator*>(record.player);
            animator.SetBoundPlayable(playable);
            if (!forced && !animator.GetEnabled())
                continue;
            if (!animator.EnsureRuntimeData())
                continue;
            if (animator.m_AvatarData.stateMemory->m_FirstEval || animator.m_Visible ||
                animator.m_CullingMode != Animator::kCullCompletely)
                lists.active[activeCount++] = &animator;
        }
        // 4. Frame times.
        const bool playing = IsWorldPlaying();
        for (size_t i = 0; i < activeCount; ++i)
        {
            Animator& animator = *lists.active[i];
            // (An animator a later record bound to another playable has
            // let go of its data.)
            if (!animator.IsRuntimeDataReady())
                continue;
            const float delta =
                animator.m_UpdateMode == Animator::kUpdateUnscaledTime && playing ? unscaledDelta : batchDelta;
            SetFrameTime(animator, delta);
            if (animator.m_PoseReaderFence.IsScheduled())
                SyncFence(animator.m_PoseReaderFence);
            animator.m_AvatarData.stateMemory->m_SkeletonPoseOutputReady = false;
            if (forced)
                MainThreadControllerStep(animator, delta);
        }
        // 5. One job group of controller steps.
        int jobCount = 0;
        for (size_t i = 0; i < activeCount; ++i)
        {
            if (lists.active[i]->IsRuntimeDataReady())
                lists.jobs[jobCount++] = JobDescription{&ControllerStepJob, lists.active[i]};
        }
        JobFence fence;
        ScheduleJobMultiple(fence, lists.jobs, jobCount);
        SyncFence(fence);
        // 6. Events and the state messages of the frame.
        {
            DestroyBlock block;
            for (size_t i = 0; i < activeCount; ++i)
            {
                Animator& animator = *lists.active[i];
                if (!animator.IsRuntimeDataReady())
                    continue;
                DispatchAnimationEvents(animator);
                if (animator.IsRuntimeDataReady())
                    animator.SendStateMachineMessages(kStateMessageEnter | kStateMessageExit | kStateMessageUpdate);
            }
        }
        // 7. Root motion.
        for (size_t i = 0; i < activeCount; ++i)
        {
            Animator& animator = *lists.active[i];
            if (!animator.IsRuntimeDataReady())
                continue;
            ApplyRootMotionStep(animator);
            for (AnimationPlayable* controller : animator.m_ControllerPlayables)
                static_cast<AnimatorControllerPlayable*>(controller)->MarkFirstEvaluationDone();
        }
    }

    static void EvaluatePass(dynamic_array<PhaseEntry>& records, bool forced, float batchDelta, BatchLists& lists)
    {
        // 8. The animators that are seen.
        size_t listedCount = 0;
        for (const PhaseEntry& record : records)
        {
            if (record.player == nullptr)
                continue;
            Animator& animator = *static_cast<Animator*>(record.player);
            if (!forced && !animator.GetEnabled())
                continue;
            if (!animator.EnsureRuntimeData() || !IsSeen(animator))
                continue;
            animator.m_AvatarData.avatarResult->m_SkeletonWriteBack = true;
            lists.listed[listedCount++] = &animator;
        }
        // 9. One job group of pose writes, a job per nest.
        size_t writeCount = 0;
        for (size_t i = 0; i < listedCount; ++i)
        {
            Animator& animator = *lists.listed[i];
            if (!animator.IsRuntimeDataReady())
                continue;
            const Transform* root = animator.GetRootTransform();
            lists.poseWrites[writeCount++] =
                PoseWriteEntry{root != nullptr ? root->GetHierarchyInternal() : nullptr,
                               root != nullptr ? root->GetIndexInternal() : -1, 0, i, &animator};
        }
        const int jobCount = PlanPoseWrites(lists.poseWrites, writeCount, lists.jobs, &PoseWriteJob);
        JobFence fence;
        ScheduleJobMultiple(fence, lists.jobs, jobCount);
        SyncFence(fence);
        // 10. Property writes and the pending transform changes.
        DestroyBlock block;
        for (size_t i = 0; i < listedCount; ++i)
        {
            Animator& animator = *lists.listed[i];
            GameObject* gameObject = animator.GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActive() || !animator.IsRuntimeDataReady())
                continue;
            const ValueArray* values = animator.m_AvatarData.workArea->m_Values;
            if (values != nullptr)
                WriteFloatValues(*animator.m_ControllerBindings, *values);
            if (!animator.IsRuntimeDataReady())
                continue;
            if (values != nullptr)
                WriteReferenceValues(*animator.m_ControllerBindings, *values);
            if (Transform* root = animator.GetRootTransform())
                root->FlushChangeMasks();
            if (animator.IsRuntimeDataReady())
            {
                bool& firstEval = animator.m_AvatarData.stateMemory->m_FirstEval;
                firstEval = firstEval && batchDelta == 0.0f;
            }
        }
    }
};

void Animator::ProcessBatch(dynamic_array<PhaseEntry>& records, bool doUpdate, bool doEvaluate, bool forced)
{
    if (records.empty())
        return;
    // 1. The batch's delta times.
    const PlaybackState* state = records[0].state;
    const float batchDelta = state != nullptr ? static_cast<float>(state->frame.time - state->frame.previousTime) : 0.0f;
    const TimeManager* time = GetTimeManagerPtr();
    const float unscaledDelta = time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
    // 2. The lists.
    BatchLists lists(records.size());
    if (doUpdate)
        AnimatorFrame::UpdatePass(records, forced, batchDelta, unscaledDelta, lists);
    if (doEvaluate)
        AnimatorFrame::EvaluatePass(records, forced, batchDelta, lists);
}

void Animator::UpdatePassCallback(dynamic_array<PhaseEntry>& records)
{
    ProcessBatch(records, true, false, false);
}

void Animator::EvaluatePassCallback(dynamic_array<PhaseEntry>& records)
{
    ProcessBatch(records, false, true, false);
}
