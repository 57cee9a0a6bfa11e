#pragma once

// The vehicle support: opened once over the physics object and closed
// before it goes, and the tyre-friction table that tells each pair of tyre
// type and drivable surface type its friction. Surfaces are named by
// material: a shape's material maps to the surface type given for it in
// setup, any other material to surface type 0. Vehicles themselves are not
// part of the kit; suspension rays go through a scene's batch query
// (PxBatchQuery.h).

#include "Kits/Physics3D/PxMaterial.h"

namespace physx
{
class PxPhysics;
class PxSerializationRegistry;

// False for a second opening or a registry (the kit has no serialization).
bool PxInitVehicleSDK(PxPhysics& physics, PxSerializationRegistry* serializationRegistry = nullptr);
void PxCloseVehicleSDK(PxSerializationRegistry* serializationRegistry = nullptr);

struct PxVehicleDrivableSurfaceType
{
    PxU32 mType = 0;
};

class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    // Null (reported) without the vehicle support or for a count of 0.
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 maxNbTireTypes, PxU32 maxNbSurfaceTypes);
    // Every friction starts at 1. The material list may be empty.
    void setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial** drivableSurfaceMaterials,
               const PxVehicleDrivableSurfaceType* drivableSurfaceTypes);
    void release();
    void setTypePairFriction(PxU32 surfaceType, PxU32 tireType, PxReal value);
    PxReal getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;
    PxU32 getNbSurfaceTypes() const { return mNbSurfaceTypes; }
    PxU32 getNbTireTypes() const { return mNbTireTypes; }
    // The surface type of a material (0 for one setup did not name).
    PxU32 getSurfaceType(const PxMaterial* material) const;

private:
    PxVehicleDrivableSurfaceToTireFrictionPairs() {}
    ~PxVehicleDrivableSurfaceToTireFrictionPairs() {}
    PxReal* mPairs = nullptr;
    const PxMaterial** mMaterials = nullptr;
    PxU32* mMaterialTypes = nullptr;
    PxU32 mNbMaterials = 0;
    PxU32 mNbSurfaceTypes = 0, mNbTireTypes = 0;
    PxU32 mMaxNbSurfaceTypes = 0, mMaxNbTireTypes = 0;
};
}  // namespace physx
