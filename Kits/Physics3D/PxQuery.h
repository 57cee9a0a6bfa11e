#pragma once

// Scene queries: rays, sweeps of a sphere, capsule or box, and box, sphere
// or capsule overlaps against the shapes of a scene as it stood after its
// last completed step (and the changes made since).
//
// What is tested: the shapes with eSCENE_QUERY_SHAPE, of static actors
// when the query flags hold eSTATIC and of dynamic ones (kinematic too)
// when they hold eDYNAMIC. Then, with ePREFILTER and a filter callback,
// preFilter (given the query's filter data) answers eNONE (skip the
// shape), eTOUCH or eBLOCK; without, every shape is a blocking hit
// (a touching one with eNO_BLOCK), except that query filter data with any
// word set passes only shapes whose query filter data shares a bit with it
// in some word. With ePOSTFILTER the callback answers
// again for each hit found.
//
// Results: the closest blocking hit goes to the callback's block; touching
// hits nearer than it (all of them, without a block) go to its touches,
// ordered by distance (then by the order the shapes were made), in batches
// of the callback's touch buffer: each full batch is handed to
// processTouches, which answers whether to go on. With eANY_HIT the first
// blocking hit ends the query.
//
// Overlaps report every shape they meet as a touch, or as the block when
// the filter answers eBLOCK (the first such shape in creation order).
// eANY_HIT is accepted and answers the closest block like any query.
//
// A ray that starts inside a shape does not hit it. A sweep that starts
// overlapping a shape reports distance 0 and no position; its normal is
// the direction to move the swept geometry out of the shape when eMTD is
// asked for, otherwise the opposite of the sweep direction. Queries refuse (answering no hit, reported as
// eINVALID_PARAMETER) origins, directions, poses and sizes that are not
// finite, a direction that is not of unit length, and a negative distance;
// +infinity is accepted as the distance.
//
// Threads: queries only read; any number may run at once on any threads
// between steps. During simulate they are refused with eINVALID_OPERATION.

#include "Kits/Physics3D/PxFiltering.h"
#include "Kits/Physics3D/PxGeometry.h"

namespace physx
{
class PxShape;
class PxRigidActor;

struct PxHitFlag
{
    enum Enum
    {
        ePOSITION = 1 << 0,
        eIMPACT = ePOSITION,
        eNORMAL = 1 << 1,
        eDISTANCE = 1 << 2,
        eUV = 1 << 3,
        eASSUME_NO_INITIAL_OVERLAP = 1 << 4,
        eMESH_MULTIPLE = 1 << 5,
        eMESH_ANY = 1 << 6,
        eMESH_BOTH_SIDES = 1 << 7,
        ePRECISE_SWEEP = 1 << 8,
        eMTD = 1 << 9,
        eDEFAULT = ePOSITION | eNORMAL | eDISTANCE
    };
};
typedef PxFlags<PxHitFlag::Enum, PxU16> PxHitFlags;

struct PxQueryFlag
{
    enum Enum
    {
        eSTATIC = 1 << 0,
        eDYNAMIC = 1 << 1,
        ePREFILTER = 1 << 2,
        ePOSTFILTER = 1 << 3,
        eANY_HIT = 1 << 4,
        eNO_BLOCK = 1 << 5
    };
};
typedef PxFlags<PxQueryFlag::Enum, PxU16> PxQueryFlags;

struct PxQueryHitType
{
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2
    };
};

struct PxQueryFilterData
{
    PxQueryFilterData() : flags(PxQueryFlags(PxQueryFlag::eSTATIC) | PxQueryFlag::eDYNAMIC) {}
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}

    PxFilterData data;
    PxQueryFlags flags;
};

struct PxActorShape
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
};

struct PxQueryHit : PxActorShape
{
    // The triangle of a mesh shape; 0xFFFFFFFF for the primitives.
    PxU32 faceIndex = 0xFFFFFFFFu;
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags;  // which of the fields below are set
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = PX_MAX_F32;
};

struct PxRaycastHit : PxLocationHit
{
    // Barycentric coordinates of a hit on a triangle; 0 on the primitives.
    PxReal u = 0.0f, v = 0.0f;
};

struct PxSweepHit : PxLocationHit
{
};

struct PxOverlapHit : PxQueryHit
{
};

class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() {}
};

typedef bool PxAgain;

// Receives a query's hits: the closest block, and the touches in batches
// through the touch buffer.
template<typename HitType>
struct PxHitCallback
{
    PxHitCallback(HitType* aTouches, PxU32 aMaxNbTouches)
        : hasBlock(false), touches(aTouches), maxNbTouches(aMaxNbTouches), nbTouches(0)
    {
    }
    virtual ~PxHitCallback() {}

    // A full batch of touches (also in touches[0..nbHits)); false ends the query.
    virtual PxAgain processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    // After the last batch.
    virtual void finalizeQuery() {}

    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches;  // in the last batch
};

// Keeps the block and the touches that fit its buffer; further ones are dropped.
template<typename HitType>
struct PxHitBuffer : PxHitCallback<HitType>
{
    explicit PxHitBuffer(HitType* aTouches = nullptr, PxU32 aMaxNbTouches = 0)
        : PxHitCallback<HitType>(aTouches, aMaxNbTouches)
    {
    }
    PxU32 getNbAnyHits() const { return getNbTouches() + (this->hasBlock ? 1u : 0u); }
    PxU32 getNbTouches() const { return this->nbTouches; }
    const HitType& getTouch(PxU32 index) const { return this->touches[index]; }
    PxAgain processTouches(const HitType*, PxU32) override { return false; }
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxSweepHit> PxSweepCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxSweepHit> PxSweepBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

// Not used by the kit: queries take null.
struct PxQueryCache;

// Tests of one geometry at a pose against another, outside any scene
// (spheres, boxes and capsules; other kinds give no hit). Sweeps report as
// scene sweeps do; distance 0 for a start in contact.
class PxGeometryQuery
{
public:
    static bool sweep(const PxVec3& unitDir, PxReal maxDist, const PxGeometry& geom0, const PxTransform& pose0,
                      const PxGeometry& geom1, const PxTransform& pose1, PxSweepHit& sweepHit,
                      PxHitFlags hitFlags = PxHitFlags(PxHitFlag::eDEFAULT), PxReal inflation = 0.0f);
    static bool overlap(const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& geom1,
                        const PxTransform& pose1);
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geom, const PxTransform& pose,
                         PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits);
    // The world box of the geometry at the pose, grown by (inflation - 1) of its size.
    static PxBounds3 getWorldBounds(const PxGeometry& geom, const PxTransform& pose, PxReal inflation = 1.01f);
};
}  // namespace physx
