#pragma once

// The scene behind PxScene: its actors, the persistent shape pairs with
// their contact points, the step's tasks and the reports they leave for
// fetchResults.
//
// Ordering: actors are kept by creation id and pairs by the ids of their
// two shapes; every stage that could see its work in another order (pairs
// found by the sweep, islands, the constraints of an island, the reports)
// walks these orders, and work split between tasks writes only to its own
// pairs or islands, so the result does not depend on the split.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Kits/Physics3D/KitCloth.h"
#include "Kits/Physics3D/KitGeometry.h"
#include "Kits/Physics3D/KitJoints.h"
#include "Kits/Physics3D/KitObjects.h"
#include "Kits/Physics3D/PxScene.h"

namespace physx
{
namespace kit
{
struct ContactPointState
{
    PxVec3 position;
    PxVec3 normal;
    PxReal separation;
    PxVec3 localA;  // the point in actor 0's frame, for matching across steps
    PxReal normalImpulse;    // per substep, to warm start the next step with
    PxVec3 frictionImpulse;  // per substep
    PxReal appliedImpulse;   // along the normal over the whole step, for the reports
    bool sticking;
};

struct Pair
{
    enum State : PxU8
    {
        kActive,
        kSuppressed,
        kKilled
    };

    PxU64 key;
    Shape* shape0;  // the lower id
    Shape* shape1;
    PxPairFlags flags;
    State state;
    bool trigger;       // one shape was a trigger when the pair began
    bool touching;      // after the last step
    bool newTouching;   // after this step's narrow phase
    bool computed;      // the narrow phase ran this step
    bool solved;        // the solver used its points this step
    bool ccd;
    PxU8 pointCount;
    PxReal staticFriction, dynamicFriction, restitution;
    ContactPointState points[kMaxContactsPerPair];
};

struct Island
{
    PxU32 firstBody, bodyCount;
    PxU32 firstPair, pairCount;
    PxU32 firstJoint, jointCount;
    bool awake;
    bool touchesMovingKinematic;
};

// One contact report, before the step's reports are sorted and handed out.
struct ContactReport
{
    PxU64 actorKey;  // actor ids, lower first
    PxU64 pairKey;
    PxRigidActor* actors[2];
    PxContactPairHeaderFlags headerFlags;
    PxShape* shapes[2];
    PxContactPairFlags flags;
    PxPairFlags events;
    PxU32 firstPoint;
    PxU16 pointCount;
};

struct TriggerReport
{
    PxU64 pairKey;
    PxTriggerPair pair;
};

struct ReportSet
{
    Array<ContactReport> contacts;
    Array<PxContactPoint> points;
    Array<PxReal> impulses;
    Array<TriggerReport> triggers;
    void Clear()
    {
        contacts.clear();
        points.clear();
        impulses.clear();
        triggers.clear();
    }
};

class Scene;

// The shapes scene queries test, with their world bounds, in a bounding
// volume tree (leaves of up to four shapes). Built when a query finds the
// scene changed since the last build; it only narrows the candidates, the
// queries order what they find themselves.
struct QueryTree
{
    struct Node
    {
        PxBounds3 bounds;
        PxU32 first;  // leaf: the first entry; inner node: the first child
        PxU32 count;  // entries of a leaf, 0 for an inner node
        PxU32 second; // inner node: the second child
    };
    struct Entry
    {
        PxBounds3 bounds;
        Shape* shape;
    };
    Array<Node> nodes;
    Array<Entry> entries;
};

class SceneTask final : public PxLightCpuTask
{
public:
    enum Kind
    {
        kBroadPhase,
        kNarrowPhase,
        kIslands,
        kSolve,
        kCloth,
        kFinish
    };
    void run() override;
    const char* getName() const override;
    void release() override;

    Scene* scene = nullptr;
    Kind kind = kBroadPhase;
    PxU32 begin = 0, end = 0;
    PxU32 index = 0;
};

class Scene final : public PxScene
{
public:
    Scene(Physics& physics, const PxSceneDesc& desc);
    ~Scene() override;

