// The 3D colliders as scripts see them (Collider with its bounds,
// BoxCollider's centre and size; Rigidbody and CharacterController as the
// classes the records name), and the records the engine fills for 3D
// collision messages and character-controller hits: Collision with its
// ContactPoint values and ControllerColliderHit, each in the field order the
// engine writes. A record's transform and game object come from its rigid
// body while that is alive (QuarnEngine.Object's null rule: a destroyed one
// counts as null), else from its collider; a plain null collider raises
// NullReferenceException. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
// Frozen axes of a rigid body: position X, Y, Z (2, 4, 8) in world space,
// rotation X, Y, Z (16, 32, 64).
enum class RigidbodyConstraints : int32_t
{
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

struct Rigidbody : Component
{
    Vector3 get_position();
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    // Internal calls.
    float get_mass();
    void set_mass(float value);
    void set_isKinematic(Bool value);
    void set_constraints(RigidbodyConstraints value);
    void INTERNAL_get_position(Vector3& value);
    static void INTERNAL_CALL_MovePosition(Rigidbody* self, Vector3& position);
    static void INTERNAL_CALL_MoveRotation(Rigidbody* self, Quaternion& rotation);
};

struct Collider : Component
{
    Bounds get_bounds();

    // Internal calls.
    Rigidbody* get_attachedRigidbody();
    Bool get_isTrigger();
    void INTERNAL_get_bounds(Bounds& value);
};

struct BoxCollider : Collider
{
    Vector3 get_center();
    void set_center(const Vector3& value);
    Vector3 get_size();
    void set_size(const Vector3& value);

    // Internal calls.
    void INTERNAL_get_center(Vector3& value);
    void INTERNAL_set_center(Vector3& value);
    void INTERNAL_get_size(Vector3& value);
    void INTERNAL_set_size(Vector3& value);
};

struct CharacterController : Collider
{
};

// One contact of a 3D collision: where, along which normal, the two
// colliders' instance IDs (this one first) and how far apart they are.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
    float m_Separation;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_separation() const { return m_Separation; }
};

struct Collision : ManagedObject
{
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody;
    Collider* m_Collider;
    ManagedArrayOf<ContactPoint>* m_Contacts;

    Vector3 get_impulse() { return m_Impulse; }
    Vector3 get_relativeVelocity() { return m_RelativeVelocity; }
    Rigidbody* get_rigidbody() { return m_Rigidbody; }
    Collider* get_collider() { return m_Collider; }
    ManagedArrayOf<ContactPoint>* get_contacts() { return m_Contacts; }
    Transform* get_transform();
    GameObject* get_gameObject();
    // Obsolete forms: relativeVelocity, always zero, and the rigid body when
    // alive else the collider.
    Vector3 get_legacyImpactForce() { return m_RelativeVelocity; }
    Vector3 get_legacyFrictionForce() { return Vector3(0.0f, 0.0f, 0.0f); }
    Component* get_other();
};

struct ControllerColliderHit : ManagedObject
{
    CharacterController* m_Controller;
    Collider* m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    int32_t m_Push;

    CharacterController* get_controller() { return m_Controller; }
    Collider* get_collider() { return m_Collider; }
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    Vector3 get_moveDirection() { return m_MoveDirection; }
    float get_moveLength() { return m_MoveLength; }
    // The collider's attached rigid body, game object and transform.
    Rigidbody* get_rigidbody();
    GameObject* get_gameObject();
    Transform* get_transform();
    // Any non-zero word reads as true; a write stores 1 or 0.
    Bool get_push() { return Bool::From(m_Push != 0); }
    void set_push(Bool value) { m_Push = value.IsTrue() ? 1 : 0; }
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RigidbodyConstraints);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rigidbody);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Collider);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::BoxCollider);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CharacterController);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ContactPoint);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Collision);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ControllerColliderHit);

namespace quarnapi
{
void AddCollisionClasses(mr::AssemblyBuilder& assembly);
}
