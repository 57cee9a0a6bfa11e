/*
 * Keeps a hinge between a rigid body and another one, or the world, as a kit joint built from
 * serialized settings. Setters store their value first and then update or rebuild the kit joint if
 * there is one, so the fields hold the settings while none exists. Create chooses a revolute or a
 * D6 joint, applies limits and drive, and ends in ApplyCommonSettings, which settles actors and
 * local frames. Hinge angles are degrees in the fields and negated radians in the kit. A broken
 * kit joint is left alone until DestroyKitJoint releases it.
 */
#include "Runtime/Physics/Joint.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace physx;

namespace Quarn
{
namespace
{
constexpr TransferMetaFlags kJointHideFlags = 0x800;
constexpr TransferMetaFlags kJointVectorFlags = 0x800 | 0x200000;
// Just below kLargestFloat, so a clamped setting is always finite and never equals the number
// passed to the kit for an unlimited force.
constexpr float kJointLimitMax = 3.4028233e38f;
constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// Keeps limit angles short of a half turn to either side.
constexpr float kHingeLimitDegrees = 177.0f;

// Lets a transfer treat a plain JointLimits as a nested record. It only borrows the settings
// through value, so they must outlive the transfer. The two wrappers after it work the same way.
struct JointLimitsField
{
    static const char* GetTypeString() { return "JointLimits"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->min, "min", kJointHideFlags);
        transfer.Transfer(value->max, "max", kJointHideFlags);
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        {
            // The older form kept a bounce for each end: the larger one holds
            // when the stored record has no bounciness.
            const float kAbsent = -1.0f;
            // A field missing from the stored record leaves its variable at -1, which is how
            // absence is noticed. An old record with minBounce 0.2 and maxBounce 0.5 gives
            // bounciness 0.5; a record with none of the three leaves the present value as it is.
            float bounciness = kAbsent, minBounce = kAbsent, maxBounce = kAbsent;
            transfer.Transfer(bounciness, "bounciness", kJointHideFlags);
            transfer.Transfer(minBounce, "minBounce");
            transfer.Transfer(maxBounce, "maxBounce");
            if (bounciness != kAbsent)
                value->bounciness = bounciness;
            else if (minBounce != kAbsent || maxBounce != kAbsent)
                value->bounciness = std::max({minBounce, maxBounce, 0.0f});
        }
        else
            transfer.Transfer(value->bounciness, "bounciness", kJointHideFlags);
        transfer.Transfer(value->bounceMinVelocity, "bounceMinVelocity", kJointHideFlags);
        transfer.Transfer(value->contactDistance, "contactDistance", kJointHideFlags);
    }
    JointLimits* value;
};

struct JointSpringField
{
    static const char* GetTypeString() { return "JointSpring"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->spring, "spring", kJointHideFlags);
        transfer.Transfer(value->damper, "damper", kJointHideFlags);
        transfer.Transfer(value->targetPosition, "targetPosition", kJointHideFlags);
    }
    JointSpring* value;
};

struct JointMotorField
{
    static const char* GetTypeString() { return "JointMotor"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->targetVelocity, "targetVelocity", kJointHideFlags);
        transfer.Transfer(value->force, "force");
        transfer.Transfer(value->freeSpin, "freeSpin", 0x100);
    }
    JointMotor* value;
};

// std::clamp would let a NaN through, as each comparison with it is false. A NaN becomes the value
// in the range nearest to 0 instead: 0 for -180 to 180, or low when the whole range is positive.
float ClampTo(float value, float low, float high)
{
    if (std::isnan(value))
        return low > 0.0f ? low : (high < 0.0f ? high : 0.0f);
    return std::clamp(value, low, high);
}

void WakeBodyActor(Rigidbody* body)
{
    if (body != nullptr)
        body->WakeUp();
}

