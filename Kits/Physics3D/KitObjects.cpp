// Materials, shapes and rigid actors: the checks of what the host passes,
// and the state they keep for the scene.
#include "Kits/Physics3D/KitObjects.h"

#include "Kits/Physics3D/KitGeometry.h"
#include "Kits/Physics3D/KitJoints.h"
#include "Kits/Physics3D/KitScene.h"

namespace physx
{
namespace kit
{
// Implements materials, shapes and the static and dynamic rigid actors as the host sees them. A
// setter on a shape or actor first asks the actor's core whether its scene allows changes, then
// checks the argument, and stores it for the scene to use; a refused call reports and changes
// nothing it was asked to set. Shapes and actors come from slot pools, shapes belong to one actor,
// and materials are shared by reference count. Removal goes through the scene first, and what
// pending reports still name is handed to the scene instead of being deleted at once.
bool CheckPose(const PxTransform& pose, const char* what)
{
    if (pose.isValid())
        return true;
    KIT_REPORT(eINVALID_PARAMETER, "%s: the pose must be finite with a unit rotation", what);
    return false;
}

bool CheckVector(const PxVec3& v, const char* what)
{
    if (v.isFinite())
        return true;
    KIT_REPORT(eINVALID_PARAMETER, "%s: the vector must be finite", what);
    return false;
}

// NaN and infinity fail the finite test, so a caller may store the value without looking again.
// Zero passes.
bool CheckNonNegative(PxReal value, const char* what)
{
    if (PxIsFinite(value) && value >= 0.0f)
        return true;
    KIT_REPORT(eINVALID_PARAMETER, "%s: the value must be finite and at least 0", what);
    return false;
}

// --- materials -------------------------------------------------------------

Material::Material(Physics& owner, PxReal sf, PxReal df, PxReal r)
    : physics(owner), staticFriction(sf), dynamicFriction(df), restitution(r)
{
}

// Gives up the host's own reference. Shapes that use the material hold theirs, so it lives on
// until the last of them lets go, while released stops it from being put on further shapes.
void Material::release()
{
    if (released)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxMaterial::release: the material was released already");
        return;
    }
    released = true;
    // Has to come before the reference is dropped, which may delete this object.
    physics.RemoveMaterial(this);
    RemoveReference();
}

// The previous count of 1 marks the last holder; nothing may touch the material after this call
// returns.
void Material::RemoveReference()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Delete(this);
}

void Material::setDynamicFriction(PxReal coefficient)
{
    if (CheckNonNegative(coefficient, "PxMaterial::setDynamicFriction"))
        dynamicFriction = coefficient;
}

void Material::setStaticFriction(PxReal coefficient)
{
    if (CheckNonNegative(coefficient, "PxMaterial::setStaticFriction"))
        staticFriction = coefficient;
}

void Material::setRestitution(PxReal value)
{
    if (!PxIsFinite(value) || value < 0.0f || value > 1.0f)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxMaterial::setRestitution: the restitution must lie in [0, 1]");
        return;
    }
    restitution = value;
}

void Material::setFlag(PxMaterialFlag::Enum flag, bool value)
{
    if (value)
        flags.set(flag);
    else
        flags.clear(flag);
}

void Material::setFrictionCombineMode(PxCombineMode::Enum mode)
{
    // A cast integer can hold a value outside the enum, and CombineMaterialValues would quietly
    // treat it as an average, so it is refused here.
    if (mode < PxCombineMode::eAVERAGE || mode >= PxCombineMode::eN_VALUES)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxMaterial::setFrictionCombineMode: no such mode");
        return;
    }
    frictionCombine = mode;
}

void Material::setRestitutionCombineMode(PxCombineMode::Enum mode)
{
    if (mode < PxCombineMode::eAVERAGE || mode >= PxCombineMode::eN_VALUES)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxMaterial::setRestitutionCombineMode: no such mode");
        return;
    }
    restitutionCombine = mode;
}

