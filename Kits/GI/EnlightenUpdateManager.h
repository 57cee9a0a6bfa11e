#pragma once

// The kit's update manager: systems, probe sets, lights and the environment,
// and the radiosity solve that lights them.
//
// Commands go into a FIFO queue that one worker thread (the kit's worker)
// drains in order; Flush waits until everything queued has run. The worker
// starts with the first command, the thread group's threads with the first
// solve that has tasks. Update, on
// the caller's thread, first commits every finished solution (each system's
// output through its GPU texture objects, each probe set's SH into its
// output records with its output-changed flag raised), then asks the worker
// for the next solve. A solve runs its tasks through the host's thread group
// (IThreadGroup::ExecuteTaskList) and gives the same bits for any number of
// threads: each point and each texel is computed from the previous
// solution alone.
//
// The solve per update, per system (all in linear colour):
//   direct_p   = sum over lights of the unshadowed irradiance at the point
//   sky_p      = sum_k env_k t_pk (the point's sky transfer; never below 0)
//   gather_p   = sum_j F_pj B_j (previous update's radiosity)
//   E_p        = direct_p + sky_p + bounceScale * gather_p
//   B_p        = emission_p + albedo_p * E_p
// and the output texel t = indirectOutputScale * sum_p w_tp E_p, encoded RGBM
// with range 5 (output 0) with a directionality image (output 1: the
// dominant incoming direction as 0.5 + 0.5 d, its strength in alpha).
// One Jacobi bounce per update: light converges over updates. A system whose
// inputs did not change and whose radiosity moved less than the temporal
// coherence threshold (x 1e-3) is not solved again until an input changes.
// Probes: SH9 radiance per channel = M env + sum of their points' B weights +
// the lights' own radiance, into 27 floats (r0..r8, g0..g8, b0..b8).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Kits/GI/EnlightenBlockViews.h"
#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/EnlightenTextures.h"
#include "Kits/GI/EnlightenThreads.h"

namespace Enlighten
{
class BaseUpdateManager;

bool operator==(const Geo::GeoGuid& a, const Geo::GeoGuid& b);
inline bool operator!=(const Geo::GeoGuid& a, const Geo::GeoGuid& b) { return !(a == b); }

// The host's solve settings.
struct UpdateManagerWorkerProperties
{
    s32 m_Mode = 1;
    float m_IndirectOutputScale = 1.0f;
    float m_BounceScale = 0.9f;
    float m_TemporalCoherenceThreshold = 1.0f;
    float m_ConvergenceRate = 0.0625f;
    float m_Reserved = 1.0f;
    s32 m_Counter = 0;
    u8 m_Flags[4] = {0, 0, 1, 1};
    u8 m_FinalFlag = 1;
};

// How the manager is made.
struct UpdateManagerProperties
{
    void* m_Reserved0 = nullptr;
    void* m_Reserved1 = nullptr;
    s32 m_Values[5] = {6, 6, 1, 1, 4};
    IThreadGroup* m_ThreadGroup = nullptr;  // null: solves run on the worker alone
    s64 m_MaxFrames = -1;
    s32 m_Reserved2 = 0;
    bool m_RunOnCallingThread = false;  // true: no worker thread, commands run at once
};

// The kit's light falloff: 16 samples (entries 2 to 14 at the distances of
// kFalloffSampleDistances); a light's attenuation at squared normalised
// distance x is interpolated from them.
struct LightFalloffTable
{
    float m_Values[16];
    LightFalloffTable();
    float Evaluate(float squaredNormalisedDistance) const;
};
extern const float kFalloffSampleDistances[13];

enum LightKind
{
    kLightDirectional = 0,
    kLightPoint = 1,
    kLightSpot = 2,
};

// A light as the kit receives it (linear colour).
struct LightRecord
{
    Geo::GeoGuid m_Guid = {0, 0};
    LightKind m_Kind = kLightDirectional;
    float m_Colour[4] = {0, 0, 0, 0};
    float m_Position[4] = {0, 0, 0, 1};
    float m_Direction[4] = {0, 0, 1, 0};  // where the light shines
    float m_Range = 0.0f;
    float m_OuterAngle = 0.0f;  // full cone angles, radians
    float m_InnerAngle = 0.0f;
    LightFalloffTable m_Falloff;
};

template<class Kind>
struct UpdateLightCommandGeneric
{
    LightRecord m_Light;
};
struct Spotlight
{
};
struct PointLight
{
};
struct DirectionalLight
{
};

// Albedo and emissive buffers: float RGBA per point (linear).
struct AlbedoBuffer
{
    u32 m_Magic;
    u32 m_PointCount;
    u32 m_Reserved[2];
    float* Values() { return reinterpret_cast<float*>(this + 1); }
    const float* Values() const { return reinterpret_cast<const float*>(this + 1); }
};
typedef AlbedoBuffer EmissiveBuffer;
// The decoded texture values of a system's points, kept between the
// initialisation from textures and the buffer updates.
struct DynamicMaterialWorkspace
{
    u32 m_Magic;
    u32 m_PointCount;
    u32 m_Reserved[2];
    float* Albedo() { return reinterpret_cast<float*>(this + 1); }
    float* Emission() { return Albedo() + static_cast<size_t>(m_PointCount) * 4; }
};
struct TextureParameters
{
    const void* m_Data;
    s32 m_Width;
    s32 m_Height;
    s32 m_RowPitch;
};

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data);
AlbedoBuffer* CreateAlbedoBuffer(void* memory, const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(void* memory, const InputWorkspace* workspace);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(void* memory, const ClusterAlbedoWorkspaceMaterialData* data);
// The albedo texture's output-type size (type 1) of a radiosity core.
bool GetTextureSize(const RadSystemCore* core, s32 outputType, s32& width, s32& height);
// Albedo texels are RGBX bytes taken as linear (value / 255); emission
// texels are RGBM bytes with the given maximum (value = rgb / 255 x m / 255 x
// maximum). Each point averages its weighted texels. False when the material
// data or the texture does not fit the workspace.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                       const TextureParameters& texture, s32 mode, AlbedoBuffer* buffer);
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         const TextureParameters& texture, s32 mode, EmissiveBuffer* buffer, float maximum);
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data, AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                          EmissiveBuffer* buffer);

