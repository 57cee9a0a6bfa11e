/*
 * Links native objects to their managed wrappers and translates between instance IDs, native class
 * IDs and managed classes. The link runs both ways: the native object caches its wrapper, and the
 * wrapper stores the native pointer. Lookups try that cache first and create a wrapper only on a
 * miss.
 */
#include "Runtime/Mono/ManagedWrapper.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoManager.h"

// The first binding wins. Callers must go on with the returned object, which may be an earlier
// wrapper instead of the argument; in that case the argument stays unbound.
ManagedObject* BindManagedWrapper(ManagedObject* wrapper, Object* native)
{
    if (wrapper == nullptr || native == nullptr)
        return nullptr;
    GlobalObjectMutexLock lock;
    if (ManagedObject* bound = native->GetCachedScriptingObject())
        return bound;
    ManagedObjectSetNative(wrapper, native);
    native->SetCachedScriptingObject(wrapper);
    return wrapper;
}

ManagedObject* ManagedWrapperForObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ManagedObject* cached = object->GetCachedScriptingObject())
        return cached;
    int32_t classID = object->GetCachedClassID();
    // Many script classes share this class ID, so it can't tell which managed class to create;
    // only an already cached wrapper can be returned for a script.
    if (classID == CLASS_MonoBehaviour)
        return nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    ManagedClass* klass = manager->GetManagedClassForType(classID);
    // A native class with no managed counterpart gets the wrapper type of its nearest base that
    // has one.
    while (klass == nullptr && classID != CLASS_Object)
    {
        classID = ClassRegistry::GetBaseClassID(classID);
        // Object's own entry answers only for objects of class Object.
        if (classID == CLASS_Object)
            break;
        klass = manager->GetManagedClassForType(classID);
    }
    if (klass == nullptr)
        return nullptr;
    return ManagedObjectNewBound(klass, object);
}

InstanceID GetInstanceIDFromManagedObject(const ManagedObject* wrapper)
{
    const Object* native = static_cast<const Object*>(ManagedObjectGetNative(wrapper));
    return native != nullptr ? native->GetInstanceID() : kInstanceIDNone;
}

ManagedObject* GetManagedWrapperForInstanceID(InstanceID instanceID)
{
    if (instanceID == kInstanceIDNone)
        return nullptr;
    // An ID that resolves to no object yields null here, because ManagedWrapperForObject accepts
    // null.
    return ManagedWrapperForObject(PPtr<Object>::FromInstanceID(instanceID).Dereference());
}

ManagedClass* GetManagedClassForClassID(int32_t classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Exact lookup with no walk up the base classes, unlike ManagedWrapperForObject.
    return manager != nullptr ? manager->GetManagedClassForType(classID) : nullptr;
}

ManagedObject* GetOrCreateHandleObject(uint32_t* handleSlot, ManagedClass* klass)
{
    if (handleSlot == nullptr || klass == nullptr)
        return nullptr;
    if (*handleSlot != 0)
    {
        if (ManagedObject* live = ManagedGCHandleGetTarget(*handleSlot))
            return live;
        // The slot is nonzero but its target is gone, so the old handle is released before the
        // slot is reused; otherwise it would leak.
        mr::GCHandleFree(*handleSlot);
        *handleSlot = 0;
    }
    ManagedObject* object = ManagedObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    *handleSlot = mr::GCHandleNewPinned(object);
    // The native pointer here is the slot's address, not an Object, so the slot must outlive this
    // use and the result must not go to GetInstanceIDFromManagedObject.
    ManagedObjectSetNative(object, handleSlot);
    return object;
}

int32_t ManagedClassToNativeClassID(const ManagedClass* klass)
{
    const CoreManagedClasses& core = GetCoreManagedClasses();
    if (core.object == nullptr)
        return -1;
    for (const ManagedClass* c = klass; c != nullptr && ManagedClassDerivesFrom(c, core.object); c = ManagedClassGetParent(c))
    {
        const char* name = ManagedClassGetName(c);
        // ScriptableObject has to resolve to the MonoBehaviour class ID to pass the script check
        // below.
        if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(ManagedClassGetNamespace(c), "QuarnEngine") == 0)
            name = "MonoBehaviour";
        const int32_t classID = ClassRegistry::NameToClassID(name);
        if (classID < 0)
            continue;
        const bool managedScript = (core.monoBehaviour != nullptr && ManagedClassDerivesFrom(c, core.monoBehaviour)) ||
                                   (core.scriptableObject != nullptr && ManagedClassDerivesFrom(c, core.scriptableObject));
        const bool nativeScript = ClassRegistry::IsDerivedFrom(classID, CLASS_MonoBehaviour);
        // Guards against name clashes. If a script deriving from MonoBehaviour shares its name
        // with a non-script native class, the flags are true and false, so the walk moves on to
        // its parent.
        if (managedScript == nativeScript)
            return classID;
    }
    return -1;
}
