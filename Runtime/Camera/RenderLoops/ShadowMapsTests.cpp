/*
 * Checks how shadow maps are sized, split into commands, drawn and handed back, with a recording
 * graphics device taking the draw calls. The table tests call helper functions and compare what
 * they return; the fixture tests build a light and a job header by hand, run RenderShadowMap and
 * read the outcome from the recorded calls, the builtin shader values and the returned texture.
 * The device, the shader pass context, the temporary texture pool and the winding flip are global
 * state, so fixtures and tests set them up first and put them back afterwards. A finished map is
 * made inactive, given back to the pool, and then its header is released.
 */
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
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Lighting/Lights/ShadowCasterCulling.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include <memory>

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// The rows pin the stages of the size: pixels covered, a factor by light kind, rounding up to a
// power of two, the shift, and limits from above and below. A directional light on 2048 pixels
// gives 2048 x 3.8 = 7782, rounded up to 8192, which is then cut to 2048, to 4096 with big memory,
// or to 1024 when the device allows no more.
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
    // A custom size of 1000 rounds up to 1024 and ignores both the coverage and the shift of 2,
    // while an area light ignores even a custom 4096 and stays at 128. The lower limit depends on
    // the kind: the tiny spot stops at 16, and the small directional one (16 x 3.8 = 60.8, rounded
    // to 64, shifted by 3 to 8) is raised to 32.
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
    // An exact power of two has to stay as it is; rounding it up to the next one would double the
    // map.
    EXPECT_EQ(NextShadowMapPowerOfTwo(1024), 1024u);
    // A negative first argument means no shift at all; otherwise the shift is the distance between
    // the two levels, 3 - 1 = 2.
    EXPECT_EQ(GetShadowResolutionShift(-1, 3), 0);
    EXPECT_EQ(GetShadowResolutionShift(1, 3), 2);
}

// The budget is 30 % of the video memory that is still free. Both sides are halved together, so
// each step quarters the memory, until the map fits or a side has dropped below ten texels.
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
    // Used memory comes off before the 30 % is taken: 256 - 230 = 26 MB leaves 7.8 MB, so 64 MB
    // shrinks to 16 and then to 4 MB at 1024. With a budget of zero nothing fits and the side runs
    // down through 16 to 8, the first value below ten. The flag is raised only by the row whose
    // used memory exceeds the total; 0 used of 0 MB does not count.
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
        // The sizes are passed in and changed in place, so each row needs fresh variables;
        // otherwise it would start from the size the row before had been cut to.
        int32_t width = c.size, height = c.size;
        bool noFree = false;
        ApplyShadowMapBudget(width, height, false, c.videoMB, c.usedMB, noFree);
        EXPECT_EQ(width, c.expected) << c.name;
        EXPECT_EQ(height, c.expected) << c.name;
        EXPECT_EQ(noFree, c.noFreeMemory) << c.name;
    }
}

// The count depends on the light kind, on graphics jobs, on the workers and on the casters.
// Without graphics jobs it is one however many casters there are, and with them the workers are an
// upper limit: 10000 casters on 4 workers give 4 commands.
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
    // A point light is split by faces, so its counts in this table (1, 2, 3 and 6) are ones that
    // divide six evenly: 400 casters on 4 workers give 3 commands of two faces, not 4. For other
    // lights the first split comes between 127 and 128 casters. An empty caster list still yields
    // one command, since the map has to be cleared even when nothing is drawn into it.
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
    // Both ends of the face range are inclusive. Two commands share six faces as 0 to 2 and 3 to
    // 5, so a loop over the range must run up to and including the last face.
    int32_t first = 0, last = 0;
    GetShadowMapCommandFaces(0, 2, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    GetShadowMapCommandFaces(1, 2, first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 5);
}

// Each check sets one field and leaves the others zero, so the result shows where that field sits
// in the 64 bits. From low to high: depth in bits 0 to 13, then fields at 15 (8 bits), 23 (16
// bits), 39 (1 bit), 40 (23 bits) and 63 (1 bit). Higher fields outweigh all lower ones when keys
// are compared.
TEST(RenderLoops_ShadowCasterSortKey, Bits)
{
    EXPECT_EQ(MakeShadowCasterSortKey(1.0f, 0, 0, false, 0, false), 16383u);
    // Depth is clamped to the range 0 to 1 before it is scaled. Without that, 2.0 would spill into
    // the bits above the depth field and -1.0 would turn into a huge unsigned value.
    EXPECT_EQ(MakeShadowCasterSortKey(2.0f, 0, 0, false, 0, false), 16383u) << "depth clamped";
    EXPECT_EQ(MakeShadowCasterSortKey(-1.0f, 0, 0, false, 0, false), 0u);
    // Inputs wider than their field are masked, not clamped: 0x1FF keeps its low 8 bits as 0xFF,
    // and 0x12345 keeps its low 16 bits as 0x2345. Two values that differ only in the bits cut off
    // therefore share a key, which affects the order but does not disturb neighbouring fields.
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0x1FF, 0, false, 0, false), uint64_t(0xFF) << 15);
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0, 0x12345, false, 0, false), uint64_t(0x2345) << 23);
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0, 0, true, 0, false), uint64_t(1) << 39);
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0, 0, false, 0xFFFFFFFF, false), uint64_t(0x7FFFFF) << 40);
    EXPECT_EQ(MakeShadowCasterSortKey(0.0f, 0, 0, false, 0, true), uint64_t(1) << 63);
    // Material before depth: a far caster of a lower material sorts first.
    EXPECT_LT(MakeShadowCasterSortKey(0.9f, 0, 0, false, 1, false), MakeShadowCasterSortKey(0.1f, 0, 0, false, 2, false));
}

