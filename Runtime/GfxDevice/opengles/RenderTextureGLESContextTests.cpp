// Render textures on the OpenGL ES device on Mesa (llvmpipe): a target
// cleared and probed, a 4-sample target resolved when it stops being bound,
// rendering into a mip level, a depth-only target and the back-buffer
// fallback. The device's detection does not report mipmapped render
// textures, sample counts or native depth targets yet: the tests set those
// capabilities themselves.

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
// Runs each test on a real device that is installed as the global one for the test's duration.
// Textures made through MakeGLESTarget belong to the fixture, which deletes them in TearDown, so a
// test may release one but must not delete it.
class GfxDeviceGLES_RenderTexture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 64, 64, {"-no-extensions"}));
        // A skip here still runs TearDown, which is why Ready() is asked again there before the
        // previous device is put back.
        if (!m_Real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        m_Previous = SetGfxDevice(m_Real->device);
        m_Real->device->StartFrame();
        GfxDeviceCaps& caps = GetGraphicsCapabilities();
        caps.hasMipMappedRenderTextures = true;
        caps.hasNativeDepthRenderTexture = caps.hasDepthTextures;
        // Bit n stands for n samples: 1 and 2 samples give 2 + 4 = 6, and 4 samples add 16 for a
        // mask of 22.
        const uint32_t samples = (1u << 1) | (1u << 2) | (caps.gles.maxSamples >= 4 ? (1u << 4) : 0u);
        caps.renderTextureSampleMasks[kRTFormatARGB32] = samples;
        for (uint32_t& mask : caps.depthFormatSampleMasks)
            mask = samples;
    }
    void TearDown() override
    {
        // The order matters: the textures go while the device that made their surfaces is still
        // installed, then the previous device returns, and only then is the real one destroyed.
        for (RenderTexture* texture : m_Made)
            DeleteObject(texture);
        m_Made.clear();
        RenderTexture::ClearSurfaceOwners();
        if (m_Real != nullptr && m_Real->Ready())
            SetGfxDevice(m_Previous);
        m_Real.reset();
    }

    // Sets only the size and registers the object. The surfaces are created when the texture is
    // first made active, so a test can still change format, samples or mipmaps before that.
    RenderTexture* MakeGLESTarget(int width, int height)
    {
        RenderTexture* texture = QUARN_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(texture);
        texture->SetWidth(width);
        texture->SetHeight(height);
        m_Made.push_back(texture);
        return texture;
    }

    GfxDeviceGLES& Device() { return *m_Real->device; }

    // The RGBA bytes at (x, y) of the bound target.
    std::array<uint8_t, 4> ProbeBound(int x, int y)
    {
        // Zero-filled, so a read that writes nothing gives alpha 0 and fails the probes, which all
        // expect 255.
        std::array<uint8_t, 4> pixel = {};
        // The image wraps the local array (one pixel, 4 bytes per row), so the read lands directly
        // in the returned value.
        ImageRef image(1, 1, 4, kTexFormatRGBA32, pixel.data());
        Device().ReadPixelsToImage(x, y, 1, 1, image);
        return pixel;
    }

    std::unique_ptr<glestest::RealDeviceGLES> m_Real;
    GfxDevice* m_Previous = nullptr;
    std::vector<RenderTexture*> m_Made;
};

bool SameViewport(const RectInt& a, int width, int height)
{
    return a.x == 0 && a.y == 0 && a.width == width && a.height == height;
}
}  // namespace

TEST_F(GfxDeviceGLES_RenderTexture, ATargetIsClearedAndProbedThenTheBackBufferReturns)
{
    RenderTexture* texture = MakeGLESTarget(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, -1, 0, 0));
    ASSERT_TRUE(texture->IsCreated());
    EXPECT_EQ(texture->GetColorSurface()->flags & kGfxSurfaceCreationFailed, 0u);
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    EXPECT_TRUE(SameViewport(Device().GetViewportRect(), 64, 64));
    Device().ClearTarget(kGfxClearColor | kGfxClearDepth, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(glestest::PixelNear(ProbeBound(0, 0).data(), 255, 0, 0, 255, 2));
    // Together with (0, 0) this is the opposite corner of the 64x64 target, so a clear of only
    // part of it would show.
    EXPECT_TRUE(glestest::PixelNear(ProbeBound(63, 63).data(), 255, 0, 0, 255, 2));

    // The screen is cleared apart; the target keeps its red.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(glestest::PixelNear(ProbeBound(1, 1).data(), 0, 0, 255, 255, 2));
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_TRUE(glestest::PixelNear(ProbeBound(1, 1).data(), 255, 0, 0, 255, 2));

    // A target that cannot be created falls back to the back buffer.
    RenderTexture* broken = MakeGLESTarget(0, 8);
    RenderTexture::SetActive(broken, 0, -1, 0, 0);
    EXPECT_FALSE(broken->IsCreated());
    EXPECT_EQ(Device().GetBoundColorSurface(0)->backBuffer, 1);
    // The blue is left from the screen clear above; reading it again shows that the back buffer is
    // really bound and was not cleared by the fallback.
    EXPECT_TRUE(glestest::PixelNear(ProbeBound(1, 1).data(), 0, 0, 255, 255, 2));
}

