/*
 * Carries out what scripts ask of engine objects: delayed method calls, messages between script
 * components, destruction, creation and lookup, and the attaching of foreign threads to the
 * managed runtime. Delayed calls and delayed destruction go through the DelayedCallManager, which
 * is given an instance ID and a callback rather than a pointer. Messages can destroy objects in
 * mid-walk, so those walks keep instance IDs and look each one up again before use. New script
 * objects are created bare, given a class or script, then reset and awakened, in that order.
 * Thread attachment is counted per thread in one mutex-guarded table.
 */
#include "Runtime/Mono/ScriptingObjectServices.h"

#include <pthread.h>

#include <cstring>
#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MethodLookupCache.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
constexpr uint32_t kInvokeFlags = kDelayedCallFixedStep | kDelayedCallDynamicFrame;  // 3
// Differs from the invoke flags by kDelayedCallRunOnClearAll alone, which adds 64 to the 3.
constexpr uint32_t kDestroyFlags = kDelayedCallFixedStep | kDelayedCallDynamicFrame | kDelayedCallRunOnClearAll;  // 67
constexpr uint32_t kHiddenObjectBit = 1u << 16;

// --- Delayed calls ---

void FreeMethodName(void* userData)
{
    // The label must stay the one InvokeDelayed allocates the name copy under.
    QUARN_FREE(kMemMono, userData);
}

// Compares text, not addresses, because each pending call holds its own copy of the name. strcmp
// gives 0 for equal strings, so the result is turned round: 1 means a match.
int NameEquals(void* userData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(matchData)) == 0 ? 1 : 0;
}

// --- Messages ---

// The script components of a game object that have a managed instance, in
// component order, taken before any is called.
void CollectReceivers(GameObject& gameObject, dynamic_array<InstanceID>& receivers)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != CLASS_MonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        // IDs are stored instead of pointers because a message may destroy a later receiver; an ID
        // can be looked up again, a pointer would dangle.
        if (behaviour.GetInstance() != nullptr)
            receivers.push_back(behaviour.GetInstanceID());
    }
}

// Children's game objects of a game object's transform.
void CollectChildObjects(GameObject& gameObject, dynamic_array<InstanceID>& children)
{
    TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    Component* transform = gameObject.GetTransform();
    // With no hierarchy interface or no transform the list is left untouched, which callers see as
    // having no children.
    if (hierarchy == nullptr || transform == nullptr)
        return;
    const size_t count = hierarchy->GetChildCount(*transform);
    for (size_t i = 0; i < count; ++i)
    {
        Component* child = hierarchy->GetChild(*transform, i);
        if (child != nullptr && child->GetGameObjectPtr() != nullptr)
            children.push_back(child->GetGameObjectPtr()->GetInstanceID());
    }
}

int DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectWithChecks(object);
    return 1;
}

void DisableBehavioursOf(GameObject& gameObject)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (ClassRegistry::IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), CLASS_Behaviour))
            static_cast<Behaviour&>(gameObject.GetComponentAtIndex(i)).SetEnabled(false);
    }
}

bool IsScriptManagedClass(ManagedClass* klass)
{
    // Either core class may be null; a null one simply counts as no match.
    const CoreManagedClasses& core = GetCoreManagedClasses();
    return (core.monoBehaviour != nullptr && ManagedClassIsSubclassOf(klass, core.monoBehaviour)) ||
           (core.scriptableObject != nullptr && ManagedClassIsSubclassOf(klass, core.scriptableObject));
}

