/*
 * Extends CRC-32 path states name by name down a transform hierarchy and uses them to pick the
 * transform that fits a skeleton best. FindSkeletonRoot lists the candidates in pre-order and
 * scores them either with CountSkeletonMatches, which descends skeleton and transforms together
 * through FindChildByPathHash, or with CountNameHashMatches, which looks at direct children alone.
 * No hash is cached, so a search works on the current names.
 */
#include "Runtime/Animation/Bindings/TransformPathHash.h"

#include <cstring>

#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Transform/Transform.h"

namespace motari
{
namespace animation
{
uint32_t PathHashAppend(uint32_t state, const char* name)
{
    // The separator depends on the state, not on a depth: "A" from the empty state hashes as "A",
    // and "B" after it as "/B", which gives the state of "A/B".
    if (state != kEmptyPathState)
        state = CRC32Update(state, "/", 1);
    return CRC32Update(state, name, std::strlen(name));
}

const char* TransformName(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

PathHashMatch FindChildByPathHash(const Transform& t, uint32_t state, uint32_t id, uint32_t start)
{
    // Without children the loop body is not entered, so the modulo by count cannot divide by zero.
    const size_t count = t.GetChildrenCount();
    for (size_t k = 0; k < count; ++k)
    {
        Transform& child = t.GetChild((start + k) % count);
        const uint32_t childState = PathHashAppend(state, TransformName(child));
        if (~childState == id)
            return PathHashMatch{&child, childState};
    }
    return PathHashMatch{};
}

uint32_t CountSkeletonMatches(const Transform& t, const Skeleton& skeleton, uint32_t node, uint32_t state)
{
    if (node >= skeleton.nodeCount)
        return 0;
    const SkeletonNode* nodes = skeleton.nodes.Get();
    const uint32_t* ids = skeleton.ids.Get();
    uint32_t found = 0;
    uint32_t total = 0;
    for (uint32_t j = node; j < skeleton.nodeCount; ++j)
    {
        // The scan for children begins at node itself, so the skeleton has to store a parent
        // before its children.
        if (nodes[j].parentIndex != static_cast<int32_t>(node))
            continue;
        // The number found so far is only a starting guess: when both sides list the same children
        // in the same order, each search hits at its first try. A miss skips the node's whole
        // subtree.
        const PathHashMatch match = FindChildByPathHash(t, state, ids[j], found);
        if (match.child == nullptr)
            continue;
        total += CountSkeletonMatches(*match.child, skeleton, j, match.state) + 1;
        ++found;
    }
    return total;
}

uint32_t CountNameHashMatches(const Transform& t, uint32_t count, const uint32_t* nameHashes)
{
    uint32_t matches = 0;
    for (size_t c = 0; c < t.GetChildrenCount(); ++c)
    {
        const char* name = TransformName(t.GetChild(c));
        const uint32_t hash = CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
        for (uint32_t i = 0; i < count; ++i)
            matches += nameHashes[i] == hash ? 1u : 0u;
    }
    return matches;
}

void CollectTransformsPreOrder(Transform& transform, std::vector<Transform*>& list)
{
    list.push_back(&transform);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        CollectTransformsPreOrder(transform.GetChild(c), list);
}

Transform* FindSkeletonRoot(const Skeleton& skeleton, const uint32_t* nameHashes, Transform& start,
                            bool hasTransformHierarchy)
{
    std::vector<Transform*> candidates;
    candidates.reserve(static_cast<size_t>(skeleton.nodeCount) * 2);
    CollectTransformsPreOrder(start, candidates);
    Transform* best = nullptr;
    uint32_t bestScore = 0;
    const size_t size = candidates.size();
    for (size_t i = 0; i < size; ++i)
    {
        const uint32_t score = hasTransformHierarchy
                                   ? CountSkeletonMatches(*candidates[i], skeleton, 0, kEmptyPathState)
                                   : (nameHashes != nullptr
                                          ? CountNameHashMatches(*candidates[i], skeleton.nodeCount, nameHashes)
                                          : 0u);
        // Strictly greater keeps the earlier candidate on a tie, and a score of 0 cannot replace
        // the null result.
        if (score > bestScore)
        {
            best = candidates[i];
            bestScore = score;
        }
        // No later candidate has more transforms below it than follow it.
        if (bestScore >= size - i - 1)
            break;
    }
    return best;
}
}  // namespace animation
}  // namespace motari
