// The screen-space shadow mask on Mesa (llvmpipe) through the OpenGL ES 3
// device, 64 x 64, with the data builder's collector shader: a camera at the
// origin looks along +z at a receiver quad 5 units away; a light shining
// along (2, 0, 1) has a caster quad outside the camera's view at z 2.5 whose
// shadow covers the receiver left of x = 1. The receiver's depth is the
// camera's depth texture, RenderShadowMap renders the light's map and
// RenderScreenSpaceShadows collects the mask; a receiver then draws the
// mask at its screen position. Perspective and orthographic cameras, hard
// shadows and the "PCF_5x5" filter.
#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"
#include "Tools/DataBuilder/ShadowCollectorShaderSource.h"

namespace screenspaceshadowsgles
{
// The draw callback has no parameter for user data, so the quad reaches DrawQuad through this
// global. SetUp points it at the fixture's quad and TearDown nulls it before the quad is
// destroyed.
glestest::QuadGLES* g_Quad = nullptr;

void DrawQuad(const RenderNode*, int, const ShaderChannelBindings& bindings, int)
{
    // Ignores the node and sets no matrix, so the quad lands wherever the device's current model
    // matrix puts it.
    g_Quad->Draw(bindings);
}

// Depth only: the caster's pass in the light's map, and the receiver's in
// the camera's depth texture.
ShaderAssetDesc DepthShader()
{
    GlslShaderSource s;
    s.name = "Test/Depth";
    // With culling off the quad is drawn from whichever side it is seen; the same shader serves
    // the light's view and the camera's.
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n    Cull Off\n";
    GlslPassSource pass;
    // The tag marks the pass as a shadow caster for the light's map. The camera's depth pass
    // reaches the same pass by its index, 0.
    pass.state = "      Tags { \"LightMode\"=\"ShadowCaster\" }\n";
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(1.0);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

// The mask's value at the fragment's screen position.
ShaderAssetDesc MaskReceiverShader()
{
    GlslShaderSource s;
    s.name = "Test/MaskReceiver";
    s.subShaderState = "    Cull Off\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec4", "v_screen"}};
    // Passes on the undivided clip position; dividing by w per fragment keeps the screen position
    // exact under perspective. For x = 1 at z 5, x / w is about 0.346, which gives u 0.673 and
    // column 43 of 64.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_screen = gl_Position;\n";
    pass.fragmentUniforms = "uniform mediump sampler2D _ShadowMapTexture;\n";
    pass.fragmentBody = "highp vec2 uv = v_screen.xy / v_screen.w * 0.5 + 0.5;\n"
                        "FRAG_COLOR = vec4(TEX2D(_ShadowMapTexture, uv).rgb, 1.0);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

// Owns a real device and everything drawn with it. RenderFrame runs the whole chain once (camera
// depth, light map, mask, receiver on screen) and the tests then read pixels back with Grey.
class RenderLoops_ScreenSpaceShadowsGLES : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override { Material::RegisterClass(); }
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        // A skip leaves SetUp here, but GoogleTest still runs TearDown, which is why m_Opened
        // guards the clean-up of what is created further down.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        if (!GetGraphicsCapabilities().hasDepthTextures)
            GTEST_SKIP() << "no depth textures";
        m_Screen->width = 64;
        m_Screen->height = 64;
        // Has to be read before CreateGlobal, since afterwards a context exists in either case.
        // TearDown destroys the context only if this fixture made it.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        TempRenderTexturePool::Create();
        // Set before the shaders load, so that a failed ASSERT below still gets the full clean-up.
        m_Opened = true;
        settings = Make<GraphicsSettings>();
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kGraphicsSettings);
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
        Shader* collector = Load(MakeGlslShaderAsset(MakeShadowCollectorShaderSource(), kShadowCollectorShaderName));
        depthShader = Load(DepthShader());
        Shader* receiverShader = Load(MaskReceiverShader());
        ASSERT_TRUE(collector && depthShader && receiverShader);
        settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode = 1;
        // The slot holds an instance ID, not a pointer; the collector stays alive because Load put
        // it in m_Objects.
        settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader.instanceID =
            collector->GetInstanceID();
        receiver = Material::NewFromShader(receiverShader, 0);
        depthMaterial = Material::NewFromShader(depthShader, 0);
        m_Objects.push_back(receiver);
        m_Objects.push_back(depthMaterial);
        quad.reset(new glestest::QuadGLES(*real->device));
        g_Quad = quad.get();
    }
    void TearDown() override
    {
        g_Quad = nullptr;
        if (m_Opened)
        {
            // The material is made from the collector shader, so it goes before the loop below
            // deletes that shader.
            ReleaseScreenSpaceShadowMaterial();
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            // GPU objects go while the device still exists: the quad and the pool here, the
            // program environment and the device itself last.
            quad.reset();
            TempRenderTexturePool::Destroy();
            GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, m_PreviousSettings);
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
        // A shader that fails to load gives null and is not recorded; SetUp's ASSERT_TRUE catches
        // it.
        Shader* shader = shadertest::NewShaderFromAsset(desc);
        if (shader != nullptr)
            m_Objects.push_back(shader);
        return shader;
    }

    static Matrix4x4f QuadMatrix(const Vector3f& centre, float halfWidth, float halfHeight)
    {
        Matrix4x4f scale;
        scale.SetScale(Vector3f(halfWidth, halfHeight, 1.0f));
        Matrix4x4f move;
        move.SetTranslate(centre);
        // Scales first, then moves, so the centre is not scaled. A centre x of -6 with half width
        // 2 spans -8 to -4.
        return move * scale;
    }

    // The light's view: x along the light (x - 2 (z - 5)) and y over 8
    // units each way, z from 0 to 8.
    static Matrix4x4f LightView()
    {
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(0, 0) = 1.0f / 8.0f;
        // Shears x by depth so that points along one light ray share a light x of (x - 2z + 10) /
        // 8. The caster's edges, x -8 and -4 at z 2.5, give -3/8 and 1/8; on the receiver at z 5
        // these are x -3 and 1. That is where the shadow's edge at x = 1 comes from.
        view.Get(0, 2) = -2.0f / 8.0f;
        view.Get(0, 3) = 10.0f / 8.0f;
        view.Get(1, 1) = 1.0f / 8.0f;
        // z / 4 - 1 takes z 0 to 8 onto -1 to 1. The caster gets -0.375 and the receiver 0.25, so
        // the caster is nearer to the light.
        view.Get(2, 2) = 1.0f / 4.0f;
        view.Get(2, 3) = -1.0f;
        return view;
    }

    // The receiver as the camera's depth texture, the caster's map, the
    // mask, then the receiver on screen showing the mask.
    void RenderFrame(bool orthographic, int32_t shadowType, const ShadowMapSettings& shadowSettings)
    {
        GfxDevice& device = *real->device;
        device.StartFrame();
        Camera* camera = MakeCamera("Main");
        camera->SetOrthographic(orthographic);
        // Both projections see less than the receiver's 5 units each way: 2 units orthographic,
        // and 5 * tan(30°), about 2.89, in perspective. The receiver thus fills the screen, and
        // the shadow's left edge at x = -3 stays out of view.
        camera->SetOrthographicSize(2.0f);
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(20.0f);
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        const Matrix4x4f receiverMatrix = QuadMatrix(Vector3f(0.0f, 0.0f, 5.0f), 5.0f, 5.0f);

        // The camera's depth texture of the receiver.
        TempRenderTexturePool& pool = *GetTempRenderTexturePool();
        RenderTexture* depth = pool.GetTempBuffer(64, 64, kDepthFormat24, kRTFormatDepth);
        ASSERT_NE(depth, nullptr);
        depth->SetFilterMode(0);
        ASSERT_TRUE(depth->IsCreated() || depth->Create());
        RenderTexture::SetActive(depth, 0, -1, 0, 0);
        device.SetViewportRect(0, 0, 64, 64);
        device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        // Loads the camera's matrices into the device and context. The call is repeated after the
        // shadow map and after the mask, because each of those passes draws with matrices of its
        // own.
        CameraRender::SetupRender(*camera, global, CameraRender::GetCameraMatrices(*camera), 0);
        device.SetModelMatrix(receiverMatrix);
        const ShaderChannelBindings* depthBindings = depthMaterial->ActivatePass(0, global);
        ASSERT_NE(depthBindings, nullptr);
        quad->Draw(*depthBindings);
        // The collector finds the depth texture through this global property, so the texture goes
        // back to the pool only at the end of the frame.
        global.properties.SetTextureId(FastPropertyName("_CameraDepthTexture"), depth->GetTextureID(), kTexDim2D);

        // The light's map of the caster: x from -8 to -4 at z 2.5, outside
        // the camera's view.
        SharedMaterialData* casterData = depthMaterial->RetainSharedData();
        RenderNodeMaterial slot{casterData, -1};
        RenderNode node{};
        node.rendererData.worldMatrix = QuadMatrix(Vector3f(-6.0f, 0.0f, 2.5f), 2.0f, 5.0f);
        node.rendererData.worldAABB = AABB(Vector3f(-6.0f, 0.0f, 2.5f), Vector3f(2.0f, 5.0f, 0.01f));
        node.materialCount = 1;
        node.materials = &slot;
        node.drawCallback = DrawQuad;
        SharedLightData* light = SharedLightData::Create();
        light->Reset();
        // The spot type lets the test supply the light's view and projection itself through
        // spotView and spotProjection. The mask pass then reads the result as a map with one
        // cascade.
        light->m_Type = kLightSpot;
        light->m_Shadows.m_Type = shadowType;
        // No bias keeps the shadow's edge where LightView puts it. The receiver is not drawn into
        // the map, so it cannot shadow itself.
        light->m_Shadows.m_Bias = 0.0f;
        // Placed into temporary job memory at 16-byte alignment; it is given up with Release, not
        // delete.
        ShadowMapJobHeader* header =
            new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16)) ShadowMapJobHeader(*light);
        // The map's 256 texels span 16 units of light x, 1/16 unit each. The orthographic screen
        // has 64 columns over 4 units, also 1/16, so one texel matches one column there.
        header->width = header->height = 256;
        header->format = kRTFormatShadowMap;
        header->settings.dynamicBatching = false;
        header->drawNodes = &node;
        ShadowCasterDraw draw{};
        draw.nodeIndex = 0;
        draw.shader = casterData->shader;
        draw.material = casterData;
        draw.subShader = casterData->shader->GetChosenSubShaderIndex();
        // Bit 0 puts the caster in the first cascade, the one view this map has.
        draw.cascadeMask = 1;
        header->draws.push_back(draw);
        header->spotView = LightView();
        header->spotProjection.SetIdentity();
        // Drops the receiver's matrix left over from the depth pass.
        device.SetModelMatrix(Matrix4x4f::identity);
        // The map comes from the temporary pool. RenderScreenSpaceShadows gives it back, so it is
        // not released in this function.
        RenderTexture* map = RenderShadowMap(*header, global);
        ASSERT_NE(map, nullptr);

        // The shadow values, the camera again, and the mask.
        TextureBindingInfo binding;
        GetTextureBindingInfo(binding, map);
        ForwardShaderRenderLoop loop;
        // Must be the matrix the map was drawn with, followed by the step from clip space to
        // texture space. The projection is identity and can be left out. The edge at 1/8 becomes u
        // 0.5625, texel 144 of 256.
        const Matrix4x4f worldToShadow = GetShadowTextureBias() * LightView();
        SetLightShadowProperties(loop, *light, binding, worldToShadow, global);
        // Four equal matrices make the lookup the same whichever cascade the collector picks, so
        // the zeroed spheres below do not affect the picture.
        const Matrix4x4f matrices[4] = {worldToShadow, worldToShadow, worldToShadow, worldToShadow};
        const float splits[5] = {0.0f, 20.0f, 20.0f, 20.0f, 20.0f};
        const Vector4f spheres[4] = {};
        SetShadowMatrices(matrices, 1, splits, spheres, global);
        CameraRender::SetupRender(*camera, global, CameraRender::GetCameraMatrices(*camera), 0);
        mask = RenderScreenSpaceShadows(*camera, *light, map, shadowType, 1, global, shadowSettings);
        // The references are dropped ahead of the ASSERT, so a null mask does not leak them.
        header->Release();
        light->Release();
        casterData->Release(kMemMaterial);
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(global.keywords.IsEnabled(kKeywordShadowsScreen));

        // The receiver on screen, reading the mask where it is drawn.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        device.SetViewportRect(0, 0, 64, 64);
        // Grey reads the red channel, which this clear sets to full. If the receiver were not
        // drawn, the screen would read as lit and the shadowed columns would fail.
        device.ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        CameraRender::SetupRender(*camera, global, CameraRender::GetCameraMatrices(*camera), 0);
        device.SetModelMatrix(receiverMatrix);
        global.properties.SetTextureId(FastPropertyName("_ShadowMapTexture"), mask->GetTextureID(), kTexDim2D);
        const ShaderChannelBindings* bindings = receiver->ActivatePass(0, global);
        ASSERT_NE(bindings, nullptr);
        quad->Draw(*bindings);
        device.FinishFrame();
        device.ShowFrame();
        EXPECT_EQ(std::string(mask->GetName()), "Screenspace ShadowMap");
        // The caller owns the mask from the pool, so it is returned here, after its name has been
        // read.
        pool.ReleaseTempBuffer(mask);
        pool.ReleaseTempBuffer(depth);
        mask = nullptr;
    }

    // The grey level at the pixel.
    int Grey(int x, int y) { return real->PixelAt(x, y)[0]; }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<glestest::QuadGLES> quad;
    GraphicsSettings* settings = nullptr;
    Object* m_PreviousSettings = nullptr;
    Shader* depthShader = nullptr;
    Material* receiver = nullptr;
    Material* depthMaterial = nullptr;
    RenderTexture* mask = nullptr;
    std::vector<Object*> m_Objects;
    bool m_CreatedContext = false;
    bool m_Opened = false;
};

