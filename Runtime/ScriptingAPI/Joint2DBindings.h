// Native bodies of the internal calls of the 2D joints' script classes:
//
//   Joint2D          "get_connectedBody" (the stored reference, loaded when
//                    not live; null for none), "set_connectedBody" (null
//                    clears it; a joint that takes no connected body logs
//                    "The connected body for the '%s' type cannot be set.")
//   AnchoredJoint2D  "INTERNAL_set_connectedAnchor"
//   HingeJoint2D     "set_useLimits", "INTERNAL_set_limits" (each angle
//                    clamped to [-1e6, 1e6] degrees; the limits switch on)
//
// A destroyed or missing joint raises NullReferenceException.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Math/Vector2.h"

struct JointAngleLimits2D;

ManagedObject* Joint2DGetConnectedBody(ManagedObject* self);
void Joint2DSetConnectedBody(ManagedObject* self, ManagedObject* body);
void AnchoredJoint2DSetConnectedAnchor(ManagedObject* self, const Vector2f* value);
void HingeJoint2DSetUseLimits(ManagedObject* self, Bool value);
void HingeJoint2DSetLimits(ManagedObject* self, const JointAngleLimits2D* value);