// The device is declared before the scope that makes it global, so it is constructed first and
// destroyed last, and the scope does not outlive the device it refers to.
class RenderLoops_ShadowMatrices : public ::testing::Test
{
protected:
    RecordingGfxDevice m_Device;
    ScopedGlobalGfxDevice m_Scope{m_Device};
};

// Calls SetShadowMatrices with four cascades and then with one, and reads back the builtin values
// and the keyword in the pass context.
TEST_F(RenderLoops_ShadowMatrices, PublishesMatricesOneToThreeAndTheCascadeKeyword)
{
    // Each matrix gets its own x scale (1 to 4) and its own x offset (0 to 3), so a matrix written
    // to the wrong slot cannot compare equal. The scales also feed the cascade scale check below.
    Matrix4x4f matrices[4];
    for (int i = 0; i < 4; ++i)
    {
        matrices[i].SetScale(Vector3f(static_cast<float>(i + 1), 1.0f, 1.0f));
        matrices[i].Get(0, 3) = static_cast<float>(i);
    }
    // Four cascades need five bounds: cascade i runs from splits[i] to splits[i + 1]. The near
    // vector therefore holds 1, 11, 26, 51 and the far vector 11, 26, 51, 101, which is why near.y
    // is 11 and far.w is 101.
    const float splits[5] = {1.0f, 11.0f, 26.0f, 51.0f, 101.0f};
    const Vector4f spheres[4] = {Vector4f(0, 0, 1, 4), Vector4f(0, 0, 2, 9), Vector4f(0, 0, 3, 16), Vector4f(0, 0, 4, 25)};
    ShaderPassContext context(kMemTempAlloc);
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    // Taken as a copy before the call, because the test has to show that slot 0 keeps whatever it
    // held, not that it holds some particular value.
    const Matrix4x4f before = builtins.GetMatrixParam(kShaderMatQuarnWorldToShadow0);
    SetShadowMatrices(matrices, 4, splits, spheres, context);
    EXPECT_TRUE(CompareApproximately(builtins.GetMatrixParam(kShaderMatQuarnWorldToShadow0), before, 0.0f))
        << "matrix 0 is not written here";
    EXPECT_TRUE(CompareApproximately(builtins.GetMatrixParam(kShaderMatQuarnWorldToShadow2), matrices[2], 0.0f));
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecLightSplitsNear).y, 11.0f);
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecLightSplitsFar).w, 101.0f);
    // The w of each sphere is passed on as it comes and is already the squared radius: the third
    // sphere has w = 16, and 16 is expected, not 256.
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecQuarnShadowSplitSqRadii).z, 16.0f);
    // The scale of a cascade is relative to the first one: matrix 0 scales x by 1 and matrix 3 by
    // 4, which gives 1 / 4.
    EXPECT_NEAR(builtins.GetVectorParam(kShaderVecQuarnShadowCascadeScales).w, 1.0f / 4.0f, 1e-5f);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsSingleCascade));
    // The same context is used again with a count of one, so this shows the keyword being switched
    // on by the count, after the four-cascade call left it off.
    SetShadowMatrices(matrices, 1, splits, spheres, context);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsSingleCascade));
}
}  // namespace

namespace
{
// Gives each test a global recording device, a temporary texture pool and a global pass context,
// which are what RenderShadowMap draws with.
class RenderLoops_ShadowMapEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        TempRenderTexturePool::Create();
        // This must be read before CreateGlobal, since afterwards the context exists in either
        // case. TearDown uses it to destroy the context only if this fixture brought it into
        // being, leaving one made elsewhere alone.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
    }
    void TearDown() override
    {
        // The active target may still be a texture from the pool, so it is unset before the pool
        // is destroyed.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        TempRenderTexturePool::Destroy();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
    }

    RecordingGfxDevice m_Device;
    ScopedGlobalGfxDevice m_Scope{m_Device};
    bool m_CreatedContext = false;
};

// Attaches one command buffer to each of the two shadow map events of a spot light and renders
// without casters. Since both buffers clear and set a float, the recorded clears tell which buffer
// reached the device, and the floats tell which one reached the property sheet.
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
    // This flag marks the buffer as one for the end of the map. Its clear is then expected to be
    // missing from the recorded calls while its float still arrives.
    end->runsAtShadowMapEnd = true;
    light->m_CommandBuffers[kLightEventShadowMapStart].push_back(start);
    light->m_CommandBuffers[kLightEventShadowMapEnd].push_back(end);

    // The header lives in aligned job memory through placement new and is given back with Release,
    // not with delete. The same pattern is used wherever a header is built in these tests.
    ShadowMapJobHeader* header =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16)) ShadowMapJobHeader(*light);
    header->width = header->height = 32;
    header->format = kRTFormatDepth;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    // Setup may have recorded calls of its own; dropping them here leaves only what
    // RenderShadowMap does.
    m_Device.ClearCalls();
    RenderTexture* map = RenderShadowMap(*header, context);
    ASSERT_NE(map, nullptr);
    std::vector<std::string> clears;
    // rfind with position 0 can match only at the start of the string, so this keeps the calls
    // whose text begins with the name and skips those that merely contain it.
    for (const std::string& call : m_Device.GetCallTexts())
        if (call.rfind("ClearTarget(", 0) == 0)
            clears.push_back(call);
    EXPECT_EQ(clears, (std::vector<std::string>{"ClearTarget(7, (1, 1, 1, 1), 1, 0)", "ClearTarget(1, (0, 1, 0, 1), 1, 0)"}))
        << "the map's clear, the start buffer's; the end buffer clears nothing";
    // The sheet belongs to the context handed to RenderShadowMap, so both values are visible after
    // it returns, including the one set by the end buffer.
    const ShaderPropertySheet& g = context.properties;
    EXPECT_EQ(g.GetFloatAt(g.FindPropertyIndex(FastPropertyName("_MapStart"), kShaderPropFloat)), 1.0f);
    EXPECT_EQ(g.GetFloatAt(g.FindPropertyIndex(FastPropertyName("_MapEnd"), kShaderPropFloat)), 2.0f);

    // The map came from the pool, so it is returned there and not destroyed. It is made inactive
    // first so that the device state no longer refers to a texture the pool may hand out again.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    GetTempRenderTexturePool()->ReleaseTempBuffer(map);
    header->Release();
    for (RenderingCommandBuffer* buffer : {start, end})
    {
        buffer->ReleaseTemporaries();
        buffer->ReleaseAndDelete();
    }
    // The light's lists still hold pointers to the two buffers that were just released. They are
    // emptied before the light itself is released, so it has no dangling pointers to work with.
    for (int event = 0; event < kLightEventCount; ++event)
        light->m_CommandBuffers[event].clear();
    light->Release();
}
}  // namespace

