// A lens flare and a halo drawn on Mesa (llvmpipe) through the OpenGL ES 3
// device, 64 x 64: a camera renders one flare of a light at the left of the
// screen whose single element sits at line position 2, mirrored through the
// centre; the graphics settings' lens-flare shader adds the element's colour
// times the flare texture. The element shows at the right, nothing at the
// light or the centre. A halo in front of the camera, drawn with the
// settings' halo shader over the halo falloff texture, is brightest at its
// centre and fades to nothing at its rim.
#include "Runtime/Camera/RenderLoops/Flares.h"
#include "Runtime/Camera/RenderLoops/Halos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
// The graphics settings' materials made straight from live objects.
class LiveShaderMaterials : public ShaderMaterialServices
{
public:
    // SetShaderMaterialServices hands back the services it replaces; they are kept so that the
    // destructor can put them back.
    LiveShaderMaterials() : m_Previous(SetShaderMaterialServices(this)) {}
    ~LiveShaderMaterials() override
    {
        // The earlier services return before the deletions, so a lookup made through the global
        // services while a material goes does not land in this half-destroyed object.
        SetShaderMaterialServices(m_Previous);
        // Materials are remembered by ID, not by pointer: one that was already deleted elsewhere
        // resolves to null and is skipped instead of being deleted twice.
        for (InstanceID id : made)
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
    }
    bool ResolveShader(InstanceID shader) override { return Find<Shader>(shader) != nullptr; }
    // A missing shader, one without a runtime shader and one without an active subshader end
    // alike: the count is written as 0 and the result is false.
    bool GetChosenSubShaderPassCount(InstanceID shader, int32_t& outPassCount) override
    {
        const Shader* found = Find<Shader>(shader);
        const Tintwork::RuntimeShader* runtime = found != nullptr ? found->GetRuntimeShader() : nullptr;
        const Tintwork::SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
        outPassCount = active != nullptr ? active->GetPassCount() : 0;
        return active != nullptr;
    }
    bool ResolveMaterial(InstanceID material) override { return Find<Material>(material) != nullptr; }
    // kInstanceIDNone stands for two cases, an unknown material and a material that has no shader.
    InstanceID GetMaterialShader(InstanceID material) override
    {
        Material* found = Find<Material>(material);
        return found != nullptr && found->GetShader() != nullptr ? found->GetShader()->GetInstanceID() : kInstanceIDNone;
    }
    // An unknown material is ignored, but an unknown shader is not: Find gives null for it and the
    // material's SetShader receives that null.
    void SetMaterialShader(InstanceID material, InstanceID shader) override
    {
        if (Material* found = Find<Material>(material))
            found->SetShader(Find<Shader>(shader));
    }
    InstanceID CreateMaterialFromShader(InstanceID shader, uint32_t hideFlags) override
    {
        Material* material = Material::NewFromShader(Find<Shader>(shader), hideFlags);
        if (material == nullptr)
            return kInstanceIDNone;
        // A failed creation has returned by now, so the list holds just the IDs the destructor has
        // to delete.
        made.push_back(material->GetInstanceID());
        return material->GetInstanceID();
    }
    bool WarmUpShaderVariantCollection(InstanceID) override { return false; }

    std::vector<InstanceID> made;

private:
    // The dynamic_cast makes an ID that belongs to an object of another type give null, the same
    // as an ID that belongs to nothing.
    template<class T>
    static T* Find(InstanceID id)
    {
        return dynamic_cast<T*>(Object::IDToPointer(id));
    }
    ShaderMaterialServices* m_Previous;
};

