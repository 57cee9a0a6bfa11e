// The scene's bookkeeping between steps: actors in and out, pairs dropped
// with their removal reports, simulate and fetchResults with the delivery
// of the reports.
#include "Kits/Physics3D/KitScene.h"

#include <algorithm>

#include "Kits/Physics3D/KitSolver.h"

namespace physx
{
namespace kit
{
// The cast is unchecked, so it holds only for scenes that this kit created.
Scene* SceneOf(PxScene* scene)
{
    return static_cast<Scene*>(scene);
}

// The contact point limit is the block count times 16. Above 0x0FFFFFFF blocks that product would
// wrap in 32 bits, so it is held at 0xFFFFFFF0, which is exactly 0x0FFFFFFF * 16.
Scene::Scene(Physics& owner, const PxSceneDesc& desc)
    : physics(owner),
      gravity(desc.gravity),
      bounceThreshold(desc.bounceThresholdVelocity),
      eventCallback(desc.simulationEventCallback),
      filterShader(desc.filterShader),
      dispatcher(desc.cpuDispatcher),
      taskManager(PxTaskManager::createTaskManager(desc.cpuDispatcher)),
      flags(desc.flags),
      frictionOffsetThreshold(desc.frictionOffsetThreshold),
      correlationDistance(desc.contactCorrelationDistance),
      solverBatchSize(desc.solverBatchSize),
      maxContactPoints(desc.maxNbContactDataBlocks > 0x0FFFFFFFu ? 0xFFFFFFF0u : desc.maxNbContactDataBlocks * 16u),
      wakeCounterReset(desc.wakeCounterResetValue)
{
    userData = desc.userData;
    broadPhaseTask.kind = SceneTask::kBroadPhase;
    islandTask.kind = SceneTask::kIslands;
    finishTask.kind = SceneTask::kFinish;
    broadPhaseTask.scene = islandTask.scene = finishTask.scene = this;
    // The owner, kind and index of a task are fixed here for the scene's life. Only the begin and
    // end ranges and the continuations change from step to step.
    for (PxU32 i = 0; i < kMaxTasks; ++i)
    {
        narrowTasks[i].scene = solveTasks[i].scene = clothTasks[i].scene = this;
        narrowTasks[i].kind = SceneTask::kNarrowPhase;
        solveTasks[i].kind = SceneTask::kSolve;
        clothTasks[i].kind = SceneTask::kCloth;
        narrowTasks[i].index = solveTasks[i].index = clothTasks[i].index = i;
    }
    stepReports.contacts.reserve(desc.contactReportStreamBufferSize / sizeof(ContactReport) + 1);
}

Scene::~Scene()
{
    for (SolverScratch*& scratch : solverScratch)
    {
        DestroySolverScratch(scratch);
        scratch = nullptr;
    }
    if (taskManager != nullptr)
        taskManager->release();
}

// Ends a running step, empties the scene and frees it. Ending the step goes through fetchResults,
// so the event callback can still fire from here. Lost-touch reports queued by the removals below
// are never delivered, because no fetch follows them.
void Scene::release()
{
    if (simulating)
    {
        // The step must end before its memory goes.
        fetchResults(true, nullptr);
    }
    // The loop ends only because releasing an actor takes it out of the list. The last entry can
    // be used without a null check, since RemoveActorCore trims gaps from the tail.
    while (!actors.empty())
        actors.back()->px.release();
    while (!cloths.empty())
        cloths.back()->release();
    // The graveyards are emptied after the actors and cloths are gone, so whatever is parked there
    // up to this point is freed too.
    for (Shape* shape : graveyardShapes)
        DeleteShape(shape);
    for (ActorCore* actor : graveyardActors)
        DeleteActor(actor);
    graveyardShapes.clear();
    graveyardActors.clear();
    physics.RemoveScene(this);
    // Nothing may touch a member after this line.
    Delete(this);
}

// The gate for calls that change the scene. It refuses them from simulate until the end of
// fetchResults, event callbacks included, because the step's tasks read this state without locks.
// When it does allow the call it also marks the query data stale, on the assumption that a change
// follows.
bool Scene::Writable(const char* what) const
{
    if (!simulating)
    {
        QueriesStale();
        return true;
    }
    KIT_REPORT(eINVALID_OPERATION, "%s: not allowed while the scene is simulating", what);
    return false;
}

void Scene::setGravity(const PxVec3& value)
{
    if (!Writable("PxScene::setGravity"))
        return;
    if (CheckVector(value, "PxScene::setGravity"))
        gravity = value;
}

void Scene::setBounceThresholdVelocity(PxReal value)
{
    if (!Writable("PxScene::setBounceThresholdVelocity"))
        return;
    if (CheckNonNegative(value, "PxScene::setBounceThresholdVelocity"))
        bounceThreshold = value;
}

void Scene::setSimulationEventCallback(PxSimulationEventCallback* callback)
{
    if (!Writable("PxScene::setSimulationEventCallback"))
        return;
    eventCallback = callback;
}

// Both lists are kept sorted by id, so the order of the actors does not depend on the order in
// which they were added. A call for an actor that is already in a scene, this one or another, is
// reported and changes nothing.
void Scene::addActor(PxActor& actor)
{
    if (actor.getType() == PxActorType::eCLOTH)
    {
        Cloth& cloth = ClothOf(actor);
        if (!Writable("PxScene::addActor"))
            return;
        if (cloth.scene != nullptr)
        {
            KIT_REPORT(eINVALID_OPERATION, "PxScene::addActor: the actor is in a scene already");
            return;
        }
        auto at = std::lower_bound(cloths.begin(), cloths.end(), cloth.id,
                                   [](const Cloth* c, PxU32 id) { return c->id < id; });
        cloths.insert(at, &cloth);
        cloth.scene = this;
        // The previous spheres start equal to the current ones, so the first step sees no sphere
        // movement left over from before the cloth joined.
        cloth.lastSpheres = cloth.spheres;
        return;
    }
    ActorCore& core = CoreOf(actor);
    if (!Writable("PxScene::addActor"))
        return;
    if (core.scene != nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::addActor: the actor is in a scene already");
        return;
    }
    if (actors.empty() || actors.back()->id < core.id)
    {
        // The common case: the newest actor goes last.
        core.sceneIndex = static_cast<PxU32>(actors.size());
        actors.push_back(&core);
    }
    else
    {
        // The binary search reads the id of each entry it lands on, so the gaps must go first.
        // Compacting also makes the positions dense again, which the renumbering below relies on.
        CompactActors();
        auto at = std::lower_bound(actors.begin(), actors.end(), core.id,
                                   [](const ActorCore* a, PxU32 id) { return a->id < id; });
        at = actors.insert(at, &core);
        // The insert moved the tail up by one, so the new actor and those after it need their
        // stored positions rewritten. RemoveActorCore finds an actor through that position.
        for (auto it = at; it != actors.end(); ++it)
            (*it)->sceneIndex = static_cast<PxU32>(it - actors.begin());
    }
    core.scene = this;
    shapeCount += static_cast<PxU32>(core.shapes.size());
    // An actor is counted in exactly one of the three groups, with kinematic ones kept apart from
    // dynamic ones. RemoveActorCore subtracts by the same test, so the two must stay in step.
    if (!core.IsDynamic())
        ++staticCount;
    else if (core.IsKinematic())
        ++kinematicCount;
    else
        ++dynamicCount;
    // The sleep state counts as already reported, so joining the scene does not by itself cause a
    // wake or sleep event at the next fetchResults.
    core.reportedSleeping = core.sleeping;
    core.hasTarget = false;
}

void Scene::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    if (actor.getType() == PxActorType::eCLOTH)
    {
        Cloth& cloth = ClothOf(actor);
        if (!Writable("PxScene::removeActor"))
            return;
        if (cloth.scene != this)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxScene::removeActor: the actor is not in this scene");
            return;
        }
        RemoveCloth(cloth);
        return;
    }
    ActorCore& core = CoreOf(actor);
    if (!Writable("PxScene::removeActor"))
        return;
    if (core.scene != this)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::removeActor: the actor is not in this scene");
        return;
    }
    bool reported = false;
    RemoveActorCore(core, wakeOnLostTouch, reported);
}

