/*
 * Gives 2D colliders their life cycle: it finds the Box2D body a collider belongs to, attaches the
 * fixtures a derived class shapes, and replaces them when a property or transform changes. A
 * rebuild runs from Recreate through DestroyFixtures to the derived CreateShapes, which calls
 * CalculateBodyTransform and then CreateFixtures. Two file-level variables carry the mass update
 * across those steps so that it isn't repeated. Fixtures are neither made nor destroyed while the
 * Box2D world is locked, and each fixture's user data points back to its collider.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/SpriteGeometry/Polygon2D.h"
#include "Runtime/Physics2D/Collider2DRendererServices.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kMaxDensity = 1e6f;
constexpr float kOffsetChangeSquared = 9.9999994e-11f;
constexpr float kBodyScaleChangeSquared = 1e-10f;
constexpr float kMatrixElementChange = 1e-5f;
constexpr float kDefaultFriction = 0.4f;
constexpr float kDefaultBounciness = 0.0f;

// Awake modes and change bits as the engine core defines them.
constexpr AwakeFromLoadMode kColliderAwakeAddedFromCode = 4;
constexpr AwakeFromLoadMode kColliderAwakeAnimatedProperty = 0x10;
constexpr uint32_t kColliderChangePosition = 1;
constexpr uint32_t kColliderChangeRotation = 2;
constexpr uint32_t kColliderChangeScale = 8;
constexpr uint32_t kColliderChangeParent = 0x40;

Collider2DContactHooks s_ContactHooks;

// The angle about Z of a rotation, its sign chosen so that w >= 0.
float ColliderAngleAboutZ(Quaternionf q)
{
    // A quaternion and its negation are the same rotation, but atan2 would give them angles a full
    // turn apart. For a quarter turn stored as z = w = -0.7071 the flip yields pi/2 rather than
    // -3pi/2.
    if (q.w < 0.0f)
    {
        q.z = -q.z;
        q.w = -q.w;
    }
    return 2.0f * std::atan2(q.z, q.w);
}

Matrix4x4f RotationAboutZ(float angle)
{
    Matrix4x4f m;
    // A turn by an angle about Z has the quaternion (0, 0, sin(angle/2), cos(angle/2)), which
    // ColliderAngleAboutZ reads back.
    m.SetTR(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)));
    return m;
}

// A rigid body counts only if its object is active and its Box2D body already exists. The excluded
// one is treated as absent, which lets a collider be rebuilt onto another body while that one
// still exists.
Rigidbody2D* UsableRigidbody(GameObject* gameObject, const Rigidbody2D* excluded)
{
    if (gameObject == nullptr)
        return nullptr;
    Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(gameObject->GetComponentExactClass(CLASS_Rigidbody2D));
    if (rigidbody == nullptr || rigidbody == excluded || !gameObject->IsActive() || rigidbody->GetBody() == nullptr)
        return nullptr;
    return rigidbody;
}

Rigidbody2D* RigidbodyOfBody(b2Body* body)
{
    // The body's user data holds its Rigidbody2D; zero there means a body without one.
    return body != nullptr ? reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer) : nullptr;
}

// The mass rule of the body once: the rigid body's own rule, or the
// library's for a body without one.
void RecomputeBodyMass(b2Body* body)
{
    // Box2D doesn't allow mass changes while the world is locked, so the request is dropped then.
    if (body == nullptr || body->GetWorld()->IsLocked())
        return;
    if (Rigidbody2D* rigidbody = RigidbodyOfBody(body))
        rigidbody->ResetMassData();
    else if (body->GetType() != b2_staticBody)
        body->ResetMassData();
}

void WakeBody(b2Body* body)
{
    // Setting the awake flag also clears the sleep time.
    if (body != nullptr && body->GetType() != b2_staticBody)
        body->SetAwake(true);
}

// Messages.
void OnColliderTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    // The message's integer is the mask of change bits.
    static_cast<Collider2D*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void OnColliderLayersChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Collider2D*>(receiver)->Refilter();
}

void OnColliderSetPolygon2DMessage(Object* receiver, int, MessageData& data)
{
    if (const Polygon2D* polygon = static_cast<const Polygon2D*>(data.GetPointer()))
        static_cast<Collider2D*>(receiver)->OnSetPolygon2D(*polygon);
}

// What the manager reads of colliders.
class ColliderAccess : public Collider2DAccess
{
public:
    InstanceID GetInstanceID(const Collider2D& collider) override { return collider.GetInstanceID(); }
    bool IsEnabled(const Collider2D& collider) override { return collider.GetEnabled(); }
    int32_t GetLayer(const Collider2D& collider) override
    {
        GameObject* gameObject = collider.GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->GetLayer() : 0;
    }
    void Refilter(Collider2D& collider) override { collider.Refilter(); }
};

ColliderAccess s_ColliderAccessImpl;

// Inside a rebuild the destroy step leaves the body's mass to the build that
// follows when that lands on the same body: the body owed is kept here.
Collider2DRendererServices* s_RendererServices = nullptr;

// Set only while Recreate runs its destroy step. DestroyFixtures then records the body here
// instead of recomputing its mass.
bool s_DeferMass = false;
b2Body* s_DeferredMassBody = nullptr;
}  // namespace

// Returns the services it replaces so that the caller can put them back.
Collider2DRendererServices* SetCollider2DRendererServices(Collider2DRendererServices* services)
{
    Collider2DRendererServices* previous = s_RendererServices;
    s_RendererServices = services;
    return previous;
}

Collider2DRendererServices* GetCollider2DRendererServices()
{
    return s_RendererServices;
}

const Collider2DContactHooks& GetCollider2DContactHooks()
{
    return s_ContactHooks;
}

void SetCollider2DContactHooks(const Collider2DContactHooks& hooks)
{
    s_ContactHooks = hooks;
}

Collider2D::Collider2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_Density(1.0f),
      m_IsTrigger(false),
      m_UsedByEffector(false),
      m_Offset(0.0f, 0.0f),
      m_Fixtures(kMemPhysics2D),
      m_BodyScale(1.0f, 1.0f, 1.0f),
      m_FixtureBuildCount(0)
{
    m_BuildMatrix.SetIdentity();
}

// Derived parts are already gone at this point, so the fixtures are removed directly, without the
// contact hooks or a mass update.
Collider2D::~Collider2D()
{
    // The fixtures are the world's; a collider destroyed with them in place
    // takes them away so that nothing finds it through their user data.
    if (!m_Fixtures.empty())
    {
        b2Body* body = m_Fixtures[0]->GetBody();
        // A locked world can't give up fixtures, so they stay and only lose their link to this
        // collider.
        if (!body->GetWorld()->IsLocked())
        {
            for (b2Fixture* fixture : m_Fixtures)
                body->DestroyFixture(fixture);
        }
        else
        {
            for (b2Fixture* fixture : m_Fixtures)
                fixture->GetUserData().pointer = 0;
        }
    }
}

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    // The two bools before this can leave the stream off its alignment, and the offset must start
    // on it.
    transfer.Align();
    Collider2DVector offset{&m_Offset};
    transfer.Transfer(offset, "m_Offset", kCollider2DVectorMetaFlags);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Collider2D)

void Collider2D::RegisterClass()
{
    RegisterAbstractObjectClass<Collider2D>();
}

void Collider2D::InitializeClass()
{
    // The access object is installed even when no message handler is ready to take registrations.
    SetCollider2DAccess(&s_ColliderAccessImpl);
    MessageHandler* handler = GetMessageHandlerPtr();
    // Handlers can be added only while the message handler is still collecting them, so this has
    // to run before it is resolved.
    if (handler == nullptr || !handler->IsCollectingRegistrations())
        return;
    handler->AddMessageHandler(CLASS_Collider2D, kOnTransformChanged, &OnColliderTransformChangedMessage,
                               kMessageParameterInt);
    handler->AddMessageHandler(CLASS_Collider2D, kOnLayersChanged, &OnColliderLayersChangedMessage,
                               kMessageParameterNone);
    handler->AddMessageHandler(CLASS_Collider2D, kOnSetPolygon2D, &OnColliderSetPolygon2DMessage,
                               kMessageParameterPolygon2D);
}

void Collider2D::CleanupClass()
{
    // Access set by other code in the meantime is left in place.
    if (GetCollider2DAccess() == &s_ColliderAccessImpl)
        SetCollider2DAccess(nullptr);
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_Offset = Vector2f(0.0f, 0.0f);
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated test turns NaN into 0 along with negative values; an infinite density then falls
    // to the upper limit of 1e6.
    if (!(m_Density >= 0.0f))
        m_Density = 0.0f;
    m_Density = std::min(m_Density, kMaxDensity);
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f(0.0f, 0.0f);
}

uint32_t Collider2D::GetMessageInterest() const
{
    return kInterestTransformChanged;
}

bool Collider2D::IsInActiveGameObject() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

Transform* Collider2D::GetColliderTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

float Collider2D::GetPolygonSkinRadius()
{
    return GetPhysics2DTuning().polygonRadius;
}

b2Body* Collider2D::GetFixtureBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

Rigidbody2D* Collider2D::GetBodyOwner() const
{
    // A collider on a static body reports no owner, even when that body has a rigid body.
    b2Body* body = GetFixtureBody();
    if (body == nullptr || body->GetType() == b2_staticBody)
        return nullptr;
    return RigidbodyOfBody(body);
}

// ---------------------------------------------------------------------------
// Life

void Collider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsInActiveGameObject())
        return;
    // Other awake modes leave the fixtures alone here; AddToManager builds them if there are none.
    if (mode == 0 || (mode & kColliderAwakeAddedFromCode) != 0 || (mode & kColliderAwakeAnimatedProperty) != 0)
    {
        Recreate(true, nullptr);
        // The body is fetched after the rebuild because the new fixtures may sit on a different
        // one. It is woken so that a sleeping body reacts to its changed shape.
        b2Body* body = GetFixtureBody();
        if (body != nullptr && body->GetType() != b2_staticBody && RigidbodyOfBody(body) != nullptr)
            WakeBody(body);
    }
}

void Collider2D::AddToManager()
{
    // An earlier AwakeFromLoad may already have built the fixtures, and CreateFixtures appends, so
    // building again would double them.
    if (m_Fixtures.empty())
        CreateShapes(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyFixtures(false);
}

void Collider2D::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    // The fixtures go first, since their removal reports this collider's pairs through markPairs;
    // only then are the pairs erased and the ignored pairs dropped from the manager.
    DestroyFixtures(false);
    if (s_ContactHooks.erasePairs != nullptr)
        s_ContactHooks.erasePairs(*this);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairsOf(this);
}

// ---------------------------------------------------------------------------
// Fixtures

b2Body* Collider2D::CalculateBodyTransform(const Rigidbody2D* excluded, Matrix4x4f& outMatrix) const
{
    Transform* transform = GetColliderTransform();
    if (transform == nullptr)
    {
        outMatrix.SetIdentity();
        return GetPhysics2DGroundBody();
    }
    const Matrix4x4f local = transform->GetLocalToWorldMatrix();

    // The search goes from the collider's own object up through its parents, and the nearest
    // usable rigid body wins. If none is found the collider joins the ground body with its world
    // matrix.
    if (Rigidbody2D* own = UsableRigidbody(transform->GetGameObjectPtr(), excluded))
    {
        // Body and collider share the transform: only scale and any
        // rotation not about Z remain.
        Matrix4x4f withoutTranslation = local;
        withoutTranslation.Get(0, 3) = 0.0f;
        withoutTranslation.Get(1, 3) = 0.0f;
        withoutTranslation.Get(2, 3) = 0.0f;
        // Turning back by the body's angle leaves the shape in body axes: a collider scaled (2, 1)
        // and turned 30 degrees about Z ends up with the plain scale (2, 1).
        const Matrix4x4f rotation = RotationAboutZ(-ColliderAngleAboutZ(transform->GetRotation()));
        MultiplyMatrices4x4(&rotation, &withoutTranslation, &outMatrix);
        return own->GetBody();
    }
    for (Transform* ancestor = transform->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        Rigidbody2D* rigidbody = UsableRigidbody(ancestor->GetGameObjectPtr(), excluded);
        if (rigidbody == nullptr)
            continue;
        // The collider in the body's frame.
        Matrix4x4f toBody = RotationAboutZ(-ColliderAngleAboutZ(ancestor->GetRotation()));
        // The inverse of a rotation and a move is the inverse rotation followed by minus the
        // rotated position. For a body at (3, 0) turned 90 degrees, the rotated position is (0,
        // -3), so the translation is (0, 3). A collider at world (3, 2) turns to (2, -3) and lands
        // at (2, 0) in the body's frame.
        const Vector3f rotated = toBody.MultiplyPoint3(ancestor->GetPosition());
        toBody.Get(0, 3) = -rotated.x;
        toBody.Get(1, 3) = -rotated.y;
        toBody.Get(2, 3) = -rotated.z;
        MultiplyMatrices4x4(&toBody, &local, &outMatrix);
        return rigidbody->GetBody();
    }
    outMatrix = local;
    return GetPhysics2DGroundBody();
}

// Adds either one fixture per piece or, when pieces is null, a single one from def.shape. It
// appends to m_Fixtures, so the list must be empty on entry; AddToManager checks for that and
// Recreate destroys first.
void Collider2D::CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& def, b2Body* body,
                                const b2Shape* const* pieces, int32_t pieceCount)
{
    // When this returns, the matrix, body scale and build count keep their earlier values, and a
    // mass still owed by Recreate stays owed.
    if (!IsInActiveGameObject() || !GetEnabled() || body == nullptr || body->GetWorld()->IsLocked())
        return;

    // Materials: neither the collider's nor the settings' default reference
    // resolves in this system (no material class), so the built-in values
    // apply.
    def.friction = kDefaultFriction;
    def.restitution = kDefaultBounciness;
    def.restitutionThreshold = GetPhysics2DTuning().velocityThreshold;
    Rigidbody2D* rigidbody = RigidbodyOfBody(body);
    // The collider's own density counts only when the rigid body derives its mass from its
    // colliders. Otherwise every fixture has density 1, and area alone decides how they weigh
    // against each other.
    const float density = rigidbody != nullptr && rigidbody->GetUseAutoMass() ? m_Density : 1.0f;
    // Contact and query code gets from a fixture back to its collider through this pointer, which
    // is why the destructor must remove or clear it.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.isSensor = m_IsTrigger;
    def.filter.categoryBits = 1;
    def.filter.maskBits = 0xFFFF;
    def.filter.groupIndex = 0;
    // Made without density so that the library does not reset the mass per
    // fixture; the density is set afterwards and the mass recomputed once.
    def.density = 0.0f;

    if (pieces != nullptr)
    {
        m_Fixtures.reserve(static_cast<size_t>(pieceCount));
        for (int32_t i = 0; i < pieceCount; ++i)
        {
            // Each piece gets a copy of the definition with its own shape, so material, filter and
            // user data are the same for the whole collider.
            b2FixtureDef pieceDef = def;
            pieceDef.shape = pieces[i];
            b2Fixture* fixture = body->CreateFixture(&pieceDef);
            fixture->SetDensity(density);
            m_Fixtures.push_back(fixture);
        }
    }
    else if (def.shape != nullptr)
    {
        b2Fixture* fixture = body->CreateFixture(&def);
        fixture->SetDensity(density);
        m_Fixtures.push_back(fixture);
    }

    // The old fixtures were on this same body, so the recompute below settles the mass Recreate
    // left open.
    if (s_DeferredMassBody == body)
        s_DeferredMassBody = nullptr;
    RecomputeBodyMass(body);
    // The matrix and body scale are remembered so that OnTransformChanged can tell whether a move
    // altered the shape relative to its body.
    m_BuildMatrix = matrix;
    if (rigidbody != nullptr && rigidbody->GetTransformPtr() != nullptr)
        m_BodyScale = rigidbody->GetTransformPtr()->GetLocalScale();
    else
        m_BodyScale = Vector3f(1.0f, 1.0f, 1.0f);
    ++m_FixtureBuildCount;
}

void Collider2D::DestroyFixtures(bool keepContacts)
{
    if (m_Fixtures.empty())
        return;
    b2Body* body = m_Fixtures[0]->GetBody();
    // In a locked world the fixtures stay and remain listed, so a later call can still remove
    // them.
    if (body->GetWorld()->IsLocked())
        return;
    // Runs while the fixtures and their contacts still exist, because destroying a fixture also
    // destroys its contacts.
    if (s_ContactHooks.markPairs != nullptr)
        s_ContactHooks.markPairs(*this, keepContacts);
    // The library resets the body's mass after each fixture it destroys; its
    // reset passes over fixtures without density, so the mass is not summed
    // again and again over the pieces still to go.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->SetDensity(0.0f);
    for (b2Fixture* fixture : m_Fixtures)
        body->DestroyFixture(fixture);
    m_Fixtures.clear_dealloc();
    m_BuildMatrix.SetIdentity();
    if (body->GetType() != b2_staticBody)
    {
        // A rebuild recomputes the mass once, after its new fixtures.
        if (s_DeferMass && s_DeferredMassBody == nullptr)
            s_DeferredMassBody = body;
        else
            RecomputeBodyMass(body);
    }
}

// Replaces the fixtures after a change of shape, owner or trigger state. keepContacts is handed to
// the markPairs hook, and excluded names a rigid body the new fixtures must not join.
void Collider2D::Recreate(bool keepContacts, const Rigidbody2D* excluded)
{
    // Has to come before the destroy step, which removes the contacts that lead to the touching
    // bodies. Without it, bodies resting on the old shape could stay asleep.
    WakeTouchingBodies();
    if (!IsInActiveGameObject())
    {
        DestroyFixtures(false);
        return;
    }
    // The outer values are saved and restored so that a rebuild started inside another one doesn't
    // lose the body the outer one owes.
    const bool outerDefer = s_DeferMass;
    b2Body* const outerOwed = s_DeferredMassBody;
    s_DeferMass = true;
    // Say the old fixtures were on body A. If the new ones also land on A, CreateFixtures clears
    // the debt and computes its mass once. If they land on B, or none are built, A is still
    // recorded after the build and is recomputed below.
    s_DeferredMassBody = nullptr;
    // A disabled collider gets no new fixtures to carry its contacts on, so they are not kept.
    DestroyFixtures(keepContacts && GetEnabled());
    s_DeferMass = false;
    if (GetEnabled())
        CreateShapes(excluded);
    // The destroyed fixtures' body when the new ones went elsewhere.
    if (s_DeferredMassBody != nullptr)
        RecomputeBodyMass(s_DeferredMassBody);
    s_DeferMass = outerDefer;
    s_DeferredMassBody = outerOwed;
}

void Collider2D::ForgetFixturesOfDestroyedWorld()
{
    // The fixtures were freed with their world, so the list is dropped without touching them. This
    // must come before any other use of the collider, as even the destructor reads the first
    // fixture's body.
    m_Fixtures.clear_dealloc();
    m_BuildMatrix.SetIdentity();
}

void Collider2D::WakeTouchingBodies()
{
    b2Body* body = GetFixtureBody();
    if (body == nullptr)
        return;
    // Walks the contacts of the whole body, including those of other colliders on it. Both sides
    // of each contact are woken, and WakeBody passes over static bodies.
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        WakeBody(edge->contact->GetFixtureA()->GetBody());
        WakeBody(edge->contact->GetFixtureB()->GetBody());
    }
}

void Collider2D::Refilter()
{
    if (m_Fixtures.empty())
        return;
    // Box2D marks the fixture's contacts to be filtered again in the next step, so a layer change
    // takes effect without new fixtures.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    WakeBody(m_Fixtures[0]->GetBody());
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    // The point is in world space; Box2D applies the body's transform itself. With several pieces,
    // one that contains it is enough.
    const b2Vec2 p(point.x, point.y);
    for (b2Fixture* fixture : m_Fixtures)
    {
        if (fixture->TestPoint(p))
            return true;
    }
    return false;
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (!m_Fixtures.empty())
    {
        b2Body* body = m_Fixtures[0]->GetBody();
        if (body->GetType() != b2_staticBody)
            return RigidbodyOfBody(body);
    }
    // With search set, a collider without fixtures or on a static body looks for the nearest
    // Rigidbody2D on its object or its parents. Unlike the search for a body to build on, this
    // accepts inactive objects and rigid bodies that have no Box2D body yet.
    if (!search)
        return nullptr;
    for (Transform* transform = GetColliderTransform(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        if (Component* rigidbody = gameObject->GetComponentExactClass(CLASS_Rigidbody2D))
            return static_cast<Rigidbody2D*>(rigidbody);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Properties

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    Recreate(true, nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const float dx = offset.x - m_Offset.x;
    const float dy = offset.y - m_Offset.y;
    // An offset with a NaN makes this comparison false and is ignored like a change too small to
    // matter.
    if (!(dx * dx + dy * dy > kOffsetChangeSquared))
        return;
    m_Offset = offset;
    Recreate(true, nullptr);
}

// ---------------------------------------------------------------------------
// Transform changes

void Collider2D::OnTransformChanged(uint32_t changeMask)
{
    if (!IsAddedToManager())
        return;
    // While the manager has transform messages turned off, transform changes cause no rebuild.
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager != nullptr && !manager->AreTransformMessagesEnabled())
        return;

    if ((changeMask & kColliderChangeParent) != 0)
    {
        // A new parent can bring the collider under another rigid body or take it away from one.
        // In that case the fixtures must move even if the matrix stays the same.
        Rigidbody2D* now = Rigidbody2D::FindRigidbody2D(GetGameObjectPtr(), nullptr);
        if (GetBodyOwner() != now)
        {
            Recreate(true, nullptr);
            return;
        }
    }

    // The matrix is relative to the body, so a collider carried along by its moving body gives the
    // same matrix and keeps its fixtures. On the ground body it is the world matrix, so moving the
    // collider itself does lead to a rebuild.
    Matrix4x4f matrix;
    b2Body* body = CalculateBodyTransform(nullptr, matrix);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (Rigidbody2D* rigidbody = RigidbodyOfBody(body))
    {
        if (Transform* bodyTransform = rigidbody->GetTransformPtr())
            scale = bodyTransform->GetLocalScale();
    }
    const Vector3f d = scale - m_BodyScale;
    // The limit is on the squared length, so scale differences up to 1e-5 pass as equal.
    bool same = d.x * d.x + d.y * d.y + d.z * d.z <= kBodyScaleChangeSquared;
    // Every element must lie within 1e-5 of the matrix used at the last build, which absorbs
    // rounding in the transform chain. The loop stops at the first one that differs.
    for (int i = 0; i < 16 && same; ++i)
        same = std::fabs(matrix[i] - m_BuildMatrix[i]) <= kMatrixElementChange;
    if (same)
        return;
    if ((changeMask & (kColliderChangeScale | kColliderChangePosition | kColliderChangeRotation)) != 0)
        Recreate(true, nullptr);
}