namespace
{
// Float formats are tried in a fixed order, one channel, two channels, then half floats, and -1
// reports that none will do.
TEST(RenderLoops_CubeShadowMapFormat, ByDeviceSupport)
{
    const uint32_t all = 0xFFFFFFFFu;
    // Builds a support mask in which bit n stands for format n: it starts with all bits set and
    // clears one for each format listed, so each row names only what the device lacks.
    const auto without = [](std::initializer_list<int> formats) {
        uint32_t mask = 0xFFFFFFFFu;
        for (int f : formats)
            mask &= ~(1u << f);
        return mask;
    };
    struct Case
    {
        const char* name;
        bool cubeTargets;
        bool argb32Only;
        uint32_t formats;
        int32_t expected;
    };
    // The 8-bit flag replaces the search and does not extend it: if ARGB32 cannot be rendered the
    // answer is -1, although the mask still offers the float formats. Missing cube targets also
    // give -1 whatever the mask says.
    const Case cases[] = {
        {"float distances", true, false, all, kRTFormatRFloat},
        {"no one-channel float: two channels", true, false, without({kRTFormatRFloat}), kRTFormatRGFloat},
        {"half floats last", true, false, without({kRTFormatRFloat, kRTFormatRGFloat}), kRTFormatRHalf},
        {"no float format at all", true, false, without({kRTFormatRFloat, kRTFormatRGFloat, kRTFormatRHalf}), -1},
        {"the device wants 8-bit colour", true, true, all, kRTFormatARGB32},
        {"8-bit colour it cannot render", true, true, without({kRTFormatARGB32}), -1},
        {"no cube render textures", false, false, all, -1},
    };
    for (const Case& c : cases)
    {
        ShadowMapSettings settings;
        settings.cubeRenderTextures = c.cubeTargets;
        settings.cubeShadowMapsInARGB32 = c.argb32Only;
        settings.renderTextureFormats = c.formats;
        EXPECT_EQ(ChooseCubeShadowMapFormat(settings), c.expected) << c.name;
    }
}

// Sets up a point light at (1, 2, 3) with range 4 and builds cube map headers for it. The position
// is off the origin and differs on each axis, so a view that forgot the translation or swapped two
// axes would show up.
class RenderLoops_CubeShadowMaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        TempRenderTexturePool::Create();
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        m_Light = SharedLightData::Create();
        m_Light->Reset();
        m_Light->m_Type = kLightPoint;
        // The range drives several expected numbers below: 0.04 for the near plane, 4.04 for the
        // far plane and 1 / 4 = 0.25 in the shader's position and range vector.
        m_Light->m_Range = 4.0f;
        m_Light->m_Shadows.m_Type = 1;
        m_Light->m_Shadows.m_Bias = 0.05f;
        m_Light->m_Shadows.m_NearPlane = 0.0f;
        Matrix4x4f world;
        world.SetTranslate(kLightPosition);
        m_Light->m_WorldMatrix = world;
        // The inverse of the world matrix is written by hand. The light has no rotation or scale,
        // so the negated translation is the whole inverse.
        m_Light->m_WorldToLocalMatrix.SetTranslate(kLightPosition * -1.0f);
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        TempRenderTexturePool::Destroy();
        m_Light->Release();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
    }

    // A header of a 32-texel cube with one caster node per box centre
    // (half size 0.25), its faces set up.
    ShadowMapJobHeader* MakeHeader(const std::vector<Vector3f>& casters)
    {
        ShadowMapJobHeader* header =
            new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16)) ShadowMapJobHeader(*m_Light);
        header->width = header->height = 32;
        header->format = kRTFormatRFloat;
        header->cube = true;
        // The header gets a bare pointer into this vector, so the fixture owns the nodes and they
        // outlive the header. A second call refills the vector, which means an earlier header must
        // no longer be used by then.
        m_Nodes.assign(casters.size(), RenderNode());
        for (size_t i = 0; i < casters.size(); ++i)
        {
            m_Nodes[i].rendererData.worldAABB = AABB(casters[i], Vector3f(0.25f, 0.25f, 0.25f));
            ShadowCasterDraw draw{};
            draw.nodeIndex = static_cast<uint32_t>(i);
            draw.cascadeMask = 1;
            header->draws.push_back(draw);
        }
        header->drawNodes = m_Nodes.data();
        // Runs last because it derives the six directions, views and projections from the light
        // and the header; the tests read those arrays and compare the addresses of their elements.
        SetupPointLightShadowFaces(*header);
        return header;
    }

    const Vector3f kLightPosition = Vector3f(1.0f, 2.0f, 3.0f);
    RecordingGfxDevice m_Device;
    ScopedGlobalGfxDevice m_Scope{m_Device};
    SharedLightData* m_Light = nullptr;
    std::vector<RenderNode> m_Nodes;
    bool m_CreatedContext = false;
};