void Scene::RemoveCloth(Cloth& cloth)
{
    QueriesStale();
    EraseValue(cloths, &cloth);
    cloth.scene = nullptr;
}

// Steps the half-open range [begin, end) of the cloth list. Tasks run this at the same time over
// separate ranges, while dt and gravity stay fixed because the setters are refused during a step.
void Scene::RunCloths(PxU32 begin, PxU32 end)
{
    for (PxU32 i = begin; i < end; ++i)
        cloths[i]->Step(dt, gravity, wakeCounterReset);
}

// Takes a rigid actor out of the lists and counts, dropping the pairs of its shapes first. When
// reported comes back true, queued reports hold pointers to this actor and its shapes, so their
// memory must last until the next fetchResults has delivered them.
void Scene::RemoveActorCore(ActorCore& core, bool wakeOnLostTouch, bool& reported)
{
    reported = false;
    // The non-short-circuit |= matters: RemoveShapePairs has to run for each shape even after one
    // has already reported a loss. Each call walks the whole pair list.
    for (Shape* shape : core.shapes)
        reported |= RemoveShapePairs(*shape, true, wakeOnLostTouch);
    // The actor's place becomes a gap (an ordered erase from a long list,
    // one actor at a time, would move the list's tail every time).
    actors[core.sceneIndex] = nullptr;
    ++actorGaps;
    // Trimming the tail keeps the last entry non-null, which addActor and release depend on when
    // they read actors.back().
    while (!actors.empty() && actors.back() == nullptr)
    {
        actors.pop_back();
        --actorGaps;
    }
    // Compacting waits until there are more than 32 gaps and they fill over half the list. With
    // 100 entries, 50 gaps are left alone and the 51st triggers it; with 40 entries, 33 gaps are
    // needed although 21 would already be over half.
    if (actorGaps > 32 && actorGaps * 2 > actors.size())
        CompactActors();
    shapeCount -= static_cast<PxU32>(core.shapes.size());
    if (!core.IsDynamic())
        --staticCount;
    else if (core.IsKinematic())
        --kinematicCount;
    else
        --dynamicCount;
    core.scene = nullptr;
    core.hasTarget = false;
}

