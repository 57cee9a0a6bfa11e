#include "Runtime/Core/GameObjects/CloneObject.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Transform/TransformHierarchy.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace
{
enum : TransferOptions
{
    // The option word clone streams are read with: an in-memory copy plus
    // the clone-read bit.
    kCloneReadOptions = 0x10000000 | kSerializeForCopy,
};

// Temporary node maps live on the stack up to these sizes (about 2 KB each),
// which covers hierarchies of a few hundred nodes without touching the heap.
enum : size_t
{
    kStackSourceTransforms = 248,
    kStackCloneNodes = 496,
};

struct CloneRemapPair
{
    InstanceID source;
    InstanceID copy;
};

// Source to copy, for one clone operation. Filled while the copies are
// produced, then sorted by source ID so lookups are binary searches.
class CloneRemapTable
{
public:
    CloneRemapTable() : m_Pairs(kMemTempAlloc) { m_Pairs.reserve(64); }

    void Add(const Object& source, const Object& copy)
    {
        m_Pairs.push_back(CloneRemapPair{source.GetInstanceID(), copy.GetInstanceID()});
    }
    void Sort()
    {
        std::sort(m_Pairs.begin(), m_Pairs.end(),
                  [](const CloneRemapPair& a, const CloneRemapPair& b) { return a.source < b.source; });
    }
    // The copy of source; source itself when it was not copied.
    InstanceID Find(InstanceID source) const
    {
        const CloneRemapPair* it =
            std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                             [](const CloneRemapPair& pair, InstanceID id) { return pair.source < id; });
        if (it != m_Pairs.end() && it->source == source)
            return it->copy;
        return source;
    }

    size_t size() const { return m_Pairs.size(); }
    const CloneRemapPair* begin() const { return m_Pairs.begin(); }
    const CloneRemapPair* end() const { return m_Pairs.end(); }

private:
    dynamic_array<CloneRemapPair> m_Pairs;
};

// Redirects references into the cloned set to the copies.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneRemapTable& table) : m_Table(table) {}
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags) override
    {
        return m_Table.Find(oldInstanceID);
    }

private:
    const CloneRemapTable& m_Table;
};

// Per-node scratch of a subtree copy: a stack buffer for the common sizes,
// the temporary allocator beyond.
template<class T, size_t kStackCount>
class TempNodeMap
{
public:
    TempNodeMap(size_t count, T fill) : m_Heap(kMemTempAlloc), m_Data(m_Stack)
    {
        if (count > kStackCount)
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
        std::fill_n(m_Data, count, fill);
    }
    TempNodeMap(const TempNodeMap&) = delete;
    TempNodeMap& operator=(const TempNodeMap&) = delete;

    T& operator[](size_t index) { return m_Data[index]; }
    T* data() { return m_Data; }

private:
    T m_Stack[kStackCount];
    dynamic_array<T> m_Heap;
    T* m_Data;
};

bool CanProduce(int32_t classID)
{
    const ClassRecord* record = ClassRegistry::FindClass(classID);
    return record != nullptr && record->factory != nullptr && !record->isAbstract;
}

// The caller holds the global object mutex.
Object* ProduceCopy(Object& source, CloneRemapTable& table)
{
    Object* copy = ClassRegistry::CreateObject(source.GetClassID(), kInstanceIDNone, kMemBaseObject,
                                               ObjectCreationMode::CreateCallerLocked);
    if (copy == nullptr)
        return nullptr;
    // A script copy needs its script before its data is read: the script
    // decides the layout.
    if (ClassRegistry::IsDerivedFrom(source.GetClassID(), CLASS_MonoBehaviour))
    {
        const InstanceID id = copy->GetInstanceID();
        ScriptingClassPtr klass = GetScriptComponentClass(&source);
        Object* script = klass != nullptr ? GetScriptAssetForClass(klass) : nullptr;
        BindScriptComponent(copy, script, script != nullptr ? nullptr : klass);
        // Binding can run script code, which may destroy what it runs on.
        copy = Object::IDToPointer(id);
        if (copy == nullptr)
            return nullptr;
    }
    table.Add(source, *copy);
    return copy;
}

