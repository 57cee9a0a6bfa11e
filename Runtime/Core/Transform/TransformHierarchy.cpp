/*
 * Keeps a tree of transforms in one memory block of parallel arrays indexed by node, and computes
 * world-space values from the local ones stored there. parentIndex leads upwards, while next and
 * prev thread the used nodes in depth-first order, so a subtree is a run of deepChildCount links;
 * the unused nodes form a second chain from firstFree. The structural functions each do one part
 * of an edit, so callers combine copying, linking, counting and repointing in the right order.
 * World queries start at a node and climb through its ancestors, whereas the inverse conversions
 * first collect that path and run it from the top down. SetWorldTRS uses both directions to turn a
 * world pose into local values.
 */
#include "Runtime/Core/Transform/TransformHierarchy.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Transform/TransformMath.h"

using namespace TransformMath;

namespace
{
// Works only for an alignment that is a power of two: 19 aligned to 16 gives (19 + 15) & ~15 = 32,
// and 32 stays 32.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Walks up the parent chain end at -1 and at any index outside the record,
// so that a node index gone wrong ends the walk instead of reading outside
// the arrays: one unsigned comparison, as cheap as the test against -1.
inline bool IsNode(const TransformHierarchy& hierarchy, int32_t node)
{
    // As unsigned, -1 becomes 4294967295, which is never below the capacity.
    return static_cast<uint32_t>(node) < hierarchy.capacity;
}

// Ancestors of a node from node 0 down to the node itself, for the inverse
// conversions that must run top-down. Trees deeper than the inline buffer
// use the temporary allocator.
class NodePath
{
public:
    // Climbs twice, first to count and then to fill the array from its end, which turns the upward
    // walk into top-down order. With node 7 under 3 under 0 the depth is 3 and the result 0, 3, 7.
    // A node of -1 gives an empty path.
    NodePath(const TransformHierarchy& hierarchy, int32_t node) : m_Heap(kMemTempAlloc)
    {
        int32_t depth = 0;
        for (int32_t n = node; IsNode(hierarchy, n); n = hierarchy.parentIndex[n])
            ++depth;
        m_Count = depth;
        int32_t* nodes = m_Inline;
        if (depth > kInlineCount)
        {
            m_Heap.resize_uninitialized(static_cast<size_t>(depth));
            nodes = m_Heap.data();
        }
        int32_t i = depth;
        for (int32_t n = node; IsNode(hierarchy, n); n = hierarchy.parentIndex[n])
            nodes[--i] = n;
        m_Nodes = nodes;
    }
    int32_t size() const { return m_Count; }
    int32_t operator[](int32_t i) const { return m_Nodes[i]; }

private:
    enum { kInlineCount = 64 };
    int32_t m_Inline[kInlineCount];
    dynamic_array<int32_t> m_Heap;
    // Points either into this object's own m_Inline or at the data of m_Heap, so it holds only
    // while this object stays alive and in place.
    const int32_t* m_Nodes;
    int32_t m_Count;
};

void StoreMatrixColumns(__m128 c0, __m128 c1, __m128 c2, Matrix3x3f& out)
{
    // Goes through four-float buffers because the matrix has just nine floats: storing the last
    // column straight to element 6 would write past its end. The matrix is laid out column by
    // column, and the fourth lane is dropped.
    alignas(16) float a[4], b[4], c[4];
    _mm_store_ps(a, c0);
    _mm_store_ps(b, c1);
    _mm_store_ps(c, c2);
    out.m_Data[0] = a[0];
    out.m_Data[1] = a[1];
    out.m_Data[2] = a[2];
    out.m_Data[3] = b[0];
    out.m_Data[4] = b[1];
    out.m_Data[5] = b[2];
    out.m_Data[6] = c[0];
    out.m_Data[7] = c[1];
    out.m_Data[8] = c[2];
}

// The columns of R(rot) with each multiplied by the matching scale
// component.
void RotationScaleColumns(const TransformTRS& trs, __m128& c0, __m128& c1, __m128& c2)
{
    const __m128 q = _mm_load_ps(trs.rotation);
    const __m128 s = _mm_load_ps(trs.scale);
    // The masked scale is the vector (sx, 0, 0), so rotating it gives the first column already
    // multiplied by sx, without building a rotation matrix.
    c0 = QuatRotate(q, _mm_and_ps(s, LaneMask(0)));
    c1 = QuatRotate(q, _mm_and_ps(s, LaneMask(1)));
    c2 = QuatRotate(q, _mm_and_ps(s, LaneMask(2)));
}
}  // namespace

