// CollisionListener2D: the world's contact listener. Box2D reports contacts
// per fixture pair while it steps; scripts get messages per collider pair,
// once per step, after the step. The listener therefore only records during
// the step: one ContactPair2D per pair of touching colliders (however many of
// their fixtures touch), tracked through a small state machine; after the
// step ProcessContacts turns the states into "OnCollisionEnter2D",
// "OnCollisionStay2D", "OnCollisionExit2D" and the three trigger messages,
// sent to the game objects of both colliders and of their rigid bodies.
//
// Main thread only: the callbacks run inside the world step, the pass right
// after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Scripting/ScriptingTypes.h"

class b2Body;
class BlockPool;
class Collider2D;
class MessageHandler;
class Physics2DSettings;
class Rigidbody2D;

// A contact as the library showed it just before solving: its manifold and
// both bodies' transforms, centres and velocities of that moment (bodies in
// the library's fixture order). Enough to work out the contact's normal,
// points and relative velocity afterwards, bit for bit as they were then;
// most contacts are never reported to a receiver that reads them. The
// manifold's type and point count and whether the fixture order is the
// record's turned round sit in the record's first line
// (ContactPair2D::manifoldType, pointCount, swapped).
struct ContactSnapshot2D
{
    // What of the manifold the world points read (no impulses, no feature
    // ids): its local normal and point and its points' local points.
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    b2Vec2 pointLocalPoints[b2_maxManifoldPoints];
    b2Transform transformA;
    b2Transform transformB;
    b2Vec2 centerA;
    b2Vec2 centerB;
    b2Vec2 velocityA;
    b2Vec2 velocityB;
    float radiusA;
    float radiusB;
    float omegaA;
    float omegaB;
};

// One touching collider pair (A: the lower instance ID). Collision messages
// carry a pointer to a copy of it (parameter type 100007), with its geometry
// (normal, points, separations, relative velocity) worked out.
//
// The fields a pass reads of every record it walks (state, library bodies,
// the receivers' answers, the report link) come first and share one cache line
// of the record's node with the pre-solve's small fields; the look-ups'
// colliders and the pre-solve snapshot fill the next two lines, so a
// pre-solve touches three lines of the node; the rigid bodies and the
// fields of messages and of beginnings and ends come last.
struct ContactPair2D
{
    enum State : int32_t
    {
        kDropped = 0,
        kEntered = 1,
        kExited = 2,
        kEnteredAndExited = 3,
        kStaying = 4,
        kRebuilt = 5,
    };

    // The rigid bodies' library bodies (null without a rigid body), for the
    // pass's awake test; renewed by the pass after any rigid body's body
    // changed (Rigidbody2D::GetBodyChanges).
    b2Body* bodyA;
    b2Body* bodyB;
    // Kept by the listener from pass to pass (CollisionListener2D::SendReport):
    // which receivers hear which contact messages, valid while hearingKey is
    // the pass's route key. Bit 4 * message + receiver, messages in the order
    // enter, stay, exit, then the trigger ones, receivers in the order rigid
    // body A, collider A, rigid body B, collider B.
    uint64_t hearingKey;
    uint32_t hearingBits;
    int32_t state;
    // 1 + the index of the pass's report that still reads this record; 0
    // for none.
    uint32_t pendingReport;
    // The messages answered (bit per message).
    uint8_t hearingKnown;
    // The receivers a report goes to (bit per receiver): present, and a
    // collider not on its rigid body's game object.
    uint8_t receiverMask;
    uint8_t trigger;
    uint8_t enterReported;
    uint8_t enabled;
    // The geometry fields still wait to be worked out from the snapshot of
    // the last pre-solve.
    uint8_t geometryPending;
    // Of the last pre-solve's manifold (b2Manifold::Type).
    uint8_t manifoldType;
    // The library's fixture A of the last pre-solve belongs to the record's
    // collider B.
    uint8_t swapped;
    int32_t pointCount;

    Collider2D* colliderA;
    Collider2D* colliderB;
    ContactSnapshot2D snapshot;

    Rigidbody2D* rigidbodyA;
    Rigidbody2D* rigidbodyB;
    int32_t fixtureContacts;
    // The record's place in the listener's pass entries.
    uint32_t passIndex;
    // The record's key in the listener's map.
    uint64_t key;
    uint8_t flip;
    Vector2f normal;
    Vector2f points[2];
    float separations[2];
    Vector2f relativeVelocity;
};

// Works out normal, points, separations and relative velocity of a record
// whose geometry is pending; nothing otherwise.
void ResolveContactGeometry(ContactPair2D& record);

