// Light-probe proxy volumes built in code over a generated cube
// tetrahedralisation whose probes hold SH coefficients linear in the probe
// position, so that every interpolated cell value is known exactly: the
// resolution rules, the texture pair and its texel order, the render data,
// and when a refresh happens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/ProbeProxyVolumeManager.h"
#include "Runtime/Lighting/Lights/Testing/RenderSettingsTestSupport.h"
#include "Runtime/Lighting/Testing/LightingTestSupport.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Textures/TextureVolumes.h"

using namespace lightstest;

namespace
{
// Coefficient k of channel ch at position p: a linear function of p.
float ProxyCoefficient(int ch, int k, const Vector3f& p)
{
    // At the origin the position term vanishes and all channels agree, leaving 0.25 * k. Elsewhere
    // the weights 1, 2 and -1 tell the axes apart and ch + 1 tells the channels apart, so swapped
    // data shows. Channel 1, k 3 at (1, 0, 0) gives 2 * 1 + 0.75 = 2.75.
    return static_cast<float>(ch + 1) * (p.x + 2.0f * p.y - p.z) + 0.25f * static_cast<float>(k);
}

// Fixture that owns the volumes and swaps the lightmap settings slot of the manager context.
// MakeSceneProbes fills that slot and MakeVolume registers a volume, after which a test drives
// Update or the single steps. A test that skips MakeSceneProbes keeps whatever settings were there
// before.
class Lights_ProbeProxyVolumes : public RenderSettingsTest
{
protected:
    void SetUp() override
    {
        RenderSettingsTest::SetUp();
        LightProbes::RegisterClass();
        LightmapSettings::RegisterClass();
        // Runs after the two registrations so that the derived ranges include the new classes.
        ClassRegistry::BuildDerivedRanges();
        // Saved before a test can replace it through MakeSceneProbes; TearDown puts it back.
        m_PreviousLightmaps = GetManagerContext().GetManager(ManagerContext::kLightmapSettings);
        ProbeProxyVolumeManager::Create();
        // The support check wants 3D textures, a shader level above 39 and one of the two float
        // formats. Start from a device that passes, so that a test can switch off just the
        // capability it is about.
        Caps().has3DTextures = true;
        Caps().shaderCapsLevel = 50;
        Caps().supportsTextureFormat[kTexFormatARGBFloat] = true;
        Caps().supportsTextureFormat[kTexFormatRGBAFloat] = true;
    }
    void TearDown() override
    {
        // The manager keeps raw pointers, so a volume leaves its list before being deleted, and
        // this has to happen while the manager still exists. The textures are destroyed by hand
        // because they belong to the volume's owner.
        for (ProbeProxyVolume* volume : m_Volumes)
        {
            Manager().RemoveVolume(*volume);
            volume->DestroyTextures();
            delete volume;
        }
        ProbeProxyVolumeManager::Destroy();
        // Without this the slot would go on pointing at settings made by the test.
        GetManagerContext().SetManager(ManagerContext::kLightmapSettings, m_PreviousLightmaps);
        RenderSettingsTest::TearDown();
    }

    // Dereferences without a check, so it is valid only between Create in SetUp and Destroy in
    // TearDown.
    ProbeProxyVolumeManager& Manager() { return *GetProbeProxyVolumeManager(); }

    // Lightmap settings whose probes fill the cube [-2, 2]^3.
    LightProbes* MakeSceneProbes()
    {
        LightmapSettings* lightmaps = Make<LightmapSettings>();
        GetManagerContext().SetManager(ManagerContext::kLightmapSettings, lightmaps);
        LightProbes* probes = Make<LightProbes>();
        // Corner -2 with side 4 encloses the volumes' box of -1 to 1, so the sampled cells lie
        // inside the tetrahedra and their values are interpolated, not extrapolated.
        lightingtest::BuildCubeTetrahedralization(probes->GetData(), Vector3f(-2.0f, -2.0f, -2.0f), 4.0f);
        // One coefficient set is pushed per position and in the same order, which keeps index i of
        // both arrays on the same probe.
        for (const Vector3f& p : probes->GetData().m_Positions)
        {
            SphericalHarmonicsL2 sh;
            for (int ch = 0; ch < 3; ++ch)
                for (int k = 0; k < 9; ++k)
                    sh.GetCoefficient(ch, k) = ProxyCoefficient(ch, k, p);
            probes->GetBakedCoefficients().push_back(sh);
        }
        // Attached once positions and coefficients have equal lengths.
        lightmaps->SetLightProbes(probes);
        return probes;
    }

