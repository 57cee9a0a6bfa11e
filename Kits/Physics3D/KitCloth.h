/*
 * Declares the state of a simulated cloth and of the fabric it is cut from. A Fabric holds the
 * description that does not move (particle count, distance constraints grouped by phase, tethers)
 * and counts its references, so that it can be shared. A Cloth is tied to one Fabric for its whole
 * life and adds what changes: current and previous particles, poses, limits, colliders and tuning
 * values. Setters fill these members and Step works on the same ones, which is why Writable
 * refuses changes while the scene steps. Direct particle access goes through a lock object stored
 * inside the cloth, which points back to its owner.
 */
#pragma once

// The cloth behind PxCloth and the fabric behind PxClothFabric (see
// PxCloth.h for what they do). A cloth keeps its particles, constraints and
// colliders in arrays of its own; its scene steps it with one task (Step),
// which touches nothing but the cloth.

#include <atomic>

#include "Kits/Physics3D/KitPrivate.h"
#include "Kits/Physics3D/PxCloth.h"

namespace physx
{
namespace kit
{
// Declared without a definition: this header only holds references and pointers to these two. A
// source file that calls into them needs their full headers.
class Physics;
class Scene;

// Joins two particles, given by index, with the distance they have at rest. Fabric keeps one array
// of these for each phase type.
struct DistanceConstraint
{
    PxU32 first, second;
    PxReal restLength;
};

class Fabric final : public PxClothFabric
{
public:
    // The count starts at one, so whoever creates the fabric already holds a reference and gives
    // it up later; no AddReference call is needed for it.
    explicit Fabric(Physics& owner) : physics(owner) {}

    void release() override;
    PxU32 getNbParticles() const override { return particleCount; }
    PxU32 getNbPhases() const override;
    PxU32 getPhases(PxClothFabricPhase* buffer, PxU32 bufferSize) const override;
    PxU32 getNbConstraints(PxClothFabricPhaseType::Enum phase) const override;
    PxU32 getNbTethers() const override { return static_cast<PxU32>(tetherAnchors.size()); }
    PxU32 getTethers(PxU32* anchors, PxReal* lengths, PxU32 bufferSize) const override;
    // A snapshot only: another thread may change the count right after the load, so do not base a
    // decision about lifetime on it.
    PxU32 getReferenceCount() const override { return references.load(std::memory_order_relaxed); }

    // Relaxed order is enough for adding, because the caller must already hold a reference that
    // keeps the fabric alive. Giving one up is a separate matter, since the last holder has to see
    // the work of the others.
    void AddReference() { references.fetch_add(1, std::memory_order_relaxed); }
    void RemoveReference();

    Physics& physics;
    PxU32 particleCount = 0;
    // Indexed by phase type (slot 0 unused).
    Array<DistanceConstraint> phases[PxClothFabricPhaseType::eCOUNT];
    // One per particle: the anchor (itself for fixed particles and those
    // without one) and the length.
    Array<PxU32> tetherAnchors;
    // Runs parallel to tetherAnchors: entry i of both arrays belongs to particle i, so they must
    // be resized together. getNbTethers reads only the size of the anchors.
    Array<PxReal> tetherLengths;
    std::atomic<PxU32> references{1};

    ~Fabric() override {}
};

// Needed ahead of its definition because the lock object below points to its cloth, while the
// cloth stores the lock object by value and so needs that class complete first.
class Cloth;

class ClothParticleData final : public PxClothParticleData
{
public:
    void unlock() override;
    Cloth* owner = nullptr;
    bool writable = false;
    bool locked = false;
};

class Cloth final : public PxCloth
{
public:
    Cloth(PxU32 actorId, Physics& physics, const PxTransform& pose, Fabric& fabric, const PxClothParticle* particles,
          PxClothFlags flags);

    // PxActor
    void release() override;
    PxActorType::Enum getType() const override { return PxActorType::eCLOTH; }
    // Defined in a source file, since turning a Scene pointer into a PxScene pointer needs the
    // complete Scene class.
    PxScene* getScene() const override;
    // Keeps the pointer, not a copy of the text: the caller's string must outlive the cloth or the
    // next setName. Null is the initial value.
    void setName(const char* value) override { name = value; }
    const char* getName() const override { return name; }
    PxBounds3 getWorldBounds(PxReal inflation) const override;
    void setActorFlag(PxActorFlag::Enum flag, bool value) override;
    void setActorFlags(PxActorFlags flags) override;
    PxActorFlags getActorFlags() const override { return actorFlags; }

