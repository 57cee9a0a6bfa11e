/*
 * Keeps a tree of transforms in two linked forms: father and child pointers, and a flat record
 * (TransformHierarchy) with one node per transform. Local values live in the object's fields until
 * a record exists and in the record from then on; writing copies them back to the fields first.
 * The record is built for a whole tree on first use or at the first awake. Setters mark the
 * subtree as changed, and the Notify variants also send the change message. Parenting must edit
 * both forms together, because the record's chain follows the child lists in pre-order.
 */
#include "Runtime/Core/Transform/Transform.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/TransformFieldTransfer.h"
#include "Runtime/Core/Transform/TransformMath.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace TransformMath;

namespace
{
// Null until a scene layer installs itself. Until then, roots are not put into a scene list.
TransformSceneInterface* s_SceneInterface = nullptr;

// Marks transforms already visited while a record is being built.
TransformHierarchy s_VisitMarker;

// Counts the calls of FindRelativeImpl that are on the stack across all transforms, so one limit
// bounds the whole descent of a path.
int s_FindRelativeNesting = 0;
constexpr int kMaxFindRelativeNesting = 2000;

// Gives null for a component of another class as well as for a null pointer, so callers need a
// single check.
Transform* AsTransform(Component* component)
{
    return dynamic_cast<Transform*>(component);
}

// What game objects ask of their Transform.
class TransformHierarchyAccessImpl : public TransformHierarchyInterface
{
public:
    Component* GetParent(Component& transform) override
    {
        Transform* t = AsTransform(&transform);
        return t != nullptr ? t->GetParent() : nullptr;
    }
    size_t GetChildCount(Component& transform) override
    {
        Transform* t = AsTransform(&transform);
        return t != nullptr ? t->GetChildrenCount() : 0;
    }
    Component* GetChild(Component& transform, size_t index) override
    {
        Transform* t = AsTransform(&transform);
        // GetChild returns a reference and cannot report a missing child, so the index is checked
        // first and a bad one gives null.
        if (t == nullptr || index >= t->GetChildrenCount())
            return nullptr;
        return &t->GetChild(index);
    }
    void MergeTransform(Component& loserComponent, Component& winnerComponent, bool withPositionData) override;
};

// Has no state of its own. Static storage keeps the pointer handed out by
// InstallHierarchyInterface valid while the program runs.
TransformHierarchyAccessImpl s_HierarchyAccess;

// Sends with an empty payload: receivers learn that something happened and ask the transform for
// the details.
void SendToGameObject(Transform& transform, const MessageIdentifier& message)
{
    MessageData data;
    transform.SendMessage(message, data);
}
}  // namespace

TransformSceneInterface* SetTransformSceneInterface(TransformSceneInterface* scenes)
{
    // The previous interface goes back to the caller, who can reinstall it afterwards.
    TransformSceneInterface* previous = s_SceneInterface;
    s_SceneInterface = scenes;
    return previous;
}

TransformSceneInterface* GetTransformSceneInterface()
{
    return s_SceneInterface;
}

bool IsRectTransform(const Transform& transform)
{
    // Classes derived from the rect transform count too. A true result is what allows the
    // static_cast to RectTransform in SetParent and MergeTransform.
    return ClassRegistry::IsDerivedFrom(transform.GetClassID(), CLASS_RectTransform);
}

// ---------------------------------------------------------------------------
// Life

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_Hierarchy(nullptr),
      m_Index(-1),
      m_LocalRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_LocalPosition(0.0f, 0.0f, 0.0f),
      m_LocalScale(1.0f, 1.0f, 1.0f),
      m_Children(label),
      m_Father(nullptr),
      m_SceneNode{nullptr, nullptr, this},
      m_Scene(nullptr)
{
}

Transform::~Transform()
{
    // The list node is embedded in this object, so it must be unlinked before the memory goes;
    // otherwise its neighbours would point into freed memory.
    RemoveFromSceneRootList();
    // The transform at node 0 owns the record, and its destructor is the one that frees it; those
    // of its descendants leave the record alone. The visit marker is a static placeholder and must
    // not be destroyed.
    if (m_Hierarchy != nullptr && m_Hierarchy != &s_VisitMarker && m_Index == 0 && m_Hierarchy->transforms[0] == this)
        TransformHierarchy::Destroy(m_Hierarchy);
    TransformHierarchy::NoteLayoutChanged();
    m_Hierarchy = nullptr;
}

void Transform::RegisterClass()
{
    RegisterObjectClass<Transform>(false);
    InstallHierarchyInterface();
}

void Transform::InstallHierarchyInterface()
{
    SetTransformHierarchyInterface(&s_HierarchyAccess);
}

void Transform::WillUnregister()
{
    if (m_Father == nullptr)
        RemoveFromSceneRootList();
}

// The first transform of a tree to wake builds the record for the entire tree, and the others then
// find theirs set. In the default mode the stored fields are copied into the record before the
// message goes out, so receivers already read the new values.
void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_Hierarchy == nullptr)
        RebuildHierarchyFromRoot();
    if (mode == kAwakeFromLoadDefault && m_Hierarchy != nullptr)
    {
        TransformHierarchy::SetLocalTRS(*m_Hierarchy, m_Index, m_LocalPosition, m_LocalRotation, m_LocalScale);
        TransformHierarchy::MarkSubtreeChanged(*m_Hierarchy, m_Index);
        SendTransformChanged(*m_Hierarchy, m_Index, kAwakeFromStoredFieldsMask);
    }
    if (!IsInSceneRootList())
        JoinSceneAsRoot(true);
}

// Writes the fields alone. A record that already exists takes the values over in AwakeFromLoad
// with the default mode.
void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
}

// The answer is cached as a flag on the node, which saves asking the game object for each change.
// MessageInterestChanged must therefore run whenever the set of handlers changes.
uint32_t Transform::GetMessageInterest() const
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->WillHandleMessage(kOnTransformChanged))
        return kInterestTransformChanged;
    return kInterestNone;
}

void Transform::MessageInterestChanged(uint32_t newInterest)
{
    // While a record is being built, m_Hierarchy may point at the visit marker, which has no node
    // arrays to write to.
    if (m_Hierarchy != nullptr && m_Hierarchy != &s_VisitMarker)
        m_Hierarchy->SetInterest(m_Index, (newInterest & kInterestTransformChanged) != 0);
}

// ---------------------------------------------------------------------------
// Consistency

namespace
{
// Infinite and NaN values (all exponent bits set) become 0.
void ZeroIfNotFinite(float& value)
{
    // Looks at the bits, which also works where the compiler may assume that floats are finite.
    // For example, 0x7F800000 (infinity) and 0x7FC00000 (a NaN) become 0, while 0x7F7FFFFF, the
    // largest finite float, is kept.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    if ((bits & 0x7F800000u) == 0x7F800000u)
        value = 0.0f;
}
}  // namespace

namespace
{
// Where the last child checked against its father's list was found. A file's
// transforms are checked in ascending ID order, which is usually the order in
// which their father lists them, so the next child of the same father is
// looked for from the slot after it: each check takes a step instead of a
// walk over the siblings before it. Only a starting point: the search still
// covers the whole list, so a stale hint costs time, never a wrong answer.
struct ChildSlotHint
{
    const Transform* father = nullptr;
    size_t slot = 0;
};
// One hint per thread, so no locking is needed. The father's address is compared but not followed,
// so a hint that outlives its father does no harm.
thread_local ChildSlotHint t_ChildSlotHint;
}  // namespace

bool Transform::FatherListsChild(const Transform& father, const Transform& child)
{
    const dynamic_array<Transform*>& children = father.m_Children;
    const size_t count = children.size();
    // Begins one slot after the last hit and wraps round once. With five children and a last hit
    // in slot 2, the order is 3, 4, 0, 1, 2; after a hit in slot 4, the start of 5 falls back to
    // 0.
    size_t start = t_ChildSlotHint.father == &father ? t_ChildSlotHint.slot + 1 : 0;
    if (start >= count)
        start = 0;
    for (size_t step = 0; step < count; ++step)
    {
        size_t slot = start + step;
        if (slot >= count)
            slot -= count;
        if (children[slot] == &child)
        {
            t_ChildSlotHint = ChildSlotHint{&father, slot};
            return true;
        }
    }
    return false;
}