// Checks the face setup by pushing known points through the matrices rather than comparing matrix
// elements, so it holds the result and not the way it was built.
TEST_F(RenderLoops_CubeShadowMaps, EachFaceHasTheTableViewAndANinetyDegreeProjectionOverTheRange)
{
    ShadowMapJobHeader* header = MakeHeader({});
    // Each face's view looks down its axis from the light: a point one unit
    // along the face direction lies straight ahead (view (0, 0, -1)).
    const Vector3f axes[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        EXPECT_TRUE(CompareApproximately(header->faceDirections[face], axes[face], 1e-6f));
        const Vector3f ahead = header->faceViews[face].MultiplyPoint3(kLightPosition + axes[face]);
        EXPECT_TRUE(CompareApproximately(ahead, Vector3f(0.0f, 0.0f, -1.0f), 1e-5f));
        // Near min(range x 0.01, 0.1) = 0.04 (the light's own near plane
        // is 0), far range x 1.01: the clip
        // depth runs from -1 to 1 between them; 45 degrees off axis is the
        // face's edge.
        const Matrix4x4f& p = header->faceProjections[face];
        // MultiplyVector4 leaves the result undivided, so the checks divide by w themselves. For
        // the edge point, x equals the distance in front of the light, which at 45 degrees has to
        // land on x / w = 1.
        const Vector4f nearPoint = p.MultiplyVector4(Vector4f(0.0f, 0.0f, -0.04f, 1.0f));
        const Vector4f farPoint = p.MultiplyVector4(Vector4f(0.0f, 0.0f, -4.04f, 1.0f));
        const Vector4f edge = p.MultiplyVector4(Vector4f(1.0f, 0.0f, -1.0f, 1.0f));
        EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-4f);
        EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-4f);
        EXPECT_NEAR(edge.x / edge.w, 1.0f, 1e-5f);
    }
    header->Release();
}

// Marks the same draws for one face after another. A caster marked for +x must read 0 again for
// -x, so each call has to write the mask of the casters it rejects as well as of those it accepts.
TEST_F(RenderLoops_CubeShadowMaps, AFaceDrawsTheCastersInsideItsSidePlanesOnly)
{
    // Casters 1.5 units along +x, -y and +z of the light, and one right
    // behind it on -z but far beyond the range (the far plane is not
    // tested, so every face that looks its way draws it).
    ShadowMapJobHeader* header =
        MakeHeader({kLightPosition + Vector3f(1.5f, 0, 0), kLightPosition + Vector3f(0, -1.5f, 0),
                    kLightPosition + Vector3f(0, 0, 1.5f), kLightPosition + Vector3f(0, 0, -40.0f)});
    // Rows are faces and columns are casters. The first caster's box spans x from 1.25 to 1.75 and
    // y from -0.25 to 0.25 relative to the light; the +y face needs y to be at least as large as x
    // in size, so the whole box lies outside it.
    const uint8_t expected[6][4] = {
        {1, 0, 0, 0},  // +x
        {0, 0, 0, 0},  // -x
        {0, 0, 0, 0},  // +y
        {0, 1, 0, 0},  // -y
        {0, 0, 1, 0},  // +z
        {0, 0, 0, 1},  // -z
    };
    for (int face = 0; face < 6; ++face)
    {
        MarkCubeFaceCasters(*header, face, header->draws.data(), static_cast<uint32_t>(header->draws.size()));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(header->draws[c].cascadeMask, expected[face][c]) << "face " << face << " caster " << c;
    }
    header->Release();
}

// Renders an empty cube and compares the whole sequence of calls, since the order matters as much
// as the calls: a clear before its target is bound would wipe the previous face.
TEST_F(RenderLoops_CubeShadowMaps, RendersSixFaceTargetsEachClearedWithItsOwnMatrices)
{
    ShadowMapJobHeader* header = MakeHeader({});
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    // The keyword is switched off and the camera position set to a value of its own before the
    // render, so the checks at the end show that both were restored and not just left at some
    // default.
    context.keywords.Disable(kKeywordShadowsCube);
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    builtins.SetVectorParam(kShaderVecWorldSpaceCameraPos, Vector4f(9.0f, 9.0f, 9.0f, 1.0f));
    m_Device.ClearCalls();
    RenderTexture* map = RenderShadowMap(*header, context);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(std::string(map->GetName()), "Shadowmap");
    EXPECT_EQ(map->GetDimension(), kTexDimCube);
    EXPECT_EQ(map->GetColorFormat(), kRTFormatRFloat);

    // Per face: its target, its clear, its projection and its view; the
    // winding flipped around all of them.
    std::vector<std::string> calls;
    for (const RecordedGfxCall& call : m_Device.GetCalls())
    {
        const std::string name = call.name;
        if (name == "BindRenderTargets")
        {
            // Cuts the face number out of the target's text: the digits start five characters
            // after the match, past "face ", and run to the next comma or closing brace.
            const std::string& text = call.arguments[0].text;
            const size_t at = text.find("face ");
            calls.push_back("target " + text.substr(at + 5, text.find_first_of(",}", at) - at - 5));
        }
        else if (name == "ClearTarget")
            calls.push_back(call.ToString());
        else if (name == "SetUserWindingFlip")
            calls.push_back(call.ToString());
        else if (name == "SetCameraProjection" || name == "SetCameraViewMatrix")
        {
            // The recorded argument is the address that was passed, so comparing it with the
            // header's arrays tells which face's matrix was used. An address outside them leaves
            // -1, which then fails the comparison with the expected list.
            int face = -1;
            for (int f = 0; f < 6; ++f)
                if (call.arguments[0].pointer == &header->faceProjections[f] ||
                    call.arguments[0].pointer == &header->faceViews[f])
                    face = f;
            calls.push_back(std::string(name == "SetCameraProjection" ? "projection " : "view ") +
                            std::to_string(face));
        }
    }
    // The flip appears once around all six faces, not once per face, and each face binds and
    // clears its target before its matrices are set.
    std::vector<std::string> expected{"SetUserWindingFlip(true)"};
    for (int face = 0; face < 6; ++face)
    {
        expected.push_back("target " + std::to_string(face));
        expected.push_back("ClearTarget(7, (1, 1, 1, 1), 1, 0)");
        expected.push_back("projection " + std::to_string(face));
        expected.push_back("view " + std::to_string(face));
    }
    expected.push_back("SetUserWindingFlip(false)");
    EXPECT_EQ(calls, expected);

    // The casters saw the light's position and 1 / range, and the light as
    // the camera; afterwards the camera position and the keyword are back.
    const Vector4f positionRange = builtins.GetVectorParam(kShaderVecLightPositionRange);
    EXPECT_EQ(positionRange, Vector4f(1.0f, 2.0f, 3.0f, 0.25f));
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecQuarnLightShadowBias), Vector4f(0.05f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(builtins.GetVectorParam(kShaderVecWorldSpaceCameraPos), Vector4f(9.0f, 9.0f, 9.0f, 1.0f));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsCube));
    EXPECT_FALSE(GetRenderLoopWindingFlip());

    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    GetTempRenderTexturePool()->ReleaseTempBuffer(map);
    header->Release();
}