// ---------------------------------------------------------------------------
// Type and normalisation

int32_t ComputeTransformType(const Vector3f& scale)
{
    const float x = scale.x, y = scale.y, z = scale.z;
    // Set when an odd number of components is negative, which is when the scale mirrors: (-1, 1,
    // 1) and (-1, -1, -1) do, (-1, -1, 1) does not. The sign bit decides, so -0 counts as
    // negative. A mirroring scale is classed as non-uniform even when its components are equal.
    const bool negative = (std::signbit(x) ^ std::signbit(y) ^ std::signbit(z)) != 0;
    if (negative)
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    const float epsilon = 1e-4f;
    const bool nonUniform = std::fabs(x - y) > epsilon || std::fabs(y - z) > epsilon || std::fabs(z - x) > epsilon;
    if (nonUniform)
        return kNonUniformScaleTransform;
    // Only scales with nearly equal components get here. One component within the tolerance of 1
    // is enough for "no scale": (2, 2, 2) is uniform, (1.00005, 1.00005, 1.00005) counts as
    // unscaled.
    const bool allDifferFromOne =
        std::fabs(x - 1.0f) > epsilon && std::fabs(y - 1.0f) > epsilon && std::fabs(z - 1.0f) > epsilon;
    return allDifferFromOne ? kUniformScaleTransform : kNoScaleTransform;
}

Quaternionf NormalizeTransformRotation(const Quaternionf& rotation)
{
    return StoreQuat(QuatNormalize(LoadQuat(rotation)));
}

// ---------------------------------------------------------------------------
// Record life

TransformHierarchy* TransformHierarchy::Create(uint32_t capacity)
{
    NoteLayoutChanged();
    // A record of capacity 0 still gets one slot of array space, though its capacity stays 0 and
    // its free chain is empty.
    const uint32_t slots = capacity > 0 ? capacity : 1;
    // One interest bit per slot, rounded up to whole words: 33 slots need (33 + 31) / 32 = 2.
    const uint32_t interestWords = (slots + 31) / 32;

    // The change bytes lead the arrays, right before the TRS: in a record of
    // one node (a lone root, often a simulated body's) its change bytes,
    // position and rotation share one cache line of the line-aligned block.
    size_t offset = sizeof(TransformHierarchy);
    const size_t maskOffset = offset;
    offset += slots;
    const size_t changedOffset = offset;
    offset += slots;
    // The aligned SSE loads and stores used on the TRS values need 16-byte addresses. The block
    // itself starts on a 64-byte boundary, so an aligned offset means an aligned address.
    offset = AlignUp(offset, 16);
    const size_t trsOffset = offset;
    offset += sizeof(TransformTRS) * slots;
    const size_t transformsOffset = AlignUp(offset, alignof(Transform*));
    offset = transformsOffset + sizeof(Transform*) * slots;
    const size_t parentOffset = AlignUp(offset, 4);
    offset = parentOffset + sizeof(int32_t) * slots;
    const size_t deepOffset = offset;
    offset += sizeof(uint32_t) * slots;
    const size_t interestOffset = offset;
    offset += sizeof(uint32_t) * interestWords;
    const size_t typeOffset = offset;
    offset += sizeof(int32_t) * slots;
    const size_t nextOffset = offset;
    offset += sizeof(int32_t) * slots;
    const size_t prevOffset = offset;
    offset += sizeof(int32_t) * slots;

    uint8_t* block = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemDefault, offset, 64));
    if (block == nullptr)
        return nullptr;
    // Unused slots thereby start with no transform, no interest, no change marks and a subtree
    // count of 0.
    std::memset(block, 0, offset);

    TransformHierarchy* h = reinterpret_cast<TransformHierarchy*>(block);
    h->capacity = capacity;
    h->firstFree = capacity > 0 ? 0 : -1;
    h->localTRS = reinterpret_cast<TransformTRS*>(block + trsOffset);
    h->transforms = reinterpret_cast<Transform**>(block + transformsOffset);
    h->parentIndex = reinterpret_cast<int32_t*>(block + parentOffset);
    h->deepChildCount = reinterpret_cast<uint32_t*>(block + deepOffset);
    h->interest = reinterpret_cast<uint32_t*>(block + interestOffset);
    h->transformType = reinterpret_cast<int32_t*>(block + typeOffset);
    h->next = reinterpret_cast<int32_t*>(block + nextOffset);
    h->prev = reinterpret_cast<int32_t*>(block + prevOffset);
    h->changeMask = block + maskOffset;
    h->changed = block + changedOffset;

    const int32_t count = static_cast<int32_t>(capacity);
    // Threads all slots into the free chain in index order, which ReserveFirstNodes relies on. For
    // capacity 3, next is 1, 2, -1 and prev is -1, 0, 1.
    for (int32_t i = 0; i < count; ++i)
    {
        h->next[i] = i + 1 < count ? i + 1 : -1;
        h->prev[i] = i - 1;
        h->parentIndex[i] = -1;
    }
    return h;
}

