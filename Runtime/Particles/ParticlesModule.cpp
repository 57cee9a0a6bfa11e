/*
 * Steps the listed particle systems once per frame, in two halves around a set of update jobs. The
 * begin half drops systems without an active game object, prepares the rest, hands out collision
 * budgets and starts the jobs; the finish half waits for them, runs the finish pass and retires
 * stopped empty systems. The halves meet in the manager's jobsScheduled flag: BeginUpdate sets it,
 * and SyncJobs, which the finish hook, the culling callback, Shutdown and the published interface
 * go through, clears it, so the first caller does the work. Startup must have made the manager
 * before any of this has an effect.
 */
#include "Runtime/Particles/ParticlesModule.h"

#include <algorithm>
#include <ctime>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemPropertyBinding.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
ParticleSystemManager* s_Manager = nullptr;
// Null means ReadEngineClock. It is looked up on each read, so a new source counts from the next
// read on, even between a begin and its sync.
ParticleFrameClockSource s_ClockSource = nullptr;

// The module's one interface operation: complete all pending particle work.
class ParticlesModuleInterface : public IParticleSystem
{
public:
    void FinishUpdate() override { ParticleSystem::SyncJobs(true); }
};
ParticlesModuleInterface* s_Interface = nullptr;

ParticleFrameClock ReadEngineClock()
{
    // These values stand when a manager is absent: a delta of 0 makes BeginUpdate return at once,
    // and a raycast budget of 0 leaves the shared group without casts.
    ParticleFrameClock clock = {0.0f, 0.02f, 0.0, 0};
    if (TimeManager* time = GetTimeManager())
    {
        clock.deltaTime = time->GetDeltaTime();
        clock.fixedDeltaTime = time->GetFixedDeltaTime();
        clock.currentTime = time->GetCurTime();
        clock.timeSinceLevelLoad = time->GetTimeSinceLevelLoad();
    }
    if (QualitySettings* quality = GetQualitySettingsPtr())
        clock.raycastBudget = quality->GetCurrent().particleRaycastBudget;
    return clock;
}

// A job carries one pointer, so the delta and the collision budget travel inside the system.
// BeginUpdate must store both before it schedules the job.
void RunUpdateJob(void* userData)
{
    ParticleSystem* system = static_cast<ParticleSystem*>(userData);
    system->UpdateJob(system->FrameDelta(), system->FrameCollisionBudget(), false, false);
}

bool HasCollisionOrTrigger(ParticleSystem& system)
{
    return system.IsModuleEnabled(kParticleCollisionModule) || system.IsModuleEnabled(kParticleTriggerModule);
}

// The physics modules answer on the main thread only: a system whose
// collisions cast into the world, or whose trigger tests shapes, updates
// there.
bool QueriesPhysics(ParticleSystem& system)
{
    if (system.IsModuleEnabled(kParticleTriggerModule))
        return true;
    return system.IsModuleEnabled(kParticleCollisionModule) &&
           system.GetCollisionModule().type == CollisionModule::kTypeWorld;
}

// Largest particle count first; equal counts keep list order.
void SortLargestFirst(JobDescription* jobs, int count)
{
    // A list of 64 is still sorted; from 65 on it keeps its list order.
    if (count > ParticleSystemManager::kSortedJobLimit)
        return;
    // Counts of 5, 9, 5 become 9, 5, 5, with the two fives in their old order.
    std::stable_sort(jobs, jobs + count, [](const JobDescription& a, const JobDescription& b) {
        return static_cast<ParticleSystem*>(a.userData)->GetParticleCount() >
               static_cast<ParticleSystem*>(b.userData)->GetParticleCount();
    });
}

// An empty group leaves the fence unscheduled, and so does the inline path without a queue;
// WaitGroup then returns at once.
void ScheduleGroup(ParticleSystemManager& manager, JobFence& fence, JobDescription* jobs, int count, int flags)
{
    if (count == 0)
        return;
    if (JobQueue* queue = manager.GetQueue())
    {
        queue->ScheduleJobMultiple(fence, jobs, count, flags);
        return;
    }
    // Without a job queue the update runs here.
    for (int i = 0; i < count; ++i)
        jobs[i].function(jobs[i].userData);
}