// The rotation whose X and Y axes are a and n.
PxQuat FrameRotation(const Vector3f& a, const Vector3f& n)
{
    // a and n must be unit vectors at right angles. Their cross product is then the third column
    // of a right-handed rotation, and the matrix can be turned into a quaternion.
    const Vector3f c = Cross(a, n);
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = a.x, m.Get(1, 0) = a.y, m.Get(2, 0) = a.z;
    m.Get(0, 1) = n.x, m.Get(1, 1) = n.y, m.Get(2, 1) = n.z;
    m.Get(0, 2) = c.x, m.Get(1, 2) = c.y, m.Get(2, 2) = c.z;
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return ToPx(NormalizeSafe(q));
}
}  // namespace

JointLimits ClampJointLimits(JointLimits limits)
{
    limits.min = ClampTo(limits.min, -kJointLimitMax, kJointLimitMax);
    limits.max = ClampTo(limits.max, -kJointLimitMax, kJointLimitMax);
    // Done after the clamping, so neither value is a NaN and the comparison can be relied on. A
    // min of 90 with a max of 0 becomes 0 to 90, and later code can count on min <= max.
    if (limits.max < limits.min)
        std::swap(limits.min, limits.max);
    // Only the lower end matters in practice here: values above 1 are kept and are cut to 1 when
    // the limit goes to the kit.
    limits.bounciness = ClampTo(limits.bounciness, 0.0f, kJointLimitMax);
    limits.bounceMinVelocity = ClampTo(limits.bounceMinVelocity, 0.0f, kJointLimitMax);
    limits.contactDistance = ClampTo(limits.contactDistance, 0.0f, kJointLimitMax);
    return limits;
}

JointMotor ClampJointMotor(JointMotor motor)
{
    motor.targetVelocity = ClampTo(motor.targetVelocity, -kJointLimitMax, kJointLimitMax);
    motor.force = ClampTo(motor.force, 0.0f, kJointLimitMax);
    return motor;
}

JointSpring ClampJointSpring(JointSpring spring)
{
    spring.spring = ClampTo(spring.spring, 0.0f, kJointLimitMax);
    spring.damper = ClampTo(spring.damper, 0.0f, kJointLimitMax);
    spring.targetPosition = ClampTo(spring.targetPosition, -180.0f, 180.0f);
    return spring;
}

// ---------------------------------------------------------------------------
// Joint

Joint::Joint(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_Joint(nullptr),
      m_Anchor(0.0f, 0.0f, 0.0f),
      m_ConnectedAnchor(0.0f, 0.0f, 0.0f),
      m_Axis(1.0f, 0.0f, 0.0f),
      m_BreakMagnitude(0.0f),
      m_BreakForce(INFINITY),
      m_BreakTorque(INFINITY),
      m_EnableCollision(false),
      m_EnablePreprocessing(true),
      m_AutoConfigureConnectedAnchor(true),
      m_FramesDirty(true),
      m_ReportedNoBody(false)
{
}

Joint::~Joint()
{
    DestroyKitJoint();
}

// The shared fields are split in two groups because a derived class stores its own fields between
// them. The order of the calls is the order of the stored data.
template<class TransferFunction>
void Joint::TransferFirstGroup(TransferFunction& transfer)
{
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kJointHideFlags);
    StoredVector3f anchor{&m_Anchor}, axis{&m_Axis}, connected{&m_ConnectedAnchor};
    transfer.Transfer(anchor, "m_Anchor", kJointVectorFlags);
    transfer.Transfer(axis, "m_Axis", kJointVectorFlags);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", kJointHideFlags);
    // Pads after the one-byte flag, so that the vector that follows starts aligned.
    transfer.Align();
    transfer.Transfer(connected, "m_ConnectedAnchor", kJointVectorFlags);
}

template<class TransferFunction>
void Joint::TransferLastGroup(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
}

void Joint::RegisterClass()
{
    RegisterAbstractObjectClass<Joint>();
}

Transform* Joint::GetOwnTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

Rigidbody* Joint::GetOwnBody() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Rigidbody*>(gameObject->GetComponentExactClass(CLASS_Rigidbody))
                                 : nullptr;
}

