#pragma once

// The physics object: made once over the foundation with the tolerance
// scale, it makes scenes, actors, materials and meshes, and keeps the
// materials in creation order (the first one is the default the host
// refers to).
//
// The kit has no articulations, height fields or particles, and no visual
// debugger: the four module registrations are accepted and change nothing
// (cloth is always there, see PxCloth.h), createHeightField is refused, and
// there is no debugger connection manager.

#include "Kits/Physics3D/PxActor.h"
#include "Kits/Physics3D/PxMaterial.h"
#include "Kits/Physics3D/PxMeshes.h"
#include "Kits/Physics3D/PxScene.h"

namespace physx
{
class PxVisualDebuggerConnectionManager;

class PxPhysics
{
public:
    // Every scene, actor, material and mesh must be released first.
    virtual void release() = 0;
    virtual PxFoundation& getFoundation() = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;

    // Null (reported) for a descriptor that is not valid.
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    virtual PxU32 getNbScenes() const = 0;

    // Null (reported) for a pose that is not finite with a unit rotation.
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;

    virtual PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) = 0;
    virtual PxU32 getNbMaterials() const = 0;
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;

    virtual PxConvexMesh* createConvexMesh(PxInputStream& stream) = 0;
    virtual PxU32 getNbConvexMeshes() const = 0;
    virtual PxTriangleMesh* createTriangleMesh(PxInputStream& stream) = 0;
    virtual PxU32 getNbTriangleMeshes() const = 0;
    // Refused: the kit has no height fields.
    virtual PxHeightField* createHeightField(PxInputStream& stream) = 0;

    // Always null.
    virtual PxVisualDebuggerConnectionManager* getPvdConnectionManager() = 0;

protected:
    virtual ~PxPhysics() {}
};

class PxProfileZoneManager;

// Null for another version, without a foundation, for a scale that is not
// valid, or when a physics object exists already. Allocation tracking and
// profile zones are not supported: trackOutstandingAllocations must be
// false and profileZoneManager null.
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, PxProfileZoneManager* profileZoneManager = nullptr);
PxPhysics* PxGetPhysicsPtr();

void PxRegisterArticulations(PxPhysics& physics);
void PxRegisterHeightFields(PxPhysics& physics);
void PxRegisterCloth(PxPhysics& physics);
void PxRegisterParticles(PxPhysics& physics);
}  // namespace physx