// Two materials may ask for different modes; the one with the higher enum value decides for both,
// so the order of the two materials makes no difference. With 0.2 and 0.6 the average is 0.4, the
// product 0.12.
PxReal CombineMaterialValues(PxReal a, PxCombineMode::Enum modeA, PxReal b, PxCombineMode::Enum modeB)
{
    switch (modeA > modeB ? modeA : modeB)
    {
        case PxCombineMode::eMIN: return PxMin(a, b);
        case PxCombineMode::eMULTIPLY: return a * b;
        case PxCombineMode::eMAX: return PxMax(a, b);
        default: return (a + b) * 0.5f;
    }
}

// --- shapes ----------------------------------------------------------------

bool CheckShapeGeometry(const PxGeometry& geometry, const char* what)
{
    bool valid = false;
    // The type must be known before the cast, as validity is judged by the concrete geometry's own
    // test. Other types leave with their own message, so that the one about sizes below stays
    // true.
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE: valid = static_cast<const PxSphereGeometry&>(geometry).isValid(); break;
        case PxGeometryType::eBOX: valid = static_cast<const PxBoxGeometry&>(geometry).isValid(); break;
        case PxGeometryType::eCAPSULE: valid = static_cast<const PxCapsuleGeometry&>(geometry).isValid(); break;
        default:
            KIT_REPORT(eINVALID_PARAMETER, "%s: geometry type %d is not supported on shapes (spheres, boxes and capsules are)",
                       what, static_cast<int>(geometry.getType()));
            return false;
    }
    if (!valid)
        KIT_REPORT(eINVALID_PARAMETER, "%s: the geometry's sizes must be finite and above 0", what);
    return valid;
}

// The contact offset follows the length scale: 0.02 at a length of 1, 2 at a length of 100. The
// new shape is not yet in the actor's list; createShape adds it.
Shape::Shape(PxU32 shapeId, ActorCore& actor, const PxGeometry& g, Material& m, PxShapeFlags shapeFlags)
    : id(shapeId),
      owner(&actor),
      geometry(g),
      material(&m),
      flags(shapeFlags),
      contactOffset(0.02f * actor.physics.scale.length)
{
    // Paired with the RemoveReference in the destructor; setMaterials moves this reference from
    // one material to the next.
    m.AddReference();
}

Shape::~Shape()
{
    if (material != nullptr)
        material->RemoveReference();
}

void Shape::release()
{
    // A shape without an owner was detached already and is merely waiting for its reports to go
    // out.
    if (owner == nullptr)
        return;
    // Goes through the actor so that its list, the scene's count and the contact pairs are updated
    // too. The shape may be deleted when this returns, so nothing may follow.
    owner->px.detachShape(*this, true);
}

void Shape::setGeometry(const PxGeometry& g)
{
    if (!owner->Writable("PxShape::setGeometry") || !CheckShapeGeometry(g, "PxShape::setGeometry"))
        return;
    // A sphere can get a new radius but cannot become a box.
    if (g.getType() != geometry.getType())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setGeometry: a shape keeps its kind of geometry");
        return;
    }
    geometry.storeAny(g);
}

// Returns false and leaves out as it was for another kind of geometry; the test must come first
// because the stored geometry is read as a sphere.
bool Shape::getSphereGeometry(PxSphereGeometry& out) const
{
    if (geometry.getType() != PxGeometryType::eSPHERE)
        return false;
    out = geometry.sphere();
    return true;
}

bool Shape::getBoxGeometry(PxBoxGeometry& out) const
{
    if (geometry.getType() != PxGeometryType::eBOX)
        return false;
    out = geometry.box();
    return true;
}

bool Shape::getCapsuleGeometry(PxCapsuleGeometry& out) const
{
    if (geometry.getType() != PxGeometryType::eCAPSULE)
        return false;
    out = geometry.capsule();
    return true;
}

PxRigidActor* Shape::getActor() const
{
    return owner != nullptr ? &owner->px : nullptr;
}

void Shape::setLocalPose(const PxTransform& pose)
{
    // CheckPose accepts a rotation that is a unit within a tolerance; normalizing removes the rest
    // of the error, which would otherwise scale what is multiplied with the pose.
    if (owner->Writable("PxShape::setLocalPose") && CheckPose(pose, "PxShape::setLocalPose"))
        localPose = pose.getNormalized();
}

