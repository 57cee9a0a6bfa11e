/*
 * Checks the trackers that keep per-object shader values for spherical harmonics, LOD fade,
 * lightmap scale-offset and probe volumes. A tracker's Begin puts a default on the device, and Set
 * then writes when the new value differs from what the tracker last took, so Begin has to come
 * first. The tests look at two results: the parameter the recording device holds, and, through
 * TrackerBench, how many values a commit uploads. The vector helpers behind the trackers are also
 * called directly, and results are compared exactly, without a tolerance.
 */
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// A drawer over a recording device that counts the per-draw uploads: each
// Commit reports how many values the trackers wrote since the last one.
class TrackerBench
{
public:
    TrackerBench() : drawer(device)
    {
        // The callback captures this, so a bench must stay where it was built: a copy would go on
        // reporting into the original's lastUploadCount.
        device.scripts.UploadProgramConstants = [this](const ShaderPropertySheet& sheet) {
            lastUploadCount = sheet.GetPropertyCount();
        };
        drawer.Start(nullptr, false);
    }
    // The number of values written since the last call (0: nothing written).
    int Commit()
    {
        // Cleared first because the callback is what fills it in. A commit that uploads nothing
        // would otherwise return the previous commit's count.
        lastUploadCount = 0;
        drawer.CommitPerDrawValues();
        return lastUploadCount;
    }
    const Vector4f& Vector(BuiltinVectorParam param) const
    {
        return device.GetBuiltinParamValues().GetVectorParam(param);
    }

    // Declared before drawer because the constructor hands it to drawer: members are built in
    // declaration order and destroyed in reverse.
    RecordingGfxDevice device;
    BatchDrawer drawer;
    int lastUploadCount = 0;
};

// Compares with ==, so an infinite component matches itself, where a difference checked against a
// tolerance would be NaN. 0 and -0 count as equal here.
void ExpectTrackerVector(const Vector4f& actual, float x, float y, float z, float w)
{
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
    EXPECT_EQ(actual.w, w);
}

TEST(RenderLoops_PerObjectRenderState, SHVectorsFollowTheCoefficientLayout)
{
    // Only the constant term of each channel: a flat ambient.
    SphericalHarmonicsL2 flat;
    // The 27 coefficients form three runs of nine, one per channel, so the constant terms sit at
    // 0, 9 and 18.
    flat[0] = flat[9] = flat[18] = 1.0f;
    Vector4f vectors[7];
    ComputeSHShaderVectors(flat, vectors);
    for (int c = 0; c < 3; ++c)
    {
        ExpectTrackerVector(vectors[c], 0, 0, 0, 1);
        ExpectTrackerVector(vectors[3 + c], 0, 0, 0, 0);
    }
    ExpectTrackerVector(vectors[6], 0, 0, 0, 1);

    // Every coefficient distinct: p[i] = i + 1.
    SphericalHarmonicsL2 counting;
    for (int i = 0; i < 27; ++i)
        counting[i] = static_cast<float>(i + 1);
    ComputeSHShaderVectors(counting, vectors);
    // The first three vectors hold (p[3], p[1], p[2], p[0] - p[6]) of their channel. With p[i] = i
    // + 1 the first channel gives 4, 2, 3 and 1 - 7 = -6; the next two start at p[9] and p[18].
    ExpectTrackerVector(vectors[0], 4, 2, 3, 1 - 7);
    ExpectTrackerVector(vectors[1], 13, 11, 12, 10 - 16);
    ExpectTrackerVector(vectors[2], 22, 20, 21, 19 - 25);
    // The next three hold (p[4], p[5], 3 * p[6], p[7]) of their channel: p[6] is 7, so z is 21,
    // and in the second channel p[15] is 16, so z is 48.
    ExpectTrackerVector(vectors[3], 5, 6, 21, 8);
    ExpectTrackerVector(vectors[4], 14, 15, 48, 17);
    ExpectTrackerVector(vectors[5], 23, 24, 75, 26);
    // The last vector gathers the ninth coefficient of the three channels, p[8], p[17] and p[26],
    // with w fixed at 1.
    ExpectTrackerVector(vectors[6], 9, 18, 27, 1);
}

TEST(RenderLoops_PerObjectRenderState, SHTrackerWritesOnlyWhenTheRawCoefficientsDiffer)
{
    TrackerBench bench;
    // A value Begin would not produce, so that the check after it proves Begin wrote the
    // parameter.
    bench.device.GetBuiltinParamValues().SetVectorParam(kShaderVecQuarnSHC, Vector4f(9, 9, 9, 9));
    SHTracker tracker;
    tracker.Begin(bench.drawer);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnSHC), 0, 0, 0, 1);
    EXPECT_EQ(bench.Commit(), 0) << "Begin writes the device only";

    SphericalHarmonicsL2 flat;
    flat[0] = flat[9] = flat[18] = 1.0f;
    EXPECT_TRUE(tracker.Set(bench.drawer, flat));
    // One changed coefficient set rewrites the whole group of seven vectors.
    EXPECT_EQ(bench.Commit(), 7);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnSHAr), 0, 0, 0, 1);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnSHAb), 0, 0, 0, 1);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnSHC), 0, 0, 0, 1);

    EXPECT_FALSE(tracker.Set(bench.drawer, flat));
    EXPECT_EQ(bench.Commit(), 0);

    // Raw values: -0 differs from 0 although they compare equal.
    SphericalHarmonicsL2 negativeZero = flat;
    negativeZero[5] = -0.0f;
    EXPECT_TRUE(tracker.Set(bench.drawer, negativeZero));
    SphericalHarmonicsL2 zero;
    EXPECT_TRUE(tracker.Set(bench.drawer, zero));
    // Two sets came before this commit, yet it uploads seven values and not fourteen: the second
    // set replaces the values of the first.
    EXPECT_EQ(bench.Commit(), 7);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnSHAr), 0, 0, 0, 0);
}