MonoBehaviour* NewScriptObject()
{
    // The object comes back without a script. Callers must give it one with SetScriptClass or
    // SetScript and then call ResetAndAwake before they hand out its instance.
    return static_cast<MonoBehaviour*>(
        ClassRegistry::CreateObject(CLASS_MonoBehaviour, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
}

// --- Threads ---

struct ThreadAttachSlot
{
    // A slot is in use while count is above 0, and thread and record have meaning only then. The
    // last detach clears record but leaves thread as it was, so count must be tested before thread
    // is compared.
    pthread_t thread;
    ManagedThread* record;
    int32_t count;
};

struct ThreadAttachTable
{
    // Guards every read and write of the slots. The slots start zeroed, which marks them all as
    // free, and their fixed number limits how many threads can be attached through this table at
    // once.
    Mutex mutex;
    ThreadAttachSlot slots[kManagedThreadAttachSlots] = {};
};

ThreadAttachTable& GetThreadAttachTable()
{
    // Built on first use, and C++ guarantees that threads arriving together construct it only
    // once. Attach and detach must share this one table for the counts to agree.
    static ThreadAttachTable s_Table;
    return s_Table;
}
}  // namespace

// --- Delayed calls ---

void InvokeDelayed(MonoBehaviour& behaviour, ManagedString* methodName, float delay, float repeatRate)
{
    // Zero is accepted, as is a rate above the limit such as 0.5; 0.00001 itself and -1 are
    // refused. The test is a negated one so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
    {
        RaiseQuarnException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    const std::string name = ManagedStringToUtf8(methodName);
    // The pending call outlives the local string, so it needs a heap copy; the extra byte holds
    // the terminator that strcmp relies on later.
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemMono, name.size() + 1));
    if (copy == nullptr)
        return;
    std::memcpy(copy, name.c_str(), name.size() + 1);
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    // On success the manager holds the copy along with the function that frees it. With no
    // manager, or when no call was queued, the copy still belongs to this function and is freed
    // here.
    if (manager == nullptr ||
        manager->CallDelayed(&InvokeDelayedCallback, behaviour.GetInstanceID(), copy, &FreeMethodName, kInvokeFlags, delay,
                             repeatRate) == nullptr)
        FreeMethodName(copy);
}

int InvokeDelayedCallback(Object* object, void* userData)
{
    // The cast is unchecked: it relies on this callback being queued only for IDs of script
    // components, as InvokeDelayed does. The callback's address also identifies invokes when they
    // are cancelled or queried, so all of those functions must name this same one.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour != nullptr && behaviour->GetInstance() != nullptr)
        behaviour->CallMethodInactive(static_cast<const char*>(userData));
    return 1;
}

void CancelInvokeByName(MonoBehaviour& behaviour, const char* methodName)
{
    // NameEquals only reads its arguments, so casting away const is harmless; the cast is needed
    // because the match data travels as void*. A null name is replaced first, since strcmp must
    // not receive null.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, &NameEquals,
                                   const_cast<char*>(methodName != nullptr ? methodName : ""));
}

void CancelInvokeAll(MonoBehaviour& behaviour)
{
    // No name matcher is passed, so the behaviour's ID and the callback alone select the calls. A
    // pending delayed destroy for the same ID was queued with a different callback.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool IsInvokingByName(MonoBehaviour& behaviour, const char* methodName)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    // Must use the same ID, callback and matcher as CancelInvokeByName, so that a query and a
    // cancel agree on which calls are meant. Without a manager the answer is false.
    return manager != nullptr && manager->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, &NameEquals,
                                                         const_cast<char*>(methodName != nullptr ? methodName : ""));
}

bool IsInvokingAny(MonoBehaviour& behaviour)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager != nullptr && manager->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

// --- Messages ---

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ManagedObject* argument)
{
    if (!gameObject.IsActive() || gameObject.GetComponentCount() == 0 || methodName == nullptr)
        return false;
    // Read before any script runs: afterwards the reference may point to a destroyed object, and
    // only the ID can tell.
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    dynamic_array<InstanceID> receivers(kMemTempAlloc);
    CollectReceivers(gameObject, receivers);
    bool found = false;
    for (InstanceID id : receivers)
    {
        // A receiver destroyed by an earlier one is skipped.
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::IDToPointer(id));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ManagedClass* klass = behaviour->GetManagedClass();
        ManagedMethod* method = klass != nullptr ? FindInstanceMethodCached(klass, methodName) : nullptr;
        if (method == nullptr)
            continue;
        // Set before the call, so the result says that a receiver had the method, not how the call
        // went.
        found = true;
        behaviour->CallMethodAndStartCoroutine(method, argument);
        // Once a receiver has destroyed the game object, the remaining receivers are not called.
        // The result is true because a method was found just above.
        if (Object::IDToPointer(gameObjectID) == nullptr)
            return true;
    }
    return found;
}