void Shape::setSimulationFilterData(const PxFilterData& data)
{
    if (owner->Writable("PxShape::setSimulationFilterData"))
        simulationFilter = data;
}

void Shape::setQueryFilterData(const PxFilterData& data)
{
    if (owner->Writable("PxShape::setQueryFilterData"))
        queryFilter = data;
}

void Shape::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    if (!owner->Writable("PxShape::setMaterials"))
        return;
    if (count != 1 || materials == nullptr || materials[0] == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setMaterials: a shape takes exactly one material");
        return;
    }
    Material* m = static_cast<Material*>(materials[0]);
    if (m->released)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setMaterials: the material was released");
        return;
    }
    // The new reference is taken before the old one is dropped. When the same material is set
    // again, the other order could bring its count to 0 and delete it in between.
    m->AddReference();
    material->RemoveReference();
    material = m;
}

PxU32 Shape::getMaterials(PxMaterial** buffer, PxU32 bufferSize) const
{
    if (buffer == nullptr || bufferSize == 0)
        return 0;
    buffer[0] = material;
    return 1;
}

void Shape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    // Passes the full set on to setFlags, so a single flag meets the same checks. Turning a
    // simulation shape into a trigger therefore takes clearing the first flag before setting the
    // second.
    setFlags(WithFlag(flags, flag, value));
}

void Shape::setFlags(PxShapeFlags value)
{
    if (!owner->Writable("PxShape::setFlags"))
        return;
    if (value.isSet(PxShapeFlag::eSIMULATION_SHAPE) && value.isSet(PxShapeFlag::eTRIGGER_SHAPE))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setFlags: a shape cannot be a simulation shape and a trigger at once");
        return;
    }
    flags = value;
}

void Shape::setContactOffset(PxReal offset)
{
    if (!owner->Writable("PxShape::setContactOffset"))
        return;
    // Together with setRestOffset this keeps the contact offset strictly above the rest offset.
    // The order of calls matters: to go from 0.02 and 0 to 0.1 and 0.05, raise the contact offset
    // first.
    if (!PxIsFinite(offset) || offset < 0.0f || offset <= restOffset)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setContactOffset: the offset must be finite, at least 0 and above the rest offset");
        return;
    }
    contactOffset = offset;
}

void Shape::setRestOffset(PxReal offset)
{
    if (!owner->Writable("PxShape::setRestOffset"))
        return;
    // There is no lower bound, so a negative rest offset is accepted.
    if (!PxIsFinite(offset) || offset >= contactOffset)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setRestOffset: the offset must be finite and below the contact offset");
        return;
    }
    restOffset = offset;
}

PxTransform Shape::GlobalPose() const
{
    // The local pose applies first, then the actor's: with an unrotated actor at (10, 0, 0), a
    // shape at local (0, 1, 0) stands at (10, 1, 0).
    return owner->pose * localPose;
}

// --- actors ----------------------------------------------------------------

ActorCore::ActorCore(PxRigidActor& actor, PxActorType::Enum actorType, PxU32 actorId, Physics& physicsObject,
                     const PxTransform& globalPose)
    : px(actor),
      type(actorType),
      id(actorId),
      physics(physicsObject),
      pose(globalPose.getNormalized()),
      sleepThreshold(5e-5f * physicsObject.scale.speed * physicsObject.scale.speed),
      wakeCounter(0.4f)
{
}

// More than a question: when it says yes for an actor in a scene, it also tells the scene that its
// query data is stale. Setters call it ahead of their change, and the mark stays even if the
// argument is then refused. An actor outside a scene can be changed freely.
bool ActorCore::Writable(const char* what) const
{
    if (scene == nullptr)
        return true;
    if (!scene->IsSimulating())
    {
        scene->QueriesStale();
        return true;
    }
    KIT_REPORT(eINVALID_OPERATION, "%s: not allowed while the actor's scene is simulating", what);
    return false;
}

// Raises the wake counter to the scene's reset value but does not shorten a longer one: with a
// reset of 0.4, a counter of 0.1 becomes 0.4 and one of 2 stays. Actors that are not dynamic are
// left alone, so callers need not test for that.
void ActorCore::WakeUp()
{
    if (!IsDynamic())
        return;
    sleeping = false;
    const PxReal reset = scene != nullptr ? scene->wakeCounterReset : 0.4f;
    if (wakeCounter < reset)
        wakeCounter = reset;
}

