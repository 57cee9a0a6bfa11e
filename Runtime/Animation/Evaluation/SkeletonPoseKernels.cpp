/*
 * Converts skeleton poses between parent-relative and global space, as xforms or as matrices, and
 * matches the nodes of two skeletons by ID. A pose holds one element per node, at the node's own
 * index, and the skeleton supplies the parent links. The whole-pose passes run forward through the
 * array and need parents stored before children, the order that CheckSkeletonOrder tests. The
 * chain functions refresh just the path from one node up to a stop node and leave the other nodes
 * as they were. Poses come from the caller's allocator and go back to it through the matching
 * destroy function.
 */
#include "Runtime/Animation/Evaluation/SkeletonPoseKernels.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Animation/Evaluation/EvaluationMath.h"

namespace motari
{
namespace animation
{
using math::float4;
using math::float4x4;
using math::xform;

namespace
{
// Four-lane forms of the skeleton kernels: every lane is computed, so a
// fourth lane travels along as the vector hardware would carry it.
inline float4 PoseMul4(const float4& a, const float4& b)
{
    return float4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

inline float4 PoseAdd4(const float4& a, const float4& b)
{
    return float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

// R(q) v on the x, y, z lanes; v's fourth lane passes through.
inline float4 PoseRotate(const float4& q, const float4& v)
{
    // The first cross product is q.xyz x v and the second is q.xyz x (q.xyz x v). The result v +
    // 2w(q x v) + 2(q x (q x v)) equals q v q^-1 only for a unit quaternion; another length would
    // distort the vector.
    const float cx = q.y * v.z - q.z * v.y;
    const float cy = q.z * v.x - q.x * v.z;
    const float cz = q.x * v.y - q.y * v.x;
    const float ccx = q.y * cz - q.z * cy;
    const float ccy = q.z * cx - q.x * cz;
    const float ccz = q.x * cy - q.y * cx;
    const float w2 = 2.0f * q.w;
    return float4{v.x + w2 * cx + 2.0f * ccx, v.y + w2 * cy + 2.0f * ccy, v.z + w2 * cz + 2.0f * ccz, v.w};
}

inline float4 AsFloat4(const math::float3& v)
{
    return float4{v.x, v.y, v.z, v.w};
}

inline math::float3 AsFloat3(const float4& v)
{
    return math::float3{v.x, v.y, v.z, v.w};
}

// parent o child.
inline xform PoseCompose(const xform& parent, const xform& child)
{
    xform r;
    // The child's offset is scaled by the parent, then rotated, then moved. Scales simply multiply
    // lane by lane, so the shear that a rotated child under a non-uniform scale would produce is
    // not represented.
    const float4 scaled = PoseMul4(AsFloat4(parent.s), AsFloat4(child.t));
    r.t = AsFloat3(PoseAdd4(AsFloat4(parent.t), PoseRotate(parent.q, scaled)));
    r.q = evalmath::QuatMul(parent.q, child.q);
    r.s = AsFloat3(PoseMul4(AsFloat4(parent.s), AsFloat4(child.s)));
    return r;
}

// 1 / x per lane, 1 for a lane whose magnitude is below 1e-9.
inline float UsableReciprocal(float x)
{
    return std::fabs(x) < 1e-9f ? 1.0f : 1.0f / x;
}

// parent^-1 o global, dividing only the usable scale lanes.
inline xform PoseInverseCompose(const xform& parent, const xform& global)
{
    // A collapsed parent axis has no inverse, so its lane is divided by 1 and the local values
    // stay finite instead of becoming infinite or NaN.
    const float4 r{UsableReciprocal(parent.s.x), UsableReciprocal(parent.s.y), UsableReciprocal(parent.s.z),
                   UsableReciprocal(parent.s.w)};
    const float4 inverse = evalmath::Conjugate(parent.q);
    const float4 d{global.t.x - parent.t.x, global.t.y - parent.t.y, global.t.z - parent.t.z,
                   global.t.w - parent.t.w};
    xform l;
    // Undoes PoseCompose in reverse order: subtract the translation, rotate back, then divide by
    // the scale. With no rotation, parent t.x = 1 and s.x = 2, a global t.x of 7 gives (7 - 1) / 2
    // = 3, and composing again gives 1 + 2 * 3 = 7. The conjugate stands for the inverse rotation,
    // which holds for unit quaternions only.
    l.t = AsFloat3(PoseMul4(PoseRotate(inverse, d), r));
    l.q = evalmath::QuatMul(inverse, global.q);
    l.s = AsFloat3(PoseMul4(AsFloat4(global.s), r));
    return l;
}

inline int32_t ParentOf(const Skeleton& skeleton, int32_t node)
{
    return skeleton.nodes.Get()[node].parentIndex;
}

void* AllocatePoseArray(memory::Allocator& allocator, uint32_t count, size_t elementSize)
{
    return count == 0 ? nullptr : allocator.Allocate(static_cast<size_t>(count) * elementSize, 16);
}

// Returns null only when an allocation fails. A count of zero still yields a record, with a null
// array, so callers can tell an empty pose from a failure by the returned pointer alone.
template<class Pose>
Pose* CreatePoseRecord(uint32_t count, size_t elementSize, memory::Allocator& allocator, void*& array)
{
    void* record = allocator.Allocate(sizeof(Pose), 8);
    if (record == nullptr)
        return nullptr;
    array = AllocatePoseArray(allocator, count, elementSize);
    if (count != 0 && array == nullptr)
    {
        // The record is still raw memory here, as it is constructed only once both allocations
        // have succeeded, so releasing it needs no destructor call.
        allocator.Deallocate(record);
        return nullptr;
    }
    return new (record) Pose();
}
}  // namespace

// ---- Creation and copying ----

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    void* array = nullptr;
    SkeletonPose* pose = CreatePoseRecord<SkeletonPose>(skeleton.nodeCount, sizeof(xform), allocator, array);
    if (pose == nullptr)
        return nullptr;
    pose->count = skeleton.nodeCount;
    xform* xforms = static_cast<xform*>(array);
    const xform identity = IdentityXform();
    for (uint32_t i = 0; i < pose->count; ++i)
        new (xforms + i) xform(identity);
    pose->xforms.Set(xforms);
    return pose;
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    void* array = nullptr;
    SkeletonMatrixPose* pose =
        CreatePoseRecord<SkeletonMatrixPose>(skeleton.nodeCount, sizeof(float4x4), allocator, array);
    if (pose == nullptr)
        return nullptr;
    pose->count = skeleton.nodeCount;
    float4x4* matrices = static_cast<float4x4*>(array);
    // The fourth lane of each column is 0, the translation's included. MatrixGlobalFromLocalPose
    // adds the parent translation without reading that lane, so it needs no 1 there.
    for (uint32_t i = 0; i < pose->count; ++i)
        new (matrices + i) float4x4{float4{1.0f, 0.0f, 0.0f, 0.0f}, float4{0.0f, 1.0f, 0.0f, 0.0f},
                                    float4{0.0f, 0.0f, 1.0f, 0.0f}, float4{0.0f, 0.0f, 0.0f, 0.0f}};
    pose->matrices.Set(matrices);
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    // The array goes first because its address is stored in the record. Pass the allocator that
    // created the pose.
    if (!pose->xforms.IsNull())
        allocator.Deallocate(pose->xforms.Get());
    allocator.Deallocate(pose);
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (!pose->matrices.IsNull())
        allocator.Deallocate(pose->matrices.Get());
    allocator.Deallocate(pose);
}

void CopySkeletonPose(const SkeletonPose& src, SkeletonPose& dst)
{
    // Poses of different sizes share only their leading nodes; any further nodes in dst keep their
    // values. The move also allows src and dst to be the same pose.
    const uint32_t count = std::min(src.count, dst.count);
    if (count != 0)
        std::memmove(dst.xforms.Get(), src.xforms.Get(), count * sizeof(xform));
}

// Writes src element i to dst element map[i]. Entries are used as indices without a test, so the
// first count of them must lie inside dst, with no -1 among them. If two entries name the same
// target, the later one wins.
void ScatterSkeletonPose(const SkeletonPose& src, SkeletonPose& dst, int32_t count, const int32_t* map)
{
    const xform* from = src.xforms.Get();
    xform* to = dst.xforms.Get();
    for (int32_t i = 0; i < count; ++i)
        to[map[i]] = from[i];
}

void PoseToMatrices(const SkeletonPose& src, SkeletonMatrixPose& dst)
{
    const uint32_t count = std::min(src.count, dst.count);
    const xform* xforms = src.xforms.Get();
    float4x4* matrices = dst.matrices.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = xforms[i];
        const float4& q = x.q;
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        float4x4& m = matrices[i];
        // Each column is a rotated axis times that axis's scale, so the matrix scales before it
        // rotates, as PoseCompose does. For a quarter turn about z, q.z and q.w are about 0.7071,
        // zz and wz are 0.5, and m0 becomes (0, 1, 0) times s.x.
        m.m0 = float4{(1.0f - 2.0f * (yy + zz)) * x.s.x, 2.0f * (xy + wz) * x.s.x, 2.0f * (xz - wy) * x.s.x, 0.0f};
        m.m1 = float4{2.0f * (xy - wz) * x.s.y, (1.0f - 2.0f * (xx + zz)) * x.s.y, 2.0f * (yz + wx) * x.s.y, 0.0f};
        m.m2 = float4{2.0f * (xz + wy) * x.s.z, 2.0f * (yz - wx) * x.s.z, (1.0f - 2.0f * (xx + yy)) * x.s.z, 0.0f};
        m.m3 = AsFloat4(x.t);
    }
}

// ---- Local and global transforms ----

void GlobalFromLocalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.nodeCount == 0)
        return;
    const SkeletonNode* nodes = skeleton.nodes.Get();
    const xform* l = local.xforms.Get();
    xform* g = global.xforms.Get();
    g[0] = l[0];
    // The parent's global must be final before a child reads it, which parent-first storage
    // ensures. Each local is read before its slot is written, so local and global may be the same
    // pose. Both must hold at least nodeCount elements.
    for (uint32_t i = 1; i < skeleton.nodeCount; ++i)
        g[i] = PoseCompose(g[nodes[i].parentIndex], l[i]);
}