TEST_F(GfxDeviceGLES_RenderTexture, AFourSampleTargetIsResolvedWhenLeft)
{
    if (GetGraphicsCapabilities().gles.maxSamples < 4 || !GetGraphicsCapabilities().hasMultisampleRenderTargets)
        GTEST_SKIP() << "no 4-sample render targets";
    // The rest of the test relies on a separate resolve surface next to the 4-sample one.
    ASSERT_FALSE(GetGraphicsCapabilities().hasMultisampledRenderToTexture);
    RenderTexture* smooth = MakeGLESTarget(32, 32);
    smooth->SetAntiAliasing(4);
    ASSERT_TRUE(RenderTexture::SetActive(smooth, 0, -1, 0, 0));
    ASSERT_EQ(smooth->GetColorSurface()->samples, 4);
    ASSERT_NE(smooth->GetResolveSurface(), nullptr);
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);

    RenderTexture* other = MakeGLESTarget(32, 32);
    // Leaving the 4-sample target is what triggers its resolve; the other texture serves only as
    // somewhere to go.
    RenderTexture::SetActive(other, 0, -1, 0, 0);
    GfxRenderSurface* resolved[1] = {smooth->GetResolveSurface()};
    // Binds the resolve surface itself as colour target, because making the texture active again
    // would bind the multisampled surface, not the result of the resolve.
    BindRenderSurfaces(Device(), 1, resolved, nullptr, 0, -1, 0, 0x10);
    EXPECT_TRUE(glestest::PixelNear(ProbeBound(3, 3).data(), 0, 255, 0, 255, 2));
    // The last pixel of the 32x32 surface shows that the resolve covered the whole area.
    EXPECT_TRUE(glestest::PixelNear(ProbeBound(31, 31).data(), 0, 255, 0, 255, 2));
}

TEST_F(GfxDeviceGLES_RenderTexture, RenderingIntoMipTwo)
{
    RenderTexture* texture = MakeGLESTarget(16, 16);
    texture->SetMipMap(true);
    texture->SetGenerateMips(true);
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, -1, 0, 0));
    // 16, 8, 4, 2 and 1 make five levels.
    ASSERT_EQ(texture->GetMipmapCount(), 5);
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    RenderTexture::SetActive(texture, 2, -1, 0, 0);
    // Level 2 of a 16-pixel texture is 16 >> 2 = 4 pixels wide and high, and the viewport has to
    // follow the level, not the texture.
    EXPECT_TRUE(SameViewport(Device().GetViewportRect(), 4, 4));
    Device().ClearTarget(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(glestest::PixelNear(ProbeBound(3, 3).data(), 255, 255, 0, 255, 2));
    // Level 0 was cleared blue and level 2 yellow, so blue here shows that the yellow clear
    // reached level 2 alone.
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_TRUE(glestest::PixelNear(ProbeBound(8, 8).data(), 0, 0, 255, 255, 2)) << "level 0 kept its colour";
}

TEST_F(GfxDeviceGLES_RenderTexture, ADepthTarget)
{
    if (!GetGraphicsCapabilities().hasDepthTextures)
        GTEST_SKIP() << "no depth textures";
    RenderTexture* depth = MakeGLESTarget(32, 32);
    depth->SetColorFormat(kRTFormatDepth);
    ASSERT_TRUE(RenderTexture::SetActive(depth, 0, -1, 0, 0));
    ASSERT_TRUE(depth->IsCreated());
    EXPECT_EQ(depth->GetDepthSurface()->textureID, depth->GetTextureID()) << "sampled as the texture";
    EXPECT_EQ(depth->GetDepthSurface()->flags & kGfxSurfaceCreationFailed, 0u);
    // The colour surface still exists for a depth-only texture, but is flagged as having no
    // storage.
    EXPECT_EQ(depth->GetColorSurface()->flags & kGfxSurfaceNoStorage, kGfxSurfaceNoStorage);
    EXPECT_EQ(RenderTexture::GetActive(0), depth) << "found through the bound depth surface";
    Device().ClearTarget(kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 0.5f, 0);
    // The screen is made active first so that the texture is no longer the bound target when it is
    // released.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    depth->Release();
    EXPECT_FALSE(depth->IsCreated());
    // The total takes no texture argument, so it reaches 0 only if no other render texture holds
    // memory at this point.
    EXPECT_EQ(GetRenderTextureMemory(), 0);
}
