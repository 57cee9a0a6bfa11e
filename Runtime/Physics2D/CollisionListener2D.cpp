#include "Runtime/Physics2D/CollisionListener2D.h"

#include <algorithm>
#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
inline Collider2D* ColliderOfFixture(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

inline bool RigidbodyAwake(const Rigidbody2D* rigidbody)
{
    const b2Body* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
    return body != nullptr && body->IsAwake();
}

inline bool ColliderIsLive(const Collider2D& collider)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && collider.GetEnabled();
}

// Velocity at p of the material point of a body with the given centre of
// mass and velocities.
inline b2Vec2 PointVelocity(const b2Vec2& center, const b2Vec2& v, float omega, const b2Vec2& p)
{
    const b2Vec2 r = p - center;
    return b2Vec2(v.x - omega * r.y, v.y + omega * r.x);
}

const MessageIdentifier& MessageForReport(int32_t state, bool trigger)
{
    if (trigger)
        return state == ContactPair2D::kEntered ? kOnTriggerEnter2D
               : state == ContactPair2D::kExited ? kOnTriggerExit2D
                                                 : kOnTriggerStay2D;
    return state == ContactPair2D::kEntered ? kOnCollisionEnter2D
           : state == ContactPair2D::kExited ? kOnCollisionExit2D
                                             : kOnCollisionStay2D;
}

// Whether a send of the message to the game object would reach any
// component: most bodies in a scene hear no contact message, and this saves
// them the whole dispatch. Read at the moment of sending, as the dispatch
// would read it.
inline bool GameObjectHears(const Component& receiver, const MessageHandler& handler, int messageIndex)
{
    const GameObject* gameObject = receiver.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    const dynamic_array<ComponentPair>& components = gameObject->GetComponentContainer();
    const ComponentPair* pair = components.data();
    const ComponentPair* const end = pair + components.size();
    for (; pair != end; ++pair)
    {
        if (pair->component != nullptr && handler.HasMessage(pair->classID, messageIndex))
            return true;
    }
    return false;
}

CollisionListener2D* s_Listener = nullptr;
ScriptCollision2DFactory s_ScriptCollisionFactory = nullptr;

void MarkPairsHook(Collider2D& collider, bool keepContacts)
{
    if (s_Listener != nullptr)
        s_Listener->MarkColliderPairs(collider, keepContacts ? ContactPair2D::kRebuilt : ContactPair2D::kDropped);
}

void ErasePairsHook(Collider2D& collider)
{
    if (s_Listener != nullptr)
        s_Listener->RemoveColliderPairs(collider);
}

void EraseRigidbodyPairsHook(Rigidbody2D& rigidbody)
{
    if (s_Listener != nullptr)
        s_Listener->RemoveRigidbodyPairs(rigidbody);
}

void ProcessContactsHook()
{
    if (s_Listener != nullptr)
    {
        s_Listener->UpdateStaticSensorOverlaps();
        s_Listener->ProcessContacts();
    }
}
}  // namespace

void ResolveContactGeometry(ContactPair2D& record)
{
    if (!record.geometryPending)
        return;
    record.geometryPending = 0;
    const ContactSnapshot2D& snapshot = record.snapshot;
    // Points past the count are left zero rather than undefined.
    b2WorldManifold manifold;
    manifold.normal.SetZero();
    for (int i = 0; i < 2; ++i)
    {
        manifold.points[i].SetZero();
        manifold.separations[i] = 0.0f;
    }
    manifold.Initialize(&snapshot.manifold, snapshot.transformA, snapshot.radiusA, snapshot.transformB,
                        snapshot.radiusB);
    // Fixture pairs of one collider pair need not all list the colliders in
    // the record's order; the record keeps its own A-to-B sense.
    const bool swapped = snapshot.swapped != 0;
    const float sign = swapped ? -1.0f : 1.0f;
    record.normal = Vector2f(sign * manifold.normal.x, sign * manifold.normal.y);
    for (int i = 0; i < 2; ++i)
    {
        record.points[i] = Vector2f(manifold.points[i].x, manifold.points[i].y);
        record.separations[i] = manifold.separations[i];
    }
    const b2Vec2 p = manifold.points[0];
    const b2Vec2 velocityA = swapped ? PointVelocity(snapshot.centerB, snapshot.velocityB, snapshot.omegaB, p)
                                     : PointVelocity(snapshot.centerA, snapshot.velocityA, snapshot.omegaA, p);
    const b2Vec2 velocityB = swapped ? PointVelocity(snapshot.centerA, snapshot.velocityA, snapshot.omegaA, p)
                                     : PointVelocity(snapshot.centerB, snapshot.velocityB, snapshot.omegaB, p);
    const b2Vec2 relative = velocityB - velocityA;
    record.relativeVelocity = Vector2f(relative.x, relative.y);
}