void MatrixGlobalFromLocalPose(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global)
{
    if (skeleton.nodeCount == 0)
        return;
    const SkeletonNode* nodes = skeleton.nodes.Get();
    const float4x4* l = local.matrices.Get();
    float4x4* g = global.matrices.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton.nodeCount; ++i)
    {
        // Parent and child are copied and the result is built aside, so the pass also works when
        // local and global share storage.
        const float4x4 p = g[nodes[i].parentIndex];
        const float4x4 c = l[i];
        auto axis = [&p](const float4& column) {
            return PoseAdd4(PoseAdd4(evalmath::Scale4(p.m0, column.x), evalmath::Scale4(p.m1, column.y)),
                            evalmath::Scale4(p.m2, column.z));
        };
        float4x4 r;
        r.m0 = axis(c.m0);
        r.m1 = axis(c.m1);
        r.m2 = axis(c.m2);
        // Only the translation column picks up the parent's translation; the three axis columns
        // are directions and get the linear part alone.
        r.m3 = PoseAdd4(axis(c.m3), p.m3);
        g[i] = r;
    }
}

// Recurses up to stop, then composes on the way back down, so each parent is fresh before its
// child uses it. The stop node itself is recomputed from its parent's existing global, which must
// already be current. On the path 0, 1, 4, 7 with index 7 and stop 4, nodes 4 and 7 are written
// and the global of node 1 is read. A stop that is not on the path, such as -1, takes the walk to
// the root.
void GlobalFromLocalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index,
                          int32_t stop)
{
    const int32_t parent = ParentOf(skeleton, index);
    if (parent == -1)
    {
        global.xforms.Get()[index] = local.xforms.Get()[index];
        return;
    }
    if (index != stop)
        GlobalFromLocalChain(skeleton, local, global, parent, stop);
    global.xforms.Get()[index] = PoseCompose(global.xforms.Get()[parent], local.xforms.Get()[index]);
}

