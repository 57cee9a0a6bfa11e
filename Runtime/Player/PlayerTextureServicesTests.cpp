// The texture layer as super-size screenshots see it: the live textures with
// their bias, dimension and mip count, the bias applied to the device, and
// the anisotropy limits.
#include "Runtime/Player/PlayerTextureServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Textures/Testing/TextureTestSupport.h"

using namespace texturetest;

// Runs the real service over the texture test base. The base is set up first and torn down last,
// so textures and the recording device are there for as long as the service is installed.
class Player_TextureScreenshots : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The setter returns the service that was there, which is kept for TearDown.
        m_Previous = SetScreenshotTextureServices(nullptr);
        InstallPlayerTextureServices();
    }
    void TearDown() override
    {
        UninstallPlayerTextureServices();
        // Shows that the uninstall recognised its own object and cleared the slot, before the
        // earlier service goes back in.
        EXPECT_EQ(GetScreenshotTextureServices(), nullptr);
        SetScreenshotTextureServices(m_Previous);
        TextureTest::TearDown();
    }

    ScreenshotTextureServices& Services() { return *GetScreenshotTextureServices(); }

private:
    ScreenshotTextureServices* m_Previous = nullptr;
};

TEST_F(Player_TextureScreenshots, ListsEveryLiveTextureWithBiasDimensionAndMips)
{
    ASSERT_NE(GetScreenshotTextureServices(), nullptr);
    Texture2D* mipmapped = MakeTexture2D(16, 8, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    Texture2D* single = MakeTexture2D(4, 4, kTexFormatRGBA32);
    JournalTexture* other = Make<JournalTexture>();
    // A bias of its own for one texture, so a listing that mixed up the entries would fail.
    single->GetSettings().m_MipBias = 0.25f;

    dynamic_array<ScreenshotTexture> textures(kMemTempAlloc);
    Services().GetTextures(textures);
    ASSERT_EQ(textures.size(), 3u);
    // The order of the listing is not part of the contract, so both sides are sorted by instance
    // ID before they are compared pairwise.
    std::sort(textures.begin(), textures.end(),
              [](const ScreenshotTexture& a, const ScreenshotTexture& b) { return a.texture < b.texture; });
    std::vector<Texture*> made = {mipmapped, single, other};
    std::sort(made.begin(), made.end(),
              [](const Texture* a, const Texture* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    for (size_t i = 0; i < made.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(textures[i].texture, made[i]->GetInstanceID());
        EXPECT_EQ(textures[i].mipMapBias, made[i]->GetSettings().m_MipBias);
        EXPECT_EQ(textures[i].dimension, 2);
        EXPECT_EQ(textures[i].mipCount, made[i]->GetMipmapCount());
    }
    // 16x8, 8x4, 4x2, 2x1 and 1x1 make five levels.
    EXPECT_EQ(mipmapped->GetMipmapCount(), 5);
}

TEST_F(Player_TextureScreenshots, BiasReachesTheDeviceAndLimitsRoundTrip)
{
    Texture2D* texture = MakeTexture2D(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    texture->UploadTexture(false);
    // Drops the calls made by the upload, leaving the bias change as the one call in the journal.
    m_Device.ClearCalls();
    Services().SetMipMapBias(texture->GetInstanceID(), -2.5f);
    EXPECT_EQ(texture->GetSettings().m_MipBias, -2.5f);
    EXPECT_EQ(m_Device.GetCallTexts(),
              (std::vector<std::string>{"ApplyTextureSampling(" + std::to_string(texture->GetTextureID()) +
                                        ", 2, 1, 0, 1, -2.5, true, 2, 0)"}));

    // A texture that is gone is skipped.
    const InstanceID gone = texture->GetInstanceID();
    // The ID was read beforehand, since the pointer can't be used after this.
    DeleteObject(texture);
    m_Device.ClearCalls();
    Services().SetMipMapBias(gone, 1.0f);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 0);

    int32_t minimum = 0;
    int32_t maximum = 0;
    Services().GetAnisotropicLimits(minimum, maximum);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 16);
    // Raises the minimum from 1 to 16. The result is read with GetAnisoLimits and not through the
    // service, to show that the global limits themselves changed.
    Services().SetAnisotropicLimits(16, 16);
    int checkMinimum = 0;
    int checkMaximum = 0;
    GetAnisoLimits(checkMinimum, checkMaximum);
    EXPECT_EQ(checkMinimum, 16);
    EXPECT_EQ(checkMaximum, 16);
}