Rigidbody* Joint::GetConnectedRigidbody() const
{
    return m_ConnectedBody.Dereference();
}

// False without a kit joint, so Create goes on and makes one. Once it is true, Create and the
// setters leave the kit joint as it is.
bool Joint::IsBroken() const
{
    return m_Joint != nullptr && m_Joint->getConstraintFlags().isSet(PxConstraintFlag::eBROKEN);
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // Create also serves a joint that already exists: it replaces the kit joint with one made from
    // the newly loaded fields.
    if (gameObject != nullptr && gameObject->IsActive())
        Create();
    else
        DestroyKitJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* connected = GetConnectedRigidbody();
    // Loaded data can name the joint's own body, which SetConnectedBody would refuse; here the
    // reference is dropped without a message.
    if (connected != nullptr && connected == GetOwnBody())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::Deactivate(int32_t kind)
{
    Super::Deactivate(kind);
    DestroyKitJoint();
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (body != m_ConnectedBody)
    {
        Rigidbody* own = GetOwnBody();
        // A refused body leaves the former connection in place. Create still runs below, with that
        // former body.
        if (own != nullptr && body.Dereference() == own)
            LogFormat(kLogModeError, 0, "It is illegal for a joint to connect a rigid body to itself.");
        else
            m_ConnectedBody = body;
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        Create();
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    SetupAxes(kUpdateRotation);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    SetupAxes(kUpdatePosition);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    SetupAxes(kUpdatePosition);
}

void Joint::SetAutoConfigureConnectedAnchor(bool automatic)
{
    m_AutoConfigureConnectedAnchor = automatic;
    SetupAxes(kUpdateRotation | kUpdatePosition);
}

void Joint::SetEnableCollision(bool enable)
{
    m_EnableCollision = enable;
    // The flag is stored in any case; without a live kit joint it waits for ApplyCommonSettings,
    // which sets it when the next one is made.
    if (m_Joint != nullptr && !IsBroken())
        m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, enable);
}

void Joint::SetEnablePreprocessing(bool enable)
{
    m_EnablePreprocessing = enable;
    if (m_Joint == nullptr || IsBroken())
        return;
    // The kit's flag has the opposite sense, hence the negation. With preprocessing off, the small
    // response threshold is set as well; turning it on again puts the threshold back to 0.
    m_Joint->setConstraintFlag(PxConstraintFlag::eDISABLE_PREPROCESSING, !enable);
    if (PxConstraint* constraint = m_Joint->getConstraint())
        constraint->setMinResponseThreshold(enable ? 0.0f : 1e-8f);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes force and torque in one call, so a change of either goes through
    // ApplyCommonSettings, which sends both.
    if (m_Joint != nullptr && !IsBroken())
        ApplyCommonSettings();
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr && !IsBroken())
        ApplyCommonSettings();
}

void Joint::GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Transform* transform = GetOwnTransform();
    Vector3f a = m_Axis;
    // An axis shorter than about 0.003 (the square root of 1e-5) has no usable direction, so the X
    // axis stands in. m_Axis itself is not changed.
    if (SqrMagnitude(a) < 1e-5f)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    anchor = transform != nullptr ? transform->TransformPoint(m_Anchor) : m_Anchor;
    Vector3f n = Cross(a, m_Anchor);
    // Makes both vectors unit length and perpendicular, as FrameRotation requires.
    OrthoNormalize(&a, &n);
    axis = transform != nullptr ? transform->TransformDirection(a) : a;
    normal = transform != nullptr ? transform->TransformDirection(n) : n;
}

