/*
 * Keeps the shader values that differ between objects in step with the draws while leaving out
 * needless writes, which would flush the queued draws. Begin puts a start value straight into the
 * device and notes it; Set compares what the next object needs with that note and goes through the
 * BatchDrawer when a write is due. Begin therefore has to run before a loop's first Set. The
 * Compute functions hold the arithmetic and touch no device state.
 */
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// Paired by index with the output of ComputeSHShaderVectors, so the two orders must stay the same.
const BuiltinVectorParam kSHParams[7] = {kShaderVecQuarnSHAr, kShaderVecQuarnSHAg, kShaderVecQuarnSHAb,
                                         kShaderVecQuarnSHBr, kShaderVecQuarnSHBg, kShaderVecQuarnSHBb,
                                         kShaderVecQuarnSHC};

const Vector4f kIdentityScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);

// -1, 0 or 1.
int SignClass(float value)
{
    // NaN fails both comparisons and lands in class 0, like either zero.
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// Writes a tracker's start value to the device only.
void SetDeviceVector(BatchDrawer& drawer, BuiltinVectorParam param, const Vector4f& value)
{
    drawer.GetDevice().GetBuiltinParamValues().SetVectorParam(param, value);
}

void ApplyProbeVolume(BatchDrawer& drawer, const ProbeVolumeDrawRecord& record, bool indexValid)
{
    Vector4f min, sizeInverse, params;
    ComputeProbeVolumeVectors(record, indexValid, min, sizeInverse, params);
    drawer.SetPerDrawVector(kShaderVecQuarnProbeVolumeMin, min);
    drawer.SetPerDrawVector(kShaderVecQuarnProbeVolumeSizeInv, sizeInverse);
    drawer.SetPerDrawVector(kShaderVecQuarnProbeVolumeParams, params);
    drawer.SetPerDrawMatrix(kShaderMatQuarnProbeVolumeWorldToObject, record.worldToVolume);
    drawer.SetPerDrawTexture(kShaderTexQuarnProbeVolumeSH, record.texture, kTexDim3D);
}
}  // namespace

// ---------------------------------------------------------------------------
// Spherical harmonics

void ComputeSHShaderVectors(const SphericalHarmonicsL2& coefficients, Vector4f outVectors[7])
{
    const float* p = coefficients.GetPtr();
    for (int c = 0; c < 3; ++c)
    {
        const int k = 9 * c;
        // Nine coefficients in a row per channel. A term p6 * (3z² - 1) splits into 3 * p6 for z²
        // and -p6 for the constant, hence the subtraction here and the factor 3 below. With p[k] =
        // 1 and p[k+6] = 0.2, w becomes 0.8 and the z² factor 0.6.
        outVectors[c] = Vector4f(p[k + 3], p[k + 1], p[k + 2], p[k + 0] - p[k + 6]);
        outVectors[3 + c] = Vector4f(p[k + 4], p[k + 5], 3.0f * p[k + 6], p[k + 7]);
    }
    outVectors[6] = Vector4f(p[8], p[17], p[26], 1.0f);
}

void SHTracker::Begin(BatchDrawer& drawer)
{
    // Zero coefficients do not give seven zero vectors, as the last one keeps w = 1, so the start
    // value goes through the same conversion as an object's.
    m_Last.SetZero();
    Vector4f vectors[7];
    ComputeSHShaderVectors(m_Last, vectors);
    for (int i = 0; i < 7; ++i)
        SetDeviceVector(drawer, kSHParams[i], vectors[i]);
}

bool SHTracker::Set(BatchDrawer& drawer, const SphericalHarmonicsL2& coefficients)
{
    // Compares bits, not numbers: 0.0 and -0.0 count as different, which costs only an extra
    // write, while a NaN with the same bits counts as unchanged.
    if (std::memcmp(m_Last.GetPtr(), coefficients.GetPtr(), sizeof(float) * SphericalHarmonicsL2::kFloatCount) == 0)
        return false;
    m_Last = coefficients;
    Vector4f vectors[7];
    ComputeSHShaderVectors(coefficients, vectors);
    for (int i = 0; i < 7; ++i)
        drawer.SetPerDrawVector(kSHParams[i], vectors[i]);
    return true;
}