void WaitGroup(ParticleSystemManager& manager, JobFence& fence)
{
    if (!fence.IsScheduled())
        return;
    if (JobQueue* queue = manager.GetQueue())
        queue->WaitForJobGroup(fence, false);
    // Clearing the fence makes a second wait on the same group return without asking the queue.
    fence.Clear();
}

void EmptyModuleCallback() {}

// Job lists of small frames live on the stack.
enum { kStackJobCount = 124 };
}  // namespace

namespace
{
// A separate flag marks the seed as set, so 0 is a valid fixed seed.
bool s_AutoSeedFixed = false;
uint32_t s_AutoSeed = 0;

uint32_t AutoSeedStart()
{
    return s_AutoSeedFixed ? s_AutoSeed : static_cast<uint32_t>(std::time(nullptr));
}
}  // namespace

void SetParticleAutoSeedFixed(uint32_t seed)
{
    // Flag and seed are stored before the reseed because AutoSeedStart reads them. Setting the
    // same seed again still restarts a running generator from its beginning.
    s_AutoSeedFixed = true;
    s_AutoSeed = seed;
    if (s_Manager != nullptr)
        s_Manager->generator.Seed(AutoSeedStart());
}

void ClearParticleAutoSeedFixed()
{
    // With no fixed seed the running generator is left alone; reseeding it here could hand out
    // seeds that were already drawn.
    if (!s_AutoSeedFixed)
        return;
    s_AutoSeedFixed = false;
    s_AutoSeed = 0;
    if (s_Manager != nullptr)
        s_Manager->generator.Seed(AutoSeedStart());
}

bool GetParticleAutoSeedFixed(uint32_t& outSeed)
{
    outSeed = s_AutoSeed;
    return s_AutoSeedFixed;
}

ParticleFrameClockSource SetParticleFrameClockSource(ParticleFrameClockSource source)
{
    ParticleFrameClockSource previous = s_ClockSource;
    s_ClockSource = source;
    return previous;
}

ParticleFrameClock ReadParticleFrameClock()
{
    return s_ClockSource != nullptr ? s_ClockSource() : ReadEngineClock();
}

// ---------------------------------------------------------------------------
// Manager

ParticleSystemManager::ParticleSystemManager()
    : systems(kMemDynamicArray), pendingRenderFence(0), jobsScheduled(false), m_Queue(nullptr)
{
    // Room for the first 32 systems is taken up front, so the list does not grow until a 33rd one
    // joins.
    systems.reserve(kInitialCapacity);
    generator.Seed(AutoSeedStart());
    if (RendererCullCallbackList* list = GetRendererCullCallbacks(kRendererParticle))
        list->Register(&ParticlesModule::RenderTimeCallback);
}

ParticleSystemManager::~ParticleSystemManager()
{
    if (RendererCullCallbackList* list = GetRendererCullCallbacks(kRendererParticle))
        list->Unregister(&ParticlesModule::RenderTimeCallback);
}

JobQueue* ParticleSystemManager::GetQueue() const
{
    return m_Queue != nullptr ? m_Queue : GetJobQueue();
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return s_Manager;
}

ParticleSystemManager& GetParticleSystemManager()
{
    // Dereferences without a check: call it only between Startup and Shutdown, or use the pointer
    // form and test it.
    return *s_Manager;
}

// ---------------------------------------------------------------------------
// Module