// Repairs what was read, in three steps: the numbers, this transform's entry in its father's list,
// then its own child list. Run it after the links are resolved, since it compares pointers in both
// directions.
void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    for (int i = 0; i < 4; ++i)
        ZeroIfNotFinite(m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        ZeroIfNotFinite(m_LocalPosition[i]);
        ZeroIfNotFinite(m_LocalScale[i]);
    }
    const Quaternionf& q = m_LocalRotation;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A quaternion with almost no length has no usable direction, and dividing by it would give
    // huge or infinite values, so it becomes the identity. Any other is scaled to length one: (0,
    // 0, 0, 2) becomes (0, 0, 0, 1).
    if (length < 1e-5f)
        m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    else
        m_LocalRotation = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);

    // The child's own father link wins: a father that does not list the child gets it appended as
    // its last one.
    if (m_Father != nullptr && !FatherListsChild(*m_Father, *this))
        m_Father->m_Children.push_back(this);

    // One pass over the stored links, whatever their number: entries that
    // cannot stay are dropped while the kept ones move down, and repeated
    // links are recognised through a sorted copy of the valid ones. The
    // first link of a child keeps its place.
    const size_t count = m_Children.size();
    if (count == 0)
        return;
    dynamic_array<Transform*> valid(kMemTempAlloc);
    valid.reserve(count);
    // Each child is looked at: those a few ahead are asked for early.
    const size_t kAhead = 8;
    for (size_t i = 0; i < count; ++i)
    {
        // The father link is the field that the loop reads from each child, so that address is
        // fetched and not the start of the object.
        if (i + kAhead < count && m_Children[i + kAhead] != nullptr)
            __builtin_prefetch(&m_Children[i + kAhead]->m_Father);
        Transform* child = m_Children[i];
        if (child != nullptr && child->m_Father == this)
            valid.push_back(child);
    }
    // Children made one after another for a load usually lie in ascending
    // order already: when every link is valid and the addresses strictly
    // ascend, no link is repeated and nothing needs repair.
    const bool ascending =
        std::adjacent_find(valid.begin(), valid.end(), std::greater_equal<Transform*>()) == valid.end();
    if (ascending && valid.size() == count)
        return;
    // A strictly ascending list can still get here when it had null or foreign entries; it is in
    // order already and needs no sort.
    if (!ascending)
        std::sort(valid.begin(), valid.end());
    // One flag per slot of the sorted copy. The first slot of a run of equal pointers stands for
    // the child, and its flag says that a link to it has been kept.
    dynamic_array<uint8_t> kept(kMemTempAlloc);
    kept.resize_initialized(valid.size(), 0);

    size_t keptCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            LogFormat(kLogModeError, GetInstanceID(), "CheckConsistency: Transform child can't be loaded");
            continue;
        }
        if (child->m_Father != this)
        {
            LogFormat(kLogModeError, child->GetInstanceID(), "CheckConsistency: Transform child has another parent");
            continue;
        }
        // For links A, B, A with A below B, the sorted copy is A, A, B. The first A takes slot 0
        // and is reported because slot 1 holds it too; B takes slot 2; the last A finds slot 0
        // flagged and is dropped. The result is A, B, with one message however often a link
        // repeats.
        const size_t first = static_cast<size_t>(std::lower_bound(valid.begin(), valid.end(), child) - valid.begin());
        if (kept[first] != 0)
            continue;
        kept[first] = 1;
        if (first + 1 < valid.size() && valid[first + 1] == child)
            LogFormat(kLogModeError, child->GetInstanceID(),
                      "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                      "links from parent");
        // keptCount does not run ahead of i, so a slot is overwritten after it has been read.
        m_Children[keptCount++] = child;
    }
    m_Children.resize_uninitialized(keptCount);
}

// ---------------------------------------------------------------------------
// Building, growing and detaching records

TransformHierarchy& Transform::EnsureHierarchy()
{
    // Afterwards m_Hierarchy is set and m_Index is a valid node. The record covers the whole tree,
    // so this can give nodes to many other transforms as well.
    if (m_Hierarchy == nullptr)
        RebuildHierarchyFromRoot();
    return *m_Hierarchy;
}

// Builds a new record for the whole tree that contains this transform. It finds the root, lists
// the transforms in pre-order, gives each its position in that list as its node, and copies the
// local values from the old record or the fields. Old records are freed at the end, so references
// into them are dead after the call.
void Transform::RebuildHierarchyFromRoot()
{
    // A father that does not list its child would leave the child outside
    // the record it builds: list every link of the chain first. A chain that
    // loops back on itself is cut here.
    {
        Transform* slow = this;
        Transform* fast = this;
        // The fast pointer takes two steps for each step of the slow one. Without a loop it
        // reaches the root and the search ends; inside a loop the two must meet.
        while (fast->m_Father != nullptr && fast->m_Father->m_Father != nullptr)
        {
            slow = slow->m_Father;
            fast = fast->m_Father->m_Father;
            if (slow == fast)
            {
                LogFormat(kLogModeError, GetInstanceID(),
                          "Transform parent chain loops back on itself; the transform is made a root.");
                Transform* father = m_Father;
                const size_t slot = father->FindChildSlot(*this);
                if (slot < father->m_Children.size())
                    father->m_Children.erase(father->m_Children.begin() + slot);
                // With its father link cleared, this transform is where the walk to the root
                // stops. In a loop A, B, A it becomes the root, and B stays below it if A lists B.
                m_Father = nullptr;
                break;
            }
        }
    }
    Transform* root = this;
    while (root->m_Father != nullptr)
    {
        Transform* father = root->m_Father;
        if (father->FindChildSlot(*root) == father->m_Children.size())
            father->m_Children.push_back(root);
        root = father;
    }

    // Pre-order of the tree; each transform is taken once, and only under
    // the father it names.
    struct Visited
    {
        // Marking a transform overwrites its record pointer, so the old record and node are
        // remembered here for copying the values later.
        Transform* transform;
        TransformHierarchy* oldHierarchy;
        int32_t oldIndex;
        int32_t parent;
        uint32_t deepCount;
    };
    // One entry per open level of the walk. The stack is on the heap, so a very deep tree does not
    // use up the thread's call stack.
    struct Frame
    {
        Transform* transform;
        size_t nextChild;
        int32_t order;
    };
    constexpr size_t kVisitAhead = 6;
    dynamic_array<Visited> order(kMemTempAlloc);
    dynamic_array<Frame> stack(kMemTempAlloc);
    // At least the root and its children.
    order.reserve(root->m_Children.size() + 1);

    // The layout count moves on once before the first transform is marked
    // and once after the last one got its node: nothing reads it in between
    // on this thread, and a count compared for change sees the same.
    TransformHierarchy::NoteLayoutChanged();
    // Takes a transform into the pre-order list, marks it and opens its frame. Pushing can move
    // the stack's memory, so a reference to a frame must not be used after this call; the loop
    // fetches its frame anew each time round.
    auto visit = [&](Transform* t, int32_t parent) {
        const int32_t position = static_cast<int32_t>(order.size());
        order.push_back(Visited{t, t->m_Hierarchy, t->m_Index, parent, 1});
        t->m_Hierarchy = &s_VisitMarker;
        stack.push_back(Frame{t, 0, position});
    };
    visit(root, -1);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        const TransformList& children = frame.transform->m_Children;
        if (frame.nextChild < children.size())
        {
            // A fresh load's transforms are not in the cache any more when
            // the first of a tree wakes: ask for the siblings a few ahead.
            if (frame.nextChild + kVisitAhead < children.size())
            {
                // Asks for three blocks of 64 bytes from the start of the object, for writing,
                // because a visit changes the record pointer.
                const char* ahead = reinterpret_cast<const char*>(children[frame.nextChild + kVisitAhead]);
                __builtin_prefetch(ahead, 1);
                __builtin_prefetch(ahead + 64, 1);
                __builtin_prefetch(ahead + 128, 1);
            }
            Transform* child = children[frame.nextChild++];
            // The marker catches a child listed twice: the second link finds it already visited
            // and is passed over, so no transform gets two nodes.
            if (child == nullptr || child->m_Father != frame.transform || child->m_Hierarchy == &s_VisitMarker)
                continue;
            visit(child, frame.order);
            continue;
        }
        // The count includes the transform itself. In a root with two leaves, the positions are 0,
        // 1 and 2: the first leaf closes when the list holds two entries (2 - 1 = 1), and the root
        // closes last with 3 - 0 = 3.
        order[frame.order].deepCount = static_cast<uint32_t>(order.size()) - static_cast<uint32_t>(frame.order);
        stack.pop_back();
    }

    const uint32_t count = static_cast<uint32_t>(order.size());
    TransformHierarchy* h = TransformHierarchy::Create(count);
    TransformHierarchy::ReserveFirstNodes(*h, static_cast<int32_t>(count) - 1);
    dynamic_array<TransformHierarchy*> oldRecords(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Visited& v = order[i];
        Transform* t = v.transform;
        const int32_t node = static_cast<int32_t>(i);
        h->parentIndex[node] = v.parent;
        h->transforms[node] = t;
        h->deepChildCount[node] = v.deepCount;
        h->changeMask[node] = 0;
        // Once a record exists its values are the current ones and the fields may be stale, so
        // they are taken from there, along with the cached interest flag.
        if (v.oldHierarchy != nullptr && v.oldHierarchy != &s_VisitMarker)
        {
            h->localTRS[node] = v.oldHierarchy->localTRS[v.oldIndex];
            h->transformType[node] = v.oldHierarchy->transformType[v.oldIndex];
            h->SetInterest(node, v.oldHierarchy->GetInterest(v.oldIndex));
            h->changed[node] = 0;
            // An old record is noted when its root passes by, which happens once, so it is freed
            // once.
            if (v.oldIndex == 0 && v.oldHierarchy->transforms[0] == t)
                oldRecords.push_back(v.oldHierarchy);
        }
        else
        {
            // This transform had no record yet, so its fields are the current values. Its interest
            // has to be asked of the game object, and the node starts out as changed.
            TransformHierarchy::SetLocalTRS(*h, node, t->m_LocalPosition, t->m_LocalRotation, t->m_LocalScale);
            GameObject* go = t->GetGameObjectPtr();
            h->SetInterest(node, go != nullptr && go->WillHandleMessage(kOnTransformChanged));
            h->changed[node] = 1;
        }
        t->m_Hierarchy = h;
        t->m_Index = node;
    }
    TransformHierarchy::NoteLayoutChanged();
    // Freed after the loop, because later transforms still read their values from the old records.
    for (TransformHierarchy* old : oldRecords)
        TransformHierarchy::Destroy(old);
}