struct SystemAlbedoData
{
    const AlbedoBuffer* m_AlbedoBuffer = nullptr;
    const EmissiveBuffer* m_EmissiveBuffer = nullptr;
    const void* m_Reserved[2] = {nullptr, nullptr};
    bool m_Final = true;
};

// One system's solve state for one radiosity core: its output textures and
// its last solution.
class RadSystemSolutionSpace
{
public:
    const RadSystemCore* m_Core = nullptr;
    RadSystemCoreView m_View;
    IGpuTexture* m_Outputs[4] = {nullptr, nullptr, nullptr, nullptr};
    std::vector<float> m_Irradiance;       // texels x 4: the last solve's output
    std::vector<float> m_Direction;        // texels x 4
    bool m_PendingOutput = false;          // a solve finished that was not committed yet

    // Copies the pending output into the output textures (RGBM range 5 for
    // output 0, the directionality bytes for output 1); false when none was
    // pending.
    bool CommitOutput();
};

class BaseSystem
{
public:
    virtual ~BaseSystem();
    // Copies each finished solution into its textures (the first solution
    // space only); true when output was committed.
    virtual bool CommitOutput();
    virtual void Release();

    Geo::GeoGuid GetGuid() const { return m_Guid; }
    const InputWorkspaceView& GetInput() const { return m_Input; }
    void SetSystemEnvironmentGuid(const Geo::GeoGuid& guid);
    void SetAlbedoData(const SystemAlbedoData& data);
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    bool GetEnvironmentChanged() const { return m_EnvironmentChanged; }
    void AttachSolutionSpace(RadSystemSolutionSpace* space);
    RadSystemSolutionSpace* GetCurrentSolutionSpace() const;
    // The radiosity of each point after the last solve (points x 4).
    const std::vector<float>& GetRadiosity() const { return m_Radiosity; }
    // The lit input point colours (direct light and emission) of the last solve.
    const std::vector<float>& GetInputLighting() const { return m_InputLighting; }
    s32 GetUpdateCounter() const { return m_UpdateCounter; }
    bool IsConverged() const { return m_Converged; }

protected:
    friend class BaseUpdateManager;
    BaseSystem() {}

