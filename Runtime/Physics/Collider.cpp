/*
 * Keeps one physics shape in step with a collider component: made, placed, tagged and released as
 * the component and its game object change. Messages, loading and property setters lead to Create
 * in the concrete kind, which comes back through CreateWithGeometry; that picks a body's dynamic
 * actor or a new static one, and CreateShape fills in flags and filter records. An actor's
 * userData tells the two cases apart: it holds the Rigidbody on a body's actor and null on a
 * collider's own static actor, and most paths here branch on it. Cleanup must run before the
 * collider is freed, since both the shape's userData and its filter words hold the collider's raw
 * address.
 */
#include "Runtime/Physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace physx;

namespace
{
constexpr TransferMetaFlags kColliderHideFlags = 0x800;
constexpr TransferMetaFlags kColliderEnabledFlags = 0x101;
// The bit of the transform change mask that TransformChanged tests before it looks for another
// body.
constexpr uint32_t kColliderChangeParent = 0x40;
constexpr const char* kNoActorError =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
constexpr const char* kNonFiniteError =
    "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";

// Serves the ancestor walk of FindNewAttachedRigidbody. An inactive object counts as having no
// body, and so does one whose body is the ignored one, so the walk carries on upwards past both.
Rigidbody* ColliderUsableBody(GameObject* gameObject, Rigidbody* ignoredBody)
{
    if (gameObject == nullptr || !gameObject->IsActive())
        return nullptr;
    Rigidbody* body = static_cast<Rigidbody*>(gameObject->GetComponentExactClass(CLASS_Rigidbody));
    return body != ignoredBody ? body : nullptr;
}

// Filter words have 32 bits, so a 64-bit address travels in two of them. For 0x00007F1234567890
// this gives 0x34567890 and ColliderHighAddress gives 0x00007F12; FromFilterData joins them again.
uint32_t ColliderLowAddress(const Collider* collider)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(collider));
}

uint32_t ColliderHighAddress(const Collider* collider)
{
    // The address is widened to 64 bits before the shift, because shifting a 32-bit uintptr_t by
    // 32 would be undefined.
    return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(collider)) >> 32);
}

void OnColliderTransformChanged(Object* receiver, int, MessageData& data)
{
    // The manager can switch transform messages off as a whole; a message that arrives meanwhile
    // is dropped here, not queued.
    if (PhysicsManager::AreTransformMessagesEnabled())
        static_cast<Collider*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void OnColliderLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->LayersChanged();
}

void OnColliderForceRecreate(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->ForceRecreate();
}
}  // namespace

