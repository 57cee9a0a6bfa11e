// One particle system's frame update: the main-thread preparation, the job
// (time stepping, emission, spawning, per-step modules, integration, removal
// of dead particles, bounds) and the main-thread finish.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/TriggerModule.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/UVModule.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"

namespace
{
// Longest step, in scaled seconds, that GetStepSize lets through without splitting it.
constexpr float kStepLimit = 0.03f;
// The frame time must exceed this before UpdateJob divides by it to get the emitter's velocity.
constexpr float kEmitterVelocityThreshold = 0.0001f;
// UpdateJob leaves early for steps shorter than this, which also keeps StepLoop from running on a
// step of zero.
constexpr float kMinimumStep = 0.00001f;
// With more than this much time waiting, StepLoop takes coarse steps of at least
// kLargeBacklogStep; the medium pair below works the same way at a lower level.
constexpr float kLargeBacklog = 10.0f;
constexpr float kLargeBacklogStep = 1.0f;
constexpr float kMediumBacklog = 5.0f;
constexpr float kMediumBacklogStep = 0.2f;
// Ages are percentages of the lifetime, so a particle dies once it is past 100, not when it is
// exactly there.
constexpr float kDeathThreshold = 100.0f;
constexpr uint32_t kRequestMargin = 5;
constexpr float kBoundsSizeFactor = 0.71f;
constexpr float kStretchMinSpeedSquared = 0.00001f;

// Returns raw memory in which no constructor has run, so the caller must fill an element before
// reading it. The result can be null and the callers check for that.
template<class T>
T* AllocateUpdateArray(size_t count)
{
    return static_cast<T*>(MallocLabeled(sizeof(T) * count, alignof(T), kMemTempJobAlloc, kAllocateOptionNone,
                                         __FILE__, __LINE__));
}

void FreeUpdateArray(void* memory)
{
    if (memory != nullptr)
        FreeLabeled(memory, kMemTempJobAlloc);
}

// Adding 3 and clearing the two lowest bits gives the next multiple of four: 5 becomes 8, and 8
// stays 8.
size_t RoundUpTo4(size_t n)
{
    return (n + 3u) & ~size_t(3u);
}
}  // namespace

// ---------------------------------------------------------------------------
// Main-thread preparation

void ParticleSystem::PrepareUpdate(float dt)
{
    // Must be read before StoreEmitterTransform refreshes the matrices. UpdateJob divides the
    // distance between this position and the new one by dt, and with the order reversed that
    // distance would be zero.
    m_State.emitterPreviousPosition = m_State.localToWorld.GetPosition();
    StoreEmitterTransform();
    // FinishUpdate can return before its own release, so data from an earlier update may still be
    // held here. This has to come before AcquireMeshData, because it also lets go of the shape's
    // mesh.
    ReleaseUpdateData();
    if (m_Modules->shape.enabled)
        m_Modules->shape.AcquireMeshData(m_State.worldToLocal);
    uint32_t capacity = 0;
    if (IsModuleEnabled(kParticleSubModule))
    {
        const int snapshots = BuildSubEmitterSnapshots();
        // BuildSubEmitterSnapshots has just filled these counts, so it must run before this read.
        const int births = m_State.subEmitterSnapshotCount[kParticleSubEmitterBirth];
        if (births > 0)
            m_Buffer->SetSubEmitterAccumulatorCount(births);
        if (snapshots > 0)
        {
            // The job writes into an array of fixed size, so the space is estimated here, before
            // it starts.
            capacity = EstimateSubEmitterRequests(snapshots, dt);
            if (capacity > 0)
            {
                m_State.subEmitterRequests = AllocateUpdateArray<SubEmitterRequest>(capacity);
                // If the allocation fails, the capacity of 0 goes with the null pointer, and the
                // update runs on without room for requests.
                if (m_State.subEmitterRequests == nullptr)
                    capacity = 0;
            }
        }
    }
    m_State.subEmitterRequestCount = 0;
    m_State.subEmitterRequestCapacity = capacity;
    if (IsModuleEnabled(kParticleExternalForcesModule))
        ExternalForcesModule::BeginUpdate(m_State, ReadParticleFrameClock().timeSinceLevelLoad);
    CollisionModule& collision = GetCollisionModule();
    if (collision.enabled)
        collision.PreparePlanes(m_State);
}

int ParticleSystem::BuildSubEmitterSnapshots()
{
    // Copies what the job needs to know about the sub-emitters into plain arrays, one per kind,
    // and returns how many snapshots were made in all. ReleaseUpdateData must have run first,
    // because the old array pointers are overwritten without being freed.
    if (m_BirthModules == nullptr)
        return 0;
    int total = 0;
    for (int kind = 0; kind < kParticleSubEmitterKindCount; ++kind)
    {
        ParticleSystem* subs[2] = {nullptr, nullptr};
        // The local array has room for two systems, so the reported count is held to that range
        // before it is used as a loop limit.
        const int listed = std::clamp(m_BirthModules->GetSubEmitters(kind, subs), 0, 2);
        int count = 0;
        for (int i = 0; i < listed; ++i)
            count += subs[i] != nullptr ? 1 : 0;
        if (count == 0)
            continue;
        SubEmitterSnapshot* snapshots = AllocateUpdateArray<SubEmitterSnapshot>(static_cast<size_t>(count));
        // The kind is left with the null pointer and zero count that ReleaseUpdateData set, so
        // later loops over it do nothing.
        if (snapshots == nullptr)
            continue;
        int written = 0;
        for (int i = 0; i < listed; ++i)
        {
            ParticleSystem* sub = subs[i];
            if (sub == nullptr)
                continue;
            SubEmitterSnapshot& snapshot = snapshots[written++];
            // The memory is raw, so all fields take their defaults first. Those set only for some
            // kinds or systems would otherwise hold garbage.
            snapshot = SubEmitterSnapshot();
            snapshot.system = sub;
            // The ID outlives the object. Later code looks it up and compares the result with the
            // pointer before it follows the pointer.
            snapshot.systemInstanceID = sub->GetInstanceID();
            // The sub-emitter's optional arrays are brought up to date now, since requests may
            // spawn particles into a system whose own update has not run.
            sub->UpdateOptionalArrays();
            if (sub->m_BirthModules != nullptr)
            {
                snapshot.emissionType = sub->m_BirthModules->GetEmissionType();
                snapshot.emission = sub->m_BirthModules->GetEmissionRanges();
            }
            if (kind == kParticleSubEmitterBirth)
            {
                // The same seed and the same first draw as in UpdateJob, so the snapshot holds the
                // delay that the system would get by itself.
                ParticleRandom random(sub->m_Main.randomSeed);
                snapshot.startDelay = sub->m_Main.startDelay.Evaluate(0.0f, random.NextFloat());
                // A looping sub-emitter has no end to its cycle, and FLT_MAX lets the same
                // comparison serve both cases.
                snapshot.cycleLength = sub->m_Main.looping ? FLT_MAX : sub->m_Main.lengthInSec;
                snapshot.startLifetimeScalar =
                    sub->m_BirthModules != nullptr ? sub->m_BirthModules->GetStartLifetimeScalar() : 0.0f;
            }
            // From now on the system emits what its parent asks for: with stopEmitting set,
            // StepLoop skips its own emission.
            sub->m_State.stopEmitting = true;
            sub->m_State.proceduralInvalidated = true;
            sub->m_State.isSubEmitter = true;
            // ReleaseUpdateData lets go of this mesh again by walking the snapshots, so the two
            // must stay paired.
            if (sub->m_Modules->shape.enabled)
                sub->m_Modules->shape.AcquireMeshData(sub->m_State.worldToLocal);
        }
        m_State.subEmitterSnapshots[kind] = snapshots;
        m_State.subEmitterSnapshotCount[kind] = written;
        total += written;
    }
    return total;
}

