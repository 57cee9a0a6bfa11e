// QuarnEngine.Physics (the 3D scene's ray, ray-all and sphere-cast queries
// and collision ignoring), the record its queries give (RaycastHit), the
// sphere collider's radius, the hinge joint's calls with JointLimits, and the Plane value type touch and UI code use
// to turn a screen ray into a world point. Thin wrappers of internal calls.
//
//   Raycast (origin, direction, out hit, maxDistance, layerMask)      q = 0
//   Raycast (origin, direction, out hit, maxDistance, layerMask, q)
//   Raycast (ray, out hit, maxDistance, layerMask)                     q = 0
//   Raycast (ray, out hit, maxDistance, layerMask, q)
//   RaycastAll (ray, maxDistance, layerMask)                           q = 0
//   RaycastAll (ray, maxDistance, layerMask, q)
//   RaycastAll (origin, direction, maxDistance, layerMask, q)
//   SphereCast (origin, radius, direction, out hit, maxDistance, layerMask)  q = 0
//   SphereCast (origin, radius, direction, out hit, maxDistance, layerMask, q)
//   IgnoreCollision (collider1, collider2)                             ignore
//
// q is the QueryTriggerInteraction (CoreClasses.h): 0 the physics settings decide, 1 never
// hit triggers, 2 always. A sphere cast is a capsule cast with both ends at
// the origin. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCollision.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
// 48 bytes, laid out as the engine's hit record: the native bodies write it
// in place and replace the collider pointer by its wrapper. Its reference
// field keeps it from being marshalled.
struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    Collider* m_Collider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    Collider* get_collider() const { return m_Collider; }
    // The collider's attached rigid body; null without a (live) collider.
    Rigidbody* get_rigidbody() const;
    // The rigid body's transform, else the collider's, else null.
    Transform* get_transform() const;
};

// normal . p + distance = 0 on the plane.
struct Plane
{
    Vector3 m_Normal;
    float m_Distance;

    Plane() = default;
    // The normal normalised; the distance from the normal as given.
    Plane(Vector3 inNormal, Vector3 inPoint);
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    float GetDistanceToPoint(Vector3 point) const;
    // False with enter 0 for a ray parallel to the plane; false with a
    // negative enter for a plane behind the ray's origin.
    Bool Raycast(Ray ray, float& enter) const;
};

struct SphereCollider : Collider
{
    // Internal call.
    void set_radius(float value);
};

// 28 bytes: five values the engine takes, then the two obsolete bounce
// values it ignores.
struct JointLimits
{
    float m_Min;
    float m_Max;
    float m_Bounciness;
    float m_BounceMinVelocity;
    float m_ContactDistance;
    float minBounce;
    float maxBounce;

    float get_min() const { return m_Min; }
    void set_min(float value) { m_Min = value; }
    float get_max() const { return m_Max; }
    void set_max(float value) { m_Max = value; }
};

struct Joint : Component
{
    void set_axis(const Vector3& value);
    Vector3 get_connectedAnchor();
    void set_connectedAnchor(const Vector3& value);

    // Internal calls.
    Rigidbody* get_connectedBody();
    void set_connectedBody(Rigidbody* value);
    void INTERNAL_set_axis(Vector3& value);
    void INTERNAL_get_connectedAnchor(Vector3& value);
    void INTERNAL_set_connectedAnchor(Vector3& value);
    void set_enableCollision(Bool value);
};

struct HingeJoint : Joint
{
    void set_limits(const JointLimits& value);

    // Internal calls.
    void INTERNAL_set_limits(JointLimits& value);
    void set_useLimits(Bool value);
};

struct Physics : ManagedObject
{
    static Bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);
    static Bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);
    static Bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);
    static Bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);
    static ManagedArrayOf<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask);
    static ManagedArrayOf<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                  QueryTriggerInteraction queryTriggerInteraction);
    static ManagedArrayOf<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                  int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static Bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                           int32_t layerMask);
    static Bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                           int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static void IgnoreCollision(Collider* collider1, Collider* collider2);

    static Bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                                 int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static Bool Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                     RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                     QueryTriggerInteraction queryTriggerInteraction);

    // Internal calls.
    static Bool INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo,
                                               float maxDistance, int32_t layerMask,
                                               QueryTriggerInteraction queryTriggerInteraction);
    static ManagedArrayOf<RaycastHit>* INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction,
                                                                float maxDistance, int32_t layerMask,
                                                                QueryTriggerInteraction queryTriggerInteraction);
    static Bool INTERNAL_CALL_Internal_CapsuleCast(Vector3& point1, Vector3& point2, float radius,
                                                   Vector3& direction, RaycastHit& hitInfo, float maxDistance,
                                                   int32_t layerMask,
                                                   QueryTriggerInteraction queryTriggerInteraction);
    static void IgnoreCollision(Collider* collider1, Collider* collider2, Bool ignore);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RaycastHit);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Plane);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SphereCollider);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::JointLimits);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Joint);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::HingeJoint);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Physics);

namespace mr
{
class AssemblyBuilder;
}
namespace quarnapi
{
void AddPhysicsClasses(mr::AssemblyBuilder& assembly);
}