// With autoConfigure this also overwrites m_ConnectedAnchor, so that both anchors meet at one
// world point. For an unrotated, unscaled object at (5, 0, 0) with anchor (0, 1, 0), it becomes
// (5, 1, 0) without a connected body, and (3, 1, 0) with one at (2, 0, 0). Without a connected
// body the anchor is a world position.
Vector3f Joint::GetConnectedAnchorWorld(bool autoConfigure)
{
    Rigidbody* connected = GetConnectedRigidbody();
    Transform* connectedTransform = connected != nullptr ? connected->GetTransformPtr() : nullptr;
    if (autoConfigure)
    {
        Transform* own = GetOwnTransform();
        const Vector3f world = own != nullptr ? own->TransformPoint(m_Anchor) : m_Anchor;
        if (connectedTransform != nullptr)
        {
            m_ConnectedAnchor = connectedTransform->InverseTransformPoint(world);
            return connectedTransform->TransformPoint(m_ConnectedAnchor);
        }
        m_ConnectedAnchor = world;
        return world;
    }
    return connectedTransform != nullptr ? connectedTransform->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::UpdateFrames(int32_t flags)
{
    if (m_Joint == nullptr)
        return;
    Vector3f anchor, axis, normal;
    GetWorldFrame(anchor, axis, normal);
    const Vector3f connectedWorld = GetConnectedAnchorWorld(m_AutoConfigureConnectedAnchor);
    Transform* own = GetOwnTransform();
    Rigidbody* connected = GetConnectedRigidbody();
    Transform* other = connected != nullptr ? connected->GetTransformPtr() : nullptr;

    // Starts from the present pose, so that a call with only one of the two flags keeps the other
    // half.
    PxTransform frame0 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR0);
    if (own != nullptr)
    {
        const Quaternionf inverse = Inverse(NormalizeSafe(own->GetRotation()));
        // Kit actors have no scale, so the world offset is only turned back, not divided by the
        // scale. An anchor of (0, 0.5, 0) on an object scaled by 2 ends up at (0, 1, 0) here.
        if ((flags & kUpdatePosition) != 0)
            frame0.p = ToPx(RotateVectorByQuat(inverse, anchor - own->GetPosition()));
        if ((flags & kUpdateRotation) != 0)
            frame0.q = FrameRotation(RotateVectorByQuat(inverse, axis), RotateVectorByQuat(inverse, normal));
    }
    m_Joint->setLocalPose(PxJointActorIndex::eACTOR0, frame0);

    PxTransform frame1 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR1);
    if (other != nullptr)
    {
        const Quaternionf inverse = Inverse(NormalizeSafe(other->GetRotation()));
        if ((flags & kUpdatePosition) != 0)
            frame1.p = ToPx(RotateVectorByQuat(inverse, connectedWorld - other->GetPosition()));
        // Built from the same world axis and normal as frame0, so the present pose of the two
        // bodies becomes angle 0 of the hinge.
        if ((flags & kUpdateRotation) != 0)
            frame1.q = FrameRotation(RotateVectorByQuat(inverse, axis), RotateVectorByQuat(inverse, normal));
    }
    else
    {
        if ((flags & kUpdatePosition) != 0)
            frame1.p = ToPx(connectedWorld);
        if ((flags & kUpdateRotation) != 0)
            frame1.q = FrameRotation(axis, normal);
    }
    m_Joint->setLocalPose(PxJointActorIndex::eACTOR1, frame1);
}

void Joint::WakeActors()
{
    WakeBodyActor(GetOwnBody());
    WakeBodyActor(GetConnectedRigidbody());
}

// Clears userData before the release, so the kit joint no longer points to this object. Marking
// the frames dirty makes the next kit joint compute them from the transforms, and waking the
// bodies lets them react to the lost constraint.
void Joint::DestroyKitJoint()
{
    if (m_Joint != nullptr)
    {
        m_Joint->userData = nullptr;
        m_Joint->release();
        m_Joint = nullptr;
        m_FramesDirty = true;
        WakeActors();
    }
    m_BreakMagnitude = 0.0f;
}

void Joint::GetConstraintForce(Vector3f& linear, Vector3f& angular) const
{
    // The outputs are zero when there is no kit joint or constraint to ask.
    linear = angular = Vector3f(0.0f, 0.0f, 0.0f);
    if (m_Joint == nullptr || m_Joint->getConstraint() == nullptr)
        return;
    PxVec3 l, a;
    m_Joint->getConstraint()->getForce(l, a);
    linear = FromPx(l);
    angular = FromPx(a);
}