TEST(RenderLoops_PerObjectRenderState, LODFadeSequencesSetTheVectorOnlyOnAStepOrSignChange)
{
    struct Case
    {
        std::vector<float> fades;
        int writes;
    };
    // Positive fades are compared by their sixteenth: 0.50 * 16 = 8 and 0.52 * 16 = 8.32 share
    // step 8, while 0.57 * 16 = 9.12 is step 9. Negative fades are compared by value, so -0.5 and
    // -0.51 count as two writes although both lie in step 8.
    const Case cases[] = {
        {{0.50f, 0.52f}, 1},        // one 1/16 step
        {{0.50f, 0.57f}, 2},        // 0.57 is in the next step
        {{0.0f, 0.0f}, 0},          // zero stays zero
        {{0.3f, 0.0f, 0.3f}, 3},
        {{0.5f, -0.5f}, 2},         // sign change
        {{-0.5f, -0.5000005f}, 1},  // negative values within 1e-6
        {{-0.5f, -0.51f}, 2},
        {{1.0f, 0.99f}, 2},         // 16 and 15 steps
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.fades));
        // A new bench and tracker per case, so that a sequence starts from the zero fade of Begin;
        // the {0, 0} case relies on this for its 0 writes.
        TrackerBench bench;
        LODFadeTracker tracker;
        tracker.Begin(bench.drawer);
        int writes = 0;
        for (float fade : c.fades)
            writes += tracker.Set(bench.drawer, fade) ? 1 : 0;
        EXPECT_EQ(writes, c.writes);
    }

    TrackerBench bench;
    bench.device.GetBuiltinParamValues().SetVectorParam(kShaderVecQuarnLODFade, Vector4f(7, 7, 7, 7));
    LODFadeTracker tracker;
    tracker.Begin(bench.drawer);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnLODFade), 0, 0, 0, 0);
    tracker.Set(bench.drawer, 1.0f);
    // x is the size of the fade and y its sixteenth rounded down, limited to 15/16: a full fade
    // gives 0.9375 and not 1. The vector is on the device before the commit, which then uploads it
    // once.
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnLODFade), 1.0f, 0.9375f, 0, 0);
    EXPECT_EQ(bench.Commit(), 1);
    tracker.Set(bench.drawer, -0.3f);
    // The sign is dropped from the vector: 0.3 * 16 = 4.8 rounds down to 4, and 4/16 = 0.25.
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnLODFade), 0.3f, 0.25f, 0, 0);
    tracker.Set(bench.drawer, 0.52f);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnLODFade), 0.52f, 0.5f, 0, 0);
}

TEST(RenderLoops_PerObjectRenderState, LODFadeKeywordFollowsTheSign)
{
    ShaderPassContext context(kMemTempAlloc);
    struct Case
    {
        float fade;
        bool percentage;
        bool crossfade;
    };
    // The context is shared by the cases, so their order matters: the second must also switch off
    // the keyword of the first, and the zero fade must clear what the second left on.
    for (const Case& c : {Case{-0.25f, true, false}, Case{0.75f, false, true}, Case{0.0f, false, false}})
    {
        SCOPED_TRACE(c.fade);
        SetLODFadeKeyword(context, c.fade);
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordLODFadePercentage), c.percentage);
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordLODFadeCrossfade), c.crossfade);
    }
    RecordingGfxDevice device;
    // The direct path needs no tracker or drawer: one call sets both the device vector and the
    // keywords.
    SetLODFadeDirect(device, context, -1.0f);
    ExpectTrackerVector(device.GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnLODFade), 1.0f, 0.9375f, 0, 0);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordLODFadePercentage));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordLODFadeCrossfade));
}

