// The stages of a scene's step, each run by a task of the step:
//   broad phase (one task): kinematic velocities, the shapes' bounds, sweep
//     and prune, new pairs through the filter shader, lost pairs;
//   narrow phase (ranges of the pairs to compute): contacts or overlap;
//   islands (one task): the contact budget, islands of touching bodies in
//     body order, which of them are awake;
//   solve (ranges of the awake islands): the island solver;
//   finish (one task): kinematic moves, the swept test, the reports.
#include <algorithm>
#include <initializer_list>

#include "Kits/Physics3D/KitScene.h"
#include "Kits/Physics3D/KitSolver.h"

namespace physx
{
namespace kit
{
namespace
{
struct BroadPhaseEntry
{
    PxBounds3 bounds;
    Shape* shape;
};

// A pair of shapes whose bounds overlap this step. shape0 has the lower id, so the same two shapes
// give the same key in every step and can be matched with the stored pair.
struct Candidate
{
    PxU64 key;
    Shape* shape0;
    Shape* shape1;
};

// The first shape's id fills the high half, so sorting by key orders pairs by first shape, then by
// second: (3, 7) comes before (3, 9) and (4, 5). Callers pass the lower id first.
PxU64 PairKey(const Shape* a, const Shape* b)
{
    return (static_cast<PxU64>(a->id) << 32) | b->id;
}

// Whether two overlapping shapes make a pair at all: not on one actor, not
// both static; a contact pair needs a body the solver moves, a trigger
// pair any dynamic actor; two triggers make none.
bool Eligible(const Shape& a, const Shape& b)
{
    const ActorCore& x = *a.owner;
    const ActorCore& y = *b.owner;
    if (&x == &y || (!x.IsDynamic() && !y.IsDynamic()))
        return false;
    const bool ta = a.IsTrigger(), tb = b.IsTrigger();
    if (ta && tb)
        return false;
    if (ta || tb)
        return true;
    // Two kinematic actors, or a kinematic and a static one, get past the earlier tests but have
    // no body for the solver to move, so they end here.
    return x.IsSimulated() || y.IsSimulated();
}

// Builds what the filter shader is told about one shape: the kind of its actor, plus bits for a
// kinematic actor and for a trigger shape.
PxFilterObjectAttributes Attributes(const Shape& s)
{
    PxFilterObjectAttributes a = s.owner->IsDynamic() ? PxFilterObjectType::eRIGID_DYNAMIC
                                                      : PxFilterObjectType::eRIGID_STATIC;
    if (s.owner->IsKinematic())
        a |= PxFilterObjectFlag::eKINEMATIC;
    if (s.IsTrigger())
        a |= PxFilterObjectFlag::eTRIGGER;
    return a;
}

// An actor whose pairs need their contacts computed this step.
bool Moving(const ActorCore& a)
{
    if (!a.IsDynamic())
        return false;
    // movedByTarget is set by the first loop of RunBroadPhase, so this answer holds only after
    // that loop has run for the step.
    return a.IsKinematic() ? a.movedByTarget : !a.sleeping;
}

// Gives the constant angular velocity that turns one rotation into the other in one step. The
// imaginary part's length is the sine of half the angle and w its cosine. A quarter turn has both
// at 0.7071, so the angle is 1.5708; with invDt 60 that is about 94.2 radians per second.
PxVec3 AngularVelocityOfTurn(const PxQuat& from, const PxQuat& to, PxReal invDt)
{
    PxQuat d = to * from.getConjugate();
    // A quaternion and its negative are the same rotation; a non-negative w picks the shorter way
    // round.
    if (d.w < 0.0f)
        d = -d;
    const PxVec3 axis = d.getImaginaryPart();
    const PxReal s = axis.magnitude();
    // With almost no turn the axis is undefined and the division by s below would blow up.
    if (s < 1e-12f)
        return PxVec3(0.0f);
    const PxReal angle = 2.0f * PxAtan2(s, d.w);
    return axis * (angle / s * invDt);
}

// Adds a pair's events to the report set. A trigger pair gets one record per event, while a
// contact pair gets a single record carrying all its events, with its points appended to arrays
// shared by the whole set.
void AppendPairReport(ReportSet& set, const Pair& pair, PxPairFlags events, bool withPoints)
{
    if (pair.trigger)
    {
        const bool firstIsTrigger = pair.shape0->IsTrigger();
        Shape* trigger = firstIsTrigger ? pair.shape0 : pair.shape1;
        Shape* other = firstIsTrigger ? pair.shape1 : pair.shape0;
        for (PxPairFlag::Enum status :
             {PxPairFlag::eNOTIFY_TOUCH_FOUND, PxPairFlag::eNOTIFY_TOUCH_PERSISTS, PxPairFlag::eNOTIFY_TOUCH_LOST})
        {
            if (!events.isSet(status))
                continue;
            TriggerReport r;
            r.pairKey = pair.key;
            r.pair.triggerShape = trigger;
            r.pair.triggerActor = &trigger->owner->px;
            r.pair.otherShape = other;
            r.pair.otherActor = &other->owner->px;
            r.pair.status = status;
            r.pair.flags = PxTriggerPairFlags();
            set.triggers.push_back(r);
        }
        return;
    }
    // Pairs are ordered by shape id but contact reports by actor id, and the two can disagree:
    // shape 5 on actor 9 against shape 6 on actor 2 is swapped, so actor 2 comes first. The
    // normals are then negated to keep pointing from the second reported shape to the first.
    const bool swap = pair.shape0->owner->id > pair.shape1->owner->id;
    Shape* first = swap ? pair.shape1 : pair.shape0;
    Shape* second = swap ? pair.shape0 : pair.shape1;
    ContactReport r;
    r.actorKey = (static_cast<PxU64>(first->owner->id) << 32) | second->owner->id;
    r.pairKey = pair.key;
    r.actors[0] = &first->owner->px;
    r.actors[1] = &second->owner->px;
    r.headerFlags = PxContactPairHeaderFlags();
    r.shapes[0] = first;
    r.shapes[1] = second;
    r.flags = PxContactPairFlags();
    r.events = events;
    // An index rather than a pointer, since set.points may move in memory as later reports add to
    // it.
    r.firstPoint = static_cast<PxU32>(set.points.size());
    r.pointCount = 0;
    if (withPoints)
    {
        const PxReal sign = swap ? -1.0f : 1.0f;
        for (PxU32 i = 0; i < pair.pointCount; ++i)
        {
            PxContactPoint p;
            p.position = pair.points[i].position;
            p.normal = pair.points[i].normal * sign;
            p.separation = pair.points[i].separation;
            set.points.push_back(p);
            // An impulse is stored even for an unsolved pair, as zero, so that points and impulses
            // stay parallel and firstPoint serves both.
            set.impulses.push_back(pair.solved ? pair.points[i].appliedImpulse : 0.0f);
        }
        r.pointCount = pair.pointCount;
        if (pair.solved && pair.pointCount > 0)
            r.flags.set(PxContactPairFlag::eINTERNAL_HAS_IMPULSES);
    }
    set.contacts.push_back(r);
}

// Rounds the work up to whole tasks, then caps it at one more than the workers and at kMaxTasks.
// With 130 items and at least 64 per task, (130 + 63) / 64 gives 3 tasks; one worker cuts that to
// 2. No workers still gives one task for any work at all.
PxU32 TaskCount(PxU32 items, PxU32 minimumPerTask, PxU32 workers)
{
    if (items == 0)
        return 0;
    const PxU32 count = (items + minimumPerTask - 1) / minimumPerTask;
    const PxU32 most = workers + 1 < static_cast<PxU32>(Scene::kMaxTasks) ? workers + 1
                                                                          : static_cast<PxU32>(Scene::kMaxTasks);
    return count < most ? count : most;
}
}  // namespace

// Runs alone on one thread. It rebuilds pairs in key order, lists in narrowPairs the ones to
// compute, and starts the narrow-phase tasks over that list. dt must not be zero.
void Scene::RunBroadPhase(SceneTask& task)
{
    const PxReal invDt = 1.0f / dt;
    // Kinematic actors move to their targets over the step.
    for (ActorCore* a : actors)
    {
        a->movedByTarget = false;
        if (!a->IsDynamic() || !a->IsKinematic())
            continue;
        if (a->hasTarget)
        {
            const PxVec3 from = a->CenterOfMass();
            // The velocity is that of the centre of mass, not of the pose's origin, so a pure turn
            // about an off-centre origin also gives a linear velocity.
            const PxVec3 to = a->target.transform(a->cmLocal.p);
            a->linearVelocity = (to - from) * invDt;
            a->angularVelocity = AngularVelocityOfTurn(a->pose.q, a->target.q, invDt);
            a->movedByTarget = true;
        }
        else
            a->linearVelocity = a->angularVelocity = PxVec3(0.0f);
    }

    // Bounds: each shape's, grown by its contact offset; a body with the
    // swept test also covers where it is heading, a kinematic actor its target.
    const bool ccdScene = flags.isSet(PxSceneFlag::eENABLE_CCD);
    Array<BroadPhaseEntry> entries;
    entries.reserve(shapeCount);
    for (ActorCore* a : actors)
    {
        PxVec3 sweep(0.0f);
        bool swept = false;
        if (a->IsSimulated() && !a->sleeping && ccdScene && a->bodyFlags.isSet(PxRigidBodyFlag::eENABLE_CCD))
        {
            // Predicts the velocity for this step from the accumulators that RunFinish has yet to
            // clear: impulses and velocity changes count once, forces, accelerations and gravity
            // over dt. At 120 units per second and a dt of 1/60 the bounds stretch by 2 units, so
            // shapes along the way become pairs that the swept test can find.
            PxVec3 v = a->linearVelocity + a->impulse * a->invMass + a->velocityChange;
            v += ((a->actorFlags.isSet(PxActorFlag::eDISABLE_GRAVITY) ? PxVec3(0.0f) : gravity) +
                  a->force * a->invMass + a->acceleration) * dt;
            sweep = v * dt;
            swept = true;
        }
        for (Shape* s : a->shapes)
        {
            if (!s->InBroadPhase())
                continue;
            BroadPhaseEntry e;
            e.shape = s;
            e.bounds = GeometryBounds(s->geometry.any(), a->pose * s->localPose);
            if (swept)
            {
                PxBounds3 moved = e.bounds;
                moved.minimum += sweep;
                moved.maximum += sweep;
                e.bounds.include(moved);
            }
            if (a->movedByTarget)
                e.bounds.include(GeometryBounds(s->geometry.any(), a->target * s->localPose));
            // Each box grows by its own offset, so two boxes meet whenever the gap is within the
            // sum of both, the distance at which contacts are generated. With offsets of 0.02
            // each, shapes 0.03 apart already form a pair.
            e.bounds.fattenFast(s->contactOffset);
            entries.push_back(e);
        }
    }
    // Equal minima are ordered by id because std::sort does not keep the order of equal elements.
    std::sort(entries.begin(), entries.end(), [](const BroadPhaseEntry& x, const BroadPhaseEntry& y) {
        return x.bounds.minimum.x != y.bounds.minimum.x ? x.bounds.minimum.x < y.bounds.minimum.x
                                                        : x.shape->id < y.shape->id;
    });
    Array<Candidate> candidates;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const BroadPhaseEntry& ei = entries[i];
        // Entries are sorted by minimum x, so the first one starting beyond this entry's maximum
        // ends the search: the ones after it start no earlier. Only y and z are left to test
        // inside.
        for (size_t j = i + 1; j < entries.size() && entries[j].bounds.minimum.x <= ei.bounds.maximum.x; ++j)
        {
            const BroadPhaseEntry& ej = entries[j];
            if (ej.bounds.minimum.y > ei.bounds.maximum.y || ei.bounds.minimum.y > ej.bounds.maximum.y ||
                ej.bounds.minimum.z > ei.bounds.maximum.z || ei.bounds.minimum.z > ej.bounds.maximum.z)
                continue;
            if (!Eligible(*ei.shape, *ej.shape))
                continue;
            Candidate c;
            // The sweep order follows positions and changes as shapes move, while the ids stay the
            // same.
            const bool lowFirst = ei.shape->id < ej.shape->id;
            c.shape0 = lowFirst ? ei.shape : ej.shape;
            c.shape1 = lowFirst ? ej.shape : ei.shape;
            c.key = PairKey(c.shape0, c.shape1);
            candidates.push_back(c);
        }
    }
    // The merge below walks both lists once, so both must ascend by key. pairs does, because it
    // was built from the sorted candidates of the step before.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) { return x.key < y.key; });

