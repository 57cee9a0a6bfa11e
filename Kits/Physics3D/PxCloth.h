#pragma once

// Cloth: a triangle mesh simulated as particles joined by distance
// constraints (a position-based solver). The particles live in the cloth's
// own frame, its global pose; a target pose moves that frame over the next
// step, and the particles keep their world motion by the inertia scales.
//
// Fabric: PxClothFabricCooker turns points, inverse masses and triangles
// into a fabric: one distance constraint per mesh edge, in phase
// eVERTICAL when the edge runs within about 44.8 degrees of the gravity the
// cooker is given (diagonals of square cells are not vertical) and
// eHORIZONTAL otherwise, one eBENDING constraint across each
// edge two triangles share (between their opposite points), and one tether
// per free particle to the nearest fixed particle (along the mesh's edges
// with geodesic tethers, in a straight line otherwise; none without fixed
// particles). The rest lengths are the cooked distances.
//
// Step, repeated solverFrequency x dt times (at least once): the frame's
// move and the inertia scales, gravity in the cloth's frame (unless
// PxActorFlag::eDISABLE_GRAVITY), damping, the prediction; then the phases
// in order (vertical, horizontal, bending; each by its stretch
// configuration), the tethers, the collision spheres and capsules (moved
// from the last step's set to this one's over the iterations), which push
// particles, and virtual particles when there are any, out with friction;
// last the motion constraints (a particle stays within radius of its
// centre; a radius of 0 or below holds it on the centre) and the
// separation constraints (it stays at least radius away from its centre). Inverse mass 0
// keeps a particle where the host put it. Each cloth is stepped by one task
// of the scene, in the order the particles and constraints were given, so
// the same calls give the same particles bit for bit whatever the number
// of workers.
//
// Sleep: a cloth whose particles all move slower than its sleep linear
// velocity for the scene's wake-counter reset time stops stepping until it
// is woken (wakeUp, or a new target pose, particles or constraints).
//
// Values: everything given must be finite; counts must match the
// particles. A setter given anything else reports eINVALID_PARAMETER and
// changes nothing. Between simulate and fetchResults the cloth refuses
// changes (eINVALID_OPERATION) and locks of its particle data.

#include "Kits/Physics3D/PxActor.h"
#include "Kits/Physics3D/PxCooking.h"

namespace physx
{
class PxPhysics;

struct PxClothFabricPhaseType
{
    enum Enum
    {
        eINVALID = 0,
        eVERTICAL = 1,
        eHORIZONTAL = 2,
        eBENDING = 3,
        eCOUNT = 4
    };
};

struct PxStridedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
};

// Points are PxVec3 (each with its inverse mass after it when invMasses
// is empty and the stride is 16 bytes: a PxClothParticle array).
struct PxClothMeshDesc
{
    PxBoundedData points;
    PxStridedData invMasses;
    PxBoundedData triangles;
    PxMeshFlags flags;
    // At least one point, strides that hold their elements, indices below
    // the point count.
    bool isValid() const;
};

struct PxClothParticle
{
    PxClothParticle() {}
    PxClothParticle(const PxVec3& p, PxReal w) : pos(p), invWeight(w) {}
    PxVec3 pos;
    PxReal invWeight = 0.0f;
};

struct PxClothFabricPhase
{
    PxClothFabricPhaseType::Enum phaseType = PxClothFabricPhaseType::eINVALID;
    PxU32 setIndex = 0;
};

class PxClothFabric
{
public:
    // Frees the fabric once no cloth uses it any more.
    virtual void release() = 0;
    virtual PxU32 getNbParticles() const = 0;
    virtual PxU32 getNbPhases() const = 0;
    virtual PxU32 getPhases(PxClothFabricPhase* buffer, PxU32 bufferSize) const = 0;
    // The constraints of phase `phase` (0 for one it does not have).
    virtual PxU32 getNbConstraints(PxClothFabricPhaseType::Enum phase) const = 0;
    virtual PxU32 getNbTethers() const = 0;
    // Anchor particle and length of each particle's tether.
    virtual PxU32 getTethers(PxU32* anchors, PxReal* lengths, PxU32 bufferSize) const = 0;
    virtual PxU32 getReferenceCount() const = 0;

protected:
    virtual ~PxClothFabric() {}
};