// The vertex colour times "_FlareTexture", added over everything.
ShaderAssetDesc FlareShader()
{
    GlslShaderSource s;
    s.name = "Test/Flare";
    // With Blend One One over a black clear, a pixel ends up as exactly what the shader wrote, and
    // ZTest Always keeps the depth buffer from rejecting the quad.
    s.subShaderState = "    Tags { \"Queue\"=\"Transparent\" }\n    Cull Off ZWrite Off ZTest Always Blend One One\n";
    GlslPassSource pass;
    // Both passes of text below use these names, so a varying renamed here has to be renamed in
    // the vertex and the fragment body too.
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_color = a_color;\nv_uv = a_uv;\n";
    // The uniform has to carry the name under which the flare draw sets its texture; under another
    // name the sampler would not receive it.
    pass.fragmentUniforms = "uniform lowp sampler2D _FlareTexture;\n";
    pass.fragmentBody = "FRAG_COLOR = v_color * TEX2D(_FlareTexture, v_uv);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

// The vertex colour times the falloff texture's alpha, added.
ShaderAssetDesc HaloShader()
{
    GlslShaderSource s;
    s.name = "Test/Halo";
    s.subShaderState = "    Tags { \"Queue\"=\"Transparent\" }\n    Cull Off ZWrite Off Blend One One\n";
    GlslPassSource pass;
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_color = a_color;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _HaloFalloff;\n";
    // One alpha value scales all four channels, so the texture's own colour has no effect and a
    // texel of alpha 0 adds nothing.
    pass.fragmentBody = "FRAG_COLOR = v_color * TEX2D(_HaloFalloff, v_uv).a;\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

// Joins the camera fixture to a real 64 x 64 device. What SetUp replaces globally (services,
// settings manager, shader context) is remembered, so TearDown can restore it while the device
// still exists.
class RenderLoops_FlaresGLES : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override
    {
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Flare::RegisterClass();
        FlareLayer::RegisterClass();
    }
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        // GTEST_SKIP returns from SetUp at once, yet TearDown still runs; everything set below is
        // then unset, which is why TearDown asks real->Ready() first.
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        m_Screen->width = 64;
        m_Screen->height = 64;
        // Read before CreateGlobal, since afterwards a context exists either way; TearDown
        // destroys the context just when this fixture was the one to make it.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        // Vertex declarations an earlier test cached belong to its device.
        DestroyMeshVertexFormatManager();
        ResolveStaticVertexFormats();
        materials.reset(new LiveShaderMaterials());
        settings = Make<GraphicsSettings>();
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kGraphicsSettings);
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
    }
    void TearDown() override
    {
        // After a skipped SetUp the settings were never swapped, and m_PreviousSettings is still
        // null; restoring it then would overwrite the registered manager with null.
        if (real && real->Ready())
        {
            // Drops the process-wide manager with its records and camera entries, so a test's
            // flare does not carry over into the next test.
            UninstallFlares();
            UninstallHalos();
            GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, m_PreviousSettings);
            // The materials go before m_Objects, which holds the shaders they were made from.
            materials.reset();
            for (Object* object : m_Objects)
                DeleteObject(object);
            m_Objects.clear();
            if (m_CreatedContext)
                ShaderPassContext::DestroyGlobal();
            DestroyMeshVertexFormatManager();
        }
        cameratest::CameraTest::TearDown();
        Material::CleanupClass();
        // The environment was opened together with the device and is released while the device
        // still exists.
        environment.reset();
        real.reset();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<LiveShaderMaterials> materials;
    GraphicsSettings* settings = nullptr;
    Object* m_PreviousSettings = nullptr;
    // Objects that TearDown deletes itself, here the shaders built from assets. Objects that come
    // from Make are not listed.
    std::vector<Object*> m_Objects;
    bool m_CreatedContext = false;
};

TEST_F(RenderLoops_FlaresGLES, AnElementAtLinePositionTwoShowsMirroredThroughTheCentre)
{
    Shader* shader = shadertest::NewShaderFromAsset(FlareShader());
    ASSERT_NE(shader, nullptr);
    m_Objects.push_back(shader);
    settings->m_LensFlare.m_Mode = 1;
    settings->m_LensFlare.m_Shader.instanceID = shader->GetInstanceID();

    Texture2D* white = Make<Texture2D>();
    white->Reset();
    ASSERT_TRUE(white->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1, nullptr));
    const ColorRGBAf pixels[4] = {ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1),
                                  ColorRGBAf(1, 1, 1, 1)};
    // White texels multiply by 1, so the pixel read back is the element's colour alone.
    white->SetPixels(0, 0, 2, 2, 4, pixels, 0, 0);
    white->Apply(false, false);
    Flare* flare = Make<Flare>();
    flare->texture = white->GetInstanceID();
    // This layout's value is 2, which is n + 1 with n = 1: a grid of one image, so image index 0
    // is the whole texture.
    flare->textureLayout = kFlareLayoutOneImage;
    flare->fadeWithFog = false;
    FlareElement element;
    element.linePosition = 2.0f;
    element.size = 8.0f;
    element.color = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    // With tint, scaling and fading off, colour and size do not depend on how far the brightness
    // has risen after a single update.
    element.tintWithLightColor = false;
    element.scaleWithBrightness = false;
    element.fadeWithBrightness = false;
    flare->elements.push_back(element);

    // A camera at the origin looking down +z; the light in front of it,
    // half way to the left edge of the view.
    Camera* camera = MakeCamera("FlareCamera");
    camera->SetFieldOfView(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(100.0f);
    // tan 30 degrees is about 0.577, so half the view is about 5.77 wide at depth 10. The light at
    // x = -2.89 lies half of 32 columns left of the centre: 32 - 16 = 16.
    const float halfWidth = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    const Vector3f lightPosition(-0.5f * halfWidth, 0.0f, 10.0f);
    FlareManager& manager = GetFlareManager();
    // The entry is made directly, without a FlareLayer; RenderFlares does nothing for a camera
    // that has none. AddFlare then appends the new record's 0 to it.
    manager.AddCamera(camera->GetInstanceID());
    const int32_t index = manager.AddFlare();
    // The false makes the position a world point instead of a direction. The entry starts dark and
    // flares at 0 are not drawn, so the one update in RenderFlares has to lift the value above 0.
    manager.UpdateFlare(index, flare->GetInstanceID(), lightPosition, false, ColorRGBAf(1, 1, 1, 1), 0xFFFFFFFFu, 0u,
                        1.0f, 10.0f);

    GfxDevice& device = *real->device;
    device.StartFrame();
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    device.SetViewportRect(0, 0, 64, 64);
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    // RenderFlares takes its camera from the camera manager, not from an argument, so this has to
    // come before it.
    GetCameraManager().SetCurrentCamera(camera);
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    CameraRender::SetupRender(*camera, global, CameraRender::GetCameraMatrices(*camera), 0);
    manager.RenderFlares(camera->GetWorldToCameraMatrix());
    // One flare with one texture forms one run, hence one draw.
    EXPECT_EQ(manager.GetLastRender().draws, 1u);
    device.FinishFrame();
    device.ShowFrame();

    // The light sits at column 16; its mirror at column 48, row 32.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 32), 0, 255, 0, 255, 2)) << "the mirrored element";
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(16, 32), 0, 0, 0, 255, 2)) << "nothing at the light";
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(32, 32), 0, 0, 0, 255, 2)) << "nothing at the centre";
    // This point is 24 rows from the element's centre; a quad that filled the whole column would
    // pass the check at (48, 32) but fail here.
    EXPECT_TRUE(glestest::PixelNear(real->PixelAt(48, 8), 0, 0, 0, 255, 2)) << "the element is small";
    // The camera manager is global, so the pointer is cleared before the camera is destroyed.
    GetCameraManager().SetCurrentCamera(nullptr);
}
using RenderLoops_HalosGLES = RenderLoops_FlaresGLES;

