// Skin pose buffers without a context: the capacity rounding, the
// uniform-vector limit, a method kept while it holds a new capacity, and the
// three rows each bone's matrix is written as.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/SkinPoseBufferGLES.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
GfxDeviceCaps CapsWithUniformComponents(int32_t components)
{
    GfxDeviceCaps caps;
    caps.gles.maxVertexUniformComponents = components;
    return caps;
}
}  // namespace

TEST(SkinPoseBufferGLES, CapacitiesRoundUpToEight)
{
    const struct
    {
        uint32_t bones;
        uint32_t capacity;
    } cases[] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}, {80, 80}, {81, 88}};
    for (const auto& c : cases)
        EXPECT_EQ(c.capacity, SkinPoseCapacityGLES(c.bones)) << c.bones << " bones";
}

TEST(SkinPoseBufferGLES, UniformVectorsHoldFewerBonesThanTheVertexStageHasRoomFor)
{
    // 1,024 components: (256 - 10) / 3 = 82.
    const GfxDeviceCaps caps = CapsWithUniformComponents(1024);
    EXPECT_TRUE(UniformVectorsHoldBones(caps, 80));
    EXPECT_TRUE(UniformVectorsHoldBones(caps, 81));
    EXPECT_FALSE(UniformVectorsHoldBones(caps, 82));
    EXPECT_FALSE(UniformVectorsHoldBones(caps, 88));
    GfxDeviceCaps buffers = caps;
    buffers.gles.hasUniformBuffers = true;
    buffers.gles.maxUniformBlockSize = 16384;
    EXPECT_TRUE(UniformBufferHoldsBones(buffers, 341));
    EXPECT_FALSE(UniformBufferHoldsBones(buffers, 342));
    buffers.gles.hasUniformBuffers = false;
    EXPECT_FALSE(UniformBufferHoldsBones(buffers, 1));
}

TEST(SkinPoseBufferGLES, AWriteStoresThreeRowsPerBoneAndKeepsAMethodThatStillHolds)
{
    const GfxDeviceCaps caps = CapsWithUniformComponents(1024);
    TransformFeedbackSkinPoseBuffer pose;
    EXPECT_EQ(nullptr, pose.GetMethod());
    std::vector<Matrix4x4f> bones(9);
    for (size_t b = 0; b < bones.size(); ++b)
        for (int e = 0; e < 16; ++e)
            bones[b].m_Data[e] = static_cast<float>(b * 100 + e);

    pose.Write(bones.data(), 1, caps);
    EXPECT_EQ(8u, pose.GetCapacity());
    EXPECT_EQ(8, pose.GetBoneCount());
    ASSERT_NE(nullptr, pose.GetMethod());
    EXPECT_EQ(kTFMethodUniform, pose.GetMethod()->GetKind());
    const UniformTFMethod* uniform = static_cast<const UniformTFMethod*>(pose.GetMethod());
    ASSERT_EQ(96u, uniform->GetValues().size()) << "12 floats for each bone of the capacity";
    // Row r of bone 0: m[r], m[4 + r], m[8 + r], m[12 + r]; bones past the
    // count keep the storage's zeros.
    const float expected[12] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], uniform->GetValues()[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(0.0f, uniform->GetValues()[12]);

    // 9 bones: capacity 16, which the uniform vectors still hold.
    const TFMethod* before = pose.GetMethod();
    pose.Write(bones.data(), 9, caps);
    EXPECT_EQ(16u, pose.GetCapacity());
    EXPECT_EQ(before, pose.GetMethod());
    EXPECT_EQ(192u, uniform->GetValues().size());
    EXPECT_EQ(800.0f, uniform->GetValues()[8 * 12]) << "bone 8's first row";
}