bool BroadcastMessageToGameObject(GameObject& gameObject, const char* methodName, ManagedObject* argument)
{
    const InstanceID id = gameObject.GetInstanceID();
    // An inactive object gets no message itself, yet the walk still goes on to its children, and
    // each of them is tested for itself.
    bool found = SendMessageToGameObject(gameObject, methodName, argument);
    // The message may have destroyed the object, so the reference is not used again; the object is
    // looked up by ID. Its children are gathered only now, so the list reflects changes the
    // message made to the hierarchy.
    GameObject* self = static_cast<GameObject*>(Object::IDToPointer(id));
    if (self == nullptr)
        return found;
    dynamic_array<InstanceID> children(kMemTempAlloc);
    CollectChildObjects(*self, children);
    for (InstanceID childID : children)
    {
        // An earlier sibling's handlers may have destroyed this child, in which case it is
        // skipped. Each child handles its message before its own children do, depth first.
        if (GameObject* child = static_cast<GameObject*>(Object::IDToPointer(childID)))
            found |= BroadcastMessageToGameObject(*child, methodName, argument);
    }
    return found;
}

bool SendMessageUpwardsFromGameObject(GameObject& gameObject, const char* methodName, ManagedObject* argument)
{
    bool found = false;
    InstanceID current = gameObject.GetInstanceID();
    while (GameObject* object = static_cast<GameObject*>(Object::IDToPointer(current)))
    {
        found |= SendMessageToGameObject(*object, methodName, argument);
        // Looked up anew because the message may have destroyed the object; the walk then stops,
        // as there is no transform left to ask for a parent.
        object = static_cast<GameObject*>(Object::IDToPointer(current));
        if (object == nullptr)
            break;
        TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
        Component* transform = object->GetTransform();
        // The parent is read after the message, so an object that was moved by its own handler
        // continues the walk from its new parent.
        Component* parent = hierarchy != nullptr && transform != nullptr ? hierarchy->GetParent(*transform) : nullptr;
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        current = parentObject != nullptr ? parentObject->GetInstanceID() : kInstanceIDNone;
    }
    return found;
}

// --- Objects ---

void DestroyObjectFromScripting(InstanceID instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        DebugLog("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really "
                 "want to destroy something in edit mode. Since this will destroy objects permanently.",
                 0, "", 0, kLogModeError, 0);
        return;
    }
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    // Destruction itself is queued below, so behaviours are switched off now to keep them from
    // running as enabled in the meantime. With a positive delay they stay enabled until the
    // destroy callback runs. For a game object this covers its own behaviours and those of its
    // direct children.
    if (delay <= 0.0f)
    {
        if (ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_Behaviour))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->GetClassID() == CLASS_GameObject)
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehavioursOf(gameObject);
            dynamic_array<InstanceID> children(kMemTempAlloc);
            CollectChildObjects(gameObject, children);
            for (InstanceID childID : children)
            {
                if (GameObject* child = static_cast<GameObject*>(Object::IDToPointer(childID)))
                    DisableBehavioursOf(*child);
            }
        }
    }
    // Even a delay of 0 goes through the manager instead of destroying here. The call carries the
    // ID and no user data, so there is nothing to free, and the repeat rate is 0.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CallDelayed(&DelayedDestroyCallback, instanceID, nullptr, nullptr, kDestroyFlags, delay, 0.0f);
}

void DestroyImmediateFromScripting(Object* object)
{
    // Ends in the same call as the delayed path, but without the playing test and without the
    // queue, so the caller's pointer must not be used afterwards.
    DestroyObjectWithChecks(object);
}

void UnloadAssetFromScripting(Object* object)
{
    if (object == nullptr)
        return;
    if (!object->IsPersistent())
    {
        DebugLog("UnloadAsset can only be used on assets;", 0, "", 0, kLogModeError, object->GetInstanceID());
        return;
    }
    const int32_t classID = object->GetClassID();
    // Bundle objects have no entry in the class registry: their class ID
    // tells them apart (a bundle goes only through its own unloading).
    const bool isBundle = classID == CLASS_AssetBundle || ClassRegistry::IsDerivedFrom(classID, CLASS_AssetBundle);
    // Game objects and bundles skip this block and reach the error at the end, as does anything
    // for which unload stays false.
    if (classID != CLASS_GameObject && !isBundle)
    {
        bool unload = false;
        // Scripts are tested before components because a MonoBehaviour is itself a component: the
        // other branch would refuse them all. For scripts the script type decides, and 1 or 2 may
        // be unloaded; for other classes, whatever is not a component may be.
        if (ClassRegistry::IsDerivedFrom(classID, CLASS_MonoBehaviour))
        {
            const int32_t scriptType = static_cast<MonoBehaviour*>(object)->GetScriptTypeOf();
            unload = scriptType == 1 || scriptType == 2;
        }
        else
            unload = !ClassRegistry::IsDerivedFrom(classID, CLASS_Component);
        if (unload)
        {
            // The object is gone after this, so the return is essential: the message below reads
            // its instance ID.
            DeleteObjectLocked(object);
            return;
        }
    }
    DebugLog("UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or "
             "AssetBundles",
             0, "", 0, kLogModeError, object->GetInstanceID());
}