uint32_t ParticleSystem::EstimateSubEmitterRequests(int snapshotCount, float dt)
{
    // Plays the emission of the coming frame in advance and adds up the live particles over its
    // steps. With 2 snapshots, 10 particles, dt 0.06, speed 1 and one birth per step, the step is
    // 0.03. The count goes to 11 and 12, the sum is 23, and the result is 2 * (23 + 12 + 5) = 80.
    const float e = GetStepSize(false, dt) * m_Main.speed;
    // Written as a negated comparison so that NaN is turned away too. A step near zero would keep
    // the loop below running almost without end.
    if (!(e >= 0.0001f) || snapshotCount <= 0)
        return 0;
    const uint64_t n = static_cast<uint64_t>(snapshotCount);
    // Deaths are not subtracted, so this count only grows and the estimate leans to the high side.
    // The sums are 64 bits wide so that the products below do not wrap.
    uint64_t c = m_Buffer->GetCount();
    uint64_t sum = 0;
    float l = m_State.time;
    float m = dt;
    // ComputeEmission advances the emission state. Without the restore after the loop, the job
    // would start from a state that had already used up this frame's particles.
    const EmissionState saved = m_State.emissionState;
    const float length = m_Main.lengthInSec;
    while (m >= e)
    {
        m -= e;
        const float x = l + (dt - m);
        float t, interval;
        if (m_Main.looping)
        {
            t = std::fmod(x, length);
            interval = e;
        }
        else
        {
            t = std::min(x, length);
            interval = t - l;
        }
        c += ComputeEmission(l, t, interval).total;
        sum += c;
        // The result is capped at this limit anyway, so further steps could not change it.
        if (n * sum >= kMaxSubEmitterRequests)
            break;
        l = t;
    }
    m_State.emissionState = saved;
    return static_cast<uint32_t>(std::min<uint64_t>(n * (sum + c + kRequestMargin), kMaxSubEmitterRequests));
}

void ParticleSystem::ReleaseUpdateData()
{
    // Undoes what PrepareUpdate took. Pointers and counts are reset along with the memory, so when
    // PrepareUpdate calls this again after a completed finish, there are no arrays left to free.
    m_Modules->shape.ReleaseMeshData();
    for (int kind = 0; kind < kParticleSubEmitterKindCount; ++kind)
    {
        // A snapshot's system (when it still exists) lets go of its mesh.
        for (int32_t k = 0; k < m_State.subEmitterSnapshotCount[kind]; ++k)
        {
            const SubEmitterSnapshot& snapshot = m_State.subEmitterSnapshots[kind][k];
            // The system may have been destroyed since the snapshot was made. The stored pointer
            // is only compared until the ID lookup has returned the same object.
            if (snapshot.system != nullptr && Object::IDToPointer(snapshot.systemInstanceID) == snapshot.system)
                snapshot.system->m_Modules->shape.ReleaseMeshData();
        }
        FreeUpdateArray(m_State.subEmitterSnapshots[kind]);
        m_State.subEmitterSnapshots[kind] = nullptr;
        m_State.subEmitterSnapshotCount[kind] = 0;
    }
    FreeUpdateArray(m_State.subEmitterRequests);
    m_State.subEmitterRequests = nullptr;
    m_State.subEmitterRequestCount = 0;
    m_State.subEmitterRequestCapacity = 0;
    ExternalForcesModule::EndUpdate(m_State);
    CollisionModule::ReleasePlanes(m_State);
}

// ---------------------------------------------------------------------------
// The job

float ParticleSystem::GetStepSize(bool fixedStep, float d) const
{
    // The fixed step does not depend on d. Time that does not fill a whole step stays in
    // accumulatedDt for the next frame.
    if (fixedStep)
        return ReadParticleFrameClock().fixedDeltaTime;
    // Splits d into the smallest number of equal steps within the limit. For d = 0.1 the quotient
    // 3.33 rounds up to 4, so the step is 0.025 and nothing is left over, rounding aside.
    if (d > kStepLimit)
        return d / std::ceil(d / kStepLimit);
    // Zero and NaN also come through here unchanged; the callers turn them away with their own
    // tests.
    return d;
}

ParticleEmissionCount ParticleSystem::ComputeEmission(float t0, float t1, float h)
{
    // Without birth modules or with emission switched off the counts are empty, so callers need no
    // test of their own.
    if (m_BirthModules == nullptr || !IsModuleEnabled(kParticleEmissionModule))
        return ParticleEmissionCount();
    // The call also leaves its spacing and carry in the emission state. EmitParticles reads them
    // from there, so it has to follow the matching ComputeEmission directly.
    return m_BirthModules->ComputeEmission(m_State.emissionState, m_State.emitterVelocity, t0, t1, h,
                                           m_Main.lengthInSec);
}

