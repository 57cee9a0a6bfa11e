// The GI runtime's environment capture of a skybox on Mesa (llvmpipe)
// through the OpenGL ES 3 device, drawn by the render loops' sky through the
// player's GI services: a six-pass sky whose pass i paints cube face i in a
// colour of its own, and a one-pass sky drawn as the sphere that paints each
// direction with its positive components.
#include "Runtime/Player/PlayerGIServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/Testing/SkyboxTestSupport.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
const int kResolution = 8;

// Pass colours of the six-pass sky (cube faces +z, -z, +x, -x, +y, -y).
const float kPassColours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};

GlslShaderSource SixPassSky()
{
    GlslShaderSource s;
    s.name = "Test/GISixSidedSky";
    s.subShaderState = "    Tags { \"Queue\"=\"Background\" }\n    Cull Off ZWrite Off\n";
    for (const float* colour : kPassColours)
    {
        GlslPassSource pass;
        pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
        pass.fragmentBody = "FRAG_COLOR = vec4(" + std::to_string(colour[0]) + ", " + std::to_string(colour[1]) +
                            ", " + std::to_string(colour[2]) + ", 1.0);\n";
        s.passes.push_back(pass);
    }
    return s;
}

// Each direction in its positive components: +x red, +y green, +z blue.
GlslShaderSource DirectionSky()
{
    GlslShaderSource s;
    s.name = "Test/GIDirectionSky";
    s.subShaderState = "    Tags { \"Queue\"=\"Background\" }\n    Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec3", "v_direction"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_direction = a_position.xyz;\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(max(normalize(v_direction), vec3(0.0)), 1.0);\n";
    s.passes.push_back(pass);
    return s;
}