    // Merge with the pairs of the last step: kept, new (filtered), lost.
    Array<Pair> merged;
    merged.reserve(candidates.size());
    PxU32 newCount = 0, lostCount = 0;
    size_t oldIndex = 0;
    // Counts every pair that ends, but reports it only if it was active, touching and had asked
    // for lost events. No points go with the report.
    auto lose = [&](const Pair& old) {
        ++lostCount;
        if (old.state == Pair::kActive && old.touching && old.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_LOST))
            AppendPairReport(stepReports, old, PxPairFlags(PxPairFlag::eNOTIFY_TOUCH_LOST), false);
    };
    for (const Candidate& c : candidates)
    {
        // Old keys below the candidate's have no overlap any more. With old keys 2, 5, 9 and
        // candidates 5, 7, pair 2 is lost here, 5 is kept, 7 is new, and 9 is lost by the loop
        // after this one.
        while (oldIndex < pairs.size() && pairs[oldIndex].key < c.key)
            lose(pairs[oldIndex++]);
        const bool trigger = c.shape0->IsTrigger() || c.shape1->IsTrigger();
        if (oldIndex < pairs.size() && pairs[oldIndex].key == c.key)
        {
            Pair& old = pairs[oldIndex++];
            if (old.trigger == trigger)
            {
                // A kept pair carries over its touching state, its points with their impulses, and
                // its filter result, so the shader is not asked again.
                merged.push_back(old);
                continue;
            }
            lose(old);  // a shape became a trigger or stopped being one: a new pair
        }
        ++newCount;
        Pair p;
        p.key = c.key;
        p.shape0 = c.shape0;
        p.shape1 = c.shape1;
        p.trigger = trigger;
        p.touching = p.newTouching = p.computed = p.solved = false;
        p.pointCount = 0;
        p.staticFriction = p.dynamicFriction = p.restitution = 0.0f;
        PxPairFlags pairFlags;
        const PxFilterFlags result = filterShader(Attributes(*c.shape0), c.shape0->simulationFilter,
                                                  Attributes(*c.shape1), c.shape1->simulationFilter, pairFlags);
        p.flags = pairFlags;
        // Killed and suppressed pairs stay in the list, which remembers the shader's answer while
        // the bounds overlap; later stages skip them by their state. Kill wins when both bits are
        // set.
        p.state = result.isSet(PxFilterFlag::eKILL)
                      ? Pair::kKilled
                      : (result.isSet(PxFilterFlag::eSUPPRESS) ? Pair::kSuppressed : Pair::kActive);
        p.ccd = ccdScene && pairFlags.isSet(PxPairFlag::eDETECT_CCD_CONTACT);
        merged.push_back(p);
    }
    while (oldIndex < pairs.size())
        lose(pairs[oldIndex++]);
    pairs.swap(merged);
    stats.nbBroadPhasePairs = static_cast<PxU32>(pairs.size());
    stats.nbNewPairs = newCount;
    stats.nbLostPairs = lostCount;

