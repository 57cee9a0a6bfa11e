// Particle systems that do not depend on the world while they run: the test
// for procedural mode, the emission batches and the analytic reconstruction
// of the particles from them, the analytic bounds, culling of unseen systems
// with the catch-up when they are seen again, and prewarm.
//
// Everything here runs on the main thread (from the renderer's visibility
// hooks and from Play); the update cycles it runs execute synchronously on
// that thread, outside the frame's particle jobs.
#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/VelocityModule.h"

namespace
{
// Serves twice in Prewarm: a rest of the window this small gets no further step, and the same
// amount is added to the carry so that rounding cannot leave it just short.
constexpr float kPrewarmCarryMargin = 0.0001f;
// Systems on one sub-emitter path at most (a longer chain ends there).
constexpr int kMaxSubEmitterChainDepth = 64;

const char* const kPrewarmPrecisionError =
    "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.";

// Takes both matrices as the state holds them now. For a system that ComputeSupportsProcedural
// accepts, simulateInWorld comes out false, since that test demands moveWithTransform.
ParticleModuleSpace ProceduralModuleSpace(const ParticleSystemMainSettings& main, const ParticleSystemState& state)
{
    ParticleModuleSpace space;
    space.simulateInWorld = !main.moveWithTransform;
    space.localToWorld = state.localToWorld;
    space.worldToLocal = state.worldToLocal;
    return space;
}
}  // namespace

// ---------------------------------------------------------------------------
// The test

bool ParticleSystem::ComputeSupportsProcedural() const
{
    // A batch records times and counts but no transform, so particles that a moving emitter left
    // behind in the world could not be placed again.
    if (!m_Main.moveWithTransform)
        return false;
    // The reconstruction re-creates particles through the system's own
    // initial and shape modules.
    if (m_BirthModules == nullptr || m_BirthModules != m_OwnBirthModules)
        return false;
    // Emission over distance depends on the path the emitter took, which the batches do not hold.
    if (m_Modules->emission.IsPerDistance())
        return false;
    static const int kWorldModules[] = {kParticleExternalForcesModule, kParticleClampVelocityModule,
                                        kParticleRotationBySpeedModule, kParticleCollisionModule,
                                        kParticleTriggerModule, kParticleSubModule};
    for (int module : kWorldModules)
    {
        // Being enabled is enough to refuse; the settings of these six modules are not looked at.
        if (IsModuleEnabled(module))
            return false;
    }
    const ParticleSharedModules& shared = m_Buffer->sharedModules;
    // The curves are asked only while the module is enabled, so an unsuitable curve in a disabled
    // module does not cost the system its procedural mode. Velocity and force below follow the
    // same rule.
    if (shared.rotation->enabled && !shared.rotation->AllowsProcedural())
        return false;
    const VelocityModule& velocity = static_cast<const VelocityModule&>(m_Modules->Get(kParticleVelocityModule));
    if (velocity.enabled && !velocity.AllowsProcedural())
        return false;
    const ForceModule& force = static_cast<const ForceModule&>(m_Modules->Get(kParticleForceModule));
    if (force.enabled && !force.AllowsProcedural())
        return false;
    return true;
}

bool ParticleSystem::CanRunProcedurally() const
{
    // The render mode is tested here and not in ComputeSupportsProcedural, so a stretched system
    // can support the mode and still not run in it. The other two conditions are flags kept in the
    // state; the module settings are not examined again.
    if (m_RendererTraits.hasRenderer && m_RendererTraits.renderMode == ParticleRendererTraits::kRenderModeStretch)
        return false;
    return m_State.supportsProcedural && !m_State.proceduralInvalidated;
}

// ---------------------------------------------------------------------------
// Batches and reconstruction

