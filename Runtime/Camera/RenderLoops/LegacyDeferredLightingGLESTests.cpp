// Legacy deferred lighting on Mesa (llvmpipe) through the OpenGL ES 3
// device, 64 x 64: the same two quads lit by a directional and a point light
// are drawn by deferred shading and by legacy deferred lighting with the
// data builder's shaders (a diffuse shader with its Deferred, PrepassBase and
// PrepassFinal passes); both paths agree at probe pixels, with a low and a
// high dynamic range light buffer.
#include "Runtime/Camera/RenderLoops/LegacyDeferredLighting.h"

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
#include "Runtime/Camera/RenderLoops/DeferredShading.h"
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

namespace legacydeferredgles
{
// A quad from (-1, -1) to (1, 1) at z 0 whose normal (0, 0, -1) faces a
// camera looking along +z.
struct NormalQuadGLES
{
    // Uploads the mesh once, so that each node's draw reuses the same two buffers. The device is
    // held by reference and must outlive this object.
    explicit NormalQuadGLES(GfxDeviceGLES& device) : device(device)
    {
        static const float kVertices[4][6] = {{-1, -1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1},
                                              {-1, 1, 0, 0, 0, -1},  {1, 1, 0, 0, 0, -1}};
        // Clockwise as the camera sees the quad: its front faces.
        static const uint16_t kIndices[6] = {0, 2, 1, 2, 3, 1};
        vertices = device.NewVertexBuffer();
        indices = device.NewIndexBuffer();
        device.FillBuffer(vertices, 0, 0, sizeof(kVertices), kVertices, 0);
        device.FillBuffer(indices, 0, 0, sizeof(kIndices), kIndices, 0);
        VertexChannelLayout layout = {};
        // A vertex is six floats: the position takes bytes 0 to 11 and the normal starts at byte
        // 12. The stride of 24 bytes in the stream below must stay in step with these offsets.
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
        layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
        declaration = device.LookupVertexLayout(layout);
        stream = GfxVertexStream{static_cast<VertexBuffer*>(vertices), 24, 0};
        // Six indices make two triangles over four vertices. The counts must follow kIndices and
        // kVertices if the mesh changes.
        range = GfxDrawRange{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0};
    }
    // Needs a live device, so TearDown resets the quad before it resets the device.
    ~NormalQuadGLES()
    {
        device.FreeBuffer(vertices);
        device.FreeBuffer(indices);
    }
    // A copy would free the same two buffers a second time, so copying is ruled out.
    NormalQuadGLES(const NormalQuadGLES&) = delete;
    NormalQuadGLES& operator=(const NormalQuadGLES&) = delete;

    void Draw(const ShaderChannelBindings& bindings)
    {
        device.DrawFromBuffers(static_cast<IndexBuffer*>(indices), &stream, 1, &range, 1, declaration, bindings);
    }

