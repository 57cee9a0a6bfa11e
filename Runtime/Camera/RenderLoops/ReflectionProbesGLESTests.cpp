// Reflection probes on Mesa (llvmpipe) through the OpenGL ES 3 device, with
// the built-in cube shaders the data builder writes: a real-time probe
// rendered by the manager's hidden camera into a 32-texel cube (its sky a
// six-pass shader painting each direction in a colour of its own, drawn
// through the camera's sky hooks), its convolved levels, and the blend of
// two cubes; the default reflection the manager makes from the render
// settings' sky.
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/CubemapConvolution.h"
#include "Runtime/Camera/RenderLoops/Skybox.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
struct Colour
{
    int r, g, b;
};
// The sky's pass i paints the directions of sky face i: +z, -z, +x, -x, +y,
// -y.
const Colour kSkyColours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
// The same colours by cube face (+x, -x, +y, -y, +z, -z).
const Colour kCubeFaceColours[6] = {kSkyColours[2], kSkyColours[3], kSkyColours[4],
                                    kSkyColours[5], kSkyColours[0], kSkyColours[1]};

ShaderAssetDesc SixColourSky()
{
    ShaderAssetDesc desc;
    desc.name = "Test/SixColourSky";
    desc.script = "Shader \"Test/SixColourSky\" {\n SubShader { Tags { \"Queue\"=\"Background\" } Cull Off ZWrite Off\n";
    for (int face = 0; face < 6; ++face)
    {
        const std::string index = std::to_string(face);
        desc.script += "  Pass {\n   Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex " + index +
                       " } }\n   Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n  }\n";
        const Colour& c = kSkyColours[face];
        BinarySubProgramDesc entry;
        entry.programType = 4;
        entry.code = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                     "uniform highp mat4 glstate_matrix_mvp;\n"
                     "void main()\n{\ngl_Position = glstate_matrix_mvp * in_POSITION0;\n}\n#endif\n"
                     "#ifdef FRAGMENT\nprecision mediump float;\nlayout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n{\nSV_Target0 = vec4(" +
                     std::to_string(c.r / 255.0f) + ", " + std::to_string(c.g / 255.0f) + ", " +
                     std::to_string(c.b / 255.0f) + ", 1.0);\n}\n#endif\n";
        entry.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
        desc.entries.push_back(WriteBinarySubProgram(entry));
    }
    desc.script += " }\n Fallback Off\n}\n";
    desc.baked = true;
    return desc;
}

// A sky of one colour, its "_Color", drawn on the sky sphere.
ShaderAssetDesc ColourSky()
{
    GlslShaderSource s;
    s.name = "Test/ColourSky";
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"Queue\"=\"Background\" }\n    Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    pass.fragmentUniforms = "uniform lowp vec4 _Color;\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb, 1.0);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

Material* g_Sky = nullptr;

bool HasSky(Camera&)
{
    return g_Sky != nullptr;
}

void DrawSky(Camera& camera)
{
    if (g_Sky != nullptr)
        RenderSkybox(g_Sky, camera);
}

::testing::AssertionResult Near(const uint8_t* pixel, const Colour& c, int tolerance)
{
    return glestest::PixelNear(pixel, static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b),
                               255, tolerance);
}