// Here the flip is already on when the render starts. The second recorded call is therefore true
// and not false: the map puts back the value it found, and forcing false would turn the rest of
// the surrounding render inside out.
TEST_F(RenderLoops_CubeShadowMaps, InsideACubeCameraRenderTheFlipStaysOn)
{
    ShadowMapJobHeader* header = MakeHeader({});
    SetRenderLoopWindingFlip(true);
    m_Device.ClearCalls();
    RenderTexture* map = RenderShadowMap(*header, *GetGlobalShaderPassContext());
    ASSERT_NE(map, nullptr);
    std::vector<std::string> flips;
    for (const std::string& call : m_Device.GetCallTexts())
        if (call.rfind("SetUserWindingFlip(", 0) == 0)
            flips.push_back(call);
    EXPECT_EQ(flips, (std::vector<std::string>{"SetUserWindingFlip(true)", "SetUserWindingFlip(true)"}));
    EXPECT_TRUE(GetRenderLoopWindingFlip());
    // The flip is global and is not reset by the fixture, so the test has to switch it off itself;
    // a later test expects it to be false after rendering.
    SetRenderLoopWindingFlip(false);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    GetTempRenderTexturePool()->ReleaseTempBuffer(map);
    header->Release();
}

// Covers the two ways of sharing work. A point light gives each command all casters and a part of
// the faces; other lights give each command the full face range and a run of the casters.
TEST_F(RenderLoops_CubeShadowMaps, CommandsShareOutFacesOrCastersAndCopyThePassContext)
{
    struct Case
    {
        const char* name;
        int32_t lightType;
        uint32_t casters;
        bool graphicsJobs;
        uint32_t workers;
        // Per command: first face, last face, caster count.
        std::vector<std::array<int, 3>> commands;
        bool dynamicBatching;
    };
    // With 301 casters and three commands the share is 301 / 3 = 100, and the last command takes
    // the remaining 101, so none is dropped. Dynamic batching is expected only in the row without
    // graphics jobs.
    const Case cases[] = {
        {"300 point casters, 4 workers", kLightPoint, 300, true, 4, {{0, 2, 300}, {3, 5, 300}}, false},
        {"point, no graphics jobs", kLightPoint, 300, false, 4, {{0, 5, 300}}, true},
        {"300 spot casters, 4 workers", kLightSpot, 300, true, 4, {{0, 5, 100}, {0, 5, 100}, {0, 5, 100}}, false},
        {"301 spot casters: the last takes the rest", kLightSpot, 301, true, 4, {{0, 5, 100}, {0, 5, 100}, {0, 5, 101}},
         false},
        {"no casters", kLightSpot, 0, true, 4, {{0, 5, 0}}, false},
    };
    ShaderPassContext context(kMemTempAlloc);
    // Set before the commands are made. Each command must find this keyword in its own context,
    // which shows that the state was carried over to it.
    context.keywords.Enable(kKeywordShadowsSoft);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The kind is set before the header is built from the light, since it decides whether
        // faces or casters are shared out.
        m_Light->m_Type = c.lightType;
        ShadowMapJobHeader* header = MakeHeader(std::vector<Vector3f>(c.casters, kLightPosition));
        for (uint32_t i = 0; i < c.casters; ++i)
            header->draws[i].nodeIndex = i;
        dynamic_array<ShadowMapJobHeaderScratch*> scratches(kMemTempAlloc);
        MakeShadowMapCommands(*header, nullptr, context, c.graphicsJobs, c.workers, scratches);
        ASSERT_EQ(scratches.size(), c.commands.size());
        // Counts the casters handed out so far. For 300 spot casters the commands must begin at 0,
        // 100 and 200, so a gap or an overlap between runs shows as a wrong first index.
        uint32_t next = 0;
        for (size_t k = 0; k < scratches.size(); ++k)
        {
            const ShadowMapJobHeaderScratch& scratch = *scratches[k];
            EXPECT_EQ(scratch.firstFace, c.commands[k][0]) << k;
            EXPECT_EQ(scratch.lastFace, c.commands[k][1]) << k;
            ASSERT_EQ(scratch.casters.size(), static_cast<size_t>(c.commands[k][2])) << k;
            // A point light's commands each take every caster; others take
            // the next run.
            if (c.lightType != kLightPoint)
            {
                // The row without casters still has one command, whose list is empty and has no
                // first element to look at.
                if (!scratch.casters.empty())
                    EXPECT_EQ(scratch.casters[0].nodeIndex, next) << k;
                next += static_cast<uint32_t>(scratch.casters.size());
            }
            EXPECT_EQ(scratch.dynamicBatching, c.dynamicBatching) << k;
            EXPECT_TRUE(scratch.passContext.keywords.IsEnabled(kKeywordShadowsSoft)) << k;
            scratches[k]->Release();
        }
        header->Release();
    }
}