void ActorCore::ClearAccumulators()
{
    force = acceleration = impulse = velocityChange = PxVec3(0.0f);
    torque = angularAcceleration = angularImpulse = angularVelocityChange = PxVec3(0.0f);
}

void ActorCore::DetachShape(Shape& shape, bool wakeOnLostTouch)
{
    // Erasing doubles as the membership test, so a shape of another actor is refused before
    // anything has changed.
    if (!EraseValue(shapes, &shape))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::detachShape: the shape is not on this actor");
        return;
    }
    if (scene != nullptr)
        --scene->shapeCount;
    // The pairs are removed while the shape still has its owner. The result tells whether a report
    // still to be delivered names the shape.
    const bool reported = scene != nullptr && scene->RemoveShapePairs(shape, false, wakeOnLostTouch);
    shape.owner = nullptr;
    // A shape named in a report must outlive it, so the scene takes it over; otherwise it goes
    // back to its pool now.
    if (reported)
        scene->KeepUntilReported(&shape);
    else
        DeleteShape(&shape);
}

// Leaves the scene's shape count and pairs alone, so the actor must be out of its scene by then,
// as release() sees to.
void ActorCore::ReleaseShapes()
{
    for (Shape* shape : shapes)
    {
        shape->owner = nullptr;
        DeleteShape(shape);
    }
    shapes.clear();
}

// The type alone picks the cast: whatever is not a rigid static is taken for a rigid dynamic, so
// no other kind of actor may be passed.
ActorCore& CoreOf(PxActor& actor)
{
    if (actor.getType() == PxActorType::eRIGID_STATIC)
        return static_cast<RigidStatic&>(actor).core;
    return static_cast<RigidDynamic&>(actor).core;
}

const ActorCore& CoreOf(const PxActor& actor)
{
    // The cast lets both overloads share one lookup; the result is const again for the caller.
    return CoreOf(const_cast<PxActor&>(actor));
}

SlotPool& RigidStaticSlots()
{
    // Built on the first call, which C++ makes thread-safe, and its slots have the size of exactly
    // this class. Objects from a pool must go back to the same one.
    static SlotPool pool(sizeof(RigidStatic), "PxRigidStatic");
    return pool;
}

SlotPool& RigidDynamicSlots()
{
    static SlotPool pool(sizeof(RigidDynamic), "PxRigidDynamic");
    return pool;
}

SlotPool& ShapeSlots()
{
    static SlotPool pool(sizeof(Shape), "PxShape");
    return pool;
}

void TrimObjectPools()
{
    RigidStaticSlots().Trim();
    RigidDynamicSlots().Trim();
    ShapeSlots().Trim();
}

RigidStatic* NewRigidStatic(PxU32 id, Physics& physics, const PxTransform& pose)
{
    return PoolNew<RigidStatic>(RigidStaticSlots(), id, physics, pose);
}

RigidDynamic* NewRigidDynamic(PxU32 id, Physics& physics, const PxTransform& pose)
{
    return PoolNew<RigidDynamic>(RigidDynamicSlots(), id, physics, pose);
}

// Casts back to the concrete class so that the right destructor runs and the slot returns to the
// pool it came from. The core goes with its actor and must not be used afterwards.
void DeleteActor(ActorCore* core)
{
    if (core->type == PxActorType::eRIGID_STATIC)
        PoolDelete(RigidStaticSlots(), static_cast<RigidStatic*>(&core->px));
    else
        PoolDelete(RigidDynamicSlots(), static_cast<RigidDynamic*>(&core->px));
}

void DeleteShape(Shape* shape)
{
    PoolDelete(ShapeSlots(), shape);
}