Collision2DView ViewCollision2D(const ContactPair2D& pending)
{
    ContactPair2D resolved;
    const ContactPair2D* source = &pending;
    if (pending.geometryPending)
    {
        resolved = pending;
        ResolveContactGeometry(resolved);
        source = &resolved;
    }
    const ContactPair2D& report = *source;
    Collision2DView view;
    const float sign = report.flip ? -1.0f : 1.0f;
    if (report.flip)
    {
        view.otherRigidbody = report.rigidbodyB;
        view.otherCollider = report.colliderB;
        view.receivingCollider = report.colliderA;
    }
    else
    {
        view.otherRigidbody = report.rigidbodyA;
        view.otherCollider = report.colliderA;
        view.receivingCollider = report.colliderB;
    }
    view.normal = Vector2f(sign * report.normal.x, sign * report.normal.y);
    view.relativeVelocity = Vector2f(sign * report.relativeVelocity.x, sign * report.relativeVelocity.y);
    view.pointCount = std::clamp(report.pointCount, 0, 2);
    view.points[0] = report.points[0];
    view.points[1] = report.points[1];
    view.enabled = report.enabled != 0;
    return view;
}

ScriptCollision2DFactory SetScriptCollision2DFactory(ScriptCollision2DFactory factory)
{
    ScriptCollision2DFactory previous = s_ScriptCollisionFactory;
    s_ScriptCollisionFactory = factory;
    return previous;
}

ScriptCollision2DFactory GetScriptCollision2DFactory()
{
    return s_ScriptCollisionFactory;
}

ScriptingObjectPtr CreateScriptCollision2DOfRecord(const void* record)
{
    if (record == nullptr || s_ScriptCollisionFactory == nullptr)
        return nullptr;
    return s_ScriptCollisionFactory(ViewCollision2D(*static_cast<const ContactPair2D*>(record)));
}

CollisionListener2D::CollisionListener2D()
    : m_Reports(kMemPhysics2D), m_SensorOverlaps(kMemPhysics2D), m_PassSettings(nullptr), m_PassHandler(nullptr), m_Processing(false)
{
}

CollisionListener2D::~CollisionListener2D() = default;

CollisionListener2D::PairKey CollisionListener2D::MakeKey(Collider2D& a, Collider2D& b)
{
    uint32_t idA = static_cast<uint32_t>(a.GetInstanceID());
    uint32_t idB = static_cast<uint32_t>(b.GetInstanceID());
    if (static_cast<int32_t>(idB) < static_cast<int32_t>(idA))
        std::swap(idA, idB);
    return (static_cast<uint64_t>(idA) << 32) | idB;
}

const ContactPair2D* CollisionListener2D::FindPair(Collider2D& a, Collider2D& b) const
{
    auto it = m_Pairs.find(MakeKey(a, b));
    return it != m_Pairs.end() ? &it->second : nullptr;
}

void CollisionListener2D::Begin(Collider2D* colliderA, Collider2D* colliderB, bool enabled, bool sensor)
{
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    auto inserted = m_Pairs.try_emplace(MakeKey(*colliderA, *colliderB));
    ContactPair2D& record = inserted.first->second;
    bool continuing = false;
    if (!inserted.second)
    {
        record.enabled = enabled ? 1 : 0;
        if (record.state == ContactPair2D::kEntered || record.state == ContactPair2D::kStaying)
        {
            ++record.fixtureContacts;
            return;
        }
        continuing = record.state == ContactPair2D::kRebuilt;
    }
    else
    {
        record = ContactPair2D();
    }
    // The record keeps the last contact's normal and points.
    ResolveContactGeometry(record);
    if (!continuing)
        record.enterReported = 0;
    record.enabled = enabled ? 1 : 0;
    record.fixtureContacts = 1;
    record.rigidbodyA = colliderA->GetAttachedRigidbody(false);
    record.rigidbodyB = colliderB->GetAttachedRigidbody(false);
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.flip = 0;
    record.state = continuing ? ContactPair2D::kStaying : ContactPair2D::kEntered;
    record.trigger = sensor ? 1 : 0;
    record.pointCount = 0;
    record.relativeVelocity = Vector2f(0.0f, 0.0f);
}