// The state each caster draws with: the forced cull mode, the depth bias
// and the normal bias.
std::vector<std::string> g_CasterDraws;
// Installed as the draw callback of the test nodes, it draws nothing and notes the device state at
// that moment, which later casters may change. It is a plain function, so it stores into a global
// list that must be cleared before each render. The casts cut off fractions, so the tests that
// read the text use whole numbers for the biases.
void RecordCasterDraw(const RenderNode* nodes, int index, const ShaderChannelBindings&, int)
{
    GfxDevice& device = GetGfxDevice();
    const Vector4f bias = device.GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnLightShadowBias);
    g_CasterDraws.push_back(std::to_string(index) + ": cull " + std::to_string(device.GetForcedCullMode()) +
                            ", depth bias " + std::to_string(static_cast<int>(device.GetGlobalDepthBias())) +
                            ", normal bias " + std::to_string(static_cast<int>(bias.z)));
    static_cast<void>(nodes);
}

// Provides a real material with a ShadowCaster pass, so that casters pass through shader and
// material selection before their draw callback runs. The environment supplies the device here.
class RenderLoops_ShadowCasterBatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Env.reset(new materialtest::MaterialEnvironment());
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        TempRenderTexturePool::Create();
        m_Shader.reset(new materialtest::TextShader(
            "Shader \"Test/Caster\" { SubShader {\n"
            " Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { SubProgram { Bind \"vertex\" Vertex \"v\" } }"
            " Program \"fp\" { SubProgram { \"f\" } } }\n"
            "} }"));
        // A fatal failure here leaves SetUp early, and TearDown still runs. That is why TearDown
        // checks the light and the shared data for null before releasing them.
        ASSERT_TRUE(m_Shader->built);
        m_Material.Reset(Material::NewFromShader(m_Shader->shader, 0));
        // This takes a reference of its own on the shared data, which TearDown has to give back
        // besides resetting the material.
        m_Data = m_Material->RetainSharedData();
        m_Light = SharedLightData::Create();
        m_Light->Reset();
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        TempRenderTexturePool::Destroy();
        if (m_Light != nullptr)
            m_Light->Release();
        if (m_Data != nullptr)
            m_Data->Release(kMemMaterial);
        // Torn down in reverse order of creation: the material uses the shader, and both were made
        // inside the environment, which therefore goes last.
        m_Material.Reset(nullptr);
        m_Shader.reset();
        m_Env.reset();
    }

    std::unique_ptr<materialtest::MaterialEnvironment> m_Env;
    std::unique_ptr<materialtest::TextShader> m_Shader;
    materialtest::ScopedMaterial m_Material;
    SharedMaterialData* m_Data = nullptr;
    SharedLightData* m_Light = nullptr;
};