// Takes the actor out of its scene, then cuts its joints, then frees it. While the scene is
// simulating it is refused and the actor stays as it was.
template<class Base>
void RigidActorT<Base>::release()
{
    if (!core.Writable("PxActor::release"))
        return;
    bool reported = false;
    // Kept in a local because the reports below need the scene after the actor has been removed
    // from it.
    Scene* scene = core.scene;
    if (scene != nullptr)
        scene->RemoveActorCore(core, true, reported);
    // Joints hold pointers to the core, so they have to be cut before it can go.
    OrphanJoints(core);
    --core.physics.actorCount;
    if (reported)
    {
        // The reports name the actor and its shapes: they go with the reports.
        for (Shape* shape : core.shapes)
        {
            // Clearing the owner makes a later release() of the shape do nothing while it waits.
            shape->owner = nullptr;
            scene->KeepUntilReported(shape);
        }
        // The scene holds the shapes one by one now; left in the list, they would have two
        // holders.
        core.shapes.clear();
        scene->KeepUntilReported(&core);
        return;
    }
    core.ReleaseShapes();
    DeleteActor(&core);
}

template<class Base>
PxScene* RigidActorT<Base>::getScene() const
{
    return core.scene;
}

template<class Base>
PxBounds3 RigidActorT<Base>::getWorldBounds(PxReal inflation) const
{
    PxBounds3 bounds;
    for (const Shape* shape : core.shapes)
        bounds.include(GeometryBounds(shape->geometry.any(), core.pose * shape->localPose));
    // An actor without shapes gets a box of size zero at its position rather than an empty,
    // inverted one. The inflation does not apply to it.
    if (bounds.isEmpty())
        return PxBounds3::centerExtents(core.pose.p, PxVec3(0.0f));
    // Inflation is a factor on the box about its centre: 1.01 turns a half extent of 1 into 1.01.
    bounds.scaleFast(inflation);
    return bounds;
}

template<class Base>
void RigidActorT<Base>::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    setActorFlags(WithFlag(core.actorFlags, flag, value));
}

template<class Base>
void RigidActorT<Base>::setActorFlags(PxActorFlags value)
{
    if (!core.Writable("PxActor::setActorFlags"))
        return;
    // Compares old and new flags, so it must run before the assignment. A body that fell asleep
    // without gravity would otherwise stay hanging in the air when gravity returns.
    const bool gravityBack = core.actorFlags.isSet(PxActorFlag::eDISABLE_GRAVITY) &&
                             !value.isSet(PxActorFlag::eDISABLE_GRAVITY);
    core.actorFlags = value;
    if (gravityBack)
        core.WakeUp();
}

template<class Base>
void RigidActorT<Base>::setGlobalPose(const PxTransform& pose, bool autowake)
{
    if (!core.Writable("PxRigidActor::setGlobalPose") || !CheckPose(pose, "PxRigidActor::setGlobalPose"))
        return;
    core.pose = pose.getNormalized();
    if (autowake && core.scene != nullptr)
        core.WakeUp();
}

template<class Base>
PxShape* RigidActorT<Base>::createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags)
{
    if (!core.Writable("PxRigidActor::createShape") || !CheckShapeGeometry(geometry, "PxRigidActor::createShape"))
        return nullptr;
    if (flags.isSet(PxShapeFlag::eSIMULATION_SHAPE) && flags.isSet(PxShapeFlag::eTRIGGER_SHAPE))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: a shape cannot be a simulation shape and a trigger at once");
        return nullptr;
    }
    // The cast is needed because the shape changes the material's reference count, although the
    // host passes it as const.
    Material& m = const_cast<Material&>(static_cast<const Material&>(material));
    if (m.released)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: the material was released");
        return nullptr;
    }
    // The id comes from an atomic counter shared by the whole Physics, so actors changed on
    // different threads still get distinct ids. Relaxed order is enough, as nothing but the number
    // is passed on. A failed allocation uses up an id.
    Shape* shape = PoolNew<Shape>(ShapeSlots(), core.physics.nextShapeId.fetch_add(1, std::memory_order_relaxed), core,
                                  geometry, m, flags);
    if (shape == nullptr)
        return nullptr;
    core.shapes.push_back(shape);
    // DetachShape takes this back. For an actor outside a scene there is no count to keep.
    if (core.scene != nullptr)
        ++core.scene->shapeCount;
    return shape;
}