Collider::Collider(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_Shape(nullptr),
      m_Enabled(true),
      m_IsTrigger(false),
      m_DeferredMessageMayWait(false),
      m_ContactOffset(0.0f),
      m_IgnoredColliders(label)
{
    // Without a manager the offset stays 0, which CreateShape later replaces by 0.01.
    if (const PhysicsManager* manager = GetPhysicsManagerPtr())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider()
{
    // A collider destroyed without its deactivation still leaves the kit
    // and the other colliders' lists clean.
    if (m_Shape != nullptr)
        Cleanup();
    // Each call edits the other collider's list, not the one being walked, so the iteration stays
    // valid.
    for (Collider* other : m_IgnoredColliders)
        other->SetIgnoreCollision(this, false);
}

// The calls run in stream order, so moving, adding or dropping one changes the serialized layout.
// A kind that supports no material or no trigger has no such field in its data at all.
template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", kColliderHideFlags);
    if (SupportsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", kColliderHideFlags);
    transfer.Transfer(m_Enabled, "m_Enabled", kColliderEnabledFlags);
    transfer.Align();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Collider)

void Collider::RegisterClass()
{
    RegisterAbstractObjectClass<Collider>();
}

void Collider::InitializeClass()
{
    MessageHandler* handler = GetMessageHandlerPtr();
    // Handlers are added only while the message handler is collecting registrations; at any other
    // time the call does nothing.
    if (handler == nullptr || !handler->IsCollectingRegistrations())
        return;
    handler->AddMessageHandler(CLASS_Collider, kOnLayersChanged, &OnColliderLayersChanged, kMessageParameterNone);
    handler->AddMessageHandler(CLASS_Collider, kForceRecreateCollider, &OnColliderForceRecreate, kMessageParameterNone);
    handler->AddMessageHandler(CLASS_Collider, kOnTransformChanged, &OnColliderTransformChanged, kMessageParameterInt);
}

bool Collider::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled && gameObject != nullptr && gameObject->IsActive();
}

// Looks the transform, its game object and its body up again only when the global component list
// version has moved. The stored version starts as all ones, which makes the first call do the
// lookup. The body is stored whether or not its object is active, so callers must test that
// themselves.
const Collider::TransformLink& Collider::LinkedTransform() const
{
    TransformLink& link = m_TransformLink;
    const uint64_t version = GameObject::GetComponentListsVersion();
    if (link.componentsVersion == version)
        return link;
    GameObject* gameObject = GetGameObjectPtr();
    link.transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    link.transformGameObject = link.transform != nullptr ? link.transform->GetGameObjectPtr() : nullptr;
    link.ownBody = link.transformGameObject != nullptr
                       ? static_cast<Rigidbody*>(link.transformGameObject->GetComponentExactClass(CLASS_Rigidbody))
                       : nullptr;
    // This is the version read before the lookup, so a list change during the lookup leaves the
    // link out of date and the next call repeats it.
    link.componentsVersion = version;
    // Another transform, or another body, needs its slots found again.
    link.layoutVersion = ~uint64_t(0);
    link.rootSlots = nullptr;
    return link;
}

// Adds the direct pointer to a root node's local values. That pointer leads into the hierarchy's
// localTRS array, so it may be used only while the layout count is unchanged; ask for the link
// again instead of keeping the pointer.
const Collider::TransformLink& Collider::LinkedTransformAndSlots() const
{
    const TransformLink& found = LinkedTransform();
    TransformLink& link = m_TransformLink;
    if (found.transform == nullptr || link.layoutVersion == TransformHierarchy::GetLayoutChanges())
        return link;
    // Building a missing record moves the count on: it is read after.
    TransformHierarchy& hierarchy = link.transform->EnsureHierarchy();
    const uint64_t version = TransformHierarchy::GetLayoutChanges();
    const int32_t index = link.transform->GetIndexInternal();
    // A node with a parent gets null, which sends the scale and pose queries through the
    // Transform's own, general calculation.
    link.rootSlots = hierarchy.HasParentNode(index) ? nullptr : &hierarchy.localTRS[index];
    link.layoutVersion = version;
    return link;
}

namespace
{
// Every cache line of the object's bytes.
void PrefetchBytes(const void* object, size_t size)
{
    const char* bytes = static_cast<const char*>(object);
    const uintptr_t first = reinterpret_cast<uintptr_t>(bytes) & ~uintptr_t(63);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(bytes) + size - 1) & ~uintptr_t(63);
    for (uintptr_t line = first; line <= last; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}
}  // namespace

void Collider::PrefetchShapeInputs() const
{
    const TransformLink& link = m_TransformLink;
    // An outdated link may hold pointers to objects that are gone, so it is neither followed nor
    // refreshed here; the hint is simply skipped.
    if (link.componentsVersion != GameObject::GetComponentListsVersion())
        return;
    if (link.transformGameObject != nullptr)
        PrefetchBytes(link.transformGameObject, sizeof(GameObject));
    if (link.transform != nullptr)
        PrefetchBytes(link.transform, sizeof(Transform));
    if (link.rootSlots != nullptr && link.layoutVersion == TransformHierarchy::GetLayoutChanges())
        PrefetchBytes(link.rootSlots, sizeof(TransformTRS));
}

Transform* Collider::GetColliderTransform() const
{
    return LinkedTransform().transform;
}

Vector3f Collider::GetTransformLossyScale() const
{
    const TransformLink& link = LinkedTransformAndSlots();
    if (link.rootSlots != nullptr)
    {
        Matrix3x3f m;
        CalculateRootWorldScaleMatrix(*link.rootSlots, m);
        // The diagonal holds the scale along each axis; the off-diagonal terms, which can express
        // shear, are dropped, and that makes the result lossy.
        return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
    }
    return link.transform != nullptr ? link.transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
}

bool Collider::GetTransformPose(const Vector3f& point, Vector3f& outPosition, Quaternionf& outRotation) const
{
    const TransformLink& link = LinkedTransformAndSlots();
    if (link.rootSlots != nullptr)
    {
        outPosition = CalculateRootTransformPoint(*link.rootSlots, point);
        outRotation = CalculateRootWorldRotation(*link.rootSlots);
        return true;
    }
    // Both outputs are left untouched on this path, so a caller must check the result before using
    // them.
    if (link.transform == nullptr)
        return false;
    outPosition = link.transform->TransformPoint(point);
    outRotation = link.transform->GetRotation();
    return true;
}

uint32_t Collider::ReportRequestOfInterest(uint32_t mask)
{
    // Stay is tested first because its value contains the other one: 0x21C00 is 0x21400 plus
    // 0x800. A mask with both interests therefore gets 0x21C00. Both values leave bits 0-7 clear
    // for the layer.
    if ((mask & kInterestCollisionStay) != 0)
        return kReportEnterStayExit;
    if ((mask & kInterestCollisionEnterExit) != 0)
        return kReportEnterExit;
    return 0;
}

// Nothing is checked here: the pointer is good only as long as the collider that wrote the words
// is alive.
Collider* Collider::FromFilterData(const PxFilterData& data)
{
    const uint64_t address = (static_cast<uint64_t>(data.word3) << 32) | data.word1;
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>(address));
}