class RenderLoops_ReflectionProbesGLES : public cullingtest::CullingTest
{
protected:
    void RegisterMoreClasses() override
    {
        cullingtest::CullingTest::RegisterMoreClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        RenderTexture::RegisterClass();
        RenderSettings::RegisterClass();
    }
    void SetUp() override
    {
        if (!materialtest::OpenRealDeviceGLES(real, environment, 64, 64))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        cullingtest::CullingTest::SetUp();
        m_Screen->width = 64;
        m_Screen->height = 64;
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        // Declarations an earlier test cached belong to its device.
        DestroyMeshVertexFormatManager();
        ResolveStaticVertexFormats();
        Shader::ClearReportQueues();
        mapper.reset(new shadertest::ScopedScriptMapper());
        for (const char* name :
             {"Hidden/BlitCopy", "Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur", "Hidden/CardCopy", "Hidden/CardBlur"})
        {
            ShaderAssetDesc desc;
            ASSERT_TRUE(MakeBuiltinShader(name, desc)) << name;
            Shader* shader = shadertest::NewShaderFromAsset(desc);
            ASSERT_NE(shader, nullptr) << name;
            m_Assets.push_back(shader);
            mapper->mapper->GetShaders().Add(PPtr<Shader>(shader), name);
        }
        TempRenderTexturePool::Create();
        m_PreviousLoopHooks = GetRenderLoopPassHooks();
        m_PreviousHooks = GetCameraRenderHooks();
        InstallCameraRenderSequence();
        GetCameraRenderHooks().hasSkyboxMaterial = HasSky;
        GetCameraRenderHooks().drawSkybox = DrawSky;
        InstallReflectionProbes();
        m_Started = true;
    }
    void TearDown() override
    {
        if (!m_Started)
        {
            environment.reset();
            real.reset();
            return;
        }
        g_Sky = nullptr;
        if (m_Settings != nullptr)
        {
            GetManagerContext().SetManager(ManagerContext::kRenderSettings, m_PreviousSettings);
            DeleteObject(m_Settings);
            m_Settings = nullptr;
        }
        for (std::unique_ptr<ReflectionProbeRecord>& probe : m_Probes)
            GetReflectionProbeManager()->RemoveProbe(*probe);
        GetReflectionProbeManager()->ReleaseRenderDataCache(true);
        // The hidden camera the probes rendered through goes with the test.
        if (Camera* camera = GetReflectionProbeManager()->GetProbeCamera())
            DestroyObjectWithChecks(camera->GetGameObjectPtr(), true);
        UninstallReflectionProbes();
        UninstallCameraRenderSequence();
        GetRenderLoopPassHooks() = m_PreviousLoopHooks;
        GetCameraRenderHooks() = m_PreviousHooks;
        TempRenderTexturePool::Destroy();
        ReleaseSkyboxMeshes();
        Graphics::ForgetBlitCopyMaterial();
        // The cube blend and convolution materials the probes' rendering made
        // on first use go with the test's shaders they were made from (the
        // test's own materials go with its assets below).
        dynamic_array<Object*> materials(kMemTempAlloc);
        FindObjectsOfClass(CLASS_Material, materials, false);
        for (Object* object : materials)
        {
            Object* shader = static_cast<Material*>(object)->GetShader();
            if (std::find(m_Assets.begin(), m_Assets.end(), shader) != m_Assets.end() &&
                std::find(m_Assets.begin(), m_Assets.end(), object) == m_Assets.end())
                DeleteObject(object);
        }
        Material::CleanupClass();
        cullingtest::CullingTest::TearDown();
        for (Object* object : m_Assets)
            DeleteObject(object);
        m_Assets.clear();
        mapper.reset();
        DestroyMeshVertexFormatManager();
        Shader::ClearReportQueues();
        SetCurrentShaderName("");
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        environment.reset();
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }

    // Reset render settings made the current ones (put back at the end).
    RenderSettings& CurrentSettings()
    {
        m_Settings = Make<RenderSettings>();
        m_Settings->Reset();
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kRenderSettings);
        GetManagerContext().SetManager(ManagerContext::kRenderSettings, m_Settings);
        return *m_Settings;
    }

    // A material of the one-colour sky in that colour.
    Material* LoadColourSky(const ColorRGBAf& colour)
    {
        Shader* shader = shadertest::NewShaderFromAsset(ColourSky());
        if (shader == nullptr)
            return nullptr;
        m_Assets.push_back(shader);
        Material* material = Material::NewFromShader(shader, 0);
        m_Assets.push_back(material);
        material->SetColor(FastPropertyName("_Color"), colour);
        return material;
    }

    Material* LoadSky()
    {
        Shader* shader = shadertest::NewShaderFromAsset(SixColourSky());
        if (shader == nullptr)
            return nullptr;
        m_Assets.push_back(shader);
        Material* material = Material::NewFromShader(shader, 0);
        m_Assets.push_back(material);
        return material;
    }

    // A 8-bit cube render texture of that size.
    RenderTexture* MakeCube(int size, bool mips)
    {
        RenderTexture* texture = Make<RenderTexture>();
        texture->Reset();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(kTexDimCube);
        texture->SetColorFormat(kRTFormatARGB32);
        texture->SetDepthFormat(kDepthFormatNone);
        texture->SetMipMap(mips);
        texture->SetGenerateMips(false);
        texture->AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_TRUE(texture->Create());
        return texture;
    }

    // Each face of level 0 cleared to its colour.
    void FillFaces(RenderTexture* cube, const Colour* colours)
    {
        Device().StartFrame();
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, 0, face, 0, 0);
            const Colour& c = colours[face];
            Device().ClearTarget(kGfxClearAll, ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f), 1.0f, 0);
        }
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        Device().FinishFrame();
    }

    // The RGBA bytes of one level of one face, rows bottom to top.
    std::vector<uint8_t> ReadFace(RenderTexture* cube, int mip, int face)
    {
        const int size = std::max(1, cube->GetWidth() >> mip);
        RenderTexture::SetActive(cube, mip, face, 0, 0);
        ImageBuffer image(size, size, kTexFormatRGBA32);
        EXPECT_TRUE(Device().ReadPixelsToImage(0, 0, size, size, image));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        std::vector<uint8_t> bytes(static_cast<size_t>(size) * size * 4);
        for (int y = 0; y < size; ++y)
            std::memcpy(bytes.data() + static_cast<size_t>(y) * size * 4,
                        image.GetImageData() + static_cast<size_t>(y) * image.GetRowBytes(), size * 4);
        return bytes;
    }
    static const uint8_t* Texel(const std::vector<uint8_t>& face, int size, int x, int y)
    {
        return face.data() + (static_cast<size_t>(y) * size + x) * 4;
    }

    ReflectionProbeRecord& AddProbe(int32_t resolution)
    {
        m_Probes.emplace_back(new ReflectionProbeRecord());
        ReflectionProbeRecord& probe = *m_Probes.back();
        probe.name = "Probe";
        probe.settings.mode = kReflectionProbeRealtime;
        probe.settings.resolution = resolution;
        probe.settings.hdr = false;
        probe.settings.clearFlags = 1;
        probe.settings.nearClip = 0.1f;
        probe.settings.farClip = 100.0f;
        GetReflectionProbeManager()->AddProbe(probe);
        return probe;
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<shadertest::ScopedScriptMapper> mapper;
    std::vector<std::unique_ptr<ReflectionProbeRecord>> m_Probes;

private:
    RenderSettings* m_Settings = nullptr;
    Object* m_PreviousSettings = nullptr;
    std::vector<Object*> m_Assets;
    RenderLoopPassHooks m_PreviousLoopHooks{};
    CameraRenderHooks m_PreviousHooks{};
    bool m_CreatedContext = false;
    bool m_Started = false;
};

TEST_F(RenderLoops_ReflectionProbesGLES, ARealtimeProbeShowsEachDirectionOfItsSurroundingsInTheFaceFacingIt)
{
    g_Sky = LoadSky();
    ASSERT_NE(g_Sky, nullptr);
    ReflectionProbeRecord& probe = AddProbe(32);
    ReflectionProbeManager& manager = *GetReflectionProbeManager();
    manager.RequestProbeUpdate(probe, kReflectionProbeNoTimeSlicing, kInstanceIDNone, false);
    manager.ProcessUpdateRequests();

    ASSERT_NE(probe.realtimeTexture, nullptr);
    EXPECT_TRUE(probe.realtimeTextureValid);
    EXPECT_FALSE(probe.updatePending);
    EXPECT_EQ(probe.realtimeTexture->GetWidth(), 32);
    ASSERT_GT(probe.realtimeTexture->GetMipmapCount(), 1);
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const std::vector<uint8_t> level0 = ReadFace(probe.realtimeTexture, 0, face);
        for (int at : {4, 16, 27})
            EXPECT_TRUE(Near(Texel(level0, 32, at, at), kCubeFaceColours[face], 3)) << at;
    }
    // The culling data shows the finished texture.
    manager.RebuildCullingData();
    EXPECT_EQ(manager.GetCullingData().cubeData[0].texture, probe.realtimeTexture->GetTextureID());
}