void Joint::ApplyCommonSettings()
{
    if (m_Joint == nullptr || IsBroken())
        return;
    // Infinity, the default, means unbreakable; the kit gets the largest finite float for it.
    m_Joint->setBreakForce(std::isinf(m_BreakForce) ? kLargestFloat : m_BreakForce,
                           std::isinf(m_BreakTorque) ? kLargestFloat : m_BreakTorque);
    m_Joint->userData = this;
    SetEnablePreprocessing(m_EnablePreprocessing);
    m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
    m_Joint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION, IsVisualDebuggerConnected());
    PxRigidActor* actor0 = nullptr;
    PxRigidActor* actor1 = nullptr;
    m_Joint->getActors(actor0, actor1);
    bool changed = false;
    if (Rigidbody* own = GetOwnBody())
    {
        // The body's actor may have been made anew since the joint was built. It is brought up to
        // date first, then compared with the actor the joint holds.
        own->Create(true);
        own->SyncPoseFromTransform();
        if (own->GetActor() != actor0)
        {
            actor0 = own->GetActor();
            changed = true;
        }
    }
    PxRigidActor* wanted = nullptr;
    Rigidbody* connected = GetConnectedRigidbody();
    // A connected body counts only while its game object is active; otherwise the second actor is
    // null.
    if (connected != nullptr && connected->GetGameObjectPtr() != nullptr && connected->GetGameObjectPtr()->IsActive())
    {
        connected->Create(true);
        connected->SyncPoseFromTransform();
        wanted = connected->GetActor();
    }
    if (wanted != actor1 || changed)
    {
        m_Joint->setActors(actor0, wanted);
        UpdateFrames(kUpdateRotation | kUpdatePosition);
    }
    // Frames are computed only when marked dirty. Doing it at each call would make the bodies'
    // present angle the new zero whenever a break force is set.
    if (m_FramesDirty)
    {
        UpdateFrames(kUpdateRotation | kUpdatePosition);
        m_FramesDirty = false;
    }
}

// ---------------------------------------------------------------------------
// HingeJoint

HingeJoint::HingeJoint(MemoryLabel label, ObjectCreationMode mode)
    : Joint(label, mode), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false), m_UseD6(false)
{
}

HingeJoint::~HingeJoint() = default;

// The calls fix the layout of the stored data: each flag is followed by padding and then by the
// settings it switches, all between the two groups of the base class.
template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferFirstGroup(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    JointSpringField spring{&m_Spring};
    transfer.Transfer(spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    JointMotorField motor{&m_Motor};
    transfer.Transfer(motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    JointLimitsField limits{&m_Limits};
    transfer.Transfer(limits, "m_Limits");
    TransferLastGroup(transfer);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)

void HingeJoint::RegisterClass()
{
    RegisterObjectClass<HingeJoint>(true);
}

void HingeJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor = ClampJointMotor(m_Motor);
    m_Limits = ClampJointLimits(m_Limits);
    m_Spring = ClampJointSpring(m_Spring);
}

// The kit turns the other way, so the signs change and the ends trade places. A min of 0 and a max
// of 90 give lower = -1.571 and upper = 0. Limits that both lie beyond 177 come out equal.
void HingeJoint::KitLimitAngles(const JointLimits& limits, float& lower, float& upper)
{
    lower = -std::clamp(limits.max, -kHingeLimitDegrees, kHingeLimitDegrees) * kDegreesToRadians;
    upper = -std::clamp(limits.min, -kHingeLimitDegrees, kHingeLimitDegrees) * kDegreesToRadians;
}

float HingeJoint::KitContactDistance(const JointLimits& limits)
{
    float lower = 0.0f, upper = 0.0f;
    KitLimitAngles(limits, lower, upper);
    const float range = upper - lower;
    // The stored distance is in degrees and is held within the width of the limits; the inner max
    // keeps the bounds of clamp in order.
    const float d = std::clamp(limits.contactDistance * kDegreesToRadians, 0.0f, std::max(range, 0.0f));
    const float base = limits.contactDistance > 0.0f ? d : std::min(0.49f * range, 0.1f);
    return limits.bounciness > 0.0f ? 1e-5f : std::max(base, 0.2f);
}

void HingeJoint::ApplyLimitSwitch()
{
    if (m_Joint == nullptr || IsBroken())
        return;
    if (m_UseD6)
    {
        PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
        PxD6Motion::Enum motion = PxD6Motion::eFREE;
        if (m_UseLimits)
        {
            float lower = 0.0f, upper = 0.0f;
            KitLimitAngles(m_Limits, lower, upper);
            // A range of zero width is locked, as a limited axis needs some room between its ends.
            motion = lower == upper ? PxD6Motion::eLOCKED : PxD6Motion::eLIMITED;
        }
        d6->setMotion(PxD6Axis::eTWIST, motion);
    }
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, m_UseLimits);
    WakeActors();
}