void ParticlesModule::Startup()
{
    // A repeated Startup keeps the existing manager and its list, and the Contains test below
    // keeps the scene-load handler from being registered twice.
    if (s_Manager == nullptr)
        s_Manager = QUARN_NEW(ParticleSystemManager, kMemParticles)();
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    hooks.SetHook(kHookParticlesBegin, &ParticlesModule::BeginUpdate);
    hooks.SetHook(kHookParticlesFinish, &ParticlesModule::FinishUpdate);
    EngineEventCallbackTable::EventList& loaded = GetEngineEventCallbackTable().levelLoaded;
    if (!loaded.Contains(&ParticlesModule::OnSceneLoadIntegrated))
        loaded.Register(&ParticlesModule::OnSceneLoadIntegrated);
    // Animation curves reach module values only when animation exists.
    RegisterParticleSystemPropertyBinding();
}

void ParticlesModule::Shutdown()
{
    if (s_Manager != nullptr)
    {
        // The jobs must end and the finish pass must run while the manager still exists, since
        // both work on its list.
        ParticleSystem::SyncJobs(false);
        // The systems outlive the list. An index of -1 marks them as unlisted, so none keeps a
        // slot number into freed memory.
        for (ParticleSystem* system : s_Manager->systems)
            system->SetUpdateListIndex(-1);
        QUARN_DELETE(s_Manager, kMemParticles);
        s_Manager = nullptr;
    }
    GetEngineEventCallbackTable().levelLoaded.Unregister(&ParticlesModule::OnSceneLoadIntegrated);
    CleanupParticleSystemPropertyBinding();
}

void ParticlesModule::InitializeInterface()
{
    if (s_Interface == nullptr)
        s_Interface = QUARN_NEW(ParticlesModuleInterface, kMemParticles)();
    SetIParticleSystem(s_Interface);
}

void ParticlesModule::CleanupInterface()
{
    // Withdrawn only if this object is still the published one, so another implementation stays in
    // place. It happens before the delete, so the global pointer does not dangle.
    if (GetIParticleSystem() == s_Interface)
        SetIParticleSystem(nullptr);
    if (s_Interface != nullptr)
    {
        QUARN_DELETE(s_Interface, kMemParticles);
        s_Interface = nullptr;
    }
}

void RegisterParticlesModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The Contains tests make a repeated registration harmless: each callback sits on its list
    // once.
    if (!callbacks.initializedModule.Contains(&ParticlesModule::InitializeInterface))
        callbacks.initializedModule.Register(&ParticlesModule::InitializeInterface);
    if (!callbacks.registeredModule.Contains(&EmptyModuleCallback))
        callbacks.registeredModule.Register(&EmptyModuleCallback);
    if (!callbacks.cleanupModule.Contains(&ParticlesModule::CleanupInterface))
        callbacks.cleanupModule.Register(&ParticlesModule::CleanupInterface);
}

void ParticlesModule::SetRenderFence(uint64_t fence)
{
    // A value of 0 means that nothing is pending. A newer fence replaces one not yet waited for,
    // and without a manager the value is dropped.
    if (s_Manager != nullptr)
        s_Manager->pendingRenderFence = fence;
}

void ParticlesModule::WaitRenderFence()
{
    if (s_Manager == nullptr || s_Manager->pendingRenderFence == 0)
        return;
    if (HasGfxDevice())
        GetGfxDevice().WaitCpuFence(static_cast<uint32_t>(s_Manager->pendingRenderFence));
    // Reset even when there is no device to wait on, so the same fence is not waited for again.
    s_Manager->pendingRenderFence = 0;
}

