#include "Runtime/Serialize/AwakeQueue.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
// A class the engine buckets with the material-like assets; it has no class
// of its own in this player.
constexpr int32_t kBucket6ClassID = 156;

// The objects of a load were last written by the loading thread, so every
// walk over them misses the cache object by object, and every walk writes to
// them (the class stamp, repaired fields, hierarchy links), which must take
// each line away from the loading thread's cache. Asking for the first two
// lines of the object a few items ahead, for writing, lets those misses
// overlap. A prefetch never faults, so an item whose object an earlier
// wake-up destroyed costs nothing either.
constexpr size_t kPrefetchDistance = 8;

#if defined(__x86_64__) || defined(__i386__)
// The compiler's write prefetch is a read prefetch unless the build targets
// processors with PREFETCHW; a read leaves the line shared, and the write
// that follows still waits for the other cache to give it up. The
// instruction is used where the processor reports it.
bool ProcessorHasWritePrefetch()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PRFCHW) != 0;
}
const bool s_HasWritePrefetch = ProcessorHasWritePrefetch();

inline void PrefetchForWrite(const char* address)
{
    if (s_HasWritePrefetch)
        asm volatile("prefetchw (%0)\n\tprefetchw 64(%0)" ::"r"(address));
    else
    {
        __builtin_prefetch(address, 1);
        __builtin_prefetch(address + 64, 1);
    }
}
#else
inline void PrefetchForWrite(const char* address)
{
    __builtin_prefetch(address, 1);
    __builtin_prefetch(address + 64, 1);
}
#endif

inline void PrefetchAhead(const dynamic_array<AwakeQueueItem>& bucket, size_t i)
{
    if (i + kPrefetchDistance < bucket.size())
        PrefetchForWrite(reinterpret_cast<const char*>(bucket[i + kPrefetchDistance].object));
}

// A queued object is looked up again before each step: an earlier object's
// step may have destroyed it. Only the main thread changes the instance-ID
// map, and there it is read without the mutex (as Object::IDToPointer does);
// the thread is asked once per walk instead of once per object.
class QueuedObjects
{
public:
    QueuedObjects() : m_OnMainThread(Thread::CurrentThreadIsMainThread()) {}

    Object* Find(InstanceID id) const
    {
        if (!m_OnMainThread)
            return Object::IDToPointer(id);
        const InstanceIDMap* map = Object::GetInstanceIDMap();
        return map != nullptr ? map->FindObject(id) : nullptr;
    }

private:
    bool m_OnMainThread;
};

void SortByInstanceID(dynamic_array<AwakeQueueItem>& bucket)
{
    const auto byID = [](const AwakeQueueItem& a, const AwakeQueueItem& b) { return a.instanceID < b.instanceID; };
    // A file's objects usually arrive in ID order already (a scene's fresh
    // IDs follow its path IDs): one pass sees that, and the sort would keep
    // the order as it is.
    if (std::is_sorted(bucket.begin(), bucket.end(), byID))
        return;
    std::stable_sort(bucket.begin(), bucket.end(), byID);
}

// Scripts wake in their execution order; equal orders by descending instance
// ID, which for objects made at run time (IDs counting down) is the order of
// creation.
void SortByExecutionOrder(dynamic_array<AwakeQueueItem>& bucket)
{
    struct Keyed
    {
        int32_t order;
        AwakeQueueItem item;
    };
    dynamic_array<Keyed> keyed(kMemTempAlloc);
    keyed.reserve(bucket.size());
    for (const AwakeQueueItem& item : bucket)
        keyed.push_back(Keyed{GetScriptExecutionOrder(Object::IDToPointer(item.instanceID)), item});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.item.instanceID > b.item.instanceID;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        bucket[i] = keyed[i].item;
}
}  // namespace

AwakeQueue::AwakeQueue(MemoryLabel label)
{
    for (dynamic_array<AwakeQueueItem>& bucket : m_Buckets)
        bucket.set_memory_label(label);
}

AwakeQueue::~AwakeQueue() = default;

