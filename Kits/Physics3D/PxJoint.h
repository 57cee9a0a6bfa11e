#pragma once

// Joints between two rigid actors, or one actor and the world (a null
// actor): a revolute joint (a hinge about the X axis of its frames, with
// an angle limit and a velocity drive) and a six-axis joint of which the
// kit supports the twist alone (the three linear axes and both swings stay
// locked; the twist is locked, limited or free, with a spring drive
// towards a target angle).
//
// Each joint has a local frame on each actor (in the actor's space, or in
// world space for the world); the solver keeps the two frames' origins
// together and their X axes aligned. The twist angle is the turn of frame 1
// about the X axis relative to frame 0, in (-pi, pi]; the angle velocity is
// its rate. A revolute drive pushes the angle velocity towards the drive
// velocity with at most the force limit (with eDRIVE_FREESPIN it only
// speeds up); a twist drive pulls the angle towards the drive pose's twist
// with its stiffness and damping.
//
// Limits are hard: a limit with stiffness or damping is refused. The
// limit's contact distance is how near the angle must come to a limit for
// the limit to act; its restitution bounces the angle back when it meets
// the limit faster than its bounce threshold.
//
// Breaking: when the force that keeps the frames together exceeds the
// break force, or the torque the break torque (PX_MAX_F32: never), the joint
// breaks: its constraint gets eBROKEN, the scene reports it once through
// onConstraintBreak at the next fetchResults, and the solver ignores it
// after. A broken joint refuses every change but release.
//
// A joint whose two actors are the same, or which has no actor at all, is
// refused; so are non-finite frames, forces and limits. A joint acts while
// its actors are in one scene and one of them is dynamic and not
// kinematic; with eCOLLISION_ENABLED clear (the default) its two actors
// make no contacts with each other. Releasing an actor leaves its joints
// without effect until they are released.

#include "Kits/Physics3D/PxActor.h"

namespace physx
{
class PxPhysics;
class PxScene;
class PxJoint;

struct PxConstraintFlag
{
    enum Enum
    {
        eBROKEN = 1 << 0,
        ePROJECT_TO_ACTOR0 = 1 << 1,
        ePROJECT_TO_ACTOR1 = 1 << 2,
        eCOLLISION_ENABLED = 1 << 3,
        eREPORTING = 1 << 4,
        eVISUALIZATION = 1 << 5,
        eDRIVE_LIMITS_ARE_FORCES = 1 << 6,
        eIMPROVED_SLERP = 1 << 7,
        eDISABLE_PREPROCESSING = 1 << 9
    };
};
typedef PxFlags<PxConstraintFlag::Enum, PxU16> PxConstraintFlags;

struct PxConstraintExtIDs
{
    enum Enum
    {
        eJOINT = 0,
        eVEHICLE_SUSP_LIMIT = 1,
        eVEHICLE_STICKY_TYRE = 2,
        eNEXT_FREE_ID = 3,
        eINVALID_ID = 0x7fffffff
    };
};

// The solver's side of a joint.
class PxConstraint
{
public:
    virtual PxScene* getScene() const = 0;
    virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
    virtual void setActors(PxRigidActor* actor0, PxRigidActor* actor1) = 0;
    virtual void markDirty() = 0;
    virtual void setFlags(PxConstraintFlags flags) = 0;
    virtual PxConstraintFlags getFlags() const = 0;
    virtual void setFlag(PxConstraintFlag::Enum flag, bool value) = 0;
    // The force and torque the joint applied to actor 1 over the last step.
    virtual void getForce(PxVec3& linear, PxVec3& angular) const = 0;
    virtual bool isValid() const = 0;
    virtual void setBreakForce(PxReal linear, PxReal angular) = 0;
    virtual void getBreakForce(PxReal& linear, PxReal& angular) const = 0;
    // Kept for the host; the kit's solver has no use for it.
    virtual void setMinResponseThreshold(PxReal threshold) = 0;
    virtual PxReal getMinResponseThreshold() const = 0;
    // The joint, with eJOINT.
    virtual void* getExternalReference(PxU32& typeID) = 0;

protected:
    virtual ~PxConstraint() {}
};

struct PxJointActorIndex
{
    enum Enum
    {
        eACTOR0 = 0,
        eACTOR1 = 1
    };
};

struct PxJointConcreteType
{
    enum Enum
    {
        eREVOLUTE = 0,
        eD6 = 1
    };
};

class PxJoint
{
public:
    // Refused (reported) for two equal actors or two null ones.
    virtual void setActors(PxRigidActor* actor0, PxRigidActor* actor1) = 0;
    virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
    virtual void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& localPose) = 0;
    virtual PxTransform getLocalPose(PxJointActorIndex::Enum actor) const = 0;
    // Frame 1 in frame 0's space, as the actors stand.
    virtual PxTransform getRelativeTransform() const = 0;
    virtual void setBreakForce(PxReal force, PxReal torque) = 0;
    virtual void getBreakForce(PxReal& force, PxReal& torque) const = 0;
    virtual void setConstraintFlags(PxConstraintFlags flags) = 0;
    virtual void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) = 0;
    virtual PxConstraintFlags getConstraintFlags() const = 0;
    virtual PxConstraint* getConstraint() const = 0;
    virtual PxScene* getScene() const = 0;
    virtual PxJointConcreteType::Enum getJointType() const = 0;
    virtual void setName(const char* name) = 0;
    virtual const char* getName() const = 0;
    virtual void release() = 0;

    void* userData = nullptr;

protected:
    virtual ~PxJoint() {}
};

