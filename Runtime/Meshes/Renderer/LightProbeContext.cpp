/*
 * Works out the baked and real-time probe light and the occlusion for a sample. Init borrows
 * pointers into the light probe asset, which must stay in place while the context is used, and the
 * two Interpolate methods blend the per-probe values of one cell by the sample's weights. Missing
 * data is no error: light falls back to zero and occlusion to 1.
 */
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace
{
bool IsCellIndexValid(const LightProbeData* probes, int32_t index)
{
    return probes != nullptr && index >= 0 &&
           static_cast<size_t>(index) < probes->m_Tetrahedralization.m_Tetrahedra.size();
}

// Probes of a cell: four for an inner cell, three for a hull cell.
int CellProbeCount(const Tetrahedron& cell)
{
    return cell.IsHullCell() ? 3 : 4;
}
}  // namespace

void LightProbeContext::Init(const LightmapSettings* settings, const SphericalHarmonicsL2& ambient)
{
    ambientProbe = ambient;
    indirectOutputScale = settings != nullptr ? settings->GetGISettings().m_IndirectOutputScale : 1.0f;
    // Everything is reset before the early return, so a context that is initialised again keeps no
    // pointer into an earlier asset.
    probes = nullptr;
    bakedCoefficients = nullptr;
    bakedOcclusion = nullptr;
    realtimeCoefficients = nullptr;
    flags = 0;
    const LightProbes* asset = settings != nullptr ? settings->GetLightProbes() : nullptr;
    if (asset == nullptr || asset->GetProbeCount() == 0)
        return;
    probes = &asset->GetData();
    bakedCoefficients = &asset->GetBakedCoefficients();
    bakedOcclusion = &asset->GetBakedLightOcclusion();
    realtimeCoefficients = asset->GetRealtimeCoefficients();
    flags |= kProbesPresent;
    // Probes can exist without cells. GetProbeSH then still works, while InterpolateSH gives zero.
    if (!probes->m_Tetrahedralization.m_Tetrahedra.empty())
        flags |= kTetrahedraPresent;
}

void LightProbeContext::GetProbeSH(int32_t probeIndex, SphericalHarmonicsL2& out) const
{
    out.SetZero();
    if (probeIndex < 0)
        return;
    const size_t index = static_cast<size_t>(probeIndex);
    // The two arrays are bounds-checked separately, as their lengths can differ. A baked 2 plus a
    // real-time 0.5 at scale 2 gives 3.
    if (bakedCoefficients != nullptr && index < bakedCoefficients->size())
        out = (*bakedCoefficients)[index];
    if (realtimeCoefficients != nullptr && index < realtimeCoefficients->size())
        out.AddWeighted((*realtimeCoefficients)[index], indirectOutputScale);
}

void LightProbeContext::InterpolateSH(const LightProbeSample& sample, SphericalHarmonicsL2& out) const
{
    out.SetZero();
    if (!IsCellIndexValid(probes, sample.tetrahedronIndex))
        return;
    // IsCellIndexValid has also ruled out null probes, so the access needs no test of its own.
    const Tetrahedron& cell = probes->m_Tetrahedralization.m_Tetrahedra[sample.tetrahedronIndex];
    const int count = CellProbeCount(cell);
    SphericalHarmonicsL2 probe;
    for (int i = 0; i < count; ++i)
    {
        GetProbeSH(cell.indices[i], probe);
        out.AddWeighted(probe, sample.weights[i]);
    }
}

float LightProbeContext::GetProbeOcclusion(int32_t probeIndex, bool hasLight, int32_t lightBakedIndex) const
{
    if (!hasLight || bakedOcclusion == nullptr || probeIndex < 0 ||
        static_cast<size_t>(probeIndex) >= bakedOcclusion->size())
        return 1.0f;
    const LightProbeOcclusion& occlusion = (*bakedOcclusion)[probeIndex];
    return occlusion.m_BakedLightIndex[0] == lightBakedIndex ? occlusion.m_Occlusion[0] : 1.0f;
}

float LightProbeContext::InterpolateOcclusion(const LightProbeSample& sample, bool hasLight,
                                              int32_t lightBakedIndex) const
{
    if (bakedOcclusion == nullptr || bakedOcclusion->empty() || !IsCellIndexValid(probes, sample.tetrahedronIndex))
        return 1.0f;
    const Tetrahedron& cell = probes->m_Tetrahedralization.m_Tetrahedra[sample.tetrahedronIndex];
    const int count = CellProbeCount(cell);
    // Weights 0.5, 0.25 and 0.25 over occlusions 0.5, 0.75 and 1 give 0.6875. The weights are used
    // as given, without normalising.
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += sample.weights[i] * GetProbeOcclusion(cell.indices[i], hasLight, lightBakedIndex);
    return sum;
}
