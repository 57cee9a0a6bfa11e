#pragma once

// Surface materials. A contact between two shapes combines their materials'
// friction and restitution by the higher of the two combine modes (average
// < min < multiply < max); a material with eDISABLE_FRICTION takes the
// friction out of every contact it is in. Static friction holds a contact
// that is not sliding, dynamic friction slows one that is.
//
// Friction values are finite and at least 0, restitution finite in [0, 1];
// a setter given anything else reports eINVALID_PARAMETER and keeps the old
// value. A material released while shapes still use it lives on until the
// last of them lets it go.

#include "Kits/Physics3D/PxFoundation.h"

namespace physx
{
struct PxMaterialFlag
{
    enum Enum
    {
        eDISABLE_FRICTION = 1,
        eDISABLE_STRONG_FRICTION = 2
    };
};
typedef PxFlags<PxMaterialFlag::Enum, PxU16> PxMaterialFlags;

struct PxCombineMode
{
    enum Enum
    {
        eAVERAGE = 0,
        eMIN = 1,
        eMULTIPLY = 2,
        eMAX = 3,
        eN_VALUES = 4
    };
};

class PxMaterial
{
public:
    virtual void release() = 0;
    // References held by the application (one until release) and by shapes.
    virtual PxU32 getReferenceCount() const = 0;

    virtual void setDynamicFriction(PxReal coefficient) = 0;
    virtual PxReal getDynamicFriction() const = 0;
    virtual void setStaticFriction(PxReal coefficient) = 0;
    virtual PxReal getStaticFriction() const = 0;
    virtual void setRestitution(PxReal restitution) = 0;
    virtual PxReal getRestitution() const = 0;
    virtual void setFlag(PxMaterialFlag::Enum flag, bool value) = 0;
    virtual void setFlags(PxMaterialFlags flags) = 0;
    virtual PxMaterialFlags getFlags() const = 0;
    virtual void setFrictionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getFrictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getRestitutionCombineMode() const = 0;

    void* userData = nullptr;

protected:
    virtual ~PxMaterial() {}
};
}  // namespace physx