    Geo::GeoGuid m_Guid = {0, 0};
    const InputWorkspace* m_Workspace = nullptr;
    const VisibilityData* m_Visibility = nullptr;
    InputWorkspaceView m_Input;
    std::vector<RadSystemSolutionSpace*> m_SolutionSpaces;
    s32 m_CurrentSpace = 0;
    Geo::GeoGuid m_EnvironmentGuid = {0, 0};
    bool m_EnvironmentChanged = true;
    std::vector<float> m_Albedo;      // points x 4
    std::vector<float> m_Emission;    // points x 4
    std::vector<float> m_Radiosity;   // points x 4
    std::vector<float> m_NextRadiosity;
    std::vector<float> m_Irradiance;  // points x 4: E_p of the last solve
    std::vector<float> m_DirectionSum;  // points x 4
    std::vector<float> m_InputLighting;
    s32 m_UpdateCounter = -1;
    bool m_InputsChanged = true;
    bool m_Converged = false;
    bool m_Solved = false;  // the last solve wrote this system
};

class CpuSystem : public BaseSystem
{
protected:
    CpuSystem() {}
};

class BaseProbeSet
{
public:
    virtual ~BaseProbeSet() {}
    virtual void Release();

    Geo::GeoGuid GetGuid() const;
    void SetProbeSetEnvironmentGuid(const Geo::GeoGuid& guid) { m_EnvironmentGuid = guid; }
    // Takes and clears the output-changed flag.
    bool TakeOutputChanged() { return m_OutputChanged.exchange(false); }
    u32 GetProbeCount() const { return m_View.probeCount; }

protected:
    friend class BaseUpdateManager;
    BaseProbeSet() {}

    const RadProbeSetCore* m_Core = nullptr;
    RadProbeSetCoreView m_View;
    const float* m_Positions = nullptr;
    float* m_Output = nullptr;  // probes x 27 floats, the host's
    std::vector<float> m_Solution;  // probes x 27
    bool m_PendingOutput = false;
    std::atomic<bool> m_OutputChanged{false};
    Geo::GeoGuid m_EnvironmentGuid = {0, 0};
};

// The removal of a system or probe set by GUID.
struct RemoveInfo
{
    Geo::GeoGuid m_Guid;
    s32 m_Flags;
};

struct UpdateEnvironmentInfo
{
    Geo::GeoGuid m_Guid;
    s32 m_Resolution;
    const float* m_Data;  // 6 faces x resolution^2 x RGBA floats: +X, -X, +Y, -Y, +Z, -Z
};

class BaseUpdateManager : public IThreadWorker
{
public:
    explicit BaseUpdateManager(const UpdateManagerProperties& properties);
    ~BaseUpdateManager() override;
    BaseUpdateManager(const BaseUpdateManager&) = delete;
    BaseUpdateManager& operator=(const BaseUpdateManager&) = delete;

    virtual void Release();
    // Commits finished output, then starts the next solve.
    virtual void Update();
    // The factory of the manager's systems (the host may make its own kind).
    virtual BaseSystem* CreateSystem();

