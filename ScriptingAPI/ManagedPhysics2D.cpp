/*
 * Carries each 2D physics query from its public overload to an engine internal call, and tells the
 * managed runtime which fields and methods these classes have. A public query initialises the
 * Physics2D class, fills in the depth bounds or layer mask its caller left out, and ends in a
 * wrapper that passes vectors and rays by address. Single-hit casts hand down a zeroed record for
 * the engine to fill, while the other queries return the engine's result directly. Hit and
 * collision records then find a transform through their rigid body first and their collider
 * second. The registration blocks repeat the C++ members by name, so a change to a member or a
 * signature has to be made in both places.
 */
#include "ScriptingAPI/ManagedPhysics2D.h"

#include <cstddef>
#include <limits>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

// Three Vector2 of 8 bytes, two floats and one 8-byte pointer give 24 + 8 + 8 = 40. The engine
// writes this record through a raw pointer, so a field added or resized here would shift what it
// writes; the build stops instead. A target with 4-byte pointers fails here too.
static_assert(sizeof(RaycastHit2D) == 40, "the engine's query record");
// 3 * 8 + 2 * 4 = 32, already a multiple of 8, so no padding comes before the pointer. The offset
// is checked as well as the size because reordering the fields could leave the size at 40 and
// still move the collider.
static_assert(offsetof(RaycastHit2D, m_Collider) == 32, "the collider follows the five value fields");
static_assert(sizeof(JointAngleLimits2D) == 8 && sizeof(JointMotor2D) == 8, "two floats");
// 2 * 8 + 2 * 8 = 32, again with 8-byte pointers.
static_assert(sizeof(ContactPoint2D) == 32, "two vectors and two references");

namespace
{
const uint32_t kValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
// The value is the public attribute alone; no static flag is part of it. It is kept apart from
// kAccessor so that ordinary methods are not marked as special names.
const uint32_t kStatic = kMethodAttrPublic;
// The special-name attribute is how managed metadata marks property accessors, so it goes with the
// get_ and set_ methods.
const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
// In two's complement -5 is ~4, that is, every bit set except bit 2. Layer 2 is therefore skipped,
// while layers 0, 1 and 3 to 31 are searched.
const int32_t kDefaultRaycastLayers = -5;
// Used with both signs as open depth bounds: no finite depth is below -infinity or above
// +infinity, so the bounds exclude none.
const float kInfinity = std::numeric_limits<float>::infinity();

typedef void IgnoreCall(Collider2D* collider1, Collider2D* collider2, Bool ignore);
// The hit comes back through the last pointer; the integer is a separate result.
typedef int32_t RaycastCall(Vector2* origin, Vector2* direction, float distance, int32_t layerMask, float minDepth,
                            float maxDepth, RaycastHit2D* hit);
typedef ManagedArrayOf<RaycastHit2D>* RaycastAllCall(Vector2* origin, Vector2* direction, float distance,
                                                     int32_t layerMask, float minDepth, float maxDepth);
typedef int32_t CircleCastCall(Vector2* origin, float radius, Vector2* direction, float distance, int32_t layerMask,
                               float minDepth, float maxDepth, RaycastHit2D* hit);
typedef ManagedArrayOf<RaycastHit2D>* RayIntersectionCall(Ray* ray, float distance, int32_t layerMask);
typedef Collider2D* OverlapPointCall(Vector2* point, int32_t layerMask, float minDepth, float maxDepth);
typedef Collider2D* OverlapCircleCall(Vector2* point, float radius, int32_t layerMask, float minDepth, float maxDepth);
typedef ManagedArrayOf<Collider2D*>* OverlapCircleAllCall(Vector2* point, float radius, int32_t layerMask,
                                                          float minDepth, float maxDepth);
typedef Collider2D* OverlapAreaCall(Vector2* pointA, Vector2* pointB, int32_t layerMask, float minDepth,
                                    float maxDepth);
typedef ManagedArrayOf<Collider2D*>* OverlapAreaAllCall(Vector2* pointA, Vector2* pointB, int32_t layerMask,
                                                        float minDepth, float maxDepth);
// Instance calls take the object itself as their first argument, which the signature string does
// not list.
typedef Rigidbody2D* JointBodyCall(Joint2D* self);
typedef void JointSetBodyCall(Joint2D* self, Rigidbody2D* body);
typedef void AnchorCall(AnchoredJoint2D* self, Vector2* value);
typedef void HingeBoolCall(HingeJoint2D* self, Bool value);
typedef void HingeLimitsCall(HingeJoint2D* self, JointAngleLimits2D* value);

// The class's static initialisation, which every public query runs first.
void EnsurePhysics2D()
{
    mr::ClassEnsureInitialized(mr::ClassOf<Physics2D>());
}

// Gives the single-hit casts a known starting value. The struct has no initialisers, so a plain
// local would hold indeterminate bytes, and a miss that leaves the record untouched would return
// them, stray collider pointer included.
RaycastHit2D ZeroHit()
{
    RaycastHit2D hit;
    quarnapi::ClearValue(hit);
    return hit;
}
}  // namespace

