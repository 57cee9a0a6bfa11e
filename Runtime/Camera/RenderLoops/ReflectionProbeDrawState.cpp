/*
 * Turns the probe sample of each drawn object into eight shader vectors and two cube textures, and
 * sends them out only on a change. Begin starts a pass from an all-zero sample written straight
 * into the device's values; Set then compares each later sample with the tracked one and goes
 * through Apply when they differ. Begin must come first, since Set takes m_Tracked to be what the
 * device holds.
 */
#include "Runtime/Camera/RenderLoops/ReflectionProbeDrawState.h"

#include <cstring>

#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
const BuiltinVectorParam kProbeVectors[8] = {
    kShaderVecQuarnSpecCube0_HDR,    kShaderVecQuarnSpecCube0_BoxMin, kShaderVecQuarnSpecCube0_BoxMax,
    kShaderVecQuarnSpecCube0_ProbePosition, kShaderVecQuarnSpecCube1_HDR, kShaderVecQuarnSpecCube1_BoxMin,
    kShaderVecQuarnSpecCube1_BoxMax, kShaderVecQuarnSpecCube1_ProbePosition};
const BuiltinTextureParam kProbeTextures[2] = {kShaderTexQuarnSpecCube0, kShaderTexQuarnSpecCube1};

Vector4f WithW(const Vector3f& v, float w)
{
    return Vector4f(v.x, v.y, v.z, w);
}
}  // namespace

void ComputeReflectionProbeVectors(const ReflectionSample& sample, Vector4f outVectors[8])
{
    for (int s = 0; s < 2; ++s)
    {
        const ReflectionProbeSlot& slot = sample.slots[s];
        outVectors[4 * s + 0] = slot.hdr;
        // Only slot 0 carries the blend weight. With centre (1, 2, 3), extent (1, 1, 1) and weight
        // 0.25, BoxMin is (0, 1, 2, 0.25) and BoxMax is (2, 3, 4, 1).
        outVectors[4 * s + 1] = WithW(slot.boxCenter - slot.boxExtent, s == 0 ? sample.blendWeight : 1.0f);
        outVectors[4 * s + 2] = WithW(slot.boxCenter + slot.boxExtent, 1.0f);
        outVectors[4 * s + 3] = WithW(slot.probePosition, slot.boxProjection);
    }
}

void ReflectionProbeDrawState::Begin(BatchDrawer& drawer)
{
    m_Tracked = ReflectionSample();
    m_ApplyCount = 0;
    Vector4f vectors[8];
    ComputeReflectionProbeVectors(m_Tracked, vectors);
    BuiltinShaderParamValues& builtins = drawer.GetDevice().GetBuiltinParamValues();
    for (int i = 0; i < 8; ++i)
        builtins.SetVectorParam(kProbeVectors[i], vectors[i]);
    for (BuiltinTextureParam param : kProbeTextures)
        SetTexturePropertyChecked(builtins.GetWritableTextureParam(param), 0, kTexDimCube,
                                  FastPropertyName(GetBuiltinTextureName(param)));
}

bool ReflectionProbeDrawState::Set(BatchDrawer& drawer, const ReflectionSample& sample)
{
    // The test is bitwise: 0.0 and -0.0 count as different, which costs an extra flush but misses
    // no change.
    if (std::memcmp(&m_Tracked, &sample, sizeof(ReflectionSample)) == 0)
        return false;
    m_Tracked = sample;
    Apply(drawer);
    return true;
}

void ReflectionProbeDrawState::Apply(BatchDrawer& drawer)
{
    ++m_ApplyCount;
    // Entries queued so far belong to the previous sample, so they must be drawn before the
    // per-draw values change.
    if (drawer.HasQueuedEntries())
        drawer.Flush();
    Vector4f vectors[8];
    ComputeReflectionProbeVectors(m_Tracked, vectors);
    for (int i = 0; i < 8; ++i)
        drawer.SetPerDrawVector(kProbeVectors[i], vectors[i]);
    for (int s = 0; s < 2; ++s)
        drawer.SetPerDrawTexture(kProbeTextures[s], m_Tracked.slots[s].texture, kTexDimCube);
}
