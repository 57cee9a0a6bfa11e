#pragma once

// The state behind a joint: its actors and frames, its settings, and what
// the solver keeps from step to step (the impulses to start the next step
// with, the force of the last one).

#include "Kits/Physics3D/KitObjects.h"
#include "Kits/Physics3D/PxJoint.h"

namespace physx
{
namespace kit
{
struct JointCore
{
    JointCore(PxJoint& joint, PxJointConcreteType::Enum jointType, PxU32 jointId, Physics& physicsObject);

    // The actors are in one scene (the world counts as in any) and one of
    // them is moved by the solver.
    bool Active(const Scene& scene) const;
    bool Broken() const { return flags.isSet(PxConstraintFlag::eBROKEN); }
    // Refuses changes to a broken joint and while its scene steps.
    bool Writable(const char* what) const;
    Scene* SceneOf() const;
    // The frame's pose in the world as the actor stands.
    PxTransform WorldFrame(PxU32 index) const;
    PxReal Twist() const;

    PxJoint& px;
    const PxJointConcreteType::Enum type;
    const PxU32 id;
    Physics& physics;
    ActorCore* actors[2] = {nullptr, nullptr};
    bool orphaned = false;  // an actor was released
    PxTransform frames[2];
    PxConstraintFlags flags;
    PxReal breakForce = PX_MAX_F32, breakTorque = PX_MAX_F32;
    PxReal minResponseThreshold = 0.0f;
    const char* name = nullptr;

    // Revolute joints.
    PxJointAngularLimitPair limit{-PxPi / 2.0f, PxPi / 2.0f};
    PxReal driveVelocity = 0.0f;
    PxReal driveForceLimit = PX_MAX_F32;
    PxReal driveGearRatio = 1.0f;
    PxRevoluteJointFlags revoluteFlags;

    // Six-axis joints (the twist; the other axes are locked).
    PxD6Motion::Enum twistMotion = PxD6Motion::eLOCKED;
    PxD6JointDrive twistDrive;
    PxTransform drivePose;

    // Solver state, kept between steps.
    PxVec3 linearImpulse;
    PxReal swingImpulse[2] = {0.0f, 0.0f};
    PxReal twistImpulse = 0.0f;  // the locked twist
    PxReal lowerImpulse = 0.0f, upperImpulse = 0.0f;
    PxReal motorImpulse = 0.0f;
    PxVec3 force, torque;  // over the last step, on actor 1
    bool brokeInStep = false;
    PxU32 stepStamp = 0;
};

// Takes the actor's joints off it when it is released: they stay without effect.
void OrphanJoints(ActorCore& actor);
// A joint without eCOLLISION_ENABLED joins the two actors.
bool JointBlocksContact(const ActorCore& a, const ActorCore& b);
}  // namespace kit
}  // namespace physx