// Closes the gaps in place and keeps the id order. The write position never passes the read
// position, so no unread entry is overwritten: [A, null, B] becomes [A, B, B] and is then cut to
// [A, B], with B's index going from 2 to 1.
void Scene::CompactActors()
{
    if (actorGaps == 0)
        return;
    PxU32 kept = 0;
    for (ActorCore* a : actors)
    {
        if (a == nullptr)
            continue;
        a->sceneIndex = kept;
        actors[kept++] = a;
    }
    actors.resize(kept);
    actorGaps = 0;
}

namespace
{
// A touching pair that ends outside a step: reported lost at the next
// fetchResults, with the removed flags for the removed shape (null for none).
void AppendLostReport(ReportSet& set, const Pair& pair, const Shape* removed, bool actorRemoved)
{
    if (pair.trigger)
    {
        TriggerReport r;
        r.pairKey = pair.key;
        // If both shapes are triggers, shape0 takes the trigger role and shape1 the other.
        const bool firstIsTrigger = pair.shape0->IsTrigger();
        Shape* trigger = firstIsTrigger ? pair.shape0 : pair.shape1;
        Shape* other = firstIsTrigger ? pair.shape1 : pair.shape0;
        r.pair.triggerShape = trigger;
        r.pair.triggerActor = &trigger->owner->px;
        r.pair.otherShape = other;
        r.pair.otherActor = &other->owner->px;
        r.pair.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
        PxTriggerPairFlags f;
        // With no removed shape, as when resetFiltering drops the pair, the flags stay empty and
        // the report reads as a plain loss of touch.
        if (removed != nullptr)
            f.set(trigger == removed ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
        r.pair.flags = f;
        set.triggers.push_back(r);
        return;
    }
    ContactReport r;
    const ActorCore* a0 = pair.shape0->owner;
    const ActorCore* a1 = pair.shape1->owner;
    // The actor with the lower id goes first whichever way round the pair stores its shapes, so
    // that all pairs of the same two actors share one key and can be delivered together. For ids 7
    // and 3 the key is (3 << 32) | 7 either way.
    const bool swap = a0->id > a1->id;
    const Shape* first = swap ? pair.shape1 : pair.shape0;
    const Shape* second = swap ? pair.shape0 : pair.shape1;
    r.actorKey = (static_cast<PxU64>(first->owner->id) << 32) | second->owner->id;
    r.pairKey = pair.key;
    r.actors[0] = &first->owner->px;
    r.actors[1] = &second->owner->px;
    r.shapes[0] = const_cast<Shape*>(first);
    r.shapes[1] = const_cast<Shape*>(second);
    PxContactPairFlags f;
    if (removed != nullptr)
        f.set(first == removed ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1);
    r.flags = f;
    // Removing a single shape marks only the pair. The header flag is added just when the whole
    // actor is leaving.
    if (actorRemoved && removed != nullptr)
        r.headerFlags = PxContactPairHeaderFlags(first == removed ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0
                                                                  : PxContactPairHeaderFlag::eREMOVED_ACTOR_1);
    r.events = PxPairFlags(PxPairFlag::eNOTIFY_TOUCH_LOST);
    // The pair has no points to offer; with a count of 0 this index is never followed.
    r.firstPoint = static_cast<PxU32>(set.points.size());
    r.pointCount = 0;
    set.contacts.push_back(r);
}
}  // namespace

// Drops the pairs that involve the shape, closing up the list in place with the order of the rest
// unchanged. Returns true if at least one lost-touch report was queued. Pairs that were not active
// and touching go silently.
bool Scene::RemoveShapePairs(Shape& shape, bool actorRemoved, bool wakeOnLostTouch)
{
    bool reported = false;
    size_t kept = 0;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        Pair& pair = pairs[i];
        if (pair.shape0 != &shape && pair.shape1 != &shape)
        {
            if (kept != i)
                pairs[kept] = pair;
            ++kept;
            continue;
        }
        if (pair.state == Pair::kActive && pair.touching)
        {
            if (pair.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_LOST))
            {
                AppendLostReport(removalReports, pair, &shape, actorRemoved);
                reported = true;
            }
            // The actor on the other side may have been resting on this shape, and asleep it would
            // not notice that its support is gone.
            if (wakeOnLostTouch)
            {
                ActorCore* other = pair.shape0 == &shape ? pair.shape1->owner : pair.shape0->owner;
                if (other->IsSimulated())
                    other->WakeUp();
            }
        }
    }
    pairs.resize(kept);
    return reported;
}

