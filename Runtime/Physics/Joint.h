// Joint (class 57, abstract) ties the Rigidbody of its own game object to a
// second body (m_ConnectedBody) or to the world, through one kit joint whose
// two frames (anchor and axis in each body's actor space, the hinge axis as
// their X axis) it keeps in step with its settings, and hands the kit its
// break limits. HingeJoint (class 59) is the system's only kind: a rotation
// about one axis with angle limits, a motor and a spring, on the kit's
// revolute joint, or on the six-axis joint with a twist drive when the
// spring is used without the motor.
//
// A joint on a game object without a Rigidbody makes no kit joint and says
// so once. When the kit breaks a joint the physics manager stores the force,
// sends "OnJointBreak" and destroys the component. A broken kit joint
// ignores every setting. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/Physics3D/PxPhysicsAPI.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Rigidbody;
class Transform;

namespace Quarn
{
// Angles in degrees.
struct JointLimits
{
    float min = 0.0f;
    float max = 0.0f;
    float bounciness = 0.0f;
    float bounceMinVelocity = 0.2f;
    float contactDistance = 0.0f;
};

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;
};

struct JointMotor
{
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int32_t freeSpin = 0;
};

// The clamps of stored and set values (L = 3.4028233e38, one step below the
// largest float): limits to [-L, L] with max below min swapped and the
// bounce values and contact distance to [0, L]; the motor's velocity to
// [-L, L] and force to [0, L]; the spring and damper to [0, L], the target
// to [-180, 180].
JointLimits ClampJointLimits(JointLimits limits);
JointMotor ClampJointMotor(JointMotor motor);
JointSpring ClampJointSpring(JointSpring spring);

class Joint : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Joint, Component, CLASS_Joint)
public:
    enum : int32_t
    {
        kUpdateRotation = 1,
        kUpdatePosition = 2,
    };

    Joint(MemoryLabel label, ObjectCreationMode mode);
    ~Joint() override;

    // Creates the kit joint when the game object is active, else releases it.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A connected body that is the own game object's body is dropped.
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t kind) override;

    // "It is illegal for a joint to connect a rigid body to itself." for the
    // own body (the old one kept); then, when active, the kit joint anew.
    void SetConnectedBody(PPtr<Rigidbody> body);
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetAxis(const Vector3f& axis);
    const Vector3f& GetAxis() const { return m_Axis; }
    void SetAnchor(const Vector3f& anchor);
    const Vector3f& GetAnchor() const { return m_Anchor; }
    void SetConnectedAnchor(const Vector3f& anchor);
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    void SetAutoConfigureConnectedAnchor(bool automatic);
    void SetEnableCollision(bool enable);
    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnablePreprocessing(bool enable);
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    float GetBreakMagnitude() const { return m_BreakMagnitude; }
    void SetBreakMagnitude(float magnitude) { m_BreakMagnitude = magnitude; }

    // The anchor, the axis ((0, 0, 0) acts as (1, 0, 0)) and a normal to it,
    // in world space.
    void GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    Vector3f GetConnectedAnchorWorld(bool autoConfigure);
    void UpdateFrames(int32_t flags);
    void DestroyKitJoint();
    // The kit constraint's current force and torque.
    void GetConstraintForce(Vector3f& linear, Vector3f& angular) const;
    bool IsBroken() const;
    physx::PxJoint* GetKitJoint() const { return m_Joint; }

    virtual void Create() = 0;
    virtual void SetupAxes(int32_t flags) = 0;

    static void RegisterClass();

    template<class TransferFunction>
    void TransferFirstGroup(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferLastGroup(TransferFunction& transfer);

protected:
    Rigidbody* GetOwnBody() const;
    Rigidbody* GetConnectedRigidbody() const;
    Transform* GetOwnTransform() const;
    void ApplyCommonSettings();
    void WakeActors();

    physx::PxJoint* m_Joint;
    PPtr<Rigidbody> m_ConnectedBody;
    Vector3f m_Anchor;
    Vector3f m_ConnectedAnchor;
    Vector3f m_Axis;
    float m_BreakMagnitude;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision;
    bool m_EnablePreprocessing;
    bool m_AutoConfigureConnectedAnchor;
    bool m_FramesDirty;
    bool m_ReportedNoBody;
};

class HingeJoint : public Joint
{
    QUARN_DECLARE_OBJECT_CLASS(HingeJoint, Joint, CLASS_HingeJoint)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    HingeJoint(MemoryLabel label, ObjectCreationMode mode);
    ~HingeJoint() override;

    void CheckConsistency() override;
    void Create() override;
    void SetupAxes(int32_t flags) override;

    void SetLimits(const JointLimits& limits);
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetUseLimits(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetSpring(const JointSpring& spring);
    void SetUseSpring(bool use);
    void SetMotor(const JointMotor& motor);
    void SetUseMotor(bool use);
    bool UsesSixAxisJoint() const { return m_UseD6; }
    // The kit's (lower, upper) angles in radians of the limits.
    static void KitLimitAngles(const JointLimits& limits, float& lower, float& upper);
    // The kit limit's contact distance for the limits.
    static float KitContactDistance(const JointLimits& limits);

    static void RegisterClass();

private:
    void ApplyLimitSwitch();
    void ApplyLimitValues();

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits;
    bool m_UseMotor;
    bool m_UseSpring;
    bool m_UseD6;
};
}  // namespace Quarn