    // The pairs whose contacts this step computes.
    narrowPairs.clear();
    for (PxU32 i = 0; i < pairs.size(); ++i)
    {
        Pair& p = pairs[i];
        p.computed = p.solved = false;
        // A pair that is not computed this step keeps its state and points, so resting bodies
        // still hold together as an island and no false lost event is sent.
        p.newTouching = p.touching;
        if (p.state != Pair::kActive)
            continue;
        const bool detect = p.trigger || p.flags.isSet(PxPairFlag::eDETECT_DISCRETE_CONTACT) ||
                            p.flags.isSet(PxPairFlag::eDETECT_CCD_CONTACT);
        // Clearing newTouching makes RunFinish see the end of a touch, if there was one.
        if (!detect)
        {
            p.newTouching = false;
            p.pointCount = 0;
            continue;
        }
        // When neither actor moves, the contacts found earlier still hold and need no new work.
        if (Moving(*p.shape0->owner) || Moving(*p.shape1->owner))
            narrowPairs.push_back(i);
    }
    const PxU32 workers = dispatcher != nullptr ? dispatcher->getWorkerCount() : 0;
    const PxU32 count = TaskCount(static_cast<PxU32>(narrowPairs.size()), 64, workers);
    const PxU32 total = static_cast<PxU32>(narrowPairs.size());
    for (PxU32 t = 0; t < count; ++t)
    {
        SceneTask& nt = narrowTasks[t];
        // Neighbouring ranges share their boundary, so no pair is skipped or done twice: 130 pairs
        // over 3 tasks give 0 to 43, 43 to 86 and 86 to 130.
        nt.begin = total * t / count;
        nt.end = total * (t + 1) / count;
        // The narrow tasks wait on the same continuation as this task, so the next stage starts
        // only after every range has finished.
        nt.setContinuation(task.getContinuation());
    }
    for (PxU32 t = 0; t < count; ++t)
        narrowTasks[t].removeReference();
}

