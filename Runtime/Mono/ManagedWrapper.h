// The link between a native engine object and its managed wrapper
// (QuarnEngine.Object or a subclass). The native object caches its wrapper
// and keeps it alive with a pinned GC handle; the wrapper's first field
// points back at the native object. A wrapper is made on demand, of the
// managed class the scripting manager's class table gives the object's class
// (or its nearest ancestor that has one). Binding is one step under the
// global object mutex, so two threads racing to wrap one object agree on one
// wrapper. When the native object is destroyed it cuts the link: the
// wrapper's native pointer becomes null and it compares equal to null.
//
// The engine-wide entry point GetOrCreateManagedWrapper
// (Runtime/Core/Scripting/ScriptingBridge.h) reaches ManagedWrapperForObject
// through the installed bridge.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Object;
struct ManagedClass;
struct ManagedObject;

// When the native object already has a wrapper, returns that one (the given
// object stays unbound). Otherwise stores the native pointer in the wrapper's
// first field, makes the native object cache the wrapper (with its pinned
// handle) and returns the wrapper. Null when either is null.
ManagedObject* BindManagedWrapper(ManagedObject* wrapper, Object* native);

// The object's wrapper, made and bound when it has none. Null for null, for
// a script component (class 114: its managed instance is made by the script
// component itself) without one, and for a class whose chain up to Object
// has no managed class (or while there is no scripting manager).
ManagedObject* ManagedWrapperForObject(Object* object);
// The instance ID of the native object behind a wrapper; 0 for null and for a
// wrapper whose native object is gone.
InstanceID GetInstanceIDFromManagedObject(const ManagedObject* wrapper);
// The wrapper of the object with that ID, loading the object when needed;
// null for 0 and for an ID that gives no object.
ManagedObject* GetManagedWrapperForInstanceID(InstanceID instanceID);
// The class table entry of the class ID, without walking to base classes;
// null without a scripting manager.
ManagedClass* GetManagedClassForClassID(int32_t classID);
// The native class ID that stands for a managed class: from the class up
// through its bases while they derive from QuarnEngine.Object, the first
// whose simple name is a native class name on the same side of the script
// line (a script class on the managed side, derived from MonoBehaviour or
// ScriptableObject, with a native class derived from MonoBehaviour; the
// name "ScriptableObject" of namespace "QuarnEngine" reads as
// "MonoBehaviour"). -1 when none.
int32_t ManagedClassToNativeClassID(const ManagedClass* klass);
// A managed companion record of native data held through a GC-handle slot:
// the slot's live target; when the slot is empty or its target is gone, the
// stale handle is freed, a new object of the class is made, a new pinned
// handle to it is stored in the slot and the slot's address in the object's
// first field. Null for a null slot or class.
ManagedObject* GetOrCreateHandleObject(uint32_t* handleSlot, ManagedClass* klass);
