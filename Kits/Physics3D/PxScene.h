#pragma once

// A scene: the actors that simulate together, stepped by simulate and
// fetchResults.
//
// A step (simulate) runs as tasks on the scene's CPU dispatcher: the broad
// phase (sweep and prune over the shapes' bounds; the filter shader for
// every new pair), narrow-phase ranges (contacts of spheres, boxes and
// capsules), island building, island-solve ranges (a sequential-impulse
// solver with warm starting, friction, restitution above the bounce
// threshold, then sleeping), and the finish (kinematic moves, the swept
// test of continuous pairs, the reports). Pairs, islands and contacts are
// ordered by the creation order of their shapes and actors before they are
// solved, so the same scene and calls give the same poses bit for bit
// whatever the number of workers and on any processor.
//
// simulate returns at once; the completion task given to it gets a
// reference that the step removes when it has finished. fetchResults waits
// for (or, not blocking, asks about) the step's end, then calls the
// simulation-event callback with the step's reports on the calling thread,
// and the scene may be changed again. Between the two, the scene and its
// actors must not be changed: such calls are refused with
// eINVALID_OPERATION.

#include "Kits/Physics3D/PxActor.h"
#include "Kits/Physics3D/PxBatchQuery.h"
#include "Kits/Physics3D/PxFiltering.h"
#include "Kits/Physics3D/PxSimulationEventCallback.h"
#include "Kits/Physics3D/PxTask.h"

namespace physx
{
class PxPhysics;

struct PxTolerancesScale
{
    PxTolerancesScale() : length(1.0f), mass(1000.0f), speed(10.0f) {}
    bool isValid() const { return length > 0.0f && mass > 0.0f && speed > 0.0f; }

    PxReal length;
    PxReal mass;
    PxReal speed;
};

struct PxSceneFlag
{
    enum Enum
    {
        // Pairs with eDETECT_CCD_CONTACT get the swept test of the step.
        eENABLE_CCD = 4,
        // In the position iterations, of two dynamic bodies in contact the
        // lower one (along gravity) counts as twice as heavy, which steadies stacks.
        eADAPTIVE_FORCE = 16
    };
};
typedef PxFlags<PxSceneFlag::Enum, PxU16> PxSceneFlags;

struct PxBroadPhaseType
{
    enum Enum
    {
        eSAP = 0
    };
};

struct PxActorTypeSelectionFlag
{
    enum Enum
    {
        eRIGID_STATIC = 1,
        eRIGID_DYNAMIC = 2,
        eCLOTH = 32
    };
};
typedef PxFlags<PxActorTypeSelectionFlag::Enum, PxU16> PxActorTypeSelectionFlags;

class PxSceneDesc
{
public:
    explicit PxSceneDesc(const PxTolerancesScale& scale)
        : gravity(0.0f),
          simulationEventCallback(nullptr),
          filterShader(nullptr),
          cpuDispatcher(nullptr),
          broadPhaseType(PxBroadPhaseType::eSAP),
          bounceThresholdVelocity(0.2f * scale.speed),
          frictionOffsetThreshold(0.04f * scale.length),
          contactCorrelationDistance(0.025f * scale.length),
          solverBatchSize(128),
          maxNbContactDataBlocks(65536),
          contactReportStreamBufferSize(8192),
          ccdMaxPasses(1),
          wakeCounterResetValue(0.4f),
          userData(nullptr)
    {
    }
    // A filter shader and a dispatcher are given, and every value is in range.
    bool isValid() const;

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback;
    PxSimulationFilterShader filterShader;
    PxCpuDispatcher* cpuDispatcher;
    PxSceneFlags flags;
    PxBroadPhaseType::Enum broadPhaseType;
    // Contacts closing faster than this bounce with the materials' restitution.
    PxReal bounceThresholdVelocity;
    // Contact points further apart than this get no friction.
    PxReal frictionOffsetThreshold;
    // Points of a new contact this close to the last step's carry its impulses on.
    PxReal contactCorrelationDistance;
    // Constraints per solve task, at least.
    PxU32 solverBatchSize;
    // Contact points the scene keeps at most (16 per block); pairs beyond it
    // get no contacts that step (reported as eOUT_OF_MEMORY).
    PxU32 maxNbContactDataBlocks;
    // The report buffer's first size in bytes; it grows as needed.
    PxU32 contactReportStreamBufferSize;
    // Swept-test passes per step (1 is the only one supported).
    PxU32 ccdMaxPasses;
    PxReal wakeCounterResetValue;
    void* userData;
};

struct PxSimulationStatistics
{
    PxU32 nbStaticBodies = 0;
    PxU32 nbDynamicBodies = 0;  // not kinematic
    PxU32 nbKinematicBodies = 0;
    PxU32 nbActiveDynamicBodies = 0;
    PxU32 nbActiveKinematicBodies = 0;
    PxU32 nbShapes = 0;
    // Of the last step:
    PxU32 nbBroadPhasePairs = 0;
    PxU32 nbNewPairs = 0;
    PxU32 nbLostPairs = 0;
    PxU32 nbTouchingPairs = 0;
    PxU32 nbContactPoints = 0;
    PxU32 nbIslands = 0;
};

class PxScene
{
public:
    // Removes and releases every actor still in the scene, then frees it.
    virtual void release() = 0;
    virtual PxPhysics& getPhysics() = 0;

