// Native bodies of the internal calls of the 2D colliders' script classes,
// over the engine's colliders (Runtime/Physics2D):
//
//   Collider2D         "get_isTrigger", "set_isTrigger" (a change rebuilds
//                      the fixtures), "INTERNAL_get_offset",
//                      "INTERNAL_set_offset" (changes of a squared length of
//                      at most 1e-10 do nothing), "get_attachedRigidbody"
//                      (the fixtures' rigid body, else the own or nearest
//                      ancestor's; null when none)
//   CircleCollider2D   "get_radius", "set_radius" (clamped to [1e-4, 1e6])
//   BoxCollider2D      "INTERNAL_get_size", "INTERNAL_set_size" (sides
//                      raised to 1e-4)
//   PolygonCollider2D  "SetPath": a negative index raises
//                      ArgumentException "Path %d does not exist;
//                      negative path index is invalid."; an index past the
//                      paths logs the polygon's error; a null array is an
//                      empty path; points with a NaN or infinite
//                      coordinate become (0, 0)
//
// A destroyed or missing component raises NullReferenceException.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Math/Vector2.h"

Bool Collider2DGetIsTrigger(ManagedObject* self);
void Collider2DSetIsTrigger(ManagedObject* self, Bool value);
void Collider2DGetOffset(ManagedObject* self, Vector2f* out);
void Collider2DSetOffset(ManagedObject* self, const Vector2f* value);
ManagedObject* Collider2DGetAttachedRigidbody(ManagedObject* self);
float CircleCollider2DGetRadius(ManagedObject* self);
void CircleCollider2DSetRadius(ManagedObject* self, float value);
void BoxCollider2DGetSize(ManagedObject* self, Vector2f* out);
void BoxCollider2DSetSize(ManagedObject* self, const Vector2f* value);
void PolygonCollider2DSetPath(ManagedObject* self, int32_t index, ManagedArray* points);
