/*
 * Turns a node's sorted light list into a compact record in a byte buffer: a header, then pointers
 * to the per-pixel lights, then pointers to the per-vertex lights. The main light sits in the
 * header, and lights that find no slot are folded into spherical harmonics together with ambient
 * or probe lighting. Records are appended one after another, and since the buffer may move while
 * growing, positions are kept as offsets. The pointers lead into the active lights, which must
 * stay in place as long as the records are read. The scoring and attenuation helpers at the end
 * are free of state.
 */
#include "Runtime/Lighting/Lights/PerObjectLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace
{
const size_t kReferenceSize = sizeof(const ActiveLight*);
// Vertex lights of a base pass, and of a vertex-lit pass.
const int kMaxVertexLights = 4;
const uint32_t kMaxVertexLitLights = 8;
// A score gap this large (the render-mode bias) never fades.
const float kNoFadeScoreGap = 1000.0f;
// Lightmap indices from this value up mean no lightmap.
const uint32_t kNotLightmappedIndex = 0xFFFE;

// Appends one reference; a full buffer grows to at least twice its size.
void AppendReference(dynamic_array<uint8_t>& buffer, const ActiveLight* light)
{
    const size_t size = buffer.size();
    // Doubling keeps the number of moves small when many records are appended in a row. Any
    // pointer into the buffer is invalid after this.
    if (size + kReferenceSize > buffer.capacity())
        buffer.reserve(std::max(buffer.capacity() * 2, size + kReferenceSize));
    buffer.resize_uninitialized(size + kReferenceSize);
    // Writes only if the buffer really reached the new size. The copy goes through memcpy because
    // a position in a byte buffer need not be aligned for a pointer.
    if (buffer.size() == size + kReferenceSize)
        std::memcpy(buffer.data() + size, &light, kReferenceSize);
}

const ActiveLight* ReadReference(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    const ActiveLight* light;
    std::memcpy(&light, buffer.data() + offset, kReferenceSize);
    return light;
}

// The fade at list position k (0 < k < n - 1): the score gap below k
// relative to the gap around it; false where that gap reaches 1000.
bool FadeAt(const ObjectLightEntry* lights, int k, float& outFade)
{
    // Reads both neighbours, hence the bounds on k. The list is sorted by falling score, so the
    // gap is not negative.
    const float around = lights[k - 1].importance - lights[k + 1].importance;
    if (!(around < kNoFadeScoreGap))
        return false;
    // Scores 0.9, 0.5, 0.4 give 0.1 / 0.501, about 0.2: the light is close to the next one down
    // and nearly faded out. The added 0.001 avoids dividing by zero when all three are equal; the
    // fade is then 0.
    const float fade = (lights[k].importance - lights[k + 1].importance) / (around + 0.001f);
    outFade = std::min(std::max(fade, 0.0f), 1.0f);
    return true;
}
}  // namespace

size_t PerObjectLights::GetSize() const
{
    // Also the distance to the next record in the buffer. The main light is not counted, as it is
    // held in the header.
    return sizeof(PerObjectLights) + static_cast<size_t>(pixelLightCount + vertexLightCount) * kReferenceSize;
}

// Only active light 0 can be the camera's main light. With a cookie, or a mask without the node's
// layer, the result is null, and BuildPerObjectLights may then pick another directional light.
const ActiveLight* GetCameraMainLightFor(const ActiveLights& active, const RenderNode& node)
{
    if (!active.hasMainLight || active.lights.empty())
        return nullptr;
    const ActiveLight& first = active.lights[0];
    const uint32_t layerBit = 1u << (node.layer & 31u);
    return (first.cullingMask & layerBit) != 0 && first.hasCookie == 0 ? &first : nullptr;
}

bool ObjectUsesLightProbes(const RenderNode& node, bool tetrahedraPresent, bool probesPresent)
{
    const RendererData& data = node.rendererData;
    // Either kind of lightmap rules probes out, whatever the probe usage says.
    if (data.lightmapIndex < kNotLightmappedIndex || data.dynamicLightmapIndex < kNotLightmappedIndex)
        return false;
    if (data.GetLightProbeUsage() != kLightProbeUsageOff && tetrahedraPresent)
        return true;
    // A custom sample names its probe directly, so probe positions are enough and no tetrahedra
    // are needed.
    return (data.rendererFlags & kCustomProbeSampleBit) != 0 && probesPresent;
}

