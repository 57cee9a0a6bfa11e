/*
 * Keeps the list of enabled reflection probes, picks and blends up to two of them for an object,
 * and renders the realtime ones. The per-frame update queues due probes, refreshes the sky's
 * reflection, rebuilds the culling arrays and then runs update steps: render faces, convolve mips,
 * finish. The steps of one update share a render-data record from a cache; the finish gives it
 * back and publishes the new texture in the culling arrays. Selection reads those arrays, so a
 * changed probe shows after the next rebuild or placement.
 */
#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/RendererSceneInstall.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/CubemapConvolution.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbe.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureHDRDecode.h"

namespace
{
ReflectionProbeManager* s_Manager = nullptr;
// Counts the cube renders now on the stack; ScopedCubeRender raises and lowers it.
int32_t s_CubeRendersInProgress = 0;

const uint32_t kProbeHideFlags = 61;
// Replaces an overlap of zero, so that a box that only touches the sample, or a flat sample inside
// a box, still counts as a candidate.
const float kTouchingWeight = 0.00001f;
// Floor for the sample volume in the blend divisions. As it equals kTouchingWeight, a flat sample
// inside a probe gets 0.00001 / 0.00001 = 1, full weight.
const float kMinSampleVolume = 0.00001f;
// Smallest card width or height, which keeps the divisions by scale away from zero.
const float kMinCardAxis = 0.01f;
// Decode vector that goes with the black textures shown for a missing or blacked-out probe.
const Vector4f kNoTextureDecode(1.0f, 0.01f, 0.0f, 0.0f);

// Gives null both for the none ID and for an ID that does not resolve, so callers need a single
// test.
Texture* ResolveTexture(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    return PPtr<Texture>::FromInstanceID(id).Dereference();
}

InstanceID BlackCubeInstanceID()
{
    Cubemap* cube = GetBuiltinBlackCubeTexture();
    return cube != nullptr ? cube->GetInstanceID() : kInstanceIDNone;
}

bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}

// The linear flag needs both a linear active colour space and a texture whose stored colour space
// is not 0; either one alone passes false.
Vector4f DecodeValuesOf(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return kNoTextureDecode;
    const bool linear = IsLinear() && texture->GetStoredColorSpace() != 0;
    return GetTextureHDRDecodeValuesScaled(texture->GetUsageMode(), linear, intensity);
}

int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// One bounce is assumed without render settings, and one is the count at which RenderProbeFaces
// blacks out the probes.
int32_t ReflectionBounces()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetReflectionBounces() : 1;
}

// The volume two boxes share; negative when they do not meet.
float OverlapVolume(const AABB& a, const AABB& b)
{
    // Each axis gives the length both boxes share. Boxes from 0 to 2 and from 1 to 3 on every axis
    // share 1 x 1 x 1 = 1. Boxes that meet only in a face give 0, not -1, a difference
    // SelectProbes relies on. The signs are tested before multiplying because two negative lengths
    // would make a positive volume.
    const Vector3f aMin = a.GetMin(), aMax = a.GetMax(), bMin = b.GetMin(), bMax = b.GetMax();
    const float x = std::min(aMax.x, bMax.x) - std::max(aMin.x, bMin.x);
    const float y = std::min(aMax.y, bMax.y) - std::max(aMin.y, bMin.y);
    const float z = std::min(aMax.z, bMax.z) - std::max(aMin.z, bMin.z);
    if (x < 0.0f || y < 0.0f || z < 0.0f)
        return -1.0f;
    return x * y * z;
}

// All six faces of inner within or on outer.
bool IsInside(const AABB& inner, const AABB& outer)
{
    const Vector3f iMin = inner.GetMin(), iMax = inner.GetMax(), oMin = outer.GetMin(), oMax = outer.GetMax();
    return iMin.x >= oMin.x && iMin.y >= oMin.y && iMin.z >= oMin.z && iMax.x <= oMax.x && iMax.y <= oMax.y &&
           iMax.z <= oMax.z;
}

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// One cube probe in the running for a sample: its index in the cube arrays, its overlap volume and
// its importance. Index -1 marks an empty place.
struct Candidate
{
    int32_t index;
    float weight;
    int32_t importance;
};

// Whether a goes before b: higher importance, then (weights apart) larger
// weight, then the box centre nearer the sample centre.
bool Precedes(const Candidate& a, const Candidate& b, const ReflectionProbeCullingData& data, const Vector3f& centre)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    // Weights count as equal when they differ by less than about 0.0032, the root of 0.00001.
    // Overlaps of 0.500 and 0.502 differ by 0.002, whose square 0.000004 is under the limit, so
    // distance decides.
    const float difference = a.weight - b.weight;
    if (difference * difference > 0.00001f)
        return a.weight > b.weight;
    return SquaredDistance(data.cubeBoxes[a.index].m_Center, centre) <
           SquaredDistance(data.cubeBoxes[b.index].m_Center, centre);
}

void FillSlot(ReflectionProbeSlot& slot, const ReflectionProbeCullingData& data, int32_t index)
{
    const AABB& box = data.cubeBoxes[index];
    const ReflectionProbeCubeData& cube = data.cubeData[index];
    slot.boxCenter = box.m_Center;
    slot.boxExtent = box.m_Extent;
    slot.texture = cube.texture;
    slot.hdr = cube.hdr;
    slot.probePosition = cube.position;
    slot.boxProjection = cube.boxProjection;
}

// Widens the slot's box until it holds the sampled bounds. A box from -1 to 1 and bounds reaching
// 3 become -1 to 3, centre 1 and extent 2. The default slot must not come here, since its infinite
// extent would turn the centre into NaN; its boxProjection of 0 keeps it out.
void GrowToContain(ReflectionProbeSlot& slot, const AABB& bounds)
{
    Vector3f minimum = slot.boxCenter - slot.boxExtent;
    Vector3f maximum = slot.boxCenter + slot.boxExtent;
    const Vector3f bMin = bounds.GetMin(), bMax = bounds.GetMax();
    minimum = Vector3f(std::min(minimum.x, bMin.x), std::min(minimum.y, bMin.y), std::min(minimum.z, bMin.z));
    maximum = Vector3f(std::max(maximum.x, bMax.x), std::max(maximum.y, bMax.y), std::max(maximum.z, bMax.z));
    slot.boxCenter = (minimum + maximum) * 0.5f;
    slot.boxExtent = (maximum - minimum) * 0.5f;
}

// Colour packed to 8 bits per channel (alpha 255) and back.
ColorRGBAf QuantizeBackground(const ColorRGBAf& colour)
{
    // 0.5 becomes round(127.5) = 128 and then 128 / 255, about 0.502. Values outside 0 to 1 are
    // clamped first.
    auto quantize = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    return ColorRGBAf(quantize(colour.r), quantize(colour.g), quantize(colour.b), 1.0f);
}

// Shadow distance of the current quality level for the probe's render.
class ScopedShadowDistance
{
public:
    explicit ScopedShadowDistance(float distance)
    {
        m_Quality = GetQualitySettingsPtr();
        if (m_Quality == nullptr)
            return;
        m_Saved = m_Quality->GetCurrent().shadowDistance;
        // A negative distance counts as 0. The object must stay alive across the render call,
        // because its destructor puts the saved distance back.
        m_Quality->SetShadowDistance(std::max(distance, 0.0f));
    }
    ~ScopedShadowDistance()
    {
        if (m_Quality != nullptr)
            m_Quality->SetShadowDistance(m_Saved);
    }

private:
    QualitySettings* m_Quality = nullptr;
    float m_Saved = 0.0f;
};

