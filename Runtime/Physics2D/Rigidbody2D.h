// Rigidbody2D (class 50): puts its game object under 2D physics through one
// Box2D body. Colliders attach their fixtures to the body, joints connect
// bodies, and Physics2DManager writes the body's pose back to the Transform
// after each step and interpolates it between steps.
//
// The component owns the body's mass (the mass rule below replaces the
// library's own reset after every call that would run it), the two freeze
// joints of its position constraints, three poses (A: previous step, B: last
// written to or read from the transform, C: current step) and the pending
// transform-driven moves (a one-step velocity drive that restores the
// body's own velocity afterwards).
//
// It has no enabled flag. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

class b2Body;
class b2Joint;
class Collider2D;
class Transform;
struct AnimatorMoveBuiltinData;

// What the joint and contact layers do for rigid bodies: when a body goes
// (its joint components drop their joints, by the deactivation code; its
// contact pairs are erased without reports) and when the joints attached to
// a body are rebuilt. With none installed there is nothing to do.
struct Rigidbody2DLinkHooks
{
    void (*destroyJoints)(Rigidbody2D& rigidbody, int32_t mode) = nullptr;
    void (*recreateJoints)(Rigidbody2D& rigidbody) = nullptr;
    void (*erasePairs)(Rigidbody2D& rigidbody) = nullptr;
};
const Rigidbody2DLinkHooks& GetRigidbody2DLinkHooks();
void SetRigidbody2DLinkHooks(const Rigidbody2DLinkHooks& hooks);

struct Physics2DPose
{
    Vector3f position;
    Quaternionf rotation;
};