// Makes room for extra nodes in the transform's record. With 6 nodes used, room for 8 and 3
// wanted, 9 are needed and a record for 18 takes over; doubling spares a copy at each later
// addition. The old record is destroyed then, so take references to it after this call.
void Transform::EnsureHierarchyCapacity(Transform& transform, uint32_t extra)
{
    TransformHierarchy& h = transform.EnsureHierarchy();
    const uint32_t needed = extra + h.GetUsedNodeCount();
    if (h.capacity >= needed)
        return;
    TransformHierarchy* grown = TransformHierarchy::Create(needed * 2);
    TransformHierarchy::CopySubtree(h, 0, *grown);
    TransformHierarchy::RepointSubtree(*grown, 0);
    TransformHierarchy::Destroy(&h);
}

// Dissolves the whole record, whichever of its transforms the call is made on. Each one gets its
// values back in its fields and loses its node, and a later use builds a new record from the
// fields.
void Transform::DetachHierarchy()
{
    TransformHierarchy* h = m_Hierarchy;
    if (h == nullptr)
        return;
    const uint32_t count = h->GetUsedNodeCount();
    int32_t n = 0;
    // Follows the pre-order chain from the root node. The node count bounds the walk in addition
    // to the end mark of -1.
    for (uint32_t i = 0; i < count && n != -1; ++i, n = h->next[n])
    {
        Transform* t = h->transforms[n];
        if (t == nullptr)
            continue;
        // The values must be copied out before the pointer is cleared and the record is destroyed,
        // or they would be lost.
        t->m_LocalPosition = h->GetLocalPosition(n);
        t->m_LocalRotation = h->GetLocalRotation(n);
        t->m_LocalScale = h->GetLocalScale(n);
        TransformHierarchy::NoteLayoutChanged();
        t->m_Hierarchy = nullptr;
        t->m_Index = -1;
    }
    TransformHierarchy::Destroy(h);
}

// Brings the fields up to date for code that reads them directly, such as the transfer functions.
// Without a record the fields are already the current values.
void Transform::CopyHierarchyTRSToFields()
{
    if (m_Hierarchy == nullptr)
        return;
    m_LocalPosition = m_Hierarchy->GetLocalPosition(m_Index);
    m_LocalRotation = m_Hierarchy->GetLocalRotation(m_Index);
    m_LocalScale = m_Hierarchy->GetLocalScale(m_Index);
}

// The last child of the last child, and so on, is the end of the subtree in pre-order, so a chain
// can be cut or attached right there. This relies on the child lists and the record having the
// same order, and on the record existing. For a leaf it is the transform's own node.
int32_t Transform::GetLastDescendantIndex() const
{
    const Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return t->m_Index;
}

// ---------------------------------------------------------------------------
// Local values

Vector3f Transform::GetLocalPosition() const
{
    // Reading a local value does not build a record: without one the field is current. The
    // rotation and scale getters follow the same rule.
    return m_Hierarchy != nullptr ? m_Hierarchy->GetLocalPosition(m_Index) : m_LocalPosition;
}

Quaternionf Transform::GetLocalRotation() const
{
    return m_Hierarchy != nullptr ? m_Hierarchy->GetLocalRotation(m_Index) : m_LocalRotation;
}

Vector3f Transform::GetLocalScale() const
{
    return m_Hierarchy != nullptr ? m_Hierarchy->GetLocalScale(m_Index) : m_LocalScale;
}

// The common store for local positions. An equal value returns false and marks nothing, which
// keeps callers from sending needless messages. The record exists after the call in either case,
// and callers rely on that when they use m_Hierarchy directly.
bool Transform::SetLocalPositionInternal(const Vector3f& position)
{
    TransformHierarchy& h = EnsureHierarchy();
    TransformTRS& trs = h.localTRS[m_Index];
    if (EqualXYZ(trs.position, position))
        return false;
    _mm_store_ps(trs.position, LoadVector(position));
    // The world values of all descendants depend on this one, so the whole subtree is marked and
    // not just the node.
    TransformHierarchy::MarkSubtreeChanged(h, m_Index);
    return true;
}

namespace
{
bool StoreLocalRotation(TransformHierarchy& h, int32_t node, const Quaternionf& rotation)
{
    // Normalized before the comparison, so that a scaled copy of the stored rotation counts as no
    // change: (0, 0, 0, 2) matches a stored (0, 0, 0, 1).
    const Quaternionf normalized = NormalizeTransformRotation(rotation);
    TransformTRS& trs = h.localTRS[node];
    if (EqualXYZW(trs.rotation, normalized))
        return false;
    _mm_store_ps(trs.rotation, LoadQuat(normalized));
    TransformHierarchy::MarkSubtreeChanged(h, node);
    return true;
}

bool StoreLocalScale(TransformHierarchy& h, int32_t node, const Vector3f& scale)
{
    TransformTRS& trs = h.localTRS[node];
    if (EqualXYZ(trs.scale, scale))
        return false;
    _mm_store_ps(trs.scale, LoadVector(scale));
    // The type is derived from the scale and must be stored with it; otherwise world calculations
    // would go by the kind of scale the node had before.
    h.transformType[node] = ComputeTransformType(scale);
    TransformHierarchy::MarkSubtreeChanged(h, node);
    return true;
}
}  // namespace

