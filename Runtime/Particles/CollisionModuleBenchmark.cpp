/*
 * Times one step of CollisionModule::Update over 10,000 particles in three setups: six planes,
 * world casts with a budget and cache, and exact world casts. A fourth benchmark runs a bare loop
 * over the same plane distances, as a yardstick for the six-plane step. Each benchmark builds its
 * own state and buffer before the timed loop and fills the buffer only once, so an iteration
 * starts from whatever the previous one left there. Planes are written by hand instead of through
 * PreparePlanes, and must be given back with ReleasePlanes after the loop.
 */
#include <benchmark/benchmark.h>

#include <cfloat>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Testing/RecordingRaycast.h"

namespace
{
const size_t kCollisionParticles = 10000;
const float kCollisionStep = 0.02f;

// Particles spread over a box of 10 x 10 x 10 around the origin, falling.
void FillFalling(ParticleBuffer& b)
{
    b.Reserve(kCollisionParticles);
    b.Resize(kCollisionParticles);
    for (size_t i = 0; i < kCollisionParticles; ++i)
    {
        const float f = static_cast<float>(i);
        b.position[0][i] = static_cast<float>(i % 100) * 0.1f - 5.0f;
        // 7 shares no factor with 100, so each run of 100 particles takes every height from -5.0
        // to 4.9 once, in scattered order: i = 1 gives index 7 and y = -4.3.
        b.position[1][i] = static_cast<float>((i * 7) % 100) * 0.1f - 5.0f;
        b.position[2][i] = static_cast<float>((i / 100) % 100) * 0.1f - 5.0f;
        // A sideways drift from -0.1 up to just under 0.1, different for each particle: i = 7500
        // gives 0.05.
        b.velocity[0][i] = 0.1f * (f - 5000.0f) / 5000.0f;
        b.velocity[1][i] = -3.0f;
        b.velocity[2][i] = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            b.animatedVelocity[axis][i] = 0.0f;
        b.size[0][i] = 0.2f;
        b.agePercent[i] = 10.0f;
        b.invStartLifetime[i] = 0.2f;
        b.randomSeed[i] = static_cast<uint32_t>(i);
    }
}

// The six faces of a 12 x 12 x 12 box around the particles, facing in.
void SetBoxPlanes(ParticleSystemState& state)
{
    // The memory arrives uninitialized, so the loop below has to write every field of all six
    // planes.
    state.collisionPlanes = static_cast<CollisionPlane*>(MallocLabeled(sizeof(CollisionPlane) * 6,
                                                                       alignof(CollisionPlane), kMemTempJobAlloc,
                                                                       kAllocateOptionNone, __FILE__, __LINE__));
    state.collisionPlaneCount = 6;
    for (int k = 0; k < 6; ++k)
    {
        CollisionPlane& plane = state.collisionPlanes[k];
        plane.normal[0] = plane.normal[1] = plane.normal[2] = 0.0f;
        // k / 2 picks the axis and k % 2 the side. k = 2 gives normal (0, 1, 0), the face y = -6;
        // k = 3 gives (0, -1, 0), the face y = 6. With distance 6 for both, points inside the box
        // have positive distances.
        plane.normal[k / 2] = (k % 2) == 0 ? 1.0f : -1.0f;
        plane.distance = 6.0f;
        plane.transformInstanceID = k + 1;
    }
}

// 10,000 particles inside six planes through the collision step (the
// planes tested, the few touching ones answered).
void BM_ParticleCollision_SixPlanes10000(benchmark::State& state)
{
    CollisionModule module;
    ParticleSystemMainSettings main;
    main.moveWithTransform = false;
    ParticleSystemState systemState;
    // With both matrices identity, local and world space coincide, so the hand-written planes are
    // valid without a PlanesToLocal call.
    systemState.localToWorld.SetIdentity();
    systemState.worldToLocal.SetIdentity();
    SetBoxPlanes(systemState);
    ParticleBuffer buffer;
    FillFalling(buffer);
    for (auto _ : state)
    {
        module.Update(main, systemState, buffer, 0, kCollisionStep, nullptr);
        benchmark::DoNotOptimize(buffer.velocity[1].data());
    }
    CollisionModule::ReleasePlanes(systemState);
    state.SetItemsProcessed(state.iterations() * kCollisionParticles);
}
BENCHMARK(BM_ParticleCollision_SixPlanes10000);

// The same plane distances in one plain loop: the nearest plane of each
// particle.
void BM_ParticleCollision_PlainPlaneDistances10000(benchmark::State& state)
{
    // The matrices are left unset because the loop below reads only the planes.
    ParticleSystemState systemState;
    SetBoxPlanes(systemState);
    ParticleBuffer buffer;
    FillFalling(buffer);
    std::vector<float> nearest(kCollisionParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCollisionParticles; ++i)
        {
            // Starts above any real distance, so the first plane replaces it. Particle 0 at (-5,
            // -5, -5) gets 1 and 11 on each axis and ends with 1.
            float best = FLT_MAX;
            for (int k = 0; k < 6; ++k)
            {
                const CollisionPlane& plane = systemState.collisionPlanes[k];
                const float e = plane.normal[0] * buffer.position[0][i] + plane.normal[1] * buffer.position[1][i] +
                                plane.normal[2] * buffer.position[2][i] + plane.distance;
                best = e < best ? e : best;
            }
            nearest[i] = best;
        }
        benchmark::DoNotOptimize(nearest.data());
    }
    CollisionModule::ReleasePlanes(systemState);
    state.SetItemsProcessed(state.iterations() * kCollisionParticles);
}
BENCHMARK(BM_ParticleCollision_PlainPlaneDistances10000);

