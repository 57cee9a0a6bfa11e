#pragma once

// Actors: static rigid actors (PxRigidStatic), which never move by
// themselves, and dynamic ones (PxRigidDynamic), which the scene moves by
// their velocities, forces, gravity and contacts, or, when kinematic, to
// the target they are given. Both are made by PxPhysics at a pose, carry
// shapes, and join a scene through PxScene::addActor.
//
// Values: poses must be finite with a unit rotation; velocities, forces,
// masses, inertia, damping and thresholds finite (and masses, inertia,
// damping and thresholds at least 0); a setter given anything else reports
// eINVALID_PARAMETER and changes nothing, so no such value reaches the
// solver. An inertia component of 0 is infinite inertia about that axis, a
// mass of 0 infinite mass.
//
// Sleep: a dynamic actor whose mass-normalised kinetic energy stays below
// its sleep threshold loses its wake counter over time (reset to the
// scene's wake counter reset value, 0.4 s by default, while it moves or is
// woken); an island of actors touching each other sleeps when every one of
// them has run out, and wakes when one of them is woken or touched by a
// moving body. Changing a pose, a velocity or a force with autowake wakes
// the actor.
//
// Threads: between simulate and fetchResults an actor in that scene must
// not be changed (the changes are refused with eINVALID_OPERATION); reads
// answer the state before the step.

#include "Kits/Physics3D/PxGeometry.h"
#include "Kits/Physics3D/PxShape.h"

namespace physx
{
class PxScene;
class PxMaterial;
class PxConstraint;

struct PxActorType
{
    enum Enum
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
        eCLOTH = 5
    };
};

struct PxActorFlag
{
    enum Enum
    {
        eVISUALIZATION = 1,
        eDISABLE_GRAVITY = 2,
        // onWake and onSleep report this actor's changes.
        eSEND_SLEEP_NOTIFIES = 4,
        eDISABLE_SIMULATION = 8
    };
};
typedef PxFlags<PxActorFlag::Enum, PxU8> PxActorFlags;

struct PxForceMode
{
    enum Enum
    {
        eFORCE = 0,            // mass x distance / time^2, over the next step
        eIMPULSE = 1,          // mass x distance / time, at once
        eVELOCITY_CHANGE = 2,  // distance / time, at once, whatever the mass
        eACCELERATION = 3      // distance / time^2, over the next step, whatever the mass
    };
};

struct PxRigidBodyFlag
{
    enum Enum
    {
        eKINEMATIC = 1,
        eENABLE_CCD = 4
    };
};
typedef PxFlags<PxRigidBodyFlag::Enum, PxU8> PxRigidBodyFlags;

class PxActor
{
public:
    // Removes the actor from its scene (reporting and waking what it
    // touched), releases its shapes and frees it.
    virtual void release() = 0;
    virtual PxActorType::Enum getType() const = 0;
    virtual PxScene* getScene() const = 0;
    virtual void setName(const char* name) = 0;
    virtual const char* getName() const = 0;
    // The box around every shape, grown by (inflation - 1) of its size.
    virtual PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual void setActorFlags(PxActorFlags flags) = 0;
    virtual PxActorFlags getActorFlags() const = 0;

    template<class T>
    T* is();
    template<class T>
    const T* is() const;

    void* userData = nullptr;

protected:
    virtual ~PxActor() {}
};

class PxRigidActor : public PxActor
{
public:
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;

    // A shape of the geometry with one material at the identity local pose;
    // null (reported) for an unsupported or invalid geometry.
    virtual PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                                 PxShapeFlags flags = PxShapeFlags(static_cast<PxU8>(
                                     PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                     PxShapeFlag::eSIMULATION_SHAPE))) = 0;
    // Takes the shape off and frees it; the actors it touched are woken when asked.
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbShapes() const = 0;
    virtual PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
    virtual PxU32 getNbConstraints() const = 0;
};

class PxRigidBody : public PxRigidActor
{
public:
    // The centre of mass and the axes of the mass-space inertia, in actor space.
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    virtual void setMass(PxReal mass) = 0;
    virtual PxReal getMass() const = 0;
    virtual PxReal getInvMass() const = 0;
    virtual void setMassSpaceInertiaTensor(const PxVec3& m) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;

    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setLinearVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& velocity, bool autowake = true) = 0;

    // Ignored on a kinematic actor or one outside a scene (reported).
    virtual void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void clearForce(PxForceMode::Enum mode = PxForceMode::eFORCE) = 0;
    virtual void clearTorque(PxForceMode::Enum mode = PxForceMode::eFORCE) = 0;

    virtual void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) = 0;
    virtual void setRigidBodyFlags(PxRigidBodyFlags flags) = 0;
    virtual PxRigidBodyFlags getRigidBodyFlags() const = 0;
};

class PxRigidStatic : public PxRigidActor
{
protected:
    ~PxRigidStatic() override {}
};

class PxRigidDynamic : public PxRigidBody
{
public:
    // Kinematic actors in a scene: the pose the next step moves the actor
    // to (its velocity for that step follows from the move). The target is
    // used up by the step.
    virtual void setKinematicTarget(const PxTransform& destination) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;

    virtual void setLinearDamping(PxReal damping) = 0;
    virtual PxReal getLinearDamping() const = 0;
    virtual void setAngularDamping(PxReal damping) = 0;
    virtual PxReal getAngularDamping() const = 0;
    // Angular speed is kept at or below this (7 rad/s by default).
    virtual void setMaxAngularVelocity(PxReal maxAngularVelocity) = 0;
    virtual PxReal getMaxAngularVelocity() const = 0;

    virtual bool isSleeping() const = 0;
    virtual void setSleepThreshold(PxReal threshold) = 0;
    virtual PxReal getSleepThreshold() const = 0;
    virtual void setWakeCounter(PxReal seconds) = 0;
    virtual PxReal getWakeCounter() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;

    // Position iterations 1..255, velocity iterations 1..255.
    virtual void setSolverIterationCounts(PxU32 minPositionIters, PxU32 minVelocityIters = 1) = 0;
    virtual void getSolverIterationCounts(PxU32& minPositionIters, PxU32& minVelocityIters) const = 0;

protected:
    ~PxRigidDynamic() override {}
};

template<>
inline PxRigidActor* PxActor::is<PxRigidActor>()
{
    return static_cast<PxRigidActor*>(this);
}
template<>
inline PxRigidDynamic* PxActor::is<PxRigidDynamic>()
{
    return getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<PxRigidDynamic*>(this) : nullptr;
}
template<>
inline PxRigidBody* PxActor::is<PxRigidBody>()
{
    return getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<PxRigidDynamic*>(this) : nullptr;
}
template<>
inline PxRigidStatic* PxActor::is<PxRigidStatic>()
{
    return getType() == PxActorType::eRIGID_STATIC ? static_cast<PxRigidStatic*>(this) : nullptr;
}
template<>
inline const PxRigidDynamic* PxActor::is<PxRigidDynamic>() const
{
    return getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<const PxRigidDynamic*>(this) : nullptr;
}
template<>
inline const PxRigidStatic* PxActor::is<PxRigidStatic>() const
{
    return getType() == PxActorType::eRIGID_STATIC ? static_cast<const PxRigidStatic*>(this) : nullptr;
}
}  // namespace physx
