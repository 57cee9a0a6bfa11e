#include "Runtime/Camera/RenderLoops/ShadowMaps.h"

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

namespace
{
TEST(RenderLoops_ShadowMapSize, ByLightKindAndCoverage)
{
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t custom;
        int32_t shift;
        float pixelWidth, pixelHeight, rectWidth, rectHeight;
        bool big;
        int32_t maxRT;
        int32_t expected;
    };
    const Case cases[] = {
        {"spot on half of 1024 x 768", kLightSpot, -1, 0, 1024, 768, 0.5f, 0.5f, false, 8192, 1024},
        {"the same with big memory", kLightSpot, -1, 0, 1024, 768, 0.5f, 0.5f, true, 8192, 1024},
        {"spot on all of 1024 x 768, big memory", kLightSpot, -1, 0, 1024, 768, 1.0f, 1.0f, true, 8192, 2048},
        {"spot, custom 1000", kLightSpot, 1000, 2, 1024, 768, 0.1f, 0.1f, false, 8192, 1024},
        {"spot, tiny", kLightSpot, -1, 3, 1024, 768, 0.001f, 0.001f, false, 8192, 16},
        {"directional on 2048 x 1536", kLightDirectional, -1, 0, 2048, 1536, 1, 1, false, 8192, 2048},
        {"directional, big memory", kLightDirectional, -1, 0, 2048, 1536, 1, 1, true, 8192, 4096},
        {"directional, device cap", kLightDirectional, -1, 0, 2048, 1536, 1, 1, true, 1024, 1024},
        {"directional, small screen, shift 3", kLightDirectional, -1, 3, 16, 16, 1, 1, false, 8192, 32},
        {"point on a quarter", kLightPoint, -1, 0, 1024, 768, 0.25f, 0.25f, false, 8192, 256},
        {"point, big", kLightPoint, -1, 0, 4096, 4096, 1, 1, true, 8192, 1024},
        {"area", kLightArea, 4096, 0, 1024, 768, 1, 1, true, 8192, 128},
    };
    for (const Case& c : cases)
    {
        ShadowMapSizeInputs in{c.type, c.custom, c.shift, c.pixelWidth, c.pixelHeight, c.rectWidth, c.rectHeight,
                               c.big, c.maxRT, 2048};
        EXPECT_EQ(CalculateShadowMapSize(in), c.expected) << c.name;
    }
    EXPECT_EQ(NextShadowMapPowerOfTwo(7782), 8192u) << "2048 x 3.8";
    EXPECT_EQ(NextShadowMapPowerOfTwo(1024), 1024u);
    EXPECT_EQ(GetShadowResolutionShift(-1, 3), 0);
    EXPECT_EQ(GetShadowResolutionShift(1, 3), 2);
}

TEST(RenderLoops_ShadowMapBudget, HalvesToTheBudgetAndStopsAtTenTexels)
{
    struct Case
    {
        const char* name;
        int32_t size;
        float videoMB;
        double usedMB;
        int32_t expected;
        bool noFreeMemory;
    };
    const Case cases[] = {
        // 4096^2 x 4 bytes = 64 MB; 30 % of 256 MB = 76.8 MB: kept.
        {"fits", 4096, 256.0f, 0.0, 4096, false},
        // 30 % of 100 MB = 30 MB: 64 -> 16 MB at 2048.
        {"halved once", 4096, 100.0f, 0.0, 2048, false},
        {"used memory counts", 4096, 256.0f, 230.0, 1024, false},
        {"no memory: the 10-texel stop", 4096, 0.0f, 0.0, 8, false},
        {"more used than there is", 4096, 256.0f, 300.0, 8, true},
        {"already small", 16, 0.0f, 0.0, 8, false},
    };
    for (const Case& c : cases)
    {
        int32_t width = c.size, height = c.size;
        bool noFree = false;
        ApplyShadowMapBudget(width, height, false, c.videoMB, c.usedMB, noFree);
        EXPECT_EQ(width, c.expected) << c.name;
        EXPECT_EQ(height, c.expected) << c.name;
        EXPECT_EQ(noFree, c.noFreeMemory) << c.name;
    }
}

TEST(RenderLoops_ShadowMapCommands, SplitTable)
{
    struct Case
    {
        bool point;
        bool graphicsJobs;
        uint32_t workers;
        uint32_t casters;
        int32_t expected;
    };
    const Case cases[] = {
        {true, true, 4, 300, 2},    {true, true, 4, 400, 3},  {true, true, 8, 800, 6}, {true, true, 8, 200, 1},
        {true, false, 8, 800, 1},   {false, true, 4, 0, 1},   {false, true, 4, 127, 1}, {false, true, 4, 128, 2},
        {false, true, 4, 10000, 4}, {false, false, 4, 10000, 1},
        // No workers with graphics jobs: still one command, never none.
        {false, true, 0, 10000, 1}, {true, true, 0, 10000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetShadowMapCommandCount(c.point, c.graphicsJobs, c.workers, c.casters), c.expected)
            << c.point << " " << c.graphicsJobs << " " << c.workers << " " << c.casters;
    int32_t first = 0, last = 0;
    GetShadowMapCommandFaces(0, 2, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    GetShadowMapCommandFaces(1, 2, first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 5);
}

TEST(RenderLoops_ShadowCasterSortKey, Bits)
{
    EXPECT_EQ(MakeShadowCasterSortKey(1.0f, 0, 0, false, 0, false), 16383u);
    EXPECT_EQ(MakeShadowCasterSortKey(2.0f, 0, 0, false, 0, false), 16383u) << "depth clamped";
    EXPECT_EQ(MakeShadowCasterSortKey(-1.0f, 0, 0, false, 0, false), 0u);
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0x1FF, 0, false, 0, false), uint64_t(0xFF) << 15);
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0, 0x12345, false, 0, false), uint64_t(0x2345) << 23);
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0, 0, true, 0, false), uint64_t(1) << 39);
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0, 0, false, 0xFFFFFFFF, false), uint64_t(0x7FFFFF) << 40);
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0, 0, false, 0, true), uint64_t(1) << 63);
    // Material before depth: a far caster of a lower material sorts first.
    EXPECT_LT(MakeShadowCasterSortKey(0.9f, 0, 0, false, 1, false), MakeShadowCasterSortKey(0.1f, 0, 0, false, 2, false));
}