// A contact seen from one side, as a script's Collision2D holds it: the other
// party, the normal pointing from it towards the receiver and the velocity of
// the receiver's contact point minus the other's.
struct Collision2DView
{
    Rigidbody2D* otherRigidbody;
    Collider2D* otherCollider;
    Collider2D* receivingCollider;
    Vector2f normal;
    Vector2f relativeVelocity;
    int32_t pointCount;
    Vector2f points[2];
    bool enabled;
};
Collision2DView ViewCollision2D(const ContactPair2D& report);

// Builds the script's Collision2D of a view; installed by the scripting
// layer (null removes). Without one a collision message's script parameter
// is null.
typedef ScriptingObjectPtr (*ScriptCollision2DFactory)(const Collision2DView& view);
ScriptCollision2DFactory SetScriptCollision2DFactory(ScriptCollision2DFactory factory);
ScriptCollision2DFactory GetScriptCollision2DFactory();
// The script's Collision2D of a collision message's record (a
// ContactPair2D), as its receiver sees it; null for a null record.
ScriptingObjectPtr CreateScriptCollision2DOfRecord(const void* record);

// The record map's nodes come from pages of cache-line-aligned blocks, so a
// pass over the records walks a few dense pages instead of nodes scattered
// over the heap; the map's bucket arrays come from the heap.
class ContactPairNodePool
{
public:
    ContactPairNodePool() : m_Pool(nullptr) {}
    ~ContactPairNodePool() { Release(); }
    ContactPairNodePool(const ContactPairNodePool&) = delete;
    ContactPairNodePool& operator=(const ContactPairNodePool&) = delete;

    // A block of at least the size (every node of one map has one size).
    void* AllocateNode(size_t size);
    void FreeNode(void* node);
    static void* AllocateArray(size_t size);
    static void FreeArray(void* array);
    // Frees the pages; only once every node went back.
    void Release();

private:
    BlockPool* m_Pool;
};

template<class T>
struct ContactPairAllocator
{
    typedef T value_type;
    explicit ContactPairAllocator(ContactPairNodePool* pool) : pool(pool) {}
    template<class U>
    ContactPairAllocator(const ContactPairAllocator<U>& other) : pool(other.pool)
    {
    }
    // Nodes are allocated one at a time; bucket arrays are arrays of
    // pointers.
    static constexpr bool IsNode(size_t count) { return count == 1 && sizeof(T) > sizeof(void*); }
    T* allocate(size_t count)
    {
        return static_cast<T*>(IsNode(count) ? pool->AllocateNode(sizeof(T))
                                             : ContactPairNodePool::AllocateArray(count * sizeof(T)));
    }
    void deallocate(T* pointer, size_t count)
    {
        if (IsNode(count))
            pool->FreeNode(pointer);
        else
            ContactPairNodePool::FreeArray(pointer);
    }
    template<class U>
    bool operator==(const ContactPairAllocator<U>& other) const
    {
        return pool == other.pool;
    }
    template<class U>
    bool operator!=(const ContactPairAllocator<U>& other) const
    {
        return pool != other.pool;
    }

    ContactPairNodePool* pool;
};

// The records of collider pairs whose fixtures touch now (fixture contacts
// above zero), found by the two colliders' addresses: the library's
// callbacks reach a record without reading either collider. Open
// addressing over a power-of-two table; a touching pair's colliders are
// alive (destroying a collider ends its contacts first), so an address
// names one collider while its entry stands.
class ContactPairIndex
{
public:
    ContactPairIndex() : m_Slots(nullptr), m_Mask(0), m_Count(0) {}
    ~ContactPairIndex() { Clear(); }
    ContactPairIndex(const ContactPairIndex&) = delete;
    ContactPairIndex& operator=(const ContactPairIndex&) = delete;

    // The record of the two colliders (either order), or null; with `slot`,
    // the slot it was found at.
    ContactPair2D* Find(const Collider2D* a, const Collider2D* b, uint32_t* slot = nullptr) const;
    // For reading ahead: the address of a slot (any number; the table's size
    // wraps it), null without a table. A slot noted before the table grew or
    // changed is some other slot now, which is harmless to fetch.
    const void* SlotAddress(uint32_t slot) const { return m_Slots != nullptr ? &m_Slots[slot & m_Mask] : nullptr; }
    // Enters the record under its colliders; nothing when it is in already.
    void Insert(ContactPair2D& record);
    // Nothing when the record is not in.
    void Erase(const ContactPair2D& record);
    // Empties the table and releases it.
    void Clear();
    size_t GetCount() const { return m_Count; }

private:
    struct Slot
    {
        uint64_t hash;
        ContactPair2D* record;
    };
    static uint64_t Hash(const Collider2D* a, const Collider2D* b);
    void Grow();