// The arrays lie in the same block as the record, so one free releases everything. The Transform
// objects it points to are left alone, and null is accepted.
void TransformHierarchy::Destroy(TransformHierarchy* hierarchy)
{
    NoteLayoutChanged();
    if (hierarchy != nullptr)
        QUARN_FREE(kMemDefault, hierarchy);
}

// Takes nodes 0 to lastIndex off the free chain in one cut, which is right only while that chain
// still has the order Create gave it. With capacity 8 and lastIndex 2, firstFree becomes 3 and
// nodes 0 to 2 stay linked as a chain of their own. An index out of range changes nothing.
void TransformHierarchy::ReserveFirstNodes(TransformHierarchy& h, int32_t lastIndex)
{
    if (lastIndex < 0 || static_cast<uint32_t>(lastIndex) >= h.capacity)
        return;
    h.firstFree = h.next[lastIndex];
    if (h.firstFree != -1)
        h.prev[h.firstFree] = -1;
    h.next[lastIndex] = -1;
}

// ---------------------------------------------------------------------------
// Moving nodes

namespace
{
// Leaves out next, prev and parentIndex, since those are indices into one particular record. The
// destination keeps its own chain, and the parent links are filled in later.
void CopyNode(const TransformHierarchy& source, int32_t s, TransformHierarchy& destination, int32_t d)
{
    destination.localTRS[d] = source.localTRS[s];
    destination.transformType[d] = source.transformType[s];
    destination.deepChildCount[d] = source.deepChildCount[s];
    destination.changed[d] = source.changed[s];
    destination.transforms[d] = source.transforms[s];
    destination.SetInterest(d, source.GetInterest(s));
    // Bits still waiting to be sent do not travel with the node, while its changed flag does.
    destination.changeMask[d] = 0;
}
}  // namespace

// Expects a fresh destination with room for the whole subtree, whose nodes become 0 to count - 1
// in depth-first order: a source chain 5, 9, 6 lands in 0, 1, 2. The Transform objects still refer
// to the source afterwards, until RepointSubtree or RebuildChildArrays updates them.
void TransformHierarchy::CopySubtree(const TransformHierarchy& source, int32_t sourceNode,
                                     TransformHierarchy& destination)
{
    NoteLayoutChanged();
    const int32_t count = static_cast<int32_t>(source.deepChildCount[sourceNode]);
    ReserveFirstNodes(destination, count - 1);
    int32_t s = sourceNode;
    for (int32_t d = 0; d < count; ++d)
    {
        CopyNode(source, s, destination, d);
        s = source.next[s];
    }
}

// Copies the subtree into nodes from the front of the destination's free chain and leaves the
// source untouched; freeing the old nodes is a separate step. The free chain's own links become
// the subtree's links, so outFirst to outLast is ready for InsertChain. outLast remains -1 if
// nothing was copied.
void TransformHierarchy::MoveSubtree(const TransformHierarchy& source, int32_t sourceNode,
                                     TransformHierarchy& destination, int32_t& outFirst, int32_t& outLast)
{
    NoteLayoutChanged();
    const int32_t count = static_cast<int32_t>(source.deepChildCount[sourceNode]);
    outFirst = destination.firstFree;
    outLast = -1;
    int32_t d = destination.firstFree;
    int32_t s = sourceNode;
    for (int32_t i = 0; i < count; ++i)
    {
        if (d == -1)
        {
            // Callers grow the destination first; running out here would
            // corrupt both records.
            LogFormat(kLogModeError, 0, "Transform hierarchy has no free node left for a moved subtree.");
            break;
        }
        CopyNode(source, s, destination, d);
        outLast = d;
        d = destination.next[d];
        s = source.next[s];
    }
    // Cuts the filled nodes from the rest of the free chain. Without this the subtree would run on
    // into unused nodes.
    if (outLast != -1)
        destination.next[outLast] = -1;
    destination.firstFree = d;
    if (d != -1)
        destination.prev[d] = -1;
}

