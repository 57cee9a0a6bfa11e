/*
 * Checks which lights a per-object block names, how they fade and what goes into its SH, and then
 * what the pass setup publishes from that block. Most tests describe lights as specs, turn them
 * into active records with MakeActiveLights, pair record indices with chosen scores through
 * ListOf, and pass the list to the fixture's Build. The block is a reference into the shared
 * m_Buffer, so a test finishes with one block before it builds the next. Expected lights are
 * record indices, not list positions. The last tests call the SH, attenuation, score and size
 * routines directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Lighting/Lights/Testing/ForwardLightsTestSupport.h"

using namespace lightstest;

namespace
{
struct ForwardLightSpec
{
    int32_t type;
    int32_t renderMode;
    // Goes straight into the object's list entry and is not computed from the light, so a case
    // sets ranking and fades exactly.
    float score;
    // Handed to AddActive with the light; the lightmapped case uses 1 for the light that may
    // become the main light and 0 for the one that may not.
    int32_t bakeKind;
};

// One object's light set: the active lights in record order, the object's
// list (record indices in decreasing score), the settings, and what the
// block and the device must show.
struct ForwardLightCase
{
    const char* name;
    bool hasMainLight;
    std::vector<ForwardLightSpec> lights;
    // Must already be in decreasing score; nothing here sorts it, and it may differ from record
    // order.
    std::vector<int> list;
    uint32_t bits;
    uint32_t maxPixelLights;
    // Record index of the expected main light, or -1 when the block should have none.
    int mainLight;
    std::vector<int> pixel;
    std::vector<int> vertex;
    // Both fades are 1 when the light in question is drawn at full strength.
    float lastPixelFade;
    float lastVertexFade;
    // Weights of the vertex light colours the base pass publishes.
    std::vector<float> vertexWeights;
    // Whether lights went into the SH on top of the ambient probe.
    bool shBeyondAmbient;
};

ForwardLightSpec Point(float score, int32_t mode = kLightRenderModeAuto, int32_t bakeKind = 0)
{
    return ForwardLightSpec{kLightPoint, mode, score, bakeKind};
}
ForwardLightSpec Directional(float score, int32_t mode = kLightRenderModeAuto, int32_t bakeKind = 0)
{
    return ForwardLightSpec{kLightDirectional, mode, score, bakeKind};
}

// Returns `count` consecutive indices from `first`: Range(2, 3) gives 2, 3, 4.
std::vector<int> Range(int first, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + i);
    return values;
}

// The fade at a position between the scores around it.
float Fade(float before, float at, float after)
{
    // For scores 0.50, 0.45 and 0.40 this is 0.05 / 0.101, about 0.495. The added 0.001 keeps the
    // divisor above zero when all three scores are equal, and the result is then 0. It also keeps
    // t just below 1 when `at` equals `before`.
    return (at - after) / ((before - after) + 0.001f);
}

// Each case isolates one rule of the light choice. The same table drives the check of the block
// and the check of the published values, so a new case has to fill in both sides.
std::vector<ForwardLightCase> ForwardLightCases()
{
    std::vector<ForwardLightCase> cases;
    cases.push_back({"no lights", false, {}, {}, 0, 4, -1, {}, {}, 1.0f, 1.0f, {}, false});

    // Record 0 is the main light; the important light stays per-pixel at a
    // limit of 0; four automatic lights become vertex lights, the fifth and
    // the second directional light go into the SH. The last vertex fade
    // reads list position 4 (the main light's skip is not adjusted for).
    {
        ForwardLightCase c{"pixel limit 0", true, {}, {}, 0, 0, 0, {1}, {2, 3, 4, 5}, 1.0f, 0.0f, {}, true};
        // The spot light among the point lights shows that both kinds take vertex slots alike.
        c.lights = {Directional(16.0f), Point(1000.5f, kLightRenderModeImportant), Point(0.9f),
                    {kLightSpot, kLightRenderModeAuto, 0.8f, 0}, Point(0.7f), Point(0.6f), Point(0.5f),
                    Directional(0.4f)};
        // Record 1 comes first because its biased score of 1000.5 beats the main light's 16. The
        // main light is therefore met in the middle of the list and still must not be taken a
        // second time.
        c.list = {1, 0, 2, 3, 4, 5, 6, 7};
        // List positions 3, 4 and 5 hold 0.8, 0.7 and 0.6, so t = 0.1 / 0.201, about 0.498.
        c.lastVertexFade = Fade(0.8f, 0.7f, 0.6f);
        c.vertexWeights = {1.0f, 1.0f, 1.0f, c.lastVertexFade};
        cases.push_back(c);
    }
    // The second per-pixel light fades out by t and in as the first vertex
    // light.
    {
        ForwardLightCase c{"pixel limit 2, five close automatic lights", false, {}, Range(0, 5), 0, 2, -1, {0, 1},
                           {1, 2, 3, 4}, 0.0f, 1.0f, {}, false};
        c.lights = {Point(0.50f), Point(0.45f), Point(0.40f), Point(0.35f), Point(0.30f)};
        // t is about 0.495, so record 1 appears twice: as a per-pixel light at 0.495 and as the
        // first vertex light at 0.505. With records 2 to 4 that makes exactly four vertex lights,
        // so none is pushed out and the vertex fade stays 1.
        c.lastPixelFade = Fade(0.50f, 0.45f, 0.40f);
        c.vertexWeights = {1.0f - c.lastPixelFade, 1.0f, 1.0f, 1.0f};
        cases.push_back(c);
    }
    // With four vertex lights already, the faded light pushes the last one
    // out: at most four, and the vertex fade moves one position back.
    {
        ForwardLightCase c{"pixel limit 2, six close automatic lights", false, {}, Range(0, 6), 0, 2, -1, {0, 1},
                           {1, 2, 3, 4}, 0.0f, 0.0f, {}, false};
        c.lights = {Point(0.50f), Point(0.45f), Point(0.40f), Point(0.35f), Point(0.30f), Point(0.25f)};
        c.lastPixelFade = Fade(0.50f, 0.45f, 0.40f);
        // Record 4 is now the last vertex light, so the fade is taken at 0.30 between 0.35 and
        // 0.25. Record 5, which was pushed out, is not added to the SH either, which is why the
        // case expects the plain ambient probe.
        c.lastVertexFade = Fade(0.35f, 0.30f, 0.25f);
        c.vertexWeights = {1.0f - c.lastPixelFade, 1.0f, 1.0f, c.lastVertexFade};
        cases.push_back(c);
    }
    // The bias of an important light is a score gap no fade crosses.
    {
        ForwardLightCase c{"important light next to the last per-pixel light", false, {}, Range(0, 3), 0, 2, -1,
                           {0, 1}, {2}, 1.0f, 1.0f, {1.0f}, false};
        // The gap between 1000.9 and 0.9 is the whole bias, so record 1 keeps a fade of 1 and is
        // not repeated among the vertex lights; record 2 alone is there, at full weight.
        c.lights = {Point(1000.9f, kLightRenderModeImportant), Point(0.9f), Point(0.8f)};
        cases.push_back(c);
    }
    // Lightmapped: a light without a baked index is never the main light;
    // lights neither per-pixel nor main are dropped, not put in the SH.
    {
        ForwardLightCase c{"lightmapped", false, {}, Range(0, 4), kPerObjectLightmapped, 1, 1, {0}, {},
                           1.0f, 1.0f, {}, false};
        // Record 0 has the higher score but no baked index, so it takes the single per-pixel slot
        // while record 1 becomes the main light. Records 2 and 3 are the ones dropped.
        c.lights = {Directional(2.0f), Directional(1.5f, kLightRenderModeAuto, 1), Point(1.0f), Point(0.5f)};
        cases.push_back(c);
    }
    {
        ForwardLightCase c{"vertex-lit, twelve lights", false, {}, Range(0, 12), kPerObjectVertexLit, 4, -1, {},
                           Range(0, 8), 1.0f, 1.0f, {}, false};
        // Scores run from 1.0 down to 0.45 in steps of 0.05. Such gaps would fade in a base pass,
        // yet both fades must stay 1 here, and the per-pixel limit of 4 must have no effect.
        for (int i = 0; i < 12; ++i)
            c.lights.push_back(Point(1.0f - 0.05f * static_cast<float>(i)));
        cases.push_back(c);
    }
    return cases;
}
}  // namespace

// Adds an ambient probe and table-driven light creation to the shared forward light fixture.
class Lights_PerObjectLights : public ForwardLightTest
{
protected:
    void SetUp() override
    {
        ForwardLightTest::SetUp();
        m_Probes.ambientProbe.SetZero();
        // Indices 0, 9 and 18 are nine coefficients apart, one for each colour channel of an L2
        // probe. The unequal values make a mixed-up channel show.
        m_Probes.ambientProbe[0] = 0.25f;
        m_Probes.ambientProbe[9] = 0.5f;
        m_Probes.ambientProbe[18] = 0.75f;
    }

    // Lights at x = 1, 2, ... with distinct colours.
    void MakeActiveLights(const std::vector<ForwardLightSpec>& specs, bool hasMainLight)
    {
        for (size_t i = 0; i < specs.size(); ++i)
        {
            // k is the record index plus one. It sets both the position and the red value, so a
            // published vertex slot can be traced back to its light by either.
            const float k = static_cast<float>(i + 1);
            Light* light = MakeForwardLight(specs[i].type, Vector3f(k, 0.0f, 0.0f),
                                            ColorRGBAf(0.05f * k, 0.5f, 0.25f, 1.0f), specs[i].renderMode);
            // Records are appended, so spec i becomes record i only if m_Active was empty before
            // the call.
            AddActive(light, specs[i].bakeKind);
        }
        // Only the flag is set. When it is true, the caller has to put a directional light in spec
        // 0, since record 0 is the one considered.
        m_Active.hasMainLight = hasMainLight;
    }

    // Keeps the order of `indices` and looks up each score by record index, so list and specs
    // cannot disagree about a score.
    std::vector<ObjectLightEntry> ListOf(const std::vector<int>& indices, const std::vector<ForwardLightSpec>& specs)
    {
        std::vector<ObjectLightEntry> list;
        for (int index : indices)
            list.push_back(ObjectLightEntry{static_cast<uint32_t>(index), specs[index].score});
        return list;
    }
};

TEST_F(Lights_PerObjectLights, LightSetsPerObjectReachTheBlockAndTheBasePass)
{
    const TextureBindingInfo noTexture{};
    for (const ForwardLightCase& c : ForwardLightCases())
    {
        SCOPED_TRACE(c.name);
        // All cases share one fixture. Without this, the next case's lights would follow the
        // previous ones and every expected record index would be off.
        ReleaseActiveLights(m_Active);
        MakeActiveLights(c.lights, c.hasMainLight);
        const RenderNode node = MakeLitNode(Vector3f(0.0f, 0.0f, 0.0f));
        const PerObjectLights& block = Build(ListOf(c.list, c.lights), node, c.bits, c.maxPixelLights);

        EXPECT_EQ(IndexOf(block.mainLight), c.mainLight);
        EXPECT_EQ(PixelIndices(block), c.pixel);
        EXPECT_EQ(VertexIndices(block), c.vertex);
        EXPECT_FLOAT_EQ(block.lastPixelLightFade, c.lastPixelFade);
        EXPECT_FLOAT_EQ(block.lastVertexLightFade, c.lastVertexFade);
        // The context has no light probes in this test, so nothing can darken the main light.
        EXPECT_EQ(block.mainLightOcclusion, 1.0f);
        // The buffer holds this one block and nothing more, so GetSize has to cover the header and
        // all references exactly.
        EXPECT_EQ(m_Buffer.size(), block.GetSize());
        if ((c.bits & kPerObjectVertexLit) != 0)
            EXPECT_EQ(block.sh, SphericalHarmonicsL2()) << "vertex-lit: the SH is zero";
        else if (c.shBeyondAmbient)
            EXPECT_NE(block.sh, m_Probes.ambientProbe);
        else
            EXPECT_EQ(block.sh, m_Probes.ambientProbe);

        // Published: every keyword and value starts set, so that clearing
        // shows.
        m_Pass.keywords.Reset();
        for (ShaderKeyword keyword : {kKeywordDirectionalCookie, kKeywordVertexLightOn})
            m_Pass.keywords.Enable(keyword);
        // No light here produces a vector of nines, so a value the setup fails to write is told
        // apart from one it writes as zero.
        Builtins().SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
        Builtins().SetVectorParam(kShaderVecLightColor0, Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
        if ((c.bits & kPerObjectVertexLit) != 0)
        {
            SetupVertexLitLights(block.vertexLightCount, block.GetVertexLights(), m_Pass);
            // The first component is the light count, 8 for the one vertex-lit case.
            EXPECT_EQ(Builtins().GetVectorParam(kShaderVecQuarnVertexLightParams),
                      Vector4f(static_cast<float>(c.vertex.size()), 0.0f, 1.0f, 0.0f));
            // The cookie keyword enabled above must be gone, and POINT is the only light type
            // because all twelve lights are point lights.
            EXPECT_EQ(m_Pass.keywords.ToString(), "POINT VERTEXLIGHT_ON") << "light types only";
            // Reads eight entries of c.vertex, so a vertex-lit case with fewer lights would need a
            // different bound.
            for (int i = 0; i < 8; ++i)
            {
                const Vector4f& colour = m_Active.lights[c.vertex[i]].lightData->m_ShaderConstants.color;
                // The colours arrive unscaled with w = 1, as no fade applies in this pass.
                EXPECT_EQ(Builtins().GetVectorParam(static_cast<BuiltinVectorParam>(kShaderVecQuarnLightColor0 + i)),
                          Vector4f(colour.x, colour.y, colour.z, 1.0f));
            }
            continue;
        }
        SetupBasePassLights(block, m_Pass, noTexture, noTexture);
        // The keyword was enabled beforehand, so a case without vertex lights proves that the
        // setup turns it off.
        EXPECT_EQ(m_Pass.keywords.IsEnabled(kKeywordVertexLightOn), !c.vertex.empty());
        const Vector4f posX = Builtins().GetVectorParam(kShaderVecQuarn4LightPosX0);
        // Runs over the listed weights and not over the vertex lights: a case that lists fewer
        // weights than lights leaves the remaining slots unchecked.
        for (size_t i = 0; i < c.vertexWeights.size(); ++i)
        {
            const SharedLightData& light = *m_Active.lights[c.vertex[i]].lightData;
            EXPECT_EQ(posX[static_cast<int>(i)], light.GetPosition().x) << "slot " << i;
            const Vector4f colour =
                Builtins().GetVectorParam(static_cast<BuiltinVectorParam>(kShaderVecQuarnLightColor0 + i));
            // The block stores fades, not scaled colours. The weight, including 1 - t for a
            // repeated per-pixel light, is applied only when the base pass publishes its colours.
            EXPECT_FLOAT_EQ(colour.x, light.m_ShaderConstants.color.x * c.vertexWeights[i]) << "slot " << i;
            EXPECT_FLOAT_EQ(colour.y, 0.5f * c.vertexWeights[i]) << "slot " << i;
        }
        if (c.mainLight >= 0)
        {
            const SharedLightData& main = *m_Active.lights[c.mainLight].lightData;
            // The light is unrotated and faces +z, so the vector towards it is -z; w = 0 marks a
            // direction and not a position.
            EXPECT_EQ(Builtins().GetVectorParam(kShaderVecWorldSpaceLightPos0), Vector4f(0.0f, 0.0f, -1.0f, 0.0f));
            EXPECT_EQ(Builtins().GetVectorParam(kShaderVecLightColor0), main.m_ShaderConstants.color);
            EXPECT_TRUE(m_Pass.keywords.IsEnabled(kKeywordDirectional));
            EXPECT_FALSE(m_Pass.keywords.IsEnabled(kKeywordDirectionalCookie));
        }
        else
        {
            // Without a main light the vectors are overwritten with zeros, so no light from an
            // earlier draw lingers, but the light keywords are not touched.
            EXPECT_EQ(Builtins().GetVectorParam(kShaderVecWorldSpaceLightPos0), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            EXPECT_EQ(Builtins().GetVectorParam(kShaderVecLightColor0), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            EXPECT_TRUE(m_Pass.keywords.IsEnabled(kKeywordDirectionalCookie)) << "keywords left as they were";
        }
    }
}

TEST_F(Lights_PerObjectLights, MinorLightsGoIntoTheSHInListOrder)
{
    // Record 0 the main light; limit 1: the first point light is per-pixel
    // (and fades a little into the first vertex slot, pushing the fourth
    // vertex light out), four vertex lights, then a fifth point light and a
    // second directional light into the SH.
    const std::vector<ForwardLightSpec> specs = {Directional(10.0f), Point(0.9f), Point(0.8f), Point(0.7f),
                                                 Point(0.6f),        Point(0.5f), Point(0.4f), Directional(0.3f)};
    MakeActiveLights(specs, true);
    const RenderNode node = MakeLitNode(Vector3f(0.0f, 0.0f, 0.0f));
    const PerObjectLights& block = Build(ListOf(Range(0, 8), specs), node, 0, 1);
    EXPECT_EQ(PixelIndices(block), std::vector<int>{1});
    EXPECT_EQ(VertexIndices(block), (std::vector<int>{1, 2, 3, 4}));
    // The score before the per-pixel light is the main light's 10.0, so t = 0.1 / 9.201, about
    // 0.011. Record 1 therefore leaves nearly all its weight, about 0.989, to its vertex copy.
    EXPECT_FLOAT_EQ(block.lastPixelLightFade, Fade(10.0f, 0.9f, 0.8f));

    // The comparison is exact and float addition depends on order, so the lights are added as the
    // list has them, after the ambient probe. Record 5, pushed out of the vertex lights, must not
    // appear in the sum.
    SphericalHarmonicsL2 expected = m_Probes.ambientProbe;
    AddLightToSH(node.rendererData.worldAABB, *m_Active.lights[6].lightData, expected, 1.0f);
    AddLightToSH(node.rendererData.worldAABB, *m_Active.lights[7].lightData, expected, 1.0f);
    EXPECT_EQ(block.sh, expected);

    // The main light alone: nothing of the list is looked at, no fades.
    const PerObjectLights& mainOnly = Build(ListOf(Range(0, 8), specs), node, kPerObjectMainLightOnly, 1);
    EXPECT_EQ(IndexOf(mainOnly.mainLight), 0);
    EXPECT_EQ(mainOnly.pixelLightCount + mainOnly.vertexLightCount, 0);
    // Lights that are skipped in this mode are not folded into the SH either.
    EXPECT_EQ(mainOnly.sh, m_Probes.ambientProbe);
    // No per-pixel lights in the pass: the point light joins the vertex
    // lights.
    const PerObjectLights& noPixel = Build(ListOf(Range(0, 8), specs), node, kPerObjectNoPixelLights, 1);
    EXPECT_EQ(noPixel.pixelLightCount, 0);
    // The indices match those of the first block for another reason: record 1 is now an ordinary
    // vertex light and not the faded copy of a per-pixel one.
    EXPECT_EQ(VertexIndices(noPixel), (std::vector<int>{1, 2, 3, 4}));
}

// Vertex slots hold only point and spot lights, so a fading directional light needs another place
// for its remainder.
TEST_F(Lights_PerObjectLights, AFadedDirectionalLightGoesIntoTheSHAndLeavesTheVertexLightsWhole)
{
    // Limit 2: the second per-pixel light is directional; its complement
    // goes into the SH, and the first vertex light (another light) keeps
    // its full colour.
    const std::vector<ForwardLightSpec> specs = {Directional(20.0f), Point(0.95f), Directional(0.9f), Point(0.85f),
                                                 Point(0.8f)};
    MakeActiveLights(specs, true);
    const RenderNode node = MakeLitNode(Vector3f(0.0f, 0.0f, 0.0f));
    const PerObjectLights& block = Build(ListOf(Range(0, 5), specs), node, 0, 2);
    EXPECT_EQ(PixelIndices(block), (std::vector<int>{1, 2}));
    EXPECT_EQ(VertexIndices(block), (std::vector<int>{3, 4}));
    // t = 0.05 / 0.101, about 0.495, so about 0.505 of the directional light goes into the SH.
    const float t = Fade(0.95f, 0.9f, 0.85f);
    EXPECT_FLOAT_EQ(block.lastPixelLightFade, t);
    SphericalHarmonicsL2 expected = m_Probes.ambientProbe;
    AddLightToSH(node.rendererData.worldAABB, *m_Active.lights[2].lightData, expected, 1.0f - t);
    EXPECT_EQ(block.sh, expected);

    SetupBasePassLights(block, m_Pass, TextureBindingInfo{}, TextureBindingInfo{});
    // Slot 0 belongs to record 3. If the setup scaled the first vertex light by 1 - t merely
    // because a pixel fade exists, this colour would come out at about half.
    EXPECT_EQ(Builtins().GetVectorParam(kShaderVecQuarnLightColor0),
              m_Active.lights[3].lightData->m_ShaderConstants.color);
    // Only two vertex lights exist, so slot 2 has to be cleared and not left with an earlier
    // colour.
    EXPECT_EQ(Builtins().GetVectorParam(kShaderVecQuarnLightColor2), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(Lights_PerObjectLights, ExcludedLightsAreFilteredExceptForVertexLitPasses)
{
    const std::vector<ForwardLightSpec> specs = {Point(0.9f), Point(0.8f), Point(0.7f)};
    MakeActiveLights(specs, false);
    // Record 0 has the best score, so with a limit of 1 the single per-pixel slot shows at once
    // whether it was filtered.
    m_Active.lights[0].excluded = 1;
    const RenderNode node = MakeLitNode(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(PixelIndices(Build(ListOf(Range(0, 3), specs), node, 0, 1, true)), std::vector<int>{1});
    EXPECT_EQ(PixelIndices(Build(ListOf(Range(0, 3), specs), node, 0, 1, false)), std::vector<int>{0});
    // The filter is requested here too; the vertex-lit bit overrides it and the excluded light
    // stays.
    EXPECT_EQ(VertexIndices(Build(ListOf(Range(0, 3), specs), node, kPerObjectVertexLit, 1, true)),
              (std::vector<int>{0, 1, 2}));
}

TEST_F(Lights_PerObjectLights, BlocksFollowOneAnotherInTheBuffer)
{
    const std::vector<ForwardLightSpec> specs = {Point(0.9f), Point(0.8f), Point(0.7f)};
    MakeActiveLights(specs, false);
    const RenderNode node = MakeLitNode(Vector3f(0.0f, 0.0f, 0.0f));
    const std::vector<ObjectLightEntry> list = ListOf(Range(0, 3), specs);
    PerObjectLightSettings settings{PerObjectLightSettings::MakeFlags(0, 1), &m_Probes};
    std::vector<size_t> offsets;
    for (int i = 0; i < 50; ++i)
    {
        // Offsets are kept instead of references because growing the buffer may move its data.
        offsets.push_back(m_Buffer.size());
        // Called directly with m_Buffer, since this test needs blocks to pile up. i % 4 cycles
        // through lists of 0 to 3 lights, so blocks of different sizes follow one another.
        BuildPerObjectLights(m_Buffer, list.data(), static_cast<uint32_t>(i % 4), m_Active, node, false, settings);
    }
    size_t offset = 0;
    for (int i = 0; i < 50; ++i)
    {
        // A wrong offset would make the next read interpret unrelated bytes as a header, so the
        // test stops here instead of going on.
        ASSERT_EQ(offset, offsets[i]);
        const PerObjectLights& block = GetPerObjectLightsAt(m_Buffer, offset);
        const int n = i % 4;
        EXPECT_EQ(block.pixelLightCount, n > 0 ? 1 : 0);
        // With three lights the block has one per-pixel and two vertex lights. The per-pixel light
        // is first in the list, with no score before it, and is not repeated as a vertex light.
        EXPECT_EQ(block.vertexLightCount, n > 1 ? n - 1 : 0);
        if (n > 0)
        {
            EXPECT_EQ(IndexOf(block.GetPixelLights()[0]), 0);
        }
        offset += block.GetSize();
    }
    // Walking by GetSize has to end exactly at the end of the buffer, with no gap or padding after
    // the last block.
    EXPECT_EQ(offset, m_Buffer.size());
}

TEST_F(Lights_PerObjectLights, ProbeLitObjectsTakeTheirSHAndOcclusionFromTheProbes)
{
    Light* sun = MakeForwardLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // The same index is stored in the probes' occlusion below; this is how a probe's occlusion
    // value is matched to the main light.
    sun->GetWritableLightData().m_BakedIndex = 3;
    AddActive(sun, 1);
    m_Active.hasMainLight = true;

    LightProbeData data;
    // The node is given its cell and weights directly, so the four probes can share one position.
    data.m_Positions.resize_initialized(4, Vector3f(0.0f, 0.0f, 0.0f));
    Tetrahedron cell;
    for (int i = 0; i < 4; ++i)
        cell.indices[i] = i;
    data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
    dynamic_array<SphericalHarmonicsL2> baked(kMemTempAlloc);
    dynamic_array<LightProbeOcclusion> occlusion(kMemTempAlloc);
    for (int i = 0; i < 4; ++i)
    {
        SphericalHarmonicsL2 probe;
        // The first coefficients are 1, 2, 3 and 4, so a wrong probe or weight changes the sum;
        // with the weights below it is 0.1 + 0.4 + 0.9 + 1.6 = 3.0.
        probe[0] = static_cast<float>(i + 1);
        baked.push_back(probe);
        LightProbeOcclusion o;
        // The fourth probe stores light 7 instead of the sun's 3, so it has no occlusion value for
        // the sun.
        o.m_BakedLightIndex[0] = i == 3 ? 7 : 3;
        o.m_Occlusion[0] = 0.5f;
        occlusion.push_back(o);
    }
    // The context only points at these locals, so they have to stay alive through every Build
    // below.
    m_Probes.probes = &data;
    m_Probes.bakedCoefficients = &baked;
    m_Probes.bakedOcclusion = &occlusion;
    // Tetrahedra are needed for the blended sample and probes for the explicit index, so both bits
    // are set.
    m_Probes.flags = LightProbeContext::kProbesPresent | LightProbeContext::kTetrahedraPresent;

    RenderNode node = MakeLitNode(Vector3f(0.0f, 0.0f, 0.0f));
    node.rendererData.SetFlagField(kLightProbeUsageMask, kLightProbeUsageShift, kLightProbeUsageBlendProbes);
    node.lightProbeSample.tetrahedronIndex = 0;
    const float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::copy(weights, weights + 4, node.lightProbeSample.weights);
    const std::vector<ObjectLightEntry> list = {{0u, 10.0f}};

    const PerObjectLights& blended = Build(list, node, 0, 4);
    EXPECT_EQ(IndexOf(blended.mainLight), 0);
    SphericalHarmonicsL2 expected;
    for (int i = 0; i < 4; ++i)
        expected.AddWeighted(baked[i], weights[i]);
    EXPECT_EQ(blended.sh, expected) << "probe lighting instead of the ambient probe";
    // The sum is 0.05 + 0.1 + 0.15 + 0.4 = 0.7. Skipping the fourth probe instead of counting it
    // as 1 would give 0.3.
    EXPECT_FLOAT_EQ(blended.mainLightOcclusion, 0.1f * 0.5f + 0.2f * 0.5f + 0.3f * 0.5f + 0.4f * 1.0f)
        << "the probe that stores another light counts as unshadowed";

    // An explicit probe index (the custom sample): that probe alone.
    RenderNode explicitProbe = node;
    explicitProbe.rendererData.SetFlag(kCustomProbeSampleBit, true);
    // With the custom-sample bit set, this field holds a probe index and not a tetrahedron index,
    // and the weights play no part.
    explicitProbe.lightProbeSample.tetrahedronIndex = 2;
    const PerObjectLights& single = Build(list, explicitProbe, 0, 4);
    EXPECT_EQ(single.sh, baked[2]);
    EXPECT_EQ(single.mainLightOcclusion, 0.5f);

    // A proxy volume supplies the lighting: zero SH, no occlusion.
    RenderNode volume = node;
    volume.rendererData.SetFlagField(kLightProbeUsageMask, kLightProbeUsageShift, kLightProbeUsageProxyVolume);
    const PerObjectLights& proxy = Build(list, volume, 0, 4);
    EXPECT_EQ(proxy.sh, SphericalHarmonicsL2());
    EXPECT_EQ(proxy.mainLightOcclusion, 1.0f);

    // Lightmapped objects and probes off: the ambient probe.
    RenderNode lightmapped = node;
    // Index 0 is below 0xFFFE, so the node itself counts as lightmapped and its probe usage is
    // ignored, although no lightmapped bit is passed in the settings.
    lightmapped.rendererData.lightmapIndex = 0;
    EXPECT_EQ(Build(list, lightmapped, 0, 4).sh, m_Probes.ambientProbe);
    // Changed last because it alters the shared context, which the builds above depend on.
    m_Probes.flags = 0;
    EXPECT_EQ(Build(list, node, 0, 4).sh, m_Probes.ambientProbe) << "no tetrahedra: probes unused";
}

TEST_F(Lights_PerObjectLights, LightsIntoTheSHAsTheObjectSeesThem)
{
    Light* sun = MakeForwardLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    const AABB small(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    SphericalHarmonicsL2 sh;
    AddLightToSH(small, sun->GetLightData(), sh, 0.5f);
    SphericalHarmonicsL2 expected;
    const Vector4f& linear = sun->GetLightData().m_LinearColor;
    // The weight scales the linear colour, not the colour the light was created with.
    expected.AddDirectionalLight(Vector3f(0.0f, 0.0f, -1.0f),
                                 ColorRGBAf(linear.x * 0.5f, linear.y * 0.5f, linear.z * 0.5f, 0.5f));
    EXPECT_EQ(sh, expected) << "from the negated forward axis";

    // A point light of range 2 three units above an object whose extent
    // (length^2 12) exceeds the range: 1 / (12 x 25 / 4 + 1) x 4 / 12.
    Light* point = MakeForwardLight(kLightPoint, Vector3f(0.0f, 3.0f, 0.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    point->GetWritableLightData().m_Range = 2.0f;
    point->UpdateAfterChange();
    const AABB large(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 2.0f, 2.0f));
    sh.SetZero();
    AddLightToSH(large, point->GetLightData(), sh, 1.0f);
    expected.SetZero();
    // The squared extent is 4 + 4 + 4 = 12 and the squared distance 9, so 12 is used. The
    // attenuation is 1 / (12 x 25 / 4 + 1) = 1 / 76, and the scale of 4 / 12 makes it 1 / 228.
    const float attenuation = 1.0f / 228.0f;
    expected.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(attenuation, attenuation, attenuation, 1.0f));
    // The closed form rounds differently from the step-by-step computation, so this check allows a
    // tolerance where the directional one is exact.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_NEAR(sh[i], expected[i], 1e-7f) << i;

    // A light at the object's centre has no direction: only the constant
    // coefficients.
    const AABB atLight(Vector3f(0.0f, 3.0f, 0.0f), Vector3f(0.1f, 0.1f, 0.1f));
    sh.SetZero();
    AddLightToSH(atLight, point->GetLightData(), sh, 1.0f);
    EXPECT_GT(sh[0], 0.0f);
    // Coefficients 1 and 3 depend on direction. Exact zeros also rule out a NaN from normalising a
    // zero vector, since NaN compares unequal to everything.
    EXPECT_EQ(sh[1], 0.0f);
    EXPECT_EQ(sh[3], 0.0f);
}

TEST(Lights_LightAttenuation, CurvesBiasesAndSizeTests)
{
    EXPECT_EQ(LightAttenuation(0.0f), 1.0f);
    // 1 + 25 x 0.2 = 6; x is below 0.64, so no ramp applies.
    EXPECT_EQ(LightAttenuation(0.2f), 1.0f / 6.0f);
    EXPECT_EQ(LightAttenuation(1.0f), 0.0f) << "the ramp reaches 0 at the range";
    EXPECT_EQ(LightAttenuation(1.5f), 0.0f);
    // The ramp factor is (1 - 0.82) / (1 - 0.64) = 0.18 / 0.36 = 0.5.
    const float x = 0.82f;
    EXPECT_NEAR(LightAttenuation(x), 1.0f / (1.0f + 25.0f * x) * 0.5f, 1e-7f) << "halfway down the ramp";
    EXPECT_EQ(LightAttenuation(0.64000005f), 1.0f / (1.0f + 25.0f * 0.64000005f)) << "the ramp starts at 1";

    const Vector4f lanes = LightAttenuation4(Vector4f(0.0f, 4.0f, 25.0f, 1.0f), Vector4f(100.0f, 100.0f, 25.0f, 0.25f));
    // The second lane is 25 / 100 x 4 = 1, giving 1 / 2. The third lies exactly at its range and
    // still gives 1 / 26, where LightAttenuation returns 0: the lane version has no ramp.
    EXPECT_EQ(lanes, Vector4f(1.0f, 0.5f, 1.0f / 26.0f, 1.0f / 101.0f));

    EXPECT_EQ(GetRenderModeScoreBias(kLightRenderModeAuto), 0.0f);
    EXPECT_EQ(GetRenderModeScoreBias(kLightRenderModeImportant), 1000.0f);
    EXPECT_EQ(GetRenderModeScoreBias(kLightRenderModeNotImportant), -1000.0f);
    EXPECT_EQ(GetRenderModeScoreBias(5), 0.0f);

    struct SizeCase
    {
        int32_t type;
        float range;
        float spotAngle;
        bool influential;
    };
    // Values exactly at a threshold pass. A spot light must meet both limits, so each is tried
    // just below on its own, while directional and area lights pass even with zeros.
    const SizeCase sizes[] = {
        {kLightPoint, 1e-8f, 30.0f, true},  {kLightPoint, 0.0f, 30.0f, false},
        {kLightSpot, 0.001f, 0.001f, true}, {kLightSpot, 0.0009f, 30.0f, false},
        {kLightSpot, 10.0f, 0.0009f, false}, {kLightDirectional, 0.0f, 0.0f, true},
        {kLightArea, 0.0f, 0.0f, true},
    };
    // One object serves all rows, because each row overwrites the three fields it varies. It was
    // created by hand, so the test releases it at the end.
    SharedLightData* light = SharedLightData::Create();
    for (const SizeCase& c : sizes)
    {
        light->m_Type = c.type;
        light->m_Range = c.range;
        light->m_SpotAngle = c.spotAngle;
        EXPECT_EQ(IsLightInfluential(*light), c.influential) << c.type << " " << c.range << " " << c.spotAngle;
    }
    light->Release();
}
