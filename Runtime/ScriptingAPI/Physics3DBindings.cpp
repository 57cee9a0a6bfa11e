/*
 * Carries script calls for 3D physics over to the native components and hands the results back as
 * managed objects. Component calls resolve the wrapper through RequireAttached, which raises if
 * there is nothing usable behind it, and then forward to the native method. Queries first reduce
 * the direction to unit length, run through PhysicsQuery, and then replace the native collider
 * pointer in each hit record with the collider's wrapper, in the same slot. Collision records take
 * another path: they are copied field by field into new managed objects, with fields found by
 * their position in the class.
 */
#include "Runtime/ScriptingAPI/Physics3DBindings.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

// The helpers below write to this field by its offset, and whole records are copied into managed
// arrays, so the native and the managed layout have to agree. The assert stops the build if the
// native one shifts.
static_assert(offsetof(PhysicsRaycastHit, collider) == 40, "the collider field follows the value fields");

namespace
{
constexpr float kShortestDirection = 0.00001f;

// A component whose game object is gone answers nothing: the call raises
// as for a destroyed one.
template<class T>
T& RequireAttached(ManagedObject* self)
{
    // Two separate checks: this one covers a null or destroyed object, the next a live component
    // that has no game object.
    T& component = RequireNativeObject<T>(self);
    if (component.GetGameObjectPtr() == nullptr)
        RaiseNullReferenceForMissingObject(self);
    return component;
}

// Empties the collider slot alone, so that a failed query leaves no old reference in the caller's
// record. The value fields keep what they held. A null record is accepted.
void ClearHitCollider(PhysicsRaycastHit* hit)
{
    if (hit != nullptr)
        std::memset(reinterpret_cast<char*>(hit) + offsetof(PhysicsRaycastHit, collider), 0, sizeof(void*));
}

// The collider pointer the query wrote into a managed record becomes the
// collider's wrapper.
void WrapHitCollider(PhysicsRaycastHit& hit)
{
    // The native pointer is read before its slot is overwritten. This must run exactly once per
    // record: a second run would take the wrapper for a native collider.
    ManagedObject* wrapper = ObjectResult(hit.collider);
    std::memcpy(reinterpret_cast<char*>(&hit) + offsetof(PhysicsRaycastHit, collider), &wrapper, sizeof(wrapper));
}

// The unit direction, or false for one not longer than 0.00001.
bool UnitDirection(const Vector3f& direction, Vector3f& out)
{
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length is refused as well; length <= limit
    // would let it through to the division.
    if (!(length > kShortestDirection))
        return false;
    out = direction / length;
    return true;
}

ManagedArray* HitArray(const dynamic_array<PhysicsRaycastHit>& hits)
{
    ManagedClass* hitClass = PhysicsScriptClassTable::Class(PhysicsScriptClasses::kRaycastHit);
    // Without the managed class no array can be made, so the result is null. With the class
    // present, no hits give an empty array.
    if (hitClass == nullptr)
        return nullptr;
    const int32_t count = static_cast<int32_t>(hits.size());
    ManagedArray* array = ManagedArrayNew(hitClass, count);
    const int32_t elementSize = ManagedClassElementSize(hitClass);
    for (int32_t i = 0; i < count; ++i)
    {
        void* element = ManagedArrayElementAddress(array, i, elementSize);
        // The record is copied whole and its collider slot is then fixed in place. This needs the
        // managed element to be at least as large as PhysicsRaycastHit.
        std::memcpy(element, &hits[i], sizeof(PhysicsRaycastHit));
        WrapHitCollider(*static_cast<PhysicsRaycastHit*>(element));
    }
    return array;
}

// Keeps the order in which the runtime lists the fields and leaves the statics out, as they have
// no place in an instance. Callers pick fields by index, so the order matters.
void InstanceFieldsOf(const ManagedClass* klass, dynamic_array<ManagedField*>& out)
{
    dynamic_array<ManagedField*> all(kMemTempAlloc);
    ManagedClassGetFields(klass, all);
    for (ManagedField* field : all)
    {
        if ((ManagedFieldGetAttributes(field) & kFieldAttrStatic) == 0)
            out.push_back(field);
    }
}

// A raw copy with no check of the field's type: T must have the very size and layout of the
// managed field at that offset.
template<class T>
void WriteAt(char* base, uint32_t offset, const T& value)
{
    std::memcpy(base + offset, &value, sizeof(T));
}
}  // namespace

// --- Queries ---

Bool PhysicsInternalRaycast(const Vector3f* origin, const Vector3f* direction, PhysicsRaycastHit* hit,
                            float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    // Cleared before any check, so the early returns below also leave the collider null.
    ClearHitCollider(hit);
    Vector3f unit;
    if (hit == nullptr || !UnitDirection(*direction, unit))
        return BoolResult(false);
    // As the direction has unit length, maxDistance is in world units: a script's direction of (0,
    // 0, 5) with distance 10 reaches 10 units, not 50.
    if (!PhysicsQuery::Raycast(*origin, unit, *hit, layerMask, queryTriggerInteraction, maxDistance))
        return BoolResult(false);
    WrapHitCollider(*hit);
    return BoolResult(true);
}