    Slot* m_Slots;
    uint32_t m_Mask;
    uint32_t m_Count;
};

class CollisionListener2D : public b2ContactListener
{
public:
    CollisionListener2D();
    ~CollisionListener2D() override;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // After each world step: states to messages.
    void ProcessContacts();

    // Every record naming the collider whose state is not 0 takes the state;
    // every pending report naming it is cancelled (state 0).
    void MarkColliderPairs(Collider2D& collider, int32_t state);
    // Erases every record naming the collider; cancels its reports.
    void RemoveColliderPairs(Collider2D& collider);
    // Erases every record whose rigid body A or B is the body; cancels its
    // reports.
    void RemoveRigidbodyPairs(Rigidbody2D& rigidbody);

    // Records and releases its containers (world reset, clean-up).
    void Clear();

    size_t GetPairCount() const { return m_Pairs.size(); }
    // How many records have touching fixture contacts (the index's entries);
    // for tests.
    size_t GetTouchingPairCount() const { return m_Touching.GetCount(); }
    // The record of two colliders (either order), or null; for tests.
    const ContactPair2D* FindPair(Collider2D& a, Collider2D& b) const;

    // Sensors of non-dynamic bodies against fixtures of other non-dynamic
    // bodies: the library makes no contact between two non-dynamic bodies,
    // so each step tests such overlaps itself and feeds the same records.
    void UpdateStaticSensorOverlaps();

private:
    typedef uint64_t PairKey;
    static PairKey MakeKey(Collider2D& a, Collider2D& b);
    void Begin(Collider2D* colliderA, Collider2D* colliderB, bool enabled, bool sensor);
    void End(Collider2D* colliderA, Collider2D* colliderB);
    // A report of the pass. While its record stays as it was when the report
    // was taken, the report reads the record (with the state and the
    // enter-reported flag of that moment, which the pass then changed on the
    // record); before anything changes or erases the record, and before a
    // collision message carries it, the report gets its own copy.
    struct Report
    {
        // Null once the report has its copy.
        ContactPair2D* record;
        // Index of the copy in m_Copies.
        uint32_t copy;
        int32_t state;
        uint8_t enterReported;
        // The message's place in the hearing bits.
        uint8_t message;
        // No receiver heard the message when the pass began.
        uint8_t silent;
    };
    ContactPair2D& ReportPair(Report& report) { return report.record != nullptr ? *report.record : m_Copies[report.copy]; }
    int32_t& ReportState(Report& report) { return report.record != nullptr ? report.state : m_Copies[report.copy].state; }
    // A report that reads the record (its message by its place in the
    // hearing bits), and one of a copy with the state.
    Report ReadingReport(ContactPair2D& record, int message)
    {
        const bool silent = (m_PassAskable & (1u << message)) != 0 && !AnyReceiverHears(record, message);
        return Report{&record, 0, record.state, record.enterReported, static_cast<uint8_t>(message),
                      static_cast<uint8_t>(silent ? 1 : 0)};
    }
    Report CopiedReport(const ContactPair2D& record, int32_t state);
    // Gives the report that reads the record its own copy; nothing when none
    // does. Called before every change of a record; while quiet entries'
    // reports wait, they are taken first (the record may be one of them).
    void Detach(ContactPair2D& record)
    {
        if (m_QuietPending)
            ReportQuietEntries();
        if (record.pendingReport != 0)
            CopyForReport(record);
    }
    void CopyForReport(ContactPair2D& record);
    void SendReport(size_t index);
    // Whether any of the receivers a report of the record goes to hears the
    // message (by its place in the hearing bits), as answered at the pass's
    // key.
    bool AnyReceiverHears(ContactPair2D& pair, int message)
    {
        UpdateHearing(pair, message);
        return ((pair.hearingBits >> (4 * message)) & pair.receiverMask) != 0;
    }
    // Brings the record's hearing answers up to the pass's key and answers
    // the message for all four receivers.
    void UpdateHearing(ContactPair2D& pair, int message)
    {
        if (pair.hearingKey != m_PassKey || (pair.hearingKnown & (1u << message)) == 0)
            AnswerHearing(pair, message);
    }
    void AnswerHearing(ContactPair2D& pair, int message);
    uint64_t PassRouteKey() const;

