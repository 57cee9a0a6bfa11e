/*
 * Checks the light probe context on a hand-built scene small enough to work out each blend on
 * paper. ProbeContextScene sets the context's pointers directly and so bypasses Init, which only
 * the last test calls. Indices outside the arrays must give zero light and an occlusion of 1.
 */
#include <gtest/gtest.h>

#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace
{
// Four probes with constant coefficients 1..4 (red only), one inner cell
// and one hull cell over probes 1..3; probe k stores light 5 at occlusion
// 0.25 x (k + 1), except probe 3, which stores light 6.
struct ProbeContextScene
{
    ProbeContextScene()
    {
        // The positions may coincide, as the blending never reads them.
        data.m_Positions.resize_initialized(4, Vector3f(0.0f, 0.0f, 0.0f));
        Tetrahedron inner;
        Tetrahedron hull;
        for (int i = 0; i < 4; ++i)
            inner.indices[i] = i;
        hull.indices[0] = 1;
        hull.indices[1] = 2;
        hull.indices[2] = 3;
        // -1 names no probe, so this cell has to be blended from three.
        hull.indices[3] = -1;
        data.m_Tetrahedralization.m_Tetrahedra.push_back(inner);
        data.m_Tetrahedralization.m_Tetrahedra.push_back(hull);
        for (int i = 0; i < 4; ++i)
        {
            SphericalHarmonicsL2 sh;
            sh[0] = static_cast<float>(i + 1);
            baked.push_back(sh);
            LightProbeOcclusion o;
            o.m_BakedLightIndex[0] = i == 3 ? 6 : 5;
            o.m_Occlusion[0] = 0.25f * static_cast<float>(i + 1);
            occlusion.push_back(o);
        }
        // The context points at this object's own members, so the scene must not be copied or
        // moved while it is in use.
        context.probes = &data;
        context.bakedCoefficients = &baked;
        context.bakedOcclusion = &occlusion;
        context.flags = LightProbeContext::kProbesPresent | LightProbeContext::kTetrahedraPresent;
    }

    static LightProbeSample Sample(int32_t cell, float w0, float w1, float w2, float w3)
    {
        LightProbeSample sample;
        sample.weights[0] = w0;
        sample.weights[1] = w1;
        sample.weights[2] = w2;
        sample.weights[3] = w3;
        sample.tetrahedronIndex = cell;
        return sample;
    }

    LightProbeData data;
    dynamic_array<SphericalHarmonicsL2> baked{kMemDynamicArray};
    dynamic_array<LightProbeOcclusion> occlusion{kMemDynamicArray};
    LightProbeContext context;
};
}  // namespace

TEST(Renderers_LightProbeContext, ProbeSHAddsScaledRealtimeCoefficientsWhereTheyReach)
{
    ProbeContextScene scene;
    SphericalHarmonicsL2 sh;
    scene.context.GetProbeSH(2, sh);
    EXPECT_EQ(sh, scene.baked[2]);
    // Index 4 is the first one past the four baked probes.
    scene.context.GetProbeSH(4, sh);
    EXPECT_EQ(sh, SphericalHarmonicsL2()) << "past the baked array: zero";
    scene.context.GetProbeSH(-1, sh);
    EXPECT_EQ(sh, SphericalHarmonicsL2());

    // Real-time coefficients for five probes, weighted by the scale.
    dynamic_array<SphericalHarmonicsL2> realtime(kMemDynamicArray);
    realtime.resize_initialized(5, SphericalHarmonicsL2());
    // Coefficient 9 is zero in the baked data and coefficient 0 is zero here, so the two sources
    // stay apart in the sum.
    for (SphericalHarmonicsL2& probe : realtime)
        probe[9] = 1.0f;
    scene.context.realtimeCoefficients = &realtime;
    scene.context.indirectOutputScale = 2.0f;
    scene.context.GetProbeSH(1, sh);
    // Probe 1 has a baked 2, which the scale leaves alone; only the real-time 1 is doubled.
    EXPECT_EQ(sh[0], 2.0f);
    EXPECT_EQ(sh[9], 2.0f);
    scene.context.GetProbeSH(4, sh);
    EXPECT_EQ(sh[0], 0.0f);
    EXPECT_EQ(sh[9], 2.0f) << "the real-time array covers probe 4";
}