void ParticleSystem::UpdateJob(float dt, int64_t collisionBudget, bool fixedStep, bool procedural)
{
    // Runs one frame: the first-update setup, the emitter's velocity, the optional arrays, then
    // the steps and the bounds. It relies on PrepareUpdate having refreshed the matrices and
    // allocated the request array.
    m_State.collisionBudget = collisionBudget;
    CollisionModule& collision = GetCollisionModule();
    if (collision.enabled)
        collision.PlanesToLocal(m_Main, m_State);
    if (m_State.firstUpdate)
    {
        // Before the first update the stored position may belong to another place. Making both
        // positions equal gives a velocity of zero instead of a jump.
        m_State.emitterPreviousPosition = m_State.localToWorld.GetPosition();
        // With a nonzero cullTime the delay already counting down is kept and not drawn afresh.
        if (m_State.cullTime == 0.0)
        {
            ParticleRandom random(m_Main.randomSeed);
            m_State.delayRemaining = m_Main.startDelay.Evaluate(0.0f, random.NextFloat());
        }
        m_State.firstUpdate = false;
    }
    // When the frame is too short to divide by, the velocity of the previous update stays in use.
    if (dt > kEmitterVelocityThreshold && m_State.playing)
    {
        // In local simulation the particles move with the transform, so adding the emitter's
        // motion to them would count it twice.
        if (m_Main.moveWithTransform)
            m_State.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        else
            m_State.emitterVelocity = (m_State.localToWorld.GetPosition() - m_State.emitterPreviousPosition) / dt;
    }
    // Cleared before the early return below, so a frame that takes no step does not keep the
    // events of the previous one.
    m_Buffer->collisionEvents.clear();
    // The arrays must exist before anything spawns or integrates, because those loops look only at
    // the buffer's flags.
    UpdateOptionalArrays();

    const float s = std::max(m_Main.speed, 0.0f) * dt;
    const float step = GetStepSize(fixedStep, s);
    // Also catches NaN. Neither the accumulated time nor the bounds change in such a frame.
    if (!(step >= kMinimumStep))
        return;
    if (m_State.playing)
    {
        m_State.accumulatedDt += s;
        // Emission over distance depends on how far the emitter moved in the frame, so it happens
        // once here and StepLoop leaves this type out.
        if (m_BirthModules != nullptr && m_BirthModules->GetEmissionType() == kParticleEmitOverDistance &&
            !m_State.stopEmitting)
        {
            const float t0 = m_State.time;
            float t1 = m_State.time + m_State.accumulatedDt;
            // Brings the end of the interval back into the cycle: with a length of 5, a time of
            // 5.2 becomes 0.2 when looping and 5 otherwise.
            t1 = m_Main.looping ? std::fmod(t1, m_Main.lengthInSec) : std::min(t1, m_Main.lengthInSec);
            const ParticleEmissionCount emitted = ComputeEmission(t0, t1, s);
            EmitParticles(emitted.total, emitted.rateCount, t1, s, 0.0f);
        }
        StepLoop(procedural, step);
        // In this mode StepLoop only ages and records emission batches, so the particles
        // themselves still have to be built from them.
        if (procedural)
            RebuildProcedural();
    }
    // Reached by a system that is not playing as well, so particles it still holds keep correct
    // bounds.
    UpdateBounds();
}

float ParticleSystem::ConsumeDelay(float amount)
{
    // Takes the amount out of the remaining delay and returns what is left over. With a delay of
    // 0.05, an amount of 0.02 returns 0 and leaves 0.03; a following 0.04 returns 0.01 and ends
    // the delay.
    if (m_State.delayRemaining > 0.0f)
    {
        const float remaining = m_State.delayRemaining - amount;
        amount = std::max(-remaining, 0.0f);
        m_State.delayRemaining = std::max(remaining, 0.0f);
    }
    return amount;
}

void ParticleSystem::StepLoop(bool procedural, float step)
{
    // The time before the first step, kept for the whole call, because the start delay counts only
    // while the system stands at time 0.
    const float d = m_State.time;
    // While the delay lasts this leaves 0 accumulated, so the loop does not run and the time stays
    // at 0. The next frame then goes on with the rest of the delay.
    if (d == 0.0f)
        m_State.accumulatedDt = ConsumeDelay(m_State.accumulatedDt);
    const float length = m_Main.lengthInSec;
    float g = step;
    while (m_State.accumulatedDt >= g)
    {
        // Trades precision for a bounded number of steps. With 12 seconds waiting and a length of
        // 5, steps of 1 second run down to 10, steps of 0.2 down to 5, and then the normal step
        // returns. The coarse steps are held to the system's length because the wrap below takes
        // off one length only.
        if (m_State.accumulatedDt > kLargeBacklog)
            g = std::min(std::max(step, kLargeBacklogStep), length);
        else if (m_State.accumulatedDt > kMediumBacklog)
            g = std::min(std::max(step, kMediumBacklogStep), length);
        else
            g = step;
        // A backlog so large that a step no longer changes it would never
        // run down: it is dropped.
        if (m_State.accumulatedDt - g == m_State.accumulatedDt)
        {
            // At a backlog of 1e9, neighboring floats are 64 apart, so subtracting a step of 1
            // changes nothing and the loop would not end. An infinite backlog is caught the same
            // way.
            m_State.accumulatedDt = 0.0f;
            break;
        }

        const float t0 = m_State.time;
        m_State.time += g;
        // Requests from earlier steps grow older with the system. They are aged before
        // SimulateStep, which may add new ones that must not be charged for this step here.
        // EmitFromRequest later simulates the age.
        for (uint32_t i = 0; i < m_State.subEmitterRequestCount; ++i)
            m_State.subEmitterRequests[i].age += g;
        if (!m_Main.looping)
        {
            m_State.time = std::min(m_State.time, length);
        }
        else if (m_State.time > length)
        {
            m_State.time -= length;
            ++m_State.loopCount;
        }
        const float t1 = m_State.time;
        // Stop sets stopEmitting, so the emission test further down already fails in the step that
        // reaches the end.
        if (t1 >= length && !m_Main.looping)
            Stop();

        ++m_State.stepCount;
        if (procedural)
        {
            // No particles are moved in this mode; a batch needs only its age for them to be
            // worked out later.
            for (ParticleEmissionBatch& batch : m_State.emissionBatches)
                batch.age += g;
        }
        else
        {
            // Existing particles move before new ones are emitted. SpawnBatch advances the newborn
            // by their own part of the step, so the other order would move them twice.
            SimulateStep(0, g, nullptr);
        }

        if (!m_State.stopEmitting &&
            (m_BirthModules == nullptr || m_BirthModules->GetEmissionType() != kParticleEmitOverDistance))
        {
            float r = g;
            if (d == 0.0f)
                r = ConsumeDelay(r);
            if (r > 0.0f)
            {
                const ParticleEmissionCount emitted = ComputeEmission(t0, t1, r);
                if (procedural)
                {
                    RecordEmissionBatch(emitted.rateCount, emitted.total, t1, r);
                }
                else
                {
                    // Counts the whole steps still to come after this one. With 0.1 accumulated
                    // and a step of 0.025 the result is 3. The matrix already describes the end of
                    // the frame, so SpawnBatch moves the particles back by that many steps of
                    // emitter motion.
                    const float back = std::max(m_State.accumulatedDt / g - 1.0f, 0.0f);
                    EmitParticles(emitted.total, emitted.rateCount, t1, r, back);
                }
            }
        }
        m_State.accumulatedDt -= g;
        // External forces get fresh bounds between steps, but only if another step is due; after
        // the last one UpdateJob computes them itself.
        if (!procedural && m_State.accumulatedDt >= g && IsModuleEnabled(kParticleExternalForcesModule))
            UpdateBounds();
    }
}

