// The engine-side work behind many scripting-API internal calls: delayed and
// repeated method calls on script components, messages by name to the
// script components of a game object and its relatives, destroying and
// unloading objects, creating script assets, finding objects of a managed
// type, finding a component by type name, mapping a managed class to a
// native class ID, and attaching foreign threads to the managed runtime for
// call-backs.
//
// Refusals are logged as errors unless said otherwise; the only managed
// exception raised is the QuarnException of InvokeDelayed.
//
// Main thread, except the thread-attach pair and ScopedManagedThreadAttach.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Behaviour;
class GameObject;
class MonoBehaviour;
class Object;
struct ManagedArray;
struct ManagedClass;
struct ManagedObject;
struct ManagedString;

// --- Delayed calls on script components ---

// A repeat rate above 0.00001 or exactly 0 schedules the call (flags 3);
// any other rate raises QuarnException "Invoke repeat rate has to be larger
// than 0.00001F)".
void InvokeDelayed(MonoBehaviour& behaviour, ManagedString* methodName, float delay, float repeatRate);
// Calls the parameterless method of that name when the component still has
// its instance; always answers success.
int InvokeDelayedCallback(Object* object, void* userData);
void CancelInvokeByName(MonoBehaviour& behaviour, const char* methodName);
void CancelInvokeAll(MonoBehaviour& behaviour);
bool IsInvokingByName(MonoBehaviour& behaviour, const char* methodName);
bool IsInvokingAny(MonoBehaviour& behaviour);

// --- Messages by name; each answers whether a receiver was found ---

// The receivers are collected before the first call, so a receiver that
// adds or destroys components changes neither the list nor the walk.
bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ManagedObject* argument);
bool BroadcastMessageToGameObject(GameObject& gameObject, const char* methodName, ManagedObject* argument);
bool SendMessageUpwardsFromGameObject(GameObject& gameObject, const char* methodName, ManagedObject* argument);

// --- Objects ---

// Disables at once (a delay of 0 or less), destroys from the delayed-call
// pass (flags 67) after the delay.
void DestroyObjectFromScripting(InstanceID instanceID, float delay);
void DestroyImmediateFromScripting(Object* object);
void UnloadAssetFromScripting(Object* object);
ManagedObject* CreateScriptableObjectFromType(ManagedObject* typeObject, bool callAwake);
ManagedObject* CreateScriptableObjectByName(const char* className);
void CreateScriptableObjectForManagedNew(ManagedObject* managedObject);
// The native class ID that stands for the class; -1 when none.
int32_t ManagedClassToNativeClassID(ManagedClass* klass);
ManagedObject* GetComponentByName(GameObject& gameObject, const char* typeName);
// The live objects whose class stands for the managed class or derives from
// it, by ascending instance ID, as a managed array of that class. Mode 0
// skips only objects hidden with flag 4; mode 1 (scene objects) also skips
// assets, inactive game objects and components on a missing or inactive game
// object, keeping script objects attached to none (scriptable objects); mode
// 2 skips nothing. A null or unknown type logs "FindAllObjectsOfType: Invalid
// Type", a class that stands for no engine class "FindAllObjectsOfType: The
// type has to be derived from QuarnEngine.Object. Type is <name>."; both give
// null.
ManagedArray* FindAllObjectsOfType(ManagedObject* typeObject, int32_t mode);
ManagedArray* ManagedArrayFromObjects(Object* const* objects, size_t count, ManagedClass* elementClass);
Object* FindLiveObjectByInstanceID(InstanceID instanceID);
Behaviour* ResolveBehaviour(InstanceID instanceID);
GameObject* ResolveGameObject(InstanceID instanceID);

// --- Foreign threads ---

enum { kManagedThreadAttachSlots = 4 };
// Attaches the calling thread (counted); its identity as a non-null token,
// null when 4 other threads hold every slot.
void* AttachManagedThreadCounted(void* domain);
// Lowers the count and detaches at zero; whether the thread had a slot.
bool DetachManagedThreadCounted();

// Off the main thread, attaches for the scope. When the table is full the
// thread is not attached and no managed code may run: callers test
// CanRunManagedCode.
class ScopedManagedThreadAttach
{
public:
    ScopedManagedThreadAttach();
    ~ScopedManagedThreadAttach();
    ScopedManagedThreadAttach(const ScopedManagedThreadAttach&) = delete;
    ScopedManagedThreadAttach& operator=(const ScopedManagedThreadAttach&) = delete;
    bool CanRunManagedCode() const { return m_CanRun; }

private:
    bool m_Attached;
    bool m_CanRun;
};