// --- RaycastHit2D ---

Rigidbody2D* RaycastHit2D::get_rigidbody() const
{
    // The engine's own inequality operator is used rather than a pointer test, because a wrapper
    // can be non-null while its collider is no longer live. Only a collider that passes is
    // dereferenced, so a missed cast yields null here rather than an exception.
    return Object::op_Inequality(m_Collider, nullptr).IsTrue() ? m_Collider->get_attachedRigidbody() : nullptr;
}

Transform* RaycastHit2D::get_transform() const
{
    // Fetched once and kept, since get_rigidbody tests the collider and asks it for its body on
    // each call.
    Rigidbody2D* body = get_rigidbody();
    // For a hit on a collider with a body on a parent object, this gives the parent's transform,
    // not that of the object holding the collider.
    if (Object::op_Inequality(body, nullptr).IsTrue())
        return body->get_transform();
    // Reached when there is no live body. A collider without a body gives its own transform; for
    // an all-zero record both tests fail and the result is null.
    if (Object::op_Inequality(m_Collider, nullptr).IsTrue())
        return m_Collider->get_transform();
    return nullptr;
}

// --- Collision2D ---

Transform* Collision2D::get_transform()
{
    // The body takes precedence, so a compound object made of several colliders is reported as the
    // one object that holds its rigid body. The liveness test also covers a body destroyed after
    // the message was recorded.
    if (Object::op_Inequality(m_Rigidbody, nullptr).IsTrue())
        return m_Rigidbody->get_transform();
    // Unlike RaycastHit2D::get_transform, which answers null, this path requires a collider:
    // CheckNull raises on a plain null one. Callers that may hold an unfilled record have to test
    // it first.
    return mr::CheckNull(m_Collider)->get_transform();
}

GameObject* Collision2D::get_gameObject()
{
    // Follows the same order as get_transform, so both answers belong to the same object. Keep the
    // two in step.
    if (Object::op_Inequality(m_Rigidbody, nullptr).IsTrue())
        return m_Rigidbody->get_gameObject();
    return mr::CheckNull(m_Collider)->get_gameObject();
}

// --- Physics2D ---

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    EnsurePhysics2D();
    // Six arguments select the overload below, which does the work. It also runs the class
    // initialisation itself, because it can be called directly.
    return Raycast(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    EnsurePhysics2D();
    // Must be cleared before the call, not after: the engine writes into this same local, which is
    // then returned by value.
    RaycastHit2D hit = ZeroHit();
    // No success flag comes back, so the caller tells a hit from a miss by the collider in the
    // returned record.
    Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}

ManagedArrayOf<RaycastHit2D>* Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                    int32_t layerMask)
{
    EnsurePhysics2D();
    // Goes straight to the internal call, since there is no record to prepare: the array is the
    // whole result. The wrapper takes non-const references, and the by-value parameters serve as
    // the storage they refer to, so the caller's own vectors are never exposed to the native side.
    return INTERNAL_CALL_RaycastAll(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}

RaycastHit2D Physics2D::CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int32_t layerMask)
{
    EnsurePhysics2D();
    // The open bounds are passed on to the longer overload, as in the short form of Raycast.
    return CircleCast(origin, radius, direction, distance, layerMask, -kInfinity, kInfinity);
}