void HingeJoint::ApplyLimitValues()
{
    // Does nothing while limits are off, so m_UseLimits has to be set before the call. The values
    // stay in m_Limits until then.
    if (m_Joint == nullptr || IsBroken() || !m_UseLimits)
        return;
    float lower = 0.0f, upper = 0.0f;
    KitLimitAngles(m_Limits, lower, upper);
    PxJointAngularLimitPair limit(lower, upper, KitContactDistance(m_Limits));
    // The kit's restitution runs from 0 to 1, while the stored bounciness has no such upper bound.
    limit.restitution = std::min(m_Limits.bounciness, 1.0f);
    limit.bounceThreshold = m_Limits.bounceMinVelocity;
    if (m_UseD6)
    {
        PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
        d6->setMotion(PxD6Axis::eTWIST, lower == upper ? PxD6Motion::eLOCKED : PxD6Motion::eLIMITED);
        if (lower != upper)
            d6->setTwistLimit(limit);
    }
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setLimit(limit);
    WakeActors();
}

void HingeJoint::Create()
{
    PxPhysics* physics = GetPxPhysics();
    Rigidbody* own = GetOwnBody();
    if (physics == nullptr)
        return;
    if (own == nullptr)
    {
        // Logged the first time only; m_ReportedNoBody keeps later calls quiet.
        if (!m_ReportedNoBody)
            LogFormat(kLogModeError, GetInstanceID(), "The HingeJoint on \"%s\" needs a Rigidbody on its game object.",
                      GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : "");
        m_ReportedNoBody = true;
        return;
    }
    if (IsBroken())
        return;
    // A spring needs the drive of a D6 joint, and the motor wins when both are on. m_UseD6 decides
    // the casts of m_Joint everywhere, so it may change only here, past the early returns, just
    // before the old kit joint is released.
    m_UseD6 = m_UseSpring && !m_UseMotor;
    PxTransform frame0, frame1;
    PxRigidActor* oldActor0 = nullptr;
    PxRigidActor* oldActor1 = nullptr;
    const bool hadJoint = m_Joint != nullptr;
    if (hadJoint)
    {
        // The old frames hold the hinge's angle 0. They are read before the release and put back
        // on the new joint.
        frame0 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR0);
        frame1 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR1);
        m_Joint->getActors(oldActor0, oldActor1);
        m_Joint->userData = nullptr;
        m_Joint->release();
        m_Joint = nullptr;
    }
    // The kit joint needs actors, so both bodies create theirs first. A null second actor ties the
    // hinge to the world.
    own->Create(true);
    PxRigidActor* actor0 = own->GetActor();
    Rigidbody* connected = GetConnectedRigidbody();
    if (connected != nullptr)
        connected->Create(true);
    PxRigidActor* actor1 = connected != nullptr ? connected->GetActor() : nullptr;
    if (actor0 == nullptr)
        return;
    if (m_UseD6)
    {
        PxD6Joint* d6 = PxD6JointCreate(*physics, actor0, PxTransform(PxVec3(0.0f)), actor1, PxTransform(PxVec3(0.0f)));
        if (d6 != nullptr)
        {
            // Locking all but the twist, the turn about the frame's X axis, makes the D6 joint a
            // hinge.
            for (PxD6Axis::Enum axis : {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ, PxD6Axis::eSWING1, PxD6Axis::eSWING2})
                d6->setMotion(axis, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eTWIST, m_UseLimits ? PxD6Motion::eLIMITED : PxD6Motion::eFREE);
        }
        m_Joint = d6;
    }
    else
        m_Joint = PxRevoluteJointCreate(*physics, actor0, PxTransform(PxVec3(0.0f)), actor1, PxTransform(PxVec3(0.0f)));
    if (m_Joint == nullptr)
        return;
    m_Joint->userData = this;
    // Kept frames are valid only for the same pair of actors. With a new joint or another body,
    // ApplyCommonSettings computes them again.
    if (!hadJoint || oldActor0 != actor0 || oldActor1 != actor1)
        m_FramesDirty = true;
    WakeActors();

    ApplyLimitSwitch();
    ApplyLimitValues();
    if (m_UseD6)
    {
        PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
        d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(m_Spring.spring, m_Spring.damper, kLargestFloat));
        // Negated like the limits. A target of 90 degrees gives theta = -1.571 and the quaternion
        // (-0.707, 0, 0, 0.707), a turn about X by theta.
        const float theta = -m_Spring.targetPosition * kDegreesToRadians;
        d6->setDrivePosition(PxTransform(PxVec3(0.0f), PxQuat(std::sin(theta * 0.5f), 0.0f, 0.0f, std::cos(theta * 0.5f))));
        WakeActors();
    }
    else
    {
        PxRevoluteJoint* revolute = static_cast<PxRevoluteJoint*>(m_Joint);
        // Needs no branch for switching off: the joint was made just now, and its drive starts
        // disabled.
        if (m_UseMotor)
            revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        // Degrees per second to radians per second with the kit's sign: 180 becomes about -3.14.
        revolute->setDriveVelocity(-m_Motor.targetVelocity * kDegreesToRadians);
        revolute->setDriveForceLimit(m_Motor.force);
        revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
        WakeActors();
    }
    // Without this, changing the motor of a door that stands open at 30 degrees would make 30
    // degrees its new zero. It has to come before ApplyCommonSettings, which replaces the frames
    // when they are dirty.
    if (hadJoint)
    {
        m_Joint->setLocalPose(PxJointActorIndex::eACTOR0, frame0);
        m_Joint->setLocalPose(PxJointActorIndex::eACTOR1, frame1);
    }
    ApplyCommonSettings();
}