// Inverse of GlobalFromLocalChain over the same nodes, stop included. It can loop upward without
// recursion because each local depends only on two globals, and a node is written before its
// parent is.
void LocalFromGlobalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t index,
                          int32_t stop)
{
    const xform* g = global.xforms.Get();
    xform* l = local.xforms.Get();
    for (int32_t node = index;;)
    {
        const int32_t parent = ParentOf(skeleton, node);
        if (parent == -1)
        {
            l[node] = g[node];
            return;
        }
        l[node] = PoseInverseCompose(g[parent], g[node]);
        if (node == stop)
            return;
        node = parent;
    }
}

void GlobalRotationFromLocalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                  int32_t index, int32_t stop)
{
    const int32_t parent = ParentOf(skeleton, index);
    if (parent == -1)
    {
        global.xforms.Get()[index].q = local.xforms.Get()[index].q;
        return;
    }
    if (index != stop)
        GlobalRotationFromLocalChain(skeleton, local, global, parent, stop);
    // Renormalizing at each step keeps rounding errors from building up along a long chain. Only q
    // is written, so the translation and scale in the global pose may no longer agree with it.
    global.xforms.Get()[index].q =
        evalmath::NormalizeQuat(evalmath::QuatMul(global.xforms.Get()[parent].q, local.xforms.Get()[index].q));
}

void LocalRotationFromGlobalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                  int32_t index, int32_t stop)
{
    const xform* g = global.xforms.Get();
    xform* l = local.xforms.Get();
    for (int32_t node = index;;)
    {
        const int32_t parent = ParentOf(skeleton, node);
        if (parent == -1)
        {
            l[node].q = g[node].q;
            return;
        }
        // Parent inverse times global gives the local rotation. Scale plays no part, so mirroring
        // by negative scales is not accounted for here; GlobalRotationMirrored handles that case.
        l[node].q = evalmath::NormalizeQuat(evalmath::QuatMul(evalmath::Conjugate(g[parent].q), g[node].q));
        if (node == stop)
            return;
        node = parent;
    }
}

// Accumulates the rotation from the node up to the root using locals alone, so no global pose has
// to be current. The node's own scale is ignored, since only ancestors' scales act on its
// rotation.
float4 GlobalRotationMirrored(const Skeleton& skeleton, const SkeletonPose& local, int32_t index)
{
    const xform* l = local.xforms.Get();
    float4 r = l[index].q;
    for (int32_t p = ParentOf(skeleton, index); p != -1; p = ParentOf(skeleton, p))
    {
        // Carrying a rotation through a mirror S gives S R S, which multiplies each vector
        // component by the signs of the other two axes. For signs (-1, 1, 1), x is kept while y
        // and z are negated. Only the sign counts, and signbit treats -0 as negative.
        const float sx = std::signbit(l[p].s.x) ? -1.0f : 1.0f;
        const float sy = std::signbit(l[p].s.y) ? -1.0f : 1.0f;
        const float sz = std::signbit(l[p].s.z) ? -1.0f : 1.0f;
        r = evalmath::QuatMul(l[p].q, float4{r.x * sy * sz, r.y * sx * sz, r.z * sx * sy, r.w});
    }
    return r;
}

// ---- Nodes by ID ----

int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.ids.Get();
    for (uint32_t i = 0; i < skeleton.nodeCount; ++i)
    {
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Fills one entry per node of from, with -1 where to lacks the ID. Each entry costs a search
// through to, so the time grows with the product of both node counts.
void BuildSkeletonIndexMap(int32_t* out, const Skeleton& from, const Skeleton& to)
{
    const uint32_t* ids = from.ids.Get();
    for (uint32_t i = 0; i < from.nodeCount; ++i)
        out[i] = FindSkeletonNode(to, ids[i]);
}

void InvertSkeletonIndexMap(int32_t* out, const int32_t* map, const Skeleton& from, const Skeleton& to)
{
    // Targets that no source maps to must read -1, so the whole output is cleared first. With map
    // {1, -1, 2} and four target nodes, out becomes {-1, 0, 2, -1}. When several sources share a
    // target, the highest source index remains.
    for (uint32_t j = 0; j < to.nodeCount; ++j)
        out[j] = -1;
    for (uint32_t i = 0; i < from.nodeCount; ++i)
    {
        if (map[i] != -1)
            out[map[i]] = static_cast<int32_t>(i);
    }
}

// Returns null when the skeleton passes, otherwise a message for the first rule broken. An empty
// skeleton passes without its arrays being looked at.
const char* CheckSkeletonOrder(const Skeleton& skeleton)
{
    if (skeleton.nodeCount == 0)
        return nullptr;
    if (skeleton.nodes.IsNull() || skeleton.ids.IsNull())
        return "the skeleton has nodes but no node or ID array";
    const SkeletonNode* nodes = skeleton.nodes.Get();
    if (nodes[0].parentIndex != -1)
        return "node 0 is not the root";
    for (uint32_t i = 1; i < skeleton.nodeCount; ++i)
    {
        // Demanding a parent index below i rules out cycles and self-parenting as well as wrong
        // order, and refusing negatives leaves node 0 as the only root. Node 3 may have parent 0,
        // 1 or 2.
        if (nodes[i].parentIndex < 0 || static_cast<uint32_t>(nodes[i].parentIndex) >= i)
            return "a node's parent does not come before it";
    }
    for (uint32_t i = 0; i < skeleton.nodeCount; ++i)
    {
        // An index of -1 is accepted as having no frame; other values must fall below axesCount,
        // so with axesCount 0 only -1 passes.
        if (nodes[i].axesIndex < -1 ||
            (nodes[i].axesIndex >= 0 && static_cast<uint32_t>(nodes[i].axesIndex) >= skeleton.axesCount))
            return "a node's muscle frame index is outside the skeleton's frames";
    }
    if (skeleton.axesCount != 0 && skeleton.axes.IsNull())
        return "the skeleton counts muscle frames but has none";
    return nullptr;
}
}  // namespace animation
}  // namespace motari
