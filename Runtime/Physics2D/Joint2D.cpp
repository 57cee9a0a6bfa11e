/*
 * Keeps one Box2D joint in step with each joint component and breaks joints that are overloaded.
 * Activation, loading and property changes lead to ReCreate, which drops the old joint and calls
 * the concrete CreateJoint; the protected helpers supply bodies and anchors, and FinishCreation
 * builds the joint. Box2D's user data points back to the component, which lets the rigid body
 * hooks find the joints attached to a body. A file-wide list of instance IDs, filled by
 * FinishCreation and the threshold setters, tells BreakJoints what to test. InitializeClass must
 * have installed the hooks before the step or a rigid body can reach this code.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <box2d/b2_body.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr AwakeFromLoadMode kJointAwakeAddedFromCode = 4;
constexpr uint32_t kJointConnectionMetaFlags = 0x800;
constexpr uint32_t kJointAnchorMetaFlags = 0x200000;

// The joints tested for breaking after each step, in the order they became
// breakable (by instance ID, so that a joint destroyed meanwhile is skipped).
std::vector<InstanceID>& BreakableJoints()
{
    static std::vector<InstanceID> joints;
    return joints;
}

// Adding an ID twice keeps its first position, so repeated re-creation neither grows the list nor
// changes the order in which joints break.
void AddBreakableJoint(InstanceID id)
{
    std::vector<InstanceID>& joints = BreakableJoints();
    if (std::find(joints.begin(), joints.end(), id) == joints.end())
        joints.push_back(id);
}

// An ID that is not listed is ignored, so callers need not check first.
void RemoveBreakableJoint(InstanceID id)
{
    std::vector<InstanceID>& joints = BreakableJoints();
    joints.erase(std::remove(joints.begin(), joints.end(), id), joints.end());
}

// Whether the world still holds the joint (a world made afresh frees the
// joints of the old one).
bool WorldHoldsJoint(const b2Joint* joint)
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return false;
    // The pointer is only compared, never dereferenced, because it may refer to a joint freed
    // along with an earlier world.
    for (const b2Joint* j = world->GetJointList(); j != nullptr; j = j->GetNext())
    {
        if (j == joint)
            return true;
    }
    return false;
}

// The live joint component of an ID, or null.
Joint2D* FindJoint2D(InstanceID id)
{
    Object* object = Object::IDToPointer(id);
    // The class test guards the static_cast: an ID may resolve to an object that is no joint.
    if (object == nullptr || !ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_Joint2D))
        return nullptr;
    return static_cast<Joint2D*>(object);
}

inline Joint2D* JointComponentOf(b2Joint* joint)
{
    return reinterpret_cast<Joint2D*>(joint->GetUserData().pointer);
}

// Copies the components out of the body's edge list because callers then destroy joints, which
// unlinks and frees the very edges being walked. The list holds joints where the body is on either
// end, so joints owned by other game objects that connect to this body are included.
void CollectJointComponents(Rigidbody2D& rigidbody, std::vector<Joint2D*>& out)
{
    b2Body* body = rigidbody.GetBody();
    if (body == nullptr)
        return;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2D* joint = JointComponentOf(edge->joint))
            out.push_back(joint);
    }
}

// Only the two destroying modes pass true, telling each joint that the body is gone for good; any
// other mode is a temporary loss.
void DestroyJointsOfBody(Rigidbody2D& rigidbody, int32_t mode)
{
    std::vector<Joint2D*> joints;
    CollectJointComponents(rigidbody, joints);
    for (Joint2D* joint : joints)
        joint->DestroyJoint(mode == kWillDestroySingleComponentDeactivate ||
                            mode == kWillDestroyGameObjectDeactivate);
}

void RecreateJointsOfBody(Rigidbody2D& rigidbody)
{
    std::vector<Joint2D*> joints;
    CollectJointComponents(rigidbody, joints);
    for (Joint2D* joint : joints)
        joint->ReCreate(false);
}

// Looks for the exact class, so a component of a derived class would not be found.
Rigidbody2D* OwnRigidbody(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Rigidbody2D*>(gameObject->GetComponentExactClass(CLASS_Rigidbody2D))
                                 : nullptr;
}

bool IsFiniteVector(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A missing transform counts as scale 1, which leaves anchors unchanged when multiplied or
// divided.
Vector2f LossyScale2D(Transform* transform)
{
    if (transform == nullptr)
        return Vector2f(1.0f, 1.0f);
    const Vector3f scale = transform->GetWorldScaleLossy();
    return Vector2f(scale.x, scale.y);
}
}  // namespace

// ---------------------------------------------------------------------------
// Joint2D

Joint2D::Joint2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_EnableCollision(false),
      m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity()),
      m_Joint(nullptr),
      m_LastConnectedBody(kInstanceIDNone)
{
}

// Calls the world directly: inside a destructor the virtual DestroyJoint would no longer reach a
// derived override. After WillUnregister or Deactivate, m_Joint is already null and the world is
// not queried at all.
Joint2D::~Joint2D()
{
    if (m_Joint != nullptr && WorldHoldsJoint(m_Joint))
        GetPhysics2DWorld()->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

// The joint goes before the base class unregisters, while the virtual call still reaches the
// concrete class and the instance ID can still be used to clear the list entry.
void Joint2D::WillUnregister()
{
    DestroyJoint(true);
    RemoveBreakableJoint(GetInstanceID());
    Super::WillUnregister();
}

// The order of the calls fixes the stored layout. Version 4 is what AnchoredJoint2D::Transfer
// later tests against, and the flag is followed by Align because a bool leaves the stream off its
// boundary.
template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Types that refuse a connected body get plain flags for both connection fields instead of the
    // connection flags.
    const uint32_t connectionFlags = CanSetConnectedBody() ? kJointConnectionMetaFlags : 1;
    transfer.Transfer(m_EnableCollision, "m_EnableCollision", connectionFlags);
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody", connectionFlags);
    transfer.Transfer(m_BreakForce, "m_BreakForce", 1);
    transfer.Transfer(m_BreakTorque, "m_BreakTorque", 1);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Joint2D)

void Joint2D::RegisterClass()
{
    RegisterAbstractObjectClass<Joint2D>();
}

void Joint2D::InitializeClass()
{
    // Files name the concrete joint's type: the conversion is entered for
    // every joint class.
    RegisterAllowedNameConversion("Joint2D", "m_CollideConnected", "m_EnableCollision");
    RegisterAllowedNameConversionInDerived("Joint2D", "m_CollideConnected", "m_EnableCollision");
    // The hooks are read, changed and written back as a whole so that entries set by others
    // survive.
    Physics2DStepHooks steps = GetPhysics2DStepHooks();
    steps.breakJoints = &Joint2D::BreakJoints;
    SetPhysics2DStepHooks(steps);
    Rigidbody2DLinkHooks bodies = GetRigidbody2DLinkHooks();
    bodies.destroyJoints = &DestroyJointsOfBody;
    bodies.recreateJoints = &RecreateJointsOfBody;
    SetRigidbody2DLinkHooks(bodies);
}

// Clears just the three entries set at start-up. The list is emptied too, since it is static and
// would otherwise carry old IDs into a later start.
void Joint2D::CleanupClass()
{
    Physics2DStepHooks steps = GetPhysics2DStepHooks();
    steps.breakJoints = nullptr;
    SetPhysics2DStepHooks(steps);
    Rigidbody2DLinkHooks bodies = GetRigidbody2DLinkHooks();
    bodies.destroyJoints = nullptr;
    bodies.recreateJoints = nullptr;
    SetRigidbody2DLinkHooks(bodies);
    BreakableJoints().clear();
}

void Joint2D::Reset()
{
    Super::Reset();
    m_EnableCollision = false;
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_BreakForce = std::numeric_limits<float>::infinity();
    m_BreakTorque = std::numeric_limits<float>::infinity();
}

void Joint2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_BreakForce < 0.0f)
        m_BreakForce = 0.0f;
    if (m_BreakTorque < 0.0f)
        m_BreakTorque = 0.0f;
}

void Joint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const InstanceID connected = m_ConnectedRigidBody.GetInstanceID();
    // Other modes build nothing here; for them the joint comes from AddToManager.
    if (mode == 0 || (mode & kJointAwakeAddedFromCode) != 0)
    {
        // The comparison must come before the remembered ID is updated, or it would always report
        // no change. With 0 remembered and 120 loaded, DestroyJoint receives true; loading 120
        // again passes false.
        ReCreate(connected != m_LastConnectedBody);
        m_LastConnectedBody = connected;
        if (mode == 0)
        {
            // Both ends refresh their collider filtering, as the joint between them has just been
            // rebuilt.
            if (Rigidbody2D* own = OwnRigidbody(*this))
                own->RefilterColliders();
            if (Rigidbody2D* other = GetConnectedBody())
                other->RefilterColliders();
        }
        return;
    }
    m_LastConnectedBody = connected;
}

void Joint2D::Deactivate(int32_t mode)
{
    const bool destroying = mode == kWillDestroySingleComponentDeactivate || mode == kWillDestroyGameObjectDeactivate;
    DestroyJoint(destroying);
    // The object's ID is gone by the time its destructor runs.
    if (destroying)
        RemoveBreakableJoint(GetInstanceID());
    Super::Deactivate(mode);
}

void Joint2D::AddToManager()
{
    ReCreate(false);
}

void Joint2D::RemoveFromManager()
{
    DestroyJoint(false);
}

// The base ignores the argument; it exists for overrides. Calling this twice is harmless, and a
// joint whose world has been replaced is just forgotten, not destroyed again.
void Joint2D::DestroyJoint(bool)
{
    if (m_Joint == nullptr)
        return;
    if (WorldHoldsJoint(m_Joint))
        GetPhysics2DWorld()->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

// The old joint is dropped even if no new one may follow, so a disabled or inactive component ends
// with m_Joint null.
void Joint2D::ReCreate(bool connectedBodyChanged)
{
    DestroyJoint(connectedBodyChanged);
    if (IsActive() && GetEnabled())
        CreateJoint();
}

// Resolved by ID on every call and not cached, so a destroyed body reads as null instead of a
// dangling pointer.
Rigidbody2D* Joint2D::GetConnectedBody() const
{
    return static_cast<Rigidbody2D*>(Object::IDToPointer(m_ConnectedRigidBody.GetInstanceID()));
}

void Joint2D::SetConnectedBody(InstanceID rigidbody)
{
    if (!CanSetConnectedBody())
    {
        LogFormat(kLogModeWarning, GetInstanceID(), "The connected body for the '%s' type cannot be set.",
                  GetClassName());
        return;
    }
    m_ConnectedRigidBody.SetInstanceID(rigidbody);
    // Remembered at once, so a later AwakeFromLoad does not report the same change a second time.
    m_LastConnectedBody = rigidbody;
    // Runs even without a current joint: the new reference may make possible a joint that could
    // not be built before.
    ReCreate(true);
}

// Box2D takes this flag from the definition at creation, so an existing joint has to be rebuilt.
// Without one, the next creation picks the value up.
void Joint2D::SetEnableCollision(bool enable)
{
    m_EnableCollision = enable;
    if (m_Joint != nullptr)
        ReCreate(false);
}

// Needs no re-creation, because the threshold is read only by ShouldBreak and Box2D never sees it.
// A force of -3 is stored as 0. When both thresholds return to infinity the entry stays until the
// next creation, and ShouldBreak answers false for it meanwhile.
void Joint2D::SetBreakForce(float force)
{
    m_BreakForce = std::max(force, 0.0f);
    if (std::isfinite(m_BreakForce) || std::isfinite(m_BreakTorque))
        AddBreakableJoint(GetInstanceID());
}

void Joint2D::SetBreakTorque(float torque)
{
    m_BreakTorque = std::max(torque, 0.0f);
    if (std::isfinite(m_BreakForce) || std::isfinite(m_BreakTorque))
        AddBreakableJoint(GetInstanceID());
}

// No connected body is fine, as the ground stands in. A reference that is set but dead or inactive
// blocks creation, so the joint is not silently tied to the ground instead.
bool Joint2D::CanCreate() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    if (m_ConnectedRigidBody.GetInstanceID() != kInstanceIDNone)
    {
        Rigidbody2D* connected = GetConnectedBody();
        if (connected == nullptr || connected->GetGameObjectPtr() == nullptr || !connected->GetGameObjectPtr()->IsActive())
            return false;
    }
    return true;
}

b2Body* Joint2D::OwnBody()
{
    Rigidbody2D* own = OwnRigidbody(*this);
    if (own == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        LogFormat(kLogModeWarning, GetInstanceID(),
                  "Cannot create 2D joint on '%s' as it has no Rigidbody2D.\n",
                  gameObject != nullptr ? gameObject->GetName() : "");
        return nullptr;
    }
    // Joint and rigid body may be activated in either order, so the body is made here if it does
    // not exist yet. The result can still be null, which FinishCreation rejects.
    own->CreateBodyIfMissing();
    return own->GetBody();
}

b2Body* Joint2D::ConnectedBodyOrGround()
{
    if (Rigidbody2D* connected = GetConnectedBody())
    {
        connected->CreateBodyIfMissing();
        if (connected->GetBody() != nullptr)
            return connected->GetBody();
    }
    // Also reached when a connected rigid body exists but has no Box2D body.
    return GetPhysics2DGroundBody();
}

// Every early return leaves m_Joint as it was, which is null after ReCreate. Concrete classes must
// set their own fields of the definition before calling, since the joint is created from it here.
void Joint2D::FinishCreation(b2JointDef& def, b2Body* bodyA, b2Body* bodyB)
{
    const GameObject* gameObject = GetGameObjectPtr();
    b2World* world = GetPhysics2DWorld();
    // Box2D does not allow creating joints while the world is locked, that is, during a step and
    // its callbacks.
    if (gameObject == nullptr || !gameObject->IsActive() || world == nullptr || world->IsLocked() ||
        bodyA == nullptr || bodyB == nullptr)
        return;
    // Box2D requires two distinct bodies; this happens when a component names its own rigid body
    // as the connected one.
    if (bodyA == bodyB)
    {
        LogFormat(kLogModeWarning, GetInstanceID(), "Cannot create 2D joint on '%s' as it connects to itself.\n",
                  gameObject->GetName());
        return;
    }
    // Must be set before CreateJoint, which copies it into the joint; JointComponentOf reads it
    // back.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // A swapping type gets the connected body as Box2D's body A, so its anchors and axes must be
    // filled in for that order.
    def.bodyA = SwapsBodies() ? bodyB : bodyA;
    def.bodyB = SwapsBodies() ? bodyA : bodyB;
    def.collideConnected = m_EnableCollision;
    m_Joint = world->CreateJoint(&def);
    // Creating a joint does not wake bodies in Box2D, and a sleeping pair would ignore the new
    // constraint.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
    // Creation brings the list in line with the thresholds, including removal when both are
    // infinite.
    if (std::isfinite(m_BreakForce) || std::isfinite(m_BreakTorque))
        AddBreakableJoint(GetInstanceID());
    else
        RemoveBreakableJoint(GetInstanceID());
}

// Box2D keeps impulses and wants the inverse time step: at 0.02 s it multiplies by 50, so an
// impulse of 0.4 reads as a force of 20. The lower limit on dt also keeps the division away from
// zero.
Vector2f Joint2D::GetReactionForce(float dt) const
{
    if (m_Joint == nullptr || dt < 1e-4f)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 force = m_Joint->GetReactionForce(1.0f / dt);
    return Vector2f(force.x, force.y);
}

float Joint2D::GetReactionTorque(float dt) const
{
    if (m_Joint == nullptr || dt < 1e-4f)
        return 0.0f;
    return m_Joint->GetReactionTorque(1.0f / dt);
}

// Both comparisons are strict. A force of (3, 4) has length 5: it breaks a threshold of 4.9 but
// holds at 5. An infinite threshold skips its test.
bool Joint2D::ShouldBreak(const Vector2f& force, float torque) const
{
    if (std::isfinite(m_BreakForce))
    {
        if (std::sqrt(force.x * force.x + force.y * force.y) > m_BreakForce)
            return true;
    }
    // Taken with its sign: a clockwise torque never exceeds the threshold.
    return std::isfinite(m_BreakTorque) && torque > m_BreakTorque;
}

size_t Joint2D::GetBreakableJointCount()
{
    return BreakableJoints().size();
}

void Joint2D::BreakJoints()
{
    const float dt = GetPhysics2DTime().fixedDeltaTime;
    // A break may destroy or add joints: the list is walked from a copy and
    // each joint found again by its ID.
    const std::vector<InstanceID> joints = BreakableJoints();
    for (InstanceID id : joints)
    {
        Joint2D* joint = FindJoint2D(id);
        if (joint == nullptr)
            continue;
        if (!joint->ShouldBreak(joint->GetReactionForce(dt), joint->GetReactionTorque(dt)))
            continue;
        // The earlier value is put back afterwards instead of a plain false, so a block already
        // set by a caller stays in force.
        const bool wasBlocked = IsImmediateDestroyBlocked();
        SetImmediateDestroyBlocked(true);
        MessageData data;
        data.SetObject(joint, CLASS_Joint2D);
        joint->SendMessage(kOnJointBreak2D, data);
        SetImmediateDestroyBlocked(wasBlocked);
        // Looked up again because the message handler runs arbitrary code and the component may be
        // gone. The thresholds are not tested again, so raising them in the handler does not save
        // the joint.
        Joint2D* still = FindJoint2D(id);
        if (still != nullptr && still->GetGameObjectPtr() != nullptr)
            DestroyObjectWithChecks(still);
    }
}

// ---------------------------------------------------------------------------
// AnchoredJoint2D

AnchoredJoint2D::AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_AutoConfigureConnectedAnchor(true), m_Anchor(0.0f, 0.0f), m_ConnectedAnchor(0.0f, 0.0f)
{
}

AnchoredJoint2D::~AnchoredJoint2D() = default;

namespace
{
// The stored form of an anchor: "Vector2f" with "x", "y".
struct JointAnchorVector
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
    }
    // Points at the joint's own vector, so reading writes straight into the member and nothing is
    // copied back.
    Vector2f* value;
};
}  // namespace

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    JointAnchorVector anchor{&m_Anchor};
    transfer.Transfer(anchor, "m_Anchor", kJointAnchorMetaFlags);
    JointAnchorVector connected{&m_ConnectedAnchor};
    transfer.Transfer(connected, "m_ConnectedAnchor", kJointAnchorMetaFlags);
    // Files written before automatic configuration existed keep their
    // connected anchors as stored.
    if (transfer.IsVersionSmallerOrEqual(3))
        m_AutoConfigureConnectedAnchor = false;
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(AnchoredJoint2D)

void AnchoredJoint2D::RegisterClass()
{
    RegisterAbstractObjectClass<AnchoredJoint2D>();
}

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = true;
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

// Each vector is judged as a whole: (NaN, 2) becomes (0, 0) and the valid 2 is dropped as well.
void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsFiniteVector(m_Anchor))
        m_Anchor = Vector2f(0.0f, 0.0f);
    if (!IsFiniteVector(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

// The anchor is built into the joint, hence the re-creation; with automatic configuration,
// ConfigureAnchors then also derives a new connected anchor.
void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    if (m_Joint != nullptr)
        ReCreate(false);
}

// While automatic configuration is on, a re-creation that goes through ConfigureAnchors replaces
// the value given here.
void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        ReCreate(false);
}

// Box2D bodies have position and rotation but no scale, so scale is multiplied into the outputs,
// while the members stay unscaled. Example, without rotation and with scale 2 on both: anchor (1,
// 0.5) gives local A (2, 1); body A at (10, 0) puts it at world (12, 1); body B at (8, 0) sees (4,
// 1), stored as (2, 0.5).
void AnchoredJoint2D::ConfigureAnchors(b2Body* bodyA, b2Body* bodyB, Vector2f& outLocalA, Vector2f& outLocalB)
{
    const Vector2f scale = LossyScale2D(GetGameObjectPtr() != nullptr ? static_cast<Transform*>(
                                                                            GetGameObjectPtr()->GetTransform())
                                                                      : nullptr);
    outLocalA = Vector2f(m_Anchor.x * scale.x, m_Anchor.y * scale.y);
    Rigidbody2D* connected = GetConnectedBody();
    Vector2f connectedScale(1.0f, 1.0f);
    if (connected != nullptr)
        connectedScale = LossyScale2D(connected->GetTransformPtr());
    if (!m_AutoConfigureConnectedAnchor)
    {
        // Without a connected body the scale is 1, so the stored anchor is used unchanged on the
        // ground body.
        outLocalB = Vector2f(m_ConnectedAnchor.x * connectedScale.x, m_ConnectedAnchor.y * connectedScale.y);
        return;
    }
    const b2Vec2 world = b2Mul(bodyA->GetTransform(), b2Vec2(outLocalA.x, outLocalA.y));
    // Both tests are needed: a connected rigid body without a Box2D body is replaced by the
    // ground, and its transform and scale must then play no part.
    if (connected != nullptr && bodyB != GetPhysics2DGroundBody())
    {
        const b2Vec2 local = b2MulT(bodyB->GetTransform(), world);
        outLocalB = Vector2f(local.x, local.y);
        // Dividing by the scale undoes the multiplication of the manual branch, so turning
        // automatic configuration off later gives the same point for the same scale.
        m_ConnectedAnchor = Vector2f(local.x / connectedScale.x, local.y / connectedScale.y);
    }
    else
    {
        // World coordinates serve directly as the ground body's local ones.
        outLocalB = Vector2f(world.x, world.y);
        m_ConnectedAnchor = outLocalB;
    }
}