// ---------------------------------------------------------------------------
// Lightmap scale-offset

void LightmapSTTracker::Begin(BatchDrawer& drawer)
{
    SetDeviceVector(drawer, kShaderVecQuarnLightmapST, kIdentityScaleOffset);
    SetDeviceVector(drawer, kShaderVecQuarnDynamicLightmapST, kIdentityScaleOffset);
    m_AtIdentity = true;
}

void LightmapSTTracker::Set(BatchDrawer& drawer, const RenderNode& node)
{
    const RendererData& data = node.rendererData;
    const bool unlightmapped =
        data.lightmapIndex >= kLightmapIndexNotLightmapped && data.dynamicLightmapIndex >= kLightmapIndexNotLightmapped;
    // A static-batch mesh ID wins over the lightmap indices: such a node gets identity even when
    // it has a lightmap.
    if (unlightmapped || node.staticBatchMeshID != 0)
    {
        if (m_AtIdentity)
            return;
        drawer.SetPerDrawVector(kShaderVecQuarnLightmapST, kIdentityScaleOffset);
        drawer.SetPerDrawVector(kShaderVecQuarnDynamicLightmapST, kIdentityScaleOffset);
        m_AtIdentity = true;
        return;
    }
    drawer.SetPerDrawVector(kShaderVecQuarnLightmapST, data.lightmapST);
    drawer.SetPerDrawVector(kShaderVecQuarnDynamicLightmapST, data.dynamicLightmapST);
    // The scale-offset itself is not remembered, only that identity is gone, so the next object
    // without a lightmap writes identity again.
    m_AtIdentity = false;
}

// ---------------------------------------------------------------------------
// LOD fade

Vector4f ComputeLODFadeVector(float fade)
{
    const float magnitude = std::fabs(fade);
    const float step = std::floor(magnitude * 16.0f);
    // 0.3 * 16 = 4.8 gives step 4 and 0.25. A fade of 1 would give step 16, so it is held at 15/16
    // = 0.9375; the magnitude beside it is not clamped.
    const float quantized = step > 15.0f ? 0.9375f : step / 16.0f;
    return Vector4f(magnitude, quantized, 0.0f, 0.0f);
}

void LODFadeTracker::Begin(BatchDrawer& drawer)
{
    SetDeviceVector(drawer, kShaderVecQuarnLODFade, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    m_Last = 0.0f;
}

bool LODFadeTracker::Set(BatchDrawer& drawer, float fade)
{
    const int sign = SignClass(fade);
    if (sign == SignClass(m_Last))
    {
        if (sign == 0)
            return false;
        if (sign < 0 && std::fabs(fade - m_Last) <= 1e-6f)
            return false;
        // 0.30 and 0.31 both fall in step 4 (4.8 and 4.96), so the second object keeps the first
        // one's vector and the batch goes on; 0.32 gives 5.12 and is written. A skipped value
        // leaves m_Last alone, so comparisons run against the value last written and small changes
        // cannot add up unnoticed.
        if (sign > 0 && std::floor(fade * 16.0f) == std::floor(m_Last * 16.0f))
            return false;
    }
    drawer.Flush();
    drawer.SetPerDrawVector(kShaderVecQuarnLODFade, ComputeLODFadeVector(fade));
    m_Last = fade;
    // A change of sign class always gets here, so a false result also means that the keyword for
    // this fade is the same as for the last written one.
    return true;
}

void SetLODFadeKeyword(ShaderPassContext& context, float fade)
{
    context.keywords.Disable(kKeywordLODFadePercentage);
    context.keywords.Disable(kKeywordLODFadeCrossfade);
    if (fade < 0.0f)
        context.keywords.Enable(kKeywordLODFadePercentage);
    else if (fade > 0.0f)
        context.keywords.Enable(kKeywordLODFadeCrossfade);
}

void SetLODFadeDirect(GfxDevice& device, ShaderPassContext& context, float fade)
{
    // Neither flushes a BatchDrawer nor updates an LODFadeTracker, so a tracker used afterwards
    // needs Begin to match the device again.
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecQuarnLODFade, ComputeLODFadeVector(fade));
    SetLODFadeKeyword(context, fade);
}