class PlayerGIServicesGLES : public skytest::SkyTest
{
protected:
    void SetUp() override
    {
        skytest::SkyTest::SetUp();
        RenderSettings::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        const ShaderPropertyNameFunction registryNames = SetShaderPropertyNameFunction(nullptr);
        SetShaderPropertyNameFunction(registryNames);
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 64, 64));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
        SetShaderPropertyNameFunction(registryNames);
        m_HadPool = GetTempRenderTexturePool() != nullptr;
        TempRenderTexturePool::Create();
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kRenderSettings);
        m_Settings = static_cast<RenderSettings*>(
            ClassRegistry::CreateObject(CLASS_RenderSettings, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Settings->Reset();
        Keep(m_Settings);
        GetManagerContext().SetManager(ManagerContext::kRenderSettings, m_Settings);
        InstallPlayerGIServices();
    }
    void TearDown() override
    {
        UninstallPlayerGIServices();
        if (real && real->Ready())
        {
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            if (!m_HadPool)
                TempRenderTexturePool::Destroy();
            GetManagerContext().SetManager(ManagerContext::kRenderSettings, m_PreviousSettings);
        }
        skytest::SkyTest::TearDown();
        RenderTexture::ClearSurfaceOwners();
        environment.reset();
        real.reset();
    }

    Material* LoadSky(const GlslShaderSource& source)
    {
        Shader* shader = QUARN_NEW(Shader, kMemShader)(kMemShader, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(shader);
        Keep(shader);
        const std::vector<uint8_t> bytes = WriteShaderAsset(MakeGlslShaderAsset(source, source.name));
        MemoryCacheReader reader(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&reader, 0, bytes.size());
        shader->Transfer_BinaryRead(transfer);
        transfer.GetCachedReader().End();
        shader->PostReadData();
        shader->AwakeFromLoad(kAwakeFromLoadFromFile);
        return shader->IsSupported() ? MakeMaterial(shader) : nullptr;
    }

    // The environment of the sky at the intensity, captured.
    std::vector<float> Capture(Material& sky, float intensity)
    {
        m_Settings->SetAmbientMode(RenderSettings::kAmbientSkybox);
        m_Settings->SetSkyboxMaterialID(sky.GetInstanceID());
        m_Settings->SetAmbientIntensity(intensity);
        std::vector<float> buffer(6 * kResolution * kResolution * 4, -1.0f);
        EXPECT_TRUE(RenderEnvironmentCube(kResolution, buffer.data()));
        return buffer;
    }
    static const float* Texel(const std::vector<float>& buffer, int face, int x, int y)
    {
        return &buffer[((static_cast<size_t>(face) * kResolution + y) * kResolution + x) * 4];
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    bool m_HadPool = false;
    RenderSettings* m_Settings = nullptr;
    Object* m_PreviousSettings = nullptr;
};

TEST_F(PlayerGIServicesGLES, ASixPassSkyGivesEachEnvironmentFaceItsPassColourMadeLinearWithTheIntensity)
{
    ASSERT_NE(GetGISkyDrawing(), nullptr);
    Material* sky = LoadSky(SixPassSky());
    ASSERT_NE(sky, nullptr);
    const RectInt viewport = real->device->GetViewportRect();
    const std::vector<float> full = Capture(*sky, 1.0f);
    const std::vector<float> half = Capture(*sky, 0.5f);
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(testing::Message() << "face " << face);
        const float* colour = kPassColours[kGIEnvironmentFacePasses[face]];
        for (int y = 0; y < kResolution; ++y)
        {
            for (int x = 0; x < kResolution; ++x)
            {
                const float* a = Texel(full, face, x, y);
                const float* b = Texel(half, face, x, y);
                for (int c = 0; c < 3; ++c)
                {
                    EXPECT_FLOAT_EQ(a[c], colour[c]) << x << ", " << y;
                    EXPECT_FLOAT_EQ(b[c], colour[c] > 0.0f ? GIGammaToLinear(0.5f) : 0.0f) << x << ", " << y;
                }
                EXPECT_EQ(a[3], 1.0f);
            }
        }
    }
    // The capture puts the device's state back.
    const RectInt after = real->device->GetViewportRect();
    EXPECT_EQ(after.width, viewport.width);
    EXPECT_EQ(after.height, viewport.height);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

TEST_F(PlayerGIServicesGLES, AOnePassSkyIsDrawnAsTheSphereForEveryFaceInImageOrder)
{
    Material* sky = LoadSky(DirectionSky());
    ASSERT_NE(sky, nullptr);
    const std::vector<float> buffer = Capture(*sky, 1.0f);
    const int middle = kResolution / 2;
    // The middle of each face looks along its direction: +X red, -X black,
    // +Y green, -Y black, +Z blue, -Z black.
    const float expected[6][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(testing::Message() << "face " << face);
        const float* texel = Texel(buffer, face, middle, middle);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(texel[c], expected[face][c], 0.08f);
    }
    // The +Y face's up is +z: its top row (row 0) leans blue, its bottom row
    // none; the +Z face's up is -y and its right +x: its bottom row is
    // greener than its top, its right column redder than its left.
    EXPECT_GT(Texel(buffer, 2, middle, 0)[2], 0.2f);
    EXPECT_EQ(Texel(buffer, 2, middle, kResolution - 1)[2], 0.0f);
    EXPECT_GT(Texel(buffer, 4, middle, kResolution - 1)[1], 0.2f);
    EXPECT_EQ(Texel(buffer, 4, middle, 0)[1], 0.0f);
    EXPECT_GT(Texel(buffer, 4, kResolution - 1, middle)[0], 0.2f);
    EXPECT_EQ(Texel(buffer, 4, 0, middle)[0], 0.0f);
}

TEST_F(PlayerGIServicesGLES, WithoutTheSkyDrawingASkyboxIsNotCaptured)
{
    Material* sky = LoadSky(SixPassSky());
    ASSERT_NE(sky, nullptr);
    UninstallPlayerGIServices();
    EXPECT_EQ(GetGISkyDrawing(), nullptr);
    m_Settings->SetAmbientMode(RenderSettings::kAmbientSkybox);
    m_Settings->SetSkyboxMaterialID(sky->GetInstanceID());
    std::vector<float> buffer(6 * kResolution * kResolution * 4, -1.0f);
    EXPECT_FALSE(RenderEnvironmentCube(kResolution, buffer.data()));
    InstallPlayerGIServices();
}
}  // namespace
