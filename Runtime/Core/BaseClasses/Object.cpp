/*
 * Gives objects their instance IDs, finds live ones by ID, and takes them down again. Registration
 * stamps the class bits and enters the object in one shared map; look-ups read that map and may
 * then ask the installed persistent manager to load what is not there. Deletion runs the other
 * way: detach from the file, tell the listeners, leave the map, let the script wrapper go, destroy
 * and free. The persistent manager is called before the object mutex is taken or after it is
 * released, and new code has to keep that order. The map exists only between InitializeObjectCore
 * and CleanupObjectCore, so its users check for null.
 */
#include "Runtime/Core/BaseClasses/Object.h"

#include <atomic>
#include <new>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/ObjectBatchAllocator.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
InstanceIDMap* s_InstanceIDMap = nullptr;
ClassRegistryTables* s_EngineClassTables = nullptr;

// Decreased by 2 before each use, so the first runtime object gets -12. Never
// reset: an ID is never handed out twice.
std::atomic<InstanceID> s_LowestInstanceID{-10};

bool s_ImmediateDestroyBlocked = false;

// Nested acquisitions by this thread, counted by the lock functions below, so that a thread can
// learn whether it holds the mutex without touching it.
thread_local int t_GlobalObjectMutexDepth = 0;

ClassRecord s_ObjectClassRecord;

// Lives for the whole process: objects may be destroyed by static
// destructors and the batch-deletion thread after the start-up table's
// clean-ups ran, so it is never destroyed.
Mutex& GetGlobalObjectMutex()
{
    // Raw storage has no destructor to run at exit, and the local static builds the mutex on first
    // use, even if that comes from another file's static constructor.
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}

// The instance-ID map, the class tables and the range table come and go with
// the start-up table; so does the listener pool.
void InitializeObjectCore(void*)
{
    // The null checks make a repeated call keep the existing map and tables instead of leaking
    // them.
    if (s_InstanceIDMap == nullptr)
        s_InstanceIDMap = QUARN_NEW(InstanceIDMap, kMemBaseObject)(InstanceIDMap::kEngineBucketCount);
    if (s_EngineClassTables == nullptr)
    {
        s_EngineClassTables = ClassRegistry::CreateTables();
        ClassRegistry::ExchangeTables(s_EngineClassTables);
    }
    CreateEventManager();
}

void CleanupObjectCore(void*)
{
    DestroyEventManager();
    if (s_EngineClassTables != nullptr)
    {
        ClassRegistry::DestroyTables(s_EngineClassTables);
        s_EngineClassTables = nullptr;
    }
    if (s_InstanceIDMap != nullptr)
    {
        // Threads other than the main one look up under this mutex, so none of them can be inside
        // the map while it is deleted; later look-ups see null and find nothing.
        GlobalObjectMutexLock lock;
        QUARN_DELETE(s_InstanceIDMap, kMemBaseObject);
        s_InstanceIDMap = nullptr;
    }
}

// Initializing this constant is what enters the two functions in the start-up table, before main
// runs.
const int s_ObjectCoreRegistered = RegisterRuntimeInitCleanupStatic(0, InitializeObjectCore, CleanupObjectCore, 0, nullptr);

Object* FindInMap(InstanceID id)
{
    if (s_InstanceIDMap == nullptr)
        return nullptr;
    return s_InstanceIDMap->FindObject(id);
}

// Only the main thread changes the map, so it reads it without the mutex;
// any other thread takes the mutex for the look-up.
Object* FindRegistered(InstanceID id)
{
    if (Thread::CurrentThreadIsMainThread())
        return FindInMap(id);
    GlobalObjectMutexLock lock;
    return FindInMap(id);
}

