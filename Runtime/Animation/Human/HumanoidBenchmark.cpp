// One humanoid frame on the full test rig (31 nodes): retargeting a posed
// HumanPose onto the human skeleton and the IK pass with look-at and four
// goals, against the plain local-to-global pass over the same skeleton,
// which every animator runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"
#include "Runtime/Animation/Human/HumanIK.h"
#include "Runtime/Animation/Human/HumanPose.h"
#include "Runtime/Animation/Human/HumanRetarget.h"
#include "Runtime/Animation/Human/Testing/TestHumanRig.h"

using namespace motari;
using namespace motari::animation;
using math::float3;
using math::float4;

namespace
{
// A fixed pose, the same on every call, with body muscles within 0.5 either way, so that runs time
// the same input.
HumanPose BenchmarkPose()
{
    HumanPose pose;
    ResetHumanPose(pose);
    for (int32_t i = 0; i < kBodyDoFCount; ++i)
        pose.m_DoFArray[i] = 0.5f * std::sin(1.3f * static_cast<float>(i));
    for (int32_t i = 0; i < kHandDoFCount; ++i)
        pose.m_LeftHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i] = 0.2f;
    pose.m_LookAtPosition = float3{0.5f, 1.6f, 2.0f, 0.0f};
    pose.m_LookAtWeight = float4{0.5f, 0.5f, 1.0f, 1.0f};
    // Rows follow the goal index: two feet near the ground, then two hands at chest height and
    // above.
    const float3 goals[kGoalCount] = {{-0.1f, 0.1f, 0.1f, 0.0f}, {0.15f, 0.05f, -0.1f, 0.0f},
                                      {-0.5f, 1.2f, 0.3f, 0.0f}, {0.5f, 1.3f, 0.2f, 0.0f}};
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_X.t = goals[g];
        pose.m_GoalArray[g].m_WeightT = 1.0f;
        pose.m_GoalArray[g].m_WeightR = 0.5f;
        pose.m_GoalArray[g].m_HintWeightT = 0.5f;
        // The hint sits 0.3 above its goal at a fixed depth: the goal (-0.1, 0.1, 0.1) gets the
        // hint (-0.1, 0.4, 0.5).
        pose.m_GoalArray[g].m_HintT = float3{goals[g].x, goals[g].y + 0.3f, 0.5f, 0.0f};
    }
    return pose;
}

void BM_Humanoid_RetargetAndIKFullRig(benchmark::State& state)
{
    humantest::TestHumanRig human;
    human.rig().hasTranslationDoF = true;
    const HumanPose pose = BenchmarkPose();
    HumanPose out;
    ResetHumanPose(out);
    // Retargeting leaves look-at values, goal weights and hints in out untouched. They are filled
    // in once here, or the IK pass would run with the reset ones.
    out.m_LookAtPosition = pose.m_LookAtPosition;
    out.m_LookAtWeight = pose.m_LookAtWeight;
    for (int32_t g = 0; g < kGoalCount; ++g)
        out.m_GoalArray[g] = pose.m_GoalArray[g];
    humantest::PoseBuffer local(human.nodeCount()), global(human.nodeCount()), scratch(human.nodeCount());
    for (auto _ : state)
    {
        // out is reused across iterations without drifting, because its root and goal transforms
        // are recomputed from the constant pose.
        HumanPoseToSkeletonPose(human.rig(), pose, nullptr, IdentityXform(), out, local.pose(), global.pose());
        // The retarget's global predates the final hips and root, so this pass is part of the cost
        // of a frame.
        GlobalFromLocalPose(human.skeleton(), local.pose(), global.pose());
        SolveHumanIK(human.rig(), out, local.pose(), global.pose(), scratch.pose());
        // Reading a result and clobbering memory keep the compiler from dropping the stores of an
        // iteration.
        benchmark::DoNotOptimize(local[human.nodeCount() - 1].q.x);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Humanoid_RetargetAndIKFullRig);

// The rig and buffer are built outside the loop, so only the kernel is timed.
void BM_Humanoid_GlobalFromLocalFullRig(benchmark::State& state)
{
    humantest::TestHumanRig human;
    humantest::PoseBuffer global(human.nodeCount());
    for (auto _ : state)
    {
        GlobalFromLocalPose(human.skeleton(), human.rest(), global.pose());
        benchmark::DoNotOptimize(global[human.nodeCount() - 1].t.x);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Humanoid_GlobalFromLocalFullRig);
}  // namespace