// Meets the two soft-filter conditions on quality level and distance and leaves the rest at their
// defaults. Hard and soft runs share these settings, so the shadow type alone tells them apart.
ShadowMapSettings SoftSettings()
{
    ShadowMapSettings s;
    s.qualityShadows = 2;
    s.shadowDistance = 20.0f;
    return s;
}

TEST_F(RenderLoops_ScreenSpaceShadowsGLES, TheCollectorsSubshaderForSoftShadowsIsTheFilteredOne)
{
    // SetUp keeps no pointer to its own collector, so the test loads another; m_Objects deletes
    // it.
    Shader* collector = shadertest::NewShaderFromAsset(
        MakeGlslShaderAsset(MakeShadowCollectorShaderSource(), kShadowCollectorShaderName));
    ASSERT_NE(collector, nullptr);
    m_Objects.push_back(collector);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*collector, true), 1);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*collector, false), 0);
}

// The shadow (x < 1 on the receiver) is black, the rest white, for both
// projections: perspective x = 1 at z 5 is column 43, orthographic (2 units
// each way) column 48.
TEST_F(RenderLoops_ScreenSpaceShadowsGLES, TheMaskDarkensTheReceiverInTheCastersShadowOnly)
{
    struct Case
    {
        bool orthographic;
        int shadowed[2];  // columns
        int lit[2];
    };
    // The columns sit at least two away from the computed edge, 43 in perspective and 48
    // orthographic, so rounding at the edge itself is not tested.
    const Case cases[] = {{false, {8, 41}, {45, 60}}, {true, {8, 46}, {50, 60}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orthographic ? "orthographic" : "perspective");
        RenderFrame(c.orthographic, 1, ShadowMapSettings());
        // An ASSERT inside RenderFrame returns from that function alone, so the test has to stop
        // itself.
        if (HasFatalFailure())
            return;
        for (int x : c.shadowed)
            EXPECT_LE(Grey(x, 32), 2) << "column " << x << " is in the shadow";
        for (int x : c.lit)
            EXPECT_GE(Grey(x, 32), 253) << "column " << x << " is lit";
        // Rows near the two ends of the screen: the caster is 5 units high each way, so the
        // shadow's edge runs straight over the full height.
        EXPECT_GE(Grey(60, 4), 253);
        EXPECT_LE(Grey(8, 60), 2);
    }
}