// Ranges may run at the same time: an index occurs once in narrowPairs, and each range changes
// only its own pairs. Poses are read at the start of the step, as kinematic actors move in
// RunFinish.
void Scene::RunNarrowPhase(PxU32 begin, PxU32 end)
{
    for (PxU32 k = begin; k < end; ++k)
    {
        Pair& p = pairs[narrowPairs[k]];
        p.computed = true;
        const GeomInstance g0 = GeomInstance::Make(p.shape0->geometry.any(), p.shape0->GlobalPose());
        const GeomInstance g1 = GeomInstance::Make(p.shape1->geometry.any(), p.shape1->GlobalPose());
        if (p.trigger)
        {
            p.newTouching = Overlap(g0, g1);
            p.pointCount = 0;
            continue;
        }
        if (JointBlocksContact(*p.shape0->owner, *p.shape1->owner))
        {
            p.newTouching = false;
            p.pointCount = 0;
            continue;
        }
        GeneratedContact generated[kMaxContactsPerPair];
        const PxU32 n = GenerateContacts(g0, g1, p.shape0->contactOffset + p.shape1->contactOffset, generated);
        // Each new point takes over the impulses of the nearest old one
        // within the correlation distance (in actor 0's frame).
        const PxTransform& frame = p.shape0->owner->pose;
        // The new points are built apart from p.points, since the old ones are still being
        // searched while the matching goes on.
        ContactPointState fresh[kMaxContactsPerPair];
        bool taken[kMaxContactsPerPair] = {};
        const PxReal limit2 = correlationDistance * correlationDistance;
        for (PxU32 i = 0; i < n; ++i)
        {
            ContactPointState& s = fresh[i];
            s.position = generated[i].position;
            s.normal = generated[i].normal;
            s.separation = generated[i].separation;
            // Stored relative to actor 0, a point on a travelling body stays nearly in place from
            // step to step, where its world position would drift out of the correlation distance.
            s.localA = frame.transformInv(s.position);
            // These values stay for a point without an old match. appliedImpulse is not carried
            // over even with a match, so an earlier step's value is never reported as this one's.
            s.normalImpulse = 0.0f;
            s.appliedImpulse = 0.0f;
            s.frictionImpulse = PxVec3(0.0f);
            s.sticking = true;
            PxI32 best = -1;
            PxReal bestD = limit2;
            for (PxU32 j = 0; j < p.pointCount; ++j)
            {
                const PxReal d = (p.points[j].localA - s.localA).magnitudeSquared();
                // An old point gives its impulses to one new point at most; sharing them would
                // count the same push twice. Starting bestD at the squared limit lets a point
                // exactly at the distance still match.
                if (!taken[j] && d <= bestD)
                {
                    bestD = d;
                    best = static_cast<PxI32>(j);
                }
            }
            if (best >= 0)
            {
                taken[best] = true;
                s.normalImpulse = p.points[best].normalImpulse;
                s.frictionImpulse = p.points[best].frictionImpulse;
                s.sticking = p.points[best].sticking;
            }
        }
        for (PxU32 i = 0; i < n; ++i)
            p.points[i] = fresh[i];
        p.pointCount = static_cast<PxU8>(n);
        // Touching means having contact points, which are generated within the contact offsets, so
        // shapes with a small gap between them can count as touching.
        p.newTouching = n > 0;
        const Material& m0 = *p.shape0->material;
        const Material& m1 = *p.shape1->material;
        if (m0.flags.isSet(PxMaterialFlag::eDISABLE_FRICTION) || m1.flags.isSet(PxMaterialFlag::eDISABLE_FRICTION))
            p.staticFriction = p.dynamicFriction = 0.0f;
        else
        {
            p.staticFriction = CombineMaterialValues(m0.staticFriction, m0.frictionCombine, m1.staticFriction,
                                                     m1.frictionCombine);
            p.dynamicFriction = CombineMaterialValues(m0.dynamicFriction, m0.frictionCombine, m1.dynamicFriction,
                                                      m1.frictionCombine);
        }
        p.restitution = CombineMaterialValues(m0.restitution, m0.restitutionCombine, m1.restitution,
                                              m1.restitutionCombine);
    }
}

