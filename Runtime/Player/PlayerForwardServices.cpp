#include "Runtime/Player/PlayerForwardServices.h"

#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
PlayerForwardServices s_ForwardServices;
ForwardRenderLoopServices* s_Previous = nullptr;
bool s_Installed = false;

// The render loops switch the current render settings' fog off for passes
// that must not be fogged and back on afterwards.
bool GetSettingsFog()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr && settings->GetUseFog();
}

void SetSettingsFog(bool on)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetUseFog(on);
}
}  // namespace

void PlayerForwardServices::ClearCamera(Camera& camera)
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        CameraRender::Clear(camera, *context);
}

void PlayerForwardServices::ApplyAmbient()
{
    if (const RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbientShaderValues();
}

void PlayerForwardServices::GetSpotCookie(TextureBindingInfo& outSpotCookie)
{
    if (const RenderSettings* settings = GetRenderSettings())
    {
        if (Texture2D* cookie = settings->GetDefaultSpotCookie())
            GetTextureBindingInfo(outSpotCookie, cookie);
    }
}

bool PlayerForwardServices::PrepareShadowedLight(ForwardShaderRenderLoop&, ShadowedLight&)
{
    return false;
}

void PlayerForwardServices::RenderShadowedLight(ForwardShaderRenderLoop&, ShadowedLight&, ShaderPassContext&) {}

void PlayerForwardServices::ReleaseShadowedLight(ShadowedLight&) {}

void InstallPlayerForwardServices()
{
    if (s_Installed)
        return;
    s_Previous = SetForwardRenderLoopServices(&s_ForwardServices);
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    hooks.getFog = &GetSettingsFog;
    hooks.setFog = &SetSettingsFog;
    s_Installed = true;
}

void UninstallPlayerForwardServices()
{
    if (!s_Installed)
        return;
    if (GetForwardRenderLoopServices() == &s_ForwardServices)
        SetForwardRenderLoopServices(s_Previous);
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    if (hooks.getFog == &GetSettingsFog)
        hooks.getFog = nullptr;
    if (hooks.setFog == &SetSettingsFog)
        hooks.setFog = nullptr;
    s_Previous = nullptr;
    s_Installed = false;
}

PlayerForwardServices& GetPlayerForwardServices()
{
    return s_ForwardServices;
}