void ParticleSystem::RecordEmissionBatch(uint32_t rateCount, uint32_t count, float t1, float r)
{
    // Summed in 64 bits, so that many 32-bit counts cannot wrap round below the limit.
    uint64_t c = 0;
    for (const ParticleEmissionBatch& batch : m_State.emissionBatches)
        c += batch.count;
    // The limit applies to all recorded batches together. With a maximum of 10, batches of 5 and 8
    // are stored as 5 and 5, and a third one finds no room and is not recorded.
    const uint64_t allowed = std::min<uint64_t>(GetMaxParticles(), c + count);
    if (allowed <= c)
        return;
    dynamic_array<ParticleEmissionBatch>& batches = m_State.emissionBatches;
    if (batches.size() == batches.capacity())
        batches.reserve(batches.capacity() == 0 ? 16 : batches.capacity() * 2);
    ParticleEmissionBatch batch;
    batch.time = t1;
    batch.age = 0.0f;
    // Carry and spacing are read as they stand at the call, so the batch has to be recorded before
    // another step changes the emission state.
    batch.carry = m_State.emissionState.carry;
    batch.spacing = m_State.emissionState.spacing * r;
    batch.count = static_cast<uint32_t>(allowed - c);
    batch.rateCount = rateCount;
    batches.push_back(batch);
}

// Builds the whole buffer anew from the batches: survivors are spawned, the shape places and
// directs them, a closed formula moves them to their age, and the rotation, velocity and force
// modules add their share last. What the buffer held before is discarded, but with no batches it
// is left untouched.
void ParticleSystem::RebuildProcedural()
{
    dynamic_array<ParticleEmissionBatch>& batches = m_State.emissionBatches;
    if (batches.empty() || m_BirthModules == nullptr)
        return;
    InitialModule& initial = GetInitialModule();
    ParticleBuffer& b = *m_Buffer;
    const Vector3f gravity = m_BirthModules->GetGravity();
    const Matrix4x4f spawnMatrix = m_Main.moveWithTransform ? Matrix4x4f().SetIdentity() : m_State.localToWorld;
    const float length = m_Main.lengthInSec;

    uint64_t total = 0;
    for (const ParticleEmissionBatch& batch : batches)
        total += batch.count;
    b.Resize(0);
    // The recorded total is an upper bound, as particles already dead are not created. It is
    // rounded up to a multiple of 64: 1000 gives 1024, and 64 stays 64.
    b.Reserve(static_cast<size_t>((total + 63u) & ~uint64_t(63u)));

    // Batch j owns the particles from starts[j] up to starts[j + 1]; the extra last entry closes
    // the last batch, and two equal neighbours mean a batch without survivors.
    dynamic_array<size_t> starts(kMemTempAlloc);
    starts.resize_uninitialized(batches.size() + 1);
    for (size_t j = 0; j < batches.size(); ++j)
    {
        starts[j] = b.GetCount();
        // The batch's own time, as a fraction of the cycle, is passed so that start values are
        // evaluated for the moment of birth and not for the present.
        initial.StartProcedural(b, spawnMatrix, batches[j], batches[j].time / length, m_State.emitterVelocity);
    }
    const size_t finalCount = b.GetCount();
    starts[batches.size()] = finalCount;

    ShapeModule& shape = m_Modules->shape;
    // Runs once over all batches, and before the travel below, which takes the velocity as a
    // direction still to be multiplied by the start speed.
    if (shape.enabled && finalCount > 0)
        shape.Start(b, spawnMatrix, 0, m_State.shapeScale, true);

    for (size_t j = 0; j < batches.size(); ++j)
    {
        const float normalizedTime = batches[j].time / length;
        for (size_t i = starts[j]; i < starts[j + 1]; ++i)
        {
            // Seeding from the particle's own seed repeats its speed draw on each rebuild, so a
            // particle keeps its speed from one rebuild to the next.
            ParticleRandom random(b.randomSeed[i] + kParticleStartSpeedConstant);
            const float speed = m_BirthModules->EvaluateStartSpeed(random.NextFloat(), normalizedTime);
            // The time since birth: the batch's age, plus the pre-ageing of a
            // rate particle within its step. The survivors' own ages hold it
            // (the lifetime less what remains), so a particle that died in
            // the middle of its batch shifts no later one.
            const float t = b.agePercent[i] * 0.01f / b.invStartLifetime[i];
            for (int axis = 0; axis < 3; ++axis)
            {
                const float v = b.velocity[axis][i] * speed;
                const float g = gravity[axis];
                // With v = 0, g = -9.81 and t = 0.5 the particle has fallen 1.226 and moves at
                // -4.905. The position uses v, the speed at birth, so gravity must not be added to
                // it beforehand.
                b.position[axis][i] += v * t + 0.5f * g * t * t;
                b.velocity[axis][i] = v + g * t;
            }
        }
    }

    // Batches that (with every later one) produced no particle are dropped.
    for (size_t j = batches.size(); j-- > 0;)
    {
        // Walking from the back, each dropped batch is the last one, so the order of the others is
        // kept. With starts 0, 4, 4, 6 and a final count of 6, the fourth batch goes; the second
        // is empty too, but stays because a later one has survivors. This comes before the return
        // below, so a system whose particles are all dead loses every batch.
        if (starts[j] == finalCount)
        {
            batches[j] = batches.back();
            batches.pop_back();
        }
    }

    if (finalCount == 0)
        return;
    ParticleSharedModules& shared = b.sharedModules;
    if (shared.rotation->enabled)
        shared.rotation->UpdateProcedural(b, shared.initial->randomizeRotationDirection);
    const ParticleModuleSpace space = ProceduralModuleSpace(m_Main, m_State);
    VelocityModule& velocity = static_cast<VelocityModule&>(m_Modules->Get(kParticleVelocityModule));
    if (velocity.enabled)
        velocity.UpdateProcedural(b, space);
    ForceModule& force = static_cast<ForceModule&>(m_Modules->Get(kParticleForceModule));
    if (force.enabled)
        force.ApplyProcedural(b, space);
}

