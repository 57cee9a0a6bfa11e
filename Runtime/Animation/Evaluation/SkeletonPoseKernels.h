// The skeleton pose kernels: creating, copying and freeing poses, local and
// global transforms of a whole pose or of one chain of nodes, their
// rotation-only forms, the rotation under mirrored parents, matrices for
// skinning, nodes by ID and index maps between skeletons.
//
// Pure functions over caller-owned records; nothing but the create
// operations allocates, and no kernel renormalises a rotation unless it
// says so. Composition of parent P and child C: t = P.t + R(P.q)(P.s * C.t),
// q = P.q C.q, s = P.s * C.s (lane-wise).
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"

namespace motari
{
namespace animation
{
// ---- Creation and copying ----

// count = nodeCount, every xform the identity; the array is null for 0
// nodes. Null when the allocator refused.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
// Every matrix has columns (1,0,0,0), (0,1,0,0), (0,0,1,0), (0,0,0,0).
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator);
// Null is ignored.
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator);

// The first min(src.count, dst.count) xforms.
void CopySkeletonPose(const SkeletonPose& src, SkeletonPose& dst);
// dst[map[i]] = src[i] for i < count; every map entry must be an index of dst.
void ScatterSkeletonPose(const SkeletonPose& src, SkeletonPose& dst, int32_t count, const int32_t* map);
// Columns X, Y, Z: the rotation matrix of q scaled by s.x, s.y, s.z;
// translation column t. The first min(counts) elements.
void PoseToMatrices(const SkeletonPose& src, SkeletonMatrixPose& dst);

// ---- Local and global transforms ----

// global[0] = local[0], then each node from its parent's global; the
// rotations are not renormalised. local and global may be the same pose.
void GlobalFromLocalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
// The same over affine matrices; in place allowed.
void MatrixGlobalFromLocalPose(const Skeleton& skeleton, const SkeletonMatrixPose& local,
                               SkeletonMatrixPose& global);

// The global transforms of the chain from stop down to index, parents
// first; the global transform of stop's parent must be valid. With index ==
// stop one node is recomputed; a stop that is no ancestor of index walks to
// the root, which takes its local transform. local and global may be the
// same pose.
void GlobalFromLocalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index,
                          int32_t stop);
// From index up to stop: local from the node's and its parent's globals. A
// parent scale lane below 1e-9 in magnitude divides nothing. A node without
// parent copies its global transform and ends the walk. In place allowed.
void LocalFromGlobalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t index,
                          int32_t stop);
// Rotation-only forms; each product is normalised. Translations and scales
// are not touched.
void GlobalRotationFromLocalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                  int32_t index, int32_t stop);
void LocalRotationFromGlobalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                  int32_t index, int32_t stop);

// The global rotation of a node of a local pose under parents with mirrored
// (negative) scale axes; not renormalised.
math::float4 GlobalRotationMirrored(const Skeleton& skeleton, const SkeletonPose& local, int32_t index);

// ---- Nodes by ID ----

// The lowest node index with the ID; -1 when none has it.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);
// out[i] = the node of to with the ID of node i of from (from.nodeCount entries).
void BuildSkeletonIndexMap(int32_t* out, const Skeleton& from, const Skeleton& to);
// out[j] = -1 for every node j of to, then out[map[i]] = i for every node i
// of from with map[i] not -1 (a later i wins).
void InvertSkeletonIndexMap(int32_t* out, const int32_t* map, const Skeleton& from, const Skeleton& to);

// Null when every node's parent comes before it (node 0 the root); else what
// is wrong. The kernels rely on it; avatars are checked when created.
const char* CheckSkeletonOrder(const Skeleton& skeleton);
}  // namespace animation
}  // namespace motari