// A new game object with the source's state and a copy of each of its
// components, in order, linked to it but not woken. The caller holds the
// global object mutex.
GameObject* ProduceGameObjectCopy(GameObject& source, CloneRemapTable& table)
{
    GameObject* copy = static_cast<GameObject*>(ClassRegistry::CreateObject(
        CLASS_GameObject, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateCallerLocked));
    if (copy == nullptr)
        return nullptr;
    table.Add(source, *copy);
    copy->CopyState(source);

    const dynamic_array<ComponentPair>& from = source.GetComponentContainer();
    dynamic_array<ComponentPair>& slots = copy->GetComponentContainerInternal();
    slots.resize_uninitialized(from.size());
    size_t filled = 0;
    for (const ComponentPair& pair : from)
    {
        if (pair.component == nullptr)
            continue;
        Component* component = static_cast<Component*>(ProduceCopy(*pair.component, table));
        if (component == nullptr)
            continue;
        component->SetGameObjectInternal(copy);
        slots[filled++] = ComponentPair{pair.classID, component};
    }
    // Taken again: the copies made above ran code that may have looked at the
    // list, and handing it out marks it changed.
    copy->GetComponentContainerInternal().resize_uninitialized(filled);
    return copy;
}

// Copies the game objects of the subtree at sourceRoot together with their
// transform nodes; the copies are linked into the parent's record directly,
// so no transform (and no game object) hears about a parent change before it
// is woken. Returns the copy of sourceRoot's transform. The caller holds the
// global object mutex.
Transform* CopyGameObjectSubtree(Transform& sourceRoot, Transform* parent, CloneRemapTable& table)
{
    sourceRoot.EnsureHierarchy();
    const uint32_t deepCount = sourceRoot.GetHierarchyInternal()->deepChildCount[sourceRoot.GetIndexInternal()];

    TransformHierarchy* hierarchy;
    int32_t first;
    int32_t last;
    int32_t parentNode = -1;
    int32_t insertAfter = -1;
    if (parent != nullptr)
    {
        // Growing may replace the record the source itself lives in, so the
        // source's node is read only afterwards.
        Transform::EnsureHierarchyCapacity(*parent, deepCount);
        hierarchy = parent->GetHierarchyInternal();
        parentNode = parent->GetIndexInternal();
        insertAfter = parent->GetLastDescendantIndex();
        TransformHierarchy::MoveSubtree(*sourceRoot.GetHierarchyInternal(), sourceRoot.GetIndexInternal(), *hierarchy,
                                        first, last);
    }
    else
    {
        hierarchy = TransformHierarchy::Create(deepCount);
        TransformHierarchy::CopySubtree(*sourceRoot.GetHierarchyInternal(), sourceRoot.GetIndexInternal(), *hierarchy);
        first = 0;
        last = static_cast<int32_t>(deepCount) - 1;
    }
    TransformHierarchy& h = *hierarchy;
    const TransformHierarchy& source = *sourceRoot.GetHierarchyInternal();

    // The new nodes still name the source transforms; swap in the copies.
    TempNodeMap<Transform*, kStackSourceTransforms> sourceByNode(h.capacity, nullptr);
    TempNodeMap<int32_t, kStackCloneNodes> cloneNodeBySource(source.capacity, -1);
    for (int32_t n = first; n != -1; n = h.next[n])
    {
        Transform* sourceTransform = h.transforms[n];
        sourceByNode[n] = sourceTransform;
        cloneNodeBySource[sourceTransform->GetIndexInternal()] = n;
        Transform* copy = nullptr;
        if (GameObject* sourceGameObject = sourceTransform->GetGameObjectPtr())
        {
            if (GameObject* copyGameObject = ProduceGameObjectCopy(*sourceGameObject, table))
                copy = static_cast<Transform*>(copyGameObject->GetTransform());
        }
        // A transform detached from its game object is still a node of the
        // tree; it is copied alone so the shape stays whole.
        if (copy == nullptr)
            copy = static_cast<Transform*>(ProduceCopy(*sourceTransform, table));
        h.transforms[n] = copy;
        if (n == last)
            break;
    }

    h.parentIndex[first] = parentNode;
    for (int32_t n = h.next[first]; n != -1; n = h.next[n])
    {
        h.parentIndex[n] = cloneNodeBySource[source.parentIndex[sourceByNode[n]->GetIndexInternal()]];
        if (n == last)
            break;
    }
    TransformHierarchy::RebuildChildArrays(h, sourceByNode.data(), cloneNodeBySource.data(), first);

    Transform* rootCopy = h.transforms[first];
    if (parent != nullptr)
    {
        parent->GetChildrenInternal().push_back(rootCopy);
        TransformHierarchy::InsertChain(h, insertAfter, first, last);
        TransformHierarchy::AddToDeepCounts(h, parentNode, static_cast<int32_t>(deepCount));
    }
    return rootCopy;
}

