// Native bodies of the 25 internal calls of QuarnEngine.Transform (the target
// transform is required: a null or destroyed one raises
// NullReferenceException with an empty message, BindingSupport.h). Values
// cross by pointer: Vector3 as 3 floats, Quaternion as x, y, z, w, Matrix4x4
// as 16 floats column by column.
//
//   INTERNAL_get_/INTERNAL_set_ position, localPosition, rotation,
//   localRotation, localScale            world or local values; a change is
//                                        announced to the subtree at once
//   get_parentInternal ()                the parent's wrapper; null for a root
//   set_parentInternal (parent)          reparents keeping the world pose; a
//                                        null or destroyed parent makes a root
//   SetParent (parent, keepWorldPose)    reparents keeping the world pose or the
//                                        local values. Refusals: silently for a
//                                        parent inside the transform's own
//                                        subtree or objects being destroyed; the
//                                        error "Cannot change GameObject
//                                        hierarchy while activating or
//                                        deactivating the parent." while the old
//                                        or new parent is being (de)activated
//   INTERNAL_get_worldToLocalMatrix (out)
//   INTERNAL_CALL_LookAt (self, worldPosition, up)
//                                        the world rotation that looks at the
//                                        point with the up vector; when no such
//                                        rotation exists, the rotation that turns
//                                        the forward axis onto the direction, or
//                                        none at all at the transform's own
//                                        position
//   INTERNAL_CALL_TransformDirection, InverseTransformDirection,
//   TransformPoint, InverseTransformPoint (self, in, out)
//   get_root ()                          the topmost ancestor, or the transform
//   get_childCount ()
//   SetAsFirstSibling ()                 nothing for a root
//   Find (name)                          the relative path ('/' separated, ".."
//                                        for the parent, a leading '/' searches
//                                        the active objects globally), inactive
//                                        children included; null for none
//   IsChildOf (parent)                   the transform itself or an ancestor;
//                                        parent required
//   GetChild (index)                     out of 0..childCount-1 raises
//                                        QuarnException "Transform child out of
//                                        bounds"
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct Vector3f;
struct Quaternionf;
class Matrix4x4f;

void TransformGetPosition(ManagedObject* self, Vector3f* out);
void TransformSetPosition(ManagedObject* self, const Vector3f* value);
void TransformGetLocalPosition(ManagedObject* self, Vector3f* out);
void TransformSetLocalPosition(ManagedObject* self, const Vector3f* value);
void TransformGetRotation(ManagedObject* self, Quaternionf* out);
void TransformSetRotation(ManagedObject* self, const Quaternionf* value);
void TransformGetLocalRotation(ManagedObject* self, Quaternionf* out);
void TransformSetLocalRotation(ManagedObject* self, const Quaternionf* value);
void TransformGetLocalScale(ManagedObject* self, Vector3f* out);
void TransformSetLocalScale(ManagedObject* self, const Vector3f* value);
ManagedObject* TransformGetParentInternal(ManagedObject* self);
void TransformSetParentInternal(ManagedObject* self, ManagedObject* parent);
void TransformSetParent(ManagedObject* self, ManagedObject* parent, Bool keepWorldPose);
void TransformGetWorldToLocalMatrix(ManagedObject* self, Matrix4x4f* out);
void TransformLookAt(ManagedObject* self, const Vector3f* worldPosition, const Vector3f* up);
void TransformTransformDirection(ManagedObject* self, const Vector3f* direction, Vector3f* out);
void TransformInverseTransformDirection(ManagedObject* self, const Vector3f* direction, Vector3f* out);
void TransformTransformPoint(ManagedObject* self, const Vector3f* position, Vector3f* out);
void TransformInverseTransformPoint(ManagedObject* self, const Vector3f* position, Vector3f* out);
ManagedObject* TransformGetRoot(ManagedObject* self);
int32_t TransformGetChildCount(ManagedObject* self);
void TransformSetAsFirstSibling(ManagedObject* self);
ManagedObject* TransformFind(ManagedObject* self, ManagedString* name);
Bool TransformIsChildOf(ManagedObject* self, ManagedObject* parent);
ManagedObject* TransformGetChild(ManagedObject* self, int32_t index);