RaycastHit2D Physics2D::CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int32_t layerMask,
                                   float minDepth, float maxDepth)
{
    EnsurePhysics2D();
    // Cleared for the same reason as in Raycast: a miss has to read as a null collider.
    RaycastHit2D hit = ZeroHit();
    Internal_CircleCast(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}

ManagedArrayOf<RaycastHit2D>* Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    EnsurePhysics2D();
    // The one query here without depth bounds; neither the wrapper nor the internal call has
    // parameters for them.
    return INTERNAL_CALL_GetRayIntersectionAll(ray, distance, layerMask);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int32_t layerMask)
{
    EnsurePhysics2D();
    return INTERNAL_CALL_OverlapPoint(point, layerMask, -kInfinity, kInfinity);
}

Collider2D* Physics2D::OverlapCircle(Vector2 point, float radius, int32_t layerMask)
{
    EnsurePhysics2D();
    return INTERNAL_CALL_OverlapCircle(point, radius, layerMask, -kInfinity, kInfinity);
}

ManagedArrayOf<Collider2D*>* Physics2D::OverlapCircleAll(Vector2 point, float radius, int32_t layerMask)
{
    EnsurePhysics2D();
    return INTERNAL_CALL_OverlapCircleAll(point, radius, layerMask, -kInfinity, kInfinity);
}

// The form without a mask leaves out colliders on layer 2. To include that layer, call the
// three-argument overload with a mask that has bit 2 set, such as -1 for every layer.
ManagedArrayOf<Collider2D*>* Physics2D::OverlapCircleAll(Vector2 point, float radius)
{
    EnsurePhysics2D();
    // Calls the internal call directly rather than the three-argument overload, so a change to
    // that overload does not reach this one.
    return INTERNAL_CALL_OverlapCircleAll(point, radius, kDefaultRaycastLayers, -kInfinity, kInfinity);
}

Collider2D* Physics2D::OverlapArea(Vector2 pointA, Vector2 pointB, int32_t layerMask)
{
    EnsurePhysics2D();
    return INTERNAL_CALL_OverlapArea(pointA, pointB, layerMask, -kInfinity, kInfinity);
}

ManagedArrayOf<Collider2D*>* Physics2D::OverlapAreaAll(Vector2 pointA, Vector2 pointB, int32_t layerMask)
{
    EnsurePhysics2D();
    return INTERNAL_CALL_OverlapAreaAll(pointA, pointB, layerMask, -kInfinity, kInfinity);
}

// The short form can only switch ignoring on. Passing false to the three-argument overload is the
// way to ask for the opposite.
void Physics2D::IgnoreCollision(Collider2D* collider1, Collider2D* collider2)
{
    EnsurePhysics2D();
    IgnoreCollision(collider1, collider2, Bool::From(true));
}

// Bridges the by-value arguments to the by-reference internal call. The integer result is dropped
// here, so the hit record is all that the callers see.
void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& hit)
{
    INTERNAL_CALL_Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
}

void Physics2D::Internal_CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int32_t layerMask,
                                    float minDepth, float maxDepth, RaycastHit2D& hit)
{
    INTERNAL_CALL_Internal_CircleCast(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hit);
}

// This overload is itself the internal call: it passes its arguments on unchanged and does not run
// the class initialisation, which the two-argument form does before coming here.
void Physics2D::IgnoreCollision(Collider2D* collider1, Collider2D* collider2, Bool ignore)
{
    // The full managed signature is a template argument, and so a compile-time constant. It names
    // the parameter types because the class has two IgnoreCollision overloads that the method name
    // alone could not tell apart.
    quarnapi::InternalCall<
        "QuarnEngine.Physics2D::IgnoreCollision(QuarnEngine.Collider2D,QuarnEngine.Collider2D,System.Boolean)",
        IgnoreCall>()(collider1, collider2, ignore);
}

int32_t Physics2D::INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance,
                                                  int32_t layerMask, float minDepth, float maxDepth, RaycastHit2D& hit)
{
    // The adjacent literals join into one string with no separator, so each comma must stay inside
    // a piece. Taking the addresses of the references passes on the caller's storage, and through
    // &hit the engine fills the record that Raycast returns.
    return quarnapi::InternalCall<"QuarnEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(QuarnEngine.Vector2&,"
                                  "QuarnEngine.Vector2&,System.Single,System.Int32,System.Single,System.Single,"
                                  "QuarnEngine.RaycastHit2D&)",
                                  RaycastCall>()(&origin, &direction, distance, layerMask, minDepth, maxDepth, &hit);
}