// The odd casters sit between ordinary ones on purpose. Caster 2 following the two-sided one, and
// caster 3 following the one without normal bias, show that neither setting leaks into the next
// draw.
TEST_F(RenderLoops_ShadowCasterBatches, TwoSidedCastersDrawUnculledAndKindOneNodesWithoutTheNormalBias)
{
    // A directional light of one cascade (texels of one unit, normal bias
    // 2) and four casters in order: the second casts two-sided, the third's
    // node is of kind 1.
    m_Light->m_Type = kLightDirectional;
    m_Light->m_Shadows.m_Bias = 0.0f;
    m_Light->m_Shadows.m_NormalBias = 2.0f;
    ShadowMapJobHeader* header =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16)) ShadowMapJobHeader(*m_Light);
    header->width = header->height = 32;
    header->format = kRTFormatDepth;
    header->settings.dynamicBatching = false;
    header->splits.count = 1;
    header->tileWidth = header->tileHeight = 32;
    // One valid cascade fills the whole 32-texel map. With texels of one unit, the light's normal
    // bias of 2 reaches the shader as 2 x 1 = 2, a whole number that the recorder can print.
    ShadowCascadeInfo& cascade = header->cascades.cascades[0];
    cascade.valid = true;
    cascade.projection.SetIdentity();
    cascade.view.SetIdentity();
    cascade.texelSize[0] = cascade.texelSize[1] = 1.0f;
    // The nodes below point at this slot and at the subset index, and the header points at the
    // nodes, so all of them must stay alive until RenderShadowMap has returned.
    RenderNodeMaterial slot{m_Data, -1};
    int32_t subset = 0;
    std::vector<RenderNode> nodes(4, RenderNode());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        RenderNode& node = nodes[i];
        node.rendererData.worldMatrix.SetIdentity();
        node.materials = &slot;
        node.materialCount = 1;
        node.subsetIndices = &subset;
        node.drawCallback = RecordCasterDraw;
        ShadowCasterDraw draw{};
        draw.nodeIndex = static_cast<uint32_t>(i);
        draw.shader = m_Data->shader;
        draw.material = m_Data;
        draw.subShader = m_Data->shader->GetChosenSubShaderIndex();
        // Bit n selects slice n, so a mask of 1 puts each caster into the single cascade.
        draw.cascadeMask = 1;
        draw.twoSided = i == 1 ? 1 : 0;
        header->draws.push_back(draw);
    }
    // This flag makes the third node one of kind 1, the only caster whose recorded normal bias is
    // expected to be 0.
    nodes[2].nodeFlags |= 1u << 2;
    header->drawNodes = nodes.data();

    g_CasterDraws.clear();
    m_Env->Device().ClearCalls();
    RenderTexture* map = RenderShadowMap(*header, *GetGlobalShaderPassContext());
    ASSERT_NE(map, nullptr);
    // A forced cull mode of -1 leaves culling to the shader and 0 turns it off. The depth bias is
    // 1 although the light's own bias is 0, so it does not come from the light's setting.
    EXPECT_EQ(g_CasterDraws, (std::vector<std::string>{"0: cull -1, depth bias 1, normal bias 2",
                                                        "1: cull 0, depth bias 1, normal bias 2",
                                                        "2: cull -1, depth bias 1, normal bias 0",
                                                        "3: cull -1, depth bias 1, normal bias 2"}));
    std::vector<std::string> biases;
    for (const std::string& call : m_Env->Device().GetCallTexts())
        if (call.rfind("SetDepthBiasOffset(", 0) == 0)
            biases.push_back(call);
    // The depth bias is set once for all four casters and goes back to zero afterwards, so later
    // drawing is not offset.
    EXPECT_EQ(biases, (std::vector<std::string>{"SetDepthBiasOffset(1, 1)", "SetDepthBiasOffset(0, 0)"}));
    EXPECT_EQ(GetGfxDevice().GetForcedCullMode(), -1) << "the default culling is back";
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    GetTempRenderTexturePool()->ReleaseTempBuffer(map);
    header->Release();
}
class RenderLoops_ShadowCasterTypeCallbacks : public cullingtest::CullingTest
{
};

// The second renderer is in the scene but not among the light's casters, so it must be missing
// from what the callback receives, even though all three come from the same helper.
TEST_F(RenderLoops_ShadowCasterTypeCallbacks, TheCallbacksOfATypeSeeTheLightsCastersOfThatType)
{
    // Three renderers in the scene; the light's casters are the first and
    // the third.
    renderertest::TestRenderer* first = MakeSceneRenderer("First", Vector3f(0, 0, 10));
    MakeSceneRenderer("Second", Vector3f(1, 0, 10));
    renderertest::TestRenderer* third = MakeSceneRenderer("Third", Vector3f(2, 0, 10));
    RendererScene& scene = *GetRendererScene();
    ASSERT_EQ(scene.GetDynamicRendererCount(), 3);
    CameraCullingResults results;
    SceneCullingParameters& parameters = results.sceneCullingParameters;
    parameters.renderers[kCullingListDynamicRenderers] =
        CullingNodeList{scene.GetDynamicBounds(), scene.GetDynamicNodes(), 3};
    // These are positions in the scene's dynamic renderer list, not identifiers, which is why the
    // count of three is asserted first: 0 is "First" and 2 is "Third".
    int32_t indices[2] = {0, 2};
    ShadowCasterCullRecord record{};
    record.casters[kCullingListDynamicRenderers] = VisibleIndexList{indices, 2};
    SharedLightData* light = SharedLightData::Create();
    light->Reset();
    light->m_WorldToLocalMatrix.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));

    // The lambda captures nothing, so it can write only to variables with static storage. These
    // keep their values between runs of the test, hence the reset below.
    static std::vector<BaseRenderer*> seen;
    static Matrix4x4f seenMatrix;
    static int calls;
    seen.clear();
    calls = 0;
    auto callback = [](BaseRenderer* const* renderers, int count, Camera*, const Matrix4x4f& matrix) {
        ++calls;
        // Copies the renderer pointers out, so the check after the call does not depend on how
        // long the passed array lives.
        seen.assign(renderers, renderers + count);
        seenMatrix = matrix;
    };
    const uint32_t type = first->GetRendererType();
    RendererCullCallbackList& list = *GetRendererCullCallbacks(type);
    list.Register(callback);
    InvokeShadowCasterTypeCallbacks(record, results, *light);
    // Removed with the same callback value it was registered with; the list is shared by the
    // renderer type and would otherwise keep calling into this test.
    list.Unregister(callback);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, (std::vector<BaseRenderer*>{first, third}));
    EXPECT_EQ(seenMatrix.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f)) << "the light's world-to-light matrix";
    // Once the callback is gone it is not called again.
    InvokeShadowCasterTypeCallbacks(record, results, *light);
    EXPECT_EQ(calls, 1);
    light->Release();
}
}  // namespace