// Cache-line aligned: the fields the manager's write-back touches every step
// share one line, so a body's write costs one line of it.
class alignas(64) Rigidbody2D : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Rigidbody2D, Component, CLASS_Rigidbody2D)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum Interpolation : uint8_t
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };
    enum SleepingMode : uint8_t
    {
        kNeverSleep = 0,
        kStartAwake = 1,
        kStartAsleep = 2,
    };
    enum Constraints : int32_t
    {
        kFreezePositionX = 1 << 1,
        kFreezePositionY = 1 << 2,
        kFreezeRotation = 1 << 4,
    };

    Rigidbody2D(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    uint32_t GetMessageInterest() const override;
    // Removes the body (its colliders move to another body or drop their
    // fixtures, the freeze joints go, then the body).
    void Deactivate(int32_t mode) override;

    b2Body* GetBody() const { return m_Body; }
    // Moves on whenever any rigid body gains or loses its library body: a
    // copy of GetBody kept elsewhere stays right while the count stands.
    static uint64_t GetBodyChanges() { return s_BodyChanges; }
    void CreateBodyIfMissing();

    // With auto-mass: the warning "Mass cannot be set on the rigid-body when
    // it is using auto-mass." and nothing else.
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    bool GetUseAutoMass() const { return m_UseAutoMass; }
    void SetUseAutoMass(bool useAutoMass) { m_UseAutoMass = useAutoMass; }
    void SetGravityScale(float scale);
    float GetGravityScale() const { return m_GravityScale; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetSleepingMode(uint8_t mode);
    uint8_t GetSleepingMode() const { return m_SleepingMode; }
    uint8_t GetInterpolate() const { return m_Interpolate; }
    void SetInterpolate(uint8_t mode);
    uint8_t GetCollisionDetection() const { return m_CollisionDetection; }
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);
    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }

    Vector2f GetPosition() const;
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    // Degrees per second.
    float GetAngularVelocity() const;
    void AddForce(const Vector2f& force);
    // True puts the body to sleep, false wakes it.
    void SetAwake(bool sleep);
    bool IsBodyActive() const;
    bool IsBodySleeping() const;
    // Wakes the body (colliders are refiltered by the collider layer).
    void RefilterColliders();
    void RecreateJointsOnBody();

    // The mass rule, applied after every library call that resets the mass.
    void ResetMassData();
    // How many times the mass rule ran on a body; for tests and diagnostics.
    uint32_t GetMassResetCount() const { return m_MassResetCount; }
    // The colliders whose fixtures hang on the body, each once, in fixture
    // order.
    void GetAttachedColliders(dynamic_array<Collider2D*>& outColliders) const;
    // Rebuilds the freeze joints (only destroys them when destroying).
    void ApplyConstraints(bool destroying);

    // One-step velocity drives toward a target.
    void MovePosition(const Vector2f& target);
    void MoveRotation(float targetAngle);
    // Restores what a pending move saved (the manager, after each step).
    void FinishPendingMoves();
    bool IsLinearMovePending() const { return m_LinearMovePending; }
    bool IsAngularMovePending() const { return m_AngularMovePending; }

    // "OnTransformChanged".
    void OnTransformChanged(uint32_t changeMask);
    // "OnAnimatorMoveBuiltin": root motion as a teleport (kinematic) or as
    // velocities that keep the body's own fall by the gravity weight.
    void OnAnimatorMoveBuiltin(AnimatorMoveBuiltinData& move);

    // The game object's own active rigid body unless excluded, else the
    // nearest such one of its ancestors.
    static Rigidbody2D* FindRigidbody2D(GameObject* gameObject, const Rigidbody2D* excluded);

    // The world went with its bodies and joints: drop the pointers.
    void ForgetBodyOfDestroyedWorld();

    // For the manager.
    Transform* GetTransformPtr() const;
    // GetTransformPtr, kept while no component list and no component's game
    // object changed (GameObject::GetComponentListsVersion).
    Transform* GetCachedTransformPtr();
    // The cached pointer as it stands, or null while it may be stale (for
    // reads ahead of the write-back that only warm memory).
    Transform* PeekCachedTransformPtr() const;
    Physics2DListNode& GetDepthNode() { return m_DepthNode; }
    Physics2DListNode& GetInterpolationNode() { return m_InterpolationNode; }
    int32_t GetDepthListIndex() const { return m_DepthListIndex; }
    void SetDepthListIndex(int32_t index) { m_DepthListIndex = index; }
    Physics2DPose& GetPoseA() { return m_PoseA; }
    Physics2DPose& GetPoseB() { return m_PoseB; }
    Physics2DPose& GetPoseC() { return m_PoseC; }
    bool IsWritingTransform() const { return m_WritingTransform; }
    void SetWritingTransform(bool writing) { m_WritingTransform = writing; }
    bool IsInterpolationPoseValid() const { return m_InterpolationPoseValid; }
    void SetInterpolationPoseValid(bool valid) { m_InterpolationPoseValid = valid; }
    Vector2f GetSavedLinearVelocity() const { return m_SavedLinearVelocity; }

    static void RegisterClass();
    // Class start-up: the message handlers.
    static void InitializeClass();
    static void CleanupClass() {}

private:
    static inline uint64_t s_BodyChanges = 0;
    void DestroyBody(int32_t mode);
    void ResetPoses();
    void CancelPendingLinearMove();
    void CancelPendingAngularMove();

    // Run time: the library body (the contact pass's awake test) and the
    // transform kept for the manager.
    b2Body* m_Body;
    Transform* m_CachedTransform;
    uint64_t m_CachedTransformVersion;
    // Written by every step's write-back of an awake body, and all it reads
    // of the component besides the manager's own copy of the body: one
    // cache line.
    alignas(64) Physics2DPose m_PoseC;
    Physics2DPose m_PoseB;
    bool m_WritingTransform;
    bool m_LinearMovePending;
    bool m_AngularMovePending;

    // Serialized.
    bool m_UseAutoMass;
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;
    int32_t m_Constraints;

    // Run time.
    b2Joint* m_FreezeXJoint;
    b2Joint* m_FreezeYJoint;
    Physics2DListNode m_DepthNode;
    Physics2DListNode m_InterpolationNode;
    int32_t m_DepthListIndex;
    Physics2DPose m_PoseA;
    Vector2f m_SavedLinearVelocity;
    float m_SavedAngularVelocity;
    bool m_InterpolationPoseValid;
    uint32_t m_MassResetCount;
};