    // A volume over a custom 2 x 2 x 2 box on a game object at the origin,
    // with probes at the cell centres.
    ProbeProxyVolume& MakeVolume(int rx, int ry, int rz)
    {
        GameObject* go = Make<GameObject>();
        Transform* transform = Make<Transform>();
        go->AddComponentInternal(transform);
        go->SetActive(true);
        // Allocated separately because the manager stores the address; growing m_Volumes moves
        // just the pointers. TearDown frees it.
        ProbeProxyVolume* volume = new ProbeProxyVolume();
        volume->gameObject = go;
        volume->boundingBoxMode = ProbeProxyVolume::kBoundsCustom;
        // A finite size also keeps UpdateBounds from replacing the custom box with the renderers'
        // box, which it does while the size is infinite.
        volume->customSize = Vector3f(2.0f, 2.0f, 2.0f);
        // Nonzero takes customResolution as given instead of deriving the counts from
        // probeDensity.
        volume->resolutionMode = 1;
        volume->customResolution[0] = rx;
        volume->customResolution[1] = ry;
        volume->customResolution[2] = rz;
        // Cell centres: four cells across -1 to 1 sample at -0.75, -0.25, 0.25 and 0.75.
        volume->probePositionMode = 1;
        m_Volumes.push_back(volume);
        Manager().AddVolume(*volume);
        return *volume;
    }

    // Looks the texture up by instance ID, so a destroyed texture comes back as null and not as a
    // dangling pointer.
    static Texture3D* Current(const ProbeProxyVolume& volume)
    {
        return dynamic_cast<Texture3D*>(Object::IDToPointer(volume.coefficientTextures[volume.currentTexture]));
    }

    // Owned here; TearDown unregisters and deletes them.
    std::vector<ProbeProxyVolume*> m_Volumes;
    Object* m_PreviousLightmaps = nullptr;
};
}  // namespace

// Checks the rounding rule by itself first, then through a volume, where the clamp to 32 and the
// custom mode come in.
TEST_F(Lights_ProbeProxyVolumes, AutomaticResolutionRoundsToTheNearerPowerOfTwo)
{
    // The rule works on n = size * density, with the density clamped first. Size 3 at density 5
    // gives n = 3, a tie between 2 and 4 that goes up to 4; unclamped, n = 15 would give 16.
    struct Case
    {
        float size, density;
        int32_t want;
    };
    const Case cases[] = {
        {10.0f, 0.5f, 4},    // n = 5: 5 - 4 < 8 - 5
        {6.0f, 1.0f, 8},     // n = 6: a tie goes up
        {1.0f, 1.0f, 1},     {0.0f, 1.0f, 1}, {0.4f, 1.0f, 1},
        {100.0f, 1.0f, 128}, // 100 - 64 is not less than 128 - 100
        {3.0f, 5.0f, 4},     // density clamped to 1
        {100.0f, 0.0f, 1},   // density clamped to 0.01
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProbeProxyVolumeManager::AutomaticResolution(c.size, c.density), c.want) << c.size << " " << c.density;

    // Stored clamped to 32; custom values below 2 give 1.
    ProbeProxyVolume& volume = MakeVolume(0, 3, 1);
    // At density 1 the axes give 128, 8 and 8: 100 rounds up and is then cut to 32, 10 is nearer
    // to 8 than to 16, and 6 is a tie that goes up.
    volume.customSize = Vector3f(100.0f, 10.0f, 6.0f);
    volume.resolutionMode = 0;
    volume.probeDensity = 1.0f;
    // The size has just changed and no Update runs here, so the bounds are brought up to date by
    // hand before the resolution is worked out.
    ProbeProxyVolumeManager::UpdateBounds(volume);
    ProbeProxyVolumeManager::UpdateResolution(volume);
    EXPECT_EQ(volume.resolution[0], 32);
    EXPECT_EQ(volume.resolution[1], 8);
    EXPECT_EQ(volume.resolution[2], 8);
    // Custom counts are not rounded to a power of two: 3 stays 3, while 0 is raised to 1.
    volume.resolutionMode = 1;
    ProbeProxyVolumeManager::UpdateResolution(volume);
    EXPECT_EQ(volume.resolution[0], 1);
    EXPECT_EQ(volume.resolution[1], 3);
    EXPECT_EQ(volume.resolution[2], 1);
}

