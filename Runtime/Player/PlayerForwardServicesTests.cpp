// The forward loop's services the player installs, over the current render
// settings on the recording device: the ambient values written each time a
// list is drawn, the fog switch of the render loops and the spot cookie.
#include "Runtime/Player/PlayerForwardServices.h"

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/Testing/RenderSettingsTestSupport.h"

namespace
{
class Player_ForwardServices : public lightstest::RenderSettingsTest
{
protected:
    void SetUp() override
    {
        RenderSettingsTest::SetUp();
        m_Previous = GetForwardRenderLoopServices();
        InstallPlayerForwardServices();
    }
    void TearDown() override
    {
        UninstallPlayerForwardServices();
        RenderSettingsTest::TearDown();
    }

    ForwardRenderLoopServices* m_Previous = nullptr;
};

TEST_F(Player_ForwardServices, InstallReplacesTheServicesAndTheFogSwitchAndUninstallPutsThemBack)
{
    EXPECT_EQ(GetForwardRenderLoopServices(), &GetPlayerForwardServices());
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    ASSERT_NE(hooks.getFog, nullptr);
    ASSERT_NE(hooks.setFog, nullptr);
    // Without render settings there is no fog and nothing to switch.
    EXPECT_FALSE(hooks.getFog());
    hooks.setFog(true);

    RenderSettings* settings = MakeCurrentSettings();
    settings->SetFog(true);
    EXPECT_TRUE(hooks.getFog());
    hooks.setFog(false);
    EXPECT_FALSE(settings->GetUseFog());

    UninstallPlayerForwardServices();
    EXPECT_EQ(GetForwardRenderLoopServices(), m_Previous);
    EXPECT_EQ(GetRenderLoopPassHooks().getFog, nullptr);
    EXPECT_EQ(GetRenderLoopPassHooks().setFog, nullptr);
}

TEST_F(Player_ForwardServices, AmbientValuesComeFromTheCurrentSettingsEachTimeAListIsDrawn)
{
    ForwardRenderLoopServices& services = *GetForwardRenderLoopServices();
    const Vector4f before = Builtin(kShaderVecQuarnAmbientSky);
    services.ApplyAmbient();
    EXPECT_EQ(Builtin(kShaderVecQuarnAmbientSky).x, before.x) << "no settings: nothing written";

    RenderSettings* settings = MakeCurrentSettings();
    settings->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    settings->SetAmbientEquatorColor(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
    settings->SetAmbientGroundColor(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
    services.ApplyAmbient();
    // Gamma colour space: the colours as stored.
    EXPECT_FLOAT_EQ(Builtin(kShaderVecQuarnAmbientSky).x, 0.5f);
    EXPECT_FLOAT_EQ(Builtin(kShaderVecQuarnAmbientSky).z, 0.125f);
    EXPECT_FLOAT_EQ(Builtin(kShaderVecQuarnAmbientEquator).y, 0.3f);
    EXPECT_FLOAT_EQ(Builtin(kShaderVecQuarnAmbientGround).x, 0.1f);
    EXPECT_FLOAT_EQ(Builtin(kShaderVecGLStateLightmodelAmbient).x, 0.25f) << "half the sky colour";

    // A changed colour takes effect at the next list, without ApplySettings.
    settings->SetAmbientSkyColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    services.ApplyAmbient();
    EXPECT_FLOAT_EQ(Builtin(kShaderVecQuarnAmbientSky).y, 1.0f);
}

TEST_F(Player_ForwardServices, ASpotCookieThatDoesNotResolveLeavesTheBindingAlone)
{
    ForwardRenderLoopServices& services = *GetForwardRenderLoopServices();
    MakeCurrentSettings();
    TextureBindingInfo cookie{};
    cookie.textureID = 77;
    services.GetSpotCookie(cookie);
    EXPECT_EQ(cookie.textureID, 77) << "the settings' cookie does not resolve here";
}
}  // namespace