// Leaves its bit in the node's change mask and sends nothing. The setters whose names end in
// Notify send the message at once instead.
void Transform::SetLocalPosition(const Vector3f& position)
{
    if (SetLocalPositionInternal(position))
        m_Hierarchy->changeMask[m_Index] |= kPositionChanged;
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    TransformHierarchy& h = EnsureHierarchy();
    if (StoreLocalRotation(h, m_Index, rotation))
        h.changeMask[m_Index] |= kRotationChanged;
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    TransformHierarchy& h = EnsureHierarchy();
    if (StoreLocalScale(h, m_Index, scale))
        h.changeMask[m_Index] |= kScaleChanged;
}

void Transform::SetLocalPositionNotify(const Vector3f& position)
{
    if (SetLocalPositionInternal(position))
        SendTransformChanged(*m_Hierarchy, m_Index, kPositionChanged);
}

void Transform::SetLocalRotationNotify(const Quaternionf& rotation)
{
    TransformHierarchy& h = EnsureHierarchy();
    if (StoreLocalRotation(h, m_Index, rotation))
        SendTransformChanged(h, m_Index, kRotationChanged);
}

void Transform::SetLocalScaleNotify(const Vector3f& scale)
{
    TransformHierarchy& h = EnsureHierarchy();
    // A new scale is announced with the full mask, not with the scale bit alone, so a receiver
    // watching any of the three reacts.
    if (StoreLocalScale(h, m_Index, scale))
        SendTransformChanged(h, m_Index, kTRSChanged);
}

// All three values are stored before a single message goes out, so a receiver does not see a
// half-updated transform. If nothing differs, nothing is sent.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const bool positionChanged = SetLocalPositionInternal(position);
    // Read after the position store, which builds the record if there is none, even when it
    // reports no change.
    TransformHierarchy& h = *m_Hierarchy;
    const bool rotationChanged = StoreLocalRotation(h, m_Index, rotation);
    const bool scaleChanged = StoreLocalScale(h, m_Index, scale);
    if (scaleChanged)
        SendTransformChanged(h, m_Index, kTRSChanged);
    else if (positionChanged || rotationChanged)
        SendTransformChanged(h, m_Index, kPositionRotationChanged);
}

// ---------------------------------------------------------------------------
// World values

namespace
{
// The record, built when the transform has none yet. Callers take it before
// they read the node index: building the record is what gives the index.
TransformHierarchy& HierarchyOf(const Transform& transform)
{
    // World getters are const, yet the first one called may build the record. That leaves the
    // transform's values as they are, so the const_cast hides no visible change.
    return const_cast<Transform&>(transform).EnsureHierarchy();
}
}  // namespace

Vector3f Transform::GetPosition() const
{
    const TransformHierarchy& h = HierarchyOf(*this);
    return CalculateWorldPosition(h, m_Index);
}

Quaternionf Transform::GetRotation() const
{
    const TransformHierarchy& h = HierarchyOf(*this);
    return CalculateWorldRotation(h, m_Index);
}

void Transform::GetPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) const
{
    const TransformHierarchy& h = HierarchyOf(*this);
    CalculateWorldPositionAndRotation(h, m_Index, outPosition, outRotation);
}

Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    Matrix3x3f result;
    const TransformHierarchy& h = HierarchyOf(*this);
    CalculateWorldScaleMatrix(h, m_Index, result);
    return result;
}

Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f m = GetWorldScaleMatrix();
    // The diagonal alone is returned. When rotations and uneven scales are mixed along the
    // parents, the matrix also has entries off the diagonal, and these are dropped.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

int32_t Transform::GetWorldTransformType() const
{
    const TransformHierarchy& h = HierarchyOf(*this);
    return TransformHierarchy::GetWorldTransformType(h, m_Index);
}

void Transform::GetLocalToWorldMatrixInto(Matrix4x4f& out) const
{
    Matrix3x3f m;
    Vector3f t;
    const TransformHierarchy& h = HierarchyOf(*this);
    // The upper 3 x 3 part holds rotation and scale, the fourth column the position, and the last
    // row is 0, 0, 0, 1, so a point is multiplied as a column vector.
    CalculateWorldRotationScaleAndPosition(h, m_Index, m, t);
    for (int c = 0; c < 3; ++c)
    {
        out.Get(0, c) = m.Get(0, c);
        out.Get(1, c) = m.Get(1, c);
        out.Get(2, c) = m.Get(2, c);
        out.Get(3, c) = 0.0f;
    }
    out.Get(0, 3) = t.x;
    out.Get(1, 3) = t.y;
    out.Get(2, 3) = t.z;
    out.Get(3, 3) = 1.0f;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f result;
    GetLocalToWorldMatrixInto(result);
    return result;
}

namespace
{
// Puts a 3 x 3 part and a translation into an affine matrix. The part need not be a pure rotation:
// GetWorldToLocalMatrix passes an inverse that includes scale.
Matrix4x4f RigidMatrix(const Matrix3x3f& r, const Vector3f& t)
{
    Matrix4x4f out;
    for (int c = 0; c < 3; ++c)
    {
        out.Get(0, c) = r.Get(0, c);
        out.Get(1, c) = r.Get(1, c);
        out.Get(2, c) = r.Get(2, c);
        out.Get(3, c) = 0.0f;
    }
    out.Get(0, 3) = t.x;
    out.Get(1, 3) = t.y;
    out.Get(2, 3) = t.z;
    out.Get(3, 3) = 1.0f;
    return out;
}
}  // namespace

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix3x3f m, inverse;
    Vector3f t;
    const TransformHierarchy& h = HierarchyOf(*this);
    CalculateWorldRotationScaleAndPosition(h, m_Index, m, t);
    InvertRotationScale(m, inverse);
    // From world = M x local + t follows local = inverse(M) x world - inverse(M) x t. With a scale
    // of 2 and a position of (10, 0, 0), the translation becomes (-5, 0, 0).
    return RigidMatrix(inverse, -inverse.MultiplyVector3(t));
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    return RigidMatrix(r, position);
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    // The transpose of a pure rotation is its inverse, so no general inversion is needed here.
    // That would not hold if the scale were still in the matrix.
    r.Transpose();
    return RigidMatrix(r, -r.MultiplyVector3(position));
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    const TransformHierarchy& h = HierarchyOf(*this);
    return CalculateTransformPoint(h, m_Index, point);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    const TransformHierarchy& h = HierarchyOf(*this);
    return TransformHierarchy::InverseTransformPoint(h, m_Index, point);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    const TransformHierarchy& h = HierarchyOf(*this);
    return CalculateTransformDirection(h, m_Index, direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    const TransformHierarchy& h = HierarchyOf(*this);
    return TransformHierarchy::InverseTransformDirection(h, m_Index, direction);
}

void Transform::SetWorldPositionInternal(const Vector3f& position, bool& changed)
{
    TransformHierarchy& h = EnsureHierarchy();
    const int32_t parent = h.parentIndex[m_Index];
    // A root has no parent space, so world and local are the same. Otherwise the parent's inverse
    // turns the point into local space, and the result depends on the parent's current values.
    const Vector3f local = parent == -1 ? position : TransformHierarchy::InverseTransformPoint(h, parent, position);
    changed = SetLocalPositionInternal(local);
}

void Transform::SetWorldRotationInternal(const Quaternionf& rotation, bool& changed)
{
    TransformHierarchy& h = EnsureHierarchy();
    const int32_t parent = h.parentIndex[m_Index];
    const Quaternionf local =
        parent == -1 ? rotation : TransformHierarchy::InverseTransformRotation(h, parent, rotation);
    // Stored through the same helper as local rotations, so the result is normalized and an equal
    // value reports no change.
    changed = StoreLocalRotation(h, m_Index, local);
}

