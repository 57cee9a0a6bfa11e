/*
 * Mark-and-sweep over loaded engine objects: it snapshots the instance ID map into records, marks
 * what the roots reach, and batch-deletes records left unmarked. UnloadUnusedAssets runs the
 * phases in a fixed order, passing one GarbageCollectorState through them. FindLiveObjects picks
 * the first roots, CreateObjectMapping indexes the remaining candidates by instance ID,
 * MarkObjects adds further roots and walks references, and DeleteObjects removes the rest. The map
 * and both work stacks hold record indices, so the record array must not be reordered once the
 * first phase ends.
 */
#include "Runtime/Serialize/Loading/GarbageCollectSharedAssets.h"

#include <atomic>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/Serialize/BatchDelete.h"

namespace
{
enum : uint32_t
{
    // A record's flags word holds the class ID in its low 29 bits and three state bits above them,
    // so it must be masked before the class is compared.
    kClassIDBits = 0x1FFFFFFFu,
    kMarkedBit = 1u << 29,
    kPersistentRecordBit = 1u << 30,
    kNeverUnloadBit = 1u << 31,
    // This value and the next are not record bits: one is tested against GetHideFlags(), the other
    // against a class ID.
    kHideFlagDontUnload = 32,
    kClassAssetBundle = 142,
};

AssetBundleKeptObjectsFunction s_AssetBundleKeptObjects = nullptr;

// Mixes all bits so that neighbouring instance IDs land in scattered buckets. The additions rely
// on unsigned wraparound, which is well defined.
uint32_t JenkinsHash(uint32_t a)
{
    a = (a + 0x7ed55d16) + (a << 12);
    a = (a ^ 0xc761c23c) ^ (a >> 19);
    a = (a + 0x165667b1) + (a << 5);
    a = (a + 0xd3a2646c) ^ (a << 9);
    a = (a + 0xfd7046c5) + (a << 3);
    a = (a ^ 0xb55a4f09) ^ (a >> 16);
    return a;
}

// Objects of these classes survive when marked, but what they reference is
// not followed: they reference nothing that could otherwise die.
bool IsLeafClass(int32_t classID)
{
    // A class that does hold references must not be listed here, because its targets would stay
    // unmarked and be deleted.
    switch (classID)
    {
        case CLASS_MonoScript: case CLASS_NetworkManager: case CLASS_ResourceManager: case CLASS_PreloadData:
        case CLASS_Texture: case CLASS_Texture2D: case CLASS_Texture3D: case CLASS_Texture2DArray:
        case CLASS_Cubemap: case 158: case 171: case CLASS_RenderTexture: case kClassAssetBundle: case CLASS_Mesh:
        case CLASS_TagManager:
            return true;
        default:
            return false;
    }
}

double ElapsedMilliseconds(uint64_t from, uint64_t to)
{
    return static_cast<float>(static_cast<double>(TicksToNanoseconds(to - from)) * 1e-9) * 1000.0;
}
}  // namespace

struct CollectorObjectRecord
{
    Object* object;
    uint32_t flags;
};

// Instance ID -> record index, open addressing with triangular probing.
class RecordIndexMap
{
public:
    enum : int32_t { kEmpty = -1, kDeleted = -2 };

    // Must run before Insert, which never grows the table. The bucket count stays a power of two
    // so that m_Mask can replace a modulo, and exceeds twice the element count so that probes
    // always meet an empty slot. For 20 elements the target is 41, giving 64 buckets.
    void Reserve(size_t elements)
    {
        size_t buckets = 32;
        while (buckets < elements * 2 + 1)
            buckets *= 2;
        m_Keys.resize_initialized(buckets, kEmpty);
        m_Values.resize_initialized(buckets, 0);
        m_Mask = buckets - 1;
    }
    void Insert(InstanceID key, uint32_t value)
    {
        size_t index = JenkinsHash(static_cast<uint32_t>(key)) & m_Mask;
        // The step grows by one each time, giving offsets 1, 3, 6, 10 from the home bucket. With a
        // power-of-two size this sequence visits every bucket. A key already present ends the
        // search too, and its value is overwritten.
        for (size_t step = 1; m_Keys[index] != kEmpty && m_Keys[index] != key; ++step)
            index = (index + step) & m_Mask;
        m_Keys[index] = key;
        m_Values[index] = value;
    }
    bool Find(InstanceID key, uint32_t& value) const
    {
        // An unreserved table has no bucket to read, and the two reserved values are not valid
        // keys.
        if (m_Keys.size() == 0 || key == kEmpty || key == kDeleted)
            return false;
        size_t index = JenkinsHash(static_cast<uint32_t>(key)) & m_Mask;
        for (size_t step = 1; m_Keys[index] != kEmpty; ++step)
        {
            if (m_Keys[index] == key)
            {
                value = m_Values[index];
                return true;
            }
            index = (index + step) & m_Mask;
        }
        return false;
    }

private:
    // Parentheses: braces would make the label the single element.
    dynamic_array<InstanceID> m_Keys = dynamic_array<InstanceID>(kMemTempAlloc);
    dynamic_array<uint32_t> m_Values = dynamic_array<uint32_t>(kMemTempAlloc);
    size_t m_Mask = 0;
};