TEST_F(RenderLoops_ReflectionProbesGLES, ConvolvedLevelsBlurAcrossTheFaceSeams)
{
    // Faces of distinct colours: at level 0 the texels either side of a seam
    // are far apart; the blurred levels bring them closer.
    RenderTexture* a = MakeCube(32, true);
    RenderTexture* b = MakeCube(32, true);
    FillFaces(a, kCubeFaceColours);
    EXPECT_EQ(ConvolveCubemapMips(a, b, 63, 1, 0xFFFFFFFFu, true), kCubeConvolutionDone);

    // The distance of the texel at the middle of face 0's edge x = 0 from
    // the face's own colour, level by level.
    auto edgeDistance = [&](int mip) {
        const int size = 32 >> mip;
        const std::vector<uint8_t> face = ReadFace(a, mip, 0);
        const uint8_t* edge = Texel(face, size, 0, size / 2);
        const Colour& own = kCubeFaceColours[0];
        return std::abs(edge[0] - own.r) + std::abs(edge[1] - own.g) + std::abs(edge[2] - own.b);
    };
    const int level0 = edgeDistance(0);
    const int level2 = edgeDistance(2);
    EXPECT_LE(level0, 6);
    EXPECT_GT(level2, 30);
    // The middle of a blurred face keeps its own colour most.
    const std::vector<uint8_t> middle = ReadFace(a, 2, 0);
    const uint8_t* centre = Texel(middle, 8, 4, 4);
    EXPECT_GT(centre[2], centre[0]);
    EXPECT_GT(centre[2], centre[1]);
}

// The cube procedure without a probe: from the origin, only the sky. A
// renderer in front of the +Z face is culled in by a probe's render from
// the same place (its will-render message arrives), never by the sky-only
// render, whose faces show the sky's colours.
TEST_F(RenderLoops_ReflectionProbesGLES, TheSkyOnlyRenderShowsTheSkyAndCullsNothingOfTheScene)
{
    g_Sky = LoadSky();
    ASSERT_NE(g_Sky, nullptr);
    int willRender = 0;
    cullingtest::CullingScript* script = nullptr;
    MakeSceneRenderer("InFront", Vector3f(0.0f, 0.0f, 3.0f), 0, &script, true);
    script->onWillRender = [&] { ++willRender; };
    ReflectionProbeManager& manager = *GetReflectionProbeManager();
    RenderTexture* cube = MakeCube(32, false);

    ASSERT_TRUE(manager.RenderSkyOnlyFaces(cube, 63));
    EXPECT_EQ(willRender, 0);
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const std::vector<uint8_t> level0 = ReadFace(cube, 0, face);
        for (int at : {4, 16, 27})
            EXPECT_TRUE(Near(Texel(level0, 32, at, at), kCubeFaceColours[face], 3)) << at;
    }
    Camera* camera = manager.GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(camera->GetClearFlags(), static_cast<uint32_t>(Camera::kClearSkybox));

    // A probe at the origin seeing every layer culls the renderer in.
    ReflectionProbeRecord& probe = AddProbe(32);
    probe.settings.cullingMask = 0xFFFFFFFFu;
    manager.RenderProbeFaces(probe, 63);
    EXPECT_GT(willRender, 0);
    // The hidden camera's mask is the probe's again, not the sky render's 0.
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_FALSE(manager.RenderSkyOnlyFaces(nullptr, 63));
}

// A card probe's flat chain: level 0 red on its left half and blue on its
// right; the convolved levels mix the two across the middle while their far
// edges keep their own colour, and the call reports the chain done.
TEST_F(RenderLoops_ReflectionProbesGLES, CardLevelsBlurInTheTexturesPlane)
{
    auto makeFlat = [&]() {
        RenderTexture* texture = Make<RenderTexture>();
        texture->Reset();
        texture->SetWidth(32);
        texture->SetHeight(32);
        texture->SetDimension(kTexDim2D);
        texture->SetColorFormat(kRTFormatARGB32);
        texture->SetDepthFormat(kDepthFormatNone);
        texture->SetMipMap(true);
        texture->SetGenerateMips(false);
        texture->AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_TRUE(texture->Create());
        return texture;
    };
    RenderTexture* a = makeFlat();
    RenderTexture* b = makeFlat();
    ASSERT_GT(a->GetMipmapCount(), 5);
    // Level 0: the left half cleared red, then the right half blue inside a
    // scissor of its own.
    Device().StartFrame();
    RenderTexture::SetActive(a, 0, -1, 0, 0);
    Device().ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    Device().SetScissorBox(RectInt(16, 0, 16, 32));
    Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    Device().TurnOffScissor();
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    Device().FinishFrame();
    auto readLevel = [&](int mip) {
        const int size = 32 >> mip;
        RenderTexture::SetActive(a, mip, -1, 0, 0);
        ImageBuffer image(size, size, kTexFormatRGBA32);
        EXPECT_TRUE(Device().ReadPixelsToImage(0, 0, size, size, image));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        std::vector<uint8_t> bytes(static_cast<size_t>(size) * size * 4);
        for (int y = 0; y < size; ++y)
            std::memcpy(bytes.data() + static_cast<size_t>(y) * size * 4,
                        image.GetImageData() + static_cast<size_t>(y) * image.GetRowBytes(), size * 4);
        return bytes;
    };
    const std::vector<uint8_t> level0 = readLevel(0);
    ASSERT_TRUE(Near(Texel(level0, 32, 15, 16), Colour{255, 0, 0}, 1));
    ASSERT_TRUE(Near(Texel(level0, 32, 16, 16), Colour{0, 0, 255}, 1));

    EXPECT_EQ(ConvolveCardMips(a, b, 1, 0xFFFFFFFFu, true), kCubeConvolutionDone);
    const std::vector<uint8_t> level2 = readLevel(2);
    // Beside the middle both colours; at the far edges each its own.
    const uint8_t* left = Texel(level2, 8, 3, 4);
    const uint8_t* right = Texel(level2, 8, 4, 4);
    EXPECT_GT(left[0], left[2]);
    EXPECT_GT(left[2], 30);
    EXPECT_GT(right[2], right[0]);
    EXPECT_GT(right[0], 30);
    EXPECT_GT(Texel(level2, 8, 0, 4)[0], 200);
    EXPECT_LT(Texel(level2, 8, 0, 4)[2], 60);
    EXPECT_GT(Texel(level2, 8, 7, 4)[2], 200);
    // Missing textures fail and draw nothing.
    EXPECT_EQ(ConvolveCardMips(a, nullptr, 1, 0xFFFFFFFFu, true), kCubeConvolutionFailed);
}