void Transform::SetPosition(const Vector3f& position)
{
    bool changed;
    // The result is not used: this setter marks the subtree but sends no message.
    // SetPositionNotify is the one that does.
    SetWorldPositionInternal(position, changed);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    bool changed;
    SetWorldRotationInternal(rotation, changed);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    bool changed;
    // The order of the two stores does not matter: both conversions go through the parent alone,
    // not through this transform's own rotation.
    SetWorldPositionInternal(position, changed);
    SetWorldRotationInternal(rotation, changed);
}

void Transform::SetPositionNotify(const Vector3f& position)
{
    bool changed;
    SetWorldPositionInternal(position, changed);
    if (changed)
        SendTransformChanged(*m_Hierarchy, m_Index, kPositionChanged);
}

void Transform::SetRotationNotify(const Quaternionf& rotation)
{
    bool changed;
    SetWorldRotationInternal(rotation, changed);
    if (changed)
        SendTransformChanged(*m_Hierarchy, m_Index, kRotationChanged);
}

namespace
{
// Stores a root's position and rotation as they come (the rotation
// normalized); false when both were already there. Lane compares are the
// scalar == of each component.
inline bool StoreRootPositionAndRotation(TransformTRS& trs, const Vector3f& position, const Quaternionf& rotation)
{
    // The position compare looks at three lanes (0x7), because the fourth is padding, and the
    // rotation compare at all four (0xF). A NaN component does not equal itself, so it counts as a
    // change each time.
    const __m128 newPosition = LoadVector(position);
    const __m128 newRotation = QuatNormalize(LoadQuat(rotation));
    const bool positionChanged =
        (_mm_movemask_ps(_mm_cmpeq_ps(_mm_load_ps(trs.position), newPosition)) & 0x7) != 0x7;
    const bool rotationChanged = _mm_movemask_ps(_mm_cmpeq_ps(_mm_load_ps(trs.rotation), newRotation)) != 0xF;
    if (!positionChanged && !rotationChanged)
        return false;
    if (positionChanged)
        _mm_store_ps(trs.position, newPosition);
    if (rotationChanged)
        _mm_store_ps(trs.rotation, newRotation);
    return true;
}
}  // namespace

// Works on the node's entries directly, without looking up the record. The entries must belong to
// a root without children: nothing is converted into a parent's space, and no descendant is
// marked.
void Transform::SetRootLeafPositionAndRotation(TransformTRS& trs, uint8_t& changed, uint8_t& changeMask,
                                               const Vector3f& position, const Quaternionf& rotation)
{
    // A leaf whose notice is left out: marked, its bits consumed.
    if (!StoreRootPositionAndRotation(trs, position, rotation))
        return;
    changed = 1;
    changeMask = 0;
}

void Transform::SetPositionAndRotationNotify(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationNotifyInternal(position, rotation, true);
}

void Transform::SetPositionAndRotationNotifyDescendants(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationNotifyInternal(position, rotation, false);
}

// The shared body of both public variants. With notifySelf false, descendants still hear of the
// move but the transform itself does not, which suits a caller that already knows the new pose.
void Transform::SetPositionAndRotationNotifyInternal(const Vector3f& position, const Quaternionf& rotation,
                                                     bool notifySelf)
{
    TransformHierarchy& h = EnsureHierarchy();
    if (h.parentIndex[m_Index] == -1)
    {
        // A root (the common case of simulated bodies writing their poses
        // back) stores both values as they come, marks its subtree once and
        // sends one notice.
        if (!StoreRootPositionAndRotation(h.localTRS[m_Index], position, rotation))
            return;
        // The deep count includes the node itself, so 1 means that there are no descendants and
        // nobody is left to tell.
        if (!notifySelf && h.deepChildCount[m_Index] == 1)
        {
            // A leaf whose notice is left out: marked, its bits consumed.
            h.changed[m_Index] = 1;
            h.changeMask[m_Index] = 0;
            return;
        }
        TransformHierarchy::MarkSubtreeChanged(h, m_Index);
        SendTransformChanged(h, m_Index, kPositionRotationChanged, notifySelf);
        return;
    }
    bool positionChanged, rotationChanged;
    // Both values are stored before the message, so one notice covers them. A root has returned
    // above, so this path converts through the parent.
    SetWorldPositionInternal(position, positionChanged);
    SetWorldRotationInternal(rotation, rotationChanged);
    if (positionChanged || rotationChanged)
        SendTransformChanged(*m_Hierarchy, m_Index, kPositionRotationChanged, notifySelf);
}

// ---------------------------------------------------------------------------
// Parenting