// ---------------------------------------------------------------------------
// Life

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading can also switch a collider off, so a shape from before the load is released here.
    if (!IsActiveAndEnabled())
    {
        Cleanup();
        return;
    }
    // A shape that survives the load was built from the old values, so the loaded ones are pushed
    // into it. A missing shape needs no push, because CreateShape reads the fields itself.
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfActive();
    UpdateMassOfRigidbody();
}

void Collider::Deactivate(int32_t kind)
{
    Super::Deactivate(kind);
    PhysicsManager::RemoveTriggerPairsOfCollider(this);
    Cleanup();
    dynamic_array<Collider*> ignored(m_IgnoredColliders);
    // Ignoring is recorded on both sides, so every partner has to forget this collider; an entry
    // left behind would be a dangling pointer in its list. The own list is then emptied in one go.
    for (Collider* other : ignored)
        other->SetIgnoreCollision(this, false);
    m_IgnoredColliders.clear_dealloc();
}

// After a Deactivate the shape is null and the ignore list empty, so those steps find nothing left
// to do. The base class comes last here, whereas Deactivate calls it first.
void Collider::WillUnregister()
{
    PhysicsManager::RemoveTriggerPairsOfCollider(this);
    Cleanup();
    dynamic_array<Collider*> ignored(m_IgnoredColliders);
    for (Collider* other : ignored)
        other->SetIgnoreCollision(this, false);
    m_IgnoredColliders.clear_dealloc();
    Super::WillUnregister();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Must be stored before CreateIfActive, which reads it to decide whether a shape is wanted.
    m_Enabled = enabled;
    if (enabled)
        PrefetchShapeInputs();
    if (!enabled)
        PhysicsManager::RemoveTriggerPairsOfCollider(this);
    Cleanup();
    CreateIfActive();
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    PxShape* shape = m_Shape;
    // Cleared before the kit is called, so that any code reached from the release already sees a
    // collider without a shape, and a second Cleanup returns at once.
    m_Shape = nullptr;
    PxRigidActor* actor = shape->getActor();
    shape->userData = nullptr;
    // A non-null userData means the actor belongs to a Rigidbody and may carry other colliders'
    // shapes, so only this shape is taken off. A static actor was made for this collider alone and
    // is released together with its shape.
    if (actor != nullptr && actor->userData != nullptr)
        actor->detachShape(*shape, true);
    else if (actor != nullptr)
        actor->release();
    else
        shape->release();
}

// Without a shape this does nothing, so it cannot give one to a disabled or inactive collider;
// CreateIfActive covers the missing case. The null argument means that no body is left out of the
// search.
void Collider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfActive()
{
    if (m_Shape == nullptr && IsActiveAndEnabled())
        Create(nullptr);
}

void Collider::ForceRecreate()
{
    if (IsActiveAndEnabled())
        Create(nullptr);
}

// The departing body is passed on as the ignored one, because the search could otherwise still
// find it on its game object and attach the shape to it again.
void Collider::ReattachAfterBodyRemoval(Rigidbody* body)
{
    if (IsActiveAndEnabled())
        Create(body);
}

// ---------------------------------------------------------------------------
// Shapes