    void release() override;
    PxPhysics& getPhysics() override { return physics; }
    void setGravity(const PxVec3& value) override;
    PxVec3 getGravity() const override { return gravity; }
    void setBounceThresholdVelocity(PxReal value) override;
    PxReal getBounceThresholdVelocity() const override { return bounceThreshold; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback) override;
    PxSimulationEventCallback* getSimulationEventCallback() const override { return eventCallback; }
    PxSceneFlags getFlags() const override { return flags; }
    PxCpuDispatcher* getCpuDispatcher() const override { return dispatcher; }
    PxTaskManager* getTaskManager() const override { return taskManager; }
    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch) override;
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const override;
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize,
                    PxU32 startIndex) const override;
    void resetFiltering(PxActor& actor) override;
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask, void* scratchMemBlock, PxU32 scratchMemBlockSize,
                  bool controlSimulation) override;
    bool checkResults(bool block) override;
    bool fetchResults(bool block, PxU32* errorState) override;
    void getSimulationStatistics(PxSimulationStatistics& stats) const override;
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                 const PxQueryCache* cache) const override;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
               PxSweepCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
               PxQueryFilterCallback* filterCall, const PxQueryCache* cache, PxReal inflation) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const override;
    PxBatchQuery* createBatchQuery(const PxBatchQueryDesc& desc) override;

    // Queries see changes from here on (called by every change of the scene
    // or its actors, and at the end of a step; never while queries run).
    void QueriesStale() const { queryTreeStale.store(true, std::memory_order_release); }
    // The query tree, built first when stale (KitQuery.cpp).
    const QueryTree& QueryShapes() const;

    bool IsSimulating() const { return simulating; }
    // Refuses changes while the scene steps (reported with the caller's name).
    bool Writable(const char* what) const;
    // Removes the shape's pairs: touching ones are reported lost at the next
    // fetchResults with the removed flags; what they touched is woken when
    // asked. True when a report names the shape (so it must live until then).
    bool RemoveShapePairs(Shape& shape, bool actorRemoved, bool wakeOnLostTouch);
    // Objects released while reports name them; freed after the next fetchResults.
    void KeepUntilReported(Shape* shape) { graveyardShapes.push_back(shape); }
    void KeepUntilReported(ActorCore* actor) { graveyardActors.push_back(actor); }
    void RemoveActorCore(ActorCore& core, bool wakeOnLostTouch, bool& reported);
    // Closes the gaps removed actors left in the actor list, keeping its
    // order (done before a step and when gaps are half the list).
    void CompactActors();
    // A released joint leaves the step's lists.
    void ForgetJoint(JointCore* joint);

    // The step, stage by stage (SceneStep.cpp).
    void RunBroadPhase(SceneTask& task);
    void RunNarrowPhase(PxU32 begin, PxU32 end);
    void RunIslands(SceneTask& task);
    void RunSolve(PxU32 begin, PxU32 end, PxU32 taskIndex);
    void RunFinish();
    void StepDone();
    // Cloths [begin, end) of the step's list, each on its own.
    void RunCloths(PxU32 begin, PxU32 end);
    // A cloth leaves the scene (not while it steps).
    void RemoveCloth(Cloth& cloth);

    Physics& physics;
    PxVec3 gravity;
    PxReal bounceThreshold;
    PxSimulationEventCallback* eventCallback;
    PxSimulationFilterShader filterShader;
    PxCpuDispatcher* dispatcher;
    PxTaskManager* taskManager;
    PxSceneFlags flags;
    PxReal frictionOffsetThreshold;
    PxReal correlationDistance;
    PxU32 solverBatchSize;
    PxU32 maxContactPoints;
    PxReal wakeCounterReset;

    // By id. A removed actor leaves a null in its place until the list is
    // next compacted (before every step, so the step's stages see none; the
    // readers between steps skip them); the last entry is never null.
    Array<ActorCore*> actors;
    PxU32 actorGaps = 0;  // the nulls in actors
    Array<JointCore*> joints;  // the step's active joints, by id
    Array<Cloth*> cloths;      // by id
    PxU32 stepCount = 0;
    Array<Pair> pairs;         // by key
    PxU32 staticCount = 0, dynamicCount = 0, kinematicCount = 0, shapeCount = 0;

    // Step state.
    bool simulating = false;
    PxReal dt = 0.0f;
    PxBaseTask* completion = nullptr;
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    Array<PxU32> narrowPairs;    // indices of pairs whose contacts are computed this step
    Array<ActorCore*> bodies;    // the simulated actors, by id (solverIndex is the position)
    Array<PxU32> parents;        // union-find over bodies
    Array<Island> islands;
    Array<ActorCore*> islandBodies;
    Array<PxU32> islandPairs;
    Array<JointCore*> islandJoints;
    Array<PxU32> solveIslands;   // the awake islands, in order
    struct SolverScratch;
    SolverScratch* solverScratch[64] = {};
    enum
    {
        kMaxTasks = 64
    };
    SceneTask broadPhaseTask, islandTask, finishTask;
    SceneTask narrowTasks[kMaxTasks];
    SceneTask solveTasks[kMaxTasks];
    SceneTask clothTasks[kMaxTasks];
    bool contactBudgetReported = false;

    ReportSet stepReports;
    ReportSet removalReports;  // from removals between steps
    Array<JointCore*> brokenJoints;
    Array<Shape*> graveyardShapes;
    Array<ActorCore*> graveyardActors;
    PxSimulationStatistics stats;

    mutable std::mutex queryMutex;
    mutable std::atomic<bool> queryTreeStale{true};
    mutable QueryTree queryTree;
};

Scene* SceneOf(PxScene* scene);
}  // namespace kit
}  // namespace physx
