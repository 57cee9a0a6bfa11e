#pragma once

// A shape: one geometry at a local pose on one rigid actor, with one
// material, its flags, two filter records and its offsets. Shapes are made
// by PxRigidActor::createShape and belong to that actor alone; release (or
// the actor's detachShape) takes the shape off and frees it.
//
// Geometry: spheres, boxes and capsules. createShape and setGeometry refuse
// other kinds, a geometry that is not valid (zero, negative or non-finite
// sizes) and, in setGeometry, a change of kind, each with
// eINVALID_PARAMETER. Local poses must be finite with a unit rotation.
//
// Flags: eSIMULATION_SHAPE takes part in contacts, eTRIGGER_SHAPE reports
// overlaps instead (the two together are refused), eSCENE_QUERY_SHAPE is
// seen by scene queries. A change of the simulation filter data is read by
// the filter shader for pairs that begin after it; resetFiltering on the
// actor asks the shader again for its pairs.
//
// Offsets: contacts are made while the shapes are closer than the sum of
// their contact offsets and push them apart to the sum of their rest
// offsets; the contact offset must be greater than the rest offset.

#include "Kits/Physics3D/PxFiltering.h"
#include "Kits/Physics3D/PxGeometry.h"

namespace physx
{
class PxMaterial;
class PxRigidActor;

struct PxShapeFlag
{
    enum Enum
    {
        eSIMULATION_SHAPE = 1,
        eSCENE_QUERY_SHAPE = 2,
        eTRIGGER_SHAPE = 4,
        eVISUALIZATION = 8
    };
};
typedef PxFlags<PxShapeFlag::Enum, PxU8> PxShapeFlags;

class PxShape
{
public:
    // Detaches the shape from its actor (waking what it touched) and frees it.
    virtual void release() = 0;

    virtual PxGeometryType::Enum getGeometryType() const = 0;
    virtual void setGeometry(const PxGeometry& geometry) = 0;
    virtual PxGeometryHolder getGeometry() const = 0;
    virtual bool getSphereGeometry(PxSphereGeometry& geometry) const = 0;
    virtual bool getBoxGeometry(PxBoxGeometry& geometry) const = 0;
    virtual bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const = 0;

    virtual PxRigidActor* getActor() const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose() const = 0;

    virtual void setSimulationFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    virtual void setQueryFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;

    // Exactly one material: a count other than 1 is refused.
    virtual void setMaterials(PxMaterial* const* materials, PxU16 count) = 0;
    virtual PxU16 getNbMaterials() const = 0;
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const = 0;

    virtual void setFlag(PxShapeFlag::Enum flag, bool value) = 0;
    virtual void setFlags(PxShapeFlags flags) = 0;
    virtual PxShapeFlags getFlags() const = 0;

    virtual void setContactOffset(PxReal offset) = 0;
    virtual PxReal getContactOffset() const = 0;
    virtual void setRestOffset(PxReal offset) = 0;
    virtual PxReal getRestOffset() const = 0;

    void* userData = nullptr;

protected:
    virtual ~PxShape() {}
};
}  // namespace physx