void ParticleSystem::SimulateStep(size_t from, float h, size_t* counter)
{
    // The order matters: the modules settle the velocities, integration uses them and removes the
    // dead, and the last stage sees only the survivors. The count is read again after the removal.
    ApplyStepModules(from, m_Buffer->GetCount(), h);
    IntegrateAndKill(from, h, counter);
    ApplyPostStepModules(from, h);
}

void ParticleSystem::ApplyStepModules(size_t from, size_t to, float h)
{
    // Spawning also calls this for a single particle, and catching up on a request may pass an
    // empty range once its particles have died.
    if (from >= to)
        return;
    const Vector3f gravity = m_BirthModules != nullptr ? m_BirthModules->GetGravity() : Vector3f(0.0f, 0.0f, 0.0f);
    // The rotation modules add their angular velocity afresh every step.
    const bool clearAngularVelocity =
        IsModuleEnabled(kParticleRotationModule) || IsModuleEnabled(kParticleRotationBySpeedModule);
    // Runs before the other modules because it clears the angular velocity that the rotation
    // modules then add to. Gravity is passed as the change in velocity over this step.
    InitialModule::Update(*m_Buffer, from, to, clearAngularVelocity, gravity * h);
    ParticleSharedModules& shared = m_Buffer->sharedModules;
    const float share = shared.initial->randomizeRotationDirection;
    if (shared.rotation->enabled)
        shared.rotation->Update(*m_Buffer, from, to, share);
    VelocityModule& velocity = static_cast<VelocityModule&>(m_Modules->Get(kParticleVelocityModule));
    if (velocity.enabled)
    {
        ParticleModuleSpace space;
        space.simulateInWorld = !m_Main.moveWithTransform;
        space.localToWorld = m_State.localToWorld;
        space.worldToLocal = m_State.worldToLocal;
        velocity.Update(*m_Buffer, from, to, space);
    }
    // Comes before rotation by speed, so that module sees the speed after forces and clamping.
    ApplyForceModules(from, to, h);
    if (shared.rotationBySpeed->enabled)
        shared.rotationBySpeed->Update(*m_Buffer, from, to, share);
}

void ParticleSystem::ApplyForceModules(size_t from, size_t to, float h)
{
    InheritVelocityModule& inherit =
        static_cast<InheritVelocityModule&>(m_Modules->Get(kParticleInheritVelocityModule));
    // Used in world simulation only; in local simulation UpdateJob has set the emitter's velocity
    // to zero.
    if (inherit.enabled && !m_Main.moveWithTransform)
        inherit.Update(*m_Buffer, from, to, m_State.emitterVelocity);
    ForceModule& force = static_cast<ForceModule&>(m_Modules->Get(kParticleForceModule));
    const ExternalForcesModule& external =
        static_cast<const ExternalForcesModule&>(m_Modules->Get(kParticleExternalForcesModule));
    ClampVelocityModule& clamp = static_cast<ClampVelocityModule&>(m_Modules->Get(kParticleClampVelocityModule));
    // Leaves before the two matrices are copied when none of the three modules needs them.
    if (!force.enabled && !external.enabled && !clamp.enabled)
        return;
    ParticleModuleSpace space;
    space.simulateInWorld = !m_Main.moveWithTransform;
    space.localToWorld = m_State.localToWorld;
    space.worldToLocal = m_State.worldToLocal;
    if (force.enabled)
        force.Update(*m_Buffer, from, to, space, h);
    if (external.enabled)
        external.Update(m_State, *m_Buffer, from, to, space, h);
    // Clamping comes last of the three, so it also limits the speed that the forces have just
    // added.
    if (clamp.enabled)
        clamp.Update(*m_Buffer, from, to, space, h);
}