template<class Base>
void RigidActorT<Base>::detachShape(PxShape& shape, bool wakeOnLostTouch)
{
    if (core.Writable("PxRigidActor::detachShape"))
        core.DetachShape(static_cast<Shape&>(shape), wakeOnLostTouch);
}

template<class Base>
PxU32 RigidActorT<Base>::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    // Allows reading in pages: with 5 shapes, a buffer of 2 and startIndex 4, one pointer is
    // written and 1 returned. A start past the end gives 0.
    for (PxU32 i = startIndex; i < core.shapes.size() && written < bufferSize; ++i)
        buffer[written++] = core.shapes[i];
    return written;
}

// The template's bodies are in this .cpp, so both versions are instantiated here for other files
// to link against.
template class RigidActorT<PxRigidStatic>;
template class RigidActorT<PxRigidDynamic>;

// --- dynamic actors ----------------------------------------------------------

void RigidDynamic::setCMassLocalPose(const PxTransform& pose)
{
    if (core.Writable("PxRigidBody::setCMassLocalPose") && CheckPose(pose, "PxRigidBody::setCMassLocalPose"))
        core.cmLocal = pose.getNormalized();
}

void RigidDynamic::setMass(PxReal mass)
{
    if (!core.Writable("PxRigidBody::setMass") || !CheckNonNegative(mass, "PxRigidBody::setMass"))
        return;
    core.mass = mass;
    // The inverse is stored alongside so the two stay in step: mass 4 gives 0.25. Mass 0 gives an
    // inverse of 0, which stands for a body that forces cannot move, and avoids dividing by zero.
    core.invMass = mass > 0.0f ? 1.0f / mass : 0.0f;
}

void RigidDynamic::setMassSpaceInertiaTensor(const PxVec3& m)
{
    if (!core.Writable("PxRigidBody::setMassSpaceInertiaTensor"))
        return;
    if (!m.isFinite() || m.x < 0.0f || m.y < 0.0f || m.z < 0.0f)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setMassSpaceInertiaTensor: the components must be finite and at least 0");
        return;
    }
    core.inertia = m;
    // Works per axis like the mass: (2, 0, 4) gives (0.5, 0, 0.25), and the body cannot be turned
    // by torques about y.
    core.invInertia = PxVec3(m.x > 0.0f ? 1.0f / m.x : 0.0f, m.y > 0.0f ? 1.0f / m.y : 0.0f,
                             m.z > 0.0f ? 1.0f / m.z : 0.0f);
}

void RigidDynamic::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    if (!core.Writable("PxRigidBody::setLinearVelocity") || !CheckVector(velocity, "PxRigidBody::setLinearVelocity"))
        return;
    core.linearVelocity = velocity;
    // Setting a zero velocity does not wake the body, so stopping a sleeping one leaves it asleep.
    if (autowake && core.scene != nullptr && !velocity.isZero())
        core.WakeUp();
}

void RigidDynamic::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    if (!core.Writable("PxRigidBody::setAngularVelocity") || !CheckVector(velocity, "PxRigidBody::setAngularVelocity"))
        return;
    core.angularVelocity = velocity;
    if (autowake && core.scene != nullptr && !velocity.isZero())
        core.WakeUp();
}

namespace
{
// Shared by addForce and addTorque. A kinematic actor is moved by its targets, and without a scene
// there is no step to use the force up.
bool CanTakeForce(const ActorCore& core, const char* what)
{
    if (core.scene == nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "%s: the actor is not in a scene", what);
        return false;
    }
    if (core.IsKinematic())
    {
        KIT_REPORT(eINVALID_OPERATION, "%s: a kinematic actor takes no forces", what);
        return false;
    }
    return true;
}
}  // namespace

void RigidDynamic::addForce(const PxVec3& f, PxForceMode::Enum mode, bool autowake)
{
    if (!core.Writable("PxRigidBody::addForce") || !CheckVector(f, "PxRigidBody::addForce") ||
        !CanTakeForce(core, "PxRigidBody::addForce"))
        return;
    // The modes have separate sums because they differ in unit and in whether mass and time step
    // enter. Repeated calls before a step add up. An unknown mode leaves before the wake-up below.
    switch (mode)
    {
        case PxForceMode::eFORCE: core.force += f; break;
        case PxForceMode::eIMPULSE: core.impulse += f; break;
        case PxForceMode::eVELOCITY_CHANGE: core.velocityChange += f; break;
        case PxForceMode::eACCELERATION: core.acceleration += f; break;
        default: KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::addForce: no such force mode"); return;
    }
    if (autowake)
        core.WakeUp();
}