// For an inactive object or a missing joint the changed field is enough, since the next new kit
// joint computes its frames from it.
void HingeJoint::SetupAxes(int32_t flags)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive() && m_Joint != nullptr && !IsBroken())
        UpdateFrames(flags);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = ClampJointLimits(limits);
    ApplyLimitValues();
    ApplyLimitSwitch();
}

void HingeJoint::SetUseLimits(bool use)
{
    // Set before both calls, because each of them reads it; the values are sent only when limits
    // are on.
    m_UseLimits = use;
    ApplyLimitSwitch();
    if (use)
        ApplyLimitValues();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = ClampJointSpring(spring);
    // The drive is set only in Create, so a change rebuilds the kit joint. Without one, the stored
    // spring waits for the next Create.
    if (m_Joint != nullptr)
        Create();
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    // Can change the kind of kit joint, from revolute to D6 or back, which only a rebuild can do.
    if (m_Joint != nullptr)
        Create();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = ClampJointMotor(motor);
    if (m_Joint != nullptr)
        Create();
}

void HingeJoint::SetUseMotor(bool use)
{
    // Turning the motor off relies on the rebuild, as Create only ever enables the drive. It also
    // lets a spring that is switched on take over.
    m_UseMotor = use;
    if (m_Joint != nullptr)
        Create();
}
}  // namespace Quarn