namespace
{
// Ages and moves [from, end), then removes the dead in groups of four from
// the highest lane down, each group examined again after a kill. Returns the
// new end.
size_t IntegrateAndKillRange(ParticleBuffer& b, size_t from, size_t end, float h, size_t* counter,
                             ParticleDeathRecorder* recorder)
{
    // Turns seconds into percent of a lifetime: a step of 0.025 with a lifetime of 5 adds 2.5 *
    // 0.2 = 0.5.
    const float ageStep = h * 100.0f;
    float* age = b.agePercent.data();
    const float* inverseLifetime = b.invStartLifetime.data();
    for (size_t i = from; i < end; ++i)
        age[i] += ageStep * inverseLifetime[i];
    for (int axis = 0; axis < 3; ++axis)
    {
        float* position = b.position[axis].data();
        const float* velocity = b.velocity[axis].data();
        const float* animated = b.animatedVelocity[axis].data();
        // The animated velocity is kept apart from the particle's own velocity, and only the sum
        // moves it.
        for (size_t i = from; i < end; ++i)
            position[i] += (velocity[i] + animated[i]) * h;
    }
    size_t count = end;
    for (size_t group = from; group < count;)
    {
        bool killed = false;
        for (size_t lane = 4; lane-- > 0;)
        {
            const size_t i = group + lane;
            // The test against count covers a last group with fewer than four particles, and also
            // lanes whose slots were freed by a kill earlier in the same pass.
            if (i < count && age[i] > kDeathThreshold)
            {
                b.KillParticle(i, count, recorder);
                // The optional counter follows the kills and stops at 0, since a size_t would
                // otherwise wrap to a huge value.
                if (counter != nullptr && *counter > 0)
                    --*counter;
                killed = true;
            }
        }
        if (!killed)
            group += 4;
    }
    // Done after the removal, so no work is spent on the dead. Without 3D rotation only axis 2 is
    // in use.
    if (b.usesAngularVelocity)
    {
        for (int axis = b.uses3DRotation ? 0 : 2; axis < 3; ++axis)
        {
            float* rotation = b.rotation[axis].data();
            const float* angular = b.angularVelocity[axis].data();
            for (size_t i = from; i < count; ++i)
                rotation[i] += angular[i] * h;
        }
    }
    return count;
}
}  // namespace

void ParticleSystem::IntegrateAndKill(size_t from, float h, size_t* counter)
{
    // The recorder is handed on to KillParticle, which lets a death become a sub-emitter request.
    SubEmitterRecorder recorder(m_Main, m_State);
    const size_t count = IntegrateAndKillRange(*m_Buffer, from, m_Buffer->GetCount(), h, counter, &recorder);
    // The range function only returns the new end; the buffer keeps its old count until this call.
    m_Buffer->Resize(count);
}

void ParticleSystem::ApplyPostStepModules(size_t from, float h)
{
    SubEmitterRecorder recorder(m_Main, m_State);
    // Births are recorded after the particles have moved and the dead are gone, so a particle that
    // died in this step starts none here.
    if (recorder.HasBirths())
        recorder.RecordBirths(*m_Buffer, from, m_Buffer->GetCount(), h);
    CollisionModule& collision = GetCollisionModule();
    if (collision.enabled)
        collision.Update(m_Main, m_State, *m_Buffer, from, h, &recorder);
    const TriggerModule& trigger = static_cast<const TriggerModule&>(GetModule(kParticleTriggerModule));
    if (trigger.enabled)
        trigger.Update(m_Main, m_State, *m_Buffer, from, h);
}

void ParticleSystem::EmitParticles(uint32_t n, uint32_t rateCount, float t1, float r, float back)
{
    // Opens room at the end of the buffer, lets SpawnBatch fill it and closes it with the number
    // that survived the spawn.
    if (n == 0 || m_BirthModules == nullptr)
        return;
    // The window may grant fewer than n because of the particle limit, so everything below counts
    // with granted and not with n.
    ParticleBuffer::SpawnWindow window = m_Buffer->OpenSpawnWindow(n, GetMaxParticles());
    size_t counter = window.granted;
    // Particles simulated locally are stored relative to the emitter, so they need no transform at
    // birth.
    const Matrix4x4f spawnMatrix = m_Main.moveWithTransform ? Matrix4x4f().SetIdentity() : m_State.localToWorld;
    SpawnBatch(window, m_State.emissionState.spacing, m_State.emissionState.carry, m_State.emitterVelocity,
               spawnMatrix, r, t1, back, rateCount, counter);
    // SpawnBatch has lowered the counter by the particles that died within their first part of a
    // step, so the window must be closed with the new value.
    window.granted = counter;
    m_Buffer->CloseSpawnWindow(window);
}

// Fills the window's slots, advances each new particle from its birth to the end of the step, and
// removes those that are already too old. On return the counter holds the survivors, packed from
// the window's start. The caller still has to close the window.
void ParticleSystem::SpawnBatch(const ParticleBuffer::SpawnWindow& window, float spacing, float carry,
                                const Vector3f& emitterVelocity, const Matrix4x4f& matrix, float r, float t1,
                                float back, uint32_t rateCount, size_t& counter)
{
    ParticleBuffer& b = *m_Buffer;
    const size_t start = window.start;
    // The buffer's count already includes the opened window, so start to length is exactly the
    // range of new particles.
    const size_t length = b.GetCount();
    if (start >= length || m_BirthModules == nullptr)
        return;
    const float normalizedTime = t1 / m_Main.lengthInSec;
    // Must come first: ApplySpawnSpeed multiplies the velocity written here, and inheriting adds
    // to the finished result.
    m_BirthModules->WriteStartRecords(b, start, length, matrix, normalizedTime);
    ApplySpawnSpeed(start, length, t1);
    InheritVelocityModule& inherit =
        static_cast<InheritVelocityModule&>(m_Modules->Get(kParticleInheritVelocityModule));
    if (inherit.enabled && !m_Main.moveWithTransform)
        inherit.ApplyAtBirth(b, start, length, emitterVelocity, normalizedTime);

    const size_t granted = counter;
    for (size_t k = 0; k < granted; ++k)
    {
        const size_t i = start + k;
        // The share of the step that the particle has already lived. With a carry of 0.5 and a
        // spacing of 0.25, the first two get 0.125 and 0.375. Particles beyond rateCount are born
        // at the very end of the step and get 0.
        const float f = k < rateCount ? std::clamp((static_cast<float>(k) + carry) * spacing, 0.0f, 1.0f) : 0.0f;
        const float h = f * r;
        // Called for one particle at a time because the elapsed time differs from one to the next.
        ApplyStepModules(i, i + 1, h);
        // Puts the particle where the emitter was at its birth. A share of 0.375 with 3 steps
        // still to come moves it back by 3.375 steps of emitter motion.
        const float backward = f + back;
        b.position[0][i] -= backward * emitterVelocity.x * r;
        b.position[1][i] -= backward * emitterVelocity.y * r;
        b.position[2][i] -= backward * emitterVelocity.z * r;
        b.agePercent[i] += h * 100.0f * b.invStartLifetime[i];
        for (int axis = 0; axis < 3; ++axis)
            b.position[axis][i] += h * (b.velocity[axis][i] + b.animatedVelocity[axis][i]);
        if (b.usesAngularVelocity)
        {
            for (int axis = b.uses3DRotation ? 0 : 2; axis < 3; ++axis)
                b.rotation[axis][i] += h * b.angularVelocity[axis][i];
        }
    }

    // Birth sub-emitters of the new particles over their part of the step.
    SubEmitterRecorder recorder(m_Main, m_State);
    if (recorder.HasBirths())
    {
        for (size_t k = 0; k < granted; ++k)
        {
            // Must be the same formula as in the loop above, so that births cover exactly the time
            // the particle was advanced. A share of 0 records none.
            const float f = k < rateCount ? std::clamp((static_cast<float>(k) + carry) * spacing, 0.0f, 1.0f) : 0.0f;
            if (f * r > 0.0f)
                recorder.RecordBirths(b, start + k, start + k + 1, f * r);
        }
    }

    // Removal waits until both loops are done, because a kill puts another particle into the slot,
    // and slot k would no longer match its share of the step. For the same reason the index stays
    // put after a kill.
    size_t end = start + granted;
    for (size_t i = start; i < end;)
    {
        if (b.agePercent[i] > kDeathThreshold)
            b.KillParticle(i, end, &recorder);
        else
            ++i;
    }
    counter = end - start;
}

