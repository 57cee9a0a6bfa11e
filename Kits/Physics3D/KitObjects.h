/*
 * Declares the concrete classes that the host reaches through the Px interfaces, with simple
 * getters answered inline from plain fields and most changing calls left to out-of-line bodies.
 * Physics is the root: it lists the scenes and the live materials, and materials and actors hold a
 * reference to it, so it has to outlive them. Each actor embeds its ActorCore by value, which
 * gives shapes, joints and the scene one fixed address to point at for as long as the actor lives.
 * From a shape, control goes through its owner core to the interface object and the scene. An
 * actor's shapes have to be gone before the actor itself is deleted.
 */
#pragma once

// The kit's objects behind the host-facing interfaces: the physics object,
// materials, shapes and rigid actors. Every actor keeps its state in one
// ActorCore (static actors use the pose and the shapes only), which the
// scene's step reads and writes while it runs; the interface classes only
// check what the host passes and forward to it.

#include <atomic>

#include "Kits/Physics3D/KitPool.h"
#include "Kits/Physics3D/KitPrivate.h"
#include "Kits/Physics3D/PxActor.h"
#include "Kits/Physics3D/PxMaterial.h"
#include "Kits/Physics3D/PxPhysics.h"
#include "Kits/Physics3D/PxShape.h"

namespace physx
{
namespace kit
{
class Scene;
class Physics;
struct ActorCore;
struct JointCore;

// A reference-counted surface description. The count is atomic, but the coefficients, modes and
// flags are plain fields, so changing them while another thread reads them needs ordering from
// outside this class.
class Material final : public PxMaterial
{
public:
    Material(Physics& physics, PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);

    void release() override;
    // A snapshot only: another thread may change the count right after the load, so the result
    // suits reporting, not a decision about lifetime.
    PxU32 getReferenceCount() const override { return m_References.load(std::memory_order_relaxed); }
    void setDynamicFriction(PxReal coefficient) override;
    PxReal getDynamicFriction() const override { return dynamicFriction; }
    void setStaticFriction(PxReal coefficient) override;
    PxReal getStaticFriction() const override { return staticFriction; }
    void setRestitution(PxReal value) override;
    PxReal getRestitution() const override { return restitution; }
    void setFlag(PxMaterialFlag::Enum flag, bool value) override;
    // Replaces the whole set, so a flag absent from the value ends up cleared. Use setFlag to
    // change one and keep the others.
    void setFlags(PxMaterialFlags value) override { flags = value; }
    PxMaterialFlags getFlags() const override { return flags; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) override;
    PxCombineMode::Enum getFrictionCombineMode() const override { return frictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) override;
    PxCombineMode::Enum getRestitutionCombineMode() const override { return restitutionCombine; }

    // Relaxed order is enough for an increment, because the caller must already have a reference
    // that keeps the material alive. Adding one to a material whose count has reached zero would
    // not bring it back.
    void AddReference() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void RemoveReference();

    Physics& physics;
    PxReal staticFriction;
    PxReal dynamicFriction;
    PxReal restitution;
    PxMaterialFlags flags;
    // eAVERAGE is the lowest of the PhysX modes, so it decides only when both materials use it.
    // Frictions 0.2 and 0.6 then combine to 0.4; if one of the two materials is set to eMAX, that
    // mode is the higher and the result is 0.6.
    PxCombineMode::Enum frictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum restitutionCombine = PxCombineMode::eAVERAGE;
    // Kept apart from the count, since a count of 2 alone cannot tell whether the host's own
    // reference is still among them.
    bool released = false;

