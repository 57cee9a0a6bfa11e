// Deferred shading on Mesa (llvmpipe) through the OpenGL ES 3 device,
// 64 x 64: a camera renders three quads into a render texture with the
// deferred shading loop. Their Deferred pass writes known values into the
// four G-buffer targets, read back from the camera's texture slots 10-13;
// the stencil code of each quad is read back through stencil-tested quads;
// and lights drawn by the loop into the lighting target agree with the same
// light computed in a forward pass; a projector falls on the lit picture.
#include "Runtime/Camera/RenderLoops/DeferredShading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/DeferredShadingInternal.h"
#include "Runtime/Camera/RenderLoops/Projector.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/DeferredShaderSources.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace deferredshadinggles
{
glestest::QuadGLES* g_Quad = nullptr;

void DrawQuad(const RenderNode*, int, const ShaderChannelBindings& bindings, int)
{
    g_Quad->Draw(bindings);
}

// The quad with its triangles wound the other way round: clockwise as the
// camera sees it, the winding of a face towards the camera.
glestest::QuadGLES* g_FacingQuad = nullptr;

void DrawFacingQuadAtEvenNodes(const RenderNode*, int node, const ShaderChannelBindings& bindings, int)
{
    (node % 2 == 0 ? g_FacingQuad : g_Quad)->Draw(bindings);
}

// The test G-buffer writer: albedo "_Color" (coverage 1), specular (0.8,
// 0.6, 0.4, 1), the normal (0, 0, -1) towards the camera, and the light
// (0.2, 0.4, 0.6) kept as exp2(-light) in the lighting target.
ShaderAssetDesc GBufferWriterShader()
{
    GlslShaderSource s;
    s.name = "Test/GBufferWriter";
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n    Cull Off\n";
    GlslPassSource pass;
    pass.state = "      Tags { \"LightMode\"=\"Deferred\" }\n";
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    pass.fragmentUniforms = "uniform lowp vec4 _Color;\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb, 1.0);\n"
                        "FRAG_COLOR1 = vec4(0.8, 0.6, 0.4, 1.0);\n"
                        "FRAG_COLOR2 = vec4(0.5, 0.5, 0.0, 1.0);\n"
                        "FRAG_COLOR3 = vec4(exp2(-vec3(0.2, 0.4, 0.6)), 1.0);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name.c_str());
}

// Draws "_ReadTexture" (its rgb, or its alpha as grey) over the target.
ShaderAssetDesc ReaderShader()
{
    GlslShaderSource s;
    s.name = "Test/Reader";
    s.subShaderState = "    ZTest Always Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform mediump sampler2D _ReadTexture;\nuniform mediump float _ReadAlpha;\n";
    pass.fragmentBody = "mediump vec4 t = TEX2D(_ReadTexture, v_uv);\n"
                        "FRAG_COLOR = _ReadAlpha > 0.5 ? vec4(t.aaa, 1.0) : vec4(t.rgb, 1.0);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name.c_str());
}

// White wherever drawn.
ShaderAssetDesc WhiteShader()
{
    GlslShaderSource s;
    s.name = "Test/White";
    s.subShaderState = "    ZTest Always Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(1.0);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name.c_str());
}

// A projector's material: a 2 x 2 checker of green and magenta where
// quarn_Projector puts it, over the receiver at its own depth.
ShaderAssetDesc ProjectedCheckerShader()
{
    GlslShaderSource s;
    s.name = "Test/DeferredProjected";
    s.subShaderState = "    Cull Off ZWrite Off ZTest LEqual\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec4", "v_projected"}};
    pass.vertexUniforms = "uniform highp mat4 quarn_Projector;\n";
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_projected = quarn_Projector * a_position;\n";
    pass.fragmentBody = "highp vec2 uv = v_projected.xy / v_projected.w;\n"
                        "highp float cell = mod(floor(uv.x * 2.0) + floor(uv.y * 2.0), 2.0);\n"
                        "FRAG_COLOR = cell < 0.5 ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 1.0, 1.0);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name.c_str());
}

