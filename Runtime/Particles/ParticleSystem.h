#pragma once

// ParticleSystem (class 198): the component that emits and simulates
// particles on a game object. It owns its stored main settings, its run-time
// state, its particle buffer and its eighteen modules. Control operations
// (play, stop, clear, time, load, deactivation, transform changes) run on the
// main thread; the frame update is split into a main-thread preparation, one
// job per system on a worker (ParticleSystem::UpdateJob) and a main-thread
// finish, scheduled by the particles module (ParticlesModule.h).
//
// Every main-thread entry that reads or writes particle data completes the
// frame's particle jobs first (ParticleSystem::SyncJobs).

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleBirthModules.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Serialize/SerializeMacros.h"

class InitialModule;
class ParticleBuffer;
class ParticleModuleBirth;
class Transform;
struct WindZoneSample;

enum ParticleScalingMode : int32_t
{
    kParticleScaleWithHierarchy = 0,
    kParticleScaleLocalOnly = 1,
    kParticleScaleShapeOnly = 2,
};

struct ParticleSystemMainSettings
{
    MinMaxCurve startDelay;
    float lengthInSec;
    float speed;
    uint32_t randomSeed;
    bool autoRandomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool moveWithTransform;
    int32_t scalingMode;

    // Start delay constant 0, 5 s, speed 1, seed 0, automatic seed, looping,
    // no prewarm, play on awake, moving with the transform, local scaling.
    ParticleSystemMainSettings();
    void SetDefaults();
    // lengthInSec into [0.1, 100000], start delay scalar and speed at least
    // 0, no prewarm without looping, a prewarmed system starts at once.
    void CheckConsistency();
};

// A sub-emitter system's settings copied for one update of its parent.
struct SubEmitterSnapshot
{
    ParticleSystem* system;
    // The system's instance ID: the finish forgets a system that script
    // code destroyed after the snapshot was taken.
    InstanceID systemInstanceID;
    int32_t emissionType;
    ParticleEmissionRanges emission;
    float startLifetimeScalar;
    float startDelay;
    float cycleLength;
};

// A particle batch recorded by a job for a sub-emitter system, executed on
// the main thread by the finish (fifteen 32-bit words).
struct SubEmitterRequest
{
    float spacing;
    float carry;
    float position[3];
    float velocity[3];
    int32_t kind;
    int32_t subEmitterIndex;
    uint32_t count;
    uint32_t rateCount;
    float stepLength;
    float intervalEndTime;
    float age;
};
static_assert(sizeof(SubEmitterRequest) == 60, "fifteen 32-bit words");

struct ParticleSystemState
{
    float accumulatedDt = 0.0f;
    float delayRemaining = 0.0f;
    bool playing = false;
    bool needsRestart = true;
    bool stopEmitting = false;
    int64_t collisionBudget = 0;
    int64_t collisionQueryStart = 0;
    bool isSubEmitter = false;
    bool supportsProcedural = true;
    bool proceduralInvalidated = false;
    bool transformChangePending = false;
    bool culled = false;
    bool firstUpdate = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterPreviousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f boundsMin;
    Vector3f boundsMax;
    float time = 0.0f;
    // Per-update data, from the job-temporary allocator: it lives from the
    // preparation to the finish, across the frame's late update.
    SubEmitterSnapshot* subEmitterSnapshots[kParticleSubEmitterKindCount] = {};
    int32_t subEmitterSnapshotCount[kParticleSubEmitterKindCount] = {};
    SubEmitterRequest* subEmitterRequests = nullptr;
    uint32_t subEmitterRequestCount = 0;
    uint32_t subEmitterRequestCapacity = 0;
    // The collision planes of the frame (from the preparation to the finish).
    CollisionPlane* collisionPlanes = nullptr;
    int32_t collisionPlaneCount = 0;
    EmissionState emissionState;
    // The wind zones as the external forces module captured them for this
    // update (job-temporary memory), their count and the wind time (the time
    // since the level was loaded) they were captured at.
    WindZoneSample* windZoneSamples = nullptr;
    uint32_t windZoneCount = 0;
    double windTime = 0.0;
    // Emissions recorded while the system simulates procedurally (prewarm);
    // emptied by ClearParticles.
    dynamic_array<ParticleEmissionBatch> emissionBatches;
    // Simulation steps run so far (every step of the step loop counts).
    uint64_t stepCount = 0;

    ParticleSystemState();
};

// What the particle renderer tells its system about how it draws (the
// renderer keeps it current; without a renderer hasRenderer is false).
struct ParticleRendererTraits
{
    enum { kRenderModeStretch = 1, kRenderModeMesh = 4 };
    bool hasRenderer = false;
    int32_t renderMode = 0;
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
    float maxMeshRadius = 0.0f;
    Vector3f pivot = Vector3f(0.0f, 0.0f, 0.0f);
    // The world bounds the system last handed to its renderer.
    AABB worldBounds;
};