void FreeObjectMemory(Object* object)
{
    // The label, the slot offset and the block address are all read while the object is alive: its
    // fields are gone after the destructor, and dynamic_cast needs a live object. A slot offset of
    // 0 means that the memory did not come from a batch.
    const MemoryLabel label = object->GetMemoryLabel();
    const uint32_t batchSlotOffset = object->GetBatchSlotOffset();
    // The block starts at the most derived object, which is not always where
    // its Object part is.
    void* block = dynamic_cast<void*>(object);
    object->~Object();
    if (batchSlotOffset != 0)
        ObjectBatchAllocator::FreeSlot(block, batchSlotOffset);
    else
        FreeLabeled(block, label);
}
}  // namespace

// ---------------------------------------------------------------------------
// The object record

Object::Object(MemoryLabel label, ObjectCreationMode mode)
    : m_InstanceID(kInstanceIDNone),
      // The class bits stay 0 until registration stamps them.
      m_Bits(static_cast<uint32_t>(label) & kMemoryLabelMask),
      m_EventList(nullptr),
      m_ScriptingHandle(kScriptingGCHandleNone),
      m_BatchSlotOffset(0),
      m_CachedScriptingObject(nullptr)
{
}

Object::~Object() {}

void Object::SetHideFlags(uint32_t flags)
{
    // The field is cleared before the new value is merged, since OR alone could add flags but
    // never remove one. Masking the argument keeps excess bits out of the neighbouring fields that
    // share m_Bits.
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((flags & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~kPersistentBit;
}

void Object::StampClassID()
{
    const uint32_t classID = static_cast<uint32_t>(GetClassID()) & kClassIDFieldMask;
    m_Bits = (m_Bits & ~(kClassIDFieldMask << kClassIDShift)) | (classID << kClassIDShift);
}

const char* Object::GetClassName() const
{
    return ClassRegistry::ClassIDToName(GetCachedClassID());
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr wrapper)
{
    // Setting the same wrapper again keeps its handle. Passing null only lets the current wrapper
    // go, which is how UnregisterInstance uses it.
    if (wrapper == m_CachedScriptingObject)
        return;
    // A wrapper that is let go must not keep pointing at this object: scripts
    // would reach it after it is destroyed.
    if (m_CachedScriptingObject != nullptr)
    {
        // The wrapper is cut off from this object while the handle still holds it; once the handle
        // is freed, the collector may reclaim the wrapper.
        ClearManagedWrapperNativeObject(m_CachedScriptingObject);
        ManagedGCHandleFree(m_ScriptingHandle);
        m_ScriptingHandle = kScriptingGCHandleNone;
        __atomic_store_n(&m_CachedScriptingObject, static_cast<ScriptingObjectPtr>(nullptr), __ATOMIC_RELEASE);
    }
    if (wrapper != nullptr)
    {
        // The handle is stored before the pointer is published with release order, so a thread
        // that reads the new pointer with acquire order also sees the handle that belongs to it.
        m_ScriptingHandle = ManagedGCHandleNewPinned(wrapper);
        __atomic_store_n(&m_CachedScriptingObject, wrapper, __ATOMIC_RELEASE);
    }
}

void Object::RegisterClass()
{
    ClassRegistry::RegisterClassType(CLASS_Object, &s_ObjectClassRecord, nullptr, "Object",
                                     static_cast<int32_t>(sizeof(Object)), nullptr, true, false);
}

// ---------------------------------------------------------------------------
// Listeners

void Object::AddEventCallback(EventCallback callback, void* userData)
{
    // Without an event manager, as after clean-up, the request is dropped silently;
    // HasEventCallback then answers false and InvokeEvent does nothing.
    if (EventManager* manager = GetEventManagerPtr())
        manager->AddEvent(m_EventList, callback, userData);
}

void Object::RemoveEventCallback(EventCallback callback, void* userData)
{
    if (EventManager* manager = GetEventManagerPtr())
        manager->RemoveEvent(m_EventList, callback, userData);
}

bool Object::HasEventCallback(EventCallback callback, void* userData) const
{
    EventManager* manager = GetEventManagerPtr();
    return manager != nullptr && manager->HasEvent(m_EventList, callback, userData);
}

void Object::InvokeEvent(int32_t eventKind)
{
    if (m_EventList == nullptr)
        return;
    if (EventManager* manager = GetEventManagerPtr())
        manager->InvokeEvent(m_EventList, this, eventKind);
}

// ---------------------------------------------------------------------------
// Registration

InstanceIDMap* Object::GetInstanceIDMap()
{
    return s_InstanceIDMap;
}

InstanceID Object::AllocateNextLowestInstanceID()
{
    // fetch_sub returns the value before the subtraction, hence the second - 2: from -10 the first
    // call stores and returns -12, the next -14. Relaxed order is enough because the IDs only have
    // to be distinct.
    return s_LowestInstanceID.fetch_sub(2, std::memory_order_relaxed) - 2;
}

void Object::InsertIntoIDMap(Object* object)
{
    if (object == nullptr)
        return;
    const InstanceID id = object->m_InstanceID;
    if (s_InstanceIDMap == nullptr)
    {
        LogFormat(kLogModeError, id, "Object %d cannot be registered: the instance-ID map does not exist.", id);
        return;
    }
    // The map keeps two key values for itself, and kInstanceIDNone stands for no object in every
    // look-up, so none of the three may become an entry.
    if (id == kInstanceIDNone || id == InstanceIDMap::kEmptyKey || id == InstanceIDMap::kDeletedKey)
    {
        LogFormat(kLogModeError, id, "Object of class %d cannot be registered under the reserved instance ID %d.",
                  object->GetCachedClassID(), id);
        return;
    }
    // Three outcomes matter here: end() means that no entry could be made, an existing entry for
    // the same object is accepted quietly, and an existing entry for another object is left in
    // place and reported.
    std::pair<InstanceIDMap::iterator, bool> result = s_InstanceIDMap->Insert(id, object);
    if (result.first == s_InstanceIDMap->end())
        LogFormat(kLogModeError, id, "Object %d could not be registered: out of memory for the instance-ID map.", id);
    else if (!result.second && result.first->object != object)
        LogFormat(kLogModeError, id,
                  "Instance ID %d is already registered to another object; the new object stays unregistered.", id);
}

Object* Object::RegisterNewInstance(Object* object)
{
    if (object == nullptr)
        return nullptr;
    GlobalObjectMutexLock lock;
    object->m_InstanceID = AllocateNextLowestInstanceID();
    object->StampClassID();
    InsertIntoIDMap(object);
    return object;
}

// The object must already carry its instance ID, as none is chosen here. The mutex is not taken
// either: a caller that does not hold it uses RegisterWithIDLocked.
void Object::RegisterWithID(Object* object)
{
    if (object == nullptr)
        return;
    object->StampClassID();
    InsertIntoIDMap(object);
}

void Object::RegisterWithIDLocked(Object* object)
{
    GlobalObjectMutexLock lock;
    RegisterWithID(object);
}

void Object::UnregisterInstance(Object* object)
{
    if (object == nullptr)
        return;

    // Listeners run before anything is undone, so during the callback the object still has its ID
    // and can be found in the map. The list is cleared only after they have been called.
    if (object->m_EventList != nullptr)
    {
        EventManager* manager = GetEventManagerPtr();
        if (manager != nullptr)
        {
            manager->InvokeEvent(object->m_EventList, object, kObjectEventWillDestroy);
            manager->ClearEvents(object->m_EventList);
        }
    }

    // Only the object's own entry goes: an object whose ID was already taken
    // when it was registered must not take the other object out of the map.
    if (s_InstanceIDMap != nullptr && object->m_InstanceID != kInstanceIDNone)
    {
        InstanceIDMap::iterator it = s_InstanceIDMap->Find(object->m_InstanceID);
        if (it != s_InstanceIDMap->end() && it->object == object)
            s_InstanceIDMap->Erase(it);
    }

    // At this point the map entry is gone but m_InstanceID is still set, so an override can read
    // the ID; it is reset right after.
    object->WillUnregister();
    object->m_InstanceID = kInstanceIDNone;

    if (object->m_CachedScriptingObject != nullptr)
        object->SetCachedScriptingObject(nullptr);
}

void Object::DestroyAndFree(Object* object)
{
    if (object == nullptr)
        return;
    // Unregistering has to come before the destructor, because the listeners and WillUnregister
    // receive a complete object.
    UnregisterInstance(object);
    FreeObjectMemory(object);
}

Object* Object::IDToPointer(InstanceID id)
{
    return FindRegistered(id);
}

// ---------------------------------------------------------------------------
// The global object mutex

void LockGlobalObjectMutex()
{
    GetGlobalObjectMutex().Lock();
    // The depth goes up after the mutex is acquired and down before it is released, so it is above
    // 0 only while this thread really holds the mutex.
    ++t_GlobalObjectMutexDepth;
}

void UnlockGlobalObjectMutex()
{
    --t_GlobalObjectMutexDepth;
    GetGlobalObjectMutex().Unlock();
}

bool TryLockGlobalObjectMutex()
{
    // A failed attempt leaves the depth alone, and the caller must not unlock.
    if (!GetGlobalObjectMutex().TryLock())
        return false;
    ++t_GlobalObjectMutexDepth;
    return true;
}

bool IsGlobalObjectMutexHeldByCurrentThread()
{
    return t_GlobalObjectMutexDepth > 0;
}

// ---------------------------------------------------------------------------
// Destruction

void DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    // Before the object mutex: the persistent manager's locks come first.
    if (object->IsPersistent())
    {
        if (PersistentManagerInterface* manager = GetPersistentManagerInterface())
            manager->DetachObjectFromFile(object->GetInstanceID(), true);
    }
    DeleteObjectLocked(object);
}

void DeleteObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    GlobalObjectMutexLock lock;
    Object::DestroyAndFree(object);
}

