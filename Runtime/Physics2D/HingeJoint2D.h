// HingeJoint2D (class 233): a Box2D revolute joint about the anchor, with an
// optional motor and optional angle limits (degrees, applied as the smaller
// to the larger). The reference angle is kept across a disable and enable
// and computed afresh for a new connected body.
#pragma once

#include "Runtime/Physics2D/Joint2D.h"

// Degrees per second and the largest torque the motor may apply.
struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;

    static const char* GetTypeString() { return "JointMotor2D"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

// Degrees.
struct JointAngleLimits2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;

    static const char* GetTypeString() { return "JointAngleLimits2D"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

class HingeJoint2D : public AnchoredJoint2D
{
    QUARN_DECLARE_OBJECT_CLASS(HingeJoint2D, AnchoredJoint2D, CLASS_HingeJoint2D)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    HingeJoint2D(MemoryLabel label, ObjectCreationMode mode);
    ~HingeJoint2D() override;

    // Animated properties (mode bit 0x10) re-apply the motor and the limits.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Motor speed to [-1e6, 1e6], motor force to [0, 1e6], both limit angles
    // to [-1e6, 1e6].
    void CheckConsistency() override;
    void Reset() override;

    void CreateJoint() override;
    // Saves the live joint's reference angle first, or forgets the saved one
    // when the connected body changed.
    void DestroyJoint(bool connectedBodyChanged) override;

    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool useMotor);
    const JointAngleLimits2D& GetLimits() const { return m_AngleLimits; }
    void SetLimits(const JointAngleLimits2D& limits);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool useLimits);

    // The saved reference angle (radians) and whether it is valid.
    bool HasSavedReferenceAngle() const { return m_ReferenceAngleValid; }
    float GetSavedReferenceAngle() const { return m_ReferenceAngle; }

    static void RegisterClass();

private:
    bool m_UseMotor;
    JointMotor2D m_Motor;
    bool m_UseLimits;
    JointAngleLimits2D m_AngleLimits;

    float m_ReferenceAngle;
    bool m_ReferenceAngleValid;
};