void ParticleSystem::ApplySpawnSpeed(size_t start, size_t end, float t1)
{
    ParticleBuffer& b = *m_Buffer;
    const float normalizedTime = t1 / m_Main.lengthInSec;
    for (size_t i = start; i < end; ++i)
    {
        // The seed belongs to the particle and the added constant gives the start speed its own
        // sequence, so the result does not depend on the order in which particles are spawned.
        ParticleRandom random(b.randomSeed[i] + kParticleStartSpeedConstant);
        const float speed = m_BirthModules->EvaluateStartSpeed(random.NextFloat(), normalizedTime);
        // The start records leave a velocity here that still lacks the start speed, so it is
        // scaled and not replaced.
        b.velocity[0][i] *= speed;
        b.velocity[1][i] *= speed;
        b.velocity[2][i] *= speed;
    }
}

void ParticleSystem::UpdateBounds()
{
    ParticleBuffer& b = *m_Buffer;
    const float inf = std::numeric_limits<float>::infinity();
    // The box starts inside out, so the first point sets both corners without a special case.
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    const size_t count = b.GetCount();
    // Particles of a procedural system can be computed at any time, so their bounds come from the
    // settings and not from the buffer.
    if (CanRunProcedurally())
    {
        ComputeProceduralBounds(lo, hi);
    }
    else if (count > 0)
    {
        // Pad to a multiple of four with copies of the last particle (the
        // slots lie within the reserved capacity).
        const size_t padded = RoundUpTo4(count);
        // With 5 particles this fills slots 5, 6 and 7 with copies of slot 4.
        const size_t last = count - 1;
        for (size_t i = count; i < padded; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                // Written through data() because these slots lie beyond the array's size, though
                // within its capacity.
                b.position[axis].data()[i] = b.position[axis][last];
                b.velocity[axis].data()[i] = b.velocity[axis][last];
                b.animatedVelocity[axis].data()[i] = b.animatedVelocity[axis][last];
            }
            for (int axis = 0; axis < (b.uses3DSize ? 3 : 1); ++axis)
                b.size[axis].data()[i] = b.size[axis][last];
        }
        const bool stretched = m_RendererTraits.hasRenderer &&
                               m_RendererTraits.renderMode == ParticleRendererTraits::kRenderModeStretch;
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f p(b.position[0][i], b.position[1][i], b.position[2][i]);
            lo = min(lo, p);
            hi = max(hi, p);
            if (stretched)
            {
                const Vector3f v(b.velocity[0][i] + b.animatedVelocity[0][i],
                                 b.velocity[1][i] + b.animatedVelocity[1][i],
                                 b.velocity[2][i] + b.animatedVelocity[2][i]);
                const float speedSquared = SqrMagnitude(v);
                // Divided by the speed here because the tail below multiplies by the velocity
                // again. A size of 0.5, a length scale of 2 and a speed of 2 give 0.5, which makes
                // a tail of length 1 whatever the speed. Near zero speed the term is dropped to
                // avoid the division.
                const float lengthTerm =
                    speedSquared <= kStretchMinSpeedSquared
                        ? 0.0f
                        : b.size[0][i] * m_RendererTraits.lengthScale / std::sqrt(speedSquared);
                const Vector3f tail = p - v * (m_RendererTraits.velocityScale + lengthTerm);
                lo = min(lo, tail);
                hi = max(hi, tail);
            }
        }
    }
    else
    {
        // With no particles the box falls to the origin, where the infinite start values would
        // otherwise remain.
        lo = hi = Vector3f(0.0f, 0.0f, 0.0f);
    }
    // The padding starts from the largest start size and is scaled by the largest factors of the
    // size modules. It bounds all particles at once, without a look at their sizes.
    float w = m_BirthModules != nullptr ? m_BirthModules->GetStartSizeMax() * kBoundsSizeFactor : 0.0f;
    const ParticleSharedModules& shared = b.sharedModules;
    if (shared.size->enabled)
        w *= shared.size->GetMaxMultiplier(b.uses3DSize);
    if (shared.sizeBySpeed->enabled)
        w *= shared.sizeBySpeed->GetMaxMultiplier(b.uses3DSize);
    // A negative result would shrink the box, so it counts as no padding.
    w = std::max(w, 0.0f);
    if (m_RendererTraits.hasRenderer && m_RendererTraits.renderMode == ParticleRendererTraits::kRenderModeMesh &&
        m_RendererTraits.maxMeshRadius != 0.0f)
        w *= m_RendererTraits.maxMeshRadius;
    const Vector3f pad(w, w, w);
    lo = lo - pad;
    hi = hi + pad;
    if (m_RendererTraits.hasRenderer)
    {
        // A pivot offset can point any way once a particle is turned, so its largest component
        // widens all three axes.
        const Vector3f pivot = Abs(m_RendererTraits.pivot);
        const float widen = std::max(pivot.x, std::max(pivot.y, pivot.z));
        lo = lo - Vector3f(widen, widen, widen);
        hi = hi + Vector3f(widen, widen, widen);
    }
    m_State.boundsMin = lo;
    m_State.boundsMax = hi;
}

