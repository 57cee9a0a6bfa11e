// QuarnEngine.Physics2D (the 2D world's queries and collision ignoring), the
// records its queries give (RaycastHit2D), the records of 2D collision
// messages (Collision2D, ContactPoint2D, which the engine fills), and the
// joint values (JointAngleLimits2D, JointMotor2D). Thin wrappers of internal
// calls; the engine's 2D query service answers them. Main thread only.
//
// Defaults of the overloads: depths from -infinity to +infinity; the layer
// mask -5 (every layer but 2) where none is given. A single-hit query returns
// an all-zero record with a null collider when nothing is hit; the "All"
// forms return empty arrays, never null.
#pragma once

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
// 40 bytes, laid out as the engine's query record: the native bodies write
// it in place and replace the collider pointer by its wrapper. Its reference
// field keeps it from being marshalled.
struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Collider2D* m_Collider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    Collider2D* get_collider() const { return m_Collider; }
    // The collider's attached rigid body; null without a (live) collider.
    Rigidbody2D* get_rigidbody() const;
    // The rigid body's transform, else the collider's, else null.
    Transform* get_transform() const;
};

// Degrees.
struct JointAngleLimits2D
{
    float m_LowerAngle;
    float m_UpperAngle;

    float get_min() const { return m_LowerAngle; }
    void set_min(float value) { m_LowerAngle = value; }
    float get_max() const { return m_UpperAngle; }
    void set_max(float value) { m_UpperAngle = value; }
};

struct JointMotor2D
{
    float m_MotorSpeed;
    float m_MaximumMotorForce;
};

// One contact of a 2D collision.
struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Collider2D* m_Collider;
    Collider2D* m_OtherCollider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    Collider2D* get_collider() const { return m_Collider; }
    Collider2D* get_otherCollider() const { return m_OtherCollider; }
};

// The record of a 2D collision message as its receiver sees it: the other
// party's rigid body (or null) and collider, the contacts, the relative
// velocity and whether the contact is enabled.
struct Collision2D : ManagedObject
{
    Rigidbody2D* m_Rigidbody;
    Collider2D* m_Collider;
    ManagedArrayOf<ContactPoint2D>* m_Contacts;
    Vector2 m_RelativeVelocity;
    Bool m_Enabled;

    Rigidbody2D* get_rigidbody() { return m_Rigidbody; }
    Collider2D* get_collider() { return m_Collider; }
    ManagedArrayOf<ContactPoint2D>* get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() { return m_RelativeVelocity; }
    Bool get_enabled() { return m_Enabled; }
    // The rigid body's when it is live, else the collider's; a plain null
    // collider raises NullReferenceException.
    Transform* get_transform();
    GameObject* get_gameObject();
};

struct Physics2D : ManagedObject
{
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth);
    static ManagedArrayOf<RaycastHit2D>* RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                    int32_t layerMask);
    static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int32_t layerMask,
                                   float minDepth, float maxDepth);
    static ManagedArrayOf<RaycastHit2D>* GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask);
    static Collider2D* OverlapPoint(Vector2 point, int32_t layerMask);
    static Collider2D* OverlapCircle(Vector2 point, float radius, int32_t layerMask);
    static ManagedArrayOf<Collider2D*>* OverlapCircleAll(Vector2 point, float radius, int32_t layerMask);
    static ManagedArrayOf<Collider2D*>* OverlapCircleAll(Vector2 point, float radius);
    static Collider2D* OverlapArea(Vector2 pointA, Vector2 pointB, int32_t layerMask);
    static ManagedArrayOf<Collider2D*>* OverlapAreaAll(Vector2 pointA, Vector2 pointB, int32_t layerMask);
    static void IgnoreCollision(Collider2D* collider1, Collider2D* collider2);

    static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& hit);
    static void Internal_CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int32_t layerMask,
                                    float minDepth, float maxDepth, RaycastHit2D& hit);

    // Internal calls.
    static void IgnoreCollision(Collider2D* collider1, Collider2D* collider2, Bool ignore);
    static int32_t INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance,
                                                  int32_t layerMask, float minDepth, float maxDepth, RaycastHit2D& hit);
    static ManagedArrayOf<RaycastHit2D>* INTERNAL_CALL_RaycastAll(Vector2& origin, Vector2& direction, float distance,
                                                                  int32_t layerMask, float minDepth, float maxDepth);
    static int32_t INTERNAL_CALL_Internal_CircleCast(Vector2& origin, float radius, Vector2& direction, float distance,
                                                     int32_t layerMask, float minDepth, float maxDepth,
                                                     RaycastHit2D& hit);
    static ManagedArrayOf<RaycastHit2D>* INTERNAL_CALL_GetRayIntersectionAll(Ray& ray, float distance,
                                                                             int32_t layerMask);
    static Collider2D* INTERNAL_CALL_OverlapPoint(Vector2& point, int32_t layerMask, float minDepth, float maxDepth);
    static Collider2D* INTERNAL_CALL_OverlapCircle(Vector2& point, float radius, int32_t layerMask, float minDepth,
                                                   float maxDepth);
    static ManagedArrayOf<Collider2D*>* INTERNAL_CALL_OverlapCircleAll(Vector2& point, float radius, int32_t layerMask,
                                                                       float minDepth, float maxDepth);
    static Collider2D* INTERNAL_CALL_OverlapArea(Vector2& pointA, Vector2& pointB, int32_t layerMask, float minDepth,
                                                 float maxDepth);
    static ManagedArrayOf<Collider2D*>* INTERNAL_CALL_OverlapAreaAll(Vector2& pointA, Vector2& pointB,
                                                                     int32_t layerMask, float minDepth, float maxDepth);
};

// Joints: the connected body, the connected anchor and the hinge's limits.
struct Joint2D : Behaviour
{
    // Internal calls.
    Rigidbody2D* get_connectedBody();
    void set_connectedBody(Rigidbody2D* body);
};

struct AnchoredJoint2D : Joint2D
{
    void set_connectedAnchor(const Vector2& value);

    // Internal call.
    void INTERNAL_set_connectedAnchor(Vector2& value);
};

struct HingeJoint2D : AnchoredJoint2D
{
    void set_limits(const JointAngleLimits2D& value);

    // Internal calls.
    void set_useLimits(Bool value);
    void INTERNAL_set_limits(JointAngleLimits2D& value);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RaycastHit2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::JointAngleLimits2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::JointMotor2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ContactPoint2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Collision2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Physics2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Joint2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnchoredJoint2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::HingeJoint2D);

namespace quarnapi
{
void AddPhysics2DQueryClasses(mr::AssemblyBuilder& assembly);
}
