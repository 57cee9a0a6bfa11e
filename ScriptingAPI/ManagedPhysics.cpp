#include "ScriptingAPI/ManagedPhysics.h"

#include <cstddef>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/Mathf.h"

using namespace QuarnEngine;

static_assert(sizeof(RaycastHit) == 48, "the engine's hit record");
static_assert(offsetof(RaycastHit, m_Collider) == 40, "the collider follows the value fields");
static_assert(sizeof(Plane) == 16, "a normal and a distance");

namespace
{
const uint32_t kPhysicsValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
const uint32_t kPhysicsStatic = kMethodAttrPublic;
const uint32_t kPhysicsAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kPhysicsPrivate = kMethodAttrPrivate;

typedef Bool PhysicsRaycastCall(Vector3* origin, Vector3* direction, RaycastHit* hit, float maxDistance, int32_t layerMask,
                         QueryTriggerInteraction q);
typedef ManagedArrayOf<RaycastHit>* PhysicsRaycastAllCall(Vector3* origin, Vector3* direction, float maxDistance,
                                                   int32_t layerMask, QueryTriggerInteraction q);
typedef Bool PhysicsCapsuleCastCall(Vector3* point1, Vector3* point2, float radius, Vector3* direction, RaycastHit* hit,
                             float maxDistance, int32_t layerMask, QueryTriggerInteraction q);
typedef void PhysicsIgnoreCall(Collider* collider1, Collider* collider2, Bool ignore);
typedef void SphereRadiusCall(SphereCollider* self, float value);
}  // namespace

// --- RaycastHit ---

Rigidbody* RaycastHit::get_rigidbody() const
{
    return Object::op_Inequality(m_Collider, nullptr).IsTrue() ? m_Collider->get_attachedRigidbody() : nullptr;
}

Transform* RaycastHit::get_transform() const
{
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
    return Vector3::Dot(m_Normal, point) + m_Distance;
}

Bool Plane::Raycast(Ray ray, float& enter) const
{
    const float a = Vector3::Dot(ray.GetDirection(), m_Normal);
    const float b = -Vector3::Dot(ray.GetOrigin(), m_Normal) - m_Distance;
    if (Mathf::NearlyEqual(a, 0.0f).IsTrue())
    {
        enter = 0.0f;
        return Bool::From(false);
    }
    enter = b / a;
    return Bool::From(enter > 0.0f);
}

// --- SphereCollider ---

void SphereCollider::set_radius(float value)
{
    quarnapi::InternalCall<"QuarnEngine.SphereCollider::set_radius(System.Single)", SphereRadiusCall>()(this, value);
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
    return INTERNAL_CALL_RaycastAll(origin, direction, maxDistance, layerMask, q);
}

Bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                         int32_t layerMask)
{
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
    IgnoreCollision(collider1, collider2, Bool::From(true));
}

Bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                               int32_t layerMask, QueryTriggerInteraction q)
{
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
    quarnapi::InternalCall<"QuarnEngine.Physics::IgnoreCollision(QuarnEngine.Collider,QuarnEngine.Collider,"
                           "System.Boolean)",
                           PhysicsIgnoreCall>()(collider1, collider2, ignore);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RaycastHit)
{
    typedef RaycastHit H;
    builder.Name("QuarnEngine", "RaycastHit").Attributes(kPhysicsValueType);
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

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Physics)
{
    typedef Physics P;
    builder.Name("QuarnEngine", "Physics").Attributes(kTypeAttrPublic | kTypeAttrSealed);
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
    QUARN_INTERNAL_CALL_METHOD("IgnoreCollision", static_cast<void (*)(Collider*, Collider*, Bool)>(&P::IgnoreCollision),
                               kPhysicsStatic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_Raycast", &P::INTERNAL_CALL_Internal_Raycast, kPhysicsPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_RaycastAll", &P::INTERNAL_CALL_RaycastAll, kPhysicsPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_CapsuleCast", &P::INTERNAL_CALL_Internal_CapsuleCast,
                               kPhysicsPrivate);
}

namespace quarnapi
{
void AddPhysicsClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RaycastHit>();
    assembly.Add<Plane>();
    assembly.Add<QuarnEngine::SphereCollider>();
    assembly.Add<Physics>();
}
}
