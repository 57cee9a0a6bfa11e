/*
 * Carries script calls on physics objects down to the engine and describes the types involved to
 * the managed runtime. A query overload fills in the trigger mode if it was not given, splits a
 * ray into origin and direction, and passes copies of the vectors by address to an internal call,
 * which is looked up by its full managed signature. The hit record travels by reference the whole
 * way, so the engine fills the caller's own storage. Plane arithmetic and the lookups from a hit
 * to its body or transform are worked out here instead. The second half registers fields and
 * methods type by type, and AddPhysicsClasses puts those types into an assembly.
 */
#include "ScriptingAPI/ManagedPhysics.h"

#include <cstddef>

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/Mathf.h"

using namespace QuarnEngine;

// Two 12-byte vectors, the face index, the distance and an 8-byte Vector2 make 12 + 12 + 4 + 4 + 8
// = 40 bytes, and the 8-byte collider pointer brings the record to 48. A field added or moved on
// one side alone would make the engine write into the wrong members, so the build stops here
// instead.
static_assert(sizeof(RaycastHit) == 48, "the engine's hit record");
static_assert(offsetof(RaycastHit, m_Collider) == 40, "the collider follows the value fields");
static_assert(sizeof(Plane) == 16, "a normal and a distance");
static_assert(sizeof(JointLimits) == 28, "seven floats");

namespace
{
const uint32_t kPhysicsValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
// The flag value is just public; that a method is static shows in the plain function pointer it is
// registered with, where instance methods give a member pointer.
const uint32_t kPhysicsStatic = kMethodAttrPublic;
const uint32_t kPhysicsAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
// For the INTERNAL_ and Internal_ steps, which are public members in C++ but are registered as
// private, so that scripts see the public wrappers as the way in.
const uint32_t kPhysicsPrivate = kMethodAttrPrivate;

// These are the raw shapes of the internal calls: managed by-reference parameters become pointers
// and an instance call takes its object first. A typedef and the signature string it is used with
// have to list the same parameters in the same order.
typedef Bool PhysicsRaycastCall(Vector3* origin, Vector3* direction, RaycastHit* hit, float maxDistance, int32_t layerMask,
                         QueryTriggerInteraction q);
typedef ManagedArrayOf<RaycastHit>* PhysicsRaycastAllCall(Vector3* origin, Vector3* direction, float maxDistance,
                                                   int32_t layerMask, QueryTriggerInteraction q);
typedef Bool PhysicsCapsuleCastCall(Vector3* point1, Vector3* point2, float radius, Vector3* direction, RaycastHit* hit,
                             float maxDistance, int32_t layerMask, QueryTriggerInteraction q);
typedef void PhysicsIgnoreCall(Collider* collider1, Collider* collider2, Bool ignore);
typedef void SphereRadiusCall(SphereCollider* self, float value);
typedef Rigidbody* JointBodyCall(Joint* self);
typedef void JointSetBodyCall(Joint* self, Rigidbody* body);
// Shared by setters and by the connected anchor's getter: in both cases the vector goes by
// address, and only the direction of the copy differs.
typedef void JointVectorCall(Joint* self, Vector3* value);
typedef void JointBoolCall(Joint* self, Bool value);
typedef void HingeLimitsCall(HingeJoint* self, JointLimits* value);
typedef void HingeBoolCall(HingeJoint* self, Bool value);
}  // namespace

// --- RaycastHit ---

Rigidbody* RaycastHit::get_rigidbody() const
{
    // The test goes through Object's inequality operator, not a pointer compare, because a
    // reference can be non-null while the object behind it is no longer live. The collider is
    // asked for its body only once that test has passed.
    return Object::op_Inequality(m_Collider, nullptr).IsTrue() ? m_Collider->get_attachedRigidbody() : nullptr;
}

Transform* RaycastHit::get_transform() const
{
    // The body takes precedence, so a hit on a collider that sits on a child object of a rigid
    // body gives the body's transform, not the child's. The collider's own transform is the answer
    // when there is no live body, as with static scenery.
    Rigidbody* body = get_rigidbody();
    if (Object::op_Inequality(body, nullptr).IsTrue())
        return body->get_transform();
    if (Object::op_Inequality(m_Collider, nullptr).IsTrue())
        return m_Collider->get_transform();
    return nullptr;
}

// --- Plane ---

Plane::Plane(Vector3 inNormal, Vector3 inPoint)
    : m_Normal(Vector3::Normalize(inNormal)), m_Distance(-Vector3::Dot(inNormal, inPoint))
{
}