bool Transform::SetParent(Transform* newParent, uint32_t options)
{
    // Moves the transform to another father, or makes it a root when newParent is null. The checks
    // run first, then the messages that announce the move; after that the values to keep are
    // saved, the child lists and the record are changed, and the values are restored. The closing
    // messages and the scene list come last. A refusal returns false with the links untouched.
    Transform* oldFather = m_Father;
    if (newParent == oldFather)
        return true;

    GameObject* go = GetGameObjectPtr();
    GameObject* newParentGO = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    if ((go != nullptr && go->IsDestroying()) || (newParentGO != nullptr && newParentGO->IsDestroying()))
        return false;

    GameObject* oldFatherGO = oldFather != nullptr ? oldFather->GetGameObjectPtr() : nullptr;
    if ((oldFatherGO != nullptr && oldFatherGO->IsActivating()) ||
        (newParentGO != nullptr && newParentGO->IsActivating()))
    {
        LogFormat(kLogModeError, GetInstanceID(),
                  "Cannot change GameObject hierarchy while activating or deactivating the parent.");
        return false;
    }

    // Walks up from the new parent. Meeting this transform means that it would become its own
    // ancestor, which would close a loop, so the move is refused. Passing the transform itself is
    // caught in the first step.
    for (const Transform* a = newParent; a != nullptr; a = a->m_Father)
    {
        if (a == this)
            return false;
    }

    {
        MessageData none;
        BroadcastMessageToHierarchy(kOnBeforeTransformParentChanged, none);
    }
    // A receiver may have moved the transform already.
    oldFather = m_Father;
    if (newParent == oldFather)
        return true;

    // The steps below edit nodes, so both sides need a record before any link changes. Built
    // later, a record would already reflect half of the move.
    EnsureHierarchy();
    if (newParent != nullptr)
        newParent->EnsureHierarchy();

    const bool keepWorld = (options & kWorldPositionStays) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    RectTransformReparentState rectState;
    RectTransform* rect = IsRectTransform(*this) ? static_cast<RectTransform*>(this) : nullptr;
    if (keepWorld)
    {
        // World values depend on the old parents, so they have to be read before the links change.
        GetPositionAndRotation(worldPosition, worldRotation);
        worldScale = GetWorldScaleMatrix();
        if (rect != nullptr)
            rect->SaveForReparent(rectState);
    }

    if (oldFather != nullptr)
    {
        // Taken out of the old list before the insertion point is looked for. Otherwise, on a move
        // to a higher ancestor, the last descendant could lie inside the very subtree that is
        // being moved.
        const size_t slot = oldFather->FindChildSlot(*this);
        if (slot < oldFather->m_Children.size())
            oldFather->m_Children.erase(oldFather->m_Children.begin() + slot);
    }

    const uint32_t deepCount = m_Hierarchy->deepChildCount[m_Index];
    int32_t insertAfter = -1;
    if (newParent != nullptr)
    {
        // Nodes that stay within one record need no extra room. Growing may replace the new
        // parent's record, which is why references to records are taken further down.
        if (oldFather == nullptr || newParent->m_Hierarchy != m_Hierarchy)
            EnsureHierarchyCapacity(*newParent, deepCount);
        // The end of the new parent's subtree is found before this transform is appended; after
        // that, the answer would be a node of the moved subtree itself.
        insertAfter = newParent->GetLastDescendantIndex();
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;

    TransformHierarchy& h = *m_Hierarchy;
    const int32_t c = m_Index;
    // In pre-order a subtree is one unbroken piece of the chain, from c to e, so it can be cut out
    // and put in as a whole.
    const int32_t e = GetLastDescendantIndex();
    const int32_t d = static_cast<int32_t>(deepCount);
    const int32_t oldFatherNode = oldFather != nullptr ? oldFather->m_Index : -1;
    if (oldFather != nullptr && newParent != nullptr && newParent->m_Hierarchy == &h)
    {
        // Both fathers share a record: the nodes keep their indices and just the chain is
        // relinked. The old father's side loses d from its deep counts and the new one gains d.
        // For a subtree of three, that is -3 and +3.
        TransformHierarchy::UnlinkChain(h, c, e);
        TransformHierarchy::AddToDeepCounts(h, oldFatherNode, -d);
        TransformHierarchy::InsertChain(h, insertAfter, c, e);
        TransformHierarchy::AddToDeepCounts(h, newParent->m_Index, d);
        TransformHierarchy::RepointSubtree(h, c);
    }
    else if (oldFather != nullptr && newParent != nullptr)
    {
        TransformHierarchy& target = *newParent->m_Hierarchy;
        int32_t first, last;
        // Copied into the target while the source chain is still whole; unlinking and freeing come
        // after. The transforms are repointed last, when first is the subtree's top node in the
        // target.
        TransformHierarchy::MoveSubtree(h, c, target, first, last);
        TransformHierarchy::UnlinkChain(h, c, e);
        TransformHierarchy::AddToDeepCounts(h, oldFatherNode, -d);
        TransformHierarchy::FreeChain(h, c, e);
        TransformHierarchy::InsertChain(target, insertAfter, first, last);
        TransformHierarchy::AddToDeepCounts(target, newParent->m_Index, d);
        TransformHierarchy::RepointSubtree(target, first);
    }
    else if (oldFather != nullptr)
    {
        // The transform becomes a root and gets a record of its own, with exactly as many nodes as
        // its subtree has. Its top node is 0 there, as the destructor and the rebuild expect of a
        // root.
        TransformHierarchy* own = TransformHierarchy::Create(deepCount);
        TransformHierarchy::CopySubtree(h, c, *own);
        TransformHierarchy::UnlinkChain(h, c, e);
        TransformHierarchy::FreeChain(h, c, e);
        TransformHierarchy::AddToDeepCounts(h, oldFatherNode, -d);
        TransformHierarchy::RepointSubtree(*own, 0);
    }
    else
    {
        TransformHierarchy& target = *newParent->m_Hierarchy;
        int32_t first, last;
        // A former root brings its whole record along. There is no old father to unlink from or to
        // count down, and the emptied record is destroyed when the transform was at its node 0.
        TransformHierarchy::MoveSubtree(h, c, target, first, last);
        TransformHierarchy::InsertChain(target, insertAfter, first, last);
        TransformHierarchy::AddToDeepCounts(target, newParent->m_Index, d);
        TransformHierarchy::RepointSubtree(target, first);
        if (c == 0)
            TransformHierarchy::Destroy(&h);
    }

    if (keepWorld)
    {
        // Turns the saved world values into local ones under the new father. It reads m_Hierarchy
        // and m_Index anew, because both may have changed. The rect is restored afterwards, so
        // that its layout starts from the new position.
        TransformHierarchy::SetWorldTRS(*m_Hierarchy, m_Index, worldPosition, worldRotation, worldScale);
        if (rect != nullptr)
            rect->RestoreAfterReparent(rectState, true);
    }

    SendHierarchyChangeMessages(kReparentedMask);
    // Receivers of the message may have moved the transform again and destroyed the earlier
    // record, so the member is read and checked here instead of using h.
    if (m_Hierarchy != nullptr)
        TransformHierarchy::MarkSubtreeChanged(*m_Hierarchy, m_Index);

    if (oldFather != nullptr)
        SendToGameObject(*oldFather, kOnTransformChildrenChanged);
    if (newParent != nullptr)
        SendToGameObject(*newParent, kOnTransformChildrenChanged);

    if (oldFather == nullptr)
    {
        // It had no father and now has one, so it leaves the scene's list, which holds roots
        // alone.
        RemoveFromSceneRootList();
    }
    else if (newParent == nullptr)
    {
        // A transform that becomes a root joins the scene of the tree it left. The old father is
        // asked directly if it is in a list itself, otherwise its root is; if neither has a scene,
        // the current one is taken.
        Transform* holder = oldFather;
        if (!holder->IsInSceneRootList())
            holder = &holder->GetRoot();
        LoadedScene* scene = holder->m_Scene;
        if (scene == nullptr && s_SceneInterface != nullptr)
            scene = s_SceneInterface->GetCurrentScene();
        // Checked again, because a message receiver may have given the transform a new father
        // meanwhile. Persistent objects are left out of the scene lists.
        if (m_Father == nullptr && scene != nullptr && !IsPersistent())
            AddToSceneRootList(*scene);
    }
    return true;
}

// Takes the transform out of its father's child list. With releaseNodes, the nodes of its subtree
// are also unlinked and freed, and the father is told. Without it the record stays as it is and no
// message is sent. m_Father keeps its value in both cases.
void Transform::RemoveFromParent(bool releaseNodes)
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    const size_t slot = father->FindChildSlot(*this);
    if (slot < father->m_Children.size())
        father->m_Children.erase(father->m_Children.begin() + slot);
    if (!releaseNodes)
        return;
    if (m_Hierarchy != nullptr && m_Hierarchy == father->m_Hierarchy)
    {
        TransformHierarchy& h = *m_Hierarchy;
        const int32_t c = m_Index;
        const int32_t e = GetLastDescendantIndex();
        const int32_t d = static_cast<int32_t>(h.deepChildCount[c]);
        // Cut out of the chain before being freed, so that the walk over the remaining nodes does
        // not run into freed ones.
        TransformHierarchy::UnlinkChain(h, c, e);
        TransformHierarchy::FreeChain(h, c, e);
        TransformHierarchy::AddToDeepCounts(h, father->m_Index, -d);
    }
    SendToGameObject(*father, kOnTransformChildrenChanged);
}

int32_t Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    const size_t slot = m_Father->FindChildSlot(*this);
    // Gives -1 when the father does not list this transform; a root gives 0.
    return slot < m_Father->m_Children.size() ? static_cast<int32_t>(slot) : -1;
}

void Transform::SetSiblingIndex(int32_t index, bool notify)
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    TransformList& siblings = father->m_Children;
    const uint32_t n = static_cast<uint32_t>(siblings.size());
    // As an unsigned number a negative index becomes very large and ends up in the last place.
    // With four siblings, -1 turns into 4294967295 and is cut to position 3.
    const uint32_t wanted = static_cast<uint32_t>(index);
    if (wanted < n && siblings[wanted] == this)
        return;
    const size_t slot = father->FindChildSlot(*this);
    if (slot >= siblings.size())
        return;
    siblings.erase(siblings.begin() + slot);
    // One sibling has just been taken out, so n - 1 are left and n - 1 is the slot after the last
    // of them.
    const uint32_t position = wanted <= n - 1 ? wanted : n - 1;
    siblings.insert(siblings.begin() + position, this);

    if (m_Hierarchy != nullptr && m_Hierarchy == father->m_Hierarchy)
    {
        TransformHierarchy& h = *m_Hierarchy;
        const int32_t c = m_Index;
        const int32_t e = GetLastDescendantIndex();
        // The chain goes after the whole subtree of the sibling now in front, or right after the
        // father when this is the first child. For A with a child x, then B, then C moved to
        // position 1, C follows x. The deep counts stay the same, since the father does.
        const int32_t after = position > 0 ? siblings[position - 1]->GetLastDescendantIndex() : father->m_Index;
        TransformHierarchy::UnlinkChain(h, c, e);
        TransformHierarchy::InsertChain(h, after, c, e);
    }
    if (notify)
        SendHierarchyChangeMessages(kSiblingOrderChanged);
}

// ---------------------------------------------------------------------------
// Queries

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const
{
    // Starts with this transform, so a transform counts as a child of itself.
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
    {
        if (t == &other)
            return true;
    }
    return false;
}

