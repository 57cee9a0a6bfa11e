#pragma once

// Reflection probes: the one global ReflectionProbeManager, the probe
// records it reads, the flat per-frame copy render jobs read (the probe
// culling data), the per-renderer choice of up to two probes with a blend
// weight, and the real-time side (update requests, time slicing, rendering
// a probe's surroundings with a hidden camera, convolving the mip chain and
// publishing the texture).
//
// The manager is made at start-up (CreateReflectionProbeManager) and
// installs itself as the render settings' default-reflection receiver, as
// the renderers' forced-probe query and as the renderer scene's per-frame
// probe update (which the camera manager runs once per frame after the
// off-screen cameras). ReflectionProbe components (ReflectionProbe.h) add
// and remove their records as they are enabled and disabled; code may add
// records of its own.
//
// Records without a Transform stand at their own world matrix (code-built
// records); a record's name and instance ID are what warnings report.
//
// Main thread only; the culling data is copied whole into every camera's
// render-loop context, which the draw jobs read.

#include <cstdint>
#include <deque>
#include <string>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;
class RenderTexture;
class Texture;
class Transform;
struct RenderNode;

// One probe as a renderer samples it: 15 values.
struct ReflectionProbeSlot
{
    Vector3f boxCenter;
    Vector3f boxExtent;
    GfxTextureId texture;
    Vector4f hdr;
    Vector3f probePosition;
    float boxProjection;
};
static_assert(sizeof(ReflectionProbeSlot) == 15 * 4, "a probe slot is 15 values");

// What one renderer receives: two slots and the weight of the first
// (31 values). A new sample is all zeros.
struct ReflectionSample
{
    ReflectionProbeSlot slots[2];
    float blendWeight;

    ReflectionSample();
};
static_assert(sizeof(ReflectionSample) == 31 * 4, "a reflection sample is 31 values");

struct ReflectionProbeCubeData
{
    GfxTextureId texture;
    Vector4f hdr;
    Vector3f position;
    float boxProjection;
    int32_t importance;
};

struct ReflectionProbeCardFrame
{
    Vector3f position;
    Vector3f forward;
};

struct ReflectionProbeCardData
{
    Vector3f rightOverWidth;
    Vector3f upOverHeight;
    GfxTextureId texture;
    Vector4f hdr;
};

// The probes placed this frame (cube and card arrays share indices within
// their kind) and the default sample.
struct ReflectionProbeCullingData
{
    dynamic_array<AABB> cubeBoxes;
    dynamic_array<ReflectionProbeCubeData> cubeData;
    dynamic_array<ReflectionProbeCardFrame> cardFrames;
    dynamic_array<ReflectionProbeCardData> cardData;
    ReflectionSample defaultSample;
};

enum ReflectionProbeType : int32_t
{
    kReflectionProbeCube = 0,
    kReflectionProbeCard = 1,
};

enum ReflectionProbeMode : int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};

enum : int32_t
{
    kReflectionProbeRefreshEveryFrame = 1,
    kReflectionProbeTimeSliceIndividualFaces = 1,
    kReflectionProbeNoTimeSlicing = 2,
    kReflectionProbeMinResolution = 16,
    kReflectionProbeMaxResolution = 2048,
};

// A renderer's reflection-probe usage (its 2-bit field).
enum ReflectionProbeUsage : uint32_t
{
    kReflectionProbesOff = 0,
    kReflectionProbesBlend = 1,
    kReflectionProbesBlendAndSkybox = 2,
    kReflectionProbesSimple = 3,
};

// The probe's own settings (what the component serializes).
struct ReflectionProbeSettings
{
    int32_t type = kReflectionProbeCube;
    int32_t mode = kReflectionProbeBaked;
    int32_t refreshMode = 0;
    int32_t timeSlicingMode = 0;
    int32_t resolution = 128;
    int16_t importance = 1;
    Vector3f boxSize = Vector3f(10.0f, 10.0f, 10.0f);
    Vector3f boxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    float intensity = 1.0f;
    bool hdr = true;
    bool boxProjection = false;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t clearFlags = 1;
    ColorRGBAf backgroundColor = ColorRGBAf(0.192157f, 0.301961f, 0.47451f, 0.0f);
    bool occlusionCulling = true;
    InstanceID bakedTexture = kInstanceIDNone;
    InstanceID customTexture = kInstanceIDNone;

    // Clamps what cannot be used: the resolution to 16..2048, a box size
    // that is not finite to 0 per axis and its sign dropped, an intensity
    // that is not finite or negative to 0.
    void Validate();
};

struct ReflectionProbeRenderData;

