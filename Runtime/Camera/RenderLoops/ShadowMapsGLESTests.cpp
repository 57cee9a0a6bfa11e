// Shadow maps on Mesa (llvmpipe) through the OpenGL ES 3 device, 64 x 64: a
// caster quad over the right half of a light's view rendered into the light's
// map by RenderShadowMap, then a receiver drawn on screen with the shadow
// values of the forward path (SetLightShadowProperties): it darkens where
// the caster lies between it and the light and nowhere else, and follows
// the light when the light moves. A point light's cube map: a caster quad
// between the light and the receiver, its distances written by the caster
// pass's SHADOWS_CUBE variant into the faces that see it, shadows the
// receiver behind it through the cube lookup and leaves it lit beside it.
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

    // The point light half a unit in front of the receiver (z -0.5, range
    // 4), the caster quad over the right half at z -0.25 (its world box set for
    // the faces' side-plane tests), the light's cube map, then the receiver
    // on screen reading it; the map goes back to the pool.
    void RenderPointScene(SharedMaterialData* caster, Material* receiver)
    {
        RenderNode& node = AddNode(Vector3f(0.5f, 0.0f, -0.25f), caster, ShadowGLESDrawQuad, nullptr);
        node.rendererData.worldMatrix.SetScale(Vector3f(0.5f, 1.0f, 1.0f));
        node.rendererData.worldMatrix.Get(0, 3) = 0.5f;
        node.rendererData.worldMatrix.Get(2, 3) = -0.25f;
        node.rendererData.worldAABB = AABB(Vector3f(0.5f, 0.0f, -0.25f), Vector3f(0.5f, 1.0f, 0.0f));
        node.nodeFlags = 0;
        m_NodeArray.assign(m_Nodes.begin(), m_Nodes.end());

        SharedLightData* light = SharedLightData::Create();
        light->Reset();
        light->m_Type = kLightPoint;
        light->m_Range = 4.0f;
        light->m_Shadows.m_Type = 1;
        light->m_Shadows.m_Bias = 0.0f;
        light->m_WorldMatrix.SetTranslate(Vector3f(0.0f, 0.0f, -0.5f));
        light->m_WorldToLocalMatrix.SetTranslate(Vector3f(0.0f, 0.0f, 0.5f));
        ShadowMapJobHeader* header =
            new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16)) ShadowMapJobHeader(*light);
        light->Release();
        header->width = header->height = 64;
        header->format = kRTFormatRFloat;
        header->cube = true;
        header->settings.dynamicBatching = false;
        header->drawNodes = m_NodeArray.data();
        ShadowCasterDraw draw{};
        draw.nodeIndex = static_cast<uint32_t>(m_NodeArray.size() - 1);
        draw.shader = caster->shader;
        draw.material = caster;
        draw.subShader = caster->shader->GetChosenSubShaderIndex();
        draw.cascadeMask = 1;
        header->draws.push_back(draw);
        SetupPointLightShadowFaces(*header);

        glestest::QuadGLES quad(Device());
        g_ShadowGLESQuad = &quad;
        ShaderPassContext& global = *GetGlobalShaderPassContext();
        Device().SetModelMatrix(Matrix4x4f::identity);
        RenderTexture* map = RenderShadowMap(*header, global);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetDimension(), kTexDimCube);
        EXPECT_FALSE(global.keywords.IsEnabled(kKeywordShadowsCube)) << "the casters' keyword goes with them";

        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        Device().SetViewportRect(0, 0, 64, 64);
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        Device().SetCameraProjection(Matrix4x4f::identity);
        Device().SetCameraViewMatrix(Matrix4x4f::identity);
        Device().SetModelMatrix(Matrix4x4f::identity);
        TextureBindingInfo binding;
        GetTextureBindingInfo(binding, map);
        ForwardShaderRenderLoop loop;
        SetLightShadowProperties(loop, *header->light, binding, Matrix4x4f::identity, global);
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

TEST_F(RenderLoops_ShadowMapsGLES, APointLightsCubeMapShadowsTheReceiverBehindTheCasterOnly)
{
    if (!GetGraphicsCapabilities().hasCubeRenderTextures ||
        !GetGraphicsCapabilities().supportsRenderTextureFormat[kRTFormatRFloat])
        GTEST_SKIP() << "no float cube render textures";
    // The caster's plain program writes 0 (everything would be shadowed):
    // only its cube variant writes the distance over the range.
    GlslShaderSource casterSource;
    casterSource.name = "Test/CubeCaster";
    casterSource.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n    Cull Off\n";
    GlslPassSource casterPass;
    casterPass.state = "      Tags { \"LightMode\"=\"ShadowCaster\" }\n";
    casterPass.varyings = {{"highp vec3", "v_fromLight"}};
    casterPass.vertexUniforms = "uniform highp mat4 quarn_ObjectToWorld;\nuniform highp vec4 _LightPositionRange;\n";
    casterPass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                            "v_fromLight = (quarn_ObjectToWorld * a_position).xyz - _LightPositionRange.xyz;\n";
    casterPass.fragmentUniforms = "uniform highp vec4 _LightPositionRange;\n";
    casterPass.fragmentBody = "FRAG_COLOR = vec4(0.0);\n";
    casterPass.variants.push_back(
        {{"SHADOWS_CUBE"}, "FRAG_COLOR = CUBE_SHADOW_WRITE(length(v_fromLight) * _LightPositionRange.w);\n"});
    casterSource.passes.push_back(casterPass);
    SharedMaterialData* caster = Load(MakeGlslShaderAsset(casterSource, casterSource.name));
    // White where the cube holds nothing nearer to the light than the
    // fragment, black where it does.
    SharedMaterialData* receiverData = Load(ShadowPassShader(
        "Test/CubeReceiver", "",
        "v_shadow = vec4((quarn_ObjectToWorld * a_position).xyz - _LightPositionRange.xyz, 0.0);\n"
        "gl_Position = glstate_matrix_mvp * a_position;\n",
        "highp vec4", "uniform highp samplerCube _ShadowMapTexture;\nuniform highp vec4 _LightPositionRange;\n",
        "uniform highp mat4 quarn_ObjectToWorld;\nuniform highp vec4 _LightPositionRange;\n",
        "highp float stored = CUBE_SHADOW_DISTANCE(_ShadowMapTexture, v_shadow.xyz);\n"
        "highp float own = length(v_shadow.xyz) * _LightPositionRange.w;\n"
        "FRAG_COLOR = stored < own - 0.01 ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(1.0);\n"));
    ASSERT_TRUE(caster && receiverData);
    Material* receiver = LastMaterial();

    RenderPointScene(caster, receiver);
    Device().FinishFrame();
    Device().ShowFrame();
    // The caster's shadow, twice its size on the receiver, covers its right
    // half: read through the +z face in the middle, the +x face at the right
    // edge and the +y and -y faces at the top and bottom (where the
    // receiver lies more than half a unit off the light's axis); the left
    // half is lit, through the +z and the -x face.
    for (const auto& [x, y] : {std::pair{48, 32}, std::pair{36, 32}, std::pair{61, 32}, std::pair{44, 2},
                               std::pair{44, 61}})
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(x, y), 0, 0, 0, 255, 2)) << x << ", " << y << ": shadowed";
    for (const auto& [x, y] : {std::pair{16, 32}, std::pair{28, 32}, std::pair{2, 32}, std::pair{20, 2},
                               std::pair{20, 61}})
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(x, y), 255, 255, 255, 255, 2)) << x << ", " << y << ": lit";
}
}  // namespace