class PxJointLimitParameters
{
public:
    PxJointLimitParameters() : restitution(0.0f), bounceThreshold(0.0f), stiffness(0.0f), damping(0.0f), contactDistance(0.0f) {}
    bool isValid() const
    {
        return PxIsFinite(restitution) && restitution >= 0.0f && restitution <= 1.0f && PxIsFinite(bounceThreshold) &&
               bounceThreshold >= 0.0f && PxIsFinite(stiffness) && stiffness >= 0.0f && PxIsFinite(damping) &&
               damping >= 0.0f && PxIsFinite(contactDistance) && contactDistance >= 0.0f;
    }
    bool isSoft() const { return stiffness > 0.0f || damping > 0.0f; }

    PxReal restitution;
    PxReal bounceThreshold;
    PxReal stiffness;
    PxReal damping;
    PxReal contactDistance;
};

// Angles in radians; lower at most upper.
class PxJointAngularLimitPair : public PxJointLimitParameters
{
public:
    // A contact distance of -1 takes the smaller of 0.1 and 0.49 of the range.
    PxJointAngularLimitPair(PxReal lowerLimit, PxReal upperLimit, PxReal contactDist = -1.0f)
        : upper(upperLimit), lower(lowerLimit)
    {
        contactDistance = contactDist == -1.0f ? PxMin(0.1f, 0.49f * (upperLimit - lowerLimit)) : contactDist;
    }
    bool isValid() const
    {
        return PxJointLimitParameters::isValid() && PxIsFinite(upper) && PxIsFinite(lower) && upper >= lower &&
               lower >= -2.0f * PxPi && upper <= 2.0f * PxPi;
    }

    PxReal upper;
    PxReal lower;
};

struct PxRevoluteJointFlag
{
    enum Enum
    {
        eLIMIT_ENABLED = 1 << 0,
        eDRIVE_ENABLED = 1 << 1,
        eDRIVE_FREESPIN = 1 << 2
    };
};
typedef PxFlags<PxRevoluteJointFlag::Enum, PxU16> PxRevoluteJointFlags;

class PxRevoluteJoint : public PxJoint
{
public:
    virtual PxReal getAngle() const = 0;
    virtual PxReal getVelocity() const = 0;
    virtual void setLimit(const PxJointAngularLimitPair& limits) = 0;
    virtual PxJointAngularLimitPair getLimit() const = 0;
    virtual void setDriveVelocity(PxReal velocity) = 0;
    virtual PxReal getDriveVelocity() const = 0;
    // At least 0; PX_MAX_F32 by default.
    virtual void setDriveForceLimit(PxReal limit) = 0;
    virtual PxReal getDriveForceLimit() const = 0;
    // Above 0; the drive pushes the angle velocity towards velocity x ratio.
    virtual void setDriveGearRatio(PxReal ratio) = 0;
    virtual PxReal getDriveGearRatio() const = 0;
    virtual void setRevoluteJointFlags(PxRevoluteJointFlags flags) = 0;
    virtual void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) = 0;
    virtual PxRevoluteJointFlags getRevoluteJointFlags() const = 0;
};

struct PxD6Axis
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eTWIST = 3,
        eSWING1 = 4,
        eSWING2 = 5,
        eCOUNT = 6
    };
};

struct PxD6Motion
{
    enum Enum
    {
        eLOCKED = 0,
        eLIMITED = 1,
        eFREE = 2
    };
};

struct PxD6Drive
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eSWING = 3,
        eTWIST = 4,
        eSLERP = 5,
        eCOUNT = 6
    };
};

struct PxD6JointDriveFlag
{
    enum Enum
    {
        eACCELERATION = 1
    };
};
typedef PxFlags<PxD6JointDriveFlag::Enum, PxU32> PxD6JointDriveFlags;

class PxD6JointDrive
{
public:
    PxD6JointDrive() : stiffness(0.0f), damping(0.0f), forceLimit(PX_MAX_F32) {}
    PxD6JointDrive(PxReal driveStiffness, PxReal driveDamping, PxReal driveForceLimit, bool isAcceleration = false)
        : stiffness(driveStiffness), damping(driveDamping), forceLimit(driveForceLimit)
    {
        if (isAcceleration)
            flags.set(PxD6JointDriveFlag::eACCELERATION);
    }
    bool isValid() const
    {
        return PxIsFinite(stiffness) && stiffness >= 0.0f && PxIsFinite(damping) && damping >= 0.0f &&
               PxIsFinite(forceLimit) && forceLimit >= 0.0f;
    }

    PxReal stiffness;
    PxReal damping;
    PxReal forceLimit;
    PxD6JointDriveFlags flags;
};

class PxD6Joint : public PxJoint
{
public:
    // Only the twist may be limited or free: another motion for another
    // axis is refused.
    virtual void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) = 0;
    virtual PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const = 0;
    virtual PxReal getTwist() const = 0;
    // Within (-pi, pi).
    virtual void setTwistLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getTwistLimit() const = 0;
    // Only the twist drive, as a force (not eACCELERATION); the others are
    // refused unless they do nothing (stiffness and damping 0).
    virtual void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) = 0;
    virtual PxD6JointDrive getDrive(PxD6Drive::Enum index) const = 0;
    // Frame 1's target in frame 0's space: its twist is what the twist drive pulls to.
    virtual void setDrivePosition(const PxTransform& pose) = 0;
    virtual PxTransform getDrivePosition() const = 0;
};

// Null (reported) for equal or missing actors or frames that are not
// finite with a unit rotation.
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1);
}  // namespace physx