class PxClothFabricCooker
{
public:
    // Cooks at once; isValid tells whether the description could be cooked.
    PxClothFabricCooker(const PxClothMeshDesc& desc, const PxVec3& gravity, bool useGeodesicTether = true);
    ~PxClothFabricCooker();
    PxClothFabricCooker(const PxClothFabricCooker&) = delete;
    PxClothFabricCooker& operator=(const PxClothFabricCooker&) = delete;

    bool isValid() const { return m_Cooked != nullptr; }
    // A fabric of the physics object (null when the cooking failed).
    PxClothFabric* createFabric(PxPhysics& physics);

private:
    struct Cooked;
    Cooked* m_Cooked = nullptr;
};

// A fabric cooked from the description, or null (reported).
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravity,
                                   bool useGeodesicTether = true);

struct PxClothStretchConfig
{
    PxClothStretchConfig(PxReal s = 1.0f, PxReal multiplier = 0.0f, PxReal compression = 1.0f, PxReal stretch = 1.0f)
        : stiffness(s), stiffnessMultiplier(multiplier), compressionLimit(compression), stretchLimit(stretch)
    {
    }
    // 0..1: the part of a constraint's error an iteration mends.
    PxReal stiffness;
    // 0..1: the stiffness used while the length is inside the limits.
    PxReal stiffnessMultiplier;
    // 0..1 and at least 1: the lengths (times the rest length) inside which
    // the multiplied stiffness applies.
    PxReal compressionLimit;
    PxReal stretchLimit;
};

struct PxClothTetherConfig
{
    PxClothTetherConfig(PxReal s = 1.0f, PxReal limit = 1.0f) : stiffness(s), stretchLimit(limit) {}
    PxReal stiffness;     // 0..1
    PxReal stretchLimit;  // at least 1: the tether length's multiple a particle may reach
};

struct PxClothParticleMotionConstraint
{
    PxVec3 pos;
    PxReal radius = 0.0f;
};
typedef PxClothParticleMotionConstraint PxClothParticleSeparationConstraint;

struct PxClothCollisionSphere
{
    PxClothCollisionSphere() {}
    PxClothCollisionSphere(const PxVec3& p, PxReal r) : pos(p), radius(r) {}
    PxVec3 pos;
    PxReal radius = 0.0f;
};

struct PxClothFlag
{
    enum Enum
    {
        eSWEPT_CONTACT = 2
    };
};
typedef PxFlags<PxClothFlag::Enum, PxU16> PxClothFlags;

struct PxDataAccessFlag
{
    enum Enum
    {
        eREADABLE = 1,
        eWRITABLE = 2
    };
};
typedef PxFlags<PxDataAccessFlag::Enum, PxU8> PxDataAccessFlags;

// The particles as the last step left them. Written ones (a writable lock)
// become the cloth's at unlock.
class PxClothParticleData
{
public:
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
    virtual void unlock() = 0;

protected:
    virtual ~PxClothParticleData() {}
};