int32_t Transform::GetDepth() const
{
    int32_t depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

LoadedScene* Transform::GetScene() const
{
    const Transform* holder = this;
    // Only a listed root holds a scene, so any other transform walks up and answers with its
    // root's scene.
    if (!IsInSceneRootList())
    {
        while (holder->m_Father != nullptr)
            holder = holder->m_Father;
    }
    return holder->m_Scene;
}

size_t Transform::FindChildSlot(const Transform& child) const
{
    // A linear search. The number of children is the answer for not found, so callers must compare
    // the result with the size before using it as an index.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i] == &child)
            return i;
    }
    return m_Children.size();
}

Transform* Transform::FindRelative(const char* path)
{
    return FindRelativeImpl(path, false);
}

// Takes the path apart one segment at a time and calls itself with the rest. A rest that is empty
// gives the transform reached so far, so a trailing slash does no harm: "a/" finds the same as
// "a".
Transform* Transform::FindRelativeImpl(const char* path, bool activeOnly)
{
    struct NestingGuard
    {
        NestingGuard() { ++s_FindRelativeNesting; }
        ~NestingGuard() { --s_FindRelativeNesting; }
    } guard;
    // Beyond 2000 nested calls the search gives up with null, so an extremely long path cannot
    // exhaust the call stack. The guard counts down again on every way out.
    if (s_FindRelativeNesting > kMaxFindRelativeNesting)
        return nullptr;
    if (path == nullptr)
        return nullptr;
    if (path[0] == '\0')
        return this;

    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);

    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        if (slash == nullptr)
            return m_Father;
        // From a child, "../x" searches the father for "x". At a root there is nothing above, and
        // the result is null.
        return m_Father != nullptr ? m_Father->FindRelativeImpl(slash + 1, false) : nullptr;
    }
    // A leading slash leaves this transform behind and starts at the scene roots. That also
    // applies to a rest of a path: in "a//b" the part after "a/" is "/b".
    if (path[0] == '/')
        return FindTransformByPath(path);

    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        GameObject* go = child->GetGameObjectPtr();
        // The active check covers this level alone, since the nested calls pass false.
        if (activeOnly && (go == nullptr || !go->IsActive()))
            continue;
        if (go == nullptr)
            continue;
        const char* name = go->GetName();
        // The segment inside the path has no terminating null, so the length is compared before
        // the bytes.
        if (name == nullptr || std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // When the rest is not found below this child, the loop goes on, so a later sibling of the
        // same name can still match.
        if (Transform* found = child->FindRelativeImpl(slash + 1, false))
            return found;
    }
    return nullptr;
}

// Finds a transform by name among the active game objects. The first segment may name any of them,
// or only a root when the path begins with a slash; the rest is followed downwards from each match
// until one holds the full path. A null path, an empty one or a lone slash gives null.
Transform* FindTransformByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    if (path[0] == '\0')
        return nullptr;
    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);

    // Tagged objects are searched first, so of two objects with the same name the tagged one wins.
    GameObjectListNode* lists[2] = {GameObject::GetActiveTaggedList(), GameObject::GetActiveUntaggedList()};
    for (GameObjectListNode* head : lists)
    {
        if (head == nullptr)
            continue;
        // The list is a ring whose head is not an object but the mark at which the walk ends.
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            GameObject* go = node->owner;
            if (go == nullptr)
                continue;
            const char* name = go->GetName();
            if (name == nullptr || std::strlen(name) != length || std::memcmp(name, path, length) != 0)
                continue;
            Transform* transform = AsTransform(go->GetTransform());
            if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
                continue;
            if (slash == nullptr)
                return transform;
            if (Transform* found = transform->FindRelativeImpl(slash + 1, true))
                return found;
        }
    }
    return nullptr;
}

std::string Transform::BuildPathFromAncestor(const Transform* ancestor) const
{
    std::string path;
    // Collects names upwards and puts each in front. For root/a/b with root as the ancestor, the
    // result is "a/b": the ancestor's own name is left out. With null, or with a transform that is
    // not above this one, the path starts at the root.
    for (const Transform* t = this; t != nullptr && t != ancestor; t = t->m_Father)
    {
        const char* name = t->GetName();
        std::string segment = name != nullptr ? name : "";
        path = path.empty() ? segment : segment + "/" + path;
    }
    return path;
}

// ---------------------------------------------------------------------------
// Scenes

void Transform::AddToSceneRootList(LoadedScene& scene)
{
    if (s_SceneInterface == nullptr)
        return;
    // There is one list node per transform, so it must leave its present list before it is linked
    // into another.
    RemoveFromSceneRootList();
    TransformSceneNode& head = s_SceneInterface->GetRootList(scene).head;
    // Linked in just before the head of the ring, which is its end, so roots stay in the order in
    // which they joined.
    m_SceneNode.next = &head;
    m_SceneNode.prev = head.prev;
    head.prev->next = &m_SceneNode;
    head.prev = &m_SceneNode;
    m_Scene = &scene;
}

void Transform::RemoveFromSceneRootList()
{
    // Does nothing to the links when the node is in no list, so it can be called more than once.
    // The scene pointer is cleared in either case.
    if (m_SceneNode.IsInList())
    {
        m_SceneNode.prev->next = m_SceneNode.next;
        m_SceneNode.next->prev = m_SceneNode.prev;
        m_SceneNode.next = nullptr;
        m_SceneNode.prev = nullptr;
    }
    m_Scene = nullptr;
}

void Transform::JoinSceneAsRoot(bool preferIntegrationScene)
{
    // Only a root joins: a child needs no scene looked up.
    if (IsInSceneRootList() || s_SceneInterface == nullptr || m_Father != nullptr)
        return;
    // The scene being integrated is asked for first if the caller wants it; with none at hand, the
    // current scene is used.
    LoadedScene* scene = preferIntegrationScene ? s_SceneInterface->GetIntegrationScene() : nullptr;
    if (scene == nullptr)
        scene = s_SceneInterface->GetCurrentScene();
    if (scene != nullptr && !IsPersistent())
        AddToSceneRootList(*scene);
}

// ---------------------------------------------------------------------------
// Merging a surplus Transform of a game object into the kept one