    virtual void setGravity(const PxVec3& gravity) = 0;
    virtual PxVec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(PxReal threshold) = 0;
    virtual PxReal getBounceThresholdVelocity() const = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback() const = 0;
    virtual PxSceneFlags getFlags() const = 0;
    virtual PxCpuDispatcher* getCpuDispatcher() const = 0;
    virtual PxTaskManager* getTaskManager() const = 0;

    // An actor belongs to one scene at a time.
    virtual void addActor(PxActor& actor) = 0;
    virtual void removeActor(PxActor& actor, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbActors(PxActorTypeSelectionFlags types) const = 0;
    virtual PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize,
                            PxU32 startIndex = 0) const = 0;
    // The actor's pairs are dropped (touching ones reported lost) and the
    // filter shader is asked again for them in the next step.
    virtual void resetFiltering(PxActor& actor) = 0;

    // elapsedTime finite and above 0. The kit keeps its own step memory, so
    // the scratch block is not used; controlSimulation must be true.
    virtual void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                          PxU32 scratchMemBlockSize = 0, bool controlSimulation = true) = 0;
    // True once the step has finished (waiting for it when block is set).
    virtual bool checkResults(bool block = false) = 0;
    // When the step has finished (waiting for it when block is set): the
    // reports, and true. False when no step runs or, not blocking, it has
    // not finished.
    virtual bool fetchResults(bool block = false, PxU32* errorState = nullptr) = 0;
    virtual void getSimulationStatistics(PxSimulationStatistics& stats) const = 0;

    // Queries (see PxQuery.h). True when the callback got any hit.
    virtual bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                         PxHitFlags hitFlags = PxHitFlags(PxHitFlag::eDEFAULT),
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr, const PxQueryCache* cache = nullptr) const = 0;
    // Sweeps a sphere, capsule or box; inflation must be 0.
    virtual bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
                       PxSweepCallback& hitCall, PxHitFlags hitFlags = PxHitFlags(PxHitFlag::eDEFAULT),
                       const PxQueryFilterData& filterData = PxQueryFilterData(),
                       PxQueryFilterCallback* filterCall = nullptr, const PxQueryCache* cache = nullptr,
                       PxReal inflation = 0.0f) const = 0;
    // Every shape the geometry (a sphere, capsule or box) overlaps.
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    // Null (reported) for a descriptor that is not valid.
    virtual PxBatchQuery* createBatchQuery(const PxBatchQueryDesc& desc) = 0;

    void* userData = nullptr;

protected:
    virtual ~PxScene() {}
};
}  // namespace physx
