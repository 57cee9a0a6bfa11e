// Shadow maps on Mesa (llvmpipe) through the OpenGL ES 3 device, 64 x 64: a
// caster quad over the right half of a light's view rendered into the light's
// map by RenderShadowMap, then a receiver drawn on screen with the shadow
// values of the forward path (SetLightShadowProperties): it darkens where
// the caster lies between it and the light and nowhere else, and follows
// the light when the light moves.
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopTestSupport.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
ShaderAssetDesc ShadowPassShader(const char* name, const char* lightMode, const char* vertexBody,
                                 const char* varyingsType, const char* fragmentUniforms, const char* vertexUniforms,
                                 const char* fragmentBody)
{
    GlslShaderSource s;
    s.name = name;
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n    Cull Off\n";
    GlslPassSource pass;
    if (lightMode[0] != '\0')
        pass.state = std::string("      Tags { \"LightMode\"=\"") + lightMode + "\" }\n";
    pass.varyings = {{varyingsType, "v_shadow"}};
    pass.vertexUniforms = vertexUniforms;
    pass.vertexBody = vertexBody;
    pass.fragmentUniforms = fragmentUniforms;
    pass.fragmentBody = fragmentBody;
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, name);
}

glestest::QuadGLES* g_ShadowGLESQuad = nullptr;

void ShadowGLESDrawQuad(const RenderNode*, int, const ShaderChannelBindings& bindings, int)
{
    g_ShadowGLESQuad->Draw(bindings);
}

class RenderLoops_ShadowMapsGLES : public forwardtest::ForwardLoopTest
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        Open(false);
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        passContext.reset(new materialtest::ScopedMaterialPassContext());
        GfxDeviceCaps& caps = GetGraphicsCapabilities();
        m_HadNativeDepth = caps.hasNativeDepthRenderTexture;
        caps.hasNativeDepthRenderTexture = caps.hasDepthTextures;
        if (GetTempRenderTexturePool() == nullptr)
        {
            TempRenderTexturePool::Create();
            m_MadePool = true;
        }
        Device().StartFrame();
    }
    void TearDown() override
    {
        if (real && real->Ready())
        {
            GetGraphicsCapabilities().hasNativeDepthRenderTexture = m_HadNativeDepth;
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        }
        if (m_MadePool)
            TempRenderTexturePool::Destroy();
        for (SharedMaterialData* data : m_Data)
            data->Release(kMemMaterial);
        m_Data.clear();
        RenderTexture::ClearSurfaceOwners();
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        passContext.reset();
        ForwardLoopTest::TearDown();
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }
    SharedMaterialData* Load(const ShaderAssetDesc& desc)
    {
        SharedMaterialData* data = materialtest::RetainMaterialDataFromAsset(desc, m_Objects);
        if (data != nullptr)
            m_Data.push_back(data);
        return data;
    }
    Material* LastMaterial() { return static_cast<Material*>(m_Objects.back()); }

    // The light's map of one caster quad (right half, clip z -0.5) seen
    // through `lightView` (identity projection), and the receiver drawn on
    // screen at z 0 with the map's shadow values; the map goes back to the
    // pool.
    void RenderScene(SharedMaterialData* caster, Material* receiver, const Matrix4x4f& lightView)
    {
        RenderNode& node = AddNode(Vector3f(0.5f, 0.0f, -0.5f), caster, ShadowGLESDrawQuad, nullptr);
        node.rendererData.worldMatrix.SetScale(Vector3f(0.5f, 1.0f, 1.0f));
        node.rendererData.worldMatrix.Get(0, 3) = 0.5f;
        node.rendererData.worldMatrix.Get(2, 3) = -0.5f;
        node.nodeFlags = 0;
        m_NodeArray.assign(m_Nodes.begin(), m_Nodes.end());

        SharedLightData* light = SharedLightData::Create();
        light->Reset();
        light->m_Type = kLightSpot;
        light->m_Shadows.m_Type = 1;
        light->m_Shadows.m_Bias = 0.0f;
        ShadowMapJobHeader* header =
            new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16)) ShadowMapJobHeader(*light);
        light->Release();
        header->width = header->height = 64;
        header->format = kRTFormatDepth;
        header->settings.dynamicBatching = false;
        header->drawNodes = m_NodeArray.data();
        ShadowCasterDraw draw{};
        draw.nodeIndex = static_cast<uint32_t>(m_NodeArray.size() - 1);
        draw.shader = caster->shader;
        draw.material = caster;
        draw.subShader = caster->shader->GetChosenSubShaderIndex();
        draw.cascadeMask = 1;
        header->draws.push_back(draw);
        header->spotView = lightView;
        header->spotProjection.SetIdentity();
        const Matrix4x4f worldToShadow = GetShadowTextureBias() * lightView;

        glestest::QuadGLES quad(Device());
        g_ShadowGLESQuad = &quad;
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        Device().SetModelMatrix(Matrix4x4f::identity);
        RenderTexture* map = RenderShadowMap(*header, global);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(std::string(map->GetName()), "Shadowmap");

        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        Device().SetViewportRect(0, 0, 64, 64);
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        Device().SetCameraProjection(Matrix4x4f::identity);
        Device().SetCameraViewMatrix(Matrix4x4f::identity);
        Device().SetModelMatrix(Matrix4x4f::identity);
        TextureBindingInfo binding;
        GetTextureBindingInfo(binding, map);
        ForwardShaderRenderLoop loop;
        SetLightShadowProperties(loop, *header->light, binding, worldToShadow, global);
        const ShaderChannelBindings* bindings = receiver->ActivatePass(0, global);
        ASSERT_NE(bindings, nullptr);
        quad.Draw(*bindings);
        g_ShadowGLESQuad = nullptr;
        GetTempRenderTexturePool()->ReleaseTempBuffer(map);
        header->Release();
        m_Nodes.clear();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> passContext;
    std::vector<Object*> m_Objects;
    bool m_HadNativeDepth = false;
    bool m_MadePool = false;
};