ManagedArrayOf<RaycastHit2D>* Physics2D::INTERNAL_CALL_RaycastAll(Vector2& origin, Vector2& direction, float distance,
                                                                  int32_t layerMask, float minDepth, float maxDepth)
{
    return quarnapi::InternalCall<"QuarnEngine.Physics2D::INTERNAL_CALL_RaycastAll(QuarnEngine.Vector2&,"
                                  "QuarnEngine.Vector2&,System.Single,System.Int32,System.Single,System.Single)",
                                  RaycastAllCall>()(&origin, &direction, distance, layerMask, minDepth, maxDepth);
}

int32_t Physics2D::INTERNAL_CALL_Internal_CircleCast(Vector2& origin, float radius, Vector2& direction, float distance,
                                                     int32_t layerMask, float minDepth, float maxDepth,
                                                     RaycastHit2D& hit)
{
    // The radius stands between the two vectors in the string, in the typedef and in the argument
    // list; all three have to keep that order.
    return quarnapi::InternalCall<"QuarnEngine.Physics2D::INTERNAL_CALL_Internal_CircleCast(QuarnEngine.Vector2&,"
                                  "System.Single,QuarnEngine.Vector2&,System.Single,System.Int32,System.Single,"
                                  "System.Single,QuarnEngine.RaycastHit2D&)",
                                  CircleCastCall>()(&origin, radius, &direction, distance, layerMask, minDepth,
                                                    maxDepth, &hit);
}

ManagedArrayOf<RaycastHit2D>* Physics2D::INTERNAL_CALL_GetRayIntersectionAll(Ray& ray, float distance,
                                                                             int32_t layerMask)
{
    // The ray crosses as a single by-reference struct, not as separate origin and direction
    // vectors.
    return quarnapi::InternalCall<
        "QuarnEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(QuarnEngine.Ray&,System.Single,System.Int32)",
        RayIntersectionCall>()(&ray, distance, layerMask);
}

Collider2D* Physics2D::INTERNAL_CALL_OverlapPoint(Vector2& point, int32_t layerMask, float minDepth, float maxDepth)
{
    return quarnapi::InternalCall<"QuarnEngine.Physics2D::INTERNAL_CALL_OverlapPoint(QuarnEngine.Vector2&,"
                                  "System.Int32,System.Single,System.Single)",
                                  OverlapPointCall>()(&point, layerMask, minDepth, maxDepth);
}

Collider2D* Physics2D::INTERNAL_CALL_OverlapCircle(Vector2& point, float radius, int32_t layerMask, float minDepth,
                                                   float maxDepth)
{
    return quarnapi::InternalCall<"QuarnEngine.Physics2D::INTERNAL_CALL_OverlapCircle(QuarnEngine.Vector2&,"
                                  "System.Single,System.Int32,System.Single,System.Single)",
                                  OverlapCircleCall>()(&point, radius, layerMask, minDepth, maxDepth);
}

ManagedArrayOf<Collider2D*>* Physics2D::INTERNAL_CALL_OverlapCircleAll(Vector2& point, float radius,
                                                                       int32_t layerMask, float minDepth,
                                                                       float maxDepth)
{
    return quarnapi::InternalCall<"QuarnEngine.Physics2D::INTERNAL_CALL_OverlapCircleAll(QuarnEngine.Vector2&,"
                                  "System.Single,System.Int32,System.Single,System.Single)",
                                  OverlapCircleAllCall>()(&point, radius, layerMask, minDepth, maxDepth);
}

Collider2D* Physics2D::INTERNAL_CALL_OverlapArea(Vector2& pointA, Vector2& pointB, int32_t layerMask, float minDepth,
                                                 float maxDepth)
{
    return quarnapi::InternalCall<"QuarnEngine.Physics2D::INTERNAL_CALL_OverlapArea(QuarnEngine.Vector2&,"
                                  "QuarnEngine.Vector2&,System.Int32,System.Single,System.Single)",
                                  OverlapAreaCall>()(&pointA, &pointB, layerMask, minDepth, maxDepth);
}