class ScopedCubeRender
{
public:
    ScopedCubeRender() { ++s_CubeRendersInProgress; }
    ~ScopedCubeRender() { --s_CubeRendersInProgress; }
};

// The probe camera is shared, so a probe's render sets these values afresh instead of relying on
// what the last render left.
void ApplyProbeCameraSettings(Camera& camera, const ReflectionProbeSettings& settings)
{
    camera.SetNear(settings.nearClip);
    camera.SetFar(settings.farClip);
    camera.SetClearFlags(settings.clearFlags);
    camera.SetBackgroundColor(QuantizeBackground(settings.backgroundColor));
    camera.SetCullingMask(settings.cullingMask);
}

// Decides whether probe textures get a mip chain. Without one ConvolveProbeMips returns early and
// the probe shows its render unfiltered.
bool MipCapability()
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // The ES 2 programs of the cube shaders sample no explicit level.
    if (caps.isES2)
        return false;
    return caps.shaderCapsLevel > 20;
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void DestroyTexture(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    texture->Release();
    DeleteObject(texture);
    texture = nullptr;
}

// The default-reflection receiver, the renderers' forced-probe query and the
// scene's per-frame update, all on the global manager.
class DefaultReflection : public DefaultReflectionReceiver
{
public:
    void SetDefaultReflection(InstanceID cubemap, float intensity) override
    {
        if (s_Manager != nullptr)
            s_Manager->SetDefaultReflection(cubemap, intensity);
    }
};
// Has static lifetime, so its address stays valid as a hook; DestroyReflectionProbeManager
// compares that address to see whether the installed receiver is still this one.
DefaultReflection s_Receiver;

// Uses the anchor logic of ComputeReflectionSampleBounds and throws the bounds away. That function
// writes the index only when the anchor carries a placed cube probe, so the -1 set beforehand
// tells the two outcomes apart. On false the out parameters stay untouched.
bool QueryForcedProbe(const Transform& anchor, int16_t& outIndex, int16_t& outImportance)
{
    AABB unused;
    int16_t index = -1;
    int16_t importance = -1;
    ReflectionProbeManager::ComputeReflectionSampleBounds(&anchor, AABB(), unused, index, importance);
    if (index == -1)
        return false;
    outIndex = index;
    outImportance = importance;
    return true;
}

void UpdateProbes()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateReflectionProbes();
}
}  // namespace

// ---------------------------------------------------------------------------
// Records

ReflectionSample::ReflectionSample()
{
    // Zeroes every byte, any padding included, since samples are compared with memcmp.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void ReflectionProbeSettings::Validate()
{
    resolution = std::clamp(resolution, static_cast<int32_t>(kReflectionProbeMinResolution),
                            static_cast<int32_t>(kReflectionProbeMaxResolution));
    auto finiteSize = [](float v) { return std::isfinite(v) ? std::fabs(v) : 0.0f; };
    boxSize = Vector3f(finiteSize(boxSize.x), finiteSize(boxSize.y), finiteSize(boxSize.z));
    // NaN would pass the test for negative values, which is why isfinite is asked first.
    if (!std::isfinite(intensity) || intensity < 0.0f)
        intensity = 0.0f;
}

Vector3f ReflectionProbeRecord::GetPosition() const
{
    // A record with a Transform follows it live, so a moved object needs no notice here;
    // worldMatrix serves only records without one.
    if (transform != nullptr)
        return transform->GetPosition();
    return worldMatrix.GetPosition();
}

Matrix4x4f ReflectionProbeRecord::GetMatrixNoScale() const
{
    if (transform != nullptr)
        return transform->GetLocalToWorldMatrixNoScale();
    return worldMatrix;
}

Vector3f ReflectionProbeRecord::GetScale() const
{
    if (transform != nullptr)
        return transform->GetWorldScaleLossy();
    return worldScale;
}

// ---------------------------------------------------------------------------
// Manager

ReflectionProbeManager::ReflectionProbeManager()
    : m_DefaultTexture(kInstanceIDNone),
      m_DefaultIntensity(1.0f),
      m_ProbeCamera(kInstanceIDNone),
      m_CachedRealtimeFlag(-1),
      m_Steps(nullptr),
      m_SkyHash{0, 0},
      m_SkyHashValid(false)
{
    // The sky is an internal record that does not enter m_Probes, yet it uses the same cache,
    // convolution and finish as a probe. Resolution 0 lies below the allowed range, so the first
    // update sees a change of size.
    m_Sky.settings.type = kReflectionProbeCube;
    m_Sky.settings.mode = kReflectionProbeRealtime;
    m_Sky.settings.hdr = false;
    m_Sky.settings.resolution = 0;
    m_Sky.name = "Sky Reflection";
}

ReflectionProbeManager::~ReflectionProbeManager()
{
    // The manager does not own the probe records, which may live on after it, so their pointers
    // into the cache are cleared before the cache is deleted.
    for (ReflectionProbeRecord* probe : m_Probes)
        probe->renderData = nullptr;
    m_Sky.renderData = nullptr;
    ReleaseRenderDataCache(false);
}

void ReflectionProbeManager::AddProbe(ReflectionProbeRecord& probe)
{
    // A second entry would give the probe two places in the culling arrays, so a repeated add is
    // ignored.
    if (IsEnabled(probe))
        return;
    m_Probes.push_back(&probe);
    probe.enabled = true;
}

void ReflectionProbeManager::RemoveProbe(ReflectionProbeRecord& probe)
{
    auto it = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (it == m_Probes.end())
        return;
    m_Probes.erase(it);
    probe.enabled = false;
    // Queued steps hold the record's raw address and would otherwise run on a disabled or
    // destroyed probe, so both the immediate list and the queue are purged.
    m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(),
                                     [&](const ReflectionProbeUpdateRequest& r) { return r.probe == &probe; }),
                      m_Immediate.end());
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [&](const ReflectionProbeUpdateRequest& r) { return r.probe == &probe; }),
                  m_Queue.end());
    if (probe.renderData != nullptr)
    {
        // The render data returns to the cache with its textures, ready for another probe with the
        // same key.
        probe.renderData->free = true;
        probe.renderData = nullptr;
    }
    probe.updatePending = false;
    probe.renderingWithoutTimeSlicing = false;
    probe.realtimeTextureValid = false;
    DestroyTexture(probe.realtimeTexture);
    // The old index may soon belong to another probe; -1 keeps it from being placed or forced
    // before the next rebuild.
    probe.cullingIndex = -1;
}

bool ReflectionProbeManager::IsEnabled(const ReflectionProbeRecord& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

void ReflectionProbeManager::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    // Rebuilt at once, so that the default sample shows the new texture without waiting for the
    // next update.
    RebuildCullingData();
}