TEST_F(RenderLoops_ShadowMapsGLES, TheCasterDarkensTheReceiverBehindItAndMovesWithTheLight)
{
    if (!GetGraphicsCapabilities().hasDepthTextures)
        GTEST_SKIP() << "no depth textures";
    SharedMaterialData* caster = Load(ShadowPassShader(
        "Test/ShadowCaster", "ShadowCaster", "gl_Position = glstate_matrix_mvp * a_position;\nv_shadow = vec4(0.0);\n",
        "highp vec4", "", "", "FRAG_COLOR = vec4(1.0);\n"));
    // White where the map is farther than the receiver, black where a
    // caster lies in front of it.
    SharedMaterialData* receiverData = Load(ShadowPassShader(
        "Test/ShadowReceiver", "", "v_shadow = quarn_WorldToShadow0 * a_position;\ngl_Position = glstate_matrix_mvp * a_position;\n",
        "highp vec4", "uniform highp sampler2D _ShadowMapTexture;\n", "uniform highp mat4 quarn_WorldToShadow0;\n",
        "highp vec3 p = v_shadow.xyz / v_shadow.w;\n"
        "highp float stored = TEX2D(_ShadowMapTexture, p.xy).r;\n"
        "FRAG_COLOR = stored < p.z - 0.01 ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(1.0);\n"));
    ASSERT_TRUE(caster && receiverData);
    Material* receiver = LastMaterial();

    RenderScene(caster, receiver, Matrix4x4f::identity);
    Device().FinishFrame();
    Device().ShowFrame();
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 32), 0, 0, 0, 255, 2)) << "behind the caster: shadowed";
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 32), 255, 255, 255, 255, 2)) << "beside it: lit";

    // The light turns (its view shears x by z): the shadow of the caster,
    // half a unit in front of the receiver, moves half a unit to the left.
    Matrix4x4f turned;
    turned.SetIdentity();
    turned.Get(0, 2) = 1.0f;
    Device().StartFrame();
    RenderScene(caster, receiver, turned);
    Device().FinishFrame();
    Device().ShowFrame();
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(40, 32), 0, 0, 0, 255, 2)) << "still under the moved shadow";
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(56, 32), 255, 255, 255, 255, 2)) << "the old shadow is lit now";
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(8, 32), 255, 255, 255, 255, 2));
}
}  // namespace