struct CloneResult
{
    Object* copy = nullptr;
    // The transforms of the copied subtree's root, when a game object
    // subtree was copied.
    Transform* sourceRoot = nullptr;
    Transform* copyRoot = nullptr;
};

// Produces the copies, copies their data through one reused memory stream
// and redirects the references inside the copied set. Nothing is woken.
CloneResult CloneCore(Object& source, Transform* parent, CloneRemapTable& table)
{
    CloneResult result;
    GameObject* sourceGameObject = nullptr;
    if (ClassRegistry::IsDerivedFrom(source.GetClassID(), CLASS_GameObject))
        sourceGameObject = static_cast<GameObject*>(&source);
    else if (ClassRegistry::IsDerivedFrom(source.GetClassID(), CLASS_Component))
        sourceGameObject = static_cast<Component&>(source).GetGameObjectPtr();

    // Nothing is made for a source that cannot have a copy, rather than a
    // subtree of copies nobody gets back.
    if (!CanProduce(source.GetClassID()))
        return result;

    {
        GlobalObjectMutexLock lock;
        if (sourceGameObject != nullptr)
        {
            Transform* transform = dynamic_cast<Transform*>(sourceGameObject->GetTransform());
            if (transform != nullptr)
            {
                result.sourceRoot = transform;
                result.copyRoot = CopyGameObjectSubtree(*transform, parent, table);
            }
            else
            {
                ProduceGameObjectCopy(*sourceGameObject, table);
            }
        }
        else
        {
            ProduceCopy(source, table);
        }
    }
    table.Sort();

    BlockMemoryCacheWriter stream(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    ReferenceRemapTransfer remap(&functor, kSerializeForCopy, true);
    for (const CloneRemapPair& pair : table)
    {
        Object* from = Object::IDToPointer(pair.source);
        Object* to = Object::IDToPointer(pair.copy);
        if (from == nullptr || to == nullptr)
            continue;
        // Game objects and plain transforms were copied directly with the
        // hierarchy; a RectTransform's layout still goes through the stream.
        const int32_t classID = from->GetClassID();
        if (classID == CLASS_GameObject || classID == CLASS_Transform)
            continue;

        {
            BinaryWriteTransfer write(kSerializeForCopy, BinaryWriteTransfer::kCurrentTargetPlatform);
            CachedStreamWriter& writer = write.GetCachedWriter();
            writer.Init(&stream);
            from->Transfer_BinaryWrite(write);
            writer.CompleteWriting();
        }
        {
            MemoryCacherReadBlocks blocks(stream.GetBlocks(), stream.GetFinalSize(), stream.GetCacheSize());
            BinaryReadTransfer read(kCloneReadOptions, to->GetMemoryLabel());
            CachedStreamReader& reader = read.GetCachedReader();
            reader.Init(&blocks, 0, static_cast<uint64_t>(stream.GetFinalSize()));
            to->Transfer_BinaryRead(read);
            const bool failed = reader.HasFailed();
            reader.End();
            if (failed)
                LogFormat(kLogModeError, to->GetInstanceID(), "Error while reading serialized data.");
        }
    }
    // The references are redirected once every copy holds its data: a
    // script component's reference to a component copied after it then
    // finds that copy's own managed instance, not one made before the copy
    // was read.
    for (const CloneRemapPair& pair : table)
    {
        Object* from = Object::IDToPointer(pair.source);
        Object* to = Object::IDToPointer(pair.copy);
        if (from == nullptr || to == nullptr)
            continue;
        const int32_t classID = from->GetClassID();
        if (classID == CLASS_GameObject || classID == CLASS_Transform)
            continue;
        to->Transfer_ReferenceRemap(remap);
    }

    const InstanceID copyID = table.Find(source.GetInstanceID());
    if (copyID != source.GetInstanceID())
        result.copy = Object::IDToPointer(copyID);
    return result;
}

void NameClone(Object& copy)
{
    const std::string name = std::string(copy.GetName()) + "(Clone)";
    copy.SetName(name.c_str());
}

void PlaceAtSourceWorldPose(Transform& source, Transform& copy)
{
    Vector3f position;
    Quaternionf rotation;
    source.GetPositionAndRotation(position, rotation);
    const Matrix3x3f scale = source.GetWorldScaleMatrix();
    RectTransformReparentState rectState;
    RectTransform* sourceRect = IsRectTransform(source) ? static_cast<RectTransform*>(&source) : nullptr;
    if (sourceRect != nullptr)
        sourceRect->SaveForReparent(rectState);
    TransformHierarchy::SetWorldTRS(*copy.GetHierarchyInternal(), copy.GetIndexInternal(), position, rotation, scale);
    if (sourceRect != nullptr && IsRectTransform(copy))
        static_cast<RectTransform&>(copy).RestoreAfterReparent(rectState, true);
}

void PlaceAt(Transform& copy, const Vector3f& position, const Quaternionf& rotation)
{
    // The rectangle must be laid out before the position is converted
    // through it.
    if (IsRectTransform(copy))
        copy.AwakeFromLoad(kAwakeFromLoadDefault);
    copy.SetPositionNotify(position);
    copy.SetRotationNotify(rotation);
}

void AwakeCopies(const CloneRemapTable& table)
{
    AwakeQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const CloneRemapPair& pair : table)
    {
        if (Object* copy = Object::IDToPointer(pair.copy))
        {
            copy->SetHideFlags(0);
            queue.Add(*copy);
        }
    }
    queue.AwakeAll(kAwakeFromLoadClone);
}