// World collisions of 10,000 particles against the recording double's
// floor: a budget of 1,000 casts a step backed by the cache (quality 1)...
void BM_ParticleCollision_BudgetedCachedCasts10000(benchmark::State& state)
{
    particlestest::RecordingRaycast raycast;
    // Start heights are 0.1 apart from -5, so five in each hundred particles begin below this
    // floor.
    raycast.floorY = -4.5f;
    CollisionModule module;
    module.type = CollisionModule::kTypeWorld;
    module.quality = CollisionModule::kQualityMedium;
    ParticleSystemMainSettings main;
    main.moveWithTransform = false;
    ParticleSystemState systemState;
    systemState.localToWorld.SetIdentity();
    systemState.worldToLocal.SetIdentity();
    ParticleBuffer buffer;
    FillFalling(buffer);
    for (auto _ : state)
    {
        // Set again before every step, so each iteration counts as a new frame with casts for one
        // particle in ten. The cache belongs to the module and lives across iterations.
        systemState.collisionBudget = 1000;
        module.Update(main, systemState, buffer, 0, kCollisionStep, nullptr);
        // Emptied on every pass, inside the timed region, so the recordings don't grow with the
        // iteration count.
        raycast.queries.clear();
        raycast.castCalls.clear();
        benchmark::DoNotOptimize(buffer.velocity[1].data());
    }
    state.SetItemsProcessed(state.iterations() * kCollisionParticles);
}
BENCHMARK(BM_ParticleCollision_BudgetedCachedCasts10000);

// ... against exact casts of every particle every step (quality 0).
void BM_ParticleCollision_ExactCasts10000(benchmark::State& state)
{
    particlestest::RecordingRaycast raycast;
    raycast.floorY = -4.5f;
    CollisionModule module;
    // Quality stays at the constructor's exact setting, so no budget is assigned here.
    module.type = CollisionModule::kTypeWorld;
    ParticleSystemMainSettings main;
    main.moveWithTransform = false;
    ParticleSystemState systemState;
    systemState.localToWorld.SetIdentity();
    systemState.worldToLocal.SetIdentity();
    ParticleBuffer buffer;
    FillFalling(buffer);
    for (auto _ : state)
    {
        module.Update(main, systemState, buffer, 0, kCollisionStep, nullptr);
        raycast.queries.clear();
        raycast.castCalls.clear();
        benchmark::DoNotOptimize(buffer.velocity[1].data());
    }
    state.SetItemsProcessed(state.iterations() * kCollisionParticles);
}
BENCHMARK(BM_ParticleCollision_ExactCasts10000);
}  // namespace