int AwakeQueue::GetBucketOfClass(int32_t classID)
{
    // First match wins: the order of the tests is the table's.
    if (classID == CLASS_Transform || classID == CLASS_RectTransform)
        return 2;
    if (classID == CLASS_MonoBehaviour)
        return kScriptBucket;
    if (classID == CLASS_GameObject)
        return 1;
    if (classID == kBucket6ClassID)
        return 6;
    if (classID == CLASS_Animator)
        return 12;
    if (classID == CLASS_Rigidbody2D || classID == CLASS_Rigidbody)
        return 9;
    if (ClassRegistry::IsDerivedFrom(classID, CLASS_Collider2D))
        return 10;
    if (classID == CLASS_Canvas)
        return 8;
    if (ClassRegistry::IsDerivedFrom(classID, CLASS_Component))
        return 11;
    if (ClassRegistry::IsDerivedFrom(classID, CLASS_GameManager))
        return kManagerBucket;
    if (classID == CLASS_Material)
        return 5;
    if (classID == CLASS_Shader)
        return 4;
    // The class itself only: its subclasses (Texture2D, ...) are other assets.
    if (classID == CLASS_Texture)
        return 3;
    return 7;
}

void AwakeQueue::Reserve(size_t count)
{
    for (int b = 1; b < kBucketCount; ++b)
        m_Buckets[b].reserve(count);
}

void AwakeQueue::Add(Object& object)
{
    Add(object, object.GetInstanceID(), object.GetClassID());
}

void AwakeQueue::Add(Object& object, InstanceID instanceID, int32_t classID)
{
    if (classID != m_LastClassID)
    {
        m_LastBucket = GetBucketOfClass(classID);
        m_LastClassID = classID;
    }
    m_Buckets[m_LastBucket].push_back(AwakeQueueItem{&object, instanceID, classID});
}

void AwakeQueue::RegisterAll()
{
    GlobalObjectMutexLock lock;
    // Room for the whole queue at once: the map grows in one rebuild to the
    // size the insertions would have grown it to through every power of two.
    InstanceIDMap* map = Object::GetInstanceIDMap();
    if (map != nullptr)
        map->Reserve(Size());
    for (dynamic_array<AwakeQueueItem>& bucket : m_Buckets)
    {
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            PrefetchAhead(bucket, i);
            // The map's buckets are scattered by the hash: the one an object
            // a few ahead goes into is asked for too.
            if (map != nullptr && i + kPrefetchDistance < bucket.size())
                map->PrefetchInsertion(bucket[i + kPrefetchDistance].instanceID);
            if (bucket[i].object != nullptr)
                Object::RegisterWithID(bucket[i].object);
        }
    }
}

void AwakeQueue::AwakeAllLoaded()
{
    for (dynamic_array<AwakeQueueItem>& bucket : m_Buckets)
        SortByInstanceID(bucket);

    // Every object's links are repaired before the first one wakes: a woken
    // object may look at the others.
    const QueuedObjects objects;
    for (dynamic_array<AwakeQueueItem>& bucket : m_Buckets)
    {
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            PrefetchAhead(bucket, i);
            if (Object* object = objects.Find(bucket[i].instanceID))
                object->CheckConsistency();
        }
    }

    for (dynamic_array<AwakeQueueItem>& bucket : m_Buckets)
    {
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            PrefetchAhead(bucket, i);
            if (Object* object = objects.Find(bucket[i].instanceID))
                object->AwakeFromLoad(kAwakeFromLoadFromFile);
        }
    }
}

void AwakeQueue::AwakeAll(AwakeFromLoadMode mode)
{
    for (int b = 0; b < kBucketCount; ++b)
    {
        dynamic_array<AwakeQueueItem>& bucket = m_Buckets[b];
        if (b == kScriptBucket && bucket.size() > 1)
            SortByExecutionOrder(bucket);
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            if (Object* object = Object::IDToPointer(bucket[i].instanceID))
                object->AwakeFromLoad(mode);
        }
    }
}

void AwakeQueue::Clear()
{
    for (dynamic_array<AwakeQueueItem>& bucket : m_Buckets)
        bucket.clear_dealloc();
}

size_t AwakeQueue::Size() const
{
    size_t total = 0;
    for (const dynamic_array<AwakeQueueItem>& bucket : m_Buckets)
        total += bucket.size();
    return total;
}

bool AwakeQueue::Contains(InstanceID id) const
{
    for (const dynamic_array<AwakeQueueItem>& bucket : m_Buckets)
    {
        for (const AwakeQueueItem& item : bucket)
        {
            if (item.instanceID == id)
                return true;
        }
    }
    return false;
}