InstanceID ReflectionProbeManager::GetProbeTexture(const ReflectionProbeRecord& probe)
{
    switch (probe.settings.mode)
    {
        case kReflectionProbeCustom:
            return probe.settings.customTexture;
        case kReflectionProbeRealtime:
            // Both tests matter: the texture object can exist before it holds a finished picture,
            // and black is shown until then.
            if (probe.realtimeTexture != nullptr && probe.realtimeTextureValid)
                return probe.realtimeTexture->GetInstanceID();
            return BlackCubeInstanceID();
        case kReflectionProbeBaked:
            return probe.settings.bakedTexture;
        default:
            LogFormat(kLogModeError, probe.instanceID, "Unknown probe mode: %d", probe.settings.mode);
            return kInstanceIDNone;
    }
}

// The box stays aligned to the world axes, so the probe's rotation and scale do not enter.
// Position (1, 0, 0), offset (0, 2, 0) and size (4, -2, 6) give centre (1, 2, 0) and extent (2, 1,
// 3).
AABB ReflectionProbeManager::GetProbeBounds(const ReflectionProbeRecord& probe)
{
    const Vector3f size = probe.settings.boxSize;
    return AABB(probe.GetPosition() + probe.settings.boxOffset,
                Vector3f(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f);
}

Vector4f ReflectionProbeManager::GetProbeHDRDecodeValues(const ReflectionProbeRecord& probe) const
{
    return DecodeValuesOf(ResolveTexture(GetProbeTexture(probe)), probe.settings.intensity);
}

// The texture that was set wins, then the rendered sky; GetDefaultTexture adds the black cube as
// the last resort.
Texture* ReflectionProbeManager::ResolveDefaultTexture() const
{
    if (Texture* texture = ResolveTexture(m_DefaultTexture))
        return texture;
    return GetSkyReflection();
}

InstanceID ReflectionProbeManager::GetDefaultTexture() const
{
    if (Texture* texture = ResolveDefaultTexture())
        return texture->GetInstanceID();
    return BlackCubeInstanceID();
}

Vector4f ReflectionProbeManager::GetDefaultHDRDecodeValues() const
{
    return DecodeValuesOf(ResolveTexture(GetDefaultTexture()), m_DefaultIntensity);
}

// Refills the arrays in list order. Cubes and cards are counted apart: a cube, a card and a cube
// get cullingIndex 0, 0 and 1, so an index means something only together with the probe's type.
// Probes are renumbered here, so an index kept from before a rebuild may name another probe.
void ReflectionProbeManager::RebuildCullingData()
{
    ReflectionProbeCullingData& data = m_CullingData;
    data.cubeBoxes.clear();
    data.cubeData.clear();
    data.cardFrames.clear();
    data.cardData.clear();
    data.cubeBoxes.reserve(m_Probes.size());
    data.cubeData.reserve(m_Probes.size());
    data.cardFrames.reserve(m_Probes.size());
    data.cardData.reserve(m_Probes.size());

    Texture* defaultTexture = ResolveDefaultTexture();
    ReflectionProbeSlot slot;
    // Zeroing leaves centre, position and boxProjection at 0, so the default is not box-projected.
    std::memset(static_cast<void*>(&slot), 0, sizeof(slot));
    const float infinity = std::numeric_limits<float>::infinity();
    slot.boxExtent = Vector3f(infinity, infinity, infinity);
    slot.texture = defaultTexture != nullptr ? defaultTexture->GetTextureID() : GetBuiltinBlackCubeTextureID();
    slot.hdr = GetDefaultHDRDecodeValues();
    data.defaultSample = ReflectionSample();
    data.defaultSample.slots[0] = slot;
    data.defaultSample.slots[1] = slot;
    data.defaultSample.blendWeight = 0.0f;

    for (ReflectionProbeRecord* probe : m_Probes)
    {
        int32_t index;
        if (probe->settings.type == kReflectionProbeCard)
        {
            index = static_cast<int32_t>(data.cardFrames.size());
            // An empty entry is pushed first because PlaceProbe writes in place and checks its
            // index against the array size.
            data.cardFrames.push_back(ReflectionProbeCardFrame{});
            data.cardData.push_back(ReflectionProbeCardData{});
        }
        else if (probe->settings.type == kReflectionProbeCube)
        {
            index = static_cast<int32_t>(data.cubeBoxes.size());
            data.cubeBoxes.push_back(AABB());
            data.cubeData.push_back(ReflectionProbeCubeData{});
        }
        else
        {
            // An unknown type gets no entry, and -1 keeps the probe out of forced selection and
            // later placement.
            probe->cullingIndex = -1;
            continue;
        }
        PlaceProbe(*probe, index);
    }
}

// Fills one probe's entry from its current state. RebuildCullingData calls it for the listed cubes
// and cards; FinishProbeUpdate calls it for a single probe, so a finished texture shows without a
// full rebuild.
void ReflectionProbeManager::PlaceProbe(ReflectionProbeRecord& probe, int32_t index)
{
    probe.cullingIndex = index;
    ReflectionProbeCullingData& data = m_CullingData;
    Texture* texture = ResolveTexture(GetProbeTexture(probe));
    const bool card = probe.settings.type == kReflectionProbeCard;
    const GfxTextureId textureID = texture != nullptr ? texture->GetTextureID()
                                                      : (card ? GetBuiltinBlackTextureID() : GetBuiltinBlackCubeTextureID());
    const Vector4f hdr = DecodeValuesOf(texture, probe.settings.intensity);
    if (card)
    {
        if (index < 0 || index >= static_cast<int32_t>(data.cardFrames.size()))
            return;
        const Matrix4x4f matrix = probe.GetMatrixNoScale();
        const Vector3f scale = probe.GetScale();
        data.cardFrames[index].position = matrix.GetPosition();
        data.cardFrames[index].forward = matrix.GetAxisZ();
        // The axis is divided by the scale: at a width scale of 4, a point 4 units to the right
        // gives 4 x 1/4 = 1 in a dot product. A scale of 0 counts as 0.01.
        data.cardData[index].rightOverWidth = matrix.GetAxisX() / std::max(scale.x, kMinCardAxis);
        data.cardData[index].upOverHeight = matrix.GetAxisY() / std::max(scale.y, kMinCardAxis);
        data.cardData[index].texture = textureID;
        data.cardData[index].hdr = hdr;
        return;
    }
    if (index < 0 || index >= static_cast<int32_t>(data.cubeBoxes.size()))
        return;
    data.cubeBoxes[index] = GetProbeBounds(probe);
    ReflectionProbeCubeData& cube = data.cubeData[index];
    cube.texture = textureID;
    cube.hdr = hdr;
    cube.position = probe.GetPosition();
    cube.boxProjection = probe.settings.boxProjection ? 1.0f : 0.0f;
    cube.importance = probe.settings.importance;
}

// ---------------------------------------------------------------------------
// Selection

void ReflectionProbeManager::ComputeReflectionSampleBounds(const Transform* anchor, const AABB& rendererBounds,
                                                           AABB& outBounds, int16_t& outForcedIndex,
                                                           int16_t& outForcedImportance)
{
    // The forced outputs are written only when a probe is forced, so the caller must preset them,
    // as QueryForcedProbe does with -1. An anchor without such a probe moves the box to its own
    // position and keeps the renderer's extent.
    if (anchor == nullptr)
    {
        outBounds = rendererBounds;
        return;
    }
    if (GameObject* object = anchor->GetGameObjectPtr())
    {
        // An anchor that itself carries a placed cube probe forces that probe, and the renderer's
        // own bounds are kept. Cards are left out because the index is later read against the cube
        // arrays.
        ReflectionProbe* component = object->QueryComponent<ReflectionProbe>();
        if (component != nullptr && component->GetRecord().settings.type == kReflectionProbeCube &&
            component->GetRecord().cullingIndex != -1)
        {
            outBounds = rendererBounds;
            outForcedIndex = static_cast<int16_t>(component->GetRecord().cullingIndex);
            outForcedImportance = component->GetRecord().settings.importance;
            return;
        }
    }
    // No terrain exists in this system: step 3 never applies.
    outBounds = AABB(anchor->GetPosition(), rendererBounds.m_Extent);
}

void ReflectionProbeManager::GetNodeReflectionSample(const ReflectionProbeCullingData& data, const RenderNode& node,
                                                     ReflectionSample& outSample)
{
    // Works from the values stored in the node and the culling data alone, without reaching for a
    // probe, a renderer or a Transform.
    const uint32_t usage = node.rendererData.GetReflectionProbeUsage();
    if (usage == kReflectionProbesOff)
    {
        outSample = data.defaultSample;
        return;
    }
    SelectProbes(data, node.probeBounds, node.reflectionProbe0, node.reflectionProbe1, usage, outSample);
}

// Picks up to two cube probes for a sample box and works out the share of the first. Candidates
// are the boxes that overlap or touch the sample, ranked by Precedes; a forced index skips the
// search. The default sample is returned whole when there are no cubes, no candidates, or a forced
// index out of range.
void ReflectionProbeManager::SelectProbes(const ReflectionProbeCullingData& data, const AABB& sampleBounds,
                                          int32_t forcedIndex, int32_t forcedImportance, uint32_t usage,
                                          ReflectionSample& outSample)
{
    const int32_t cubeCount = static_cast<int32_t>(data.cubeBoxes.size());
    if (cubeCount == 0)
    {
        outSample = data.defaultSample;
        return;
    }
    // The two best candidates in order.
    Candidate best[2] = {Candidate{-1, 0.0f, -1}, Candidate{-1, 0.0f, -1}};
    int found = 0;
    if (forcedIndex != -1)
    {
        if (forcedIndex < 0 || forcedIndex >= cubeCount)
        {
            outSample = data.defaultSample;
            return;
        }
        best[0] = Candidate{forcedIndex, 1.0f, forcedImportance};
        found = 1;
        // A forced probe is shown alone, whatever blending the renderer asked for.
        usage = kReflectionProbesSimple;
    }
    else
    {
        for (int32_t i = 0; i < cubeCount; ++i)
        {
            float weight = OverlapVolume(data.cubeBoxes[i], sampleBounds);
            if (weight < 0.0f)
                continue;
            // A weight left at 0 would read as "no second probe" in the blend test further down.
            if (weight == 0.0f)
                weight = kTouchingWeight;
            const Candidate candidate{i, weight, data.cubeData[i].importance};
            // One pass keeps the two best in order. A new best pushes the old one to second place,
            // so best[0] is copied to best[1] before it is overwritten.
            if (found == 0 || Precedes(candidate, best[0], data, sampleBounds.m_Center))
            {
                best[1] = best[0];
                best[0] = candidate;
                found = std::min(found + 1, 2);
            }
            else if (found == 1 || Precedes(candidate, best[1], data, sampleBounds.m_Center))
            {
                best[1] = candidate;
                found = 2;
            }
        }
    }
    if (found == 0)
    {
        outSample = data.defaultSample;
        return;
    }

    // Starting from the default leaves slot 1 holding the default reflection when only one probe
    // was found, which is what kReflectionProbesBlendAndSkybox fades to.
    outSample = data.defaultSample;
    FillSlot(outSample.slots[0], data, best[0].index);
    if (found > 1)
        FillSlot(outSample.slots[1], data, best[1].index);

    if (usage == kReflectionProbesSimple)
        outSample.blendWeight = 1.0f;
    else
    {
        // The weight is the share of slot 0. A 2 x 2 x 2 sample has volume 8. With overlaps of 6
        // for a and 4 for b, a more important a gets 6 / 8 = 0.75. At equal importance, a box of a
        // inside b's also gives 0.75, b's inside a's gives 1 - 4 / 8 = 0.5, and otherwise the
        // result is 6 / (6 + 4) = 0.6.
        const Candidate& a = best[0];
        const Candidate b = found > 1 ? best[1] : Candidate{-1, 0.0f, -1};
        const Vector3f size = sampleBounds.m_Extent * 2.0f;
        const float volume = std::max(size.x * size.y * size.z, kMinSampleVolume);
        float weight;
        // Holds exactly when a second probe was found. A lone probe covering 2 of the sample's 8
        // units gets 0.25 when blending with the skybox, and 1 otherwise.
        if (b.weight > 0.0f)
        {
            if (a.importance > b.importance)
                weight = a.weight / volume;
            else if (b.importance > a.importance)
                weight = 1.0f - b.weight / volume;
            else if (IsInside(data.cubeBoxes[a.index], data.cubeBoxes[b.index]))
                weight = a.weight / volume;
            else if (IsInside(data.cubeBoxes[b.index], data.cubeBoxes[a.index]))
                weight = 1.0f - b.weight / volume;
            else
                weight = a.weight / (a.weight + b.weight);
        }
        else if (usage == kReflectionProbesBlendAndSkybox)
            weight = std::clamp(a.weight / volume, 0.0f, 1.0f);
        else
            weight = 1.0f;
        outSample.blendWeight = weight;
    }

    for (int s = 0; s < 2; ++s)
    {
        // Only the sample's copy of the box grows; the weights above came from the boxes in the
        // culling arrays, which stay as placed.
        if (outSample.slots[s].boxProjection > 0.0f)
            GrowToContain(outSample.slots[s], sampleBounds);
    }
}

// ---------------------------------------------------------------------------
// Updates

void ReflectionProbeManager::SetSteps(ReflectionProbeSteps* steps)
{
    // The pointer is kept but not owned. Null brings back the manager's own render, convolve and
    // finish.
    m_Steps = steps;
}

// The order counts. Requests come first, so that this frame's probes can start at once. The sky
// comes before the rebuild, which puts its texture into the default sample. The steps run last, so
// that their cameras see current arrays and indices.
void ReflectionProbeManager::UpdateReflectionProbes()
{
    // A request may not change the list, but keep to a copy all the same.
    dynamic_array<ReflectionProbeRecord*> probes = m_Probes;
    for (ReflectionProbeRecord* probe : probes)
    {
        if (probe->settings.refreshMode == kReflectionProbeRefreshEveryFrame &&
            probe->settings.mode == kReflectionProbeRealtime)
            RequestProbeUpdate(*probe, probe->settings.timeSlicingMode, kInstanceIDNone, false);
    }
    UpdateSkyReflection();
    RebuildCullingData();
    ProcessUpdateRequests();
}

// Starts an update and returns the frame number kept as its ID. While an update is pending the
// call returns the earlier number, unless force is set. Without time slicing the whole update
// becomes one immediate request; otherwise it is cut into steps, of which ProcessUpdateRequests
// runs one per call.
int32_t ReflectionProbeManager::RequestProbeUpdate(ReflectionProbeRecord& probe, int32_t timeSlicingMode,
                                                   InstanceID targetTexture, bool force)
{
    if (!IsEnabled(probe))
    {
        LogFormat(kLogModeWarning, probe.instanceID,
                  "Attempting to update a disabled Reflection Probe. Action will be ignored.");
        return probe.renderID;
    }
    if (probe.updatePending && !force)
        return probe.renderID;
    probe.updatePending = false;
    if (probe.renderData != nullptr)
    {
        // The work of an update that is being restarted is given up: its record returns to the
        // cache, and the first step of the new update acquires one again.
        probe.renderData->free = true;
        probe.renderData = nullptr;
    }
    probe.targetTexture = targetTexture;

    if (timeSlicingMode == kReflectionProbeNoTimeSlicing)
    {
        probe.renderingWithoutTimeSlicing = true;
        if (probe.settings.mode == kReflectionProbeRealtime)
        {
            const bool queued = std::any_of(m_Immediate.begin(), m_Immediate.end(),
                                            [&](const ReflectionProbeUpdateRequest& r) { return r.probe == &probe; });
            if (!queued)
            {
                m_Immediate.push_back(
                    ReflectionProbeUpdateRequest{&probe, 63, ReflectionProbeUpdateRequest::kCompleteUpdate});
                probe.updatePending = true;
            }
        }
    }
    else
    {
        // Single faces take 6 + 2 = 8 queue entries, hence at least 8 calls of
        // ProcessUpdateRequests; all faces together take 1 + 2 = 3. The face masks are 1, 2, 4, 8,
        // 16 and 32, and 63 has all six bits set.
        if (timeSlicingMode == kReflectionProbeTimeSliceIndividualFaces)
        {
            for (int face = 0; face < 6; ++face)
                m_Queue.push_back(ReflectionProbeUpdateRequest{&probe, 1 << face, ReflectionProbeUpdateRequest::kRenderFaces});
        }
        else
            m_Queue.push_back(ReflectionProbeUpdateRequest{&probe, 63, ReflectionProbeUpdateRequest::kRenderFaces});
        // Convolution reads the rendered faces and the finish reads the convolved mips, so these
        // two entries must stand behind the faces in the queue.
        m_Queue.push_back(ReflectionProbeUpdateRequest{&probe, 63, ReflectionProbeUpdateRequest::kConvolveFirstMip});
        m_Queue.push_back(ReflectionProbeUpdateRequest{&probe, 63, ReflectionProbeUpdateRequest::kConvolveRestAndFinish});
        probe.updatePending = true;
    }
    probe.renderID = CurrentFrame();
    return probe.renderID;
}

bool ReflectionProbeManager::RealtimeProbesEnabled()
{
    // Without quality settings (a bare engine) the probes update.
    QualitySettings* quality = GetQualitySettingsPtr();
    m_CachedRealtimeFlag = quality == nullptr || quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    return m_CachedRealtimeFlag != 0;
}

void ReflectionProbeManager::ProcessUpdateRequests()
{
    // Returning before anything is taken out leaves the requests waiting until the setting is
    // turned on again.
    if (!RealtimeProbesEnabled())
        return;
    // Requests may add requests (a step renders cameras): run a copy.
    dynamic_array<ReflectionProbeUpdateRequest> immediate;
    // After the swap, a request added by a running step goes into the emptied member and waits for
    // the next call.
    immediate.swap(m_Immediate);
    for (const ReflectionProbeUpdateRequest& request : immediate)
        ExecuteUpdateRequest(request);
    if (!m_Queue.empty())
    {
        // Copied and popped before it runs, because the step may change the queue. Only one entry
        // runs per call, which is what spreads the cost over frames.
        const ReflectionProbeUpdateRequest request = m_Queue.front();
        m_Queue.pop_front();
        ExecuteUpdateRequest(request);
    }
}

// Runs one step, through m_Steps when it is set and otherwise through the manager's own methods.
// The three lambdas make that choice, so the switch below states only the order of work.
void ReflectionProbeManager::ExecuteUpdateRequest(const ReflectionProbeUpdateRequest& request)
{
    if (request.probe == nullptr)
        return;
    ReflectionProbeRecord& probe = *request.probe;
    ReflectionProbeSteps* steps = m_Steps;
    auto render = [&](int32_t mask) {
        if (steps != nullptr)
            steps->RenderFaces(probe, mask);
        else
            RenderProbeFaces(probe, mask);
    };
    auto convolve = [&](int32_t first, int32_t last, bool final) {
        if (steps != nullptr)
            steps->ConvolveMips(probe, 63, first, last, final);
        else
            ConvolveProbeMips(probe, 63, first, last, final);
    };
    auto finish = [&]() {
        if (steps != nullptr)
            steps->Finish(probe);
        else
            FinishProbeUpdate(probe);
    };
    switch (request.step)
    {
        case ReflectionProbeUpdateRequest::kRenderFaces:
            render(request.faceMask);
            break;
        case ReflectionProbeUpdateRequest::kConvolveFirstMip:
            convolve(1, 1, false);
            break;
        case ReflectionProbeUpdateRequest::kConvolveRestAndFinish:
            // Mip 1 was done by the step before; this covers mip 2 to the end of the chain, which
            // -1 stands for.
            convolve(2, -1, true);
            finish();
            break;
        case ReflectionProbeUpdateRequest::kCompleteUpdate:
            // Each bounce ends with finish, which places the new texture in the culling arrays, so
            // that the next bounce's render can show the reflection of the one before. The
            // manager's own finish also gives the render data back, and the next render acquires
            // it again.
            for (int32_t bounce = 0; bounce < ReflectionBounces(); ++bounce)
            {
                render(63);
                convolve(1, 1, false);
                convolve(2, -1, true);
                finish();
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Rendering

void ReflectionProbeManager::RenderProbeFaces(ReflectionProbeRecord& probe, int32_t faceMask)
{
    // With a single bounce no probe may appear in another's reflection, so the placed entries turn
    // black for this render and are rebuilt at the end. The default sample is not touched and
    // still shows.
    const bool blackOut = ReflectionBounces() == 1;
    if (blackOut)
    {
        for (ReflectionProbeRecord* other : m_Probes)
        {
            const int32_t index = other->cullingIndex;
            if (other->settings.type == kReflectionProbeCube && index >= 0 &&
                index < static_cast<int32_t>(m_CullingData.cubeData.size()))
            {
                m_CullingData.cubeData[index].texture = GetBuiltinBlackCubeTextureID();
                m_CullingData.cubeData[index].hdr = kNoTextureDecode;
            }
            else if (other->settings.type == kReflectionProbeCard && index >= 0 &&
                     index < static_cast<int32_t>(m_CullingData.cardData.size()))
            {
                m_CullingData.cardData[index].texture = GetBuiltinBlackTextureID();
                m_CullingData.cardData[index].hdr = kNoTextureDecode;
            }
        }
    }
    // Earlier face steps of the same update drew into the record found here; one is acquired only
    // when the probe holds none.
    ReflectionProbeRenderData* data = probe.renderData != nullptr ? probe.renderData : AcquireRenderData(probe);
    Camera* camera = data != nullptr ? GetProbeCamera() : nullptr;
    // Nothing is drawn without a camera or a created target, but the black-out is still undone
    // below.
    if (camera != nullptr && data->working != nullptr && data->working->IsCreated())
    {
        Transform* transform = static_cast<Transform*>(camera->GetGameObject().GetTransform());
        const ReflectionProbeSettings& settings = probe.settings;
        if (settings.type == kReflectionProbeCube)
        {
            // The first flag is true only for a full mask. With mask 4, the faces drawn by earlier
            // steps lie in the same texture and must be kept.
            RenderTexture::DiscardContents(data->working, faceMask == 63, true);
            // Cube faces are drawn along the world axes, so the probe's own rotation is left out.
            // Rotation and projection are both reset because a card render may have changed them
            // on the shared camera.
            transform->SetRotation(Quaternionf::identity());
            camera->SetOrthographic(false);
            ScopedCubeRender counting;
            transform->SetPosition(probe.GetPosition());
            ScopedShadowDistance shadows(settings.shadowDistance);
            ApplyProbeCameraSettings(*camera, settings);
            camera->SetAspect(1.0f);
            camera->SetOcclusionCulling(settings.occlusionCulling);
            CameraRender::RenderToCubemap(*camera, data->working, faceMask);
        }
        else if (settings.type == kReflectionProbeCard)
        {
            const Matrix4x4f matrix = probe.GetMatrixNoScale();
            const Vector3f scale = probe.GetScale();
            const float w = std::max(scale.x, kMinCardAxis);
            const float h = std::max(scale.y, kMinCardAxis);
            const Vector3f forward = matrix.GetAxisZ();
            // The camera stands nearClip in front of the card and looks back at it, which puts the
            // near plane on the card: at 0.3 the camera is 0.3 along forward, and clipping begins
            // 0.3 back from there.
            transform->SetPosition(matrix.GetPosition() + forward * settings.nearClip);
            Quaternionf rotation;
            // When no rotation can be built from the two axes, the camera keeps the one it has.
            if (LookRotationToQuaternion(-forward, -matrix.GetAxisY(), &rotation))
                transform->SetRotation(rotation);
            ScopedShadowDistance shadows(settings.shadowDistance);
            ApplyProbeCameraSettings(*camera, settings);
            camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
            camera->SetOrthographic(true);
            // A scale of (4, 2) gives an orthographic size of 2 and an aspect of 4 / 2 = 2. The
            // floor of 0.01 is the one PlaceProbe uses, so picture and placement agree, and h is
            // not 0 in the division.
            camera->SetOrthographicSize(h);
            camera->SetAspect(w / h);
            camera->SetOcclusionCulling(settings.occlusionCulling);
            camera->SetTargetTexture(data->working->GetInstanceID());
            CameraRender::RenderOnDemand(*camera, kRenderFlagSetTarget, kInstanceIDNone, nullptr);
            // Cleared so that the shared camera does not go on pointing at a cached texture that
            // another probe may use next.
            camera->SetTargetTexture(kInstanceIDNone);
        }
    }
    if (blackOut)
        RebuildCullingData();
}

// Draws the sky's reflection from the origin with the shared probe camera, and returns false
// without a cube or a camera. Unlike RenderProbeFaces it blacks nothing out, as no renderer is
// drawn that could show a probe.
bool ReflectionProbeManager::RenderSkyOnlyFaces(RenderTexture* cube, int32_t faceMask)
{
    Camera* camera = cube != nullptr ? GetProbeCamera() : nullptr;
    if (camera == nullptr)
        return false;
    RenderTexture::DiscardContents(cube, faceMask == 63, true);
    Transform* transform = static_cast<Transform*>(camera->GetGameObject().GetTransform());
    transform->SetRotation(Quaternionf::identity());
    camera->SetOrthographic(false);
    ScopedCubeRender counting;
    transform->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    camera->SetClearFlags(Camera::kClearSkybox);
    camera->SetAspect(1.0f);
    // No renderer passes culling: the faces show the sky alone.
    const uint32_t cullingMask = camera->GetCullingMask();
    camera->SetCullingMask(0);
    const bool rendered = CameraRender::RenderToCubemap(*camera, cube, faceMask);
    // Put back so that the next user of the shared camera finds the mask it had.
    camera->SetCullingMask(cullingMask);
    return rendered;
}

namespace
{
// What the sky's picture depends on: the material, its shader, keywords and
// property values (the built sheet, which holds the values set at run time
// too), the sun's direction, the resolution and the colour space.
void HashSky(Material& material, int32_t resolution, const Light* sun, uint64_t out[2])
{
    uint64_t a = 0;
    uint64_t b = 0;
    // a and b are both seed and result, so the calls form a chain in which their order matters as
    // well as their bytes.
    auto add = [&](const void* data, size_t size) { SpookyHash::Hash128(data, size, &a, &b); };
    const InstanceID materialID = material.GetInstanceID();
    const InstanceID shaderID = material.GetShaderPPtr().GetInstanceID();
    add(&materialID, sizeof(materialID));
    add(&shaderID, sizeof(shaderID));
    const SmallString& keywords = material.GetShaderKeywords();
    add(keywords.c_str(), keywords.size());
    // The shared data is retained only while it is read, and the release at the end of the block
    // balances it.
    if (SharedMaterialData* data = material.RetainSharedData())
    {
        const ShaderPropertySheet& sheet = data->properties;
        const size_t count = static_cast<size_t>(sheet.GetPropertyCount());
        // Names and descriptors are hashed along with the values, so equal value bytes under
        // different property names still count as a change.
        if (count > 0)
        {
            add(sheet.GetNames(), count * sizeof(FastPropertyName));
            add(sheet.GetDescriptors(), count * sizeof(uint32_t));
        }
        if (sheet.GetValueSize() > 0)
            add(sheet.GetValueData(), sheet.GetValueSize());
        data->Release(kMemMaterial);
    }
    // The identity rotation is used when there is no sun or it has no Transform.
    Quaternionf sunRotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (GameObject* object = sun != nullptr ? sun->GetGameObjectPtr() : nullptr)
    {
        if (Transform* transform = object->QueryComponent<Transform>())
            sunRotation = transform->GetRotation();
    }
    const float rotation[4] = {sunRotation.x, sunRotation.y, sunRotation.z, sunRotation.w};
    add(rotation, sizeof(rotation));
    add(&resolution, sizeof(resolution));
    const int32_t colorSpace = GetActiveColorSpace();
    add(&colorSpace, sizeof(colorSpace));
    out[0] = a;
    out[1] = b;
}
}  // namespace

// Renders the sky's reflection again only when something it depends on has changed; true means a
// new one is ready. It applies when the default reflection mode is 0, no generated skybox
// reflection resolves, a skybox material exists and the device can draw to cube textures.
// Otherwise the rendered sky is released. All steps run within this one call, not through the
// queue.
bool ReflectionProbeManager::UpdateSkyReflection()
{
    RenderSettings* settings = GetRenderSettings();
    Material* sky = nullptr;
    if (settings != nullptr && settings->GetDefaultReflectionMode() == 0 &&
        ResolveTexture(settings->GetGeneratedSkyboxReflectionID()) == nullptr)
        sky = static_cast<Material*>(DereferenceInstanceIDOfClass(settings->GetSkyboxMaterialID(), CLASS_Material));
    if (sky == nullptr || !HasGfxDevice() || !GetGraphicsCapabilities().hasCubeRenderTextures)
    {
        ReleaseSkyReflection();
        return false;
    }
    const int32_t resolution =
        std::clamp(settings->GetDefaultReflectionResolution(), static_cast<int32_t>(kReflectionProbeMinResolution),
                   static_cast<int32_t>(kReflectionProbeMaxResolution));
    uint64_t hash[2];
    HashSky(*sky, resolution, settings->GetSun(), hash);
    // An equal hash keeps the outcome of the last attempt. ReleaseSkyReflection clears
    // m_SkyHashValid, so the sky is drawn again after a release even if nothing changed.
    if (m_SkyHashValid && hash[0] == m_SkyHash[0] && hash[1] == m_SkyHash[1])
        return false;
    // What failed to render is not tried again until something changes.
    m_SkyHash[0] = hash[0];
    m_SkyHash[1] = hash[1];
    m_SkyHashValid = true;
    // The old texture must go, because FinishProbeUpdate creates one only when there is none and
    // would otherwise copy into the old size.
    if (m_Sky.settings.resolution != resolution)
    {
        m_Sky.realtimeTextureValid = false;
        DestroyTexture(m_Sky.realtimeTexture);
        m_Sky.settings.resolution = resolution;
    }
    ReflectionProbeRenderData* data = AcquireRenderData(m_Sky);
    const bool rendered = data != nullptr && data->working != nullptr && data->working->IsCreated() &&
                          RenderSkyOnlyFaces(data->working, 63);
    if (!rendered)
    {
        // FinishProbeUpdate is not reached on this path, so the record is given back to the cache
        // here.
        if (data != nullptr)
            data->free = true;
        m_Sky.renderData = nullptr;
        m_Sky.realtimeTextureValid = false;
        return false;
    }
    ConvolveProbeMips(m_Sky, 63, 1, 1, false);
    ConvolveProbeMips(m_Sky, 63, 2, -1, true);
    FinishProbeUpdate(m_Sky);
    return m_Sky.realtimeTextureValid;
}

// Null until a sky has been finished, in which case GetDefaultTexture falls through to the black
// cube.
RenderTexture* ReflectionProbeManager::GetSkyReflection() const
{
    return m_Sky.realtimeTextureValid ? m_Sky.realtimeTexture : nullptr;
}

void ReflectionProbeManager::ReleaseSkyReflection()
{
    if (m_Sky.renderData != nullptr)
        m_Sky.renderData->free = true;
    m_Sky.renderData = nullptr;
    m_Sky.realtimeTextureValid = false;
    DestroyTexture(m_Sky.realtimeTexture);
    m_Sky.settings.resolution = 0;
    m_SkyHashValid = false;
}

void ReflectionProbeManager::ConvolveProbeMips(ReflectionProbeRecord& probe, int32_t faceMask, int32_t firstMip,
                                               int32_t lastMip, bool final)
{
    ReflectionProbeRenderData* data = probe.renderData != nullptr ? probe.renderData : AcquireRenderData(probe);
    // A texture with a single level has no mip 1 or above to fill.
    if (data == nullptr || data->working == nullptr || data->working->GetMipmapCount() <= 1)
        return;
    // A negative lastMip becomes the largest unsigned value, so the range runs to the end of the
    // chain.
    const uint32_t last = lastMip < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(lastMip);
    const uint32_t first = static_cast<uint32_t>(std::max(firstMip, 0));
    // A card's texture is flat: its chain is convolved in its own plane (the
    // face mask does not apply).
    const bool cube = data->working->GetDimension() == kTexDimCube;
    const CubeConvolutionResult result =
        cube ? ConvolveCubemapMips(data->working, data->second, static_cast<uint32_t>(faceMask), first, last, final)
             : ConvolveCardMips(data->working, data->second, first, last, final);
    if (result == kCubeConvolutionFailed)
    {
        // One flag for cubes and one for cards limit the warning to once per kind for the life of
        // the process; otherwise it could repeat with every update. The update itself goes on with
        // the unconvolved mips.
        static bool s_Warned[2] = {false, false};
        if (!s_Warned[cube ? 0 : 1])
            LogFormat(kLogModeWarning, probe.instanceID,
                      cube ? "Reflection probe '%s' shows its cubemap unconvolved: the cube shaders are missing"
                           : "Reflection probe '%s' shows its card unconvolved: the card shaders are missing",
                      probe.name.c_str());
        s_Warned[cube ? 0 : 1] = true;
    }
}

// Copies the working texture to its destination, shows it in the scene and closes the update. A
// target texture given with the request receives the picture, and the probe's own texture is
// dropped. Without one, or when it no longer resolves, the probe's own texture is created if
// needed and counts as valid once it has surfaces.
void ReflectionProbeManager::FinishProbeUpdate(ReflectionProbeRecord& probe)
{
    ReflectionProbeRenderData* data = probe.renderData != nullptr ? probe.renderData : AcquireRenderData(probe);
    const bool cube = probe.settings.type != kReflectionProbeCard;
    auto copyInto = [&](RenderTexture* destination) {
        if (data == nullptr || data->working == nullptr)
            return;
        // Source and partner are the same cube, so the blend amounts to a plain copy.
        if (cube)
            CubemapBlend(data->working, data->working, destination, 1.0f);
        else
            Graphics::BlitCopy(data->working, destination);
    };
    RenderTexture* target = PPtr<RenderTexture>::FromInstanceID(probe.targetTexture).Dereference();
    if (probe.targetTexture != kInstanceIDNone && target != nullptr)
    {
        copyInto(target);
        probe.realtimeTextureValid = false;
        DestroyTexture(probe.realtimeTexture);
    }
    else
    {
        if (probe.realtimeTexture == nullptr)
            probe.realtimeTexture = CreateProbeTexture(probe, MipCapability());
        copyInto(probe.realtimeTexture);
        probe.realtimeTextureValid = probe.realtimeTexture != nullptr && probe.realtimeTexture->IsCreated();
        probe.finishedFrame = CurrentFrame();
    }
    // Both ways the update is over: a later request is accepted.
    probe.updatePending = false;
    // Must follow the change of realtimeTextureValid above, because PlaceProbe asks
    // GetProbeTexture which texture to show.
    if (probe.cullingIndex != -1)
        PlaceProbe(probe, probe.cullingIndex);
    probe.renderingWithoutTimeSlicing = false;
    // The picture has been copied out, so another probe may take the record from now on.
    if (data != nullptr)
        data->free = true;
    probe.renderData = nullptr;
}

// Finds or makes the pair of textures an update works in. A free record with the same key is taken
// over; otherwise a new one joins the cache. Two probes of 128 pixels updating side by side use
// two records, and a like one that starts after them reuses one. Old contents are not cleared
// here.
ReflectionProbeRenderData* ReflectionProbeManager::AcquireRenderData(ReflectionProbeRecord& probe)
{
    uint64_t seed1 = 0;
    uint64_t seed2 = 0;
    // The device keeps no frame context of its own: its identifier is 0.
    const uint64_t frameContext = 0;
    const int32_t type = probe.settings.type;
    const int32_t resolution = probe.settings.resolution;
    const uint8_t hdr = probe.settings.hdr ? 1 : 0;
    const int32_t colorSpace = GetActiveColorSpace();
    const uint8_t srgb = IsLinear() && !probe.settings.hdr ? 1 : 0;
    SpookyHash::Hash128(&frameContext, sizeof(frameContext), &seed1, &seed2);
    SpookyHash::Hash128(&type, sizeof(type), &seed1, &seed2);
    SpookyHash::Hash128(&resolution, sizeof(resolution), &seed1, &seed2);
    SpookyHash::Hash128(&hdr, sizeof(hdr), &seed1, &seed2);
    SpookyHash::Hash128(&colorSpace, sizeof(colorSpace), &seed1, &seed2);
    SpookyHash::Hash128(&srgb, sizeof(srgb), &seed1, &seed2);

    for (ReflectionProbeRenderData* record : m_RenderData)
    {
        if (record->free && record->key[0] == seed1 && record->key[1] == seed2)
        {
            record->free = false;
            probe.renderData = record;
            return record;
        }
    }
    ReflectionProbeRenderData* record = new ReflectionProbeRenderData();
    record->key[0] = seed1;
    record->key[1] = seed2;
    record->free = false;
    const bool mips = MipCapability();
    record->working = CreateProbeTexture(probe, mips);
    record->second = CreateProbeTexture(probe, mips);
    record->ownsTextures = true;
    m_RenderData.push_back(record);
    probe.renderData = record;
    return record;
}

// Builds a render texture from the probe's settings. The two working textures and the one shown
// all come from here, so they agree in size, format and mips as long as the settings stay the
// same.
RenderTexture* ReflectionProbeManager::CreateProbeTexture(const ReflectionProbeRecord& probe, bool mipmapped)
{
    // The range is checked again because GetSettings hands out the settings for direct writing,
    // past Validate.
    int32_t size = probe.settings.resolution;
    if (size < kReflectionProbeMinResolution)
    {
        LogFormat(kLogModeWarning, probe.instanceID,
                  "The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead "
                  "when baking the cubemap.",
                  static_cast<int>(kReflectionProbeMinResolution), probe.name.c_str());
        size = kReflectionProbeMinResolution;
    }
    else if (size > kReflectionProbeMaxResolution)
    {
        LogFormat(kLogModeWarning, probe.instanceID,
                  "The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead "
                  "when baking the cubemap.",
                  static_cast<int>(kReflectionProbeMaxResolution), probe.name.c_str());
        size = kReflectionProbeMaxResolution;
    }
    RenderTexture* texture = QUARN_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(texture);
    texture->Reset();
    texture->SetHideFlags(kProbeHideFlags);
    texture->SetName(probe.name.c_str());
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetColorFormat(probe.settings.hdr ? kRTFormatDefaultHDR : kRTFormatDefault);
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(probe.settings.type == kReflectionProbeCard ? kTexDim2D : kTexDimCube);
    texture->SetSRGBReadWrite(IsLinear() && !probe.settings.hdr);
    texture->SetMipMap(mipmapped);
    // The convolution writes the mips, and automatic generation would overwrite them.
    texture->SetGenerateMips(false);
    if (mipmapped)
        texture->SetFilterMode(2);
    texture->SetAnisoLevel(0);
    // Follows the setters and precedes Create, so that both calls see the final settings.
    texture->AwakeFromLoad(kAwakeFromLoadClone);
    // A device without cube targets renders no cube probe: the texture stays
    // without surfaces (and the probe shows black).
    const bool drawable = probe.settings.type == kReflectionProbeCard || GetGraphicsCapabilities().hasCubeRenderTextures;
    if (HasGfxDevice() && drawable)
        texture->Create();
    return texture;
}

// Empties the cache. The deleted records' addresses are also cleared in the enabled probes and the
// sky, so that a later step acquires a new record instead of using freed memory. With false the
// texture objects are left alone.
void ReflectionProbeManager::ReleaseRenderDataCache(bool destroyTextures)
{
    for (ReflectionProbeRenderData* record : m_RenderData)
    {
        if (destroyTextures && record->ownsTextures)
        {
            DestroyTexture(record->working);
            DestroyTexture(record->second);
        }
        delete record;
    }
    m_RenderData.clear();
    for (ReflectionProbeRecord* probe : m_Probes)
        probe->renderData = nullptr;
    m_Sky.renderData = nullptr;
}

// Remembers the camera by instance ID rather than by pointer, so a camera destroyed in the
// meantime fails to resolve and a new one is made.
Camera* ReflectionProbeManager::GetProbeCamera()
{
    if (Camera* camera = PPtr<Camera>::FromInstanceID(m_ProbeCamera).Dereference())
        return camera;
    GameObject* object = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kProbeHideFlags, "Camera", nullptr);
    if (object == nullptr)
        return nullptr;
    Camera* camera = object->QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    m_ProbeCamera = camera->GetInstanceID();
    // Disabled so that it draws only when a probe render calls on it.
    camera->SetEnabled(false);
    return camera;
}

// ---------------------------------------------------------------------------
// The global manager

ReflectionProbeManager* GetReflectionProbeManager()
{
    return s_Manager;
}

// Does nothing when a manager exists. The manager is made before the hooks that use it are
// installed, and the rebuild fills the default sample, so selection has an answer before the first
// update.
void CreateReflectionProbeManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new ReflectionProbeManager();
    SetDefaultReflectionReceiver(&s_Receiver);
    SetForcedReflectionProbeQuery(QueryForcedProbe);
    SetReflectionProbeUpdate(UpdateProbes);
    s_Manager->RebuildCullingData();
}

void DestroyReflectionProbeManager()
{
    if (s_Manager == nullptr)
        return;
    // Each Set call returns what was installed before. If someone else has replaced this hook in
    // the meantime, their value is put straight back.
    if (DefaultReflectionReceiver* previous = SetDefaultReflectionReceiver(nullptr); previous != &s_Receiver)
        SetDefaultReflectionReceiver(previous);
    if (ForcedReflectionProbeQuery previous = SetForcedReflectionProbeQuery(nullptr); previous != QueryForcedProbe)
        SetForcedReflectionProbeQuery(previous);
    if (ReflectionProbeUpdateFunction previous = SetReflectionProbeUpdate(nullptr); previous != UpdateProbes)
        SetReflectionProbeUpdate(previous);
    s_Manager->ReleaseSkyReflection();
    delete s_Manager;
    // Cleared so that components destroyed later find no manager and skip their removal.
    s_Manager = nullptr;
    ForgetCubemapMaterials();
}

namespace
{
// Destroys the cached working textures when the active scene changes; the textures the probes show
// are not part of the cache and stay.
void ReleaseCacheOnSceneChange(SceneHandle, SceneHandle)
{
    if (s_Manager != nullptr)
        s_Manager->ReleaseRenderDataCache(true);
}
}  // namespace

void InstallReflectionProbes()
{
    CreateReflectionProbeManager();
    GetCameraRenderHooks().blitToCubeFace = BlitToCubeFace;
    GetEngineEventCallbackTable().activeSceneChanged.Register(&ReleaseCacheOnSceneChange);
}

void UninstallReflectionProbes()
{
    GetEngineEventCallbackTable().activeSceneChanged.Unregister(&ReleaseCacheOnSceneChange);
    // A hook that someone else has installed since is left in place.
    if (GetCameraRenderHooks().blitToCubeFace == BlitToCubeFace)
        GetCameraRenderHooks().blitToCubeFace = nullptr;
    DestroyReflectionProbeManager();
}

// Above 0 while a cube probe or the sky is being drawn; card renders are not counted.
int32_t GetCubeProbeRendersInProgress()
{
    return s_CubeRendersInProgress;
}
