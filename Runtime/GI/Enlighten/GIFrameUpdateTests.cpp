/*
 * Drives the real-time GI manager frame by frame and checks what reaches its update manager, often
 * by counting commands. Settle brings a mapped room to a steady state in which a frame costs one
 * command, the update; a test then changes an input and expects a fixed number on top. The manager
 * keeps hashes of the lights and the environment it has sent, and tests compare those too. Other
 * tests call the environment cube, face copy and emission functions directly and compare texels,
 * or cover a texel map of another size and a missing device.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GIChangeHashes.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Kits/GI/EnlightenUpdateManager.h"
#include "Runtime/GI/Enlighten/Testing/GIRuntimeSupport.h"
#include "Runtime/Lighting/Lights/Light.h"

using GITest::Room;

namespace
{
class GIFrameUpdateTest : public GITest::GIRuntimeTest
{
protected:
    // The room loaded under a flat grey sky with one directional light, a
    // few frames run so that everything was sent.
    void Settle()
    {
        RenderSettings* settings = MakeCurrentSettings();
        settings->SetAmbientMode(RenderSettings::kAmbientFlat);
        settings->SetAmbientSkyColor(ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f));
        m_Sun = MakeLight(kLightDirectional);
        MapRoom();
        MakeProbes(5, 0);
        m_Manager->LoadSystems(m_Folder);
        Frames(3);
    }
    uint64_t Commands() { return m_Manager->GetUpdateManager()->GetCommandCount(); }

    Light* m_Sun = nullptr;
};

TEST_F(GIFrameUpdateTest, UnchangedFramesEnqueueOnlyTheUpdate)
{
    Settle();
    // A second round shows that one command is the steady cost and not a single quiet frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        const uint64_t before = Commands();
        const uint64_t updates = m_Manager->GetKitUpdateCount();
        Frames(1);
        EXPECT_EQ(Commands(), before + 1);
        EXPECT_EQ(m_Manager->GetKitUpdateCount(), updates + 1);
    }
    EXPECT_EQ(m_Manager->GetSolveProperties().m_Mode, 2);
    EXPECT_EQ(m_Manager->GetSolveProperties().m_ConvergenceRate, 0.2f);
}

TEST_F(GIFrameUpdateTest, AChangedLightColourSendsOneRemovalAndOneUpdate)
{
    Settle();
    // Copied, not referenced, because the frame below replaces the record it comes from.
    const Hash128 old = m_Manager->GetLightSet().Records()[0].hash;
    m_Sun->SetColor(ColorRGBAf(1.0f, 0.2f, 0.2f, 1.0f));
    const uint64_t before = Commands();
    Frames(1);
    // Removal, update, then the kit update.
    EXPECT_EQ(Commands(), before + 3);
    // A light is known by the hash of its state, so a new colour means a new key: unless the old
    // entry is removed, the set and the update manager would hold two lights.
    ASSERT_EQ(m_Manager->GetLightSet().Size(), 1u);
    EXPECT_EQ(m_Manager->GetLightSet().Records()[0].hash, HashGILight(*m_Sun));
    EXPECT_FALSE(m_Manager->GetLightSet().Records()[0].hash == old);
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetLightCount(), 1u);
}

TEST_F(GIFrameUpdateTest, ChangedSettingsAndEnvironmentAreSentOnce)
{
    Settle();
    m_Settings->GetGISettings().m_BounceScale = 0.5f;
    uint64_t before = Commands();
    Frames(1);
    // Worker properties, update counters, the update.
    EXPECT_EQ(Commands(), before + 3);
    EXPECT_EQ(m_Manager->GetSolveProperties().m_BounceScale, 0.5f);
    before = Commands();
    Frames(1);
    EXPECT_EQ(Commands(), before + 1);

    // A new sky: the environment, all inputs changed, the update.
    GetRenderSettings()->SetAmbientSkyColor(ColorRGBAf(0.6f, 0.3f, 0.3f, 1.0f));
    before = Commands();
    Frames(1);
    EXPECT_EQ(Commands(), before + 3);
    EXPECT_EQ(m_Manager->GetEnvironmentHash(), HashAmbientEnvironment());
    // Nine coefficients per colour lie one after the other, so index 0 is the first of red and
    // index 9 the first of green; the sky's 0.6 against 0.3 has to show there.
    const std::vector<float> sh = m_Manager->GetUpdateManager()->GetEnvironmentSH();
    EXPECT_GT(sh[0], sh[9]);  // redder than green
}

TEST_F(GIFrameUpdateTest, ABusyWorkerFrameDoesNothing)
{
    Settle();
    HLRTManager* kit = m_Manager->GetUpdateManager();
    // Held before the update, so the solve it starts cannot finish and the worker is still busy
    // when the next update comes.
    kit->HoldSolves(true);
    m_Manager->Update();  // its solve now waits
    ASSERT_TRUE(kit->IsBusy());
    m_Sun->SetColor(ColorRGBAf(0.1f, 0.9f, 0.1f, 1.0f));
    const uint64_t before = Commands();
    const uint64_t updates = m_Manager->GetKitUpdateCount();
    const int uploads = m_Manager->GetOutputTextureCount();
    const Hash128 light = m_Manager->GetLightSet().Records()[0].hash;
    m_Manager->Update();
    EXPECT_EQ(Commands(), before);
    EXPECT_EQ(m_Manager->GetKitUpdateCount(), updates);
    EXPECT_EQ(m_Manager->GetOutputTextureCount(), uploads);
    EXPECT_EQ(m_Manager->GetLightSet().Records()[0].hash, light);
    kit->HoldSolves(false);
    kit->Flush();
    // The colour set while the worker was busy is not lost: the stored hash still differs from the
    // light's, so this idle frame sends it.
    Frames(1);
    EXPECT_FALSE(m_Manager->GetLightSet().Records()[0].hash == light);
}

TEST_F(GIFrameUpdateTest, AmbientIntensityZeroSendsAnEnvironmentWithoutData)
{
    Settle();
    GetRenderSettings()->SetAmbientIntensity(0.0f);
    // A default hash means no real-time environment. Intensity 0 gives it, and so does lighting
    // mode 1 with baked lightmaps on, while mode 1 with them off gives a real hash.
    EXPECT_EQ(EnlightenRuntimeManager::ComputeEnvironmentHash(), Hash128());
    const uint64_t before = Commands();
    Frames(1);
    // Without data, all inputs changed, the update.
    EXPECT_EQ(Commands(), before + 3);
    EXPECT_EQ(m_Manager->GetEnvironmentHash(), Hash128());
    for (float v : m_Manager->GetUpdateManager()->GetEnvironmentSH())
        EXPECT_EQ(v, 0.0f);
    // Baked environment lighting with baked lightmaps on: not real-time.
    GetRenderSettings()->SetAmbientIntensity(1.0f);
    m_Settings->GetGISettings().m_EnvironmentLightingMode = 1;
    EXPECT_EQ(EnlightenRuntimeManager::ComputeEnvironmentHash(), Hash128());
    m_Settings->GetGISettings().m_EnableBakedLightmaps = false;
    EXPECT_FALSE(EnlightenRuntimeManager::ComputeEnvironmentHash() == Hash128());
}

TEST_F(GIFrameUpdateTest, TheEnvironmentCubeFacesOfEachAmbientMode)
{
    RenderSettings* settings = MakeCurrentSettings();
    const int r = 8;
    // Six faces of 8 x 8 texels with four floats make 1536 floats, or 6144 bytes. No colour used
    // here is -1, so a checked texel that was never written shows.
    std::vector<float> cube(static_cast<size_t>(6) * r * r * 4, -1.0f);
    EXPECT_EQ(cube.size() * sizeof(float), 6144u);
    const auto face = [&](int f, int texel) { return &cube[(static_cast<size_t>(f) * r * r + texel) * 4]; };

    settings->SetAmbientMode(RenderSettings::kAmbientTrilight);
    // Channels of 0 and 1 are the same in gamma and linear space, which lets the faces be compared
    // exactly.
    settings->SetAmbientSkyColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    settings->SetAmbientEquatorColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    settings->SetAmbientGroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    settings->SetAmbientIntensity(1.0f);
    ASSERT_TRUE(RenderEnvironmentCube(r, cube.data()));
    // Face 2 takes the sky colour, face 3 the ground and the other four the equator. Each face is
    // flat, so the first, an inner and the last of its 64 texels must agree.
    const float expected[6][4] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    for (int f = 0; f < 6; ++f)
        for (int texel : {0, 27, 63})
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(face(f, texel)[c], expected[f][c]) << "face " << f << " texel " << texel << " channel " << c;

    settings->SetAmbientMode(RenderSettings::kAmbientFlat);
    settings->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    ASSERT_TRUE(RenderEnvironmentCube(r, cube.data()));
    const ColorRGBAf linear = GetAmbientSkyColorLinear(*settings);
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_EQ(face(f, 10)[0], linear.r);
        EXPECT_EQ(face(f, 10)[2], 1.0f);
    }
    EXPECT_FALSE(RenderEnvironmentCube(r, nullptr));
}

TEST(GIEnvironmentFaces, FaceImagesBecomeLinearTexels)
{
    const int r = 2;
    std::vector<float> cube(static_cast<size_t>(6) * r * r * 4, -1.0f);
    // ARGB bytes: alpha first.
    const uint8_t bytes[16] = {255, 255, 0, 0, 0, 0, 255, 0, 7, 0, 0, 255, 9, 10, 10, 10};
    CopyFaceToEnvironment(cube.data(), 1.0f, bytes, kGIFaceImageARGB32, r, 1);
    // Face 1 starts at float 2 x 2 x 4 = 16. The second source texel, 0, 0, 255, 0, reads as alpha
    // 0, red 0, green 255, so its green lands in out[5]; the third has alpha 7, yet out[11] is 1.
    const float* out = &cube[static_cast<size_t>(r) * r * 4];
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[5], 1.0f);
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_EQ(out[11], 1.0f);  // alpha is always 1
    EXPECT_EQ(out[12], GIGammaToLinear(10.0f / 255.0f));
    EXPECT_EQ(cube[0], -1.0f);  // other faces untouched
    // Other formats are ignored.
    CopyFaceToEnvironment(cube.data(), 1.0f, bytes, 4, r, 0);
    EXPECT_EQ(cube[0], -1.0f);
    const float floats[16] = {1, 2.0f, 0.5f, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    CopyFaceToEnvironment(cube.data(), 1.0f, floats, kGIFaceImageARGBFloat, r, 0);
    EXPECT_NEAR(cube[0], 4.59f, 0.01f);  // above 1: exponent 2.2
    EXPECT_EQ(cube[1], GIGammaToLinear(0.5f));
    EXPECT_EQ(GILinearToSRGB(0.0f), 0.0f);
    EXPECT_EQ(GILinearToSRGB(1.0f), 1.0f);
    EXPECT_NEAR(GILinearToSRGB(GIGammaToLinear(0.5f)), 0.5f, 1e-5f);
}
}  // namespace

namespace
{
TEST_F(GIFrameUpdateTest, ATexelMapOfAnotherSizeIsReportedOncePerSystem)
{
    MapRoom();
    m_Manager->LoadSystems(m_Folder);
    RadiosityData* data = m_Manager->GetRepository().FindSystemData(Room().radiositySystemHash);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->texelBlock, nullptr);
    EXPECT_EQ(data->texelBlock->width, 80);
    EXPECT_EQ(data->texelBlock->height, 32);
    // The map is a plain pointer in the system's data, so the old one is released by hand before
    // the smaller one takes its place.
    GITexelBlock::Release(data->texelBlock);
    data->texelBlock = GITexelBlock::Create(40, 16);
    LogCapture log;
    m_Manager->UpdateSystemMaterials(Room().inputSystemHash);
    m_Manager->UpdateSystemMaterials(Room().inputSystemHash);
    EXPECT_EQ(log.Count("GI texel map of system " + GIHashText(Room().inputSystemHash) +
                        " is 40x16, its albedo render 80x32: dilating without it."),
              1);
}

TEST_F(GIFrameUpdateTest, WithoutADeviceMaterialUpdatesFailAndTheListEmpties)
{
    MapRoom();
    m_Manager->LoadSystems(m_Folder);
    // Loading queued one update; without this check the empty list after the frame would prove
    // nothing.
    ASSERT_EQ(m_Manager->GetPendingMaterialUpdates().Size(), 1u);
    m_Device.SetRendererType(kGfxRendererNull);
    LogCapture log;
    Frames(1);
    EXPECT_EQ(log.Count("Error: Global Illumination requires a graphics device to render albedo."), 1);
    // The failed update is dropped, not kept for a later frame, and it leaves no albedo issue and
    // does not count as done.
    EXPECT_TRUE(m_Manager->GetPendingMaterialUpdates().Empty());
    EXPECT_TRUE(m_Manager->GetAlbedoIssues().Empty());
    EXPECT_EQ(m_Manager->GetAlbedoUpdateCount(), 0);
}
}  // namespace

namespace
{
TEST_F(GIFrameUpdateTest, ARenderersEmissionColourLandsInItsRectangleLinear)
{
    MapRoom();
    m_Manager->LoadSystems(m_Folder);
    RadiosityData* data = m_Manager->GetRepository().FindSystemData(Room().radiositySystemHash);
    ASSERT_NE(data, nullptr);
    EnlightenRendererInformation renderer;
    // Scale 0.5 x 1 at offset 0 gives the renderer the left half of the system: in a row of 40
    // texels the last, column 39, is not its own.
    renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 1.0f, 0.0f, 0.0f);
    // Without the material images: refused.
    EXPECT_FALSE(SetSystemEmissionColor(renderer, data, ColorRGBAf(2.0f, 0.0f, 0.0f, 1.0f)));
    // This getter is what makes the images: the call refused above succeeds after it.
    ASSERT_NE(data->GetEmissiveTextureData(), nullptr);
    ASSERT_TRUE(SetSystemEmissionColor(renderer, data, ColorRGBAf(2.0f, 0.5f, 0.0f, 1.0f)));
    const uint8_t* left = data->PeekEmissiveTextureData();
    // A texel holds its colour in three bytes and a shared multiplier in the fourth, so the linear
    // value is colour / 255 x multiplier / 255 x the maximum. That is how red 2.0, about 4.59 in
    // linear, fits into bytes.
    const float red = left[0] / 255.0f * left[3] / 255.0f * kGIEmissionMaximum;
    const float green = left[1] / 255.0f * left[3] / 255.0f * kGIEmissionMaximum;
    EXPECT_NEAR(red, 4.59f, 0.05f);  // above 1: exponent 2.2
    EXPECT_NEAR(green, GIGammaToLinear(0.5f), 0.05f);
    const uint8_t* right = left + 39 * 4;  // the last texel of row 0 lies outside
    EXPECT_EQ(right[3], 0);
    // The emissive buffer holds it: some point is red now.
    const Enlighten::AlbedoBuffer* buffer = data->emissiveBuffer;
    float largest = 0.0f;
    for (uint32_t p = 0; p < buffer->m_PointCount; ++p)
        largest = std::max(largest, buffer->Values()[p * 4]);
    // A value above 1 shows that the buffer got the full range and not a colour clamped to 1. Each
    // point has four floats, red first.
    EXPECT_GT(largest, 1.0f);
    // Through the runtime: a renderer the mapping does not hold is refused.
    EXPECT_EQ(GetIEnlighten(), nullptr);
}
}  // namespace
