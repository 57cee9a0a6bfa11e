// Native bodies of the internal calls of QuarnEngine.GameObject (the target
// game object is required: a null or destroyed one raises
// NullReferenceException with an empty message, BindingSupport.h):
//
//   Internal_CreateGameObject (self, name)   a new game object with a Transform,
//                                            named "New Game Object" for a null
//                                            name, bound to self (a binding self
//                                            already has is kept)
//   Internal_AddComponentWithType (type)     the added component's wrapper; the
//                                            refusals are logged and give null
//   GetComponent (type)                      the first match on the object itself,
//                                            inactive or not
//   GetComponentFastPath (type, slotEnd)     the same answer written into the slot
//                                            just before slotEnd; engine classes
//                                            are matched by one walk of the
//                                            component list. A missing object
//                                            writes null there before raising
//   GetComponentInChildren (type, withInactive)
//                                            the object itself, then its children
//                                            depth first, entering a child only
//                                            when its own active flag is set or
//                                            withInactive
//   GetComponentInParent (type)              the object, then its ancestors,
//                                            skipping those not active in the
//                                            hierarchy
//   GetComponentsInternal (type, typedArray, recursive, withInactive, reverse, results)
//                                            every match: into the results list
//                                            (null returned), else a new array
//                                            whose element class is the type when
//                                            typedArray, Component otherwise;
//                                            reverse walks towards the parents
//   get_transform ()                         the first entry of the component list
//   get_layer, set_layer                     0-31; anything else (compared
//                                            unsigned) logs "A game object can only
//                                            be in one layer. The layer needs to be
//                                            in the range [0...31]" and keeps the
//                                            layer; a change sends "OnLayersChanged"
//   SetActive, get_activeSelf, get_activeInHierarchy
//   get_tag, set_tag                         by the tag manager's names; an
//                                            undefined tag raises QuarnException
//                                            "GameObject has undefined tag!"
//   FindGameObjectWithTag (tag)              the first active object carrying it
//   SendMessage (name, value, options)       the script components' method of that
//                                            name; options have no effect and a
//                                            missing receiver is not reported
//   Find (name)                              the active game object the path names
//
// Tag names given by scripts: null raises NullReferenceException "Tag: tag
// name is null.", one the tag manager does not define QuarnException "Tag: %s
// is not defined.".
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class GameObject;

void GameObjectInternalCreateGameObject(ManagedObject* self, ManagedString* name);
ManagedObject* GameObjectInternalAddComponentWithType(ManagedObject* self, ManagedObject* type);
ManagedObject* GameObjectGetComponent(ManagedObject* self, ManagedObject* type);
void GameObjectGetComponentFastPath(ManagedObject* self, ManagedObject* type, void* slotEnd);
ManagedObject* GameObjectGetComponentInChildren(ManagedObject* self, ManagedObject* type, Bool withInactive);
ManagedObject* GameObjectGetComponentInParent(ManagedObject* self, ManagedObject* type);
ManagedArray* GameObjectGetComponentsInternal(ManagedObject* self, ManagedObject* type, Bool typedArray, Bool recursive,
                                              Bool withInactive, Bool reverse, ManagedObject* results);
ManagedObject* GameObjectGetTransform(ManagedObject* self);
int32_t GameObjectGetLayer(ManagedObject* self);
void GameObjectSetLayer(ManagedObject* self, int32_t layer);
void GameObjectSetActive(ManagedObject* self, Bool active);
Bool GameObjectGetActiveSelf(ManagedObject* self);
Bool GameObjectGetActiveInHierarchy(ManagedObject* self);
ManagedString* GameObjectGetTag(ManagedObject* self);
void GameObjectSetTag(ManagedObject* self, ManagedString* tag);
ManagedObject* GameObjectFindGameObjectWithTag(ManagedString* tag);
void GameObjectSendMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t options);
ManagedObject* GameObjectFind(ManagedString* name);

// Appends every game object of the tagged active list whose tag is the ID,
// in list order (the camera bindings find the main camera with tag 5).
void FindGameObjectsWithTagID(uint16_t tag, dynamic_array<GameObject*>& found);