class RenderLoops_DeferredShadingGLES : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override
    {
        Material::RegisterClass();
        Texture::RegisterClass();
        RenderTexture::RegisterClass();
    }
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        m_Screen->width = 64;
        m_Screen->height = 64;
        if (!DeviceCanRunDeferredShading())
            GTEST_SKIP() << "the device cannot run deferred shading";
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        TempRenderTexturePool::Create();
        m_PreviousLoopHooks = GetRenderLoopPassHooks();
        GetRenderLoopPassHooks() = RenderLoopPassHooks{};
        settings = Make<GraphicsSettings>();
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kGraphicsSettings);
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
        Shader* deferred = Load(MakeGlslShaderAsset(MakeDeferredShadingShaderSource(), kDeferredShadingShaderName));
        ASSERT_NE(deferred, nullptr);
        settings->m_Deferred.m_Shader.instanceID = deferred->GetInstanceID();
        scene = new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SharedRendererScene), 16)) SharedRendererScene();
        quad.reset(new glestest::QuadGLES(*real->device));
        g_Quad = quad.get();
    }
    void TearDown() override
    {
        g_Quad = nullptr;
        if (real && real->Ready() && DeviceCanRunDeferredShading())
        {
            if (camera != nullptr)
                ReleaseCameraRenderLoop(CameraRender::GetRenderLoop(*camera));
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            if (target != nullptr)
                GetTempRenderTexturePool()->ReleaseTempBuffer(target);
            UninstallDeferredShading();
            quad.reset();
            TempRenderTexturePool::Destroy();
            GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, m_PreviousSettings);
            GetRenderLoopPassHooks() = m_PreviousLoopHooks;
            if (scene != nullptr)
                scene->Release();
            for (SharedMaterialData* data : m_Data)
                data->Release(kMemMaterial);
            m_Data.clear();
            RenderTexture::ClearSurfaceOwners();
            for (Object* object : m_Objects)
                DeleteObject(object);
            m_Objects.clear();
            if (m_CreatedContext)
                ShaderPassContext::DestroyGlobal();
        }
        cameratest::CameraTest::TearDown();
        Material::CleanupClass();
        environment.reset();
        real.reset();
    }

    Shader* Load(const ShaderAssetDesc& desc)
    {
        Shader* shader = shadertest::NewShaderFromAsset(desc);
        if (shader != nullptr)
            m_Objects.push_back(shader);
        return shader;
    }
    Material* MakeMaterial(Shader* shader, const ColorRGBAf& colour)
    {
        Material* material = Material::NewFromShader(shader, 0);
        m_Objects.push_back(material);
        material->SetColor(FastPropertyName("_Color"), colour);
        return material;
    }

    // A quad facing the camera at world depth z over the columns [x0, x1]
    // (viewport units) and the middle half of the rows.
    void AddQuad(Material* material, float x0, float x1, float z, bool lightmapped)
    {
        const float h = z * std::tan(30.0f * 3.14159265f / 180.0f);
        const float cx = ((x0 + x1) - 1.0f) * h;
        const float hw = (x1 - x0) * h;
        SharedMaterialData* data = material->RetainSharedData();
        m_Data.push_back(data);
        m_Slots.emplace_back(new RenderNodeMaterial{data, -1});
        RenderNode node{};
        Matrix4x4f scale;
        scale.SetScale(Vector3f(hw, 0.5f * h, 1.0f));
        Matrix4x4f move;
        move.SetTranslate(Vector3f(cx, 0.0f, z));
        node.rendererData.worldMatrix = move * scale;
        node.rendererData.worldAABB = AABB(Vector3f(cx, 0.0f, z), Vector3f(hw, 0.5f * h, 0.01f));
        node.rendererData.lightmapIndex = lightmapped ? 0 : kNoLightmap;
        node.rendererData.dynamicLightmapIndex = kNoLightmap;
        node.rendererData.layeringKey = kDefaultLayeringKey;
        node.lightProbeProxyVolume = -1;
        node.materialCount = 1;
        node.materials = m_Slots.back().get();
        node.drawCallback = DrawQuad;
        nodes.push_back(node);
    }

    // A quad facing the camera at world depth z over the viewport rectangle
    // [x0, x1] x [y0, y1].
    void AddCell(Material* material, float x0, float x1, float y0, float y1, float z, bool lightmapped)
    {
        AddQuad(material, x0, x1, z, lightmapped);
        const float h = z * std::tan(30.0f * 3.14159265f / 180.0f);
        const float cx = ((x0 + x1) - 1.0f) * h;
        const float cy = ((y0 + y1) - 1.0f) * h;
        const float hw = (x1 - x0) * h;
        const float hh = (y1 - y0) * h;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(hw, hh, 1.0f));
        Matrix4x4f move;
        move.SetTranslate(Vector3f(cx, cy, z));
        nodes.back().rendererData.worldMatrix = move * scale;
        nodes.back().rendererData.worldAABB = AABB(Vector3f(cx, cy, z), Vector3f(hw, hh, 0.01f));
    }

    // The camera renders into a 64 x 64 texture cleared to grey, with the
    // loop over the quads.
    void RenderDeferred(const ActiveLights* lights = nullptr)
    {
        GfxDevice& device = *real->device;
        device.StartFrame();
        TempRenderTexturePool& pool = *GetTempRenderTexturePool();
        target = pool.GetTempBuffer(64, 64, kDepthFormat24, kRTFormatARGB32);
        ASSERT_NE(target, nullptr);
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        device.SetViewportRect(0, 0, 64, 64);
        device.ClearTarget(kGfxClearAll, ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f), 1.0f, 0);
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        CameraRender::SetupRender(*camera, global, CameraRender::GetCameraMatrices(*camera), 0);
        camera->SetCurrentTarget(target->GetInstanceID());
        CameraRenderLoop& loop = CameraRender::GetRenderLoop(*camera);
        RenderLoopContext* context = PrepareRenderLoopContext(*camera, *scene, loop);
        // The projector nodes after the quads.
        m_AllNodes.assign(nodes.begin(), nodes.end());
        m_AllNodes.insert(m_AllNodes.end(), projectorNodes.begin(), projectorNodes.end());
        context->nodes = m_AllNodes.data();
        context->nodeCount = static_cast<uint32_t>(nodes.size());
        context->projectorNodeCount = static_cast<uint32_t>(projectorNodes.size());
        BuildRenderObjectLists(*context, nullptr, -1);
        context->renderData.shadowDistance = 20.0f;
        if (reflectionProbes != nullptr)
        {
            context->reflectionProbes = *reflectionProbes;
            context->hasReflectionProbes = true;
        }
        results.activeLights = const_cast<ActiveLights*>(lights);
        RenderObjectList forwardList(kMemTempJobAlloc);
        DeferredPassOutput output{};
        RunDeferredShadingLoop(*context, context->opaqueList, results, forwardList, output);
        results.activeLights = nullptr;
        EXPECT_TRUE(forwardList.empty());
    }

    // Shows the texture (its alpha as grey when asked) on the screen.
    void Show(RenderTexture* texture, bool alpha = false)
    {
        GfxDevice& device = *real->device;
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        device.SetViewportRect(0, 0, 64, 64);
        device.ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        ResetMatrices();
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        global.properties.SetTextureId(FastPropertyName("_ReadTexture"), texture->GetTextureID(), kTexDim2D);
        global.properties.SetFloat(FastPropertyName("_ReadAlpha"), alpha ? 1.0f : 0.0f);
        const ShaderChannelBindings* bindings = reader->ActivatePass(0, global);
        ASSERT_NE(bindings, nullptr);
        quad->Draw(*bindings);
        device.FinishFrame();
        device.ShowFrame();
        device.StartFrame();
    }

    void ResetMatrices()
    {
        GfxDevice& device = *real->device;
        device.SetCameraProjection(Matrix4x4f::identity);
        device.SetCameraViewMatrix(Matrix4x4f::identity);
        device.SetModelMatrix(Matrix4x4f::identity);
    }

    bool Near(int x, int y, int r, int g, int b, int tolerance)
    {
        const uint8_t* p = real->PixelAt(x, y);
        const bool near = glestest::PixelNear(p, r, g, b, 255, tolerance);
        if (!near)
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", " << int(p[1]) << ", "
                          << int(p[2]) << "), expected (" << r << ", " << g << ", " << b << ")";
        return near;
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<glestest::QuadGLES> quad;
    jobstest::GlobalQueueScope m_JobQueue;
    GraphicsSettings* settings = nullptr;
    Object* m_PreviousSettings = nullptr;
    RenderLoopPassHooks m_PreviousLoopHooks = {};
    SharedRendererScene* scene = nullptr;
    CameraCullingResults results;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    Material* reader = nullptr;
    std::vector<RenderNode> nodes;
    std::vector<RenderNode> projectorNodes;
    // The probes the camera's context is given (none when null).
    const ReflectionProbeCullingData* reflectionProbes = nullptr;
    std::vector<RenderNode> m_AllNodes;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_Slots;
    std::vector<SharedMaterialData*> m_Data;
    std::vector<Object*> m_Objects;
    bool m_CreatedContext = false;
};

