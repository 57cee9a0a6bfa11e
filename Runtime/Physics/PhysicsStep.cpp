// The running side of the physics manager: the fixed step (deferred
// messages, previous poses, simulate and fetch, write-back by depth, message
// dispatch), the kit's reports turned into records, the pose restore and
// the interpolation between steps, and the trigger-pair bookkeeping.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/Services/TimeManager.h"

using namespace physx;

namespace
{
// Depths 0 to 62 have a bucket each; bucket 63 also takes everything deeper.
constexpr int32_t kDepthBucketCount = 64;
// These bits are used both for the status of a trigger pair and for the events of a contact pair.
// One contact record may carry several of them, so records are tested with & and triggers with ==.
constexpr int32_t kStatusFound = PxPairFlag::eNOTIFY_TOUCH_FOUND;
constexpr int32_t kStatusPersists = PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
constexpr int32_t kStatusLost = PxPairFlag::eNOTIFY_TOUCH_LOST;

// One reported trigger change, kept until the dispatch. It names colliders, not shapes, because a
// removed shape can no longer be asked for its userData.
struct TriggerEvent
{
    int32_t status;
    Collider* trigger;
    Collider* other;
};

struct TriggerPair
{
    // An erased pair stays in its map until EraseQueued runs at the end of the step; code that
    // walks the maps must skip it.
    bool erased = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// The trigger's shape comes first and the other shape second; HasShapes and onTrigger rely on that
// order. The shapes serve as addresses only and may already be gone.
typedef std::pair<const PxShape*, const PxShape*> ShapePairKey;
typedef std::map<ShapePairKey, TriggerPair> TriggerPairMap;

// Everything the step gathers and the lists it walks. The kit's callbacks fill the event lists
// during the fetch, and DispatchEvents empties them afterwards.
struct StepState
{
    // A body is in at most one bucket, and its own depth-bucket value says which, with -1 for
    // none.
    std::vector<Rigidbody*> depthBuckets[kDepthBucketCount];
    std::vector<Rigidbody*> interpolated;
    // Pointers to messages owned elsewhere; a message must be unlinked with RemoveDeferredMessage
    // before it goes away.
    std::vector<DeferredPhysicsMessage*> deferred;
    std::vector<TriggerEvent> triggerEvents;
    // The records are owned by this list until DispatchEvents takes them over or ClearStepRecords
    // deletes them.
    std::vector<CollisionRecord*> collisions;
    // Ids rather than pointers, so a joint destroyed before its turn is simply not found.
    std::vector<InstanceID> brokenJoints;
    // Pairs here get a stay message each step. Pairs in plainPairs are only remembered, so that an
    // exit can be matched or the pair be copied over later.
    TriggerPairMap stayPairs;
    TriggerPairMap plainPairs;
    std::vector<ShapePairKey> stayErase;
    std::vector<ShapePairKey> plainErase;
    bool transformMessagesEnabled = true;
    float smoothedFrameTime = 0.0f;
};

StepState& State()
{
    static StepState s_State;
    return s_State;
}

Rigidbody* BodyOfActor(const PxRigidActor* actor)
{
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

// The component that answers for a collider: its body if it has one, otherwise the collider
// itself.
Component* BodyOrCollider(Collider* collider)
{
    if (collider == nullptr)
        return nullptr;
    if (Rigidbody* body = collider->GetRigidbody())
        return body;
    return collider;
}

bool WantsTriggerStay(const Component* component)
{
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && (gameObject->GetMessageInterest() & kInterestTriggerStay) != 0;
}

// Only the first mark queues the key, so a pair ended twice in one step is queued once. The entry
// itself is kept, which leaves iterators over the map valid.
void MarkErased(TriggerPairMap& map, std::vector<ShapePairKey>& eraseList, const ShapePairKey& key)
{
    auto it = map.find(key);
    if (it == map.end() || it->second.erased)
        return;
    it->second.erased = true;
    eraseList.push_back(key);
}

void SendToComponent(Component* receiver, const MessageIdentifier& message, Collider* argument)
{
    if (receiver == nullptr || receiver->GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    data.SetObject(argument, CLASS_Collider);
    receiver->SendMessage(message, data);
}

// The message to a (argument b), to b's body (argument a), and to the
// colliders themselves where they sit on other game objects than their
// bodies.
void SendTriggerMessage(Collider* a, Collider* b, const MessageIdentifier& message)
{
    Component* A = BodyOrCollider(a);
    Component* B = BodyOrCollider(b);
    // Without a body B is b itself, so these two sends already reach both sides.
    SendToComponent(a, message, b);
    SendToComponent(B, message, a);
    // Needed only for a compound body. With b on a child of its body's object, the send above
    // reached the body's object, and the child hears of it only if b is a trigger.
    if (B != nullptr && b != nullptr && B->GetGameObjectPtr() != b->GetGameObjectPtr() && b->GetIsTrigger())
        SendToComponent(b, message, a);
    // The mirror case: a has had its message, and its body is told as well when it sits on another
    // object.
    if (A != nullptr && a != nullptr && A->GetGameObjectPtr() != a->GetGameObjectPtr())
        SendToComponent(A, message, b);
}

// Sends to both sides of the contact, each time to the body or, without one, to the collider.
void SendCollisionMessage(CollisionRecord& record, const MessageIdentifier& message)
{
    for (int side = 0; side < 2; ++side)
    {
        Component* receiver = record.bodies[side] != nullptr ? static_cast<Component*>(record.bodies[side])
                                                             : static_cast<Component*>(record.colliders[side]);
        if (receiver == nullptr || receiver->GetGameObjectPtr() == nullptr)
            continue;
        // Both receivers share one record, so the side is set just before each send. The data is
        // valid only during the message, as the record is deleted once all have been sent.
        record.flipped = side == 1;
        MessageData data;
        data.SetPointer(&record, kMessageParameterCollision);
        receiver->SendMessage(message, data);
    }
}

// Tells whether both colliders still own the shapes the pair was recorded with. A collider that
// rebuilt its shape no longer matches.
bool HasShapes(const ShapePairKey& key, const TriggerPair& pair)
{
    return pair.trigger != nullptr && pair.other != nullptr && pair.trigger->GetShape() == key.first &&
           pair.other->GetShape() == key.second;
}

// Sends the step's messages in a fixed order: trigger enters and exits, trigger stays, collisions,
// broken joints. Receivers run arbitrary code, so each list is swapped out or copied before it is
// walked.
void DispatchEvents()
{
    StepState& state = State();
    const bool wasBlocked = IsImmediateDestroyBlocked();
    // The lists hold raw collider and body pointers, so immediate destruction by a receiver has to
    // wait. The former setting is put back at the end, which keeps nested use intact.
    SetImmediateDestroyBlocked(true);

    std::vector<TriggerEvent> events;
    events.swap(state.triggerEvents);
    for (const TriggerEvent& event : events)
    {
        // A collider that has lost its shape since the report is skipped, and its partner gets no
        // message either.
        if (event.trigger == nullptr || event.other == nullptr || event.trigger->GetShape() == nullptr ||
            event.other->GetShape() == nullptr)
            continue;
        const ShapePairKey key(event.trigger->GetShape(), event.other->GetShape());
        if (event.status == kStatusLost)
        {
            // The pair may be in both maps after CopyToStay, so both are marked.
            MarkErased(state.stayPairs, state.stayErase, key);
            MarkErased(state.plainPairs, state.plainErase, key);
            SendTriggerMessage(event.trigger, event.other, kOnTriggerExit);
        }
        else if (event.status == kStatusFound)
        {
            // Interest in stay messages is read when the pair begins. If it arises later,
            // AddStayPairsForCollider or AddStayPairsForRigidbody has to copy the pair over.
            const bool stay = WantsTriggerStay(event.trigger) || WantsTriggerStay(event.other) ||
                              WantsTriggerStay(event.other->GetRigidbody()) ||
                              WantsTriggerStay(event.trigger->GetRigidbody());
            TriggerPair& pair = (stay ? state.stayPairs : state.plainPairs)[key];
            // Cancels an erase still pending for the same key. A pair lost and found again in one
            // step is queued for removal, but EraseQueued then leaves it alone.
            pair.erased = false;
            pair.trigger = event.trigger;
            pair.other = event.other;
            SendTriggerMessage(event.trigger, event.other, kOnTriggerEnter);
        }
    }

    // A copy: a receiver may start or end pairs.
    std::vector<std::pair<ShapePairKey, TriggerPair>> stays(state.stayPairs.begin(), state.stayPairs.end());
    for (const auto& [key, pair] : stays)
    {
        // Looked up again in the live map, because an earlier receiver in this loop may have ended
        // the pair. A pair that began in this step is included, so it gets enter and stay in the
        // same step.
        auto it = state.stayPairs.find(key);
        if (it == state.stayPairs.end() || it->second.erased)
            continue;
        // A pair whose shapes were replaced is retired without a stay message.
        if (!HasShapes(key, it->second))
        {
            MarkErased(state.stayPairs, state.stayErase, key);
            continue;
        }
        SendTriggerMessage(pair.trigger, pair.other, kOnTriggerStay);
    }

    std::vector<CollisionRecord*> records;
    records.swap(state.collisions);
    for (CollisionRecord* record : records)
    {
        // The bits are tested one by one, so a record with several events sends several messages:
        // enter, then exit, then stay.
        if ((record->events & kStatusFound) != 0)
            SendCollisionMessage(*record, kOnCollisionEnter);
        if ((record->events & kStatusLost) != 0)
            SendCollisionMessage(*record, kOnCollisionExit);
        if ((record->events & kStatusPersists) != 0)
            SendCollisionMessage(*record, kOnCollisionStay);
    }
    // Deleted only after the last message, so no record goes away while others are still being
    // sent.
    for (CollisionRecord* record : records)
        delete record;

    // Broken joints: their force first, then the message and the joint's end.
    std::vector<InstanceID> broken;
    broken.swap(state.brokenJoints);
    for (InstanceID id : broken)
    {
        Quarn::Joint* joint = dynamic_cast<Quarn::Joint*>(Object::IDToPointer(id));
        if (joint != nullptr && joint->IsActive())
        {
            // The forces of all broken joints are read before the first message, since a receiver
            // could change or destroy another joint of the list. The stored magnitude is what the
            // message carries later.
            Vector3f linear, angular;
            joint->GetConstraintForce(linear, angular);
            joint->SetBreakMagnitude(Magnitude(linear));
        }
    }
    for (InstanceID id : broken)
    {
        Quarn::Joint* joint = dynamic_cast<Quarn::Joint*>(Object::IDToPointer(id));
        // An earlier joint's receiver may have destroyed this one; its id then finds nothing.
        if (joint == nullptr)
            continue;
        if (joint->IsActive())
        {
            MessageData data;
            data.SetFloat(joint->GetBreakMagnitude());
            joint->SendMessage(kOnJointBreak, data);
        }
        // The message just sent may have destroyed the joint, so the pointer is fetched anew
        // before use.
        joint = dynamic_cast<Quarn::Joint*>(Object::IDToPointer(id));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // The block is lifted for this one call, as the joint itself has to be destroyed at
            // once, and set again before the next receiver runs.
            SetImmediateDestroyBlocked(false);
            DestroyObjectWithChecks(joint);
            SetImmediateDestroyBlocked(true);
        }
    }

    SetImmediateDestroyBlocked(wasBlocked);
}

// Removes the queued keys that are still marked. A key whose pair was found again has its mark
// cleared and stays in the map.
void EraseQueued(TriggerPairMap& map, std::vector<ShapePairKey>& eraseList)
{
    for (const ShapePairKey& key : eraseList)
    {
        auto it = map.find(key);
        if (it != map.end() && it->second.erased)
            map.erase(it);
    }
    eraseList.clear();
}

void LogDeferredMessages()
{
    StepState& state = State();
    std::vector<DeferredPhysicsMessage*> messages;
    // Taken out of the shared list first, so a message added while logging waits for the next
    // step.
    messages.swap(state.deferred);
    for (DeferredPhysicsMessage* message : messages)
    {
        // Unlinked before it is logged, so the same message can be queued again later.
        message->linked = false;
        Object* object = Object::IDToPointer(message->object);
        std::string text = message->text;
        const std::string location = object != nullptr ? FormatHierarchyPath(object) : std::string();
        if (!location.empty())
            text += " " + location;
        LogOnce(text, message->warning ? kLogModeWarning : kLogModeError, message->object);
    }
}

// Copies the simulated poses to the transforms, from shallow bodies to deep ones. A parent written
// after its child would carry the child away from the pose it had just been given.
void WriteBack()
{
    StepState& state = State();
    // While this is off, AreTransformMessagesEnabled lets other code tell these writes from moves
    // made elsewhere. It must be on again before the receivers in DispatchEvents run.
    PhysicsManager::SetTransformMessagesEnabled(false);
    for (int32_t depth = 0; depth < kDepthBucketCount; ++depth)
    {
        // A copy: a message receiver may add or remove bodies.
        const std::vector<Rigidbody*> bodies = state.depthBuckets[depth];
        for (Rigidbody* body : bodies)
        {
            PxRigidDynamic* actor = body->GetActor();
            // A sleeping body has not moved, so its transform is left as it is and no change is
            // announced.
            if (actor == nullptr || actor->isSleeping())
                continue;
            // Applied before the pose is read, so the transform receives the constrained pose.
            if (body->GetConstraints() != 0)
                body->ApplyConstraints();
            if (body->IsPoseFromTransform())
                continue;
            Transform* transform = body->GetTransformPtr();
            if (transform == nullptr)
                continue;
            const PxTransform pose = actor->getGlobalPose();
            transform->SetPositionAndRotationNotify(FromPx(pose.p), FromPx(pose.q));
            GameObject* gameObject = body->GetGameObjectPtr();
            if (gameObject != nullptr && (gameObject->GetMessageInterest() & 0x20u) != 0)
            {
                // The message carries the address of this local, so a receiver must not keep the
                // pointer.
                Vector3f velocity = FromPx(actor->getLinearVelocity());
                MessageData data;
                data.SetPointer(&velocity, kMessageParameterVelocityChange);
                body->SendMessage(kOnDidVelocityChange, data);
            }
        }
    }
    PhysicsManager::SetTransformMessagesEnabled(true);
}

// Marks matching pairs in both maps but erases nothing, so it can be called from a message
// receiver while a step is being dispatched.
void RemovePairsWhere(bool (*match)(const TriggerPair&, const void*), const void* what)
{
    StepState& state = State();
    for (auto& [map, eraseList] : {std::pair<TriggerPairMap*, std::vector<ShapePairKey>*>{&state.plainPairs, &state.plainErase},
                                   {&state.stayPairs, &state.stayErase}})
    {
        for (auto& [key, pair] : *map)
        {
            if (!pair.erased && match(pair, what))
            {
                pair.erased = true;
                eraseList->push_back(key);
            }
        }
    }
}

bool PairHasCollider(const TriggerPair& pair, const void* collider)
{
    return pair.trigger == collider || pair.other == collider;
}

// Compares with the body each collider reports now, so it has to run before the colliders are
// detached from that body.
bool PairHasBody(const TriggerPair& pair, const void* body)
{
    return (pair.trigger != nullptr && pair.trigger->GetRigidbody() == body) ||
           (pair.other != nullptr && pair.other->GetRigidbody() == body);
}

// Leaves the plain entry in place. No stay is sent twice, because only stayPairs is walked for
// stay messages.
void CopyToStay(bool (*match)(const TriggerPair&, const void*), const void* what)
{
    StepState& state = State();
    for (const auto& [key, pair] : state.plainPairs)
    {
        if (!pair.erased && match(pair, what))
            state.stayPairs[key] = pair;
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Lists

bool PhysicsManager::AreTransformMessagesEnabled()
{
    return State().transformMessagesEnabled;
}

void PhysicsManager::SetTransformMessagesEnabled(bool enabled)
{
    // A plain flag and not a counter: an inner off and on pair leaves messages enabled for the
    // outer one as well.
    State().transformMessagesEnabled = enabled;
}

void PhysicsManager::SetRigidbodyDepth(int32_t depth, Rigidbody& body)
{
    // Depth 63 already logs the error although its bucket exists; 70 logs and goes to 63 too.
    // Bodies in that bucket are written in the order they were added, whatever their true depth.
    if (depth >= kDepthBucketCount - 1)
    {
        LogFormat(kLogModeError, body.GetInstanceID(),
                  "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthBucketCount - 1;
    }
    depth = std::max(depth, 0);
    // Leaves the old bucket first, so a body is not written back twice after its depth changes.
    RemoveFromDepthList(body);
    State().depthBuckets[depth].push_back(&body);
    body.SetDepthBucket(depth);
}

void PhysicsManager::RemoveFromDepthList(Rigidbody& body)
{
    const int32_t bucket = body.GetDepthBucket();
    // A body in no list has bucket -1 and returns here, so removing it twice does nothing.
    if (bucket < 0 || bucket >= kDepthBucketCount)
        return;
    std::vector<Rigidbody*>& list = State().depthBuckets[bucket];
    list.erase(std::remove(list.begin(), list.end(), &body), list.end());
    body.SetDepthBucket(-1);
}

void PhysicsManager::AddInterpolatedBody(Rigidbody& body)
{
    std::vector<Rigidbody*>& list = State().interpolated;
    // Adding a body again is ignored, so callers need not track whether it is already listed.
    if (std::find(list.begin(), list.end(), &body) == list.end())
        list.push_back(&body);
}

void PhysicsManager::RemoveInterpolatedBody(Rigidbody& body)
{
    std::vector<Rigidbody*>& list = State().interpolated;
    list.erase(std::remove(list.begin(), list.end(), &body), list.end());
}

void PhysicsManager::AddDeferredMessage(DeferredPhysicsMessage& message)
{
    // A message already waiting is not queued twice, however often its owner raises it.
    if (message.linked)
        return;
    message.linked = true;
    State().deferred.push_back(&message);
}

void PhysicsManager::RemoveDeferredMessage(DeferredPhysicsMessage& message)
{
    // The message's own flag is asked first: an object destroyed on the
    // delete thread reaches here with nothing linked, and must not read the
    // list the main thread's step swaps.
    if (!message.linked)
        return;
    std::vector<DeferredPhysicsMessage*>& list = State().deferred;
    list.erase(std::remove(list.begin(), list.end(), &message), list.end());
    message.linked = false;
}

void PhysicsManager::AddStayPairsForCollider(Collider* collider)
{
    CopyToStay(&PairHasCollider, collider);
}

void PhysicsManager::AddStayPairsForRigidbody(Rigidbody* body)
{
    CopyToStay(&PairHasBody, body);
}

void PhysicsManager::RemoveTriggerPairsOfCollider(Collider* collider)
{
    RemovePairsWhere(&PairHasCollider, collider);
}

void PhysicsManager::RemoveTriggerPairsOfRigidbody(Rigidbody* body)
{
    RemovePairsWhere(&PairHasBody, body);
}

void PhysicsManager::ClearStepRecords()
{
    StepState& state = State();
    state.triggerEvents.clear();
    // The records are owned here, so they are deleted before their pointers are dropped.
    for (CollisionRecord* record : state.collisions)
        delete record;
    state.collisions.clear();
    state.brokenJoints.clear();
    state.stayPairs.clear();
    state.plainPairs.clear();
    state.stayErase.clear();
    state.plainErase.clear();
}

// ---------------------------------------------------------------------------
// The step

void PhysicsFixedStep(float deltaTime)
{
    // Comes before the scene check, so waiting messages are logged even when there is nothing to
    // simulate.
    LogDeferredMessages();
    PxScene* scene = GetPxScene();
    if (GetPxPhysics() == nullptr || scene == nullptr)
        return;
    // Saves where each interpolated body stands before the step; InterpolateBodiesAt later blends
    // from here to the new pose. After the simulate call this pose would be lost.
    for (Rigidbody* body : State().interpolated)
    {
        PhysicsInterpolationRecord* record = body->GetInterpolationRecord();
        if (record == nullptr)
            continue;
        // Makes the record usable again. A record with reset set is skipped by the interpolation
        // until a fixed step has passed here.
        record->reset = 0;
        if (body->GetInterpolation() == Rigidbody::kInterpolate)
        {
            record->position = body->GetPosition();
            record->rotation = body->GetRotation();
        }
    }
    // Written this way round so that NaN ends the step as well as zero and negative times.
    if (!(deltaTime > 0.0f))
        return;
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    // With no dynamic body there is nothing to move, so the step is skipped unless the visual
    // debugger wants to see it. No events are dispatched then either.
    if (stats.nbDynamicBodies == 0 && !IsVisualDebuggerConnected())
        return;
    CompletionTask& completion = GetPhysicsCompletionTask();
    completion.Prepare(*scene);
    scene->simulate(deltaTime, &completion);
    // The simulate call takes its own reference on the completion task. Dropping the caller's lets
    // the task run when the simulation is done; without this line the wait below would not end.
    completion.removeReference();
    completion.WaitHelping();
    // The kit calls onTrigger, onContact and onConstraintBreak from inside this call, so the event
    // lists are complete when it returns.
    scene->fetchResults(true);
    // Poses go out before messages, so receivers see the transforms of the finished step.
    WriteBack();
    DispatchEvents();
    StepState& state = State();
    // Comes last, because the dispatch still looks at the erased marks and may add more of them.
    EraseQueued(state.stayPairs, state.stayErase);
    EraseQueued(state.plainPairs, state.plainErase);
}

void PhysicsManager::SimulateFixedStep()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step length is 0, and the step returns before simulating.
    PhysicsFixedStep(time != nullptr ? time->GetFixedDeltaTime() : 0.0f);
}

// Puts the simulated poses back over those InterpolateBodiesAt left in the transforms, so that
// they agree with the kit again. Sleeping bodies are skipped, as they are there.
void PhysicsManager::RestoreSimulatedPoses()
{
    // Walks a copy, since a change to a transform can run code that adds or removes interpolated
    // bodies.
    for (Rigidbody* body : std::vector<Rigidbody*>(State().interpolated))
    {
        PxRigidDynamic* actor = body->GetActor();
        Transform* transform = body->GetTransformPtr();
        if (actor == nullptr || transform == nullptr || actor->isSleeping())
            continue;
        const PxTransform pose = actor->getGlobalPose();
        SetTransformMessagesEnabled(false);
        transform->SetPositionAndRotationNotify(FromPx(pose.p), FromPx(pose.q));
        SetTransformMessagesEnabled(true);
    }
}

void PhysicsManager::InterpolateBodies()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr || State().interpolated.empty())
        return;
    // The time passed since the last fixed step. With steps of 0.02 and a frame 0.005 after the
    // last one, d is 0.005.
    InterpolateBodiesAt(static_cast<float>(time->GetCurTime() - time->GetFixedTime()), time->GetFixedDeltaTime());
}

void PhysicsManager::InterpolateBodiesAt(float d, float fixedDelta)
{
    StepState& state = State();
    if (state.interpolated.empty())
        return;
    // The blend factor, held between 0 and 1: d 0.005 and a step of 0.02 give 0.25. Without a step
    // length it is 1, which shows the current pose.
    const float t = fixedDelta > 0.0f ? std::clamp(d / fixedDelta, 0.0f, 1.0f) : 1.0f;
    SetTransformMessagesEnabled(false);
    for (Rigidbody* body : std::vector<Rigidbody*>(state.interpolated))
    {
        PhysicsInterpolationRecord* record = body->GetInterpolationRecord();
        PxRigidDynamic* actor = body->GetActor();
        Transform* transform = body->GetTransformPtr();
        if (record == nullptr || record->reset != 0 || actor == nullptr || transform == nullptr || actor->isSleeping())
            continue;
        const PxTransform pose = actor->getGlobalPose();
        Vector3f position = FromPx(pose.p);
        Quaternionf rotation = FromPx(pose.q);
        if (body->GetInterpolation() == Rigidbody::kExtrapolate)
        {
            // Extrapolation uses the unclamped d, so a late frame runs the body further ahead
            // along its velocity.
            position = position + FromPx(actor->getLinearVelocity()) * d;
            const Vector3f w = FromPx(actor->getAngularVelocity());
            const float speed = Magnitude(w);
            Quaternionf q = Quaternionf::identity();
            // Below this speed the axis w / speed would be unreliable, so the rotation is kept as
            // it is.
            if (speed > 1e-5f)
            {
                const Quaternionf turn = AxisAngleToQuaternion(w / speed, speed * d);
                if (Magnitude(turn) >= 1e-5f)
                    q = Normalize(turn);
            }
            // The angular velocity is given in world space, so the turn is applied on the left. At
            // 2 radians a second and d 0.01 it is 0.02 radians.
            rotation = q * rotation;
        }
        else if (body->GetInterpolation() == Rigidbody::kInterpolate)
        {
            // With t 0.25 the body is drawn at a quarter of the way from the saved pose to the new
            // one. Interpolated bodies thus trail the simulation by up to one step.
            position = position * t + record->position * (1.0f - t);
            rotation = Slerp(record->rotation, rotation, t);
        }
        transform->SetPositionAndRotationNotify(position, rotation);
    }
    SetTransformMessagesEnabled(true);
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore, bool resetFiltering)
{
    // Recorded on both colliders, because the kit may present the pair in either order and
    // IsPairIgnoredByFilterData asks only the first.
    a.SetIgnoreCollision(&b, ignore);
    b.SetIgnoreCollision(&a, ignore);
    if (!resetFiltering)
        return;
    PxScene* scene = GetPxScene();
    if (scene == nullptr)
        return;
    for (Collider* collider : {&a, &b})
    {
        PxShape* shape = collider->GetShape();
        // The kit keeps its earlier decision for pairs that already overlap; resetting the
        // filtering makes it decide again. It may be asked only of actors that are in the scene.
        if (shape != nullptr && shape->getActor() != nullptr && shape->getActor()->getScene() == scene)
            scene->resetFiltering(*shape->getActor());
    }
}

bool PhysicsManager::IsPairIgnoredByFilterData(const PxFilterData& a, const PxFilterData& b)
{
    // Filter data that leads to no collider, such as that of a plain scene query, makes the pair
    // count as not ignored.
    const Collider* first = Collider::FromFilterData(a);
    const Collider* second = Collider::FromFilterData(b);
    return first != nullptr && second != nullptr && first->IsIgnoring(second);
}

// ---------------------------------------------------------------------------
// The kit's reports, inside the blocking fetch

void PhysicsManager::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count)
{
    StepState& state = State();
    for (PxU32 i = 0; i < count; ++i)
    {
        // For a joint made through the kit's extensions the external reference is the PxJoint,
        // whose userData leads on to the engine's joint.
        const PxJoint* kitJoint = static_cast<const PxJoint*>(constraints[i].externalReference);
        const Quarn::Joint* joint = kitJoint != nullptr ? static_cast<const Quarn::Joint*>(kitJoint->userData) : nullptr;
        // Only the id is noted. The joint is destroyed in DispatchEvents, since the scene must not
        // be changed from inside a callback.
        if (joint != nullptr && Object::IDToPointer(joint->GetInstanceID()) == joint)
            state.brokenJoints.push_back(joint->GetInstanceID());
    }
}
// The callback interface requires these two, but the step has no use for wake and sleep reports.
void PhysicsManager::onWake(PxActor**, PxU32) {}
void PhysicsManager::onSleep(PxActor**, PxU32) {}

// Turns each kit pair into a TriggerEvent for DispatchEvents. No message is sent from here,
// because the fetch is still running.
void PhysicsManager::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    StepState& state = State();
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        TriggerEvent event{static_cast<int32_t>(pair.status), nullptr, nullptr};
        const bool removed = (static_cast<uint8_t>(pair.flags) &
                              (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) != 0;
        // A removed shape must not be dereferenced, so its address serves only as a key, and the
        // colliders come from the pair remembered when the touch began.
        if (removed)
        {
            const ShapePairKey key(pair.triggerShape, pair.otherShape);
            bool found = false;
            for (auto& [map, eraseList] : {std::pair<TriggerPairMap*, std::vector<ShapePairKey>*>{&state.stayPairs, &state.stayErase},
                                           {&state.plainPairs, &state.plainErase}})
            {
                auto it = map->find(key);
                if (found || it == map->end() || it->second.erased)
                    continue;
                event.trigger = it->second.trigger;
                event.other = it->second.other;
                // Marked at once, so no stay follows, and the exit event finds the pair already
                // ended.
                it->second.erased = true;
                eraseList->push_back(key);
                found = true;
            }
            // A removed shape whose pair is unknown or already ended gives no event.
            if (!found)
                continue;
        }
        else
        {
            event.trigger = static_cast<Collider*>(pair.triggerShape->userData);
            event.other = static_cast<Collider*>(pair.otherShape->userData);
        }
        state.triggerEvents.push_back(event);
    }
}

void PhysicsManager::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    // The userData of a deleted actor cannot be read, so the whole report is dropped.
    if ((static_cast<uint16_t>(header.flags) &
         (PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | PxContactPairHeaderFlag::eREMOVED_ACTOR_1)) != 0)
        return;
    StepState& state = State();
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        // The same for a single deleted shape: only its pair is left out, and the others in the
        // report go on.
        if ((static_cast<uint16_t>(pair.flags) &
             (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
            continue;
        // Copies all that the messages need, because the kit's contact stream is valid only during
        // the callback. DispatchEvents or ClearStepRecords deletes the record.
        CollisionRecord* record = new CollisionRecord();
        record->events = static_cast<int32_t>(static_cast<uint16_t>(pair.events));
        for (int side = 0; side < 2; ++side)
        {
            record->bodies[side] = BodyOfActor(header.actors[side]);
            record->colliders[side] = static_cast<Collider*>(pair.shapes[side]->userData);
        }
        PxContactPairPoint points[CollisionRecord::kMaxContacts];
        // Extracts at most kMaxContacts points; further ones appear neither in the contact list
        // nor in the summed impulse.
        const PxU32 got = pair.extractContacts(points, CollisionRecord::kMaxContacts);
        // Without this flag the points carry no solver impulses, and the record's impulse stays
        // zero.
        const bool impulses = (static_cast<uint16_t>(pair.flags) & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0;
        Vector3f impulse(0.0f, 0.0f, 0.0f);
        for (PxU32 p = 0; p < got; ++p)
        {
            ContactPointRecord& contact = record->contacts[p];
            contact.colliders[0] = record->colliders[0];
            contact.colliders[1] = record->colliders[1];
            contact.point = FromPx(points[p].position);
            contact.normal = FromPx(points[p].normal);
            contact.separation = points[p].separation;
            if (impulses)
                impulse += FromPx(points[p].impulse);
        }
        record->contactCount = static_cast<int32_t>(got);
        record->impulse = impulse;
        Vector3f velocity[2] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
        for (int side = 0; side < 2; ++side)
        {
            // Static actors are not PxRigidDynamic and keep the zero velocity set above.
            if (const PxRigidDynamic* dynamic = header.actors[side] != nullptr ? header.actors[side]->is<PxRigidDynamic>() : nullptr)
                velocity[side] = FromPx(dynamic->getLinearVelocity());
        }
        // The first side's velocity minus the second's. A body falling at 3 onto a static floor
        // gives (0, -3, 0) when it is the first side.
        record->relativeVelocity = velocity[0] - velocity[1];
        state.collisions.push_back(record);
    }
}

// ---------------------------------------------------------------------------
// The script's view of a record

ScriptCollisionView ViewCollisionFor(const CollisionRecord& record, bool flipped)
{
    ScriptCollisionView view;
    // The receiver is side 0 of the record, or side 1 when flipped; the other side is what it
    // collided with.
    const int own = flipped ? 1 : 0;
    const int other = 1 - own;
    view.impulse = record.impulse;
    // Both views give the other side's velocity minus the receiver's own. A stored (0, -3, 0) is
    // (0, 3, 0) for side 0 and stays (0, -3, 0) for side 1.
    view.relativeVelocity = flipped ? record.relativeVelocity : record.relativeVelocity * -1.0f;
    view.otherBody = record.bodies[other];
    view.otherCollider = record.colliders[other];
    view.contactCount = record.contactCount;
    for (int32_t i = 0; i < record.contactCount; ++i)
    {
        const ContactPointRecord& point = record.contacts[i];
        ScriptContactView& out = view.contacts[i];
        out.point = point.point;
        // The kit's normal points from the second shape to the first, so it is turned for side 1.
        // Each receiver thus sees a normal that points towards itself.
        out.normal = flipped ? point.normal * -1.0f : point.normal;
        // Id 0 stands for a point without a collider.
        out.thisColliderInstanceID = point.colliders[own] != nullptr ? point.colliders[own]->GetInstanceID() : 0;
        out.otherColliderInstanceID = point.colliders[other] != nullptr ? point.colliders[other]->GetInstanceID() : 0;
        out.separation = point.separation;
    }
    return view;
}

// ---------------------------------------------------------------------------
// The cloth scene (slot 34)

namespace
{
// Kept apart from StepState, as ClearStepRecords does not touch it and the cloth scene advances
// once per frame time, not per fixed step.
struct ClothStepState
{
    float smoothedDeltaTime = 0.0f;
    // Filled by PhysicsClothStep and emptied by FinishClothSkinning, so the cloth step has to come
    // first.
    dynamic_array<SkinnedMeshRenderer*> skinned{kMemPhysics};
};

ClothStepState& ClothState()
{
    static ClothStepState state;
    return state;
}
}  // namespace

float PhysicsManager::GetSmoothedClothDeltaTime()
{
    return ClothState().smoothedDeltaTime;
}

void PhysicsManager::UpdateClothScene()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Uses the frame's delta time, unlike the rigid body step; without a time manager it is 0 and
    // the cloth is not simulated.
    PhysicsClothStep(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void PhysicsClothStep(float delta)
{
    ClothStepState& state = ClothState();
    // The first frame's time is taken as it is, later ones count for 1 percent: 0.02 followed by a
    // frame of 0.03 gives 0.0201. It comes before the scene check, so the average goes on without
    // a cloth scene.
    state.smoothedDeltaTime =
        state.smoothedDeltaTime == 0.0f ? delta : 0.99f * state.smoothedDeltaTime + 0.01f * delta;
    PxScene* scene = PhysicsManager::GetClothScene();
    if (scene == nullptr)
        return;
    // The cloth renderers' skinned vertices go to their cloths.
    UpdateSkinnedMeshes(0, &state.skinned);
    const PxActorTypeSelectionFlags clothActors(PxActorTypeSelectionFlag::eCLOTH);
    const PxU32 count = scene->getNbActors(clothActors);
    // The scene is released when its last cloth is gone. The pointer is invalid afterwards, hence
    // the return.
    if (count == 0)
    {
        PhysicsManager::ReleaseClothScene();
        return;
    }
    // The skinned vertices are handed over even when the world is not playing, but time advances
    // only during play.
    if (IsWorldPlaying() && delta > 0.0f)
    {
        CompletionTask& completion = GetClothCompletionTask();
        completion.Prepare(*scene);
        scene->simulate(delta, &completion);
        completion.removeReference();
        completion.WaitHelping();
    }
    scene->fetchResults(true);
    dynamic_array<PxActor*> actors(kMemTempAlloc);
    actors.resize_initialized(count, nullptr);
    scene->getActors(clothActors, actors.data(), count);
    for (PxActor* actor : actors)
    {
        // Each actor's userData is its Cloth; one without it is skipped.
        if (Cloth* cloth = static_cast<Cloth*>(actor->userData))
            cloth->FetchResults();
    }
}

void PhysicsManager::FinishClothSkinning()
{
    // The cloth skinning waited for its jobs before handing the vertices
    // over; what is left is giving them to the vertex buffers.
    ClothStepState& state = ClothState();
    if (!state.skinned.empty())
        UploadClothSkinnedMeshes(state.skinned);
    // Cleared each time, so no renderer pointer is kept into the next frame, when the renderer may
    // be gone.
    state.skinned.clear();
}