// Sets how many particles of each system may cast into the world this frame. Needs a manager, and
// must run before the jobs start because they read the result.
void ParticlesModule::ComputeCollisionBudgets()
{
    ParticleSystemManager& manager = *s_Manager;
    const size_t count = manager.systems.size();
    dynamic_array<ParticleSystem*> group(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystem& system = *manager.systems[i];
        CollisionModule& collision = system.GetCollisionModule();
        // A change of quality restarts the skip cycle. Low quality begins with a countdown of 4,
        // so its first budget comes on the fifth pass; the other levels have interval 0 and take
        // part in every pass.
        if (collision.quality != system.LastCollisionQuality())
        {
            const int32_t interval = collision.quality == CollisionModule::kQualityLow ? 4 : 0;
            system.CollisionSkipInterval() = interval;
            system.CollisionSkipCountdown() = interval;
            system.LastCollisionQuality() = collision.quality;
        }
        // Cleared first, so a system that sits this frame out does not keep the budget of an
        // earlier one.
        system.FrameCollisionBudget() = 0;
        GameObject* gameObject = system.GetGameObjectPtr();
        if (collision.enabled && collision.type == CollisionModule::kTypeWorld &&
            system.CollisionSkipCountdown() == 0 && gameObject != nullptr && gameObject->IsActive())
        {
            // Values below medium bypass the shared budget: one cast per particle, and nothing is
            // taken from the others.
            if (collision.quality < CollisionModule::kQualityMedium)
                system.FrameCollisionBudget() = static_cast<int32_t>(system.GetParticleCount());
            else
                group.push_back(&system);
        }
        // The countdown moves for listed systems with collision switched off too. At 0 it reloads
        // the interval, which for interval 0 means it stays 0.
        if (system.CollisionSkipCountdown() == 0)
            system.CollisionSkipCountdown() = system.CollisionSkipInterval();
        else
            --system.CollisionSkipCountdown();
    }
    if (group.empty())
        return;
    // A negative setting counts as 0. The group is not empty here, so the division below has a
    // divisor of at least 1.
    int64_t remaining = std::max<int64_t>(ReadParticleFrameClock().raycastBudget, 0);
    const int64_t share = std::max<int64_t>(remaining / static_cast<int64_t>(group.size()), 0);
    // First pass: an equal share, capped at the particle count. With a budget of 100 and systems
    // of 20, 60 and 200 particles the share is 33, the systems get 20, 33 and 33, and 14 remain.
    for (ParticleSystem* system : group)
    {
        const int64_t given = std::min<int64_t>(share, static_cast<int64_t>(system->GetParticleCount()));
        system->FrameCollisionBudget() = static_cast<int32_t>(given);
        remaining = std::max<int64_t>(remaining - given, 0);
    }
    // Second pass: the rest goes out in list order. In that example the second system still lacks
    // 27 and takes all 14, ending at 47, and the third stays at 33.
    for (ParticleSystem* system : group)
    {
        const int64_t more = std::min<int64_t>(
            static_cast<int64_t>(system->GetParticleCount()) - system->FrameCollisionBudget(), remaining);
        if (more > 0)
        {
            system->FrameCollisionBudget() += static_cast<int32_t>(more);
            remaining -= more;
        }
    }
}