float Plane::GetDistanceToPoint(Vector3 point) const
{
    // The sign tells the side: with normal (0, 1, 0) and distance -2, the plane y = 2, the point
    // (7, 5, 1) gives 5 - 2 = 3 and the origin gives -2, below the plane.
    return Vector3::Dot(m_Normal, point) + m_Distance;
}

Bool Plane::Raycast(Ray ray, float& enter) const
{
    // Putting origin + t * direction into the plane equation gives t = (-(origin . normal) -
    // distance) / (direction . normal), which is b / a. For the plane y = 0 and a ray from (0, 10,
    // 0) pointing along (0, -1, 0), a is -1 and b is -10, so enter is 10 and the answer is true.
    // Pointing up instead, a is 1, enter is -10 and the answer is false.
    const float a = Vector3::Dot(ray.GetDirection(), m_Normal);
    const float b = -Vector3::Dot(ray.GetOrigin(), m_Normal) - m_Distance;
    // A tolerance is used instead of an exact compare, as a tiny a would turn the division below
    // into a huge or infinite enter. The out value is still written on this path, so the caller
    // never reads it unset.
    if (Mathf::NearlyEqual(a, 0.0f).IsTrue())
    {
        enter = 0.0f;
        return Bool::From(false);
    }
    enter = b / a;
    // The compare is strict: a ray that starts exactly on the plane has enter 0 and answers false.
    // An enter of 0 therefore does not by itself mean that the ray is parallel.
    return Bool::From(enter > 0.0f);
}

// --- SphereCollider ---

void SphereCollider::set_radius(float value)
{
    // The string is the lookup name: full class name, two colons, method name, then the managed
    // parameter types in parentheses, so a C++ float is written System.Single. The return type is
    // not part of it.
    quarnapi::InternalCall<"QuarnEngine.SphereCollider::set_radius(System.Single)", SphereRadiusCall>()(this, value);
}

// --- Joints ---

void Joint::set_axis(const Vector3& value)
{
    // The internal setter takes a non-const reference, which a const value cannot bind to, so the
    // vector is handed on through a copy and the caller's own stays unchanged.
    quarnapi::SetThroughCopy(this, &Joint::INTERNAL_set_axis, value);
}

Vector3 Joint::get_connectedAnchor()
{
    // The internal getter returns nothing and writes through its reference; the helper turns that
    // into an ordinary return by value.
    return quarnapi::GetThroughAddress(this, &Joint::INTERNAL_get_connectedAnchor);
}

void Joint::set_connectedAnchor(const Vector3& value)
{
    quarnapi::SetThroughCopy(this, &Joint::INTERNAL_set_connectedAnchor, value);
}

Rigidbody* Joint::get_connectedBody()
{
    // Object references, booleans and floats go to the engine directly, so such a property is one
    // internal call with no INTERNAL_ step. Vectors and JointLimits need that extra step because
    // they are passed by address.
    return quarnapi::InternalCall<"QuarnEngine.Joint::get_connectedBody()", JointBodyCall>()(this);
}

void Joint::set_connectedBody(Rigidbody* value)
{
    quarnapi::InternalCall<"QuarnEngine.Joint::set_connectedBody(QuarnEngine.Rigidbody)", JointSetBodyCall>()(this,
                                                                                                            value);
}

void Joint::INTERNAL_set_axis(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Joint::INTERNAL_set_axis(QuarnEngine.Vector3&)", JointVectorCall>()(this, &value);
}

void Joint::INTERNAL_get_connectedAnchor(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Joint::INTERNAL_get_connectedAnchor(QuarnEngine.Vector3&)", JointVectorCall>()(
        this, &value);
}

void Joint::INTERNAL_set_connectedAnchor(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Joint::INTERNAL_set_connectedAnchor(QuarnEngine.Vector3&)", JointVectorCall>()(
        this, &value);
}

void Joint::set_enableCollision(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.Joint::set_enableCollision(System.Boolean)", JointBoolCall>()(this, value);
}

void HingeJoint::set_limits(const JointLimits& value)
{
    // The whole struct is sent at once. Calling set_min on a JointLimits value changes that value
    // alone, and the joint learns of it when the struct is passed here.
    quarnapi::SetThroughCopy(this, &HingeJoint::INTERNAL_set_limits, value);
}

void HingeJoint::INTERNAL_set_limits(JointLimits& value)
{
    quarnapi::InternalCall<"QuarnEngine.HingeJoint::INTERNAL_set_limits(QuarnEngine.JointLimits&)", HingeLimitsCall>()(
        this, &value);
}