ManagedArrayOf<Collider2D*>* Physics2D::INTERNAL_CALL_OverlapAreaAll(Vector2& pointA, Vector2& pointB,
                                                                     int32_t layerMask, float minDepth, float maxDepth)
{
    return quarnapi::InternalCall<"QuarnEngine.Physics2D::INTERNAL_CALL_OverlapAreaAll(QuarnEngine.Vector2&,"
                                  "QuarnEngine.Vector2&,System.Int32,System.Single,System.Single)",
                                  OverlapAreaAllCall>()(&pointA, &pointB, layerMask, minDepth, maxDepth);
}

// --- Joints ---

Rigidbody2D* Joint2D::get_connectedBody()
{
    return quarnapi::InternalCall<"QuarnEngine.Joint2D::get_connectedBody()", JointBodyCall>()(this);
}

void Joint2D::set_connectedBody(Rigidbody2D* body)
{
    quarnapi::InternalCall<"QuarnEngine.Joint2D::set_connectedBody(QuarnEngine.Rigidbody2D)", JointSetBodyCall>()(
        this, body);
}

void AnchoredJoint2D::set_connectedAnchor(const Vector2& value)
{
    // The internal call takes a non-const reference, to which this const value cannot bind. The
    // helper is therefore given the member function and the value, and makes the call on this
    // object.
    quarnapi::SetThroughCopy(this, &AnchoredJoint2D::INTERNAL_set_connectedAnchor, value);
}

void AnchoredJoint2D::INTERNAL_set_connectedAnchor(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.AnchoredJoint2D::INTERNAL_set_connectedAnchor(QuarnEngine.Vector2&)",
                           AnchorCall>()(this, &value);
}

void HingeJoint2D::set_limits(const JointAngleLimits2D& value)
{
    // The limits travel as one struct, so the lower and upper angle are set together. They are
    // separate from set_useLimits, and this method does not touch that switch.
    quarnapi::SetThroughCopy(this, &HingeJoint2D::INTERNAL_set_limits, value);
}

void HingeJoint2D::set_useLimits(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.HingeJoint2D::set_useLimits(System.Boolean)", HingeBoolCall>()(this, value);
}

