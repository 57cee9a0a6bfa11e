// The script's Collision2D of a 2D collision message: built from the
// contact record as its receiver sees it (Runtime/Physics2D's
// Collision2DView). The managed Collision2D holds, in declaration order, the
// other party's Rigidbody2D, its Collider2D, an array of ContactPoint2D
// (point, normal, the other party's collider, the receiving collider), the
// relative velocity and the enabled flag. Engine objects pass as their
// wrappers, made on demand.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct Collision2DView;
struct ManagedClass;

// Null when either class is missing or lacks the fields of that layout.
ManagedObject* BuildManagedCollision2D(ManagedClass* collisionClass, ManagedClass* pointClass,
                                       const Collision2DView& view);
// With the 2D module table's Collision2D and ContactPoint2D.
ManagedObject* CreateManagedCollision2D(const Collision2DView& view);