    ~Material() override {}

private:
    // Starts at 1, the creator's own reference, so a new material needs no AddReference to stay
    // alive.
    std::atomic<PxU32> m_References{1};
};

// Combines two coefficients by the higher of the two modes.
PxReal CombineMaterialValues(PxReal a, PxCombineMode::Enum modeA, PxReal b, PxCombineMode::Enum modeB);

// A geometry placed on one actor, with its own filters, flags and offsets. The shape points at
// both its actor's core and its material by plain pointers, which do not by themselves keep either
// alive.
class Shape final : public PxShape
{
public:
    Shape(PxU32 shapeId, ActorCore& actor, const PxGeometry& geometry, Material& material, PxShapeFlags shapeFlags);

    void release() override;
    PxGeometryType::Enum getGeometryType() const override { return geometry.getType(); }
    void setGeometry(const PxGeometry& geometry) override;
    PxGeometryHolder getGeometry() const override { return geometry; }
    bool getSphereGeometry(PxSphereGeometry& out) const override;
    bool getBoxGeometry(PxBoxGeometry& out) const override;
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const override;
    PxRigidActor* getActor() const override;
    void setLocalPose(const PxTransform& pose) override;
    PxTransform getLocalPose() const override { return localPose; }
    void setSimulationFilterData(const PxFilterData& data) override;
    PxFilterData getSimulationFilterData() const override { return simulationFilter; }
    void setQueryFilterData(const PxFilterData& data) override;
    PxFilterData getQueryFilterData() const override { return queryFilter; }
    void setMaterials(PxMaterial* const* materials, PxU16 count) override;
    // Constant because the shape has a single material pointer and no per-face table, although
    // setMaterials accepts an array.
    PxU16 getNbMaterials() const override { return 1; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const override;
    void setFlag(PxShapeFlag::Enum flag, bool value) override;
    void setFlags(PxShapeFlags value) override;
    PxShapeFlags getFlags() const override { return flags; }
    void setContactOffset(PxReal offset) override;
    PxReal getContactOffset() const override { return contactOffset; }
    void setRestOffset(PxReal offset) override;
    PxReal getRestOffset() const override { return restOffset; }

    // True for a shape whose flags put it in the broad phase.
    bool InBroadPhase() const
    {
        // Either flag is enough. A shape with only eSCENE_QUERY_SHAPE gives false, and clearing
        // the last of the two flags turns the answer from true to false, so code that changes
        // flags has to compare the answer before and after.
        return flags.isSet(PxShapeFlag::eSIMULATION_SHAPE) || flags.isSet(PxShapeFlag::eTRIGGER_SHAPE);
    }
    // Implies InBroadPhase, but not the reverse: a plain simulation shape is in the broad phase
    // and gives false here.
    bool IsTrigger() const { return flags.isSet(PxShapeFlag::eTRIGGER_SHAPE); }
    PxTransform GlobalPose() const;

    const PxU32 id;
    ActorCore* owner;
    PxGeometryHolder geometry;
    PxTransform localPose;
    PxFilterData simulationFilter;
    PxFilterData queryFilter;
    Material* material;
    PxShapeFlags flags;
    // Has no initialiser, unlike restOffset, so the constructor has to set it before the first
    // read.
    PxReal contactOffset;
    PxReal restOffset = 0.0f;

    ~Shape() override;
};

// A geometry the kit simulates (sphere, box or capsule) whose sizes are
// valid; otherwise reported with the caller's name.
bool CheckShapeGeometry(const PxGeometry& geometry, const char* what);

// The reference and const members tie a core to one actor for life: it cannot be assigned over,
// and it must not be moved, since shapes, joints and the scene refer to it by address.
struct ActorCore
{
    ActorCore(PxRigidActor& actor, PxActorType::Enum actorType, PxU32 actorId, Physics& physicsObject,
              const PxTransform& globalPose);