struct GarbageCollectorState
{
    dynamic_array<CollectorObjectRecord> records = dynamic_array<CollectorObjectRecord>(kMemDynamicArray);
    RecordIndexMap map;
    dynamic_array<uint32_t> rootStack = dynamic_array<uint32_t>(kMemDynamicArray);
    // Number of entries in rootStack not yet claimed by Traverse.
    std::atomic<int32_t> rootCounter{0};
    // Size of the instance ID map at the snapshot, used later to detect loads and to report how
    // many objects went away.
    int32_t objectCountAtStart = 0;
    bool includeManagedReferences = false;
};

GenericSlowGarbageCollector::GenericSlowGarbageCollector(GarbageCollectorState& state)
    : m_State(state), m_LocalStack(kMemDynamicArray), m_Transfer(this, 0x2002000, false), m_Traversing(false)
{
}

GenericSlowGarbageCollector::~GenericSlowGarbageCollector() {}

// Receives the references that m_Transfer visits in an object. Returning the same ID leaves the
// reference unchanged, so the remapping pass serves purely as a visitor.
InstanceID GenericSlowGarbageCollector::GenerateInstanceID(InstanceID id, TransferMetaFlags)
{
    Mark(id);
    return id;
}

void GenericSlowGarbageCollector::MarkInstanceID(GenericSlowGarbageCollector& collector, InstanceID id)
{
    collector.Mark(id);
}

// Marks an object the first time it is reached and queues it for Follow unless it is a leaf. IDs
// without a map entry are ignored, which covers dropped records and roots already marked by
// FindLiveObjects.
void GenericSlowGarbageCollector::Mark(InstanceID id)
{
    uint32_t index = 0;
    if (id == kInstanceIDNone || !m_State.map.Find(id, index))
        return;
    CollectorObjectRecord& record = m_State.records[index];
    // Stopping here queues each object at most once, so reference cycles terminate.
    if (record.flags & kMarkedBit)
        return;
    record.flags |= kMarkedBit;
    if (IsLeafClass(static_cast<int32_t>(record.flags & kClassIDBits)))
        return;
    // Before Traverse, marks become shared roots. During it they go to the local stack, because
    // rootCounter was set from the root stack's size and would miss later additions.
    if (m_Traversing)
        m_LocalStack.push_back(index);
    else
        m_State.rootStack.push_back(index);
}

// Marks everything one record refers to directly. GameObjects and Transforms are walked through
// their own accessors; other classes go through the generic transfer.
void GenericSlowGarbageCollector::Follow(uint32_t recordIndex)
{
    const CollectorObjectRecord record = m_State.records[recordIndex];
    const int32_t classID = static_cast<int32_t>(record.flags & kClassIDBits);
    const bool persistent = (record.flags & kPersistentRecordBit) != 0;
    Object* object = record.object;

    if (classID == CLASS_GameObject)
    {
        if (persistent)
        {
            GameObject* gameObject = static_cast<GameObject*>(object);
            for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                if (Component* component = gameObject->GetComponentContainer()[i].component)
                    Mark(component->GetInstanceID());
            }
        }
        return;
    }
    if (ClassRegistry::IsDerivedFrom(classID, CLASS_Transform))
    {
        Component& transform = *static_cast<Component*>(object);
        if (persistent && transform.GetGameObjectPtr() != nullptr)
            Mark(transform.GetGameObjectPtr()->GetInstanceID());
        TransformHierarchyInterface& hierarchy = *GetTransformHierarchyInterface();
        for (size_t i = 0; i < hierarchy.GetChildCount(transform); ++i)
        {
            if (Component* child = hierarchy.GetChild(transform, i))
                Mark(child->GetInstanceID());
        }
        // Marking upwards as well as downwards keeps a hierarchy whole: reaching one child of a
        // persistent hierarchy also keeps its parent, its siblings and, through their GameObjects,
        // their components.
        if (Component* parent = hierarchy.GetParent(transform))
            Mark(parent->GetInstanceID());
        return;
    }
    if (classID == CLASS_MonoBehaviour)
    {
        Component& behaviour = *static_cast<Component*>(object);
        if (persistent && behaviour.GetGameObjectPtr() != nullptr)
            Mark(behaviour.GetGameObjectPtr()->GetInstanceID());
    }
    // A MonoBehaviour also gets here, after its GameObject is marked, so its serialized references
    // are followed too.
    object->Transfer_ReferenceRemap(m_Transfer);
}