    // PxCloth
    PxClothFabric* getFabric() const override { return &fabric; }
    PxU32 getNbParticles() const override { return static_cast<PxU32>(current.size()); }
    PxClothParticleData* lockParticleData(PxDataAccessFlags flags) override;
    PxClothParticleData* lockParticleData() const override;
    void setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles) override;
    void setGlobalPose(const PxTransform& pose) override;
    PxTransform getGlobalPose() const override { return globalPose; }
    void setTargetPose(const PxTransform& pose) override;
    void clearInterpolation() override;
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) override;
    bool getMotionConstraints(PxClothParticleMotionConstraint* buffer) const override;
    PxU32 getNbMotionConstraints() const override { return static_cast<PxU32>(motion.size()); }
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) override;
    bool getSeparationConstraints(PxClothParticleSeparationConstraint* buffer) const override;
    PxU32 getNbSeparationConstraints() const override { return static_cast<PxU32>(separation.size()); }
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) override;
    PxU32 getNbCollisionSpheres() const override { return static_cast<PxU32>(spheres.size()); }
    void getCollisionSpheres(PxClothCollisionSphere* buffer) const override;
    void addCollisionCapsule(PxU32 first, PxU32 second) override;
    // The array is flat, two sphere indices to a capsule: six entries make three capsules. Entries
    // must be added in pairs to keep this count right.
    PxU32 getNbCollisionCapsules() const override { return static_cast<PxU32>(capsules.size() / 2); }
    void setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights,
                             const PxVec3* weights) override;
    PxU32 getNbVirtualParticles() const override { return static_cast<PxU32>(virtualIndices.size() / 4); }
    PxU32 getNbVirtualParticleWeights() const override { return static_cast<PxU32>(virtualWeights.size()); }
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) override;
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const override;
    void setTetherConfig(const PxClothTetherConfig& config) override;
    PxClothTetherConfig getTetherConfig() const override { return tether; }
    void setDampingCoefficient(const PxVec3& value) override;
    PxVec3 getDampingCoefficient() const override { return damping; }
    void setLinearInertiaScale(const PxVec3& value) override;
    PxVec3 getLinearInertiaScale() const override { return linearInertia; }
    void setAngularInertiaScale(const PxVec3& value) override;
    PxVec3 getAngularInertiaScale() const override { return angularInertia; }
    void setFrictionCoefficient(PxReal value) override;
    PxReal getFrictionCoefficient() const override { return friction; }
    void setCollisionMassScale(PxReal value) override;
    PxReal getCollisionMassScale() const override { return collisionMassScale; }
    void setClothFlag(PxClothFlag::Enum flag, bool value) override;
    PxClothFlags getClothFlags() const override { return clothFlags; }
    void setSolverFrequency(PxReal value) override;
    PxReal getSolverFrequency() const override { return solverFrequency; }
    void setSleepLinearVelocity(PxReal value) override;
    PxReal getSleepLinearVelocity() const override { return sleepVelocity; }
    bool isSleeping() const override { return sleeping; }
    void wakeUp() override;
    void putToSleep() override;

    // Refuses changes while the scene steps (reported with the caller's name).
    bool Writable(const char* what) const;
    // One step of dt (the scene's cloth task); wakeCounterReset is how long
    // slow particles must stay slow before the cloth sleeps.
    void Step(PxReal dt, const PxVec3& sceneGravity, PxReal wakeCounterReset);

    const PxU32 id;
    Physics& physics;
    Scene* scene = nullptr;
    // A reference, so it cannot be rebound, and the fabric must live at least as long as the
    // cloth.
    Fabric& fabric;
    const char* name = nullptr;
    PxActorFlags actorFlags;
    PxClothFlags clothFlags;

    PxTransform globalPose;
    PxTransform targetPose;
    // Tells whether targetPose holds a pose that was asked for; targetPose gets no value of its
    // own here, so look at this flag before reading it.
    bool hasTarget = false;

    Array<PxClothParticle> current;
    Array<PxClothParticle> previous;
    Array<PxClothParticleMotionConstraint> motion;
    Array<PxClothParticleSeparationConstraint> separation;
    Array<PxClothCollisionSphere> spheres;
    Array<PxClothCollisionSphere> lastSpheres;  // the set the last step ended with
    Array<PxU32> capsules;                      // sphere pairs
    Array<PxU32> virtualIndices;                // 4 per virtual particle
    Array<PxVec3> virtualWeights;

    // Indexed by phase type like the fabric's phases, so a phase and its stretch settings share
    // one index.
    PxClothStretchConfig stretch[PxClothFabricPhaseType::eCOUNT];
    PxClothTetherConfig tether;
    PxVec3 damping = PxVec3(0.0f);
    // One on each axis is the neutral factor, zero removes the effect on that axis; the same holds
    // for the angular scale below.
    PxVec3 linearInertia = PxVec3(1.0f);
    PxVec3 angularInertia = PxVec3(1.0f);
    PxReal friction = 0.0f;
    PxReal collisionMassScale = 0.0f;
    PxReal solverFrequency = 300.0f;
    PxReal sleepVelocity = 0.0f;
    bool sleeping = false;
    PxReal slowTime = 0.0f;

    // The only lock object of the cloth, reused for each lock. The pointer handed out therefore
    // dies with the cloth and is not the caller's to delete.
    ClothParticleData lockData;

    // Step scratch: the iteration's start positions and contact marks.
    Array<PxVec3> iterationStart;
    Array<PxU8> colliding;

    ~Cloth() override;
};

Cloth& ClothOf(PxActor& actor);
}  // namespace kit
}  // namespace physx
