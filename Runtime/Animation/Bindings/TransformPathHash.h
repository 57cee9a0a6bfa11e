// Transform path hashes: animation data names a transform by the CRC-32 of
// its path below a root (the names from the root's child down, joined with
// "/"; the root's own path is empty). A path state is the CRC register
// before its final complement, so a walk down the hierarchy extends its
// parent's state by one name; the empty path's state is 0xFFFFFFFF and a
// path hash is the complement of a state.
//
// Also the search for the transform of an animator's hierarchy that serves
// as its skeleton's root: the candidate under which most skeleton nodes are
// found by path (or, without a transform hierarchy, whose children carry the
// most node names).
#pragma once

#include <cstdint>
#include <vector>

class Transform;

namespace motari
{
namespace animation
{
struct Skeleton;

enum : uint32_t
{
    kEmptyPathState = 0xFFFFFFFFu,
};

// The state of the child's path: the bare name below the empty path, else
// "/" and the name.
uint32_t PathHashAppend(uint32_t state, const char* name);
// A transform's name: its game object's name ("" without one).
const char* TransformName(const Transform& transform);

struct PathHashMatch
{
    Transform* child = nullptr;  // null when nothing matched
    uint32_t state = 0;
};
// The child of t whose path hash (below the state of t) is id, trying the
// children from start modulo their count.
PathHashMatch FindChildByPathHash(const Transform& t, uint32_t state, uint32_t id, uint32_t start);
// The skeleton nodes below node found under t (whose path state is state).
uint32_t CountSkeletonMatches(const Transform& t, const Skeleton& skeleton, uint32_t node, uint32_t state);
// Per direct child of t, the name hashes among the first count that equal
// the CRC-32 of its name (each occurrence counts).
uint32_t CountNameHashMatches(const Transform& t, uint32_t count, const uint32_t* nameHashes);
// Appends the transform, then each child's subtree in child order.
void CollectTransformsPreOrder(Transform& transform, std::vector<Transform*>& list);
// The best-scoring transform at or below start; the earlier one in pre-order
// on a tie; null when none scores.
Transform* FindSkeletonRoot(const Skeleton& skeleton, const uint32_t* nameHashes, Transform& start,
                            bool hasTransformHierarchy);
}  // namespace animation
}  // namespace motari
