// Native bodies of the internal calls of QuarnEngine.Object ("required"
// objects raise NullReferenceException with an empty message when null or
// destroyed, BindingSupport.h):
//
//   Internal_CloneSingle (source)                     a copy named "<source>(Clone)"
//   Internal_CloneSingleWithParent (source, parent, keepWorldPose)
//   INTERNAL_CALL_Internal_InstantiateSingle (source, &position, &rotation)
//   INTERNAL_CALL_Internal_InstantiateSingleWithParent (source, parent, &position, &rotation)
//                                                     source and parent required;
//                                                     the copy's wrapper
//   GetOffsetOfInstanceIDInCPlusPlusObject ()         8
//   EnsureRunningOnMainThread ()                      off the main thread raises
//                                                     QuarnException "EnsureRunningOnMainThread
//                                                     can only be called from the main thread"
//   Destroy, DestroyObject (object, delay)            destroys from scripting by
//                                                     instance ID (0 for null or
//                                                     destroyed)
//   DestroyImmediate (object, allowDestroyingAssets)  destroys with the engine's
//                                                     checks; null does nothing; the
//                                                     flag has no effect
//   FindObjectsOfType, FindSceneObjectsOfType (type)  objects of the scene
//   FindObjectsOfTypeIncludingAssets (type)           all objects
//   get_name, set_name (this required)                the native name (null sets "")
//   DontDestroyOnLoad (target)                        nothing for null or destroyed
//   get_hideFlags, set_hideFlags (this required)      bits 14-19 of the packed word
//   ToString (this)                                   "null" without a native object,
//                                                     else "<name> (<type>)": a script
//                                                     component's script class, else
//                                                     "QuarnEngine.<engine class>"
//   DoesObjectWithInstanceIDExist (instanceID)        0 is false; a live object, else
//                                                     one the persistent manager can load
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct Vector3f;
struct Quaternionf;

ManagedObject* ObjectInternalCloneSingle(ManagedObject* source);
ManagedObject* ObjectInternalCloneSingleWithParent(ManagedObject* source, ManagedObject* parent, Bool keepWorldPose);
ManagedObject* ObjectInternalInstantiateSingle(ManagedObject* source, const Vector3f* position, const Quaternionf* rotation);
ManagedObject* ObjectInternalInstantiateSingleWithParent(ManagedObject* source, ManagedObject* parent, const Vector3f* position,
                                                         const Quaternionf* rotation);
int32_t ObjectGetOffsetOfInstanceIDInCPlusPlusObject();
void ObjectEnsureRunningOnMainThread();
void ObjectDestroy(ManagedObject* object, float delay);
void ObjectDestroyImmediate(ManagedObject* object, Bool allowDestroyingAssets);
ManagedArray* ObjectFindObjectsOfType(ManagedObject* type);
ManagedArray* ObjectFindObjectsOfTypeIncludingAssets(ManagedObject* type);
ManagedString* ObjectGetName(ManagedObject* self);
void ObjectSetName(ManagedObject* self, ManagedString* name);
void ObjectDontDestroyOnLoad(ManagedObject* target);
int32_t ObjectGetHideFlags(ManagedObject* self);
void ObjectSetHideFlags(ManagedObject* self, int32_t flags);
ManagedString* ObjectToString(ManagedObject* self);
Bool ObjectDoesObjectWithInstanceIDExist(int32_t instanceID);

// The finders' look-up of the ID among live objects, under the global object
// mutex (released before the persistent manager is asked).
bool IsLiveInstanceID(int32_t instanceID);
