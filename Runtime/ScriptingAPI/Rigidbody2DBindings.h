// Native bodies of the internal calls of QuarnEngine.Rigidbody2D, over the
// engine's 2D rigid body (Runtime/Physics2D/Rigidbody2D.h):
//
//   "INTERNAL_get_position"   the body's position, else the transform's (x, y)
//   "INTERNAL_get_velocity"   (0, 0) without a body; the saved velocity while
//                             a transform-driven move is pending
//   "INTERNAL_set_velocity"   into the saved velocity while a move is
//                             pending, else the body's (waking it)
//   "get_mass", "set_mass"    the mass (auto-mass bodies refuse a new one
//                             with a warning)
//   "set_gravityScale"        clamped to [-1e6, 1e6]; 0 wakes nothing
//   "set_isKinematic"         switches the body type
//
// A destroyed or missing component raises NullReferenceException.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Math/Vector2.h"

void Rigidbody2DGetPosition(ManagedObject* self, Vector2f* out);
void Rigidbody2DGetVelocity(ManagedObject* self, Vector2f* out);
void Rigidbody2DSetVelocity(ManagedObject* self, const Vector2f* value);
float Rigidbody2DGetMass(ManagedObject* self);
void Rigidbody2DSetMass(ManagedObject* self, float value);
void Rigidbody2DSetGravityScale(ManagedObject* self, float value);
void Rigidbody2DSetIsKinematic(ManagedObject* self, Bool value);
