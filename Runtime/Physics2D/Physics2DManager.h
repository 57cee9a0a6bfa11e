// Physics2DManager: the spine of 2D physics. It owns nothing of the world
// itself (Physics2DState below holds the one Box2D world, its static ground
// body and the contact filter) but keeps what ties the world to the scene:
// the rigid bodies filed by transform depth, the interpolation list, the
// ignored collider pairs, and the switch that silences collider transform
// messages while it writes poses back.
//
// Once per fixed step `Simulate` finishes pending transform-driven moves,
// steps the world, writes every awake body back to its Transform parents
// first, then lets the joint and contact layers report (their hooks below).
// Once per frame `Interpolate` moves the transforms of bodies that ask for
// interpolation or extrapolation between steps.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Player/Services/Physics2DModuleInterface.h"

class b2Body;
class b2ContactListener;
class b2Fixture;
class b2World;
class Collider2D;
class Rigidbody2D;
class Transform;
struct TransformTRS;

// An intrusive, circular list link; a node whose next is null is unlinked.
struct Physics2DListNode
{
    Physics2DListNode* prev = nullptr;
    Physics2DListNode* next = nullptr;
    Rigidbody2D* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
        ++s_Changes;
    }

    // Moves on with every link and unlink of any node: a copy of a list's
    // order stays right while it has not moved.
    static uint64_t GetChanges() { return s_Changes; }
    static inline uint64_t s_Changes = 0;
};

// The rotation the last write-back of a body worked out, with the inputs it
// came from (the transform's rotation and the body's angle, compared bit for
// bit): a body whose turn did not change since is given the same rotation
// again without the trigonometry.
struct Physics2DWriteBackRotation
{
    Quaternionf input;
    float angle;
    Quaternionf output;
    bool valid = false;
};

// Whether a component of the body's game object hears the write-back's
// transform notice, as found at the key (Physics2DManager::WriteBack).
struct Physics2DWriteBackHearing
{
    uint64_t key = 0;
    bool hears = true;
};

struct Physics2DList
{
    Physics2DList() { head.prev = head.next = &head; }
    Physics2DList(const Physics2DList&) = delete;
    Physics2DList& operator=(const Physics2DList&) = delete;

    bool IsEmpty() const { return head.next == &head; }
    void PushBack(Physics2DListNode& node)
    {
        node.Unlink();
        node.prev = head.prev;
        node.next = &head;
        head.prev->next = &node;
        head.prev = &node;
        ++Physics2DListNode::s_Changes;
    }
    void Clear()
    {
        while (!IsEmpty())
            head.next->Unlink();
    }

    Physics2DListNode head;
};

// What the manager needs of the 2D colliders, installed by the collider
// layer. With none installed no collider exists: no fixture carries one, so
// the filter's collider rules never apply, and ignored pairs are kept by
// pointer without refiltering.
class Collider2DAccess
{
public:
    virtual ~Collider2DAccess() {}
    virtual InstanceID GetInstanceID(const Collider2D& collider) = 0;
    virtual bool IsEnabled(const Collider2D& collider) = 0;
    // The layer of the collider's game object.
    virtual int32_t GetLayer(const Collider2D& collider) = 0;
    // Re-examines the collider's existing contacts.
    virtual void Refilter(Collider2D& collider) = 0;
};
Collider2DAccess* GetCollider2DAccess();
Collider2DAccess* SetCollider2DAccess(Collider2DAccess* access);

// The reports that follow a world step, installed by the joint layer (break
// tests, "OnJointBreak2D") and the contact layer (collision and trigger
// messages). The manager blocks immediate destruction around both. With
// none installed nothing breaks and no contact is reported.
struct Physics2DStepHooks
{
    void (*breakJoints)() = nullptr;
    void (*processContacts)() = nullptr;
    // Registered with the world (and with every world made afresh).
    b2ContactListener* contactListener = nullptr;
};
const Physics2DStepHooks& GetPhysics2DStepHooks();
void SetPhysics2DStepHooks(const Physics2DStepHooks& hooks);