    GfxDeviceGLES& device;
    VertexBuffer* vertices;
    IndexBuffer* indices;
    VertexDeclaration* declaration;
    GfxVertexStream stream;
    GfxDrawRange range;
};

// The draw callback is a plain function without a place for the mesh, so it finds the quad here.
// SetUp sets the pointer and TearDown clears it; no node may be drawn outside that span.
NormalQuadGLES* g_Quad = nullptr;

// Ignores the node it is given: all nodes share the unit mesh, and their size and place come from
// the world matrix in the node's renderer data.
void DrawQuad(const RenderNode*, int, const ShaderChannelBindings& bindings, int)
{
    g_Quad->Draw(bindings);
}

// The diffuse shader both paths draw: its Deferred pass and its two
// pre-pass passes, as the data builder writes them.
ShaderAssetDesc DiffuseShader()
{
    GlslShaderSource s;
    s.name = "Test/Diffuse";
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    s.passes.push_back(MakeDiffuseDeferredPassSource());
    s.passes.push_back(MakeDiffusePrepassBasePassSource());
    s.passes.push_back(MakeDiffusePrepassFinalPassSource());
    return MakeGlslShaderAsset(s, s.name.c_str());
}

// Draws "_ReadTexture" over the target.
ShaderAssetDesc ReaderShader()
{
    GlslShaderSource s;
    s.name = "Test/Reader";
    // The quad must cover the screen whatever the depth buffer holds and whichever way its
    // triangles wind.
    s.subShaderState = "    ZTest Always Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform mediump sampler2D _ReadTexture;\n";
    // Alpha is forced to 1, so what the rendered texture keeps in its alpha channel has no part in
    // the picture.
    pass.fragmentBody = "FRAG_COLOR = vec4(TEX2D(_ReadTexture, v_uv).rgb, 1.0);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name.c_str());
}

// A light at the position pointing along forward, visible over the whole
// viewport.
ActiveLight MakeLight(int32_t type, const Vector3f& position, const Vector3f& forward, const ColorRGBAf& colour,
                      float intensity, float range)
{
    // The light's data is reference counted. The reference made here travels in the returned
    // ActiveLight and is given up by ReleaseActiveLights in TearDown.
    SharedLightData* data = SharedLightData::Create();
    data->Reset();
    data->m_Type = type;
    data->m_Color = colour;
    data->m_Intensity = intensity;
    data->m_Range = range;
    Matrix4x4f world;
    world.SetTranslate(position);
    // Builds the light's axes from forward alone. With forward (0, 0, 1), x is (1, 0, 0) and y is
    // (0, 1, 0), so there is no rotation. A forward parallel to (0, 1, 0) would make the first
    // cross product zero and leave no x axis.
    const Vector3f z = Normalize(forward);
    const Vector3f x = Normalize(Cross(Vector3f(0.0f, 1.0f, 0.0f), z));
    // Needs no Normalize: z and x are already perpendicular unit vectors.
    const Vector3f y = Cross(z, x);
    for (int r = 0; r < 3; ++r)
    {
        // Only columns 0 to 2 are overwritten, so the translation set above survives in the last
        // column.
        world.Get(r, 0) = (&x.x)[r];
        world.Get(r, 1) = (&y.x)[r];
        world.Get(r, 2) = (&z.x)[r];
    }
    data->m_WorldMatrix = world;
    InvertMatrix4x4Full(world, data->m_WorldToLocalMatrix);
    // Comes after type, range, colour and both matrices are filled in, so that it works on the
    // finished values.
    data->Precalc();
    ActiveLight light{};
    light.lightData = data;
    light.shadowCasterIndex = -1;
    light.isVisible = 1;
    light.cullingMask = 0xFFFFFFFFu;
    light.lightType = type;
    light.screenRect[0] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    light.screenRect[1] = light.screenRect[0];
    light.fade = 1.0f;
    return light;
}

class RenderLoops_LegacyDeferredGLES : public cameratest::CameraTest
{
protected:
    // Adds the Material class to those the base fixture registers; its counterpart is
    // Material::CleanupClass in TearDown.
    void RegisterMoreClasses() override { Material::RegisterClass(); }
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does.
        // With m_Ready still false, it then passes over everything that is created further down.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        m_Screen->width = 64;
        m_Screen->height = 64;
        if (!DeviceCanRunDeferredShading() || !DeviceCanRunLegacyDeferredLighting())
            GTEST_SKIP() << "the device cannot run the deferred paths";
        // Set before the first global object is made, so that a failed ASSERT below still gets the
        // full clean-up. TearDown therefore has to cope with a null scene, camera and quad.
        m_Ready = true;
        // Must be read before CreateGlobal. TearDown destroys the context only when there was none
        // before this test.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        TempRenderTexturePool::Create();
        // The hooks are global. They are saved and emptied, so that the loops run without passes
        // another test may have installed.
        m_PreviousLoopHooks = GetRenderLoopPassHooks();
        GetRenderLoopPassHooks() = RenderLoopPassHooks{};
        settings = Make<GraphicsSettings>();
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kGraphicsSettings);
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
        Shader* deferred = Load(MakeGlslShaderAsset(MakeDeferredShadingShaderSource(), kDeferredShadingShaderName));
        Shader* legacy = Load(MakeGlslShaderAsset(MakeLegacyDeferredShaderSource(), kLegacyDeferredShaderName));
        ASSERT_TRUE(deferred && legacy);
        // The settings refer to the two shaders by instance ID, so both objects must stay alive,
        // in m_Objects, while the loops run.
        settings->m_Deferred.m_Shader.instanceID = deferred->GetInstanceID();
        settings->m_LegacyDeferred.m_Shader.instanceID = legacy->GetInstanceID();
        // Placed by hand into aligned memory with the job allocation label. It is given back
        // through scene->Release(), not with delete.
        scene = new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SharedRendererScene), 16)) SharedRendererScene();
        quad.reset(new NormalQuadGLES(*real->device));
        g_Quad = quad.get();
        screenQuad.reset(new glestest::QuadGLES(*real->device));
    }
    void TearDown() override
    {
        // Cleared before the quad is destroyed, so that the callback is never left with a dangling
        // pointer.
        g_Quad = nullptr;
        if (m_Ready)
        {
            // The camera exists only once the test body has made it. After a full Render the loop
            // is already released; this call serves the early exits.
            if (camera != nullptr)
                ReleaseCameraRenderLoop(CameraRender::GetRenderLoop(*camera));
            // The target must not be the active one when it goes back to the pool, and it must go
            // back before the pool is destroyed.
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            ReleaseTarget();
            UninstallDeferredShading();
            UninstallLegacyDeferredLighting();
            quad.reset();
            screenQuad.reset();
            TempRenderTexturePool::Destroy();
            // The manager slot and the hooks outlive the fixture, so the saved values are put
            // back.
            GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, m_PreviousSettings);
            GetRenderLoopPassHooks() = m_PreviousLoopHooks;
            if (scene != nullptr)
                scene->Release();
            // Gives up the references AddQuad took, one for each quad.
            for (SharedMaterialData* data : m_Data)
                data->Release(kMemMaterial);
            m_Data.clear();
            ReleaseActiveLights(lights);
            RenderTexture::ClearSurfaceOwners();
            for (Object* object : m_Objects)
                DeleteObject(object);
            m_Objects.clear();
            if (m_CreatedContext)
                ShaderPassContext::DestroyGlobal();
        }
        cameratest::CameraTest::TearDown();
        Material::CleanupClass();
        // The environment was opened on the real device, so it goes first and the device last. The
        // buffers of both quads were freed earlier for the same reason.
        environment.reset();
        real.reset();
    }

    Shader* Load(const ShaderAssetDesc& desc)
    {
        // A null result is handed on without being stored; callers have to assert on it.
        Shader* shader = shadertest::NewShaderFromAsset(desc);
        if (shader != nullptr)
            m_Objects.push_back(shader);
        return shader;
    }
    Material* MakeMaterial(Shader* shader, const ColorRGBAf& colour)
    {
        Material* material = Material::NewFromShader(shader, 0);
        // The fixture owns the material from here on; callers keep plain pointers that are good
        // until TearDown.
        m_Objects.push_back(material);
        material->SetColor(FastPropertyName("_Color"), colour);
        return material;
    }

    // A quad facing the camera at world depth z over the columns [x0, x1]
    // (viewport units) and the middle half of the rows.
    void AddQuad(Material* material, float x0, float x1, float z)
    {
        // Half the height seen at depth z with a vertical field of view of 60 degrees; at z 5 it
        // is 5 * tan(30 degrees) = 2.887. The viewport is square, so the same value is half the
        // width.
        const float h = z * std::tan(30.0f * 3.14159265f / 180.0f);
        // Maps viewport columns to world units. For [0.5, 1] at depth 5, cx = 0.5 * 2.887 = 1.443
        // and hw = 1.443, so the quad runs from x 0 to 2.887, the right half of the view.
        const float cx = ((x0 + x1) - 1.0f) * h;
        const float hw = (x1 - x0) * h;
        // Takes a reference that m_Data keeps, because the slot below stores only the bare
        // pointer.
        SharedMaterialData* data = material->RetainSharedData();
        m_Data.push_back(data);
        // Each slot is its own allocation, so node.materials stays valid when m_Slots grows.
        m_Slots.emplace_back(new RenderNodeMaterial{data, -1});
        RenderNode node{};
        Matrix4x4f scale;
        scale.SetScale(Vector3f(hw, 0.5f * h, 1.0f));
        Matrix4x4f move;
        move.SetTranslate(Vector3f(cx, 0.0f, z));
        // Scales first, then moves. The mesh spans -1 to 1, so the scale factors are half sizes:
        // 0.5 * h in y covers rows 16 to 47 of 64.
        node.rendererData.worldMatrix = move * scale;
        // The box is centre and half size. The flat quad gets a small depth of 0.01, so the box is
        // not empty along z.
        node.rendererData.worldAABB = AABB(Vector3f(cx, 0.0f, z), Vector3f(hw, 0.5f * h, 0.01f));
        node.rendererData.lightmapIndex = kNoLightmap;
        node.rendererData.dynamicLightmapIndex = kNoLightmap;
        node.rendererData.layeringKey = kDefaultLayeringKey;
        node.lightProbeProxyVolume = -1;
        node.materialCount = 1;
        node.materials = m_Slots.back().get();
        node.drawCallback = DrawQuad;
        nodes.push_back(node);
    }

    void ReleaseTarget()
    {
        // May be called at any time: the pointer is cleared afterwards, so the call from TearDown
        // does nothing once Render has released the target.
        if (target != nullptr)
            GetTempRenderTexturePool()->ReleaseTempBuffer(target);
        target = nullptr;
    }

    // The camera renders the quads by the path into a 64 x 64 texture (half
    // floats in high dynamic range) cleared to dark grey; the picture is
    // then shown on the screen and its pixels returned (RGB, rows from the
    // bottom).
    std::vector<uint8_t> Render(int32_t path, bool hdr)
    {
        GfxDevice& device = *real->device;
        device.StartFrame();
        TempRenderTexturePool& pool = *GetTempRenderTexturePool();
        target = pool.GetTempBuffer(64, 64, kDepthFormat24, hdr ? kRTFormatARGBHalf : kRTFormatARGB32);
        EXPECT_NE(target, nullptr);
        // ASSERT macros need a function returning void, so this one reports with EXPECT and
        // returns an empty vector. The size check in the test then stops it before a pixel is
        // read.
        if (target == nullptr)
            return {};
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        device.SetViewportRect(0, 0, 64, 64);
        // The loops are called directly, so the target gets its background here. The probes
        // outside the quads expect this grey.
        device.ClearTarget(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        camera->SetUsingHDR(hdr);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
        CameraRender::SetupRender(*camera, global, CameraRender::GetCameraMatrices(*camera), 0);
        camera->SetCurrentTarget(target->GetInstanceID());
        CameraRenderLoop& loop = CameraRender::GetRenderLoop(*camera);
        RenderLoopContext* context = PrepareRenderLoopContext(*camera, *scene, loop);
        // The nodes are handed over by hand in place of culling. The context only borrows the
        // array, so no quad may be added until the loop has finished.
        context->nodes = nodes.data();
        context->nodeCount = static_cast<uint32_t>(nodes.size());
        BuildRenderObjectLists(*context, nullptr, -1);
        context->renderData.shadowDistance = 20.0f;
        // Borrowed for the length of the loop and taken back right after it; the fixture stays the
        // owner of the lights.
        results.activeLights = &lights;
        RenderObjectList forwardList(kMemTempJobAlloc);
        DeferredPassOutput output{};
        if (path == Camera::kRenderPathDeferredShading)
            RunDeferredShadingLoop(*context, context->opaqueList, results, forwardList, output);
        else
            RunLegacyDeferredLoop(*context, context->opaqueList, results, forwardList, output);
        results.activeLights = nullptr;
        // Nothing here draws the forward list, so an object sent to it would be missing from the
        // picture.
        EXPECT_TRUE(forwardList.empty());

        // Shown on the screen and read back.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        device.SetViewportRect(0, 0, 64, 64);
        // Cleared to magenta, so that pixels the reader quad fails to cover stand out from both
        // the grey and the lit colours.
        device.ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        // With all three matrices identity, the reader's vertex shader passes the quad's positions
        // through unchanged.
        device.SetCameraProjection(Matrix4x4f::identity);
        device.SetCameraViewMatrix(Matrix4x4f::identity);
        device.SetModelMatrix(Matrix4x4f::identity);
        global.properties.SetTextureId(FastPropertyName("_ReadTexture"), target->GetTextureID(), kTexDim2D);
        const ShaderChannelBindings* bindings = reader->ActivatePass(0, global);
        EXPECT_NE(bindings, nullptr);
        if (bindings != nullptr)
            screenQuad->Draw(*bindings);
        device.FinishFrame();
        device.ShowFrame();
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 64; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                const uint8_t* p = real->PixelAt(x, y);
                // Keeps three bytes a pixel, without alpha, so channel c of pixel (x, y) lies at
                // (y * 64 + x) * 3 + c.
                pixels.insert(pixels.end(), p, p + 3);
            }
        }
        device.StartFrame();
        // Frees the loop's own textures, so that the next call of Render starts with none left
        // over from the other path.
        ReleaseCameraRenderLoop(loop);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ReleaseTarget();
        return pixels;
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<NormalQuadGLES> quad;
    std::unique_ptr<glestest::QuadGLES> screenQuad;
    // Keeps a global job queue in place for as long as the fixture lives.
    jobstest::GlobalQueueScope m_JobQueue;
    GraphicsSettings* settings = nullptr;
    Object* m_PreviousSettings = nullptr;
    RenderLoopPassHooks m_PreviousLoopHooks = {};
    SharedRendererScene* scene = nullptr;
    CameraCullingResults results;
    ActiveLights lights;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    Material* reader = nullptr;
    std::vector<RenderNode> nodes;
    // Owns what the nodes' materials pointers refer to.
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_Slots;
    std::vector<SharedMaterialData*> m_Data;
    std::vector<Object*> m_Objects;
    bool m_CreatedContext = false;
    bool m_Ready = false;
};