void ParticleSystem::UpdateOptionalArrays()
{
    ParticleBuffer& b = *m_Buffer;
    // This array, like the angular and emitter velocity arrays below, is only ever switched on in
    // this method.
    if (m_RendererTraits.hasRenderer && m_RendererTraits.renderMode == ParticleRendererTraits::kRenderModeMesh &&
        !b.usesAxisOfRotation)
        b.EnableAxisOfRotation();
    const bool rotationModules = IsModuleEnabled(kParticleRotationModule) ||
                                 IsModuleEnabled(kParticleRotationBySpeedModule);
    const ParticleSharedModules& shared = b.sharedModules;
    // One module working on separate axes is enough to need all three rotation arrays, even if the
    // start rotation has a single angle.
    const bool separateRotation = (shared.rotation->enabled && shared.rotation->separateAxes) ||
                                  (shared.rotationBySpeed->enabled && shared.rotationBySpeed->separateAxes);
    const bool separateSize = (shared.size->enabled && shared.size->separateAxes) ||
                              (shared.sizeBySpeed->enabled && shared.sizeBySpeed->separateAxes);
    const bool needs3DRotation =
        (m_BirthModules != nullptr && m_BirthModules->Uses3DStartRotation()) || separateRotation;
    if (needs3DRotation && !b.uses3DRotation)
        b.Enable3DRotation();
    if (rotationModules && !b.usesAngularVelocity)
        b.EnableAngularVelocity();
    const InheritVelocityModule& inherit =
        static_cast<const InheritVelocityModule&>(m_Modules->Get(kParticleInheritVelocityModule));
    if (inherit.enabled && inherit.NeedsEmitterVelocity() && !b.usesEmitterVelocity)
        b.EnableEmitterVelocity();
    const bool needs3DSize = (m_BirthModules != nullptr && m_BirthModules->Uses3DStartSize()) || separateSize;
    if (needs3DSize && !b.uses3DSize)
        b.Enable3DSize();
    // Unlike the other flags, the two 3D flags are lowered again. Loops then go back to axis 0 for
    // size and axis 2 for rotation.
    if (!needs3DSize)
        b.uses3DSize = false;
    if (!needs3DRotation)
        b.uses3DRotation = false;
}

// ---------------------------------------------------------------------------
// Main-thread finish

bool ParticleSystem::FinishUpdate()
{
    // Collision and trigger messages run script code that may destroy this
    // system: each returns false when it is gone.
    CollisionModule& collision = GetCollisionModule();
    // After a false result the system no longer exists, so the method must return without touching
    // a member. The caller learns the same from the return value.
    if (collision.enabled && collision.collisionMessages && !CollisionModule::SendCollisionMessages(*this))
        return false;
    if (IsModuleEnabled(kParticleTriggerModule))
    {
        SubEmitterRecorder recorder(m_Main, m_State);
        if (!TriggerModule::Finish(*this, &recorder))
            return false;
    }
    m_Buffer->ClearTriggerLists();
    // Has to run before ReleaseUpdateData, which frees the request array and the sub-emitters'
    // meshes.
    ProcessSubEmitterRequests();
    ReleaseUpdateData();
    HandBoundsToRenderer();
    if (m_State.transformChangePending)
    {
        // Lowered before the notification, so that a change reported while it runs stays pending
        // for the next update.
        m_State.transformChangePending = false;
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            if (Transform* transform = static_cast<Transform*>(gameObject->GetTransform()))
                transform->NotifyTransformChanged(8);
        }
    }
    return true;
}

void ParticleSystem::ForgetDestroyedSubEmitters()
{
    // Clears pointers to systems that are gone but leaves the entries and counts alone, so the
    // indices of the other snapshots stay valid. ReleaseUpdateData skips the cleared ones.
    for (int kind = 0; kind < kParticleSubEmitterKindCount; ++kind)
    {
        for (int32_t k = 0; k < m_State.subEmitterSnapshotCount[kind]; ++k)
        {
            SubEmitterSnapshot& snapshot = m_State.subEmitterSnapshots[kind][k];
            if (snapshot.system != nullptr && Object::IDToPointer(snapshot.systemInstanceID) != snapshot.system)
                snapshot.system = nullptr;
        }
    }
}

void ParticleSystem::ProcessSubEmitterRequests()
{
    const uint32_t count = m_State.subEmitterRequestCount;
    // The birth modules are tested again on each pass, since the work of an earlier request could
    // have changed them.
    for (uint32_t i = 0; i < count && m_BirthModules != nullptr; ++i)
    {
        const SubEmitterRequest request = m_State.subEmitterRequests[i];
        // The kind is checked before it is used to look up the list, and the index below before it
        // reaches the two-element array.
        if (request.kind < 0 || request.kind >= kParticleSubEmitterKindCount)
            continue;
        ParticleSystem* subs[2] = {nullptr, nullptr};
        // The systems are looked up afresh and not taken from the snapshots, so an entry that is
        // now null is skipped.
        const int listed = std::clamp(m_BirthModules->GetSubEmitters(request.kind, subs), 0, 2);
        if (request.subEmitterIndex < 0 || request.subEmitterIndex >= listed)
            continue;
        if (ParticleSystem* sub = subs[request.subEmitterIndex])
        {
            // Held until the snapshots are released (the sub-emitter's own
            // update may have released what its snapshot took).
            if (sub->m_Modules->shape.enabled)
                sub->m_Modules->shape.AcquireMeshData(sub->m_State.worldToLocal);
            sub->EmitFromRequest(request);
        }
    }
    // Marks the requests as done, so a second call before the next update would emit nothing.
    m_State.subEmitterRequestCount = 0;
}

