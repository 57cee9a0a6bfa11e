/*
 * Answers the forward render loop's requests for camera clears, ambient values, the spot cookie
 * and shadow maps, and puts itself in and out of place as the loop's service object. A shadowed
 * light passes through three steps in order: prepare finds a cached map or culls the casters,
 * render fills in the texture and matrix the lighting passes sample, and release gives back what
 * the record still holds. The ShadowedLight record carries everything between those steps, because
 * the service object has no fields of its own.
 */
#include "Runtime/Player/PlayerForwardServices.h"

#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
PlayerForwardServices s_ForwardServices;
// Only meaningful while s_Installed is true; uninstall hands it back to the render loop and then
// resets it to null.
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
    // The clear draws through the global pass context, so it is skipped while there is none.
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
    // outSpotCookie is written only when a cookie resolves. The caller has to fill it with a
    // usable default first, because both failing cases leave it as it was.
    if (const RenderSettings* settings = GetRenderSettings())
    {
        if (Texture2D* cookie = settings->GetDefaultSpotCookie())
            GetTextureBindingInfo(outSpotCookie, cookie);
    }
}

// On true, exactly one of cachedShadowMap and casterCulling is set. RenderShadowedLight depends on
// this: it dereferences casterCulling whenever cachedShadowMap is null.
bool PlayerForwardServices::PrepareShadowedLight(ForwardShaderRenderLoop& loop, ShadowedLight& record)
{
    // Both are cleared before the first return, so a false result leaves no old pointer in a
    // reused record. ReleaseShadowedLight would otherwise call Release on a stale casterCulling.
    record.cachedShadowMap = nullptr;
    record.casterCulling = nullptr;
    if (record.light == nullptr || record.light->lightData == nullptr)
        return false;
    const SharedLightData& light = *record.light->lightData;
    ShadowMapCache* cache = loop.context != nullptr ? loop.context->shadowMapCache : nullptr;
    if (cache != nullptr)
    {
        // The cache is keyed by the light's instance ID. A hit skips caster culling altogether and
        // needs no culling results.
        if (CachedShadowMap* cached = FindCachedShadowMap(*cache, light.m_InstanceID))
        {
            record.cachedShadowMap = cached;
            GetTextureBindingInfo(record.shadowTexture, cached->texture);
            record.worldToShadow = cached->worldToShadow[0];
            record.screenSpace = cached->screenSpace ? 1 : 0;
            return true;
        }
    }
    if (loop.inputs.cullingResults == nullptr)
        return false;
    // The receiver box grows by 0.01 on every side, so a flat one still has volume: a floor with y
    // from 0 to 0 becomes -0.01 to 0.01.
    MinMaxAABB bounds(record.receiverBoundsMin - Vector3f(0.01f, 0.01f, 0.01f),
                      record.receiverBoundsMax + Vector3f(0.01f, 0.01f, 0.01f));
    const ShadowMapSettings settings = GetCurrentShadowMapSettings();
    record.casterCulling = PrepareShadowMap(*loop.inputs.cullingResults, *record.light, bounds, settings);
    return record.casterCulling != nullptr;
}