// Takes first to last out of the chain and leaves it as a closed chain of its own. Unlinking 1 to
// 2 from 0, 1, 2, 3 joins 0 to 3. Subtree counts and parent links are not adjusted here.
void TransformHierarchy::UnlinkChain(TransformHierarchy& h, int32_t first, int32_t last)
{
    NoteLayoutChanged();
    const int32_t before = h.prev[first];
    const int32_t after = h.next[last];
    if (before != -1)
        h.next[before] = after;
    if (after != -1)
        h.prev[after] = before;
    h.prev[first] = -1;
    h.next[last] = -1;
}

// Puts a detached chain behind an existing node. For a new last child that node is the parent's
// LastNodeOfSubtree, which keeps the depth-first order that the subtree walks depend on.
void TransformHierarchy::InsertChain(TransformHierarchy& h, int32_t after, int32_t first, int32_t last)
{
    NoteLayoutChanged();
    // Has to be read before the next line overwrites it, or the rest of the chain would be lost.
    const int32_t following = h.next[after];
    h.next[after] = first;
    h.prev[first] = after;
    h.next[last] = following;
    if (following != -1)
        h.prev[following] = last;
}

// Puts a chain that is already unlinked at the front of the free chain; neighbours it may still
// have among used nodes are not patched. From then on the free chain may no longer be in index
// order.
void TransformHierarchy::FreeChain(TransformHierarchy& h, int32_t first, int32_t last)
{
    NoteLayoutChanged();
    for (int32_t n = first; n != -1; n = h.next[n])
    {
        h.transforms[n] = nullptr;
        h.changeMask[n] = 0;
        h.SetInterest(n, false);
        if (n == last)
            break;
    }
    // The nodes keep the links between them, so only the two ends need joining to the free chain.
    h.next[last] = h.firstFree;
    if (h.firstFree != -1)
        h.prev[h.firstFree] = last;
    h.prev[first] = -1;
    h.firstFree = first;
}

// Adds delta to the node and all its ancestors, so the call starts at the parent that gains or
// loses a subtree: taking away 3 nodes means -3 there. It climbs by parentIndex and must therefore
// run while those links still describe the parents concerned.
void TransformHierarchy::AddToDeepCounts(TransformHierarchy& h, int32_t node, int32_t delta)
{
    NoteLayoutChanged();
    for (int32_t n = node; IsNode(h, n); n = h.parentIndex[n])
        h.deepChildCount[n] = static_cast<uint32_t>(static_cast<int32_t>(h.deepChildCount[n]) + delta);
}

// Derives the parent links from the Transform objects, so their parent pointers and the node's
// subtree count must already be right. The father of the top node lies outside the walk and must
// already carry its index in this record.
void TransformHierarchy::RepointSubtree(TransformHierarchy& h, int32_t node)
{
    NoteLayoutChanged();
    const uint32_t count = h.deepChildCount[node];
    int32_t n = node;
    for (uint32_t i = 0; i < count && n != -1; ++i, n = h.next[n])
    {
        Transform* transform = h.transforms[n];
        // Must come before the children are visited, because they ask their father for its index
        // in this record.
        transform->SetHierarchyInternal(&h, n);
        Transform* father = transform->GetParent();
        // Fathers come before their children in the chain, so a father inside
        // the subtree already carries its new index.
        h.parentIndex[n] = (n == 0 || father == nullptr) ? -1 : father->GetIndexInternal();
    }
}