TEST(RenderLoops_PerObjectRenderState, LightmapScaleOffsetReturnsToIdentityOnceForUnlightmappedNodes)
{
    std::vector<RenderNode> nodes(5);
    for (RenderNode& node : nodes)
    {
        node.rendererData.lightmapIndex = kNoLightmap;
        node.rendererData.dynamicLightmapIndex = kNoLightmap;
    }
    // 0: lightmapped; 1 and 2: none; 3: real-time lightmap only; 4: lightmapped
    // but statically batched (its lightmap coordinates are in the batch).
    nodes[0].rendererData.lightmapIndex = 0;
    nodes[0].rendererData.lightmapST = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    nodes[0].rendererData.dynamicLightmapST = Vector4f(2, 2, 0, 0);
    nodes[3].rendererData.dynamicLightmapIndex = 1;
    // Node 3 has no baked lightmap index, yet its lightmapST is expected on the device: one valid
    // index of either kind brings in both vectors of the node.
    nodes[3].rendererData.lightmapST = Vector4f(3, 3, 3, 3);
    nodes[3].rendererData.dynamicLightmapST = Vector4f(0.125f, 0.125f, 0.5f, 0.5f);
    nodes[4].rendererData.lightmapIndex = 2;
    nodes[4].staticBatchMeshID = 17;

    TrackerBench bench;
    LightmapSTTracker tracker;
    tracker.Begin(bench.drawer);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnLightmapST), 1, 1, 0, 0);
    EXPECT_TRUE(tracker.IsAtIdentity());

    // Both vectors are written together or not at all. Node 1 writes 2 to go back to the identity
    // after node 0, node 2 finds the identity in place and writes 0, and node 4 goes back to it
    // because of its static batch.
    const int expectedWrites[5] = {2, 2, 0, 2, 2};
    const float expectedStaticX[5] = {0.5f, 1, 1, 3, 1};
    const float expectedDynamicX[5] = {2, 1, 1, 0.125f, 1};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        tracker.Set(bench.drawer, nodes[i]);
        EXPECT_EQ(bench.Commit(), expectedWrites[i]);
        EXPECT_EQ(bench.Vector(kShaderVecQuarnLightmapST).x, expectedStaticX[i]);
        EXPECT_EQ(bench.Vector(kShaderVecQuarnDynamicLightmapST).x, expectedDynamicX[i]);
    }
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnDynamicLightmapST), 1, 1, 0, 0);
}

TEST(RenderLoops_PerObjectRenderState, ProbeVolumeTrackerStartsFromTheDefaultVolume)
{
    const float inf = std::numeric_limits<float>::infinity();
    TrackerBench bench;
    ProbeVolumeDrawRecord volume = ProbeVolumeDrawRecord::MakeDefault();
    volume.texture = 77;
    volume.texelSizeX = 0.25f;
    volume.center = Vector3f(1, 2, 3);
    volume.extent = Vector3f(2, 4, 0.5f);
    volume.worldToVolume = MakeCountingMatrix(1.0f);
    volume.localSpace = false;

    ProbeVolumeTracker tracker;
    tracker.Begin(bench.drawer, &volume, 1);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnProbeVolumeMin), -inf, -inf, -inf, 0);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnProbeVolumeSizeInv), 1, 1, 1, 0);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnProbeVolumeParams), 0, 1, 1, 0);
    EXPECT_TRUE(bench.device.GetBuiltinParamValues().GetMatrixParam(kShaderMatQuarnProbeVolumeWorldToObject).IsIdentity(0));
    EXPECT_EQ(bench.device.GetBuiltinParamValues().GetTextureParam(kShaderTexQuarnProbeVolumeSH).dimension, kTexDim3D);
    EXPECT_EQ(tracker.GetCurrentIndex(), -1);

    tracker.Set(bench.drawer, -1);
    EXPECT_EQ(bench.Commit(), 0) << "already at the default";

    tracker.Set(bench.drawer, 0);
    // Leaving the default writes five values: the minimum, the inverse size, the parameters, the
    // matrix and the texture.
    EXPECT_EQ(bench.Commit(), 5);
    // The minimum is center - extent, (1 - 2, 2 - 4, 3 - 0.5), and the inverse size is 1 / (2 *
    // extent), (1/4, 1/8, 1/1).
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnProbeVolumeMin), -1, -2, 2.5f, 0);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnProbeVolumeSizeInv), 0.25f, 0.125f, 1, 0);
    // x is 1 for a valid volume, y is 0 with localSpace off, and z is the texel size.
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnProbeVolumeParams), 1, 0, 0.25f, 0);
    EXPECT_TRUE(SameMatrixBits(
        bench.device.GetBuiltinParamValues().GetMatrixParam(kShaderMatQuarnProbeVolumeWorldToObject),
        MakeCountingMatrix(1.0f)));
    EXPECT_EQ(bench.device.GetBuiltinParamValues().GetTextureParam(kShaderTexQuarnProbeVolumeSH).textureId, 77u);

    // An index past the volumes takes the default record, as invalid.
    tracker.Set(bench.drawer, 3);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnProbeVolumeMin), -inf, -inf, -inf, 0);
    ExpectTrackerVector(bench.Vector(kShaderVecQuarnProbeVolumeParams), 0, 1, 1, 0);

    // A valid volume of (almost) no size keeps the unit size-inverse.
    Vector4f min, sizeInverse, params;
    // 1 / (2 * 0) would be infinite, so the inverse falls back to 1 on an axis without size.
    volume.extent = Vector3f(0, 0, 0);
    ComputeProbeVolumeVectors(volume, true, min, sizeInverse, params);
    ExpectTrackerVector(sizeInverse, 1, 1, 1, 0);
}
}  // namespace
