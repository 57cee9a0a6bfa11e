// Native bodies of the scripts' 3D physics calls: the queries of
// QuarnEngine.Physics (a direction not longer than 0.00001 gives no hit or
// an empty array without a query; others are normalised; a hit's collider
// becomes its managed wrapper), collision ignoring, and the calls of
// Rigidbody, Collider, BoxCollider and SphereCollider. Instance calls on a
// null or destroyed component, or on one whose game object is gone, raise
// NullReferenceException.
//
// The 3D module's managed classes (Collision and ControllerColliderHit
// required, "Unable to find type [%s]%s.%s" for them only) and the maker of
// a 3D collision message's script record from the engine's record. Main
// thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ModuleManagedTable.h"

struct PhysicsRaycastHit;
struct AABB;

struct PhysicsScriptClasses
{
    static constexpr ManagedMemberName kEntries[] = {
        {"QuarnEngine", "ClothSphereColliderPair", nullptr, true},
        {"QuarnEngine", "Collision", nullptr},
        {"QuarnEngine", "ContactPoint", nullptr, true},
        {"QuarnEngine", "ControllerColliderHit", nullptr},
        {"QuarnEngine", "RaycastHit", nullptr, true},
    };
    enum : size_t
    {
        kClothSphereColliderPair = 0,
        kCollision = 1,
        kContactPoint = 2,
        kControllerColliderHit = 3,
        kRaycastHit = 4,
    };
};
typedef ModuleManagedTable<PhysicsScriptClasses> PhysicsScriptClassTable;

Bool PhysicsInternalRaycast(const Vector3f* origin, const Vector3f* direction, PhysicsRaycastHit* hit,
                            float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
ManagedArray* PhysicsRaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                int32_t layerMask, int32_t queryTriggerInteraction);
Bool PhysicsInternalCapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius,
                                const Vector3f* direction, PhysicsRaycastHit* hit, float maxDistance,
                                int32_t layerMask, int32_t queryTriggerInteraction);
void PhysicsIgnoreCollision(ManagedObject* collider1, ManagedObject* collider2, Bool ignore);

float RigidbodyGetMass(ManagedObject* self);
void RigidbodySetMass(ManagedObject* self, float mass);
void RigidbodySetIsKinematic(ManagedObject* self, Bool kinematic);
void RigidbodySetConstraints(ManagedObject* self, int32_t constraints);
void RigidbodyGetPosition(ManagedObject* self, Vector3f* out);
void RigidbodyMovePosition(ManagedObject* self, const Vector3f* position);
void RigidbodyMoveRotation(ManagedObject* self, const Quaternionf* rotation);

ManagedObject* ColliderGetAttachedRigidbody(ManagedObject* self);
Bool ColliderGetIsTrigger(ManagedObject* self);
void ColliderGetBounds(ManagedObject* self, AABB* out);
void BoxColliderGetCenter(ManagedObject* self, Vector3f* out);
void BoxColliderSetCenter(ManagedObject* self, const Vector3f* value);
void BoxColliderGetSize(ManagedObject* self, Vector3f* out);
void BoxColliderSetSize(ManagedObject* self, const Vector3f* value);
void SphereColliderSetRadius(ManagedObject* self, float radius);

// The managed JointLimits: five values taken, the two obsolete bounces not.
struct ScriptJointLimits
{
    float min, max, bounciness, bounceMinVelocity, contactDistance, minBounce, maxBounce;
};
ManagedObject* JointGetConnectedBody(ManagedObject* self);
void JointSetConnectedBody(ManagedObject* self, ManagedObject* body);
void JointSetAxis(ManagedObject* self, const Vector3f* value);
void JointGetConnectedAnchor(ManagedObject* self, Vector3f* out);
void JointSetConnectedAnchor(ManagedObject* self, const Vector3f* value);
void JointSetEnableCollision(ManagedObject* self, Bool value);
void HingeJointSetLimits(ManagedObject* self, const ScriptJointLimits* value);
void HingeJointSetUseLimits(ManagedObject* self, Bool value);

// The script Collision of a 3D collision message's record (parameter type
// 100004): the receiving side's view of it.
ManagedObject* ScriptCollisionOfRecord(void* record);