// The times the manager reads (from the time manager in the player; tests
// install a clock of their own).
struct Physics2DTime
{
    float fixedDeltaTime;
    // The fixed clock's time inside a fixed step, the frame clock's outside.
    double currentTime;
    // The time reached by the fixed steps.
    double fixedTime;
    // 1 / delta, or 1 when delta is at most 1e-5.
    float inverseDeltaTime;
};
typedef Physics2DTime (*Physics2DTimeSource)();
Physics2DTime GetPhysics2DTime();
// Null restores the time manager.
Physics2DTimeSource SetPhysics2DTimeSource(Physics2DTimeSource source);

class Physics2DManager : public IPhysics2D
{
public:
    enum : int32_t
    {
        kDepthListCount = 64,
    };

    Physics2DManager();
    ~Physics2DManager() override;

    // IPhysics2D.
    void Simulate() override;
    void Interpolate() override;
    ScriptingObjectPtr CreateScriptCollision2D(const void* collisionRecord) override;
    bool GetRayIntersection(const Physics2DRay& ray, int32_t layerMask, RaycastHit2D& outHit,
                            float distance) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    int32_t BatchCircleCast(const BatchCircleCastRequest2D* requests, int32_t requestCount,
                            BatchCircleCastResult2D* outResults, int32_t layerMask, int32_t limit) override;
    int32_t CollidersFromInstanceIDs(const int32_t* instanceIDs, int32_t count, Collider2D** outColliders) override;
    void TestSegmentsAgainstColliders(ParticleSegment2D* segments, int32_t segmentCount,
                                      Collider2D* const* colliders, int32_t colliderCount) override;

    // (Re)files the rigid body by its transform depth (deeper than 63: list
    // 63) and asks for the interpolation list to be rebuilt.
    void AddRigidbody(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);

    // Nothing for the same or a null collider. Ignoring inserts the pair,
    // un-ignoring erases it; only a real change refilters both colliders.
    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    bool IsCollisionIgnored(Collider2D* a, Collider2D* b) const;
    void RemoveIgnoredPairsOf(Collider2D* collider);
    size_t GetIgnoredPairCount() const { return m_IgnoredPairs.size(); }

    // Sets or clears "OnTransformChanged" for every collider class.
    void SetTransformMessagesEnabled(bool enabled);
    bool AreTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    // The class IDs of the non-abstract colliders, collected at construction.
    const dynamic_array<int32_t>& GetColliderClassIDs() const { return m_ColliderClassIDs; }
    // How many rigid bodies are filed at a depth list; for tests.
    size_t CountDepthList(int32_t depth) const;
    size_t CountInterpolationList() const;

private:
    struct PairHash
    {
        size_t operator()(const std::pair<Collider2D*, Collider2D*>& pair) const;
    };
    std::pair<Collider2D*, Collider2D*> OrderedPair(Collider2D* a, Collider2D* b) const;
    struct WalkEntry;
    void WriteBack(WalkEntry& entry);
    // An entry of the rigid body as it stands now (no memo yet).
    static WalkEntry MakeWalkEntry(Rigidbody2D& rigidbody, int32_t depth);
    // The write-back pass over the depth lists, parents first.
    void WriteBackAll(bool rebuildInterpolationList);
    // Goes on as the pass over the lists would from node n of list depth
    // (the lists changed during the pass).
    void WriteBackFrom(int32_t depth, Physics2DListNode* n, bool rebuildInterpolationList);
    void WriteBackOne(Rigidbody2D& rigidbody, bool rebuildInterpolationList);
    // Around the write-back and the interpolation: the support version of
    // "OnTransformChanged" before the messages are switched off, and the
    // bookkeeping after they are switched on again.
    uint64_t TransformSupportVersion() const;
    void NoteTransformMessagesRestored(bool enabledBefore, uint64_t versionBefore, uint64_t versionDuring);