// Soft shadows (the filtered subshader) blend across the shadow's edge:
// hard shadows go from black to white from one column to the next there,
// soft ones pass through grey; away from the edge both agree.
TEST_F(RenderLoops_ScreenSpaceShadowsGLES, SoftShadowsBlendAcrossTheEdgeWhereHardOnesStep)
{
    RenderFrame(true, 1, SoftSettings());
    ASSERT_FALSE(HasFatalFailure());
    std::vector<int> hard;
    // Copied now, because the next RenderFrame draws over these pixels. Columns 40 to 55 straddle
    // the orthographic edge at 48.
    for (int x = 40; x < 56; ++x)
        hard.push_back(Grey(x, 32));
    RenderFrame(true, 2, SoftSettings());
    ASSERT_FALSE(HasFatalFailure());
    int between = 0;
    for (int x = 40; x < 56; ++x)
    {
        EXPECT_TRUE(hard[x - 40] <= 2 || hard[x - 40] >= 253) << "hard shadows are black or white at " << x;
        const int soft = Grey(x, 32);
        // Wide margins on both sides, so a slightly inexact black or white does not count as
        // blended.
        if (soft > 20 && soft < 235)
            ++between;
    }
    // One texel is one column here, so a filter that averages neighbouring texels has to leave
    // some column partly shadowed.
    EXPECT_GE(between, 1) << "the soft edge has grey columns";
    EXPECT_LE(Grey(8, 32), 2);
    EXPECT_GE(Grey(60, 32), 253);
}
}  // namespace screenspaceshadowsgles
