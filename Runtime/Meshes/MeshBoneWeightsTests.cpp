/*
 * Checks how GetBoneWeights derives the two-bone and one-bone records from the four-bone skin,
 * that a second call returns the cached array, and that the records can be derived again after
 * ClearSkinCache.
 */
#include <gtest/gtest.h>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

using namespace meshtest;

namespace
{
class Meshes_BoneWeights : public MeshTest
{
};
}  // namespace

TEST_F(Meshes_BoneWeights, TwoAndOneBoneRecordsFromTheSkin)
{
    Mesh* mesh = MakeMesh();
    EXPECT_EQ(mesh->GetBoneWeights(2), nullptr);
    dynamic_array<BoneInfluence>& skin = mesh->GetSkinForWriting();
    // The first two weights are scaled to add up to 1: 0.3 / (0.3 + 0.1) = 0.75 and 0.1 / 0.4 =
    // 0.25, whatever the third bone holds.
    skin.push_back(BoneInfluence{{0.3f, 0.1f, 0.6f, 0.0f}, {4, 7, 9, 0}});
    // No weight on the first two bones: (1, 0), never NaN.
    skin.push_back(BoneInfluence{{0.0f, 0.0f, 1.0f, 0.0f}, {2, 3, 5, 0}});

    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetBoneWeights(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[0].boneIndex[0], 4);
    EXPECT_EQ(two[0].boneIndex[1], 7);
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    // Built once.
    EXPECT_EQ(mesh->GetBoneWeights(2), two);

    const int32_t* one = static_cast<const int32_t*>(mesh->GetBoneWeights(1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0], 4);
    EXPECT_EQ(one[1], 2);
    EXPECT_EQ(mesh->GetBoneWeights(4), mesh->GetSkin().data());
    // Kinds other than 1, 2 and 4 give null even when there is a skin.
    EXPECT_EQ(mesh->GetBoneWeights(3), nullptr);

    // The caches go with the skin cache.
    mesh->ClearSkinCache();
    const BoneInfluence2* again = static_cast<const BoneInfluence2*>(mesh->GetBoneWeights(2));
    EXPECT_FLOAT_EQ(again[0].weight[1], 0.25f);
}