TEST_F(RenderLoops_DeferredShadingGLES, TheGBufferHoldsWhatTheDeferredPassesWroteAndTheirStencilCodes)
{
    Shader* writer = Load(GBufferWriterShader());
    Shader* readerShader = Load(ReaderShader());
    Shader* white = Load(WhiteShader());
    ASSERT_TRUE(writer && readerShader && white);
    reader = MakeMaterial(readerShader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Material* whiteMaterial = MakeMaterial(white, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    camera = MakeCamera("Main");
    // Left: lightmapped (no bit 6); middle: plain; right: beyond the
    // shadow distance (bit 5).
    AddQuad(MakeMaterial(writer, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)), 0.0f, 1.0f / 3.0f, 5.0f, true);
    AddQuad(MakeMaterial(writer, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)), 1.0f / 3.0f, 2.0f / 3.0f, 5.0f, false);
    AddQuad(MakeMaterial(writer, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f)), 2.0f / 3.0f, 1.0f, 50.0f, false);
    RenderDeferred();
    CameraRenderLoop& loop = CameraRender::GetRenderLoop(*camera);
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(loop.textures[kRenderLoopGBuffer0 + i], nullptr) << i;

    const int columns[3] = {10, 32, 53};
    // Albedo, and coverage in its alpha (0 above the quads).
    Show(loop.textures[kRenderLoopGBuffer0]);
    Near(columns[0], 32, 255, 0, 0, 1);
    Near(columns[1], 32, 0, 255, 0, 1);
    Near(columns[2], 32, 0, 0, 255, 1);
    Near(32, 4, 0, 0, 0, 1);
    Show(loop.textures[kRenderLoopGBuffer0], true);
    Near(columns[1], 32, 255, 255, 255, 1);
    Near(32, 4, 0, 0, 0, 1);
    // Specular, normal and the light kept as exp2(-light).
    Show(loop.textures[kRenderLoopGBuffer1]);
    for (int x : columns)
        Near(x, 32, 204, 153, 102, 1);
    Show(loop.textures[kRenderLoopGBuffer2]);
    for (int x : columns)
        Near(x, 32, 128, 128, 0, 1);
    Show(loop.textures[kRenderLoopGBuffer3]);
    for (int x : columns)
        Near(x, 32, 222, 193, 168, 1);
    // The final pass: -log2 of the lighting target where covered, the
    // camera's grey elsewhere.
    Show(target);
    for (int x : columns)
        Near(x, 32, 51, 102, 153, 2);
    Near(32, 4, 64, 64, 64, 1);

    // The stencil codes: a white quad where the stencil equals the code
    // (bit 4 masked off).
    struct Code
    {
        int code;
        bool white[3];
    };
    const Code codes[] = {{0x80, {true, false, false}}, {0xC0, {false, true, false}}, {0xE0, {false, false, true}}};
    GfxDevice& device = *real->device;
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    for (const Code& c : codes)
    {
        SCOPED_TRACE(c.code);
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        device.SetViewportRect(0, 0, 64, 64);
        device.ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        ResetMatrices();
        global.bindStencilState = 0;
        const ShaderChannelBindings* bindings = whiteMaterial->ActivatePass(0, global);
        ASSERT_NE(bindings, nullptr);
        GfxStencilStateDesc test{};
        test.stencilEnable = 1;
        test.readMask = kDeferredStencilWriteMask;
        test.writeMask = 0;
        test.stencilFuncFront = test.stencilFuncBack = 3;
        device.BindStencilState(device.MakeStencilStateObject(test), c.code);
        quad->Draw(*bindings);
        global.bindStencilState = 1;
        Show(target);
        for (int i = 0; i < 3; ++i)
            Near(columns[i], 32, c.white[i] ? 255 : 0, c.white[i] ? 255 : 0, c.white[i] ? 255 : 0, 0);
        Near(32, 4, 0, 0, 0, 0);
    }
}
TEST_F(RenderLoops_DeferredShadingGLES, TheGBufferKeepsTheNearestSurface)
{
    Shader* writer = Load(GBufferWriterShader());
    Shader* readerShader = Load(ReaderShader());
    ASSERT_TRUE(writer && readerShader);
    reader = MakeMaterial(readerShader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    camera = MakeCamera("Main");
    // A far red quad over the whole view and a near green one over its left
    // half, whichever is drawn first.
    AddQuad(MakeMaterial(writer, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)), 0.0f, 0.5f, 5.0f, false);
    AddQuad(MakeMaterial(writer, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)), 0.0f, 1.0f, 8.0f, false);
    RenderDeferred();
    Show(CameraRender::GetRenderLoop(*camera).textures[kRenderLoopGBuffer0]);
    Near(16, 32, 0, 255, 0, 1);
    Near(48, 32, 255, 0, 0, 1);
}

