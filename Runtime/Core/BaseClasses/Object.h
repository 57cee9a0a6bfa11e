// Object: the base of every engine object that can be serialized, referenced
// persistently, found by its instance ID and destroyed by the engine.
//
// This file owns the object record, the identity scheme, the global object
// mutex and the fixed order in which objects are registered, unregistered and
// destroyed. Creating objects by class ID is the class registry's
// (ClassRegistry.h); the map from IDs to objects is InstanceIDMap.h; loading
// objects from files goes through the persistent manager
// (PersistentManagerInterface.h). Included by nearly everything: keep it light.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Scripting/ScriptingTypes.h"

struct EventListNode;
class InstanceIDMap;

// The transfer functions of the serialization layer.
class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuildTransfer;
class SwappedBinaryReadTransfer;
class TypeTreeReadTransfer;

class Object
{
public:
    static constexpr int32_t kClassID = CLASS_Object;
    static const char* GetClassStringStatic() { return "Object"; }

    // Packed word: memory label in bits 0-11, bits 12-13 zero, hide flags in
    // bits 14-19, persistent flag in bit 20, class ID in bits 21-31.
    enum : uint32_t
    {
        kMemoryLabelBits = 12,
        kMemoryLabelMask = (1u << kMemoryLabelBits) - 1,
        kHideFlagsShift = 14,
        kHideFlagsMask = 0x3Fu,
        kPersistentBit = 1u << 20,
        kClassIDShift = 21,
        kClassIDFieldMask = 0x7FFu,
    };

    // Byte offset of the instance ID inside every object: managed code reads
    // the ID there, directly after the virtual-table pointer.
    static constexpr size_t kInstanceIDOffset = 8;

    Object(MemoryLabel label, ObjectCreationMode mode);

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations. Their order is the slot order of the virtual table
    // and must not change: the destructor takes the first two slots.
    virtual ~Object();
    // The last call into the object while it still has its instance ID.
    virtual void WillUnregister() {}
    // After the object was loaded, created or activated.
    virtual void AwakeFromLoad(AwakeFromLoadMode mode) {}
    // Right after the object's data was read and before AwakeFromLoad.
    virtual void PostReadData() {}
    // Repairs broken links after loading.
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    // After Reset when a component is added at run time.
    virtual void ResetFromContext() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    // True for classes whose outgoing references the unused-asset collection
    // does not follow.
    virtual bool ClassQueryFlag() const { return false; }
    // Keeps the low six bits.
    virtual void SetHideFlags(uint32_t flags);
    // Bytes the object accounts for beyond its record.
    virtual size_t GetMemorySize() const { return 0; }
    virtual int32_t GetClassID() const { return CLASS_Object; }
    // A wrapper: pins it with a new handle and caches both. Null: cuts the
    // cached wrapper's link to this object and frees the handle.
    virtual void SetCachedScriptingObject(ScriptingObjectPtr wrapper);
    // True when the serialized layout differs between instances.
    virtual bool HasVariableLayout() const { return false; }
    virtual void Transfer_BinaryWrite(BinaryWriteTransfer& transfer) {}
    virtual void Transfer_BinaryRead(BinaryReadTransfer& transfer) {}
    virtual void Transfer_ReferenceRemap(ReferenceRemapTransfer& transfer) {}
    virtual void Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer) {}
    virtual void Transfer_SwappedBinaryRead(SwappedBinaryReadTransfer& transfer) {}
    virtual void Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer) {}
    virtual void SpareHook() {}

    InstanceID GetInstanceID() const { return m_InstanceID; }
    // For the class registry and loaders, which give an object its ID before
    // registering it.
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }

    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Bits & kMemoryLabelMask); }
    uint32_t GetHideFlags() const { return (m_Bits >> kHideFlagsShift) & kHideFlagsMask; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // The class ID stamped into the packed word at registration.
    int32_t GetCachedClassID() const { return static_cast<int32_t>(m_Bits >> kClassIDShift); }
    // Stamps GetClassID() into the packed word.
    void StampClassID();
    // The registered name of the stamped class; "" when unknown.
    const char* GetClassName() const;
    uint32_t GetPackedBits() const { return m_Bits; }

    // Read without a lock (the common case of wrapping an object is this one
    // test) while a binder may set it under the global object mutex: the
    // load pairs with the store in SetCachedScriptingObject, so a wrapper
    // seen here already points back at this object.
    ScriptingObjectPtr GetCachedScriptingObject() const { return __atomic_load_n(&m_CachedScriptingObject, __ATOMIC_ACQUIRE); }
    ScriptingGCHandle GetScriptingHandle() const { return m_ScriptingHandle; }

    // 0 for an object in a block of its own; else the object was made in a
    // batch (ObjectBatchAllocator.h) and this is the byte offset of its most
    // derived part from the start of the batch's block.
    uint32_t GetBatchSlotOffset() const { return m_BatchSlotOffset; }

    // Listeners (see EventManager.h).
    void AddEventCallback(EventCallback callback, void* userData);
    void RemoveEventCallback(EventCallback callback, void* userData);
    bool HasEventCallback(EventCallback callback, void* userData) const;
    void InvokeEvent(int32_t eventKind);
    bool HasEventListeners() const { return m_EventList != nullptr; }

    // Registration. RegisterNewInstance gives the object the next runtime ID
    // under the global object mutex. RegisterWithID enters an object under
    // the ID it carries; the caller holds the mutex (RegisterWithIDLocked
    // takes it). InsertIntoIDMap only inserts; the caller holds the mutex.
    static Object* RegisterNewInstance(Object* object);
    static void RegisterWithID(Object* object);
    static void RegisterWithIDLocked(Object* object);
    static void InsertIntoIDMap(Object* object);
    // The next runtime ID, without the mutex and without an object (scene
    // numbers use it).
    static InstanceID AllocateNextLowestInstanceID();

    // Listeners get the will-destroy event, the ID leaves the map,
    // WillUnregister runs, the ID becomes 0 and a cached wrapper is cut loose.
    static void UnregisterInstance(Object* object);
    // Unregisters, destroys and frees with the object's own label. The caller
    // holds the global object mutex; null is ignored.
    static void DestroyAndFree(Object* object);

    // The registered object for an ID, or null. Reads the map without the
    // mutex on the main thread.
    static Object* IDToPointer(InstanceID id);

    // The engine's own registration of class Object (abstract, no factory).
    static void RegisterClass();

    static InstanceIDMap* GetInstanceIDMap();

private:
    friend class ObjectBatchAllocator;

    InstanceID m_InstanceID;
    uint32_t m_Bits;
    EventListNode* m_EventList;
    ScriptingGCHandle m_ScriptingHandle;
    // In what would be padding beside the handle.
    uint32_t m_BatchSlotOffset;
    ScriptingObjectPtr m_CachedScriptingObject;
};
static_assert(sizeof(Object) == 40, "the batch slot offset sits in padding: the object record keeps its size");