namespace
{
// Gives the loser's place in the tree, its children and, if asked, its local values to the winner.
// Without records the links are rewritten directly; as soon as either side has one, the moves go
// through SetParent, which keeps the record in step with the links.
void TransformHierarchyAccessImpl::MergeTransform(Component& loserComponent, Component& winnerComponent,
                                                  bool withPositionData)
{
    Transform* loser = AsTransform(&loserComponent);
    Transform* winner = AsTransform(&winnerComponent);
    if (loser == nullptr || winner == nullptr || loser == winner)
        return;

    if (LoadedScene* scene = loser->IsInSceneRootList() ? loser->GetScene() : nullptr)
    {
        if (winner->GetParent() == nullptr && winner->GetScene() != scene)
            winner->AddToSceneRootList(*scene);
    }

    // Read before the links change, because the loser may lose its place or its record on the way.
    const Vector3f position = loser->GetLocalPosition();
    const Quaternionf rotation = loser->GetLocalRotation();
    const Vector3f scale = loser->GetLocalScale();
    const bool records = loser->GetHierarchyInternal() != nullptr || winner->GetHierarchyInternal() != nullptr;

    if (!records)
    {
        // Loading: nothing is built yet, so the links are moved directly.
        if (Transform* father = loser->GetParent())
        {
            Transform::TransformList& siblings = father->GetChildrenInternal();
            const size_t slot = father->FindChildSlot(*loser);
            if (winner->GetParent() == nullptr && slot < siblings.size())
            {
                // A winner without a father takes over the loser's very slot, so the order of the
                // siblings is kept. A winner that has a father stays there, and the loser's slot
                // is removed.
                siblings[slot] = winner;
                winner->SetParentInternal(father);
            }
            else if (slot < siblings.size())
            {
                siblings.erase(siblings.begin() + slot);
            }
            loser->SetParentInternal(nullptr);
        }
        Transform::TransformList& children = loser->GetChildrenInternal();
        for (Transform* child : children)
        {
            // A child that the winner already lists must not be linked twice.
            if (child == nullptr || winner->FindChildSlot(*child) < winner->GetChildrenCount())
                continue;
            child->SetParentInternal(winner);
            winner->GetChildrenInternal().push_back(child);
        }
        children.clear();
    }
    else
    {
        Transform* father = loser->GetParent();
        // The slot is read while the loser still has its father. SetParent appends the winner at
        // the end, and SetSiblingIndex then moves it to that slot without a message.
        const int32_t slot = loser->GetSiblingIndex();
        if (father != nullptr)
        {
            loser->SetParent(nullptr, Transform::kLocalPositionStays);
            if (winner->GetParent() == nullptr && winner->SetParent(father, Transform::kLocalPositionStays))
                winner->SetSiblingIndex(slot, false);
        }
        // A successful move takes the child out of the loser's list, so child 0 is a new one each
        // time and the loop ends.
        while (loser->GetChildrenCount() > 0)
        {
            Transform& child = loser->GetChild(0);
            if (!child.SetParent(winner, Transform::kLocalPositionStays))
            {
                // Refused moves must not loop forever.
                loser->GetChildrenInternal().erase(loser->GetChildrenInternal().begin());
            }
        }
    }

    if (withPositionData)
    {
        if (winner->GetHierarchyInternal() != nullptr)
        {
            // The record takes the values through the normal setters, and the fields are then
            // copied from it, so both hold the same, with the rotation as the setter normalized
            // it.
            winner->SetLocalPosition(position);
            winner->SetLocalRotation(rotation);
            winner->SetLocalScale(scale);
            winner->CopyHierarchyTRSToFields();
        }
        else
        {
            winner->SetStoredTRSInternal(position, rotation, scale);
        }
        // A rect's x and y follow from its layout, so the position is also stored as the anchored
        // position; otherwise the next layout would replace it.
        if (IsRectTransform(*winner))
            static_cast<RectTransform*>(winner)->SetAnchoredPosition(Vector2f(position.x, position.y));
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Persistence

namespace
{
constexpr TransferMetaFlags kTRSMetaFlags = 0x800;
constexpr TransferMetaFlags kChildrenMetaFlags = 0x10041;
constexpr TransferMetaFlags kFatherMetaFlags = 0x10001;
// A stored reference: SInt32 file ID and SInt64 path ID.
constexpr size_t kStoredReferenceSize = 12;

template<class TransferFunction>
constexpr bool IsFastBinaryRead()
{
    return std::is_same_v<TransferFunction, BinaryReadTransfer> ||
           std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>;
}

// Whether the routine must turn the references it transferred back into
// pointers.
template<class TransferFunction>
bool StoresReferences(TransferFunction& transfer)
{
    // Reading always brings in new references. A remap does so just while it hands back changed
    // IDs, and writing leaves the pointers alone.
    if constexpr (TransferFunction::IsReading())
        return true;
    else if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return transfer.IsReadingPPtr();
    else
        return false;
}

InstanceID IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
}

template<class T>
T* ResolveAs(InstanceID id, TransferOptions options)
{
    // An ID that resolves to an object of another class gives null, just like one that resolves to
    // nothing.
    return dynamic_cast<T*>(ResolveTransferredReference(id, options));
}

// The transform a load's reference transfer gave, or null for an object of
// another class. A plain transform needs no run-time type walk.
Transform* AsTransform(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->GetClassID() == CLASS_Transform)
        return static_cast<Transform*>(object);
    return dynamic_cast<Transform*>(object);
}
}  // namespace

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    // The fields are what gets transferred, so when writing they must first receive the current
    // values from the record. When reading they are filled, and AwakeFromLoad passes them on.
    if constexpr (TransferFunction::IsWriting())
        CopyHierarchyTRSToFields();

    Super::Transfer(transfer);
    TransferTransformFields(transfer);
}

template<class TransferFunction>
void Transform::TransferTransformFields(TransferFunction& transfer)
{
    TransformTransfer::TransferQuaternion(transfer, m_LocalRotation, "m_LocalRotation", kTRSMetaFlags);
    TransformTransfer::TransferVector3(transfer, m_LocalPosition, "m_LocalPosition", kTRSMetaFlags);
    TransformTransfer::TransferVector3(transfer, m_LocalScale, "m_LocalScale", kTRSMetaFlags);

    // In-memory copies rebuild the links themselves.
    if (transfer.IsSerializingForCopy())
        return;

    const TransferOptions options = transfer.GetFlags();
    if constexpr (IsFastBinaryRead<TransferFunction>())
    {
        // A load's reference transfer already gives the object it names;
        // other reads look the ID up.
        const bool loading =
            (options & kSerializedFileLoadMode) != 0 && (options & kReadWriteFromSerializedFile) != 0;
        // The count comes from the data: it must fit the bytes left before
        // anything is sized by it.
        int32_t count = 0;
        transfer.TransferBasicData(count);
        m_Children.clear();
        // The size is checked before any memory is reserved: a count of 3 needs 36 bytes to be
        // left. When the check fails, the child list stays empty.
        if (transfer.GetCachedReader().ValidateCount(count, kStoredReferenceSize))
        {
            // Filled with null, so an entry that cannot be resolved stays null. CheckConsistency
            // later reports and removes such entries.
            m_Children.resize_initialized(static_cast<size_t>(count), nullptr);
            for (int32_t i = 0; i < count; ++i)
            {
                InstanceID id = kInstanceIDNone;
                Object* named = transfer.TransferPPtr(id);
                m_Children[i] = loading ? AsTransform(named) : ResolveAs<Transform>(id, options);
            }
        }
        const InstanceID fatherBefore = IDOf(m_Father);
        // Starts from the present father's ID, so that an unchanged one can be recognised and the
        // pointer is kept without a lookup.
        InstanceID fatherID = fatherBefore;
        Object* named = transfer.TransferPPtr(fatherID);
        if (fatherID != fatherBefore)
            m_Father = loading ? AsTransform(named) : ResolveAs<Transform>(fatherID, options);
        return;
    }
    else
    {
        dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
        children.resize_uninitialized(m_Children.size());
        // The other transfers work on IDs, so the pointers are translated first and translated
        // back below where the transfer may have changed them.
        for (size_t i = 0; i < m_Children.size(); ++i)
            children[i] = PPtr<Transform>::FromInstanceID(IDOf(m_Children[i]));
        transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
        if (StoresReferences(transfer))
        {
            const size_t previousCount = m_Children.size();
            m_Children.resize_initialized(children.size(), nullptr);
            for (size_t i = 0; i < children.size(); ++i)
            {
                const InstanceID id = children[i].GetInstanceID();
                // Looks up just the entries that are new or whose ID differs. With two children
                // before and three after the transfer, the third is looked up in any case, since
                // its slot was only just added.
                if (i >= previousCount || id != IDOf(m_Children[i]))
                    m_Children[i] = ResolveAs<Transform>(id, options);
            }
        }
    }

    PPtr<Transform> father = PPtr<Transform>::FromInstanceID(IDOf(m_Father));
    const InstanceID fatherBefore = father.GetInstanceID();
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);
    // The father is resolved under the same rule as the children: an unchanged ID keeps the
    // pointer that is there.
    if (StoresReferences(transfer) && father.GetInstanceID() != fatherBefore)
        m_Father = ResolveAs<Transform>(father.GetInstanceID(), options);
}

// The body of TransferTransformFields is in this source file, so code elsewhere can link only to
// the versions instantiated below. Calling it with another transfer class requires a further line
// here.
QUARN_IMPLEMENT_OBJECT_SERIALIZE(Transform)
template void Transform::TransferTransformFields<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void Transform::TransferTransformFields<BinaryReadTransfer>(BinaryReadTransfer&);
template void Transform::TransferTransformFields<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&);
template void Transform::TransferTransformFields<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Transform::TransferTransformFields<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Transform::TransferTransformFields<TypeTreeReadTransfer>(TypeTreeReadTransfer&);