class RenderLoops_ShadowMatrices : public ::testing::Test
{
protected:
    RecordingGfxDevice m_Device;
    ScopedGlobalGfxDevice m_Scope{m_Device};
};

TEST_F(RenderLoops_ShadowMatrices, PublishesMatricesOneToThreeAndTheCascadeKeyword)
{
    Matrix4x4f matrices[4];
    for (int i = 0; i < 4; ++i)
    {
        matrices[i].SetScale(Vector3f(static_cast<float>(i + 1), 1.0f, 1.0f));
        matrices[i].Get(0, 3) = static_cast<float>(i);
    }
    const float splits[5] = {1.0f, 11.0f, 26.0f, 51.0f, 101.0f};
    const Vector4f spheres[4] = {Vector4f(0, 0, 1, 4), Vector4f(0, 0, 2, 9), Vector4f(0, 0, 3, 16), Vector4f(0, 0, 4, 25)};
    ShaderPassContext context(kMemTempAlloc);
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    const Matrix4x4f before = builtins.GetMatrixParam(kShaderMatQuarnWorldToShadow0);
    SetShadowMatrices(matrices, 4, splits, spheres, context);
    EXPECT_TRUE(CompareApproximately(builtins.GetMatrixParam(kShaderMatQuarnWorldToShadow0), before, 0.0f))
        << "matrix 0 is not written here";
    EXPECT_TRUE(CompareApproximately(builtins.GetMatrixParam(kShaderMatQuarnWorldToShadow2), matrices[2], 0.0f));
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecLightSplitsNear).y, 11.0f);
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecLightSplitsFar).w, 101.0f);
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecQuarnShadowSplitSqRadii).z, 16.0f);
    EXPECT_NEAR(builtins.GetVectorParam(kShaderVecQuarnShadowCascadeScales).w, 1.0f / 4.0f, 1e-5f);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsSingleCascade));
    SetShadowMatrices(matrices, 1, splits, spheres, context);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsSingleCascade));
}
}  // namespace

namespace
{
class RenderLoops_ShadowMapEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        TempRenderTexturePool::Create();
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        TempRenderTexturePool::Destroy();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
    }

    RecordingGfxDevice m_Device;
    ScopedGlobalGfxDevice m_Scope{m_Device};
    bool m_CreatedContext = false;
};

TEST_F(RenderLoops_ShadowMapEvents, StartRunsBeforeTheCastersAndEndAppliesOnlyItsProperties)
{
    SharedLightData* light = SharedLightData::Create();
    light->Reset();
    light->m_Type = kLightSpot;
    // Each buffer clears to a colour of its own and sets a value.
    RenderingCommandBuffer* start = new RenderingCommandBuffer();
    RenderingCommandBuffer* end = new RenderingCommandBuffer();
    {
        CommandBufferRecorder recorder(*start);
        recorder.Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        recorder.SetFloat(FastPropertyName("_MapStart").index, 1.0f);
    }
    {
        CommandBufferRecorder recorder(*end);
        recorder.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        recorder.SetFloat(FastPropertyName("_MapEnd").index, 2.0f);
    }
    end->runsAtShadowMapEnd = true;
    light->m_CommandBuffers[kLightEventShadowMapStart].push_back(start);
    light->m_CommandBuffers[kLightEventShadowMapEnd].push_back(end);

    ShadowMapJobHeader* header =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16)) ShadowMapJobHeader(*light);
    header->width = header->height = 32;
    header->format = kRTFormatDepth;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    m_Device.ClearCalls();
    RenderTexture* map = RenderShadowMap(*header, context);
    ASSERT_NE(map, nullptr);
    std::vector<std::string> clears;
    for (const std::string& call : m_Device.GetCallTexts())
        if (call.rfind("ClearTarget(", 0) == 0)
            clears.push_back(call);
    EXPECT_EQ(clears, (std::vector<std::string>{"ClearTarget(7, (1, 1, 1, 1), 1, 0)", "ClearTarget(1, (0, 1, 0, 1), 1, 0)"}))
        << "the map's clear, the start buffer's; the end buffer clears nothing";
    const ShaderPropertySheet& g = context.properties;
    EXPECT_EQ(g.GetFloatAt(g.FindPropertyIndex(FastPropertyName("_MapStart"), kShaderPropFloat)), 1.0f);
    EXPECT_EQ(g.GetFloatAt(g.FindPropertyIndex(FastPropertyName("_MapEnd"), kShaderPropFloat)), 2.0f);

    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    GetTempRenderTexturePool()->ReleaseTempBuffer(map);
    header->Release();
    for (RenderingCommandBuffer* buffer : {start, end})
    {
        buffer->ReleaseTemporaries();
        buffer->ReleaseAndDelete();
    }
    for (int event = 0; event < kLightEventCount; ++event)
        light->m_CommandBuffers[event].clear();
    light->Release();
}
}  // namespace