void DestroyObjectByInstanceID(InstanceID id)
{
    if (id == kInstanceIDNone)
        return;
    // Detaching needs only the ID, so it happens before the mutex is taken and before it is known
    // whether the object is loaded.
    if (PersistentManagerInterface* manager = GetPersistentManagerInterface())
        manager->DetachObjectFromFile(id, false);
    GlobalObjectMutexLock lock;
    // The look-up and the deletion share one hold of the mutex, so the object cannot be
    // unregistered by another holder in between. DeleteObjectLocked locks again, which relies on
    // the mutex accepting nested locks from its owner.
    if (Object* object = FindInMap(id))
        DeleteObjectLocked(object);
}

// For objects that never entered the map: no listener is told, no map entry is erased and no
// wrapper is released, so a registered object must go through DeleteObject instead.
void DestroyUnregisteredObject(Object* object)
{
    if (object == nullptr)
        return;
    FreeObjectMemory(object);
}

void SetImmediateDestroyBlocked(bool blocked)
{
    s_ImmediateDestroyBlocked = blocked;
}

bool IsImmediateDestroyBlocked()
{
    return s_ImmediateDestroyBlocked;
}

// ---------------------------------------------------------------------------
// Look-ups

Object* LoadObjectByInstanceID(InstanceID id)
{
    // Runtime IDs lie below kInstanceIDNone and have no file to load from, so they are refused
    // along with the none value.
    if (id <= kInstanceIDNone)
        return nullptr;
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    return manager != nullptr ? manager->LoadObjectAndIntegrate(id) : nullptr;
}