void HingeJoint::set_useLimits(Bool value)
{
    // Separate from set_limits: neither call makes the other, so a script that wants both the
    // values and the switch changed has to make both.
    quarnapi::InternalCall<"QuarnEngine.HingeJoint::set_useLimits(System.Boolean)", HingeBoolCall>()(this, value);
}

// --- Physics ---

Bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

Bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction q)
{
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, q);
}

Bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    // The ray is taken apart here, so both the ray forms and the origin and direction forms end in
    // the same internal call.
    return Internal_Raycast(ray.GetOrigin(), ray.GetDirection(), hitInfo, maxDistance, layerMask,
                            QueryTriggerInteraction::UseGlobal);
}

Bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction q)
{
    return Internal_Raycast(ray.GetOrigin(), ray.GetDirection(), hitInfo, maxDistance, layerMask, q);
}

ManagedArrayOf<RaycastHit>* Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
{
    return RaycastAll(ray.GetOrigin(), ray.GetDirection(), maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

ManagedArrayOf<RaycastHit>* Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                QueryTriggerInteraction q)
{
    return RaycastAll(ray.GetOrigin(), ray.GetDirection(), maxDistance, layerMask, q);
}

ManagedArrayOf<RaycastHit>* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                int32_t layerMask, QueryTriggerInteraction q)
{
    // The vectors came in by value, so the references bind to this call's own copies. Their
    // addresses are good only until the call returns and must not be kept beyond it.
    return INTERNAL_CALL_RaycastAll(origin, direction, maxDistance, layerMask, q);
}

Bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                         int32_t layerMask)
{
    // The radius moves from second place to third, after the two end points. A cast from (0, 1, 0)
    // with radius 0.5 passes (0, 1, 0) twice: a capsule whose segment has no length is a sphere of
    // that radius.
    return Internal_CapsuleCast(origin, origin, radius, direction, hitInfo, maxDistance, layerMask,
                                QueryTriggerInteraction::UseGlobal);
}

Bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                         int32_t layerMask, QueryTriggerInteraction q)
{
    return Internal_CapsuleCast(origin, origin, radius, direction, hitInfo, maxDistance, layerMask, q);
}

void Physics::IgnoreCollision(Collider* collider1, Collider* collider2)
{
    // This form can only switch ignoring on; to let the pair collide again, call the
    // three-argument form with false.
    IgnoreCollision(collider1, collider2, Bool::From(true));
}

Bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                               int32_t layerMask, QueryTriggerInteraction q)
{
    // By-value origin and direction become references to local copies at this step, while hitInfo
    // remains the caller's record.
    return INTERNAL_CALL_Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, q);
}

Bool Physics::Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                   RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                   QueryTriggerInteraction q)
{
    return INTERNAL_CALL_Internal_CapsuleCast(point1, point2, radius, direction, hitInfo, maxDistance, layerMask, q);
}

Bool Physics::INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo,
                                             float maxDistance, int32_t layerMask, QueryTriggerInteraction q)
{
    // The adjacent literals join into one name with no space after the commas. A space put in for
    // looks would make a different name.
    return quarnapi::InternalCall<"QuarnEngine.Physics::INTERNAL_CALL_Internal_Raycast(QuarnEngine.Vector3&,"
                                  "QuarnEngine.Vector3&,QuarnEngine.RaycastHit&,System.Single,System.Int32,"
                                  "QuarnEngine.QueryTriggerInteraction)",
                                  PhysicsRaycastCall>()(&origin, &direction, &hitInfo, maxDistance, layerMask, q);
}

ManagedArrayOf<RaycastHit>* Physics::INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance,
                                                              int32_t layerMask, QueryTriggerInteraction q)
{
    return quarnapi::InternalCall<"QuarnEngine.Physics::INTERNAL_CALL_RaycastAll(QuarnEngine.Vector3&,"
                                  "QuarnEngine.Vector3&,System.Single,System.Int32,"
                                  "QuarnEngine.QueryTriggerInteraction)",
                                  PhysicsRaycastAllCall>()(&origin, &direction, maxDistance, layerMask, q);
}

Bool Physics::INTERNAL_CALL_Internal_CapsuleCast(Vector3& point1, Vector3& point2, float radius, Vector3& direction,
                                                 RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                                 QueryTriggerInteraction q)
{
    return quarnapi::InternalCall<"QuarnEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast(QuarnEngine.Vector3&,"
                                  "QuarnEngine.Vector3&,System.Single,QuarnEngine.Vector3&,QuarnEngine.RaycastHit&,"
                                  "System.Single,System.Int32,QuarnEngine.QueryTriggerInteraction)",
                                  PhysicsCapsuleCastCall>()(&point1, &point2, radius, &direction, &hitInfo, maxDistance,
                                                     layerMask, q);
}

