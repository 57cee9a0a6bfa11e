// Native bodies of the internal calls of QuarnEngine.Component (the target
// component is required: a null or destroyed one raises
// NullReferenceException with an empty message, BindingSupport.h):
//
//   get_transform ()                        the wrapper of the game object's first
//                                           component; a component attached to no
//                                           game object raises QuarnException "The
//                                           component is not attached to any game
//                                           object!"
//   get_gameObject ()                       the game object's wrapper; null when
//                                           there is none
//   GetComponentFastPath (type, slotEnd)    as GameObject's, on the component's
//                                           game object
//   GetComponent (typeName)                 the first component of the engine class
//                                           or script class of that name
//   GetComponentsForListInternal (type, results)
//                                           every match on the game object itself,
//                                           inactive or not, into the list
//   CompareTag (tag)                        whether the game object carries the tag
//                                           (the name's errors as GameObjectBindings.h)
//   SendMessage, SendMessageUpwards, BroadcastMessage (name, value, options)
//                                           the game object alone, then each
//                                           ancestor, or then its children depth
//                                           first; options have no effect
//
// All but the two getters need the game object: a component attached to none
// raises NullReferenceException with an empty message (the fast path writes
// null into the slot first).
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

ManagedObject* ComponentGetTransform(ManagedObject* self);
ManagedObject* ComponentGetGameObject(ManagedObject* self);
void ComponentGetComponentFastPath(ManagedObject* self, ManagedObject* type, void* slotEnd);
ManagedObject* ComponentGetComponent(ManagedObject* self, ManagedString* typeName);
void ComponentGetComponentsForListInternal(ManagedObject* self, ManagedObject* searchType, ManagedObject* results);
Bool ComponentCompareTag(ManagedObject* self, ManagedString* tag);
void ComponentSendMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t options);
void ComponentSendMessageUpwards(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t options);
void ComponentBroadcastMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t options);