    bool IsDynamic() const { return type == PxActorType::eRIGID_DYNAMIC; }
    // Looks at the flag alone, without the actor type. IsSimulated checks the type first, so
    // prefer it when the question is whether the solver moves the body.
    bool IsKinematic() const { return bodyFlags.isSet(PxRigidBodyFlag::eKINEMATIC); }
    // A dynamic, not kinematic actor: moved by the solver.
    bool IsSimulated() const { return IsDynamic() && !IsKinematic(); }
    // Refuses changes while the actor's scene steps (reported with the caller's name).
    bool Writable(const char* what) const;
    void WakeUp();
    // The centre of mass in world space.
    PxVec3 CenterOfMass() const { return pose.transform(cmLocal.p); }
    // The mass frame's rotation in world space. The order matters: cmLocal.q is applied first,
    // then pose.q. The inertia is stored as three values along the mass frame's axes, so
    // world-space angular work needs this rotation and not pose.q alone. With a pose turned 90
    // degrees about z and a mass frame turned 30 degrees about z, the result is 120 degrees about
    // z.
    PxQuat BodyRotation() const { return pose.q * cmLocal.q; }
    void ClearAccumulators();
    void DetachShape(Shape& shape, bool wakeOnLostTouch);
    // Has to come before DeleteActor, which expects no shapes left. The array holds plain
    // pointers, so destroying the core would not free the shapes they point at.
    void ReleaseShapes();

    // The interface object that contains this core, which lets code holding only a core hand the
    // host its actor.
    PxRigidActor& px;
    const PxActorType::Enum type;
    const PxU32 id;
    Physics& physics;
    Scene* scene = nullptr;
    // 0 is also a real position, so test scene for null, not this index, to learn whether the
    // actor is in a scene.
    PxU32 sceneIndex = 0;  // the position in the scene's actor list while in a scene
    Array<Shape*> shapes;
    Array<JointCore*> joints;
    PxTransform pose;
    PxActorFlags actorFlags;
    const char* name = nullptr;

    // Dynamic actors.
    PxTransform cmLocal;
    PxReal mass = 1.0f;
    // Stored beside mass, so the two have to change together. The defaults agree, 1 and 1/1; a
    // mass of 4 goes with 0.25. The same holds for inertia and invInertia, axis by axis.
    PxReal invMass = 1.0f;
    PxVec3 inertia = PxVec3(1.0f);
    PxVec3 invInertia = PxVec3(1.0f);
    PxVec3 linearVelocity;
    PxVec3 angularVelocity;
    // One sum per PxForceMode, kept apart because each mode turns into velocity differently. With
    // mass 2 and a step of 0.02 s, a value of 10 gives 0.1 as a force, 0.2 as an acceleration, 5
    // as an impulse and 10 as a velocity change.
    PxVec3 force, acceleration, impulse, velocityChange;
    // The angular counterparts, in the same mode order. Here the inertia takes the place of the
    // mass, so the first and third depend on the axis of the torque.
    PxVec3 torque, angularAcceleration, angularImpulse, angularVelocityChange;
    PxRigidBodyFlags bodyFlags;
    PxReal linearDamping = 0.0f;
    PxReal angularDamping = 0.05f;
    PxReal maxAngularVelocity = 7.0f;
    PxReal sleepThreshold;
    PxReal wakeCounter;
    // The current state, held separately from what the host was last told. If this is true and
    // reportedSleeping is false, the host has not yet heard of the change; a body that falls
    // asleep and wakes between two reports leaves both equal.
    bool sleeping = false;
    bool reportedSleeping = false;  // as the last onWake/onSleep told the host
    PxU32 positionIterations = 4;
    PxU32 velocityIterations = 1;
    // Read this before target, which has no value of its own that means "none".
    bool hasTarget = false;
    PxTransform target;

