// TransformHierarchy: the one record that holds the local position, rotation
// and scale of every transform of one tree, as parallel arrays indexed by
// node. A Transform only knows its record and its node index; world values
// are never cached but recomputed per query by walking the parent-index
// array up to node 0 (the root).
//
// Used nodes are chained in depth-first pre-order through next/prev, so a
// node's subtree is the run of deepChildCount nodes starting at it; free
// nodes form a second chain headed by firstFree. Whole subtrees move between
// records by copying runs of nodes along the chain; nothing is allocated per
// node. The whole record is one block under the Default label, so growing it
// means replacing it (see Transform::EnsureHierarchyCapacity).
//
// Main-thread data: nothing here locks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Transform;
class Matrix3x3f;

// Scale kind of a node (and, combined up the chain, of its world matrix).
enum TransformType : int32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    // An odd number of negative scale components: mirrors, so renderers flip
    // the triangle winding. Always comes with kNonUniformScaleTransform.
    kOddNegativeScaleTransform = 4,
};

// Pending change bits of a node, and the value passed with
// "OnTransformChanged". Only the low five bits are ever stored per node.
enum TransformChangeMask : uint32_t
{
    kPositionChanged = 0x01,
    kRotationChanged = 0x02,
    kScaleChanged = 0x08,
    // Changed only because an ancestor changed.
    kParentChanged = 0x10,
    kStoredChangeBits = 0x1F,
    // Not stored: what the dispatch was about.
    kReparented = 0x40,
    kSetByEngine = 0x80,
    kSiblingOrderChanged = 0x100,

    kPositionRotationChanged = kPositionChanged | kRotationChanged,
    kTRSChanged = kPositionChanged | kRotationChanged | kScaleChanged,
    kReparentedMask = kReparented | kTRSChanged,
    kAwakeFromStoredFieldsMask = kSetByEngine | kTRSChanged,
};

// Local position, rotation and scale of one node, each as four floats so a
// walk step is a handful of vector operations. The fourth lane of position
// and scale is written as 0 and never compared.
struct alignas(16) TransformTRS
{
    float position[4];
    float rotation[4];
    float scale[4];
};

struct TransformHierarchy
{
    uint32_t capacity;
    // Head of the free-node chain; -1 when every node is in use.
    int32_t firstFree;
    TransformTRS* localTRS;
    // -1 for node 0.
    int32_t* parentIndex;
    // Nodes in the subtree, the node itself included.
    uint32_t* deepChildCount;
    // One bit per node: the node's game object handles "OnTransformChanged".
    uint32_t* interest;
    Transform** transforms;
    uint8_t* changeMask;
    // Set whenever the node or an ancestor changed; consumers clear it.
    uint8_t* changed;
    int32_t* transformType;
    // Used nodes: the next node in depth-first pre-order (-1 after the last).
    // Free nodes: the next free node.
    int32_t* next;
    int32_t* prev;

    // Moves on whenever a record is made or freed, a transform is given
    // another record or node, or a node's parent or subtree size changes: a
    // caller that keeps where a node's slots are, and whether it is a root
    // without children, may use what it kept while the count stands.
    // Transforms are also destroyed (and their records freed) on the
    // batch-delete thread, so the count is atomic: no change is lost.
    static uint64_t GetLayoutChanges() { return s_LayoutChanges.load(std::memory_order_acquire); }
    static void NoteLayoutChanged() { s_LayoutChanges.fetch_add(1, std::memory_order_acq_rel); }
    static inline std::atomic<uint64_t> s_LayoutChanges{0};

    // --- Record operations -------------------------------------------------

    // A record whose nodes 0 .. capacity-1 are all free, chained in order.
    static TransformHierarchy* Create(uint32_t capacity);
    // Null is ignored.
    static void Destroy(TransformHierarchy* hierarchy);
    // On a fresh record: takes nodes 0 .. lastIndex off the free chain, so
    // they are in use and already chained 0, 1, 2, ...
    static void ReserveFirstNodes(TransformHierarchy& hierarchy, int32_t lastIndex);
    // Copies the subtree at sourceNode into nodes 0 .. n-1 of a fresh record
    // (TRS, type, deep counts, changed flags, transform pointers, interest;
    // change masks 0). Parent indices are left for RepointSubtree.
    static void CopySubtree(const TransformHierarchy& source, int32_t sourceNode, TransformHierarchy& destination);
    // Copies the subtree into nodes taken from the destination's free chain
    // (any record, which must have room); the copied run is terminated and
    // returned as first .. last.
    static void MoveSubtree(const TransformHierarchy& source, int32_t sourceNode, TransformHierarchy& destination,
                            int32_t& outFirst, int32_t& outLast);
    static void UnlinkChain(TransformHierarchy& hierarchy, int32_t first, int32_t last);
    static void InsertChain(TransformHierarchy& hierarchy, int32_t after, int32_t first, int32_t last);
    static void FreeChain(TransformHierarchy& hierarchy, int32_t first, int32_t last);
    // Adds delta to the deep count of node and of every ancestor.
    static void AddToDeepCounts(TransformHierarchy& hierarchy, int32_t node, int32_t delta);
    // Every transform of the subtree at node points at this record and its
    // node; parent indices are recomputed from the transforms' fathers.
    static void RepointSubtree(TransformHierarchy& hierarchy, int32_t node);
    // For cloning: walks the chain from firstNode; each clone gets its record
    // and index, its father (the clone at its parent node) and its children
    // (the clones of the source transform's children).
    static void RebuildChildArrays(TransformHierarchy& hierarchy, Transform* const* sourceTransformsByNode,
                                   const int32_t* sourceToCloneNode, int32_t firstNode);
    // Stores all three as given and recomputes the node's type; no change
    // detection.
    static void SetLocalTRS(TransformHierarchy& hierarchy, int32_t node, const Vector3f& position,
                            const Quaternionf& rotation, const Vector3f& scale);
    static int32_t GetWorldTransformType(const TransformHierarchy& hierarchy, int32_t node);
    // World values into the local space of node (not of its parent).
    static Vector3f InverseTransformPoint(const TransformHierarchy& hierarchy, int32_t node, const Vector3f& point);
    static Quaternionf InverseTransformRotation(const TransformHierarchy& hierarchy, int32_t node,
                                                const Quaternionf& rotation);
    static Vector3f InverseTransformDirection(const TransformHierarchy& hierarchy, int32_t node,
                                              const Vector3f& direction);
    // Sets node's local values so that its world values become the given
    // ones; marks the subtree changed on a change; sends nothing.
    static bool SetWorldTRS(TransformHierarchy& hierarchy, int32_t node, const Vector3f& position,
                            const Quaternionf& rotation, const Matrix3x3f& worldScale);

