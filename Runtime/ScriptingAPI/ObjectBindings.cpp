/*
 * Turns script wrappers into native objects, runs the engine's clone, destroy, find, name and flag
 * functions on them, and wraps the results for scripts. How a call unwraps its argument decides
 * what a missing object does: RequireNativeObject raises, OptionalNativeObject gives null and lets
 * the call do nothing or answer, and ObjectDestroy passes on an instance ID. No state is kept
 * here; it lives in the objects, the instance ID map, the scene manager and the persistent
 * manager.
 */
#include "Runtime/ScriptingAPI/ObjectBindings.h"

#include <string>

#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/CloneObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

namespace
{
// Mode values handed to FindAllObjectsOfType, so they have to agree with the ones it expects.
enum FindMode : int32_t
{
    kFindIncludingAssets = 0,
    kFindSceneObjects = 1,
};
}  // namespace

ManagedObject* ObjectInternalCloneSingle(ManagedObject* source)
{
    return ObjectResult(CloneObject(RequireNativeObject(source)));
}

ManagedObject* ObjectInternalCloneSingleWithParent(ManagedObject* source, ManagedObject* parent, Bool keepWorldPose)
{
    // Separate statements fix the order, which function arguments would not: a missing source
    // raises before a missing parent, and both before anything is cloned.
    Object& original = RequireNativeObject(source);
    Transform& newParent = RequireNativeObject<Transform>(parent);
    return ObjectResult(CloneObject(original, &newParent, BoolArgument(keepWorldPose)));
}

// Position and rotation are dereferenced directly, so both must point to values.
ManagedObject* ObjectInternalInstantiateSingle(ManagedObject* source, const Vector3f* position, const Quaternionf* rotation)
{
    return ObjectResult(CloneObject(RequireNativeObject(source), *position, *rotation));
}

ManagedObject* ObjectInternalInstantiateSingleWithParent(ManagedObject* source, ManagedObject* parent, const Vector3f* position,
                                                         const Quaternionf* rotation)
{
    Object& original = RequireNativeObject(source);
    Transform& newParent = RequireNativeObject<Transform>(parent);
    return ObjectResult(CloneObject(original, &newParent, *position, *rotation));
}

// Scripts read an object's ID straight from native memory at this offset, so it must follow the
// layout of Object.
int32_t ObjectGetOffsetOfInstanceIDInCPlusPlusObject()
{
    return static_cast<int32_t>(Object::kInstanceIDOffset);
}

void ObjectEnsureRunningOnMainThread()
{
    if (!Thread::CurrentThreadIsMainThread())
        RaiseQuarnException("EnsureRunningOnMainThread can only be called from the main thread");
}

void ObjectDestroy(ManagedObject* object, float delay)
{
    DestroyObjectFromScripting(GetInstanceIDFromManagedObject(object), delay);
}

void ObjectDestroyImmediate(ManagedObject* object, Bool allowDestroyingAssets)
{
    (void)allowDestroyingAssets;
    if (Object* native = OptionalNativeObject(object))
        DestroyImmediateFromScripting(native);
}

ManagedArray* ObjectFindObjectsOfType(ManagedObject* type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

ManagedArray* ObjectFindObjectsOfTypeIncludingAssets(ManagedObject* type)
{
    return FindAllObjectsOfType(type, kFindIncludingAssets);
}

ManagedString* ObjectGetName(ManagedObject* self)
{
    return ManagedStringFromUtf8(RequireNativeObject(self).GetName());
}

void ObjectSetName(ManagedObject* self, ManagedString* name)
{
    Object& object = RequireNativeObject(self);
    // The object is resolved first, so a missing one raises before the name is converted. The
    // converted string lives until SetName returns.
    object.SetName(StringArgument(name).c_str());
}

void ObjectDontDestroyOnLoad(ManagedObject* target)
{
    Object* object = OptionalNativeObject(target);
    RuntimeSceneManager* scenes = GetSceneManager();
    if (object != nullptr && scenes != nullptr)
        scenes->DontDestroyOnLoad(*object);
}

int32_t ObjectGetHideFlags(ManagedObject* self)
{
    return static_cast<int32_t>(RequireNativeObject(self).GetHideFlags());
}

void ObjectSetHideFlags(ManagedObject* self, int32_t flags)
{
    // Only six bits are stored: setting 0x7F reads back as 0x3F.
    RequireNativeObject(self).SetHideFlags(static_cast<uint32_t>(flags));
}

ManagedString* ObjectToString(ManagedObject* self)
{
    Object* object = OptionalNativeObject(self);
    if (object == nullptr)
        return ManagedStringFromUtf8("null");
    std::string typeName;
    // The class ID check is what makes the cast valid. A script gives "Hero (TestScript)", a
    // transform "Hero (QuarnEngine.Transform)".
    if (object->GetClassID() == CLASS_MonoBehaviour)
        typeName = static_cast<MonoBehaviour*>(object)->GetScriptClassName();
    else
        typeName = std::string("QuarnEngine.") + object->GetClassName();
    return ManagedStringFromUtf8(FormatString("%s (%s)", object->GetName(), typeName.c_str()).c_str());
}

bool IsLiveInstanceID(int32_t instanceID)
{
    // Held for both the fetch of the map and the search. Only a bool leaves the lock, not a
    // pointer that could go stale.
    GlobalObjectMutexLock lock;
    InstanceIDMap* map = Object::GetInstanceIDMap();
    return map != nullptr && map->FindObject(instanceID) != nullptr;
}

Bool ObjectDoesObjectWithInstanceIDExist(int32_t instanceID)
{
    if (instanceID == kInstanceIDNone)
        return BoolResult(false);
    if (IsLiveInstanceID(instanceID))
        return BoolResult(true);
    // An object that is loadable but not loaded counts as existing, and asking does not load it.
    PersistentManager* manager = GetPersistentManagerPtr();
    return BoolResult(manager != nullptr && manager->HasLoadableObject(instanceID));
}