    // Step data, written by the step's tasks.
    PxU32 stepIndex = 0;  // position among the step's simulated bodies
    PxU32 solverIndex = 0;
    PxVec3 stepStartCenter;
    bool movedByTarget = false;
};

// The state behind a PxRigidStatic or PxRigidDynamic.
ActorCore& CoreOf(PxActor& actor);
const ActorCore& CoreOf(const PxActor& actor);
// Frees the actor object that holds the core (its shapes must be gone).
void DeleteActor(ActorCore* core);
// Frees a shape (detached from its actor); shapes are made by createShape.
void DeleteShape(Shape* shape);

// Writes the overrides common to both actor kinds once, with Base being the interface to
// implement. The members declared without a body are templates too: their definitions must be
// visible where they are instantiated, or be explicitly instantiated for both bases, or the
// program will not link.
template<class Base>
class RigidActorT : public Base
{
public:
    // The core receives a reference to an actor still under construction. Its constructor may keep
    // that reference but must not call the actor's virtual methods, since the overrides here read
    // the very core that is being built.
    RigidActorT(PxActorType::Enum type, PxU32 id, Physics& physics, const PxTransform& pose)
        : core(*this, type, id, physics, pose)
    {
    }

    void release() override;
    PxActorType::Enum getType() const override { return core.type; }
    PxScene* getScene() const override;
    // Stores the pointer, not the characters. The host's string has to stay valid and in place
    // until another name is set or the actor is gone; a null pointer simply means no name.
    void setName(const char* name) override { core.name = name; }
    const char* getName() const override { return core.name; }
    PxBounds3 getWorldBounds(PxReal inflation) const override;
    void setActorFlag(PxActorFlag::Enum flag, bool value) override;
    void setActorFlags(PxActorFlags flags) override;
    PxActorFlags getActorFlags() const override { return core.actorFlags; }

    PxTransform getGlobalPose() const override { return core.pose; }
    void setGlobalPose(const PxTransform& pose, bool autowake) override;
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags) override;
    void detachShape(PxShape& shape, bool wakeOnLostTouch) override;
    PxU32 getNbShapes() const override { return static_cast<PxU32>(core.shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const override;
    PxU32 getNbConstraints() const override { return static_cast<PxU32>(core.joints.size()); }

    // Held by value, so actor and core share one allocation and one lifetime, and a pointer to the
    // core dangles once the actor is deleted.
    ActorCore core;
};

class RigidStatic final : public RigidActorT<PxRigidStatic>
{
public:
    RigidStatic(PxU32 id, Physics& physics, const PxTransform& pose)
        : RigidActorT<PxRigidStatic>(PxActorType::eRIGID_STATIC, id, physics, pose)
    {
    }
};

class RigidDynamic final : public RigidActorT<PxRigidDynamic>
{
public:
    RigidDynamic(PxU32 id, Physics& physics, const PxTransform& pose)
        : RigidActorT<PxRigidDynamic>(PxActorType::eRIGID_DYNAMIC, id, physics, pose)
    {
    }

    void setCMassLocalPose(const PxTransform& pose) override;
    PxTransform getCMassLocalPose() const override { return core.cmLocal; }
    void setMass(PxReal mass) override;
    PxReal getMass() const override { return core.mass; }
    PxReal getInvMass() const override { return core.invMass; }
    void setMassSpaceInertiaTensor(const PxVec3& m) override;
    PxVec3 getMassSpaceInertiaTensor() const override { return core.inertia; }
    PxVec3 getLinearVelocity() const override { return core.linearVelocity; }
    void setLinearVelocity(const PxVec3& velocity, bool autowake) override;
    PxVec3 getAngularVelocity() const override { return core.angularVelocity; }
    void setAngularVelocity(const PxVec3& velocity, bool autowake) override;
    void addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake) override;
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake) override;
    void clearForce(PxForceMode::Enum mode) override;
    void clearTorque(PxForceMode::Enum mode) override;
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) override;
    void setRigidBodyFlags(PxRigidBodyFlags flags) override;
    PxRigidBodyFlags getRigidBodyFlags() const override { return core.bodyFlags; }