// Encloses the whole possible flight, not the particles alive now: it is worked out from the
// settings, the longest lifetime and the transform, and needs no simulation. Particle size is not
// included.
void ParticleSystem::ComputeProceduralBounds(Vector3f& outMin, Vector3f& outMax)
{
    InitialModule& initial = GetInitialModule();
    const float L = initial.GetStartLifetimeMax();
    float sLo = 0.0f, sHi = 0.0f;
    initial.startSpeed.GetRange(sLo, sHi);
    const float nearTravel = L * sLo;
    const float farTravel = L * sHi;
    // The box starts at the origin, where particles are born without a shape, and reaches along z
    // to both travel extremes. A lifetime of 2 with speeds from -1 to 3 gives z from -2 to 6.
    Vector3f lo(0.0f, 0.0f, std::min(0.0f, std::min(nearTravel, farTravel)));
    Vector3f hi(0.0f, 0.0f, std::max(0.0f, std::max(nearTravel, farTravel)));
    if (m_Modules->shape.enabled)
        m_Modules->shape.GetProceduralBounds(lo, hi, m_State.shapeScale, nearTravel, farTravel);
    const Vector3f gravity = m_BirthModules != nullptr ? m_BirthModules->GetGravity() : Vector3f(0.0f, 0.0f, 0.0f);
    // The fall grows steadily with age, so its value at the full lifetime bounds it. Only the side
    // it points to is moved; the other still has to hold newborn particles.
    const Vector3f d = gravity * (0.5f * L * L);
    for (int axis = 0; axis < 3; ++axis)
    {
        hi[axis] += std::max(d[axis], 0.0f);
        lo[axis] += std::min(d[axis], 0.0f);
    }
    const VelocityModule& velocity = static_cast<const VelocityModule&>(m_Modules->Get(kParticleVelocityModule));
    if (velocity.enabled)
    {
        // Adding the ends of both ranges assumes that the extremes coincide, so the box may be
        // larger than needed but not smaller. The force range below is added in the same way.
        const MinMaxAABB range = velocity.GetProceduralBounds(m_State.worldToLocal, L);
        lo += range.m_Min;
        hi += range.m_Max;
    }
    const ForceModule& force = static_cast<const ForceModule&>(m_Modules->Get(kParticleForceModule));
    if (force.enabled)
    {
        const MinMaxAABB range = force.CalculateBounds(L, m_State.worldToLocal);
        lo += range.m_Min;
        hi += range.m_Max;
    }
    outMin = lo;
    outMax = hi;
}

// ---------------------------------------------------------------------------
// Culling

void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    // The playing flag is left alone: Uncull reads it to tell whether there is anything to catch
    // up.
    m_State.culled = true;
    m_State.cullTime = ReadParticleFrameClock().currentTime;
    RemoveFromUpdateList();
}

void ParticleSystem::TryCull()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || m_State.culled)
        return;
    Quarn::ParticleSystemRenderer* renderer = static_cast<Quarn::ParticleSystemRenderer*>(
        gameObject->GetComponentExactClass(CLASS_ParticleSystemRenderer));
    // A system that cannot run procedurally keeps updating while unseen, because time skipped for
    // it could not be made up afterwards.
    if (renderer == nullptr || !renderer->IsInScene() || !CanRunProcedurally())
        return;
    // Running jobs are finished before the system leaves the update list.
    SyncJobs(false);
    Cull();
}