Object* LoadObjectByInstanceIDThreaded(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    if (id < kInstanceIDNone)
        return FindRegistered(id);
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    // With a manager installed, the request goes to it without a look at the map first; without
    // one, only an object that is already registered can be returned.
    return manager != nullptr ? manager->LoadObject(id) : FindRegistered(id);
}

Object* FindLiveOrLoadingObject(InstanceID id, bool callerIsMainThread)
{
    if (callerIsMainThread)
        return DereferenceInstanceID(id);
    if (id == kInstanceIDNone)
        return nullptr;
    {
        GlobalObjectMutexLock lock;
        // The braces end the lock before the manager is asked below. Objects already in the map
        // are returned without involving it.
        if (Object* object = FindInMap(id))
            return object;
    }
    // The object mutex is released first: the persistent manager's locks are
    // never taken while it is held.
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    return manager != nullptr ? manager->FindLoadedObject(id) : nullptr;
}

void DropInstanceIDsAlreadyLoaded(InstanceID* ids, size_t count)
{
    if (ids == nullptr)
        return;
    // One lock covers the whole array. Entries are blanked in place, so positions and count stay:
    // for 4, 6 and 8 with only 6 registered, the result is 4, kInstanceIDNone, 8.
    GlobalObjectMutexLock lock;
    for (size_t i = 0; i < count; ++i)
    {
        if (ids[i] != kInstanceIDNone && FindInMap(ids[i]) != nullptr)
            ids[i] = kInstanceIDNone;
    }
}