void PlayerForwardServices::RenderShadowedLight(ForwardShaderRenderLoop& loop, ShadowedLight& record,
                                                ShaderPassContext& passContext)
{
    // Call only after PrepareShadowedLight returned true for this record; the light and its data
    // were checked there and are not checked again.
    const SharedLightData& light = *record.light->lightData;
    const bool soft = (loop.flags & kForwardLoopSoftShadows) != 0;
    // These flags apply to the shadow work only. Each way out of this method clears them, so a new
    // early return has to do the same or they leak into the passes that follow.
    SetPassLightFlags(passContext, light.m_Type, light.m_Shadows.m_Type, loop.shadowProjection, false, soft);
    GetGfxDevice().SetCameraViewMatrix(loop.inputs.worldToCamera);
    if (record.cachedShadowMap != nullptr)
    {
        const CachedShadowMap& cached = *static_cast<CachedShadowMap*>(record.cachedShadowMap);
        GetTextureBindingInfo(record.shadowTexture, cached.texture);
        record.worldToShadow = cached.worldToShadow[0];
        record.screenSpace = cached.screenSpace ? 1 : 0;
        // The map stays with the cache, so ReleaseShadowedLight must not send it back to the pool.
        record.releaseAfterList = 0;
        ClearPassLightFlags(passContext);
        return;
    }
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(record.casterCulling);
    RenderTexture* texture = RenderShadowMap(header, passContext);
    GetTextureBindingInfo(record.shadowTexture, texture);
    record.worldToShadow = header.cascades.worldToShadow[0];
    record.releaseAfterList = 0;
    record.screenSpace = 0;
    // No map was drawn, so nothing is cached. The caster record stays in casterCulling until
    // ReleaseShadowedLight releases it.
    if (texture == nullptr)
    {
        ClearPassLightFlags(passContext);
        return;
    }
    // A directional light publishes all its cascade matrices, split distances and spheres; other
    // types rely on the single matrix in the record.
    if (light.m_Type == kLightDirectional)
        SetShadowMatrices(header.cascades.worldToShadow, header.splits.count, header.splits.distances,
                          header.cascades.spheres, passContext);
    // Cascaded directional shadows are collected into the camera's
    // screen-space mask, which the lighting passes sample in its place.
    if (header.settings.useCascadedShadowMaps && light.m_Type == kLightDirectional && loop.inputs.camera != nullptr)
    {
        SetPassLightFlags(passContext, kLightDirectional, light.m_Shadows.m_Type, loop.shadowProjection, false, soft);
        // From here on texture means the screen-space mask and no longer the shadow map, so the
        // mask is what gets cached or released below. If collecting yields null, screenSpace
        // becomes 0 and the method returns without caching.
        texture = CollectMainLightShadows(loop, header, texture, passContext);
        GetTextureBindingInfo(record.shadowTexture, texture);
        record.screenSpace = texture != nullptr ? 1 : 0;
    }
    ClearPassLightFlags(passContext);
    if (texture == nullptr)
        return;
    CachedShadowMap entry;
    entry.texture = texture;
    entry.screenSpace = record.screenSpace != 0;
    // Four slots are copied whatever the split count, so the source arrays must hold four. With
    // two cascades, cascadeCount is 2 and tells readers to ignore the last two slots.
    for (int i = 0; i < 4; ++i)
        entry.worldToShadow[i] = header.cascades.worldToShadow[i];
    entry.cascades.cascadeCount = header.splits.count;
    entry.cascades.splitDistances = Vector4f(header.splits.distances[0], header.splits.distances[1],
                                             header.splits.distances[2], header.splits.distances[3]);
    for (int i = 0; i < 4; ++i)
        entry.cascades.splitSpheres[i] = header.cascades.spheres[i];
    ShadowMapCache* cache = loop.context != nullptr ? loop.context->shadowMapCache : nullptr;
    // Once added, the map belongs to the cache and releaseAfterList stays 0. A later prepare for
    // the same light in this cache can then take the hit path.
    if (cache != nullptr)
        AddCachedShadowMap(*cache, entry, light.m_InstanceID);
    else
    {
        // No camera cache to hand the map to: it goes back to the pool after
        // the list.
        record.releaseAfterList = 1;
        // This field keeps the pointer for ReleaseShadowedLight, which needs both it and the flag
        // to return the texture.
        record.stereoShadowTexture = texture;
    }
}

RenderTexture* CollectMainLightShadows(ForwardShaderRenderLoop& loop, ShadowMapJobHeader& header, RenderTexture* map,
                                       ShaderPassContext& passContext)
{
    // The camera is dereferenced unchecked, so callers must test loop.inputs.camera first, as
    // RenderShadowedLight does.
    Camera& camera = *loop.inputs.camera;
    const SharedLightData& light = *header.light;
    // The camera's own matrices and depth texture for the collecting pass.
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    if (hooks.setupCamera != nullptr)
        hooks.setupCamera(camera, 0);
    TextureBindingInfo binding;
    GetTextureBindingInfo(binding, map);
    // The map's binding and first cascade matrix go into the pass context before the collecting
    // pass, which draws with that same context.
    SetLightShadowProperties(loop, light, binding, header.cascades.worldToShadow[0], passContext);
    return RenderScreenSpaceShadows(camera, light, map, light.m_Shadows.m_Type, loop.shadowProjection, passContext,
                                    header.settings);
}

void PlayerForwardServices::ReleaseShadowedLight(ShadowedLight& record)
{
    // A record served from the cache has no caster record, so there is nothing to release here.
    // All the fields tested are reset below, which makes a second call do nothing.
    if (record.casterCulling != nullptr)
        static_cast<ShadowMapJobHeader*>(record.casterCulling)->Release();
    record.casterCulling = nullptr;
    if (record.releaseAfterList != 0 && record.stereoShadowTexture != nullptr)
    {
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseTempBuffer(static_cast<RenderTexture*>(record.stereoShadowTexture));
    }
    record.stereoShadowTexture = nullptr;
    record.releaseAfterList = 0;
}

void InstallPlayerForwardServices()
{
    // A second install would store s_ForwardServices as its own predecessor, and uninstall would
    // then put it back instead of removing it.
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
    // If someone else has installed services since, theirs stay in place and s_Previous is
    // dropped.
    if (GetForwardRenderLoopServices() == &s_ForwardServices)
        SetForwardRenderLoopServices(s_Previous);
    ReleaseScreenSpaceShadowMaterial();
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    // Each hook is compared separately, so a replaced setFog survives while our getFog is removed.
    // They go back to null, not to an earlier value, because install saves none.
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