void CollisionListener2D::End(Collider2D* colliderA, Collider2D* colliderB)
{
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    auto it = m_Pairs.find(MakeKey(*colliderA, *colliderB));
    if (it == m_Pairs.end())
        return;
    ContactPair2D& record = it->second;
    if (--record.fixtureContacts > 0)
        return;
    record.fixtureContacts = 0;
    if (ColliderIsLive(*colliderA) && ColliderIsLive(*colliderB))
    {
        if (record.state != ContactPair2D::kDropped && record.state != ContactPair2D::kRebuilt)
            record.state = record.enterReported ? ContactPair2D::kExited : ContactPair2D::kEnteredAndExited;
    }
    else
    {
        record.state = ContactPair2D::kDropped;
    }
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    Begin(ColliderOfFixture(a), ColliderOfFixture(b), contact->IsEnabled(), a->IsSensor() || b->IsSensor());
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    End(ColliderOfFixture(contact->GetFixtureA()), ColliderOfFixture(contact->GetFixtureB()));
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* colliderA = ColliderOfFixture(fixtureA);
    Collider2D* colliderB = ColliderOfFixture(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    auto it = m_Pairs.find(MakeKey(*colliderA, *colliderB));
    if (it == m_Pairs.end())
        return;
    ContactPair2D& record = it->second;
    record.enabled = contact->IsEnabled() ? 1 : 0;
    if (record.state != ContactPair2D::kEntered && record.state != ContactPair2D::kStaying &&
        record.state != ContactPair2D::kRebuilt)
        return;

    // The geometry is worked out only for a message that carries it: the
    // snapshot keeps what it needs from this moment, before the solver moves
    // the bodies.
    const b2Manifold* manifold = contact->GetManifold();
    record.pointCount = manifold->pointCount;
    ContactSnapshot2D& snapshot = record.snapshot;
    snapshot.manifold = *manifold;
    const b2Body* bodyA = fixtureA->GetBody();
    const b2Body* bodyB = fixtureB->GetBody();
    snapshot.transformA = bodyA->GetTransform();
    snapshot.transformB = bodyB->GetTransform();
    snapshot.centerA = bodyA->GetWorldCenter();
    snapshot.centerB = bodyB->GetWorldCenter();
    snapshot.velocityA = bodyA->GetLinearVelocity();
    snapshot.velocityB = bodyB->GetLinearVelocity();
    snapshot.radiusA = fixtureA->GetShape()->m_radius;
    snapshot.radiusB = fixtureB->GetShape()->m_radius;
    snapshot.omegaA = bodyA->GetAngularVelocity();
    snapshot.omegaB = bodyB->GetAngularVelocity();
    snapshot.swapped = colliderA != record.colliderA ? 1 : 0;
    record.geometryPending = 1;
}

void CollisionListener2D::ProcessContacts()
{
    if (m_Processing)
        return;
    m_Processing = true;
    // At most one report per record, two for one that entered and exited.
    m_Reports.reserve(m_Pairs.size() + 8);
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        ContactPair2D& record = it->second;
        switch (record.state)
        {
            case ContactPair2D::kEntered:
                m_Reports.push_back(record);
                record.enterReported = 1;
                record.state = ContactPair2D::kStaying;
                ++it;
                break;
            case ContactPair2D::kStaying:
            {
                if (RigidbodyAwake(record.rigidbodyA) || RigidbodyAwake(record.rigidbodyB))
                    m_Reports.push_back(record);
                record.enterReported = 1;
                ++it;
                break;
            }
            case ContactPair2D::kEnteredAndExited:
            {
                ContactPair2D enter = record;
                enter.state = ContactPair2D::kEntered;
                m_Reports.push_back(enter);
                record.state = ContactPair2D::kExited;
                m_Reports.push_back(record);
                it = m_Pairs.erase(it);
                break;
            }
            case ContactPair2D::kExited:
            case ContactPair2D::kRebuilt:
                record.state = ContactPair2D::kExited;
                m_Reports.push_back(record);
                it = m_Pairs.erase(it);
                break;
            default:
                it = m_Pairs.erase(it);
                break;
        }
    }

    // The settings manager and the message handler live as long as the
    // player; the settings' flag is read per report.
    m_PassSettings = GetPhysics2DSettingsPtr();
    m_PassHandler = GetMessageHandlerPtr();
    for (size_t i = 0; i < m_Reports.size(); ++i)
        SendReport(m_Reports[i]);
    m_PassSettings = nullptr;
    m_PassHandler = nullptr;
    // The reports' memory stays for the next step.
    m_Reports.clear();
    m_Processing = false;
}