namespace
{
// Follows parents up to the entry that is its own parent, pointing each visited entry at its
// grandparent on the way to shorten later searches. With parents 0, 0, 1, 2, a search from 3 sets
// parents[3] to 1, goes on to 1, then returns 0.
PxU32 FindRoot(Array<PxU32>& parents, PxU32 i)
{
    while (parents[i] != i)
    {
        parents[i] = parents[parents[i]];
        i = parents[i];
    }
    return i;
}

// Joins two groups; nothing happens if they already share a root. Uniting 4 with 2 and then 4 with
// 1 leaves 1 as the root of all three. RunIslands needs this lowest-index rule to meet a root
// before its members.
void Unite(Array<PxU32>& parents, PxU32 a, PxU32 b)
{
    a = FindRoot(parents, a);
    b = FindRoot(parents, b);
    // The lower index is the root, so roots are the islands' first bodies.
    if (a < b)
        parents[b] = a;
    else if (b < a)
        parents[a] = b;
}

// The body of an active joint whose island it joins.
const ActorCore* JointBody(const JointCore& j)
{
    // Callers use the result without a null check, so at least one actor of an active joint has to
    // be simulated.
    return j.actors[0] != nullptr && j.actors[0]->IsSimulated() ? j.actors[0] : j.actors[1];
}

// RunIslands applies this one test when uniting, counting and filling, so the counts match the
// entries written later.
bool Solvable(const Pair& p)
{
    return p.state == Pair::kActive && !p.trigger && p.newTouching && p.pointCount > 0 &&
           p.flags.isSet(PxPairFlag::eSOLVE_CONTACT);
}
}  // namespace