Rigidbody* Collider::FindNewAttachedRigidbody(Rigidbody* ignoredBody) const
{
    const TransformLink& link = LinkedTransform();
    Transform* transform = link.transform;
    if (transform == nullptr)
        return nullptr;
    // The same test as ColliderUsableBody, but with the body from the link, which saves a
    // component search. Active state and the ignored body are checked on each call because the
    // link does not cover them.
    if (link.transformGameObject != nullptr && link.transformGameObject->IsActive() && link.ownBody != ignoredBody &&
        link.ownBody != nullptr)
        return link.ownBody;
    for (Transform* ancestor = transform->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        if (Rigidbody* body = ColliderUsableBody(ancestor->GetGameObjectPtr(), ignoredBody))
            return body;
    }
    return nullptr;
}

// Failure at any step leaves the collider without a new shape, so callers read m_Shape afterwards
// instead of a result. The search for a body comes first, as it decides between the shared dynamic
// actor and a static one.
void Collider::CreateWithGeometry(const PxGeometry& geometry, Rigidbody* ignoredBody)
{
    PxPhysics* physics = GetPxPhysics();
    PxScene* scene = GetPxScene();
    if (physics == nullptr || scene == nullptr)
        return;
    Rigidbody* body = FindNewAttachedRigidbody(ignoredBody);
    if (body != nullptr)
    {
        // The body is asked to create its actor before the actor is fetched, since a collider may
        // get here before its body has one.
        body->Create(true);
        PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            LogFormat(kLogModeError, GetInstanceID(), "%s", kNoActorError);
            return;
        }
        const int32_t mode = body->GetCollisionDetectionMode();
        // Modes 1 and 2 both need the actor's continuous detection; which kinds of shape it
        // applies to is told by filter word 2 in CreateShape.
        actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, mode == 1 || mode == 2);
        CreateShape(geometry, *actor, mode, !body->GetDetectCollisions());
        Matrix4x4f relative;
        // If the relative pose cannot be computed or is not finite, the shape keeps the local pose
        // it was created with.
        if (m_Shape != nullptr && body->GetTransformPtr() != nullptr &&
            CalculateRelativeMatrix(*body->GetTransformPtr(), relative))
            m_Shape->setLocalPose(PoseFromMatrix(relative));
        // Comes after the local pose is set, because the mass distribution depends on where the
        // shapes sit on the body.
        body->UpdateMassDistribution();
        return;
    }
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0.0f), PxQuat()));
    if (actor == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "%s", kNoActorError);
        return;
    }
    // Null marks the actor as having no body; Cleanup, GetRigidbody, TransformChanged and
    // MessageInterestChanged rely on it.
    actor->userData = nullptr;
    CreateShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        actor->release();
        return;
    }
    // The actor is placed before it joins the scene, so the scene does not see it at its
    // construction pose first.
    FetchPoseFromTransform();
    scene->addActor(*actor);
    if (GameObject* gameObject = GetGameObjectPtr())
        MessageInterestChanged(gameObject->GetMessageInterest());
}

PxMaterial* Collider::ChooseMaterial() const
{
    // No physics material class is registered, so m_Material never
    // resolves: every shape takes the manager's default kit material.
    return GetDefaultPxMaterial();
}

PxShapeFlags Collider::AdjustedFlags(PxShapeFlags flags, PxGeometryType::Enum kind, const PxRigidActor& actor) const
{
    uint8_t bits = static_cast<uint8_t>(flags);
    // Clears the three low bits and sets scene query and trigger, keeping the rest: 0x0B
    // (simulation, query, visualization) becomes 0x0E. With the trigger off again, the code below
    // turns 0x0E back into 0x0B.
    if (m_IsTrigger)
        return PxShapeFlags(static_cast<uint8_t>((bits & 0xF8u) | 6u));
    bool simulate = true;
    if (const PxRigidDynamic* dynamic = actor.is<PxRigidDynamic>())
    {
        const bool kinematic = dynamic->getRigidBodyFlags().isSet(PxRigidBodyFlag::eKINEMATIC);
        // The kit does not simulate triangle meshes and height fields on a dynamic actor unless it
        // is kinematic. Such a shape stays visible to scene queries but takes no part in contacts.
        if ((kind == PxGeometryType::eTRIANGLEMESH || kind == PxGeometryType::eHEIGHTFIELD) && !kinematic)
            simulate = false;
    }
    if (simulate)
        bits |= PxShapeFlag::eSIMULATION_SHAPE;
    else
        bits &= static_cast<uint8_t>(~PxShapeFlag::eSIMULATION_SHAPE);
    bits |= PxShapeFlag::eSCENE_QUERY_SHAPE;
    bits &= static_cast<uint8_t>(~PxShapeFlag::eTRIGGER_SHAPE);
    return PxShapeFlags(bits);
}