// Connects cloned transforms to one another after their nodes and parent links are in place. The
// first table is indexed by clone node and gives the source transform; the second is indexed by
// source node and gives the clone's node, negative for a source that was not cloned.
void TransformHierarchy::RebuildChildArrays(TransformHierarchy& h, Transform* const* sourceTransformsByNode,
                                            const int32_t* sourceToCloneNode, int32_t firstNode)
{
    NoteLayoutChanged();
    for (int32_t n = firstNode; n != -1; n = h.next[n])
    {
        Transform* clone = h.transforms[n];
        clone->SetHierarchyInternal(&h, n);
        const int32_t parent = h.parentIndex[n];
        clone->SetParentInternal(parent != -1 ? h.transforms[parent] : nullptr);
        Transform::TransformList& children = clone->GetChildrenInternal();
        children.clear();
        const Transform* source = sourceTransformsByNode[n];
        if (source == nullptr)
            continue;
        // Goes through the source's children in their own order, so the clone's child order
        // matches; children without a clone are skipped.
        for (size_t i = 0; i < source->GetChildrenCount(); ++i)
        {
            const int32_t cloneNode = sourceToCloneNode[source->GetChild(i).GetIndexInternal()];
            if (cloneNode >= 0)
                children.push_back(h.transforms[cloneNode]);
        }
    }
}

// Follows the last child down to a leaf, so the cost depends on depth and not on subtree size. For
// a root with children a and b, where only a has a child, the result is b. It reads the child
// arrays of the Transform objects, which must be up to date.
int32_t TransformHierarchy::LastNodeOfSubtree(const TransformHierarchy& h, int32_t node)
{
    const Transform* t = h.transforms[node];
    while (t != nullptr && t->GetChildrenCount() > 0)
        t = &t->GetChild(t->GetChildrenCount() - 1);
    return t != nullptr ? t->GetIndexInternal() : node;
}

// Sets only the changed flags; the pending message bits in changeMask are not touched.
void TransformHierarchy::MarkSubtreeChanged(TransformHierarchy& h, int32_t node)
{
    const uint32_t count = h.deepChildCount[node];
    int32_t n = node;
    for (uint32_t i = 0; i < count && n != -1; ++i, n = h.next[n])
        h.changed[n] = 1;
}

// ---------------------------------------------------------------------------
// Local values

void TransformHierarchy::SetLocalTRS(TransformHierarchy& h, int32_t node, const Vector3f& position,
                                     const Quaternionf& rotation, const Vector3f& scale)
{
    TransformTRS& trs = h.localTRS[node];
    _mm_store_ps(trs.position, LoadVector(position));
    _mm_store_ps(trs.rotation, LoadQuat(rotation));
    _mm_store_ps(trs.scale, LoadVector(scale));
    // The type is a cached result of the scale, so it has to be renewed whenever the scale is
    // stored. The rotation is stored as given, without normalizing, and no node is marked as
    // changed.
    h.transformType[node] = ComputeTransformType(scale);
}

int32_t TransformHierarchy::GetWorldTransformType(const TransformHierarchy& h, int32_t node)
{
    int32_t type = h.transformType[node];
    for (int32_t a = h.parentIndex[node]; IsNode(h, a); a = h.parentIndex[a])
    {
        const int32_t t = h.transformType[a];
        // Scale bits add up along the chain, while the mirror bit toggles: two mirroring levels
        // cancel out and three leave the result mirrored.
        type = ((type | t) & (kUniformScaleTransform | kNonUniformScaleTransform)) |
               ((type ^ t) & kOddNegativeScaleTransform);
    }
    // Non-uniform outranks uniform, so the result never carries both.
    if (type & kNonUniformScaleTransform)
        type &= ~kUniformScaleTransform;
    return type;
}

// ---------------------------------------------------------------------------
// World queries

Vector3f CalculateWorldPosition(const TransformHierarchy& h, int32_t node)
{
    // Starts from the node's own position and applies only its ancestors; the node's own rotation
    // and scale do not move its origin.
    __m128 p = _mm_load_ps(h.localTRS[node].position);
    for (int32_t a = h.parentIndex[node]; IsNode(h, a); a = h.parentIndex[a])
        p = TransformPointStep(h.localTRS[a], p);
    return StoreVector(p);
}

Quaternionf CalculateWorldRotation(const TransformHierarchy& h, int32_t node)
{
    __m128 r = _mm_load_ps(h.localTRS[node].rotation);
    for (int32_t a = h.parentIndex[node]; IsNode(h, a); a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        // A mirrored ancestor reverses how a rotation below it turns. Its scale therefore enters
        // as sign flips on the child rotation, before its own rotation is multiplied in front.
        r = QuatMultiply(_mm_load_ps(trs.rotation), _mm_xor_ps(r, ScaleSignFlips(_mm_load_ps(trs.scale))));
    }
    return StoreQuat(r);
}