ManagedObject* CreateScriptableObjectFromType(ManagedObject* typeObject, bool callAwake)
{
    ManagedClass* klass = typeObject != nullptr ? ManagedTypeObjectGetClass(typeObject) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = NewScriptObject();
    if (behaviour == nullptr)
        return nullptr;
    // The class must be set before ResetAndAwake, and the instance is read last. callAwake is
    // passed through unchanged, whereas the two other creating functions always pass true.
    behaviour->SetScriptClass(klass);
    behaviour->ResetAndAwake(callAwake);
    return behaviour->GetInstance();
}

ManagedObject* CreateScriptableObjectByName(const char* className)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager != nullptr && className != nullptr ? manager->FindScriptByClassName(className) : nullptr;
    // Gives the messages below something printable when className is null, since a null argument
    // for %s is undefined.
    const std::string name = className != nullptr ? className : "";
    if (script == nullptr)
    {
        LogFormat(kLogModeError, 0, "Instance of %s couldn't be created because there is no script with that name.", name.c_str());
        return nullptr;
    }
    // The tests run from general to specific: the script exists, it is of type 1, its class is
    // available. Each message thus assumes the earlier tests passed, and no object is created
    // until all three have.
    if (script->GetScriptType() != 1)
    {
        LogFormat(kLogModeError, 0,
                  "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name.c_str());
        return nullptr;
    }
    if (script->GetManagedClass() == nullptr)
    {
        LogFormat(kLogModeError, 0, "Instance of %s couldn't be created. All script needs to successfully compile first!",
                  name.c_str());
        return nullptr;
    }
    MonoBehaviour* behaviour = NewScriptObject();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(script->GetInstanceID());
    behaviour->ResetAndAwake(true);
    return behaviour->GetInstance();
}

void CreateScriptableObjectForManagedNew(ManagedObject* managedObject)
{
    // An object that already has a native side is left alone, so it never gets a second one here.
    if (managedObject == nullptr || ManagedObjectGetNative(managedObject) != nullptr)
        return;
    ManagedClass* klass = ManagedObjectGetClass(managedObject);
    const std::string nameSpace = ManagedClassGetNamespace(klass);
    const char* name = ManagedClassGetName(klass);
    // The dot is printed only when there is a namespace: class Foo in namespace Game gives
    // "Game.Foo", and without a namespace just "Foo".
    LogFormat(kLogModeWarning, 0, "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
              nameSpace.c_str(), nameSpace.empty() ? "" : ".", name, name);
    MonoBehaviour* behaviour = NewScriptObject();
    if (behaviour == nullptr)
        return;
    // Passing the managed object ties the new native object to the one the script already holds,
    // which is why this function returns nothing.
    behaviour->SetScriptClass(klass, managedObject);
    behaviour->ResetAndAwake(true);
}

int32_t ManagedClassToNativeClassID(ManagedClass* klass)
{
    ManagedClass* engineObject = GetCoreManagedClasses().object;
    for (ManagedClass* current = klass; current != nullptr; current = ManagedClassGetParent(current))
    {
        // Tested at every step, so the walk ends with -1 as soon as it leaves the engine object's
        // descendants, before an unrelated class name could match a native one.
        if (engineObject == nullptr || !ManagedClassIsSubclassOf(current, engineObject))
            return -1;
        std::string name = ManagedClassGetName(current);
        // Native script objects of both kinds are MonoBehaviours, so this managed base class is
        // looked up under that name. The namespace test keeps a user's class of the same name from
        // being translated.
        if (name == "ScriptableObject" && std::strcmp(ManagedClassGetNamespace(current), "QuarnEngine") == 0)
            name = "MonoBehaviour";
        const int32_t classID = ClassRegistry::NameToClassID(name.c_str());
        // Both sides must agree on being a script. If a script class derived from MonoBehaviour
        // shares its name with a native class that is not a script, the name is ignored and the
        // walk moves on to the parent.
        if (classID != -1 && IsScriptManagedClass(current) == ClassRegistry::IsDerivedFrom(classID, CLASS_MonoBehaviour))
            return classID;
    }
    return -1;
}