// Runs the span t at once, split into fixed steps if fixedStep is set. With procedural set the
// steps record batches and the particles are rebuilt from them; otherwise the particles themselves
// are stepped.
void ParticleSystem::UpdateCycle(bool fixedStep, bool procedural, float t)
{
    PrepareUpdate(t);
    UpdateJob(t, 0, fixedStep, procedural);
    FinishUpdate();
}

// Steps the particles even where a rebuild would be possible. It leaves the system neither playing
// nor listed, so the caller must set playing again before another pass and call Play at the end;
// needsRestart is cleared so that Play goes on from these particles.
void ParticleSystem::CatchUp(float t)
{
    UpdateCycle(true, false, t);
    m_State.playing = false;
    m_State.needsRestart = false;
    RemoveFromUpdateList();
}

void ParticleSystem::Uncull()
{
    if (!m_State.culled)
        return;
    // Cleared before the early returns, so the system is unculled on every path.
    m_State.culled = false;
    if (!m_State.playing || !IsWorldPlaying())
        return;
    SyncJobs(false);
    const double now = ReadParticleFrameClock().currentTime;
    // Subtracted in double and only then narrowed, which keeps short spans exact even when the
    // clock is large.
    float elapsed = static_cast<float>(now - m_State.cullTime);
    const float lifetime = m_BirthModules != nullptr ? m_BirthModules->GetStartLifetimeScalar() : 0.0f;
    const float length = m_Main.lengthInSec;
    // A particle can be left only if a system that does not loop is within its length plus one
    // lifetime, and emission stopped no more than a lifetime ago. With length 2, lifetime 1 and
    // time 0.2, an absence of 5 s fails the first part, and nothing is simulated.
    const bool mayLive = (m_Main.looping || elapsed + m_State.time <= length + lifetime) &&
                         (!m_State.stopEmitting || now - m_State.stopTime <= static_cast<double>(lifetime));
    if (!mayLive)
    {
        Stop();
        ClearParticles(kClearUpdateBounds);
        return;
    }
    const bool savedStopEmitting = m_State.stopEmitting;
    const double savedStopTime = m_State.stopTime;
    if (m_State.cullTime < m_State.stopTime)
    {
        // Stopped while unseen: emitting up to the stop, then winding down.
        m_State.stopEmitting = false;
        // Culled at 10, stopped at 12.5 and seen at 12.9 with a cycle of 1: f is 2.5, cut to 0.5,
        // and is run emitting. Then 2.9 - 0.5 = 2.4 is cut to 0.4 and run without emission.
        float f = static_cast<float>(m_State.stopTime - m_State.cullTime);
        if (m_Main.looping)
            f = std::fmod(f, length);
        m_State.playing = true;
        CatchUp(f);
        m_State.stopEmitting = true;
        elapsed -= f;
        if (m_Main.looping)
            elapsed = std::fmod(elapsed, length);
    }
    else if (m_Main.looping)
    {
        // Whole cycles repeat, so only the remainder is stepped: 100.02 s unseen in a cycle of 1 s
        // costs 0.02 s.
        elapsed = std::fmod(elapsed, length);
    }
    m_State.playing = true;
    CatchUp(elapsed);
    Play(true);
    // Put back after Play, which would otherwise leave a stopped system emitting, or with another
    // stop time.
    m_State.stopEmitting = savedStopEmitting;
    m_State.stopTime = savedStopTime;
}

// ---------------------------------------------------------------------------
// Prewarm

void ParticleSystem::SimulateFor(float t)
{
    RestartModules();
    Stop();
    ClearParticles(kClearUpdateBounds);
    Play(false);
    // At time 0 the start delay takes the requested time first.
    if (m_State.time == 0.0f)
        t = ConsumeDelay(t);
    (void)t;
    // The mesh shapes sample held mesh data: held for the prewarm's steps.
    ShapeModule& shape = m_Modules->shape;
    // Data that was held beforehand stays held; only what is acquired here is released after the
    // prewarm.
    const bool held = shape.HoldsMeshData();
    if (shape.enabled && !held)
        shape.AcquireMeshData(m_State.worldToLocal);
    Prewarm();
    if (!held)
        shape.ReleaseMeshData();
}

