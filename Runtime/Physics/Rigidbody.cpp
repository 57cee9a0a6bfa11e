/*
 * Wraps a PhysX dynamic actor as a component: stored settings are kept in fields and mirrored onto
 * the actor while one exists. Moving between simulated and not simulated goes through Create,
 * which builds a new actor, carries state over from the old one and releases it. Mass, inertia,
 * centre of mass and frozen axes meet in UpdateMassDistribution, which ends in ApplyConstraints.
 * Poses arrive from the Transform, from the setters or from an animator; bit 0 of
 * m_PoseFromTransform tells whether a kinematic pose last came from the Transform. Most setters
 * work without an actor and then just store their value.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/AnimatorMoveMessage.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace physx;

namespace
{
constexpr TransferMetaFlags kBodyHideFlags = 0x800;
constexpr TransferMetaFlags kConstraintsFlags = 0x400001;
// SetMass clamps to both limits, while CheckConsistency applies just the lower one to loaded data.
constexpr float kBodyMinMass = 1e-7f;
constexpr float kBodyMaxMass = 1e9f;
constexpr float kMinInertia = 1.1920929e-7f;
constexpr uint32_t kBodyChangePosition = 1;
constexpr uint32_t kBodyChangeRotation = 2;
constexpr uint32_t kBodyChangeScale = 8;
// Set in a change mask when a kinematic actor should keep its present pose and get just a new
// target. See TransformChanged.
constexpr uint32_t kChangeKeepActorPose = 0x20;
constexpr const char* kRotationError = "Rotation quaternions must be unit length.";

void OnBodyTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

// A message without a payload is ignored.
void OnBodyAnimatorMove(Object* receiver, int, MessageData& data)
{
    if (AnimatorMoveBuiltinData* move = static_cast<AnimatorMoveBuiltinData*>(data.GetPointer()))
        static_cast<Rigidbody*>(receiver)->AnimatorMove(*move);
}

bool IsKinematicBodyActor(const PxRigidDynamic& actor)
{
    return actor.getRigidBodyFlags().isSet(PxRigidBodyFlag::eKINEMATIC);
}

// Expects the Y and Z bits to be the two directly above xBit: with xBit 2 it tests 2, 4 and 8.
// Changing the order of the constraint bits breaks this without any error.
Vector3f ZeroFrozenAxes(Vector3f v, int32_t constraints, int32_t xBit)
{
    if ((constraints & xBit) != 0)
        v.x = 0.0f;
    if ((constraints & (xBit << 1)) != 0)
        v.y = 0.0f;
    if ((constraints & (xBit << 2)) != 0)
        v.z = 0.0f;
    return v;
}
}  // namespace

// Accepts a length within 0.01 of 1, so (0, 0, 0, 1.005) passes and (0, 0, 0, 1.02) does not.
// Callers still normalise what passes, since the kit needs a tighter unit length.
bool IsValidBodyRotation(const Quaternionf& q)
{
    if (!IsFinite(q))
        return false;
    return std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) - 1.0f) < 0.01f;
}

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_Actor(nullptr),
      m_Mass(1.0f),
      m_Drag(0.0f),
      m_AngularDrag(0.05f),
      m_InScene(false),
      m_AutoInertiaTensor(true),
      m_AutoCenterOfMass(true),
      m_UseGravity(true),
      m_IsKinematic(false),
      m_Constraints(0),
      m_CollisionDetection(0),
      m_AppliedCollisionDetection(0),
      m_DetectCollisions(true),
      m_Interpolate(kInterpolateNone),
      m_PoseFromTransform(0),
      m_InterpolationRecord(nullptr),
      m_DepthBucket(-1)
{
}

// An actor still present here is released, and its colliders are reattached just when the
// GameObject is active, as in WillUnregister. The depth list holds this body by reference, so it
// must be left before the memory goes.
Rigidbody::~Rigidbody()
{
    if (m_Actor != nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        DestroyActor(gameObject != nullptr && gameObject->IsActive());
    }
    if (m_DepthBucket >= 0)
        PhysicsManager::RemoveFromDepthList(*this);
}

void Rigidbody::WillUnregister()
{
    GameObject* gameObject = GetGameObjectPtr();
    DestroyActor(gameObject != nullptr && gameObject->IsActive());
    PhysicsManager::RemoveFromDepthList(*this);
    Super::WillUnregister();
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the stored data. The automatic mass flags and
    // m_DetectCollisions are not transferred, so they keep their constructor values after a load.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", kBodyHideFlags);
    transfer.Transfer(m_Drag, "m_Drag", kBodyHideFlags);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kBodyHideFlags);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kBodyHideFlags);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Version 1 stored one flag for all rotation axes where later versions store a mask. The flag
    // sits before the alignment and the mask after it, so the two cannot share a place. Reading
    // true gives the full kFreezeRotation mask, false gives 0.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        bool freezeRotation = m_Constraints == kFreezeRotation;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    transfer.Align();
    if (!transfer.IsVersionSmallerOrEqual(1))
        transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsFlags);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

void Rigidbody::RegisterClass()
{
    RegisterObjectClass<Rigidbody>(true);
}

void Rigidbody::InitializeClass()
{
    // Handlers are added just while the message handler is collecting registrations; a call at
    // another time does nothing.
    MessageHandler* handler = GetMessageHandlerPtr();
    if (handler == nullptr || !handler->IsCollectingRegistrations())
        return;
    handler->AddMessageHandler(CLASS_Rigidbody, kOnTransformChanged, &OnBodyTransformChanged, kMessageParameterInt);
    handler->AddMessageHandler(CLASS_Rigidbody, kOnAnimatorMoveBuiltin, &OnBodyAnimatorMove,
                               kMessageParameterAnimatorMoveBuiltin);
}

Transform* Rigidbody::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    const struct
    {
        float* value;
        float fallback;
        const char* name;
    } fields[] = {{&m_Mass, 1.0f, "mass"}, {&m_Drag, 0.0f, "drag"}, {&m_AngularDrag, 0.05f, "angular drag"}};
    // Must run before the lower mass limit: std::max with a NaN as its first argument returns the
    // NaN, so the limit alone would let it through.
    for (const auto& field : fields)
    {
        if (!std::isfinite(*field.value))
        {
            LogFormat(kLogModeWarning, GetInstanceID(), "The rigidbody's %s is not a finite number: %g is used instead.",
                      field.name, field.fallback);
            *field.value = field.fallback;
        }
    }
    // A loaded mass of 0 or -5 becomes 1e-7, as a dynamic actor needs a positive mass to respond
    // to forces.
    m_Mass = std::max(m_Mass, kBodyMinMass);
}

void Rigidbody::Reset()
{
    Super::Reset();
    // Without an actor the fields are all there is to reset. With one, the setters are used so
    // that the actor follows.
    if (m_Actor == nullptr)
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_UseGravity = true;
        m_IsKinematic = false;
        m_Constraints = 0;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_DetectCollisions = true;
    }
    else
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        // Comes before WakeUp, which ignores a kinematic actor.
        SetIsKinematic(false);
        WakeUp();
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, false);
        m_UseGravity = true;
        SetCollisionDetectionMode(0);
    }
    m_Interpolate = kInterpolateNone;
}

// ---------------------------------------------------------------------------
// Life

void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Create returns early when the actor already has the right scene membership, so newly loaded
    // values would not reach it. The block after it therefore pushes each stored setting again.
    // SetCollisionDetectionMode compares with the applied mode, not the loaded one, and so
    // rebuilds the colliders just when the mode differs.
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    Create(active);
    if ((mode & 1) == 0 && m_Actor != nullptr)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
    }
    UpdateInterpolationRecord();
    if (active)
        SyncPoseFromTransform();
    // SyncPoseFromTransform sets the bit for kinematic bodies in the scene; for a dynamic body it
    // has no meaning and is cleared.
    if (!m_IsKinematic)
        m_PoseFromTransform &= ~1u;
    // On activation the colliders of the whole hierarchy are told to rebuild, after the actor
    // exists and has its pose.
    if ((mode & kAwakeFromLoadActivation) != 0)
    {
        if (Transform* transform = GetTransformPtr())
        {
            MessageData data;
            transform->BroadcastMessageToHierarchy(kForceRecreateCollider, data);
        }
    }
    UpdateDepth();
}

// Removing first makes this callable at any time: a body that changed depth leaves its old bucket
// before it enters the new one, and a body outside the scene ends up in none.
void Rigidbody::UpdateDepth()
{
    PhysicsManager::RemoveFromDepthList(*this);
    if (m_InScene)
    {
        if (Transform* transform = GetTransformPtr())
            PhysicsManager::SetRigidbodyDepth(transform->GetDepth(), *this);
    }
}

void Rigidbody::Deactivate(int32_t kind)
{
    Super::Deactivate(kind);
    PhysicsManager::RemoveTriggerPairsOfRigidbody(this);
    // The body moves to an actor outside the scene, which keeps its velocities and mass settings
    // for a later activation. When the GameObject is being destroyed that work would be wasted.
    if (kind != kWillDestroyGameObjectDeactivate)
        Create(false);
    PhysicsManager::RemoveFromDepthList(*this);
}

// Does nothing when an actor with the wanted scene membership exists. Otherwise the new actor is
// made before the old one is touched, so a failure to make it leaves the old one in use.
void Rigidbody::Create(bool addToScene)
{
    if (m_Actor != nullptr && m_InScene == addToScene)
        return;
    PxPhysics* physics = GetPxPhysics();
    PxScene* scene = GetPxScene();
    if (physics == nullptr || scene == nullptr)
        return;
    PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform(PxVec3(0.0f), PxQuat()));
    if (actor == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    actor->setSolverIterationCounts(manager != nullptr ? manager->GetSolverIterationCount() : 6,
                                    manager != nullptr ? manager->GetSolverVelocityIterations() : 1);
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    // The way back from a kit actor to this component.
    actor->userData = this;

    if (PxRigidDynamic* old = m_Actor)
    {
        // Everything is read before DestroyActor releases the old actor. The settings held in
        // fields, such as mass and drag, need no copy.
        const PxTransform massPose = old->getCMassLocalPose();
        const PxVec3 inertia = old->getMassSpaceInertiaTensor();
        const PxVec3 velocity = old->getLinearVelocity();
        const PxVec3 angular = old->getAngularVelocity();
        PxU32 positionIterations = 0, velocityIterations = 0;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const PxReal sleepThreshold = old->getSleepThreshold();
        const PxTransform pose = old->getGlobalPose();
        // Clears m_Actor, m_InScene, the interpolation record and the depth list entry. The first
        // two are set again right below and the record at the end of this method; the depth entry
        // waits for UpdateDepth.
        DestroyActor(true);
        m_InScene = addToScene;
        m_Actor = actor;
        actor->setGlobalPose(pose, false);
        // Custom values are carried over just when they were set by hand. Automatic ones are
        // worked out again from the shapes.
        if (!m_AutoInertiaTensor)
        {
            SetInertiaTensorRotation(FromPx(massPose.q));
            SetInertiaTensor(FromPx(inertia));
        }
        if (!m_AutoCenterOfMass)
            SetCenterOfMass(FromPx(massPose.p));
        // A new actor starts out dynamic, and the kit takes velocities just for dynamic actors, so
        // this must stay ahead of SetIsKinematic.
        SetVelocity(FromPx(velocity));
        SetAngularVelocity(FromPx(angular));
        SetSolverIterationCount(static_cast<int32_t>(positionIterations));
        SetSolverVelocityIterationCount(static_cast<int32_t>(velocityIterations));
        // Replaces the manager's default given above, so a threshold held by the old actor
        // survives.
        actor->setSleepThreshold(sleepThreshold);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
    }
    else
    {
        m_InScene = addToScene;
        m_Actor = actor;
        actor->setMassSpaceInertiaTensor(PxVec3(1.0f, 1.0f, 1.0f));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
    }
    // The actor enters the scene last, fully set up. The interest update then brings the shapes'
    // report flags in line with the messages the GameObject listens for.
    if (addToScene)
    {
        scene->addActor(*actor);
        if (GameObject* gameObject = GetGameObjectPtr())
            MessageInterestChanged(gameObject->GetMessageInterest());
    }
    UpdateInterpolationRecord();
}

// Reads the shapes from the actor and maps each to its collider through userData; shapes without
// one are skipped. A collider with several shapes would appear once for each.
void Rigidbody::GetAttachedColliders(dynamic_array<Collider*>& outColliders) const
{
    outColliders.clear();
    if (m_Actor == nullptr)
        return;
    const PxU32 count = m_Actor->getNbShapes();
    dynamic_array<PxShape*> shapes(kMemTempAlloc);
    shapes.resize_uninitialized(count);
    m_Actor->getShapes(shapes.data(), count);
    for (PxShape* shape : shapes)
    {
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            outColliders.push_back(collider);
    }
}

void Rigidbody::DestroyActor(bool reattachColliders)
{
    if (m_Actor != nullptr)
    {
        // The list is copied first, because it comes from the actor's shapes and is needed again
        // after the actor is gone.
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        for (Collider* collider : colliders)
            collider->Cleanup();
        PxRigidDynamic* actor = m_Actor;
        // Passing true wakes the bodies that touched this one, so that they do not stay asleep on
        // a support that has gone.
        if (m_InScene && actor->getScene() != nullptr)
            actor->getScene()->removeActor(*actor, true);
        actor->release();
        // Cleared before the colliders are reattached, so a collider that asks this body for its
        // actor finds none.
        m_Actor = nullptr;
        m_InScene = false;
        if (reattachColliders)
        {
            for (Collider* collider : colliders)
                collider->ReattachAfterBodyRemoval(this);
        }
        if (m_InterpolationRecord != nullptr)
        {
            PhysicsManager::RemoveInterpolatedBody(*this);
            delete m_InterpolationRecord;
            m_InterpolationRecord = nullptr;
        }
        // With no actor left there is nothing to bring up to date, so the stored mode counts as
        // applied. Create's later SetCollisionDetectionMode call then returns at once instead of
        // rebuilding colliders.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    PhysicsManager::RemoveFromDepthList(*this);
}

void Rigidbody::RecreateAttachedColliders()
{
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider* collider : colliders)
        collider->Recreate();
}

// Keeps one rule: a record exists exactly when interpolation is on and the actor is in the scene.
// Repeated calls change nothing. The manager's list is left before the record is deleted, so it is
// not left with a dangling pointer.
void Rigidbody::UpdateInterpolationRecord()
{
    if (m_Interpolate != kInterpolateNone && m_InScene)
    {
        if (m_InterpolationRecord == nullptr)
        {
            m_InterpolationRecord = new PhysicsInterpolationRecord();
            m_InterpolationRecord->body = this;
            PhysicsManager::AddInterpolatedBody(*this);
        }
    }
    else if (m_InterpolationRecord != nullptr)
    {
        PhysicsManager::RemoveInterpolatedBody(*this);
        delete m_InterpolationRecord;
        m_InterpolationRecord = nullptr;
    }
}

void Rigidbody::MessageInterestChanged(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t report = Collider::ReportRequestOfInterest(mask);
    if ((mask & kInterestTriggerStay) != 0)
        PhysicsManager::AddStayPairsForRigidbody(this);
    // Shapes are visited eight at a time to avoid an allocation: 19 shapes take passes of 8, 8 and
    // 3.
    PxShape* batch[8];
    const PxU32 count = m_Actor->getNbShapes();
    for (PxU32 start = 0; start < count; start += 8)
    {
        const PxU32 got = m_Actor->getShapes(batch, 8, start);
        for (PxU32 i = 0; i < got; ++i)
        {
            PxFilterData data = batch[i]->getSimulationFilterData();
            // Keeps the low eight bits and replaces the rest with the report request: 0x1F05 with
            // a request of 0x300 becomes 0x305.
            data.word0 = (data.word0 & 0xFFu) | report;
            batch[i]->setSimulationFilterData(data);
        }
    }
}

// ---------------------------------------------------------------------------
// Mass

float Rigidbody::GetMass() const
{
    // Gives the actor's mass, so a body without an actor reports 0 and not the stored m_Mass.
    return m_Actor != nullptr ? m_Actor->getMass() : 0.0f;
}

// With an automatic tensor the inertia must follow the mass, so both are set through
// UpdateMassDistribution. With a tensor set by hand just the mass changes. Without an actor the
// clamped value waits in m_Mass for Create.
void Rigidbody::SetMass(float mass)
{
    if (!std::isfinite(mass))
    {
        LogFormat(kLogModeWarning, GetInstanceID(), "The rigidbody's mass is not a finite number: 1 is used instead.");
        mass = 1.0f;
    }
    m_Mass = std::clamp(mass, kBodyMinMass, kBodyMaxMass);
    if (m_AutoInertiaTensor)
        UpdateMassDistribution();
    else if (m_Actor != nullptr)
        m_Actor->setMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = std::isfinite(drag) ? drag : 0.0f;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(m_Drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = std::isfinite(drag) ? drag : 0.05f;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(m_AngularDrag);
}

// Ends automatic inertia, also when there is no actor yet. The rotation lives in the
// centre-of-mass pose, whose position is kept.
void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutoInertiaTensor = false;
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.q = ToPx(NormalizeSafe(rotation));
    m_Actor->setCMassLocalPose(pose);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_AutoInertiaTensor = false;
    // Written as a negated test so that a NaN component is refused too.
    if (!(tensor.x > kMinInertia && tensor.y > kMinInertia && tensor.z > kMinInertia))
    {
        LogFormat(kLogModeError, GetInstanceID(), "Inertia tensor must be larger then zero in all coordinates.");
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToPx(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetCenterOfMass(const Vector3f& position)
{
    // The new centre must be on the actor before UpdateMassDistribution runs, since that reads the
    // current centre back as the one to keep and computes the inertia around it.
    if (m_Actor != nullptr)
    {
        PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = ToPx(position);
        m_Actor->setCMassLocalPose(pose);
    }
    m_AutoCenterOfMass = false;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetLocalCenterOfMass() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getCMassLocalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

// Derives mass, inertia and centre of mass from the solid shapes, leaving alone the parts set by
// hand. It also restores inertia that ApplyConstraints had zeroed, which is how a released
// rotation axis can turn again when the tensor is automatic.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // The solver does not use a kinematic body's inertia, so the mass alone is kept current.
    // Leaving kinematic mode calls this method again.
    if (IsKinematicBodyActor(*m_Actor))
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_AutoInertiaTensor && !m_AutoCenterOfMass)
        return;
    PxShape* shapes[248];
    const PxU32 count = m_Actor->getShapes(shapes, 248);
    bool anySolid = false;
    // Triggers have no part in the mass. The search stops at the first solid shape.
    for (PxU32 i = 0; i < count && !anySolid; ++i)
        anySolid = !shapes[i]->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE);
    if (anySolid)
    {
        const PxTransform before = m_Actor->getCMassLocalPose();
        const PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        // A null centre lets the kit compute one from the shapes; otherwise the given centre is
        // kept. Either way the call overwrites the inertia and its rotation, so values set by hand
        // are written back below.
        PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, m_AutoCenterOfMass ? nullptr : &before.p, false);
        if (!m_AutoInertiaTensor)
        {
            PxTransform pose = m_Actor->getCMassLocalPose();
            pose.q = before.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(inertia);
        }
        // The fresh tensor has lost the zeros that hold frozen axes still.
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    // With no shape or just triggers there is nothing to compute from: the centre falls back to
    // the actor's origin and the tensor to (1, 1, 1).
    if (m_AutoCenterOfMass)
    {
        PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = PxVec3(0.0f);
        m_Actor->setCMassLocalPose(pose);
    }
    if (m_AutoInertiaTensor)
    {
        m_Actor->setMass(m_Mass);
        m_Actor->setMassSpaceInertiaTensor(PxVec3(1.0f, 1.0f, 1.0f));
        if (m_Constraints != 0)
            ApplyConstraints();
    }
}

// Puts frozen axes into effect on the actor. Position is handled at the centre of mass: a frozen
// axis takes its coordinate from the Transform and loses its velocity, a free one keeps the
// actor's. Rotation is held by zero inertia, which the kit treats as infinite.
void Rigidbody::ApplyConstraints()
{
    Transform* transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const PxTransform massPose = m_Actor->getCMassLocalPose();
    const PxVec3 c = massPose.p;
    const PxQuat r = massPose.q;
    const PxVec3 T = ToPx(transform->GetPosition());
    const PxQuat R = ToPx(NormalizeSafe(transform->GetRotation()));
    const PxTransform A = m_Actor->getGlobalPose();
    PxVec3 v = m_Actor->getLinearVelocity();
    // The world centre of mass as the Transform and as the actor place it. With c = 0, the
    // Transform at (5, 0, 0), the actor at (5.2, 0, 0.3) and X frozen, the result is (5, 0, 0.3).
    const PxVec3 fromTransform = T + R.rotate(c);
    const PxVec3 fromKit = A.p + A.q.rotate(c);
    PxVec3 centre = fromKit;
    const bool kinematic = IsKinematicBodyActor(*m_Actor);
    if ((m_Constraints & kFreezePositionX) != 0)
    {
        centre.x = fromTransform.x;
        v.x = 0.0f;
    }
    if ((m_Constraints & kFreezePositionY) != 0)
    {
        centre.y = fromTransform.y;
        v.y = 0.0f;
    }
    if ((m_Constraints & kFreezePositionZ) != 0)
    {
        centre.z = fromTransform.z;
        v.z = 0.0f;
    }
    if (!kinematic)
        m_Actor->setLinearVelocity(v, false);
    if ((m_Constraints & kFreezeRotation) != 0)
    {
        // The tensor is diagonal in the mass frame, so the angular velocity is turned into that
        // frame, cleared there on the same axes and turned back.
        const PxQuat frame = A.q * r;
        PxVec3 w = frame.rotateInv(m_Actor->getAngularVelocity());
        PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        const int32_t bits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
        PxReal* inertiaComponents[3] = {&inertia.x, &inertia.y, &inertia.z};
        PxReal* angularComponents[3] = {&w.x, &w.y, &w.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // An axis that already has zero inertia is passed over, so repeated calls do not write
            // to the actor or wake it for nothing.
            if ((m_Constraints & bits[axis]) != 0 && *inertiaComponents[axis] > 0.0f)
            {
                *inertiaComponents[axis] = 0.0f;
                *angularComponents[axis] = 0.0f;
                changed = true;
            }
        }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(inertia);
            if (!kinematic)
                m_Actor->setAngularVelocity(frame.rotate(w), true);
        }
    }
    // The mass rotation cancels out, leaving the actor's own rotation, normalised. Subtracting the
    // rotated centre turns the centre of mass back into the actor's origin: centre (5, 3, 0) with
    // c = (0, 1, 0) and no rotation gives (5, 2, 0).
    const PxQuat rotation = ((A.q * r) * r.getConjugate()).getNormalized();
    m_Actor->setGlobalPose(PxTransform(centre - rotation.rotate(c), rotation), false);
}

// ---------------------------------------------------------------------------
// Settings

void Rigidbody::SetIsKinematic(bool kinematic)
{
    // Stored even without an actor, for Create to use. When the actor already agrees, nothing is
    // recomputed.
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr || IsKinematicBodyActor(*m_Actor) == kinematic)
        return;
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
    UpdateInterpolationRecord();
    // Runs after the flag has changed, because it treats kinematic and dynamic actors differently.
    UpdateMassDistribution();
    m_IsKinematic = IsKinematicBodyActor(*m_Actor);
    m_PoseFromTransform &= ~1u;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // Wakes the body just when a constraint is dropped, as a sleeping body may now be free to
    // move. Going from 6 to 2 drops bit 4 and wakes; going from 2 to 6 does not.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    UpdateMassDistribution();
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    if (useGravity)
        WakeUp();
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !useGravity);
    m_UseGravity = useGravity;
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // Compared with the applied mode, so a value that a load wrote straight into
    // m_CollisionDetection still takes effect when AwakeFromLoad passes it here.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor != nullptr)
        RecreateAttachedColliders();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_DetectCollisions)
        return;
    m_DetectCollisions = detect;
    RecreateAttachedColliders();
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode;
    UpdateInterpolationRecord();
}

void Rigidbody::WakeUp()
{
    // The kit allows wakeUp just for dynamic actors in a scene. The guard lets Create and the
    // setters call this at any stage.
    if (m_Actor != nullptr && !IsKinematicBodyActor(*m_Actor) && m_Actor->getScene() != nullptr)
        m_Actor->wakeUp();
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->isSleeping();
}

// Frozen axes are cleared here as well, so a caller cannot give the body speed along them.
void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToPx(ZeroFrozenAxes(velocity, m_Constraints, kFreezePositionX)), true);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToPx(ZeroFrozenAxes(velocity, m_Constraints, kFreezeRotationX)), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetSolverIterationCount(int32_t count)
{
    if (m_Actor == nullptr)
        return;
    // The kit sets both counts in one call, so the other one is read first and passed back. A
    // count of 0 becomes 1 and 300 becomes 255.
    PxU32 position = 0, velocity = 0;
    m_Actor->getSolverIterationCounts(position, velocity);
    m_Actor->setSolverIterationCounts(static_cast<PxU32>(std::clamp(count, 1, 255)), velocity);
}

void Rigidbody::SetSolverVelocityIterationCount(int32_t count)
{
    if (m_Actor == nullptr)
        return;
    PxU32 position = 0, velocity = 0;
    m_Actor->getSolverIterationCounts(position, velocity);
    m_Actor->setSolverIterationCounts(position, static_cast<PxU32>(std::clamp(count, 1, 255)));
}

// ---------------------------------------------------------------------------
// Poses

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getGlobalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getGlobalPose().q) : Quaternionf::identity();
}

// Starts from a target already pending, or else from the current pose, and replaces just the parts
// given. A position and then a rotation set before the same step therefore add up to one target.
// Targets need an actor in a scene.
void Rigidbody::MoveKinematicTarget(const Vector3f* position, const Quaternionf* rotation)
{
    if (!m_InScene || m_Actor == nullptr)
        return;
    PxTransform target;
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    if (position != nullptr)
        target.p = ToPx(*position);
    if (rotation != nullptr)
        target.q = ToPx(NormalizeSafe(*rotation));
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !IsFinite(position))
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(position);
    if (IsKinematicBodyActor(*m_Actor))
    {
        // The target moves along with the pose; a target left at the old place would pull the body
        // back in the next step.
        MoveKinematicTarget(&position, nullptr);
        m_PoseFromTransform &= ~1u;
    }
    else if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->reset = 1;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    // An invalid rotation is logged and dropped, while SetPosition drops a position that is not
    // finite without a message.
    if (!IsValidBodyRotation(rotation))
    {
        LogFormat(kLogModeError, GetInstanceID(), "%s", kRotationError);
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPx(NormalizeSafe(rotation));
    if (IsKinematicBodyActor(*m_Actor))
    {
        MoveKinematicTarget(nullptr, &rotation);
        m_PoseFromTransform &= ~1u;
    }
    else if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->reset = 1;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    const bool positionValid = IsFinite(position);
    const bool rotationValid = IsValidBodyRotation(rotation);
    if (!positionValid || !rotationValid || IsKinematicBodyActor(*m_Actor))
    {
        // A kinematic body moves its target twice; a refused part leaves
        // one write, made as the single setter makes it.
        SetPosition(position);
        SetRotation(rotation);
        return;
    }
    // The kit keeps the position as given and normalises the rotation, so
    // the first setter's write (the new position with the old rotation) is
    // fully overwritten by the second's: one write of both gives its pose.
    if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->reset = 1;
    m_Actor->setGlobalPose(PxTransform(ToPx(position), ToPx(NormalizeSafe(rotation))), true);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !IsFinite(position))
        return;
    // Unlike SetPosition, a kinematic body gets just a target here and travels to it during the
    // step, so it can push what it meets. A dynamic body is moved at once, but its interpolation
    // record is not flagged for a reset.
    if (IsKinematicBodyActor(*m_Actor))
    {
        MoveKinematicTarget(&position, nullptr);
        m_PoseFromTransform &= ~1u;
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(position);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (!IsValidBodyRotation(rotation))
    {
        LogFormat(kLogModeError, GetInstanceID(), "%s", kRotationError);
        return;
    }
    if (IsKinematicBodyActor(*m_Actor))
    {
        MoveKinematicTarget(nullptr, &rotation);
        m_PoseFromTransform &= ~1u;
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPx(NormalizeSafe(rotation));
    m_Actor->setGlobalPose(pose, true);
}

// Copies the Transform's pose to the actor. A pose the kit would refuse is skipped, leaving the
// actor where it was. A kinematic body in the scene also gets it as target, so both agree.
void Rigidbody::SyncPoseFromTransform()
{
    Transform* transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const PxTransform pose = ToPxPose(transform->GetPosition(), transform->GetRotation());
    if (!pose.isValid())
        return;
    if (IsKinematicBodyActor(*m_Actor) && m_InScene)
    {
        m_Actor->setKinematicTarget(pose);
        m_PoseFromTransform |= 1u;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    // A zero force returns early because addForce below would wake the body. Bodies outside the
    // scene and kinematic ones cannot take forces.
    if (!m_InScene || m_Actor == nullptr || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f) ||
        IsKinematicBodyActor(*m_Actor) || !IsFinite(force))
        return;
    PxForceMode::Enum kitMode = PxForceMode::eFORCE;
    Vector3f vector = force;
    switch (mode)
    {
        case kImpulse:
            kitMode = PxForceMode::eIMPULSE;
            break;
        case kVelocityChange:
            kitMode = PxForceMode::eIMPULSE;
            // Multiplying by the mass cancels the kit's division by it: a change of 3 on a body of
            // mass 2 becomes an impulse of 6, which changes the velocity by 3. Acceleration works
            // the same way as a force.
            vector = force * m_Mass;
            break;
        case kAcceleration:
            vector = force * m_Mass;
            break;
        default:
            break;
    }
    m_Actor->addForce(ToPx(vector), kitMode, true);
}

void Rigidbody::TransformChanged(uint32_t mask)
{
    Transform* transform = GetTransformPtr();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const bool kinematic = IsKinematicBodyActor(*m_Actor);
    // While transform messages are switched off, an awake dynamic body ignores the change.
    // Kinematic and sleeping bodies still follow their Transform.
    if (!PhysicsManager::AreTransformMessagesEnabled() && !kinematic && !m_Actor->isSleeping())
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    // Both bits, or a scale change, take the whole pose from the Transform. With one bit the other
    // part keeps the actor's value, so a mask of 1 moves the body without touching its simulated
    // rotation.
    const bool both = (mask & (kBodyChangePosition | kBodyChangeRotation)) == (kBodyChangePosition | kBodyChangeRotation);
    if (both || (mask & kBodyChangeScale) != 0)
        pose = ToPxPose(transform->GetPosition(), transform->GetRotation());
    else if ((mask & kBodyChangeRotation) != 0)
        pose.q = ToPx(NormalizeSafe(transform->GetRotation()));
    else if ((mask & kBodyChangePosition) != 0)
        pose.p = ToPx(transform->GetPosition());
    else
        return;
    if (!pose.isValid())
        return;
    if (kinematic)
    {
        // With the keep bit the actor stays where it is and gets just the target, so the step
        // carries it there instead of it jumping.
        if ((mask & kChangeKeepActorPose) == 0)
            m_Actor->setGlobalPose(pose, true);
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_PoseFromTransform |= 1u;
        return;
    }
    m_Actor->setGlobalPose(pose, true);
    if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->reset = 1;
}

void Rigidbody::AnimatorMove(AnimatorMoveBuiltinData& move)
{
    // The handled flag travels with the message; once it is set, this body leaves the move alone.
    if (m_Actor == nullptr || move.handled)
        return;
    if (IsKinematicBodyActor(*m_Actor))
    {
        // The target built by SetPosition is still pending when SetRotation reads it, so both
        // parts end up in one target.
        SetPosition(GetPosition() + move.deltaPosition);
        SetRotation(move.rotation);
        move.handled = true;
        return;
    }
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A frame without time (time scale 0) moves nothing: the animated
    // velocity would be infinite.
    if (!(dt > 0.0f))
    {
        move.handled = true;
        return;
    }
    const PxTransform A = m_Actor->getGlobalPose();
    // Both velocities are taken in the body's own frame, where Y can be blended apart from X and
    // Z. A move of 0.1 in a frame of 0.02 seconds is a velocity of 5.
    const PxVec3 v = A.q.rotateInv(m_Actor->getLinearVelocity());
    const PxVec3 u = A.q.rotateInv(ToPx(move.deltaPosition * (1.0f / dt)));
    const float weight = move.gravityWeight;
    // X and Z come from the animation alone. Y mixes simulation and animation by weight: with
    // 0.25, a simulated -4 and an animated 2 give -1 + 1.5 = 0.5. A weight of 1 keeps the
    // simulated fall, 0 follows the animation.
    const PxVec3 local(u.x, weight * v.y + (1.0f - weight) * u.y, u.z);
    if (!m_Actor->getActorFlags().isSet(PxActorFlag::eDISABLE_GRAVITY))
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        const Vector3f gravity = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
        AddForce(gravity * -(1.0f - weight), kForce);
    }
    SetVelocity(FromPx(A.q.rotate(local)));
    MoveRotation(move.rotation);
    move.handled = true;
}
