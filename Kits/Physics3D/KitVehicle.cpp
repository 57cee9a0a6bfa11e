// The character-controller manager and the vehicle support.
#include <atomic>

#include "Kits/Physics3D/KitScene.h"
#include "Kits/Physics3D/PxCharacter.h"
#include "Kits/Physics3D/PxVehicle.h"

namespace physx
{
namespace kit
{
namespace
{
// Creates a controller manager that holds no controllers, and keeps the vehicle support's friction
// table, one value for each pair of surface type and tyre type. One flag, raised by
// PxInitVehicleSDK and lowered by PxCloseVehicleSDK, decides whether a table may be allocated; the
// table's other methods do not look at it. A table goes through allocate, setup and then the
// friction calls, because setup sets the counts that the setters and getters check and index with.
// Rejected arguments are reported and leave the table as it was.
class ControllerManager final : public PxControllerManager
{
public:
    explicit ControllerManager(PxScene& scene) : m_Scene(scene) {}
    void release() override { Delete(this); }
    PxScene& getScene() const override { return m_Scene; }
    PxU32 getNbControllers() const override { return 0; }
    PxController* getController(PxU32) override { return nullptr; }
    void purgeControllers() override {}
    void computeInteractions(PxReal, PxControllerFilterCallback*) override {}
    ~ControllerManager() override {}

private:
    PxScene& m_Scene;
};

std::atomic<bool> g_VehicleSupport{false};
}  // namespace
}  // namespace kit

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    // The scene must be writable at this moment; otherwise the caller gets null and nothing is
    // allocated.
    if (!kit::SceneOf(&scene)->Writable("PxCreateControllerManager"))
        return nullptr;
    return kit::New<kit::ControllerManager>("controller manager", scene);
}

bool PxInitVehicleSDK(PxPhysics&, PxSerializationRegistry* serializationRegistry)
{
    if (serializationRegistry != nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxInitVehicleSDK: the kit has no serialization registry");
        return false;
    }
    // The exchange tests and sets in one step, so of two threads opening the support at once only
    // one gets true.
    if (kit::g_VehicleSupport.exchange(true))
    {
        KIT_REPORT(eINVALID_OPERATION, "PxInitVehicleSDK: the vehicle support is open already");
        return false;
    }
    return true;
}