void ParticleSystem::Prewarm()
{
    // Simulates the last B seconds before a cycle ends, B being the longest time a particle or its
    // chain of sub-emitted ones can live, because nothing older could still be seen.
    const float c = ReadParticleFrameClock().fixedDeltaTime;
    const float L =
        m_BirthModules != nullptr ? m_BirthModules->GetEmissionRanges().startLifetimeMax : 0.0f;
    const float H = IsModuleEnabled(kParticleSubModule) ? LongestSubEmitterChain(L) : 0.0f;
    const float B = std::max(L, H);
    const float length = m_Main.lengthInSec;
    const float m = -B;
    // The first time not below zero from which B seconds end on a whole number of cycles. Length 5
    // and B = 3 give 2 to 5; length 2 and B = 7 give 1 to 8.
    const float start = m + length * std::ceil(B / length);
    const float end = B + start;
    m_State.time = std::fmod(start, length);

    // Adding one fixed step must still move the times.
    const float endPlusStep = end + c;
    const float startPlusStep = start + c;
    // At large values a step is lost in float rounding, and the loop below would never advance.
    // The negated comparisons also catch NaN, and a fixed step of zero ends here as well.
    if (!(end < endPlusStep) || !(startPlusStep != start) || !(start < startPlusStep))
    {
        DebugLog(kPrewarmPrecisionError, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        Stop();
        ClearParticles(kClearUpdateBounds);
        return;
    }

    // The emission carry the cycle would have reached at the window's start.
    float x = 0.0f;
    if (end > start + kPrewarmCarryMargin && c > 0.0f)
    {
        // A trial run on a fresh emission state: only the carry left at the end is kept, the
        // counts are discarded, and the real state is put back.
        const EmissionState saved = m_State.emissionState;
        m_State.emissionState = EmissionState();
        for (float s = start; end > s + kPrewarmCarryMargin; s += c)
            ComputeEmission(std::fmod(s, length), std::fmod(s + c, length), c);
        x = m_State.emissionState.carry;
        m_State.emissionState = saved;
    }
    // If the trial ends with x left over, starting from 1 - x makes the window end on a whole
    // particle; x = 0.25 gives 0.7501. With B = 0 there was no trial, and the carry is just the
    // margin.
    m_State.emissionState.carry = m < 0.0f ? (1.0f - x) + kPrewarmCarryMargin : x + kPrewarmCarryMargin;

    UpdateCycle(true, CanRunProcedurally(), B);
    m_State.playing = false;
    m_State.needsRestart = false;
    RemoveFromUpdateList();
}

float ParticleSystem::LongestSubEmitterChain(float x) const
{
    const ParticleSystem* path[kMaxSubEmitterChainDepth];
    // The system itself opens the path, so a chain that leads back to it ends there.
    path[0] = this;
    return LongestSubEmitterChainFrom(x, path, 1);
}

// Searches depth first for the largest sum of x and the lifetimes along one path. Without
// sub-emitters it returns 0 and not x, which is why Prewarm takes the maximum with its own
// lifetime.
float ParticleSystem::LongestSubEmitterChainFrom(float x, const ParticleSystem** path, int depth) const
{
    float r = 0.0f;
    // The depth test also keeps the write to path[depth] below inside the array.
    if (m_BirthModules == nullptr || depth >= kMaxSubEmitterChainDepth)
        return r;
    for (int kind = 0; kind < kParticleSubEmitterKindCount; ++kind)
    {
        ParticleSystem* subs[2] = {nullptr, nullptr};
        const int count = std::clamp(m_BirthModules->GetSubEmitters(kind, subs), 0, 2);
        for (int i = 0; i < count; ++i)
        {
            const ParticleSystem* q = subs[i];
            // Only the current path is searched, not every system met so far, so one reached
            // through two branches counts in both.
            if (q == nullptr || std::find(path, path + depth, q) != path + depth)
                continue;
            const float lifetime =
                q->m_BirthModules != nullptr ? q->m_BirthModules->GetEmissionRanges().startLifetimeMax : 0.0f;
            const float b = x + lifetime;
            path[depth] = q;
            r = std::max(r, std::max(b, q->LongestSubEmitterChainFrom(b, path, depth + 1)));
        }
    }
    return r;
}