// Answers from the running counts without walking the list, so gaps do not matter here. Kinematic
// actors count as dynamic ones.
PxU32 Scene::getNbActors(PxActorTypeSelectionFlags types) const
{
    PxU32 count = 0;
    if (types.isSet(PxActorTypeSelectionFlag::eRIGID_STATIC))
        count += staticCount;
    if (types.isSet(PxActorTypeSelectionFlag::eRIGID_DYNAMIC))
        count += dynamicCount + kinematicCount;
    if (types.isSet(PxActorTypeSelectionFlag::eCLOTH))
        count += static_cast<PxU32>(cloths.size());
    return count;
}

// Copies one page of the selected actors and returns how many were written. The index counts only
// actors that match the selection: with startIndex 2, bufferSize 3 and ten matches, it writes
// matches 2, 3 and 4 and returns 3.
PxU32 Scene::getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 index = 0, written = 0;
    for (ActorCore* core : actors)
    {
        if (core == nullptr)
            continue;
        const bool wanted = core->IsDynamic() ? types.isSet(PxActorTypeSelectionFlag::eRIGID_DYNAMIC)
                                              : types.isSet(PxActorTypeSelectionFlag::eRIGID_STATIC);
        if (!wanted)
            continue;
        if (index++ < startIndex)
            continue;
        if (written == bufferSize)
            break;
        buffer[written++] = &core->px;
    }
    if (types.isSet(PxActorTypeSelectionFlag::eCLOTH))
    {
        // Cloths follow the rigid actors and the index carries on, so paging runs across both
        // lists. If the first loop filled the buffer, this one writes nothing.
        for (Cloth* cloth : cloths)
        {
            if (index++ < startIndex)
                continue;
            if (written == bufferSize)
                break;
            buffer[written++] = cloth;
        }
    }
    return written;
}