TEST_F(RenderLoops_ReflectionProbesGLES, TheBlendAtOneHalfIsTheMeanAndAboveOneIsTheSecondCube)
{
    const Colour first[6] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {40, 80, 120}, {250, 250, 250}};
    const Colour second[6] = {{0, 100, 50}, {100, 0, 50}, {50, 50, 0}, {0, 0, 200}, {120, 80, 40}, {0, 0, 0}};
    RenderTexture* a = MakeCube(16, false);
    RenderTexture* b = MakeCube(16, false);
    RenderTexture* destination = MakeCube(16, false);
    FillFaces(a, first);
    FillFaces(b, second);
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(Near(Texel(ReadFace(a, 0, face), 16, 8, 8), first[face], 1)) << "filled " << face;

    Device().StartFrame();
    ASSERT_TRUE(CubemapBlend(a, b, destination, 0.5f));
    Device().FinishFrame();
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<uint8_t> bytes = ReadFace(destination, 0, face);
        const Colour mean{(first[face].r + second[face].r) / 2, (first[face].g + second[face].g) / 2,
                          (first[face].b + second[face].b) / 2};
        EXPECT_TRUE(Near(Texel(bytes, 16, 8, 8), mean, 1)) << face;
    }

    Device().StartFrame();
    ASSERT_TRUE(CubemapBlend(a, b, destination, 1.5f));
    Device().FinishFrame();
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<uint8_t> bytes = ReadFace(destination, 0, face);
        EXPECT_TRUE(Near(Texel(bytes, 16, 3, 12), second[face], 1)) << face;
    }
}
// In the render settings' skybox reflection mode, with nothing baked, the
// manager's per-frame update renders the sky material alone into a cube of
// the settings' resolution and uses it as the default reflection: its faces
// show the sky's colour, every renderer's default sample names it, and it is
// made again when the material's colour or the resolution changes, and only
// then.
TEST_F(RenderLoops_ReflectionProbesGLES, TheDefaultReflectionIsMadeFromTheSkyAndFollowsTheSkyMaterial)
{
    Material* sky = LoadColourSky(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    ASSERT_NE(sky, nullptr);
    g_Sky = sky;
    RenderSettings& settings = CurrentSettings();
    settings.SetSkyboxMaterialID(sky->GetInstanceID());
    settings.SetDefaultReflectionResolution(16);
    ReflectionProbeManager& manager = *GetReflectionProbeManager();
    EXPECT_EQ(manager.GetSkyReflection(), nullptr);

    manager.UpdateReflectionProbes();
    RenderTexture* reflection = manager.GetSkyReflection();
    ASSERT_NE(reflection, nullptr);
    EXPECT_EQ(reflection->GetDimension(), kTexDimCube);
    EXPECT_EQ(reflection->GetWidth(), 16);
    EXPECT_GT(reflection->GetMipmapCount(), 1);
    EXPECT_EQ(manager.GetDefaultTexture(), reflection->GetInstanceID());
    EXPECT_EQ(manager.GetCullingData().defaultSample.slots[0].texture, reflection->GetTextureID());
    EXPECT_EQ(manager.GetCullingData().defaultSample.slots[1].texture, reflection->GetTextureID());
    // The working textures went back to the cache for probes to reuse.
    ASSERT_EQ(manager.GetRenderDataCacheSize(), 1u);
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        for (int mip : {0, 2})
        {
            const int size = 16 >> mip;
            const std::vector<uint8_t> texels = ReadFace(reflection, mip, face);
            for (int at : {0, size / 2, size - 1})
                EXPECT_TRUE(Near(Texel(texels, size, at, at), Colour{255, 128, 0}, 3)) << mip << " " << at;
        }
    }

    // Nothing changed: nothing is rendered again.
    EXPECT_FALSE(manager.UpdateSkyReflection());
    EXPECT_EQ(manager.GetSkyReflection(), reflection);

    // A new colour on the sky material: the same texture, rendered again.
    sky->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    manager.UpdateReflectionProbes();
    ASSERT_EQ(manager.GetSkyReflection(), reflection);
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(Near(Texel(ReadFace(reflection, 0, face), 16, 8, 8), Colour{0, 0, 255}, 3)) << face;

    // A new resolution: a texture of that size.
    settings.SetDefaultReflectionResolution(32);
    EXPECT_TRUE(manager.UpdateSkyReflection());
    ASSERT_NE(manager.GetSkyReflection(), nullptr);
    EXPECT_EQ(manager.GetSkyReflection()->GetWidth(), 32);
    EXPECT_TRUE(Near(Texel(ReadFace(manager.GetSkyReflection(), 0, 4), 32, 16, 16), Colour{0, 0, 255}, 3));
}