void NotifyParent(Transform* parent)
{
    if (parent == nullptr || parent->GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    parent->GetGameObjectPtr()->SendMessageToComponents(kOnTransformChildrenChanged, data);
}

enum Placement
{
    kKeepLocalPose,
    kKeepWorldPose,
    kPlaceAtPose,
};

Object* Clone(Object& source, Transform* parent, Placement placement, const Vector3f& position,
              const Quaternionf& rotation)
{
    CloneRemapTable table;
    const CloneResult result = CloneCore(source, parent, table);
    if (result.copy == nullptr)
        return nullptr;
    NameClone(*result.copy);
    if (result.copyRoot != nullptr)
    {
        if (placement == kKeepWorldPose)
            PlaceAtSourceWorldPose(*result.sourceRoot, *result.copyRoot);
        else if (placement == kPlaceAtPose)
            PlaceAt(*result.copyRoot, position, rotation);
    }
    AwakeCopies(table);
    NotifyParent(parent);
    return result.copy;
}
}  // namespace

Object* CloneObject(Object& source)
{
    return Clone(source, nullptr, kKeepLocalPose, Vector3f(), Quaternionf());
}

Object* CloneObject(Object& source, Transform* parent, bool keepWorldPose)
{
    return Clone(source, parent, keepWorldPose ? kKeepWorldPose : kKeepLocalPose, Vector3f(), Quaternionf());
}

Object* CloneObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    return Clone(source, nullptr, kPlaceAtPose, position, rotation);
}

Object* CloneObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation)
{
    return Clone(source, parent, kPlaceAtPose, position, rotation);
}