struct ReflectionProbeRecord
{
    ReflectionProbeSettings settings;
    // Where the probe stands: its Transform, or worldMatrix (rotation and
    // position) with worldScale when it has none.
    Transform* transform = nullptr;
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Vector3f worldScale = Vector3f(1.0f, 1.0f, 1.0f);
    InstanceID instanceID = kInstanceIDNone;
    std::string name;

    // --- Run-time state ---
    int32_t cullingIndex = -1;
    RenderTexture* realtimeTexture = nullptr;
    bool realtimeTextureValid = false;
    bool updatePending = false;
    int32_t renderID = 0;
    int32_t finishedFrame = -1;
    ReflectionProbeRenderData* renderData = nullptr;
    InstanceID targetTexture = kInstanceIDNone;
    bool renderingWithoutTimeSlicing = false;
    // In the manager's enabled list (written by the manager on the main
    // thread): a probe destroyed on the batch-delete thread after it left
    // the list does not read the list again.
    bool enabled = false;

    Vector3f GetPosition() const;
    // Local-to-world without scale, and the lossy world scale.
    Matrix4x4f GetMatrixNoScale() const;
    Vector3f GetScale() const;
};

// One step of an update.
struct ReflectionProbeUpdateRequest
{
    enum Step : int32_t
    {
        kRenderFaces = 0,
        kConvolveFirstMip = 1,
        kConvolveRestAndFinish = 2,
        kCompleteUpdate = 3,
    };
    ReflectionProbeRecord* probe;
    int32_t faceMask;
    int32_t step;
};

// A working texture pair, reused by updates of probes of the same kind.
struct ReflectionProbeRenderData
{
    uint64_t key[2];
    bool free;
    RenderTexture* working;
    RenderTexture* second;
    bool ownsTextures;
};

// What an update step does; the manager's own steps render through the
// probe camera, tests may journal instead.
class ReflectionProbeSteps
{
public:
    virtual ~ReflectionProbeSteps() {}
    virtual void RenderFaces(ReflectionProbeRecord& probe, int32_t faceMask) = 0;
    virtual void ConvolveMips(ReflectionProbeRecord& probe, int32_t faceMask, int32_t firstMip, int32_t lastMip,
                              bool final) = 0;
    virtual void Finish(ReflectionProbeRecord& probe) = 0;
};

class ReflectionProbeManager
{
public:
    ReflectionProbeManager();
    // Frees the arrays and the cache records (their textures stay).
    ~ReflectionProbeManager();

    // --- Probes ---
    // Appends the record when not listed; Remove takes it out (its update
    // requests go too, its real-time texture is destroyed).
    void AddProbe(ReflectionProbeRecord& probe);
    void RemoveProbe(ReflectionProbeRecord& probe);
    const dynamic_array<ReflectionProbeRecord*>& GetEnabledProbes() const { return m_Probes; }
    bool IsEnabled(const ReflectionProbeRecord& probe) const;

    // --- Default reflection and culling data ---
    // The reflection the render settings hand over; when it does not
    // resolve, the reflection made from the sky (below) stands in for it.
    void SetDefaultReflection(InstanceID texture, float intensity);
    InstanceID GetDefaultReflectionTexture() const { return m_DefaultTexture; }
    float GetDefaultReflectionIntensity() const { return m_DefaultIntensity; }
    void RebuildCullingData();
    const ReflectionProbeCullingData& GetCullingData() const { return m_CullingData; }

    // The instance ID of the texture the probe shows (0 and "Unknown probe
    // mode: %d" for a mode that is none of the three).
    static InstanceID GetProbeTexture(const ReflectionProbeRecord& probe);
    static AABB GetProbeBounds(const ReflectionProbeRecord& probe);
    Vector4f GetProbeHDRDecodeValues(const ReflectionProbeRecord& probe) const;
    InstanceID GetDefaultTexture() const;
    Vector4f GetDefaultHDRDecodeValues() const;

    // --- The default reflection made from the sky ---
    // In the current render settings' skybox reflection mode, while their
    // generated skybox reflection does not resolve (nothing baked one) and
    // their skybox material does, the sky alone is rendered into a cube of
    // the settings' default reflection resolution (16 to 2048), its mip
    // chain convolved as a probe's is, and the result copied into the sky
    // reflection, which then serves as the default reflection. It is made
    // again when the material, its shader, keywords or property values, the
    // sun's direction or the resolution change; in any other case the sky
    // reflection is destroyed. Run by the per-frame update before the
    // culling data is rebuilt; true when it rendered.
    bool UpdateSkyReflection();
    // The sky reflection while it stands in (null otherwise).
    RenderTexture* GetSkyReflection() const;
    // Frees the sky reflection (shut-down; the next update makes it again).
    void ReleaseSkyReflection();