// Where the settings name another default reflection, or there is no sky
// to render, no sky reflection is made (one made before is destroyed) and
// the default reflection is what the settings hand over, or black.
TEST_F(RenderLoops_ReflectionProbesGLES, NoSkyReflectionStandsInWhereTheSettingsNameAnotherOrHaveNoSky)
{
    Material* sky = LoadColourSky(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    ASSERT_NE(sky, nullptr);
    g_Sky = sky;
    RenderTexture* baked = MakeCube(16, false);
    struct Case
    {
        const char* name;
        int32_t mode;
        bool generated;
        bool skyMaterial;
    };
    const Case cases[] = {
        {"a generated reflection is stored", 0, true, true},
        {"custom mode", 1, false, true},
        {"no skybox material", 0, false, false},
    };
    RenderSettings& settings = CurrentSettings();
    settings.SetDefaultReflectionResolution(16);
    ReflectionProbeManager& manager = *GetReflectionProbeManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings.SetDefaultReflectionMode(0);
        settings.SetGeneratedSkyboxReflectionID(kInstanceIDNone);
        settings.SetSkyboxMaterialID(sky->GetInstanceID());
        manager.SetDefaultReflection(kInstanceIDNone, 1.0f);
        manager.UpdateReflectionProbes();
        ASSERT_NE(manager.GetSkyReflection(), nullptr);
        const InstanceID made = manager.GetSkyReflection()->GetInstanceID();

        settings.SetDefaultReflectionMode(c.mode);
        settings.SetGeneratedSkyboxReflectionID(c.generated ? baked->GetInstanceID() : kInstanceIDNone);
        settings.SetSkyboxMaterialID(c.skyMaterial ? sky->GetInstanceID() : kInstanceIDNone);
        manager.SetDefaultReflection(c.generated ? baked->GetInstanceID() : kInstanceIDNone, 1.0f);
        manager.UpdateReflectionProbes();
        EXPECT_EQ(manager.GetSkyReflection(), nullptr);
        EXPECT_EQ(Object::IDToPointer(made), nullptr);
        EXPECT_NE(manager.GetDefaultTexture(), made);
        if (c.generated)
            EXPECT_EQ(manager.GetDefaultTexture(), baked->GetInstanceID());
        EXPECT_EQ(manager.GetCullingData().defaultSample.slots[0].texture,
                  c.generated ? baked->GetTextureID() : GetBuiltinBlackCubeTextureID());
    }
}
}  // namespace