    void setKinematicTarget(const PxTransform& destination) override;
    bool getKinematicTarget(PxTransform& target) const override;
    void setLinearDamping(PxReal damping) override;
    PxReal getLinearDamping() const override { return core.linearDamping; }
    void setAngularDamping(PxReal damping) override;
    PxReal getAngularDamping() const override { return core.angularDamping; }
    void setMaxAngularVelocity(PxReal value) override;
    PxReal getMaxAngularVelocity() const override { return core.maxAngularVelocity; }
    bool isSleeping() const override;
    void setSleepThreshold(PxReal threshold) override;
    PxReal getSleepThreshold() const override { return core.sleepThreshold; }
    void setWakeCounter(PxReal seconds) override;
    PxReal getWakeCounter() const override { return core.wakeCounter; }
    void wakeUp() override;
    void putToSleep() override;
    void setSolverIterationCounts(PxU32 minPositionIters, PxU32 minVelocityIters) override;
    void getSolverIterationCounts(PxU32& minPositionIters, PxU32& minVelocityIters) const override;
};

// Owns the counters and lists shared by the objects it makes. The counters are atomic, while the
// two arrays are plain containers, so adding to or removing from them must not overlap with
// another access.
class Physics final : public PxPhysics
{
public:
    Physics(PxFoundation& foundation, const PxTolerancesScale& scale);

    void release() override;
    PxFoundation& getFoundation() override { return foundation; }
    const PxTolerancesScale& getTolerancesScale() const override { return scale; }
    PxScene* createScene(const PxSceneDesc& desc) override;
    PxU32 getNbScenes() const override { return static_cast<PxU32>(scenes.size()); }
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override;
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override;
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) override;
    PxU32 getNbMaterials() const override;
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const override;
    PxConvexMesh* createConvexMesh(PxInputStream& stream) override;
    PxU32 getNbConvexMeshes() const override { return convexMeshCount.load(std::memory_order_relaxed); }
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override;
    PxU32 getNbTriangleMeshes() const override { return triangleMeshCount.load(std::memory_order_relaxed); }
    PxHeightField* createHeightField(PxInputStream& stream) override;
    // The kit has no debugger connection to offer, so a host must test the result for null before
    // using it.
    PxVisualDebuggerConnectionManager* getPvdConnectionManager() override { return nullptr; }

    void RemoveScene(Scene* scene) { EraseValue(scenes, scene); }
    void RemoveMaterial(Material* material) { EraseValue(materials, material); }

    PxFoundation& foundation;
    const PxTolerancesScale scale;
    Array<Scene*> scenes;
    // Anything that removes an entry has to close the gap and not move the last one into it:
    // taking A out of A, B, C must leave B, C.
    Array<Material*> materials;  // the live ones, in creation order
    // Actors, shapes and joints count separately from 1, so an id is unique only within its kind:
    // actor 1 and shape 1 can exist together.
    std::atomic<PxU32> nextActorId{1};
    std::atomic<PxU32> nextShapeId{1};
    std::atomic<PxU32> nextJointId{1};
    std::atomic<PxU32> convexMeshCount{0};
    std::atomic<PxU32> triangleMeshCount{0};
    std::atomic<PxU32> actorCount{0};
};

// New actors, from the kit's actor pools (null when the host gives no memory).
RigidStatic* NewRigidStatic(PxU32 id, Physics& physics, const PxTransform& pose);
// Pool memory must go back through DeleteActor, not a plain delete. SlotPool hands out the most
// recently returned slot first, so a new actor can appear at the address of one just released, and
// a stale pointer may then reach a different live actor. Slots are rounded up to 16 bytes: a
// 600-byte object takes 608, and a block holds (16384 - 16) / 608 = 26 of them. Blocks return to
// the host only through Trim, which refuses while a slot is in use.
RigidDynamic* NewRigidDynamic(PxU32 id, Physics& physics, const PxTransform& pose);

// The pose of a new actor or a new local pose: finite with a unit rotation.
bool CheckPose(const PxTransform& pose, const char* what);
bool CheckVector(const PxVec3& v, const char* what);
bool CheckNonNegative(PxReal value, const char* what);
}  // namespace kit
}  // namespace physx