// Forgets the actor's pairs so that they are filtered afresh, and wakes the simulated actors they
// tied it to. Cloths have no pairs in this list and are ignored without a report.
void Scene::resetFiltering(PxActor& actor)
{
    if (actor.getType() == PxActorType::eCLOTH)
        return;
    ActorCore& core = CoreOf(actor);
    if (!Writable("PxScene::resetFiltering"))
        return;
    if (core.scene != this)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::resetFiltering: the actor is not in this scene");
        return;
    }
    size_t kept = 0;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        Pair& pair = pairs[i];
        if (pair.shape0->owner != &core && pair.shape1->owner != &core)
        {
            if (kept != i)
                pairs[kept] = pair;
            ++kept;
            continue;
        }
        // A touching pair ends here; the next step's broad phase finds it
        // again as a new pair and asks the filter shader.
        if (pair.state == Pair::kActive && pair.touching && pair.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_LOST))
            AppendLostReport(removalReports, pair, nullptr, false);
        ActorCore* other = pair.shape0->owner == &core ? pair.shape1->owner : pair.shape0->owner;
        if (other->IsSimulated())
            other->WakeUp();
    }
    pairs.resize(kept);
    core.WakeUp();
}

// Starts a step and returns without waiting for it. The scene is locked against changes until
// fetchResults succeeds, so each accepted call must be matched by a fetch. A refused call leaves
// the scene as it was, and its completion task is not used.
void Scene::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool controlSimulation)
{
    if (simulating)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::simulate: the last step's results were not fetched");
        return;
    }
    if (!PxIsFinite(elapsedTime) || elapsedTime <= 0.0f)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::simulate: the elapsed time must be finite and above 0");
        return;
    }
    if (!controlSimulation)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::simulate: the kit always controls its own step");
        return;
    }
    // From here to the end of fetchResults the actor list has no gaps, which is why the loops
    // there use the entries without a null check.
    CompactActors();
    simulating = true;
    dt = elapsedTime;
    completion = completionTask;
    {
        // The flag is cleared before any task is let go; otherwise a waiter could take the end of
        // the previous step for the end of this one.
        std::lock_guard<std::mutex> lock(doneMutex);
        done = false;
    }
    // finish <- islands <- broad phase; the narrow-phase and solve tasks
    // join the chain from inside it.
    finishTask.setContinuation(*taskManager, completion);
    // Cloths step beside the rigid stages, each task over its own cloths.
    if (!cloths.empty())
    {
        const PxU32 count = static_cast<PxU32>(cloths.size());
        const PxU32 workers = dispatcher->getWorkerCount();
        // A dispatcher without workers still needs one lane, or the cloths would get no task at
        // all.
        const PxU32 lanes = workers > 0 ? workers : 1;
        PxU32 tasks = count < lanes ? count : lanes;
        if (tasks > kMaxTasks)
            tasks = kMaxTasks;
        for (PxU32 t = 0; t < tasks; ++t)
        {
            SceneTask& ct = clothTasks[t];
            // Multiplying before dividing spreads the remainder and leaves no hole or overlap. Ten
            // cloths in 4 tasks give [0,2), [2,5), [5,7) and [7,10).
            ct.begin = count * t / tasks;
            ct.end = count * (t + 1) / tasks;
            ct.setContinuation(&finishTask);
        }
        // The cloth tasks may run from this point, even to their end, before the rigid chain is
        // set up. The finish task cannot start early, because its own reference is dropped only
        // further down.
        for (PxU32 t = 0; t < tasks; ++t)
            clothTasks[t].removeReference();
    }
    islandTask.setContinuation(&finishTask);
    broadPhaseTask.setContinuation(&islandTask);
    // setContinuation gives a task a reference of its own and takes one on its successor. Dropping
    // the own references starts nothing until the broad phase's goes; finish and islands are still
    // held by the tasks before them.
    finishTask.removeReference();
    islandTask.removeReference();
    broadPhaseTask.removeReference();
}

// Called from the release of the finish task. The signal is sent with the lock held, so a waiter
// that goes on to free the scene cannot return from its wait before the notify is over.
void Scene::StepDone()
{
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
    doneSignal.notify_all();
}

// Tells whether a started step has ended, without fetching anything. With no step under way it
// returns false at once, even when asked to block. The wait tests the flag itself, so a step that
// ended before the call does not hang it.
bool Scene::checkResults(bool block)
{
    if (!simulating)
        return false;
    std::unique_lock<std::mutex> lock(doneMutex);
    if (block)
        doneSignal.wait(lock, [this] { return done; });
    return done;
}