void CollisionListener2D::SendReport(ContactPair2D& report)
{
    const int32_t state = report.state;
    if (state == ContactPair2D::kDropped)
        return;
    const bool trigger = report.trigger != 0;
    const MessageIdentifier& message = MessageForReport(state, trigger);
    const bool changeStops = m_PassSettings != nullptr && m_PassSettings->GetChangeStopsCallbacks();

    // Rigid body A, collider A, rigid body B, collider B; a collider on its
    // rigid body's game object hears it through the rigid body.
    Component* receivers[4] = {report.rigidbodyA, report.colliderA, report.rigidbodyB, report.colliderB};
    if (report.rigidbodyA != nullptr && report.colliderA != nullptr &&
        report.rigidbodyA->GetGameObjectPtr() == report.colliderA->GetGameObjectPtr())
        receivers[1] = nullptr;
    if (report.rigidbodyB != nullptr && report.colliderB != nullptr &&
        report.rigidbodyB->GetGameObjectPtr() == report.colliderB->GetGameObjectPtr())
        receivers[3] = nullptr;

    const MessageHandler* handler = message.HasIndex() ? m_PassHandler : nullptr;
    bool first = true;
    for (int i = 0; i < 4; ++i)
    {
        Component* receiver = receivers[i];
        if (receiver == nullptr)
            continue;
        if (!first && changeStops && report.state == ContactPair2D::kDropped)
            return;
        first = false;
        if (handler != nullptr && !GameObjectHears(*receiver, *handler, message.messageID))
            continue;
        const bool sideA = i < 2;
        MessageData data;
        if (trigger)
            data.SetObject(sideA ? report.colliderB : report.colliderA, CLASS_Collider2D);
        else
        {
            ResolveContactGeometry(report);
            report.flip = sideA ? 1 : 0;
            data.SetPointer(&report, kMessageParameterCollision2D);
        }
        receiver->SendMessage(message, data);
    }
}

void CollisionListener2D::MarkColliderPairs(Collider2D& collider, int32_t state)
{
    for (auto& entry : m_Pairs)
    {
        ContactPair2D& record = entry.second;
        if ((record.colliderA == &collider || record.colliderB == &collider) && record.state != ContactPair2D::kDropped)
            record.state = state;
    }
    for (ContactPair2D& report : m_Reports)
    {
        if (report.colliderA == &collider || report.colliderB == &collider)
            report.state = ContactPair2D::kDropped;
    }
    // The collider's fixtures are about to go: its sensor overlaps end as
    // the library's contacts would.
    for (size_t i = 0; i < m_SensorOverlaps.size();)
    {
        SensorOverlap overlap = m_SensorOverlaps[i];
        if (overlap.colliderA == &collider || overlap.colliderB == &collider)
        {
            m_SensorOverlaps.erase(m_SensorOverlaps.begin() + i);
            End(overlap.colliderA, overlap.colliderB);
        }
        else
            ++i;
    }
}

void CollisionListener2D::RemoveColliderPairs(Collider2D& collider)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        if (it->second.colliderA == &collider || it->second.colliderB == &collider)
            it = m_Pairs.erase(it);
        else
            ++it;
    }
    for (ContactPair2D& report : m_Reports)
    {
        if (report.colliderA == &collider || report.colliderB == &collider)
            report.state = ContactPair2D::kDropped;
    }
    for (size_t i = 0; i < m_SensorOverlaps.size();)
    {
        if (m_SensorOverlaps[i].colliderA == &collider || m_SensorOverlaps[i].colliderB == &collider)
            m_SensorOverlaps.erase(m_SensorOverlaps.begin() + i);
        else
            ++i;
    }
}

void CollisionListener2D::RemoveRigidbodyPairs(Rigidbody2D& rigidbody)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        if (it->second.rigidbodyA == &rigidbody || it->second.rigidbodyB == &rigidbody)
            it = m_Pairs.erase(it);
        else
            ++it;
    }
    for (ContactPair2D& report : m_Reports)
    {
        if (report.rigidbodyA == &rigidbody || report.rigidbodyB == &rigidbody)
            report.state = ContactPair2D::kDropped;
    }
}

void CollisionListener2D::Clear()
{
    m_Pairs.clear();
    m_Reports.clear_dealloc();
    m_SensorOverlaps.clear_dealloc();
    m_PassSettings = nullptr;
    m_PassHandler = nullptr;
}

namespace
{
struct SensorOverlapQuery : public b2QueryCallback
{
    b2Fixture* sensor = nullptr;
    int32_t child = 0;
    b2Transform transform;
    dynamic_array<b2Fixture*>* found = nullptr;