TEST_F(RenderLoops_LegacyDeferredGLES, BothDeferredPathsLightTheSceneAlike)
{
    Shader* diffuse = Load(DiffuseShader());
    Shader* readerShader = Load(ReaderShader());
    ASSERT_TRUE(diffuse && readerShader);
    // The white colour is unused by the reader, which has no _Color; MakeMaterial merely wants
    // one.
    reader = MakeMaterial(readerShader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    camera = MakeCamera("Main");
    // Two quads at depth 5: grey on the left, a warm white on the right.
    AddQuad(MakeMaterial(diffuse, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)), 0.0f, 0.5f, 5.0f);
    AddQuad(MakeMaterial(diffuse, ColorRGBAf(1.0f, 0.9f, 0.7f, 1.0f)), 0.5f, 1.0f, 5.0f);
    // A directional light from the upper left front and an orange point
    // light in front of the right quad, reaching part of it.
    lights.lights.push_back(MakeLight(1, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.4f, -0.3f, 1.0f),
                                      ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 0.4f, 10.0f));
    // The light stands 0.8 in front of the quads with range 2, so it reaches a circle of radius
    // sqrt(4 - 0.64) = 1.83 on them. A pixel is 0.09 units wide there, which makes about 20 pixels
    // around (41, 34): probe (44, 34) is near the centre and (60, 40) just outside.
    lights.lights.push_back(MakeLight(2, Vector3f(0.8f, 0.2f, 4.2f), Vector3f(0.0f, 0.0f, 1.0f),
                                      ColorRGBAf(1.0f, 0.6f, 0.2f, 1.0f), 0.5f, 2.0f));
    lights.hasMainLight = true;

    // One low dynamic range picture of deferred shading serves as the reference for both runs of
    // the legacy path.
    const std::vector<uint8_t> shading = Render(Camera::kRenderPathDeferredShading, false);
    ASSERT_EQ(shading.size(), 64u * 64u * 3u);
    struct Probe
    {
        int x, y;
    };
    // Both quads, inside and outside the point light's reach, and the
    // background above them.
    const Probe probes[] = {{8, 32}, {24, 36}, {36, 32}, {44, 34}, {52, 28}, {60, 40}, {32, 4}, {40, 60}};
    // The point light's patch is brighter than the right quad's far edge
    // (and below white), and the background is the camera's grey.
    auto at = [](const std::vector<uint8_t>& image, int x, int y, int c) { return int(image[(y * 64 + x) * 3 + c]); };
    // Checks the reference itself first. Two paths that both drew nothing, or both ignored the
    // point light, would agree at each probe.
    EXPECT_GT(at(shading, 44, 34, 0), at(shading, 60, 40, 0) + 20);
    // A saturated channel would hide differences in brightness between the paths.
    EXPECT_LT(at(shading, 44, 34, 0), 250);
    // The background is 0.1 * 255 = 25.5, so 26 give or take rounding.
    EXPECT_NEAR(at(shading, 32, 4, 0), 26, 2);
    for (bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "high dynamic range light buffer" : "low dynamic range light buffer");
        const std::vector<uint8_t> legacy = Render(Camera::kRenderPathDeferredLighting, hdr);
        ASSERT_EQ(legacy.size(), shading.size());
        for (const Probe& p : probes)
        {
            // Three levels out of 255 leave room for rounding, as the two paths keep light in
            // different buffers before the final colour.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(at(legacy, p.x, p.y, c), at(shading, p.x, p.y, c), 3)
                    << "pixel (" << p.x << ", " << p.y << ") channel " << c;
        }
    }
}
}  // namespace legacydeferredgles