// Expects the actor's userData to be set already, because it is read below as the body. The caller
// learns of failure from m_Shape being null.
void Collider::CreateShape(const PxGeometry& geometry, PxRigidActor& actor, int32_t mode, bool collisionsOff)
{
    PxMaterial* material = ChooseMaterial();
    if (material == nullptr)
        return;
    // The kit refuses simulation and trigger together: a trigger's shape is
    // made a query trigger from the start.
    const PxShapeFlags initial(static_cast<uint8_t>(PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                    PxShapeFlag::eVISUALIZATION));
    const PxShapeFlags flags = AdjustedFlags(initial, geometry.getType(), actor);
    m_Shape = actor.createShape(geometry, *material, flags);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;

    GameObject* gameObject = GetGameObjectPtr();
    uint32_t mask = gameObject != nullptr ? gameObject->GetMessageInterest() : 0;
    if (Rigidbody* body = static_cast<Rigidbody*>(actor.userData))
    {
        // Contacts on a body's shape concern both objects, so the interests of the collider's
        // object and of the body's object are joined.
        if (GameObject* bodyObject = body->GetGameObjectPtr())
            mask |= bodyObject->GetMessageInterest();
    }
    const uint32_t layer = gameObject != nullptr ? (gameObject->GetLayer() & 0xFFu) : 0;
    // For example, layer 5 with an interest in collision stay gives 0x21C05.
    const uint32_t word0 = ReportRequestOfInterest(mask) | layer;
    // Mode 2 on a dynamic actor gives 4 + 8 + 2 = 0x0E, and 0x1E with collisions off. Modes other
    // than 1 and 2 set no continuous bits.
    uint32_t word2 = mode == 1 ? kFilterContinuousStatic : mode == 2 ? (kFilterContinuousStatic | kFilterContinuousDynamic) : 0;
    word2 |= actor.is<PxRigidDynamic>() != nullptr ? kFilterDynamicActor : kFilterStaticActor;
    if (collisionsOff)
        word2 |= kFilterCollisionsOff;
    m_Shape->setSimulationFilterData(PxFilterData(word0, ColliderLowAddress(this), word2, ColliderHighAddress(this)));
    m_Shape->setQueryFilterData(PxFilterData(word0, ColliderLowAddress(this), 0, ColliderHighAddress(this)));
    m_Shape->setRestOffset(0.0f);
    // The kit needs a contact offset above the rest offset, which is 0 here, so a zero or negative
    // setting falls back to 0.01.
    m_Shape->setContactOffset(m_ContactOffset > 0.0f ? m_ContactOffset : 0.01f);
}

// Multiplies the inverse of the body's pose by the collider's own pose. With no rotation, a body
// at (10, 0, 0) and a collider at (12, 1, 0) give a local offset of (2, 1, 0). Scale is left out
// on both sides, because a shape's local pose holds rotation and translation only.
bool Collider::CalculateRelativeMatrix(const Transform& bodyTransform, Matrix4x4f& outMatrix) const
{
    Transform* transform = GetColliderTransform();
    if (transform == nullptr)
        return false;
    const Matrix4x4f own = CalculateTransform(*transform);
    const Matrix4x4f toBody = bodyTransform.GetWorldToLocalMatrixNoScale();
    MultiplyMatrices4x4(&toBody, &own, &outMatrix);
    for (int column = 0; column < 4; ++column)
    {
        // The bottom row of such a matrix is constant, so the twelve values above it are enough.
        // One NaN or infinity rejects the whole pose before it reaches the kit.
        for (int row = 0; row < 3; ++row)
        {
            if (!std::isfinite(outMatrix.Get(row, column)))
            {
                const std::string message = kNonFiniteError + FormatHierarchyPath(const_cast<Collider*>(this));
                LogFormat(kLogModeError, GetInstanceID(), "%s", message.c_str());
                return false;
            }
        }
    }
    return true;
}

Matrix4x4f Collider::CalculateTransform(const Transform& transform) const
{
    Matrix4x4f m;
    m.SetTR(transform.GetPosition(), transform.GetRotation());
    return m;
}