void PxCloseVehicleSDK(PxSerializationRegistry*)
{
    // Lowers the flag whether or not it was raised, after which PxInitVehicleSDK can succeed
    // again.
    kit::g_VehicleSupport.store(false);
}

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(
    PxU32 maxNbTireTypes, PxU32 maxNbSurfaceTypes)
{
    if (!kit::g_VehicleSupport.load())
    {
        KIT_REPORT(eINVALID_OPERATION, "PxVehicleDrivableSurfaceToTireFrictionPairs::allocate: no vehicle support");
        return nullptr;
    }
    // The upper limit also keeps the product of the two counts within 32 bits: 65535 * 65535 is
    // 4294836225, just under 2^32, so the loop in setup cannot wrap.
    if (maxNbTireTypes == 0 || maxNbSurfaceTypes == 0 || maxNbTireTypes > 0xFFFFu || maxNbSurfaceTypes > 0xFFFFu)
    {
        KIT_REPORT(eINVALID_PARAMETER,
                   "PxVehicleDrivableSurfaceToTireFrictionPairs::allocate: counts must be from 1 to 65535");
        return nullptr;
    }
    void* block = kit::Allocate(sizeof(PxVehicleDrivableSurfaceToTireFrictionPairs), "tyre friction table");
    PxReal* pairs = static_cast<PxReal*>(
        kit::Allocate(sizeof(PxReal) * maxNbTireTypes * maxNbSurfaceTypes, "tyre friction pairs"));
    const PxMaterial** materials =
        static_cast<const PxMaterial**>(kit::Allocate(sizeof(PxMaterial*) * maxNbSurfaceTypes, "tyre materials"));
    PxU32* types = static_cast<PxU32*>(kit::Allocate(sizeof(PxU32) * maxNbSurfaceTypes, "tyre surface types"));
    // The four blocks are requested first and checked together, so one failure gives back whatever
    // the others obtained and no half-built table leaves here.
    if (block == nullptr || pairs == nullptr || materials == nullptr || types == nullptr)
    {
        kit::Deallocate(block);
        kit::Deallocate(pairs);
        kit::Deallocate(materials);
        kit::Deallocate(types);
        return nullptr;
    }
    PxVehicleDrivableSurfaceToTireFrictionPairs* table = new (block) PxVehicleDrivableSurfaceToTireFrictionPairs();
    table->mPairs = pairs;
    table->mMaterials = materials;
    table->mMaterialTypes = types;
    table->mMaxNbTireTypes = maxNbTireTypes;
    table->mMaxNbSurfaceTypes = maxNbSurfaceTypes;
    return table;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes,
                                                         const PxMaterial** drivableSurfaceMaterials,
                                                         const PxVehicleDrivableSurfaceType* drivableSurfaceTypes)
{
    if (nbTireTypes == 0 || nbSurfaceTypes == 0 || nbTireTypes > mMaxNbTireTypes ||
        nbSurfaceTypes > mMaxNbSurfaceTypes)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxVehicleDrivableSurfaceToTireFrictionPairs::setup: counts out of range");
        return;
    }
    mNbTireTypes = nbTireTypes;
    mNbSurfaceTypes = nbSurfaceTypes;
    // Every pair in use starts at friction 1, so calling setup again discards values set earlier.
    for (PxU32 i = 0; i < nbTireTypes * nbSurfaceTypes; ++i)
        mPairs[i] = 1.0f;
    mNbMaterials = 0;
    if (drivableSurfaceMaterials == nullptr || drivableSurfaceTypes == nullptr)
        return;
    for (PxU32 i = 0; i < nbSurfaceTypes; ++i)
    {
        // Null materials are skipped and the rest packed together, so a material's index here can
        // differ from its index in the caller's array.
        if (drivableSurfaceMaterials[i] == nullptr)
            continue;
        mMaterials[mNbMaterials] = drivableSurfaceMaterials[i];
        // A type outside the surface count falls back to 0, so a stored type is always a valid
        // row.
        mMaterialTypes[mNbMaterials] = drivableSurfaceTypes[i].mType < nbSurfaceTypes ? drivableSurfaceTypes[i].mType : 0;
        ++mNbMaterials;
    }
}

// The arrays go first because their pointers live in the table; the explicit destructor call
// matches the placement new in allocate, and the table's own block goes last.
void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    kit::Deallocate(mPairs);
    kit::Deallocate(mMaterials);
    kit::Deallocate(mMaterialTypes);
    this->~PxVehicleDrivableSurfaceToTireFrictionPairs();
    kit::Deallocate(this);
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surfaceType, PxU32 tireType, PxReal value)
{
    // NaN needs the finite test, since it would pass the comparison with zero.
    if (surfaceType >= mNbSurfaceTypes || tireType >= mNbTireTypes || !PxIsFinite(value) || value < 0.0f)
    {
        KIT_REPORT(eINVALID_PARAMETER,
                   "PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction: type or value out of range");
        return;
    }
    // One row per surface, as wide as the tyre count given to setup and not the allocated maximum:
    // with 3 tyre types, surface 2 and tyre 1 land at 2 * 3 + 1 = 7.
    mPairs[surfaceType * mNbTireTypes + tireType] = value;
}

PxReal PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const
{
    if (surfaceType >= mNbSurfaceTypes || tireType >= mNbTireTypes)
        return 0.0f;
    return mPairs[surfaceType * mNbTireTypes + tireType];
}

// Searches by pointer and returns the first match, so a material listed twice has the type of its
// first entry. An unknown material gives 0, the same answer as a material of type 0.
PxU32 PxVehicleDrivableSurfaceToTireFrictionPairs::getSurfaceType(const PxMaterial* material) const
{
    for (PxU32 i = 0; i < mNbMaterials; ++i)
    {
        if (mMaterials[i] == material)
            return mMaterialTypes[i];
    }
    return 0;
}
}  // namespace physx