void GenericSlowGarbageCollector::Traverse()
{
    m_Traversing = true;
    m_State.rootCounter.store(static_cast<int32_t>(m_State.rootStack.size()));
    for (;;)
    {
        // Claims roots from the end: with three roots the positions are 2, 1, 0, and then -1 ends
        // the loop.
        const int32_t position = m_State.rootCounter.fetch_sub(1) - 1;
        if (position >= 0)
            Follow(m_State.rootStack[static_cast<size_t>(position)]);
        // Drains everything reachable from this root before claiming the next. The explicit stack
        // keeps long reference chains from deepening the call stack.
        while (m_LocalStack.size() != 0)
        {
            const uint32_t index = m_LocalStack[m_LocalStack.size() - 1];
            m_LocalStack.resize_uninitialized(m_LocalStack.size() - 1);
            Follow(index);
        }
        if (position < 0)
            break;
    }
    m_Traversing = false;
}

void SetAssetBundleKeptObjectsFunction(AssetBundleKeptObjectsFunction function)
{
    s_AssetBundleKeptObjects = function;
}

AssetBundleKeptObjectsFunction GetAssetBundleKeptObjectsFunction()
{
    return s_AssetBundleKeptObjects;
}

namespace
{
// Builds the records and decides each one's starting state: dropped, root, or candidate for
// deletion.
void FindLiveObjects(GarbageCollectorState& state)
{
    InstanceIDMap* map = Object::GetInstanceIDMap();
    state.objectCountAtStart = static_cast<int32_t>(map->Size());
    state.records.reserve(map->Size());
    for (InstanceIDMap::iterator it = map->begin(); it != map->end(); ++it)
    {
        Object* object = it->object;
        if (object == nullptr)
            continue;
        uint32_t flags = static_cast<uint32_t>(object->GetClassID()) & kClassIDBits;
        if (object->IsPersistent())
            flags |= kPersistentRecordBit;
        if (object->GetHideFlags() & kHideFlagDontUnload)
            flags |= kNeverUnloadBit;
        state.records.push_back(CollectorObjectRecord{object, flags});
    }

    // Mark the kept ones; drop what the collection never destroys.
    size_t i = 0;
    while (i < state.records.size())
    {
        CollectorObjectRecord& record = state.records[i];
        const int32_t classID = static_cast<int32_t>(record.flags & kClassIDBits);
        const bool persistent = (record.flags & kPersistentRecordBit) != 0;
        const bool neverUnload = (record.flags & kNeverUnloadBit) != 0;
        bool remove = false;
        bool mark = false;
        if (persistent)
        {
            remove = classID == kClassAssetBundle;
            mark = neverUnload;
        }
        else if (classID == CLASS_GameObject || classID == CLASS_Transform)
        {
            // Non-persistent GameObjects and plain Transforms get no record, so they are neither
            // deleted nor followed. Their components are roots in their own right.
            remove = true;
        }
        else if (classID == CLASS_MonoBehaviour)
        {
            // Without a GameObject or the hide flag, such an object survives only if something
            // reaches it.
            mark = static_cast<Component*>(record.object)->GetGameObjectPtr() != nullptr || neverUnload;
        }
        else if (ClassRegistry::IsDerivedFrom(classID, CLASS_Component))
        {
            mark = true;
        }
        else
        {
            remove = classID == kClassAssetBundle;
            mark = neverUnload;
        }
        if (remove)
        {
            // Fills the gap with the last record and leaves i alone, so the moved record is
            // examined next. Indices already in rootStack are below i and stay valid.
            record = state.records[state.records.size() - 1];
            state.records.resize_uninitialized(state.records.size() - 1);
            continue;
        }
        if (mark)
        {
            record.flags |= kMarkedBit;
            if (!IsLeafClass(classID))
                state.rootStack.push_back(static_cast<uint32_t>(i));
        }
        ++i;
    }
}

void CreateObjectMapping(GarbageCollectorState& state)
{
    state.map.Reserve(state.records.size() * 2);
    for (size_t i = 0; i < state.records.size(); ++i)
    {
        // Marked records need no entry, since a failed lookup in Mark has the same effect as
        // finding them already marked.
        if ((state.records[i].flags & kMarkedBit) == 0)
            state.map.Insert(state.records[i].object->GetInstanceID(), static_cast<uint32_t>(i));
    }
}

void MarkManagedObject(InstanceIDValue id, void* userData)
{
    GenericSlowGarbageCollector::MarkInstanceID(*static_cast<GenericSlowGarbageCollector*>(userData), id);
}

// Gathers the remaining roots from managers, kept bundle objects, the managed heap when requested,
// and registered callbacks. Traverse must come last, as it fixes the number of roots when it
// starts.
void MarkObjects(GarbageCollectorState& state)
{
    GenericSlowGarbageCollector collector(state);
    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < ManagerContext::kGlobalManagerCount; ++i)
    {
        if (Object* manager = context.GetManager(i))
            GenericSlowGarbageCollector::MarkInstanceID(collector, manager->GetInstanceID());
    }
    if (s_AssetBundleKeptObjects != nullptr)
    {
        dynamic_array<InstanceID> kept(kMemTempAlloc);
        s_AssetBundleKeptObjects(kept);
        for (InstanceID id : kept)
            GenericSlowGarbageCollector::MarkInstanceID(collector, id);
    }
    if (state.includeManagedReferences)
        CollectManagedHeapEngineObjects(&MarkManagedObject, &collector);
    GetEngineEventCallbackTable().garbageCollectionRoots.Invoke(collector);
    collector.Traverse();
}