namespace
{
bool ContactReportOrder(const ContactReport& a, const ContactReport& b)
{
    return a.actorKey != b.actorKey ? a.actorKey < b.actorKey : a.pairKey < b.pairKey;
}

// Sorts the reports so that those of one actor pair lie side by side, then makes one onContact
// call for each group. The sort is stable, so reports for the same shape pair keep the order in
// which they were queued.
void DeliverContacts(PxSimulationEventCallback& callback, ReportSet& set)
{
    if (set.contacts.empty())
        return;
    std::stable_sort(set.contacts.begin(), set.contacts.end(), ContactReportOrder);
    Array<PxContactPair> batch;
    size_t i = 0;
    while (i < set.contacts.size())
    {
        size_t j = i;
        batch.clear();
        PxContactPairHeader header;
        header.actors[0] = set.contacts[i].actors[0];
        header.actors[1] = set.contacts[i].actors[1];
        header.flags = PxContactPairHeaderFlags();
        while (j < set.contacts.size() && set.contacts[j].actorKey == set.contacts[i].actorKey)
        {
            const ContactReport& r = set.contacts[j];
            // The header gathers the flags of the whole group, so an actor removal noted in one
            // report shows for the batch.
            header.flags |= r.headerFlags;
            PxContactPair p;
            p.shapes[0] = r.shapes[0];
            p.shapes[1] = r.shapes[1];
            p.contactCount = r.pointCount;
            // The pointers lead straight into the report set and stay good only until fetchResults
            // clears it, so a callback must copy what it wants to keep.
            p.contactPoints = r.pointCount > 0 ? &set.points[r.firstPoint] : nullptr;
            // Impulses share the index of the points, but are handed out only when the report is
            // marked as having them.
            p.contactImpulses = r.pointCount > 0 && r.flags.isSet(PxContactPairFlag::eINTERNAL_HAS_IMPULSES)
                                    ? &set.impulses[r.firstPoint]
                                    : nullptr;
            p.flags = r.flags;
            p.events = r.events;
            batch.push_back(p);
            ++j;
        }
        callback.onContact(header, batch.data(), static_cast<PxU32>(batch.size()));
        i = j;
    }
}

void DeliverTriggers(PxSimulationEventCallback& callback, ReportSet& set)
{
    if (set.triggers.empty())
        return;
    std::stable_sort(set.triggers.begin(), set.triggers.end(),
                     [](const TriggerReport& a, const TriggerReport& b) { return a.pairKey < b.pairKey; });
    Array<PxTriggerPair> pairsOut;
    pairsOut.reserve(set.triggers.size());
    for (const TriggerReport& r : set.triggers)
        pairsOut.push_back(r.pair);
    callback.onTrigger(pairsOut.data(), static_cast<PxU32>(pairsOut.size()));
}
}  // namespace

// Closes the step: delivers events, clears the report sets, frees what was parked and unlocks the
// scene. If the step is still running and block is false, it returns false with everything left in
// place, so it can be called again.
bool Scene::fetchResults(bool block, PxU32* errorState)
{
    if (errorState != nullptr)
        *errorState = 0;
    if (!simulating)
        return false;
    if (!checkResults(block))
        return false;
    if (eventCallback != nullptr)
    {
        if (!brokenJoints.empty())
        {
            Array<PxConstraintInfo> infos;
            for (JointCore* j : brokenJoints)
            {
                PxConstraintInfo info;
                info.constraint = j->px.getConstraint();
                info.externalReference = &j->px;
                info.type = PxConstraintExtIDs::eJOINT;
                infos.push_back(info);
            }
            eventCallback->onConstraintBreak(infos.data(), static_cast<PxU32>(infos.size()));
        }
        Array<PxActor*> woken, slept;
        for (ActorCore* core : actors)
        {
            if (!core->IsDynamic() || !core->actorFlags.isSet(PxActorFlag::eSEND_SLEEP_NOTIFIES) ||
                core->sleeping == core->reportedSleeping)
                continue;
            (core->sleeping ? slept : woken).push_back(&core->px);
        }
        if (!woken.empty())
            eventCallback->onWake(woken.data(), static_cast<PxU32>(woken.size()));
        if (!slept.empty())
            eventCallback->onSleep(slept.data(), static_cast<PxU32>(slept.size()));
        // Removals happened before the step, so their reports go out first. A pair dropped and
        // then found again is heard of as lost before it is heard of as touching.
        DeliverContacts(*eventCallback, removalReports);
        DeliverContacts(*eventCallback, stepReports);
        DeliverTriggers(*eventCallback, removalReports);
        DeliverTriggers(*eventCallback, stepReports);
    }
    // This runs for all actors, with or without a callback or the notify flag, so a callback set
    // later does not receive old changes.
    for (ActorCore* core : actors)
        core->reportedSleeping = core->sleeping;
    QueriesStale();
    brokenJoints.clear();
    removalReports.Clear();
    stepReports.Clear();
    // Deleting has to wait until after the callbacks, since the reports just delivered may point
    // at these shapes and actors.
    for (Shape* shape : graveyardShapes)
        DeleteShape(shape);
    for (ActorCore* actor : graveyardActors)
        DeleteActor(actor);
    graveyardShapes.clear();
    graveyardActors.clear();
    // Cleared last, so a callback that tries to change the scene is still turned away by Writable.
    simulating = false;
    return true;
}