void RigidDynamic::addTorque(const PxVec3& t, PxForceMode::Enum mode, bool autowake)
{
    if (!core.Writable("PxRigidBody::addTorque") || !CheckVector(t, "PxRigidBody::addTorque") ||
        !CanTakeForce(core, "PxRigidBody::addTorque"))
        return;
    switch (mode)
    {
        case PxForceMode::eFORCE: core.torque += t; break;
        case PxForceMode::eIMPULSE: core.angularImpulse += t; break;
        case PxForceMode::eVELOCITY_CHANGE: core.angularVelocityChange += t; break;
        case PxForceMode::eACCELERATION: core.angularAcceleration += t; break;
        default: KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::addTorque: no such force mode"); return;
    }
    if (autowake)
        core.WakeUp();
}

void RigidDynamic::clearForce(PxForceMode::Enum mode)
{
    if (!core.Writable("PxRigidBody::clearForce"))
        return;
    // Clears the sum of one mode and leaves the others; it neither wakes the body nor puts it to
    // sleep. An unknown mode is ignored without a report, unlike in addForce.
    switch (mode)
    {
        case PxForceMode::eFORCE: core.force = PxVec3(0.0f); break;
        case PxForceMode::eIMPULSE: core.impulse = PxVec3(0.0f); break;
        case PxForceMode::eVELOCITY_CHANGE: core.velocityChange = PxVec3(0.0f); break;
        case PxForceMode::eACCELERATION: core.acceleration = PxVec3(0.0f); break;
        default: break;
    }
}

void RigidDynamic::clearTorque(PxForceMode::Enum mode)
{
    if (!core.Writable("PxRigidBody::clearTorque"))
        return;
    switch (mode)
    {
        case PxForceMode::eFORCE: core.torque = PxVec3(0.0f); break;
        case PxForceMode::eIMPULSE: core.angularImpulse = PxVec3(0.0f); break;
        case PxForceMode::eVELOCITY_CHANGE: core.angularVelocityChange = PxVec3(0.0f); break;
        case PxForceMode::eACCELERATION: core.angularAcceleration = PxVec3(0.0f); break;
        default: break;
    }
}

void RigidDynamic::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    setRigidBodyFlags(WithFlag(core.bodyFlags, flag, value));
}

void RigidDynamic::setRigidBodyFlags(PxRigidBodyFlags value)
{
    if (!core.Writable("PxRigidBody::setRigidBodyFlags"))
        return;
    // Read on both sides of the assignment, because the steps below belong to the change of kind
    // and not to the flag call. Setting other flags ends at the early return.
    const bool wasKinematic = core.IsKinematic();
    core.bodyFlags = value;
    const bool kinematic = core.IsKinematic();
    if (wasKinematic == kinematic)
        return;
    // The scene counts dynamic and kinematic actors apart, so a switch moves the actor from one
    // count to the other and leaves their sum as it was.
    if (core.scene != nullptr)
    {
        if (kinematic)
        {
            --core.scene->dynamicCount;
            ++core.scene->kinematicCount;
        }
        else
        {
            ++core.scene->dynamicCount;
            --core.scene->kinematicCount;
        }
    }
    if (kinematic)
    {
        // A kinematic actor takes no forces and does not sleep, so velocity, gathered forces and
        // sleep from its dynamic time are dropped.
        core.linearVelocity = core.angularVelocity = PxVec3(0.0f);
        core.ClearAccumulators();
        core.sleeping = false;
    }
    else
    {
        // A target left over from the kinematic time would otherwise come back into force if the
        // actor turned kinematic again.
        core.hasTarget = false;
        if (core.scene != nullptr)
            core.WakeUp();
    }
}