    std::unordered_map<std::pair<Collider2D*, Collider2D*>, uint8_t, PairHash> m_IgnoredPairs;
    Physics2DList m_DepthLists[kDepthListCount];
    // The depth lists' bodies in the write-back's order, with each one's
    // list and all the write-back of an awake root body without children
    // reads besides the library body and the component's pose line: the
    // library body, the transform, the transform's slots of its record, and
    // the body's memos. Its order is right while the list nodes' change
    // count is m_WalkChanges; its library bodies while
    // Rigidbody2D::GetBodyChanges is m_WalkBodies; its transforms while the
    // component lists' version is m_WalkComponents; its slots while the
    // records' layout count is m_WalkLayout. The write-back walks this array
    // and reads ahead of itself, which the linked lists alone would not let
    // it.
    struct WalkEntry
    {
        Rigidbody2D* rigidbody;
        b2Body* body;
        Transform* transform;
        // A root without children: its slots; null otherwise.
        TransformTRS* trs;
        uint8_t* changed;
        uint8_t* changeMask;
        int32_t depth;
        Physics2DWriteBackRotation rotation;
        Physics2DWriteBackHearing hearing;
    };
    // Rebuilds the walk when anything it rests on moved; the memos of a
    // body that keeps its place stay.
    void UpdateWalk();
    dynamic_array<WalkEntry> m_Walk;
    uint64_t m_WalkChanges;
    uint64_t m_WalkComponents;
    uint64_t m_WalkLayout;
    uint64_t m_WalkBodies;
    Physics2DList m_InterpolationList;
    dynamic_array<int32_t> m_ColliderClassIDs;
    // Each collider class's support of "OnTransformChanged" before the
    // manager last switched it off.
    dynamic_array<uint8_t> m_ColliderMessageSupport;
    bool m_TransformMessagesEnabled;
    bool m_RebuildInterpolationList;

    // The write-back leaves out the transform notice to a body's own game
    // object while the body's answer (Physics2DWriteBackHearing) says no
    // component there hears it. Answers are keyed on the largest of the
    // component lists' version and m_WriteBackRowKey, a version renewed
    // whenever the support bits of "OnTransformChanged" during a write-back
    // may differ from those of the last one.
    uint64_t m_WriteBackRowKey;
    // The message's support version after the manager last switched it on
    // again with every bit as it was before; 0 when that is not known.
    uint64_t m_RestoredTransformVersion;
    // Whether the last write-back switched off the rigid bodies' handler.
    bool m_WriteBackRigidbodyOff;
    // While a write-back runs with the messages switched off as the last
    // one did: the message's support version then; 0 otherwise. Answers are
    // used only while the version has not moved.
    uint64_t m_WriteBackVersion;
};

// The one 2D world of the player: created by the settings' class start-up,
// destroyed by its clean-up. The getters answer null outside that span.
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();
Physics2DManager* GetPhysics2DManager();

// Creates the world (with the contact filter) and its ground body at the
// gravity; the manager is the one the module published. Nothing when the
// state exists.
void CreatePhysics2DState(const Vector2f& gravity);
void DestroyPhysics2DState();
// After a scene change: a world that holds at most one body, no joint and a
// bare ground body is made afresh at the settings' gravity.
void ResetPhysics2DWorldIfEmpty();

// Whether the contact filter lets two fixtures collide (rules: a pair
// without a dynamic body or a sensor never; a disabled collider never; the
// layer matrix; the ignored pairs).
bool Physics2DShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);

// The module: creates the manager and publishes it as IPhysics2D, and the
// reverse. RegisterPhysics2DModule enters both (and an empty second entry)
// in the engine's module lists once.
void RegisterPhysics2DModule();
void InitializePhysics2DModule();
void CleanupPhysics2DModule();