// The struct is passed by address, so its two-float layout, asserted at the top, is what the
// native side reads.
void HingeJoint2D::INTERNAL_set_limits(JointAngleLimits2D& value)
{
    quarnapi::InternalCall<"QuarnEngine.HingeJoint2D::INTERNAL_set_limits(QuarnEngine.JointAngleLimits2D&)",
                           HingeLimitsCall>()(this, &value);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RaycastHit2D)
{
    typedef RaycastHit2D H;
    builder.Name("QuarnEngine", "RaycastHit2D").Attributes(kValueType);
    // Registered in the order of declaration. Each string is the managed name and each member
    // pointer supplies the C++ field, so renaming the C++ side alone leaves the managed name as it
    // was.
    builder.Field("m_Centroid", &H::m_Centroid).Field("m_Point", &H::m_Point).Field("m_Normal", &H::m_Normal);
    builder.Field("m_Distance", &H::m_Distance).Field("m_Fraction", &H::m_Fraction);
    builder.Field("m_Collider", &H::m_Collider);
    // Only some fields have accessors: m_Centroid and m_Distance are registered as fields but have
    // no getter in this struct.
    builder.Method("get_point", &H::get_point, kAccessor).Method("get_normal", &H::get_normal, kAccessor);
    builder.Method("get_fraction", &H::get_fraction, kAccessor).Method("get_collider", &H::get_collider, kAccessor);
    builder.Method("get_rigidbody", &H::get_rigidbody, kAccessor);
    builder.Method("get_transform", &H::get_transform, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::JointAngleLimits2D)
{
    typedef JointAngleLimits2D L;
    builder.Name("QuarnEngine", "JointAngleLimits2D").Attributes(kValueType);
    // The managed accessors are called min and max while the fields are named lower and upper:
    // get_min reads m_LowerAngle and get_max reads m_UpperAngle. Nothing here orders the two, so a
    // minimum above the maximum is stored as given.
    builder.Field("m_LowerAngle", &L::m_LowerAngle).Field("m_UpperAngle", &L::m_UpperAngle);
    builder.Method("get_min", &L::get_min, kAccessor).Method("set_min", &L::set_min, kAccessor);
    builder.Method("get_max", &L::get_max, kAccessor).Method("set_max", &L::set_max, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::JointMotor2D)
{
    typedef JointMotor2D M;
    builder.Name("QuarnEngine", "JointMotor2D").Attributes(kValueType);
    // Fields only: this struct has no accessor methods to register.
    builder.Field("m_MotorSpeed", &M::m_MotorSpeed).Field("m_MaximumMotorForce", &M::m_MaximumMotorForce);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ContactPoint2D)
{
    typedef ContactPoint2D C;
    builder.Name("QuarnEngine", "ContactPoint2D").Attributes(kValueType);
    // The registered names do not follow one pattern: point, normal and otherCollider drop the C++
    // prefix, while m_Collider keeps it. Code that looks a field up by name needs exactly these
    // spellings.
    builder.Field("point", &C::m_Point).Field("normal", &C::m_Normal).Field("m_Collider", &C::m_Collider);
    builder.Field("otherCollider", &C::m_OtherCollider);
    builder.Method("get_point", &C::get_point, kAccessor).Method("get_normal", &C::get_normal, kAccessor);
    builder.Method("get_collider", &C::get_collider, kAccessor);
    builder.Method("get_otherCollider", &C::get_otherCollider, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Collision2D)
{
    typedef Collision2D C;
    // A class, not a value type, so receivers share one record by reference. The sequential-layout
    // attribute asks for fields in declaration order, which makes the order of the Field calls
    // below part of the contract.
    builder.Name("QuarnEngine", "Collision2D").Attributes(kTypeAttrPublic | kTypeAttrSequentialLayout);
    builder.Field("m_Rigidbody", &C::m_Rigidbody).Field("m_Collider", &C::m_Collider);
    builder.Field("m_Contacts", &C::m_Contacts).Field("m_RelativeVelocity", &C::m_RelativeVelocity);
    builder.Field("m_Enabled", &C::m_Enabled);
    builder.Method("get_rigidbody", &C::get_rigidbody, kAccessor).Method("get_collider", &C::get_collider, kAccessor);
    builder.Method("get_contacts", &C::get_contacts, kAccessor);
    builder.Method("get_relativeVelocity", &C::get_relativeVelocity, kAccessor);
    builder.Method("get_enabled", &C::get_enabled, kAccessor);
    builder.Method("get_transform", &C::get_transform, kAccessor).Method("get_gameObject", &C::get_gameObject, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Physics2D)
{
    typedef Physics2D P;
    builder.Name("QuarnEngine", "Physics2D").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // The casts choose an overload: &P::Raycast alone names two functions, and its address could
    // not be deduced. Both are registered under the same managed name and differ by parameter list
    // alone. RaycastAll has a single form and needs no cast.
    builder.Method("Raycast", static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t)>(&P::Raycast), kStatic);
    builder.Method("Raycast",
                   static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t, float, float)>(&P::Raycast), kStatic);
    builder.Method("RaycastAll", &P::RaycastAll, kStatic);
    builder.Method("CircleCast",
                   static_cast<RaycastHit2D (*)(Vector2, float, Vector2, float, int32_t)>(&P::CircleCast), kStatic);
    builder.Method("CircleCast",
                   static_cast<RaycastHit2D (*)(Vector2, float, Vector2, float, int32_t, float, float)>(&P::CircleCast),
                   kStatic);
    builder.Method("GetRayIntersectionAll", &P::GetRayIntersectionAll, kStatic);
    builder.Method("OverlapPoint", &P::OverlapPoint, kStatic).Method("OverlapCircle", &P::OverlapCircle, kStatic);
    builder.Method("OverlapCircleAll",
                   static_cast<ManagedArrayOf<Collider2D*>* (*)(Vector2, float, int32_t)>(&P::OverlapCircleAll),
                   kStatic);
    builder.Method("OverlapCircleAll",
                   static_cast<ManagedArrayOf<Collider2D*>* (*)(Vector2, float)>(&P::OverlapCircleAll), kStatic);
    builder.Method("OverlapArea", &P::OverlapArea, kStatic).Method("OverlapAreaAll", &P::OverlapAreaAll, kStatic);
    builder.Method("IgnoreCollision", static_cast<void (*)(Collider2D*, Collider2D*)>(&P::IgnoreCollision), kStatic);
    // Registered as private although the C++ struct leaves it public, so the restriction applies
    // to the managed side only.
    builder.Method("Internal_Raycast", &P::Internal_Raycast, kMethodAttrPrivate);
    builder.Method("Internal_CircleCast", &P::Internal_CircleCast, kMethodAttrPrivate);
    // Methods whose body is an internal call are registered through this macro, and those with a
    // C++ body of their own through builder.Method. The commas of the cast sit inside parentheses,
    // so the preprocessor still sees one argument there.
    QUARN_INTERNAL_CALL_METHOD("IgnoreCollision",
                               static_cast<void (*)(Collider2D*, Collider2D*, Bool)>(&P::IgnoreCollision), kStatic);
    const uint32_t kPrivateStatic = kMethodAttrPrivate;
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_Raycast", &P::INTERNAL_CALL_Internal_Raycast, kPrivateStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_RaycastAll", &P::INTERNAL_CALL_RaycastAll, kPrivateStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_CircleCast", &P::INTERNAL_CALL_Internal_CircleCast,
                               kPrivateStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetRayIntersectionAll", &P::INTERNAL_CALL_GetRayIntersectionAll,
                               kPrivateStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_OverlapPoint", &P::INTERNAL_CALL_OverlapPoint, kPrivateStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_OverlapCircle", &P::INTERNAL_CALL_OverlapCircle, kPrivateStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_OverlapCircleAll", &P::INTERNAL_CALL_OverlapCircleAll, kPrivateStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_OverlapArea", &P::INTERNAL_CALL_OverlapArea, kPrivateStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_OverlapAreaAll", &P::INTERNAL_CALL_OverlapAreaAll, kPrivateStatic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Joint2D)
{
    typedef QuarnEngine::Joint2D J;
    // The base is named explicitly here and in the two joints below, giving the chain Behaviour,
    // Joint2D, AnchoredJoint2D, HingeJoint2D. It has to match the C++ inheritance in the header.
    builder.Name("QuarnEngine", "Joint2D").Base<Behaviour>().Attributes(kTypeAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("get_connectedBody", &J::get_connectedBody, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_connectedBody", &J::set_connectedBody, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AnchoredJoint2D)
{
    typedef QuarnEngine::AnchoredJoint2D J;
    builder.Name("QuarnEngine", "AnchoredJoint2D").Base<QuarnEngine::Joint2D>().Attributes(kTypeAttrPublic);
    // The public setter is an ordinary method, and the internal call it goes through is registered
    // separately as private. The limits of HingeJoint2D follow the same split.
    builder.Method("set_connectedAnchor", &J::set_connectedAnchor, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_connectedAnchor", &J::INTERNAL_set_connectedAnchor, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::HingeJoint2D)
{
    typedef QuarnEngine::HingeJoint2D J;
    builder.Name("QuarnEngine", "HingeJoint2D")
        .Base<QuarnEngine::AnchoredJoint2D>()
        .Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("set_limits", &J::set_limits, kAccessor);
    // A Bool is passed by value, so this setter needs no by-reference partner and is an internal
    // call itself.
    QUARN_INTERNAL_CALL_METHOD("set_useLimits", &J::set_useLimits, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_limits", &J::INTERNAL_set_limits, kMethodAttrPrivate);
}

namespace quarnapi
{
// Adds the nine types registered above to the assembly. A new type needs an entry here as well as
// its own definition block. Each joint class is added after its base, and the records come before
// Physics2D, whose methods return them.
void AddPhysics2DQueryClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::RaycastHit2D>();
    assembly.Add<QuarnEngine::JointAngleLimits2D>();
    assembly.Add<QuarnEngine::JointMotor2D>();
    assembly.Add<QuarnEngine::ContactPoint2D>();
    assembly.Add<QuarnEngine::Collision2D>();
    assembly.Add<QuarnEngine::Physics2D>();
    assembly.Add<QuarnEngine::Joint2D>();
    assembly.Add<QuarnEngine::AnchoredJoint2D>();
    assembly.Add<QuarnEngine::HingeJoint2D>();
}
}