    // --- Node helpers --------------------------------------------------------

    // The last node of node's subtree in chain order.
    static int32_t LastNodeOfSubtree(const TransformHierarchy& hierarchy, int32_t node);
    // Sets the changed flag of every node of the subtree.
    static void MarkSubtreeChanged(TransformHierarchy& hierarchy, int32_t node);
    bool GetInterest(int32_t node) const { return (interest[node >> 5] >> (node & 31)) & 1u; }
    void SetInterest(int32_t node, bool value)
    {
        const uint32_t bit = 1u << (node & 31);
        if (value)
            interest[node >> 5] |= bit;
        else
            interest[node >> 5] &= ~bit;
    }
    // Nodes in use (the deep count of node 0).
    uint32_t GetUsedNodeCount() const { return deepChildCount[0]; }
    // True when a walk up from node goes on to a parent (false for node 0):
    // the walks' own test.
    bool HasParentNode(int32_t node) const { return static_cast<uint32_t>(parentIndex[node]) < capacity; }

    Vector3f GetLocalPosition(int32_t node) const
    {
        const float* p = localTRS[node].position;
        return Vector3f(p[0], p[1], p[2]);
    }
    Quaternionf GetLocalRotation(int32_t node) const
    {
        const float* q = localTRS[node].rotation;
        return Quaternionf(q[0], q[1], q[2], q[3]);
    }
    Vector3f GetLocalScale(int32_t node) const
    {
        const float* s = localTRS[node].scale;
        return Vector3f(s[0], s[1], s[2]);
    }
};

// The TransformType of a local scale.
int32_t ComputeTransformType(const Vector3f& scale);
// Unit quaternion, or identity for a squared length at most 1e-30; the
// square root is a refined reciprocal-square-root estimate.
Quaternionf NormalizeTransformRotation(const Quaternionf& rotation);

// World queries on one node of a record (the Transform's queries forward
// here).
Vector3f CalculateWorldPosition(const TransformHierarchy& hierarchy, int32_t node);
Quaternionf CalculateWorldRotation(const TransformHierarchy& hierarchy, int32_t node);
void CalculateWorldPositionAndRotation(const TransformHierarchy& hierarchy, int32_t node, Vector3f& outPosition,
                                       Quaternionf& outRotation);
// The rotation-and-scale 3x3 part of the world matrix.
void CalculateWorldRotationAndScale(const TransformHierarchy& hierarchy, int32_t node, Matrix3x3f& out);
// The world matrix's 3x3 part and translation in one walk.
void CalculateWorldRotationScaleAndPosition(const TransformHierarchy& hierarchy, int32_t node, Matrix3x3f& outM,
                                            Vector3f& outT);
void CalculateWorldScaleMatrix(const TransformHierarchy& hierarchy, int32_t node, Matrix3x3f& out);
Vector3f CalculateTransformPoint(const TransformHierarchy& hierarchy, int32_t node, const Vector3f& point);
Vector3f CalculateTransformDirection(const TransformHierarchy& hierarchy, int32_t node, const Vector3f& direction);
// The same queries on a node whose walk has no parent to go on to (see
// HasParentNode), from its slots alone: the answers of the forms above for
// that node, bit for bit, without reading the record's other arrays.
Vector3f CalculateRootTransformPoint(const TransformTRS& root, const Vector3f& point);
Quaternionf CalculateRootWorldRotation(const TransformTRS& root);
void CalculateRootWorldScaleMatrix(const TransformTRS& root, Matrix3x3f& out);
// The 3x3 inverse by cofactors; identity when |determinant| < 1e-30.
void InvertRotationScale(const Matrix3x3f& m, Matrix3x3f& out);