TEST_F(RenderLoops_DeferredShadingGLES, TheGBufferRangesOfJobifiedRenderingWriteWhatOneRangeWrites)
{
    Shader* writer = Load(GBufferWriterShader());
    Shader* readerShader = Load(ReaderShader());
    ASSERT_TRUE(writer && readerShader);
    reader = MakeMaterial(readerShader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    camera = MakeCamera("Main");
    // 16 x 16 cells of four pixels in three colours, every third one
    // lightmapped, the right quarter beyond the shadow distance, and a
    // second layer of cells over the left half behind them: 384 objects.
    Material* colours[3] = {MakeMaterial(writer, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)),
                            MakeMaterial(writer, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)),
                            MakeMaterial(writer, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f))};
    for (int layer = 0; layer < 2; ++layer)
    {
        for (int y = 0; y < 16; ++y)
        {
            for (int x = 0; x < (layer == 0 ? 16 : 8); ++x)
            {
                const int i = y * 16 + x;
                const float z = layer == 1 ? 7.0f : (x >= 12 ? 50.0f : 5.0f);
                AddCell(colours[(i + layer) % 3], x / 16.0f, (x + 1) / 16.0f, y / 16.0f, (y + 1) / 16.0f, z,
                        i % 3 == 0);
            }
        }
    }
    ASSERT_EQ(nodes.size(), 384u);

    // Every target's pixels and the stencil codes, with one range and with
    // the ranges of the job workers.
    auto render = [&](uint8_t jobified) {
        GetGlobalShaderPassContext()->jobifiedRendering = jobified;
        RenderDeferred();
        GetGlobalShaderPassContext()->jobifiedRendering = 0;
        std::vector<uint8_t> pixels;
        CameraRenderLoop& loop = CameraRender::GetRenderLoop(*camera);
        for (int t = 0; t < 4; ++t)
        {
            for (bool alpha : {false, true})
            {
                Show(loop.textures[kRenderLoopGBuffer0 + t], alpha);
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x)
                        pixels.insert(pixels.end(), real->PixelAt(x, y), real->PixelAt(x, y) + 4);
            }
        }
        Show(target);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                pixels.insert(pixels.end(), real->PixelAt(x, y), real->PixelAt(x, y) + 4);
        ReleaseCameraRenderLoop(loop);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        GetTempRenderTexturePool()->ReleaseTempBuffer(target);
        target = nullptr;
        return pixels;
    };
    const std::vector<uint8_t> inOrder = render(0);
    const std::vector<uint8_t> ranges = render(1);
    ASSERT_EQ(inOrder.size(), ranges.size());
    size_t differing = 0;
    for (size_t i = 0; i < inOrder.size(); ++i)
        differing += inOrder[i] != ranges[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // The picture holds the cells: a red, a green and a blue one in the
    // first row of albedo.
    EXPECT_EQ(inOrder[(2 * 64 + 1) * 4 + 0], 255);
    EXPECT_EQ(inOrder[(2 * 64 + 5) * 4 + 1], 255);
    EXPECT_EQ(inOrder[(2 * 64 + 9) * 4 + 2], 255);
}