ManagedArray* PhysicsRaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                int32_t layerMask, int32_t queryTriggerInteraction)
{
    Vector3f unit;
    // A direction too short to normalise counts as no hits and gives an empty result, not an
    // error.
    if (!UnitDirection(*direction, unit))
        return HitArray(dynamic_array<PhysicsRaycastHit>(kMemTempAlloc));
    return HitArray(PhysicsQuery::RaycastAll(*origin, unit, layerMask, queryTriggerInteraction, maxDistance));
}

Bool PhysicsInternalCapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius,
                                const Vector3f* direction, PhysicsRaycastHit* hit, float maxDistance,
                                int32_t layerMask, int32_t queryTriggerInteraction)
{
    ClearHitCollider(hit);
    Vector3f unit;
    if (hit == nullptr || !UnitDirection(*direction, unit))
        return BoolResult(false);
    // The radius comes after the mask and the trigger mode here, unlike in the script's call. It
    // and maxDistance are both floats, so the compiler would not notice if they were swapped.
    if (!PhysicsQuery::CapsuleCast(*point1, *point2, unit, *hit, layerMask, queryTriggerInteraction, radius,
                                   maxDistance))
        return BoolResult(false);
    WrapHitCollider(*hit);
    return BoolResult(true);
}

void PhysicsIgnoreCollision(ManagedObject* collider1, ManagedObject* collider2, Bool ignore)
{
    // Both colliders must exist: a null or destroyed one raises here, while the 2D counterpart
    // lets it pass in silence. A collider without a game object is not refused at this point.
    Collider& a = RequireNativeObject<Collider>(collider1);
    Collider& b = RequireNativeObject<Collider>(collider2);
    // A collider paired with itself, or a pair already in the wanted state, needs no work: asking
    // twice to ignore the same pair reaches the manager once.
    if (&a == &b || a.IsIgnoring(&b) == BoolArgument(ignore))
        return;
    PhysicsManager::IgnoreCollision(a, b, BoolArgument(ignore));
}

// --- Rigidbody ---

float RigidbodyGetMass(ManagedObject* self)
{
    return RequireAttached<Rigidbody>(self).GetMass();
}

void RigidbodySetMass(ManagedObject* self, float mass)
{
    RequireAttached<Rigidbody>(self).SetMass(mass);
}

void RigidbodySetIsKinematic(ManagedObject* self, Bool kinematic)
{
    RequireAttached<Rigidbody>(self).SetIsKinematic(BoolArgument(kinematic));
}

void RigidbodySetConstraints(ManagedObject* self, int32_t constraints)
{
    // The integer is passed on as it came, with no range check at this level.
    RequireAttached<Rigidbody>(self).SetConstraints(constraints);
}

void RigidbodyGetPosition(ManagedObject* self, Vector3f* out)
{
    *out = RequireAttached<Rigidbody>(self).GetPosition();
}

void RigidbodyMovePosition(ManagedObject* self, const Vector3f* position)
{
    RequireAttached<Rigidbody>(self).MovePosition(*position);
}

void RigidbodyMoveRotation(ManagedObject* self, const Quaternionf* rotation)
{
    RequireAttached<Rigidbody>(self).MoveRotation(*rotation);
}

// --- Colliders ---

ManagedObject* ColliderGetAttachedRigidbody(ManagedObject* self)
{
    return ObjectResult(RequireAttached<Collider>(self).GetRigidbody());
}

Bool ColliderGetIsTrigger(ManagedObject* self)
{
    return BoolResult(RequireAttached<Collider>(self).GetIsTrigger());
}

void ColliderGetBounds(ManagedObject* self, AABB* out)
{
    *out = RequireAttached<Collider>(self).GetBounds();
}

void BoxColliderGetCenter(ManagedObject* self, Vector3f* out)
{
    *out = RequireAttached<BoxCollider>(self).GetCenter();
}

void BoxColliderSetCenter(ManagedObject* self, const Vector3f* value)
{
    RequireAttached<BoxCollider>(self).SetCenter(*value);
}

void BoxColliderGetSize(ManagedObject* self, Vector3f* out)
{
    *out = RequireAttached<BoxCollider>(self).GetSize();
}

void BoxColliderSetSize(ManagedObject* self, const Vector3f* value)
{
    RequireAttached<BoxCollider>(self).SetSize(*value);
}

void SphereColliderSetRadius(ManagedObject* self, float radius)
{
    RequireAttached<SphereCollider>(self).SetRadius(radius);
}

// --- Joints ---

ManagedObject* JointGetConnectedBody(ManagedObject* self)
{
    // The joint refers to its body through a PPtr, which is resolved on each call, so no raw
    // pointer is kept here.
    return ObjectResult(RequireAttached<Quarn::Joint>(self).GetConnectedBody().Dereference());
}

void JointSetConnectedBody(ManagedObject* self, ManagedObject* body)
{
    // The body is optional, unlike the joint: null is a valid argument and results in an empty
    // reference, which disconnects the joint from any body.
    Rigidbody* native = OptionalNativeObject<Rigidbody>(body);
    RequireAttached<Quarn::Joint>(self).SetConnectedBody(PPtr<Rigidbody>(native));
}

