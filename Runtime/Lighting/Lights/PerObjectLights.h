#pragma once

// Per-object forward lights: for one object drawn by the forward render
// loop, how each light that reaches it is rendered: the main directional
// light, per-pixel lights (one additive pass each), up to four vertex lights
// of the base pass (eight in a vertex-lit pass), or folded into the object's
// spherical-harmonics lighting with the ambient probe or the light probes.
// The result is one PerObjectLights block appended to the render loop's
// byte buffer; the light setup of the passes (LightShaderSetup.h) reads it.
//
// Choosing, in the order of the object's light list (decreasing score):
// record 0 of the camera's active lights is the main light when it is the
// camera's main light, lights the object's layer and has no cookie; else the
// first automatic or important directional light without a cookie becomes
// it. Important lights (render mode 1) are always per-pixel, automatic ones
// up to the per-pixel maximum; the rest become vertex lights (point and spot,
// at most four) or go into the SH (directional lights, and everything past
// the fourth vertex light). A lightmapped object drops the rest instead. The
// last automatic per-pixel light fades out by t = the relative score gap
// around it and, for the complement 1 - t, in as the first vertex light (or
// into the SH when directional); the last vertex light fades the same way.
// Score gaps of 1000 (the render-mode bias) never fade.
//
// Also here: the attenuation and score routines with which lights are ranked
// (the per-object light lists, PerObjectLightLists.h, use them). Stateless;
// any thread, as long as the inputs stay unchanged during the call.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector4.h"

struct ActiveLight;
struct ActiveLights;
struct AABB;
struct LightProbeContext;
struct ObjectLightEntry;
struct RenderNode;
class SharedLightData;

// One object's block. The references follow the header in the buffer:
// pixelLightCount per-pixel lights, then vertexLightCount vertex lights.
struct PerObjectLights
{
    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float lastPixelLightFade;
    float lastVertexLightFade;
    float mainLightOcclusion;

    const ActiveLight* const* GetLights() const
    {
        return reinterpret_cast<const ActiveLight* const*>(this + 1);
    }
    const ActiveLight* const* GetPixelLights() const { return GetLights(); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + pixelLightCount; }
    // Header and references; the next block starts there.
    size_t GetSize() const;
};
static_assert(sizeof(PerObjectLights) % alignof(const ActiveLight*) == 0, "references follow the header aligned");

// The settings word: flag bits in the low 32 bits, the maximum number of
// per-pixel lights in the upper 32.
enum PerObjectLightFlags : uint64_t
{
    // The object is lightmapped (lightmap index below 0xFFFE).
    kPerObjectLightmapped = 1u << 0,
    // Drawn with a vertex-lit pass (no forward base pass).
    kPerObjectVertexLit = 1u << 1,
    // The pass has no per-pixel lights.
    kPerObjectNoPixelLights = 1u << 2,
    // The pass takes the main light only.
    kPerObjectMainLightOnly = 1u << 3,
    // The object's passes read no lighting values (light mode Always only):
    // the lights are chosen as always (the draw compares blocks by them), but
    // the SH stays zero, no light is folded into it and no probe is sampled.
    kPerObjectUnlitPasses = 1u << 4,
};

struct PerObjectLightSettings
{
    uint64_t flags;
    // The render loop's probe context (InitSceneLightProbeContext); null: no
    // light probes and the current render settings' ambient probe.
    const LightProbeContext* probeContext;

    static uint64_t MakeFlags(uint32_t bits, uint32_t maxPixelLights)
    {
        return static_cast<uint64_t>(bits) | (static_cast<uint64_t>(maxPixelLights) << 32);
    }
    uint32_t GetBits() const { return static_cast<uint32_t>(flags); }
    uint32_t GetMaxPixelLights() const { return static_cast<uint32_t>(flags >> 32); }
};

// Appends one block for the node at the end of `buffer`; `lights` (count n,
// decreasing score) index `active`. With filterExcluded (and not vertex-lit)
// off-screen lights marked excluded are left out first. The buffer's data
// must stay 8-byte aligned (any dynamic_array is).
void BuildPerObjectLights(dynamic_array<uint8_t>& buffer, const ObjectLightEntry* lights, uint32_t n,
                          const ActiveLights& active, const RenderNode& node, bool filterExcluded,
                          const PerObjectLightSettings& settings);

// The main light a block of the node starts with: record 0 of the active
// lights when it is the camera's main light, lights the node's layer and has
// no cookie; else null (the node's own list may still give one).
const ActiveLight* GetCameraMainLightFor(const ActiveLights& active, const RenderNode& node);

// The block at a byte offset of the buffer (the first at 0, the next at
// offset + GetSize()).
inline const PerObjectLights& GetPerObjectLightsAt(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const PerObjectLights*>(buffer.data() + offset);
}

// Whether the node's SH comes from light probes: not lightmapped (neither
// lightmap index below 0xFFFE) and either probe usage on with tetrahedra
// present, or an explicit probe index with probes present.
bool ObjectUsesLightProbes(const RenderNode& node, bool tetrahedraPresent, bool probesPresent);

// Adds one light as the object (its world bounds) sees it to `sh`, times
// weight: directional lights from their negated forward axis with their
// linear colour; others from their direction with the attenuation at
// max(distance^2, extent^2), scaled down by range^2 / extent^2 for an object
// larger than the range.
void AddLightToSH(const AABB& bounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight);

// 0 for automatic lights, +1000 for important ones (mode 1), -1000 for
// unimportant ones (mode 2); other modes 0.
float GetRenderModeScoreBias(int32_t renderMode);
// x = squared distance / squared range: 1 / (1 + 25x), fading linearly to 0
// between x = 0.64 and 1; 0 above 1.
float LightAttenuation(float x);
// 1 / (1 + (25 / squared range) x squared distance), lane by lane.
Vector4f LightAttenuation4(const Vector4f& squaredDistances, const Vector4f& squaredRanges);
// One lane of LightAttenuation4.
inline float LightScoreAttenuation(float squaredDistance, float squaredRange)
{
    return 1.0f / (1.0f + (25.0f / squaredRange) * squaredDistance);
}
// The size test: a point light needs range 1e-8, a spot light range and
// spot angle 0.001; other types pass.
bool IsLightInfluential(const SharedLightData& light);