    // --- Selection ---
    // The sample bounds of a renderer (its world bounds, the anchor's
    // position with the bounds' extent, or the world bounds with the forced
    // probe of an anchor carrying a placed cube probe).
    static void ComputeReflectionSampleBounds(const Transform* anchor, const AABB& rendererBounds, AABB& outBounds,
                                              int16_t& outForcedIndex, int16_t& outForcedImportance);
    // The node's sample: the default one for usage 0, else SelectProbes over
    // its probe bounds with its forced index (reflectionProbe0) and forced
    // importance (reflectionProbe1).
    static void GetNodeReflectionSample(const ReflectionProbeCullingData& data, const RenderNode& node,
                                        ReflectionSample& outSample);
    static void SelectProbes(const ReflectionProbeCullingData& data, const AABB& sampleBounds, int32_t forcedIndex,
                             int32_t forcedImportance, uint32_t usage, ReflectionSample& outSample);

    // --- Updates ---
    // Once per frame: every-frame real-time probes are requested, the
    // culling data rebuilt and the requests processed.
    void UpdateReflectionProbes();
    int32_t RequestProbeUpdate(ReflectionProbeRecord& probe, int32_t timeSlicingMode, InstanceID targetTexture,
                               bool force);
    void ProcessUpdateRequests();
    void ExecuteUpdateRequest(const ReflectionProbeUpdateRequest& request);
    size_t GetImmediateRequestCount() const { return m_Immediate.size(); }
    size_t GetQueuedRequestCount() const { return m_Queue.size(); }
    const std::deque<ReflectionProbeUpdateRequest>& GetQueuedRequests() const { return m_Queue; }

    // The steps requests run (null: the manager's own).
    void SetSteps(ReflectionProbeSteps* steps);

    // The manager's own steps.
    void RenderProbeFaces(ReflectionProbeRecord& probe, int32_t faceMask);
    // The cube procedure without a probe: the sky alone, seen from the
    // origin by the hidden camera (clear flags 1, aspect 1, nothing of the
    // scene culled in: its culling mask is 0 for the render) into the faces
    // of the cube texture in the mask. False when the camera or the cube
    // render fails.
    bool RenderSkyOnlyFaces(RenderTexture* cube, int32_t faceMask);
    void ConvolveProbeMips(ReflectionProbeRecord& probe, int32_t faceMask, int32_t firstMip, int32_t lastMip,
                           bool final);
    void FinishProbeUpdate(ReflectionProbeRecord& probe);
    ReflectionProbeRenderData* AcquireRenderData(ReflectionProbeRecord& probe);
    // A new render texture of the probe's resolution (clamped to 16..2048
    // with a warning naming the probe).
    static RenderTexture* CreateProbeTexture(const ReflectionProbeRecord& probe, bool mipmapped);
    void ReleaseRenderDataCache(bool destroyTextures);
    size_t GetRenderDataCacheSize() const { return m_RenderData.size(); }
    Camera* GetProbeCamera();

private:
    void PlaceProbe(ReflectionProbeRecord& probe, int32_t index);
    bool RealtimeProbesEnabled();
    Texture* ResolveDefaultTexture() const;

    InstanceID m_DefaultTexture;
    float m_DefaultIntensity;
    InstanceID m_ProbeCamera;
    dynamic_array<ReflectionProbeRecord*> m_Probes;
    int32_t m_CachedRealtimeFlag;
    dynamic_array<ReflectionProbeRenderData*> m_RenderData;
    dynamic_array<ReflectionProbeUpdateRequest> m_Immediate;
    std::deque<ReflectionProbeUpdateRequest> m_Queue;
    ReflectionProbeCullingData m_CullingData;
    ReflectionProbeSteps* m_Steps;
    // The sky reflection: rendered through a record of its own (never in
    // the enabled list), whose real-time texture it is, and the hash of
    // what it was made from.
    ReflectionProbeRecord m_Sky;
    uint64_t m_SkyHash[2];
    bool m_SkyHashValid;
};

// The global manager (null before CreateReflectionProbeManager and after
// DestroyReflectionProbeManager). Create installs the receivers named above;
// Destroy removes them when they are still the manager's.
ReflectionProbeManager* GetReflectionProbeManager();
void CreateReflectionProbeManager();
void DestroyReflectionProbeManager();

// The player's start-up and shut-down: the manager, the camera's cube-face
// copy (CameraRenderHooks::blitToCubeFace) and the release of the probes'
// working textures when the active scene changes.
void InstallReflectionProbes();
void UninstallReflectionProbes();

// Cube-probe renders in progress (shadow set-up reads it).
int32_t GetCubeProbeRendersInProgress();