// Walks the whole texture after one update and compares each written texel with the linear
// function at its cell centre, then checks the record published for that volume.
TEST_F(Lights_ProbeProxyVolumes, CellsHoldTheInterpolatedCoefficientsInTheTexelOrder)
{
    MakeSceneProbes();
    ProbeProxyVolume& volume = MakeVolume(4, 2, 2);
    Manager().Update();
    ASSERT_TRUE(Manager().IsSupportedThisFrame());
    // The index has moved from its initial -1 to 0, and the dirty flag, set in a new volume, has
    // been cleared by the refresh.
    EXPECT_EQ(volume.frameIndex, 0);
    EXPECT_EQ(volume.dirty, 0);
    Texture3D* texture = Current(volume);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "LPPV_SHCoefficients");
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    // Four blocks of 4 cells lie side by side along x: one for each colour channel and a fourth
    // that stays unwritten. Height and depth are the plain cell counts.
    EXPECT_EQ(texture->GetWidth(), 16);
    EXPECT_EQ(texture->GetHeight(), 2);
    EXPECT_EQ(texture->GetDepth(), 2);
    EXPECT_EQ(texture->GetFormat(), kTexFormatARGBFloat);
    EXPECT_EQ(texture->GetFilterMode(), 1);
    EXPECT_EQ(texture->GetWrapMode(), 1);
    EXPECT_EQ(texture->GetMipmapCount(), 1);

    const float* texels = reinterpret_cast<const float*>(texture->GetData());
    for (int z = 0; z < 2; ++z)
    {
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                // Centre of the cell: x cells are 0.5 wide and y and z cells 1 wide, so cell (0,
                // 0, 0) is at (-0.75, -0.5, -0.5).
                const Vector3f p(-1.0f + (x + 0.5f) * 0.5f, -1.0f + (y + 0.5f), -1.0f + (z + 0.5f));
                for (int ch = 0; ch < 3; ++ch)
                {
                    SCOPED_TRACE(testing::Message() << x << "," << y << "," << z << " channel " << ch);
                    // The channel picks the block in the row. For x 1, y 1, z 1 and channel 2 the
                    // texel is 1 + 8 + 16 * 3 = 57, which starts at float 228.
                    const float* t = texels + 4 * (x + ch * 4 + 16 * (y + 2 * z));
                    EXPECT_NEAR(t[0], ProxyCoefficient(ch, 3, p), 1e-4f);
                    EXPECT_NEAR(t[1], ProxyCoefficient(ch, 1, p), 1e-4f);
                    EXPECT_NEAR(t[2], ProxyCoefficient(ch, 2, p), 1e-4f);
                    // The position terms cancel in this difference, leaving -1.5 for all cells and
                    // channels. It checks which coefficients are combined; the sampling position
                    // is covered by the three values before it.
                    EXPECT_NEAR(t[3], ProxyCoefficient(ch, 0, p) - ProxyCoefficient(ch, 6, p), 1e-4f);
                }
                // The fourth quarter of the row is not written.
                uint32_t untouched;
                // Copies the bits out so that the comparison is on the exact pattern and not on a
                // float value. One float per texel is looked at.
                std::memcpy(&untouched, texels + 4 * (12 + x + 16 * (y + 2 * z)), 4);
                EXPECT_EQ(untouched, 0xCDCDCDCDu);
            }
        }
    }

    ASSERT_EQ(Manager().GetRenderData().size(), 1u);
    const ProbeProxyVolumeRenderData& data = Manager().GetRenderData()[0];
    EXPECT_EQ(data.texture, texture->GetTextureID());
    // The texel width is one over the full width of 16, not over the 4 cells.
    EXPECT_FLOAT_EQ(data.texelSizeX, 1.0f / 16.0f);
    EXPECT_EQ(data.center, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(data.extent, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(data.localSpace);
    // The game object stands unscaled at the origin, so the first row has 1 on the diagonal and 0
    // in the last column.
    EXPECT_EQ(data.worldToVolume.Get(0, 0), 1.0f);
    EXPECT_EQ(data.worldToVolume.Get(0, 3), 0.0f);
}

// With the first format off, the same four values are stored rotated by one place: the combined
// value that was last comes first.
TEST_F(Lights_ProbeProxyVolumes, DevicesWithoutTheFirstFloatFormatTakeTheOtherOrder)
{
    MakeSceneProbes();
    // Has to precede the update, which creates the texture and picks its format. The other float
    // format stays on, so volumes are still supported.
    Caps().supportsTextureFormat[kTexFormatARGBFloat] = false;
    ProbeProxyVolume& volume = MakeVolume(1, 1, 1);
    Manager().Update();
    Texture3D* texture = Current(volume);
    ASSERT_NE(texture, nullptr);
    const float* t = reinterpret_cast<const float*>(texture->GetData());
    // The single cell of a 1 x 1 x 1 volume has its centre at the origin, where the position term
    // is 0. The four expected values are therefore -1.5, 0.75, 0.25 and 0.5.
    const Vector3f centre(0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(t[0], ProxyCoefficient(0, 0, centre) - ProxyCoefficient(0, 6, centre), 1e-4f);
    EXPECT_NEAR(t[1], ProxyCoefficient(0, 3, centre), 1e-4f);
    EXPECT_NEAR(t[2], ProxyCoefficient(0, 1, centre), 1e-4f);
    EXPECT_NEAR(t[3], ProxyCoefficient(0, 2, centre), 1e-4f);
}

// Uses currentTexture as the sign of a refresh: each one writes the other texture of the pair and
// flips the index, while a skipped one leaves it.
TEST_F(Lights_ProbeProxyVolumes, RefreshesOnlyWhenDirtyAndAlternatesTheTexturePair)
{
    MakeSceneProbes();
    ProbeProxyVolume& volume = MakeVolume(2, 2, 2);
    Manager().Update();
    // Which slot comes first is left open; the rest of the test works with first and first ^ 1.
    const int32_t first = volume.currentTexture;
    const InstanceID firstTexture = volume.coefficientTextures[first];
    ASSERT_NE(firstTexture, kInstanceIDNone);
    ASSERT_NE(volume.coefficientTextures[first ^ 1], kInstanceIDNone) << "both textures exist";

    Manager().Update();
    EXPECT_EQ(volume.currentTexture, first) << "nothing changed: no refresh";

    // The callback just marks the volume dirty. The coefficients are rewritten by the next Update.
    GetLightProbesChangedCallbacks().Invoke();
    EXPECT_EQ(volume.dirty, 1);
    Manager().Update();
    EXPECT_EQ(volume.currentTexture, first ^ 1);
    // The published record has to follow the flip, or the render loops would keep the older
    // texture.
    EXPECT_EQ(Manager().GetRenderData()[0].texture, Current(volume)->GetTextureID());

    // A new resolution replaces both textures and refreshes.
    volume.customResolution[0] = 4;
    Manager().Update();
    // The ID was taken at width 8. It resolves to nothing now, so the pair was replaced and not
    // resized in place.
    EXPECT_EQ(Object::IDToPointer(firstTexture), nullptr) << "the old size is destroyed";
    EXPECT_EQ(Current(volume)->GetWidth(), 16);

    // Refresh mode 2 ignores the probes changing.
    volume.refreshMode = ProbeProxyVolume::kRefreshViaScripting;
    // The last refresh cleared dirty and the callback skips this mode, so the next update has no
    // reason to flip the texture.
    const int32_t before = volume.currentTexture;
    GetLightProbesChangedCallbacks().Invoke();
    Manager().Update();
    EXPECT_EQ(volume.currentTexture, before);
    // Mode 1 refreshes although nothing has set the dirty flag.
    volume.refreshMode = ProbeProxyVolume::kRefreshEveryFrame;
    Manager().Update();
    EXPECT_NE(volume.currentTexture, before);
}

// Takes the missing conditions one at a time: no probes, then no 3D textures, then both present.
// An unsupported frame still publishes one record per volume, so the render loops have an entry to
// read.
TEST_F(Lights_ProbeProxyVolumes, WithoutProbesOrSupportVolumesPublishTheDefaultRecord)
{
    ProbeProxyVolume& volume = MakeVolume(4, 1, 2);
    volume.probePositionMode = 0;
    Manager().Update();
    EXPECT_FALSE(Manager().IsSupportedThisFrame()) << "no light probes";
    ASSERT_EQ(Manager().GetRenderData().size(), 1u);
    // Refers into the manager's array, so it is read before the next Update refills that array.
    const ProbeProxyVolumeRenderData& fallback = Manager().GetRenderData()[0];
    const ProbeProxyVolumeRenderData def = ProbeProxyVolumeRenderData::MakeDefault();
    EXPECT_EQ(fallback.texture, def.texture);
    EXPECT_EQ(fallback.texelSizeX, 1.0f);
    EXPECT_EQ(fallback.extent.x, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(fallback.localSpace);
    // No textures are created for a volume while the frame is unsupported.
    EXPECT_EQ(volume.coefficientTextures[0], kInstanceIDNone);

    MakeSceneProbes();
    Caps().has3DTextures = false;
    Manager().Update();
    EXPECT_FALSE(Manager().IsSupportedThisFrame()) << "no 3D textures";
    EXPECT_EQ(volume.coefficientTextures[0], kInstanceIDNone);

    Caps().has3DTextures = true;
    Manager().Update();
    ASSERT_TRUE(Manager().IsSupportedThisFrame());
    // Probes on the faces stretch the extent by r / (r - 1), except on an
    // axis of resolution 1.
    const ProbeProxyVolumeRenderData& data = Manager().GetRenderData()[0];
    // With probes on the faces the outer texel centres lie on the box, so the texture reaches half
    // a texel beyond it. Four texels spaced 2/3 apart span 8/3, half of which is 4/3; two texels
    // give 2. One texel would divide by zero, so that axis keeps 1.
    EXPECT_FLOAT_EQ(data.extent.x, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(data.extent.y, 1.0f);
    EXPECT_FLOAT_EQ(data.extent.z, 2.0f);

    // With no volume the update leaves the last frame's results alone.
    Manager().RemoveVolume(volume);
    // Had the update run its checks, the empty slot would have turned support off. The flag
    // staying true shows that it returned first.
    GetManagerContext().SetManager(ManagerContext::kLightmapSettings, nullptr);
    Manager().Update();
    EXPECT_EQ(Manager().GetRenderData().size(), 1u);
    EXPECT_TRUE(Manager().IsSupportedThisFrame());
    // Registered again so that the removal in TearDown finds it.
    Manager().AddVolume(volume);
}

// With no renderer to measure, the bounds become a box of side 1 centred on the object's world
// position.
TEST_F(Lights_ProbeProxyVolumes, WorldBoundsWithoutRenderersFallBackToTheObjectPosition)
{
    ProbeProxyVolume& volume = MakeVolume(1, 1, 1);
    volume.boundingBoxMode = ProbeProxyVolume::kBoundsWorld;
    volume.gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(3.0f, 0.0f, -1.0f));
    // Cleared by hand so that the final check proves UpdateBounds set it.
    volume.dirty = 0;
    ProbeProxyVolumeManager::UpdateBounds(volume);
    EXPECT_EQ(volume.bounds.m_Center, Vector3f(3.0f, 0.0f, -1.0f));
    EXPECT_EQ(volume.bounds.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(volume.worldBounds, volume.bounds);
    EXPECT_EQ(volume.dirty, 1) << "the world bounds changed";
}

// The coefficient texture uploaded by the OpenGL ES device on Mesa (llvmpipe)
// and read back slice by slice: whichever float format the device takes, a
// shader sees (c3, c1, c2, c0 - c6) in r, g, b, a.
TEST_F(Lights_ProbeProxyVolumes, CoefficientsReadBackFromTheOpenGLESDevice)
{
    // Lives until the end of the test, so the previous device must be back in place before this
    // goes out of scope.
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 16, 16);
    // Skips before the global device is replaced, so there is nothing to undo.
    if (!real.Ready())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDevice* previous = SetGfxDevice(real.device);
    real.device->StartFrame();
    ASSERT_TRUE(Caps().has3DTextures);
    // The shader level the volumes ask for is above what an ES 3.0 context
    // reports; the upload path is what is under test here.
    Caps().shaderCapsLevel = 50;

    MakeSceneProbes();
    ProbeProxyVolume& volume = MakeVolume(4, 2, 2);
    Manager().Update();
    ASSERT_TRUE(Manager().IsSupportedThisFrame());
    Texture3D* texture = Current(volume);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->IsUploaded());
    // Maps the engine's texture ID to the GL name that the raw calls below need.
    const GLuint name = GetTextureNameGLES(texture->GetTextureID());
    ASSERT_NE(name, 0u);

    GLuint framebuffer = 0;
    // OpenGL ES cannot read a texture back directly, so each slice is attached to a framebuffer
    // and read as pixels.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    for (int z = 0; z < 2; ++z)
    {
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, 0, z);
        // Rendering to float formats is optional in ES 3.0, so the attachment is checked before
        // its pixels are trusted.
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        std::vector<float> rgba(16 * 2 * 4, 0.0f);
        glReadPixels(0, 0, 16, 2, GL_RGBA, GL_FLOAT, rgba.data());
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                const Vector3f p(-1.0f + (x + 0.5f) * 0.5f, -1.0f + (y + 0.5f), -1.0f + (z + 0.5f));
                for (int ch = 0; ch < 3; ++ch)
                {
                    SCOPED_TRACE(testing::Message() << x << "," << y << "," << z << " channel " << ch);
                    // The buffer holds one slice, so the index has no z term. For x 1, y 1 and
                    // channel 2 the texel is 1 + 8 + 16 = 25, at float 100.
                    const float* t = rgba.data() + 4 * (x + ch * 4 + 16 * y);
                    EXPECT_NEAR(t[0], ProxyCoefficient(ch, 3, p), 1e-4f);
                    EXPECT_NEAR(t[1], ProxyCoefficient(ch, 1, p), 1e-4f);
                    EXPECT_NEAR(t[2], ProxyCoefficient(ch, 2, p), 1e-4f);
                    EXPECT_NEAR(t[3], ProxyCoefficient(ch, 0, p) - ProxyCoefficient(ch, 6, p), 1e-4f);
                }
            }
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);

    // Done while the device that created the textures is still the current one. TearDown calls
    // this again, so a second call on the same volume must be tolerated.
    for (ProbeProxyVolume* v : m_Volumes)
        v->DestroyTextures();
    SetGfxDevice(previous);
}