void CalculateWorldPositionAndRotation(const TransformHierarchy& h, int32_t node, Vector3f& outPosition,
                                       Quaternionf& outRotation)
{
    __m128 p = _mm_load_ps(h.localTRS[node].position);
    __m128 r = _mm_load_ps(h.localTRS[node].rotation);
    for (int32_t a = h.parentIndex[node]; IsNode(h, a); a = h.parentIndex[a])
    {
        // Takes the same two steps as the separate position and rotation walks, sharing one climb;
        // a change to either of those has to be made here too.
        const TransformTRS& trs = h.localTRS[a];
        p = TransformPointStep(trs, p);
        r = QuatMultiply(_mm_load_ps(trs.rotation), _mm_xor_ps(r, ScaleSignFlips(_mm_load_ps(trs.scale))));
    }
    outPosition = StoreVector(p);
    outRotation = StoreQuat(r);
}

void CalculateWorldRotationAndScale(const TransformHierarchy& h, int32_t node, Matrix3x3f& out)
{
    __m128 c0, c1, c2;
    RotationScaleColumns(h.localTRS[node], c0, c1, c2);
    for (int32_t a = h.parentIndex[node]; IsNode(h, a); a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        const __m128 q = _mm_load_ps(trs.rotation);
        const __m128 s = _mm_load_ps(trs.scale);
        // Puts the ancestor's scale and then its rotation in front of the product so far. The
        // result is a full matrix because a non-uniform scale above a rotated node causes shear,
        // which no rotation and three factors can express.
        c0 = QuatRotate(q, _mm_mul_ps(s, c0));
        c1 = QuatRotate(q, _mm_mul_ps(s, c1));
        c2 = QuatRotate(q, _mm_mul_ps(s, c2));
    }
    StoreMatrixColumns(c0, c1, c2, out);
}

void CalculateWorldRotationScaleAndPosition(const TransformHierarchy& h, int32_t node, Matrix3x3f& outM,
                                            Vector3f& outT)
{
    __m128 c0, c1, c2;
    RotationScaleColumns(h.localTRS[node], c0, c1, c2);
    __m128 t = _mm_load_ps(h.localTRS[node].position);
    for (int32_t a = h.parentIndex[node]; IsNode(h, a); a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        const __m128 q = _mm_load_ps(trs.rotation);
        const __m128 s = _mm_load_ps(trs.scale);
        c0 = QuatRotate(q, _mm_mul_ps(s, c0));
        c1 = QuatRotate(q, _mm_mul_ps(s, c1));
        c2 = QuatRotate(q, _mm_mul_ps(s, c2));
        // The translation takes the same scale and rotation as the columns plus the ancestor's
        // position, so that outM * x + outT carries a point from the node's space to the world.
        t = _mm_add_ps(_mm_load_ps(trs.position), QuatRotate(q, _mm_mul_ps(s, t)));
    }
    StoreMatrixColumns(c0, c1, c2, outM);
    outT = StoreVector(t);
}

void CalculateWorldScaleMatrix(const TransformHierarchy& h, int32_t node, Matrix3x3f& out)
{
    __m128 c0, c1, c2;
    RotationScaleColumns(h.localTRS[node], c0, c1, c2);
    __m128 r = _mm_load_ps(h.localTRS[node].rotation);
    for (int32_t a = h.parentIndex[node]; IsNode(h, a); a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        const __m128 q = _mm_load_ps(trs.rotation);
        const __m128 s = _mm_load_ps(trs.scale);
        c0 = QuatRotate(q, _mm_mul_ps(s, c0));
        c1 = QuatRotate(q, _mm_mul_ps(s, c1));
        c2 = QuatRotate(q, _mm_mul_ps(s, c2));
        r = QuatMultiply(q, _mm_xor_ps(r, ScaleSignFlips(s)));
    }
    // Taking the world rotation off the full matrix leaves the scale with any shear. The conjugate
    // undoes a rotation only if it has unit length.
    const __m128 inverse = QuatConjugate(r);
    StoreMatrixColumns(QuatRotate(inverse, c0), QuatRotate(inverse, c1), QuatRotate(inverse, c2), out);
}

