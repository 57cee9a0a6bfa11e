/*
 * Ties a game object to one Box2D body and keeps the two in step. CreateBodyIfMissing builds the
 * body from the serialized fields and DestroyBody gives it up, passing its colliders on; between
 * them the setters clamp a value, store it and push it to the body if there is one. ResetMassData
 * and ApplyConstraints call each other, since the freeze joints depend on the centre of mass.
 * Moves replace the velocity for a time and save the old one, which the cancel methods restore.
 * Code that changes the body's structure first checks that the world is not locked.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/AnimatorMoveMessage.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The lower bound keeps the mass above zero, because Box2D replaces a body mass of zero or less
// with 1.
constexpr float kMinMass = 1e-4f;
constexpr float kMaxMass = 1e6f;
constexpr float kMaxDrag = 1e6f;
constexpr float kMaxGravityScale = 1e6f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr TransferMetaFlags kMassMetaFlags = 0x1;
constexpr TransferMetaFlags kConstraintsMetaFlags = 0x400001;

// Awake modes and change bits as the engine core defines them.
constexpr AwakeFromLoadMode kAwakeModeBit1 = 1;
constexpr AwakeFromLoadMode kAwakeAddedFromCode = 4;
constexpr AwakeFromLoadMode kAwakeAnimatedProperty = 0x10;
constexpr uint32_t kChangePosition = 1;
constexpr uint32_t kChangeRotation = 2;
constexpr uint32_t kChangeScale = 8;
constexpr uint32_t kChangeAsMove = 0x20;
constexpr uint32_t kChangeParent = 0x40;

float ClampMass(float mass)
{
    // The negated test is also true for NaN, which becomes the minimum. ClampDrag uses the same
    // form, so NaN drag becomes 0.
    if (!(mass >= kMinMass))
        return kMinMass;
    return std::min(mass, kMaxMass);
}

float ClampDrag(float drag)
{
    if (!(drag >= 0.0f))
        return 0.0f;
    return std::min(drag, kMaxDrag);
}

float ClampGravityScale(float scale)
{
    return std::max(-kMaxGravityScale, std::min(scale, kMaxGravityScale));
}

// The angle about Z of a rotation, its sign chosen so that w >= 0.
float AngleAboutZ(Quaternionf q)
{
    // q and -q are the same rotation, but their half angles differ by pi. For z = w = -0.7071 the
    // flip gives 2 * atan2(0.7071, 0.7071) = pi/2; without it the result would be -3pi/2, a full
    // turn away.
    if (q.w < 0.0f)
    {
        q.z = -q.z;
        q.w = -q.w;
    }
    return 2.0f * std::atan2(q.z, q.w);
}

bool IsFiniteVector(const b2Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

// A sleeping body is woken when layers change. The message needs no data, and a component without
// a body ignores it.
void OnLayersChangedMessage(Object* receiver, int, MessageData&)
{
    Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(receiver);
    if (rigidbody->GetBody() != nullptr)
        rigidbody->GetBody()->SetAwake(true);
}

void OnAnimatorMoveBuiltinMessage(Object* receiver, int, MessageData& data)
{
    if (AnimatorMoveBuiltinData* move = static_cast<AnimatorMoveBuiltinData*>(data.GetPointer()))
        static_cast<Rigidbody2D*>(receiver)->OnAnimatorMoveBuiltin(*move);
}

// Box2D locks the world while it steps, and during that time bodies, fixtures and joints must not
// be created or destroyed. Callers treat a missing body and a locked world alike and skip the
// work.
bool IsWorldUnlocked(b2Body* body)
{
    return body != nullptr && !body->GetWorld()->IsLocked();
}

// The enabled colliders of the transform's game object and of its active
// descendants, parents first.
void CollectHierarchyColliders(Transform* transform, dynamic_array<Collider2D*>& outColliders)
{
    // An inactive game object ends the walk for its whole subtree, not only for itself.
    // Descendants that have a rigidbody of their own are not left out here.
    if (transform == nullptr)
        return;
    GameObject* gameObject = transform->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        if (ClassRegistry::IsDerivedFrom(component.GetClassID(), CLASS_Collider2D) && static_cast<Collider2D&>(component).GetEnabled())
            outColliders.push_back(static_cast<Collider2D*>(&component));
    }
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        CollectHierarchyColliders(&transform->GetChild(i), outColliders);
}
}  // namespace

// The cached transform version starts at the largest value, so the first GetCachedTransformPtr
// call does a real lookup. No body is made here; that waits for AwakeFromLoad on an active object.
Rigidbody2D::Rigidbody2D(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_Body(nullptr),
      m_CachedTransform(nullptr),
      m_CachedTransformVersion(~uint64_t(0)),
      m_WritingTransform(false),
      m_LinearMovePending(false),
      m_AngularMovePending(false),
      m_UseAutoMass(false),
      m_Mass(1.0f),
      m_LinearDrag(0.0f),
      m_AngularDrag(0.05f),
      m_GravityScale(1.0f),
      m_IsKinematic(false),
      m_Interpolate(kInterpolateNone),
      m_SleepingMode(kStartAwake),
      m_CollisionDetection(0),
      m_Constraints(0),
      m_FreezeXJoint(nullptr),
      m_FreezeYJoint(nullptr),
      m_DepthListIndex(-1),
      m_SavedAngularVelocity(0.0f),
      m_InterpolationPoseValid(false),
      m_MassResetCount(0)
{
    // The list nodes point back to this component, so whoever walks the lists can get from a node
    // to its rigidbody.
    m_DepthNode.owner = this;
    m_InterpolationNode.owner = this;
}

Rigidbody2D::~Rigidbody2D()
{
    // The body goes first, while the component is still whole, because colliders, hooks and the
    // manager are called with it. The unlinks afterwards also cover a component that never had a
    // body.
    DestroyBody(kWillDestroyGameObjectDeactivate);
    m_DepthNode.Unlink();
    m_InterpolationNode.Unlink();
}

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass", kMassMetaFlags);
    // The one-byte flag is padded here so that the float after it starts aligned. The group of
    // small fields further down is closed the same way before m_Constraints.
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass", kMassMetaFlags);
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlags);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The first layout had a yes/no fixed angle in place of the
        // rotation bit; a layout without it keeps the bit as it is.
        bool fixedAngle = (m_Constraints & kFreezeRotation) != 0;
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

void Rigidbody2D::RegisterClass()
{
    RegisterObjectClass<Rigidbody2D>(true);
}

void Rigidbody2D::InitializeClass()
{
    MessageHandler* handler = GetMessageHandlerPtr();
    // Handlers are added only while the message handler is collecting registrations; at any other
    // time the call does nothing.
    if (handler == nullptr || !handler->IsCollectingRegistrations())
        return;
    handler->AddMessageHandler(CLASS_Rigidbody2D, kOnTransformChanged, &OnTransformChangedMessage,
                               kMessageParameterInt);
    handler->AddMessageHandler(CLASS_Rigidbody2D, kOnLayersChanged, &OnLayersChangedMessage, kMessageParameterNone);
    handler->AddMessageHandler(CLASS_Rigidbody2D, kOnAnimatorMoveBuiltin, &OnAnimatorMoveBuiltinMessage,
                               kMessageParameterAnimatorMoveBuiltin);
}

void Rigidbody2D::Reset()
{
    Super::Reset();
    m_UseAutoMass = false;
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_Interpolate = kInterpolateNone;
    m_SleepingMode = kStartAwake;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

// Brings loaded values into the ranges the rest of the class relies on. Numbers are clamped to the
// nearest bound, while an unknown mode falls back to its default: a collision detection value of 7
// becomes 0, not 1.
void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = ClampMass(m_Mass);
    m_LinearDrag = ClampDrag(m_LinearDrag);
    m_AngularDrag = ClampDrag(m_AngularDrag);
    m_GravityScale = ClampGravityScale(m_GravityScale);
    if (m_Interpolate > kExtrapolate)
        m_Interpolate = kInterpolateNone;
    if (m_SleepingMode > kStartAsleep)
        m_SleepingMode = kStartAwake;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

uint32_t Rigidbody2D::GetMessageInterest() const
{
    return kInterestTransformChanged;
}

Transform* Rigidbody2D::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

// Looks the transform up again only when the global component list version has moved on. A null
// result is cached as well and holds until the next version change.
Transform* Rigidbody2D::GetCachedTransformPtr()
{
    const uint64_t version = GameObject::GetComponentListsVersion();
    if (m_CachedTransformVersion != version)
    {
        m_CachedTransform = GetTransformPtr();
        m_CachedTransformVersion = version;
    }
    return m_CachedTransform;
}

// The const variant does not refresh the cache. Null can therefore mean a stale cache and not only
// a missing transform, so callers need a fallback.
Transform* Rigidbody2D::PeekCachedTransformPtr() const
{
    return m_CachedTransformVersion == GameObject::GetComponentListsVersion() ? m_CachedTransform : nullptr;
}

// Copies pose B over A and C, so all three agree and nothing is left to blend from an earlier
// place. m_PoseB must be current before the call.
void Rigidbody2D::ResetPoses()
{
    m_InterpolationPoseValid = false;
    m_PoseA = m_PoseB;
    m_PoseC = m_PoseB;
}

// ---------------------------------------------------------------------------
// The body

void Rigidbody2D::CreateBodyIfMissing()
{
    if (m_Body != nullptr)
        return;
    // Without a world, or while it is locked, the component simply stays without a body. The other
    // methods cope with a null m_Body, and a later call can try again.
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || world->IsLocked())
        return;

    b2BodyDef def;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    // The library refuses negative or NaN damping.
    def.linearDamping = m_LinearDrag >= 0.0f ? m_LinearDrag : 0.0f;
    def.angularDamping = m_AngularDrag >= 0.0f ? m_AngularDrag : 0.0f;
    def.allowSleep = m_SleepingMode != kNeverSleep;
    def.awake = m_SleepingMode != kStartAsleep;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.bullet = m_CollisionDetection == 1;
    def.enabled = true;
    // The body points back to its component through this value. DestroyBody clears it when the
    // body has to outlive the component.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.gravityScale = m_GravityScale;

    Transform* transform = GetTransformPtr();
    // On an inactive object or without a transform, the body starts at the definition's default
    // pose and m_PoseB keeps its earlier value.
    if (IsActive() && transform != nullptr)
    {
        transform->GetPositionAndRotation(m_PoseB.position, m_PoseB.rotation);
        const b2Vec2 position(m_PoseB.position.x, m_PoseB.position.y);
        const float angle = AngleAboutZ(m_PoseB.rotation);
        // A transform that is not finite starts the body at the origin.
        if (IsFiniteVector(position) && std::isfinite(angle))
        {
            def.position = position;
            def.angle = angle;
        }
    }
    m_Body = world->CreateBody(&def);
    // The counter goes up each time m_Body is set or dropped, so a change in it tells that body
    // pointers held elsewhere may be out of date.
    ++s_BodyChanges;
    // With no fixtures yet, this gives the body m_Mass and an inertia of 1, or 0 if rotation is
    // frozen, and it builds the freeze joints too. The manager gets the component only after the
    // body is complete.
    ResetMassData();
    ResetPoses();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
}

namespace
{
// Hooks by which the joint layer and the pair bookkeeping take part in a body's life. Each one is
// tested for null before it is called, so the class also works with none installed.
Rigidbody2DLinkHooks s_LinkHooks;
}  // namespace

const Rigidbody2DLinkHooks& GetRigidbody2DLinkHooks()
{
    return s_LinkHooks;
}

void SetRigidbody2DLinkHooks(const Rigidbody2DLinkHooks& hooks)
{
    s_LinkHooks = hooks;
}

// Takes the body apart in a fixed order: joints, pairs, colliders, freeze joints, then the body
// itself. Box2D frees a body's joints and fixtures along with the body, so everything that still
// points to them must let go first. A second call finds no body and returns.
void Rigidbody2D::DestroyBody(int32_t mode)
{
    if (m_Body == nullptr)
        return;
    if (s_LinkHooks.destroyJoints != nullptr)
        s_LinkHooks.destroyJoints(*this, mode);
    if (s_LinkHooks.erasePairs != nullptr)
        s_LinkHooks.erasePairs(*this);
    if (m_Body->GetFixtureList() != nullptr && !m_Body->GetWorld()->IsLocked())
    {
        // The colliders move to the next body up the hierarchy (or the
        // ground body); on an inactive game object they only lose their
        // fixtures.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        // A separate list is needed because Recreate and DestroyFixtures change the fixture list
        // that would otherwise be walked.
        GetAttachedColliders(colliders);
        const bool active = IsActive();
        for (Collider2D* collider : colliders)
        {
            // Passing this component as the excluded body stops the collider from finding and
            // attaching to the body that is about to go.
            if (active)
                collider->Recreate(false, this);
            else
                collider->DestroyFixtures(false);
        }
    }
    // Releases the freeze joints without building new ones, while the body they are attached to
    // still exists.
    ApplyConstraints(true);
    if (!m_Body->GetWorld()->IsLocked())
        m_Body->GetWorld()->DestroyBody(m_Body);
    else
        m_Body->GetUserData().pointer = 0;  // the world keeps it; nothing may find this component through it
    m_Body = nullptr;
    ++s_BodyChanges;
    m_FreezeXJoint = nullptr;
    m_FreezeYJoint = nullptr;
    // The manager is told after m_Body is null. Without a manager the list nodes are unlinked
    // here, so no list keeps a node of this component.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
    else
    {
        m_DepthNode.Unlink();
        m_InterpolationNode.Unlink();
    }
}

// Drops the pointers without a single Box2D call, because the body and its joints are no longer
// valid. DestroyBody would read through m_Body and must not be used in this situation.
void Rigidbody2D::ForgetBodyOfDestroyedWorld()
{
    m_Body = nullptr;
    ++s_BodyChanges;
    m_FreezeXJoint = nullptr;
    m_FreezeYJoint = nullptr;
    m_DepthNode.Unlink();
    m_InterpolationNode.Unlink();
}

void Rigidbody2D::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    DestroyBody(mode);
}

void Rigidbody2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive() && m_Body == nullptr)
        CreateBodyIfMissing();
    // In these modes the current field values are pushed to the body, which may have existed
    // before they changed. The other modes rely on CreateBodyIfMissing having used the fields
    // already.
    if ((mode & (kAwakeModeBit1 | kAwakeAddedFromCode)) == 0)
    {
        // With auto-mass on, SetMass would only log a warning, so the mass is computed from the
        // fixtures directly.
        if (m_UseAutoMass)
            ResetMassData();
        else
            SetMass(m_Mass);
        m_LinearDrag = ClampDrag(m_LinearDrag);
        m_AngularDrag = ClampDrag(m_AngularDrag);
        if (m_Body != nullptr)
        {
            // A pending move holds the damping at 0. The new drag must wait in the field until
            // CancelPendingLinearMove or CancelPendingAngularMove applies it.
            if (!m_LinearMovePending)
                m_Body->SetLinearDamping(m_LinearDrag);
            if (!m_AngularMovePending)
                m_Body->SetAngularDamping(m_AngularDrag);
        }
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        ResetPoses();
        if (m_Body != nullptr)
            m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
    }
    // A body added from code takes over the colliders of its game object
    // and descendants; the collider layer moves their fixtures when it
    // exists.
    if ((mode & kAwakeAddedFromCode) != 0 && IsActive())
    {
        // A body added from code takes over the colliders of its game
        // object and active descendants.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        CollectHierarchyColliders(GetTransformPtr(), colliders);
        for (Collider2D* collider : colliders)
            collider->Recreate(true, nullptr);
    }
    if (mode == 0 || (mode & kAwakeAddedFromCode) != 0 || (mode & kAwakeAnimatedProperty) != 0)
        RefilterColliders();
}

// ---------------------------------------------------------------------------
// Mass

void Rigidbody2D::ResetMassData()
{
    if (!IsWorldUnlocked(m_Body))
        return;
    ++m_MassResetCount;
    if (m_Body->GetType() != b2_dynamicBody)
    {
        // The library's own reset gives static and kinematic bodies mass 0.
        m_Body->ResetMassData();
        return;
    }

    // Sums in double: the library later takes m|c|^2 back out of I, and the
    // inertia about the centre must stay positive after that.
    double mass = 0.0, centerX = 0.0, centerY = 0.0, inertia = 0.0;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        // Sensors and fixtures of zero density have no part in the mass, the centre or the
        // inertia.
        if (fixture->IsSensor() || fixture->GetDensity() == 0.0f)
            continue;
        b2MassData data;
        fixture->GetMassData(&data);
        mass += data.mass;
        centerX += data.mass * data.center.x;
        centerY += data.mass * data.center.y;
        inertia += data.I;
    }
    double centralInertia = 0.0;
    if (mass > 0.0)
    {
        centerX /= mass;
        centerY /= mass;
        // Fixture inertias are about the body origin, so the share of the offset centre is taken
        // out. Two fixtures of mass 1 at x = 0 and x = 2, with inertia 0.1 and 4.1, give centre 1
        // and 4.2 - 2 * 1 = 2.2 about that centre.
        centralInertia = inertia - mass * (centerX * centerX + centerY * centerY);
    }
    else
    {
        // Without any mass from fixtures, the body counts as mass 1 centred on its origin. This
        // also avoids a division by zero in the scaling below.
        mass = 1.0;
        centerX = centerY = 0.0;
    }
    // Auto-mass writes the clamped sum back into the serialized field, so m_Mass then shows the
    // computed value.
    if (m_UseAutoMass)
        m_Mass = ClampMass(static_cast<float>(mass));

    const double bodyMass = m_Mass;
    const float cx = static_cast<float>(centerX), cy = static_cast<float>(centerY);
    double bodyInertia;
    if ((m_Constraints & kFreezeRotation) != 0)
        bodyInertia = 0.0;
    else if (centralInertia > 0.0)
        bodyInertia = centralInertia * (bodyMass / mass);
    else
        bodyInertia = 1.0;

    b2MassData data;
    data.mass = m_Mass;
    data.center.Set(cx, cy);
    // SetMassData expects the inertia about the body origin, so the offset goes back in with the
    // rounded float centre the library will use: 4.4 + 4 * 1 = 8.4, from which it subtracts 4
    // again. Zero stays zero for a frozen rotation.
    data.I = bodyInertia > 0.0 ? static_cast<float>(bodyInertia + bodyMass * (double(cx) * cx + double(cy) * cy))
                               : 0.0f;
    m_Body->SetMassData(&data);
    // The centre of mass may have moved, and the freeze joints run through it, so they are rebuilt
    // last.
    ApplyConstraints(false);
}

// Brings the rotation flag and the two freeze joints in line with m_Constraints. The joints are
// removed and made anew on each call, which also moves them to the current centre of mass. With
// destroying set, they are only removed.
void Rigidbody2D::ApplyConstraints(bool destroying)
{
    if (!IsWorldUnlocked(m_Body))
        return;
    b2World* world = m_Body->GetWorld();
    const bool fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    if (m_Body->IsFixedRotation() != fixedRotation && !destroying)
    {
        // The library resets the mass its own way here; ours runs again and
        // comes back with the flag already matching.
        m_Body->SetFixedRotation(fixedRotation);
        ResetMassData();
        // ResetMassData has already called this method again and that inner call built the joints,
        // so going on would only repeat the work.
        return;
    }
    if (m_FreezeXJoint != nullptr)
        world->DestroyJoint(m_FreezeXJoint);
    if (m_FreezeYJoint != nullptr)
        world->DestroyJoint(m_FreezeYJoint);
    m_FreezeXJoint = m_FreezeYJoint = nullptr;
    // The pointers are cleared before either return below, so they cannot refer to destroyed
    // joints even when no ground body is at hand.
    if (destroying)
        return;
    b2Body* ground = GetPhysics2DGroundBody();
    if (ground == nullptr || ground->GetWorld() != world)
        return;
    // Wheel joints without spring or motor hold the body on a line through
    // its centre of mass: axis Y frees only Y (freeze X), axis X only X.
    const b2Vec2 center = m_Body->GetWorldCenter();
    if ((m_Constraints & kFreezePositionX) != 0)
    {
        b2WheelJointDef def;
        def.Initialize(ground, m_Body, center, b2Vec2(0.0f, 1.0f));
        def.collideConnected = true;
        def.enableMotor = false;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        m_FreezeXJoint = world->CreateJoint(&def);
    }
    if ((m_Constraints & kFreezePositionY) != 0)
    {
        b2WheelJointDef def;
        def.Initialize(ground, m_Body, center, b2Vec2(1.0f, 0.0f));
        def.collideConnected = true;
        def.enableMotor = false;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        m_FreezeYJoint = world->CreateJoint(&def);
    }
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        LogFormat(kLogModeWarning, GetInstanceID(), "Mass cannot be set on the rigid-body when it is using auto-mass.");
        return;
    }
    m_Mass = ClampMass(mass);
    ResetMassData();
}

// The bits are stored even without a body, and CreateBodyIfMissing picks them up later.
void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    ApplyConstraints(false);
}

// ---------------------------------------------------------------------------
// Setters

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampGravityScale(scale);
    if (m_Body == nullptr)
        return;
    // A change too small to matter leaves the body alone, so setting the same scale again does not
    // wake a sleeping body. Setting it to 0 does not wake the body either.
    if (std::fabs(m_Body->GetGravityScale() - m_GravityScale) > 1e-6f)
    {
        m_Body->SetGravityScale(m_GravityScale);
        if (m_GravityScale != 0.0f && !std::isnan(m_GravityScale))
            m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (!IsWorldUnlocked(m_Body))
        return;
    // The attached colliders are rebuilt (their fixtures' density follows
    // the body), keeping their contacts.
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    // The list is taken before the loop because rebuilding a collider replaces the fixtures it was
    // gathered from.
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->Recreate(true, nullptr);
    m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    // SetType makes the library reset the mass its own way, so the component's mass and freeze
    // joints are put back after it.
    ResetMassData();
    if (!kinematic)
        return;
    // During a move the body's velocity belongs to that move. Clearing the saved values instead
    // means the body comes to rest once the move has ended.
    if (m_LinearMovePending || m_AngularMovePending)
    {
        m_SavedLinearVelocity = Vector2f(0.0f, 0.0f);
        m_SavedAngularVelocity = 0.0f;
    }
    else
    {
        if (m_Body->GetType() != b2_staticBody)
            m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
}

void Rigidbody2D::SetSleepingMode(uint8_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    // Forbidding sleep also wakes the body.
    m_Body->SetSleepingAllowed(mode != kNeverSleep);
}

void Rigidbody2D::SetInterpolate(uint8_t mode)
{
    m_Interpolate = mode;
    // An existing body is handed to the manager again so that the new mode is seen there. Without
    // a body this happens on creation.
    if (m_Body != nullptr)
    {
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->AddRigidbody(*this);
    }
}

// The body's position comes first and can differ from the transform's between write-backs. The
// transform serves only while there is no body.
Vector2f Rigidbody2D::GetPosition() const
{
    if (m_Body != nullptr)
        return Vector2f(m_Body->GetPosition().x, m_Body->GetPosition().y);
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return Vector2f();
    const Vector3f position = transform->GetPosition();
    return Vector2f(position.x, position.y);
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f();
    // While a move is pending, the body carries a made-up velocity that should only reach the
    // target. Callers get the saved one, which is also what SetVelocity changes in that time.
    if (m_LinearMovePending)
        return m_SavedLinearVelocity;
    const b2Vec2& v = m_Body->GetLinearVelocity();
    return Vector2f(v.x, v.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    // The world would carry a non-finite velocity into every pose and the
    // broad phase; such a value changes nothing.
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y))
        return;
    if (m_LinearMovePending)
    {
        m_SavedLinearVelocity = velocity;
        return;
    }
    if (m_Body == nullptr || m_Body->GetType() == b2_staticBody)
        return;
    // A sleeping body is woken only for a velocity other than zero, so stopping a body at rest
    // does not disturb it.
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        m_Body->SetAwake(true);
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // Box2D works in radians per second and the result is in degrees per second: pi gives 180. The
    // saved value is kept in radians as well.
    const float omega = m_AngularMovePending ? m_SavedAngularVelocity : m_Body->GetAngularVelocity();
    return omega * kRadiansToDegrees;
}

void Rigidbody2D::AddForce(const Vector2f& force)
{
    // A sleeping body ignores the force, and the false below means the force would not wake it.
    // Static and kinematic bodies do not respond to forces.
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || !m_Body->IsAwake())
        return;
    if (!std::isfinite(force.x) || !std::isfinite(force.y))
        return;
    m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), false);
}

// The argument says whether to sleep, so true puts the body to sleep, upon which Box2D also clears
// its velocities and forces.
void Rigidbody2D::SetAwake(bool sleep)
{
    if (m_Body != nullptr)
        m_Body->SetAwake(!sleep);
}

bool Rigidbody2D::IsBodyActive() const
{
    return m_Body != nullptr && m_Body->IsEnabled();
}

bool Rigidbody2D::IsBodySleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

void Rigidbody2D::RefilterColliders()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        // Colliders used by an effector, disabled ones and those without fixtures are passed over.
        // The body is woken in the end even if no collider was refiltered.
        if (collider->GetEnabled() && collider->HasFixtures() && !collider->GetUsedByEffector())
            collider->Refilter();
    }
    m_Body->SetAwake(true);
}

// Gathers each collider once although it may own many fixtures, in the order of creation. Fixtures
// made as A, A, B are listed B, A, A by the library, collected as B, A and reversed to A, B.
// Fixtures without a collider pointer are skipped.
void Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& outColliders) const
{
    outColliders.clear();
    if (m_Body == nullptr)
        return;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        if (collider != nullptr && std::find(outColliders.begin(), outColliders.end(), collider) == outColliders.end())
            outColliders.push_back(collider);
    }
    // The library lists a body's newest fixture first.
    std::reverse(outColliders.begin(), outColliders.end());
}

void Rigidbody2D::RecreateJointsOnBody()
{
    // Joint components rebuild their own joints through the joint layer;
    // the only joints this component owns are the freeze joints, which
    // ApplyConstraints rebuilds.
    if (s_LinkHooks.recreateJoints != nullptr)
        s_LinkHooks.recreateJoints(*this);
}

// Searches from the game object itself upwards for the nearest rigidbody that is active and not
// the excluded one. An unsuitable body does not stop the search; its parents are still tried. Null
// means that none was found.
Rigidbody2D* Rigidbody2D::FindRigidbody2D(GameObject* gameObject, const Rigidbody2D* excluded)
{
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    for (; transform != nullptr; transform = transform->GetParent())
    {
        GameObject* go = transform->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        Rigidbody2D* body = static_cast<Rigidbody2D*>(go->GetComponentExactClass(CLASS_Rigidbody2D));
        if (body != nullptr && body != excluded && go->IsActive())
            return body;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Moves

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (m_Body == nullptr)
        return;
    // Only the first move saves the velocity. A second one before the move has ended would
    // otherwise save the velocity of the move itself and lose the real one.
    if (!m_LinearMovePending)
    {
        const b2Vec2& v = m_Body->GetLinearVelocity();
        m_SavedLinearVelocity = Vector2f(v.x, v.y);
    }
    if (m_Body->GetType() != b2_staticBody)
    {
        const float dt = GetPhysics2DTime().fixedDeltaTime;
        const b2Vec2 velocity((target.x - m_Body->GetPosition().x) / dt, (target.y - m_Body->GetPosition().y) / dt);
        // A step time of 0 or a target that is not finite fails this test, and the velocity then
        // stays as it was.
        if (IsFiniteVector(velocity))
        {
            if (velocity.x != 0.0f || velocity.y != 0.0f)
                m_Body->SetAwake(true);
            m_Body->SetLinearVelocity(velocity);
        }
    }
    // Box2D scales velocity by 1 / (1 + dt * damping) in each step. A damping of 5 at 0.02 s would
    // leave about 0.91 of the distance, so damping is off until the move ends.
    m_Body->SetLinearDamping(0.0f);
    m_LinearMovePending = true;
}

// The angular counterpart of MovePosition, with the target in radians. It saves the velocity once,
// sets one that reaches the target in a step, and turns damping off.
void Rigidbody2D::MoveRotation(float targetAngle)
{
    if (m_Body == nullptr)
        return;
    if (!m_AngularMovePending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        const float difference = targetAngle - m_Body->GetAngle();
        // Takes the short way round. From 3.0 to -3.0 the difference is -6.0, which wraps to about
        // 0.283, so the body turns slightly forward and not almost a full turn back.
        const float wrapped = std::atan2(std::sin(difference), std::cos(difference));
        const float omega = wrapped / GetPhysics2DTime().fixedDeltaTime;
        if (std::isfinite(omega))
        {
            if (omega != 0.0f)
                m_Body->SetAwake(true);
            m_Body->SetAngularVelocity(omega);
        }
    }
    m_Body->SetAngularDamping(0.0f);
    m_AngularMovePending = true;
}

// Ends a move by giving back the saved velocity and the drag from the field, clamped again. It
// stands alone so that a new position can end the linear move while a rotation move goes on.
void Rigidbody2D::CancelPendingLinearMove()
{
    if (!m_LinearMovePending || m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        const b2Vec2 saved(m_SavedLinearVelocity.x, m_SavedLinearVelocity.y);
        if (saved.x != 0.0f || saved.y != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(saved);
    }
    m_Body->SetLinearDamping(ClampDrag(m_LinearDrag));
    m_LinearMovePending = false;
}

void Rigidbody2D::CancelPendingAngularMove()
{
    if (!m_AngularMovePending || m_Body == nullptr)
        return;
    // A body with frozen rotation does not get its saved spin back; the damping and the pending
    // flag are restored all the same.
    if (!m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(m_SavedAngularVelocity);
    m_Body->SetAngularDamping(ClampDrag(m_AngularDrag));
    m_AngularMovePending = false;
}

void Rigidbody2D::FinishPendingMoves()
{
    if (m_LinearMovePending)
        CancelPendingLinearMove();
    if (m_AngularMovePending)
        CancelPendingAngularMove();
}

// ---------------------------------------------------------------------------
// Transform changes

void Rigidbody2D::OnTransformChanged(uint32_t changeMask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    const bool messagesEnabled = manager == nullptr || manager->AreTransformMessagesEnabled();
    if (!messagesEnabled)
    {
        // The manager's own write, or a simulated body whose result wins
        // over an ancestor's write-back.
        if (m_WritingTransform)
            return;
        // Kinematic and sleeping bodies still follow an ancestor here, since the simulation has no
        // newer pose for them.
        if (m_Body->GetType() != b2_kinematicBody && m_Body->IsAwake())
            return;
    }
    // A new parent can change how deep the object lies in the hierarchy, so the manager gets the
    // body again.
    if ((changeMask & kChangeParent) != 0 && manager != nullptr)
        manager->AddRigidbody(*this);

    const bool moveMode = (changeMask & kChangeAsMove) != 0 && m_Body->GetType() != b2_staticBody;
    Transform* transform = GetTransformPtr();
    if (transform != nullptr && (changeMask & (kChangePosition | kChangeRotation)) != 0)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        bool positionChanged = (changeMask & kChangePosition) != 0;
        // The interpolation's own write comes back here.
        if (positionChanged && m_InterpolationPoseValid && m_Interpolate == kInterpolate &&
            std::fabs(position.x - m_PoseB.position.x) <= 1e-4f && std::fabs(position.y - m_PoseB.position.y) <= 1e-4f)
            positionChanged = false;

        m_PoseB = Physics2DPose{position, rotation};
        // A part that the mask does not name keeps the body's own value, so a pure rotation does
        // not pull the body to a transform position that lags behind it.
        const b2Vec2 target = (changeMask & kChangePosition) != 0 ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
        const float angle = (changeMask & kChangeRotation) != 0 ? AngleAboutZ(rotation) : m_Body->GetAngle();
        if ((changeMask & kChangeRotation) != 0 || positionChanged)
        {
            if (moveMode)
            {
                MovePosition(Vector2f(target.x, target.y));
                MoveRotation(angle);
                // A move returns early on purpose: cancelling the pending moves below would undo
                // what was just set up.
                return;
            }
            if (IsFiniteVector(target) && std::isfinite(angle) && !m_Body->GetWorld()->IsLocked())
            {
                // After the jump, the old freeze joints would still hold the body to lines through
                // its former centre, so they are rebuilt for the new place.
                m_Body->SetTransform(target, angle);
                RefilterColliders();
                ApplyConstraints(false);
            }
        }
        if (messagesEnabled && !moveMode)
        {
            if (positionChanged)
            {
                // After a real jump the older poses are set to the new one, so the body is not
                // shown gliding over from where it was.
                m_InterpolationPoseValid = false;
                m_PoseC = m_PoseB;
                m_PoseA = m_PoseB;
            }
            // A direct write overrides a move still under way, so the velocity from before that
            // move returns. Position and rotation are handled apart, each by its own bit.
            if ((changeMask & kChangePosition) != 0)
                CancelPendingLinearMove();
            if ((changeMask & kChangeRotation) != 0)
                CancelPendingAngularMove();
        }
    }
    // Scale is included although the body itself has none, because joint anchors can depend on it.
    if (!moveMode && (changeMask & (kChangeScale | kChangePosition | kChangeRotation)) != 0)
        RecreateJointsOnBody();
}

// ---------------------------------------------------------------------------
// Root motion

void Rigidbody2D::OnAnimatorMoveBuiltin(AnimatorMoveBuiltinData& move)
{
    if (m_Body == nullptr || move.handled || m_Body->GetWorld()->IsLocked())
        return;
    const float angle = AngleAboutZ(move.rotation);
    if (m_Body->GetType() == b2_kinematicBody)
    {
        const b2Vec2 target(m_Body->GetPosition().x + move.deltaPosition.x,
                            m_Body->GetPosition().y + move.deltaPosition.y);
        if (IsFiniteVector(target) && std::isfinite(angle))
            m_Body->SetTransform(target, angle);
    }
    else
    {
        const Vector2f velocity = GetVelocity();
        const Vector3f rootVelocity = move.deltaPosition * GetPhysics2DTime().inverseDeltaTime;
        const float weight = move.gravityWeight;
        if (m_GravityScale > 0.0f)
        {
            Physics2DSettings* settings = GetPhysics2DSettingsPtr();
            const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
            // The force works against gravity by the part that the weight leaves out: at weight 0
            // it cancels m_GravityScale * m_Mass * gravity in full, at weight 1 it is zero.
            const float scale = m_GravityScale * m_Mass * -(1.0f - weight);
            AddForce(Vector2f(gravity.x * scale, gravity.y * scale));
        }
        if (m_Body->GetType() != b2_staticBody)
        {
            // In the transform's frame, the body keeps its own vertical
            // velocity by the gravity weight and takes the root motion's for
            // the rest.
            Transform* transform = GetTransformPtr();
            const Quaternionf frame = transform != nullptr ? transform->GetRotation() : Quaternionf();
            const Quaternionf inverse = Inverse(frame);
            Vector3f root = RotateVectorByQuat(inverse, rootVelocity);
            const Vector3f own = RotateVectorByQuat(inverse, Vector3f(velocity.x, velocity.y, 0.0f));
            // With weight 0.25, an own vertical velocity of -4 and a root motion of 2, the result
            // is 0.25 * -4 + 0.75 * 2 = 0.5. Sideways the root motion counts in full.
            root.y = weight * own.y + (1.0f - weight) * root.y;
            const Vector3f result = RotateVectorByQuat(frame, root);
            const b2Vec2 linear(result.x, result.y);
            if (IsFiniteVector(linear))
            {
                if (linear.x != 0.0f || linear.y != 0.0f)
                    m_Body->SetAwake(true);
                m_Body->SetLinearVelocity(linear);
            }
        }
        if (std::isfinite(angle))
            MoveRotation(angle);
    }
    m_Body->SetAwake(true);
    move.handled = true;
}
