// Rigidbody (class 54): puts its game object under the control of the
// physics kit through one kit dynamic actor. Colliders of the game object
// and of its descendants without a body of their own attach their shapes to
// it (Collider). Every setting is pushed to the kit at once; the physics
// manager steps the scene, writes the actor's pose back to the Transform in
// hierarchy-depth order and blends poses of interpolated bodies between
// steps.
//
// The actor exists from AwakeFromLoad until MainThreadCleanup; it is in the
// scene while the game object is active. Re-creating it (activation
// changes) keeps the state read back from the old actor. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/Physics3D/PxPhysicsAPI.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Transform;
class Rigidbody;
struct AnimatorMoveBuiltinData;

// The pose an interpolated body had before the last step; reset marks a
// pose set directly since then (no blend).
struct PhysicsInterpolationRecord
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf::identity();
    Rigidbody* body = nullptr;
    int32_t reset = 1;
};

class Rigidbody : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Rigidbody, Component, CLASS_Rigidbody)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum Constraints : int32_t
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezeRotation = 112,
    };
    enum Interpolation : uint8_t
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };
    // The script's force modes.
    enum ForceMode : int32_t
    {
        kForce = 0,
        kImpulse = 1,
        kVelocityChange = 2,
        kAcceleration = 5,
    };

    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    // Releases the actor if unregistering did not (an object freed without
    // being unregistered).
    ~Rigidbody() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A stored mass below 1e-7 is raised to it; a mass, drag or angular drag
    // that is not finite gets its default with a warning.
    void CheckConsistency() override;
    void Reset() override;
    uint32_t GetMessageInterest() const override { return kInterestTransformChanged; }
    // Re-tags the shapes' contact reports.
    void MessageInterestChanged(uint32_t mask) override;
    // Trigger pairs dropped without exit messages; the actor leaves the
    // scene (kept, unless the game object is being destroyed).
    void Deactivate(int32_t kind) override;
    // Releases the actor on the thread that unregisters it, never where the
    // object is freed (the batch-delete thread): colliders left on an active
    // game object create their shapes again without this body.
    void WillUnregister() override;

    // Creates the actor, or re-creates it when its membership of the scene
    // has to change.
    void Create(bool addToScene);
    void DestroyActor(bool reattachColliders);
    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }

    float GetMass() const;
    // Clamped to [1e-7, 1e9].
    void SetMass(float mass);
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetUseGravity(bool useGravity);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetInterpolation(uint8_t mode);
    uint8_t GetInterpolation() const { return m_Interpolate; }

    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetCenterOfMass(const Vector3f& position);
    Vector3f GetLocalCenterOfMass() const;
    void UpdateMassDistribution();
    void ApplyConstraints();

    // World space; components of frozen axes are zeroed.
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetSolverIterationCount(int32_t count);
    void SetSolverVelocityIterationCount(int32_t count);

    // The actor's global pose.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // Teleports.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    // SetPosition then SetRotation (the same checks, error and pose), with
    // one write of the actor's pose for a body that is not kinematic.
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Kinematic bodies move their target; others are placed at once.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void SyncPoseFromTransform();

    // Modes 1 (impulse), 2 (velocity change: impulse times the mass), 5
    // (acceleration: force times the mass), others a force. Nothing out of
    // the scene, for a zero vector or on a kinematic body.
    void AddForce(const Vector3f& force, int32_t mode);
    bool IsSleeping() const;
    void WakeUp();

    // "OnTransformChanged".
    void TransformChanged(uint32_t mask);
    // "OnAnimatorMoveBuiltin": root motion as a teleport (kinematic) or as
    // velocities that keep the body's own fall by the gravity weight.
    void AnimatorMove(AnimatorMoveBuiltinData& move);

    // For the manager.
    bool IsPoseFromTransform() const { return (m_PoseFromTransform & 1u) != 0; }
    PhysicsInterpolationRecord* GetInterpolationRecord() const { return m_InterpolationRecord; }
    int32_t GetDepthBucket() const { return m_DepthBucket; }
    void SetDepthBucket(int32_t bucket) { m_DepthBucket = bucket; }
    Transform* GetTransformPtr() const;

    static void RegisterClass();
    // Class start-up: the message handlers.
    static void InitializeClass();

private:
    void UpdateInterpolationRecord();
    void MoveKinematicTarget(const Vector3f* position, const Quaternionf* rotation);
    // The shapes of the actor with their colliders.
    void GetAttachedColliders(dynamic_array<class Collider*>& outColliders) const;
    void RecreateAttachedColliders();
    void UpdateDepth();

    physx::PxRigidDynamic* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InScene;
    bool m_AutoInertiaTensor;
    bool m_AutoCenterOfMass;
    bool m_UseGravity;
    bool m_IsKinematic;
    int32_t m_Constraints;
    int32_t m_CollisionDetection;
    int32_t m_AppliedCollisionDetection;
    bool m_DetectCollisions;
    uint8_t m_Interpolate;
    uint32_t m_PoseFromTransform;
    PhysicsInterpolationRecord* m_InterpolationRecord;
    int32_t m_DepthBucket;
};

// True for a rotation with finite components and |length - 1| < 0.01.
bool IsValidBodyRotation(const Quaternionf& rotation);