    typedef std::unordered_map<PairKey, ContactPair2D, std::hash<PairKey>, std::equal_to<PairKey>,
                               ContactPairAllocator<std::pair<const PairKey, ContactPair2D>>>
        PairMap;
    // Before the map, which gives its nodes back to it.
    ContactPairNodePool m_NodePool;
    PairMap m_Pairs;
    // The records whose fixture contacts are above zero. Every change of a
    // record's count across zero and every erasure goes through
    // NoteFixtureContacts or ErasePair.
    ContactPairIndex m_Touching;
    // The library calls the pre-solves in the order of its contact list,
    // which changes little from one step to the next. This step's pre-solves
    // of touching records, in call order, and the step before's: each
    // pre-solve fetches the library contact, the index slot and the record
    // of the calls a few places ahead in the step before's order. Those are
    // only fetched and compared, never read: the contact or the record may
    // be gone since, the slot may hold another record. The offset follows
    // the contacts that started or stopped touching since.
    struct PreSolveSeen
    {
        const ContactPair2D* record;
        const void* contact;
        uint32_t slot;
    };
    // This step's array is kept at its full capacity; m_PreSolveCount of it
    // are this step's.
    dynamic_array<PreSolveSeen> m_PreSolves;
    dynamic_array<PreSolveSeen> m_PreSolvesBefore;
    size_t m_PreSolveCount;
    ptrdiff_t m_PreSolveOffset;
    // At the pre-solve whose place in this step's order is m_PreSolveCount.
    void ReadAheadPreSolves() const;
    void NotePreSolve(const ContactPair2D* record, const void* contact, uint32_t slot);
    // Every record once, in the order a pass walks them (the records of a
    // pass are those of the entries). A staying record none of whose
    // receivers heard its stay message at a pass is quiet: while the next
    // passes begin with the same route key and the same library bodies,
    // such a record would only add a report that sends nothing, so the
    // pass reads no more of it than its entry's bodies, and notes whether
    // either is awake. Its report is taken only when the second half still
    // needs it: the key moved on (a delivery added a component or switched
    // a support bit), or a delivery is about to change the record. The
    // pass then walks as if the quiet records came after all others, in
    // their entries' order, which it is free to choose.
    struct PassEntry
    {
        ContactPair2D* record;
        b2Body* bodyA;
        b2Body* bodyB;
        uint8_t quiet;
    };
    enum : uint8_t
    {
        kLoud = 0,
        kQuiet = 1,
        // Quiet, with a body awake at this pass: it has a report to take.
        kQuietAwake = 2,
    };
    dynamic_array<PassEntry> m_PassEntries;
    // The route key the quiet entries were found at.
    uint64_t m_QuietKey;
    // While a pass sends: entries stay in their places (an erased one is
    // left empty until the pass ends), and whether quiet reports are still
    // to be taken.
    bool m_EntriesPinned;
    bool m_EntriesEmptied;
    bool m_QuietPending;
    void AddEntry(ContactPair2D& record);
    void RemoveEntry(ContactPair2D& record);
    // A record whose state changes is walked by the next pass.
    void MakeLoud(ContactPair2D& record) { m_PassEntries[record.passIndex].quiet = kLoud; }
    // Appends the reports of the quiet entries with a body awake, in their
    // order; once per pass.
    void ReportQuietEntries();
    void NoteFixtureContacts(ContactPair2D& record, int32_t before);
    PairMap::iterator ErasePair(PairMap::iterator it);
    void ErasePair(ContactPair2D& record);
    dynamic_array<Report> m_Reports;
    // Copies the reports own; no copy moves while the second half of a pass
    // sends (a collision message carries a pointer to one).
    dynamic_array<ContactPair2D> m_Copies;
    // Fixture pairs of non-dynamic bodies found overlapping at the last step
    // (lower fixture address first).
    struct SensorOverlap
    {
        void* fixtureA;
        void* fixtureB;
        Collider2D* colliderA;
        Collider2D* colliderB;
        bool operator==(const SensorOverlap& other) const
        {
            return fixtureA == other.fixtureA && fixtureB == other.fixtureB;
        }
    };
    dynamic_array<SensorOverlap> m_SensorOverlaps;
    // The settings while a pass sends its reports.
    Physics2DSettings* m_PassSettings;
    const MessageHandler* m_PassHandler;
    // The largest of the component lists' version and the contact messages'
    // support versions, read again after every delivery.
    uint64_t m_PassKey;
    // The contact messages' indices, by their place in the hearing bits, and
    // those the pass's handler dispatches (bit per place).
    int m_PassMessageIndices[6];
    uint8_t m_PassAskable;
    bool m_Processing;
    // Rigidbody2D::GetBodyChanges when the records' library bodies were last
    // known right.
    uint64_t m_RecordBodyChanges;
};

// The one listener of the player; installs itself as the world's listener,
// the manager's contact step and the colliders' and rigid bodies' pair hooks.
CollisionListener2D& GetCollisionListener2D();
void InstallCollisionListener2D();
void UninstallCollisionListener2D();