void JointSetAxis(ManagedObject* self, const Vector3f* value)
{
    RequireAttached<Quarn::Joint>(self).SetAxis(*value);
}

void JointGetConnectedAnchor(ManagedObject* self, Vector3f* out)
{
    *out = RequireAttached<Quarn::Joint>(self).GetConnectedAnchor();
}

void JointSetConnectedAnchor(ManagedObject* self, const Vector3f* value)
{
    RequireAttached<Quarn::Joint>(self).SetConnectedAnchor(*value);
}

void JointSetEnableCollision(ManagedObject* self, Bool value)
{
    RequireAttached<Quarn::Joint>(self).SetEnableCollision(BoolArgument(value));
}

void HingeJointSetLimits(ManagedObject* self, const ScriptJointLimits* value)
{
    // The script's struct and the engine's are separate types and are matched by name here, so a
    // field added to one needs a line of its own.
    Quarn::JointLimits limits;
    limits.min = value->min;
    limits.max = value->max;
    limits.bounciness = value->bounciness;
    limits.bounceMinVelocity = value->bounceMinVelocity;
    limits.contactDistance = value->contactDistance;
    // The joint is resolved last, yet nothing has changed by then except a local, so a raise
    // leaves no trace.
    RequireAttached<Quarn::HingeJoint>(self).SetLimits(limits);
}

void HingeJointSetUseLimits(ManagedObject* self, Bool value)
{
    RequireAttached<Quarn::HingeJoint>(self).SetUseLimits(BoolArgument(value));
}

// --- Collision records ---

ManagedObject* ScriptCollisionOfRecord(void* pointer)
{
    // The cast is unchecked: the caller must pass a CollisionRecord or null.
    const CollisionRecord* record = static_cast<const CollisionRecord*>(pointer);
    ManagedClass* collisionClass = PhysicsScriptClassTable::Class(PhysicsScriptClasses::kCollision);
    ManagedClass* pointClass = PhysicsScriptClassTable::Class(PhysicsScriptClasses::kContactPoint);
    if (record == nullptr || collisionClass == nullptr || pointClass == nullptr)
        return nullptr;
    dynamic_array<ManagedField*> fields(kMemTempAlloc), pointFields(kMemTempAlloc);
    InstanceFieldsOf(collisionClass, fields);
    InstanceFieldsOf(pointClass, pointFields);
    // The code below indexes five fields of each class, so a class with fewer is refused before
    // anything is created. The point class must be a value type because its data is written
    // straight into the array's elements; for a reference type those would hold pointers.
    if (fields.size() < 5 || pointFields.size() < 5 || !ManagedClassIsValueType(pointClass))
        return nullptr;

    // One record serves both parties of a contact; the flag decides from whose side "this" and
    // "other" are meant.
    const ScriptCollisionView view = ViewCollisionFor(*record, record->flipped);
    ManagedArray* points = ManagedArrayNew(pointClass, view.contactCount);
    const int32_t elementSize = ManagedClassElementSize(pointClass);
    for (int32_t i = 0; i < view.contactCount; ++i)
    {
        // Value-type field offsets count the boxed header.
        char* element = static_cast<char*>(ManagedArrayElementAddress(points, i, elementSize)) - kManagedObjectHeaderSize;
        // The header size taken off the address cancels the one included in the offset: a first
        // field whose offset equals the header size lands on the element's first byte.
        const ScriptContactView& contact = view.contacts[i];
        // The indices rest on the declaration order in the managed struct: point, normal, this
        // collider, other collider, separation. Reordering the script's fields without changing
        // these lines would mix up the values.
        WriteAt(element, ManagedFieldGetOffset(pointFields[0]), contact.point);
        WriteAt(element, ManagedFieldGetOffset(pointFields[1]), contact.normal);
        WriteAt(element, ManagedFieldGetOffset(pointFields[2]), contact.thisColliderInstanceID);
        WriteAt(element, ManagedFieldGetOffset(pointFields[3]), contact.otherColliderInstanceID);
        WriteAt(element, ManagedFieldGetOffset(pointFields[4]), contact.separation);
    }

    ManagedObject* collision = ManagedObjectNew(collisionClass);
    if (collision == nullptr)
        return nullptr;
    char* base = reinterpret_cast<char*>(collision);
    // The same rule of order holds for the collision class: impulse, relative velocity, body,
    // collider, contacts.
    WriteAt(base, ManagedFieldGetOffset(fields[0]), view.impulse);
    WriteAt(base, ManagedFieldGetOffset(fields[1]), view.relativeVelocity);
    // Body and collider are stored as wrappers, since a script field cannot hold a native pointer.
    WriteAt(base, ManagedFieldGetOffset(fields[2]), ObjectResult(view.otherBody));
    WriteAt(base, ManagedFieldGetOffset(fields[3]), ObjectResult(view.otherCollider));
    WriteAt(base, ManagedFieldGetOffset(fields[4]), reinterpret_cast<ManagedObject*>(points));
    return collision;
}