void RigidDynamic::setKinematicTarget(const PxTransform& destination)
{
    if (!core.Writable("PxRigidDynamic::setKinematicTarget") ||
        !CheckPose(destination, "PxRigidDynamic::setKinematicTarget"))
        return;
    if (!core.IsKinematic() || core.scene == nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxRigidDynamic::setKinematicTarget: only a kinematic actor in a scene takes a target");
        return;
    }
    // Stores the destination and leaves the pose itself alone. A second call before the target is
    // used replaces the first.
    core.target = destination.getNormalized();
    core.hasTarget = true;
}

bool RigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!core.IsKinematic() || !core.hasTarget)
        return false;
    target = core.target;
    return true;
}

void RigidDynamic::setLinearDamping(PxReal damping)
{
    if (core.Writable("PxRigidDynamic::setLinearDamping") && CheckNonNegative(damping, "PxRigidDynamic::setLinearDamping"))
        core.linearDamping = damping;
}

void RigidDynamic::setAngularDamping(PxReal damping)
{
    if (core.Writable("PxRigidDynamic::setAngularDamping") && CheckNonNegative(damping, "PxRigidDynamic::setAngularDamping"))
        core.angularDamping = damping;
}

void RigidDynamic::setMaxAngularVelocity(PxReal value)
{
    if (core.Writable("PxRigidDynamic::setMaxAngularVelocity") &&
        CheckNonNegative(value, "PxRigidDynamic::setMaxAngularVelocity"))
        core.maxAngularVelocity = value;
}

bool RigidDynamic::isSleeping() const
{
    // An actor outside a scene counts as sleeping, whatever its flag says.
    return core.scene == nullptr || core.sleeping;
}

void RigidDynamic::setSleepThreshold(PxReal threshold)
{
    if (core.Writable("PxRigidDynamic::setSleepThreshold") && CheckNonNegative(threshold, "PxRigidDynamic::setSleepThreshold"))
        core.sleepThreshold = threshold;
}

void RigidDynamic::setWakeCounter(PxReal seconds)
{
    if (!core.Writable("PxRigidDynamic::setWakeCounter") || !CheckNonNegative(seconds, "PxRigidDynamic::setWakeCounter"))
        return;
    // Stores the value as given and so can shorten the counter, unlike WakeUp. A value of 0 does
    // not put the actor to sleep by itself.
    core.wakeCounter = seconds;
    if (seconds > 0.0f && !core.IsKinematic())
        core.sleeping = false;
}

void RigidDynamic::wakeUp()
{
    if (!core.Writable("PxRigidDynamic::wakeUp"))
        return;
    if (core.scene == nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxRigidDynamic::wakeUp: the actor is not in a scene");
        return;
    }
    core.WakeUp();
}

void RigidDynamic::putToSleep()
{
    if (!core.Writable("PxRigidDynamic::putToSleep"))
        return;
    // Checked before anything is changed, as setRigidBodyFlags likewise keeps kinematic actors
    // awake.
    if (core.IsKinematic())
    {
        KIT_REPORT(eINVALID_OPERATION, "PxRigidDynamic::putToSleep: a kinematic actor does not sleep");
        return;
    }
    core.sleeping = true;
    // Counter, velocities and gathered forces go together; anything left over would move the body
    // when it next wakes.
    core.wakeCounter = 0.0f;
    core.linearVelocity = core.angularVelocity = PxVec3(0.0f);
    core.ClearAccumulators();
}

void RigidDynamic::setSolverIterationCounts(PxU32 minPositionIters, PxU32 minVelocityIters)
{
    if (!core.Writable("PxRigidDynamic::setSolverIterationCounts"))
        return;
    // Both counts are checked before either is stored, so a bad one leaves the old pair in place.
    if (minPositionIters < 1 || minPositionIters > 255 || minVelocityIters < 1 || minVelocityIters > 255)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidDynamic::setSolverIterationCounts: the counts must lie in 1..255");
        return;
    }
    core.positionIterations = minPositionIters;
    core.velocityIterations = minVelocityIters;
}

void RigidDynamic::getSolverIterationCounts(PxU32& minPositionIters, PxU32& minVelocityIters) const
{
    minPositionIters = core.positionIterations;
    minVelocityIters = core.velocityIterations;
}
}  // namespace kit
}  // namespace physx
