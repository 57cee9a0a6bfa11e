/*
 * Keeps a hinge's motor and limits in degrees and passes them to a Box2D revolute joint in
 * radians, both when the joint is built and when a setter runs while one is live. The setters
 * clamp and store first, so a hinge without a joint holds its values until CreateJoint reads them.
 * DestroyJoint and CreateJoint share the saved reference angle: what the first stores, the second
 * hands to the next joint. That angle is not serialized, so a newly constructed hinge measures it
 * from its bodies.
 */
#include "Runtime/Physics2D/HingeJoint2D.h"

#include <algorithm>
#include <box2d/b2_body.h>
#include <box2d/b2_revolute_joint.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kHingeDegreesToRadians = 0.017453292f;
constexpr float kHingeLimit = 1e6f;
// Tested as a bit: mode 0x10 passes, mode 4 does not.
constexpr AwakeFromLoadMode kHingeAwakeAnimatedProperty = 0x10;

float ClampHinge(float value, float low, float high)
{
    // A NaN fails both tests and stays; the library then refuses nothing
    // more than it would.
    return std::min(std::max(value, low), high);
}

JointMotor2D ClampedMotor(const JointMotor2D& motor)
{
    JointMotor2D clamped;
    clamped.m_MotorSpeed = ClampHinge(motor.m_MotorSpeed, -kHingeLimit, kHingeLimit);
    clamped.m_MaximumMotorForce = ClampHinge(motor.m_MaximumMotorForce, 0.0f, kHingeLimit);
    return clamped;
}

// Clamps each angle on its own and does not order the pair: 90 and -90 stay as given, so code that
// hands them to Box2D has to sort them.
JointAngleLimits2D ClampedLimits(const JointAngleLimits2D& limits)
{
    JointAngleLimits2D clamped;
    clamped.m_LowerAngle = ClampHinge(limits.m_LowerAngle, -kHingeLimit, kHingeLimit);
    clamped.m_UpperAngle = ClampHinge(limits.m_UpperAngle, -kHingeLimit, kHingeLimit);
    return clamped;
}
}  // namespace

HingeJoint2D::HingeJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_UseMotor(false), m_UseLimits(false), m_ReferenceAngle(0.0f),
      m_ReferenceAngleValid(false)
{
}

HingeJoint2D::~HingeJoint2D() = default;

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    // The order of these calls, with the alignment after each lone bool, is the stored layout.
    Super::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)

void HingeJoint2D::RegisterClass()
{
    RegisterObjectClass<HingeJoint2D>(true);
}

void HingeJoint2D::Reset()
{
    Super::Reset();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_AngleLimits = JointAngleLimits2D();
}

void HingeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer writes the fields directly, past the setters, so the ranges are enforced again
    // here. The two switches stay as they were.
    m_Motor = ClampedMotor(m_Motor);
    m_AngleLimits = ClampedLimits(m_AngleLimits);
}

void HingeJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kHingeAwakeAnimatedProperty) == 0)
        return;
    // SetMotor and SetLimits turn their switches on, so both are read first and put back last.
    // Otherwise a hinge with its motor off would leave this call with it on.
    const bool useMotor = m_UseMotor;
    const bool useLimits = m_UseLimits;
    SetMotor(m_Motor);
    SetLimits(m_AngleLimits);
    SetUseMotor(useMotor);
    SetUseLimits(useLimits);
}

void HingeJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2Body* bodyA = OwnBody();
    b2Body* bodyB = ConnectedBodyOrGround();
    if (bodyA == nullptr || bodyB == nullptr)
        return;

    b2RevoluteJointDef def;
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.m_MotorSpeed * kHingeDegreesToRadians;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    def.enableLimit = m_UseLimits;
    // Box2D expects lower <= upper: a stored 90 and -90 become about -1.571 and 1.571 radians.
    def.lowerAngle = std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kHingeDegreesToRadians;
    def.upperAngle = std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kHingeDegreesToRadians;
    // A saved angle keeps the hinge's zero where it was. Without one the present pose becomes
    // zero: B at 0.5 and A at 0 give 0.5.
    def.referenceAngle = m_ReferenceAngleValid ? m_ReferenceAngle : bodyB->GetAngle() - bodyA->GetAngle();
    Vector2f localA, localB;
    ConfigureAnchors(bodyA, bodyB, localA, localB);
    def.localAnchorA.Set(localA.x, localA.y);
    def.localAnchorB.Set(localB.x, localB.y);
    FinishCreation(def, bodyA, bodyB);
}

void HingeJoint2D::DestroyJoint(bool connectedBodyChanged)
{
    if (connectedBodyChanged)
        m_ReferenceAngleValid = false;
    else if (m_Joint != nullptr)
    {
        // Must be read while the joint still exists, so before the base call. With no live joint,
        // an angle saved earlier is kept.
        m_ReferenceAngle = static_cast<b2RevoluteJoint*>(m_Joint)->GetReferenceAngle();
        m_ReferenceAngleValid = true;
    }
    Super::DestroyJoint(connectedBodyChanged);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = ClampedMotor(motor);
    m_UseMotor = true;
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kHingeDegreesToRadians);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void HingeJoint2D::SetUseMotor(bool useMotor)
{
    m_UseMotor = useMotor;
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
        joint->EnableMotor(useMotor);
}

void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    m_AngleLimits = ClampedLimits(limits);
    m_UseLimits = true;
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
    {
        joint->EnableLimit(true);
        joint->SetLimits(std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kHingeDegreesToRadians,
                         std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kHingeDegreesToRadians);
    }
}

void HingeJoint2D::SetUseLimits(bool useLimits)
{
    m_UseLimits = useLimits;
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
        joint->EnableLimit(useLimits);
}