void ParticleSystem::EmitFromRequest(const SubEmitterRequest& request)
{
    // Spawns the particles one request asks for, as if they had been emitted at the parent
    // particle, and then simulates the time that has passed since.
    if (request.count == 0 || m_BirthModules == nullptr)
        return;
    Vector3f velocity(request.velocity[0], request.velocity[1], request.velocity[2]);
    const float speed = Magnitude(velocity);
    const Vector3f direction = speed > 0.00001f ? velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    // A helper axis that turns with the direction so that the two are rarely parallel: for (0, 0,
    // 1) it is (0, 1, 0), and for (1, 0, 0) it is (0, 0, 1).
    const Vector3f up(0.0f, std::fabs(direction.z), 1.0f - std::fabs(direction.z));
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const Vector3f side = Cross(up, direction);
    const float sideLength = Magnitude(side);
    // A particle at rest has no direction, and a parallel helper axis gives no side. In both cases
    // the matrix keeps its identity rotation.
    if (speed > 0.00001f && sideLength > 0.00001f)
    {
        const Vector3f x = side / sideLength;
        matrix.SetPositionAndAxes(Vector3f(0.0f, 0.0f, 0.0f), x, Cross(direction, x), direction);
    }
    // Set after the axes, so the rotated matrix and the identity one both get the place of the
    // request.
    matrix.SetPosition(Vector3f(request.position[0], request.position[1], request.position[2]));
    // Requests are in world space, so a locally simulated system converts both the matrix and the
    // velocity. The velocity is a direction and takes no translation.
    if (m_Main.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyAffineMatrices(m_State.worldToLocal, matrix, local);
        matrix = local;
        velocity = m_State.worldToLocal.MultiplyVector3(velocity);
    }
    float t1 = request.intervalEndTime;
    if (m_Main.looping)
        t1 = std::fmod(t1, m_Main.lengthInSec);

    ParticleBuffer::SpawnWindow window = m_Buffer->OpenSpawnWindow(request.count, GetMaxParticles());
    size_t counter = window.granted;
    // The steps to go back are 0 here, because the request's age is made up for by the loop below.
    SpawnBatch(window, request.spacing, request.carry, velocity, matrix, request.stepLength, t1, 0.0f,
               request.rateCount, counter);
    // The new particles start at slot 0, so the system had none and may have left the update list.
    // It is listed again so that they are simulated, but with stopEmitting set it emits nothing by
    // itself.
    if (window.start == 0)
    {
        if (!m_State.playing)
        {
            m_State.playing = true;
            m_State.stopEmitting = true;
        }
        AddToUpdateList();
        m_State.stopEmitting = true;
        m_State.stopTime = ReadParticleFrameClock().currentTime;
    }
    const float e = ReadParticleFrameClock().fixedDeltaTime;
    // The loop subtracts this step from the age, so a step of zero would never end it.
    if (e > 0.0001f)
    {
        float age = request.age;
        // Catches up in whole fixed steps and drops the rest: an age of 0.05 with a step of 0.02
        // takes two steps and leaves 0.01 unused. If all particles die on the way, the remaining
        // passes work on an empty range.
        while (age >= e)
        {
            ApplyStepModules(window.start, window.start + counter, e);
            SubEmitterRecorder recorder(m_Main, m_State);
            // Limited to the particles of this request, since those already in the system have had
            // their own update.
            const size_t end =
                IntegrateAndKillRange(*m_Buffer, window.start, window.start + counter, e, nullptr, &recorder);
            counter = end - window.start;
            age -= e;
        }
    }
    window.granted = counter;
    m_Buffer->CloseSpawnWindow(window);
}

// ---------------------------------------------------------------------------
// The renderer's reads

void ApplyParticleRenderModules(const ParticleBuffer& b, uint32_t* colors, float* sizes[3], float* sheetPosition)
{
    if (b.GetCount() == 0)
        return;
    const ParticleSharedModules& shared = b.sharedModules;
    // Changes the caller's arrays in place, so they must hold the base values already. Color by
    // speed then works on the result of the first color module, and the two size modules follow
    // the same order.
    if (shared.color != nullptr && shared.color->enabled)
        shared.color->Apply(b, colors);
    if (shared.colorBySpeed != nullptr && shared.colorBySpeed->enabled)
        shared.colorBySpeed->Apply(b, colors);
    if (shared.size != nullptr && shared.size->enabled)
        shared.size->Apply(b, sizes);
    if (shared.sizeBySpeed != nullptr && shared.sizeBySpeed->enabled)
        shared.sizeBySpeed->Apply(b, sizes);
    // The sheet position is optional: a null pointer skips it.
    if (sheetPosition != nullptr && shared.uv != nullptr && shared.uv->enabled)
        shared.uv->Apply(b, sheetPosition);
}

// Copies the stored colors and sizes into the caller's arrays and runs the render modules on those
// copies, so the buffer keeps its base values. The arrays need room for the current particle
// count.
void ParticleSystem::EvaluateRenderAttributes(uint32_t* outColors, float* outSizes[3], float* outSheetPosition) const
{
    const ParticleBuffer& b = *m_Buffer;
    const size_t count = b.GetCount();
    if (count == 0)
        return;
    std::memcpy(outColors, b.color.data(), count * sizeof(uint32_t));
    // Without 3D size only axis 0 is filled, and the other two arrays are not written here.
    const int axes = b.uses3DSize ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        if (outSizes[axis] != nullptr)
            std::memcpy(outSizes[axis], b.size[axis].data(), count * sizeof(float));
    }
    ApplyParticleRenderModules(b, outColors, outSizes, outSheetPosition);
}

void ParticleSystem::GetTextureSheetTiles(int& tilesX, int& tilesY) const
{
    const UVModule* uv = m_Buffer->sharedModules.uv;
    // With no active sheet module the texture counts as a single tile, so a caller can divide by
    // both numbers.
    const bool on = uv != nullptr && uv->enabled;
    tilesX = on ? uv->tilesX : 1;
    tilesY = on ? uv->tilesY : 1;
}