void Physics::IgnoreCollision(Collider* collider1, Collider* collider2, Bool ignore)
{
    // This overload is itself the internal call, as it has no struct to pass by address. The
    // parameter list in the name is what tells it from the two-argument form.
    quarnapi::InternalCall<"QuarnEngine.Physics::IgnoreCollision(QuarnEngine.Collider,QuarnEngine.Collider,"
                           "System.Boolean)",
                           PhysicsIgnoreCall>()(collider1, collider2, ignore);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RaycastHit)
{
    typedef RaycastHit H;
    builder.Name("QuarnEngine", "RaycastHit").Attributes(kPhysicsValueType);
    // All six fields are registered, including m_FaceID and m_UV, which get no accessor below, so
    // the description covers the whole record up to the collider reference.
    builder.Field("m_Point", &H::m_Point).Field("m_Normal", &H::m_Normal).Field("m_FaceID", &H::m_FaceID);
    builder.Field("m_Distance", &H::m_Distance).Field("m_UV", &H::m_UV).Field("m_Collider", &H::m_Collider);
    builder.Method("get_point", &H::get_point, kPhysicsAccessor).Method("get_normal", &H::get_normal, kPhysicsAccessor);
    builder.Method("get_distance", &H::get_distance, kPhysicsAccessor).Method("get_collider", &H::get_collider, kPhysicsAccessor);
    builder.Method("get_rigidbody", &H::get_rigidbody, kPhysicsAccessor).Method("get_transform", &H::get_transform, kPhysicsAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Plane)
{
    typedef Plane P;
    builder.Name("QuarnEngine", "Plane").Attributes(kPhysicsValueType);
    builder.Field("m_Normal", &P::m_Normal).Field("m_Distance", &P::m_Distance);
    builder.Method("get_normal", &P::get_normal, kPhysicsAccessor).Method("get_distance", &P::get_distance, kPhysicsAccessor);
    builder.Method("GetDistanceToPoint", &P::GetDistanceToPoint, kMethodAttrPublic);
    builder.Method("Raycast", &P::Raycast, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SphereCollider)
{
    typedef QuarnEngine::SphereCollider C;
    builder.Name("QuarnEngine", "SphereCollider").Base<Collider>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    QUARN_INTERNAL_CALL_METHOD("set_radius", &C::set_radius, kPhysicsAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::JointLimits)
{
    typedef JointLimits L;
    // One text serves both old fields. They remain registered because they are part of the 28-byte
    // layout, and each Attribute call is chained directly after the Field it marks.
    const char* const obsolete = "minBounce and maxBounce are replaced by a single JointLimits.bounciness for both limit ends.";
    builder.Name("QuarnEngine", "JointLimits").Attributes(kPhysicsValueType);
    builder.Field("m_Min", &L::m_Min).Field("m_Max", &L::m_Max).Field("m_Bounciness", &L::m_Bounciness);
    builder.Field("m_BounceMinVelocity", &L::m_BounceMinVelocity).Field("m_ContactDistance", &L::m_ContactDistance);
    builder.Field("minBounce", &L::minBounce).Attribute<System::ObsoleteAttribute>(obsolete);
    builder.Field("maxBounce", &L::maxBounce).Attribute<System::ObsoleteAttribute>(obsolete);
    builder.Method("get_min", &L::get_min, kPhysicsAccessor).Method("set_min", &L::set_min, kPhysicsAccessor);
    builder.Method("get_max", &L::get_max, kPhysicsAccessor).Method("set_max", &L::set_max, kPhysicsAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Joint)
{
    typedef QuarnEngine::Joint J;
    // Left unsealed because HingeJoint derives from it; the hinge and the sphere collider are
    // sealed.
    builder.Name("QuarnEngine", "Joint").Base<Component>().Attributes(kTypeAttrPublic);
    builder.Method("set_axis", &J::set_axis, kPhysicsAccessor);
    builder.Method("get_connectedAnchor", &J::get_connectedAnchor, kPhysicsAccessor);
    builder.Method("set_connectedAnchor", &J::set_connectedAnchor, kPhysicsAccessor);
    // Methods whose body is an internal call are registered through this macro, and wrappers with
    // a body of their own through builder.Method. The name given here must agree with the one in
    // the method's lookup string, so a rename has to touch both.
    QUARN_INTERNAL_CALL_METHOD("get_connectedBody", &J::get_connectedBody, kPhysicsAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_connectedBody", &J::set_connectedBody, kPhysicsAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_axis", &J::INTERNAL_set_axis, kPhysicsPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_connectedAnchor", &J::INTERNAL_get_connectedAnchor, kPhysicsPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_connectedAnchor", &J::INTERNAL_set_connectedAnchor, kPhysicsPrivate);
    QUARN_INTERNAL_CALL_METHOD("set_enableCollision", &J::set_enableCollision, kPhysicsAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::HingeJoint)
{
    typedef QuarnEngine::HingeJoint H;
    builder.Name("QuarnEngine", "HingeJoint").Base<QuarnEngine::Joint>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("set_limits", &H::set_limits, kPhysicsAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_limits", &H::INTERNAL_set_limits, kPhysicsPrivate);
    QUARN_INTERNAL_CALL_METHOD("set_useLimits", &H::set_useLimits, kPhysicsAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Physics)
{
    typedef Physics P;
    builder.Name("QuarnEngine", "Physics").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // Raycast has four overloads, so a bare &P::Raycast is ambiguous; the cast picks one by its
    // parameter list. The same holds for RaycastAll, SphereCast and IgnoreCollision, and a new
    // overload needs its own cast and entry.
    builder.Method("Raycast", static_cast<Bool (*)(Vector3, Vector3, RaycastHit&, float, int32_t)>(&P::Raycast),
                   kPhysicsStatic);
    builder.Method("Raycast",
                   static_cast<Bool (*)(Vector3, Vector3, RaycastHit&, float, int32_t, QueryTriggerInteraction)>(
                       &P::Raycast),
                   kPhysicsStatic);
    builder.Method("Raycast", static_cast<Bool (*)(Ray, RaycastHit&, float, int32_t)>(&P::Raycast), kPhysicsStatic);
    builder.Method("Raycast",
                   static_cast<Bool (*)(Ray, RaycastHit&, float, int32_t, QueryTriggerInteraction)>(&P::Raycast),
                   kPhysicsStatic);
    builder.Method("RaycastAll", static_cast<ManagedArrayOf<RaycastHit>* (*)(Ray, float, int32_t)>(&P::RaycastAll),
                   kPhysicsStatic);
    builder.Method("RaycastAll",
                   static_cast<ManagedArrayOf<RaycastHit>* (*)(Ray, float, int32_t, QueryTriggerInteraction)>(
                       &P::RaycastAll),
                   kPhysicsStatic);
    builder.Method("RaycastAll",
                   static_cast<ManagedArrayOf<RaycastHit>* (*)(Vector3, Vector3, float, int32_t,
                                                               QueryTriggerInteraction)>(&P::RaycastAll),
                   kPhysicsStatic);
    builder.Method("SphereCast",
                   static_cast<Bool (*)(Vector3, float, Vector3, RaycastHit&, float, int32_t)>(&P::SphereCast),
                   kPhysicsStatic);
    builder.Method("SphereCast",
                   static_cast<Bool (*)(Vector3, float, Vector3, RaycastHit&, float, int32_t, QueryTriggerInteraction)>(
                       &P::SphereCast),
                   kPhysicsStatic);
    builder.Method("IgnoreCollision", static_cast<void (*)(Collider*, Collider*)>(&P::IgnoreCollision), kPhysicsStatic);
    builder.Method("Internal_Raycast", &P::Internal_Raycast, kPhysicsPrivate);
    builder.Method("Internal_CapsuleCast", &P::Internal_CapsuleCast, kPhysicsPrivate);
    // The two IgnoreCollision overloads are registered differently: the two-argument one above as
    // an ordinary method, this one as an internal call. Both are public, unlike the other internal
    // calls of this class.
    QUARN_INTERNAL_CALL_METHOD("IgnoreCollision", static_cast<void (*)(Collider*, Collider*, Bool)>(&P::IgnoreCollision),
                               kPhysicsStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_Raycast", &P::INTERNAL_CALL_Internal_Raycast, kPhysicsPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_RaycastAll", &P::INTERNAL_CALL_RaycastAll, kPhysicsPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_CapsuleCast", &P::INTERNAL_CALL_Internal_CapsuleCast,
                               kPhysicsPrivate);
}

namespace quarnapi
{
// A type needs both its definition block above and a line here to become part of the assembly.
// Joint goes in ahead of HingeJoint, which names it as its base; the bases Collider and Component
// are not added by this function.
void AddPhysicsClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RaycastHit>();
    assembly.Add<Plane>();
    assembly.Add<QuarnEngine::SphereCollider>();
    assembly.Add<JointLimits>();
    assembly.Add<QuarnEngine::Joint>();
    assembly.Add<QuarnEngine::HingeJoint>();
    assembly.Add<Physics>();
}
}