TEST_F(RenderLoops_DeferredShadingGLES, UnderBackFaceCullingTheGBufferKeepsTheFacesTheScreenKeeps)
{
    // The writer culling back faces, and a white shader culling them too.
    Shader* writer = nullptr;
    {
        GlslShaderSource source;
        source.name = "Test/GBufferWriterCulled";
        source.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
        source.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n    Cull Back\n";
        GlslPassSource pass;
        pass.state = "      Tags { \"LightMode\"=\"Deferred\" }\n";
        pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
        pass.fragmentUniforms = "uniform lowp vec4 _Color;\n";
        pass.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb, 1.0);\nFRAG_COLOR1 = vec4(0.0);\n"
                            "FRAG_COLOR2 = vec4(0.0);\nFRAG_COLOR3 = vec4(1.0);\n";
        source.passes.push_back(pass);
        writer = Load(MakeGlslShaderAsset(source, source.name.c_str()));
    }
    Shader* culledWhite = nullptr;
    {
        GlslShaderSource source;
        source.name = "Test/WhiteCulled";
        source.subShaderState = "    Cull Back\n";
        GlslPassSource pass;
        pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
        pass.fragmentBody = "FRAG_COLOR = vec4(1.0);\n";
        source.passes.push_back(pass);
        culledWhite = Load(MakeGlslShaderAsset(source, source.name.c_str()));
    }
    Shader* readerShader = Load(ReaderShader());
    ASSERT_TRUE(writer && culledWhite && readerShader);
    reader = MakeMaterial(readerShader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    camera = MakeCamera("Main");
    glestest::QuadGLES facing(*real->device);
    static const uint16_t kTurned[6] = {0, 2, 1, 2, 3, 1};
    real->device->FillBuffer(facing.indices, 0, 0, sizeof(kTurned), kTurned, 0);
    g_FacingQuad = &facing;
    // Left: the quad facing the camera; right: the same quad facing away.
    AddQuad(MakeMaterial(writer, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)), 0.0f, 0.5f, 5.0f, false);
    AddQuad(MakeMaterial(writer, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)), 0.5f, 1.0f, 5.0f, false);
    for (RenderNode& node : nodes)
        node.drawCallback = DrawFacingQuadAtEvenNodes;

    // Into the G-buffer targets of a render texture.
    RenderDeferred();
    Show(CameraRender::GetRenderLoop(*camera).textures[kRenderLoopGBuffer0]);
    Near(16, 32, 0, 255, 0, 1);
    Near(48, 32, 0, 0, 0, 1);

    // Onto the screen with the camera's matrices: the same faces.
    GfxDevice& device = *real->device;
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    device.SetViewportRect(0, 0, 64, 64);
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    camera->SetCurrentTarget(kInstanceIDNone);
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    CameraRender::SetupRender(*camera, global, CameraRender::GetCameraMatrices(*camera), 0);
    Material* white = MakeMaterial(culledWhite, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    for (int i = 0; i < 2; ++i)
    {
        device.SetModelMatrix(nodes[i].rendererData.worldMatrix);
        const ShaderChannelBindings* bindings = white->ActivatePass(0, global);
        ASSERT_NE(bindings, nullptr);
        (i == 0 ? facing : *quad).Draw(*bindings);
    }
    device.FinishFrame();
    device.ShowFrame();
    device.StartFrame();
    Near(16, 32, 255, 255, 255, 0);
    Near(48, 32, 0, 0, 0, 0);
    g_FacingQuad = nullptr;
}