ManagedObject* GetComponentByName(GameObject& gameObject, const char* typeName)
{
    const std::string name = typeName != nullptr ? typeName : "";
    const int32_t classID = ClassRegistry::NameToClassID(name.c_str());
    // A native component name settles the search: if no attached component is of that class or
    // derived from it, the result is null and scripts of that name are not tried.
    if (classID != -1 && ClassRegistry::IsDerivedFrom(classID, CLASS_Component))
    {
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (ClassRegistry::IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
                return ManagedWrapperForObject(&gameObject.GetComponentAtIndex(i));
        }
        return nullptr;
    }
    ManagedClass* klass = nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(name.c_str()) : nullptr)
        klass = script->GetManagedClass();
    // When the manager yields no class, the attached scripts are searched by class name. The loop
    // does not stop at a match, so the last matching component supplies the class.
    if (klass == nullptr && !name.empty())
    {
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) != CLASS_MonoBehaviour)
                continue;
            ManagedClass* scriptClass = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i)).GetManagedClass();
            if (scriptClass != nullptr && name == ManagedClassGetName(scriptClass))
                klass = scriptClass;
        }
    }
    if (klass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != CLASS_MonoBehaviour)
            continue;
        ManagedObject* instance = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i)).GetInstance();
        // The first instance in component order wins, and an instance of a derived class counts
        // too. Components without a managed instance are passed over.
        if (instance != nullptr && ManagedClassIsSubclassOf(ManagedObjectGetClass(instance), klass))
            return instance;
    }
    return nullptr;
}