class PxCloth : public PxActor
{
public:
    virtual PxClothFabric* getFabric() const = 0;
    virtual PxU32 getNbParticles() const = 0;
    // Null while the scene steps or while another lock is held.
    virtual PxClothParticleData* lockParticleData(PxDataAccessFlags flags) = 0;
    virtual PxClothParticleData* lockParticleData() const = 0;
    // Both arrays of getNbParticles entries; null previous = the current ones.
    virtual void setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles) = 0;

    virtual void setGlobalPose(const PxTransform& pose) = 0;
    virtual PxTransform getGlobalPose() const = 0;
    // The frame the next step moves to.
    virtual void setTargetPose(const PxTransform& pose) = 0;
    // The next step starts from the current frame as though it had not moved.
    virtual void clearInterpolation() = 0;

    // Null clears. One per particle.
    virtual void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) = 0;
    virtual bool getMotionConstraints(PxClothParticleMotionConstraint* constraintsBuffer) const = 0;
    virtual PxU32 getNbMotionConstraints() const = 0;
    virtual void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) = 0;
    virtual bool getSeparationConstraints(PxClothParticleSeparationConstraint* constraintsBuffer) const = 0;
    virtual PxU32 getNbSeparationConstraints() const = 0;

    // Up to 32 spheres, in the cloth's frame; capsules join two of them.
    // Setting spheres keeps the capsules whose spheres still exist.
    virtual void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) = 0;
    virtual PxU32 getNbCollisionSpheres() const = 0;
    virtual void getCollisionSpheres(PxClothCollisionSphere* buffer) const = 0;
    virtual void addCollisionCapsule(PxU32 first, PxU32 second) = 0;
    virtual PxU32 getNbCollisionCapsules() const = 0;

    // Virtual particles: 4 indices each (three particles of a triangle and
    // a weight-table entry); the weights are barycentric.
    virtual void setVirtualParticles(PxU32 numParticles, const PxU32* triangleVertexAndWeightIndices,
                                     PxU32 numWeights, const PxVec3* weights) = 0;
    virtual PxU32 getNbVirtualParticles() const = 0;
    virtual PxU32 getNbVirtualParticleWeights() const = 0;

    virtual void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) = 0;
    virtual PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const = 0;
    virtual void setTetherConfig(const PxClothTetherConfig& config) = 0;
    virtual PxClothTetherConfig getTetherConfig() const = 0;

    // 0..1 per axis: the part of the velocity lost per 1/60 s.
    virtual void setDampingCoefficient(const PxVec3& damping) = 0;
    virtual PxVec3 getDampingCoefficient() const = 0;
    // 0..1 per axis of the frame: 1 keeps the particles' world motion when
    // the frame moves, 0 carries them along with it.
    virtual void setLinearInertiaScale(const PxVec3& scale) = 0;
    virtual PxVec3 getLinearInertiaScale() const = 0;
    virtual void setAngularInertiaScale(const PxVec3& scale) = 0;
    virtual PxVec3 getAngularInertiaScale() const = 0;
    // 0..1: the part of the sliding motion a collision takes away.
    virtual void setFrictionCoefficient(PxReal coefficient) = 0;
    virtual PxReal getFrictionCoefficient() const = 0;
    // At least 0: colliding particles weigh (1 + scale) times as much
    // against the fabric's constraints.
    virtual void setCollisionMassScale(PxReal scale) = 0;
    virtual PxReal getCollisionMassScale() const = 0;
    virtual void setClothFlag(PxClothFlag::Enum flag, bool value) = 0;
    virtual PxClothFlags getClothFlags() const = 0;
    // Iterations per second, above 0.
    virtual void setSolverFrequency(PxReal frequency) = 0;
    virtual PxReal getSolverFrequency() const = 0;
    virtual void setSleepLinearVelocity(PxReal threshold) = 0;
    virtual PxReal getSleepLinearVelocity() const = 0;
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;

protected:
    ~PxCloth() override {}
};

// A cloth at the pose over the fabric, with one particle per fabric
// particle; null (reported) for a bad pose or particle array.
PxCloth* PxCreateCloth(PxPhysics& physics, const PxTransform& globalPose, PxClothFabric& fabric,
                       const PxClothParticle* particles, PxClothFlags flags);

template<>
inline PxCloth* PxActor::is<PxCloth>()
{
    return getType() == PxActorType::eCLOTH ? static_cast<PxCloth*>(this) : nullptr;
}
template<>
inline const PxCloth* PxActor::is<PxCloth>() const
{
    return getType() == PxActorType::eCLOTH ? static_cast<const PxCloth*>(this) : nullptr;
}
}  // namespace physx