void ParticlesModule::BeginUpdate()
{
    if (s_Manager == nullptr)
        return;
    ParticleSystemManager& manager = *s_Manager;
    const float dt = ReadParticleFrameClock().deltaTime;
    // Returns before jobsScheduled is set, so a paused frame prepares nothing and leaves no finish
    // pass behind.
    if (dt == 0.0f)
        return;
    WaitRenderFence();
    // The index advances only past a system that stays. A removal moves the last system into the
    // freed slot, and that one must be examined next.
    for (size_t i = 0; i < manager.systems.size();)
    {
        ParticleSystem* system = manager.systems[i];
        GameObject* gameObject = system->GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActive())
        {
            system->PrepareUpdate(dt);
            ++i;
        }
        else
        {
            system->RemoveFromUpdateList();
        }
    }
    // Set even if no system is left or the updates run inline, since SyncJobs takes this flag as
    // the sign that a finish pass is due.
    manager.jobsScheduled = true;
    ComputeCollisionBudgets();

    // Lists: collision systems against planes (jobs that finish here),
    // plain systems (jobs that finish by the sync), systems that query
    // physics (updated here, on the main thread, while the jobs run).
    const size_t count = manager.systems.size();
    JobDescription stackJobs[3][kStackJobCount];
    dynamic_array<JobDescription> heapJobs[3] = {dynamic_array<JobDescription>(kMemTempAlloc),
                                                 dynamic_array<JobDescription>(kMemTempAlloc),
                                                 dynamic_array<JobDescription>(kMemTempAlloc)};
    JobDescription* lists[3] = {stackJobs[0], stackJobs[1], stackJobs[2]};
    // One list may receive all the systems, so each is sized for the full count: up to 124 use the
    // stack, 125 or more the temporary heap.
    if (count > kStackJobCount)
    {
        for (int l = 0; l < 3; ++l)
        {
            heapJobs[l].resize_uninitialized(count);
            lists[l] = heapJobs[l].data();
        }
    }
    int counts[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystem* system = manager.systems[i];
        system->FrameDelta() = dt;
        // The physics test comes first, so list 0 receives just the collision systems that do not
        // cast into the world.
        const int l = QueriesPhysics(*system) ? 2 : HasCollisionOrTrigger(*system) ? 0 : 1;
        lists[l][counts[l]++] = JobDescription{&RunUpdateJob, system};
    }
    // Both lists are sorted before either is scheduled, because the comparison reads particle
    // counts that a running update may change.
    SortLargestFirst(lists[0], counts[0]);
    SortLargestFirst(lists[1], counts[1]);
    ScheduleGroup(manager, manager.collisionJobFence, lists[0], counts[0], kJobKindImmediate);
    ScheduleGroup(manager, manager.plainJobFence, lists[1], counts[1], kJobKindQueued);
    for (int i = 0; i < counts[2]; ++i)
        lists[2][i].function(lists[2][i].userData);
    // Collision systems finish here: the next physics step moves the planes.
    WaitGroup(manager, manager.collisionJobFence);
}

void ParticleSystem::SyncJobs(bool renderWait)
{
    ParticleSystemManager* manager = s_Manager;
    if (manager == nullptr)
        return;
    if (manager->jobsScheduled)
    {
        WaitGroup(*manager, manager->plainJobFence);
        // Cleared before the finish pass: if a message sent from there calls SyncJobs again, it
        // skips this block instead of starting a nested pass.
        manager->jobsScheduled = false;
        // The clock is read afresh, so the delta at the time of the sync decides, not the one the
        // jobs ran with.
        if (ReadParticleFrameClock().deltaTime == 0.0f)
        {
            // The per-update data of the finished jobs is freed all the same.
            for (ParticleSystem* system : manager->systems)
                system->ReleaseUpdateData();
            return;
        }
        // Messages may destroy systems (which leave the list, the last one
        // moving into their slot) or remove others.
        for (size_t i = 0; i < manager->systems.size();)
        {
            ParticleSystem* system = manager->systems[i];
            system->FinishUpdate();
            // If the slot now holds another system, the index stays and that system gets its
            // finish pass next.
            if (i < manager->systems.size() && manager->systems[i] == system)
                ++i;
        }
    }
    if (renderWait)
        ParticlesModule::WaitRenderFence();
}

void ParticlesModule::FinishUpdate()
{
    ParticleSystem::SyncJobs(true);
    if (s_Manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = s_Manager->systems;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem* system = systems[i];
        // Both conditions are needed: an empty system that may still emit stays listed, and a
        // stopped one stays until its last particle is gone.
        if (system->GetParticleCount() == 0 && system->GetState().stopEmitting)
        {
            system->GetState().playing = false;
            system->RemoveFromUpdateList();
        }
        else
        {
            ++i;
        }
    }
}

void ParticlesModule::OnSceneLoadIntegrated()
{
    // With a delta of 0 the first call does nothing, but the second still completes an update that
    // was already pending.
    BeginUpdate();
    FinishUpdate();
}

// The first culling call after BeginUpdate completes the update; later ones find the flag cleared
// and go straight to the geometry. Passing false leaves the render fence alone.
void ParticlesModule::RenderTimeCallback(BaseRenderer* const* renderers, int count, Camera* camera,
                                         const Matrix4x4f& worldToCamera)
{
    // The update must be complete before the geometry reads the particles.
    ParticleSystem::SyncJobs(false);
    PrepareParticleGeometry(renderers, count, camera, worldToCamera);
}
