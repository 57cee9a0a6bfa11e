#include "Runtime/Physics2D/CollisionListener2D.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Memory/BlockPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
constexpr size_t kCacheLine = 64;
// A map node holds its link and key (16 bytes) before the record: the fields
// every pass reads fill the rest of the node's first line.
static_assert(offsetof(ContactPair2D, colliderA) <= kCacheLine - 16, "the pass's fields outgrew the node's first line");
static_assert(offsetof(ContactPair2D, snapshot) + sizeof(ContactSnapshot2D) <= 3 * kCacheLine - 16,
              "the pre-solve's fields outgrew the node's first three lines");

inline Collider2D* ColliderOfFixture(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

inline bool BodyAwake(const b2Body* body)
{
    return body != nullptr && body->IsAwake();
}

inline b2Body* BodyOf(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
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

// The contact messages by their place in ContactPair2D's hearing bits.
const MessageIdentifier* const kContactMessages[] = {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D,
                                                     &kOnTriggerEnter2D,   &kOnTriggerStay2D,   &kOnTriggerExit2D};

inline int MessageSlot(int32_t state, bool trigger)
{
    return (trigger ? 3 : 0) + (state == ContactPair2D::kEntered ? 0 : state == ContactPair2D::kExited ? 2 : 1);
}

// Rigid body A, collider A, rigid body B, collider B; a collider on its
// rigid body's game object hears it through the rigid body.
uint8_t ReceiverMask(const ContactPair2D& pair)
{
    uint8_t mask = 0;
    if (pair.rigidbodyA != nullptr)
        mask |= 1;
    if (pair.colliderA != nullptr &&
        !(pair.rigidbodyA != nullptr && pair.rigidbodyA->GetGameObjectPtr() == pair.colliderA->GetGameObjectPtr()))
        mask |= 2;
    if (pair.rigidbodyB != nullptr)
        mask |= 4;
    if (pair.colliderB != nullptr &&
        !(pair.rigidbodyB != nullptr && pair.rigidbodyB->GetGameObjectPtr() == pair.colliderB->GetGameObjectPtr()))
        mask |= 8;
    return mask;
}

// Whether a send of the message to the receiver's game object would reach
// any component: most bodies in a scene hear no contact message, and this
// saves them the whole dispatch.
bool GameObjectHears(const Component& receiver, const MessageSupportRow& row)
{
    const GameObject* gameObject = receiver.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    for (const ComponentPair& pair : gameObject->GetComponentContainer())
    {
        if (row.Has(pair.classID) && pair.component != nullptr)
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
    // The manifold as far as the world points read it.
    b2Manifold local;
    std::memset(&local, 0, sizeof(local));
    local.localNormal = snapshot.localNormal;
    local.localPoint = snapshot.localPoint;
    for (int i = 0; i < b2_maxManifoldPoints; ++i)
        local.points[i].localPoint = snapshot.pointLocalPoints[i];
    local.type = static_cast<b2Manifold::Type>(record.manifoldType);
    local.pointCount = record.pointCount;
    // Points past the count are left zero rather than undefined.
    b2WorldManifold manifold;
    manifold.normal.SetZero();
    for (int i = 0; i < 2; ++i)
    {
        manifold.points[i].SetZero();
        manifold.separations[i] = 0.0f;
    }
    manifold.Initialize(&local, snapshot.transformA, snapshot.radiusA, snapshot.transformB, snapshot.radiusB);
    // Fixture pairs of one collider pair need not all list the colliders in
    // the record's order; the record keeps its own A-to-B sense.
    const bool swapped = record.swapped != 0;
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

void* ContactPairNodePool::AllocateNode(size_t size)
{
    if (m_Pool == nullptr)
    {
        // Whole cache lines per node: the fields every pass reads share as
        // few lines as they can.
        const size_t block = (size + kCacheLine - 1) / kCacheLine * kCacheLine;
        m_Pool = QUARN_NEW(BlockPool, kMemPhysics2D)("2D contact records", block, 64 * 1024, kMemPhysics2D,
                                                      kCacheLine);
    }
    void* node = m_Pool->Allocate(size);
    if (node == nullptr)
        throw std::bad_alloc();
    return node;
}

void ContactPairNodePool::FreeNode(void* node)
{
    if (m_Pool != nullptr)
        m_Pool->Deallocate(node);
}

void* ContactPairNodePool::AllocateArray(size_t size)
{
    return QUARN_MALLOC(kMemPhysics2D, size);
}

void ContactPairNodePool::FreeArray(void* array)
{
    QUARN_FREE(kMemPhysics2D, array);
}

void ContactPairNodePool::Release()
{
    if (m_Pool != nullptr)
        QUARN_DELETE(m_Pool, kMemPhysics2D);
    m_Pool = nullptr;
}

uint64_t ContactPairIndex::Hash(const Collider2D* a, const Collider2D* b)
{
    uint64_t low = reinterpret_cast<uintptr_t>(a);
    uint64_t high = reinterpret_cast<uintptr_t>(b);
    if (high < low)
        std::swap(low, high);
    uint64_t hash = low * 0x9E3779B97F4A7C15ull ^ (high + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    hash ^= hash >> 31;
    return hash;
}

ContactPair2D* ContactPairIndex::Find(const Collider2D* a, const Collider2D* b, uint32_t* found) const
{
    if (m_Slots == nullptr)
        return nullptr;
    const uint64_t hash = Hash(a, b);
    for (uint32_t i = static_cast<uint32_t>(hash) & m_Mask;; i = (i + 1) & m_Mask)
    {
        const Slot& slot = m_Slots[i];
        if (slot.record == nullptr)
            return nullptr;
        if (slot.hash == hash && ((slot.record->colliderA == a && slot.record->colliderB == b) ||
                                  (slot.record->colliderA == b && slot.record->colliderB == a)))
        {
            if (found != nullptr)
                *found = i;
            return slot.record;
        }
    }
}

void ContactPairIndex::Insert(ContactPair2D& record)
{
    if (Find(record.colliderA, record.colliderB) == &record)
        return;
    if (m_Slots == nullptr || 2 * (m_Count + 1) > m_Mask + 1)
        Grow();
    const uint64_t hash = Hash(record.colliderA, record.colliderB);
    uint32_t i = static_cast<uint32_t>(hash) & m_Mask;
    while (m_Slots[i].record != nullptr)
        i = (i + 1) & m_Mask;
    m_Slots[i] = Slot{hash, &record};
    ++m_Count;
}

void ContactPairIndex::Erase(const ContactPair2D& record)
{
    if (m_Slots == nullptr)
        return;
    const uint64_t hash = Hash(record.colliderA, record.colliderB);
    uint32_t i = static_cast<uint32_t>(hash) & m_Mask;
    while (m_Slots[i].record != &record)
    {
        if (m_Slots[i].record == nullptr)
            return;
        i = (i + 1) & m_Mask;
    }
    // Backward shift: every entry after the hole whose probe passes the
    // hole moves into it, so no probe ever stops short.
    for (uint32_t j = (i + 1) & m_Mask; m_Slots[j].record != nullptr; j = (j + 1) & m_Mask)
    {
        const uint32_t home = static_cast<uint32_t>(m_Slots[j].hash) & m_Mask;
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!stays)
        {
            m_Slots[i] = m_Slots[j];
            i = j;
        }
    }
    m_Slots[i].record = nullptr;
    --m_Count;
}

void ContactPairIndex::Grow()
{
    const uint32_t oldCapacity = m_Slots != nullptr ? m_Mask + 1 : 0;
    const uint32_t capacity = oldCapacity != 0 ? 2 * oldCapacity : 64;
    Slot* old = m_Slots;
    m_Slots = static_cast<Slot*>(QUARN_MALLOC(kMemPhysics2D, capacity * sizeof(Slot)));
    std::memset(m_Slots, 0, capacity * sizeof(Slot));
    m_Mask = capacity - 1;
    for (uint32_t k = 0; k < oldCapacity; ++k)
    {
        if (old[k].record == nullptr)
            continue;
        uint32_t i = static_cast<uint32_t>(old[k].hash) & m_Mask;
        while (m_Slots[i].record != nullptr)
            i = (i + 1) & m_Mask;
        m_Slots[i] = old[k];
    }
    if (old != nullptr)
        QUARN_FREE(kMemPhysics2D, old);
}

void ContactPairIndex::Clear()
{
    if (m_Slots != nullptr)
        QUARN_FREE(kMemPhysics2D, m_Slots);
    m_Slots = nullptr;
    m_Mask = 0;
    m_Count = 0;
}

CollisionListener2D::CollisionListener2D()
    : m_Pairs(PairMap::allocator_type(&m_NodePool)), m_PreSolves(kMemPhysics2D), m_PreSolvesBefore(kMemPhysics2D), m_PreSolveCount(0), m_PreSolveOffset(0), m_PassEntries(kMemPhysics2D), m_QuietKey(0), m_EntriesPinned(false), m_EntriesEmptied(false), m_QuietPending(false), m_Reports(kMemPhysics2D), m_Copies(kMemPhysics2D), m_SensorOverlaps(kMemPhysics2D), m_PassSettings(nullptr), m_PassHandler(nullptr), m_PassKey(0), m_PassMessageIndices{}, m_PassAskable(0), m_Processing(false), m_RecordBodyChanges(~uint64_t(0))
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

void CollisionListener2D::NoteFixtureContacts(ContactPair2D& record, int32_t before)
{
    const bool was = before > 0;
    const bool is = record.fixtureContacts > 0;
    if (was == is)
        return;
    if (is)
        m_Touching.Insert(record);
    else
        m_Touching.Erase(record);
}

void CollisionListener2D::AddEntry(ContactPair2D& record)
{
    record.passIndex = static_cast<uint32_t>(m_PassEntries.size());
    m_PassEntries.push_back(PassEntry{&record, nullptr, nullptr, kLoud});
}

void CollisionListener2D::RemoveEntry(ContactPair2D& record)
{
    const uint32_t index = record.passIndex;
    if (m_EntriesPinned)
    {
        m_PassEntries[index] = PassEntry{nullptr, nullptr, nullptr, kLoud};
        m_EntriesEmptied = true;
        return;
    }
    const PassEntry last = m_PassEntries.back();
    m_PassEntries.pop_back();
    if (index < m_PassEntries.size())
    {
        m_PassEntries[index] = last;
        last.record->passIndex = index;
    }
}

CollisionListener2D::PairMap::iterator CollisionListener2D::ErasePair(PairMap::iterator it)
{
    RemoveEntry(it->second);
    m_Touching.Erase(it->second);
    return m_Pairs.erase(it);
}

void CollisionListener2D::ErasePair(ContactPair2D& record)
{
    // The colliders may be gone: the record is found by its key.
    ErasePair(m_Pairs.find(record.key));
}

void CollisionListener2D::Begin(Collider2D* colliderA, Collider2D* colliderB, bool enabled, bool sensor)
{
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // A touching pair's record is in the index; any other is looked up by
    // its key (and made when there is none).
    ContactPair2D* found = m_Touching.Find(colliderA, colliderB);
    bool made = false;
    if (found == nullptr)
    {
        const PairKey key = MakeKey(*colliderA, *colliderB);
        auto inserted = m_Pairs.try_emplace(key);
        found = &inserted.first->second;
        made = inserted.second;
        if (made)
        {
            // A new record starts zeroed (the map value-initializes it).
            found->key = key;
            AddEntry(*found);
        }
    }
    ContactPair2D& record = *found;
    const int32_t before = made ? 0 : record.fixtureContacts;
    bool continuing = false;
    if (!made)
    {
        Detach(record);
        record.enabled = enabled ? 1 : 0;
        if (record.state == ContactPair2D::kEntered || record.state == ContactPair2D::kStaying)
        {
            ++record.fixtureContacts;
            NoteFixtureContacts(record, before);
            return;
        }
        continuing = record.state == ContactPair2D::kRebuilt;
    }
    // The record keeps the last contact's normal and points.
    ResolveContactGeometry(record);
    if (!continuing)
        record.enterReported = 0;
    record.enabled = enabled ? 1 : 0;
    record.fixtureContacts = 1;
    record.rigidbodyA = colliderA->GetAttachedRigidbody(false);
    record.rigidbodyB = colliderB->GetAttachedRigidbody(false);
    record.bodyA = BodyOf(record.rigidbodyA);
    record.bodyB = BodyOf(record.rigidbodyB);
    PassEntry& entry = m_PassEntries[record.passIndex];
    entry.bodyA = record.bodyA;
    entry.bodyB = record.bodyB;
    entry.quiet = kLoud;
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.flip = 0;
    record.state = continuing ? ContactPair2D::kStaying : ContactPair2D::kEntered;
    record.trigger = sensor ? 1 : 0;
    record.pointCount = 0;
    record.relativeVelocity = Vector2f(0.0f, 0.0f);
    // The receivers may be others now.
    record.hearingKey = 0;
    NoteFixtureContacts(record, before);
}

void CollisionListener2D::End(Collider2D* colliderA, Collider2D* colliderB)
{
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    ContactPair2D* found = m_Touching.Find(colliderA, colliderB);
    if (found == nullptr)
    {
        auto it = m_Pairs.find(MakeKey(*colliderA, *colliderB));
        if (it == m_Pairs.end())
            return;
        found = &it->second;
    }
    ContactPair2D& record = *found;
    Detach(record);
    const int32_t before = record.fixtureContacts;
    if (--record.fixtureContacts > 0)
        return;
    record.fixtureContacts = 0;
    NoteFixtureContacts(record, before);
    MakeLoud(record);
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

namespace
{
// How many pre-solves ahead the slot is fetched, and the record the slot
// names; how many records ahead the pass fetches.
enum : size_t
{
    kSlotAhead = 8,
    kRecordAhead = 4,
    kPassAhead = 8,
};
}  // namespace

// Inlined by force: only fetching, an out-of-line call counts as free of
// effects to the compiler, which then drops it.
__attribute__((always_inline)) inline void CollisionListener2D::ReadAheadPreSolves() const
{
    const ptrdiff_t expected = static_cast<ptrdiff_t>(m_PreSolveCount) + m_PreSolveOffset;
    const ptrdiff_t count = static_cast<ptrdiff_t>(m_PreSolvesBefore.size());
    if (expected < 0 || expected + static_cast<ptrdiff_t>(kRecordAhead) >= count)
        return;
    const PreSolveSeen* before = m_PreSolvesBefore.data();
    if (expected + static_cast<ptrdiff_t>(kSlotAhead) < count)
    {
        __builtin_prefetch(m_Touching.SlotAddress(before[expected + kSlotAhead].slot));
        const char* contact = static_cast<const char*>(before[expected + kSlotAhead].contact);
        __builtin_prefetch(contact);
        __builtin_prefetch(contact + 64);
        __builtin_prefetch(contact + 128);
        __builtin_prefetch(contact + 192);
    }
    // The pre-solve writes the record's first three lines.
    const char* lines = reinterpret_cast<const char*>(before[expected + kRecordAhead].record);
    __builtin_prefetch(lines, 1);
    __builtin_prefetch(lines + 64, 1);
    __builtin_prefetch(lines + 128, 1);
}

void CollisionListener2D::NotePreSolve(const ContactPair2D* record, const void* contact, uint32_t slot)
{
    const size_t position = m_PreSolveCount;
    if (m_PreSolveCount == m_PreSolves.size())
    {
        // However many contacts there are, a step's calls stay a small
        // multiple of the touching records; a world stepped without passes
        // stops noting.
        if (m_PreSolveCount >= 8 * (m_Touching.GetCount() + 64))
            return;
        m_PreSolves.resize_uninitialized(std::max<size_t>(2 * m_PreSolveCount, 256));
    }
    m_PreSolves[m_PreSolveCount++] = PreSolveSeen{record, contact, slot};
    const ptrdiff_t count = static_cast<ptrdiff_t>(m_PreSolvesBefore.size());
    const ptrdiff_t expected = static_cast<ptrdiff_t>(position) + m_PreSolveOffset;
    const PreSolveSeen* before = m_PreSolvesBefore.data();
    if (expected >= 0 && expected < count && before[expected].record == record)
        return;
    // Contacts that stopped touching since (or whose bodies went to sleep)
    // leave gaps in the order; one that started touching adds a call.
    const ptrdiff_t first = std::max<ptrdiff_t>(expected - 8, 0);
    const ptrdiff_t last = std::min<ptrdiff_t>(expected + 24, count);
    for (ptrdiff_t at = first; at < last; ++at)
    {
        if (before[at].record == record)
        {
            m_PreSolveOffset += at - expected;
            return;
        }
    }
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* colliderA = ColliderOfFixture(fixtureA);
    Collider2D* colliderB = ColliderOfFixture(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    ReadAheadPreSolves();
    uint32_t slot = 0;
    ContactPair2D* found = m_Touching.Find(colliderA, colliderB, &slot);
    if (found != nullptr)
        NotePreSolve(found, contact, slot);
    else
    {
        auto it = m_Pairs.find(MakeKey(*colliderA, *colliderB));
        if (it == m_Pairs.end())
            return;
        found = &it->second;
    }
    ContactPair2D& record = *found;
    Detach(record);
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
    snapshot.localNormal = manifold->localNormal;
    snapshot.localPoint = manifold->localPoint;
    for (int i = 0; i < b2_maxManifoldPoints; ++i)
        snapshot.pointLocalPoints[i] = manifold->points[i].localPoint;
    record.manifoldType = static_cast<uint8_t>(manifold->type);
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
    record.swapped = colliderA != record.colliderA ? 1 : 0;
    record.geometryPending = 1;
}

CollisionListener2D::Report CollisionListener2D::CopiedReport(const ContactPair2D& record, int32_t state)
{
    m_Copies.push_back(record);
    ContactPair2D& copy = m_Copies.back();
    copy.state = state;
    copy.pendingReport = 0;
    const int message = MessageSlot(state, copy.trigger != 0);
    const bool silent = (m_PassAskable & (1u << message)) != 0 && !AnyReceiverHears(copy, message);
    return Report{nullptr, static_cast<uint32_t>(m_Copies.size() - 1), state, copy.enterReported,
                  static_cast<uint8_t>(message), static_cast<uint8_t>(silent ? 1 : 0)};
}

void CollisionListener2D::CopyForReport(ContactPair2D& record)
{
    Report& report = m_Reports[record.pendingReport - 1];
    record.pendingReport = 0;
    m_Copies.push_back(record);
    ContactPair2D& copy = m_Copies.back();
    copy.state = report.state;
    copy.enterReported = report.enterReported;
    report.record = nullptr;
    report.copy = static_cast<uint32_t>(m_Copies.size() - 1);
}

uint64_t CollisionListener2D::PassRouteKey() const
{
    const MessageHandler& handler = *m_PassHandler;
    const int* index = m_PassMessageIndices;
    const uint64_t a = std::max(handler.GetSupportVersion(index[0]), handler.GetSupportVersion(index[1]));
    const uint64_t b = std::max(handler.GetSupportVersion(index[2]), handler.GetSupportVersion(index[3]));
    const uint64_t c = std::max(handler.GetSupportVersion(index[4]), handler.GetSupportVersion(index[5]));
    return std::max(std::max(GameObject::GetComponentListsVersion(), a), std::max(b, c));
}

void CollisionListener2D::ProcessContacts()
{
    if (m_Processing)
        return;
    m_Processing = true;

    // The settings manager and the message handler live as long as the
    // player; the settings' flag is read per report.
    m_PassSettings = GetPhysics2DSettingsPtr();
    m_PassHandler = GetMessageHandlerPtr();
    // The messages the handler can be asked about: a report of another one
    // is sent without asking, as the dispatch then reports.
    m_PassAskable = 0;
    for (int i = 0; i < 6; ++i)
    {
        m_PassMessageIndices[i] = kContactMessages[i]->messageID;
        if (m_PassHandler != nullptr && kContactMessages[i]->HasIndex())
            m_PassAskable |= static_cast<uint8_t>(1u << i);
    }
    m_PassKey = m_PassHandler != nullptr ? PassRouteKey() : 0;

    // At most one report per record, two for one that entered and exited.
    m_Reports.resize_uninitialized(2 * m_Pairs.size());
    Report* const reports = m_Reports.data();
    uint32_t count = 0;
    // Nothing below runs a script: no library body changes before the loop
    // ends.
    const bool renewBodies = m_RecordBodyChanges != Rigidbody2D::GetBodyChanges();
    m_RecordBodyChanges = Rigidbody2D::GetBodyChanges();
    // The next step's pre-solves read ahead from this step's.
    m_PreSolvesBefore.swap(m_PreSolves);
    m_PreSolvesBefore.resize_uninitialized(m_PreSolveCount);
    m_PreSolves.resize_uninitialized(m_PreSolves.capacity());
    m_PreSolveCount = 0;
    m_PreSolveOffset = 0;
    // The quiet entries hold while the key and the records' bodies are
    // those they were found at; otherwise every record is walked and found
    // quiet again or not.
    const bool quietHolds = m_PassHandler != nullptr && !renewBodies && m_QuietKey == m_PassKey;
    m_QuietKey = m_PassKey;
    size_t quietAwake = 0;
    for (size_t i = 0; i < m_PassEntries.size();)
    {
        PassEntry* const entries = m_PassEntries.data();
        if (i + kPassAhead < m_PassEntries.size() && entries[i + kPassAhead].quiet == kLoud)
            __builtin_prefetch(entries[i + kPassAhead].record);
        PassEntry& entry = entries[i];
        if (entry.quiet != kLoud)
        {
            if (quietHolds)
            {
                const bool awake = BodyAwake(entry.bodyA) || BodyAwake(entry.bodyB);
                entry.quiet = awake ? kQuietAwake : kQuiet;
                quietAwake += awake ? 1 : 0;
                ++i;
                continue;
            }
            entry.quiet = kLoud;
        }
        ContactPair2D& record = *entry.record;
        if (renewBodies)
        {
            record.bodyA = BodyOf(record.rigidbodyA);
            record.bodyB = BodyOf(record.rigidbodyB);
            entry.bodyA = record.bodyA;
            entry.bodyB = record.bodyB;
        }
        switch (record.state)
        {
            case ContactPair2D::kEntered:
                reports[count] = ReadingReport(record, MessageSlot(ContactPair2D::kEntered, record.trigger != 0));
                record.pendingReport = ++count;
                record.enterReported = 1;
                record.state = ContactPair2D::kStaying;
                ++i;
                break;
            case ContactPair2D::kStaying:
            {
                const int message = MessageSlot(ContactPair2D::kStaying, record.trigger != 0);
                if (BodyAwake(record.bodyA) || BodyAwake(record.bodyB))
                {
                    reports[count] = ReadingReport(record, message);
                    record.pendingReport = ++count;
                    if (reports[count - 1].silent != 0)
                        entry.quiet = kQuiet;
                }
                else if ((m_PassAskable & (1u << message)) != 0 && !AnyReceiverHears(record, message))
                    entry.quiet = kQuiet;
                record.enterReported = 1;
                ++i;
                break;
            }
            // An erased record's place takes the last entry, walked next.
            case ContactPair2D::kEnteredAndExited:
                reports[count++] = CopiedReport(record, ContactPair2D::kEntered);
                reports[count++] = CopiedReport(record, ContactPair2D::kExited);
                ErasePair(record);
                break;
            case ContactPair2D::kExited:
            case ContactPair2D::kRebuilt:
                reports[count++] = CopiedReport(record, ContactPair2D::kExited);
                ErasePair(record);
                break;
            default:
                ErasePair(record);
                break;
        }
    }
    m_Reports.resize_uninitialized(count);
    // Every report takes at most one more copy, the quiet entries' reports
    // included: neither array moves while sending.
    m_Reports.reserve(count + quietAwake);
    m_Copies.reserve(m_Copies.size() + count + quietAwake);
    m_EntriesPinned = true;
    m_QuietPending = quietAwake != 0;

    // A report none of whose receivers heard its message when the pass
    // began sends nothing while nothing the answers depend on changed.
    const uint64_t startKey = m_PassKey;
    for (size_t i = 0;; ++i)
    {
        if (m_QuietPending && m_PassKey != startKey)
            ReportQuietEntries();
        if (i >= m_Reports.size())
            break;
        if (m_Reports[i].silent != 0 && m_PassKey == startKey)
            continue;
        SendReport(i);
    }
    m_PassSettings = nullptr;
    m_PassHandler = nullptr;
    for (const Report& report : m_Reports)
    {
        if (report.record != nullptr)
            report.record->pendingReport = 0;
    }
    // The reports' memory stays for the next step.
    m_Reports.clear();
    m_Copies.clear();
    m_QuietPending = false;
    m_EntriesPinned = false;
    if (m_EntriesEmptied)
    {
        // The records erased while sending leave their places, the others
        // keep their order.
        size_t kept = 0;
        for (size_t i = 0; i < m_PassEntries.size(); ++i)
        {
            if (m_PassEntries[i].record == nullptr)
                continue;
            m_PassEntries[kept] = m_PassEntries[i];
            m_PassEntries[kept].record->passIndex = static_cast<uint32_t>(kept);
            ++kept;
        }
        m_PassEntries.resize_uninitialized(kept);
        m_EntriesEmptied = false;
    }
    m_Processing = false;
}

void CollisionListener2D::ReportQuietEntries()
{
    // Every quiet entry is as the first half found it: a change of its
    // record goes through Detach, which comes here first.
    m_QuietPending = false;
    for (PassEntry& entry : m_PassEntries)
    {
        if (entry.quiet != kQuietAwake)
            continue;
        entry.quiet = kQuiet;
        ContactPair2D& record = *entry.record;
        const int message = MessageSlot(ContactPair2D::kStaying, record.trigger != 0);
        m_Reports.push_back(
            Report{&record, 0, record.state, record.enterReported, static_cast<uint8_t>(message), 1});
        record.pendingReport = static_cast<uint32_t>(m_Reports.size());
    }
}

void CollisionListener2D::AnswerHearing(ContactPair2D& pair, int message)
{
    if (pair.hearingKey != m_PassKey)
    {
        pair.hearingKey = m_PassKey;
        pair.hearingKnown = 0;
        pair.hearingBits = 0;
        pair.receiverMask = ReceiverMask(pair);
    }
    const uint8_t known = static_cast<uint8_t>(1u << message);
    if ((pair.hearingKnown & known) != 0)
        return;
    pair.hearingKnown |= known;
    const MessageSupportRow row = m_PassHandler->GetSupportRow(m_PassMessageIndices[message]);
    const Component* const receivers[4] = {pair.rigidbodyA, pair.colliderA, pair.rigidbodyB, pair.colliderB};
    for (int i = 0; i < 4; ++i)
    {
        if (receivers[i] != nullptr && GameObjectHears(*receivers[i], row))
            pair.hearingBits |= 1u << (4 * message + i);
    }
}

void CollisionListener2D::SendReport(size_t index)
{
    const int32_t state = ReportState(m_Reports[index]);
    if (state == ContactPair2D::kDropped)
        return;
    ContactPair2D& pair = ReportPair(m_Reports[index]);
    const bool trigger = pair.trigger != 0;
    const int slot = m_Reports[index].message;
    const MessageIdentifier& message = *kContactMessages[slot];

    // Whether a send to a receiver's game object would reach any component
    // is read at the moment of sending, as the dispatch would read it; the
    // record keeps the answers while no component list, no component's game
    // object and no support bit of a contact message changed (the pass's
    // key). A report none of whose receivers hears its message sends
    // nothing and changes nothing.
    const MessageHandler* handler = message.HasIndex() ? m_PassHandler : nullptr;
    uint8_t receiverMask;
    if (handler != nullptr)
    {
        if (!AnyReceiverHears(pair, slot))
            return;
        receiverMask = pair.receiverMask;
    }
    else
        receiverMask = ReceiverMask(pair);

    const bool changeStops = m_PassSettings != nullptr && m_PassSettings->GetChangeStopsCallbacks();
    Component* const receivers[4] = {pair.rigidbodyA, pair.colliderA, pair.rigidbodyB, pair.colliderB};
    Collider2D* const colliderA = pair.colliderA;
    Collider2D* const colliderB = pair.colliderB;
    bool first = true;
    for (int i = 0; i < 4; ++i)
    {
        if ((receiverMask & (1u << i)) == 0)
            continue;
        Component* receiver = receivers[i];
        if (!first && changeStops && ReportState(m_Reports[index]) == ContactPair2D::kDropped)
            return;
        first = false;
        if (handler != nullptr)
        {
            // A delivery may have given the report its own copy.
            ContactPair2D& current = ReportPair(m_Reports[index]);
            UpdateHearing(current, slot);
            if (((current.hearingBits >> (4 * slot + i)) & 1u) == 0)
                continue;
        }
        const bool sideA = i < 2;
        MessageData data;
        if (trigger)
            data.SetObject(sideA ? colliderB : colliderA, CLASS_Collider2D);
        else
        {
            Report& report = m_Reports[index];
            // The message carries a copy; the record itself does not
            // change, so the quiet entries' reports can still wait.
            if (report.record != nullptr)
                CopyForReport(*report.record);
            ContactPair2D& copy = m_Copies[report.copy];
            ResolveContactGeometry(copy);
            copy.flip = sideA ? 1 : 0;
            data.SetPointer(&copy, kMessageParameterCollision2D);
        }
        receiver->SendMessage(message, data);
        // The receiver may have added or removed components or switched
        // support bits.
        if (handler != nullptr)
            m_PassKey = PassRouteKey();
        if (index >= m_Reports.size())
            return;
    }
}

void CollisionListener2D::MarkColliderPairs(Collider2D& collider, int32_t state)
{
    for (auto& entry : m_Pairs)
    {
        ContactPair2D& record = entry.second;
        if ((record.colliderA == &collider || record.colliderB == &collider) && record.state != ContactPair2D::kDropped)
        {
            Detach(record);
            record.state = state;
            MakeLoud(record);
        }
    }
    for (Report& report : m_Reports)
    {
        const ContactPair2D& pair = ReportPair(report);
        if (pair.colliderA == &collider || pair.colliderB == &collider)
            ReportState(report) = ContactPair2D::kDropped;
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
        {
            Detach(it->second);
            it = ErasePair(it);
        }
        else
            ++it;
    }
    for (Report& report : m_Reports)
    {
        const ContactPair2D& pair = ReportPair(report);
        if (pair.colliderA == &collider || pair.colliderB == &collider)
            ReportState(report) = ContactPair2D::kDropped;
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
        {
            Detach(it->second);
            it = ErasePair(it);
        }
        else
            ++it;
    }
    for (Report& report : m_Reports)
    {
        const ContactPair2D& pair = ReportPair(report);
        if (pair.rigidbodyA == &rigidbody || pair.rigidbodyB == &rigidbody)
            ReportState(report) = ContactPair2D::kDropped;
    }
}

void CollisionListener2D::Clear()
{
    m_Touching.Clear();
    m_Pairs.clear();
    // Every node is back in the pool: its pages can go.
    m_NodePool.Release();
    m_Reports.clear_dealloc();
    m_Copies.clear_dealloc();
    m_SensorOverlaps.clear_dealloc();
    m_PreSolves.clear_dealloc();
    m_PreSolvesBefore.clear_dealloc();
    m_PreSolveCount = 0;
    m_PreSolveOffset = 0;
    m_PassEntries.clear_dealloc();
    m_QuietKey = 0;
    m_EntriesPinned = false;
    m_EntriesEmptied = false;
    m_QuietPending = false;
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

namespace
{
// The bounds of one body that is not dynamic: all its fixtures' boxes.
struct StillBodyBounds
{
    const b2Body* body;
    b2AABB bounds;
};

// Beyond this many bodies that are not dynamic every sensor is queried.
constexpr size_t kMostBoundedBodies = 64;

// Whether a sensor's box (grown by the library's own margin, well beyond the
// rounding of the boxes) meets the bounds of a body other than its own. A
// sensor's query keeps only fixtures of other bodies that are not dynamic and
// whose shape overlaps it, so where this is false the query finds nothing.
bool MeetsAnotherStillBody(const dynamic_array<StillBodyBounds>& still, const b2Body* own, const b2AABB& box)
{
    b2AABB grown;
    grown.lowerBound = box.lowerBound - b2Vec2(b2_aabbExtension, b2_aabbExtension);
    grown.upperBound = box.upperBound + b2Vec2(b2_aabbExtension, b2_aabbExtension);
    for (const StillBodyBounds& other : still)
    {
        if (other.body != own && b2TestOverlap(grown, other.bounds))
            return true;
    }
    return false;
}
}  // namespace

void CollisionListener2D::UpdateStaticSensorOverlaps()
{
    b2World* world = GetPhysics2DWorld();
    dynamic_array<SensorOverlap> current(kMemTempAlloc);
    if (world != nullptr)
    {
        // Static colliders without a body of their own share one static body,
        // so most of what a sensor's query meets is on its own body. One walk
        // over the bodies takes the sensors in order and the bounds of every
        // body that is not dynamic, which let a sensor that reaches no other
        // body skip its query (the queries change nothing).
        dynamic_array<b2Fixture*> sensors(kMemTempAlloc);
        dynamic_array<StillBodyBounds> still(kMemTempAlloc);
        bool bounded = true;
        for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        {
            if (body->GetType() == b2_dynamicBody)
                continue;
            // A disabled body's fixtures are not in the broad phase: no query meets them.
            const bool inBroadPhase = body->IsEnabled();
            StillBodyBounds entry{body, b2AABB()};
            bool first = true;
            for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            {
                if (fixture->IsSensor() && ColliderOfFixture(fixture) != nullptr)
                    sensors.push_back(fixture);
                if (!inBroadPhase || !bounded)
                    continue;
                for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
                {
                    if (first)
                        entry.bounds = fixture->GetAABB(child);
                    else
                        entry.bounds.Combine(fixture->GetAABB(child));
                    first = false;
                }
            }
            if (first)
                continue;
            if (still.size() == kMostBoundedBodies)
                bounded = false;
            else
                still.push_back(entry);
        }
        dynamic_array<b2Fixture*> found(kMemTempAlloc);
        for (b2Fixture* fixture : sensors)
        {
            b2Body* body = fixture->GetBody();
            found.clear();
            SensorOverlapQuery query;
            query.sensor = fixture;
            query.transform = body->GetTransform();
            query.found = &found;
            for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
            {
                // (A disabled body's sensor is queried with the box it has, as always.)
                if (bounded && body->IsEnabled() && !MeetsAnotherStillBody(still, body, fixture->GetAABB(child)))
                    continue;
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
