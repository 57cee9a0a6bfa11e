// Render textures as the camera layer reaches them: resolved by instance ID,
// created on demand for their surfaces, released; and the back buffer made
// current.
#include "Runtime/Player/PlayerRenderTextureServices.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

using namespace rendertexturetest;

// Puts the player's services into emptied slots on top of the render texture fixture. The base
// SetUp runs first and the base TearDown last, so its device is there for as long as the services
// are in use.
class Player_RenderTextureServices : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        // Setting null returns the earlier value and empties the slot in one step, which lets
        // TearDown check that uninstalling leaves null behind.
        m_PreviousServices = SetRenderTextureServices(nullptr);
        m_PreviousHooks = SetRenderTextureCameraHooks(nullptr);
        InstallPlayerRenderTextureServices();
    }
    void TearDown() override
    {
        UninstallPlayerRenderTextureServices();
        // Must be checked before the earlier services go back in, or a slot that was not cleared
        // would go unnoticed.
        EXPECT_EQ(GetRenderTextureServices(), nullptr);
        EXPECT_EQ(GetRenderTextureCameraHooks(), nullptr);
        SetRenderTextureServices(m_PreviousServices);
        SetRenderTextureCameraHooks(m_PreviousHooks);
        RenderTextureTest::TearDown();
    }

private:
    RenderTextureServices* m_PreviousServices = nullptr;
    RenderTextureCameraHooks* m_PreviousHooks = nullptr;
};

TEST_F(Player_RenderTextureServices, CamerasReachRenderTexturesByInstanceID)
{
    RenderTextureServices& services = *GetRenderTextureServices();
    RenderTexture* texture = MakeTarget(48, 32);
    const InstanceID id = texture->GetInstanceID();
    EXPECT_TRUE(services.IsRenderTexture(id));
    EXPECT_FALSE(services.IsRenderTexture(kInstanceIDNone));
    Texture2D* other = MakeTexture2D(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(services.IsRenderTexture(other->GetInstanceID())) << "another texture class";

    int32_t width = 0, height = 0;
    ASSERT_TRUE(services.GetSize(id, width, height));
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 32);
    // Reading the size has not created the texture. The colour surface call below is what creates
    // it, which its non-null result shows.
    EXPECT_FALSE(texture->IsCreated());
    GfxRenderSurface* color = services.GetColorSurface(id);
    ASSERT_NE(color, nullptr) << "created on demand";
    EXPECT_EQ(color, texture->GetColorSurface());
    EXPECT_EQ(services.GetDepthSurface(id), texture->GetDepthSurface());

    // The texture is made the active target first; otherwise the screen surface might be bound
    // already and the check would prove nothing.
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    services.SetBackBufferActive();
    EXPECT_EQ(m_Device.GetBoundColorSurface(0), m_Device.GetScreenColorSurface());
    // The back buffer is current by now, so the texture is not the active target when it is
    // released.
    services.Release(id);
    EXPECT_FALSE(texture->IsCreated());

    // Without a camera manager no camera is rendering.
    RectInt viewport;
    EXPECT_FALSE(GetRenderTextureCameraHooks()->GetRenderingCameraViewport(viewport));
}