    // Objects. Null when the data is not this kit's or does not hold
    // together (every index is checked against its counts).
    BaseSystem* AllocateSystem(const InputWorkspace* workspace, const VisibilityData* visibility, s32 flags);
    RadSystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const outputs[4], s32 flags);
    void DestroySolutionSpace(RadSystemSolutionSpace* space);
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, s32 flags, const void* positions, s32 shOutputs, float* output);
    void DestroyProbeSet(BaseProbeSet* probeSet);

    // Commands, run in order by the worker (at once without threads).
    bool EnqueueAddSystem(BaseSystem* system);
    void EnqueueRemoveSystem(const RemoveInfo& info);
    void EnqueueReleaseSolutionSpaces(const std::vector<RadSystemSolutionSpace*>& spaces);
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet);
    void EnqueueRemoveProbeSet(const RemoveInfo& info);
    void EnqueueSetSystemEnvironmentGuid(const Geo::GeoGuid& system, const Geo::GeoGuid& environment);
    void EnqueueSetProbeSetEnvironmentGuid(const Geo::GeoGuid& probeSet, const Geo::GeoGuid& environment);
    void EnqueueSetSystemAlbedo(const Geo::GeoGuid& system, const SystemAlbedoData& data);
    void EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    void EnqueueSetUpdateCounters(s32 value);
    void EnqueueUpdateEnvironment(const UpdateEnvironmentInfo& info);
    void EnqueueEnvironmentWithoutData(const Geo::GeoGuid& guid);
    void EnqueueMarkAllInputsChanged();
    void EnqueueRemoveLight(const Geo::GeoGuid& guid);
    template<class Kind>
    void EnqueueLightCommand(const UpdateLightCommandGeneric<Kind>& command)
    {
        EnqueueUpdateLight(command.m_Light);
    }
    void EnqueueUpdateLight(const LightRecord& light);
    // Any work; used by the host for its own commands.
    void EnqueueFunction(std::function<void()> function);

    // Waits until every queued command (and a running solve) is done.
    void Flush();
    // True while a solve is queued or running: Update would do nothing.
    bool IsBusy() const { return m_SolveRequested.load(); }
    // True when commands go to the worker (which starts with the first one).
    bool IsThreaded() const { return !m_Properties.m_RunOnCallingThread; }
    // While held, a solve the worker starts waits until the hold ends (the
    // manager stays busy); for tests and tools that need a busy worker.
    void HoldSolves(bool hold);
    // Worker-side counts, for tests and tools.
    u64 GetSolveCount() const { return m_Solves.load(); }
    // How many commands were enqueued (or run at once) so far.
    u64 GetCommandCount() const { return m_Commands.load(); }
    size_t GetSystemCount();
    size_t GetProbeSetCount();
    size_t GetLightCount();
    // The environment's SH9 per channel (27 floats, r then g then b).
    std::vector<float> GetEnvironmentSH();
    BaseSystem* FindSystem(const Geo::GeoGuid& guid);
    IThreadGroup* GetThreadGroup() const { return m_ThreadGroup; }

    // IThreadWorker: runs the next queued task of the current solve.
    bool ExecuteNextTask(s32 threadIndex) override;

    // The solve, on the calling thread (the worker's, or at once).
    void Solve();

protected:
    void StopWorker();

private:
    void Run(std::function<void()> command);
    void WorkerLoop();
    void RemoveSystemNow(const Geo::GeoGuid& guid);
    void RemoveProbeSetNow(const Geo::GeoGuid& guid);
    void SolvePoint(BaseSystem& system, u32 point);
    void SolveTexel(BaseSystem& system, RadSystemSolutionSpace& space, u32 texel);
    void SolveProbe(BaseProbeSet& probeSet, u32 probe);
    void RunTasks(size_t taskCount);

    UpdateManagerProperties m_Properties;
    IThreadGroup* m_ThreadGroup;
    UpdateManagerWorkerProperties m_WorkerProperties;

    // Worker-side state.
    std::vector<BaseSystem*> m_Systems;      // in GUID order
    std::vector<BaseProbeSet*> m_ProbeSets;  // in GUID order
    std::vector<LightRecord> m_Lights;       // in GUID order
    float m_EnvironmentSH[27] = {};
    bool m_EnvironmentChangedAll = true;

    // The current solve's tasks.
    struct Task
    {
        s32 kind;  // 0 points, 1 texels, 2 probes
        void* object;
        u32 begin;
        u32 end;
    };
    std::vector<Task> m_Tasks;
    std::atomic<size_t> m_NextTask{0};
    std::atomic<u64> m_Solves{0};
    std::atomic<u64> m_Commands{0};

    // The queue.
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Queue;
    bool m_Running = false;  // the worker is running a command
    bool m_Quit = false;
    std::atomic<bool> m_SolveRequested{false};
    std::mutex m_HoldMutex;
    std::condition_variable m_HoldEnded;
    bool m_Hold = false;
    // Started by the first queued command, under m_Mutex.
    std::thread m_Worker;
    // The thread group's threads were started (by the first solve's tasks).
    bool m_ThreadGroupStarted = false;
};

class CpuUpdateManager : public BaseUpdateManager
{
public:
    explicit CpuUpdateManager(const UpdateManagerProperties& properties)
        : BaseUpdateManager(properties)
    {
    }
};

class MultithreadCpuUpdateManager : public CpuUpdateManager
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
        : CpuUpdateManager(properties)
    {
    }
};

// RGBM with range 5 (the irradiance output's encoding) and its decoding.
u32 EncodeRGBM5(const float rgb[3]);
void DecodeRGBM5(u32 texel, float rgb[3]);
// The environment cube projected to SH9 per channel (27 floats).
void ProjectCubeToSH9(const float* cube, s32 resolution, float out[27]);
}  // namespace Enlighten