// A light at the position pointing along forward, visible over the whole
// viewport.
ActiveLight MakeLight(int32_t type, const Vector3f& position, const Vector3f& forward, float intensity, float range,
                      uint32_t cullingMask)
{
    SharedLightData* data = SharedLightData::Create();
    data->Reset();
    data->m_Type = type;
    data->m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    data->m_Intensity = intensity;
    data->m_Range = range;
    data->m_CullingMask = cullingMask;
    Matrix4x4f world;
    world.SetTranslate(position);
    const Vector3f z = Normalize(forward);
    const Vector3f x = Normalize(Cross(Vector3f(0.0f, 1.0f, 0.0f), z));
    const Vector3f y = Cross(z, x);
    for (int r = 0; r < 3; ++r)
    {
        world.Get(r, 0) = (&x.x)[r];
        world.Get(r, 1) = (&y.x)[r];
        world.Get(r, 2) = (&z.x)[r];
    }
    data->m_WorldMatrix = world;
    InvertMatrix4x4Full(world, data->m_WorldToLocalMatrix);
    data->Precalc();
    ActiveLight light{};
    light.lightData = data;
    light.shadowCasterIndex = -1;
    light.isVisible = 1;
    light.cullingMask = cullingMask;
    light.lightType = type;
    light.screenRect[0] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    light.screenRect[1] = light.screenRect[0];
    light.fade = 1.0f;
    return light;
}

// The quads' world position at a pixel (depth 5, 64 x 64, 60 degrees).
Vector3f QuadPointAt(int x, int y)
{
    const float h = 5.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    return Vector3f((2.0f * (x + 0.5f) / 64.0f - 1.0f) * h, (2.0f * (y + 0.5f) / 64.0f - 1.0f) * h, 5.0f);
}