// ---------------------------------------------------------------------------
// Light-probe proxy volumes

void ComputeProbeVolumeVectors(const ProbeVolumeDrawRecord& record, bool indexValid, Vector4f& outMin,
                               Vector4f& outSizeInverse, Vector4f& outParams)
{
    const Vector3f& c = record.center;
    const Vector3f& e = record.extent;
    outMin = Vector4f(c.x - e.x, c.y - e.y, c.z - e.z, 0.0f);
    const float squaredLength = e.x * e.x + e.y * e.y + e.z * e.z;
    // The extent is half the size, so 0.5 / extent is one over the full size. Centre 0 and extent
    // 4 on an axis give min -4 and 0.125, which maps positions -4 to 4 onto 0 to 1.
    if (indexValid && squaredLength > 1e-10f)
        outSizeInverse = Vector4f(0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0.0f);
    else
        outSizeInverse = Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    outParams = Vector4f(indexValid ? 1.0f : 0.0f, record.localSpace ? 1.0f : 0.0f, record.texelSizeX, 0.0f);
}

void ProbeVolumeTracker::Begin(BatchDrawer& drawer, const ProbeVolumeDrawRecord* volumes, int volumeCount)
{
    m_Volumes = volumes;
    // A null array or a negative count becomes 0, so Set finds no index valid and does not read
    // the array.
    m_VolumeCount = volumes != nullptr && volumeCount > 0 ? volumeCount : 0;
    // -1 stands for the default record written below, so a first Set with -1 has nothing to do.
    m_Current = -1;

    const ProbeVolumeDrawRecord record = ProbeVolumeDrawRecord::MakeDefault();
    Vector4f min, sizeInverse, params;
    ComputeProbeVolumeVectors(record, false, min, sizeInverse, params);
    BuiltinShaderParamValues& builtins = drawer.GetDevice().GetBuiltinParamValues();
    builtins.SetVectorParam(kShaderVecQuarnProbeVolumeMin, min);
    builtins.SetVectorParam(kShaderVecQuarnProbeVolumeSizeInv, sizeInverse);
    builtins.SetVectorParam(kShaderVecQuarnProbeVolumeParams, params);
    builtins.SetMatrixParam(kShaderMatQuarnProbeVolumeWorldToObject, record.worldToVolume);
    SetTexturePropertyChecked(builtins.GetWritableTextureParam(kShaderTexQuarnProbeVolumeSH), record.texture,
                              kTexDim3D,
                              FastPropertyName(static_cast<int32_t>(
                                  FastPropertyName::kBuiltinTextureBits |
                                  static_cast<uint32_t>(kShaderTexQuarnProbeVolumeSH))));
}

void ProbeVolumeTracker::Set(BatchDrawer& drawer, int volumeIndex)
{
    // Only the index is compared, so a record must not change while it is current. Two different
    // indices outside the volumes also count as a change, and the default record is written again.
    if (volumeIndex == m_Current)
        return;
    m_Current = volumeIndex;
    const bool valid = volumeIndex >= 0 && volumeIndex < m_VolumeCount;
    if (valid)
        ApplyProbeVolume(drawer, m_Volumes[volumeIndex], true);
    else
        ApplyProbeVolume(drawer, ProbeVolumeDrawRecord::MakeDefault(), false);
}
