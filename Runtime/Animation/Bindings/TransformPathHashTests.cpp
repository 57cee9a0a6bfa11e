/*
 * Checks the path states, the child search, both scoring counts and the skeleton root search on
 * small hierarchies of real transforms. Expected hashes come from zlib's crc32, so the engine's
 * CRC code is measured against an independent one. The scoring and root tests share the four-node
 * BodySkeleton and vary the transforms around it.
 */
#include <zlib.h>

#include <cstring>

#include "Runtime/Animation/Bindings/Testing/BindingsTestSupport.h"
#include "Runtime/Animation/Bindings/TransformPathHash.h"
#include "Runtime/Animation/Evaluation/Testing/TestSkeletonBuilder.h"

namespace
{
using namespace motari::animation;
using bindtest::BindingsTest;

// Returns a finished CRC, while the code under test passes states around; the tests therefore
// complement one side before they compare.
uint32_t ZlibPathCrc(const char* text)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

class Animation_TransformPathHash : public BindingsTest
{
};

TEST_F(Animation_TransformPathHash, StatesChainBareNamesThenSlashJoinedPathsAsZlibsCrc)
{
    const uint32_t a = PathHashAppend(kEmptyPathState, "A");
    EXPECT_EQ(ZlibPathCrc("A"), ~a);
    const uint32_t ab = PathHashAppend(a, "B");
    EXPECT_EQ(ZlibPathCrc("A/B"), ~ab);
    EXPECT_EQ(ZlibPathCrc("A/B/Hand"), ~PathHashAppend(ab, "Hand"));
}

TEST_F(Animation_TransformPathHash, ChildSearchStartsAtTheGivenChildAndWrapsAround)
{
    Transform* root = MakeNode("Root");
    Transform* left = MakeNode("Left", root);
    Transform* right = MakeNode("Right", root);
    // This second "Right" has the path "Other/Right", so it must not be taken for the direct
    // child.
    MakeNode("Right", MakeNode("Other", root));
    const uint32_t rightId = ZlibPathCrc("Right");
    // With the children Left, Right and Other, start 2 visits Other, Left, Right, and start 7
    // begins at 7 % 3 = 1, which is Right itself.
    for (uint32_t start : {0u, 1u, 2u, 7u})
    {
        const PathHashMatch match = FindChildByPathHash(*root, kEmptyPathState, rightId, start);
        EXPECT_EQ(right, match.child) << start;
        EXPECT_EQ(rightId, ~match.state);
    }
    EXPECT_EQ(left, FindChildByPathHash(*root, kEmptyPathState, ZlibPathCrc("Left"), 2).child);
    // A grandchild's bare name is no child's path; a leaf has no children.
    EXPECT_EQ(nullptr, FindChildByPathHash(*root, kEmptyPathState, ZlibPathCrc("Other/Right") + 1, 0).child);
    // Complementing a finished hash turns it back into the state that a search below Left needs.
    EXPECT_EQ(nullptr, FindChildByPathHash(*left, ~ZlibPathCrc("Left"), ZlibPathCrc("Left/Right"), 0).child);
}

// Hips (0) with Spine (1) and Leg (2), Spine with Head (3).
evaltest::SkeletonBlock BodySkeleton()
{
    // The first list holds parent indices, the second path hashes. The root's id is 0, the
    // complement of the empty state, and Head is stored under its full path below Hips.
    return evaltest::SkeletonBlock({-1, 0, 0, 1}, {0, ZlibPathCrc("Spine"), ZlibPathCrc("Leg"), ZlibPathCrc("Spine/Head")});
}

TEST_F(Animation_TransformPathHash, SkeletonMatchesCountNodesFoundByPathBelowACandidate)
{
    evaltest::SkeletonBlock block = BodySkeleton();
    Transform* hips = MakeNode("Hips");
    MakeNode("Head", MakeNode("Spine", hips));
    MakeNode("Tail", hips);
    EXPECT_EQ(2u, CountSkeletonMatches(*hips, block.skeleton(), 0, kEmptyPathState));  // Spine, Head
    // Leg becomes the third child after Spine and Tail. Its search starts at index 1, because
    // Spine was found before it, passes Tail and hits at index 2.
    MakeNode("Leg", hips);
    EXPECT_EQ(3u, CountSkeletonMatches(*hips, block.skeleton(), 0, kEmptyPathState));
    // Node 9 lies beyond the four nodes, which must give 0 and no read of the arrays.
    EXPECT_EQ(0u, CountSkeletonMatches(*hips, block.skeleton(), 9, kEmptyPathState));
    // A transform without children scores nothing in either count.
    Transform* leaf = MakeNode("Leaf");
    const uint32_t names[] = {ZlibPathCrc("Spine"), ZlibPathCrc("Leg")};
    EXPECT_EQ(0u, CountSkeletonMatches(*leaf, block.skeleton(), 0, kEmptyPathState));
    EXPECT_EQ(0u, CountNameHashMatches(*leaf, 2, names));
    // Name hashes count per occurrence among direct children only.
    const uint32_t twice[] = {ZlibPathCrc("Spine"), ZlibPathCrc("Spine"), ZlibPathCrc("Head")};
    EXPECT_EQ(2u, CountNameHashMatches(*hips, 3, twice));  // Head is no direct child
}

TEST_F(Animation_TransformPathHash, PreOrderListsEachSubtreeBeforeTheNextChild)
{
    Transform* a = MakeNode("A");
    Transform* b = MakeNode("B", a);
    Transform* c = MakeNode("C", b);
    Transform* d = MakeNode("D", a);
    std::vector<Transform*> list;
    CollectTransformsPreOrder(*a, list);
    EXPECT_EQ((std::vector<Transform*>{a, b, c, d}), list);
}

TEST_F(Animation_TransformPathHash, RootSearchPrefersTheBestEarliestCandidateAndCanFindNone)
{
    evaltest::SkeletonBlock block = BodySkeleton();
    // These are hashes of bare names, so Head stands without "Spine/" here; they matter only when
    // the last argument of the search is false.
    const uint32_t names[] = {0, ZlibPathCrc("Spine"), ZlibPathCrc("Leg"), ZlibPathCrc("Head")};

    // The rig sits one level down; its twin later in pre-order ties and loses.
    Transform* animator = MakeNode("Animator");
    Transform* rig = MakeNode("Rig", animator);
    MakeNode("Head", MakeNode("Spine", rig));
    MakeNode("Leg", rig);
    Transform* twin = MakeNode("Twin", animator);
    MakeNode("Head", MakeNode("Spine", twin));
    MakeNode("Leg", twin);
    // Rig scores 3 with 7 of the 9 transforms still to come, so the search goes on to Twin, whose
    // equal score does not replace it.
    EXPECT_EQ(rig, FindSkeletonRoot(block.skeleton(), names, *animator, true));
    EXPECT_EQ(rig, FindSkeletonRoot(block.skeleton(), names, *animator, false));

    // A later candidate with more matches wins over an earlier partial one
    // (the search goes on while later candidates could still beat it).
    Transform* second = MakeNode("Second");
    MakeNode("Spine", MakeNode("Partial", second));
    Transform* full = MakeNode("Full", second);
    MakeNode("Head", MakeNode("Spine", full));
    MakeNode("Leg", full);
    // Partial scores 1 while 5 transforms follow, so the search continues; Full then scores 3 with
    // 3 left and ends it.
    EXPECT_EQ(full, FindSkeletonRoot(block.skeleton(), names, *second, true));

    // Nothing matches anywhere: none.
    Transform* stranger = MakeNode("Stranger");
    MakeNode("Knee", MakeNode("Elbow", stranger));
    EXPECT_EQ(nullptr, FindSkeletonRoot(block.skeleton(), names, *stranger, true));
    EXPECT_EQ(nullptr, FindSkeletonRoot(block.skeleton(), names, *stranger, false));
}

}  // namespace
