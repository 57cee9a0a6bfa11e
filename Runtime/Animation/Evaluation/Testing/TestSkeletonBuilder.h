// Test support: skeletons built in code. A SkeletonBlock is one 16-byte
// aligned block holding a Skeleton with its nodes, IDs and muscle frames and
// a SkeletonPose with its xforms, linked the way an avatar blob links them,
// so that a byte copy of the block is a working copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Runtime/Animation/Evaluation/AvatarRecords.h"

namespace evaltest
{
using namespace motari::animation;

inline size_t AlignUp16(size_t n)
{
    return (n + 15) / 16 * 16;
}

class SkeletonBlock
{
public:
    // ids empty: node i gets ID 1000 + i. axesCount frames, all zero.
    explicit SkeletonBlock(const std::vector<int32_t>& parents, const std::vector<uint32_t>& ids = {},
                           uint32_t axesCount = 0)
    {
        const uint32_t n = static_cast<uint32_t>(parents.size());
        m_NodesAt = AlignUp16(sizeof(Skeleton));
        m_IdsAt = AlignUp16(m_NodesAt + n * sizeof(SkeletonNode));
        m_AxesAt = AlignUp16(m_IdsAt + n * sizeof(uint32_t));
        m_PoseAt = AlignUp16(m_AxesAt + axesCount * sizeof(BoneAxes));
        m_XformsAt = AlignUp16(m_PoseAt + sizeof(SkeletonPose));
        m_Size = AlignUp16(m_XformsAt + n * sizeof(motari::math::xform));
        Allocate();
        std::memset(m_Block.get(), 0, m_Size);

        Skeleton* skeleton = new (At(0)) Skeleton();
        skeleton->nodeCount = n;
        SkeletonNode* nodes = static_cast<SkeletonNode*>(At(m_NodesAt));
        uint32_t* nodeIds = static_cast<uint32_t*>(At(m_IdsAt));
        for (uint32_t i = 0; i < n; ++i)
        {
            nodes[i].parentIndex = parents[i];
            nodes[i].axesIndex = -1;
            nodeIds[i] = ids.empty() ? 1000 + i : ids[i];
        }
        if (n != 0)
        {
            skeleton->nodes.Set(nodes);
            skeleton->ids.Set(nodeIds);
        }
        skeleton->axesCount = axesCount;
        BoneAxes* axes = static_cast<BoneAxes*>(At(m_AxesAt));
        for (uint32_t i = 0; i < axesCount; ++i)
            new (axes + i) BoneAxes();
        if (axesCount != 0)
            skeleton->axes.Set(axes);

        SkeletonPose* pose = new (At(m_PoseAt)) SkeletonPose();
        pose->count = n;
        motari::math::xform* xforms = static_cast<motari::math::xform*>(At(m_XformsAt));
        for (uint32_t i = 0; i < n; ++i)
            new (xforms + i) motari::math::xform(IdentityXform());
        if (n != 0)
            pose->xforms.Set(xforms);
    }

    // A byte copy into a fresh block.
    SkeletonBlock(const SkeletonBlock& other)
        : m_NodesAt(other.m_NodesAt), m_IdsAt(other.m_IdsAt), m_AxesAt(other.m_AxesAt), m_PoseAt(other.m_PoseAt),
          m_XformsAt(other.m_XformsAt), m_Size(other.m_Size)
    {
        Allocate();
        std::memcpy(m_Block.get(), other.m_Block.get(), m_Size);
    }
    SkeletonBlock& operator=(const SkeletonBlock&) = delete;

    Skeleton& skeleton() const { return *static_cast<Skeleton*>(At(0)); }
    SkeletonPose& pose() const { return *static_cast<SkeletonPose*>(At(m_PoseAt)); }
    motari::math::xform& x(uint32_t node) const { return pose().xforms.Get()[node]; }
    const void* bytes() const { return m_Block.get(); }
    size_t size() const { return m_Size; }

private:
    struct Free
    {
        void operator()(void* p) const { std::free(p); }
    };

    void Allocate() { m_Block.reset(std::aligned_alloc(16, m_Size == 0 ? 16 : m_Size)); }
    void* At(size_t offset) const { return static_cast<char*>(m_Block.get()) + offset; }

    size_t m_NodesAt = 0, m_IdsAt = 0, m_AxesAt = 0, m_PoseAt = 0, m_XformsAt = 0, m_Size = 0;
    std::unique_ptr<void, Free> m_Block;
};

// Parents of a chain of n nodes: -1, 0, 1, ...
inline std::vector<int32_t> ChainParents(uint32_t n)
{
    std::vector<int32_t> parents;
    for (uint32_t i = 0; i < n; ++i)
        parents.push_back(static_cast<int32_t>(i) - 1);
    return parents;
}

// Parents of a branching tree of n nodes: each node hangs from an earlier
// one picked by a fixed hash.
inline std::vector<int32_t> TreeParents(uint32_t n)
{
    std::vector<int32_t> parents;
    for (uint32_t i = 0; i < n; ++i)
        parents.push_back(i == 0 ? -1 : static_cast<int32_t>((i * 2654435761u >> 7) % i));
    return parents;
}
}  // namespace evaltest