// The suite name is an alias of the flare fixture, so the same SetUp and TearDown run here.
TEST_F(RenderLoops_HalosGLES, AHalosCentreIsBrighterThanItsRim)
{
    Shader* shader = shadertest::NewShaderFromAsset(HaloShader());
    ASSERT_NE(shader, nullptr);
    m_Objects.push_back(shader);
    settings->m_LightHalo.m_Mode = 1;
    settings->m_LightHalo.m_Shader.instanceID = shader->GetInstanceID();

    // The falloff: the built-in halo's values in alpha.
    Texture2D* falloff = Make<Texture2D>();
    falloff->Reset();
    ASSERT_TRUE(falloff->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, 1, nullptr));
    std::vector<ColorRGBAf> texels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            texels.push_back(ColorRGBAf(1.0f, 1.0f, 1.0f, BuiltinHaloValue(x, y) / 255.0f));
    // Texels were pushed row by row, so (x, y) sits at y * 64 + x, 4096 in all.
    falloff->SetPixels(0, 0, 64, 64, static_cast<int>(texels.size()), texels.data(), 0, 0);
    falloff->Apply(false, false);
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    // The falloff reaches the shader as a global property, so this name must match the sampler
    // declared in HaloShader.
    global.properties.SetTextureId(FastPropertyName("_HaloFalloff"), falloff->GetTextureID(), kTexDim2D);

    // A white halo of radius 2, 10 units in front of the camera: about 11
    // pixels across its radius at 60 degrees over 64 rows.
    Camera* camera = MakeCamera("HaloCamera");
    camera->SetFieldOfView(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(100.0f);
    // A local manager, separate from any process-wide one; it is gone before TearDown runs.
    HaloManager manager;
    const int32_t handle = manager.AddHalo();
    manager.UpdateHalo(handle, Vector3f(0.0f, 0.0f, 10.0f), ColorRGBA32(255, 255, 255, 255), 1u, 2.0f);

    GfxDevice& device = *real->device;
    device.StartFrame();
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    device.SetViewportRect(0, 0, 64, 64);
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    GetCameraManager().SetCurrentCamera(camera);
    CameraRender::SetupRender(*camera, global, CameraRender::GetCameraMatrices(*camera), 0);
    manager.RenderHalos(*camera, nullptr, global, camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(manager.GetLastRender().drawn);
    EXPECT_EQ(manager.GetLastRender().vertices, kHaloVerticesPerHalo);
    device.FinishFrame();
    device.ShowFrame();
    GetCameraManager().SetCurrentCamera(nullptr);

    // Along the row through the centre the brightness falls from the centre
    // to the rim and is gone beyond it; the halo is round.
    auto grey = [&](int x, int y) { return static_cast<int>(real->PixelAt(x, y)[0]); };
    // Halo and falloff are both white, so the red channel that grey reads stands for the other
    // two.
    const int centre = grey(32, 32);
    EXPECT_GT(centre, 200);
    EXPECT_GT(centre, grey(38, 32) + 20);
    // The rim is about 11 pixels out, near column 43. Pixel centres 38.5 and 41.5 lie 6.5 and 9.5
    // from the middle, both inside; column 48, at 16.5, lies outside.
    EXPECT_GT(grey(38, 32), grey(41, 32));
    EXPECT_GT(grey(41, 32), 0);
    EXPECT_EQ(grey(48, 32), 0);
    EXPECT_EQ(grey(2, 2), 0);
    // The middle falls between columns 31 and 32. Pixel 26 has its centre at 26.5 and pixel 37 at
    // 37.5, each 5.5 away, so 26 is the mirror of 37.
    EXPECT_NEAR(grey(26, 32), grey(37, 32), 8);
    EXPECT_NEAR(grey(32, 37), grey(37, 32), 8);
}
}  // namespace
