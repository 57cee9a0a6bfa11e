#pragma once

// The particles module: the engine-facing side of the particle systems. It
// owns the list of systems that update each frame (ParticleSystemManager),
// fills player-loop hook slots 28 (ParticlesModule::BeginUpdate: prepare
// every listed system and schedule one update job per system) and 35
// (ParticlesModule::FinishUpdate: complete the jobs, send the finish pass,
// retire stopped empty systems), runs the same pair once when a scene load
// has finished integrating, and publishes IParticleSystem, whose one
// operation completes all pending particle work.
//
// Update jobs come in two groups: systems with an enabled collision or
// trigger module (they query physics) are waited for before BeginUpdate
// returns; the others run alongside the late update, the canvas rebuild
// and audio until FinishUpdate or the first ParticleSystem::SyncJobs.
//
// Main thread only, except the update jobs themselves.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Particles/ParticleRandom.h"

class BaseRenderer;
class Camera;
class JobQueue;
class Matrix4x4f;
class ParticleSystem;

// What the particles read of the time manager and the quality settings.
struct ParticleFrameClock
{
    float deltaTime;       // the running phase's delta time
    float fixedDeltaTime;  // the fixed step
    double currentTime;    // the clock time
    int32_t raycastBudget; // the quality level's particleRaycastBudget
    double timeSinceLevelLoad = 0.0;  // the wind zones' time
};
typedef ParticleFrameClock (*ParticleFrameClockSource)();
// Installs the clock the module reads (null: the time manager and quality
// settings); returns the previous source.
ParticleFrameClockSource SetParticleFrameClockSource(ParticleFrameClockSource source);
ParticleFrameClock ReadParticleFrameClock();

class ParticleSystemManager
{
public:
    enum { kInitialCapacity = 32, kSortedJobLimit = 64 };

    // Also registers the render-time callback on the type-7 culling list.
    ParticleSystemManager();
    // Unregisters it; the list is freed.
    ~ParticleSystemManager();
    ParticleSystemManager(const ParticleSystemManager&) = delete;
    ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

    dynamic_array<ParticleSystem*> systems;
    JobFence collisionJobFence;
    JobFence plainJobFence;
    uint64_t pendingRenderFence;
    bool jobsScheduled;
    ParticleRandom generator;

    // The queue the jobs go to: the engine's global queue unless one is set
    // (tests that fix the worker count).
    JobQueue* GetQueue() const;
    void SetQueue(JobQueue* queue) { m_Queue = queue; }

private:
    JobQueue* m_Queue;
};

// Where the manager's generator, which gives auto-seeded systems their
// seeds, starts: by default from the wall clock's second, so runs differ;
// with a fixed seed set (a run on a fixed frame step, a test) it starts from
// that seed, so every run draws the same seeds. Setting or clearing it
// reseeds a manager that exists already.
void SetParticleAutoSeedFixed(uint32_t seed);
void ClearParticleAutoSeedFixed();
// True with the seed when one is set; false with 0 when not.
bool GetParticleAutoSeedFixed(uint32_t& outSeed);

// The one manager (null outside the module's start-up and shut-down).
ParticleSystemManager* GetParticleSystemManagerPtr();
ParticleSystemManager& GetParticleSystemManager();

namespace ParticlesModule
{
// Start-up: the manager, the message handlers, hook slots 28 and 35, the
// scene-load pair and, when an animation module is installed, the particle
// systems' animation binding (class 198, kind 27). Shut-down takes them down again (the hook slots are left
// as the player leaves them: only when they still hold these functions are
// they emptied).
void Startup();
void Shutdown();

// Publishes and withdraws the module's IParticleSystem; registered on the
// engine's global module callback lists by RegisterParticlesModule.
void InitializeInterface();
void CleanupInterface();

// Hook slot 28.
void BeginUpdate();
// Hook slot 35.
void FinishUpdate();
// Scene load finished integrating: BeginUpdate, then FinishUpdate.
void OnSceneLoadIntegrated();
// Culling callback of renderer type 7.
void RenderTimeCallback(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f& worldToCamera);

void SetRenderFence(uint64_t fence);
void WaitRenderFence();

// The collision budget pass over the listed systems.
void ComputeCollisionBudgets();
}  // namespace ParticlesModule

// Registers the module's interface callbacks with the global module lists.
void RegisterParticlesModule();