// Tests two small decisions on their own that a later test follows through a whole render: whether
// the map is sampled filtered (1) or by point (0), and how the bias is scaled.
TEST(RenderLoops_ShadowMapDeviceFlags, FilterModeAndSpotAndPointBias)
{
    struct Case
    {
        const char* name;
        int32_t format;
        bool alwaysFiltered;
        bool noFilteredSoft;
        bool cascaded;
        int32_t shadowType;
        int expectedFilter;
    };
    // The rows give an order of precedence. Only the native shadow map format can be filtered at
    // all; there, the always filtered flag wins, then the flag against filtered soft maps forces
    // 0, and only then do soft shadows (type 2) or cascades turn filtering on.
    const Case cases[] = {
        {"native, hard, no flags", kRTFormatShadowMap, false, false, false, 1, 0},
        {"native, always filtered", kRTFormatShadowMap, true, false, false, 1, 1},
        {"native, always filtered beats the soft flag", kRTFormatShadowMap, true, true, true, 2, 1},
        {"native, soft shadows", kRTFormatShadowMap, false, false, false, 2, 1},
        {"native, cascaded", kRTFormatShadowMap, false, false, true, 1, 1},
        {"native, soft kept point sampled", kRTFormatShadowMap, false, true, false, 2, 0},
        {"native, cascaded kept point sampled", kRTFormatShadowMap, false, true, true, 1, 0},
        {"depth format, always filtered", kRTFormatDepth, true, false, true, 2, 0},
        {"cube float format, soft", kRTFormatRFloat, false, false, false, 2, 0},
    };
    for (const Case& c : cases)
    {
        ShadowMapSettings settings;
        settings.shadowMapsAlwaysFiltered = c.alwaysFiltered;
        settings.noFilteredSoftShadowMaps = c.noFilteredSoft;
        settings.useCascadedShadowMaps = c.cascaded;
        EXPECT_EQ(GetShadowMapFilterMode(c.format, settings, c.shadowType), c.expectedFilter) << c.name;
    }
    ShadowMapSettings settings;
    EXPECT_EQ(GetSpotAndPointShadowBias(0.05f, settings), 0.05f);
    settings.doublesSpotAndPointShadowBias = true;
    // Exact comparison is fine here, as doubling a float changes only its exponent: 0.05f doubled
    // is exactly 0.1f. The sign is kept, so a negative bias also moves further from zero.
    EXPECT_EQ(GetSpotAndPointShadowBias(0.05f, settings), 0.1f);
    EXPECT_EQ(GetSpotAndPointShadowBias(-0.25f, settings), -0.5f);
}

// Follows the device flags through a full render: the bias is read from the builtin shader value,
// the filter mode from the returned texture and the caster count from the device statistics.
TEST_F(RenderLoops_ShadowCasterBatches, ASpotMapsBiasFilterAndCasterCountFollowTheDevice)
{
    // A spot light (bias 0.25, soft shadows) with three casters, the second
    // outside slice 0, drawn into a native shadow map.
    struct Case
    {
        const char* name;
        bool doublesBias;
        bool alwaysFiltered;
        bool noFilteredSoft;
        int32_t shadowType;
        int expectedBias100;
        int expectedFilter;
    };
    // The expected bias is in hundredths so that it can be compared as an integer: 0.25 gives 25,
    // and doubled 0.5 gives 50.
    const Case cases[] = {
        {"no flags, hard", false, false, false, 1, 25, 0},
        {"no flags, soft", false, false, false, 2, 25, 1},
        {"bias doubled", true, false, false, 1, 50, 0},
        {"soft kept point sampled", false, false, true, 2, 25, 0},
        {"always filtered, bias doubled", true, true, false, 1, 50, 1},
    };
    for (const Case& c : cases)
    {
        m_Light->m_Type = kLightSpot;
        m_Light->m_Shadows.m_Bias = 0.25f;
        m_Light->m_Shadows.m_Type = c.shadowType;
        ShadowMapJobHeader* header =
            new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16)) ShadowMapJobHeader(*m_Light);
        header->width = header->height = 32;
        header->format = kRTFormatShadowMap;
        header->settings.dynamicBatching = false;
        header->settings.doublesSpotAndPointShadowBias = c.doublesBias;
        header->settings.shadowMapsAlwaysFiltered = c.alwaysFiltered;
        header->settings.noFilteredSoftShadowMaps = c.noFilteredSoft;
        header->spotProjection.SetIdentity();
        header->spotView.SetIdentity();
        RenderNodeMaterial slot{m_Data, -1};
        int32_t subset = 0;
        std::vector<RenderNode> nodes(3, RenderNode());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            RenderNode& node = nodes[i];
            node.rendererData.worldMatrix.SetIdentity();
            node.materials = &slot;
            node.materialCount = 1;
            node.subsetIndices = &subset;
            node.drawCallback = RecordCasterDraw;
            ShadowCasterDraw draw{};
            draw.nodeIndex = static_cast<uint32_t>(i);
            draw.shader = m_Data->shader;
            draw.material = m_Data;
            draw.subShader = m_Data->shader->GetChosenSubShaderIndex();
            // The second caster has only bit 1 set, so it belongs to slice 1. A spot map has just
            // slice 0, which leaves two of the three casters to be drawn.
            draw.cascadeMask = i == 1 ? 2u : 1u;
            header->draws.push_back(draw);
        }
        header->drawNodes = nodes.data();

        GfxDevice& device = GetGfxDevice();
        // The counter and the draw list both add up over renders, so they are cleared in each row;
        // without this the second row would see four casters instead of two.
        device.GetStats().ClearAll();
        g_CasterDraws.clear();
        RenderTexture* map = RenderShadowMap(*header, *GetGlobalShaderPassContext());
        ASSERT_NE(map, nullptr) << c.name;
        EXPECT_EQ(g_CasterDraws.size(), 2u) << c.name;
        // The counter has to match the casters really drawn, 2, and not the 3 entries in the
        // header's list.
        EXPECT_EQ(device.GetStats().GetMemoryCounters().shadowCasters, 2u) << c.name << ": casters drawn";
        EXPECT_EQ(static_cast<int>(std::lround(
                      device.GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnLightShadowBias).x * 100.0f)),
                  c.expectedBias100)
            << c.name;
        EXPECT_EQ(map->GetFilterMode(), c.expectedFilter) << c.name;
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        GetTempRenderTexturePool()->ReleaseTempBuffer(map);
        header->Release();
    }
}