// Expects 'lights' sorted by falling score. One pass hands out main, per-pixel, per-vertex and
// harmonics roles, then the fades at the two cut-offs are worked out, probe lighting is added, and
// the header is written.
void BuildPerObjectLights(dynamic_array<uint8_t>& buffer, const ObjectLightEntry* lights, uint32_t n,
                          const ActiveLights& active, const RenderNode& node, bool filterExcluded,
                          const PerObjectLightSettings& settings)
{
    // Without the render loop's context: no probes, and the current render
    // settings' ambient probe (zero without settings).
    LightProbeContext sceneAmbient;
    if (settings.probeContext == nullptr && (settings.GetBits() & kPerObjectUnlitPasses) == 0)
    {
        if (const RenderSettings* renderSettings = GetRenderSettings())
            sceneAmbient.ambientProbe = renderSettings->GetAmbientProbeInEffect();
    }
    const uint32_t bits = settings.GetBits();
    const bool unlit = (bits & kPerObjectUnlitPasses) != 0;
    const LightProbeContext& probeContext = settings.probeContext != nullptr ? *settings.probeContext : sceneAmbient;
    const bool lightmapped = (bits & kPerObjectLightmapped) != 0;
    const bool vertexLit = (bits & kPerObjectVertexLit) != 0;
    const bool noPixelLights = (bits & kPerObjectNoPixelLights) != 0;
    const bool mainLightOnly = (bits & kPerObjectMainLightOnly) != 0;
    const bool usesProbes =
        !unlit && ObjectUsesLightProbes(node, probeContext.HasTetrahedra(), probeContext.HasProbes());

    // The fades look at neighbours in the list, so excluded lights are removed beforehand instead
    // of being skipped in the loop. The copy must live as long as 'lights' points into it.
    dynamic_array<ObjectLightEntry> kept(kMemTempAlloc);
    if (filterExcluded && !vertexLit)
    {
        kept.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (active.lights[lights[i].lightIndex].excluded == 0)
                kept.push_back(lights[i]);
        }
        lights = kept.data();
        n = static_cast<uint32_t>(kept.size());
    }

    // The header is kept here and written last: appending references may
    // move the buffer.
    const size_t offset = buffer.size();
    const size_t referencesStart = offset + sizeof(PerObjectLights);
    const uint32_t vertexLitCount = vertexLit ? std::min(n, kMaxVertexLitLights) : 0;
    // Exact for a vertex-lit record, whose count is known here. The other path grows the buffer as
    // it appends.
    buffer.reserve(referencesStart + vertexLitCount * kReferenceSize);
    buffer.resize_uninitialized(referencesStart);
    if (buffer.size() != referencesStart)
        return;

    PerObjectLights header;
    header.mainLight = nullptr;
    header.pixelLightCount = 0;
    header.vertexLightCount = 0;
    header.lastPixelLightFade = 1.0f;
    header.lastVertexLightFade = 1.0f;
    header.mainLightOcclusion = 1.0f;

    if (vertexLit)
    {
        // A vertex-lit record is just the best eight lights or fewer, with no main light, no
        // harmonics and no fade.
        header.sh.SetZero();
        for (uint32_t i = 0; i < vertexLitCount; ++i)
            AppendReference(buffer, &active.lights[lights[i].lightIndex]);
        header.vertexLightCount = static_cast<int32_t>(vertexLitCount);
        std::memcpy(buffer.data() + offset, &header, sizeof(header));
        return;
    }

    header.mainLight = GetCameraMainLightFor(active, node);
    // Probe lighting is added further down and replaces the ambient probe, so those nodes start
    // from zero; starting from ambient would count it twice.
    if (usesProbes || unlit)
        header.sh.SetZero();
    else
        header.sh = probeContext.ambientProbe;

    const AABB& bounds = node.rendererData.worldAABB;
    const uint32_t maxPixelLights = settings.GetMaxPixelLights();
    const ActiveLight* vertexLights[kMaxVertexLights];
    int vertexCount = 0;
    int pixelCount = 0;
    int lastPixel = -1;
    const uint32_t considered = mainLightOnly ? 0 : n;
    for (uint32_t j = 0; j < considered; ++j)
    {
        const ActiveLight& light = active.lights[lights[j].lightIndex];
        // On a lightmapped node a light of bake kind 0 is neither skipped as the main light nor
        // promoted to it; it competes for a per-pixel slot.
        const bool special = lightmapped && light.bakeKind == 0;
        if (lights[j].lightIndex == 0 && header.mainLight != nullptr && !special)
            continue;
        // The list is sorted, so this takes the best-scoring directional light that qualifies. It
        // uses up no per-pixel slot.
        if (header.mainLight == nullptr && light.renderMode != kLightRenderModeNotImportant &&
            light.lightType == kLightDirectional && light.hasCookie == 0 && !special)
        {
            header.mainLight = &light;
            continue;
        }
        const bool important = light.renderMode == kLightRenderModeImportant;
        const bool automatic = !important && light.renderMode != kLightRenderModeNotImportant;
        // Important lights ignore the limit but count towards it: with a limit of 2 and three
        // important lights, all three are per-pixel and no automatic light is.
        if (!noPixelLights && (important || (automatic && static_cast<uint32_t>(pixelCount) < maxPixelLights)))
        {
            AppendReference(buffer, &light);
            ++pixelCount;
            // Remembers the list position only when an automatic light fills the last slot; an
            // important one must not fade.
            if (static_cast<uint32_t>(pixelCount) == maxPixelLights && !important)
                lastPixel = static_cast<int>(j);
            continue;
        }
        // A lightmapped node takes per-pixel lights only, so the rest are dropped here.
        if (lightmapped)
            continue;
        // Directional lights never take a vertex slot. Spot and point lights fill the four slots
        // in order of score, and the overflow goes into the harmonics.
        if (light.lightType == kLightDirectional || vertexCount >= kMaxVertexLights)
        {
            if (!unlit)
                AddLightToSH(bounds, *light.lightData, header.sh, 1.0f);
        }
        else
            vertexLights[vertexCount++] = &light;
    }

    if (!mainLightOnly)
    {
        const int count = static_cast<int>(n);
        int last = pixelCount + vertexCount - 1;
        float fade;
        // A fade needs a neighbour on each side, so a limit of one filled by the first entry keeps
        // the fade at 1.
        if (lastPixel > 0 && lastPixel < count - 1 && FadeAt(lights, lastPixel, fade))
        {
            header.lastPixelLightFade = fade;
            if (!lightmapped)
            {
                // The light fading out of per-pixel fades in, by the
                // complement, as the first vertex light (or in the SH).
                const ActiveLight* faded = ReadReference(buffer, referencesStart + (pixelCount - 1) * kReferenceSize);
                // With a fade of 0.25 the light keeps a quarter per-pixel and adds 0.75 of itself
                // here, so its total stays constant as it changes role.
                if (faded->lightData->m_Type == kLightDirectional)
                {
                    if (!unlit)
                        AddLightToSH(bounds, *faded->lightData, header.sh, 1.0f - fade);
                }
                else
                {
                    const bool full = vertexCount == kMaxVertexLights;
                    // Shifts from the back so that no entry is overwritten before it is copied.
                    // With all four slots taken, the weakest light falls out and the count stays
                    // at four.
                    for (int i = std::min(vertexCount, kMaxVertexLights - 1); i > 0; --i)
                        vertexLights[i] = vertexLights[i - 1];
                    vertexLights[0] = faded;
                    if (full)
                        --last;
                    else
                        ++vertexCount;
                }
            }
        }
        if (vertexCount > 0)
        {
            header.lastVertexLightFade = 1.0f;
            if (last > 0 && last < count - 1 && FadeAt(lights, last, fade))
                header.lastVertexLightFade = fade;
        }
    }

    if (usesProbes && node.rendererData.GetLightProbeUsage() == kLightProbeUsageBlendProbes)
    {
        const bool hasLight = header.mainLight != nullptr;
        const int32_t bakedIndex = hasLight ? header.mainLight->lightData->m_BakedIndex : 0;
        SphericalHarmonicsL2 probeLighting;
        if ((node.rendererData.rendererFlags & kCustomProbeSampleBit) != 0)
        {
            // For a custom sample this field is used as a probe index, not as a tetrahedron.
            const int32_t probe = node.lightProbeSample.tetrahedronIndex;
            header.mainLightOcclusion = probeContext.GetProbeOcclusion(probe, hasLight, bakedIndex);
            probeContext.GetProbeSH(probe, probeLighting);
        }
        else
        {
            probeContext.InterpolateSH(node.lightProbeSample, probeLighting);
            header.mainLightOcclusion = probeContext.InterpolateOcclusion(node.lightProbeSample, hasLight, bakedIndex);
        }
        // Added, not assigned, because the harmonics already hold the lights folded in above.
        header.sh.Add(probeLighting);
    }

    // Appended only now because the fade may have changed the array, and because the vertex
    // references must follow all per-pixel ones.
    for (int i = 0; i < vertexCount; ++i)
        AppendReference(buffer, vertexLights[i]);
    header.pixelLightCount = pixelCount;
    header.vertexLightCount = vertexCount;
    // The address is taken afresh from the offset, as the appends may have moved the buffer.
    std::memcpy(buffer.data() + offset, &header, sizeof(header));
}