// The global object mutex (recursive). Held while objects are registered,
// inserted, erased and destroyed. Lock order: the persistent manager's
// mutexes are taken before it, never after.
void LockGlobalObjectMutex();
void UnlockGlobalObjectMutex();
bool TryLockGlobalObjectMutex();
// Whether the calling thread holds the global object mutex.
bool IsGlobalObjectMutexHeldByCurrentThread();

class GlobalObjectMutexLock
{
public:
    GlobalObjectMutexLock() { LockGlobalObjectMutex(); }
    ~GlobalObjectMutexLock() { UnlockGlobalObjectMutex(); }
    GlobalObjectMutexLock(const GlobalObjectMutexLock&) = delete;
    GlobalObjectMutexLock& operator=(const GlobalObjectMutexLock&) = delete;
};

// Destroys one object at once: a persistent object is first detached from its
// file (remembered as destroyed), then it is destroyed and freed under the
// global object mutex. Null is ignored.
void DeleteObject(Object* object);
// Destroys and frees under the mutex, without touching the object's file.
void DeleteObjectLocked(Object* object);
// Detaches the ID from its file (not remembered as destroyed) and destroys
// the live object of that ID, if any.
void DestroyObjectByInstanceID(InstanceID id);
// For objects that were unregistered before: destructor and free, nothing else.
void DestroyUnregisteredObject(Object* object);

// Set around user code in call-outs (physics contacts, animation events, ...)
// during which an immediate destroy is refused.
void SetImmediateDestroyBlocked(bool blocked);
bool IsImmediateDestroyBlocked();

// Loads an object of a serialized file; IDs at or below 0 give null.
Object* LoadObjectByInstanceID(InstanceID id);
// The loading thread's form: the persistent manager looks the ID up under
// the global object mutex before it loads.
Object* LoadObjectByInstanceIDThreaded(InstanceID id);
// Live object, else one the persistent manager is reading but has not
// registered yet. On the main thread a plain dereference.
Object* FindLiveOrLoadingObject(InstanceID id, bool callerIsMainThread);
// Replaces by 0 every ID that is already registered.
void DropInstanceIDsAlreadyLoaded(InstanceID* ids, size_t count);
// True for a registered object, or for an object of a loaded file whose
// stored class is registered and not abstract.
bool DoesObjectWithInstanceIDExist(InstanceID id);