// Takes the stored step figures and overwrites the counts that can change between steps. An active
// dynamic actor is one that is awake; a kinematic one counts as active only while it has a target.
void Scene::getSimulationStatistics(PxSimulationStatistics& out) const
{
    out = stats;
    out.nbStaticBodies = staticCount;
    out.nbDynamicBodies = dynamicCount;
    out.nbKinematicBodies = kinematicCount;
    out.nbShapes = shapeCount;
    PxU32 active = 0, activeKinematic = 0;
    // A scene of static actors alone has nothing active to count.
    if (dynamicCount + kinematicCount > 0)
    {
        for (const ActorCore* core : actors)
        {
            // Unlike in fetchResults, gaps are possible here, because actors may have been removed
            // since the last step.
            if (core == nullptr || !core->IsDynamic())
                continue;
            if (core->IsKinematic())
                activeKinematic += core->hasTarget ? 1 : 0;
            else
                active += core->sleeping ? 0 : 1;
        }
    }
    out.nbActiveDynamicBodies = active;
    out.nbActiveKinematicBodies = activeKinematic;
}

// The broad phase and island stages receive the task itself, so that they can hook further tasks
// into the chain. The stages split over several tasks receive only their range.
void SceneTask::run()
{
    switch (kind)
    {
        case kBroadPhase: scene->RunBroadPhase(*this); break;
        case kNarrowPhase: scene->RunNarrowPhase(begin, end); break;
        case kIslands: scene->RunIslands(*this); break;
        case kSolve: scene->RunSolve(begin, end, index); break;
        case kCloth: scene->RunCloths(begin, end); break;
        case kFinish: scene->RunFinish(); break;
    }
}

const char* SceneTask::getName() const
{
    switch (kind)
    {
        case kBroadPhase: return "PhysicsKit.BroadPhase";
        case kNarrowPhase: return "PhysicsKit.NarrowPhase";
        case kIslands: return "PhysicsKit.Islands";
        case kSolve: return "PhysicsKit.Solve";
        case kCloth: return "PhysicsKit.Cloth";
        default: return "PhysicsKit.Finish";
    }
}

// Releasing a task drops its reference on its continuation, which lets the next stage run.
void SceneTask::release()
{
    if (kind != kFinish)
    {
        PxLightCpuTask::release();
        return;
    }
    // The host's completion task first, then the step's end: once fetchResults
    // can return, nothing of the step touches the scene again.
    Scene* owner = scene;
    PxLightCpuTask::release();
    owner->StepDone();
}
}  // namespace kit

// Copies at most bufferSize points and returns the number written, which is 0 for a pair without
// points, such as one reported as lost.
PxU32 PxContactPair::extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const
{
    PxU32 n = contactCount < bufferSize ? contactCount : bufferSize;
    if (contactPoints == nullptr)
        n = 0;
    for (PxU32 i = 0; i < n; ++i)
    {
        PxContactPairPoint& p = buffer[i];
        p.position = contactPoints[i].position;
        p.separation = contactPoints[i].separation;
        p.normal = contactPoints[i].normal;
        p.internalFaceIndex0 = p.internalFaceIndex1 = PX_MAX_U32;
        // The stored impulse is a single number along the normal: 5 with normal (0, 1, 0) becomes
        // (0, 5, 0). Without stored impulses the result is zero.
        p.impulse = contactImpulses != nullptr ? contactPoints[i].normal * contactImpulses[i] : PxVec3(0.0f);
    }
    return n;
}
}  // namespace physx