void AddLightToSH(const AABB& bounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight)
{
    const Vector4f& linear = light.m_LinearColor;
    Vector3f direction;
    ColorRGBAf colour;
    if (light.m_Type == kLightDirectional)
    {
        direction = -light.GetForward();
        colour = ColorRGBAf(linear.x, linear.y, linear.z, linear.w);
    }
    else
    {
        const Vector3f position = light.GetPosition();
        const Vector3f toLight = position - bounds.m_Center;
        const float toLightSq = SqrMagnitude(toLight);
        // A light at the centre of the box has no direction; zero avoids dividing by a vanishing
        // length.
        direction = toLightSq > 1e-5f ? toLight / Magnitude(toLight) : Vector3f(0.0f, 0.0f, 0.0f);
        const float range = light.GetEffectiveRange();
        const float rangeSq = range * range;
        const float distanceSq = SqrMagnitude(bounds.m_Center - position);
        const float extentSq = SqrMagnitude(bounds.m_Extent);
        // Using the larger of the two keeps a light inside the box from growing ever brighter.
        // With range 10, squared extent 4 and squared distance 1, the 4 counts: 1 / (4 x 0.25 + 1)
        // = 0.5.
        float attenuation = 1.0f / (std::max(distanceSq, extentSq) * (25.0f / rangeSq) + 1.0f);
        // An object larger than the light's reach gets proportionally less.
        if (extentSq > rangeSq)
            attenuation *= rangeSq / extentSq;
        colour = ColorRGBAf(attenuation * linear.x, attenuation * linear.y, attenuation * linear.z,
                            attenuation * linear.w);
    }
    sh.AddDirectionalLight(direction,
                           ColorRGBAf(colour.r * weight, colour.g * weight, colour.b * weight, colour.a * weight));
}