    bool ReportFixture(b2Fixture* other) override
    {
        b2Body* otherBody = other->GetBody();
        if (otherBody == sensor->GetBody() || otherBody->GetType() == b2_dynamicBody)
            return true;
        // A pair of two sensors is found from both sides; it is kept once.
        if (other->IsSensor() && ColliderOfFixture(other) != nullptr && ColliderOfFixture(sensor) != nullptr &&
            ColliderOfFixture(other)->GetInstanceID() < ColliderOfFixture(sensor)->GetInstanceID())
            return true;
        if (ColliderOfFixture(other) == nullptr || !Physics2DShouldCollide(sensor, other))
            return true;
        for (int32_t i = 0; i < other->GetShape()->GetChildCount(); ++i)
        {
            if (b2TestOverlap(sensor->GetShape(), child, other->GetShape(), i, transform, otherBody->GetTransform()))
            {
                found->push_back(other);
                break;
            }
        }
        return true;
    }
};
}  // namespace

void CollisionListener2D::UpdateStaticSensorOverlaps()
{
    b2World* world = GetPhysics2DWorld();
    dynamic_array<SensorOverlap> current(kMemTempAlloc);
    if (world != nullptr)
    {
        dynamic_array<b2Fixture*> found(kMemTempAlloc);
        for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        {
            if (body->GetType() == b2_dynamicBody)
                continue;
            for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            {
                if (!fixture->IsSensor() || ColliderOfFixture(fixture) == nullptr)
                    continue;
                found.clear();
                SensorOverlapQuery query;
                query.sensor = fixture;
                query.transform = body->GetTransform();
                query.found = &found;
                for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
                {
                    query.child = child;
                    world->QueryAABB(&query, fixture->GetAABB(child));
                }
                for (b2Fixture* other : found)
                {
                    // A is the collider of the lower instance ID (its lower
                    // fixture for a pair of one collider's pieces).
                    const InstanceID idSelf = ColliderOfFixture(fixture)->GetInstanceID();
                    const InstanceID idOther = ColliderOfFixture(other)->GetInstanceID();
                    const bool selfFirst = idSelf != idOther ? idSelf < idOther : fixture < other;
                    b2Fixture* a = selfFirst ? fixture : other;
                    b2Fixture* b = selfFirst ? other : fixture;
                    SensorOverlap overlap{a, b, ColliderOfFixture(a), ColliderOfFixture(b)};
                    if (std::find(current.begin(), current.end(), overlap) == current.end())
                        current.push_back(overlap);
                }
            }
        }
    }
    for (const SensorOverlap& old : m_SensorOverlaps)
    {
        if (std::find(current.begin(), current.end(), old) == current.end())
            End(old.colliderA, old.colliderB);
    }
    for (const SensorOverlap& now : current)
    {
        if (std::find(m_SensorOverlaps.begin(), m_SensorOverlaps.end(), now) == m_SensorOverlaps.end())
            Begin(now.colliderA, now.colliderB, true, true);
    }
    m_SensorOverlaps.assign(current.begin(), current.end());
}

CollisionListener2D& GetCollisionListener2D()
{
    static CollisionListener2D* listener = new CollisionListener2D();
    return *listener;
}

void InstallCollisionListener2D()
{
    s_Listener = &GetCollisionListener2D();
    s_Listener->Clear();
    Physics2DStepHooks steps = GetPhysics2DStepHooks();
    steps.processContacts = &ProcessContactsHook;
    steps.contactListener = s_Listener;
    SetPhysics2DStepHooks(steps);
    Collider2DContactHooks colliders;
    colliders.markPairs = &MarkPairsHook;
    colliders.erasePairs = &ErasePairsHook;
    SetCollider2DContactHooks(colliders);
    Rigidbody2DLinkHooks bodies = GetRigidbody2DLinkHooks();
    bodies.erasePairs = &EraseRigidbodyPairsHook;
    SetRigidbody2DLinkHooks(bodies);
}

void UninstallCollisionListener2D()
{
    if (s_Listener == nullptr)
        return;
    Physics2DStepHooks steps = GetPhysics2DStepHooks();
    steps.processContacts = nullptr;
    steps.contactListener = nullptr;
    SetPhysics2DStepHooks(steps);
    SetCollider2DContactHooks(Collider2DContactHooks());
    Rigidbody2DLinkHooks bodies = GetRigidbody2DLinkHooks();
    bodies.erasePairs = nullptr;
    SetRigidbody2DLinkHooks(bodies);
    s_Listener->Clear();
    s_Listener = nullptr;
}
