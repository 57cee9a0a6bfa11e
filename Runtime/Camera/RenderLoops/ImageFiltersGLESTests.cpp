// A camera's image-filter chain on Mesa (llvmpipe) through the OpenGL ES 3
// device, 64 x 64: the camera is culled and rendered as a frame does (it
// clears its target to its background colour; no forward pass is
// installed), into the chain's first target, and its final effects (each
// drawing its source through a tint material as one full-target quad) tint
// the picture on its way to the screen: one, three, and an HDR chain whose
// second effect turns it to low dynamic range.
#include "Runtime/Camera/RenderLoops/ImageFilters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/CameraCulling.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
// A copy of the global "_FilterSource" times a constant colour.
ShaderAssetDesc TintShader(const char* name, const char* tint)
{
    GlslShaderSource s;
    s.name = name;
    s.subShaderState = "    ZTest Always Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _FilterSource;\n";
    pass.fragmentBody = std::string("FRAG_COLOR = TEX2D(_FilterSource, v_uv) * ") + tint + ";\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, name);
}

// The filters' components: a game object named after its tint material.
std::vector<Material*>* g_TintMaterials = nullptr;
glestest::QuadGLES* g_FilterQuad = nullptr;

// Draws the source into the destination (null: the screen) through the
// tint: one full-target quad.
void TintFilter(Object& context, RenderTexture* source, RenderTexture* destination)
{
    Material& material = *(*g_TintMaterials)[std::stoi(context.GetName())];
    ASSERT_NE(source, nullptr);
    RenderTexture::SetActive(destination, 0, -1, 0, 0);
    GfxDevice& device = GetGfxDevice();
    device.SetViewportRect(0, 0, 64, 64);
    device.SetCameraProjection(Matrix4x4f::identity);
    device.SetCameraViewMatrix(Matrix4x4f::identity);
    device.SetModelMatrix(Matrix4x4f::identity);
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    global.properties.SetTextureId(FastPropertyName("_FilterSource"), source->GetTextureID(), kTexDim2D);
    const ShaderChannelBindings* bindings = material.ActivatePass(0, global);
    ASSERT_NE(bindings, nullptr);
    g_FilterQuad->Draw(*bindings);
}

class RenderLoops_ImageFiltersGLES : public cullingtest::CullingTest
{
protected:
    void RegisterMoreClasses() override
    {
        cullingtest::CullingTest::RegisterMoreClasses();
        Material::RegisterClass();
    }
    void SetUp() override
    {
        cullingtest::CullingTest::SetUp();
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        m_Screen->width = 64;
        m_Screen->height = 64;
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        TempRenderTexturePool::Create();
        m_PreviousLoopHooks = GetRenderLoopPassHooks();
        GetRenderLoopPassHooks() = RenderLoopPassHooks{};
        GetRenderLoopPassHooks().imageEffects = RunCameraImageEffects;
        m_PreviousHooks = GetCameraRenderHooks();
        GetCameraRenderHooks() = CameraRenderHooks{};
        g_TintMaterials = &m_Tints;
    }
    void TearDown() override
    {
        g_TintMaterials = nullptr;
        if (real && real->Ready())
        {
            GetRenderLoopPassHooks() = m_PreviousLoopHooks;
            GetCameraRenderHooks() = m_PreviousHooks;
            TempRenderTexturePool::Destroy();
        }
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        cullingtest::CullingTest::TearDown();
        Material::CleanupClass();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        environment.reset();
        real.reset();
    }

    // A tint material, and a filter component that uses it.
    Object* AddTint(const char* colour)
    {
        Shader* shader = shadertest::NewShaderFromAsset(TintShader("Test/Tint", colour));
        m_Objects.push_back(shader);
        Material* material = Material::NewFromShader(shader, 0);
        m_Objects.push_back(material);
        m_Tints.push_back(material);
        GameObject* go = Make<GameObject>();
        go->SetName(std::to_string(m_Tints.size() - 1).c_str());
        return go;
    }

    // One frame of the camera: cleared to its background, effects, shown.
    void RenderFrame(Camera& camera)
    {
        GfxDeviceGLES& device = *real->device;
        device.StartFrame();
        device.SetViewportRect(0, 0, 64, 64);
        device.ClearTarget(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        glestest::QuadGLES quad(device);
        g_FilterQuad = &quad;
        CameraCullingResults results;
        CameraCulling::Cull(camera, results, false);
        CameraRender::RenderCulled(camera, results, *GetGlobalShaderPassContext(), nullptr, kRenderFlagSetTarget);
        g_FilterQuad = nullptr;
        device.FinishFrame();
        device.ShowFrame();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::vector<Object*> m_Objects;
    std::vector<Material*> m_Tints;

private:
    RenderLoopPassHooks m_PreviousLoopHooks = {};
    CameraRenderHooks m_PreviousHooks = {};
    bool m_CreatedContext = false;
};

TEST_F(RenderLoops_ImageFiltersGLES, FinalEffectsTintTheCamerasPictureOnItsWayToTheScreen)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> tints;
        // The first effect turns an HDR chain to LDR.
        bool hdr;
        uint8_t r, g, b;
    };
    // The background (0.8, 0.8, 0.8) times the tints.
    const Case cases[] = {
        {"one effect", {"vec4(0.5, 1.0, 1.0, 1.0)"}, false, 102, 204, 204},
        {"three effects",
         {"vec4(0.5, 1.0, 1.0, 1.0)", "vec4(1.0, 0.5, 1.0, 1.0)", "vec4(1.0, 1.0, 0.5, 1.0)"},
         false,
         102,
         102,
         102},
        {"HDR, the second to LDR", {"vec4(0.5, 1.0, 1.0, 1.0)", "vec4(1.0, 0.25, 1.0, 1.0)"}, true, 102, 51, 204},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Camera* camera = MakeCamera("Main");
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
        camera->SetHDR(c.hdr);
        ImageFilters& filters = GetOrCreateCameraImageFilters(*camera);
        for (size_t i = 0; i < c.tints.size(); ++i)
            filters.AddFilter(ImageFilter{AddTint(c.tints[i]), TintFilter, c.hdr && i == 1, false});
        RenderFrame(*camera);
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(10, 10), c.r, c.g, c.b, 255, 2));
        EXPECT_TRUE(glestest::PixelNear(real->PixelAt(50, 40), c.r, c.g, c.b, 255, 2));
        EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
        camera->GetGameObject().SetActive(false);
    }
}
}  // namespace