TEST_F(RenderLoops_DeferredShadingGLES, LightsAddWhatTheForwardLightModelGivesAndSkipExcludedLayers)
{
    Shader* writer = Load(GBufferWriterShader());
    Shader* readerShader = Load(ReaderShader());
    ASSERT_TRUE(writer && readerShader);
    reader = MakeMaterial(readerShader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    camera = MakeCamera("Main");
    // Two quads at depth 5: the left half grey albedo on layer 0, the right
    // half white on layer 9.
    AddQuad(MakeMaterial(writer, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)), 0.0f, 0.5f, 5.0f, false);
    AddQuad(MakeMaterial(writer, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)), 0.5f, 1.0f, 5.0f, false);
    nodes.back().layer = 9;

    struct Probe
    {
        int x, y;
    };
    const Probe probes[] = {{32, 32}, {28, 30}, {40, 36}, {20, 40}, {56, 24}};
    const float ambient[3] = {0.2f, 0.4f, 0.6f};
    auto albedoAt = [](int x) { return x < 32 ? 0.5f : 1.0f; };
    auto channel = [](float v) { return static_cast<int>(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)); };

    // A point light one unit in front of the quads' middle, range 3: the
    // same fall-off and facing as the forward model, nothing beyond the
    // range.
    {
        SCOPED_TRACE("point light");
        ActiveLights lights;
        lights.lights.push_back(MakeLight(2, Vector3f(0.0f, 0.0f, 4.0f), Vector3f(0.0f, 0.0f, 1.0f), 1.0f, 3.0f,
                                          0xFFFFFFFFu));
        RenderDeferred(&lights);
        Show(target);
        for (const Probe& p : probes)
        {
            const Vector3f toLight = Vector3f(0.0f, 0.0f, 4.0f) - QuadPointAt(p.x, p.y);
            const float distanceSq = Dot(toLight, toLight);
            const float fade = std::min(std::max(1.0f - distanceSq / 9.0f, 0.0f), 1.0f);
            // The normal faces the camera (0, 0, -1).
            const float facing = std::max(0.0f, -toLight.z / std::sqrt(distanceSq));
            const float light = albedoAt(p.x) * facing * fade;
            Near(p.x, p.y, channel(ambient[0] + light), channel(ambient[1] + light), channel(ambient[2] + light), 2);
        }
        ReleaseCameraRenderLoop(CameraRender::GetRenderLoop(*camera));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        GetTempRenderTexturePool()->ReleaseTempBuffer(target);
        target = nullptr;
        ReleaseActiveLights(lights);
    }

    // A directional light along +z at half intensity that leaves layer 9
    // out: the left quad takes its light, the right keeps the ambient.
    {
        SCOPED_TRACE("directional light without layer 9");
        ActiveLights lights;
        lights.lights.push_back(
            MakeLight(1, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 0.5f, 10.0f, ~(1u << 9)));
        lights.hasMainLight = true;
        RenderDeferred(&lights);
        Show(target);
        Near(16, 32, channel(0.2f + 0.25f), channel(0.4f + 0.25f), channel(0.6f + 0.25f), 2);
        Near(48, 32, channel(0.2f), channel(0.4f), channel(0.6f), 2);
        ReleaseActiveLights(lights);
    }
}
// Reflections with the data builder's reflections shader: one quad over the
// view's middle rows with the test G-buffer (specular (0.8, 0.6, 0.4), the
// normal towards the camera), a default reflection of dark blue all round,
// a dark red probe whose box holds the quad's left half and a green one of
// the same importance whose smaller box holds a strip inside it. Each pixel
// shows the reflection of the smallest box holding its world position (or
// the default one) times the specular colour, over the ambient light.
TEST_F(RenderLoops_DeferredShadingGLES, APixelInsideAProbesBoxReflectsThatProbeAndOneOutsideTheDefault)
{
    Shader* writer = Load(GBufferWriterShader());
    Shader* readerShader = Load(ReaderShader());
    Shader* reflections =
        Load(MakeGlslShaderAsset(MakeDeferredReflectionsShaderSource(), kDeferredReflectionsShaderName));
    ASSERT_TRUE(writer && readerShader && reflections);
    settings->m_DeferredReflections.m_Shader.instanceID = reflections->GetInstanceID();
    reader = MakeMaterial(readerShader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    camera = MakeCamera("Main");
    AddQuad(MakeMaterial(writer, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)), 0.0f, 1.0f, 5.0f, false);

    GfxDevice& device = *real->device;
    auto makeCube = [&](const ColorRGBAf& colour) {
        RenderTexture* cube = Make<RenderTexture>();
        cube->Reset();
        cube->SetWidth(8);
        cube->SetHeight(8);
        cube->SetDimension(kTexDimCube);
        cube->SetColorFormat(kRTFormatARGB32);
        cube->SetDepthFormat(kDepthFormatNone);
        cube->AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_TRUE(cube->Create());
        device.StartFrame();
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, 0, face, 0, 0);
            device.ClearTarget(kGfxClearAll, colour, 1.0f, 0);
        }
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        device.FinishFrame();
        return cube;
    };
    RenderTexture* blue = makeCube(ColorRGBAf(0.0f, 0.0f, 0.5f, 1.0f));
    RenderTexture* red = makeCube(ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f));
    RenderTexture* green = makeCube(ColorRGBAf(0.0f, 0.5f, 0.0f, 1.0f));
    ReflectionProbeCullingData probes;
    probes.defaultSample.slots[0].texture = blue->GetTextureID();
    probes.defaultSample.slots[0].hdr = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    auto addProbe = [&](RenderTexture* cube, const Vector3f& centre, const Vector3f& extent) {
        probes.cubeBoxes.push_back(AABB(centre, extent));
        ReflectionProbeCubeData data{};
        data.texture = cube->GetTextureID();
        data.hdr = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
        data.position = centre;
        data.importance = 1;
        probes.cubeData.push_back(data);
    };
    // The green box first: the size, not the list order, puts it on top.
    addProbe(green, Vector3f(-2.0f, 0.0f, 5.0f), Vector3f(0.5f, 2.0f, 1.0f));
    addProbe(red, Vector3f(-2.0f, 0.0f, 5.0f), Vector3f(2.0f, 2.0f, 1.0f));
    reflectionProbes = &probes;
    RenderDeferred();
    reflectionProbes = nullptr;
    Show(target);

    struct Case
    {
        const char* name;
        int x;
        float reflection[3];
    };
    const Case cases[] = {
        {"inside the red box", 20, {0.5f, 0.0f, 0.0f}},
        {"inside the red box, near its edge", 30, {0.5f, 0.0f, 0.0f}},
        {"inside the smaller green box", 9, {0.0f, 0.5f, 0.0f}},
        {"outside every box", 40, {0.0f, 0.0f, 0.5f}},
        {"outside every box, at the far side", 60, {0.0f, 0.0f, 0.5f}},
    };
    const float ambient[3] = {0.2f, 0.4f, 0.6f};
    const float specular[3] = {0.8f, 0.6f, 0.4f};
    auto channel = [](float v) { return static_cast<int>(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float worldX = QuadPointAt(c.x, 32).x;
        SCOPED_TRACE(worldX);
        int expected[3];
        for (int i = 0; i < 3; ++i)
            expected[i] = channel(ambient[i] + c.reflection[i] * specular[i]);
        Near(c.x, 32, expected[0], expected[1], expected[2], 3);
    }
    // Above and below the quad nothing is covered: the target's grey.
    Near(32, 4, 64, 64, 64, 2);
    settings->m_DeferredReflections.m_Shader.instanceID = kInstanceIDNone;
}