ManagedArray* FindAllObjectsOfType(ManagedObject* typeObject, int32_t mode)
{
    ManagedClass* klass = typeObject != nullptr ? ManagedTypeObjectGetClass(typeObject) : nullptr;
    if (klass == nullptr)
    {
        DebugLog("FindAllObjectsOfType: Invalid Type", 0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    // The native class only narrows the search. Script types can all map to MonoBehaviour, so the
    // subclass test on each wrapper below is what picks out the requested type.
    const int32_t classID = ManagedClassToNativeClassID(klass);
    if (classID == -1)
    {
        const std::string message = std::string("FindAllObjectsOfType: The type has to be derived from QuarnEngine.Object. Type is ") +
                                    ManagedClassGetName(klass) + ".";
        DebugLog(message.c_str(), 0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClass(classID, objects, true);
    dynamic_array<Object*> kept(kMemTempAlloc);
    for (Object* object : objects)
    {
        // The shift binds tighter than &, so the hide flags are moved into place before bit 16 is
        // tested. Mode 2 keeps hidden objects. Mode 1 also drops persistent and inactive ones,
        // while other values apply the hidden test alone.
        if (mode != 2 && (object->GetHideFlags() << Object::kHideFlagsShift & kHiddenObjectBit) != 0)
            continue;
        if (mode == 1)
        {
            if (object->IsPersistent())
                continue;
            const int32_t objectClass = object->GetClassID();
            if (objectClass == CLASS_GameObject)
            {
                if (!static_cast<GameObject*>(object)->IsActive())
                    continue;
            }
            else if (ClassRegistry::IsDerivedFrom(objectClass, CLASS_Component))
            {
                // Script objects attached to no game object (scriptable
                // objects) are kept.
                GameObject* owner = static_cast<Component*>(object)->GetGameObjectPtr();
                // Having no owner is accepted only for script objects; any other component without
                // a game object is dropped, as is one whose game object is inactive.
                const bool scriptObject = owner == nullptr && ClassRegistry::IsDerivedFrom(objectClass, CLASS_MonoBehaviour);
                if (!scriptObject && (owner == nullptr || !owner->IsActive()))
                    continue;
            }
        }
        ManagedObject* wrapper = ManagedWrapperForObject(object);
        if (wrapper != nullptr && ManagedClassIsSubclassOf(ManagedObjectGetClass(wrapper), klass))
            kept.push_back(object);
    }
    return ManagedArrayFromObjects(kept.data(), kept.size(), klass);
}

ManagedArray* ManagedArrayFromObjects(Object* const* objects, size_t count, ManagedClass* elementClass)
{
    // The count is narrowed to int32_t, so callers must keep it within that range. A count of 0
    // asks for an empty array and never reads objects.
    ManagedArray* array = ManagedArrayNew(elementClass, static_cast<int32_t>(count));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        ManagedArraySetReference(array, static_cast<int32_t>(i), ManagedWrapperForObject(objects[i]));
    return array;
}

Object* FindLiveObjectByInstanceID(InstanceID instanceID)
{
    // Objects already in memory are found directly; only a miss goes on to the PPtr. Callers must
    // still handle null.
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    return PPtr<Object>::FromInstanceID(instanceID).Dereference();
}

Behaviour* ResolveBehaviour(InstanceID instanceID)
{
    Object* object = FindLiveObjectByInstanceID(instanceID);
    // Derived classes are accepted here, while ResolveGameObject below demands the exact class ID.
    // An object of the wrong class gives null, the same as no object.
    return object != nullptr && ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_Behaviour) ? static_cast<Behaviour*>(object)
                                                                                                      : nullptr;
}

GameObject* ResolveGameObject(InstanceID instanceID)
{
    Object* object = FindLiveObjectByInstanceID(instanceID);
    return object != nullptr && object->GetClassID() == CLASS_GameObject ? static_cast<GameObject*>(object) : nullptr;
}

// --- Foreign threads ---

void* AttachManagedThreadCounted(void* domain)
{
    ThreadAttachTable& table = GetThreadAttachTable();
    const pthread_t self = pthread_self();
    MutexLock lock(table.mutex);
    ThreadAttachSlot* empty = nullptr;
    // The whole table is searched before a free slot is taken, because this thread's slot may lie
    // behind a free one. With slot 0 free and slot 1 held by this thread at count 1, slot 0 is
    // remembered, but slot 1 goes to 2 and the function returns. Stopping early would give one
    // thread two slots.
    for (ThreadAttachSlot& slot : table.slots)
    {
        if (slot.count > 0 && pthread_equal(slot.thread, self))
        {
            ++slot.count;
            return reinterpret_cast<void*>(self);
        }
        if (slot.count == 0 && empty == nullptr)
            empty = &slot;
    }
    // A full table refuses the thread before anything is attached, so there is nothing to undo.
    if (empty == nullptr)
        return nullptr;
    ManagedThreadAttach(static_cast<ScriptingDomainPtr>(domain));
    // No domain, or no bridge to attach through: the thread is not the
    // runtime's, and must not run managed code.
    if (ManagedThreadCurrent() == nullptr)
        return nullptr;
    // Filled in only after the attach has succeeded, so a failure leaves the slot free. The count
    // of 1 is what puts it in use.
    empty->thread = self;
    empty->record = ManagedThreadCurrent();
    empty->count = 1;
    return reinterpret_cast<void*>(self);
}

bool DetachManagedThreadCounted()
{
    ThreadAttachTable& table = GetThreadAttachTable();
    const pthread_t self = pthread_self();
    MutexLock lock(table.mutex);
    for (ThreadAttachSlot& slot : table.slots)
    {
        if (slot.count > 0 && pthread_equal(slot.thread, self))
        {
            // Only the detach that balances the first attach leaves the runtime: after two
            // attaches, the first detach takes the count from 2 to 1 and the thread stays
            // attached, the second reaches 0. It must run on the attaching thread, as the slot is
            // found by the caller's own ID.
            if (--slot.count == 0)
            {
                ManagedThreadDetach();
                slot.record = nullptr;
            }
            return true;
        }
    }
    return false;
}

ScopedManagedThreadAttach::ScopedManagedThreadAttach() : m_Attached(false), m_CanRun(true)
{
    // The main thread takes no count and keeps the initial values: not attached by this object,
    // but able to run managed code. On other threads both flags follow the outcome of the attach.
    if (Thread::CurrentThreadIsMainThread())
        return;
    m_Attached = AttachManagedThreadCounted(ManagedDomainGet()) != nullptr;
    m_CanRun = m_Attached;
}

ScopedManagedThreadAttach::~ScopedManagedThreadAttach()
{
    // Tested so that a scope which took no count gives none back; otherwise a failed attach could
    // use up one held elsewhere on the same thread. The object must be destroyed on the thread
    // that created it.
    if (m_Attached)
        DetachManagedThreadCounted();
}