void DeleteObjects(GarbageCollectorState& state)
{
    dynamic_array<InstanceID> dead(kMemTempAlloc);
    dynamic_array<InstanceID> deadScripts(kMemTempAlloc);
    for (const CollectorObjectRecord& record : state.records)
    {
        if (record.flags & kMarkedBit)
            continue;
        // IDs are stored instead of pointers, so an object can be looked up again after script
        // notifications have run.
        dead.push_back(record.object->GetInstanceID());
        if ((record.flags & kClassIDBits) == CLASS_MonoBehaviour)
            deadScripts.push_back(record.object->GetInstanceID());
    }
    // All scripts are notified before the batch delete, while the dead objects have not yet been
    // destroyed by it. An ID that no longer resolves is skipped.
    for (InstanceID id : deadScripts)
    {
        if (Object* script = Object::IDToPointer(id))
            NotifyScriptUnload(script);
    }
    DeleteObjectsBatched(dead.data(), dead.size());
}
}  // namespace

void UnloadUnusedAssets(bool includeManagedReferences)
{
    GarbageCollectorState state;
    state.includeManagedReferences = includeManagedReferences;

    const uint64_t start = GetMonotonicTicks();
    FindLiveObjects(state);
    const uint64_t afterFind = GetMonotonicTicks();
    CreateObjectMapping(state);
    const uint64_t afterMapping = GetMonotonicTicks();
    MarkObjects(state);
    const uint64_t afterMark = GetMonotonicTicks();

    // Must be checked before DeleteObjects changes the count. An object loaded since the snapshot
    // has no record, so it was not followed and what it references may be deleted. The error is
    // only logged; deletion still proceeds.
    if (static_cast<int32_t>(Object::GetInstanceIDMap()->Size()) != state.objectCountAtStart)
        DebugLog("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.",
                 0, "", 0, kLogModeError);

    DeleteObjects(state);
    const uint64_t end = GetMonotonicTicks();

    const int32_t objectsNow = static_cast<int32_t>(Object::GetInstanceIDMap()->Size());
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 state.objectCountAtStart - objectsNow, objectsNow);
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                 ElapsedMilliseconds(start, end), ElapsedMilliseconds(start, afterFind),
                 ElapsedMilliseconds(afterFind, afterMapping), ElapsedMilliseconds(afterMapping, afterMark),
                 ElapsedMilliseconds(afterMark, end));
}