// The step of 1000 puts important lights first and unimportant ones last as long as the unbiased
// scores differ by less than that.
float GetRenderModeScoreBias(int32_t renderMode)
{
    if (renderMode == kLightRenderModeImportant)
        return 1000.0f;
    if (renderMode == kLightRenderModeNotImportant)
        return -1000.0f;
    return 0.0f;
}

// Takes a squared distance divided by the squared range. Up to 0.64, which is 0.8 of the range,
// the plain falloff applies; from there a linear ramp brings it to 0 at 1. For 0.82 the falloff 1
// / 21.5 is halved to about 0.023.
float LightAttenuation(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.64000005f)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * ((x - 0.64000005f) / -0.35999995f + 1.0f);
}

Vector4f LightAttenuation4(const Vector4f& squaredDistances, const Vector4f& squaredRanges)
{
    return Vector4f(LightScoreAttenuation(squaredDistances.x, squaredRanges.x),
                    LightScoreAttenuation(squaredDistances.y, squaredRanges.y),
                    LightScoreAttenuation(squaredDistances.z, squaredRanges.z),
                    LightScoreAttenuation(squaredDistances.w, squaredRanges.w));
}

// Point and spot lights with practically no range, and spots with practically no angle, reach
// nothing. Other types have no such limit and pass.
bool IsLightInfluential(const SharedLightData& light)
{
    if (light.m_Type == kLightPoint)
        return light.m_Range >= 1e-8f;
    if (light.m_Type == kLightSpot)
        return !(light.m_Range < 0.001f || light.m_SpotAngle < 0.001f);
    return true;
}