// Renderers on the volume's hierarchy that ask for a proxy volume (usage 2)
// make the bounds; others and inactive children do not.
TEST_F(Lights_ProbeProxyVolumes, BoundsCoverTheProxyRenderersInWorldOrLocalSpace)
{
    using renderertest::TestRenderer;
    Renderer::RegisterClass();
    TestRenderer::RegisterClass();
    // The ranges are rebuilt after both renderer classes are registered, and the class and message
    // set-up follow before any renderer is created.
    ClassRegistry::BuildDerivedRanges();
    Renderer::InitializeClass();
    GetMessageHandler().ResolveAll();
    CreateRendererScene();

    ProbeProxyVolume& volume = MakeVolume(1, 1, 1);
    GameObject& root = *volume.gameObject;
    Transform& rootTransform = *root.QueryComponent<Transform>();
    // Offset and scale differ from the identity so that world and local results cannot be mistaken
    // for each other.
    rootTransform.SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    rootTransform.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    // Kept so that the renderers can be deleted by hand before the renderer scene goes.
    std::vector<Object*> made;
    auto addRenderer = [&](GameObject& go, uint32_t usage, float extent) {
        TestRenderer* renderer = static_cast<TestRenderer*>(ClassRegistry::CreateObject(
            TestRenderer::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        go.AddComponentInternal(renderer);
        renderer->SetLightProbeUsage(usage);
        renderer->SetLocalBounds(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(extent, extent, extent)));
        made.push_back(renderer);
    };
    // The parent is set before the local position and scale, so those values are relative to the
    // root. Local (1, 0, 0) lands at world x = 10 + 2 * 1 = 12.
    auto addChild = [&](const Vector3f& localPosition, bool active) -> GameObject& {
        GameObject* go = Make<GameObject>();
        Transform* transform = Make<Transform>();
        go->AddComponentInternal(transform);
        transform->SetParent(&rootTransform);
        transform->SetLocalPosition(localPosition);
        transform->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
        go->SetActive(active);
        return *go;
    };
    addRenderer(root, kLightProbeUsageProxyVolume, 1.0f);
    addRenderer(addChild(Vector3f(1.0f, 0.0f, 0.0f), true), kLightProbeUsageProxyVolume, 1.0f);
    // Wrong usage, and a box of extent 50 that would swamp the result if it were counted. The next
    // one has the right usage but is inactive.
    addRenderer(addChild(Vector3f(0.0f, 30.0f, 0.0f), true), kLightProbeUsageBlendProbes, 50.0f);
    addRenderer(addChild(Vector3f(0.0f, -30.0f, 0.0f), false), kLightProbeUsageProxyVolume, 1.0f);

    // World: (8..12) and (10..14) on x, the scale doubling each box.
    volume.boundingBoxMode = ProbeProxyVolume::kBoundsWorld;
    ProbeProxyVolumeManager::UpdateBounds(volume);
    // The union runs from 8 to 14 on x, hence centre 11 and extent 3.
    EXPECT_EQ(volume.bounds.m_Center, Vector3f(11.0f, 0.0f, 0.0f));
    EXPECT_EQ(volume.bounds.m_Extent, Vector3f(3.0f, 2.0f, 2.0f));
    EXPECT_EQ(volume.worldBounds, volume.bounds);

    // Local: (-1..1) and (0..2) on x in the root's space; the world box goes
    // back through the transform.
    volume.boundingBoxMode = ProbeProxyVolume::kBoundsLocal;
    ProbeProxyVolumeManager::UpdateBounds(volume);
    // The union runs from -1 to 2 on x, hence centre 0.5 and extent 1.5. In world space that is 10
    // + 2 * 0.5 = 11, with extent 3.
    EXPECT_EQ(volume.bounds.m_Center, Vector3f(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(volume.bounds.m_Extent, Vector3f(1.5f, 1.0f, 1.0f));
    EXPECT_EQ(volume.worldBounds.m_Center, Vector3f(11.0f, 0.0f, 0.0f));
    EXPECT_EQ(volume.worldBounds.m_Extent, Vector3f(3.0f, 2.0f, 2.0f));
    // Sized with the local scale: 6 x 4 x 4 at density 0.5 gives 4 x 2 x 2.
    volume.resolutionMode = 0;
    // The local size 3 x 2 x 2 times scale 2 and density 0.5 gives n = 3, 2, 2. The 3 is a tie and
    // goes up to 4.
    volume.probeDensity = 0.5f;
    ProbeProxyVolumeManager::UpdateResolution(volume);
    EXPECT_EQ(volume.resolution[0], 4);
    EXPECT_EQ(volume.resolution[1], 2);
    EXPECT_EQ(volume.resolution[2], 2);

    // A custom box not yet sized takes the renderers' local box.
    volume.boundingBoxMode = ProbeProxyVolume::kBoundsCustom;
    volume.customSize = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::infinity());
    ProbeProxyVolumeManager::UpdateBounds(volume);
    // The size is the full edge length, twice the extent of 1.5.
    EXPECT_EQ(volume.customSize, Vector3f(3.0f, 2.0f, 2.0f));
    EXPECT_EQ(volume.customOrigin, Vector3f(0.5f, 0.0f, 0.0f));
    // The custom bounds are centred on the custom origin and so stay at 0; the origin comes in
    // when the world box is made.
    EXPECT_EQ(volume.bounds.m_Center, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(volume.worldBounds.m_Center, Vector3f(11.0f, 0.0f, 0.0f)) << "placed at the custom origin";

    // Renderers go first, then the scene they were created in, then the class state.
    for (Object* renderer : made)
        DeleteObject(renderer);
    DestroyRendererScene();
    Renderer::CleanupClass();
}