// A projector in front of the quad, over the whole view, casts its checker
// onto the deferred loop's lit picture of the quad (drawn after the lighting
// and tested against the G-buffer pass's depth); above and below the quad
// the target keeps its grey.
TEST_F(RenderLoops_DeferredShadingGLES, AProjectorCastsItsCheckerOntoTheLitPicture)
{
    Shader* writer = Load(GBufferWriterShader());
    Shader* readerShader = Load(ReaderShader());
    Shader* projected = Load(ProjectedCheckerShader());
    ASSERT_TRUE(writer && readerShader && projected);
    reader = MakeMaterial(readerShader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Material* checker = MakeMaterial(projected, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    camera = MakeCamera("Main");
    AddQuad(MakeMaterial(writer, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)), 0.0f, 1.0f, 5.0f, false);

    // Orthographic from the camera's place along +z, exactly over the view
    // at the quad's depth.
    const float h = 5.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    ProjectorSettings projector;
    projector.orthographic = true;
    projector.orthographicSize = h;
    projector.aspectRatio = 1.0f;
    projector.nearClip = 0.1f;
    projector.farClip = 10.0f;
    projector.material = checker->GetInstanceID();
    projectorNodes.resize(1);
    std::memset(static_cast<void*>(projectorNodes.data()), 0, sizeof(RenderNode));
    std::vector<RenderNode> offered(nodes.begin(), nodes.end());
    offered.push_back(RenderNode{});
    PageAllocatorPool pool(kMemTempAlloc, "DeferredProjector");
    PageAllocator allocator(pool);
    ASSERT_EQ(AddProjectorNodeFor(projector, Matrix4x4f::identity, 0, ~0u, 2001, 1, offered.data(), allocator), 1);
    projectorNodes[0] = offered[1];

    RenderDeferred();
    Show(target);
    // The quad's four quarters alternate green and magenta.
    const uint8_t* first = real->PixelAt(16, 24);
    const bool greenFirst = first[1] > 200 && first[0] < 50;
    Near(16, 24, greenFirst ? 0 : 255, greenFirst ? 255 : 0, greenFirst ? 0 : 255, 1);
    Near(48, 40, greenFirst ? 0 : 255, greenFirst ? 255 : 0, greenFirst ? 0 : 255, 1);
    Near(48, 24, greenFirst ? 255 : 0, greenFirst ? 0 : 255, greenFirst ? 255 : 0, 1);
    Near(16, 40, greenFirst ? 255 : 0, greenFirst ? 0 : 255, greenFirst ? 255 : 0, 1);
    // Outside the quad nothing was projected.
    Near(32, 4, 64, 64, 64, 1);
    Near(32, 60, 64, 64, 64, 1);
    projectorNodes[0].cleanupCallback(offered.data(), 1);
}
}  // namespace deferredshadinggles