bool DoesObjectWithInstanceIDExist(InstanceID id)
{
    if (id == kInstanceIDNone)
        return false;
    if (FindRegistered(id) != nullptr)
        return true;
    // Runtime IDs never belong to a file.
    if (id < kInstanceIDNone)
        return false;
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    if (manager == nullptr)
        return false;
    // An object that is not loaded counts as existing if the class its file gives for it is
    // registered and not abstract; this function does not request a load.
    const ClassRecord* record = ClassRegistry::FindClass(manager->GetSerializedClassID(id));
    return record != nullptr && !record->isAbstract;
}

Object* DereferenceInstanceID(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    // Registered objects are returned at once; only a miss goes on to loading, which refuses
    // runtime IDs.
    if (Object* object = FindRegistered(id))
        return object;
    return LoadObjectByInstanceID(id);
}

Object* DereferenceInstanceIDOfClass(InstanceID id, int32_t classID)
{
    Object* object = DereferenceInstanceID(id);
    if (object == nullptr)
        return nullptr;
    // The exact match is tested first and spares the walk through the class hierarchy. On a
    // mismatch the result is null, though the look-up may already have loaded the object.
    const int32_t objectClassID = object->GetCachedClassID();
    if (objectClassID == classID || ClassRegistry::IsDerivedFrom(objectClassID, classID))
        return object;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The persistent manager's installation point

namespace
{
std::atomic<PersistentManagerInterface*> s_PersistentManager{nullptr};
}

PersistentManagerInterface* SetPersistentManagerInterface(PersistentManagerInterface* manager)
{
    // The previous manager is handed back, so a caller can put it back later; null uninstalls.
    return s_PersistentManager.exchange(manager);
}

PersistentManagerInterface* GetPersistentManagerInterface()
{
    return s_PersistentManager.load(std::memory_order_acquire);
}

void InstanceIDToFileAndPathID(InstanceID id, FileAndPathID& outPair)
{
    // The output is reset before any early return, so callers never read a stale pair when the ID
    // is none or no manager is installed. The two functions below do the same with outID.
    outPair = FileAndPathID();
    if (id == kInstanceIDNone)
        return;
    if (PersistentManagerInterface* manager = GetPersistentManagerInterface())
        manager->InstanceIDToFileID(id, outPair);
}

void FileAndPathIDToInstanceID(const FileAndPathID& pair, InstanceID& outID)
{
    outID = kInstanceIDNone;
    // A path ID of 0 refers to no object, so the manager is not asked.
    if (pair.pathID == 0)
        return;
    if (PersistentManagerInterface* manager = GetPersistentManagerInterface())
        manager->FileIDToInstanceID(pair, outID);
}

Object* LoadObjectByFileAndPathIDThreaded(const FileAndPathID& pair, InstanceID& outID)
{
    outID = kInstanceIDNone;
    if (pair.pathID == 0)
        return nullptr;
    PersistentManagerInterface* manager = GetPersistentManagerInterface();
    return manager != nullptr ? manager->LoadReferencedObject(pair, outID) : nullptr;
}