// Runs alone once contacts are known. It unites touching and jointed bodies, lays bodies, pairs
// and joints out in one flat array each, grouped by island, and starts the solve tasks over the
// awake islands.
void Scene::RunIslands(SceneTask& task)
{
    // The contact budget, in pair order so that the same pairs lose their points.
    PxU32 points = 0;
    for (Pair& p : pairs)
    {
        if (p.trigger || p.pointCount == 0)
            continue;
        // A pair keeps all its points or none. With a limit of 100 and 98 used, a pair of 4 is
        // dropped, yet a later pair of 2 still fits. A dropped pair no longer counts as touching,
        // so it joins no island and may be reported as lost.
        if (points + p.pointCount > maxContactPoints)
        {
            if (!contactBudgetReported)
                KIT_REPORT(eOUT_OF_MEMORY, "PxScene::simulate: more than %u contact points; pairs beyond get none",
                           maxContactPoints);
            contactBudgetReported = true;
            p.pointCount = 0;
            p.newTouching = false;
            continue;
        }
        points += p.pointCount;
    }
    stats.nbContactPoints = points;

    // A moving kinematic actor wakes what it touches.
    for (Pair& p : pairs)
    {
        if (!Solvable(p))
            continue;
        ActorCore& a0 = *p.shape0->owner;
        ActorCore& a1 = *p.shape1->owner;
        // This has to come before the islands are built: their awake flags are read from the
        // bodies, so a body woken here wakes its whole island.
        if (a0.IsKinematic() && a0.movedByTarget && a1.IsSimulated() && a1.sleeping)
            a1.WakeUp();
        if (a1.IsKinematic() && a1.movedByTarget && a0.IsSimulated() && a0.sleeping)
            a0.WakeUp();
    }

    // Islands: the simulated bodies joined by touching pairs.
    bodies.clear();
    for (ActorCore* a : actors)
    {
        if (!a->IsSimulated())
            continue;
        // The body's place in bodies, parents and islandOf for this step. Actors that are not
        // simulated get no new value, so IsSimulated must be checked before using it.
        a->stepIndex = static_cast<PxU32>(bodies.size());
        bodies.push_back(a);
    }
    parents.resize(bodies.size());
    for (PxU32 i = 0; i < parents.size(); ++i)
        parents[i] = i;
    PxU32 touchingCount = 0;
    for (const Pair& p : pairs)
    {
        if (p.newTouching && p.state == Pair::kActive)
            ++touchingCount;
        if (!Solvable(p))
            continue;
        const ActorCore& a0 = *p.shape0->owner;
        const ActorCore& a1 = *p.shape1->owner;
        // Only simulated bodies join islands. Two separate stacks on one static floor therefore
        // stay two islands and can be solved and sleep apart.
        if (a0.IsSimulated() && a1.IsSimulated())
            Unite(parents, a0.stepIndex, a1.stepIndex);
    }
    stats.nbTouchingPairs = touchingCount;
    // Joints, in creation order, join their moving bodies too.
    ++stepCount;
    joints.clear();
    for (ActorCore* a : actors)
    {
        for (JointCore* j : a->joints)
        {
            // The same joint can be reached through both of its actors; the stamp lets it into the
            // list once per step.
            if (j->stepStamp == stepCount || !j->Active(*this))
                continue;
            j->stepStamp = stepCount;
            joints.push_back(j);
        }
    }
    std::sort(joints.begin(), joints.end(), [](const JointCore* x, const JointCore* y) { return x->id < y->id; });
    for (const JointCore* j : joints)
    {
        const ActorCore* a0 = j->actors[0];
        const ActorCore* a1 = j->actors[1];
        if (a0 != nullptr && a1 != nullptr && a0->IsSimulated() && a1->IsSimulated())
            Unite(parents, a0->stepIndex, a1->stepIndex);
    }

    islands.clear();
    Array<PxU32> islandOf;
    islandOf.resize(bodies.size());
    for (PxU32 i = 0; i < bodies.size(); ++i)
    {
        const PxU32 root = FindRoot(parents, i);
        // The root has the lowest index in its island, so islandOf[root] is already set when a
        // later member looks it up.
        if (root == i)
        {
            Island island = {};
            islandOf[i] = static_cast<PxU32>(islands.size());
            islands.push_back(island);
        }
        else
            islandOf[i] = islandOf[root];
        Island& island = islands[islandOf[i]];
        ++island.bodyCount;
        if (!bodies[i]->sleeping)
            island.awake = true;
    }
    // Bodies grouped by island, in body order.
    PxU32 offset = 0;
    for (Island& island : islands)
    {
        // The counts become start offsets, then go back to zero to serve as write positions while
        // filling, which restores them. Islands of 3 and 2 bodies start at 0 and 3. Pairs and
        // joints are laid out the same way below.
        island.firstBody = offset;
        offset += island.bodyCount;
        island.bodyCount = 0;
    }
    islandBodies.resize(bodies.size());
    for (PxU32 i = 0; i < bodies.size(); ++i)
    {
        Island& island = islands[islandOf[i]];
        islandBodies[island.firstBody + island.bodyCount++] = bodies[i];
        // One awake body is enough to wake every sleeper in its island, so an island is solved as
        // a whole or not at all.
        if (island.awake && bodies[i]->sleeping)
            bodies[i]->WakeUp();
    }
    // Pairs grouped by island, in pair order.
    for (const Pair& p : pairs)
    {
        if (!Solvable(p))
            continue;
        const ActorCore& a0 = *p.shape0->owner;
        // If both actors are simulated, they were united above, so either one leads to the same
        // island.
        const ActorCore* body = a0.IsSimulated() ? &a0 : p.shape1->owner;
        if (!body->IsSimulated())
            continue;
        ++islands[islandOf[body->stepIndex]].pairCount;
    }
    offset = 0;
    for (Island& island : islands)
    {
        island.firstPair = offset;
        offset += island.pairCount;
        island.pairCount = 0;
    }
    islandPairs.resize(offset);
    for (PxU32 i = 0; i < pairs.size(); ++i)
    {
        const Pair& p = pairs[i];
        if (!Solvable(p))
            continue;
        const ActorCore& a0 = *p.shape0->owner;
        const ActorCore& a1 = *p.shape1->owner;
        const ActorCore* body = a0.IsSimulated() ? &a0 : &a1;
        if (!body->IsSimulated())
            continue;
        Island& island = islands[islandOf[body->stepIndex]];
        islandPairs[island.firstPair + island.pairCount++] = i;
        // A kinematic actor is not among an island's bodies, so its motion is recorded on the
        // island itself. The joints below do the same.
        if ((a0.IsKinematic() && a0.movedByTarget) || (a1.IsKinematic() && a1.movedByTarget))
            island.touchesMovingKinematic = true;
    }

    // Joints grouped by island, in joint order.
    for (const JointCore* j : joints)
        ++islands[islandOf[JointBody(*j)->stepIndex]].jointCount;
    offset = 0;
    for (Island& island : islands)
    {
        island.firstJoint = offset;
        offset += island.jointCount;
        island.jointCount = 0;
    }
    islandJoints.resize(offset);
    for (JointCore* j : joints)
    {
        Island& island = islands[islandOf[JointBody(*j)->stepIndex]];
        islandJoints[island.firstJoint + island.jointCount++] = j;
        // The other side may be null, for a joint with only one actor.
        const ActorCore* other = JointBody(*j) == j->actors[0] ? j->actors[1] : j->actors[0];
        if (other != nullptr && other->IsKinematic() && other->movedByTarget)
            island.touchesMovingKinematic = true;
    }

    solveIslands.clear();
    PxU32 work = 0;
    for (PxU32 i = 0; i < islands.size(); ++i)
    {
        if (!islands[i].awake)
            continue;
        solveIslands.push_back(i);
        // A pair or a joint weighs as much as four bodies: 10 bodies, 5 pairs and 2 joints make 10
        // + 20 + 8 = 38.
        work += islands[i].bodyCount + islands[i].pairCount * 4 + islands[i].jointCount * 4;
    }
    stats.nbIslands = static_cast<PxU32>(solveIslands.size());

    // Solve tasks over runs of whole islands of about equal work.
    const PxU32 workers = dispatcher != nullptr ? dispatcher->getWorkerCount() : 0;
    PxU32 count = TaskCount(work, solverBatchSize, workers);
    // An island is never split, so more tasks than islands would leave some empty.
    if (count > solveIslands.size())
        count = static_cast<PxU32>(solveIslands.size());
    PxU32 start = 0, used = 0;
    for (PxU32 t = 0; t < count && start < solveIslands.size(); ++t)
    {
        // Each task takes islands until the running total reaches its share, and at least one. For
        // islands of 70, 20 and 10 over 3 tasks the goals are 33, 66 and 100: the first takes 70,
        // the second takes 20 although its goal is already passed, and the last takes 10.
        const PxU32 goal = work * (t + 1) / count;
        PxU32 stop = start;
        PxU32 acc = used;
        while (stop < solveIslands.size() && (acc < goal || stop == start))
        {
            const Island& island = islands[solveIslands[stop]];
            acc += island.bodyCount + island.pairCount * 4 + island.jointCount * 4;
            ++stop;
        }
        if (t == count - 1)
            stop = static_cast<PxU32>(solveIslands.size());
        SceneTask& st = solveTasks[t];
        st.begin = start;
        st.end = stop;
        // Made here, before the task starts, and kept for later steps. RunSolve uses it without a
        // check.
        if (solverScratch[t] == nullptr)
            solverScratch[t] = CreateSolverScratch();
        used = acc;
        start = stop;
        st.setContinuation(task.getContinuation());
        st.removeReference();
    }
}

