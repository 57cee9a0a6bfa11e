// What the forward render loop asks of the layers above it, answered over
// the current render settings: the camera's clear (by its clear flags), the
// ambient values ("quarn_AmbientSky", "quarn_AmbientEquator",
// "quarn_AmbientGround", "glstate_lightmodel_ambient" and
// "quarn_IndirectSpecColor") each time a list is drawn, and the default spot
// cookie. Without render settings no ambient value is written and there is
// no cookie. Shadows: a light's map of this camera comes from the camera's
// shadow-map cache, or is prepared from its shadow-caster record
// (ShadowMaps.h), rendered before the list draws and stored in the cache.
// With cascaded shadow maps on the active graphics tier a directional
// light's cascades are collected into the camera's screen-space mask
// (ScreenSpaceShadows.h), which is cached and sampled in the map's place;
// point lights get no shadows.
//
// The player's start-up installs the services (in place of the camera
// layer's clear-only ones), with the render loop's fog switch over the
// current render settings, and its shut-down removes them. Main thread.
#pragma once

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

class PlayerForwardServices : public ForwardRenderLoopServices
{
public:
    void ClearCamera(Camera& camera) override;
    void ApplyAmbient() override;
    void GetSpotCookie(TextureBindingInfo& outSpotCookie) override;
    bool PrepareShadowedLight(ForwardShaderRenderLoop& loop, ShadowedLight& record) override;
    void RenderShadowedLight(ForwardShaderRenderLoop& loop, ShadowedLight& record,
                             ShaderPassContext& passContext) override;
    void ReleaseShadowedLight(ShadowedLight& record) override;
};

class RenderTexture;
class ShadowMapJobHeader;
// The camera set up again, the map's shadow values, then the screen-space
// mask of the header's directional light (null without one; the map goes
// back to the pool).
RenderTexture* CollectMainLightShadows(ForwardShaderRenderLoop& loop, ShadowMapJobHeader& header, RenderTexture* map,
                                       ShaderPassContext& passContext);

// Uninstall puts back what was installed before, when the player's services
// are still the ones in place.
void InstallPlayerForwardServices();
void UninstallPlayerForwardServices();
PlayerForwardServices& GetPlayerForwardServices();
