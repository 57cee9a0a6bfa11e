/*
 * Steps a Box2D world at the fixed rate and carries its results into engine transforms. Simulate
 * saves the previous poses, steps the world, writes awake bodies back in depth order and then runs
 * the joint and contact hooks; Interpolate later places bodies by the time passed since that step.
 * The world and its ground body sit in one global state, while the manager is created separately
 * and linked to it in either order. Bodies are filed in lists by transform depth, and a flat copy
 * of those lists, the walk, is rebuilt when a change counter has moved. Version numbers decide
 * when cached answers may be reused.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Transform/TransformHierarchy.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
// Forwards to a free function, so code outside the world's own contact creation can ask the same
// question and get the same answer.
class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override
    {
        return Physics2DShouldCollide(fixtureA, fixtureB);
    }
};

// The world keeps bare pointers to the filter in here, so the world has to be destroyed before the
// state that holds it.
struct Physics2DState
{
    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;
    // A static body made together with the world. It counts as one in the world's body count,
    // which ResetPhysics2DWorldIfEmpty allows for.
    b2Body* groundBody = nullptr;
    ContactFilter2D filter;
};

Physics2DState* s_State = nullptr;
// Owned by the module functions below, not by the state: s_State->manager is a borrowed copy,
// filled in by whichever of the two is created second.
Physics2DManager* s_Manager = nullptr;
// Borrowed and possibly null. Without it no collider can be asked for its enabled flag, layer or
// instance ID, and the code below falls back accordingly.
Collider2DAccess* s_ColliderAccess = nullptr;
Physics2DStepHooks s_StepHooks;
// The library's own do-nothing listener, for a world without a contact layer.
b2ContactListener s_NoContactListener;

// Resolves the listener from the current hooks. The world stores the pointer it is given, so this
// has to be asked again and handed over whenever the hooks change.
b2ContactListener* CurrentContactListener()
{
    return s_StepHooks.contactListener != nullptr ? s_StepHooks.contactListener : &s_NoContactListener;
}
// Null means that the TimeManager supplies the times.
Physics2DTimeSource s_TimeSource = nullptr;

Physics2DTime TimeFromTimeManager()
{
    // With no time manager the step is 0.02 and both clocks stand at 0, so Interpolate sees no
    // time passed and holds interpolated bodies at the start of their blend.
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return Physics2DTime{0.02f, 0.0, 0.0, 1.0f};
    return Physics2DTime{time->GetFixedDeltaTime(), time->GetCurTime(), time->GetFixedTime(), time->GetInvDeltaTime()};
}

// Sets the world and the ground body together. Any earlier world must already be gone, because
// both pointers are simply overwritten.
void CreateWorld(Physics2DState& state, const Vector2f& gravity)
{
    // A NaN or infinite component would spread into the velocities of dynamic bodies in the first
    // step, so the whole vector is replaced, not just the bad component.
    b2Vec2 g(gravity.x, gravity.y);
    if (!g.IsValid())
        g.Set(0.0f, -9.81f);
    state.world = QUARN_NEW(b2World, kMemPhysics)(g);
    state.world->SetContactFilter(&state.filter);
    state.world->SetContactListener(CurrentContactListener());
    b2BodyDef ground;
    state.groundBody = state.world->CreateBody(&ground);
}

// Tells the engine objects first and deletes afterwards: the links are found by walking the
// library's own body and fixture lists, which are gone once the world is deleted.
void DestroyWorld(Physics2DState& state)
{
    if (state.world == nullptr)
        return;
    // Rigid bodies still holding bodies of this world forget them: the world
    // frees its bodies and joints itself.
    for (b2Body* body = state.world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // The ground body is created without user data, so the null check passes over it.
        if (Rigidbody2D* rigidbody = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
            rigidbody->ForgetBodyOfDestroyedWorld();
        // Colliders likewise forget their fixtures (each once: all of a
        // collider's fixtures sit on one body).
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            // A collider with three fixtures is met three times in this loop, but only the meeting
            // with its fixture 0 matches. HasFixtures comes first so that index 0 is read only
            // when it exists.
            Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
            if (collider != nullptr && collider->HasFixtures() && collider->GetFixtures()[0] == fixture)
                collider->ForgetFixturesOfDestroyedWorld();
        }
    }
    QUARN_DELETE(state.world, kMemPhysics);
    // Both pointers are cleared together, so the accessors report no world instead of a freed one
    // until CreateWorld runs again.
    state.world = nullptr;
    state.groundBody = nullptr;
}

// Gravity for a rebuilt world, read at the moment of the rebuild. The first world takes its
// gravity from the caller of CreatePhysics2DState.
Vector2f CurrentGravity()
{
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        return settings->GetGravity();
    return Vector2f(0.0f, -9.81f);
}

inline bool IsFiniteValue(float value)
{
    return std::isfinite(value);
}

// Rz(angle) as a quaternion.
inline Quaternionf RotationZ(float angle)
{
    // A quaternion holds half the angle: a quarter turn, pi/2, gives z and w of about 0.707 each.
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

inline Vector3f CurrentWorldPosition(Transform& transform)
{
    return transform.GetPosition();
}
}  // namespace

// ---------------------------------------------------------------------------
// Installable pieces

Collider2DAccess* GetCollider2DAccess()
{
    return s_ColliderAccess;
}

// Returns the previous access so that a caller can put it back. OrderedPair sorts by instance ID
// when an access is installed and by address when not, so install it before the first pair is
// ignored.
Collider2DAccess* SetCollider2DAccess(Collider2DAccess* access)
{
    Collider2DAccess* previous = s_ColliderAccess;
    s_ColliderAccess = access;
    return previous;
}

const Physics2DStepHooks& GetPhysics2DStepHooks()
{
    return s_StepHooks;
}

// The listener is pushed into a live world at once because Box2D holds its own pointer to it. The
// function hooks need no push, since Simulate reads them afresh in each step. With no world yet,
// CreateWorld picks the listener up later.
void SetPhysics2DStepHooks(const Physics2DStepHooks& hooks)
{
    s_StepHooks = hooks;
    if (s_State != nullptr && s_State->world != nullptr)
        s_State->world->SetContactListener(CurrentContactListener());
}

// Simulate and Interpolate both take their times from here, so an installed source drives the two
// together and their clocks cannot disagree.
Physics2DTime GetPhysics2DTime()
{
    return s_TimeSource != nullptr ? s_TimeSource() : TimeFromTimeManager();
}

// Passing null goes back to the TimeManager.
Physics2DTimeSource SetPhysics2DTimeSource(Physics2DTimeSource source)
{
    Physics2DTimeSource previous = s_TimeSource;
    s_TimeSource = source;
    return previous;
}

// ---------------------------------------------------------------------------
// The state

b2World* GetPhysics2DWorld()
{
    return s_State != nullptr ? s_State->world : nullptr;
}

b2Body* GetPhysics2DGroundBody()
{
    return s_State != nullptr ? s_State->groundBody : nullptr;
}

// Null unless both the state and the module's manager exist; a manager without a state is not
// found through here.
Physics2DManager* GetPhysics2DManager()
{
    return s_State != nullptr ? s_State->manager : nullptr;
}

// A second call does nothing, so the gravity given the first time stays in force.
void CreatePhysics2DState(const Vector2f& gravity)
{
    if (s_State != nullptr)
        return;
    s_State = QUARN_NEW(Physics2DState, kMemPhysics)();
    // May still be null here; InitializePhysics2DModule fills it in when the module comes up after
    // the state.
    s_State->manager = s_Manager;
    CreateWorld(*s_State, gravity);
}

void DestroyPhysics2DState()
{
    if (s_State == nullptr)
        return;
    // The world goes first, while the filter and the pointers inside the state are still alive.
    DestroyWorld(*s_State);
    s_State->manager = nullptr;
    QUARN_DELETE(s_State, kMemPhysics);
    s_State = nullptr;
}

// Replaces an unused world with a fresh one under the current gravity setting. World and ground
// body pointers fetched before the call are invalid after a reset, so callers must fetch them
// again.
void ResetPhysics2DWorldIfEmpty()
{
    if (s_State == nullptr || s_State->world == nullptr)
        return;
    b2World& world = *s_State->world;
    b2Body* ground = s_State->groundBody;
    // The ground body counts as one, so a count of 1 means that no other body is left. A locked
    // world is in the middle of a step and must not be deleted from inside it.
    if (world.GetBodyCount() > 1 || world.GetJointCount() != 0 || world.IsLocked())
        return;
    // Fixtures can hang on the ground body itself, which the body count does not show. They keep
    // the world in place too.
    if (ground != nullptr && (ground->GetFixtureList() != nullptr || ground->GetJointList() != nullptr))
        return;
    DestroyWorld(*s_State);
    CreateWorld(*s_State, CurrentGravity());
}

// Cheap library checks come first, then the collider's enabled state, its layer and last the
// ignored pairs. Layers and ignored pairs are consulted only when both fixtures carry a collider
// and an access is installed.
bool Physics2DShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const bool dynamicA = fixtureA->GetBody()->GetType() == b2_dynamicBody;
    const bool dynamicB = fixtureB->GetBody()->GetType() == b2_dynamicBody;
    // Two non-dynamic bodies are refused unless a sensor is involved: a solid kinematic fixture
    // against a static one stops here, while a kinematic sensor against the same fixture goes on
    // to the checks below.
    if (!dynamicA && !dynamicB && !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* colliderA = reinterpret_cast<Collider2D*>(fixtureA->GetUserData().pointer);
    Collider2D* colliderB = reinterpret_cast<Collider2D*>(fixtureB->GetUserData().pointer);
    Collider2DAccess* access = s_ColliderAccess;
    // With nothing to look up, the pair collides by default.
    if (colliderA == nullptr || colliderB == nullptr || access == nullptr)
        return true;
    if (!access->IsEnabled(*colliderA) || !access->IsEnabled(*colliderB))
        return false;
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
    {
        if (settings->GetIgnoreLayerCollision(access->GetLayer(*colliderA), access->GetLayer(*colliderB)))
            return false;
    }
    Physics2DManager* manager = GetPhysics2DManager();
    // Without a manager there is no list of ignored pairs, so nothing speaks against the contact.
    return manager == nullptr || !manager->IsCollisionIgnored(colliderA, colliderB);
}

// ---------------------------------------------------------------------------
// The module

void InitializePhysics2DModule()
{
    // A repeated call keeps the existing manager, whose lists may already hold bodies.
    if (s_Manager != nullptr)
        return;
    s_Manager = QUARN_NEW(Physics2DManager, kMemPhysics2D)();
    SetIPhysics2D(s_Manager);
    if (s_State != nullptr)
        s_State->manager = s_Manager;
}

namespace
{
void RegisteredPhysics2DModule()
{
}
}  // namespace

void CleanupPhysics2DModule()
{
    if (s_Manager == nullptr)
        return;
    // Another implementation may have been installed as the interface since; it is left alone.
    if (GetIPhysics2D() == s_Manager)
        SetIPhysics2D(nullptr);
    // Unlinked before the delete, because the state and its world may live on and would otherwise
    // hand out a freed manager.
    if (s_State != nullptr)
        s_State->manager = nullptr;
    QUARN_DELETE(s_Manager, kMemPhysics2D);
    s_Manager = nullptr;
}

// Each callback is registered only if it is absent, so calling this more than once adds nothing.
void RegisterPhysics2DModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.initializedModule.Contains(&InitializePhysics2DModule))
        callbacks.initializedModule.Register(&InitializePhysics2DModule);
    if (!callbacks.registeredModule.Contains(&RegisteredPhysics2DModule))
        callbacks.registeredModule.Register(&RegisteredPhysics2DModule);
    if (!callbacks.cleanupModule.Contains(&CleanupPhysics2DModule))
        callbacks.cleanupModule.Register(&CleanupPhysics2DModule);
}

// ---------------------------------------------------------------------------
// Physics2DManager

size_t Physics2DManager::PairHash::operator()(const std::pair<Collider2D*, Collider2D*>& pair) const
{
    // The two halves are mixed unevenly and the map compares pairs in order, so (a, b) and (b, a)
    // are different keys. Pairs have to go through OrderedPair before they are looked up.
    const size_t a = std::hash<const void*>()(pair.first);
    const size_t b = std::hash<const void*>()(pair.second);
    return a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
}

// The walk's list counter starts at the largest 64-bit value, so that the first UpdateWalk finds a
// mismatch and builds the walk.
Physics2DManager::Physics2DManager()
    : m_IgnoredPairs(32), m_Walk(kMemPhysics2D), m_WalkChanges(~uint64_t(0)), m_WalkComponents(0), m_WalkLayout(0), m_WalkBodies(0), m_ColliderClassIDs(kMemPhysics2D),
      m_ColliderMessageSupport(kMemPhysics2D),
      m_TransformMessagesEnabled(true),
      m_RebuildInterpolationList(true),
      m_WriteBackRowKey(0),
      m_RestoredTransformVersion(0),
      m_WriteBackRigidbodyOff(false),
      m_WriteBackVersion(0)
{
    // Collected once, so the collider classes must be registered before the manager is
    // constructed. SetTransformMessagesEnabled switches exactly the classes found here.
    dynamic_array<int32_t> derived(kMemTempAlloc);
    ClassRegistry::CollectDerivedClassIDs(CLASS_Collider2D, derived, true);
    for (int32_t classID : derived)
        m_ColliderClassIDs.push_back(classID);
}

Physics2DManager::~Physics2DManager()
{
    // The nodes are members of the rigid bodies, which can outlive the manager, so the lists let
    // go of them before the heads disappear.
    for (Physics2DList& list : m_DepthLists)
        list.Clear();
    m_InterpolationList.Clear();
}

void Physics2DManager::AddRigidbody(Rigidbody2D& body)
{
    Transform* transform = body.GetTransformPtr();
    // Depths beyond the last list share it: anything at depth kDepthListCount - 1 or deeper is
    // filed there. A body without a transform goes to list 0.
    const int32_t depth = transform != nullptr ? std::min(transform->GetDepth(), kDepthListCount - 1) : 0;
    m_DepthLists[depth].PushBack(body.GetDepthNode());
    body.SetDepthListIndex(depth);
    // The interpolation list is not touched now. The next write-back refills it in depth order,
    // and a new body joins it there if it interpolates.
    m_RebuildInterpolationList = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    // The nodes unlink themselves, so the body need not be looked for in any list.
    body.GetDepthNode().Unlink();
    body.GetInterpolationNode().Unlink();
    // -1 marks a body that is filed in no depth list.
    body.SetDepthListIndex(-1);
    m_RebuildInterpolationList = true;
}

// The list is circular with its head as the end mark, so counting visits each node. A depth out of
// range counts as empty.
size_t Physics2DManager::CountDepthList(int32_t depth) const
{
    if (depth < 0 || depth >= kDepthListCount)
        return 0;
    size_t count = 0;
    for (const Physics2DListNode* n = m_DepthLists[depth].head.next; n != &m_DepthLists[depth].head; n = n->next)
        ++count;
    return count;
}

size_t Physics2DManager::CountInterpolationList() const
{
    size_t count = 0;
    for (const Physics2DListNode* n = m_InterpolationList.head.next; n != &m_InterpolationList.head; n = n->next)
        ++count;
    return count;
}

// Gives a pair one order however it is passed in, so it needs a single map entry: instance IDs 12
// and 7 are stored as (7, 12) either way round.
std::pair<Collider2D*, Collider2D*> Physics2DManager::OrderedPair(Collider2D* a, Collider2D* b) const
{
    bool swap;
    if (s_ColliderAccess != nullptr)
        swap = s_ColliderAccess->GetInstanceID(*b) < s_ColliderAccess->GetInstanceID(*a);
    else
        swap = std::less<Collider2D*>()(b, a);
    return swap ? std::make_pair(b, a) : std::make_pair(a, b);
}

void Physics2DManager::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    // Null colliders and a collider paired with itself are turned away here, and
    // IsCollisionIgnored answers false for the same cases.
    if (a == nullptr || b == nullptr || a == b)
        return;
    const std::pair<Collider2D*, Collider2D*> key = OrderedPair(a, b);
    if (ignore)
        m_IgnoredPairs[key] = 1;
    else if (m_IgnoredPairs.erase(key) == 0)
        return;
    if (s_ColliderAccess != nullptr)
    {
        // Box2D asks the filter about new contacts and those flagged for filtering, so contacts
        // that already exist need this push to follow the changed answer.
        s_ColliderAccess->Refilter(*a);
        s_ColliderAccess->Refilter(*b);
    }
}

bool Physics2DManager::IsCollisionIgnored(Collider2D* a, Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    return m_IgnoredPairs.find(OrderedPair(a, b)) != m_IgnoredPairs.end();
}

// The keys are raw pointers. A collider has to be taken out before it is destroyed, or a later one
// at the same address would inherit its ignored pairs. The hash needs both colliders of a pair, so
// the whole map is searched.
void Physics2DManager::RemoveIgnoredPairsOf(Collider2D* collider)
{
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
    {
        if (it->first.first == collider || it->first.second == collider)
            it = m_IgnoredPairs.erase(it);
        else
            ++it;
    }
}

void Physics2DManager::SetTransformMessagesEnabled(bool enabled)
{
    // This is a flag, not a nesting count. The early return also protects the snapshot: a second
    // switch-off would record the bits as already off, and switching on would then give nothing
    // back.
    if (enabled == m_TransformMessagesEnabled)
        return;
    if (MessageHandler* handler = GetMessageHandlerPtr())
    {
        const int messageIndex = kOnTransformChanged.messageID;
        m_ColliderMessageSupport.resize_initialized(m_ColliderClassIDs.size(), 0);
        for (size_t i = 0; i < m_ColliderClassIDs.size(); ++i)
        {
            // Switching on gives a class back what it had: a collider class
            // without a handler of the message stays without one.
            if (!enabled)
                m_ColliderMessageSupport[i] = handler->HasMessage(m_ColliderClassIDs[i], messageIndex) ? 1 : 0;
            handler->SetMessageSupported(m_ColliderClassIDs[i], messageIndex,
                                         enabled && m_ColliderMessageSupport[i] != 0);
        }
    }
    m_TransformMessagesEnabled = enabled;
}

namespace
{
// The transform's world position and rotation; a root's are its local values,
// read straight from its record.
inline void ReadWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation)
{
    const TransformAccess access = transform.GetHierarchyAndIndex();
    if (access.hierarchy != nullptr && access.hierarchy->parentIndex[access.index] == -1)
    {
        const TransformTRS& trs = access.hierarchy->localTRS[access.index];
        position = Vector3f(trs.position[0], trs.position[1], trs.position[2]);
        rotation = Quaternionf(trs.rotation[0], trs.rotation[1], trs.rotation[2], trs.rotation[3]);
        return;
    }
    transform.GetPositionAndRotation(position, rotation);
}
}  // namespace

// Resolves once what the write-back would otherwise look up for each body. The three slot pointers
// lead into the hierarchy's arrays, so they hold only until the hierarchy layout changes. The
// rotation memo and the hearing answer start out blank.
Physics2DManager::WalkEntry Physics2DManager::MakeWalkEntry(Rigidbody2D& rigidbody, int32_t depth)
{
    WalkEntry entry{&rigidbody, rigidbody.GetBody(), rigidbody.GetCachedTransformPtr(), nullptr, nullptr, nullptr,
                    depth, Physics2DWriteBackRotation(), Physics2DWriteBackHearing()};
    if (entry.transform != nullptr)
    {
        const TransformAccess access = entry.transform->GetHierarchyAndIndex();
        TransformHierarchy* h = access.hierarchy;
        // Slots are handed out only for a root without children: the deep count includes the
        // transform itself, so a root with one child has 2 and keeps null slots.
        if (h != nullptr && h->parentIndex[access.index] == -1 && h->deepChildCount[access.index] == 1)
        {
            entry.trs = &h->localTRS[access.index];
            entry.changed = &h->changed[access.index];
            entry.changeMask = &h->changeMask[access.index];
        }
    }
    return entry;
}

// Takes x, y and the turn about z from the library body, and keeps the transform's own z and tilt.
// Both callers have checked that the body is enabled and awake.
void Physics2DManager::WriteBack(WalkEntry& entry)
{
    Transform* transform = entry.transform;
    if (transform == nullptr)
        return;
    Rigidbody2D& rigidbody = *entry.rigidbody;
    b2Body* body = entry.body;
    b2Vec2 position = body->GetPosition();
    float angle = body->GetAngle();
    if (!IsFiniteValue(position.x) || !IsFiniteValue(position.y) || !IsFiniteValue(angle))
    {
        // A pose that went non-finite in the step starts again at the origin
        // rather than spreading into the hierarchy.
        body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
        if (body->GetType() != b2_staticBody)
            body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!body->IsFixedRotation())
            body->SetAngularVelocity(0.0f);
        // Box2D joints carry impulses from one step to the next, and these may have gone
        // non-finite along with the pose.
        rigidbody.RecreateJointsOnBody();
        // Read again, because the values fetched at the top are the bad ones.
        position = body->GetPosition();
        angle = body->GetAngle();
    }

    Vector3f worldPosition;
    Quaternionf q;
    if (entry.trs != nullptr)
    {
        // Filled slots mean a childless root, whose local values are its world values.
        const TransformTRS& trs = *entry.trs;
        worldPosition = Vector3f(trs.position[0], trs.position[1], trs.position[2]);
        q = Quaternionf(trs.rotation[0], trs.rotation[1], trs.rotation[2], trs.rotation[3]);
    }
    else
    {
        ReadWorldPose(*transform, worldPosition, q);
    }
    // The rotation is a function of the transform's rotation and the body's
    // angle alone: the same bits in give the same bits out.
    Physics2DWriteBackRotation& memo = entry.rotation;
    Quaternionf rotation;
    // Compared by bits, not with ==, so 0 and -0 count as different inputs and a hit returns
    // exactly what a new calculation would.
    if (memo.valid && std::memcmp(&memo.input, &q, sizeof(q)) == 0 &&
        std::memcmp(&memo.angle, &angle, sizeof(angle)) == 0)
    {
        rotation = memo.output;
    }
    else
    {
        // Stored before the sign flip below, since the lookup compares with the rotation as the
        // transform holds it.
        memo.input = q;
        memo.angle = angle;
        // q and -q are the same rotation. Choosing the one with w >= 0 keeps theta between -pi and
        // pi.
        if (q.w < 0.0f)
            q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
        // theta is the turn about z already contained in q, and only the difference is applied in
        // front of it. With theta 0.5 and a body angle of 0.8, q is turned by another 0.3 about
        // the world's z axis and its tilt survives.
        const float theta = 2.0f * std::atan2(q.z, q.w);
        rotation = RotationZ(angle - theta) * q;
        memo.output = rotation;
        memo.valid = true;
    }
    const Vector3f newPosition(position.x, position.y, worldPosition.z);

    // Whether the notice would reach a component of the body's own game
    // object; with the collider classes and often the rigid bodies switched
    // off, mostly not. The answer is kept while the component lists and the
    // write-back's support bits stay as they were.
    bool notifySelf = true;
    // Nonzero only during Simulate's pass, and only if the messages were on beforehand. Without
    // it, or once the support bits have changed in mid-pass, notifySelf stays true and the full
    // notice goes out, so no listener is missed.
    if (m_WriteBackVersion != 0)
    {
        const MessageHandler* handler = GetMessageHandlerPtr();
        if (handler != nullptr && handler->GetSupportVersion(kOnTransformChanged.messageID) == m_WriteBackVersion)
        {
            Physics2DWriteBackHearing& hearing = entry.hearing;
            // One number stands for two inputs. This relies on a new version of either being
            // larger than both earlier ones, so that a change on either side raises the maximum.
            const uint64_t key = std::max(GameObject::GetComponentListsVersion(), m_WriteBackRowKey);
            if (hearing.key != key)
            {
                hearing.key = key;
                // Without a game object there are no components to check, and the answer stays on
                // the side of sending the notice.
                hearing.hears = true;
                if (GameObject* gameObject = transform->GetGameObjectPtr())
                {
                    hearing.hears = false;
                    const MessageSupportRow row = handler->GetSupportRow(kOnTransformChanged.messageID);
                    for (const ComponentPair& pair : gameObject->GetComponentContainer())
                    {
                        if (row.Has(pair.classID) && pair.component != nullptr)
                        {
                            hearing.hears = true;
                            break;
                        }
                    }
                }
            }
            notifySelf = hearing.hears;
        }
    }

    // The flag stays up for the write and the pose updates, so that the body's own transform
    // notice can be told from a move made elsewhere.
    rigidbody.SetWritingTransform(true);
    // A listener on the body's own object needs the full notice. Otherwise a childless root has
    // nobody to tell and its slots are written directly, and for the rest the descendants are
    // still notified, because their components may listen.
    if (notifySelf)
        transform->SetPositionAndRotationNotify(newPosition, rotation);
    else if (entry.trs != nullptr)
        Transform::SetRootLeafPositionAndRotation(*entry.trs, *entry.changed, *entry.changeMask, newPosition, rotation);
    else
        transform->SetPositionAndRotationNotifyDescendants(newPosition, rotation);
    // PoseC is the end of the latest step, which Interpolate works from; PoseB is what was last
    // written to the transform. Here they coincide.
    rigidbody.GetPoseC() = Physics2DPose{newPosition, rotation};
    rigidbody.GetPoseB() = Physics2DPose{newPosition, rotation};
    rigidbody.SetWritingTransform(false);
}

// The write-back of one body when the walk no longer matches the lists. It makes a fresh entry
// each time, trading the memo for up-to-date pointers.
void Physics2DManager::WriteBackOne(Rigidbody2D& rigidbody, bool rebuildInterpolationList)
{
    if (!rigidbody.IsBodyActive())
        return;
    rigidbody.FinishPendingMoves();
    if (rebuildInterpolationList && rigidbody.GetInterpolate() != Rigidbody2D::kInterpolateNone)
        m_InterpolationList.PushBack(rigidbody.GetInterpolationNode());
    if (rigidbody.GetBody()->IsAwake())
    {
        // Off the walk: the transform and its slots as they stand, no memo.
        WalkEntry entry = MakeWalkEntry(rigidbody, rigidbody.GetDepthListIndex());
        WriteBack(entry);
    }
}

// Carries on directly over the lists, from node n at the given depth and then through the deeper
// lists. A null n starts at the beginning of that depth.
void Physics2DManager::WriteBackFrom(int32_t depth, Physics2DListNode* n, bool rebuildInterpolationList)
{
    for (int32_t d = depth; d < kDepthListCount; ++d)
    {
        // When a list is finished, n is left at that list's head, so each deeper list has to set
        // its own start.
        Physics2DList& list = m_DepthLists[d];
        if (d != depth || n == nullptr)
            n = list.head.next;
        while (n != &list.head)
        {
            // A write-back may refile other bodies; step on first.
            Physics2DListNode* next = n->next;
            WriteBackOne(*n->owner, rebuildInterpolationList);
            n = next;
        }
    }
}

namespace
{
// Only a hint to the processor: a prefetch from an invalid address does not fault, so an entry
// whose body is null can be passed in.
inline void Prefetch(const void* address)
{
    __builtin_prefetch(address);
}

// How many bodies ahead the write-back reads what it will touch: the
// library body, the component's pose line and the transform's slots, all
// known from the walk's entry. Nothing here changes anything.
enum : size_t
{
    // With 500 bodies, index 0 reads ahead to entry 6, and indices 494 to 499 have nothing left to
    // read ahead.
    kAhead = 6,
};
}  // namespace

// Flattens the depth lists into an array with the pointers resolved. Each of the four counters
// guards something stored in it: the order of the bodies, the transforms and components, the
// hierarchy slots, and the library bodies.
void Physics2DManager::UpdateWalk()
{
    const uint64_t changes = Physics2DListNode::GetChanges();
    const uint64_t components = GameObject::GetComponentListsVersion();
    const uint64_t layout = TransformHierarchy::GetLayoutChanges();
    if (m_WalkChanges == changes && m_WalkComponents == components && m_WalkLayout == layout &&
        m_WalkBodies == Rigidbody2D::GetBodyChanges())
        return;
    // Built on the side because the old walk is still being read for its memos.
    dynamic_array<WalkEntry> walk(kMemTempAlloc);
    walk.reserve(m_Walk.size());
    for (int32_t depth = 0; depth < kDepthListCount; ++depth)
    {
        const Physics2DList& list = m_DepthLists[depth];
        for (const Physics2DListNode* n = list.head.next; n != &list.head; n = n->next)
        {
            WalkEntry entry = MakeWalkEntry(*n->owner, depth);
            const size_t at = walk.size();
            // Memos move over only when the same body stands at the same index. If a body is
            // inserted in front, those behind it shift and start blank, which costs a
            // recalculation but changes no result.
            if (at < m_Walk.size() && m_Walk[at].rigidbody == entry.rigidbody)
            {
                entry.rotation = m_Walk[at].rotation;
                entry.hearing = m_Walk[at].hearing;
            }
            walk.push_back(entry);
        }
    }
    m_Walk.resize_uninitialized(walk.size());
    // The bytes are copied as they are, so WalkEntry must remain trivially copyable. The check
    // avoids a memcpy with null pointers when there are no bodies.
    if (!walk.empty())
        std::memcpy(m_Walk.data(), walk.data(), walk.size() * sizeof(WalkEntry));
    // Building the entries may have renewed cached transforms, which moves
    // nothing counted here.
    m_WalkChanges = Physics2DListNode::GetChanges();
    m_WalkComponents = GameObject::GetComponentListsVersion();
    m_WalkLayout = TransformHierarchy::GetLayoutChanges();
    m_WalkBodies = Rigidbody2D::GetBodyChanges();
}

// Follows the walk for as long as it matches the lists, and hands the remaining bodies to
// WriteBackFrom as soon as something has been refiled.
void Physics2DManager::WriteBackAll(bool rebuildInterpolationList)
{
    UpdateWalk();

    WalkEntry* const walk = m_Walk.data();
    const size_t count = m_Walk.size();
    // The list counter as the pass expects it. It is moved forward for the pass's own appends to
    // the interpolation list, so any other difference means that a body was refiled.
    uint64_t changes = m_WalkChanges;
    for (size_t i = 0; i < count; ++i)
    {
        // Nothing changed the lists so far: every body ahead is still filed
        // where the array says.
        if (i + kAhead < count)
        {
            const WalkEntry& ahead = walk[i + kAhead];
            Prefetch(ahead.body);
            // With 64-byte cache lines, byte 63 lies in the following line unless the body starts
            // on a line boundary, so the first 64 bytes are covered either way.
            Prefetch(reinterpret_cast<const char*>(ahead.body) + 63);
            Prefetch(&ahead.rigidbody->GetPoseC());
            if (ahead.trs != nullptr)
            {
                Prefetch(ahead.trs);
                Prefetch(ahead.changed);
            }
        }

        WalkEntry& entry = walk[i];
        Rigidbody2D& rigidbody = *entry.rigidbody;
        // A notice sent by an earlier write-back may have moved transforms,
        // components or library bodies: the entry is brought up to date
        // first (the next step's walk is rebuilt).
        if (m_WalkComponents != GameObject::GetComponentListsVersion() ||
            m_WalkLayout != TransformHierarchy::GetLayoutChanges() || m_WalkBodies != Rigidbody2D::GetBodyChanges())
        {
            // The memo and the hearing answer are kept, as both compare their own inputs before
            // use. The walk's counters are not advanced, so the entries after this one are
            // refreshed as well.
            const WalkEntry fresh = MakeWalkEntry(rigidbody, entry.depth);
            entry.body = fresh.body;
            entry.transform = fresh.transform;
            entry.trs = fresh.trs;
            entry.changed = fresh.changed;
            entry.changeMask = fresh.changeMask;
        }
        // Remembers a refiling seen before the append below. The append moves the same counter,
        // and bringing the expected value up to date would otherwise hide it.
        bool moved = false;
        if (entry.body != nullptr && entry.body->IsEnabled())
        {
            // Pending moves are finished and the interpolation list is filled for sleeping bodies
            // too; only the transform write depends on being awake.
            rigidbody.FinishPendingMoves();
            if (rebuildInterpolationList && rigidbody.GetInterpolate() != Rigidbody2D::kInterpolateNone)
            {
                // The interpolation list's own change is expected.
                moved = Physics2DListNode::GetChanges() != changes;
                m_InterpolationList.PushBack(rigidbody.GetInterpolationNode());
                if (!moved)
                    changes = Physics2DListNode::GetChanges();
            }
            if (entry.body->IsAwake())
                WriteBack(entry);
        }
        if (moved || Physics2DListNode::GetChanges() != changes)
        {
            // The write-back refiled bodies: the rest goes as the pass over
            // the lists goes, from the node that followed this one before.
            const int32_t depth = walk[i].depth;
            // Goes on from the next body's own node, so it works even if the current body was the
            // one refiled. If the next body is filed deeper, or there is none, the pass resumes at
            // the start of the next depth.
            if (i + 1 < count && walk[i + 1].depth == depth)
                WriteBackFrom(depth, &walk[i + 1].rigidbody->GetDepthNode(), rebuildInterpolationList);
            else if (depth + 1 < kDepthListCount)
                WriteBackFrom(depth + 1, nullptr, rebuildInterpolationList);
            return;
        }
    }
}

// One fixed step. Old poses are saved before the write-back overwrites them, transform messages
// are off while it runs, and the hooks come last so that they find the transforms at their new
// poses.
void Physics2DManager::Simulate()
{
    b2World* world = GetPhysics2DWorld();
    // A locked world means that the call came from inside a step, for instance from a contact
    // callback; the nested step is refused.
    if (world == nullptr || world->IsLocked())
        return;
    const Physics2DTime time = GetPhysics2DTime();
    const float dt = time.fixedDeltaTime;

    // A body that enters this list during the write-back below comes through here for the first
    // time in the next step.
    for (Physics2DListNode* n = m_InterpolationList.head.next; n != &m_InterpolationList.head; n = n->next)
    {
        Rigidbody2D& rigidbody = *n->owner;
        if (!rigidbody.IsBodyActive())
            continue;
        if (rigidbody.GetInterpolate() != Rigidbody2D::kInterpolateNone)
        {
            // PoseC still holds the end of the previous step. Copied now, it becomes the start of
            // the blend once the write-back has stored the new end.
            rigidbody.GetPoseA() = rigidbody.GetPoseC();
            rigidbody.SetInterpolationPoseValid(true);
        }
        else
        {
            rigidbody.SetInterpolationPoseValid(false);
        }
    }

    int32_t velocityIterations = 8, positionIterations = 3;
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
    {
        velocityIterations = settings->GetVelocityIterations();
        positionIterations = settings->GetPositionIterations();
    }
    // A zero, negative or non-finite step leaves the world where it is, but the write-back and the
    // hooks still run.
    if (IsFiniteValue(dt) && dt > 0.0f)
        world->Step(dt, velocityIterations, positionIterations);

    // Both values are taken before the first switch, because switching changes what they report.
    const bool enabledBefore = m_TransformMessagesEnabled;
    const uint64_t versionBefore = TransformSupportVersion();
    SetTransformMessagesEnabled(false);
    // With every rigid body at the root of its hierarchy a write-back's
    // change notice reaches no rigid body but the one written, which ignores
    // its own write: the class's handler is left out of the pass, as the
    // interpolation does.
    bool allRoots = true;
    for (int32_t depth = 1; depth < kDepthListCount && allRoots; ++depth)
        allRoots = m_DepthLists[depth].IsEmpty();
    // With a rigid body below the roots the class stays switched on, since a child has to hear
    // that the write to its parent moved it.
    MessageHandler* messages = allRoots ? GetMessageHandlerPtr() : nullptr;
    const int transformMessage = kOnTransformChanged.messageID;
    const bool rigidbodyHears = messages != nullptr && messages->HasMessage(CLASS_Rigidbody2D, transformMessage);
    if (rigidbodyHears)
        messages->SetMessageSupported(CLASS_Rigidbody2D, transformMessage, false);
    // The support bits now follow from those before and the switches made:
    // when both are as last time, so are they, and the bodies' answers of
    // the last write-back hold.
    const uint64_t versionDuring = TransformSupportVersion();
    // The answers kept in the entries may be reused only if the messages were on, the bits are
    // those noted after the last restore, and Rigidbody2D is switched the same way as last time.
    // Otherwise a new key makes each entry ask again.
    if (!enabledBefore || versionBefore == 0 || versionBefore != m_RestoredTransformVersion ||
        rigidbodyHears != m_WriteBackRigidbodyOff)
        m_WriteBackRowKey = NextMessageRouteVersion();
    m_WriteBackRigidbodyOff = rigidbodyHears;
    // Zero turns the shortcut in WriteBack off, so that each write sends the full notice.
    m_WriteBackVersion = enabledBefore ? versionDuring : 0;
    const bool rebuild = m_RebuildInterpolationList;
    // Emptied just before the pass that refills it; the pass appends in depth order, so parents
    // precede children in Interpolate too.
    if (rebuild)
        m_InterpolationList.Clear();
    WriteBackAll(rebuild);
    m_RebuildInterpolationList = false;
    m_WriteBackVersion = 0;
    // Read before anything is switched back on: if it equals versionDuring, no callback changed
    // the bits during the pass.
    const uint64_t versionAfterWrites = TransformSupportVersion();
    if (rigidbodyHears)
        messages->SetMessageSupported(CLASS_Rigidbody2D, transformMessage, true);
    SetTransformMessagesEnabled(true);
    // The write-back's answers rest on the bits before it (a new key above
    // when those were not known to be the last write-back's).
    NoteTransformMessagesRestored(enabledBefore, versionBefore, versionAfterWrites == versionDuring ? versionDuring : 0);

    if (s_StepHooks.breakJoints != nullptr)
        s_StepHooks.breakJoints();
    if (s_StepHooks.processContacts != nullptr)
    {
        // Objects must not vanish while the hook goes through the contacts. The earlier value is
        // put back instead of false, so a block set by a caller stays in force.
        const bool wasBlocked = IsImmediateDestroyBlocked();
        SetImmediateDestroyBlocked(true);
        s_StepHooks.processContacts();
        SetImmediateDestroyBlocked(wasBlocked);
    }
}

// Writes in-between poses to the transforms alone. The library bodies and PoseC are left as the
// step made them, so the next step does not start from an interpolated pose.
void Physics2DManager::Interpolate()
{
    if (m_InterpolationList.IsEmpty())
        return;
    const bool enabledBefore = m_TransformMessagesEnabled;
    const uint64_t versionBefore = TransformSupportVersion();
    SetTransformMessagesEnabled(false);
    MessageHandler* handler = GetMessageHandlerPtr();
    const int messageIndex = kOnTransformChanged.messageID;
    // Unlike in Simulate, the class is switched off even when bodies are nested, so that no rigid
    // body takes an in-between pose for a move.
    const bool rigidbodySupported = handler != nullptr && handler->HasMessage(CLASS_Rigidbody2D, messageIndex);
    if (handler != nullptr)
        handler->SetMessageSupported(CLASS_Rigidbody2D, messageIndex, false);
    const uint64_t versionDuring = TransformSupportVersion();

    const Physics2DTime time = GetPhysics2DTime();
    // In double: after hours of play single-precision times lose a good part
    // of a step.
    const float delta = static_cast<float>(time.currentTime - time.fixedTime);
    const float dt = time.fixedDeltaTime;
    // With a step of 0.02 and 0.015 passed, the ratio is 0.75. A late frame with a ratio of 1.6 is
    // capped at 1 for interpolation, while extrapolation uses the uncapped delta.
    const float ratio = delta / dt;
    const float alpha = std::min(ratio, 1.0f);

    for (Physics2DListNode* n = m_InterpolationList.head.next; n != &m_InterpolationList.head; n = n->next)
    {
        Rigidbody2D& rigidbody = *n->owner;
        // Bodies that are asleep or have no saved start pose keep the transform they were last
        // given.
        if (!rigidbody.IsBodyActive() || rigidbody.GetInterpolate() == Rigidbody2D::kInterpolateNone ||
            !rigidbody.IsInterpolationPoseValid() || !rigidbody.GetBody()->IsAwake())
            continue;
        Transform* transform = rigidbody.GetTransformPtr();
        if (transform == nullptr)
            continue;
        b2Body* body = rigidbody.GetBody();
        const Physics2DPose& a = rigidbody.GetPoseA();
        const Physics2DPose& c = rigidbody.GetPoseC();
        Vector3f position;
        Quaternionf rotation;
        if (rigidbody.GetInterpolate() == Rigidbody2D::kExtrapolate)
        {
            b2Vec2 velocity = body->GetLinearVelocity();
            if (rigidbody.IsLinearMovePending())
                velocity.Set(rigidbody.GetSavedLinearVelocity().x, rigidbody.GetSavedLinearVelocity().y);
            position = Vector3f(c.position.x + delta * velocity.x, c.position.y + delta * velocity.y, 0.0f);
            const float omega = body->GetAngularVelocity();
            // Slower turns than this reuse the rotation of the last step unchanged.
            if (std::fabs(omega) > 1e-5f)
            {
                rotation = RotationZ(omega * delta) * c.rotation;
                // The product is brought back to unit length, and a length near zero yields the
                // default quaternion instead of a division by almost nothing.
                const float length = Magnitude(rotation);
                rotation = length < 1e-5f ? Quaternionf() : rotation / length;
            }
            else
            {
                rotation = c.rotation;
            }
        }
        else
        {
            // A current time before the last step holds the body at PoseA. With t = 0.75, an x
            // going from 2 to 4 is drawn at 3.5.
            const float t = ratio < 0.0f ? 0.0f : alpha;
            position = Vector3f(t * c.position.x + (1.0f - t) * a.position.x,
                                t * c.position.y + (1.0f - t) * a.position.y, 0.0f);
            rotation = Slerp(a.rotation, c.rotation, t);
        }
        // Both branches leave z at 0. The transform's own z is put back here, as the simulation
        // knows only x and y.
        position.z = CurrentWorldPosition(*transform).z;
        rigidbody.SetWritingTransform(true);
        transform->SetPositionAndRotationNotify(position, rotation);
        rigidbody.GetPoseB() = Physics2DPose{position, rotation};
        rigidbody.SetWritingTransform(false);
    }

    const uint64_t versionAfterWrites = TransformSupportVersion();
    // Restores what was found at the start, so a class that was already switched off stays off.
    if (handler != nullptr)
        handler->SetMessageSupported(CLASS_Rigidbody2D, messageIndex, rigidbodySupported);
    SetTransformMessagesEnabled(true);
    // Switched on again as it was: the write-back's answers still hold when
    // they held before it.
    NoteTransformMessagesRestored(enabledBefore, versionBefore == m_RestoredTransformVersion ? versionBefore : 0,
                                  versionAfterWrites == versionDuring ? versionDuring : 0);
}

uint64_t Physics2DManager::TransformSupportVersion() const
{
    const MessageHandler* handler = GetMessageHandlerPtr();
    // Zero stands for no handler, and the callers treat it as an unknown version that never allows
    // reuse.
    return handler != nullptr ? handler->GetSupportVersion(kOnTransformChanged.messageID) : 0;
}

// Notes the version reached after the switches, for the next Simulate or Interpolate to compare
// with what it finds. Zero makes the next write-back ask for its answers anew.
void Physics2DManager::NoteTransformMessagesRestored(bool enabledBefore, uint64_t versionBefore, uint64_t versionDuring)
{
    // The switches give back every bit they took when the messages were on
    // before and nothing else changed the bits while they were off; only
    // then are the bits as they were at versionBefore.
    if (enabledBefore && versionBefore != 0 && versionDuring != 0)
        m_RestoredTransformVersion = TransformSupportVersion();
    else
        m_RestoredTransformVersion = 0;
}

// The contact layer's slot: the script Collision2D of a contact record.
ScriptingObjectPtr Physics2DManager::CreateScriptCollision2D(const void* collisionRecord)
{
    return CreateScriptCollision2DOfRecord(collisionRecord);
}

// The query slots (5 to 9) live with the queries, in Physics2DQuerySlots.cpp.