// Moves the whole actor and not the shape within it, so it suits the collider's own static actor;
// on a body's actor it would move the body.
void Collider::FetchPoseFromTransform()
{
    Transform* transform = GetColliderTransform();
    if (m_Shape == nullptr || transform == nullptr || m_Shape->getActor() == nullptr)
        return;
    m_Shape->getActor()->setGlobalPose(ToPxPose(transform->GetPosition(), transform->GetRotation()), true);
}

void Collider::TransformChanged(uint32_t mask)
{
    if ((mask & kColliderChangeParent) != 0 && m_Shape != nullptr)
    {
        Rigidbody* now = FindNewAttachedRigidbody(nullptr);
        // A new parent does not always mean a new body: moving between two children of the same
        // body finds the same one, and the shape is kept.
        if (now != static_cast<Rigidbody*>(m_Shape->getActor()->userData))
            Recreate();
    }
}

// ---------------------------------------------------------------------------
// Properties

Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

void Collider::SetIsTrigger(bool trigger)
{
    // Stored even without a shape, so that the next CreateShape picks it up.
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    // All flags go in with a single call, so the shape never has simulation and trigger set at
    // once, a pair the kit refuses.
    m_Shape->setFlags(AdjustedFlags(m_Shape->getFlags(), m_Shape->getGeometryType(), *m_Shape->getActor()));
    UpdateMassOfRigidbody();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        LogFormat(kLogModeError, GetInstanceID(), "Setting the Material property is not supported for Colliders of type %s.",
                  GetClassName());
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    if (PxMaterial* chosen = ChooseMaterial())
    {
        PxMaterial* const materials[] = {chosen};
        m_Shape->setMaterials(materials, 1);
    }
}

void Collider::UpdateMassOfRigidbody()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::MessageInterestChanged(uint32_t mask)
{
    // Shapes on a body are skipped because their request also includes the interest of the body's
    // object, which this mask alone would overwrite.
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    if ((mask & kInterestTriggerStay) != 0)
        PhysicsManager::AddStayPairsForCollider(this);
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Only the layer survives from the old word: 0x21405 with no collision interest left becomes
    // 0x00005.
    data.word0 = ReportRequestOfInterest(mask) | (data.word0 & 0xFFu);
    m_Shape->setSimulationFilterData(data);
}

void Collider::LayersChanged()
{
    if (m_Shape == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const uint32_t layer = gameObject != nullptr ? (gameObject->GetLayer() & 0xFFu) : 0;
    PxFilterData simulation = m_Shape->getSimulationFilterData();
    PxFilterData query = m_Shape->getQueryFilterData();
    for (PxFilterData* data : {&simulation, &query})
    {
        // The report bits are kept and the low byte replaced: 0x21405 moved to layer 9 becomes
        // 0x21409. Word 2 is not touched, so actor kind and detection bits stay as CreateShape
        // wrote them.
        data->word0 = (data->word0 & ~0xFFu) | layer;
        data->word1 = ColliderLowAddress(this);
        data->word3 = ColliderHighAddress(this);
    }
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

AABB Collider::GetBounds() const
{
    Transform* transform = GetColliderTransform();
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f),
                    Vector3f(0.0f, 0.0f, 0.0f));
    // The last argument is the inflation factor; 1.0 asks for the bounds without the kit's default
    // enlargement.
    const PxBounds3 bounds = PxShapeExt::getWorldBounds(*m_Shape, *m_Shape->getActor(), 1.0f);
    return AABB::FromMinMax(FromPx(bounds.minimum), FromPx(bounds.maximum));
}

// ---------------------------------------------------------------------------
// Ignore list

void Collider::SetIgnoreCollision(Collider* other, bool ignore)
{
    if (other == this || other == nullptr)
        return;
    // Gives the first entry not below the address, which is both the match and the insertion
    // point. Adding 0x200 to 0x100, 0x300 finds 0x300 and inserts before it, so the order holds
    // without sorting.
    auto at = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = at != m_IgnoredColliders.end() && *at == other;
    if (ignore && !present)
        m_IgnoredColliders.insert(at, other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(at);
}

bool Collider::IsIgnoring(const Collider* other) const
{
    // Correct only while the list stays sorted by address, so every change to it has to keep that
    // order. Null is never stored and is therefore never found.
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
}