Vector3f CalculateTransformPoint(const TransformHierarchy& h, int32_t node, const Vector3f& point)
{
    __m128 p = LoadVector(point);
    // Begins at the node itself and not at its parent, because the point lies inside the node's
    // space and so takes its rotation and scale as well.
    for (int32_t a = node; IsNode(h, a); a = h.parentIndex[a])
        p = TransformPointStep(h.localTRS[a], p);
    return StoreVector(p);
}

// The walks above with no step past the node itself.
Vector3f CalculateRootTransformPoint(const TransformTRS& root, const Vector3f& point)
{
    return StoreVector(TransformPointStep(root, LoadVector(point)));
}

Quaternionf CalculateRootWorldRotation(const TransformTRS& root)
{
    return StoreQuat(_mm_load_ps(root.rotation));
}

void CalculateRootWorldScaleMatrix(const TransformTRS& root, Matrix3x3f& out)
{
    __m128 c0, c1, c2;
    RotationScaleColumns(root, c0, c1, c2);
    // For a root with scale (2, 3, 4) the rotation cancels and the matrix has 2, 3, 4 on its
    // diagonal.
    const __m128 inverse = QuatConjugate(_mm_load_ps(root.rotation));
    StoreMatrixColumns(QuatRotate(inverse, c0), QuatRotate(inverse, c1), QuatRotate(inverse, c2), out);
}

Vector3f CalculateTransformDirection(const TransformHierarchy& h, int32_t node, const Vector3f& direction)
{
    // The node's own scale is not consulted at all, and an ancestor's counts only where a
    // component is negative, so a direction is mirrored but not stretched.
    __m128 d = QuatRotate(_mm_load_ps(h.localTRS[node].rotation), LoadVector(direction));
    for (int32_t a = h.parentIndex[node]; IsNode(h, a); a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        d = QuatRotate(_mm_load_ps(trs.rotation), _mm_xor_ps(d, StrictlyNegativeSigns(_mm_load_ps(trs.scale))));
    }
    return StoreVector(d);
}

Vector3f TransformHierarchy::InverseTransformPoint(const TransformHierarchy& h, int32_t node, const Vector3f& point)
{
    NodePath path(h, node);
    __m128 p = LoadVector(point);
    for (int32_t i = 0; i < path.size(); ++i)
    {
        // Undoes one level from the outside in: take off the position, then the rotation, then the
        // scale. Under an unrotated root at x = 1 with scale 2, a world x of 5 becomes (5 - 1) / 2
        // = 2.
        const TransformTRS& trs = h.localTRS[path[i]];
        const __m128 local = QuatRotate(QuatConjugate(_mm_load_ps(trs.rotation)), _mm_sub_ps(p, _mm_load_ps(trs.position)));
        p = _mm_mul_ps(local, SafeReciprocalScale(_mm_load_ps(trs.scale)));
    }
    return StoreVector(p);
}

Quaternionf TransformHierarchy::InverseTransformRotation(const TransformHierarchy& h, int32_t node,
                                                         const Quaternionf& rotation)
{
    NodePath path(h, node);
    __m128 r = LoadQuat(rotation);
    for (int32_t i = 0; i < path.size(); ++i)
    {
        const TransformTRS& trs = h.localTRS[path[i]];
        // Reverses the step of CalculateWorldRotation: first the rotation is removed, then the
        // same sign flips are applied, which cancel themselves. The flips include this node's own
        // scale, so the caller passes the parent to get a child's local rotation.
        r = QuatMultiply(QuatConjugate(_mm_load_ps(trs.rotation)), r);
        r = _mm_xor_ps(r, ScaleSignFlips(_mm_load_ps(trs.scale)));
    }
    return StoreQuat(r);
}

Vector3f TransformHierarchy::InverseTransformDirection(const TransformHierarchy& h, int32_t node,
                                                      const Vector3f& direction)
{
    NodePath path(h, node);
    __m128 d = LoadVector(direction);
    for (int32_t i = 0; i < path.size(); ++i)
    {
        const TransformTRS& trs = h.localTRS[path[i]];
        d = QuatRotate(QuatConjugate(_mm_load_ps(trs.rotation)), d);
        // The forward conversion ignores the scale of the node itself, so its signs must be left
        // out here for the two to cancel.
        if (path[i] != node)
            d = _mm_xor_ps(d, StrictlyNegativeSigns(_mm_load_ps(trs.scale)));
    }
    return StoreVector(d);
}