// The drawing-time modules over render arrays already holding the start
// colours and sizes: colour, colour by speed, size, size by speed (each when
// enabled), then the texture sheet positions when sheetPosition is given and
// the module is enabled. Runs in the renderer's geometry job.
void ApplyParticleRenderModules(const ParticleBuffer& buffer, uint32_t* colors, float* sizes[3],
                                float* sheetPosition);

class ParticleSystem : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(ParticleSystem, Component, CLASS_ParticleSystem)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum ClearFlags : uint32_t
    {
        kClearNone = 0,
        kClearUpdateBounds = 1,
    };
    enum : uint32_t
    {
        kMaxSubEmitterRequests = 1024,
        kReserveLimit = 50000,
    };

    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    // Frees the system's own memory only (it may run on the batch-delete
    // thread); a system still listed for updates (never unregistered) first
    // waits for its jobs and leaves the list.
    ~ParticleSystem() override;

    // The main-thread clean-up before the system goes: after its jobs it
    // leaves the update list, lets go of its per-update data and of the
    // meshes that data holds, and its shape leaves the mesh's users.
    void WillUnregister() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int32_t mode) override;
    uint32_t GetMessageInterest() const override;

    // --- Control (main thread) ---------------------------------------------
    void Play(bool restartPrewarm);
    void Stop();
    void ClearParticles(uint32_t flags);
    bool IsPlaying() const { return m_State.playing; }
    // A value that is not finite is ignored.
    void SetTime(float t);
    float GetTime() const { return m_State.time; }
    float GetStartDelay() const { return m_Main.startDelay.scalar; }
    void SetStartDelay(float delay);
    bool GetLooping() const { return m_Main.looping; }
    void SetLooping(bool looping) { m_Main.looping = looping; }

    void AddToUpdateList();
    void RemoveFromUpdateList();
    int32_t GetUpdateListIndex() const { return m_UpdateListIndex; }
    void SetUpdateListIndex(int32_t index) { m_UpdateListIndex = index; }
    // min(maximum of the rate range x maximum start lifetime, rounded up)
    // plus the largest burst overlap.
    uint32_t EstimateMaxParticles() const;

    // The emitter matrix of the scaling mode; writes shapeScale and
    // emitterScale into the given vectors.
    Matrix4x4f ComputeEmitterTransform(Vector3f& outShapeScale, Vector3f& outEmitterScale) const;
    AABB GetWorldBounds() const;
    // With a renderer: the world bounds into the renderer traits and the
    // particle renderer on the game object.
    void HandBoundsToRenderer();
    // "OnTransformChanged" with the change mask.
    void OnTransformChanged(uint32_t changeMask);

    // --- Frame update --------------------------------------------------------
    // Completes the frame's particle jobs (see ParticlesModule.h).
    static void SyncJobs(bool renderWait);
    void PrepareUpdate(float dt);
    void UpdateJob(float dt, int64_t collisionBudget, bool fixedStep, bool procedural);
    // The main-thread finish: collision and trigger messages, trigger kills,
    // sub-emitter requests, bounds. False when a message's receiver
    // destroyed the system (it must not be touched again).
    bool FinishUpdate();
    // Frees the per-update data (snapshots, requests).
    void ReleaseUpdateData();
    // Main thread, after script code ran in the finish: snapshots of
    // sub-emitters destroyed since the preparation record nothing more.
    void ForgetDestroyedSubEmitters();
    void ProcessSubEmitterRequests();
    void EmitFromRequest(const SubEmitterRequest& request);
    void StepLoop(bool procedural, float step);
    void SimulateStep(size_t from, float h, size_t* counter);
    void ApplyStepModules(size_t from, size_t to, float h);
    // The inherit velocity, force, external forces and clamp velocity
    // modules of one step, each when enabled, in that order.
    void ApplyForceModules(size_t from, size_t to, float h);
    void IntegrateAndKill(size_t from, float h, size_t* counter);
    void ApplyPostStepModules(size_t from, float h);
    void EmitParticles(uint32_t n, uint32_t rateCount, float t1, float r, float back);
    ParticleEmissionCount ComputeEmission(float t0, float t1, float h);
    float GetStepSize(bool fixedStep, float d) const;
    void UpdateBounds();
    void UpdateOptionalArrays();
    int BuildSubEmitterSnapshots();
    uint32_t EstimateSubEmitterRequests(int snapshotCount, float dt);
    // Copies the start colours and sizes into the render arrays (sizes: x,
    // and y, z with 3D sizes, each count long), then applies the enabled
    // colour, colour-by-speed, size, size-by-speed and texture sheet
    // modules (sheet positions only when outSheetPosition is given).
    void EvaluateRenderAttributes(uint32_t* outColors, float* outSizes[3], float* outSheetPosition = nullptr) const;
    // The texture sheet module's tiles, 1 and 1 when it is disabled.
    void GetTextureSheetTiles(int& tilesX, int& tilesY) const;

    // Collision budget bookkeeping of the particles module.
    int32_t& LastCollisionQuality() { return m_LastCollisionQuality; }
    int32_t& CollisionSkipInterval() { return m_CollisionSkipInterval; }
    int32_t& CollisionSkipCountdown() { return m_CollisionSkipCountdown; }
    int32_t& FrameCollisionBudget() { return m_FrameCollisionBudget; }
    float& FrameDelta() { return m_FrameDelta; }

    // --- Access --------------------------------------------------------------
    ParticleSystemMainSettings& GetMainSettings() { return m_Main; }
    const ParticleSystemMainSettings& GetMainSettings() const { return m_Main; }
    ParticleSystemState& GetState() { return m_State; }
    const ParticleSystemState& GetState() const { return m_State; }
    ParticleBuffer& GetBuffer() { return *m_Buffer; }
    const ParticleBuffer& GetBuffer() const { return *m_Buffer; }
    size_t GetParticleCount() const;
    ParticleSystemModules& GetModules() { return *m_Modules; }
    ParticleSystemModule& GetModule(int index) { return m_Modules->Get(index); }
    bool IsModuleEnabled(int index) const { return m_Modules->Get(index).enabled; }
    CollisionModule& GetCollisionModule();
    InitialModule& GetInitialModule();
    ShapeModule& GetShapeModule() { return m_Modules->shape; }
    EmissionModule& GetEmissionModule() { return m_Modules->emission; }

    // The birth modules: the system's own initial, shape and emission modules
    // unless others are set (not owned; null: no emission, no spawning).
    void SetBirthModules(ParticleBirthModules* modules) { m_BirthModules = modules; }
    void UseOwnBirthModules();
    ParticleBirthModules* GetBirthModules() const { return m_BirthModules; }
    void SetRendererTraits(const ParticleRendererTraits& traits) { m_RendererTraits = traits; }
    const ParticleRendererTraits& GetRendererTraits() const { return m_RendererTraits; }
    uint32_t GetMaxParticles() const;

    // --- Procedural mode, culling and prewarm (ParticleSystemProcedural.cpp) --
    // Whether the settings let the system be reconstructed analytically:
    // local simulation, emission per second, its own birth modules, no
    // external forces, clamp velocity, rotation by speed, collision, trigger
    // or sub-emitter module, and rotation, velocity and force curves that fit
    // the eight-segment form (force not drawn anew every step).
    bool ComputeSupportsProcedural() const;
    // Not for stretched billboards; otherwise supportsProcedural unless a
    // script changed the settings since the last restart.
    bool CanRunProcedurally() const;
    // Records one step's emission as a batch when the particle limit leaves
    // room (procedural steps only).
    void RecordEmissionBatch(uint32_t rateCount, uint32_t count, float t1, float r);
    // Re-creates the living particles from the batches.
    void RebuildProcedural();
    // The analytic bounds before the size padding (simulation space).
    void ComputeProceduralBounds(Vector3f& outMin, Vector3f& outMax);
    // Leaves the update while unseen (world playing only).
    void Cull();
    // Culls when a registered renderer draws the system, it is not culled
    // and it can run procedurally.
    void TryCull();
    // Back in view: replays the missed time (at most one cycle of a looping
    // system) in fixed steps, or stops and clears a system whose particles
    // would all have died.
    void Uncull();
    bool IsCulled() const { return m_State.culled; }
    // Preparation, job and finish of one update of t seconds on this thread.
    void UpdateCycle(bool fixedStep, bool procedural, float t);
    // Restarts, then prewarms (Play calls it for a prewarmed looping system).
    void SimulateFor(float t);
    // Simulates the span of the longest particle life (or sub-emitter
    // chain) that ends at a cycle boundary.
    void Prewarm();
    // The longest life of a chain of sub-emitters started x seconds in; a
    // chain leading back to a system already on its path ends there.
    float LongestSubEmitterChain(float x) const;

    static void RegisterClass();
    // Class start-up: the particles module's manager, message handlers and
    // player-loop hooks; clean-up takes them down.
    static void InitializeClass();
    static void CleanupClass();

private:
    void RestartModules();
    void ResetModuleSeeds();
    void SpawnBatch(const ParticleBuffer::SpawnWindow& window, float spacing, float carry,
                    const Vector3f& emitterVelocity, const Matrix4x4f& matrix, float r, float t1, float back,
                    uint32_t rateCount, size_t& counter);
    void ApplySpawnSpeed(size_t start, size_t end, float t1);
    float ConsumeDelay(float amount);
    void CopyPlayOnAwakeDown(Transform& root, bool playOnAwake);
    void StoreEmitterTransform();
    void CatchUp(float t);
    float LongestSubEmitterChainFrom(float x, const ParticleSystem** path, int depth) const;

    ParticleBuffer* m_Buffer;
    ParticleSystemMainSettings m_Main;
    ParticleSystemState m_State;
    ParticleSystemModules* m_Modules;
    ParticleBirthModules* m_BirthModules;
    ParticleModuleBirth* m_OwnBirthModules;
    ParticleRendererTraits m_RendererTraits;
    float m_FrameDelta;
    int32_t m_LastCollisionQuality;
    int32_t m_CollisionSkipInterval;
    int32_t m_CollisionSkipCountdown;
    int32_t m_FrameCollisionBudget;
    int32_t m_UpdateListIndex;
};