// Tasks can run side by side because no simulated body is in two islands and each task index has
// its own scratch memory.
void Scene::RunSolve(PxU32 begin, PxU32 end, PxU32 taskIndex)
{
    for (PxU32 i = begin; i < end; ++i)
        SolveIsland(*this, islands[solveIslands[i]], *solverScratch[taskIndex]);
}

namespace
{
PxReal SmallestExtent(const ActorCore& a)
{
    PxReal smallest = PX_MAX_F32;
    for (const Shape* s : a.shapes)
    {
        if (!s->flags.isSet(PxShapeFlag::eSIMULATION_SHAPE))
            continue;
        switch (s->geometry.getType())
        {
            case PxGeometryType::eSPHERE: smallest = PxMin(smallest, s->geometry.sphere().radius); break;
            case PxGeometryType::eCAPSULE: smallest = PxMin(smallest, s->geometry.capsule().radius); break;
            case PxGeometryType::eBOX: smallest = PxMin(smallest, s->geometry.box().halfExtents.minElement()); break;
            default: break;
        }
    }
    return smallest;
}
}  // namespace

// Runs after the solve tasks. Kinematic actors reach their final poses first, so the swept test
// below measures against where they end up.
void Scene::RunFinish()
{
    for (ActorCore* a : actors)
    {
        if (a->IsKinematic() && a->hasTarget)
        {
            a->pose = a->target;
            // The target lasts one step; without a new one the next broad phase sets the actor's
            // velocities to zero.
            a->hasTarget = false;
        }
    }

    // The swept test: a body that moved further than its smallest shape is
    // stopped at the first continuous pair it would have passed through.
    if (flags.isSet(PxSceneFlag::eENABLE_CCD))
    {
        for (ActorCore* a : bodies)
        {
            if (a->sleeping || !a->bodyFlags.isSet(PxRigidBodyFlag::eENABLE_CCD))
                continue;
            const PxVec3 motion = a->CenterOfMass() - a->stepStartCenter;
            const PxReal length = motion.magnitude();
            // The test starts at half the smallest extent: a sphere of radius 0.1 is swept once it
            // moves more than 0.05. This also keeps a zero length out of the division below.
            if (length <= 0.5f * SmallestExtent(*a))
                continue;
            const PxVec3 dir = motion / length;
            PxReal best = length;
            PxVec3 normal;
            const Pair* hitPair = nullptr;
            for (const Pair& p : pairs)
            {
                if (!p.ccd || p.trigger || p.state != Pair::kActive || !p.flags.isSet(PxPairFlag::eSOLVE_CONTACT))
                    continue;
                Shape* mine = p.shape0->owner == a ? p.shape0 : (p.shape1->owner == a ? p.shape1 : nullptr);
                if (mine == nullptr || !mine->flags.isSet(PxShapeFlag::eSIMULATION_SHAPE))
                    continue;
                Shape* other = mine == p.shape0 ? p.shape1 : p.shape0;
                // The shape is taken at its final pose and moved back by the motion, so the sweep
                // is a straight line with the final rotation. The stored points p0 and p1 must
                // move back together with the pose.
                GeomInstance start = GeomInstance::Make(mine->geometry.any(), mine->GlobalPose());
                start.pose.p -= motion;
                start.p0 -= motion;
                start.p1 -= motion;
                const GeomInstance target = GeomInstance::Make(other->geometry.any(), other->GlobalPose());
                SweepResult hit;
                // A hit at distance zero is a shape that already touched at the start, which is
                // not treated as passing through. Lowering best leaves the nearest hit.
                if (SweepGeometry(start, dir, length, target, hit) && hit.distance > 0.0f && hit.distance < best)
                {
                    best = hit.distance;
                    normal = hit.normal;
                    hitPair = &p;
                }
            }
            if (hitPair == nullptr)
                continue;
            // Stops just short of the surface, but never behind the start. With a scale length of
            // 1, a motion of 2 and a hit at 1.5, stop is 1.49 and the body goes back by 0.51.
            const PxReal stop = PxMax(0.0f, best - 0.01f * physics.scale.length);
            a->pose.p += dir * (stop - length);
            const PxReal vn = a->linearVelocity.dot(normal);
            // Negative means moving into the surface; a body already leaving keeps its velocity.
            // With vn at -10 and a bounce of 0.5, 15 is added along the normal and the body leaves
            // at 5. At or below the threshold the bounce is 0 and only the inward part goes.
            if (vn < 0.0f)
            {
                const PxReal bounce = -vn > bounceThreshold ? hitPair->restitution : 0.0f;
                a->linearVelocity -= normal * (vn * (1.0f + bounce));
            }
        }
    }

    // Joints that broke, reported once, in joint order.
    for (JointCore* j : joints)
    {
        if (j->brokeInStep)
        {
            j->brokeInStep = false;
            brokenJoints.push_back(j);
        }
    }

    // Reports, in pair order.
    for (Pair& p : pairs)
    {
        if (p.state != Pair::kActive)
            continue;
        PxPairFlags events;
        if (!p.touching && p.newTouching && p.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_FOUND))
            events.set(PxPairFlag::eNOTIFY_TOUCH_FOUND);
        // Persists needs a pair computed in this step, so bodies at rest send no stream of events.
        if (p.touching && p.newTouching && p.computed && p.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_PERSISTS))
            events.set(PxPairFlag::eNOTIFY_TOUCH_PERSISTS);
        if (p.touching && !p.newTouching && p.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_LOST))
            events.set(PxPairFlag::eNOTIFY_TOUCH_LOST);
        // Comes after the events, which compare the old state with the new, and applies whether or
        // not anything was reported. The next step starts from this value.
        p.touching = p.newTouching;
        if (events)
            AppendPairReport(stepReports, p, events,
                             p.newTouching && p.flags.isSet(PxPairFlag::eNOTIFY_CONTACT_POINTS));
    }
    // Forces and impulses act for one step. They are cleared last, since the broad phase of this
    // step needed them for its prediction.
    for (ActorCore* a : actors)
    {
        if (a->IsDynamic())
            a->ClearAccumulators();
    }
}
}  // namespace kit
}  // namespace physx