void InvertRotationScale(const Matrix3x3f& m, Matrix3x3f& out)
{
    // Copies all nine elements first, so out may be the same matrix as m.
    const float a = m.Get(0, 0), b = m.Get(0, 1), c = m.Get(0, 2);
    const float d = m.Get(1, 0), e = m.Get(1, 1), f = m.Get(1, 2);
    const float g = m.Get(2, 0), h = m.Get(2, 1), i = m.Get(2, 2);
    const float c00 = e * i - f * h;
    const float c01 = f * g - d * i;
    const float c02 = d * h - e * g;
    const float det = a * c00 + b * c01 + c * c02;
    // A matrix that cannot be inverted yields the identity and no error. The determinant grows
    // with the cube of a uniform scale, so scales below about 1e-10 fall under this limit.
    if (std::fabs(det) < 1e-30f)
    {
        out.SetIdentity();
        return;
    }
    const float inv = 1.0f / det;
    out.Get(0, 0) = c00 * inv;
    out.Get(0, 1) = (c * h - b * i) * inv;
    out.Get(0, 2) = (b * f - c * e) * inv;
    out.Get(1, 0) = c01 * inv;
    out.Get(1, 1) = (a * i - c * g) * inv;
    out.Get(1, 2) = (c * d - a * f) * inv;
    out.Get(2, 0) = c02 * inv;
    out.Get(2, 1) = (b * g - a * h) * inv;
    out.Get(2, 2) = (a * e - b * d) * inv;
}

bool TransformHierarchy::SetWorldTRS(TransformHierarchy& h, int32_t node, const Vector3f& position,
                                     const Quaternionf& rotation, const Matrix3x3f& worldScale)
{
    // The parent's values are only read here, so the order in which the node's three parts are
    // written does not affect the conversions.
    const int32_t parent = h.parentIndex[node];
    TransformTRS& trs = h.localTRS[node];
    bool anyChanged = false;

    const Vector3f localPosition = parent == -1 ? position : InverseTransformPoint(h, parent, position);
    if (!EqualXYZ(trs.position, localPosition))
    {
        _mm_store_ps(trs.position, LoadVector(localPosition));
        anyChanged = true;
    }

    // Normalized before the comparison, since the stored rotation is normalized too; the scale
    // step below also needs unit length.
    const Quaternionf localRotation =
        NormalizeTransformRotation(parent == -1 ? rotation : InverseTransformRotation(h, parent, rotation));
    if (!EqualXYZW(trs.rotation, localRotation))
    {
        _mm_store_ps(trs.rotation, LoadQuat(localRotation));
        anyChanged = true;
    }

    Matrix3x3f rotationMatrix;
    QuaternionToMatrix(rotation, rotationMatrix);
    // worldScale is expected in the form CalculateWorldScaleMatrix returns, with the world
    // rotation taken off. Multiplying that rotation back in front gives the node's full world
    // matrix.
    Matrix3x3f w = rotationMatrix * worldScale;
    if (parent != -1)
    {
        Matrix3x3f parentMatrix, parentInverse;
        CalculateWorldRotationAndScale(h, parent, parentMatrix);
        InvertRotationScale(parentMatrix, parentInverse);
        // Takes the parent's part off, leaving local rotation times local scale.
        w = parentInverse * w;
    }
    Matrix3x3f unrotate;
    QuaternionToMatrix(Conjugate(localRotation), unrotate);
    const Matrix3x3f scaleMatrix = unrotate * w;
    // Only the diagonal is kept. Under a uniform parent scale of 2, a world scale of 4 gives a
    // local 2. Shear from a rotated, non-uniform parent sits in the other elements and is dropped,
    // so the resulting world scale can then differ from the one requested.
    const Vector3f localScale(scaleMatrix.Get(0, 0), scaleMatrix.Get(1, 1), scaleMatrix.Get(2, 2));
    if (!EqualXYZ(trs.scale, localScale))
    {
        _mm_store_ps(trs.scale, LoadVector(localScale));
        h.transformType[node] = ComputeTransformType(localScale);
        anyChanged = true;
    }

    // The world values of the descendants depend on this node, so the whole subtree is flagged.
    // Message bits are not set; the return value tells the caller whether anything was stored.
    if (anyChanged)
        MarkSubtreeChanged(h, node);
    return anyChanged;
}