TEST(Renderers_LightProbeContext, InterpolationOverInnerAndHullCells)
{
    ProbeContextScene scene;
    SphericalHarmonicsL2 sh;
    scene.context.InterpolateSH(ProbeContextScene::Sample(0, 0.1f, 0.2f, 0.3f, 0.4f), sh);
    // 0.1 + 0.4 + 0.9 + 1.6 = 3.
    EXPECT_FLOAT_EQ(sh[0], 0.1f * 1.0f + 0.2f * 2.0f + 0.3f * 3.0f + 0.4f * 4.0f);
    // A hull cell blends its three face probes; the fourth weight is not
    // read.
    scene.context.InterpolateSH(ProbeContextScene::Sample(1, 0.5f, 0.25f, 0.25f, 9.0f), sh);
    // 1 + 0.75 + 1 = 2.75. The weight of 9 is large enough to stand out if it were blended in.
    EXPECT_FLOAT_EQ(sh[0], 0.5f * 2.0f + 0.25f * 3.0f + 0.25f * 4.0f);
    scene.context.InterpolateSH(ProbeContextScene::Sample(2, 1.0f, 0.0f, 0.0f, 0.0f), sh);
    EXPECT_EQ(sh, SphericalHarmonicsL2()) << "a cell index past the cells";
    scene.context.InterpolateSH(ProbeContextScene::Sample(-1, 1.0f, 0.0f, 0.0f, 0.0f), sh);
    EXPECT_EQ(sh, SphericalHarmonicsL2());

    // Occlusion of light 5: probes storing another light count as 1.
    EXPECT_EQ(scene.context.GetProbeOcclusion(1, true, 5), 0.5f);
    EXPECT_EQ(scene.context.GetProbeOcclusion(3, true, 5), 1.0f);
    EXPECT_EQ(scene.context.GetProbeOcclusion(1, false, 5), 1.0f) << "no light";
    EXPECT_EQ(scene.context.GetProbeOcclusion(9, true, 5), 1.0f) << "past the occlusion array";
    // 0.025 + 0.1 + 0.225 + 0.4 = 0.75. Probe 3 stores light 6, so it enters with the fallback of
    // 1.
    EXPECT_FLOAT_EQ(scene.context.InterpolateOcclusion(ProbeContextScene::Sample(0, 0.1f, 0.2f, 0.3f, 0.4f), true, 5),
                    0.1f * 0.25f + 0.2f * 0.5f + 0.3f * 0.75f + 0.4f * 1.0f);
    // For light 6, probes 1 and 2 fall back to 1 and probe 3 has a stored 1, so the result is the
    // sum of the three weights, 1.
    EXPECT_FLOAT_EQ(scene.context.InterpolateOcclusion(ProbeContextScene::Sample(1, 0.5f, 0.25f, 0.25f, 9.0f), true, 6),
                    0.5f + 0.25f + 0.25f * 1.0f);
    EXPECT_EQ(scene.context.InterpolateOcclusion(ProbeContextScene::Sample(5, 1.0f, 0.0f, 0.0f, 0.0f), true, 5), 1.0f);
    // The context still points at this array, so this covers the empty case and not the null one.
    scene.occlusion.clear();
    EXPECT_EQ(scene.context.InterpolateOcclusion(ProbeContextScene::Sample(0, 0.1f, 0.2f, 0.3f, 0.4f), true, 5), 1.0f)
        << "no occlusion data";
}

TEST(Renderers_LightProbeContext, InitWithoutSettingsKeepsOnlyTheAmbientProbe)
{
    ProbeContextScene scene;
    SphericalHarmonicsL2 ambient;
    ambient[0] = 0.5f;
    // A value other than 1, so that the reset by Init can be seen.
    scene.context.indirectOutputScale = 3.0f;
    scene.context.Init(nullptr, ambient);
    EXPECT_EQ(scene.context.ambientProbe, ambient);
    EXPECT_EQ(scene.context.indirectOutputScale, 1.0f);
    EXPECT_EQ(scene.context.flags, 0u);
    EXPECT_EQ(scene.context.probes, nullptr);
    EXPECT_EQ(scene.context.bakedCoefficients, nullptr);
    SphericalHarmonicsL2 sh;
    // The sample names cell 0, which was valid before Init; with null probes the result is zero
    // all the same.
    scene.context.InterpolateSH(ProbeContextScene::Sample(0, 1.0f, 0.0f, 0.0f, 0.0f), sh);
    EXPECT_EQ(sh, SphericalHarmonicsL2());
}
